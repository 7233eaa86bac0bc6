/*
 * Simulates voltage sources that hold a sampled input. Numbering gives each source its branch,
 * setup allocates that branch's matrix entries, and each load decides whether to resample before
 * stamping the held value. Saving after an accepted point and restoring after a rejected one keep
 * trial samples from leaking into later steps. Initialisation must precede the breakpoint
 * requests, which skip periodic sources whose period is not yet positive.
 */
#include "sim/devices/sample_hold.h"

#include <algorithm>
#include <cmath>

#include "sim/devices/device_contract.h"
#include "sim/devices/time_breakpoints.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

int NumberSampleHoldBranches(int next) {
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) s->branch = next++;
    return next;
}

// Accepted time points of the present run: the first time point samples.
int AcceptedPoints = 0;

// Keeps the real part only. On an error the target is untouched, so a failed evaluation leaves the
// old held value.
int Evaluate(CompiledExpression& e, double* value) {
    ComplexValue result{};
    if (int error = EvaluateExpression(&e, &result)) return error;
    *value = result.re;
    return 0;
}

}  // namespace

const DeviceKindHandler kSampleHoldKind{LoadStage::SampleHolds, 0, SetupSampleHolds, LoadSampleHolds,
                                        BranchRank::SampleHolds, NumberSampleHoldBranches};

SampleHold* AddSampleHold(int a, int b, double period) {
    auto* s = new (kSampleHoldList) SampleHold;
    s->a = a, s->b = b, s->period = period;
    AddDevice(kSampleHoldList, s);
    return s;
}

int SetupSampleHolds() {
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList))
        if (int error = AllocVoltageBranchEntries(s->branch, s->a, s->b)) return error;
    return 0;
}

int LoadSampleHolds() {
    const double tol = Options.reltol * 0.001;
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) {
        if (!s->clock.tokens.empty()) {
            double clock = 0;
            if (int error = Evaluate(s->clock, &clock)) return error;
            // While the clock stays nonzero every load resamples, so the output tracks the input;
            // at zero it holds.
            if (clock != 0)
                if (int error = Evaluate(s->input, &s->held)) return error;
        } else {
            const double t = Run.time, near = Run.tmax * tol;
            // The 0.001 absorbs rounding just below an instant: t at 2.9995 periods gives r = 3,
            // not 2. Testing r + 1 as well catches times slightly short of the next instant.
            const double r = s->period > 0 ? std::floor(t / s->period + 0.001) : 0.0;
            const bool due = OperatingPointPhase || AcceptedPoints == 0 ||
                             (s->period > 0 && (std::fabs(t - r * s->period) <= near ||
                                                std::fabs(t - (r + 1) * s->period) <= near));
            if (due && !s->input.tokens.empty()) {
                if (int error = Evaluate(s->input, &s->held)) return error;
                // A new sample moves the output: Newton must see it settle.
                const double v = Solution[s->a] - Solution[s->b];
                // The first iteration always counts as unconverged, because the solution cannot
                // yet reflect the new sample. The test is purely relative, but two zeros still
                // pass.
                if (IterationCount == 0 || std::fabs(s->held - v) > std::max(std::fabs(s->held), std::fabs(v)) * tol) {
                    ++NonConvergedCount;
                    RecordNonConvergentDevice(s, kNcSampleHold, s->held);
                }
            }
        }
        StampVoltageBranch(s->branch, SourceFactor * s->held);
        if (s->flag_byte1) {
            s->power = -((Solution[s->a] - Solution[s->b]) * Solution[s->branch]);
            Run.power_generated += s->power;
        }
    }
    return 0;
}

void SaveSampleHoldStates() {
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) s->saved = s->held;
    // Counted once per accepted point, not per device; from then on only the sampling instants
    // trigger periodic sampling.
    ++AcceptedPoints;
}

void RestoreSampleHoldStates() {
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) s->held = s->saved;
}

void InitSampleHolds(int first) {
    if (!first) return;
    AcceptedPoints = 0;
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) {
        if (!OperatingPointPhase && !(s->period > 0)) s->period = 0.001 * Run.tmax;
        s->held = s->saved = 0;
    }
}

int AddSampleHoldBreakpoints() {
    if (!RequestTimeBreakpoint) return 0;
    const double tick = Run.tick_length > 0 ? Run.tick_length : 1e-9;
    const double origin = Run.tmin;
    const double last_tick = std::ceil((Run.tmax - origin) / tick);
    for (auto* s : DevicesOf<SampleHold>(kSampleHoldList)) {
        if (!s->clock.tokens.empty() || !(s->period > 0)) continue;
        for (int n = 1;; ++n) {
            const double d = n * s->period - origin;
            // With origin 0, tick 1, period 1000 and reltol 0.001, n = 1 gives ticks 990 and 1000.
            // A coarse tick can round both to the same one.
            const double before = std::ceil((d - 10 * Options.reltol * s->period) / tick);
            const double at = std::ceil(d / tick);
            // The loop's only exit besides an error; the positive period guarantees it is reached.
            // The margin keeps an instant that rounding puts just past the end.
            if (at > last_tick + 10 || n * s->period > (1 + Options.reltol) * Run.tmax) break;
            if (int error = RequestTimeBreakpoint(origin + before * tick)) return error;
            if (int error = RequestTimeBreakpoint(origin + at * tick)) return error;
        }
    }
    return 0;
}

}  // namespace ob7
