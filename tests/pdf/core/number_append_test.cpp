// AppendNumber writes exactly what FormatNumber writes, through its fast path and around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "pdf/core/number_format.h"

namespace {

std::string Appended(float x, int precision) {
    std::string out = "x";
    dw::AppendNumber(out, x, precision);
    return out.substr(1);
}

}  // namespace

TEST(AppendNumber, AgreesWithFormatNumber) {
    // Every count of units at the precision up to 200,000 and around the limit of seven digits,
    // both signs, for every precision.
    for (int precision = -1; precision <= 7; ++precision) {
        const double p = dw::kPowerOf10[std::clamp(precision, 0, 6)];
        auto check = [&](double units) {
            for (float x : {static_cast<float>(units / p), static_cast<float>(-units / p)})
                ASSERT_EQ(Appended(x, precision), dw::FormatNumber(x, precision))
                    << x << " at " << precision;
        };
        for (std::int64_t n = 0; n < 200000; ++n) check(static_cast<double>(n));
        for (std::int64_t n = 9990000; n < 10010000; ++n) check(static_cast<double>(n));
    }
    // Values between the units, where the rounding decides, over many magnitudes.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-8, 9), precisions(0, 6);
    for (int i = 0; i < 2000000; ++i) {
        const auto x = static_cast<float>(mantissa(rng) * std::pow(10.0, exponent(rng)));
        const int precision = precisions(rng);
        ASSERT_EQ(Appended(x, precision), dw::FormatNumber(x, precision)) << x << " at " << precision;
    }
    // Halves, negative zero and what is not a finite number.
    for (float x : {0.0005f, -0.0005f, 0.0015f, 2.5f, -2.5f, -0.0f, 0.00049f, -0.00049f,
                    std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 3.4e38f, 1e-30f})
        for (int precision = 0; precision <= 6; ++precision)
            EXPECT_EQ(Appended(x, precision), dw::FormatNumber(x, precision)) << x;
}
