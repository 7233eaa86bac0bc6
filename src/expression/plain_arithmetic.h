#pragma once
// Plain arithmetic on numbers, read without compiling an expression. A deck's parameters
// and values are mostly such texts once the parameters are substituted ("((1K*1.1)*2)"),
// thousands of them in a hierarchy of subcircuits, and the expression compiler spends
// tens of thousands of instructions on each.

#include <string_view>

namespace ob7 {

// The value of a text made only of numbers (as the expression compiler reads them,
// suffixes included), the operators + - * /, unary signs, parentheses and blanks, with
// the compiler's precedence and order, so the value is the one its constant folding
// gives. False for any other text, and where an operation leaves the normal double range
// (the compiler reports that itself).
bool EvaluatePlainArithmetic(std::string_view text, double* value);

}  // namespace ob7
