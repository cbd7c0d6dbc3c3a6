#include "pdf/core/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error.h"

namespace dw {
namespace {
constexpr std::size_t kBufferSize = 1 << 16;

void WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            throw platform::ErrorFromErrno(errno);
        }
        if (w == 0) throw platform::RunError(platform::kErrDiskFull,
                                             platform::ErrorDescription(platform::kErrDiskFull));
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}
}  // namespace

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Create(const std::string& path, bool exclusive) {
    Discard();
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) throw platform::ErrorFromErrno(errno);
    fd_ = fd;
    flushed_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
}

void OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0)
        throw platform::RunError(platform::kErrBadFileNumber,
                                 platform::ErrorDescription(platform::kErrBadFileNumber));
    if (buffer_.size() + bytes.size() > kBufferSize) {
        Flush();
        if (bytes.size() >= kBufferSize) {
            WriteAll(fd_, bytes.data(), bytes.size());
            flushed_ += static_cast<std::int64_t>(bytes.size());
            return;
        }
    }
    buffer_.append(bytes);
}

void OutputFile::Flush() {
    if (buffer_.empty()) return;
    WriteAll(fd_, buffer_.data(), buffer_.size());
    flushed_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
}

void OutputFile::Overwrite(std::int64_t offset, std::string_view bytes) {
    if (fd_ < 0)
        throw platform::RunError(platform::kErrBadFileNumber,
                                 platform::ErrorDescription(platform::kErrBadFileNumber));
    Flush();
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                             static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (w < 0) {
            if (errno == EINTR) continue;
            throw platform::ErrorFromErrno(errno);
        }
        done += static_cast<std::size_t>(w);
    }
}

void OutputFile::Close() {
    if (fd_ < 0) return;
    int fd = fd_;
    try {
        Flush();
    } catch (...) {
        fd_ = -1;
        ::close(fd);
        buffer_.clear();
        throw;
    }
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw platform::ErrorFromErrno(errno);
}

void OutputFile::Discard() noexcept {
    if (fd_ < 0) return;
    try {
        Flush();
    } catch (...) {
    }
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
}

}  // namespace dw
