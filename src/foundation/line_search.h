#pragma once
// Minimisation along a line, as Powell's direction-set method uses it in the circuit
// optimizer and in the model fit: downhill bracketing with golden-section steps and
// parabolic extrapolation, then Brent's parabolic and golden-section search. A value of
// 1e30 or more (a point outside a parameter's range) ends the bracketing where it is.

#include <functional>

namespace ob7 {

using LineObjective = std::function<double(double)>;
// Polled between evaluations: true ends the search with what it has.
using LineStop = std::function<bool()>;

// From (ax, bx): on return (ax, bx, cx) brackets a minimum of f, with the values in fa,
// fb, fc, or holds the triple reached when a value grew to 1e30 (or a NaN appeared) or
// `stop` asked.
void BracketMinimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, const LineObjective& f,
                    const LineStop& stop = nullptr);

// Brent's minimisation of f over the bracket (ax, bx, cx) with fractional tolerance tol
// (and an absolute floor of 1e-10), at most 100 iterations: the minimum value, its
// abscissa in *xmin. *exhausted is set when the iterations ran out (left as it was
// otherwise).
double BrentMinimize(double ax, double bx, double cx, const LineObjective& f, double tol, double* xmin,
                     bool* exhausted, const LineStop& stop = nullptr);

}  // namespace ob7
