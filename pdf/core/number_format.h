// The PDF number text: rounded half away from zero at a precision of 0 to 6 decimals as a 32-bit
// float, then written with at most seven significant digits, plain notation, "." always, "0" for
// zero and negative zero.
#pragma once

#include <string>

namespace dw {

// 10^0 .. 10^6 as 32-bit floats.
extern const float kPowerOf10[7];

float RoundToPrecision(float x, int precision);
// The number text of a value already rounded.
std::string NumberText(float rounded);
inline std::string FormatNumber(float x, int precision) {
    return NumberText(RoundToPrecision(x, precision));
}

}  // namespace dw
