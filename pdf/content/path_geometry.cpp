/*
 * Turns each primitive's parameters into PathLine records appended to the caller's vector, which
 * nothing here clears, so a caller clears it before each shape. Every derived coordinate passes
 * through F, so a result beyond the float range becomes an infinity. Corners holds the clamped
 * radius and corner flags that RectangleOutline and RectangleSides both walk clockwise from the
 * top edge. LeadingDecimal reads the text elements of PolylineValue each time Number is called.
 */
#include "pdf/content/path_geometry.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/error.h"

namespace dw {

namespace {

constexpr double kRadiansPerDegree = 0.0174532925199433;

float F(double v) { return SaturatedFloat(v); }

// A one-point line serves moves and straight segments, a three-point one Bezier curves; count
// tells the writer how many points to print.
PathLine Line(const char* op, PathPoint a) { return PathLine{{a, {}, {}}, 1, op}; }
PathLine Line(const char* op, PathPoint a, PathPoint b, PathPoint c) {
    return PathLine{{a, b, c}, 3, op};
}

// The radius, corner flags and control distance of a rectangle's rounded corners.
struct Corners {
    double x, y, w, h, r, c;
    int tl, tr, br, bl;

    // The radius is clamped to half of each side: w 10, h 4, ray 5 gives r 2 and c 1.1. The flags
    // are 0 or 1, so multiplying r by them shortens an edge only at a rounded end.
    Corners(float x0, float y0, float w0, float h0, std::int32_t border, float ray)
        : x(x0), y(y0), w(w0), h(h0) {
        float rr = ray;
        if (w0 / 2 < rr) rr = w0 / 2;
        if (h0 / 2 < rr) rr = h0 / 2;
        r = rr;
        // A control distance of 0.55 of the radius approximates a circular quarter with one cubic
        // Bezier.
        c = F(r * 0.55);
        tl = (border & 16) ? 1 : 0;
        tr = (border & 32) ? 1 : 0;
        br = (border & 64) ? 1 : 0;
        bl = (border & 128) ? 1 : 0;
    }
    PathPoint P(double px, double py) const { return {F(px), F(py)}; }
    // The three points of each rounded corner, in the outline's direction.
    PathLine TopRight(const char* op) const {
        return Line(op, P(x + w - r + c, y), P(x + w, y + r - c), P(x + w, y + r));
    }
    PathLine BottomRight(const char* op) const {
        return Line(op, P(x + w, y + h - r + c), P(x + w - r + c, y + h), P(x + w - r, y + h));
    }
    PathLine BottomLeft(const char* op) const {
        return Line(op, P(x + r - c, y + h), P(x, y + h - r + c), P(x, y + h - r));
    }
    PathLine TopLeft(const char* op) const {
        return Line(op, P(x, y + r - c), P(x + r - c, y), P(x + r, y));
    }
};

}  // namespace

// The low three bits index the table: 0 gives S, 1 gives nothing, 6 gives b*, and an even-odd fill
// without stroke (5 or 7) is f* whether closed or not. Bit 128 prefixes W; other bits are ignored.
std::string_view PaintOperator(std::int32_t options) {
    static constexpr std::string_view kPlain[8] = {"S", "", "h S", "h", "B*", "f*", "b*", "f*"};
    static constexpr std::string_view kClip[8] = {"W S",  "W ",   "W h S", "W h",
                                                  "W B*", "W f*", "W b*",  "W f*"};
    return (options & 128) ? kClip[options & 7] : kPlain[options & 7];
}

// Zero sides is refused before anything is appended. The sign of ray is dropped, while a negative
// count makes the step negative and mirrors x through s. The loop stops before a full turn, so
// closing is left to the painting operator. For 4 sides and ray 10 around (0, 0): m (10, 0), then
// l near (0, 10), (-10, 0) and (0, -10).
void PolygonPath(float x, float y, float ray, std::int16_t sides, PathLines& out) {
    if (sides == 0) throw platform::RunError(platform::kErrDivisionByZero, "Division by zero");
    const double r = std::fabs(static_cast<double>(ray));
    const float step = F(360.0 / sides);
    const double s = step < 0 ? -1.0 : 1.0;
    out.push_back(Line("m", {F(x + s * r), y}));
    for (float angle = step; std::fabs(angle) < 360.0f; angle = F(double{angle} + step)) {
        const double a = angle * kRadiansPerDegree;
        out.push_back(Line("l", {F(x + s * r * std::cos(a)), F(y + r * std::sin(a))}));
    }
}

// k, about 0.5523, is the usual control distance of a Bezier quarter of a unit circle. With y
// downwards the first quarter runs from (X+a, Y) up to (X, Y-b), then left, down and back to the
// start; no close operator is added.
void EllipsePath(float x, float y, float xRay, float yRay, PathLines& out) {
    const double k = (std::sqrt(2.0) - 1) * 4 / 3;
    const double kx = F(k * xRay), ky = F(k * yRay);
    const double X = x, Y = y, a = xRay, b = yRay;
    auto P = [](double px, double py) { return PathPoint{F(px), F(py)}; };
    out.push_back(Line("m", P(X + a, Y)));
    out.push_back(Line("c", P(X + a, Y - ky), P(X + kx, Y - b), P(X, Y - b)));
    out.push_back(Line("c", P(X - kx, Y - b), P(X - a, Y - ky), P(X - a, Y)));
    out.push_back(Line("c", P(X - a, Y + ky), P(X - kx, Y + b), P(X, Y + b)));
    out.push_back(Line("c", P(X + kx, Y + b), P(X + a, Y + ky), P(X + a, Y)));
}

// Starts on the top edge past the top-left radius, cuts each straight edge short by r at a rounded
// corner and appends that corner's curve, ending where it began. Only the corner bits of border
// count, and no close operator is appended.
void RectangleOutline(float x0, float y0, float w0, float h0, std::int32_t border, float ray,
                      PathLines& out) {
    const Corners k(x0, y0, w0, h0, border, ray);
    const double x = k.x, y = k.y, w = k.w, h = k.h, r = k.r;
    out.push_back(Line("m", k.P(x + k.tl * r, y)));
    out.push_back(Line("l", k.P(x + w - k.tr * r, y)));
    if (k.tr) out.push_back(k.TopRight("c"));
    out.push_back(Line("l", k.P(x + w, y + h - k.br * r)));
    if (k.br) out.push_back(k.BottomRight("c"));
    out.push_back(Line("l", k.P(x + k.bl * r, y + h)));
    if (k.bl) out.push_back(k.BottomLeft("c"));
    out.push_back(Line("l", k.P(x, y + k.tl * r)));
    if (k.tl) out.push_back(k.TopLeft("c"));
}

// Each chosen side and each rounded corner is a subpath of its own that strokes itself; a rounded
// corner is drawn even when neither adjacent side is chosen. Following the outline, the bottom
// runs right to left and the left side upward.
void RectangleSides(float x0, float y0, float w0, float h0, std::int32_t border, float ray,
                    PathLines& out) {
    const Corners k(x0, y0, w0, h0, border, ray);
    const double x = k.x, y = k.y, w = k.w, h = k.h, r = k.r;
    if (border & 4) {
        out.push_back(Line("m", k.P(x + k.tl * r, y)));
        out.push_back(Line("l S", k.P(x + w - k.tr * r, y)));
    }
    if (k.tr) {
        out.push_back(Line("m", k.P(x + w - r, y)));
        out.push_back(k.TopRight("c S"));
    }
    if (border & 2) {
        out.push_back(Line("m", k.P(x + w, y + k.tr * r)));
        out.push_back(Line("l S", k.P(x + w, y + h - k.br * r)));
    }
    if (k.br) {
        out.push_back(Line("m", k.P(x + w, y + h - r)));
        out.push_back(k.BottomRight("c S"));
    }
    if (border & 8) {
        out.push_back(Line("m", k.P(x + w - k.br * r, y + h)));
        out.push_back(Line("l S", k.P(x + k.bl * r, y + h)));
    }
    if (k.bl) {
        out.push_back(Line("m", k.P(x + r, y + h)));
        out.push_back(k.BottomLeft("c S"));
    }
    if (border & 1) {
        out.push_back(Line("m", k.P(x, y + h - k.bl * r)));
        out.push_back(Line("l S", k.P(x, y + k.tl * r)));
    }
    if (k.tl) {
        out.push_back(Line("m", k.P(x, y + r)));
        out.push_back(k.TopLeft("c S"));
    }
}

// The step is quality degrees, and a negative quality walks down to endAngle. From 0 to 100 at
// quality 30 the vertices lie at 0, 30, 60 and 90, so endAngle is reached only when a step lands
// on it. Without pie a second move to the first vertex supersedes the one to the centre; with pie
// the first l draws a radius. ratio scales only the vertical ray.
void ArcPath(float x, float y, float ray, float startAngle, float endAngle, float ratio, bool pie,
             std::int16_t quality, PathLines& out) {
    out.push_back(Line("m", {x, y}));
    const float step = quality == 0 ? 1.0f : static_cast<float>(quality);
    std::size_t vertices = 0;
    for (float angle = startAngle; step > 0 ? angle <= endAngle : angle >= endAngle;) {
        const float r = F(angle * kRadiansPerDegree);
        const float dx = F(double{ray} * std::cos(double{r}));
        const float dy = F(double{ray} * ratio * std::sin(double{r}));
        const PathPoint v{F(double{x} + dx), F(double{y} + dy)};
        if (vertices == 0 && !pie) out.push_back(Line("m", v));
        out.push_back(Line("l", v));
        const float next = F(double{angle} + step);
        // Far from zero a float angle stops advancing; past that, or after many turns, stop.
        if (next == angle || ++vertices >= kMaxArcVertices) break;
        angle = next;
    }
    if (pie) out.push_back(Line("l", {x, y}));
}

float SaturatedFloat(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Only spaces and tabs are skipped. With no digit, or a lone '.', the result is 0. An exponent
// counts only with digits, so "12e" reads 12 and " -.5e3x" reads -500.
double LeadingDecimal(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digitsStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && t[digitsStart] == '.')) return 0;
    std::size_t end = i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        const std::size_t expDigits = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j;
        if (j > expDigits) end = j;
    }
    // from_chars takes no leading '+'.
    std::string text(t.substr(start, end - start));
    if (text[0] == '+') text.erase(0, 1);
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Too small a magnitude reads as 0, too large as infinity.
        const std::size_t e = text.find_first_of("eE");
        if (e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-') return 0;
        return text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    return res.ec == std::errc() ? v : 0;
}

// A text element is parsed again on every call.
double PolylineValue::Number() const {
    if (const double* d = std::get_if<double>(&v_)) return *d;
    return LeadingDecimal(std::get<std::string>(v_));
}

}  // namespace dw
