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
            lines += "if (ocgArray[i].name.toUpperCase() == '" +
                     ScriptStringBody(platform::UpperAnsi(name)) +
                     "') { ocgArray[i].state = " + std::string(s.state) + "; };\r";
        }
    }
    return "var ocgArray = this.getOCGs();for (var i=0; i < ocgArray.length; i++) {\r" + lines +
           "}";
}

}  // namespace dw
