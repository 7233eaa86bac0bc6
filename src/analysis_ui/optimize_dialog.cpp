/*
 * Runs the optimizer's dialog: tables of parameters and goals, each shown through a window of
 * kOptimizeRows rows that starts at paramTop_ or goalTop_. Typing in the tables goes straight into
 * s_, while the method and the constraints are read from their controls when a search starts or
 * OnOK closes the dialog. RunSearch runs the Optimizer on the calling thread and pumps messages
 * between evaluations, so handlers can be entered during a search and test running_. Two smaller
 * dialogs edit a parameter and the tolerances, and ConnectOptimizeDialog hooks the whole to the
 * analysis window.
 */
#include "analysis_ui/optimize_dialog.h"

#include <algorithm>
#include <cstdio>

#include <strings.h>

#include "analysis_ui/analysis_limits_dialog.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "platform/application.h"
#include "platform/input.h"
#include "platform/system_services.h"
#include "plots/analysis_window.h"
#include "sim/engine/run_control.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

// A field is 11 units high and 2 units separate the rows: the parameter rows start at 16, 29, 42
// and 55.
constexpr int kOptimizeRowHeight = 13;
constexpr int kParamTop = 16, kGoalTop = 90;
// A name's position is the goal's method number: the combo's selection is stored as the method and
// the method is set as the selection, so the order must match the kGoal constants.
constexpr const char* kThatNames[] = {"Minimizes", "Maximizes", "Equates", "None"};

// Which row (0-3) of a column of four ids an id is, or -1.
int RowOf(int id, int first) { return id >= first && id < first + kOptimizeRows ? id - first : -1; }

// The help text of a control: the first control of its column speaks for the column.
int HelpIdOf(int id) {
    // Help texts are looked up under the id of a column's first row, so kOptLow + 2 is answered
    // with kOptLow. A new column of row controls needs its first id in this list.
    for (int first : {kOptGetParam, kOptParam, kOptLow, kOptHigh, kOptStep, kOptCurrent, kOptThat, kOptFunction,
                      kOptGoalCurrent, kOptOptimized, kOptGoalOptimized, kOptGetGoal, kOptConstraint, kOptDelGoal,
                      kOptInsGoal, kOptTo, kOptError, kOptInsParam, kOptDelParam})
        if (RowOf(id, first) >= 0) return first;
    // A control outside the columns has a help text under its own id.
    return id;
}

// The control in row r of a column has the column's first id plus r. RowOf turns that back into
// the row, so the ids of a column must be consecutive and must not run into the next column.
platform::DialogTemplate OptimizeTemplate() {
    platform::DialogTemplate t{18900, "Optimize", {500, 232}, {}};
    auto& c = t.controls;
    auto label = [&c](const char* text, int x0, int y, int x1) { c.push_back({ControlKind::Static, 0, text, Rect{x0, y, x1, y + 9}}); };
    label("Parameter", 52, 6, 170);
    label("Low", 174, 6, 222);
    label("High", 226, 6, 274);
    label("Step", 278, 6, 326);
    label("Current", 330, 6, 384);
    label("Optimized", 388, 6, 442);
    for (int r = 0; r < kOptimizeRows; ++r) {
        const int y = kParamTop + r * kOptimizeRowHeight, b = y + 11;
        c.push_back({ControlKind::PushButton, kOptDelParam + r, "-", Rect{4, y, 15, b}});
        c.push_back({ControlKind::PushButton, kOptInsParam + r, "+", Rect{16, y, 27, b}});
        c.push_back({ControlKind::PushButton, kOptGetParam + r, "Get", Rect{28, y, 50, b}});
        c.push_back({ControlKind::Edit, kOptParam + r, "", Rect{52, y, 172, b}});
        c.push_back({ControlKind::Edit, kOptLow + r, "", Rect{174, y, 224, b}});
        c.push_back({ControlKind::Edit, kOptHigh + r, "", Rect{226, y, 276, b}});
        c.push_back({ControlKind::Edit, kOptStep + r, "", Rect{278, y, 328, b}});
        c.push_back({ControlKind::Edit, kOptCurrent + r, "", Rect{330, y, 386, b}, platform::kCtlReadOnly});
        c.push_back({ControlKind::Edit, kOptOptimized + r, "", Rect{388, y, 444, b}, platform::kCtlReadOnly});
    }
    // The bar ends level with the last row: 16 + 4 * 13 - 2 = 66, and the fourth row covers 55 to
    // 66.
    c.push_back({ControlKind::ScrollBar, kOptParamScroll, "", Rect{446, kParamTop, 454, kParamTop + 4 * kOptimizeRowHeight - 2},
                 platform::kCtlVertical});
    label("That", 4, 80, 60);
    label("Performance Function Expression", 108, 80, 270);
    label("To", 274, 80, 320);
    label("Current", 326, 80, 372);
    label("Optimized", 378, 80, 424);
    label("Error", 430, 80, 476);
    for (int r = 0; r < kOptimizeRows; ++r) {
        const int y = kGoalTop + r * kOptimizeRowHeight, b = y + 11;
        c.push_back({ControlKind::ComboList, kOptThat + r, "", Rect{4, y, 60, b}});
        c.push_back({ControlKind::PushButton, kOptDelGoal + r, "-", Rect{62, y, 73, b}});
        c.push_back({ControlKind::PushButton, kOptInsGoal + r, "+", Rect{74, y, 85, b}});
        c.push_back({ControlKind::PushButton, kOptGetGoal + r, "Get", Rect{86, y, 106, b}});
        c.push_back({ControlKind::Edit, kOptFunction + r, "", Rect{108, y, 272, b}});
        c.push_back({ControlKind::Edit, kOptTo + r, "", Rect{274, y, 324, b}});
        c.push_back({ControlKind::Edit, kOptGoalCurrent + r, "", Rect{326, y, 376, b}, platform::kCtlReadOnly});
        c.push_back({ControlKind::Edit, kOptGoalOptimized + r, "", Rect{378, y, 428, b}, platform::kCtlReadOnly});
        c.push_back({ControlKind::Edit, kOptError + r, "", Rect{430, y, 480, b}, platform::kCtlReadOnly});
    }
    c.push_back({ControlKind::ScrollBar, kOptGoalScroll, "", Rect{482, kGoalTop, 490, kGoalTop + 4 * kOptimizeRowHeight - 2},
                 platform::kCtlVertical});
    // What lies below the goal table is placed relative to this y, 90 + 4 * 13 + 6 = 148. The help
    // line then ends at 224, inside the height of 232.
    const int y = kGoalTop + 4 * kOptimizeRowHeight + 6;
    c.push_back({ControlKind::GroupBox, 0, "Method", Rect{4, y, 104, y + 38}});
    c.push_back({ControlKind::RadioButton, kOptStandard, "Standard Powell", Rect{10, y + 11, 100, y + 21}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kOptStepping, "Stepping Powell", Rect{10, y + 24, 100, y + 34}});
    c.push_back({ControlKind::Static, 0, "RMS Error", Rect{4, y + 46, 44, y + 55}});
    c.push_back({ControlKind::Edit, kOptRms, "", Rect{46, y + 44, 104, y + 55}, platform::kCtlReadOnly});
    c.push_back({ControlKind::GroupBox, 0, "Constraints", Rect{110, y, 394, y + 62}});
    for (int i = 0; i < kOptimizerConstraints; ++i)
        c.push_back({ControlKind::Edit, kOptConstraint + i, "", Rect{116, y + 10 + i * 12, 388, y + 20 + i * 12}});
    c.push_back({ControlKind::DefPushButton, kOptOptimize, "&Optimize", Rect{400, y + 2, 446, y + 16}});
    c.push_back({ControlKind::PushButton, kOptStop, "Stop", Rect{400, y + 20, 446, y + 34}});
    c.push_back({ControlKind::PushButton, kOptApply, "&Apply", Rect{400, y + 38, 446, y + 52}});
    c.push_back({ControlKind::PushButton, kOptFormat, "&Format...", Rect{450, y + 2, 496, y + 16}});
    c.push_back({ControlKind::PushButton, kOptSettings, "&Settings...", Rect{450, y + 20, 496, y + 34}});
    c.push_back({ControlKind::PushButton, kOptClose, "Close", Rect{450, y + 38, 496, y + 52}});
    c.push_back({ControlKind::Static, kOptHelpLine, "", Rect{4, y + 66, 496, y + 76}});
    return t;
}

}  // namespace

// --- Optimize --------------------------------------------------------------------------

COptimizeDlg::COptimizeDlg(OptimizeDialogHost host, platform::Window* parent)
    : CDialog2(OptimizeTemplate(), nullptr, parent), host_(std::move(host)), s_(*host_.settings) {}

// The host's format is read at each call, so after the Format dialog has changed it a call of
// ShowResults is enough to redraw the numbers.
std::string COptimizeDlg::Value(double v) const {
    const NumberFormatSpec spec = host_.format ? *host_.format : NumberFormatSpec{};
    return Trimmed(FormatNumberText(v, spec.digits, spec.style, 0));
}

// Writes a control without the change being taken for typing: OnControlNotify returns at once
// while loading_ is set. The flag is cleared at the end and not restored to its former value, so a
// caller that needs it set must not call this in between.
void COptimizeDlg::SetText(int id, const std::string& text) {
    loading_ = true;
    if (ItemText(id) != text) SetItemText(id, text);
    loading_ = false;
}

bool COptimizeDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    // The lists must be filled before ShowGoalRows selects a method in them.
    for (int r = 0; r < kOptimizeRows; ++r)
        for (const char* name : kThatNames) AddString(kOptThat + r, name);
    loading_ = true;
    for (int i = 0; i < kOptimizerConstraints; ++i) SetItemText(kOptConstraint + i, s_.constraints[i]);
    CheckRadioButton(kOptStandard, kOptStepping, s_.method == kSteppingPowell ? kOptStepping : kOptStandard);
    loading_ = false;
    ShowParamRows();
    ShowGoalRows();
    ShowResults();
    UpdateEnabling();
    // There is nothing to apply until a search has given values; RunSearch enables the button.
    EnableItem(kOptApply, false);
    FocusItem(kOptOptimize);
    return false;
}

// Redraws the parameter window from s_ and is called after whatever may have moved it or changed
// the number of rows. Rows paramTop_ to paramTop_ + kOptimizeRows - 1 are read without a check, so
// the table must hold at least kOptimizeRows rows.
void COptimizeDlg::ShowParamRows() {
    const int rows = static_cast<int>(s_.params.size());
    // With 6 rows and 4 shown the top may be 0 to 2. Clamping here lets callers delete a row or
    // set any top without adjusting it themselves.
    paramTop_ = std::clamp(paramTop_, 0, std::max(0, rows - kOptimizeRows));
    ShowItem(kOptParamScroll, rows > kOptimizeRows);
    // Moving the scroll bar by code must not come back through OnControlNotify, which would call
    // this method again. The flag is dropped before the loop because SetText handles it itself.
    loading_ = true;
    SetRange(kOptParamScroll, 0, std::max(0, rows - kOptimizeRows));
    SetPageStep(kOptParamScroll, kOptimizeRows);
    SetPos(kOptParamScroll, paramTop_);
    loading_ = false;
    for (int r = 0; r < kOptimizeRows; ++r) {
        const OptimizerParamRow& p = s_.params[paramTop_ + r];
        SetText(kOptParam + r, p.find);
        SetText(kOptLow + r, p.low);
        SetText(kOptHigh + r, p.high);
        SetText(kOptStep + r, p.step);
    }
    ShowResults();
}

// Works like ShowParamRows for the goals, with the same need for at least kOptimizeRows rows.
void COptimizeDlg::ShowGoalRows() {
    const int rows = static_cast<int>(s_.goals.size());
    goalTop_ = std::clamp(goalTop_, 0, std::max(0, rows - kOptimizeRows));
    ShowItem(kOptGoalScroll, rows > kOptimizeRows);
    loading_ = true;
    SetRange(kOptGoalScroll, 0, std::max(0, rows - kOptimizeRows));
    SetPageStep(kOptGoalScroll, kOptimizeRows);
    SetPos(kOptGoalScroll, goalTop_);
    // Selected under loading_, since a selection taken as the user's would run SetThat and could
    // change the methods of other goals.
    for (int r = 0; r < kOptimizeRows; ++r) SetCurSel(kOptThat + r, s_.goals[goalTop_ + r].method);
    loading_ = false;
    for (int r = 0; r < kOptimizeRows; ++r) {
        const OptimizerGoalRow& g = s_.goals[goalTop_ + r];
        SetText(kOptFunction + r, g.function);
        SetText(kOptTo + r, g.to);
    }
    ShowResults();
    // Scrolling puts other goals into the same controls, and which fields are open depends on each
    // goal's method.
    UpdateEnabling();
}

// The read-only columns: values of rows that took part in the last search.
void COptimizeDlg::ShowResults() {
    for (int r = 0; r < kOptimizeRows; ++r) {
        const OptimizerParamRow& p = s_.params[paramTop_ + r];
        // Typing another parameter clears active, which blanks these cells until a search uses the
        // row again.
        const bool shown = searched_ && p.active;
        SetText(kOptCurrent + r, shown ? Value(p.current) : "");
        SetText(kOptOptimized + r, shown ? Value(p.optimised) : "");
        const OptimizerGoalRow& g = s_.goals[goalTop_ + r];
        const bool goalShown = searched_ && g.used && g.method != kGoalNone;
        // unmeasured_ holds indexes into s_.goals, not rows on the screen, hence the goalTop_ + r.
        const bool measured = std::find(unmeasured_.begin(), unmeasured_.end(), goalTop_ + r) == unmeasured_.end();
        SetText(kOptGoalCurrent + r, !goalShown ? "" : measured ? Value(g.current) : "not measured");
        SetText(kOptGoalOptimized + r, !goalShown ? "" : measured ? Value(g.optimised) : "not measured");
        // An error against a target exists for Equates goals alone; Minimizes and Maximizes leave
        // the cell blank.
        SetText(kOptError + r, goalShown && measured && g.method == kGoalEquates ? Value(g.error) : "");
    }
    // One unmeasured goal is enough to withhold the RMS error, as the figure covers the goals
    // together.
    SetText(kOptRms, !searched_ || !equatesMode_ ? "" : unmeasured_.empty() ? Value(rmsError_) : "not measured");
}

// Sets the enabled state from running_, the chosen method and the goals shown. Apply is left out,
// because its state depends on the last search; RunSearch and the edit of a parameter set it.
void COptimizeDlg::UpdateEnabling() {
    const bool idle = !running_;
    const bool stepping = IsButtonChecked(kOptStepping) != 0;
    bool anyGoal = false;
    // The whole table counts, not just the rows in view: a goal scrolled out of sight still allows
    // a search.
    for (const OptimizerGoalRow& g : s_.goals) anyGoal |= g.method != kGoalNone;
    for (int r = 0; r < kOptimizeRows; ++r) {
        for (int id : {kOptDelParam, kOptInsParam, kOptGetParam, kOptParam, kOptLow, kOptHigh, kOptThat, kOptDelGoal,
                       kOptInsGoal})
            EnableItem(id + r, idle);
        // The step is open for Stepping Powell alone.
        EnableItem(kOptStep + r, idle && stepping);
        const int method = s_.goals[goalTop_ + r].method;
        EnableItem(kOptFunction + r, idle && method != kGoalNone);
        EnableItem(kOptGetGoal + r, idle && method != kGoalNone && static_cast<bool>(host_.pickPerformance));
        EnableItem(kOptTo + r, idle && method == kGoalEquates);
    }
    for (int i = 0; i < kOptimizerConstraints; ++i) EnableItem(kOptConstraint + i, idle);
    // Closing and scrolling are barred during a search, while the Stop button below is enabled
    // only then.
    for (int id : {kOptStandard, kOptStepping, kOptFormat, kOptSettings, kOptClose, kOptParamScroll, kOptGoalScroll})
        EnableItem(id, idle);
    EnableItem(kOptOptimize, idle && anyGoal);
    EnableItem(kOptStop, running_);
}

// Moves into s_ what is not stored as it is typed. It reports a change each time, without
// comparing old and new values.
void COptimizeDlg::TakeMethodAndConstraints() {
    s_.method = IsButtonChecked(kOptStepping) ? kSteppingPowell : kStandardPowell;
    for (int i = 0; i < kOptimizerConstraints; ++i) s_.constraints[i] = Trimmed(ItemText(kOptConstraint + i));
    if (host_.documentChanged) host_.documentChanged();
}

// The row is an index into s_.goals, not a row on the screen. None also wipes the goal's results,
// so that no old values return when another method is chosen.
void COptimizeDlg::SetThat(int row, int method) {
    OptimizerGoalRow& g = s_.goals[row];
    g.method = method;
    if (method == kGoalNone) g.optimised = g.current = g.error = 0, g.used = 0;
    // Equates goals go together: one makes them all Equates, and leaving Equates takes
    // the others along.
    const bool anyEquates = std::any_of(s_.goals.begin(), s_.goals.end(), [](const OptimizerGoalRow& o) {
        return o.method == kGoalEquates;
    });
    // With the goals Equates, Equates and None, setting the first to Maximizes still finds the
    // second at Equates, so both become Maximizes and the third stays None. Setting a goal to None
    // leaves the others alone.
    if (method == kGoalEquates || ((method == kGoalMinimizes || method == kGoalMaximizes) && anyEquates))
        for (OptimizerGoalRow& o : s_.goals)
            if (o.method != kGoalNone) o.method = method;
    equatesMode_ = method == kGoalEquates;
    ShowGoalRows();
}

// Moves the window by the least that brings the row into view; table 0 is the parameters, any
// other value the goals. From top 0 with 4 rows shown, row 5 gives 5 - 4 + 1 = 2 and appears as
// the last row.
void COptimizeDlg::ScrollTo(int table, int row) {
    if (table == 0) {
        if (row < paramTop_) paramTop_ = row;
        if (row >= paramTop_ + kOptimizeRows) paramTop_ = row - kOptimizeRows + 1;
        ShowParamRows();
    } else {
        if (row < goalTop_) goalTop_ = row;
        if (row >= goalTop_ + kOptimizeRows) goalTop_ = row - kOptimizeRows + 1;
        ShowGoalRows();
    }
}

void COptimizeDlg::OnControlNotify(int id, Notify code) {
    // Changes made by the dialog itself are not user input.
    if (loading_) return;
    int r;
    if (code == Notify::Changed) {
        if ((r = RowOf(id, kOptParam)) >= 0) {
            OptimizerParamRow& p = s_.params[paramTop_ + r];
            const std::string text = ItemText(id);
            // A notification that brings the same text must not wipe the results of the row.
            if (text == p.find) return;
            p.find = text;
            // The values belonged to the former parameter. Apply is switched off with them, so
            // that they cannot be written to the new one.
            p.current = p.optimised = 0;
            p.active = 0;
            EnableItem(kOptApply, false);
            ShowResults();
        } else if ((r = RowOf(id, kOptLow)) >= 0) {
            // Limits and steps are kept as text; a search reads them and reports one that does not
            // read. The results shown stay.
            s_.params[paramTop_ + r].low = ItemText(id);
        } else if ((r = RowOf(id, kOptHigh)) >= 0) {
            s_.params[paramTop_ + r].high = ItemText(id);
        } else if ((r = RowOf(id, kOptStep)) >= 0) {
            s_.params[paramTop_ + r].step = ItemText(id);
        } else if ((r = RowOf(id, kOptFunction)) >= 0) {
            OptimizerGoalRow& g = s_.goals[goalTop_ + r];
            const std::string text = ItemText(id);
            if (text == g.function) return;
            g.function = text;
            // The measured values belong to the former function, so the row counts as not used
            // until the next search.
            g.optimised = g.current = g.error = 0;
            g.used = 0;
            ShowResults();
        } else if ((r = RowOf(id, kOptTo)) >= 0) {
            s_.goals[goalTop_ + r].to = ItemText(id);
        } else if (id == kOptParamScroll) {
            paramTop_ = Pos(id);
            ShowParamRows();
        } else if (id == kOptGoalScroll) {
            goalTop_ = Pos(id);
            ShowGoalRows();
        }
        return;
    }
    if (code == Notify::SelChange && (r = RowOf(id, kOptThat)) >= 0) {
        // The clamp keeps the method within kThatNames even when the combo reports no selection as
        // a negative index.
        SetThat(goalTop_ + r, std::clamp(CurSel(id), 0, 3));
        return;
    }
    if (code != Notify::Clicked) return;
    if ((r = RowOf(id, kOptDelParam)) >= 0) {
        // The row may have been the last one in view; ShowParamRows brings paramTop_ back into
        // range.
        s_.DeleteParam(paramTop_ + r);
        ShowParamRows();
    } else if ((r = RowOf(id, kOptInsParam)) >= 0) {
        s_.InsertParam(paramTop_ + r);
        ShowParamRows();
    } else if ((r = RowOf(id, kOptDelGoal)) >= 0) {
        s_.DeleteGoal(goalTop_ + r);
        ShowGoalRows();
    } else if ((r = RowOf(id, kOptInsGoal)) >= 0) {
        s_.InsertGoal(goalTop_ + r);
        ShowGoalRows();
    } else if ((r = RowOf(id, kOptGetParam)) >= 0) {
        PickParameter(r);
    } else if ((r = RowOf(id, kOptGetGoal)) >= 0) {
        PickPerformance(r);
    } else if (id == kOptStandard || id == kOptStepping) {
        // Only the enabling of the step fields changes now; s_.method is set by
        // TakeMethodAndConstraints.
        UpdateEnabling();
    } else if (id == kOptOptimize) {
        // The search pumps messages, so a click can arrive while RunSearch is still on the stack;
        // a second search must not start inside the first.
        if (!running_) RunSearch();
    } else if (id == kOptStop) {
        Stop();
    } else if (id == kOptApply) {
        // Apply may still be enabled from an earlier search while a new one runs, hence the test
        // of running_. The question about unmeasured goals comes before the host is asked to
        // change anything.
        if (!running_ && host_.apply && ApplyUnmeasuredAllowed()) {
            // A false answer from the host closes the dialog by way of OnOK; otherwise the rows
            // are shown again from s_.
            if (!host_.apply(s_)) return OnOK();
            ShowParamRows();
        }
    } else if (id == kOptFormat) {
        if (host_.format) {
            CNumFormatDlg format(this, *host_.format);
            if (format.DoModal() == 1) ShowResults();
        }
    } else if (id == kOptSettings) {
        COptimizerSettingsDlg settings(this);
        settings.DoModal();
        LoadOptimizerTolerances();
    } else if (id == kOptClose) {
        OnOK();
    }
}

void COptimizeDlg::OnControlHover(int id) {
    // Id 0 stands for no control; it clears the line, as does a control without a help text.
    const char* text = id ? FindResString(HelpIdOf(id)) : nullptr;
    SetText(kOptHelpLine, text ? text : "");
}

// Up and Down move the focus within a column, from the last row of the table to the first and
// back, scrolling as needed. Other keys and other controls are left to the caller by returning
// false.
bool COptimizeDlg::OnControlKey(int id, const platform::KeyEvent& event) {
    if (event.key != platform::key::kUp && event.key != platform::key::kDown) return false;
    const bool down = event.key == platform::key::kDown;
    for (int first : {kOptParam, kOptLow, kOptHigh, kOptStep, kOptFunction, kOptTo}) {
        const int r = RowOf(id, first);
        if (r < 0) continue;
        const bool goals = first == kOptFunction || first == kOptTo;
        const int count = static_cast<int>(goals ? s_.goals.size() : s_.params.size());
        // A reference, because ScrollTo may change the top and the focus below must use the new
        // value.
        int& top = goals ? goalTop_ : paramTop_;
        // Adding count before the second % is needed since the remainder of a negative number is
        // negative in C++. With 6 rows, Up on row 0 gives -1, then 5; Down on row 5 gives 6, then
        // 0.
        const int row = ((top + r + (down ? 1 : -1)) % count + count) % count;
        ScrollTo(goals ? 1 : 0, row);
        FocusItem(first + row - top);
        return true;
    }
    return false;
}

// The dialog works on a local StepVariable read from the row's text, so Cancel changes nothing. On
// OK the text is written with SetItemText and not SetText: loading_ stays clear, and the Changed
// branch stores the text and drops the old results.
void COptimizeDlg::PickParameter(int r) {
    OptimizerParamRow& p = s_.params[paramTop_ + r];
    StepVariable v;
    ParseOptimizerParamText(p.find, v);
    CParameterToOptimizeDlg dialog(v, host_.choices, this);
    if (dialog.DoModal() != 1) return;
    // Handled as if typed.
    SetItemText(kOptParam + r, FormatOptimizerParamText(v));
}

void COptimizeDlg::PickPerformance(int r) {
    if (!host_.pickPerformance) return;
    const std::string call = host_.pickPerformance();
    // An empty answer means that nothing was picked, and the expression stays as it is.
    if (call.empty()) return;
    FocusItem(kOptFunction + r);
    // Only the selection is replaced, so a call can be put into a longer expression.
    ReplaceEditSel(kOptFunction + r, call);
}

// Just asks for the stop; the search ends later, when Optimizer::Run returns to RunSearch.
// stopRequested_ is seen between evaluations and the pending key reaches a simulation that is
// under way.
void COptimizeDlg::Stop() {
    if (!running_) return;
    stopRequested_ = true;
    // A run in progress stops at its next key poll.
    RunControl.pending_key = platform::key::kEscape;
}

// Runs one search from start to end before returning. The order is: take the last controls into
// s_, let the host check and prepare, run the optimizer, let the host clean up, then enable the
// controls and show the rows.
void COptimizeDlg::RunSearch() {
    TakeMethodAndConstraints();
    running_ = true;
    stopRequested_ = false;
    rmsError_ = 0;
    unmeasured_.clear();
    UpdateEnabling();
    int result = 0;
    // The host's answer is 0 for success, n for goal n and -n for constraint n, both counted from
    // 1. An answer of 6 scrolls to goal index 5; -2 gives kOptConstraint + 2 - 1, the second
    // constraint.
    const int failed = host_.beginSearch ? host_.beginSearch(s_) : 0;
    int focus = 0;
    if (failed > 0) {
        ScrollTo(1, failed - 1);
        // goalTop_ is read after ScrollTo has settled it, as the field's id depends on where the
        // row now stands.
        focus = kOptFunction + failed - 1 - goalTop_;
    } else if (failed < 0) {
        focus = kOptConstraint - failed - 1;
    }
    if (failed) {
        // Marks a search that never began: Apply stays off below. On this path endSearch is not
        // called, so a beginSearch that reports a failure must leave nothing open.
        result = 15055;
    } else {
        Optimizer::Host h = host_.searchHost ? host_.searchHost(s_) : Optimizer::Host{};
        // Between evaluations the dialog hears its Stop button and the Esc key.
        h.stopRequested = [this, poll = std::move(h.stopRequested)] {
            // Delivers the clicks that have queued up during an evaluation, among them the one on
            // Stop, which sets stopRequested_ before it is tested below.
            platform::Application::PumpMessages();
            if (platform::Services().PollKey() == platform::key::kEscape) stopRequested_ = true;
            if (RunControl.pending_key == platform::key::kEscape) stopRequested_ = true;
            // The host's own poll, moved into this closure before it was replaced, is asked only
            // when no stop has been requested here.
            return stopRequested_ || (poll && poll());
        };
        // The progress callback is handed over before the optimizer exists, so it reaches it
        // through this pointer, which is filled in after construction. The callback holds a
        // reference to this local and must not be called after the block ends.
        Optimizer* running = nullptr;
        h.progress = [this, &running] {
            if (running) rmsError_ = running->rmsError, equatesMode_ = running->equatesMode;
            // Set with the first progress report, so the result columns fill while the search is
            // still running.
            searched_ = true;
            ShowResults();
            if (onProgress) onProgress(*this);
        };
        Optimizer optimizer(s_, std::move(h));
        running = &optimizer;
        result = optimizer.Run();
        // When an entry could not be read there is no result, and the list of unmeasured goals
        // stays empty.
        unmeasured_ = optimizer.failedRow < 0 ? optimizer.Unmeasured() : std::vector<int>{};
        // The text goes through %s because it contains the user's expressions, in which a % would
        // otherwise be taken as a format.
        if (!unmeasured_.empty()) ReportMessage("sF", 'W', "%s", UnmeasuredText().c_str());
        rmsError_ = optimizer.rmsError;
        equatesMode_ = optimizer.equatesMode;
        if (optimizer.failedRow >= 0) {
            // A range or target that does not read: the search did not start.
            static constexpr int kFields[] = {0, kOptLow, kOptHigh, kOptStep, kOptTo};
            // failedField is 1 for low, 2 for high, 3 for step and 4 for a goal's target, the
            // order of kFields. A bad high in row 5 with paramTop_ at 2 gives kOptHigh + 5 - 2,
            // the fourth field of the column.
            const bool goal = optimizer.failedField == 4;
            const std::string& text = goal ? s_.goals[optimizer.failedRow].to
                                      : optimizer.failedField == 1 ? s_.params[optimizer.failedRow].low
                                      : optimizer.failedField == 2 ? s_.params[optimizer.failedRow].high
                                                                   : s_.params[optimizer.failedRow].step;
            ReportMessage("EM", optimizer.failedCode ? optimizer.failedCode : 15060, optimizer.failedLabel.c_str(),
                          text.c_str());
            // Must come before the focus is worked out, which needs the top after scrolling.
            ScrollTo(goal ? 1 : 0, optimizer.failedRow);
            // Focused once the fields are enabled again below.
            focus = kFields[optimizer.failedField] + optimizer.failedRow - (goal ? goalTop_ : paramTop_);
            // Blanks the result columns and keeps Apply off, also when an earlier search had given
            // values.
            searched_ = false;
        }
        // The Esc that ended this search must not stay pending and stop the next run. Other keys
        // are left in place.
        if (RunControl.pending_key == platform::key::kEscape) RunControl.pending_key = 0;
        if (host_.endSearch) host_.endSearch();
    }
    // Cleared before UpdateEnabling, which would otherwise leave the fields disabled, and a
    // disabled field cannot take the focus set below.
    running_ = false;
    lastResult = result;
    UpdateEnabling();
    ShowParamRows();
    ShowGoalRows();
    if (focus) FocusItem(focus);
    // searched_ may still be true from an earlier search, so the test of the result is what bars
    // Apply after a failed check by the host.
    EnableItem(kOptApply, searched_ && result != 15055);
}

// Which goals the result could not measure, for the warning after the search and the
// question before Apply.
std::string COptimizeDlg::UnmeasuredText() const {
    // Rows are counted from 1 for the user: indexes 1 and 3 give "The goals 2 (...), 4 (...)",
    // with the expressions in the brackets.
    std::string text = unmeasured_.size() == 1 ? "The goal " : "The goals ";
    for (size_t k = 0; k < unmeasured_.size(); ++k) {
        const OptimizerGoalRow& g = s_.goals[unmeasured_[k]];
        text += (k ? ", " : "") + std::to_string(unmeasured_[k] + 1) + " (" + Trimmed(g.function) + ")";
    }
    return text + " could not be measured at the optimised values: the result does not meet " +
           (unmeasured_.size() == 1 ? "it." : "them.");
}

bool COptimizeDlg::ApplyUnmeasuredAllowed() {
    // With all goals measured no question is asked.
    if (unmeasured_.empty()) return true;
    constexpr int kYesNoQuestion = 0x24, kYes = 6;
    const std::string question = UnmeasuredText() + " Apply the values anyway?";
    return platform::Services().ShowMessageBox(question.c_str(), "Optimize", kYesNoQuestion) == kYes;
}

// Serves the Close button and a failed Apply as well. During a search it does nothing, since
// RunSearch still uses the dialog and s_.
void COptimizeDlg::OnOK() {
    if (running_) return;
    TakeMethodAndConstraints();
    CDialog2::OnOK();
}

// During a search the first Cancel only stops it and the dialog stays open to show what was
// reached. Otherwise the dialog closes without taking the method and the constraints from their
// controls.
void COptimizeDlg::OnCancel() {
    if (running_) {
        Stop();
        return;
    }
    CDialog2::OnCancel();
}

// --- Parameter to Optimize ---------------------------------------------------------------

namespace {

platform::DialogTemplate ParameterTemplate() {
    platform::DialogTemplate t{18098, "Parameter to Optimize", {232, 116}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::GroupBox, 0, "Parameter", Rect{6, 4, 226, 40}});
    // Both combos are sorted, so an item's index does not follow the order in which it was added;
    // selections are made by looking up the text.
    c.push_back({ControlKind::ComboDropDown, kStepName, "", Rect{12, 18, 118, 30}, platform::kCtlSorted});
    c.push_back({ControlKind::ComboDropDown, kStepParam, "", Rect{122, 18, 220, 30}, platform::kCtlSorted});
    c.push_back({ControlKind::GroupBox, 0, "Optimize", Rect{6, 44, 74, 84}});
    c.push_back({ControlKind::RadioButton, kStepYes, "Yes", Rect{12, 56, 70, 66}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepNo, "No", Rect{12, 69, 70, 79}});
    c.push_back({ControlKind::GroupBox, 0, "Method", Rect{78, 44, 146, 84}});
    c.push_back({ControlKind::RadioButton, kStepLinearButton, "L&inear", Rect{84, 56, 142, 66}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepLogButton, "Lo&g", Rect{84, 69, 142, 79}});
    c.push_back({ControlKind::GroupBox, 0, "Parameter Type", Rect{150, 44, 226, 98}});
    c.push_back({ControlKind::RadioButton, kStepComponent, "Component", Rect{156, 56, 222, 66}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kStepModel, "Model", Rect{156, 69, 222, 79}});
    c.push_back({ControlKind::RadioButton, kStepSymbolic, "Symbolic", Rect{156, 82, 222, 92}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{6, 94, 56, 108}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{60, 94, 110, 108}});
    return t;
}

}  // namespace

// Works on the caller's variable, which changes on OK alone and must outlive the dialog.
CParameterToOptimizeDlg::CParameterToOptimizeDlg(StepVariable& variable, StepChoices choices, platform::Window* parent)
    : CDialog2(ParameterTemplate(), nullptr, parent), v_(variable), choices_(std::move(choices)) {}

// Component is the answer when neither of the other types is checked.
int CParameterToOptimizeDlg::TypeBits() const {
    return IsButtonChecked(kStepModel) ? kStepBitModel : IsButtonChecked(kStepSymbolic) ? kStepBitSymbolic : kStepBitComponent;
}

// Refills the names for the checked type. A name that the list lacks is kept as text in the edit
// part, so changing the type does not lose what was entered.
void CParameterToOptimizeDlg::FillNames(const std::string& selected) {
    loading_ = true;
    ResetContent(kStepName);
    if (choices_.names)
        for (const std::string& name : choices_.names(TypeBits())) AddString(kStepName, name);
    const int at = FindStringExact(kStepName, selected);
    if (at >= 0) SetCurSel(kStepName, at);
    else SetItemText(kStepName, selected);
    loading_ = false;
}

void CParameterToOptimizeDlg::FillParameters(const std::string& selected) {
    loading_ = true;
    ResetContent(kStepParam);
    // The list depends on the type and on the name now in kStepName, so FillNames must run first
    // when both are refilled. A symbol has no parameter: the list stays empty and the combo is
    // disabled.
    if (choices_.parameters && TypeBits() != kStepBitSymbolic)
        for (const std::string& p : choices_.parameters(TypeBits(), Trimmed(ItemText(kStepName)))) AddString(kStepParam, p);
    const int at = FindStringExact(kStepParam, selected);
    if (at >= 0) SetCurSel(kStepParam, at);
    else SetItemText(kStepParam, selected);
    EnableItem(kStepParam, TypeBits() != kStepBitSymbolic);
    loading_ = false;
}

bool CParameterToOptimizeDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    CheckRadioButton(kStepYes, kStepNo, v_.settings & kStepBitOn ? kStepYes : kStepNo);
    CheckRadioButton(kStepLinearButton, kStepLogButton, v_.settings & kStepBitLog ? kStepLogButton : kStepLinearButton);
    const int type = v_.settings & kStepBitModel ? kStepModel : v_.settings & kStepBitSymbolic ? kStepSymbolic : kStepComponent;
    CheckRadioButton(kStepComponent, kStepSymbolic, type);
    // Without symbols in the circuit there is nothing to choose under this type.
    EnableItem(kStepSymbolic, choices_.names && !choices_.names(kStepBitSymbolic).empty());
    // The type button must be checked by now, because both fills ask TypeBits which list to fetch.
    FillNames(v_.name);
    FillParameters(v_.param);
    // "VALUE" is the part's value whichever way the list spells it.
    for (int i = 0; i < ItemCount(kStepParam); ++i)
        if (strcasecmp(ItemString(kStepParam, i).c_str(), v_.param.c_str()) == 0) SetCurSel(kStepParam, i);
    return true;
}

// Keeps the lists in step with each other: a new name refills the parameters, a new type refills
// the names and then the parameters. The fills set loading_, so their own changes do not start
// another round.
void CParameterToOptimizeDlg::OnControlNotify(int id, Notify code) {
    if (loading_) return;
    if (id == kStepName && (code == Notify::SelChange || code == Notify::Changed)) {
        // Typing selects the entry of exactly that text.
        if (code == Notify::Changed) {
            const int at = FindStringExact(kStepName, ItemText(kStepName));
            // Selecting again an entry that is already selected is avoided, and the selection is
            // made under loading_ so that it does not re-enter this handler.
            if (at >= 0 && CurSel(kStepName) != at) {
                loading_ = true;
                SetCurSel(kStepName, at);
                loading_ = false;
            }
        }
        // The parameter's text is carried over: it is selected if the new list has it and
        // otherwise stays as typed text.
        FillParameters(Trimmed(ItemText(kStepParam)));
    } else if (code == Notify::Clicked && (id == kStepComponent || id == kStepModel || id == kStepSymbolic)) {
        FillNames(Trimmed(ItemText(kStepName)));
        FillParameters(Trimmed(ItemText(kStepParam)));
    }
}

void CParameterToOptimizeDlg::OnOK() {
    v_.name = Trimmed(ItemText(kStepName));
    v_.param = TypeBits() == kStepBitSymbolic ? "" : Trimmed(ItemText(kStepParam));
    // A component without a named parameter means its value. A model's empty parameter stays
    // empty.
    if (TypeBits() == kStepBitComponent && v_.param.empty()) v_.param = "VALUE";
    // The settings are built from nothing, so exactly one type bit and one method bit are set:
    // Model, Log and Yes give kStepBitModel, kStepBitLog and kStepBitOn together.
    v_.settings = static_cast<std::uint32_t>(TypeBits()) | (IsButtonChecked(kStepLogButton) ? kStepBitLog : kStepBitLinear);
    if (IsButtonChecked(kStepYes)) v_.settings |= kStepBitOn;
    CDialog2::OnOK();
}

// --- Optimizer settings ------------------------------------------------------------------

namespace {

platform::DialogTemplate SettingsTemplate() {
    platform::DialogTemplate t{19900, "Optimizer Settings", {230, 74}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Tolerance (TOL)", Rect{8, 10, 124, 20}});
    c.push_back({ControlKind::Edit, kOptTol, "", Rect{128, 8, 222, 20}});
    c.push_back({ControlKind::Static, 0, "Equates error, % (PERCENTTOL)", Rect{8, 28, 124, 38}});
    c.push_back({ControlKind::Edit, kOptPercentTol, "", Rect{128, 26, 222, 38}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{8, 52, 58, 66}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{62, 52, 112, 66}});
    c.push_back({ControlKind::PushButton, kOptDefaults, "Defaults", Rect{172, 52, 222, 66}});
    return t;
}

}  // namespace

COptimizerSettingsDlg::COptimizerSettingsDlg(platform::Window* parent) : CDialog2(SettingsTemplate(), nullptr, parent) {}

// The tolerances are shared by the whole program in OptimizerTols, not kept with the circuit's
// optimizer settings.
bool COptimizerSettingsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    SetItemText(kOptTol, OptimizerTols.tol);
    SetItemText(kOptPercentTol, OptimizerTols.percentTol);
    return true;
}

void COptimizerSettingsDlg::OnControlNotify(int id, Notify code) {
    if (id != kOptDefaults || code != Notify::Clicked) return;
    // A newly made object carries the default texts. They go into the fields alone, so Cancel
    // still keeps the tolerances in force.
    const OptimizerTolerances defaults;
    SetItemText(kOptTol, defaults.tol);
    SetItemText(kOptPercentTol, defaults.percentTol);
}

void COptimizerSettingsDlg::OnOK() {
    // The texts are stored as typed, without a check of the number here, and before
    // LoadOptimizerTolerances is called.
    OptimizerTols.tol = Trimmed(ItemText(kOptTol));
    OptimizerTols.percentTol = Trimmed(ItemText(kOptPercentTol));
    LoadOptimizerTolerances();
    CDialog2::OnOK();
}

// --- The command ---------------------------------------------------------------------------

int ShowOptimizeDialog(OptimizeDialogHost host) {
    // The dialog's constructor dereferences this pointer, so the test has to come first.
    if (!host.settings) return -1;
    COptimizeDlg dialog(std::move(host));
    return dialog.DoModal();
}

// Installs the handler that opens the optimizer for an analysis kind. The host is asked for anew
// at each opening, after the limits dialog has been closed.
void ConnectOptimizeDialog(CG2DFrame& frame, std::function<OptimizeDialogHost(int kind)> hostOf) {
    frame.openOptimizer = [hostOf = std::move(hostOf)](int kind) {
        if (!hostOf) return;
        CloseAnalysisLimits();
        OptimizeDialogHost host = hostOf(kind);
        // The set-up belongs to the circuit: a change is saved with it.
        const OptimizerSettings before = host.settings ? *host.settings : OptimizerSettings{};
        const std::string formatBefore = host.format ? host.format->text : "";
        // The dialog gets a copy of the host; this one keeps its pointers for the comparison that
        // follows.
        ShowOptimizeDialog(host);
        // The contents are compared instead of asking for the dialog's result, so a change counts
        // however the dialog was closed.
        const bool changed = (host.settings && !(*host.settings == before)) ||
                             (host.format && formatBefore != host.format->text);
        if (changed && host.documentChanged) host.documentChanged();
    };
}

}  // namespace ob7
