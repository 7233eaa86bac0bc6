/*
 * Simulates controlled sources whose output follows a table of points, by replacing the table at
 * each load with the straight line of the segment the input lies on. Branch numbering comes first,
 * since setup requests matrix entries by branch. Each load then finds the segment, stores its
 * slope and puts gain and intercept into the equations. The small-signal functions reuse that
 * stored slope, so they need a load at the operating point before them.
 */
#include "sim/devices/table_source.h"

#include <algorithm>
#include <cmath>

#include "sim/devices/controlled_convergence.h"
#include "sim/devices/device_contract.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

namespace {

// Hands out consecutive branch equations from next and returns the first one left free. Form G
// needs none and keeps 0; H takes two, the first for the measured input current and the second for
// its output. An H source numbered from 7 gets 7 and 8, and 9 is returned.
int NumberTableBranches(int next) {
    for (auto* s : DevicesOf<TableSource>(kTableSourceList)) {
        s->branch = 0;
        if (s->form == kTableG) continue;
        s->branch = next;
        next += s->form == kTableH ? 2 : 1;
    }
    return next;
}

}  // namespace

const DeviceKindHandler kTableSourceKind{LoadStage::TableSources, 0, SetupTableSources, LoadTableSources,
                                         BranchRank::TableSources, NumberTableBranches};
const AcKindHandler kTableSourceAcKind{AcStage::TableSources, 0, AcLoadTableSources, AcCurrentRank::TableSources,
                                       ComputeTableSourceAcCurrents, NoiseRank::None, nullptr, true};

// The branch remains 0 until NumberTableBranches has run.
TableSource* AddTableSource(int form, int a, int b, int c, int d, std::vector<std::pair<double, double>> points) {
    auto* s = new (kTableSourceList) TableSource;
    s->form = form, s->a = a, s->b = b, s->c = c, s->d = d;
    s->points = std::move(points);
    AddDevice(kTableSourceList, s);
    return s;
}

int SetupTableSources() {
    for (auto* s : DevicesOf<TableSource>(kTableSourceList))
        if (int error = AllocControlledSourceEntries(s->form - kTableG, s->branch, s->a, s->b, s->c, s->d))
            return error;
    return 0;
}

// Linearizes each table about the present input. For points (0,0), (2,4), (4,5) and u = 3 the
// segment is the second: slope 0.5, output v = 4.5 and intercept w = 3. An input of 10 stays on
// that segment and extrapolates to 8.
int LoadTableSources() {
    for (auto* s : DevicesOf<TableSource>(kTableSourceList)) {
        const int form = s->form - kTableG;
        const bool current_input = s->form == kTableF || s->form == kTableH;
        const double u = current_input ? Solution[s->branch] : Solution[s->a] - Solution[s->b];
        const auto& p = s->points;
        const int last = static_cast<int>(p.size()) - 1;
        // A table of one point is a constant.
        int i = 1;
        while (i < last && p[i].first < u) ++i;
        // Brings the index back to 0 for a table of one point or none, where 1 would lie past the
        // end.
        i = std::min(i, std::max(last, 0));
        s->segment = i, s->input = u;
        const std::pair<double, double> p0 = p.empty() ? std::pair{0.0, 0.0} : p[std::max(i - 1, 0)];
        const std::pair<double, double> p1 = p.empty() ? p0 : p[i];
        // Two points at the same input would divide by zero; they count as flat.
        double slope = p1.first != p0.first ? (p1.second - p0.second) / (p1.first - p0.first) : 0.0;
        // A flat segment still gets a gain of gmin, so the output keeps a slight dependence on the
        // input. The output and intercept below use the adjusted slope too, which keeps matrix and
        // right-hand side consistent.
        if (std::fabs(slope) < Options.gmin) slope = slope < 0 ? -Options.gmin : Options.gmin;
        s->slope = slope;
        const double v = slope * (u - p0.first) + p0.second;
        const double w = v - u * slope;
        switch (s->form) {
        // A branch row belongs to this source alone and is assigned, while the node rows below are
        // shared with other devices and must be accumulated.
        case kTableE: RightHandSide[s->branch] = w; break;
        case kTableH: RightHandSide[s->branch + 1] = w; break;
        default:
            RightHandSide[s->c] -= w;
            RightHandSide[s->d] += w;
            break;
        }
        if (ControlledOutputNotConverged(form, s->output, v)) RecordNonConvergentDevice(s, kNcTable, v);
        StampControlledSource(form, slope);
        if (s->flag_byte1) {
            const double i_out = s->form == kTableE ? Solution[s->branch]
                                 : s->form == kTableH ? Solution[s->branch + 1]
                                                      : v;
            // Counted as generated power, so positive when the source delivers and negative when
            // it absorbs.
            s->power = -(i_out * (Solution[s->c] - Solution[s->d]));
            Run.power_generated += s->power;
        }
    }
    return 0;
}

void AcceptTableSourceStates() {
    for (auto* s : DevicesOf<TableSource>(kTableSourceList)) {
        // Every load overwrites segment and input, also in iterations that are later discarded;
        // these copies change only here.
        s->previous_segment = s->segment;
        s->previous_input = s->input;
    }
}

int AcLoadTableSources() {
    // Each stamp is the table's slope at the operating point: the same at every frequency.
    if (!AcStampsPart(false)) return 0;
    for (auto* s : DevicesOf<TableSource>(kTableSourceList))
        if (int error = AcStampControlledSource(true, true, s->form - kTableG, s->branch, s->branch + 1, s->a, s->b,
                                                s->c, s->d, s->slope, 0))
            return error;
    return 0;
}

// Covers G and F only: the output current of E and H is itself an unknown of the solution, at
// branch and branch + 1.
int ComputeTableSourceAcCurrents() {
    for (auto* s : DevicesOf<TableSource>(kTableSourceList)) {
        if (s->form == kTableG) s->ac_current = s->slope * (AcNodeValue(s->a) - AcNodeValue(s->b));
        else if (s->form == kTableF) s->ac_current = s->slope * AcNodeValue(s->branch);
    }
    return 0;
}

}  // namespace ob7
