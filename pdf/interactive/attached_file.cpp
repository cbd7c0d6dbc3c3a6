#include "pdf/interactive/attached_file.h"

#include "platform/confined_file.h"
#include "platform/error.h"

namespace dw {

std::string ReadAttachedFile(std::string_view name) {
    // A drive path stays inside the drives root and is found in the code page's letter case, as
    // every input file; a FIFO or a device is never waited on.
    platform::ConfinedFile file;
    try {
        file = platform::OpenInput(name);
    } catch (const platform::RunError& e) {
        // Only a regular file is a file to embed: a folder, a device or a pipe is none.
        if (e.number() == platform::kErrPathNotFound || e.number() == platform::kErrPathFileAccess)
            throw platform::RunError(platform::kErrFileNotFound,
                                     platform::ErrorDescription(platform::kErrFileNotFound));
        throw;
    }
    return file.ReadAll();
}

std::string AttachmentName(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = path.rfind(':');
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace dw
