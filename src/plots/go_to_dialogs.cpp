/*
 * Moves the plot cursors to a typed X or Y value, to the points a performance function finds, or
 * to the same place in another run. RunGoToCommand opens a GoToSheet whose Left and Right buttons
 * call Press, which takes the value and run from the pages and hands them to CAPDraw::GoToValue.
 * For performance functions the page, the sheet and the call-text helpers share
 * ThePerfFunctionSpec, so ReadPage has to run before the spec is used. The sheet stays open
 * between presses, which lets repeated presses step through successive crossings.
 */
#include "plots/go_to_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <strings.h>

#include "expression/expression.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "plots/data_cursors.h"
#include "plots/performance_functions.h"
#include "plots/plot_view.h"
#include "sim/digital/digital_state.h"
#include "sim/engine/run_helpers.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The Performance sheet and the page opened by RunGoToPerformance share one remembered position;
// the X, Y and Branch sheets share the other.
RememberedPosition goToPosition, goToPerformancePosition;
// The last X and Y value texts survive between uses.
std::string rememberedText[2];
// The arguments of each function as last applied; filled from the table's defaults the
// first time the page opens.
double rememberedArgs[kPerformanceFunctionCount][3];
// While this is false the table above holds zeros, so DefaultPerformanceCall takes the function's
// defaults instead.
bool rememberedArgsFilled = false;

constexpr int kMsgIllegalState = 13616;     // "Error Illegal state."
constexpr int kMsgCantUseVariable = 13781;  // "Can't use '%s' variable in '%s'."

platform::DialogTemplate ValueTemplate() {
    return platform::DialogTemplate{17182, "Value", {170, 60}, {
        {ControlKind::Static, -1, "Value", Rect{10, 12, 40, 22}},
        {ControlKind::Edit, kGoToValueEdit, "", Rect{44, 10, 160, 22}},
    }};
}

// One row for the temperature and one per stepped combo, 16 units apart: row 0 starts at 8, row 1
// at 24. The row count must match the kGoToCaseCombos + 1 that GoToCasesPage passes when it fills
// them.
platform::DialogTemplate CasesTemplate() {
    platform::DialogTemplate t{17192, "Cases", {170, 16 + 16 * (kGoToCaseCombos + 1)}, {}};
    for (int i = 0; i <= kGoToCaseCombos; ++i) {
        const int y = 8 + 16 * i;
        t.controls.push_back({ControlKind::Static, i == 0 ? kRunCaseTemperatureLabel : kRunCaseLabel + i - 1, "",
                              Rect{10, y + 2, 80, y + 12}});
        t.controls.push_back({ControlKind::ComboList, i == 0 ? kRunCaseTemperatureCombo : kRunCaseCombo + i - 1, "",
                              Rect{84, y, 160, y + 13}});
    }
    return t;
}

platform::DialogTemplate PerformanceTemplate() {
    platform::DialogTemplate t{17190, "Performance", {220, 132}, {
        {ControlKind::Static, -1, "Function", Rect{10, 10, 64, 20}},
        {ControlKind::ComboList, kPerfFunctionCombo, "", Rect{68, 8, 210, 21}},
        {ControlKind::Static, -1, "Expression", Rect{10, 26, 64, 36}},
        {ControlKind::ComboList, kPerfExpressionCombo, "", Rect{68, 24, 210, 37}},
        {ControlKind::Static, -1, "Boolean", Rect{10, 42, 64, 52}},
        {ControlKind::Edit, kPerfConditionEdit, "", Rect{68, 40, 210, 52}},
    }};
    // The label and edit ids run consecutively from their bases. ShowFunction, ReadPage and the
    // range test in OnControlNotify rely on that.
    for (int k = 0; k < 3; ++k) {
        const int y = 58 + 16 * k;
        t.controls.push_back({ControlKind::Static, kPerfArgLabel + k, "", Rect{10, y + 2, 64, y + 12}});
        t.controls.push_back({ControlKind::Edit, kPerfArgEdit + k, "", Rect{68, y, 122, y + 12}});
    }
    t.controls.push_back({ControlKind::PushButton, kPerfDefaultParameters, "Default Parameters", Rect{130, 57, 210, 71}});
    t.controls.push_back({ControlKind::Static, -1, "Value", Rect{10, 110, 64, 120}});
    t.controls.push_back({ControlKind::Static, kPerfResult, "", Rect{68, 110, 210, 120}});
    return t;
}

// Keeps eight significant digits. An argument shown in a box is later read back from this text, so
// further digits are lost: 0.1234567891 returns as 0.12345679.
std::string FormatArg(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.8g", value);
    return TidyExponentSign(text);
}

bool IsPhaseMargin(int function) { return function == kPerfPhaseMargin; }

}  // namespace

// The chosen function, curve, condition and arguments, kept while no page is open. ReadPage fills
// it from the controls, and PressPerformance advances its occurrence number.
PerfFunctionSpec ThePerfFunctionSpec;

GoToPerformancePage::GoToPerformancePage(CAPDraw& view) : CPropertyPage2(PerformanceTemplate()), view_(view) {}

bool GoToPerformancePage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    PerfFunctionSpec& spec = ThePerfFunctionSpec;
    // A playing demo starts from the table's defaults each time the page opens, whatever was used
    // before.
    if (!rememberedArgsFilled || Shell.demoPlaying) {
        for (int f = 0; f < kPerformanceFunctionCount; ++f)
            for (int k = 0; k < 3; ++k) rememberedArgs[f][k] = PerformanceFunctionTable[f].defaults[k];
        rememberedArgsFilled = true;
    }
    // Phase_Margin only measures the loop gain of an AC run.
    const int functions = view_.viewKind == 1 /* AC */ ? kPerformanceFunctionCount : kPerfPhaseMargin;
    // Outside AC the list stops just before kPerfPhaseMargin, so that row must stay the last one
    // in the table. A spec left on it from an AC view falls back to rise time.
    if (spec.function >= functions) spec.function = kPerfRiseTime;
    for (int f = 0; f < functions; ++f) AddString(kPerfFunctionCombo, PerformanceFunctionTable[f].name);
    SetCurSel(kPerfFunctionCombo, spec.function);
    // Captions are added in curve order, so a selection index in this combo is also a curve index.
    for (int g = 0; g < view_.data.plottedCount; ++g) AddString(kPerfExpressionCombo, view_.data.curves[g].caption);
    // The caption is tried first, because the same index may belong to another curve in this view.
    // Then comes the remembered index, and last the view's current curve.
    int curve = FindStringExact(kPerfExpressionCombo, spec.expression);
    if (curve < 0) curve = spec.curve < view_.data.plottedCount ? spec.curve : 0;
    if (curve < 0 || curve >= view_.data.plottedCount) curve = view_.currentCurve;
    SetCurSel(kPerfExpressionCombo, curve);
    SetEditLimit(kPerfConditionEdit, 50);
    SetItemText(kPerfConditionEdit, spec.condition);
    ShowFunction();
    return true;
}

// Fills the argument boxes from the remembered values of the selected function and hides those it
// has no label for. shownFunction_ records whose arguments the boxes hold, which OnControlNotify
// needs when the selection changes.
void GoToPerformancePage::ShowFunction() {
    const int f = std::max(CurSel(kPerfFunctionCombo), 0);
    const PerformanceFunctionRow& row = PerformanceFunctionTable[f];
    for (int k = 0; k < 3; ++k) {
        const bool used = row.labels[k] != nullptr;
        SetItemText(kPerfArgLabel + k, used ? row.labels[k] : "");
        ShowItem(kPerfArgEdit + k, used);
        EnableItem(kPerfArgEdit + k, used);
        SetItemText(kPerfArgEdit + k, used ? FormatArg(rememberedArgs[f][k]) : "");
    }
    EnableItem(kPerfDefaultParameters, !IsPhaseMargin(f));
    shownFunction_ = f;
}

// Copies the controls into ThePerfFunctionSpec and returns false when an argument does not
// evaluate. Such an argument keeps its earlier value in the spec while the others are still
// updated. Arguments the function does not use get the table's defaults.
bool GoToPerformancePage::ReadPage() {
    PerfFunctionSpec& spec = ThePerfFunctionSpec;
    spec.function = std::max(CurSel(kPerfFunctionCombo), 0);
    spec.curve = std::max(CurSel(kPerfExpressionCombo), 0);
    spec.expression = spec.curve < view_.data.plottedCount ? view_.data.curves[spec.curve].caption : std::string();
    spec.condition = ItemText(kPerfConditionEdit).substr(0, 50);
    bool ok = true;
    for (int k = 0; k < 3; ++k) {
        if (!PerformanceFunctionTable[spec.function].labels[k]) {
            spec.args[k] = PerformanceFunctionTable[spec.function].defaults[k];
            continue;
        }
        // A single digit is left to the number reader even if it also names a digital state, so
        // "1" gives 1.
        const std::string text = ItemText(kPerfArgEdit + k);
        // A digital X_Level takes a state letter, read when the function runs.
        if (text.size() == 1 && DigitalStateIndex(text[0]) >= 0 && !std::isdigit(static_cast<unsigned char>(text[0]))) continue;
        int code = 0;
        const double value = EvalNumberOrExpression(text.c_str(), &code);
        if (code) {
            ok = false;
            continue;
        }
        spec.args[k] = value;
    }
    return ok;
}

// The remembered arguments change only when the whole page reads without error. The result is true
// either way, so unreadable text does not hold up the caller.
bool GoToPerformancePage::ApplyPage() {
    if (shownFunction_ >= 0 && ReadPage())
        for (int k = 0; k < 3; ++k) rememberedArgs[ThePerfFunctionSpec.function][k] = ThePerfFunctionSpec.args[k];
    return true;
}

void GoToPerformancePage::OnControlNotify(int id, platform::Notify code) {
    if (id == kPerfFunctionCombo && code == platform::Notify::SelChange) {
        // The previous function keeps what was typed for it.
        if (shownFunction_ >= 0) {
            // The combo already shows the new function, but ReadPage takes the function from it.
            // The old selection is put back for the moment of saving; otherwise the old arguments
            // would be stored under the new function.
            const int chosen = CurSel(kPerfFunctionCombo);
            SetCurSel(kPerfFunctionCombo, shownFunction_);
            ApplyPage();
            SetCurSel(kPerfFunctionCombo, chosen);
        }
        ShowFunction();
        if (functionChanged) functionChanged();
    } else if (id == kPerfDefaultParameters && code == platform::Notify::Clicked) {
        OnDefaultParameters();
    } else if ((id == kPerfConditionEdit || (id >= kPerfArgEdit && id < kPerfArgEdit + 3)) &&
               code == platform::Notify::Changed) {
        if (!ReadPage()) SetModified(true);
    }
}

// Proposes arguments from the extent of the curve's stored points, over all runs together. They go
// into the boxes as text and replace what was typed there.
void GoToPerformancePage::OnDefaultParameters() {
    const int f = std::max(CurSel(kPerfFunctionCombo), 0), g = std::max(CurSel(kPerfExpressionCombo), 0);
    PlotData& data = view_.data;
    // pointCount is the last index, so a negative value means there is no point 0 to start the
    // extremes from.
    if (g >= data.plottedCount || data.storeCurves[g].pointCount < 0) return;
    double xLow = data.X(g, 0), xHigh = xLow, yLow = data.Y(g, 0), yHigh = yLow;
    for (int i = 1; i <= data.storeCurves[g].pointCount; ++i) {
        xLow = std::min(xLow, data.X(g, i)), xHigh = std::max(xHigh, data.X(g, i));
        yLow = std::min(yLow, data.Y(g, i)), yHigh = std::max(yHigh, data.Y(g, i));
    }
    const double yMid = (yLow + yHigh) / 2, xMid = (xLow + xHigh) / 2;
    SetItemText(kPerfConditionEdit, "1");
    if (PerformanceFunctionTable[f].labels[0]) SetItemText(kPerfArgEdit, "1");
    // The second level is written only if the function has a third argument; one-level functions
    // ignore b.
    auto levels = [&](double a, double b) {
        SetItemText(kPerfArgEdit + 1, FormatArg(a));
        if (PerformanceFunctionTable[f].labels[2]) SetItemText(kPerfArgEdit + 2, FormatArg(b));
    };
    switch (f) {
    case kPerfRiseTime: case kPerfFallTime: case kPerfXDelta: case kPerfXRange:
        // The levels lie at 20 and 80 percent of the Y extent: a curve from 0 to 5 gives 1 and 4.
        levels(yLow + 0.2 * (yHigh - yLow), yLow + 0.8 * (yHigh - yLow));
        break;
    case kPerfWidth: case kPerfXLevel: levels(yMid, yMid); break;
    case kPerfYLevel: case kPerfSlope: levels(xMid, xMid); break;
    // Both X levels: the middle of the X extent and three quarters along it.
    case kPerfYDelta: case kPerfYRange: levels(xMid, xLow + 0.75 * (xHigh - xLow)); break;
    default: break;
    }
}

GoToValuePage::GoToValuePage() : CPropertyPage2(ValueTemplate()) {}

bool GoToValuePage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    SetItemText(kGoToValueEdit, text);
    return true;
}

// The combo count is set here because the base class's OnInitDialog runs before this page fills
// its combos.
GoToCasesPage::GoToCasesPage(CAPDraw& view) : CPlotPage(CasesTemplate()), view_(view) {
    this->view = &view;
    steppedComboCount = kGoToCaseCombos;
}

bool GoToCasesPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    // ShowRun and ChosenRun both work from axes_, so neither can be used before this point. That
    // is why the sheet checks created before it asks for the chosen run.
    axes_ = RunCaseAxes(view_, kGoToCaseCombos + 1);
    FillRunCaseCombos(*this, axes_, kGoToCaseCombos + 1);
    // Starts on the run of the current curve's left cursor, or on run 0 when that cursor has none.
    ShowRun(std::max(view_.data.curves[view_.currentCurve].cursor[0].run, 0));
    return true;
}

void GoToCasesPage::ShowRun(int run) { ShowRunCases(*this, view_, axes_, run); }

int GoToCasesPage::ChosenRun() const { return ChosenRunOfCases(*this, view_, axes_); }

namespace {

const char* SheetTitle(int command) {
    switch (command) {
    case kCmdGoToX: return "Go To X";
    case kCmdGoToY: return "Go To Y";
    case kCmdGoToPerformance: return "Go To Performance";
    default: return "Go To Branch";
    }
}

}  // namespace

GoToSheet::GoToSheet(CAPDraw& view, int command)
    : CPropertySheet2(SheetTitle(command), command == kCmdGoToPerformance ? &goToPerformancePosition : &goToPosition,
                      nullptr, view.IsCreated() ? &view : nullptr),
      performancePage(view),
      casesPage(view),
      view_(view),
      command_(command) {
    // Choosing a run makes sense only on a 2D plot with more than one; otherwise Press uses the
    // run the cursor is on.
    hasCases = view.drawType == kDraw2DPlot && view.data.runs.runCount > 1;
    if (command == kCmdGoToPerformance) {
        AddPage(performancePage);
        // Functions that mark one point and those that mark two need different buttons, so the
        // page reports each change of function to the sheet.
        performancePage.functionChanged = [this] { UpdatePerformanceButtons(); };
    } else if (command != kCmdGoToBranch) {
        valuePage.text = rememberedText[command == kCmdGoToY ? 1 : 0];
        AddPage(valuePage);
    }
    if (hasCases) AddPage(casesPage);
}

bool GoToSheet::OnInitDialog() {
    CPropertySheet2::OnInitDialog();
    // OK becomes Right and Cancel Close; Left comes in left of Right, Apply goes.
    const Rect ok = ItemRect(1), cancel = ItemRect(2), apply = ItemRect(kApply);
    ShowItem(kApply, false);
    AddControl({ControlKind::PushButton, kGoToLeft, "Left", Rect{}});
    MoveItem(kGoToLeft, ok);
    MoveItem(1, cancel);
    MoveItem(2, apply);
    SetItemText(1, "Right");
    SetItemText(2, "Close");
    OnCommand(kGoToLeft, [this](int) { Press(0); });
    if (command_ == kCmdGoToPerformance) UpdatePerformanceButtons();
    return true;
}

// A function with two points sets both cursors in one press, so a single Go To button remains and
// Right is disabled. Before the page exists the function comes from the spec.
void GoToSheet::UpdatePerformanceButtons() {
    const int f = performancePage.created ? std::max(performancePage.CurSel(kPerfFunctionCombo), 0)
                                          : ThePerfFunctionSpec.function;
    const bool marksTwo = PerformanceFunctionTable[f].points == 2;
    SetItemText(kGoToLeft, marksTwo ? "Go To" : "Left");
    EnableItem(1, !marksTwo);
}

// Moves the right cursor and leaves the sheet open, since the base class's OnOK is not called.
void GoToSheet::OnOK() { Press(1); }

// Left and Right do not end the sheet, so the typed value or arguments are remembered here, on
// closing. Value texts are cut to 20 characters.
void GoToSheet::OnCancel() {
    if (command_ == kCmdGoToPerformance && performancePage.created) performancePage.ApplyPage();
    if (command_ != kCmdGoToBranch && command_ != kCmdGoToPerformance && valuePage.created)
        rememberedText[command_ == kCmdGoToY ? 1 : 0] = valuePage.ItemText(kGoToValueEdit).substr(0, 20);
    EndSheetSavePos(2);
}

// Moves cursor c (0 left, 1 right) of the current curve and returns whether it moved. Empty
// curves, blank or unreadable text, a run out of range and a value that is not found all give
// false.
bool GoToSheet::Press(int c) {
    PlotData& data = view_.data;
    const int g = view_.currentCurve;
    if (g < 0 || g >= data.plottedCount || data.storeCurves[g].pointCount < 0) return false;
    const GraphRecord& curve = data.curves[g];
    if (command_ == kCmdGoToPerformance) {
        int run = std::max(curve.cursor[c].run, 0);
        if (hasCases && casesPage.created) run = casesPage.ChosenRun();
        return PressPerformance(c, run);
    }
    // Go To Branch keeps this value and looks it up in the chosen run, which moves the cursor to
    // the same X, or the same frequency on a polar or Smith chart.
    double value = CursorPlaceValue(data, g, c);
    if (command_ != kCmdGoToBranch) {
        std::string text = valuePage.created ? valuePage.ItemText(kGoToValueEdit) : valuePage.text;
        text.erase(0, text.find_first_not_of(" \t"));
        // On blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the text ends up
        // empty and the test below catches it.
        text.erase(text.find_last_not_of(" \t") + 1);
        if (text.empty()) return false;
        if (command_ == kCmdGoToY && curve.digital) {
            const int state = text.size() == 1 ? DigitalStateIndex(text[0]) : -1;
            if (state < 0) {
                ReportMessage("E", kMsgIllegalState);
                return false;
            }
            value = state | 8;
        } else {
            int code = 0;
            value = EvalNumberOrExpression(text.c_str(), &code);
            if (code) return false;
        }
    }
    int run = std::max(curve.cursor[c].run, 0);
    if (hasCases && casesPage.created) run = casesPage.ChosenRun();
    if (run < 0 || run >= data.runs.runCount) {
        BeepIfEnabled();
        return false;
    }
    // Column 1 searches for a Y value. Go To X and Go To Branch both search column 0, which
    // matches what CursorPlaceValue returns.
    const int column = command_ == kCmdGoToY ? 1 : 0;
    // On another run the search starts at its beginning; on the cursor's own just after
    // the cursor's point, so that the next press finds the next crossing.
    const int offset = run == curve.cursor[c].run ? curve.cursor[c].offset + 1 : 0;
    if (!view_.GoToValue(g, value, c, column, offset, run)) {
        BeepIfEnabled();
        return false;
    }
    return true;
}

// Evaluates the chosen function on one run and sets cursor c, or both cursors, on the points it
// marks. An argument that does not evaluate does not stop it: the spec's earlier value is used.
bool GoToSheet::PressPerformance(int c, int run) {
    PlotData& data = view_.data;
    performancePage.ReadPage();
    PerfFunctionSpec& spec = ThePerfFunctionSpec;
    const PerformanceFunctionRow& row = PerformanceFunctionTable[spec.function];
    auto noValue = [this] {
        performancePage.SetItemText(kPerfResult, "No Value");
        BeepIfEnabled();
        return false;
    };
    // The spec's curve index must be checked before it is used to reach into the curves below.
    if (run < 0 || run >= data.runs.runCount || spec.curve >= data.plottedCount) return noValue();
    // The condition over the plotted curves; "1" keeps every point and needs no compile.
    CompiledExpression condition;
    InitCompiledExpression(&condition);
    std::string conditionText = spec.condition;
    conditionText.erase(0, conditionText.find_first_not_of(" \t"));
    conditionText.erase(conditionText.find_last_not_of(" \t") + 1);
    const bool conditional = !conditionText.empty() && conditionText != "1";
    if (conditional) {
        // The code starts as an error, so a view without a compile hook leaves through the same
        // exit as a condition that fails to compile.
        int code = kMsgCantUseVariable;
        if (view_.propertiesHost.compileCondition) {
            code = view_.propertiesHost.compileCondition(conditionText, &condition);
        } else {
            // A view without an analysis has no variables to test.
            SetPendingMessage(kMsgCantUseVariable, conditionText.c_str(), conditionText.c_str());
            ReportMessage("E", kMsgPending);
        }
        if (code) {
            FreeExpression(&condition);
            return false;
        }
    }
    const int g = spec.curve;
    view_.SelectCurve(g);
    // A working copy: the state index and the restart at 1 below change it without touching the
    // spec.
    double args[3] = {spec.args[0], spec.args[1], spec.args[2]};
    if (data.curves[g].digital && spec.function == kPerfXLevel) {
        // ReadPage leaves a state letter out of the spec, so the level is read again from its box
        // and turned into the state's index.
        const std::string text = performancePage.ItemText(kPerfArgEdit + 1);
        const int state = text.size() == 1 ? DigitalStateIndex(text[0]) : -1;
        if (state < 0) {
            ReportMessage("E", kMsgIllegalState);
            FreeExpression(&condition);
            return false;
        }
        args[1] = state;
    }
    CPerfCalc calc;
    calc.data = &data;
    calc.curve = g;
    calc.condition = conditional ? &condition : nullptr;
    calc.run = run;
    // A first argument labelled N selects which occurrence to find. After a success it goes up by
    // one, so the next press finds the following one.
    const bool counts = row.labels[0] && std::string(row.labels[0]) == "N";
    // A nonzero result means no value was found. With three occurrences and N = 4 the first try
    // fails, the second finds occurrence 1, and the box then shows 2.
    int r = calc.Evaluate(spec.function, args);
    // Past the last occurrence the search starts again from the first.
    if (r && counts && args[0] > 1) {
        args[0] = 1;
        r = calc.Evaluate(spec.function, args);
    }
    // calc still points to this condition, so it can be freed only after the last Evaluate. The
    // earlier exits that follow InitCompiledExpression free it themselves.
    FreeExpression(&condition);
    if (r) return noValue();
    if (counts) {
        spec.args[0] = args[0] + 1;
        rememberedArgs[spec.function][0] = spec.args[0];
        performancePage.SetItemText(kPerfArgEdit, FormatArg(spec.args[0]));
    }
    // Y_Range searches with X and Y exchanged: its marked X positions are its Y results.
    const bool exchanged = spec.function == kPerfYRange;
    const double first = exchanged ? calc.y1 : calc.x1, second = exchanged ? calc.y2 : calc.x2;
    const int column = data.curves[g].IsRectangular() ? 0 : 3;
    bool moved = view_.GoToValue(g, first, c, column, 0, run);
    // The second point goes to the other cursor. GoToValue stands before && moved, so that cursor
    // is set even when the first one could not be.
    if (row.points == 2 && second != first) moved = view_.GoToValue(g, second, 1 - c, column, 0, run) && moved;
    if (!moved) BeepIfEnabled();
    char text[40];
    if (spec.function == kPerfYLevel && data.curves[g].digital)
        text[0] = DigitalStateChar(static_cast<DigitalState>(static_cast<int>(calc.value) & 7)), text[1] = 0;
    else
        std::snprintf(text, sizeof text, "%g", calc.value);
    // The value is shown even when a cursor could not be set; the beep tells of that.
    performancePage.SetItemText(kPerfResult, text);
    return moved;
}

// Go To Branch needs at least two runs and leaves the view's mode alone. The other commands switch
// to cursor mode before the sheet opens.
void RunGoToCommand(CAPDraw& view, int command) {
    if (!view.HasGraphs()) return;
    if (command == kCmdGoToBranch && view.data.runs.runCount < 2) return;
    if (command != kCmdGoToBranch && view.currentMode != kModeCursor) {
        view.SetMode(kModeCursor);
        view.RepaintAll();
    }
    GoToSheet sheet(view, command);
    sheet.DoModal();
    if (view.IsCreated()) view.SetFocus();
}

void CAPDraw::RegisterGoToCommands() {
    for (int command : {kCmdGoToX, kCmdGoToY, kCmdGoToPerformance, kCmdGoToBranch}) {
        OnCommand(command, [this](int id) { RunGoToCommand(*this, id); });
        OnUpdate(command, [this, command](platform::CommandUI& ui) {
            // The same conditions as in RunGoToCommand, and in addition the commands are disabled
            // while a run is active.
            ui.Enable(HasGraphs() && !RunActive() && (command != kCmdGoToBranch || data.runs.runCount > 1));
        });
    }
}

namespace {

// Builds name(curve,condition,numbers), with "1" for an empty condition. The field count includes
// the curve and the condition, so a count of 5 adds three numbers. They are written with six
// significant digits: 1234567 becomes 1.23457e+06.
std::string PerformanceCallText(const PerfFunctionSpec& spec, const std::string& curve) {
    std::string call = std::string(PerformanceFunctionTable[spec.function].name) + "(" + curve + "," +
                       (spec.condition.empty() ? std::string("1") : spec.condition);
    // After the curve and the condition, the numbers the function takes.
    for (int k = 0; k < GetPerformanceFunctionField(spec.function) - 2 && k < 3; ++k) {
        char number[32];
        std::snprintf(number, sizeof number, ",%g", spec.args[k]);
        call += number;
    }
    return call + ")";
}

}  // namespace

std::string DefaultPerformanceCall(const CAPDraw& view) {
    // This is a copy, so putting in the defaults leaves the shared spec unchanged.
    PerfFunctionSpec spec = ThePerfFunctionSpec;
    // Before the chooser was first opened it holds the function's own defaults.
    if (!rememberedArgsFilled)
        for (int k = 0; k < 3; ++k) spec.args[k] = PerformanceFunctionTable[spec.function].defaults[k];
    // The remembered expression is used if a plotted caption matches it without regard to case,
    // otherwise the first curve. With nothing plotted the "?" stays in the call.
    std::string curve = "?";
    for (int c = 0; c < view.data.plottedCount && curve == "?"; ++c)
        if (strcasecmp(view.data.curves[c].caption.c_str(), spec.expression.c_str()) == 0) curve = spec.expression;
    if (curve == "?" && view.data.plottedCount > 0) curve = view.data.curves[0].caption;
    return PerformanceCallText(spec, curve);
}

// Shows the Performance page in a plain sheet whose OK closes it and moves no cursor. On cancel
// the result is false and call keeps its old text.
bool RunGoToPerformance(CAPDraw& view, std::string& call, platform::Window* parent) {
    CPropertySheet2 sheet("Performance", &goToPerformancePosition, nullptr, parent);
    GoToPerformancePage page(view);
    sheet.AddPage(page);
    // OK reads the page into the chooser's spec.
    if (sheet.DoModal() != 1) return false;
    const PerfFunctionSpec& spec = ThePerfFunctionSpec;
    call = PerformanceCallText(spec, spec.expression.empty() ? std::string("?") : spec.expression);
    return true;
}

}  // namespace ob7
