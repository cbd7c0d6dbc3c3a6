#pragma once
#include <cstdint>
#include <string>

namespace dw {

constexpr std::int64_t kMaxImageFileBytes = std::int64_t{256} << 20;

// The whole file named by a local path. A missing file or a folder raises "File not found" (53),
// a file that cannot be opened "Permission denied" (70), a FIFO, device or socket "Path/File
// access error" (75) without waiting, a file over kMaxImageFileBytes "Invalid data" (2000).
std::string ReadImageFile(const std::string& path);

}  // namespace dw
