/*
 * Shows a cell's text in a multi-line edit and hands it back through the public text member, which
 * is written only on OK. Choices from the right-click menu change just the edit, so Cancel
 * discards them too.
 */
#include "analysis_ui/expand_text_dialog.h"

#include <algorithm>

namespace ob7 {

namespace {

constexpr int kText = 101;

platform::DialogTemplate ExpandTemplate(const std::string& caption) {
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{3103, caption, {300, 96}, {
        {ControlKind::MultiLineEdit, kText, "", Rect{6, 6, 294, 70}},
        {ControlKind::DefPushButton, 1, "OK", Rect{186, 76, 236, 90}},
        {ControlKind::PushButton, 2, "Cancel", Rect{244, 76, 294, 90}},
    }};
}

}  // namespace

CExpandTextDlg::CExpandTextDlg(std::string caption, std::string shown, platform::Window* parent)
    : CDialog2(ExpandTemplate(caption), nullptr, parent), text(std::move(shown)) {}

bool CExpandTextDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    SetItemText(kText, text);
    FocusItem(kText);
    // By the Windows dialog convention, false keeps the focus set here instead of moving it to the
    // default control.
    return false;
}

void CExpandTextDlg::OnOK() {
    text = ItemText(kText);
    // Each character is replaced singly, so a "\r\n" pair becomes two blanks.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    CDialog2::OnOK();
}

void CExpandTextDlg::OnControlRightClick(int id) {
    if (id != kText || !expressionSource) return CDialog2::OnControlRightClick(id);
    ExpressionMenu expression;
    platform::Menu menu;
    // The menu is built without its Expand item, as this is already the expanded view. The same
    // ExpressionMenu object must resolve the pick, since it holds the entries behind the ids.
    expression.Build(menu, *expressionSource, false);
    EnableMenuChoices(menu);
    const ExpressionMenu::Choice choice =
        expression.Choose(TrackPopupMenu(menu, platform::Window::CursorPos()), ItemText(kText), x, this);
    if (choice.action == ExpressionMenu::Action::ReplaceSelection) ReplaceEditSel(kText, choice.text);
    else if (choice.action == ExpressionMenu::Action::SetText) SetItemText(kText, choice.text);
}

}  // namespace ob7
