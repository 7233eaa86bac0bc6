/*
 * Turns the stepped runs of an analysis into a surface and shows it as a turnable 3-D plot or
 * contour map. PrepareSurface picks the runs, resamples them into a regular grid of Y over X and
 * Z, and sets dataReady, the flag that painting, cursors and mouse handling test before they read
 * the grid. A paint builds the rotation matrix in SetupView, lets FitToWindow find the scale and
 * offset, and then sends its points through Project. Mouse hits and axis dragging use the matrix
 * and fit that the last paint left behind, so they depend on a paint having come first. Axis
 * numbers are 0 for X, 1 for Y and 2 for Z throughout, and a grid row runs along X at one Z.
 */
#include "plots/surface_window.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <strings.h>

#include "analysis/numeric_output.h"
#include "circuit/analysis_setup.h"
#include "expression/complex_math.h"
#include "foundation/numbers.h"
#include "platform/accelerator.h"
#include "platform/dialog.h"
#include "platform/input.h"
#include "ui/framework/print_layout.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "plots/performance_curves.h"
#include "plots/performance_functions.h"
#include "plots/result_window_looks.h"
#include "plots/surface_sheet.h"
#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/line_styles.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

constexpr int kSurfaceAccelerators = 513;
constexpr double kPi = 3.14159265358979323846;

// Zero gives 0 instead of minus infinity, so it lands where 1 does, and the sign is dropped: -100
// and 100 both give 2.
double SurfaceLog10Abs(double v) { return v == 0 ? 0 : std::log10(std::fabs(v)); }

// The table is registered under one number and shared, so a second window finds it there and
// leaves it alone.
void RegisterSurfaceAccelerators() {
    if (platform::FindAccelerators(kSurfaceAccelerators)) return;
    using namespace platform;
    // The Shift+arrow commands 764 to 767 keep the order left, right, up, down, because the
    // constructor's handler subtracts 4 to get the plain arrow command.
    RegisterAccelerators(AcceleratorTable(kSurfaceAccelerators, {
        {'C', 0, kCmd3DContour}, {'X', 0, kCmd3DViewX}, {'Y', 0, kCmd3DViewY}, {'Z', 0, kCmd3DViewZ},
        {'Q', 0, kCmd3DXRotUp}, {'W', 0, kCmd3DYRotUp}, {'E', 0, kCmd3DZRotUp},
        {'A', 0, kCmd3DXRotDown}, {'S', 0, kCmd3DYRotDown}, {'D', 0, kCmd3DZRotDown},
        {key::kHome, kCtrlDown, kCmd3DResetView}, {key::F(8), 0, kModeCursor},
        {key::kLeft, 0, kCursorLeft}, {key::kRight, 0, kCursorRight}, {key::kUp, 0, kCursorUp},
        {key::kDown, 0, kCursorDown}, {key::kLeft, kShiftDown, 764}, {key::kRight, kShiftDown, 765},
        {key::kUp, kShiftDown, 766}, {key::kDown, kShiftDown, 767}}));
}

// A regular grid of n nodes from low to high, by equal steps or equal ratios; the last
// node is high exactly.
std::vector<double> GridNodes(double low, double high, int n, bool linear) {
    // n must be at least 2, since the steps divide by n - 1. PrepareSurface ensures this by
    // raising the patch counts to 1 and passing patches + 1.
    std::vector<double> g(n);
    // Equal ratios need both ends non-zero and of one sign; otherwise r stays 1 and the nodes fall
    // back to equal steps. From 1 to 1000 with n = 4 the ratio is the cube root of 1000, so the
    // nodes are 1, 10, 100, 1000.
    const double r = !linear && low != 0 && high / low > 0 ? std::pow(high / low, 1.0 / (n - 1)) : 1;
    for (int j = 0; j < n; ++j) g[j] = linear || r == 1 ? low + j * (high - low) / (n - 1) : j ? g[j - 1] * r : low;
    // Repeated multiplication gathers rounding error, so the end is set directly rather than left
    // a little short of the range or beyond it.
    g[n - 1] = high;
    return g;
}

// Rainbow: red at the top of the range through yellow, green and cyan to blue.
platform::Color PatchRgb(int colour, double mean, double yLow, double yHigh, bool* drawn) {
    const int levels = colour == kPatchRainbow ? 1021 : 120;
    const double step = (yHigh - yLow) / levels;
    // w counts colour levels down from the top of the range: 0 at yHigh and the full number of
    // levels at yLow. A range without height takes the top colour.
    const int w = step > 0 ? levels - static_cast<int>((mean - yLow) / step) : 0;
    *drawn = true;
    if (colour == kPatchRainbow) {
        // b is the colour segment and r the place within it. In the table -1 stands for a part
        // that rises with r and -2 for one that falls as 255 - r. So w = 300 gives b = 1, r = 45
        // and the colour (210, 255, 0).
        const int b = w / 255, r = w % 255;
        // The comma expression clears the flag and returns 0 in one statement; the painter tests
        // the flag and leaves such a patch out.
        if (b < 0 || b > 4) return *drawn = false, 0;
        static const int seg[5][3] = {{255, -1, 0}, {-2, 255, 0}, {0, 255, -1}, {0, -2, 255}, {0, -1, 255}};
        int c[3];
        for (int k = 0; k < 3; ++k) c[k] = seg[b][k] == -1 ? r : seg[b][k] == -2 ? 255 - r : seg[b][k];
        return platform::Rgb(c[0], c[1], c[2]);
    }
    if (w < 0 || w > 255) return *drawn = false, 0;
    // With 120 levels the brightness goes from 255 at the top of the range down to 135 at the
    // bottom, so low patches stay visible instead of fading to black.
    const int c = (255 - w) & 0xFF;
    switch (colour) {
    case kPatchBlue: return platform::Rgb(0, 0, c);
    case kPatchRed: return platform::Rgb(c, 0, 0);
    case kPatchGreen: return platform::Rgb(0, c, 0);
    default: return platform::Rgb(c, c, c);
    }
}

}  // namespace

CG3DDraw::CG3DDraw() {
    drawType = kDraw3DPlot;
    flags |= kDrawPreviewable;
    RegisterSurfaceAccelerators();
    // The keys set up by the base class are fetched before SetAccelerators puts the surface table
    // in their place, and are then added behind it.
    const platform::AcceleratorTable* drawKeys = Accelerators();
    SetAccelerators(platform::FindAccelerators(kSurfaceAccelerators));
    AddAccelerators(drawKeys);
    DisableObjectModes();
    OnCommandRange(kCmd3DContour, kCmd3DZRotDown, [this](int id) { ViewCommand(id); });
    OnCommand(kCmd3DResetView, [this](int) {
        ResetView();
        Invalidate();
    });
    // Without a surface there is nothing to turn, so the command is greyed until PrepareSurface
    // has succeeded.
    OnUpdate(kCmd3DResetView, [this](platform::CommandUI& ui) { ui.Enable(dataReady); });
    // Change Font: the window font in the font dialog (the window has no graphic objects).
    OnCommand(kCmdChangeFont, [this](int) {
        if (RunFontDialogOnRecord(this, windowFont)) Invalidate();
    });
    OnUpdate(kCmdChangeFont, [this](platform::CommandUI& ui) { ui.Enable(HasGraphs() && !RunActive()); });
    // Cursor mode (F8, the tool bar) reads the grid's nodes; it needs a surface.
    OnCommand(kModeCursor, [this](int) { SetMode(kModeCursor); });
    OnUpdate(kModeCursor, [this](platform::CommandUI& ui) {
        ui.Enable(dataReady && !RunActive());
        ui.SetCheck(currentMode == kModeCursor ? 1 : 0);
    });
    // Arrow keys move the left cursor, Shift+arrows the right one.
    OnCommandRange(kCursorLeft, kCursorDown, [this](int id) {
        cursorDirection = id;
        StepCursor(id, 0);
    });
    // Subtracting 4 turns a Shift+arrow command into the plain one, so both cursors share
    // StepCursor and cursorDirection holds the same four values for either.
    OnCommandRange(764, 767, [this](int id) {
        cursorDirection = id - 4;
        StepCursor(id - 4, 1);
    });
    // One range covers both sets of arrow commands, from the plain left arrow to Shift+down.
    OnUpdateRange(kCursorLeft, 767, [this](platform::CommandUI& ui) { ui.Enable(dataReady && !Shell.runInProgress); });
    ResetView();
    TakeInstalledLook(*this);
}

bool CG3DDraw::HasGraphs() { return source && source->HasGraphs(); }

// Gathers the run data and the analysis setup afresh at each call. It points into source rather
// than copying, so the result must not be kept beyond the source; either pointer can be null.
RunQuantities CG3DDraw::Quantities() const {
    RunQuantities q;
    q.source = source ? &source->data : nullptr;
    q.setup = setup ? setup() : nullptr;
    return q;
}

// Finds the stored curve that the window draws, by the performance text or by the caption without
// regard to case; the first match wins. A result below 0 means that there is no curve, and
// PrepareSurface then makes no surface.
int CG3DDraw::FindCurve() const {
    if (!source) return -1;
    const PlotData& d = source->data;
    if (performance) return FindCurveOfPerfText(d, selection.expression);
    for (int c = 0; c < d.plottedCount; ++c)
        if (strcasecmp(d.curves[c].caption.c_str(), expression.c_str()) == 0) return c;
    return -1;
}

// The X name depends on the mode: the chosen stepped quantity for a performance function, but the
// curve's own X caption for a waveform. It is empty when the curve can't be found.
std::string CG3DDraw::AxisName(int axis) const {
    const RunQuantities q = Quantities();
    if (axis == 1) return performance ? selection.expression : expression;
    if (axis == 2) return q.Name(selection.zChoice);
    if (performance) return q.Name(selection.xChoice);
    const int curve = FindCurve();
    return curve >= 0 ? source->data.curves[curve].xCaption : std::string();
}

// A title typed by the user is returned as it stands. Otherwise the names are joined in the order
// Y, X, Z, as in "V(OUT) vs T vs R", and the text for the fixed cases follows after " :" if there
// is one.
std::string CG3DDraw::Title() const {
    if (!autoTitle) return title;
    std::string text = AxisName(1) + " vs " + AxisName(0) + " vs " + AxisName(2);
    const std::string cases =
        Quantities().DescribeRunCase(selection, performance ? selection.xChoice : 0, selection.zChoice);
    if (!cases.empty()) text += " :" + cases;
    return text;
}

// contour is left alone. The contour view replaces the X and Y angles with its own, so there a
// reset shows only through zRot.
void CG3DDraw::ResetView() {
    xRot = 30, yRot = 30, zRot = 0;
}

// Makes one row of points per Z value, samples the rows at the grid's X, and then interpolates
// between rows at the grid's Z. dataReady goes off first and comes on only when grid, ranges and
// number formats are complete, so a false return leaves the painter with nothing to draw.
bool CG3DDraw::PrepareSurface() {
    dataReady = false;
    gridX.clear(), gridZ.clear(), gridY.clear();
    // The cursors hold a row and column of the old grid, which may not exist in the new one.
    for (SurfaceCursor& c : cursors) c.placed = false;
    // In waveform mode X is the curve's own.
    if (!performance) selection.xChoice = kAxisOwnX;
    const int xChoice = selection.xChoice, zChoice = selection.zChoice;
    // Set before the checks below, so the caption follows the settings even when they give no
    // surface.
    if (frame) frame->SetTitle(("Graph3D:" + Title()).substr(0, 500));
    const RunQuantities q = Quantities();
    const std::vector<int> varying = q.Varying();
    auto varies = [&](int choice) { return std::find(varying.begin(), varying.end(), choice) != varying.end(); };
    const int curve = HasGraphs() ? FindCurve() : -1;
    // Z must be a quantity that varies over the runs. A performance surface also needs a different
    // varying quantity for X, and both curves and context, since the function is evaluated here
    // run by run.
    if (curve < 0 || !varies(zChoice) || (performance && (!varies(xChoice) || xChoice == zChoice || !curves || !context))) {
        Invalidate();
        return false;
    }
    PlotData& d = source->data;
    // The runs of the selection by their Z value, ascending; each Z gives one row of
    // points: the stored curve of its run, or the performance value of each of its runs
    // against the X quantity.
    std::vector<double> zs;
    std::vector<std::vector<int>> runsOfZ;
    for (int r = 0; r < d.runs.runCount; ++r) {
        if (!q.Matches(selection, r, performance ? xChoice : 0, zChoice)) continue;
        const double z = q.Value(zChoice, r);
        // Z values are matched exactly. In waveform mode the first run with a given Z supplies the
        // row and later ones are passed over; in performance mode they gather, because each may
        // add a point to the row.
        const auto at = std::find(zs.begin(), zs.end(), z);
        if (at == zs.end()) {
            zs.push_back(z);
            runsOfZ.push_back({r});
        } else if (performance) {
            runsOfZ[at - zs.begin()].push_back(r);
        }
    }
    // Sorting indexes instead of the values keeps zs and runsOfZ paired. With zs of 3, 1, 2 the
    // order becomes 1, 2, 0.
    std::vector<size_t> order(zs.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return zs[a] < zs[b]; });
    // The interpolation along Z reads two neighbouring rows, so one Z value can't make a surface.
    if (order.size() < 2) return false;
    const StoreCurve& sc = d.storeCurves[curve];
    std::vector<std::vector<double>> xs(order.size()), ys(order.size());
    std::vector<double> zValues(order.size());
    CompiledExpression compiled;
    InitCompiledExpression(&compiled);
    // A non-zero result means that the text did not compile. The expression is freed on this way
    // out too, as it is after the loop.
    if (performance && CompileAnalysisExpression(&compiled, selection.expression, context(), this)) {
        FreeExpression(&compiled);
        Invalidate();
        return false;
    }
    // The evaluation takes its run from curves->run, so the loop below changes it for one run
    // after another. The old value is kept here and put back afterwards, because curves does not
    // belong to this window.
    const int keepRun = curves ? curves->run : -1;
    for (size_t s = 0; s < order.size(); ++s) {
        zValues[s] = zs[order[s]];
        if (!performance) {
            const int run = runsOfZ[order[s]].front();
            for (int i = sc.runFirst[run]; i <= sc.runLast[run]; ++i) {
                xs[s].push_back(d.X(curve, i));
                ys[s].push_back(d.Y(curve, i));
            }
            continue;
        }
        // A run where the function finds nothing gives no point.
        std::vector<std::pair<double, double>> points;
        for (int r : runsOfZ[order[s]]) {
            curves->run = r;
            ComplexValue v{};
            if (EvaluateExpression(&compiled, &v) == 0) points.emplace_back(q.Value(xChoice, r), v.re);
        }
        // The runs come in run order, which need not be the order of X; sorted, the row can be
        // sampled like a stored curve.
        std::stable_sort(points.begin(), points.end(), [](auto& a, auto& b) { return a.first < b.first; });
        for (auto [x, y] : points) xs[s].push_back(x), ys[s].push_back(y);
    }
    if (curves) curves->run = keepRun;
    if (performance) FreeExpression(&compiled);
    low[0] = 1e300, high[0] = -1e300;
    for (const std::vector<double>& row : xs)
        for (double x : row) low[0] = std::min(low[0], x), high[0] = std::max(high[0], x);
    low[2] = zValues.front();
    high[2] = zValues.back();
    // A sweep of one point (one frequency, one DC value): X reaches from it to its double,
    // and each row is flat along it.
    if (low[0] == high[0]) high[0] = 2 * low[0];
    // Doubling a negative X goes downward: a single point at -5 gives the ends -5 and -10, which
    // are swapped to run from -10 to -5.
    if (low[0] > high[0]) std::swap(low[0], high[0]);
    // A single point at X = 0 still ends here, since its double is 0 as well.
    if (low[0] >= high[0] || low[2] >= high[2]) return false;
    const GraphRecord& g = d.curves[curve];
    // Choices from kAxisStepped on index the steps of the setup, and a logarithmic step makes the
    // axis logarithmic. Other choices, or a missing setup, count as linear.
    auto steppedLinear = [&](int choice) {
        return !(choice >= kAxisStepped && q.setup && (q.setup->steps[choice - kAxisStepped].flags & SF_LOG));
    };
    linear[0] = performance ? steppedLinear(xChoice) : g.axis[kXAxis].linear;
    linear[1] = g.axis[kYAxis].linear;
    linear[2] = steppedLinear(zChoice);
    // Patch counts of 0 or less would leave GridNodes with fewer than two nodes.
    patchesX = std::max(patchesX, 1), patchesZ = std::max(patchesZ, 1);
    gridX = GridNodes(low[0], high[0], patchesX + 1, linear[0]);
    gridZ = GridNodes(low[2], high[2], patchesZ + 1, linear[2]);
    // Each row sampled at the grid's X.
    const int flags = (linear[0] ? 0 : kSampleLogX) | (linear[1] ? 0 : kSampleLogY) | (g.digital ? kSampleDigital : 0);
    // The grid's X values rise, so each search starts one point before the place where the
    // previous one ended instead of at the beginning. A row without points stays at 0.
    auto sample = [&](size_t s) {
        std::vector<double> row(gridX.size(), 0.0);
        if (xs[s].empty()) return row;
        int start = 0;
        for (size_t j = 0; j < gridX.size(); ++j)
            start = std::max(0, FindCurveValueAtX(gridX[j], xs[s].data(), ys[s].data(), static_cast<int>(xs[s].size()),
                                                  start, flags, &row[j]) - 1);
        return row;
    };
    // The rows are sampled once and kept, because several grid rows may lie between the same pair
    // of them.
    std::vector<std::vector<double>> rows(order.size());
    for (size_t s = 0; s < order.size(); ++s) rows[s] = sample(s);
    // Node values are stored row after row: row k, column j is at k * (patchesX + 1) + j. With 4
    // patches along X, row 2 and column 3 are at 2 * 5 + 3 = 13. Painting, contours and hit
    // testing use the same layout.
    gridY.assign(gridX.size() * gridZ.size(), 0);
    for (size_t k = 0; k < gridZ.size(); ++k) {
        const double z = gridZ[k];
        // s becomes the lower of the two rows around z. The bound s + 2 keeps s + 1 a valid row
        // even for the last node.
        size_t s = 0;
        while (s + 2 < order.size() && zValues[s + 1] <= z) ++s;
        const double z0 = zValues[s], z1 = zValues[s + 1];
        // t is the weight of the lower row, 1 at z0 and 0 at z1. With rows at Z = 1, 2 and 5 and a
        // linear node at z = 3, s is 1, z0 is 2, z1 is 5 and t is 2/3. On a logarithmic axis the
        // same fraction is taken between logarithms.
        double t = 1;
        if (z >= z1) t = 0;
        else if (z1 != z0) t = linear[2] ? 1 - (z - z0) / (z1 - z0) : 1 - (SurfaceLog10Abs(z) - SurfaceLog10Abs(z0)) / (SurfaceLog10Abs(z1) - SurfaceLog10Abs(z0));
        for (size_t j = 0; j < gridX.size(); ++j) {
            const double a = rows[s][j], b = rows[s + 1][j];
            // On a logarithmic Y axis the logarithms are interpolated, so halfway between 1 and
            // 100 lies 10 and not 50.5. That keeps the surface straight between rows as the axis
            // shows it.
            gridY[k * gridX.size() + j] =
                linear[1] ? b + (a - b) * t : Exp10Clamped(SurfaceLog10Abs(b) + (SurfaceLog10Abs(a) - SurfaceLog10Abs(b)) * t);
        }
    }
    // The Y range is that of the grid's nodes, not of the runs' points. A narrow peak between two
    // nodes therefore neither shows nor widens the scale; more patches bring it closer.
    low[1] = *std::min_element(gridY.begin(), gridY.end());
    high[1] = *std::max_element(gridY.begin(), gridY.end());
    // Values that differ only by rounding (a settled node over the steps) are equal: a
    // flat surface at the bottom of one unit, or of a trillionth of values too large for
    // a unit to show.
    if (high[1] - low[1] <= 1e-12 * std::max(std::fabs(low[1]), std::fabs(high[1])))
        high[1] = low[1] + std::max(1.0, 1e-12 * std::fabs(low[1]));
    // Each axis' numbers take the unit of its range.
    for (int axis = 0; axis < 3; ++axis) {
        const double reference = ScaleReference(low[axis], high[axis]);
        scaleFormat[axis].SetFromValue(reference);
        valueFormat[axis].SetFromValue(reference);
    }
    dataReady = true;
    // The left cursor on the first node, the right one on the last node of the first row.
    PlaceCursor(0, 0, 0);
    PlaceCursor(1, 0, patchesX);
    if (frame) frame->SetTitle(("Graph3D:" + Title()).substr(0, 500));
    Invalidate();
    return true;
}

// Row counts along Z and column along X. Neither is checked here: the callers clamp them or take
// them from loops over the grid. The node's position is copied, so the table and the crosses need
// no further look-up.
void CG3DDraw::PlaceCursor(int cursor, int row, int column) {
    SurfaceCursor& c = cursors[cursor];
    c.placed = true;
    c.row = row, c.column = column;
    c.x = gridX[column], c.z = gridZ[row], c.y = Node(row, column);
    lastCursor = cursor;
}

void CG3DDraw::StepCursor(int direction, int cursor) {
    if (currentMode != kModeCursor || !dataReady || Shell.runInProgress) return;
    const SurfaceCursor& c = cursors[cursor];
    // Left and right along the row, up and down from row to row.
    const int column = std::clamp(c.column + (direction == kCursorRight) - (direction == kCursorLeft), 0, patchesX);
    // A comparison counts as 1 or 0, so from row 3 the up arrow gives 4, while left and right
    // leave the row alone. At an edge the clamp holds the cursor instead of sending it to the
    // other side.
    const int row = std::clamp(c.row + (direction == kCursorUp) - (direction == kCursorDown), 0, patchesZ);
    PlaceCursor(cursor, row, column);
    Invalidate();
}

// --- Projection -------------------------------------------------------------------------

double CG3DDraw::Coordinate(int axis, double v) const { return linear[axis] ? v : SurfaceLog10Abs(v); }

// Fills view_ so that row a tells how far one unit along axis a moves a point on the screen, first
// scaled to the area and then turned. The contour view uses 90 and 0 degrees for X and Y, which
// makes the Y axis point along the line of sight so that height has no effect on the picture.
void CG3DDraw::SetupView(const Rect& area, bool contourView) {
    double span[3];
    for (int a = 0; a < 3; ++a) {
        // A logarithmic axis is measured in decades, so 1 to 1000 spans 3, matching what
        // Coordinate returns. A span of 0, also given to a range that touches or crosses zero,
        // becomes 1 because the scales below divide by it.
        span[a] = linear[a] ? high[a] - low[a] : (low[a] != 0 && high[a] / low[a] > 0 ? std::log10(high[a] / low[a]) : 0);
        if (span[a] == 0) span[a] = 1;
    }
    const double w = std::max(1, area.Width()), h = std::max(1, area.Height());
    for (auto& row : view_) std::fill(row, row + 4, 0.0);
    view_[0][0] = w / span[0];
    // Pixels count downward, so the minus sign makes larger Y values stand higher.
    view_[1][1] = -h / span[1];
    view_[2][2] = -w / std::fabs(span[2]);
    view_[3][3] = 1;
    auto rotate = [&](double degrees, int axis) {
        const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
        // A turn leaves the column of its own axis alone and mixes the other two: 1 and 2 for X, 0
        // and 2 for Y, 0 and 1 for Z.
        const int b = axis == 0 ? 1 : 0, e = axis == 2 ? 1 : 2;
        const double sign = axis == 1 ? -1 : 1;
        for (auto& row : view_) {
            // Both old values are read first, since the second assignment would otherwise use the
            // column that the first has just changed.
            const double vb = row[b], ve = row[e];
            row[b] = vb * c - ve * sign * s;
            row[e] = vb * sign * s + ve * c;
        }
    };
    // The order matters, because turns about different axes can't be exchanged. The Z turn comes
    // last and so spins the finished picture in the plane of the screen, which is why it works in
    // the contour view too.
    rotate(contourView ? 90 : xRot, 0);
    rotate(contourView ? 0 : yRot, 1);
    rotate(zRot, 2);
}

// Measured from the low corner: a range small beside its values (1000 V to 1000.0001 V)
// would otherwise lose its pixels to rounding and to the clamp of the first fit.
Point CG3DDraw::Project(double x, double y, double z) const {
    x = Coordinate(0, x) - Coordinate(0, low[0]);
    y = Coordinate(1, y) - Coordinate(1, low[1]);
    z = Coordinate(2, z) - Coordinate(2, low[2]);
    // A parallel projection: the depth column is left out, so distance does not shrink anything.
    // The offset is added before the factor, and FitToWindow has to compute it in those units.
    const double px = (fit.ox + x * view_[0][0] + y * view_[1][0] + z * view_[2][0]) * fit.kx;
    const double py = (fit.oy + x * view_[0][1] + y * view_[1][1] + z * view_[2][1]) * fit.ky;
    // Converting a double outside the range of int is undefined in C++, so the pixels are held
    // within 2e9 first.
    return {static_cast<int>(std::clamp(px, -2e9, 2e9)), static_cast<int>(std::clamp(py, -2e9, 2e9))};
}

// Gives whole degrees from 0 to 359, counted anticlockwise from the right. dy is negated because
// pixels count downward, so the vector (0, -10) points up and gives 90. A vector without length
// gives 0.
int AngleOfVector(int dx, int dy) {
    if (dx == 0 && dy == 0) return 0;
    double degrees = std::atan2(-static_cast<double>(dy), static_cast<double>(dx)) * 180 / kPi;
    if (degrees < 0) degrees += 360;
    // A tiny negative angle plus 360 can round to 360 itself; the remainder turns that into 0.
    return static_cast<int>(degrees) % 360;
}

// The three coordinate planes through the low corner reach seven of the box's corners;
// the scales add their squares.
Rect CG3DDraw::PlotExtent(platform::DrawContext& dc, CDrawContext& context) {
    // The rectangle starts inside out, so the first corner replaces all four sides. The bits of c
    // choose the high end of X (4), Y (2) and Z (1), and the loop stops before 7, the corner that
    // lies on none of the three planes.
    Rect r{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (int c = 0; c < 7; ++c) {
        const Point p = Project(c & 4 ? high[0] : low[0], c & 2 ? high[1] : low[1], c & 1 ? high[2] : low[2]);
        r.left = std::min(r.left, p.x), r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x), r.bottom = std::max(r.bottom, p.y);
    }
    // Given a rectangle, DrawScales only enlarges it and writes no text.
    if (scales) DrawScales(dc, context, &r);
    return r;
}

// Finds the factors by repetition, because the scale texts keep their pixel size while the box
// grows. For a width of 800 with a box of 100 and texts of 100, the first factor is 800 / 200 = 4,
// which gives 400 + 100; the next is 1.6, giving 640 + 100, and the box closes in on 700.
void CG3DDraw::FitToWindow(platform::DrawContext& dc, CDrawContext& context, const Rect& client, int L) {
    const int m = static_cast<int>(0.05 * client.Width());
    const double width = client.Width() - 2 * m;
    // Cursor mode keeps four more text lines free, for the table at the bottom.
    const double height = client.Height() - (currentMode == kModeCursor ? 8 : 4) * L;
    fit.kx = fit.ky = 1, fit.ox = fit.oy = 0;
    for (int i = 0; i < 9; ++i) {
        const Rect e = PlotExtent(dc, context);
        // An extent without width is passed over to avoid dividing by 0, and the floor of 10
        // pixels keeps the factor positive in a very small window.
        if (e.Width() > 0) fit.kx *= std::max(width, 10.0) / e.Width();
        if (e.Height() > 0) fit.ky *= std::max(height, 10.0) / e.Height();
    }
    // Measured once more with the final factors. The offsets stayed 0 until now, and they are
    // divided by the factors because Project adds them before it multiplies.
    const Rect e = PlotExtent(dc, context);
    fit.ox = (client.left + m - e.left) / fit.kx;
    fit.oy = (client.top + 2 * L - e.top) / fit.ky;
}

// --- Painting ---------------------------------------------------------------------------

void CG3DDraw::DrawPlanes(platform::DrawContext& dc, CDrawContext& context) {
    const double xl = low[0], xh = high[0], yl = low[1], yh = high[1], zl = low[2], zh = high[2];
    const int fills[3] = {backgroundX, backgroundY, backgroundZ};
    const std::vector<Point> planes[3] = {
        {Project(xl, yl, zl), Project(xl, yh, zl), Project(xl, yh, zh), Project(xl, yl, zh)},
        {Project(xl, yl, zl), Project(xh, yl, zl), Project(xh, yl, zh), Project(xl, yl, zh)},
        {Project(xl, yl, zl), Project(xh, yl, zl), Project(xh, yh, zl), Project(xl, yh, zl)}};
    dc.SetPen(platform::Pen::Null());
    // The planes come in the order X = low, Y = low, Z = low, matching fills. Turning the
    // background off skips the fills but not the grid and axis lines below.
    for (int p = 0; p < 3; ++p) {
        if (!axisBackground) break;
        dc.SetBrush(platform::Brush::Solid(GetColourFromSlot(context, fills[p])));
        dc.Polygon(planes[p]);
    }
    if (grid) {
        dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, gridColour)));
        auto line = [&](Point a, Point b) {
            dc.MoveTo(a);
            dc.LineTo(b);
        };
        // The lines stand where the scales have numbers: fifths of a linear range, the
        // decades and their steps on a log one. The low end's line is an axis line on
        // the plane Y = low, and for the constant-Z lines of the plane X = low.
        for (double x : ScaleValues(0)) {
            line(Project(x, yl, zl), Project(x, yh, zl));  // plane Z = low
            if (x != xl) line(Project(x, yl, zl), Project(x, yl, zh));  // plane Y = low
        }
        for (double y : ScaleValues(1)) {
            line(Project(xl, y, zl), Project(xl, y, zh));  // plane X = low
            line(Project(xl, y, zl), Project(xh, y, zl));  // plane Z = low
        }
        for (double z : ScaleValues(2)) {
            if (z == zl) continue;
            line(Project(xl, yl, z), Project(xl, yh, z));  // plane X = low
            line(Project(xl, yl, z), Project(xh, yl, z));  // plane Y = low
        }
    }
    // The grid leaves out lines at the low end, so the axis lines are drawn with it even when axes
    // is off.
    if (axes || grid) {
        dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, 0)));
        const Point o = Project(xl, yl, zl);
        for (Point end : {Project(xl, yh, zl), Project(xl, yl, zh), Project(xh, yl, zl)}) {
            dc.MoveTo(o);
            dc.LineTo(end);
        }
    }
}

std::vector<double> CG3DDraw::ScaleValues(int axis) const {
    std::vector<double> values;
    const double lo = low[axis], hi = high[axis];
    if (linear[axis]) {
        // Both ends are included, which makes six values: 0 to 10 gives 0, 2, 4, 6, 8, 10.
        for (int k = 0; k <= 5; ++k) values.push_back(lo + k * (hi - lo) * 0.2);
        return values;
    }
    // 1, 2, ..., 9, 10, 20, ...: a value is major as the first of its decade or the last.
    const bool minor = viewKind >= 0 && viewKind < 3 && (AnalysisFlags[viewKind] & kViewMinorLogGrids);
    double v = DecadeFloor(lo), previousStep = 0;
    for (int guard = 0; v <= hi * 1.000001 && guard < 10000; ++guard) {
        const double step = DecadeFloor(v);
        // Written this way the test also stops on a value that is not a number; without a positive
        // step v would not advance.
        if (!(step > 0)) break;
        const bool major = previousStep == 0 || std::fabs(step - previousStep) > 1e-6 * step || v + step > hi * 1.000001;
        // The small tolerance keeps a low end that repeated addition reaches slightly short.
        if (v >= lo * (1 - 1e-9) && (major || minor)) values.push_back(v);
        previousStep = step;
        v += step;
    }
    return values;
}

namespace {

// A number in a format, without padding (the cursor table's values, unscaled scales).
std::string FormatPlain(const NumberFormatSpec& spec, double v, int flags = 0) {
    char text[kNumberTextSize];
    FormatNumber(text, &v, spec.digits, spec.style, kNumLowerCase | kNumTidyExponent | flags);
    std::string out = text;
    // A text of blanks alone makes the search return npos; the minimum turns that into the text's
    // length, so everything is erased and nothing is thrown.
    out.erase(0, std::min(out.find_first_not_of(' '), out.size()));
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
}

}  // namespace

std::string CG3DDraw::ScaleLabel(int axis, double v) const {
    const AxisScale& f = scaleFormat[axis];
    // Logarithmic axes, ranges without a unit and the E style show the number by itself, because
    // one common unit would not suit it.
    if (!linear[axis] || f.outOfRange || f.spec.style == 'E') return FormatPlain(f.spec, v);
    // In the unit of the range; a round 0 needs none.
    if (std::fabs(v) < 1e-12 * std::max(std::fabs(low[axis]), std::fabs(high[axis]))) v = 0;
    // The value is scaled here by the range's multiplier, and FormatNumber is told not to scale
    // again. With a multiplier of 1000 and the suffix m, 0.002 is formatted as 2 and gets the m
    // behind it.
    std::string text = FormatPlain(f.spec, v * f.multiplier, kNumNoScaling);
    if (f.suffix && text != "0") text.push_back(static_cast<char>(f.suffix));
    return text;
}

// Works in two ways over one layout: without extent it writes the numbers and names, with extent
// it only widens that rectangle by the room they need. Both must keep using the same positions, or
// FitToWindow would reserve the wrong space.
void CG3DDraw::DrawScales(platform::DrawContext& dc, CDrawContext& context, Rect* extent) {
    // The box's corners, numbered 4x + 2y + z by their low (0) and high (1) ends.
    Point c[8];
    for (int i = 0; i < 8; ++i) c[i] = Project(i & 4 ? high[0] : low[0], i & 2 ? high[1] : low[1], i & 1 ? high[2] : low[2]);
    auto same = [&](int i, int j) { return std::abs(c[i].x - c[j].x) <= 1 && std::abs(c[i].y - c[j].y) <= 1; };
    // Corners that fall together tell which way the view looks. Along Y, corner 2 covers corner 0,
    // so A and B hold and C alone fails; along X it is B that fails, and along Z it is A.
    const bool testA = same(0, 2) || same(0, 6) || same(0, 4);
    const bool testB = same(0, 3) || same(0, 2) || same(0, 1);
    const bool testC = same(0, 1) || same(0, 4) || same(0, 5);
    // Two tests hold: the view looks along one axis, whose scale is left out and the
    // others read from another corner.
    const bool alongAxis = testA + testB + testC == 2;
    const bool failed[3] = {alongAxis && !testA, alongAxis && !testB, alongAxis && !testC};
    const platform::Font plotFont = dc.GetFont();
    if (!extent) dc.SetTextColor(GetColourFromSlot(context, windowFont.color)), dc.SetTextAlign(platform::kAlignLeft | platform::kAlignTop);
    const int Z1 = dc.TextExtent("0").cx, Z2 = dc.TextExtent("00").cx, T = dc.TextExtent("0").cy;
    // Writes through extent, so it may be called only when measuring.
    auto grow = [&](double x, double y) {
        extent->left = std::min(extent->left, static_cast<int>(x) - Z1);
        extent->top = std::min(extent->top, static_cast<int>(y) - Z1);
        extent->right = std::max(extent->right, static_cast<int>(x) + Z1);
        extent->bottom = std::max(extent->bottom, static_cast<int>(y) + Z1);
    };
    // The font's escapement is in tenths of a degree, hence the factor 10.
    auto write = [&](int angle, Point at, const std::string& text) {
        platform::Font f = plotFont;
        f.escapement = 10 * angle;
        dc.SetFont(f);
        dc.TextOut(at, text);
    };
    // The numbers read along the direction from a reference corner to the low corner
    // (turned round by the sign): the usual corner, and the one taken when X's test A,
    // Y's test B or Z's test C is the one that fails.
    static const int kReference[3][2] = {{1, 2}, {4, 1}, {2, 4}};
    static const int kSign[3] = {1, -1, 1};
    static const int kEdge[3][2] = {{1, 5}, {6, 4}, {3, 2}};  // the name's edge, from B to A
    for (int axis = 0; axis < 3; ++axis) {
        // X is left out when B fails, Y when C fails, Z when A fails.
        if (failed[(axis + 1) % 3]) continue;
        const bool other = failed[axis];
        const Point R = c[kReference[axis][other ? 1 : 0]];
        const int w = other ? -kSign[axis] : kSign[axis];
        const int a = AngleOfVector(w * (c[0].x - R.x), w * (c[0].y - R.y));
        // ex, ey is one pixel along the writing direction and fx, fy one pixel upward from the
        // line, in screen coordinates. At angle 0 they are (1, 0) and (0, -1).
        const double ex = std::cos(a * kPi / 180), ey = -std::sin(a * kPi / 180);
        const double fx = -std::sin(a * kPi / 180), fy = -std::cos(a * kPi / 180);
        int widest = 0;
        for (double v : ScaleValues(axis)) {
            // The anchors run along the edges that kEdge names: X at low Y and high Z (corners 1
            // to 5), Y at high X and low Z (4 to 6), Z at low X and high Y (2 to 3).
            const Point P = Project(axis == 0 ? v : axis == 1 ? high[0] : low[0], axis == 1 ? v : axis == 0 ? low[1] : high[1],
                                    axis == 2 ? v : axis == 0 ? high[2] : low[2]);
            const std::string text = ScaleLabel(axis, v);
            const int W = dc.TextExtent(text).cx;
            widest = std::max(widest, W);
            // X ends Z1 before its anchor; Y starts Z2 after it; Y and Z centred on the line.
            const double along = axis == 1 ? Z2 : -(W + Z1), across = axis == 0 ? 0 : T / 2.0;
            if (extent) {
                // The square beyond the number's far end, on the side it is written.
                const double reach = axis == 1 ? W + Z2 : -(W + Z1 + Z2);
                grow(P.x + reach * ex, P.y + reach * ey);
            } else {
                write(a, {P.x + static_cast<int>(along * ex) + static_cast<int>(across * fx),
                          P.y + static_cast<int>(along * ey) + static_cast<int>(across * fy)},
                      text);
            }
        }
        // The name along its edge, centred, beyond the numbers.
        const Point B = c[kEdge[axis][0]], A = c[kEdge[axis][1]];
        const double length = std::hypot(double(A.x - B.x), double(A.y - B.y));
        // An edge seen end on has no length; its name is left out, and the division by length
        // below is avoided.
        if (length == 0) continue;
        const std::string name = AxisName(axis);
        platform::Font named = plotFont;
        named.escapement = 10 * AngleOfVector(A.x - B.x, A.y - B.y);
        dc.SetFont(named);
        const int N = dc.TextExtent(name).cx;
        dc.SetFont(plotFont);
        // D moves the name past the widest number, on the side where the numbers are written:
        // forward for Y, backward for X and Z.
        const double D = (axis == 1 ? widest + Z2 + 2 * T : widest + 2 * T) * (axis == 1 ? 1 : -1);
        // t is the starting point of the name as a fraction of the edge. An edge of 100 and a name
        // of 40 give 0.3, so the text covers 30 to 70; a name longer than its edge gives a
        // negative t and starts before corner B.
        const double t = (length - N) / (2 * length);
        const double x = B.x + t * (A.x - B.x) + D * ex, y = B.y + t * (A.y - B.y) + D * ey;
        if (extent) grow(x, y);
        else write(named.escapement / 10, {static_cast<int>(x), static_cast<int>(y)}, name);
    }
    // write leaves its turned font in the context, so the plain one is put back for whatever is
    // drawn next.
    dc.SetFont(plotFont);
}

// Draws lines of equal Y by looking, patch by patch, for the places where a level crosses the four
// edges and joining them.
void CG3DDraw::DrawContours(platform::DrawContext& dc, CDrawContext& context) {
    dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, wireGridColour)));
    const int n = patchesX + 1;
    const double step = (high[1] - low[1]) * 0.2;
    // Levels are fifths of the range: 0 to 10 gives 2, 4, 6, 8 and 10. The loop relies on a step
    // above 0, which PrepareSurface provides by widening a flat range.
    for (double level = low[1] + step; level <= high[1]; level += step) {
        bool labelled = false;
        for (int k = 0; k < patchesZ; ++k)
            for (int j = 0; j < patchesX; ++j) {
                // The corners go round the patch, so edge e runs from corner e to the next one and
                // the last edge closes the ring.
                const int corners[4][2] = {{j, k}, {j + 1, k}, {j + 1, k + 1}, {j, k + 1}};
                std::vector<Point> cross;
                int onSecond = -1;
                for (int e = 0; e < 4; ++e) {
                    const int* a = corners[e];
                    const int* b = corners[(e + 1) % 4];
                    const double y0 = gridY[a[1] * n + a[0]], y1 = gridY[b[1] * n + b[0]];
                    // Both ends are included, so a level that passes exactly through a corner is
                    // found on both edges meeting there. That is how a patch can have three
                    // crossings.
                    if (!((y0 <= level && level <= y1) || (y1 <= level && level <= y0))) continue;
                    // The crossing is placed in proportion: from 1 to 5 the level 2 is at t =
                    // 0.25. An edge lying flat at the level takes its first corner, which avoids 0
                    // / 0.
                    const double t = y1 == y0 ? 0 : (level - y0) / (y1 - y0);
                    if (e == 1) onSecond = static_cast<int>(cross.size());
                    cross.push_back(Project(gridX[a[0]] + (gridX[b[0]] - gridX[a[0]]) * t, level,
                                            gridZ[a[1]] + (gridZ[b[1]] - gridZ[a[1]]) * t));
                }
                if (cross.size() == 2 || cross.size() == 3) {
                    dc.MoveTo(cross[0]);
                    for (size_t c = 1; c < cross.size(); ++c) dc.LineTo(cross[c]);
                } else if (cross.size() == 4) {
                    // Four crossings don't tell which belong together, so opposite edges are
                    // joined and the lines cross inside the patch.
                    dc.MoveTo(cross[0]), dc.LineTo(cross[2]);
                    dc.MoveTo(cross[1]), dc.LineTo(cross[3]);
                }
                // A level gets one label, at the first patch with exactly two crossings of which
                // one is on its second edge.
                if (!labelled && cross.size() == 2 && onSecond >= 0) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%6.6g", level);
                    dc.SetTextAlign(platform::kAlignLeft);
                    dc.TextOut(cross[0], text);
                    labelled = true;
                }
            }
    }
}

// Lays out five columns, the name and four values, in rows counted upward from the bottom of the
// window: the heads at 5 lines, then Y, X and Z at 4, 3 and 2. The room for them is what
// FitToWindow keeps free in Cursor mode.
void CG3DDraw::DrawCursorTable(platform::DrawContext& dc, CDrawContext& context, const Rect& client, int L) {
    const int M = dc.TextExtent("W").cx;
    const int width = (client.Width() - 4 * M) / 5;
    dc.SetTextColor(GetColourFromSlot(context, windowFont.color));
    dc.SetTextAlign(platform::kAlignLeft);
    const char* heads[4] = {"Left", "Right", "Delta", "Slope"};
    for (int c = 0; c < 4; ++c) dc.TextOut({2 * M + (c + 1) * width, client.bottom - 5 * L}, heads[c]);
    for (int axis : {1, 0, 2}) {
        const int y = client.bottom - (axis == 1 ? 4 : axis == 0 ? 3 : 2) * L;
        dc.TextOut({2 * M, y}, AxisName(axis));
        double v[2] = {};
        for (int c = 0; c < 2; ++c) {
            v[c] = axis == 0 ? cursors[c].x : axis == 1 ? cursors[c].y : cursors[c].z;
            if (cursors[c].placed) dc.TextOut({2 * M + (c + 1) * width, y}, FormatPlain(valueFormat[axis].spec, v[c]));
        }
        // Delta and slope compare the two cursors, so they stay blank until both are placed.
        if (!cursors[0].placed || !cursors[1].placed) continue;
        dc.TextOut({2 * M + 3 * width, y}, FormatPlain(valueFormat[axis].spec, v[1] - v[0]));
        // Y and Z against X, by the window's slope method.
        if (axis != 0)
            dc.TextOut({2 * M + 4 * width, y}, SlopeText(cursors[0].x, cursors[1].x, v[0], v[1], false, slopeMethod));
    }
}

void CG3DDraw::OnPaint(platform::DrawContext& dc) { PaintPlot(dc, ClientRect()); }

void CG3DDraw::PrintPage(CDrawContext& context, const Rect& rect) {
    context.Dc()->FillRect(rect, platform::Brush::Solid(GetColourFromSlot(context, CDraw::backgroundColour)));
    // PaintPlot overwrites plotArea, view_ and fit with the paper's layout, and the mouse code
    // reads those same fields.
    DrawAtScreenSize(context, rect, [this](platform::DrawContext& dc, const Rect& area) { PaintPlot(dc, area); });
    // The window's own paint lays the plot out for the screen again.
    Invalidate();
}

void CG3DDraw::DrawPrintLayoutItem(CDrawContext& context, const Rect& rect, int) { PrintPage(context, rect); }

void CG3DDraw::Print() { PrintWindowLayout(*this); }

// Paints the whole picture into the given rectangle, for the window and for print alike. The
// layout steps come first, since everything drawn after them goes through Project.
void CG3DDraw::PaintPlot(platform::DrawContext& dc, const Rect& client) {
    CDrawContext context(&dc);
    dc.FillRect(client, platform::Brush::Solid(GetColourFromSlot(context, GetBackgroundColor(context))));
    // While an axis end is dragged only its XOR outline shows.
    if (!dataReady || gridX.empty() || dragAxis_ >= 0) return;
    // The window font (its sheet's Font page), at least a pixel high.
    platform::Font f = CreateFontFromRecord(windowFont);
    if (std::abs(f.height) < 1) f.height = -1;
    dc.SetFont(f);
    dc.SetBkOpaque(false);
    const int L = dc.TextExtent("Xg").cy;
    // Kept as a member because dragging an axis rebuilds the view with the same area between
    // paints.
    plotArea = {client.left + client.Width() / 20, client.top + client.Height() / 20,
                client.left + client.Width() * 19 / 20, client.top + client.Height() * 19 / 20 - 4 * L};
    // SetupView has to come before FitToWindow, which measures the plot through the new matrix.
    SetupView(plotArea, contour != 0);
    FitToWindow(dc, context, client, L);
    dc.SetTextColor(GetColourFromSlot(context, windowFont.color));
    dc.SetTextAlign(platform::kAlignCenter);
    dc.TextOut({(client.left + client.right) / 2, client.top + L / 14 + L}, Title());
    if (scales) DrawScales(dc, context);
    if (currentMode == kModeCursor) DrawCursorTable(dc, context, client, L);
    // The planes go down before the patches so that the surface covers them. The contour view
    // leaves them out.
    if (!contour) DrawPlanes(dc, context);
    const int n = patchesX + 1;
    // Clear patches have no fill, so they keep their outline whatever isolines says; otherwise
    // nothing of the surface would show.
    const bool outline = patchColour == kPatchClear || (isolines && !contour);
    dc.SetPen(outline ? platform::Pen::Solid(GetColourFromSlot(context, wireGridColour)) : platform::Pen::Null());
    // Patches are painted in rising Z and X with no depth sorting, so a later one covers an
    // earlier one where they overlap. CursorAtPoint goes through them in the opposite order to
    // match.
    for (int k = 0; k < patchesZ; ++k)
        for (int j = 0; j < patchesX; ++j) {
            const double y00 = gridY[k * n + j], y01 = gridY[k * n + j + 1];
            bool drawn = true;
            // The colour follows the two nodes on the patch's low-Z edge, not all four corners:
            // values 2 and 4 there colour it as 3.
            const platform::Color rgb = PatchRgb(patchColour, y00 + (y01 - y00) * 0.5, low[1], high[1], &drawn);
            if (patchColour != kPatchClear && !drawn) continue;
            dc.SetBrush(patchColour == kPatchClear ? platform::Brush::Null() : platform::Brush::Solid(rgb));
            dc.Polygon({Project(gridX[j], y00, gridZ[k]), Project(gridX[j + 1], y01, gridZ[k]),
                        Project(gridX[j + 1], gridY[(k + 1) * n + j + 1], gridZ[k + 1]),
                        Project(gridX[j], gridY[(k + 1) * n + j], gridZ[k + 1])});
        }
    if (contour && isolines) DrawContours(dc, context);
    // The cursors: a cross at each placed one, the right cursor's thicker.
    for (int c = 0; c < 2; ++c) {
        if (!cursors[c].placed || currentMode != kModeCursor || cursorsBlinkedOff_) continue;
        const Point p = Project(cursors[c].x, cursors[c].y, cursors[c].z);
        dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, 0), c + 1));
        dc.MoveTo({p.x - 6, p.y}), dc.LineTo({p.x + 7, p.y});
        dc.MoveTo({p.x, p.y - 6}), dc.LineTo({p.x, p.y + 7});
    }
}

// --- Commands and the mouse ----------------------------------------------------------------

void CG3DDraw::ViewCommand(int command) {
    // The old angles and contour state are kept so that a command which changes nothing causes no
    // repaint.
    const double keep[3] = {xRot, yRot, zRot};
    const int keepContour = contour;
    switch (command) {
    case kCmd3DContour: contour = !contour; break;
    // The three axis views switch contour off, because SetupView ignores xRot and yRot while it is
    // on.
    case kCmd3DViewX: xRot = 0, yRot = 90, contour = 0; break;
    case kCmd3DViewY: xRot = 90, yRot = 0, contour = 0; break;
    case kCmd3DViewZ: xRot = 0, yRot = 0, contour = 0; break;
    // One command turns by 10 degrees. Both 0 and 360 are allowed values, so turning up from 350
    // gives 360 and then 0, and turning down from 0 gives 360.
    case kCmd3DXRotUp: xRot += 10; break;
    case kCmd3DXRotDown: xRot -= 10; break;
    case kCmd3DYRotUp: yRot += 10; break;
    case kCmd3DYRotDown: yRot -= 10; break;
    case kCmd3DZRotUp: zRot += 10; break;
    case kCmd3DZRotDown: zRot -= 10; break;
    default: return;
    }
    // Out of range the angle wraps to the other end, not by 360.
    for (double* a : {&xRot, &yRot, &zRot}) *a = *a < 0 ? 360 : *a > 360 ? 0 : *a;
    // Angles are compared in whole degrees, so a smaller difference does not count as a change.
    const bool changed = contour != keepContour || std::trunc(xRot) != std::trunc(keep[0]) ||
                         std::trunc(yRot) != std::trunc(keep[1]) || std::trunc(zRot) != std::trunc(keep[2]);
    if (changed) Invalidate();
}

// Puts the cursor on the node nearest to p, measured in pixels, within the patch under it. It
// returns false and leaves the cursor where it was when p is off the surface.
bool CG3DDraw::CursorAtPoint(int cursor, Point p) {
    if (!dataReady) return false;
    const int n = patchesX + 1;
    // Counts how many sides lie to the right of the point: an odd number means inside. A side is
    // considered only if its ends are on different sides of q.y, so the division never meets a
    // level side.
    auto inside = [](const std::vector<Point>& poly, Point q) {
        bool in = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if ((poly[i].y > q.y) != (poly[j].y > q.y) &&
                q.x < (poly[j].x - poly[i].x) * double(q.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
                in = !in;
        return in;
    };
    // Searching from the last painted patch back to the first finds the one on top where patches
    // overlap.
    for (int k = patchesZ - 1; k >= 0; --k)
        for (int j = patchesX - 1; j >= 0; --j) {
            const int corners[4][2] = {{j, k}, {j + 1, k}, {j, k + 1}, {j + 1, k + 1}};
            std::vector<Point> pts;
            for (auto& c : corners) pts.push_back(Project(gridX[c[0]], gridY[c[1] * n + c[0]], gridZ[c[1]]));
            // The corners are listed row by row, so the last two change places here to go round
            // the outline; in list order the shape would cross itself.
            if (!inside({pts[0], pts[1], pts[3], pts[2]}, p)) continue;
            int best = 0;
            double bestDistance = 1e300;
            for (int c = 0; c < 4; ++c) {
                const double d = std::hypot(double(pts[c].x - p.x), double(pts[c].y - p.y));
                if (d < bestDistance) bestDistance = d, best = c;
            }
            PlaceCursor(cursor, corners[best][1], corners[best][0]);
            Invalidate();
            return true;
        }
    return false;
}

void CG3DDraw::DrawPlaneOutlines(platform::DrawContext& dc) {
    const double xl = low[0], xh = high[0], yl = low[1], yh = high[1], zl = low[2], zh = high[2];
    platform::Pen dotted = platform::Pen::Solid(platform::Rgb(255, 255, 255));
    dotted.style = platform::PenStyle::Dot;
    dc.SetPen(dotted);
    // Without a fill only the outlines reach the screen.
    dc.SetBrush(platform::Brush::Null());
    dc.SetRasterOp(platform::RasterOp::Xor);
    dc.Polygon({Project(xl, yl, zl), Project(xl, yh, zl), Project(xl, yh, zh), Project(xl, yl, zh)});
    dc.Polygon({Project(xl, yl, zl), Project(xh, yl, zl), Project(xh, yl, zh), Project(xl, yl, zh)});
    dc.Polygon({Project(xl, yl, zl), Project(xh, yl, zl), Project(xh, yh, zl), Project(xl, yh, zl)});
    dc.SetRasterOp(platform::RasterOp::Copy);
}

// Handles dragging the end of an axis and returns true when it has used the event. dragAxis_ holds
// the state: -1 when idle, otherwise the axis held; while it is set, PaintPlot paints only the
// background.
bool CG3DDraw::RotateToPoint(const platform::MouseEvent& event) {
    using platform::MouseAction;
    if (event.action == MouseAction::LeftDown) {
        if (!dataReady || dragAxis_ >= 0 || gridX.empty()) return false;
        const Point ends[3] = {Project(high[0], low[1], low[2]), Project(low[0], high[1], low[2]),
                               Project(low[0], low[1], high[2])};
        for (int axis = 0; axis < 3; ++axis) {
            // The press must be within 2 pixels of an axis end both ways. If ends lie on top of
            // each other, X is taken before Y and Y before Z.
            if (std::abs(event.point.x - ends[axis].x) > 2 || std::abs(event.point.y - ends[axis].y) > 2) continue;
            dragAxis_ = axis;
            firstMove_ = true;
            outlineShown_ = false;
            // Capture keeps the moves and the release coming when the mouse leaves the window, so
            // the drag can end properly.
            SetCapture();
            return true;
        }
        return false;
    }
    if (dragAxis_ < 0) return false;
    if (event.action == MouseAction::Move) {
        // The angle about the dragged axis stays; the other two are searched in steps of
        // 4 degrees for the pair that brings the dragged end nearest the mouse.
        double* angles[3] = {&xRot, &yRot, &zRot};
        const double kept = std::trunc(*angles[dragAxis_]);
        // The two angles to search are the ones not held: Y and Z for axis X, X and Z for Y, X and
        // Y for Z.
        double* first = angles[dragAxis_ == 0 ? 1 : 0];
        double* second = angles[dragAxis_ == 2 ? 1 : 2];
        double best = 88888, bestFirst = *first, bestSecond = *second;
        *angles[dragAxis_] = kept;
        // Each angle takes the 23 values 0, 4, ..., 88, so a move tries 529 pairs, and a drag
        // can't set these two angles beyond 88 degrees. The fit of the last paint stays in force,
        // so the end can be compared with the mouse in pixels.
        for (int i = 0; i <= 88; i += 4)
            for (int j = 0; j <= 88; j += 4) {
                *first = i, *second = j;
                SetupView(plotArea, false);
                const Point end = Project(dragAxis_ == 0 ? high[0] : low[0], dragAxis_ == 1 ? high[1] : low[1],
                                          dragAxis_ == 2 ? high[2] : low[2]);
                const double d = std::hypot(double(end.x - event.point.x), double(end.y - event.point.y));
                if (d < best) best = d, bestFirst = i, bestSecond = j;
            }
        std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr;
        // The old outline goes; the first move clears the surface away.
        if (outlineShown_ && dc) DrawPlaneOutlines(*dc);
        if (firstMove_) {
            firstMove_ = false;
            Invalidate();
            // Update paints at once. Left to a later paint, the clearing would wipe out the
            // outline drawn just below.
            Update();
        }
        *first = bestFirst, *second = bestSecond;
        // The search leaves the matrix of the last pair it tried, so it is built again for the
        // best one.
        SetupView(plotArea, false);
        if (dc) DrawPlaneOutlines(*dc);
        outlineShown_ = dc != nullptr;
        return true;
    }
    if (event.action == MouseAction::LeftUp) {
        // Cleared before the repaint, because PaintPlot draws no surface while an axis is held.
        dragAxis_ = -1;
        outlineShown_ = false;
        ReleaseCapture();
        Invalidate();
        return true;
    }
    // Other events during a drag are swallowed, so they can't move a cursor or open the sheet.
    return true;
}

// The axis drag is asked first, so in Cursor mode a left press on an axis end turns the plot
// instead of placing a cursor. Otherwise the left button places the left cursor and the right
// button the right one, and a press beside the surface goes no further.
void CG3DDraw::OnMouse(const platform::MouseEvent& event) {
    if (RotateToPoint(event)) return;
    if (currentMode == kModeCursor && dataReady && !Shell.runInProgress &&
        (event.action == platform::MouseAction::LeftDown || event.action == platform::MouseAction::RightDown)) {
        CursorAtPoint(event.action == platform::MouseAction::LeftDown ? 0 : 1, event.point);
        return;
    }
    if (event.action == platform::MouseAction::LeftDouble && !Shell.runInProgress) {
        Properties();
        return;
    }
    CANDraw::OnMouse(event);
}

// With Flash Cursor on, Cursor mode and the focus, the cursors go out for an eighth of a
// second every 750 ms.
void CG3DDraw::OnTimer(int id) {
    // This part comes before the conditions below, so the crosses return even if the focus or the
    // mode was lost while they were out. Killing the timer makes it fire once per blink.
    if (id == kBlinkOnTimer) {
        KillTimer(kBlinkOnTimer);
        cursorsBlinkedOff_ = false;
        Invalidate();
        return;
    }
    if (id != kBlinkTimer || !flashCursor || currentMode != kModeCursor || !dataReady || !HasFocus()) return;
    cursorsBlinkedOff_ = true;
    Invalidate();
    SetTimer(kBlinkOnTimer, 125);
}

void CG3DDraw::Properties() {
    if (Shell.runInProgress) return;
    Run3DPlotSheet(*this, 1);
}

// Links frame and view before either window is created, so that both can reach each other from the
// start. It returns false as soon as a creation fails, before the mode and the timer are set.
bool CG3DFrame::Open(platform::FrameWindow& main, int analysisKind) {
    kind = kDraw3DPlot;
    draw = &view;
    view.frame = this;
    view.viewKind = analysisKind;
    if (!CreateChildFrame(main, "graph3d", "Graph3D:")) return false;
    if (!view.CreateInFrame(this)) return false;
    view.SetMode(kModeSelect);
    // The timer runs whether or not flashing is on; OnTimer looks at the setting each time, so a
    // change needs no timer handling.
    view.SetTimer(CG3DDraw::kBlinkTimer, 750);
    return true;
}

}  // namespace ob7
