/*
 * Runs the model library window, which shows the models of one type at a time in a form of
 * controls. The view keeps the current type and a row number, and reads the row as the nth model
 * of that type in library order, so list and library must stay in step. Choosing a type refills
 * the list, which selects the first row, which in turn fills the edits and gives the parameter
 * panel a pointer to the model's values. That pointer must be dropped before models are removed or
 * reloaded. Windows are created, loaded and kept through one shared list of frames.
 */
#include "library_editors/models/model_library_window.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "library_editors/models/library_form.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::ControlKind;
using platform::Rect;

namespace {

constexpr int kLibraryAccelerators = 508;
constexpr int kPromptPane = 2;  // the status bar pane of prompts
constexpr int kCmdPreviousTabStop = 768, kCmdNextTabStop = 769;

// This list owns the frames. Pointers handed out from it are good until the frame is closed and
// the next sweep by ReleaseClosedFrames deletes it.
std::vector<std::unique_ptr<CLBRFrame>>& LibraryFrames() {
    static std::vector<std::unique_ptr<CLBRFrame>> frames;
    return frames;
}

// A closed frame stays in memory until a later call comes here, so closing a window does not
// delete the object whose code is still running.
void ReleaseClosedFrames() {
    auto& frames = LibraryFrames();
    std::erase_if(frames, [](const auto& f) { return !f->IsCreated(); });
}

void ShowPrompt(const std::string& text) {
    if (platform::FrameWindow* main = MainFrameWindow()) main->SetPaneText(kPromptPane, text);
}

// The table is registered on the first call only. Later calls find it by its number.
const platform::AcceleratorTable* LibraryAccelerators() {
    if (!platform::FindAccelerators(kLibraryAccelerators)) {
        using platform::kCtrlDown;
        using platform::kShiftDown;
        platform::RegisterAccelerators(platform::AcceleratorTable(
            kLibraryAccelerators, {{'F', kCtrlDown, kCmdFindModel}, {platform::key::F(3), 0, kCmdFindModelAgain},
                                   {platform::key::kTab, kShiftDown, kCmdPreviousTabStop},
                                   {platform::key::kTab, 0, kCmdNextTabStop}}));
    }
    return platform::FindAccelerators(kLibraryAccelerators);
}

}  // namespace

LibraryLooks NewLibraryLooks;

void SetDefaultLibraryLooks() {
    DefaultFontRecord(NewLibraryLooks.text);
    // Text and background are colour slot numbers, turned into colours through Slot when the form
    // is set up.
    NewLibraryLooks.text.color = 0;
    NewLibraryLooks.background = 15;
}

// The library types are not one unbroken range: 0 to 17 map to themselves, and 18 maps to 32, so
// types 18 to 31 are passed over.
int LibraryModelType(int n) { return n < 18 ? n : n + 14; }

// Without a display name in the string resources, the name in the type table is used.
std::string LibraryTypeName(int modelType) {
    const char* text = FindResString(ModelTypeDisplayNameId(modelType));
    return text ? text : ModelTypeRow(modelType).typeName;
}

// --- The form ---------------------------------------------------------------------------

LibraryForm::LibraryForm(CLBRDraw& view) : Dialog(platform::DialogTemplate{}), view_(view) {
    // The rectangles here are only placeholders, since Layout places the controls once the font
    // size is known.
    platform::DialogTemplate& t = MutableTemplate();
    t.controls = {
        {ControlKind::ComboList, kLbrTypeCombo, "", {0, 0, 40, 120}, platform::kCtlSorted},
        {ControlKind::PushButton, kLbrAdd, "Add", {0, 0, 10, 10}},
        {ControlKind::PushButton, kLbrDelete, "Delete...", {0, 0, 10, 10}},
        {ControlKind::PushButton, kLbrPack, "Pack", {0, 0, 10, 10}},
        {ControlKind::PushButton, kLbrCopy, "Copy...", {0, 0, 10, 10}},
        {ControlKind::PushButton, kLbrMerge, "Merge...", {0, 0, 10, 10}},
        {ControlKind::PushButton, kLbrGoTo, "Go To...", {0, 0, 10, 10}},
        {ControlKind::Static, kLbrNameLabel, "Name", {0, 0, 10, 10}},
        {ControlKind::Static, kLbrMemoLabel, "Memo", {0, 0, 10, 10}},
        {ControlKind::Edit, kLbrMemoEdit, "", {0, 0, 10, 10}},
        {ControlKind::Edit, kLbrNameEdit, "", {0, 0, 10, 10}},
        {ControlKind::Static, kLbrListLabel, "Name List", {0, 0, 10, 10}},
        {ControlKind::ListBox, kLbrNameList, "", {0, 0, 10, 10}},
    };
    OnCommand(kLbrAdd, [this](int) { view_.OnAddModel(); });
    OnCommand(kLbrDelete, [this](int) { view_.OnDeleteModel(); });
    OnCommand(kLbrPack, [this](int) { view_.OnPack(); });
    OnCommand(kLbrCopy, [this](int) { view_.OnCopyModel(); });
    OnCommand(kLbrMerge, [this](int) { view_.OnMerge(); });
    OnCommand(kLbrGoTo, [this](int) { view_.OnGoToParameter(); });
}

bool LibraryForm::OnInitDialog() {
    // A quarter of the base width unit and an eighth of the base height unit are the steps of
    // dialog units, so this rectangle measures one average character of the form's font.
    const Rect cell = MapDialogRect(Rect{0, 0, 4, 8});
    // Widths are counted in wide characters, so that button captions fit.
    charWidth = std::max(1, cell.Width() * 3 / 2);
    lineHeight = std::max(1, cell.Height());
    // With a line height of 13 the name row starts at 28 and an edit is 19 high, the same as the
    // defaults of the fields.
    nameRowY = lineHeight * 22 / 10;
    editHeight = lineHeight * 3 / 2;
    SetEditLimit(kLbrNameEdit, 23);
    SetEditLimit(kLbrMemoEdit, 41);
    for (int n = 0; n < kLibraryTypeCount; ++n) {
        const int type = LibraryModelType(n);
        const int index = AddString(kLbrTypeCombo, LibraryTypeName(type));
        // The selector is sorted by name, so a row number says nothing about the type. The type
        // travels as item data and is read back from there.
        SetItemData(kLbrTypeCombo, index, type);
    }
    // The lists and edits in the window's looks.
    const platform::Font font = CreateFontFromRecord(view_.looks.text);
    for (int id : {kLbrNameList, kLbrNameEdit, kLbrMemoEdit}) {
        SetItemFont(id, font);
        SetItemColors(id, Slot(view_.looks.text.color).colour, Slot(view_.looks.background).colour);
    }
    if (!panel.CreateIn(*this, Rect{0, 0, 100, 100})) return false;
    panel.onModified = [this] { view_.SetModified(1); };
    panel.onPrompt = ShowPrompt;
    return false;
}

void LibraryForm::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    // Set while the view itself changes the controls. Without this test, filling the list or the
    // edits could lead back into the selection methods.
    if (filling) return;
    if (id == kLbrTypeCombo && code == Notify::SelChange) {
        const long long type = DialogControls(*this).ComboGetSelData(kLbrTypeCombo);
        if (type >= 0) view_.SelectModelType(static_cast<int>(type));
    } else if (id == kLbrNameList && code == Notify::SelChange) {
        // The list has already moved its selection, and -1 tells SelectModel to read the row from
        // it.
        view_.SelectModel(-1);
    } else if (id == kLbrNameEdit && code == Notify::KillFocus) {
        view_.OnNameEdited();
    } else if (id == kLbrMemoEdit && code == Notify::KillFocus) {
        view_.OnMemoEdited();
    }
}

void LibraryForm::OnControlHover(int id) {
    // The control's id is also the id of its prompt string. Id 0, with no control under the
    // pointer, clears the prompt.
    const char* text = id ? FindResString(id) : nullptr;
    std::string prompt = text ? text : "";
    // Only the part before the first line break is shown. Without a line break find gives npos,
    // and substr keeps the whole text.
    ShowPrompt(prompt.substr(0, prompt.find('\n')));
}

void LibraryForm::OnSize(int, int) {
    if (IsCreated()) Layout();
}

// The controls in character widths and line heights of the form's font: the type
// selector and the buttons on top, the name and memo below them, the name list on the
// left and the parameter panel right of it.
void LibraryForm::Layout() {
    const Rect client = ClientRect();
    const int cw = charWidth, lh = lineHeight, e = editHeight;
    SetRedraw(false);
    MoveItem(kLbrTypeCombo, Rect{6, 4, 6 + 11 * cw, 4 + e});
    const int buttons[] = {kLbrAdd, kLbrDelete, kLbrPack, kLbrCopy, kLbrMerge, kLbrGoTo};
    // Each button is five character widths wide with one width between them: at a width of 9 the
    // first runs from 108 to 153 and the second starts at 162.
    for (int b = 0; b < 6; ++b) MoveItem(buttons[b], Rect{(6 * b + 12) * cw, 4, (6 * b + 17) * cw, e + 4});
    MoveItem(kLbrNameLabel, Rect{6, nameRowY + 4, 6 + 4 * cw, nameRowY + 4 + lh});
    const int editX = 4 * cw + 6;
    MoveItem(kLbrNameEdit, Rect{editX, nameRowY, editX + 15 * cw, nameRowY + e});
    MoveItem(kLbrMemoLabel, Rect{6, e + nameRowY + 8, 6 + 4 * cw, e + nameRowY + 8 + lh});
    int memoWidth = 41 * cw;
    // The memo edit wants 41 characters but is cut to end inside the window, and never gets a
    // negative width.
    if (editX + memoWidth > client.Width()) memoWidth = std::max(0, client.Width() - editX - 1);
    MoveItem(kLbrMemoEdit, Rect{editX, nameRowY + e + 4, editX + memoWidth, nameRowY + 2 * e + 4});
    const int listLabelY = e + 4 * lh + 6 + (lh / 2);
    MoveItem(kLbrListLabel, Rect{6, listLabelY, 6 + 9 * cw, listLabelY + lh});
    const int top = ListTop();
    const int count = std::max(1, ItemCount(kLbrNameList));
    // The list is as tall as its rows need, but no taller than the window allows and at least one
    // row. With 400 pixels of height, a top of 100 and lines of 13, at most 22 rows fit.
    const int rows = std::max(1, std::min(count, (client.Height() - top - 6) / lh));
    MoveItem(kLbrNameList, Rect{6, top, 6 + 9 * cw, top + lh * rows + 6});
    const int panelX = 6 + 9 * cw + 8;
    const int panelY = e + 4 * lh + 4 + lh / 2;
    // The lower bounds keep the area at least one pixel wide and high when the window is very
    // small.
    const Rect area{panelX, panelY, std::max(panelX + 1, client.Width() - 4), std::max(panelY + 1, client.Height() - 4)};
    if (panel.IsCreated()) {
        // A panel already in place is sent its size directly, so that its OnSize runs even when
        // there is nothing to move.
        if (panel.WindowRect() != area) panel.Place(area);
        else panel.OnSize(area.Width(), area.Height());
    }
    SetRedraw(true);
    Invalidate();
}

// With a line height of 13 and an edit height of 19 this gives 65 + 6 + 19 + 4 + 6 = 100, just
// below the list label, which ends at 96.
int LibraryForm::ListTop() const { return 5 * lineHeight + lineHeight / 2 + editHeight + 4 + lineHeight / 2; }

// --- The view ---------------------------------------------------------------------------

CLBRDraw::CLBRDraw() : form_(std::make_unique<LibraryForm>(*this)) {
    drawType = kDrawModelLibrary;
    OnCommand(kCmdLibraryToText, [this](int) { OnTranslateToText(); });
    OnUpdate(kCmdLibraryToText, [](platform::CommandUI& ui) { ui.Enable(); });
    OnCommand(kCmdFindModel, [this](int) { RunFindModelNameDialog(*this); });
    OnCommand(kCmdFindModelAgain, [this](int) { RunFindModelNameDialog(*this); });
    OnUpdateRange(kCmdFindModelAgain, kCmdFindModelAgain, [](platform::CommandUI& ui) { ui.Enable(); });
    OnUpdate(kCmdFindModel, [](platform::CommandUI& ui) { ui.Enable(); });
    OnCommand(kCmdNextTabStop, [this](int) { MoveFocus(1); });
    OnCommand(kCmdPreviousTabStop, [this](int) { MoveFocus(-1); });
}

// Tab and Shift+Tab: the focus goes round the shown and enabled controls, the selector,
// the buttons, the name, the memo, the name list and then the parameter cells.
void CLBRDraw::MoveFocus(int step) {
    LibraryForm& f = *form_;
    ModelParameterPanel& grid = f.panel;
    // The form and the panel are separate dialogs, so a stop needs the dialog as well as the id.
    struct Stop {
        platform::Dialog* dialog;
        int id;
    };
    std::vector<Stop> stops;
    for (int id : {kLbrTypeCombo, kLbrAdd, kLbrDelete, kLbrPack, kLbrCopy, kLbrMerge, kLbrGoTo, kLbrNameEdit,
                   kLbrMemoEdit, kLbrNameList})
        if (f.IsItemVisible(id) && f.IsItemEnabled(id)) stops.push_back({&f, id});
    for (int c = 0; c < ModelParameterPanel::kCells; ++c)
        if (grid.IsVisible() && grid.IsItemVisible(ModelParameterPanel::kFirstEdit + c))
            stops.push_back({&grid, ModelParameterPanel::kFirstEdit + c});
    if (stops.empty()) return;
    int at = -1;
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i].dialog->FocusedItem() == stops[i].id) at = static_cast<int>(i);
    const int count = static_cast<int>(stops.size());
    // Adding count keeps the sum from going negative before the remainder. With 12 stops, Tab on
    // stop 11 gives 24 % 12 = 0. With no stop focused, Tab goes to the first and Shift+Tab to the
    // last, as (0 - 1 + 12) % 12 = 11.
    const Stop& next = stops[((at < 0 ? (step > 0 ? -1 : 0) : at) + step + count) % count];
    next.dialog->FocusItem(next.id);
    // The range 0 to -1 selects the whole text, so typing replaces it.
    if (next.dialog == &grid || next.id == kLbrNameEdit || next.id == kLbrMemoEdit) next.dialog->SetEditSel(next.id, 0, -1);
}

CLBRDraw::~CLBRDraw() {
    // The form calls back into this view, so it is taken down first, while the view's members
    // still exist.
    form_->Destroy();
    Destroy();
}

bool CLBRDraw::CreateInFrame(CLBRFrame* owner) {
    if (!CDraw::CreateInFrame(owner)) return false;
    flags |= kDrawOpen;
    untitled = 1;  // no file of its own until one is loaded
    // The window's own keys first, then those of every drawing window (Ctrl+S saves).
    SetAccelerators(LibraryAccelerators());
    AddAccelerators(platform::FindAccelerators(kDrawAccelerators));
    // The form has to exist before ResetView, because without it SelectModelType only records the
    // type and index and fills no controls.
    if (!form_->CreateAsChild(*this, ClientRect())) return false;
    ResetView();
    return true;
}

ModelParameterPanel& CLBRDraw::Parameters() { return form_->panel; }

void CLBRDraw::OnSize(int width, int height) {
    // Sizes of zero are ignored, so the form keeps its last layout.
    if (form_->IsCreated() && width > 0 && height > 0) form_->Move(Rect{0, 0, width, height});
}

// Opens on the type with the most models. On a tie the type that comes first wins, as only a
// larger count replaces it, and an empty library opens on type 0.
void CLBRDraw::ResetView() {
    int best = 0, bestCount = 0;
    for (int n = 0; n < kLibraryTypeCount; ++n) {
        const int count = library.CountOfType(LibraryModelType(n));
        if (count > bestCount) best = LibraryModelType(n), bestCount = count;
    }
    SelectModelType(best);
    if (form_->IsCreated()) form_->FocusItem(kLbrTypeCombo);
}

void CLBRDraw::SelectModelType(int modelType) {
    modelType_ = modelType;
    LibraryForm& f = *form_;
    // Without a form there is no list to fill, so only the state that CurrentModel needs is kept:
    // the first model, or -1 for none.
    if (!f.IsCreated()) {
        modelIndex_ = library.CountOfType(modelType) > 0 ? 0 : -1;
        return;
    }
    f.filling = true;
    for (int i = 0; i < f.ItemCount(kLbrTypeCombo); ++i)
        if (f.ItemData(kLbrTypeCombo, i) == modelType) f.SetCurSel(kLbrTypeCombo, i);
    f.filling = false;
    RefillNameList();
}

void CLBRDraw::RefillNameList() {
    LibraryForm& f = *form_;
    if (!f.IsCreated()) return;
    f.filling = true;
    f.SetRedraw(false);
    f.ResetContent(kLbrNameList);
    // Rows are added in library order to an unsorted list, which is what makes row n the nth model
    // of the type for CurrentModel.
    for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m))
        if (m->modelType == modelType_) f.AddString(kLbrNameList, m->name[0] ? m->name : "New");
    f.filling = false;
    // The order matters: the states and the layout depend on the new row count, and the selection
    // comes last. A caller that wants another row must select it after this method returns.
    UpdateControlStates();
    f.Layout();
    SelectModel(f.ItemCount(kLbrNameList) > 0 ? 0 : -1);
    f.SetRedraw(true);
}

void CLBRDraw::UpdateControlStates() {
    LibraryForm& f = *form_;
    const bool any = f.ItemCount(kLbrNameList) > 0;
    for (int id : {kLbrNameList, kLbrNameEdit, kLbrMemoEdit}) f.ShowItem(id, any);
    f.panel.Show(any);
    for (int id : {kLbrDelete, kLbrCopy, kLbrGoTo}) f.EnableItem(id, any);
    // Pack works on the whole library, so it depends on the models of all types, while the other
    // buttons follow the current type.
    f.EnableItem(kLbrPack, library.Count() > 0);
}

// Takes a row to select, or a negative number to accept the row already selected in the list.
void CLBRDraw::SelectModel(int n) {
    LibraryForm& f = *form_;
    if (!f.IsCreated()) return;
    f.filling = true;
    if (n >= 0) f.SetCurSel(kLbrNameList, n);
    else n = f.CurSel(kLbrNameList);
    f.filling = false;
    modelIndex_ = n;
    LibraryModel* m = CurrentModel();
    f.filling = true;
    f.SetItemText(kLbrNameEdit, m ? m->name : "");
    f.SetItemText(kLbrMemoEdit, m ? m->memo : "");
    f.filling = false;
    // The panel gets the address of the model's own values, not a copy. ReleaseShownValues has to
    // run before that model is deleted.
    if (m) f.panel.ShowValues(m->modelType, reinterpret_cast<ModelValueSlot*>(m->values));
    else f.panel.ShowValues(modelType_, nullptr);
}

LibraryModel* CLBRDraw::CurrentModel() const {
    return modelIndex_ >= 0 ? library.FindNth(modelType_, modelIndex_) : nullptr;
}

// Searches the rows as shown, so a nameless model is found as "New". The search starts at the
// first row each time, so repeating it gives the same model again.
bool CLBRDraw::SelectModelName(const std::string& text, bool wildcards) {
    LibraryForm& f = *form_;
    const int count = f.ItemCount(kLbrNameList);
    for (int i = 0; i < count; ++i) {
        const std::string line = f.ItemString(kLbrNameList, i);
        const bool hit = wildcards ? WildcardMatchNoCase(text.c_str(), line.c_str()) == 0
                                   : strcasecmp(text.c_str(), line.c_str()) == 0;
        if (hit) {
            SelectModel(i);
            return true;
        }
    }
    return false;
}

bool CLBRDraw::SelectModelAnyType(const std::string& pattern) {
    if (SelectModelName(pattern, true)) return true;
    for (int n = 0; n < kLibraryTypeCount; ++n) {
        const int type = LibraryModelType(n);
        // The type is tested in the library first, so the window changes type only when there is a
        // match to show. Nameless models count as "New" here as well, in line with the list.
        if (!FindModelMatching(pattern, type)) continue;
        if (ioFrame) ioFrame->BringToFront();
        SelectModelType(type);
        return SelectModelName(pattern, true);
    }
    return false;
}

namespace {
std::string ModelNameKey(const std::string& text) {
    std::string key = Trimmed(text);
    // A text longer than a name can be gives an empty key instead of a cut one, which could match
    // the wrong model.
    return key.size() > 23 ? std::string() : key;
}
}  // namespace

LibraryModel* CLBRDraw::FindModelExact(const std::string& text, int modelType) const {
    const std::string key = ModelNameKey(text);
    // An empty key from a text that was not empty means blanks only or too long, and finds
    // nothing. An empty text goes on and finds the first nameless model of the type.
    if (key.empty() && !text.empty()) return nullptr;
    for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m))
        if (m->modelType == modelType && strcasecmp(m->name, key.c_str()) == 0) return m;
    return nullptr;
}

LibraryModel* CLBRDraw::FindModelMatching(const std::string& pattern, int modelType) const {
    const std::string key = ModelNameKey(pattern);
    if (key.empty()) return nullptr;
    for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m))
        if (m->modelType == modelType && WildcardMatchNoCase(key.c_str(), m->name[0] ? m->name : "New") == 0) return m;
    return nullptr;
}

// Commits before detaching, because a value still being typed needs the model's values to be
// written to.
void CLBRDraw::ReleaseShownValues() {
    CommitEdits();
    if (form_->IsCreated()) form_->panel.ShowValues(modelType_, nullptr);
}

void CLBRDraw::CommitEdits() {
    LibraryForm& f = *form_;
    if (!f.IsCreated()) return;
    // An edit stores its text when it loses the focus, so only the control that has the focus now
    // can hold text not yet stored.
    const int focused = f.FocusedItem();
    if (focused == kLbrNameEdit) OnNameEdited();
    else if (focused == kLbrMemoEdit) OnMemoEdited();
    f.panel.CommitFocused();
}

int CLBRDraw::LoadFile(const std::string& path) {
    ReleaseShownValues();
    if (IsCreated()) SetCursor(platform::Cursor::Wait);
    const int code = library.Load(path.c_str(), true);
    if (IsCreated()) SetCursor(platform::Cursor::Arrow);
    // Cleared after the load, since the commit in ReleaseShownValues may have set it for the old
    // contents.
    modified = 0;
    if (code == 0) {
        untitled = 0;
        ResetView();
    }
    return code;
}

int CLBRDraw::SaveToFile(const std::string& path) {
    // Text still in a focused edit has to reach the library before it is written.
    CommitEdits();
    const int code = library.Save(path.c_str());
    if (code == 0) modified = 0;
    if (ioFrame) ioFrame->SetTitle(path);
    return code;
}

CIODraw* CLBRDraw::Revert() {
    // The frame title serves as the path of the document, and is read before anything can close
    // the frame.
    const std::string path = GetFrameTitle();
    ReleaseShownValues();
    library.Clear();
    if (LoadFile(path) != 0) {
        if (ioFrame) ioFrame->Close();
        // Null tells the caller that the view could not be loaded again and its frame was told to
        // close.
        return nullptr;
    }
    if (Shell.batchMode == 0) AddRecentFile(path);
    if (ioFrame) ioFrame->MatchTopFramePlacement();
    return this;
}

// --- Frames -----------------------------------------------------------------------------

CLBRFrame::CLBRFrame() {
    kind = kDrawModelLibrary;
    draw = &view;
    // The view is a member of the frame, so both pointers back to it stay valid as long as the
    // view exists.
    view.frame = this;
    view.ioFrame = this;
}

CLBRFrame* CreateLibraryFrame(const std::string& title) {
    platform::FrameWindow* main = MainFrameWindow();
    if (!main) return nullptr;
    ReleaseClosedFrames();
    auto frame = std::make_unique<CLBRFrame>();
    // On failure the unique_ptr deletes the half-made frame, which has not yet entered the list.
    if (!frame->CreateChildFrame(*main, "lbr", title) || !frame->view.CreateInFrame(frame.get())) return nullptr;
    LibraryFrames().push_back(std::move(frame));
    return LibraryFrames().back().get();
}

CLBRFrame* OpenLibraryWindow(const std::string& name) {
    std::string path;
    int code = 0;
    // A file that is already open is not loaded twice. The cast gives null if the window found is
    // not a library window.
    if (CIOFrame* open = LocateDocumentToOpen(path, name, 0, kDrawModelLibrary, code))
        return dynamic_cast<CLBRFrame*>(open);
    if (code) return nullptr;
    CLBRFrame* frame = CreateLibraryFrame(path);
    if (!frame) {
        ReportMessage("PE", MainFrameWindow(), kMsgInsufficientMemory);
        return nullptr;
    }
    if (frame->view.LoadFile(path) != 0) {
        // The frame is destroyed first because the sweep deletes only frames that no longer have a
        // window. The pointer must not be used after it.
        frame->Destroy();
        ReleaseClosedFrames();
        return nullptr;
    }
    if (Shell.batchMode == 0) AddRecentFile(path);
    frame->MatchTopFramePlacement();
    frame->Activate();
    return frame;
}

}  // namespace ob7
