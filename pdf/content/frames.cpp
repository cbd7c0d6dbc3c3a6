// Frames of text boxes, table cells and rich-text boxes.
#include <string>

#include "pdf/core/docwright.h"

namespace {

// The painting operator of a painting word: bit 1 no stroke, 2 close, 4 even-odd fill, 128 clip.
std::string PaintOperator(std::int32_t options) {
    std::string op;
    if (options & 4) {
        op = (options & 1) ? "f*" : (options & 2) ? "b*" : "B*";
    } else {
        if (options & 2) op = "h";
        if (!(options & 1)) op = op.empty() ? "S" : op + " S";
    }
    if (options & 128) op = "W " + op;
    return op;
}

}  // namespace

void Docwright::DrawFrame(float x, float y, float width, float height, std::int32_t options,
                          std::int32_t border, float ray) {
    // All four sides, square corners: one rectangle.
    (void)ray;
    (void)border;
    AppendContent(FormatCoord(x) + " " + FormatCoord(y) + " " + FormatCoord(width) + " " +
                  FormatCoord(height) + " re");
    AppendContent(PaintOperator(options));
    const float k = geo_.ScaleFactor, ph = geo_.PageHeight;
    SetXY(x, y);
    SetLastBox(x * k, ph - y * k, x * k + width * k, ph - y * k - height * k);
}
