#pragma once
// The 3-D plot window: one curve of the analysis window drawn as a surface over its own X
// and one varied quantity (temperature, stepped value or Monte Carlo case). The runs are
// resampled onto a regular grid of patches, projected obliquely with three view angles
// the keys turn, coloured by height, with coordinate planes, grids, scales, a contour
// view and two cursors that read the grid's values.

#include <functional>
#include <string>
#include <vector>

#include "plots/analysis_view.h"
#include "plots/case_selection.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

class CAPDraw;
class ExpressionContext;
class PlotPerformanceCurves;
struct AnalysisSetup;

constexpr int kCmdAdd3DWindow = 14600;
constexpr int kCmdDelete3DWindow = 14602;
constexpr int kCmdFirst3DWindowItem = 14603;  // to 14612, one per window
enum Surface3DCommand : int {
    kCmd3DContour = 6300, kCmd3DViewX = 6301, kCmd3DViewY = 6302, kCmd3DViewZ = 6303, kCmd3DXRotUp = 6304,
    kCmd3DYRotUp = 6305, kCmd3DZRotUp = 6306, kCmd3DXRotDown = 6307, kCmd3DYRotDown = 6308, kCmd3DZRotDown = 6309,
    kCmd3DResetView = 17632
};
enum PatchColour : int { kPatchClear, kPatchRainbow, kPatchGray, kPatchBlue, kPatchRed, kPatchGreen };

struct SurfaceCursor {
    bool placed = false;
    int row = 0, column = 0;
    double x = 0, y = 0, z = 0;
};

class CG3DDraw : public CANDraw {
public:
    CG3DDraw();

    // The 2-D curve shown in waveform mode (its caption); the cases and the axes, and in
    // performance mode the performance call whose value per run makes the surface.
    std::string expression;
    CaseSelection selection;
    int performance = 0;
    int flashCursor = 0;
    int patchesX = 40, patchesZ = 40;
    double xRot = 30, yRot = 30, zRot = 0;
    int patchColour = kPatchRainbow;
    int isolines = 1, axisBackground = 1, grid = 1, axes = 1, scales = 1, contour = 0;
    int gridColour = 7, wireGridColour = 0, backgroundX = 15, backgroundY = 15, backgroundZ = 15;
    int selectBoxColour = 4;
    // X, Y and Z: the cursor table's values and the scale numbers, each scaled to the
    // unit of its axis' range when the surface is made; the slope method of the table
    // (0 plain, 1 per octave, 2 per decade).
    AxisScale valueFormat[3], scaleFormat[3];
    int slopeMethod = 0;

    // The grid: X of each column, Z of each row, Y of each node (row by row).
    std::vector<double> gridX, gridZ, gridY;
    double low[3] = {}, high[3] = {};  // X, Y, Z
    int linear[3] = {1, 1, 1};
    bool dataReady = false;
    SurfaceCursor cursors[2];

    CAPDraw* source = nullptr;
    std::function<const AnalysisSetup*()> setup;
    std::function<ExpressionContext*()> context;
    PlotPerformanceCurves* curves = nullptr;
    RunQuantities Quantities() const;

    double Node(int row, int column) const { return gridY[static_cast<size_t>(row) * (patchesX + 1) + column]; }
    // Rebuilds the grid from the runs; false leaves the window empty.
    bool PrepareSurface();
    // The 2-D curve the surface shows or measures; -1 when none.
    int FindCurve() const;
    void PrepareDataPoints() override { PrepareSurface(); }
    void SetPointValue(int, int, double) override {}
    bool HasGraphs() override;
    void Properties() override;
    std::string Title() const;
    std::string AxisName(int axis) const;
    // A scale number of an axis, in its scale format (a linear axis in its unit).
    std::string ScaleLabel(int axis, double v) const;

    void ResetView();
    // The view commands: keys turn the view by 10 degrees or show it along an axis.
    void ViewCommand(int command);
    // A Cursor-mode click: the nearest grid node of the patch under the point (left
    // button cursor 0, right button cursor 1). False when no patch lies there.
    bool CursorAtPoint(int cursor, platform::Point p);
    // An arrow key in Cursor mode: the cursor to the neighbouring node of its row (left,
    // right) or of the next or previous row (up, down).
    void StepCursor(int direction, int cursor) override;

    // Projection of a data point (linear or log axes) to window pixels.
    platform::Point Project(double x, double y, double z) const;
    // The area inside the margins the last paint laid the box out in; the axis-end drag
    // rebuilds the view over it.
    platform::Rect plotArea;
    // How the last paint fitted the projected box into the window: window x =
    // (ox + projected x) * kx, and y likewise.
    struct Fit {
        double kx = 1, ky = 1, ox = 0, oy = 0;
    } fit;
    // The axis end being dragged (0 X, 1 Y, 2 Z), or -1.
    int DraggedAxis() const { return dragAxis_; }
    void OnPaint(platform::DrawContext& dc) override;
    // The whole plot laid out for a rectangle (the window's client area, an image).
    void PaintPlot(platform::DrawContext& dc, const platform::Rect& client);
    void OnEraseBackground(platform::DrawContext&) override {}
    void OnMouse(const platform::MouseEvent& event) override;
    // The cursor blink: every 750 ms the cursors go out, and an eighth of a second later
    // come back.
    enum : int { kBlinkTimer = 5679, kBlinkOnTimer = 5680 };
    void OnTimer(int id) override;
    // The plot on a printed sheet or the print layout's preview: the window's background
    // and the plot as the window shows it, in the rectangle.
    void PrintPage(CDrawContext& context, const platform::Rect& rect);
    void DrawPrintLayoutItem(CDrawContext& context, const platform::Rect& rect, int item) override;
    // File/Print: the analysis' print layout with the window on it.
    void Print() override;

private:
    void SetupView(const platform::Rect& area, bool contourView);
    void FitToWindow(platform::DrawContext& dc, CDrawContext& context, const platform::Rect& client, int lineHeight);
    platform::Rect PlotExtent(platform::DrawContext& dc, CDrawContext& context);
    double Coordinate(int axis, double v) const;
    // The values an axis is marked at: six on a linear axis, the decades and their
    // steps (with minor log grids, every step) on a log one.
    std::vector<double> ScaleValues(int axis) const;
    void DrawPlanes(platform::DrawContext& dc, CDrawContext& context);
    // The numbers and names written along the projected edges; with an extent, only
    // grows it by what the scales would cover.
    void DrawScales(platform::DrawContext& dc, CDrawContext& context, platform::Rect* extent = nullptr);
    // The outlines of the three coordinate planes, dotted and XOR, while an axis end is
    // dragged.
    void DrawPlaneOutlines(platform::DrawContext& dc);
    // Left button, moves and button up of an axis-end drag; true when it took the event.
    bool RotateToPoint(const platform::MouseEvent& event);
    void DrawContours(platform::DrawContext& dc, CDrawContext& context);
    void DrawCursorTable(platform::DrawContext& dc, CDrawContext& context, const platform::Rect& client, int lineHeight);

    void PlaceCursor(int cursor, int row, int column);

    double view_[4][4] = {};
    int dragAxis_ = -1;
    bool firstMove_ = false, outlineShown_ = false, cursorsBlinkedOff_ = false;
};

// The direction of a screen vector in whole degrees, 0 to 359, counter-clockwise from +x
// with the screen's y down; 0 for the null vector.
int AngleOfVector(int dx, int dy);

class CG3DFrame : public CANFrame {
public:
    CG3DDraw view;
    bool Open(platform::FrameWindow& main, int analysisKind);
    void OnClose() override { CloseBoxKeepsFrame(); }
};

}  // namespace ob7
