// Files embedded in a document: reading them and the name they are shown under.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The whole content of a regular file, opened read-only. Throws platform::RunError: 53 when no
// file is there (a folder included), the system's error otherwise.
std::string ReadAttachedFile(const std::string& localPath);

// The last part of a path: after its last "\" or "/", else after its last ":", else the whole.
std::string AttachmentName(std::string_view path);

}  // namespace dw
