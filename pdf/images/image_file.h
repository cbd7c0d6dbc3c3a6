#pragma once
#include <cstdint>
#include <string>

namespace dw {

constexpr std::int64_t kMaxImageFileBytes = std::int64_t{256} << 20;

// The whole file named as the suite names input files (ANSI: a Windows path is mapped, its
// names matched whatever their letter case, and confined to the drives root; a local path is
// taken as UTF-8 when it is well-formed, else converted). A missing file or a folder raises
// "File not found" (53), a file that cannot be opened "Permission denied" (70), a FIFO, device
// or socket "Path/File access error" (75) without waiting, a file over kMaxImageFileBytes
// "Invalid data" (2000), a Windows path that leaves the drives root "Bad file name" (64).
std::string ReadImageFile(const std::string& name);

}  // namespace dw
