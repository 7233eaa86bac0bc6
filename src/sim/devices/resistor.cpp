#include "sim/devices/resistor.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_temperature.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {
void SaveResistorNominals() {
    for (auto* r : DevicesOf<Resistor>(kResistorList)) r->working_value = r->base_value;
}
}  // namespace

const DeviceKindHandler kResistorKind{LoadStage::Resistors, 0, SetupResistors, LoadResistors,
                                      BranchRank::None, nullptr, SaveResistorNominals};

Resistor* AddResistor(int a, int b, double value) {
    auto* r = new (kResistorList) Resistor;
    r->a = a, r->b = b;
    r->base_value = r->working_value = r->effective_resistance = value;
    AddDevice(kResistorList, r);
    return r;
}

// What the load changes: the value (an expression's, or clamped to RMIN), the resistance
// and conductance with what they were worked out from, and the last resistance, current
// and power. Kept by these alone, resistors of one value at one point share their bytes
// in a fall-back's image instead of each being copied whole.
const LoadedBytes* Resistor::LoadChangedBytes() const {
    static const LoadedBytes bytes = LoadedBytesOf(this, sizeof(Resistor))
                                         .Stretch(&working_value, &working_value + 1)
                                         .Stretch(&effective_resistance, &conductance + 1)
                                         .Stretch(&base_value, &power + 1);
    return &bytes;
}

int SetupResistors() {
    for (auto* r : DevicesOf<Resistor>(kResistorList))
        if (int error = AllocConductanceEntries(r->a, r->b)) return error;
    return 0;
}

namespace {
// The resistance of a resistor whose value is an expression or scaled by a model, or
// whose temperature factor is not positive: the expression evaluated when the value is
// not being stepped (its change counted against the last load's), the model's scale,
// and a factor of 0 or below replaced by the smallest resistance of the value's sign.
int ScaledResistance(Resistor* r, double rmin, double* resistance) {
    const bool has_expression = HasTokens(r->value_expression);
    if (has_expression && !IsStepped(&r->working_value)) {
        ComplexValue value{};
        if (int error = EvaluateExpression(r->value_expression.get(), &value)) return error;
        double v = value.re;
        ClampToRmin(v, rmin);
        r->base_value = r->working_value = v;
    } else {
        ClampToRmin(r->working_value, rmin);
    }
    double R = r->temperature_factor * r->working_value;
    if (r->model) R *= r->model->Real(kResR);
    // A temperature factor of 0 or below would leave no resistance at all, or one of
    // the other sign: the smallest resistance of the value's own sign instead.
    if (r->temperature_factor <= 0) {
        const double scaled = r->model ? r->working_value * r->model->Real(kResR) : r->working_value;
        R = scaled < 0 ? -rmin : rmin;
    }
    ClampToRmin(R, rmin);
    if (has_expression && StoreAndCheckChange(r->convergence_slot, R))
        RecordNonConvergentDevice(r, kNcResistorValue, r->convergence_slot);
    *resistance = R;
    return 0;
}

bool SameBits(double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); }
}  // namespace

namespace {
// The resistance and conductance of a resistor whose kept ones do not stand.
int RefreshResistance(Resistor* r, double rmin) {
    if (HasTokens(r->value_expression) || r->model || r->temperature_factor <= 0) {
        double R = 0;
        if (int error = ScaledResistance(r, rmin, &R)) return error;
        r->effective_resistance = R;
        r->conductance = 1 / R;
        // What a plain load kept no longer stands (a factor of 0 or below comes here).
        r->loaded_value = std::numeric_limits<double>::quiet_NaN();
    } else {
        ClampToRmin(r->working_value, rmin);
        double R = r->temperature_factor * r->working_value;
        ClampToRmin(R, rmin);
        r->effective_resistance = R;
        r->conductance = 1 / R;
        r->loaded_value = r->working_value;
        r->loaded_factor = r->temperature_factor;
    }
    return 0;
}

// The resistors stamped through a local cursor (the global one would be stored and read
// back for every resistor); kKeptUsable: what the plain ones kept may stand.
template <bool kKeptUsable>
int LoadResistorList(const std::vector<Resistor*>& records, double rmin) {
    MatrixElement** cursor = TrailCursor;
    for (Resistor* r : records) {
        // A plain resistor whose value and temperature have not changed keeps its
        // resistance and conductance.
        if (!kKeptUsable || !SameBits(r->working_value, r->loaded_value) ||
            !SameBits(r->temperature_factor, r->loaded_factor))
            if (int error = RefreshResistance(r, rmin)) return error;
        cursor = StampConductanceAt(cursor, r->conductance);
        if (r->flag_byte0 || r->flag_byte1) {
            const double R = r->effective_resistance;
            const double v = GuardVoltage(Solution[r->a] - Solution[r->b]);
            r->current = v / R;
            r->power = v * v / R;
            Run.power_dissipated += r->power;
        }
    }
    TrailCursor = cursor;
    return 0;
}
}  // namespace

int LoadResistors() {
    static DeviceArray<Resistor> resistors(kResistorList);
    const double rmin = Options.rmin;
    // What the plain resistors kept was clamped to this RMIN: another one (a new run's
    // options) makes every resistor compute its value again.
    static double rmin_of_kept = std::numeric_limits<double>::quiet_NaN();
    const bool kept_usable = SameBits(rmin, rmin_of_kept);
    rmin_of_kept = rmin;
    return kept_usable ? LoadResistorList<true>(resistors.Records(), rmin)
                       : LoadResistorList<false>(resistors.Records(), rmin);
}

int UpdateResistorTemperatures(double t) {
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        ModelParams* m = r->model;
        if (!m) {
            const double dt = t - Options.tnom;
            r->temperature_factor = 1;
            if (r->tc1_given) r->temperature_factor += r->tc1 * dt;
            if (r->tc2_given) r->temperature_factor += r->tc2 * dt * dt;
            continue;
        }
        const double td = ModelDeviceTemperature(*m, kResTMeasured, t);
        double* x = ModelReals(*m);
        for (int slot : {kResTc1, kResTc2, kResTce})
            if (!IsGiven(x[slot])) x[slot] = 0;
        if (!r->tc1_given) r->tc1 = x[kResTc1];
        if (!r->tc2_given) r->tc2 = x[kResTc2];
        const double dt = td - x[kResTMeasured];
        r->temperature_factor = 1 + r->tc1 * dt + r->tc2 * dt * dt;
        if (!r->tc1_given && !r->tc2_given && x[kResTce] != 0)
            r->temperature_factor = std::pow(1.01, x[kResTce] * dt);
    }
    return 0;
}

// --- AC -------------------------------------------------------------------------------------
namespace {
// The resistance of the AC stamp: the AC value expression when there is one (evaluated on
// AC quantities, so the driver iterates), else the resistance of the operating point.
int AcResistance(Resistor* r, double* resistance) {
    if (HasTokens(r->ac_value_expression) && !IsStepped(&r->working_value)) {
        AcIterationNeeded = 1;
        ComplexValue value{};
        if (int error = EvaluateExpression(r->ac_value_expression.get(), &value)) return error;
        double v = value.re;
        ClampToRmin(v);
        r->working_value = v;
        double R = r->temperature_factor * v;
        if (r->model) R *= r->model->Real(kResR);
        ClampToRmin(R);
        r->effective_resistance = R;
        r->loaded_value = std::numeric_limits<double>::quiet_NaN();  // the next load works it out again
    }
    *resistance = r->effective_resistance;
    return 0;
}
}  // namespace

int AcLoadResistors() {
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        const bool varying = HasTokens(r->ac_value_expression) && !IsStepped(&r->working_value);
        if (!AcStampsPart(varying)) continue;
        double R = 0;
        if (int error = AcResistance(r, &R)) return error;
        if (int error = AcStampConductance(r->a, r->b, 1 / R)) return error;
    }
    return 0;
}

// Resistor noise is white, and within one run the resistances stay (unless an AC value
// expression moves them): the sources of the first point stand at the others.
int AddResistorNoiseSources(double) {
    if (TakeKeptNoiseSources()) return 0;
    const bool at_head = NoiseSources.count() == 0;
    bool varying = false;
    NoiseSource* out = BeginNoiseSources(static_cast<size_t>(DeviceListTable[kResistorList].count));
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        varying = varying || (HasTokens(r->ac_value_expression) && !IsStepped(&r->working_value));
        if (r->kind == 0) continue;  // internal resistors of other devices are noiseless
        double t = Run.temp, nm = 1.0;
        if (r->model) {
            const double* x = ModelReals(*r->model);
            // The model's absolute temperature, else its offset from the run's.
            if (IsGiven(x[kResTMeasured + 1])) t = x[kResTMeasured + 1];
            else if (IsGiven(x[kResTMeasured + 2])) t = Run.temp + x[kResTMeasured + 2];
            nm = IsGiven(x[kResNm]) ? x[kResNm] : 1.0;
        }
        const double R = r->effective_resistance;
        if (nm == 0 || !(R > 0) || r->a == r->b) continue;
        *out++ = {r->a > 0 ? r->a : 0, r->b > 0 ? r->b : 0,
                  nm * std::sqrt(4 * kNoiseBoltzmann * (t + kZeroCelsius) / R)};
    }
    EndNoiseSources(out);
    if (at_head && !varying) KeepNoiseSources();
    return 0;
}

const AcKindHandler kResistorAcKind{AcStage::Resistors, 0, AcLoadResistors, AcCurrentRank::None, nullptr,
                                    NoiseRank::Resistors, AddResistorNoiseSources, true};

}  // namespace ob7
