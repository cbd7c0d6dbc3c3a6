#include "pdf/content/truetype_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pdf/metrics/metrics.h"
#include "platform/error.h"
#include "truetype_builder.h"

using dw::TrueTypeMetrics;
using ttftest::BuildFont;
using ttftest::Bytes;
using ttftest::FontSpec;
using ttftest::Format4;
using ttftest::Glyph;
using ttftest::NameRecord;

namespace {

const dw::CodePageMap& Western() {
    static const dw::CodePageMap map = dw::CodePageToUnicode(0);
    return map;
}

TrueTypeMetrics Read(const Bytes& font) {
    return dw::ReadTrueTypeMetrics(font, Western());
}
TrueTypeMetrics Read(const FontSpec& spec) {
    return Read(BuildFont(spec));
}

// The error number and description of a refused font, or "read" when it was read.
std::string Refusal(const Bytes& font) {
    try {
        Read(font);
        return "read";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrInvalidData) << e.description();
        return e.description();
    }
}

}  // namespace

TEST(TrueTypeReader, GlobalMetricsAreScaledToThousandthsOfAnEm) {
    // 2048 units per em: ascent 1900, descent 500, average 1000, widest 3000, glyph 0 1400 wide
    // with the box -1000 -600 3000 2000.
    const TrueTypeMetrics m = Read(FontSpec{});
    EXPECT_EQ(m.Ascent, 928);
    EXPECT_EQ(m.Descent, -244);
    EXPECT_EQ(m.AvgWidth, 488);
    EXPECT_EQ(m.MaxWidth, 1465);
    EXPECT_EQ(m.MissingWidth, 684);
    EXPECT_EQ(m.BoundingBox, (std::array<std::int16_t, 4>{-488, -293, 1465, 977}));
    EXPECT_EQ(m.WeightClass, 400);
    EXPECT_EQ(m.ItalicAngle, 0);
    EXPECT_FALSE(m.FixedPitch);
    EXPECT_FALSE(m.Symbolic);
    EXPECT_EQ(m.FullName, "DemoSans");
    EXPECT_EQ(m.Widths['A'], 493);  // 1010 units
    EXPECT_EQ(m.Widths['Z'], 615);  // 1260 units
    EXPECT_EQ(m.Widths['a'], 684);  // unmapped: glyph 0
}

TEST(TrueTypeReader, WidthsRoundHalvesToEven) {
    const struct {
        std::uint16_t unitsPerEm, advance;
        std::int16_t width;
    } cases[] = {
        {2048, 128, 62},                 // 62.5
        {2048, 384, 188},                // 187.5
        {2048, 1, 0},                    // 0.49
        {1000, 777, 777}, {1024, 1, 1},  // 0.98
        {16, 524, 32750},                // the smallest units per em allowed
        {16384, 9, 1},                   // 0.55, the largest
    };
    for (const auto& c : cases) {
        FontSpec spec;
        spec.unitsPerEm = c.unitsPerEm;
        spec.winAscent = spec.winDescent = spec.advanceWidthMax = 0;
        spec.xAvgCharWidth = 0;
        spec.glyphs = {{0, 1, 0, 0, 0, 0}, {c.advance, 1, 0, 0, 0, 0}};
        spec.cmaps = {{3, 1, Format4({{65, 65, -64}, {0xFFFF, 0xFFFF, 1}})}};
        EXPECT_EQ(Read(spec).Widths['A'], c.width) << c.unitsPerEm << " " << c.advance;
    }
}

TEST(TrueTypeReader, ItalicAngleIsKeptToTwoDecimals) {
    const struct {
        std::int16_t integer;
        std::uint16_t fraction;
        float angle;
    } cases[] = {
        {-17, 43691, -16.33f},                             // -16.3333
        {-12, 32768, -11.5f},  {0, 0, 0}, {-1, 65535, 0},  // -0.00002 rounds to upright
        {12, 19661, 12.3f},
    };
    for (const auto& c : cases) {
        FontSpec spec;
        spec.italicInteger = c.integer;
        spec.italicFraction = c.fraction;
        EXPECT_EQ(Read(spec).ItalicAngle, c.angle) << c.integer << " " << c.fraction;
    }
}

TEST(TrueTypeReader, ByteCodesReachGlyphsThroughTheUnicodeMap) {
    FontSpec spec;
    // Glyph g is 10 * g units wide at 1000 units per em; glyph 0 stays 1400 wide.
    spec.unitsPerEm = 1000;
    spec.glyphs.resize(300);
    for (std::uint16_t g = 1; g < 300; ++g)
        spec.glyphs[g] = Glyph(static_cast<std::uint16_t>(10 * g));
    // 32-126 and 160-255 to their own glyphs; U+20AC (Euro, code 128) through the glyph array
    // plus its delta to glyph 271; U+2122 (trade mark, code 153) to glyph 280 by a segment that
    // reaches past 8482 and so ends the walk: the segment after it, which would send A to glyph 3,
    // is not read.
    spec.cmaps = {{3, 1,
                   Format4({{32, 126},
                            {160, 255},
                            {0x20AC, 0x20AD, 1, {270, 0}},
                            {0x2122, 0x2130, static_cast<std::int16_t>(280 - 0x2122)},
                            {65, 65, -62},
                            {0xFFFF, 0xFFFF, 1}})}};
    const TrueTypeMetrics m = Read(spec);
    EXPECT_EQ(m.Widths[32], 320);
    EXPECT_EQ(m.Widths['A'], 650);
    EXPECT_EQ(m.Widths[126], 1260);
    EXPECT_EQ(m.Widths[160], 1600);
    EXPECT_EQ(m.Widths[255], 2550);
    EXPECT_EQ(m.Widths[128], 2710);
    EXPECT_EQ(m.Widths[153], 2800);
    EXPECT_EQ(m.Widths[127], 1400);  // U+007F is in no segment: glyph 0
    EXPECT_EQ(m.Widths[150], 1400);  // U+2013 likewise
    for (int code : {129, 141, 143, 144, 157}) EXPECT_EQ(m.Widths[code], m.MissingWidth) << code;
}

TEST(TrueTypeReader, ZeroFromTheGlyphArrayStaysTheMissingGlyph) {
    FontSpec spec;
    spec.cmaps = {{3, 1, Format4({{65, 66, 5, {0, 2}}, {0xFFFF, 0xFFFF, 1}})}};
    const TrueTypeMetrics m = Read(spec);
    EXPECT_EQ(m.Widths['A'], m.MissingWidth);                // 0 + delta is not looked at
    EXPECT_EQ(m.Widths['B'], Read(FontSpec{}).Widths['G']);  // 2 + 5 = glyph 7
}

TEST(TrueTypeReader, TheFirstWindowsFormat4MapIsUsed) {
    FontSpec spec;
    const Bytes upper = Format4({{65, 90, -64}, {0xFFFF, 0xFFFF, 1}});
    const Bytes lower = Format4({{97, 122, -96}, {0xFFFF, 0xFFFF, 1}});
    // A Macintosh map and a Windows map of another format come first and are passed over.
    spec.cmaps = {{1, 0, lower}, {3, 10, ttftest::Format6()}, {3, 1, upper}, {3, 1, lower}};
    TrueTypeMetrics m = Read(spec);
    EXPECT_EQ(m.Widths['A'], 493);
    EXPECT_EQ(m.Widths['a'], m.MissingWidth);
    EXPECT_FALSE(m.Symbolic);

    // Without any Windows format-4 map nothing is mapped; the symbolic flag follows the last
    // Windows record seen.
    spec.cmaps = {{3, 0, ttftest::Format6()}, {1, 0, upper}};
    m = Read(spec);
    EXPECT_EQ(m.Widths['A'], m.MissingWidth);
    EXPECT_TRUE(m.Symbolic);
}

TEST(TrueTypeReader, SymbolFontMeasuresByteCodesAtItsSymbolMapAndTakesItsSymbolName) {
    FontSpec spec;
    spec.cmaps = {
        {3, 0,
         Format4({{0xF020, 0xF0FF, static_cast<std::int16_t>(1 - 0xF020)}, {0xFFFF, 0xFFFF, 1}})}};
    spec.names = {{3, 1, 1033, 4, "Unicode Name"}, {3, 0, 1033, 4, "Pi Font"}};
    const TrueTypeMetrics m = Read(spec);
    EXPECT_TRUE(m.Symbolic);
    // Code c is the glyph at 0xF000 + c: glyphs 1 to 26 (advance 1000 + 10 g of 2048) for the
    // codes from 0x20; codes below and glyph numbers beyond the font take the missing width.
    for (int code = 0; code < 256; ++code) {
        const int glyph = code - 0x1F;
        const int expected = glyph >= 1 && glyph <= 26
                                 ? static_cast<int>(std::nearbyint((1000 + 10 * glyph) * 1000 / 2048.0))
                                 : m.MissingWidth;
        ASSERT_EQ(m.Widths[code], expected) << code;
    }
    EXPECT_EQ(m.FullName, "PiFont");
}

TEST(TrueTypeReader, GlyphsPastTheLongMetricsTakeTheLastAdvance) {
    // A monospaced font lists one long metric; every other glyph has only its side bearing.
    FontSpec spec;
    spec.unitsPerEm = 1000;
    spec.glyphs[0].advance = 600;
    spec.longMetrics = 1;
    const TrueTypeMetrics m = Read(spec);
    for (int code : {'A', 'M', 'Z', 'a', ' '}) EXPECT_EQ(m.Widths[code], 600) << code;
}

TEST(TrueTypeReader, GlyphNumbersBeyondTheFontStandForTheMissingGlyph) {
    FontSpec spec;
    // A to glyph 9065, B to glyph 6, C to glyph 20.
    spec.cmaps = {
        {3, 1, Format4({{65, 65, 9000}, {66, 66, -60}, {67, 67, -47}, {0xFFFF, 0xFFFF, 1}})}};
    spec.glyphCount = 8;  // the glyph tables hold 27 glyphs, the font says 8
    spec.glyphs[20] = {3000, 1, -2000, -2000, 3000, 3000};
    const TrueTypeMetrics m = Read(spec);
    EXPECT_EQ(m.Widths['A'], m.MissingWidth);
    EXPECT_EQ(m.Widths['B'], 518);  // 1060 units
    EXPECT_EQ(m.Widths['C'], m.MissingWidth);
    EXPECT_EQ(m.BoundingBox, Read(FontSpec{}).BoundingBox);  // glyph 20 is not read

    // A glyph that the font claims but whose location is missing from the tables.
    spec.glyphCount = 40;
    spec.cmaps = {{3, 1, Format4({{65, 65, -30}, {0xFFFF, 0xFFFF, 1}})}};
    EXPECT_EQ(Refusal(BuildFont(spec)), "Font data out of range");
}

TEST(TrueTypeReader, BoxCoversSimpleGlyphsAndTheOrigin) {
    FontSpec spec;
    spec.unitsPerEm = 1000;
    spec.glyphs[0] = {500, 1, 100, 100, 200, 200};  // above the baseline, right of the origin
    spec.glyphs[1] = {500, 1, 50, 10, 300, 800};
    spec.glyphs[2] = {500, -1, -900, -900, 900, 900};  // composite: left out
    spec.glyphs[3] = {500, 1, 0,   0,
                      0,   0, true};  // empty: the header at its location is the next glyph's
    spec.glyphs[4] = {500, 1, -10, -20, 30, 4000};  // reached by no code
    spec.cmaps = {{3, 1, Format4({{65, 67, -64}, {0xFFFF, 0xFFFF, 1}})}};
    EXPECT_EQ(Read(spec).BoundingBox, (std::array<std::int16_t, 4>{-10, -20, 300, 4000}));
    spec.indexToLocFormat = 1;  // long glyph locations
    EXPECT_EQ(Read(spec).BoundingBox, (std::array<std::int16_t, 4>{-10, -20, 300, 4000}));
    // An empty last glyph sits at the end of the glyph table: there is no header to read.
    spec.glyphs.resize(4);
    EXPECT_EQ(Read(spec).BoundingBox, (std::array<std::int16_t, 4>{0, 0, 300, 800}));
}

TEST(TrueTypeReader, FullNamePrefersEnglishAfterTheFirstWindowsRecord) {
    const struct {
        std::vector<NameRecord> names;
        const char* expected;
    } cases[] = {
        {{{3, 1, 1031, 4, "Deutsch"}, {3, 1, 1033, 4, "English US"}}, "EnglishUS"},
        {{{3, 1, 1033, 4, "First US"}, {3, 1, 2057, 4, "Then UK"}, {3, 1, 1033, 4, "No"}},
         "ThenUK"},
        {{{3, 1, 1036, 4, "Francais"}}, "Francais"},
        {{{3, 1, 1036, 4, "Francais"}, {3, 1, 1040, 4, "Italiano"}}, "Francais"},
        // Other platforms, encodings and name kinds do not count.
        {{{1, 0, 0, 4, "Mac"}, {3, 1, 1033, 1, "Family"}, {3, 0, 1033, 4, "Sym"}}, ""},
    };
    for (const auto& c : cases) {
        FontSpec spec;
        spec.names = c.names;
        EXPECT_EQ(Read(spec).FullName, c.expected) << c.expected;
    }
    // Only the low byte of each unit is taken; blanks and NULs are left out.
    FontSpec spec;
    Bytes font = BuildFont(spec);
    const std::string utf16("\x01\x44\x00 \x00\x00\x00\xE8", 8);  // U+0144, blank, NUL, U+00E8
    const std::string plain(
        "\x00"
        "D\x00"
        "e\x00"
        "m\x00"
        "o",
        8);
    auto at = std::search(font.begin(), font.end(), plain.begin(), plain.end());
    ASSERT_NE(at, font.end());
    std::copy(utf16.begin(), utf16.end(), at);
    EXPECT_EQ(Read(font).FullName,
              "D\xE8"
              "Sans");
}

TEST(TrueTypeReader, MetricsThatDoNotFitSixteenBitsRefuseTheFont) {
    auto refusal = [](void (*change)(FontSpec&)) {
        FontSpec spec;
        spec.unitsPerEm = 16;  // 62.5 thousandths per unit
        spec.glyphs = {{400, 1, -500, -500, 500, 500}, {500, 1, 0, 0, 100, 100}};
        spec.winAscent = 400;
        spec.winDescent = 100;
        spec.advanceWidthMax = 500;
        spec.xAvgCharWidth = 400;
        change(spec);
        return Refusal(BuildFont(spec));
    };
    EXPECT_EQ(refusal([](FontSpec&) {}), "read");
    const char* const kOut = "Font metrics out of range";
    EXPECT_EQ(refusal([](FontSpec& s) { s.glyphs[1].advance = 525; }), kOut);  // 32812.5
    EXPECT_EQ(refusal([](FontSpec& s) { s.glyphs[0].advance = 525; }), kOut);  // missing width
    EXPECT_EQ(refusal([](FontSpec& s) { s.winAscent = 525; }), kOut);
    EXPECT_EQ(refusal([](FontSpec& s) { s.winDescent = 530; }), kOut);
    EXPECT_EQ(refusal([](FontSpec& s) { s.advanceWidthMax = 60000; }), kOut);
    EXPECT_EQ(refusal([](FontSpec& s) { s.xAvgCharWidth = -600; }), kOut);
    EXPECT_EQ(refusal([](FontSpec& s) { s.glyphs[0].yMin = -530; }), kOut);
    // Ascent and descent fit alone, but not the line height they add up to.
    EXPECT_EQ(refusal([](FontSpec& s) { s.winAscent = s.winDescent = 300; }), kOut);
}

TEST(TrueTypeReader, FilesThatAreNotTrueTypeFontsAreRefused) {
    const Bytes good = BuildFont(FontSpec{});
    ASSERT_EQ(Refusal(good), "read");
    auto with = [](void (*change)(FontSpec&)) {
        FontSpec spec;
        change(spec);
        return BuildFont(spec);
    };
    const struct {
        const char* what;
        Bytes font;
        const char* description;
    } cases[] = {
        {"empty", {}, "Font data out of range"},
        {"garbage", Bytes(200, 0x5A), "Not a TrueType font"},
        {"CFF", with([](FontSpec& s) { s.version = 0x4F54544F; }),
         "Not a TrueType font: CFF outlines"},
        {"collection", with([](FontSpec& s) { s.version = 0x74746366; }),
         "Not a TrueType font: font collection"},
        {"Apple 'true'", with([](FontSpec& s) { s.version = 0x74727565; }), "read"},
        {"no cmap", with([](FontSpec& s) { s.omit = {"cmap"}; }), "Font table missing: cmap"},
        {"no maxp", with([](FontSpec& s) { s.omit = {"maxp"}; }), "Font table missing: maxp"},
        {"no OS/2", with([](FontSpec& s) { s.omit = {"OS/2"}; }), "Font table missing: OS/2"},
        {"no glyf", with([](FontSpec& s) { s.omit = {"glyf"}; }), "Font table missing: glyf"},
        {"units 15", with([](FontSpec& s) { s.unitsPerEm = 15; }),
         "Font units per em out of range"},
        {"units 0", with([](FontSpec& s) { s.unitsPerEm = 0; }), "Font units per em out of range"},
        {"units 16385", with([](FontSpec& s) { s.unitsPerEm = 16385; }),
         "Font units per em out of range"},
        {"table past the end", with([](FontSpec& s) { s.badOffset["hmtx"] = 0xFFFFFFF0; }),
         "Font table out of range: hmtx"},
        {"no long metrics", with([](FontSpec& s) { s.longMetrics = 0; }),
         "Font has no horizontal metrics"},
        {"no glyphs", with([](FontSpec& s) { s.glyphCount = 0; }), "Font has no glyphs"},
    };
    for (const auto& c : cases) EXPECT_EQ(Refusal(c.font), c.description) << c.what;
}

TEST(TrueTypeReader, DamagedTablesAreRefusedNotReadPastTheirEnd) {
    const struct {
        const char* what;
        void (*change)(FontSpec&);
    } cases[] = {
        {"map subtable beyond cmap",
         [](FontSpec& s) {
             s.cmaps = {{3, 1, {}}};
         }},
        {"glyph array beyond cmap",
         [](FontSpec& s) {
             s.cmaps = {{3, 1, Format4({{65, 65, 0, {1}}, {0xFFFF, 0xFFFF, 1}})}};
             s.cmaps[0].subtable.resize(s.cmaps[0].subtable.size() - 2);
         }},
        {"segments beyond cmap",
         [](FontSpec& s) { s.cmaps[0].subtable.resize(s.cmaps[0].subtable.size() - 4); }},
        {"name text beyond its table",
         [](FontSpec& s) {
             s.names.push_back({3, 1, 1033, 4, "Longer", 25});
         }},
        {"hmtx shorter than its long metrics",
         [](FontSpec& s) {
             s.longMetrics = s.glyphCount = 27;
             s.glyphs.resize(20);
         }},
    };
    for (const auto& c : cases) {
        FontSpec spec;
        c.change(spec);
        EXPECT_EQ(Refusal(BuildFont(spec)), "Font data out of range") << c.what;
    }
}

TEST(TrueTypeReader, EveryTruncationIsReadOrRefused) {
    const Bytes font = BuildFont(FontSpec{});
    std::size_t read = 0;
    for (std::size_t n = 0; n < font.size(); ++n) {
        const Bytes cut(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(n));
        if (Refusal(cut) == "read") ++read;
    }
    EXPECT_EQ(read, 0u);
}
