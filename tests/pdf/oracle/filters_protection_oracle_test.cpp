// Whole documents through the public interface, checked with qpdf, mutool and pdfinfo: every
// stream filter and the security handler together with pages, fonts, text and the outline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/core/docwright.h"
#include "platform/clock.h"

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

namespace {

using ShellRun = testsupport::CommandResult;

// Appends "2>&1" to the command, so `output` also holds what the tool writes to stderr, which is
// where qpdf's warnings and mutool's errors appear.
ShellRun Shell(const std::string& cmd) { return testsupport::RunCommand(cmd + " 2>&1"); }

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string rather
// than an error.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class DocumentOracleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Adding the process id keeps concurrent runs from sharing a folder, and remove_all clears
        // what an earlier crashed run with the same id left behind.
        dir_ = fs::temp_directory_path() / ("qorm-oracle-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Equal documents but for their streams: the same date, identifier and prefix.
        platform::FixClock(platform::LocalTime{2026, 1, 1, 12, 0, 0});
        platform::FixRandomSeed(5);
    }
    void TearDown() override {
        // Unfixes the clock and seed so that later tests in the same binary get real dates and
        // random values again.
        platform::FixClock(std::nullopt);
        platform::FixRandomSeed(std::nullopt);
        fs::remove_all(dir_);
    }

    // Two pages of text in two fonts, information and an outline.
    std::string Write(const std::string& name, std::int32_t filters, std::int32_t mode = -1) {
        const std::string path = (dir_ / name).string();
        Docwright d;
        // Zero leaves the engine's default compression in place; any other value is passed for all
        // three compression arguments.
        if (filters) d.SetCompression(filters, filters, filters);
        d.BeginDoc(path);
        // The default of -1 writes an unprotected file; the tests below open protected files with
        // "utente" and expect any other password to fail.
        if (mode >= 0) d.SetProtection(mode, "segreto", "utente");
        d.SetDocProperty("Titolo (prova) & \xE0", "Oggetto");
        d.BeginPage();
        d.SetFont("Arial", 12);
        d.DrawText(50, 50, "Hello (world) \\ test");
        d.EndPage();
        d.BeginPage();
        d.SetFont("CourierNew", 9, 1);
        d.DrawText(60, 80, "Pagina due");
        d.EndPage();
        d.AddBookmark("Uno");
        d.EndDoc();
        // EXPECT rather than ASSERT, so the path is still returned and the caller's checks still
        // run after an engine error.
        EXPECT_EQ(d.ErrNumber(), 0);
        return path;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(DocumentOracleTest, EveryFilterDecodesToThePlainDocument) {
    const std::string plain = Write("plain.pdf", 0);
    // "clean -d" decodes every stream, giving a reference that other outputs can match byte for
    // byte. This works only because SetUp fixed the date, identifier and prefix.
    ASSERT_EQ(Shell("mutool clean -d '" + plain + "' '" + plain + ".clean'").status, 0);
    const std::string expected = Slurp(plain + ".clean");
    struct Case {
        std::int32_t bits;
        const char* filter;
    } cases[] = {{1, "/RunLengthDecode"}, {2, "/FlateDecode"},    {4, "/LZWDecode"},
                 {8, "/ASCII85Decode"},   {16, "/ASCIIHexDecode"}, {2 + 8, "/ASCII85Decode"},
                 {31, "/ASCIIHexDecode /ASCII85Decode /LZWDecode /FlateDecode /RunLengthDecode"}};
    for (const auto& c : cases) {
        for (int level : {0, 5}) {
            // The level sits above the filter bits. For example, bits 10 at level 5 passes 10 + 5
            // * 256 = 1290 and writes "f10-5.pdf".
            const std::string f =
                Write("f" + std::to_string(c.bits) + "-" + std::to_string(level) + ".pdf",
                      c.bits + level * 256);
            // For 31 the whole filter array must appear in this order, not just one of its names.
            EXPECT_NE(Slurp(f).find(c.filter), std::string::npos) << c.bits;
            ShellRun check = Shell("qpdf --check '" + f + "'");
            EXPECT_EQ(check.status, 0) << c.bits << "\n" << check.output;
            // qpdf can exit with status 0 and still print warnings, so the output is searched for
            // them too.
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            ASSERT_EQ(Shell("mutool clean -d '" + f + "' '" + f + ".clean'").status, 0);
            EXPECT_EQ(Slurp(f + ".clean"), expected) << "filters " << c.bits << " level " << level;
        }
    }
}

TEST_F(DocumentOracleTest, ProtectedDocumentsOpenWithTheirPasswordsOnly) {
    for (std::int32_t mode : {4, 4 + 16 + 128}) {  // 40-bit and 128-bit
        for (std::int32_t filters : {0, 2 + 8}) {
            const std::string f = Write("p" + std::to_string(mode) + "-" + std::to_string(filters) +
                                            ".pdf",
                                        filters, mode);
            ShellRun check = Shell("qpdf --password=utente --check '" + f + "'");
            EXPECT_EQ(check.status, 0) << mode << "\n" << check.output;
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            EXPECT_NE(Shell("qpdf --password=sbagliata --check '" + f + "'").status, 0);
            ShellRun info = Shell("pdfinfo -upw utente '" + f + "'");
            // The title was written with the single byte 0xE0, and pdfinfo prints that character
            // as its two-byte UTF-8 form.
            EXPECT_NE(info.output.find("Titolo (prova) & \xC3\xA0"), std::string::npos) << info.output;
            ShellRun text = Shell("pdftotext -upw utente '" + f + "' -");
            EXPECT_NE(text.output.find("Hello (world) \\ test"), std::string::npos) << text.output;
            EXPECT_NE(text.output.find("Pagina due"), std::string::npos);
        }
    }
}
