#include "platform/new_file_mode.h"

#include <cerrno>

#include "platform/error.h"

namespace platform {

bool SharedByGroup(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISGID) != 0 &&
           (folder.st_mode & S_IWGRP) != 0;
}

mode_t NewFileMode(mode_t created, gid_t fileGroup, const struct stat& folder) {
    created &= 07777;
    if (!SharedByGroup(folder) || fileGroup != folder.st_gid) return created;
    return created | S_IRGRP | S_IWGRP;
}

void GiveNewFileMode(int fd, int folderFd) {
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) throw ErrorFromErrno(errno);
    // The usual case, a folder of one account's, costs this one look.
    if (!SharedByGroup(folder)) return;
    struct stat file {};
    if (::fstat(fd, &file) != 0) throw ErrorFromErrno(errno);
    const mode_t mode = NewFileMode(file.st_mode, file.st_gid, folder);
    if (mode != (file.st_mode & 07777) && ::fchmod(fd, mode) != 0) throw ErrorFromErrno(errno);
}

}  // namespace platform
