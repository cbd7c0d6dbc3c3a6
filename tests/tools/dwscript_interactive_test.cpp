// The interactive sample script run through dwscript: its document passes the oracles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// Returns the whole file as bytes, read in binary mode so the comparisons are byte for byte.
std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The script path is passed as an argument rather than on standard input. The samples are copied
// into samples/ under the temporary folder, and the document is written to out/interactive.pdf.
TEST(DwscriptInteractive, SampleDocumentPassesTheOracles) {
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-interactive-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "samples");
    fs::create_directories(dir / "out");
    const fs::path src = QORM_SOURCE_DIR;
    for (const char* f : {"interactive.dws", "sample.dws", "ced1.ps"})
        fs::copy_file(src / "samples" / f, dir / "samples" / f);
    const std::string cd = "cd '" + dir.string() + "' && ";
    const auto run = testsupport::RunCommand(cd + "'" + QORM_BIN_DIR +
                                             "/dwscript' samples/interactive.dws 2>&1");
    // Two AddAttach calls succeed, one under the name "Modello cedolino.ps" although its source
    // file is ced1.ps. A third fails, printing an empty name, error 53 and AddAttach as the
    // source.
    EXPECT_NE(run.output.find("True | Filename=\"sample.dws\"\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("True | Filename=\"Modello cedolino.ps\"\n"), std::string::npos);
    EXPECT_NE(run.output.find("False | Filename=\"\"\n53\nDocwright.AddAttach\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("| Content=\"samples/ced1.ps\"\n"), std::string::npos);

    const std::string pdf = (dir / "out" / "interactive.pdf").string();
    // qpdf --check exits 0 only when the file's structure passes its checks.
    EXPECT_EQ(testsupport::RunCommand("qpdf --check '" + pdf + "' >/dev/null 2>&1").status, 0);
    const std::string dests = testsupport::RunCommand("pdfinfo -dests '" + pdf + "'").output;
    // Page 1 and 4 swapped: "Inizio" was made on page 1, "Moduli" on page 2.
    EXPECT_NE(dests.find("   4 [ XYZ"), std::string::npos) << dests;
    EXPECT_NE(dests.find("REF_Inizio"), std::string::npos) << dests;
    EXPECT_NE(dests.find("   2 [ FitH  802               ]"), std::string::npos) << dests;
    // pdfdetach saves every attachment under its embedded name, so the files are compared with the
    // sources they were made from.
    testsupport::RunCommand("pdfdetach -saveall -o '" + (dir / "out").string() + "' '" + pdf + "'");
    EXPECT_EQ(Read(dir / "out" / "sample.dws"), Read(src / "samples" / "sample.dws"));
    EXPECT_EQ(Read(dir / "out" / "Modello cedolino.ps"), Read(src / "samples" / "ced1.ps"));
    const std::string js = testsupport::RunCommand("pdfinfo -js '" + pdf + "'").output;
    // pdfinfo -js lists each script under a heading that names its trigger, so each heading and
    // the alert text must appear.
    for (const char* s : {"Validate Field:", "Calculate Field:", "Page Open:", "Page Close:",
                          "app.alert('Calcolo');", "Name Dictionary \"globalscript\":"})
        EXPECT_NE(js.find(s), std::string::npos) << s << "\n" << js;
    fs::remove_all(dir);
}

}  // namespace
