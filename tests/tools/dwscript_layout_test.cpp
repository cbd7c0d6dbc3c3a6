// The running-text, text-box, table and rich-text commands of dwscript on a whole document.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

// After dwscript succeeds, qpdf --qdf rewrites t.pdf with its streams uncompressed, so the
// content-stream operators can be found as plain text.
TEST(DwscriptLayout, TextStateBoxesTablesAndRichText) {
    const fs::path dir = fs::temp_directory_path() / ("qorm-dwlayout-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "t.dws") << "BeginDoc t.pdf\n"
                                    "BeginPage\n"
                                    "SetFont Courier 10\n"
                                    "SetCharSpacing 0.5\n"
                                    "SetWordSpacing 1\n"
                                    "SetTextHorizontalScaling 90\n"
                                    "SetTextMode 2\n"
                                    "SetXY 20 20\n"
                                    "WriteText \"Base\"\n"
                                    "WriteText \"sup\" 1 50\n"
                                    "WriteTextLn \"end\"\n"
                                    "SetCharSpacing 0\n"
                                    "SetWordSpacing 0\n"
                                    "SetTextHorizontalScaling 100\n"
                                    "DrawTextCircular 300 300 50 \"Round\" 270 4\n"
                                    "SetBoxStyle 1 0 0 0 0 0 15 0\n"
                                    "DrawTextBox 20 100 60 15 \"aaaa bbbb cccc\\r\\ndddd\"\n"
                                    "BeginTable 20 200 10 30 40\n"
                                    "TableRowHeight 12\n"
                                    "TableCell 2 2 1 1 0\n"
                                    "EndTable\n"
                                    "SetTextTag b \"\" 0 1\n"
                                    "DrawTextRich 20 400 200 0 \"plain <b>bold</b>\"\n"
                                    "EndDoc\n";
    const std::string cmd = "cd '" + dir.string() + "' && '" + QORM_BIN_DIR +
                            "/dwscript' < t.dws 2>&1 && qpdf --qdf t.pdf q.pdf 2>&1";
    const auto run = testsupport::RunCommand(cmd);
    EXPECT_EQ(run.status, 0) << run.output;
    // The box's rest, escaped as scripts write texts, then the cell of row 2 at the new height.
    EXPECT_EQ(run.output, "t.pdf\n1\n\\x00cccc\\r\\ndddd\n50 210 40 12\n");
    std::stringstream q;
    q << std::ifstream(dir / "q.pdf", std::ios::binary).rdbuf();
    const std::string pdf = q.str();
    // The list covers the Tc, Tw, Tz and Tr text-state operators and the letter R of the circular
    // text drawn on its own. It also covers the box's first line wrapped at width 60, the table
    // cell's border, and the bold Courier New that the <b> tag selects.
    for (const char* item : {"0.5 Tc\n", "1 Tw\n", "90 Tz\n", "2 Tr\n", "(Base) Tj\n", "(sup) Tj\n",
                             "(R) Tj\n", "(aaaa bbbb) Tj\n", "50 210 40 12 re\nS\n",
                             "CourierNew,Bold 10 Tf", "(bold) Tj\n"})
        EXPECT_NE(pdf.find(item), std::string::npos) << item;
    fs::remove_all(dir);
}
