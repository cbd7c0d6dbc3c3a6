// A file rewritten whole or not at all. The new content goes to a temporary file beside the
// target, created exclusively, which takes the target's name by a rename once it is complete and
// on the disk. Every writer of the same target holds an exclusive flock on a hidden lock file in
// the same folder (".<name>.lock") from its start to its rename, so a second writer waits for the
// first instead of mixing its records into the first one's file. The temporary files of writers
// killed before their rename (".<name>.<pid>-<n>.new") are removed by the next writer of the
// target, under the lock, once their process no longer exists.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Asked when another writer has held the lock for a while (kLockGrace): true to wait on, false
// to give up.
using LockBusyHandler = std::function<bool()>;
constexpr std::chrono::milliseconds kLockGrace{3000};

class FileReplacement {
  public:
    // Takes the lock and creates the temporary file with the mode given, less the umask's bits.
    // While another writer holds the lock it waits: without a busy handler for as long as that
    // takes; with one, the handler is asked after every kLockGrace of waiting. Throws RunError:
    // "Path not found" for a missing folder, "Path/File access error" when the target is a
    // folder, "Permission denied" (also when the busy handler gave up).
    FileReplacement(const std::string& localPath, mode_t mode, const LockBusyHandler& busy = {});
    // Removes an unfinished temporary file and releases the lock.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Appends bytes to the new content. Throws RunError (a full disk or a file-size limit is
    // "Disk full").
    void Append(std::string_view bytes);
    // Syncs the new file and renames it over the target. Throws RunError; the target is then as
    // it was.
    void Commit();

  private:
    std::string target_;
    std::string temp_;
    int lockFd_ = -1;
    int fd_ = -1;
};

// Test hooks, called in the writer's thread: waiting when a writer finds the lock held and is
// about to wait for it; appended after each Append with the bytes written so far. Empty
// functions remove them; lockGrace replaces kLockGrace.
struct FileReplacementHooks {
    std::function<void(const std::string& target)> waiting;
    std::function<void(const std::string& target, std::size_t written)> appended;
    std::optional<std::chrono::milliseconds> lockGrace;
};
void SetFileReplacementHooks(FileReplacementHooks hooks);

// Removes the temporary files that writers of the target killed before their rename left
// behind, when no writer holds the lock now (one that does removes them itself).
void RemoveReplacementLeftovers(const std::string& localPath);

}  // namespace platform
