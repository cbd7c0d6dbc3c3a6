// The output file: written in one pass through a buffer, every write and the close checked, so a
// full disk is an error and never a silently truncated document. The bytes go to a temporary file
// in the target's folder, created exclusively (a symlink planted there is never followed), which
// replaces the target only when Commit finished it: a failed or abandoned document leaves the
// previous file of that name as it was and no partial file behind. The temporary files of runs
// killed before they finished are removed by the next document written into the same folder.
// A document that replaces a file keeps that file's permission bits, group and, where this
// process may set it, owner, whatever the umask; a new one gets the mode of a new file
// (platform/new_file_mode.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

class OutputFile {
public:
    OutputFile() = default;
    // Removes an unfinished temporary file.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Starts a document for target (a local path). With keepExisting set, fails with "File
    // already exists" when the target exists, and Commit will not replace a file that appears
    // there meanwhile. Throws RunError: "Path not found" for a missing or non-folder parent,
    // "Path/File access error" when the target is a folder, "Permission denied", ...
    void Create(const std::string& localPath, bool keepExisting = false);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes. Throws RunError when no file is open or the write fails.
    void Write(std::string_view bytes);
    // Bytes written so far: the offset of the next byte.
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
    // Writes the buffered bytes to the file.
    void Flush();
    // Overwrites bytes already written at offset (the header's version digit).
    void Overwrite(std::int64_t offset, std::string_view bytes);
    // Flushes, syncs and closes the temporary file and moves it over the target. Throws RunError
    // when any step fails; the temporary file is removed then and the target left untouched.
    void Commit();
    // Abandons the document: closes and removes the temporary file. Nothing reaches the target.
    void Discard() noexcept;
    // The temporary file's path while a document is open (tests look for leftovers by it).
    const std::string& TemporaryPath() const { return tempPath_; }

private:
    int fd_ = -1;
    std::string buffer_;
    std::int64_t flushed_ = 0;
    std::string target_;
    std::string tempPath_;
    bool keepExisting_ = false;
    int pendingSlot_ = -1;  // where a signal handler finds the temporary file
};

// Removes the temporary file of every document still being written. Safe in a signal handler: a
// program stopped by SIGINT or SIGTERM leaves no hidden partial document behind.
void RemoveUnfinishedOutputFiles() noexcept;

}  // namespace dw
