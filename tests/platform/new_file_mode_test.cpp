// The mode of a folder the suite makes: the group's to use only in a folder shared by group, with
// the setgid bit that makes what it holds the group's too.
#include "platform/new_file_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(NewFolderMode, TheGroupsWholeAccessOnlyInAFolderSharedByGroup) {
    const struct {
        mode_t parent;
        gid_t folderGroup;
        mode_t current;  // as made under the creator's umask, or left by an earlier run
        mode_t expected;
    } cases[] = {
        {S_IFDIR | 02775, 4100, 02755, 02775},  // umask 022
        {S_IFDIR | 02775, 4100, 02750, 02770},  // umask 027
        {S_IFDIR | 02770, 4100, 02700, 02770},  // umask 077
        {S_IFDIR | 02775, 4100, 0755, 02775},   // made before the parent had the setgid bit
        {S_IFDIR | 02775, 4100, 02777, 02777},  // others keep what they have
        {S_IFDIR | 02775, 4101, 0755, 0755},    // not the parent's group
        {S_IFDIR | 02755, 4100, 02755, 02755},  // the group may not write in the parent
        {S_IFDIR | 0775, 4100, 0755, 0755},     // no setgid bit
    };
    for (const auto& c : cases) {
        struct stat parent {};
        parent.st_mode = c.parent;
        parent.st_gid = 4100;
        EXPECT_EQ(platform::NewFolderMode(c.current, c.folderGroup, parent), c.expected)
            << std::oct << c.parent << " " << c.current << " " << std::dec << c.folderGroup;
    }
}

}  // namespace
