// The text, font and graphic-state commands of dwscript on a whole document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

// With SetScale 3 the script's units are centimetres. The PDF is expanded with qpdf --qdf so its
// operators can be searched.
TEST(DwscriptText, FontsTextsColoursAndSpaces) {
    const fs::path dir = fs::temp_directory_path() / ("qorm-dwtext-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "t.dws") << "BeginDoc t.pdf\n"
                                    "SetScale 3\n"
                                    "BeginPage\n"
                                    "SetFont \"Courier New\" 12 1\n"
                                    "GetTextHeight\n"
                                    "SetFontSize 10\n"
                                    "GetTextWidth \"abcd\"\n"
                                    "SetColorText Black\n"
                                    "SetColorFill \"#FF0000\"\n"
                                    "SetColorLine \"%50\"\n"
                                    "SetDash dash 0\n"
                                    "SetLineStyle 34 2\n"
                                    "SetLineWidth 0.1\n"
                                    "DrawText 2 3 \"Testo (uno)\" 1\n"
                                    "BeginSpace 1.5 27 1 1 90\n"
                                    "AxisRotation 0\n"
                                    "AxisScaling 1 1\n"
                                    "AxisSkewing 0 0\n"
                                    "AxisTranslation 0 0\n"
                                    "DrawText 0 0 \"Margine\"\n"
                                    "EndSpace\n"
                                    "EndDoc\n";
    const std::string cmd = "cd '" + dir.string() + "' && '" + QORM_BIN_DIR +
                            "/dwscript' < t.dws 2>&1 && qpdf --qdf t.pdf q.pdf 2>&1";
    const auto run = testsupport::RunCommand(cmd);
    const std::string& out = run.output;
    EXPECT_EQ(run.status, 0) << out;
    // The height of 12-point Courier New (1133 thousandths) in centimetres, then the width.
    EXPECT_EQ(out, "t.pdf\n1\n0.479637\n0.846667\n");
    std::stringstream q;
    q << std::ifstream(dir / "q.pdf", std::ios::binary).rdbuf();
    const std::string pdf = q.str();
    // The line width of 0.1 cm becomes 0.1 / 2.54 × 72 ≈ 2.835 points, and "%50" becomes the grey
    // 0.5 G. BeginSpace's 90 degrees appear as the matrix "0 -1 1 0". After EndSpace's Q, the
    // grey, the red fill and the line width are written again.
    for (const char* item : {"1 0 0 rg\n", "0.5 G\n", "[2.835 ] 0 d\n", "1 J\n1 j\n2 M\n",
                             "2.835 w\n", "(Testo \\(uno\\)) Tj\n", "0 -1 1 0 0 0 cm\n",
                             "(Margine) Tj\n", "Q\n0.5 G\n1 0 0 rg\n2.835 w\n"})
        EXPECT_NE(pdf.find(item), std::string::npos) << item;
    fs::remove_all(dir);
}
