// Vector drawings placed in whole documents and rendered: our pages (pdftoppm) against the
// same files drawn by Ghostscript (EPS) and by wmf2svg (metafiles, rendered by rsvg-convert),
// probed at pixels well inside each shape. Every document passes qpdf --check, and mutool runs
// its content without a complaint.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "../../core/doc_test_support.h"

namespace {

using doctest::QpdfClean;
using doctest::ReadFile;
using doctest::RunTool;

std::string Fixture(const std::string& name) {
    return std::string(QORM_FIXTURES) + "/drawings/" + name;
}

struct Picture {
    int width = 0, height = 0;
    std::string rgb;
    std::array<int, 3> At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {-1, -1, -1};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

// A binary PPM; Ghostscript writes a comment line after the magic number.
Picture ReadPpm(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::istringstream in(bytes);
    const auto field = [&in](auto& v) {
        while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
        in >> v;
    };
    std::string magic;
    Picture p;
    int maxval = 0;
    field(magic);
    field(p.width);
    field(p.height);
    field(maxval);
    in.get();
    if (magic != "P6" || maxval != 255 || !in) return {};
    p.rgb = bytes.substr(static_cast<std::size_t>(in.tellg()));
    if (p.rgb.size() != static_cast<std::size_t>(p.width) * p.height * 3) return {};
    return p;
}

// Colours match when each component is within the difference that two renderers' colour
// conversions leave (CMYK in particular).
::testing::AssertionResult Near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 40)
            return ::testing::AssertionFailure() << a[0] << "," << a[1] << "," << a[2] << " not "
                                                 << b[0] << "," << b[1] << "," << b[2];
    return ::testing::AssertionSuccess();
}

constexpr int kDpi = 144;  // 2 pixels a point
constexpr int kPx = kDpi / 72;

// mutool interprets every content stream; anything on standard error is a complaint.
::testing::AssertionResult MutoolQuiet(const std::string& pdf) {
    const std::string err = RunTool("mutool trace '" + pdf + "' 2>&1 >/dev/null");
    if (err.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "mutool: " << err;
}

class DrawingsOracle : public doctest::DocTest {};

// Points of the fixtures' 200 x 100 box (y upwards) inside the red, blue, grey and green shapes,
// inside the green shape's hole, and on the background.
constexpr std::array<std::array<int, 2>, 8> kEpsProbes = {
    {{35, 35}, {100, 40}, {150, 30}, {167, 88}, {167, 68}, {100, 92}, {30, 80}, {185, 20}}};

TEST_F(DrawingsOracle, EpsFilesRenderAsGhostscriptDrawsThem) {
    const char* files[] = {"shapes.eps",         "shapes-crlf.eps", "shapes-cr.eps",
                           "shapes-atend.eps",   "shapes-noprolog.eps", "shapes-offset.ai",
                           "shapes-dos.eps"};
    // Each file on its own page, at (10, 10) in its natural size (the box in points).
    Docwright d;
    const std::string out = Path("eps.pdf");
    d.BeginDoc(out);
    d.SetPaperSize(255, 220, 120);
    for (const char* f : files) {
        d.BeginPage();
        d.DrawImage(Fixture(f), 10, 10);
        EXPECT_EQ(d.ErrNumber(), 0) << f << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_TRUE(MutoolQuiet(out));
    RunTool("pdftoppm -r " + std::to_string(kDpi) + " '" + out + "' '" + Path("page") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        const std::string gs = Path("gs" + std::to_string(i) + ".ppm");
        // Ghostscript crops only to a box given in the header: the "(atend)" file is the same
        // drawing as shapes.eps.
        const std::string reference =
            std::string(files[i]) == "shapes-atend.eps" ? "shapes.eps" : files[i];
        RunTool("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -r" + std::to_string(kDpi) +
                " -sDEVICE=ppmraw -sOutputFile='" + gs + "' '" + Fixture(reference) + "' 2>&1");
        const Picture theirs = ReadPpm(gs);
        char page[16];
        std::snprintf(page, sizeof page, "-%01zu.ppm", i + 1);
        const Picture ours = ReadPpm(Path("page") + page);
        ASSERT_EQ(ours.width, 220 * kPx);
        ASSERT_EQ(theirs.width, 200 * kPx);
        ASSERT_EQ(theirs.height, 100 * kPx);
        for (const auto& [x, y] : kEpsProbes)
            EXPECT_TRUE(Near(ours.At((10 + x) * kPx, (110 - y) * kPx),
                             theirs.At(x * kPx, (100 - y) * kPx)))
                << "at " << x << "," << y;
    }
}

TEST_F(DrawingsOracle, UnderPdfACmykColoursBecomeRgbThatLooksTheSame) {
    // PDF/A's output intent is RGB: the drawing's CMYK operators are written as RGB ones.
    for (const bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA ? "PDF/A" : "plain");
        doctest::TestDocwright d;
        const std::string out = Path(pdfA ? "pdfa.pdf" : "plain.pdf");
        d.SetPDFa(pdfA);
        d.BeginDoc(out);
        d.SetPaperSize(255, 220, 120);
        d.BeginPage();
        d.DrawImage(Fixture("shapes.eps"), 10, 10);
        EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
        const std::string content = d.content_.Target()->Content();
        EXPECT_EQ(content.find("\r0 1 1 0 k\r") == std::string::npos, pdfA) << content;
        EXPECT_EQ(content.find("\r1 0 0 rg\r") != std::string::npos, pdfA) << content;
        d.EndPage();
        d.EndDoc();
        EXPECT_TRUE(QpdfClean(out));
        const std::string page = Path(pdfA ? "pdfa" : "plain");
        RunTool("pdftoppm -r " + std::to_string(kDpi) + " '" + out + "' '" + page + "' 2>&1");
        const Picture ours = ReadPpm(page + "-1.ppm");
        ASSERT_EQ(ours.width, 220 * kPx);
        // The red square stays red.
        EXPECT_TRUE(Near(ours.At((10 + 35) * kPx, (110 - 35) * kPx), {255, 0, 0}));
    }
}

TEST_F(DrawingsOracle, SizedAndRefusedDrawings) {
    doctest::TestDocwright d;
    const std::string out = Path("sized.pdf");
    d.BeginDoc(out);
    d.SetPaperSize(255, 220, 120);
    d.BeginPage();
    // Squeezed to half its width: the red square becomes a 25 x 50 point bar.
    d.DrawImage(Fixture("shapes.eps"), 10, 10, 100, 0);
    EXPECT_EQ(d.ErrNumber(), 0) << d.ErrDescription();
    const std::string before = d.content_.Target()->Content();
    struct Case {
        const char* file;
        int err;
    } refused[] = {{"refused-empty-box.eps", 481}, {"missing.eps", 53}, {"missing.AI", 53}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        d.DrawImage(Fixture(c.file), 10, 10, 100, 50);
        EXPECT_EQ(d.ErrNumber(), c.err);
        EXPECT_EQ(d.ErrSource(), "Docwright.DrawImage");
        EXPECT_NE(d.ErrDescription().find(Fixture(c.file)), std::string::npos);
        EXPECT_EQ(d.content_.Target()->Content(), before);
    }
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    RunTool("pdftoppm -r 72 -singlefile '" + out + "' '" + Path("sized") + "' 2>&1");
    const Picture p = ReadPpm(Path("sized.ppm"));
    ASSERT_EQ(p.width, 220);
    // The bar spans 5..30 x 20..45 of the drawing, which stands at (10, 10).
    const auto red = p.At(10 + 17, 10 + 32);
    EXPECT_GT(red[0], 180);
    EXPECT_LT(red[1], 100);
    EXPECT_EQ(p.At(10 + 50, 10 + 3)[1], 255);  // above the blue shape
}

// The first polygon of wmf2svg's picture: its first and third points, which stand for window
// points (100, 100) and (600, 600) of the fixtures (relative to the window origin). wmf2svg
// crops its picture to what is drawn, so its mapping is read back from them.
bool SvgMapping(const std::string& svg, double& ax, double& bx, double& ay, double& by) {
    const std::size_t a = svg.find("<polygon points=\"");
    if (a == std::string::npos) return false;
    std::istringstream in(svg.substr(a + 17));
    double x[3], y[3];
    char comma = 0;
    for (int i = 0; i < 3; ++i)
        if (!(in >> x[i] >> comma >> y[i]) || comma != ',') return false;
    bx = (x[2] - x[0]) / 500;
    by = (y[2] - y[0]) / 500;
    ax = x[0] - 100 * bx;
    ay = y[0] - 100 * by;
    return bx > 0 && by > 0;
}

// Window points (relative to the window origin) inside the red square, the blue triangle, the
// green frame, its hole, the grey disc, the hollow square, and on the background; all far from
// any outline, whose widths the two renderers scale differently.
constexpr std::array<std::array<int, 2>, 7> kWmfProbes = {
    {{350, 350}, {900, 450}, {1300, 350}, {1550, 350}, {1200, 800}, {1750, 825}, {1000, 130}}};

TEST_F(DrawingsOracle, MetafilesRenderAsWmf2svgDrawsThem) {
    // The placeable file at 400 x 200 points, the plain one (window origin -100, -100) with only
    // its height given.
    struct Case {
        const char* file;
        float w, h;
    } cases[] = {{"shapes-placeable.wmf", 400, 200}, {"shapes-plain.wmf", 0, 200}};
    Docwright d;
    const std::string out = Path("wmf.pdf");
    d.BeginDoc(out);
    d.SetPaperSize(255, 420, 220);
    for (const Case& c : cases) {
        d.BeginPage();
        d.DrawImage(Fixture(c.file), 10, 10, c.w, c.h);
        EXPECT_EQ(d.ErrNumber(), 0) << c.file << ": " << d.ErrDescription();
        d.EndPage();
    }
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_TRUE(MutoolQuiet(out));
    RunTool("pdftoppm -r 72 '" + out + "' '" + Path("page") + "' 2>&1");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        const std::string svg = Path("w" + std::to_string(i) + ".svg");
        const std::string png = Path("w" + std::to_string(i) + ".png");
        const std::string ppm = Path("w" + std::to_string(i) + ".ppm");
        RunTool("wmf2svg -o '" + svg + "' '" + Fixture(cases[i].file) + "' 2>&1 && rsvg-convert " +
                "-b white -o '" + png + "' '" + svg + "' 2>&1 && pngtopnm '" + png + "' > '" +
                ppm + "'");
        double ax = 0, bx = 0, ay = 0, by = 0;
        ASSERT_TRUE(SvgMapping(ReadFile(svg), ax, bx, ay, by));
        const Picture theirs = ReadPpm(ppm);
        char page[16];
        std::snprintf(page, sizeof page, "-%01zu.ppm", i + 1);
        const Picture ours = ReadPpm(Path("page") + page);
        ASSERT_EQ(ours.width, 420);
        ASSERT_GT(theirs.width, 0);
        // Ours: the 2000 x 1000 window in 400 x 200 points at (10, 10).
        for (const auto& [x, y] : kWmfProbes)
            EXPECT_TRUE(Near(ours.At(10 + x / 5, 10 + y / 5),
                             theirs.At(static_cast<int>(ax + bx * x), static_cast<int>(ay + by * y))))
                << "at " << x << "," << y;
    }
}

TEST_F(DrawingsOracle, DamagedMetafileKeepsWhatCameBefore) {
    doctest::TestDocwright d;
    const std::string out = Path("damaged.pdf");
    d.BeginDoc(out);
    d.BeginPage();
    const std::string before = d.content_.Target()->Content();
    d.DrawImage(Fixture("missing.wmf"), 0, 0);
    EXPECT_EQ(d.ErrNumber(), 53);
    EXPECT_EQ(d.content_.Target()->Content(), before);
    d.DrawImage(Fixture("refused-zero-size.wmf"), 10, 10, 100, 100);
    EXPECT_EQ(d.ErrNumber(), 481);
    EXPECT_EQ(d.ErrSource(), "Docwright.DrawImage");
    EXPECT_NE(d.ErrDescription().find("refused-zero-size.wmf"), std::string::npos);
    const std::string after = d.content_.Target()->Content();
    EXPECT_NE(after.find("50 50 m"), std::string::npos);  // the polygon before the damage
    EXPECT_EQ(after.substr(after.size() - 2), "\rQ");
    d.EndPage();
    d.EndDoc();
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_TRUE(MutoolQuiet(out));
}

// Whatever the converters make of the fuzzers' seeds and of the inputs that once failed, a
// renderer runs it without a complaint.
TEST_F(DrawingsOracle, FuzzInputsMakeContentThatRenderersAccept) {
    namespace fs = std::filesystem;
    Docwright d;
    const std::string out = Path("fuzz.pdf");
    d.BeginDoc(out);
    int n = 0;
    for (const char* harness : {"eps", "wmf"}) {
        for (const char* folder : {"corpus", "regressions"}) {
            const fs::path dir = fs::path(QORM_SOURCE_DIR) / "tests/fuzz" / folder / harness;
            if (!fs::exists(dir)) continue;
            for (const auto& f : fs::directory_iterator(dir)) {
                const std::string copy = Path(std::to_string(++n) + "." + harness);
                fs::copy_file(f.path(), copy);
                d.BeginPage();
                d.DrawImage(copy, 10, 10, 100, 50);
                d.EndPage();
            }
        }
    }
    d.EndDoc();
    EXPECT_GT(n, 0);
    EXPECT_TRUE(QpdfClean(out));
    EXPECT_TRUE(MutoolQuiet(out));
}

}  // namespace
