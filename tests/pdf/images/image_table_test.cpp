// The image table through the Docwright interface: the objects written, the placements, the
// lookup of images drawn again, and what a refused image leaves behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "../core/doc_test_support.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

using doctest::Count;
using doctest::ReadFile;

std::string Fixture(const std::string& name) {
    return std::string(QORM_FIXTURES) + "/images/" + name;
}

std::vector<std::uint8_t> FixtureBytes(const std::string& name) {
    const std::string s = ReadFile(Fixture(name));
    return {s.begin(), s.end()};
}

// Also exposes the drawing state, for the box of the last placement.
class ImageDocwright : public doctest::TestDocwright {
  public:
    using Docwright::Box;
    using Docwright::gfx_;
    void ClearError() { err_ = {}; }
};

class ImageTable : public doctest::DocTest {
  protected:
    // A document with one open page; Finish ends it and returns the file's bytes.
    void Begin() {
        d_.BeginDoc(Path("out.pdf"));
        d_.BeginPage();
        prefix_ = d_.ResourcePrefixForTest();
    }
    std::string Finish() {
        d_.EndPage();
        d_.EndDoc();
        return ReadFile(Path("out.pdf"));
    }
    // The image object n as written, from "n 0 obj" to "endobj".
    static std::string Object(const std::string& pdf, int n) {
        const std::string head = "\n" + std::to_string(n) + " 0 obj\n";
        const std::size_t a = pdf.find(head);
        if (a == std::string::npos) return {};
        return pdf.substr(a + 1, pdf.find("endobj", a) - a - 1);
    }
    std::string Name(int n) const { return prefix_ + "IMG_" + std::to_string(n); }

    ImageDocwright d_;
    std::string prefix_;
};

TEST_F(ImageTable, JpegDrawnTwiceIsOneObjectWithTheFileAsItsStream) {
    Begin();
    d_.DrawImage(Fixture("rgb.jpg"), 10, 20);
    // Another letter case of the name finds the entry: no file "rgb.JPG" exists.
    d_.DrawImage(Fixture("rgb.JPG"), 30, 40, 32);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    const std::size_t obj = pdf.find("/Subtype /Image");
    const std::string file = ReadFile(Fixture("rgb.jpg"));
    EXPECT_NE(pdf.find("<< /Type /XObject /Subtype /Image /Name /" + Name(1) +
                       " /Width 64 /Height 48\n/BitsPerComponent 8 /ColorSpace /DeviceRGB\n"
                       "/Filter [/DCTDecode ]\n/Length " +
                       std::to_string(file.size()) + " >>\rstream\n" + file + "\nendstream"),
              std::string::npos);
    EXPECT_NE(obj, std::string::npos);
    // Top row first: a negative height, and y moved down by the height.
    EXPECT_NE(pdf.find("\rq 64 0 0 -48 10 68 cm /" + Name(1) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("\rq 32 0 0 -24 30 64 cm /" + Name(1) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("/ProcSet [/PDF /Text /ImageB /ImageC /ImageI]"), std::string::npos);
    EXPECT_NE(pdf.find("/XObject <<\r/" + Name(1) + " "), std::string::npos);
}

TEST_F(ImageTable, PngDictionariesCarryColourSpaceMaskAndPredictor) {
    Begin();
    const std::int32_t first = d_.out_.MaxObject + 1;
    d_.DrawImage(Fixture("rgb8-key.png"), 0, 0);
    d_.DrawImage(Fixture("palette4-trns.png"), 0, 0);
    d_.DrawImage(Fixture("grey2.png"), 0, 0);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    const std::string rgb =
        std::to_string(first) + " 0 obj\n<< /Type /XObject /Subtype /Image /Name /" + Name(1) +
        " /Width 24 /Height 16\n/Mask [0 0 255 255 0 0 ]\n"
        "/BitsPerComponent 8 /ColorSpace /DeviceRGB\n"
        "/DecodeParms <</Predictor 15 /Colors 3 /BitsPerComponent 8 /Columns 24>>\n"
        "/Filter /FlateDecode\n/Length ";
    EXPECT_EQ(Object(pdf, first).substr(0, rgb.size()), rgb);
    const std::string pal = Object(pdf, first + 1);
    EXPECT_NE(pal.find("/Mask [5 5]\n/BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 15 " +
                       std::to_string(first + 2) + " 0 R]\n/DecodeParms <</Predictor 15 /Colors 1 "
                       "/BitsPerComponent 4 /Columns 24>>"),
              std::string::npos)
        << pal;
    // The palette follows as the next object: 16 entries of three bytes, unfiltered.
    EXPECT_NE(Object(pdf, first + 2).find("<<\n/Length 48 >>\rstream\n"), std::string::npos);
    EXPECT_NE(Object(pdf, first + 3).find("/BitsPerComponent 2 /ColorSpace /DeviceGray\n"
                                          "/DecodeParms <</Predictor 15 /Colors 1 "
                                          "/BitsPerComponent 2 /Columns 24>>"),
              std::string::npos);
}

TEST_F(ImageTable, AsciiStagesGetOneDecodeParmsEntryEach) {
    Begin();
    d_.SetCompression(0, 8 | 16);
    d_.DrawImage(Fixture("grey8.png"), 0, 0);
    const std::string pdf = Finish();
    EXPECT_NE(pdf.find("/DecodeParms [null null <</Predictor 15 /Colors 1 /BitsPerComponent 8 "
                       "/Columns 24>>]\n/Filter [/ASCIIHexDecode /ASCII85Decode /FlateDecode]"),
              std::string::npos);
}

TEST_F(ImageTable, BottomRowFirstKindsArePlacedWithAPositiveHeight) {
    Begin();
    d_.SetScale(2);  // millimetres
    d_.DrawImage(Fixture("tga24.tga"), 10, 20, 48);
    const ImageDocwright::Box box = d_.gfx_.LastBox;
    const std::string pdf = Finish();
    // 24 x 16 pixels at 48 mm wide: 32 mm high.
    EXPECT_NE(pdf.find("\rq 136.063 0 0 90.709 28.346 56.693 cm /" + Name(1) + " Do Q"),
              std::string::npos);
    EXPECT_NEAR(box.X1, 28.346f, 1e-3);
    EXPECT_NEAR(box.Y1, 842 - 56.693f, 1e-3);
    EXPECT_NEAR(box.X2, 28.346f + 136.063f, 1e-3);
    EXPECT_NEAR(box.Y2, 842 - 56.693f - 90.709f, 1e-3);
    EXPECT_NEAR(d_.GetX(), 10, 1e-4);
    EXPECT_NEAR(d_.GetY(), 20, 1e-4);
}

TEST_F(ImageTable, SizesAreDerivedFromThePixelProportions) {
    Begin();
    const std::vector<std::uint8_t> samples(200 * 100 * 3, 0x80);
    d_.AddImagePattern("wide.raw", 200, 100, samples, {0});
    struct Case {
        float w, h;
        const char* matrix;
    } cases[] = {{0, 0, "200 0 0 -100 0 100"},
                 {50, 0, "50 0 0 -25 0 25"},
                 {0, 50, "100 0 0 -50 0 50"},
                 {30, 70, "30 0 0 -70 0 70"}};
    for (const Case& c : cases) d_.DrawImage("WIDE.RAW", 0, 0, c.w, c.h);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    for (const Case& c : cases)
        EXPECT_NE(pdf.find(std::string("\rq ") + c.matrix + " cm /" + Name(1) + " Do Q"),
                  std::string::npos)
            << c.matrix;
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
}

// The size and placement follow the scale factor's arithmetic, whatever its sign: a negative
// factor turns a given size into a negative length in points, so the picture is drawn turned
// about its corner, while its own size (one point a pixel) stays upright. A size that divides
// by a factor of 0 or leaves the float range fails the call, which writes nothing: no image
// object, no resource, no entry, no current point or box.
TEST_F(ImageTable, PlacementFollowsTheScaleFactorOfEitherSign) {
    struct Case {
        const char* name;
        float k;
        const char* file;
        float x, y, w, h;
        const char* matrix;  // null: the call fails with error
        ImageDocwright::Box box;
        int error;
    } cases[] = {
        {"a width given at -1, top row first", -1, "rgb8.png", -10, -20, 48, 0,
         "q -48 0 0 32 10 -12", {10, 822, -38, 854}, 0},
        {"a height given at -2, bottom row first", -2, "tga24.tga", -10, -20, 0, 16,
         "q -48 0 0 -32 20 40", {20, 802, -28, 834}, 0},
        {"its own size at -1", -1, "rgb8.png", -10, -20, 0, 0, "q 24 0 0 -16 10 36",
         {10, 822, 34, 806}, 0},
        {"both sizes given at 0: nothing divides by it", 0, "rgb8.png", 5, 5, 10, 10,
         "q 0 0 0 0 0 0", {0, 842, 0, 842}, 0},
        {"its own size at 0", 0, "rgb8.png", 1, 1, 0, 0, nullptr, {}, 11},
        {"its own size beyond the float range", 5e-38f, "rgb8.png", 0, 0, 0, 0, nullptr, {}, 6},
        {"a height from its width beyond the float range", 1, "gif-interlaced.gif", 0, 0, 3e38f,
         0, nullptr, {}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d_.Abort();
        Begin();
        d_.SetScale(255, c.k);
        d_.SetXY(0.5f, 0.5f);
        const float x = d_.geo_.CurrentX, y = d_.geo_.CurrentY;
        const ImageDocwright::Box before = d_.gfx_.LastBox;
        d_.DrawImage(Fixture(c.file), c.x, c.y, c.w, c.h);
        const ImageDocwright::Box box = d_.gfx_.LastBox;
        const auto expectBox = [&box](const ImageDocwright::Box& expected) {
            EXPECT_FLOAT_EQ(box.X1, expected.X1);
            EXPECT_FLOAT_EQ(box.Y1, expected.Y1);
            EXPECT_FLOAT_EQ(box.X2, expected.X2);
            EXPECT_FLOAT_EQ(box.Y2, expected.Y2);
        };
        if (c.matrix) {
            EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
            expectBox(c.box);
            const std::string pdf = Finish();
            EXPECT_NE(pdf.find("\r" + std::string(c.matrix) + " cm /" + Name(1) + " Do Q"),
                      std::string::npos);
            continue;
        }
        EXPECT_EQ(d_.ErrNumber(), c.error);
        EXPECT_EQ(d_.ErrSource(), "Docwright.DrawImage");
        EXPECT_EQ(d_.res_.ImageCount, 0);
        EXPECT_EQ(d_.geo_.CurrentX, x);
        EXPECT_EQ(d_.geo_.CurrentY, y);
        expectBox(before);
        // The next image takes the first number; the failed one left nothing behind.
        d_.SetScale(0);
        d_.DrawImage(Fixture("grey8.png"), 0, 0);
        const std::string pdf = Finish();
        EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
        EXPECT_EQ(Count(pdf, " Do Q"), 1u);
        EXPECT_NE(pdf.find("/Width 24 /Height 16\n/BitsPerComponent 8 /ColorSpace /DeviceGray"),
                  std::string::npos);
        EXPECT_NE(pdf.find("\rq 24 0 0 -16 0 16 cm /" + Name(1) + " Do Q"), std::string::npos);
    }
}

TEST_F(ImageTable, AddImageRegistersBytesUnderItsAlias) {
    Begin();
    EXPECT_EQ(d_.AddImage("logo.png", FixtureBytes("palette8.png")), "logo.png");
    // A five-letter ending registers nothing, yet takes a number.
    EXPECT_EQ(d_.AddImage("photo.jpeg", FixtureBytes("rgb.jpg")), "");
    EXPECT_EQ(d_.AddImage("photo.jpg", FixtureBytes("rgb.jpg")), "photo.jpg");
    EXPECT_EQ(d_.res_.ImageCount, 3);
    // Found in the table under any letter case: no file of that name exists.
    d_.DrawImage("LOGO.PNG", 0, 0);
    d_.DrawImage("Photo.Jpg", 0, 0);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 2u);
    EXPECT_NE(pdf.find("/" + Name(1) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("/" + Name(3) + " Do Q"), std::string::npos);
    EXPECT_EQ(pdf.find("/" + Name(2) + " "), std::string::npos);
}

TEST_F(ImageTable, AnAliasIsFoundInTheCodePagesLetterCase) {
    Begin();
    EXPECT_EQ(d_.AddImage("log\xF2.png", FixtureBytes("palette8.png")), "log\xF2.png");
    // No file of either name exists: only the table holds the image.
    d_.DrawImage("LOG\xD2.PNG", 0, 0);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    EXPECT_NE(pdf.find("/" + Name(1) + " Do Q"), std::string::npos);
}

TEST_F(ImageTable, AddImagePatternWritesIndexedAndTrueColourImages) {
    Begin();
    const std::int32_t first = d_.out_.MaxObject + 1;
    EXPECT_EQ(d_.AddImagePattern("bw", 2, 2, {0x40, 0x80}, {0, 0, 0, 255, 255, 255}), "bw");
    EXPECT_EQ(d_.AddImagePattern("red", 2, 2, std::vector<std::uint8_t>(12, 7), {0}, "#FF0000"),
              "red");
    std::vector<std::uint8_t> palette(48, 0);
    for (int i : {3, 9}) std::fill_n(palette.begin() + i * 3, 3, 255);
    EXPECT_EQ(d_.AddImagePattern("p16", 3, 1, {0x12, 0x30}, palette, "White"), "p16");
    // A grey mask colour is an RGB colour too.
    EXPECT_EQ(d_.AddImagePattern("grey", 1, 1, {1, 2, 3}, {}, "%50"), "grey");
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    const std::string pdf = Finish();
    EXPECT_NE(Object(pdf, first).find("/BitsPerComponent 1 /ColorSpace [/Indexed /DeviceRGB 1 " +
                                      std::to_string(first + 1) + " 0 R]"),
              std::string::npos);
    EXPECT_NE(Object(pdf, first + 1).find("/Length 6 >>"), std::string::npos);
    const std::string red = Object(pdf, first + 2);
    EXPECT_NE(red.find("/Mask [255 255 0 0 0 0 ]\n/BitsPerComponent 8 /ColorSpace /DeviceRGB\n"),
              std::string::npos)
        << red;
    EXPECT_NE(Object(pdf, first + 3).find("/Mask [9 9 ]\n/BitsPerComponent 4 /ColorSpace "
                                          "[/Indexed /DeviceRGB 15 " +
                                          std::to_string(first + 4) + " 0 R]"),
              std::string::npos);
    EXPECT_NE(Object(pdf, first + 5).find("/Mask [128 128 128 128 128 128 ]"), std::string::npos);
}

// A colour-key mask keys out the colour that a fill of the same text paints: both go through the
// document's precision.
TEST_F(ImageTable, MaskColoursAreTheColoursFillsPaint) {
    d_.SetPrecision(2);
    Begin();
    const std::int32_t first = d_.out_.MaxObject + 1;
    EXPECT_EQ(d_.AddImagePattern("raw", 1, 1, {1, 2, 3}, {}, "#010203"), "raw");
    std::vector<std::uint8_t> bmp = FixtureBytes("im-24.bmp");
    EXPECT_EQ(d_.AddImage("key.bmp", bmp, 1, "#010203"), "key.bmp");
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    d_.SetColorFill("#010203");
    d_.DrawRect(0, 0, 10, 10, 4);
    const std::string pdf = Finish();
    // 1/255, 2/255 and 3/255 at two decimals are 0, 0.01 and 0.01: 0, 3 and 3 of 255.
    EXPECT_NE(pdf.find("0 0.01 0.01 rg"), std::string::npos);
    EXPECT_NE(Object(pdf, first).find("/Mask [0 0 3 3 3 3 ]"), std::string::npos);
    EXPECT_NE(Object(pdf, first + 1).find("/Mask [0 0 3 3 3 3 ]"), std::string::npos);
}

// Pixel data cut short is written as zeros, and the short read is the caller's error.
TEST_F(ImageTable, BitmapCutShortIsWrittenAndRecorded) {
    Begin();
    std::vector<std::uint8_t> bmp = FixtureBytes("im-24.bmp");
    EXPECT_EQ(d_.AddImage("whole.bmp", bmp), "whole.bmp");
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    bmp.resize(bmp.size() - 30);
    EXPECT_EQ(d_.AddImage("cut.bmp", bmp), "cut.bmp");
    EXPECT_EQ(d_.ErrNumber(), 9);
    EXPECT_EQ(d_.ErrSource(), "Docwright.DrawImage");
    d_.DrawImage("CUT.BMP", 0, 0, 20);
    const std::string path = Path("cut.bmp");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
    d_.DrawImage(path, 30, 0, 20);
    EXPECT_EQ(d_.ErrNumber(), 9);
    EXPECT_EQ(d_.ErrDescription(), "Subscript out of range - " + path);
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 3u);
    EXPECT_EQ(Count(pdf, " Do Q"), 2u);
}

// Run-length bitmaps whose data end inside the picture, or whose runs pass its end, are written
// as far as they go and the failed read is recorded as for plain pixels cut short; a run-length
// TGA file whose last packet passes the picture is refused, as one cut short is.
TEST_F(ImageTable, RunLengthDataThatMissThePictureAreRecordedAsPlainPixelsAre) {
    Begin();
    for (const std::string name : {"im-rle8.bmp", "hand-rle4.bmp"}) {
        SCOPED_TRACE(name);
        std::vector<std::uint8_t> bmp = FixtureBytes(name);
        EXPECT_EQ(d_.AddImage("whole-" + name, bmp), "whole-" + name);
        EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
        const std::size_t start = bmp[10] | bmp[11] << 8;
        bmp.resize(start + (bmp.size() - start) / 2);
        EXPECT_EQ(d_.AddImage("cut-" + name, bmp), "cut-" + name);
        EXPECT_EQ(d_.ErrNumber(), 9);
        EXPECT_EQ(d_.ErrSource(), "Docwright.DrawImage");
        d_.ClearError();
    }
    // A 2 x 1 RLE8 bitmap whose one run writes three pixels and then a row more.
    std::vector<std::uint8_t> bmp = FixtureBytes("im-rle8.bmp");
    const std::size_t start = bmp[10] | bmp[11] << 8;
    bmp.resize(start);
    for (const std::uint8_t b : {11, 1, 0, 1}) bmp.push_back(b);
    for (const std::size_t at : {18u, 22u})
        for (std::size_t k = 0; k < 4; ++k) bmp[at + k] = 0;
    bmp[18] = 2;
    bmp[22] = 1;
    EXPECT_EQ(d_.AddImage("long-run.bmp", bmp), "long-run.bmp");
    EXPECT_EQ(d_.ErrNumber(), 9);
    d_.ClearError();
    // The same bitmap 4 x 2, its rows each ending in an end of line: a third row is data past
    // the picture, an end of bitmap is not.
    bmp[18] = 4;
    bmp[22] = 2;
    struct Rows {
        const char* name;
        std::vector<std::uint8_t> data;
        int error;
    };
    for (const Rows& r : {Rows{"rows.bmp", {4, 1, 0, 0, 4, 2, 0, 0, 0, 1}, 0},
                          Rows{"three-rows.bmp", {4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0}, 9}}) {
        bmp.resize(start);
        bmp.insert(bmp.end(), r.data.begin(), r.data.end());
        EXPECT_EQ(d_.AddImage(r.name, bmp), r.name);
        EXPECT_EQ(d_.ErrNumber(), r.error) << r.name << ": " << d_.ErrDescription();
        d_.ClearError();
    }
    std::vector<std::uint8_t> tga(18, 0);
    tga[2] = 10;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    for (const std::uint8_t b : {0x81, 1, 2, 3}) tga.push_back(b);
    EXPECT_EQ(d_.AddImage("long-run.tga", tga), "");
    EXPECT_EQ(d_.ErrNumber(), 481);
    EXPECT_NE(d_.ErrDescription().find("run-length packet past the end of the picture"),
              std::string::npos)
        << d_.ErrDescription();
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 7u);
}

// A pipe named as an image or a drawing is refused at once instead of waiting for a writer.
TEST_F(ImageTable, PipesAreRefusedWithoutWaiting) {
    Begin();
    const std::string dir = (std::filesystem::temp_directory_path() /
                             ("dw-image-fifo-" + std::to_string(::getpid())))
                                .string();
    std::filesystem::create_directories(dir);
    for (const char* name : {"pipe.png", "pipe.wmf"}) {
        const std::string path = dir + "/" + name;
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        d_.DrawImage(path, 0, 0);
        EXPECT_EQ(d_.ErrNumber(), 75) << name;
        EXPECT_EQ(d_.ErrDescription().rfind("Path/File access error", 0), 0u) << d_.ErrDescription();
    }
    std::filesystem::remove_all(dir);
}

TEST_F(ImageTable, RefusedImagesPlaceNothingAndRecordWhy) {
    Begin();
    struct Case {
        std::string file;
        int number;
    } cases[] = {
        {Fixture("missing.png"), 53},
        {Fixture("refused-16bit.png"), 481},
        {Fixture("refused-interlaced.png"), 481},
        {Fixture("refused-grey-alpha.png"), 481},
        {Fixture("refused-truncated.tga"), 481},
        {Fixture("refused-huge.tga"), 481},
        {Fixture("refused-no-soi.jpg"), 481},
        {Fixture("make_images.py"), 481},  // no reader for the ending
    };
    for (const Case& c : cases) {
        d_.DrawImage(c.file, 0, 0);
        EXPECT_EQ(d_.ErrNumber(), c.number) << c.file;
        EXPECT_EQ(d_.ErrSource(), "Docwright.DrawImage");
        EXPECT_NE(d_.ErrDescription().find(" - " + c.file), std::string::npos)
            << d_.ErrDescription();
        // Drawn again, it is read again and fails again.
        d_.DrawImage(c.file, 0, 0, 10);
        EXPECT_EQ(d_.ErrNumber(), c.number) << c.file;
    }
    // A JPEG cut inside its scan data has no end marker.
    std::vector<std::uint8_t> cut = FixtureBytes("rgb.jpg");
    cut.resize(cut.size() - 40);
    EXPECT_EQ(d_.AddImage("cut.jpg", cut), "");
    EXPECT_EQ(d_.ErrNumber(), 481);
    d_.DrawImage("CUT.JPG", 0, 0);
    EXPECT_EQ(d_.AddImage("x.png", {0x89}), "");
    EXPECT_EQ(d_.ErrNumber(), 53);
    EXPECT_EQ(d_.ErrDescription(), "File not found");
    EXPECT_EQ(d_.AddImagePattern("short", 4, 4, std::vector<std::uint8_t>(47), {}), "");
    EXPECT_EQ(d_.ErrNumber(), 5);
    EXPECT_EQ(d_.ErrSource(), "Docwright.AddImagePattern");
    d_.DrawImage("SHORT", 0, 0);
    EXPECT_EQ(d_.ErrNumber(), 481);
    // A mask colour without an RGB value registers the image without a mask, and says so.
    EXPECT_EQ(d_.AddImagePattern("cmyk", 1, 1, {1, 2, 3}, {}, "@10;20;30;40"), "cmyk");
    EXPECT_EQ(d_.ErrNumber(), 5);
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    EXPECT_EQ(pdf.find(" Do Q"), std::string::npos);
}

TEST_F(ImageTable, GifFramesAreLookedUpByTheirNumber) {
    Begin();
    const std::string file = Fixture("gif-frames.gif");
    d_.DrawImage(file, 0, 0, 0, 0, 2);
    d_.DrawImage(file, 20, 0, 0, 0, 1);
    d_.DrawImage(file, 40, 0, 0, 0, 2);  // found: no third object
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    EXPECT_EQ(d_.res_.Images[1].Frame, 2);
    EXPECT_EQ(d_.res_.Images[2].Frame, 1);
    // Bytes registered as frame 2 are found under that frame only; frame 1 looks for a file.
    EXPECT_EQ(d_.AddImage("anim.gif", FixtureBytes("gif-frames.gif"), 2), "anim.gif");
    d_.DrawImage("ANIM.GIF", 60, 0, 0, 0, 2);
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    d_.DrawImage("ANIM.GIF", 60, 0, 0, 0, 1);
    EXPECT_EQ(d_.ErrNumber(), 53);
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 3u);
    // Bottom row first: a positive height at the top-left corner's y.
    EXPECT_NE(pdf.find("\rq 13 0 0 9 0 0 cm /" + Name(1) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("\rq 13 0 0 9 20 0 cm /" + Name(2) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("\rq 13 0 0 9 40 0 cm /" + Name(1) + " Do Q"), std::string::npos);
    EXPECT_NE(pdf.find("\rq 13 0 0 9 60 0 cm /" + Name(3) + " Do Q"), std::string::npos);
    // Frame 1 uses the global table of 8 colours, widened to 16, and keys out the background
    // index 5; frame 2 uses its local table of 4, which index 5 does not reach: no mask.
    EXPECT_NE(pdf.find("/Mask [5 5 ]\n/BitsPerComponent 4 /ColorSpace [/Indexed /DeviceRGB 15 "),
              std::string::npos);
    EXPECT_NE(pdf.find("/Width 13 /Height 9\n/BitsPerComponent 2 /ColorSpace [/Indexed "
                       "/DeviceRGB 3 "),
              std::string::npos);
}

TEST_F(ImageTable, BitmapMaskColours) {
    Begin();
    const std::int32_t first = d_.out_.MaxObject + 1;
    // Direct colour: each component twice; a palette: its matching index.
    EXPECT_EQ(d_.AddImage("a.bmp", FixtureBytes("pil-24.bmp"), 1, "#FF0000"), "a.bmp");
    EXPECT_EQ(d_.AddImage("b.BMP", FixtureBytes("pil-1.bmp"), 1, "White"), "b.BMP");
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    // A colour without an RGB value: the image comes without a mask, and the caller learns it.
    EXPECT_EQ(d_.AddImage("c.bmp", FixtureBytes("pil-24.bmp"), 1, "@10;20;30;40"), "c.bmp");
    EXPECT_EQ(d_.ErrNumber(), 5);
    const std::string pdf = Finish();
    EXPECT_NE(Object(pdf, first).find("/Mask [255 255 0 0 0 0 ]\n/BitsPerComponent 8 "
                                      "/ColorSpace /DeviceRGB"),
              std::string::npos);
    EXPECT_NE(Object(pdf, first + 1).find("/Mask [1 1 ]\n/BitsPerComponent 1 /ColorSpace "
                                          "[/Indexed /DeviceRGB 1 "),
              std::string::npos);
    EXPECT_EQ(Object(pdf, first + 3).find("/Mask"), std::string::npos);
    EXPECT_NE(Object(pdf, first + 3).find("/Subtype /Image"), std::string::npos);
}

TEST_F(ImageTable, RefusedBitmapsAndGifsRegisterNothing) {
    Begin();
    struct Case {
        const char* file;
        int frame, number;
        const char* why;
    } cases[] = {
        {"refused-topdown.bmp", 1, 481, "top-down"},
        {"refused-565.bmp", 1, 481, "bit fields"},
        {"refused-huge-frame.gif", 1, 481, "too large"},
        {"gif-frames.gif", 3, 481, "no image 3"},
        {"gif-spacer.gif", 0, 481, "no image 0"},
        {"make_bmp_gif.py.bmp", 1, 53, "File not found"},
    };
    for (const Case& c : cases) {
        d_.DrawImage(Fixture(c.file), 0, 0, 10, 10, static_cast<std::int16_t>(c.frame));
        EXPECT_EQ(d_.ErrNumber(), c.number) << c.file;
        EXPECT_NE(d_.ErrDescription().find(c.why), std::string::npos) << d_.ErrDescription();
        EXPECT_EQ(d_.ErrSource(), "Docwright.DrawImage");
    }
    // Bytes that do not start with "BM" are no bitmap.
    EXPECT_EQ(d_.AddImage("x.bmp", FixtureBytes("gif-2.gif")), "");
    EXPECT_EQ(d_.ErrNumber(), 53);
    const std::string pdf = Finish();
    EXPECT_EQ(pdf.find("/Subtype /Image"), std::string::npos);
    EXPECT_EQ(pdf.find(" Do Q"), std::string::npos);
}

// A name is code-page text whatever its bytes look like: "\xC8\x92" is "È’" even though it also
// reads as UTF-8 for "Ȓ". The file of that UTF-8 name is never opened for it.
TEST_F(ImageTable, ANameThatLooksLikeUtf8IsReadInTheCodePage) {
    namespace fs = std::filesystem;
    const fs::path fixtures = fs::path(QORM_FIXTURES) / "images";
    fs::copy_file(fixtures / "grey4.png", dir_ / "\xC3\x88\xE2\x80\x99.png");  // "È’"
    fs::copy_file(fixtures / "rgb8.png", dir_ / "\xC8\x92.png");               // "Ȓ"
    fs::copy_file(fixtures / "rgb8.png", dir_ / "\xC8\x93.png");               // "ȓ"
    Begin();
    d_.DrawImage(Path("\xC8\x92.png"), 10, 10, 20, 20);  // "È’"
    EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
    // "È“": no such file, whatever "ȓ" is.
    const std::string missing = Path("\xC8\x93.png");
    d_.DrawImage(missing, 10, 10, 20, 20);
    EXPECT_EQ(d_.ErrNumber(), platform::kErrFileNotFound);
    EXPECT_EQ(d_.ErrDescription(), "File not found - " + missing);
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    EXPECT_EQ(Count(pdf, "/ColorSpace /DeviceGray"), 1u);
    EXPECT_EQ(Count(pdf, "/DeviceRGB"), 0u);
}

// Image and drawing files are named as every input file of the suite: ANSI names of files whose
// names on disk are UTF-8, and Windows paths into the drives root, matched in the code page's
// letter case (the desktop upper-cases the data path) and kept inside the root.
TEST_F(ImageTable, FilesAreNamedInTheCodePageAndByDrivePaths) {
    namespace fs = std::filesystem;
    const fs::path drives = dir_ / "drives";
    const fs::path loghi = drives / "c" / "Societ\xC3\xA0" / "Loghi";
    fs::create_directories(loghi);
    fs::create_directories(dir_ / "fuori");
    fs::create_directory_symlink(dir_ / "fuori", drives / "c" / "fuori");
    setenv("QORM_DRIVES", drives.c_str(), 1);
    platform::Settings::Reload();
    struct Kind {
        const char* fixture;
        const char* ending;
    } kinds[] = {
        {"images/grey4.png", ".png"},         {"images/rgb.jpg", ".jpg"},
        {"images/gif-8.gif", ".gif"},         {"images/pil-24.bmp", ".bmp"},
        {"images/tga24.tga", ".tga"},         {"drawings/shapes.eps", ".eps"},
        {"drawings/shapes-offset.ai", ".ai"}, {"drawings/shapes-placeable.wmf", ".wmf"},
    };
    Begin();
    for (const Kind& k : kinds) {
        const fs::path fixture = fs::path(QORM_FIXTURES) / k.fixture;
        fs::copy_file(fixture, dir_ / (std::string("citt\xC3\xA0") + k.ending));
        fs::copy_file(fixture, loghi / (std::string("logo") + k.ending));
        fs::copy_file(fixture, dir_ / "fuori" / (std::string("logo") + k.ending));
        const std::string names[] = {Path("citt\xE0") + k.ending,
                                     "C:\\SOCIET\xC0\\LOGHI\\LOGO" + platform::UpperAnsi(k.ending)};
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::size_t before = d_.content_.Target()->Content().size();
            d_.DrawImage(name, 10, 10, 20, 20);
            EXPECT_EQ(d_.ErrNumber(), 0) << d_.ErrDescription();
            EXPECT_GT(d_.content_.Target()->Content().size(), before + 20);
        }
    }
    // Outside the drives root through a link, or missing: refused, recorded, nothing drawn.
    for (const Kind& k : kinds) {
        const std::string ending = platform::UpperAnsi(k.ending);
        const struct {
            std::string name;
            int number;
        } refused[] = {{"C:\\FUORI\\LOGO" + ending, 64}, {"C:\\SOCIET\xC0\\MANCA" + ending, 53}};
        for (const auto& r : refused) {
            SCOPED_TRACE(r.name);
            const std::size_t before = d_.content_.Target()->Content().size();
            d_.DrawImage(r.name, 10, 10, 20, 20);
            EXPECT_EQ(d_.ErrNumber(), r.number);
            EXPECT_TRUE(d_.ErrDescription().ends_with(" - " + r.name)) << d_.ErrDescription();
            EXPECT_EQ(d_.content_.Target()->Content().size(), before);
        }
    }
    unsetenv("QORM_DRIVES");
    platform::Settings::Reload();
    const std::string pdf = Finish();
    // Five raster kinds, each under two names.
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 10u);
}

TEST_F(ImageTable, AbortForgetsTheTable) {
    Begin();
    d_.DrawImage(Fixture("grey1.png"), 0, 0);
    d_.Abort();
    EXPECT_EQ(d_.res_.ImageCount, 0);
    Begin();
    d_.DrawImage(Fixture("grey1.png"), 0, 0);
    const std::string pdf = Finish();
    EXPECT_EQ(Count(pdf, "/Subtype /Image"), 1u);
    EXPECT_NE(pdf.find("/" + Name(1) + " Do Q"), std::string::npos);
}

}  // namespace
