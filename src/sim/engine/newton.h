#pragma once
// Newton-Raphson iteration of the circuit equations, the convergence tests shared by
// every device load, and the list of what failed to converge.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sim/engine/integration.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

struct DeviceInstance;

// Engine result codes.
enum : int {
    kMsgIterationLimit = 14190,  // "%EFailed to converge in specified number of iterations at time=%g."
    kMsgOperatingPointFailed = 14191,  // "%EFailed to converge during dc operating point."
    kMsgMatrixSingular = 15051,  // "%EMatrix is singular."
};

// Solves one operating point or time point. Returns 0, 14190 (iteration limit, in
// analysis mode 1 only), 15056 (stopped), or a code of the load pass, the matrix or the
// digital side. gmin goes to the factorisation (added only while GMIN stepping).
int NewtonSolve(void* poll_window, int iteration_limit, double gmin);

// Factors the current matrix and solves into `solution`; the ground entry becomes 0.
// Without a matrix, 0. The factorisation and the solve each end a lap of `laps`, which the
// caller has started.
int FactorAndSolveReal(double* solution, double gmin, AccountedLaps& laps);

// Convergence of a new value a against an old value b. (Inline, as are the tests below:
// every junction load calls them for every device on every iteration. Always: a load built
// for AVX2 beside its plain build would otherwise call the plain copy.)
[[gnu::always_inline]] inline bool CurrentConverged(double a, double b) {
    return std::fabs(a - b) < Options.abstol + Options.reltol * std::max(std::fabs(a), std::fabs(b));
}
[[gnu::always_inline]] inline bool VoltageConverged(double a, double b) {
    return std::fabs(a - b) < Options.vntol + Options.reltol * std::max(std::fabs(a), std::fabs(b));
}
// The same, raising NonConvergedCount when the value still moves. A current that
// carries integrated charges passes `floor`, their rounding (ChargeRoundingCurrent).
inline int CurrentNotConverged(double a, double b, double floor = 0) {
    if (std::fabs(a - b) > Options.abstol + floor + Options.reltol * std::max(std::fabs(a), std::fabs(b))) {
        ++NonConvergedCount;
        return 1;
    }
    return 0;
}
// What rounding leaves in the current of a charge of this size at the present step: the
// integration takes differences of charges, each good to a few units in its last place,
// and scales them by 1/h. After a breakpoint the step can be short enough that this
// exceeds a tight ABSTOL, and no iteration could then meet the test.
inline double ChargeRoundingCurrent(double charge) {
    return 8 * std::numeric_limits<double>::epsilon() * std::fabs(Ag0 * charge);
}
inline int IsNotConverged(double a, double b) {
    if (std::fabs(a - b) > Options.vntol + Options.reltol * std::max(std::fabs(a), std::fabs(b))) {
        ++NonConvergedCount;
        return 1;
    }
    return 0;
}
// Compares with the value in the slot, then stores the new one there.
inline int StoreAndCheckChange(double& slot, double value) {
    int moved = 0;
    if (std::fabs(value - slot) > Options.reltol * std::max(std::fabs(value), std::fabs(slot)) + 1e-20) {
        ++NonConvergedCount;
        moved = 1;
    }
    slot = value;
    return moved;
}
inline void AvoidZero(double& x) {
    if (std::fabs(x) < 1e-20) x = (x < 0) ? -1e-20 : 1e-20;
}
// Inline: the resistor load calls it twice a resistor on every pass, with rmin read once
// before (a store to a double in the pass could alias the option, so it is read again
// after each otherwise).
inline void ClampToRmin(double& x, double rmin) {
    if (std::fabs(x) < rmin) x = (x < 0) ? -rmin : rmin;
}
inline void ClampToRmin(double& x) { ClampToRmin(x, Options.rmin); }

// --- Non-convergence list -----------------------------------------------------------
inline constexpr int kMaxNonConvergence = 20;
inline constexpr int kNonConvergentNode = 25;

struct NonConvergenceEntry {
    const DeviceInstance* device = nullptr;
    int node = 0;        // kind 25
    int kind = 0;        // 1 to 32
    double value = 0;    // the value the device predicted
};
struct NonConvergenceList {
    // Room for the most it holds from the start: recording never allocates.
    NonConvergenceList() { entries.reserve(kMaxNonConvergence); }
    std::vector<NonConvergenceEntry> entries;
    double failure_time = 0;
};
extern NonConvergenceList NonConvergence;

// Inline: a device load records itself on every iteration that it has not settled.
inline void RecordNonConvergentDevice(const DeviceInstance* device, int kind, double value) {
    if (NonConvergence.entries.size() >= kMaxNonConvergence) return;
    NonConvergence.entries.push_back({device, 0, kind, value});
    NonConvergence.failure_time = Run.time;
}
void RecordNonConvergentNode(int node, double previous_value);

// Names of parts (with their scope) and nodes for the report; installed by the
// netlist side. Unset, names are empty.
extern std::string (*NonConvergencePartName)(const void* owning_part);
extern std::string (*NonConvergenceNodeName)(int node);

// The lines of the report of the list: the header line (with the time of failure) only
// for the numeric output file, then one line per entry. Empty for an empty list.
std::vector<std::string> NonConvergenceReport(bool for_numeric_output);

}  // namespace ob7
