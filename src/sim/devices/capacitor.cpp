#include "sim/devices/capacitor.h"

#include "foundation/avx2_clones.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/junction_temperature.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"

namespace ob7 {

namespace {
void SaveCapacitorNominals() {
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList)) c->working_value = c->base_value;
}
}  // namespace

const DeviceKindHandler kCapacitorKind{LoadStage::Capacitors, 0, SetupCapacitors, LoadCapacitors,
                                       BranchRank::None, nullptr, SaveCapacitorNominals};

Capacitor* AddCapacitor(int a, int b, double value) {
    auto* c = new (kCapacitorList) Capacitor;
    c->a = a, c->b = b;
    c->base_value = c->working_value = c->effective_capacitance = value;
    AddDevice(kCapacitorList, c);
    c->list_position = DeviceListTable[kCapacitorList].count;
    return c;
}

namespace {
// Whether every capacitor has its second node at ground (set with the trail): its four
// entries are then one element of the matrix and three ground sinks, never read, and its
// current enters one row (the ground row's is cleared after every pass).
bool EverySecondNodeGrounded = false;
}  // namespace

int SetupCapacitors() {
    EverySecondNodeGrounded = true;
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList)) {
        if (c->b != 0) EverySecondNodeGrounded = false;
        if (int error = AllocConductanceEntries(c->a, c->b)) return error;
    }
    return 0;
}

namespace {
// What every capacitor of a pass reads from the modes, taken once.
struct CapacitorPass {
    int init_mode;
    bool from_solution;
    bool transient;
    bool ic_start;
    ChargeFormula f;
    double ag0;
    const double* solution;
    double* q;
    double* dq;
};

// One capacitor of any kind in any mode, its charge in state s; stamps at TrailCursor.
int LoadCapacitor(Capacitor* c, int s, const CapacitorPass& p) {
    double* q = p.q;
    double* dq = p.dq;
    const int init_mode = p.init_mode;
    const bool has_expression = HasTokens(c->value_expression);
    if (has_expression && !IsStepped(&c->working_value)) {
        ComplexValue value{};
        if (int error = EvaluateExpression(c->value_expression.get(), &value)) return error;
        double v = value.re;
        AvoidZero(v);
        c->base_value = c->working_value = v;
    }
    const double model_scale = c->model ? c->model->Real(kCapC) : 1.0;
    const double k = c->working_value * c->temperature_factor * model_scale;
    double cap = k;
    const double v = p.from_solution ? GuardVoltage(p.solution[c->a] - p.solution[c->b]) : c->initial_condition;
    const bool linear = c->linear;
    double vc1 = 0, vc2 = 0;
    if (!linear) {
        vc1 = c->model->Real(kCapVc1);
        vc2 = c->model->Real(kCapVc2);
        cap = k * (1 + vc1 * v + vc2 * v * v);
    }
    c->effective_capacitance = cap;

    if (init_mode == kInitPredict) {
        q[s] = q[s + 1];
    } else if (linear) {
        if (init_mode == kInitTransient) {
            // Without initial conditions the first charge is the operating point's.
            if (UseInitialConditions) q[s] = c->initial_condition * cap;
            q[s + 1] = q[s];
        } else {
            q[s] = v * cap;
        }
    } else {
        const double x = p.ic_start ? c->initial_condition : v;
        q[s] = k * x * (1 + vc1 * x / 2 + vc2 * x * x / 3);
        if (init_mode == kInitTransient) q[s + 1] = q[s];
    }

    // Open at an operating point: only a time point integrates the charge.
    double geq = 0, ceq = 0;
    if (p.transient) {
        if (p.f.Usable()) p.f.Integrate(q + s, dq + s, cap, geq, ceq);
        if (!linear) ceq = ceq - geq * v + p.ag0 * q[s];
        ceq = LimitCompanionCurrent(ceq);
        if (init_mode == kInitTransient) dq[s + 1] = dq[s];
    }
    AddBranchCurrent(c->a, c->b, ceq);
    if (has_expression && StoreAndCheckChange(c->convergence_slot, cap))
        RecordNonConvergentDevice(c, kNcCapacitorValue, c->convergence_slot);
    StampConductance(geq);
    if (c->flag_byte1) {
        c->stored_power = v * dq[s];
        Run.power_stored += c->stored_power;
    }
    return 0;
}

// Whether a capacitor takes the short road of LoadTimePointCapacitors: a linear value
// without an expression, and no power wanted.
bool IsPlain(const Capacitor* c) { return c->linear && !c->flag_byte1 && !HasTokens(c->value_expression); }

// The iterations of a time point after the transient's first step (Predict: the first
// iteration of a point, which takes the last accepted charge), integrated by the formula
// of kind K: what LoadCapacitor does for a plain capacitor in these modes, with the
// formula's kind fixed and the cursor in a local; other capacitors go through
// LoadCapacitor.
template <bool Predict, ChargeFormula::Kind K, bool Grounded>
[[gnu::always_inline]] inline int LoadTimePointCapacitors(const std::vector<Capacitor*>& records, int s, const CapacitorPass& p) {
    ChargeFormula f = p.f;
    f.kind = K;  // as it was: known here, so that no capacitor tests it
    const double ag0 = f.ag[0];
    const double* solution = p.solution;
    double* q = p.q;
    double* dq = p.dq;
    double* rhs = RightHandSide.data();
    MatrixElement** cursor = TrailCursor;
    for (Capacitor* c : records) {
        if (!IsPlain(c)) {
            TrailCursor = cursor;
            if (int error = LoadCapacitor(c, s, p)) return error;
            cursor = TrailCursor;
            s += kHistorySlots;
            continue;
        }
        const double model_scale = c->model ? c->model->Real(kCapC) : 1.0;
        const double cap = c->working_value * c->temperature_factor * model_scale;
        c->effective_capacitance = cap;
        if (Predict) q[s] = q[s + 1];
        else q[s] = GuardVoltage(solution[c->a] - solution[c->b]) * cap;
        dq[s] = f.Derivative(q + s, dq + s);
        const double geq = ag0 * cap;
        const double ceq = LimitCompanionCurrent(dq[s] - ag0 * q[s]);
        rhs[c->a] -= ceq;
        if (Grounded) {
            cursor[2]->real += geq;
            cursor += 4;
        } else {
            rhs[c->b] += ceq;
            cursor = StampConductanceAt(cursor, geq);
        }
        s += kHistorySlots;
    }
    TrailCursor = cursor;
    return 0;
}
// LoadTimePointCapacitors of the pass's formula.
template <bool Grounded>
[[gnu::always_inline]] inline int LoadPlainCapacitors(const std::vector<Capacitor*>& records, int s,
                                                      const CapacitorPass& p, bool predict) {
    switch (p.f.kind) {
    case ChargeFormula::kTrapezoidal1:
        return predict ? LoadTimePointCapacitors<true, ChargeFormula::kTrapezoidal1, Grounded>(records, s, p)
                       : LoadTimePointCapacitors<false, ChargeFormula::kTrapezoidal1, Grounded>(records, s, p);
    case ChargeFormula::kTrapezoidal2:
        return predict ? LoadTimePointCapacitors<true, ChargeFormula::kTrapezoidal2, Grounded>(records, s, p)
                       : LoadTimePointCapacitors<false, ChargeFormula::kTrapezoidal2, Grounded>(records, s, p);
    default:
        return predict ? LoadTimePointCapacitors<true, ChargeFormula::kGearK, Grounded>(records, s, p)
                       : LoadTimePointCapacitors<false, ChargeFormula::kGearK, Grounded>(records, s, p);
    }
}
}  // namespace

// An AVX2 build beside the plain one, as the MOSFET load has.
OB7_AVX2_CLONES int LoadCapacitors() {
    CapacitorPass p;
    p.init_mode = InitMode;
    p.from_solution = TakeVoltageFromSolution();
    p.transient = InTransient();
    p.ic_start = p.init_mode == kInitTransient && UseInitialConditions;
    p.f = PresentChargeFormula();
    p.ag0 = Ag0;
    p.solution = Solution.data();
    p.q = StateValues.data();
    p.dq = StateDerivatives.data();
    const int first_state = FirstStateIndex(kCapacitorStates);
    static DeviceArray<Capacitor> capacitors(kCapacitorList);
    const std::vector<Capacitor*>& records = capacitors.Records();
    // Nearly every load of a transient is one of these.
    if (p.transient && p.from_solution && p.f.Usable() &&
        (p.init_mode == kInitFloat || p.init_mode == kInitPredict)) {
        const bool predict = p.init_mode == kInitPredict;
        return EverySecondNodeGrounded ? LoadPlainCapacitors<true>(records, first_state, p, predict)
                                       : LoadPlainCapacitors<false>(records, first_state, p, predict);
    }
    int s = first_state;
    for (Capacitor* c : records) {
        if (int error = LoadCapacitor(c, s, p)) return error;
        s += kHistorySlots;
    }
    return 0;
}

int UpdateCapacitorTemperatures(double t) {
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList)) {
        ModelParams* m = c->model;
        if (!m) {
            c->temperature_factor = 1;
            c->linear = 1;
            continue;
        }
        const double td = ModelDeviceTemperature(*m, kCapTMeasured, t);
        double* x = ModelReals(*m);
        for (int slot : {kCapTc1, kCapTc2, kCapVc1, kCapVc2})
            if (!IsGiven(x[slot])) x[slot] = 0;
        const double dt = td - x[kCapTMeasured];
        c->temperature_factor = 1 + x[kCapTc1] * dt + x[kCapTc2] * dt * dt;
        c->linear = (x[kCapVc1] == 0 && x[kCapVc2] == 0) ? 1 : 0;
    }
    return 0;
}

// --- AC -------------------------------------------------------------------------------------
int AcLoadCapacitors() {
    if (!AcStampsPart(true)) return 0;  // every stamp of a capacitor varies with frequency
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList)) {
        if (HasTokens(c->ac_value_expression) && !IsStepped(&c->working_value)) {
            AcIterationNeeded = 1;
            ComplexValue value{};
            if (int error = EvaluateExpression(c->ac_value_expression.get(), &value)) return error;
            double v = value.re;
            AvoidZero(v);
            c->working_value = v;
            c->effective_capacitance = v * c->temperature_factor * (c->model ? c->model->Real(kCapC) : 1.0);
            if (int error = AcStampSusceptance(c->a, c->b, AcOmega * c->effective_capacitance)) return error;
            continue;
        }
        if (int error = AcStampCapacitance(c->a, c->b, c->effective_capacitance)) return error;
    }
    return 0;
}

int ComputeCapacitorAcCurrents() {
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList))
        c->ac_current = SusceptanceCurrent(c->a, c->b, AcOmega * c->effective_capacitance);
    return 0;
}

const AcKindHandler kCapacitorAcKind{AcStage::Capacitors, 0, AcLoadCapacitors, AcCurrentRank::Capacitors,
                                     ComputeCapacitorAcCurrents, NoiseRank::None, nullptr, true};

}  // namespace ob7
