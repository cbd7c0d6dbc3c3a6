// The output file: written in one pass through a buffer, every write and the close checked, so a
// full disk is an error and never a silently truncated document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates or truncates the file; with exclusive set, fails when it exists. Throws RunError.
    void Create(const std::string& localPath, bool exclusive = false);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes. Throws RunError when no file is open or the write fails.
    void Write(std::string_view bytes);
    // Bytes written so far: the offset of the next byte.
    std::int64_t Position() const { return flushed_ + static_cast<std::int64_t>(buffer_.size()); }
    // Overwrites bytes already written at offset (the header's version digit).
    void Overwrite(std::int64_t offset, std::string_view bytes);
    // Flushes and closes; throws RunError when that fails. The file is closed either way.
    void Close();
    // Closes without reporting anything, the buffered bytes written as far as they go.
    void Discard() noexcept;

private:
    void Flush();
    int fd_ = -1;
    std::string buffer_;
    std::int64_t flushed_ = 0;
};

}  // namespace dw
