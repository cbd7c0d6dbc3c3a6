/*
 * Turns user and group numbers into names with the reentrant passwd and group lookups, giving the
 * decimal number when a lookup fails or finds no entry, and tells whether the effective group or
 * any supplementary group of this process matches a given one.
 */
#include "platform/accounts.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace platform {

std::string AccountName(uid_t uid) {
    // The entry's strings must fit this fixed 16 KiB buffer; a lookup that fails for want of room
    // also falls back to the number.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

bool MemberOf(gid_t group) {
    if (::getegid() == group) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    const auto end = groups.begin() + got;
    return got > 0 && std::find(groups.begin(), end, group) != end;
}

}  // namespace platform
