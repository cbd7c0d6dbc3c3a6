/*
 * Normalizes color texts: ParseColor turns a "#RRGGBB" hex text, a "%" percentage, an "@" list of
 * three or four numbers, or a color name with an optional "|" alternate into a spec starting with
 * "#", "%" or "@" whose numbers are formatted to the given precision. HexColorToRgb converts hex
 * digits, LeadingNumber reads numbers the same way in every locale, and the name table maps each
 * known name to a ready "#" spec.
 */
#include "pdf/core/color.h"

#include <charconv>
#include <cstdlib>
#include <utility>

#include "pdf/core/number_format.h"
#include "pdf/core/text_utils.h"
#include "platform/error.h"
#include "platform/text.h"

namespace dw {
namespace {

// Error number raised for a hex text with no digits or with a character that is not a hex digit.
constexpr int kErrTypeMismatch = 13;

// An upper-case color name and the spec that replaces it; some names share a spec, such as MAGENTA
// and FUCHSIA.
struct NamedColor {
    const char* name;
    const char* spec;
};

// Tested in this order.
constexpr NamedColor kNamedColors[] = {
    {"BLACK", "#0 0 0"},
    {"GRAY", "#0.502 0.502 0.502"},
    {"SILVER", "#0.753 0.753 0.753"},
    {"WHITE", "#1 1 1"},
    {"MAROON", "#0.502 0 0"},
    {"RED", "#1 0 0"},
    {"PURPLE", "#0.502 0 0.502"},
    {"FUCHSIA", "#1 0 1"},
    {"MAGENTA", "#1 0 1"},
    {"GREEN", "#0 0.502 0"},
    {"LIME", "#0 1 0"},
    {"OLIVE", "#0.502 0.502 0"},
    {"YELLOW", "#1 1 0"},
    {"NAVY", "#0 0 0.502"},
    {"BLUE", "#0 0 1"},
    {"TEAL", "#0 0.502 0.502"},
    {"AQUA", "#0 1 1"},
    {"CYAN", "#0 1 1"},
    {"ORANGE", "#1 0.498 0"},
    {"AZURE", "#0.941 1 1"},
    {"GOLD", "#1 0.843 0"},
    {"LIGHTBLUE", "#0.678 0.847 0.902"},
    {"LIGHTCYAN", "#0.878 1 1"},
    {"LIGHTGREEN", "#0.565 0.933 0.565"},
    {"LIGHTPINK", "#1 0.714 0.757"},
    {"LIGHTYELLOW", "#1 1 0.878"},
    {"TOMATO", "#1 0.388 0.278"},
    {"VIOLET", "#0.933 0.51 0.933"},
    {"PINK", "#1 0.753 0.796"},
    {"IVORY", "#1 1 0.941"},
    {"DARKGRAY", "#0.663 0.663 0.663"},
    {"DARKCYAN", "#0 0.545 0.545"},
    {"DARKBLUE", "#0 0 0.545"},
    {"BROWN", "#0.647 0.165 0.165"},
    {"BEIGE", "#0.961 0.961 0.863"},
};

// The leading decimal number of a text, blanks ignored; none counts 0. Independent of the locale.
float LeadingNumber(std::string_view s) {
    std::string compact;
    for (char c : s)
        if (c != ' ' && c != '\t') compact += c;
    // A leading plus is skipped, and a zero goes before a bare leading point: "+.5" reads 0.5 and
    // "-.5" reads -0.5.
    std::size_t start = !compact.empty() && compact[0] == '+' ? 1 : 0;
    if (start < compact.size() && compact[start] == '.') compact.insert(start, "0");
    if (start + 1 < compact.size() && compact[start] == '-' && compact[start + 1] == '.')
        compact.insert(start + 1, "0");
    float v = 0;
    auto res = std::from_chars(compact.data() + start, compact.data() + compact.size(), v,
                               std::chars_format::fixed);
    // Text with no leading number, or a number outside the float range, counts 0; characters after
    // the number are ignored.
    if (res.ec != std::errc()) return 0;
    return v;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads up to six hex digits: "#FF8000" gives v = 0xFF8000, so components 1, 128 / 255 and 0.
// Fewer digits are right-aligned, so "#FF" gives 0, 0 and 1.
std::string HexColorToRgb(std::string_view text, int precision) {
    // The first character is skipped unchecked; a text of one character or less has no digits and
    // throws.
    std::string_view digits = text.size() > 1 ? text.substr(1, 6) : std::string_view{};
    if (digits.empty()) throw platform::RunError(kErrTypeMismatch, "Type mismatch");
    unsigned v = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) throw platform::RunError(kErrTypeMismatch, "Type mismatch");
        v = v * 16 + static_cast<unsigned>(d);
    }
    std::string out;
    for (int shift : {16, 8, 0}) {
        const float component = static_cast<float>((v >> shift) & 0xFF) / 255.0f;
        if (!out.empty()) out += ' ';
        out += FormatNumber(component, precision);
    }
    return out;
}

void ParseColor(std::string& color, std::string& alternate, int precision) {
    // An empty color stays empty, and the alternate stays empty unless an unknown name carries
    // one.
    alternate.clear();
    if (color.empty()) return;
    const char first = color[0];
    if (first == '#') {
        // Only the first seven characters count, so any text after "#RRGGBB" is dropped.
        color = "#" + HexColorToRgb(std::string_view(color).substr(0, 7), precision);
        return;
    }
    if (first == '%') {
        // The percentage becomes its complement: "%25" gives 0.75, and "%" alone gives 1.
        const float n = LeadingNumber(std::string_view(color).substr(1));
        color = "%" + FormatNumber((100.0f - n) / 100.0f, precision);
        return;
    }
    if (first == '@') {
        // Commas count as decimal points. Four parts are percentages scaled to 0..1 and kept as
        // "@"; three are bytes 0..255 written as "#", so "@255;128;0" matches "#FF8000". Any other
        // count empties the color.
        const std::string text = ReplaceText(color, ",", ".");
        const auto parts = SplitText(std::string_view(text).substr(1), ";");
        if (parts.size() == 4) {
            std::string out = "@";
            for (std::size_t i = 0; i < 4; ++i) {
                if (i) out += ' ';
                out += FormatNumber(LeadingNumber(parts[i]) / 100.0f, precision);
            }
            color = out;
        } else if (parts.size() == 3) {
            std::string out = "#";
            for (std::size_t i = 0; i < 3; ++i) {
                if (i) out += ' ';
                out += FormatNumber(LeadingNumber(parts[i]) / 255.0f, precision);
            }
            color = out;
        } else {
            color.clear();
        }
        return;
    }
    const auto parts = SplitText(color, "|");
    // A known name, trimmed and upper-cased, is replaced by its spec and any alternate is ignored;
    // an unknown name is kept in that form.
    const std::string name = platform::UpperAnsi(platform::Trim(parts[0]));
    for (const auto& nc : kNamedColors) {
        if (name == nc.name) {
            color = nc.spec;
            return;
        }
    }
    color = name;
    // The second part is parsed by the same rules and becomes the alternate; its own alternate and
    // any further parts are dropped.
    if (parts.size() >= 2) {
        std::string alt = platform::Trim(platform::UpperAnsi(parts[1]));
        if (!alt.empty()) {
            std::string ignored;
            ParseColor(alt, ignored, precision);
            alternate = std::move(alt);
        }
    }
}

}  // namespace dw
