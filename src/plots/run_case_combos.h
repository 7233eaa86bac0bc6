#pragma once
// The run selector of the plot pages: one combo per quantity that tells the view's runs
// apart (the temperature, the Monte Carlo case, each stepped variable whose value
// changes), listing its values; together the choices name a run.

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace ob7 {

class CAPDraw;

// The temperature combo and the stepped-variable combos with their labels.
enum RunCaseControl : int {
    kRunCaseTemperatureLabel = 20500, kRunCaseTemperatureCombo = 20501, kRunCaseLabel = 20502, kRunCaseCombo = 20522
};

struct RunCaseAxis {
    std::string name;            // "Temperature", "Case" or the stepped variable's name
    int variable = -1;           // stepped variable index; -1 temperature, -2 Monte Carlo case
    std::vector<double> values;  // distinct values, in the order the runs met them
};

// The quantities of the view's runs (none with a single run), at most `most`.
std::vector<RunCaseAxis> RunCaseAxes(const CAPDraw& view, int most);
double RunCaseValue(const CAPDraw& view, const RunCaseAxis& axis, int run);

// Axis i takes combo i (the temperature combo, then 20522 + i - 1) with its label; the
// combos beyond the axes are hidden. A quantity with one value stays disabled.
void FillRunCaseCombos(platform::Dialog& dialog, const std::vector<RunCaseAxis>& axes, int combos);
// Selects the run's values.
void ShowRunCases(platform::Dialog& dialog, const CAPDraw& view, const std::vector<RunCaseAxis>& axes, int run);
// The first run with the chosen values; -1 when none has them all.
int ChosenRunOfCases(const platform::Dialog& dialog, const CAPDraw& view, const std::vector<RunCaseAxis>& axes);

}  // namespace ob7
