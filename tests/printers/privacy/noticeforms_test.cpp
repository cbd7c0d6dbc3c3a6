/*
 * Runs privacy::RunNotices on a FormEnv office, with two templates in the form bank and a header
 * record followed by employee records in NTCM.tmp. It checks the PDF's pages, word positions,
 * content-stream text, file name, viewer runs and messages. Direct tests of CutEmployee with
 * BirthLine and NameLine pin down how the printed lines are built. Other cases walk through header
 * counts and through failures: an unwritable folder, a missing template, a full disk and a record
 * file cut short. In the failure cases no viewer starts and any previous document is left as it
 * was.
 */
#include "printers/privacy/noticeforms.h"

#include <gtest/gtest.h>

#include "../form_env.h"
#include "printers/privacy/notice_records.h"
#include "tests/support/file_size_limit.h"

namespace {

// The header is 300 characters. The count goes at 197 and takes three characters in every case
// here, and the letter at 2 names the output file.
TestRecord Header(const std::string& count, const std::string& letter = "M") {
    TestRecord r(300);
    r.Put(2, letter).Put(3, "Mobilificio Brianza").Put(37, "11122233344").Put(53, "unused");
    r.Put(64, "Lissone").Put(88, "Via Carducci 7").Put(104, "fabbricazione mobili");
    r.Put(128, "Lissone, 2 marzo").Put(197, count).Put(200, "Il titolare").Put(237, "02/03/2026");
    return r;
}

struct Employee {
    std::string name, code, sex;
};

const Employee kEmployees[] = {
    {"Colombo Luigi", "CLMLGU70A01E617A", "0"},
    {"Brambilla Rosa", "BRMRSO72B41E617B", "1"},
    {"Sala Piero", "SLAPRI74C01E617C", "0"},
};

TestRecord EmployeeRecord(const Employee& e) {
    // Filled with '$' rather than blanks. The list-end test removes this mark from one record with
    // UnmarkRecord so the employee list ends there.
    TestRecord r(300, '$');
    // The character at 149 picks the birth word: "0" prints NATO and anything else prints NATA.
    r.Put(2, e.name).Put(42, "05/05/1970").Put(52, "Monza").Put(76, "MB").Put(78, e.code);
    r.Put(94, "Seregno").Put(118, "MB").Put(120, "Via Verdi 3").Put(144, "20831").Put(149, e.sex);
    return r;
}

class Noticeforms : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        Templates({"infop1.pdf", "infop2.pdf"});
        // Writing three employees under a count of 2 checks that the count, not the file, decides
        // how many are printed.
        WriteRecords("  2", 3);
    }
    void WriteRecords(const std::string& count, int employees) {
        std::vector<TestRecord> records{Header(count)};
        for (int i = 0; i < employees; ++i) records.push_back(EmployeeRecord(kEmployees[i]));
        Records("NTCM.tmp", records);
    }
    std::string Output() const { return Prog("PRIVACY M .pdf"); }
};

}  // namespace

TEST_F(Noticeforms, PrintsTwoPagesPerEmployeeInOrder) {
    const auto result = privacy::RunNotices();
    ASSERT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
    EXPECT_EQ(result.outputPath, Output());
    // Count 2 with three employee records prints two employees at two pages each, giving four
    // pages.
    EXPECT_EQ(result.employeesPrinted, 2);
    EXPECT_EQ(Files(Prog("")), (std::vector<std::string>{"PRIVACY M .pdf"}));
    EXPECT_EQ(Pages(Output()), 4);
    EXPECT_TRUE(QpdfClean(Output()));
    // The viewer ran exactly once, with the output path.
    EXPECT_EQ(Viewed(), Output() + "\n");
    EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());

    const auto words = Words(Output());
    for (int i = 0; i < 2; ++i) {
        const Employee& e = kEmployees[i];
        SCOPED_TRACE(e.name);
        const std::string name = e.name + " " + e.code;  // words joined by one blank
        const std::string birth =
            std::string(e.sex == "0" ? "NATO" : "NATA") + " A Monza (MB) IN DATA 05/05/1970";
        const struct {
            int page;
            double x, y;
            std::string line;  // the words on the line, from x on
        } expected[] = {
            {1, 10.1, 3.9, name},
            {1, 10.1, 4.3, birth},
            {1, 10.1, 4.7, "RESIDENTE IN Via Verdi 3"},
            {1, 10.1, 5.1, "A Seregno (MB) CAP 20831"},
            {1, 5.0, 24.0, "Il titolare"},
            {1, 1.6, 24.5, "PER L'AZIENDA Mobilificio Brianza 11122233344"},
            {1, 1.6, 24.9, "ESERCENTE fabbricazione mobili"},
            {1, 1.6, 25.3, "IN Lissone Via Carducci 7"},
            {2, 11.9, 2.9, "Mobilificio Brianza"},
            {2, 11.9, 3.3, "fabbricazione mobili"},
            {2, 11.9, 3.7, "Lissone"},
            {2, 11.9, 4.1, "Via Carducci 7"},
            {2, 2.1, 5.9, name},
            {2, 2.1, 6.3, birth},
            {2, 2.1, 6.7, "RESIDENTE IN Via Verdi 3"},
            {2, 2.1, 7.1, "A Seregno (MB) CAP 20831"},
            {2, 1.6, 15.2, "Lissone, 2 marzo 02/03/2026"},
        };
        for (const auto& x : expected) {
            // Each employee takes two pages, so employee i's page p is 2 * i + p.
            const int page = 2 * i + x.page;
            const Word* w = WordAt(words, page, x.x, x.y);
            ASSERT_NE(w, nullptr) << page << ": " << x.line << " at " << x.x << ", " << x.y;
            const std::string line = LineAt(words, page, x.y);
            // The line is compared from the word found at x, so words to its left on the same line
            // are ignored.
            EXPECT_EQ(line.substr(line.find(w->text)), x.line) << page;
        }
        // The date also stands alone at 7.5, 26.1 on each employee's first page.
        const Word* date = WordAt(words, 2 * i + 1, 7.5, 26.1);
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->text, "02/03/2026");
    }
}

TEST_F(Noticeforms, ContentStreamOperators) {
    ASSERT_EQ(privacy::RunNotices().exitCode, 0) << ::testing::PrintToString(Messages());
    const std::string pdf = Read(Output());
    const std::string font = "CourierNew,Bold 10 Tf \r1 0 0 -1 ";
    // The name trimmed, three blanks, the tax code; the company with its trailing blanks.
    EXPECT_EQ(Occurrences(pdf, font + Pt(10.1) + " " + Pt(3.9) +
                                   " Tm\r(Colombo Luigi   CLMLGU70A01E617A) Tj\rET"),
              1);
    // The company keeps its field's trailing blanks. It occurs twice because each employee's
    // second page carries it.
    EXPECT_EQ(Occurrences(pdf, font + Pt(11.9) + " " + Pt(2.9) + " Tm\r(Mobilificio Brianza" +
                                   std::string(15, ' ') + ") Tj\rET"),
              2);
    // Black is set on each employee's first page and stays for the second: every text is black.
    EXPECT_EQ(Occurrences(pdf, "0 0 0 rg\rBT\r"), 2 * (10 + 10));
    // Only two form objects appear across four pages, one per template.
    EXPECT_EQ(Occurrences(pdf, "/Subtype /Form"), 2);
}

TEST(NoticeRecords, BirthWordByField10AndTheLines) {
    const struct {
        const char* sex;
        const char* word;
    } cases[] = {
        {"0", "NATO A "}, {"1", "NATA A "}, {" ", "NATA A "}, {"O", "NATA A "}, {"", "NATA A "}};
    for (const auto& c : cases) {
        // The record is 148 blanks with the birthplace at index 51, which is position 52. The sex
        // character is appended as position 149, so the empty case leaves it out entirely. Only
        // "0" gives NATO.
        std::string record(148, ' ');
        record.replace(51, 5, "Monza");
        record += c.sex;
        EXPECT_EQ(privacy::BirthLine(privacy::CutEmployee(record)),
                  std::string(c.word) + "Monza  (  ) IN DATA " + std::string(10, ' '))
            << "[" << c.sex << "]";
    }
    // A name of forty characters is followed directly by the three blanks.
    std::string record(300, ' ');
    // The name fills its whole 40-character field from index 1, and the tax code goes at index 77,
    // which is position 78.
    record.replace(1, 40, std::string(40, 'N'));
    record.replace(77, 16, "CODICEFISCALE123");
    // A full name has no trailing blanks to drop, so exactly three blanks separate it from the
    // code.
    EXPECT_EQ(privacy::NameLine(privacy::CutEmployee(record)),
              std::string(40, 'N') + "   CODICEFISCALE123");
}

TEST_F(Noticeforms, EmployeeListEndsByCountOrMarkAndABadCountPrintsNothing) {
    const struct {
        const char* what;
        const char* count;
        int records;
        int unmarked;  // employee record number (2 = first) without "$", 0 none
        int pages;     // -1: refused, one line, no document
        const char* refusal;
    } cases[] = {
        {"count 2 of 3", "  2", 3, 0, 4, nullptr},
        {"count 3", "3  ", 3, 0, 6, nullptr},
        {"count 3, record 4 unmarked", "  3", 3, 4, 4, nullptr},
        {"count 0: one empty page", "  0", 3, 0, 1, nullptr},
        // The employees taken are compared with the count: a fraction never adds one.
        {"count 3.5: three", "3.5", 3, 0, 6, nullptr},
        {"count 2.6: two", "2.6", 3, 0, 4, nullptr},
        {"count 2.6 with two employees", "2.6", 2, 0, 4, nullptr},
        {"count 2.4: two", "2.4", 3, 0, 4, nullptr},
        {"count 1.5: one", "1.5", 3, 0, 2, nullptr},
        {"count 0.5: one empty page", "0.5", 3, 0, 1, nullptr},
        {"count blank", "   ", 3, 0, -1, "Numero dei dipendenti non valido"},
        {"count not a number", "abc", 3, 0, -1, "Numero dei dipendenti non valido"},
        {"count negative", " -2", 3, 0, -1, "Numero dei dipendenti non valido"},
        {"count beyond the file", "  5", 2, 0, -1,
         "contiene 3 record, l'intestazione ne annuncia 6"},
        {"count 1E4 beyond the file", "1E4", 2, 0, -1,
         "contiene 3 record, l'intestazione ne annuncia 10001"},
        {"count 9E9 beyond 16 bits", "9E9", 3, 0, -1, "Errore 6: Overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages_->shown.clear();
        std::filesystem::remove(Output());
        // The refusals show the file's records being compared with the count plus one header.
        // Count 5 with two employees reports 3 records against 6, and 1E4 reports 10001. Count 9E9
        // does not fit in 16 bits and fails as an overflow. In the unmarked case, the list ends at
        // the first record without "$" even though the count is 3.
        WriteRecords(c.count, c.records);
        // Record 4 is the third employee, so only two are printed.
        if (c.unmarked) UnmarkRecord("NTCM.tmp", c.unmarked, 300);
        const auto result = privacy::RunNotices();
        if (c.pages < 0) {
            ExpectRefused(result, Output(), c.refusal);
            continue;
        }
        EXPECT_EQ(result.exitCode, 0) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Pages(Output()), c.pages);
        const std::string text = Text(Output());
        // No tax code appears more than twice, so no employee is printed beyond its two pages,
        // fractional counts included.
        for (const Employee& e : kEmployees) EXPECT_LE(Occurrences(text, e.code), 2) << e.code;
    }
}

TEST_F(Noticeforms, FileIsNamedAfterTheOneCharacterField) {
    const struct {
        const char* letter;
        const char* file;
    } cases[] = {{"M", "PRIVACY M .pdf"}, {" ", "PRIVACY   .pdf"}, {"/", "PRIVACY _ .pdf"}};
    for (const auto& c : cases) {
        // The folder is emptied so that Files lists only this run's output.
        std::filesystem::remove_all(Prog(""));
        std::filesystem::create_directories(Prog(""));
        Records("NTCM.tmp", {Header("  1", c.letter), EmployeeRecord(kEmployees[0])});
        EXPECT_EQ(privacy::RunNotices().exitCode, 0) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Files(Prog("")), std::vector<std::string>{c.file}) << c.letter;
    }
}

TEST_F(Noticeforms, UnwritableOutputStartsNoViewer) {
    std::filesystem::remove_all(Prog(""));
    // A plain file stands where the program folder should be, so writing the document fails.
    Write(root_ + "/prog", "not a folder");
    const auto result = privacy::RunNotices();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(MessagesContaining("Impossibile scrivere il documento "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Noticeforms, MissingTemplateLeavesTheTextsAndSaysSo) {
    // Without the first template the run still succeeds. "RESIDENTE IN" appears on both pages of
    // each of the two employees, giving 4, while the template's own text is absent.
    std::filesystem::remove(Qorm("formbank/infop1.pdf"));
    const auto result = privacy::RunNotices();
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.templateMissing);
    EXPECT_EQ(MessagesContaining("Modello non disponibile"), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Occurrences(Text(Output()), "RESIDENTE IN"), 4);
    EXPECT_EQ(Occurrences(Text(Output()), "INFORMATIVA"), 0);
}

TEST_F(Noticeforms, ProgramReportsOnStandardError) {
    std::string err;
    EXPECT_EQ(RunProgram("noticeforms", err), 0) << err;
    EXPECT_EQ(Pages(Output()), 4);
    Write(Qorm("NTCM.tmp"), "");
    // An empty record file makes the program fail with a single line on standard error.
    EXPECT_NE(RunProgram("noticeforms", err), 0);
    EXPECT_EQ(Occurrences(err, "\n"), 1) << err;
    EXPECT_NE(err.find("Errore di lettura tipo "), std::string::npos) << err;
}

TEST_F(Noticeforms, FailureHalfWayLeavesNoPartialFileAndStartsNoViewer) {
    // The disk fills after the first pages of a hundred employees: the run stops with one line, the
    // previous document stays as it was, nothing else is left in the folder and the viewer is not
    // started.
    Write(Output(), "previous document");
    std::vector<TestRecord> records{Header("100")};
    // One hundred employee records cycle through the three employees so the output grows past the
    // size limit.
    for (int i = 0; i < 100; ++i) records.push_back(EmployeeRecord(kEmployees[i % 3]));
    Records("NTCM.tmp", records);
    printers::RunResult result;
    {
        // Past the writer's buffer, so the failure comes while pages are drawn.
        testsupport::FileSizeLimit full(20000);
        // The limit holds only inside this block, so the checks below can read the files freely.
        result = privacy::RunNotices();
    }
    EXPECT_NE(result.exitCode, 0);
    EXPECT_FALSE(result.written);
    EXPECT_FALSE(result.viewerStarted);
    EXPECT_EQ(messages_->shown.size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(MessagesContaining("Stampa interrotta, documento non scritto: "), 1)
        << ::testing::PrintToString(Messages());
    EXPECT_EQ(Read(Output()), "previous document");
    // Only the previous document is left, with no partial or temporary file beside it.
    EXPECT_EQ(Files(Prog("")).size(), 1u) << ::testing::PrintToString(Files(Prog("")));
    EXPECT_EQ(Viewed(), "");
}

TEST_F(Noticeforms, RecordFileCutWhilePrintingKeepsThePreviousDocument) {
    // A shared FormEnv check, given the run, the record file and the output path.
    ExpectCutWhilePrintingKeepsThePrevious([] { return privacy::RunNotices(); }, "NTCM.tmp", 3, 600,
                                           Output());
}
