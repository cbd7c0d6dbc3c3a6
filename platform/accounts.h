// The system's accounts and groups as the suite's messages name them, and this process's groups.
#pragma once

#include <sys/types.h>

#include <string>

namespace platform {

// A system account's or group's name as the system holds it (UTF-8); its number where the
// system knows none.
std::string AccountName(uid_t uid);
std::string GroupName(gid_t gid);

// Whether this process belongs to a group: its own or one of its other groups.
bool MemberOf(gid_t group);

}  // namespace platform
