// Search for Help On.

#include "modelfit/program/help_search_dialog.h"

#include "modelfit/program/model_help.h"

namespace ob7::modelfit {
namespace {

// Lists the help file's topic titles in a modal box and shows help on the one picked. The dialog
// fills topics_ when it is built and adds its titles in that order, so a row number in the list is
// also an index into topics_. OnOK keeps the context number of that row, and SearchHelpCommand
// passes it to ShowHelp once the box has ended with 1.
platform::DialogTemplate HelpSearchTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t;
    t.id = kCommandHelpSearch;
    t.caption = "Search for Help On";
    t.size = {200, 132};
    t.controls = {
        {ControlKind::Static, -1, "&Topics:", {8, 6, 140, 16}},
        {ControlKind::ListBox, kHelpTopicList, "", {8, 18, 140, 124}},
        {ControlKind::DefPushButton, 1, "&Show", {148, 18, 192, 32}},
        {ControlKind::PushButton, 2, "&Cancel", {148, 36, 192, 50}},
    };
    return t;
}

}  // namespace

HelpSearchDialog::HelpSearchDialog() : Dialog(HelpSearchTemplate()), topics_(HelpTopicTitles()) {}

bool HelpSearchDialog::OnInitDialog() {
    for (const auto& [context, title] : topics_) AddString(kHelpTopicList, title);
    SetCurSel(kHelpTopicList, 0);
    FocusItem(kHelpTopicList);
    return false;
}

void HelpSearchDialog::OnOK() {
    const int item = CurSel(kHelpTopicList);
    // Without a valid row the box stays open, so ending with 1 means that chosen_ was set from a
    // topic.
    if (item < 0 || item >= static_cast<int>(topics_.size())) return;
    chosen_ = topics_[item].first;
    EndDialog(1);
}

void HelpSearchDialog::OnControlNotify(int id, platform::Notify code) {
    if (id == kHelpTopicList && code == platform::Notify::DoubleClick) OnOK();
}

void SearchHelpCommand(platform::Window& owner) {
    if (HelpTopicTitles().empty()) return ShowHelp(kCommandHelpContents);
    HelpSearchDialog dialog;
    if (dialog.DoModal(&owner) == 1) ShowHelp(kCommandHelpTopic, dialog.Chosen());
}

}  // namespace ob7::modelfit
