/*
 * Numeric helpers for the model formulas: elementary functions with fixed results where the
 * standard ones would give infinity or NaN, capacitance formulas, table interpolation and a small
 * linear solver. The free functions keep no state. A DenseSystem is used in order: Clear, fill in
 * the coefficients and right-hand sides, Solve, then read x.
 */
#include "modelfit/model_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ob7::modelfit {

double SafeLn(double x) { return x > 0 ? std::log(x) : -30; }
double SafeLog10(double x) { return x > 0 ? std::log10(x) : -30; }
// exp(350) is about 1e152, so even the square of a result still fits in a double.
double SafeExp(double x) { return std::exp(std::clamp(x, -350.0, 350.0)); }
double SafePow(double x, double y) {
    if (x == 0 && y == 0) return 1;
    if (x == 0 && y < 0) return 1e50;
    return std::pow(x, y);
}
double SignOf(double x) { return x < 0 ? -1 : 1; }
double ZeroBiasCapacitance(double reverseVoltage, double capacitance, double kept) {
    const double base = 2 * reverseVoltage + 1;
    // Undoes a junction law with potential 0.5 and exponent 0.5: at 4 V the base is 9, so 10 pF
    // becomes 30 pF. A negative base has no root, and the caller's old value stays.
    return base >= 0 ? SafePow(base, 0.5) * capacitance : kept;
}
void ZeroIfTiny(double& v) {
    if (std::fabs(v) <= 0.001) v = 0;
}

double JunctionCapacitance(double V, double C0, double PB, double M, double FC) {
    if (PB <= 0 || M <= 0 || FC > 0.999) return C0;
    if (FC * PB > V) {
        const double t = 1 - V / PB;
        return t > 0 ? C0 / std::pow(t, M) : 0;
    }
    // Above FC * PB the curve continues as its tangent, avoiding the pole at V = PB. Both forms
    // meet at the joint: with PB 1, M 0.5, FC 0.5 and V 0.5 each gives 1.414 * C0.
    return C0 / std::pow(1 - FC, M + 1) * (1 - FC * (M + 1) + M * V / PB);
}

double TableInterpolate(const double* xs, const double* ys, int count, double x) {
    if (count <= 0) return 0;
    if (count == 1) return ys[0];
    // xs must ascend. Outside the table the end segment is extended: points (0, 0) and (1, 10)
    // give 15 at x = 1.5.
    int i = 1;
    while (i < count - 1 && x > xs[i]) ++i;
    if (xs[i] == xs[i - 1]) return 0.5 * (ys[i] + ys[i - 1]);
    return ys[i - 1] + (x - xs[i - 1]) * (ys[i] - ys[i - 1]) / (xs[i] - xs[i - 1]);
}

// Indexes run from 1, and column 6 holds the right-hand side, so n can be at most 5.
void DenseSystem::Clear(int n) {
    for (int r = 0; r <= n; ++r)
        for (int c = 0; c <= 6; ++c) a[r][c] = 0;
}

void DenseSystem::Solve(int n) {
    for (int k = 1; k <= n; ++k) {
        int pivot = k;
        // Takes the row with the largest entry as pivot to limit rounding errors; on a tie the
        // later row wins.
        for (int r = k + 1; r <= n; ++r)
            if (std::fabs(a[r][k]) >= std::fabs(a[pivot][k])) pivot = r;
        if (pivot != k) std::swap(a[pivot], a[k]);
        if (a[k][k] == 0) {
            if (k == n) return;
            continue;
        }
        for (int r = k + 1; r <= n; ++r) {
            if (a[r][k] == 0) continue;
            const double f = a[r][k] / a[k][k];
            for (int c = k; c <= n; ++c) a[r][c] -= f * a[k][c];
            a[r][6] -= f * a[k][6];
        }
    }
    // Collected apart from x, so a singular system returns early and leaves the previous x
    // complete.
    double solution[6] = {};
    for (int k = n; k >= 1; --k) {
        if (a[k][k] == 0) return;
        double s = a[k][6];
        for (int c = k + 1; c <= n; ++c) s -= a[k][c] * solution[c];
        solution[k] = s / a[k][k];
    }
    for (int k = 1; k <= n; ++k) x[k] = solution[k];
}

}  // namespace ob7::modelfit
