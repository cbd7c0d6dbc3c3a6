// The barcode encoders on their own: symbol values, check characters, element sequences and the
// shared geometry.
#include "pdf/images/barcodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/error.h"

using dw::BarcodeSymbol;

namespace {

// Code 39 patterns of the standard, bar first: the characters the tests use.
constexpr const char* kStar = "bWbwBwBwb";
constexpr const char* kA = "BwbwbWbwB";
constexpr const char* kPlus = "bWbwbWbWb";
constexpr const char* kEight = "BwbWbwBwb";
constexpr const char* kSlash = "bWbWbwbWb";
constexpr const char* kDollar = "bWbWbWbwb";
constexpr const char* kPercent = "bwbWbWbWb";

// A Code 39 element sequence from character patterns: one narrow gap after each, two before the
// check and stop characters (marked by a leading '!').
std::string Code39(const std::vector<std::string>& patterns) {
    std::string out;
    for (const std::string& p : patterns) {
        if (p[0] == '!') {
            out.pop_back();
            out += "ww" + p.substr(1);
        } else {
            out += p;
        }
        out += 'w';
    }
    return out;
}

}  // namespace

TEST(Code128, SymbolValuesFollowTheSetSwitchingRule) {
    const struct {
        const char* text;
        std::vector<int> values;
    } cases[] = {
        // Four digits at the start go to set C; check 185 mod 103 = 82.
        {"1234", {105, 12, 34, 82, 106}},
        {"AB", {104, 33, 34, 102, 106}},
        // An odd digit left over goes back to set B.
        {"12345", {105, 12, 34, 100, 21, 54, 106}},
        // Six digits in the middle switch; the seventh returns to set B.
        {"A1234567", {104, 33, 99, 12, 34, 56, 100, 23, 3, 106}},
        // Three digits after a letter stay in set B; so do three at the start.
        {"A123", {104, 33, 17, 18, 19, 95, 106}},
        {"123", {104, 17, 18, 19, 8, 106}},
        // Four digits at the end switch.
        {"AB1234", {104, 33, 34, 99, 12, 34, 102, 106}},
        // Five digits in the middle do not.
        {"A12345B", {104, 33, 17, 18, 19, 20, 21, 34, 44, 106}},
        {" ~", {104, 0, 94, 86, 106}},
    };
    for (const auto& c : cases) {
        const auto got = dw::Code128Values(c.text);
        ASSERT_TRUE(got.has_value()) << c.text;
        EXPECT_EQ(*got, c.values) << c.text;
    }
}

TEST(Code128, ModulesAreElevenPerSymbolAndThirteenForTheStop) {
    const auto s = dw::EncodeCode128("1234");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->elements.size(), 57u);
    EXPECT_EQ(s->elements.substr(0, 11), "11010011100");  // start C
    EXPECT_EQ(s->elements.substr(44), "1100011101011");   // stop with its final bar
    EXPECT_EQ(s->texts, std::vector<std::string>{"1234"});
    const auto b = dw::EncodeCode128("AB");
    EXPECT_EQ(b->elements.substr(0, 11), "11010010000");  // start B
    const auto switches = dw::EncodeCode128("A1234567");
    EXPECT_EQ(switches->elements.substr(22, 11), "10111011110");  // code C
    EXPECT_EQ(switches->elements.substr(66, 11), "10111101110");  // code B
    EXPECT_EQ(dw::EncodeCode128(" ")->elements.substr(11, 11), "11011001100");  // value 0
}

TEST(Code128, RefusesEmptyTextsAndCharactersOutsideItsSet) {
    for (const std::string& text : {std::string(), std::string("caff\xE8"), std::string("A\tB"),
                                   std::string("\xC6"), std::string("12\x7F"), std::string(1, '\0')}) {
        EXPECT_FALSE(dw::Code128Values(text).has_value()) << text;
        EXPECT_FALSE(dw::EncodeCode128(text).has_value()) << text;
    }
}

TEST(Code39, StartDataCheckAndStop) {
    const struct {
        const char* text;
        bool check;
        std::string elements;
    } cases[] = {
        {"A", false, Code39({kStar, kA, std::string("!") + kStar})},
        // The check character of "A" alone is A (value 10).
        {"A", true, Code39({kStar, kA, std::string("!") + kA, std::string("!") + kStar})},
        // Lower case is a Full ASCII pair; the check counts "+" (41) and "A" (10): 51 mod 43 = 8.
        {"a", true,
         Code39({kStar, kPlus, kA, std::string("!") + kEight, std::string("!") + kStar})},
        // "$", "/" and "%" are characters of their own; "!" is the pair "/A", DEL is "%T".
        {"$/%", false, Code39({kStar, kDollar, kSlash, kPercent, std::string("!") + kStar})},
        {"!", false, Code39({kStar, kSlash, kA, std::string("!") + kStar})},
        // A "*" in the data is drawn with the start pattern and adds nothing to the check sum.
        {"A*", true,
         Code39({kStar, kA, kStar, std::string("!") + kA, std::string("!") + kStar})},
        {"", false, ""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        const auto s = dw::EncodeCode39(c.text, c.check);
        ASSERT_TRUE(s.has_value()) << c.text;
        EXPECT_EQ(s->elements, c.elements) << c.text << " check " << c.check;
        EXPECT_EQ(s->texts, std::vector<std::string>{c.text});
    }
}

TEST(Code39, FullAsciiCoversEveryCodeBelow128AndNothingAbove) {
    for (int code = 0; code < 128; ++code) {
        const auto s = dw::EncodeCode39(std::string(1, static_cast<char>(code)), false);
        ASSERT_TRUE(s.has_value()) << code;
        // Start, one or two characters and stop, nine elements and a gap each, one more gap.
        const std::size_t n = s->elements.size();
        EXPECT_TRUE(n == 31 || n == 41) << code << ": " << n;
    }
    for (int code = 128; code < 256; ++code) {
        EXPECT_FALSE(dw::EncodeCode39("AB" + std::string(1, static_cast<char>(code)), true))
            << code;
    }
}

TEST(Ean, CheckDigitsGroupsAndGuards) {
    const struct {
        const char* text;
        bool ean13;
        std::vector<std::string> texts;
    } cases[] = {
        // S = 3 x 23 + 20 = 89: check 1.
        {"400638133393", true, {"4", "006381", "333931"}},
        // A given check digit is replaced; characters past the twelfth are ignored.
        {"4006381333939", true, {"4", "006381", "333931"}},
        {"40063813339312345", true, {"4", "006381", "333931"}},
        // Missing characters count as 0 but are not shown.
        {"", true, {"", "", "0"}},
        {"4006", true, {"4", "006", "8"}},  // S = 3 x 6 + 4
        // A non-digit counts as 0 and is shown as itself: "4x06381333 93" sums like 400638133393.
        {"4x0638133393", true, {"4", "x06381", "333931"}},
        // EAN-8: S = 3 x 24 + 14 = 86: check 4.
        {"9638507", false, {"9638", "5074"}},
        {"96385071", false, {"9638", "5074"}},
        {"12", false, {"12", "5"}},  // S = 3 x 1 + 2
    };
    for (const auto& c : cases) {
        const BarcodeSymbol s = c.ean13 ? dw::EncodeEan13(c.text) : dw::EncodeEan8(c.text);
        EXPECT_EQ(s.texts, c.texts) << c.text;
        const std::size_t width = c.ean13 ? 95 : 67;
        ASSERT_EQ(s.elements.size(), width) << c.text;
        const std::size_t centre = c.ean13 ? 46 : 32;
        std::string guards;
        for (std::size_t j = 0; j < width; ++j)
            if (s.elements[j] == 'G') guards += std::to_string(j) + " ";
        EXPECT_EQ(guards, "0 2 " + std::to_string(centre) + " " + std::to_string(centre + 2) +
                              " " + std::to_string(width - 3) + " " +
                              std::to_string(width - 1) + " ")
            << c.text;
    }
}

TEST(Ean, DigitsTakeTheirNumberSets) {
    // 4 selects the parities ABAABB; the right half is set C (set B backwards).
    const BarcodeSymbol s = dw::EncodeEan13("400638133393");
    const std::string modules = s.elements;
    const char* expected[] = {"0001101", "0100111", "0101111", "0111101",  // 0 A, 0 B, 6 A, 3 A
                              "0001001", "0110011",                        // 8 B, 1 B
                              "1000010", "1000010", "1000010", "1110100",  // 3 3 3 9 in set C
                              "1000010", "1100110"};                       // 3, check 1
    for (std::size_t i = 0; i < 12; ++i) {
        const std::size_t at = i < 6 ? 3 + 7 * i : 50 + 7 * (i - 6);
        EXPECT_EQ(modules.substr(at, 7), expected[i]) << "digit " << i + 2;
    }
    // EAN-8 has set A on the left whatever its first digit.
    EXPECT_EQ(dw::EncodeEan8("9638507").elements.substr(3, 7), "0001011");
}

TEST(Interleaved2of5, PairsCheckDigitAndLeadingZero) {
    const struct {
        const char* text;
        bool check;
        const char* data;  // the digits the elements encode
    } cases[] = {
        {"123", false, "0123"},
        // S = 3 x 3 + 2 + 3 x 1 = 14: check 6, and 1236 needs no leading zero.
        {"123", true, "1236"},
        {"1234", false, "1234"},
        {"1234", true, "012348"},  // S = 3 x 4 + 3 + 3 x 2 + 1 = 22
        {"", false, ""},
        {"", true, "00"},
        {"7a", false, "70"},  // a non-digit counts as 0
    };
    const char* patterns[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                              "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    for (const auto& c : cases) {
        const std::string data = c.data;
        std::string expected = "bwbw";
        for (std::size_t k = 0; k < data.size(); k += 2)
            for (int j = 0; j < 5; ++j) {
                expected += patterns[data[k] - '0'][j] == 'w' ? 'B' : 'b';
                expected += patterns[data[k + 1] - '0'][j] == 'w' ? 'W' : 'w';
            }
        expected += "Bwbw";
        const BarcodeSymbol s = dw::EncodeInterleaved2of5(c.text, c.check);
        EXPECT_EQ(s.elements, expected) << c.text << " check " << c.check;
        EXPECT_EQ(s.texts, std::vector<std::string>{c.text});
    }
}

TEST(Postnet, BarsCheckDigitAndZipPlus4) {
    const struct {
        const char* text;
        std::size_t bars;
        int check;
    } cases[] = {
        {"12345", 32, 5},        // S = 15
        {"12345-6789", 52, 5},   // S = 45
        {"123456789", 32, 5},    // nine digits without separator: the first five only
        {"", 32, 0},             // missing digits count as 0
        {"1234x", 32, 0},        // S = 10
    };
    const char* patterns[] = {"FFhhh", "hhhFF", "hhFhF", "hhFFh", "hFhhF",
                              "hFhFh", "hFFhh", "FhhhF", "FhhFh", "FhFhh"};
    for (const auto& c : cases) {
        const BarcodeSymbol s = dw::EncodePostnet(c.text);
        ASSERT_EQ(s.elements.size(), c.bars) << c.text;
        EXPECT_EQ(s.elements.front(), 'F');
        EXPECT_EQ(s.elements.back(), 'F');
        EXPECT_EQ(s.elements.substr(c.bars - 6, 5), patterns[c.check]) << c.text;
    }
    EXPECT_EQ(dw::EncodePostnet("12345").elements,
              "F" "hhhFF" "hhFhF" "hhFFh" "hFhhF" "hFhFh" "hFhFh" "F");
    // Character 6 of a ZIP+4 code is skipped, whatever it holds.
    EXPECT_EQ(dw::EncodePostnet("1234596789").elements, dw::EncodePostnet("12345-6789").elements);
}

TEST(BarcodeGeometry, ZoomLimitsModuleTextRoomAndHeight) {
    const struct {
        float zoom, height;
        bool show;
        float k;
        float wantZoom, module, room, barHeight;
    } cases[] = {
        {1, 0, true, 1, 1, 0.72f, 4.68f, 14.4f},
        {0.5f, 0, true, 1, 0.8f, 0.576f, 3.744f, 11.52f},
        {3, 0, false, 1, 2, 1.44f, 0, 28.8f},
        {NAN, 0, false, 1, 0.8f, 0.576f, 0, 11.52f},
        // The height includes the text room; too small a height gives one module.
        {1, 30, true, 1, 1, 0.72f, 4.68f, 25.32f},
        {1, 30, false, 1, 1, 0.72f, 0, 30},
        {1, 3, true, 1, 1, 0.72f, 4.68f, 0.72f},
        {1, -5, false, 1, 1, 0.72f, 0, 0.72f},
        // In centimetres.
        {1, 0, true, 28.346457f, 1, 0.0254f, 0.1651f, 0.508f},
    };
    for (const auto& c : cases) {
        const dw::BarcodeGeometry g = dw::SymbolGeometry(c.zoom, 0.72, 14.4, c.show, c.height, c.k);
        EXPECT_FLOAT_EQ(g.Zoom, c.wantZoom);
        EXPECT_NEAR(g.Module, c.module, 1e-6);
        EXPECT_NEAR(g.TextRoom, c.room, 1e-5);
        EXPECT_NEAR(g.Height, c.barHeight, 1e-5) << c.zoom << " " << c.height;
    }
    EXPECT_EQ(dw::SymbolGeometry(0.5f, 0.72, 14.4, true, 0, 1).Zoom, 0.8f);
    try {
        dw::SymbolGeometry(1, 0.72, 14.4, true, 0, 0);
        FAIL() << "a zero scale must not divide";
    } catch (const platform::RunError& e) {
        EXPECT_EQ(e.number(), platform::kErrDivisionByZero);
    }
}
