#pragma once
// BSIM3 charges: the intrinsic gate, bulk and drain charges by CAPMOD with the XPART
// partition, the gate overlap charges and the junction depletion charges. Each charge is
// a MosDual of the load's variables, so that its partials are the capacitances.

#include "sim/devices/bsim3.h"
#include "sim/devices/bsim3_slots.h"
#include "sim/devices/mosfet_dual.h"

namespace ob7 {

// What the channel evaluation hands to the charge models, in the present mode.
struct Bsim3ChargeBias {
    MosDual vgs_eff;  // gate voltage after poly depletion
    MosDual vbseff;   // effective bulk bias
    MosDual phis;     // surface potential under vbseff
    MosDual n;        // subthreshold swing factor
    MosDual vth;      // threshold voltage
    MosDual abulk0;   // bulk charge factor at zero drive
    MosDual vgsteff;  // effective gate drive of the drain current
    MosDual vds;      // of the present mode (>= 0)
    MosDual vbs;      // of the present mode
    // The current's drive ratio (Vgs_eff - Vth) / (2 n Vtm) and its exponential, which
    // the charges' drive shares where it has no offset of its own (zero where the
    // current's drive did not take it).
    MosDual drive_ratio, drive_exp;
};

// Intrinsic charges of the present mode: gate, bulk, and the drain side's share.
struct Bsim3Charges {
    MosDual qg, qb, qd;
};
Bsim3Charges Bsim3IntrinsicCharges(const Bsim3SizeParams& s, const double* x, const Bsim3Slots& k,
                                   const Bsim3ChargeBias& in);

// Overlap charge of one gate edge at the gate-to-side voltage v (capmod 0 linear,
// capmod 1 and above with the bias-dependent lightly doped part cgl). The linear case,
// the common one, is worked out where it is called.
MosDual Bsim3BiasedOverlapCharge(int capmod, double cgo, double cgl, double ckappa, const MosDual& v);
inline MosDual Bsim3OverlapCharge(int capmod, double cgo, double cgl, double ckappa, const MosDual& v) {
    if (capmod == 0 || cgl == 0) return cgo * v;
    return Bsim3BiasedOverlapCharge(capmod, cgo, cgl, ckappa, v);
}

// Depletion charge of one junction side at v: bottom, sidewall and gate-edge parts. At
// zero bias, and for a side without capacitance under reverse bias (no junction area or
// perimeter given), the charge is worked out where it is called.
struct Bsim3JunctionSide {
    double cj, cjsw, cjswg;  // zero-bias capacitances
    double pb, pbsw, pbswg;  // potentials
    double mj, mjsw, mjswg;  // grading coefficients
};
MosDual Bsim3BiasedJunctionCharge(const Bsim3JunctionSide& side, const MosDual& v);
inline MosDual Bsim3JunctionCharge(const Bsim3JunctionSide& side, const MosDual& v) {
    if (v.v == 0) return (side.cj + side.cjsw + side.cjswg) * v;
    if (v.v < 0 && !(side.cj > 0) && !(side.cjsw > 0) && !(side.cjswg > 0)) return MosDual(0.0);
    return Bsim3BiasedJunctionCharge(side, v);
}

}  // namespace ob7
