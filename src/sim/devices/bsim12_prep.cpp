// The device-pass steps levels 4 and 5 share.

#include "sim/devices/bsim12_prep.h"

#include <algorithm>
#include <cmath>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/devices/bsim12.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet_preparation.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

constexpr double kBoltzmannOverCharge = 8.617086918058125e-5;
constexpr double kReference = 300.15;
constexpr double kEpsOxCm = 3.453e-13;  // F/cm
enum : int { kMsgToxNotPositive = 13662 };

// Band gap in eV at t in kelvin; at 300.15 K it comes to about 1.115.
double BandGap(double t) { return 1.16 - 7.02e-4 * t * t / (t + 1108); }

double Value(const ModelParams& model, const char* name) { return Bsim12Value(model, name); }
int Slot(const ModelParams& model, const char* name) { return FindModelParam(model.modelType, name); }

// Rewrites the model's own parameter slots as well as returning the shared values. IS and JS are
// multiplied in place, so a second call in the same pass would scale them twice;
// Bsim12ModelsDone::Of keeps it to one.
Bsim12ModelAtTemperature UpdateModel(ModelParams& model, double t, int polarity_slot, int temperature_slot) {
    double* x = ModelReals(model);
    const bool pmos = model.modelType == kModelPmos4 || model.modelType == kModelPmos5;
    x[polarity_slot] = pmos ? -1.0 : 1.0;
    const double device_t = ModelDeviceTemperature(model, Slot(model, "T_MEASURED"), t);
    x[temperature_slot] = device_t;
    const double td = device_t + kKelvin, tn = x[Slot(model, "T_MEASURED")] + kKelvin;
    const double vt = kBoltzmannOverCharge * td, vtn = kBoltzmannOverCharge * tn;
    const double fact1 = tn / kReference, fact2 = td / kReference;
    const double eg1 = BandGap(tn), eg = BandGap(td);
    // The same expression taken at the measured temperature and, below, at the device temperature;
    // AdjustJunctionForTemperature needs both to move the junction potentials from one to the
    // other.
    const double pbfact1 =
        -2 * vtn * (1.5 * std::log(fact1) + kElectronCharge * (1.3454442398941469e20 - eg1 / (2 * kBoltzmann * tn)));
    const double pbfact =
        -2 * vt * (1.5 * std::log(fact2) + kElectronCharge * (1.3454442398941469e20 - eg / (2 * kBoltzmann * td)));

    // Equal temperatures give an exponent of 0 and leave the currents as they are. From 300.15 K
    // to 310.15 K the exponent is about 43.11 - 41.62 = 1.49, so IS and JS grow about 4.4 times.
    // The clamp keeps exp finite at extreme temperatures.
    const double f = std::exp(std::clamp(eg1 / vtn - eg / vt, -350.0, 350.0));
    x[Slot(model, "IS")] *= f;
    x[Slot(model, "JS")] *= f;
    for (const char* name : {"PB", "PBSW"}) x[Slot(model, name)] = std::max(x[Slot(model, name)], 0.1);
    // The depletion charge divides by 1 - grading.
    for (const char* name : {"MJ", "MJSW"}) AvoidUnity(x[Slot(model, name)]);

    Bsim12ModelAtTemperature r;
    r.vt = vt;
    r.td = td;
    const JunctionTemperatureSlots slots = {Slot(model, "PB"),  Slot(model, "PBSW"), Slot(model, "CBD"),
                                            Slot(model, "CBS"), Slot(model, "CJ"),   Slot(model, "CJSW"),
                                            Slot(model, "MJ"),  Slot(model, "MJSW")};
    // Runs after the floors and AvoidUnity above, so it starts from bounded potentials and
    // gradings.
    AdjustJunctionForTemperature(x, &r.cj, kReference, tn, td, &r.cjsw, slots, pbfact, pbfact1, fact1);
    const double tox = Value(model, "TOX");
    // The factor 1e-4 takes TOX from um to cm: 0.02 um is 2e-6 cm and gives about 1.73e-7 F/cm^2.
    // The 0 for a TOX that is not positive is the mark PrepareBsim12Instance turns into an error.
    r.cox = tox > 0 ? kEpsOxCm / (tox * 1e-4) : 0.0;
    return r;
}

// Junction currents, critical voltages and zero-bias capacitances of one instance.
void JunctionValues(MosfetInstance& m, const ModelParams& model, const Bsim12ModelAtTemperature& mt) {
    const double vt = mt.vt, js = Value(model, "JS"), jssw = Value(model, "JSSW"), is = Value(model, "IS");
    // The area-based currents need JS and both areas. If just one area is zero, both junctions
    // fall back to IS.
    if (js != 0 && m.AD != 0 && m.AS != 0) {
        m.vcritD = vt * std::log(vt / (js * m.AD * M_SQRT2));
        m.vcritS = vt * std::log(vt / (js * m.AS * M_SQRT2));
        m.IsD = js * m.AD + jssw * m.PD;
        m.IsS = js * m.AS + jssw * m.PS;
    } else {
        // With vt = 0.02585 V and IS = 1e-14 A this is about 0.73 V.
        m.vcritD = m.vcritS = vt * std::log(vt / (is * M_SQRT2));
        m.IsD = m.IsS = is;
    }
    const double cbd = Value(model, "CBD"), cbs = Value(model, "CBS");
    // A nonzero CBD or CBS replaces the area term only; the sidewall part by perimeter is added in
    // either case.
    m.Cbd = cbd != 0 ? cbd : mt.cj * m.AD;
    m.Cbdsw = mt.cjsw * m.PD;
    m.Cbs = cbs != 0 ? cbs : mt.cj * m.AS;
    m.Cbssw = mt.cjsw * m.PS;
    // The load reads the junction parameters from the same slots.
    const double* x = ModelReals(model);
    const double pb = x[Slot(model, "PB")], pbsw = x[Slot(model, "PBSW")], mj = x[Slot(model, "MJ")],
                 mjsw = x[Slot(model, "MJSW")];
    Bsim12Instance& b = Level45(m);
    // Second-order coefficient of the depletion charge about zero bias: C (1 - v/PB)^-MJ
    // integrates to C v + MJ C v^2 / (2 PB) + ... For MJ = 0.5, C = 1 pF and PB = 0.8 V the area
    // part is 3.125e-13.
    b.qbs_square_term = mj * m.Cbs / (2 * pb) + mjsw * m.Cbssw / (2 * pbsw);
    b.qbd_square_term = mj * m.Cbd / (2 * pb) + mjsw * m.Cbdsw / (2 * pbsw);
}

}  // namespace

double Bsim12Value(const ModelParams& model, const char* name) {
    // A null name stands for a term that does not exist, as in the MUZ row of level 4's size
    // table.
    if (!name) return 0;
    const double v = ModelReals(model)[FindModelParam(model.modelType, name)];
    return IsGiven(v) ? v : 0.0;
}

// The reference points into a vector, so a later call that adds another model may invalidate it.
// Fetch it again for each instance instead of keeping it.
const Bsim12ModelAtTemperature& Bsim12ModelsDone::Of(ModelParams& model, double t) {
    for (const auto& [m, values] : done_)
        if (m == &model) return values;
    done_.emplace_back(&model, UpdateModel(model, t, polarity_slot_, temperature_slot_));
    return done_.back().second;
}

int PrepareBsim12Instance(MosfetInstance& m, const ModelParams& model, const Bsim12ModelAtTemperature& mt) {
    // Checked before anything is computed, since the size-dependent terms scale with cox.
    if (mt.cox == 0) {
        ReportMessage("E", kMsgToxNotPositive);
        return kMsgReported;
    }
    // DW is in um and counts once per parallel device, so W is the total width: W = 20 um, M = 2
    // and DW = 0.5 leave 19 um. DL is taken once, as the length is common.
    m.Weff = m.W - Value(model, "DW") * m.M * 1e-6;
    m.Leff = m.L - Value(model, "DL") * 1e-6;
    m.NVt = mt.vt * Value(model, "N");
    JunctionValues(m, model, mt);
    // One set of overlap capacitances for the transient and AC (the reference takes the drawn W
    // for CGSO and CGDO in its transient load only, and Weff in AC).
    m.CGSOVL = Value(model, "CGSO") * m.Weff;
    m.CGDOVL = Value(model, "CGDO") * m.Weff;
    m.CGBOVL = Value(model, "CGBO") * m.Leff;
    // A channel without positive size has no current to scale: stop here.
    if (int error = CheckEffectiveWidth(m.owning_part, m.Weff)) return error;
    // A return of 0 tells the caller it may go on to terms that divide by Leff and Weff.
    return CheckEffectiveLength(m.owning_part, m.Leff);
}

void FinishBsim12Instance(MosfetInstance& m, double vt0) {
    // Looked up once, on the level 4 NMOS type, and used for whatever model the instance has, so
    // RDS must keep the same slot in both polarities and both levels.
    static const int rds = FindModelParam(kModelNmos4, "RDS");
    m.stamps = MosfetStampsOf(m, ModelReals(*m.model)[rds]);
    // The solver's layout was made for the old number of entries; the flag marks it stale when the
    // kind of stamps changes that number.
    if (m.trail_entries != TrailEntriesOf(m.stamps)) TrailLayoutStale = true;
    m.tVto = vt0;
    m.von = vt0;
    // Once an operating point is solved the mode is kept, while the voltage history below is
    // cleared regardless.
    if (!OperatingPointSolved) m.mode = 1;
    m.vbs1 = m.vgs1 = m.vds1 = m.vbs2 = m.vgs2 = m.vds2 = 0;
}

}  // namespace ob7
