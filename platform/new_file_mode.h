// The mode of a file the suite creates. An office that gives each clerk an account of its own
// shares its drives by group: folders with the setgid bit, where every new file takes the
// folder's group. A file created there is for the whole group, whatever the creating account's
// umask, or the first clerk to make a table, a lock or a document would shut the others out of
// it. Others' access follows the umask as ever; an existing file's mode is never touched here.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// Whether a folder shares its files by group: the setgid bit and the group's write.
bool SharedByGroup(const struct stat& folder);

// The permission bits of a file created in a folder, from the bits that its creation gave it (the
// mode asked for, less the umask): in a folder shared by group, the group's read and write added;
// elsewhere, or for a file not of the folder's group, created unchanged.
mode_t NewFileMode(mode_t created, gid_t fileGroup, const struct stat& folder);

// Gives the file this process has just created at fd, in the folder open at folderFd (O_PATH
// will do), its NewFileMode. To be called at once, before anything is written into it. Throws
// RunError.
void GiveNewFileMode(int fd, int folderFd);

}  // namespace platform
