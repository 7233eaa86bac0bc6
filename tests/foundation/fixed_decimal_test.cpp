#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/fixed_decimal.h"

using namespace ob7;

namespace {

std::string Fixed(double value, int digits, int room = 40) {
    char text[64];
    return std::string(text, WriteFixedDecimal(text, text + room, value, digits));
}

std::string ExactFixed(double value, int digits, int room = 40) {
    char text[64];
    return std::string(text, std::to_chars(text, text + room, value, std::chars_format::fixed, digits).ptr);
}

// A text that does not fit leaves the room's contents unspecified: only where it ends counts.
bool FixedFitsNot(double value, int digits, int room) {
    char text[64];
    return WriteFixedDecimal(text, text + room, value, digits) == text + room;
}

bool ExactFitsNot(double value, int digits, int room) {
    char text[64];
    return std::to_chars(text, text + room, value, std::chars_format::fixed, digits).ec == std::errc::value_too_large;
}

}  // namespace

// Hand-worked texts: ties of the exact binary value go to the even digit, values just
// below a tie round down, the sign stays on values that print as zero.
TEST(FixedDecimal, WritesTheExactValueRounded) {
    struct Case { double value; int digits; const char* text; };
    const Case cases[] = {
        {0.125, 2, "0.12"},         {0.375, 2, "0.38"},       {2.5, 0, "2"},          {3.5, 0, "4"},
        {1.005, 2, "1.00"},         {9.9996, 3, "10.000"},    {-0.0001, 3, "-0.000"}, {-0.0, 3, "-0.000"},
        {0.0, 0, "0"},              {1e-300, 16, "0.0000000000000000"},               {123456.789, 1, "123456.8"},
        {2.049, 3, "2.049"},        {-1000.0, 3, "-1000.000"}, {4503599627370497.0, 0, "4503599627370497"},
        {0.1, 16, "0.1000000000000000"},
        // Either side of 2^32 digits apart, written in 32 or 64 bits.
        {4294967295.0, 0, "4294967295"}, {4294967296.0, 0, "4294967296"}, {-42949.67296, 5, "-42949.67296"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fixed(c.value, c.digits), c.text) << c.value << " digits " << c.digits;
}

// Against the exact printing over magnitudes from 1e-20 to 1e17, near ties and the
// special values, and when the room is too small.
TEST(FixedDecimal, AgreesWithTheExactPrinting) {
    std::mt19937_64 random(62);
    std::uniform_real_distribution<double> exponent(-20, 17);
    for (int i = 0; i < 200000; ++i) {
        const double v = std::pow(10.0, exponent(random)) * ((random() & 1) ? -1 : 1);
        const int digits = static_cast<int>(random() % 17);
        ASSERT_EQ(Fixed(v, digits), ExactFixed(v, digits)) << v << " digits " << digits;
    }
    for (int digits = 0; digits <= 16; ++digits)
        for (int k = -300; k <= 300; ++k) {
            const double tie = (k + 0.5) / std::pow(10.0, digits);
            for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0e300), k * 0.001})
                ASSERT_EQ(Fixed(v, digits), ExactFixed(v, digits)) << v << " digits " << digits;
        }
    for (double v : {double{INFINITY}, -double{INFINITY}, double{NAN}}) EXPECT_EQ(Fixed(v, 3), ExactFixed(v, 3));
    for (auto [v, room] : {std::pair{1e300, 40}, std::pair{-123.456, 7}}) {  // "-123.456" needs 8
        EXPECT_TRUE(ExactFitsNot(v, 3, room)) << v;
        EXPECT_TRUE(FixedFitsNot(v, 3, room)) << v;
    }
    EXPECT_EQ(Fixed(-123.456, 3, 8), "-123.456");
}
