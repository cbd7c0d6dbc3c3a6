// Files embedded in a document: reading them and the name they are shown under.
#pragma once

#include <string>
#include <string_view>

namespace dw {

// The whole content of a regular file named as the caller names it (ANSI; a drive path is mapped
// and kept inside the drives root), opened read-only. Throws platform::RunError: 53 when no file
// is there (a folder, a FIFO or a device included), "Bad file name" outside the drives root, the
// system's error otherwise.
std::string ReadAttachedFile(std::string_view name);

// The last part of a path: after its last "\" or "/", else after its last ":", else the whole.
std::string AttachmentName(std::string_view path);

}  // namespace dw
