#pragma once
// CCirDraw: the drawing window of a schematic circuit window. It paints the page a pane
// shows: parts through their shapes, pin markers, wires and connection dots, node labels,
// grid texts and attribute texts, at the pane's scale and scroll position: those the
// circuit file kept, or, where it kept none, those that fit the page into the pane.

#include "circuit/views/cct_draw.h"
#include "circuit/operating_point_values.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"
#include "platform/image.h"
#include "platform/printing.h"
#include "platform/scroll_bar.h"
#include "schematic/object_bounds.h"
#include "schematic/inplace_edit.h"
#include "schematic/part_naming.h"
#include "schematic/selection_drag.h"
#include "schematic/value_texts.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ob7 {

class CPageTabBar;
class DigitalPathHost;

// The state bit of a part or wire that shows the chain chosen in the Path dialog.
constexpr uint8_t kPathHighlight = 0x40;

// The largest coordinate, in world units, an edit may place an object at.
constexpr int32_t kGridLimit = 32000;
// One step of a pane's scrolling by line, by wheel or while a drag runs past its edge,
// in world units.
constexpr int kScrollLine = 48;

// Commands of the schematic's panes and pages.
constexpr int kCmdRemoveSplits = 17501, kCmdSplitVertical = 17503, kCmdSplitHorizontal = 17507;
constexpr int kCmdToggleDrawingText = 17669;
constexpr int kCmdPreviousTab = 17638, kCmdNextTab = 17639;
// Keys that scroll the drawing panes.
constexpr int kCmdScrollHome = 17632, kCmdScrollEnd = 17633, kCmdScrollLineLeft = 17634, kCmdScrollLineRight = 17635;
constexpr int kCmdScrollLineUp = 17636, kCmdScrollLineDown = 17637, kCmdScrollPageUp = 17640;
constexpr int kCmdScrollPageDown = 17641, kCmdScrollPageLeft = 17642, kCmdScrollPageRight = 17643;
constexpr int kCmdAddPage = 12200, kCmdDeletePage = 12201, kCmdRenamePage = 12202;
// Edit/Go To Flag... and the flag menu of its tool button (one command a flag).
constexpr int kCmdGoToFlag = 17317, kCmdFirstFlag = 22000, kCmdLastFlag = 22499;
// Options/View.
constexpr int kCmdViewAttributeText = 17400, kCmdViewGridText = 17402, kCmdViewNodeNumbers = 17403;
constexpr int kCmdViewNodeVoltages = 17404, kCmdViewPinConnections = 17405, kCmdViewBorder = 17406;
constexpr int kCmdViewTitle = 17407, kCmdCrossHair = 17408, kCmdViewGrid = 17409;
constexpr int kCmdShowCurrents = 219, kCmdShowPower = 220, kCmdShowConditions = 222;
// Options/Rubberbanding (a key only): wires stretch while parts are dragged.
constexpr int kCmdRubberbanding = 19710;
constexpr int kCmdRenameComponents = 17454, kCmdRenameDefines = 17455;
// Edit/Change/Reset Node Positions (Font and Color are kCmdTextFont and kCmdTextColour);
// Move Text (Ctrl+B).
constexpr int kCmdResetNodePositions = 17456;
constexpr int kCmdMoveText = 17670;
// Edit/Box and Edit/Clear Cut Wire.
constexpr int kCmdStepBox = 17207, kCmdMirrorBox = 17208, kCmdRotateBox = 17209, kCmdFlipX = 17210, kCmdFlipY = 17211;
constexpr int kCmdClearCutWire = 17215;
// Edit/Box/Make Macro (Ctrl+M).
constexpr int kCmdMakeMacro = 17224;
// Cursor ids of the split bars (SplitHitTest).
constexpr int kSplitBoth = 30979, kSplitVertical = 30980, kSplitHorizontal = 30981;

// Options/View switches of a schematic view.
enum SchematicViewFlags : int {
    kViewNodeNumbers = 1, kViewNodeVoltages = 2, kViewPinConnections = 4, kViewGridText = 0x10,
    kViewAttributeText = 0x20, kViewCrossHair = 0x200, kViewGrid = 0x400,
    kViewFileBit = 0x100,  // set in every file's word; no option
};

// Where a node label was last painted (drawing units): the mouse finds it there.
struct NodeLabelBox {
    int node = 0;  // the entry of the node table
    int page = 0;
    Rect32 box{};
    bool belowName = false;  // the voltage below a node's name, which stays with the name
};

// The name a node goes by in the compiled circuit and in logic functions: its first
// node-name text, else its number.
std::string NodeLabelText(const CircuitDocument& doc, int node);

class CCirDraw;

// Dynamic DC: the bias point solved again after every edit and shown on the schematic.
// The program gives the solve (it compiles and runs the circuit of its first circuit
// window); the views ask for it.
using DynamicDCRunner = void (*)();
void SetDynamicDCRunner(DynamicDCRunner runner);
// The "Show Slider" preference the program keeps (sliders are drawn and clicked only
// while it is on).
void SetShowSliderPreference(const int* showSlider);
// Commands 762 and 763 (Up and Down arrows): the selected slider parts one step.
constexpr int kCmdSliderUp = 762, kCmdSliderDown = 763;
// The step of a slider over a range: sign(range) x 10^k with 10^k <= 0.02 |range| <
// 10^(k+1); 0 for a zero range.
double SliderStep(double range);
// Batteries, resistors and the SPICE sources carry sliders.
bool IsSliderPart(const CircuitObject& part);
// Makes SLIDER_MAX (a value >= 0) or SLIDER_MIN (a negative value) reach the VALUE, when
// the part has that attribute and the value evaluates.
void FitSliderRange(CircuitObject& part);

// Where one printed sheet of a page is drawn: the rectangle (device pixels) that shows the
// drawing from the origin (world units) at `scale` world units a pixel; sheet `sheet` of
// `sheets` of its page, for the title block.
struct SheetPlacement {
    platform::Rect rect{};
    int32_t originX = 0, originY = 0;
    double scale = 1.0;
    int sheet = 0, sheets = 0;
    double pixelsPerInch = 96;  // of the sheet as drawn: the title block's least type size
};

// The sheets of a page at a print scale: columns and rows of tiles of tile.cx by tile.cy
// world units from the grid's origin up to the page's right and bottom edges.
struct SheetGrid {
    platform::Size tile{};
    int columns = 0, rows = 0;
    int Count() const { return columns * rows; }
};

class CCirDraw : public CCTDraw {
public:
    CCirDraw();
    ~CCirDraw() override;

    // Marks the drawing changed; in Dynamic DC the bias point is solved again once the
    // edit is over.
    void OnDocumentChanged() override;
    // In Dynamic DC the schematic in front is the one solved and shown.
    void OnFrameActivated() override { RequestDynamicDC(); }
    // Asks for a Dynamic DC solve after the present message (several asks, one solve).
    static void RequestDynamicDC();
    // Up (762) and Down (763) in Dynamic DC: each selected slider part's VALUE one step
    // of its range up or down, within SLIDER_MIN..SLIDER_MAX, one "Slider change" step
    // each; the bias point is solved again. False when nothing changed.
    bool OnSliderKey(int command);
    // The "Bill Of Materials" dialog, the file written and shown in a text window.
    void BillOfMaterials() override;
    // A slider part's limits (SLIDER_MIN, SLIDER_MAX) and value, repaired so that min < max
    // and the value lies between them; repaired limits are written back ("%g").
    static bool SliderLimits(CircuitObject& part, double& min, double& max, double& value);
    // The slider's track area beside the part (world units); empty without Dynamic DC
    // and Show Slider.
    Rect32 SliderArea(CircuitObject& part);
    // A click in a slider's track sets its VALUE from the point; true when it changed one.
    bool ClickSlider(platform::Point client);
    // What a slider draws (world units): its track line and its knob; false when the part
    // shows none.
    bool SliderShape(CircuitObject& part, Point32 track[2], Rect32& knob);

    // The pane that shows a drawing while the window is not split.
    static constexpr int kMainPane = 3;

    // Numbers the nodes and shows the panes as the document keeps them (pages, splits,
    // text pane, each pane's zoom and scroll position); panes without a view fit.
    void OnDocumentShown() override;
    void OnSize(int width, int height) override;
    // The text area takes the focus when it fills the only pane.
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnPaint(platform::DrawContext& dc) override;
    // While the text area has the focus, only the keys it shares with the drawing.
    bool PreTranslateKey(const platform::KeyEvent& event) override;
    void OnKeyDown(const platform::KeyEvent& event) override;

    // The pane's rectangle in client pixels; empty when the pane does not exist. Panes
    // are 0 top-right, 1 top-left, 2 bottom-left, 3 bottom-right.
    platform::Rect PaneRect(int pane) const;
    // Chooses the largest scale of the zoom table at which the page's drawing fits the
    // pane, and centres the drawing; the pane then holds a view of the page.
    void FitPageToPane(int pane);
    // Every visible drawing pane whose page holds no view of it (a file that did not say,
    // a page never shown there) fits the page.
    void FitPanesWithoutView();
    // Draws the pane's page.
    void PaintPane(CDrawContext& context, int pane);
    // Draws one printed sheet of a page (schematic_printing.cpp lays the sheets out).
    void PaintSheet(CDrawContext& context, int page, const SheetPlacement& sheet);

    // Printing (schematic_printing.cpp). The print scale is the document's: positive a
    // User scale (100 / s percent), negative Auto (fit the largest page on one sheet).
    double PrintScaleSetting() const;
    void SetPrintScaleSetting(double scale);
    // The world units a printer pixel stands for at the print scale, Auto worked out on
    // the printer's sheet.
    double GetPrintScale(const platform::PageGeometry& sheet);
    // The page's sheets at the print scale on that sheet.
    SheetGrid PageSheets(int page, const platform::PageGeometry& sheet);
    // Edit/Change/Properties (F10): the sheet of colours and fonts, title block and tool bar.
    void Properties() override;
    // File/Print: the text area's text when it has the focus, else the schematic's pages.
    void Print() override;
    // The print dialog for a range of pages, then each page's sheets, left to right and
    // top to bottom. The number of sheets printed.
    int PrintPages();
    // File/Print Preview: the text preview while the text area has the focus, the print
    // layout during an analysis, else the schematic's "Print Preview" dialog.
    void PrintPreview();
    // The sheets of a page drawn side by side into a rectangle, as they print.
    void DrawPreviewSheets(CDrawContext& context, const platform::Rect& rect, int page,
                           const platform::PageGeometry& sheet);
    // The size of a printed sheet in drawing units at the print scale, for the page breaks
    // the Border and Title options show; kept until the scale or the printer changes.
    platform::Size GetCachedTileSize();
    // A whole page fitted into a rectangle, with its border and title block: the page's
    // place on the print layout's sheet.
    void DrawPageInRect(CDrawContext& context, const platform::Rect& rect, int page);
    // The print layout of an analysis: one item a page while this is the active circuit;
    // the pages keep their layout rectangles and the document its layout switches.
    int PrintLayoutItemCount() override;
    bool PrintLayoutSlot(int item, int32_t*& selected, double*& place) override;
    std::string PrintLayoutItemName(int item) override;
    void DrawPrintLayoutItem(CDrawContext& context, const platform::Rect& rect, int item) override;
    int32_t* PrintLayoutSwitches(bool blackBorder) override;
    void PrintLayoutEdited() override;
    // A click on a digital switch while a transient analysis is on flips it.
    void ToggleDigitalSwitchDuringRun(const HitRecord& hit) override;

    // A page's extents, kept until the drawing changes: every scroll and zoom step asks
    // for them, and the bounds measure every text on the page.
    using PageExtents = ob7::PageExtents;
    const PageExtents& CachedPageExtents(int page);
    // The cache as it stands when it is that of the drawing as it is now (else empty), and
    // a cache known to be that of the drawing as it is now: an undo step hands it back.
    std::vector<std::optional<PageExtents>> KnownPageExtents() const;
    void AdoptPageExtents(std::vector<std::optional<PageExtents>> extents);

    // Zoom-In (17504) and Zoom-Out (17505): the next step of the zoom table for the
    // active pane, keeping the centre of what it showed of the drawing.
    void ZoomStep(int command) override;
    // The same step for the pane under a pixel (client coordinates), keeping the point of
    // the drawing under that pixel where it is: the zoom of the wheel.
    void ZoomStepAt(int command, platform::Point pixel);
    // Scrolls a pane to the positions (world units; -1 keeps a direction), limited to the
    // page's scroll range. False when nothing moved.
    bool ScrollPane(int pane, int32_t h, int32_t v);
    // A drag near a pane's edge: a client point outside the pane (less its outer pixel)
    // scrolls the pane one line towards it. False when nothing moved.
    bool AutoScroll(platform::Point client, int pane);
    // While the tracker's drag holds the mouse outside its pane, each tick of this timer
    // moves the drag to the pointer again, so that the pane keeps scrolling.
    static constexpr int kAutoScrollTimer = 5678;
    void OnTimer(int id) override;
    // The pane shows its page's drawing (a text area there gives way), unless the whole
    // drawing is in sight already: fitted to the pane when it fits at full size, else
    // from its top-left corner.
    void ShowDrawingInPane(int pane);
    // The wheel scrolls the pane one line; with Ctrl it zooms.
    void OnMouse(const platform::MouseEvent& event) override;
    // In probe mode a left click goes here first; true when it took the click.
    static std::function<bool(CCirDraw& view, const platform::MouseEvent& event)> probeClick;
    // The page a pane shows, or null.
    PageRecord* PanePageRecord(int pane);

    // Operating-point texts (value_texts.cpp). After a run: rebuilds the value table from
    // the run's values, keeping the offsets the user gave, and the node voltages.
    void CollectOperatingPointValues(const SchematicOperatingPoint& op);
    // The topmost value text of the pane's page under a client point, or -1.
    int HitTestValueText(platform::Point client);
    // Moves the text's top-left corner to the client point and keeps the offset with the
    // circuit.
    void DragValueText(int entry, platform::Point client);
    // The mouse hook of the view: a press on a value text drags it; true when used.
    bool ValueTextMouse(const platform::MouseEvent& event);
    // The value table, emptied first when the drawing changed since it was collected (its
    // entries name parts by their place in the document).
    std::vector<OperatingPointEntry>& Values();
    // The part of an entry of Values(), or null.
    const CircuitObject* ValueTextPart(const OperatingPointEntry& e) const;

    std::vector<OperatingPointEntry> values;
    // The run's values (node voltages and the value texts) are drawn while an analysis or
    // Dynamic DC is on, as long as their View items can be switched.
    bool RunValuesShown() const;
    // The node voltages are those of the drawing as it is: shown values, collected since
    // the last change (an edit whose solve failed leaves none).
    bool NodeVoltagesShown() const;
    // The state the run left at a digital node of the drawing's numbering (level in bits
    // 0..2, strength bits 0x1F8); -1 for an analog node, or when no run's states are
    // shown (no analysis, or the drawing changed since).
    int DigitalNodeState(int node) const;
    // A run's digital states are shown now.
    bool DigitalStatesShown() const;
    // The states of the digital nodes by the drawing's node number, as the run left them.
    std::vector<int> digitalStates;
    // The view options and switches the value texts were last placed around.
    int valuePlacementKey = -1;
    // While a run's values are shown, where the node labels (by node table entry) and the
    // voltages below the node names (by grid text) stand clear of the drawing and of each
    // other; placed again when the drawing changes.
    std::vector<ValuePlace> nodeLabelPlaces, nodeNamePlaces;
    uint64_t nodePlacesChangeCount = ~uint64_t{0};
    // Options/View/Current, Power and Condition.
    bool showCurrents = false, showPower = false, showConditions = false;
    // After an analysis failed to start: node voltages, currents, powers and conditions
    // switched off and the run's values dropped.
    void EndDynamicDisplay();
    // The number format of voltages, currents and powers on the drawing.
    int valueDigits = 3, valueStyle = 0;

    double lastZoom = 1.0;

    int activePane = kMainPane;
    int panePage[4] = {};
    // A new view shows grid texts and attribute texts.
    int viewOptions = kViewGridText | kViewAttributeText;

    // Panes, split bars and scroll bars (schematic_panes.cpp).
    int splitX = 0, splitY = 0;      // client pixels; 0 no split
    int textPane = kTextInNoPane;  // pane of the text area, kNoTextPane: none
    int paneFirstTab[4] = {};
    int paneTabWidth[4] = {};
    platform::ScrollBarWindow hScrollBars[4], vScrollBars[4];
    std::array<std::unique_ptr<CPageTabBar>, 4> tabBars;

    bool IsPaneVisible(int pane) const;
    bool IsTextPane(int pane) const { return !(textPane & kNoTextPane) && (textPane & 0xfff) == pane; }
    // activePane when visible, else the lowest visible pane, else -1.
    int GetActivePane() const;
    int PaneFromPoint(platform::Point p) const;
    // The bottom-right-most visible pane.
    int CornerPane() const;
    // The split positions a drag or a command asks for (0 or less: no split; beyond
    // the far edge: only the left or top panes).
    void SetSplitPositions(int x, int y);
    // Places the scroll bars, tab bars and the text area beside and in the panes.
    void LayoutPaneWindows(bool repaint);
    // kSplitBoth, kSplitVertical or kSplitHorizontal for a point on a split bar or box,
    // else 0.
    int SplitHitTest(platform::Point p) const;
    // limit: the pane's scroll limits when the caller has them (they measure the page).
    void UpdatePaneScrollBars(int pane, const Point32* limit = nullptr);
    void UpdateAllPaneScrollBars();
    // A pane scroll bar's request.
    void OnPaneScroll(int pane, platform::ScrollBarKind bar, platform::ScrollCode code, int position);
    // Split Horizontal, Split Vertical, Remove Splits.
    void SplitCommand(int command);
    // Moves the text area into the pane, or out of it when it is there.
    void SetActivePane(int pane, bool redraw);
    // Grid point and pane pixel, both ways, at the pane's scale and scroll position.
    platform::Point GridToPixel(int pane, int32_t gx, int32_t gy);
    platform::Point PixelToGrid(int pane, platform::Point pixel);
    // The pane layout goes into the document's [Schematic] record, which the file keeps.
    void KeepPaneSettings();
    void TakePaneSettings();

    // Pages and the tab bars (schematic_pages.cpp). Tab 0 is the text area, tab k page k-1.
    int CurrentTab(int pane) const;
    std::string PageTabName(int tab) const;
    // Shows the page (-1: the text area) in the pane.
    void ShowTab(int pane, int page);
    // Ctrl+PgUp and Ctrl+PgDn in the active pane.
    void StepTab(bool next);
    void EnsureTabVisible(int tab);
    int FindPage(const std::string& name) const;
    bool IsPageNameTaken(const std::string& name) const;
    // A new page at index, named "Page %d" unless a name is given; its objects' pages
    // move up. 0, or 15002.
    int AddPage(int index, const std::string& name);
    // Asks a new name for the page; a name another page (or the text tab) has is refused.
    void RenamePage(int page);
    // Deletes the page and what lies on it, asking first when something does; later pages
    // move down. 1 when deleted, 0 when the user kept the page.
    int DeletePage(int page);
    // After deleting: nodes numbered again, every pane on a page that exists, repainted.
    void AfterPagesDeleted();
    // Edit/Delete Page...: the pages to delete, chosen from a list.
    void DeletePagesCommand();
    // Pages change only while no analysis is active and the digital path dialog is closed.
    bool CanChangePages() const;

    // Flags (schematic_flags.cpp): grid texts marked as flags, in list order.
    std::vector<const GridText*> Flags() const;
    // The first grid text or flag whose text is the name (case ignored), or null.
    const GridText* FindGridText(const std::string& name) const;
    // Shows the flag's page in the pane, centred on the flag.
    void GoToFlag(int pane, const GridText& flag);
    // The Go To Flag tool button's menu: one item a flag, in columns of 20.
    void FillFlagMenu(platform::Menu& menu) override;
    // Scrolls the pane so that the grid point lies in its centre (as near as the page's
    // scroll range allows); the pane is repainted.
    void CentreOnPoint(platform::Point grid, int pane);
    // Every drawing pane that shows the page centres the grid point.
    void SyncPanesOnPage(int page, platform::Point grid);
    // The pane that was active when the flag menu opened.
    int flagMenuPane = kMainPane;

    // Hover information (schematic_hover.cpp): the track text "Grid x,y" and the
    // information text of what lies under the cursor. False when the cursor is not over a
    // drawing pane of this view.
    bool BuildHoverText(std::string& track, std::string& information);
    // The same information for a client point, as the tool tip where the pointer rests.
    bool HoverTextAt(platform::Point p, std::string& track, std::string& information);
    std::string OnToolTip(platform::Point p) override;
    // The status prompt for the part of the window under the mouse: the text area, a
    // scroll bar, a page tab bar or its scroll buttons, a split bar or a drawing pane;
    // empty when the mouse is elsewhere.
    std::string HintForCursor();
    // The cursor for a client point with the keys held (MouseFlag bits).
    platform::Cursor CursorForPoint(platform::Point p, int keyFlags) const;
    // With the Cross-hair Cursor option, the cross-hair follows the mouse to the grid
    // point nearest it; outside the drawing panes it goes.
    void DrawCrosshairAtCursor(platform::Point p);
    // The cross-hair goes: the mouse left the view, or the view lost the focus.
    void EraseCrosshair();
    // Drags and modal dialogs hold the cross-hair hidden; holds nest. The last release
    // draws it again where the mouse is.
    void HoldCrosshair(bool eraseNow);
    void ReleaseCrosshair();
    void ReleaseAllCrosshairHolds();
    int CrosshairPane() const { return crosshairPane_; }
    platform::Point CrosshairPoint() const { return crosshairPoint_; }

    // Object transfer and undo (object_transfer.cpp).
    int TransferObjects(int dx, int dy, int rotate, int transferFlags, int mask) override;
    // A whole-document step: elements, pages and pane layout, with the text area.
    UndoEntry* BeginEditUndo(const std::string& label) override;
    // Undo and Redo that bring the drawing back to its file's state leave it unmodified
    // (clean_undo.cpp).
    void UndoStep() override;
    void RedoStep() override;
    int SaveToFile(const std::string& path) override;
    std::string ComposedImage();
    void MarkUnmodifiedWhenClean();
    std::string cleanImage_;  // the file's state, kept by the first edit after opening or saving
    // Exchanges the current step's snapshot with the document (undo and redo alike).
    void RestoreEditState() override;
    std::unique_ptr<UndoEntry> NewUndoEntry() override;
    // The undo list keeps 10 to 200 steps, fewer for larger circuits.
    int UndoDepth() const override;
    // The page the active pane shows (0 when there is none).
    int ActivePage() const;

    // Part names (part_naming.cpp): one counter a letter A to Z, and one for types
    // without a letter.
    int32_t partNameCounters[27] = {};
    // The next name for a type; advances its counter (a Tie shares the last name).
    std::string NextPartName(int type);
    // A part made by a tool rather than placed by hand takes the next name of its type
    // ("" without a definition), its value shown; the name attribute.
    AttrNode* AssignPartName(CircuitObject& part);
    // The counter the part's name belongs to takes the name's number.
    void NotePartName(const CircuitObject& part);
    void RecountPartNames();
    // Component mode: a new part of the current component at the grid point, selected,
    // under an "Add" undo step; null (reported) when none can be made.
    CircuitObject* NewComponentAt(int32_t x, int32_t y);
    // After its first drag: the new part's name and defaults, then it is kept, or taken
    // away with its undo step when it lies off the drawing. True when kept.
    bool FinishPlacement(CircuitObject& part);
    PlacementDefaults GatherPlacementDefaults(const CircuitObject& part);
    void ApplyDefaultAttrs(CircuitObject& part, const PlacementDefaults& defaults);
    // The attributes of a placed part are asked here; false when the user cancelled.
    bool AskPlacedPartAttributes(CircuitObject& part);

    // Wires (wire_edits.cpp). A new selected wire on the active page; none for a wire
    // of no length.
    CircuitObject* AddWire(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // Rewires around the object (all objects with null); the document changes when a
    // wire did.
    void Rewire(const CircuitObject* around, bool splitAlong);
    // After an edit that moved, added or removed objects at once (clipboard, box
    // commands): every wire joined and split again, and the nodes numbered afresh, so
    // that the drawing's junctions and the circuit follow what now touches what.
    void RewireAfterEdit();
    // The Wire dialog (double click on a wire): its width and the names of its node; new
    // names stand at the clicked grid point. One "Define Wire" undo step.
    void DefineWire(CircuitObject& wire, platform::Point grid);

    // Mouse input in the edit modes (edit_modes.cpp); true when the event was used.
    bool EditMouse(const platform::MouseEvent& event);
    // The mode change takes the placement preview away and ends an in-place edit.
    void SetMode(int mode) override;
    bool EditingAllowed() const;
    platform::Point GridAt(int pane, platform::Point client);
    platform::Point PagePointAt(platform::Point p) override;
    platform::Rect SelectionBoxPixels() override;
    HitRecord HitTest(platform::Point p, int hitMode) override;
    void Refresh(int refreshFlags) override;
    void StartSelectionDrag(int mode, int keyFlags) override;
    void BeginTrack(const TrackRequest& request) override;
    // A finished wire band: one wire, or two with the bend; snapped with "Node Snap".
    void FinishWireTrack(const Rect32& band, int kind, int elbow);
    // Text and Flag mode: the text sheet in add mode; OK places the text (and its
    // stepped copies) at the grid point as one "Add Text" undo step.
    void AddGridText(platform::Point grid, bool flag);
    // A part's attributes: the attribute dialog's place (node: the attribute clicked).
    void OpenAttributeDialog(CircuitObject& part, AttrNode* node);
    // Edit/Change/Attributes... (11500): the Attribute Display dialog, whose choices switch
    // the shown attributes and pin information of every part, as one undo step.
    void OnAttributeDisplay();
    void StartInPlaceEdit(CircuitObject& part, int attrId);
    void CommitInPlaceEdit() override;
    CInPlaceAttrEdit* InPlaceEditor() { return inPlace_.get(); }
    // The component about to be placed, drawn inverted at the cursor in Component mode.
    void UpdatePlacementGhost(platform::Point client, int keyFlags);
    void DrawPlacementGhost(bool show);
    void PaintPlacementGhost(platform::DrawContext& dc);
    // The ghost, the dragged image and the band drawn again over a fresh paint.
    void PaintTransientMarks(platform::DrawContext& dc);
    // Drags of the selection (selection_drag.cpp): phase 1 begin, 2 move, 3 end; options
    // bit 1 opens a "Move" undo step and allows Rubberbanding. The end answers whether
    // the selection moved.
    int DragSelection(platform::Point client, int mouseFlags, int options, int phase);
    void RotateDraggedSelection();
    // Objects of the active page off the drawing's top or left come back onto it.
    bool ShiftIntoDrawingArea();
    void DrawDragImage();
    void PaintDragImage(platform::DrawContext& dc);

    // Selection (selection.cpp). Mask bit 1 objects, bit 2 grid texts; selecting touches
    // the active pane's page only, deselecting every page. 1 when a flag changed.
    int SetSelection(int mask, int select) override;
    // Selected objects (mask 1) and grid texts (mask 2).
    int CountSelected(int mask) override;
    // A selection being dragged shows as its moving image only.
    bool DraggingSelection() const { return drag_.active; }
    // The smallest first point of the selected elements of the active page; (30000,
    // 30000) when nothing is selected.
    Point32 GetSelectionOrigin() const;
    // Grid texts (selection.cpp): a copied flag, or with "Text Increment" any copied
    // text, takes its base name with the first number no other text has.
    void MakeUniqueTextName(GridText& text);
    bool GridTextNameTaken(const GridText& text) const;
    // The numbers given to copied names during one Step Box or Mirror Box: a name met
    // again takes the next number without looking for it. Room for as many names as the
    // circuit had grid texts.
    void AllocTextNameTable();
    void FreeTextNameTable();
    // Edit/Change/Rename Components: every part renumbered by its letter in page and
    // position order, and the old names replaced by the new ones, all at once, wherever
    // texts refer to them. One undo step.
    void RenameComponents();
    // Replaces every part's old name (kept while renaming) by its new one as a word.
    bool ReplaceNamesInText(std::string& text);
    // Edit/Change/Rename Defines: a ".DEFINE" symbol that is also a node's name gets
    // underscores in front until it is none, wherever it is used. No undo step.
    void RenameDefines();

    // Node labels (node_labels.cpp). The entry (1..count) of the node table whose label
    // lies under a client point, 0 none; its new place, centred on the point, is kept
    // with the circuit.
    int HitTestNodeLabel(platform::Point client);
    void MoveNodeLabel(int node, platform::Point client);
    std::vector<NodeLabelBox> nodeLabelBoxes;
    // Edit/Change/Reset Node Positions: node labels and operating-point texts back in
    // their places, and every part's currents, power and condition shown.
    void ResetNodePositions();
    // Edit/Change/Font and Color (text_style_commands.cpp): of the text area when it has
    // the focus, else of the selected grid texts and of every attribute of the selected
    // objects (Color also of the objects themselves). One undo step each.
    void ChangeFont();
    void ChangeColour();
    // Move Text (Ctrl+B): the text area's selected text onto the drawing as grid texts,
    // or the selected grid texts into the text area.
    void MoveText();

    // Edit commands and the internal clipboard (edit_clipboard.cpp). Each acts on the
    // text area when it has the focus, else on the drawing.
    void Cut(int flag) override;
    void Copy() override;
    void Paste() override;
    void Clear() override;
    void SelectAll() override;
    bool InternalClipboardHasObjects() override;
    int ObjectCount() override;
    // Pastes the internal clipboard at the page's paste position, which then advances.
    void PasteObjects();
    // The clipboard's elements into the drawing at the grid point, selected (flag: their
    // pages and names kept).
    void InsertClipboardAt(int x, int y, int flag) override;
    // The selected grid texts onto the system clipboard as text.
    void GridTextsToClipboard();
    // The system clipboard's text into the internal clipboard as grid texts.
    void TextAreaToEditClipboard();

    // One-object undo steps (object_undo.cpp).
    void BeginObjectUndo(void* object, const std::string& label) override;
    void SwapObjectWithUndo(void* object) override;

    // The box and the Edit/Box commands (box_operations.cpp). The selection box is kept
    // in world units; these take it in grid units.
    bool HasBox() const { return HasSelectionBox(); }
    Rect32 BoxGrid() const;
    // Marks what the box (grid units) catches on the active page: flags 1 set bit 3,
    // 2 select, 4 toggle the selection, 8 repaint. Elements it misses are unmarked and
    // deselected, except when toggling.
    void SelectInBox(const Rect32& grid, int flags);
    bool BoxCommandEnabled();
    void OnStepBox();
    void OnMirrorBox();
    void OnRotateBox();
    void OnFlip(bool flipX);
    // Copies the marked elements of the active page by the offset, mirrored about the
    // box's right edge (mirror 11300) or bottom edge (11301) when mirror is given; the
    // copies stay marked. 0, or 15055 when a copy left the drawing (reported).
    int StepCopy(int32_t dx, int32_t dy, int mirror);
    // Elements of the active page left of or above the drawing come back onto it.
    void ShiftPageIntoRange();
    // Edit/Clear Cut Wire: selected wires cut at the box, then the selection deleted.
    void OnClearCutWire();
    // Edit/Box/Make Macro (make_macro.cpp): the boxed objects become a macro circuit file
    // and a Macro component in "Macro.cmp", and a part of it replaces them.
    void MakeMacro();

    // Graphic objects and handles (graphic_editing.cpp).
    // The handle of a selected object under a page point (world units): the object and
    // its drag mode, 0 when none.
    int HitTestSelectedHandles(const CircuitObject& object, Point32 p) const;
    HitRecord HitTestHandles(platform::Point pagePoint);
    int CreateObjectFromTrack(int page, int typeWord, const platform::Rect& track, int graph) override;
    // A press on a handle of the box (grid point) starts dragging that handle: the box
    // then selects what it holds at release. False when no handle is there.
    bool BeginResize(platform::Point grid, int pane);
    // Begins a drag of the tracker (a Begin op word) on a pane of this view.
    void StartTracker(Rect32 band, int32_t op, int pane, int objectKind);
    // The end of a handle drag.
    void EndObjectTrack(const Rect32& grid);
    // The box, with its handles, and the handles of the selected drawings, wires and
    // parts drawn as a box.
    void PaintSelectionMarks(platform::DrawContext& dc);
    // How near a handle a press must land, world units of the active pane.
    int HandleTolerance() const;
    // Parts drawn as a box (part_outline_drag.cpp). The outline handle of a selected part
    // under a page point (world units): a drag mode of its box's handles, else 0x10000000
    // plus the index of the pin there; 0 for none.
    int HitTestPartOutline(const CircuitObject& part, Point32 p) const;
    // A drag from an outline handle: one "Resize" undo step, then the tracker on the box
    // (or on the pin) of the part.
    void BeginComponentResize(const HitRecord& hit) override;
    void BeginOutlineDrag(CircuitObject& part, int code, int pane);
    // The end of that drag (grid units): the part's box or pin moved, the pins on moved
    // edges and the wire ends on moved pins with it; false when nothing changed.
    bool EndOutlineDrag(CircuitObject& part, const Rect32& grid);
    // The Change Object dialog of a graphic object (change_object_dialog.cpp), the picture
    // dialog for a picture; 1 when the object changed, as one undo step.
    int EditObjectDialog(CircuitObject& object);
    // The image of a picture object's file, read once; null when it cannot be read.
    const platform::Image* PictureOf(const std::string& path);
    // Double click on a grid text: the text sheet in edit mode; what it applies is one
    // "change text" undo step.
    void EditGridText(GridText& text);
    // The "=" grid texts evaluated again (through the application's evaluator).
    void EvaluateTextDefinitions();
    static std::function<void(CCirDraw& view)> textDefinitions;
    // Info mode clicks on what the hit names (the application installs it).
    static std::function<void(CCirDraw& view, const HitRecord& hit)> infoClick;
    // Help mode: the help topic of a part's component type, or of a dot-command grid text.
    void ShowComponentHelp(const HitRecord& hit);
    // The Path dialog over this circuit (digital_paths.cpp): every chain (no parts), the
    // chains from the start part, or those from the start part to the end part.
    void ShowDigitalPaths(const std::string& startPart, const std::string& endPart);
    // A press in Point to End or Point to Point Paths mode on what the hit names.
    void DigitalPathClick(const HitRecord& hit);
    // Point to Point Paths: the part the first click chose, until the second.
    std::string pathStartPart;
    // Compiles a view's circuit for the Path dialog without running it and makes it the
    // active circuit (the application installs it): 0, or the code of the reported error.
    // drawnNodes receives for each digital node the drawing's node number (0 none).
    static std::function<int(CCirDraw& view, std::vector<int>& drawnNodes)> compileDigitalPaths;
    // Frees what compileDigitalPaths made and clears the active circuit.
    static std::function<void()> releaseDigitalPaths;
    void InstallBoxCommands();

protected:
    // The text area scrolls with the bars of the pane it is shown in.
    bool TextAreaHasOwnScrollBars() const override { return false; }

private:
    int outlineDragCode_ = 0;  // the outline hit an outline drag started from
    // One zoom step of a pane, about the pixel given (else about the middle of what it shows).
    void ZoomPane(int pane, int command, std::optional<platform::Point> pixel);
    // Hover texts: a part's memo, name, component, logic function and run values; the
    // voltage a run left at a node.
    std::string PartHoverText(const CircuitObject& part);
    std::string NodeVoltageText(int node, bool digital);
    // The text pane's scroll bars scroll the text, every other pane's its drawing.
    void ConnectPaneScrollBars();
    // Edit/Delete Page... and the page tab bar's menu; Go To Flag and its menu.
    void InstallPageCommands();
    void InstallFlagCommands();
    // Ctrl+Home, Ctrl+End, Ctrl+arrows, PgUp, PgDn, Alt+PgUp and Alt+PgDn (schematic_scroll_keys.cpp).
    void InstallScrollKeys();
    // Up and Down of the Dynamic DC sliders (dynamic_dc_sliders.cpp).
    void InstallSliderKeys();
    // The Options/View commands: view option bits, the title block's Border and Title,
    // and the operating-point switches.
    void InstallViewOptionCommands();
    // Rubberbanding (Ctrl+Shift+R).
    void InstallEditCommands();
    void InstallRenameCommands();
    void InstallDigitalPathCommands();
    // Closes the Path dialog when it shows this view's circuit: it must not outlive the view.
    void CloseDigitalPaths();
    std::shared_ptr<DigitalPathHost> pathHost_;  // lent to the Path dialog
    void InstallTextStyleCommands();
    bool* ViewOptionSwitch(int command);
    int32_t* TitleBlockOption(int command);
    // Node numbers up to date and the drawing panes repainted.
    void ViewOptionChanged();
    // Paints the split bars and the corner box of every visible pane.
    void PaintPaneFrames(platform::DrawContext& dc);
    void InvalidateCrosshair();
    void PaintCrosshair(platform::DrawContext& dc);
    int crosshairPane_ = -1;  // the pane the cross-hair is drawn in, -1 none
    platform::Point crosshairPoint_;
    int crosshairHolds_ = 0;
    // The furthest scroll positions of a pane: its page's extents and some room.
    Point32 ScrollLimits(int pane);
    // The split bar being dragged (a SplitHitTest id), 0 none.
    int splitDrag_ = 0;
    // Where the right button last panned from.
    platform::Point panPoint_;

    int draggedValue_ = -1;
    int draggedNodeLabel_ = 0;  // the node label being dragged, 0 none
    // Editing state: the part being placed, the selection drag, the ghost, the editor.
    CircuitObject* placed_ = nullptr;
    SelectionDrag drag_;
    int ghostPane_ = -1;
    platform::Point ghostGrid_;
    bool pressMoved_ = false;
    std::unique_ptr<CInPlaceAttrEdit> inPlace_;
    uint64_t valuesChangeCount_ = 0;  // the document's change count when values was collected

    std::map<std::string, platform::Image> pictures_;
    struct TextNameEntry {
        std::string base;
        int last = 0;
    };
    std::optional<std::vector<TextNameEntry>> textNameTable_;
    size_t textNameCapacity_ = 0;

    // TileSizeCache: the sheet size GetCachedTileSize found, and what it was found for.
    platform::Size tileSizeCache_{};
    std::string tileSizeKey_;
    // CachedPageExtents: one entry a page, for this document at this change count.
    std::vector<std::optional<PageExtents>> pageExtents_;
    const CircuitDocument* extentsDocument_ = nullptr;
    uint64_t extentsChangeCount_ = 0;
    uint64_t extentsSelection_ = 0;  // which grid texts were selected
    // The pane shows its page as fitted here: until the user presses a button in it,
    // zooms or scrolls it or shows another page, it is fitted again whenever its size
    // changes (the window is shown at one size, then maximised). A view the file gave
    // stays as it was.
    bool fitted_[4] = {};
};

// A new graphic object takes the look the Change Object dialog last gave its shape.
void ApplyShapeLook(CircuitObject& object);

// Replaces the word `from` by `to` wherever it stands between delimiters, ignoring case;
// with a mask, only where the mask has no blank (the mask marks replaced text blank).
bool ReplaceWord(std::string& text, std::string* mask, const std::string& from, const std::string& to);

// The drawing extents of a page in drawing units; false when the page is empty.
bool PageDrawingExtents(const CircuitDocument& doc, int page, Rect32& extents);

// Start-up: schematic frames hold this view.
void InstallSchematicView();

}  // namespace ob7
