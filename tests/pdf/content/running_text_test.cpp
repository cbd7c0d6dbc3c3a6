// Text state setters, running text and circular text, read back from the page content.
#include <gtest/gtest.h>

#include <cmath>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;

using RunningText = ContentTest;

TEST_F(RunningText, SettersWriteTheirOperatorAndChangeLaterMeasures) {
    dw_.SetFont("Courier", 10);  // every character 6 points wide
    ASSERT_FLOAT_EQ(dw_.GetTextWidth("a b"), 18);
    const struct {
        void (Docwright::*set)(float);
        float value;
        const char* item;
        float width;  // of "a b" afterwards, the earlier setters still in force
    } cases[] = {
        {&Docwright::SetWordSpacing, 2, "2 Tw", 20},
        {&Docwright::SetCharSpacing, 0.5f, "0.5 Tc", 21.5f},
        {&Docwright::SetTextHorizontalScaling, 50, "50 Tz", 10.75f},
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        (dw_.*c.set)(c.value);
        EXPECT_EQ(Items(dw_.Since(mark)), std::vector<std::string>{c.item});
        EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), c.width) << c.item;
    }
    // The values are points and percent whatever the user unit.
    dw_.SetScale(3);
    const auto mark = dw_.Mark();
    dw_.SetWordSpacing(1.5f);
    EXPECT_EQ(Items(dw_.Since(mark)), std::vector<std::string>{"1.5 Tw"});
    // A new page starts from the default text state.
    dw_.BeginPage();
    dw_.SetScale(0);
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("a b"), 18);
}

TEST_F(RunningText, TextModeIsWrittenUnrememberedAndMustFitSixteenBits) {
    dw_.SetFont("Courier", 10);
    auto mark = dw_.Mark();
    dw_.SetTextMode(1);
    dw_.SetTextMode(9);  // outside 0..7: written as given
    dw_.SetTextMode(-32768);
    EXPECT_EQ(Items(dw_.Since(mark)), (std::vector<std::string>{"1 Tr", "9 Tr", "-32768 Tr"}));
    EXPECT_FLOAT_EQ(dw_.GetTextWidth("ab"), 12);
    mark = dw_.Mark();
    try {
        dw_.SetTextMode(32768);
        FAIL() << "no error";
    } catch (const DocwrightError& e) {
        EXPECT_EQ(e.number(), platform::kErrOverflow);
    }
    EXPECT_EQ(dw_.Since(mark), "");
}

// The baseline and size of each text object written since a mark: (size, x, y) as written.
static std::vector<std::array<std::string, 3>> Runs(const std::string& content) {
    std::vector<std::array<std::string, 3>> out;
    const auto items = Items(content);
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        if (items[i] != "BT") continue;
        const std::string& tf = items[i + 1];
        const auto sizeEnd = tf.rfind(" Tf");
        const auto sizeStart = tf.rfind(' ', sizeEnd - 1) + 1;
        std::string tm = items[i + 2].substr(9);  // after "1 0 0 -1 "
        tm.resize(tm.size() - 3);
        const auto blank = tm.find(' ');
        out.push_back({tf.substr(sizeStart, sizeEnd - sizeStart), tm.substr(0, blank),
                       tm.substr(blank + 1)});
    }
    return out;
}

TEST_F(RunningText, WriteTextStylesKeepTheRunningLine) {
    dw_.SetFont("Courier", 10);  // height 1133, descent -300: line height 11.33
    dw_.SetXY(100, 50);
    const auto mark = dw_.Mark();
    dw_.WriteText("x", 1, 60);  // superscript at 6 points: lowered by 1.8, raised by 5.665
    dw_.WriteText("y");
    dw_.WriteText("z", 2, 50);  // subscript at 5 points: lowered by (10 + 5) x 0.3
    dw_.WriteText("w", 3);      // small: 66 percent on the baseline
    const auto runs = Runs(dw_.Since(mark));
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0], (std::array<std::string, 3>{"6", "100", "46.135"}));
    EXPECT_EQ(runs[1], (std::array<std::string, 3>{"10", "103.6", "50"}));
    EXPECT_EQ(runs[2], (std::array<std::string, 3>{"5", "109.6", "54.5"}));
    EXPECT_EQ(runs[3], (std::array<std::string, 3>{"6.6", "112.6", "50"}));
    EXPECT_FLOAT_EQ(dw_.GetX(), 116.56f);
    EXPECT_FLOAT_EQ(dw_.GetY(), 50);
    EXPECT_FLOAT_EQ(dw_.fonts_.FontSize, 10);
}

TEST_F(RunningText, WriteTextLnStartsTheNextLineAtTheLeftEdge) {
    dw_.SetFont("Courier", 10);
    dw_.text_.LineSpacing = 1.5f;
    dw_.SetXY(30, 40);
    const auto mark = dw_.Mark();
    dw_.WriteTextLn("one");
    dw_.WriteTextLn("two");
    const auto runs = Runs(dw_.Since(mark));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0][1] + " " + runs[0][2], "30 40");
    EXPECT_EQ(runs[1][1] + " " + runs[1][2], "0 56.995");
    EXPECT_FLOAT_EQ(dw_.GetX(), 0);
    EXPECT_FLOAT_EQ(dw_.GetY(), 56.995f + 16.995f);
}

TEST_F(RunningText, RunningTextWithoutFontFailsAndKeepsTheState) {
    dw_.SetXY(5, 6);
    for (auto call : {+[](Docwright& d) { d.WriteText("a", 1); },
                      +[](Docwright& d) { d.WriteTextLn("a"); },
                      +[](Docwright& d) { d.DrawTextCircular(50, 50, 10, "a"); }}) {
        EXPECT_THROW(call(dw_), DocwrightError);
        EXPECT_EQ(dw_.Content(), "");
        EXPECT_FLOAT_EQ(dw_.GetX(), 5);
        EXPECT_FLOAT_EQ(dw_.GetY(), 6);
    }
}

TEST_F(RunningText, CircularTextTurnsEachCharacterAroundTheCentre) {
    dw_.SetFont("Courier", 10);
    dw_.SetXY(1, 2);
    const auto mark = dw_.Mark();
    // Two characters of 6 points on a radius whose degree is 0.1 points long: 60 degrees each,
    // centred on 270, so their middles stand at 240 and 300.
    dw_.DrawTextCircular(100, 200, 5.72957795f, "AB", 270, 4);
    const auto items = Items(dw_.Since(mark));
    std::vector<std::string> placements;
    for (const auto& it : items)
        if (it.ends_with(" cm")) placements.push_back(it);
    ASSERT_EQ(placements.size(), 4u);
    EXPECT_EQ(placements[0], "1 0 0 1 97.135 195.038 cm");
    EXPECT_EQ(placements[1], "0.866 -0.5 0.5 0.866 0 0 cm");  // turned by 30 degrees
    EXPECT_EQ(placements[2], "1 0 0 1 102.865 195.038 cm");
    EXPECT_EQ(placements[3], "0.866 0.5 -0.5 0.866 0 0 cm");  // turned by -30 degrees
    // Each character is centred on its point.
    EXPECT_NE(dw_.Since(mark).find("1 0 0 -1 -3 0 Tm\r(A) Tj"), std::string::npos);
    EXPECT_FLOAT_EQ(dw_.GetX(), 100);
    EXPECT_FLOAT_EQ(dw_.GetY(), 200);
    const auto& b = dw_.gfx_.LastBox;
    EXPECT_FLOAT_EQ(b.X1, 100 - 5.72957795f);
    EXPECT_FLOAT_EQ(b.Y1, 842 - (200 - 5.72957795f));
    EXPECT_FLOAT_EQ(b.X2, 100 + 5.72957795f);
    EXPECT_FLOAT_EQ(b.Y2, 842 - (200 + 5.72957795f));
}

TEST_F(RunningText, CircularTextOfRadiusZeroFailsBeforeWriting) {
    dw_.SetFont("Courier", 10);
    const auto mark = dw_.Mark();
    try {
        dw_.DrawTextCircular(100, 100, 0, "abc");
        FAIL() << "no error";
    } catch (const DocwrightError& e) {
        EXPECT_EQ(e.number(), platform::kErrDivisionByZero);
    }
    EXPECT_THROW(dw_.DrawTextCircular(100, 100, NAN, "abc"), DocwrightError);
    EXPECT_EQ(dw_.Since(mark), "");
}
