/*
 * Turns a caller's family text into a FontFamilyChoice, and turns that choice, with style bits and
 * charset, into a registration name. FontRequestName reads the result of ChooseFontFamily, so a
 * request is named by calling them in that order.
 */
#include "pdf/content/font_family.h"

#include "platform/text.h"

namespace dw {

FontFamilyChoice ChooseFontFamily(std::string_view family) {
    FontFamilyChoice c;
    c.Family.reserve(family.size());
    for (char ch : family)
        if (ch != ' ') c.Family += ch;
    const std::string upper = platform::UpperAscii(c.Family);
    if (upper == "TIMES" || upper == "TIMESNEWROMAN") {
        c = {"TimesNewRoman", FontMetricsKind::kTimesNewRoman, true};
    } else if (upper == "COURIER" || upper == "COURIERNEW") {
        c = {"CourierNew", FontMetricsKind::kCourierNew, true};
    } else if (upper == "HELVETICA" || upper == "ARIAL") {
        c = {"Arial", FontMetricsKind::kArial, true};
    } else if (upper == "SYMBOL") {
        c = {"Symbol", FontMetricsKind::kSymbol, false};
    } else if (upper == "ZAPFDINGBATS") {
        c = {"ZapfDingbats", FontMetricsKind::kZapfDingbats, false};
    }
    return c;
}

std::string FontRequestName(const FontFamilyChoice& choice, std::int32_t style,
                            std::int32_t encoding) {
    std::string name = choice.Family;
    // Symbol, ZapfDingbats and unmatched families return here, so style and charset never change
    // their name.
    if (!choice.Styled) return name;
    std::string suffix;
    if (style & 1) suffix = "Bold";
    if (style & 2) suffix += "Italic";
    if (!suffix.empty()) name += "," + suffix;
    // Times with style 3 and charset 238 gives "TimesNewRoman,BoldItalic-238".
    if (encoding != 0) name += "-" + std::to_string(encoding);
    return name;
}

}  // namespace dw
