#include "sim/engine/operating_point.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/engine/device_arena.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/run_control.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "sim/engine/sparse_matrix.h"

namespace ob7 {

OperatingPointFallBackCounts FallBacksRun;

namespace {

constexpr double kFirstSourceFactor = 1.0 / 16;
constexpr double kLowestSourceFactor = 1.0 / 512;  // reaching it ends in failure
constexpr double kFirstRaisingMultiplier = 2.0;
constexpr double kSmallestMultiplier = 1.0001;
constexpr double kFullSourceTolerance = 0.001;
constexpr double kFirstGminRatio = 1e10;   // the first conductance, GMIN x this
constexpr double kGminFactor = 10.0;       // the largest step between conductances
constexpr double kSmallestGminFactor = 1.00005;

void ShowPercentPrompt(const char* format, double factor) {
    char text[64];
    std::snprintf(text, sizeof text, format, factor * 100);
    ShowPrompt(text);
}

int Solve(void* poll_window, int iteration_limit, double gmin) {
    const int result = NewtonSolve(poll_window, iteration_limit, gmin);
    TotalIterations += IterationCount;
    return result;
}

bool NeedsFallBack(int result) { return result == kMsgIterationLimit || result == kMsgMatrixSingular; }

// Whether an attempt ended on a floating-point fault; its message is dropped, since the
// next attempt replaces it.
bool DroppedFloatingPointFault(int result) {
    if (result != kMsgPending || PendingMessage.id != kMsgFloatingPoint) return false;
    ClearPendingMessage();
    return true;
}

// An attempt whose iterates ran away until the matrix looked singular or the arithmetic
// overflowed failed like one out of iterations: its solution is nothing to step from.
bool DivergedAndDropped(int result) { return result == kMsgMatrixSingular || DroppedFloatingPointFault(result); }

// The raising phase; returns 0 on full sources or the failure.
int RaiseSources(void* poll_window, int iteration_limit, bool from_solved_point) {
    double multiplier = kFirstRaisingMultiplier;
    double good_factor = SourceFactor;
    // The last good point: its node voltages and its devices' records and charges, since
    // the junction voltages a failed attempt left are what the next one's limiting would
    // step from.
    BackupSolution = Solution;
    DeviceRecordImage good_records;
    KeepDeviceRecords(good_records);
    StateValuesImage good_charges;
    KeepStateValues(good_charges);
    // Whether the images hold the present state: as taken, and again once put back, no
    // solve has moved it since, and the next step need not take it once more.
    bool kept = true;
    int attempts = 0;
    bool retreat = IterationLimitReached != 0;
    for (;;) {
        if (!retreat) {
            good_factor = SourceFactor;
            if (!kept) {
                BackupSolution = Solution;
                KeepDeviceRecords(good_records);
                KeepStateValues(good_charges);
            }
            kept = false;
            SourceFactor = std::fmin(SourceFactor * multiplier, 1.0);
            InitMode = kInitFix;
            ShowPercentPrompt("Raising sources to %g%%.", SourceFactor);
            const int result = NewtonSolve(poll_window, iteration_limit, Options.gmin);
            if (result == kMsgInsufficientMemory) return result;
            TotalIterations += IterationCount;
            ++attempts;
            if (attempts > Options.itl1 || IterationLimitReached ||
                (from_solved_point && result != 0 && DivergedAndDropped(result))) {
                retreat = true;
            } else if (std::fabs(SourceFactor - 1.0) < kFullSourceTolerance) {
                SourceFactor = 1.0;
                int full = 0, tries = 0;
                do {
                    full = Solve(poll_window, iteration_limit, Options.gmin);
                } while (IterationLimitReached && ++tries < Options.itl1);
                return full;
            }
            continue;
        }
        // Back to the last good factor with a smaller step.
        retreat = false;
        multiplier = std::sqrt(multiplier);
        SourceFactor = good_factor;
        Solution = BackupSolution;
        PreviousIterate = BackupSolution;
        RestoreDeviceRecords(good_records);
        RestoreStateValues(good_charges);
        kept = true;
        if (!(multiplier > kSmallestMultiplier)) return kMsgIterationLimit;
        IterationLimitReached = 0;
        attempts = 0;
    }
}

}  // namespace

int SourceStepping(void* poll_window, int iteration_limit) {
    ++FallBacksRun.source_stepping;
    InitMode = kInitJunction;
    SuppressPrompt = 1;
    SourceFactor = kFirstSourceFactor;

    int result = 0;
    bool failed = false;
    bool solved = false;
    if (IterationLimitReached) {
        int attempts = 0;
        for (;;) {
            SourceFactor *= 0.5;
            if (SourceFactor <= kLowestSourceFactor) {
                failed = true;
                break;
            }
            InitMode = kInitJunction;
            ShowPercentPrompt("   Lowering sources to %g%%.", SourceFactor);
            result = Solve(poll_window, iteration_limit, Options.gmin);
            ++attempts;
            if (attempts > Options.itl1) break;
            if (!(result == kMsgIterationLimit && IterationLimitReached) && !DivergedAndDropped(result)) break;
        }
        solved = result == 0;
    }
    if (!failed) {
        // Only from a solved point does a raising step that runs away go back to it; a
        // circuit singular from the start keeps raising to full sources and says so there.
        result = RaiseSources(poll_window, iteration_limit, solved);
        failed = result == kMsgIterationLimit;
    }
    if (failed) {
        IterationLimitReached = 1;
        result = kMsgIterationLimit;
    }
    InitMode = kInitJunction;
    SourceFactor = 1.0;
    SuppressPrompt = 0;
    return result;
}

namespace {

// The last pass of GMIN stepping: the step from one conductance to the next adapts. It
// grows (up to a decade) while the solves take few iterations and shrinks when they take
// many, and a solve that fails or runs away is tried again from the last solved point at
// a smaller step: its node voltages and its devices' records and charges, since those of
// the failed attempt (not numbers, once it ran away) are what the limiting steps from. A
// chain of hundreds of high-gain stages needs steps far below a decade where its stages
// come out of their shunts. Until a step has solved, a retry starts from the prepared
// state with its junctions off, not at their critical voltages: there a long chain of
// differential pairs has gains whose product leaves the double range at every attempt.
int AdaptiveGminSteps(void* poll_window, int (*prepare)()) {
    if (prepare)
        if (int error = prepare()) return error;
    InitMode = kInitJunction;
    double factor = kGminFactor;
    double solved_gmin = Options.gmin * kFirstGminRatio;
    double gmin = solved_gmin / factor;
    bool solved_once = false;
    BackupSolution = Solution;
    DeviceRecordImage solved_records;
    StateValuesImage solved_charges;
    for (;;) {
        int result = Solve(poll_window, Options.itl1, gmin);
        const bool failed = NeedsFallBack(result) || DroppedFloatingPointFault(result);
        if (result && !failed) return result;
        if (!failed) {
            if (gmin <= Options.gmin) return 0;
            solved_once = true;
            BackupSolution = Solution;
            KeepDeviceRecords(solved_records);
            KeepStateValues(solved_charges);
            if (IterationCount <= Options.itl1 / 4) factor = std::fmin(factor * std::sqrt(factor), kGminFactor);
            else if (IterationCount > 3 * Options.itl1 / 4) factor = std::sqrt(factor);
            solved_gmin = gmin;
            gmin = std::fmax(gmin / factor, Options.gmin);
            InitMode = kInitFloat;
            continue;
        }
        if (factor < kSmallestGminFactor) return kMsgIterationLimit;
        factor = std::sqrt(std::sqrt(factor));
        gmin = solved_gmin / factor;
        Solution = BackupSolution;
        PreviousIterate = BackupSolution;
        if (solved_once) {
            RestoreDeviceRecords(solved_records);
            RestoreStateValues(solved_charges);
        } else if (prepare) {
            if (int error = prepare()) return error;
        }
        IterationLimitReached = 0;
        InitMode = kInitFloat;
    }
}

}  // namespace

int GminSteppingSolve(void* poll_window, int (*prepare)()) {
    ++FallBacksRun.gmin_stepping;
    GminSteppingActive = true;
    int result = kMsgIterationLimit;
    for (int steps = 5; steps <= 10; steps *= 2) {
        if (prepare && (result = prepare()) != 0) break;
        InitMode = kInitJunction;
        const double ratio = std::pow(1e10, 1.0 / steps);
        double gmin = Options.gmin * std::pow(ratio, steps);
        bool solved = true;
        for (int k = 0; k <= steps; ++k) {
            result = Solve(poll_window, Options.itl1, gmin);
            // Iterates that ran away failed the pass as those out of iterations do: until
            // the arithmetic overflowed, or until a matrix that factored at the iteration
            // before looked singular (a chain of gain stages stepped too far), or with a
            // first step already out of the double range.
            if (DroppedFloatingPointFault(result) ||
                (result == kMsgMatrixSingular && (IterationCount > 1 || IterateRanAway)))
                result = kMsgIterationLimit;
            if (result) {
                solved = false;
                break;
            }
            gmin /= ratio;
        }
        if (solved) {
            result = Solve(poll_window, Options.itl1, 0.0);
            if (DroppedFloatingPointFault(result)) result = kMsgIterationLimit;
            if (result != kMsgIterationLimit) break;
        }
    }
    if (result == kMsgIterationLimit) {
        result = AdaptiveGminSteps(poll_window, prepare);
        if (result == 0) result = Solve(poll_window, Options.itl1, 0.0);
        if (DroppedFloatingPointFault(result)) result = kMsgIterationLimit;
    }
    GminSteppingActive = false;
    return result;
}

int SolveOperatingPoint(void* poll_window, bool gmin_stepping, int (*prepare)(), FallBackOrder order,
                        OperatingPointWay* way) {
    OperatingPointWay solved_by = OperatingPointWay::kNewton;
    int result = Solve(poll_window, Options.itl1, Options.gmin);
    // Iterates that ran away until the arithmetic overflowed failed as those out of
    // iterations do, and the fall-backs take over (a long chain's gain takes them there).
    if (DroppedFloatingPointFault(result)) {
        result = kMsgIterationLimit;
        IterationLimitReached = 1;
    }
    auto source_stepping = [&] {
        if (!NeedsFallBack(result)) return;
        if (prepare && (result = prepare()) != 0) return;
        InitMode = kInitJunction;
        result = SourceStepping(poll_window, Options.itl1);
        // Raised sources that ran away overflowed as well: GMIN stepping comes next.
        if (DroppedFloatingPointFault(result)) result = kMsgIterationLimit;
        solved_by = OperatingPointWay::kSourceStepping;
    };
    auto gmin_stepping_solve = [&] {
        if (!NeedsFallBack(result) || !gmin_stepping) return;
        result = GminSteppingSolve(poll_window, prepare);
        solved_by = OperatingPointWay::kGminStepping;
    };
    if (order == FallBackOrder::kSourcesFirst) {
        source_stepping();
        gmin_stepping_solve();
    } else {
        const int newton_ran_out = IterationLimitReached;
        gmin_stepping_solve();
        // Source stepping lowers the sources first when Newton at full sources ran out of
        // iterations, as it would have right after it.
        if (NeedsFallBack(result)) IterationLimitReached = newton_ran_out;
        source_stepping();
    }
    // From here on a device preparation keeps the modes this solution gave the MOSFETs.
    if (result == 0) OperatingPointSolved = 1;
    if (way) *way = result == 0 ? solved_by : OperatingPointWay::kFailed;
    return result;
}

}  // namespace ob7
