#include "expression/number_scan.h"

#include <charconv>
#include <cstdlib>

#include "foundation/numbers.h"

namespace ob7 {

double ReadScannedNumber(const std::string& upper, bool suffix, int* unreadable) {
    *unreadable = 0;
    if (suffix) return ParseNumber(upper.c_str(), unreadable);
    // from_chars is the faster; both round correctly, and strtod still reads what it
    // leaves (a value beyond the double range).
    double value = 0;
    const auto [end, error] = std::from_chars(upper.data(), upper.data() + upper.size(), value);
    if (error == std::errc() && end == upper.data() + upper.size()) return value;
    return std::strtod(upper.c_str(), nullptr);
}

}  // namespace ob7
