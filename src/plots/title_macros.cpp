/*
 * Replaces the macros in plot titles and captions with values from the circuit and its runs. Text
 * passes through the defines and file macros first, then temperature, case, step and DC source
 * keys, and finally the file macros again. While a run is active the "current" values are the live
 * ones; otherwise they come from the run the view shows. BuildStepCaptionKeys writes a string of
 * such keys and sends it down the same path. The order of replacements matters, because some keys
 * are the beginning of others.
 */
#include "plots/title_macros.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "foundation/numbers.h"
#include "ui/framework/title_block.h"

namespace ob7 {

namespace {

std::string Temperature(double t) {
    // Trailing blanks are trimmed so that the number can be followed directly by "..." or other
    // text.
    std::string s = FormatNumberText(t, 17, 0, kNumLowerCase);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Null without runs, so callers check runCount before using the result. An index out of range is
// clamped: with 3 runs, shownRun 7 gives record 2.
const RunRecord* Shown(const TitleMacroSource& s) {
    if (!s.runs || s.runs->runCount == 0) return nullptr;
    int r = std::clamp(s.shownRun, 0, s.runs->runCount - 1);
    return &s.runs->records[r];
}

}  // namespace

std::string ExpandBaseTitleMacros(const std::string& input, const TitleMacroSource& s) {
    std::string text = input;
    if (text.empty()) return text;
    // Defines go first, so a value that contains a file macro is still expanded below. A define
    // GAIN with the value 10 turns "$GAIN$" into "10".
    for (const auto& [name, value] : s.defines) ReplaceTextMacro(text, "$" + name + "$", value);
    if (!s.circuitFile.empty()) ExpandFileMacros(text, s.circuitFile);
    return text;
}

std::string ExpandAnalysisTitleMacros(const std::string& input, bool showRanges, const TitleMacroSource& s) {
    std::string text = ExpandBaseTitleMacros(input, s);
    const RunRecord* shown = Shown(s);
    int runCount = s.runs ? s.runs->runCount : 0;
    // Temperatures.
    if (runCount > 0 && !s.dcSweepsTemperature) {
        double low = 1e300, high = -1e300;
        for (int r = 0; r < runCount; ++r) {
            low = std::min(low, s.runs->records[r].temperature);
            high = std::max(high, s.runs->records[r].temperature);
        }
        std::string lo = Temperature(low), hi = Temperature(high);
        // shown is not null here, since runCount is above zero.
        std::string current = Temperature(s.runActive ? s.currentTemperature : shown->temperature);
        ReplaceTextMacro(text, "$TempLow", lo);
        ReplaceTextMacro(text, "$TempHigh", hi);
        ReplaceTextMacro(text, "$TempCurrent", current);
        // Equal temperatures in all runs give the single form even when ranges are wanted.
        ReplaceTextMacro(text, "$Temperature",
                         showRanges && low != high ? "Temperature=" + lo + "..." + hi : "Temperature=" + current);
    } else {
        ReplaceTextMacro(text, "$TempLow", "NA");
        ReplaceTextMacro(text, "$TempHigh", "NA");
        ReplaceTextMacro(text, "$TempCurrent", "NA");
        ReplaceTextMacro(text, "$Temperature", "");
    }
    // The Monte Carlo case.
    int caseNumber = showRanges || s.runActive || !shown ? s.caseCounter : shown->caseNumber;
    // The live counter serves for ranges, during a run and when there are no runs; otherwise the
    // shown run's own number is used. Outside Monte Carlo "$case" vanishes, while "$mccase" still
    // becomes the number.
    std::string caseText = std::to_string(caseNumber);
    ReplaceTextMacro(text, "$mccase", caseText);
    ReplaceTextMacro(text, "$case", s.monteCarlo ? "Case= " + caseText : "");
    // Stepped values, from the highest-numbered variable down.
    std::string list;
    // Going down keeps a key ending in 1 from being replaced inside one ending in 10 or more,
    // should there be that many variables.
    for (int n = kStepVariables; n >= 1; --n) {
        std::string name = "NA", low = "NA", high = "NA", current = "NA", both;
        const StepVariable* v = s.steps ? &s.steps->variables[n - 1] : nullptr;
        if (v && s.analysisActive && (v->settings & kStepBitOn) && runCount > 0) {
            name = FormatStepVariableName(*v, false);
            // Run indices are kept instead of values, because FormatStepValue takes the whole run
            // record. On equal values the earlier run stays.
            int lowRun = 0, highRun = 0;
            for (int r = 1; r < runCount; ++r) {
                double value = s.runs->records[r].stepValues[n - 1];
                if (value < s.runs->records[lowRun].stepValues[n - 1]) lowRun = r;
                if (value > s.runs->records[highRun].stepValues[n - 1]) highRun = r;
            }
            low = FormatStepValue(*v, n - 1, s.runs->records[lowRun]);
            high = FormatStepValue(*v, n - 1, s.runs->records[highRun]);
            if (s.runActive) {
                char buffer[40];
                std::snprintf(buffer, sizeof buffer, "%g", v->current);
                current = buffer;
            } else {
                current = FormatStepValue(*v, n - 1, *shown);
            }
            // The formatted texts decide, not the numbers: "1k" and "10k" for R1 give
            // "R1=1k...10k", but two values that read the same give the current one.
            both = showRanges && strcasecmp(low.c_str(), high.c_str()) != 0 ? name + "=" + low + "..." + high
                                                                            : name + "=" + current;
            // Active variables are joined by blanks with the highest number first, so variable 2
            // stands before variable 1.
            list = list.empty() ? both : list + " " + both;
        } else {
            both = "NA";
        }
        std::string k = std::to_string(n);
        ReplaceTextMacro(text, "$StepLow" + k, low);
        ReplaceTextMacro(text, "$StepHigh" + k, high);
        ReplaceTextMacro(text, "$StepCurrent" + k, current);
        ReplaceTextMacro(text, "$StepName" + k, name);
        ReplaceTextMacro(text, "$Stepping" + k, both);
    }
    // "$Stepping" begins every numbered "$Stepping" key, so it must wait until those are done. It
    // becomes empty when no variable is active.
    ReplaceTextMacro(text, "$Stepping", list);
    ExpandDcSourceMacros(text, showRanges, s);
    // A second pass, for file macros that came in with the values inserted above.
    if (!s.circuitFile.empty()) ExpandFileMacros(text, s.circuitFile);
    return text;
}

// Without a second variable or without runs the three values read "NA" and "$DCSource2" becomes
// empty. The name is still given when only the runs are missing.
void ExpandDcSourceMacros(std::string& text, bool showRanges, const TitleMacroSource& s) {
    const int runCount = s.runs ? s.runs->runCount : 0;
    const auto number = [](double v) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return std::string(buffer);
    };
    std::string low = "NA", high = "NA", current = "NA", both;
    if (!s.dcSource2Name.empty() && runCount > 0) {
        double lo = s.runs->records[0].secondSweepValue, hi = lo;
        for (int r = 1; r < runCount; ++r) {
            lo = std::min(lo, s.runs->records[r].secondSweepValue);
            hi = std::max(hi, s.runs->records[r].secondSweepValue);
        }
        low = number(lo);
        high = number(hi);
        current = number(s.runActive ? s.dcSource2Current : Shown(s)->secondSweepValue);
        // The closing blank separates this part from the key that BuildStepCaptionKeys appends
        // directly after it. V2 run at 0, 1 and 2 gives "V2 = 0...2 " with ranges.
        both = showRanges && lo != hi ? s.dcSource2Name + " = " + low + "..." + high + " "
                                      : s.dcSource2Name + " = " + current + " ";
    }
    ReplaceTextMacro(text, "$DCSource2Low", low);
    ReplaceTextMacro(text, "$DCSource2High", high);
    ReplaceTextMacro(text, "$DCSource2Current", current);
    ReplaceTextMacro(text, "$DCSource2Name", s.dcSource2Name.empty() ? "NA" : s.dcSource2Name);
    // Replaced last because the four longer keys begin with it.
    ReplaceTextMacro(text, "$DCSource2", both);
}

std::string BuildStepCaptionKeys(bool showRanges, bool force, const TitleMacroSource& s, int caseNumber,
                                 bool stepping) {
    std::string keys;
    int runCount = s.runs ? s.runs->runCount : 0;
    if (runCount > 0 && !s.dcSweepsTemperature) {
        bool several = false;
        // Comparing each run with the first is enough to find out whether any two differ.
        for (int r = 1; r < runCount; ++r) several = several || s.runs->records[r].temperature != s.runs->records[0].temperature;
        if (several || force) keys += "$Temperature ";
    }
    if (!s.dcSource2Name.empty()) keys += "$DCSource2";
    // With ranges shown, case 1 adds no key; without them the key is added for any case number.
    // Monte Carlo takes precedence over stepping.
    if (caseNumber > 1 || !showRanges) {
        if (s.monteCarlo) keys += "$case";
        else if (stepping) keys += "$Stepping";
    }
    return ExpandAnalysisTitleMacros(keys, showRanges, s);
}

}  // namespace ob7
