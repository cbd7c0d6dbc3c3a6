#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/error.h"
#include "platform/paths.h"

namespace platform {
namespace {

[[noreturn]] void Raise(int number) {
    throw RunError(number, ErrorDescription(number));
}

}  // namespace

InputFile::~InputFile() {
    Close();
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::int64_t InputFile::Size() const {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw ErrorFromErrno(errno);
    return st.st_size;
}

std::string InputFile::ReadAt(std::size_t size, std::int64_t offset) const {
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

std::string InputFile::ReadAll() const {
    return ReadAt(static_cast<std::size_t>(Size()), 0);
}

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens a file whose folder must lie inside the drives root. The file is opened from a
// descriptor of its folder without following a link at its name, and that folder is what is
// checked: the file's name may be gone by the time of the check (another file renamed over it
// just after the open), but the file was an entry of the folder. A link at the name is followed
// by hand from the folder that holds it; only the folder of the file finally reached counts, as
// when the kernel resolves the whole path.
int OpenConfined(const std::string& localPath) {
    // The kernel follows at most 40 links on one path; so does this.
    constexpr int kMaxLinks = 40;
    struct Folder {
        int fd = AT_FDCWD;
        ~Folder() { Reset(AT_FDCWD); }
        void Reset(int other) {
            if (fd >= 0) ::close(fd);
            fd = other;
        }
    } folder;  // where a relative path starts
    std::string path = localPath;
    for (int links = 0; links <= kMaxLinks; ++links) {
        const std::size_t slash = path.rfind('/');
        const std::string folderPath = slash == std::string::npos ? "."
                                       : slash == 0               ? "/"
                                                                  : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const int dir = ::openat(folder.fd, folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) {
            if (errno == ENOTDIR) Raise(kErrPathNotFound);
            throw ErrorFromErrno(errno);
        }
        folder.Reset(dir);
        // A name ending in "/" names the folder itself.
        if (name.empty()) Raise(kErrPathFileAccess);
        const int fd = ::openat(dir, name.c_str(), kReadFlags | O_NOFOLLOW);
        if (fd >= 0) {
            if (DescriptorInsideDrivesRoot(dir)) return fd;
            ::close(fd);
            Raise(kErrBadFileName);
        }
        if (errno != ELOOP) throw ErrorFromErrno(errno);
        // A link: its target, relative to the folder that holds it.
        char target[PATH_MAX];
        const ssize_t n = ::readlinkat(dir, name.c_str(), target, sizeof target);
        if (n < 0 && errno == EINVAL) {
            // No link any more (a file renamed over it meanwhile): open the name again.
            path = name;
            continue;
        }
        if (n < 0) throw ErrorFromErrno(errno);
        if (n == 0 || n == sizeof target) Raise(kErrBadFileName);
        path.assign(target, static_cast<std::size_t>(n));
    }
    throw ErrorFromErrno(ELOOP);
}

}  // namespace

InputFile OpenInputFile(const std::string& localPath, std::int64_t maxBytes, bool confine) {
    // O_NONBLOCK: opening a FIFO without a writer must not wait; the type is checked right after.
    int fd = -1;
    if (confine) {
        fd = OpenConfined(localPath);
    } else {
        fd = ::open(localPath.c_str(), kReadFlags);
        if (fd < 0) {
            if (errno == ENOTDIR) Raise(kErrPathNotFound);
            throw ErrorFromErrno(errno);
        }
    }
    InputFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
    if (maxBytes >= 0 && st.st_size > maxBytes)
        throw RunError(kErrInvalidData, ErrorDescription(kErrInvalidData) + ": file larger than " +
                                            std::to_string(maxBytes) + " bytes");
    ::fcntl(fd, F_SETFL, 0);
    return file;
}

InputFile OpenInput(std::string_view ansiPath, std::int64_t maxBytes) {
    const bool windows = IsWindowsPath(ansiPath);
    return OpenInputFile(ResolvePath(ansiPath), maxBytes, windows);
}

}  // namespace platform
