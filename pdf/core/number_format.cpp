#include "pdf/core/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace dw {

const float kPowerOf10[7] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f, 100000.0f, 1000000.0f};

float RoundToPrecision(float x, int precision) {
    if (precision < 0) precision = 0;
    if (precision > 6) precision = 6;
    const double p = kPowerOf10[precision];
    if (!(x < 0.0f)) return static_cast<float>(std::floor(static_cast<double>(x) * p + 0.5) / p);
    return static_cast<float>(-std::floor(-static_cast<double>(x) * p + 0.5) / p);
}

std::string NumberText(float value) {
    if (value == 0.0f || !std::isfinite(value)) return "0";
    // Seven significant digits in scientific form, then laid out in plain notation.
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value),
                             std::chars_format::scientific, 6);
    std::string s(buf, res.ptr);
    bool neg = s[0] == '-';
    if (neg) s.erase(0, 1);
    auto e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return "0";

    std::string out;
    if (exp >= 0) {
        const std::size_t intLen = static_cast<std::size_t>(exp) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        out = "0." + std::string(static_cast<std::size_t>(-exp - 1), '0') + digits;
    }
    return neg ? "-" + out : out;
}

}  // namespace dw
