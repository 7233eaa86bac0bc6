#pragma once
// What a JFET or GaAs FET load pass reads of the analysis state, taken once a pass: the
// modes, the charge formula, the options and the vectors' arrays, which every store of
// the loads could otherwise change for the compiler. Where no terminal currents are shown,
// the loads build the commonest passes each on its own, knowing its modes (FetModesOf):
// a transient's Newton passes (a new time point's first, kInitPredict, and the later
// ones, kInitFloat), which integrate the charges with a usable formula, and a DC
// analysis's Newton passes, which take no charges.

#include <algorithm>
#include <cmath>

#include "sim/devices/device_contract.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

// The passes a load builds on its own; kAnyPass reads the modes.
enum FetBuild : int { kAnyPass = -1, kTranFloatPass, kTranPredictPass, kDcFloatPass };
constexpr bool FetBuildIntegrates(int build) { return build == kTranFloatPass || build == kTranPredictPass; }

struct FetModes {
    int mode = 0;
    bool ic = false;              // the transient's operating point with initial conditions
    bool limit = false;           // a pass that tests for bypass and limits the steps
    bool charge_modes = false;    // the charges are evaluated
    bool keep_caps = false;       // the capacitances are kept for the AC stamp
    bool integrate = false;       // the charges are evaluated and integrated
    bool currents = false;        // the terminal currents are shown
};

struct FetLoadPass {
    FetModes m;
    ChargeFormula f;
    double gmin = 0, abstol = 0, reltol = 0, vntol = 0;
    const double* solution = nullptr;
    double* rhs = nullptr;

    // The build that serves the pass.
    FetBuild OwnBuild() const {
        if (m.currents) return kAnyPass;
        if (m.integrate && f.Usable()) {
            if (m.mode == kInitFloat) return kTranFloatPass;
            if (m.mode == kInitPredict) return kTranPredictPass;
        }
        if (m.mode == kInitFloat && !m.charge_modes && !m.ic) return kDcFloatPass;
        return kAnyPass;
    }
};

// The pass of a device list (whose flag_byte0 asks for the terminal currents).
inline FetLoadPass PresentFetLoadPass(int list) {
    FetLoadPass p;
    p.f = PresentChargeFormula();
    FetModes& m = p.m;
    m.mode = InitMode;
    m.ic = TranOpWithIc();
    m.limit = InitMode == kInitFloat || InitMode == kInitPredict || InitMode == kInitFix;
    m.charge_modes = !InDcAnalysis() || m.ic || InitMode == kInitSmallSignal;
    m.keep_caps = !m.ic || InitMode == kInitSmallSignal;
    m.integrate = !InDcAnalysis() && !m.ic && InitMode != kInitSmallSignal;
    m.currents = DeviceListTable[list].flag_byte0;
    p.gmin = Options.gmin, p.abstol = Options.abstol, p.reltol = Options.reltol, p.vntol = Options.vntol;
    p.solution = Solution.data();
    p.rhs = RightHandSide.data();
    return p;
}

// The modes the build kBuild knows.
template <FetBuild kBuild>
[[gnu::always_inline]] inline FetModes FetModesOf(const FetLoadPass& ps) {
    FetModes md = ps.m;
    if (kBuild != kAnyPass) {
        md.mode = kBuild == kTranPredictPass ? kInitPredict : kInitFloat;
        md.ic = md.currents = false;
        md.limit = md.keep_caps = true;
        md.charge_modes = md.integrate = FetBuildIntegrates(kBuild);
    }
    return md;
}

// The convergence tests of newton.h on the pass's tolerances (the same arithmetic).
[[gnu::always_inline]] inline bool Within(double a, double b, double tol, double reltol) {
    return std::fabs(a - b) < tol + reltol * std::max(std::fabs(a), std::fabs(b));
}
[[gnu::always_inline]] inline int NotWithin(double a, double b, double abstol, double reltol) {
    if (std::fabs(a - b) > abstol + reltol * std::max(std::fabs(a), std::fabs(b))) {
        ++NonConvergedCount;
        return 1;
    }
    return 0;
}

}  // namespace ob7
