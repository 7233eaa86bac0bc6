// Device pass of level 4 (BSIM1): the model's junction values at the device temperature
// (once per model), then per instance the effective sizes, junction currents and
// capacitances, overlap capacitances and the size-dependent parameters.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "sim/devices/bsim12.h"
#include "sim/devices/bsim12_prep.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/mosfet_preparation.h"

namespace ob7 {

namespace {

// A size-dependent parameter P + LP/Leff + WP/Weff (sizes in um) and where it goes.
struct SizeGroup {
    // Null in by_length or by_width means the parameter has no such correction; Bsim12Value reads
    // it as 0.
    const char *value, *by_length, *by_width;
    double Bsim1SizeParams::*field;
};
constexpr SizeGroup kGroups[] = {
    {"VFB", "VFBL", "VFBW", &Bsim1SizeParams::vfb},      {"PHI", "PHIL", "PHIW", &Bsim1SizeParams::phi},
    {"K1", "K1L", "K1W", &Bsim1SizeParams::k1},          {"K2", "K2L", "K2W", &Bsim1SizeParams::k2},
    {"ETA", "LETA", "WETA", &Bsim1SizeParams::eta},      {"X2E", "LX2E", "WX2E", &Bsim1SizeParams::etaB},
    {"X3E", "LX3E", "WX3E", &Bsim1SizeParams::etaD},     {"MUZ", nullptr, nullptr, &Bsim1SizeParams::betaZero},
    {"X2MZ", "LX2MZ", "WX2MZ", &Bsim1SizeParams::betaZeroB}, {"MUS", "LMUS", "WMUS", &Bsim1SizeParams::betaVdd},
    {"X2MS", "LX2MS", "WX2MS", &Bsim1SizeParams::betaVddB},  {"X3MS", "LX3MS", "WX3MS", &Bsim1SizeParams::betaVddD},
    {"U0", "LU0", "WU0", &Bsim1SizeParams::ugs},         {"X2U0", "LX2U0", "WX2U0", &Bsim1SizeParams::ugsB},
    {"U1", "LU1", "WU1", &Bsim1SizeParams::uds},         {"X2U1", "LX2U1", "WX2U1", &Bsim1SizeParams::udsB},
    {"X3U1", "LX3U1", "WX3U1", &Bsim1SizeParams::udsD},  {"N0", "LN0", "WN0", &Bsim1SizeParams::n0},
    {"NB", "LNB", "WNB", &Bsim1SizeParams::nB},          {"ND", "LND", "WND", &Bsim1SizeParams::nD},
};

double Value(const ModelParams& model, const char* name) { return Bsim12Value(model, name); }

// Needs Leff, Weff and a nonzero cox, so it runs only after PrepareBsim12Instance has returned 0.
// The fields first take the plain sums from kGroups and are then bounded and scaled in place, so
// the order of the steps below matters.
void SizeDependentValues(MosfetInstance& m, const ModelParams& model, const Bsim12ModelAtTemperature& mt) {
    Bsim1SizeParams& s = *Level45(m).bsim1;
    // Width corrections go by the width of one parallel device: Weff = 20 um with M = 2 divides WP
    // by 10, while the current factor cw below uses the full 20.
    const double leff = m.Leff * 1e6, weff = m.Weff * 1e6, unit_weff = weff / m.M;
    for (const SizeGroup& g : kGroups)
        s.*g.field = Value(model, g.value) + Value(model, g.by_length) / leff + Value(model, g.by_width) / unit_weff;
    s.phi = std::max(s.phi, 0.1);
    // A negative value becomes tiny instead of zero, so the square of k1 is 1e-100 and its inverse
    // stays finite; an exact 0 is left alone and handled below.
    if (s.k1 < 0) s.k1 = 1e-50;
    if (s.k2 < 0) s.k2 = 1e-50;
    // Turns mobilities into current factors: 600 cm^2/Vs with cox = 1.73e-7 F/cm^2 and W/L = 10
    // gives about 1.04e-3 A/V^2.
    const double cw = mt.cox * weff / leff;
    for (double Bsim1SizeParams::*beta : {&Bsim1SizeParams::betaZero, &Bsim1SizeParams::betaZeroB,
                                          &Bsim1SizeParams::betaVdd, &Bsim1SizeParams::betaVddB,
                                          &Bsim1SizeParams::betaVddD})
        s.*beta *= cw;
    // Beta continues as a line with this slope above VDD; a negative slope would take it below
    // zero at a large vds.
    s.betaVddD = std::max(s.betaVddD, 0.0);
    s.uds /= leff, s.udsB /= leff, s.udsD /= leff;
    s.vdd = Value(model, "VDD");
    s.xpart = Value(model, "XPART");
    s.vt = mt.vt;
    // The factor 1e4 takes cox to F/m^2, matching sizes in metres, so the product is in farads.
    s.coxWL = mt.cox * 1e4 * m.Weff * m.Leff;
    const double k1_squared = s.k1 * s.k1;
    // (K1 = 0 gives the quotient's infinity without the division's fault, which only a
    // device in depletion raised.)
    s.depletionScale = s.coxWL * k1_squared / 2;
    s.inverseK1Squared = k1_squared != 0 ? 1.0 / k1_squared : std::numeric_limits<double>::infinity();
    // These are the constants of sums of the form constant + slope * vbs in EvaluateBsim1. A
    // constant of -0 would let the sign of a zero vbs show in the sum. Taken last, on the scaled
    // values the evaluation reads.
    s.zero_vbs_one_key = NoNegativeZero({s.eta, s.betaZero, s.betaVdd, s.uds, s.n0});
}

}  // namespace

int UpdateBsim1Instances(double t) {
    // Local to the call, so each pass brings a model to temperature afresh, once, however many
    // instances share it.
    Bsim12ModelsDone models(kBsim1PolaritySlot, kBsim1DeviceTempSlot);
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (m->level != 4) continue;
        ModelParams& model = *m->model;
        const Bsim12ModelAtTemperature& mt = models.Of(model, t);
        std::shared_ptr<Bsim1SizeParams>& values = Level45(*m).bsim1;
        if (!values) values = std::make_shared<Bsim1SizeParams>();
        // An error ends the pass at once, leaving this instance unfinished and later ones
        // untouched.
        if (int error = PrepareBsim12Instance(*m, model, mt)) return error;

        SizeDependentValues(*m, model, mt);
        // The saved terms are matched by vbs alone, so ones made from the former parameters would
        // still be taken as valid after a temperature change.
        values->body_seen = {}, values->quadratic_seen = {};
        const Bsim1SizeParams& s = *values;
        // The threshold of EvaluateBsim1 at vbs = 0 and vds = 0. With vfb = -0.8, phi = 0.7, k1 =
        // 0.6 and k2 = 0.05 it is -0.8 + 0.7 + 0.502 - 0.035 = 0.367 V.
        FinishBsim12Instance(*m, s.vfb + s.phi + s.k1 * GuardedSqrt(m->model, s.phi, mt.td) - s.k2 * s.phi);
    }
    return 0;
}

}  // namespace ob7
