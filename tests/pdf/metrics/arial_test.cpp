/*
 * Tests the Arial metrics loaders, which fill a FontEntry's name, key, fixed height and descent
 * and a 256-entry width table chosen by the charset and the low two style bits. Each check loads
 * fresh entries, through the local Arial helper or testing::Registered, and compares their Widths
 * against spot values, against each other across the six code page tables and four styles, or
 * against CodePageToUnicode maps. Those maps carry a character from one code page to another by
 * its Unicode value, so the same letter can be compared wherever it sits. Undefined codes map to
 * -1 and always measure 750.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "metrics_helpers.h"
#include "pdf/metrics/metrics.h"

namespace dw {
namespace {

using testing::Codes;
using testing::kAllCharsets;
using testing::kOtherCharsets;
using testing::Load;

// Returns a newly loaded entry for one charset and style, so two calls can be compared by their
// Widths arrays without sharing state.
FontEntry Arial(std::int32_t charset, std::int32_t style) {
    return Load(LoadArialMetrics, charset, style);
}

TEST(ArialMetrics, NameKeyAndFixedFieldsByStyle) {
    struct Case {
        std::int32_t style;
        const char* name;
        const char* key;
    };
    // Bit 1 adds Bold and bit 2 adds Italic; 4 (underline), 8 and 16 leave the name alone, and -1
    // has every bit set, so it reads as BoldItalic.
    const Case cases[] = {
        {0, "Arial", "ARIAL"},
        {1, "Arial,Bold", "ARIAL,BOLD"},
        {2, "Arial,Italic", "ARIAL,ITALIC"},
        {3, "Arial,BoldItalic", "ARIAL,BOLDITALIC"},
        {4, "Arial", "ARIAL"},  // underline only
        {5, "Arial,Bold", "ARIAL,BOLD"},
        {7, "Arial,BoldItalic", "ARIAL,BOLDITALIC"},
        {8 | 16 | 2, "Arial,Italic", "ARIAL,ITALIC"},
        {-1, "Arial,BoldItalic", "ARIAL,BOLDITALIC"},
    };
    for (const Case& c : cases) {
        for (std::int32_t charset : kAllCharsets) {
            SCOPED_TRACE(::testing::Message() << "style " << c.style << " charset " << charset);
            // The entry starts registered with a charset and a Differences string, which the load
            // must keep.
            FontEntry e = testing::Registered(charset, "[128 /Euro]");
            LoadArialMetrics(e, c.style);
            EXPECT_EQ(e.Name, c.name);  // the stale name is replaced, the suffix added once
            EXPECT_EQ(e.Key, c.key);    // no charset in the key
            // These fields are fixed for every style and charset: height 1221 and descent -221.
            EXPECT_EQ(e.IsTrueType, kFontFlagFalse);
            EXPECT_EQ(e.Height, 1221);
            EXPECT_EQ(e.Descent, -221);
            // Only name, key and widths change; the charset and the differences come through as
            // registered.
            EXPECT_EQ(e.Charset, charset);
            EXPECT_EQ(e.Differences, "[128 /Euro]");
        }
    }
}

// For styles 0 to 3, OR-ing in 4, 8 or 16 must give the same widths, so only the bold and italic
// bits pick a table.
TEST(ArialMetrics, StyleBitsAboveTwoSelectNoOtherTable) {
    for (std::int32_t charset : kAllCharsets) {
        for (std::int32_t style = 0; style < 4; ++style) {
            const auto base = Arial(charset, style).Widths;
            EXPECT_EQ(Arial(charset, style | 4).Widths, base);
            EXPECT_EQ(Arial(charset, style | 8 | 16).Widths, base);
        }
    }
}

TEST(ArialMetrics, CharsetSelectsCodePageTable) {
    // Any number outside the five code pages of their own measures as Western.
    for (std::int32_t charset : {1, 2, 77, 163, 255, -1, -238, 0x100 + 238}) {
        // Charsets such as 1, 77, 255, negatives and 0x100 + 238 fall back to the Western table
        // rather than taking one by their low byte.
        for (std::int32_t style = 0; style < 4; ++style)
            EXPECT_EQ(Arial(charset, style).Widths, Arial(0, style).Widths) << charset;
    }
    // The six tables differ pairwise in every style.
    for (std::int32_t style = 0; style < 4; ++style)
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                EXPECT_NE(Arial(kAllCharsets[i], style).Widths,
                          Arial(kAllCharsets[j], style).Widths);
    // Each width loader fills its own code page whatever the entry's charset says.
    struct Direct {
        // Each direct loader takes the entry and a style, like LoadArialMetrics.
        void (*loader)(FontEntry&, std::int32_t);
        std::int32_t charset;
    };
    const Direct direct[] = {{LoadArialWidthsWestern, 0},    {LoadArialWidthsCentralEuropean, 238},
                             {LoadArialWidthsCyrillic, 204}, {LoadArialWidthsGreek, 161},
                             {LoadArialWidthsTurkish, 162},  {LoadArialWidthsBaltic, 186}};
    for (const Direct& d : direct) {
        // Registered as Western, yet each loader must still fill its own code page, so the charset
        // field plays no part in choosing its table.
        FontEntry e = testing::Registered(0);
        e.Name = "Arial";
        // Style 3 appends ",BoldItalic" to the plain name.
        d.loader(e, 3);
        EXPECT_EQ(e.Name, "Arial,BoldItalic");
        EXPECT_EQ(e.Widths, Arial(d.charset, 3).Widths) << d.charset;
    }
}

// Codes 0 to 127, values per style: regular, bold, italic, bold italic.
TEST(ArialMetrics, LowCodeRows) {
    // first and last bound an inclusive code range; western holds the Western table's values by
    // style, others the shared value in all five other code pages.
    struct Row {
        int first, last;
        int western[4];
        int others[4];
    };
    const Row rows[] = {
        {0, 31, {272, 311, 259, 311}, {272, 311, 259, 311}},
        {32, 32, {278, 278, 278, 278}, {277, 277, 277, 277}},
        {39, 39, {191, 238, 191, 238}, {190, 237, 190, 237}},
        {48, 48, {556, 556, 556, 556}, {556, 556, 556, 556}},
        {64, 64, {1015, 975, 1015, 975}, {1015, 975, 1015, 975}},
        {65, 65, {667, 722, 667, 722}, {666, 722, 666, 722}},
        {87, 87, {944, 944, 944, 944}, {943, 943, 943, 943}},
        {96, 96, {333, 333, 333, 333}, {333, 333, 333, 333}},
        {105, 105, {222, 278, 222, 278}, {222, 277, 222, 277}},
        {109, 109, {833, 889, 833, 889}, {833, 889, 833, 889}},
        {126, 126, {584, 584, 584, 584}, {583, 583, 583, 583}},
        {127, 127, {750, 750, 750, 750}, {750, 750, 750, 750}},
    };
    for (std::int32_t style = 0; style < 4; ++style) {
        const FontEntry west = Arial(0, style);
        for (const Row& r : rows)
            for (int c = r.first; c <= r.last; ++c)
                EXPECT_EQ(west.Widths[c], r.western[style]) << "code " << c << " style " << style;
        // The other code pages are often one unit narrower here: code 32 is 278 in Western and 277
        // elsewhere.
        for (std::int32_t charset : kOtherCharsets) {
            const FontEntry e = Arial(charset, style);
            for (const Row& r : rows)
                for (int c = r.first; c <= r.last; ++c)
                    EXPECT_EQ(e.Widths[c], r.others[style])
                        << "code " << c << " style " << style << " charset " << charset;
        }
    }
}

// Spot values above 127, one row per charset and code, widths in style order regular, bold,
// italic, bold italic.
TEST(ArialMetrics, HighCodeRows) {
    struct Row {
        std::int32_t charset;
        int code;
        int widths[4];
    };
    const Row rows[] = {
        {0, 128, {556, 556, 556, 556}},   {0, 152, {333, 333, 333, 333}},
        {0, 160, {278, 278, 278, 278}},   {0, 173, {333, 333, 333, 333}},
        {0, 175, {552, 552, 552, 552}},   {0, 177, {549, 549, 549, 549}},
        {0, 181, {576, 576, 576, 576}},   {0, 198, {1000, 1000, 1000, 1000}},
        {0, 231, {500, 556, 500, 556}},   {0, 247, {549, 549, 549, 549}},
        {238, 128, {556, 556, 556, 556}}, {238, 157, {375, 479, 354, 479}},
        {238, 163, {556, 610, 556, 610}}, {238, 190, {291, 385, 281, 395}},
        {238, 239, {614, 718, 625, 739}}, {238, 245, {556, 610, 556, 610}},
        {204, 128, {864, 885, 842, 885}}, {204, 136, {556, 556, 556, 556}},
        {204, 198, {923, 903, 916, 903}}, {204, 216, {916, 1004, 920, 1004}},
        {204, 239, {541, 604, 550, 604}}, {204, 242, {458, 489, 833, 850}},
        {204, 254, {750, 854, 751, 854}}, {161, 128, {556, 556, 556, 556}},
        {161, 161, {333, 464, 333, 333}}, {161, 193, {666, 722, 666, 722}},
        {161, 217, {747, 801, 760, 780}}, {161, 225, {578, 614, 570, 620}},
        {161, 240, {689, 765, 669, 711}}, {162, 128, {556, 556, 556, 556}},
        {162, 208, {777, 777, 777, 777}}, {162, 221, {277, 277, 277, 277}},
        {162, 240, {556, 610, 556, 610}}, {162, 253, {277, 277, 277, 277}},
        {162, 254, {500, 556, 500, 556}}, {186, 128, {556, 556, 556, 556}},
        {186, 192, {666, 722, 666, 722}}, {186, 208, {666, 666, 666, 666}},
        {186, 240, {500, 556, 500, 556}}, {186, 248, {556, 610, 556, 610}},
    };
    for (const Row& r : rows)
        for (std::int32_t style = 0; style < 4; ++style)
            EXPECT_EQ(Arial(r.charset, style).Widths[r.code], r.widths[style])
                << "charset " << r.charset << " code " << r.code << " style " << style;
}

// Codes parses a comma list whose items may be ranges written as "140 to 144".
TEST(ArialMetrics, UndefinedCodesMeasure750) {
    struct Case {
        std::int32_t charset;
        const char* undefined;
    };
    const Case cases[] = {
        {0, "129, 141, 143, 144, 157"},
        {238, "129, 131, 136, 144, 152"},
        {204, "152"},
        {161, "129, 136, 138, 140 to 144, 152, 154, 156 to 159, 170, 210, 255"},
        {162, "129, 141 to 144, 157, 158"},
        {186, "129, 131, 136, 138, 140, 144, 152, 154, 156, 159, 161, 165"},
    };
    for (const Case& c : cases) {
        const std::set<int> undefined = Codes(c.undefined);
        const CodePageMap map = CodePageToUnicode(c.charset);
        for (std::int32_t style = 0; style < 4; ++style) {
            const FontEntry e = Arial(c.charset, style);
            for (int code = 128; code < 256; ++code) {
                // The hand-written list of undefined codes must agree exactly with the map's -1
                // entries, code by code.
                EXPECT_EQ(undefined.count(code) == 1, map[code] == -1) << code;
                if (undefined.count(code)) {
                    // Every undefined code takes the filler width 750.
                    EXPECT_EQ(e.Widths[code], 750) << code;
                } else if (!(c.charset == 204 && style == 0 && code == 254)) {
                    // A defined character has a width of its own; only Cyrillic regular 254
                    // happens to be 750.
                    EXPECT_NE(e.Widths[code], 750) << c.charset << " " << code << " " << style;
                }
            }
        }
    }
}

// Bounds every value in all 24 tables from the narrowest to the widest glyph held.
TEST(ArialMetrics, EveryWidthInRange) {
    for (std::int32_t charset : kAllCharsets)
        for (std::int32_t style = 0; style < 4; ++style)
            for (std::int16_t w : Arial(charset, style).Widths) {
                EXPECT_GE(w, 190);
                EXPECT_LE(w, 1114);
            }
}

TEST(ArialMetrics, WesternExceptionsAndObliqueTables) {
    const FontEntry regular = Arial(0, 0), bold = Arial(0, 1), italic = Arial(0, 2),
                    boldItalic = Arial(0, 3);
    // Italic equals regular only from code 32 up, since codes 0 to 31 are 272 upright and 259
    // italic; bold italic equals bold at every code.
    for (int c = 0; c < 256; ++c) {
        if (c >= 32) {
            EXPECT_EQ(italic.Widths[c], regular.Widths[c]) << c;
        }
        EXPECT_EQ(boldItalic.Widths[c], bold.Widths[c]) << c;
    }
    // The published bold widths of these signs differ from the held ones.
    EXPECT_EQ(bold.Widths[181], 576);
    // Bold 181 is 576 and bold 177 is 549, the same as every other Western style.
    EXPECT_EQ(bold.Widths[177], 549);
}

// The five other code pages measure their Western characters one unit narrower at the listed
// Western codes, and alike elsewhere.
TEST(ArialMetrics, OtherCodePagesFollowWesternWidths) {
    // Indexed by style & 1: entry 0 serves regular and italic, entry 1 bold and bold italic.
    const std::set<int> lowNarrower[2] = {
        Codes("32, 33, 34, 38, 39, 43, 44, 46, 47, 58, 59, 60, 61, 62, 65, 66, 69, 70, 71, 73, 75, "
              "79, 80, 81, 83, 84, 86, 87, 88, 89, 90, 91, 92, 93, 102, 116, 123, 124, 125, 126"),
        Codes("32, 39, 43, 44, 46, 47, 60, 61, 62, 63, 69, 70, 71, 73, 76, 79, 80, 81, 83, 84, 86, "
              "87, 88, 89, 90, 92, 94, 98, 100, 103, 104, 105, 106, 108, 110, 111, 112, 113, 117, "
              "119, 124, 126")};
    // Listed by Western code, not by the other code page's code, since the loop below finds the
    // Western twin first.
    const std::set<int> highNarrower[2] = {
        Codes("138, 142, 156, 159, 160, 166, 169, 172, 174, 176, 177, 183, 188 to 197, "
              "200 to 207, 210 to 216, 221, 223, 236 to 239, 247, 248"),
        Codes("130, 138, 142, 145, 146, 156, 159, 160, 166, 169, 172, 174, 176, 177, 183, "
              "188 to 191, 200 to 207, 210 to 216, 221, 223, 236 to 239, 241 to 252")};
    const CodePageMap western = CodePageToUnicode(0);
    for (std::int32_t charset : kOtherCharsets) {
        const CodePageMap map = CodePageToUnicode(charset);
        for (std::int32_t style = 0; style < 4; ++style) {
            if (charset == 204 && style == 3) continue;  // repeats the bold table, below
            const FontEntry west = Arial(0, style), e = Arial(charset, style);
            // Example: regular code 32 is in lowNarrower[0], so Western 278 becomes 277 in the
            // other code pages.
            for (int c = 32; c < 127; ++c)
                EXPECT_EQ(e.Widths[c], west.Widths[c] - (lowNarrower[style & 1].count(c) ? 1 : 0))
                    << "charset " << charset << " style " << style << " code " << c;
            // Codes undefined in this code page are skipped; their 750 is checked elsewhere.
            for (int c = 128; c < 256; ++c) {
                if (map[c] < 0) continue;
                // Searches Western codes 128 to 255 for the one holding the same Unicode
                // character.
                int w = 128;
                while (w < 256 && western[w] != map[c]) ++w;
                // Characters that Western lacks, such as Cyrillic letters, have no Western width
                // to follow.
                if (w == 256) continue;
                EXPECT_EQ(e.Widths[c], west.Widths[w] - (highNarrower[style & 1].count(w) ? 1 : 0))
                    << "charset " << charset << " style " << style << " code " << c;
            }
        }
    }
}

// A character measures alike in every code page that holds it; oblique tables equal the upright
// ones except where the letters differ.
TEST(ArialMetrics, SharedCharactersAndStylePairs) {
    for (std::int32_t style = 0; style < 4; ++style) {
        for (std::int32_t a : kOtherCharsets) {
            const CodePageMap mapA = CodePageToUnicode(a);
            const FontEntry ea = Arial(a, style);
            for (std::int32_t b : kOtherCharsets) {
                // Each unordered pair of other code pages is compared once; in style 3, Cyrillic
                // stays out because its bold-italic table diverges at 242.
                if (b <= a || (style == 3 && (a == 204 || b == 204))) continue;
                const CodePageMap mapB = CodePageToUnicode(b);
                const FontEntry eb = Arial(b, style);
                // Every pair of codes that name the same Unicode character must measure alike,
                // even when the two code pages place it at different codes.
                for (int ca = 128; ca < 256; ++ca)
                    for (int cb = 128; cb < 256; ++cb)
                        if (mapA[ca] >= 0 && mapA[ca] == mapB[cb]) {
                            EXPECT_EQ(ea.Widths[ca], eb.Widths[cb])
                                << a << ":" << ca << " " << b << ":" << cb << " style " << style;
                        }
            }
        }
    }
    // Names one charset and an upright and slanted style to compare, with the exact codes where
    // they may differ.
    struct Pair {
        std::int32_t charset;
        int upright, slanted;
        const char* differing;  // codes from 32 up where the two tables differ ("" none)
    };
    const Pair pairs[] = {
        {162, 0, 2, ""}, {186, 0, 2, ""},         {238, 0, 2, "157, 190, 239"}, {162, 1, 3, ""},
        {186, 1, 3, ""}, {238, 1, 3, "190, 239"}, {204, 1, 3, "242"},
    };
    for (const Pair& p : pairs) {
        // An empty list becomes an empty set, so that Codes is not called on an empty string.
        const std::set<int> differing =
            std::string(p.differing).empty() ? std::set<int>{} : Codes(p.differing);
        const FontEntry up = Arial(p.charset, p.upright), sl = Arial(p.charset, p.slanted);
        // Both directions are checked: the listed codes must differ and all others must match. For
        // Central European regular against italic, 157 is 375 against 354, 190 is 291 against 281,
        // and 239 is 614 against 625.
        for (int c = 32; c < 256; ++c)
            EXPECT_EQ(up.Widths[c] != sl.Widths[c], differing.count(c) == 1)
                << "charset " << p.charset << " code " << c;
    }
    // The Greek and Cyrillic oblique letters are drawn anew and measure differently.
    struct Redrawn {
        std::int32_t charset;
        int upright, slanted;
    };
    // These tables are not compared code by code; more than ten differences among codes 192 to 255
    // is enough to show a table of its own.
    for (const Redrawn& r : {Redrawn{161, 0, 2}, Redrawn{204, 0, 2}, Redrawn{161, 1, 3}}) {
        const FontEntry up = Arial(r.charset, r.upright), sl = Arial(r.charset, r.slanted);
        int differing = 0;
        for (int c = 192; c < 256; ++c) differing += up.Widths[c] != sl.Widths[c];
        EXPECT_GT(differing, 10) << r.charset << " " << r.slanted;
    }
}

// Cyrillic bold italic repeats bold at 128 (885) and 136 (556) but not at 242, where it is 850
// against bold's 489.
TEST(ArialMetrics, CyrillicBoldItalic) {
    const FontEntry bi = Arial(204, 3);
    EXPECT_EQ(bi.Widths[128], 885);
    EXPECT_EQ(bi.Widths[136], 556);
    EXPECT_EQ(bi.Widths[242], 850);
    EXPECT_EQ(Arial(204, 1).Widths[242], 489);
}

}  // namespace
}  // namespace dw
