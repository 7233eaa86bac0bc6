#include "sim/devices/tline.h"

#include <algorithm>
#include <cmath>

#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

int NumberTLineBranches(int next) {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        l->branch1 = next++;
        l->branch2 = next++;
    }
    return next;
}

}  // namespace

const DeviceKindHandler kTLineKind{LoadStage::TLines, 0, SetupTLines, LoadTLines};
// The ports load with the independent sources, after the user sources.
const DeviceKindHandler kTLinePortKind{LoadStage::Sources, 4, SetupTLinePorts, LoadTLinePorts,
                                       BranchRank::LosslessLines, NumberTLineBranches};
const AcKindHandler kTLineAcKind{AcStage::LosslessLines, 0,       AcLoadTLines, AcCurrentRank::None, nullptr,
                                 NoiseRank::None,         nullptr, true};

TLine* AddTLine(ModelParams* model, int p1p, int p1n, int p2p, int p2n, int n1, int n2) {
    auto* l = new (kLosslessLineList) TLine;
    l->model = model;
    l->p1p = p1p, l->p1n = p1n, l->p2p = p2p, l->p2n = p2n, l->n1 = n1, l->n2 = n2;
    AddDevice(kLosslessLineList, l);
    return l;
}

double PortWave(int positive, int negative, int internal) {
    return 2 * Solution[positive] - Solution[negative] - Solution[internal];
}

int SetupTLines() {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList))
        for (auto [a, b] : {std::pair{l->p1p, l->n1}, {l->p2p, l->n2}, {l->p1p, l->p1n}, {l->p2p, l->p2n}})
            if (int error = AllocConductanceEntries(a, b)) return error;
    return 0;
}

int LoadTLines() {
    const double rmin = Options.rmin, gmin = Options.gmin;
    // Stamped through a local cursor: the global one would be stored and read back at
    // every entry.
    MatrixElement** cursor = TrailCursor;
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        const double* x = ModelReals(*l->model);
        const double g = 1 / std::max(x[kTrnZo], rmin);
        l->td = x[kTrnTd];
        cursor = StampConductanceAt(cursor, g);
        cursor = StampConductanceAt(cursor, g);
        // Each port keeps a path to its reference when it is left open.
        cursor = StampConductanceAt(cursor, gmin);
        cursor = StampConductanceAt(cursor, gmin);
    }
    TrailCursor = cursor;
    return 0;
}

int SetupTLinePorts() {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        struct Port {
            int k, other_p, other_n, other_internal, internal, negative;
        };
        const Port ports[] = {{l->branch1, l->p2p, l->p2n, l->n2, l->n1, l->p1n},
                              {l->branch2, l->p1p, l->p1n, l->n1, l->n2, l->p2n}};
        for (const Port& p : ports) {
            // At the operating point each source is the other port's wave now. The time
            // steps load the same matrix, so the entries exist in both phases.
            for (int column : {p.other_p, p.other_n, p.other_p, p.other_internal})
                if (int error = AllocMatrixEntry(p.k, column)) return error;
            if (int error = AllocVoltageBranchEntries(p.k, p.internal, p.negative)) return error;
        }
    }
    return 0;
}

int LoadTLinePorts() {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        if (OperatingPointPhase) {
            for (int k = 0; k < 2; ++k) {
                StampNext(-1), StampNext(1), StampNext(-1), StampNext(1);
                StampVoltageBranch(k == 0 ? l->branch1 : l->branch2, 0);
            }
            continue;
        }
        // Each port: the coupling entries of the operating point, zero here (and skipped),
        // then its branch; the sources' values carry the other port.
        StampValues({0.0, 0.0, 0.0, 0.0, 1.0, -1.0, 1.0, -1.0});
        StampValues({0.0, 0.0, 0.0, 0.0, 1.0, -1.0, 1.0, -1.0});
        if (Run.time == Run.tmin) {
            l->value1 = PortWave(l->p2p, l->p2n, l->n2);
            l->value2 = PortWave(l->p1p, l->p1n, l->n1);
        }
        RightHandSide[l->branch1] = SourceFactor * l->value1;
        RightHandSide[l->branch2] = SourceFactor * l->value2;
    }
    return 0;
}

void EvaluateTLineSources() {
    const double t = Run.time;
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        const auto& h = l->history;
        // The times only grow, and only two entries before the last accepted point are
        // kept: the entry for t lies a step or two from the front.
        auto after = h.begin();
        while (after != h.end() && after->time < t) ++after;
        if (after == h.end() || after == h.begin()) continue;
        const TLineHistoryEntry& b = *after;
        const TLineHistoryEntry& a = *(after - 1);
        const double span = b.time - a.time;
        if (span == 0) {
            l->value1 = (a.wave1 + b.wave1) / 2;
            l->value2 = (a.wave2 + b.wave2) / 2;
            continue;
        }
        const double f = (t - a.time) / (std::fabs(span) < 1e-50 ? std::copysign(1e-50, span) : span);
        // The entry at time t holds the other port's wave of t - TD: port 1's source
        // carries port 2's wave.
        l->value1 = a.wave2 + f * (b.wave2 - a.wave2);
        l->value2 = a.wave1 + f * (b.wave1 - a.wave1);
    }
}

// A wave's slope over a step against its slope over the step before: a change of more
// than this many times the smaller of the two is a kink. Lower, the smooth bends of a
// line loaded by capacitors turn into breakpoints as well, several times as many points
// for the same curve.
constexpr double kKinkRatio = 100;

int AppendTLineHistory(TLine& l, double t) {
    if (t != Run.tmin && (t <= Run.tmin || (!l.history.empty() && t <= l.history.back().time))) return 0;
    const double w1 = GuardVoltage(PortWave(l.p1p, l.p1n, l.n1));
    const double w2 = GuardVoltage(PortWave(l.p2p, l.p2n, l.n2));
    l.history.push_back({t, w1, w2});

    const double step = Run.time_step;
    const double d1 = w1 - l.wave1, d2 = w2 - l.wave2;
    // Without a step yet (the start of the run) there is no slope to take.
    double s1 = 0, s2 = 0;
    if (step > 0) {
        s1 = d1 / step, s2 = d2 / step;
        // A wave that moved over this step or over the one before: a ramp that ends flat
        // moves over the step before only, and its end is as much a kink as its start.
        const auto moved = [step](double d, double last_slope) {
            return std::fabs(d) > Options.vntol || std::fabs(last_slope * step) > Options.vntol;
        };
        if (moved(d1, l.slope1) || moved(d2, l.slope2)) {
            const auto relative_change = [](double s, double last) {
                const double m = std::min(std::fabs(s), std::fabs(last));
                return std::fabs(s - last) / (m > 1e-20 ? m : 1e-20);
            };
            const double r1 = relative_change(s1, l.slope1), r2 = relative_change(s2, l.slope2);
            // A kink in a wave reaches the other port TD later: a breakpoint there, so
            // that the far port's corner is a time point and not the chord between two.
            if ((r1 > kKinkRatio || r2 > kKinkRatio) && RequestTimeBreakpoint)
                if (int error = RequestTimeBreakpoint(Run.time - step + l.td)) {
                    l.wave1 = w1, l.slope1 = s1, l.wave2 = w2, l.slope2 = s2;
                    return error;
                }
        }
    }
    l.wave1 = w1, l.slope1 = s1;
    l.wave2 = w2, l.slope2 = s2;
    return 0;
}

int InitTLineHistories(double* max_step) {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        l->td = ModelReals(*l->model)[kTrnTd];
        *max_step = std::min(*max_step, l->td / 2);
        // Until TD has passed, each port source carries the other port's wave of the
        // operating point, also when the first time point lies past the start time.
        l->value1 = PortWave(l->p2p, l->p2n, l->n2);
        l->value2 = PortWave(l->p1p, l->p1n, l->n1);
        if (int error = AppendTLineHistory(*l, Run.tmin)) return error;
    }
    return 0;
}

int UpdateTLineHistories() {
    const double t = Run.time;
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        // Later points lie after t: of the entries before it only the last can be read
        // again, and two stay. The entries are in time order, the past ones at the front.
        auto& h = l->history;
        while (h.size() > 2 && h[2].time < t) h.pop_front();
        if (int error = AppendTLineHistory(*l, t + l->td)) return error;
    }
    return 0;
}

void ClearTLineHistories() {
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) l->history.clear();
}

int AcLoadTLines() {
    // The conductances and the branches' incidences hold at every frequency; the gains
    // e^(-j w TD) vary. The stamps keep the order of a whole load.
    const bool constant = AcStampsPart(false), varying = AcStampsPart(true);
    const auto gain = [](int branch, int p, int m, double gr, double gi) {
        int error = AcAddReal(branch, p, -gr);
        if (!error) error = AcAddImag(branch, p, -gi);
        if (!error) error = AcAddReal(branch, m, gr);
        if (!error) error = AcAddImag(branch, m, gi);
        return error;
    };
    for (TLine* l : DevicesOf<TLine>(kLosslessLineList)) {
        const double* x = ModelReals(*l->model);
        int error = 0;
        if (constant) {
            const double g = 1 / std::max(x[kTrnZo], Options.rmin);
            error = AcStampConductance(l->p1p, l->n1, g);
            if (!error) error = AcStampConductance(l->p2p, l->n2, g);
        }
        double gr = 0, gi = 0;
        if (varying) {
            const double phase = -AcOmega * x[kTrnTd];
            gr = std::cos(phase), gi = std::sin(phase);
        }
        // V(I1) - V(M1) = e^(-j w TD) (2 V(P2) - V(M2) - V(I2)), and the mirror.
        if (!error && varying) error = gain(l->branch1, l->p2p, l->p2n, gr, gi);
        if (!error && constant) error = AcStampBranchIncidence(l->branch1, l->n1, l->p1n);
        if (!error && varying) error = gain(l->branch1, l->p2p, l->n2, gr, gi);
        if (!error && varying) error = gain(l->branch2, l->p1p, l->p1n, gr, gi);
        if (!error && constant) error = AcStampBranchIncidence(l->branch2, l->n2, l->p2n);
        if (!error && varying) error = gain(l->branch2, l->p1p, l->n1, gr, gi);
        if (error) return error;
    }
    return 0;
}

}  // namespace ob7
