#include "pdf/interactive/script_text.h"

#include <vector>

#include "pdf/core/text_utils.h"
#include "platform/text.h"

namespace dw {

std::string ScriptStringBody(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '\'' || ch == '"') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c >= 0x80) {
            // Every 1252 character lies in the basic plane.
            const auto u = static_cast<std::uint32_t>(AnsiToUnicode(c));
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

namespace {

// The names after the first keyword up to the next ")" (or the end), empty names left out.
std::vector<std::string> NamesAfter(const std::string& text, std::string_view keyword) {
    std::vector<std::string> names;
    const std::size_t at = text.find(keyword);
    if (at == std::string::npos) return names;
    const std::size_t from = at + keyword.size();
    std::size_t to = text.find(')', from);
    if (to == std::string::npos) to = text.size();
    for (std::string& name : SplitText(std::string_view(text).substr(from, to - from), ","))
        if (!name.empty()) names.push_back(std::move(name));
    return names;
}

// A reader gives a layer's name in Unicode, decoded from its text string. The script folds it as
// UpperAnsi folds the code page: the small letters whose capital the code page holds (a-z, the
// accented ones, s, oe and z with caron, y with diaeresis) take that capital, which toUpperCase
// gives for each of them alone; sharp s and micro sign, whose toUpperCase is "SS" and a Greek
// capital, stay as they are.
constexpr std::string_view kFoldedName =
    "var ocgName = "
    "ocgArray[i].name.replace(/[a-z\\u00E0-\\u00F6\\u00F8-\\u00FF\\u0153\\u0161\\u017E]/g, "
    "function (c) { return c.toUpperCase(); });\r";

}  // namespace

std::string LayerSwitchScript(std::string_view spec) {
    std::string text;
    for (char c : spec)
        if (c != ' ') text += c;
    struct Switch {
        std::string_view keyword, state;
    };
    static constexpr Switch kSwitches[] = {{"ON(", "true"},
                                           {"OFF(", "false"},
                                           {"TOGGLE(", "!ocgArray[i].state"}};
    std::string lines;
    for (const Switch& s : kSwitches) {
        for (const std::string& name : NamesAfter(text, s.keyword)) {
            lines += "if (ocgName == '" + ScriptStringBody(platform::UpperAnsi(name)) +
                     "') { ocgArray[i].state = " + std::string(s.state) + "; };\r";
        }
    }
    std::string script =
        "var ocgArray = this.getOCGs();for (var i=0; i < ocgArray.length; i++) {\r";
    if (!lines.empty()) script += std::string(kFoldedName) + lines;
    return script + "}";
}

}  // namespace dw
