/*
 * Converts text between code page 1252 and UTF-8, and folds letter case. Bytes 0x00-0x7F and
 * 0xA0-0xFF map to the code point of the same value; 0x80-0x9F go through kHigh, where a zero
 * entry keeps the byte's own value. Utf8ToAnsi is lenient and writes '?' for anything it cannot
 * read or map. Utf8ToAnsiExact and EqualsNoCaseOnDisk use the strict NextUtf8 with AnsiCode and
 * give up at the first such character. UpperAnsi and EqualsNoCaseOnDisk share UpperAnsiChar, so
 * both fold case the same way.
 */
#include "platform/text.h"

#include <array>
#include <cstdint>
#include <optional>

namespace platform {
namespace {

// Code points of 0x80-0x9F in code page 1252; 0 marks the five undefined codes.
constexpr std::array<std::uint16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one to three bytes and has no four-byte form, so cp must be below 0x10000, as every value
// AnsiToUtf8 passes is. Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void PutUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// One character upper-cased by code page 1252's own mapping.
char UpperAnsiChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Each lower-case letter sits 0x20 above its capital: 'a' 0x61 becomes 0x41 and 0xF2 becomes
    // 0xD2. 0xF7 is excluded from that range and stays as it is.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return static_cast<char>(u - 0x20);
    // These three sit 0x10 above their capitals, so 0x9A becomes 0x8A.
    if (u == 0x9A || u == 0x9C || u == 0x9E)  // s, oe and z with their marks
        return static_cast<char>(u - 0x10);
    if (u == 0xFF)  // y diaeresis
        return static_cast<char>(0x9F);
    return c;
}

// The code in 1252 of a Unicode character, or -1 when the code page has none. The five codes
// that 1252 leaves undefined stand for the control characters of the same number, as
// AnsiToUtf8 writes them.
int AnsiCode(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    // For 0x80-0x9F, only the five undefined slots map back to their own byte. The other code
    // points in that range are not what 1252 writes for those bytes.
    if (cp < 0xA0) return kHigh[cp - 0x80] == 0 ? static_cast<int>(cp) : -1;
    // Linear search where index k stands for byte 0x80 + k. cp is at least 0x100 here, so the zero
    // entries never match.
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp) return static_cast<int>(0x80 + k);
    return -1;
}

// The next character of well-formed UTF-8 at s[i], advancing i; nothing for a malformed one.
std::optional<std::uint32_t> NextUtf8(std::string_view s, std::size_t& i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) {
        ++i;
        return c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the text fails without advancing i.
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds its low six bits below the bits gathered so far.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    // i moves only on success; both callers stop at the first failure, so nothing reads past a bad
    // sequence.
    i += len;
    return cp;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size() + ansi.size() / 4);
    for (unsigned char c : ansi) {
        std::uint32_t cp = c;
        // An undefined slot is written as the C1 control of the same number, which AnsiCode maps
        // back to the byte, so the conversion round-trips.
        if (c >= 0x80 && c < 0xA0) cp = kHigh[c - 0x80] ? kHigh[c - 0x80] : c;
        PutUtf8(out, cp);
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::uint32_t cp;
        std::size_t len;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F, len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F, len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07, len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut short by the end of the text gives one '?' and ends the loop, dropping
        // the bytes that remain.
        if (i + len > s.size()) {
            out += '?';
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // After a bad continuation byte, only the lead byte is skipped, so the bytes after it are
        // read again as characters of their own. Example: "\xC3A" gives "?A".
        i += ok ? len : 1;
        if (!ok) {
            out += '?';
            continue;
        }
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out += static_cast<char>(cp);
            continue;
        }
        // Any other code point is searched in kHigh and becomes '?' when no entry matches.
        char mapped = '?';
        for (std::size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == cp) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

std::optional<std::string> Utf8ToAnsiExact(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // The first malformed or unmappable character discards the whole result, not just that
        // character.
        const std::optional<std::uint32_t> cp = NextUtf8(s, i);
        if (!cp) return std::nullopt;
        const int code = AnsiCode(*cp);
        if (code < 0) return std::nullopt;
        out += static_cast<char>(code);
    }
    return out;
}

std::string UpperAnsi(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = UpperAnsiChar(c);
    return r;
}

// Each byte of ansiName consumes one whole UTF-8 character of diskName, and both are upper-cased
// before comparing. Example: "\xC3\xA0" decodes to 0xE0, whose upper case 0xC0 equals that of
// "\xC0".
bool EqualsNoCaseOnDisk(std::string_view diskName, std::string_view ansiName) {
    std::size_t i = 0;
    for (const char want : ansiName) {
        // The disk name ran out before the ANSI name did.
        if (i == diskName.size()) return false;
        const std::optional<std::uint32_t> cp = NextUtf8(diskName, i);
        if (!cp) return false;
        const int code = AnsiCode(*cp);
        if (code < 0 || UpperAnsiChar(static_cast<char>(code)) != UpperAnsiChar(want)) return false;
    }
    // The disk name must be used up too, so "ab" does not equal "a".
    return i == diskName.size();
}

std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

std::string LowerAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Only ASCII letters fold here; bytes of 0x80 and above must match exactly.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

std::string Trim(std::string_view s, std::string_view chars) {
    const auto b = s.find_first_not_of(chars);
    // An empty text, or one made only of trimmed characters, gives an empty string.
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(chars) - b + 1));
}

std::string TrimRight(std::string_view s, std::string_view chars) {
    // For an all-trimmed text, npos + 1 wraps to 0, so the result is empty.
    return std::string(s.substr(0, s.find_last_not_of(chars) + 1));
}

}  // namespace platform
