#include "platform/new_file_mode.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/accounts.h"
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

mode_t NewFolderMode(mode_t current, gid_t folderGroup, const struct stat& parent) {
    current &= 07777;
    if (!SharedByGroup(parent) || folderGroup != parent.st_gid) return current;
    return current | S_IRWXG | S_ISGID;
}

bool GiveNewFolderMode(int folderFd, int parentFd) {
    struct stat parent {};
    if (::fstat(parentFd, &parent) != 0) throw ErrorFromErrno(errno);
    if (!SharedByGroup(parent)) return true;
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0) throw ErrorFromErrno(errno);
    const mode_t mode = NewFolderMode(folder.st_mode, folder.st_gid, parent);
    if (mode == (folder.st_mode & 07777)) return true;
    // The kernel drops the setgid bit of a folder whose group the changer is not in.
    const bool root = ::geteuid() == 0;
    if (!root && (folder.st_uid != ::geteuid() || !MemberOf(folder.st_gid))) return false;
    if (::fchmod(folderFd, mode) == 0) return true;
    if (errno == EPERM) return false;
    throw ErrorFromErrno(errno);
}

void GiveReplacedFileAccess(int fd, const struct stat& replaced, mode_t allowed) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) throw ErrorFromErrno(errno);
    mode_t mode = replaced.st_mode & allowed & 0777;
    if (now.st_uid != replaced.st_uid || now.st_gid != replaced.st_gid) {
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 &&
            (now.st_gid == replaced.st_gid ||
             ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0)) {
            if (errno != EPERM) throw ErrorFromErrno(errno);
            // The file stays in this process's group: that group must not read what only the
            // replaced file's group could.
            if (now.st_gid != replaced.st_gid) mode &= ~(S_IRWXG & ~((mode & S_IRWXO) << 3));
        }
    }
    if (::fchmod(fd, mode) != 0) throw ErrorFromErrno(errno);
}

}  // namespace platform
