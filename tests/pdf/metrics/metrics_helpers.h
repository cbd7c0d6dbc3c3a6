// Shared helpers of the metrics tests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "pdf/metrics/metrics.h"

namespace dw::testing {

inline constexpr std::int32_t kAllCharsets[6] = {0, 238, 204, 161, 162, 186};
inline constexpr std::int32_t kOtherCharsets[5] = {238, 204, 161, 162, 186};
inline constexpr const char* kStyleNames[4] = {"regular", "bold", "italic", "bold italic"};

using Loader = std::function<void(FontEntry&, std::int32_t)>;

// An entry as the font selection registers it: Charset and Differences set, the rest stale, so
// a loader that forgets to overwrite a field shows.
inline FontEntry Registered(std::int32_t charset, const std::string& differences = "") {
    FontEntry e;
    e.Key = "STALE";
    e.IsTrueType = kFontFlagTrue;
    e.Name = "Stale";
    e.Widths.fill(-7);
    e.Height = -7;
    e.Descent = 7;
    e.Charset = charset;
    e.Differences = differences;
    return e;
}

inline FontEntry Load(const Loader& loader, std::int32_t charset, std::int32_t style) {
    FontEntry e = Registered(charset);
    loader(e, style);
    return e;
}

// Code lists written as "32, 33, 58 to 64".
inline std::set<int> Codes(const std::string& text) {
    std::set<int> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(pos, end - pos);
        const std::size_t to = item.find(" to ");
        const int first = std::stoi(item);
        const int last = to == std::string::npos ? first : std::stoi(item.substr(to + 4));
        for (int c = first; c <= last; ++c) out.insert(c);
        pos = end + 1;
    }
    return out;
}

// Code of a Unicode character in the charset's code page, -1 when absent.
inline int CodeOf(std::int32_t charset, std::int32_t unicode) {
    const CodePageMap map = CodePageToUnicode(charset);
    for (int c = 0; c < 256; ++c)
        if (map[c] == unicode) return c;
    return -1;
}

}  // namespace dw::testing
