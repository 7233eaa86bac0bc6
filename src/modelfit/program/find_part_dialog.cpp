// Find Part and its list of matching parts.

#include "modelfit/program/find_part_dialog.h"

#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "modelfit/part_list.h"
#include "modelfit/program/dialog_position.h"
#include "modelfit/program/model_help.h"

namespace ob7::modelfit {

// Looks up a part by name: FindPart asks for a text, tries it as an exact name, then as a pattern,
// and lets a second dialog pick among the matches. The dialogs hand over their choice through the
// shared FindPartText, not through a return value, so FindPart reads that text again after each
// one closes. Cancelling either dialog leaves the text as it was.
std::string FindPartText;

namespace {

using platform::ControlKind;

// Kept at file scope because the dialog objects live for one call only; OK and Cancel both store
// the position for the next opening.
DialogPosition FindPosition, MultiplePosition;

platform::DialogTemplate FindPartTemplate() {
    platform::DialogTemplate t;
    t.id = kFindPartDialogId;
    t.caption = "Find Part";
    t.size = {176, 64};
    t.controls = {
        {ControlKind::Static, -1, "&Part name:", {8, 8, 120, 18}},
        {ControlKind::Edit, kFindPartEdit, "", {8, 20, 120, 32}},
        {ControlKind::DefPushButton, 1, "&OK", {128, 6, 168, 20}},
        {ControlKind::PushButton, 2, "&Cancel", {128, 24, 168, 38}},
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {128, 42, 168, 56}},
        {ControlKind::Static, -2, "Wildcards: ? one character, * the rest", {8, 40, 124, 58}},
    };
    return t;
}

platform::DialogTemplate MultiplePartsTemplate() {
    platform::DialogTemplate t;
    t.id = kMultiplePartsDialogId;
    t.caption = "Find Part";
    t.size = {176, 132};
    t.controls = {
        {ControlKind::Static, -1, "Multiple Parts Found. Select One.", {8, 6, 168, 16}},
        {ControlKind::ListBox, kMultiplePartsList, "", {8, 18, 120, 124}},
        {ControlKind::DefPushButton, 1, "&OK", {128, 18, 168, 32}},
        {ControlKind::PushButton, 2, "&Cancel", {128, 36, 168, 50}},
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {128, 54, 168, 68}},
    };
    return t;
}

}  // namespace

FindPartDialog::FindPartDialog() : Dialog(FindPartTemplate()) { ConnectHelpButton(*this, kFindPartDialogId); }

bool FindPartDialog::OnInitDialog() {
    PlaceDialog(*this, FindPosition);
    SetEditLimit(kFindPartEdit, kFindPartMax);
    SetItemText(kFindPartEdit, FindPartText);
    FocusItem(kFindPartEdit);
    SetEditSel(kFindPartEdit, 0, -1);
    return false;
}

void FindPartDialog::OnOK() {
    // The limit applies to the raw text before trimming, so leading blanks count toward the 49
    // characters.
    FindPartText = Trimmed(ItemText(kFindPartEdit).substr(0, kFindPartMax));
    EndDialogRemember(*this, 1, FindPosition);
}

void FindPartDialog::OnCancel() { EndDialogRemember(*this, 0, FindPosition); }

MultiplePartsDialog::MultiplePartsDialog(std::vector<std::string> names)
    : Dialog(MultiplePartsTemplate()), names_(std::move(names)) {
    // Connected under the Find Part id, not this dialog's own 218, so both dialogs ask for the
    // same help.
    ConnectHelpButton(*this, kFindPartDialogId);
}

bool MultiplePartsDialog::OnInitDialog() {
    PlaceDialog(*this, MultiplePosition);
    for (const std::string& name : names_) AddString(kMultiplePartsList, name);
    SetCurSel(kMultiplePartsList, 0);
    FocusItem(kMultiplePartsList);
    return false;
}

void MultiplePartsDialog::OnOK() {
    const int chosen = CurSel(kMultiplePartsList);
    // With nothing selected the pattern stays in FindPartText.
    if (chosen >= 0) FindPartText = ItemString(kMultiplePartsList, chosen);
    EndDialogRemember(*this, 1, MultiplePosition);
}

void MultiplePartsDialog::OnCancel() { EndDialogRemember(*this, 0, MultiplePosition); }

void MultiplePartsDialog::OnControlNotify(int id, platform::Notify code) {
    // OnOK reads the selection from the list itself, so no row has to be passed on.
    if (id == kMultiplePartsList && code == platform::Notify::DoubleClick) OnOK();
}

ModelDataPart* FindPart(platform::Window* owner, MdlDocument& document) {
    if (FindPartDialog().DoModal(owner) != 1) return nullptr;
    if (ModelDataPart* part = FindPartNamed(document, FindPartText)) return part;
    std::vector<std::string> names;
    for (const ModelDataPart* part : MatchingParts(document, FindPartText)) names.push_back(part->Texts[0]);
    if (names.empty()) {
        ReportMessage("PsF", owner, 'W', "Couldn't find that part in the current library.");
        return nullptr;
    }
    // The result needs no check: OK leaves a listed name in FindPartText, while Cancel leaves the
    // pattern, for which the exact lookup has already failed, so the lookup below gives null.
    MultiplePartsDialog(names).DoModal(owner);
    return FindPartNamed(document, FindPartText);
}

}  // namespace ob7::modelfit
