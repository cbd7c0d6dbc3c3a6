// The ImportPage command of dwscript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// A one-page source with a classic cross-reference table.
std::string SmallPdf() {
    // Builds a minimal valid PDF by hand so that ImportPage has a known source: a 300 by 200 page
    // whose content is one stroked line.
    std::string s = "%PDF-1.4\n";
    std::vector<std::size_t> at;
    // The stream's /Length of 13 is exactly the byte count of "0 0 m 9 9 l S".
    const char* bodies[] = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>",
        "<< /Length 13 >>\nstream\n0 0 m 9 9 l S\nendstream"};
    for (int i = 0; i < 4; ++i) {
        // Each object's byte offset is recorded before the object is written, because the
        // cross-reference table must point at the first byte of "N 0 obj".
        at.push_back(s.size());
        s += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t x = s.size();
    // "0 5" declares five entries starting at object 0, and object 0 is the usual free entry with
    // generation 65535.
    s += "xref\n0 5\n0000000000 65535 f\r\n";
    char line[24];
    for (std::size_t off : at) {
        // Every entry must be exactly 20 bytes (10-digit offset, space, 5-digit generation, space,
        // "n", CR LF), and line[24] holds those 20 bytes plus the terminator.
        std::snprintf(line, sizeof line, "%010zu 00000 n\r\n", off);
        s += line;
    }
    // startxref gives the offset x at which "xref" begins.
    s += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(x) + "\n%%EOF\n";
    return s;
}

// One import from a file that exists, which prints error 0, and one from a missing file, whose
// error source is ImportPage.
TEST(DwscriptImport, ImportPagePlacesTheFormAndRecordsFailures) {
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-import-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "src.pdf", std::ios::binary) << SmallPdf();
    std::ofstream(dir / "script.dws")
        << "BeginDoc out.pdf\nBeginPage\nImportPage src.pdf 1 10 20\n? ErrNumber\n"
           "ImportPage missing.pdf 1 0 0\n? ErrSource\nEndPage\nEndDoc\n";
    const std::string cmd =
        "cd '" + dir.string() + "' && '" + QORM_BIN_DIR + "/dwscript' < script.dws 2>&1";
    const auto run = testsupport::RunCommand(cmd);
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(out, "out.pdf\n1\n0\nDocwright.ImportPage\n");
    std::ifstream f(dir / "out.pdf", std::ios::binary);
    std::stringstream pdf;
    pdf << f.rdbuf();
    EXPECT_NE(pdf.str().find("/Subtype /Form"), std::string::npos);
    // The form is placed at x 10. Its y of 220 is the requested 20 plus the source page's height
    // of 200, paired with a -1 vertical scale that flips it.
    EXPECT_NE(pdf.str().find("\r1 0 0 -1 10 220 cm\r"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
