#include "platform/confined_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/error.h"
#include "platform/new_file_mode.h"
#include "platform/paths.h"

namespace platform {
namespace {

[[noreturn]] void Raise(int number) {
    throw RunError(number, ErrorDescription(number));
}

}  // namespace

ConfinedFile::~ConfinedFile() {
    Close();
}

ConfinedFile& ConfinedFile::operator=(ConfinedFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void ConfinedFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::int64_t ConfinedFile::Size() const {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw ErrorFromErrno(errno);
    return st.st_size;
}

std::string ConfinedFile::ReadAt(std::size_t size, std::int64_t offset) const {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd_, bytes.data() + got, size - got,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(got)));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw ErrorFromErrno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

std::string ConfinedFile::ReadAll() const {
    return ReadAt(static_cast<std::size_t>(Size()), 0);
}

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// How OpenConfined opens the file it reaches.
struct OpenRequest {
    int flags = kReadFlags;  // O_CREAT: a missing file is created (never through a link)
    mode_t mode = 0;         // of a file created, less the umask
    bool groupShare = true;  // a file created in a folder shared by group is the group's too
    bool confine = true;     // the folder of the file must lie inside the drives root
};

// Opens the regular file that a path names from a folder (start; AT_FDCWD: the current folder)
// when the folder that holds it lies inside the drives root (unless the request leaves it
// unconfined). Nothing is opened before it is known to be such a file in such a folder: each
// name is looked at without following a link and without opening it, so a FIFO or a device,
// inside the drives root or out of it, is never opened (opening a FIFO would release a writer
// waiting on it). A link at the name is followed by hand from the folder that holds it; only the
// folder of the file finally reached counts, as when the kernel resolves the whole path. The
// folder is checked through its descriptor, so a folder renamed while it is checked stays where
// it is, and a file missing there is created through that descriptor, exclusively: never through
// a link put at its name meanwhile. A start folder that the caller has checked already
// (startInside) is not checked again for a file that lies in it. created tells whether this open
// made the file.
int OpenConfined(int start, std::string path, bool startInside, const OpenRequest& request,
                 bool* created = nullptr) {
    // The kernel follows at most 40 links on one path; so does this.
    constexpr int kMaxLinks = 40;
    struct Folder {
        int fd = AT_FDCWD;
        bool owned = false;
        ~Folder() { Reset(AT_FDCWD); }
        void Reset(int other) {
            if (owned) ::close(fd);
            fd = other;
            owned = other >= 0;
        }
    } folder;  // where a relative path starts
    folder.fd = start;
    if (created) *created = false;
    const int openFlags = (request.flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW;
    bool inside = startInside || !request.confine;  // the folder reached is known to lie inside
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::string folderPath = FolderOf(path);
        if (folderPath != "." && request.confine) inside = false;
        const std::string name = FileNameOf(path);
        const int dir = ::openat(folder.fd, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            if (errno == ENOTDIR) Raise(kErrPathNotFound);
            throw ErrorFromErrno(errno);
        }
        folder.Reset(dir);
        // A name ending in "/" names the folder itself.
        if (name.empty()) Raise(kErrPathFileAccess);
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOTDIR) Raise(kErrPathNotFound);
            if (errno != ENOENT || !(request.flags & O_CREAT)) throw ErrorFromErrno(errno);
            if (!inside) RequireInsideDrivesRoot(dir);
            inside = true;
            const int fd = ::openat(dir, name.c_str(), openFlags | O_CREAT | O_EXCL, request.mode);
            if (fd < 0) {
                // Made meanwhile (a link among others): look at the name again.
                if (errno == EEXIST) {
                    path = name;
                    continue;
                }
                throw ErrorFromErrno(errno);
            }
            try {
                if (request.groupShare) GiveNewFileMode(fd, dir);
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (created) *created = true;
            return fd;
        }
        if (!S_ISLNK(st.st_mode)) {
            // Outside: "Bad file name"; a folder on the way up that may not be searched:
            // "Permission denied", as the open would be.
            if (!inside) RequireInsideDrivesRoot(dir);
            inside = true;
            if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
            // The folder is inside and the name is taken without a link: whatever stands at it
            // now is inside too (the caller checks its type once more).
            const int fd = ::openat(dir, name.c_str(), openFlags);
            if (fd >= 0) return fd;
            // Made a link meanwhile, or removed (and to be created): look at the name again.
            if (errno != ELOOP && !(errno == ENOENT && (request.flags & O_CREAT)))
                throw ErrorFromErrno(errno);
            path = name;
            continue;
        }
        // A link: its target, relative to the folder that holds it.
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target);
        if (n < 0 && (errno == EINVAL || errno == ENOENT)) {
            // No link any more (a file renamed over it, or removed, meanwhile): look at the
            // name again.
            path = name;
            continue;
        }
        if (n < 0) throw ErrorFromErrno(errno);
        if (n == 0 || n == sizeof target) Raise(kErrBadFileName);
        path.assign(target, static_cast<std::size_t>(n));
    }
    throw ErrorFromErrno(ELOOP);
}

// The open file, once it is known to be a regular file within the size limit.
ConfinedFile Checked(int fd, std::int64_t maxBytes) {
    ConfinedFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
    if (maxBytes >= 0 && st.st_size > maxBytes)
        throw RunError(kErrInvalidData, ErrorDescription(kErrInvalidData) + ": file larger than " +
                                            std::to_string(maxBytes) + " bytes");
    ::fcntl(fd, F_SETFL, 0);
    return file;
}

}  // namespace

ConfinedFile OpenInputFile(const std::string& localPath, std::int64_t maxBytes, bool confine) {
    if (confine) return Checked(OpenConfined(AT_FDCWD, localPath, false, {}), maxBytes);
    // O_NONBLOCK: opening a FIFO without a writer must not wait; the type is checked right after.
    const int fd = ::open(localPath.c_str(), kReadFlags);
    if (fd < 0) {
        if (errno == ENOTDIR) Raise(kErrPathNotFound);
        throw ErrorFromErrno(errno);
    }
    return Checked(fd, maxBytes);
}

ConfinedFile OpenConfinedInputAt(int folderFd, const std::string& path, std::int64_t maxBytes) {
    return Checked(OpenConfined(folderFd, path, true, {}), maxBytes);
}

WritableFile OpenWritableFile(const std::string& localPath, int flags, mode_t mode, bool confine,
                              bool groupShare) {
    OpenRequest request;
    // O_NONBLOCK: a FIFO put at the name after it was looked at is refused, never waited on.
    request.flags = (flags & (O_ACCMODE | O_CREAT | O_TRUNC)) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    request.mode = mode;
    request.groupShare = groupShare;
    request.confine = confine;
    WritableFile opened;
    opened.file =
        Checked(OpenConfined(AT_FDCWD, localPath, false, request, &opened.created), kNoSizeLimit);
    return opened;
}

ConfinedFile OpenInput(std::string_view ansiPath, std::int64_t maxBytes) {
    const bool windows = IsWindowsPath(ansiPath);
    return OpenInputFile(ResolvePath(ansiPath), maxBytes, windows);
}

}  // namespace platform
