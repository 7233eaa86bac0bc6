/*
 * Turns step settings into a sequence of cases and applies them through each variable's read and
 * write callbacks. PrepareStepValues must come first, then CountStepCases, since applying a case
 * relies on the counts; StepFirstCase sets the starting values, StepApplyCase is called once per
 * case, and RestoreStepValues puts the nominal values back. Nested variables turn like an
 * odometer, the highest active one fastest, while simultaneous ones move together. Failures come
 * back as message codes, with 0 for success.
 */
#include "analysis/stepping.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "foundation/numbers.h"
#include "sim/engine/run_helpers.h"

namespace ob7 {

namespace {
constexpr int kMsgMoreThan1000Cases = 13279;
constexpr int kMsgIllegalStep = 13281;
constexpr int kMsgIllegalFrom = 13282;
constexpr int kMsgIllegalTo = 13283;
constexpr int kMsgSteppedTwice = 13284;
constexpr int kMsgSimultaneousCounts = 13286;
constexpr int kMsgMissingList = 13287;
constexpr int kMsgLogSigns = 13585;
constexpr int kMsgLogStep = 13586;
constexpr int kMsgLogZero = 13587;

std::string Trim(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Items separated by commas outside parentheses, trimmed.
std::vector<std::string> SplitTopLevel(const std::string& text) {
    std::vector<std::string> items;
    // Commas inside parentheses belong to the item: "1, max(2,3), 4" gives three items. A closing
    // parenthesis without an opening one does not take the depth below 0.
    int depth = 0;
    std::string item;
    for (char c : text) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == ',' && depth == 0) {
            items.push_back(Trim(item));
            item.clear();
        } else {
            item += c;
        }
    }
    items.push_back(Trim(item));
    // Empty items vanish, so "1,,2" is a list of two and a blank text gives an empty list.
    items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
    return items;
}

// Can fail with code still 0, when the value is infinite or not a number; callers that pass the
// code on need a substitute for that case.
bool Evaluate(const std::string& text, double& value, int& code) {
    code = 0;
    value = EvalNumberOrExpression(text.c_str(), &code);
    return code == 0 && std::isfinite(value);
}

void Write(StepVariable& v, double value) {
    if (v.write)
        v.write(value);
}

bool NeedsCompile(const StepVariable& v, double oldValue, double newValue) {
    return v.needsCompile && v.needsCompile(oldValue, newValue) == 1;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}
}  // namespace

// Copies the texts only; their values are worked out by PrepareStepValues.
StepSet StepSetFromSetup(const AnalysisSetup& setup) {
    StepSet set;
    set.simultaneous = setup.simultaneous != 0;
    for (int i = 0; i < kStepVariables; ++i) {
        const StepRecord& r = setup.steps[i];
        StepVariable& v = set.variables[i];
        v.settings = static_cast<std::uint32_t>(r.flags);
        v.name = r.texts[0];
        v.param = r.texts[1];
        v.from = r.texts[2];
        v.to = r.texts[3];
        v.step = r.texts[4];
    }
    return set;
}

int PrepareStepValues(StepVariable& v) {
    v.method = v.settings & kStepMethodBits;
    v.listValues.clear();
    v.listTexts.clear();
    int code = 0;
    if (v.IsList()) {
        std::vector<std::string> items = SplitTopLevel(v.from);
        if (items.empty())
            return kMsgMissingList;
        if (v.IsSymbolic()) {
            // Symbolic items stay text here and are evaluated when their case is applied.
            v.listTexts = items;
            v.fromValue = 0;
        } else {
            for (const std::string& item : items) {
                double value;
                if (!Evaluate(item, value, code))
                    return code ? code : kMsgMissingList;
                v.listValues.push_back(value);
            }
            v.fromValue = v.listValues[0];
        }
        return 0;
    }
    if (!Evaluate(v.from, v.fromValue, code))
        return kMsgIllegalFrom;
    if (!Evaluate(v.to, v.toValue, code))
        return kMsgIllegalTo;
    double step;
    if (!Evaluate(v.step, step, code))
        return kMsgIllegalStep;
    v.stepValue = NormaliseStep(v.IsLog(), v.fromValue, v.toValue, step);
    if (v.IsLog()) {
        // A factor of 1 would never move the value and would make StepCaseCount divide by log(1),
        // which is 0.
        if (v.stepValue == 0 || v.stepValue == 1 || v.stepValue < 0)
            return kMsgLogStep;
        if (v.fromValue == 0 || v.toValue == 0)
            return kMsgLogZero;
        // Multiplying by a positive factor cannot cross zero, so a range from -1 to 10 has no end
        // to reach.
        if ((v.fromValue < 0) != (v.toValue < 0))
            return kMsgLogSigns;
    } else if (v.stepValue == 0 && v.toValue != v.fromValue) {
        // A step of 0 is accepted when both ends are equal, which makes a single case.
        return kMsgIllegalStep;
    }
    return 0;
}

int StepCaseCount(const StepVariable& v) {
    // Cut off one above the limit, which is enough for CountStepCases to see that there are too
    // many.
    if (v.IsList())
        return static_cast<int>(std::min<std::size_t>(v.IsSymbolic() ? v.listTexts.size() : v.listValues.size(),
                                                      kMaxStepCases + 1));
    double x;
    if (v.IsLog()) {
        // Falling ranges use the inverse factor, which keeps the logarithm positive. From 1000 to
        // 1 by 0.1, c is 10 and x is about 4.00003, so there are 4 cases.
        double c = std::fabs(v.fromValue) <= std::fabs(v.toValue) ? v.stepValue : 1 / v.stepValue;
        x = std::fabs(std::log(std::fabs(v.toValue)) - std::log(std::fabs(v.fromValue))) * 1.00001 / std::log(c) + 1;
    } else {
        if (v.stepValue == 0)
            return 1;
        // The small surplus keeps rounding from losing the last value: 0 to 1 by 0.1 gives about
        // 11.0001 and so 11 cases, even if the quotient comes out just under 10.
        x = std::fabs((v.toValue - v.fromValue) / v.stepValue) * 1.00001 + 1;
    }
    // Written as a negation so that a NaN is caught too, before the conversion to int.
    if (!(x < kMaxStepCases + 1))
        x = kMaxStepCases + 1;
    return static_cast<int>(std::floor(x));
}

// A parameter called "Value" is normally left out, so "R1.Value" shows as "R1". Comparisons and
// messages ask for the full form.
std::string FormatStepVariableName(const StepVariable& v, bool always) {
    if (v.param.empty() || (!always && SameNoCase(v.param, "Value")))
        return v.name;
    return v.name + "." + v.param;
}

std::string StepMessageName(const StepVariable& v, int code) {
    if (code == kMsgStepParameterUnknown) return v.param;
    if (code == kMsgStepModelMissing || code == kMsgStepComponentMissing || code == kMsgStepDefineMissing) {
        std::string key = v.name;
        for (char& ch : key) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return key;
    }
    return FormatStepVariableName(v, true);
}

std::string FormatStepValue(const StepVariable& v, int index, const RunRecord& run) {
    if (index < 0 || index >= kStepVariables)
        return std::string();
    if (v.IsSymbolic() && v.IsList()) {
        // The position comes from the run's record, so the text belongs to that run and not to the
        // variable's present case.
        int at = run.stepListIndices[index];
        return at >= 0 && at < static_cast<int>(v.listTexts.size()) ? v.listTexts[at] : std::string();
    }
    char text[40];
    std::snprintf(text, sizeof text, "%g", run.stepValues[index]);
    return text;
}

int CountStepCases(StepSet& set, int* caseTotal, int* failed) {
    *caseTotal = 1;
    *failed = -1;
    auto& vars = set.variables;
    for (int i = 0; i < kStepVariables; ++i) {
        if (!vars[i].active)
            continue;
        vars[i].caseCount = StepCaseCount(vars[i]);
        if (vars[i].caseCount > kMaxStepCases) {
            *failed = i;
            return kMsgMoreThan1000Cases;
        }
    }
    // The same name is allowed twice when the types differ. Case is ignored.
    for (int j = 0; j < kStepVariables; ++j)
        for (int k = j + 1; k < kStepVariables; ++k)
            if (vars[j].active && vars[k].active &&
                (vars[j].settings & kStepTypeBits) == (vars[k].settings & kStepTypeBits) &&
                SameNoCase(FormatStepVariableName(vars[j], true), FormatStepVariableName(vars[k], true))) {
                *failed = k;
                return kMsgSteppedTwice;
            }
    int first = -1;
    for (int i = 0; i < kStepVariables; ++i) {
        if (!vars[i].active)
            continue;
        if (set.simultaneous && first >= 0 && vars[i].caseCount != vars[first].caseCount) {
            *failed = i;
            return kMsgSimultaneousCounts;
        }
        if (first < 0)
            first = i;
        // Nested counts of 10, 5 and 4 make 200 cases; simultaneous variables share one count. The
        // product is formed in 64 bits and capped afterwards.
        long long total = set.simultaneous ? vars[i].caseCount : static_cast<long long>(*caseTotal) * vars[i].caseCount;
        *caseTotal = static_cast<int>(std::min<long long>(total, 0x7fffffff));
    }
    *caseTotal = std::max(*caseTotal, 1);
    return 0;
}

int AdvanceStepVariable(StepVariable& v, StepMode mode, bool computeNext) {
    int code = 0;
    switch (mode) {
    case kStepBegin:
        if (v.IsSymbolic() && v.IsList()) {
            if (!Evaluate(v.listTexts[0], v.fromValue, code))
                return code;
            v.currentListPosition = v.appliedListPosition = 0;
        } else if (!v.IsSymbolic()) {
            // Read before the first write, so that restoring brings back the original value. On a
            // later restart StepApplyCase restores first, which keeps this reading right.
            if (v.read)
                v.nominal = v.read();
            Write(v, v.fromValue);
        }
        v.current = v.applied = v.fromValue;
        if (NeedsCompile(v, v.nominal, v.fromValue))
            v.recompileNow = true;
        return 0;
    case kStepNext:
        // The first step after StepFirstCase must use the starting value, so it writes that value
        // without moving on.
        if (v.skipOnce) {
            v.skipOnce = false;
        } else if (computeNext) {
            if (v.IsList()) {
                // caseIndex counts the cases already taken, so 1 selects the second item.
                int at = std::clamp(v.caseIndex, 0, std::max(StepCaseCount(v) - 1, 0));
                if (v.IsSymbolic()) {
                    if (!Evaluate(v.listTexts[at], v.current, code))
                        return code;
                    v.currentListPosition = at;
                } else {
                    v.current = v.listValues[at];
                }
            } else if (v.IsLog()) {
                v.current *= v.stepValue;
            } else {
                v.current += v.stepValue;
            }
        }
        if (!v.IsSymbolic())
            Write(v, v.current);
        // Must precede the update of applied, which still holds the value before this step.
        if (NeedsCompile(v, v.applied, v.current))
            v.recompileNow = true;
        v.applied = v.current;
        v.appliedListPosition = v.currentListPosition;
        return 0;
    case kStepRestore:
        if (!v.IsSymbolic())
            Write(v, v.nominal);
        if (v.restoreSaved)
            v.restoreSaved();
        return 0;
    // Writes the present value again without moving on or asking for a compile.
    case kStepReapply:
        if (!v.IsSymbolic())
            Write(v, v.current);
        v.appliedListPosition = v.currentListPosition;
        return 0;
    case kStepSaveNominal:
        if (v.read)
            v.nominal = v.read();
        return 0;
    }
    return 0;
}

int StepFirstCase(StepSet& set) {
    int highest = -1;
    for (int i = kStepVariables - 1; i >= 0; --i)
        if (set.variables[i].active && highest < 0)
            highest = i;
    for (int i = kStepVariables - 1; i >= 0; --i) {
        StepVariable& v = set.variables[i];
        v.caseIndex = 0;
        if (!v.active)
            continue;
        // Makes the first StepApplyCase use the value set here instead of the one after it.
        v.skipOnce = true;
        if (int code = AdvanceStepVariable(v, kStepBegin, true))
            return code;
        if (!set.simultaneous && i != highest)
            v.caseIndex = 1;  // the slower variables stand at their first value already
    }
    return 0;
}

// With 2 values in variable 0 and 3 in variable 1, calls 1 to 3 run through variable 1; call 4
// finds it used up, restarts it and moves variable 0 to its second value. compile is only ever set
// to true, so the caller clears it beforehand.
int StepApplyCase(StepSet& set, bool* compile) {
    bool advanced = false;
    for (int n = kStepVariables - 1; n >= 0; --n) {
        StepVariable& v = set.variables[n];
        if (!v.active)
            continue;
        int code = 0;
        if (v.caseIndex < v.caseCount && !advanced) {
            code = AdvanceStepVariable(v, kStepNext, true);
            ++v.caseIndex;
            if (!set.simultaneous)
                advanced = true;
            if (v.recompileAlways)
                *compile = true;
        } else if (!set.simultaneous) {
            if (advanced) {
                // A faster variable has already moved, so this one keeps its value and only writes
                // it again.
                code = AdvanceStepVariable(v, kStepNext, false);
            } else {
                // This variable ran out: back to its first value, and the next lower one
                // takes its next value.
                AdvanceStepVariable(v, kStepRestore, false);
                v.caseIndex = 1;
                code = AdvanceStepVariable(v, kStepBegin, true);
                if (v.recompileAlways)
                    *compile = true;
            }
        }
        // Also picks up a request left by StepFirstCase, and clears it so that it counts for one
        // case.
        if (v.recompileNow) {
            v.recompileNow = false;
            *compile = true;
        }
        if (code) {
            // Ends the stepping: with no variable active, further calls change nothing.
            for (StepVariable& w : set.variables)
                w.active = false;
            return code;
        }
    }
    return 0;
}

void RestoreStepValues(StepSet& set) {
    for (StepVariable& v : set.variables)
        if (v.active)
            AdvanceStepVariable(v, kStepRestore, false);
}

}  // namespace ob7
