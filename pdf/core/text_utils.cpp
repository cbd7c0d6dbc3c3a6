/*
 * Converts text between Windows-1252, PDFDocEncoding and Unicode, and provides string helpers for
 * replacing, splitting and escaping, range-checked big- and little-endian integer reads, and hex
 * decoding. PdfTextBytes maps each byte through AnsiToUnicode and then PdfDocFromUnicode, and
 * falls back to UTF-16BE for the whole text once any character has no single-byte code. The only
 * state is the code-page map that AnsiToUnicode and AnsiFromUnicode each build once, in a
 * function-local static, on their first call.
 */
#include "pdf/core/text_utils.h"

#include <array>

#include "pdf/metrics/metrics.h"
#include "platform/error.h"

namespace dw {
namespace {

// PDFDocEncoding where it differs from Latin-1: the accents at 0x18-0x1F and the punctuation,
// ligatures and letters at 0x80-0xA0 (0x9F undefined, 0xA0 the euro sign).
constexpr std::array<std::uint16_t, 8> kPdfDocAccents = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                                         0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by code minus 0x80, so its 33 entries cover 0x80 to 0xA0. For example, U+20AC sits at
// index 32 and becomes code 0xA0.
constexpr std::array<std::uint16_t, 33> kPdfDocHigh = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

// The PDFDocEncoding code of a Unicode value, -1 where the encoding has none. Of the control
// codes only tab, LF and CR have codes there; the others and DEL are undefined, and readers
// take them for anything (DEL for U+FFFD).
std::int32_t PdfDocFromUnicode(std::int32_t u) {
    // From 0xA1 up the Latin-1 values keep their codes, except 0xAD, which PdfDocToUnicode also
    // reports as having none. U+00A0 is not in this range and appears in neither table, so it gets
    // -1.
    if (u == '\t' || u == '\n' || u == '\r' || (u >= 0x20 && u < 0x7F) ||
        (u >= 0xA1 && u <= 0xFF && u != 0xAD))
        return u;
    // For example, U+02DA sits at index 6 and becomes code 0x1E.
    for (std::size_t i = 0; i < kPdfDocAccents.size(); ++i)
        if (kPdfDocAccents[i] == u) return static_cast<std::int32_t>(0x18 + i);
    // The table's zero marks its undefined code, which is no code for NUL.
    for (std::size_t i = 0; i < kPdfDocHigh.size(); ++i)
        if (u != 0 && kPdfDocHigh[i] == u) return static_cast<std::int32_t>(0x80 + i);
    // A -1 here makes PdfTextBytes write the whole text as UTF-16BE.
    return -1;
}

}  // namespace

std::int32_t PdfDocToUnicode(unsigned char code) {
    // This is the inverse of the tables: 0x9F (the zero entry) and 0xAD give -1, and every other
    // code outside the two tables returns itself.
    if (code >= 0x18 && code < 0x20) return kPdfDocAccents[code - 0x18];
    if (code >= 0x80 && code <= 0xA0) return kPdfDocHigh[code - 0x80] ? kPdfDocHigh[code - 0x80] : -1;
    if (code == 0xAD) return -1;
    return code;
}

std::int32_t AnsiToUnicode(unsigned char code) {
    // Entries below zero have no Unicode value, so the code keeps its own value.
    static const CodePageMap map = CodePageToUnicode(0);
    return map[code] < 0 ? code : map[code];
}

std::int32_t AnsiFromUnicode(std::int32_t unicode) {
    // Below 0x80 and from 0xA0 to 0xFF the two code sets agree, so only 0x80 to 0x9F needs the map
    // search. A negative input gives -1.
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) return unicode < 0 ? -1 : unicode;
    static const CodePageMap map = CodePageToUnicode(0);
    for (std::size_t code = 0x80; code < 0xA0; ++code)
        if (map[code] == unicode) return static_cast<std::int32_t>(code);
    return -1;
}

std::string PdfTextBytes(std::string_view ansi) {
    // The lambda is only called on the fallback path, so a text that fits in the single-byte
    // encoding never builds the UTF-16 form.
    const auto wide = [ansi] {
        // Every 1252 character lies in the basic plane: one UTF-16 unit each.
        std::string out = "\xFE\xFF";
        out.reserve(2 + 2 * ansi.size());
        for (const char a : ansi) {
            const std::int32_t u = AnsiToUnicode(static_cast<unsigned char>(a));
            // The high byte goes first for big-endian order, so 'A' becomes 00 41.
            out += static_cast<char>(u >> 8);
            out += static_cast<char>(u & 0xFF);
        }
        return out;
    };
    std::string doc;
    doc.reserve(ansi.size());
    for (const char c : ansi) {
        const std::int32_t code = PdfDocFromUnicode(AnsiToUnicode(static_cast<unsigned char>(c)));
        // One character without a code sends the entire text to UTF-16BE, because a text string
        // cannot mix the two encodings.
        if (code < 0) return wide();
        doc += static_cast<char>(code);
    }
    // A text whose bytes begin as a byte-order mark does (UTF-16BE, UTF-16LE, UTF-8) is taken
    // for one by readers: it goes as UTF-16BE, whose own mark comes first.
    for (const std::string_view mark : {"\xFE\xFF", "\xFF\xFE", "\xEF\xBB\xBF"})
        if (doc.starts_with(mark)) return wide();
    return doc;
}

std::string ReplaceText(std::string_view text, std::string_view find, std::string_view repl,
                        std::int32_t start, std::int32_t count) {
    // A start below 1 counts as 1, and a start past the end returns the text unchanged.
    if (find.empty() || count <= 0) return std::string(text);
    std::size_t from = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
    if (from >= text.size()) return std::string(text);
    std::size_t pos = text.find(find, from);
    if (pos == std::string_view::npos) return std::string(text);

    std::string out;
    // The reserve leaves room for about 16 replacements that are longer than find.
    out.reserve(text.size() + (repl.size() > find.size() ? 16 * (repl.size() - find.size()) : 0));
    std::size_t copied = 0;
    std::int32_t done = 0;
    // Searching resumes in text just after the match, never in out, so inserted text is not
    // searched again. For example, "aaa" with find "aa" and repl "b" gives "ba".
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
        // A search from pos + 1 can land inside the match just taken. For example, "aaa" split at
        // "aa" finds 1 < begin 2, skips it, and yields "" and "a".
        pos = text.find(delim, pos + 1);
        // Overlapping occurrences: the next piece starts after the one just taken.
        while (pos != std::string_view::npos && pos < begin) pos = text.find(delim, pos + 1);
    }
    // The remainder is always added, so a trailing delimiter gives a final empty element; "a,,b"
    // split at "," gives "a", "", "b".
    parts.emplace_back(text.substr(begin));
    return parts;
}

namespace {
void CheckRange(const std::vector<std::uint8_t>& d, std::int64_t pos, int width) {
    // The sum is formed unsigned after the negative check, so pos + width is compared with the
    // size as a plain count.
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
        // A signed two-byte value wraps at 32767; for example, FF FE gives 65534 - 65536 = -2.
        std::int32_t v = d[p] * 256 + d[p + 1];
        if (!isUnsigned && v > 32767) v -= 65536;
        return v;
    }
    std::uint32_t v = (std::uint32_t{d[p]} << 24) | (std::uint32_t{d[p + 1]} << 16) |
                      (std::uint32_t{d[p + 2]} << 8) | d[p + 3];
    // A signed four-byte value goes straight through the cast, so FF FF FF FE gives -2.
    if (isUnsigned && v > 2147483647u)
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return static_cast<std::int32_t>(v);
}

std::int32_t ReadIntLE(const std::vector<std::uint8_t>& d, std::int64_t p, int width) {
    if (width != 2 && width != 4) return 0;
    CheckRange(d, p, width);
    // Two little-endian bytes always give 0 to 65535.
    if (width == 2) return d[p] + d[p + 1] * 256;
    std::uint32_t v = d[p] | (std::uint32_t{d[p + 1]} << 8) | (std::uint32_t{d[p + 2]} << 16) |
                      (std::uint32_t{d[p + 3]} << 24);
    // There is no signed variant here, so any value with the top bit set throws.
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
    // Dividing the size by two drops a lone last digit. For example, "ABC" gives the single byte
    // 0xAB.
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
        // Ordinary characters skip to the next one and stay in the pending run. A special
        // character first flushes that run and then its two-byte escape, so "a(b" becomes a\(b.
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
    // This writes the part after the last special character, which is the whole text when there
    // was none.
    out.append(text.data() + start, text.size() - start);
}

}  // namespace dw
