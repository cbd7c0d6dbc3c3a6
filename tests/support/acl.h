// Access ACLs as an administrator gives and reads them: setfacl (of the acl package that the setup
// installs) sets them, and they are read back in getfacl's short form with numeric ids, on one
// line: "u::rw-,g::---,g:4100:rw-,m::rw-,o::---".
#pragma once

#include <acl/libacl.h>
#include <errno.h>
#include <sys/acl.h>

#include <string>

#include "tests/support/run_command.h"

namespace testsupport {

inline bool HasSetfacl() {
    return RunCommand("command -v setfacl >/dev/null 2>&1").status == 0;
}

// Runs setfacl with the options given on a path: "" when it did, else what it said.
inline std::string Setfacl(const std::string& options, const std::string& path) {
    const CommandResult run = RunCommand("setfacl " + options + " '" + path + "' 2>&1");
    return run.status == 0 ? "" : "setfacl " + options + " " + path + ": " + run.output;
}

// A path's ACL of the type given; "unsupported" where its file system keeps none.
inline std::string AclOf(const std::string& path, acl_type_t type = ACL_TYPE_ACCESS) {
    const acl_t acl = acl_get_file(path.c_str(), type);
    if (acl == nullptr) return errno == EOPNOTSUPP ? "unsupported" : "unreadable";
    char* text = acl_to_any_text(acl, nullptr, ',', TEXT_ABBREVIATE | TEXT_NUMERIC_IDS);
    const std::string shown = text != nullptr ? text : "unreadable";
    acl_free(text);
    acl_free(acl);
    return shown;
}

}  // namespace testsupport
