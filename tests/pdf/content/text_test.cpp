/*
 * Checks how a single line of text is written and measured through the ContentTest fixture's dw_
 * object. Each test sets a font, draws with DrawText or DrawTextLine, and compares the content
 * stream split into operator items by Items. The comparison covers either the whole stream or only
 * what follows a Mark taken just before the draw, read back with Since. The tests also check the
 * current point, the last text box and the text-state members. Courier at 10 points gives every
 * character 6 points, so "abcd" is 24 points wide and the line is 11.33 high, and most expected
 * numbers are built from these.
 */
#include <gtest/gtest.h>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;

using TextLine = ContentTest;

// Style 1 adds ",Bold" to the font name in Tf, and the Tm matrix flips y with -1. The text is
// drawn in black, and the closing 1 1 1 rg puts back the fill colour that was current before the
// call.
TEST_F(TextLine, BoldCourierLineIsFramedByTheTextColour) {
    dw_.SetFont("CourierNew", 12, 1);
    dw_.DrawText(10, 20, "Hi");
    EXPECT_EQ(dw_.Content(), "\r0 0 0 rg\rBT\r/" + dw_.Prefix() +
                                 "CourierNew,Bold 12 Tf \r1 0 0 -1 10 20 Tm\r(Hi) Tj\rET\r1 1 1 rg");
}

// Only 2 and 4 in the low three bits move X: 2 gives 100 - 24 = 76 and 4 gives 100 - 12 = 88.
// Values 10, 12 and 66 act as 2, 4 and 2, and every other value, 3, 6 and 7 included, leaves the
// line at X.
TEST_F(TextLine, AlignmentUsesTheLowThreeBitsOnly) {
    dw_.SetFont("Courier", 10);  // every character 6 points wide
    const struct {
        int align;
        const char* x;
    } cases[] = {{1, "100"}, {0, "100"}, {2, "76"},  {4, "88"},  {3, "100"}, {5, "100"},
                 {6, "100"}, {7, "100"}, {10, "76"}, {12, "88"}, {66, "76"}, {64 + 1, "100"}};
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.DrawText(100, 50, "abcd", c.align);
        const auto items = Items(dw_.Since(mark));
        // The seven items are fill colour, BT, Tf, Tm, Tj, ET and the colour put back, so the
        // matrix is item 3 and the string is item 4.
        ASSERT_EQ(items.size(), 7u);
        EXPECT_EQ(items[3], std::string("1 0 0 -1 ") + c.x + " 50 Tm") << c.align;
        EXPECT_EQ(items[4], "(abcd) Tj") << c.align;
        // The current point follows the line's width from X, whatever the alignment.
        EXPECT_FLOAT_EQ(dw_.GetX(), 124) << c.align;
        EXPECT_FLOAT_EQ(dw_.GetY(), 50) << c.align;
    }
}

// With alignment 2 the box runs from 76 to 100. Its y values are in page space, counted up from
// the bottom of an 842-point page: 842 - 50, down by the 3-point descent, and up by the 11.33 line
// height.
TEST_F(TextLine, BoxSpansDescentToLineHeightInPageSpace) {
    dw_.SetFont("Courier", 10);
    dw_.DrawText(100, 50, "abcd", 2);
    const auto& b = dw_.gfx_.LastBox;
    EXPECT_FLOAT_EQ(b.X1, 76);
    EXPECT_FLOAT_EQ(b.X2, 100);
    EXPECT_FLOAT_EQ(b.Y1, 842 - 50 - 3);
    EXPECT_FLOAT_EQ(b.Y2, 842 - 50 - 3 + 11.33f);
}

// Parentheses and backslashes gain a backslash, and carriage return and line feed become \r and
// \n, so the literal string cannot end early or break across lines.
TEST_F(TextLine, LiteralEscapes) {
    dw_.SetFont("Arial");
    dw_.DrawText(0, 0, "a(b)c\\d\re\nf");
    EXPECT_EQ(Items(dw_.Content())[4], "(a\\(b\\)c\\\\d\\re\\nf) Tj");
}

// With fill and text colour both black, the block is just BT to ET. Once the text colour is blue,
// the block is bracketed by the blue rg and an rg that puts back black, and FillColor keeps its
// stored form.
TEST_F(TextLine, NoColourOperatorsWhenTheTextColourIsTheFillColour) {
    dw_.SetFont("Arial");
    dw_.SetColorFill("#000000");
    const auto mark = dw_.Mark();
    dw_.DrawText(0, 0, "x");
    EXPECT_EQ(Items(dw_.Since(mark)).front(), "BT");
    EXPECT_EQ(Items(dw_.Since(mark)).back(), "ET");
    dw_.SetColorText("#0000FF");
    const auto mark2 = dw_.Mark();
    dw_.DrawText(0, 0, "x");
    const auto items = Items(dw_.Since(mark2));
    EXPECT_EQ(items.front(), "0 0 1 rg");
    EXPECT_EQ(items.back(), "0 0 0 rg");
    EXPECT_EQ(dw_.gfx_.FillColor, "#0 0 0");
}

// Style 4 strokes its decoration in the text colour inside q. The NoFill and NoStroke flags set by
// the argument-less colour calls still survive the draw.
TEST_F(TextLine, DrawingKeepsTheColourMembers) {
    dw_.SetFont("Arial", 10, 4);
    dw_.SetColorFill();  // no fill
    dw_.SetColorLine();  // no stroke
    dw_.SetColorLine("#FF0000");
    dw_.SetColorLine();
    dw_.DrawText(0, 0, "x");
    EXPECT_TRUE(dw_.gfx_.NoFill);
    EXPECT_TRUE(dw_.gfx_.NoStroke);
    EXPECT_NE(dw_.Content().find("\rq\r0 0 0 RG\r"), std::string::npos);
}

// Flag 64 justifies the line. The string is rewritten in place, with doubled blanks collapsed and
// the trailing blank dropped, and all extra width goes to the one remaining blank through Tw,
// which is then set back to 0.
TEST_F(TextLine, JustifiedLineWidensItsSingleBlanks) {
    dw_.SetFont("Courier", 10);
    std::string text = "ab  cd ";
    dw_.DrawTextLine(0, 10, 100, text, 0, 64, false);
    EXPECT_EQ(text, "ab cd");
    // 100 - 24 (letters) - 6 (the blank) is added to the one blank.
    EXPECT_EQ(Items(dw_.Content())[4], "70 Tw (ab cd) Tj 0 Tw");
    EXPECT_FLOAT_EQ(dw_.GetX(), 100);

    // At scale 3, k = 28.346457 points per unit. "a b" has 12 points of letters and 6 of blank, so
    // the 1-unit line spreads its remainder, converted to points, over the blank.
    dw_.SetScale(3);  // centimetres: the extra width is written in points
    const auto mark = dw_.Mark();
    std::string two = "a b";
    dw_.DrawTextLine(0, 1, 1, two, 0, 64, false);
    const float k = 28.346457f;
    EXPECT_EQ(Items(dw_.Since(mark))[4],
              dw_.FormatNumber((1 - 12 / k - 6 / k) * k) + " Tw (a b) Tj 0 Tw");

    // A line with no blank has nowhere to spread width, so no Tw is written.
    const auto mark2 = dw_.Mark();
    std::string word = "abcd";
    dw_.DrawTextLine(0, 1, 5, word, 0, 64, false);
    EXPECT_EQ(Items(dw_.Since(mark2))[4], "(abcd) Tj");
}

// Flag 256 scales to fit in either direction, while 128 only shrinks. The ratio is taken against
// the unscaled 24 points, so 48 gives 200 Tz and 12 gives 50 Tz, and afterwards the 80 in force is
// written back.
TEST_F(TextLine, FittingAndShrinkingByHorizontalScaling) {
    dw_.SetFont("Courier", 10);  // "abcd" measures 24 points
    dw_.text_.HorizontalScaling = 80;
    const struct {
        int flags;
        float width;
        const char* text;
        const char* shown;
    } cases[] = {
        {256, 48, "abcd", "200 Tz (abcd) Tj  80 Tz"},
        {128, 48, "abcd", "(abcd) Tj"},
        {256, 12, "abcd", "50 Tz (abcd) Tj 80 Tz"},
        {128, 12, "abcd", "50 Tz (abcd) Tj 80 Tz"},
        // A line of no width has no ratio: it is left unscaled.
        {256, 48, "", "() Tj"},
        {128, -5, "", "() Tj"},
        {256 + 2, 48, "abcd", "(abcd) Tj"},  // a combination places left and does not fit
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        std::string text = c.text;
        dw_.DrawTextLine(0, 0, c.width, text, 0, c.flags, false);
        EXPECT_EQ(Items(dw_.Since(mark))[4], c.shown) << c.flags << " " << c.width;
        // Only operators around the string change the scaling; the member itself stays 80.
        EXPECT_EQ(dw_.text_.HorizontalScaling, 80);
    }
}

// Alignment 2 puts the line at 10 + 100 - (12 + 5) = 93, and the 5-point indent then moves it to
// 98.
TEST_F(TextLine, IndentShiftsTheLine) {
    dw_.SetFont("Courier", 10);
    std::string text = "ab";
    dw_.DrawTextLine(10, 0, 100, text, 5, 2, false);
    // Right alignment of 12 + 5 in 100, then moved by the indent.
    EXPECT_EQ(Items(dw_.Content())[3], "1 0 0 -1 98 0 Tm");
}

// Style bits 4, 8 and 16 each draw one line after ET, all inside one q ... Q with a 1-point width
// and the origin moved to the text position. At 16 points "ab" is 19.2 wide, and bit 16 alone
// gives the line at -4.8.
TEST_F(TextLine, DecorationsInOneSavedStateAfterTheText) {
    dw_.SetFont("Courier", 16, 4 | 8 | 16);
    dw_.DrawText(10, 20, "ab");
    const auto items = Items(dw_.Content());
    // Items 0 to 5 are the colour and text operators, so the decorations start at item 6.
    const std::vector<std::string> tail(items.begin() + 6, items.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "q", "1 w ", "1 0 0 1 10 20 cm", "0 2 m 19.2 2 l S",
                        "0 -12.8 m 19.2 -12.8 l S", "0 -4.8 m 19.2 -4.8 l S", "Q", "1 1 1 rg"}));

    dw_.SetColorLine("#FF0000");
    dw_.SetFont("Courier", 16, 16);
    const auto mark = dw_.Mark();
    dw_.DrawText(10, 20, "ab");
    const auto strike = Items(dw_.Since(mark));
    EXPECT_EQ(strike[6], "q");
    EXPECT_EQ(strike[7], "0 0 0 RG");  // the text colour strokes the lines
    EXPECT_EQ(strike[10], "0 -4.8 m 19.2 -4.8 l S");
    EXPECT_EQ(strike[11], "Q");
}

// At scale 3 the current point is kept in points. After a line of width 0 with flag 1, X is the
// start plus the 24-point width and Y is the start. With the last argument true, X returns to 0
// and Y moves down by 11.33 times LineSpacing.
TEST_F(TextLine, CurrentPointAfterALineAndAfterANewLine) {
    dw_.SetScale(3);
    dw_.SetFont("Courier", 10);
    const float k = 28.346457f;
    std::string text = "abcd";
    dw_.DrawTextLine(1, 2, 0, text, 0, 1, false);
    EXPECT_FLOAT_EQ(dw_.geo_.CurrentX, (24 / k + 1) * k);
    EXPECT_FLOAT_EQ(dw_.geo_.CurrentY, 2 * k);
    dw_.text_.LineSpacing = 1.5f;
    dw_.DrawTextLine(1, 2, 0, text, 0, 1, true);
    EXPECT_EQ(dw_.geo_.CurrentX, 0);
    EXPECT_FLOAT_EQ(dw_.geo_.CurrentY, 2 * k + 11.33f * 1.5f);
}

// After EndPage no page is open, so nothing is written. X still advances to 5 + 24 = 29, and the
// box is still recorded.
TEST_F(TextLine, NothingOpenDropsTheOperatorsButMovesThePoint) {
    dw_.SetFont("Courier", 10);
    dw_.EndPage();
    dw_.DrawText(5, 7, "abcd");
    EXPECT_FLOAT_EQ(dw_.GetX(), 29);
    EXPECT_FLOAT_EQ(dw_.gfx_.LastBox.X2, 29);
}

// With no font set, both calls throw kErrSubscript before touching the text or the stream, so the
// justified string keeps its doubled blank.
TEST_F(TextLine, FailuresReachTheCallerBeforeAnythingIsWritten) {
    EXPECT_THROW(dw_.DrawText(0, 0, "x"), DocwrightError);
    std::string justified = "a  b";
    EXPECT_THROW(dw_.DrawTextLine(0, 0, 10, justified, 0, 64, false), DocwrightError);
    EXPECT_EQ(justified, "a  b");
    EXPECT_EQ(dw_.Content(), "");
    try {
        dw_.DrawText(0, 0, "x");
    } catch (const DocwrightError& e) {
        EXPECT_EQ(e.number(), platform::kErrSubscript);
    }
    dw_.SetFont("Arial");
    // 32767 bytes is the longest text accepted. One byte more makes both drawing and measuring
    // throw kErrOverflow, and still nothing is written.
    const std::string longest(32767, 'a');
    EXPECT_GT(dw_.GetTextWidth(longest), 0);
    const std::string tooLong(32768, 'a');
    try {
        dw_.DrawText(0, 0, tooLong);
        ADD_FAILURE() << "no error";
    } catch (const DocwrightError& e) {
        EXPECT_EQ(e.number(), platform::kErrOverflow);
    }
    EXPECT_THROW(dw_.GetTextWidth(tooLong), DocwrightError);
    EXPECT_EQ(dw_.Content(), "");
}

// ---- Measurement ----

using TextMeasure = ContentTest;

// Word spacing is added once per blank and character spacing once per character, giving 18 + 2 + 3
// = 23. The 50 percent scaling then halves this to 11.5.
TEST_F(TextMeasure, WidthsFollowSizeSpacingScalingAndUnits) {
    EXPECT_EQ(dw_.GetTextWidth("abc"), 0);  // no font yet
    EXPECT_EQ(dw_.GetTextHeight(), 0);
    dw_.SetFont("Courier", 10);
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), 18);
    EXPECT_FLOAT_EQ(dw_.GetTextHeight(), 11.33f);
    dw_.text_.WordSpacing = 2;
    dw_.text_.CharSpacing = 1;
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), 18 + 2 + 3);
    dw_.text_.HorizontalScaling = 50;
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), 11.5f);
    // SetScale(255, 2) makes a user unit 2 points, which halves both width and height.
    // TextRunWidth measures with the font at the given index and size, so 20 points gives 36 for
    // "a b". It returns 0 for index 0 or for an index that holds no font.
    dw_.SetScale(255, 2);
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), 5.75f);
    EXPECT_FLOAT_EQ(dw_.GetTextHeight(), 5.665f);
    EXPECT_FLOAT_EQ(dw_.TextRunWidth("a b", 1, 20), (36 + 2 + 3) * 0.5f / 2);
    EXPECT_EQ(dw_.TextRunWidth("a b", 0, 20), 0);
    EXPECT_EQ(dw_.TextRunWidth("a b", 2, 20), 0);  // not registered
}

// At 1000 points a width in thousandths of an em equals its width in points, so the sum is
// compared with the table directly.
TEST_F(TextMeasure, ArialWidthsByteCodes) {
    dw_.SetFont("Arial", 1000);
    // Widths of the Western table: a byte above 127 is measured by its own code.
    const auto& w = dw_.fonts_.Fonts[1].Widths;
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("\xE8W"), static_cast<float>(w[0xE8] + w['W']));
}

// BeginPage sets both spacings to 0, scaling to 100 and line spacing to 1, whatever values they
// held before.
TEST_F(TextLine, BeginPageResetsTheTextStateMeasuredWith) {
    dw_.text_.CharSpacing = dw_.text_.WordSpacing = 3;
    dw_.text_.HorizontalScaling = 50;
    dw_.text_.LineSpacing = 2;
    dw_.BeginPage();
    EXPECT_EQ(dw_.text_.CharSpacing, 0);
    EXPECT_EQ(dw_.text_.WordSpacing, 0);
    EXPECT_EQ(dw_.text_.HorizontalScaling, 100);
    EXPECT_EQ(dw_.text_.LineSpacing, 1);
}
