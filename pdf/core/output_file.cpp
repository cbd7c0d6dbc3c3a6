#include "pdf/core/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/error.h"
#include "platform/leftovers.h"
#include "platform/new_file_mode.h"
#include "platform/owned_fd.h"
#include "platform/paths.h"

namespace dw {
namespace {
constexpr std::size_t kBufferSize = 1 << 16;
// A new document's mode before the umask; a replacing one takes no more than this of the old.
constexpr mode_t kCreateMode = 0666;

[[noreturn]] void Raise(int number) {
    throw platform::RunError(number, platform::ErrorDescription(number));
}

void WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            // A file-size limit is a full disk to the writer.
            if (errno == EFBIG) Raise(platform::kErrDiskFull);
            throw platform::ErrorFromErrno(errno);
        }
        if (w == 0) Raise(platform::kErrDiskFull);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The temporary files being written, where a signal handler can read them without allocating: a
// slot is claimed, its path written, and only then marked ready; unmarked before it is freed.
constexpr int kPendingSlots = 8;
struct PendingSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> ready{false};
    char path[4096];
};
PendingSlot pendingSlots[kPendingSlots];

// The slot now holding path; -1 when none is free (that file is then removed by Discard only).
int Register(const std::string& path) {
    if (path.size() >= sizeof(PendingSlot::path)) return -1;
    for (int i = 0; i < kPendingSlots; ++i) {
        bool expected = false;
        PendingSlot& slot = pendingSlots[i];
        if (!slot.claimed.compare_exchange_strong(expected, true)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.ready.store(true, std::memory_order_release);
        return i;
    }
    return -1;
}

void Unregister(int& index) {
    if (index < 0) return;
    pendingSlots[index].ready.store(false, std::memory_order_release);
    pendingSlots[index].claimed.store(false, std::memory_order_release);
    index = -1;
}

// A name no other writer is likely to draw: the process, a counter and the clock.
std::string TemporaryName() {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char buf[64];
    std::snprintf(buf, sizeof buf, ".~dw%d-%u-%llx.tmp", static_cast<int>(::getpid()),
                  counter.fetch_add(1), ticks & 0xFFFFFFull);
    return buf;
}

// Creating a file: a missing or non-folder parent is a path that cannot be found.
platform::RunError CreateError(int err) {
    if (err == ENOENT || err == ENOTDIR) return platform::RunError(
        platform::kErrPathNotFound, platform::ErrorDescription(platform::kErrPathNotFound));
    if (err == EFBIG) return platform::RunError(platform::kErrDiskFull,
                                                platform::ErrorDescription(platform::kErrDiskFull));
    return platform::ErrorFromErrno(err);
}

}  // namespace

void RemoveUnfinishedOutputFiles() noexcept {
    for (PendingSlot& slot : pendingSlots)
        if (slot.ready.load(std::memory_order_acquire)) ::unlink(slot.path);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Create(const std::string& path, bool keepExisting) {
    Discard();
    if (path.empty()) Raise(platform::kErrBadFileName);
    // What stands at the name, held without opening it (a FIFO or a device is not opened here),
    // so that a document printed over another takes its access from the file looked at.
    const platform::OwnedFd old(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    const bool exists = old.get() >= 0 && ::fstat(old.get(), &st) == 0;
    if (exists) {
        if (keepExisting) Raise(platform::kErrFileExists);
        if (S_ISDIR(st.st_mode)) Raise(platform::kErrPathFileAccess);
        // A device or a pipe named as the output (/dev/stdout, a test's /dev/full) is written
        // as it is: there is nothing to replace.
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) throw CreateError(errno);
            ::fcntl(fd, F_SETFL, 0);
            fd_ = fd;
            flushed_ = 0;
            buffer_.clear();
            buffer_.reserve(kBufferSize);
            return;
        }
    } else if (errno == ENOTDIR) {
        throw CreateError(errno);
    }
    // A document printed over another keeps the replaced one's access: its mode and access ACL,
    // its group and, where this process may, its owner.
    const bool replaces = exists && S_ISREG(st.st_mode);
    const std::string folder = platform::FolderOf(path);
    // Documents of runs killed before they finished (kill -9, a power cut) stay behind under
    // their temporary names; the next document written into the folder removes them.
    platform::RemoveLeftoversOfEndedProcesses(folder, ".~dw", ".tmp");
    // Created through the folder that the mode of a new file is decided by.
    const int dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) throw CreateError(errno);
    int fd = -1;
    std::string name;
    try {
        for (int attempt = 0; fd < 0; ++attempt) {
            name = TemporaryName();
            fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          replaces ? kCreateMode & st.st_mode & S_IRWXU : kCreateMode);
            if (fd < 0 && (errno != EEXIST || attempt >= 100)) throw CreateError(errno);
        }
        // A replacing document is open to its owner alone until it has the replaced one's access,
        // so nobody who may not read that one ever opens this one. A new document in a folder
        // shared by group is the group's to open and to replace.
        if (replaces)
            platform::GiveReplacedFileAccess(fd, old.get(), kCreateMode);
        else
            platform::GiveNewFileMode(fd, dirFd);
    } catch (...) {
        if (fd >= 0) {
            ::close(fd);
            ::unlinkat(dirFd, name.c_str(), 0);
        }
        ::close(dirFd);
        throw;
    }
    ::close(dirFd);
    const std::string temp = folder + "/" + name;
    // Held until the file is closed: a document being written is never taken for a leftover,
    // whatever process number its name carries.
    ::flock(fd, LOCK_EX | LOCK_NB);
    fd_ = fd;
    target_ = path;
    tempPath_ = temp;
    pendingSlot_ = Register(temp);
    keepExisting_ = keepExisting;
    flushed_ = 0;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
}

void OutputFile::Write(std::string_view bytes) {
    if (fd_ < 0) Raise(platform::kErrBadFileNumber);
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
    if (fd_ < 0) Raise(platform::kErrBadFileNumber);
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

void OutputFile::Commit() {
    if (fd_ < 0) return;
    try {
        Flush();
        if (!tempPath_.empty()) {
            // The data reach the disk before the name does: a crash never leaves a named but
            // empty document in place of the previous one.
            if (::fsync(fd_) != 0 && errno != EINVAL) throw platform::ErrorFromErrno(errno);
        }
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) throw platform::ErrorFromErrno(errno);
        if (!tempPath_.empty()) {
            int rc = 0;
            if (keepExisting_) {
                rc = ::renameat2(AT_FDCWD, tempPath_.c_str(), AT_FDCWD, target_.c_str(),
                                 RENAME_NOREPLACE);
                // File systems without that flag: a hard link is never made over a file.
                if (rc != 0 && errno == EINVAL && (rc = ::link(tempPath_.c_str(), target_.c_str())) == 0)
                    ::unlink(tempPath_.c_str());
            } else {
                rc = ::rename(tempPath_.c_str(), target_.c_str());
            }
            if (rc != 0) throw platform::ErrorFromErrno(errno);
            Unregister(pendingSlot_);
            tempPath_.clear();
        }
    } catch (...) {
        Discard();
        throw;
    }
    buffer_.clear();
}

void OutputFile::Discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    Unregister(pendingSlot_);
    tempPath_.clear();
}

}  // namespace dw
