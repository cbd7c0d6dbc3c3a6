/*
 * Turns floats into the PDF number text. RoundToPrecision rounds in double arithmetic, and
 * NumberText lays out the seven significant digits that std::to_chars gives in scientific form as
 * plain notation. WriteNumber builds small rounded values straight from an integer count of units
 * and hands every other value to those two functions. NumberTextCache keeps finished texts in a
 * direct-mapped table keyed by value and precision, and AppendNumber wraps WriteNumber in a stack
 * buffer.
 */
#include "pdf/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"

namespace dw {

void ThrowOverflow() {
    throw platform::RunError(platform::kErrOverflow,
                             platform::ErrorDescription(platform::kErrOverflow));
}

void ThrowDivisionByZero() {
    throw platform::RunError(platform::kErrDivisionByZero,
                             platform::ErrorDescription(platform::kErrDivisionByZero));
}

// Every entry is exactly representable as a float, so widening it to double loses nothing.
const float kPowerOf10[7] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f};

// Precision outside 0 to 6 is clamped. Halves round away from zero: at precision 0, 2.5 gives
// floor(3.0) = 3 and -2.5 gives -floor(3.0) = -3. A NaN fails x < 0 and takes the first branch.
float RoundToPrecision(float x, int precision) {
    if (precision < 0) precision = 0;
    if (precision > 6) precision = 6;
    const double p = kPowerOf10[precision];
    if (!(x < 0.0f)) return static_cast<float>(std::floor(static_cast<double>(x) * p + 0.5) / p);
    return static_cast<float>(-std::floor(-static_cast<double>(x) * p + 0.5) / p);
}

std::string NumberText(float value) {
    if (value == 0.0f || !std::isfinite(value)) return "0";
    // Seven significant digits in scientific form, then laid out in plain notation. Built in
    // fixed buffers: this runs for every coordinate written into a content stream.
    char buf[32];
    // Six digits after the point give seven significant digits, such as "1.234500e+03" for 1234.5.
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                                   std::chars_format::scientific, 6);
    const char* p = buf;
    const char* const end = res.ptr;
    const bool neg = *p == '-';
    if (neg) ++p;
    char digits[16];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.' && count < 16) digits[count++] = *p;
    int exp = 0;
    bool expNeg = false;
    if (p < end) ++p;  // 'e'
    if (p < end && (*p == '+' || *p == '-')) expNeg = *p++ == '-';
    for (; p < end; ++p) exp = exp * 10 + (*p - '0');
    if (expNeg) exp = -exp;
    while (count > 1 && digits[count - 1] == '0') --count;
    if (count == 1 && digits[0] == '0') return "0";

    // The longest text is a negative subnormal: "-0.", then 44 zeros for exponent -45, then seven
    // digits, 54 characters. The largest float needs 40: a sign and 39 integer digits.
    char out[80];
    int n = 0;
    if (neg) out[n++] = '-';
    // With the digits 12345 and exponent 3, intLen is 4, so the point goes after four digits:
    // "1234.5". With the digit 1 and exponent 6, zeros pad the text to "1000000".
    if (exp >= 0) {
        const int intLen = exp + 1;
        if (count <= intLen) {
            for (int i = 0; i < count; ++i) out[n++] = digits[i];
            for (int i = count; i < intLen; ++i) out[n++] = '0';
        } else {
            for (int i = 0; i < intLen; ++i) out[n++] = digits[i];
            out[n++] = '.';
            for (int i = intLen; i < count; ++i) out[n++] = digits[i];
        }
    } else {
        // A negative exponent puts -exp - 1 zeros after "0.": 0.00125 has the digits 125 and
        // exponent -3, giving "0.00125".
        out[n++] = '0';
        out[n++] = '.';
        for (int i = 1; i < -exp; ++i) out[n++] = '0';
        for (int i = 0; i < count; ++i) out[n++] = digits[i];
    }
    return std::string(out, static_cast<std::size_t>(n));
}

void NumberTextCache::Append(std::string& out, float x, int precision) {
    if (precision < 0) precision = 0;
    if (precision > 6) precision = 6;
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Precision fills bits 32 and up, so a real key's upper half is at most 6 and can never equal
    // kEmpty.
    const std::uint64_t key = bits | (static_cast<std::uint64_t>(precision) << 32);
    // Round values leave the low bits of a float zero: a multiplicative hash spreads them.
    Entry& e = entries_[(key * 0x9E3779B97F4A7C15ull) >> 57];
    if (e.key == key) {
        out.append(e.text, e.length);
        return;
    }
    const std::string text = NumberText(RoundToPrecision(x, precision));
    out += text;
    // A text longer than the 23-byte entry is still appended but is not stored.
    if (text.size() <= sizeof e.text) {
        std::memcpy(e.text, text.data(), text.size());
        e.length = static_cast<std::uint8_t>(text.size());
        e.key = key;
    }
}

char* WriteNumber(char* dst, float x, int precision) {
    if (precision < 0) precision = 0;
    if (precision > 6) precision = 6;
    // Up to five decimals, a count below 10^7 prints the same as the float nearest to it does
    // with seven significant digits (checked for every such count). At six decimals a few counts
    // do not, so those go the long way.
    if (precision <= 5) {
        // units is the rounded absolute value counted in steps of 10^-precision. NaN and
        // infinities fail the 1e7 test and go to NumberText, which writes "0".
        const double units =
            std::floor(std::fabs(static_cast<double>(x)) * kPowerOf10[precision] + 0.5);
        if (units < 1e7) {
            auto v = static_cast<std::uint32_t>(units);
            // A negative value that rounds to zero writes "0", never "-0".
            if (v == 0) {
                *dst = '0';
                return dst + 1;
            }
            int decimals = precision;
            // Trailing zero decimals are cut: -12.5 at precision 2 gives units 1250, then v = 125
            // with one decimal.
            while (decimals > 0 && v % 10 == 0) {
                v /= 10;
                --decimals;
            }
            // The text's length first, so the digits go straight to their places.
            int digits = 1;
            for (std::uint32_t t = v; t >= 10; t /= 10) ++digits;
            // For 0.05 at precision 2, v = 5 with two decimals, so digits becomes 3 and the text
            // is "0.05".
            if (digits <= decimals) digits = decimals + 1;  // a leading "0."
            // end counts the sign, the digits and the point: for -12.5 that is 1 + 3 + 1 = 5
            // characters.
            char* const end = dst + (x < 0) + digits + (decimals > 0);
            char* p = end;
            for (int i = 0; i < decimals; ++i) {
                *--p = static_cast<char>('0' + v % 10);
                v /= 10;
            }
            if (decimals > 0) *--p = '.';
            // The do-while always writes at least one integer digit, which is the leading 0 when v
            // is already 0.
            do {
                *--p = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v != 0);
            if (x < 0) *--p = '-';
            return end;
        }
    }
    const std::string text = NumberText(RoundToPrecision(x, precision));
    // NumberText's texts are at most 54 characters, so the clamp leaves them whole.
    const std::size_t n = std::min(text.size(), kMaxNumberText);
    std::memcpy(dst, text.data(), n);
    return dst + n;
}

void AppendNumber(std::string& out, float x, int precision) {
    char buf[kMaxNumberText];
    out.append(buf, static_cast<std::size_t>(WriteNumber(buf, x, precision) - buf));
}

// Only the keys are reset; the old texts stay in place but can no longer match any key.
void NumberTextCache::Clear() {
    for (Entry& e : entries_) e.key = kEmpty;
}

}  // namespace dw
