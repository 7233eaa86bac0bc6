#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "foundation/scientific_decimal.h"

using namespace ob7;

namespace {

std::string Scientific(double value, int digits, int room = 40) {
    char text[64];
    return std::string(text, WriteScientificDecimal(text, text + room, value, digits));
}

// The exact printing, with the table's upper-case E.
std::string ExactScientific(double value, int digits, int room = 40) {
    char text[64];
    std::string s(text, std::to_chars(text, text + room, value, std::chars_format::scientific, digits).ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

std::string Printed(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*E", digits, value);
    return text;
}

void ExpectAgrees(double v, int digits) {
    const std::string s = Scientific(v, digits);
    ASSERT_EQ(s, ExactScientific(v, digits)) << v << " digits " << digits;
    if (std::isfinite(v)) {
        ASSERT_EQ(s, Printed(v, digits)) << v << " digits " << digits;
    }
}

}  // namespace

// Hand-worked texts: ties of the exact binary value go to the even digit, a carry moves
// the exponent, zero keeps its sign, three exponent digits from 1E100 on.
TEST(ScientificDecimal, WritesTheExactValueRounded) {
    struct Case { double value; int digits; const char* text; };
    const Case cases[] = {
        {2.5, 0, "2E+00"},          {3.5, 0, "4E+00"},           {0.125, 1, "1.2E-01"},
        {0.375, 1, "3.8E-01"},      {1.005, 2, "1.00E+00"},      {9.9999996, 6, "1.000000E+01"},
        {-0.0, 6, "-0.000000E+00"}, {0.0, 0, "0E+00"},           {-6.202404e-4, 6, "-6.202404E-04"},
        {2e-11, 6, "2.000000E-11"}, {1e100, 2, "1.00E+100"},     {-1e-100, 0, "-1E-100"},
        {DBL_MAX, 16, "1.7976931348623157E+308"},                {0.1, 16, "1.0000000000000001E-01"},
        {123456789.0, 3, "1.235E+08"}, {9007199254740993.0, 16, "9.0071992547409920E+15"},
    };
    for (const Case& c : cases) EXPECT_EQ(Scientific(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
}

// Against the exact printing and printf over every magnitude, subnormals, ties and their
// neighbours, the special values, and a room too small.
TEST(ScientificDecimal, AgreesWithTheExactPrinting) {
    std::mt19937_64 random(91);
    std::uniform_real_distribution<double> common(-25, 20), any(-325, 308.2);
    for (int i = 0; i < 300000; ++i) {
        const double e = (i % 4 == 0) ? any(random) : common(random);
        const double v = std::pow(10.0, e) * ((random() & 1) ? -1 : 1);
        ExpectAgrees(v, static_cast<int>(random() % 17));
    }
    // Any bit pattern, subnormals among them.
    for (int i = 0; i < 100000; ++i) {
        const auto bits = static_cast<std::uint64_t>(random()) >> (i % 2 ? 0 : 12);
        const double v = std::bit_cast<double>(bits);
        if (std::isfinite(v)) ExpectAgrees(v, static_cast<int>(random() % 17));
    }
    // Exact ties: odd multiples of a power of two end in a 5 at every precision their
    // digits reach; and the numbers either side of them.
    for (int j = 1; j <= 30; ++j)
        for (int i = 1; i < 400; i += 2) {
            const double tie = std::ldexp(i, -j);
            for (int digits = 0; digits <= 16; ++digits)
                for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0), -tie, tie * 1e6})
                    ExpectAgrees(v, digits);
        }
    // Ties of whole numbers: n5 times powers of ten.
    for (long long n = 5; n < 100000; n += 10)
        for (double scale : {1.0, 10.0, 1000.0, 1e9})
            for (int digits = 0; digits <= 6; ++digits) ExpectAgrees(static_cast<double>(n) * scale, digits);
    for (double v : {0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, 4.9e-324, 1e-15, 1e15, 9.5, 99.5, 999999.5})
        for (int digits = 0; digits <= 16; ++digits) ExpectAgrees(v, digits);
    for (double v : {double{INFINITY}, -double{INFINITY}, double{NAN}, -double{NAN}})
        EXPECT_EQ(Scientific(v, 6), ExactScientific(v, 6));
    // "-1.234560E+00" needs 13.
    char text[64];
    EXPECT_EQ(WriteScientificDecimal(text, text + 12, -1.23456, 6), text + 12);
    EXPECT_EQ(std::to_chars(text, text + 12, -1.23456, std::chars_format::scientific, 6).ec, std::errc::value_too_large);
    EXPECT_EQ(Scientific(-1.23456, 6, 13), "-1.234560E+00");
}
