#pragma once
// Numerical guards and small shared pieces of the device curves: logarithms and powers
// that never fail, the depletion capacitance of a junction, interpolation in a sampled
// curve, and the dense solver of the small circuits the curves solve.

namespace ob7::modelfit {

// Thermal voltage at room temperature used by every curve, and its reciprocal.
inline constexpr double kVt = 0.025864;
inline constexpr double kInvVt = 38.66377977111042;
inline constexpr double kLn10 = 2.302585092994046;

double SafeLn(double x);                 // ln x, -30 for x <= 0
double SafeLog10(double x);              // log10 x, -30 for x <= 0
double SafeExp(double x);                // e^x with x clamped to [-350, 350]
double SafePow(double x, double y);      // x^y; 1 for 0^0, 1e50 for 0^negative
double SignOf(double x);                 // -1 for x < 0, else 1
void ZeroIfTiny(double& v);              // v = 0 when |v| <= 0.001

// The zero-bias estimate C(V)·(1 + V/0.5)^0.5 of a one-row capacitance graph at the
// reverse voltage V; `kept` where V lies forward past the 0.5 V the estimate takes.
double ZeroBiasCapacitance(double reverseVoltage, double capacitance, double kept);

// Depletion capacitance at junction voltage V (forward positive), linear beyond FC*PB.
double JunctionCapacitance(double V, double C0, double PB, double M, double FC);

// y at x of the curve sampled at x[0..count-1] (ascending): the first i in 1..count-2
// with x <= x[i], linear between i-1 and i, extrapolated at both ends, the mean of the
// two values where two abscissas are equal.
double TableInterpolate(const double* xs, const double* ys, int count, double x);

// An n x n linear system (n <= 5), indexed from 1, with its right-hand side in column 6
// (a[k][6]) and the solution in x[1..n].
struct DenseSystem {
    double a[6][7] = {};
    double x[6] = {};
    void Clear(int n);
    void Add(int row, int column, double value) {
        if (row > 0 && column > 0) a[row][column] += value;
    }
    void AddRhs(int row, double value) {
        if (row > 0) a[row][6] += value;
    }
    // Gaussian elimination with partial pivoting (the last row of the largest magnitude
    // among equals); a zero last pivot leaves x unchanged.
    void Solve(int n);
};

}  // namespace ob7::modelfit
