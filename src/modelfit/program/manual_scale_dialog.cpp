// The Manual Scale Ranges dialog.

#include "modelfit/program/manual_scale_dialog.h"

#include "foundation/messages.h"
#include "modelfit/model_numbers.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_help.h"

namespace ob7::modelfit {
namespace {

// Lets the user type the low and high ends of a graph's two axes and accepts them only when they
// can be drawn. ManualScaleCommand hands the dialog the scale entry of the current part's type and
// graph, and the dialog edits its four texts in place. ValidScaleRanges then judges the texts, and
// the dialog reopens until they pass or the user cancels.
constexpr int kTypedMax = 12;  // characters an edit takes
DialogPosition ManualScalePosition;

platform::DialogTemplate ManualScaleTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = 8801;
    t.caption = "Manual Scale Ranges";
    t.size = {170, 76};
    const char* const labels[4] = {"Low X Value:", "High X Value:", "Low Y Value:", "High Y Value:"};
    // For k = 1 the row starts at 8 + 16 = 24, its label has id -2 and its edit is 105, the High X
    // field.
    for (int k = 0; k < 4; ++k) {
        const int top = 8 + 16 * k;
        t.controls.push_back({ControlKind::Static, -1 - k, labels[k], {8, top + 2, 62, top + 11}});
        t.controls.push_back({ControlKind::Edit, kLowXEdit + k, "", {64, top, 112, top + 12}});
    }
    t.controls.push_back({ControlKind::DefPushButton, 1, "&OK", {122, 8, 162, 22}});
    t.controls.push_back({ControlKind::PushButton, 2, "&Cancel", {122, 26, 162, 40}});
    t.controls.push_back({ControlKind::PushButton, kDialogHelpButton, "&Help...", {122, 44, 162, 58}});
    return t;
}

}  // namespace

ManualScaleDialog::ManualScaleDialog(ScaleEntry& entry) : Dialog(ManualScaleTemplate()), entry_(entry) {
    ConnectHelpButton(*this, Template().id);
}

bool ManualScaleDialog::OnInitDialog() {
    PlaceDialog(*this, ManualScalePosition);
    for (int k = 0; k < 4; ++k) {
        SetEditLimit(kLowXEdit + k, kTypedMax);
        SetItemText(kLowXEdit + k, entry_.texts[k]);
    }
    FocusItem(kLowXEdit);
    return false;
}

void ManualScaleDialog::OnOK() {
    // The texts go into the entry before they are checked, so after a refusal the dialog reopens
    // with what was typed.
    for (int k = 0; k < 4; ++k) entry_.texts[k] = ItemText(kLowXEdit + k).substr(0, kScaleTextMax);
    EndDialogRemember(*this, 1, ManualScalePosition);
}

void ManualScaleDialog::OnCancel() { EndDialogRemember(*this, 2, ManualScalePosition); }

bool ValidScaleRanges(const ScaleEntry& entry, int logAxes, int signX, int signY) {
    // The texts are the axes as shown; the graph draws them times the axis sign.
    double v[4];
    for (int k = 0; k < 4; ++k) v[k] = ParseNumberText(entry.texts[k].c_str()) * (k < 2 ? signX : signY);
    // Low may lie above high; just equal ends are refused. With sign -1 on a logarithmic axis,
    // typed -5 and -1 become 5 and 1 and pass.
    const bool x = v[0] != v[1] && (!(logAxes & kLogX) || (v[0] > 0 && v[1] > 0));
    const bool y = v[2] != v[3] && (!(logAxes & kLogY) || (v[2] > 0 && v[3] > 0));
    return x && y;
}

int ManualScaleCommand(platform::Window& owner, MdlDocument& doc) {
    if (!doc.CurrentPart) return 1;
    const int type = doc.CurrentPart->DeviceType, graph = doc.CurrentGraph[type];
    const int polarity = doc.CurrentPart->Polarity;
    ScaleEntry& entry = ScaleTexts[type][graph];
    for (;;) {
        // Cancel leaves the manual flag as it was.
        if (ManualScaleDialog(entry).DoModal(&owner) != 1) return 1;
        if (ValidScaleRanges(entry, LogAxes(type, graph), AxisSign(type, polarity, graph, 0),
                             AxisSign(type, polarity, graph, 1))) {
            entry.manual = true;
            return 0;
        }
        ReportMessage("PF", &owner, "Error...bad ranges");
    }
}

}  // namespace ob7::modelfit
