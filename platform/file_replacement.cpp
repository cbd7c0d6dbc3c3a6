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

// Bounds on the rounds a writer makes before it gives up on something else that writes the
// target, or its lock file, without taking part in the locking: Rewrite's rounds (the lock lost
// or the target changed before the rename), the lock taken again because what it held was not
// what stood at the names, and the lock file opened again because it went or came between the
// open and the creation.
constexpr int kMaxRewriteRounds = 50;
constexpr int kMaxLockRetakes = 50;
constexpr int kMaxLockFileRaces = 50;
// Names of this writer's hidden files tried before it gives up: each one taken already, or
// removed before it was held.
constexpr int kMaxHiddenNameTries = 100;

// The hidden files beside a target: ".<name>.<pid>-<n>.new" (T1, T2).
std::string HiddenPrefixOf(const std::string& name) {
    return "." + name + ".";
}
constexpr const char* kHiddenSuffix = ".new";

std::string LockNameOf(const std::string& name) {
    return "." + name + ".lock";
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "." ? name : (folder.back() == '/' ? folder : folder + "/") + name;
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

// The folder of a path, opened for the calls made through it; confined, it must lie inside the
// drives root as it was opened ("Bad file name"; "Permission denied" when this process may not
// search it, or a folder above it, so that where it lies cannot be told).
OwnedFd OpenCheckedFolder(const std::string& localPath, Confinement confinement) {
    const std::string folder = FolderOf(localPath);
    OwnedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder we may write in but not list still serves the writes.
    if (!fd && errno == EACCES) fd.Reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd) RaiseErrno(errno);
    if (confinement == Confinement::kDrivesRoot) RequireInsideDrivesRoot(fd.get());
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

constexpr int kLockOpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Opens a lock file for its exclusive lock: for writing, which every file system takes that lock
// through, else, where this process may only read it, for reading (which NFS refuses the lock
// through); none, with errno EACCES, when neither.
OwnedFd OpenLockFile(int dirFd, const std::string& name) {
    OwnedFd fd(::openat(dirFd, name.c_str(), O_RDWR | kLockOpenFlags));
    if (!fd && errno == EACCES) fd.Reset(::openat(dirFd, name.c_str(), O_WRONLY | kLockOpenFlags));
    if (!fd && errno == EACCES) fd.Reset(::openat(dirFd, name.c_str(), O_RDONLY | kLockOpenFlags));
    return fd;
}

// The regular file at a name of the folder, opened for the lock given: for reading for a shared
// lock, for writing for an exclusive one, else the other way. Never through a link; none when no
// regular file stands there (looked at first, so that a FIFO or a device there is never opened).
// Throws RunError when there is one that this process may open in neither way.
OwnedFd OpenTargetForLocking(int dirFd, const std::string& name, int operation) {
    struct stat named {};
    if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
        return {};
    // Whatever stands at the name by the time it is opened is the file locked: the writer checks
    // that it is the file at the name (LockIsCurrent) before it relies on it.
    const int first = operation == LOCK_SH ? O_RDONLY : O_WRONLY;
    const int second = operation == LOCK_SH ? O_WRONLY : O_RDONLY;
    OwnedFd fd(::openat(dirFd, name.c_str(), first | kLockOpenFlags));
    if (!fd && errno == EACCES) fd.Reset(::openat(dirFd, name.c_str(), second | kLockOpenFlags));
    // Gone, or made a link, meanwhile: no file to lock there.
    if (!fd && errno != ENOENT && errno != ELOOP) RaiseErrno(errno);
    return fd;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether two descriptors hold one file.
bool SameFile(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && SameFile(sa, sb);
}

// Whether a descriptor holds the file that now stands at a name of the folder.
bool IsAt(int fd, int dirFd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &held) == 0 &&
           ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(held, named);
}

// What a flock without waiting found: taken; busy, while another open of the file holds a lock
// that keeps this one out; or refused, by a file system that takes no such lock through this
// descriptor (NFS: an exclusive lock only through a descriptor open for writing, a shared one
// only through one open for reading).
enum class Flock { kTaken, kBusy, kRefused };

Flock TryFlock(int fd, int operation) {
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return Flock::kBusy;
        if (errno == EBADF) return Flock::kRefused;
        if (errno != EINTR) RaiseErrno(errno);
    }
    return Flock::kTaken;
}

// flock, waiting for as long as another holds the file.
void WaitFlock(int fd, int operation) {
    while (::flock(fd, operation) != 0)
        if (errno != EINTR) RaiseErrno(errno);
}

// The lock file's part of the lock (L1), tried: true while another holds it. One that the file
// system takes no exclusive lock through is let go, as one this process may not open (L2, L3).
bool LockFileBusy(OwnedFd& lock) {
    if (!lock) return false;
    const Flock got = TryFlock(lock.get(), LOCK_EX);
    if (got == Flock::kRefused) lock.Reset();
    return got == Flock::kBusy;
}

// The target's part of the lock (L1, L2), tried: the regular file at the name, shared beside the
// lock file and exclusive without it. Shared, it is shared only with writers whose lock file was
// lost meanwhile; exclusive, it keeps out every writer, those that may lock the lock file too. A
// shared lock that the file system refuses (a target this process may only write, on NFS) is
// asked exclusive. A target that is the lock file itself (a hard link put at the lock file's
// name) is held already, exclusively (L9).
struct TargetTry {
    enum State { kNone, kTaken, kBusy, kRefused } state = kNone;
    OwnedFd fd;         // held when taken; to wait on when busy
    int operation = 0;  // how it is held, or to be waited for
};

TargetTry TryLockTarget(int dirFd, const std::string& name, int heldLockFile) {
    TargetTry tried;
    tried.operation = heldLockFile >= 0 ? LOCK_SH : LOCK_EX;
    tried.fd = OpenTargetForLocking(dirFd, name, tried.operation);
    if (!tried.fd) return tried;
    Flock got = TryFlock(tried.fd.get(), tried.operation);
    if (got == Flock::kRefused && tried.operation == LOCK_SH) {
        tried.operation = LOCK_EX;
        got = TryFlock(tried.fd.get(), tried.operation);
    }
    if (got == Flock::kBusy && heldLockFile >= 0 && SameFile(tried.fd.get(), heldLockFile)) {
        tried.fd.Reset(::fcntl(heldLockFile, F_DUPFD_CLOEXEC, 0));
        if (!tried.fd) RaiseErrno(errno);
        tried.operation = LOCK_EX;
        got = Flock::kTaken;
    }
    switch (got) {
        case Flock::kTaken:
            tried.state = TargetTry::kTaken;
            break;
        case Flock::kBusy:
            tried.state = TargetTry::kBusy;
            break;
        case Flock::kRefused:
            tried.state = TargetTry::kRefused;
            tried.fd.Reset();
            break;
    }
    return tried;
}

}  // namespace

void RemoveReplacementLeftovers(const std::string& localPath) {
    const OwnedFd folder(::open(FolderOf(localPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return;
    const std::string name = FileNameOf(localPath);
    try {
        // Taken as a writer takes the lock, without waiting: nobody is at work when the lock
        // file and the target, those of them this process may lock, are both free.
        OwnedFd lock = OpenLockFile(folder.get(), LockNameOf(name));
        if (LockFileBusy(lock)) return;
        TargetTry target;
        try {
            target = TryLockTarget(folder.get(), name, lock.get());
        } catch (const RunError&) {
        }
        if (target.state == TargetTry::kTaken || (target.state == TargetTry::kNone && lock))
            RemoveUnlockedLeftoversAt(folder.get(), HiddenPrefixOf(name), kHiddenSuffix,
                                      lock.get());
    } catch (const RunError&) {
    }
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
      name_(FileNameOf(localPath)),
      lockName_(LockNameOf(name_)),
      mode_(mode),
      confinement_(confinement),
      busy_(busy) {
    if (localPath.empty() || name_.empty()) Raise(kErrBadFileName);
    try {
        if (auto opening = CurrentHooks().folderOpening) opening(target_);
        folder_ = OpenCheckedFolder(localPath, confinement_);
        struct stat st {};
        if (::fstatat(folder_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            // Refused before anything is made beside it: a lock file left by this process
            // never stands in the way of those who may write the target.
            if (S_ISREG(st.st_mode) && !MayWrite(folder_.get(), name_, st))
                Raise(kErrPermissionDenied);
            if (S_ISLNK(st.st_mode) && ::fstatat(folder_.get(), name_.c_str(), &st, 0) != 0)
                st = {};
            if (S_ISDIR(st.st_mode)) Raise(kErrPathFileAccess);
        }
        Lock();
        // A lock file that an earlier save left without the target's access gets it from the
        // first writer that may give it, whether or not that writer then replaces the target.
        if (IsAt(targetHold_.get(), folder_.get(), name_))
            KeepLockOpenToWritersOf(targetHold_.get());
        // Under the lock no other writer of the target is at work, and every writer holds its
        // own hidden files: one that nobody holds was left by a writer that has ended (killed
        // before its rename), whatever process id its name carries.
        RemoveUnlockedLeftoversAt(folder_.get(), HiddenPrefixOf(name_), kHiddenSuffix,
                                  lockFile_.get());
        CreateTemp();
    } catch (...) {
        DropTemp();
        Unlock();
        throw;
    }
}

FileReplacement::~FileReplacement() {
    DropTemp();
    Unlock();
}

void FileReplacement::Unlock() {
    // The file read is held on the target's behalf too, and what was read is known only under
    // the lock it was read under.
    read_.reset();
    busyTarget_.Reset();
    // The target first: a writer waiting for it alone takes it before the next writer that
    // waits for the lock file gets that far.
    targetHold_.Reset();
    lockFile_.Reset();
}

void FileReplacement::Lock() {
    // A lock file deleted, or a target replaced, between its open and the lock is no lock: take
    // it again.
    for (int retakes = 0;; ++retakes) {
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
                    WaitFlock(busyTarget_ ? busyTarget_.get() : lockFile_.get(), busyOperation_);
                    busyTarget_.Reset();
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
        busyTarget_.Reset();
        if (LockIsCurrent()) return;
        if (retakes >= kMaxLockRetakes) Raise(kErrPathFileAccess);
    }
}

void FileReplacement::RaiseUnopenableLock() const {
    throw UnopenableLockError(
        ErrorDescription(kErrPermissionDenied) + ": the lock file " +
            Joined(FolderOf(target_), lockName_) +
            " may not be opened or locked by this account, so while " + target_ +
            " does not exist whether another writer holds it cannot be told; it must be made "
            "writable by whoever may write that file (a save by the lock file's owner or by root "
            "gives it that file's access), or removed when nobody uses it",
        lockName_);
}

FileReplacement::LockTry FileReplacement::TryLock() {
    // The target is never held while the lock file is waited for: every writer takes the lock
    // file (when it may) before the target.
    targetHold_.Reset();
    busyTarget_.Reset();
    if (!lockFile_) lockFile_ = OpenLock();
    if (LockFileBusy(lockFile_)) {
        busyOperation_ = LOCK_EX;
        return LockTry::kBusy;
    }
    TargetTry target = TryLockTarget(folder_.get(), name_, lockFile_.get());
    switch (target.state) {
        case TargetTry::kNone:
            return lockFile_ ? LockTry::kTaken : LockTry::kUnknown;
        case TargetTry::kTaken:
            targetHold_ = std::move(target.fd);
            return LockTry::kTaken;
        case TargetTry::kBusy:
            busyTarget_ = std::move(target.fd);
            busyOperation_ = target.operation;
            return LockTry::kBusy;
        case TargetTry::kRefused:
            break;
    }
    // Open only for reading, where NFS takes no exclusive lock: a target this process may not
    // write (F1).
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

OwnedFd FileReplacement::OpenLock() {
    for (int races = 0;; ++races) {
        if (OwnedFd fd = OpenLockFile(folder_.get(), lockName_)) return fd;
        if (errno == EACCES) return {};
        if (errno != ENOENT) RaiseErrno(errno);
        if (OwnedFd fd = MakeLock()) return fd;
        // Made by another writer meanwhile: open that one.
        if (races >= kMaxLockFileRaces) RaiseErrno(EEXIST);
    }
}

OwnedFd FileReplacement::MakeLock() {
    // Made under a hidden name and given its access there, then put at its name by a rename
    // that never replaces, else a hard link: a lock file with less access than it is to have
    // would turn away, for that moment, a writer that may write the target. The hidden file is
    // held from its creation: never a leftover while it is made, one once its writer is killed.
    std::string hidden;
    OwnedFd fd = CreateHeld(hidden, mode_);
    GiveNewLockAccess(fd.get());
    if (auto made = CurrentHooks().lockMade) made(target_);
    if (RenameWithFlags(folder_.get(), hidden.c_str(), lockName_.c_str(), RENAME_NOREPLACE) == 0)
        return fd;
    int err = errno;
    if (FlagsUnsupported(err)) {
        if (LinkAt(folder_.get(), hidden.c_str(), lockName_.c_str()) == 0) {
            // A writer killed before this leaves a second name of the lock file, which the next
            // writer removes (T2).
            ::unlinkat(folder_.get(), hidden.c_str(), 0);
            return fd;
        }
        err = errno;
    }
    ::unlinkat(folder_.get(), hidden.c_str(), 0);
    fd.Reset();
    if (err == EEXIST) return {};
    if (!LinkUnsupported(err)) RaiseErrno(err);
    // A file system with neither: the lock file is made at its name, and given its access at
    // once.
    fd.Reset(::openat(folder_.get(), lockName_.c_str(), O_RDWR | O_CREAT | O_EXCL | kLockOpenFlags,
                      mode_));
    if (!fd && errno != EEXIST) RaiseErrno(errno);
    if (fd) GiveNewLockAccess(fd.get());
    return fd;
}

void FileReplacement::GiveNewLockAccess(int fd) const {
    // Whoever may write the target may open its lock: a new lock takes the target's group and
    // owner as far as this process may give them, and its access with reading wherever it gives
    // writing; before there is a target, the mode of a new file of the folder. One that could
    // not take them still serves this writer.
    try {
        if (const OwnedFd target = OpenTargetForItsAccess())
            GiveLockAccessOf(fd, target.get());
        else
            GiveNewFileMode(fd, folder_.get());
    } catch (const RunError&) {
    }
}

void FileReplacement::KeepLockOpenToWritersOf(int fileFd) const {
    // Only the lock file's owner, or root, may change its access; a lock that has the file's
    // already is left alone.
    struct stat lock {};
    struct stat file {};
    if (!lockFile_ || ::fstat(lockFile_.get(), &lock) != 0 || ::fstat(fileFd, &file) != 0 ||
        !S_ISREG(file.st_mode))
        return;
    const uid_t self = ::geteuid();
    if (self != 0 && self != lock.st_uid) return;
    try {
        if (!HasLockAccessOf(lockFile_.get(), fileFd)) GiveLockAccessOf(lockFile_.get(), fileFd);
    } catch (const RunError&) {
    }
}

bool FileReplacement::LockIsCurrent() const {
    if (lockFile_ && !IsAt(lockFile_.get(), folder_.get(), lockName_)) return false;
    struct stat named {};
    if (::fstatat(folder_.get(), name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(named.st_mode))
        return static_cast<bool>(lockFile_);  // no target: the lock file alone keeps writers apart
    struct stat held {};
    return targetHold_ && ::fstat(targetHold_.get(), &held) == 0 && SameFile(held, named);
}

std::string FileReplacement::HiddenName() const {
    static std::atomic<unsigned> counter{0};
    char middle[32];
    std::snprintf(middle, sizeof middle, "%d-%u", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    return HiddenPrefixOf(name_) + middle + kHiddenSuffix;
}

void FileReplacement::CreateTemp() {
    struct stat old {};
    const bool replaces = ::fstatat(folder_.get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    // A file that replaces another is open to its owner alone, with no more than the old file's
    // owner has, until it has the old file's access: anyone who opened it in between would keep
    // a descriptor that reads all that is written into it. A new file is created with the mode
    // it keeps.
    const mode_t mode = replaces ? (mode_ & old.st_mode & S_IRWXU) : mode_;
    temp_ = CreateHeld(tempName_, mode);
    // A new file keeps the mode it gets now, for a new target in a folder shared by group the
    // group's too.
    if (!replaces) {
        try {
            GiveNewFileMode(temp_.get(), folder_.get());
        } catch (const RunError&) {
            DropTemp();
            throw;
        }
    }
    if (auto created = CurrentHooks().tempCreated) created(target_);
    tempAccess_.reset();
    if (replaces) tempAccess_ = MatchTarget(old);
}

OwnedFd FileReplacement::CreateHeld(std::string& name, mode_t mode) const {
    for (int tries = 0;; ++tries) {
        name = HiddenName();
        OwnedFd fd(::openat(folder_.get(), name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd && (errno != EEXIST || tries >= kMaxHiddenNameTries)) {
            const int err = errno;
            name.clear();
            RaiseErrno(err);
        }
        if (!fd) continue;
        // Held until it is renamed or removed: a file somebody holds is never taken for a
        // leftover, in whatever PID namespace its writer runs (its process id may name nobody,
        // or somebody else, where the next writer runs). Held exclusively, so that a new file,
        // once renamed, is this writer's lock of the target at once. A remover that holds it
        // this moment is about to remove it: another name then.
        if (TryFlock(fd.get(), LOCK_EX) == Flock::kTaken && IsAt(fd.get(), folder_.get(), name))
            return fd;
        if (tries >= kMaxHiddenNameTries) {
            name.clear();
            Raise(kErrPathFileAccess);
        }
    }
}

void FileReplacement::DropTemp() {
    temp_.Reset();
    if (!tempName_.empty()) ::unlinkat(folder_.get(), tempName_.c_str(), 0);
    tempName_.clear();
}

void FileReplacement::MatchTarget() {
    struct stat old {};
    if (::fstatat(folder_.get(), name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(old.st_mode))
        return;  // nothing to refuse or keep: a new file, or a link the rename replaces
    MatchTarget(old);
}

std::optional<FileReplacement::Access> FileReplacement::MatchTarget(const struct stat& old) {
    if (!MayWrite(folder_.get(), name_, old)) Raise(kErrPermissionDenied);
    // One gone meanwhile leaves the new file its owner's alone.
    const OwnedFd replaced = OpenTargetForItsAccess();
    struct stat st {};
    if (!replaced || ::fstat(replaced.get(), &st) != 0) return std::nullopt;
    GiveReplacedFileAccess(temp_.get(), replaced.get(), mode_);
    return Access::Of(replaced.get(), st);
}

OwnedFd FileReplacement::OpenTargetForItsAccess() const {
    // The access, ACL included, is read from the file itself, which a process that may write it
    // may open.
    return OpenTargetForLocking(folder_.get(), name_, LOCK_SH);
}

void FileReplacement::Append(std::string_view bytes) {
    if (!temp_) Raise(kErrBadFileNumber);
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(temp_.get(), p, n);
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
        ::fstat(temp_.get(), &st);
        appended(target_, static_cast<std::size_t>(st.st_size));
    }
}

void FileReplacement::Restart() {
    if (!temp_) return CreateTemp();
    if (::ftruncate(temp_.get(), 0) != 0 || ::lseek(temp_.get(), 0, SEEK_SET) != 0)
        RaiseErrno(errno);
}

TargetContent FileReplacement::ReadTarget(std::int64_t maxSize) {
    TargetContent now;
    read_.reset();
    OwnedFd fd;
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
        if (::fstat(fd.get(), &st) != 0) RaiseErrno(errno);
        if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
        if (st.st_size > maxSize) Raise(kErrInvalidData);
        now.bytes = ReadAll(fd.get(), maxSize);
        if (static_cast<std::int64_t>(now.bytes.size()) > maxSize) Raise(kErrInvalidData);
        // The file read is held, as the temporary file is, until the rename is done: the
        // exchange puts it at the temporary name, or a hard link keeps it at another, and a
        // file held there is never taken for a leftover while it is compared.
        ::flock(fd.get(), LOCK_SH | LOCK_NB);
        read_.emplace(Read{now.bytes, Access::Of(fd.get(), st), std::move(fd)});
    } catch (const RunError& e) {
        now.bytes.clear();
        now.problem = e;
    }
    return now;
}

OwnedFd FileReplacement::OpenForReading(const std::string& name) const {
    // A link at the name may lead anywhere; a confined writer opens only a file inside, and no
    // FIFO or device.
    if (confinement_ == Confinement::kDrivesRoot)
        return OwnedFd(OpenConfinedInputAt(folder_.get(), name).Release());
    OwnedFd fd(::openat(folder_.get(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) throw ErrorFromErrno(errno);
    return fd;
}

bool FileReplacement::HoldsWhatWasRead(const std::string& name) const {
    // Opened as the target was read: a link put at the name meanwhile is looked at as the read
    // would.
    const std::string& read = *read_->bytes;
    try {
        const OwnedFd fd = OpenForReading(name);
        return ReadAll(fd.get(), static_cast<std::int64_t>(read.size())) == read;
    } catch (const RunError&) {
        return false;
    }
}

FileReplacement::Access FileReplacement::Access::Of(int fd, const struct stat& st) {
    return {st.st_mode & 0777, st.st_uid, st.st_gid, ExtendedAclOf(fd)};
}

bool FileReplacement::Rename() {
    const FileReplacementHooks hooks = CurrentHooks();
    const auto replaced = [&] {
        if (hooks.replaced) hooks.replaced(target_);
    };
    const int folder = folder_.get();
    if (read_ && !read_->bytes) {
        // The target was missing when read: the new file goes in only where none stands yet.
        if (RenameWithFlags(folder, tempName_.c_str(), name_.c_str(), RENAME_NOREPLACE) == 0) {
            replaced();
            return true;
        }
        if (errno == EEXIST) return false;
        if (!FlagsUnsupported(errno)) RaiseErrno(errno);
        // A hard link never replaces either.
        if (LinkAt(folder, tempName_.c_str(), name_.c_str()) == 0) {
            replaced();
            ::unlinkat(folder, tempName_.c_str(), 0);
            return true;
        }
        if (errno == EEXIST) return false;
        if (!LinkUnsupported(errno)) RaiseErrno(errno);
        // Neither: the checks of the lock must do.
    } else if (read_) {
        if (RenameWithFlags(folder, tempName_.c_str(), name_.c_str(), RENAME_EXCHANGE) == 0) {
            replaced();
            // The old target now stands at the temporary name: it must be the file that was
            // read.
            if (HoldsWhatWasRead(tempName_)) {
                ::unlinkat(folder, tempName_.c_str(), 0);
                return true;
            }
            // Another writer's file: it goes back, and the new one stays at the temporary name.
            if (::renameat2(folder, tempName_.c_str(), folder, name_.c_str(), RENAME_EXCHANGE) !=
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
    if (::renameat(folder, tempName_.c_str(), folder, name_.c_str()) != 0) RaiseErrno(errno);
    replaced();
    return true;
}

bool FileReplacement::RenameKeepingTarget() {
    // The hard link keeps the file at the name; the rename follows at once, so that what it
    // replaces is that file unless another writer renamed in between those two calls.
    const int folder = folder_.get();
    const std::string kept = HiddenName();
    if (LinkAt(folder, name_.c_str(), kept.c_str()) != 0) {
        if (errno == ENOENT) return false;  // the target went away since it was read
        if (!LinkUnsupported(errno)) RaiseErrno(errno);
        // No hard links here: the checks of the lock must do.
        if (::renameat(folder, tempName_.c_str(), folder, name_.c_str()) != 0) RaiseErrno(errno);
        if (auto replaced = CurrentHooks().replaced) replaced(target_);
        return true;
    }
    if (::renameat(folder, tempName_.c_str(), folder, name_.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(folder, kept.c_str(), 0);
        RaiseErrno(err);
    }
    // The new file stands at the name and no longer at the temporary one.
    tempName_.clear();
    if (auto replaced = CurrentHooks().replaced) replaced(target_);
    if (HoldsWhatWasRead(kept)) {
        ::unlinkat(folder, kept.c_str(), 0);
        return true;
    }
    // Another writer's file was replaced: it goes back over the new one, which is gone then; a
    // new temporary file takes the next round's content.
    temp_.Reset();
    if (::renameat(folder, kept.c_str(), folder, name_.c_str()) != 0) RaiseErrno(errno);
    return false;
}

bool FileReplacement::Replace() {
    if (!temp_) Raise(kErrBadFileNumber);
    // The data reach the disk before the name does: a crash never leaves a named but empty file
    // in place of the previous one.
    if (::fsync(temp_.get()) != 0 && errno != EINVAL) RaiseErrno(errno);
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
    tempName_.clear();
    // The lock file keeps the access of the file it guards, whatever the file had when the lock
    // was made (none: a new file) and whoever changed it since.
    KeepLockOpenToWritersOf(temp_.get());
    // The new file, held since its creation, is the target now: that hold becomes this writer's
    // lock of the target, with no moment in between when another writer could take it. A copy
    // of the descriptor keeps the hold while the new file's own is closed, which reports a
    // write the file system could not make.
    OwnedFd hold(::fcntl(temp_.get(), F_DUPFD_CLOEXEC, 0));
    if (!hold) {
        targetHold_ = std::move(temp_);
        return true;
    }
    targetHold_ = std::move(hold);
    if (::close(temp_.Release()) != 0 && errno != EINTR) RaiseErrno(errno);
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
        if (read_ && read_->bytes && tempAccess_ != read_->access) DropTemp();
        Restart();
        if (!write(now)) return false;
        if (Replace()) return true;
    }
    Raise(kErrPathFileAccess);
}

bool CreateMissingFile(const std::string& localPath, mode_t mode, Confinement confinement) {
    const std::string name = FileNameOf(localPath);
    if (localPath.empty() || name.empty()) Raise(kErrBadFileName);
    if (auto opening = CurrentHooks().folderOpening) opening(localPath);
    const OwnedFd folder = OpenCheckedFolder(localPath, confinement);
    const OwnedFd fd(::openat(folder.get(), name.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd) {
        if (errno == EEXIST) return false;
        RaiseErrno(errno);
    }
    GiveNewFileMode(fd.get(), folder.get());
    return true;
}

ConfinedFile FileReplacement::OpenBeside(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos) Raise(kErrBadFileName);
    ConfinedFile file(OpenForReading(name).Release());
    struct stat st {};
    if (::fstat(file.fd(), &st) != 0) RaiseErrno(errno);
    if (!S_ISREG(st.st_mode)) Raise(kErrPathFileAccess);
    return file;
}

bool FileReplacement::RemoveBeside(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos &&
           ::unlinkat(folder_.get(), name.c_str(), 0) == 0;
}

}  // namespace platform
