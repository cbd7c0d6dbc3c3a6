// Running as another user in a child process of a test that runs as root.
#pragma once

#include <grp.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Drops root for the user nobody (group nogroup, no other groups), keeping only the right to
// search folders: the temporary folder that holds the test's drives may be private to root (as
// mktemp -d makes it), and nobody must still reach the files inside. Writing, and changing a
// file's mode or group, stay as nobody's. Call it in a child process only.
inline bool BecomeNobodyWhoCanStillReachTheTestFolder() {
    if (prctl(PR_SET_KEEPCAPS, 1) != 0 || setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 ||
        setuid(kNobody) != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    const unsigned bit = 1u << (CAP_DAC_READ_SEARCH % 32);
    data[CAP_DAC_READ_SEARCH / 32].effective = bit;
    data[CAP_DAC_READ_SEARCH / 32].permitted = bit;
    return syscall(SYS_capset, &header, data) == 0;
}

// Drops root for the user nobody (group nogroup, no other groups) with no capability left, so
// that a file private to root is as closed to it as to any other system user. The folders above
// the test's own may be private to root (TMPDIR under CI): the child first makes `folder`, which
// nobody may search, its current folder, and from then on names the test's files relative to
// it. Call it in a child process only.
inline bool BecomeNobodyWithin(const char* folder) {
    return ::chdir(folder) == 0 && setgroups(0, nullptr) == 0 && setgid(kNoGroup) == 0 &&
           setuid(kNobody) == 0;
}

}  // namespace testsupport
