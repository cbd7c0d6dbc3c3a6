// The graphic-state stack, local spaces, transformations of the axes and the last box.
#include <cmath>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/core/table_growth.h"

namespace {

constexpr double kRadiansPerDegree = 0.0174532925199433;

}  // namespace

// Slots are 1-based: the depth is raised first, the table is grown to hold that index, and slot 0
// stays unused. Only position, scale factor, the three colours with their alternates and no-paint
// flags, font and line width are saved; text spacing and scaling are not.
void Docwright::PushState() {
    auto& g = gfx_;
    ++g.StateDepth;
    dw::GrowTable(g.StateStack, g.StateDepth, out_.MemoryUsage);
    GraphicState& s = g.StateStack[static_cast<std::size_t>(g.StateDepth)];
    s.ScaleFactor = geo_.ScaleFactor;
    s.CurrentX = geo_.CurrentX;
    s.CurrentY = geo_.CurrentY;
    s.FillColor = g.FillColor;
    s.FillColorAlt = g.FillColorAlt;
    s.LineColor = g.LineColor;
    s.LineColorAlt = g.LineColorAlt;
    s.TextColor = g.TextColor;
    s.TextColorAlt = g.TextColorAlt;
    s.NoFill = g.NoFill;
    s.NoStroke = g.NoStroke;
    s.NoTextColor = g.NoTextColor;
    s.FontFamily = fonts_.FontFamily;
    s.FontStyle = fonts_.FontStyle;
    s.FontSize = fonts_.FontSize;
    s.FontEncoding = fonts_.FontEncoding;
    s.LineWidth = g.LineWidth;
}

// At depth 0 the call does nothing. The scale factor is restored before the line width because the
// saved width is divided by it to give user units again. Stroke and fill colours are written back
// into the content, the text colour only into the fields, and the depth drops last.
void Docwright::PopState() {
    auto& g = gfx_;
    if (g.StateDepth <= 0) return;
    if (static_cast<std::size_t>(g.StateDepth) >= g.StateStack.size())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");
    const GraphicState s = g.StateStack[static_cast<std::size_t>(g.StateDepth)];
    geo_.CurrentX = s.CurrentX;
    geo_.CurrentY = s.CurrentY;
    geo_.ScaleFactor = s.ScaleFactor;
    g.LineColor = s.LineColor;
    g.LineColorAlt = s.LineColorAlt;
    g.NoStroke = s.NoStroke;
    StrokeColorOp(g.LineColor, g.LineColorAlt);
    g.FillColor = s.FillColor;
    g.FillColorAlt = s.FillColorAlt;
    g.NoFill = s.NoFill;
    FillColorOp(g.FillColor, g.FillColorAlt);
    g.TextColor = s.TextColor;
    g.TextColorAlt = s.TextColorAlt;
    g.NoTextColor = s.NoTextColor;
    SetLineWidth(s.LineWidth / geo_.ScaleFactor);
    SetFont(s.FontFamily, s.FontSize, s.FontStyle, s.FontEncoding);
    --g.StateDepth;
}

void Docwright::BeginSpace(float newX, float newY, float scaleX, float scaleY, float angle) {
    // The origin is converted before the state is saved: a failed call opens no space.
    std::string matrix;
    // An identity origin and scale writes no cm. The rotation follows the matrix, so it turns
    // about the new origin.
    if (!(newX == 0 && newY == 0 && scaleX == 1 && scaleY == 1))
        matrix = FormatNumber(scaleX) + " 0 0 " + FormatNumber(scaleY) + " " + FormatCoord(newX) +
                 " " + FormatCoord(newY) + " cm";
    PushState();
    AppendContent("q");
    if (!matrix.empty()) AppendContent(matrix);
    if (angle != 0) AxisRotation(angle);
    SetXY(0, 0);
}

// Closes the q that BeginSpace wrote and restores the fields PushState saved, so each call pairs
// with one BeginSpace.
void Docwright::EndSpace() {
    AppendContent("Q");
    PopState();
}

void Docwright::AxisRotation(float angle) {
    // Angles that round to a whole number of turns, such as 359.6, -720 or 0.4, write nothing.
    if (std::fmod(std::nearbyint(static_cast<double>(angle)), 360.0) == 0) return;
    const double r = angle * kRadiansPerDegree;
    const auto ca = static_cast<float>(std::cos(r));
    const auto sa = static_cast<float>(std::sin(r));
    AppendContent(FormatNumber(ca) + " " + FormatNumber(-sa) + " " + FormatNumber(sa) + " " +
                  FormatNumber(ca) + " 0 0 cm");
}

void Docwright::AxisScaling(float scaleX, float scaleY) {
    // Scales about the current origin and leaves the current position as it was.
    AppendContent(FormatNumber(scaleX) + " 0 0 " + FormatNumber(scaleY) + " 0 0 cm");
}

void Docwright::AxisSkewing(float angleX, float angleY) {
    const auto tx = static_cast<float>(std::tan(angleX * kRadiansPerDegree));
    const auto ty = static_cast<float>(std::tan(angleY * kRadiansPerDegree));
    // The tangent of angleX is the matrix's second entry and that of angleY its third; 45 degrees
    // gives a tangent of about 1.
    AppendContent("1 " + FormatNumber(tx) + " " + FormatNumber(ty) + " 1 0 0 cm");
}

void Docwright::AxisTranslation(float translateX, float translateY) {
    AppendContent("1 0 0 1 " + FormatCoord(translateX) + " " + FormatCoord(translateY) + " cm");
    // Once the origin has moved, the current position is reset to it.
    SetXY(0, 0);
}

void Docwright::SetLastBox(float x1, float y1, float x2, float y2) {
    gfx_.LastBox = FiniteBox(x1, y1, x2, y2);
}
