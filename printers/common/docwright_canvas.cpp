#include "printers/common/docwright_canvas.h"

#include "platform/error.h"

// ADAPTER (temporary): the engine's text drawing and page import are not in this build yet.
// Until they are, the calls below that need them do nothing and the import reports "not placed".
#define PRINTERS_ENGINE_HAS_TEXT 0
#define PRINTERS_ENGINE_HAS_IMPORT 0

namespace printers {

template <typename F>
void DocwrightCanvas::Trapped(F&& call, bool writes) {
    try {
        call();
    } catch (const platform::RunError& e) {
        const std::string text = std::to_string(e.number()) + " " + e.description() +
                                 (e.source().empty() ? std::string() : " (" + e.source() + ")");
        if (failures_++ == 0) firstFailure_ = text;
        if (writes && writeFailure_.empty()) writeFailure_ = text;
    }
}

void DocwrightCanvas::BeginPage() {
    Trapped([&] { doc_.BeginPage(0); }, true);
}

void DocwrightCanvas::EndPage() {
    Trapped([&] { doc_.EndPage(); }, true);
}

bool DocwrightCanvas::ImportPage(const std::string& fileName, std::int32_t pageNumber, float x,
                                 float y) {
    // ImportPage records its failures instead of raising them: a fresh error record tells whether
    // this call placed the page.
    doc_.ClearErrors();
    const int before = failures_;
#if PRINTERS_ENGINE_HAS_IMPORT
    Trapped([&] { doc_.ImportPage(fileName, pageNumber, x, y, 0, 0); });
#else
    (void)pageNumber, (void)x, (void)y;
    if (missingTemplate_.empty()) missingTemplate_ = fileName;
    return false;
#endif
    const bool placed = failures_ == before && doc_.ErrSource() != "Docwright.ImportPage";
    if (!placed && missingTemplate_.empty()) {
        missingTemplate_ = fileName;
        const std::string reason = failures_ > before ? firstFailure_ : doc_.ErrDescription();
        if (!reason.empty()) missingTemplate_ += " (" + reason + ")";
    }
    return placed;
}

void DocwrightCanvas::SetColorText(const std::string& color) {
#if PRINTERS_ENGINE_HAS_TEXT
    Trapped([&] { doc_.SetColorText(color); });
#endif
}

void DocwrightCanvas::SetFont(const std::string& family, float size, std::int32_t style,
                              std::int32_t encoding) {
#if PRINTERS_ENGINE_HAS_TEXT
    Trapped([&] { doc_.SetFont(family, size, style, encoding); });
#endif
}

void DocwrightCanvas::DrawText(float x, float y, const std::string& text, std::int32_t align) {
#if PRINTERS_ENGINE_HAS_TEXT
    Trapped([&] { doc_.DrawText(x, y, text, align); });
#endif
}

void DocwrightCanvas::BeginSpace(float x, float y, float scaleX, float scaleY, float angle) {
#if PRINTERS_ENGINE_HAS_TEXT
    Trapped([&] { doc_.BeginSpace(x, y, scaleX, scaleY, angle); });
#endif
}

void DocwrightCanvas::EndSpace() {
#if PRINTERS_ENGINE_HAS_TEXT
    Trapped([&] { doc_.EndSpace(); });
#endif
}

}  // namespace printers
