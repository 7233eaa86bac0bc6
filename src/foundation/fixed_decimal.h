#pragma once
// Fixed-point decimal text of a double, exactly as std::to_chars(first, last, value,
// std::chars_format::fixed, digits) writes it, but without its general machinery for the
// common case: long tables of values print hundreds of thousands of these.

namespace ob7 {

// Writes `value` with `digits` decimals into [first, last), not terminated; returns the
// end of the text, or `last` when it does not fit (as std::to_chars does).
char* WriteFixedDecimal(char* first, char* last, double value, int digits);

}  // namespace ob7
