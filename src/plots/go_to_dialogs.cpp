#include "plots/go_to_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "foundation/numbers.h"
#include "foundation/messages.h"
#include "plots/plot_view.h"
#include "sim/engine/run_helpers.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

RememberedPosition goToPosition;
// The last X and Y value texts survive between uses.
std::string rememberedText[2];

constexpr int kMsgIllegalState = 13616;  // "Error Illegal state."

platform::DialogTemplate ValueTemplate() {
    return platform::DialogTemplate{17182, "Value", {170, 60}, {
        {ControlKind::Static, -1, "Value", Rect{10, 12, 40, 22}},
        {ControlKind::Edit, kGoToValueEdit, "", Rect{44, 10, 160, 22}},
    }};
}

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

}  // namespace

GoToValuePage::GoToValuePage() : CPropertyPage2(ValueTemplate()) {}

bool GoToValuePage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    SetItemText(kGoToValueEdit, text);
    return true;
}

GoToCasesPage::GoToCasesPage(CAPDraw& view) : CPlotPage(CasesTemplate()), view_(view) {
    this->view = &view;
    steppedComboCount = kGoToCaseCombos;
}

bool GoToCasesPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    axes_ = RunCaseAxes(view_, kGoToCaseCombos + 1);
    FillRunCaseCombos(*this, axes_, kGoToCaseCombos + 1);
    ShowRun(std::max(view_.data.curves[view_.currentCurve].cursor[0].run, 0));
    return true;
}

void GoToCasesPage::ShowRun(int run) { ShowRunCases(*this, view_, axes_, run); }

int GoToCasesPage::ChosenRun() const { return ChosenRunOfCases(*this, view_, axes_); }

GoToSheet::GoToSheet(CAPDraw& view, int command)
    : CPropertySheet2(command == kCmdGoToX ? "Go To X" : command == kCmdGoToY ? "Go To Y" : "Go To Branch", &goToPosition,
                      nullptr, view.IsCreated() ? &view : nullptr),
      casesPage(view),
      view_(view),
      command_(command) {
    hasCases = view.drawType == kDraw2DPlot && view.data.runs.runCount > 1;
    if (command != kCmdGoToBranch) {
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
    return true;
}

void GoToSheet::OnOK() { Press(1); }

void GoToSheet::OnCancel() {
    if (command_ != kCmdGoToBranch && valuePage.created)
        rememberedText[command_ == kCmdGoToY ? 1 : 0] = valuePage.ItemText(kGoToValueEdit).substr(0, 20);
    EndSheetSavePos(2);
}

bool GoToSheet::Press(int c) {
    PlotData& data = view_.data;
    const int g = view_.currentCurve;
    if (g < 0 || g >= data.plottedCount || data.storeCurves[g].pointCount < 0) return false;
    const GraphRecord& curve = data.curves[g];
    double value = curve.cursor[c].x;
    if (command_ != kCmdGoToBranch) {
        std::string text = valuePage.created ? valuePage.ItemText(kGoToValueEdit) : valuePage.text;
        text.erase(0, text.find_first_not_of(" \t"));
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
    for (int command : {kCmdGoToX, kCmdGoToY, kCmdGoToBranch}) {
        OnCommand(command, [this](int id) { RunGoToCommand(*this, id); });
        OnUpdate(command, [this, command](platform::CommandUI& ui) {
            ui.Enable(HasGraphs() && !RunActive() && (command != kCmdGoToBranch || data.runs.runCount > 1));
        });
    }
}

}  // namespace ob7
