#pragma once
// How the expression language reads a number: digits with one point, then an exponent
// (E, a sign, at most two digits' worth of magnitude below 300) or a scale suffix that
// ParseNumber reads ("1K", "2.2MEG", "10UF"). Shared by the compiler's scanner and the
// plain arithmetic, which must read every number alike.

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace ob7 {

struct ScannedNumber {
    size_t end = 0;       // just past the number's text
    bool bad = false;     // no digits, two points, an exponent without digits or beyond 300
    bool suffix = false;  // a scale suffix follows: ParseNumber reads it
};

// The first letters of the scale suffixes (F P N U M K G T, and MEG).
constexpr bool IsScaleLetter(char c) {
    return c == 'F' || c == 'P' || c == 'N' || c == 'U' || c == 'M' || c == 'K' || c == 'G' || c == 'T';
}

// Scans the number starting at `pos` of a text of `size` characters, `at(p)` giving the
// character at p upper-cased.
template <class At>
ScannedNumber ScanNumberText(size_t pos, size_t size, At at) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    ScannedNumber s;
    size_t p = pos;
    int dots = 0, digits = 0;
    while (p < size && (digit(at(p)) || at(p) == '.')) {
        if (at(p) == '.') ++dots;
        else ++digits;
        ++p;
    }
    s.bad = dots > 1 || digits == 0;  // "." alone is no number
    if (p < size && at(p) == 'E') {
        size_t q = p + 1;
        if (q < size && (at(q) == '+' || at(q) == '-')) ++q;
        const size_t first = q;
        int magnitude = 0;
        while (q < size && digit(at(q))) {
            if (magnitude < 1000) magnitude = magnitude * 10 + (at(q) - '0');
            ++q;
        }
        if (q == first || magnitude >= 300) s.bad = true;
        p = q;
    } else if (p < size && IsScaleLetter(at(p))) {
        s.suffix = true;
        p += p + 3 <= size && at(p) == 'M' && at(p + 1) == 'E' && at(p + 2) == 'G' ? 3 : 1;
        while (p < size && digit(at(p))) ++p;
        while (p < size && std::isalpha(static_cast<unsigned char>(at(p)))) ++p;
    }
    s.end = p;
    return s;
}

// The value of a scanned number's upper-cased text; *unreadable is set where ParseNumber
// cannot read a suffixed one. A plain one rounds as strtod does.
double ReadScannedNumber(const std::string& upper, bool suffix, int* unreadable);

}  // namespace ob7
