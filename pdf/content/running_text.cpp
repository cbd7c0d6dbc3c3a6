// The text state setters, running text and text along a circle.
#include <cmath>
#include <limits>
#include <string>

#include "pdf/core/docwright.h"

namespace {

// Degrees to radians (pi / 180); `ray` times this is also the arc length of one degree.
constexpr double kRadiansPerDegree = 0.0174532925199433;

// Throws the same subscript error as `DrawTextRich` when no font is current.
void RequireFont(bool present) {
    if (!present) throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
}

}  // namespace

void Docwright::SetCharSpacing(float w) {
    text_.CharSpacing = w;
    AppendContent(FormatNumber(w) + " Tc");
}

void Docwright::SetWordSpacing(float w) {
    text_.WordSpacing = w;
    AppendContent(FormatNumber(w) + " Tw");
}

void Docwright::SetTextHorizontalScaling(float percent) {
    text_.HorizontalScaling = percent;
    AppendContent(FormatNumber(percent) + " Tz");
}

// Modes outside the 16-bit signed range, such as 40000, fail with an overflow error and append
// nothing.
void Docwright::SetTextMode(std::int32_t mode) {
    if (mode < std::numeric_limits<std::int16_t>::min() ||
        mode > std::numeric_limits<std::int16_t>::max())
        throw platform::RunError(platform::kErrOverflow, "Overflow");
    AppendContent(std::to_string(mode) + " Tr");
}

// A `textStyle` other than 0 shrinks the size to `percentSize` of the current one. With a size of
// 10 and 50 percent, the text is drawn at 5.
void Docwright::WriteText(const std::string& text, std::int32_t textStyle, float percentSize) {
    RequireFont(HasCurrentFont());
    const float k = geo_.ScaleFactor;
    const float s0 = fonts_.FontSize;
    const float savedY = geo_.CurrentY;
    const float descent =
        static_cast<float>(fonts_.Fonts[static_cast<std::size_t>(fonts_.FontIndex)].Descent);
    float y = geo_.CurrentY / k;
    if (textStyle != 0) {
        // `h` is taken before the size changes, so style 1 lowers by half the full-size text
        // height.
        const float h = GetTextHeight();
        const float s1 = percentSize / 100 * s0;
        fonts_.FontSize = s1;
        // Style 2 shifts by the descent of both sizes together, style 1 by the small size's
        // descent only; descent is in thousandths of the size.
        if (textStyle == 2)
            y = (geo_.CurrentY - (s0 + s1) * descent / 1000) / k;
        else if (textStyle == 1)
            y = (geo_.CurrentY - s1 * descent / 1000) / k - h / 2;
    }
    // The size goes back even when the line fails.
    struct Restore {
        Docwright& d;
        float size, y;
        ~Restore() {
            d.fonts_.FontSize = size;
            d.geo_.CurrentY = y;
        }
    } restore{*this, s0, savedY};
    DrawTextRun(geo_.CurrentX / k, y, 0, text, 0, 1, false);
}

void Docwright::WriteTextLn(const std::string& text) {
    const float k = geo_.ScaleFactor;
    DrawTextRun(geo_.CurrentX / k, geo_.CurrentY / k, 0, text, 0, 1, true);
}

void Docwright::DrawTextCircular(float x, float y, float ray, const std::string& text,
                                 float startAngle, std::int32_t align) {
    // Angles come from dividing by the arc length of one degree: a radius of 0 has none.
    if (ray == 0) throw platform::RunError(platform::kErrDivisionByZero, "Division by zero");
    if (!std::isfinite(ray)) throw platform::RunError(platform::kErrOverflow, "Overflow");
    RequireFont(HasCurrentFont() || text.empty());
    // `sweep` is the text's width in degrees. For example, a ray of 10 gives `u` ≈ 0.1745, and a
    // width of 3.49 then gives `sweep` = 20. Align 4 starts 10 degrees before `startAngle`; align
    // 2 ends at it.
    const double u = ray * kRadiansPerDegree;
    const float sweep = static_cast<float>(GetTextWidth(text) / u);
    float a = startAngle;
    if ((align & 7) == 2)
        a -= sweep;
    else if ((align & 7) == 4)
        a -= sweep / 2;
    const float k = geo_.ScaleFactor, ph = geo_.PageHeight;
    // The square around the whole circle, in points with y measured from the page's top.
    const Box box = FiniteBox((x - ray) * k, ph - (y - ray) * k, (x + ray) * k, ph - (y + ray) * k);
    const float px = ToPoints(x), py = ToPoints(y);
    WholeOrNothing([&] {
        for (char ch : text) {
            const std::string_view one(&ch, 1);
            const float c =
                static_cast<float>(TextRunWidth(one, fonts_.FontIndex, fonts_.FontSize) / u);
            // Each character sits at the middle of its own arc, turned by 270 minus that angle,
            // and `a` then moves past it.
            const float m = a + c / 2;
            const double r = m * kRadiansPerDegree;
            BeginSpace(x + ray * static_cast<float>(std::cos(r)),
                       y + ray * static_cast<float>(std::sin(r)), 1, 1, 270 - m);
            DrawTextRun(0, 0, 0, one, 0, 4, false);
            EndSpace();
            a += c;
        }
    });
    // The current point goes back to the centre.
    gfx_.LastBox = box;
    geo_.CurrentX = px;
    geo_.CurrentY = py;
}
