// The family table of font selection: a caller's family text to the family name and metrics of
// a built-in font, and the name under which a built-in font request is registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dw {

enum class FontMetricsKind { kArial, kTimesNewRoman, kCourierNew, kSymbol, kZapfDingbats };

struct FontFamilyChoice {
    // "TimesNewRoman", "CourierNew", "Arial", "Symbol", "ZapfDingbats", or the caller's family
    // without blanks for any other family.
    std::string Family;
    FontMetricsKind Metrics = FontMetricsKind::kArial;
    // True for the three families whose names carry style and charset.
    bool Styled = false;
};

// Blanks are removed; the rest is matched without regard to case. Unknown families keep their
// letters and are measured as Arial.
FontFamilyChoice ChooseFontFamily(std::string_view family);

// The registration name of a request: the family, then for styled families ",Bold", ",Italic"
// or ",BoldItalic" by style bits 1 and 2 and "-" and the charset when it is not 0.
std::string FontRequestName(const FontFamilyChoice& choice, std::int32_t style,
                            std::int32_t encoding);

}  // namespace dw
