/*
 * Drives the engine by hand for device tests and checks a kind's load against its own set-up. The
 * fixtures work through global engine state: SetUp puts it in a known condition, Prepare builds
 * the equations, and SolveOperatingPoint, BeginTransient and Step then follow in that order, each
 * starting from what the one before left. LoadKindAt runs a single kind with the stamp cursor
 * pointed at private elements and rebuilds a dense matrix from the recorded positions. The generic
 * checks compare its counts and its currents' derivatives. These loads change the mode globals and
 * the solution, so a later solve must set its own.
 */
#include "devices/device_checks.h"

#include <cmath>
#include <map>
#include <sstream>

#include "expression/math_error.h"
#include "sim/devices/circuit_models.h"
#include "netlist/model_values.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/resistor.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

// The engine's settings are globals that outlive a fixture, so each one a test may change is put
// back here before any record is added.
void DeviceCircuit::SetUp() {
    ResetMathError();
    FillOptionDefaultTexts(1);
    ParseSimulationOptions(true);
    RegisterDeviceKinds();
    AnalysisKind = 0;
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeTransient;
    OperatingPointPhase = 1;
    UseInitialConditions = 0;
    HasNodeSets = HasInitialConditions = 0;
    InitialConditionTable.clear();
    SourceFactor = 1;
    BypassAllowed = 0;
    WorkingMethod = kTrapezoidal;
    ob7::Run.time = 0;
    ob7::Run.tmax = 1;
}

void DeviceCircuit::TearDown() { FreeSimulationState(); }

int DeviceCircuit::Prepare(int nodes) {
    NodeCount = nodes;
    const int error = InitSimulationState(true, OperatingPointSlot);
    MatrixSetUp = 1;
    return error;
}

int DeviceCircuit::SolveOperatingPoint() {
    AnalysisMode = kModeDc;
    OperatingPointPhase = 1;
    InitMode = kInitJunction;
    ob7::Run.time = 0;
    if (int error = EvaluateSources()) return error;
    return NewtonSolve(nullptr, 200, Options.gmin);
}

// The operating point is saved before the modes change, since the first step starts from it. With
// no earlier step to remember, both history entries take h. The coefficients are computed only
// once order and history are set.
int DeviceCircuit::BeginTransient(double h) {
    SaveAcceptedPoint();
    OperatingPointPhase = 0;
    AnalysisMode = kModeTransient;
    InitMode = kInitTransient;
    IntegrationOrder = 1;
    StepHistory[0] = StepHistory[1] = h;
    ComputeIntegrationCoefficients();
    ob7::Run.time = h;
    if (int error = EvaluateSources()) return error;
    return NewtonSolve(nullptr, 50, Options.gmin);
}

// History is shifted and the solved point saved first, because the coming solve overwrites the
// present values. Needs BeginTransient before it, which fills StepHistory.
int DeviceCircuit::Step(double h) {
    ShiftChargeHistory();
    SaveAcceptedPoint();
    // Uses the previous step, so it must come before StepHistory[0] is replaced: 2 ns after 1 ns
    // gives 2.
    PredictorRatio = h / StepHistory[0];
    StepHistory[1] = StepHistory[0];
    StepHistory[0] = h;
    IntegrationOrder = 2;
    ComputeIntegrationCoefficients();
    InitMode = kInitPredict;
    ob7::Run.time += h;
    if (int error = EvaluateSources()) return error;
    return NewtonSolve(nullptr, 50, Options.gmin);
}

double DeviceCircuit::V(int node) const { return Solution[node]; }

void ModelCircuit::TearDown() {
    ClearCircuitModels();
    DeviceCircuit::TearDown();
}

// The fixture owns the record and the global list holds only its address; the unique_ptr keeps
// that address fixed while models_ grows. An unknown parameter name fails the test but the record
// is still listed.
ModelParams* ModelCircuit::Model(int type, std::initializer_list<std::pair<const char*, double>> params) {
    models_.push_back(MakeModelParams(type));
    ModelParams& m = *models_.back();
    for (auto [name, value] : params) EXPECT_TRUE(SetModelParam(m, name, value)) << name;
    CircuitModels[type].push_back(&m);
    return &m;
}

int ModelCircuit::Temperatures(double t) {
    if (int error = UpdateModelTemperatures(t)) return error;
    return UpdateDeviceTemperatures(t);
}

void ModelCircuit::AddReverseStepThrough1k() {
    SpiceSource* source = AddSpiceSource(1, 0, kSpiceVoltageSource, 0);
    source->spec_kind = kSourcePulse;
    // In SPICE pulse order: 0 V to -1 V, no delay, 1 ns edges, 1 s width, 2 s period. A run of
    // microseconds therefore sees just the first edge.
    const double p[7] = {0, -1, 0, 1e-9, 1e-9, 1, 2};
    std::copy(p, p + 7, source->p);
    AddResistor(1, 2, 1e3);
}

void ModelCircuit::ExpectRcStepFollowed(double rc, double h) {
    ASSERT_EQ(Prepare(2), 0);
    ASSERT_EQ(SolveOperatingPoint(), 0);
    ASSERT_EQ(BeginTransient(1e-9), 0);
    double worst = 0;
    while (ob7::Run.time < 5 * rc) {
        ASSERT_EQ(Step(h), 0);
        // The expected voltage is negative, so adding its magnitude leaves the error. Time counts
        // from 1 ns, where the source's edge ends: one rc later node 2 should be near -0.632 V.
        worst = std::max(worst, std::fabs(V(2) + (1 - std::exp(-(ob7::Run.time - 1e-9) / rc))));
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_NEAR(V(2), -(1 - std::exp(-5.0)), 1e-2);  // the whole step was followed
}

KindLoad LoadKindAt(const DeviceKindHandler& kind, const std::vector<double>& x, LoadPoint point) {
    KindLoad out;
    out.size = EquationCount;
    const int n = EquationCount;
    const MatrixElementTrail::Stretch* stretch = nullptr;
    // Prepare must have run with a device of this kind. Otherwise both counts stay 0 and g and rhs
    // stay empty, so G must not be read.
    for (const auto& s : CurrentTrail->stretches)
        if (s.handler == &kind) stretch = &s;
    if (!stretch) return out;

    // Where each recorded element sits in the matrix.
    std::map<const MatrixElement*, std::pair<int, int>> position;
    // Indices start at 1, so entries in ground's row or column are not in the map and are dropped
    // below.
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c) position[GetMatrixElement(CurrentMatrix, r, c)] = {r, c};

    // The load stamps into private elements, one per recorded entry, and may not run past them.
    out.recorded = stretch->end - stretch->begin;
    // The 64 spare elements let a load that stamps somewhat too many entries be counted rather
    // than write elsewhere. The vector must not grow once the addresses are taken.
    std::vector<MatrixElement> slots(out.recorded + 64);
    std::vector<MatrixElement*> trail;
    for (auto& e : slots) trail.push_back(&e);

    if (point == LoadPoint::Time) {
        AnalysisMode = kModeTransient;
        OperatingPointPhase = 0;
        WorkingMethod = kTrapezoidal;
        IntegrationOrder = 1;
        StepHistory[0] = 1e-6;
        ComputeIntegrationCoefficients();
    } else {
        AnalysisMode = kModeDc;
        OperatingPointPhase = 1;
    }
    InitMode = point == LoadPoint::SmallSignal ? kInitSmallSignal : kInitFloat;
    BypassAllowed = 0;  // the checks are of the evaluation, not of a reused linearisation
    DeriveLoadFlags();  // as the load pass would: the kind must not predict from an earlier pass
    // Only the second pass is kept, so everything a load adds to or advances is reset at the top
    // of each pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& e : slots) e.real = e.imag = 0;
        std::copy(x.begin(), x.end(), Solution.begin());
        std::fill(RightHandSide.begin(), RightHandSide.end(), 0.0);
        TrailCursor = trail.data();
        kind.load();
        out.stamped = static_cast<size_t>(TrailCursor - trail.data());
    }
    out.g.assign(static_cast<size_t>(n + 1) * (n + 1), 0.0);
    // A surplus stamp has no recorded position and a missing one has no value, so only the common
    // part is placed.
    for (size_t i = 0; i < std::min(out.recorded, out.stamped); ++i) {
        auto found = position.find(CurrentTrail->elements[stretch->begin + i]);
        if (found == position.end()) continue;  // ground: the discard element
        // Adds rather than assigns, because devices sharing nodes record the same position more
        // than once. With n = 3, row 2 and column 1 land at index 9.
        out.g[static_cast<size_t>(found->second.first) * (n + 1) + found->second.second] += slots[i].real;
    }
    out.rhs.assign(RightHandSide.begin(), RightHandSide.begin() + n + 1);
    return out;
}

namespace {
// One load pass as the engine runs it at solution x: the recorded entries' values, then
// the right-hand side.
std::vector<double> CircuitStampsAt(const std::vector<double>& x) {
    std::copy(x.begin(), x.end(), Solution.begin());
    EXPECT_EQ(LoadCircuit(), 0);
    std::vector<double> out;
    for (const MatrixElement* e : CurrentTrail->elements) out.push_back(e->real);
    out.insert(out.end(), RightHandSide.begin(), RightHandSide.begin() + EquationCount + 1);
    return out;
}
}  // namespace

void ExpectBypassOnlyWhileTheBiasHolds(const std::vector<double>& x, int node, const std::function<double()>& kept) {
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeOperatingPoint;
    OperatingPointPhase = 1;
    InitMode = kInitFloat;
    struct Case {
        int allowed;
        double move;
        bool reused;
    };
    const Case cases[] = {{1, 1e-7, true}, {0, 1e-7, false}, {1, 1e-2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bypass " << c.allowed << " move " << c.move);
        // Settling runs with bypass off, so the kept linearisation is a fresh one at x before the
        // case's flag applies.
        BypassAllowed = 0;
        for (int i = 0; i < 20; ++i) CircuitStampsAt(x);  // the step limiting arrives at x
        const std::vector<double> before = CircuitStampsAt(x);
        const double kept_before = kept();
        std::vector<double> moved = x;
        moved[node] += c.move;
        BypassAllowed = c.allowed;
        NonConvergedCount = 0;
        const std::vector<double> after = CircuitStampsAt(moved);
        // Exact equality is meant: reuse repeats the stamps bit for bit, while 0.1 uV on a forward
        // junction shifts its conductance by about 4e-6 of its value, far above rounding.
        EXPECT_EQ(after == before, c.reused);
        EXPECT_EQ(kept() == kept_before, c.reused);
        if (c.reused) {
            EXPECT_EQ(NonConvergedCount, 0);
        }
    }
    BypassAllowed = 0;
}

::testing::AssertionResult LoadWalksSetUp(const DeviceKindHandler& kind, const std::vector<double>& x,
                                          LoadPoint point) {
    // Compares counts only; entries stamped in the wrong order pass here and are left to
    // ConductancesMatchCurrents.
    const KindLoad load = LoadKindAt(kind, x, point);
    if (load.recorded == load.stamped) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "set-up recorded " << load.recorded << " entries, load stamped "
                                         << load.stamped;
}

namespace {
// Undoes the linearisation, so x must be the point the load was made at. For i = v^2 at 0.5 V, G
// is 1 and rhs 0.25, giving 0.5 - 0.25 = 0.25.
std::vector<double> Currents(const KindLoad& load, const std::vector<double>& x) {
    std::vector<double> i(load.size + 1, 0.0);
    for (int r = 1; r <= load.size; ++r) {
        double sum = -load.rhs[r];
        for (int c = 1; c <= load.size; ++c) sum += load.G(r, c) * x[c];
        i[r] = sum;
    }
    return i;
}
}  // namespace

::testing::AssertionResult ConductancesMatchCurrents(const DeviceKindHandler& kind, const std::vector<double>& x,
                                                     double step, double rel_tol, double abs_tol, LoadPoint point) {
    const KindLoad at = LoadKindAt(kind, x, point);
    // With a wrong count the values no longer line up with their positions, so comparing them
    // would mean nothing.
    if (at.recorded != at.stamped)
        return ::testing::AssertionFailure() << "load stamps " << at.stamped << " of " << at.recorded << " entries";
    std::ostringstream faults;
    const int n = at.size;
    for (int c = 1; c <= n; ++c) {
        std::vector<double> up = x, down = x;
        up[c] += step;
        down[c] -= step;
        const std::vector<double> iu = Currents(LoadKindAt(kind, up, point), up);
        const std::vector<double> id = Currents(LoadKindAt(kind, down, point), down);
        for (int r = 1; r <= n; ++r) {
            // Moving one unknown both ways cancels the second-order error. For i = v^2 at 0.5 V
            // the quotient is 1, the same as 2v.
            const double numeric = (iu[r] - id[r]) / (2 * step);
            const double stamped = at.G(r, c);
            // A NaN stamp makes the comparison false and would pass, hence the separate finite
            // test. With the default tolerances a slope of 1 may differ by about 1e-4.
            if (!std::isfinite(stamped) || std::fabs(numeric - stamped) > abs_tol + rel_tol * std::fabs(numeric))
                faults << " (" << r << "," << c << "): stamped " << stamped << ", difference quotient " << numeric;
        }
    }
    // Leave the solution as the caller gave it.
    std::copy(x.begin(), x.end(), Solution.begin());
    if (faults.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "conductances differ from the currents' derivatives:" << faults.str();
}

}  // namespace ob7
