#include "foundation/fixed_decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/decimal_digits.h"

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

using decimal_digits::WriteLowDigits;

// `rounded` with the point before its last `digits` digits, ending at `end`; the whole
// part has `integerDigits` digits.
template <class Unsigned>
void WriteScaled(char* end, Unsigned rounded, int digits, int integerDigits) {
    const Unsigned integer = WriteLowDigits(end, rounded, digits);
    if (digits > 0) end[-digits - 1] = '.';
    WriteLowDigits(end - (digits > 0 ? digits + 1 : 0), integer, integerDigits);
}

// Decimal digits of v < 2^53 (0 for 0): from its bit width, which leaves two counts.
int DigitCount(std::uint64_t v) {
    const int lower = (std::bit_width(v) * 1233) >> 12;  // 1233 / 4096 just above log10(2)
    return lower + (v >= kIntegerPowers[lower] ? 1 : 0);
}

// Out of line: the common road then keeps fewer registers.
[[gnu::noinline]] char* WriteExactly(char* first, char* last, double value, int digits) {
    return std::to_chars(first, last, value, std::chars_format::fixed, digits).ptr;
}

}  // namespace

char* WriteFixedDecimal(char* first, char* last, double value, int digits) {
    if (digits < 0 || digits > 16 || !std::isfinite(value)) return WriteExactly(first, last, value, digits);
    // The scaled magnitude carries one rounding of at most half its last place; unless it
    // lies within a few places of a half, its nearest integer is the exact value's rounding. Near a
    // half (ties included), and from 2^52 on where the places are whole, the exact printing
    // decides.
    const double scaled = std::fabs(value) * kPowersOfTen[digits];
    if (!(scaled < 4503599627370496.0)) return WriteExactly(first, last, value, digits);  // 2^52
    const auto whole = static_cast<std::int64_t>(scaled);  // the floor: scaled is not negative
    const double fraction = scaled - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50)  // 4 places at least
        return WriteExactly(first, last, value, digits);
    const auto rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    const int integerDigits = std::max(DigitCount(rounded) - digits, 1);
    const bool negative = std::signbit(value);
    const int length = negative + integerDigits + (digits > 0 ? digits + 1 : 0);
    if (last - first < length) return WriteExactly(first, last, value, digits);
    char* const end = first + length;
    if (rounded <= UINT32_MAX)
        WriteScaled(end, static_cast<std::uint32_t>(rounded), digits, integerDigits);
    else
        WriteScaled(end, rounded, digits, integerDigits);
    if (negative) *first = '-';
    return end;
}

}  // namespace ob7
