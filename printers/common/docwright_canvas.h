// The form printers' drawing calls on a Docwright object. Every call is trapped: a failing call is
// skipped, the next one runs, and the first failure is kept for the run to report. A canvas made
// to stop at the first failure records it and lets it through, ending the drawing there.
#pragma once

#include <string>

#include "pdf/core/docwright.h"
#include "printers/common/form_canvas.h"

namespace printers {

// The document object of a printer run: a Docwright whose error properties the run can clear, so
// that each template import can be told apart from the failures before it.
class PrinterDocument : public Docwright {
  public:
    void ClearErrors() { err_ = {}; }
};

class DocwrightCanvas : public FormCanvas {
  public:
    explicit DocwrightCanvas(PrinterDocument& doc, bool stopAtFirstFailure = false)
        : doc_(doc), stop_(stopAtFirstFailure) {}

    void BeginPage() override;
    void EndPage() override;
    bool ImportPage(const std::string& fileName, std::int32_t pageNumber, float x,
                    float y) override;
    void SetColorText(const std::string& color) override;
    void SetFont(const std::string& family, float size, std::int32_t style,
                 std::int32_t encoding) override;
    void DrawText(float x, float y, const std::string& text, std::int32_t align) override;
    void BeginSpace(float x, float y, float scaleX, float scaleY, float angle) override;
    void EndSpace() override;
    void Fail(const platform::RunError& error) override;

    // How many calls failed, and the first failure as "number description (source)".
    int failures() const { return failures_; }
    const std::string& firstFailure() const { return firstFailure_; }
    // The first failure of a call that writes to the file (BeginPage, EndPage): after one the
    // file is not a whole document.
    const std::string& writeFailure() const { return writeFailure_; }
    // The first template that could not be placed, with the recorded reason; empty when every
    // import worked.
    const std::string& missingTemplate() const { return missingTemplate_; }

  private:
    template <typename F>
    void Trapped(F&& call, bool writes = false);

    PrinterDocument& doc_;
    bool stop_;
    int failures_ = 0;
    std::string firstFailure_;
    std::string missingTemplate_;
    std::string writeFailure_;
};

}  // namespace printers
