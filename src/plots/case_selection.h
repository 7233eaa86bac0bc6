#pragma once
// Which runs a derived plot (3-D surface, histogram, performance plot) shows and what its
// axes are. A run is told apart by the quantities that vary between runs: the
// temperature, the Monte Carlo case and the stepped variables. A selection fixes each
// quantity that is not on an axis to one of its values (a case, counted from 0 in the
// order the runs met the values), or lets it run through all of them (kAllCases).

#include <string>
#include <vector>

#include "circuit/plot_sections.h"

namespace ob7 {

struct PlotData;
struct AnalysisSetup;

// Axis choices: 1 the temperature, 2 the curve's own X, 3 the Monte Carlo case, 1000 + i
// stepped variable i.
enum AxisChoiceValue : int { kAxisTemperature = 1, kAxisOwnX = 2, kAxisCase = 3, kAxisStepped = 1000 };
// kAllCases: a case that stands for every value of its quantity ("ALL" in the combos
// and files).
constexpr int kSelectionSteps = 20;

struct CaseSelection {
    std::string expression;  // a performance call in performance mode
    int temperatureCase = 0;
    int monteCarloCase = 0;
    int steppingCase[kSelectionSteps] = {};
    int xChoice = kAxisOwnX;
    int zChoice = 0;

    // The case of a quantity (its axis choice); null for any other choice.
    int* CaseOf(int choice);
    int CaseValue(int choice) const;
};

// The runs of the analysis and what varies between them.
struct RunQuantities {
    const PlotData* source = nullptr;
    const AnalysisSetup* setup = nullptr;
    // The quantities that vary (temperature, stepped variables, else the Monte Carlo
    // case), as axis choices.
    std::vector<int> Varying() const;
    bool Varies(int choice) const;
    // The value of a quantity in a run.
    double Value(int choice, int run) const;
    // The distinct values of a quantity, in the order the runs met them.
    std::vector<double> Values(int choice) const;
    // "Temperature", "Case" or the stepped variable's name.
    std::string Name(int choice) const;
    // The plot pages need their 20-row templates: a variable above the tenth steps.
    bool NeedsLargePlotTemplate() const;
    // The run agrees with the selection in every varying quantity that is neither of the
    // two axes and not set to all its cases.
    bool Matches(const CaseSelection& selection, int run, int axisA, int axisB) const;
    // The text naming the fixed cases of a selection for a title (" Temperature = 27",
    // " R1 = 1.5k"); the axes are left out.
    std::string DescribeRunCase(const CaseSelection& selection, int axisA, int axisB) const;
};

}  // namespace ob7
