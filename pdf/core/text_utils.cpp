#include "pdf/core/text_utils.h"

#include "platform/error.h"

namespace dw {

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view repl,
                        std::int32_t start, std::int32_t count) {
    if (find.empty() || count <= 0) return std::string(text);
    std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
    if (from >= text.size()) return std::string(text);
    std::size_t pos = text.find(find, from);
    if (pos == std::string_view::npos) return std::string(text);

    std::string out;
    out.reserve(text.size() + (repl.size() > find.size() ? 16 * (repl.size() - find.size()) : 0));
    std::size_t copied = 0;
    std::int32_t done = 0;
    while (pos != std::string_view::npos && done < count) {
        out.append(text.substr(copied, pos - copied));
        out.append(repl);
        copied = pos + find.size();
        ++done;
        pos = text.find(find, copied);
    }
    out.append(text.substr(copied));
    return out;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view delim) {
    std::vector<std::string> parts;
    if (text.empty() || delim.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    std::size_t begin = 0;
    std::size_t pos = text.find(delim);
    while (pos != std::string_view::npos) {
        parts.emplace_back(text.substr(begin, pos - begin));
        begin = pos + delim.size();
        pos = text.find(delim, pos + 1);
        // Overlapping occurrences: the next piece starts after the one just taken.
        while (pos != std::string_view::npos && pos < begin) pos = text.find(delim, pos + 1);
    }
    parts.emplace_back(text.substr(begin));
    return parts;
}

namespace {
void CheckRange(const std::vector<std::uint8_t>& d, std::int64_t pos, int width) {
    if (pos < 0 || static_cast<std::uint64_t>(pos) + static_cast<std::uint64_t>(width) > d.size())
        throw platform::RunError(platform::kErrSubscript,
                                 platform::ErrorDescription(platform::kErrSubscript));
}
}  // namespace

std::int32_t ReadIntBE(const std::vector<std::uint8_t>& d, std::int64_t p, int width,
                       bool isUnsigned) {
    if (width != 2 && width != 4) return 0;
    CheckRange(d, p, width);
    if (width == 2) {
        std::int32_t v = d[p] * 256 + d[p + 1];
        if (!isUnsigned && v > 32767) v -= 65536;
        return v;
    }
    std::uint32_t v = (std::uint32_t{d[p]} << 24) | (std::uint32_t{d[p + 1]} << 16) |
                      (std::uint32_t{d[p + 2]} << 8) | d[p + 3];
    if (isUnsigned && v > 2147483647u)
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return static_cast<std::int32_t>(v);
}

std::int32_t ReadIntLE(const std::vector<std::uint8_t>& d, std::int64_t p, int width) {
    if (width != 2 && width != 4) return 0;
    CheckRange(d, p, width);
    if (width == 2) return d[p] + d[p + 1] * 256;
    std::uint32_t v = d[p] | (std::uint32_t{d[p + 1]} << 8) | (std::uint32_t{d[p + 2]} << 16) |
                      (std::uint32_t{d[p + 3]} << 24);
    if (v > 2147483647u)
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return static_cast<std::int32_t>(v);
}

std::vector<std::uint8_t> HexToBytes(std::string_view hex) {
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return 0;
    };
    std::vector<std::uint8_t> out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(val(hex[2 * i]) * 16 + val(hex[2 * i + 1]));
    return out;
}

std::string EscapeLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    AppendEscapedLiteral(out, text);
    return out;
}

void AppendEscapedLiteral(std::string& out, std::string_view text) {
    // Runs without special characters are copied whole: most texts have none at all.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* escape;
        switch (text[i]) {
            case '\\': escape = "\\\\"; break;
            case '(': escape = "\\("; break;
            case ')': escape = "\\)"; break;
            case '\r': escape = "\\r"; break;
            case '\n': escape = "\\n"; break;
            default: continue;
        }
        out.append(text.data() + start, i - start);
        out.append(escape, 2);
        start = i + 1;
    }
    out.append(text.data() + start, text.size() - start);
}

}  // namespace dw
