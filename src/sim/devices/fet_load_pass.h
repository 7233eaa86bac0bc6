#pragma once
// What a JFET or GaAs FET load pass reads of the analysis state, taken once a pass: the
// modes, the charge formula, the options and the vectors' arrays, which every store of
// the loads could otherwise change for the compiler. A transient's Newton passes (a new
// time point's first, kInitPredict, and the later ones, kInitFloat) integrate the charges
// with a usable formula; where no terminal currents are shown, the loads build each of
// them on its own, knowing its modes (FetModesOf).

#include <algorithm>
#include <cmath>

#include "sim/devices/device_contract.h"
#include "sim/engine/integration.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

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

    // kInitFloat or kInitPredict when the pass is one of a transient's Newton passes that
    // a build of its own serves, else -1.
    int OwnBuild() const {
        if (!m.integrate || !f.Usable() || m.currents) return -1;
        return m.mode == kInitFloat || m.mode == kInitPredict ? m.mode : -1;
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

// The modes a build for kMode (OwnBuild's, or -1 for any pass) knows.
template <int kMode>
[[gnu::always_inline]] inline FetModes FetModesOf(const FetLoadPass& ps) {
    FetModes md = ps.m;
    if (kMode >= 0) {
        md.mode = kMode, md.ic = false, md.limit = md.charge_modes = md.keep_caps = md.integrate = true;
        md.currents = false;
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
