// Record fields holding a number too large for a double ("1E999"), run through the built printers
// that read numbers from fields long enough to hold one: the statement that reads such a field
// fails as that printer's failing statements do, never reading it as 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../form_env.h"

namespace {

constexpr std::size_t kPayslip = 3000;
constexpr std::size_t kReturn = 3000;

// A DM10 return with a debt in row 3 and amounts in rows 1 and 10.
TestRecord Return() {
    TestRecord r(kReturn);
    r.Put(42, "Officina");
    r.Put(1000 + 8, "   5");                                   // D, row 3
    r.Put(1160, "   120").Put(1400, "  9800.00");              // E and F, row 1
    r.Put(320 + 81, "     9000").Put(1400 + 81, "   337.50");  // A and F, row 10
    return r;
}

struct Case {
    const char* what;
    const char* program;
    const char* file;
    std::size_t at;  // 0-based offset of the text in the file
    const char* text;
    int failures;       // failed statements; -1: refused before anything is drawn
    std::string first;  // the first failure's source, or the refusal's line
    bool printed;       // the form prints the field's text as it stands
};

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Offset of a field of the payslip employee n (1-based position in its record).
std::size_t Payslip(int n, int position) {
    return kPayslip * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(position - 1);
}

// The names of the sample employees in a line, as UTF-8 reaches standard error.
const char* const kFirst = " del dipendente 1 \"B\xC3\xA0rberi Niccol\xC3\xB2\"";
const char* const kSecond = " del dipendente 2 \"Per\xC3\xA8 Mari\xC3\xB9\"";
const char* const kThird = " del dipendente 3 \"Cort\xC3\xA0zar In\xC3\xA8s\"";
const char* const kFifth = " del dipendente 5 \"Rossi Fabrizio\"";

class FieldOverflow : public FormEnv {
  public:
    void SetUp() override {
        FormEnv::SetUp();
        Templates({"ced1.pdf", "pdm10.pdf"});
        for (const char* name : {"cedn.tmp", "lulf.tmp"})
            std::filesystem::copy_file(std::string(QORM_SOURCE_DIR) + "/samples/qorm/" + name,
                                       Qorm(name));
        Records("SCNT.tmp", {Return()});
    }
};

}  // namespace

TEST_F(FieldOverflow, StatementReadingTheFieldFailsAndTheDocumentIsFinished) {
    const Case cases[] = {
        // Payslips: a figure that is summed fails where it is read, naming its field, and the
        // totals made from it have no text either.
        {"pay amount", "lulforms", "lulf.tmp", Payslip(1, 1784), "    1E999", 2,
         std::string("campo 204") + kFirst, true},
        {"negative pay amount", "lulforms", "lulf.tmp", Payslip(2, 1784), "  -1E+999", 2,
         std::string("campo 204") + kSecond, true},
        {"earnings of a pay row", "lulforms", "lulf.tmp", Payslip(2, 287), "  7.9E309", 3,
         std::string("campo 28") + kSecond, true},
        {"IRPEF adjustment below zero", "lulforms", "lulf.tmp", Payslip(1, 2315), " -7.9E309", 5,
         std::string("campo 271") + kFirst, false},
        {"field 279, summed on the summary", "lulforms", "lulf.tmp", Payslip(3, 2387), "    1E999",
         2, std::string("campo 279") + kThird, true},
        {"field 12, printed as a number", "lulforms", "lulf.tmp", Payslip(1, 133), "1E999", 1,
         std::string("campo 12") + kFirst, false},
        {"field 11 of an employee, the page number", "lulforms", "lulf.tmp", Payslip(1, 127),
         " 1E999", 2, std::string("campo 11") + kFirst, false},
        {"field 11 of the last employee, the summary's too", "lulforms", "lulf.tmp",
         Payslip(5, 127), " 1E999", 3, std::string("campo 11") + kFifth, false},
        {"a figure only printed is never read", "lulforms", "lulf.tmp", Payslip(1, 2243),
         "    1E999", 0, "", true},
        {"an amount too small for a double is 0", "lulforms", "lulf.tmp", Payslip(1, 1784),
         "   1E-999", 0, "", true},
        {"the employee count", "lulforms", "cedn.tmp", 320, " 1E999", -1,
         "lulforms: Errore 6: Overflow\n", false},
        {"a negative employee count", "lulforms", "cedn.tmp", 320, "-1E999", -1,
         "lulforms: Errore 6: Overflow\n", false},
        // DM10: a blanking rule that reads the cell fails and the cell prints as it stands.
        {"column A, row 10", "contribforms", "SCNT.tmp", 320 + 81 - 1, "    1E999", 1,
         "campo 32, colonna A riga 10", true},
        {"column B, row 4", "contribforms", "SCNT.tmp", 680 + 15 - 1, "1E999", 1,
         "campo 66, colonna B riga 4", true},
        {"column E, row 1", "contribforms", "SCNT.tmp", 1160 - 1, " 1E999", 1,
         "campo 183, colonna E riga 1", true},
        {"column E of row 3, read again by the debt rule", "contribforms", "SCNT.tmp",
         1160 + 12 - 1, " 1E999", 2, "campo 185, colonna E riga 3", true},
        {"column F, row 10", "contribforms", "SCNT.tmp", 1400 + 81 - 1, "-7.9E309 ", 1,
         "campo 232, colonna F riga 10", true},
        {"column I, row 1", "contribforms", "SCNT.tmp", 2306 - 1, "    1E999", 1,
         "campo 341, colonna I riga 1", true},
        {"column I below row 3 is never read", "contribforms", "SCNT.tmp", 2296 + 90 - 1,
         "    1E999", 0, "", true},
        {"a zero too small for a double is blanked", "contribforms", "SCNT.tmp", 1400 + 81 - 1,
         "  1E-999", 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string saved = Read(Qorm(c.file));
        std::string bytes = saved;
        bytes.replace(c.at, std::string(c.text).size(), c.text);
        Write(Qorm(c.file), bytes);
        std::filesystem::remove_all(Prog(""));
        std::filesystem::create_directories(Prog(""));

        const bool payslips = std::string(c.program) == "lulforms";
        const std::string folder = payslips ? Prog("COPIEPDF") : Prog("");
        const std::string name = payslips ? "Lul Caff\xC3\xA8 Lung .pdf" : "DM10 Officina  .pdf";
        std::string err;
        const int status = RunProgram(c.program, err);
        Write(Qorm(c.file), saved);

        if (c.failures < 0) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, c.first);
            EXPECT_EQ(Files(folder), std::vector<std::string>{})
                << ::testing::PrintToString(Files(folder));
            continue;
        }
        if (c.failures == 0) {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err, std::string(c.program) + ": " + std::to_string(c.failures) +
                               " istruzioni di stampa non riuscite, la prima: 6 Overflow (" +
                               c.first + ")\n");
        }
        const std::string output = folder + "/" + name;
        EXPECT_EQ(Pages(output), payslips ? 6 : 1);
        EXPECT_TRUE(QpdfClean(output));
        std::vector<std::string> files{name};
        if (!payslips) files.insert(files.begin(), "COPIEPDF");
        EXPECT_EQ(Files(folder), files);
        EXPECT_EQ(Occurrences(Text(output), Trimmed(c.text)) > 0, c.printed);
    }
}
