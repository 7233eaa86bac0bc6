/*
 * Lists the help file's keywords or topic titles, narrows them as the user types and shows the
 * topic of the chosen row. The list kind given to the constructor selects the template, the
 * remembered position and the matching rule. FillList runs when the dialog opens and after each
 * change of the edit, and it builds the rows and lineTopics_ in step, because Display uses the
 * selected row's number as an index into lineTopics_.
 */
#include "app/help_search.h"

#include <algorithm>
#include <cctype>

#include "platform/help_viewer.h"

namespace ob7 {

namespace {

constexpr int kTyped = 100, kKeywords = 101, kDisplay = 102;

platform::DialogTemplate SearchTemplate(CHelpSearchDlg::List list) {
    using platform::ControlKind;
    const bool contents = list == CHelpSearchDlg::List::Contents;
    platform::DialogTemplate t{contents ? kHelpContentsTemplate : kHelpSearchTemplate,
                               contents ? "Help Topics" : "Search for Help On", {220, 170}, {}};
    t.controls.push_back({ControlKind::Static, 103,
                          contents ? "&Type part of a title, or select a topic from the list:"
                                   : "&Type a word, or select one from the list:",
                          {7, 7, 213, 17}});
    t.controls.push_back({ControlKind::Edit, kTyped, "", {7, 19, 155, 31}});
    t.controls.push_back({ControlKind::ListBox, kKeywords, "", {7, 36, 155, 163}});
    t.controls.push_back({ControlKind::DefPushButton, kDisplay, "&Display", {162, 19, 213, 33}});
    t.controls.push_back({ControlKind::PushButton, 2, "Close", {162, 37, 213, 51}});
    return t;
}

// These outlive the dialogs, which are locals of the Run functions, and each list kind keeps its
// own position.
RememberedPosition searchPosition, contentsPosition;

// The casts matter for letters beyond ASCII: where char is signed they are negative, and
// std::tolower is undefined for such values.
bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The size test must come first, since std::equal would otherwise read past the end of a shorter
// text. An empty prefix matches everything.
bool BeginsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), SameLetter);
}

// An empty part is found at the start of any text that isn't empty itself, so the titles are
// listed before anything is typed.
bool Holds(const std::string& text, const std::string& part) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetter) != text.end();
}

// A title's name: its text before the colon, without the dot of a statement.
bool NameBeginsWith(const std::string& title, const std::string& typed) {
    // For ".TRAN: x" start is 1 and the colon is at 5, so the four letters "TRAN" are compared.
    // Without a colon find gives npos, and substr stops at the end of the title.
    const size_t start = title.rfind('.', 0) == 0 ? 1 : 0;
    return BeginsWith(title.substr(start, title.find(':') - start), typed);
}

}  // namespace

CHelpSearchDlg::CHelpSearchDlg(List list)
    : CDialog2(SearchTemplate(list), list == List::Contents ? &contentsPosition : &searchPosition), list_(list) {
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
    // Cleared together with the list box, or row numbers would point at topics of the previous
    // list.
    lineTopics_.clear();
    // Holds the line added last, the only one a keyword is compared with, ignoring case. Repeats
    // therefore merge only when adjacent: "Run", "run", "Stop" gives two rows.
    std::string last;
    // A copy, so the reordering below leaves the source's order alone.
    auto entries = list_ == List::Contents ? HelpContents() : HelpKeywords();
    // The titles whose name begins with the typed text come first, each part in the
    // file's order: "tran" finds ".TRAN" ahead of the titles that merely hold the word.
    if (list_ == List::Contents && !typed.empty())
        std::stable_partition(entries.begin(), entries.end(),
                              [&](const auto& entry) { return NameBeginsWith(entry.first, typed); });
    for (const auto& [line, topic] : entries) {
        if (list_ == List::Contents ? !Holds(line, typed) : !BeginsWith(line, typed)) continue;
        // One line per keyword: the first topic that has it is the one shown.
        if (list_ == List::Keywords && BeginsWith(line, last) && line.size() == last.size()) continue;
        AddString(kKeywords, line);
        lineTopics_.push_back(topic);
        last = line;
    }
    // With no match the selection is -1 and the button is disabled.
    SetCurSel(kKeywords, ItemCount(kKeywords) > 0 ? 0 : -1);
    EnableItem(kDisplay, ItemCount(kKeywords) > 0);
}

void CHelpSearchDlg::Display() {
    const int line = CurSel(kKeywords);
    // A double click gets here without the button, so its disabled state is not enough to keep a
    // missing selection from being used as an index.
    if (line < 0 || line >= static_cast<int>(lineTopics_.size())) return;
    platform::help::ShowTopic(lineTopics_[line]->title, lineTopics_[line]->text);
}

void RunHelpSearch() {
    CHelpSearchDlg search;
    search.DoModal();
}

void RunHelpContents() {
    CHelpSearchDlg contents(CHelpSearchDlg::List::Contents);
    contents.DoModal();
}

}  // namespace ob7
