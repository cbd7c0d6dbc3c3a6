// Opacity and blend modes: graphics-state objects written at their first use in a document.
#include <algorithm>

#include "pdf/core/docwright.h"

namespace {

constexpr const char* kBlendModes[16] = {
    "Normal",   "Multiply",  "Screen",     "Overlay",    "Darken", "Lighten",
    "ColorDodge", "ColorBurn", "HardLight", "SoftLight", "Difference", "Exclusion",
    "Hue",      "Saturation", "Color",     "Luminosity"};

}  // namespace

// Writes the dictionary as a new object only when the caller's flag is still false, and registers
// it under ResourcePrefix plus name in the ExtGState resources. Every call, first or not, appends
// the gs operator that selects it, so each distinct value yields one object per document.
void Docwright::UseExtGState(bool& written, const std::string& name,
                             const std::string& dictionary) {
    if (!written) {
        written = true;
        const std::int32_t n = NewObj();
        WriteLine(dictionary);
        CloseObj();
        res_.ExtGStateResources += "/" + ResourcePrefix + name + " " + std::to_string(n) + " 0 R ";
    }
    AppendContent("/" + ResourcePrefix + name + " gs");
    RequireVersion(1);
}

void Docwright::SetAlpha(std::int16_t value) {
    // Under PDF/A the call does nothing: no object is written and no content is appended.
    if (info_.PdfA) return;
    // Clamping keeps the flag index within 0 to 100. For example, 150 acts as 100 (resource
    // GS_100) and -5 acts as 0.
    const int v = std::clamp<int>(value, 0, 100);
    const std::string a = FormatNumber(static_cast<float>(v) / 100.0f);
    // Sets both fill (ca) and stroke (CA) opacity, while SetAlphaFill and SetAlphaLine set one
    // each.
    UseExtGState(res_.AlphaWritten[static_cast<std::size_t>(v)], "GS_" + std::to_string(v),
                 "<</Type /ExtGState /ca " + a + " /CA " + a + " /BM /Normal >>");
}

void Docwright::SetAlphaFill(std::int16_t value) {
    if (info_.PdfA) return;
    const int v = std::clamp<int>(value, 0, 100);
    const std::string a = FormatNumber(static_cast<float>(v) / 100.0f);
    UseExtGState(res_.AlphaFillWritten[static_cast<std::size_t>(v)], "GSF_" + std::to_string(v),
                 "<</Type /ExtGState /ca " + a + " /BM /Normal >>");
}

void Docwright::SetAlphaLine(std::int16_t value) {
    if (info_.PdfA) return;
    const int v = std::clamp<int>(value, 0, 100);
    const std::string a = FormatNumber(static_cast<float>(v) / 100.0f);
    UseExtGState(res_.AlphaLineWritten[static_cast<std::size_t>(v)], "GSL_" + std::to_string(v),
                 "<</Type /ExtGState /CA " + a + " /BM /Normal >>");
}

void Docwright::SetBlend(std::int32_t mode) {
    if (info_.PdfA) return;
    // Out-of-range modes clamp to the table's ends, so 20 selects index 15, Luminosity.
    const int m = std::clamp<std::int32_t>(mode, 0, 15);
    UseExtGState(res_.BlendWritten[static_cast<std::size_t>(m)], "GSB_" + std::to_string(m),
                 std::string("<</Type /ExtGState /BM /") + kBlendModes[m] + " >>");
}
