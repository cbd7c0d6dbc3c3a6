// Opening a source file and holding its bytes.
#include "pdf/reader/source_bytes.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <new>
#include <utility>

#include "platform/error.h"
#include "platform/input_file.h"

namespace dw {

namespace {

[[noreturn]] void Changed(const char* when) {
    throw platform::RunError(
        platform::kErrDeviceIO,
        platform::ErrorDescription(platform::kErrDeviceIO) + ": the file " + when);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

constexpr std::size_t kOwnPagesFrom = std::size_t{8} << 20;

}  // namespace

SourceBytes::Buffer::Buffer(std::size_t size) {
    if (size < kOwnPagesFrom) {
        data_ = new char[size];
        return;
    }
    void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    ::madvise(m, size, MADV_HUGEPAGE);
    data_ = static_cast<char*>(m);
    mapped_ = size;
}

SourceBytes::Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

SourceBytes::Buffer& SourceBytes::Buffer::operator=(Buffer&& other) noexcept {
    Buffer old(std::move(other));
    std::swap(data_, old.data_);
    std::swap(mapped_, old.mapped_);
    return *this;
}

SourceBytes::Buffer::~Buffer() {
    if (mapped_)
        ::munmap(data_, mapped_);
    else
        delete[] data_;
}

void SourceBytes::Open(const std::string& path, std::int64_t maxBytes, bool confined) {
    if (fromFile_ && buffer_) {
        open_ = true;
        return;
    }
    // Never waits on a FIFO, reads only a regular file of a sane size, and a file named by a
    // Windows path only inside the drives root.
    const platform::InputFile file = platform::OpenInputFile(path, maxBytes, confined);
    struct stat before {};
    if (::fstat(file.fd(), &before) != 0) throw platform::ErrorFromErrno(errno);
    const auto size = static_cast<std::size_t>(before.st_size);
    // One byte more than the size, to see a file that grows meanwhile.
    Buffer buffer(size + 1);
    std::size_t got = 0;
    while (got <= size) {
        const ssize_t r =
            ::pread(file.fd(), buffer.data() + got, size + 1 - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw platform::ErrorFromErrno(errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    // A file cut, grown or written while it was read would mix two files, or none.
    struct stat after {};
    if (::fstat(file.fd(), &after) != 0) throw platform::ErrorFromErrno(errno);
    if (got != size || !SameFile(before, after)) Changed("changed while it was read");
    // Offsets learnt from the bytes released hold only for the same bytes.
    if (released_ && (size != releasedSize_ || std::hash<std::string_view>{}(std::string_view(
                                                   buffer.data(), size)) != releasedHash_))
        Changed("changed since it was first read");
    buffer_ = std::move(buffer);
    size_ = size;
    owned_.clear();
    fromFile_ = true;
    open_ = true;
}

void SourceBytes::OpenBytes(std::string bytes) {
    buffer_ = Buffer();
    size_ = 0;
    owned_ = std::move(bytes);
    fromFile_ = false;
    released_ = false;
    open_ = true;
}

void SourceBytes::Release() {
    if (!fromFile_ || !buffer_) return;
    releasedSize_ = size_;
    releasedHash_ = std::hash<std::string_view>{}(std::string_view(buffer_.data(), size_));
    released_ = true;
    buffer_ = Buffer();
    size_ = 0;
    open_ = false;
}

}  // namespace dw
