// The geometry of the primitives, without a document.
#include "pdf/content/path_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/error.h"

namespace {

// Copies the first `count` points of each segment in path order, so a test can check every vertex
// whatever operator the segment carries.
std::vector<dw::PathPoint> Points(const dw::PathLines& lines) {
    std::vector<dw::PathPoint> out;
    for (const auto& l : lines)
        for (int i = 0; i < l.count; ++i) out.push_back(l.points[static_cast<std::size_t>(i)]);
    return out;
}

// Puts ";" after each segment's operator, so "m" then "l" gives "m;l;" and a whole path's shape
// compares as one string.
std::string Ops(const dw::PathLines& lines) {
    std::string out;
    for (const auto& l : lines) out += std::string(l.op) + ";";
    return out;
}

}  // namespace

TEST(PathGeometry, PolygonCornersLieOnTheCircle) {
    // Negative counts are included: every corner must lie within 1e-4 of radius 5 around (10, 20),
    // and only the sign of `sides` flips which way the second point goes.
    for (std::int16_t sides : {3, 5, 6, -6, 12, 100}) {
        dw::PathLines path;
        dw::PolygonPath(10, 20, 5, sides, path);
        ASSERT_GE(path.size(), 2u);
        EXPECT_EQ(path[0].op, std::string("m"));
        for (const auto& p : Points(path))
            EXPECT_NEAR(std::hypot(p.x - 10, p.y - 20), 5, 1e-4) << sides;
        // Clockwise on the page (y downwards): from the rightmost corner down, from the leftmost
        // corner up.
        if (sides > 0)
            EXPECT_GT(path[1].points[0].y, 20) << sides;
        else
            EXPECT_LT(path[1].points[0].y, 20) << sides;
    }
    dw::PathLines path;
    // Zero sides throws RunError, and the output path must still be empty afterwards, so nothing
    // is appended before the check.
    EXPECT_THROW(dw::PolygonPath(0, 0, 1, 0, path), platform::RunError);
    EXPECT_TRUE(path.empty());
}

TEST(PathGeometry, RoundedCornersAreTangentAndClamped) {
    dw::PathLines outline, sides;
    // Border 255 asks for all sides; the radius 8 is above half the height 10, so it becomes 5,
    // and the first control point lies at 35 + 0.55 × 5 = 37.75.
    dw::RectangleOutline(0, 0, 40, 10, 255, 8, outline);
    EXPECT_EQ(Ops(outline), "m;l;c;l;c;l;c;l;c;");
    // The radius is at most half the shorter side: 5, controls at 0.55 of it.
    EXPECT_EQ(outline[0].points[0], (dw::PathPoint{5, 0}));
    EXPECT_EQ(outline[2].points[0], (dw::PathPoint{37.75f, 0}));
    EXPECT_EQ(outline[2].points[2], (dw::PathPoint{40, 5}));
    // The outline is closed: it ends where it began.
    EXPECT_EQ(outline.back().points[2], outline[0].points[0]);

    // Border bits 2, 32 and 128 give three separate pieces, each opened by its own move and
    // stroked on its own ("S").
    dw::RectangleSides(0, 0, 40, 10, 2 | 32 | 128, 8, sides);
    EXPECT_EQ(Ops(sides), "m;c S;m;l S;m;c S;");
    EXPECT_EQ(sides[2].points[0], (dw::PathPoint{40, 5}));   // the right side starts below the arc
    EXPECT_EQ(sides[3].points[0], (dw::PathPoint{40, 10}));  // and ends square
}

TEST(PathGeometry, EllipseQuartersMeetAtTheAxes) {
    dw::PathLines path;
    // With radii 4 and 2 the four quarter curves end on the axes at (0, -2), (-4, 0), (0, 2) and
    // back at (4, 0).
    dw::EllipsePath(0, 0, 4, 2, path);
    ASSERT_EQ(Ops(path), "m;c;c;c;c;");
    const dw::PathPoint ends[] = {{4, 0}, {0, -2}, {-4, 0}, {0, 2}, {4, 0}};
    EXPECT_EQ(path[0].points[0], ends[0]);
    for (std::size_t q = 1; q <= 4; ++q) EXPECT_EQ(path[q].points[2], ends[q]) << q;
}

TEST(PathGeometry, ArcsAreBoundedAndStepped) {
    // A reversed range (10 to 0) leaves only the centre move. An end of 3e38 stops at
    // kMaxArcVertices. A start of 33554432 gives a single vertex, because adding one degree no
    // longer changes that float.
    const struct {
        float start, end;
        bool pie;
        std::int16_t quality;
        std::size_t lines;
    } cases[] = {
        {0, 360, false, 1, 1 + 1 + 361},
        {0, 360, true, 1, 1 + 361 + 1},
        {0, 10, false, 0, 1 + 1 + 11},
        {10, 0, false, 1, 1},
        {0, 3e38f, true, 7, 1 + dw::kMaxArcVertices + 1},
        {33554432.0f, 3e38f, true, 1, 1 + 1 + 1},
    };
    for (const auto& c : cases) {
        dw::PathLines path;
        dw::ArcPath(0, 0, 1, c.start, c.end, 1, c.pie, c.quality, path);
        EXPECT_EQ(path.size(), c.lines) << c.start << " " << c.end << " " << c.quality;
    }
}

TEST(PathGeometry, LeadingDecimalOfTexts) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5abc", 12.5}, {"abc", 0},     {"", 0},         {"  -3.25", -3.25}, {"+7", 7},
        {".5", 0.5},       {"-.5x", -0.5}, {".", 0},        {"1e3", 1000},      {"2E-1mm", 0.2},
        {"4e", 4},         {"5e+x", 5},    {"1e-999", 0},   {"inf", 0},         {"nan", 0},
        {"1,5", 1},        {"0x10", 0},
    };
    // Only a leading decimal after blanks counts. "inf", "nan", hex and text give 0; a comma stops
    // the number; an exponent without digits is dropped; "1e-999" underflows to 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(dw::LeadingDecimal(c.text), c.value) << c.text;
    EXPECT_TRUE(std::isinf(dw::LeadingDecimal("1e999")));
    // Text values go through the same leading-decimal reading, while plain numbers keep their
    // value.
    EXPECT_EQ(dw::PolylineValue("7.5 cm").Number(), 7.5);
    EXPECT_EQ(dw::PolylineValue(3).Number(), 3);
}

TEST(PathGeometry, DoublesBeyondTheFloatRangeBecomeInfinities) {
    EXPECT_EQ(dw::SaturatedFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(dw::SaturatedFloat(-1e39), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(dw::SaturatedFloat(-2.5), -2.5f);
    EXPECT_TRUE(std::isnan(dw::SaturatedFloat(std::nan(""))));
    // Geometry from the largest floats stays defined: the far corner is infinite.
    dw::PathLines path;
    // The far corner 3e38 + 3e38 overflows float, so the path holds infinity rather than undefined
    // values.
    dw::RectangleOutline(3e38f, 3e38f, 3e38f, 3e38f, 0, 0, path);
    EXPECT_EQ(path[1].points[0].x, std::numeric_limits<float>::infinity());
}
