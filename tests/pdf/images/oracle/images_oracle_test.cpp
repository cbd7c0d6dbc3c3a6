// Images placed in whole documents, checked with the oracles: pdfimages lists what was written,
// pdftoppm renders it (compared pixel for pixel with Pillow's decoding of the source, composited
// over white), qpdf checks the file.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "../../core/doc_test_support.h"
#include "../png_fixtures.h"
#include "tests/support/ci_skip.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

// Fixture paths are built from the compiled-in QORM_FIXTURES directory, so the expected .ppm files
// sit beside their sources in the same images folder.
std::string Fixture(const std::string& name) {
    return std::string(QORM_FIXTURES) + "/images/" + name;
}

// Pixels are packed top-down, row by row, three bytes each with no row padding, so pixel (x, y)
// starts at byte (y * width + x) * 3.
struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    // The pixel at x, y (top-down) as three bytes.
    std::string At(int x, int y) const {
        return rgb.substr((static_cast<std::size_t>(y) * width + x) * 3, 3);
    }
};

// Reads only a bare P6 header with maxval 255 and no comment lines. Any mismatch, including pixel
// data of the wrong length, gives an empty 0 x 0 picture, which the callers' width asserts then
// catch.
Picture ReadPpm(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::istringstream in(bytes);
    std::string magic;
    Picture p;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    // Consumes the single whitespace byte after maxval so that tellg lands on the first pixel
    // byte. For "P6\n24 16\n255\n" the data starts at byte 13 and must be 24 * 16 * 3 = 1152 bytes
    // long.
    in.get();
    if (magic != "P6" || maxval != 255) return {};
    p.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
    if (p.rgb.size() != static_cast<std::size_t>(p.width) * p.height * 3) return {};
    return p;
}

// The picture turned half a turn: rows and columns both reversed.
Picture HalfTurn(const Picture& p) {
    // The copy keeps the size and the buffer, so each replace overwrites in place. Pixels are
    // always read from p, never from t, so no source pixel is overwritten before it is read. For
    // example, in a 24 x 16 picture (0, 0) takes the pixel from (23, 15).
    Picture t = p;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            t.rgb.replace((static_cast<std::size_t>(y) * p.width + x) * 3, 3,
                          p.At(p.width - 1 - x, p.height - 1 - y));
    return t;
}

// Formats a pixel as six hex digits for failure messages; the buffer holds those six and the
// terminator.
std::string Hex(const std::string& px) {
    char s[8];
    std::snprintf(s, sizeof s, "%02x%02x%02x", static_cast<unsigned char>(px[0]),
                  static_cast<unsigned char>(px[1]), static_cast<unsigned char>(px[2]));
    return s;
}

// The rows of `pdfimages -list` after its two header lines, one per image.
std::vector<std::vector<std::string>> ImageList(const std::string& pdf) {
    // Standard error is merged in, so an error message also ends up as rows; the callers' count
    // checks then fail.
    std::istringstream in(RunTool("pdfimages -list '" + pdf + "' 2>&1"));
    std::vector<std::vector<std::string>> rows;
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        // Skips the column-title line and the dashed rule beneath it.
        if (i < 2) continue;
        std::istringstream f(line);
        std::vector<std::string> cols;
        // Splits on whitespace. The well-known pdfimages columns then give width at index 3,
        // height at 4, colour at 5, bits per component at 7 and encoding at 8.
        for (std::string c; f >> c;) cols.push_back(c);
        rows.push_back(cols);
    }
    return rows;
}

// At -r 72 one point is one rendered pixel, so each source pixel covers a 4 x 4 block of the
// render.
constexpr int kScale = 4;  // points per pixel: the renderer then samples without smoothing

// Compares our page, rendered at kScale points per pixel, with the expected picture pixel by
// pixel at each pixel's centre; names the first few differences.
void ExpectSamePixels(const Picture& ours, const Picture& theirs, int width, int height) {
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Sampling at the block's centre keeps away from edges where the renderer might blend.
            // Source pixel (3, 1) is read at (14, 6).
            const std::string a = ours.At(x * kScale + kScale / 2, y * kScale + kScale / 2);
            const std::string b = theirs.At(x, y);
            // All differences are counted, but only the first three are reported, which keeps a
            // wholly wrong page from flooding the log.
            if (a != b && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << Hex(a) << " not " << Hex(b);
        }
    EXPECT_EQ(wrong, 0);
}

class ImagesOracle : public doctest::DocTest {
  protected:
    // Because of &&, "ok" is printed only when the import succeeds.
    static bool HavePillow() {
        return RunTool("/usr/bin/python3 -c 'import PIL' 2>&1 && echo ok").find("ok") !=
               std::string::npos;
    }
    // Writes each case's file as <stem>0.png, <stem>1.png, ...; gives their paths, each led by a
    // blank and quoted, for a command line.
    template <typename Case>
    std::string WritePngs(const std::vector<Case>& cases, const std::string& stem) const {
        std::string paths;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string path = Path(stem + std::to_string(i) + ".png");
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before any command reads it.
            std::ofstream(path, std::ios::binary) << cases[i].file;
            // Each path gets a leading blank, so the result can be appended straight after the
            // script argument on a command line.
            paths += " '" + path + "'";
        }
        return paths;
    }
};

TEST_F(ImagesOracle, LosslessImagesRenderAsPillowDecodesThem) {
    struct Case {
        const char* file;
        const char* color;  // as pdfimages lists it
        const char* bpc;
    } cases[] = {
        {"rgb8.png", "rgb", "8"},         {"rgb8-key.png", "rgb", "8"},
        {"grey1.png", "gray", "1"},       {"grey2.png", "gray", "2"},
        {"grey4.png", "gray", "4"},       {"grey8.png", "gray", "8"},
        {"palette1.png", "index", "1"},   {"palette2.png", "index", "2"},
        {"palette4.png", "index", "4"},   {"palette8.png", "index", "8"},
        {"palette4-trns.png", "index", "4"}, {"palette8-trns.png", "index", "8"},
        {"tga24.tga", "rgb", "8"},        {"tga24-rle.tga", "rgb", "8"},
        {"tga24-top.tga", "rgb", "8"},    {"tga32.tga", "rgb", "8"},
        {"tga32-rle-top.tga", "rgb", "8"},
    };
    Docwright d;
    const std::string out = Path("lossless.pdf");
    d.BeginDoc(out);
    // The page is 96 x 64 points. Each image is drawn 96 points wide with height 0, and for these
    // 24 x 16 fixtures the asserts below expect it to fill the page exactly.
    d.SetPaperSize(255, 24 * kScale, 16 * kScale);
    for (const Case& c : cases) {
        d.BeginPage();
        d.DrawImage(Fixture(c.file), 0, 0, 24 * kScale, 0);
        EXPECT_EQ(d.ErrNumber(), 0) << c.file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));

    const auto list = ImageList(out);
    // One listed image per case shows that each page placed exactly one image stream.
    ASSERT_EQ(list.size(), std::size(cases));
    RunTool("pdftoppm -r 72 '" + out + "' '" + Path("page") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        ASSERT_GE(list[i].size(), 8u);
        EXPECT_EQ(list[i][3], "24");
        EXPECT_EQ(list[i][4], "16");
        EXPECT_EQ(list[i][5], c.color);
        EXPECT_EQ(list[i][7], c.bpc);
        char page[16];
        // pdftoppm pads page numbers to the digit count of the last page, so 17 pages give
        // page-01.ppm onwards.
        std::snprintf(page, sizeof page, "-%02zu.ppm", i + 1);
        const Picture ours = ReadPpm(Path("page") + page);
        std::string base = c.file;
        // The expected picture is the fixture's name with its extension replaced by .ppm.
        base = base.substr(0, base.rfind('.'));
        const Picture theirs = ReadPpm(Fixture(base + ".ppm"));
        ASSERT_EQ(ours.width, 24 * kScale);
        ASSERT_EQ(ours.height, 16 * kScale);
        ASSERT_EQ(theirs.width, 24);
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const std::string a = ours.At(x * kScale + kScale / 2, y * kScale + kScale / 2);
                const std::string b = theirs.At(x, y);
                if (a != b && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << Hex(a) << " not "
                                  << Hex(b);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A negative scale factor makes a given size a negative length in points: the picture is drawn
// turned half a turn about its corner (rows and columns both reversed), whichever way its rows
// run; at its own size it stays upright.
TEST_F(ImagesOracle, ANegativeScaleFactorTurnsAGivenSizeHalfATurn) {
    struct Case {
        const char* file;
        float width, height;  // user units at the factor -1; both 0: its own size
        bool turned;
    } cases[] = {
        {"rgb8.png", 24 * kScale, 0, true},   // top row first
        {"tga24.tga", 0, 16 * kScale, true},  // bottom row first
        {"rgb8.png", 0, 0, false},
        {"tga24.tga", 0, 0, false},
    };
    Docwright d;
    const std::string out = Path("turned.pdf");
    d.BeginDoc(out);
    for (const Case& c : cases) {
        // Every page shows the picture at kScale points a pixel once rendered.
        const int points = c.turned ? kScale : 1;
        // The paper size is set while SetScale(0) is in force, and the factor -1 is set only
        // afterwards, before the page is begun.
        d.SetScale(0);
        d.SetPaperSize(255, static_cast<float>(24 * points), static_cast<float>(16 * points));
        d.SetScale(255, -1);
        d.BeginPage();
        // The corner the picture turns about: the far corner of the page.
        d.DrawImage(Fixture(c.file), c.turned ? -24.0f * points : 0,
                    c.turned ? -16.0f * points : 0, c.width, c.height);
        EXPECT_EQ(d.ErrNumber(), 0) << c.file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.file) + (c.turned ? ", a given size" : ", its own size"));
        const std::string page = std::to_string(i + 1);
        // -f and -l pick the one page and -singlefile drops the page number from the name, so each
        // iteration overwrites turned.ppm before reading it.
        RunTool("pdftoppm -r " + std::to_string(c.turned ? 72 : 72 * kScale) + " -f " + page +
                " -l " + page + " -singlefile '" + out + "' '" + Path("turned") + "' 2>&1");
        const Picture ours = ReadPpm(Path("turned.ppm"));
        std::string base = c.file;
        const Picture theirs = ReadPpm(Fixture(base.substr(0, base.rfind('.')) + ".ppm"));
        ASSERT_EQ(ours.width, 24 * kScale);
        ASSERT_EQ(ours.height, 16 * kScale);
        ASSERT_EQ(theirs.width, 24);
        // A turned page must match the reference with both its rows and its columns reversed; an
        // upright page must match the reference unchanged.
        ExpectSamePixels(ours, c.turned ? HalfTurn(theirs) : theirs, 24, 16);
    }
}

TEST_F(ImagesOracle, JpegsArePassedThroughAndCmykKeepsItsColours) {
    struct Case {
        const char* file;
        const char* w;
        const char* h;
        const char* color;
    } cases[] = {{"rgb.jpg", "64", "48", "rgb"},
                 {"progressive.jpg", "64", "48", "rgb"},
                 {"grey.jpg", "64", "48", "gray"},
                 {"cmyk.jpg", "32", "32", "cmyk"}};
    Docwright d;
    const std::string out = Path("jpeg.pdf");
    d.BeginDoc(out);
    // Every JPEG is stretched to 64 x 64 points whatever its own size, including the 32 x 32 CMYK
    // file.
    d.SetPaperSize(255, 64, 64);
    for (const Case& c : cases) {
        d.BeginPage();
        d.DrawImage(Fixture(c.file), 0, 0, 64, 64);
        EXPECT_EQ(d.ErrNumber(), 0) << c.file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    const auto list = ImageList(out);
    ASSERT_EQ(list.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_GE(list[i].size(), 9u);
        EXPECT_EQ(list[i][3], cases[i].w);
        EXPECT_EQ(list[i][4], cases[i].h);
        EXPECT_EQ(list[i][5], cases[i].color);
        // The encoding column reads jpeg for a stream written with DCT encoding, rather than one
        // re-encoded with another filter.
        EXPECT_EQ(list[i][7], "8");
        EXPECT_EQ(list[i][8], "jpeg");
    }
    // Each stream is the file unchanged: pdfimages -all extracts the very bytes.
    RunTool("pdfimages -all '" + out + "' '" + Path("x") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        char name[16];
        // pdfimages -all numbers its outputs from 000, so it uses i rather than i + 1, and it
        // names the passed-through streams .jpg.
        std::snprintf(name, sizeof name, "-%03zu.jpg", i);
        EXPECT_EQ(ReadFile(Path("x") + name), ReadFile(Fixture(cases[i].file))) << cases[i].file;
    }
    // The CMYK quarters: cyan, magenta, yellow, black.
    RunTool("pdftoppm -r 72 -f 4 -l 4 -singlefile '" + out + "' '" + Path("cmyk") + "' 2>&1");
    const Picture p = ReadPpm(Path("cmyk.ppm"));
    ASSERT_EQ(p.width, 64);
    // Converts to int through unsigned char so that bytes above 127 do not turn negative where
    // char is signed.
    const auto px = [&](int x, int y) {
        const std::string s = p.At(x, y);
        return std::array<int, 3>{static_cast<unsigned char>(s[0]),
                                  static_cast<unsigned char>(s[1]),
                                  static_cast<unsigned char>(s[2])};
    };
    const auto cyan = px(16, 16), magenta = px(48, 16), yellow = px(16, 48), black = px(48, 48);
    // The bounds are wide because CMYK-to-RGB conversion differs between renderers. Only which
    // channels are high and which are low is checked.
    EXPECT_LT(cyan[0], 80);
    EXPECT_GT(cyan[1], 120);
    EXPECT_GT(cyan[2], 180);
    EXPECT_GT(magenta[0], 180);
    EXPECT_LT(magenta[1], 80);
    EXPECT_GT(magenta[2], 80);
    EXPECT_GT(yellow[0], 180);
    EXPECT_GT(yellow[1], 180);
    EXPECT_LT(yellow[2], 80);
    EXPECT_LT(black[0] + black[1] + black[2], 150);
}

TEST_F(ImagesOracle, RefusedFilesLeaveAValidDocument) {
    Docwright d;
    const std::string out = Path("refused.pdf");
    d.BeginDoc(out);
    d.BeginPage();
    // Each file must set a nonzero error, whether it is damaged, of an unsupported kind, or absent
    // like absent.png.
    for (const char* f : {"refused-16bit.png", "refused-interlaced.png", "refused-rgba.png",
                          "refused-grey-alpha.png", "refused-truncated.png",
                          "refused-short-data.png", "refused-truncated.tga", "refused-huge.tga",
                          "refused-no-soi.jpg", "absent.png", "refused-topdown.bmp",
                          "refused-565.bmp", "refused-huge-frame.gif"}) {
        d.DrawImage(Fixture(f), 10, 10, 50);
        EXPECT_NE(d.ErrNumber(), 0) << f;
    }
    // One sound image follows the refusals. Exactly one listed image then shows that none of the
    // refused files left an image behind.
    d.DrawImage(Fixture("grey8.png"), 10, 10);
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_EQ(ImageList(out).size(), 1u);
}

// PNG files whose image data is damaged: DrawImage refuses each, records the error and places
// nothing, as Pillow refuses them (but two that it reads with the picture it can make of them);
// the sound file is read by both.
TEST_F(ImagesOracle, DamagedPngDataIsRefusedAsPillowRefusesIt) {
    // Without Pillow there is nothing to compare against, so the test is skipped unless it runs
    // under CI.
    if (!HavePillow()) QORM_SKIP_UNLESS_CI("Pillow (python3-pil) is not installed");
    const auto cases = pngfix::DamagedFiles();
    const std::string files = WritePngs(cases, "bad");
    std::ofstream(Path("good.png"), std::ios::binary) << pngfix::GoodFile();
    const std::string verdicts = RunTool(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
        "    try:\n        Image.open(f).load(); print(\"read\")\n"
        "    except Exception:\n        print(\"refused\")' '" +
        Path("good.png") + "'" + files + " 2>&1");
    std::istringstream lines(verdicts);
    std::string verdict;
    std::getline(lines, verdict);
    EXPECT_EQ(verdict, "read") << verdicts;

    Docwright d;
    const std::string out = Path("damaged.pdf");
    d.BeginDoc(out);
    d.BeginPage();
    d.DrawImage(Path("good.png"), 10, 10, 60);
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::getline(lines, verdict);
        // Only cases marked pillowRefuses must be refused by Pillow as well. The others may be
        // read by Pillow, while DrawImage must still refuse them.
        if (cases[i].pillowRefuses) {
            EXPECT_EQ(verdict, "refused");
        }
        const std::string file = Path("bad" + std::to_string(i) + ".png");
        d.DrawImage(file, 10, 10, 60);
        // Every damaged file gets the same error number. The cases are told apart by their
        // description, which must name both the reason and the file path.
        EXPECT_EQ(d.ErrNumber(), platform::kErrInvalidPicture);
        EXPECT_EQ(d.ErrSource(), "Docwright.DrawImage");
        EXPECT_NE(d.ErrDescription().find(cases[i].why), std::string::npos) << d.ErrDescription();
        EXPECT_NE(d.ErrDescription().find(file), std::string::npos) << d.ErrDescription();
    }
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    // Only good.png may have been placed.
    EXPECT_EQ(ImageList(out).size(), 1u);
}

// PNG files whose image data go on past the rows (within the bound): Pillow reads each, and the
// page shows the rows the header names as Pillow decodes them.
TEST_F(ImagesOracle, PngDataPastTheRowsArePlacedAsPillowReadsThem) {
    if (!HavePillow()) QORM_SKIP_UNLESS_CI("Pillow (python3-pil) is not installed");
    const auto cases = pngfix::OverfilledFiles();
    const std::string files = WritePngs(cases, "over");
    // Each picture as Pillow decodes it, beside its file: over0.ppm, over1.ppm, ...
    const std::string verdicts = RunTool(
        "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\nfor f in sys.argv[1:]:\n"
        "    try:\n        Image.open(f).convert(\"RGB\").save(f[:-4] + \".ppm\"); "
        "print(\"read\")\n"
        "    except Exception:\n        print(\"refused\")'" +
        files + " 2>&1");

    Docwright d;
    const std::string out = Path("overfilled.pdf");
    d.BeginDoc(out);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const int w = static_cast<int>(cases[i].width), h = static_cast<int>(cases[i].height);
        // Each page is sized to its case, w * kScale by h * kScale points, so that the picture
        // alone fills it.
        d.SetPaperSize(255, w * kScale, h * kScale);
        d.BeginPage();
        d.DrawImage(Path("over" + std::to_string(i) + ".png"), 0, 0, w * kScale, h * kScale);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    ASSERT_EQ(ImageList(out).size(), cases.size());
    RunTool("pdftoppm -r 72 '" + out + "' '" + Path("page") + "' 2>&1");
    std::istringstream lines(verdicts);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        std::string verdict;
        std::getline(lines, verdict);
        EXPECT_EQ(verdict, "read") << verdicts;
        // The name here is unpadded, which matches pdftoppm's naming only while there are fewer
        // than ten pages.
        const Picture ours = ReadPpm(Path("page-" + std::to_string(i + 1) + ".ppm"));
        const Picture theirs = ReadPpm(Path("over" + std::to_string(i) + ".ppm"));
        const int w = static_cast<int>(cases[i].width), h = static_cast<int>(cases[i].height);
        ASSERT_EQ(ours.width, w * kScale);
        ASSERT_EQ(ours.height, h * kScale);
        ASSERT_EQ(theirs.width, w);
        ASSERT_EQ(theirs.height, h);
        ExpectSamePixels(ours, theirs, w, h);
    }
}

// Bitmaps from Pillow, from ImageMagick (headers of 108 and 124 bytes, BMP3, RLE8) and made by
// hand (4-bit, RLE4), and GIFs (with the background index shown as the page beneath): each page
// rendered and compared with the fixture's expected pixels.
TEST_F(ImagesOracle, BitmapsAndGifsRenderAsExpected) {
    // frame picks which frame of a multi-frame GIF is drawn; expected names the reference, which
    // for gif-frames.gif is that of frame 2.
    struct Case {
        const char* file;
        const char* expected;
        int frame;
        int width, height;
        const char* color;  // as pdfimages lists it
        const char* bpc;
    } cases[] = {
        {"pil-1.bmp", "pil-1", 1, 13, 9, "index", "1"},
        {"pil-8.bmp", "pil-8", 1, 13, 9, "index", "8"},
        {"pil-24.bmp", "pil-24", 1, 13, 9, "rgb", "8"},
        {"pil-32.bmp", "pil-32", 1, 13, 9, "rgb", "8"},
        {"im-1.bmp", "im-1", 1, 13, 9, "index", "1"},
        {"im-8.bmp", "im-8", 1, 13, 9, "index", "8"},
        {"im-rle8.bmp", "im-rle8", 1, 13, 9, "index", "8"},
        {"im-24.bmp", "im-24", 1, 13, 9, "rgb", "8"},
        {"im-32.bmp", "im-32", 1, 13, 9, "rgb", "8"},
        {"im3-1.bmp", "im3-1", 1, 13, 9, "index", "1"},
        {"im3-8.bmp", "im3-8", 1, 13, 9, "index", "8"},
        {"im3-rle8.bmp", "im3-rle8", 1, 13, 9, "index", "8"},
        {"im3-24.bmp", "im3-24", 1, 13, 9, "rgb", "8"},
        {"hand-4.bmp", "hand-4", 1, 13, 9, "index", "4"},
        {"hand-rle4.bmp", "hand-rle4", 1, 13, 9, "index", "4"},
        {"gif-2.gif", "gif-2", 1, 13, 9, "index", "1"},
        {"gif-8.gif", "gif-8", 1, 13, 9, "index", "4"},
        {"gif-interlaced.gif", "gif-interlaced", 1, 13, 20, "index", "4"},
        {"gif-magick.gif", "gif-magick", 1, 13, 9, "index", "8"},
        {"gif-transparent.gif", "gif-transparent", 1, 13, 9, "index", "4"},
        {"gif-frames.gif", "gif-frames-2", 2, 13, 9, "index", "2"},
        {"gif-spacer.gif", "gif-spacer", 1, 1, 1, "index", "1"},
    };
    Docwright d;
    const std::string out = Path("bmpgif.pdf");
    d.BeginDoc(out);
    for (const Case& c : cases) {
        // The paper is resized before every page, because the fixtures differ in size, from 1 x 1
        // up to 13 x 20.
        d.SetPaperSize(255, static_cast<float>(c.width * kScale),
                       static_cast<float>(c.height * kScale));
        d.BeginPage();
        // The sixth argument passes the frame number; it is 1 in every case except gif-frames.gif.
        d.DrawImage(Fixture(c.file), 0, 0, static_cast<float>(c.width * kScale), 0, c.frame);
        EXPECT_EQ(d.ErrNumber(), 0) << c.file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));

    const auto list = ImageList(out);
    ASSERT_EQ(list.size(), std::size(cases));
    RunTool("pdftoppm -r 72 '" + out + "' '" + Path("page") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        ASSERT_GE(list[i].size(), 8u);
        EXPECT_EQ(list[i][3], std::to_string(c.width));
        EXPECT_EQ(list[i][4], std::to_string(c.height));
        EXPECT_EQ(list[i][5], c.color);
        EXPECT_EQ(list[i][7], c.bpc);
        char page[16];
        std::snprintf(page, sizeof page, "-%02zu.ppm", i + 1);
        const Picture ours = ReadPpm(Path("page") + page);
        // The reference comes from the expected field rather than from the file's stem, because a
        // chosen frame has its own reference.
        const Picture theirs = ReadPpm(Fixture(std::string(c.expected) + ".ppm"));
        ASSERT_EQ(ours.width, c.width * kScale);
        ASSERT_EQ(ours.height, c.height * kScale);
        ASSERT_EQ(theirs.width, c.width);
        ASSERT_EQ(theirs.height, c.height);
        ExpectSamePixels(ours, theirs, c.width, c.height);
    }
}

}  // namespace

namespace {

// Run-length bitmaps whose delta records move the output render as ImageMagick decodes them.
TEST_F(ImagesOracle, BitmapDeltasRenderAsImageMagickDecodesThem) {
    // command -v prints nothing when convert cannot be found.
    if (RunTool("command -v convert").empty()) QORM_SKIP_UNLESS_CI("ImageMagick's convert");
    constexpr int kWidth = 13, kHeight = 9;
    const char* files[] = {"delta-rle8.bmp", "delta-rle4.bmp"};
    Docwright d;
    const std::string out = Path("delta.pdf");
    d.BeginDoc(out);
    d.SetPaperSize(255, kWidth * kScale, kHeight * kScale);
    for (const char* file : files) {
        d.BeginPage();
        // Only the width is given; the 13 x 9 bitmaps then fill the 52 x 36-point page.
        d.DrawImage(Fixture(file), 0, 0, kWidth * kScale);
        EXPECT_EQ(d.ErrNumber(), 0) << file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    RunTool("pdftoppm -r 72 '" + out + "' '" + Path("page") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        // The same file is rewritten and read within each iteration.
        const std::string expected = Path("expected.ppm");
        // convert prints nothing on success. -depth 8 makes a P6 file with maxval 255, which is
        // what ReadPpm accepts.
        EXPECT_EQ(
            RunTool("convert '" + Fixture(files[i]) + "' -depth 8 'ppm:" + expected + "' 2>&1"),
            "");
        const Picture theirs = ReadPpm(expected);
        const Picture ours = ReadPpm(Path("page-" + std::to_string(i + 1) + ".ppm"));
        ASSERT_EQ(theirs.width, kWidth);
        ASSERT_EQ(theirs.height, kHeight);
        ASSERT_EQ(ours.width, kWidth * kScale);
        ASSERT_EQ(ours.height, kHeight * kScale);
        ExpectSamePixels(ours, theirs, kWidth, kHeight);
    }
}

}  // namespace
