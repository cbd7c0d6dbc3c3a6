// Drawing calls whose coordinates or lengths leave the float range once converted to points: the
// call fails with error 6 and leaves the content, the current point, the box and the state stack as
// they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "content_support.h"
#include "platform/error.h"

using contenttest::ContentTest;

namespace {

constexpr float kHuge = 2e38f;  // finite in inches, beyond the float range in points

struct Case {
    const char* call;
    // The call with a finite value (it draws) or with kHuge in one place (it fails).
    std::function<void(contenttest::ContentDocwright&, float v)> draw;
};

const Case kCases[] = {
    {"MoveTo", [](auto& d, float v) { d.MoveTo(1, v); }},
    {"DrawLine, last value", [](auto& d, float v) { d.DrawLine(1, 1, 2, v); }},
    {"DrawLineTo", [](auto& d, float v) { d.DrawLineTo(v, 1); }},
    {"DrawCurve", [](auto& d, float v) { d.DrawCurve(1, 1, 1, 2, 2, 3, v); }},
    {"DrawCurve v", [](auto& d, float v) { d.DrawCurve(2, 1, 1, 2, v); }},
    {"DrawRect", [](auto& d, float v) { d.DrawRect(1, 1, 2, v); }},
    {"DrawRect rounded", [](auto& d, float v) { d.DrawRect(1, 1, 2, v, 0, 15, 0.5f); }},
    {"DrawRect sides, filled", [](auto& d, float v) { d.DrawRect(1, 1, 2, v, 5, 1 | 4); }},
    {"DrawCircle", [](auto& d, float v) { d.DrawCircle(v, 1, 1); }},
    {"DrawEllipse", [](auto& d, float v) { d.DrawEllipse(1, 1, 1, v); }},
    {"DrawArc", [](auto& d, float v) { d.DrawArc(1, 1, v, 0, 90); }},
    {"DrawPolygon", [](auto& d, float v) { d.DrawPolygon(1, 1, v, 5); }},
    {"DrawPolyline", [](auto& d, float v) { d.DrawPolyline({1, v, 2, 2, 3, 3}); }},
    {"DrawPolyline, a text beyond the float range",
     [](auto& d, float v) { d.DrawPolyline({std::to_string(v * 100.0) + " in", 1, 2, 2}); }},
    {"DrawText", [](auto& d, float v) { d.DrawText(v, 1, "testo"); }},
    {"DrawText underlined",
     [](auto& d, float v) {
         d.SetFont("Arial", 10, 4);
         d.DrawText(1, v, "testo");
     }},
    {"DrawTextBox with its border",
     [](auto& d, float v) { d.DrawTextBox(1, 1, 3, v, "testo", 1, 0); }},
    {"DrawTextCircular", [](auto& d, float v) { d.DrawTextCircular(v, 1, 1, "testo"); }},
    {"BeginSpace",
     [](auto& d, float v) {
         d.BeginSpace(v, 1);
         d.EndSpace();
     }},
    {"AxisTranslation", [](auto& d, float v) { d.AxisTranslation(1, v); }},
    {"SetLineWidth", [](auto& d, float v) { d.SetLineWidth(v); }},
    {"SetDash", [](auto& d, float v) { d.SetDash("0.1;0.2", v); }},
    {"DrawBarCode with its text", [](auto& d, float v) { d.DrawBarCode(4, "ABC", 1, v, true); }},
};

}  // namespace

using DrawingOverflow = ContentTest;

TEST_F(DrawingOverflow, ACallThatCannotBeConvertedToPointsFailsWholeAndChangesNothing) {
    dw_.SetScale(1);  // inches
    dw_.SetFont("Arial", 10);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        // With a finite value the call draws: the huge one is in a place that is written.
        auto mark = dw_.Mark();
        c.draw(dw_, 2);
        EXPECT_NE(dw_.Since(mark), "");
        dw_.SetFont("Arial", 10);
        dw_.SetXY(1.5f, 2.5f);
        dw_.SetLineWidth(0.01f);

        mark = dw_.Mark();
        const std::string before = dw_.Content();
        const auto box = dw_.gfx_.LastBox;
        const auto depth = dw_.gfx_.StateDepth;
        const float lineWidth = dw_.gfx_.LineWidth;
        try {
            c.draw(dw_, kHuge);
            ADD_FAILURE() << "no error";
        } catch (const platform::RunError& e) {
            EXPECT_EQ(e.number(), platform::kErrOverflow);
            EXPECT_EQ(e.description(), "Overflow");
        }
        EXPECT_EQ(dw_.Content(), before) << "written: " << dw_.Since(mark);
        EXPECT_EQ(dw_.GetX(), 1.5f);
        EXPECT_EQ(dw_.GetY(), 2.5f);
        EXPECT_EQ(dw_.gfx_.LastBox.X1, box.X1);
        EXPECT_EQ(dw_.gfx_.LastBox.Y2, box.Y2);
        EXPECT_EQ(dw_.gfx_.StateDepth, depth);
        EXPECT_EQ(dw_.gfx_.LineWidth, lineWidth);
    }
    // The document goes on and is whole.
    dw_.DrawLine(1, 1, 2, 2);
    dw_.EndPage();
    dw_.EndDoc();
    EXPECT_EQ(dw_.ErrNumber(), 0);
    EXPECT_TRUE(doctest::QpdfClean(pdf_));
}

// The largest coordinates that still fit are written in full, never as "0"; one step beyond fails.
TEST_F(DrawingOverflow, TheEdgeOfTheFloatRange) {
    dw_.SetScale(0);  // points: no product, the value itself
    auto mark = dw_.Mark();
    dw_.MoveTo(-3.4e38f, 0);
    EXPECT_EQ(dw_.Since(mark), "\r-340000000000000000000000000000000000000 0 m");
    dw_.SetScale(1);
    mark = dw_.Mark();
    dw_.MoveTo(3.4e38f / 72, 0);
    EXPECT_EQ(dw_.Since(mark).substr(0, 5), "\r3400");
    mark = dw_.Mark();
    EXPECT_THROW(dw_.MoveTo(3.4e38f / 72 * 1.01f, 0), platform::RunError);
    EXPECT_THROW(dw_.DrawLine(-kHuge, 0, 0, 0), platform::RunError);
    EXPECT_EQ(dw_.Since(mark), "");
}

// Calls that record their failures record this one too, and place nothing.
TEST_F(DrawingOverflow, AnImageWhosePlacementOverflowsIsRecordedAndNotPlaced) {
    const std::string png = std::string(QORM_FIXTURES) + "/images/grey4.png";
    dw_.SetScale(1);
    auto mark = dw_.Mark();
    dw_.DrawImage(png, 1, 1, 1, 1);
    EXPECT_EQ(dw_.ErrNumber(), 0);
    EXPECT_NE(dw_.Since(mark), "");
    dw_.SetXY(1.5f, 2.5f);
    mark = dw_.Mark();
    dw_.DrawImage(png, 1, kHuge, 1, 1);
    EXPECT_EQ(dw_.ErrNumber(), platform::kErrOverflow);
    EXPECT_EQ(dw_.ErrDescription(), "Overflow - " + png);
    EXPECT_EQ(dw_.Since(mark), "");
    EXPECT_EQ(dw_.GetY(), 2.5f);
}
