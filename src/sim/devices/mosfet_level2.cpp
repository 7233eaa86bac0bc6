// MOSFET level 2: the Grove-Frohman charge-sheet model. Threshold with the short-channel
// sharing of the depletion charge and the narrow-width term; mobility reduction by the
// vertical field (UCRIT, UEXP); the 3/2-power bulk-charge current; saturation at the
// pinch-off voltage of the charge model or, with VMAX, where the carriers reach their
// limited velocity; channel shortening in both regions (LAMBDA, or the depletion width
// at the drain, with NEFF under VMAX), limited at punch-through; weak inversion.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/devices/circuit_models.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet_body_dual.h"

namespace ob7 {

namespace {

constexpr double kNarrowWidth = 8.136278394671435e-11;  // pi/4 * permittivity of silicon

struct Level2Terms {
    BodyDual vbin, phibs, sarg;  // the bulk charge at the source: functions of vbs alone
    BodyDual sarg_cubed;         // sarg * sarg * sarg
    MosDual gamasd;
    double eta;  // a constant of the geometry
};

// The dual square root of x whose value, root, the same operations in plain numbers have
// just taken: its slope need not wait for the root again.
[[gnu::always_inline]] inline MosDual SqrtOfKnown(const MosDual& x, double root) {
    return ChainRule(x, root, root > 0 ? 0.5 / root : 0.0);
}
[[gnu::always_inline]] inline BodyDual SqrtOfKnown(const BodyDual& x, double root) {
    return BodyChainRule(x, root, root > 0 ? 0.5 / root : 0.0);
}

// sqrt(phi - v) as SurfacePotential continues it.
[[gnu::always_inline]] inline MosDual DepletionRoot(double phi, const MosDual& v) {
    MosDual square, root;
    SurfacePotential(phi, v, &square, &root);
    return root;
}
[[gnu::always_inline]] inline BodyDual DepletionRoot(double phi, const BodyDual& v) {
    BodyDual square, root;
    BodySurfacePotential(phi, v, &square, &root);
    return root;
}
// Its slope by v, from the root; only weak inversion reads it.
template <class T>
[[gnu::always_inline]] inline T DepletionRootSlope(double phi, const T& v, const T& root) {
    if (v.v <= 0) return -0.5 / root;
    return -0.5 * root * root / (phi * std::sqrt(phi));
}

// A product and a quotient by eta, which is exactly 1 without a narrow-width term: then
// left out, with the same results.
template <class T>
[[gnu::always_inline]] inline T TimesEta(const Level2Terms& t, const T& a) { return t.eta == 1 ? a : t.eta * a; }
[[gnu::always_inline]] inline MosDual OverEta(const Level2Terms& t, const MosDual& a) { return t.eta == 1 ? a : a / t.eta; }

// Current of the charge model at drain voltage vdsx (below saturation), per beta, with
// sbarg the depletion root at the drain end. A vdsx in plain numbers is a constant: its
// zero partials are left out, with the same results.
template <class V, class S>
[[gnu::always_inline]] inline MosDual ChargeModelCurrent(const Level2Terms& t, const MosDual& vgsx, const V& vdsx, const S& sbarg) {
    // Halved by a product: the same results as the quotient by 2, in fewer operations.
    return (vgsx - t.vbin - TimesEta(t, vdsx) * 0.5) * vdsx -
           2.0 / 3.0 * t.gamasd * (sbarg * sbarg * sbarg - t.sarg_cubed);
}

// Pinch-off: the drain voltage at which the inversion charge at the drain vanishes.
[[gnu::always_inline]] inline MosDual PinchOffVoltage(const Level2Terms& t, const MosDual& vgsx) {
    const MosDual vgst = OverEta(t, vgsx - t.vbin);
    if (t.gamasd.v <= 0) return vgst;
    const MosDual gammad = OverEta(t, t.gamasd);
    const MosDual arg = 1 + 4 * (vgst + t.phibs) / (gammad * gammad);
    if (arg.v <= 0) return 0;
    return vgst + gammad * gammad * 0.5 * (1 - sqrt(arg));
}

// Its value alone, in plain numbers: the value part of the form above, the same
// operations in the same order. With a limited carrier velocity it is only the bracket
// of the search below, whose root carries its own partials.
[[gnu::always_inline]] inline double PinchOffValue(const Level2Terms& t, double vgsx) {
    const double vgst = t.eta == 1 ? vgsx - t.vbin.v : (vgsx - t.vbin.v) / t.eta;
    if (t.gamasd.v <= 0) return vgst;
    const double gammad = t.eta == 1 ? t.gamasd.v : t.gamasd.v / t.eta;
    const double arg = 1 + 4 * (vgst + t.phibs.v) / (gammad * gammad);
    if (arg <= 0) return 0;
    return vgst + gammad * gammad * 0.5 * (1 - std::sqrt(arg));
}

// With a limited carrier velocity: the drain voltage at which the charge-model current
// equals the current the inversion charge at the drain carries at that velocity (the
// quartic of the published model in sqrt(phi - vbs + vds)). The difference of the two
// rises monotonically from 0 to the pinch-off voltage (pinch), so a bracketed Newton
// search finds its one root there; its moves with the terminal voltages follow from the
// implicit function rule.
[[gnu::always_inline]] inline MosDual VelocitySaturationVoltage(const Level2Terms& t, const MosDual& vgsx, double pinch,
                                  double velocity_length, const MosDual& over_ufact, double last_root) {
    // vmax leff / ueff, with ueff = uo ufact: the kept vmax leff / uo times 1 / ufact, not a
    // quotient that waits for the mobility.
    const MosDual xv = velocity_length * over_ufact;
    // (At v, whose root sqrt(phibs + v) the search has taken.)
    const auto residual = [&](double v, double root) {
        const BodyDual sbarg = SqrtOfKnown(t.phibs + v, root);
        const MosDual charge = vgsx - t.vbin - t.eta * v - t.gamasd * sbarg;
        return ChargeModelCurrent(t, vgsx, v, sbarg) - xv * charge;
    };
    // The search reads the residual's value alone: the value part of the form above, in
    // plain numbers, the same operations in the same order; the moves of the root are
    // taken once, at the root.
    const double gs = vgsx.v, bin = t.vbin.v, eta = t.eta, gamasd = t.gamasd.v, phibs = t.phibs.v;
    const double sarg_cubed = t.sarg_cubed.v, xvv = xv.v;
    const auto residual_value = [&](double v, double sbarg) {
        const double charge = gs - bin - eta * v - gamasd * sbarg;
        const double current =
            (gs - bin - eta * v / 2) * v - 2.0 / 3.0 * gamasd * (sbarg * sbarg * sbarg - sarg_cubed);
        return current - xvv * charge;
    };
    // Its slope by v, the inversion charge at the drain plus the velocity term's share of
    // the charge's fall, times 2 sbarg: a Newton step then takes one quotient, not two.
    // Both at v read sbarg = sqrt(phibs + v), which is positive (phibs is).
    const auto scaled_slope_at = [&](double v, double sbarg) {
        return 2 * sbarg * (gs - bin - eta * v - gamasd * sbarg + xvv * eta) + xvv * gamasd;
    };
    // From the device's last root where it lies in the bracket: a few Newton steps, taken
    // in sbarg = sqrt(phibs + v), of which the residual is a polynomial: a step then
    // waits for one quotient, not for a root as well (v is sbarg^2 - phibs). A Newton
    // step within the tolerance ends the search at v, even where rounding puts it on or
    // past the bracket's end that v has just become: bisecting from there would only
    // walk back to the same root.
    double low = 0, high = pinch, v = last_root > 0 && last_root < pinch ? last_root : pinch;
    double scaled_slope = 0, sbarg_at_v = std::sqrt(phibs + v);
    bool slope_at_v = false;
    for (int i = 0; i < 60 && high - low > 1e-13 * std::max(1.0, high); ++i) {
        const double sbarg = sbarg_at_v;
        const double g = residual_value(v, sbarg);
        // Selected, not jumped over: the residual's sign is chance from step to step.
        const bool above = g > 0;
        high = above ? v : high;
        low = above ? low : v;
        scaled_slope = scaled_slope_at(v, sbarg);
        slope_at_v = true;
        const double tolerance = 1e-14 * std::max(1.0, std::fabs(v));
        const double next_sbarg = scaled_slope > 0 ? sbarg - g / scaled_slope : -1.0;
        double next = next_sbarg > 0 ? next_sbarg * next_sbarg - phibs : 0.5 * (low + high);
        if (std::fabs(next - v) <= tolerance) break;
        if (next_sbarg > 0 && next > low && next < high) {
            sbarg_at_v = next_sbarg;
        } else {
            next = 0.5 * (low + high);
            if (std::fabs(next - v) <= tolerance) break;
            sbarg_at_v = std::sqrt(phibs + next);
        }
        v = next;
        slope_at_v = false;
    }
    if (!slope_at_v) scaled_slope = scaled_slope_at(v, sbarg_at_v);
    const MosDual at_root = residual(v, sbarg_at_v);
    MosDual root(v);
    if (scaled_slope != 0) {
        const double over_slope = 2 * sbarg_at_v / scaled_slope;
        for (int i = 0; i < 3; ++i) root.d[i] = -at_root.d[i] * over_slope;
    }
    return root;
}

// The square roots of the threshold in plain numbers: the depletion roots at source and
// drain and, for a short channel, the roots of its share of the depletion charge. They
// are the value parts of the dual forms of EvaluateMos2Current (the same operations in
// the same order), which take them from here rather than again.
struct ThresholdRoots {
    double sarg = 0, barg = 0, args = 0, argd = 0;
};
// The source side's are kept for the last vbs: their chain of quotients and roots is
// most of the wait of a device whose channel turns out off. depth_ratio is the kept
// 2 XD / XJ.
[[gnu::always_inline]] inline ThresholdRoots PlainThresholdRoots(double phi, double vbs, double vds, double xj,
                                                                 double xd, double depth_ratio,
                                                                 Mos2SourceRoots& kept) {
    const auto root = [phi](double v) { return v <= 0 ? std::sqrt(phi - v) : std::sqrt(phi) / (1 + v / (2 * phi)); };
    const bool short_channel = xj > 0 && xd > 0;
    ThresholdRoots r;
    if (vbs == kept.vbs) {
        r.sarg = kept.sarg, r.args = kept.args;
    } else {
        r.sarg = root(vbs);
        if (short_channel) r.args = std::sqrt(depth_ratio * r.sarg + 1);
        // Their dual forms are marked stale, not cleared: nothing reads them before they
        // are taken again, and clearing the record's 128 bytes took a string store.
        kept.vbs = vbs, kept.sarg = r.sarg, kept.args = r.args, kept.duals = false;
    }
    r.barg = root(vbs - vds);
    if (short_channel) r.argd = std::sqrt(depth_ratio * r.barg + 1);
    return r;
}

// The threshold voltage in plain numbers, likewise the value part of its dual form.
// Without weak inversion a channel that it shows off needs none of the partials.
[[gnu::always_inline]] inline double ThresholdValue(const ThresholdRoots& r, const double* x, double phi, double vbs,
                                                    double p, double factor, double gamma, double xj, double xd,
                                                    double depth) {
    double phibs = phi - vbs;
    if (phibs < 1e-6) phibs = 1e-6;
    const double vbin = factor * phibs + p * x[kMosThresholdOffset];
    double gamasd = gamma;
    if (xj > 0 && xd > 0) gamasd = gamma * (1 - depth * (r.args - 1) - depth * (r.argd - 1));
    return vbin + gamasd * r.sarg;
}

// sqrt(phi - v) as SurfacePotential continues it, of the known value root.
template <class T>
[[gnu::always_inline]] inline T DepletionRootOfKnown(double phi, const T& v, double root) {
    return v.v <= 0 ? SqrtOfKnown(phi - v, root) : DepletionRoot(phi, v);
}

// The effective channel length over the drawn one: 1 less the shortening at the drain,
// kept above the depletion width of the bulk junction where the drain punches through.
[[gnu::always_inline]] inline MosDual LengthFactor(const double* x, const Mos23Values& e, const MosDual& vds,
                     const MosDual& vdsat, const MosDual& ueff, double leff) {
    const double lambda = x[kMosLambda], xd = x[kMosDepletionFactor], vmax = x[kMosVmax];
    MosDual shortening = 0;  // the length the channel loses
    if (lambda > 0) {
        shortening = lambda * vds * leff;
    } else if (x[kMosNsub] > 0 && xd > 0) {
        if (vmax > 0) {
            // Beyond velocity saturation the charges of the depleted zone (NEFF of them
            // per dopant) carry the field at the drain.
            const double xdv = e.saturation_width;
            const MosDual xlv = vmax * xdv / (2 * ueff);
            MosDual argv = vds - vdsat;
            if (argv.v < 0) argv = 0;
            shortening = xdv * (sqrt(xlv * xlv + argv) - xlv);
        } else {
            const MosDual argv = (vds - vdsat) * 0.25;
            shortening = xd * sqrt(argv + sqrt(1 + argv * argv));
        }
    }
    const double xwb = e.punch_width;
    MosDual xleff = leff - shortening;
    if (xleff.v < xwb) xleff = xwb / (1 + (shortening - (leff - xwb)) / xwb);
    return xleff * e.inverse_length;  // over leff, as its reciprocal
}

}  // namespace

void KeepMos2Constants(MosfetInstance& m) {
    const double* x = ModelReals(*m.model);
    Mos23Values& e = Level23(m).m23;
    const double cox = x[kMosTox], weff = m.Weff, xd = x[kMosDepletionFactor];
    // Narrow channel: a fringe of depletion charge along the width.
    e.narrow = cox > 0 && weff > 0 ? kNarrowWidth * x[kMosDelta] / (cox * weff) : 0.0;
    e.punch_width = x[kMosNsub] > 0 ? xd * std::sqrt(x[kMosPb]) : 0.25e-6;
    e.half_depth = 0.5 * x[kMosXj] / m.Leff;
    e.depth_ratio = x[kMosXj] > 0 ? 2 * xd / x[kMosXj] : 0.0;
    // The depletion width that carries the field at the drain beyond velocity saturation.
    const bool saturation_shortening = !(x[kMosLambda] > 0) && x[kMosNsub] > 0 && xd > 0 && x[kMosVmax] > 0;
    e.saturation_width = saturation_shortening ? xd / std::sqrt(x[kMosNeff]) : 0.0;
    e.velocity_length = x[kMosVmax] > 0 ? x[kMosVmax] * m.Leff * (1.0 / x[kMosUo]) : 0.0;
    e.inverse_ucrit = x[kMosUexp] != 0 && cox != 0 ? 1.0 / x[kMosUcrit] : 0.0;
    e.inverse_length = 1.0 / m.Leff;
    e.depth_slope = -x[kMosGamma] * 0.5 * xd / m.Leff;
    e.slope_base = x[kMosNfs] != 0 && cox != 0 ? 1 + kElectronCharge * x[kMosNfs] / cox : 1.0;
    e.source_roots = Mos2SourceRoots{};
}

namespace {
// The channel of a device that may conduct, in dual numbers: roots are the threshold's
// square roots of the bias. Apart from the entry below, which settles first, in plain
// numbers and without this one's frame, whether the channel is off.
[[gnu::noinline]] OB7_DUAL_KERNEL double Mos2ChannelCurrent(MosfetInstance& m, const MosVoltages& volts,
                                                            const ThresholdRoots& roots) {
    const double* x = ModelReals(*m.model);
    const Mos123Values& e = Level123(m).m123;
    const Mos23Values& k = Level23(m).m23;
    const auto [vgs, vds, vbs] = KernelBias(m, volts);
    const double p = x[kMosPolarity], phi = std::max(e.tPhi, 1e-6), gamma = x[kMosGamma];
    const double cox = x[kMosTox], leff = m.Leff;
    const double xj = x[kMosXj], xd = x[kMosDepletionFactor];
    const double ucrit = x[kMosUcrit], uexp = x[kMosUexp], vmax = x[kMosVmax], nfs = x[kMosNfs], vt = x[kMosVt];
    const double factor = k.narrow;  // narrow channel

    Level2Terms t;
    const MosDual vbd = vbs - vds;
    // The terms of vbs alone, kept with their values for this vbs.
    const bool short_channel = xj > 0 && xd > 0, weak_model = nfs != 0 && cox != 0;
    const BodyDual vbs_body = BodyDual::Variable(vbs.v);
    BodyDual source_share, dsarg, dsarg_over_args;
    Mos2SourceRoots& kept = Level23(m).m23.source_roots;
    if (kept.duals) {
        t.sarg = LoadBody(kept.sarg_dual);
        t.sarg_cubed = LoadBody(kept.sarg_cubed);
        source_share = LoadBody(kept.source_share);
        dsarg = LoadBody(kept.sarg_slope);
        dsarg_over_args = LoadBody(kept.sarg_slope_over_args);
    } else {
        t.sarg = DepletionRootOfKnown(phi, vbs_body, roots.sarg);
        BodyDual args;
        if (short_channel) {
            args = SqrtOfKnown(1 + k.depth_ratio * t.sarg, roots.args);
            source_share = 1 - k.half_depth * (args - 1);
        }
        t.sarg_cubed = t.sarg * t.sarg * t.sarg;
        if (weak_model) {
            dsarg = DepletionRootSlope(phi, vbs_body, t.sarg);
            if (short_channel) dsarg_over_args = dsarg / args;
        }
        StoreBody(kept.sarg_dual, t.sarg);
        StoreBody(kept.sarg_cubed, t.sarg_cubed);
        StoreBody(kept.source_share, source_share);
        StoreBody(kept.sarg_slope, dsarg);
        StoreBody(kept.sarg_slope_over_args, dsarg_over_args);
        kept.duals = true;
    }
    const MosDual barg = DepletionRootOfKnown(phi, vbd, roots.barg);
    // The charge terms take phi - vbs itself, also under forward bias, where only the
    // depletion root is continued; kept above zero where the bulk is driven past phi.
    t.phibs = phi - vbs_body;
    if (t.phibs.v < 1e-6) t.phibs = 1e-6;
    t.eta = 1 + factor;
    t.vbin = p * x[kMosThresholdOffset] + factor * t.phibs;

    // Short channel: source and drain junctions take part of the depletion charge.
    t.gamasd = gamma;
    MosDual argd;
    if (short_channel) {
        argd = SqrtOfKnown(1 + k.depth_ratio * barg, roots.argd);
        t.gamasd = gamma * (source_share - k.half_depth * (argd - 1));
    }
    const MosDual vth = t.vbin + t.gamasd * t.sarg;

    MosDual von = vth, xn = 1;
    if (weak_model) {
        // The slopes by vbs at fixed vds of the depletion roots and of gamasd.
        const MosDual dbarg = DepletionRootSlope(phi, vbd, barg);
        MosDual dgamasd = 0;
        if (short_channel) dgamasd = k.depth_slope * (dsarg_over_args + dbarg / argd);
        // The subthreshold slope: fast surface states, then the depletion capacitance,
        // the threshold's fall with the bulk bias.
        xn = k.slope_base - (t.gamasd * dsarg + dgamasd * t.sarg) + factor;
        von = vth + vt * xn;
    }
    m.von = p * von.v;
    if (nfs == 0 && vgs.v <= von.v) return ChannelOff(m);
    const bool weak = vgs.v < von.v;
    const MosDual vgsx = weak ? von : vgs;

    // Mobility falls once the vertical field passes the critical one.
    MosDual ufact = 1, over_ufact = 1;
    if (uexp != 0 && cox != 0) {
        const MosDual drive = vgsx - von;
        if (drive.v > ucrit) {
            // ufact = (ucrit / drive)^uexp, taken as its reciprocal (drive / ucrit)^uexp
            // through one logarithm and one exponential, cheaper than the general power:
            // the velocity term reads that, and no quotient comes before the logarithm.
            // The slopes are -uexp ufact / drive and uexp / (ufact drive).
            const double over = std::exp(uexp * std::log(drive.v * k.inverse_ucrit));
            const double r = 1.0 / over;
            ufact = ChainRule(drive, r, -(uexp * r / drive.v));
            over_ufact = ChainRule(drive, over, uexp * over / drive.v);
        }
    }
    const MosDual ueff = x[kMosUo] * ufact;

    // Where velocity saturation sets it, the pinch-off voltage bounds its search alone.
    const double pinch = vmax > 0 ? PinchOffValue(t, vgsx.v) : 0.0;
    MosDual vdsat;
    if (pinch > 0) {
        // The search starts from the last root moved along its partials by the change of
        // the bias since (the record's voltages are still those it was taken at), where
        // that root is the record's vdsat and the mode is the same.
        double start = p * m.vdsat;
        const int last_mode = m.vds >= 0 ? 1 : -1;
        if (kept.root == start && last_mode == m.mode) {
            const bool normal = m.mode > 0;
            const double last_vgs = normal ? m.vgs : m.vgs - m.vds, last_vbs = normal ? m.vbs : m.vbd;
            start += kept.root_slopes[0] * (vgs.v - last_vgs) + kept.root_slopes[1] * (vds.v - m.vds * m.mode) +
                     kept.root_slopes[2] * (vbs.v - last_vbs);
        }
        vdsat = VelocitySaturationVoltage(t, vgsx, pinch, k.velocity_length, over_ufact, start);
        kept.root = vdsat.v;
        for (int i = 0; i < 3; ++i) kept.root_slopes[i] = vdsat.d[i];
    } else {
        vdsat = PinchOffVoltage(t, vgsx);
    }
    if (vdsat.v < 0) vdsat = 0;
    m.vdsat = p * vdsat.v;

    const MosDual beta = e.Beta * ufact / LengthFactor(x, k, vds, vdsat, ueff, leff);
    const bool saturated = vds.v > vdsat.v;
    // The drain end's root is continued like the source's where the bulk is forward
    // biased against that end, so that the current vanishes with vds.
    const MosDual bsarg = saturated ? DepletionRoot(phi, vbs - vdsat) : barg;
    MosDual current = beta * ChargeModelCurrent(t, vgsx, saturated ? vdsat : vds, bsarg);
    if (weak) current = current * exp((vgs - von) / (vt * xn));
    m.region = saturated ? kRegionSat : kRegionLin;
    return ChannelCurrent(m, current);
}
}  // namespace

OB7_DUAL_KERNEL double EvaluateMos2Current(MosfetInstance& m, const MosVoltages& volts) {
    const double* x = ModelReals(*m.model);
    const Mos123Values& e = Level123(m).m123;
    Mos23Values& k = Level23(m).m23;
    const bool normal = m.mode > 0;
    const double vgs = normal ? volts.vgs : volts.vgd, vbs = normal ? volts.vbs : volts.vbd, vds = volts.vds;

    // A surface potential driven to zero or below by the temperature keeps the square
    // roots real (its warning was recorded by the preparation).
    const double phi = std::max(e.tPhi, 1e-6);
    const double xj = x[kMosXj], xd = x[kMosDepletionFactor];
    const ThresholdRoots roots = PlainThresholdRoots(phi, vbs, vds, xj, xd, k.depth_ratio, k.source_roots);
    if (x[kMosNfs] == 0) {
        const double p = x[kMosPolarity];
        const double vth =
            ThresholdValue(roots, x, phi, vbs, p, k.narrow, x[kMosGamma], xj, xd, k.half_depth);
        if (vgs <= vth) {
            m.von = p * vth;
            return ChannelOff(m);
        }
    }
    return Mos2ChannelCurrent(m, volts, roots);
}

}  // namespace ob7
