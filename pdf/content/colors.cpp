// Fill, stroke and text colours, dash patterns, line styles and the line width.
#include <algorithm>
#include <cmath>
#include <string>

#include "pdf/core/docwright.h"
#include "pdf/core/pdf_name.h"
#include "pdf/core/text_utils.h"
#include "platform/text.h"

namespace {

// The operator text of a colour specification; ops are the device operators for RGB, CMYK and
// grey, then the colour-space and pattern-colour operators.
struct ColorOps {
    const char *rgb, *cmyk, *gray, *space, *pattern, *patternSpace;
};
constexpr ColorOps kFillOps{" rg", " k", " g", " cs ", " scn", "/Pattern cs /"};
constexpr ColorOps kStrokeOps{" RG", " K", " G", " CS ", " SCN", "/Pattern CS /"};

// Whether a colour specification is a device colour as the parser makes it: "#" and three
// numbers, "@" and four, "%" and one, separated by single blanks. A pattern alias may begin with
// the same characters (" #FF0000" names a pattern "#FF0000"); it is never written as components.
bool IsDeviceColor(std::string_view spec) {
    if (spec.empty()) return false;
    const int want = spec[0] == '#' ? 3 : spec[0] == '@' ? 4 : spec[0] == '%' ? 1 : 0;
    if (want == 0) return false;
    int count = 0;
    std::size_t i = 1;
    while (i <= spec.size()) {
        const std::size_t end = std::min(spec.find(' ', i), spec.size());
        std::string_view n = spec.substr(i, end - i);
        if (!n.empty() && n[0] == '-') n.remove_prefix(1);
        const std::size_t point = n.find('.');
        const bool digits = !n.empty() && n != "." &&
                            n.find_first_not_of("0123456789.") == std::string_view::npos &&
                            (point == std::string_view::npos || n.find('.', point + 1) == n.npos);
        if (!digits) return false;
        ++count;
        i = end + 1;
    }
    return count == want;
}

// patternName gives the resource name (without "/") of an escaped pattern alias.
template <typename PatternName>
std::string ColorOperator(const std::string& color, const std::string& alternate,
                          const PatternName& patternName, const ColorOps& ops) {
    if (IsDeviceColor(color)) {
        const std::string_view rest = std::string_view(color).substr(1);
        return std::string(rest) + (color[0] == '#'   ? ops.rgb
                                    : color[0] == '@' ? ops.cmyk
                                                      : ops.gray);
    }
    // A pattern alias is caller text: escaped, it stays one name whatever it holds. Only a
    // device colour can stand in for a pattern; another alias as the alternate is left out.
    const std::string name = patternName(dw::PdfName(color));
    if (alternate.empty() || !IsDeviceColor(alternate))
        return ops.patternSpace + name + ops.pattern;
    const char* space = alternate[0] == '@'   ? "/CS-CMYK"
                        : alternate[0] == '%' ? "/CS-GRAY"
                                              : "/CS-RGB";
    return space + std::string(ops.space) + alternate.substr(1) + " /" + name + ops.pattern;
}

// The leading decimal number of a dash piece, blanks skipped; 0 when it starts with none.
float DashValue(std::string_view piece) {
    std::string s;
    for (char c : piece)
        if (c != ' ' && c != '\t') s += c;
    std::size_t i = 0;
    double sign = 1;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) sign = s[i++] == '-' ? -1 : 1;
    double value = 0, scale = 1;
    bool fraction = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            if (fraction) {
                scale /= 10;
                value += (c - '0') * scale;
            } else {
                value = value * 10 + (c - '0');
            }
        } else if (c == '.' && !fraction) {
            fraction = true;
        } else {
            break;
        }
    }
    return static_cast<float>(sign * value);
}

}  // namespace

void Docwright::FillColorOp(const std::string& color, const std::string& alternate) {
    WriteColorOperator(color, alternate, false);
}

void Docwright::StrokeColorOp(const std::string& color, const std::string& alternate) {
    WriteColorOperator(color, alternate, true);
}

void Docwright::WriteColorOperator(const std::string& color, const std::string& alternate,
                                   bool stroke) {
    if (content_.ColorLocked) return;
    bool& none = stroke ? gfx_.NoStroke : gfx_.NoFill;
    if (color.empty()) {
        none = true;
        return;
    }
    AppendContent(ColorOperatorText(color, alternate, stroke));
    none = false;
}

std::string Docwright::ColorOperatorText(const std::string& color, const std::string& alternate,
                                         bool stroke) {
    const auto patternName = [this](const std::string& escaped) {
        const auto it = res_.PatternGenerations.find(escaped);
        std::string name =
            AliasResourceName(escaped, it == res_.PatternGenerations.end() ? 1 : it->second);
        if (content_.Target()) NameResource(name);
        return name;
    };
    return ColorOperator(color, alternate, patternName, stroke ? kStrokeOps : kFillOps);
}

void Docwright::SetPaintColor(const std::string& color, bool stroke) {
    if (content_.ColorLocked) return;
    if (color.empty()) {
        (stroke ? gfx_.NoStroke : gfx_.NoFill) = true;
        return;
    }
    std::string spec = color, alternate;
    ParseColor(spec, alternate);
    WriteColorOperator(spec, alternate, stroke);
    (stroke ? gfx_.LineColor : gfx_.FillColor) = spec;
    (stroke ? gfx_.LineColorAlt : gfx_.FillColorAlt) = alternate;
}

void Docwright::SetColorFill(const std::string& color) {
    SetPaintColor(color, false);
}

void Docwright::SetColorLine(const std::string& color) {
    SetPaintColor(color, true);
}

void Docwright::SetColorText(const std::string& color) {
    if (content_.ColorLocked) return;
    if (color.empty()) {
        gfx_.NoTextColor = true;
        return;
    }
    std::string spec = color;
    ParseColor(spec, gfx_.TextColorAlt);
    gfx_.TextColor = spec;
    gfx_.NoTextColor = false;
}

void Docwright::SetDash(const std::string& pattern, float phase) {
    const std::string p = platform::UpperAscii(platform::Trim(pattern));

    std::vector<float> dashes;
    if (p.empty() || p == "SOLID") {
        phase = 0;
    } else if (p == "DASH") {
        dashes = {0.1f};
    } else if (p == "DOT") {
        dashes = {0.05f};
    } else if (p == "DASHDOT") {
        dashes = {0.1f, 0.05f, 0.05f, 0.05f};
    } else if (p == "DASHDOTDOT") {
        dashes = {0.1f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f};
    } else {
        for (const auto& piece : dw::SplitText(p, ";")) dashes.push_back(DashValue(piece));
    }
    std::string op = "[";
    for (std::size_t i = 0; i < dashes.size(); ++i) {
        if (i) op += ' ';
        op += FormatCoord(dashes[i]);
    }
    op += " ] " + FormatCoord(phase) + " d";
    AppendContent(op);
}

void Docwright::SetLineStyle(std::int32_t style, float miterLimit) {
    const auto cap = static_cast<std::int32_t>(std::nearbyint((style & 112) / 32.0));
    const auto join = static_cast<std::int32_t>(std::nearbyint((style & 7) / 2.0));
    AppendContent(std::to_string(cap) + " J");
    AppendContent(std::to_string(join) + " j");
    if (miterLimit >= 1) AppendContent(FormatNumber(miterLimit) + " M");
}

void Docwright::SetLineWidth(float width) {
    if (width < 0) return;
    gfx_.LineWidth = ToPoints(width);
    AppendContent(FormatNumber(gfx_.LineWidth) + " w");
}
