#include "pdf/core/number_format.h"

#include <gtest/gtest.h>

#include "tests/support/ci_skip.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "doc_test_support.h"

namespace {

class NumberDocwright : public Docwright {
  public:
    using Docwright::FormatCoord;
    using Docwright::FormatNumber;
    using Docwright::geo_;
    using Docwright::RoundToPrecision;
};

struct NumberCase {
    float value;
    int precision;
    float scale;  // 0: FormatNumber, otherwise FormatCoord with this scale factor
    const char* text;
};

const NumberCase kCases[] = {
    {0.1f, 3, 0, "0.1"},
    {842.0f, 3, 0, "842"},
    {123.4567f, 3, 0, "123.457"},
    {0.0015f, 3, 0, "0.002"},
    {0.0004f, 3, 0, "0"},
    {-0.0004f, 3, 0, "0"},
    {1.0005f, 3, 0, "1"},
    {-0.5f, 0, 0, "-1"},
    {2.5f, 0, 0, "3"},
    {-2.5f, 0, 0, "-3"},
    {12345.678f, 3, 0, "12345.68"},
    {10000000.0f, 3, 0, "10000000"},
    {0.00005f, 5, 0, "0.00005"},
    {1.0f / 3.0f, 6, 0, "0.333333"},
    {-0.0f, 3, 0, "0"},
    {123456789.0f, 3, 0, "123456800"},
    {2.5f, 3, 28.346457f, "70.866"},
    {1.0f, 3, 2.8346455f, "2.835"},
};

void CheckAll(NumberDocwright& d) {
    for (const auto& c : kCases) {
        d.SetPrecision(c.precision);
        if (c.scale == 0) {
            EXPECT_EQ(d.FormatNumber(c.value), c.text) << c.value << " at " << c.precision;
        } else {
            d.geo_.ScaleFactor = c.scale;
            EXPECT_EQ(d.FormatCoord(c.value), c.text) << c.value << " x " << c.scale;
            d.geo_.ScaleFactor = 1;
        }
    }
}

TEST(NumberFormat, TableOfExamples) {
    NumberDocwright d;
    CheckAll(d);
}

TEST(NumberFormat, PrecisionOutsideRangeIsIgnored) {
    NumberDocwright d;
    d.SetPrecision(7);
    EXPECT_EQ(d.FormatNumber(0.12345f), "0.123");
    d.SetPrecision(-1);
    EXPECT_EQ(d.FormatNumber(0.12345f), "0.123");
    d.SetPrecision(0);
    EXPECT_EQ(d.FormatNumber(0.12345f), "0");
    EXPECT_EQ(d.FormatNumber(841.5f), "842");
}

// Plain notation, no "-0", at most seven significant digits, "." as the only decimal point, and
// the text reads back as the rounded value within the seven digits.
void CheckShape(const std::string& s, float rounded) {
    ASSERT_FALSE(s.empty());
    ASSERT_EQ(s.find_first_not_of("-0123456789."), std::string::npos) << s;
    ASSERT_NE(s, "-0") << rounded;
    ASSERT_LE(std::count(s.begin(), s.end(), '.'), 1) << s;
    if (s.find('.') != std::string::npos) {
        ASSERT_NE(s.back(), '0') << s;
    }
    std::string digits;
    for (char c : s)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return;
    std::string significant = digits.substr(first);
    if (s.find('.') == std::string::npos) {
        while (!significant.empty() && significant.back() == '0') significant.pop_back();
    }
    ASSERT_LE(significant.size(), 7u) << s;
    double back = 0;
    std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_LE(std::abs(back - rounded), std::abs(static_cast<double>(rounded)) * 1e-6 + 1e-9) << s;
}

void RandomValues(int count) {
    std::mt19937 gen(12345);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> precision(0, 6);
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(mantissa(gen) * std::pow(10.0, exponent(gen)));
        const int p = precision(gen);
        const float r = dw::RoundToPrecision(x, p);
        CheckShape(dw::NumberText(r), r);
        if (::testing::Test::HasFatalFailure()) {
            ADD_FAILURE() << "value " << x << " precision " << p;
            return;
        }
    }
}

TEST(NumberFormat, AMillionRandomValues) {
    RandomValues(1000000);
}

// A locale whose decimal separator is a comma, generated when the system lacks it.
// Only locales already on the machine: the setup script makes it_IT.UTF-8, a test never does.
bool SetCommaLocale() {
    for (const char* name : {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_ALL, name)) {
            if (std::localeconv()->decimal_point[0] == ',') return true;
        }
    }
    std::setlocale(LC_ALL, "C");
    return false;
}

TEST(NumberFormat, CommaLocaleStillWritesPoint) {
    if (!SetCommaLocale()) QORM_SKIP_UNLESS_CI("no locale with a decimal comma (setup.sh makes it_IT.UTF-8)");
    NumberDocwright d;
    CheckAll(d);
    RandomValues(100000);
    std::setlocale(LC_ALL, "C");
}

}  // namespace

// The cache must give exactly the formatter's text: the same value at other precisions, values
// that share a slot, negative zero, non-finite and very long texts (too long to keep) included.
TEST(NumberTextCache, AgreesWithTheFormatterThroughCollisionsAndPrecisionChanges) {
    dw::NumberTextCache cache;
    std::vector<float> values = {0.0f, -0.0f, 1.5f, -1.5f, 12.345678f, 595.2756f, 1e-7f,
                                 -3.4e38f, 3.4e38f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(), 100.0f, 99.99995f};
    for (int i = 0; i < 600; ++i) values.push_back(static_cast<float>(i) * 7.3f - 900.0f);
    for (int round = 0; round < 3; ++round) {
        for (float v : values) {
            for (int precision : {2, 0, 6, -1, 9, 3}) {
                std::string out = "x";
                cache.Append(out, v, precision);
                ASSERT_EQ(out, "x" + dw::FormatNumber(v, precision)) << v << " @" << precision;
            }
        }
        if (round == 1) cache.Clear();
    }
}

// The largest and smallest values of a float, and doubles beyond its range as a caller's float
// holds them, at every precision: each writer gives the formatter's text and stays inside its
// buffer (WriteNumber's is exactly kMaxNumberText bytes on the heap, so a byte beyond it is
// reported by the address sanitizer).
TEST(NumberFormat, ExtremeValuesStayInsideTheirBuffers) {
    using F = std::numeric_limits<float>;
    using D = std::numeric_limits<double>;
    const std::string fltMax = "3402823" + std::string(32, '0');
    const struct {
        float value;
        std::string unrounded;  // NumberText of the value itself
        std::string rounded;    // at any precision
    } cases[] = {
        {F::max(), fltMax, fltMax},
        {F::lowest(), "-" + fltMax, "-" + fltMax},
        {F::min(), "0." + std::string(37, '0') + "1175494", "0"},
        {-F::denorm_min(), "-0." + std::string(44, '0') + "1401298", "0"},
        {static_cast<float>(D::max()), "0", "0"},  // infinite as a float
        {static_cast<float>(D::lowest()), "0", "0"},
        {static_cast<float>(D::min()), "0", "0"},
        {static_cast<float>(D::denorm_min()), "0", "0"},
        {F::infinity(), "0", "0"},
        {-F::infinity(), "0", "0"},
        {F::quiet_NaN(), "0", "0"},
    };
    NumberDocwright d;
    dw::NumberTextCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unrounded);
        EXPECT_EQ(dw::NumberText(c.value), c.unrounded);
        EXPECT_LE(c.unrounded.size(), dw::kMaxNumberText);
        for (int precision = -1; precision <= 7; ++precision) {
            EXPECT_EQ(dw::FormatNumber(c.value, precision), c.rounded) << precision;
            const auto buffer = std::make_unique<char[]>(dw::kMaxNumberText);
            char* const end = dw::WriteNumber(buffer.get(), c.value, precision);
            EXPECT_EQ(std::string(buffer.get(), end), c.rounded) << precision;
            std::string appended;
            cache.Append(appended, c.value, precision);
            cache.Append(appended, c.value, precision);
            EXPECT_EQ(appended, c.rounded + c.rounded) << precision;
            d.SetPrecision(precision);
            EXPECT_EQ(d.FormatNumber(c.value), c.rounded) << precision;
            // In centimetres the smallest round away; the largest overflow the float, which has
            // no number text: an error, never "0".
            d.geo_.ScaleFactor = 28.346457f;
            if (std::fabs(c.value) < 1)
                EXPECT_EQ(d.FormatCoord(c.value), "0") << precision;
            else
                EXPECT_THROW(d.FormatCoord(c.value), platform::RunError) << precision;
            d.geo_.ScaleFactor = 1;
        }
    }
}
