#include "foundation/scientific_decimal.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/decimal_digits.h"

namespace ob7 {

namespace {

using Wide = unsigned __int128;

// 10^0 to 10^22: 10^22 times a 53-bit significand still fits 128 bits.
constexpr int kLargestPower = 22;
constexpr auto kPowersOfTen = [] {
    struct Table {
        Wide p[kLargestPower + 1];
    } t{};
    t.p[0] = 1;
    for (int i = 1; i <= kLargestPower; ++i) t.p[i] = t.p[i - 1] * 10;
    return t;
}();

// 5^k for k up to 340 (a subnormal's exponent and 16 digits), cut to its leading 128
// bits: 5^k = f 2^shift + r, 0 <= r < 2^shift (no cut, shift <= 0, while 5^k fits).
constexpr int kLargestFivePower = 340;
struct FivePower {
    std::uint64_t high, low;
    int shift;
};
constexpr auto kFivePowers = [] {
    struct Table {
        FivePower p[kLargestFivePower + 1];
    } t{};
    // 5^340 < 2^790: thirteen 64-bit words, lowest first.
    std::uint64_t word[13] = {1};
    for (int k = 0; k <= kLargestFivePower; ++k) {
        int top = 12;
        while (top > 0 && word[top] == 0) --top;
        const int bits = 64 * top + std::bit_width(word[top]);
        const int shift = bits - 128;
        // The 128 bits from bit `shift` up (from bit 0, moved up, when shift < 0).
        Wide f = 0;
        for (int i = 0; i < 13; ++i) {
            const int at = 64 * i - shift;
            if (at >= 128 || at <= -64 || word[i] == 0) continue;
            f |= at >= 0 ? Wide(word[i]) << at : Wide(word[i] >> -at);
        }
        t.p[k] = {static_cast<std::uint64_t>(f >> 64), static_cast<std::uint64_t>(f), shift};
        std::uint64_t carry = 0;
        for (std::uint64_t& w : word) {
            const Wide x = Wide(w) * 5 + carry;
            w = static_cast<std::uint64_t>(x);
            carry = static_cast<std::uint64_t>(x >> 64);
        }
    }
    return t;
}();

using decimal_digits::WriteLowDigits;

// What a whole part leaves behind: nothing, less than a half, a half, more.
enum Rest { kNoRest, kBelowHalf, kHalf, kAboveHalf };

Rest RestOf(bool round_bit, bool sticky) {
    return round_bit ? (sticky ? kAboveHalf : kHalf) : (sticky ? kBelowHalf : kNoRest);
}

// The whole part of m 2^-s 10^k for a tiny value (k past the powers of ten above) and its
// rest, from 5^k's leading 128 bits: m 10^k 2^-s = m 5^k 2^(k - s), and m f, with the
// cut m r below 2^53, bounds m 5^k within 2^53. False where that bound leaves the whole
// part or the side of the half open; s - k >= 54 (m < 2^53) makes the value neither a
// whole number nor a half.
bool ScaleTiny(std::uint64_t m, int s, int k, std::uint64_t* whole, Rest* rest) {
    if (k > kLargestFivePower || s - k < 54) return false;
    const FivePower& f = kFivePowers.p[k];
    // m f = h 2^64 + (the low word), and m 10^k 2^-s = (m f + below 2^53) 2^-(s - k - shift).
    const Wide h = Wide(m) * f.high + static_cast<std::uint64_t>((Wide(m) * f.low) >> 64);
    const int u = s - k - f.shift - 64;
    if (u < 2 || u > 120) return false;
    // The true value over 2^(64 + u) lies in [h, h + 2) / 2^u.
    const Wide part = h & ((Wide(1) << u) - 1), half = Wide(1) << (u - 1);
    if (part + 2 > (Wide(1) << u) || (part < half && part + 2 > half)) return false;
    const Wide w = h >> u;
    if ((w >> 64) != 0) return false;
    *whole = static_cast<std::uint64_t>(w);
    *rest = part < half ? kBelowHalf : kAboveHalf;
    return true;
}

// The whole part of m 2^q 10^k, exactly, and its rest. False out of the range of 128-bit
// integers.
bool ScaleExactly(std::uint64_t m, int q, int k, std::uint64_t* whole, Rest* rest) {
    if (k >= 0) {
        if (k > kLargestPower) return q < 0 && ScaleTiny(m, -q, k, whole, rest);
        const Wide p = m * kPowersOfTen.p[k];
        if (q >= 0) {
            if (q > 8 || (p >> (64 - q)) != 0) return false;
            *whole = static_cast<std::uint64_t>(p << q);
            *rest = kNoRest;
            return true;
        }
        const int s = -q;
        if (s >= 128) return false;
        // The bits below the point: the first of them, and whether any other is set.
        const Wide t = p >> (s - 1);
        if ((t >> 65) != 0) return false;
        *whole = static_cast<std::uint64_t>(t >> 1);
        *rest = RestOf(t & 1, (t << (s - 1)) != p);
        return true;
    }
    // Dividing by 10^-k: only below 2^53, where the divisor fits 64 bits.
    const int j = -k, s = -q;
    if (j > 19 || s <= 0 || s >= 64) return false;
    const auto power = static_cast<std::uint64_t>(kPowersOfTen.p[j]);
    if (power > (UINT64_MAX >> s)) return false;
    const std::uint64_t d = power << s;
    *whole = m / d;
    const std::uint64_t r = m % d;
    *rest = r == 0 ? kNoRest : r < d - r ? kBelowHalf : r == d - r ? kHalf : kAboveHalf;
    return true;
}

// Out of line: the common road then keeps fewer registers.
[[gnu::noinline]] char* WriteExactly(char* first, char* last, double value, int digits) {
    const std::to_chars_result result = std::to_chars(first, last, value, std::chars_format::scientific, digits);
    for (char* p = first; p < result.ptr; ++p)
        if (*p == 'e') *p = 'E';
    return result.ptr;
}

}  // namespace

char* WriteScientificDecimal(char* first, char* last, double value, int digits) {
    if (digits < 0 || digits > 16 || !std::isfinite(value)) return WriteExactly(first, last, value, digits);
    const bool negative = std::signbit(value);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t whole = 0;
    int exponent = 0;
    if (value != 0) {
        if (biased == 0) return WriteExactly(first, last, value, digits);  // subnormal
        // |value| = m 2^q. Over the exponents the exact road takes, that of 2^(biased - 1023)
        // in decimal is the value's decimal exponent or one less: scaled by the power of
        // ten that leaves digits + 1 digits before the point, or one digit more.
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int q = biased - 1075;
        exponent = ((biased - 1023) * 1233) >> 12;  // 1233 / 4096 just above log10(2)
        const auto low = static_cast<std::uint64_t>(kPowersOfTen.p[digits]), high = low * 10;
        Rest rest = kNoRest;
        if (!ScaleExactly(m, q, digits - exponent, &whole, &rest)) return WriteExactly(first, last, value, digits);
        if (whole >= high) {
            // One digit too many: the last joins the rest.
            const auto last_digit = static_cast<unsigned>(whole % 10);
            whole /= 10;
            ++exponent;
            rest = last_digit == 5 ? (rest == kNoRest ? kHalf : kAboveHalf)
                                   : RestOf(last_digit > 5, last_digit != 0 || rest != kNoRest);
        }
        if (whole < low || whole >= high) return WriteExactly(first, last, value, digits);
        // Ties go to the even digit.
        if (rest == kAboveHalf || (rest == kHalf && (whole & 1))) ++whole;
        if (whole == high) whole = low, ++exponent;
    }
    const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    const int exponentDigits = magnitude >= 100 ? 3 : 2;
    const int length = negative + 1 + (digits > 0 ? digits + 1 : 0) + 2 + exponentDigits;
    if (last - first < length) return WriteExactly(first, last, value, digits);
    char* p = first;
    if (negative) *p++ = '-';
    if (digits > 0) {
        // All digits one place on, then the leading one moves before the point.
        if (whole <= UINT32_MAX)
            WriteLowDigits(p + 2 + digits, static_cast<std::uint32_t>(whole), digits + 1);
        else
            WriteLowDigits(p + 2 + digits, whole, digits + 1);
        p[0] = p[1];
        p[1] = '.';
        p += digits + 2;
    } else {
        *p++ = static_cast<char>('0' + whole);
    }
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    WriteLowDigits(p + exponentDigits, magnitude, exponentDigits);
    return p + exponentDigits;
}

}  // namespace ob7
