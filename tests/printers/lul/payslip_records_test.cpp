/*
 * Tests that CutHeader and CutEmployee slice fixed-width header and employee records into numbered
 * fields, and that EmployeeCount reads header field 29 as a count. Each test builds a blank
 * record, puts texts at 1-based positions and checks the field that covers them, so every
 * expectation ties a position and width to a field number. Fields keep their blanks. The count
 * tests cover rounding halves to even, reading that stops where the number cannot continue, and
 * which texts throw platform::RunError with kErrInvalidData or kErrOverflow.
 */
#include "printers/lul/payslip_records.h"

#include <gtest/gtest.h>

#include "platform/error.h"

using namespace lul;

namespace {

// A blank record with texts put at 1-based positions.
struct Record {
    // Starts as length blanks, so any position not put reads as a blank, as real records pad their
    // fields.
    explicit Record(int length) : text(static_cast<std::size_t>(length), ' ') {}
    Record& Put(int position, const std::string& s) {
        // Position 1 maps to index 0. The text overwrites exactly s.size() characters, so the
        // record keeps its length only when the text fits inside it.
        text.replace(static_cast<std::size_t>(position - 1), s.size(), s);
        return *this;
    }
    std::string text;
};

}  // namespace

TEST(PayslipRecords, HeaderFieldsAtTheirPositions) {
    Record r(kHeaderLength);
    r.Put(1, "X")  // position 1 is not part of any field
        .Put(2, "Caff\xE8 Lungomare")
        .Put(36, "NOTUSED")
        .Put(153, "05")
        .Put(217, "01")
        .Put(219 + 24, "LUL-00426")
        .Put(321, "     5")
        .Put(327, "tail");
    const HeaderFields h = CutHeader(r.text);
    // The name is 15 bytes, since \xE8 is one byte. Adding 19 blanks fills the 34 characters of
    // field 1, which starts at position 2.
    EXPECT_EQ(h[1], "Caff\xE8 Lungomare" + std::string(34 - 15, ' '));  // blanks stay
    EXPECT_EQ(h[2].substr(0, 7), "NOTUSED");
    EXPECT_EQ(h[13], "05");
    EXPECT_EQ(h[21], "01");
    EXPECT_EQ(h[22].size(), 54u);
    // Field 22 spans 54 characters from position 219, so text put at 219 + 24 shows at offset 24
    // of the field.
    EXPECT_EQ(h[22].substr(24, 9), "LUL-00426");
    EXPECT_EQ(h[29], "     5");
    // Field 29 covers positions 321 to 326, so the text at 327 must not appear in any field.
    for (int f = 1; f <= kHeaderFieldCount; ++f) EXPECT_EQ(h[f].find("tail"), std::string::npos);
}

TEST(PayslipRecords, ShortHeaderGivesShortAndEmptyFields) {
    // The record is four characters long. Field 1 gets only the three that exist, and fields
    // starting past the end come out empty instead of throwing.
    const HeaderFields h = CutHeader(" ABC");
    EXPECT_EQ(h[1], "ABC");
    EXPECT_EQ(h[2], "");
    EXPECT_EQ(h[29], "");
}

TEST(PayslipRecords, EmployeeFieldsAtTheirPositions) {
    Record r(kEmployeeLength);
    r.Put(2, "B\xE0rberi Niccol\xF2")
        .Put(127, "    41")
        .Put(138, "0105202631052026")
        .Put(154, "026168FT ")  // fields 22, 23 and 251 inside field 13
        .Put(211, "1")
        .Put(212, "30062027")
        .Put(254, std::string("001") + "Paga base         " + "168   " + "9,82  " + "  1650.00" +
                      "         ")            // row 1
        .Put(1733, "999Ultima riga")          // row 30
        .Put(1775, "    22.40")               // row 30 deductions
        .Put(1784, "  1650.00Paga base    ")  // pair 1
        .Put(1938, "     1.00Ultima       ")  // pair 8
        .Put(1960, " 8.00")                   // day 1
        .Put(2110, " 7.50")                   // day 31
        .Put(2117, "Addiz. regionale  ")      // 252
        .Put(2135, "    18.30")               // 253
        .Put(2315, "   -12.50")               // 271
        .Put(2486, "11101000000")             // 290, 291
        .Put(2506, "05  2026     ")           // 293, 294
        .Put(2517, "LAST12345");              // 295
    const EmployeeFields e = CutEmployee(r.text);
    EXPECT_EQ(e[1], "B\xE0rberi Niccol\xF2" + std::string(24 - 15, ' '));
    EXPECT_EQ(e[11], "    41");
    EXPECT_EQ(e[13].size(), 70u);
    EXPECT_EQ(e[13].substr(0, 16), "0105202631052026");
    // Field 13 starts at 138, so 154 is offset 16 in it. Fields 22, 23 and 251 take three
    // characters each from there and overlap field 13.
    EXPECT_EQ(e[22], "026");
    EXPECT_EQ(e[23], "168");
    EXPECT_EQ(e[251], "FT ");
    EXPECT_EQ(e[16], "30062027");
    // Row 1: code, description, third, fourth, earnings, deductions.
    EXPECT_EQ(e[24], "001");
    EXPECT_EQ(e[25], "Paga base         ");
    EXPECT_EQ(e[26], "168   ");
    EXPECT_EQ(e[27], "9,82  ");
    EXPECT_EQ(e[28], "  1650.00");
    EXPECT_EQ(e[29], "         ");
    // Rows are 51 characters wide (3 + 18 + 6 + 6 + 9 + 9) from position 254, with six fields each
    // from field 24. Row 30 therefore starts at 254 + 29 * 51 = 1733, its code is field 24 + 29 *
    // 6 = 198, and its deductions are field 203 at 1733 + 42 = 1775.
    EXPECT_EQ(e[198], "999");
    EXPECT_EQ(e[203], "    22.40");
    // Pairs are 9 + 13 = 22 characters from 1784, so pair 8 starts at 1784 + 7 * 22 = 1938 and
    // gives fields 218 and 219.
    EXPECT_EQ(e[204], "  1650.00");
    EXPECT_EQ(e[205], "Paga base    ");
    EXPECT_EQ(e[218], "     1.00");
    EXPECT_EQ(e[219], "Ultima       ");
    // Days are 5 characters wide from 1960, so day 31 is at 1960 + 30 * 5 = 2110, which is field
    // 250.
    EXPECT_EQ(e[220], " 8.00");
    EXPECT_EQ(e[250], " 7.50");
    EXPECT_EQ(e[252], "Addiz. regionale  ");
    EXPECT_EQ(e[253], "    18.30");
    EXPECT_EQ(e[271], "   -12.50");
    // One eleven-character text covers two fields: field 290 takes the first two characters and
    // field 291 the next nine.
    EXPECT_EQ(e[290], "11");
    EXPECT_EQ(e[291], "101000000");
    EXPECT_EQ(e[293], "05");
    // Field 294 starts at 2508, two characters into the text put at 2506, and is nine characters
    // wide.
    EXPECT_EQ(e[294], "  2026   ");
    EXPECT_EQ(e[295], "LAST12345");
}

TEST(PayslipRecords, ExpiryDateBlankedWhenField15IsZero) {
    struct Case {
        const char* field15;
        const char* field16;
    } cases[] = {{"0", "        "}, {" ", "        "}, {"1", "30062027"}, {"7", "30062027"}};
    for (const auto& c : cases) {
        Record r(kEmployeeLength);
        // Field 15 sits at 211, right before the eight-character date of field 16 at 212. The date
        // is blanked only for "0" or a blank.
        r.Put(211, c.field15).Put(212, "30062027");
        EXPECT_EQ(CutEmployee(r.text)[16], c.field16) << "field 15 '" << c.field15 << "'";
    }
}

TEST(PayslipRecords, EmployeeCountRoundsHalvesToEven) {
    struct Case {
        const char* field29;
        int count;
    } cases[] = {{"     3", 3}, {"   2.5", 2}, {"   3.5", 4}, {"     0", 0}, {" 32767", 32767},
                 // Read as a field value: an exponent counts, the reading stops at what cannot
                 // continue the number.
                 {"   1e3", 1000}, {" 3e2  ", 300}, {"  1.2.", 1}, {"   3", 3}};
    // "2.5" gives 2 and "3.5" gives 4, so halves go to the even neighbour. "1.2." is read as 1.2
    // and rounds to 1. A text shorter than six characters is still read.
    for (const auto& c : cases) {
        HeaderFields h;
        h[29] = c.field29;
        EXPECT_EQ(EmployeeCount(h), c.count) << c.field29;
    }
}

TEST(PayslipRecords, EmployeeCountThatIsNoCountIsInvalidData) {
    // Each of these once gave 0 employees: a document without payslips reported as a success.
    for (const char* text :
         {"      ", "", "   abc", "    -4", "     .", "  -0.6", "     e3"}) {
        // Blank and empty texts, texts with no leading number, and negative readings all throw
        // kErrInvalidData. "-0.6" counts as negative even though it is less than one in size.
        HeaderFields h;
        h[29] = text;
        try {
            EmployeeCount(h);
            // Reached only when nothing was thrown. ADD_FAILURE marks the test failed but the loop
            // keeps checking the other texts.
            ADD_FAILURE() << '"' << text << '"';
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrInvalidData) << text;
        }
    }
}

TEST(PayslipRecords, EmployeeCountOutsideSixteenBitsIsAnOverflow) {
    // 32767 is accepted and 32768 is not. "-1E999" reports overflow, not invalid data, so size is
    // judged before sign.
    for (const char* text : {" 32768", "999999", " 1E999", "-1E999"}) {
        HeaderFields h;
        h[29] = text;
        try {
            EmployeeCount(h);
            ADD_FAILURE() << text;
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrOverflow) << text;
        }
    }
}
