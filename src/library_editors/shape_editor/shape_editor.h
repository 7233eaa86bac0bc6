#pragma once
// The Shape Editor: one modal dialog over the loaded shape libraries. Its column picks
// the library file and the shape; its drawing area (CShapeArea) draws, selects, moves
// and resizes the objects of the current shape, which live in an edit list while the
// shape is current and are stored back into the shape when it is left changed. The
// editor keeps its own clipboard of objects and a single-step undo.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/font_record.h"
#include "libraries/shape_edit.h"
#include "platform/image.h"
#include "platform/scroll_bar.h"
#include "platform/window.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum ShapeEditorIds : int {
    kCmdShapeEditor = 17309,
    kShapeNameEdit = 12101, kShapeList = 12104, kShapeVScroll = 12105, kShapeHScroll = 12106, kShapeAreaId = 12107,
    kAddShapeButton = 12113, kDeleteShapeButton = 12114, kObjectEditorButton = 12115, kRevertButton = 12116,
    kLibraryCombo = 12117, kShapeCloseButton = 23, kShapeHelpButton = 9, kShapeToolBar = 12122,
    kShapeStatusPrompt = 12123, kShapeStatusX = 12124, kShapeStatusY = 12125,
    kCmdNewShapeFile = 12118, kCmdOpenShapeFile = 12119, kCmdRemoveShapeFile = 12120, kCmdSaveShapeFileAs = 12121,
    kCmdGridSnap = 12110, kCmdShapeGrid = 17409, kCmdShapeZoomIn = 17504, kCmdShapeZoomOut = 17505,
    kCmdShapeToFront = 17597, kCmdShapeToBack = 17598, kCmdNextObject = 17599, kCmdShapeFont = 17452,
    kCmdShapeMirror = 17208, kCmdShapeRotate = 17209, kCmdShapeFlipX = 17210, kCmdShapeFlipY = 17211,
    kCmdUnrotate = 2300, kCmdTransparent = 17873, kCmdSolid = 17874,
    kCmdSelectMode = 17561, kCmdPanMode = 17590, kCmdRectangleMode = 17570, kCmdDiamondMode = 17571,
    kCmdEllipseMode = 17569, kCmdArcMode = 17572, kCmdBlockMode = 17591, kCmdLineMode = 17568,
    kCmdClosedPolyMode = 17586, kCmdOpenPolyMode = 17588, kCmdIncludedShapeMode = 17589, kCmdTextMode = 17592,
    kCmdSevenSegmentMode = 17593, kCmdLedMode = 17594, kCmdSwitchMode = 17595, kCmdCurrentMode = 17596,
    kCmdToggleMode = 17672, kCmdSelectModeKey = 17313, kCmdShapeScrollHome = 17632, kCmdShapeScrollEnd = 17633,
    kCmdShapeClear = 57632, kCmdShapeCopy = 57634, kCmdShapeCut = 57635, kCmdShapePaste = 57637,
    kCmdShapeSelectAll = 57642, kCmdShapeUndo = 57643,
};

// Bits of the editor's display flags (DisplayFlags).
constexpr int kDisplayGrid = 0x4, kDisplaySnap = 0x40;

// The sixteen drawing modes: command and object code.
struct ShapeMode {
    int command;
    int code;
};
extern const ShapeMode kShapeModes[16];
// Index of a mode command in the table; -1 when it is not there (a button such as Help,
// whose small id must not pass for a mode).
int ModeIndexOfCommand(int command);
// The object code a mode or Object Editor command makes (0 for Select, Pan, included).
int ObjectCodeOfCommand(int command);
// The style an object of this code takes under the fill choice (17873 / 17874).
int ApplyFillChoice(int code, int style, int fillChoice);

// Drawing units of the area; the shape's origin lies at (32, 32) of them.
constexpr int kShapeExtent = 750;
constexpr int kShapeOriginOffset = 32;

// Undo kinds of the single undo step.
enum ShapeUndoKind : int {
    UNDO_NONE = 0, UNDO_ADDED = 1, UNDO_CLEARED = 2, UNDO_MOVED = 3, UNDO_RESIZED = 4, UNDO_CUT = 5,
    UNDO_PASTED = 6, UNDO_TEXT = 7, UNDO_TRANSFORMED = 9,
};

class CShapeEditorDlg;

// The drawing area: the current shape's objects at the zoom, with grid, handles and
// the drags of the sixteen modes.
class CShapeArea : public platform::Window {
public:
    explicit CShapeArea(CShapeEditorDlg& owner) : owner_(owner) {}
    void OnPaint(platform::DrawContext& dc) override;
    void OnMouse(const platform::MouseEvent& event) override;
    void OnKeyDown(const platform::KeyEvent& event) override;
    void OnTimer(int id) override;

    // Units of a client point, and the client pixel of a unit.
    Point32 ToUnits(platform::Point p) const;
    platform::Point ToPixel(int32_t x, int32_t y) const;
    // Snaps a coordinate in zoomed pixels to the step s.
    static int SnapPixels(int v, int step);

private:
    void PaintShapeArea(platform::DrawContext& dc);
    void LeftDown(const platform::MouseEvent& event);
    void MouseMove(const platform::MouseEvent& event);
    void LeftUp(const platform::MouseEvent& event);
    void DoubleClick(const platform::MouseEvent& event);
    void AutoScroll(platform::Point p);
    platform::Point ScreenToClientPoint() const;
    void DrawTracked(platform::DrawContext& dc);
    void XorTracked();
    Point32 SnappedUnits(platform::Point p, bool block) const;
    CShapeEditorDlg& owner_;
};

class CShapeEditorDlg : public CDialog2 {
public:
    explicit CShapeEditorDlg(platform::Window* parent);
    ~CShapeEditorDlg() override;

    bool OnInitDialog() override;
    void OnOK() override { CloseEditor(); }
    void OnCancel() override { CloseEditor(); }
    void OnClose() override { CloseEditor(); }
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlHover(int id) override;

    // The objects, the shape and the library being edited.
    ShapeEditList& List() { return list_; }
    Shape* CurrentShape() const;
    int CurrentLibrary() const;
    CShapeArea& Area() { return area_; }
    double Zoom() const;
    int CurrentModeCommand() const;
    int UndoKind() const { return undoKind_; }
    bool ShapeChanged() const { return shapeChanged_; }

    void SelectShape(Shape* shape, int flags);
    void FillShapeList();
    void FillLibraryList();
    void RemoveLibraryFile(int index, bool ask);
    // 1 when the caller may go on; 0 on Cancel.
    int PromptSaveLibrary(int index, bool mayCancel);
    void AddLibrary(const std::string& path, int command);

    // Called by the area and the Object Editor.
    void SetMode(int command);
    ShapeEditNode* AddObject(const std::vector<uint8_t>& body, int code, int style);
    ShapeEditNode* AddObjectLinked(const std::vector<uint8_t>& body, Shape* link);
    void EditTextNode(ShapeEditNode& node);
    bool AddTextObject(Point32 at);
    void RecordUndo(int kind);
    // Other objects were chosen: an undo step that acts on the selection is dropped.
    void SelectionChanged();
    void MarkChanged();
    void RefreshTools();
    void Repaint();
    void ShowCursorPosition(Point32 units);
    void FinishPolygon();
    int SelectionCount() const;
    void ScrollTo(int x, int y);
    void UpdateScrollBars();
    bool RunObjectEditor(ShapeEditNode* first);
    // Lasting settings: display flags (grid, snap), fill choice, and the preference
    // that sends the mode back to Select after each action.
    int DisplayFlags() const;
    int FillChoice() const;
    void SetFillChoiceValue(int command);
    bool RevertsToSelect() const;

private:
    // A new object selected alone, as one undo step, with the tools refreshed.
    ShapeEditNode* SelectAddedObject(ShapeEditNode* node);
    friend class CShapeArea;
    void Layout();
    void BuildToolBar();
    void OnEditorCommand(int id);
    void OnEditCommand(int id);
    void OnPasteCommand();
    void RotateOrFlip(int command);
    void MirrorSelection();
    void BringToFrontOrBack(int command);
    void SelectNextObject();
    void SetFillChoice(int command);
    void OnFont();
    void Zoom(bool in);
    void AddShape(const std::string& fixedName);
    void DeleteShape();
    void RenameShape();
    void RevertShape();
    void SwitchLibrary();
    void SaveFileAs();
    void CloseEditor();
    void StoreCurrent();
    void BuildList();
    std::string ShapeLineText(Shape* s) const;
    bool ShapeIsUsed(const Shape* s) const;
    void ClearCutPaste(int kind);
    void PasteAt(Point32 at, int kind);
    void SelectAt(Point32 point, bool dragging, int mouseFlags);
    void MoveSelection(platform::Point point);
    void StartResize(ShapeEditNode* node, int handle);
    bool ToolEnabled(int command, bool& checked) const;

    ShapeEditList list_;
    Shape revert_;
    bool haveRevert_ = false;
    bool shapeChanged_ = false;
    bool listChanged_ = false;
    int undoKind_ = UNDO_NONE;
    ShapeEditList undoList_;
    Point32 undoShift_;
    int undoCommand_ = 0;
    Rect32 savedRect_;
    std::vector<uint8_t> savedArc_;
    bool trackMoved_ = false;
    ShapeEditNode* resized_ = nullptr;
    int pasteCount_ = 0;
    Point32 pastePoint_;
    int mode_ = 0;
    int previousMode_ = -1;
    bool closing_ = false;
    bool renaming_ = false;

    // Drag state (see the drawing area).
    int drag_ = 0;
    platform::Point down_, last_;
    bool pending_ = false;
    int downFlags_ = 0;
    Point32 anchor_;
    Rect32 tracked_;
    bool trackedShown_ = false;
    int trackedCode_ = 0;
    Point32 arcStart_, arcEnd_;
    int arcDrag_ = 0;
    int resizeBits_ = 0;
    Point32 totalMove_;
    bool firstMoveStep_ = true;
    Rect32 moveBounds_;
    std::vector<Point32> polygon_;
    platform::Point rubberEnd_;
    bool rubberShown_ = false;

    CShapeArea area_{*this};
    platform::ScrollBarWindow hbar_, vbar_;
    int scrollX_ = 0, scrollY_ = 0;
};

// Windows/Shape Editor...: runs the editor modally unless an analysis is active.
void RunShapeEditor(platform::Window* owner, bool analysisActive);
// The shape the next opening starts with (the Component Editor hands its shape over).
void SetEditorShape(Shape* shape);
// The editor open now, or null.
CShapeEditorDlg* OpenShapeEditor();
// The tool pictures of the editor's bar: the main tool bar's pictures of the commands,
// given by the program shell (cell size square).
void SetShapeEditorIconSource(std::function<platform::Image(const std::vector<int>& commands, int size)> source);
// A strip of those pictures for the commands, one size x size cell each.
platform::Image ShapeToolStrip(const std::vector<int>& commands, int size);
// The clipboard of objects, shared by all shapes and kept for the program run.
ShapeEditList& ShapeClipboard();
// The text font new texts take.
FontRecord& DefaultShapeTextFont();

// Small dialogs of the editor: the name of a new shape, a number of points, an
// included shape of the library, a text with its font, the mirror direction. Each
// returns false on Cancel.
bool AskShapeName(platform::Window* parent, std::string& name, const char* caption);
bool AskPointCount(platform::Window* parent, int& count);
bool ChooseRootShape(platform::Window* parent, const ShapeLibrary& library, Shape*& chosen);
bool EditShapeText(platform::Window* parent, std::string& text, FontRecord& font);
bool AskMirrorDirection(platform::Window* parent, bool& horizontal);

// The Object Editor on the edit list; true when anything changed.
bool RunObjectEditorDialog(CShapeEditorDlg& editor, ShapeEditNode* first);

}  // namespace ob7
