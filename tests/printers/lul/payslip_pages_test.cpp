/*
 * Drives PayslipPages against a RecordingCanvas that keeps each drawing call with its operation,
 * text, position, size and flags, and then looks texts up by coordinates. Header and Employee
 * build field arrays indexed by field number, and the tests pass them to EmployeePage for each
 * employee and then to SummaryPage with the last employee and the count. PayslipPages keeps
 * running totals across these calls, so the summary shows sums over the pages drawn before it.
 * Totals or fields that do not fit a double produce a "failed" call naming the figure and its
 * page, while every other text is still drawn.
 */
#include "printers/lul/payslip_pages.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "printers/common/conversions.h"
#include "recording_canvas.h"

using namespace lul;

namespace {

// The template path is only passed through: the import call must carry this exact text.
const std::string kTemplate = "C:\\\\qorm\\formbank\\ced1.pdf";

// Field 22 holds 24 filler characters, a nine-character code and a twenty-character place, which
// the page reads from offsets 24 and 33. Field 21 is blank, so no Bordata text is drawn.
HeaderFields Header() {
    HeaderFields h;
    h[1] = "Caff\xE8 Lungomare di B\xE0rberi S.n.c.";
    h[9] = "01/05/26";
    h[10] = "31/05/26";
    h[12] = "2026";
    h[13] = "05";
    h[21] = "  ";
    h[22] = std::string(24, '.') + "LUL-00426" + "Roma sede legale    " + ".";
    return h;
}

// An employee with a few pay rows and amounts; everything else blank.
EmployeeFields Employee(const std::string& name, double adjustment) {
    EmployeeFields e;
    // Every field starts empty, so any field not set below reads as blank.
    for (auto& f : e) f = "";
    e[1] = name;
    e[11] = "    41";
    e[12] = "  168";
    e[22] = "026";
    e[23] = "168";
    e[24] = "001", e[25] = "Paga base", e[28] = "  1650.00";  // row 1: earnings
    e[30] = "010", e[34] = "    82.50";                       // row 2: earnings
    e[198] = "050", e[203] = "    22.40";                     // row 30: deductions
    e[204] = "  1650.00", e[205] = "Paga base";               // pair 1
    e[206] = "    82.50", e[207] = "Straord.";                // pair 2
    e[218] = "     0.004", e[219] = "Ultima";                 // pair 8
    e[250] = " 7.50";                                         // day 31
    e[252] = "Addiz. regionale", e[253] = "    18.30";
    e[262] = "  1732.50", e[263] = "    11.00", e[266] = "   159.22", e[267] = "  1573.28";
    e[268] = "   361.85", e[269] = "   150.00", e[270] = "   211.85", e[274] = "     5.00";
    char text[16];
    // "%9.2f" writes the adjustment nine characters wide, for example -12.5 as "   -12.50", and
    // its sign selects the adjustment branch on the page.
    std::snprintf(text, sizeof text, "%9.2f", adjustment);
    e[271] = text;
    e[276] = "  1234.00", e[279] = "   128.33", e[280] = "   119.72";
    return e;
}

// This is the y of pay row i: 7.5 + 0.3 * i, so Row(1) is 7.8 and Row(30) is 16.5. It is computed
// in double and then narrowed to the float the canvas records.
float Row(int i) {
    return static_cast<float>(7.5 + 0.3 * i);
}

}  // namespace

TEST(PayslipFigures, RoundToCents) {
    struct Case {
        double in, out;
    } cases[] = {{12.345, 12.34}, {12.346, 12.35},  {0.005, 0},
                 {-1.005, -1.01}, {300.504, 300.5}, {7, 7}};
    // EXPECT_DOUBLE_EQ allows a few units in the last place, so each case pins the rounded result,
    // including inputs whose third decimal is 5.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundToCents(c.in), c.out) << c.in;
}

TEST(PayslipFigures, PayTotalTextIsFilledToNineCharacters) {
    struct Case {
        double total;
        const char* text;
    } cases[] = {{100 + 200.5 + 0.004, "    300.5"},
                 {7, "     7.00"},
                 {1500, "  1500.00"},
                 {1234.5, "   1234.5"},
                 {123456789, " 123456789.00"},
                 {0, "     0.00"}};
    // A whole total ends in ".00", while a total with cents keeps only its significant decimals,
    // as 300.504 gives "    300.5". Short texts are padded on the left to nine characters.
    for (const auto& c : cases) EXPECT_EQ(PayTotalText(c.total), c.text) << c.total;
    // The largest totals keep every digit; beyond them the rounding's thousandths overflow.
    EXPECT_EQ(PayTotalText(1e300), " 1" + std::string(300, '0') + ".00");
    EXPECT_EQ(PayTotalText(-1.7e305), "-17" + std::string(304, '0') + ".00");
    // 1.8e305 times 1000 is 1.8e308, beyond the largest double, so the call throws; -1.7e305 times
    // 1000 still fits.
    for (const double total : {1.8e305, -1.8e306, std::numeric_limits<double>::infinity()})
        EXPECT_THROW(PayTotalText(total), platform::RunError) << total;
}

TEST(PayslipPage, BeginsWithTemplateColourAndTurnedMarginTexts) {
    RecordingCanvas canvas;
    const HeaderFields h = Header();
    PayslipPages pages(canvas, kTemplate, ',', h);
    pages.EmployeePage(Employee("Rossi Fabrizio", -12.5));
    const auto& c = canvas.calls;
    // Twelve calls cover the page, the import, the colour, the font and the two turned margin
    // texts, and the page's own texts follow them.
    ASSERT_GE(c.size(), 12u);
    EXPECT_EQ(c[0].op, "page");
    EXPECT_EQ(c[1].op, "import");
    EXPECT_EQ(c[1].text, kTemplate);
    EXPECT_EQ(c[1].size, 1);  // page 1
    EXPECT_EQ(c[1].x, 0);
    EXPECT_EQ(c[1].y, 0);
    EXPECT_EQ(c[2].op, "color");
    EXPECT_EQ(c[2].text, "Black");
    EXPECT_EQ(c[3].op, "font");
    EXPECT_EQ(c[3].text, "CourierNew/1/0");
    EXPECT_EQ(c[3].size, 8);
    // Both margin texts turned a quarter, drawn from the new origin.
    const struct {
        float y;
        std::string text;
    } turned[] = {{27, "Aut.INAIL n.12 del 1/2/11"},
                  {22, "Data e firma di ricevuta e quietanza" + std::string(49, '_')}};
    // Each margin text takes three calls starting at index 4: a space turned 90 degrees at x 1.5,
    // the text at that space's origin and the closing endspace.
    for (int k = 0; k < 2; ++k) {
        const Call& space = c[4 + 3 * k];
        EXPECT_EQ(space.op, "space");
        EXPECT_EQ(space.x, 1.5f);
        EXPECT_EQ(space.y, turned[k].y);
        EXPECT_EQ(space.angle, 90);
        const Call& text = c[5 + 3 * k];
        EXPECT_TRUE(text.turned);
        EXPECT_EQ(text.x, 0);
        EXPECT_EQ(text.y, 0);
        EXPECT_EQ(text.text, turned[k].text);
        EXPECT_EQ(text.size, 8);
        EXPECT_EQ(c[6 + 3 * k].op, "endspace");
    }
    // The 36-character phrase plus 49 underscores gives 85.
    EXPECT_EQ(turned[1].text.size(), 85u);
    EXPECT_EQ(c.back().op, "end");
    // Every plain text call on the page has align 1.
    for (const Call& call : c)
        if (call.op == "text") {
            EXPECT_EQ(call.align, 1) << call.text;
        }
}

TEST(PayslipPage, TextsStandAtTheirPlaces) {
    RecordingCanvas canvas;
    const HeaderFields h = Header();
    PayslipPages pages(canvas, kTemplate, ',', h);
    const EmployeeFields e = Employee("Rossi Fabrizio", -12.5);
    pages.EmployeePage(e);

    // The company name is drawn in 9 points, larger than the 8-point font set at the start.
    EXPECT_EQ(canvas.TextAt(2.9f, 1.2f), h[1]);
    EXPECT_EQ(canvas.TextsAt(2.9f, 1.2f)[0]->size, 9);
    EXPECT_EQ(canvas.TextAt(12.7f, 5.5f), "LUL-00426");
    EXPECT_EQ(canvas.TextsAt(12.7f, 5.5f)[0]->size, 7);
    EXPECT_EQ(canvas.TextAt(11.3f, 5.8f), "Roma sede legale    ");
    EXPECT_EQ(canvas.TextAt(8.7f, 2.3f), "Rossi Fabrizio");
    EXPECT_EQ(canvas.TextAt(15.4f, 2.3f), "168");
    EXPECT_EQ(canvas.TextAt(18.3f, 5.3f), "41");
    // Fields 22 and 23 are joined with a slash into one text.
    EXPECT_EQ(canvas.TextAt(9.4f, 5.2f), "026/168");
    // Amount pairs: label at 6.2, amount at 6.5; pairs 7 and 8 have the amount to the left.
    EXPECT_EQ(canvas.TextAt(1.9f, 6.2f), "Paga base");
    EXPECT_EQ(canvas.TextAt(2.4f, 6.5f), "  1650.00");
    EXPECT_EQ(canvas.TextAt(15.3f, 6.2f), "Ultima");
    EXPECT_EQ(canvas.TextAt(15.0f, 6.5f), "     0.004");
    EXPECT_EQ(canvas.TextsAt(15.0f, 6.5f)[0]->size, 7);
    EXPECT_EQ(canvas.TextAt(17.5f, 6.2f), "Totale paga");
    // The pay total keeps '.' even though ',' was passed, while the page totals below use ','.
    EXPECT_EQ(canvas.TextAt(17.9f, 6.5f), "   1732.5");  // 1650 + 82.5 + 0.004, rounded
    // Pay rows from 7.8 to 16.5, every one drawn.
    EXPECT_EQ(canvas.TextAt(1.9f, Row(1)), "001");
    EXPECT_EQ(canvas.TextAt(16.3f, Row(1)), "  1650.00");
    EXPECT_EQ(canvas.TextAt(12.9f, Row(30)), "    22.40");
    EXPECT_EQ(canvas.TextAt(1.9f, Row(30)), "050");
    EXPECT_EQ(canvas.TextAt(2.9f, Row(17)), "");
    EXPECT_NEAR(Row(30), 16.5f, 1e-5);
    // Day cells: day 1 at 2.2, 25.6; day 31 at 15.3, 26.8.
    EXPECT_EQ(canvas.TextAt(15.3f, 26.8f), " 7.50");
    EXPECT_EQ(canvas.TextAt(2.2f, 25.6f), "");
    // The IPSEMA amount stands twice and counts nowhere.
    EXPECT_EQ(canvas.TextAt(6.8f, 18.2f), "    11.00");
    EXPECT_EQ(canvas.TextAt(10.6f, 25.3f), "    11.00");
    // Deductions are repeated in the deductions column.
    EXPECT_EQ(canvas.TextAt(12.9f, 18.5f), "   159.22");
    EXPECT_EQ(canvas.TextAt(2.9f, 20.9f), "Addiz. regionale");
    EXPECT_EQ(canvas.TextAt(12.9f, 20.9f), "    18.30");
    // Net pay in 12 points.
    EXPECT_EQ(canvas.TextAt(15.4f, 23.7f), "  1234.00");
    EXPECT_EQ(canvas.TextsAt(15.4f, 23.7f)[0]->size, 12);
    EXPECT_EQ(canvas.TextAt(4.0f, 24.0f), "2026");
    // Page totals: deductions 22.40 + 159.22 + 211.85 + 12.5 + 5 + 18.30; earnings 1650 + 82.5.
    EXPECT_EQ(canvas.TextAt(13.6f, 22.6f), "429,27");
    EXPECT_EQ(canvas.TextAt(17.1f, 22.6f), "1732,5");
    // Every text of the page: 180 row texts and 31 day cells among them.
    EXPECT_EQ(canvas.Count("text"), 321);
}

TEST(PayslipPage, IrpefAdjustmentBySign) {
    struct Case {
        double value;
        const char* label;
        const char* at129;  // text at 12.9 on the adjustment line, "" when none
        int textsOnLine;
        double deductions, earnings;  // of the page beyond the fixed ones
    } cases[] = {
        {-12.5, "CONG.IRPEF A DEBITO", "     12.5", 2, 12.5, 0},
        {0, "CONG.IRPEF A DEBITO", "        0", 2, 0, 0},
        {25, "CONG.IRPEF A CREDITO", "", 3, 0, 25},
    };
    // These sums are the page's deductions and earnings without the adjustment; each case adds its
    // own part.
    const double fixedDeductions = 22.40 + 159.22 + 211.85 + 5 + 18.30, fixedEarnings = 1732.5;
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        const HeaderFields h = Header();
        // '.' is passed here, so the expected totals are built with the same separator.
        PayslipPages pages(canvas, kTemplate, '.', h);
        pages.EmployeePage(Employee("X", c.value));
        SCOPED_TRACE(c.value);
        EXPECT_EQ(canvas.TextAt(2.9f, 20.0f), c.label);
        // A negative or zero adjustment draws its magnitude at 12.9 in the deductions column and
        // nothing at 6.8. A positive one draws the field text at 6.8 and at 16.3, giving three
        // texts on the line instead of two.
        if (*c.at129) {
            EXPECT_EQ(canvas.TextAt(12.9f, 20.0f), c.at129);
            EXPECT_TRUE(canvas.TextsAt(6.8f, 20.0f).empty());
        } else {
            EXPECT_EQ(canvas.TextAt(6.8f, 20.0f), "    25.00");
            EXPECT_EQ(canvas.TextAt(16.3f, 20.0f), "    25.00");
        }
        int onLine = 0;
        // Texts are counted by exact y, 20.0, which is the adjustment line.
        for (const Call& call : canvas.calls) onLine += call.op == "text" && call.y == 20.0f;
        EXPECT_EQ(onLine, c.textsOnLine);
        EXPECT_EQ(canvas.TextAt(13.6f, 22.6f),
                  printers::NumberText(fixedDeductions + c.deductions, '.'));
        EXPECT_EQ(canvas.TextAt(17.1f, 22.6f),
                  printers::NumberText(fixedEarnings + c.earnings, '.'));
        // The totals array keeps the signed adjustment at index 12, whichever column it was drawn
        // in.
        EXPECT_DOUBLE_EQ(pages.totals()[12], c.value);
    }
}

TEST(PayslipPage, BordataOnlyWhenField21IsOne) {
    struct Case {
        const char* field21;
        bool printed;
    } cases[] = {{"01", true}, {"1 ", true}, {"2 ", false}, {"  ", false}, {"", false}};
    for (const auto& c : cases) {
        RecordingCanvas canvas;
        HeaderFields h = Header();
        h[21] = c.field21;
        PayslipPages pages(canvas, kTemplate, ',', h);
        pages.EmployeePage(Employee("X", 0));
        if (c.printed)
            EXPECT_EQ(canvas.TextAt(4.1f, 5.3f), "Bordata 05") << c.field21;
        else
            EXPECT_TRUE(canvas.TextsAt(4.1f, 5.3f).empty()) << c.field21;
    }
}

TEST(PayslipSummary, TotalsOverTheEmployeesPrinted) {
    RecordingCanvas canvas;
    const HeaderFields h = Header();
    PayslipPages pages(canvas, kTemplate, ',', h);
    EmployeeFields first = Employee("Primo", -12.5), second = Employee("Secondo", 25);
    second[11] = "    42";
    second[10] = "M00002";
    second[281] = "     9.99";
    pages.EmployeePage(first);
    pages.EmployeePage(second);
    // The recorded calls are cleared, so the checks below see only the summary page.
    canvas.calls.clear();
    pages.SummaryPage(second, 2);

    // No signature text on the summary, the INAIL text still turned.
    int turned = 0;
    for (const Call& call : canvas.calls) turned += call.turned;
    // Only the INAIL margin text is turned; the signature text is left out.
    EXPECT_EQ(turned, 1);
    EXPECT_EQ(canvas.TextAt(12.1f, 5.3f), "M00002");  // the last employee's field 10
    EXPECT_EQ(canvas.TextAt(13.1f, 25.2f), "01/05/26");
    EXPECT_EQ(canvas.TextAt(5.0f, 22.8f), "CEDOLINO RIEPILOGATIVO");
    EXPECT_EQ(canvas.TextsAt(5.0f, 22.8f)[0]->size, 10);
    EXPECT_EQ(canvas.TextAt(5.0f, 23.2f), "CEDOLINI EMESSI N. 2");
    // The page number is the last employee's field 11 plus one: 42 + 1 = 43.
    EXPECT_EQ(canvas.TextAt(18.3f, 5.1f), "43");
    EXPECT_EQ(canvas.TextAt(2.9f, 17.0f), "IMPONIBILE PREVID.");
    // Field 262 summed over both employees: 1732.50 * 2 = 3465.
    EXPECT_EQ(canvas.TextAt(7.2f, 17.0f), " 3465,00");
    EXPECT_EQ(canvas.TextAt(7.4f, 17.3f), "318,44");  // RIT.PREVIDENZIALI, twice 159.22
    // -12.5 + 25 = 12.5 is positive, so the credit label is drawn with 12,5.
    EXPECT_EQ(canvas.TextAt(2.9f, 18.8f), "CONG.IRPEF A CREDITO");  // -12.5 + 25 > 0
    EXPECT_EQ(canvas.TextAt(7.4f, 18.8f), "12,5");
    EXPECT_EQ(canvas.TextAt(2.9f, 19.7f), "Addiz. regionale");
    EXPECT_EQ(canvas.TextAt(7.4f, 19.7f), "36,6");
    // Company deductions and earnings: the sum of both pages' totals.
    const double d1 = 22.40 + 159.22 + 211.85 + 12.5 + 5 + 18.30, d2 = d1 - 12.5;
    EXPECT_EQ(canvas.TextAt(13.6f, 22.6f), printers::NumberText(d1 + d2, ','));
    EXPECT_EQ(canvas.TextAt(17.1f, 22.6f), printers::NumberText(1732.5 * 2 + 25, ','));
    // Field 276 summed over both pages: 1234 * 2 = 2468, drawn with '.' and in 12 points.
    EXPECT_EQ(canvas.TextAt(15.9f, 23.7f), " 2468.00");
    EXPECT_EQ(canvas.TextsAt(15.9f, 23.7f)[0]->size, 12);
    // Field 281 is taken from the last employee only, while fields 279 and 280 are summed: 128.33
    // * 2 = 256.66 and 119.72 * 2 = 239.44.
    EXPECT_EQ(canvas.TextAt(5.8f, 24.0f), "     9.99");
    EXPECT_EQ(canvas.TextAt(8.3f, 24.0f), "256,66");
    EXPECT_EQ(canvas.TextAt(10.7f, 24.0f), "239,44");
    EXPECT_EQ(canvas.calls.back().op, "end");
}

TEST(PayslipSummary, PrevidentialTotalWithCentsGetsNoSecondFraction) {
    RecordingCanvas canvas;
    PayslipPages pages(canvas, kTemplate, ',', Header());
    EmployeeFields first = Employee("Primo", 0), second = Employee("Secondo", 0);
    second[262] = "  1732.57";
    pages.EmployeePage(first);
    pages.EmployeePage(second);
    canvas.calls.clear();
    pages.SummaryPage(second, 2);
    // 1732.50 + 1732.57 = 3465.07; the text carries that one fraction with '.', while a whole sum
    // gets ",00" as in the test above.
    EXPECT_EQ(canvas.TextAt(7.2f, 17.0f), " 3465.07");
}

TEST(PayslipSummary, WithoutEmployeesShowsZeros) {
    RecordingCanvas canvas;
    const HeaderFields h = Header();
    PayslipPages pages(canvas, kTemplate, ',', h);
    pages.SummaryPage(EmployeeFields{}, 0);
    EXPECT_EQ(canvas.Count("page"), 1);
    EXPECT_EQ(canvas.TextAt(5.0f, 23.2f), "CEDOLINI EMESSI N. 0");
    // A blank field 11 reads as 0, so the summary is page 0 + 1 = 1.
    EXPECT_EQ(canvas.TextAt(18.3f, 5.1f), "1");
    EXPECT_EQ(canvas.TextAt(2.9f, 18.8f), "CONG.IRPEF A DEBITO");
    // With no pages, the adjustment is 0 and takes the debit label, and the company totals are 0.
    EXPECT_EQ(canvas.TextAt(13.6f, 22.6f), "0");
    EXPECT_EQ(canvas.TextAt(15.9f, 23.7f), " 0.00");
}

// Hand-made amounts whose sums overflow: a total that is not finite has no text, so the statement
// that draws it fails and names the total and its page; every other text is drawn as always. One
// case for every amount field that is summed, on two employees.
TEST(PayslipTotals, TotalsThatAreNotFiniteFailTheirStatementOnly) {
    using Fields = std::vector<std::pair<int, const char*>>;
    struct Case {
        std::string what;
        Fields first, second;  // fields set on each employee
        std::vector<std::string> failures;
    };
    // The lambda builds the expected failure text for a total on an employee page, naming the
    // employee by number and by name.
    auto onPage = [](int employee, const std::string& total) {
        return "6 Overflow (" + total + " del dipendente " + std::to_string(employee) +
               (employee == 1 ? " \"Primo\")" : " \"Secondo\")");
    };
    auto onSummary = [](const std::string& total) {
        return "6 Overflow (" + total + " del cedolino riepilogativo)";
    };
    // 9E307 on two pages sums to 1.8e308, beyond the largest double, although each page alone
    // stays finite.
    const char* const big = "    9E307";  // twice over the largest double
    const char* const minusBig = "   -9E307";
    std::vector<Case> cases;
    // The pay total overflows as it is rounded (times 1000).
    for (int k = 1; k <= 8; ++k) {
        // Pair k has its amount in field 202 + 2k, and both employees fail their own pay total. No
        // company pay total exists, so the summary does not fail.
        const Fields amount = {{202 + 2 * k, "  1.8E306"}};
        cases.push_back({"pay amount of pair " + std::to_string(k),
                         amount,
                         amount,
                         {onPage(1, "Totale paga"), onPage(2, "Totale paga")}});
    }
    // Field 210 is the amount of pair 4, set on the first employee only, so only that page fails.
    cases.push_back({"negative pay amount", {{210, " -1.8E306"}}, {}, {onPage(1, "Totale paga")}});
    // Each pay row, in both employees: the company's earnings or deductions overflow.
    for (int i = 1; i <= 30; ++i) {
        // Row i keeps earnings in field 22 + 6i and deductions in field 23 + 6i. Each page stays
        // finite, and only the company total overflows.
        const Fields earnings = {{22 + 6 * i, big}}, deductions = {{23 + 6 * i, big}};
        cases.push_back({"earnings of row " + std::to_string(i),
                         earnings,
                         earnings,
                         {onSummary("totale competenze")}});
        cases.push_back({"deductions of row " + std::to_string(i),
                         deductions,
                         deductions,
                         {onSummary("totale trattenute")}});
    }
    // The figures of the tax block and the foot, summed into the company's totals.
    const struct {
        int field;
        const char* value;
        std::vector<std::string> totals;
    } figures[] = {
        {262, big, {"IMPONIBILE PREVID."}},
        {266, big, {"RIT.PREVIDENZIALI", "totale trattenute"}},
        {267, big, {"IMPONIBILE FISCALE"}},
        {268, big, {"IRPEF LORDA"}},
        {269, big, {"DETRAZIONI"}},
        {270, big, {"IRPEF NETTA", "totale trattenute"}},
        {271, big, {"CONG.IRPEF", "totale competenze"}},
        {271, minusBig, {"CONG.IRPEF", "totale trattenute"}},
        {273, big, {"IMPONIB.TFR/TASS.SEP."}},
        {274, big, {"IRPEF TFR/TASS.SEP.", "totale trattenute"}},
        {253, big, {"totale del campo 253", "totale trattenute"}},
        {255, big, {"totale del campo 255", "totale trattenute"}},
        {257, big, {"totale del campo 257", "totale trattenute"}},
        {276, big, {"totale del campo 276"}},
        {279, big, {"totale del campo 279"}},
        {280, big, {"totale del campo 280"}},
    };
    // Each figure is set on both employees, so each page stays finite and only the summary totals
    // named in the table fail.
    for (const auto& f : figures) {
        Case c{"field " + std::to_string(f.field) + " at " + f.value,
               {{f.field, f.value}},
               {{f.field, f.value}},
               {}};
        for (const std::string& total : f.totals) c.failures.push_back(onSummary(total));
        cases.push_back(c);
    }
    // Two amounts of one page overflow its own total, and the company's with it.
    cases.push_back({"two earnings of one page",
                     {{28, big}, {34, big}},
                     {},
                     {onPage(1, "totale competenze"), onSummary("totale competenze")}});
    cases.push_back({"two deductions of one page",
                     {{29, big}, {203, big}},
                     {},
                     {onPage(1, "totale trattenute"), onSummary("totale trattenute")}});
    // Deductions overflowing upwards on one page and downwards on the other: the company's sum
    // of the two is not a number.
    cases.push_back({"infinities of both signs",
                     {{266, big}, {270, big}},
                     {{266, minusBig}, {270, minusBig}},
                     {onPage(1, "totale trattenute"), onPage(2, "totale trattenute"),
                      onSummary("totale trattenute")}});

    // The lambda draws two employee pages and the summary with the given fields set, and returns
    // the canvas with every recorded call.
    auto draw = [](const Fields& first, const Fields& second) {
        RecordingCanvas canvas;
        PayslipPages pages(canvas, kTemplate, ',', Header());
        EmployeeFields a = Employee("Primo", -12.5), b = Employee("Secondo", 25);
        for (const auto& [field, value] : first) a[static_cast<std::size_t>(field)] = value;
        for (const auto& [field, value] : second) b[static_cast<std::size_t>(field)] = value;
        pages.EmployeePage(a);
        pages.EmployeePage(b);
        pages.SummaryPage(b, 2);
        return canvas;
    };
    // The same fields holding 1 with the amount's sign draw every text, each total among them.
    auto small = [](Fields fields) {
        for (auto& field : fields)
            field.second = std::string(field.second).find('-') == std::string::npos ? "1" : "-1";
        return fields;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The baseline count comes from the same fields with small values, so each case is
        // compared against its own layout.
        const int texts = draw(small(c.first), small(c.second)).Count("text");
        const RecordingCanvas canvas = draw(c.first, c.second);
        std::vector<std::string> failures;
        for (const Call& call : canvas.calls)
            if (call.op == "failed") failures.push_back(call.text);
        EXPECT_EQ(failures, c.failures);
        // Each failing total removes exactly one text and nothing else.
        EXPECT_EQ(canvas.Count("text"), texts - static_cast<int>(c.failures.size()));
        // Three end calls show that both employee pages and the summary were finished despite the
        // failures.
        EXPECT_EQ(canvas.Count("end"), 3);
        EXPECT_EQ(canvas.calls.back().op, "end");
    }
}

// A field holding a number too large for a double fails the statement that reads it, named by
// the field and its page, and every total made from it fails too: no figure is printed without
// it, and no field is read as 0. A figure that is only printed is never read.
TEST(PayslipFields, NumberTooLargeForADoubleFailsWhereItIsRead) {
    auto onPage = [](int employee, const std::string& figure) {
        return "6 Overflow (" + figure + " del dipendente " + std::to_string(employee) +
               (employee == 1 ? " \"Primo\")" : " \"Secondo\")");
    };
    auto onSummary = [](const std::string& figure) {
        return "6 Overflow (" + figure + " del cedolino riepilogativo)";
    };
    const struct {
        int employee;
        int field;
        const char* text;
        std::vector<std::string> failures;
        // The count is of missing texts, not of failures. In the first case, "campo 204" and the
        // pay total both fail, yet only the pay total's text is missing.
        int undrawn;  // texts that the failures leave out
    } cases[] = {
        {1, 204, "    1E999", {onPage(1, "campo 204"), onPage(1, "Totale paga")}, 1},
        {2, 218, "  -1E+999", {onPage(2, "campo 218"), onPage(2, "Totale paga")}, 1},
        {1,
         28,
         "  7.9E309",
         {onPage(1, "campo 28"), onPage(1, "totale competenze"), onSummary("totale competenze")},
         2},
        {2,
         203,
         "    1E999",
         {onPage(2, "campo 203"), onPage(2, "totale trattenute"), onSummary("totale trattenute")},
         2},
        {1, 262, "    1E999", {onPage(1, "campo 262"), onSummary("IMPONIBILE PREVID.")}, 1},
        {1, 263, "    1E999", {}, 0},
        {2,
         266,
         "    1E999",
         {onPage(2, "campo 266"), onPage(2, "totale trattenute"), onSummary("RIT.PREVIDENZIALI"),
          onSummary("totale trattenute")},
         3},
        {2,
         271,
         "    1E999",
         {onPage(2, "campo 271"), onPage(2, "totale competenze"), onSummary("CONG.IRPEF"),
          onSummary("totale competenze")},
         3},
        {1,
         271,
         "   -1E999",
         {onPage(1, "campo 271"), onPage(1, "CONG.IRPEF"), onPage(1, "totale trattenute"),
          onSummary("CONG.IRPEF"), onSummary("totale trattenute")},
         4},
        {2,
         257,
         "    1E999",
         {onPage(2, "campo 257"), onPage(2, "totale trattenute"), onSummary("totale del campo 257"),
          onSummary("totale trattenute")},
         3},
        {1, 276, "    1E999", {onPage(1, "campo 276"), onSummary("totale del campo 276")}, 1},
        {2, 280, "    1E999", {onPage(2, "campo 280"), onSummary("totale del campo 280")}, 1},
        {1, 12, "1E999", {onPage(1, "campo 12")}, 1},
        {1, 11, " 1E999", {onPage(1, "campo 11"), onPage(1, "numero di pagina")}, 1},
        {2,
         11,
         " 1E999",
         {onPage(2, "campo 11"), onPage(2, "numero di pagina"), onSummary("numero di pagina")},
         2},
        {1, 204, "   1E-999", {}, 0},
    };
    // The lambda sets one field on one employee, then draws both pages and the summary.
    auto draw = [](int employee, int field, const char* text) {
        RecordingCanvas canvas;
        PayslipPages pages(canvas, kTemplate, ',', Header());
        EmployeeFields first = Employee("Primo", -12.5), second = Employee("Secondo", 25);
        (employee == 1 ? first : second)[static_cast<std::size_t>(field)] = text;
        pages.EmployeePage(first);
        pages.EmployeePage(second);
        pages.SummaryPage(second, 2);
        return canvas;
    };
    // Writing "Primo" into field 1 of the first employee changes nothing, so this is the count
    // with every figure readable.
    const int texts = draw(1, 1, "Primo").Count("text");
    for (const auto& c : cases) {
        SCOPED_TRACE("employee " + std::to_string(c.employee) + " field " +
                     std::to_string(c.field) + " " + c.text);
        const RecordingCanvas canvas = draw(c.employee, c.field, c.text);
        std::vector<std::string> failures;
        for (const Call& call : canvas.calls)
            if (call.op == "failed") failures.push_back(call.text);
        EXPECT_EQ(failures, c.failures);
        // A text of 1E-999 underflows to zero and fails nothing, and field 263 is never read, so
        // both cases keep every text.
        EXPECT_EQ(canvas.Count("text"), texts - c.undrawn);
        EXPECT_EQ(canvas.Count("end"), 3);
    }
}
