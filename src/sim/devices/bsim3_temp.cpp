// BSIM3 preparation for an analysis temperature: device temperature, junction values,
// effective sizes, binned parameters, the derived threshold and charge constants, and
// the parameter checks. Nothing here writes a temperature-adjusted value back into the
// model: every update starts from the values as given.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/messages.h"
#include "sim/devices/bsim3.h"
#include "sim/devices/bsim3_slots.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/devices/mosfet_preparation.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

// Turns model values as given, instance sizes and a temperature into the constants the BSIM3 load
// reads. UpdateBsim3Instances walks the level 8 devices, starts each from a copy of its last size
// record, and has PrepareInstance refill that copy along with the instance's own values. The steps
// there depend on their order: effective sizes feed the binning, binned values feed the
// temperature scaling, and CheckBsim3Parameters then reports or corrects values before the
// threshold and charge constants are derived from them. The finished record is shared with devices
// whose record is identical. Model slots are looked up by name on the first call and reused
// afterwards.
const Bsim3Slots& Bsim3Slot() {
    static const Bsim3Slots slots = [] {
        Bsim3Slots s;
// One token gives both the field to set and, through #, the text looked up, so the spelling in the
// slot list is also the lookup key.
#define OB7_BSIM3_SLOT_FIND(name) s.name = FindModelParam(kModelNmos8, #name);
        OB7_BSIM3_SLOTS(OB7_BSIM3_SLOT_FIND)
#undef OB7_BSIM3_SLOT_FIND
        return s;
    }();
    return slots;
}

namespace {

// The two forms of k/q differ by about one part in 10^8. This one serves Vtm and the threshold
// constants, the next one NVt and vcrit; merging them would shift results in their last digits.
constexpr double kKboQ = 8.617087e-5;
constexpr double kBoltzmannOverQ = 1.3806226e-23 / 1.6021918e-19;
constexpr double kCharge = 1.6021918e-19;
constexpr double kEpsSi = 1.03594e-10;
constexpr double kEpsRatio = 2.999990907106156;  // EPSSI / EPSOX
// This is exp(-34), so an exponential held at this floor joins the true curve at kExpThreshold
// without a step.
constexpr double kMinExp = 1.713908431e-15;
constexpr double kExpThreshold = 34;
// Returned when the message naming the actual fault has already been written, so it only tells the
// caller to stop.
constexpr int kMsgReported = 15055;

// The values from kMsgNsubIgnored to kMsgGamma2Ignored must stay consecutive and in the order of
// given[] in step 12, which reaches them by adding an index: kMsgNsubIgnored is 13682, so index 3
// gives 13685, kMsgVbmIgnored.
enum : int {
    kMsgK1Missing = 13680, kMsgK2Missing, kMsgNsubIgnored, kMsgXtIgnored, kMsgVbxIgnored, kMsgVbmIgnored,
    kMsgGamma1Ignored, kMsgGamma2Ignored,
    kMsgNgateNotPositive = 14401, kMsgPscbe2NotPositive = 14402,
};

// The bound keeps the result finite and nonzero: exp(350) is about 1e152, which leaves room for
// further factors within a double.
double ClampedExp(double x) { return std::exp(std::clamp(x, -350.0, 350.0)); }

// The grouped parameters' model slots, in the order of their places in a size record.
#define OB7_G(name) &Bsim3Slots::name,
constexpr int Bsim3Slots::*kGroups[] = {OB7_BSIM3_GROUPS(OB7_G)};
#undef OB7_G
// Step 7 uses one index for both the slot and its place in the size record, so the two must have
// the same length.
static_assert(std::size(kGroups) == Bsim3Bin::kCount);

// A model value that is not given reads as `otherwise`.
double Or(const double* x, int slot, double otherwise) { return IsGiven(x[slot]) ? x[slot] : otherwise; }

void Report(const MosfetInstance& m, int id, double value) { ReportMessage("NE", m.owning_part, id, value); }
void ReportPlain(const MosfetInstance& m, int id) { ReportMessage("NE", m.owning_part, id); }

// Effective sizes, binning, temperature terms and derived constants of one instance:
// its own values into v, the size-dependent ones into s.
int PrepareInstance(MosfetInstance& m, Bsim3Values& v, Bsim3SizeParams& s, double analysis_temp) {
    ModelParams& model = *m.model;
    double* x = ModelReals(model);
    const Bsim3Slots& k = Bsim3Slot();
    // Multiplying a threshold by this folds both polarities onto one sign: when the slot is
    // negative, a VTH0 of -0.4 counts as 0.4 in steps 14 and 16.
    const double type = x[kBsim3TypeSlot] < 0 ? -1.0 : 1.0;

    // 1. Defaults of this step.
    if (!IsGiven(x[k.VERSION])) x[k.VERSION] = 3.2;
    const double T = ModelDeviceTemperature(model, k.T_MEASURED, analysis_temp);
    // T and T_MEASURED are in degrees Celsius, Tnom and Tk in kelvin.
    const double Tnom = x[k.T_MEASURED] + 273.15, Tk = T + 273.15;
    // Each size term of the charge model falls back on its own counterpart in the current model,
    // so a model that gives only LL has it applied to both dl and dlc.
    const double LLC = Or(x, k.LLC, x[k.LL]), LWC = Or(x, k.LWC, x[k.LW]), LWLC = Or(x, k.LWLC, x[k.LWL]);
    const double WLC = Or(x, k.WLC, x[k.WL]), WWC = Or(x, k.WWC, x[k.WW]), WWLC = Or(x, k.WWLC, x[k.WWL]);

    // 2. Temperatures.
    x[kBsim3DeviceTempSlot] = T;
    const double tox = x[k.TOX];
    x[kBsim3Factor1Slot] = std::sqrt(kEpsRatio * tox);
    const double Vtm = kKboQ * Tk;
    x[kBsim3VtmSlot] = Vtm;
    const double N = x[k.N];
    m.NVt = N * Tk * kBoltzmannOverQ;

    // 3. Intrinsic carrier density and saturation currents.
    const double Vtm0 = kKboQ * Tnom;
    const double Eg0 = 1.16 - 7.02e-4 * Tnom * Tnom / (Tnom + 1108.0);
    // At Tnom = 300.15 the power is 1 and Eg0 / (2 * Vtm0) is 1.1151 / 0.05173 = 21.5566, which
    // cancels the constant and leaves ni = 1.45e10. It is taken at Tnom, as are phi and vbi in
    // step 11, not at the device temperature.
    const double ni = 1.45e10 * std::pow(Tnom / 300.15, 1.5) * ClampedExp(21.5565981 - Eg0 / (2 * Vtm0));
    double js = x[k.JS], jssw = x[k.JSSW];
    if (Tk != Tnom) {
        const double Eg = 1.16 - 7.02e-4 * Tk * Tk / (Tk + 1108.0);
        // The band gap term and the XTI power are both divided by N. Only the local js and jssw
        // are scaled, so the model keeps its given densities for the next temperature.
        const double f = std::exp((Eg0 / Vtm0 - Eg / Vtm + x[k.XTI] * std::log(Tk / Tnom)) / N);
        js *= f, jssw *= f;
    }

    // 4. Junction capacitances at T.
    const double dT = T - (Tnom - 273.15);
    // A capacitance whose linear factor would turn negative is cut to zero: with tc = -0.02 and dT
    // = 100 the factor is 1 - 2 = -1, so the result is 0.
    const auto capacitance = [dT](double c, double tc) { return 1 + tc * dT < 0 ? 0.0 : c * (1 + tc * dT); };
    const double cj = capacitance(x[k.CJ], x[k.TCJ]), cjsw = capacitance(x[k.CJSW], x[k.TCJSW]);
    const double cjswg = capacitance(Or(x, k.CJSWG, x[k.CJSW]), x[k.TCJSWG]);
    // PB and PBSW are raised to at least 0.1 before the temperature shift, and the shifted values
    // are held at 0.01 or above, so a large coefficient cannot make a potential zero or negative.
    // With PB = 0.8, TPB = 0.01 and dT = 100 the shift gives -0.2, and s.pb becomes 0.01.
    const double pb = std::max(x[k.PB], 0.1), pbsw = std::max(x[k.PBSW], 0.1);
    const double pbswg = IsGiven(x[k.PBSWG]) ? x[k.PBSWG] : pbsw;
    s.pb = std::max(pb - x[k.TPB] * dT, 0.01);
    s.pbsw = pbsw - x[k.TPBSW] * dT;
    if (s.pbsw <= 0.01) s.pbsw = 0.01;
    s.pbswg = pbswg - x[k.TPBSWG] * dT;
    if (s.pbswg <= 0.01) s.pbswg = 0.01;

    // 5. Instance junction values.
    const double vt = Tk * kBoltzmannOverQ;
    // The critical voltage uses a fixed current of 1e-14 rather than IsS or IsD, so both junctions
    // share it; at 27 degrees it is 0.02586 * ln(1.83e12), about 0.73 V.
    m.vcritS = m.vcritD = vt * std::log(vt / (std::sqrt(2.0) * 1e-14));
    // A nonzero CBD or CBS is a total capacitance and is taken without temperature scaling;
    // otherwise the scaled density is multiplied by the area.
    m.Cbd = x[k.CBD] != 0 ? x[k.CBD] : cj * m.AD;
    m.Cbs = x[k.CBS] != 0 ? x[k.CBS] : cj * m.AS;
    // The 1e-14 applies only when neither area nor perimeter is given. With an area but zero
    // densities the current is 0, which step 15 has to allow for.
    m.IsS = m.AS > 0 || m.PS > 0 ? m.AS * js + m.PS * jssw : 1e-14;
    m.IsD = m.AD > 0 || m.PD > 0 ? m.AD * js + m.PD * jssw : 1e-14;
    m.vbs1 = m.vgs1 = m.vds1 = m.vbs2 = m.vgs2 = m.vds2 = 0;

    // 6. Effective sizes.
    const double L = m.L, W = m.W, M = m.M;
    const double Ln = std::pow(L, x[k.LLN]), Wn = std::pow(W, x[k.LWN]);
    s.dl = x[k.LINT] + x[k.LL] / Ln + x[k.LW] / Wn + x[k.LWL] / (Ln * Wn);
    s.dlc = x[k.DLC] + LLC / Ln + LWC / Wn + LWLC / (Ln * Wn);
    const double Lw = std::pow(L, x[k.WLN]), Ww = std::pow(W, x[k.WWN]);
    s.dw = x[k.WINT] + x[k.WL] / Lw + x[k.WW] / Ww + x[k.WWL] / (Lw * Ww);
    s.dwc = x[k.DWC] + WLC / Lw + WWC / Ww + WWLC / (Lw * Ww);
    s.Leff = L - 2 * s.dl;
    s.LeffCV = L - 2 * s.dlc;
    // W is the width of all M devices together, so the loss at two edges counts M times: W = 40u,
    // M = 4 and dw = 0.05u give 39.6u. Step 16 divides by M again to get the width of one device.
    s.Weff = W - 2 * s.dw * M;
    s.WeffCV = W - 2 * s.dwc * M;
    // These four checks come before the sizes are used as divisors, and a nonzero result ends the
    // preparation at once.
    if (int e = CheckEffectiveWidth(m.owning_part, s.Weff)) return e;
    if (int e = CheckEffectiveLength(m.owning_part, s.Leff)) return e;
    if (int e = CheckEffectiveWidthCV(m.owning_part, s.WeffCV)) return e;
    if (int e = CheckEffectiveLengthCV(m.owning_part, s.LeffCV)) return e;
    // Of each perimeter, the length Weff along the gate is gate-edge sidewall and the rest
    // field sidewall; a perimeter shorter than Weff is gate edge throughout.
    const auto sidewalls = [&](double perimeter, double& field, double& gate) {
        const double edge = std::min(perimeter, s.Weff);
        field = cjsw * (perimeter - edge);
        gate = cjswg * edge;
    };
    // With PD = 12u and Weff = 10u, 2u is charged at cjsw and 10u at cjswg. The field part goes to
    // the instance and the gate part to its BSIM3 values.
    sidewalls(m.PD, m.Cbdsw, v.cbdswg);
    sidewalls(m.PS, m.Cbssw, v.cbsswg);

    // 7. Binning.
    const double Leff = s.Leff, Weff = s.Weff;
    const bool micron = x[k.BINUNIT] == 1;
    // With BINUNIT at 1 the size terms are per micrometre: a Leff of 0.5u gives iL = 2, where
    // otherwise it is 2e6. The product term then needs 1e-12, one 1e-6 for each dimension.
    const double iL = (micron ? 1e-6 : 1.0) / Leff, iW = (micron ? 1e-6 : 1.0) / Weff;
    const double iLW = (micron ? 1e-12 : 1.0) / (Leff * Weff);
    auto& p = s.p;
    // Each place of p is rewritten from the model here. The steps below change p in place (U0, UA,
    // ACDE and others), and without this rewrite those changes would pile up from one update to
    // the next, since s starts as a copy of the last record.
    for (int j = 0; j < Bsim3Bin::kCount; ++j) {
        const int i = k.*kGroups[j];
        const bool swapped = i == k.VFB;
        const double base = x[i];
        const double lx = x[i + 1], wx = swapped ? x[i + 3] : x[i + 2], px = swapped ? x[i + 2] : x[i + 3];
        // A missing base stays marked as missing whatever its size terms are, so the tests below
        // can still supply a default.
        p[j] = IsGiven(base) ? base + lx * iL + wx * iW + px * iLW : ParamNotGiven;
    }
    // These flags are read from the model, not from p, because p is about to receive defaults and
    // could no longer tell a given value from a supplied one.
    const bool nch_given = IsGiven(x[k.NCH]), ngate_given = IsGiven(x[k.NGATE]);
    const bool k1_given = IsGiven(x[k.K1]), k2_given = IsGiven(x[k.K2]);
    const bool gamma1_given = IsGiven(x[k.GAMMA1]), gamma2_given = IsGiven(x[k.GAMMA2]);
    const bool vbx_given = IsGiven(x[k.VBX]), vth0_given = IsGiven(x[k.VTH0]);
    const bool nsub_given = IsGiven(x[k.NSUB]), xt_given = IsGiven(x[k.XT]), vbm_given = IsGiven(x[k.VBM]);
    const bool vfb_given = IsGiven(x[k.VFB]);
    if (!nch_given) p[Bsim3Bin::NCH] = 1.7e17;
    else if (p[Bsim3Bin::NCH] > 1e20) p[Bsim3Bin::NCH] *= 1e-6;
    x[kBsim3NgateGivenSlot] = ngate_given ? 1 : 0;
    if (!ngate_given) p[Bsim3Bin::NGATE] = 0;
    // Zero only keeps the arithmetic defined here; steps 11 and 12 decide by the flags above
    // whether to derive a value.
    for (int i : {Bsim3Bin::K1, Bsim3Bin::K2, Bsim3Bin::GAMMA1, Bsim3Bin::GAMMA2, Bsim3Bin::VBX})
        if (!IsGiven(p[i])) p[i] = 0;
    if (!nsub_given) p[Bsim3Bin::NSUB] = 6e16;
    if (!vbm_given) p[Bsim3Bin::VBM] = -3;
    if (!xt_given) p[Bsim3Bin::XT] = 1.55e-7;
    if (!IsGiven(p[Bsim3Bin::CF])) p[Bsim3Bin::CF] = 0;
    s.abulkCVfactor = 1 + std::pow(p[Bsim3Bin::CLC] / Leff, p[Bsim3Bin::CLE]);

    // 8. Mobility, velocity and resistance at T.
    const double ratio = Tk / Tnom;
    s.temp_ratio = ratio - 1;
    p[Bsim3Bin::UA] += p[Bsim3Bin::UA1] * (ratio - 1);
    p[Bsim3Bin::UB] += p[Bsim3Bin::UB1] * (ratio - 1);
    p[Bsim3Bin::UC] += p[Bsim3Bin::UC1] * (ratio - 1);
    // A mobility above 1 is taken to be in square centimetres and converted to square metres: 670
    // becomes 0.067. This has to come before u0temp is formed.
    if (p[Bsim3Bin::U0] > 1) p[Bsim3Bin::U0] *= 1e-4;
    s.u0temp = p[Bsim3Bin::U0] * std::pow(ratio, p[Bsim3Bin::UTE]);
    s.vsattemp = p[Bsim3Bin::VSAT] - p[Bsim3Bin::AT] * (ratio - 1);
    // The width enters in micrometres: RDSW = 500 at Tnom, with Weff = 10u and WR = 1, gives 50.
    s.rds0 = (p[Bsim3Bin::RDSW] + p[Bsim3Bin::PRT] * (ratio - 1)) / std::pow(Weff * 1e6, p[Bsim3Bin::WR]);

    // 9. Errors before the full check.
    if (ngate_given && !(p[Bsim3Bin::NGATE] > 0)) {
        Report(m, kMsgNgateNotPositive, p[Bsim3Bin::NGATE]);
        return kMsgReported;
    }
    if (!(p[Bsim3Bin::PSCBE2] > 0)) {
        Report(m, kMsgPscbe2NotPositive, p[Bsim3Bin::PSCBE2]);
        return kMsgReported;
    }
    // The check must stand here: it needs the sizes, binned values, u0temp and vsattemp from
    // above, and it may zero a negative CGDO, CGSO or CGBO, which step 10 reads next.
    if (CheckBsim3Parameters(m, model, s)) return kMsgReported;

    // 10. Overlap capacitances and the NQS time constant.
    const double cox = x[kBsim3CoxSlot];
    if (!AcOperatingPointSolved) {
        s.cgdo = (x[k.CGDO] + p[Bsim3Bin::CF]) * s.WeffCV;
        s.cgso = (x[k.CGSO] + p[Bsim3Bin::CF]) * s.WeffCV;
        s.cgbo = x[k.CGBO] * s.LeffCV;
        s.tconst = s.u0temp * p[Bsim3Bin::ELM] / (cox * s.WeffCV * s.LeffCV * s.LeffCV);
        m.mode = 1;
    }

    // 11. Doping and threshold constants.
    double nch = p[Bsim3Bin::NCH];
    if (!nch_given && gamma1_given) {
        // This inverts the GAMMA1 formula of step 12: 3.021e22 is 1 / (5.753e-12)^2. A zero GAMMA1
        // would give no doping and an undefined logarithm below, so the usual default takes over.
        nch = 3.021e22 * p[Bsim3Bin::GAMMA1] * cox * p[Bsim3Bin::GAMMA1] * cox;
        if (!(nch > 0)) nch = 1.7e17;
        p[Bsim3Bin::NCH] = nch;
    }
    // With nch = 1.7e17 and Tnom at 300.15, phi is 0.05173 * ln(1.7e17 / 1.45e10), about 0.842 V.
    s.phi = 2 * Vtm0 * std::log(nch / ni);
    s.sqrtPhi = GuardedSqrt(&model, s.phi, Tk);
    s.phis3 = s.sqrtPhi * s.phi;
    // The factor 1e6 turns nch into a value per cubic metre. For nch = 1.7e17 and phi = 0.842 the
    // depth comes to about 80 nm.
    s.Xdep0 = std::sqrt(2.07188e-10 / (kCharge * nch * 1e6)) * s.sqrtPhi;
    s.litl = std::sqrt(3 * p[Bsim3Bin::XJ] * tox);
    s.vbi = Vtm0 * std::log(nch * 1e20 / (ni * ni));
    s.cdep0 = std::sqrt(kCharge * 5.1797e-5 * nch / s.phi);
    s.ldeb = std::sqrt(kEpsSi * Vtm0 / (kCharge * nch * 1e6)) / 3;
    // The factor is (nch / 2e16)^-0.25, so nch = 1.7e17 multiplies ACDE by about 0.586.
    p[Bsim3Bin::ACDE] *= std::pow(5e-17 * nch, -0.25);

    // 12. K1 and K2.
    s.k1 = p[Bsim3Bin::K1], s.k2 = p[Bsim3Bin::K2];
    // K1 and K2 are derived from the doping only when both are missing. If one is given, the other
    // gets a fixed value and the doping inputs play no part in either.
    if (!k1_given && !k2_given) {
        double vbx = p[Bsim3Bin::VBX];
        // With the defaults nch = 1.7e17 and XT = 1.55e-7 the product is 3.159, so vbx is 0.842 -
        // 3.159 = -2.317.
        if (!vbx_given) vbx = s.phi - 7.7348e-4 * nch * p[Bsim3Bin::XT] * p[Bsim3Bin::XT];
        // Positive entries of vbx and vbm are flipped, 3 to -3, which keeps phi - vbx and phi -
        // vbm under the roots below from dropping under phi. The flipped vbm is stored because
        // step 13 compares against it.
        if (vbx > 0) vbx = -vbx;
        double vbm = p[Bsim3Bin::VBM];
        if (vbm > 0) vbm = -vbm;
        p[Bsim3Bin::VBX] = vbx, p[Bsim3Bin::VBM] = vbm;
        if (!gamma1_given) p[Bsim3Bin::GAMMA1] = 5.753e-12 * std::sqrt(nch) / cox;
        if (!gamma2_given) p[Bsim3Bin::GAMMA2] = 5.753e-12 * std::sqrt(p[Bsim3Bin::NSUB]) / cox;
        const double T0 = p[Bsim3Bin::GAMMA1] - p[Bsim3Bin::GAMMA2];
        const double T1 = std::sqrt(s.phi - vbx) - s.sqrtPhi;
        const double T2 = std::sqrt(s.phi * (s.phi - vbm)) - s.phi;
        // k2 must come first because k1 is built from it. With phi = 0.842 and vbm = -3 the
        // divisor is 2 * 0.957 - 3 = -1.087, so k2 takes the opposite sign to GAMMA1 - GAMMA2.
        s.k2 = T0 * T1 / (2 * T2 + vbm);
        s.k1 = p[Bsim3Bin::GAMMA2] - 2 * s.k2 * std::sqrt(s.phi - vbm);
    } else {
        if (!k1_given) {
            LogModelWarning(kMsgK1Missing, model);
            s.k1 = 0.53;
        }
        if (!k2_given) {
            LogModelWarning(kMsgK2Missing, model);
            s.k2 = -0.0186;
        }
        // Doping inputs that were given but have no effect on K1 and K2 are each warned about; the
        // order here must follow the message ids.
        const bool given[] = {nsub_given, xt_given, vbx_given, vbm_given, gamma1_given, gamma2_given};
        for (int i = 0; i < 6; ++i)
            if (given[i]) LogModelWarning(kMsgNsubIgnored + i, model);
    }

    // 13. vbsc.
    if (s.k2 < 0) {
        // With k1 = 0.53 and k2 = -0.0186 the squared ratio is about 203, so the raw value is near
        // -182 and the clamp brings it to -30. A k2 of zero or more takes -30 directly and avoids
        // the division.
        s.vbsc = 0.9 * (s.phi - (0.5 * s.k1 / s.k2) * (0.5 * s.k1 / s.k2));
        s.vbsc = std::clamp(s.vbsc, -30.0, -3.0);
    } else {
        s.vbsc = -30;
    }
    // The more negative of the two wins, so a VBM of -40 overrides the -30 limit.
    if (s.vbsc > p[Bsim3Bin::VBM]) s.vbsc = p[Bsim3Bin::VBM];

    // 14. VFB and VTH0.
    s.vth0 = p[Bsim3Bin::VTH0];
    s.vfb = p[Bsim3Bin::VFB];
    // vfb must be settled before vth0, since a missing vth0 is computed from it. When both are
    // missing, vfb is -1, and phi = 0.842 with k1 = 0.53 gives a vth0 of about 0.328 times the
    // type sign. When both are given, neither is changed.
    if (!vfb_given) s.vfb = vth0_given ? type * s.vth0 - s.phi - s.k1 * s.sqrtPhi : -1;
    if (!vth0_given) s.vth0 = type * (s.vfb + s.phi + s.k1 * s.sqrtPhi);

    // 15. Junction limits.
    const double nvtm = N * Vtm, ijth = x[k.IJTH];
    v.vjsm = v.vjdm = 0, v.IsEvjsm = v.IsEvjdm = 0;
    // vjsm is the voltage at which the junction current IsS * (exp(v / nvtm) - 1) reaches IJTH.
    // With IsS = 1e-14, IJTH = 0.1 and N = 1 at 27 degrees it is about 0.774 V. An IJTH or
    // saturation current of zero leaves the limit at 0 and avoids dividing by zero.
    if (m.IsS > 0 && ijth > 0) {
        v.vjsm = nvtm * std::log(ijth / m.IsS + 1);
        v.IsEvjsm = m.IsS * ClampedExp(v.vjsm / nvtm);
    }
    if (m.IsD > 0 && ijth > 0) {
        v.vjdm = nvtm * std::log(ijth / m.IsD + 1);
        v.IsEvjdm = m.IsD * ClampedExp(v.vjdm / nvtm);
    }

    // 16. Remaining constants.
    double toxm = x[k.TOXM];
    if (!(toxm > 0)) toxm = tox;
    s.k1ox = s.k1 * tox / toxm;
    s.k2ox = s.k2 * tox / toxm;
    const double lt0 = std::sqrt(kEpsRatio * tox * s.Xdep0);
    // Gives e + 2e^2 for the exponential e of the argument, with e held at kMinExp for long
    // channels: an argument of -3 gives 0.0498 * 1.0996 = 0.0547.
    const auto short_channel = [](double arg) {
        const double e = arg > -kExpThreshold ? std::exp(arg) : kMinExp;
        return e * (1 + 2 * e);
    };
    s.theta0vb0 = short_channel(-0.5 * p[Bsim3Bin::DSUB] * Leff / lt0);
    s.thetaRout = p[Bsim3Bin::PDIBLC1] * short_channel(-0.5 * p[Bsim3Bin::DROUT] * Leff / lt0) + p[Bsim3Bin::PDIBLC2];

    // The flat-band voltage of the charge models: the threshold at zero bias less its
    // body terms, with the narrow-width terms of the total width.
    const double lt = x[kBsim3Factor1Slot] * std::sqrt(s.Xdep0), v0 = s.vbi - s.phi;
    // Here the floor replaces the whole expression, while short_channel applies it to the
    // exponential alone.
    const auto short_channel_or_floor = [](double arg) {
        return arg > -kExpThreshold ? std::exp(arg) * (1 + 2 * std::exp(arg)) : kMinExp;
    };
    const double narrow = p[Bsim3Bin::DVT0W] * short_channel_or_floor(-0.5 * p[Bsim3Bin::DVT1W] * s.Weff * Leff / lt) * v0;
    const double short_ch = p[Bsim3Bin::DVT0] * short_channel_or_floor(-0.5 * p[Bsim3Bin::DVT1] * Leff / lt) * v0;
    const double k3_term = p[Bsim3Bin::K3] * tox * s.phi / (s.Weff + p[Bsim3Bin::W0]);
    const double temp_terms = s.k1ox * (std::sqrt(1 + p[Bsim3Bin::NLX] / Leff) - 1) * s.sqrtPhi +
                              (p[Bsim3Bin::KT1] + p[Bsim3Bin::KT1L] / Leff) * s.temp_ratio;
    s.vfbzb = type * s.vth0 - narrow - short_ch + k3_term + temp_terms - s.phi - s.k1 * s.sqrtPhi;

    // The load's bias-independent factors, in the load's order of operations.
    const double weff = s.Weff / M;
    s.dvt1_arg = -0.5 * p[Bsim3Bin::DVT1] * Leff;
    s.dvt1w_arg = -0.5 * p[Bsim3Bin::DVT1W] * weff * Leff;
    s.v0 = v0;
    s.nlx_term = s.k1ox * (std::sqrt(1 + p[Bsim3Bin::NLX] / Leff) - 1) * s.sqrtPhi;
    s.kt1_term = p[Bsim3Bin::KT1] + p[Bsim3Bin::KT1L] / Leff;
    s.k3_width = tox * s.phi / (weff + p[Bsim3Bin::W0]);
    s.b0_term = p[Bsim3Bin::B0] / (weff + p[Bsim3Bin::B1]);
    s.poly_scale = 1e6 * kCharge * kEpsSi * p[Bsim3Bin::NGATE] / (cox * cox);
    s.pscbe1_litl = p[Bsim3Bin::PSCBE1] * s.litl;
    s.alpha_term = (p[Bsim3Bin::ALPHA0] + p[Bsim3Bin::ALPHA1] * Leff) / Leff;
    // A zero divisor gives 0 instead of infinity; thetaRout, for one, is 0 when PDIBLC1 and
    // PDIBLC2 both are.
    const auto reciprocal = [](double d) { return d != 0 ? 1.0 / d : 0.0; };
    s.weff_device = weff;
    s.inv_cox = reciprocal(cox), s.inv_tox = reciprocal(tox), s.inv_leff = reciprocal(Leff);
    s.inv_theta_rout = reciprocal(s.thetaRout), s.inv_pscbe2 = reciprocal(p[Bsim3Bin::PSCBE2]);
    s.esat_factor = s.u0temp != 0 ? 2 * s.vsattemp / s.u0temp : 0.0;
    s.drive_slope = Vtm * s.cdep0 != 0 ? -cox / (Vtm * s.cdep0) : 0.0;
    // A quotient of pscbe1_litl or BETA0 by a voltage below its bound would exceed 34, the
    // exponent limit.
    s.pscbe1_bound = s.pscbe1_litl / kExpThreshold, s.beta0_bound = p[Bsim3Bin::BETA0] / kExpThreshold;
    s.inv_1e8_tox = reciprocal(1e8 * tox), s.inv_2e8_tox = reciprocal(2e8 * tox);
    const double moin = p[Bsim3Bin::MOIN];
    // For a k1ox of zero or less, 0.25 replaces its square, as if k1ox were 0.5, so the divisor
    // does not vanish with k1ox.
    s.inv_delta_phi_denominator = reciprocal(s.k1ox <= 0 ? 0.25 * moin * Vtm : moin * Vtm * s.k1ox * s.k1ox);
    return 0;
}

}  // namespace

// Runs through its whole list instead of stopping at the first fault, so one run reports
// everything wrong with an instance. Errors set failed and make the result kMsgReported; warnings
// only write a message. Some values are also corrected in place, in the size record or in the
// model.
int CheckBsim3Parameters(MosfetInstance& m, ModelParams& model, Bsim3SizeParams& s) {
    double* x = ModelReals(model);
    const Bsim3Slots& k = Bsim3Slot();
    auto& p = s.p;
    bool failed = false;
    const auto error = [&](bool condition, int id, double value) {
        if (!condition) return;
        Report(m, id, value);
        failed = true;
    };
    const auto error_plain = [&](bool condition, int id) {
        if (!condition) return;
        ReportPlain(m, id);
        failed = true;
    };
    const auto warn = [&](bool condition, int id, double value) {
        if (condition) Report(m, id, value);
    };
    const double toxm = IsGiven(x[k.TOXM]) ? x[k.TOXM] : x[k.TOX];
    // NLX below -Leff would make 1 + NLX / Leff negative under the square root in step 16.
    error(p[Bsim3Bin::NLX] < -s.Leff, 14500, p[Bsim3Bin::NLX]);
    error(x[k.TOX] <= 0, 14501, x[k.TOX]);
    error(toxm <= 0, 14552, toxm);
    error(p[Bsim3Bin::NCH] <= 0, 14502, p[Bsim3Bin::NCH]);
    error(p[Bsim3Bin::NSUB] <= 0, 14503, p[Bsim3Bin::NSUB]);
    error(p[Bsim3Bin::NGATE] > 1e25, 14505, p[Bsim3Bin::NGATE]);
    error(p[Bsim3Bin::XJ] <= 0, 14506, p[Bsim3Bin::XJ]);
    error(p[Bsim3Bin::DVT1] < 0, 14507, p[Bsim3Bin::DVT1]);
    error(p[Bsim3Bin::DVT1W] < 0, 14508, p[Bsim3Bin::DVT1W]);
    // Weff + W0 is the divisor of the K3 term, so the one value that makes it zero is refused.
    error_plain(p[Bsim3Bin::W0] == -s.Weff, 14509);
    error(p[Bsim3Bin::DSUB] < 0, 14510, p[Bsim3Bin::DSUB]);
    error_plain(p[Bsim3Bin::B1] == -s.Weff, 14511);
    error(s.u0temp <= 0, 14512, s.u0temp);
    error(p[Bsim3Bin::DELTA] < 0, 14513, p[Bsim3Bin::DELTA]);
    error(s.vsattemp <= 0, 14514, s.vsattemp);
    error(p[Bsim3Bin::PCLM] <= 0, 14515, p[Bsim3Bin::PCLM]);
    error(p[Bsim3Bin::DROUT] < 0, 14516, p[Bsim3Bin::DROUT]);
    warn(p[Bsim3Bin::NOFF] < 0.1, 14553, p[Bsim3Bin::NOFF]);
    error(p[Bsim3Bin::NOFF] > 4, 14554, p[Bsim3Bin::NOFF]);
    error(p[Bsim3Bin::VOFFCV] < -0.5, 14555, p[Bsim3Bin::VOFFCV]);
    error(p[Bsim3Bin::VOFFCV] > 0.5, 14556, p[Bsim3Bin::VOFFCV]);
    error(x[k.IJTH] < 0, 14561, x[k.IJTH]);
    error(p[Bsim3Bin::CLC] < 0, 14519, p[Bsim3Bin::CLC]);
    error(p[Bsim3Bin::MOIN] < 5, 14557, p[Bsim3Bin::MOIN]);
    error(p[Bsim3Bin::MOIN] > 25, 14558, p[Bsim3Bin::MOIN]);
    // The limits on ACDE apply only when CAPMOD is 3.
    const bool capmod3 = x[k.CAPMOD] == 3;
    error(capmod3 && p[Bsim3Bin::ACDE] < 0.4, 14559, p[Bsim3Bin::ACDE]);
    error(capmod3 && p[Bsim3Bin::ACDE] > 1.6, 14560, p[Bsim3Bin::ACDE]);

    // This switch also governs the corrections inside the block: unless PARAMCHK is 1, A1, A2,
    // RDSW and rds0 stay as they came.
    if (x[k.PARAMCHK] == 1) {
        warn(s.Leff <= 5e-8, 14520, s.Leff);
        warn(s.LeffCV <= 5e-8, 14521, s.LeffCV);
        warn(s.Weff <= 1e-7, 14522, s.Weff);
        warn(s.WeffCV <= 1e-7, 14523, s.WeffCV);
        warn(p[Bsim3Bin::NLX] < 0, 14524, p[Bsim3Bin::NLX]);
        warn(x[k.TOX] < 1e-9, 14525, x[k.TOX]);
        if (p[Bsim3Bin::NCH] <= 1e15) warn(true, 14526, p[Bsim3Bin::NCH]);
        else warn(p[Bsim3Bin::NCH] >= 1e21, 14527, p[Bsim3Bin::NCH]);
        if (p[Bsim3Bin::NSUB] <= 1e14) warn(true, 14528, p[Bsim3Bin::NSUB]);
        else warn(p[Bsim3Bin::NSUB] >= 1e21, 14529, p[Bsim3Bin::NSUB]);
        warn(p[Bsim3Bin::NGATE] > 0 && p[Bsim3Bin::NGATE] <= 1e18, 14530, p[Bsim3Bin::NGATE]);
        warn(p[Bsim3Bin::DVT0] < 0, 14531, p[Bsim3Bin::DVT0]);
        // Warns when W0 + Weff lies within 0.1u of zero on either side, where the K3 term grows
        // steeply.
        if (std::fabs(1e-6 / (p[Bsim3Bin::W0] + s.Weff)) > 10) ReportPlain(m, 14532);
        warn(p[Bsim3Bin::NFACTOR] < 0, 14533, p[Bsim3Bin::NFACTOR]);
        warn(p[Bsim3Bin::CDSC] < 0, 14534, p[Bsim3Bin::CDSC]);
        warn(p[Bsim3Bin::CDSCD] < 0, 14535, p[Bsim3Bin::CDSCD]);
        warn(p[Bsim3Bin::ETA0] < 0, 14537, p[Bsim3Bin::ETA0]);
        if (std::fabs(1e-6 / (p[Bsim3Bin::B1] + s.Weff)) > 10) ReportPlain(m, 14562);
        if (p[Bsim3Bin::A2] < 0.01) {
            warn(true, 14538, p[Bsim3Bin::A2]);
            p[Bsim3Bin::A2] = 0.01;
        } else if (p[Bsim3Bin::A2] > 1) {
            warn(true, 14539, p[Bsim3Bin::A2]);
            // An A2 above 1 also clears A1, whereas one below 0.01 is only raised.
            p[Bsim3Bin::A2] = 1, p[Bsim3Bin::A1] = 0;
        }
        if (p[Bsim3Bin::RDSW] < 0) {
            warn(true, 14540, p[Bsim3Bin::RDSW]);
            // rds0 was already computed from RDSW in step 8, so it has to be cleared along with
            // it.
            p[Bsim3Bin::RDSW] = 0, s.rds0 = 0;
        } else if (s.rds0 > 0 && s.rds0 < 0.001) {
            warn(true, 14541, s.rds0);
            s.rds0 = 0;
        }
        warn(s.vsattemp < 1e3, 14542, s.vsattemp);
        warn(p[Bsim3Bin::PDIBLC1] < 0, 14543, p[Bsim3Bin::PDIBLC1]);
        warn(p[Bsim3Bin::PDIBLC2] < 0, 14544, p[Bsim3Bin::PDIBLC2]);
    }
    // These are the model's own values, so the correction reaches every instance of the model: the
    // first one reports a negative value, and later ones find 0. It does not depend on PARAMCHK.
    for (auto [slot, id] : {std::pair{k.CGDO, 14545}, {k.CGSO, 14546}, {k.CGBO, 14563}})
        if (x[slot] < 0) {
            Report(m, id, x[slot]);
            x[slot] = 0;
        }
    return failed ? kMsgReported : 0;
}

namespace {

// The size-dependent records of one temperature update by the instance's (L, W) bits;
// equal records are shared, which for many instances of few sizes saves most of them.
using SizeRecords = std::map<std::pair<uint64_t, uint64_t>, std::vector<std::shared_ptr<const Bsim3SizeParams>>>;

// Shared compares records byte by byte, which needs a plain copyable type; the size test guards
// against a member narrower than a double bringing in padding, whose stray bytes could make equal
// records differ.
static_assert(std::is_trivially_copyable_v<Bsim3SizeParams> && sizeof(Bsim3SizeParams) % sizeof(double) == 0);

std::shared_ptr<const Bsim3SizeParams> Shared(SizeRecords& records, const MosfetInstance& m,
                                              const Bsim3SizeParams& s) {
    // Keying by bits matches sizes exactly. Equal sizes do not mean equal records, since models
    // differ, so each key holds a list to search. The records are const because several instances
    // may point at one; an update builds a new record instead of altering a shared one.
    auto& same_size = records[{std::bit_cast<uint64_t>(m.L), std::bit_cast<uint64_t>(m.W)}];
    for (const auto& r : same_size)
        if (std::memcmp(r.get(), &s, sizeof s) == 0) return r;
    return same_size.emplace_back(std::make_shared<const Bsim3SizeParams>(s));
}

}  // namespace

// Stops at the first instance that fails and returns its code; devices later in the list then keep
// the values of the previous update. The maps live only for this call, while the records and
// caches live on through the instances' shared pointers.
int UpdateBsim3Instances(double temperature) {
    ModelWarningsWritten = false;
    SizeRecords records;
    // Fresh caches, one per size record and model.
    std::map<std::pair<const Bsim3SizeParams*, const ModelParams*>, std::shared_ptr<Bsim3BulkCache>> caches;
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (m->level != 8) continue;
        // The cast relies on each level 8 device in the list having been created as a
        // Bsim3Instance; the pointer refers to values inside that same object, so nothing is
        // allocated.
        if (!m->bsim3) m->bsim3 = &static_cast<Bsim3Instance*>(m)->values;
        // The size-dependent values may change with the values.
        m->bsim3->cbs_size = nullptr;
        m->bsim3->eval_size = nullptr;
        // Created once, for devices with a charge node, and kept over later updates.
        if (m->charge_node != 0 && !m->bsim3->nqs) m->bsim3->nqs = std::make_unique<Bsim3NqsValues>();
        // Worked out from the last values: after an AC operating point the overlap
        // capacitances stay as they were.
        Bsim3SizeParams s = m->bsim3->size ? *m->bsim3->size : Bsim3SizeParams();
        const int e = PrepareInstance(*m, *m->bsim3, s, temperature);
        m->bsim3->size = Shared(records, *m, s);
        // The model is part of the key because instances of two models can share one record when
        // its bytes agree, yet they must not share a cache.
        std::shared_ptr<Bsim3BulkCache>& cache = caches[{m->bsim3->size.get(), m->model}];
        if (!cache) cache = std::make_shared<Bsim3BulkCache>();
        m->bsim3->bulk = cache;
        // Tested only after the record and cache are attached, so even a failed instance has both
        // pointers set.
        if (e) return e;
    }
    return 0;
}

}  // namespace ob7
