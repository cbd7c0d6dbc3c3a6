// The bytes of a source PDF file: opened with the checks every input file gets and read whole
// into memory of our own, so that another process cutting or rewriting the file can never reach
// the reader (a mapping would turn a cut into a signal on the next touch past the new end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

class SourceBytes {
  public:
    SourceBytes() = default;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;

    // Opens the file at `path` (platform::OpenInputFile: never waits, a regular file of at most
    // maxBytes, inside the drives root when `confined`). The first opening reads the file whole;
    // later ones use the bytes read then for as long as they are held, whatever has become of
    // the file, so that what was learnt from them stays true. Throws RunError: the open's
    // errors, a file that changed while it was read, and, once the bytes were released, a file
    // that no longer holds them.
    void Open(const std::string& path, std::int64_t maxBytes, bool confined);
    // Uses these bytes as the file, for good.
    void OpenBytes(std::string bytes);
    // Ends an opening; the bytes stay held.
    void Close() { open_ = false; }
    // Gives up the bytes read from a file, keeping what tells them apart from others.
    void Release();
    bool IsOpen() const { return open_; }
    // The file's bytes while it is open; empty otherwise.
    std::string_view View() const { return open_ ? Held() : std::string_view(); }
    // Bytes held between openings.
    std::size_t HeldBytes() const { return Held().size(); }

    // Storage for the bytes of a file, not zeroed first: zeroing a large file costs more than
    // parsing its table. Large files go to pages of their own, in huge pages where the system
    // gives them, which halves the cost of first touching them.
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
    std::string_view Held() const {
        return fromFile_ ? std::string_view(buffer_.data(), size_) : std::string_view(owned_);
    }

    Buffer buffer_;
    std::size_t size_ = 0;
    std::string owned_;  // given by OpenBytes
    bool fromFile_ = false;
    bool open_ = false;
    // The bytes last released: their length and hash.
    bool released_ = false;
    std::size_t releasedSize_ = 0;
    std::size_t releasedHash_ = 0;
};

}  // namespace dw
