/*
 * Tests local coordinate spaces and the graphics state stack. BeginSpace saves state with "q" and
 * appends only the matrices needed; EndSpace writes "Q", then writes colours and line width again.
 * PushState and PopState save and restore the same way without a space. Checks read the appended
 * items and the gfx_, fonts_ and geo_ fields, fixing what is saved (current point, font, scale
 * factor, colours, width), what is rewritten and what Abort resets.
 */
#include <gtest/gtest.h>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;
using Strings = std::vector<std::string>;

using LocalSpace = ContentTest;

// At scale 3 each unit is 28.346 points, so the move 1.5, 27 becomes 42.52, 765.354. The 90° turn
// is its own matrix, and inside the space the current point is 0, 0.
TEST_F(LocalSpace, MarginSpaceMovesThenTurnsAndEndRestores) {
    dw_.SetScale(3);
    dw_.SetFont("CourierNew", 9, 1);
    dw_.SetXY(4, 5);
    dw_.BeginSpace(1.5f, 27, 1, 1, 90);
    EXPECT_EQ(Items(dw_.Content()), (Strings{"q", "1 0 0 1 42.52 765.354 cm", "0 -1 1 0 0 0 cm"}));
    EXPECT_EQ(dw_.GetX(), 0);
    EXPECT_EQ(dw_.GetY(), 0);
    dw_.SetFont("Arial", 12, 2);
    const auto mark = dw_.Mark();
    dw_.EndSpace();
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"Q", "0 0 0 RG", "1 1 1 rg", "0 w"}));
    EXPECT_FLOAT_EQ(dw_.GetX(), 4);
    EXPECT_FLOAT_EQ(dw_.GetY(), 5);
    EXPECT_EQ(dw_.fonts_.FontName, "CourierNew,Bold");
    EXPECT_EQ(dw_.fonts_.FontSize, 9);
    EXPECT_EQ(dw_.fonts_.FontCount, 2);  // the font of the space stays registered
    EXPECT_EQ(dw_.gfx_.StateDepth, 0);
}

// Translation and scaling share one matrix and rotation gets another. An identity matrix is left
// out, 360° counts as no turn, a zero scale is still written, and 45° rounds to 0.707.
TEST_F(LocalSpace, OnlyTheNeededMatricesAreWritten) {
    const struct {
        float x, y, sx, sy, angle;
        Strings items;
    } cases[] = {
        {0, 0, 1, 1, 0, {"q"}},
        {0, 0, 1, 1, 45, {"q", "0.707 -0.707 0.707 0.707 0 0 cm"}},
        {0, 0, 1, 1, 360, {"q"}},
        {2, 0, 2, 0.5f, 0, {"q", "2 0 0 0.5 2 0 cm"}},
        {0, 0, 0, 1, 0, {"q", "0 0 0 1 0 0 cm"}},
    };
    dw_.SetFont("Arial");
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.BeginSpace(c.x, c.y, c.sx, c.sy, c.angle);
        EXPECT_EQ(Items(dw_.Since(mark)), c.items) << c.x << " " << c.angle;
        dw_.EndSpace();
    }
}

// Whole turns and angles within 0.4° of one write nothing; a 30° skew writes tan 30 = 0.577. The
// final translation resets the current point to 0, 0.
TEST_F(LocalSpace, AxisTransformations) {
    dw_.SetScale(3);
    const struct {
        void (*call)(contenttest::ContentDocwright&);
        const char* item;  // empty: nothing appended
    } cases[] = {
        {[](auto& d) { d.AxisRotation(360); }, ""},
        {[](auto& d) { d.AxisRotation(720); }, ""},
        {[](auto& d) { d.AxisRotation(0.4f); }, ""},
        {[](auto& d) { d.AxisRotation(359.6f); }, ""},
        {[](auto& d) { d.AxisRotation(-360); }, ""},
        {[](auto& d) { d.AxisRotation(-90); }, "0 1 -1 0 0 0 cm"},
        {[](auto& d) { d.AxisRotation(180); }, "-1 0 0 -1 0 0 cm"},
        {[](auto& d) { d.AxisScaling(2, 0); }, "2 0 0 0 0 0 cm"},
        {[](auto& d) { d.AxisSkewing(45, 0); }, "1 1 0 1 0 0 cm"},
        {[](auto& d) { d.AxisSkewing(0, 30); }, "1 0 0.577 1 0 0 cm"},
        {[](auto& d) { d.AxisTranslation(1, 2); }, "1 0 0 1 28.346 56.693 cm"},
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        c.call(dw_);
        EXPECT_EQ(dw_.Since(mark), *c.item ? std::string("\r") + c.item : "") << c.item;
    }
    dw_.SetXY(3, 3);
    dw_.AxisTranslation(1, 1);
    EXPECT_EQ(dw_.GetX(), 0);
    EXPECT_EQ(dw_.GetY(), 0);
}

// Each EndSpace brings back the x saved at its level, newest first. An unmatched EndSpace still
// writes "Q" while the depth stays 0.
TEST_F(LocalSpace, SpacesNestAndTheStackGrows) {
    dw_.SetFont("Arial");
    for (int i = 1; i <= 25; ++i) {
        dw_.SetXY(static_cast<float>(i), 0);
        dw_.BeginSpace(1, 0);
    }
    EXPECT_EQ(dw_.gfx_.StateDepth, 25);
    for (int i = 25; i >= 1; --i) {
        dw_.EndSpace();
        EXPECT_FLOAT_EQ(dw_.GetX(), static_cast<float>(i));
    }
    EXPECT_EQ(dw_.gfx_.StateDepth, 0);
    const auto mark = dw_.Mark();
    dw_.EndSpace();  // nothing saved: only the closing operator
    EXPECT_EQ(dw_.Since(mark), "\rQ");
    EXPECT_EQ(dw_.gfx_.StateDepth, 0);
}

// BeginSpace saves the scale factor, so EndSpace undoes a SetScale made inside; 28.346457 is scale
// 3's factor.
TEST_F(LocalSpace, ScaleFactorComesBack) {
    dw_.SetFont("Arial");
    dw_.SetScale(3);
    dw_.BeginSpace();
    dw_.SetScale(1);
    dw_.EndSpace();
    EXPECT_FLOAT_EQ(dw_.geo_.ScaleFactor, 28.346457f);
}

using StateStack = ContentTest;

// Line colour, fill ("%25" returns as "0.75 g") and width are written again as operators, while
// text colour and font come back in fields only.
TEST_F(StateStack, PopRestoresColoursWidthAndFont) {
    dw_.SetFont("Times", 11, 1, 238);
    dw_.SetColorLine("#FF0000");
    dw_.SetColorFill("%25");
    dw_.SetColorText("#00FF00");
    dw_.SetLineWidth(2);
    dw_.PushState();
    dw_.SetColorLine("#0000FF");
    dw_.SetColorFill("#0000FF");
    dw_.SetColorText("#0000FF");
    dw_.SetLineWidth(5);
    dw_.SetFont("Courier", 20);
    const auto mark = dw_.Mark();
    dw_.PopState();
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"1 0 0 RG", "0.75 g", "2 w"}));
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 1 0");
    EXPECT_EQ(dw_.fonts_.FontName, "TimesNewRoman,Bold-238");
    EXPECT_EQ(dw_.fonts_.FontSize, 11);
    EXPECT_EQ(dw_.fonts_.FontEncoding, 238);
    EXPECT_EQ(dw_.gfx_.LineWidth, 2);
}

// With ColorLocked, the fill field is restored but only the width is written.
TEST_F(StateStack, LockedColoursAreRestoredWithoutOperators) {
    dw_.SetFont("Arial");
    dw_.PushState();
    dw_.SetColorFill("#FF0000");
    dw_.content_.ColorLocked = true;
    const auto mark = dw_.Mark();
    dw_.PopState();
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"0 w"}));
    EXPECT_EQ(dw_.gfx_.FillColor, "#1 1 1");
}

// After SetColorFill() turns fill off with the colour kept, a push and pop writes the colour and
// clears NoFill. Only with empty colour strings do NoFill and NoStroke survive, and then only the
// width is written.
TEST_F(StateStack, NoFillComesBackOnlyWithoutAColour) {
    dw_.SetFont("Arial");
    dw_.SetColorFill();  // no fill, colour kept
    dw_.PushState();
    dw_.PopState();
    EXPECT_FALSE(dw_.gfx_.NoFill);  // writing the colour switched it on again
    dw_.gfx_.FillColor.clear();
    dw_.gfx_.NoFill = true;
    dw_.gfx_.LineColor.clear();
    dw_.gfx_.NoStroke = true;
    const auto mark = dw_.Mark();
    dw_.PushState();
    dw_.PopState();
    EXPECT_TRUE(dw_.gfx_.NoFill);
    EXPECT_TRUE(dw_.gfx_.NoStroke);
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"0 w"}));
}

// Saving with no font selected registers the empty family, measured as Arial at size 10, so the
// pop has a font to restore.
TEST_F(StateStack, StateSavedBeforeAnyFontRegistersTheEmptyFamily) {
    dw_.PushState();
    dw_.PopState();
    EXPECT_EQ(dw_.fonts_.FontCount, 1);
    EXPECT_EQ(dw_.fonts_.FontName, "");
    EXPECT_EQ(dw_.fonts_.FontSize, 10);
    EXPECT_EQ(dw_.fonts_.Fonts[1].Name, "Arial");
    dw_.EndDoc();
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

// Abort resets fill, line and text colours, clears NoTextColor and empties the stack, but keeps
// TextColorAlt and the line width.
TEST_F(StateStack, AbortResetsColoursAndTheStackButKeepsAlternatesAndWidth) {
    dw_.SetFont("Arial");
    dw_.SetColorFill("#FF0000");
    dw_.SetColorText();
    dw_.SetLineWidth(3);
    dw_.gfx_.TextColorAlt = "#1 0 0";
    dw_.BeginSpace();
    dw_.Abort();
    EXPECT_EQ(dw_.gfx_.FillColor, "#1 1 1");
    EXPECT_EQ(dw_.gfx_.LineColor, "#0 0 0");
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 0 0");
    EXPECT_FALSE(dw_.gfx_.NoTextColor);
    EXPECT_EQ(dw_.gfx_.TextColorAlt, "#1 0 0");
    EXPECT_EQ(dw_.gfx_.LineWidth, 3);
    EXPECT_EQ(dw_.gfx_.StateDepth, 0);
}
