#include "expression/number_scan.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "foundation/numbers.h"

namespace ob7 {

double ReadScannedNumber(const std::string& upper, bool suffix, int* unreadable) {
    *unreadable = 0;
    if (suffix) return ParseNumber(upper.c_str(), unreadable);
    // At most 15 digits with at most one point, no exponent: the digits make an integer
    // exact in a double, and its quotient by an exact power of ten is rounded once, which
    // is the correctly rounded value of the text.
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!upper.empty() && upper.size() <= 16) {
        std::uint64_t digits = 0;
        int count = 0, decimals = -1;
        bool plain = true;
        for (const char c : upper) {
            if (c >= '0' && c <= '9') {
                digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
                ++count;
                if (decimals >= 0) ++decimals;
            } else if (c == '.' && decimals < 0) {
                decimals = 0;
            } else {
                plain = false;
                break;
            }
        }
        if (plain && count > 0 && count <= 15)
            return decimals > 0 ? static_cast<double>(digits) / kTens[decimals] : static_cast<double>(digits);
    }
    // from_chars is the faster; both round correctly, and strtod still reads what it
    // leaves (a value beyond the double range).
    double value = 0;
    const auto [end, error] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
    if (error == std::errc() && end == upper.data() + upper.size()) return value;
    return std::strtod(upper.c_str(), nullptr);
}

}  // namespace ob7
