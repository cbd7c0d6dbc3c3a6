// Rich text: the tag table, runs and their fonts, line metrics, backgrounds and placement.
#include <gtest/gtest.h>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;

namespace {

using Strings = std::vector<std::string>;

// The font, size and text of every text object in a content text: "font size | text".
Strings Runs(const std::string& content) {
    Strings out;
    const auto items = Items(content);
    for (std::size_t i = 0; i + 3 < items.size(); ++i) {
        if (items[i] != "BT") continue;
        std::string tf = items[i + 1];
        tf = tf.substr(tf.find('+') + 1);
        tf.resize(tf.size() - 4);  // " Tf "
        const std::string& tj = items[i + 3];
        out.push_back(tf + " | " + tj.substr(1, tj.size() - 5));
    }
    return out;
}

// The x and y of every text object in a content text: "x y".
Strings Positions(const std::string& content) {
    Strings out;
    for (const auto& it : Items(content))
        if (it.starts_with("1 0 0 -1 ") && it.ends_with(" Tm")) out.push_back(it.substr(9, it.size() - 12));
    return out;
}

}  // namespace

using RichText = ContentTest;

TEST_F(RichText, TagTableKeepsNumbersAndReplacesSettings) {
    dw_.SetTextTag("b", "", 0, 1, 0, "Red");
    dw_.SetTextTag("B");
    ASSERT_EQ(dw_.tags_.TextTagCount, 2);
    EXPECT_EQ(dw_.tags_.TextTags[1].FontColor, "#1 0 0");
    // A redefinition keeps the number and nothing of the old settings.
    dw_.SetTextTag("b", "Courier", 12, -1, 238, "", "%50");
    EXPECT_EQ(dw_.tags_.TextTagCount, 2);
    const auto& b = dw_.tags_.TextTags[1];
    EXPECT_EQ(b.FontFamily, "Courier");
    EXPECT_EQ(b.FontColor, "");
    EXPECT_EQ(b.BackColor, "%0.5");
    EXPECT_EQ(b.Encoding, 238);
    // Tags outlive documents; an empty name clears the table, and the next tag is number 1.
    dw_.Abort();
    EXPECT_EQ(dw_.tags_.TextTagCount, 2);
    dw_.SetTextTag();
    EXPECT_EQ(dw_.tags_.TextTagCount, 0);
    dw_.SetTextTag("i", "", 0, 2);
    EXPECT_EQ(dw_.tags_.TextTagCount, 1);
    EXPECT_EQ(dw_.tags_.TextTags[1].Name, "i");
    EXPECT_EQ(dw_.tags_.TextTags[2].Name, "");
}

TEST_F(RichText, TagTableHoldsTwoHundredFiftyFiveTags) {
    for (int i = 1; i <= 256; ++i) dw_.SetTextTag("t" + std::to_string(i), "", 0, i);
    EXPECT_EQ(dw_.tags_.TextTagCount, 255);
    dw_.SetTextTag("t7", "", 0, 64);
    EXPECT_EQ(dw_.tags_.TextTags[7].FontStyle, 64);
    EXPECT_EQ(dw_.tags_.TextTagCount, 255);
}

TEST_F(RichText, NestedTagsSelectTheirFonts) {
    dw_.SetTextTag("b", "", 0, 1);
    dw_.SetTextTag("i", "", 0, 2);
    dw_.SetTextTag("big", "Courier New", 20);
    dw_.SetFont("Arial", 10);
    dw_.SetColorFill();  // no backgrounds
    const auto mark = dw_.Mark();
    dw_.DrawTextRich(0, 0, 500, 100, "a <b>b <i>c</i> d</b> <big>e<i>f</i></big> g");
    // A blank after a closing tag belongs to the run before it; a closing tag stores its run
    // even when only that blank is left.
    EXPECT_EQ(Runs(dw_.Since(mark)),
              (Strings{"Arial 10 | a ", "Arial,Bold 10 | b ", "Arial,BoldItalic 10 | c ",
                       "Arial,Bold 10 | d ", "CourierNew 20 | e", "CourierNew,Italic 20 | f",
                       "CourierNew 20 |  ", "Arial 10 | g"}));
    // The current font and colours are the base ones again.
    EXPECT_EQ(dw_.fonts_.FontName, "Arial");
    EXPECT_FLOAT_EQ(dw_.fonts_.FontSize, 10);
}

TEST_F(RichText, LineMetricsAndBackgrounds) {
    dw_.SetFont("Arial", 10);  // height 1221, descent -221
    dw_.SetBoxStyle(1.5f);
    dw_.SetPrecision(4);
    const auto mark = dw_.Mark();
    dw_.DrawTextRich(0, 0, 20, 0, "aaa bbb");
    // Line 1 takes no line spacing: its baseline is 10 below the top; line 2 starts 12.21 below
    // the top and carries the spacing above its baseline: 12.21 + 18.315 - 2.21.
    EXPECT_EQ(Positions(dw_.Since(mark)), (Strings{"0 10", "0 28.315"}));
    EXPECT_EQ(Runs(dw_.Since(mark)), (Strings{"Arial 10 | aaa", "Arial 10 | bbb"}));
    // With the reset colours every run stands on a rectangle of the fill colour, from a quarter
    // line below the baseline to three quarters above it.
    const auto items = Items(dw_.Since(mark));
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0], "1 1 1 rg");
    EXPECT_EQ(items[1], "0 13.0525 16.68 -12.21 re");
    EXPECT_EQ(items[2], "f*");
    EXPECT_EQ(items[3], "1 1 1 rg");
    EXPECT_FLOAT_EQ(dw_.GetY(), 12.21f + 18.315f);
}

TEST_F(RichText, TheTallestRunSetsTheLineHeight) {
    dw_.SetTextTag("big", "", 20);
    dw_.SetFont("Arial", 10);
    dw_.SetColorFill();
    for (const char* text : {"<big>A</big> b", "a <big>B</big>", "a <big>B</big> c"}) {
        const auto mark = dw_.Mark();
        dw_.DrawTextRich(0, 0, 500, 0, text);
        for (const auto& p : Positions(dw_.Since(mark))) EXPECT_TRUE(p.ends_with(" 20")) << text << p;
        // The line's full height is the big run's: 24.42.
        EXPECT_FLOAT_EQ(dw_.GetY(), 24.42f) << text;
    }
}

TEST_F(RichText, JustifiedLinesFillTheWidthButParagraphEnds) {
    dw_.SetFont("Courier", 10);  // 6 points a character, ascent 8.33, descent 3
    dw_.SetColorFill();
    const auto mark = dw_.Mark();
    dw_.DrawTextRich(0, 0, 60, 0, "aa bb cc dd", 64);
    // "aa bb cc" is 48 wide: its two gaps share 12; "dd" ends the paragraph and stays left.
    EXPECT_EQ(Positions(dw_.Since(mark)), (Strings{"0 8.33", "24 8.33", "48 8.33", "0 19.66"}));
    const auto mark2 = dw_.Mark();
    dw_.DrawTextRich(0, 0, 60, 0, "aa bb cc dd", 2);
    EXPECT_EQ(Positions(dw_.Since(mark2)), (Strings{"12 8.33", "30 8.33", "48 8.33", "48 19.66"}));
}

TEST_F(RichText, LinesThatDoNotFitTheBoxAreLeftOut) {
    dw_.SetFont("Courier", 10);
    dw_.SetColorFill();
    const struct {
        float height;
        int align;
        Strings positions;
        float y;
    } cases[] = {
        // The second line's descent ends exactly on the bottom edge: drawn.
        {22.66f, 9, {"0 8.33", "0 19.66"}, 22.66f},
        // A little less: left out, and the current point is its baseline.
        {22.6f, 9, {"0 8.33"}, 19.66f},
        // Bottom: the last line's descent on the bottom edge; middle: the block centred.
        {100, 16, {"0 85.67", "0 97"}, 100},
        {100, 32, {"0 47", "0 58.33"}, 61.33f},
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.DrawTextRich(0, 0, 40, c.height, "aaaa bbbb", c.align);
        EXPECT_EQ(Positions(dw_.Since(mark)), c.positions) << c.height << " " << c.align;
        EXPECT_NEAR(dw_.GetY(), c.y, 1e-3) << c.height << " " << c.align;
    }
}

TEST_F(RichText, MarkupThatIsNoTagIsText) {
    dw_.SetTextTag("b", "", 0, 1);
    dw_.SetFont("Courier", 10);
    dw_.SetColorFill();
    const auto mark = dw_.Mark();
    // Codes 1 and 2 are dropped, closing tags with nothing open are ignored, unknown tags are
    // text, and a tag that is never closed lasts to the end.
    dw_.DrawTextRich(0, 0, 500, 0, std::string("x\1y\2 </b></b>z <u>w</u> <b>v"));
    EXPECT_EQ(Runs(dw_.Since(mark)), (Strings{"CourierNew 10 | xy ", "CourierNew 10 | z ",
                                               "CourierNew 10 | <u>w</u> ", "CourierNew,Bold 10 | v"}));
}

TEST_F(RichText, IndentationContinuationAndFrame) {
    dw_.SetFont("Courier", 10);
    dw_.SetColorFill();
    dw_.SetBoxStyle(1, 12, 2, 3, 4, 5);
    auto mark = dw_.Mark();
    dw_.DrawTextRich(10, 20, 100, 0, std::string("\0ab\r\ncd", 7), 9, 0);
    auto items = Items(dw_.Since(mark));
    // Height 0: the frame holds the paddings and the two lines.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0], "10 20 100 30.66 re");
    EXPECT_EQ(items[1], "S");
    EXPECT_EQ(Positions(dw_.Since(mark)), (Strings{"12 31.33", "24 42.66"}));
    EXPECT_FLOAT_EQ(dw_.GetY(), 50.66f);
    // Blank texts draw nothing and keep the current point.
    mark = dw_.Mark();
    dw_.DrawTextRich(10, 20, 100, 0, "   ", 9, 0);
    dw_.DrawTextRich(10, 20, 100, 0, "", 9, 0);
    EXPECT_EQ(dw_.Since(mark), "");
    EXPECT_FLOAT_EQ(dw_.GetY(), 50.66f);
    EXPECT_TRUE(dw_.rich_.RichLines.empty());
}

TEST_F(RichText, NoFontFails) {
    EXPECT_THROW(dw_.DrawTextRich(0, 0, 100, 0, "a"), DocwrightError);
    EXPECT_EQ(dw_.Content(), "");
}
