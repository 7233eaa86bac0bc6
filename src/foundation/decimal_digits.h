#pragma once
// Decimal digits written two at a time from a table, for the number formatters of this
// folder (fixed and scientific).

#include <cstring>

namespace ob7::decimal_digits {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The `count` lowest decimal digits of v, zero-padded, ending at `end`, two at a time;
// returns v without them. Most texts fit 32 bits, whose arithmetic is the cheaper.
template <class Unsigned>
Unsigned WriteLowDigits(char* end, Unsigned v, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (count) {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    return v;
}

}  // namespace ob7::decimal_digits
