// The bytes of a source PDF file: opened with the checks every input file gets, and held while
// the reader works on them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dw {

class SourceBytes {
  public:
    SourceBytes() = default;
    SourceBytes(const SourceBytes&) = delete;
    SourceBytes& operator=(const SourceBytes&) = delete;
    ~SourceBytes() {
        Close();
        Unmap();
    }

    // Opens the file at `path` (platform::OpenInputFile: never waits, a regular file of at most
    // maxBytes, inside the drives root when `confined`); throws file-not-found and friends.
    // Close drops the bytes.
    void Open(const std::string& path, std::int64_t maxBytes, bool confined);
    // Uses these bytes as the file.
    void OpenBytes(std::string bytes);
    void Close();
    bool IsOpen() const { return open_; }
    // The file's bytes while it is open; empty otherwise.
    std::string_view View() const { return bytes_; }

  private:
    void Unmap();

    // A view of the mapped file, of buffer_ (read from disk) or of owned_ (given by OpenBytes).
    std::string_view bytes_;
    void* map_ = nullptr;
    std::size_t mapSize_ = 0;
    struct stat mapStat_ {};  // the mapped file as it was when mapped
    std::unique_ptr<char[]> buffer_;
    std::string owned_;
    bool open_ = false;
};

}  // namespace dw
