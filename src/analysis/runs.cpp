/*
 * Keeps the books that split each curve's stored points into runs. PrepareDataColumns comes first
 * and resets the counts; BeginRun then opens a run, and CountStoredPoint extends it as points
 * arrive. The run being filled is the one at runCount - 1, and its range in a curve goes from
 * runFirst to runLast, both inclusive. The values themselves live in the PointStore, which the
 * lookup functions reach by adding a run's first index to an offset.
 */
#include "analysis/runs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/message_codes.h"
#include "foundation/messages.h"

namespace ob7 {

namespace {
// Held as a double so that it compares directly with a size estimate that could exceed an int.
constexpr double kRunTableBudget = 256.0 * 1024 * 1024;
}  // namespace

// Factors below one count as one. Three cases at five temperatures need 15 runs, but only 3 when
// the DC sweep itself covers the temperature.
int RunCapacityFor(int cases, int temperatures, bool dcSweepsTemperature, int secondSweepValues) {
    long long n = std::max(cases, 1);
    if (!dcSweepsTemperature)
        n *= std::max(temperatures, 1);
    n *= std::max(secondSweepValues, 1);
    return static_cast<int>(std::min<long long>(n, 0x7fffffff));
}

int TemperatureCount(double low, double high, double step) {
    if (step == 0.0)
        return 1;
    // Rounding up counts a last partial step: 0 to 100 by 30 gives 4 + 1 = 5. The signs of the
    // range and the step do not matter.
    double n = std::ceil(std::fabs(high - low) / std::fabs(step)) + 1.0;
    // The limit is tested while n is still a double, because converting a value too large for an
    // int is undefined.
    return n >= 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
}

int PrepareDataColumns(PointStore& store, std::vector<StoreCurve>& curves, RunBook& runs, int runCapacity,
                       bool acValues) {
    runs.runCount = 0;
    int columns = 1;  // column 0: the sweep variable shared by every curve
    int values = acValues ? 8 : 2;
    runCapacity = std::max(runCapacity, 1);
    for (StoreCurve& curve : curves) {
        curve.pointCount = -1;
        curve.newRun = 0;
        std::fill(std::begin(curve.columns), std::end(curve.columns), 0);
        for (int v = 0; v < values; ++v) {
            bool sweep = (v == 0 && curve.xIsSweep) || (v == 1 && curve.yIsSweep);
            // Two transient curves with the sweep as X both use column 0 for it and take columns 1
            // and 2 for Y, making three columns in all.
            curve.columns[v] = sweep ? 0 : columns++;
        }
    }
    // Run tables beyond the budget (a mistyped temperature range or stepping of 1e8
    // cases) are not taken: the shortage is told and the tables grow run by run.
    const double bytes = static_cast<double>(runCapacity) *
                         (sizeof(RunRecord) + 2.0 * sizeof(std::int32_t) * static_cast<double>(curves.size()));
    // At 1e8 runs the two index tables of a single curve alone would need 800 MB, far over the
    // budget.
    bool fits = bytes <= kRunTableBudget;
    if (fits) {
        try {
            for (StoreCurve& curve : curves) {
                curve.runFirst.assign(runCapacity, 0);
                curve.runLast.assign(runCapacity, 0);
            }
            runs.records.assign(runCapacity, RunRecord{});
        } catch (const std::bad_alloc&) {
            fits = false;
        }
    }
    // An allocation can fail after some curves were already sized, so every table is set back to
    // one entry. They must agree in length, since BeginRun judges them all by the size of records.
    if (!fits) {
        ReportMessage("E", kMsgInsufficientMemory);
        for (StoreCurve& curve : curves) {
            curve.runFirst.assign(1, 0);
            curve.runLast.assign(1, 0);
        }
        runs.records.assign(1, RunRecord{});
    }
    return store.SetColumnCount(columns);
}

int CountStoredPoint(PointStore& store, StoreCurve& curve, const RunBook& runs) {
    // A point the store could not take must not be counted, or the run's range would cover values
    // that were never stored.
    if (!store.Usable())
        return 0;
    int result = 1;
    if (curve.pointCount == 0x7fffffff)
        result = 0;
    else
        ++curve.pointCount;
    // Before the first BeginRun there is no run to extend, and only the point count moves.
    int r = runs.runCount - 1;
    if (r >= 0 && r < static_cast<int>(curve.runLast.size()))
        curve.runLast[r] = curve.pointCount;
    return result;
}

void BeginRun(std::vector<StoreCurve>& curves, RunBook& runs, const RunStartValues& values) {
    int r = runs.runCount;
    if (r >= runs.RunCapacity()) {
        // More runs than planned (a list grew during the run): the arrays follow.
        runs.records.resize(r + 1);
        for (StoreCurve& curve : curves) {
            curve.runFirst.resize(r + 1, 0);
            curve.runLast.resize(r + 1, 0);
        }
    }
    for (StoreCurve& curve : curves) {
        // A new run starts out empty, with its end one below its start: after a run holding 0 to
        // 99 it gets first 100 and last 99. The first stored point closes that gap.
        curve.runFirst[r] = r == 0 ? 0 : curve.runLast[r - 1] + 1;
        curve.runLast[r] = curve.pointCount;
        curve.newRun = 1;
    }
    RunRecord& record = runs.records[r];
    // Clearing the record first leaves zeros in the step fields when the caller passes null for
    // them.
    record = RunRecord{};
    record.temperature = values.temperature;
    record.caseNumber = values.caseNumber;
    record.secondSweepValue = values.secondSweepValue;
    if (values.stepValues)
        std::memcpy(record.stepValues, values.stepValues, sizeof(record.stepValues));
    if (values.stepListIndices)
        std::memcpy(record.stepListIndices, values.stepListIndices, sizeof(record.stepListIndices));
    runs.runCount = r + 1;
}

void DropEmptyRun(std::vector<StoreCurve>& curves, RunBook& runs) {
    if (runs.runCount < 1) return;
    const int r = runs.runCount - 1;
    // A point moves the run's last index past where the run before it ended.
    for (const StoreCurve& curve : curves)
        if (r < static_cast<int>(curve.runLast.size()) && curve.runLast[r] > (r == 0 ? 0 : curve.runLast[r - 1]))
            return;
    // Only the count steps back; the next BeginRun overwrites the slot's ranges and record.
    runs.runCount = r;
}

std::int32_t PointsInCurrentRun(const StoreCurve& curve, const RunBook& runs) {
    if (runs.runCount < 1 || curve.runFirst.empty())
        return curve.pointCount;
    // Like pointCount, this is the position of the last point and not a quantity: a run from 100
    // to 149 gives 49, and one without points gives -1.
    return curve.pointCount - curve.runFirst[runs.runCount - 1];
}

std::int32_t FindRunOfIndex(const StoreCurve& curve, const RunBook& runs, std::int32_t index) {
    // An empty run matches no index because its end lies below its start.
    for (int r = 0; r < runs.runCount; ++r)
        if (index >= curve.runFirst[r] && index <= curve.runLast[r])
            return r;
    return -1;
}

std::int32_t RunFirstIndexOf(const StoreCurve& curve, const RunBook& runs, std::int32_t index) {
    int r = FindRunOfIndex(curve, runs, index);
    if (r < 0)
        r = std::max(runs.runCount - 1, 0);
    return curve.runFirst.empty() ? 0 : curve.runFirst[r];
}

double GetRunPointValue(PointStore& store, int column, const StoreCurve& curve, std::int32_t offset, int run) {
    if (run < 0 || run >= static_cast<int>(curve.runFirst.size()))
        return 0.0;
    // The offset counts from the run's first point, so offset 5 in a run starting at 100 reads
    // index 105. Keeping it within the run is up to the caller, as larger offsets reach the points
    // of the next run.
    return store.GetPointValue(column, curve.runFirst[run] + offset);
}

}  // namespace ob7
