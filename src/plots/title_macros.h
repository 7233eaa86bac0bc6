#pragma once
// The analysis macros of plot titles and captions: temperatures, the Monte Carlo case and
// the stepped values of the runs a plot holds ("$Temperature", "$TempLow", "$case",
// "$Stepping", "$StepName3" ...), then the file macros of the circuit's name.

#include <string>
#include <utility>
#include <vector>

#include "analysis/runs.h"
#include "analysis/stepping.h"

namespace ob7 {

// What the macros read of the analysis and its runs.
struct TitleMacroSource {
    const RunBook* runs = nullptr;
    int shownRun = 0;            // the run the view shows (its cursor's run)
    bool runActive = false;      // live values during a run
    double currentTemperature = 27;
    int caseCounter = 1;         // the live case number
    bool monteCarlo = false;
    bool stepping = false;       // any step variable is on
    bool analysisActive = true;
    bool dcSweepsTemperature = false;
    const StepSet* steps = nullptr;
    // A DC sweep's second variable: its name (empty when none is in use) and its present
    // value during a run; the runs keep their own values.
    std::string dcSource2Name;
    double dcSource2Current = 0;
    std::string circuitFile;     // for the file macros
    // The circuit's text defines: "$NAME$" in a title becomes the value.
    std::vector<std::pair<std::string, std::string>> defines;
};

// The macros of every analysis view: the defines, then the file macros of the circuit.
std::string ExpandBaseTitleMacros(const std::string& text, const TitleMacroSource& source);

// The base macros, then the analysis macros of a 2-D view, then the file macros.
std::string ExpandAnalysisTitleMacros(const std::string& text, bool showRanges, const TitleMacroSource& source);

// The DC source macros of a title: "$DCSource2Low", "$DCSource2High", "$DCSource2Current"
// and "$DCSource2Name" of the second sweep variable, and "$DCSource2" (name = value, or
// name = low...high when showing ranges); the values read "NA" without the variable.
void ExpandDcSourceMacros(std::string& text, bool showRanges, const TitleMacroSource& source);

// A caption of the runs' keys: "$Temperature " when more than one temperature was run (or
// force), "$DCSource2" when a DC sweep's second variable is in use, then "$case" (Monte
// Carlo) or "$Stepping" (stepping) when the case number exceeds 1 or ranges are not
// shown; expanded.
std::string BuildStepCaptionKeys(bool showRanges, bool force, const TitleMacroSource& source, int caseNumber,
                                 bool stepping);

}  // namespace ob7
