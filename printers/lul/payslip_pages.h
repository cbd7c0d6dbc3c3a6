// The payslip pages: one page per employee on the template ced1.pdf, then one summary page with
// the company's totals. Positions are in centimetres from the page's top-left corner, y the base
// line; every text is CourierNew bold, starting at x.
#pragma once

#include <array>
#include <string>

#include "printers/common/form_canvas.h"
#include "printers/lul/payslip_records.h"

namespace lul {

// Rounds to cents: the thousandths truncated, then the hundredths rounded with 0.499 as the
// threshold (12.345 -> 12.34, 12.346 -> 12.35, -1.005 -> -1.01).
double RoundToCents(double value);

// A text filled on the left with blanks to width characters; a longer text stays whole.
std::string PadLeft(const std::string& text, std::size_t width);

// The pay total as printed: rounded to cents, signed number text, ".00" after a whole number,
// filled to nine characters ("  1500.00", "    300.5"). A total whose rounding overflows (from
// about 1.8E305 up) has no text: RunError Overflow.
std::string PayTotalText(double total);

// Totals collected over the employee pages, slots 1-17 (slot 1 deductions, 2 earnings, 3-17 the
// figures of the tax block and the foot).
using CompanyTotals = std::array<double, 21>;

class PayslipPages {
  public:
    PayslipPages(printers::FormCanvas& canvas, std::string templatePath, char decimalSeparator,
                 const HeaderFields& header);

    // Draws one employee's page and adds its figures to the company totals. Employees are
    // numbered from 1 in the order their pages are drawn.
    void EmployeePage(const EmployeeFields& employee);

    // Draws the summary page. lastEmployee is the last employee printed (blank when none was);
    // issued is the number of payslips printed.
    void SummaryPage(const EmployeeFields& lastEmployee, int issued);

    const CompanyTotals& totals() const { return company_; }

  private:
    void Text(float x, float y, int size, const std::string& text);
    void Turned(float x, float y, const std::string& text);
    void CompanyBlock(bool employeePage, const EmployeeFields& employee);
    std::string Number(double value) const;
    // The value of a field that the page adds up or compares. A number too large for a double
    // fails the statement that reads it, named by what and the page, and is the infinity it
    // overflows to: the totals made from it fail in their turn instead of printing a figure
    // that leaves it out.
    double Value(const std::string& field, const std::string& what);
    double Amount(const EmployeeFields& employee, int field);
    // Draws the text of a number the printer computed or read. A number without text (a total
    // that is not finite, a field too large for a double) fails its statement: the canvas is told
    // which figure of which page, and nothing is drawn.
    template <class MakeText>
    void Total(float x, float y, int size, const std::string& what, MakeText makeText);

    printers::FormCanvas& canvas_;
    std::string templatePath_;
    char separator_;
    HeaderFields header_;  // a copy: callers may pass a temporary
    CompanyTotals company_{};
    double pageNumberValue_ = 0;
    int employeeNumber_ = 0;  // of the page being drawn
    std::string page_;        // the page being drawn, as a failure names it
    int size_ = 0;            // the font size last set on the canvas
};

}  // namespace lul
