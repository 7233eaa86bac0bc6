#pragma once
// Scientific decimal text of a double, exactly as std::to_chars(first, last, value,
// std::chars_format::scientific, digits) writes it but with an upper-case E, without its
// general machinery for the common magnitudes: long tables print hundreds of thousands.

namespace ob7 {

// Writes `value` with `digits` decimals after the leading digit into [first, last), not
// terminated; returns the end of the text, or `last` when it does not fit.
char* WriteScientificDecimal(char* first, char* last, double value, int digits);

}  // namespace ob7
