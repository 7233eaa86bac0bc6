/*
 * Turns the view's runs into lists of distinct values, and a choice from each list back into a
 * run. RunCaseAxes builds the lists and FillRunCaseCombos puts them into the dialog; after that
 * ShowRunCases selects a run's values and ChosenRunOfCases searches for the run they name. A combo
 * position serves as the index into an axis's values, so these calls must share the same axes,
 * rebuilt and refilled when the runs change.
 */
#include "plots/run_case_combos.h"

#include <algorithm>
#include <cstdio>

#include "plots/plot_view.h"

namespace ob7 {

namespace {

// Axis 0 is the temperature; axis 1 gets combo 20522 and axis 3 gets 20524.
int ComboOf(int i) { return i == 0 ? kRunCaseTemperatureCombo : kRunCaseCombo + i - 1; }
int LabelOf(int i) { return i == 0 ? kRunCaseTemperatureLabel : kRunCaseLabel + i - 1; }

std::string AxisValueText(const RunCaseAxis& axis, double v) {
    char text[32];
    std::snprintf(text, sizeof text, axis.variable == -2 ? "%.0f" : "%g", v);
    return text;
}

}  // namespace

std::vector<RunCaseAxis> RunCaseAxes(const CAPDraw& view, int most) {
    std::vector<RunCaseAxis> axes;
    const RunBook& runs = view.data.runs;
    if (runs.runCount < 2) return axes;
    const TitleMacroSource source = view.titleSource ? view.titleSource() : TitleMacroSource{};
    axes.push_back({"Temperature", -1, {}});
    if (source.monteCarlo) axes.push_back({"Case", -2, {}});
    for (int i = 0; i < kStepVariableCount; ++i) {
        bool varies = false;
        // Comparing with run 0 is enough: if no run differs from it, they are all equal.
        for (int r = 1; r < runs.runCount && !varies; ++r)
            varies = runs.records[r].stepValues[i] != runs.records[0].stepValues[i];
        if (!varies) continue;
        axes.push_back({source.steps ? FormatStepVariableName(source.steps->variables[i], true)
                                     : "Step " + std::to_string(i + 1),
                        i, {}});
    }
    // Cutting from the end keeps the temperature and drops the last stepped variables; runs that
    // differ only in those can no longer be told apart.
    if (static_cast<int>(axes.size()) > most) axes.resize(most);
    for (RunCaseAxis& a : axes)
        for (int r = 0; r < runs.runCount; ++r) {
            const double v = RunCaseValue(view, a, r);
            // Temperatures 27, 27, 50 give the list 27, 50. Exact comparison works because later
            // lookups read the same stored doubles through RunCaseValue.
            if (std::find(a.values.begin(), a.values.end(), v) == a.values.end()) a.values.push_back(v);
        }
    return axes;
}

double RunCaseValue(const CAPDraw& view, const RunCaseAxis& axis, int run) {
    const RunRecord& r = view.data.runs.records[run];
    return axis.variable == -1 ? r.temperature : axis.variable == -2 ? r.caseNumber : r.stepValues[axis.variable];
}

void FillRunCaseCombos(platform::Dialog& dialog, const std::vector<RunCaseAxis>& axes, int combos) {
    for (int i = 0; i < combos; ++i) {
        const bool shown = i < static_cast<int>(axes.size());
        dialog.ShowItem(LabelOf(i), shown);
        dialog.ShowItem(ComboOf(i), shown);
        if (!shown) continue;
        dialog.SetItemText(LabelOf(i), axes[i].name);
        dialog.ResetContent(ComboOf(i));
        for (double v : axes[i].values) dialog.AddString(ComboOf(i), AxisValueText(axes[i], v));
        dialog.EnableItem(ComboOf(i), axes[i].values.size() > 1);
    }
}

void ShowRunCases(platform::Dialog& dialog, const CAPDraw& view, const std::vector<RunCaseAxis>& axes, int run) {
    if (run < 0 || run >= view.data.runs.runCount) return;
    for (size_t i = 0; i < axes.size(); ++i) {
        const auto at = std::find(axes[i].values.begin(), axes[i].values.end(), RunCaseValue(view, axes[i], run));
        dialog.SetCurSel(ComboOf(static_cast<int>(i)), static_cast<int>(at - axes[i].values.begin()));
    }
}

int ChosenRunOfCases(const platform::Dialog& dialog, const CAPDraw& view, const std::vector<RunCaseAxis>& axes) {
    // With no axes there is nothing to choose by, so the first run stands for the choice.
    if (axes.empty()) return view.data.runs.runCount > 0 ? 0 : -1;
    for (int r = 0; r < view.data.runs.runCount; ++r) {
        bool all = true;
        for (size_t i = 0; i < axes.size() && all; ++i) {
            const int chosen = dialog.CurSel(ComboOf(static_cast<int>(i)));
            // A combo without a selection matches no run, so the search ends in -1.
            all = chosen >= 0 && axes[i].values[chosen] == RunCaseValue(view, axes[i], r);
        }
        if (all) return r;
    }
    return -1;
}

}  // namespace ob7
