// Level 4, the BSIM1 model: channel current (strong inversion with vertical-field and
// velocity-saturation mobility reduction, the mobility interpolated in vds up to VDD,
// and the subthreshold current) and the charges of the intrinsic device. Everything
// is computed in dual numbers, so the conductances and capacitances are exact partials;
// what depends on vbs alone in BodyDual.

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

constexpr double kSubthresholdOff = 200;  // N0 at or above it turns the subthreshold current off

template <class Dual>
Dual Max(const Dual& a, double floor) { return a.v > floor ? a : Dual(floor); }

// The mobility term beta at vds: a quadratic from beta0 at vds = 0 to betaVdd at VDD
// with slope betaVddD there, continued as a line above VDD.
// (beta0 and beta_vdd the terms of vbs at 0 and VDD; the quadratic's coefficients kept
// in `seen` for the next evaluation at the same vbs.)
[[gnu::always_inline]] inline MosDual Beta(const Bsim1SizeParams& s, const MosDual& vds, const BodyDual& beta0,
                                           const BodyDual& beta_vdd, BodyValuesSeen<2>& seen,
                                           unsigned long long vbs_bits) {
    const double vdd = s.vdd, slope = s.betaVddD;
    if (vds.v > vdd || vdd <= 0) return beta_vdd + slope * (vds - vdd);
    BodyDual c2, c1;
    if (seen.valid && seen.vbs_bits == vbs_bits) {
        c2 = LoadBody(seen.pairs), c1 = LoadBody(seen.pairs + 2);
    } else {
        c2 = (beta0 + slope * vdd - beta_vdd) / (vdd * vdd);
        c1 = slope - 2 * vdd * c2;
        StoreBody(seen.pairs, c2), StoreBody(seen.pairs + 2, c1);
        seen.valid = true, seen.vbs_bits = vbs_bits;
    }
    return beta0 + vds * (c1 + c2 * vds);
}

// The charges of the intrinsic device (gate, bulk, drain), with the long-channel
// threshold vfb + phi + k1 sqrt(phi - vbs) and the 40/60 (XPART below 0.5) or 0/100
// partition of the channel charge.
[[gnu::always_inline]] inline void Charges(MosfetInstance& m, const Bsim1SizeParams& s, const MosDual& vds, const BodyDual& vbs,
             const MosDual& vgs, const BodyDual& sqrt_vpb, const BodyDual& a, IntrinsicCharges& r) {
    const double cox_wl = s.coxWL;
    const MosDual vgb = vgs - vbs;
    if (vgb.v - s.vfb <= 0) {
        r.qgate = cox_wl * (vgb - s.vfb);
        r.qbulk = -r.qgate;
        r.qdrain = MosDual(0.0);
        m.region = kRegionBsimAccumulation;
        return;
    }
    const BodyDual vth0 = s.vfb + s.phi + s.k1 * sqrt_vpb;
    if (vgs.v <= vth0.v) {
        r.qgate = s.depletionScale * (sqrt(1 + 4 * (vgb - s.vfb) * s.inverseK1Squared) - 1);
        r.qbulk = -r.qgate;
        r.qdrain = MosDual(0.0);
        m.region = kRegionBsimDepletion;
        return;
    }
    const MosDual vgst = vgs - vth0;
    const MosDual vdsat = vgst / a;
    const bool forty_sixty = s.xpart < 0.5;
    if (vds.v < vdsat.v) {
        const MosDual x = vgst - a * vds / 2;
        const MosDual t = a * vds * vds / (12 * x);
        r.qgate = cox_wl * (vgs - s.vfb - s.phi - vds / 2 + t);
        r.qbulk = cox_wl * (s.vfb + s.phi - vth0 + (1 - a) * (vds / 2 - t));
        if (forty_sixty) {
            r.qdrain = -cox_wl * (vgst / 2 - a * vds / 2 +
                                  a * vds * (vgst * vgst / 6 - a * vds * vgst / 8 + a * a * vds * vds / 40) / (x * x));
        } else {
            const MosDual qsource = -cox_wl * (vgst / 2 + a * vds / 4 - a * a * vds * vds / (24 * x));
            r.qdrain = -(r.qgate + r.qbulk) - qsource;
        }
    } else {
        r.qgate = cox_wl * (vgs - s.vfb - s.phi - vdsat / 3);
        r.qbulk = cox_wl * (s.vfb + s.phi - vth0 + (1 - a) * vdsat / 3);
        r.qdrain = forty_sixty ? -4.0 / 15 * cox_wl * vgst : MosDual(0.0);
    }
}

}  // namespace

OB7_DUAL_KERNEL Bsim12Evaluation EvaluateBsim1(MosfetInstance& m, double vds_value, double vbs_value, double vgs_value,
                                               bool charges) {
    Bsim1SizeParams& s = *Level45(m).bsim1;
    MosDual ids;
    double vdsat_value = 0;
    const MosDual vgs = MosDual::Variable(vgs_value, 0), vds = MosDual::Variable(vds_value, 1);
    const BodyDual vbs(vbs_value, 1.0);

    // What depends on vbs alone is taken again only at a vbs other than the last one's.
    BodyDual vpb, sqrt_vpb, eta_body, vth_body, a, beta0, beta_vdd, ugs, uds_body, n_body;
    BodyValuesSeen<10>& seen = s.body_seen;
    const unsigned long long vbs_bits = VbsKey(vbs_value, s.zero_vbs_one_key);
    const bool subthreshold = s.n0 < kSubthresholdOff;
    if (seen.valid && seen.vbs_bits == vbs_bits) {
        const double* p = seen.pairs;
        vpb = LoadBody(p), sqrt_vpb = LoadBody(p + 2), eta_body = LoadBody(p + 4), vth_body = LoadBody(p + 6);
        a = LoadBody(p + 8), beta0 = LoadBody(p + 10), beta_vdd = LoadBody(p + 12), ugs = LoadBody(p + 14);
        uds_body = LoadBody(p + 16), n_body = LoadBody(p + 18);
    } else {
        // Threshold with drain-induced barrier lowering (eta never below 0). A forward-biased
        // bulk leaves the depletion term at its zero-bias value.
        vpb = vbs.v < 0 ? s.phi - vbs : BodyDual(s.phi);
        sqrt_vpb = sqrt(Max(vpb, 1e-12));
        eta_body = s.eta + s.etaB * vbs;
        vth_body = s.vfb + s.phi + s.k1 * sqrt_vpb - s.k2 * vpb;
        const BodyDual g = 1 - 1 / (1.744 + 0.8364 * vpb);
        a = 1 + 0.5 * g * s.k1 / sqrt_vpb;
        // Mobility reductions.
        beta0 = s.betaZero + s.betaZeroB * vbs;
        beta_vdd = s.betaVdd + s.betaVddB * vbs;
        ugs = Max(s.ugs + s.ugsB * vbs, 0);
        uds_body = s.uds + s.udsB * vbs;
        if (subthreshold) n_body = s.n0 + s.nB * vbs;
        double* p = seen.pairs;
        StoreBody(p, vpb), StoreBody(p + 2, sqrt_vpb), StoreBody(p + 4, eta_body), StoreBody(p + 6, vth_body);
        StoreBody(p + 8, a), StoreBody(p + 10, beta0), StoreBody(p + 12, beta_vdd), StoreBody(p + 14, ugs);
        StoreBody(p + 16, uds_body), StoreBody(p + 18, n_body);
        seen.valid = true, seen.vbs_bits = vbs_bits;
    }
    MosDual eta = eta_body + s.etaD * (vds - s.vdd);
    eta = Max(eta, 0);
    const MosDual vth = vth_body - eta * vds;

    // Strong inversion. (The mobility terms only here: a device off takes none.)
    const MosDual vgst = vgs - vth;
    ids = MosDual(0.0);
    if (vgst.v > 0) {
        const MosDual beta = Beta(s, vds, beta0, beta_vdd, s.quadratic_seen, vbs_bits);
        const MosDual uds = Max(uds_body + s.udsD * (vds - s.vdd), 0);
        const MosDual vc = uds * vgst / a;
        const MosDual k = (1 + vc + Bsim12Root(1 + 2 * vc)) / 2;
        // vgst / (a sqrt(k)) as the dual quotient's value lane takes it; its partials
        // serve nothing.
        vdsat_value = vgst.v * (1.0 / (a.v * std::sqrt(k.v)));
        if (vds.v < vdsat_value) {
            ids = beta / (1 + ugs * vgst) * (vgst * vds - a / 2 * vds * vds) / (1 + uds * vds);
            m.region = kRegionLin;
        } else {
            ids = beta * vgst * vgst / (2 * a * k * (1 + ugs * vgst));
            m.region = kRegionSat;
        }
    } else {
        m.region = kRegionOff;
    }

    // Subthreshold current, bounded by its strong-inversion limit and added everywhere.
    if (subthreshold) {
        const double vt = s.vt;
        const MosDual n = Max(n_body + s.nD * vds, 0.5);
        const double b = s.betaZero * vt * vt;
        MosDual arg = vgst / (n * vt);
        if (arg.v > 300) arg = MosDual(300.0);
        const MosDual i_exp = b * std::exp(1.8) * exp(arg) * (1 - exp(-vds / vt));
        const double i_limit = 4.5 * b;
        ids += i_exp * i_limit / (i_exp + i_limit);
    }
    IntrinsicCharges q;
    if (charges) Charges(m, s, vds, vbs, vgs, sqrt_vpb, a, q);
    return {ids, q.qgate, q.qbulk, q.qdrain, vth.v, vdsat_value};
}

}  // namespace ob7
