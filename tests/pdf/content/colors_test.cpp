/*
 * Checks how colour and line-style setters turn text arguments into page-content operators and
 * into the remembered graphics state. Each test takes a mark at the content's length, makes a call
 * and compares what follows the mark, as CR-led items, with the expected PDF operators.
 */
#include <gtest/gtest.h>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;
using Strings = std::vector<std::string>;

using Colours = ContentTest;

TEST_F(Colours, OperatorsOfEachSpecification) {
    // The resource prefix comes before every pattern name written by scn or SCN.
    const std::string p = dw_.Prefix();
    const struct {
        const char *color, *alternate;
        std::string fill, stroke;
    } cases[] = {
        {"#1 0 0", "", "1 0 0 rg", "1 0 0 RG"},
        {"%0.5", "", "0.5 g", "0.5 G"},
        {"@0 0 0 1", "", "0 0 0 1 k", "0 0 0 1 K"},
        {"STRIPES", "#1 0 0", "/CS-RGB cs 1 0 0 /" + p + "STRIPES scn",
         "/CS-RGB CS 1 0 0 /" + p + "STRIPES SCN"},
        {"STRIPES", "@0 1 0 0", "/CS-CMYK cs 0 1 0 0 /" + p + "STRIPES scn",
         "/CS-CMYK CS 0 1 0 0 /" + p + "STRIPES SCN"},
        {"STRIPES", "%0.2", "/CS-GRAY cs 0.2 /" + p + "STRIPES scn",
         "/CS-GRAY CS 0.2 /" + p + "STRIPES SCN"},
        {"STRIPES", "", "/Pattern cs /" + p + "STRIPES scn", "/Pattern CS /" + p + "STRIPES SCN"},
        // A pattern alias with delimiters and blanks stays one name.
        {"MY (STRIPES)/X", "", "/Pattern cs /" + p + "MY#20#28STRIPES#29#2FX scn",
         "/Pattern CS /" + p + "MY#20#28STRIPES#29#2FX SCN"},
    };
    // Fill and stroke are each checked from a fresh mark, so each call must write exactly one
    // CR-led item.
    for (const auto& c : cases) {
        auto mark = dw_.Mark();
        dw_.FillColorOp(c.color, c.alternate);
        EXPECT_EQ(dw_.Since(mark), "\r" + c.fill);
        mark = dw_.Mark();
        dw_.StrokeColorOp(c.color, c.alternate);
        EXPECT_EQ(dw_.Since(mark), "\r" + c.stroke);
    }
    const auto mark = dw_.Mark();
    // An empty colour writes nothing and only raises the no-fill and no-stroke flags.
    dw_.FillColorOp("", "");
    dw_.StrokeColorOp("", "");
    EXPECT_EQ(dw_.Since(mark), "");
    EXPECT_TRUE(dw_.gfx_.NoFill);
    EXPECT_TRUE(dw_.gfx_.NoStroke);
}

TEST_F(Colours, AliasesThatLookLikeColoursAreNeverWrittenAsComponents) {
    // A leading blank makes the rest a pattern alias; an alias cannot be the alternate colour.
    const std::string p = dw_.Prefix();
    const struct {
        const char* caller;
        std::string fill;
    } cases[] = {
        {" #FF0000", "/Pattern cs /" + p + "#23FF0000 scn"},
        {" @0;0;0;100", "/Pattern cs /" + p + "@0;0;0;100 scn"},
        {"Stripes|Dots", "/Pattern cs /" + p + "STRIPES scn"},
        // The alternate is trimmed before it is parsed: a device colour under the pattern.
        {"Stripes| #00FF00", "/CS-RGB cs 0 1 0 /" + p + "STRIPES scn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caller);
        const auto mark = dw_.Mark();
        dw_.SetColorFill(c.caller);
        EXPECT_EQ(dw_.Since(mark), "\r" + c.fill);
    }
}

TEST_F(Colours, SettersRememberAndWrite) {
    // Hex bytes are stored as components from 0 to 1, so #FF0000 is kept as '#1 0 0'.
    dw_.SetColorFill("#FF0000");
    // With no argument the fill is switched off: nothing is written, and the stored colour stays
    // for a later fill.
    dw_.SetColorFill();
    EXPECT_EQ(Items(dw_.Content()), (Strings{"1 0 0 rg"}));
    EXPECT_TRUE(dw_.gfx_.NoFill);
    EXPECT_EQ(dw_.gfx_.FillColor, "#1 0 0");

    dw_.SetColorLine("#00FF00");
    EXPECT_EQ(Items(dw_.Content()).back(), "0 1 0 RG");
    EXPECT_EQ(dw_.gfx_.LineColor, "#0 1 0");
    dw_.SetColorLine();
    EXPECT_TRUE(dw_.gfx_.NoStroke);
    EXPECT_EQ(dw_.gfx_.LineColor, "#0 1 0");

    // The mark shows that none of the three text-colour calls below writes any content.
    const auto mark = dw_.Mark();
    dw_.SetColorText("#0000FF");
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 0 1");
    dw_.SetColorText();
    EXPECT_TRUE(dw_.gfx_.NoTextColor);
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 0 1");
    // A colour name is accepted too, and it clears the no-text-colour flag.
    dw_.SetColorText("Black");
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 0 0");
    EXPECT_FALSE(dw_.gfx_.NoTextColor);
    EXPECT_EQ(dw_.Since(mark), "");  // the text colour is applied around text lines only
}

TEST_F(Colours, PatternAliasKeepsItsAlternate) {
    // The alias is upper-cased, and the alternate after the bar is stored normalized beside it.
    dw_.SetColorFill("stripes|#FF0000");
    EXPECT_EQ(dw_.gfx_.FillColor, "STRIPES");
    EXPECT_EQ(dw_.gfx_.FillColorAlt, "#1 0 0");
    EXPECT_EQ(Items(dw_.Content()).back(), "/CS-RGB cs 1 0 0 /" + dw_.Prefix() + "STRIPES scn");
    // An alias with no bar leaves the alternate empty.
    dw_.SetColorText("dots");
    EXPECT_EQ(dw_.gfx_.TextColor, "DOTS");
    EXPECT_EQ(dw_.gfx_.TextColorAlt, "");
}

TEST_F(Colours, LockedColoursIgnoreEverySetter) {
    // With the lock set, nothing is written or stored: the white fill and the black line and text
    // stay, and NoFill is not raised.
    dw_.content_.ColorLocked = true;
    dw_.SetColorFill("#FF0000");
    dw_.SetColorLine("#FF0000");
    dw_.SetColorText("#FF0000");
    dw_.SetColorFill();
    dw_.FillColorOp("#1 0 0", "");
    EXPECT_EQ(dw_.Content(), "");
    EXPECT_EQ(dw_.gfx_.FillColor, "#1 1 1");
    EXPECT_EQ(dw_.gfx_.LineColor, "#0 0 0");
    EXPECT_EQ(dw_.gfx_.TextColor, "#0 0 0");
    EXPECT_FALSE(dw_.gfx_.NoFill);
}

using LineStyles = ContentTest;

TEST_F(LineStyles, DashPatterns) {
    // At scale 3 one unit is 28.346 points, so '3;1' with phase 2 gives 85.039, 28.346 and 56.693.
    dw_.SetScale(3);
    const struct {
        const char* pattern;
        float phase;
        const char* op;
    } cases[] = {
        {" dash ", 0, "[2.835 ] 0 d"},
        {"DOT", 1, "[1.417 ] 28.346 d"},
        {"DashDot", 0, "[2.835 1.417 1.417 1.417 ] 0 d"},
        {"DASHDOTDOT", 0, "[2.835 1.417 1.417 1.417 1.417 1.417 ] 0 d"},
        {"SOLID", 5, "[ ] 0 d"},
        {"", 5, "[ ] 0 d"},
        {"3;1", 2, "[85.039 28.346 ] 56.693 d"},
        {"x;-1;2.5cm", 0, "[0 -28.346 70.866 ] 0 d"},
        {" 1 . 5 ; +.5", 0, "[42.52 14.173 ] 0 d"},
    };
    // Named patterns keep fixed point lengths whatever the scale, but their phase is still scaled.
    // An unreadable numeric entry reads as 0, '2.5cm' reads as 2.5, and blanks inside a number are
    // dropped.
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.SetDash(c.pattern, c.phase);
        EXPECT_EQ(dw_.Since(mark), std::string("\r") + c.op) << c.pattern;
    }
}

TEST_F(LineStyles, CapJoinAndMiterLimit) {
    const struct {
        int style;
        float miter;
        Strings items;
    } cases[] = {
        {34, 0, {"1 J", "1 j"}},
        {0, 0.5f, {"0 J", "0 j"}},
        {64 + 4, 10, {"2 J", "2 j", "10 M"}},
        {16 + 1, 1, {"0 J", "0 j", "1 M"}},
        {48 + 3, 0, {"2 J", "2 j"}},
        {80 + 5, 0, {"2 J", "2 j"}},
        {96 + 6, 0, {"3 J", "3 j"}},
        {112 + 7, 0, {"4 J", "4 j"}},
    };
    // In these cases only a miter limit of 1 or more adds an M item; limits of 0 and 0.5 leave it
    // out.
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.SetLineStyle(c.style, c.miter);
        EXPECT_EQ(Items(dw_.Since(mark)), c.items) << c.style;
    }
}

TEST_F(LineStyles, LineWidthInPoints) {
    // A negative width writes nothing and is stored as 0, yet the SetLineWidth(0) that follows
    // still writes '0 w'.
    dw_.SetLineWidth(-1);
    EXPECT_EQ(dw_.Content(), "");
    EXPECT_EQ(dw_.gfx_.LineWidth, 0);
    dw_.SetLineWidth(0);
    // The width is kept in points, so 0.5 at scale 3 becomes 14.173.
    dw_.SetScale(3);
    dw_.SetLineWidth(0.5f);
    EXPECT_EQ(Items(dw_.Content()), (Strings{"0 w", "14.173 w"}));
    EXPECT_FLOAT_EQ(dw_.gfx_.LineWidth, 0.5f * 28.346457f);
}
