/*
 * Checks how ParseColor turns color strings into PDF color operands and an alternate. It covers
 * names, #RRGGBB hex, "%" gray, ";"-separated CMYK or RGB, and unknown names carrying an alternate
 * after "|". It also checks that malformed hex throws a RunError, and how HexColorToRgb scales hex
 * digits at a given precision.
 */
#include "pdf/core/color.h"

#include <gtest/gtest.h>

#include "platform/error.h"

namespace {

struct ColorCase {
    const char* input;
    int precision;
    const char* color;
    const char* alternate;
};

// Each row gives input, precision, expected color and expected alternate. Names and hex become "#r
// g b" fractions of 255 (128 → 0.502). "%p" becomes gray 1-p/100 (20 → 0.8). Four parts become "@"
// CMYK percentages, three become RGB, and other part counts give "". An unknown name is
// uppercased, and the text after its first "|" is parsed as the alternate.
const ColorCase kCases[] = {
    {"Red", 3, "#1 0 0", ""},
    {"red", 3, "#1 0 0", ""},
    {"  RED  ", 3, "#1 0 0", ""},
    {"Red|Blue", 3, "#1 0 0", ""},
    {"magenta", 3, "#1 0 1", ""},
    {"Cyan", 3, "#0 1 1", ""},
    {"LightYellow", 3, "#1 1 0.878", ""},
    {"Beige", 3, "#0.961 0.961 0.863", ""},
    {"#FF0000", 3, "#1 0 0", ""},
    {"#ff0000", 3, "#1 0 0", ""},
    {"#FF8000", 3, "#1 0.502 0", ""},
    {"#808080", 3, "#0.502 0.502 0.502", ""},
    {"#808080", 0, "#1 1 1", ""},
    {"Gray", 0, "#0.502 0.502 0.502", ""},
    {"#00FF00trailing", 3, "#0 1 0", ""},
    {"%20", 3, "%0.8", ""},
    {"%", 3, "%1", ""},
    {"%100", 3, "%0", ""},
    {"% 25", 3, "%0.75", ""},
    {"%12,5", 3, "%0.88", ""},
    {"@0;100;100;0", 3, "@0 1 1 0", ""},
    {"@255;128;0", 3, "#1 0.502 0", ""},
    {"@12,5;0;0;0", 3, "@0.125 0 0 0", ""},
    {"@200;0;0;0", 3, "@2 0 0 0", ""},
    {"@ 10 ; x ; 0 ; 0", 3, "@0.1 0 0 0", ""},
    {"@1;2", 3, "", ""},
    {"@1;2;3;4;5", 3, "", ""},
    {"Stripes|#00FF00", 3, "STRIPES", "#0 1 0"},
    {"Stripes| red ", 3, "STRIPES", "#1 0 0"},
    {"Stripes|Dots|Red", 3, "STRIPES", "DOTS"},
    {"Stripes|", 3, "STRIPES", ""},
    {"Stripes| ", 3, "STRIPES", ""},
    {"Stripes", 3, "STRIPES", ""},
    {"Grey", 3, "GREY", ""},
    {" #FF0000", 3, "#FF0000", ""},
    {"", 3, "", ""},
};

TEST(ParseColor, Cases) {
    for (const auto& c : kCases) {
        // The alternate starts as "stale", so every row also shows ParseColor overwriting it, even
        // with "".
        std::string color = c.input, alternate = "stale";
        dw::ParseColor(color, alternate, c.precision);
        EXPECT_EQ(color, c.color) << '"' << c.input << "\" at precision " << c.precision;
        EXPECT_EQ(alternate, c.alternate) << '"' << c.input << '"';
    }
}

TEST(ParseColor, BadHexDigitsAreATypeMismatch) {
    for (const char* input : {"#", "#GG0000", "#12 456"}) {
        std::string color = input, alternate;
        try {
            dw::ParseColor(color, alternate, 3);
            ADD_FAILURE() << input << " gave " << color;
        } catch (const platform::RunError& e) {
            // Each malformed hex form must throw a RunError numbered 13 instead of returning a
            // color.
            EXPECT_EQ(e.number(), 13) << input;
        }
    }
}

TEST(HexColorToRgb, ShortFormsAreSmallerNumbers) {
    // Three digits are the number 0xF00, not shorthand for #FF0000.
    EXPECT_EQ(dw::HexColorToRgb("#F00", 3), "0 0.059 0");
    EXPECT_EQ(dw::HexColorToRgb("#0000FF", 6), "0 0 1");
    // Six digits per channel: 1/255 = 0.003922.
    EXPECT_EQ(dw::HexColorToRgb("#010203", 6), "0.003922 0.007843 0.011765");
}

}  // namespace
