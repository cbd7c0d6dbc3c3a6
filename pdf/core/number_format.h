// The PDF number text: rounded half away from zero at a precision of 0 to 6 decimals as a 32-bit
// float, then written with at most seven significant digits, plain notation, "." always, "0" for
// zero and negative zero.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace dw {

// A coordinate or length in user units converted to points: value × scale as a 32-bit float, the
// one conversion of what is drawn. A product beyond the float range throws RunError 6 (overflow):
// it has no number text, and "0" in its place would draw elsewhere without a word.
[[noreturn]] void ThrowOverflow();
// A value computed from coordinates in points (an edge as a corner plus a length, a page y): one
// beyond the float range is the same overflow, never a number to write or keep.
inline float Finite(float value) {
    if (!std::isfinite(value)) [[unlikely]]
        ThrowOverflow();
    return value;
}
inline float ToPoints(float value, float scale) {
    return Finite(value * scale);
}
// dividend / divisor as the interface's float arithmetic has it: a divisor of 0 throws RunError 11
// (division by zero), a quotient beyond the float range RunError 6 (overflow).
[[noreturn]] void ThrowDivisionByZero();
inline float Quotient(float dividend, float divisor) {
    if (divisor == 0.0f) [[unlikely]]
        ThrowDivisionByZero();
    return Finite(dividend / divisor);
}
// A font size in points: one at which an em (the 1000 units of every width and height of the
// metrics) leaves the float range measures no text, so it is refused where it is given.
inline void CheckFontSize(float points) {
    Finite(points * 1000.0f);
}

// 10^0 .. 10^6 as 32-bit floats.
extern const float kPowerOf10[7];

float RoundToPrecision(float x, int precision);
// The number text of a value already rounded.
std::string NumberText(float rounded);
inline std::string FormatNumber(float x, int precision) {
    return NumberText(RoundToPrecision(x, precision));
}

// Writes FormatNumber(x, precision) at dst, which has room for kMaxNumberText bytes, and returns
// the end. Values whose rounded form has at most seven digits are written straight from their
// integer count of units of the precision (the same text, much faster); the rest take NumberText.
constexpr std::size_t kMaxNumberText = 64;
char* WriteNumber(char* dst, float x, int precision);
// Appends FormatNumber(x, precision) to out, by WriteNumber.
void AppendNumber(std::string& out, float x, int precision);

// Remembers the texts of recently formatted values: the same coordinates recur line after line,
// and formatting is the costliest step of writing an operator. The key is the value's bits and
// the precision, so an entry can never be stale.
class NumberTextCache {
  public:
    // Appends FormatNumber(x, precision) to out.
    void Append(std::string& out, float x, int precision);
    void Clear();

  private:
    static constexpr std::size_t kSlots = 128;  // indexed by the top 7 bits of a hash
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    struct Entry {
        std::uint64_t key = kEmpty;
        std::uint8_t length = 0;
        char text[23];
    };
    std::array<Entry, kSlots> entries_{};
};

}  // namespace dw
