/*
 * Works out which quantities differ between the runs of an analysis and tests whether a run
 * belongs to a selection. Varying decides which quantities count, and Matches and DescribeRunCase
 * both walk its list, skipping those on an axis. A case number is an index into the list that
 * Values builds from the run records, so its meaning depends on the order of the runs.
 */
#include "plots/case_selection.h"

#include <algorithm>
#include <cstdio>

#include "circuit/analysis_setup.h"
#include "plots/graph_record.h"
#include "plots/plot_page.h"

namespace ob7 {

int* CaseSelection::CaseOf(int choice) {
    if (choice == kAxisTemperature) return &temperatureCase;
    if (choice == kAxisCase) return &monteCarloCase;
    // Choices 1000 to 1019 map to steppingCase[0] to [19]. The curve's own X has no case and gives
    // null, which CaseValue turns into 0.
    if (choice >= kAxisStepped && choice < kAxisStepped + kSelectionSteps) return &steppingCase[choice - kAxisStepped];
    return nullptr;
}

int CaseSelection::CaseValue(int choice) const {
    const int* c = const_cast<CaseSelection*>(this)->CaseOf(choice);
    return c ? *c : 0;
}

bool RunQuantities::Varies(int choice) const {
    if (!source) return false;
    // Comparing with run 0 is enough: if two runs differ from each other, at least one of them
    // differs from run 0.
    for (int r = 1; r < source->runs.runCount; ++r)
        if (Value(choice, r) != Value(choice, 0)) return true;
    return false;
}

std::vector<int> RunQuantities::Varying() const {
    std::vector<int> out;
    if (!source || source->runs.runCount < 2) return out;
    if (Varies(kAxisTemperature)) out.push_back(kAxisTemperature);
    const bool monteCarlo = setup && (setup->monteCarloFlags & kMonteCarloOn);
    bool stepping = false;
    for (int i = 0; i < kStepRecords; ++i)
        if (setup && (setup->steps[i].flags & SF_ENABLED) && Varies(kAxisStepped + i)) {
            out.push_back(kAxisStepped + i);
            stepping = true;
        }
    // The Monte Carlo case is listed only when no enabled step varies, so the two kinds never
    // appear together.
    if (monteCarlo && !stepping && Varies(kAxisCase)) out.push_back(kAxisCase);
    return out;
}

double RunQuantities::Value(int choice, int run) const {
    // Neither source nor run is checked here; callers test source and keep run below runCount. An
    // unknown choice reads 1.0 in every run and so never varies.
    const RunRecord& r = source->runs.records[run];
    if (choice == kAxisTemperature) return r.temperature;
    if (choice == kAxisCase) return r.caseNumber;
    if (choice >= kAxisStepped && choice < kAxisStepped + kStepVariableCount) return r.stepValues[choice - kAxisStepped];
    return 1.0;
}

std::vector<double> RunQuantities::Values(int choice) const {
    std::vector<double> values;
    if (!source) return values;
    for (int r = 0; r < source->runs.runCount; ++r) {
        const double v = Value(choice, r);
        // Temperatures 27, 27, 85, 27 give {27, 85}, so case 1 stands for 85.
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
    return values;
}

std::string RunQuantities::Name(int choice) const {
    if (!setup) return CPlotPage::AxisChoiceName(choice, nullptr);
    const StepSet steps = StepSetFromSetup(*setup);
    return CPlotPage::AxisChoiceName(choice, &steps);
}

bool RunQuantities::NeedsLargePlotTemplate() const {
    if (!setup) return false;
    const std::vector<int> varying = Varying();
    const bool stepping = std::any_of(varying.begin(), varying.end(), [](int c) { return c >= kAxisStepped; });
    return CPlotPage::NeedsLargePlotTemplate(StepSetFromSetup(*setup), stepping);
}

bool RunQuantities::Matches(const CaseSelection& selection, int run, int axisA, int axisB) const {
    for (int choice : Varying()) {
        if (choice == axisA || choice == axisB) continue;
        const int c = selection.CaseValue(choice);
        if (c == kAllCases) continue;
        const std::vector<double> values = Values(choice);
        // A varying quantity has at least two values, so front() exists; an index outside the list
        // falls back to it. Exact comparison works because both sides come from Value on the same
        // records.
        const double wanted = c >= 0 && c < static_cast<int>(values.size()) ? values[c] : values.front();
        if (Value(choice, run) != wanted) return false;
    }
    return true;
}

std::string RunQuantities::DescribeRunCase(const CaseSelection& selection, int axisA, int axisB) const {
    std::string text;
    for (int choice : Varying()) {
        if (choice == axisA || choice == axisB) continue;
        const std::vector<double> values = Values(choice);
        const int c = selection.CaseValue(choice);
        char buffer[96];
        if (c == kAllCases) {
            // The values stand in the order of the runs, which need not be sorted, so the range is
            // taken from the smallest and the largest.
            const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
            std::snprintf(buffer, sizeof buffer, " = %g..%g", *lo, *hi);
        } else {
            std::snprintf(buffer, sizeof buffer, choice == kAxisCase ? "= %.0f" : " = %g",
                          values[std::clamp(c, 0, static_cast<int>(values.size()) - 1)]);
        }
        text += " " + Name(choice) + buffer;
    }
    return text;
}

}  // namespace ob7
