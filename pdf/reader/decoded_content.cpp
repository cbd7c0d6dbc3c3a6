// Content streams decoded for import and kept per source: pages that share a stream (one small
// Flate bomb named by every page, say) cost one decoding, not one a page.
#include "pdf/reader/object_rewrite.h"
#include "pdf/reader/source_document.h"

namespace dw {

std::string_view SourceDocument::DecodedContent(std::int32_t n) {
    if (const auto kept = decoded_.find(n); kept != decoded_.end()) return kept->second;
    if (const auto failed = undecodable_.find(n); failed != undecodable_.end())
        throw failed->second;
    ByteBuffer text;
    try {
        const LoadedObject o = LoadObject(n, true);
        if (!o.HasStream)
            throw platform::RunError(
                platform::kErrInvalidData,
                platform::ErrorDescription(platform::kErrInvalidData) + ": content is not a stream");
        ParseCursor cur(o.Dictionary);
        const std::string parms = cur.FindKey("DecodeParms", 1) ? cur.ReadValue() : std::string();
        text = DecodeFilters(o.StreamData, o.Filter, parms, kDecodeCeiling);
    } catch (const platform::RunError& e) {
        undecodable_.emplace(n, e);
        throw;
    }
    // Within the ceiling in all: a stream that does not fit with those kept replaces them.
    if (decodedBytes_ + text.size() > kDecodeCeiling) ForgetDecoded();
    decodedBytes_ += text.size();
    return decoded_.emplace(n, std::move(text)).first->second;
}

void SourceDocument::ForgetDecoded() {
    decoded_.clear();
    undecodable_.clear();
    decodedBytes_ = 0;
}

}  // namespace dw
