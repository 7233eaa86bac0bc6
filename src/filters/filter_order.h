#pragma once
// Order estimates of the five approximations from requirements given by bands: the
// frequency ratio X of stopband to passband edge (≥ 1) and the discrimination
// D = sqrt((10^(A/10) - 1)/(10^(Rp/10) - 1)) of attenuation A over ripple Rp.

namespace ob7::filters {

// Attenuation (dB) and group delay at ω of the reverse Bessel polynomial of order n
// scaled to its -3 dB point.
struct BesselPoint {
    double attenuationDb;
    double groupDelay;
};
BesselPoint BesselResponseAt(int n, double omega);

// The lowest Bessel order 2..9 whose attenuation at `ratio` times the -3 dB frequency
// exceeds A; 10 when none does.
int EstimateBesselOrder(double attenuationDb, double ratio);

// The elliptic order for ripple Rp up to f1 and attenuation A from f2 on; the previous
// order where the bands allow none.
int EstimateEllipticOrder(double rippleDb, double f1, double attenuationDb, double f2, int previousOrder);

// The order the approximation needs; `previousOrder` stays when the Butterworth estimate
// cannot be formed. `lower` and `upper` are the edges the requirements pass on
// (Elliptic), `ratio` the stopband-to-passband ratio (the others).
int EstimateFilterOrder(int approximation, double ratio, double discrimination, double rippleDb,
                        double attenuationDb, double lower, double upper, int previousOrder);

}  // namespace ob7::filters
