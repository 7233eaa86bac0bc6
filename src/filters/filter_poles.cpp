/*
 * Computes the poles and transmission zeros of normalised low-pass prototypes and evaluates their
 * frequency response. ComputePoles clears the set and calls one generator; PrototypeResponse then
 * multiplies one factor per stage from bw, w0Sq, zeroWSq and the real pole's sigma. The
 * Butterworth and Chebyshev generators walk all n pole angles, so the entries after the first half
 * are the conjugates, while the Bessel and elliptic ones fill just the pairs and the real pole.
 * The elliptic path builds a polynomial with PolynomialFromRoots, splits it with BairstowFactor
 * and maps each factor back to a pole pair.
 */
#include "filters/filter_poles.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace ob7::filters {

namespace {


// Factors a·s² + b·s + c of the delay-normalised reverse Bessel polynomials of orders 1 to
// 10, five triples a row; the linear factor of an odd order is (0, 1, c), its pole at -c.
// Worked from the roots of θ_n(s) = Σ (2n-i)!/(2^(n-i)·i!·(n-i)!)·s^i to 17 digits.
constexpr double kBesselPoleTable[kMaxBesselOrder][15] = {
    {0, 1, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 3.0, 3.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 3.6778146453739144, 6.4594326934833653, 0, 1, 2.3221853546260856, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 4.2075787943592557, 11.4878004768712, 1, 5.7924212056407443, 9.140130890277931, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 4.6493486063632905, 18.156315313452237, 1, 6.7039127983070663, 14.272480513279948, 0, 1,
     3.6467385953296433, 0, 0, 0, 0, 0, 0},
    {1, 5.0318644956216428, 26.514025344068052, 1, 7.4714167126516293, 20.852823177396348, 1,
     8.4967187917267279, 18.801130589570517, 0, 0, 0, 0, 0, 0},
    {1, 5.3713537578865315, 36.596785156877451, 1, 8.1402783272762749, 28.936546093263966, 1,
     9.5165810563092579, 25.666444752769034, 0, 1, 4.9717868585279357, 0, 0, 0},
    {1, 5.677967897795261, 48.432018652637096, 1, 8.7365784344048048, 38.569253275096192, 1,
     10.409681581273764, 33.934740085181714, 1, 11.17577208652617, 31.977225258279201, 0, 0, 0},
    {1, 5.9585215963601425, 62.041437621985133, 1, 9.2768797743607806, 49.788502657376288, 1,
     11.208843639015563, 43.646645753129245, 1, 12.258735808548546, 40.589267909914638, 0, 1,
     6.2970191817149685},
    {1, 6.2178324672981964, 77.442700531277434, 1, 9.7724391337179992, 62.625585912537519, 1,
     11.935056657175572, 54.839156202307485, 1, 13.230581930953741, 50.582361562872007, 1,
     13.844089810854492, 48.667548564148699},
};

// The angle of pole k (from 1) of the Butterworth and Chebyshev generators.
double PoleAngle(int k, int n) { return (2 * k - 1) * std::numbers::pi / (2 * n); }

}  // namespace

// The poles lie on the unit circle. For n = 3 the angles are 30°, 90° and 150°, giving sigma 0.5,
// 1, 0.5: entry 0 is the pair, entry 1 the real pole and entry 2 the conjugate of entry 0.
void ButterworthPoles(int n, PoleSet& poles) {
    for (int k = 1; k <= n; ++k) {
        double s = std::sin(PoleAngle(k, n)), c = std::cos(PoleAngle(k, n));
        poles.sigma[k - 1] = s;
        poles.omega[k - 1] = c;
        poles.w0Sq[k - 1] = s * s + c * c;
        poles.bw[k - 1] = 2 * s;
    }
}

void ChebyshevPoles(int n, double rippleDb, PoleSet& poles) {
    // Zero ripple would make eps 0 and 1/eps infinite, hence the floor of 0.001 dB.
    double r = rippleDb < 0.001 ? 0.001 : rippleDb;
    double eps = std::sqrt(std::pow(10.0, r / 10) - 1);
    // This is asinh(1/eps)/n, written out. For 1 dB and n = 3, eps = 0.509 and a = 0.476, so the
    // real pole has sigma 0.494 and the pair sigma 0.247 with |omega| 0.966.
    double a = std::log(1 / eps + std::sqrt(1 / (eps * eps) + 1)) / n;
    for (int k = 1; k <= n; ++k) {
        double s = std::sinh(a) * std::sin(PoleAngle(k, n));
        double w = -std::cosh(a) * std::cos(PoleAngle(k, n));
        poles.sigma[k - 1] = s;
        poles.omega[k - 1] = w;
        poles.w0Sq[k - 1] = s * s + w * w;
        poles.bw[k - 1] = 2 * s;
    }
}

void InverseChebyshevPoles(int n, double attenuationDb, PoleSet& poles) {
    double epsS = std::sqrt(std::pow(10.0, attenuationDb / 10) - 1);
    double a = std::asinh(epsS) / n;
    for (int k = 1; k <= n; ++k) {
        double sc = std::sinh(a) * std::sin(PoleAngle(k, n));
        double wc = std::cosh(a) * std::cos(PoleAngle(k, n));
        // The poles are the reciprocals of Chebyshev poles, so each part is divided by the squared
        // magnitude m. An attenuation of 0 dB makes sinh(a) zero and can bring the middle pole of
        // an odd order to the origin; setting m to 1 avoids 0/0 there.
        double m = sc * sc + wc * wc;
        if (m == 0) m = 1;
        poles.sigma[k - 1] = sc / m;
        poles.omega[k - 1] = wc / m;
        poles.w0Sq[k - 1] = (sc * sc + wc * wc) / (m * m);
        poles.bw[k - 1] = 2 * sc / m;
        // Each pair has its zero at 1/cos of its angle, at or above the stopband edge of 1. The
        // middle angle of an odd order is 90°, where the zero moves to infinity; PrototypeResponse
        // does not use that entry's zero.
        double c = std::cos(PoleAngle(k, n));
        if (c == 0) c = 1;
        poles.zeroWSq[k - 1] = 1 / (c * c);
    }
}

void BesselPoles(int n, PoleSet& poles) {
    // An order outside the table leaves the set as it was, which after ComputePoles means all
    // zeros.
    if (n < 1 || n > kMaxBesselOrder) return;
    const double* row = kBesselPoleTable[n - 1];
    for (int i = 0; i < n / 2; ++i) {
        double b = row[3 * i + 1], c = row[3 * i + 2];
        poles.bw[i] = b;
        poles.w0Sq[i] = c;
        // A negative discriminant means a complex pair. For n = 3, b = 3.678 and c = 6.459 give
        // sigma 1.839 and omega 1.754.
        double d = b * b - 4 * c;
        if (d < 0) {
            poles.sigma[i] = b / 2;
            poles.omega[i] = std::sqrt(4 * c - b * b) / 2;
        } else {
            poles.sigma[i] = (b - std::sqrt(d)) / 2;
            poles.omega[i] = 0;
        }
    }
    if (n % 2 == 1) {
        // The linear factor follows the n/2 quadratics in the row, and its c is the pole itself.
        // bw and w0Sq are formed from it so that they keep the same relation to sigma as in a
        // pair.
        double c = row[3 * (n / 2) + 2];
        poles.sigma[n / 2] = c;
        poles.omega[n / 2] = 0;
        poles.bw[n / 2] = 2 * c;
        poles.w0Sq[n / 2] = c * c;
    }
}

double CompleteEllipticK(double k) {
    double product = 1;
    double kj = k;
    // A modulus of 1 has no finite K; the sequence would stay at 1 for ever.
    for (int step = 0; step < 64; ++step) {
        double root = std::sqrt(1 - kj * kj);
        kj = (1 - root) / (1 + root);
        product *= 1 + kj;
        if (kj <= 1e-50) break;
    }
    return std::numbers::pi / 2 * product;
}

// Works in place, one factor at a time. The inner loop runs downwards so that out[i - 1] still
// holds the old coefficient, and out[0] changes last for the same reason. Roots 2 and 3 give 2, 1
// and then 6, 5, 1, that is x² + 5x + 6.
void PolynomialFromRoots(const double* roots, int count, double* out) {
    out[0] = 1;
    for (int i = 1; i <= count; ++i) out[i] = 0;
    for (int j = 0; j < count; ++j) {
        // multiply by (x + roots[j]): degree j becomes j + 1
        for (int i = j + 1; i >= 1; --i) out[i] = out[i] * roots[j] + out[i - 1];
        out[0] *= roots[j];
    }
}

int BairstowFactor(double* a, int n, double* u, double* v, double& realRoot) {
    // Runs down to index 0 so that a[0] is divided last; the other way round it would become 1
    // first and leave the rest unscaled.
    for (int i = n; i >= 0; --i) a[i] /= a[0];
    // These buffers limit n to kPoleEntries.
    double b[kPoleEntries + 1], c[kPoleEntries + 1];
    int factors = 0;
    int N = n;
    while (N > 2) {
        // Every factor starts its search from u = v = 0, on the polynomial left by the factors
        // before it.
        double uu = 0, vv = 0;
        int steps = 0;
        for (;;) {
            // b is the division by y² + uu·y + vv, with b[N-1] and b[N] carrying the remainder
            // that must vanish. c divides b once more and supplies the derivatives for the Newton
            // step. N is at least 3 here, so c[N - 3] exists.
            b[0] = 1;
            b[1] = a[1] - uu;
            for (int k = 2; k <= N; ++k) b[k] = a[k] - uu * b[k - 1] - vv * b[k - 2];
            c[0] = 1;
            c[1] = b[1] - uu;
            for (int k = 2; k <= N - 1; ++k) c[k] = b[k] - uu * c[k - 1] - vv * c[k - 2];
            double det = c[N - 2] * c[N - 2] + (b[N - 1] - c[N - 1]) * c[N - 3];
            // A singular step is replaced by a finite one, so the iteration can move on instead of
            // dividing by zero.
            if (det == 0) det = 0.001;
            double du = (b[N - 1] * c[N - 2] - b[N] * c[N - 3]) / det;
            double dv = (b[N] * c[N - 2] - (c[N - 1] - b[N - 1]) * b[N - 1]) / det;
            uu += du;
            vv += dv;
            // The step stops at the rounding floor of the factor's own size.
            if (std::fabs(du) + std::fabs(dv) <= 1e-15 * (1 + std::fabs(uu) + std::fabs(vv))) break;
            if (++steps > 10000) return 13647;
        }
        u[factors] = uu;
        v[factors] = vv;
        ++factors;
        // N drops first, so just the quotient's coefficients are computed. The loop runs upwards
        // because each one needs the two new coefficients before it.
        N -= 2;
        a[1] -= uu;
        for (int k = 2; k <= N; ++k) a[k] = a[k] - uu * a[k - 1] - vv * a[k - 2];
    }
    if (N == 2) {
        u[factors] = a[1];
        v[factors] = a[2];
    } else if (N == 1) {
        realRoot = -a[1];
    }
    return 0;
}

int EllipticPoles(double steepness, double rippleDb, int n, PoleSet& poles) {
    // A steepness of 0 is taken as 1, which the next test refuses with 13647.
    double S = steepness == 0 ? 1 : steepness;
    // A steepness of 1 leaves no transition band: K(1) is infinite.
    if (S <= 1 + 1e-9 || n < 1 || n > kMaxFilterOrder) return 13647;
    double k = 1 / S;
    double kc = std::sqrt(1 - k * k);
    double K = CompleteEllipticK(k), Kc = CompleteEllipticK(kc);
    // q is the nome of k; it is below 1, which makes the sine series for sn converge.
    double q = std::exp(-std::numbers::pi * Kc / K);

    int m = n / 2, odd = n % 2;
    double z[kPoleEntries];
    for (int i = 1; i <= m; ++i) {
        // The sample points are even multiples of K/n for odd n and odd multiples for even n: 2K/5
        // and 4K/5 for n = 5, K/4 and 3K/4 for n = 4. sn grows with them, so the zeros z fall as i
        // rises.
        double ui = (2 * i - (odd ? 0 : 1)) * K / n;
        double sum = 0;
        for (int j = 0; j < 100000; ++j) {
            double factor = std::pow(q, j + 0.5);
            sum += factor * std::sin((2 * j + 1) * std::numbers::pi * ui / (2 * K)) / (1 - std::pow(q, 2 * j + 1));
            if (factor <= 1e-50) break;
        }
        double sn = 2 * std::numbers::pi / (k * K) * sum;
        z[i - 1] = S / sn;
    }

    double eps = std::sqrt(std::pow(10.0, rippleDb / 10) - 1);
    double list[kPoleEntries * 2];
    int count = 0;
    double delta[kPoleEntries];
    // From here the work is done in y = 1 + 1/s². A zero at frequency z becomes y = 1 - 1/z², and
    // delta is the square root of that.
    for (int i = 0; i < m; ++i) delta[i] = std::sqrt(1 - 1 / (z[i] * z[i]));

    double p1[kPoleEntries * 2];
    if (odd) list[count++] = 1;
    for (int i = 0; i < m; ++i) list[count++] = delta[i];
    for (int i = 0; i < m; ++i) list[count++] = delta[i];
    PolynomialFromRoots(list, count, p1);

    double e[kPoleEntries];
    // Takes the even powers of p1, which are the powers of y; a coefficient with index 2i belongs
    // to y^i.
    for (int i = 0; i <= m; ++i) e[i] = eps * p1[2 * i];

    double p2[kPoleEntries * 2];
    count = 0;
    if (odd) list[count++] = -1;
    for (int i = 0; i < m; ++i) list[count++] = -delta[i] * delta[i];
    for (int i = 0; i < m; ++i) list[count++] = -delta[i] * delta[i];
    PolynomialFromRoots(list, count, p2);

    double w[kPoleEntries * 2];  // constant term first
    // The sum of p2, negated for odd n, and the square of e has the filter's poles as its roots in
    // y.
    for (int i = 0; i <= n; ++i) w[i] = odd ? -p2[i] : p2[i];
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= m; ++j) w[i + j] += e[i] * e[j];

    double a[kPoleEntries * 2];
    // Reversed, because BairstowFactor expects the highest power first. Nothing has been stored in
    // poles yet, so a failure leaves them untouched.
    for (int i = 0; i <= n; ++i) a[i] = w[n - i];
    double u[kPoleEntries], v[kPoleEntries], y0 = 0;
    if (int failed = BairstowFactor(a, n, u, v, y0)) return failed;

    for (int j = 0; j < m; ++j) {
        // Putting y = 1 + 1/s² into y² + u·y + v gives a quartic in s with no odd powers. It is
        // the product of a left-half-plane pair and its mirror image, from which w0 and Q follow
        // directly.
        double s = 1 + u[j] + v[j];
        double t = (1 + u[j] / 2) / s;
        double w0 = std::pow(s, -0.25);
        double Q = 1 / std::sqrt(2 * (1 - t / (w0 * w0)));
        // Factor j is paired with zero j and stored in reverse, so entry 0 gets the lowest zero
        // frequency. The pairing depends on the order in which BairstowFactor finds the factors.
        int entry = m - 1 - j;
        poles.sigma[entry] = w0 / (2 * Q);
        if (Q != 0) poles.omega[entry] = w0 * std::sqrt(1 - 1 / (4 * Q * Q));
        poles.zeroWSq[entry] = z[j] * z[j];
    }
    if (odd) {
        // Solves y0 = 1 + 1/s² for the real pole. For n = 1, y0 = 1 + eps², so sigma is 1/eps, the
        // same as for a first-order Chebyshev filter.
        poles.sigma[m] = std::sqrt(1 / (y0 - 1));
        poles.omega[m] = 0;
    }
    return 0;
}

int ComputePoles(int approximation, int n, double rippleDb, double steepness,
                 double attenuationDb, PoleSet& poles) {
    // Cleared before the range check, so an order outside 1 to 35 or an unknown approximation
    // returns 0 with an all-zero set.
    std::memset(&poles, 0, sizeof poles);
    if (n < 1 || n > kPoleEntries) return 0;
    switch (approximation) {
    case kButterworth: ButterworthPoles(n, poles); break;
    case kChebyshev: ChebyshevPoles(n, rippleDb, poles); break;
    case kBessel: BesselPoles(n, poles); break;
    case kInverseChebyshev: InverseChebyshevPoles(n, attenuationDb, poles); break;
    case kElliptic: {
        if (int failed = EllipticPoles(steepness, rippleDb, n, poles)) return failed;
        // EllipticPoles supplies sigma, omega and the zeros; the stage values are derived here.
        // Entries it did not write stay 0.
        for (int i = 0; i < n; ++i) {
            poles.bw[i] = 2 * poles.sigma[i];
            poles.w0Sq[i] = poles.sigma[i] * poles.sigma[i] + poles.omega[i] * poles.omega[i];
        }
        break;
    }
    default: break;
    }
    return 0;
}

}  // namespace ob7::filters

namespace ob7::filters {

std::complex<double> PrototypeResponse(const PoleSet& poles, int n, bool zeros, double omega) {
    std::complex<double> s(0, omega), h(1, 0);
    for (int i = 0; i < n / 2; ++i) {
        std::complex<double> den = s * s + poles.bw[i] * s + poles.w0Sq[i];
        // The scale w0Sq/zeroWSq keeps the stage's gain at DC equal to 1. An entry without a zero
        // takes the all-pole form, which also avoids dividing by 0.
        if (zeros && poles.zeroWSq[i] != 0)
            h *= poles.w0Sq[i] / poles.zeroWSq[i] * (s * s + poles.zeroWSq[i]) / den;
        else
            h *= poles.w0Sq[i] / den;
    }
    if (n % 2 == 1) h *= poles.sigma[n / 2] / (s + poles.sigma[n / 2]);
    return h;
}

}  // namespace ob7::filters
