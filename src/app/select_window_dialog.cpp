/*
 * Shows a list of window titles and returns the position picked with OK or a double click, which
 * the caller matches to its own order of windows.
 */
#include "app/select_window_dialog.h"

namespace ob7 {

namespace {

platform::DialogTemplate SelectWindowTemplate() {
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{CSelectWindowDlg::kTemplate, "Select Window", {220, 130}, {
        {ControlKind::Static, -1, "&Select Window:", Rect{8, 6, 150, 16}},
        {ControlKind::ListBox, CSelectWindowDlg::kList, "", Rect{8, 18, 160, 122}},
        {ControlKind::DefPushButton, 1, "OK", Rect{166, 18, 212, 32}},
        {ControlKind::PushButton, 2, "Cancel", Rect{166, 36, 212, 50}},
    }};
}

}  // namespace

CSelectWindowDlg::CSelectWindowDlg(std::vector<std::string> titles, int current)
    : CDialog2(SelectWindowTemplate()), titles_(std::move(titles)), current_(current) {}

bool CSelectWindowDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    for (const std::string& title : titles_) AddString(kList, title);
    // A negative position means that no window is current, and the first title is selected
    // instead.
    SetCurSel(kList, current_ >= 0 ? current_ : 0);
    FocusItem(kList);
    // By the usual dialog convention, false says that the focus has already been set here.
    return false;
}

void CSelectWindowDlg::OnControlNotify(int id, platform::Notify code) {
    if (id == kList && code == platform::Notify::DoubleClick) OnOK();
}

void CSelectWindowDlg::OnOK() {
    // Read before the base class ends the dialog; Cancel leaves chosen at -1.
    chosen = CurSel(kList);
    CDialog2::OnOK();
}

}  // namespace ob7
