#include "platform/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/leftovers.h"

namespace platform {
namespace {

std::mutex hooksMutex;
FileReplacementHooks hooks;

FileReplacementHooks CurrentHooks() {
    std::lock_guard<std::mutex> lock(hooksMutex);
    return hooks;
}

[[noreturn]] void Raise(int number) {
    throw RunError(number, ErrorDescription(number));
}

// A missing or non-folder parent is a path that cannot be found; a file-size limit a full disk.
[[noreturn]] void RaiseErrno(int err) {
    if (err == ENOENT || err == ENOTDIR) Raise(kErrPathNotFound);
    if (err == EFBIG || err == ENOSPC) Raise(kErrDiskFull);
    throw ErrorFromErrno(err);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "." ? name : (folder.back() == '/' ? folder : folder + "/") + name;
}

std::string LockPathOf(const std::string& target) {
    return Joined(FolderOf(target), "." + NameOf(target) + ".lock");
}

void RemoveLeftovers(const std::string& target) {
    RemoveLeftoversOfEndedProcesses(FolderOf(target), "." + NameOf(target) + ".", ".new");
}

// Tries the lock for up to grace; whether it was taken. Throws on a failure other than a held
// lock.
bool TryLockFor(int fd, std::chrono::milliseconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    while (true) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) RaiseErrno(errno);
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

void RemoveReplacementLeftovers(const std::string& localPath) {
    const int fd =
        ::open(LockPathOf(localPath).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveLeftovers(localPath);
    ::close(fd);
}

void SetFileReplacementHooks(FileReplacementHooks newHooks) {
    std::lock_guard<std::mutex> lock(hooksMutex);
    hooks = std::move(newHooks);
}

FileReplacement::FileReplacement(const std::string& localPath, mode_t mode,
                                 const LockBusyHandler& busy)
    : target_(localPath) {
    if (localPath.empty()) Raise(kErrBadFileName);
    struct stat st {};
    if (::stat(localPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
    const std::string folder = FolderOf(localPath);
    const std::string name = NameOf(localPath);

    lockFd_ = ::open(LockPathOf(localPath).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode);
    if (lockFd_ < 0) RaiseErrno(errno);
    try {
        if (!TryLockFor(lockFd_, std::chrono::milliseconds(0))) {
            const FileReplacementHooks now = CurrentHooks();
            if (now.waiting) now.waiting(target_);
            if (!busy) {
                while (::flock(lockFd_, LOCK_EX) != 0)
                    if (errno != EINTR) RaiseErrno(errno);
            } else {
                const auto grace = now.lockGrace.value_or(kLockGrace);
                while (!TryLockFor(lockFd_, grace))
                    if (!busy()) Raise(kErrPermissionDenied);
            }
        }
    } catch (...) {
        ::close(lockFd_);
        lockFd_ = -1;
        throw;
    }
    // Under the lock no other writer of the target is at work: a temporary file of a process
    // that has ended was left by a writer killed before its rename.
    RemoveLeftovers(localPath);

    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; fd_ < 0; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%d-%u.new", static_cast<int>(::getpid()),
                      counter.fetch_add(1));
        temp_ = Joined(folder, "." + name + suffix);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ < 0 && (errno != EEXIST || attempt >= 100)) {
            const int err = errno;
            temp_.clear();
            ::close(lockFd_);
            lockFd_ = -1;
            RaiseErrno(err);
        }
    }
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

void FileReplacement::Append(std::string_view bytes) {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        if (w == 0) Raise(kErrDiskFull);
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    if (auto appended = CurrentHooks().appended) {
        struct stat st {};
        ::fstat(fd_, &st);
        appended(target_, static_cast<std::size_t>(st.st_size));
    }
}

void FileReplacement::Commit() {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    // The data reach the disk before the name does: a crash never leaves a named but empty file
    // in place of the previous one.
    if (::fsync(fd_) != 0 && errno != EINVAL) RaiseErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) RaiseErrno(errno);
    temp_.clear();
}

}  // namespace platform
