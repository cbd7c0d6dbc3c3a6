// A file rewritten whole or not at all, by writers that keep out of each other.
//
// The invariants, and why they hold:
//  - A reader finds the old file or the new one, never a part: the new content goes to a hidden
//    temporary file beside the target, which is synced and then renamed over the target.
//  - Two writers are never both past their last look at the lock. Each holds, from its start to
//    its end, two flocks taken in this order: an exclusive one on the lock file ".<name>.lock"
//    where it may lock that file, and one on the target while a regular file stands there,
//    shared beside the lock file and exclusive without it. Whoever may write the target may lock
//    the target, whatever an administrator did to the target alone: a writer that may not lock
//    the lock file still keeps out, and is kept out by, every other. The lock file serves a
//    target that does not exist yet.
//  - No writer waits for another that waits for it: it waits for the target holding at most the
//    lock file, and for the lock file holding nothing. No writer waits for itself: each try for
//    the lock starts from no hold at all.
//  - The lock has no gap at the rename: the new file, held exclusively since its creation, is
//    its writer's lock of the target once it stands at the name.
//  - A lock broken by something that takes no part in this (a lock file deleted, a target
//    replaced by hand) is found: a writer looks after taking the lock and just before its
//    rename, and takes the lock again when what it holds is not what stands at the names.
//  - A change by a writer that ran at the same time is never lost unnoticed: the rename
//    exchanges the files, and puts the other back when the file replaced is not the one read. A
//    Rewrite then reads again. Without the exchange a hard link keeps the target for that
//    comparison; only a whole save between those two calls could then go unnoticed.
//  - Nothing relies on process ids, which mean nothing in another PID namespace: a hidden file
//    is a leftover when nobody holds it.
//  - A folder swapped for a link changes nothing: the folder is opened once, and every open,
//    lock and rename goes through that descriptor.
//  - The locks hold on NFS, where flock is a byte-range lock: every exclusive lock is asked
//    through a descriptor open for writing where this process may write the file, and every
//    shared one through a descriptor open for reading where it may read it.
//
// The rules, one row per case (the tests walk them row by row):
//
//  row  case                                    outcome
//  L1   lock file this process may lock         exclusive flock on it, through a descriptor open
//                                               for writing where it may write the file, else for
//                                               reading (NFS refuses that lock: L2); then the
//                                               target, shared, when there is one (exclusive
//                                               where the file system takes no shared lock of
//                                               it: one this process may only write, on NFS)
//  L2   lock file it may not lock (not open,    the target alone, exclusive, through a
//       or refused); a regular target it may    descriptor open for writing: no wait and no
//       write                                   refusal while nobody else saves; the lock file
//                                               is left as it is
//  L3   lock file it may not lock; no target    nobody is known to hold it: a wait of kLockGrace
//       (missing, or a link)                    for it to become one this process may lock (or
//                                               for a target to appear), then UnopenableLockError
//                                               ("Permission denied" naming the lock file), the
//                                               busy handler never asked
//  L4   lock file or target held by another     waited for: without a busy handler for as long
//       writer                                  as it is held; with one, which is asked after
//                                               every kLockGrace, until it gives up ("Permission
//                                               denied")
//  L5   no lock file                            made under a hidden name (as T1) and given there
//                                               the target's owner and group where this process
//                                               may give them, its permission bits and access ACL
//                                               with reading added wherever they give writing
//                                               (GiveLockAccessOf; without a target, the mode of a
//                                               new file, F3); then put at its name by a rename
//                                               that never replaces, else a hard link, so that it
//                                               never stands there with less access; one another
//                                               writer put there first is used. Only on a file
//                                               system with neither is it made at its name
//  L6   lock file without the target's group    given them by a writer that may (the lock file's
//       and access (as L5 gives them)           owner, or root) when it takes the lock and after
//                                               each rename; no other writer changes it. A lock
//                                               file is never removed or made anew
//  L7   lock file or target at the name no      the lock taken again, before the rename too; a
//       longer the one held                     Rewrite reads the target again
//  L8   the new file, renamed                   its writer's lock of the target, held since its
//                                               creation, until the writer ends
//  L9   the lock taken again while the writer   every hold of the writer's let go first, the file
//       holds the target it read, or with a     read with what was read: it never waits for a
//       lock file that is the target (a hard    hold of its own. A lock file that is the target
//       link put at its name)                   holds the target too
//  F1   target this process may not write (no   "Permission denied", before anything is opened or
//       write access, or no write bit at all)   made beside it
//  F2   target replaced                         the new file gets its permission bits within the
//                                               mode given and its access ACL, its owner and group
//                                               where this process may set them (a group it may
//                                               not set: no more than others have); open to its
//                                               owner alone until then, and made anew when
//                                               Rewrite finds a file of other permission bits,
//                                               owner, group or ACL, so nobody opens it who may
//                                               not open the file it replaces
//  F3   new target                              the mode given less the umask; in a folder shared
//                                               by group, the group's read and write
//                                               (GiveNewFileMode)
//  F4   the folder                              never made ("Path not found"); confined, one
//                                               outside the drives root is "Bad file name", one
//                                               this process may not search "Permission denied";
//                                               a folder at the target's name "Path/File access
//                                               error"
//  T1   temporary file                          ".<name>.<pid>-<n>.new", made exclusively, held
//                                               (exclusive flock) from its creation to its rename
//                                               or removal; the file a Rewrite read is held too
//                                               until the rename is done
//  T2   hidden file nobody holds (its writer    removed by the next writer, under the lock, or by
//       was killed), or a second name of the    RemoveReplacementLeftovers when nobody holds the
//       lock file                               lock; one held stays, whatever process id it
//                                               carries
//  T3   target changed by another between the   put back, the new file kept aside; a Rewrite reads
//       read and the rename                     the target again and decides anew
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/confined_file.h"
#include "platform/error.h"
#include "platform/owned_fd.h"

namespace platform {

// Asked when another writer has held the lock for a while (kLockGrace): true to wait on, false
// to give up.
using LockBusyHandler = std::function<bool()>;
constexpr std::chrono::milliseconds kLockGrace{3000};

enum class Confinement { kNone, kDrivesRoot };

// "Permission denied" for a lock file this process may not lock, with no target to lock in its
// stead, so that whether another writer holds it cannot be told; lockName is its name in the
// target's folder.
class UnopenableLockError : public RunError {
  public:
    UnopenableLockError(std::string description, std::string lockName)
        : RunError(kErrPermissionDenied, std::move(description)), lockName_(std::move(lockName)) {}
    const std::string& lockName() const { return lockName_; }

  private:
    std::string lockName_;
};

// The target as a writer finds it under the lock.
struct TargetContent {
    bool missing = false;             // no file at the name
    std::string bytes;                // the file's bytes (empty when missing or unreadable)
    std::optional<RunError> problem;  // why it cannot be read: not a regular file ("Path/File
                                      // access error"), outside the drives root ("Bad file
                                      // name"), larger than the limit ("Invalid data"), ...
};

class FileReplacement {
  public:
    // Opens the folder, takes the lock and creates the temporary file with the mode given, less
    // the umask's bits (or the target's, as above). While another writer holds the lock it
    // waits: without a busy handler for as long as that takes; with one, the handler is asked
    // after every kLockGrace of waiting. Throws RunError: "Path not found" for a missing folder,
    // "Path/File access error" when the target is a folder, "Bad file name" for a folder outside
    // the drives root when confined, "Permission denied" for a target this process may not write,
    // for a folder it may not search when confined, for a lock file it may not lock while no
    // target stands at the name (UnopenableLockError, after kLockGrace, without asking the busy
    // handler: nobody is known to hold it), and when the busy handler gave up.
    FileReplacement(const std::string& localPath, mode_t mode, const LockBusyHandler& busy = {},
                    Confinement confinement = Confinement::kNone);
    // Removes an unfinished temporary file and releases the lock.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends bytes to the new content. Throws RunError (a full disk is "Disk full", a
    // file-size limit "File too large").
    void Append(std::string_view bytes);
    // Drops what was appended, so the new content starts again (also after a Commit, for a
    // writer that replaces the target once more under the same lock).
    void Restart();
    // Syncs the new file and renames it over the target, after making sure the lock is still
    // this writer's (taking it again if not). Throws RunError; the target is then as it was.
    void Commit();

    // Replaces the target with what write appends, from the target as it stands under the lock:
    // write gets it, appends the new content and answers true, or answers false to leave the
    // file alone. write runs again, with the target read anew, whenever the lock turned out lost
    // or the target was changed by another writer before the rename. Returns whether the target
    // was replaced. Throws RunError as Append and Commit do.
    bool Rewrite(std::int64_t maxSize, const std::function<bool(const TargetContent&)>& write);

    // Removes a file of the target's folder (the source a conversion has copied); false when it
    // could not be removed.
    bool RemoveBeside(const std::string& name);
    // Opens a file of the target's folder for reading, as the target is read (the source a
    // conversion copies, the table an index is made from): only a regular file, and for a
    // confined writer only one inside the drives root. Throws RunError ("File not found", ...).
    ConfinedFile OpenBeside(const std::string& name) const;

  private:
    // Who may open a file: its permission bits, owner and group, and the entries of its access
    // ACL beyond them.
    struct Access {
        mode_t mode;
        uid_t uid;
        gid_t gid;
        std::string acl;
        // The access of the file open at fd, whose status st is.
        static Access Of(int fd, const struct stat& st);
        bool operator==(const Access&) const = default;
    };

    // What the last ReadTarget found. It is known only under the lock it was read under, and
    // goes with that lock.
    struct Read {
        std::optional<std::string> bytes;  // none: no file at the name
        Access access;                     // the file's, when there was one
        OwnedFd held;  // the file read, held shared until the rename is done (T1)
    };

    // What a try for the lock found: taken; held by another writer (busyTarget_ or the lock
    // file to wait on, busyOperation_ how); or a lock file this process may not lock with no
    // target to lock instead, so that nobody is known to hold it (L3).
    enum class LockTry { kTaken, kBusy, kUnknown };

    // Takes the lock, asking busy_ while another writer holds it. Starts from no hold at all.
    void Lock();
    // Lets go of every hold on the target's files: what was read, the target, the lock file.
    void Unlock();
    // Takes the lock without waiting: the lock file where this process may lock it, then the
    // target when there is one.
    LockTry TryLock();
    // TryLock, again and again for up to grace.
    LockTry TryLockFor(std::chrono::milliseconds grace);
    // The lock file opened to be locked, made when missing; none when this process may not open
    // it. Throws RunError for any other failure.
    OwnedFd OpenLock();
    // A new lock file, held, put at its name once it has its access (L5); none when another
    // writer put one there first.
    OwnedFd MakeLock();
    // Gives a lock file just made its access (L5).
    void GiveNewLockAccess(int fd) const;
    [[noreturn]] void RaiseUnopenableLock() const;
    // Gives the lock file the access of the file open at fileFd that it guards, where this
    // process may (L6).
    void KeepLockOpenToWritersOf(int fileFd) const;
    // Whether what this writer holds is what stands at the names (L7).
    bool LockIsCurrent() const;
    // A name for a file of this writer's, a leftover once nobody holds it (T1, T2).
    std::string HiddenName() const;
    // Creates a file under a new hidden name (set in name), held exclusively from its creation.
    OwnedFd CreateHeld(std::string& name, mode_t mode) const;
    void CreateTemp();
    // Closes and removes the temporary file, if any.
    void DropTemp();
    // Refuses a target this process may not write (F1); gives the new file its access (F2) and
    // answers it (none when the target went away meanwhile).
    void MatchTarget();
    std::optional<Access> MatchTarget(const struct stat& old);
    // The regular file at the target's name, opened for its access to be read and given; none
    // when there is none.
    OwnedFd OpenTargetForItsAccess() const;
    // A file of the folder opened for reading as the target is read: confined where the writer
    // is, never waiting on a FIFO. Throws RunError ("File not found" for a missing name).
    OwnedFd OpenForReading(const std::string& name) const;
    TargetContent ReadTarget(std::int64_t maxSize);
    // Whether the file at a name of the folder holds what the last ReadTarget read.
    bool HoldsWhatWasRead(const std::string& name) const;
    // Renames the new file over the target; false, with the target as it was, when the target
    // is not what the last ReadTarget found (T3).
    bool Rename();
    // Rename without an atomic exchange: the target kept by a hard link, compared, put back.
    bool RenameKeepingTarget();
    // Syncs the new file and renames it over the target under the lock; false, with nothing
    // renamed, when the target must be read again first (the lock was lost and is taken again,
    // or the target changed).
    bool Replace();

    std::string target_;  // the local path, as hooks name it
    std::string name_;
    std::string lockName_;
    std::string tempName_;
    mode_t mode_;
    Confinement confinement_;
    LockBusyHandler busy_;
    OwnedFd folder_;
    // The lock: the lock file (none where this process may not lock it) and the target's hold,
    // which is the new file's own once it is renamed there (L8).
    OwnedFd lockFile_;
    OwnedFd targetHold_;
    OwnedFd busyTarget_;
    int busyOperation_ = 0;
    OwnedFd temp_;
    std::optional<Read> read_;
    // The access of the file the temporary file took its access from (none: it was made for a
    // new file, or for a link the rename replaces).
    std::optional<Access> tempAccess_;
};

// Told when a writer starts waiting for a busy lock (true) and when it stops (false), so that a
// program can show that it waits (the desktop shows the wait cursor). While the busy handler's
// box is up the writer counts as not waiting.
void SetLockWaitHandler(std::function<void(bool waiting)> handler);

// Test hooks, called in the writer's thread: folderOpening just before a writer opens the
// target's folder; waiting when a writer finds the lock held and is about to wait for it;
// lockMade when a writer has made a new lock file under a hidden name and given it its access,
// just before it puts it at its name; tempCreated just after a writer created its temporary
// file, before it gives it the access of the file it replaces;
// appended after each Append with the bytes written so far; renaming just before the rename,
// after the last check of the lock; replaced just after the rename, before the file it replaced
// is compared with the one read. Empty functions remove them; lockGrace replaces kLockGrace;
// withoutRenameFlags makes renames behave as on a file system that takes no rename flags (no
// atomic exchange, no rename that refuses to replace); withoutHardLinks makes hard links fail
// as on a file system that has none.
struct FileReplacementHooks {
    std::function<void(const std::string& target)> folderOpening;
    std::function<void(const std::string& target)> waiting;
    std::function<void(const std::string& target)> lockMade;
    std::function<void(const std::string& target)> tempCreated;
    std::function<void(const std::string& target, std::size_t written)> appended;
    std::function<void(const std::string& target)> renaming;
    std::function<void(const std::string& target)> replaced;
    std::optional<std::chrono::milliseconds> lockGrace;
    bool withoutRenameFlags = false;
    bool withoutHardLinks = false;
};
void SetFileReplacementHooks(FileReplacementHooks hooks);

// Removes the temporary files that writers of the target killed before their rename left
// behind (those nobody holds), when no writer holds the lock now (one that does removes them
// itself).
void RemoveReplacementLeftovers(const std::string& localPath);

// Creates an empty file at the path with the mode given (less the umask's bits; in a folder
// shared by group, the group's read and write too) when nothing stands at its name, through a
// descriptor of its folder checked as a writer's is, never through a link; true when it was
// created, false when something already stood there. Throws RunError as a writer's constructor
// does.
bool CreateMissingFile(const std::string& localPath, mode_t mode, Confinement confinement);

}  // namespace platform
