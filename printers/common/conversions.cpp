/*
 * Helpers for record fields. CutField slices a field at a fixed position, FieldNumber and
 * FieldValue read numbers, and NumberText and SignedNumberText write them through PlainDigits.
 * RegionalDecimalSeparator picks the separator. CleanFileNamePart and QuotedBytes neutralise
 * record bytes, using IsControl. Values that are not finite raise platform::RunError Overflow in
 * FieldValue and in PlainDigits. The only shared state touched is the process's C numeric locale,
 * which RegionalDecimalSeparator switches briefly and then restores.
 */
#include "printers/common/conversions.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/settings.h"

namespace printers {

std::string CutField(std::string_view record, int position, int length) {
    // A position below 1 or a length of zero or less gives an empty field.
    if (position < 1 || length <= 0) return {};
    const std::size_t start = static_cast<std::size_t>(position - 1);
    if (start >= record.size()) return {};
    // substr clamps the count. Example: record "ABCDE" with position 4 and length 5 gives "DE".
    return std::string(record.substr(start, static_cast<std::size_t>(length)));
}

std::optional<double> FieldNumber(std::string_view text) {
    // Collect the characters of a number, skipping blanks, then let strtod read them.
    std::string num;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                                   text[i] == '\r'))
            ++i;
    };
    // Blanks between digits are skipped, so "1 234" is read as 1234.
    auto digits = [&] {
        bool any = false;
        for (;;) {
            skip();
            if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
                num += text[i++];
                any = true;
            } else {
                return any;
            }
        }
    };
    skip();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    bool mant = digits();
    skip();
    if (i < text.size() && text[i] == '.') {
        num += text[i++];
        // The mantissa needs a digit on either side of the point: ".5" reads as 0.5, while "."
        // alone or "-" gives nothing.
        mant = digits() || mant;
    }
    if (!mant) return std::nullopt;
    skip();
    // D is accepted as an exponent mark and written as 'e', because strtod does not know D.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::string exp = "e";
        std::size_t save = i;
        ++i;
        skip();
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) exp += text[i++];
        std::string before = num;
        num += exp;
        // An exponent mark with no digits is not part of the number: "12E" and "12E+" both read
        // 12, with the position restored.
        if (!digits()) {
            num = before;
            i = save;
        }
    }
    // num holds only a sign, digits, '.' and 'e'. A value too large comes back from strtod as a
    // signed infinity (HUGE_VAL).
    return std::strtod(num.c_str(), nullptr);
}

double FieldValue(std::string_view text) {
    // A text without a number reads as 0.
    const double v = FieldNumber(text).value_or(0.0);
    if (std::isinf(v))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    return v;
}

namespace {

// Digits of |value| at 15 significant digits as plain decimal text (no sign). A value that is not
// finite has no digits: it raises Overflow, so the statement that wanted its text fails.
std::string PlainDigits(double value) {
    if (!std::isfinite(value))
        throw platform::RunError(platform::kErrOverflow,
                                 platform::ErrorDescription(platform::kErrOverflow));
    // d.dddddddddddddde-ddd: 21 characters at most, "." whatever the locale.
    char buf[32];
    const auto written =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view s(buf, static_cast<std::size_t>(written.ptr - buf));
    const std::size_t e = s.find('e');
    int exp = 0;
    // The '+' after 'e' is skipped because from_chars does not accept a leading plus.
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    std::string digits;
    for (const char c : s.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Zero, including -0, ends up as the single digit "0".
    if (digits == "0") return "0";
    if (exp >= 0) {
        const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
        // Example: 1200 gives digits "12" with intLen 4, padded to "1200".
        if (digits.size() <= intLen) return digits + std::string(intLen - digits.size(), '0');
        // Continuing 1234.5: intLen is 4, giving "1234" + "." + "5".
        return digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
    // Example: 0.05 gives digits "5" with exponent -2, so "0." + "0" + "5".
    return "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
}

}  // namespace

std::string NumberText(double value, char sep) {
    std::string d = PlainDigits(value);
    // Returning early keeps -0 from printing as "-0".
    if (d == "0") return "0";
    for (char& c : d)
        if (c == '.') c = sep;
    return value < 0 ? "-" + d : d;
}

std::string SignedNumberText(double value) {
    std::string d = PlainDigits(value);
    if (d == "0") return " 0";
    // "0.45" loses its leading zero to give ".45".
    if (d.rfind("0.", 0) == 0) d.erase(0, 1);
    return (value < 0 ? "-" : " ") + d;
}

char RegionalDecimalSeparator() {
    // The setting's first character wins; an empty value falls through to the locale.
    if (auto s = platform::Settings::Get().Value("decimal_separator"); s && !s->empty())
        return (*s)[0];
    const char* prev = std::setlocale(LC_NUMERIC, nullptr);
    // The returned name is copied because the next setlocale call may overwrite it.
    std::string saved = prev ? prev : "C";
    char sep = '.';
    // "" selects the environment's locale; if that fails, '.' is kept.
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* dp = std::localeconv()->decimal_point;
        if (dp && *dp) sep = *dp;
    }
    // Restoring the locale keeps strtod and the rest of the process reading numbers as before.
    std::setlocale(LC_NUMERIC, saved.c_str());
    return sep;
}

namespace {

// 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the code page: converted for a file name
// or a terminal they become C1 control characters.
bool IsControl(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
}

}  // namespace

std::string CleanFileNamePart(std::string_view field) {
    std::string out(field);
    for (char& c : out) {
        // Bytes are replaced one for one, so the length stays the same, and bytes of 0x80 and
        // above that are not undefined stay.
        if (IsControl(c) || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|')
            c = '_';
    }
    return out;
}

std::string QuotedBytes(std::string_view field) {
    std::string out = "\"";
    for (const char c : field) {
        if (IsControl(c)) {
            char hex[5];
            // "\x" plus two hex digits is four characters and the terminator, which fits hex[5].
            // Example: ESC 0x1B gives "\x1B".
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            // The escape keeps a quote inside the field from reading as the closing quote.
            if (c == '\\' || c == '"') out += '\\';
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace printers
