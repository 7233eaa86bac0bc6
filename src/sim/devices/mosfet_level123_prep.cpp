// Model and instance preparation of MOSFET levels 1 to 3: process defaults, unit
// conversions, geometry defaults and the values at the device temperature.

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/mosfet_preparation.h"
#include "sim/devices/shared_by_key.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/integration.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

// Turns the parameters of MOSFET levels 1 to 3 into the values the device equations work with.
// Both stages share the array of slots behind ModelReals: model passes fill defaults, clamp and
// then change units in place, and a device pass later scales some of the same slots to the device
// temperature and derives each instance's values from them. Order matters, because the early
// passes read doping per cm^3 and oxide thickness, while later code finds doping per m^3 and
// capacitance per area in those slots. In-place scaling also means that a repeated step on the
// same values would scale them twice. Junction shapes are shared between devices and live from one
// successful temperature update to the next.
constexpr double kBoltzmannOverCharge = 8.617086918058125e-5;
constexpr double kEpsOx = 3.45314379969e-11;
constexpr double kEpsSil = 1.0359431399069999e-10;
constexpr double kIntrinsicDensity = 1.45e16;  // per m^3
constexpr double kReference = 300.15;

enum : int { kMsgNsubBelowNi = 13661, kMsgToxNotPositive = 13662 };

// Takes kelvin, so callers add kKelvin to Celsius values first. At 300.15 the result is about
// 1.115.
double BandGap(double t) { return 1.16 - 7.02e-4 * t * t / (t + 1108); }

}  // namespace

// --- Model pass ----------------------------------------------------------------------

int PrepareMos123Model(ModelParams& model, double t) {
    // Derives what the user left out from oxide thickness and doping, in an order where each
    // result feeds the next: kp, phi, gamma, then the threshold. After an error it still runs to
    // the end with a substitute value and returns kMsgReported.
    double* x = ModelReals(model);
    x[kMosPolarity] = model.modelType == kModelPmos ? -1.0 : 1.0;
    const double polarity = x[kMosPolarity];
    const double eg1 = BandGap(t + kKelvin);
    const double nsub1 = IsGiven(x[kMosNsub]) ? x[kMosNsub] * 1e6 : 0.0;
    int result = 0;

    // A thickness of zero counts as not given. Level 1 may then go without one and skip the whole
    // derivation below, while levels 2 and 3 get 1e-7.
    if (x[kMosTox] == 0) x[kMosTox] = ParamNotGiven;
    if (x[kMosLevel] == 0 || !IsGiven(x[kMosLevel])) x[kMosLevel] = 1;
    const int level = static_cast<int>(x[kMosLevel]);
    if (!IsGiven(x[kMosTox]) && level > 1) x[kMosTox] = 1e-7;

    if (IsGiven(x[kMosTox])) {
        if (x[kMosTox] <= 0) {
            x[kMosTox] = 1;
            ReportMessage("E", kMsgToxNotPositive);
            result = kMsgReported;
        }
        const double cox = kEpsOx / x[kMosTox];
        // A given kp wins over mobility. With tox = 1e-7, cox is about 3.45e-4, so the default
        // mobility of 600 gives kp = 600 * 3.45e-4 * 1e-4, about 2.07e-5.
        if (!IsGiven(x[kMosKp])) {
            if (!IsGiven(x[kMosUo])) x[kMosUo] = 600;
            x[kMosKp] = x[kMosUo] * cox * 1e-4;
        }
        if (IsGiven(x[kMosNsub])) {
            // At or below the intrinsic density the logarithm for phi would be zero or negative. A
            // doping of exactly zero skips the derivation without a message; any other value this
            // low is reported and set to zero.
            if (nsub1 <= kIntrinsicDensity) {
                if (x[kMosNsub] != 0) {
                    x[kMosNsub] = 0;
                    ReportMessage("E", kMsgNsubBelowNi);
                    result = kMsgReported;
                }
            } else {
                // A doping of 1e15 per cm^3 is 1e21 per m^3, and with a thermal voltage of 0.02587
                // phi becomes 2 * 0.02587 * ln(1e21 / 1.45e16), about 0.576. The floor of 0.1
                // keeps light doping from giving a phi near zero.
                if (!IsGiven(x[kMosPhi])) {
                    if (!IsGiven(x[kMosTMeasured])) x[kMosTMeasured] = Options.tnom;
                    x[kMosPhi] = std::max(
                        2 * ThermalVoltage(x[kMosTMeasured]) * std::log(nsub1 / kIntrinsicDensity), 0.1);
                }
                if (!IsGiven(x[kMosTpg])) x[kMosTpg] = 1;
                const double wkfng =
                    x[kMosTpg] == 0 ? 3.2 : 3.25 + eg1 / 2 - x[kMosTpg] * polarity * eg1 / 2;
                if (!IsGiven(x[kMosGamma])) x[kMosGamma] = std::sqrt(2 * kEpsSil * kElectronCharge * nsub1) / cox;
                const double body = GuardedSqrt(&model, x[kMosPhi], t + kKelvin) * x[kMosGamma] + x[kMosPhi];
                // Threshold and offset determine each other: without a given vto the offset comes
                // from the work functions and surface charge and vto follows; with one, the offset
                // is solved back from it.
                if (!IsGiven(x[kMosVto])) {
                    if (!IsGiven(x[kMosNss])) x[kMosNss] = 0;
                    const double vfb = wkfng - (3.25 + eg1 / 2 + polarity * x[kMosPhi] / 2) -
                                       x[kMosNss] * kElectronCharge * 1e4 / cox;
                    x[kMosThresholdOffset] = vfb;
                    x[kMosVto] = polarity * body + vfb;
                } else {
                    x[kMosThresholdOffset] = x[kMosVto] - polarity * body;
                }
                x[kMosDepletionFactor] = std::sqrt(2 * kEpsSil / (nsub1 * kElectronCharge));
            }
        }
    }

    // Level 3 clears these slots because ConvertMos123Model later fills them with values of its
    // own; lambda stays zero there when the doping is zero.
    if (level == 3) {
        if (!IsGiven(x[kMosKappa]) || x[kMosKappa] == 0) x[kMosKappa] = 0.2;
        x[kMosLambda] = x[kMosUcrit] = x[kMosUexp] = 0;
        if (!IsGiven(x[kMosUtra]) || x[kMosUtra] == 0) x[kMosUtra] = 0.2;
    }
    // Plain defaults come last, since the derivation above tests IsGiven: filled in earlier, a
    // gamma of 0 would pass for a user's value and never be computed. A tox of 0 tells the later
    // passes that there is no oxide capacitance.
    for (auto [slot, value] : {std::pair{kMosGamma, 0.0}, {kMosTox, 0.0}, {kMosKp, 2e-5}, {kMosVto, 0.0},
                               {kMosPhi, 0.6}, {kMosUo, 600.0}, {kMosNsub, 0.0}, {kMosTpg, 1.0}, {kMosNss, 0.0}})
        if (!IsGiven(x[slot])) x[slot] = value;
    return result;
}

// Runs before the unit conversion, as the factor 1e6 on the doping below shows.
void ClampMos123Model(ModelParams& model) {
    double* x = ModelReals(model);
    x[kMosAf] = std::max(x[kMosAf], 0.1);
    x[kMosFc] = std::min(x[kMosFc], 0.95);
    // A grading of 1 would divide the junction charge by zero.
    AvoidUnity(x[kMosMj]);
    AvoidUnity(x[kMosMjsw]);
    // Without a usable cbs or cj, the bottom capacitance per area follows from the doping. For
    // 1e15 per cm^3 and pb = 0.8 it is about 1.02e-4 F/m^2. The negated tests also treat NaN as
    // absent.
    if (x[kMosNsub] > 0 && !(x[kMosCbs] > 0) && !(x[kMosCj] > 0))
        x[kMosCj] = std::sqrt(kElectronCharge * x[kMosNsub] * 1e6 * kEpsSil / (2 * x[kMosPb]));
    if (x[kMosLevel] != 2) x[kMosXqc] = 1;
}

// Rewrites slots in place, so it must run once on each fresh set of values: a second run would
// multiply the doping by 1e6 again and divide by a capacitance as if it were a thickness.
void ConvertMos123Model(ModelParams& model) {
    double* x = ModelReals(model);
    for (int slot : {kMosRds, kMosRg, kMosRd, kMosRs, kMosRb, kMosRsh}) ResistanceToConductance(slot, x);
    if (x[kMosNeff] == 0) x[kMosNeff] = 1;
    x[kMosNsub] *= 1e6;
    x[kMosNss] *= 1e4;
    x[kMosNfs] *= 1e4;
    // Zero is left alone, so cox = 0 keeps meaning that no oxide was specified.
    if (x[kMosTox] != 0) x[kMosTox] = kEpsOx / x[kMosTox];  // from here on: Cox per area
    const double cox = x[kMosTox];
    x[kMosUo] *= 1e-4;
    if (x[kMosLevel] != 3) {
        if (x[kMosLevel] == 2 && (!IsGiven(x[kMosUcrit]) || x[kMosUcrit] == 0)) x[kMosUcrit] = 1e4;
        // Per cm becomes per m here, and the step near the end multiplies by kEpsSil / cox. For
        // level 2 the default 1e4 becomes 1e6 and, with tox = 1e-7, ends as about 0.3.
        x[kMosUcrit] *= 100;
    } else {
        // Level 3 reads its own parameters through the level-1/2 slots.
        x[kMosUtra] = x[kMosKappa];
        x[kMosUcrit] = x[kMosTheta];
        // The division by cox is sound for level 3 because PrepareMos123Model gives each level
        // above 1 a non-zero thickness.
        x[kMosDelta] = x[kMosDelta] * 1.627255678934287e-10 / cox;
        x[kMosUexp] = x[kMosEta] * 8.15e-22 / cox;
        if (x[kMosNsub] > 0) x[kMosLambda] = 2 * kEpsSil / (x[kMosNsub] * kElectronCharge);
    }
    x[kMosFc] *= x[kMosPb];
    // ForwardCoefficients takes the logarithm of 1 - fc and divides by it, so the value has to
    // stay below 1.
    if (x[kMosFc] >= 1) x[kMosFc] = 0.999;
    // Replaces the offset of the first pass. This one removes just the body term from vto, whereas
    // the earlier one also took out phi.
    x[kMosThresholdOffset] =
        x[kMosVto] - GuardedSqrt(&model, x[kMosPhi], Options.tnom + kKelvin) * x[kMosPolarity] * x[kMosGamma];
    if (cox != 0 && x[kMosLevel] != 3) x[kMosUcrit] = x[kMosUcrit] * kEpsSil / cox;
    // The device pass divides by this current inside a logarithm, so zero, negative and NaN values
    // are replaced.
    if (!(x[kMosIs] > 0)) x[kMosIs] = 1e-14;
}

// Stops at the first model that reports an error; the models after it in the list stay unprepared.
int PrepareMos123Models(int model_type, double t) {
    for (ModelParams* m : CircuitModels[model_type])
        if (int error = PrepareMos123Model(*m, t)) return error;
    return 0;
}

void ClampMos123ModelValues(int model_type) {
    for (ModelParams* m : CircuitModels[model_type]) ClampMos123Model(*m);
}

void ConvertMos123ModelValues(int model_type) {
    for (ModelParams* m : CircuitModels[model_type]) ConvertMos123Model(*m);
}

// Starts again from the parsed values each time, so that defaults filled in by an earlier run are
// not mistaken for the user's input. Levels above 3 get the parsed values back and nothing more.
void RestoreMosfetGeometry() {
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        m->W = m->parsed_W, m->W_given = m->parsed_W_given;
        m->L = m->parsed_L, m->L_given = m->parsed_L_given;
        m->AD = m->parsed_AD, m->AS = m->parsed_AS, m->PD = m->parsed_PD, m->PS = m->parsed_PS;
        if (m->level > 3) continue;
        const double* x = ModelReals(*m->model);
        // Clearing a width that was not given lets the fallback order work: instance, then model,
        // then option.
        if (!m->W_given) m->W = 0;
        m->W = FirstNonZero(m->W, x[kMosW], Options.defw);
        if (!m->L_given) m->L = 0;
        m->L = FirstNonZero(m->L, x[kMosL], Options.defl);
        m->AD = NonZeroOr(m->AD, Options.defad);
        m->AS = NonZeroOr(m->AS, Options.defas);
        // Zero squares are kept; negative values and NaN become 1.
        if (!(m->NRD >= 0)) m->NRD = 1;
        if (!(m->NRS >= 0)) m->NRS = 1;
    }
}

// --- Device pass ----------------------------------------------------------------------

namespace {

// The values of a model at the device temperature that its instances share.
struct ModelAtTemperature {
    double vt, tPhi, tVbi, cj, cjsw;
};

// Scales kp, mobility and the saturation currents in the model itself, so it may run once per
// model and update. The caller's list of finished models ensures that.
ModelAtTemperature UpdateModelTemperature(ModelParams& model, double t) {
    double* x = ModelReals(model);
    const double polarity = x[kMosPolarity];
    const double device_t = ModelDeviceTemperature(model, kMosTMeasured, t);
    x[kMosDeviceTemp] = device_t;
    const double td = device_t + kKelvin, tn = x[kMosTMeasured] + kKelvin;
    const double vt = kBoltzmannOverCharge * td, vtn = kBoltzmannOverCharge * tn;
    const double fact1 = tn / kReference, fact2 = td / kReference;
    const double eg1 = BandGap(tn), eg = BandGap(td);
    const double pbfact1 =
        -2 * vtn * (1.5 * std::log(fact1) + kElectronCharge * (1.3454442398941469e20 - eg1 / (2 * kBoltzmann * tn)));
    const double pbfact =
        -2 * vt * (1.5 * std::log(fact2) + kElectronCharge * (1.3454442398941469e20 - eg / (2 * kBoltzmann * td)));

    // Mobility falls with temperature to the power 1.5. If td is 1.1 times tn, the ratio is about
    // 1.154 and a kp of 2e-5 drops to about 1.73e-5.
    const double ratio4 = std::pow(td / tn, 1.5);
    x[kMosKp] /= ratio4;
    x[kMosUo] /= ratio4;
    ModelAtTemperature result;
    result.vt = vt;
    // Takes phi back from the measurement temperature to 300.15 K and from there to the device
    // temperature. When both temperatures are equal the two corrections cancel and tPhi equals
    // phi.
    result.tPhi = (x[kMosPhi] - pbfact1) / fact1 * fact2 + pbfact;
    result.tVbi = x[kMosVto] - polarity * x[kMosGamma] * GuardedSqrt(&model, x[kMosPhi], td) +
                  (eg1 - eg + polarity * (result.tPhi - x[kMosPhi])) / 2;
    x[kMosVt] = vt;
    // The limits keep the exponential finite and above zero at extreme temperatures. At equal
    // temperatures the factor is 1.
    const double f = std::exp(std::clamp(eg1 / vtn - eg / vt, -350.0, 350.0));
    x[kMosIs] *= f;
    x[kMosJs] *= f;
    const JunctionTemperatureSlots slots = {kMosPb, kMosPbsw, kMosCbd, kMosCbs, kMosCj, kMosCjsw, kMosMj, kMosMjsw};
    // The result starts uninitialised, and its cj and cjsw get their values through the pointers
    // passed here.
    AdjustJunctionForTemperature(x, &result.cj, kReference, tn, td, &result.cjsw, slots, pbfact, pbfact1, fact1);
    return result;
}

// Charge coefficients above tDepCap of one junction side.
void ForwardCoefficients(double cj, double cjsw, double pb, double fc, double mj, double mjsw, double dep_cap,
                         double& f2, double& f3, double& f4) {
    const double a = 1 - fc;
    const double sarg = std::exp(std::clamp(-mj * std::log(a), -350.0, 350.0));
    const double sargsw = std::exp(std::clamp(-mjsw * std::log(a), -350.0, 350.0));
    // Above dep_cap the charge is the parabola f4 + f2 * v + f3 / 2 * v^2. With cj = pb = 1, cjsw
    // = 0 and fc = mj = dep_cap = 0.5, f2 is about 0.707 and f3 about 1.414, so the slope at
    // dep_cap is 1.414, equal to sarg.
    f2 = (cj * (1 - fc * (1 + mj)) * sarg + cjsw * (1 - fc * (1 + mjsw)) * sargsw) / a;
    f3 = (cj * mj * sarg + cjsw * mjsw * sargsw) / a / pb;
    // The last terms subtract the parabola's own value at dep_cap, which makes the charge continue
    // there without a jump.
    f4 = cj * pb * (1 - a * sarg) / (1 - mj) + cjsw * pb * (1 - a * sargsw) / (1 - mjsw) - f3 / 2 * dep_cap * dep_cap -
         dep_cap * f2;
}

// The junction shapes of the temperature update, one for each model and set of zero-bias
// capacitances its devices have.
SharedByKey<Mos123JunctionShape, 5> JunctionShapes;

// The shape of m's junctions from its model (at this update's temperature) and its
// capacitances, made at the first device that has it.
[[gnu::always_inline]] inline const Mos123JunctionShape& JunctionShapeOf(const MosfetInstance& m) {
    // The key holds the model's address, not its parameters, so a shape is valid just for the
    // temperature update it was made in. Capacitances are compared by bit pattern.
    const uint64_t key[5] = {std::bit_cast<uint64_t>(m.model), std::bit_cast<uint64_t>(m.Cbd),
                             std::bit_cast<uint64_t>(m.Cbdsw), std::bit_cast<uint64_t>(m.Cbs),
                             std::bit_cast<uint64_t>(m.Cbssw)};
    return JunctionShapes.Find(key, [&](Mos123JunctionShape& j) {
        const double* x = ModelReals(*m.model);
        j.tDepCap = x[kMosPb] * x[kMosFc];
        const double pb = x[kMosPb], fc = x[kMosFc], mj = x[kMosMj], mjsw = x[kMosMjsw];
        ForwardCoefficients(m.Cbd, m.Cbdsw, pb, fc, mj, mjsw, j.tDepCap, j.f2d, j.f3d, j.f4d);
        ForwardCoefficients(m.Cbs, m.Cbssw, pb, fc, mj, mjsw, j.tDepCap, j.f2s, j.f3s, j.f4s);
        j.bottom = FormOfGrading(mj), j.sidewall = FormOfGrading(mjsw), j.one_grading = mj == mjsw;
        j.drain_charged = m.Cbd != 0 || m.Cbdsw != 0, j.source_charged = m.Cbs != 0 || m.Cbssw != 0;
    });
}

[[gnu::always_inline]] inline int UpdateMos123Instances(double t);

}  // namespace

// Needs the instance's capacitances from the temperature update, since they form the key. The
// instance owns the new record, but the shape it points to belongs to JunctionShapes.
Mos123JunctionCharges& MakeJunctionCharges(Mos123Instance& m) {
    m.j123 = std::make_unique<Mos123JunctionCharges>();
    m.j123->shape = &JunctionShapeOf(m);
    return *m.j123;
}

int UpdateMos123InstanceTemperatures(double t) {
    // After a failed update some devices still hold the earlier shapes.
    JunctionShapes.BeginUpdate();
    const int error = UpdateMos123Instances(t);
    // After success each level 1 to 3 device has dropped its charge record, so nothing there
    // points to an earlier shape any more.
    if (!error) JunctionShapes.FreeEarlier();
    return error;
}

namespace {

// Brings each model to temperature when its first device turns up, then derives that device's
// values. An error returns at once, leaving later devices untouched and the shift still covering
// all charge groups.
[[gnu::always_inline]] inline int UpdateMos123Instances(double t) {
    FlushMosfetHistoryShift();  // the history is reset below
    // Other levels write their junction groups; so may a level-1-3 record with a junction
    // capacitance. Until every record is known to have none, the shift moves them all.
    MosfetShiftedGroups = kMosfetChargeGroups;
    bool junction_groups_unread = true;
    std::vector<std::pair<const ModelParams*, ModelAtTemperature>> done;
    for (MosfetInstance* m : DevicesOf<MosfetInstance>(kMosfetList)) {
        if (m->level > 3) {
            junction_groups_unread = false;
            continue;
        }
        auto found = std::find_if(done.begin(), done.end(), [&](const auto& d) { return d.first == m->model; });
        if (found == done.end()) {
            done.emplace_back(m->model, UpdateModelTemperature(*m->model, t));
            // emplace_back may move the list's storage, which invalidates the old iterator.
            found = done.end() - 1;
        }
        const ModelAtTemperature& mt = found->second;
        const double* x = ModelReals(*m->model);
        const double polarity = x[kMosPolarity], vt = mt.vt;
        Mos123Values& e = Level123(*m).m123;

        e.tPhi = mt.tPhi;
        e.tVbi = mt.tVbi;
        // Adds the body term back with the phi at temperature; at the measurement temperature this
        // returns vto.
        m->tVto = mt.tVbi + polarity * x[kMosGamma] * GuardedSqrt(m->model, mt.tPhi, x[kMosDeviceTemp] + kKelvin);
        m->NVt = x[kMosN] * vt;
        const double js = x[kMosJs];
        // Both areas must be non-zero for the density to apply, because each is a divisor in a
        // logarithm. If one is missing, both junctions use the model's total current: 1e-14 with
        // vt = 0.02585 gives a critical voltage of about 0.73.
        if (js != 0 && m->AD != 0 && m->AS != 0) {
            m->vcritD = vt * std::log(vt / (js * m->AD * M_SQRT2));
            m->vcritS = vt * std::log(vt / (js * m->AS * M_SQRT2));
            m->IsD = js * m->AD;
            m->IsS = js * m->AS;
            if (x[kMosJssw] != 0) {
                m->IsD += x[kMosJssw] * m->PD;
                m->IsS += x[kMosJssw] * m->PS;
            }
        } else {
            m->vcritD = m->vcritS = vt * std::log(vt / (x[kMosIs] * M_SQRT2));
            m->IsD = m->IsS = x[kMosIs];
        }
        // A total capacitance on the model takes precedence over density times area. The sidewall
        // part is computed from the perimeter either way.
        m->Cbd = x[kMosCbd] != 0 ? x[kMosCbd] : mt.cj * m->AD;
        m->Cbdsw = mt.cjsw * m->PD;
        m->Cbs = x[kMosCbs] != 0 ? x[kMosCbs] : mt.cj * m->AS;
        m->Cbssw = mt.cjsw * m->PS;
        m->junction_charges = m->Cbd != 0 || m->Cbdsw != 0 || m->Cbs != 0 || m->Cbssw != 0;
        if (m->junction_charges) junction_groups_unread = false;
        m->junction_states_zero = false;
        // Its junction charges, if any, follow from the values set here at their first load.
        Level123(*m).j123.reset();

        m->Leff = m->L - 2 * x[kMosLd];
        // The width correction applies once per parallel device: W = 20e-6, Wd = 0.5e-6 and M = 2
        // leave 18e-6. The length correction does not depend on M.
        m->Weff = m->W - 2 * x[kMosWd] * m->M;
        // A channel without positive size has no current to scale: stop here.
        if (int error = CheckEffectiveWidth(m->owning_part, m->Weff)) return error;
        if (int error = CheckEffectiveLength(m->owning_part, m->Leff)) return error;
        m->CGSOVL = x[kMosCgso] * m->Weff;
        m->CGDOVL = x[kMosCgdo] * m->Weff;
        m->CGBOVL = x[kMosCgbo] * m->Leff;
        m->polarity = polarity, m->gamma = x[kMosGamma], m->lambda = x[kMosLambda], m->grds = x[kMosRds];
        m->stamps = MosfetStampsOf(*m, m->grds);
        if (m->trail_entries != TrailEntriesOf(m->stamps)) TrailLayoutStale = true;
        // Slope of the junction's exponential current at zero bias.
        e.source_g0 = m->IsS / m->NVt, e.drain_g0 = m->IsD / m->NVt;
        e.source_exp = e.drain_exp = BulkJunctionMemo{};
        e.body = BodyEffectMemo{};
        // The kMosTox slot holds capacitance per area by now. With 3.45e-4, a channel 10e-6 wide
        // and 1e-6 long has 3.45e-15 F, and a kp of 2e-5 gives it a Beta of 2e-4.
        e.OxideCap = m->Leff * x[kMosTox] * m->Weff;
        e.Beta = x[kMosKp] * m->Weff / m->Leff;
        KeepMeyerConstants(e);
        if (m->level == 2) KeepMos2Constants(*m);
        else if (m->level == 3) KeepMos3Constants(*m);
        // The bit comparison accepts positive zero alone; a gamma of -0.0 does not qualify.
        m->no_body_effect = std::bit_cast<uint64_t>(m->gamma) == 0 && e.tPhi > 0;
        m->simple = m->level == 1 && m->no_body_effect && !m->junction_charges && m->stamps != MosStamps::kAll &&
                    e.OxideCap > 0;

        // Once an operating point is solved, the device keeps its present mode as the starting
        // point.
        if (!OperatingPointSolved) m->mode = 1;
        m->vbs1 = m->vgs1 = m->vds1 = m->vbs2 = m->vgs2 = m->vds2 = 0;
        // Analysis kind 1 keeps the gate capacitances it has; the others restart from a small
        // non-zero value.
        if (AnalysisKind != 1)
            e.capgs = e.capgs_prev = e.capgd = e.capgd_prev = e.capgb = e.capgb_prev = 1e-12;
    }
    // Narrowed after the full loop, because any single device with junction charges or of another
    // level needs the wider shift.
    if (junction_groups_unread) MosfetShiftedGroups = kMosfetGateChargeGroups;
    return 0;
}

}  // namespace

// --- Registration of the passes ---------------------------------------------------------------

namespace {

int FirstModelPass(double t) {
    for (int type : {kModelNmos, kModelPmos})
        if (int error = PrepareMos123Models(type, t)) return error;
    return 0;
}
int SecondModelPass(double) {
    ClampMos123ModelValues(kModelNmos);
    ClampMos123ModelValues(kModelPmos);
    return 0;
}
int ThirdModelPass(double) {
    ConvertMos123ModelValues(kModelNmos);
    ConvertMos123ModelValues(kModelPmos);
    return 0;
}
int GeometryPass(double) {
    RestoreMosfetGeometry();
    return 0;
}
int MultiplierPass(double) {
    PrepareMosfetInstances();
    return 0;
}

}  // namespace

// The geometry pass works on instances but is registered as a model step; the temperature pass
// reads the widths, lengths and areas it sets.
void RegisterMos123Passes() {
    RegisterModelPass(ModelPassStep::Mosfet123First, FirstModelPass);
    RegisterModelPass(ModelPassStep::Mosfet123Second, SecondModelPass);
    RegisterModelPass(ModelPassStep::Mosfet123Third, ThirdModelPass);
    RegisterModelPass(ModelPassStep::Mosfet123Devices, GeometryPass);
    RegisterDevicePass(DevicePassStep::MosfetMultipliers, MultiplierPass);
    RegisterDevicePass(DevicePassStep::Mosfet123Devices, UpdateMos123InstanceTemperatures);
}

}  // namespace ob7
