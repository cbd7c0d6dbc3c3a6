// The bytes of a source PDF file: opened with the checks every input file gets and mapped, so
// that the reader touches only the pages it reads. Another process may cut or rewrite the file
// meanwhile: a touch past its new end reads zeros instead of ending the process (GuardedMapping),
// and Check tells the reader that what it read cannot be trusted.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/reader/guarded_mapping.h"
#include "platform/confined_file.h"

namespace dw {

class SourceBytes {
  public:
    SourceBytes() = default;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    // Opens the file at `path` (platform::OpenInputFile: never waits, a regular file of at most
    // maxBytes, inside the drives root when `confined`) for one reading. The first opening maps
    // the file (or reads it whole where it cannot be mapped: a network share, every mapping
    // slot taken); later ones serve from the same bytes while the path names the file first
    // opened, with the same size and times. Throws RunError: the open's errors, a file read
    // whole that changed meanwhile, and a file that is no longer the one first opened, or whose
    // reading was spoiled. `seen`, when given, is how the path named the file just now.
    void Open(const std::string& path, std::int64_t maxBytes, bool confined,
              const struct stat* seen = nullptr);
    // Uses these bytes as the file, for good.
    void OpenBytes(std::string bytes);
    // Throws "the file changed while it was read" when the bytes of this opening cannot be
    // trusted: a touch of the mapping faulted, or the file mapped is no longer as it was. From
    // then on every opening fails.
    void Check();
    // Ends an opening; the bytes stay held. A fault seen now spoils the file as Check does.
    void Close();
    // Gives up the bytes of a file, keeping what tells the file apart.
    void Release();
    bool IsOpen() const { return open_; }
    // The file as it was first opened (device, inode, size, times); null before.
    const struct stat* Identity() const { return known_ ? &identity_ : nullptr; }
    // Whether the bytes held are a mapping, which costs no memory of its own.
    bool IsMapped() const { return static_cast<bool>(mapping_); }
    // The file's bytes while it is open; empty otherwise.
    std::string_view View() const { return open_ ? Held() : std::string_view(); }

    // Storage for the bytes of a file read whole, not zeroed first: zeroing a large file costs
    // more than parsing its table. Large files go to pages of their own, in huge pages where the
    // system gives them, which halves the cost of first touching them.
    class Buffer {
      public:
        Buffer() = default;
        explicit Buffer(std::size_t size);
        Buffer(Buffer&& other) noexcept;
        Buffer& operator=(Buffer&& other) noexcept;
        ~Buffer();
        char* data() const { return data_; }
        explicit operator bool() const { return data_ != nullptr; }

      private:
        char* data_ = nullptr;
        std::size_t mapped_ = 0;  // bytes mapped, or 0 when data_ came from new[]
    };

  private:
    std::string_view Held() const;
    // Reads the file whole, as `before` (its look when opened) says it is.
    void ReadWhole(int fd, const struct stat& before);

    GuardedMapping mapping_;
    Buffer buffer_;  // the file read whole
    std::size_t size_ = 0;
    std::string owned_;  // given by OpenBytes
    bool fromFile_ = false;
    bool open_ = false;
    platform::ConfinedFile file_;  // the file mapped
    // The file as first opened; known once it was.
    bool known_ = false;
    struct stat identity_ {};
    // A reading found the bytes faulted or the file changed: nothing more is read from it.
    bool spoiled_ = false;
};

}  // namespace dw
