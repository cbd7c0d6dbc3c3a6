// The DrawBarCode command of dwscript.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

TEST(DwscriptBarcode, DrawBarCodePrintsTheWidthAndItsPosition) {
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-barcode-" + std::to_string(getpid()));
    // Clears anything left from an earlier run that had the same process id.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "script.dws")
        << "BeginDoc out.pdf\nBeginPage\nSetCompression 0\n"
           "DrawBarCode 0 \"400638133393\" 10 20\n"
           "DrawBarCode 1 \"A\" 10 120 0 1 0 1\n"
           "DrawBarCode 4 \"1234\" 10 150 false 3 30\n"
           "DrawBarCode 9 \"1234\" 10 150\nEndDoc\n";
    // Running inside the folder makes out.pdf land there, and 2>&1 puts any messages into the
    // compared output.
    const auto run = testsupport::RunCommand("cd '" + dir.string() + "' && '" + QORM_BIN_DIR +
                                             "/dwscript' < script.dws 2>&1");
    EXPECT_EQ(run.status, 0);
    // Each DrawBarCode prints its width and position, and type 9 prints a width of 0.
    EXPECT_EQ(run.output,
              "out.pdf\n1\n105.768 | X=10 Y=20\n61.2 | X=10 Y=120\n109.44 | X=10 Y=150\n"
              "0 | X=10 Y=150\n");
    // SetCompression 0 keeps the page stream plain, so the drawn rectangle can be searched as
    // text.
    std::ifstream f(dir / "out.pdf", std::ios::binary);
    std::stringstream pdf;
    pdf << f.rdbuf();
    // Code 128 at zoom 2 (3 is limited), 30 units high, starting after ten modules.
    EXPECT_NE(pdf.str().find("\r24.4 150 1.44 30 re f*\r"), std::string::npos);
    fs::remove_all(dir);
}
