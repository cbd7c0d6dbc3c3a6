/*
 * Checks the dw text and byte helpers by tables of cases and direct calls: replacing text from a
 * 1-based start position up to a count, splitting on a separator, reading signed or unsigned big-
 * and little-endian integers from a byte vector, decoding hex, and escaping parentheses,
 * backslashes, CR and LF for literal strings. The integer readers' failures are checked to reach
 * the caller as platform::RunError with its error number.
 */
#include "pdf/core/text_utils.h"

#include <gtest/gtest.h>

#include "platform/error.h"

using dw::ReadIntBE;
using dw::ReadIntLE;

// An empty find leaves the text as it is; matches never overlap ("aaa" gives "ba"); start 3 skips
// the comma at position 2; count 0 replaces nothing, count 1 only the first match.
TEST(ReplaceText, Cases) {
    struct Case {
        std::string text, find, repl;
        int start, count;
        std::string out;
    } cases[] = {
        {"abc", "", "x", 1, 2147483647, "abc"},
        {"1,5", ",", ".", 1, 2147483647, "1.5"},
        {"a(b(c", "(", "\\(", 1, 2147483647, "a\\(b\\(c"},
        {"a--b--c", "--", "", 1, 2147483647, "abc"},
        {"x#x#x", "#", "+", 1, 1, "x+x#x"},
        {"aaa", "aa", "b", 1, 2147483647, "ba"},
        {"a,b,c", ",", ";", 3, 2147483647, "a,b;c"},
        {"a,b", ",", ";", 1, 0, "a,b"},
        {"##A##B##", "##A##", "4 0 R ", 1, 1, "4 0 R B##"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dw::ReplaceText(c.text, c.find, c.repl, c.start, c.count), c.out) << c.text;
    // Long then short then long again: no state leaks between calls.
    std::string big(100000, ',');
    // Each of the 100000 commas becomes two characters, so the result holds 200000.
    EXPECT_EQ(dw::ReplaceText(big, ",", "ab").size(), 200000u);
    EXPECT_EQ(dw::ReplaceText("1,2", ",", "ab"), "1ab2");
}

TEST(SplitText, Cases) {
    using V = std::vector<std::string>;
    // Separators at either end, or side by side, yield empty fields; an empty separator returns
    // the whole text as one field.
    EXPECT_EQ(dw::SplitText("a,,b", ","), (V{"a", "", "b"}));
    EXPECT_EQ(dw::SplitText("a,", ","), (V{"a", ""}));
    EXPECT_EQ(dw::SplitText(",a", ","), (V{"", "a"}));
    EXPECT_EQ(dw::SplitText("", ","), (V{""}));
    EXPECT_EQ(dw::SplitText("abc", ","), (V{"abc"}));
    EXPECT_EQ(dw::SplitText("abc", ""), (V{"abc"}));
    EXPECT_EQ(dw::SplitText("1 2 3", " "), (V{"1", "2", "3"}));
}

TEST(ReadInt, BigAndLittleEndian) {
    const std::vector<std::uint8_t> fffe{0xFF, 0xFE}, ff4{0xFF, 0xFF, 0xFF, 0xFF},
        min{0x80, 0, 0, 0}, le{0x34, 0x12};
    // The last flag set reads the bytes as unsigned: 0xFFFE is 65534, otherwise the
    // two's-complement -2.
    EXPECT_EQ(ReadIntBE(fffe, 0, 2, false), -2);
    EXPECT_EQ(ReadIntBE(fffe, 0, 2, true), 65534);
    EXPECT_EQ(ReadIntBE(ff4, 0, 4, false), -1);
    EXPECT_EQ(ReadIntBE(min, 0, 4, false), -2147483647 - 1);
    // A length of 3 returns 0, even past the vector's end.
    EXPECT_EQ(ReadIntBE(fffe, 0, 3, false), 0);
    EXPECT_EQ(ReadIntLE(le, 0, 2), 4660);
    EXPECT_EQ(ReadIntLE(le, 0, 3), 0);
    // Little-endian puts the last byte highest: 01 00 00 7F gives 0x7F000001.
    EXPECT_EQ(ReadIntLE(std::vector<std::uint8_t>{1, 0, 0, 0x7F}, 0, 4), 0x7F000001);
}

TEST(ReadInt, ErrorsReachTheCaller) {
    const std::vector<std::uint8_t> min{0x80, 0, 0, 0}, two{1, 2};
    // Returns the RunError's number, or 0 when the call throws nothing.
    auto number = [](auto f) {
        try {
            f();
        } catch (const platform::RunError& e) {
            return e.number();
        }
        return 0;
    };
    // An unsigned 0x80000000 does not fit the signed 32-bit result; ReadIntLE overflows on the
    // same value stored top byte last.
    EXPECT_EQ(number([&] { ReadIntBE(min, 0, 4, true); }), platform::kErrOverflow);
    EXPECT_EQ(number([&] { ReadIntLE(std::vector<std::uint8_t>{0, 0, 0, 0x80}, 0, 4); }),
              platform::kErrOverflow);
    // Reading past the end, from a negative offset or beyond the data raises a subscript error.
    EXPECT_EQ(number([&] { ReadIntBE(two, 1, 2, false); }), platform::kErrSubscript);
    EXPECT_EQ(number([&] { ReadIntLE(two, -1, 2); }), platform::kErrSubscript);
    EXPECT_EQ(number([&] { ReadIntBE(two, 0, 4, false); }), platform::kErrSubscript);
}

TEST(HexToBytes, MixedCase) {
    // Upper- and lower-case digits decode alike: "a0" is 160.
    EXPECT_EQ(dw::HexToBytes("00FFa0"), (std::vector<std::uint8_t>{0, 255, 160}));
    EXPECT_TRUE(dw::HexToBytes("").empty());
}

// NUL and bytes above 127 pass through unescaped.
TEST(EscapeLiteral, EscapesAndAppends) {
    const struct {
        std::string text, escaped;
    } cases[] = {{"", ""},
                 {"plain text", "plain text"},
                 {"a(b)c", "a\\(b\\)c"},
                 {"\\", "\\\\"},
                 {"((", "\\(\\("},
                 {"end)", "end\\)"},
                 {"cr\rlf\n", "cr\\rlf\\n"},
                 {std::string("nul\0\x80\xff", 6), std::string("nul\0\x80\xff", 6)}};
    for (const auto& c : cases) {
        EXPECT_EQ(dw::EscapeLiteral(c.text), c.escaped) << c.text;
        std::string out = "(";
        // Appending must add exactly the escaped text after what the string already held.
        dw::AppendEscapedLiteral(out, c.text);
        EXPECT_EQ(out, "(" + c.escaped) << c.text;
    }
}
