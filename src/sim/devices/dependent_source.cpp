/*
 * Sets up, loads and solves the constant-gain sources of one device list, for the operating point
 * or transient and for AC. Branches are numbered first, set-up then requests matrix entries with
 * those numbers, and each load stamps them in the same order. Currents and power are read from the
 * solution after stamping.
 */
#include "sim/devices/dependent_source.h"

#include "sim/devices/device_contract.h"
#include "sim/engine/ac_load.h"

namespace ob7 {

namespace {
// Gives each record its branch numbers and returns the next free one. Starting at 10, the forms E,
// G, H get 10, 0 and 11 (with 12 as the second branch of H), and 13 is returned.
int NumberDependentBranches(int next) {
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList)) {
        s->branch = 0;
        if (s->form == kFormG) continue;
        s->branch = next;
        next += s->form == kFormH ? 2 : 1;
    }
    return next;
}
}  // namespace

const DeviceKindHandler kDependentSourceKind{LoadStage::DependentSources, 0, SetupDependentSources,
                                             LoadDependentSources, BranchRank::LinearDependentSources,
                                             NumberDependentBranches};

// The branch stays 0 until the numbering pass, so that pass must run before set-up.
DependentSource* AddDependentSource(int form, int a, int b, int c, int d, double gain) {
    auto* s = new (kLinearDependentSourceList) DependentSource;
    s->form = form, s->a = a, s->b = b, s->c = c, s->d = d, s->gain = gain;
    AddDevice(kLinearDependentSourceList, s);
    return s;
}

int SetupDependentSources() {
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList))
        if (int error = AllocControlledSourceEntries(s->form - kFormG, s->branch, s->a, s->b, s->c, s->d))
            return error;
    return 0;
}

int LoadDependentSources() {
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList)) {
        // Subtracting kFormG turns codes 26 to 29 into forms 0 to 3. The stamps go to entries by
        // position, so this walk must match the one in set-up.
        StampControlledSource(s->form - kFormG, s->gain);
        double i = 0;
        switch (s->form) {
        case kFormG: i = s->output_current = s->gain * (Solution[s->a] - Solution[s->b]); break;
        case kFormF: i = s->output_current = s->gain * Solution[s->branch]; break;
        case kFormE: i = Solution[s->branch]; break;
        // The first branch of H measures the controlling current; the output current is the second
        // one.
        case kFormH: i = Solution[s->branch + 1]; break;
        default: break;
        }
        // The current flows from c to d inside the source, hence the minus sign: 1 A with c 5 V
        // below d generates 5 W.
        s->power = -(i * (Solution[s->c] - Solution[s->d]));
        Run.power_generated += s->power;
    }
    return 0;
}

// --- AC -------------------------------------------------------------------------------------
int AcLoadDependentSources() {
    // Each stamp is a constant gain: the same at every frequency.
    if (!AcStampsPart(false)) return 0;
    // Passing branch + 1 is uniform for all forms, but only H has that branch reserved by the
    // numbering.
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList))
        if (int error = AcStampControlledSource(true, true, s->form - kFormG, s->branch, s->branch + 1, s->a, s->b,
                                                s->c, s->d, s->gain, 0))
            return error;
    return 0;
}

// Current-output forms keep their output current; the others' is a solution entry.
int ComputeDependentSourceAcCurrents() {
    for (auto* s : DevicesOf<DependentSource>(kLinearDependentSourceList)) {
        if (s->form == kFormG) s->ac_output_current = s->gain * (AcNodeValue(s->a) - AcNodeValue(s->b));
        else if (s->form == kFormF) s->ac_output_current = ScaledNodeValue(s->branch, s->gain);
    }
    return 0;
}

const AcKindHandler kDependentSourceAcKind{AcStage::LinearDependentSources, 0, AcLoadDependentSources,
                                           AcCurrentRank::LinearDependentSources, ComputeDependentSourceAcCurrents,
                                           NoiseRank::None, nullptr, true};

}  // namespace ob7
