#include "app/help_search.h"

#include <algorithm>
#include <cctype>

#include "netlist/text_help_topics.h"
#include "platform/help_viewer.h"

namespace ob7 {

namespace {

constexpr int kTyped = 100, kKeywords = 101, kDisplay = 102;

platform::DialogTemplate SearchTemplate() {
    using platform::ControlKind;
    platform::DialogTemplate t{kHelpSearchTemplate, "Search for Help On", {220, 170}, {}};
    t.controls.push_back({ControlKind::Static, 103, "&Type a word, or select one from the list:", {7, 7, 213, 17}});
    t.controls.push_back({ControlKind::Edit, kTyped, "", {7, 19, 155, 31}});
    t.controls.push_back({ControlKind::ListBox, kKeywords, "", {7, 36, 155, 163}});
    t.controls.push_back({ControlKind::DefPushButton, kDisplay, "&Display", {162, 19, 213, 33}});
    t.controls.push_back({ControlKind::PushButton, 2, "Close", {162, 37, 213, 51}});
    return t;
}

RememberedPosition searchPosition;

bool BeginsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

CHelpSearchDlg::CHelpSearchDlg() : CDialog2(SearchTemplate(), &searchPosition) {
    OnCommand(kDisplay, [this](int) { Display(); });
}

bool CHelpSearchDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    FillList();
    FocusItem(kTyped);
    return false;
}

void CHelpSearchDlg::OnControlNotify(int id, platform::Notify code) {
    if (id == kTyped && code == platform::Notify::Changed) FillList();
    else if (id == kKeywords && code == platform::Notify::DoubleClick) Display();
    else CDialog2::OnControlNotify(id, code);
}

void CHelpSearchDlg::FillList() {
    const std::string typed = ItemText(kTyped);
    ResetContent(kKeywords);
    std::string last;
    for (const auto& [keyword, topic] : HelpKeywords()) {
        // One line per keyword: the first topic that has it is the one shown.
        if (!BeginsWith(keyword, typed) || (BeginsWith(keyword, last) && keyword.size() == last.size())) continue;
        AddString(kKeywords, keyword);
        last = keyword;
    }
    SetCurSel(kKeywords, ItemCount(kKeywords) > 0 ? 0 : -1);
    EnableItem(kDisplay, ItemCount(kKeywords) > 0);
}

void CHelpSearchDlg::Display() {
    const int line = CurSel(kKeywords);
    if (line < 0) return;
    if (const TextHelpTopic* topic = FindHelpKeyword(ItemString(kKeywords, line)))
        platform::help::ShowTopic(topic->title, topic->text);
}

void RunHelpSearch() {
    CHelpSearchDlg search;
    search.DoModal();
}

}  // namespace ob7
