// Entry point of the form-record harness and its regression replay: the bytes as the data file of
// each form printer (the DM10 return, the deductions, severance-pay and privacy-notice files, the
// payslips' header and employee files), cut into that printer's records and fields and drawn onto
// a canvas that checks every call.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printers/common/form_canvas.h"
#include "printers/deductions/deduction_page.h"
#include "printers/deductions/deduction_records.h"
#include "printers/dm10/dm10_page.h"
#include "printers/dm10/dm10_record.h"
#include "printers/lul/payslip_pages.h"
#include "printers/lul/payslip_records.h"
#include "printers/privacy/notice_pages.h"
#include "printers/privacy/notice_records.h"
#include "printers/tfr/severance_pages.h"
#include "printers/tfr/severance_records.h"

namespace formsfuzz {

// Checks what a page receives: pages begun and ended in pairs, texts no longer than the widest
// joined line of a form, positions on an A4 page. The payslips also turn texts in spaces of their
// own, write the digits of totals (at most those of the least double above 0, with a sign), and
// fail the statement of a total that is not finite. The printers that read numbers from fields
// (payslips, DM10) fail, with Overflow naming the figure, a statement that reads one too large
// for a double.
class CheckingCanvas : public printers::FormCanvas {
  public:
    explicit CheckingCanvas(bool payslips = false, bool readsNumbers = false)
        : payslips_(payslips), readsNumbers_(payslips || readsNumbers) {}

    void BeginPage() override {
        if (open_) std::abort();
        open_ = true;
    }
    void EndPage() override {
        if (!open_ || turned_) std::abort();
        open_ = false;
    }
    bool ImportPage(const std::string& fileName, std::int32_t page, float, float) override {
        if (!open_ || page != 1 || fileName.size() > 64) std::abort();
        return true;
    }
    void SetColorText(const std::string&) override {}
    void SetFont(const std::string&, float size, std::int32_t, std::int32_t) override {
        if (size < 7 || size > 12) std::abort();
    }
    void DrawText(float x, float y, const std::string& text, std::int32_t) override {
        if (!open_ || x < 0 || x > 21 || y < 0 || y > 29.7f ||
            text.size() > (payslips_ ? 341u : 160u))
            std::abort();
    }
    void BeginSpace(float, float, float, float, float) override {
        if (!payslips_ || !open_ || turned_) std::abort();
        turned_ = true;
    }
    void EndSpace() override {
        if (!turned_) std::abort();
        turned_ = false;
    }
    void Fail(const platform::RunError& error) override {
        if (!readsNumbers_ || !open_ || error.number() != platform::kErrOverflow ||
            error.source().empty())
            std::abort();
    }
    bool closed() const { return !open_; }

  private:
    bool payslips_;
    bool readsNumbers_;
    bool open_ = false;
    bool turned_ = false;
};

// The record n (1-based) of a file of fixed-length records: shorter at the end, empty past it.
inline std::string_view Record(std::string_view file, std::size_t length, std::size_t n) {
    const std::size_t start = (n - 1) * length;
    return start >= file.size() ? std::string_view() : file.substr(start, length);
}

inline void FormRecords(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    CheckingCanvas returnCanvas(false, true);
    dm10::DrawReturn(returnCanvas, "C:\\\\qorm\\formbank\\pdm10.pdf",
                     dm10::CutRecord(Record(file, 3000, 1)));
    if (!returnCanvas.closed()) std::abort();

    CheckingCanvas canvas;
    const std::string drive = "C:\\";

    const auto header = deductions::CutHeader(Record(file, 1200, 1));
    deductions::DeductionPages pages(canvas, "C:\\\\qorm\\formbank\\det.pdf", header);
    for (std::size_t n = 2; n <= 4; ++n) pages.Page(deductions::CutEmployee(Record(file, 1200, n)));

    for (std::size_t n = 1; n <= 4; ++n)
        tfr::DrawEmployee(canvas, drive, tfr::CutEmployee(Record(file, 300, n)));

    const auto company = privacy::CutHeader(Record(file, 300, 1));
    for (std::size_t n = 2; n <= 4; ++n)
        privacy::DrawNotice(canvas, drive, company, privacy::CutEmployee(Record(file, 300, n)));
    if (!canvas.closed()) std::abort();

    CheckingCanvas payslipCanvas(true);
    lul::PayslipPages payslips(payslipCanvas, "C:\\\\qorm\\formbank\\ced1.pdf", ',',
                               lul::CutHeader(Record(file, 1500, 1)));
    lul::EmployeeFields last;
    for (std::size_t n = 1; n <= 4; ++n) {
        last = lul::CutEmployee(Record(file, 3000, n));
        payslips.EmployeePage(last);
    }
    payslips.SummaryPage(last, 4);
    if (!payslipCanvas.closed()) std::abort();
}

}  // namespace formsfuzz
