// Opening a source file and holding its bytes.
#include "pdf/reader/source_bytes.h"

#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <utility>

#include "platform/error.h"

namespace dw {

namespace {

[[noreturn]] void Changed(const char* when) {
    throw platform::RunError(
        platform::kErrDeviceIO,
        platform::ErrorDescription(platform::kErrDeviceIO) + ": the file " + when);
}

// The same file with the same content, as far as its identity tells: device, inode, size and
// modification time. The inode's change time is left out: a new mode or a new link to the file
// moves it and changes no byte. A rewrite to the same size within one tick of the clock that
// stamps the times cannot be told.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A share's file may change on another machine without its size or times telling this one at
// once, and a mapping of it would show the change page by page: it is read whole instead.
bool OnNetworkShare(int fd) {
    constexpr long kCifs = 0xFF534D42, kSmb2 = 0xFE534D42, kFuse = 0x65735546, kCeph = 0x00C36400,
                   kAfs = 0x5346414F;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0) return true;
    const long type = static_cast<long>(fs.f_type);
    return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifs || type == kSmb2 ||
           type == kFuse || type == kCeph || type == kAfs || type == CODA_SUPER_MAGIC;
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

std::string_view SourceBytes::Held() const {
    if (mapping_) return mapping_.View();
    if (fromFile_) return buffer_ ? std::string_view(buffer_.data(), size_) : std::string_view();
    return owned_;
}

void SourceBytes::Open(const std::string& path, std::int64_t maxBytes, bool confined,
                       const struct stat* seen) {
    // Offsets learnt from the file hold only for the same file, unchanged.
    if (spoiled_) Changed("changed since it was first read");
    if (fromFile_ && (mapping_ || buffer_)) {
        // The bytes held are those of the file the path names, checked when it was first
        // opened, while it is the same file with the same size and times.
        struct stat now {};
        if (seen || ::stat(path.c_str(), &now) == 0) {
            if (!SameFile(seen ? *seen : now, identity_))
                Changed("changed since it was first read");
            open_ = true;
            return;
        }
    }
    // Never waits on a FIFO, reads only a regular file of a sane size, and a file named by a
    // Windows path only inside the drives root.
    platform::ConfinedFile file = platform::OpenInputFile(path, maxBytes, confined);
    struct stat now {};
    if (::fstat(file.fd(), &now) != 0) throw platform::ErrorFromErrno(errno);
    if (known_ && !SameFile(now, identity_)) Changed("changed since it was first read");
    if (!fromFile_ || !(mapping_ || buffer_)) {
        const auto size = static_cast<std::size_t>(now.st_size);
        if (!OnNetworkShare(file.fd())) mapping_ = GuardedMapping::Map(file.fd(), size);
        if (mapping_)
            file_ = std::move(file);  // tells whether the mapped file changes
        else
            ReadWhole(file.fd(), now);
        size_ = size;
        owned_.clear();
        fromFile_ = true;
        identity_ = now;
        known_ = true;
    }
    open_ = true;
}

void SourceBytes::ReadWhole(int fd, const struct stat& before) {
    const auto size = static_cast<std::size_t>(before.st_size);
    // One byte more than the size, to see a file that grows meanwhile.
    Buffer buffer(size + 1);
    std::size_t got = 0;
    while (got <= size) {
        const ssize_t r = ::pread(fd, buffer.data() + got, size + 1 - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw platform::ErrorFromErrno(errno);
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    // A file cut, grown or written while it was read would mix two files, or none.
    struct stat after {};
    if (::fstat(fd, &after) != 0) throw platform::ErrorFromErrno(errno);
    if (got != size || !SameFile(before, after)) Changed("changed while it was read");
    buffer_ = std::move(buffer);
}

void SourceBytes::OpenBytes(std::string bytes) {
    mapping_.Unmap();
    file_.Close();
    buffer_ = Buffer();
    size_ = 0;
    owned_ = std::move(bytes);
    fromFile_ = false;
    known_ = false;
    spoiled_ = false;
    open_ = true;
}

void SourceBytes::Check() {
    if (!open_ || !fromFile_) return;
    if (spoiled_) Changed("changed while it was read");
    // Bytes read whole were checked as they were read.
    if (!mapping_) return;
    struct stat now {};
    if (!mapping_.Faulted() && ::fstat(file_.fd(), &now) == 0 && SameFile(now, identity_)) return;
    spoiled_ = true;
    Changed("changed while it was read");
}

void SourceBytes::Close() {
    if (open_ && mapping_.Faulted()) spoiled_ = true;
    open_ = false;
    // Zeros stand where the file was cut: the bytes serve no more.
    if (spoiled_) Release();
}

void SourceBytes::Release() {
    if (!fromFile_) return;
    mapping_.Unmap();
    file_.Close();
    buffer_ = Buffer();
    size_ = 0;
    open_ = false;
}

}  // namespace dw
