/*
 * Tests the severance-form printer from end to end. A fixture installs four PDF templates and
 * writes a file of 300-byte employee records. Each test runs tfr::RunSeverance and inspects the
 * PDF through word positions, pdftotext page text or raw content-stream bytes. Tests without the
 * fixture check two pure steps: template choice by year and the employer line. Other cases cover
 * the record count, an unwritable output, a missing template, errors on standard error, a disk
 * that fills mid-run and a record file cut during printing.
 */
#include "printers/tfr/severforms.h"

#include <gtest/gtest.h>

#include "../form_env.h"
#include "printers/tfr/severance_pages.h"
#include "printers/tfr/severance_records.h"
#include "tests/support/file_size_limit.h"

namespace {

// The last field is a date whose year picks the template pair. The third employee leaves it empty,
// which falls back to the older pair.
struct Employee {
    std::string name, code, born, date;
};

// With the year rule traced in YearChoosesTheTemplatePair, only the first employee (year 2007)
// gets the newer pair: 2006 and the empty date both give the older one.
const Employee kEmployees[] = {
    {"Rossi-Mario", "RSSMRA70A01L219A", "01/01/1970", "15/06/2007"},
    {"Neri-Anna", "NRINNA75B41L219B", "01/02/1975", "31/12/2006"},
    {"Bruni-Ugo", "BRNUGO80C01L219C", "01/03/1980", ""},
};

// Each Put places a field at a fixed position in the record. Every record carries the same count
// text at position 139, and kind at 138 is the field that EmployerLine turns into the employer
// word.
TestRecord EmployeeRecord(const Employee& e, const std::string& count,
                          const std::string& kind = "1") {
    TestRecord r(300, '$');
    r.Put(2, e.name).Put(26, e.code).Put(42, e.born).Put(52, "Moncalieri").Put(76, "TO");
    r.Put(78, e.date).Put(88, "Officine Riunite Torinesi").Put(122, "09876543210").Put(138, kind);
    r.Put(139, count).Put(142, "999").Put(145, "Torino").Put(169, "Corso Dante 4").Put(191, "TO");
    r.Put(193, "carpenteria metallica");
    return r;
}

// SetUp leaves a valid run ready: four templates and three marked records whose count is "  3".
// Tests that need other records rewrite dipm.tmp through WriteRecords.
class Severforms : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        Templates({"mtfr101.pdf", "mtfr102.pdf", "mtfr201.pdf", "mtfr202.pdf"});
        WriteRecords("  3", 3);
    }
    // The employees argument must not exceed three, the size of kEmployees. The count text is
    // copied into every record, not only the first.
    void WriteRecords(const std::string& count, int employees) {
        std::vector<TestRecord> records;
        for (int i = 0; i < employees; ++i) records.push_back(EmployeeRecord(kEmployees[i], count));
        Records("dipm.tmp", records);
    }
    std::string Output() const { return Prog("TFR Officine R .pdf"); }
    // Extracts a single page (-f and -l equal) in layout mode and drops pdftotext's diagnostics,
    // so an empty result means no text rather than an error message.
    std::string PageText(int page) const {
        return Capture("pdftotext -layout -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " " + Quoted(Output()) + " - 2>/dev/null");
    }
};

}  // namespace

// Three employees give six pages in one file. The viewer is started once on that file and no
// message is shown.
TEST_F(Severforms, PrintsTwoPagesPerEmployeeOnThePairOfItsYear) {
    const auto result = tfr::RunSeverance();
    ASSERT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(result.outputPath, Output());
    EXPECT_EQ(result.employeesPrinted, 3);
    EXPECT_EQ(Files(Prog("")), (std::vector<std::string>{"TFR Officine R .pdf"}));
    EXPECT_EQ(Pages(Output()), 6);
    EXPECT_TRUE(QpdfClean(Output()));
    EXPECT_EQ(Viewed(), Output() + "\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    const auto words = Words(Output());
    for (int i = 0; i < 3; ++i) {
        const Employee& e = kEmployees[i];
        // Employee i owns pages 2i+1 and 2i+2: employee 0 gets pages 1–2, employee 1 pages 3–4,
        // employee 2 pages 5–6.
        const int first = 2 * i + 1;
        SCOPED_TRACE(e.name);
        const struct {
            double x, y;
            std::string text;
        } expected[] = {
            {3.9, 4.9, e.name},  {2.5, 5.8, "Moncalieri"}, {10.3, 5.8, e.born},
            {15.3, 5.8, e.code}, {3.1, 6.7, "la"},         {1.0, 7.4, "esercente"},
        };
        for (const auto& x : expected) {
            // WordAt finds the word drawn at these coordinates on the given page. A null result
            // means nothing was placed there.
            const Word* w = WordAt(words, first, x.x, x.y);
            ASSERT_NE(w, nullptr) << x.text << " at " << x.x << ", " << x.y;
            EXPECT_EQ(w->text, x.text);
        }
        // LineAt joins every word on the page at that height, so these check the whole assembled
        // employer and activity lines, not single words.
        EXPECT_EQ(LineAt(words, first, 6.7),
                  "la Societa' Officine Riunite Torinesi - Cod.Fiscale 09876543210");
        EXPECT_EQ(LineAt(words, first, 7.4),
                  "esercente carpenteria metallica in Torino Corso Dante 4(TO)");
        // The year chooses the pair; the date moves with it on the second page.
        const bool newer = i == 0;
        // The first-page title must appear exactly once: not missing, and not duplicated by a
        // template drawn twice.
        EXPECT_EQ(Occurrences(PageText(first), newer ? "MODELLO TFR/2" : "MODELLO TFR/1"), 1);
        EXPECT_EQ(Occurrences(PageText(first + 1), newer ? "TFR/2 - SEGUE" : "TFR/1 - SEGUE"), 1);
        // The third employee's empty date prints only blanks, so there is no word to find;
        // ContentStreamOperators checks that blank field instead.
        if (!e.date.empty()) {
            // The date's height follows the pair: 16.5 on the newer second page, 27.0 on the older
            // one, the same values TemplatesFor returns as dateY.
            const Word* date = WordAt(words, first + 1, 2.1, newer ? 16.5 : 27.0);
            ASSERT_NE(date, nullptr);
            EXPECT_EQ(date->text, e.date);
        }
    }
}

// Checks the exact operator bytes in the raw file, with \r between operators. The text matrix 1 0
// 0 -1 flips the y axis, so positions are measured downward like the coordinates used by WordAt.
TEST_F(Severforms, ContentStreamOperators) {
    ASSERT_EQ(tfr::RunSeverance().exitCode, 0) << ::testing::PrintToString(Messages());
    const std::string pdf = Read(Output());
    const std::string font = "CourierNew,Bold 10 Tf \r1 0 0 -1 ";
    // Field 4 with field 5 in brackets, blanks kept; the empty date of the third employee.
    EXPECT_EQ(Occurrences(pdf, font + Pt(2.5) + " " + Pt(5.8) + " Tm\r(Moncalieri" +
                                   std::string(14, ' ') + "  \\(TO\\)) Tj\rET"),
              3);
    // The third employee's empty date is drawn as ten blanks at the older pair's date height.
    EXPECT_EQ(Occurrences(pdf, font + Pt(2.1) + " " + Pt(27.0) + " Tm\r(" + std::string(10, ' ') +
                                   ") Tj\rET"),
              1);
    EXPECT_EQ(Occurrences(pdf, font + Pt(2.1) + " " + Pt(16.5) + " Tm\r(15/06/2007) Tj\rET"), 1);
    // Black is set on each employee's first page and stays for the second: every text is black.
    EXPECT_EQ(Occurrences(pdf, "0 0 0 rg\rBT\r"), 3 * (6 + 1));
    // Four form objects for six pages: each of the four templates is embedded once, however many
    // pages draw it.
    EXPECT_EQ(Occurrences(pdf, "/Subtype /Form"), 4);
}

// The date sits at index 77 of a blank 300-character record. The cases show that the year is taken
// from characters 7–10 and read as a number: a year of 2007 or more picks the newer pair. A short
// date such as "1/1/2010" gives "10" and the older pair, while blanks, letters, spaced digits and
// an empty date also fall back to it.
TEST(SeveranceRecords, YearChoosesTheTemplatePair) {
    const struct {
        const char* date;
        bool newer;
    } cases[] = {
        {"31/12/2006", false}, {"01/01/2007", true},  {"", false},         {"  /  /    ", false},
        {"xx/xx/abcd", false}, {"31/12/9999", true},  {"1/1/2010", false},  // characters 7-10: "10"
        {"01/01/1990", false}, {"01/01/ 2 0", false},
        // Years at the edges of a double are compared like any other.
        {"01/01/9E99", true},  {"01/01/-9E9", false},
    };
    for (const auto& c : cases) {
        std::string record(300, ' ');
        // An empty date replaces nothing, so the record stays all blanks.
        record.replace(77, std::strlen(c.date), c.date);
        const auto pair = tfr::TemplatesFor(tfr::CutEmployee(record));
        EXPECT_STREQ(pair.first, c.newer ? "mtfr201.pdf" : "mtfr101.pdf") << c.date;
        EXPECT_STREQ(pair.second, c.newer ? "mtfr202.pdf" : "mtfr102.pdf") << c.date;
        EXPECT_EQ(pair.dateY, c.newer ? 16.5f : 27.0f) << c.date;
    }
}

// Only "1" in field 9 gives the company word. A blank, "2" or an empty field gives the other word.
// Field 7 loses its trailing blanks, field 8 keeps its own, and "la" is followed by two blanks.
TEST(SeveranceRecords, EmployerWordByField9) {
    for (const auto& [kind, word] :
         std::vector<std::pair<std::string, std::string>>{{"1", "la  Societa' "},
                                                          {" ", "la  Ditta "},
                                                          {"2", "la  Ditta "},
                                                          {"", "la  Ditta "}}) {
        // The table holds kLastField + 1 entries so that index kLastField exists. Fields not set
        // here stay empty.
        printers::FieldTable e(tfr::kLastField + 1);
        e[7] = "Bar Roma   ";
        e[8] = "X ";
        e[9] = kind;
        EXPECT_EQ(tfr::EmployerLine(e), word + "Bar Roma - Cod.Fiscale X ") << "[" << kind << "]";
    }
}

// Each case rewrites the records and runs again. The count ends the list when the next record's
// number exceeds it, and an unmarked record ends it earlier. A count that is blank, negative,
// beyond the file's records or beyond 16 bits is refused with one message and no document.
TEST_F(Severforms, RecordListEndsByCountOrMarkAndABadCountPrintsNothing) {
    const struct {
        const char* what;
        const char* count;
        int records;
        int unmarked;  // record number without "$", 0 none
        int pages;     // -1: refused, one line, no document
        const char* refusal;
    } cases[] = {
        {"count 3", "  3", 3, 0, 6, nullptr},
        {"count 0 prints record 1", "  0", 3, 0, 2, nullptr},
        // The count is compared with the next record's number: a fraction never adds a record.
        {"count 3.5 with three records", "3.5", 3, 0, 6, nullptr},
        {"count 2.6: records 1 and 2", "2.6", 3, 0, 4, nullptr},
        {"count 2.6 with two records", "2.6", 2, 0, 4, nullptr},
        {"count 2.4: records 1 and 2", "2.4", 3, 0, 4, nullptr},
        {"count 0.5 prints record 1", "0.5", 3, 0, 2, nullptr},
        {"record 2 unmarked", "  3", 3, 2, 2, nullptr},
        {"record 1 unmarked: one empty page", "  3", 3, 1, 1, nullptr},
        {"count blank", "   ", 3, 0, -1, "Numero dei dipendenti non valido"},
        {"count negative", " -1", 3, 0, -1, "Numero dei dipendenti non valido"},
        {"count beyond the file", "  5", 3, 0, -1,
         "contiene 3 record, l'intestazione ne annuncia 5"},
        {"count as 1E1 beyond the file", "1E1", 2, 0, -1,
         "contiene 2 record, l'intestazione ne annuncia 10"},
        {"count 9E9 beyond 16 bits", "9E9", 3, 0, -1, "Errore 6: Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and the earlier output are cleared so each case judges only its own run.
        messages_->shown.clear();
        std::filesystem::remove(Output());
        WriteRecords(c.count, c.records);
        if (c.unmarked) UnmarkRecord("dipm.tmp", c.unmarked, 300);
        const auto result = tfr::RunSeverance();
        if (c.pages < 0) {
            ExpectRefused(result, Output(), c.refusal);
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Pages(Output()), c.pages);
        const std::string text = Text(Output());
        // No employee's code may appear twice, so a record is never printed more than once.
        for (const Employee& e : kEmployees) EXPECT_LE(Occurrences(text, e.code), 1) << e.code;
    }
}

TEST_F(Severforms, UnwritableOutputStartsNoViewer) {
    // A plain file takes the place of the program folder, so the document cannot be written there.
    std::filesystem::remove_all(Prog(""));
    Write(root_ + "/prog", "not a folder");
    const auto result = tfr::RunSeverance();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(MessagesContaining("Impossibile scrivere il documento "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Severforms, MissingTemplateLeavesTheTextsAndSaysSo) {
    // Removing the older pair's second-page template still yields six pages with their texts. One
    // message names the missing file, and templateMissing reports it.
    std::filesystem::remove(Qorm("formbank/mtfr102.pdf"));
    const auto result = tfr::RunSeverance();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.templateMissing);
    EXPECT_EQ(MessagesContaining("Modello non disponibile"), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(MessagesContaining("mtfr102.pdf"), 1);
    EXPECT_EQ(Pages(Output()), 6);
    // The second employee's date is still drawn, on the page whose template is missing.
    EXPECT_EQ(Occurrences(Text(Output()), "31/12/2006"), 1);
}

// Runs the built program. With an empty record file the second run fails and prints exactly one
// line on standard error.
TEST_F(Severforms, ProgramReportsOnStandardError) {
    std::string err;
    EXPECT_EQ(RunProgram("severforms", err), 0) << err;
    EXPECT_EQ(Pages(Output()), 6);
    Write(Qorm("dipm.tmp"), "");
    EXPECT_NE(RunProgram("severforms", err), 0);
    EXPECT_EQ(Occurrences(err, "\n"), 1) << err;
    EXPECT_NE(err.find("Errore di lettura tipo "), std::string::npos) << err;
}

TEST_F(Severforms, FailureHalfWayLeavesNoPartialFileAndStartsNoViewer) {
    // The disk fills after the first pages of a hundred employees: the run stops with one line, the
    // previous document stays as it was, nothing else is left in the folder and the viewer is not
    // started.
    Write(Output(), "previous document");
    // A hundred records cycle through the three employees with a count of 100, so the document
    // grows well past the size limit below.
    std::vector<TestRecord> records;
    for (int i = 0; i < 100; ++i) records.push_back(EmployeeRecord(kEmployees[i % 3], "100"));
    Records("dipm.tmp", records);
    // Declared outside the block so the result outlives the size limit, which is lifted when
    // `full` goes out of scope.
    printers::RunResult result;
    {
        // Past the writer's buffer, so the failure comes while pages are drawn.
        testsupport::FileSizeLimit full(20000);
        result = tfr::RunSeverance();
    }
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(MessagesContaining("Stampa interrotta, documento non scritto: "), 1)
        << ::testing::PrintToString(Messages());
    // The earlier file keeps its bytes and the folder holds only it, so the failed run left
    // neither a replaced document nor a partial file.
    EXPECT_EQ(Read(Output()), "previous document");
    EXPECT_EQ(Files(Prog("")).size(), 1u) << ::testing::PrintToString(Files(Prog("")));
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Severforms, RecordFileCutWhilePrintingKeepsThePreviousDocument) {
    // The shared helper cuts dipm.tmp at record 2 (records of 300 bytes) while printing runs, and
    // checks that the earlier output survives.
    ExpectCutWhilePrintingKeepsThePrevious([] { return tfr::RunSeverance(); }, "dipm.tmp", 2, 300,
                                           Output());
}
