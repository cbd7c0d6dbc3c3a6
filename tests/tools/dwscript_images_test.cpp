// The image commands of dwscript: byte arrays as hexadecimal digits or "@file".
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/run_command.h"

namespace {

namespace fs = std::filesystem;

// Covers AddImage reading "@file", a pattern with a palette and a transparent colour, and a 4-by-4
// pattern given a single byte, which prints an empty name and sets error 5. DrawImage finds
// registered names whatever their case ("LOGO.PNG", "BW"), while an unregistered name sets error
// 53 with DrawImage as its source.
TEST(DwscriptImages, RegistersDrawsAndReportsFailures) {
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-images-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // An absolute fixture path is used because dwscript runs from the temporary folder.
    const std::string png = std::string(QORM_FIXTURES) + "/images/grey4.png";
    std::ofstream(dir / "script.dws")
        << "BeginDoc out.pdf\nBeginPage\n"
           "AddImage logo.png @" + png + "\n"
           "AddImagePattern bw 2 2 4080 000000FFFFFF \"#FFFFFF\"\n"
           "AddImagePattern short 4 4 00 \"\"\n? ErrNumber\n"
           "DrawImage LOGO.PNG 10 20 48\nDrawImage BW 0 0\n"
           "DrawImage missing.tga 0 0\n? ErrNumber\n? ErrSource\nEndPage\nEndDoc\n";
    const auto run = testsupport::RunCommand("cd '" + dir.string() + "' && '" + QORM_BIN_DIR +
                                             "/dwscript' < script.dws 2>&1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output,
              "out.pdf\n1\n\"logo.png\"\n\"bw\"\n\"\"\n5\n53\nDocwright.DrawImage\n");
    std::ifstream f(dir / "out.pdf", std::ios::binary);
    std::stringstream pdf;
    pdf << f.rdbuf();
    // The registered PNG is placed and drawn as the first image object.
    EXPECT_NE(pdf.str().find("IMG_1 Do Q"), std::string::npos);
    // The 2-by-2 pattern drawn at the origin at its own size: a width of 2 and a height of -2,
    // moved by 2, so its rows are flipped.
    EXPECT_NE(pdf.str().find("\rq 2 0 0 -2 0 2 cm /"), std::string::npos);
    // The pattern's transparent colour becomes a colour-key mask over a single palette index.
    EXPECT_NE(pdf.str().find("/Mask [1 1 ]"), std::string::npos);
    fs::remove_all(dir);
}

// AddImage takes the GIF's frame number after the file name, and DrawImage's trailing 2 selects
// that frame again. A BMP named by its full path is drawn without being registered, with red as
// its transparent colour. Both print error 0.
TEST(DwscriptImages, GifFramesAndBitmapMasksReachTheReaders) {
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-bmpgif-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string images = std::string(QORM_FIXTURES) + "/images/";
    std::ofstream(dir / "script.dws")
        << "BeginDoc out.pdf\nBeginPage\n"
           "AddImage anim.gif @" + images + "gif-frames.gif 2\n"
           "DrawImage ANIM.GIF 0 0 0 0 2\n? ErrNumber\n"
           "DrawImage " + images + "pil-24.bmp 0 0 0 0 1 \"#FF0000\"\n? ErrNumber\n"
           "EndPage\nEndDoc\n";
    const auto run = testsupport::RunCommand("cd '" + dir.string() + "' && '" + QORM_BIN_DIR +
                                             "/dwscript' < script.dws 2>&1");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "out.pdf\n1\n\"anim.gif\"\n0\n0\n");
    std::ifstream f(dir / "out.pdf", std::ios::binary);
    std::stringstream pdf;
    pdf << f.rdbuf();
    // Frame 2 has its own table of 4 colours; the bitmap keys out red.
    EXPECT_NE(pdf.str().find("/BitsPerComponent 2 /ColorSpace [/Indexed /DeviceRGB 3 "),
              std::string::npos);
    // Red given as "#FF0000" becomes a colour-key range of 255..255 on red and 0..0 on green and
    // blue.
    EXPECT_NE(pdf.str().find("/Mask [255 255 0 0 0 0 ]"), std::string::npos);
    // An image drawn at the origin at its own size of 13 by 9.
    EXPECT_NE(pdf.str().find("\rq 13 0 0 9 0 0 cm /"), std::string::npos);
    fs::remove_all(dir);
}

// A script names images as its users do: accented names (the script is UTF-8, the engine's names
// ANSI) and drive paths typed in capitals, for raster images and drawings alike.
TEST(DwscriptImages, AccentedNamesAndDrivePathsAreFound) {
    // QORM_DRIVES points drive letters at folders under "drives", so "C:\..." resolves to
    // drives/c. The capitalised path has to match the lower-case and accented folder names already
    // on disk.
    const fs::path dir =
        fs::temp_directory_path() / ("qorm-dwscript-names-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // The folder names are written in UTF-8, the same encoding the script text uses.
    const fs::path loghi = dir / "drives" / "c" / "Societ\xC3\xA0" / "Loghi";
    fs::create_directories(loghi);
    const std::string fixtures = std::string(QORM_FIXTURES) + "/";
    fs::copy_file(fixtures + "images/rgb.jpg", dir / "citt\xC3\xA0.jpg");
    fs::copy_file(fixtures + "images/grey4.png", loghi / "logo.png");
    fs::copy_file(fixtures + "drawings/shapes.eps", loghi / "Disegno.eps");
    fs::copy_file(fixtures + "drawings/shapes-plain.wmf", dir / "\xC3\xA8lite.wmf");
    std::ofstream(dir / "script.dws")
        << "BeginDoc out.pdf\nBeginPage\n"
           "DrawImage citt\xC3\xA0.jpg 10 10 100\n? ErrNumber\n"
           "DrawImage C:\\SOCIET\xC3\x80\\LOGHI\\LOGO.PNG 10 200 100\n? ErrNumber\n"
           "DrawImage c:\\societ\xC3\xA0\\loghi\\disegno.eps 200 10 100 100\n? ErrNumber\n"
           "DrawImage \xC3\xA8lite.wmf 200 200 100 100\n? ErrNumber\n"
           "DrawImage C:\\SOCIET\xC3\x80\\LOGO.PNG 0 0\n? ErrNumber\n"
           "EndPage\nEndDoc\n";
    const auto run = testsupport::RunCommand("cd '" + dir.string() + "' && QORM_DRIVES='" +
                                             (dir / "drives").string() + "' '" + QORM_BIN_DIR +
                                             "/dwscript' < script.dws 2>&1");
    EXPECT_EQ(run.status, 0);
    // The first four draws find their files and print 0. The last one prints 53 because LOGO.PNG
    // sits in Loghi and not directly in the Società folder.
    EXPECT_EQ(run.output, "out.pdf\n1\n0\n0\n0\n0\n53\n");
    std::ifstream f(dir / "out.pdf", std::ios::binary);
    std::stringstream pdf;
    pdf << f.rdbuf();
    // The JPEG and the PNG become the two raster image objects. The EPS and WMF drawings are not
    // counted here.
    EXPECT_NE(pdf.str().find("IMG_1 Do Q"), std::string::npos);
    EXPECT_NE(pdf.str().find("IMG_2 Do Q"), std::string::npos);
    fs::remove_all(dir);
}

}  // namespace
