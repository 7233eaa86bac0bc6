/*
 * Runs the modal dialog that edits the shared package list in place. Nearly everything hangs on
 * current_, an index into that list, and tabLetter_, which filters the sorted list box; item data
 * links a tab or row back to its letter or index. Button handlers change the list and then usually
 * go through SelectPackage, which rebuilds tabs, list and fields. Edits typed into controls arrive
 * in OnControlNotify, which ignores them while filling_ is set, so that the dialog's own filling
 * is not taken for user input. OnClose saves the list or reads it back from its file, depending on
 * modified_.
 */
#include "library_editors/components/package_editor.h"

#include <algorithm>
#include <cctype>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_info.h"
#include "library_editors/components/find_component.h"
#include "libraries/library_text.h"
#include "foundation/paths.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

constexpr int kMsgSavePackageChanges = 13572, kMsgNoItems = 15049, kFindPackageTemplate = 20399, kChoiceTemplate = 3200;
// Applied twice: as the edit limit of the name fields and again when Rename cuts the text it
// reads.
constexpr int kPackageNameLimit = 99;
constexpr int kRowTop = 80, kRowStep = 13;

// The position and the last search text live outside the dialog object, so they survive from one
// opening of the editor to the next; lastComponent_ is a member and starts empty each time.
RememberedPosition PackageEditorPosition;
std::string LastPackageSearch;

platform::DialogTemplate PackageEditorTemplate() {
    constexpr int w = 430, h = 304, x0 = 160;
    platform::DialogTemplate t{kPeTemplate, "Package Editor", {w, h}, {}};
    auto add = [&t](ControlKind kind, int id, const std::string& text, Rect r, int style = 0) {
        t.controls.push_back({kind, id, text, r, style});
    };
    add(ControlKind::TabControl, kPeTabs, "", Rect{6, 6, x0 - 6, 20});
    // The list is sorted by the control, so a row number says nothing about the package's index.
    // Code must go through the item data that FillList stores.
    add(ControlKind::ListBox, kPeList, "", Rect{6, 22, x0 - 6, h - 22}, platform::kCtlSorted);
    add(ControlKind::Static, kPeTotal, "", Rect{6, h - 16, x0 - 6, h - 6});
    add(ControlKind::Static, 100, "Package", Rect{x0, 8, x0 + 40, 18});
    add(ControlKind::ComboDropDown, kPeName, "", Rect{x0 + 42, 6, x0 + 150, 18}, platform::kCtlSorted);
    add(ControlKind::Static, 101, "Component", Rect{x0, 24, x0 + 40, 34});
    add(ControlKind::Edit, kPeComponent, "", Rect{x0 + 42, 22, x0 + 150, 34}, platform::kCtlReadOnly);
    add(ControlKind::Static, 102, "Pin Count", Rect{x0, 40, x0 + 40, 50});
    add(ControlKind::Edit, kPePinCount, "", Rect{x0 + 42, 38, x0 + 80, 50});
    // The order has to match the ids from kPeAccel to kPePads, because the edits are numbered
    // kPeAccel + i.
    const char* programs[4] = {"Accel", "OrCad", "Protel", "PADS"};
    for (int i = 0; i < 4; ++i) {
        add(ControlKind::Static, 103 + i, programs[i], Rect{x0 + 158, 8 + 16 * i, x0 + 186, 18 + 16 * i});
        add(ControlKind::Edit, kPeAccel + i, "", Rect{x0 + 188, 6 + 16 * i, w - 6, 18 + 16 * i});
    }
    add(ControlKind::Static, kPeGateLabel, "Gate", Rect{x0 + 36, kRowTop - 11, x0 + 64, kRowTop - 2});
    add(ControlKind::Static, 107, "Component Pin", Rect{x0 + 70, kRowTop - 11, x0 + 170, kRowTop - 2});
    add(ControlKind::Static, 108, "Board Pin", Rect{x0 + 176, kRowTop - 11, x0 + 240, kRowTop - 2});
    // Each row's controls are numbered base + row. With 14 rows the pin combos take 20470 to 20483
    // and the board edits start at 20484, so raising kPackageRows needs new ids first or the two
    // ranges overlap.
    for (int i = 0; i < kPackageRows; ++i) {
        const int y = kRowTop + i * kRowStep;
        add(ControlKind::Static, kPeRowLabel + i, "", Rect{x0, y + 2, x0 + 34, y + 12});
        add(ControlKind::ComboList, kPeRowGate + i, "", Rect{x0 + 36, y, x0 + 66, y + 12});
        add(ControlKind::ComboList, kPeRowPin + i, "", Rect{x0 + 70, y, x0 + 172, y + 12});
        add(ControlKind::Edit, kPeRowBoard + i, "", Rect{x0 + 176, y, x0 + 250, y + 12});
    }
    add(ControlKind::ScrollBar, kPeScroll, "", Rect{x0 + 254, kRowTop, x0 + 264, kRowTop + kPackageRows * kRowStep - 1},
        platform::kCtlVertical);
    const int by = h - 36;
    // The loop below counts to a fixed 9, so a button added here needs that bound changed too.
    const std::pair<int, const char*> buttons[] = {{kPeAdd, "&Add"}, {kPeAddComplex, "Add &Complex"},
                                                   {kPeDuplicate, "&Duplicate"}, {kPeDelete, "De&lete"},
                                                   {kPeFind, "&Find..."}, {kPeInfo, "&Info"},
                                                   {kPeMerge, "&Merge"}, {kPeClose, "Close"}, {9, "&Help"}};
    // Five buttons to a row: i = 7 gives row 1, column 2, so Close stands third in the second row.
    for (int i = 0; i < 9; ++i) {
        const int row = i / 5, col = i % 5;
        const int bx = x0 + col * 53;
        add(ControlKind::PushButton, buttons[i].first, buttons[i].second, Rect{bx, by + row * 17, bx + 50, by + row * 17 + 14});
    }
    return t;
}

// Takes capitals only; TabLetterOf raises the character to upper case before it asks.
bool IsLetterOrDigit(int c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

CPackageEditorDlg::CPackageEditorDlg() : CDialog2(PackageEditorTemplate(), &PackageEditorPosition) {
    helpId = kPeTemplate;
    OnCommand(kPeAdd, [this](int) { AddPackage(false); });
    OnCommand(kPeAddComplex, [this](int) { AddPackage(true); });
    OnCommand(kPeDuplicate, [this](int) { OnDuplicate(); });
    OnCommand(kPeDelete, [this](int) { OnDelete(); });
    OnCommand(kPeFind, [this](int) { OnFind(); });
    OnCommand(kPeClose, [this](int) { OnClose(); });
    OnCommand(kPeInfo, [this](int) { OnInfo(); });
    OnCommand(kPeMerge, [this](int) { OnMerge(); });
}

// The Info window shows where the current package's component comes from.
void CPackageEditorDlg::OnInfo() {
    Package* p = CurrentPackage();
    if (!p || !p->component) return;
    OpenInfoWindow(this);
    ShowComponentInfo(p->component);
}

// A subcircuit's optional pins ("OPTIONAL:" name=default pairs of its ".SUBCKT" line) are
// the package's other names, which a board pin may be wired to.
void CPackageEditorDlg::CollectOptionalPins(Package& p) {
    // Returning before the clear leaves the other names of a package that is not a subcircuit's as
    // they were.
    if (!p.component || p.component->type != CT_SUBCKT) return;
    // The old names go first, so that collecting again for the same package does not double them.
    p.ClearOtherNames();
    for (const std::string& name : OptionalPinNames(SubcktDefinitionLine(p.component->name))) p.AddOtherName(name);
}

// Gives the package's tab: "lm741" goes under 'L', "74LS00" under '7', while an empty name or one
// starting with a sign such as '_' gives -1, the "other" tab. The cast to unsigned char matters
// because toupper is undefined for negative values.
int CPackageEditorDlg::TabLetterOf(const Package& p) {
    const std::string name = p.ComponentName();
    const int c = name.empty() ? 0 : std::toupper(static_cast<unsigned char>(name[0]));
    return IsLetterOrDigit(c) ? c : -1;
}

// Looks the package up afresh on each call. The pointer must not be kept across an insertion or
// removal, since either may move the packages in memory.
Package* CPackageEditorDlg::CurrentPackage() {
    auto& list = PackageList();
    return current_ >= 0 && current_ < static_cast<int>(list.size()) ? &list[static_cast<size_t>(current_)] : nullptr;
}

bool CPackageEditorDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    for (int i = 0; i < kPackageRows; ++i) {
        // "*" is entry 0 and the letters follow as 1 to 26; ShowRows computes the selection from
        // this order.
        AddString(kPeRowGate + i, "*");
        for (char c = 'A'; c <= 'Z'; ++c) AddString(kPeRowGate + i, std::string(1, c));
        SetEditLimit(kPeRowBoard + i, kPackageNameLimit);
    }
    for (int id = kPeAccel; id <= kPePads; ++id) SetEditLimit(id, kPackageNameLimit);
    auto& list = PackageList();
    // Opens on the first package of the component currently in use, if there is one; otherwise on
    // the first package of the list.
    if (CurrentComponent)
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].component == CurrentComponent) {
                current_ = static_cast<int>(i);
                break;
            }
    if (current_ < 0 && !list.empty()) current_ = 0;
    // The letter must be known before BuildTabs and FillList run, as one selects the tab by it and
    // the other filters by it.
    if (Package* p = CurrentPackage()) tabLetter_ = TabLetterOf(*p);
    BuildTabs();
    FillList();
    FillNameCombo();
    Refresh();
    return true;
}

// Makes one tab for each first character in use, digits before letters and "other" last. The tabs
// are derived from the list, so they have to be rebuilt when a package brings a new letter or the
// last one of a letter goes.
void CPackageEditorDlg::BuildTabs() {
    filling_ = true;
    ResetContent(kPeTabs);
    std::vector<int> letters;
    bool other = false;
    for (const Package& p : PackageList()) {
        const int letter = TabLetterOf(p);
        if (letter < 0) other = true;
        else if (std::find(letters.begin(), letters.end(), letter) == letters.end()) letters.push_back(letter);
    }
    std::sort(letters.begin(), letters.end());
    if (other) letters.push_back(-1);
    for (int letter : letters) {
        const int tab = AddString(kPeTabs, letter < 0 ? std::string("other") : std::string(1, static_cast<char>(letter)));
        SetItemData(kPeTabs, tab, letter);
    }
    // Zero means no tab has been chosen yet; the first one is taken then.
    if (tabLetter_ == 0 && !letters.empty()) tabLetter_ = letters.front();
    for (int i = 0; i < ItemCount(kPeTabs); ++i)
        if (ItemData(kPeTabs, i) == tabLetter_) SetCurSel(kPeTabs, i);
    filling_ = false;
}

void CPackageEditorDlg::FillList() {
    filling_ = true;
    ResetContent(kPeList);
    auto& list = PackageList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (TabLetterOf(list[i]) != tabLetter_) continue;
        // AddString returns the row where the sorted list placed the name, and the package's index
        // is attached to that row.
        const int row = AddString(kPeList, list[i].DisplayName());
        SetItemData(kPeList, row, static_cast<long long>(i));
    }
    // Selecting waits until all rows are in, because a later insertion could still shift a row
    // found earlier. With current_ at -1 no row matches and nothing is selected.
    for (int row = 0; row < ItemCount(kPeList); ++row)
        if (ItemData(kPeList, row) == current_) SetCurSel(kPeList, row);
    // The total counts the whole package list, not just the tab on show.
    SetItemText(kPeTotal, "Total Parts " + std::to_string(list.size()));
    filling_ = false;
}

void CPackageEditorDlg::FillNameCombo() {
    filling_ = true;
    ResetContent(kPeName);
    for (const Package& p : PackageList()) {
        if (p.name.empty()) continue;
        bool present = false;
        // Several packages may share a package name, so it is offered once, compared without
        // regard to case.
        for (int i = 0; i < ItemCount(kPeName) && !present; ++i) present = EqualNoCase(ItemString(kPeName, i), p.name);
        if (!present) AddString(kPeName, p.name);
    }
    filling_ = false;
}

// The index must already be valid in the list, so callers insert first. Tabs are rebuilt only when
// the letter changes: an unchanged letter already has its tab.
void CPackageEditorDlg::SelectPackage(int index) {
    current_ = index;
    scroll_ = 0;
    if (Package* p = CurrentPackage()) {
        const int letter = TabLetterOf(*p);
        if (letter != tabLetter_) {
            tabLetter_ = letter;
            BuildTabs();
        }
    }
    FillList();
    Refresh();
}

// Shows the current package, or hides its fields when there is none. It does not touch the tabs or
// the list box.
void CPackageEditorDlg::Refresh() {
    filling_ = true;
    Package* p = CurrentPackage();
    static const int kFields[] = {kPePinCount, kPeName, kPeComponent, kPeAccel, kPeOrcad, kPeProtel, kPePads, 100,
                                  101, 102, 103, 104, 105, 106, 107, 108};
    for (int id : kFields) ShowItem(id, p != nullptr);
    EnableItem(kPeDelete, p != nullptr);
    EnableItem(kPeDuplicate, p != nullptr);
    EnableItem(kPeInfo, p && p->component);
    ShowItem(kPeGateLabel, p && p->complex);
    ShowItem(kPeScroll, p && p->PinCount() > kPackageRows);
    if (p) {
        SetItemText(kPeComponent, p->ComponentName());
        SetItemText(kPeName, p->name);
        SetItemText(kPeAccel, p->accelName);
        SetItemText(kPeOrcad, p->orcadName);
        SetItemText(kPePads, p->padsName);
        SetItemText(kPeProtel, p->protelName);
        SetItemText(kPePinCount, std::to_string(p->PinCount()));
        // The scroll position is the index of the pin in the top row. A package of 20 pins scrolls
        // from 0 to 6, and at 6 the 14 rows show pins 7 to 20.
        SetRange(kPeScroll, 0, std::max(0, p->PinCount() - kPackageRows));
        SetPageStep(kPeScroll, kPackageRows);
        SetPos(kPeScroll, scroll_);
    }
    // The flag is a plain bool, not a counter. It is lowered before ShowRows, which raises and
    // lowers it on its own.
    filling_ = false;
    ShowRows();
}

void CPackageEditorDlg::ShowRows() {
    filling_ = true;
    Package* p = CurrentPackage();
    for (int row = 0; row < kPackageRows; ++row) {
        const int pin = scroll_ + row;
        const bool shown = p && pin < p->PinCount();
        for (int base : {kPeRowLabel, kPeRowPin, kPeRowBoard}) ShowItem(base + row, shown);
        ShowItem(kPeRowGate + row, shown && p->complex);
        if (!shown) continue;
        const PackagePin& entry = p->pins[static_cast<size_t>(pin)];
        SetItemText(kPeRowLabel + row, "Pin " + std::to_string(pin + 1));
        SetItemText(kPeRowBoard + row, entry.boardName);
        ResetContent(kPeRowPin + row);
        if (p->component) {
            // The order of entries defines what componentPin means: the component's pins first,
            // then the other names, then "NC#". For 8 pins and 2 other names, entry 9 is the
            // second other name and entry 10 is "NC#". OnControlNotify relies on the same order.
            for (int i = 0; i < p->component->PinCount(); ++i) AddString(kPeRowPin + row, GetPinName(*p->component, i));
            for (const std::string& o : p->otherNames) AddString(kPeRowPin + row, o);
            AddString(kPeRowPin + row, "NC#");
            // An unconnected pin is stored as -1 and shown as the last entry.
            SetCurSel(kPeRowPin + row, entry.componentPin < 0 ? ItemCount(kPeRowPin + row) - 1 : entry.componentPin);
        }
        if (p->complex) {
            // '*' and an unset gate both show as entry 0; 'C' gives 'C' - 'A' + 1 = 3.
            const int gate = entry.gate == '*' || entry.gate == 0 ? 0 : entry.gate - 'A' + 1;
            SetCurSel(kPeRowGate + row, gate);
            // An unconnected pin belongs to no gate, so its gate cannot be chosen.
            EnableItem(kPeRowGate + row, entry.componentPin >= 0);
        }
    }
    filling_ = false;
}

// Fills the pins from index from up to but not including to, and keeps a gate, a positive
// component pin or a board name already there. It repeats the component's pins once per gate: with
// a 14-pin component, index 15 of a complex package becomes gate 'B', component pin 1, board name
// "16".
void CPackageEditorDlg::FillDefaultPins(Package& p, int from, int to) {
    // Also keeps the division and remainder by n below from meeting zero.
    if (!p.component || p.component->PinCount() == 0) return;
    const int n = p.component->PinCount();
    for (int i = from; i < to && i < p.PinCount(); ++i) {
        PackagePin& pin = p.pins[static_cast<size_t>(i)];
        if (p.complex && pin.gate == 0) pin.gate = static_cast<char>('A' + i / n);
        if (pin.componentPin <= 0) pin.componentPin = static_cast<int16_t>(i % n);
        if (pin.boardName.empty()) pin.boardName = std::to_string(i + 1);
    }
}

void CPackageEditorDlg::AddPackage(bool complex) {
    ComponentDef* def = RunFindComponent(this, false, &lastComponent_);
    // With no component chosen, or one without pins, the list stays as it was and is not marked
    // modified.
    if (!def || def->PinCount() == 0) return;
    lastComponent_ = def->name;
    modified_ = true;
    auto& list = PackageList();
    list.emplace_back();
    Package& p = list.back();
    p.complex = complex ? 1 : 0;
    p.component = def;
    // A complex package gets no pins here, since its size depends on how many gates it holds. They
    // come when the user enters a pin count, which runs FillDefaultPins on the new pins.
    if (!complex) {
        p.SetPinCount(def->PinCount());
        for (PackagePin& pin : p.pins) pin.componentPin = 0;
        FillDefaultPins(p, 0, p.PinCount());
    }
    CollectOptionalPins(p);
    FillNameCombo();
    SelectPackage(static_cast<int>(list.size()) - 1);
}

void CPackageEditorDlg::OnDuplicate() {
    if (current_ < 0) return;
    ComponentDef* def = RunFindComponent(this, false, &lastComponent_);
    if (!def || def->PinCount() == 0) return;
    lastComponent_ = def->name;
    modified_ = true;
    auto& list = PackageList();
    // Works on a separate copy, so the push_back below cannot invalidate it when the list grows.
    Package copy = list[static_cast<size_t>(current_)];
    copy.component = def;
    // These described the former component and would be wrong for the new one.
    copy.missingComponentName.clear();
    copy.otherNames.clear();
    if (!copy.complex)
        for (PackagePin& pin : copy.pins) pin.gate = 0;
    // Must come before the wiring check below, which counts the other names as valid targets.
    CollectOptionalPins(copy);
    // A pin wired past the new component's pins and other names goes to its first pin.
    const int wired = def->PinCount() + static_cast<int>(copy.otherNames.size());
    // With 8 pins and no other names, a pin wired to 12 goes to 0, while an unconnected one at -1
    // stays unconnected.
    for (PackagePin& pin : copy.pins)
        if (pin.componentPin >= wired) pin.componentPin = 0;
    list.push_back(std::move(copy));
    SelectPackage(static_cast<int>(list.size()) - 1);
    if (InfoWindow) OnInfo();
}

void CPackageEditorDlg::OnDelete() {
    auto& list = PackageList();
    if (current_ < 0 || CurSel(kPeList) < 0) return;
    const int row = CurSel(kPeList);
    const int rows = ItemCount(kPeList);
    // The next row's package, or the previous one's when the last row goes.
    int next = -1;
    // The neighbour is taken from the rows on show, so the selection stays in the same tab. Its
    // index has to be read before the erase.
    if (rows >= 2) next = static_cast<int>(ItemData(kPeList, row + 1 < rows ? row + 1 : row - 1));
    list.erase(list.begin() + current_);
    // Erasing moves later packages down by one: deleting index 4 with index 7 next leaves that
    // package at 6.
    if (next > current_) --next;
    modified_ = true;
    // The deleted package was the only one of its tab, so that tab must go, and the editor moves
    // to the first package left, if there is one.
    if (next < 0) {
        current_ = list.empty() ? -1 : 0;
        tabLetter_ = current_ >= 0 ? TabLetterOf(list.front()) : 0;
        BuildTabs();
    } else {
        current_ = next;
    }
    scroll_ = 0;
    FillList();
    Refresh();
}

void CPackageEditorDlg::OnMerge() {
    std::string path;
    if (FileOpenDialog(this, UserFilePath(""), path, kPackageFilterString, "Merge Packages") != 1 || path.empty()) return;
    std::vector<Package> read;
    if (ParsePackageList(read, path) != 0) return;
    auto& list = PackageList();
    auto same = [](const Package& a, const Package& b) {
        return EqualNoCase(a.ComponentName(), b.ComponentName()) && EqualNoCase(a.name, b.name);
    };
    // The old size is the index of the first package merged in, which is selected at the end. If
    // the size has not grown, nothing was new and the list counts as unmodified.
    const size_t before = list.size();
    // Each package is checked against the list as it grows, so a pair repeated within the file
    // read is taken once.
    for (Package& p : read)
        if (std::none_of(list.begin(), list.end(), [&](const Package& q) { return same(p, q); }))
            list.push_back(std::move(p));
    if (list.size() == before) return;
    modified_ = true;
    FillNameCombo();
    BuildTabs();
    SelectPackage(static_cast<int>(before));
}

// Tries the text as a display name first and as a pattern only after that. A failed or cancelled
// search leaves both the selection and the remembered text alone.
void CPackageEditorDlg::OnFind() {
    FieldInputRecord record;
    record.templateId = kFindPackageTemplate;
    record.text = LastPackageSearch;
    record.textLimit = 51;
    record.parent = this;
    if (RunFieldInputDialog(record) != 1) return;
    auto& list = PackageList();
    Package* found = FindPackageByDisplayName(list, record.text);
    if (!found) {
        // Several may match the text as a pattern: the user picks one.
        std::vector<std::string> names;
        // WildcardMatchNoCase returns 0 for a match.
        for (const Package& p : list)
            if (WildcardMatchNoCase(record.text.c_str(), p.DisplayName().c_str()) == 0) names.push_back(p.DisplayName());
        std::sort(names.begin(), names.end());
        if (names.empty()) {
            ReportMessage("PE", static_cast<platform::Window*>(this), kMsgNoItems);
            return;
        }
        CListChoiceDlg choice(kChoiceTemplate, this);
        choice.caption = "Multiple Parts Found. Select One.";
        choice.items = names;
        choice.initialSelection = 0;
        if (choice.DoModal() != 1 || choice.results.empty()) return;
        // The result is an index into the sorted names, so items and names must keep the same
        // order.
        found = FindPackageByDisplayName(list, names[static_cast<size_t>(choice.results.front())]);
    }
    if (!found) return;
    LastPackageSearch = record.text;
    SelectPackage(static_cast<int>(found - list.data()));
}

// Reads the name from the combo's text, trims it and stores it in the current package. An empty
// name is accepted but not offered in the combo.
void CPackageEditorDlg::Rename() {
    Package* p = CurrentPackage();
    if (!p) return;
    const std::string name = Trimmed(ItemText(kPeName)).substr(0, kPackageNameLimit);
    if (name == p->name) return;
    const bool differs = !EqualNoCase(name, p->name);
    p->name = name;
    if (differs) {
        modified_ = true;
        FillList();
    }
    bool present = name.empty();
    for (int i = 0; i < ItemCount(kPeName) && !present; ++i) present = EqualNoCase(ItemString(kPeName, i), name);
    // Adding a single entry avoids refilling the combo the user has just been working in. The flag
    // keeps this change from coming back as a notification.
    if (!present) {
        filling_ = true;
        AddString(kPeName, name);
        filling_ = false;
    }
}

// Handles navigation by tab, list and scroll bar first, as the tabs and the list work without a
// current package. What follows the check for p writes into the package at once; there is no apply
// step.
void CPackageEditorDlg::OnControlNotify(int id, Notify code) {
    if (filling_) return;
    Package* p = CurrentPackage();
    if (id == kPeTabs && code == Notify::SelChange) {
        const int tab = CurSel(kPeTabs);
        if (tab < 0) return;
        tabLetter_ = static_cast<int>(ItemData(kPeTabs, tab));
        // The former package belongs to another tab. It is dropped so that FillList selects
        // nothing, and then the first row becomes current.
        current_ = -1;
        FillList();
        if (ItemCount(kPeList) > 0) {
            SetCurSel(kPeList, 0);
            current_ = static_cast<int>(ItemData(kPeList, 0));
        }
        scroll_ = 0;
        Refresh();
        return;
    }
    if (id == kPeList && code == Notify::SelChange) {
        const int row = CurSel(kPeList);
        if (row >= 0) current_ = static_cast<int>(ItemData(kPeList, row));
        scroll_ = 0;
        Refresh();
        if (InfoWindow) OnInfo();
        return;
    }
    if (id == kPeScroll && code == Notify::Changed && p) {
        const int pos = std::clamp(Pos(kPeScroll), 0, std::max(0, p->PinCount() - kPackageRows));
        if (pos != scroll_) {
            scroll_ = pos;
            ShowRows();
        }
        return;
    }
    if (!p) return;
    if (id == kPeName && (code == Notify::KillFocus || code == Notify::SelChange)) {
        // Rename reads the combo's text, so a name picked from its list is put there first.
        if (code == Notify::SelChange && CurSel(kPeName) >= 0) SetItemText(kPeName, ItemString(kPeName, CurSel(kPeName)));
        Rename();
        return;
    }
    if (id >= kPeAccel && id <= kPePads && code == Notify::Changed) {
        // Indexed by id - kPeAccel, so the order must follow the ids.
        std::string* names[4] = {&p->accelName, &p->orcadName, &p->protelName, &p->padsName};
        std::string& field = *names[id - kPeAccel];
        const std::string text = ItemText(id);
        if (!EqualNoCase(text, field)) modified_ = true;
        field = text;
        return;
    }
    if (id == kPePinCount && code == Notify::KillFocus) {
        // Text that does not begin with a number counts as 0, and values beyond 10000 are cut to
        // it.
        const int n = std::clamp(std::atoi(ItemText(kPePinCount).c_str()), 0, 10000);
        if (n != p->PinCount()) {
            const int old = p->PinCount();
            p->SetPinCount(n);
            // Zero marks the added pins as open for FillDefaultPins. Growing from 14 to 16 on a
            // 14-pin component wires the two new pins to component pins 0 and 1; the first 14 keep
            // their wiring.
            for (int i = old; i < n; ++i) p->pins[static_cast<size_t>(i)].componentPin = 0;
            FillDefaultPins(*p, old, n);
            modified_ = true;
            // Shrinking may leave the scroll position past the end: at 26 of 40 pins, a cut to 20
            // brings it back to 6.
            scroll_ = std::min(scroll_, std::max(0, n - kPackageRows));
            Refresh();
        }
        return;
    }
    int row = -1;
    for (int base : {kPeRowGate, kPeRowPin, kPeRowBoard})
        if (id >= base && id < base + kPackageRows) row = id - base;
    if (row < 0 || scroll_ + row >= p->PinCount()) return;
    PackagePin& pin = p->pins[static_cast<size_t>(scroll_ + row)];
    if (id == kPeRowGate + row && (code == Notify::SelChange || code == Notify::KillFocus)) {
        const std::string gate = ItemString(id, CurSel(id));
        if (!gate.empty() && gate[0] != pin.gate) {
            pin.gate = gate[0];
            modified_ = true;
        }
    } else if (id == kPeRowPin + row && (code == Notify::SelChange || code == Notify::KillFocus)) {
        const int at = CurSel(id);
        if (at < 0) return;
        const int componentPins = p->component ? p->component->PinCount() : 0;
        // "NC#" counts as unconnected only past the component's own pins, so a component pin that
        // happens to bear that name can still be wired.
        const int value = at >= componentPins && EqualNoCase(ItemString(id, at), "NC#") ? -1 : at;
        if (value != pin.componentPin) {
            pin.componentPin = static_cast<int16_t>(value);
            // Matches ShowRows, which shows '*' and disables the gate for an unconnected pin.
            if (value < 0 && p->complex) pin.gate = '*';
            modified_ = true;
            ShowRows();
        }
    } else if (id == kPeRowBoard + row && code == Notify::Changed) {
        const std::string text = ItemText(id);
        if (!EqualNoCase(text, pin.boardName)) modified_ = true;
        pin.boardName = text;
    }
}

void CPackageEditorDlg::OnClose() {
    // Moving the focus makes a name or pin count still being edited send its KillFocus, which
    // stores it and may set modified_. It has to happen before the test below.
    FocusItem(kPeClose);
    if (modified_) {
        // A playing demo is not stopped by a question; its edits are dropped as if No had been
        // answered.
        const int answer = Shell.demoPlaying ? kButtonNo
                                             : ReportMessage("PSE", static_cast<platform::Window*>(this),
                                                             kStyleYesNoCancel | kIconQuestion, kMsgSavePackageChanges);
        // Cancel, or an answer that is none of the three, keeps the editor open with its edits.
        if (answer == kButtonCancel || (answer != kButtonYes && answer != kButtonNo)) return;
        if (answer == kButtonYes) {
            SavePackageList();
        } else {
            // Edits went straight into the live list, so dropping them means reading it again from
            // the file. The index is cleared first, as it refers to the list about to go.
            current_ = -1;
            ClearPackageList();
            ParsePackageList(PackageList());
        }
    }
    // Checked after saving or reading back, so the warnings concern the list that stays in use.
    // They do not keep the dialog from closing.
    const std::string warnings = PackageConsistencyText(PackageList());
    // The text goes through "%s" because names in it may contain percent signs, which would
    // otherwise be read as format codes.
    if (!warnings.empty() && !Shell.demoPlaying) ReportMessage("PF", static_cast<platform::Window*>(this), "%s", warnings.c_str());
    EndDialogSavePos(1);
}

void OnPackageEditor() {
    if (Shell.analysisKind != -1) return;
    CPackageEditorDlg editor;
    editor.DoModal();
}

}  // namespace ob7
