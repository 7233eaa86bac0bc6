#include "app/global_settings_dialog.h"

#include <cctype>

#include "app/dynamic_dc.h"
#include "app/settings_profile.h"
#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "sim/engine/integration.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::ControlSpec;
using platform::Rect;
using Dlg = CGlobalSettingsDlg;

RememberedPosition globalSettingsPosition;

constexpr int kMsgBadOptionValue = 11897;  // "%EBad value following %s."

// The rows stand in table order, top to bottom, in three columns of twelve: a label and
// an edit each, a flag as one check box over both.
constexpr int kRowsPerColumn = 12, kMargin = 7, kColumnPitch = 158, kLabelWidth = 80, kEditLeft = 82,
              kColumnWidth = 146, kRowPitch = 15, kRowHeight = 12;
constexpr int kBottom = kMargin + (kRowsPerColumn - 1) * kRowPitch + kRowHeight;
constexpr int kWidth = 2 * kMargin + 2 * kColumnPitch + kColumnWidth;
// Options texts hold at most this many characters.
constexpr int kTextLimit = 14;

platform::DialogTemplate GlobalSettingsTemplate() {
    std::vector<ControlSpec> controls;
    for (int row = 0; row < kOptionCount; ++row) {
        const SimulationOptionRow& option = SimulationOptionTable[row];
        const int x = kMargin + row / kRowsPerColumn * kColumnPitch;
        const int y = kMargin + row % kRowsPerColumn * kRowPitch;
        if (option.type == kOptionFlag) {
            controls.push_back({ControlKind::CheckBox, option.control_id, option.name,
                                Rect{x, y, x + kColumnWidth, y + kRowHeight}});
        } else {
            controls.push_back({ControlKind::Static, Dlg::kFirstLabel + row, option.name,
                                Rect{x, y + 2, x + kLabelWidth, y + kRowHeight}});
            controls.push_back({ControlKind::Edit, option.control_id, "",
                                Rect{x + kEditLeft, y, x + kColumnWidth, y + kRowHeight}});
        }
    }
    const int top = kBottom + 8;
    controls.push_back({ControlKind::GroupBox, Dlg::kMethodGroup, "METHOD", Rect{kMargin, top, kMargin + 150, top + 30}});
    controls.push_back({ControlKind::RadioButton, kGearControl, "&Gear", Rect{kMargin + 10, top + 13, kMargin + 60, top + 24},
                        platform::kCtlGroup});
    controls.push_back({ControlKind::RadioButton, kTrapezoidalControl, "&Trapezoidal",
                        Rect{kMargin + 68, top + 13, kMargin + 144, top + 24}});
    // The buttons line up with the second and third columns.
    const int buttons = top + 12, second = kMargin + kColumnPitch, third = kMargin + 2 * kColumnPitch;
    const int right = kWidth - kMargin;
    controls.push_back({ControlKind::PushButton, Dlg::kStandardDefault, "Standard &Default",
                        Rect{second, buttons, second + 78, buttons + 14}});
    controls.push_back({ControlKind::PushButton, Dlg::kPowerDefault, "&Power Default",
                        Rect{second + 84, buttons, third - 6, buttons + 14}});
    controls.push_back({ControlKind::DefPushButton, 1, "OK", Rect{third, buttons, third + 44, buttons + 14}});
    controls.push_back({ControlKind::PushButton, 2, "Cancel", Rect{third + 51, buttons, third + 95, buttons + 14}});
    controls.push_back({ControlKind::PushButton, 9, "&Help", Rect{right - 44, buttons, right, buttons + 14}});
    return platform::DialogTemplate{Dlg::kTemplate, "Global Settings", {kWidth, top + 30 + kMargin}, std::move(controls)};
}

// The option row a control or label belongs to, or -1.
int RowOfControl(int id) {
    if (id >= Dlg::kFirstLabel && id < Dlg::kFirstLabel + kOptionCount) return id - Dlg::kFirstLabel;
    for (int row = 0; row < kOptionCount; ++row)
        if (SimulationOptionTable[row].control_id == id) return row;
    return -1;
}

}  // namespace

CGlobalSettingsDlg::CGlobalSettingsDlg(platform::Window* parent)
    : CDialog2(GlobalSettingsTemplate(), &globalSettingsPosition, parent) {
    OnCommand(kStandardDefault, [this](int) { ShowDefaultSet(1); });
    OnCommand(kPowerDefault, [this](int) { ShowDefaultSet(2); });
}

bool CGlobalSettingsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    for (int row = 0; row < kOptionCount; ++row) {
        const SimulationOptionRow& option = SimulationOptionTable[row];
        const std::string& text = OptionTexts[row];
        if (option.type == kOptionFlag) {
            CheckButton(option.control_id, text.empty() || text[0] != '0' ? 1 : 0);
        } else {
            SetEditLimit(option.control_id, kTextLimit);
            SetItemText(option.control_id, text);
        }
        const bool editable = IsOptionEditable(row);
        EnableItem(option.control_id, editable);
        EnableItem(kFirstLabel + row, editable);
    }
    // The default sets would overwrite rows that cannot change during an analysis.
    const bool analysisActive = AnalysisKind != -1;
    EnableItem(kStandardDefault, !analysisActive);
    EnableItem(kPowerDefault, !analysisActive);
    CheckRadioButton(kGearControl, kTrapezoidalControl, Method == kGear ? kGearControl : kTrapezoidalControl);
    // Two lines: the options' prompts are long.
    if (HelpLinesShown()) helpLine.Show(*this, 2, true);
    return true;
}

void CGlobalSettingsDlg::ShowDefaultSet(int set) {
    for (int row = 0; row < kOptionCount; ++row) {
        const SimulationOptionRow& option = SimulationOptionTable[row];
        const char* text = set == 2 ? option.power_default : option.standard_default;
        if (option.type == kOptionFlag) CheckButton(option.control_id, text[0] != '0' ? 1 : 0);
        else SetItemText(option.control_id, text);
    }
    CheckRadioButton(kGearControl, kTrapezoidalControl, set == 2 ? kGearControl : kTrapezoidalControl);
}

void CGlobalSettingsDlg::OnOK() {
    // A value must begin as a number does, as in an .OPTIONS statement: letters would read
    // as 0 and be clamped without a word (RELTOL "abc" becoming 1e-50). An empty row takes
    // its default.
    for (int row = 0; row < kOptionCount; ++row) {
        const SimulationOptionRow& option = SimulationOptionTable[row];
        if (!IsOptionEditable(row) || option.type == kOptionFlag) continue;
        const std::string text = Trimmed(ItemText(option.control_id));
        if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '+' || text[0] == '-' ||
            text[0] == '.')
            continue;
        ReportMessage("PE", this, kMsgBadOptionValue, option.name);
        FocusItem(option.control_id);
        SetEditSel(option.control_id, 0, -1);
        return;
    }
    for (int row = 0; row < kOptionCount; ++row) {
        if (!IsOptionEditable(row)) continue;
        const SimulationOptionRow& option = SimulationOptionTable[row];
        OptionTexts[row] = option.type == kOptionFlag ? (IsButtonChecked(option.control_id) ? "1" : "0")
                                                      : Trimmed(ItemText(option.control_id));
    }
    Method = IsButtonChecked(kGearControl) ? kGear : kTrapezoidal;
    ParseSimulationOptions(false);
    // The bias point on the schematic follows the new options at once.
    if (Shell.dynamicDC) RunDynamicDC();
    SaveProfile();
    EndDialogSavePos(1);
}

void CGlobalSettingsDlg::ShowPrompt(int id) {
    const int row = RowOfControl(id);
    if (row >= 0) id = SimulationOptionTable[row].control_id;
    else if (id == 1 || id == 2 || id == 9) id += 18000;  // the shared prompts of OK, Cancel and Help
    helpLine.SetPromptById(id);
}

void CGlobalSettingsDlg::OnControlHover(int id) { ShowPrompt(id); }

void CGlobalSettingsDlg::OnControlNotify(int id, platform::Notify code) {
    // Moving through the rows with the keyboard shows their prompts too.
    if (code == platform::Notify::SetFocus) ShowPrompt(id);
}

int ShowGlobalSettings() {
    CGlobalSettingsDlg dialog;
    return dialog.DoModal();
}

}  // namespace ob7
