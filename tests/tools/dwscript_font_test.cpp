// dwscript's AddFont on a whole document: the alias printed, a missing file recorded, text drawn
// in the added fonts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/run_command.h"

namespace fs = std::filesystem;

// Writes the script into a per-process temporary folder, runs dwscript from that folder with the
// script on standard input, and then checks three things: what the script prints, the font table
// that pdffonts reads, and the text that pdftotext reads.
TEST(DwscriptFont, AddFontRegistersEmbedsAndReportsMissingFiles) {
    // The process id keeps concurrent test programs apart, and remove_all clears whatever an
    // earlier run left behind.
    const fs::path dir = fs::temp_directory_path() / ("qorm-dwfont-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path fonts = QORM_SOURCE_DIR "/tests/fuzz/corpus/truetype";
    // The fonts are copied next to the script because the command line runs dwscript after a cd
    // into the folder, so AddFont finds them by their bare file names.
    for (const char* font : {"dejavu-mono.ttf", "liberation-serif-italic.ttf"})
        fs::copy_file(fonts / font, dir / font);
    std::ofstream(dir / "t.dws") << "BeginDoc t.pdf\n"
                                    "BeginPage\n"
                                    "AddFont dejavu-mono.ttf\n"
                                    "AddFont liberation-serif-italic.ttf Corsivo 0 204\n"
                                    "AddFont missing.ttf\n"
                                    "? ErrNumber\n"
                                    "? ErrDescription\n"
                                    "SetFont Corsivo 14\n"
                                    "DrawText 40 60 \"Ital ic\"\n"
                                    "SetFont DejaVuSansMono 14\n"
                                    "DrawText 40 90 \"Mono 0123\"\n"
                                    "EndDoc\n";
    const std::string cd = "cd '" + dir.string() + "' && ";
    const auto run = testsupport::RunCommand(cd + "'" + QORM_BIN_DIR + "/dwscript' < t.dws 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    // The lines follow the script in order: the file name from BeginDoc and the 1 from BeginPage,
    // then the first font's own name, the alias given to the second, an empty name for the missing
    // file, and the error number and description it recorded.
    EXPECT_EQ(run.output,
              "t.pdf\n1\nDejaVuSansMono\nCorsivo\n\n53\nFile not found - missing.ttf\n");

    const auto fontList = testsupport::RunCommand(cd + "pdffonts t.pdf 2>&1");
    // The runs of spaces match pdffonts' fixed columns, and the final "yes" sits in its embedded
    // column.
    EXPECT_NE(fontList.output.find("DejaVuSansMono                       TrueType          WinAnsi"
                                   "          yes"),
              std::string::npos)
        << fontList.output;
    EXPECT_NE(fontList.output.find("LiberationSerifItalic,Italic         TrueType          WinAnsi"
                                   "          yes"),
              std::string::npos)
        << fontList.output;
    // pdftotext ends each page with a form feed, so the two drawn texts are followed by a blank
    // line and "\f".
    EXPECT_EQ(testsupport::RunCommand(cd + "pdftotext t.pdf - 2>&1").output,
              "Ital ic\nMono 0123\n\n\f");
    fs::remove_all(dir);
}
