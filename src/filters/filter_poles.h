#pragma once
// Poles and zeros of the normalised low-pass prototype of the five approximations.
// Butterworth, Chebyshev and elliptic prototypes have their passband edge at ω = 1, the
// inverse Chebyshev its stopband edge, and Bessel is delay-normalised (group delay 1 at
// DC). Entries 0 .. n/2-1 of a PoleSet are the complex pairs, one per second-order
// stage; for odd n entry n/2 is the real pole.

#include <complex>

namespace ob7::filters {

enum FilterApproximation : int {
    kButterworth = 0,
    kChebyshev = 1,
    kBessel = 2,
    kElliptic = 3,
    kInverseChebyshev = 4,
};

inline constexpr int kPoleEntries = 35;
inline constexpr int kMaxFilterOrder = 32;
inline constexpr int kMaxBesselOrder = 10;

// One pole per entry: the pole is -sigma ± j·omega; w0Sq = sigma² + omega²,
// bw = 2·sigma = ω0/Q. zeroWSq is the squared frequency of the transmission zero that
// belongs to the entry (elliptic and inverse Chebyshev; 0 otherwise).
struct PoleSet {
    double sigma[kPoleEntries];
    double omega[kPoleEntries];
    double w0Sq[kPoleEntries];
    double bw[kPoleEntries];
    double zeroWSq[kPoleEntries];
};

// Clears `poles` and fills it for the approximation. Returns 0, or 13647 when an elliptic
// factor does not converge.
int ComputePoles(int approximation, int n, double rippleDb, double steepness,
                 double attenuationDb, PoleSet& poles);

void ButterworthPoles(int n, PoleSet& poles);
void ChebyshevPoles(int n, double rippleDb, PoleSet& poles);
void InverseChebyshevPoles(int n, double attenuationDb, PoleSet& poles);
void BesselPoles(int n, PoleSet& poles);
int EllipticPoles(double steepness, double rippleDb, int n, PoleSet& poles);

// K(k) by the descending Landen sequence.
double CompleteEllipticK(double k);

// Coefficients, constant term first, of (x + a_1)(x + a_2)...(x + a_N); `out` holds N + 1.
void PolynomialFromRoots(const double* roots, int count, double* out);

// Quadratic factors y² + u·y + v of the polynomial a[0]·y^N + ... + a[N] (highest power
// first, a[0] ≠ 0). Writes N/2 factors to u and v (the last remaining quadratic included)
// and, for odd N, the real root to `realRoot`. Returns 0, or 13647 when a factor needs
// more than 10000 steps. `a` is deflated in place.
int BairstowFactor(double* a, int n, double* u, double* v, double& realRoot);

// H(jω) of the prototype of order n, DC gain 1: one factor per pair entry,
// w0Sq/(s² + bw·s + w0Sq), or with zeros (w0Sq/zeroWSq)·(s² + zeroWSq)/(s² + bw·s + w0Sq),
// and σ/(s + σ) for the real pole of an odd order.
std::complex<double> PrototypeResponse(const PoleSet& poles, int n, bool zeros, double omega);

}  // namespace ob7::filters
