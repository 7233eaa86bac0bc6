// MOSFET level 3: the semi-empirical short-channel model. Threshold with static
// feedback, junction-depth and narrow-width corrections; mobility modulation by the gate
// field; velocity saturation; channel shortening in saturation; weak inversion.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "sim/devices/circuit_models.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet_dual.h"

namespace ob7 {

namespace {
// Junction-depth correction of the depletion charge shared with source and drain.
constexpr double kDepth0 = 0.0631353, kDepth1 = 0.8013292, kDepth2 = -0.01110777;

// The square root of a dual with its slope 0.5 / s taken as s times 0.5 / x: that quotient
// waits for x alone, not for the root, and the partials follow the root by a product
// rather than a second long operation (the slope moves in its last bits only). Outside
// the range that keeps 0.5 / x a normal number it takes the plain form.
[[gnu::always_inline]] inline MosDual RootOf(const MosDual& x) {
    const double s = std::sqrt(x.v);
    if (x.v >= 0x1p-1000 && x.v <= 0x1p1000) return ChainRule(x, s, s * (0.5 / x.v));
    return ChainRule(x, s, s > 0 ? 0.5 / s : 0.0);
}
[[gnu::always_inline]] inline double RootOf(double x) { return std::sqrt(x); }

// a / b whose value is taken as a.v / b.v beside the reciprocal that the partials take,
// not as a product after it: where b comes late, the value and the partials wait for one
// long operation less a product (the value is the plain quotient, the partials those of
// the one-reciprocal form).
[[gnu::always_inline]] inline MosDual Over(const MosDual& a, const MosDual& b) {
    const double r = 1.0 / b.v, q = a.v / b.v;
    DualPair b_low = Low(b);
    b_low[0] = 1.0;
    DualPair cross = Splat(q) * b_low;
    cross[0] = 0.0;
    DualPair low = (Low(a) - cross) * Splat(r);
    low[0] = q;
    return Join(low, (High(a) - Splat(q) * High(b)) * Splat(r));
}
[[gnu::always_inline]] inline double Over(double a, double b) { return a / b; }

// Share of the depletion charge left to the gate by source and drain junctions, in plain
// numbers or in duals (the same operations either way).
// (LD / XJ and XJ / Leff are constants of the device, kept by KeepMos3Constants.)
template <class T>
[[gnu::always_inline]] inline T ShortChannelShare(const T& sqphbs, const Mos23Values& e, double xj, double xd) {
    if (!(xj > 0 && xd > 0)) return T(1);
    // The dual quotient by xj is a product by its kept reciprocal, the same operations.
    T wponxj;
    if constexpr (std::is_same_v<T, double>) wponxj = xd * sqphbs / xj;
    else wponxj = xd * sqphbs * e.inverse_depth;
    const T wconxj = kDepth0 + kDepth1 * wponxj + kDepth2 * wponxj * wponxj;
    const double djonxj = e.lateral_over_depth;
    // sqrt(1 - argc^2) for argc = wponxj / (1 + wponxj) is sqrt(1 + 2 wponxj) / (1 + wponxj):
    // the root and the reciprocal do not wait for each other.
    const T root = RootOf(1 + 2 * wponxj) * (1 / (1 + wponxj));
    return 1 - e.depth_over_length * ((wconxj + djonxj) * root - djonxj);
}

// The depletion charge over Cox in plain numbers: the value part of its dual form in
// Mos3ChannelCurrent, the same operations in the same order. Without weak inversion a
// channel that its threshold shows off needs none of the partials.
[[gnu::always_inline]] inline double PlainBodyCharge(const Mos23Values& k, double phi, double vbs, double gamma,
                                                     double xj, double xd) {
    double phibs, sqphbs;
    if (vbs <= 0) {
        phibs = phi - vbs;
        sqphbs = std::sqrt(phibs);
    } else {
        sqphbs = std::sqrt(phi) / (1 + vbs / (2 * phi));
        phibs = sqphbs * sqphbs;
    }
    return gamma * ShortChannelShare(sqphbs, k, xj, xd) * sqphbs + k.narrow * phibs;
}
}  // namespace

void KeepMos3Constants(MosfetInstance& m) {
    const double* x = ModelReals(*m.model);
    Mos23Values& e = Level23(m).m23;
    const double leff = m.Leff, weff = m.Weff;
    e.narrow = weff > 0 ? x[kMosDelta] / weff : 0.0;
    // Static feedback: the drain lowers the threshold of a short channel.
    e.feedback = x[kMosUexp] / (leff * leff * leff);
    e.lateral_over_depth = x[kMosXj] > 0 ? x[kMosLd] / x[kMosXj] : 0.0;
    e.depth_over_length = x[kMosXj] / leff;
    // Each only where the kernel reads it: no quotient by zero here.
    e.inverse_depth = x[kMosXj] > 0 ? 1.0 / x[kMosXj] : 0.0;
    e.velocity_length = x[kMosVmax] > 0 ? leff * x[kMosVmax] / x[kMosUo] : 0.0;
    const double xd = x[kMosDepletionFactor];
    e.field_length = 0.5 * xd * xd / leff;
    e.kappa_area = x[kMosUtra] * xd * xd;
    e.slope_base = x[kMosNfs] != 0 && x[kMosTox] != 0 ? 1 + kElectronCharge * x[kMosNfs] / x[kMosTox] : 1.0;
    e.body_terms = Mos3BodyTerms{};
}

namespace {
// The channel of a device that may conduct, in dual numbers. Apart from the entry below,
// which settles first, in plain numbers and without this one's frame, whether the
// channel is off.
[[gnu::noinline]] OB7_DUAL_KERNEL double Mos3ChannelCurrent(MosfetInstance& m, const MosVoltages& volts) {
    const double* x = ModelReals(*m.model);
    const Mos123Values& e = Level123(m).m123;
    const Mos23Values& k = Level23(m).m23;
    const auto [vgs, vds, vbs] = KernelBias(m, volts);

    // A surface potential driven to zero or below by the temperature keeps the square
    // roots real (its warning was recorded by the preparation).
    const double p = x[kMosPolarity], phi = std::max(e.tPhi, 1e-6), gamma = x[kMosGamma];
    const double cox = x[kMosTox], leff = m.Leff;
    const double xj = x[kMosXj], xd = x[kMosDepletionFactor];
    const double theta = x[kMosUcrit], kappa = x[kMosUtra];
    const double vmax = x[kMosVmax], nfs = x[kMosNfs], vt = x[kMosVt];

    const double fnarrow = k.narrow;
    const double sigma = k.feedback;

    // The terms of vbs alone, kept for this vbs: a bulk on its source holds it still.
    // (body is 1 + the body factor; xn the subthreshold slope, 1 without weak inversion.)
    const bool weak_model = nfs != 0 && cox != 0;
    MosDual qbonco, body, half_body, xn = 1;
    Mos3BodyTerms& kept = Level23(m).m23.body_terms;
    if (kept.duals && vbs.v == kept.vbs) {
        std::memcpy(&qbonco, kept.qbonco_dual, sizeof qbonco);
        std::memcpy(&body, kept.body_dual, sizeof body);
        std::memcpy(&half_body, kept.half_body_dual, sizeof half_body);
        std::memcpy(&xn, kept.slope_dual, sizeof xn);
    } else {
        MosDual phibs, sqphbs;
        if (vbs.v <= 0) {
            phibs = phi - vbs;
            sqphbs = RootOf(phibs);
        } else {
            SurfacePotential(phi, vbs, &phibs, &sqphbs);
        }
        const MosDual fshort = ShortChannelShare(sqphbs, k, xj, xd);
        const MosDual gammas = gamma * fshort;
        const MosDual fbody = gammas / (4 * sqphbs) + fnarrow;
        qbonco = gammas * sqphbs + fnarrow * phibs;
        body = 1 + fbody;
        half_body = 0.5 * body;
        if (weak_model) xn = k.slope_base + qbonco / (2 * phibs);
        if (vbs.v != kept.vbs) kept.vbs = vbs.v, kept.plain = false;
        std::memcpy(kept.qbonco_dual, &qbonco, sizeof qbonco);
        std::memcpy(kept.body_dual, &body, sizeof body);
        std::memcpy(kept.half_body_dual, &half_body, sizeof half_body);
        std::memcpy(kept.slope_dual, &xn, sizeof xn);
        kept.duals = true;
    }
    const MosDual vth = p * e.tVbi - sigma * vds + qbonco;

    MosDual von = vth;
    if (weak_model) von = vth + vt * xn;
    m.von = p * von.v;
    if (nfs == 0 && vgs.v <= von.v) return ChannelOff(m);

    // Above von the gate drives the channel; below it the current at von falls off
    // exponentially.
    const bool weak = vgs.v < von.v;
    const MosDual vgsx = weak ? von : vgs;
    const MosDual gate_field = 1 + theta * (vgsx - vth);
    const MosDual fgate = 1 / gate_field;
    const MosDual beta = e.Beta * fgate;

    MosDual vdsat = (vgsx - vth) / body;
    MosDual vdsc = 0;
    if (vmax > 0) {
        // leff vmax over the surface mobility us0 fgate, without the quotient by fgate.
        vdsc = k.velocity_length * gate_field;
        vdsat = vdsat + vdsc - RootOf(vdsat * vdsat + vdsc * vdsc);
    }
    m.vdsat = p * std::max(vdsat.v, 0.0);

    const bool saturated = vds.v > vdsat.v;
    const MosDual vdsx = saturated ? vdsat : vds;
    MosDual current = beta * (vgsx - vth - half_body * vdsx) * vdsx;
    MosDual fdrain = 1;
    if (vmax > 0) {
        fdrain = Over(vdsc, vdsc + vdsx);  // 1 / (1 + vdsx / vdsc) in one quotient
        current = current * fdrain;
    }

    if (saturated && kappa > 0 && xd > 0) {
        MosDual delxl;
        if (vmax > 0) {
            // The field at the pinch-off point sets the shortening: arga is half the
            // current over its slope gdsat = current (1 - fdrain) / vdsc, times XD^2 /
            // Leff. The current cancels, and 1 - fdrain is vdsat / (vdsc + vdsat): taken
            // so, arga waits for vdsat alone, not for the current. Where gdsat is held
            // at its floor (the current vanishing with vdsat), the quotient stands.
            const double gdsat_value = current.v * (1 - fdrain.v) * (1.0 / vdsc.v);
            MosDual arga;
            if (gdsat_value < 1e-12) {
                arga = Over(0.5 * current, MosDual(1e-12) * leff) * xd * xd;
            } else {
                arga = Over(k.field_length * vdsc * (vdsc + vdsat), vdsat);
            }
            delxl = RootOf(arga * arga + k.kappa_area * (vds - vdsat)) - arga;
        } else {
            delxl = RootOf(k.kappa_area * (vds - vdsat));
        }
        if (delxl.v > 0.5 * leff) delxl = leff - leff * leff / (4 * delxl);
        current = Over(current * leff, leff - delxl);  // over 1 - delxl / leff
    }

    if (weak) {
        current = current * exp((vgs - von) / (vt * xn));
        m.region = kRegionWeak;
    } else {
        m.region = saturated ? kRegionSat : kRegionLin;
    }
    return ChannelCurrent(m, current);
}
}  // namespace

OB7_DUAL_KERNEL double EvaluateMos3Current(MosfetInstance& m, const MosVoltages& volts) {
    const double* x = ModelReals(*m.model);
    if (x[kMosNfs] == 0) {
        // A surface potential driven to zero or below by the temperature keeps the square
        // roots real (its warning was recorded by the preparation).
        const Mos123Values& e = Level123(m).m123;
        Mos23Values& k = Level23(m).m23;
        const bool normal = m.mode > 0;
        const double vgs = normal ? volts.vgs : volts.vgd, vbs = normal ? volts.vbs : volts.vbd;
        const double p = x[kMosPolarity], phi = std::max(e.tPhi, 1e-6);
        Mos3BodyTerms& kept = k.body_terms;
        if (vbs != kept.vbs || !kept.plain) {
            const double qbonco = PlainBodyCharge(k, phi, vbs, x[kMosGamma], x[kMosXj], x[kMosDepletionFactor]);
            // The dual forms of another vbs are marked stale, not cleared (nothing reads
            // them before they are taken again).
            if (vbs != kept.vbs) kept.vbs = vbs, kept.duals = false;
            kept.qbonco = qbonco, kept.plain = true;
        }
        const double vth = p * e.tVbi - k.feedback * volts.vds + kept.qbonco;
        if (vgs <= vth) {
            m.von = p * vth;
            return ChannelOff(m);
        }
    }
    return Mos3ChannelCurrent(m, volts);
}

}  // namespace ob7
