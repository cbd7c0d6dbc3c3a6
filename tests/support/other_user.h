// Running as another user in a child process of a test that runs as root.
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Drops root for a user (its uid, primary group and other groups), keeping only the right to
// search folders: the temporary folder that holds the test's drives may be private to root (as
// mktemp -d makes it), and the user must still reach the files inside. That right reads every
// file too; writing, and changing a file's mode or group, stay as the user's. Call it in a child
// process only.
inline bool BecomeWhoCanStillReachTheTestFolder(uid_t uid, gid_t gid,
                                                const std::vector<gid_t>& groups = {}) {
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(groups.size(), groups.data()) != 0 ||
        setgid(gid) != 0 || setuid(uid) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    const unsigned bit = 1u << (CAP_DAC_READ_SEARCH % 32);
    data[CAP_DAC_READ_SEARCH / 32].effective = bit;
    data[CAP_DAC_READ_SEARCH / 32].permitted = bit;
    return syscall(SYS_capset, &header, data) == 0;
}

// The same as the user nobody (group nogroup, no other groups).
inline bool BecomeNobodyWhoCanStillReachTheTestFolder() {
    return BecomeWhoCanStillReachTheTestFolder(kNobody, kNoGroup);
}

// Drops root for a user of its own uid and primary group, member of the other groups given (an
// account of an office that shares its files by group), with no capability left: it opens what
// those ids may open, nothing more. The ids need not exist in /etc/passwd. A test folder inside
// a folder private to root is out of its reach by path: enter it first (fchdir) and use paths
// relative to it. Call it in a child process only.
inline bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {}) {
    return setgroups(groups.size(), groups.data()) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

// Who may open a file, as ls shows it: "600 4101:4101"; "missing" where nothing is there.
inline std::string AccessOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "missing";
    std::ostringstream out;
    out << std::oct << (st.st_mode & 07777) << std::dec << " " << st.st_uid << ":" << st.st_gid;
    return out.str();
}

}  // namespace testsupport
