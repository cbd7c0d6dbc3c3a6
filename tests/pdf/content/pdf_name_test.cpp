/*
 * Checks that PdfName leaves printable ASCII as it is, but writes blanks, delimiters, "#",
 * control, DEL and high bytes as "#" plus two uppercase hex digits.
 */
#include <gtest/gtest.h>

#include "pdf/core/pdf_name.h"

TEST(PdfName, EscapesDelimitersBlanksAndBytesOutsidePrintableAscii) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"CourierNew,Bold", "CourierNew,Bold"},
        {"A1B2C3+Arial-238", "A1B2C3+Arial-238"},
        {"", ""},
        {"My Font", "My#20Font"},
        {"a/b(c)<d>[e]{f}%g", "a#2Fb#28c#29#3Cd#3E#5Be#5D#7Bf#7D#25g"},
        {"#", "#23"},
        {std::string("\x7F\x80\xE8\t", 4), "#7F#80#E8#09"},
        {std::string("x\0y", 3), "x#00y"},
        {"~!", "~!"},
    };
    // The cases with an embedded NUL are built with an explicit length, so the byte reaches
    // PdfName.
    for (const auto& c : cases) EXPECT_EQ(dw::PdfName(c.in), c.out) << c.in;
}
