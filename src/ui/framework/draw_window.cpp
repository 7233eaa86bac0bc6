/*
 * Implements the behaviour that drawing windows share and the MDI frame around such a window. The
 * CDraw constructor binds command ids to handlers, which mostly call virtual functions that
 * derived views fill in, while the update handlers decide availability from the view's type and
 * flags and from the global Shell state. A view and its frame hold plain pointers to each other,
 * so each destructor clears the other's pointer. A view's frame pointer has to be set before
 * CreateInFrame, which is where the view enters ViewList; frame lookup, session end and memory
 * release all walk that list. Undo is a vector with a current index, and edits open their entry
 * before they change anything.
 */
#include "ui/framework/draw_window.h"
#include "ui/framework/print_layout.h"

#include "ui/framework/dialogs.h"

#include <algorithm>
#include <cstdio>

#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/safe_save.h"
#include "platform/draw_context.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/title_block.h"
#include "ui/framework/txt_edit.h"

namespace ob7 {

using platform::CommandUI;
using platform::Rect;

// One instance for the whole program. The update handlers below read it afresh on each call, so a
// change in analysis or run state shows at the next command update without any notification.
ShellState Shell;

namespace {

// Types whose mode commands go grey while the window has no graphs. Other analysis types, such as
// kDrawWatch, are not in the list and fall through to the tool button test in UpdateModeCommand.
bool IsPlotType(int type) {
    return type == kDraw2DPlot || type == kDrawHistogram || type == kDraw3DPlot || type == kDrawFilterPlot ||
           type == kDrawCharacteristic || type == kDrawPerformance;
}

// The modes that tick the Graphics command. They are the same eight tools that FillGraphicsMenu
// offers, so a new tool has to go into both places; otherwise it could be chosen without Graphics
// showing as checked.
bool IsDrawingTool(int mode) {
    switch (mode) {
    case kModeLine: case kModeEllipse: case kModeRectangle: case kModeDiamond: case kModeArc: case kModePie:
    case kModePicture: case kModePolygon: return true;
    default: return false;
    }
}

// Modes left to the derived views' own maps.
bool IsViewMode(int id) {
    // 17566 and 17577 have no enumerator in EditMode but lie between kFirstMode and kLastMode, so
    // the range handler bound in the constructor receives them as well.
    return id == 17566 || id == kModeScale || id == kModeCursor || id == 17577 || id == kModeHorizontalTag ||
           id == kModeVerticalTag || id == kModePointTag;
}

}  // namespace

// Null when there is no application yet and also when its main window is missing or of another
// class, so callers test the result before using it.
platform::FrameWindow* MainFrameWindow() {
    platform::Application* app = platform::Application::Instance();
    return app ? dynamic_cast<platform::FrameWindow*>(app->MainWindow()) : nullptr;
}

void RegisterDrawAccelerators() {
    // Each CDraw constructor calls this; finding the table already present makes the repeated
    // calls do nothing.
    if (platform::FindAccelerators(kDrawAccelerators)) return;
    using namespace platform;
    RegisterAccelerators(AcceleratorTable(kDrawAccelerators, {
        {'P', kCtrlDown, kCmdPrint},
        {'S', kCtrlDown, kCmdSave},
        {key::kAdd, kCtrlDown, kCmdZoomIn},
        {key::kSubtract, kCtrlDown, kCmdZoomOut},
        {key::F(10), 0, kCmdProperties},
        {key::F(1), kAltDown, kCmdContextHelp},
        // The edit modes, as the Mode menu prints them.
        {'E', kCtrlDown, kModeSelect},
        {'D', kCtrlDown, kModeComponent},
        {'T', kCtrlDown, kModeText},
        {'W', kCtrlDown, kModeOrthoWire},
        {'I', kCtrlDown, kModeInfo},
        {'H', kCtrlDown, kModeComponentHelp},
    }));
}

// The pointers do not own the views. A view is taken out in OnDestroy, in ~CDraw and in
// UnlinkDraw, and removing one that is already gone changes nothing, so these may run in whatever
// order a window is torn down.
std::vector<CDraw*>& ViewList() {
    static std::vector<CDraw*> list;
    return list;
}

// Expects r to hold a real rectangle with left <= right and top <= bottom, since the else branches
// assume that a point cannot lie beyond both sides. An all-zero r is not treated as empty:
// extended by {10, 10, 20, 20} it becomes {0, 0, 20, 20}, so start from the first rectangle
// instead.
void ExtendBounds(Rect& r, const Rect& other) {
    for (platform::Point p : {platform::Point{other.left, other.top}, platform::Point{other.right, other.bottom}}) {
        if (p.x < r.left) r.left = p.x;
        else if (p.x > r.right) r.right = p.x;
        if (p.y < r.top) r.top = p.y;
        else if (p.y > r.bottom) r.bottom = p.y;
    }
}

// Defined here and not in the header because textRecord is a unique_ptr to a type the header only
// declares; destroying it needs the complete type.
UndoEntry::UndoEntry() = default;
UndoEntry::~UndoEntry() = default;

// ---------------------------------------------------------------------------------
// CDraw

CDraw::CDraw() {
    // Registration has to come before the lookup on the next line, or the first window made would
    // find no table.
    RegisterDrawAccelerators();
    SetAccelerators(platform::FindAccelerators(kDrawAccelerators));
    DefaultFontRecord(windowFont);
    DefaultFontRecord(objectFont);

    // A value being edited in place is written first, as its own step: undone, the step
    // would take its part out of the drawing while the edit still writes to it.
    OnCommand(kCmdUndo, [this](int) {
        CommitInPlaceEdit();
        UndoStep();
    });
    OnUpdate(kCmdUndo, [this](CommandUI& ui) { UpdateUndo(ui, false); });
    OnCommand(kCmdRedo, [this](int) {
        CommitInPlaceEdit();
        RedoStep();
    });
    OnUpdate(kCmdRedo, [this](CommandUI& ui) { UpdateUndo(ui, true); });
    OnCommand(kCmdCut, [this](int) { Cut(1); });
    OnCommand(kCmdCopy, [this](int) { Copy(); });
    OnCommand(kCmdPaste, [this](int) { Paste(); });
    OnCommand(kCmdClear, [this](int) { Clear(); });
    for (int id : {kCmdCut, kCmdCopy, kCmdPaste, kCmdClear})
        OnUpdate(id, [this](CommandUI& ui) { ui.Enable(EditEnabled(ui.Id())); });
    OnCommand(kCmdSelectAll, [this](int) { SelectAll(); });
    OnUpdate(kCmdSelectAll, [this](CommandUI& ui) { ui.Enable(SelectAllEnabled()); });
    OnCommand(kCmdPrint, [this](int) { Print(); });
    OnUpdate(kCmdPrint, [this](CommandUI& ui) {
        // A run blocks printing unless it is paused or is a dynamic DC run. The preview command
        // below applies the same rule.
        bool runRule = !Shell.runInProgress || Shell.runPaused || Shell.dynamicDC;
        ui.Enable(drawType != kDrawModelLibrary && !Shell.digitalPathDialogOpen && runRule);
    });
    // During an analysis the windows share one sheet: the print layout.
    OnCommand(kCmdPrintPreview, [this](int) {
        const Rect shown = ClientRect();
        // Has to stay a named local: it lives until the handler returns and so spans the preview
        // call, where a temporary would be destroyed before it.
        WindowPrintOrientation orientation({shown.Width(), shown.Height()});
        ShowPrinterPreview(this);
    });
    OnUpdate(kCmdPrintPreview, [this](CommandUI& ui) {
        bool runRule = !Shell.runInProgress || Shell.runPaused || Shell.dynamicDC;
        ui.Enable((flags & kDrawPreviewable) && !Shell.digitalPathDialogOpen && runRule);
    });
    OnCommand(kCmdToFront, [this](int) { Arrange(2); });
    OnCommand(kCmdToBack, [this](int) { Arrange(1); });
    OnUpdateRange(kCmdToFront, kCmdToBack, [this](CommandUI& ui) {
        int mask = ArrangeMask();
        ui.Enable(mask != 0 && CountSelected(mask) != 0);
    });
    // The bitmap is of the window repainted at once without selection marks, which come
    // back afterwards.
    const auto copyBitmap = [this](const platform::Rect& box) {
        {
            // The inner block ends this object's life before the last Invalidate, so the repaint
            // that follows runs with the restored flags.
            UnselectedPainting unselected(*this);
            Invalidate();
            CopyWindowBitmapToClipboard(*this, box);
        }
        Invalidate();
    };
    // copyBitmap is captured by copy, because the handlers outlive the constructor and its locals.
    OnCommand(kCmdCopySelectBoxBmp, [this, copyBitmap](int) { copyBitmap(SelectionBoxPixels()); });
    OnUpdate(kCmdCopySelectBoxBmp, [this](CommandUI& ui) { ui.Enable(HasSelectionBox()); });
    OnCommand(kCmdCopyVisibleBmp, [copyBitmap](int) { copyBitmap(platform::Rect{}); });
    OnUpdate(kCmdCopyVisibleBmp, [](CommandUI& ui) { ui.Enable(true); });
    // Both picture commands get the same handler and put the same recorded picture on the
    // clipboard.
    for (int id : {kCmdCopyPicture, kCmdCopyEnhancedPicture})
        OnCommand(id, [this](int) {
            platform::clipboard::Clear();
            platform::clipboard::SetPicture(RecordPicture());
        });
    OnCommand(kCmdSavePicture, [this](int) {
        platform::FileDialogOptions options;
        options.title = "Save Picture";
        options.filters = {{"Picture", "*.pic"}};
        options.defaultExtension = "pic";
        std::string path = platform::RunSaveFileDialog(this, options);
        // An empty path means that no file was chosen: nothing is written and no message appears.
        if (!path.empty() && !SavePictureFile(path)) {
            SetPendingMessageText(path.c_str());
            ReportMessage("PE", this, kMsgWriteError, path.c_str());
        }
    });
    // The range runs from 17221 to 17223 and so takes in kCmdSavePicture (17222): all three
    // picture commands share this rule, and none is available while text has the focus.
    OnUpdateRange(kCmdCopyPicture, kCmdCopyEnhancedPicture, [this](CommandUI& ui) {
        bool kind = drawType == kDrawSchematic || drawType == kDraw2DPlot || drawType == kDrawHistogram ||
                    drawType == kDraw3DPlot || drawType == kDrawPerformance;
        ui.Enable(kind && !IsTextFocus());
    });
    OnCommand(kCmdProperties, [this](int) { Properties(); });
    OnUpdate(kCmdProperties, [this](CommandUI& ui) { OnUpdateProperties(ui); });
    OnCommand(kCmdToggleLastMode, [this](int) { ToggleLastMode(); });
    OnCommandRange(kFirstMode, kLastMode, [this](int id) { OnModeCommand(id); });
    OnUpdateRange(kFirstMode, kLastMode, [this](CommandUI& ui) { UpdateModeCommand(ui); });
}

// Works with SetMode, which stores the mode being left. From kModeOrthoWire the first call goes to
// Select and stores the wire mode in previousMode, and the second call brings it back.
// previousMode is 0 until some other mode has been left, and then Select stays.
void CDraw::ToggleLastMode() {
    if (currentMode == kModeSelect) SetMode(previousMode ? previousMode : kModeSelect);
    else SetMode(kModeSelect);
}

CDraw::~CDraw() {
    auto& list = ViewList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The frame may have been given another view by now, so its pointer is cleared only if it
    // still points here.
    if (frame && frame->draw == this) frame->draw = nullptr;
}

// A closed window's object may outlive its window for a while (its frame is reclaimed
// when the next one opens); the list holds open windows only.
void CDraw::OnDestroy() {
    auto& list = ViewList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

namespace {
// The hooks the shell installs sit in function-local statics, made on first use, so a setter works
// even during static initialisation. An empty function means not installed, and the code that
// calls a hook tests for that first.
ToolBarTableSource& TheToolBarTables() {
    static ToolBarTableSource source;
    return source;
}
}  // namespace

void SetToolBarTableSource(ToolBarTableSource source) { TheToolBarTables() = std::move(source); }

namespace {
std::function<void()>& TheModeIndicator() {
    static std::function<void()> refresh;
    return refresh;
}
}  // namespace

void SetModeIndicatorRefresh(std::function<void()> refresh) { TheModeIndicator() = std::move(refresh); }

void RefreshModeIndicator() {
    if (TheModeIndicator()) TheModeIndicator()();
}

namespace {
DrawToolBarMaker& TheToolBarMaker() {
    static DrawToolBarMaker maker;
    return maker;
}
}  // namespace

void SetDrawToolBarMaker(DrawToolBarMaker maker) { TheToolBarMaker() = std::move(maker); }

namespace {
WindowToolBarPageMaker& ThePageMaker() {
    static WindowToolBarPageMaker maker;
    return maker;
}
}  // namespace

void SetWindowToolBarPageMaker(WindowToolBarPageMaker maker) { ThePageMaker() = std::move(maker); }

std::unique_ptr<CPropertyPage2> MakeWindowToolBarPage(CDraw& view) {
    return ThePageMaker() ? ThePageMaker()(view) : nullptr;
}

bool CDraw::InitMainToolBar() {
    std::vector<int> commands;
    // Stays true when the table source leaves it alone, which puts the bar along the top. Both
    // results are collected in locals so that a failed lookup leaves the view's own buttons and
    // side untouched.
    bool top = true;
    if (!TheToolBarTables() || !TheToolBarTables()(drawType, commands, top)) return false;
    toolButtons = std::move(commands);
    toolBarTop = top;
    return true;
}

// The caller sets frame beforehand; a view without one is embedded and stays out of ViewList. The
// tool bar is made before the view's own window, and a bar whose buttons fail to load is discarded
// and ends the creation with false.
bool CDraw::CreateInFrame(platform::Window* parent) {
    parentWindow = parent;
    if (frame && std::find(ViewList().begin(), ViewList().end(), this) == ViewList().end())
        ViewList().push_back(this);
    // A button list filled in before the call is kept; the defaults of the type are used just for
    // an empty one.
    if (toolButtons.empty()) InitMainToolBar();
    if (drawType != kDrawThumbnail && TheToolBarMaker() && !mainToolBar) {
        mainToolBar = TheToolBarMaker()(*this);
        if (mainToolBar && !mainToolBar->LoadButtons(parent)) {
            mainToolBar.reset();
            return false;
        }
    }
    Rect area = parent ? parent->ClientRect() : Rect{};
    if (!Create(parent, area, platform::kVisible, kDrawChildId)) return false;
    // With an MDI child as parent the view also becomes that frame's view; other parents just
    // contain the window.
    if (auto* child = dynamic_cast<platform::MdiChildFrame*>(parent)) child->SetView(this);
    return true;
}

void CDraw::SetMode(int mode) {
    // Select is not stored, so previousMode keeps the last real tool. Going from wire to Select to
    // text leaves the wire mode there, and it changes to text only when text mode is left.
    if (mode != currentMode && currentMode != kModeSelect) previousMode = currentMode;
    // True when cursor mode is either entered or left, but not when the mode stays the same.
    bool cursorSwitch = (mode == kModeCursor) != (currentMode == kModeCursor);
    if (cursorSwitch && GetTopDraw() == this) {
        // Cursor mode paints differently: repaint at once.
        currentMode = mode;
        // currentMode has already been set above because Update paints within the call, and that
        // paint must see the new mode.
        if (IsCreated()) {
            Invalidate();
            Update();
        }
    }
    currentMode = mode;
    RefreshModeIndicator();
}

void CDraw::OnModeCommand(int id) {
    // Graphics is a pop-up and not a mode. The tool picked there comes back through ExecuteCommand
    // with its own id and reaches SetMode below.
    if (id == kModeGraphics) {
        ShowGraphicsMenu();
        return;
    }
    if (IsViewMode(id)) return;
    SetMode(id);
}

// The first matching case decides: an open digital path dialog, then analysis on a schematic or
// text window, then a run, then a plot without graphs. Only when none applies does the window's
// own button list count, so a mode with no button is disabled.
void CDraw::UpdateModeCommand(CommandUI& ui) {
    int id = ui.Id();
    bool greyed = false;
    bool enabled;
    if (Shell.digitalPathDialogOpen) {
        enabled = false;
    } else if ((drawType == kDrawSchematic || drawType == kDrawText) && AnalysisActive()) {
        // Outside dynamic DC just Select and Component Help remain. In a schematic under dynamic
        // DC the other modes stay available too, except the three that the next line takes away.
        enabled = (drawType == kDrawSchematic && Shell.dynamicDC) || id == kModeSelect || id == kModeComponentHelp;
        if (id == kModeInfo || id == kModePointToEnd || id == kModePointToPoint) enabled = false;
    } else if (RunActive()) {
        enabled = false;
    } else if (IsPlotType(drawType) && !HasGraphs() && id != kModeSelect) {
        enabled = false;
        greyed = true;
    } else {
        enabled = std::find(toolButtons.begin(), toolButtons.end(), id) != toolButtons.end();
    }
    // A submenu heading ignores the result above, so the menu can still be opened during a run. It
    // is disabled only for a model library window or a plot that has no graphs.
    if (ui.isSubMenu) enabled = !(drawType == kDrawModelLibrary || greyed);
    ui.Enable(enabled);
    if (id == kModeGraphics) ui.SetCheck(IsDrawingTool(currentMode) ? 1 : 0);
    else ui.SetCheck(id == currentMode ? 1 : 0);
}

void CDraw::FillGraphicsMenu(platform::Menu& menu) const {
    static constexpr struct { int id; const char* text; } kTools[] = {
        {kModeLine, "&Line"}, {kModeEllipse, "&Ellipse"}, {kModeRectangle, "&Rectangle"},
        {kModeDiamond, "&Diamond"}, {kModeArc, "&Arc"}, {kModePie, "&Pie"}, {kModePicture, "Pic&ture"},
        {kModePolygon, "Poly&gon"}};
    for (int id : toolButtons)
        for (const auto& tool : kTools)
            if (tool.id == id) menu.Append(tool.id, tool.text);
}

// Returns the chosen command id, or 0 when the bar has no Graphics button, the window does not
// exist or the menu is dismissed. The chosen command has already been executed by the time this
// returns.
int CDraw::ShowGraphicsMenu() {
    if (std::find(toolButtons.begin(), toolButtons.end(), kModeGraphics) == toolButtons.end()) return 0;
    platform::Menu menu;
    FillGraphicsMenu(menu);
    if (!IsCreated()) return 0;
    // At the lower-left corner of the Graphics button, below the button the user pressed.
    platform::Point at = ClientToScreen(platform::Point{0, 0});
    if (mainToolBar && mainToolBar->IsCreated())
        if (const platform::Rect button = mainToolBar->ButtonRect(kModeGraphics); !button.IsEmpty())
            at = mainToolBar->ClientToScreen(platform::Point{button.left, button.bottom});
    int chosen = TrackPopupMenu(menu, at);
    if (chosen) ExecuteCommand(chosen);
    return chosen;
}

void CDraw::OnUpdateProperties(CommandUI& ui) {
    // Only a submenu heading is enabled here. For the plain command the state is left as it was,
    // for views that override this to decide.
    if (ui.isSubMenu) ui.Enable(true);
}

void CDraw::OnKeyDown(const platform::KeyEvent& event) {
    if (event.key == platform::key::kEscape) SetMode(kModeSelect);
}

void CDraw::OnMouse(const platform::MouseEvent& event) {
    if (event.action == platform::MouseAction::RightUp) {
        // Capture ends only when neither button is still held, so releasing the right button
        // during a left-button drag does not take the mouse away from that drag.
        if (!(event.flags & (platform::kLeftButton | platform::kRightButton))) ReleaseCapture();
    }
}

// RecordPicture also calls this with the context of a picture, so the drawing has to go through dc
// and must not assume the screen.
void CDraw::OnEraseBackground(platform::DrawContext& dc) {
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    dc.FillRect(ClientRect(), SlotBrush(context, GetBackgroundColor(context)));
}

// --- Undo ---------------------------------------------------------------------------

UndoEntry* CDraw::CurrentUndo() const { return current_ >= 0 ? undo_[current_].get() : nullptr; }

// Entries up to current_ can be undone, and those after it redone. With three entries and one of
// them undone, current_ is 1 and this returns undo_[2].
UndoEntry* CDraw::RedoEntry() const {
    int next = current_ + 1;
    return next < static_cast<int>(undo_.size()) ? undo_[next].get() : nullptr;
}

// Returns null while undoLock is set or before the window exists, so callers test the result. The
// list owns the entry: the pointer is good only until the entry is dropped, which the next edit
// may do.
UndoEntry* CDraw::BeginUndo(int kind, const std::string& label) {
    if (undoLock || !IsCreated()) return nullptr;
    // A new edit drops what could be redone, and the oldest steps beyond the view's depth.
    undo_.erase(undo_.begin() + (current_ + 1), undo_.end());
    // At least 1, because with a depth of 0 the loop below would go on to erase from an empty
    // list. With a depth of 3 and three entries the oldest goes, and the new one makes three
    // again.
    const int depth = std::max(1, UndoDepth());
    while (static_cast<int>(undo_.size()) >= depth) undo_.erase(undo_.begin());
    auto entry = NewUndoEntry();
    entry->kind = kind;
    entry->label = label;
    undo_.push_back(std::move(entry));
    current_ = static_cast<int>(undo_.size()) - 1;
    return undo_.back().get();
}

UndoEntry* CDraw::BeginEditUndo(const std::string& label) {
    if (undoLock) return nullptr;
    UndoEntry* entry = BeginUndo(kUndoEditState, label);
    if (entry) entry->rect = selectionBox;
    return entry;
}

// Exchanges the saved box with the present one, so the same call serves undo and redo. It works on
// CurrentUndo, which is why UndoStep calls it before lowering current_ and RedoStep after raising
// it.
void CDraw::RestoreEditState() {
    UndoEntry* entry = CurrentUndo();
    if (!entry) return;
    OnDocumentChanged();
    std::swap(selectionBox, entry->rect);
    Refresh(66616);
}

// An entry of kind 0 cannot be undone and stops the step. A kind that none of the branches knows
// still moves the index, since such kinds belong to the derived views.
void CDraw::UndoStep() {
    UndoEntry* entry = CurrentUndo();
    if (!entry || entry->kind == 0) return;
    if (entry->kind == kUndoEditState) RestoreEditState();
    else if (entry->kind == kUndoOneObject) SwapObjectWithUndo(entry->object);
    else if (entry->kind == kUndoTextChange && TextEditor()) TextEditor()->UndoOrBeep();
    --current_;
    CloseTextStepBeforeRedo();
}

void CDraw::RedoStep() {
    UndoEntry* entry = RedoEntry();
    if (!entry || entry->kind == 0) return;
    // Raised first so that the entry being redone is the current one while it is applied, the
    // reverse of the order in UndoStep.
    ++current_;
    if (entry->kind == kUndoEditState) RestoreEditState();
    else if (entry->kind == kUndoOneObject) SwapObjectWithUndo(entry->object);
    else if (entry->kind == kUndoTextChange && TextEditor()) TextEditor()->UndoOrBeep();
    CloseTextStepBeforeRedo();
}

void CDraw::CloseTextStepBeforeRedo() {
    // Typing that joined the step before the undone ones would leave them redoable over
    // the new text; closed, the next change opens a step of its own, which drops them.
    if (CTxtEdit* editor = TextEditor(); editor && RedoEntry()) editor->CloseUndoEntry();
}

// Without undoFirst the change stays in the drawing and just its entry goes: with current_ at 1
// the index becomes 0 and undo_[1] is erased. Nothing happens under undoLock or when there is no
// current entry.
void CDraw::DropCurrentUndo(bool undoFirst) {
    if (undoLock || current_ < 0) return;
    if (undoFirst) UndoStep();
    else --current_;
    undo_.erase(undo_.begin() + (current_ + 1));
}

void CDraw::ClearUndoList() {
    undo_.clear();
    current_ = -1;
}

void CDraw::ReleaseUndoMemory() {
    if (undo_.size() <= 2 || current_ < 0) {
        ClearUndoList();
        return;
    }
    // The step Undo takes next stays: the older ones could no longer follow it, and what
    // could be redone goes too.
    std::unique_ptr<UndoEntry> kept = std::move(undo_[static_cast<size_t>(current_)]);
    undo_.clear();
    undo_.push_back(std::move(kept));
    current_ = 0;
}

void ReleaseUndoLists() {
    for (CDraw* view : ViewList()) view->ReleaseUndoMemory();
}

void CDraw::UpdateUndo(CommandUI& ui, bool redo) {
    UndoEntry* entry = redo ? RedoEntry() : CurrentUndo();
    bool enabled = entry && entry->kind != 0;
    // While the active circuit is being analysed its history is frozen, whatever the list holds.
    if (IsActiveCircuitView() && AnalysisActive()) enabled = false;
    if ((flags & kDrawObjectMode) && !HasGraphs()) enabled = false;
    char text[100];
    if (enabled)
        std::snprintf(text, sizeof text, redo ? "&Redo %s\tCtrl+Y" : "&Undo %s\tCtrl+Z", entry->label.c_str());
    else
        std::snprintf(text, sizeof text, "%s", redo ? "Can't Redo\tCtrl+Y" : "Can't Undo\tCtrl+Z");
    ui.Enable(enabled);
    ui.SetText(text);
}

// --- Selection ------------------------------------------------------------------------

int CDraw::ClearSelection() {
    // 11 is the bits 1, 2 and 8, so for a schematic it covers more than the mask 3 used by the
    // Edit and arrange commands.
    int mask = drawType == kDrawSchematic ? 11 : 4;
    bool any = HasSelectionBox() || CountSelected(mask) > 0;
    if (!any) return 0;
    // The highlights are erased while the box and the selected bits are still set, because they
    // tell the repaint what to erase. Only afterwards are both cleared; the other order would
    // leave old marks on the screen.
    paintMode = 4;
    Refresh(BlockSelectOn() ? 8712 : 41480);
    paintMode = 0;
    // All -1 is the state without a box, which HasSelectionBox tests through left and right.
    selectionBox = Rect{-1, -1, -1, -1};
    SetSelection(mask, 0);
    return 1;
}

void CDraw::SetAllSelected(int select) {
    int mask = drawType == kDrawSchematic ? 11 : 4;
    if (select) {
        paintMode = 0;
        SetSelection(mask, 1);
        Refresh(536);
    } else if (ClearSelection()) {
        Refresh(24);
    }
}

void CDraw::RefreshAll() {
    paintMode = 0;
    Refresh(9752);
}

// The two cases are opposites: a schematic can be arranged only outside an analysis, an object
// window only during one. 0 tells Arrange and the update handler that the commands do not apply.
int CDraw::ArrangeMask() const {
    if (drawType == kDrawSchematic && !AnalysisActive()) return 3;
    if ((flags & kDrawObjectMode) && AnalysisActive()) return 4;
    return 0;
}

void CDraw::Arrange(int where) {
    int mask = ArrangeMask();
    // With no object or more than one selected, this returns before an undo entry is opened, so no
    // empty step is left behind.
    if (!mask || CountSelected(mask) != 1) return;
    // Opened before the order changes, so that a derived view can save the state to go back to.
    BeginEditUndo(where == 2 ? "To Front" : "To Back");
    ArrangeSelected(where);
    OnDocumentChanged();
    Refresh(1048);
}

// Text comes first: when an editor has the focus its own selection and read-only state decide, and
// the drawing's objects are looked at only otherwise. Paste follows the same split, needing text
// on the system clipboard for an editor and objects on the internal one for a drawing.
bool CDraw::EditEnabled(int command) {
    bool analysisOnThis = IsActiveCircuitView() && AnalysisActive();
    // Only Copy gets past this during an analysis of the active circuit, and for a schematic it
    // succeeds only through an editor with the focus, since the object branch below refuses a
    // schematic under analysis.
    if (analysisOnThis && command != kCmdCopy) return false;
    if (CTxtEdit* editor = TextEditor(); editor && IsTextFocus()) {
        if (command == kCmdPaste) return !editor->IsReadOnly() && platform::clipboard::HasText();
        int start, end;
        editor->GetSel(start, end);
        if (start == end) return false;
        // A read-only editor still allows Copy, but not Cut or Clear.
        return command == kCmdCopy || !editor->IsReadOnly();
    }
    int mask;
    if (drawType == kDrawSchematic) {
        if (AnalysisActive()) return false;
        mask = 3;
    } else if ((flags & kDrawObjectMode) && HasGraphs()) {
        mask = 4;
    } else {
        return false;
    }
    if (command == kCmdPaste) return InternalClipboardHasObjects();
    return CountSelected(mask) > 0;
}

bool CDraw::SelectAllEnabled() {
    if (CTxtEdit* editor = TextEditor(); editor && IsTextFocus()) {
        // A read-only editor answers false even if it holds text. In an editable one a single
        // empty line counts as nothing to select.
        if (editor->IsReadOnly()) return false;
        return editor->GetTextLength() > 9 || editor->GetLineCount() > 1 || editor->LineLength(0) > 0;
    }
    if (drawType == kDrawSchematic) return !AnalysisActive() && ObjectCount() > 0;
    if ((flags & kDrawObjectMode) && HasGraphs()) return ObjectCount() > 0;
    return false;
}

// --- Colours and geometry -----------------------------------------------------------------

bool CDraw::UsesBackgroundColor(const CDrawContext& dc) const {
    // Painting for the screen uses the window's colour. Printing, a print region or a copy follows
    // the print background preference, and RecordPicture raises copyPainting to get that rule on
    // any device.
    if (dc.technology == platform::DeviceKind::Display && !printRegion && !copyPainting) return true;
    return PrintBackgroundOn();
}

int CDraw::GetBackgroundColor(const CDrawContext& dc) const {
    return UsesBackgroundColor(dc) ? backgroundColour : 15;
}

// Returns 0 and leaves the colour alone on a display or a colour device. On a monochrome device
// kNoColor stays as it is, and other colours become slot 0, or slot 15 when the background is
// printed and slot 0 has the same colour as slot 64, against which it would not show.
int CDraw::MapOutputColor(const CDrawContext& dc, int& colour) const {
    if (dc.technology == platform::DeviceKind::Display || !dc.monochrome) return 0;
    if (colour == kNoColor) return 1;
    bool whiteBackground = PrintBackgroundOn() && Slot(0).colour == Slot(64).colour;
    colour = whiteBackground ? 15 : 0;
    return 1;
}

// A print region takes precedence over the device, then comes the full printer page, then the
// client area. A view whose window does not exist gets an empty rectangle.
Rect CDraw::GetDrawRect(const CDrawContext& dc) const {
    if (printRegion) return *printRegion;
    if (dc.technology == platform::DeviceKind::Printer && dc.Dc()) {
        platform::Size s = dc.Dc()->DeviceSize();
        return Rect{0, 0, s.cx, s.cy};
    }
    return IsCreated() ? ClientRect() : Rect{};
}

bool CDraw::IsTextFocus() const {
    // The frame's kind is preferred to the view's type, which is used only without a frame. A text
    // window counts as having text focus without asking the editor; a schematic needs an editor
    // that really has it.
    int kind = frame ? frame->kind : drawType;
    if (kind == kDrawText) return true;
    if (kind != kDrawSchematic) return false;
    CTxtEdit* editor = const_cast<CDraw*>(this)->TextEditor();
    return editor && editor->HasFocus();
}

bool CDraw::IsEditable() const {
    if (!IsTextFocus()) return false;
    // During an analysis only text windows other than the active circuit can still be edited.
    return !AnalysisActive() || (drawType == kDrawText && !IsActiveCircuitView());
}

bool CDraw::IsActiveCircuitView() const { return Shell.activeCircuitView == this; }

bool CDraw::IsCoveredByMaximizedFrame() const {
    CMDIFrame* top = GetTopFrame();
    return top && top != frame && top->State() == platform::ShowState::Maximized;
}

std::string CDraw::GetFrameTitle() const { return frame ? frame->GetTitle() : std::string(); }

void CDraw::SetFrameTitle(const std::string& title) {
    if (frame) frame->SetTitle(title);
}

void CDraw::CloseFrame() {
    if (frame && frame->IsCreated()) frame->Close();
}

void CDraw::InvalidateAll() {
    if (IsCreated()) Invalidate();
}

// Saves the four fields that the flags word overwrites. 23 is 0x17: bits 0x1 and 0x2 together set
// the filter mask and value to 0, 0x4 turns on ignoreObjectFlags and 0x10 hides the selection
// frame. As each object restores what it found, they can be nested, but the view must outlive
// them.
CDraw::UnselectedPainting::UnselectedPainting(CDraw& view)
    : view_(view), mask_(view.filterMask), value_(view.filterValue), ignore_(view.ignoreObjectFlags),
      frame_(view.selectionFrameShown) {
    view_.SetSelectionFlags(23);
}

CDraw::UnselectedPainting::~UnselectedPainting() {
    view_.filterMask = mask_;
    view_.filterValue = value_;
    view_.ignoreObjectFlags = ignore_;
    view_.selectionFrameShown = frame_;
}

platform::Picture CDraw::RecordPicture() {
    platform::Picture picture;
    {
        // The block ends the context before the picture is returned, so nothing is still drawing
        // into it by then.
        platform::DrawContext dc(picture);
        // Painted as for a copy: the background follows the preference, no selection marks.
        ++copyPainting;
        {
            UnselectedPainting unselected(*this);
            OnEraseBackground(dc);
            OnPaint(dc);
        }
        --copyPainting;
    }
    return picture;
}

bool CDraw::SavePictureFile(const std::string& path) {
    // Kept in a local because the string_view handed to SaveFileBytes only points at these bytes.
    const std::vector<unsigned char> bytes = RecordPicture().Bytes();
    return SaveFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) == 0;
}

// 0x80 and 0x20 are commands only as whole words, each flipping one toggle; note that 0x80 returns
// the new value and 0x20 the old one. Other words are read bit by bit and return 0.
int CDraw::SetSelectionFlags(int word) {
    if (word == 0x80) {
        paintToggle2 = !paintToggle2;
        return paintToggle2;
    }
    if (word == 0x20) {
        int old = paintToggle1;
        paintToggle1 = !paintToggle1;
        return old;
    }
    ignoreObjectFlags = (word & 0x4) ? 1 : 0;
    selectionFrameShown = (word & 0x10) ? 0 : 1;
    if ((word & 0x3) == 0x3) {
        filterMask = 0;
        filterValue = 0;
    } else {
        // One bit alone selects a value: word 1 gives mask 1 and value 1, word 2 gives mask 1 and
        // value 0. With neither bit the mask is set and the earlier value stays.
        filterMask = 1;
        if (word & 0x1) filterValue = 1;
        else if (word & 0x2) filterValue = 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------------
// CMDIFrame

CMDIFrame::CMDIFrame() = default;

// The view leaves the list while draw is still valid, then loses its pointer to this frame, so
// that a view living longer does not reach into a destroyed frame.
CMDIFrame::~CMDIFrame() {
    UnlinkDraw();
    if (draw && draw->frame == this) draw->frame = nullptr;
}

bool CMDIFrame::CreateChildFrame(platform::FrameWindow& main, const std::string& className, const std::string& title) {
    className_ = className;
    if (!title.empty()) name = title;
    return CreateChild(main, name);
}

void CMDIFrame::SetTitle(const std::string& text) {
    // Kept beside the window text so that GetTitle still has an answer when the window does not
    // exist.
    name = text;
    SetText(text);
}

std::string CMDIFrame::GetTitle() const {
    std::string title = IsCreated() ? Text() : name;
    if (title.size() > 259) title.resize(259);
    return title;
}

void CMDIFrame::Activate() {
    if (!IsCreated()) return;
    if (AnalysisActive() && Shell.activeViewProbeMode) {
        FillMDIClient();
        ShowAs(platform::ShowState::Normal);
    } else {
        ShowAs(platform::ShowState::Maximized);
    }
    // The qualified name calls the base class; a plain Activate() here would call this method
    // again.
    MdiChildFrame::Activate();
}

void CMDIFrame::RestorePlacement(const platform::Placement& p, bool set) {
    if (!set) {
        Activate();
        return;
    }
    platform::Placement fitted = p;
    // Equal left and right sides mean that no normal rectangle was stored, and the placement then
    // goes through unfitted.
    if (fitted.normal.left != fitted.normal.right && MainFrame()) {
        // Keep the normal rectangle inside the MDI client.
        Rect client = MainFrame()->MdiClientRect();
        Rect& r = fitted.normal;
        // The size is limited first, then the position. In an 800 by 600 client, {700, 500, 1100,
        // 800} is 400 by 300, so left becomes 400 and top 300, giving {400, 300, 800, 600}.
        int w = std::min(r.Width(), client.Width()), h = std::min(r.Height(), client.Height());
        r.left = std::clamp(r.left, 0, std::max(0, client.Width() - w));
        r.top = std::clamp(r.top, 0, std::max(0, client.Height() - h));
        r.right = r.left + w;
        r.bottom = r.top + h;
    }
    SetPlacement(fitted);
    MdiChildFrame::Activate();
}

void CMDIFrame::MatchTopFramePlacement() {
    platform::Placement p = GetTopFramePlacement(*this);
    p.show = platform::ShowState::Maximized;
    RestorePlacement(p);
}

// A minimised main frame is restored first, since a child brought forward inside it would not be
// visible.
void CMDIFrame::BringToFront() {
    if (!IsCreated()) return;
    if (platform::FrameWindow* main = MainFrameWindow())
        if (main->State() == platform::ShowState::Minimized) main->ShowAs(platform::ShowState::Normal);
    if (State() == platform::ShowState::Minimized) ShowAs(platform::ShowState::Normal);
    MdiChildFrame::Activate();
}

void CMDIFrame::FillMDIClient() {
    if (!IsCreated() || !MainFrame()) return;
    // Set to normal before the move, so that the rectangle applies to the window as shown. It
    // starts at 0, 0 because child positions count from the corner of the MDI client.
    if (State() != platform::ShowState::Normal) ShowAs(platform::ShowState::Normal);
    Rect client = MainFrame()->MdiClientRect();
    Move(Rect{0, 0, client.Width(), client.Height()});
}

bool HandleProbeMaximize(CMDIFrame* window) {
    if (Shell.analysisKind < 0 || !Shell.activeViewProbeMode) return false;
    // Without a window there is nothing to resize, but the answer is still true, so the caller
    // does not maximise.
    if (window) window->FillMDIClient();
    return true;
}

void CMDIFrame::MoveToTopRightQuarter() {
    if (!IsCreated() || !MainFrame()) return;
    if (State() != platform::ShowState::Normal) ShowAs(platform::ShowState::Normal);
    Rect client = MainFrame()->MdiClientRect();
    // Integer halves: in a client 801 wide w is 400, and the frame spans 400 to 800, leaving the
    // odd last column free.
    int w = client.Width() / 2, h = client.Height() / 2;
    Move(Rect{w, 0, w + w, h});
}

void CMDIFrame::Close() {
    // Goes through the virtual OnClose, so a derived frame can refuse. The frame may therefore
    // still exist afterwards.
    if (MainFrameWindow() && IsCreated()) OnClose();
}

bool CMDIFrame::OnQueryEndSession() {
    if (!IsCreated()) return true;
    OnClose();
    // OnClose returns nothing, so whether the window is gone tells if it agreed. With the digital
    // path dialog open the base OnClose does nothing and the answer is false.
    return !IsCreated();
}

bool QueryEndSessionAllFrames() {
    // The frames are collected first because closing one removes its view from ViewList, which
    // would break a loop running over that list. Views sharing a frame add it once. Frames closed
    // before one refuses stay closed.
    std::vector<CMDIFrame*> frames;
    for (CDraw* d : ViewList())
        if (d->frame && std::find(frames.begin(), frames.end(), d->frame) == frames.end()) frames.push_back(d->frame);
    for (CMDIFrame* f : frames)
        if (!f->OnQueryEndSession()) return false;
    return true;
}

// Takes the view off the list of open windows but leaves the pointers between frame and view in
// place.
void CMDIFrame::UnlinkDraw() {
    if (!draw) return;
    auto& list = ViewList();
    list.erase(std::remove(list.begin(), list.end(), draw), list.end());
}

void CMDIFrame::OnClose() {
    if (Shell.digitalPathDialogOpen) return;
    Destroy();
}

void CMDIFrame::OnActivate(bool active) {
    if (!active) return;
    RefreshModeIndicator();
    if (draw) draw->OnFrameActivated();
}

void CMDIFrame::OnSetFocus() {
    // The frame passes the focus on, so that keys reach the drawing window.
    if (draw && draw->IsCreated()) draw->SetFocus();
}

Rect CMDIFrame::ViewArea(const Rect& client) {
    if (draw && draw->mainToolBar && draw->mainToolBar->IsCreated()) return draw->mainToolBar->PlaceInParent(client);
    return client;
}

// Matches by address against the frames of listed views, so a frame whose view is no longer open
// is not found, and neither is a null window.
CMDIFrame* FindFrameForWindow(const platform::Window* window) {
    for (CDraw* d : ViewList())
        if (d->frame && d->frame == window) return d->frame;
    return nullptr;
}

CMDIFrame* GetTopFrame() {
    platform::FrameWindow* main = MainFrameWindow();
    if (!main) return nullptr;
    // In probe mode the windows lie side by side, so the active child is taken directly; the
    // result is null if it is not a CMDIFrame. Otherwise the first child that belongs to a listed
    // view wins, which skips children of other kinds.
    if (AnalysisActive() && Shell.activeViewProbeMode) return dynamic_cast<CMDIFrame*>(main->ActiveChild());
    for (platform::MdiChildFrame* child : main->Children())
        if (CMDIFrame* f = FindFrameForWindow(child)) return f;
    return nullptr;
}

CDraw* GetTopDraw() {
    CMDIFrame* f = GetTopFrame();
    return f ? f->draw : nullptr;
}

platform::Placement GetTopFramePlacement(const CMDIFrame& frame) {
    CMDIFrame* top = GetTopFrame();
    if (top && top->State() == platform::ShowState::Maximized) return top->GetPlacement();
    return frame.GetPlacement();
}

int CDraw::PrintLayoutItemCount() { return (flags & kDrawPreviewable) && drawType != kDrawText ? 1 : 0; }

// On success the pointers lead into the view's own arrays, so writing through them changes the
// stored layout, and they are good only while the view lives. An analysis kind outside 0 to 2,
// such as a negative one, uses slot 0. For an item other than 0 both pointers are left untouched.
bool CDraw::PrintLayoutSlot(int item, int32_t*& selected, double*& place) {
    if (item != 0) return false;
    const int analysis = Shell.analysisKind >= 0 && Shell.analysisKind <= 2 ? Shell.analysisKind : 0;
    selected = &printLayoutSelected[analysis];
    place = printLayoutPlace[analysis];
    return true;
}

void CDraw::Print() { ReportMessage("PsF", this, 'W', "%s", "Printing this window is not available yet."); }

}  // namespace ob7
