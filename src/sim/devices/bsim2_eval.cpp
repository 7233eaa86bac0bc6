// Level 5, the BSIM2 model: threshold with body effect and drain-induced barrier
// lowering, an effective gate drive that joins weak and strong inversion by a cubic
// between VGLOW and VGHIGH, mobility with vertical-field and velocity-saturation terms
// and a drain-bias dependence blended by tanh, impact ionization in saturation, and the
// charges of the intrinsic device (40/60 partition). Everything is computed in dual
// numbers, so the conductances and capacitances are exact partials; what depends on vbs
// alone in BodyDual.

#include <algorithm>
#include <bit>
#include <cmath>

#include "sim/devices/bsim12.h"
#include "sim/devices/mosfet_body_dual.h"

namespace ob7 {

namespace {

// The intrinsic charges an evaluation returns: zeros unless asked for. (Kept apart from
// the result until its return, which is then written once: a result cleared at the start
// took a string store, slow to start, at every evaluation.)
struct IntrinsicCharges {
    MosDual qgate, qbulk, qdrain;
};

// The bound or the dual itself, chosen a pair at a time: a whole dual chosen by a branch
// is merged through memory.
[[gnu::always_inline]] inline MosDual Bounded(const MosDual& a, bool keep, double bound) {
    using Bits = long long __attribute__((vector_size(16)));
    return Join(keep ? Low(a) : DualPair(Bits(Splat(bound)) & Bits{-1, 0}), keep ? High(a) : Splat(0.0));
}
[[gnu::always_inline]] inline MosDual Max(const MosDual& a, double floor) {
    return Bounded(a, a.v > floor, floor);
}
[[gnu::always_inline]] inline MosDual Min(const MosDual& a, double ceiling) {
    return Bounded(a, a.v < ceiling, ceiling);
}
MosDual Tanh(const MosDual& x) {
    const double t = std::tanh(x.v);
    return ChainRule(x, t, 1 - t * t);
}

// The saturation voltage at effective gate drive vg: the velocity-saturation factor K
// and vg / (A sqrt(K)).
struct Saturation {
    MosDual uvert, k, vdsat;
};
[[gnu::always_inline]] inline Saturation SaturationAt(const MosDual& vg, const BodyDual& ua, const BodyDual& ub, const BodyDual& u1s,
                        const BodyDual& a) {
    Saturation r;
    r.uvert = Max(1 + vg * (ua + vg * ub), 0.2);
    const MosDual vc = u1s * vg / (a * r.uvert);
    r.k = (1 + vc + Bsim12Root(1 + 2 * vc)) * 0.5;  // halved exactly, as by / 2
    r.vdsat = vg / (a * Bsim12Root(r.k));
    return r;
}

// The impact-ionization factor beyond the saturation voltage.
[[gnu::always_inline]] inline MosDual ImpactIonization(const Bsim2SizeParams& s, const MosDual& vds, const BodyDual& vbs, const MosDual& vdsat) {
    const BodyDual ai = s.ai0 + s.aiB * vbs, bi = s.bi0 + s.biB * vbs;
    return 1 + ai * exp(-Min(bi / (vds - vdsat), 30));
}

// The charges of the intrinsic device: accumulation, depletion, and strong inversion
// (linear and saturated) with the drain taking 40 % of the channel charge in saturation.
[[gnu::always_inline]] inline void Charges(const Bsim2SizeParams& s, const MosDual& vds, const BodyDual& vbs, const MosDual& vgs,
             const BodyDual& phisb, const MosDual& vth, const MosDual& vgst, const BodyDual& ua, const BodyDual& ub,
             const BodyDual& u1s, const BodyDual& a, const MosDual* vdsat_at_vgst, IntrinsicCharges& r) {
    const BodyDual vbseff = vbs.v < 0 ? vbs : s.phi - phisb;
    const MosDual arg1 = vgs - vbseff - s.vfb;
    const MosDual arg2 = vth - vbseff - s.vfb;
    const MosDual qbulk = s.oneThirdCoxWL * arg2;
    r.qdrain = MosDual(0.0);
    if (arg1.v <= 0) {
        r.qgate = s.coxWL * arg1;
        r.qbulk = -r.qgate;
        return;
    }
    if (vgst.v <= 0) {
        const MosDual t = arg1 / arg2;
        r.qgate = s.coxWL * arg1 * (1 - t * (1 - t / 3));
        r.qbulk = -r.qgate;
        return;
    }
    const MosDual vdsat = vdsat_at_vgst ? *vdsat_at_vgst : SaturationAt(vgst, ua, ub, u1s, a).vdsat;
    r.qbulk = -qbulk;
    if (vds.v >= vdsat.v) {
        r.qgate = s.twoThirdsCoxWL * vgst + qbulk;
        r.qdrain = -0.4 * s.twoThirdsCoxWL * vgst;
        return;
    }
    const MosDual vgdt = vgst * (1 - vds / vdsat);
    const MosDual t0 = vgst / (vgst + vgdt), t1 = vgdt / (vgst + vgdt);
    r.qgate = s.twoThirdsCoxWL * (vgst + vgdt - vgdt * t0) + qbulk;
    r.qdrain = -s.oneThirdCoxWL * (0.2 * vgdt + 0.8 * vgst + vgdt * t1 + 0.2 * t0 * t1 * (vgdt - vgst));
}

}  // namespace

OB7_DUAL_KERNEL Bsim12Evaluation EvaluateBsim2(MosfetInstance& m, double vds_value, double vbs_value, double vgs_value,
                                               bool charges) {
    Bsim2SizeParams& s = *Level45(m).bsim2;
    MosDual ids;
    double vdsat_value = 0;
    const MosDual vgs_in = MosDual::Variable(vgs_value, 0), vds_in = MosDual::Variable(vds_value, 1);
    const BodyDual vbs_in(vbs_value, 1.0);
    // Beyond the fitted range the voltages are held at its bounds.
    const BodyDual vbs = vbs_in.v < -s.vbbLimit ? BodyDual(-s.vbbLimit) : vbs_in;
    const MosDual vgs = Min(vgs_in, s.vggLimit);
    const MosDual vds = Min(vds_in, s.vddLimit);
    const double vtm = s.vtm;

    // Threshold; a forward-biased bulk continues the surface potential smoothly. What
    // depends on vbs alone is taken again only at a vbs other than the last one's.
    BodyDual phisb, t1s, eta, ua, ub, u1s, vth_body, a;
    BodyValuesSeen<8>& seen = s.body_seen;
    const unsigned long long vbs_bits = VbsKey(vbs_value, s.zero_vbs_one_key);
    if (seen.valid && seen.vbs_bits == vbs_bits) {
        const double* p = seen.pairs;
        phisb = LoadBody(p), t1s = LoadBody(p + 2), eta = LoadBody(p + 4), ua = LoadBody(p + 6);
        ub = LoadBody(p + 8), u1s = LoadBody(p + 10), vth_body = LoadBody(p + 12), a = LoadBody(p + 14);
    } else {
        if (vbs.v <= 0) {
            phisb = s.phi - vbs;
            t1s = sqrt(phisb);
        } else {
            phisb = s.phi * s.phi / (s.phi + vbs);
            t1s = s.phiSqrtPhi / (s.phi + 0.5 * vbs);
        }
        eta = s.eta0 + s.etaB * vbs;
        ua = s.ua0 + s.uaB * vbs, ub = s.ub0 + s.ubB * vbs, u1s = s.u10 + s.u1B * vbs;
        vth_body = s.vfb + s.phi + s.k1 * t1s - s.k2 * phisb;
        const BodyDual g = 1 - 1 / (1.744 + 0.8364 * phisb);
        a = 1 + 0.5 * g * s.k1 / t1s;
        double* p = seen.pairs;
        StoreBody(p, phisb), StoreBody(p + 2, t1s), StoreBody(p + 4, eta), StoreBody(p + 6, ua);
        StoreBody(p + 8, ub), StoreBody(p + 10, u1s), StoreBody(p + 12, vth_body), StoreBody(p + 14, a);
        seen.valid = true, seen.vbs_bits = vbs_bits;
    }
    const MosDual vth = vth_body - eta * vds;
    const MosDual vgst = vgs - vth;

    // Effective gate drive: Vgst above VGHIGH, the weak-inversion exponential below VGLOW,
    // and between them the cubic with the value and slope of each at its end. (Held as
    // its pairs where the branches join, as in Bounded.)
    const bool weak_model = s.n0 != 0;
    DualPair vgeff_low = Low(vgst), vgeff_high = High(vgst);
    MosDual exp0, exp1;
    if (weak_model && vgst.v < s.vghigh) {
        BodyDual vof_body, n_body;
        BodyValuesSeen<2>& weak = s.weak_seen;
        if (weak.valid && weak.vbs_bits == vbs_bits) {
            vof_body = LoadBody(weak.pairs), n_body = LoadBody(weak.pairs + 2);
        } else {
            vof_body = s.vof0 + s.vofB * vbs, n_body = s.n0 + s.nB / t1s;
            StoreBody(weak.pairs, vof_body), StoreBody(weak.pairs + 2, n_body);
            weak.valid = true, weak.vbs_bits = vbs_bits;
        }
        const MosDual vof = vof_body + s.vofD * vds;
        const MosDual n = n_body + s.nD * vds;
        const MosDual slope = 0.5 / (n * vtm);  // d ln(Vgeff) / d Vgst
        // exp(max(-vds / vtm, -30)), the quotient's partials taken only above the floor.
        exp1 = (0.0 - vds.v) / vtm > -30 ? exp(-vds / vtm) : exp(MosDual(-30.0));
        const MosDual drain_factor = Max(1 - exp1, 1e-18);
        const MosDual prefactor = Bsim12Root(2 * a * drain_factor) * vtm;
        if (vgst.v <= s.vglow) {
            exp0 = exp(0.5 * vof + Max(vgst * slope, -30));
            const MosDual weak_drive = prefactor * exp0;
            vgeff_low = Low(weak_drive), vgeff_high = High(weak_drive);
        } else {
            const MosDual low = Bsim12Root(2 * a * (1 - exp1)) * vtm * exp(0.5 * vof + Max(s.vglow * slope, -30));
            const MosDual low_slope = low * slope;
            const double h = s.vghigh - s.vglow;
            const MosDual t = (vgst - s.vglow) / h, t2 = t * t, t3 = t2 * t;
            const MosDual joined = (2 * t3 - 3 * t2 + 1) * low + (t3 - 2 * t2 + t) * h * low_slope +
                                   (3 * t2 - 2 * t3) * s.vghigh + (t3 - t2) * h;
            vgeff_low = Low(joined), vgeff_high = High(joined);
        }
    }

    const MosDual vgeff = Join(vgeff_low, vgeff_high);
    ids = MosDual(0.0);
    // In strong inversion the drive is Vgst itself, and the charges reuse its saturation.
    const bool drive_is_vgst = !(weak_model && vgst.v < s.vghigh);
    MosDual vdsat_at_vgst;
    if (vgeff.v > 0) {
        Saturation sat = SaturationAt(vgeff, ua, ub, u1s, a);
        if (drive_is_vgst) vdsat_at_vgst = sat.vdsat;
        const MosDual vdsat = Max(sat.vdsat, 1e-18);
        vdsat_value = vdsat.v;

        // Mobility: beta0 at zero drain bias turning towards betas at VDD by tanh.
        BodyDual beta0, betas, beta2_body, beta3_body, beta4_body;
        BodyValuesSeen<5>& strong = s.mobility_seen;
        if (strong.valid && strong.vbs_bits == vbs_bits) {
            const double* p = strong.pairs;
            beta0 = LoadBody(p), betas = LoadBody(p + 2), beta2_body = LoadBody(p + 4), beta3_body = LoadBody(p + 6);
            beta4_body = LoadBody(p + 8);
        } else {
            beta0 = s.beta0 + s.beta0B * vbs, betas = s.betas0 + s.betasB * vbs;
            beta2_body = s.beta20 + s.beta2B * vbs, beta3_body = s.beta30 + s.beta3B * vbs;
            beta4_body = s.beta40 + s.beta4B * vbs;
            double* p = strong.pairs;
            StoreBody(p, beta0), StoreBody(p + 2, betas), StoreBody(p + 4, beta2_body), StoreBody(p + 6, beta3_body);
            StoreBody(p + 8, beta4_body);
            strong.valid = true, strong.vbs_bits = vbs_bits;
        }
        const MosDual beta2 = beta2_body + s.beta2G * vgs;
        const MosDual beta3 = beta3_body + s.beta3G * vgs;
        const MosDual beta4 = beta4_body + s.beta4G * vgs;
        const MosDual beta1 = betas - (beta0 + s.vdd * (beta3 - s.vdd * beta4));
        // tanh(min(vds beta2 / vdsat, 30)): from 30 on it is 1 without slope, and the
        // quotient's partials (of a vdsat near zero, off) are not taken.
        const MosDual drain_drive = vds * beta2;
        const MosDual blend = drain_drive.v / vdsat.v < 30 ? Tanh(drain_drive / vdsat) : MosDual(1.0);
        const MosDual beta = beta0 + beta1 * blend + vds * (beta3 - beta4 * vds);

        if (!weak_model || vgst.v > s.vglow) {
            if (vds.v <= vdsat.v) {
                const MosDual x = vds / vdsat - 1;
                const MosDual u1 = u1s * (1 - s.u1D * x * x);
                const MosDual utot = Max(sat.uvert + u1 * vds, 0.5);
                ids = beta / utot * (vgeff - 0.5 * a * vds) * vds;
                m.region = kRegionLin;
            } else {
                ids = beta / sat.uvert * 0.5 * vgeff * vgeff / (a * sat.k);
                if (s.ai0 != 0) ids *= ImpactIonization(s, vds, vbs, vdsat);
            }
        } else {
            ids = beta * vtm * vtm * exp0 * exp0 * (1 - exp1);
            if (vds.v > vdsat.v && s.ai0 != 0) ids *= ImpactIonization(s, vds, vbs, vdsat);
        }
    }
    ids.v = std::max(ids.v, 1e-50);
    IntrinsicCharges q;
    if (charges)
        Charges(s, vds, vbs, vgs, phisb, vth, vgst, ua, ub, u1s, a, drive_is_vgst && vgeff.v > 0 ? &vdsat_at_vgst : nullptr,
                q);
    return {ids, q.qgate, q.qbulk, q.qdrain, vth.v, vdsat_value};
}

}  // namespace ob7
