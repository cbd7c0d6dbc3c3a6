// The graphics sample read back by independent tools: structure checks, silent renderers, and
// the colours of the rendered page where each shape was drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "../content_support.h"

using doctest::DocTest;
using doctest::RunTool;

namespace {

// An RGB image: width, height and three bytes per pixel.
struct Rgb {
    // A zero width and height mark an image that could not be read.
    int width = 0, height = 0;
    std::string pixels;
    struct Pixel {
        int r, g, b;
    };
    // The pixel at (x, y), 1 pixel per point.
    Pixel At(int x, int y) const {
        // Pixels are stored row by row, three bytes each, and At does not check bounds, so x must
        // be below width and y below height. For example, (2,1) in a 596-wide image starts at byte
        // (596+2)*3 = 1794; the size_t cast keeps the product out of int arithmetic.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        // The unsigned char cast maps bytes 128-255 to 128-255 even where char is signed.
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

// Parses a binary PPM: the header tokens magic, width, height and maximum value, one whitespace
// byte, then raw samples. If the magic is not P6 or there are fewer bytes than width*height*3, it
// returns an empty Rgb.
Rgb ReadPpm(const std::string& path) {
    Rgb img;
    std::istringstream in(doctest::ReadFile(path));
    std::string magic;
    int maxValue = 0;
    in >> magic >> img.width >> img.height >> maxValue;
    // Skips the single whitespace byte after the maximum value; without this the samples would be
    // read one byte late.
    in.get();
    img.pixels.assign(std::istreambuf_iterator<char>(in), {});
    if (magic != "P6" || img.pixels.size() < static_cast<std::size_t>(img.width) * img.height * 3)
        img = {};
    return img;
}

// Channels near the expected ones (within tol of 0-255).
bool Near(Rgb::Pixel p, int r, int g, int b, int tol) {
    // Each channel is compared on its own; e.g. (250,5,3) is near (255,0,0) with tol 10.
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

}  // namespace

using GraphicsOracle = DocTest;

TEST_F(GraphicsOracle, SampleIsCleanAndEveryShapeIsWhereItWasDrawn) {
    // The sample script writes its PDF to out/graphics.pdf relative to the directory it runs in,
    // so that folder must exist first.
    std::filesystem::create_directories(dir_ / "out");
    int status = -1;
    // The tool runs from dir_ so its relative output lands under the test directory, and stderr is
    // merged into the captured text so a failed assertion shows the tool's full output.
    const std::string run = RunTool("cd '" + dir_.string() + "' && '" + QORM_BIN_DIR +
                                        "/dwscript' '" + QORM_SOURCE_DIR +
                                        "/samples/graphics.dws' 2>&1",
                                    &status);
    ASSERT_EQ(status, 0) << run;
    EXPECT_NE(run.find("\n0\n2\n"), std::string::npos) << run;  // no error, two pages
    const std::string pdf = Path("out/graphics.pdf");
    // For qpdf, mutool trace and gs, stderr goes to the captured pipe and stdout to /dev/null, so
    // an empty result means the reader reported nothing.
    ASSERT_TRUE(doctest::QpdfClean(pdf));
    EXPECT_EQ(RunTool("mutool trace '" + pdf + "' 2>&1 >/dev/null"), "");
    EXPECT_EQ(RunTool("gs -q -sDEVICE=nullpage -dNOPAUSE -dBATCH '" + pdf + "' 2>&1 >/dev/null"),
              "");
    const std::string head = doctest::ReadFile(pdf).substr(0, 8);
    EXPECT_EQ(head, "%PDF-1.5");  // layers

    // Only page 1 is rendered, at 72 dpi, so one pixel is one point and probe coordinates are page
    // points; pdftoppm appends the page number, giving page-1.ppm.
    RunTool("pdftoppm -r 72 -f 1 -l 1 '" + pdf + "' '" + Path("page") + "' 2>&1");
    const Rgb img = ReadPpm(Path("page-1.ppm"));
    // This check also catches a failed read, because ReadPpm returns width 0 on a bad or short
    // file, and it keeps At inside the rows for the probes below.
    ASSERT_EQ(img.width, 596);
    // Each probe names a pixel, the colour expected there and a per-channel tolerance; "outside"
    // probes expect white just past a shape's edge. Blends and gradients get wider tolerances,
    // e.g. half-opaque blue over red gives about (128,0,128).
    const struct {
        const char* what;
        int x, y, r, g, b, tol;
    } probes[] = {
        {"line", 100, 80, 255, 0, 0, 10},
        {"rectangle", 250, 80, 0, 0, 255, 10},
        {"rounded rectangle", 390, 80, 0, 255, 0, 10},
        {"outside the rounded corner", 343, 43, 255, 255, 255, 10},
        {"circle", 500, 80, 255, 255, 0, 10},
        {"outside the circle", 465, 45, 255, 255, 255, 10},
        {"ellipse", 100, 225, 0, 255, 255, 10},
        {"outside the ellipse", 50, 185, 255, 255, 255, 10},
        {"pie slice", 270, 230, 255, 0, 255, 10},
        {"the pie's open quarter", 270, 190, 255, 255, 255, 10},
        {"hexagon", 390, 210, 255, 127, 0, 10},
        {"polyline triangle", 500, 235, 0, 0, 128, 10},
        {"outside the triangle", 470, 180, 255, 255, 255, 10},
        {"path", 60, 320, 0, 128, 128, 10},
        {"outside the curved side", 155, 310, 255, 255, 255, 10},
        {"opaque red", 220, 320, 255, 0, 0, 10},
        {"half-transparent blue over red", 275, 360, 128, 0, 128, 20},
        {"half-transparent blue over white", 330, 400, 128, 128, 255, 20},
        {"yellow multiplied over cyan", 475, 360, 0, 255, 0, 10},
        {"pattern square", 42, 494, 255, 0, 0, 10},
        {"pattern gap", 47, 494, 255, 255, 255, 10},
        {"axial gradient start", 202, 490, 250, 0, 5, 25},
        {"axial gradient end", 317, 490, 5, 0, 250, 25},
        {"radial gradient centre", 400, 490, 255, 255, 255, 20},
        {"radial gradient edge", 445, 490, 25, 140, 25, 40},
        {"first placement", 45, 585, 128, 0, 128, 10},
        {"second placement", 170, 610, 255, 215, 0, 10},
        {"third placement", 295, 635, 128, 0, 128, 10},
        {"visible layer", 90, 750, 0, 128, 0, 10},
        {"hidden layer", 210, 750, 255, 255, 255, 10},
        {"reopened page", 450, 750, 0, 0, 0, 10},
    };
    // Every probe is checked even after one fails, and the message gives its name, position and
    // the colour actually found.
    for (const auto& p : probes) {
        const Rgb::Pixel px = img.At(p.x, p.y);
        EXPECT_TRUE(Near(px, p.r, p.g, p.b, p.tol))
            << p.what << " at " << p.x << "," << p.y << ": " << px.r << " " << px.g << " " << px.b;
    }
}

// Aliases given twice and an end call too many leave a file that the readers take in silence.
TEST_F(GraphicsOracle, RepeatedAliasesAndAnExtraLayerEndAreClean) {
    const std::string pdf = Path("again.pdf");
    Docwright dw;
    dw.BeginDoc(pdf);
    dw.BeginPage();
    for (float size : {10.0f, 20.0f}) {
        dw.BeginObject("Stamp");
        dw.DrawRect(0, 0, size, size, 4);
        dw.EndObject();
        dw.BeginTiling("Dots", 0, 0, size, size, size, size);
        dw.DrawCircle(size / 2, size / 2, size / 4, 4);
        dw.EndTiling();
    }
    dw.DrawObject("Stamp");
    dw.BeginLayer("Grid");
    dw.SetColorFill("dots");
    dw.DrawRect(50, 50, 100, 100, 4);
    dw.EndLayer();
    dw.EndLayer();
    dw.EndDoc();
    // Neither defining an alias again nor the unmatched EndLayer may raise an error.
    ASSERT_EQ(dw.ErrNumber(), 0);
    ASSERT_TRUE(doctest::QpdfClean(pdf));
    EXPECT_EQ(RunTool("mutool show '" + pdf + "' trailer 2>&1 >/dev/null"), "");
    // Like the trailer check above, only mutool's stderr is captured, so any complaint about this
    // object shows up as a non-empty result.
    EXPECT_EQ(RunTool("mutool show '" + pdf + "' 3 2>&1 >/dev/null"), "");
    // The renderer's note that it was built without colour management is no finding.
    EXPECT_EQ(RunTool("mutool draw -q -o /dev/null -F ppm '" + pdf +
                      "' 2>&1 | grep -v 'ICC support is not available'"),
              "");
    EXPECT_EQ(RunTool("mutool trace '" + pdf + "' 2>&1 >/dev/null"), "");
}
