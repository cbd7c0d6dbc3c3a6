// Confined files: regular files opened only after every name on the way was looked at, so that
// a file named by a Windows path stays inside the drives root even when a symlink on the way
// points elsewhere, and a FIFO or a device is refused before anything is read or waited for. The
// files that a program only reads (record files, PDF templates and sources) are opened so, never
// created, optionally up to a size; the record files that a program writes are opened, and
// created, the same way (OpenWritableFile).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr std::int64_t kNoSizeLimit = -1;

class ConfinedFile {
  public:
    ConfinedFile() = default;
    explicit ConfinedFile(int fd) : fd_(fd) {}
    ~ConfinedFile();
    ConfinedFile(ConfinedFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ConfinedFile& operator=(ConfinedFile&& other) noexcept;
    ConfinedFile(const ConfinedFile&) = delete;
    ConfinedFile& operator=(const ConfinedFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The file's size now. Throws RunError.
    std::int64_t Size() const;
    // Up to size bytes at offset (fewer only at the end of the file). Throws RunError.
    std::string ReadAt(std::size_t size, std::int64_t offset) const;
    // The whole file. Throws RunError.
    std::string ReadAll() const;
    void Close();
    // Hands the descriptor over; the object no longer closes it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

// Opens a local path for reading. With confine set, the folder of the file reached (symlinks
// followed) must lie inside the drives root; it is checked through a descriptor of that folder
// before the file is opened, and the file is opened from it only when it is a regular file, so
// nothing outside the drives root is ever opened, nor a FIFO or a device anywhere. Throws
// RunError: "File not found", "Path not found", "Path/File access error" (a folder, FIFO, device
// or socket), "Permission denied" (also for a folder on the way up to the drives root that this
// process may not search), "Bad file name" (outside the drives root), "Invalid data" (larger than
// maxBytes).
ConfinedFile OpenInputFile(const std::string& localPath, std::int64_t maxBytes = kNoSizeLimit,
                           bool confine = false);

// OpenInputFile confined, for a path taken from the folder open at a descriptor (a name alone
// names a file of that folder), which the caller has found inside the drives root: a file in that
// folder itself is opened without checking it again, one reached through a link elsewhere is
// checked as ever.
ConfinedFile OpenConfinedInputAt(int folderFd, const std::string& path,
                                 std::int64_t maxBytes = kNoSizeLimit);

// A path as the suite gives it (ANSI; a Windows path is mapped and confined to the drives root).
ConfinedFile OpenInput(std::string_view ansiPath, std::int64_t maxBytes = kNoSizeLimit);

// A file that OpenWritableFile opened (the descriptor is open for writing as asked), and whether
// that open created it.
struct WritableFile {
    ConfinedFile file;
    bool created = false;
};

// Opens a local path for writing, as the record procedures do: flags O_WRONLY or O_RDWR, with
// O_CREAT and O_TRUNC as wanted. Every name is looked at and every folder checked as a confined
// OpenInputFile does (with confine set, only a regular file in a folder inside the drives root,
// whatever links lead there; without, any regular file), so nothing outside the drives root is
// ever opened, cut or created. A missing file is created (O_CREAT) through the descriptor of the
// folder checked, exclusively, never through a link put at its name meanwhile; it gets mode less
// the umask and, unless groupShare is false, the group's read and write in a folder shared by
// group (GiveNewFileMode). Throws RunError as OpenInputFile does ("File not found" for a missing
// file or folder, "Bad file name" outside the drives root, "Permission denied", ...).
WritableFile OpenWritableFile(const std::string& localPath, int flags, mode_t mode, bool confine,
                              bool groupShare = true);

}  // namespace platform
