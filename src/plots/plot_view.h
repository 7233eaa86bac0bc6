#pragma once
// CAPFrame and CAPDraw: the frame and view base of every 2-D plot window. The view holds
// the curves of a plot (PlotData), lays their groups out as panes from top to bottom,
// draws axes, grids, scale labels, curves, the header and the data cursors, and carries
// the zoom, pan, scale-undo and tooltip commands.

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_document.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "plots/analysis_view.h"
#include "plots/graph_record.h"
#include "plots/plot_properties.h"
#include "ui/framework/graphic_objects.h"
#include "ui/framework/title_block.h"

namespace ob7 {

class CDrawContext;
struct PlotStyleDefaults;

// Colour slots and grid style of a plot's fixed elements.
struct PlotColours {
    int text = 0;              // general text
    int axis = 8;              // the pane frames
    int grid = 7;              // grid lines
    int graphBackground = 15;
    int baseline = 8;          // the zero line and the baseline
    int windowBackground = 15;
    int selectBox = 4;         // the selection box
    int cursorBranch[2] = {9, 12};
    int gridWidth = 1;
    int gridPattern = 0;
};

// The pen style of a curve's line pattern (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot).
platform::PenStyle PatternStyle(int pattern);

// Command ids of the plot views.
enum PlotCommand : int {
    kCmdNextCurve = 769, kCmdPreviousCurve = 768, kCmdShiftLeft = 764, kCmdShiftDown = 767,
    kCmdAutoScale = 17167, kCmdSameYScales = 17189, kCmdAlignCursors = 17188, kCmdNormalizeAtCursor = 17268,
    kCmdChangeFont = 17452, kCmdRestoreLimitScales = 17632, kCmdScrollLeft = 17634, kCmdScrollRight = 17635,
    kCmdScrollUp = 17636, kCmdScrollDown = 17637, kCmdViewFirst = 18400, kCmdViewLast = 18406,
    kCmdPlusMark = 18407, kCmdHorizontalCursor = 18047, kCmdTrackCursor = 16500, kCmdTrackIntercept = 16501,
    kCmdTrackMouse = 16502, kCmdTagLeftCursor = 17184, kCmdTagRightCursor = 17185, kCmdTagHorizontal = 17186,
    kCmdTagVertical = 17187, kCmdDeleteAllObjects = 17166, kCmdKeepSameBranch = 17193
};
// Accelerator table of the plot views' keys (arrows, scrolling, zoom, modes).
constexpr int kPlotAccelerators = 503;
constexpr int kUndoScale = 13;

// The saved bounds of a scale undo entry: one value per plotted curve.
struct ScaleUndoEntry : UndoEntry {
    std::vector<double> xMin, yMin, xMax, yMax;
    // Edit steps of the graphic objects: the whole list as it was before the step.
    std::list<GraphicObject> objects;
};

// A value tag of a cursor: kind 0 its X at the plot's bottom, kind 1 its Y at the plot's
// left, kind 2 "X,Y" beside the point. On the screen it keeps what it covers, so that it
// can be taken away again.
struct CursorMarker {
    int kind = 0, cursor = 0;
    platform::Rect rect;
    platform::Image saved;
    bool shown = false;
};

class CAPDraw : public CANDraw, public GraphHost {
public:
    CAPDraw();
    ~CAPDraw() override;
    // The colours, fonts and grid of the fixed elements from the defaults of new plots.
    void TakeStyles(const PlotStyleDefaults& styles);

    PlotData data;
    // Graphic objects over the panes (texts, shapes, tags), in data coordinates.
    GraphicObjectList objects{*this, *this};
    PlotColours colours;
    platform::Font labelFont;
    platform::Font layoutFont;  // the label font as the last layout could fit it
    int charWidth = 7, lineHeight = 15;
    int headerLines = 1;
    int allowTwoHeaderLines = 1;
    // Trackers: Cursor a value tag "X,Y" at each cursor point, Intercept value tags where
    // the cursors meet the axes, Mouse the data tooltip.
    int trackCursor = 1, trackIntercept = 0, trackMouse = 1;
    int alignCursors = 0;
    int alignZ = 0;  // "Keep Cursors on Same Branch"
    int selectWaveformColour = 1;  // the branch under a cursor in the select colours
    platform::Font tagFont;
    int tagFrameColour = 0, tagFillColour = 15;
    // Data point labels: their font (with its colour) and background.
    FontRecord pointLabelFont{};
    int pointLabelBackground = 11;
    // Per analysis: the properties sheet writes edited ranges into the curve rows.
    int saveRangeEdits[3] = {};
    // The numeric output's header texts and the character between its table columns.
    StringTriple numericOutputHeader{kDefaultNumericOutputHeader};
    char numericOutputDelimiter = ' ';
    // Curves are drawn anti-aliased on screens and pages; off, every segment is exact
    // to the pixel.
    bool smoothCurves = true;
    bool plotAborted = false;  // Esc stopped the last repaint

    // The plotted curves: fills the store columns and runs for them.
    int PrepareCurves(int runCapacity);
    // Every curve is emptied (point count -1), so that the view has no graphs until a run
    // stores points again; the curves themselves stay.
    void ClearPointCounts();
    // Feeding points as a run produces them.
    void BeginRun(const RunStartValues& values);
    // Stores one point of every plotted curve: X then Y of each, in curve order. 1 when
    // the store took it.
    int StoreRunPoint(const double* xy);
    // The six further values of an AC curve's newest point (clamped X and Y, the real and
    // imaginary parts of X and of Y), in store column order 2..7.
    void StoreAcValues(int curve, const double* values);
    // The analysis variable (time, frequency, DC sweep value) of the newest point, kept in
    // the shared column 0.
    void StoreSweepValue(double sweep);
    // Draws the segments to the newest points (during a run), on a context that stays
    // open over many points.
    void DrawNewPoints(CDrawContext& context);
    // The end of a run: auto-scaling, cursors, repaint.
    void EndRun();

    // Layout and painting.
    int LayoutPlotGroups(CDrawContext& dc, int depth = 0);
    void RescaleAllAxes();
    // Paints the whole plot into a context over area (an image, a picture, a printed
    // page), laid out for that area.
    void PaintInto(CDrawContext& dc, const platform::Rect& area);
    // Prints the analysis's print layout with this plot on it (alone on the whole page
    // until the layout says otherwise), its fonts at the screen's type size.
    void Print() override;
    // The plot alone on one page: the page frame, the plot a quarter inch inside it.
    void PrintAlone();
    // Beside its circuit, named after the circuit and the window ("rc Transient
    // Analysis.pdf"): it replaces neither the circuit's print nor another plot's.
    std::string PrintFileName() const override;
    // Its place on the analysis's shared sheet: the plot with a frame, a quarter inch in.
    void DrawPrintLayoutItem(CDrawContext& context, const platform::Rect& rect, int item) override;
    // F10: the properties sheet (nothing while a run goes).
    void Properties() override;
    PlotPropertiesHost propertiesHost;
    int PaintGraphs(CDrawContext& dc, int curve = -1);
    // The curve whose axes give the group's pane its grid.
    int GridCurve(int group) const;
    void DrawGrids(CDrawContext& dc, int group);
    void DrawScaleLabels(CDrawContext& dc, int curve, int axis);
    // Every plotted curve of the group (-1: all); with cursor-branch colours the current
    // curve's branches under its cursors come last, on top.
    void DrawAllCurves(CDrawContext& dc, int group);
    // Runs firstRun..lastRun (lastRun -1: to the last run) of the curves in the range;
    // skipBranches leaves out the current curve's cursor branches.
    void DrawCurves(CDrawContext& dc, int group, int firstRun, int lastRun, int firstCurve, int lastCurve,
                    bool skipBranches = false);
    // The runs under the current curve's cursors take the cursor-branch colours: a 2-D
    // view of several runs with "Select Wavefrom Color" on.
    bool BranchColoursShown() const;
    // The colour slot of a curve's run: a family of runs shows one colour per case.
    int RunSlot(const GraphRecord& g, int run) const;
    void DrawNewSegment(CDrawContext& dc, int curve);
    void DrawFftStems(CDrawContext& dc, int curve, int run);
    // Digital traces: every step drawn by the level of its new state.
    void DrawDigitalRun(CDrawContext& dc, int curve, int run);
    void DrawBusSegment(platform::DrawContext& dc, const GraphRecord& g, int x0, int x1, int value);
    void DrawDigitalSegment(platform::DrawContext& dc, const GraphRecord& g, int x0, int x1, int previousState,
                            int state, const platform::Brush& hatch);
    virtual void DrawPlotHeader(CDrawContext& dc, int full);
    virtual std::string GetPlotTitle(bool caption, bool showRanges);
    void RedrawGraphGroup(CDrawContext& dc, int group);
    // Polar and Smith charts: the magnitude at the rim (1 on a Smith chart; a polar
    // chart's largest magnitude, kept once the run is over), the clip to the circle, the
    // grids, one run of a curve and the cursors.
    double PolarRimMagnitude(int curve);
    void SelectChartClip(CDrawContext& dc, int curve);
    void DrawSmithGrid(CDrawContext& dc, int curve);
    void DrawPolarGrid(CDrawContext& dc, int curve);
    // On paper the pane around the chart circle of a group's first curve takes the
    // window's background, which a printer does not draw (not inside a print job's own
    // clip rectangle).
    void FillChartSurround(CDrawContext& dc, int curve, const platform::Rect& circle);
    void DrawChartCurve(CDrawContext& dc, int curve, int run, std::vector<platform::Point>& points);
    void DrawChartCursor(CDrawContext& dc, int curve, int cursor, platform::Point p, bool horizontal);
    bool HitTestGraph(int curve, platform::Point p, int inflate) const;
    // The label positions of an axis (values), as the scale labels and grids use them.
    std::vector<double> AxisLabelValues(int curve, int axis, bool measuring) const;

    // Data point reduction: per analysis, the next run draws every plotEveryN-th and
    // stores every saveEveryN-th output point. ReduceDataPoints thins the stored points to
    // every n-th index and the run ends; PromptExcessiveDataPoints offers it when a curve
    // holds more than a million points (1 when it thinned).
    int plotEveryN[3] = {1, 1, 1}, saveEveryN[3] = {1, 1, 1};
    // Where the Thumb Nail Plot of this view was when it last closed; empty before.
    platform::Rect thumbnailRect;
    void ReduceDataPoints(int n, bool redraw);
    int PromptExcessiveDataPoints(int& warnPreference);

    // Auto-scaling.
    void AutoScale(bool repaint);
    bool AutoScaleAfterRun(bool force);
    void AutoScaleDuringRun(double fraction);

    // Commands.
    void ZoomIn();
    void ZoomOut();
    // The wheel: the graph under the point zooms in or out by two (in decades on a log
    // axis), the point staying about put and the limits round.
    void ZoomAtPoint(platform::Point p, bool in);
    void ScrollGraphs(int command);
    void ZoomToRectangle(int curve, platform::Point corner, platform::Point other) override;
    platform::Rect ZoomBoxLimits(int curve) const override;
    void PanByDrag(platform::Point from, platform::Point to) override;
    void RestoreLimitScales();
    void BeginScaleUndo() override;
    void UndoStep() override;
    void RedoStep() override;
    std::unique_ptr<UndoEntry> NewUndoEntry() override { return std::make_unique<ScaleUndoEntry>(); }
    void SelectCurve(int curve) override;
    void ToggleSameYScales();
    // Normalize At Cursor: divides the current curve by its value at the cursor (subtracts
    // it from a dB curve); a second time restores the curve.
    void NormalizeAtCursor();
    // Moves the drawings on a curve with its values, divided by d (less d when subtracting).
    void FollowNormalisedCurve(int curve, double d, bool subtract);
    std::string ToolTipText(platform::Point p);
    // The status bar's track pane: the X and Y values of the point under the mouse.
    std::string TrackText(platform::Point p);
    // The X and Y values of a point of a rectangular graph; empty off the graphs.
    std::string ValuesAtPoint(platform::Point p, const char* separator);
    // The table of cursor values under a pane in Cursor mode, row by row: the column
    // titles, on rectangular axes the X row, then each shown curve (curve -1 for the
    // rows in the text colour). A rectangular pane has Left, Right, Delta and Slope; a
    // polar or Smith pane shows each cursor's frequency, reflection and magnitude and
    // angle (polar) or impedance (Smith).
    struct ReadoutRow {
        int curve = -1;
        std::vector<std::string> cells;
    };
    std::vector<ReadoutRow> CursorReadouts(int group);
    // Tag Left/Right Cursor: a point tag at the cursor; Tag Horizontal/Vertical: a
    // measure tag from the left to the right cursor.
    void TagCursor(int command);

    // What the graphic objects ask of the graphs.
    int GraphCount() const override { return data.plottedCount; }
    int GraphKey(int graph) const override;
    int GraphGroup(int graph) const override { return data.curves[graph].plotGroup; }
    platform::Rect GraphRect(int graph) const override;
    double ValueToPixel(int graph, int axis, double value) const override;
    double PixelToValue(int graph, int axis, double pixel) const override;
    std::vector<std::vector<CurvePoint>> Curves(int graph) const override;
    bool IsDigital(int graph) const override { return data.curves[graph].digital != 0; }
    std::string GraphName(int graph) const override { return data.curves[graph].caption; }
    int GraphAt(platform::Point p) const override;
    std::string PointTagText(int graph, double x, double y) const override;
    int ObjectCount() override { return static_cast<int>(objects.Objects().size()); }
    std::vector<GraphMarker> GraphMarkers(int graph) const override;
    FontRecord MarkerFont() const override { return pointLabelFont; }
    int MarkerFill() const override { return pointLabelBackground; }
    // The case a run shows (its temperature, stepped values or Monte Carlo case), as the
    // branch labels name it; empty where the view knows no cases.
    virtual std::string RunCaseText(int run) { return {}; }

    // Cursors.
    void MoveCursor(int curve, int cursor, int index, const double* value) override;
    void DrawCursors(CDrawContext& dc, int draw, int group) override;
    virtual void DrawGraphCursors(CDrawContext& dc, int curve);
    int SetCursorPosition(int curve, int cursor, int index, const double* value) override;
    void MoveCursorToPoint(int buttons, platform::Point p) override;
    void StepCursor(int direction, int cursor) override;
    bool GoToValue(int curve, double value, int cursor, int column, int offset, int run);
    platform::Point CursorPixel(int curve, int cursor);
    // Draws a value tag (saving what it covers on the screen) or, when it is shown, puts
    // the covered picture back.
    void DrawCursorMarker(CDrawContext& dc, CursorMarker& marker);
    // Takes every shown tag away; true when any was shown.
    bool EraseCursorTags(CDrawContext& dc);
    CursorMarker markers[6];
    void PlaceAllCursors();

    // The virtual block.
    double GetPointValue(int column, int index) override { return data.store.GetPointValue(column, index); }
    void SetPointValue(int column, int index, double value) override { data.store.SetPointValue(column, index, value); }
    int GraphIndexAtPoint(platform::Point p) override;
    void PaintContents(CDrawContext& dc) override;
    bool HasGraphs() override;
    bool IsPlotView() const override { return true; }
    virtual void ClearPlotData();

    void SetMode(int mode) override;
    void OnPaint(platform::DrawContext& dc) override;
    void OnEraseBackground(platform::DrawContext& dc) override {}
    void OnSize(int width, int height) override;
    void OnMouse(const platform::MouseEvent& event) override;
    std::string OnToolTip(platform::Point p) override;

    int ViewOptions() const { return AnalysisFlags[viewKind < 0 ? 0 : viewKind]; }
    // Registers the plot views' key table once.
    static void RegisterPlotAccelerators();

    void RepaintAll();

    // Graphic objects by mouse (plot_objects.cpp): the drawing tools, Text, the tag modes
    // and Select with its moves, edits and the Edit menu.
    // True when the event belonged to an object gesture.
    bool ObjectMouse(const platform::MouseEvent& event);
    // The text sheet for a new text at a point; nothing is added for Cancel or an empty
    // text.
    void PlaceTextObject(platform::Point p, int graph);
    // The "Analysis Text" sheet on a text; true for OK.
    bool RunTextObjectSheet(GraphicObject& object, bool isNew);
    // The Change Object dialog on a drawing or tag (a double click in Select mode), with
    // its "Change Object" undo step; true when the object changed (plot_object_dialog.cpp).
    bool EditObjectDialog(GraphicObject& object);
    // Closes the polygon being drawn, if any.
    void ClosePolygon() override;
    // The newest object of the window's analysis under a pixel; null for none.
    GraphicObject* ObjectAt(platform::Point p);
    int CountSelected(int mask) override;
    int SetSelection(int mask, int select) override;
    void SelectAll() override { SetSelection(4, 1); }
    void ArrangeSelected(int where) override;
    void Cut(int flag) override;
    void Copy() override;
    void Paste() override;
    void Clear() override;
    bool InternalClipboardHasObjects() override;
    UndoEntry* BeginEditUndo(const std::string& label) override;
    void RestoreEditState() override;
    void OnKeyDown(const platform::KeyEvent& event) override;

protected:
    void RegisterObjectCommands();
    // Whether an object belongs to the analysis shown and is not hidden.
    bool IsOwnObject(const GraphicObject& o) const;
    // The rubber band of a gesture, drawn in XOR: drawn again, it is gone.
    void DrawObjectBand(bool show);
    // A point of the gesture, kept on the measuring tag's line from where it began.
    platform::Point AlongTagLine(platform::Point p) const;
    // Deletes the selected objects of the window's analysis as one undo step.
    void DeleteSelectedObjects(const std::string& undoLabel);
    // Moves the selected objects by a pixel offset, converting back to data coordinates.
    void MoveSelectedObjects(int dx, int dy);
    // After an object was placed: Select mode again when the preference asks for it.
    void RevertToSelectMode();
    // Resize handles of the selected objects (plot_object_handles.cpp). A handle's mode
    // names the edges of the object's pixel rectangle it moves (left 0x100, right 0x200,
    // top 0x400, bottom 0x800; a line's start is left and top), or a measuring tag's
    // dimension line (0x1000).
    struct ObjectHandle {
        platform::Point at;
        int mode = 0;
    };
    std::vector<ObjectHandle> ObjectHandles(const GraphicObject& o) const;
    // The mode of the handle of a selected object under a pixel (0 none) and its object.
    int HandleAt(platform::Point p, GraphicObject*& object);
    void DrawObjectHandles(CDrawContext& context);
    // The object's pixel rectangle (first point, second point) as the drag to `to` leaves it.
    platform::Rect ResizedRect(platform::Point to) const;
    // Ends a resize drag at a pixel: the "Resize Object" undo step and the new shape.
    void ResizeObject(platform::Point to);
    enum class ObjectGesture { None, Shape, Tag, Polygon, Move, Box, Resize };
    ObjectGesture gesture_ = ObjectGesture::None;
    int gestureKind_ = 0, gestureGraph_ = -1;
    platform::Point gestureFrom_, gestureTo_;
    bool bandShown_ = false;
    platform::Point bandFrom_, bandTo_;
    platform::Rect moveBounds_;  // the selection's bounds when a move began
    GraphicObject* resizeObject_ = nullptr;
    int resizeMode_ = 0;
    platform::Rect resizeRect_;  // the object's pixel rectangle when the resize began
    ObjectGesture bandGesture_ = ObjectGesture::None;

    void RegisterCommands();
    // Go To X, Go To Y and Go To Branch.
    void RegisterGoToCommands();
    // Label Branches and Label Data Points.
    void RegisterLabelCommands();
    void RepaintGroup(int group);
    void DrawReadouts(CDrawContext& dc, int group);
    void BeginChartGrid(CDrawContext& dc, const GraphRecord& g);
    bool EscapePressed();
    platform::Color SlotColour(CDrawContext& dc, int slot);

    int scaleUndoOpen_ = 0;
    int autoScaledQuarter_ = 0, autoScaledHalf_ = 0;
    int firstPaneLeft_ = -1;
    // The resolution of the page being printed into, 0 on the screen.
    double printPixelsPerInch_ = 0;
    // The smallest label font the layout may shrink to: the desktop's text on the screen,
    // 8 points on paper.
    int LeastLabelHeight() const;
    platform::Rect layoutArea_;       // where the plot is laid out; empty: the client area
    std::vector<int> rowReadoutTop_;  // per group: top of its caption lines
    int scaleColumns_[10] = {};       // per group: width of its analog Y scale columns
};

class CAPFrame : public CANFrame {
public:
    // Creates the frame in the main frame with its view (the view gets the current
    // analysis kind).
    bool CreatePlotFrame(platform::FrameWindow& main, CAPDraw& view, const std::string& title, int analysisKind);
};

}  // namespace ob7
