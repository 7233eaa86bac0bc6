/*
 * Computes and stamps opamps at three levels of detail, with the level read from the model each
 * time. The temperature pass runs UpdateOpampValues, which sets gm and the level 2 resistors and
 * capacitors, or hands level 3 to the macro code, which calls back into ComputeOpampParameters.
 * SetupOpamps reserves matrix entries, and LoadOpamps later fills them in the same sequence, so
 * the two must walk the list and the stages alike. gm is 0 until the temperature pass has run, so
 * that pass has to come before any load, and the AC load reuses the same gm.
 */
#include "sim/devices/opamp.h"

#include <cmath>
#include <cstdio>

#include "foundation/messages.h"
#include "foundation/owned_strings.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_temperature.h"
#include "sim/devices/opamp_macro.h"
#include "sim/devices/resistor.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

constexpr double kPi = 3.14159265358979323846;

int Level(const Opamp* o) { return static_cast<int>(std::lround(o->model->Real(kOpaLevel))); }
double Rout(const Opamp* o) { return o->model->Real(kOpaRoutAc) + o->model->Real(kOpaRoutDc); }

// The part's name goes into the pending text of the message that follows.
int Fail(const Opamp* o, int message) {
    // The name lookup is a hook that may be unset, in which case the pending text is empty.
    // Passing 0 as the message only sets the name, which ComputeOpampParameters uses for its power
    // warning.
    const std::string name = NonConvergencePartName ? NonConvergencePartName(o->owning_part) : std::string();
    SetPendingMessageText(name.c_str());
    return message;
}

void SetResistor(Resistor* r, double value) {
    if (r) r->base_value = r->working_value = value;
}
void SetCapacitor(Capacitor* c, double value) {
    if (c) c->base_value = c->working_value = value;
}

}  // namespace

const DeviceKindHandler kOpampKind{LoadStage::Opamps, 0, SetupOpamps, LoadOpamps};

Opamp* AddOpamp(ModelParams* model, int in_plus, int in_minus, int out) {
    auto* o = new (kOpampList) Opamp;
    // The level 2 stage nodes and parts and the level 3 macro keep their zero and null defaults
    // here; the caller has to set s1 and s2 before SetupOpamps uses them.
    o->model = model, o->in_plus = in_plus, o->in_minus = in_minus, o->out = out;
    AddDevice(kOpampList, o);
    return o;
}

int SetupOpamps() {
    for (auto* o : DevicesOf<Opamp>(kOpampList)) {
        const int level = Level(o);
        int error = 0;
        if (level == 1) {
            error = AllocTransconductanceEntries(o->in_plus, o->in_minus, o->out, 0);
        } else if (level == 2) {
            // Three stages in a chain, input pair to s1, s1 to s2 and s2 to out, the last two
            // controlled by a node against ground.
            error = AllocTransconductanceEntries(o->in_plus, o->in_minus, o->s1, 0);
            if (!error) error = AllocTransconductanceEntries(o->s1, 0, o->s2, 0);
            if (!error) error = AllocTransconductanceEntries(o->s2, 0, o->out, 0);
        }
        if (error) return error;
    }
    return 0;
}

int LoadOpamps() {
    // StampNext takes no position, so these four signs have to follow the entry order of
    // AllocTransconductanceEntries, and each reserved stage needs exactly one call.
    auto stamp = [](double g) { StampNext(-g), StampNext(g), StampNext(g), StampNext(-g); };
    for (auto* o : DevicesOf<Opamp>(kOpampList)) {
        const int level = Level(o);
        // Level 3 stamps nothing: its macro's elements are devices of their own.
        if (o->flag_byte1 && level != 3) o->output_state = 6;
        if (level == 1) {
            stamp(o->gm);
        } else if (level == 2) {
            double g1 = o->gm;
            // Slew limiting is left out while the operating point is being found, so the first
            // stage stays linear there.
            if (!OperatingPointPhase) {
                const double* m = ModelReals(*o->model);
                // Despite its name this is the first stage's output current, gm times the input
                // voltage, and it is compared with current limits.
                const double vin = o->gm * (Solution[o->in_plus] - Solution[o->in_minus]);
                const double c1 = o->c1 ? o->c1->working_value : 0;
                // Dividing by A^(2/3) refers the output slew rate back through the two later
                // stages, each with a gain of A^(1/3). With C1 = 1e-6, A = 1e6 and SRP = 1e6, k is
                // about 1e-10 and the upper limit about 1e-4 A.
                const double k = c1 / std::pow(m[kOpaA], 0.66666666666666);
                const double upper = k * m[kOpaSrp], lower = -k * m[kOpaSrn];
                if (vin > upper || vin < lower) {
                    RightHandSide[o->s1] += vin > upper ? upper : lower;
                    // Once limited, the stage is a constant current on the right-hand side. Its
                    // conductance becomes negligible, but the stamp is still made so that the
                    // later stages land on their own entries.
                    g1 = 1e-50;
                }
            }
            stamp(g1);
            stamp(o->gm);
            stamp(o->gm);
        }
    }
    return 0;
}

int UpdateOpampValues(Opamp* o, double t) {
    const double* m = ModelReals(*o->model);
    const double rout = Rout(o);
    switch (Level(o)) {
    case 1:
        o->gm = m[kOpaA] / rout;
        return 0;
    case 2: {
        // Each stage has a gain of gm times rout = A^(1/3), so the three together give A; for A =
        // 1e6 that is 100 per stage.
        o->gm = std::pow(m[kOpaA], 0.3333333333333) / rout;
        for (Resistor* r : o->stage_resistors) SetResistor(r, rout);
        // Puts the dominant pole at GBW / A: 10 Hz for GBW = 1e6 and A = 1e5.
        SetCapacitor(o->c1, 1 / (2 * kPi * rout * m[kOpaGbw] / m[kOpaA]));
        // The second pole supplies the phase left at GBW after the first pole's atan(A) and the
        // wanted margin. With A = 1e5 and PM = 60 about 30 degrees remain, and the tangent is
        // about 0.577. A margin too large for the gain makes the result negative and is rejected
        // below.
        const double c2 = std::tan(kPi - std::atan(m[kOpaA]) - m[kOpaPm] * kPi / 180) / (2 * kPi * rout * m[kOpaGbw]);
        if (!(c2 > 0)) return Fail(o, kMsgOpampNegativeC2);
        SetCapacitor(o->c2, c2);
        return 0;
    }
    case 3:
        return UpdateOpampMacro(o, t);
    default:
        return 0;
    }
}

int UpdateOpampTemperatures(double t) {
    for (auto* o : DevicesOf<Opamp>(kOpampList)) {
        const int error = UpdateOpampValues(o, t);
        // Too little power for the tail current: said, but every value is in place.
        if (error == kMsgOpampPd) ReportMessage("E", kMsgOpampPd);
        else if (error) return error;
    }
    return 0;
}

int ComputeOpampParameters(const Opamp* o, OpampMacroValues* v, double t, double is1) {
    const double* m = ModelReals(*o->model);
    const double vt = ThermalVoltage(t);
    const int type = static_cast<int>(std::lround(m[kOpaType]));
    const bool bipolar = type == kOpampNpn || type == kOpampPnp;
    const double c = m[kOpaC], gbw = m[kOpaGbw];
    const double srp = std::fabs(m[kOpaSrp]), srn = std::fabs(m[kOpaSrn]);
    const double ibias = std::fabs(m[kOpaIbias]), ioff = std::fabs(m[kOpaIoff]);
    *v = {};

    v->rc = 1 / (2 * kPi * gbw * c);
    v->ga = 2 * kPi * gbw * c;
    v->c2 = c;
    // A phase margin of 60 degrees gives tan(30) / 2, so C1 is about 0.289 C.
    v->c1 = c * std::tan((90 - m[kOpaPm]) * kPi / 180) / 2;
    // beta2 below divides by ibias - ioff / 2, which therefore has to be positive.
    if (!(ibias > ioff / 2)) return Fail(o, kMsgOpampIbias);

    if (type == kOpampNpn) {
        v->ic = c * srp / 2;
        // This equals C (SRP / SRN - 1), so an NPN input needs SRP at least as large as SRN: 30 pF
        // with 6e5 and 5e5 gives 6 pF. The PNP case swaps the two rates.
        v->ce = 2 * v->ic / srn - c;
        if (v->ce < 0) return Fail(o, kMsgOpampNpnSlew);
    } else if (type == kOpampPnp) {
        v->ic = srn * c / 2;
        v->ce = 2 * v->ic / srp - c;
        if (v->ce < 0) return Fail(o, kMsgOpampPnpSlew);
    }
    if (bipolar) {
        if (v->ce == 0) v->ce = 1e-19;
        v->beta1 = v->ic / (ibias + ioff / 2);
        v->beta2 = v->ic / (ibias - ioff / 2);
        // The tail current is the sum of both emitter currents, each being ic (beta + 1) / beta.
        v->iee = v->ic * ((v->beta2 + 1) / v->beta2 + (v->beta1 + 1) / v->beta1);
        // re makes up what the transistor's own vt / ic lacks to reach rc, so rc has to be the
        // larger. For rc = 5305 and vt / ic = 2873, re approaches 2432 at high betas.
        if (!(v->rc - vt / v->ic > 0)) return Fail(o, type == kOpampNpn ? kMsgOpampSrpNpn : kMsgOpampSrnPnp);
        v->re = (v->rc - vt / v->ic) * (v->beta1 + v->beta2) / (v->beta1 + v->beta2 + 2);
        v->ree = 200 / v->iee;
    } else {
        v->iee = srn * c;
        v->ce = srn * c / srp - c;
        if (v->ce < 0) return Fail(o, kMsgOpampPnpSlew);
        if (v->ce == 0) v->ce = 1e-19;
        v->re = 1;
        v->ree = 200 / v->iee;
        // Chosen so that a square-law JFET carrying half the tail current has a transconductance
        // of 2 pi GBW C, the same as ga.
        v->beta1 = v->beta2 = std::pow(2 * kPi * gbw * c, 2) / 2 / v->iee;
    }

    int result = 0;
    // Power drawn by the tail current alone; rp burns the rest of PD. With +15 and -15 V and 20 uA
    // this is 0.6 mW, so a PD of 50 mW leaves 49.4 mW and rp is about 18.2 kOhm.
    const double d = (std::fabs(m[kOpaVee]) + std::fabs(m[kOpaVcc])) * std::fabs(v->iee);
    if (m[kOpaPd] > d) {
        v->rp = std::pow(m[kOpaVcc] - m[kOpaVee], 2) / (m[kOpaPd] - d);
    } else {
        // The part's name, then the least power the tail current needs.
        char text[64];
        std::snprintf(text, sizeof text, "%g", d);
        Fail(o, 0);
        StrAssign(&PendingMessage.text2, text);
        v->rp = 1 / Options.gmin;
        // Not returned yet: the remaining values still have to be filled, and a later check may
        // replace this result with a hard error.
        result = kMsgOpampPd;
    }
    // Keeps ro2 positive, which gb divides by.
    if (m[kOpaRoutAc] >= m[kOpaRoutDc]) return Fail(o, kMsgOpampRout);
    v->r2 = 100000;
    v->ro1 = m[kOpaRoutAc];
    v->ro2 = m[kOpaRoutDc] - m[kOpaRoutAc];
    v->gcm = 1 / (v->rc * m[kOpaCmrr]);
    v->gb = v->rc * m[kOpaA] / v->ro2;
    v->vlp = v->vln = m[kOpaIosc] * 1000;
    v->vc = m[kOpaVcc] - m[kOpaVps];
    v->ve = m[kOpaVns] - m[kOpaVee];
    if (m[kOpaVee] > m[kOpaVns]) return Fail(o, kMsgOpampVee);
    if (m[kOpaVcc] < m[kOpaVps]) return Fail(o, kMsgOpampVcc);
    if (bipolar) v->is2 = is1 * (1 + m[kOpaVoff] / vt);
    // The sign is turned last, since ree and the betas above need the positive current.
    if (type != kOpampNpn) v->iee = -v->iee;
    return result;
}

// --- AC -------------------------------------------------------------------------------------
// The stage transconductances of the operating point; level 3 is made of other devices.
int AcLoadOpamps() {
    // The stages' transconductances are the same at every frequency.
    if (!AcStampsPart(false)) return 0;
    for (auto* o : DevicesOf<Opamp>(kOpampList)) {
        const int level = Level(o);
        // The unlimited gm is used, so slew limiting has no effect on the AC result.
        const double g = -o->gm;
        int error = 0;
        if (level == 1) {
            error = AcStampTransconductance(o->in_plus, o->in_minus, o->out, 0, g, 0);
        } else if (level == 2) {
            error = AcStampTransconductance(o->in_plus, o->in_minus, o->s1, 0, g, 0);
            if (!error) error = AcStampTransconductance(o->s1, 0, o->s2, 0, g, 0);
            if (!error) error = AcStampTransconductance(o->s2, 0, o->out, 0, g, 0);
        }
        if (error) return error;
    }
    return 0;
}

const AcKindHandler kOpampAcKind{AcStage::Opamps, 0, AcLoadOpamps, AcCurrentRank::None, nullptr, NoiseRank::None, nullptr,
                                 true};

}  // namespace ob7
