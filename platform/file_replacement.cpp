#include "platform/file_replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/confined_file.h"
#include "platform/leftovers.h"
#include "platform/new_file_mode.h"
#include "platform/owned_fd.h"
#include "platform/paths.h"

namespace platform {
namespace {

std::mutex hooksMutex;
FileReplacementHooks hooks;
std::function<void(bool)> lockWaitHandler;

FileReplacementHooks CurrentHooks() {
    std::lock_guard<std::mutex> lock(hooksMutex);
    return hooks;
}

std::function<void(bool)> CurrentLockWaitHandler() {
    std::lock_guard<std::mutex> lock(hooksMutex);
    return lockWaitHandler;
}

[[noreturn]] void Raise(int number) {
    throw RunError(number, ErrorDescription(number));
}

// A missing parent is a path that cannot be found, as a non-folder one already is.
RunError ErrorOf(int err) {
    if (err == ENOENT) return RunError(kErrPathNotFound, ErrorDescription(kErrPathNotFound));
    return ErrorFromErrno(err);
}

[[noreturn]] void RaiseErrno(int err) {
    throw ErrorOf(err);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "." ? name : (folder.back() == '/' ? folder : folder + "/") + name;
}

std::string LockNameOf(const std::string& name) {
    return "." + name + ".lock";
}

// The wait for a busy lock as the program shows it: begun, paused while a box is up, ended.
class LockWait {
  public:
    LockWait() : handler_(CurrentLockWaitHandler()) { Set(true); }
    ~LockWait() { Set(false); }
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;
    void Set(bool waiting) {
        if (waiting == waiting_) return;
        waiting_ = waiting;
        if (handler_) handler_(waiting);
    }

  private:
    std::function<void(bool)> handler_;
    bool waiting_ = false;
};

// Up to maxSize + 1 bytes of a file, from its start.
std::string ReadAll(int fd, std::int64_t maxSize) {
    std::string bytes;
    char buf[65536];
    while (static_cast<std::int64_t>(bytes.size()) <= maxSize) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            RaiseErrno(errno);
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

// A writer that keeps finding the lock lost or the target changed under it gives up after so
// many rounds: something else writes the target without taking part in the locking.
constexpr int kMaxRewriteRounds = 50;
// Names of this writer's own hidden files tried before it gives up: each taken already, or
// removed before it was held.
constexpr int kMaxHiddenNameTries = 100;

// The folder of a path, opened for the calls made through it; confined, it must lie inside the
// drives root as it was opened ("Bad file name"; "Permission denied" when this process may not
// search it, or a folder above it, so that where it lies cannot be told).
int OpenCheckedFolder(const std::string& localPath, Confinement confinement) {
    const std::string folder = FolderOf(localPath);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder we may write in but not list still serves the writes.
    if (fd < 0 && errno == EACCES) fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) RaiseErrno(errno);
    if (confinement == Confinement::kDrivesRoot) {
        try {
            RequireInsideDrivesRoot(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    return fd;
}

// A rename with flags; a file system that takes none answers EINVAL, as the hooks can make
// every one answer.
int RenameWithFlags(int dirFd, const char* from, const char* to, unsigned flags) {
    if (CurrentHooks().withoutRenameFlags) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(dirFd, from, dirFd, to, flags);
}

bool FlagsUnsupported(int err) {
    return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// A hard link that the file system does not make (no hard links there, too many already).
bool LinkUnsupported(int err) {
    return err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == EXDEV || err == ENOSYS;
}

// A hard link between names of the folder; a file system without hard links answers EPERM, as
// the hooks can make every one answer.
int LinkAt(int dirFd, const char* from, const char* to) {
    if (CurrentHooks().withoutHardLinks) {
        errno = EPERM;
        return -1;
    }
    return ::linkat(dirFd, from, dirFd, to, 0);
}

// Whether this process may write a file, as an open for writing would tell: without write access,
// or without any write permission bit, which root would otherwise override.
bool MayWrite(int dirFd, const std::string& name, const struct stat& st) {
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    if (::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return errno != EACCES && errno != EPERM && errno != EROFS;
}

// Opens a lock file for its exclusive lock: for writing, which every file system takes such a
// lock through, else, where this process may only read it, for reading (NFS then refuses the
// lock, and the lock file counts as one it may not open); -1 with errno EACCES when neither.
int OpenForLocking(int dirFd, const char* name, int flags) {
    int fd = ::openat(dirFd, name, O_RDWR | flags);
    if (fd < 0 && errno == EACCES) fd = ::openat(dirFd, name, O_WRONLY | flags);
    if (fd < 0 && errno == EACCES) fd = ::openat(dirFd, name, O_RDONLY | flags);
    return fd;
}

constexpr int kLockOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// The regular file at a name of the folder, opened to be locked as the operation says: for a
// shared lock for reading, else for writing only; for an exclusive one for writing, else for
// reading only. Never through a link; -1 when no regular file stands there (looked at first, so
// that a FIFO or a device there is never opened). Throws RunError when there is one that this
// process may open in neither way.
int OpenTargetForLocking(int dirFd, const std::string& name, int operation) {
    struct stat named {};
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return -1;
    // Whatever stands at the name by the time it is opened is the file locked: the writer checks
    // that it is the file at the name (LockIsCurrent) before it relies on it.
    const int first = operation == LOCK_SH ? O_RDONLY : O_WRONLY;
    int fd = ::openat(dirFd, name.c_str(), first | kLockOpenFlags);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(dirFd, name.c_str(),
                      (first == O_RDONLY ? O_WRONLY : O_RDONLY) | kLockOpenFlags);
    if (fd < 0) {
        // Gone, or made a link, meanwhile: no file to lock there.
        if (errno == ENOENT || errno == ELOOP) return -1;
        RaiseErrno(errno);
    }
    return fd;
}

// Whether two descriptors hold one file.
bool SameFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Whether a descriptor holds the file that now stands at a name of the folder.
bool IsAt(int fd, int dirFd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &held) == 0 &&
           ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// What a flock without waiting found: taken; busy, while another open of the file holds a lock
// that keeps this one out; or refused, by a file system that takes no such lock through this
// descriptor. NFS emulates flock by byte-range locks, which need a descriptor open for writing
// for an exclusive lock and one open for reading for a shared one.
enum class Flock { kTaken, kBusy, kRefused };

Flock TryFlockAs(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Flock::kBusy;
        if (errno == EBADF) return Flock::kRefused;
        if (errno != EINTR) RaiseErrno(errno);
    }
    return Flock::kTaken;
}

// TryFlockAs for a descriptor that every file system takes the lock through; false while busy.
bool TryFlock(int fd, int operation) {
    const Flock got = TryFlockAs(fd, operation);
    if (got == Flock::kRefused) RaiseErrno(EBADF);
    return got == Flock::kTaken;
}

// flock, waiting for as long as another holds the file.
void WaitFlock(int fd, int operation) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) RaiseErrno(errno);
}

// The lock file's part of the lock, tried: -1 for no lock file to use (none given, or one the
// file system takes no exclusive lock through, which is then closed), else the descriptor, with
// busy set while another holds it.
int TryLockFile(int lockFd, bool& busy) {
    busy = false;
    if (lockFd < 0) return -1;
    switch (TryFlockAs(lockFd, LOCK_EX)) {
        case Flock::kTaken:
            return lockFd;
        case Flock::kBusy:
            busy = true;
            return lockFd;
        case Flock::kRefused:
            break;
    }
    ::close(lockFd);
    return -1;
}

// The target's part of the lock, tried (L1, L2): the regular file at the name held shared beside
// the lock file, so that only writers whose lock file was lost meanwhile share it, and
// exclusively without it, so that it keeps out every other writer. A shared lock that the file
// system refuses (a target this process may only write, on NFS) is asked exclusive instead.
struct TargetTry {
    enum State { kNone, kTaken, kBusy, kRefused } state = kNone;
    int fd = -1;        // held when taken; to wait on when busy
    int operation = 0;  // how it is held, or to be waited for
};

TargetTry TryLockTarget(int dirFd, const std::string& name, int heldLockFd) {
    TargetTry tried;
    tried.operation = heldLockFd >= 0 ? LOCK_SH : LOCK_EX;
    tried.fd = OpenTargetForLocking(dirFd, name, tried.operation);
    if (tried.fd < 0) return tried;
    Flock got = TryFlockAs(tried.fd, tried.operation);
    if (got == Flock::kRefused && tried.operation == LOCK_SH)
        got = TryFlockAs(tried.fd, tried.operation = LOCK_EX);
    // A target that is the lock file itself (a hard link put at the lock's name) is held
    // already, exclusively.
    if (got == Flock::kBusy && heldLockFd >= 0 && SameFile(tried.fd, heldLockFd)) {
        ::close(tried.fd);
        tried.fd = ::fcntl(heldLockFd, F_DUPFD_CLOEXEC, 0);
        if (tried.fd < 0) RaiseErrno(errno);
        tried.operation = LOCK_EX;
        got = Flock::kTaken;
    }
    if (got == Flock::kRefused) {
        ::close(tried.fd);
        tried.fd = -1;
    }
    tried.state = got == Flock::kTaken  ? TargetTry::kTaken
                  : got == Flock::kBusy ? TargetTry::kBusy
                                        : TargetTry::kRefused;
    return tried;
}

}  // namespace

void RemoveReplacementLeftovers(const std::string& localPath) {
    const std::string folder = FolderOf(localPath);
    const std::string name = NameOf(localPath);
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return;
    // Taken as a writer takes the lock, without waiting: nobody is at work when the lock file
    // and the target, those of them this process may lock, are both free.
    try {
        bool busy = false;
        const int lock =
            TryLockFile(OpenForLocking(dirFd, LockNameOf(name).c_str(), kLockOpenFlags), busy);
        TargetTry target;
        if (!busy) {
            try {
                target = TryLockTarget(dirFd, name, lock);
            } catch (const RunError&) {
            }
        }
        const bool free = !busy && (target.state == TargetTry::kTaken ||
                                    (target.state == TargetTry::kNone && lock >= 0));
        if (free) RemoveUnlockedLeftoversAt(dirFd, "." + name + ".", ".new", lock);
        if (target.fd >= 0) ::close(target.fd);
        if (lock >= 0) ::close(lock);
    } catch (const RunError&) {
    }
    ::close(dirFd);
}

void SetFileReplacementHooks(FileReplacementHooks newHooks) {
    std::lock_guard<std::mutex> lock(hooksMutex);
    hooks = std::move(newHooks);
}

void SetLockWaitHandler(std::function<void(bool)> handler) {
    std::lock_guard<std::mutex> lock(hooksMutex);
    lockWaitHandler = std::move(handler);
}

FileReplacement::FileReplacement(const std::string& localPath, mode_t mode,
                                 const LockBusyHandler& busy, Confinement confinement)
    : target_(localPath),
      name_(NameOf(localPath)),
      lockName_(LockNameOf(NameOf(localPath))),
      mode_(mode),
      confinement_(confinement),
      busy_(busy) {
    if (localPath.empty() || name_.empty()) Raise(kErrBadFileName);
    try {
        if (auto opening = CurrentHooks().folderOpening) opening(target_);
        dirFd_ = OpenCheckedFolder(localPath, confinement_);
        struct stat st {};
        if (::fstatat(dirFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Refused before anything is made beside it: a lock file left by this process
            // never stands in the way of those who may write the target.
            if (S_ISREG(st.st_mode) && !MayWrite(dirFd_, name_, st)) Raise(kErrPermissionDenied);
            if (S_ISLNK(st.st_mode) && ::fstatat(dirFd_, name_.c_str(), &st, 0) != 0) st = {};
            if (S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
        }
        Lock();
        // A lock file that an earlier save left without the target's access gets it from the
        // first writer that may give it, whether or not that writer then replaces the target.
        if (IsAt(targetFd_, dirFd_, name_)) KeepLockOpenToWritersOf(targetFd_);
        // Under the lock no other writer of the target is at work, and every writer holds its
        // own temporary file: one that nobody holds was left by a writer that has ended (killed
        // before its rename), whatever process id its name carries.
        RemoveUnlockedLeftoversAt(dirFd_, "." + name_ + ".", ".new", lockFd_);
        CreateTemp();
    } catch (...) {
        DropTemp();
        Unlock();
        if (dirFd_ >= 0) ::close(dirFd_);
        dirFd_ = -1;
        throw;
    }
}

FileReplacement::~FileReplacement() {
    DropTemp();
    DropRead();
    Unlock();
    if (dirFd_ >= 0) ::close(dirFd_);
}

void FileReplacement::Unlock() {
    // The file read is held on the target's behalf too, and what was read is known only under
    // the lock held while reading it: both go with the lock.
    read_.reset();
    DropRead();
    DropWait();
    // The target first: a writer waiting for it alone takes it before the next writer that
    // waits for the lock file gets that far.
    if (targetFd_ >= 0) ::close(targetFd_);
    if (lockFd_ >= 0) ::close(lockFd_);
    targetFd_ = lockFd_ = -1;
}

void FileReplacement::DropWait() {
    if (waitFd_ >= 0 && waitFd_ != lockFd_) ::close(waitFd_);
    waitFd_ = -1;
}

void FileReplacement::Lock() {
    // A lock file deleted, or a target replaced, between its open and the lock is no lock: take
    // it again. Every try starts from no hold at all, so that no wait is ever for a hold of this
    // writer's own.
    for (int attempt = 0;; ++attempt) {
        Unlock();
        LockTry state = TryLock();
        if (state != LockTry::kTaken) {
            LockWait wait;
            const FileReplacementHooks now = CurrentHooks();
            if (now.waiting) now.waiting(target_);
            const auto grace = now.lockGrace.value_or(kLockGrace);
            for (;;) {
                // Without a busy handler, a held lock is waited for as long as it is held; the
                // target's is let go again once free, so that nothing is ever waited for while
                // the target is held.
                if (state == LockTry::kBusy && !busy_) {
                    WaitFlock(waitFd_, waitOperation_);
                    DropWait();
                    if ((state = TryLock()) == LockTry::kTaken) break;
                    continue;
                }
                if ((state = TryLockFor(grace)) == LockTry::kTaken) break;
                // A lock file this process may not open, with no target to lock in its stead,
                // tells nothing of its holder: it is waited for a grace, in case it is being
                // made or given the target's access this moment, or the target is being made,
                // and then refused; never removed.
                if (state == LockTry::kUnknown) RaiseUnopenableLock();
                if (!busy_) continue;
                wait.Set(false);
                if (!busy_()) Raise(kErrPermissionDenied);
                wait.Set(true);
            }
        }
        DropWait();
        if (LockIsCurrent()) return;
        if (attempt >= kMaxRewriteRounds) Raise(kErrPathFileAccess);
    }
}

void FileReplacement::RaiseUnopenableLock() const {
    const std::string folder = FolderOf(target_);
    throw UnopenableLockError(
        ErrorDescription(kErrPermissionDenied) + ": the lock file " + Joined(folder, lockName_) +
            " may not be opened by this account, so while " + target_ +
            " does not exist whether another writer holds it cannot be told; it must be made "
            "readable by whoever may write that file (a save by the lock file's owner or by root "
            "gives it that file's access), or removed when nobody uses it",
        lockName_);
}

FileReplacement::LockTry FileReplacement::TryLock() {
    // The target is never held while the lock file is waited for: every writer takes the lock
    // file (when it may) before the target.
    if (targetFd_ >= 0) ::close(targetFd_);
    targetFd_ = -1;
    DropWait();
    bool busy = false;
    // -1: a lock file this process may not open, or not lock (L2, L3)
    lockFd_ = TryLockFile(lockFd_ >= 0 ? lockFd_ : OpenLock(), busy);
    if (busy) {
        waitFd_ = lockFd_;
        waitOperation_ = LOCK_EX;
        return LockTry::kBusy;
    }
    const TargetTry target = TryLockTarget(dirFd_, name_, lockFd_);
    switch (target.state) {
        case TargetTry::kNone:
            return lockFd_ >= 0 ? LockTry::kTaken : LockTry::kUnknown;
        case TargetTry::kTaken:
            targetFd_ = target.fd;
            return LockTry::kTaken;
        case TargetTry::kBusy:
            waitFd_ = target.fd;
            waitOperation_ = target.operation;
            return LockTry::kBusy;
        case TargetTry::kRefused:
            break;
    }
    // Opened only for reading: a target this process may not write (F1).
    Raise(kErrPermissionDenied);
}

FileReplacement::LockTry FileReplacement::TryLockFor(std::chrono::milliseconds grace) {
    const auto until = std::chrono::steady_clock::now() + grace;
    for (;;) {
        const LockTry state = TryLock();
        if (state == LockTry::kTaken || std::chrono::steady_clock::now() >= until) return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int FileReplacement::OpenLock() {
    for (int attempt = 0;; ++attempt) {
        int fd = OpenForLocking(dirFd_, lockName_.c_str(), kLockOpenFlags);
        if (fd >= 0) return fd;
        if (errno == EACCES) return -1;
        if (errno != ENOENT) RaiseErrno(errno);
        fd = MakeLock();
        if (fd >= 0) return fd;
        // Made by another writer meanwhile: open that one.
        if (attempt >= kMaxRewriteRounds) RaiseErrno(EEXIST);
    }
}

int FileReplacement::MakeLock() {
    // Made under a hidden name and given its access there, then put at its name by a rename
    // that never replaces, else a hard link: no lock file ever stands at the name with less
    // access than it is to have, which would turn away, for that moment, a writer that may
    // write the target. The hidden file is held from its creation, so that it is never taken
    // for a leftover while it is made, and is one once its writer is killed.
    std::string hidden;
    const int fd = CreateHeld(hidden, mode_);
    GiveNewLockAccess(fd);
    if (auto made = CurrentHooks().lockMade) made(target_);
    if (RenameWithFlags(dirFd_, hidden.c_str(), lockName_.c_str(), RENAME_NOREPLACE) == 0)
        return fd;
    int err = errno;
    if (FlagsUnsupported(err)) {
        if (LinkAt(dirFd_, hidden.c_str(), lockName_.c_str()) == 0) {
            // A writer killed before this leaves a second name of the lock file, which the next
            // writer removes (RemoveUnlockedLeftoversAt: the lock file is the one it holds).
            ::unlinkat(dirFd_, hidden.c_str(), 0);
            return fd;
        }
        err = errno;
    }
    ::unlinkat(dirFd_, hidden.c_str(), 0);
    ::close(fd);
    if (err == EEXIST) return -1;
    if (!LinkUnsupported(err)) RaiseErrno(err);
    // A file system with neither: the lock file is made at its name, and given its access at
    // once.
    const int inPlace =
        ::openat(dirFd_, lockName_.c_str(), O_RDWR | O_CREAT | O_EXCL | kLockOpenFlags, mode_);
    if (inPlace < 0) {
        if (errno == EEXIST) return -1;
        RaiseErrno(errno);
    }
    GiveNewLockAccess(inPlace);
    return inPlace;
}

void FileReplacement::GiveNewLockAccess(int fd) const {
    // Whoever may write the target may open its lock: a new lock takes the target's group and
    // owner as far as this process may give them, and its access with reading wherever it gives
    // writing; before there is a target, the mode of a new file of the folder. One that could
    // not take them still serves this writer.
    try {
        const OwnedFd target(OpenTargetForLocking(dirFd_, name_, LOCK_SH));
        if (target.get() >= 0)
            GiveLockAccessOf(fd, target.get());
        else
            GiveNewFileMode(fd, dirFd_);
    } catch (const RunError&) {
    }
}

void FileReplacement::KeepLockOpenToWritersOf(int fileFd) const {
    // Only the lock file's owner, or root, may change its access; a lock that has the file's
    // already is left alone.
    struct stat lock {};
    struct stat file {};
    if (lockFd_ < 0 || ::fstat(lockFd_, &lock) != 0 || ::fstat(fileFd, &file) != 0 ||
        !S_ISREG(file.st_mode))
        return;
    const uid_t self = ::geteuid();
    if (self != 0 && self != lock.st_uid) return;
    try {
        if (!HasLockAccessOf(lockFd_, fileFd)) GiveLockAccessOf(lockFd_, fileFd);
    } catch (const RunError&) {
    }
}

bool FileReplacement::LockIsCurrent() const {
    if (lockFd_ >= 0 && !IsAt(lockFd_, dirFd_, lockName_)) return false;
    struct stat named {};
    if (::fstatat(dirFd_, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
        return lockFd_ >= 0;  // no target: the lock file alone keeps writers apart
    struct stat held {};
    return targetFd_ >= 0 && ::fstat(targetFd_, &held) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

std::string FileReplacement::HiddenName() const {
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.new", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    return "." + name_ + suffix;
}

void FileReplacement::CreateTemp() {
    struct stat old {};
    const bool replaces =
        ::fstatat(dirFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // A file that replaces another is open to its owner alone, with no more than the old file's
    // owner has, until it has the old file's access: anyone who opened it in between would keep
    // a descriptor that reads all that is written into it. A new file is created with the mode
    // it keeps.
    const mode_t mode = replaces ? (mode_ & old.st_mode & S_IRWXU) : mode_;
    fd_ = CreateHeld(tempName_, mode);
    // A new file keeps the mode it gets now, for a new target in a folder shared by group the
    // group's too.
    if (!replaces) {
        try {
            GiveNewFileMode(fd_, dirFd_);
        } catch (const RunError&) {
            DropTemp();
            throw;
        }
    }
    if (auto created = CurrentHooks().tempCreated) created(target_);
    tempAccess_.reset();
    if (replaces) {
        MatchTarget(old);
        tempAccess_ = Access::Of(old);
    }
}

int FileReplacement::CreateHeld(std::string& name, mode_t mode) const {
    for (int attempt = 0;; ++attempt) {
        name = HiddenName();
        const int fd = ::openat(dirFd_, name.c_str(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && (errno != EEXIST || attempt >= kMaxHiddenNameTries)) {
            const int err = errno;
            name.clear();
            RaiseErrno(err);
        }
        if (fd < 0) continue;
        // Held until it is renamed or removed: a file somebody holds is never taken for a
        // leftover, in whatever PID namespace its writer runs (its process id may name nobody,
        // or somebody else, where the next writer runs). Held exclusively, so that a new file,
        // once renamed, is this writer's lock of the target at once. A remover that holds it
        // this moment is about to remove it.
        if (TryFlock(fd, LOCK_EX) && IsAt(fd, dirFd_, name)) return fd;
        // Removed before it was held, by a writer that took the lock after this one lost it:
        // another name.
        ::close(fd);
        if (attempt >= kMaxHiddenNameTries) {
            name.clear();
            Raise(kErrPathFileAccess);
        }
    }
}

void FileReplacement::DropRead() {
    if (readFd_ >= 0) ::close(readFd_);
    readFd_ = -1;
}

void FileReplacement::DropTemp() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tempName_.empty()) ::unlinkat(dirFd_, tempName_.c_str(), 0);
    tempName_.clear();
}

void FileReplacement::MatchTarget() {
    struct stat old {};
    if (::fstatat(dirFd_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(old.st_mode))
        return;  // nothing to refuse or keep: a new file, or a link the rename replaces
    MatchTarget(old);
}

void FileReplacement::MatchTarget(const struct stat& old) {
    if (!MayWrite(dirFd_, name_, old)) Raise(kErrPermissionDenied);
    // The access, ACL included, is read from the file itself, which a process that may write it
    // may open. One gone meanwhile leaves the new file its owner's alone.
    const OwnedFd replaced(OpenTargetForLocking(dirFd_, name_, LOCK_SH));
    if (replaced.get() >= 0) GiveReplacedFileAccess(fd_, replaced.get(), mode_);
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

void FileReplacement::Restart() {
    if (fd_ < 0) return CreateTemp();
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) RaiseErrno(errno);
}

TargetContent FileReplacement::ReadTarget(std::int64_t maxSize) {
    TargetContent now;
    read_.reset();
    DropRead();
    int fd = -1;
    try {
        fd = OpenForReading(name_);
    } catch (const RunError& e) {
        if (e.number() == kErrFileNotFound) {
            now.missing = true;
            read_.emplace();
        } else {
            now.problem = e;
        }
        return now;
    }
    try {
        struct stat st {};
        if (::fstat(fd, &st) != 0) RaiseErrno(errno);
        if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
        if (st.st_size > maxSize) Raise(kErrInvalidData);
        now.bytes = ReadAll(fd, maxSize);
        if (static_cast<std::int64_t>(now.bytes.size()) > maxSize) Raise(kErrInvalidData);
        read_.emplace(now.bytes);
        readAccess_ = Access::Of(st);
    } catch (const RunError& e) {
        now.bytes.clear();
        now.problem = e;
    }
    if (read_) {
        // The file read is held, as the temporary file is, until the rename is done: the
        // exchange puts it at the temporary name, or a hard link keeps it at another, and a
        // file held there is never taken for a leftover while it is compared.
        ::flock(fd, LOCK_SH | LOCK_NB);
        readFd_ = fd;
    } else {
        ::close(fd);
    }
    return now;
}

int FileReplacement::OpenForReading(const std::string& name) const {
    // A link at the name may lead anywhere; a confined writer opens only a file inside, and no
    // FIFO or device.
    if (confinement_ == Confinement::kDrivesRoot)
        return OpenConfinedInputAt(dirFd_, name).Release();
    const int fd = ::openat(dirFd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw ErrorFromErrno(errno);
    return fd;
}

bool FileReplacement::HoldsWhatWasRead(const std::string& name) const {
    // Opened as the target was read: a link put at the name meanwhile is looked at as the read
    // would.
    int fd = -1;
    try {
        fd = OpenForReading(name);
    } catch (const RunError&) {
        return false;
    }
    std::optional<std::string> held;
    try {
        held = ReadAll(fd, static_cast<std::int64_t>((*read_)->size()));
    } catch (const RunError&) {
    }
    ::close(fd);
    return held && *held == **read_;
}

FileReplacement::Access FileReplacement::Access::Of(const struct stat& st) {
    return {st.st_mode & 0777, st.st_uid, st.st_gid};
}

bool FileReplacement::Rename() {
    const FileReplacementHooks hooks = CurrentHooks();
    const auto replaced = [&] {
        if (hooks.replaced) hooks.replaced(target_);
    };
    if (read_ && !*read_) {
        // The target was missing when read: the new file goes in only where none stands yet.
        if (RenameWithFlags(dirFd_, tempName_.c_str(), name_.c_str(), RENAME_NOREPLACE) == 0) {
            replaced();
            return true;
        }
        if (errno == EEXIST) return false;
        if (!FlagsUnsupported(errno)) RaiseErrno(errno);
        // A hard link never replaces either.
        if (LinkAt(dirFd_, tempName_.c_str(), name_.c_str()) == 0) {
            replaced();
            ::unlinkat(dirFd_, tempName_.c_str(), 0);
            return true;
        }
        if (errno == EEXIST) return false;
        if (!LinkUnsupported(errno)) RaiseErrno(errno);
        // Neither: the checks of the lock must do.
    } else if (read_) {
        if (RenameWithFlags(dirFd_, tempName_.c_str(), name_.c_str(), RENAME_EXCHANGE) == 0) {
            replaced();
            // The old target now stands at the temporary name: it must be the file that was
            // read.
            if (HoldsWhatWasRead(tempName_)) {
                ::unlinkat(dirFd_, tempName_.c_str(), 0);
                return true;
            }
            // Another writer's file: it goes back, and the new one stays at the temporary name.
            if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) !=
                0) {
                // The other writer's file stays at the temporary name rather than be removed.
                const int err = errno;
                tempName_.clear();
                RaiseErrno(err);
            }
            return false;
        }
        // The target went away since it was read.
        if (errno == ENOENT) return false;
        if (!FlagsUnsupported(errno)) RaiseErrno(errno);
        return RenameKeepingTarget();
    }
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) RaiseErrno(errno);
    replaced();
    return true;
}

bool FileReplacement::RenameKeepingTarget() {
    // The hard link keeps the file at the name; the rename follows at once, so that what it
    // replaces is that file unless another writer renamed in between those two calls.
    const std::string kept = HiddenName();
    if (LinkAt(dirFd_, name_.c_str(), kept.c_str()) != 0) {
        if (errno == ENOENT) return false;  // the target went away since it was read
        if (!LinkUnsupported(errno)) RaiseErrno(errno);
        // No hard links here: the checks of the lock must do.
        if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) RaiseErrno(errno);
        if (auto replaced = CurrentHooks().replaced) replaced(target_);
        return true;
    }
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dirFd_, kept.c_str(), 0);
        RaiseErrno(err);
    }
    // The new file stands at the name and no longer at the temporary one.
    tempName_.clear();
    if (auto replaced = CurrentHooks().replaced) replaced(target_);
    if (HoldsWhatWasRead(kept)) {
        ::unlinkat(dirFd_, kept.c_str(), 0);
        return true;
    }
    // Another writer's file was replaced: it goes back over the new one, which is gone then; a
    // new temporary file takes the next round's content.
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
    if (::renameat(dirFd_, kept.c_str(), dirFd_, name_.c_str()) != 0) RaiseErrno(errno);
    return false;
}

bool FileReplacement::Replace() {
    if (fd_ < 0) Raise(kErrBadFileNumber);
    // The data reach the disk before the name does: a crash never leaves a named but empty file
    // in place of the previous one.
    if (::fsync(fd_) != 0 && errno != EINVAL) RaiseErrno(errno);
    if (!LockIsCurrent()) {
        // A writer that read the target reads it again under the lock taken anew.
        const bool read = read_.has_value();
        Lock();
        if (read) return false;
    }
    // The target as it stands now: still one this process may write, and the new file takes
    // its mode.
    MatchTarget();
    if (auto renaming = CurrentHooks().renaming) renaming(target_);
    if (!Rename()) return false;
    read_.reset();
    DropRead();
    tempName_.clear();
    // The lock file keeps the access of the file it guards, whatever the file had when the lock
    // was made (none: a new file) and whoever changed it since.
    KeepLockOpenToWritersOf(fd_);
    // The new file, held since its creation, is the target now: that hold becomes this writer's
    // lock of the target, with no moment in between when another writer could take it.
    if (targetFd_ >= 0) ::close(targetFd_);
    targetFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    const int fd = fd_;
    fd_ = -1;
    if (targetFd_ < 0) {
        targetFd_ = fd;
        return true;
    }
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno);
    return true;
}

void FileReplacement::Commit() {
    // Without a read to compare, the replacement always goes through (or throws).
    read_.reset();
    Replace();
}

bool FileReplacement::Rewrite(std::int64_t maxSize,
                              const std::function<bool(const TargetContent&)>& write) {
    for (int round = 0; round < kMaxRewriteRounds; ++round) {
        const TargetContent now = ReadTarget(maxSize);
        // What was read goes only into a new file with the access of the file it came from
        // (the target may have changed since the new file was made).
        if (read_ && *read_ && tempAccess_ != readAccess_) DropTemp();
        Restart();
        if (!write(now)) return false;
        if (Replace()) return true;
    }
    Raise(kErrPathFileAccess);
}

bool CreateMissingFile(const std::string& localPath, mode_t mode, Confinement confinement) {
    const std::string name = NameOf(localPath);
    if (localPath.empty() || name.empty()) Raise(kErrBadFileName);
    if (auto opening = CurrentHooks().folderOpening) opening(localPath);
    const int dirFd = OpenCheckedFolder(localPath, confinement);
    const int fd = ::openat(dirFd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    const int err = errno;
    if (fd < 0) {
        ::close(dirFd);
        if (err == EEXIST) return false;
        RaiseErrno(err);
    }
    try {
        GiveNewFileMode(fd, dirFd);
    } catch (const RunError&) {
        ::close(fd);
        ::close(dirFd);
        throw;
    }
    ::close(fd);
    ::close(dirFd);
    return true;
}

ConfinedFile FileReplacement::OpenBeside(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos) Raise(kErrBadFileName);
    ConfinedFile file(OpenForReading(name));
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) RaiseErrno(errno);
    if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
    return file;
}

bool FileReplacement::RemoveBeside(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           ::unlinkat(dirFd_, name.c_str(), 0) == 0;
}

}  // namespace platform
