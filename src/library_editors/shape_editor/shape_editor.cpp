// The Shape Editor dialog: the library and shape column, the tool bar, the commands on
// shapes and library files, and the editor state that outlives one opening.

#include "library_editors/shape_editor/shape_editor.h"

#include <algorithm>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "libraries/component_editor_open.h"
#include "libraries/component_library.h"
#include "libraries/library_files.h"
#include "libraries/library_text.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/application.h"
#include "platform/file_dialog.h"
#include "platform/tool_bar.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/report_dialog.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// Lasting editor state: kept from one opening to the next for the program run.
struct LastingState {
    // Points into a library without owning the shape. It has to be reset before that shape is
    // deleted or its library is read again or removed.
    Shape* shape = nullptr;
    // Index into the library table; OnInitDialog clamps it, as the table may have shrunk since.
    int libraryToRestore = 0;
    // Pixels per shape unit. Zoom(bool) doubles or halves it, giving the steps 0.5, 1, 2, 4 and 8.
    double zoom = 4.0;
    int display = 0xF4F6;  // bit 2 grid shown, bit 6 snap on
    int fill = kCmdTransparent;
    // A height of 0 means not yet set; the first opening fills the record in.
    FontRecord textFont;
    // Owns its nodes, but their included pointers lead into libraries. HoldClipboardLinksByName
    // must turn them into names before those shapes go away.
    ShapeEditList clipboard;
    // May be empty, in which case ShapeToolStrip supplies a plain strip.
    std::function<platform::Image(const std::vector<int>&, int)> icons;
};
LastingState& Lasting()
{
    // Built on first use, so the setters that reach it before any editor opens find it ready.
    static LastingState state;
    return state;
}

// Set while the dialog runs. It stops a second opening and tells AddLibrary whether there are
// controls to refill.
CShapeEditorDlg* openEditor = nullptr;
// Index into ShapeLibraryTable, not a pointer. Removing a table entry shifts the ones behind it,
// so RemoveLibraryFile sets it to 0.
int currentLibrary = 0;
RememberedPosition editorPosition;

constexpr int kAutoScrollTimer = 5678;

// The tool bar in order (0 a separator).
const int kToolBarCommands[49] = {
    kCmdNewShapeFile, kCmdOpenShapeFile, kCmdSaveShapeFileAs, kCmdRemoveShapeFile, 0,
    kCmdShapeUndo, kCmdShapeCut, kCmdShapeCopy, kCmdShapePaste, kCmdShapeClear, kCmdShapeSelectAll, 0,
    kCmdSelectMode, kCmdPanMode, kCmdRectangleMode, kCmdDiamondMode, kCmdEllipseMode, kCmdArcMode, kCmdBlockMode,
    kCmdLineMode, kCmdClosedPolyMode, kCmdOpenPolyMode, kCmdIncludedShapeMode, kCmdTextMode, kCmdSevenSegmentMode,
    kCmdLedMode, kCmdSwitchMode, kCmdCurrentMode, 0,
    kCmdTransparent, kCmdSolid, 0, kCmdShapeGrid, kCmdGridSnap, 0, kCmdShapeZoomOut, kCmdShapeZoomIn, 0,
    kCmdShapeToFront, kCmdShapeToBack, 0, kCmdNextObject, 0, kCmdShapeFont, 0,
    kCmdShapeFlipX, kCmdShapeFlipY, kCmdShapeRotate, kCmdShapeMirror,
};

const char* ToolTip(int command)
{
    switch (command) {
    case kCmdNewShapeFile: return "New File (Ctrl+N)";
    case kCmdOpenShapeFile: return "Open File (Ctrl+O)";
    case kCmdSaveShapeFileAs: return "Save File As";
    case kCmdRemoveShapeFile: return "Remove File";
    case kCmdShapeUndo: return "Undo (Ctrl+Z)";
    case kCmdShapeCut: return "Cut (Ctrl+X)";
    case kCmdShapeCopy: return "Copy (Ctrl+C)";
    case kCmdShapePaste: return "Paste (Ctrl+V)";
    case kCmdShapeClear: return "Clear (Del)";
    case kCmdShapeSelectAll: return "Select All (Ctrl+A)";
    case kCmdSelectMode: return "Select (Ctrl+E)";
    case kCmdPanMode: return "Pan";
    case kCmdRectangleMode: return "Rectangle";
    case kCmdDiamondMode: return "Diamond";
    case kCmdEllipseMode: return "Ellipse";
    case kCmdArcMode: return "Arc";
    case kCmdBlockMode: return "Block";
    case kCmdLineMode: return "Line";
    case kCmdClosedPolyMode: return "Closed Polygon";
    case kCmdOpenPolyMode: return "Open Polygon";
    case kCmdIncludedShapeMode: return "Included Shape";
    case kCmdTextMode: return "Text";
    case kCmdSevenSegmentMode: return "Seven Segment";
    case kCmdLedMode: return "LED";
    case kCmdSwitchMode: return "Switch";
    case kCmdCurrentMode: return "Current Arrow";
    case kCmdTransparent: return "Transparent";
    case kCmdSolid: return "Solid";
    case kCmdShapeGrid: return "Grid";
    case kCmdGridSnap: return "Grid Snap";
    case kCmdShapeZoomOut: return "Zoom Out";
    case kCmdShapeZoomIn: return "Zoom In";
    case kCmdShapeToFront: return "Bring To Front";
    case kCmdShapeToBack: return "Send To Back";
    case kCmdNextObject: return "Next Object";
    case kCmdShapeFont: return "Font";
    case kCmdShapeFlipX: return "Flip X";
    case kCmdShapeFlipY: return "Flip Y";
    case kCmdShapeRotate: return "Rotate";
    case kCmdShapeMirror: return "Mirror";
    default: return "";
    }
}

// Prompts of the column's controls and of the area.
const char* Prompt(int id)
{
    switch (id) {
    case kShapeCloseButton: return "Close Shape Editor.";
    case kShapeAreaId: return "Drawing area for creating or editing a shape.";
    case kShapeNameEdit: return "Name of currently selected shape.";
    case kShapeList: return "List of all shapes contained in the Shape library.";
    case kAddShapeButton: return "Adds a new shape to the Shape library.";
    case kDeleteShapeButton: return "Deletes the current shape from the Shape library.";
    case kRevertButton: return "Restores the current shape as it was when it was selected.";
    case kObjectEditorButton: return "Edits the objects of the shape by their coordinates.";
    case kShapeHelpButton: return "Shows help on the Shape Editor.";
    case kCmdOpenShapeFile: return "Adds an existing file to the Shape library.";
    case kCmdNewShapeFile: return "Adds a new file to the Shape library.";
    default: return "";
    }
}

// The shape list is sorted, so a line number says nothing about the position in the library; each
// line carries its Shape pointer as item data. The library combo is not sorted and follows the
// table order.
platform::DialogTemplate EditorTemplate()
{
    // The column's controls; the rest is placed in pixels by Layout.
    return platform::DialogTemplate{kCmdShapeEditor, "Shape Editor", {600, 380}, {
        {ControlKind::ComboList, kLibraryCombo, "", Rect{4, 4, 90, 80}},
        {ControlKind::Edit, kShapeNameEdit, "", Rect{4, 22, 90, 34}},
        {ControlKind::ListBox, kShapeList, "", Rect{4, 40, 90, 300}, platform::kCtlSorted},
        {ControlKind::PushButton, kAddShapeButton, "&Add", Rect{4, 304, 46, 318}},
        {ControlKind::PushButton, kDeleteShapeButton, "&Delete", Rect{48, 304, 90, 318}},
        {ControlKind::PushButton, kRevertButton, "Revert", Rect{4, 320, 46, 334}},
        {ControlKind::PushButton, kObjectEditorButton, "Editor", Rect{48, 320, 90, 334}},
        {ControlKind::PushButton, kShapeCloseButton, "&Close", Rect{4, 336, 46, 350}},
        {ControlKind::PushButton, kShapeHelpButton, "&Help...", Rect{48, 336, 90, 350}},
        {ControlKind::Static, kShapeStatusPrompt, "", Rect{4, 366, 480, 376}},
        {ControlKind::Static, kShapeStatusX, "", Rect{484, 366, 540, 376}},
        {ControlKind::Static, kShapeStatusY, "", Rect{544, 366, 600, 376}},
    }};
}

// Free means that no library in the table has the name. With shape1.shp and shape3.shp loaded the
// result is shape2.shp.
std::string LowestFreeShapeFile()
{
    for (int n = 1;; ++n) {
        std::string path = UserFilePath("shape" + std::to_string(n) + ".shp");
        if (FindShapeLibraryByName(path) < 0)
            return path;
    }
}

// Gives null for an index outside the table, which callers test. The pointer leads into the table
// itself, so it has to be fetched again after a library was added or removed.
ShapeLibrary* Library(int index)
{
    auto& table = ShapeLibraryTable();
    return index >= 0 && index < static_cast<int>(table.size()) ? &table[static_cast<size_t>(index)] : nullptr;
}

platform::FileDialogOptions ShapeFileOptions(const char* title)
{
    platform::FileDialogOptions options;
    options.title = title;
    options.filters = {{"Shape (*.SHP)", "*.shp"}};
    options.folder = UserFilePath("");
    options.defaultExtension = "shp";
    return options;
}

// The included shapes of the clipboard's objects that belong to a library about to be
// read again or removed are held by name from now on; a paste finds them again by it.
void HoldClipboardLinksByName(const ShapeLibrary& library)
{
    // Compares addresses, so it has to run while the library's shapes still exist, ahead of Read
    // or RemoveShapeLibrary. CopyAllNodes later searches the target library for the name stored
    // here.
    for (auto& node : Lasting().clipboard)
        for (const auto& shape : library.shapes)
            if (node->included == shape.get()) {
                node->includedName = shape->name;
                node->included = nullptr;
                break;
            }
}

}  // namespace

// mode_ is an index into this table. Select must stay first, since the editor opens with mode 0
// and the toggle command tests for it. The second value is the code of the object the mode draws,
// 0 where the mode itself does not settle one.
const ShapeMode kShapeModes[16] = {
    {kCmdSelectMode, 0}, {kCmdPanMode, 0}, {kCmdRectangleMode, SO_RECTANGLE}, {kCmdDiamondMode, SO_DIAMOND},
    {kCmdEllipseMode, SO_ELLIPSE}, {kCmdArcMode, SO_ARC}, {kCmdBlockMode, SO_BLOCK}, {kCmdLineMode, SO_LINE},
    {kCmdClosedPolyMode, SO_POLY_CLOSED}, {kCmdOpenPolyMode, SO_POLY_OPEN}, {kCmdIncludedShapeMode, 0},
    {kCmdTextMode, SO_TEXT}, {kCmdSevenSegmentMode, SO_SEVEN_SEGMENT}, {kCmdLedMode, SO_LED},
    {kCmdSwitchMode, SO_SWITCH}, {kCmdCurrentMode, SO_CURRENT},
};

int ModeIndexOfCommand(int command)
{
    for (int i = 0; i < 16; ++i)
        if (kShapeModes[i].command == command)
            return i;
    return -1;
}

// A value that is not a mode command comes back unchanged, so a caller may also pass an object
// code.
int ObjectCodeOfCommand(int command)
{
    int index = ModeIndexOfCommand(command);
    return index >= 0 ? kShapeModes[index].code : command;
}

// The codes listed keep their style whatever the choice. For the others kCmdSolid sets SS_FILLED
// and any other value clears it, leaving the remaining style bits alone.
int ApplyFillChoice(int code, int style, int fillChoice)
{
    if (code == SO_ROOT || code == SO_POLY_OPEN || code == SO_TEXT || code == SO_BLOCK || code == SO_LINE)
        return style;
    return fillChoice == kCmdSolid ? (style | SS_FILLED) : (style & ~SS_FILLED);
}

ShapeEditList& ShapeClipboard() { return Lasting().clipboard; }

FontRecord& DefaultShapeTextFont() { return Lasting().textFont; }

CShapeEditorDlg* OpenShapeEditor() { return openEditor; }

void SetEditorShape(Shape* shape)
{
    // If no library holds the shape, libraryToRestore keeps its value and OnInitDialog falls back
    // to the first shape of that library.
    Lasting().shape = shape;
    // The next opening shows the library that holds the shape.
    auto& table = ShapeLibraryTable();
    for (size_t i = 0; i < table.size(); ++i)
        for (auto& s : table[i].shapes)
            if (s.get() == shape)
                Lasting().libraryToRestore = static_cast<int>(i);
}

void SetShapeEditorIconSource(std::function<platform::Image(const std::vector<int>&, int)> source)
{
    Lasting().icons = std::move(source);
}

// DoModal returns when the editor closes, so the dialog can live on the stack. Nothing happens
// during an analysis or while an editor is open.
void RunShapeEditor(platform::Window* owner, bool analysisActive)
{
    if (analysisActive || OpenShapeEditor())
        return;
    CShapeEditorDlg dialog(owner);
    dialog.DoModal();
}

CShapeEditorDlg::CShapeEditorDlg(platform::Window* parent) : CDialog2(EditorTemplate(), &editorPosition, parent)
{
    // Buttons, tool bar and keys all end in OnEditorCommand, so the check in ToolEnabled holds for
    // each of them.
    for (int id : {kAddShapeButton, kDeleteShapeButton, kRevertButton, kObjectEditorButton, kShapeCloseButton,
                   kShapeHelpButton})
        OnCommand(id, [this](int i) { OnEditorCommand(i); });
    for (int id : kToolBarCommands)
        if (id)
            OnCommand(id, [this](int i) { OnEditorCommand(i); });
    for (int id : {kCmdToggleMode, kCmdSelectModeKey, kCmdShapeScrollHome, kCmdShapeScrollEnd})
        OnCommand(id, [this](int i) { OnEditorCommand(i); });
}

CShapeEditorDlg::~CShapeEditorDlg()
{
    // CloseEditor has normally reset this already; the test covers a dialog that ends in another
    // way and leaves a different editor's pointer alone.
    if (openEditor == this)
        openEditor = nullptr;
    area_.Destroy();
    hbar_.Destroy();
    vbar_.Destroy();
}

// Shape, library, zoom, display flags and fill come from the lasting state and not from the
// dialog, so the next opening finds them as they were left.
Shape* CShapeEditorDlg::CurrentShape() const { return Lasting().shape; }
int CShapeEditorDlg::CurrentLibrary() const { return currentLibrary; }
double CShapeEditorDlg::Zoom() const { return Lasting().zoom; }
int CShapeEditorDlg::CurrentModeCommand() const { return kShapeModes[mode_].command; }
int CShapeEditorDlg::DisplayFlags() const { return Lasting().display; }
int CShapeEditorDlg::FillChoice() const { return Lasting().fill; }
void CShapeEditorDlg::SetFillChoiceValue(int command) { Lasting().fill = command; }
bool CShapeEditorDlg::RevertsToSelect() const { return OptionOn(kOptionSelectMode); }

bool CShapeEditorDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    openEditor = this;
    // Must be false before AddLibrary runs below, which would otherwise ask to save changes that
    // do not exist.
    shapeChanged_ = listChanged_ = false;
    LastingState& state = Lasting();
    if (state.textFont.height == 0) {
        DefaultFontRecord(state.textFont);
        state.textFont.height = 8;
    }
    mode_ = 0;
    // -1 means there is no earlier mode yet; the toggle command then stays with Select.
    previousMode_ = -1;
    scrollX_ = scrollY_ = 0;
    // Comes before the placing, which needs the bar's width, and before Layout, which puts
    // everything else under its lower edge.
    BuildToolBar();
    // Over the main window's work space, below its menu and bars, wide enough for the
    // whole tool bar; its caption and edges stay on the screen.
    // The frame's border lies outside the rectangle placed: a few pixels kept for it.
    constexpr int kFrameBorder = 4;
    Rect work = platform::desktop::WorkArea();
    work = Rect{work.left + kFrameBorder, work.top, work.right - kFrameBorder, work.bottom - kFrameBorder};
    const int caption = platform::desktop::CaptionHeight();
    Rect room{work.left, work.top + caption, work.right, work.bottom};
    platform::Application* app = platform::Application::Instance();
    // Without a main frame window the room stays the whole work area below a caption's height.
    if (auto* main = app ? dynamic_cast<platform::FrameWindow*>(app->MainWindow()) : nullptr) {
        const platform::Point origin = main->MdiClientOrigin();
        room.left = std::clamp(origin.x, work.left, work.right);
        room.top = std::clamp(origin.y + caption, work.top + caption, work.bottom);
    }
    // At least 1024 pixels, or more if the tool bar needs it, but no wider than the work area: a
    // bar of 900 gives 1024, and a work area of 992 limits that to 992.
    const int width = std::min(work.Width(), std::max(1024, ToolBarWidth(kShapeToolBar) + 8));
    const int height = std::min(work.bottom - work.top - caption, 740);
    // Starts at the main window's client area but moves left until the right edge fits. With a
    // work area from 4 to 1916 and a width of 1024, a wanted left of 1000 becomes 892.
    const int left = std::max(work.left, std::min(room.left, work.right - width));
    const int top = std::max(work.top + caption, std::min(room.top, work.bottom - height));
    Move(Rect{left, top, left + width, top + height});
    // The same limit of 49 is applied by AddShape and RenameShape when they cut a name.
    SetEditLimit(kShapeNameEdit, 49);
    // The area and both bars get a placeholder size here; Layout places them and must therefore
    // come after all three exist.
    area_.Create(this, Rect{0, 0, 10, 10}, platform::kVisible | platform::kBorder, kShapeAreaId);
    hbar_.CreateBar(this, Rect{0, 0, 10, 10}, platform::ScrollBarKind::Horizontal, kShapeHScroll);
    vbar_.CreateBar(this, Rect{0, 0, 10, 10}, platform::ScrollBarKind::Vertical, kShapeVScroll);
    auto scroll = [this](platform::ScrollBarKind kind, platform::ScrollCode code, int position) {
        // A line is 8 shape units, 32 pixels at zoom 4, and a page is ten lines. The sum may leave
        // the range, since ScrollTo clamps it.
        const int line = static_cast<int>(8 * Zoom());
        int& pos = kind == platform::ScrollBarKind::Horizontal ? scrollX_ : scrollY_;
        int next = pos;
        switch (code) {
        case platform::ScrollCode::LineUp: next -= line; break;
        case platform::ScrollCode::LineDown: next += line; break;
        case platform::ScrollCode::PageUp: next -= 10 * line; break;
        case platform::ScrollCode::PageDown: next += 10 * line; break;
        case platform::ScrollCode::Track: case platform::ScrollCode::Position: next = position; break;
        default: break;
        }
        if (kind == platform::ScrollBarKind::Horizontal)
            ScrollTo(next, scrollY_);
        else
            ScrollTo(scrollX_, next);
    };
    hbar_.onScroll = [scroll](platform::ScrollCode c, int p) { scroll(platform::ScrollBarKind::Horizontal, c, p); };
    vbar_.onScroll = [scroll](platform::ScrollCode c, int p) { scroll(platform::ScrollBarKind::Vertical, c, p); };
    Layout();

    // The libraries: the standard one when none is loaded; their names as they were.
    auto& table = ShapeLibraryTable();
    if (table.empty())
        AddLibrary(DefaultShapeLibraryPath(), kCmdOpenShapeFile);
    // savedFileName is the file PromptSaveLibrary reads again when changes are discarded. A
    // library without one has no stored state to return to.
    for (auto& lib : table)
        lib.savedFileName = lib.fileName;
    currentLibrary = std::clamp(state.libraryToRestore, 0, std::max(0, static_cast<int>(table.size()) - 1));
    ShapeLibrary* lib = Library(currentLibrary);
    // The remembered shape is just compared by address here, and is replaced by the library's
    // first one if the library does not hold it.
    if (lib && !(state.shape && std::any_of(lib->shapes.begin(), lib->shapes.end(),
                                            [&](const auto& s) { return s.get() == state.shape; })))
        state.shape = lib->shapes.empty() ? nullptr : lib->shapes.front().get();
    FillLibraryList();
    FillShapeList();
    // An empty library gets a shape at once, so there is something to draw on.
    if (lib && lib->shapes.empty())
        AddShape("Blank");
    else
        SelectShape(state.shape, 2);
    area_.SetTimer(kAutoScrollTimer, 500);
    area_.SetFocus();
    RefreshTools();
    return false;
}

platform::Image ShapeToolStrip(const std::vector<int>& commands, int size)
{
    // Without a source, or when it yields no picture, a gray strip of the right size keeps the
    // buttons usable: three commands at size 16 give 48 by 16 pixels.
    platform::Image strip = Lasting().icons ? Lasting().icons(commands, size) : platform::Image();
    if (strip.IsNull() || strip.Width() == 0) {
        strip = platform::Image(size * std::max<int>(1, static_cast<int>(commands.size())), size);
        strip.Fill(platform::Rgb(212, 208, 200));
    }
    return strip;
}

void CShapeEditorDlg::BuildToolBar()
{
    std::vector<int> commands;
    std::vector<platform::ToolButton> buttons;
    for (int id : kToolBarCommands) {
        if (!id) {
            buttons.push_back({});
            continue;
        }
        // The file buttons show the pictures of New, Open and Save.
        int picture = id == kCmdNewShapeFile ? 11400 : id == kCmdOpenShapeFile ? 57601
                    : id == kCmdSaveShapeFileAs ? 57603 : id;
        // The picture index counts buttons without the separators. The four file buttons take 0 to
        // 3, the separator takes none, and Undo gets 4. So the push onto commands has to follow
        // this line.
        buttons.push_back({id, static_cast<int>(commands.size()),
                           (ModeIndexOfCommand(id) >= 0 || id == kCmdTransparent || id == kCmdSolid ||
                            id == kCmdShapeGrid || id == kCmdGridSnap) ? platform::kToolCheck : 0,
                           ToolTip(id)});
        commands.push_back(picture);
    }
    constexpr int kSize = 16;
    AddToolBar(kShapeToolBar, ShapeToolStrip(commands, kSize), {kSize, kSize}, buttons, Rect{0, 0, 600, 16});
}

// The column is laid out from both ends: combo and name field from the top, status line and three
// button rows from the bottom, and the shape list takes what remains. Sizes given in dialog units
// are turned into pixels first.
void CShapeEditorDlg::Layout()
{
    const Rect client = ClientRect();
    const Rect bar = ItemRect(kShapeToolBar);
    const int top = bar.bottom + 2;
    const Rect unit = MapDialogRect(Rect{0, 0, 4, 8});
    const int columnWidth = MapDialogRect(Rect{0, 0, 86, 0}).Width();
    const int left = unit.Width();
    const int rowH = MapDialogRect(Rect{0, 0, 0, 14}).Height();
    const int statusH = MapDialogRect(Rect{0, 0, 0, 10}).Height();
    const int statusTop = client.bottom - statusH - 2;
    MoveItem(kLibraryCombo, Rect{left, top + 4, left + columnWidth, top + 4 + rowH + 2});
    const int nameTop = top + 4 + rowH + 8;
    MoveItem(kShapeNameEdit, Rect{left, nameTop, left + columnWidth, nameTop + MapDialogRect(Rect{0, 0, 0, 12}).Height()});
    // With a status line at 700 and rows 23 high, the buttons start at 700 - 3 * 25 - 4 = 621, and
    // the list ends 4 pixels above.
    const int buttonsTop = statusTop - 3 * (rowH + 2) - 4;
    MoveItem(kShapeList, Rect{left, nameTop + rowH + 6, left + columnWidth, buttonsTop - 4});
    const int half = (columnWidth - 2) / 2;
    const int rows[3][2] = {{kAddShapeButton, kDeleteShapeButton}, {kRevertButton, kObjectEditorButton},
                            {kShapeCloseButton, kShapeHelpButton}};
    for (int r = 0; r < 3; ++r) {
        const int y = buttonsTop + r * (rowH + 2);
        MoveItem(rows[r][0], Rect{left, y, left + half, y + rowH});
        MoveItem(rows[r][1], Rect{left + half + 2, y, left + columnWidth, y + rowH});
    }
    const int paneW = 70;
    MoveItem(kShapeStatusPrompt, Rect{left, statusTop, client.right - 2 * paneW - 8, statusTop + statusH});
    MoveItem(kShapeStatusX, Rect{client.right - 2 * paneW - 4, statusTop, client.right - paneW - 4, statusTop + statusH});
    MoveItem(kShapeStatusY, Rect{client.right - paneW, statusTop, client.right, statusTop + statusH});
    constexpr int kBar = 16;
    const int areaLeft = left + columnWidth + 6;
    // Leaves 16 pixels at the right and below for the scroll bars, which are then placed against
    // the area's edges.
    const Rect area{areaLeft, top, client.right - kBar - 2, statusTop - kBar - 4};
    area_.Move(area);
    hbar_.Move(Rect{area.left, area.bottom, area.right, area.bottom + kBar});
    vbar_.Move(Rect{area.right, area.top, area.right + kBar, area.bottom});
    MoveItem(kShapeToolBar, Rect{0, 0, client.right, bar.bottom});
    // The range depends on the area's size, which has just changed.
    UpdateScrollBars();
}

void CShapeEditorDlg::UpdateScrollBars()
{
    const Rect r = area_.ClientRect();
    const double z = Zoom();
    // Range in pixels: if the zoomed extent is 2000 and the area 600 wide, positions run from 0 to
    // 1400. When everything fits the maximum is 0 and the bar is disabled.
    const int maxX = std::max(0, static_cast<int>(kShapeExtent * z) - r.Width());
    const int maxY = std::max(0, static_cast<int>(kShapeExtent * z) - r.Height());
    // A larger window or a smaller zoom can leave the old position past the new end, so it is
    // pulled back.
    scrollX_ = std::min(scrollX_, maxX);
    scrollY_ = std::min(scrollY_, maxY);
    hbar_.SetRange(0, maxX, r.Width());
    vbar_.SetRange(0, maxY, r.Height());
    hbar_.Enable(maxX > 0);
    vbar_.Enable(maxY > 0);
    hbar_.SetPos(scrollX_);
    vbar_.SetPos(scrollY_);
}

void CShapeEditorDlg::ScrollTo(int x, int y)
{
    const Rect r = area_.ClientRect();
    const double z = Zoom();
    // Callers may pass any value; the End command sends 1 << 30 and arrives at the last position.
    x = std::clamp(x, 0, std::max(0, static_cast<int>(kShapeExtent * z) - r.Width()));
    y = std::clamp(y, 0, std::max(0, static_cast<int>(kShapeExtent * z) - r.Height()));
    if (x == scrollX_ && y == scrollY_)
        return;
    scrollX_ = x;
    scrollY_ = y;
    hbar_.SetPos(x);
    vbar_.SetPos(y);
    // The scrolled area is painted afresh, so the rubber band no longer counts as being on the
    // screen.
    rubberShown_ = false;
    Repaint();
}

void CShapeEditorDlg::Repaint()
{
    // The repaint wipes whatever was tracked on the area, so the flag is reset first; Update then
    // paints at once instead of waiting.
    trackedShown_ = false;
    area_.Invalidate();
    area_.Update();
}

void CShapeEditorDlg::ShowCursorPosition(Point32 u)
{
    // Nodes in list_ are shifted by kShapeOriginOffset. Taking it off shows the coordinates as the
    // shape stores them.
    SetItemText(kShapeStatusX, "x=" + std::to_string(u.x - kShapeOriginOffset));
    SetItemText(kShapeStatusY, "y=" + std::to_string(u.y - kShapeOriginOffset));
}

void CShapeEditorDlg::OnControlHover(int id)
{
    if (id == kLibraryCombo) {
        const ShapeLibrary* lib = Library(currentLibrary);
        SetItemText(kShapeStatusPrompt, "Current Shape File:" + (lib ? lib->fileName : std::string()));
        return;
    }
    SetItemText(kShapeStatusPrompt, Prompt(id));
}

// ---- the shape list ----

bool CShapeEditorDlg::ShapeIsUsed(const Shape* s) const
{
    // A shape counts as used if a component of any loaded component library draws with it, or if a
    // shape of the current library includes it.
    for (auto& lib : ComponentLibraryTable())
        for (auto& def : lib.components)
            if (def->shape == s)
                return true;
    if (const ShapeLibrary* lib = Library(currentLibrary))
        for (auto& other : lib->shapes)
            if (std::find(other->rootLinks.begin(), other->rootLinks.end(), s) != other->rootLinks.end())
                return true;
    return false;
}

std::string CShapeEditorDlg::ShapeLineText(Shape* s) const
{
    return ShapeIsUsed(s) ? s->name : s->name + " (not used)";
}

void CShapeEditorDlg::FillShapeList()
{
    ResetContent(kShapeList);
    ShapeLibrary* lib = Library(currentLibrary);
    if (!lib)
        return;
    for (auto& s : lib->shapes) {
        int at = AddString(kShapeList, ShapeLineText(s.get()));
        // The pointer is how a line leads back to its shape. It goes stale when the shape is
        // deleted, so DeleteShape removes the line as well.
        SetItemData(kShapeList, at, reinterpret_cast<long long>(s.get()));
    }
}

void CShapeEditorDlg::FillLibraryList()
{
    ResetContent(kLibraryCombo);
    for (auto& lib : ShapeLibraryTable())
        AddString(kLibraryCombo, GetFileTitle(lib.fileName));
    SetCurSel(kLibraryCombo, currentLibrary);
}

void CShapeEditorDlg::BuildList()
{
    list_.clear();
    Shape* shape = CurrentShape();
    if (!shape)
        return;
    ForEachStoredObject(shape->block, [&](int code, int style, const uint8_t* body, int length, int root) {
        // Stored objects name an included shape by its index in rootLinks. An index of -1 or past
        // the end gives a null link.
        Shape* link = root >= 0 && root < static_cast<int>(shape->rootLinks.size()) ? shape->rootLinks[root] : nullptr;
        // Moves each object by the origin offset into the editor's coordinates; StoreCurrent takes
        // the same amount off again, so the two must stay in step.
        CreateEditObject(list_, body, length, kShapeOriginOffset, kShapeOriginOffset, code, style,
                         EOF_KEEP_UNLINKED_ROOT, link);
    });
}

// Writes list_ back into the current shape's block. The nodes are moved to stored coordinates for
// the time of the writing and back afterwards, so the list can still be edited. The selection is
// cleared, since it lives in the style bits that would be stored.
void CShapeEditorDlg::StoreCurrent()
{
    Shape* shape = CurrentShape();
    if (!shape)
        return;
    SetEditNodeFlags(list_, 0);
    for (auto& node : list_)
        MoveEditNode(*node, -kShapeOriginOffset, -kShapeOriginOffset);
    // With no objects left, block, links and box are all emptied, so nothing of the former drawing
    // remains in the shape.
    if (list_.empty()) {
        shape->block.clear();
        shape->rootLinks.clear();
        shape->box = {};
    } else {
        StoreEditList(*shape, list_);
    }
    for (auto& node : list_)
        MoveEditNode(*node, kShapeOriginOffset, kShapeOriginOffset);
    // The shape now holds the edits, but its library file does not; this keeps the question about
    // saving alive after shapeChanged_ is reset.
    listChanged_ = true;
}

// Leaves the current shape and loads another. Bit 2 of flags also takes the copy that Revert
// returns to; RevertShape passes 0 to keep the copy it has. A null shape empties the editor
// without storing list_.
void CShapeEditorDlg::SelectShape(Shape* shape, int flags)
{
    for (int id : {kShapeNameEdit, kRevertButton, kShapeList, kDeleteShapeButton, kObjectEditorButton})
        EnableItem(id, shape != nullptr);
    FinishPolygon();
    if (!shape) {
        SetItemText(kShapeNameEdit, "");
        list_.clear();
        Lasting().shape = nullptr;
        Repaint();
        RefreshTools();
        return;
    }
    // StoreCurrent writes to CurrentShape(), so it has to run before the pointer is changed, or
    // the old drawing would overwrite the new shape.
    if (shapeChanged_)
        StoreCurrent();
    if (flags & 2) {
        revert_ = *shape;
        haveRevert_ = true;
    }
    Lasting().shape = shape;
    shapeChanged_ = false;
    EnableItem(kRevertButton, false);
    // The step refers to objects of the shape being left, which BuildList is about to destroy.
    undoKind_ = UNDO_NONE;
    undoList_.clear();
    scrollX_ = scrollY_ = 0;
    UpdateScrollBars();
    for (int i = 0; i < ItemCount(kShapeList); ++i)
        if (ItemData(kShapeList, i) == reinterpret_cast<long long>(shape))
            SetCurSel(kShapeList, i);
    // Setting the text can raise the same notice as typing. The flag makes RenameShape ignore it.
    renaming_ = true;
    SetItemText(kShapeNameEdit, shape->name);
    renaming_ = false;
    BuildList();
    Repaint();
    RefreshTools();
}

// ---- commands ----

void CShapeEditorDlg::OnControlNotify(int id, platform::Notify code)
{
    if (id == kLibraryCombo && code == platform::Notify::SelChange) {
        SwitchLibrary();
    } else if (id == kShapeNameEdit && (code == platform::Notify::Changed || code == platform::Notify::KillFocus)) {
        RenameShape();
    } else if (id == kShapeList && code == platform::Notify::SelChange) {
        int line = CurSel(kShapeList);
        Shape* s = line >= 0 ? reinterpret_cast<Shape*>(ItemData(kShapeList, line)) : nullptr;
        // Choosing the current shape again does nothing, which keeps its selection and undo step.
        if (s && s != CurrentShape()) {
            FinishPolygon();
            SelectShape(s, 2);
        }
    }
}

// Decides both how a button looks and whether OnEditorCommand carries the command out, so a key
// cannot reach what the bar shows as disabled. Commands without a rule of their own are allowed.
bool CShapeEditorDlg::ToolEnabled(int command, bool& checked) const
{
    checked = false;
    const bool shape = CurrentShape() != nullptr;
    const int selected = SelectionCount();
    const double z = Zoom();
    if (ModeIndexOfCommand(command) >= 0) {
        checked = command == CurrentModeCommand();
        return shape;
    }
    switch (command) {
    case kCmdTransparent: case kCmdSolid: checked = command == Lasting().fill; return shape;
    // The grid is neither offered nor shown as checked at zoom 0.5, though its display bit is kept
    // for the return to a larger zoom.
    case kCmdShapeGrid: checked = z >= 1 && (Lasting().display & kDisplayGrid); return z >= 1;
    case kCmdGridSnap: checked = (Lasting().display & kDisplaySnap) != 0; return true;
    case kCmdShapeZoomIn: return z < 8 && shape;
    case kCmdShapeZoomOut: return z > 0.5 && shape;
    case kCmdSaveShapeFileAs: case kCmdShapeSelectAll: case kCmdNextObject: return shape;
    case kCmdShapeClear: case kCmdShapeCopy: case kCmdShapeCut: case kCmdShapeToFront: case kCmdShapeToBack:
    case kCmdShapeFont: case kCmdShapeMirror: case kCmdShapeRotate: case kCmdShapeFlipX: case kCmdShapeFlipY:
        return selected > 0;
    case kCmdShapeUndo: return undoKind_ != UNDO_NONE;
    case kCmdShapePaste: return !ShapeClipboard().empty();
    default: return true;
    }
}

void CShapeEditorDlg::RefreshTools()
{
    for (int id : kToolBarCommands) {
        if (!id)
            continue;
        bool checked = false;
        bool enabled = ToolEnabled(id, checked);
        EnableToolButton(kShapeToolBar, id, enabled);
        CheckToolButton(kShapeToolBar, id, checked);
    }
    EnableItem(kRevertButton, shapeChanged_ && CurrentShape());
}

void CShapeEditorDlg::OnEditorCommand(int id)
{
    bool checked = false;
    if (!ToolEnabled(id, checked))
        return;
    // A polygon still being drawn is completed first, so that the command sees it as an object in
    // list_.
    FinishPolygon();
    const int index = ModeIndexOfCommand(id);
    if (index >= 0 && index < 16) {
        SetMode(id);
    } else {
        switch (id) {
        case kAddShapeButton: AddShape(""); break;
        case kDeleteShapeButton: DeleteShape(); break;
        case kRevertButton: RevertShape(); break;
        case kObjectEditorButton:
            if (RunObjectEditor(list_.empty() ? nullptr : list_.front().get()))
                MarkChanged();
            break;
        // Returns at once, since the dialog may have ended and its tools need no refresh.
        case kShapeCloseButton: CloseEditor(); return;
        case kShapeHelpButton: ShowHelpTopic(helpId); break;
        case kCmdNewShapeFile: AddLibrary(LowestFreeShapeFile(), kCmdNewShapeFile); break;
        case kCmdOpenShapeFile: {
            platform::FileDialogOptions options = ShapeFileOptions("Open Shape File");
            std::vector<std::string> paths = platform::RunOpenFileDialog(this, options);
            if (!paths.empty())
                AddLibrary(paths.front(), kCmdOpenShapeFile);
            break;
        }
        case kCmdRemoveShapeFile: RemoveLibraryFile(currentLibrary, true); break;
        case kCmdSaveShapeFileAs: SaveFileAs(); break;
        case kCmdToggleMode:
            // From another mode this goes to Select, and from Select back to the mode before:
            // Line, Select, Line. SetMode notes the mode being left each time.
            SetMode(mode_ == 0 && previousMode_ >= 0 ? kShapeModes[previousMode_].command : kCmdSelectMode);
            break;
        case kCmdSelectModeKey: SetMode(kCmdSelectMode); break;
        case kCmdShapeScrollHome: ScrollTo(0, 0); break;
        case kCmdShapeScrollEnd: ScrollTo(1 << 30, 1 << 30); break;
        case kCmdShapeZoomIn: Zoom(true); break;
        case kCmdShapeZoomOut: Zoom(false); break;
        case kCmdShapeGrid: Lasting().display ^= kDisplayGrid; Repaint(); break;
        case kCmdGridSnap: Lasting().display ^= kDisplaySnap; break;
        case kCmdShapeClear: case kCmdShapeCopy: case kCmdShapeCut: case kCmdShapeSelectAll: case kCmdShapeUndo:
            OnEditCommand(id);
            break;
        case kCmdShapePaste: OnPasteCommand(); break;
        case kCmdShapeRotate: case kCmdShapeFlipX: case kCmdShapeFlipY: RotateOrFlip(id); break;
        case kCmdShapeMirror: MirrorSelection(); break;
        case kCmdShapeToFront: case kCmdShapeToBack: BringToFrontOrBack(id); break;
        case kCmdNextObject: SelectNextObject(); break;
        case kCmdTransparent: case kCmdSolid: SetFillChoice(id); break;
        case kCmdShapeFont: OnFont(); break;
        default: break;
        }
    }
    RefreshTools();
    if (openEditor == this && !closing_)
        area_.SetFocus();
}

void CShapeEditorDlg::SetMode(int command)
{
    // These two are not modes. OnEditorCommand turns them into a real mode command and calls back
    // here, so the detour ends after one round.
    if (command == kCmdToggleMode || command == kCmdSelectModeKey) {
        OnEditorCommand(command);
        return;
    }
    int index = ModeIndexOfCommand(command);
    // Choosing the active mode again must not overwrite previousMode_, or the toggle would have
    // nothing to go back to.
    if (index < 0 || index >= 16 || index == mode_)
        return;
    previousMode_ = mode_;
    mode_ = index;
    RefreshTools();
}

void CShapeEditorDlg::Zoom(bool in)
{
    double& z = Lasting().zoom;
    if (in && z < 8)
        z *= 2;
    else if (!in && z > 0.5)
        z /= 2;
    // Scroll positions are pixels, so the range has to be worked out again for the new zoom before
    // painting.
    UpdateScrollBars();
    Repaint();
}

void CShapeEditorDlg::MarkChanged()
{
    // Only notes the edit. The objects reach the Shape when StoreCurrent runs, on leaving the
    // shape or saving.
    shapeChanged_ = true;
    EnableItem(kRevertButton, true);
}

// With a fixed name nothing is asked and a name already taken ends the call. With an empty one the
// user is asked again until the name is new or the question is cancelled; an empty answer becomes
// NEW.
void CShapeEditorDlg::AddShape(const std::string& fixedName)
{
    ShapeLibrary* lib = Library(currentLibrary);
    if (!lib)
        return;
    std::string name = fixedName;
    for (;;) {
        if (fixedName.empty() && !AskShapeName(this, name, "New Shape Name:"))
            return;
        if (name.empty())
            name = "NEW";
        name = name.substr(0, 49);
        if (!lib->FindShape(name))
            break;
        ReportMessage("sF", 'E', "%s has already been used. Please enter new name.", name.c_str());
        if (!fixedName.empty())
            return;
    }
    auto shape = std::make_unique<Shape>();
    shape->name = name;
    // The address is taken before the library takes over ownership; it stays the same after the
    // move.
    Shape* added = shape.get();
    lib->shapes.push_back(std::move(shape));
    listChanged_ = true;
    // The line has to exist before SelectShape, which searches the list for the shape's pointer to
    // mark it.
    int at = AddString(kShapeList, ShapeLineText(added));
    SetItemData(kShapeList, at, reinterpret_cast<long long>(added));
    SelectShape(added, 2);
}

void CShapeEditorDlg::DeleteShape()
{
    Shape* shape = CurrentShape();
    ShapeLibrary* lib = Library(currentLibrary);
    if (!shape || !lib)
        return;
    // Other shapes of the library point to it through rootLinks, and erasing it would leave those
    // links hanging.
    for (auto& other : lib->shapes)
        if (std::find(other->rootLinks.begin(), other->rootLinks.end(), shape) != other->rootLinks.end()) {
            ReportMessage("sF", 'E', "%s", "Can't Delete a shape that is being used as a root shape.");
            return;
        }
    if (ReportMessage("SF", kStyleOkCancel | kIconQuestion, "%s", "Delete current shape?") != kButtonOk)
        return;
    int line = CurSel(kShapeList);
    if (line >= 0)
        DeleteString(kShapeList, line);
    list_.clear();
    // Components must let go of the shape before the erase below frees it.
    DetachShapeFromComponents(shape);
    auto it = std::find_if(lib->shapes.begin(), lib->shapes.end(), [&](const auto& s) { return s.get() == shape; });
    size_t position = static_cast<size_t>(it - lib->shapes.begin());
    lib->shapes.erase(it);
    // Together with the cleared flag this keeps SelectShape from storing into the shape that was
    // just freed.
    Lasting().shape = nullptr;
    shapeChanged_ = false;
    listChanged_ = true;
    Shape* next = nullptr;
    // The line that moved up into the gap is shown next. If the last line was deleted, the library
    // order decides: with two shapes left and a former position of 2, the one at index 1 is taken.
    if (line >= 0 && line < ItemCount(kShapeList))
        next = reinterpret_cast<Shape*>(ItemData(kShapeList, line));
    else if (!lib->shapes.empty())
        next = lib->shapes[std::min(position, lib->shapes.size() - 1)].get();
    SelectShape(next, 2);
}

// Runs on each change of the name field and when it loses the focus, so a name takes effect while
// it is typed. An empty or already used name puts the old one back.
void CShapeEditorDlg::RenameShape()
{
    Shape* shape = CurrentShape();
    ShapeLibrary* lib = Library(currentLibrary);
    if (renaming_ || !shape || !lib)
        return;
    std::string text = ItemText(kShapeNameEdit).substr(0, 49);
    auto restore = [&] {
        renaming_ = true;
        SetItemText(kShapeNameEdit, shape->name);
        renaming_ = false;
    };
    if (text.empty()) {
        restore();
        return;
    }
    if (text == shape->name)
        return;
    // Case is ignored among the other shapes, while the shape itself is skipped, so changing just
    // the case of its own name is accepted.
    for (auto& other : lib->shapes)
        if (other.get() != shape && EqualNoCase(other->name, text)) {
            restore();
            ReportMessage("sSF", 'E', kIconExclamation, "%s", "Shape name already used.");
            return;
        }
    listChanged_ = true;
    // The line is removed and added again, because the sorted list may put the new name elsewhere.
    int line = CurSel(kShapeList);
    if (line >= 0)
        DeleteString(kShapeList, line);
    shape->name = text;
    int at = AddString(kShapeList, ShapeLineText(shape));
    SetItemData(kShapeList, at, reinterpret_cast<long long>(shape));
    SetCurSel(kShapeList, at);
    MarkChanged();
}

void CShapeEditorDlg::RevertShape()
{
    Shape* shape = CurrentShape();
    if (!shape || !haveRevert_)
        return;
    // Cleared before SelectShape, which would otherwise store the edited objects over the block
    // restored here.
    shapeChanged_ = false;
    list_.clear();
    const std::string oldName = shape->name;
    // The fields are copied into the existing Shape, so components and other shapes that point to
    // it stay linked.
    shape->block = revert_.block;
    shape->rootLinks = revert_.rootLinks;
    shape->name = revert_.name;
    shape->box = revert_.box;
    if (oldName != shape->name)
        FillShapeList();
    SelectShape(shape, 0);
}

void CShapeEditorDlg::SwitchLibrary()
{
    int index = CurSel(kLibraryCombo);
    if (index < 0 || index == currentLibrary)
        return;
    // Comes before the index changes, because it stores the current drawing and notes the shape to
    // show on return in lastShape.
    PromptSaveLibrary(currentLibrary, false);
    currentLibrary = index;
    ShapeLibrary* lib = Library(index);
    if (!lib)
        return;
    // lastShape is a name and not a pointer, so it still works after the library was read again;
    // without a match the first shape is shown.
    Shape* shape = lib->FindShape(lib->lastShape);
    if (!shape && !lib->shapes.empty())
        shape = lib->shapes.front().get();
    Lasting().shape = shape;
    SetItemText(kShapeNameEdit, "");
    FillShapeList();
    if (!shape)
        AddShape("Blank");
    else
        SelectShape(shape, 2);
}

void CShapeEditorDlg::AddLibrary(const std::string& path, int command)
{
    if (path.empty())
        return;
    auto& table = ShapeLibraryTable();
    if (command == kCmdOpenShapeFile) {
        const int before = static_cast<int>(table.size());
        const int index = AddShapeLibrary(path);
        if (index < 0)
            return;
        // An index equal to the old size means the entry was just appended and still has to be
        // loaded. A smaller one is a library already in the table, which is shown without reading
        // it again.
        if (index == before) {
            if (const int code = LoadShapeLibrary(index)) {
                // A failed load takes the new entry out again. MSG_REPORTED says the user has
                // already been told.
                table.erase(table.begin() + index);
                if (code != MSG_REPORTED)
                    ReportLibraryMessage(code, path);
                return;
            }
            table[static_cast<size_t>(index)].savedFileName = table[static_cast<size_t>(index)].fileName;
        }
        if (openEditor == this) {
            PromptSaveLibrary(currentLibrary, false);
            currentLibrary = index;
        }
    } else {
        std::string name = path;
        while (FindShapeLibraryByName(name) >= 0)
            name = LowestFreeShapeFile();
        // The library left behind is settled first. The new one gets no savedFileName here, so
        // discarding its changes later removes it from the table.
        PromptSaveLibrary(currentLibrary, false);
        currentLibrary = AddShapeLibrary(name);
    }
    if (openEditor != this)
        return;
    FillLibraryList();
    ShapeLibrary* lib = Library(currentLibrary);
    Lasting().shape = lib && !lib->shapes.empty() ? lib->shapes.front().get() : nullptr;
    FillShapeList();
    if (lib && lib->shapes.empty())
        AddShape("Blank");
    else
        SelectShape(Lasting().shape, 2);
}

void CShapeEditorDlg::RemoveLibraryFile(int index, bool ask)
{
    auto& table = ShapeLibraryTable();
    // At least one library stays in the table.
    if (table.size() <= 1 || index < 0 || index >= static_cast<int>(table.size()))
        return;
    if (ask && ReportMessage("SF", kStyleOkCancel | kIconQuestion, "Remove '%s' shape file from the list?",
                             table[static_cast<size_t>(index)].fileName.c_str()) != kButtonOk)
        return;
    // The drawing is dropped unsaved: list_ and the current pointer refer to shapes that
    // RemoveShapeLibrary is about to free.
    shapeChanged_ = false;
    list_.clear();
    Lasting().shape = nullptr;
    HoldClipboardLinksByName(table[static_cast<size_t>(index)]);
    RemoveShapeLibrary(index);
    currentLibrary = 0;
    ShapeLibrary* lib = Library(0);
    SetItemText(kShapeNameEdit, "");
    FillLibraryList();
    FillShapeList();
    SelectShape(lib && !lib->shapes.empty() ? lib->shapes.front().get() : nullptr, 2);
}

// Returns 0 only when the user cancels, which is possible just with mayCancel; 1 means the caller
// may go on. With nothing changed it asks nothing, but still notes the last shape.
int CShapeEditorDlg::PromptSaveLibrary(int index, bool mayCancel)
{
    ShapeLibrary* lib = Library(index);
    if (!lib)
        return 1;
    FinishPolygon();
    if (Shape* s = CurrentShape())
        lib->lastShape = s->name;
    if (!shapeChanged_ && !listChanged_)
        return 1;
    int answer = ReportMessage("SF", (mayCancel ? kStyleYesNoCancel : kStyleYesNo) | kIconQuestion,
                               "Save Shape Editor changes\nfor %s?", lib->fileName.c_str());
    if (answer == kButtonCancel && mayCancel)
        return 0;
    if (shapeChanged_)
        StoreCurrent();
    if (answer == kButtonYes) {
        TakeShapeNamesIntoComponents(*lib);
        // A write that fails has reported why; the editor goes on either way.
        if (!lib->fileName.empty())
            lib->Write();
    } else if (!lib->savedFileName.empty()) {
        // Changes discarded: the library as its file holds it.
        std::string keep = lib->lastShape;
        // Changes are undone by reading the file again, which replaces the Shape objects. So
        // list_, the current shape, the component links and the clipboard links must all let go of
        // the old ones before Read.
        lib->fileName = lib->savedFileName;
        list_.clear();
        Lasting().shape = nullptr;
        for (auto& def : ComponentLibraryTable())
            for (auto& d : def.components)
                for (auto& s : lib->shapes)
                    if (d->shape == s.get())
                        d->shape = nullptr;
        HoldClipboardLinksByName(*lib);
        lib->Read(lib->fileName, false);
        // Searched by name, as the old address is gone. A shape that was added or renamed since
        // the last save is not found, and the first one is shown.
        Shape* back = lib->FindShape(keep);
        Lasting().shape = back ? back : lib->shapes.empty() ? nullptr : lib->shapes.front().get();
        // The name field still shows the discarded name; leaving it must not rename again.
        renaming_ = true;
        SetItemText(kShapeNameEdit, Lasting().shape ? Lasting().shape->name : std::string());
        renaming_ = false;
        // With mayCancel the caller is CloseEditor, which links the components itself at its end.
        if (!mayCancel)
            LinkComponentShapes();
    } else {
        // Without a saved file there is nothing to read again, so the library leaves the table.
        RemoveLibraryFile(index, false);
    }
    shapeChanged_ = listChanged_ = false;
    return 1;
}

void CShapeEditorDlg::SaveFileAs()
{
    ShapeLibrary* lib = Library(currentLibrary);
    if (!lib)
        return;
    platform::FileDialogOptions options = ShapeFileOptions("Save Shape File As");
    options.fileName = GetFileTitle(lib->fileName) + ".shp";
    std::string path = platform::RunSaveFileDialog(this, options);
    if (path.empty())
        return;
    // Write saves what the shapes hold, so the drawing has to be stored into its shape first.
    // listChanged_ then keeps the library marked as unsaved should the writing fail.
    if (shapeChanged_) {
        StoreCurrent();
        shapeChanged_ = false;
        listChanged_ = true;
    }
    // A write that fails leaves the library with the file it came from, still to be saved.
    const std::string kept = lib->fileName;
    const int64_t keptTime = lib->fileTime;
    lib->fileName = path;
    lib->fileTime = 0;
    // Zero means success. From then on the new file is the one that discarding changes returns to.
    if (lib->Write() == 0) {
        TakeShapeNamesIntoComponents(*lib);
        lib->savedFileName = path;
        listChanged_ = false;
    } else {
        lib->fileName = kept;
        lib->fileTime = keptTime;
    }
    FillLibraryList();
}

void CShapeEditorDlg::CloseEditor()
{
    if (closing_)
        return;
    FinishPolygon();
    // closing_ is set only after this, so a cancelled question leaves the editor open and working.
    if (!PromptSaveLibrary(currentLibrary, true))
        return;
    closing_ = true;
    Lasting().libraryToRestore = std::clamp(currentLibrary, 0, std::max(0, static_cast<int>(ShapeLibraryTable().size()) - 1));
    // Shapes may have been renamed, deleted or read again, so the components look up theirs once
    // more before anything is drawn with them.
    LinkComponentShapes();
    undoList_.clear();
    list_.clear();
    haveRevert_ = false;
    // Placed parts show the changed shapes. While the Component Editor runs, schematics do
    // not paint; it redraws them when it closes.
    if (!IsComponentEditorOpen())
        for (CDraw* view : ViewList())
            view->Invalidate();
    area_.KillTimer(kAutoScrollTimer);
    openEditor = nullptr;
    EndDialogSavePos(1);
}

int CShapeEditorDlg::SelectionCount() const
{
    int n = 0;
    for (const auto& node : list_)
        if (node->style & SS_SELECTED)
            ++n;
    return n;
}

}  // namespace ob7
