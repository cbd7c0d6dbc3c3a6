#pragma once
#include <string>

namespace dw {

// The whole file named by a local path. A missing file or a folder raises "File not found" (53),
// a file that cannot be opened "Permission denied" (70).
std::string ReadImageFile(const std::string& path);

}  // namespace dw
