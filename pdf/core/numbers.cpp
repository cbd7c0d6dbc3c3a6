// Number formatting and content buffers.
#include "pdf/core/docwright.h"
#include "pdf/core/number_format.h"

float Docwright::RoundToPrecision(float value) const { return dw::RoundToPrecision(value, Precision); }

std::string Docwright::FormatNumber(float value) const {
    return dw::NumberText(dw::RoundToPrecision(value, Precision));
}

// The value is converted to points before rounding, so the precision applies to the point value.
std::string Docwright::FormatCoord(float value) const {
    return dw::NumberText(dw::RoundToPrecision(ToPoints(value), Precision));
}

// Values outside 0 to 6 are ignored, and the previous precision stays.
void Docwright::SetPrecision(std::int32_t w) {
    if (w >= 0 && w <= 6) Precision = w;
}

// With no target buffer the text is dropped; otherwise a carriage return goes before it as a
// separator.
void Docwright::AppendContent(std::string_view text) {
    dw::TextBuffer* b = content_.Target();
    if (!b) return;
    b->Append("\r");
    b->Append(text);
}
