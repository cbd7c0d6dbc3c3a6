/*
 * Draws one page per employee, then a summary page for the company. Every page opens through
 * CompanyBlock, which begins a form page and draws the company texts. EmployeePage then places the
 * employee's fields, sums pay rows and tax lines into page totals, and adds those figures into the
 * company_ slots; SummaryPage prints those slots, so it is called after the employee pages. Text
 * remembers the last font size so SetFont runs only on a change. A figure that cannot be read as a
 * number fails on the canvas, with page_ ending its message.
 */
#include "printers/lul/payslip_pages.h"

#include <cmath>

#include "platform/error.h"
#include "platform/text.h"
#include "printers/common/conversions.h"
#include "printers/common/printer_run.h"

namespace lul {
namespace {

using printers::FieldValue;
using printers::SignedNumberText;

// A text taken from a field table and drawn at a fixed place.
enum class From { kHeader, kEmployee };

// Pick takes count characters from character first; {12.7, 5.5, 7, kHeader, 22, 25, 9} takes
// characters 25-33 of header field 22, and the next entry takes 34-53.
struct Placement {
    float x, y;
    int size;
    From from;
    int field;
    int first = 1;  // 1-based first character of the field
    int count = 0;  // characters; 0 for the whole field
};

// The company block of both pages, after the turned margin texts.
constexpr Placement kCompanyBlock[] = {
    {2.9f, 1.2f, 9, From::kHeader, 1},  {14.0f, 1.2f, 9, From::kHeader, 5},
    {9.6f, 1.2f, 9, From::kHeader, 3},  {2.9f, 1.8f, 9, From::kHeader, 14},
    {8.4f, 1.8f, 9, From::kHeader, 15}, {14.0f, 1.8f, 9, From::kHeader, 4},
    {16.7f, 3.5f, 9, From::kHeader, 7}, {16.7f, 3.9f, 9, From::kHeader, 6},
    {16.7f, 4.3f, 9, From::kHeader, 8}, {2.5f, 5.3f, 9, From::kHeader, 19},
    {3.7f, 5.3f, 9, From::kHeader, 20},
};
// After the "Bordata " text.
constexpr Placement kCompanyBlockEnd[] = {
    {13.3f, 5.3f, 9, From::kHeader, 24},         {12.1f, 5.3f, 9, From::kEmployee, 10},
    {2.8f, 5.8f, 9, From::kHeader, 13},          {4.0f, 5.8f, 9, From::kHeader, 25},
    {7.8f, 5.8f, 9, From::kHeader, 26},          {12.7f, 5.5f, 7, From::kHeader, 22, 25, 9},
    {11.3f, 5.8f, 7, From::kHeader, 22, 34, 20},
};

// The employee page's own fields, up to the contract number (field 12, drawn as a number).
constexpr Placement kEmployeeTop[] = {
    {15.2f, 5.8f, 9, From::kEmployee, 251},       {13.1f, 25.3f, 9, From::kEmployee, 13, 1, 8},
    {16.8f, 25.3f, 9, From::kEmployee, 13, 9, 8}, {3.7f, 2.3f, 9, From::kEmployee, 2},
    {8.7f, 2.3f, 9, From::kEmployee, 1},
};
// After field 12.
constexpr Placement kEmployeeData[] = {
    {3.0f, 2.8f, 9, From::kEmployee, 3},   {8.7f, 2.8f, 9, From::kEmployee, 4},
    {12.9f, 2.8f, 9, From::kEmployee, 5},  {13.9f, 2.8f, 9, From::kEmployee, 6},
    {3.6f, 3.6f, 9, From::kEmployee, 7},   {9.5f, 3.6f, 9, From::kEmployee, 18},
    {11.9f, 3.6f, 9, From::kEmployee, 9},  {13.8f, 3.6f, 9, From::kEmployee, 15},
    {3.6f, 4.5f, 9, From::kEmployee, 17},  {9.5f, 4.4f, 9, From::kEmployee, 19},
    {12.0f, 4.5f, 9, From::kEmployee, 14}, {14.0f, 4.5f, 9, From::kEmployee, 16},
    {13.7f, 4.5f, 9, From::kEmployee, 8},
};
// The foot of the employee page.
constexpr Placement kEmployeeFoot[] = {
    {15.4f, 23.7f, 12, From::kEmployee, 276}, {2.1f, 24.0f, 9, From::kEmployee, 260},
    {4.0f, 24.0f, 9, From::kHeader, 12},      {5.8f, 24.0f, 9, From::kEmployee, 281},
    {8.1f, 24.0f, 9, From::kEmployee, 279},   {10.1f, 24.0f, 9, From::kEmployee, 280},
    {1.7f, 24.7f, 9, From::kEmployee, 258},   {3.5f, 24.7f, 9, From::kEmployee, 259},
    {6.8f, 24.7f, 9, From::kEmployee, 289},   {9.8f, 24.7f, 9, From::kEmployee, 290},
    {10.7f, 24.7f, 9, From::kEmployee, 291},  {12.8f, 24.7f, 9, From::kEmployee, 292},
    {15.2f, 24.7f, 9, From::kEmployee, 293},  {16.7f, 24.7f, 9, From::kEmployee, 294},
    {2.2f, 25.3f, 9, From::kEmployee, 285},   {4.3f, 25.3f, 9, From::kEmployee, 286},
    {10.6f, 25.3f, 9, From::kEmployee, 263},
};

// Amount pairs: x of the label and of the amount.
constexpr float kPairX[8][2] = {{1.9f, 2.4f}, {3.4f, 3.9f},   {5.0f, 5.6f},   {7.1f, 7.7f},
                                {9.1f, 9.7f}, {11.0f, 11.6f}, {13.3f, 13.0f}, {15.3f, 15.0f}};

// Pay-row columns: code, description, third, fourth, deductions, earnings.
constexpr float kRowX[6] = {1.9f, 2.9f, 7.3f, 10.8f, 12.9f, 16.3f};

// Day cells: eight to a line.
constexpr float kDayX[8] = {2.2f, 4.4f, 6.6f, 8.8f, 11.0f, 13.1f, 15.3f, 17.5f};
constexpr float kDayY[4] = {25.6f, 26.0f, 26.4f, 26.8f};

// The tax block of the employee page: label (literal or field), value field, whether the value
// is drawn again in the deductions column (and counted as a deduction), company slot. The IRPEF
// adjustment (field 271) stands between IRPEF NETTA and the TFR lines.
struct TaxLine {
    float y;
    const char* label;  // nullptr: the label is field labelField
    int labelField;
    int valueField;
    bool deduction;
    int companySlot;  // 0: none
};
// Company slots 6 to 11 here and 13 to 17 in kTaxAfter collect values for the summary; slot 12
// holds the adjustment, and EmployeePage fills slots 1 to 5 directly.
constexpr TaxLine kTaxBefore[] = {
    {17.9f, "IMPONIBILE PREVID.", 0, 262, false, 6},
    {18.2f, "IMPONIBILE IPSEMA", 0, 263, false, 0},
    {18.5f, "RIT.PREVIDENZIALI", 0, 266, true, 7},
    {18.8f, "IMPONIBILE FISCALE", 0, 267, false, 8},
    {19.1f, "IRPEF LORDA", 0, 268, false, 9},
    {19.4f, "DETRAZIONI", 0, 269, false, 10},
    {19.7f, "IRPEF NETTA", 0, 270, true, 11},
};
// The last three lines take their label from an employee field (252, 254, 256) and their value
// from the field after it.
constexpr TaxLine kTaxAfter[] = {
    {20.3f, "IMPONIB.TFR/TASS.SEP.", 0, 273, false, 13},
    {20.6f, "IRPEF TFR/TASS.SEP.", 0, 274, true, 14},
    {20.9f, nullptr, 252, 253, true, 15},
    {21.2f, nullptr, 254, 255, true, 16},
    {21.5f, nullptr, 256, 257, true, 17},
};

// The figures that no label names, as a failure names them.
constexpr const char* kAdjustment = "CONG.IRPEF";
constexpr const char* kPageNumber = "numero di pagina";

// The summary's lines from 17.3 to 20.3: label (literal or employee field), company slot, and
// for a line without a literal label, its total as a failure names it.
struct SummaryLine {
    float y;
    const char* label;
    int labelField;
    int slot;
    const char* unlabelled = nullptr;

    const char* TotalName() const { return label ? label : unlabelled; }
};
// The line at 18.8 has neither a literal label nor a label field, so SummaryPage labels it by the
// sign of slot 12; the last three lines take their labels from the employee passed to SummaryPage.
constexpr SummaryLine kSummaryLines[] = {
    {17.3f, "RIT.PREVIDENZIALI", 0, 7},
    {17.6f, "IMPONIBILE FISCALE", 0, 8},
    {17.9f, "IRPEF LORDA", 0, 9},
    {18.2f, "DETRAZIONI", 0, 10},
    {18.5f, "IRPEF NETTA", 0, 11},
    {18.8f, nullptr, 0, 12, kAdjustment},
    {19.1f, "IMPONIB.TFR/TASS.SEP.", 0, 13},
    {19.4f, "IRPEF TFR/TASS.SEP.", 0, 14},
    {19.7f, nullptr, 252, 15, "totale del campo 253"},
    {20.0f, nullptr, 254, 16, "totale del campo 255"},
    {20.3f, nullptr, 256, 17, "totale del campo 257"},
};

// The totals of both pages that no label names.
const char* const kDeductionsTotal = "totale trattenute";
const char* const kEarningsTotal = "totale competenze";

// Chosen by the sign of field 271 on an employee page and of slot 12 on the summary; zero counts
// as a debit in both.
const char* const kCreditLabel = "CONG.IRPEF A CREDITO";
const char* const kDebitLabel = "CONG.IRPEF A DEBITO";

// Indexes the header or employee table by field number; with count 0 the field is returned whole,
// otherwise only the slice that CutField takes.
std::string Pick(const Placement& p, const HeaderFields& header, const EmployeeFields& employee) {
    const std::string& field = p.from == From::kHeader
                                   ? header[static_cast<std::size_t>(p.field)]
                                   : employee[static_cast<std::size_t>(p.field)];
    if (p.count == 0) return field;
    return printers::CutField(field, p.first, p.count);
}

// The signed text of a value, completed with cents only when it has none of its own.
std::string SignedWithCents(double value, const char* cents) {
    std::string text = SignedNumberText(value);
    // value == floor(value) marks a whole number, so 12 gets cents appended, while 12.5 keeps the
    // text that SignedNumberText gives it.
    if (value == std::floor(value)) text += cents;
    return text;
}

}  // namespace

// Rounds first to thousandths and then to cents, each time with floor(x + 0.499), so an exact half
// goes down: 0.125 gives floor(125.499) = 125, so 0.125, then floor(12.999) = 12, so 0.12.
double RoundToCents(double value) {
    value = std::floor(value * 1000 + 0.499) / 1000;
    return std::floor(value * 100 + 0.499) / 100;
}

std::string PadLeft(const std::string& text, std::size_t width) {
    // Text already at or over width is returned unchanged, never cut.
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Rounds to cents, appends ".00" only when the result is whole, and right-aligns it in nine
// characters; 1250 becomes the signed text of 1250 followed by ".00", padded on the left.
std::string PayTotalText(double total) {
    return PadLeft(SignedWithCents(RoundToCents(total), ".00"), 9);
}

PayslipPages::PayslipPages(printers::FormCanvas& canvas, std::string templatePath,
                           char decimalSeparator, const HeaderFields& header)
    : canvas_(canvas),
      templatePath_(std::move(templatePath)),
      separator_(decimalSeparator),
      header_(header) {}

std::string PayslipPages::Number(double value) const {
    return printers::NumberText(value, separator_);
}

// When FieldValue rejects the field, the failure goes to the canvas with what + page_ as its
// place, for example "campo 204" plus the page, and the method still returns FieldNumber's value,
// so the sums and the drawing go on.
double PayslipPages::Value(const std::string& field, const std::string& what) {
    try {
        return FieldValue(field);
    } catch (const platform::RunError& e) {
        canvas_.Fail(platform::RunError(e.number(), e.description(), what + page_));
        return *printers::FieldNumber(field);
    }
}

double PayslipPages::Amount(const EmployeeFields& employee, int field) {
    return Value(employee[static_cast<std::size_t>(field)], "campo " + std::to_string(field));
}

// Builds the text before drawing anything: a RunError from makeText fails on the canvas, naming
// what and the page, and the spot is left empty.
template <class MakeText>
void PayslipPages::Total(float x, float y, int size, const std::string& what, MakeText makeText) {
    std::string text;
    try {
        text = makeText();
    } catch (const platform::RunError& e) {
        canvas_.Fail(platform::RunError(e.number(), e.description(), what + page_));
        return;
    }
    Text(x, y, size, text);
}

void PayslipPages::Text(float x, float y, int size, const std::string& text) {
    // size_ is the last size set through Text or Turned; SetFont is called only when it differs,
    // always with bold CourierNew.
    if (size != size_) {
        canvas_.SetFont("CourierNew", static_cast<float>(size), 1, 0);
        size_ = size;
    }
    canvas_.DrawText(x, y, text, 1);
}

void PayslipPages::Turned(float x, float y, const std::string& text) {
    if (size_ != 8) {
        canvas_.SetFont("CourierNew", 8, 1, 0);
        size_ = 8;
    }
    // The text is drawn at the origin of a space opened at (x, y) with a 90-degree turn; EndSpace
    // closes that space before the next text is drawn.
    canvas_.BeginSpace(x, y, 1, 1, 90);
    canvas_.DrawText(0, 0, text, 1);
    canvas_.EndSpace();
}

// The receipt line goes only on employee pages. The employee passed in supplies field 10 in
// kCompanyBlockEnd, so the summary shows the last employee's field 10.
void PayslipPages::CompanyBlock(bool employeePage, const EmployeeFields& employee) {
    printers::BeginFormPage(canvas_, templatePath_);
    Turned(1.5f, 27.0f, "Aut.INAIL n.12 del 1/2/11");
    if (employeePage)
        Turned(1.5f, 22.0f, "Data e firma di ricevuta e quietanza" + std::string(49, '_'));
    for (const Placement& p : kCompanyBlock) Text(p.x, p.y, p.size, Pick(p, header_, employee));
    // The "Bordata " line with header field 13 is drawn only when header field 21 reads as 1.
    if (Value(header_[21], "campo 21 dell'intestazione") == 1)
        Text(4.1f, 5.3f, 9, "Bordata " + header_[13]);
    for (const Placement& p : kCompanyBlockEnd) Text(p.x, p.y, p.size, Pick(p, header_, employee));
}

void PayslipPages::EmployeePage(const EmployeeFields& e) {
    // page_ ends every failure message of this page; employeeNumber_ counts from 1, so the third
    // call names "dipendente 3" followed by the trimmed name in quotes.
    const std::string name = platform::TrimRight(e[1]);
    page_ =
        " del dipendente " + std::to_string(++employeeNumber_) + " " + printers::QuotedBytes(name);
    CompanyBlock(true, e);
    for (const Placement& p : kEmployeeTop) Text(p.x, p.y, p.size, Pick(p, header_, e));
    // Field 12 is printed as a number; if it cannot be read, this spot stays empty and the rest of
    // the page still draws.
    Total(15.4f, 2.3f, 9, "campo 12", [&] { return Number(FieldValue(e[12])); });
    for (const Placement& p : kEmployeeData) Text(p.x, p.y, p.size, Pick(p, header_, e));
    // Kept for the summary page, which prints the last employee's field 11 plus one.
    pageNumberValue_ = Amount(e, 11);
    Total(18.3f, 5.3f, 9, kPageNumber, [&] { return Number(pageNumberValue_); });
    Text(9.4f, 5.2f, 9, e[22] + "/" + e[23]);

    // Amount pairs, label first, and their total.
    double payTotal = 0;
    // Pair k has its label in field 203 + 2k and its amount in field 202 + 2k: k = 1 uses fields
    // 205 and 204, k = 8 uses 219 and 218; only the amounts are summed.
    for (int k = 1; k <= 8; ++k) {
        Text(kPairX[k - 1][0], 6.2f, 7, e[203 + 2 * k]);
        Text(kPairX[k - 1][1], 6.5f, 7, e[202 + 2 * k]);
        payTotal += Amount(e, 202 + 2 * k);
    }
    Text(17.5f, 6.2f, 9, "Totale paga");
    Total(17.9f, 6.5f, 9, "Totale paga", [&] { return PayTotalText(payTotal); });

    // Pay rows; every row is drawn, empty ones too.
    double earnings = 0, deductions = 0;
    for (int i = 1; i <= 30; ++i) {
        const float y = static_cast<float>(7.5 + 0.3 * i);
        const int f = 18 + 6 * i;
        Text(kRowX[0], y, 9, e[f]);
        Text(kRowX[1], y, 9, e[f + 1]);
        Text(kRowX[2], y, 9, e[f + 2]);
        Text(kRowX[3], y, 9, e[f + 3]);
        Text(kRowX[4], y, 9, e[f + 5]);
        earnings += Amount(e, f + 4);
        Text(kRowX[5], y, 9, e[f + 4]);
        deductions += Amount(e, f + 5);
    }

    // Day d is field 219 + d: day 9 starts the second line at 2.2, and day 31 is on the fourth
    // line at 15.3.
    for (int d = 1; d <= 31; ++d) Text(kDayX[(d - 1) % 8], kDayY[(d - 1) / 8], 9, e[219 + d]);

    // A deduction line's value is drawn a second time at 12.9 and added to the page's deductions;
    // a line with a company slot also adds its value to that slot.
    auto taxLine = [&](const TaxLine& t) {
        Text(2.9f, t.y, 9, t.label ? std::string(t.label) : e[t.labelField]);
        Text(6.8f, t.y, 9, e[t.valueField]);
        if (t.deduction) Text(12.9f, t.y, 9, e[t.valueField]);
        // A figure that no total takes (IPSEMA) is only printed: its value is never read.
        if (!t.deduction && !t.companySlot) return;
        const double value = Amount(e, t.valueField);
        if (t.deduction) deductions += value;
        if (t.companySlot) company_[t.companySlot] += value;
    };
    for (const TaxLine& t : kTaxBefore) taxLine(t);
    const double adjustment = Amount(e, 271);
    // A positive adjustment is a credit, drawn in the earnings column at 16.3 and added to
    // earnings. Zero or a negative value is a debit: its negation, for example 35 for -35, is
    // added to deductions and drawn at 12.9.
    if (adjustment > 0) {
        Text(2.9f, 20.0f, 9, kCreditLabel);
        Text(6.8f, 20.0f, 9, e[271]);
        Text(16.3f, 20.0f, 9, e[271]);
        earnings += adjustment;
    } else {
        Text(2.9f, 20.0f, 9, kDebitLabel);
        deductions += 0.0 - adjustment;
        Total(12.9f, 20.0f, 9, kAdjustment,
              [&] { return PadLeft(SignedNumberText(0.0 - adjustment), 9); });
    }
    // The slot keeps the signed sum, so credits and debits of different employees offset each
    // other before the summary picks its label.
    company_[12] += adjustment;
    for (const TaxLine& t : kTaxAfter) taxLine(t);

    // Taken after every row, tax line and the adjustment have been added to the page totals.
    company_[1] += deductions;
    company_[2] += earnings;
    Total(13.6f, 22.6f, 9, kDeductionsTotal, [&] { return Number(deductions); });
    Total(17.1f, 22.6f, 9, kEarningsTotal, [&] { return Number(earnings); });
    // Slots 3, 4 and 5 sum fields 279, 280 and 276 for the summary's foot.
    company_[3] += Amount(e, 279);
    company_[4] += Amount(e, 280);
    company_[5] += Amount(e, 276);

    for (const Placement& p : kEmployeeFoot) Text(p.x, p.y, p.size, Pick(p, header_, e));
    canvas_.EndPage();
}

// issued is the number of employee pages drawn. Labels taken from employee fields, and field 281,
// come from e, the last employee.
void PayslipPages::SummaryPage(const EmployeeFields& e, int issued) {
    page_ = " del cedolino riepilogativo";
    CompanyBlock(false, e);
    Text(13.1f, 25.2f, 9, header_[9]);
    Text(16.8f, 25.2f, 9, header_[10]);
    Text(5.0f, 22.8f, 10, "CEDOLINO RIEPILOGATIVO");
    Text(5.0f, 23.2f, 10, "CEDOLINI EMESSI N." + SignedNumberText(issued));
    Total(18.3f, 5.1f, 9, kPageNumber, [&] { return Number(pageNumberValue_ + 1); });
    Text(2.9f, 17.0f, 9, "IMPONIBILE PREVID.");
    // ",00" completes only a whole total: after cents it would read as a second fraction.
    Total(7.2f, 17.0f, 9, "IMPONIBILE PREVID.",
          [&] { return SignedWithCents(company_[6], ",00"); });
    // A label is either literal or an employee field; for slot 12 it reads as a credit when the
    // company's summed adjustment is above zero, and as a debit otherwise.
    for (const SummaryLine& l : kSummaryLines) {
        std::string label;
        if (l.label)
            label = l.label;
        else if (l.labelField)
            label = e[l.labelField];
        else
            label = company_[12] > 0 ? kCreditLabel : kDebitLabel;
        Text(2.9f, l.y, 9, label);
        Total(7.4f, l.y, 9, l.TotalName(), [&] { return Number(company_[l.slot]); });
    }
    Total(13.6f, 22.6f, 9, kDeductionsTotal, [&] { return Number(company_[1]); });
    Total(17.1f, 22.6f, 9, kEarningsTotal, [&] { return Number(company_[2]); });
    // Field 276's company total, drawn at 12 points as on the employee pages, gets ".00" only when
    // whole.
    Total(15.9f, 23.7f, 12, "totale del campo 276",
          [&] { return SignedWithCents(company_[5], ".00"); });
    Text(4.0f, 24.0f, 9, header_[12]);
    Text(5.8f, 24.0f, 9, e[281]);
    Total(8.3f, 24.0f, 9, "totale del campo 279", [&] { return Number(company_[3]); });
    Total(10.7f, 24.0f, 9, "totale del campo 280", [&] { return Number(company_[4]); });
    canvas_.EndPage();
}

}  // namespace lul
