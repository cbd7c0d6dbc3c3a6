/*
 * Routes every drawing call through Trapped, which runs it and turns a platform::RunError into
 * failures_, firstFailure_ and, for page calls, writeFailure_. The error is then swallowed, or
 * rethrown when stop_ is set. ImportPage also reads the document's own error record, because an
 * import can fail without throwing. Fail throws the given error inside Trapped, so the printer's
 * own failures are counted like failing calls.
 */
#include "printers/common/docwright_canvas.h"

#include "platform/error.h"

namespace printers {

template <typename F>
void DocwrightCanvas::Trapped(F&& call, bool writes) {
    try {
        call();
    } catch (const platform::RunError& e) {
        const std::string text = std::to_string(e.number()) + " " + e.description() +
                                 (e.source().empty() ? std::string() : " (" + e.source() + ")");
        // Post-increment: the text is kept only when no failure came before. The text is the
        // number, a blank, the description, and the source in parentheses when there is one.
        if (failures_++ == 0) firstFailure_ = text;
        if (writes && writeFailure_.empty()) writeFailure_ = text;
        // With stop_ set, the failure is recorded first and then passed on, ending the caller's
        // drawing.
        if (stop_) throw;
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
    Trapped([&] { doc_.ImportPage(fileName, pageNumber, x, y, 0, 0); });
    // The page counts as placed only when nothing was thrown and the recorded error does not come
    // from ImportPage itself.
    const bool placed = failures_ == before && doc_.ErrSource() != "Docwright.ImportPage";
    if (!placed && missingTemplate_.empty()) {
        missingTemplate_ = fileName;
        // The reason is the trapped failure text when the call threw; otherwise it is the
        // description the document recorded.
        const std::string reason = failures_ > before ? firstFailure_ : doc_.ErrDescription();
        if (!reason.empty()) missingTemplate_ += " (" + reason + ")";
    }
    return placed;
}

void DocwrightCanvas::SetColorText(const std::string& color) {
    Trapped([&] { doc_.SetColorText(color); });
}

void DocwrightCanvas::SetFont(const std::string& family, float size, std::int32_t style,
                              std::int32_t encoding) {
    Trapped([&] { doc_.SetFont(family, size, style, encoding); });
}

void DocwrightCanvas::DrawText(float x, float y, const std::string& text, std::int32_t align) {
    Trapped([&] { doc_.DrawText(x, y, text, align); });
}

void DocwrightCanvas::BeginSpace(float x, float y, float scaleX, float scaleY, float angle) {
    Trapped([&] { doc_.BeginSpace(x, y, scaleX, scaleY, angle); });
}

void DocwrightCanvas::EndSpace() {
    Trapped([&] { doc_.EndSpace(); });
}

void DocwrightCanvas::Fail(const platform::RunError& error) {
    // Counted like any failing call, but never as a write failure.
    Trapped([&] { throw error; });
}

}  // namespace printers
