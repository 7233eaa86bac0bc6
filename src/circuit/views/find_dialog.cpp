/*
 * Searches and replaces text in a circuit view's text area, from the Search and Replace dialogs or
 * straight from the remembered search. The texts and the whole-word choice are shared through
 * TextSearch, so the dialogs store their fields there with TakeTexts before a search runs. The
 * functions on a view copy the text out of the editor, let the overloads on plain strings find the
 * match, and then put the outcome back as a selection or an edit. GoToFindResult goes another way:
 * it uses up the shared FindResult record and brings the recorded place into view.
 */
#include "circuit/views/find_dialog.h"

#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "ui/framework/dialog_templates.h"

#include <algorithm>

namespace ob7 {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;

namespace {

// Kept outside the dialogs, one for each layout, because a new CFindDlg is built for every use.
RememberedPosition searchPosition, replacePosition;

DialogTemplate SearchTemplate()
{
    // FindInText searches only when the dialog ends with 1, the id of OK here.
    return DialogTemplate{kSearchTemplate, "Search", {236, 56}, {
        {ControlKind::Static, 100, "Find What:", Rect{7, 9, 50, 19}},
        {ControlKind::ComboDropDown, 10, "", Rect{52, 7, 229, 19}},
        {ControlKind::CheckBox, kIdWholeWord, "Whole Word", Rect{52, 23, 140, 33}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{71, 37, 121, 51}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{125, 37, 175, 51}},
        {ControlKind::PushButton, 9, "&Help...", Rect{179, 37, 229, 51}},
    }};
}

DialogTemplate ReplaceTemplate()
{
    // The status text starts empty and is filled after Replace All with the outcome.
    return DialogTemplate{kReplaceTemplate, "Replace", {290, 96}, {
        {ControlKind::Static, 100, "Find What:", Rect{7, 9, 56, 19}},
        {ControlKind::ComboDropDown, 10, "", Rect{58, 7, 226, 19}},
        {ControlKind::Static, 101, "Replace With:", Rect{7, 27, 56, 37}},
        {ControlKind::ComboDropDown, 205, "", Rect{58, 25, 226, 37}},
        {ControlKind::CheckBox, kIdWholeWord, "Whole Word", Rect{58, 43, 160, 53}},
        {ControlKind::Static, kIdFindStatus, "", Rect{7, 79, 226, 89}},
        {ControlKind::DefPushButton, kIdFindNext, "&Find Next", Rect{233, 7, 283, 21}},
        {ControlKind::PushButton, kIdReplaceOne, "&Replace", Rect{233, 25, 283, 39}},
        {ControlKind::PushButton, kIdReplaceAll, "Replace &All", Rect{233, 43, 283, 57}},
        {ControlKind::PushButton, kIdCloseFind, "&Close", Rect{233, 61, 283, 75}},
        {ControlKind::PushButton, 9, "&Help...", Rect{233, 79, 283, 93}},
    }};
}

// Limits a text to kMaxSearchText bytes; a shorter one passes through unchanged.
std::string Cut255(const std::string& text)
{
    return text.substr(0, kMaxSearchText);
}

TextSelection SelectionOf(const CTxtEdit& edit)
{
    int start = 0, end = 0;
    edit.GetSel(start, end);
    // The string searches work on an ordered range, so a selection reported end first is turned
    // round.
    if (start > end)
        std::swap(start, end);
    // Negative positions become 0 before the cast, which would otherwise turn them into huge
    // offsets.
    return TextSelection{static_cast<size_t>(std::max(start, 0)), static_cast<size_t>(std::max(end, 0))};
}

// The text area's selection as the search text, when there is one.
void TakeSelection(CCTDraw& view)
{
    std::string selected = view.textArea.GetSelText();
    // With nothing selected the earlier search text stays, so the dialog can offer it again.
    if (!selected.empty())
        TextSearch.search = Cut255(selected);
}

// Selects the bytes start..end of the text.
void SelectBytes(CTxtEdit& edit, size_t start, size_t end)
{
    // An end before the start gives a bare caret at the start.
    edit.SetSel(static_cast<int>(start), static_cast<int>(std::max(start, end)));
}

}  // namespace

// The replace flag picks the layout and its remembered position. The buttons handled below stand
// only on the Replace layout; Search finishes through OnOK.
CFindDlg::CFindDlg(CCTDraw& view, bool replace)
    : CDialog2(replace ? ReplaceTemplate() : SearchTemplate(), replace ? &replacePosition : &searchPosition, &view),
      view_(view), replace_(replace)
{
    OnCommand(kIdFindNext, [this](int) {
        TakeTexts();
        FindNextInText(view_, TextSearch.search, nullptr, true);
    });
    // The pointer to the replacement is what turns this from a plain find into a replace.
    OnCommand(kIdReplaceOne, [this](int) {
        TakeTexts();
        FindNextInText(view_, TextSearch.search, &TextSearch.replacement, true);
    });
    OnCommand(kIdReplaceAll, [this](int) {
        TakeTexts();
        int count = ReplaceAllInText(view_, TextSearch.search, TextSearch.replacement);
        SetItemText(kIdFindStatus, ReplaceAllStatusText(count));
    });
    OnCommand(kIdCloseFind, [this](int) { EndDialogSavePos(2); });
}

// Refills the lists from the histories, at the start and again after each TakeTexts of the Replace
// dialog. The lists are emptied first so that entries do not double, and empty history names are
// skipped.
void CFindDlg::FillCombos()
{
    ResetContent(kIdField);
    for (int i = 0; i < SearchHistory.Count(); ++i)
        if (!SearchHistory.Name(i).empty())
            AddString(kIdField, SearchHistory.Name(i));
    if (!TextSearch.search.empty())
        SetItemText(kIdField, TextSearch.search);
    if (!replace_)
        return;
    ResetContent(kIdField2);
    for (int i = 0; i < ReplaceHistory.Count(); ++i)
        if (!ReplaceHistory.Name(i).empty())
            AddString(kIdField2, ReplaceHistory.Name(i));
    // Written even when empty, unlike the search text, since an empty replacement is a valid
    // choice that deletes the match.
    SetItemText(kIdField2, TextSearch.replacement);
}

bool CFindDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    FillCombos();
    CheckButton(kIdWholeWord, TextSearch.wholeWord ? 1 : 0);
    // The state of the buttons depends on the search field, so this has to follow FillCombos.
    if (replace_) {
        const bool any = !ItemText(kIdField).empty();
        EnableItem(kIdFindNext, any);
        EnableItem(kIdReplaceOne, any);
    }
    return true;
}

// Moves the fields into the shared search state; it must run before each search, because the
// handlers read TextSearch and not the controls. Only Replace refills its lists, as it stays open
// while Search closes right after.
void CFindDlg::TakeTexts()
{
    TextSearch.wholeWord = IsButtonChecked(kIdWholeWord) != 0;
    std::string search = Cut255(ItemText(kIdField));
    if (replace_) {
        std::string replacement = Cut255(ItemText(kIdField2));
        RememberSearchTexts(search, &replacement);
        FillCombos();
    } else {
        RememberSearchTexts(search, nullptr);
    }
}

// In Replace this acts as Find Next and leaves the dialog open by not calling the base. In Search
// it closes with 1, and FindInText searches once the dialog is gone.
void CFindDlg::OnOK()
{
    if (replace_) {
        TakeTexts();
        FindNextInText(view_, TextSearch.search, nullptr, true);
        return;
    }
    TakeTexts();
    EndDialogSavePos(1);
}

void CFindDlg::OnControlNotify(int id, platform::Notify code)
{
    // Typing and picking from the list both change whether there is something to search for.
    if (replace_ && id == kIdField && (code == platform::Notify::Changed || code == platform::Notify::SelChange)) {
        const bool any = !ItemText(kIdField).empty();
        EnableItem(kIdFindNext, any);
        EnableItem(kIdReplaceOne, any);
    }
}

// The string overload moves the selection and, given a replacement, edits the copied text; the old
// selection is kept to locate that edit in the editor. Any result but kFindFound returns with the
// editor untouched.
int FindNextInText(CCTDraw& view, const std::string& search, const std::string* replacement, bool reportNotFound)
{
    CTxtEdit& edit = view.textArea;
    std::string text = edit.GetText();
    const TextSelection before = SelectionOf(edit);
    TextSelection selection = before;
    int result = FindNextInText(text, selection, search, replacement, TextSearch.wholeWord, reportNotFound);
    if (result != kFindFound)
        return result;
    // A difference between the copy and the editor shows that a match was replaced. Searching "R1"
    // with bytes 5 to 7 selected replaces exactly those two bytes. This comes before the final
    // selection, whose offsets belong to the edited text.
    if (replacement && text != edit.GetText()) {
        // The selected match was replaced: the editor makes the change so that its undo
        // records it, then the next match is selected.
        SelectBytes(edit, before.start, before.start + search.size());
        edit.ReplaceSel(*replacement);
    }
    edit.ScrollCharIntoView(static_cast<int>(selection.start));
    SelectBytes(edit, selection.start, selection.end);
    return result;
}

int ReplaceAllInText(CCTDraw& view, const std::string& search, const std::string& replacement)
{
    std::string text = view.textArea.GetText();
    int count = ReplaceAllInText(text, search, replacement, TextSearch.wholeWord);
    // Returning here avoids an undo step that changes nothing.
    if (count == 0)
        return 0;
    // The undo step is opened while the editor still holds the old text.
    view.BeginEditUndo("Replace All");
    view.textArea.SetText(text);
    view.OnDocumentChanged();
    return count;
}

// Repeating with a remembered text goes straight to the search. Without one the selection is
// tried, and the dialog opens only if that is empty too, hence the same test twice.
void FindInText(CCTDraw& view, bool showDialog)
{
    if (showDialog || TextSearch.search.empty())
        TakeSelection(view);
    if (showDialog || TextSearch.search.empty()) {
        CFindDlg dialog(view, false);
        if (dialog.DoModal() != 1) {
            view.textArea.SetFocus();
            return;
        }
    }
    FindNextInText(view, TextSearch.search, nullptr, true);
    view.textArea.SetFocus();
}

void ReplaceInText(CCTDraw& view)
{
    TakeSelection(view);
    CFindDlg dialog(view, true);
    // The result is not needed: the dialog's own buttons have already worked on the view.
    dialog.DoModal();
    view.textArea.SetFocus();
}

void SelectLogicalLine(CCTDraw& view, int line)
{
    const std::string text = view.textArea.GetText();
    TextSelection s = SelectLogicalLine(text, line);
    view.textArea.ScrollCharIntoView(static_cast<int>(s.start));
    SelectBytes(view.textArea, s.start, s.end);
}

bool GoToFindResult()
{
    FindResultRecord record = FindResult;
    // Cleared before anything can fail, so a hit is used once, even if it cannot be shown.
    FindResult.Clear();
    if (record.kind != FR_TEXT)
        return false;
    CCTDraw* view = nullptr;
    if (record.document) {
        // The loop does not stop at a match, so of several views on one document the last in the
        // list is taken.
        for (CDraw* d : ViewList())
            if (auto* cct = dynamic_cast<CCTDraw*>(d); cct && cct->document.get() == record.document)
                view = cct;
    } else if (record.documentKind == kDrawText && !record.path.empty()) {
        // A place in a file without a window (an included text): the file is opened.
        int code = 0;
        if (CTxtFrame* frame = OpenTextWindow(record.path, 0x400, code))
            view = &frame->view;
    }
    if (!view || !view->textArea.IsCreated())
        return false;
    if (view->frame)
        view->frame->BringToFront();
    view->textArea.SetFocus();
    if (record.caretOnly) {
        const int line = view->textArea.LineFromChar(record.position);
        view->textArea.ScrollToLine(std::max(0, line - 6));
        view->textArea.SetSel(record.position, record.position);
    } else {
        SelectLogicalLine(*view, record.position);
    }
    return true;
}

}  // namespace ob7
