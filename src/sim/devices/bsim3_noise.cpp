// BSIM3 noise sources at the operating point: thermal noise of the series resistances
// and of the channel, and flicker noise of the channel, by NOIMOD. NOIMOD 1 and 3 take
// the channel's thermal noise from its conductances (8kT/3 (gm + gds + gmbs)), 2 and 4
// from its inversion charge (4kT ueff |Qinv| / (Leff^2 + ueff |Qinv| Rds)); NOIMOD 1 and
// 4 take the flicker noise as KF Id^AF / (f^EF Cox Leff^2), 2 and 3 from the oxide trap
// densities NOIA, NOIB and NOIC: the strong-inversion value from the effective drive and
// Vds, in parallel with the weak-inversion one.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sim/devices/bsim3.h"
#include "sim/devices/bsim3_slots.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/mosfet_instance_defaults.h"
#include "sim/engine/noise_sources.h"

namespace ob7 {

namespace {

constexpr double kMinLog = 1e-38;
constexpr double kEvPerKelvin = 8.62e-5;

// The flicker noise (A^2/Hz) of the trap-density form in strong inversion, from the
// effective drive and Vds of the last evaluation; vds is the magnitude of the device's.
// The current and Weff are those of all M devices together, which the sum of M devices'
// noise powers comes to.
double StrongInversionFlicker(const MosfetInstance& m, const Bsim3Values& v, const double* x, double vds, double f,
                              double T) {
    const Bsim3Slots& k = Bsim3Slot();
    const Bsim3SizeParams& s = *v.size;
    const double q = kNoiseElectronCharge, cox = x[kBsim3CoxSlot], leff = s.Leff, weff = s.Weff;
    const double noia = x[k.NOIA], noib = x[k.NOIB], noic = x[k.NOIC];
    const double cd = std::fabs(m.cd);
    double del_clm = 0;
    if (x[k.EM] > 0) {
        const double esat = 2 * s.vsattemp / v.ueff;
        del_clm = s.litl * std::log(std::max(((vds - v.vdseff) / s.litl + x[k.EM]) / esat, kMinLog));
    }
    const double ef = std::pow(f, x[k.EF]);
    const double t1 = q * q * kEvPerKelvin * cd * T * v.ueff;
    const double t2 = 1e8 * ef * v.abulk * cox * leff * leff;
    const double n0 = cox * v.vgsteff / q;
    const double nl = cox * v.vgsteff * (1 - v.abulk / (v.vgsteff + 2 * x[kBsim3VtmSlot]) * v.vdseff) / q;
    const double t3 = noia * std::log(std::max((n0 + 2e14) / (nl + 2e14), kMinLog));
    const double t4 = noib * (n0 - nl);
    const double t5 = noic * 0.5 * (n0 * n0 - nl * nl);
    const double t6 = kEvPerKelvin * T * cd * cd;
    const double t7 = 1e8 * ef * leff * leff * weff;
    const double t8 = noia + noib * nl + noic * nl * nl;
    const double t9 = (nl + 2e14) * (nl + 2e14);
    return t1 / t2 * (t3 + t4 + t5) + t6 / t7 * del_clm * t8 / t9;
}

void AddBsim3Noise(const MosfetInstance& m, double f) {
    const Bsim3Values& v = *m.bsim3;
    const Bsim3SizeParams& s = *v.size;
    const double* x = ModelReals(*m.model);
    const Bsim3Slots& k = Bsim3Slot();
    const double T = x[kBsim3DeviceTempSlot] + kZeroCelsius;
    const double four_kt = 4 * kNoiseBoltzmann * T;
    for (auto [inner, outer, g] : {std::tuple{m.drain_i, m.drain, m.gdrain}, {m.source_i, m.source, m.gsource},
                                   {m.gate_i, m.gate, m.ggate}, {m.bulk_i, m.bulk, m.gbulk}})
        AddNoiseSource(inner, outer, std::sqrt(four_kt * g));

    const int noimod = static_cast<int>(x[k.NOIMOD]);
    const double leff = s.Leff, cox = x[kBsim3CoxSlot];
    // The charge form is limited by the source-drain resistance in series.
    const double thermal = noimod == 2 || noimod == 4
                               ? four_kt * std::fabs(v.ueff * v.qinv) /
                                     (leff * leff + std::fabs(v.ueff) * std::fabs(v.qinv) * v.rds)
                               : four_kt * 2.0 / 3.0 * std::fabs(m.gm + m.gds + m.gmbs);
    double flicker;
    if (noimod == 2 || noimod == 3) {
        // The strong-inversion value in parallel with the weak-inversion one.
        const double strong = StrongInversionFlicker(m, v, x, std::fabs(m.vds), f, T);
        const double weak = x[k.NOIA] * kEvPerKelvin * T /
                            (s.Weff * leff * std::pow(f, x[k.EF]) * 4e36) * m.cd * m.cd;
        flicker = weak + strong > 0 ? strong * weak / (weak + strong) : 0.0;
    } else {
        flicker = x[k.KF] * std::exp(x[k.AF] * std::log(std::max(std::fabs(m.cd), kMinLog))) /
                  (std::pow(f, x[k.EF]) * leff * leff * cox);
    }
    AddNoiseSource(m.drain_i, m.source_i, std::sqrt(thermal + flicker));
}

}  // namespace

int AddBsim3NoiseSources(double frequency) {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList))
        if (m->level == 8 && m->bsim3) AddBsim3Noise(*m, frequency);
    return 0;
}

}  // namespace ob7
