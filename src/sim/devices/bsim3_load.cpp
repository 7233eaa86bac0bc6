// BSIM3 matrix set-up and Newton load. The channel and substrate currents are computed
// in MosDual, so the conductances stamped are the exact partials of the currents
// returned, in every branch of the smoothing functions.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "sim/devices/bsim3.h"
#include "sim/devices/bsim3_charge.h"
#include "sim/devices/bsim3_slots.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_limits.h"
#include "sim/devices/mosfet_dual.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

constexpr double kEpsSi = 1.03594e-10;
constexpr double kMinExp = 1.713908431e-15;
constexpr double kMaxExp = 5.834617425e14;
constexpr double kExpThreshold = 34;

// A function of the channel's bulk bias alone with its one derivative: the threshold's
// body terms are evaluated in it and spread over (vgs, vds, vbs) where they meet the
// other variables. Each operation is MosDual's with the other two partials left out, so
// the spread values are the ones MosDual computes.
struct BulkDual {
    double v = 0, d = 0;
    BulkDual() = default;
    explicit BulkDual(double value, double slope = 0) : v(value), d(slope) {}
};
inline BulkDual operator+(const BulkDual& a, const BulkDual& b) { return BulkDual(a.v + b.v, a.d + b.d); }
inline BulkDual operator-(const BulkDual& a, const BulkDual& b) { return BulkDual(a.v - b.v, a.d - b.d); }
inline BulkDual operator*(const BulkDual& a, const BulkDual& b) { return BulkDual(a.v * b.v, a.d * b.v + a.v * b.d); }
inline BulkDual operator/(const BulkDual& a, const BulkDual& b) {
    const double r = 1.0 / b.v, q = a.v * r;
    return BulkDual(q, (a.d - q * b.d) * r);
}
inline BulkDual operator+(const BulkDual& a, double b) { return BulkDual(a.v + b, a.d); }
inline BulkDual operator+(double a, const BulkDual& b) { return b + a; }
inline BulkDual operator-(const BulkDual& a, double b) { return BulkDual(a.v - b, a.d); }
inline BulkDual operator-(double a, const BulkDual& b) { return BulkDual(a - b.v, -b.d); }
inline BulkDual operator*(const BulkDual& a, double b) { return BulkDual(a.v * b, a.d * b); }
inline BulkDual operator*(double a, const BulkDual& b) { return BulkDual(a * b.v, a * b.d); }
inline BulkDual operator/(const BulkDual& a, double b) { return a * (1.0 / b); }
inline BulkDual operator/(double a, const BulkDual& b) {
    const double r = 1.0 / b.v, q = a * r;
    return BulkDual(q, -(q * r) * b.d);
}
inline BulkDual sqrt(const BulkDual& x) {
    const double s = std::sqrt(x.v);
    return BulkDual(s, (s > 0 ? 0.5 / s : 0.0) * x.d);
}
inline BulkDual exp(const BulkDual& x) {
    const double e = std::exp(x.v);
    return BulkDual(e, e * x.d);
}
// As a MosDual of the variables, the bulk bias vbs being one of them: the chain rule
// through vbs.
MosDual Spread(const BulkDual& a, const MosDual& vbs) { return ChainRule(vbs, a.v, a.d); }

// exp(-a/2)(1 + 2 exp(-a/2)) of the short-channel and narrow-width terms.
BulkDual ShortChannelFactor(const BulkDual& arg) {
    if (arg.v > -kExpThreshold) {
        const BulkDual e = exp(arg);
        return e * (1 + 2 * e);
    }
    return BulkDual(kMinExp * (1 + 2 * kMinExp));
}

// The channel's terms that depend on the bulk bias alone, with their slopes by it.
struct BulkTerms {
    BulkDual vbseff, phis, theta0;
    BulkDual vth;      // the threshold voltage without the DIBL shift
    BulkDual dibl;     // the DIBL shift's factor of Vds
    BulkDual cdsc;     // CDSC + CDSCB Vbseff
    BulkDual nfactor;  // NFACTOR epsSi / Xdep
    BulkDual t9w;      // sqrtPhis - sqrtPhi, of the bias-dependent width and resistance
    BulkDual abulk0;   // the bulk charge factor at zero drive, before its lower bound
    BulkDual ags;      // its drive slope's factor
    BulkDual ketaf;    // the KETA factor
    BulkDual pdiblcb;  // PDIBLCB Vbseff
};

// The bulk terms spread over (vgs, vds, vbs) as the channel takes them in the normal mode,
// where the bulk bias is the variable vbs itself: kept with the terms at a zero bias.
struct SpreadTerms {
    MosDual vbseff, dibl, vth, cdsc, nfactor, theta0, dwb_t9w, prwb_t9w, abulk0, ags, ketaf, pdiblcb;
};
struct KeptBulkTerms {
    BulkTerms terms;
    SpreadTerms spread;
};
static_assert(sizeof(KeptBulkTerms) <= sizeof(Bsim3BulkCache::Entry::storage) && alignof(KeptBulkTerms) <= 16);

OB7_DUAL_KERNEL BulkTerms EvaluateBulkTerms(const Bsim3SizeParams& s, const double* x, const Bsim3Slots& k, double vbs_value) {
    const auto& p = s.p;
    const double type = x[kBsim3TypeSlot] < 0 ? -1.0 : 1.0;
    const double factor1 = x[kBsim3Factor1Slot];
    BulkTerms t;

    // Effective bulk bias.
    const BulkDual vbs(vbs_value, 1);
    BulkDual T0 = vbs - s.vbsc - 0.001;
    BulkDual T1 = sqrt(T0 * T0 - 0.004 * s.vbsc);
    BulkDual Vbseff = s.vbsc + 0.5 * (T0 + T1);
    if (Vbseff.v < vbs.v) Vbseff = vbs;

    BulkDual Phis, sqrtPhis;
    if (Vbseff.v > 0) {
        Phis = s.phi * s.phi / (s.phi + Vbseff);
        sqrtPhis = s.phis3 / (s.phi + 0.5 * Vbseff);
    } else {
        Phis = s.phi - Vbseff;
        sqrtPhis = sqrt(Phis);
    }
    const BulkDual Xdep = s.Xdep0 * sqrtPhis / s.sqrtPhi;

    // Threshold voltage.
    const double V0 = s.v0;
    const BulkDual T3 = sqrt(Xdep);
    const auto length_factor = [&](double dvt2) __attribute__((always_inline)) {
        const BulkDual t = dvt2 * Vbseff;
        if (t.v >= -0.5) return 1 + t;
        return (1 + 3 * t) / (3 + 8 * t);
    };
    const BulkDual lt1 = factor1 * T3 * length_factor(p[Bsim3Bin::DVT2]);
    const BulkDual Theta0 = ShortChannelFactor(s.dvt1_arg / lt1);
    const BulkDual Delt_vth = p[Bsim3Bin::DVT0] * Theta0 * V0;
    // Most cards leave the narrow-width term out with DVT0W = 0.
    BulkDual narrow;
    if (const double dvt0w = p[Bsim3Bin::DVT0W]; dvt0w != 0) {
        const BulkDual ltw = factor1 * T3 * length_factor(p[Bsim3Bin::DVT2W]);
        narrow = dvt0w * ShortChannelFactor(s.dvt1w_arg / ltw) * V0;
    }
    const BulkDual temp_terms = s.nlx_term + (s.kt1_term + p[Bsim3Bin::KT2] * Vbseff) * s.temp_ratio;
    const double tmp2 = s.k3_width;
    BulkDual eta = p[Bsim3Bin::ETA0] + p[Bsim3Bin::ETAB] * Vbseff;
    if (eta.v < 1e-4) eta = (2e-4 - eta) / (3 - 2e4 * eta);
    t.dibl = eta * s.theta0vb0;
    t.vth = type * s.vth0 - s.k1 * s.sqrtPhi + s.k1ox * sqrtPhis - s.k2ox * Vbseff - Delt_vth - narrow +
            (p[Bsim3Bin::K3] + p[Bsim3Bin::K3B] * Vbseff) * tmp2 + temp_terms;

    // Subthreshold swing.
    t.cdsc = p[Bsim3Bin::CDSC] + p[Bsim3Bin::CDSCB] * Vbseff;
    t.nfactor = p[Bsim3Bin::NFACTOR] * kEpsSi / Xdep;

    // Bias-dependent width and source-drain resistance.
    t.t9w = sqrtPhis - s.sqrtPhi;

    // Bulk charge factor.
    const BulkDual t1a = 0.5 * s.k1ox / sqrtPhis;
    const double xj = p[Bsim3Bin::XJ];
    const BulkDual T9 = sqrt(xj * Xdep);
    const BulkDual T5 = s.Leff / (s.Leff + 2 * T9);
    const BulkDual T2 = p[Bsim3Bin::A0] * T5 + s.b0_term;
    const BulkDual T7 = T5 * T5 * T5;
    t.abulk0 = 1 + t1a * T2;
    t.ags = t1a * p[Bsim3Bin::AGS] * p[Bsim3Bin::A0] * T7;
    const BulkDual keta = p[Bsim3Bin::KETA] * Vbseff;
    t.ketaf = keta.v >= -0.9 ? 1 / (1 + keta) : (17 + 20 * keta) / (0.8 + keta);
    t.pdiblcb = p[Bsim3Bin::PDIBLCB] * Vbseff;
    t.vbseff = Vbseff, t.phis = Phis, t.theta0 = Theta0;
    return t;
}

// Room for one record, left unfilled until a value is built in it: most loads read kept
// values and would otherwise clear it for nothing.
template <class T>
union Unfilled {
    T value;
    Unfilled() {}
};

// The bulk terms at vbs: at a bias of zero (a bulk tied to its source) the kept ones of
// its sign, evaluated and kept at their first use, with their spread (*spread); at any
// other bias evaluated into `scratch` (*spread null).
[[gnu::noinline]] void KeepBulkTerms(Bsim3BulkCache::Entry& entry, const Bsim3SizeParams& s, const double* x,
                                     const Bsim3Slots& k, double vbs) {
    const BulkTerms t = EvaluateBulkTerms(s, x, k, vbs);
    const MosDual v = MosDual::Variable(vbs, 2);
    const auto& p = s.p;
    const auto at = [&](const BulkDual& a) { return Spread(a, v); };
    new (entry.storage) KeptBulkTerms{t, {at(t.vbseff), at(t.dibl), at(t.vth), at(t.cdsc), at(t.nfactor), at(t.theta0),
                                          at(p[Bsim3Bin::DWB] * t.t9w), at(p[Bsim3Bin::PRWB] * t.t9w), at(t.abulk0),
                                          at(t.ags), at(t.ketaf), at(t.pdiblcb)}};
    entry.size = &s;
}
[[gnu::always_inline]] inline const BulkTerms& BulkTermsAt(Bsim3BulkCache& cache, const Bsim3SizeParams& s,
                                                           const double* x, const Bsim3Slots& k, double vbs,
                                                           Unfilled<BulkTerms>& scratch, const SpreadTerms** spread) {
    if (vbs != 0) {
        *spread = nullptr;
        return *new (&scratch.value) BulkTerms(EvaluateBulkTerms(s, x, k, vbs));
    }
    Bsim3BulkCache::Entry& entry = cache.entries[std::signbit(vbs)];
    if (entry.size != &s) KeepBulkTerms(entry, s, x, k, vbs);
    const KeptBulkTerms* kept = std::launder(reinterpret_cast<const KeptBulkTerms*>(entry.storage));
    *spread = &kept->spread;
    return kept->terms;
}

struct ChannelResult {
    MosDual ids, isub;
    double vth = 0, vdsat = 0, ueff = 0;
    // For the noise: the effective drive, the effective Vds, the bulk charge factor and
    // the source-drain resistance.
    double vgsteff = 0, vdseff = 0, abulk = 0, rds = 0;
};

// The drain current and the substrate current of the intrinsic device at (Vgs, Vds,
// Vbs) of the present mode (Vds >= 0); with cv, also what the charges start from.
[[gnu::always_inline]] inline ChannelResult Bsim3Channel(const MosfetInstance& m, const Bsim3SizeParams& s,
                                                         const double* x, const Bsim3Slots& k, Bsim3BulkCache& bulk,
                                                         const MosDual& Vgs, const MosDual& Vds, const MosDual& Vbs,
                                                         Bsim3ChargeBias* cv) {
    const auto& p = s.p;
    const double Vtm = x[kBsim3VtmSlot], cox = x[kBsim3CoxSlot];
    const double Leff = s.Leff, M = m.M, weff = s.weff_device;

    const bool normal = m.mode > 0;
    Unfilled<BulkTerms> scratch;
    const SpreadTerms* kept_spread;
    const BulkTerms& t = BulkTermsAt(bulk, s, x, k, Vbs.v, scratch, &kept_spread);
    const auto spread = [&](const BulkDual& a) __attribute__((always_inline)) { return Spread(a, Vbs); };
    // The kept spread holds for the normal mode's bulk variable alone.
    const SpreadTerms* sp = normal ? kept_spread : nullptr;
    const auto spread_of = [&](MosDual SpreadTerms::*kept, const BulkDual& a) __attribute__((always_inline)) {
        return sp ? sp->*kept : Spread(a, Vbs);
    };
    const MosDual VbseffM = spread_of(&SpreadTerms::vbseff, t.vbseff);
    const MosDual DIBL_Sft = spread_of(&SpreadTerms::dibl, t.dibl) * Vds;
    const MosDual Vth = spread_of(&SpreadTerms::vth, t.vth) - DIBL_Sft;

    // Subthreshold swing.
    const MosDual tmp3 = spread_of(&SpreadTerms::cdsc, t.cdsc) + p[Bsim3Bin::CDSCD] * Vds;
    const MosDual tmp4 = (spread_of(&SpreadTerms::nfactor, t.nfactor) + tmp3 * spread_of(&SpreadTerms::theta0, t.theta0) +
                          p[Bsim3Bin::CIT]) *
                         s.inv_cox;
    const MosDual n = tmp4.v >= -0.5 ? 1 + tmp4 : (1 + 3 * tmp4) / (3 + 8 * tmp4);

    // Poly-gate depletion.
    MosDual Vgs_eff = Vgs;
    const double ngate = p[Bsim3Bin::NGATE];
    if (ngate > 1e18 && ngate < 1e25 && Vgs.v > s.vfb + s.phi) {
        const double t1 = s.poly_scale;
        const MosDual t4 = sqrt(1 + 2 * (Vgs - s.vfb - s.phi) / t1);
        const MosDual t2 = t1 * (t4 - 1);
        const MosDual t3 = 0.5 * t2 * t2 / t1;
        const MosDual t7 = 1.12 - t3 - 0.05;
        const MosDual t6 = sqrt(t7 * t7 + 0.224);
        Vgs_eff = Vgs - (1.12 - 0.5 * (t7 + t6));
    }

    // Effective gate drive.
    const MosDual Vgst = Vgs_eff - Vth;
    const MosDual T10 = 2 * n * Vtm;
    const MosDual VgstNVt = Vgst / T10;
    const MosDual ExpArg = (2 * p[Bsim3Bin::VOFF] - Vgst) / T10;
    MosDual Vgsteff, drive_exp;
    if (VgstNVt.v > kExpThreshold) {
        Vgsteff = Vgst;
    } else if (ExpArg.v > kExpThreshold) {
        Vgsteff = Vtm * s.cdep0 / cox * exp((Vgst - p[Bsim3Bin::VOFF]) / (n * Vtm));
        if (std::fabs(Vgsteff.v) < 1e-50) Vgsteff = MosDual(Vgsteff.v < 0 ? -1e-50 : 1e-50);
    } else {
        // The three library calls back to back, then their duals (as exp and log of
        // MosDual form them): the values live across the calls are saved once, not thrice.
        const double ev = std::exp(VgstNVt.v), lv = std::log(1 + ev), ev2 = std::exp(ExpArg.v);
        const MosDual& e = drive_exp = ChainRule(VgstNVt, ev, ev);
        const MosDual one_e = 1 + e;
        const MosDual t1 = T10 * ChainRule(one_e, lv, 1 / one_e.v);
        const MosDual dT2_dVg = s.drive_slope * ChainRule(ExpArg, ev2, ev2);
        Vgsteff = t1 / (1 - T10 * dT2_dVg);
    }

    // Bias-dependent width, per device, then of all M.
    MosDual Weff = weff - 2 * (p[Bsim3Bin::DWG] * Vgsteff + spread_of(&SpreadTerms::dwb_t9w, p[Bsim3Bin::DWB] * t.t9w));
    if (Weff.v < 2e-8) Weff = 2e-8 * (4e-8 - Weff) / (6e-8 - 2 * Weff);
    if (M != 1) Weff = Weff * M;  // (times 1 leaves every bit)

    // Source-drain resistance.
    const MosDual tr = p[Bsim3Bin::PRWG] * Vgsteff + spread_of(&SpreadTerms::prwb_t9w, p[Bsim3Bin::PRWB] * t.t9w);
    const MosDual Rds = tr.v >= -0.9 ? s.rds0 * (1 + tr) : s.rds0 * (0.8 + tr) / (17 + 20 * tr);

    // Bulk charge factor.
    BulkDual Abulk0 = t.abulk0;
    MosDual Abulk = spread_of(&SpreadTerms::abulk0, Abulk0) - spread_of(&SpreadTerms::ags, t.ags) * Vgsteff;
    if (Abulk0.v < 0.1) Abulk0 = (0.2 - Abulk0) / (3 - 20 * Abulk0);
    if (Abulk.v < 0.1) Abulk = (0.2 - Abulk) / (3 - 20 * Abulk);
    Abulk = Abulk * spread_of(&SpreadTerms::ketaf, t.ketaf);
    Abulk0 = Abulk0 * t.ketaf;

    // Mobility.
    const int mobmod = static_cast<int>(x[k.MOBMOD]);
    MosDual Tm;
    if (mobmod == 2) {
        Tm = Vgsteff * s.inv_tox * (p[Bsim3Bin::UA] + p[Bsim3Bin::UC] * VbseffM + p[Bsim3Bin::UB] * Vgsteff * s.inv_tox);
    } else {
        const MosDual t3 = (Vgsteff + Vth + Vth) * s.inv_tox;
        Tm = mobmod == 3 ? t3 * (p[Bsim3Bin::UA] + p[Bsim3Bin::UB] * t3) * (1 + p[Bsim3Bin::UC] * VbseffM)
                         : t3 * (p[Bsim3Bin::UA] + p[Bsim3Bin::UC] * VbseffM + p[Bsim3Bin::UB] * t3);
    }
    const MosDual Denomi = Tm.v >= -0.8 ? 1 + Tm : (0.6 + Tm) / (7 + 10 * Tm);
    const MosDual ueff = s.u0temp / Denomi;

    // Saturation voltage.
    const MosDual WVCox = Weff * s.vsattemp * cox;
    const MosDual WVCoxRds = WVCox * Rds;
    const MosDual Esat = s.esat_factor * Denomi;
    const MosDual EsatL = Esat * Leff;
    const double a1 = p[Bsim3Bin::A1], a2 = p[Bsim3Bin::A2];
    MosDual Lambda;
    if (a1 == 0) {
        Lambda = a2;
    } else if (a1 > 0) {
        const double t0 = 1 - a2;
        const MosDual t1 = t0 - a1 * Vgsteff - 0.0001;
        Lambda = a2 + t0 - 0.5 * (t1 + sqrt(t1 * t1 + 0.0004 * t0));
    } else {
        const MosDual t1 = a2 + a1 * Vgsteff - 0.0001;
        Lambda = 0.5 * (t1 + sqrt(t1 * t1 + 0.0004 * a2));
    }
    const MosDual inv_lambda = 1 / Lambda;
    const MosDual Vgst2Vtm = Vgsteff + 2 * Vtm;
    MosDual Vdsat;
    if (s.rds0 == 0 && Lambda.v == 1) {
        Vdsat = EsatL * Vgst2Vtm / (Abulk * EsatL + Vgst2Vtm);
    } else {
        const MosDual t9 = Abulk * WVCoxRds;
        const MosDual t7 = Vgst2Vtm * t9;
        const MosDual t6 = Vgst2Vtm * WVCoxRds;
        const MosDual t0 = 2 * Abulk * (t9 - 1 + inv_lambda);
        const MosDual t1 = Vgst2Vtm * (2 * inv_lambda - 1) + Abulk * EsatL + 3 * t7;
        const MosDual t2 = Vgst2Vtm * (EsatL + 2 * t6);
        Vdsat = (t1 - sqrt(t1 * t1 - 2 * t0 * t2)) / t0;
    }

    // Effective Vds.
    const double delta = p[Bsim3Bin::DELTA];
    const MosDual td = Vdsat - Vds - delta;
    MosDual Vdseff = Vdsat - 0.5 * (td + sqrt(td * td + 4 * delta * Vdsat));
    if (Vds.v == 0) Vdseff = MosDual(0.0);
    if (Vdseff.v > Vds.v) Vdseff = Vds;
    const MosDual diffVds = Vds - Vdseff;

    // Early voltages.
    const MosDual tmp4s = 1 - 0.5 * Abulk * Vdsat / Vgst2Vtm;
    const MosDual Vasat = (EsatL + Vdsat + 2 * WVCoxRds * Vgsteff * tmp4s) / (2 * inv_lambda - 1 + WVCoxRds * Abulk);
    MosDual VACLM(kMaxExp);
    if (p[Bsim3Bin::PCLM] > 0 && diffVds.v > 1e-10)
        VACLM = Leff * (Abulk + Vgsteff / EsatL) / (p[Bsim3Bin::PCLM] * Abulk * s.litl) * diffVds;
    MosDual VADIBL(kMaxExp);
    if (s.thetaRout > 0) {
        const MosDual t8 = Abulk * Vdsat;
        VADIBL = (Vgst2Vtm - Vgst2Vtm * t8 / (Vgst2Vtm + t8)) * s.inv_theta_rout;
        const MosDual t7 = spread_of(&SpreadTerms::pdiblcb, t.pdiblcb);
        VADIBL = t7.v >= -0.9 ? VADIBL / (1 + t7) : VADIBL * (17 + 20 * t7) / (0.8 + t7);
    }
    MosDual Va = VACLM * VADIBL / (VACLM + VADIBL);
    if (const double pvag = p[Bsim3Bin::PVAG]; pvag != 0) {
        const MosDual t9v = pvag / EsatL * Vgsteff;
        Va = (t9v.v > -0.9 ? 1 + t9v : (0.8 + t9v) / (17 + 20 * t9v)) * Va;
    }
    Va = Vasat + Va;
    MosDual VASCBE(kMaxExp);
    if (p[Bsim3Bin::PSCBE2] > 0) {
        if (diffVds.v > s.pscbe1_bound)
            VASCBE = Leff * exp(s.pscbe1_litl / diffVds) * s.inv_pscbe2;
        else
            VASCBE = MosDual(kMaxExp * Leff / p[Bsim3Bin::PSCBE2]);
    }

    // Drain current.
    const MosDual beta = ueff * cox * Weff * s.inv_leff;
    const MosDual fgche1 = Vgsteff * (1 - 0.5 * Vdseff * Abulk / Vgst2Vtm);
    const MosDual fgche2 = 1 + Vdseff / EsatL;
    const MosDual gche = beta * fgche1 / fgche2;
    const MosDual Idl = gche * Vdseff / (1 + gche * Rds);
    const MosDual Idsa = Idl * (1 + diffVds / Va);
    const MosDual ids = Idsa * (1 + diffVds / VASCBE);

    // Substrate current.
    MosDual isub;
    const double beta0 = p[Bsim3Bin::BETA0];
    if (s.alpha_term > 0 && beta0 > 0) {
        const double t2 = s.alpha_term;
        const MosDual t1 = diffVds.v > s.beta0_bound ? t2 * diffVds * exp(-beta0 / diffVds)
                                                              : t2 * kMinExp * diffVds;
        isub = t1 * Idsa;
    }
    // Built whole, not cleared first and filled in.
    if (cv) new (cv) Bsim3ChargeBias{Vgs_eff, VbseffM, spread(t.phis), n, Vth, spread(Abulk0), Vgsteff, Vds, Vbs, VgstNVt, drive_exp};
    return {ids, isub, Vth.v, Vdsat.v, ueff.v, Vgsteff.v, Vdseff.v, Abulk.v, Rds.v};
}

// Junction current with the IJTH linearisation, GMIN included.
[[gnu::always_inline]] inline MosDual Junction(const MosDual& v, double is, double nvtm, double vjm, double isevjm,
                                               double ijth) {
    const double gmin = Options.gmin;
    if (!(is > 0)) return gmin * v;
    if (ijth == 0 || v.v < vjm) {
        // A function of v alone: its value and slope, then the chain rule once.
        const double arg = v.v / nvtm;
        // Far in reverse bias (the exponential below e^-50) the exponential takes no
        // part: ev - 1 rounds to -1, and while Is/Nvtm stays below 1e5 GMIN, Is ev / Nvtm
        // stays below a third of half GMIN's last bit, so the slope rounds to GMIN. The
        // values are the full evaluation's, without its exponential.
        if (arg < -50 && is < 1e5 * gmin * nvtm) return ChainRule(v, is * -1.0 + gmin * v.v, gmin);
        const double ev = std::exp(std::clamp(arg, -350.0, 350.0));
        return ChainRule(v, is * (ev - 1) + gmin * v.v, is * ev / nvtm + gmin);
    }
    return isevjm - is + (v - vjm) * isevjm / nvtm + gmin * v;
}

// The matrix entries of an instance, in set-up order, by terminal: G, D, S, B the external
// ones and G', D', S', B' (4 to 7) the internal ones.
struct Bsim3Entry {
    int row, column;
};
enum : int { kG, kD, kS, kB, kGi, kDi, kSi, kBi };
constexpr int kBsim3Entries = 32, kBsim3IntrinsicEntries = 16;
constexpr Bsim3Entry kBsim3Entry[kBsim3Entries] = {
    {kDi, kSi}, {kSi, kDi}, {kDi, kDi}, {kSi, kSi}, {kD, kD},   {kGi, kGi}, {kGi, kG},  {kG, kGi},
    {kG, kG},   {kS, kS},   {kBi, kBi}, {kBi, kB},  {kB, kBi},  {kB, kB},   {kDi, kDi}, {kSi, kSi},
    {kD, kDi},  {kGi, kBi}, {kGi, kDi}, {kGi, kSi}, {kS, kSi},  {kBi, kGi}, {kBi, kDi}, {kBi, kSi},
    {kDi, kD},  {kDi, kGi}, {kDi, kBi}, {kDi, kSi}, {kSi, kGi}, {kSi, kS},  {kSi, kBi}, {kSi, kDi}};
// The entries between internal nodes that the intrinsic device stamps.
constexpr int kBsim3IntrinsicPlace[kBsim3IntrinsicEntries] = {5, 10, 14, 15, 17, 18, 19, 21, 22, 23, 25, 26, 27, 28, 30, 31};
// An instance without series resistances (its terminals are its internal nodes) has the
// intrinsic entries alone, as every entry falls on one of them: the one each stands for.
constexpr auto kBsim3DirectEntry = [] {
    std::array<int, kBsim3Entries> to{};
    const auto inner = [](int t) { return t < kGi ? t + kGi : t; };
    for (int k = 0; k < kBsim3Entries; ++k) {
        to[k] = -1;
        for (int j = 0; j < kBsim3IntrinsicEntries; ++j) {
            const Bsim3Entry& e = kBsim3Entry[kBsim3IntrinsicPlace[j]];
            if (e.row == inner(kBsim3Entry[k].row) && e.column == inner(kBsim3Entry[k].column)) to[k] = j;
        }
    }
    return to;
}();
static_assert(std::ranges::none_of(kBsim3DirectEntry, [](int j) { return j < 0; }));

bool TerminalsDirect(const MosfetInstance& m) {
    return m.gate_i == m.gate && m.drain_i == m.drain && m.source_i == m.source && m.bulk_i == m.bulk;
}

// Partials of a terminal quantity by the node voltages G', D', S', B'.
[[gnu::always_inline]] inline void ByNode(const MosDual& c, double out[4]) {
    out[0] = c.d[0], out[1] = c.d[1], out[3] = c.d[2];
    out[2] = -(c.d[0] + c.d[1] + c.d[2]);
}

// The 32 matrix values of an instance with series resistances or the RDS shunt. Most
// of them are zero all the same, and the rest land on few elements: the zeros are skipped.
// An instance whose terminals are its internal nodes has only the 16 intrinsic entries:
// each value goes to the entry its position stands for, in the same order.
[[gnu::always_inline]] inline void StampWithSeries(bool direct, double grds, double gdrain, double gsource, double ggate,
                                                   double gbulk, const double gG[4], const double gD[4],
                                                   const double gS[4], const double gB[4]) {
    enum { g = 0, d = 1, sp = 2, b = 3 };
    const double values[] = {-grds, -grds, grds, grds, gdrain, gG[g] + ggate, -ggate, -ggate,
                             ggate, gsource, gB[b] + gbulk, -gbulk, -gbulk, gbulk, gdrain + gD[d], gsource + gS[sp],
                             -gdrain, gG[b], gG[d], gG[sp], -gsource, gB[g], gB[d], gB[sp],
                             -gdrain, gD[g], gD[b], gD[sp], gS[g], -gsource, gS[b], gS[d]};
    if (!direct) {
        StampValues(values);
        return;
    }
    MatrixElement* const* cursor = TrailCursor;
    for (int k = 0; k < kBsim3Entries; ++k)
        if (values[k] != 0.0) cursor[kBsim3DirectEntry[k]]->real += values[k];
    TrailCursor += kBsim3IntrinsicEntries;
}

// The intrinsic values alone at their places among the set-up entries: (G',G'),
// (B',B'), (D',D'), (S',S') and the twelve off-diagonal positions, in set-up order.
[[gnu::always_inline]] inline void StampIntrinsic(bool direct, const double* values) {
    MatrixElement* const* cursor = TrailCursor;
    if (direct) {
#pragma GCC unroll 16
        for (int k = 0; k < kBsim3IntrinsicEntries; ++k) cursor[k]->real += values[k];
        TrailCursor += kBsim3IntrinsicEntries;
        return;
    }
#pragma GCC unroll 16
    for (int k = 0; k < kBsim3IntrinsicEntries; ++k) cursor[kBsim3IntrinsicPlace[k]]->real += values[k];
    TrailCursor += kBsim3Entries;
}

// The currents of the gate, bulk and drain charges: dq/dt with the partials ag0 * dq/dv
// when the last evaluation integrated them (the same values as then: its derivatives and
// ag0 stand until the next evaluation), zeros otherwise.
struct Bsim3ChargeCurrents {
    MosDual g, b, d;
};
[[gnu::always_inline]] inline Bsim3ChargeCurrents ChargeCurrents(const Bsim3Values& s, int state) {
    if (!s.charges_integrated) return {MosDual(0.0), MosDual(0.0), MosDual(0.0)};
    const double* sd = StateDerivatives.data();
    const double ag0 = IntegrationCoefficients[0];
    return {ChainRule(s.qg, sd[state], ag0), ChainRule(s.qb, sd[state + 4], ag0), ChainRule(s.qd, sd[state + 8], ag0)};
}

// The stamps of the kept terminal currents (channel, junctions and charges), linearised
// at (vgs, vds, vbs).
[[gnu::always_inline]] inline void StampBsim3(const MosfetInstance& m, const Bsim3Values& s, int state, const double* x,
                const Bsim3Slots& k, double type, double vgs, double vds, double vbs) {
    const int G = m.gate_i, D = m.drain_i, S = m.source_i, B = m.bulk_i;
    // Charge currents only after an integration (none in a DC pass).
    MosDual ig(0.0), id = s.id, ib = s.ib, is = s.is;
    if (s.charges_integrated) {
        const Bsim3ChargeCurrents cq = ChargeCurrents(s, state);
        ig = cq.g, id += cq.d, ib += cq.b;
        is -= cq.g + cq.d + cq.b;
    }
    // The relaxation current of the charge deficit: gtau * qdef into the channel, from
    // the drain and the source, out of the gate. by_qdef holds each row's partial by qdef.
    const bool nqs = m.charge_node != 0;
    double by_qdef[4] = {};
    MosDual iq;
    if (nqs) {
        const Bsim3NqsValues& n = *s.nqs;
        const MosDual relax = n.gtau * n.qdef;
        ig -= relax, id += n.dxpart * relax, is += (1 - n.dxpart) * relax;
        by_qdef[0] = -n.gtau.v, by_qdef[1] = n.dxpart.v * n.gtau.v, by_qdef[2] = (1 - n.dxpart.v) * n.gtau.v;
        iq = relax + n.cqdef - n.cqcheq;
    }
    double gG[4], gD[4], gS[4], gB[4];
    ByNode(ig, gG), ByNode(id, gD), ByNode(is, gS), ByNode(ib, gB);
    const auto equivalent = [&](const MosDual& c, double dq) __attribute__((always_inline)) {
        return type * (c.v - c.d[0] * vgs - c.d[1] * vds - c.d[2] * vbs - dq * s.nqs->qdef);
    };
    // Without a charge node the deficit's terms are zero and left out.
    double rhs_terms[4];
    if (nqs) {
        rhs_terms[0] = equivalent(ig, by_qdef[0]), rhs_terms[1] = equivalent(id, by_qdef[1]);
        rhs_terms[2] = equivalent(is, by_qdef[2]), rhs_terms[3] = equivalent(ib, 0);
    } else {
        const auto quasi_static = [&](const MosDual& c) __attribute__((always_inline)) {
            return type * (c.v - c.d[0] * vgs - c.d[1] * vds - c.d[2] * vbs);
        };
        rhs_terms[0] = quasi_static(ig), rhs_terms[1] = quasi_static(id);
        rhs_terms[2] = quasi_static(is), rhs_terms[3] = quasi_static(ib);
    }
    double* rhs = RightHandSide.data();
    rhs[G] -= rhs_terms[0];
    rhs[D] -= rhs_terms[1];
    rhs[S] -= rhs_terms[2];
    rhs[B] -= rhs_terms[3];

    const double grds = x[k.RDS], gdrain = m.gdrain, gsource = m.gsource, ggate = m.ggate, gbulk = m.gbulk;
    const bool direct = TerminalsDirect(m);
    enum { g = 0, d = 1, sp = 2, b = 3 };
    // All five zero (of either sign), tested on their bits at once: no compare chain.
    const auto magnitude_bits = [](double g) __attribute__((always_inline)) {
        return std::bit_cast<std::uint64_t>(g) << 1;
    };
    if ((magnitude_bits(grds) | magnitude_bits(gdrain) | magnitude_bits(gsource) | magnitude_bits(ggate) |
         magnitude_bits(gbulk)) == 0) {
        // Without series resistances or shunt only the intrinsic positions of the 32
        // carry values: the others would add zeros.
        const double values[] = {gG[g], gB[b], gD[d], gS[sp], gG[b], gG[d], gG[sp], gB[g],
                                 gB[d], gB[sp], gD[g], gD[b], gD[sp], gS[g], gS[b], gS[d]};
        StampIntrinsic(direct, values);
    } else {
        StampWithSeries(direct, grds, gdrain, gsource, ggate, gbulk, gG, gD, gS, gB);
    }
    if (!nqs) return;
    const double gqq = s.nqs->gqdef + s.nqs->gtau.v;
    rhs[m.charge_node] -= equivalent(iq, gqq);
    double gQ[4];
    ByNode(iq, gQ);
    const double q_values[] = {gqq, by_qdef[1], by_qdef[2], by_qdef[0], gQ[g], gQ[d], gQ[sp], gQ[b]};
    StampValues(q_values);
}

// The relaxation rate of the charge deficit, scaled as qdef: a drift part proportional
// to the channel charge and a diffusion part 16 u0 Vtm / L^2.
MosDual NqsRelaxationRate(const Bsim3SizeParams& s, const double* x, const MosDual& qcheq) {
    MosDual drift = s.tconst * qcheq;
    if (drift.v < 0) drift = -drift;
    const double diffusion = 16 * s.u0temp * x[kBsim3VtmSlot] / (s.LeffCV * s.LeffCV);
    return kBsim3NqsScale * (drift + diffusion);
}

// The charges at the present bias: intrinsic by CAPMOD and XPART (the drain's share is
// the source's of the mode frame when drain and source are exchanged), overlaps and
// junctions, as (gate, bulk, drain) of the type-signed device.
[[gnu::always_inline]] inline void Bsim3TerminalCharges(MosfetInstance& m, Bsim3Values& v, const double* x, const Bsim3Slots& k,
                          const Bsim3ChargeBias& cv, const MosDual& Vgs, const MosDual& Vds, const MosDual& Vbs,
                          const MosDual& cbs, const MosDual& cbd) {
    const Bsim3SizeParams& s = *v.size;
    const int capmod = static_cast<int>(x[k.CAPMOD]);
    const Bsim3Charges in = Bsim3IntrinsicCharges(s, x, k, cv);
    const MosDual qd_int = m.mode > 0 ? in.qd : -(in.qg + in.qb + in.qd);
    const auto& p = s.p;
    const MosDual Vgd = Vgs - Vds, Vbd = Vbs - Vds;
    const MosDual qgdo = Bsim3OverlapCharge(capmod, s.cgdo, s.WeffCV * p[Bsim3Bin::CGDL], p[Bsim3Bin::CKAPPA], Vgd);
    const MosDual qgso = Bsim3OverlapCharge(capmod, s.cgso, s.WeffCV * p[Bsim3Bin::CGSL], p[Bsim3Bin::CKAPPA], Vgs);
    const MosDual qgb = s.cgbo * (Vgs - Vbs);
    const double mj = x[k.MJ], mjsw = x[k.MJSW], mjswg = x[k.MJSWG], tt = x[k.TT];
    MosDual qbs = Bsim3JunctionCharge({m.Cbs, m.Cbssw, v.cbsswg, s.pb, s.pbsw, s.pbswg, mj, mjsw, mjswg}, Vbs);
    MosDual qbd = Bsim3JunctionCharge({m.Cbd, m.Cbdsw, v.cbdswg, s.pb, s.pbsw, s.pbswg, mj, mjsw, mjswg}, Vbd);
    if (tt > 0) qbs += tt * cbs, qbd += tt * cbd;
    m.capbs = qbs.d[2], m.capbd = -qbd.d[1];
    v.qinv = in.qg.v + in.qb.v;
    v.qg = qgdo + qgso + qgb;
    v.qb = qbs + qbd - qgb;
    v.qd = -qgdo - qbd;
    if (m.charge_node == 0) {
        v.qg += in.qg, v.qb += in.qb, v.qd += qd_int;
        return;
    }
    // Non-quasi-static: the intrinsic charges reach the terminals only through the
    // charge deficit; the drain's share of the relaxation current is its share of the
    // quasi-static channel charge.
    Bsim3NqsValues& n = *v.nqs;
    n.qcheq = -(in.qg + in.qb);
    n.dxpart = n.qcheq.v != 0 ? qd_int / n.qcheq : MosDual(0.5);
    n.gtau = NqsRelaxationRate(s, x, n.qcheq);
}

// The charge states 0 to 2 (with NQS also the scaled deficit, 3, and qcheq, 4) and their
// derivatives (the deficit's current and qcheq's with its partials kept).
[[gnu::always_inline]] inline void IntegrateBsim3Charges(Bsim3Values& s, int state, bool nqs) {
    double* sv = StateValues.data();
    double* sd = StateDerivatives.data();
    sv[state] = s.qg.v, sv[state + 4] = s.qb.v, sv[state + 8] = s.qd.v;
    if (nqs) sv[state + 12] = kBsim3NqsScale * s.nqs->qdef, sv[state + 16] = s.nqs->qcheq.v;
    const int count = nqs ? 5 : 3;
    constexpr int kOrder[5] = {4, 0, 8, 12, 16};
    if (InitMode == kInitTransient)
        for (int q = 0; q < count; ++q) sv[state + kOrder[q] + 1] = sv[state + kOrder[q]];
    for (int q = 0; q < count; ++q) IntegrateChargeDerivative(state + kOrder[q]);
    if (InitMode == kInitTransient)
        for (int q = 0; q < count; ++q) sd[state + kOrder[q] + 1] = sd[state + kOrder[q]];
    s.charges_integrated = true;
    if (nqs) {
        const double ag0 = IntegrationCoefficients[0];
        Bsim3NqsValues& n = *s.nqs;
        n.cqdef = sd[state + 12], n.gqdef = kBsim3NqsScale * ag0, n.cqcheq = ChainRule(n.qcheq, sd[state + 16], ag0);
    }
}

// Whether a voltage stands where it stood but for the rounding of the solve (a few dozen
// units in the last place of a volt or two): an idle stage's voltages jitter by that
// much from point to point, and evaluating the device there again would move its currents
// by parts in 1e14, far below every tolerance. An instance that keeps its evaluation
// keeps its bias too, so the jitter never adds up in its history.
inline bool WithinHair(double now, double kept) { return std::fabs(now - kept) <= 1e-14; }

OB7_DUAL_KERNEL void LoadBsim3(MosfetInstance& m, int state, const Bsim3Slots& k, MosfetBypass pass) {
    const double* x = ModelReals(*m.model);
    Bsim3Values& s = *m.bsim3;
    const Bsim3SizeParams& z = *s.size;
    const double type = x[kBsim3TypeSlot] < 0 ? -1.0 : 1.0;
    const int G = m.gate_i, D = m.drain_i, S = m.source_i, B = m.bulk_i;
    const double nvtm = x[k.N] * x[kBsim3VtmSlot];
    m.limited = 0;
    const bool nqs = m.charge_node != 0;
    // The deficit's last two accepted values are the older levels of its state.
    const double* deficit_history = StateValues.data() + state + 12;

    double vbs, vgs, vds, qdef = 0;
    bool from_solution = true;
    if (InitMode == kInitSmallSignal) {
        vbs = m.vbs, vgs = m.vgs, vds = m.vds;
        if (nqs) qdef = s.nqs->qdef;
        from_solution = false;
    } else if (InitMode == kInitTransient) {
        vbs = m.vbs1, vgs = m.vgs1, vds = m.vds1;
        if (nqs) qdef = deficit_history[1] / kBsim3NqsScale;
        from_solution = false;
    } else if (InitMode == kInitPredict) {
        // (1 + r) v1 - r v2, written so that a voltage whose last two accepted values agree
        // is predicted exactly where it stands.
        const double r = PredictorRatio;
        m.vbs = m.vbs1, m.vgs = m.vgs1, m.vds = m.vds1, m.vbd = m.vbs1 - m.vds1;
        vbs = m.vbs1 + r * (m.vbs1 - m.vbs2);
        vgs = m.vgs1 + r * (m.vgs1 - m.vgs2);
        vds = m.vds1 + r * (m.vds1 - m.vds2);
        if (nqs) qdef = ((1 + r) * deficit_history[1] - r * deficit_history[2]) / kBsim3NqsScale;
    } else if (InitMode == kInitFloat || (InitMode == kInitFix && !m.off)) {
        vbs = type * (Solution[B] - Solution[S]);
        vgs = type * (Solution[G] - Solution[S]);
        vds = type * (Solution[D] - Solution[S]);
        if (nqs) qdef = type * Solution[m.charge_node];
    } else {
        from_solution = false;
        vbs = vgs = vds = 0;
        if (InitMode == kInitJunction && !m.off) {
            vds = type * m.InitialVds(), vgs = type * m.InitialVgs(), vbs = type * m.InitialVbs();
            if (vds == 0 && vgs == 0 && vbs == 0 &&
                (InTransient() || AnalysisSubMode == kSubModeOperatingPoint || AnalysisSubMode == kSubModeDcSweep ||
                 !UseInitialConditions)) {
                vds = 0.1;
                vgs = type * z.vth0 + 0.1;
            }
        }
    }

    // Predicted terminal currents from the kept partials, for the convergence test.
    // (Scalars, not an array: the compiler would store the differences one by one and load
    // them back as a pair, which waits for both stores to retire.)
    const double dvgs = vgs - m.vgs, dvds = vds - m.vds, dvbs = vbs - m.vbs;
    const double cdhat = s.id.v + s.id.d[0] * dvgs + s.id.d[1] * dvds + s.id.d[2] * dvbs;
    const double cbhat = s.ib.v + s.ib.d[0] * dvgs + s.ib.d[1] * dvds + s.ib.d[2] * dvbs;

    // An instance whose voltages and currents have not moved keeps its linearisation; in
    // the pass after the extrapolated one only where the solve left it within a hair of
    // the extrapolation, which then stays its history.
    bool bypassed = false;
    const MosfetBypass bypass_pass = from_solution ? pass : MosfetBypass::kNever;
    const bool still_since_prediction = bypass_pass != MosfetBypass::kIfPredictionStill ||
                                        (WithinHair(vgs, m.vgs) && WithinHair(vds, m.vds) && WithinHair(vbs, m.vbs));
    if (MosfetMayBypass(bypass_pass, m) && still_since_prediction) {
        const double rb = BypassTolerance, vntol = Options.vntol, abstol = Options.abstol;
        const double vbd = vbs - vds;
        const auto still = [&](double now, double kept) __attribute__((always_inline)) {
            return std::fabs(now - kept) < rb * std::max(std::fabs(now), std::fabs(kept)) + vntol;
        };
        bypassed = still(vbs, m.vbs) && still(vbd, m.vbd) && still(vgs, m.vgs) && still(vds, m.vds) &&
                   std::fabs(cdhat - s.id.v) < rb * std::max(std::fabs(cdhat), std::fabs(s.id.v)) + abstol &&
                   std::fabs(cbhat - s.ib.v) < rb * (std::max(std::fabs(cbhat), std::fabs(s.ib.v)) + abstol);
    }
    if (bypassed) {
        StampBsim3(m, s, state, x, k, type, m.vgs, m.vds, m.vbs);
        return;
    }

    if (from_solution) {
        double vgd = vgs - vds, vbd = vbs - vds;
        const double stored_vgd = m.vgs - m.vds, von = type * m.von, vgs_in = vgs, vds_in = vds;
        if (m.vds >= 0) {
            vgs = LimitFetVoltage(vgs, m.vgs, von);
            vds = LimitVds(vgs - vgd, m.vds);
        } else {
            vgd = LimitFetVoltage(vgd, stored_vgd, von);
            vds = -LimitVds(-(vgs - vgd), -m.vds);
            vgs = vgd + vds;
        }
        int limited = 0;
        if (vds >= 0) {
            vbs = LimitJunctionVoltage(vbs, m.vbs, nvtm, m.vcritS, &limited);
        } else {
            vbd = LimitJunctionVoltage(vbs - vds, m.vbd, nvtm, m.vcritD, &limited);
            vbs = vbd + vds;
        }
        m.limited = limited | FetLimitingMoved(vgs, vgs_in, vds, vds_in);
    }

    const bool charges = CapacitancesNeeded();
    // What follows the evaluation: the convergence test, the charges (computed by
    // terminal_charges) and their integration, the stamp and the operating values.
    // (This and the other lambdas inlined: built into the kernel's AVX2 copy too, not
    // called as plain copies from it, and without spilling their operands.)
    const auto finish = [&](const MosDual& id, const MosDual& ib, double ids_v, double cbs_v, double cbd_v,
                            auto&& terminal_charges) __attribute__((always_inline)) {
        // Convergence, against the prediction from the last evaluation. An instance set from
        // its starting values has not settled, OFF or not: the engine then goes on with the
        // pass that holds OFF instances at zero, so that OFF can pick a circuit's state.
        if (InitMode == kInitJunction) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(&m, kNcMosfetPn, 0);
        } else if (from_solution && !(m.off && InitMode == kInitFix)) {
            const double reltol = Options.reltol, abstol = Options.abstol;
            if (m.limited) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetPn, 0);
            } else if (std::fabs(cdhat - id.v) >= reltol * std::max(std::fabs(cdhat), std::fabs(id.v)) + abstol) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetDrain, cdhat);
            } else if (std::fabs(cbhat - ib.v) > reltol * std::max(std::fabs(cbhat), std::fabs(ib.v)) + abstol) {
                ++NonConvergedCount;
                RecordNonConvergentDevice(&m, kNcMosfetIb, cbhat);
            }
        }
        m.vbs = vbs, m.vgs = vgs, m.vds = vds, m.vbd = vbs - vds;
        s.id = id, s.ib = ib;

        s.charges_integrated = false;
        if (nqs) {
            // Without charges the deficit still relaxes (to zero, at the last channel charge's rate).
            Bsim3NqsValues& n = *s.nqs;
            n.qdef = qdef;
            n.cqcheq = MosDual(0.0);
            n.cqdef = n.gqdef = 0;
            n.gtau = NqsRelaxationRate(z, x, MosDual(n.qcheq.v)), n.dxpart = MosDual(n.dxpart.v);
        }
        // The small-signal load keeps the charges for the AC stamp and integrates nothing,
        // but still stamps every entry its set-up requested.
        if (charges) {
            terminal_charges();
            if (InitMode != kInitSmallSignal && (InTransient() || InitMode == kInitTransient))
                IntegrateBsim3Charges(s, state, nqs);
        }
        StampBsim3(m, s, state, x, k, type, vgs, vds, vbs);

        const Bsim3ChargeCurrents cq = ChargeCurrents(s, state);
        const double grds = x[k.RDS];
        const double relax = nqs ? s.nqs->gtau.v * qdef : 0;
        // The drain's share of it (zero without a charge node).
        const double drain_relax = nqs ? s.nqs->dxpart.v * relax : 0.0;
        m.Ig = type * (cq.g.v - relax);
        m.Id = type * (id.v + cq.d.v + drain_relax + grds * vds);
        m.ID = m.Id;
        m.Ib = type * (ib.v + cq.b.v);
        m.Is = -(m.Ig + m.Id + m.Ib);
        double pd = std::fabs(cbs_v * vbs) + std::fabs(cbd_v * (vbs - vds)) + std::fabs(ids_v * vds) + grds * vds * vds;
        if (m.gdrain != 0) pd += m.Id * m.Id / m.gdrain;
        if (m.gsource != 0) pd += m.Is * m.Is / m.gsource;
        if (m.gbulk != 0) pd += m.Ib * m.Ib / m.gbulk;
        m.power_dissipated = pd;
        m.power_stored = vgs * (cq.g.v - relax) + vds * (cq.d.v + drain_relax) + vbs * cq.b.v;
        if (pd > 0.1) m.region = kRegionHot;
        Run.power_dissipated += pd;
        Run.power_stored += m.power_stored;
    };

    // A time step's pass that finds an instance within VNTOL of the bias of its last
    // evaluation (a stage settling towards a rail, or idle) moves its currents and charges
    // along their partials instead of evaluating it again: what the move leaves out grows
    // with the square of the distance, (VNTOL / thermal voltage)^2 / 2 of the currents at
    // most, below a part in 1e9 with the default VNTOL (a bypass keeping the values unmoved
    // would be off by the first power). Only their integration at the new step and the
    // stamp are new. A bias within a hair of where the kept values stand (an idle stage's
    // rounding) keeps them as they are, and their bias with them, so that the rounding
    // never adds up in the history.
    const auto gmin_bits = std::bit_cast<std::uint64_t>(Options.gmin);
    if (MosfetBypassAllowed && InTransient() && (InitMode == kInitPredict || InitMode == kInitFloat) && !nqs &&
        !m.limited && charges && s.eval_charges && s.eval_size == s.size.get() && s.eval_gmin_bits == gmin_bits) {
        const double eval_vgs = std::bit_cast<double>(s.eval_vgs_bits), eval_vds = std::bit_cast<double>(s.eval_vds_bits),
                     eval_vbs = std::bit_cast<double>(s.eval_vbs_bits);
        const double reach = Options.vntol;
        if (std::fabs(vgs - eval_vgs) <= reach && std::fabs(vds - eval_vds) <= reach &&
            std::fabs(vbs - eval_vbs) <= reach && (vds >= 0) == (eval_vds >= 0)) {
            if (WithinHair(vgs, s.at_vgs) && WithinHair(vds, s.at_vds) && WithinHair(vbs, s.at_vbs)) {
                vgs = s.at_vgs, vds = s.at_vds, vbs = s.at_vbs;
            } else {
                const double dg = vgs - s.at_vgs, dd = vds - s.at_vds, db = vbs - s.at_vbs;
                const auto move = [&](MosDual& q) __attribute__((always_inline)) { q.v += q.d[0] * dg + q.d[1] * dd + q.d[2] * db; };
                move(s.id), move(s.ib), move(s.is), move(s.qg), move(s.qb), move(s.qd);
                m.cbs += m.gbs * db, m.cbd += m.gbd * (db - dd), m.cd = s.id.v;
                s.at_vgs = vgs, s.at_vds = vds, s.at_vbs = vbs;
            }
            // The channel current (for the power) by its partials, kept with the evaluation.
            const double ids =
                s.eval_ids + m.gm * (vgs - eval_vgs) + m.gds * (vds - eval_vds) + m.gmbs * (vbs - eval_vbs);
            finish(s.id, s.ib, ids, m.cbs, m.cbd, [] {});
            return;
        }
    }
    const auto vbs_bits = std::bit_cast<std::uint64_t>(vbs);
    if (RunAccounting.enabled) ++RunAccounting.bsim3_evaluations;

    // Terminal currents into D', G', S', B' of the type-signed device, as functions of
    // the true (vgs, vds, vbs).
    const MosDual Vgs = MosDual::Variable(vgs, 0), Vds = MosDual::Variable(vds, 1), Vbs = MosDual::Variable(vbs, 2);
    const MosDual Vbd = Vbs - Vds;
    const double ijth = x[k.IJTH];
    // The source junction's current is kept with the bias and GMIN it was evaluated at,
    // when its exponential stayed well inside the double range (an evaluation that raises
    // floating-point flags is repeated, as the solver reads them).
    // A bulk tied to its source stands at +0 in some passes and at -0 in others (a
    // prediction's sum against a p-channel device's type-signed difference); where the
    // current takes the exponential's form both zeros give the same bits, so share a memo.
    const bool either_zero = vbs == 0 && m.IsS > 0 && (ijth == 0 || s.vjsm > 0);
    const std::uint64_t cbs_key = either_zero ? 0 : vbs_bits;
    if (s.cbs_size != s.size.get() || s.cbs_vbs_bits != cbs_key || s.cbs_gmin_bits != gmin_bits) {
        s.cbs_kept = Junction(Vbs, m.IsS, nvtm, s.vjsm, s.IsEvjsm, ijth);
        const bool quiet = std::fabs(vbs) <= 300 * nvtm;
        s.cbs_size = quiet ? s.size.get() : nullptr, s.cbs_vbs_bits = cbs_key, s.cbs_gmin_bits = gmin_bits;
    }
    const MosDual cbs = s.cbs_kept;
    const MosDual cbd = Junction(Vbd, m.IsD, nvtm, s.vjdm, s.IsEvjdm, ijth);
    m.mode = vds >= 0 ? 1 : -1;
    const bool normal = m.mode > 0;
    // One evaluation in the frame of the mode (inlined once).
    Unfilled<Bsim3ChargeBias> cv;
    const ChannelResult ch = Bsim3Channel(m, z, x, k, *s.bulk, normal ? Vgs : Vgs - Vds, normal ? Vds : -Vds,
                                          normal ? Vbs : Vbd, charges ? &cv.value : nullptr);
    const MosDual id = normal ? ch.ids + ch.isub - cbd : -ch.ids - cbd;
    const MosDual ib = cbs + cbd - ch.isub;

    m.cbs = cbs.v, m.cbd = cbd.v, m.gbs = cbs.d[2], m.gbd = -cbd.d[1];
    m.cd = id.v;
    m.gm = ch.ids.d[0], m.gds = ch.ids.d[1], m.gmbs = ch.ids.d[2];
    m.von = type * ch.vth;
    m.vdsat = type * ch.vdsat;
    s.ueff = ch.ueff;
    s.vgsteff = ch.vgsteff, s.vdseff = ch.vdseff, s.abulk = ch.abulk, s.rds = ch.rds;
    s.is = normal ? -ch.ids - cbs : ch.ids + ch.isub - cbs;
    s.eval_size = s.size.get(), s.eval_gmin_bits = gmin_bits, s.eval_charges = charges;
    s.eval_vgs_bits = std::bit_cast<std::uint64_t>(vgs), s.eval_vds_bits = std::bit_cast<std::uint64_t>(vds);
    s.eval_vbs_bits = vbs_bits, s.eval_ids = ch.ids.v;
    s.at_vgs = vgs, s.at_vds = vds, s.at_vbs = vbs;

    finish(id, ib, ch.ids.v, cbs.v, cbd.v, [&]() __attribute__((always_inline)) {
        Bsim3TerminalCharges(m, s, x, k, cv.value, Vgs, Vds, Vbs, cbs, cbd);
    });
}


int UpdateBsim3Pass(double temperature) { return UpdateBsim3Instances(temperature); }

// What the load changes: the threshold and saturation voltage, the terminal currents, the
// junction capacitances, the block from the reversal count to the junction conductances,
// the powers, the kept currents and charges with the noise's values, and the last
// evaluation's bias with where its values stand; the source junction's current is a memo.
LoadedBytes Bsim3LoadedBytes(const Bsim3Instance& r) {
    const Bsim3Values& v = r.values;
    LoadedBytesOf b(&r, sizeof(Bsim3Instance));
    b.Stretch(&r.vdsat, &r.von + 1);
    b.Stretch(&r.Ig, &r.ID + 1);
    b.Stretch(&r.capbd, &r.capbs + 1);
    b.Stretch(&r.flipCount, &r.gbs + 1);
    b.Stretch(&r.power_dissipated, &r.power_stored + 1);
    b.Stretch(&v.id, &v.rds + 1);
    b.Stretch(&v.eval_size, &v.at_vbs + 1);
    b.Memo(&v.cbs_kept, &v.cbs_gmin_bits + 1);
    return b;
}

// The level-8 devices of the list with their state index, gathered by the set-up pass so
// that the loads of a circuit without BSIM3 devices walk nothing.
std::vector<std::pair<MosfetInstance*, int>> Bsim3Devices;
}  // namespace

const LoadedBytes* Bsim3Instance::LoadChangedBytes() const {
    static const LoadedBytes bytes = Bsim3LoadedBytes(*this);
    return level == 8 ? &bytes : nullptr;
}

int SetupBsim3Mosfets() {
    Bsim3Devices.clear();
    int state = FirstStateIndex(kMosfetStates);
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        const int first = state;
        state += kMosfetBlockGroups * kHistorySlots;
        if (m->level != 8) continue;
        Bsim3Devices.push_back({m, first});
        const int Gp = m->gate_i, Dp = m->drain_i, Sp = m->source_i, Bp = m->bulk_i;
        const int node[8] = {m->gate, m->drain, m->source, m->bulk, Gp, Dp, Sp, Bp};
        if (TerminalsDirect(*m)) {
            for (const Bsim3Entry& entry : kBsim3Entry)
                if (int error = MakeMatrixElement(node[entry.row], node[entry.column])) return error;
            for (int place : kBsim3IntrinsicPlace)
                if (int error = AllocMatrixEntry(node[kBsim3Entry[place].row], node[kBsim3Entry[place].column]))
                    return error;
        } else {
            for (const Bsim3Entry& entry : kBsim3Entry)
                if (int error = AllocMatrixEntry(node[entry.row], node[entry.column])) return error;
        }
        if (const int Q = m->charge_node)
            for (auto [row, column] : {std::pair{Q, Q}, {Dp, Q}, {Sp, Q}, {Gp, Q}, {Q, Gp}, {Q, Dp}, {Q, Sp}, {Q, Bp}})
                if (int error = AllocMatrixEntry(row, column)) return error;
    }
    return 0;
}

namespace {

// A pass's records outgrow the cache: the record and charge states of the device two
// ahead, and the kept values of the next one (found through the record fetched a device
// earlier), are fetched while this one evaluates.
void PrefetchRecord(const MosfetInstance* m, int state) {
    const char* record = reinterpret_cast<const char*>(m);
    for (std::size_t line = 0; line < sizeof(MosfetInstance); line += 64) __builtin_prefetch(record + line);
    if (static_cast<std::size_t>(state) + 10 <= StateValues.size()) {
        __builtin_prefetch(&StateValues[state]), __builtin_prefetch(&StateValues[state + 9]);
        __builtin_prefetch(&StateDerivatives[state]), __builtin_prefetch(&StateDerivatives[state + 9]);
    }
}
void PrefetchValues(const Bsim3Values* v) {
    const char* values = reinterpret_cast<const char*>(v);
    for (std::size_t line = 0; line < sizeof(Bsim3Values); line += 64) __builtin_prefetch(values + line);
}

}  // namespace

int LoadBsim3Mosfets() {
    // A circuit of other levels alone never reads the parameter table: it is not built.
    const std::size_t count = Bsim3Devices.size();
    if (count == 0) return 0;
    const Bsim3Slots& k = Bsim3Slot();
    const MosfetBypass pass = MosfetBypassInThisPass();  // the same for every device of a pass
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 2 < count) PrefetchRecord(Bsim3Devices[i + 2].first, Bsim3Devices[i + 2].second);
        if (i + 1 < count)
            if (const Bsim3Values* next = Bsim3Devices[i + 1].first->bsim3) PrefetchValues(next);
        auto [m, state] = Bsim3Devices[i];
        if (m->bsim3) LoadBsim3(*m, state, k, pass);
    }
    return 0;
}

const DeviceKindHandler kBsim3Kind = {LoadStage::Bsim3Mosfets, 0, SetupBsim3Mosfets, LoadBsim3Mosfets};

void RegisterBsim3Kind() {
    RegisterDeviceKind(&kBsim3Kind);
    RegisterAcKind(&kBsim3AcKind);
    RegisterMosfetInstanceDefaults();  // the model defaults the preparation reads
    RegisterDevicePass(DevicePassStep::Bsim3Devices, UpdateBsim3Pass);
}

}  // namespace ob7
