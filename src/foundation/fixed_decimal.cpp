#include "foundation/fixed_decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ob7 {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
constexpr std::uint64_t kIntegerPowers[] = {1ULL,
                                            10ULL,
                                            100ULL,
                                            1000ULL,
                                            10000ULL,
                                            100000ULL,
                                            1000000ULL,
                                            10000000ULL,
                                            100000000ULL,
                                            1000000000ULL,
                                            10000000000ULL,
                                            100000000000ULL,
                                            1000000000000ULL,
                                            10000000000000ULL,
                                            100000000000000ULL,
                                            1000000000000000ULL,
                                            10000000000000000ULL};

// `count` digits of v, zero-padded, ending at `end`.
void WriteDigits(char* end, std::uint64_t v, int count) {
    while (count-- > 0) {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    }
}

int DigitCount(std::uint64_t v) {
    int n = 1;
    while (v >= 10) v /= 10, ++n;
    return n;
}

}  // namespace

char* WriteFixedDecimal(char* first, char* last, double value, int digits) {
    const auto exact = [&] { return std::to_chars(first, last, value, std::chars_format::fixed, digits).ptr; };
    if (digits < 0 || digits > 16 || !std::isfinite(value)) return exact();
    // The scaled magnitude carries one rounding of at most half its last place; unless it
    // lies within a few places of a half, its nearest integer is the exact value's rounding. Near a
    // half (ties included), and from 2^52 on where the places are whole, the exact printing
    // decides.
    const double scaled = std::fabs(value) * kPowersOfTen[digits];
    if (!(scaled < 4503599627370496.0)) return exact();  // 2^52
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50) return exact();  // 4 places at least
    const std::uint64_t rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    const std::uint64_t integer = rounded / kIntegerPowers[digits];
    const int integerDigits = DigitCount(integer);
    const bool negative = std::signbit(value);
    if (last - first < negative + integerDigits + (digits > 0 ? digits + 1 : 0)) return exact();
    char* p = first;
    if (negative) *p++ = '-';
    p += integerDigits;
    WriteDigits(p, integer, integerDigits);
    if (digits > 0) {
        *p++ = '.';
        p += digits;
        WriteDigits(p, rounded % kIntegerPowers[digits], digits);
    }
    return p;
}

}  // namespace ob7
