/*
 * Tests the printers' conversion helpers: cutting fixed-width fields, reading field text as
 * numbers, writing numbers as text, finding the decimal separator, and making text fit for file
 * names or messages. Each test calls these free functions on literal inputs, except the separator
 * test, which points QORM_SETTINGS at other files and reloads the settings between its checks.
 */
#include "printers/common/conversions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/error.h"
#include "platform/settings.h"
#include "tests/support/temp_dir.h"

using namespace printers;

// Positions are 1-based: ("abcdef", 2, 3) takes b, c and d. A length past the end stops at the
// end, and a start past the end gives "".
TEST(Conversions, CutField) {
    EXPECT_EQ(CutField("abcdef", 2, 3), "bcd");
    EXPECT_EQ(CutField("abcdef", 5, 10), "ef");
    EXPECT_EQ(CutField("abcdef", 7, 2), "");
    EXPECT_EQ(CutField("", 1, 2), "");
    EXPECT_EQ(CutField("ab  ", 2, 3), "b  ");  // blanks stay
}

// Blanks inside a number are skipped ("4 2" is 42, "- 7" is -7). Reading stops at the first other
// character, so "1.234,56" is 1.234 and "12x3" is 12. D works as an exponent letter like E, and
// text with no digits reads as 0.
TEST(Conversions, FieldValue) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"", 0},         {"   ", 0},         {"0,00", 0},   {"abc", 0},
                 {"12.50", 12.5}, {"1.234,56", 1.234}, {"  42", 42},  {"4 2", 42},
                 {"-3.5", -3.5},  {"1E2", 100},        {"1e", 1},     {"     3", 3},
                 {"2.5", 2.5},    {".5", 0.5},         {"- 7", -7},   {"12x3", 12},
                 {"1D2", 100},    {"1E-1", 0.1},       {"+8", 8},     {".", 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(FieldValue(c.text), c.value) << c.text;
}

// A number too large for a double is an overflow, whatever its sign or spelling; one too small
// for a double is what it rounds to.
TEST(Conversions, FieldValueBeyondADouble) {
    for (const char* text :
         {"1E999", "7.9E309", "-1E999", " 1 E 9 9 9", "1D400", "2E308x", "1.8E308"}) {
        // FieldValue must throw; reaching ADD_FAILURE means it returned a value instead.
        try {
            const double value = FieldValue(text);
            ADD_FAILURE() << text << " gave " << value;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrOverflow) << text;
            EXPECT_EQ(e.description(), "Overflow");
        }
        // FieldNumber reads the same text as an infinite value rather than throwing.
        EXPECT_TRUE(std::isinf(*FieldNumber(text))) << text;
    }
    // Results too small for a double round to 0 or to denorm_min, and exactly max() still reads,
    // while "1.8E308" just above it overflows.
    EXPECT_EQ(FieldValue("1E-999"), 0);
    EXPECT_EQ(FieldValue("-1E-999"), 0);
    EXPECT_EQ(FieldValue("4.9E-324"), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(FieldValue("1.7976931348623157E308"), std::numeric_limits<double>::max());
}

// NumberText never uses an exponent, even for 1e20, and keeps 15 significant digits, so
// 0.30000000000000004 prints as 0,3. SignedNumberText always uses '.', puts a blank before values
// that are not negative, and drops the 0 before the point.
TEST(Conversions, NumberTexts) {
    EXPECT_EQ(NumberText(1234, ','), "1234");
    EXPECT_EQ(NumberText(0.5, ','), "0,5");
    EXPECT_EQ(NumberText(1234.5, ','), "1234,5");
    EXPECT_EQ(NumberText(-12.25, '.'), "-12.25");
    EXPECT_EQ(NumberText(0, ','), "0");
    EXPECT_EQ(NumberText(1e20, ','), "100000000000000000000");
    EXPECT_EQ(NumberText(0.1 + 0.2, ','), "0,3");  // 15 significant digits
    EXPECT_EQ(SignedNumberText(1500), " 1500");
    EXPECT_EQ(SignedNumberText(0.45), " .45");
    EXPECT_EQ(SignedNumberText(-0.45), "-.45");
    EXPECT_EQ(SignedNumberText(0), " 0");
    EXPECT_EQ(SignedNumberText(-1234.5), "-1234.5");
}

// The largest and smallest doubles have their plain digits, however many; a value that is not
// finite has no text at all.
TEST(Conversions, NumberTextsOfTheExtremes) {
    using Limits = std::numeric_limits<double>;
    // 15 significant digits and 294 zeros make 309 digits, the integer part of 1.797...e308. The
    // 15th digit of min rounds to 0 and is dropped, which leaves 14.
    const std::string max = "179769313486232" + std::string(294, '0');
    const std::string min = std::string(307, '0') + "22250738585072";     // after "0,"
    const std::string least = std::string(323, '0') + "494065645841247";  // after "0,"
    const struct {
        double value;
        std::string text, signedText;
    } cases[] = {
        {Limits::max(), max, " " + max},
        {Limits::lowest(), "-" + max, "-" + max},
        {Limits::min(), "0," + min, " ." + min},
        {-Limits::denorm_min(), "-0," + least, "-." + least},
        {-0.0, "0", " 0"},
        {9e307 + 9e307 / 2, "135" + std::string(306, '0'), " 135" + std::string(306, '0')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText(c.value, ','), c.text) << c.value;
        EXPECT_EQ(SignedNumberText(c.value), c.signedText) << c.value;
    }
    // Infinities and NaN have no text, so both formatters throw the overflow error for them.
    for (const double value : {Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN()}) {
        // The unary + turns each captureless lambda into a plain function pointer, so the braced
        // list has one element type.
        for (const auto& text : {+[](double v) { return NumberText(v, ','); },
                                 +[](double v) { return SignedNumberText(v); }}) {
            try {
                const std::string made = text(value);
                ADD_FAILURE() << value << " gave " << made;
            } catch (const platform::RunError& e) {
                EXPECT_EQ(e.number(), platform::kErrOverflow);
                EXPECT_EQ(e.description(), "Overflow");
            }
        }
    }
}

TEST(Conversions, RegionalSeparatorFromSettings) {
    // A settings file that does not exist leaves the separator to the locale, which can only give
    // '.' or ','.
    setenv("QORM_SETTINGS", "/nonexistent-qorm-settings", 1);
    platform::Settings::Reload();
    char fromLocale = RegionalDecimalSeparator();
    EXPECT_TRUE(fromLocale == '.' || fromLocale == ',');
    const testsupport::TempDir dir("sep-settings");
    const std::string path = (dir / "settings.conf").string();
    std::ofstream(path) << "decimal_separator = ,\n";
    setenv("QORM_SETTINGS", path.c_str(), 1);
    platform::Settings::Reload();
    EXPECT_EQ(RegionalDecimalSeparator(), ',');
    // Unsetting and reloading keeps later tests off this temporary file, which TempDir removes.
    unsetenv("QORM_SETTINGS");
    platform::Settings::Reload();
}

TEST(Conversions, CleanFileNamePart) {
    EXPECT_EQ(CleanFileNamePart("ROSSI SRL "), "ROSSI SRL ");
    // '/', '\\', ':', '*', '?', '"', '<', '>', '|' and control bytes become '_', while dots and
    // bytes above 0x7F stay.
    EXPECT_EQ(CleanFileNamePart("../a\\b:c*d?\"<>|\x01"), ".._a_b_c_d______");
    EXPECT_EQ(CleanFileNamePart("Caff\xE8"), "Caff\xE8");
}

TEST(Conversions, QuotedBytesShowControlCharactersEscaped) {
    const struct {
        std::string field, quoted;
    } cases[] = {
        {"  12", "\"  12\""},
        {"Caff\xE8 \x80", "\"Caff\xE8 \x80\""},  // the code page's characters stay
        {"\033c", "\"\\x1Bc\""},                 // ESC c would reset a terminal
        {std::string("\0\t\n\r\x7F", 5), "\"\\x00\\x09\\x0A\\x0D\\x7F\""},
        {"\x81\x8D\x8F\x90\x9D", "\"\\x81\\x8D\\x8F\\x90\\x9D\""},  // C1 controls once converted
        {"a\\x1Bb\"", "\"a\\\\x1Bb\\\"\""},  // a backslash in the record is not an escape
    };
    // Controls, DEL and the five listed C1 bytes become uppercase \xHH, a backslash and a quote
    // get a backslash before them, and other high bytes stay as they are.
    for (const auto& c : cases) EXPECT_EQ(QuotedBytes(c.field), c.quoted) << c.quoted;
}
