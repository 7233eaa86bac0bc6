/*
 * Runs the framework's dialogs, property sheets and pages from opening to close, and converts
 * between control texts and numbers. DoModal counts the dialog in ModalDepth, OnInitDialog makes
 * it CurrentDialog and places it from its RememberedPosition, and the closing paths write the
 * corner back before EndDialog. A sheet passes OK, Apply and Cancel to its pages, and a page
 * passes them on to a sheet nested inside it before it handles its own values. An override of
 * OnInitDialog or of a closing method has to keep that chain going, because the shared globals and
 * the position memory are maintained there.
 */
#include "ui/framework/dialogs.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "foundation/numbers.h"
#include "foundation/string_table.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/report_dialog.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Rect;

int ModalDepth = 0;
platform::Window* CurrentDialog = nullptr;
platform::Window* CurrentModelessDialog = nullptr;

namespace {

// An id without a template gives an empty box of 200 by 60 dialog units, so the constructors below
// have a template to work with even then.
platform::DialogTemplate TemplateOrEmpty(int id) {
    const platform::DialogTemplate* t = FindDialogTemplate(id);
    return t ? *t : platform::DialogTemplate{id, "", {200, 60}, {}};
}

// Centres over the parent, or over the main window when there is no parent. The screen serves
// instead when that owner is not created, is hidden, has an empty rectangle or is the window
// itself. An owner from x 100 to 900 and a window 300 wide give x = 100 + (800 - 300) / 2 = 350.
void Centre(platform::Window& window) {
    Rect r = window.WindowRect();
    Rect area{0, 0, platform::desktop::ScreenSize().cx, platform::desktop::ScreenSize().cy};
    platform::Window* owner = window.Parent();
    if (!owner && platform::Application::Instance()) owner = platform::Application::Instance()->MainWindow();
    if (owner && owner != &window && owner->IsCreated() && owner->IsVisible()) {
        Rect o = owner->WindowRect();
        if (!o.IsEmpty()) area = o;
    }
    int x = area.left + (area.Width() - r.Width()) / 2, y = area.top + (area.Height() - r.Height()) / 2;
    window.Move(Rect{x, y, x + r.Width(), y + r.Height()});
}

}  // namespace

void MoveToRememberedPosition(platform::Window& window, RememberedPosition* memory) {
    platform::Size screen = platform::desktop::ScreenSize();
    // A corner needs some room left on the screen to count as usable: on a screen 1920 wide, x =
    // 1900 gives 1920 >= 1920 and the window is centred instead. Both coordinates must be -1 to
    // mean "none stored"; (-1, 50) is a real position and becomes (0, 50) below.
    if (!memory || memory->x + 20 >= screen.cx || memory->y + 20 > screen.cy ||
        (memory->x == -1 && memory->y == -1)) {
        Centre(window);
        return;
    }
    if (memory->x < 0) memory->x = 0;
    if (memory->y < 0) memory->y = 0;
    Rect r = window.WindowRect();
    window.Move(Rect{memory->x, memory->y, memory->x + r.Width(), memory->y + r.Height()});
}

// --- Control helpers ------------------------------------------------------------------

void DialogControls::SetDlgItemDouble(int id, double value) {
    char text[100];
    // Eight significant digits keep the field short, so a value shown this way and read back can
    // differ from the original in its later digits.
    std::snprintf(text, sizeof text, "%.8g", value);
    d_.SetItemText(id, text);
}

double DialogControls::GetDlgItemValue(int id, int* error) {
    // Only the first 100 characters are evaluated; anything typed after them is dropped before
    // parsing.
    std::string text = d_.ItemText(id).substr(0, 100);
    int code = 0;
    double value = EvalNumberOrExpression(text.c_str(), &code);
    if (error) *error = code;
    return value;
}

bool DialogControls::ReadDoubleInRange(int id, double& value, double minimum, double maximum) {
    int error = 0;
    double read = GetDlgItemValue(id, &error);
    // The comparison with the minimum is false for a NaN, so a NaN is refused even though it would
    // pass the second test.
    bool taken = error == 0 && minimum <= read && !(read > maximum);
    if (taken) value = read;
    char text[100];
    // The text is rewritten from value whether or not the reading was taken: a refused entry turns
    // back into the old number, and an accepted expression such as 2*3 is replaced by its result.
    // Sixteen digits keep the rewriting from visibly rounding what the user entered.
    std::snprintf(text, sizeof text, "%.16g", value);
    d_.SetItemText(id, text);
    return taken;
}

bool DialogControls::ReadIntInRange(int id, int& value, int minimum, int maximum) {
    int error = 0;
    double read = GetDlgItemValue(id, &error);
    int clamped = ClampToInt(read);
    // The range is tested on the integer that ClampToInt returns, not on the number read, so what
    // is checked is exactly what would be stored.
    bool taken = error == 0 && minimum <= clamped && clamped <= maximum;
    if (taken) value = clamped;
    d_.SetItemText(id, std::to_string(value));
    return taken;
}

// The format may use at most two conversions, both for doubles; one that uses only the first
// ignores b. Text beyond 99 characters is cut off.
void DialogControls::SetDlgItemFormat(int id, const char* format, double a, double b) {
    char text[100];
    std::snprintf(text, sizeof text, format, a, b);
    d_.SetItemText(id, text);
}

// Appends to what the box already holds, so a second call without clearing doubles the list. A
// negative selection leaves the current one alone, while 0 reaches ComboSetSel1 and selects the
// first entry.
void DialogControls::ComboFillNumbers(int id, int count, int selection) {
    for (int i = 1; i <= count; ++i) d_.AddString(id, std::to_string(i));
    if (selection >= 0) ComboSetSel1(id, selection);
}

void DialogControls::ComboSetSel1(int id, int index) {
    if (index == -1) {
        d_.SetCurSel(id, -1);
        return;
    }
    // An index outside the list falls back to the first entry: with three items, 5 becomes 1 and
    // position 0 is selected. Only -1, handled above, clears the selection.
    if (index < 1 || index > d_.ItemCount(id)) index = 1;
    d_.SetCurSel(id, index - 1);
}

int DialogControls::ComboGetSel1(int id) {
    int sel = d_.CurSel(id);
    // Gives -1 for no selection, the same value that ComboSetSel1 takes to clear it, so a result
    // can be passed straight back.
    return sel < 0 ? -1 : sel + 1;
}

// Returns the position counted from 0, unlike the two methods above. The data is attached at the
// position AddString reports, which need not be the end of the list. If attaching fails the result
// is -1, but the string stays in the box.
int DialogControls::ComboAddStringData(int id, const std::string& text, long long data) {
    int index = d_.AddString(id, text);
    if (index < 0) return index;
    return d_.SetItemData(id, index, data) ? index : -1;
}

long long DialogControls::ComboGetSelData(int id) {
    int sel = d_.CurSel(id);
    // A stored value of -1 cannot be told from "nothing selected", so callers should not use -1 as
    // item data.
    return sel < 0 ? -1 : d_.ItemData(id, sel);
}

void EditSelectAllScroll(platform::Dialog& dialog, int id) {
    dialog.SetEditSel(id, 0, -1);
    dialog.ScrollEditCaret(id);
}

int HelpIdOfControl(const platform::Dialog& dialog, int controlId) {
    if (controlId == 8) return 23;
    if (controlId == 0) return 0;
    for (const auto& spec : dialog.Template().controls) {
        // The first template entry with this id decides. An id the template does not hold, such as
        // that of a control added at run time, falls out of the loop and is returned as it is,
        // without the visibility test.
        if (spec.id != controlId) continue;
        // Labels and group frames let the mouse through to the dialog: no prompt.
        if (spec.kind == platform::ControlKind::Static || spec.kind == platform::ControlKind::OwnerDrawStatic ||
            spec.kind == platform::ControlKind::GroupBox)
            return 0;
        return dialog.IsItemVisible(controlId) ? controlId : 0;
    }
    return controlId;
}

namespace {
// One builder and one handler serve all dialogs. As function-local statics they are constructed on
// first use, so SetVariablesMenu does not depend on the order in which other globals are
// initialised.
VariablesMenuBuilder& MenuBuilder() {
    static VariablesMenuBuilder builder;
    return builder;
}
VariableChosenHandler& ChosenHandler() {
    static VariableChosenHandler handler;
    return handler;
}
}  // namespace

void CDialog2::EnableMenuChoices(platform::Menu& menu) {
    for (int i = 0; i < menu.Count(); ++i) {
        platform::Menu::Item& item = menu.At(i);
        if (item.popup) {
            EnableMenuChoices(*item.popup);
            continue;
        }
        platform::CommandUI ui(item.id);
        // Existing handlers are asked first, and the enabling handler is added only for an id that
        // none of them answers, so a choice that a handler has disabled stays disabled. Items with
        // id 0 are skipped, and submenus are handled by the recursion above.
        if (item.id && !RouteUpdate(ui)) OnUpdate(item.id, [](platform::CommandUI& u) { u.Enable(); });
    }
}

// Menus that an open dialog has already built are not rebuilt; the new builder applies to edits
// whose menu is still empty.
void SetVariablesMenu(VariablesMenuBuilder builder, VariableChosenHandler handler) {
    MenuBuilder() = std::move(builder);
    ChosenHandler() = std::move(handler);
}

// --- CDialog2 -------------------------------------------------------------------------

CDialog2::CDialog2(platform::DialogTemplate tmpl, RememberedPosition* memory, platform::Window* parent)
    : Dialog(std::move(tmpl)), helpId(Template().id), memory_(memory), parent_(parent) {
    // "Help..." shows the dialog's own topic.
    OnCommand(kIdHelp, [this](int) { ShowHelpTopic(helpId); });
}

// The globals do not own the dialog, so they are cleared here to keep them from pointing at a
// destroyed object. The comparison leaves them alone when another dialog has taken over.
CDialog2::~CDialog2() {
    if (CurrentDialog == this) CurrentDialog = nullptr;
    if (CurrentModelessDialog == this) CurrentModelessDialog = nullptr;
}

int CDialog2::DoModal() {
    // The depth is a count and not a flag, because a dialog may open another: it is 2 while the
    // inner one runs and returns to 1 when that closes.
    ++ModalDepth;
    int result = Dialog::DoModal(parent_);
    CurrentDialog = nullptr;
    --ModalDepth;
    return result;
}

// Overrides should call this first, as it registers the dialog and places its window before they
// fill the controls.
bool CDialog2::OnInitDialog() {
    CurrentDialog = this;
    MoveToRememberedPosition(*this, memory_);
    return true;
}

void CDialog2::SavePosition() {
    // A demo may move dialogs about, and those places must not replace the user's own. The window
    // has to exist for its rectangle to be read, which is why the callers save before they end the
    // dialog.
    if (!memory_ || Shell.demoPlaying || !IsCreated()) return;
    Rect r = WindowRect();
    memory_->x = r.left;
    memory_->y = r.top;
}

void CDialog2::OnOK() {
    SavePosition();
    EndDialog(1);
}

void CDialog2::OnCancel() {
    SavePosition();
    EndDialog(2);
}

void CDialog2::EndDialogSavePos(int result) {
    SavePosition();
    EndDialog(result);
}

void CDialog2::SetEditMenu(int editId) { editMenus_.push_back({editId, std::make_unique<platform::Menu>()}); }

void CDialog2::OnControlRightClick(int id) {
    for (auto& [editId, menu] : editMenus_) {
        if (editId != id) continue;
        // The menu is filled on the first right click and then kept. A builder that adds nothing
        // is asked again at the next click, since the count is still 0.
        if (menu->Count() == 0 && MenuBuilder()) {  // built once
            MenuBuilder()(*menu);
            EnableMenuChoices(*menu);  // the variables are the edit's own choices
        }
        if (menu->Count() == 0) return;
        int command = TrackPopupMenu(*menu, platform::Window::CursorPos());
        // No command means the menu was closed without a choice, so the edit stays as it is.
        if (!command) return;
        if (ChosenHandler()) {
            ChosenHandler()(*this, id, command, *menu);
        } else if (platform::Menu::Item* item = menu->FindItem(command)) {
            ReplaceEditSel(id, item->text);
        }
        return;
    }
}

void CDialog2::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId == CStatusLine::kBarId) DrawItemTextTransparent(dc, item.rect, ItemText(item.controlId));
}

void CDialog2::DestroyModeless() {
    // The window is destroyed before the focus is given away, so the focus ends on a window that
    // still exists. Only the window goes; the object itself is not deleted here.
    Destroy();
    if (CurrentModelessDialog == this) CurrentModelessDialog = nullptr;
    if (CurrentDialog == this) CurrentDialog = nullptr;
    platform::Application* app = platform::Application::Instance();
    platform::Window* main = app ? app->MainWindow() : nullptr;
    if (!main || !main->IsCreated()) return;
    // The keyboard goes back to the window the user works in, as an MDI frame passes its
    // focus on to the active child's view: that view's keys (F7, the cursor arrows) work.
    auto* frame = dynamic_cast<platform::FrameWindow*>(main);
    platform::MdiChildFrame* child = frame ? frame->ActiveChild() : nullptr;
    if (child && child->View() && child->View()->IsCreated()) child->View()->SetFocus();
    else main->SetFocus();
}

CRunDialog::CRunDialog(platform::DialogTemplate tmpl, RememberedPosition* memory, platform::Window* parent)
    : CDialog2(std::move(tmpl), memory, parent) {
    // The table is shared by all run dialogs and looked up by its id, so only the first one
    // constructed registers it.
    if (!platform::FindAccelerators(kRunAccelerators))
        platform::RegisterAccelerators(platform::AcceleratorTable(kRunAccelerators, {{platform::key::F(2), 0, kCmdRun}}));
    // The dialog's own OK reads its fields; a field it refuses keeps the dialog open and
    // no run starts on the old values.
    OnCommand(kCmdRun, [this](int) {
        // This is a virtual call, so the derived dialog reads and checks its fields. HasEnded then
        // tells whether it accepted them. The run is posted rather than called, which lets this
        // dialog finish closing before the main window handles the command.
        OnOK();
        if (HasEnded() && !Shell.runInProgress)
            if (platform::Application* app = platform::Application::Instance()) app->PostCommand(kCmdRun);
    });
}

bool CRunDialog::PreTranslateKey(const platform::KeyEvent& event) {
    const platform::AcceleratorTable* table = platform::FindAccelerators(kRunAccelerators);
    // The table is tried before the base class sees the key, so F2 starts the run whichever
    // control has the focus. Without a table the command is 0 and the key takes the ordinary path.
    if (int command = table ? table->Translate(event) : 0) {
        ExecuteCommand(command);
        return true;
    }
    return CDialog2::PreTranslateKey(event);
}

// --- Sheets and pages -------------------------------------------------------------------

CPropertyPage2::CPropertyPage2(platform::DialogTemplate tmpl) : PropertyPage(std::move(tmpl)) {
    helpId = Template().id;
    // OnDefault is looked up when the button is pressed, long after construction, so the override
    // of the derived page runs.
    OnCommand(1348, [this](int) { OnDefault(); });
}

bool CPropertyPage2::OnInitDialog() {
    created = 1;
    return true;
}

bool CPropertyPage2::OnApply() {
    // A veto inside the nested sheet stops this page before ApplyPage, and the outer sheet sees
    // the refusal as the page's own. Nested pages applied before the veto keep their new values.
    if (nested && !nested->ApplyAll()) return false;
    return ApplyPage();
}

void CPropertyPage2::OnReset() {
    if (nested) nested->CancelAll();
    ResetPage();
}

void CPropertyPage2::OnControlHover(int id) {
    auto* sheet = dynamic_cast<CPropertySheet2*>(Sheet());
    // The pages of a nested sheet show their prompts in the outer sheet's line.
    while (sheet && sheet->IsNested()) {
        // CreateNested makes the holding page the parent of the nested sheet, so each turn climbs
        // from sheet to page to outer sheet. If a link is missing the loop ends with null and no
        // prompt is shown.
        auto* page = sheet->Parent() ? dynamic_cast<CPropertyPage2*>(sheet->Parent()) : nullptr;
        sheet = page ? dynamic_cast<CPropertySheet2*>(page->Sheet()) : nullptr;
    }
    if (!sheet) return;
    sheet->helpLine.SetPromptById(id ? HelpIdOfControl(*this, id) : 0);
}

// The page memory gives the page to open on, with 0 when there is none. Both memory pointers are
// kept and written later, so what they point to must outlive the sheet.
CPropertySheet2::CPropertySheet2(std::string caption, RememberedPosition* memory, int* pageMemory,
                                 platform::Window* parent)
    : PropertySheet(std::move(caption), pageMemory ? *pageMemory : 0), memory_(memory), pageMemory_(pageMemory),
      parent_(parent) {
    // The Apply button applies without the veto of OK.
    OnCommand(kApply, [this](int) { ApplyNowAll(); });
    // Help shows the topic of the page in front: of a nested sheet's page when the page
    // holds one.
    SetHelpButton();
    OnCommand(kHelp, [this](int) {
        auto* page = dynamic_cast<CPropertyPage2*>(Page(ActiveIndex()));
        if (page && page->nested)
            if (auto* inner = dynamic_cast<CPropertyPage2*>(page->nested->Page(page->nested->ActiveIndex())))
                page = inner;
        if (page) ShowHelpTopic(page->helpId);
    });
}

CPropertySheet2::~CPropertySheet2() {
    if (CurrentDialog == this) CurrentDialog = nullptr;
}

int CPropertySheet2::DoModal() {
    ++ModalDepth;
    int result = Dialog::DoModal(parent_);
    CurrentDialog = nullptr;
    --ModalDepth;
    return result;
}

bool CPropertySheet2::CreateNested(CPropertyPage2& parentPage) {
    // The link is set before the window is created because OnInitDialog tests it to choose between
    // the nested and the free-standing form. The page only points to the sheet and does not own
    // it, so the sheet must live as long as the page can be applied or reset.
    nestedIn_ = &parentPage;
    parentPage.nested = this;
    Rect area = parentPage.ClientRect();
    return CreateAsChild(parentPage, Rect{0, 0, area.Width(), area.Height()});
}

bool CPropertySheet2::OnInitDialog() {
    PropertySheet::OnInitDialog();
    if (nestedIn_) {
        // Inside a page: no buttons and no help line of its own.
        for (int id : {1, 2, static_cast<int>(kApply), kHelp}) ShowItem(id, false);
        return true;
    }
    if (HelpLinesShown()) helpLine.Show(*this, helpLines, true);
    // Reached only by a free-standing sheet: a nested one returned above and leaves CurrentDialog
    // to the sheet around it.
    CurrentDialog = this;
    if (memory_) MoveToRememberedPosition(*this, memory_);
    return true;
}

bool CPropertySheet2::ApplyNowAll() {
    platform::Window* focus = platform::Window::FocusWindow();
    appliedFlag = 1;
    for (int i = 0; i < PageCount(); ++i) {
        auto* page = dynamic_cast<CPropertyPage2*>(Page(i));
        // Pages that were never opened have no controls to read and are passed over, so their
        // values stay unchanged.
        if (!page || !page->IsCreated()) continue;
        // The result is ignored on purpose of this path: a page that vetoes is still marked as
        // applied and the later pages follow.
        page->OnApply();
        page->applied = 1;
        page->SetModified(false);
    }
    // Applying may move the focus, so it goes back to the control the user was in.
    if (focus) focus->SetFocus();
    return true;
}

bool CPropertySheet2::ApplyAll() {
    // Taking the focus to the sheet makes the control being edited lose it before the pages are
    // read. A nested sheet leaves this to the outer one.
    if (!nestedIn_) SetFocus();
    if (!ApplyNow()) return false;  // a page vetoed: the later ones stay unapplied
    // A nested sheet only reports success; ending is left to the outer sheet, which may still meet
    // a veto on a later page.
    if (!nestedIn_) EndSheetSavePos(1);
    return true;
}

void CPropertySheet2::CancelAll() {
    // Only created pages are reset, matching the pages that can have been changed by the user.
    for (int i = 0; i < PageCount(); ++i)
        if (platform::PropertyPage* page = Page(i); page && page->IsCreated()) page->OnReset();
    if (!nestedIn_) EndSheetSavePos(2);
}

void CPropertySheet2::EndSheetSavePos(int result) {
    if (memory_ && !Shell.demoPlaying && IsCreated()) {
        Rect r = WindowRect();
        memory_->x = r.left;
        memory_->y = r.top;
    }
    EndDialog(result);
}

void CPropertySheet2::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId == kHelpLine) DrawItemTextTransparent(dc, item.rect, ItemText(kHelpLine));
}

void CPropertySheet2::OnControlHover(int id) {
    // Buttons without a prompt, and the mouse leaving them, give 0, which blanks the line. A
    // prompt id with no string does the same.
    int prompt = id == 1 ? 18001 : id == 2 ? 18002 : id == 9 ? 18009 : id == kApply ? 18012 : 0;
    const char* text = prompt ? FindResString(prompt) : nullptr;
    ShowPrompt(text ? text : "");
}

void CPropertySheet2::OnControlNotify(int id, platform::Notify code) {
    // The base class handles the change first, so ActiveIndex below is the new page. The memory is
    // written at every change of tab and therefore holds even when the sheet is cancelled.
    PropertySheet::OnControlNotify(id, code);
    if (id == kTabs && code == platform::Notify::SelChange && pageMemory_) *pageMemory_ = ActiveIndex();
}

// --- The text-field dialog ---------------------------------------------------------------

namespace {

// Works directly on the caller's record: its flags choose the template's options at opening, and
// OK writes the texts back. The record is held by reference and must outlive the dialog.
class FieldInputDialog : public CDialog2 {
public:
    explicit FieldInputDialog(FieldInputRecord& r)
        : CDialog2(TemplateOrEmpty(r.templateId), (r.flags & 0x80) ? r.position : nullptr, r.parent), record(r) {
        helpId = (r.flags & 0x800) ? r.altHelpId : r.templateId;
        // Delete closes without going through OnOK, so the texts in the record stay as they were
        // and only the result 25 tells the caller.
        OnCommand(kIdDelete, [this](int) { EndDialogSavePos(kIdDelete); });
        OnCommand(kIdFontButton, [this](int) {
            if (RunFontDialogOnRecord(this, record.font)) {
                FocusItem(kIdField);
                SetItemFont(kIdField, CreateFontFromRecord(record.font));
            }
        });
    }

    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        SetItemText(kIdField, record.text);
        if (record.textLimit) SetEditLimit(kIdField, record.textLimit - 1);
        if (record.flags & 0x40) {
            SetItemText(kIdField2, record.text2);
            if (record.text2Limit) SetEditLimit(kIdField2, record.text2Limit - 1);
        }
        if ((record.flags & 0x100) && !record.caption.empty()) SetText(record.caption);
        if (record.flags & 0x1) {
            FontRecord f = record.font;
            // Clears bits 0x10, 0x20 and 0x40 of the style for display, so 0x35 becomes 0x05. The
            // change is made to a copy, which leaves the record's own style complete.
            f.style &= 0x8F;
            SetItemFont(kIdField, CreateFontFromRecord(f));
        }
        if (record.flags & 0x200) {
            // The focus moves to the OK button before the field is disabled, since a disabled
            // control cannot take the keyboard. Here and in the next case false is returned
            // because the focus has already been placed.
            FocusItem(1);
            SetItemText(kIdField, record.text);
            EnableItem(kIdField, false);
            return false;
        }
        if (record.flags & 0x400) {
            FocusItem(kIdField);
            return false;
        }
        return true;
    }

    void OnOK() override {
        // A read-only record is never written back, and the second text is read only when its flag
        // is set, as the template may lack that control.
        if (!(record.flags & 0x200)) {
            record.text = ItemText(kIdField);
            if (record.flags & 0x40) record.text2 = ItemText(kIdField2);
        }
        EndDialogSavePos(1);
    }

    FieldInputRecord& record;
};

}  // namespace

int RunFieldInputDialog(FieldInputRecord& record) {
    FieldInputDialog dialog(record);
    return dialog.DoModal();
}

// --- List choice and timed notice ------------------------------------------------------------

CListChoiceDlg::CListChoiceDlg(int templateId, platform::Window* parent)
    : CDialog2(TemplateOrEmpty(templateId), nullptr, parent) {
    OnCommand(kIdSelectAllItems, [this](int) {
        for (int i = 0; i < ItemCount(kIdChoiceList); ++i) SetSel(kIdChoiceList, i, true);
    });
}

bool CListChoiceDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    for (size_t i = 0; i < items.size(); ++i) {
        int index = AddString(kIdChoiceList, items[i]);
        // The item data holds the index into items, which still identifies the entry if the list
        // orders its strings differently.
        SetItemData(kIdChoiceList, index, static_cast<long long>(i));
    }
    // Selecting everything takes precedence over initialSelection, which is a position in the list
    // box and not an index into items.
    if (selectAll) {
        for (int i = 0; i < ItemCount(kIdChoiceList); ++i) SetSel(kIdChoiceList, i, true);
    } else if (initialSelection != -1) {
        SetSel(kIdChoiceList, initialSelection, true);
    }
    if (!caption.empty()) SetText(caption);
    if (listFlags & 0x2)
        for (const auto& spec : Template().controls)
            if (spec.id == kIdChoiceList) SetTabStops(kIdChoiceList, {spec.rect.Width() / 2});
    return true;
}

void CListChoiceDlg::OnOK() {
    // Earlier results are dropped so that a dialog run twice does not collect both choices. Cancel
    // does not come here and leaves them untouched.
    results.clear();
    for (int position : SelectedItems(kIdChoiceList))
        results.push_back((listFlags & 0x1) ? static_cast<int>(ItemData(kIdChoiceList, position)) : position);
    EndDialog(1);
}

// The constructor itself runs the dialog and returns only once it has closed, so creating the
// object is the whole call. Overrides in a class derived from this one would not be reached,
// because that part is not yet constructed. For a time of 0 or less, shown stays false.
CTimedNoticeDlg::CTimedNoticeDlg(platform::Window* parent, int templateId, std::string text, double warningSeconds)
    : CDialog2(TemplateOrEmpty(templateId), nullptr, parent), text_(std::move(text)), seconds_(warningSeconds) {
    if (seconds_ > 0) {
        shown = true;
        DoModal();
    }
}

bool CTimedNoticeDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    SetItemText(kIdNoticeText, text_);
    // The timer counts in milliseconds, so 2.5 seconds become 2500; fractions of a millisecond are
    // cut off.
    SetTimer(500, static_cast<int>(seconds_ * 1000));
    return true;
}

void CTimedNoticeDlg::OnTimer(int id) {
    if (id == 500) OnOK();
}

void CTimedNoticeDlg::OnOK() {
    // The timer, OK and Cancel all end here, so the result is 1 however the notice closes.
    // Stopping the timer first keeps a late tick from ending the dialog a second time.
    KillTimer(500);
    EndDialog(1);
}

}  // namespace ob7
