// The image readers on their own: what they read from hand-made bytes and from the fixture
// files, and what they refuse.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "pdf/images/jpeg_reader.h"
#include "pdf/images/png_reader.h"
#include "pdf/images/raw_pixels.h"
#include "pdf/images/tga_reader.h"
#include "png_fixtures.h"
#include "tests/support/heap_peak.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QORM_FIXTURES) + "/images/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// The description of the refusal, or "accepted".
template <typename F>
std::string Refusal(F&& read) {
    try {
        read();
        return "accepted";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrInvalidPicture);
        return e.description();
    }
}

// ---- JPEG

// A JPEG skeleton: SOI, an APP0 segment, a Huffman table segment (C4, not a frame), fill bytes,
// then a frame header with the given code, size and components.
std::string Jpeg(int code, int width, int height, int components, const std::string& extra = {}) {
    std::string s = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 6}) + "JFIF";
    s += Bytes({0xFF, 0xC4, 0, 4, 0, 0}) + extra + Bytes({0xFF, 0xFF, 0xFF, code, 0, 8, 8});
    s += Bytes({height >> 8, height & 255, width >> 8, width & 255, components});
    s += Bytes({1, 0x11, 0, 0xFF, 0xDA, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xD9});
    return s;
}

TEST(JpegReader, ReadsTheFrameHeaderAndKeepsEveryByte) {
    struct Case {
        int code, components;
        const char* space;
    } cases[] = {{0xC0, 3, "DeviceRGB"}, {0xC2, 1, "DeviceGray"}, {0xC1, 4, "DeviceCMYK"},
                 {0xCF, 3, "DeviceRGB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string bytes = "junk" + Jpeg(c.code, 640, 480, c.components);
        const dw::RasterImage img = dw::ReadJpeg(bytes);
        EXPECT_EQ(img.Width, 640);
        EXPECT_EQ(img.Height, 480);
        EXPECT_EQ(img.ColorSpace, c.space);
        EXPECT_EQ(img.Bits, 8);
        EXPECT_EQ(img.Filter, "/DCTDecode ");
        EXPECT_EQ(img.Samples, bytes);  // bytes before the start marker included
        EXPECT_EQ(img.Decode, "");
        EXPECT_EQ(img.Kind, dw::kImageJpegPng);
    }
}

TEST(JpegReader, AdobeMarkerInvertsCmykOnly) {
    const std::string adobe = Bytes({0xFF, 0xEE, 0, 14}) + "Adobe" + Bytes({0, 100, 0, 0, 0, 0, 0});
    EXPECT_EQ(dw::ReadJpeg(Jpeg(0xC0, 8, 8, 4, adobe)).Decode, "1 0 1 0 1 0 1 0");
    EXPECT_EQ(dw::ReadJpeg(Jpeg(0xC0, 8, 8, 3, adobe)).Decode, "");
    // The marker may also follow the frame header.
    std::string after = Jpeg(0xC0, 8, 8, 4);
    after.insert(after.find(Bytes({0xFF, 0xDA})), adobe);
    EXPECT_EQ(dw::ReadJpeg(after).Decode, "1 0 1 0 1 0 1 0");
    EXPECT_EQ(dw::ReadJpeg(Fixture("cmyk.jpg")).Decode, "1 0 1 0 1 0 1 0");
}

TEST(JpegReader, RefusesWhatItCannotDescribe) {
    const std::string good = Jpeg(0xC0, 8, 8, 3);
    struct Case {
        std::string bytes, why;
    } cases[] = {
        {good.substr(2), "no start-of-image marker"},
        {Jpeg(0xC0, 8, 8, 2), "2 components"},
        {Jpeg(0xC0, 8, 8, 5), "5 components"},
        {Jpeg(0xC0, 0, 8, 3), "zero size"},
        {Jpeg(0xC0, 8, 0, 3), "zero size"},
        {good.substr(0, good.find(Bytes({0xFF, 0xC0})) + 6), "cut short"},
        {Bytes({0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}), "scan before the frame header"},
        {Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x7F, 0xFF, 1, 2}), "segment cut short"},
        {Bytes({0xFF, 0xD8, 0xFF, 0xD9}), "no frame header"},
        {Fixture("refused-no-soi.jpg"), "no start-of-image marker"},
        // Cut inside the scan data, or before the scan: viewers would get a broken stream.
        {good.substr(0, good.size() - 2), "no end-of-image marker"},
        {good.substr(0, good.find(Bytes({0xFF, 0xDA}))), "no end-of-image marker"},
        {Fixture("progressive.jpg").substr(0, Fixture("progressive.jpg").size() / 2),
         "no end-of-image marker"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Refusal([&] { dw::ReadJpeg(c.bytes); }).find(c.why), std::string::npos)
            << c.why;
}

TEST(JpegReader, FixtureFiles) {
    struct Case {
        const char* file;
        int w, h;
        const char* space;
    } cases[] = {{"rgb.jpg", 64, 48, "DeviceRGB"},
                 {"progressive.jpg", 64, 48, "DeviceRGB"},
                 {"grey.jpg", 64, 48, "DeviceGray"},
                 {"cmyk.jpg", 32, 32, "DeviceCMYK"}};
    for (const Case& c : cases) {
        const std::string bytes = Fixture(c.file);
        const dw::RasterImage img = dw::ReadJpeg(bytes);
        EXPECT_EQ(img.Width, c.w) << c.file;
        EXPECT_EQ(img.Height, c.h) << c.file;
        EXPECT_EQ(img.ColorSpace, c.space) << c.file;
        EXPECT_EQ(img.Samples, bytes) << c.file;
    }
}

// ---- PNG

// The data chunks of a PNG file joined in file order: the zlib stream as stored, header included.
std::string ImageData(const std::string& bytes) {
    std::string joined;
    for (std::size_t p = 8; p + 8 <= bytes.size();) {
        const std::size_t n = static_cast<std::uint8_t>(bytes[p]) << 24 |
                              static_cast<std::uint8_t>(bytes[p + 1]) << 16 |
                              static_cast<std::uint8_t>(bytes[p + 2]) << 8 |
                              static_cast<std::uint8_t>(bytes[p + 3]);
        if (bytes.compare(p + 4, 4, "IDAT") == 0) joined += bytes.substr(p + 8, n);
        p += n + 12;
    }
    return joined;
}

TEST(PngReader, PassesTheImageDataThroughWithItsPredictorParameters) {
    struct Case {
        const char* file;
        const char* space;
        int bits, colors, entries;
        const char* mask;
    } cases[] = {
        // An RGB file with a suggested palette stays RGB.
        {"rgb8.png", "DeviceRGB", 8, 3, 0, ""},
        {"rgb8-key.png", "DeviceRGB", 8, 3, 0, "0 0 255 255 0 0 "},
        {"grey1.png", "DeviceGray", 1, 1, 0, ""},
        {"grey2.png", "DeviceGray", 2, 1, 0, ""},
        {"grey8.png", "DeviceGray", 8, 1, 0, ""},
        {"palette1.png", "", 1, 1, 2, ""},
        {"palette4.png", "", 4, 1, 16, ""},
        {"palette4-trns.png", "", 4, 1, 16, "5 5"},
        {"palette8-trns.png", "", 8, 1, 256, "200 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = Fixture(c.file);
        const dw::RasterImage img = dw::ReadPng(bytes);
        EXPECT_EQ(img.Width, 24);
        EXPECT_EQ(img.Height, 16);
        EXPECT_EQ(img.Bits, c.bits);
        EXPECT_EQ(img.PredictorColors, c.colors);
        EXPECT_EQ(img.PaletteEntries, c.entries);
        EXPECT_EQ(img.Palette.size(), static_cast<std::size_t>(c.entries) * 3);
        if (c.entries == 0) {
            EXPECT_EQ(img.ColorSpace, c.space);
        }
        EXPECT_EQ(img.Mask, c.mask);
        EXPECT_EQ(img.Filter, "/FlateDecode");
        EXPECT_EQ(img.Samples, ImageData(bytes));
        EXPECT_EQ(static_cast<std::uint8_t>(img.Samples[0]) & 0x0F, 8);  // zlib, deflate
    }
}

TEST(PngReader, RefusesWhatCannotBePassedThrough) {
    const std::string good = Fixture("grey8.png");
    std::string badSignature = good;
    badSignature[1] = 'Q';
    std::string badMethod = good;
    badMethod[26] = 1;
    std::string huge = good;
    huge.replace(16, 8, Bytes({0, 1, 0, 0, 0, 1, 0, 0}));  // 65536 x 65536
    struct Case {
        std::string bytes, why;
    } cases[] = {
        {Fixture("refused-16bit.png"), "16-bit"},
        {Fixture("refused-interlaced.png"), "interlaced"},
        {Fixture("refused-rgba.png"), "alpha"},
        {Fixture("refused-grey-alpha.png"), "alpha"},
        {Fixture("refused-no-palette.png"), "without a palette"},
        {Fixture("refused-truncated.png"), "past the end"},
        {Fixture("refused-short-data.png"), "image data"},
        {badSignature, "not a PNG"},
        {badMethod, "method"},
        {huge, "too large"},
        {good.substr(0, 20), "not a PNG"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Refusal([&] { dw::ReadPng(c.bytes); }).find(c.why), std::string::npos)
            << c.why;
}

// Image data that a viewer would show garbled or not at all is refused, each kind with a
// description that names it; the same picture with sound data is read.
TEST(PngReader, RefusesDamagedImageData) {
    const dw::RasterImage good = dw::ReadPng(pngfix::GoodFile());
    EXPECT_EQ(good.Width, static_cast<std::int32_t>(pngfix::kWidth));
    // The data pass into the document as they stand; a viewer's Inflate stops where they end.
    const std::string padded = dw::ReadPng(pngfix::GoodFileWithBytesAfterTheStream()).Samples;
    EXPECT_EQ(padded.substr(0, good.Samples.size()), good.Samples);
    for (const pngfix::Damaged& c : pngfix::DamagedFiles()) {
        const std::string why = Refusal([&] { dw::ReadPng(c.file); });
        EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    }
}

// Image data that go on past the rows, within the bound, are placed as stored under the
// header's size: viewers stop once the rows are full.
TEST(PngReader, PlacesImageDataThatGoOnPastTheRows) {
    for (const pngfix::Overfilled& c : pngfix::OverfilledFiles()) {
        SCOPED_TRACE(c.what);
        dw::RasterImage img;
        EXPECT_EQ(Refusal([&] { img = dw::ReadPng(c.file); }), "accepted");
        EXPECT_EQ(img.Width, static_cast<std::int32_t>(c.width));
        EXPECT_EQ(img.Height, static_cast<std::int32_t>(c.height));
        EXPECT_TRUE(img.Samples == ImageData(c.file)) << "not the stream as stored";
    }
}

// A 1 x 1 header over a stream of 100 MB: the check stops decoding at the bound set by the
// picture's size, and refuses the data in memory to match the picture, not the stream.
TEST(PngReader, RefusesDataFarBeyondTheRowsWithoutDecodingThemAll) {
    const std::string zeros(1 << 20, '\0');
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 9), Z_OK);
    std::string stream;
    char buf[1 << 16];
    for (int i = 0; i < 100; ++i) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = static_cast<uInt>(zeros.size());
        const int flush = i == 99 ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            stream.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    const std::string file = pngfix::Png(stream, 1, 1);

    const testsupport::HeapPeak peak;
    const std::string why = Refusal([&] { dw::ReadPng(file); });
    EXPECT_NE(why.find("overfills the rows"), std::string::npos) << why;
    EXPECT_LT(peak.Bytes(), file.size() + (2u << 20));
}

// ---- TGA

// An 18-byte header, then the data.
std::string Tga(int type, int w, int h, int depth, int descriptor, const std::string& data,
                int idLength = 0) {
    return Bytes({idLength, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, w & 255, w >> 8, h & 255, h >> 8,
                  depth, descriptor}) +
           std::string(static_cast<std::size_t>(idLength), 'i') + data;
}

TEST(TgaReader, DecodesPixelsToRgbWithTheBottomRowFirst) {
    const std::string px = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    const std::string rgb = Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10});
    struct Case {
        const char* what;
        std::string file, samples;
    } cases[] = {
        {"plain", Tga(2, 2, 2, 24, 0, px), rgb},
        {"image ID", Tga(2, 2, 2, 24, 0, px, 5), rgb},
        {"top row first", Tga(2, 2, 2, 24, 0x20, px),
         Bytes({9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4})},
        {"right to left", Tga(2, 2, 2, 24, 0x10, px),
         Bytes({6, 5, 4, 3, 2, 1, 12, 11, 10, 9, 8, 7})},
        // Run 83 of one red pixel fills four; header 128 writes one.
        {"run", Tga(10, 2, 2, 24, 0, Bytes({0x83, 0, 0, 255})),
         Bytes({255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0})},
        {"raw and runs",
         Tga(10, 2, 2, 24, 0, Bytes({0x01, 1, 2, 3, 4, 5, 6, 0x80, 7, 8, 9, 0x80, 10, 11, 12})),
         rgb},
        {"packets across rows", Tga(10, 3, 2, 24, 0, Bytes({0x81, 1, 2, 3, 0x83, 4, 5, 6})),
         Bytes({3, 2, 1, 3, 2, 1, 6, 5, 4, 6, 5, 4, 6, 5, 4, 6, 5, 4})},
        {"32 bits, no alpha bits", Tga(2, 1, 1, 32, 0, Bytes({1, 2, 3, 0})), Bytes({3, 2, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dw::RasterImage img = dw::ReadTga(c.file);
        EXPECT_EQ(img.Samples, c.samples);
        EXPECT_EQ(img.Kind, dw::kImageTga);
        EXPECT_EQ(img.ColorSpace, "DeviceRGB");
        EXPECT_EQ(img.Bits, 8);
        EXPECT_EQ(img.Mask, "");
    }
}

TEST(TgaReader, FullyTransparentPixelSetsTheColourKey) {
    // Alpha 128 stays opaque; the last pixel with alpha 0 wins.
    const std::string data =
        Bytes({30, 20, 10, 0, 1, 1, 1, 128, 3, 2, 1, 255, 60, 50, 40, 0});
    EXPECT_EQ(dw::ReadTga(Tga(2, 2, 2, 32, 8, data)).Mask, "40 40 50 50 60 60 ");
    EXPECT_EQ(dw::ReadTga(Tga(2, 1, 1, 32, 8, Bytes({30, 20, 10, 0}))).Mask,
              "10 10 20 20 30 30 ");
    EXPECT_EQ(dw::ReadTga(Tga(2, 1, 1, 32, 0, Bytes({30, 20, 10, 0}))).Mask, "");
}

TEST(TgaReader, ColourMapBeforeThePixelsIsSkipped) {
    std::string file = Tga(2, 1, 1, 24, 0, Bytes({9, 9, 9, 9, 9, 9, 1, 2, 3}));
    file[1] = 1;  // colour map: 2 entries of 24 bits
    file[5] = 2;
    file[7] = 24;
    EXPECT_EQ(dw::ReadTga(file).Samples, Bytes({3, 2, 1}));
}

TEST(TgaReader, RefusesAtOnceWhatItCannotDecode) {
    struct Case {
        std::string bytes, why;
    } cases[] = {
        {Fixture("refused-huge.tga"), "too large"},
        {Tga(10, 8000, 8000, 24, 0, Bytes({0x81, 1, 2, 3})), "cut short"},
        {Tga(2, 32767, 32767, 24, 0, ""), "too large"},
        {Fixture("refused-truncated.tga"), "cut short"},
        // Run-length data that end between packets or inside one, or whose last packet passes
        // the end of the picture, as a run or as raw pixels.
        {Tga(10, 2, 2, 24, 0, Bytes({0x81, 1, 2, 3})), "cut short"},
        {Tga(10, 2, 1, 24, 0, Bytes({0x01, 1, 2, 3})), "cut short"},
        {Tga(10, 2, 2, 24, 0, Bytes({0x81, 1, 2, 3, 0x81, 4, 5})), "cut short"},
        {Tga(10, 1, 1, 24, 0, Bytes({0xFF, 1, 2, 3})), "run-length packet past the end"},
        {Tga(10, 2, 2, 24, 0, Bytes({0x82, 1, 2, 3, 0x81, 4, 5, 6})),
         "run-length packet past the end"},
        {Tga(10, 2, 1, 24, 0, Bytes({0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9})),
         "run-length packet past the end"},
        {Tga(1, 2, 2, 24, 0, std::string(12, 'x')), "image type 1"},
        {Tga(3, 2, 2, 8, 0, std::string(4, 'x')), "image type 3"},
        {Tga(2, 2, 2, 16, 0, std::string(8, 'x')), "16-bit"},
        {Tga(2, 2, 2, 32, 1, std::string(16, 'x')), "1 alpha bits"},
        {Tga(2, 0, 2, 24, 0, ""), "zero size"},
        {Bytes({0, 0, 2, 0, 0}), "header cut short"},
    };
    for (const Case& c : cases)
        EXPECT_NE(Refusal([&] { dw::ReadTga(c.bytes); }).find(c.why), std::string::npos)
            << c.why;
}

TEST(TgaReader, FixtureFilesDecodeAsPillowDoes) {
    // Pillow's decoding, composited over white, in top-down rows; ours is bottom-up.
    for (const char* name : {"tga24", "tga24-rle", "tga24-top", "tga32", "tga32-rle-top"}) {
        SCOPED_TRACE(name);
        const dw::RasterImage img = dw::ReadTga(Fixture(std::string(name) + ".tga"));
        const std::string ppm = Fixture(std::string(name) + ".ppm");
        const std::string pixels = ppm.substr(ppm.size() - 24 * 16 * 3);
        ASSERT_EQ(img.Samples.size(), pixels.size());
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                const std::string ours = img.Samples.substr((15 - y) * 72 + x * 3, 3);
                const std::string theirs = pixels.substr(y * 72 + x * 3, 3);
                // Transparent pixels (white in Pillow's picture) carry the key colour.
                if (theirs == "\xFF\xFF\xFF" && ours == Bytes({0, 255, 0})) continue;
                ASSERT_EQ(ours, theirs) << x << "," << y;
            }
        if (std::string(name).find("32") != std::string::npos) {
            EXPECT_EQ(img.Mask, "0 0 255 255 0 0 ");
        }
    }
}

// ---- Raw pixels

TEST(RawPixels, BitsFollowThePaletteSize) {
    struct Case {
        int entries, bits;
    } cases[] = {{0, 8}, {2, 1}, {16, 4}, {5, 8}, {256, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        std::string palette(static_cast<std::size_t>(c.entries) * 3, '\0');
        const dw::RasterImage img =
            dw::RawPixelImage(10, 10, std::string(300, 'x'), palette, nullptr);
        EXPECT_EQ(img.Bits, c.bits);
        EXPECT_EQ(img.Kind, dw::kImageRaw);
        if (c.entries == 0) {
            EXPECT_EQ(img.PaletteEntries, 0);
            EXPECT_EQ(img.ColorSpace, "DeviceRGB");
        } else {
            EXPECT_EQ(img.PaletteEntries, 1 << c.bits);
            EXPECT_EQ(img.Palette.size(), std::size_t{3} << c.bits);  // padded to full length
        }
    }
}

TEST(RawPixels, MaskColourBecomesAKeyRangeOrThePaletteIndex) {
    const dw::ColorKey red{255, 0, 0}, white{255, 255, 255};
    EXPECT_EQ(dw::RawPixelImage(2, 2, std::string(12, 'x'), "x", &red).Mask, "255 255 0 0 0 0 ");
    std::string palette(48, '\0');
    for (int i : {3, 9}) palette.replace(static_cast<std::size_t>(i) * 3, 3, "\xFF\xFF\xFF");
    EXPECT_EQ(dw::RawPixelImage(2, 2, std::string(2, 'x'), palette, &white).Mask, "9 9 ");
    EXPECT_EQ(dw::RawPixelImage(2, 2, std::string(2, 'x'), palette, &red).Mask, "");
}

TEST(RawPixels, RefusesShortSamplesAndBadPalettes) {
    auto refused = [](std::int32_t w, std::int32_t h, std::size_t samples, std::size_t palette) {
        try {
            dw::RawPixelImage(w, h, std::string(samples, 'x'), std::string(palette, '\0'),
                              nullptr);
            return false;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidCall);
            return true;
        }
    };
    // Rows are rounded up to whole bytes: 9 one-bit pixels need 2 bytes a row.
    EXPECT_TRUE(refused(9, 3, 5, 6));
    EXPECT_FALSE(refused(9, 3, 6, 6));
    EXPECT_FALSE(refused(9, 3, 600, 6));  // a longer buffer is fine
    EXPECT_TRUE(refused(3, 3, 26, 0));    // three bytes a pixel
    EXPECT_FALSE(refused(3, 3, 27, 2));   // one or two palette bytes ask for true colour
    EXPECT_TRUE(refused(3, 3, 9, 7));     // not a multiple of three
    EXPECT_TRUE(refused(0, 3, 27, 0));
    EXPECT_TRUE(refused(3, -1, 27, 0));
    // Four-bit rows: 3 pixels take 2 bytes.
    EXPECT_TRUE(refused(3, 2, 3, 48));
    EXPECT_FALSE(refused(3, 2, 4, 48));
}

}  // namespace
