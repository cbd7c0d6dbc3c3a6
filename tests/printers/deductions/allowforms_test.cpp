/*
 * Runs deductions::RunDeclarations over alwm.tmp, a header record followed by one record per
 * employee, and checks the PDF it writes. The tests look at each page's words at given cm
 * positions, the exact content-stream operators, where the employee list stops, refusals and their
 * messages, and what happens when the output folder or template cannot be used. FormEnv gives
 * every test its own template and records, so a test can rewrite them before running the printer.
 */
#include "printers/deductions/allowforms.h"

#include <gtest/gtest.h>

#include "../form_env.h"

namespace {

// The header: company, last employee record, year, date.
TestRecord Header(const std::string& lastRecord) {
    // Positions are 1-based; the field at 36 is the number of the last record, the header being
    // record 1, so "  4" covers records 2 to 4.
    TestRecord r(1200);
    r.Put(2, "Ferramenta").Put(36, lastRecord).Put(39, "2026").Put(43, "31/01/2026");
    return r;
}

struct Employee {
    std::string name, code, place, spouse, child, other;
};

TestRecord EmployeeRecord(const Employee& e) {
    // The '$' argument sets these records apart from the header; the unmarked case blanks the
    // first byte of record 3 to end the list there.
    TestRecord r(1200, '$');
    r.Put(2, e.name).Put(26, e.code).Put(42, e.place).Put(66, "TO").Put(68, "01/02/1980");
    r.Put(78, "Via-Roma-1").Put(102, "TO").Put(122, "moncalieri");
    // The spouse block starts at 174 and the dependant blocks follow every 78 positions, so block
    // 2 starts at 252 and block 3 at 330, each with its kind mark at offset 63.
    r.Put(174, e.spouse).Put(174 + 24, "SPSCNG80A01L219X").Put(174 + 40, "Torino");
    // Block 2: a child; block 3: another dependant.
    r.Put(252, e.child)
        .Put(252 + 24, "FGLFGL10A01L219Y")
        .Put(252 + 40, "Chieri")
        .Put(252 + 63, "F");
    // Block 2 is marked F and so fills child row 1; block 3 is marked A and fills others row 1,
    // leaving every other row of both tables empty.
    r.Put(252 + 64, "01/03/2010").Put(252 + 74, "50").Put(252 + 76, "12");
    r.Put(330, e.other).Put(330 + 40, "Asti").Put(330 + 63, "A").Put(330 + 74, "99");
    return r;
}

const Employee kEmployees[] = {
    {"Rossi", "RSSMRA80B01L219A", "Torino", "Verdi", "Rossi-Luca", "Rossi-Nonna"},
    {"Neri", "NRINRI81B01L219B", "Pinerolo", "Gialli", "Neri-Anna", "Neri-Zio"},
    {"Bruni", "BRNBRN82B01L219C", "Ivrea", "Blu", "Bruni-Ugo", "Bruni-Avo"},
};

class Allowforms : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        Templates({"det.pdf"});
        // Three employees under count 4, which are records 2, 3 and 4.
        WriteRecords("  4", 3);
    }
    void WriteRecords(const std::string& lastRecord, int employees) {
        std::vector<TestRecord> records{Header(lastRecord)};
        for (int i = 0; i < employees; ++i) records.push_back(EmployeeRecord(kEmployees[i]));
        Records("alwm.tmp", records);
    }
    std::string Output() const { return Prog("COPIEPDF/Detrazioni Ferramenta .pdf"); }
};

}  // namespace

TEST_F(Allowforms, PrintsOnePagePerEmployeeAndOpensIt) {
    const auto result = deductions::RunDeclarations();
    ASSERT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(result.outputPath, Output());
    EXPECT_EQ(result.employeesPrinted, 3);
    EXPECT_EQ(Files(Prog("COPIEPDF")), (std::vector<std::string>{"Detrazioni Ferramenta .pdf"}));
    EXPECT_EQ(Pages(Output()), 3);
    EXPECT_TRUE(QpdfClean(Output()));
    // Viewed() holds one line per path handed to the viewer, so the document is opened exactly
    // once.
    EXPECT_EQ(Viewed(), Output() + "\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    const auto words = Words(Output());
    for (int page = 1; page <= 3; ++page) {
        const Employee& e = kEmployees[page - 1];
        // Positions in cm: the address appears twice, the place from position 122 in capitals,
        // XXXX is fixed text, and the company and year come from the header on every page.
        const struct {
            double x, y;
            std::string text;
        } expected[] = {
            {3.5, 2.2, e.name},
            {13.4, 3.0, e.code},
            {3.5, 3.0, e.place},
            {9.8, 3.0, "TO"},
            {11.0, 3.0, "01/02/1980"},
            {3.5, 3.8, "Via-Roma-1"},
            {11.0, 3.8, "Via-Roma-1"},
            {16.4, 3.8, "TO"},
            {13.1, 3.4, "XXXX"},
            {3.5, 4.6, "Ferramenta"},
            {11.0, 4.6, "MONCALIERI"},
            {11.3, 6.3, "2026"},
            {2.6, 9.9, e.spouse},
            {2.6, 10.3, "Torino"},
            {13.1, 9.9, "SPSCNG80A01L219X"},
            {2.6, 12.3, e.child},
            {2.5, 12.7, "Chieri"},
            {8.6, 12.7, "50"},
            {9.2, 12.7, "01/03/2010"},
            {11.1, 12.3, "FGLFGL10A01L219Y"},
            {14.5, 12.3, "12"},
            {2.6, 17.8, e.other},
            {2.5, 18.2, "Asti"},
            {8.3, 18.2, "99"},
            {2.9, 26.9, "31/01/2026"},
        };
        for (const auto& x : expected) {
            const Word* w = WordAt(words, page, x.x, x.y);
            ASSERT_NE(w, nullptr) << page << ": " << x.text << " at " << x.x << ", " << x.y;
            EXPECT_EQ(w->text, x.text);
        }
    }
}

TEST_F(Allowforms, ContentStreamCarriesEmptyRowsAndTheFormsOperators) {
    ASSERT_EQ(deductions::RunDeclarations().exitCode, 0) << ::testing::PrintToString(Messages());
    const std::string pdf = Read(Output());
    // Counts one exact text object: bold Courier at the given size, a Tm that flips the y axis,
    // the string and ET; Pt turns cm into points.
    auto shown = [&](double x, double y, const std::string& size, const std::string& text) {
        return Occurrences(pdf, "CourierNew,Bold " + size + " Tf \r1 0 0 -1 " + Pt(x) + " " +
                                    Pt(y) + " Tm\r(" + text + ") Tj\rET");
    };
    // Each page: the name in 10 points, XXXX in 7, an empty sixth child row in 9.
    EXPECT_EQ(shown(3.5, 2.2, "10", "Rossi" + std::string(19, ' ')), 1);
    // XXXX once per page, so three times for three employees.
    EXPECT_EQ(shown(13.1, 3.4, "7", "XXXX"), 3);
    // Empty cells are still emitted: child row 6 at 11.5 + 0.8*6 = 16.3 and others row 2 at 17.4 +
    // 0.8*2 = 19.0 stay empty on all three pages, since each employee has one child and one other
    // dependant.
    EXPECT_EQ(shown(2.6, static_cast<float>(11.5 + 0.8 * 6), "9", ""), 3);
    EXPECT_EQ(shown(2.5, static_cast<float>(17.4 + 0.8 * 2), "9", ""), 3);
    // The template is stored as a single form object that the three pages share.
    EXPECT_EQ(Occurrences(pdf, "/Subtype /Form"), 1);
}

TEST_F(Allowforms, EmployeeListEndsAtTheMarkOrTheCountAndABadCountPrintsNothing) {
    const struct {
        const char* what;
        const char* lastRecord;
        int employees;  // records written after the header
        bool unmarked;  // record 3 without "$"
        int pages;      // -1: refused, one line, no document
        const char* refusal;
    } cases[] = {
        {"count 4: records 2-4", "  4", 3, false, 3, nullptr},
        {"count 3: records 2 and 3", "3", 3, false, 2, nullptr},
        {"record 3 unmarked ends the list", "  4", 3, true, 1, nullptr},
        {"count 1: no employee, one empty page", "  1", 3, false, 1, nullptr},
        // The record number is compared with the count: a fraction never adds a record.
        {"count 3.5: records 2 and 3", "3.5", 3, false, 2, nullptr},
        {"count 3.5 with records up to 3", "3.5", 2, false, 2, nullptr},
        {"count 2.6: record 2", "2.6", 3, false, 1, nullptr},
        {"count 2.4: record 2", "2.4", 3, false, 1, nullptr},
        {"count 0.5: no employee, one empty page", "0.5", 3, false, 1, nullptr},
        {"count beyond the file", "  9", 3, false, -1,
         "contiene 4 record, l'intestazione ne annuncia 9"},
        {"count blank", "   ", 3, false, -1, "Numero dei dipendenti non valido"},
        {"count not a number", "abc", 3, false, -1, "Numero dei dipendenti non valido"},
        {"count negative", " -4", 3, false, -1, "Numero dei dipendenti non valido"},
        {"count 9E9 beyond 16 bits", "9E9", 3, false, -1, "Errore 6: Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and the previous document are cleared on each pass, so a refused case can show
        // that it wrote nothing and said only its own line.
        messages_->shown.clear();
        std::filesystem::remove(Output());
        WriteRecords(c.lastRecord, c.employees);
        if (c.unmarked) {
            std::string bytes = Read(Qorm("alwm.tmp"));
            // Record 3 starts at byte 2*1200 = 2400; blanking that byte removes its mark, so the
            // list ends after record 2 and one page is printed.
            bytes[2 * 1200] = ' ';
            Write(Qorm("alwm.tmp"), bytes);
        }
        const auto result = deductions::RunDeclarations();
        if (c.pages < 0) {
            ExpectRefused(result, Output(), c.refusal);
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Pages(Output()), c.pages);
        const std::string text = Text(Output());
        // No child name appears twice, so no employee record is printed more than once whatever
        // the count.
        for (const Employee& e : kEmployees) EXPECT_LE(Occurrences(text, e.child), 1) << e.child;
    }
}

TEST_F(Allowforms, UnwritableOutputStartsNoViewer) {
    // A plain file named COPIEPDF stands where the output folder has to be.
    Write(Prog("COPIEPDF"), "not a folder");
    const auto result = deductions::RunDeclarations();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(MessagesContaining("Impossibile scrivere il documento "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Allowforms, MissingTemplateLeavesTheTextsAndSaysSo) {
    std::filesystem::remove(Qorm("formbank/det.pdf"));
    const auto result = deductions::RunDeclarations();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.templateMissing);
    EXPECT_EQ(MessagesContaining("Modello non disponibile"), 1);
    // The texts still print, XXXX on each of the three pages, but without the template its
    // DETRAZIONI heading is absent.
    EXPECT_EQ(Occurrences(Text(Output()), "XXXX"), 3);
    EXPECT_EQ(Occurrences(Text(Output()), "DETRAZIONI"), 0);
}

TEST_F(Allowforms, CompanyNameIsCleanedForTheFileName) {
    Records("alwm.tmp", {TestRecord(1200).Put(2, "A/B\\C:D*E?F").Put(36, "  1")});
    EXPECT_EQ(deductions::RunDeclarations().exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Files(Prog("COPIEPDF")), (std::vector<std::string>{"Detrazioni A_B_C_D_E_ .pdf"}));
}

TEST_F(Allowforms, ProgramReportsOnStandardError) {
    std::string err;
    EXPECT_EQ(RunProgram("allowforms", err), 0) << err;
    EXPECT_EQ(Pages(Output()), 3);
    // Count 7 against a file of four records is refused with exit code 1 and a single line on
    // standard error.
    WriteRecords("  7", 3);
    EXPECT_EQ(RunProgram("allowforms", err), 1);
    EXPECT_EQ(Occurrences(err, "\n"), 1) << err;
    EXPECT_NE(err.find("contiene 4 record, l'intestazione ne annuncia 7"), std::string::npos)
        << err;
}

// A count field holding ESC c would reset the operator's terminal if the line quoted it raw.
TEST_F(Allowforms, QuotedRecordBytesReachTheTerminalEscaped) {
    WriteRecords("\033c\a", 3);
    std::string err;
    EXPECT_EQ(RunProgram("allowforms", err), 1);
    // ESC and BEL from the record reach standard error as the four-character texts \x1B and \x07.
    EXPECT_EQ(err,
              "allowforms: Errore 2000: Numero dei dipendenti non valido nel file "
              "C:\\qorm\\alwm.tmp: \"\\x1Bc\\x07\"\n");
    EXPECT_EQ(err.find_first_of("\x1B\x07"), std::string::npos);
}

TEST_F(Allowforms, RecordFileCutWhilePrintingKeepsThePreviousDocument) {
    ExpectCutWhilePrintingKeepsThePrevious([] { return deductions::RunDeclarations(); }, "alwm.tmp", 3, 2400,
                                           Output());
}
