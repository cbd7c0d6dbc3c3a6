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

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (!::realpath(path.c_str(), buf)) return {};
    return buf;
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

bool InsideDrivesRoot(int fd) {
    const std::string root = RealPath(DrivesRoot());
    const std::string file = RealPath("/proc/self/fd/" + std::to_string(fd));
    if (root.empty() || file.empty()) return false;
    if (root == "/") return true;
    return file.size() > root.size() && file.compare(0, root.size(), root) == 0 &&
           file[root.size()] == '/';
}

InputFile OpenInputFile(const std::string& localPath, std::int64_t maxBytes, bool confine) {
    // O_NONBLOCK: opening a FIFO without a writer must not wait; the type is checked right after.
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOTDIR) Raise(kErrPathNotFound);
        throw ErrorFromErrno(errno);
    }
    InputFile file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw ErrorFromErrno(errno);
    if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
    if (confine && !InsideDrivesRoot(fd)) Raise(kErrBadFileName);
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
