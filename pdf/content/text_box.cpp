// Text boxes: the box style and the text laid out inside a rectangle.
#include <string>
#include <string_view>
#include <utility>

#include "pdf/content/text_layout.h"
#include "pdf/core/docwright.h"

// Each length is kept in points through ToPoints, while the line spacing and the ray are kept as
// given. A negative line spacing leaves the current one in place, and every other member is always
// replaced.
void Docwright::SetBoxStyle(float lineSpacing, float indentation, float paddingLeft,
                            float paddingTop, float paddingRight, float paddingBottom,
                            std::int32_t boxBorder, float ray) {
    // Every length converted before any is kept: one that overflows changes no part of the style.
    const float points[5] = {ToPoints(indentation), ToPoints(paddingLeft), ToPoints(paddingTop),
                             ToPoints(paddingRight), ToPoints(paddingBottom)};
    if (lineSpacing >= 0) text_.LineSpacing = lineSpacing;
    box_.Indentation = points[0];
    box_.PaddingLeft = points[1];
    box_.PaddingTop = points[2];
    box_.PaddingRight = points[3];
    box_.PaddingBottom = points[4];
    box_.BoxBorder = boxBorder;
    box_.BoxRay = ray;
}

// The lines are laid out and drawn inside WholeOrNothing. The text that did not fit comes back as
// a new string, which RestOf builds from the lead and offset the layout returned.
std::string Docwright::DrawTextBox(float x, float y, float width, float height,
                                   const std::string& text, std::int32_t align,
                                   std::int32_t options) {
    dw::BoxRest rest;
    WholeOrNothing([&] { rest = DrawTextBoxLines(x, y, width, height, text, align, options); });
    return dw::RestOf(text, rest);
}

// Here RestOf is replaced by KeepRest, which writes the rest over the caller's own buffer and then
// moves it out, so no second string is built when the rest fits in place.
std::string Docwright::DrawTextBox(float x, float y, float width, float height, std::string&& text,
                                   std::int32_t align, std::int32_t options) {
    // The lines drawn are copies, so the text may be rewritten once they are.
    dw::BoxRest rest;
    WholeOrNothing([&] { rest = DrawTextBoxLines(x, y, width, height, text, align, options); });
    dw::KeepRest(text, rest);
    return std::move(text);
}

// Positions are in user units and paddings in points, so paddings are divided by k: a 10-point
// left padding at k = 2 puts left at x + 5. The line height comes out in points. A zero width or
// height reaches to the page edge from x or y.
dw::BoxRest Docwright::DrawTextBoxLines(float x, float y, float width, float height,
                                        std::string_view text, std::int32_t align,
                                        std::int32_t options) {
    const float k = geo_.ScaleFactor;
    const float ph = geo_.PageHeight;
    const auto& b = box_;
    if (width == 0) width = GetPageWidth(true) - x;
    const float left = x + b.PaddingLeft / k;
    const float textWidth = width - (b.PaddingRight + b.PaddingLeft) / k;
    const float top = y + b.PaddingTop / k;
    const float textHeight =
        (height == 0 ? GetPageHeight(true) - y : height) - (b.PaddingBottom + b.PaddingTop) / k;
    const float indent = b.Indentation / k;
    const float lineHeight = GetTextHeight() * k * text_.LineSpacing;

    // Empty text draws nothing and returns before the font check, so it never throws.
    if (text.empty()) {
        SetXY(x, options == 1 ? y : y + height);
        return {};  // nothing is left
    }
    if (!HasCurrentFont())
        throw platform::RunError(platform::kErrSubscript, "Subscript out of range");

    dw::BoxRules rules;
    rules.TextWidth = textWidth;
    rules.Indent = indent;
    rules.AvailableHeight = textHeight * k;
    rules.LineHeight = lineHeight;
    rules.CollapseBlanks = (align & 64) != 0;
    rules.NoWrap = (align & (128 | 256)) != 0;
    dw::BoxLines layout =
        dw::BreakTextBox(text, MeasureFor(fonts_.FontIndex, fonts_.FontSize), rules);
    const auto lines = static_cast<float>(layout.Lines.size());

    // With a zero height the box fits the lines: 3 lines of 12 points with no padding at k = 2
    // give a height of 18.
    if (height == 0) height = (b.PaddingBottom + b.PaddingTop + lineHeight * lines) / k;
    float first;
    if (align & 32)
        first = (textHeight / 2 + top) * k + (lineHeight / 2) * (2 - lines);
    else if (align & 16)
        first = (textHeight + top) * k - lineHeight * (lines - 1);
    else
        first = top * k + lineHeight;
    const auto& font = fonts_.Fonts[static_cast<std::size_t>(fonts_.FontIndex)];
    first += fonts_.FontSize * static_cast<float>(font.Descent) / 1000;

    if (options != 1) DrawRect(x, y, width, height, options, b.BoxBorder, b.BoxRay);
    for (std::size_t i = 0; i < layout.Lines.size(); ++i) {
        dw::BoxLine& line = layout.Lines[i];
        const float baseline = (static_cast<float>(i) * lineHeight + first) / k;
        // A justified line that ends its paragraph gets flags 1, which no alignment case in
        // DrawTextRun matches, so it is not stretched.
        const std::int32_t flags = (align & 64) && line.EndsParagraph ? 1 : align;
        DrawTextLine(left, baseline, textWidth, line.Text, line.OpensParagraph ? indent : 0, flags,
                     false);
    }
    SetLastBox(x * k, ph - y * k, x * k + width * k, ph - y * k - lineHeight * lines);
    // With options 1 no frame is drawn and the cursor goes below the last line instead of to the
    // box bottom.
    SetXY(x, options == 1 ? y + lineHeight * lines / k : y + height);
    return layout.Rest;
}
