#pragma once
// The two gate junctions of a JFET or GaAs FET taken side by side in two lanes of doubles,
// so that their divisions go together. Each lane takes the operations of the plain
// numbers, with their roundings; a pair outside the case a helper serves goes the plain
// way (the helper says so and writes nothing).

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "sim/devices/device_contract.h"
#include "sim/engine/integration.h"

namespace ob7 {

typedef double DoublePair __attribute__((vector_size(16)));

// Both lanes' square roots (correctly rounded, as the plain root), of positive numbers.
[[gnu::always_inline]] inline DoublePair SquareRoots(DoublePair a) {
#if defined(__SSE2__)
    return reinterpret_cast<DoublePair>(_mm_sqrt_pd(reinterpret_cast<__m128d>(a)));
#else
    return DoublePair{std::sqrt(a[0]), std::sqrt(a[1])};
#endif
}

// A gate diode's current and conductance, GMIN included.
[[gnu::always_inline]] inline void GateDiode(double v, double csat, double vt, double gmin, double& c, double& g) {
    if (v > -5 * vt) {
        const double e = LimitedExp(v / vt);
        g = csat * e / vt + gmin;
        c = csat * (e - 1) + gmin * v;
    } else {
        g = gmin - csat / v;
        c = v * g;
    }
}

// Both gate diodes (GateDiode): side by side when both are reverse biased beyond 5 vt.
[[gnu::always_inline]] inline void GateDiodes(double vgs, double vgd, double csat, double vt, double gmin, double& cgs,
                                              double& ggs, double& cgd, double& ggd) {
    if (!(vgs > -5 * vt) && !(vgd > -5 * vt)) {
        const DoublePair v = {vgs, vgd};
        const DoublePair g = gmin - csat / v;
        const DoublePair c = v * g;
        ggs = g[0], ggd = g[1], cgs = c[0], cgd = c[1];
        return;
    }
    GateDiode(vgs, csat, vt, gmin, cgs, ggs);
    GateDiode(vgd, csat, vt, gmin, cgd, ggd);
}

// Both gate junctions' depletion charges (into level 0 of states s and s + kHistorySlots)
// and capacitances at a grading of one half, both below fc: JunctionChargeAndCapacitance's
// operations. False when a junction is outside that case.
[[gnu::always_inline]] inline bool HalfGradedGateCharges(int s, double vgs, double vgd, double pb, double mj, double fc,
                                                          double cgs0, double cgd0, double& capgs, double& capgd) {
    if (mj != 0.5 || !(cgs0 > 0) || !(cgd0 > 0) || !(vgs < fc) || !(vgd < fc)) return false;
    const DoublePair v = {vgs, vgd}, cj0 = {cgs0, cgd0};
    const DoublePair ratio = v / pb;
    const DoublePair arg = 1 - ratio;
    if (!(arg[0] > 0) || !(arg[1] > 0)) return false;
    const DoublePair root = SquareRoots(arg);
    const DoublePair q = 0.0 + cj0 * pb * (2 * ratio / (1 + root));
    const DoublePair c = 0.0 + cj0 * (1 / root);
    StateValues[s] = q[0], StateValues[s + kHistorySlots] = q[1];
    capgs = c[0], capgd = c[1];
    return true;
}

}  // namespace ob7
