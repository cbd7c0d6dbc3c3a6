/*
 * Checks LoadTimesNewRomanMetrics, which fills a FontEntry from one of six code-page width tables
 * chosen by charset, with four style variants each. Times() wraps testing::Load, so every check
 * starts from a stale Registered entry. The tests cover naming by style bits, the fallback of
 * unknown charsets to the Western table, the per-code-page loaders called directly, and fixed
 * widths. Consistency rules across code pages are checked as well: a character shared with the
 * Western page takes its Western width, sometimes one unit less; a character shared by two other
 * pages measures the same in both; and look-alike and accented letters borrow a base letter's
 * width.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "metrics_helpers.h"
#include "pdf/metrics/metrics.h"

namespace dw {
namespace {

using testing::CodeOf;
using testing::Codes;
using testing::kAllCharsets;
using testing::kOtherCharsets;
using testing::Load;

// Each call loads a new entry, so the results of different calls never share state.
FontEntry Times(std::int32_t charset, std::int32_t style) {
    return Load(LoadTimesNewRomanMetrics, charset, style);
}

// table is the plain style from 0 to 3 whose widths this style must reproduce.
TEST(TimesMetrics, NameKeyAndFixedFieldsByStyle) {
    struct Case {
        std::int32_t style;
        const char* name;
        const char* key;
        int table;
    };
    // Only the low two bits count: -2 & 3 is 2, so -2 is italic, and 8 and 16 fall back to
    // regular.
    const Case cases[] = {
        {0, "TimesNewRoman", "TIMESNEWROMAN", 0},
        {1, "TimesNewRoman,Bold", "TIMESNEWROMAN,BOLD", 1},
        {2, "TimesNewRoman,Italic", "TIMESNEWROMAN,ITALIC", 2},
        {3, "TimesNewRoman,BoldItalic", "TIMESNEWROMAN,BOLDITALIC", 3},
        {4, "TimesNewRoman", "TIMESNEWROMAN", 0},
        {8, "TimesNewRoman", "TIMESNEWROMAN", 0},
        {16, "TimesNewRoman", "TIMESNEWROMAN", 0},
        {5, "TimesNewRoman,Bold", "TIMESNEWROMAN,BOLD", 1},
        {7, "TimesNewRoman,BoldItalic", "TIMESNEWROMAN,BOLDITALIC", 3},
        {-2, "TimesNewRoman,Italic", "TIMESNEWROMAN,ITALIC", 2},
    };
    for (const Case& c : cases) {
        for (std::int32_t charset : kAllCharsets) {
            SCOPED_TRACE(::testing::Message() << "style " << c.style << " charset " << charset);
            FontEntry e = testing::Registered(charset, "[128 /Euro]");
            LoadTimesNewRomanMetrics(e, c.style);
            EXPECT_EQ(e.Name, c.name);
            EXPECT_EQ(e.Key, c.key);
            EXPECT_EQ(e.IsTrueType, kFontFlagFalse);
            EXPECT_EQ(e.Height, 1107);
            EXPECT_EQ(e.Descent, -216);
            EXPECT_EQ(e.Charset, charset);
            EXPECT_EQ(e.Differences, "[128 /Euro]");
            // The widths must equal those of the plain style's table under the same charset.
            EXPECT_EQ(e.Widths, Times(charset, c.table).Widths);
        }
    }
}

TEST(TimesMetrics, CharsetSelectsCodePageTable) {
    // Any charset outside the six, including the Thai-looking 222, uses the Western table.
    for (std::int32_t charset : {1, 2, 163, 177, 222, 255, -1})
        for (std::int32_t style = 0; style < 4; ++style)
            EXPECT_EQ(Times(charset, style).Widths, Times(0, style).Widths) << charset;
    // The six tables must differ from each other in every style.
    for (std::int32_t style = 0; style < 4; ++style)
        for (int i = 0; i < 6; ++i)
            for (int j = i + 1; j < 6; ++j)
                EXPECT_NE(Times(kAllCharsets[i], style).Widths,
                          Times(kAllCharsets[j], style).Widths);
    // A per-code-page loader called directly, with the charset whose table it must match.
    struct Direct {
        void (*loader)(FontEntry&, std::int32_t);
        std::int32_t charset;
    };
    const Direct direct[] = {{LoadTimesWidthsWestern, 0},    {LoadTimesWidthsCentralEuropean, 238},
                             {LoadTimesWidthsCyrillic, 204}, {LoadTimesWidthsGreek, 161},
                             {LoadTimesWidthsTurkish, 162},  {LoadTimesWidthsBaltic, 186}};
    for (const Direct& d : direct) {
        FontEntry e = testing::Registered(0);
        e.Name = "TimesNewRoman";
        // Called with style 1 on an entry already named "TimesNewRoman", the loader must produce
        // the bold name and the bold widths.
        d.loader(e, 1);
        EXPECT_EQ(e.Name, "TimesNewRoman,Bold");
        EXPECT_EQ(e.Widths, Times(d.charset, 1).Widths) << d.charset;
    }
}

TEST(TimesMetrics, FixedCodesInEveryTable) {
    struct Case {
        std::int32_t charset;
        const char* undefined;
        int width;
    };
    const Case cases[] = {
        {0, "127, 129, 141, 143, 144, 157", 778},
        {238, "127, 129, 131, 136, 144, 152", 777},
        {204, "127, 152", 777},
        {161, "127, 129, 136, 138, 140 to 144, 152, 154, 156 to 159, 170, 210, 255", 777},
        {162, "127, 129, 141 to 144, 157, 158", 777},
        {186, "127, 129, 131, 136, 138, 140, 144, 152, 154, 156, 159, 161, 165", 777},
    };
    for (const Case& c : cases) {
        for (std::int32_t style = 0; style < 4; ++style) {
            const FontEntry e = Times(c.charset, style);
            // Codes 127 and the undefined codes are 778 units wide in Western and 777 in every
            // other table.
            for (int code : Codes(c.undefined)) EXPECT_EQ(e.Widths[code], c.width) << code;
            for (int code = 0; code < 32; ++code) EXPECT_EQ(e.Widths[code], 333) << code;
            EXPECT_EQ(e.Widths[32], 250);
            for (int code = '0'; code <= '9'; ++code) EXPECT_EQ(e.Widths[code], 500) << code;
            // 180 and 1125 are the extremes: quotesingle in Western regular, and Ш and Ю in bold
            // italic and bold.
            for (std::int16_t w : e.Widths) {
                EXPECT_GE(w, 180);
                EXPECT_LE(w, 1125);
            }
        }
    }
}

TEST(TimesMetrics, TellingCodes) {
    struct Row {
        std::int32_t charset;
        int code;
        int widths[4];
    };
    // -1 marks a style that the row does not check. Italic A is 611 in Western and 610 elsewhere,
    // because 65 is in the italic narrower set below.
    const Row rows[] = {
        {0, 39, {180, -1, -1, -1}},     // quotesingle
        {0, 65, {-1, 722, 611, -1}},    // A
        {238, 65, {-1, 722, 610, -1}},  // A, italic one narrower elsewhere
        {204, 65, {-1, 722, 610, -1}},    {161, 65, {-1, 722, 610, -1}},
        {0, 128, {500, 500, 500, 500}},  // euro sign
        {238, 128, {500, 500, 500, 500}}, {204, 136, {500, 500, 500, 500}},
        {0, 175, {500, 500, 500, 500}},    // macron
        {0, 177, {549, 549, 549, 549}},    // plus-minus
        {0, 181, {576, 576, 576, 576}},    // micro sign
        {0, 247, {549, 549, 549, 549}},    // division sign
        {204, 109, {-1, -1, 722, 777}},    // m
        {204, 242, {437, 491, 722, 777}},  // т
    };
    for (const Row& r : rows)
        for (std::int32_t style = 0; style < 4; ++style) {
            if (r.widths[style] < 0) continue;  // no value to hold
            EXPECT_EQ(Times(r.charset, style).Widths[r.code], r.widths[style])
                << "charset " << r.charset << " code " << r.code << " style " << style;
        }
}

TEST(TimesMetrics, OtherCodePagesFollowWesternWidths) {
    // For each style, the Western codes whose width comes out one unit smaller in the other
    // tables.
    const std::set<int> narrower[4] = {
        Codes("38, 43, 47, 58 to 64, 66, 67, 69, 76, 82, 84, 87, 90, 92, 97, 99, 101, 105, 106, "
              "108, 109, 116, 122, 123, 125, 132, 142, 147, 148, 153, 158, 169, 170, 172, 174, "
              "176 to 179, 185, 191, 199 to 203, 215, 224 to 239, 247"),
        Codes("39, 43, 47, 60 to 62, 66, 69 to 72, 75 to 77, 79 to 81, 84, 90, 92, 99, 101, 105, "
              "108, 114, 122, 142, 158, 170, 172, 176 to 179, 185, 200 to 203, 210 to 216, "
              "231 to 239, 247"),
        Codes("34, 38, 39, 43, 47, 60 to 62, 64 to 67, 69, 70, 74, 75, 78, 80, 82, 86, 88, 92, "
              "94, 99, 101, 102, 105 to 108, 116, 118 to 121, 123 to 125, 140, 153, 156, 166, "
              "169, 170, 172, 174, 176 to 179, 182, 185, 192 to 197, 199 to 203, 209, 215, "
              "230 to 239, 247, 253, 255"),
        Codes("38, 39, 43, 47, 60 to 62, 65 to 67, 69, 70, 72, 75, 76, 80, 82, 84, 86, "
              "88 to 90, 92, 94, 99, 101, 105, 106, 108, 109, 116, 118, 119, 121, 126, 140, 142, "
              "159, 172, 176 to 179, 185, 186, 192 to 203, 215, 221, 231 to 239, 247, 253, 255"),
    };
    const CodePageMap western = CodePageToUnicode(0);
    for (std::int32_t charset : kOtherCharsets) {
        const CodePageMap map = CodePageToUnicode(charset);
        for (std::int32_t style = 0; style < 4; ++style) {
            const FontEntry west = Times(0, style), e = Times(charset, style);
            // Control codes, 127 and undefined codes are left to other tests.
            for (int c = 32; c < 256; ++c) {
                if (c == 127 || map[c] < 0) continue;
                // Searches the Western page for the same Unicode value, starting at 32.
                int w = 32;
                while (w < 256 && western[w] != map[c]) ++w;
                // Characters the Western page lacks are covered by the CharRow tests instead.
                if (w == 256) continue;
                // Worked example: italic A is 611 in Western, and 65 is in narrower[2], so charset
                // 238 must give 610.
                EXPECT_EQ(e.Widths[c], west.Widths[w] - (narrower[style].count(w) ? 1 : 0))
                    << "charset " << charset << " style " << style << " code " << c;
            }
        }
    }
}

// Characters the Western code page lacks, by Unicode value.
struct CharRow {
    std::int32_t unicode;
    int widths[4];
};

// Checks the character in every non-Western page that holds it, at whatever code that page gives
// it.
void ExpectCharWidths(const CharRow& r) {
    int pages = 0;
    for (std::int32_t charset : kOtherCharsets) {
        const int code = CodeOf(charset, r.unicode);
        if (code < 0) continue;
        ++pages;
        for (std::int32_t style = 0; style < 4; ++style)
            EXPECT_EQ(Times(charset, style).Widths[code], r.widths[style])
                << "U+" << std::hex << r.unicode << std::dec << " charset " << charset << " style "
                << style;
    }
    // At least one page must hold the character, so a row cannot pass without checking anything.
    EXPECT_GT(pages, 0) << "U+" << std::hex << r.unicode;
}

TEST(TimesMetrics, FixedCharacterWidths) {
    const CharRow rows[] = {
        {0x0165, {427, 520, 363, 531}},  {0x013E, {406, 468, 363, 520}},
        {0x010F, {646, 733, 608, 748}},  {0x012F, {277, 277, 278, 277}},
        {0x0110, {722, 722, 722, 722}},  {0x0111, {500, 556, 500, 500}},
        {0x0131, {277, 277, 277, 277}},  {0x0141, {610, 666, 556, 610}},
        {0x0142, {277, 277, 277, 277}},  {0x02C7, {333, 333, 333, 333}},
        {0x02D8, {333, 333, 333, 333}},  {0x02D9, {333, 333, 333, 333}},
        {0x02DB, {333, 333, 333, 333}},  {0x02DD, {333, 333, 333, 333}},
        {0x0384, {333, 333, 333, 333}},  {0x2015, {1000, 1000, 1000, 1000}},
        {0x2116, {954, 1004, 942, 915}}, {0x041A, {666, 725, 664, 678}},
        {0x0453, {410, 454, 376, 393}},  {0x0388, {693, 798, 679, 776}},
        {0x0389, {808, 909, 791, 895}},  {0x038A, {411, 521, 401, 505}},
        {0x038C, {722, 777, 722, 730}},  {0x038E, {815, 864, 660, 750}},
        {0x038F, {743, 800, 726, 785}},  {0x03CE, {658, 730, 697, 723}},
    };
    for (const CharRow& r : rows) ExpectCharWidths(r);
}

TEST(TimesMetrics, GreekAndCyrillicLetterWidths) {
    const CharRow rows[] = {
        {0x0411, {574, 661, 589, 635}},     {0x0416, {895, 988, 916, 917}},
        {0x0428, {1008, 1098, 1042, 1125}}, {0x042E, {1027, 1125, 1032, 1056}},
        {0x042F, {666, 722, 657, 688}},     {0x0431, {508, 500, 502, 499}},
        {0x0436, {690, 725, 930, 952}},     {0x0442, {437, 491, 722, 777}},
        {0x0448, {770, 844, 754, 833}},     {0x044F, {459, 541, 464, 515}},
        {0x0393, {578, 636, 568, 604}},     {0x0394, {643, 626, 586, 626}},
        {0x03A3, {582, 653, 594, 619}},     {0x03A9, {743, 800, 723, 746}},
        {0x03B1, {523, 558, 524, 553}},     {0x03B2, {508, 526, 498, 512}},
        {0x03C0, {504, 547, 500, 545}},     {0x03C9, {658, 730, 706, 723}},
    };
    for (const CharRow& r : rows) ExpectCharWidths(r);
    // Their codes in the code pages, as the rows place them.
    EXPECT_EQ(CodeOf(204, 0x0411), 193);
    EXPECT_EQ(CodeOf(204, 0x044F), 255);
    EXPECT_EQ(CodeOf(161, 0x0393), 195);
    EXPECT_EQ(CodeOf(161, 0x03C9), 249);
}

// Letters that take another letter's width in the same table: look-alikes of Latin letters and
// letters with marks over a base letter of the same code page.
TEST(TimesMetrics, BorrowedWidths) {
    // letter must take the width of model; both are Unicode values looked up in each code page.
    struct Pair {
        std::int32_t letter, model;
    };
    const Pair pairs[] = {
        // Greek and Cyrillic drawn like Latin letters.
        {0x0391, 'A'},
        {0x0392, 'B'},
        {0x0395, 'E'},
        {0x0396, 'Z'},
        {0x0397, 'H'},
        {0x0399, 'I'},
        {0x039A, 'K'},
        {0x039C, 'M'},
        {0x039D, 'N'},
        {0x039F, 'O'},
        {0x03A1, 'P'},
        {0x03A4, 'T'},
        {0x03A5, 'Y'},
        {0x03A7, 'X'},
        {0x03BF, 'o'},
        {0x0410, 'A'},
        {0x0412, 'B'},
        {0x0415, 'E'},
        {0x041C, 'M'},
        {0x041D, 'H'},
        {0x041E, 'O'},
        {0x0420, 'P'},
        {0x0421, 'C'},
        {0x0422, 'T'},
        {0x0425, 'X'},
        {0x0405, 'S'},
        {0x0406, 'I'},
        {0x0408, 'J'},
        {0x0430, 'a'},
        {0x0435, 'e'},
        {0x043E, 'o'},
        {0x0440, 'p'},
        {0x0441, 'c'},
        {0x0443, 'y'},
        {0x0445, 'x'},
        {0x0455, 's'},
        {0x0456, 'i'},
        {0x0458, 'j'},
        // Letters with marks.
        {0x010C, 'C'},
        {0x015A, 'S'},
        {0x0150, 'O'},
        {0x016E, 'U'},
        {0x0104, 'A'},
        {0x011E, 'G'},
        {0x015E, 'S'},
        {0x0100, 'A'},
        {0x0122, 'G'},
        {0x0401, 0x0415},
        {0x0419, 0x0418},
        {0x0407, 0x0406},
        {0x040C, 0x041A},
        {0x0386, 0x0391},
        {0x0390, 0x03B9},
        {0x03CB, 0x03C5},
        {0x0385, 0x00A8},
        {0x0130, 'I'},
    };
    for (const Pair& p : pairs) {
        int pages = 0;
        for (std::int32_t charset : kOtherCharsets) {
            const int letter = CodeOf(charset, p.letter), model = CodeOf(charset, p.model);
            // Only pages that hold both characters can compare them.
            if (letter < 0 || model < 0) continue;
            ++pages;
            for (std::int32_t style = 0; style < 4; ++style) {
                const FontEntry e = Times(charset, style);
                EXPECT_EQ(e.Widths[letter], e.Widths[model])
                    << "U+" << std::hex << p.letter << std::dec << " charset " << charset
                    << " style " << style;
            }
        }
        // At least one page must hold the pair.
        EXPECT_GT(pages, 0) << "U+" << std::hex << p.letter;
    }
    // Cyrillic К keeps its own width, not that of K.
    EXPECT_NE(Times(204, 0).Widths[CodeOf(204, 0x041A)], Times(204, 0).Widths['K']);
}

TEST(TimesMetrics, CharacterMeasuresAlikeInEveryCodePage) {
    for (std::int32_t style = 0; style < 4; ++style)
        for (std::int32_t a : kOtherCharsets)
            for (std::int32_t b : kOtherCharsets) {
                // Each unordered pair of charsets is compared once.
                if (b <= a) continue;
                const CodePageMap mapA = CodePageToUnicode(a), mapB = CodePageToUnicode(b);
                const FontEntry ea = Times(a, style), eb = Times(b, style);
                for (int ca = 32; ca < 256; ++ca) {
                    // Undefined codes are skipped, so -1 never matches across pages, and control
                    // codes are skipped as well.
                    if (mapA[ca] < 0 || ca == 127) continue;
                    for (int cb = 32; cb < 256; ++cb) {
                        // Every code in page b that holds the same character is compared, even if
                        // there is more than one.
                        if (mapA[ca] == mapB[cb]) {
                            EXPECT_EQ(ea.Widths[ca], eb.Widths[cb])
                                << a << ":" << ca << " " << b << ":" << cb;
                        }
                    }
                }
            }
}

}  // namespace
}  // namespace dw
