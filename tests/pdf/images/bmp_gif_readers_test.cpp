// The BMP and GIF readers on their own, from hand-made bytes.
#include <gtest/gtest.h>

#include <string>

#include "pdf/images/bmp_reader.h"
#include "pdf/images/gif_reader.h"

namespace {

// Each value becomes one byte through a char cast, so only 0..255 are meant: {0xAA, 9} gives two
// bytes.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s += static_cast<char>(b);
    return s;
}

// Low byte first. Le16(300) gives 44 then 1, since 300 = 256 + 44.
std::string Le16(int v) {
    return Bytes({v & 255, (v >> 8) & 255});
}
// Four bytes, low first, taken from the two's complement value, so a height of -2 comes out as 254
// 255 255 255.
std::string Le32(std::int64_t v) {
    return Bytes({static_cast<int>(v & 255), static_cast<int>((v >> 8) & 255),
                  static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 24) & 255)});
}

// A bitmap with a header of headerSize bytes, the palette (four bytes an entry) and the pixels.
std::string Bmp(std::int32_t w, std::int32_t h, int bits, int compression,
                const std::string& palette, const std::string& pixels, int headerSize = 40,
                int used = 0) {
    // Pixels start after the 14-byte file header, the info header and the palette. With a 40-byte
    // header and two palette entries that is 14 + 40 + 8 = 62.
    const std::int64_t offset = 14 + headerSize + static_cast<std::int64_t>(palette.size());
    // The file header holds the signature, the total size, a reserved zero and the pixel offset.
    // The info header follows: header size, width, height, one plane, bit count, compression,
    // pixel byte count, the two resolution fields, the used-colour count and a zero.
    std::string s = "BM" + Le32(offset + static_cast<std::int64_t>(pixels.size())) + Le32(0) +
                    Le32(offset) + Le32(headerSize) + Le32(w) + Le32(h) + Le16(1) + Le16(bits) +
                    Le32(compression) + Le32(static_cast<std::int64_t>(pixels.size())) +
                    Le32(2835) + Le32(2835) + Le32(used) + Le32(0);
    // Headers longer than 40 bytes are filled with zeros, so the palette still begins at 14 +
    // headerSize.
    s += std::string(static_cast<std::size_t>(headerSize - 40), '\0');
    return s + palette + pixels;
}

// Palette entries as blue, green, red, unused.
std::string Pal(std::initializer_list<std::array<int, 3>> rgb) {
    // Each RGB triple is written reversed, with a zero fourth byte.
    std::string s;
    for (const auto& c : rgb) s += Bytes({c[2], c[1], c[0], 0});
    return s;
}

// The key defaults to null so that most tests can leave out the mask colour.
dw::RasterImage ReadBmp(const std::string& b, const dw::ColorKey* key = nullptr) {
    return dw::ReadBmp(b, key);
}

// Ten 1-bit pixels fill two bytes, and rows are padded to four bytes. The 9s are padding that must
// not reach Samples.
TEST(BmpReader, IndexedRowsDropTheirPaddingAndKeepTheFileOrder) {
    // 10 pixels of 1 bit: 2 bytes a row and 2 of padding.
    const dw::RasterImage img = ReadBmp(Bmp(10, 2, 1, 0, Pal({{0, 0, 0}, {255, 255, 255}}),
                                            Bytes({0xAA, 0xC0, 9, 9, 0x55, 0x40, 9, 9})));
    // Each row keeps its two pixel bytes and loses its padding. Rows stay in file order, with no
    // flip.
    EXPECT_EQ(img.Samples, Bytes({0xAA, 0xC0, 0x55, 0x40}));
    EXPECT_EQ(img.Bits, 1);
    EXPECT_EQ(img.PaletteEntries, 2);
    // The four-byte blue-green-red entries come out as three-byte red-green-blue triples.
    EXPECT_EQ(img.Palette, Bytes({0, 0, 0, 255, 255, 255}));
    EXPECT_EQ(img.Kind, dw::kImageBmp);
}

// A row of three pixels. At 24 bits, 9 bytes are padded to 12 and each pixel is swapped from BGR
// to RGB. At 32 bits, the fourth byte of each pixel is dropped. At 16 bits, each 5-bit field is
// shifted left by 3: 0x7FFF gives 248 248 248, 0x8000 gives black because its top bit is ignored,
// and 0x001F gives blue 248.
TEST(BmpReader, DirectColourBecomesRgb) {
    struct Case {
        const char* what;
        int bits;
        std::string pixels, samples;
    } cases[] = {
        {"24 bits, 3 wide: stride 12", 24, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}),
         Bytes({3, 2, 1, 6, 5, 4, 9, 8, 7})},
        {"32 bits", 32, Bytes({10, 20, 30, 40, 1, 2, 3, 4, 5, 6, 7, 8}),
         Bytes({30, 20, 10, 3, 2, 1, 7, 6, 5})},
        {"16 bits", 16, Bytes({0xFF, 0x7F, 0x00, 0x80, 0x1F, 0x00, 0, 0}),
         Bytes({248, 248, 248, 0, 0, 0, 0, 0, 248})},
    };
    // Each case uses no palette and expects 8-bit RGB samples with no palette entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dw::RasterImage img = ReadBmp(Bmp(3, 1, c.bits, 0, {}, c.pixels));
        EXPECT_EQ(img.Samples, c.samples);
        EXPECT_EQ(img.Bits, 8);
        EXPECT_EQ(img.PaletteEntries, 0);
        EXPECT_EQ(img.ColorSpace, "DeviceRGB");
    }
}

// Whatever the header's length, the palette must be read from just after it. The pixel byte 1 is
// followed by three bytes of row padding.
TEST(BmpReader, PaletteFollowsTheHeaderWhateverItsSize) {
    for (int header : {40, 108, 124}) {
        SCOPED_TRACE(header);
        const dw::RasterImage img =
            ReadBmp(Bmp(1, 1, 8, 0, Pal({{1, 2, 3}, {4, 5, 6}}), Bytes({1, 0, 0, 0}), header, 2));
        EXPECT_EQ(img.Palette.substr(0, 6), Bytes({1, 2, 3, 4, 5, 6}));
        // The file lists two used colours, yet an 8-bit picture reports 256 entries.
        EXPECT_EQ(img.PaletteEntries, 256);
        EXPECT_EQ(img.Samples, Bytes({1}));
    }
}

// Red sits at palette indices 3 and 7. With an indexed picture the mask is a low-high pair of
// indices. With direct colour it is a low-high pair for each component.
TEST(BmpReader, MaskColourKeysThePaletteOrTheColour) {
    const dw::ColorKey red{255, 0, 0};
    std::initializer_list<std::array<int, 3>> pal = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0},
                                                     {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}};
    // Of the two red entries, the mask names index 7, whatever the pixel holds.
    EXPECT_EQ(ReadBmp(Bmp(1, 1, 8, 0, Pal(pal), Bytes({0, 0, 0, 0}), 40, 8), &red).Mask, "7 7 ");
    // Without a key the Mask string stays empty.
    EXPECT_EQ(ReadBmp(Bmp(1, 1, 24, 0, {}, Bytes({0, 0, 0, 0})), &red).Mask, "255 255 0 0 0 0 ");
    EXPECT_EQ(ReadBmp(Bmp(1, 1, 24, 0, {}, Bytes({0, 0, 0, 0}))).Mask, "");
}

// In run-length records, a nonzero first byte repeats the second byte that many times. For RLE4
// the two nibbles alternate. The pairs 0 0, 0 1 and 0 2 dx dy end the line, end the bitmap, or
// move the position. Pair 0 n copies n literal pixels, padded to an even byte count. In the delta
// case, 1 7 writes 7 at x=0. Then 0 2 2 1 moves from x=1 to x=3 and up one row, where 1 8 writes
// 8.
TEST(BmpReader, RunLengthRunsEscapesAndDeltas) {
    const std::string pal8 = Pal({{0, 0, 0}});
    struct Case {
        const char* what;
        int w, h, bits, compression;
        std::string data, samples;
    } cases[] = {
        {"RLE8 run then end of bitmap", 4, 2, 8, 1, Bytes({3, 0x41, 0, 0, 0, 1}),
         Bytes({0x41, 0x41, 0x41, 0, 0, 0, 0, 0})},
        {"RLE8 absolute run with padding", 4, 1, 8, 1, Bytes({0, 3, 1, 2, 3, 0, 1, 9, 0, 1}),
         Bytes({1, 2, 3, 9})},
        {"RLE8 delta moves right and up", 4, 2, 8, 1, Bytes({1, 7, 0, 2, 2, 1, 1, 8, 0, 1}),
         Bytes({7, 0, 0, 0, 0, 0, 0, 8})},
        {"RLE4 delta moves right and up", 4, 2, 4, 2, Bytes({1, 0x70, 0, 2, 2, 1, 1, 0x80, 0, 1}),
         Bytes({0x70, 0, 0, 0x08})},
        {"RLE4 run", 5, 1, 4, 2, Bytes({5, 0x12, 0, 1}), Bytes({0x12, 0x12, 0x10})},
        {"RLE4 absolute run", 3, 1, 4, 2, Bytes({0, 3, 0x34, 0x50, 0, 1}), Bytes({0x34, 0x50})},
        {"RLE8 end of bitmap before the last row", 4, 3, 8, 1, Bytes({4, 5, 0, 1}),
         Bytes({5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"RLE8 delta to the end of the picture", 4, 2, 8, 1, Bytes({4, 1, 0, 2, 0, 1}),
         Bytes({1, 1, 1, 1, 0, 0, 0, 0})},
        {"RLE8 last row without its padding", 3, 2, 8, 1, Bytes({3, 1, 0, 0, 3, 2}),
         Bytes({1, 1, 1, 2, 2, 2})},
        {"RLE8 run into the last row's padding", 3, 1, 8, 1, Bytes({4, 1}), Bytes({1, 1, 1})},
        {"RLE4 last row without its padding", 3, 1, 4, 2, Bytes({3, 0x12}), Bytes({0x12, 0x10})},
        // A full picture may be followed by ends of line and an end of bitmap, which place
        // nothing, and by a byte too few for a record.
        {"RLE8 an end of line after each row, then end of bitmap", 4, 2, 8, 1,
         Bytes({4, 1, 0, 0, 4, 2, 0, 0, 0, 1}), Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 ends of line after the full picture", 4, 2, 8, 1, Bytes({4, 1, 4, 2, 0, 0, 0, 0}),
         Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 a lone byte after the full picture", 4, 2, 8, 1, Bytes({4, 1, 4, 2, 0}),
         Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE4 an end of line after each row, then end of bitmap", 4, 2, 4, 2,
         Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 1}), Bytes({0x12, 0x12, 0x34, 0x34})},
    };
    // Every case here fills the picture, or ends it properly, so none is flagged cut short.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dw::RasterImage img =
            ReadBmp(Bmp(c.w, c.h, c.bits, c.compression, pal8, c.data, 40, 1));
        EXPECT_EQ(img.Samples, c.samples);
        EXPECT_FALSE(img.CutShort);
    }
}

// Run-length data that end inside a record, or before the picture's last pixel without an end of
// bitmap, or that pass the end of the picture by a run or a delta, or go on with one once the
// picture is full, are placed as far as they go, the rest zeros, and said to be cut short, as
// plain pixels cut short are.
TEST(BmpReader, RunLengthDataThePictureCannotTakeAreZerosAndSaidSo) {
    // Each case still yields a full-size Samples string. For example, in the RLE8 delta past the
    // last row, 1 7 writes 7, then 0 2 0 5 moves five rows up in a 2-row picture. The following 1
    // 8 lands nowhere, and everything unwritten is zero.
    const std::string pal8 = Pal({{0, 0, 0}});
    struct Case {
        const char* what;
        int w, h, bits, compression;
        std::string data, samples;
    } cases[] = {
        {"RLE8 ends before a record's second byte", 4, 2, 8, 1, Bytes({4, 1, 3}),
         Bytes({1, 1, 1, 1, 0, 0, 0, 0})},
        {"RLE8 ends between records", 4, 2, 8, 1, Bytes({2, 9}), Bytes({9, 9, 0, 0, 0, 0, 0, 0})},
        {"RLE8 ends inside an absolute run", 4, 1, 8, 1, Bytes({0, 4, 1, 2}), Bytes({1, 2, 0, 0})},
        {"RLE8 ends inside a delta", 4, 2, 8, 1, Bytes({1, 7, 0, 2, 1}),
         Bytes({7, 0, 0, 0, 0, 0, 0, 0})},
        {"RLE8 ends in the last row", 3, 2, 8, 1, Bytes({3, 1, 0, 0, 2, 2}),
         Bytes({1, 1, 1, 2, 2, 0})},
        {"RLE8 no data", 4, 1, 8, 1, "", Bytes({0, 0, 0, 0})},
        {"RLE8 run past the last row", 4, 2, 8, 1, Bytes({4, 1, 5, 2}),
         Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 run past a one-row picture", 2, 1, 8, 1, Bytes({255, 6, 0, 255, 1, 2}),
         Bytes({6, 6})},
        {"RLE8 absolute run past the last row", 4, 2, 8, 1, Bytes({4, 1, 0, 5, 1, 2, 3, 4, 5, 0}),
         Bytes({1, 1, 1, 1, 1, 2, 3, 4})},
        {"RLE8 delta past the last row", 4, 2, 8, 1, Bytes({1, 7, 0, 2, 0, 5, 1, 8}),
         Bytes({7, 0, 0, 0, 0, 0, 0, 0})},
        {"RLE8 delta past a one-row picture", 4, 1, 8, 1, Bytes({1, 7, 0, 2, 5, 5, 1, 8}),
         Bytes({7, 0, 0, 0})},
        {"RLE4 ends before a record's second byte", 3, 1, 4, 2, Bytes({3}), Bytes({0, 0})},
        {"RLE4 ends inside an absolute run", 3, 1, 4, 2, Bytes({0, 5, 0x12}), Bytes({0x12, 0})},
        {"RLE4 ends before the last pixel", 3, 1, 4, 2, Bytes({2, 0x12}), Bytes({0x12, 0})},
        {"RLE4 run past the last row", 3, 1, 4, 2, Bytes({9, 0x12}), Bytes({0x12, 0x12})},
        {"RLE4 delta past the last row", 3, 1, 4, 2, Bytes({1, 0x50, 0, 2, 9, 0}),
         Bytes({0x50, 0})},
        // Records that begin where the picture is full.
        {"RLE8 three rows, an end of line after each", 4, 2, 8, 1,
         Bytes({4, 1, 0, 0, 4, 2, 0, 0, 4, 3, 0, 0}), Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 run at the end of the picture", 4, 2, 8, 1, Bytes({4, 1, 4, 2, 1, 3}),
         Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 absolute run at the end of the picture", 4, 2, 8, 1,
         Bytes({4, 1, 4, 2, 0, 3, 7, 8, 9, 0, 0, 1}), Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE8 delta at the end of the picture", 4, 2, 8, 1, Bytes({4, 1, 4, 2, 0, 2, 1, 0}),
         Bytes({1, 1, 1, 1, 2, 2, 2, 2})},
        {"RLE4 three rows, an end of line after each", 4, 2, 4, 2,
         Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 4, 0x56, 0, 0}), Bytes({0x12, 0x12, 0x34, 0x34})},
        {"RLE4 run at the end of the picture", 4, 2, 4, 2,
         Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 1, 0x50}), Bytes({0x12, 0x12, 0x34, 0x34})},
        {"RLE4 absolute run at the end of the picture", 4, 2, 4, 2,
         Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 3, 0x56, 0x70}), Bytes({0x12, 0x12, 0x34, 0x34})},
        {"RLE4 delta at the end of the picture", 4, 2, 4, 2,
         Bytes({4, 0x12, 0, 0, 4, 0x34, 0, 0, 0, 2, 0, 1}), Bytes({0x12, 0x12, 0x34, 0x34})},
    };
    // Unlike the cases above, every one of these must set CutShort.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dw::RasterImage img =
            ReadBmp(Bmp(c.w, c.h, c.bits, c.compression, pal8, c.data, 40, 1));
        EXPECT_EQ(img.Samples, c.samples);
        EXPECT_TRUE(img.CutShort);
    }
}

// A bad signature fails with 53, and every other refusal with 481. Each description must contain
// the case's text. The 300 x 300 picture needs 270000 pixel bytes, and 100000 is refused, while
// the 200000 further down is accepted as cut short.
TEST(BmpReader, RefusesWhatItCannotConvert) {
    const std::string px(64, '\0');
    struct Case {
        std::string bytes;
        int number;
        const char* why;
    } cases[] = {
        {"BX" + Bmp(2, 2, 24, 0, {}, px).substr(2), 53, "File not found"},
        {Bmp(2, -2, 24, 0, {}, px), 481, "top-down"},
        {Bmp(2, 2, 24, 0, {}, px).replace(14, 4, Le32(12)), 481, "header too short"},
        {Bmp(2, 2, 24, 0, {}, px).substr(0, 40), 481, "header too short"},
        {Bmp(2, 2, 24, 3, {}, px), 481, "bit fields"},
        {Bmp(2, 2, 24, 4, {}, px), 481, "compression 4"},
        {Bmp(2, 2, 8, 2, {}, px), 481, "compression 2"},
        {Bmp(2, 2, 2, 0, {}, px), 481, "2-bit"},
        {Bmp(0, 2, 24, 0, {}, px), 481, "zero size"},
        {Bmp(100000, 100000, 8, 1, {}, px), 481, "too large"},
        // Declared sizes far beyond the pixel data present.
        {Bmp(8192, 8192, 24, 0, {}, {}), 481, "pixel data far shorter"},
        {Bmp(300, 300, 24, 0, {}, std::string(100000, '\0')), 481, "pixel data far shorter"},
        {Bmp(8192, 8192, 1, 0, Pal({{0, 0, 0}, {9, 9, 9}}), px), 481, "pixel data far shorter"},
    };
    // Reaching ADD_FAILURE means the reader accepted a file it should have refused.
    for (const Case& c : cases) {
        try {
            ReadBmp(c.bytes);
            ADD_FAILURE() << c.why;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), c.number) << c.why;
            EXPECT_NE(e.description().find(c.why), std::string::npos) << e.description();
        }
    }
}

// The stride is 8: 6 pixel bytes and 2 of padding. With five bytes, pixel 0 reads 1 2 3 and
// becomes 3 2 1. Pixel 1 has only 4 and 5, so it becomes 0 5 4, and the second row is all zeros.
TEST(BmpReader, PixelsCutShortAreZerosAndSaidSo) {
    const dw::RasterImage img = ReadBmp(Bmp(2, 2, 24, 0, {}, Bytes({1, 2, 3, 4, 5})));
    EXPECT_EQ(img.Samples, Bytes({3, 2, 1, 0, 5, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(img.CutShort);
    // Two rows of 6 pixel bytes and 2 of padding: only the last row's padding may be missing.
    const std::string rows(14, '\x11');
    // 14 bytes are one whole row plus the last row's 6 pixel bytes, so nothing counts as missing.
    // 13 bytes lose a pixel byte.
    EXPECT_FALSE(ReadBmp(Bmp(2, 2, 24, 0, {}, rows)).CutShort);
    EXPECT_TRUE(ReadBmp(Bmp(2, 2, 24, 0, {}, rows.substr(0, 13))).CutShort);
    // An absolute run that reaches past the data; a palette that does.
    EXPECT_TRUE(ReadBmp(Bmp(4, 1, 8, 1, Pal({{0, 0, 0}}), Bytes({0, 4, 1, 2}), 40, 1)).CutShort);
    // Four literal pixels fill the 4 x 1 picture, so a missing end-of-bitmap does not count as cut
    // short.
    EXPECT_FALSE(
        ReadBmp(Bmp(4, 1, 8, 1, Pal({{0, 0, 0}}), Bytes({0, 4, 1, 2, 3, 4}), 40, 1)).CutShort);
    // One used colour is declared, with no palette bytes and no pixels, so the palette read runs
    // past the data.
    EXPECT_TRUE(ReadBmp(Bmp(1, 1, 8, 0, {}, {}, 40, 2)).CutShort);
    // Most of a large picture present: the rest is zeros.
    const dw::RasterImage big = ReadBmp(Bmp(300, 300, 24, 0, {}, std::string(200000, '\1')));
    ASSERT_EQ(big.Samples.size(), 270000u);
    EXPECT_EQ(big.Samples[199800], '\1');  // row 222 begins with present pixels
    EXPECT_EQ(big.Samples[200700], '\0');  // row 223 is missing
    EXPECT_TRUE(big.CutShort);
}

// ---- GIF

// A GIF89a file: screen w x h, a global table of `colors` entries, then the blocks given.
std::string Gif(int w, int h, int tableBits, const std::string& blocks, int background = 0) {
    // The packed byte sets the global-table flag and a size of tableBits - 1. It is followed by
    // the background index and a zero aspect byte. Entry i of the table is (10i, 20i, 30i) mod
    // 256.
    std::string s = "GIF89a" + Le16(w) + Le16(h) +
                    Bytes({tableBits > 0 ? 0x80 | (tableBits - 1) : 0, background, 0});
    for (int i = 0; i < (tableBits > 0 ? 1 << tableBits : 0); ++i)
        s += Bytes({i * 10 % 256, i * 20 % 256, i * 30 % 256});
    // The closing ';' is the GIF trailer.
    return s + blocks + ";";
}

// An image descriptor and its LZW data in one sub-block.
std::string Image(int left, int top, int w, int h, int packed, int minCode, const std::string& lzw,
                  const std::string& localTable = {}) {
    // The descriptor begins with ','. It holds the frame's left, top, width, height and packed
    // byte, then any local table. The minimum code size follows, then one sub-block whose length
    // byte limits the data to 255 bytes, then a zero terminator.
    return "," + Le16(left) + Le16(top) + Le16(w) + Le16(h) + Bytes({packed}) + localTable +
           Bytes({minCode, static_cast<int>(lzw.size())}) + lzw + Bytes({0});
}

// LZW codes packed least significant bit first, each `size` bits wide (no size changes).
std::string Codes(std::initializer_list<int> codes, int size) {
    std::string s;
    std::uint32_t acc = 0;
    int n = 0;
    for (int c : codes) {
        // Fewer than 8 bits are pending before each code is added, so codes up to 12 bits fit in
        // the 32-bit accumulator.
        acc |= static_cast<std::uint32_t>(c) << n;
        n += size;
        while (n >= 8) {
            s += static_cast<char>(acc & 255);
            acc >>= 8;
            n -= 8;
        }
    }
    // Leftover bits go out in a final byte whose top bits are zero.
    if (n > 0) s += static_cast<char>(acc & 255);
    return s;
}

// The second argument picks the frame, counting from 1. Pixels 1 and 0 at one bit, packed from the
// high bit, make 0x80.
TEST(GifReader, TwoPixelsFromFourCodes) {
    // Minimum code size 2: clear 4, end 5, codes of 3 bits.
    const dw::RasterImage img =
        dw::ReadGif(Gif(2, 1, 1, Image(0, 0, 2, 1, 0, 2, Codes({4, 1, 0, 5}, 3))), 1);
    EXPECT_EQ(img.Width, 2);
    EXPECT_EQ(img.Height, 1);
    EXPECT_EQ(img.Bits, 1);
    EXPECT_EQ(img.PaletteEntries, 2);
    // In these tests the mask range is the screen's background index, here 0.
    EXPECT_EQ(img.Samples, Bytes({0x80}));
    EXPECT_EQ(img.Mask, "0 0 ");
    EXPECT_EQ(img.Kind, dw::kImageGif);
}

// With minimum code size 2, the first free entry is 6. Code 6 arrives before it exists, so it
// decodes as the previous string plus its own first index, giving 1 1. Code 7 likewise gives 1 1
// 1. That makes six pixels of index 1.
TEST(GifReader, CodeOfTheEntryBeingMade) {
    // Index 1, then code 6 while 6 is the entry being made (1 1), then 7 likewise (1 1 1); the
    // data then ends without an end code.
    const dw::RasterImage img =
        dw::ReadGif(Gif(6, 1, 2, Image(0, 0, 6, 1, 0, 2, Codes({4, 1, 6, 7}, 3))), 1);
    EXPECT_EQ(img.Bits, 2);
    // At 2 bits, six pixels of 01 pack to 0x55 and 0x50, the last byte padded with zeros.
    EXPECT_EQ(img.Samples, Bytes({0x55, 0x50}));
}

// Table bits map to depths: 1 to 1 and 2 to 2, 3 and 4 to 4, and 5 to 8 to 8.
TEST(GifReader, TablesAreWidenedToAnIndexedDepth) {
    struct Case {
        int tableBits, depth, entries;
    } cases[] = {{1, 1, 2},   {2, 2, 4},   {3, 4, 16}, {4, 4, 16},
                 {5, 8, 256}, {7, 8, 256}, {8, 8, 256}};
    for (const Case& c : cases) {
        // GIF code sizes are at least 2, so clear is 1 << max(2, bits) and codes are one bit wider
        // than that.
        const int clear = 1 << std::max(2, c.tableBits);
        const int size = std::max(2, c.tableBits) + 1;
        const dw::RasterImage img = dw::ReadGif(
            Gif(1, 1, c.tableBits,
                Image(0, 0, 1, 1, 0, std::max(2, c.tableBits), Codes({clear, 1, clear + 1}, size))),
            1);
        EXPECT_EQ(img.Bits, c.depth) << c.tableBits;
        EXPECT_EQ(img.PaletteEntries, c.entries);
        EXPECT_EQ(img.Palette.size(), static_cast<std::size_t>(c.entries) * 3);
        // Entries added by the widening are black.
        EXPECT_EQ(img.Palette.substr(static_cast<std::size_t>(3 << c.tableBits)),
                  std::string(static_cast<std::size_t>(c.entries - (1 << c.tableBits)) * 3, '\0'));
    }
}

// Minimum code size 4 gives clear 16, end 17 and 5-bit codes. The nine entries added by the ten
// indices stay below 32, so the width never grows.
TEST(GifReader, RowsRunFromTheBottomAndInterlacedRowsTakeTheirPlaces) {
    // Ten rows of one pixel each: pixel values 1..10 decoded in order.
    std::initializer_list<int> codes = {16, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17};
    const std::string plain = Gif(1, 10, 4, Image(0, 0, 1, 10, 0x00, 4, Codes(codes, 5)));
    const std::string laced = Gif(1, 10, 4, Image(0, 0, 1, 10, 0x40, 4, Codes(codes, 5)));
    // Each 1-pixel row at 4 bits is one byte with the value in its high nibble. Value 10, decoded
    // last, comes first.
    std::string top = dw::ReadGif(plain, 1).Samples;
    // Bottom row first: the first decoded row is the last of the raster.
    EXPECT_EQ(top, Bytes({0xA0, 0x90, 0x80, 0x70, 0x60, 0x50, 0x40, 0x30, 0x20, 0x10}));
    // Interlaced: decoded rows go to 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const std::string s = dw::ReadGif(laced, 1).Samples;
    // The interlace passes take every eighth row from 0, every eighth from 4, every fourth from 2,
    // then every second from 1. Raster row r sits at byte 9 - r.
    const int order[10] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(s[9 - order[i]]), (i + 1) << 4) << i;
}

// The unknown extension's data holds the bytes for ',' and ';'. The reader must step over
// sub-blocks by their lengths, not scan for those bytes.
TEST(GifReader, ExtensionsAreSkippedAndFramesChosen) {
    const std::string ext = Bytes({0x21, 0xF9, 4, 1, 0, 0, 1, 0}) +     // graphic control
                            Bytes({0x21, 0xFE, 3, 'a', 'b', 'c', 0}) +  // comment
                            Bytes({0x21, 0x99, 2, 0x2C, 0x3B, 0});      // unknown label
    const std::string local = Bytes({9, 9, 9, 8, 8, 8});
    // The second frame's packed 0x80 with size bits 0 announces a two-entry local table. That
    // table replaces the global palette for that frame only.
    const std::string gif = Gif(2, 1, 1,
                                ext + Image(0, 0, 2, 1, 0, 2, Codes({4, 1, 0, 5}, 3)) + ext +
                                    Image(0, 0, 2, 1, 0x80, 2, Codes({4, 0, 1, 5}, 3), local));
    EXPECT_EQ(dw::ReadGif(gif, 1).Samples, Bytes({0x80}));
    const dw::RasterImage second = dw::ReadGif(gif, 2);
    EXPECT_EQ(second.Samples, Bytes({0x40}));
    EXPECT_EQ(second.Palette, local);
}

// Bottom row first: screen row 1 is 3 3 1 3, which is 11 11 01 11 = 0xF7 at 2 bits. Row 0 is all 3
// = 0xFF. In the following case, a 3-wide frame on a 1-wide screen keeps only its first pixel, 1.
TEST(GifReader, SmallerFrameIsPlacedAtItsOffsetOverTheBackground) {
    // A 4 x 2 screen with background 3; a 1 x 1 frame at (2, 1) of index 1.
    const dw::RasterImage img =
        dw::ReadGif(Gif(4, 2, 2, Image(2, 1, 1, 1, 0, 2, Codes({4, 1, 5}, 3)), 3), 1);
    // Bottom row first: row 1 holds 3 3 1 3, row 0 all 3.
    EXPECT_EQ(img.Samples, Bytes({0xF7, 0xFF}));
    // The background index 3 becomes the mask range.
    EXPECT_EQ(img.Mask, "3 3 ");
    // A frame reaching past the screen is cut at its edge.
    EXPECT_EQ(dw::ReadGif(Gif(1, 1, 1, Image(0, 0, 3, 1, 0, 2, Codes({4, 1, 0, 1}, 3))), 1).Samples,
              Bytes({0x80}));
}

// Unlike the BMP refusals, each of these fails with kErrInvalidPicture. A screen without a global
// table and a frame without a local one is refused. So is a frame far larger than its screen, and
// so is a comment sub-block claiming 9 bytes with 1 present.
TEST(GifReader, RefusesWhatItCannotDecode) {
    // A 1 x 1 frame of index 1 that is valid on its own, so each case fails only through its one
    // change.
    const std::string ok = Image(0, 0, 1, 1, 0, 2, Codes({4, 1, 5}, 3));
    struct Case {
        std::string bytes;
        int frame;
        const char* why;
    } cases[] = {
        {"GIF88a" + Gif(1, 1, 1, ok).substr(6), 1, "not a GIF"},
        {Gif(1, 1, 1, ok), 2, "no image 2"},
        {Gif(1, 1, 1, ok), 0, "no image 0"},
        {Gif(1, 1, 0, ok), 1, "without a colour table"},
        {Gif(1, 1, 1, Image(0, 0, 1, 1, 0, 12, Codes({4, 1, 5}, 3))), 1, "code size"},
        {Gif(0, 1, 1, ok), 1, "zero size"},
        {Gif(32767, 32767, 1, Image(0, 0, 32767, 32767, 0, 2, Codes({4, 1, 5}, 3))), 1,
         "too large"},
        // A frame claiming 32767 x 32767 on a small screen ends before any decoding.
        {Gif(16, 16, 1, Image(0, 0, 32767, 32767, 0, 2, Codes({4, 1, 5}, 3))), 1, "too large"},
        {Gif(1, 1, 1, ok).substr(0, 20), 1, "cut short"},
        {Gif(1, 1, 1, Bytes({0x21, 0xFE, 9, 1})), 1, "cut short"},
    };
    // Frame numbers 0 and 2 are refused when the file holds a single image.
    for (const Case& c : cases) {
        try {
            dw::ReadGif(c.bytes, c.frame);
            ADD_FAILURE() << c.why;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidPicture) << c.why;
            EXPECT_NE(e.description().find(c.why), std::string::npos) << e.description();
        }
    }
}

}  // namespace
