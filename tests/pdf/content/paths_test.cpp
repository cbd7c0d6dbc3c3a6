// Paths, lines and shapes as operators on the open page, the current point and the last box.
#include <gtest/gtest.h>

#include <algorithm>

#include "content_support.h"

using contenttest::ContentTest;
using contenttest::Items;
using Strings = std::vector<std::string>;

namespace {

constexpr float kPH = 842;  // the default page height

struct BoxValues {
    float x1, y1, x2, y2;
};

void ExpectBox(const contenttest::ContentDocwright& d, BoxValues b) {
    EXPECT_FLOAT_EQ(d.gfx_.LastBox.X1, b.x1);
    EXPECT_FLOAT_EQ(d.gfx_.LastBox.Y1, b.y1);
    EXPECT_FLOAT_EQ(d.gfx_.LastBox.X2, b.x2);
    EXPECT_FLOAT_EQ(d.gfx_.LastBox.Y2, b.y2);
}

}  // namespace

using Paths = ContentTest;

TEST_F(Paths, PaintingOperatorOfEachOptionsWord) {
    const struct {
        std::int32_t options;
        const char* text;
    } cases[] = {
        {0, "S"},      {1, ""},       {2, "h S"},      {3, "h"},      {4, "B*"},     {5, "f*"},
        {6, "b*"},     {7, "f*"},     {128, "W S"},    {129, "W "},   {130, "W h S"}, {131, "W h"},
        {132, "W B*"}, {133, "W f*"}, {134, "W b*"},   {135, "W f*"},
        // Bits beyond 1, 2, 4 and 128 change nothing.
        {8 | 16 | 64, "S"}, {256 | 5, "f*"},
    };
    for (const auto& c : cases) {
        const auto mark = dw_.Mark();
        dw_.DrawLineTo(1, 2, c.options);
        EXPECT_EQ(dw_.Since(mark), std::string("\r1 2 l\r") + c.text) << c.options;
    }
}

TEST_F(Paths, LineMovesTheCurrentPointAndSetsTheBox) {
    dw_.DrawLine(1, 2, 3, 4);
    EXPECT_EQ(Items(dw_.Content()), (Strings{"1 2 m 3 4 l", "S"}));
    ExpectBox(dw_, {1, kPH - 2, 3, kPH - 4});
    EXPECT_EQ(dw_.GetX(), 3);
    EXPECT_EQ(dw_.GetY(), 4);

    // In centimetres every coordinate and the box are scaled; the current point is not.
    dw_.SetScale(3);
    const auto mark = dw_.Mark();
    dw_.DrawLine(1, 2, 0.5f, 0, 4);
    EXPECT_EQ(dw_.Since(mark), "\r28.346 56.693 m 14.173 0 l\rB*");
    ExpectBox(dw_, {28.346457f, kPH - 56.692914f, 14.1732285f, kPH});
    EXPECT_FLOAT_EQ(dw_.GetX(), 0.5f);
    EXPECT_EQ(dw_.GetY(), 0);
}

TEST_F(Paths, SegmentsBuildOnePathThatTheLastCallPaints) {
    dw_.DrawRect(0, 0, 500, 500);  // a box the path calls must leave alone
    const auto mark = dw_.Mark();
    dw_.SetDash("6;2");
    dw_.MoveTo(10, 10);
    dw_.DrawLineTo(50, 10, 1);
    dw_.DrawCurve(1, 60, 10, 70, 20, 70, 30, 1);
    dw_.DrawCurve(2, 70, 50, 50, 50, 0, 0, 1);
    dw_.DrawCurve(3, 30, 50, 10, 30, 0, 0, 1);
    dw_.DrawLineTo(10, 10, 2 | 4);
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"[6 2 ] 0 d", "10 10 m", "50 10 l", "",
                                               "60 10 70 20 70 30 c", "", "70 50 50 50 v", "",
                                               "30 50 10 30 y", "", "10 10 l", "b*"}));
    ExpectBox(dw_, {0, kPH, 500, kPH - 500});
    EXPECT_EQ(dw_.GetX(), 10);
    EXPECT_EQ(dw_.GetY(), 10);
}

TEST_F(Paths, CurveEndsWhereItsTypeSays) {
    const struct {
        std::int16_t type;
        float x, y;
        const char* path;  // empty: only the painting operator
    } cases[] = {
        {1, 5, 6, "1 2 3 4 5 6 c"},
        {2, 3, 4, "1 2 3 4 v"},
        {3, 3, 4, "1 2 3 4 y"},
        {4, 9, 9, ""},
        {0, 9, 9, ""},
    };
    for (const auto& c : cases) {
        dw_.SetXY(9, 9);
        const auto mark = dw_.Mark();
        dw_.DrawCurve(c.type, 1, 2, 3, 4, 5, 6);
        EXPECT_EQ(dw_.Since(mark), *c.path ? "\r" + std::string(c.path) + "\rS" : "\rS") << c.type;
        EXPECT_EQ(dw_.GetX(), c.x) << c.type;
        EXPECT_EQ(dw_.GetY(), c.y) << c.type;
    }
}

TEST_F(Paths, PolygonIsClosedAndBoxedByItsCircle) {
    dw_.DrawPolygon(50, 50, 10, 3);
    EXPECT_EQ(Items(dw_.Content()), (Strings{"60 50 m", "45 58.66 l", "45 41.34 l", "h S"}));
    ExpectBox(dw_, {40, kPH - 40, 60, kPH - 60});
    EXPECT_EQ(dw_.GetX(), 50);
    EXPECT_EQ(dw_.GetY(), 50);

    // A negative radius draws the same square; negative sides start at the leftmost corner.
    auto polygon = [&](float ray, std::int16_t sides, std::int32_t options) {
        const auto mark = dw_.Mark();
        dw_.DrawPolygon(50, 50, ray, sides, options);
        return Items(dw_.Since(mark));
    };
    EXPECT_EQ(polygon(-10, 4, 0), polygon(10, 4, 0));
    EXPECT_EQ(polygon(10, 4, 4), (Strings{"60 50 m", "50 60 l", "40 50 l", "50 40 l", "b*"}));
    EXPECT_EQ(polygon(10, -4, 0), (Strings{"40 50 m", "50 40 l", "60 50 l", "50 60 l", "h S"}));

    // The angle adds up in single precision: 7 corners end with one corner too many, 8 do not.
    auto lines = [&](std::int16_t sides) {
        const auto items = polygon(10, sides, 0);
        return std::count_if(items.begin(), items.end(),
                             [](const std::string& s) { return s.ends_with(" l"); });
    };
    EXPECT_EQ(lines(7), 7);
    EXPECT_EQ(lines(8), 7);
    EXPECT_EQ(lines(1), 0);
}

TEST_F(Paths, PolygonWithoutSidesFailsBeforeWriting) {
    dw_.DrawLine(1, 2, 3, 4);
    const std::string before = dw_.Content();
    try {
        dw_.DrawPolygon(50, 50, 10, 0);
        FAIL() << "no error";
    } catch (const DocwrightError& e) {
        EXPECT_EQ(e.number(), 11);
    }
    EXPECT_EQ(dw_.Content(), before);
    ExpectBox(dw_, {1, kPH - 2, 3, kPH - 4});
}

TEST_F(Paths, PolylineWritesEachPointAndBoxesOnlyItsOwnPoints) {
    dw_.DrawRect(-100, -100, 1000, 1000);
    auto mark = dw_.Mark();
    dw_.DrawPolyline({0, 0, 10, 0, 10, 10}, 2);
    EXPECT_EQ(dw_.Since(mark), "\r0 0 m\r10 0 l\r10 10 l\r\rh S");
    ExpectBox(dw_, {0, kPH - 10, 10, kPH});
    EXPECT_EQ(dw_.GetX(), 0);
    EXPECT_EQ(dw_.GetY(), 0);

    // Texts count by their leading number; without the close bit the last point is current.
    mark = dw_.Mark();
    dw_.DrawPolyline({"12.5abc", " 3", "abc", 7.25, "-1e1", "+2.5"});
    EXPECT_EQ(dw_.Since(mark), "\r12.5 3 m\r0 7.25 l\r-10 2.5 l\r\rS");
    ExpectBox(dw_, {-10, kPH - 7.25f, 12.5f, kPH - 2.5f});
    EXPECT_EQ(dw_.GetX(), -10);
    EXPECT_EQ(dw_.GetY(), 2.5f);

    // Coordinates are scaled to points once and written as points.
    dw_.SetScale(1);
    mark = dw_.Mark();
    dw_.DrawPolyline({1, 2, 3, 4}, 1);
    EXPECT_EQ(dw_.Since(mark), "\r72 144 m\r216 288 l\r\r");
}

TEST_F(Paths, PolylineWithoutAllItsPairsFails) {
    dw_.DrawLine(0, 0, 1, 1);
    const std::string before = dw_.Content();
    const struct {
        std::vector<dw::PolylineValue> points;
        BoxValues box;  // the box of the pairs read before the failure
    } cases[] = {
        {{}, {0, kPH, 1, kPH - 1}},
        {{5, 6, 20, 30, 7}, {5, kPH - 30, 20, kPH - 6}},
    };
    for (const auto& c : cases) {
        try {
            dw_.DrawPolyline(c.points, 2);
            ADD_FAILURE() << "no error";
        } catch (const DocwrightError& e) {
            EXPECT_EQ(e.number(), 9);
        }
        EXPECT_EQ(dw_.Content(), before);
        ExpectBox(dw_, c.box);
    }
}

TEST_F(Paths, RectanglesOfEachForm) {
    const struct {
        float x, y, w, h;
        std::int32_t options, border;
        float ray;
        const char* content;
    } cases[] = {
        // All four sides, no radius: one rectangle operator.
        {10, 20, 30, 40, 0, 255, 0, "\r10 20 30 40 re\rS"},
        {10, 20, 30, 40, 5, 15, -3, "\r10 20 30 40 re\rf*"},
        // Left and top only: no outline, each side stroked on its own.
        {10, 20, 30, 40, 0, 5, 0, "\r10 20 m\r40 20 l S\r10 60 m\r10 20 l S\r"},
        // A filled outline, then the top side alone.
        {10, 20, 30, 40, 4, 4, 0,
         "\r10 20 m\r40 20 l\r40 60 l\r10 60 l\r10 20 l\r\rf*\r10 20 m\r40 20 l S\r"},
        // A radius of 20 on a side of 30 becomes 15; four rounded corners, one painting.
        {10, 20, 30, 100, 0, 255, 20,
         "\r25 20 m\r25 20 l\r33.25 20 40 26.75 40 35 c\r40 105 l\r"
         "40 113.25 33.25 120 25 120 c\r25 120 l\r16.75 120 10 113.25 10 105 c\r10 35 l\r"
         "10 26.75 16.75 20 25 20 c\r\rS"},
        // Sides without corner bits keep square corners whatever the radius.
        {10, 20, 30, 40, 0, 15, 5, "\r10 20 m\r40 20 l\r40 60 l\r10 60 l\r10 20 l\r\rS"},
        // The top side and the top-left corner: the side starts after the arc, ends square.
        {10, 20, 30, 40, 0, 20, 5, "\r15 20 m\r40 20 l S\r10 25 m\r10 22.25 12.25 20 15 20 c S\r"},
        // A clip of a partly bordered rectangle clips the outline without stroking it.
        {10, 20, 30, 40, 128, 8, 0,
         "\r10 20 m\r40 20 l\r40 60 l\r10 60 l\r10 20 l\r\rW \r40 60 m\r10 60 l S\r"},
        // Nothing chosen: only the empty text of the sides.
        {10, 20, 30, 40, 0, 0, 0, "\r"},
    };
    for (const auto& c : cases) {
        dw_.SetXY(99, 99);
        const auto mark = dw_.Mark();
        dw_.DrawRect(c.x, c.y, c.w, c.h, c.options, c.border, c.ray);
        EXPECT_EQ(dw_.Since(mark), c.content) << c.border << " " << c.ray;
        ExpectBox(dw_, {c.x, kPH - c.y, c.x + c.w, kPH - c.y - c.h});
        EXPECT_EQ(dw_.GetX(), c.x);
        EXPECT_EQ(dw_.GetY(), c.y);
    }
}

TEST_F(Paths, EllipseIsFourQuartersFromTheRightmostPoint) {
    dw_.DrawEllipse(100, 100, 50, 25, 2);
    EXPECT_EQ(Items(dw_.Content()),
              (Strings{"150 100 m", "150 86.193 127.614 75 100 75 c", "72.386 75 50 86.193 50 100 c",
                       "50 113.807 72.386 125 100 125 c", "127.614 125 150 113.807 150 100 c",
                       "h S"}));
    ExpectBox(dw_, {50, kPH - 75, 150, kPH - 125});
    EXPECT_EQ(dw_.GetX(), 100);
    EXPECT_EQ(dw_.GetY(), 100);

    auto drawn = [&](auto draw) {
        const auto mark = dw_.Mark();
        draw();
        return dw_.Since(mark);
    };
    EXPECT_EQ(drawn([&] { dw_.DrawCircle(30, 40, 12.5f, 5); }),
              drawn([&] { dw_.DrawEllipse(30, 40, 12.5f, 12.5f, 5); }));
    ExpectBox(dw_, {17.5f, kPH - 27.5f, 42.5f, kPH - 52.5f});
}

TEST_F(Paths, ArcVerticesFollowStartEndAndStep) {
    auto arc = [&](float start, float end, bool pie, std::int16_t quality, std::int32_t options) {
        const auto mark = dw_.Mark();
        dw_.DrawArc(100, 100, 50, start, end, 1, pie, quality, options);
        return Items(dw_.Since(mark));
    };
    // The defaults: the centre, a move to the first vertex, 361 vertices, then the stroke.
    auto items = arc(0, 360, false, 1, 0);
    ASSERT_EQ(items.size(), 364u);
    EXPECT_EQ(items[0], "100 100 m");
    EXPECT_EQ(items[1], "150 100 m");
    EXPECT_EQ(items[2], "150 100 l");
    EXPECT_EQ(items[92], "100 150 l");  // 90 degrees is the lowest point
    EXPECT_EQ(items[362], "150 100 l");
    EXPECT_EQ(items[363], "S");
    ExpectBox(dw_, {50, kPH - 50, 150, kPH - 150});
    EXPECT_EQ(dw_.GetX(), 100);
    EXPECT_EQ(dw_.GetY(), 100);

    EXPECT_EQ(arc(0, 100, false, 30, 0),
              (Strings{"100 100 m", "150 100 m", "150 100 l", "143.301 125 l", "125 143.301 l",
                       "100 150 l", "S"}));
    // Filling makes a pie: from the centre along the arc and back.
    EXPECT_EQ(arc(0, 90, false, 45, 4),
              (Strings{"100 100 m", "150 100 l", "135.355 135.355 l", "100 150 l", "100 100 l",
                       "B*"}));
    EXPECT_EQ(arc(90, 0, false, -45, 1),
              (Strings{"100 100 m", "100 150 m", "100 150 l", "135.355 135.355 l", "150 100 l",
                       ""}));
    EXPECT_EQ(arc(90, 0, false, 45, 0), (Strings{"100 100 m", "S"}));

    // The ratio squeezes the vertical radius; the box stays that of the full circle.
    EXPECT_EQ(arc(90, 90, true, 1, 0), (Strings{"100 100 m", "100 150 l", "100 100 l", "S"}));
    const auto mark = dw_.Mark();
    dw_.DrawArc(0, 0, 10, 90, 90, 0.5f, true);
    EXPECT_EQ(Items(dw_.Since(mark)), (Strings{"0 0 m", "0 5 l", "0 0 l", "S"}));
    ExpectBox(dw_, {-10, kPH + 10, 10, kPH - 10});
}

TEST_F(Paths, ArcStepsThatWouldNeverEndAreBounded) {
    auto vertices = [&](float start, float end, std::int16_t quality) {
        const auto mark = dw_.Mark();
        dw_.DrawArc(0, 0, 10, start, end, 1, true, quality);
        const auto items = Items(dw_.Since(mark));
        return items.size() - 3;  // less the centre move, the return and the painting
    };
    // A quality of 0 steps by one degree.
    EXPECT_EQ(vertices(0, 10, 0), 11u);
    // Past 2^24 adding one degree no longer changes a single-precision angle.
    EXPECT_EQ(vertices(16777216.0f, 1e9f, 1), 1u);
    // A huge end angle stops after a hundred turns at the finest step.
    EXPECT_EQ(vertices(0, 1e30f, 1), dw::kMaxArcVertices);
    EXPECT_EQ(vertices(0, -1e30f, -1), dw::kMaxArcVertices);
}

TEST_F(Paths, NothingIsWrittenWithoutATargetButTheStateMoves) {
    dw_.EndPage();
    dw_.DrawRect(1, 2, 3, 4, 0, 20, 1);
    ExpectBox(dw_, {1, kPH - 2, 4, kPH - 6});
    dw_.DrawArc(5, 6, 1);
    EXPECT_EQ(dw_.GetX(), 5);
    EXPECT_EQ(dw_.GetY(), 6);
    EXPECT_EQ(dw_.Content(), "");
}
