// Geometry of the drawing primitives, free of any document: the painting operator of an options
// word, the corners of regular polygons, the Bezier quarters of ellipses, the outline and sides
// of rectangles with rounded corners and the vertices of arcs. Positions are user units with y
// downwards; each coordinate is computed in double precision from float inputs and stored as a
// float, the value that is then formatted into the content.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace dw {

struct PathPoint {
    float x = 0, y = 0;
    friend bool operator==(const PathPoint&, const PathPoint&) = default;
};

// One content line of a path: its points, then its operator ("m", "l", "c", "l S" or "c S").
struct PathLine {
    std::array<PathPoint, 3> points{};
    std::uint8_t count = 0;
    const char* op = "";
};
using PathLines = std::vector<PathLine>;

// The painting operator of an options word: bit 1 no stroke, bit 2 close, bit 4 even-odd fill,
// bit 128 clip. Empty when the path is left open for later segments.
std::string_view PaintOperator(std::int32_t options);

// A closed regular polygon of `sides` corners around (x, y), starting at the rightmost corner
// (the leftmost for negative sides) and walking clockwise on the page. Throws RunError 11
// (division by zero) when sides is 0.
void PolygonPath(float x, float y, float ray, std::int16_t sides, PathLines& out);

// An ellipse as a move and four Bezier quarters, from the rightmost point through the top.
void EllipsePath(float x, float y, float xRay, float yRay, PathLines& out);

// A rectangle with (x, y) its top-left corner. `border` selects the sides (1 left, 2 right, 4 top,
// 8 bottom) and the rounded corners (16 top-left, 32 top-right, 64 bottom-right, 128
// bottom-left); the radius is at most half of either side. outline receives the whole closed
// contour, sides the chosen sides and rounded corners, each a subpath stroked on its own.
void RectangleOutline(float x, float y, float w, float h, std::int32_t border, float ray,
                      PathLines& outline);
void RectangleSides(float x, float y, float w, float h, std::int32_t border, float ray,
                    PathLines& sides);

// The most vertices an arc is given: one hundred full turns at the finest step of one degree.
constexpr std::size_t kMaxArcVertices = 36001;

// An arc around (x, y) as straight segments, one vertex every `quality` degrees from startAngle
// while the angle has not passed endAngle (0 degrees is the rightmost point, 90 the lowest).
// The path starts with a move to the centre; without `pie` it moves to the first vertex, with it
// it runs back to the centre at the end. A quality of 0 counts as 1; the vertices stop when the
// angle no longer advances in single precision or after kMaxArcVertices.
void ArcPath(float x, float y, float ray, float startAngle, float endAngle, float ratio, bool pie,
             std::int16_t quality, PathLines& out);

// One element of a polyline's point array: a number, or a text whose leading decimal number
// counts ("12.5 cm" is 12.5, a text without one is 0).
class PolylineValue {
  public:
    PolylineValue(double v) : v_(v) {}
    PolylineValue(float v) : v_(static_cast<double>(v)) {}
    PolylineValue(int v) : v_(static_cast<double>(v)) {}
    PolylineValue(const char* t) : v_(std::string(t)) {}
    PolylineValue(std::string t) : v_(std::move(t)) {}
    double Number() const;

  private:
    std::variant<double, std::string> v_;
};

// A double as a float, values beyond the float range becoming infinities (a plain conversion of
// such a value is undefined).
float SaturatedFloat(double v);

// The decimal number a text begins with (blanks first allowed), "." as decimal point, an
// exponent allowed; 0 when it begins with none.
double LeadingDecimal(std::string_view text);

}  // namespace dw
