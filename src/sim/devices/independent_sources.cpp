/*
 * Computes the values of the sine, pulse, SPICE-style and table-driven user sources and puts them
 * into the circuit equations for DC, transient and AC runs. The prepare functions first tidy pulse
 * edges and build piecewise-linear tables; EvaluateSources then stores each source's value, and
 * the load functions stamp that stored value, scaled by SourceFactor. Branch numbers must be given
 * before setup, because matrix entries are allocated by branch. The breakpoint and maximum-step
 * functions tell the time stepping where waveforms bend and how fast they swing. AC loading works
 * from separate AC values and does not read the stored ones.
 */
#include "sim/devices/independent_sources.h"

#include <algorithm>
#include <cmath>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/tline.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/noise_sources.h"

namespace ob7 {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Takes the next free branch number and returns the one after the last used, so the kinds can be
// numbered one after another in a single run.
template <class T>
int NumberBranches(DeviceListKind list, int next) {
    for (auto* s : DevicesOf<T>(list)) s->branch = next++;
    return next;
}
int NumberSineBranches(int next) { return NumberBranches<SineSource>(kSineSourceList, next); }
int NumberPulseBranches(int next) { return NumberBranches<PulseSource>(kPulseSourceList, next); }
int NumberUserBranches(int next) { return NumberBranches<UserSource>(kUserSourceList, next); }
int NumberSpiceBranches(int next) {
    // Current sources get branch 0 and use up no number: with next = 7, a voltage, a current and a
    // voltage source get 7, 0 and 8, and 9 is returned.
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) s->branch = s->IsVoltage() ? next++ : 0;
    return next;
}

template <class T>
int SetupBranches(DeviceListKind list) {
    // Stops at the first failed allocation and hands its error up; the sources after it then have
    // no matrix entries.
    for (auto* s : DevicesOf<T>(list))
        if (int error = AllocVoltageBranchEntries(s->branch, s->positive, s->negative)) return error;
    return 0;
}
int SetupSineSources() { return SetupBranches<SineSource>(kSineSourceList); }
int SetupPulseSources() { return SetupBranches<PulseSource>(kPulseSourceList); }
int SetupUserSources() { return SetupBranches<UserSource>(kUserSourceList); }
int SetupSpiceSources() {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (s->IsVoltage())
            if (int error = AllocVoltageBranchEntries(s->branch, s->positive, s->negative)) return error;
    return 0;
}

// Sine, pulse and user sources: a voltage branch; power from the branch current.
template <class T>
int LoadBranches(DeviceListKind list) {
    for (auto* s : DevicesOf<T>(list)) {
        StampVoltageBranch(s->branch, SourceFactor * s->value);
        if (s->flag_byte1) {
            // The minus sign makes power positive when the source delivers it: a 5 V source with a
            // branch current of -2 A adds 10 W to the generated total.
            s->power = -(Solution[s->branch] * s->value);
            Run.power_generated += s->power;
        }
    }
    return 0;
}
int LoadSineSources() { return LoadBranches<SineSource>(kSineSourceList); }
int LoadPulseSources() { return LoadBranches<PulseSource>(kPulseSourceList); }
int LoadUserSources() {
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) {
        StampVoltageBranch(s->branch, SourceFactor * s->value);
        if (s->flag_byte1) {
            // Takes the voltage from the solved node values, where the sine and pulse kinds use
            // the source's own value.
            s->power = -((Solution[s->positive] - Solution[s->negative]) * Solution[s->branch]);
            Run.power_generated += s->power;
        }
    }
    return 0;
}
int LoadSpiceSources() {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        const double value = SourceFactor * s->value;
        // A current source has no equation of its own; its value goes straight to its two nodes.
        if (s->IsVoltage()) StampVoltageBranch(s->branch, value);
        else AddBranchCurrent(s->positive, s->negative, value);
        if (s->flag_byte1) {
            // With branch 0 there is no solved current to read for a current source, so its own
            // value stands in.
            const double i = s->IsVoltage() ? Solution[s->branch] : s->value;
            s->power = -((Solution[s->positive] - Solution[s->negative]) * i);
            Run.power_generated += s->power;
        }
    }
    return 0;
}

// An SFFM frequency left at 0 runs at one cycle over the analysis.
double SffmDefault(double f) { return (f == 0 && Run.tmax > 0) ? 1 / Run.tmax : f; }

// The shortest edge a pulse may be given: a thousandth of its period (1 ms gives 1 us), or 1 ns
// when the period is zero.
double MinimumEdge(double period) { return period != 0 ? period * 0.001 : 1e-9; }

}  // namespace

const DeviceKindHandler kSineSourceKind{LoadStage::Sources, 0, SetupSineSources, LoadSineSources,
                                        BranchRank::SineSources, NumberSineBranches};
const DeviceKindHandler kPulseSourceKind{LoadStage::Sources, 1, SetupPulseSources, LoadPulseSources,
                                         BranchRank::PulseSources, NumberPulseBranches};
const DeviceKindHandler kSpiceSourceKind{LoadStage::Sources, 2, SetupSpiceSources, LoadSpiceSources,
                                         BranchRank::SpiceVoltageSources, NumberSpiceBranches};
const DeviceKindHandler kUserSourceKind{LoadStage::Sources, 3, SetupUserSources, LoadUserSources,
                                        BranchRank::UserSources, NumberUserBranches};

// Keeps the model pointer, which EvaluateSources reads again at each evaluation, so the model must
// outlive the source.
SineSource* AddSineSource(int positive, int negative, ModelParams* model) {
    auto* s = new (kSineSourceList) SineSource;
    s->positive = positive, s->negative = negative, s->model = model;
    AddDevice(kSineSourceList, s);
    return s;
}
PulseSource* AddPulseSource(int positive, int negative, ModelParams* model) {
    auto* s = new (kPulseSourceList) PulseSource;
    s->positive = positive, s->negative = negative, s->model = model;
    AddDevice(kPulseSourceList, s);
    return s;
}
SpiceSource* AddSpiceSource(int positive, int negative, int type, double dc_value) {
    auto* s = new (kSpiceSourceList) SpiceSource;
    s->positive = positive, s->negative = negative, s->type = type;
    // The value starts at the DC level, so a load that comes before the first evaluation still
    // stamps something meaningful.
    s->dc_value = s->value = dc_value;
    AddDevice(kSpiceSourceList, s);
    return s;
}
// Takes no model: the values come from the source's own point table, which must be filled before
// the first evaluation.
UserSource* AddUserSource(int positive, int negative) {
    auto* s = new (kUserSourceList) UserSource;
    s->positive = positive, s->negative = negative;
    AddDevice(kUserSourceList, s);
    return s;
}

int SpiceSourceValue(SpiceSource* s, double time, double* value) {
    const double* p = s->p;
    // In a time analysis the waveform starts from its own initial value p[0]; in other analyses
    // the DC value takes that place.
    const double b = AnalysisKind == 0 ? p[0] : s->dc_value;
    switch (s->spec_kind) {
    case kSourceDc:
        *value = s->dc_value;
        return 0;
    case kSourcePulse:
        *value = PulseValue(time - p[2], b, p[1], 0, p[3], p[3] + p[5], p[3] + p[5] + p[4], p[6]);
        return 0;
    case kSourceSin:
        *value = SineValue(time, 2, b, p[2], p[1], p[4] == 0 ? 0 : 1 / p[4], 1e30, p[3], p[5] * kPi / 180, 0, 0);
        return 0;
    case kSourceExp:
        *value = ExpValue(time, b, p[1], p[2], p[3], p[4], p[5]);
        return 0;
    case kSourcePwl: {
        bool ascending = true;
        const double v = PwlTableValue(*s->pwl, time, &ascending);
        // A table whose times run backwards has no usable value, so the result is 0 and the error
        // return ends the whole evaluation.
        if (!ascending) {
            ReportMessage("EN", kMsgTimeNotAscending, s->owning_part);
            *value = 0;
            return kMsgReported;
        }
        *value = v;
        return 0;
    }
    case kSourceSffm:
        *value = SineValue(time, 5, b, SffmDefault(p[2]), p[1], 0, 1e30, 0, 0, p[3], SffmDefault(p[4]));
        return 0;
    default:
        // An unknown kind leaves *value untouched; called from EvaluateSources, the source keeps
        // its previous value.
        return 0;
    }
}

void LookupUserSourceValue(UserSource* s, double pair[2]) {
    // The table's abscissa depends on the analysis: time, frequency, or the swept DC input. The
    // first number of the pair is the value, or the real part in AC; the second is the AC
    // imaginary part.
    const double x = AnalysisKind == 0 ? Run.time : AnalysisKind == 1 ? Run.frequency : Run.dc_input;
    LookupPointTable(s->table, x, pair);
}

// An error in a SPICE source returns at once: sine and pulse sources are already updated by then,
// while user sources and transmission lines still hold their old values.
int EvaluateSources() {
    const double t = Run.time;
    for (auto* s : DevicesOf<SineSource>(kSineSourceList)) {
        const double* m = ModelReals(*s->model);
        s->value = SineValue(t, 2, m[kSinDc], m[kSinF], m[kSinA], m[kSinTau], m[kSinRp], 0, m[kSinPh], 0, 0);
    }
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList)) {
        const double* m = ModelReals(*s->model);
        s->value = PulseValue(t, m[kPulVzero], m[kPulVone], m[kPulP1], m[kPulP2], m[kPulP3], m[kPulP4], m[kPulP5]);
    }
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (int error = SpiceSourceValue(s, t, &s->value)) return error;
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) {
        double pair[2];
        LookupUserSourceValue(s, pair);
        s->value = pair[0];
    }
    EvaluateTLineSources();
    return 0;
}

// Only PWL sources are touched, since the kind is what says that the pwl pointer may be followed.
int PreparePwlSources() {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (s->spec_kind == kSourcePwl)
            if (int error = BuildPwlTables(*s->pwl, Run.tmax, false)) return error;
    return 0;
}

// Allows at most a tenth of the shortest period among the sine and SFFM frequencies: 1 kHz limits
// the step to 0.1 ms. Zero frequencies are passed over, and 1e30 means no limit.
double GetSourceMaxTimeStep() {
    double step = 1e30;
    auto limit = [&step](double f) {
        if (f != 0) step = std::min(step, 0.1 / std::fabs(f));
    };
    for (auto* s : DevicesOf<SineSource>(kSineSourceList)) limit(s->model->Real(kSinF));
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        if (s->spec_kind == kSourceSin) limit(s->p[2]);
        if (s->spec_kind == kSourceSffm) limit(SffmDefault(s->p[2])), limit(SffmDefault(s->p[4]));
    }
    return step;
}

int PreparePulseModels(double) {
    for (ModelParams* m : CircuitModels[kModelPulse]) {
        double* v = ModelReals(*m);
        const double a = MinimumEdge(v[kPulP5]);
        // Vertical edges are given a slope only where there is room. With period 1 ms, P1 = P2 = 0
        // and P3 = P4 = 0.5 ms, P2 becomes 1 us and P3 0.499 ms. The second test uses the P2 just
        // moved, so the two edges cannot cross. The change is made in the model, so all sources
        // sharing it see it.
        if (v[kPulP1] == v[kPulP2] && v[kPulP2] + a <= v[kPulP3]) v[kPulP2] += a;
        if (v[kPulP3] == v[kPulP4] && v[kPulP3] - a >= v[kPulP2]) v[kPulP3] -= a;
        // The model's own time check: times within 1e-14 relative count as equal; with
        // a negative P2 or P4 only P1 <= P3 <= P5 is required.
        auto at = [&v](int k) -> double& { return v[kPulP1 + k]; };
        bool ok;
        if (at(1) >= 0 && at(3) >= 0) {
            // Goes left to right and copies the earlier time over a nearly equal later one, so a
            // P4 that rounding left just below P3 still passes the order test. The slots P1 to P5
            // must stay consecutive for this indexing.
            for (int k = 1; k <= 4; ++k)
                if (std::fabs(at(k) - at(k - 1)) < 1e-14 * std::max(std::fabs(at(k - 1)), std::fabs(at(k))))
                    at(k) = at(k - 1);
            ok = at(0) <= at(1) && at(1) <= at(2) && at(2) <= at(3) && at(3) <= at(4);
        } else {
            ok = at(0) <= at(2) && at(2) <= at(4);
        }
        if (!ok) {
            ReportMessage("E", kMsgPulseOrder);
            return kMsgReported;
        }
    }
    return 0;
}

int PrepareSpicePulses(double) {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        if (s->spec_kind != kSourcePulse) continue;
        const double a = MinimumEdge(s->p[6]);
        // Once a zero rise or fall has been replaced it is no longer zero, so a second call leaves
        // it alone.
        if (s->p[3] == 0) s->p[3] = a;
        if (s->p[4] == 0) s->p[4] = a;
    }
    return 0;
}

// Lists the four corners of each period up to tmax; without a positive period the list is empty.
// Corners 0, 1, 4, 5 with period 10 and tmax 12 give 0, 1, 4, 5, 10, 11. The period cap bounds the
// list for very short periods, so it may end before tmax.
std::vector<double> PulseSourceBreakpoints(const PulseSource& source, double tmax) {
    std::vector<double> times;
    const double* m = ModelReals(*source.model);
    const double period = m[kPulP5];
    if (!(period > 0)) return times;
    for (int k = 0; k < kMaxPulseBreakpointPeriods; ++k) {
        const double s = k * period;
        if (s > tmax) break;
        for (int i = kPulP1; i <= kPulP4; ++i) {
            if (s + m[i] > tmax) return times;
            times.push_back(s + m[i]);
        }
    }
    return times;
}

std::vector<double> SpiceSourceBreakpoints(SpiceSource& source, double tmin, double tmax) {
    std::vector<double> times;
    double* p = source.p;
    switch (source.spec_kind) {
    case kSourcePulse: {
        const double delay = p[2], rise = p[3], fall = p[4], width = p[5];
        // Stretches the period to hold the whole pulse and writes it back into the source, so
        // later evaluations use the longer period too. This is why the source is not const.
        p[6] = std::max(p[6], rise + width + fall);
        const double period = p[6];
        times.push_back(delay);
        if (!(period > 0)) break;
        for (int k = 0; k < kMaxPulseBreakpointPeriods; ++k) {
            const double s = delay + k * period;
            if (s > tmax) break;
            // The end of one period is the start of the next, so the start is not added again.
            // Equal times can still appear, as when the width is zero or the pulse fills its
            // period.
            for (double t : {s + rise, s + rise + width, s + rise + width + fall, s + period}) {
                if (t > tmax) return times;
                times.push_back(t);
            }
        }
        break;
    }
    case kSourceSin:
        times.push_back(tmin + p[3]);
        break;
    case kSourceExp:
        times.push_back(tmin + p[2]);
        times.push_back(tmin + p[4]);
        break;
    case kSourcePwl: {
        const double h = source.pwl->time_scale;
        // A zero scale would put all the entries at time 0, so no breakpoints are taken.
        if (h == 0) break;
        WalkPwlEntries(*source.pwl, 0, [&](const PwlEntry&, double time) {
            const double t = h * time;
            if (t > tmax) return false;
            if (t >= tmin) times.push_back(t);
            return true;
        });
        break;
    }
    default:
        break;
    }
    return times;
}

std::vector<double> UserSourceBreakpoints(const UserSource& source, double tmin) {
    std::vector<double> times;
    const auto& a = source.table.abscissas;
    const auto& v = source.table.values;
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i) {
        // The first and last points are always kept. This also guards the test below, which reads
        // point i + 1. Values lie two to a point, and only the first of each two is compared.
        bool wanted = i == 0 || i + 1 == n;
        if (!wanted) {
            const double here = std::fabs(v[2 * i]), after = std::fabs(v[2 * (i + 1)]);
            wanted = (after - here) / std::max({here, after, 1e-50}) > 1e-5;
        }
        if (wanted) times.push_back(tmin + a[i]);
    }
    return times;
}

// --- AC -------------------------------------------------------------------------------------
namespace {
// The source's AC value from its magnitude and phase (degrees). Most sources have no phase
// (bias supplies have no AC value at all): the cosine and sine of zero are 1 and 0, so the
// products are formed without them, with the same bits.
std::complex<double> SpiceSourceAcValue(const SpiceSource& s) {
    const double phase = s.ac_phase * 0.017453292519943295;
    // Multiplying by the phase instead of writing 0 carries the sign of a negative zero into the
    // imaginary part.
    if (phase == 0) return {s.ac_magnitude * 1.0, s.ac_magnitude * phase};  // sin(+-0) = +-0
    return s.ac_magnitude * std::complex<double>(std::cos(phase), std::sin(phase));
}

int AcLoadSineSources() {
    for (auto* s : DevicesOf<SineSource>(kSineSourceList)) {
        NoteNoiseInputSource(s->positive, s->negative, s->branch, true, 1.0);
        // The AC excitation is 1 at phase zero whatever amplitude the model has, so node results
        // read directly as transfer functions of this source when it is the only one.
        if (int error = AcStampVoltageSource(s->branch, s->positive, s->negative, 1.0, 0.0)) return error;
    }
    return 0;
}

int AcLoadPulseSources() {
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList)) {
        NoteNoiseInputSource(s->positive, s->negative, s->branch, true, 1.0);
        if (int error = AcStampVoltageSource(s->branch, s->positive, s->negative, 1.0, 0.0)) return error;
    }
    return 0;
}

// The point table's complex pair at the present frequency.
int AcLoadUserSources() {
    for (auto* s : DevicesOf<UserSource>(kUserSourceList)) {
        double pair[2] = {0, 0};
        LookupUserSourceValue(s, pair);
        s->ac_value = {pair[0], pair[1]};
        NoteNoiseInputSource(s->positive, s->negative, s->branch, true, s->ac_value);
        if (int error = AcStampVoltageSource(s->branch, s->positive, s->negative, pair[0], pair[1])) return error;
    }
    return 0;
}

// Magnitude and phase (degrees); the noise input source's magnitude is kept for the
// input noise.
int AcLoadSpiceSources() {
    // Each source's value is the same at every frequency.
    if (!AcStampsPart(false)) return 0;
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        const std::complex<double> x = SpiceSourceAcValue(*s);
        // The nodes must match in the same order, plus to plus. If several sources sit across that
        // pair, the last in the list sets the magnitude.
        if (s->positive == Noise.input_plus && s->negative == Noise.input_minus) Noise.input_magnitude = s->ac_magnitude;
        NoteNoiseInputSource(s->positive, s->negative, s->branch, s->IsVoltage(), x);
        if (s->IsVoltage()) {
            if (int error = AcStampVoltageSource(s->branch, s->positive, s->negative, x.real(), x.imag())) return error;
        } else {
            // The current leaves the positive node and enters the negative one through the source:
            // a value of 2 adds -2 and +2.
            AcAddExcitation(s->positive, -x.real(), -x.imag());
            AcAddExcitation(s->negative, x.real(), x.imag());
        }
    }
    return 0;
}

// Voltage sources are skipped because their current is already a branch unknown; a current
// source's is simply its excitation, formed again from magnitude and phase.
int ComputeSpiceSourceAcCurrents() {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        if (s->IsVoltage()) continue;
        s->ac_current = SpiceSourceAcValue(*s);
    }
    return 0;
}
}  // namespace

const AcKindHandler kSineSourceAcKind{AcStage::IndependentSources, 0, AcLoadSineSources};
const AcKindHandler kPulseSourceAcKind{AcStage::IndependentSources, 1, AcLoadPulseSources};
const AcKindHandler kUserSourceAcKind{AcStage::IndependentSources, 2, AcLoadUserSources};
const AcKindHandler kSpiceSourceAcKind{AcStage::IndependentSources, 3, AcLoadSpiceSources,
                                       AcCurrentRank::IndependentSources, ComputeSpiceSourceAcCurrents,
                                       NoiseRank::None, nullptr, true};

}  // namespace ob7
