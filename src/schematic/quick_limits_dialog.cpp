/*
 * Builds the dialog's layout from the analysis kind and moves limit texts between its edit fields
 * and the caller's AnalysisSetup. One table of labels and text indices drives the layout, the
 * filling and the reading back, so edit kFirstField + i belongs to row i in all three. Plot stores
 * the edits before it calls back; Default calls back first and then shows the texts again.
 */
#include "schematic/quick_limits_dialog.h"

#include "ui/framework/dialog_templates.h"
#include "ui/framework/shell_state.h"

#include <vector>

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

RememberedPosition QuickLimitsPlace;

struct Field {
    const char* label;
    int text;  // index of the limit text
};

// The fields of each analysis, in the order of edits 17131 upward.
std::vector<Field> Fields(int kind)
{
    // The same quantity sits at a different index for each analysis: Temperature is text 3 for
    // transient, 2 for AC and 5 for DC. A wrong index would overwrite another limit on Plot.
    switch (kind) {
    case 0: return {{"Time Range", 0}, {"Maximum Time Step", 1}, {"Temperature", 3}};
    case 1: return {{"Frequency Range", 0}, {"Number of Points", 1}, {"Temperature", 2}, {"Maximum Change %", 3}};
    default: return {{"Variable 1 Range", 2}, {"Temperature", 5}, {"Maximum Change %", 6}};
    }
}

platform::DialogTemplate LimitsTemplate(int kind)
{
    const std::vector<Field> fields = Fields(kind);
    const int rows = static_cast<int>(fields.size());
    // The height follows the rows: three give 78 and four give 94. The four buttons end at 7 + 16
    // * 3 + 14 = 69, so they fit either way.
    platform::DialogTemplate t{kind == 0 ? 3203 : kind == 1 ? 3201 : 3202,
                               kind == 0   ? "Transient Analysis Limits"
                               : kind == 1 ? "AC Analysis Limits"
                                           : "DC Analysis Limits",
                               {236, 30 + 16 * rows},
                               {}};
    for (int i = 0; i < rows; ++i) {
        const int y = 8 + 16 * i;
        t.controls.push_back({ControlKind::Static, -1, fields[static_cast<size_t>(i)].label, Rect{8, y + 2, 78, y + 12}});
        t.controls.push_back({ControlKind::Edit, QuickLimitsDlg::kFirstField + i, "", Rect{80, y, 170, y + 12}});
    }
    const char* buttons[] = {"&Plot", "&Default", "Close", "&Help..."};
    const int ids[] = {QuickLimitsDlg::kPlot, QuickLimitsDlg::kDefault, QuickLimitsDlg::kClose, kIdHelp};
    for (int i = 0; i < 4; ++i) {
        const int y = 7 + 16 * i;
        t.controls.push_back({i == 0 ? ControlKind::DefPushButton : ControlKind::PushButton, ids[i], buttons[i],
                              Rect{180, y, 228, y + 14}});
    }
    return t;
}

}  // namespace

// setup is kept by reference and must outlive the dialog. Any kind but 0 and 1 is stored as 2.
QuickLimitsDlg::QuickLimitsDlg(int kind, AnalysisSetup& setup, std::function<void()> plot,
                               std::function<void()> useDefaults, platform::Window* parent)
    : CDialog2(LimitsTemplate(kind), &QuickLimitsPlace, parent), kind_(kind == 0 || kind == 1 ? kind : 2), setup_(setup),
      plot_(std::move(plot)), useDefaults_(std::move(useDefaults))
{
}

bool QuickLimitsDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    EnablePlot(!Shell.runInProgress);
    Refresh();
    return true;
}

void QuickLimitsDlg::Refresh()
{
    const std::vector<Field> fields = Fields(kind_);
    for (size_t i = 0; i < fields.size(); ++i)
        SetItemText(kFirstField + static_cast<int>(i), setup_.limits[fields[i].text]);
}

void QuickLimitsDlg::EnablePlot(bool enabled) { EnableItem(kPlot, enabled); }

void QuickLimitsDlg::OnControlNotify(int id, platform::Notify code)
{
    if (code != platform::Notify::Clicked)
        return;
    if (id == kPlot) {
        // Every field is stored before the callback, which therefore runs with the complete new
        // set.
        const std::vector<Field> fields = Fields(kind_);
        for (size_t i = 0; i < fields.size(); ++i)
            setup_.limits[fields[i].text] = ItemText(kFirstField + static_cast<int>(i));
        if (plot_)
            plot_();
    } else if (id == kDefault) {
        if (useDefaults_)
            useDefaults_();
        if (plot_)
            plot_();
        // Comes after both callbacks, so the fields show what these left in setup_; unapplied
        // edits are replaced.
        Refresh();
    } else if (id == kClose) {
        // Edits not applied with Plot are dropped.
        EndDialogSavePos(kClose);
    }
}

}  // namespace ob7
