/*
 * Edits one analysis' slot of the DSP settings, chosen by a kind index of 0 or 1. OnInitDialog
 * fills the controls from the settings or from defaults, and only OnOK writes back, so Cancel
 * leaves the settings as they were. ConnectDspParameters hooks this into an analysis window, and
 * ShowDspParameters checks the kind before the dialog is built.
 */
#include "analysis_ui/dsp_parameters_dialog.h"

#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "plots/analysis_window.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kTextLimit = 19;
// The four messages are consecutive, so kind picks a pair: 10151 and 10152 for transient, 10153
// and 10154 for AC.
constexpr int kMsgUpperTime = 10151;  // then lower time, upper and lower frequency

platform::DialogTemplate DspParametersTemplate() {
    platform::DialogTemplate t{kCmdDspParameters, "DSP Parameters", {220, 100}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, kDspUpperLabel, "", Rect{8, 10, 92, 20}});
    c.push_back({ControlKind::Edit, kDspUpper, "", Rect{96, 8, 156, 20}});
    c.push_back({ControlKind::Static, kDspLowerLabel, "", Rect{8, 26, 92, 36}});
    c.push_back({ControlKind::Edit, kDspLower, "", Rect{96, 24, 156, 36}});
    c.push_back({ControlKind::Static, kDspPointsLabel, "Number of Points", Rect{8, 42, 92, 52}});
    c.push_back({ControlKind::Edit, kDspPoints, "", Rect{96, 40, 156, 52}});
    c.push_back({ControlKind::GroupBox, 0, "Status", Rect{164, 4, 212, 52}});
    // The group flag starts the radio group here, and the ids of On and Off must stay adjacent
    // because CheckRadioButton takes them as a range.
    c.push_back({ControlKind::RadioButton, kDspOn, "On", Rect{170, 18, 208, 28}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, kDspOff, "Off", Rect{170, 32, 208, 42}});
    c.push_back({ControlKind::DefPushButton, 1, "OK", Rect{56, 70, 106, 84}});
    c.push_back({ControlKind::PushButton, 2, "Cancel", Rect{114, 70, 164, 84}});
    return t;
}

}  // namespace

// The settings are held by reference and must outlive the dialog. A kind other than 1 becomes 0,
// which keeps the array index valid.
CDspParametersDlg::CDspParametersDlg(DspSettings& settings, int kind, std::string rangeText, platform::Window* parent)
    : CRunDialog(DspParametersTemplate(), nullptr, parent), settings_(settings), kind_(kind == 1 ? 1 : 0),
      range_(std::move(rangeText)) {}

bool CDspParametersDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    const int labels = kMsgUpperTime + 2 * kind_;
    SetItemText(kDspUpperLabel, LoadMessageTextTemp(labels));
    SetItemText(kDspLowerLabel, LoadMessageTextTemp(labels + 1));
    // Empty limits start from the analysis' range ("upper,lower"); the points from 1024.
    const auto comma = range_.find(',');
    // These are copies, so a default reaches the settings only through OK.
    std::string upper = settings_.max[kind_], lower = settings_.min[kind_], points = settings_.points[kind_];
    // Range "1m,0" gives upper "1m" and lower "0". Without a comma the whole text is the upper
    // limit and the lower one stays empty.
    if (upper.empty()) upper = Trimmed(range_.substr(0, comma));
    if (lower.empty() && comma != std::string::npos) lower = Trimmed(range_.substr(comma + 1));
    if (points.empty()) points = "1024";
    for (int id : {kDspUpper, kDspLower, kDspPoints}) SetEditLimit(id, kTextLimit);
    SetItemText(kDspUpper, upper.substr(0, kTextLimit));
    SetItemText(kDspLower, lower.substr(0, kTextLimit));
    SetItemText(kDspPoints, points.substr(0, kTextLimit));
    // The AC window starts at 0.
    if (kind_ == 1) {
        // Must follow the general fill above, which would put a lower limit back. OnOK reads this
        // emptied edit, so the AC minimum is stored as an empty text.
        SetItemText(kDspLower, "");
        EnableItem(kDspLower, false);
    }
    CheckRadioButton(kDspOn, kDspOff, settings_.status[kind_] ? kDspOn : kDspOff);
    return true;
}

// Stores the texts trimmed but unparsed, and reports a change even when the values are the same as
// before. The settings are complete before the callback runs, so it can read the new values.
void CDspParametersDlg::OnOK() {
    settings_.max[kind_] = Trimmed(ItemText(kDspUpper));
    settings_.min[kind_] = Trimmed(ItemText(kDspLower));
    settings_.points[kind_] = Trimmed(ItemText(kDspPoints));
    settings_.status[kind_] = IsButtonChecked(kDspOn) ? 1 : 0;
    if (documentChanged) documentChanged();
    CDialog2::OnOK();
}

int ShowDspParameters(DspSettings& settings, int kind, const std::string& rangeText,
                      std::function<void()> documentChanged) {
    // Needed although the constructor maps odd kinds to 0: without it, another kind would open and
    // edit the transient settings.
    if (kind != 0 && kind != 1) return -1;
    CDspParametersDlg dialog(settings, kind, rangeText);
    dialog.documentChanged = std::move(documentChanged);
    return dialog.DoModal();
}

void ConnectDspParameters(CG2DFrame& frame, std::function<DspSettings*()> settingsOf,
                          std::function<std::string()> rangeOf, std::function<void()> documentChanged) {
    // The handler asks for settings and range each time the command runs, so it follows whichever
    // analysis is current then. It keeps its own copies of the callables, and what those refer to
    // must live as long as the handler.
    frame.openDspParameters = [settingsOf = std::move(settingsOf), rangeOf = std::move(rangeOf),
                               documentChanged = std::move(documentChanged)](int kind) {
        DspSettings* settings = settingsOf ? settingsOf() : nullptr;
        if (!settings) return -1;
        return ShowDspParameters(*settings, kind, rangeOf ? rangeOf() : std::string{}, documentChanged);
    };
}

}  // namespace ob7
