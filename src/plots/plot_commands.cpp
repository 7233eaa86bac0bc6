// The commands of the plot views: auto-scaling, zooming, scrolling, panning and zoom
// boxes, the scale undo, restoring the limit scales, the view options, the trackers and
// the data tooltip.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/accelerator.h"
#include "platform/command.h"
#include "platform/file_dialog.h"
#include "plots/auto_scale.h"
#include "plots/axis_transform.h"
#include "plots/data_cursors.h"
#include "plots/plot_view.h"
#include "plots/polar_charts.h"
#include "plots/thumbnail_window.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;

// Puts the plot views' shortcut table under the name kPlotAccelerators. The lookup comes first, so
// a later call finds the table and leaves it as it is.
void CAPDraw::RegisterPlotAccelerators() {
    if (platform::FindAccelerators(kPlotAccelerators)) return;
    using namespace platform;
    // An arrow alone sends its cursor id, while Shift with an arrow sends 764 to 767.
    // RegisterCommands takes 4 off those ids to get the direction, so the two sets must stay 4
    // apart and in the same order.
    RegisterAccelerators(AcceleratorTable(kPlotAccelerators, {
        {key::kLeft, 0, kCursorLeft}, {key::kRight, 0, kCursorRight},
        {key::kUp, 0, kCursorUp}, {key::kDown, 0, kCursorDown},
        {key::kLeft, kShiftDown, 764}, {key::kRight, kShiftDown, 765},
        {key::kUp, kShiftDown, 766}, {key::kDown, kShiftDown, 767},
        {key::kLeft, kCtrlDown, kCmdScrollLeft}, {key::kRight, kCtrlDown, kCmdScrollRight},
        {key::kUp, kCtrlDown, kCmdScrollUp}, {key::kDown, kCtrlDown, kCmdScrollDown},
        {key::kHome, kCtrlDown, kCmdRestoreLimitScales},
        {key::kAdd, kCtrlDown, kCmdZoomIn}, {key::kSubtract, kCtrlDown, kCmdZoomOut},
        {key::F(6), 0, kCmdAutoScale}, {key::F(7), 0, kModeScale}, {key::F(8), 0, kModeCursor},
        {'N', kCtrlDown, kCmdNormalizeAtCursor}, {'M', kCtrlDown, kCmdTrackMouse},
        {'I', kCtrlDown, kCmdTrackIntercept}, {'C', kCtrlDown | kShiftDown, kCmdTrackCursor},
        {key::kHome, kAltDown, kCursorTop}, {key::kEnd, kAltDown, kCursorBottom},
        {'L', kCtrlDown, kCmdTagLeftCursor}, {'R', kCtrlDown, kCmdTagRightCursor},
        {'H', kCtrlDown | kShiftDown, kCmdTagHorizontal}, {'V', kCtrlDown | kShiftDown, kCmdTagVertical},
        {'Z', kCtrlDown, kCmdUndo}, {'Y', kCtrlDown, kCmdRedo},
        {'X', kCtrlDown | kShiftDown, 17182}, {'Y', kCtrlDown | kShiftDown, 17183},
    }));
}

namespace {

// Equal bounds count as ascending; an axis is descending when its min lies above its max.
bool Ascending(const AxisScaleRecord& a) { return a.min <= a.max; }

}  // namespace

// ---- auto-scaling ------------------------------------------------------------------------

void CAPDraw::AutoScale(bool repaint) {
    // Rescales the visible curves of the current curve's group to their data. Each axis's
    // direction is noted first, the shared range steps then run over all the data, and the
    // direction is put back at the end, so an axis shown from high to low stays that way.
    if (data.plottedCount == 0) return;
    int group = data.curves[currentCurve].plotGroup;
    std::vector<std::pair<int, bool>> orientation;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group || g.hidden) continue;
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            g.axis[axis].autoMark = kAutoScaleCommand;
            // The key packs curve and axis into one number: the Y axis of curve 3 gives 3 * 2 + 1
            // = 7, and below 7 / 2 = 3 and 7 % 2 = 1 take it apart again. This needs the X axis to
            // be 0 and the Y axis 1. The direction has to be read here, before the range steps
            // replace the bounds.
            orientation.push_back({c * 2 + axis, Ascending(g.axis[axis])});
        }
    }
    // The order matters: the data's extremes are found first, then brought together within groups,
    // and the rounded ranges are worked out from the result.
    ApplyDataExtremes(data);
    UnifyGroupRanges(data, 0, data.sameYScales);
    ComputeNiceRanges(data, false);
    for (auto [key, ascending] : orientation) {
        GraphRecord& g = data.curves[key / 2];
        OrderAxisRange(ascending, g, key % 2);
        UpdateAxisScale(g, key % 2);
    }
    // A caller that repaints by itself, such as NormalizeAtCursor, passes false so that the plot
    // is not drawn twice.
    if (repaint) RepaintAll();
}

// Fits the scales to the data and returns true when it has repainted. It gives up when a visible
// curve has no points or the plot was aborted. With force it repaints even if no range changed.
bool CAPDraw::AutoScaleAfterRun(bool force) {
    // pointCount is the index of the last stored point, not a count: loops in this code run up to
    // and including it. A curve with one point has 0, and a negative value means no points.
    for (int c = 0; c < data.plottedCount; ++c)
        if (!data.curves[c].hidden && data.storeCurves[c].pointCount < 0) return false;
    if (plotAborted) return false;
    ApplyDataExtremes(data);
    UnifyGroupRanges(data, 0, data.sameYScales);
    bool changed = ComputeNiceRanges(data, true);
    if (!changed && !force) return false;
    RepaintAll();
    return true;
}

void CAPDraw::AutoScaleDuringRun(double fraction) {
    // Only a run that is the plot's only one: stepped runs keep the scale while they draw.
    if (data.runs.runCount != 1 || data.runs.RunCapacity() != 1) return;
    // The scale is refitted at most once past a quarter and once past half of the run while the
    // flags stay set. Progress calls at 0.3, 0.4 and 0.6 refit at 0.3 and 0.6; a first call at 0.6
    // sets both flags and refits once.
    bool now = false;
    if (fraction > 0.25 && !autoScaledQuarter_) autoScaledQuarter_ = 1, now = true;
    if (fraction > 0.5 && !autoScaledHalf_) autoScaledHalf_ = 1, now = true;
    if (!now) return;
    AutoScaleAfterRun(false);
    if (IsCreated()) {
        // Drawing goes on at the new scale from the last stored point.
        auto dc = GetDC();
        // The groups are laid out again before the pixel positions below are taken, because those
        // depend on where the plots lie as well as on the scales.
        CDrawContext context(dc.get());
        LayoutPlotGroups(context);
    }
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        int last = data.storeCurves[c].pointCount;
        if (last < 0) continue;
        // The previous and the current pixel both move to the last stored point at the new scale.
        // Otherwise the next piece of the curve would start from a pixel worked out at the old
        // scale.
        g.currentPixel = {ob7::ValueToPixel(g, kXAxis, data.X(c, last)), ob7::ValueToPixel(g, kYAxis, data.Y(c, last))};
        g.previousPixel = g.currentPixel;
    }
}

void CAPDraw::Properties() { RunPlotProperties(*this, propertiesHost); }

// Turning the option on brings the Y ranges of a group together at once. Turning it off leaves the
// ranges as they are and does not bring back the earlier ones; just the owners of the Y scales are
// decided anew.
void CAPDraw::ToggleSameYScales() {
    data.sameYScales = !data.sameYScales;
    if (data.sameYScales) {
        UnifyGroupRanges(data, 1, 1);
        for (GraphRecord& g : data.curves) UpdateAxisScale(g, kYAxis);
    }
    DecideYScaleOwners(data);
    RepaintAll();
}

// Works as a switch on the current curve. The first call divides its Y values by the value at the
// cursor, or subtracts that value from a decibel curve; the next call reverses it. The stored
// points themselves are changed, so normaliseDivisor has to keep the value that leads back.
void CAPDraw::NormalizeAtCursor() {
    if (!HasGraphs() || currentCurve >= data.plottedCount) return;
    GraphRecord& g = data.curves[currentCurve];
    if (g.digital) return;
    double d;
    if (g.normaliseDivisor != 0) {
        // The reverse step uses the same formula with an inverted d. With a divisor of 4 a point
        // of 8 became 2, and now d = 0.25 gives 2 / 0.25 = 8. For a subtracted 3, d = -3 adds 3
        // again. subtractNormalise keeps its value from the first call so that both steps use the
        // same operation.
        d = g.subtractNormalise ? -g.normaliseDivisor : 1 / g.normaliseDivisor;
        g.normaliseDivisor = 0;
    } else {
        std::string upper = g.caption;
        // The caption is searched in capitals, so "db(" and "dB(" count as decibels as well.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        g.subtractNormalise = upper.find("DB(") != std::string::npos ? 1 : 0;
        d = g.cursor[lastCursor].y;
        g.normaliseDivisor = d;
    }
    // A value of 0 at the cursor changes nothing: there is no division by zero, and as
    // normaliseDivisor stays 0 the curve still counts as not normalised.
    if (d != 0) {
        const StoreCurve& sc = data.storeCurves[currentCurve];
        AxisScaleRecord& y = g.axis[kYAxis];
        // The extremes start inside out, so the first ordinary value replaces both. They have to
        // be found again because the old ones belong to the values before the change, and
        // AutoScale runs below.
        y.dataMax = -1e200, y.dataMin = 1e200;
        for (int i = 0; i <= sc.pointCount; ++i) {
            double v = data.store.GetPointValue(sc.columns[1], i);
            v = g.subtractNormalise ? v - d : v / d;
            data.store.SetPointValue(sc.columns[1], i, v);
            y.dataMax = std::max(y.dataMax, v), y.dataMin = std::min(y.dataMin, v);
        }
        FollowNormalisedCurve(currentCurve, d, g.subtractNormalise != 0);
    }
    // The cursors are set again at the same point and X, since the Y value stored with them is
    // from before the change. A cursor with a negative run has not been placed and is skipped.
    for (int c = 0; c < 2; ++c) {
        double x = CursorPlaceValue(data, currentCurve, c);
        if (g.cursor[c].run >= 0) SetCursorPosition(currentCurve, c, CursorPointIndex(data, currentCurve, c), &x);
    }
    AutoScale(false);
    RepaintAll();
}

// Applies the change of a curve's values to the drawings attached to it: y - d when subtracting, y
// / d otherwise. NormalizeAtCursor calls it with the same d it used on the points, so the reverse
// step also brings the drawings back.
void CAPDraw::FollowNormalisedCurve(int curve, double d, bool subtract) {
    // The drawings on a curve keep their places on it: their y values change as its do.
    const auto follow = [&](double& y) { y = subtract ? y - d : y / d; };
    for (GraphicObject& o : objects.Objects()) {
        if (!IsOwnObject(o)) continue;
        if (o.Kind() == kGraphicPolygon) {
            if (o.graph != curve) continue;
            if (!subtract) GraphicObjectList::ScaleObjectVertices(o, d);
            else
                for (PolygonVertex& v : o.vertices)
                    if (v.yState == 0) follow(v.y);
            continue;
        }
        // The two ends of an object are treated separately because they can belong to different
        // curves: graph owns the first end and graph2 the second. An end on another curve keeps
        // its value.
        if (o.graph == curve) {
            follow(o.y1);
            if (o.Kind() == kGraphicMeasureH) follow(o.anchor);
        }
        if (o.graph2 == curve && o.Kind() != kGraphicText) follow(o.y2);
    }
}

// ---- zoom, scroll, pan -----------------------------------------------------------------

void CAPDraw::ZoomIn() {
    // Keeps the middle half of each range in the current curve's group: 0 to 8 has a span of 8,
    // loses 2 at each end and becomes 2 to 6. A descending axis has a negative span, so 8 to 0
    // becomes 6 to 2 and keeps its direction. Digital curves are zoomed along X alone.
    if (data.plottedCount == 0) return;
    BeginScaleUndo();
    int group = data.curves[currentCurve].plotGroup;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group) continue;
        for (int axis = kXAxis; axis <= (g.digital ? kXAxis : kYAxis); ++axis) {
            AxisScaleRecord& a = g.axis[axis];
            double span = a.max - a.min;
            // A refused range ends the work on this curve, so its Y axis is not tried after a
            // refused X; the other curves of the group still go on.
            if (!SetAxisRange(g, axis, a.min + span / 4, a.max - span / 4)) break;
            UpdateAxisScale(g, axis);
        }
    }
    // Closes the undo step, so that the next command records its own bounds.
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

void CAPDraw::ZoomOut() {
    if (data.plottedCount == 0) return;
    BeginScaleUndo();
    int group = data.curves[currentCurve].plotGroup;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group) continue;
        for (int axis = kXAxis; axis <= (g.digital ? kXAxis : kYAxis); ++axis) {
            AxisScaleRecord& a = g.axis[axis];
            double span = a.max - a.min;
            // Half the span is added at each end, which doubles the range: 2 to 6 becomes 0 to 8,
            // the reverse of ZoomIn.
            if (!SetAxisRange(g, axis, a.min - span / 2, a.max + span / 2)) break;
            UpdateAxisScale(g, axis);
        }
    }
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

void CAPDraw::ZoomAtPoint(Point p, bool in) {
    const int hit = GraphIndexAtPoint(p);
    if (hit < 0 || hit >= data.plottedCount || !data.curves[hit].IsRectangular()) return;
    BeginScaleUndo();
    // The factor scales the distance in pixels from the mouse to each end of the axis. With the
    // mouse at 300 and ends at 100 and 500, zooming in takes the values at 200 and 400 as the new
    // ends. Working in pixels keeps the value under the mouse in place, on logarithmic axes too,
    // until the range is rounded.
    const double factor = in ? 0.5 : 2.0;
    const int group = data.curves[hit].plotGroup;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group) continue;
        for (int axis = kXAxis; axis <= (g.digital ? kXAxis : kYAxis); ++axis) {
            AxisScaleRecord& a = g.axis[axis];
            const bool ascending = Ascending(a);
            const double at = axis == kXAxis ? p.x : p.y;
            const double from = ValueToPixelDouble(g, axis, a.min), to = ValueToPixelDouble(g, axis, a.max);
            const double v1 = ob7::PixelToValue(g, axis, at + (from - at) * factor);
            const double v2 = ob7::PixelToValue(g, axis, at + (to - at) * factor);
            double low = std::min(v1, v2), high = std::max(v1, v2);
            if (!RoundZoomRange(a.linear != 0, data.numberOfGrids, a.dataMin, a.dataMax, &low, &high)) break;
            if (!SetAxisRange(g, axis, low, high)) break;
            // The new bounds were sorted into low and high, so a descending axis has to be turned
            // round again.
            OrderAxisRange(ascending, g, axis);
            UpdateAxisScale(g, axis);
        }
    }
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

void CAPDraw::ScrollGraphs(int command) {
    if (data.plottedCount == 0) return;
    BeginScaleUndo();
    int group = data.curves[currentCurve].plotGroup;
    int axis = command == kCmdScrollLeft || command == kCmdScrollRight ? kXAxis : kYAxis;
    bool up = command == kCmdScrollRight || command == kCmdScrollUp;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group || !g.IsRectangular()) continue;
        AxisScaleRecord& a = g.axis[axis];
        if (a.linear) {
            // A linear axis moves by a tenth of its span: 0 to 50 scrolled right becomes 5 to 55.
            double shift = 0.1 * (a.max - a.min) * (up ? 1 : -1);
            SetAxisRange(g, axis, a.min + shift, a.max + shift);
        } else {
            // A logarithmic axis moves by a factor of ten: 1 to 1000 scrolled right becomes 10 to
            // 10000. The test below refuses a bound that is not above zero, including one that has
            // become too small to represent.
            double f = up ? 10 : 0.1;
            if (a.min * f > 0 && a.max * f > 0) SetAxisRange(g, axis, a.min * f, a.max * f);
        }
        UpdateAxisScale(g, axis);
    }
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

platform::Rect CAPDraw::ZoomBoxLimits(int curve) const {
    return curve >= 0 && curve < data.plottedCount ? GraphRect(curve) : platform::Rect{};
}

void CAPDraw::ZoomToRectangle(int curve, Point corner, Point other) {
    if (curve < 0 || curve >= data.plottedCount) return;
    BeginScaleUndo();
    const GraphRecord& hit = data.curves[curve];
    // A drag that ends outside the plot is cut off at its edge. The first corner is used as it was
    // given.
    other.x = std::clamp(other.x, hit.plot.left, hit.plot.right);
    other.y = std::clamp(other.y, hit.plot.top, hit.plot.bottom);
    int group = hit.plotGroup;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group || corner == other) continue;
        // A box without width would collapse the X range, and one without height the Y range, so
        // it changes nothing. A digital curve needs width alone, as its Y axis is not zoomed.
        if (corner.x == other.x || (corner.y == other.y && !g.digital)) continue;
        for (int axis = kXAxis; axis <= (g.digital ? kXAxis : kYAxis); ++axis) {
            bool ascending = Ascending(g.axis[axis]);
            // Both corners are converted before the range changes. Curves sharing the box each
            // read it through their own axes, so the same pixels can give different values.
            double a = ob7::PixelToValue(g, axis, axis == kXAxis ? corner.x : corner.y);
            double b = ob7::PixelToValue(g, axis, axis == kXAxis ? other.x : other.y);
            if (!SetAxisRange(g, axis, std::min(a, b), std::max(a, b))) break;
            OrderAxisRange(ascending, g, axis);
            UpdateAxisScale(g, axis);
        }
    }
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

void CAPDraw::PanByDrag(Point from, Point to) {
    if (from == to) return;
    int curve = GraphIndexAtPoint(from);
    if (curve < 0 || !data.curves[curve].IsRectangular()) {
        scaleUndoOpen_ = 0;
        return;
    }
    BeginScaleUndo();
    int group = data.curves[curve].plotGroup;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        if (g.plotGroup != group) continue;
        for (int axis = kXAxis; axis <= (g.digital ? kXAxis : kYAxis); ++axis) {
            AxisScaleRecord& ax = g.axis[axis];
            double a = ob7::PixelToValue(g, axis, axis == kXAxis ? from.x : from.y);
            double b = ob7::PixelToValue(g, axis, axis == kXAxis ? to.x : to.y);
            if (ax.linear) {
                // The range moves against the drag. Dragging from value 2 to value 5 on 0 to 10
                // gives -3 to 7, which puts 2 in the middle, where 5 was.
                SetAxisRange(g, axis, ax.min - (b - a), ax.max - (b - a));
            } else if (a > 0 && b > 0) {
                // On a logarithmic axis the drag is a ratio: from 10 to 100 on 1 to 1000 gives a
                // factor of 10 and the range 0.1 to 100.
                double f = b / a;
                if (ax.min / f > 0 && ax.max / f > 0) SetAxisRange(g, axis, ax.min / f, ax.max / f);
            }
            UpdateAxisScale(g, axis);
        }
    }
    scaleUndoOpen_ = 0;
    RepaintGroup(group);
}

// Puts back the saved bounds and grid steps of all curves, not just the current group. No undo
// step is opened, and the plot is repainted when at least one axis differed.
void CAPDraw::RestoreLimitScales() {
    bool changed = false;
    for (GraphRecord& g : data.curves) {
        for (AxisScaleRecord& a : g.axis) {
            if (a.min == a.savedMin && a.max == a.savedMax && a.gridStep == a.savedGridStep && a.minorStep == a.savedMinorStep)
                continue;
            a.min = a.savedMin, a.max = a.savedMax, a.gridStep = a.savedGridStep, a.minorStep = a.savedMinorStep;
            a.span = a.max - a.min;
            changed = true;
        }
        UpdateAxisScale(g, kXAxis);
        UpdateAxisScale(g, kYAxis);
    }
    if (changed) RepaintAll();
}

// ---- scale undo ------------------------------------------------------------------------

void CAPDraw::BeginScaleUndo() {
    // While a step is open, further calls keep the bounds recorded first, so several changes can
    // share one undo step. Callers must call this before changing a range and clear scaleUndoOpen_
    // afterwards.
    if (scaleUndoOpen_) return;
    auto* entry = dynamic_cast<ScaleUndoEntry*>(BeginUndo(kUndoScale, "Scale"));
    // Without an entry of the right type nothing is recorded and the step stays closed; the
    // calling command still changes the scales.
    if (!entry) return;
    scaleUndoOpen_ = 1;
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        entry->xMin.push_back(g.axis[kXAxis].min);
        entry->yMin.push_back(g.axis[kYAxis].min);
        entry->xMax.push_back(g.axis[kXAxis].max);
        entry->yMax.push_back(g.axis[kYAxis].max);
    }
}

namespace {

// Exchanges the bounds of every curve with the entry's, so that the next step swaps back.
void SwapScaleBounds(PlotData& data, ScaleUndoEntry& entry) {
    // The number of curves may differ from when the entry was made, so curves without a
    // counterpart in it are left alone.
    int n = std::min<int>(data.plottedCount, static_cast<int>(entry.xMin.size()));
    for (int c = 0; c < n; ++c) {
        GraphRecord& g = data.curves[c];
        std::swap(g.axis[kXAxis].min, entry.xMin[c]);
        std::swap(g.axis[kXAxis].max, entry.xMax[c]);
        std::swap(g.axis[kYAxis].min, entry.yMin[c]);
        std::swap(g.axis[kYAxis].max, entry.yMax[c]);
        // The span is derived from the bounds and must be renewed before the scales are updated.
        for (AxisScaleRecord& a : g.axis) a.span = a.max - a.min;
        UpdateAxisScale(g, kXAxis);
        UpdateAxisScale(g, kYAxis);
    }
}

}  // namespace

void CAPDraw::UndoStep() {
    // The entry is taken before the base class makes its step, and the bounds are swapped on it.
    // The entry then holds the undone bounds, which RedoStep swaps back.
    UndoEntry* entry = CurrentUndo();
    if (entry && entry->kind == kUndoScale) {
        SwapScaleBounds(data, static_cast<ScaleUndoEntry&>(*entry));
        RepaintAll();
    }
    CDraw::UndoStep();
}

void CAPDraw::RedoStep() {
    // Fetched before the base class steps, so that it still names the step being redone.
    UndoEntry* entry = RedoEntry();
    CDraw::RedoStep();
    if (entry && entry->kind == kUndoScale) {
        SwapScaleBounds(data, static_cast<ScaleUndoEntry&>(*entry));
        RepaintAll();
    }
}

// ---- curves, modes, mouse, tooltip -----------------------------------------------------

void CAPDraw::SelectCurve(int curve) {
    if (curve == currentCurve || curve < 0 || curve >= data.plottedCount) return;
    bool cursors = currentMode == kModeCursor && HasGraphs() && IsCreated();
    std::unique_ptr<platform::DrawContext> dc = cursors ? GetDC() : nullptr;
    CDrawContext context(dc.get());
    // The old group's cursors are handled while currentCurve still names the old curve; the new
    // group's follow after the change.
    if (cursors) DrawCursors(context, 0, data.curves[currentCurve].plotGroup);
    const bool branches = cursors && BranchColoursShown();
    currentCurve = curve;
    // The branch colours move from the old curve to the new one.
    if (branches) {
        // The painter is released before the repaint needs one of its own.
        dc.reset();
        RepaintAll();
    } else if (cursors) {
        DrawCursors(context, 1, data.curves[currentCurve].plotGroup);
        DrawReadouts(context, data.curves[currentCurve].plotGroup);
    }
}

void CAPDraw::SetMode(int mode) {
    ClosePolygon();
    // Noted before the base class changes currentMode. The mode is tested again afterwards, and
    // cursors are placed if the first curve has none yet, so positions from an earlier visit are
    // kept.
    bool entering = mode == kModeCursor && currentMode != kModeCursor;
    CANDraw::SetMode(mode);
    if (entering && currentMode == kModeCursor && data.curves[0].cursor[0].run < 0) PlaceAllCursors();
    RepaintAll();
}

void CAPDraw::OnMouse(const platform::MouseEvent& event) {
    if (event.action == platform::MouseAction::Wheel) {
        if (InputBlocked() || !HasGraphs() || event.wheelDelta == 0) return;
        // A negative wheel movement zooms in and a positive one zooms out, around the mouse.
        ZoomAtPoint(event.point, event.wheelDelta < 0);
        return;
    }
    // The drawn objects get the event first; the base class sees what they do not take.
    if (ObjectMouse(event)) return;
    CANDraw::OnMouse(event);
}

int CAPDraw::GraphKey(int graph) const {
    // A curve of a row is known by the row's alias id, which stays when rows come and
    // go; other curves have no key, and their objects keep to the index.
    const GraphRecord& g = data.curves[graph];
    return g.rowIndex >= 0 && g.alias > 0 ? g.alias : -1;
}

platform::Rect CAPDraw::GraphRect(int graph) const {
    const platform::Rect& r = data.curves[graph].plot;
    // The plot's right and bottom edges belong to it, while the returned rectangle ends one past
    // them: edges 10 and 109 give 10 to 110, a width of 100.
    return platform::Rect{r.left, r.top, r.right + 1, r.bottom + 1};
}

double CAPDraw::ValueToPixel(int graph, int axis, double value) const {
    return ValueToPixelDouble(data.curves[graph], axis, value);
}

double CAPDraw::PixelToValue(int graph, int axis, double pixel) const {
    return ob7::PixelToValue(data.curves[graph], axis, pixel);
}

std::vector<std::vector<CurvePoint>> CAPDraw::Curves(int graph) const {
    // A graph of the plot is one curve: its own points only, which its own axes place
    // (the curves sharing its pane have scales of their own).
    PlotData& d = const_cast<PlotData&>(data);  // reading moves the store's current page
    const StoreCurve& sc = d.storeCurves[graph];
    if (d.curves[graph].hidden || sc.pointCount < 0 || d.runs.runCount == 0) return {};
    // An unplaced cursor has a negative run and reads as run 0. The test above guarantees at least
    // one run, without which the limits of the clamp would be reversed.
    const int run = std::clamp(d.curves[graph].cursor[0].run, 0, d.runs.runCount - 1);
    std::vector<CurvePoint> points;
    // The run ends at the last stored point if its own end lies beyond it.
    for (int i = sc.runFirst[run]; i <= std::min(sc.runLast[run], sc.pointCount); ++i)
        points.push_back({d.X(graph, i), d.Y(graph, i)});
    return {std::move(points)};
}

int CAPDraw::GraphAt(Point p) const { return const_cast<CAPDraw*>(this)->GraphIndexAtPoint(p); }

void CAPDraw::TagCursor(int command) {
    if (!HasGraphs() || currentMode != kModeCursor || !IsCreated()) return;
    auto dcp = GetDC();
    CDrawContext context(dcp.get());
    GraphRecord& g = data.curves[currentCurve];
    Point left = CursorPixel(currentCurve, 0), right = CursorPixel(currentCurve, 1);
    GraphicObject* o = nullptr;
    objects.analysisKind = viewKind < 0 ? 0 : viewKind;
    if (command == kCmdTagLeftCursor || command == kCmdTagRightCursor) {
        int c = command == kCmdTagLeftCursor ? 0 : 1;
        Point p = c == 0 ? left : right;
        // The label starts 40 pixels above the cursor, to the right of the left one and to the
        // left of the right one. For a cursor at 200, 150 that is 220, 110 or 140, 110.
        Point label = c == 0 ? Point{p.x + 20, p.y - 40} : Point{p.x - 60, p.y - 40};
        o = objects.AddGraphicObject(context, kGraphicTag | 1, currentCurve, p.x, p.y, label.x, label.y);
        if (o) {
            // The object was placed by whole pixels; the cursor's exact values now replace what
            // the pixels stood for. A digital curve keeps the Y it was created with.
            o->x1 = g.cursor[c].x;
            if (!g.digital) o->y1 = g.cursor[c].y;
        }
    } else {
        int kind = command == kCmdTagHorizontal ? kGraphicMeasureH : kGraphicMeasureV;
        o = objects.AddGraphicObject(context, kind | 1, currentCurve, left.x, left.y, right.x, right.y);
        if (o) {
            o->x1 = g.cursor[0].x, o->y1 = g.cursor[0].y;
            o->x2 = g.cursor[1].x, o->y2 = g.cursor[1].y;
        }
    }
    dcp.reset();  // the window's image takes one painter at a time: the repaint's
    if (!o) return;
    OnDocumentChanged();
    RepaintAll();
}

std::string CAPDraw::OnToolTip(Point p) { return trackMouse ? ToolTipText(p) : std::string(); }

std::string CAPDraw::ToolTipText(Point p) {
    // On a chart the point under the mouse reads as a magnitude and angle (polar) or the
    // impedance its reflection stands for (Smith).
    const int c = HasGraphs() ? GraphIndexAtPoint(p) : -1;
    if (c >= 0 && !data.curves[c].IsRectangular()) {
        const GraphRecord& g = data.curves[c];
        const double re = ob7::PixelToValue(g, kXAxis, p.x), im = ob7::PixelToValue(g, kYAxis, p.y);
        return g.chartKind == kChartSmith ? ImpedanceText(g, re, im) : MagnitudeAngleText(g, re, im);
    }
    return ValuesAtPoint(p, ",");
}

std::string CAPDraw::PointTagText(int graph, double x, double y) const {
    if (graph < 0 || graph >= data.plottedCount) return GraphHost::PointTagText(graph, x, y);
    const GraphRecord& g = data.curves[graph];
    // A chart's point reads as the data tooltip reads it.
    if (!g.IsRectangular()) return g.chartKind == kChartSmith ? ImpedanceText(g, x, y) : MagnitudeAngleText(g, x, y);
    if (!g.digital) return GraphHost::PointTagText(graph, x, y);
    // A digital trace: its state at x, from the run the cursor is on.
    const StoreCurve& sc = data.storeCurves[graph];
    std::string state;
    if (sc.pointCount >= 0 && data.runs.runCount > 0) {
        const int run = std::clamp(g.cursor[0].run, 0, data.runs.runCount - 1);
        double value = y;
        // A negative result means no value was found at x, and the state after the comma stays
        // empty.
        if (CurveValueAtX(const_cast<PlotData&>(data), graph, x, sc.runFirst[run], &value) >= 0)
            state = FormatAxisValue(g, kYAxis, value);
    }
    return FormatTagValue(x) + "," + state;
}

std::string CAPDraw::TrackText(Point p) {
    const int chart = HasGraphs() ? GraphIndexAtPoint(p) : -1;
    if (chart >= 0 && !data.curves[chart].IsRectangular()) {
        // The reflection under the mouse with its polar reading, or on a Smith chart the
        // impedance it stands for.
        const GraphRecord& g = data.curves[chart];
        const double re = ob7::PixelToValue(g, kXAxis, p.x), im = ob7::PixelToValue(g, kYAxis, p.y);
        return "Reflection=" + ReflectionText(g, re, im) +
               (g.chartKind == kChartSmith ? " Z=" + ImpedanceText(g, re, im) : " Mag/Angle=" + MagnitudeAngleText(g, re, im)) +
               " ";
    }
    std::string text = ValuesAtPoint(p, " , ");
    // The curve nearest to the mouse is named, unless the curves are too long to search.
    if (text.empty() || data.storeCurves[0].pointCount >= 10000) return text;
    // The index cannot be negative here: ValuesAtPoint returns an empty text when the mouse is on
    // no graph, and that case has already returned.
    const int group = data.curves[GraphIndexAtPoint(p)].plotGroup;
    int nearest = -1;
    double best = 0;
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        const StoreCurve& sc = data.storeCurves[c];
        if (g.plotGroup != group || g.hidden || g.digital || sc.pointCount < 0 || data.runs.runCount == 0) continue;
        const int run = std::clamp(g.cursor[0].run, 0, data.runs.runCount - 1);
        for (int i = sc.runFirst[run]; i <= std::min(sc.runLast[run], sc.pointCount); ++i) {
            const double dx = ValueToPixelDouble(g, kXAxis, data.X(c, i)) - p.x;
            const double dy = ValueToPixelDouble(g, kYAxis, data.Y(c, i)) - p.y;
            // Distances are compared in pixels, so curves with different scales compete fairly,
            // and squared, which saves the root: 3 across and 4 down count as 25. On a tie the
            // earlier curve stays.
            if (nearest < 0 || dx * dx + dy * dy < best) {
                nearest = c;
                best = dx * dx + dy * dy;
            }
        }
    }
    return nearest < 0 ? text : text + " " + data.curves[nearest].caption;
}

std::string CAPDraw::ValuesAtPoint(Point p, const char* separator) {
    if (!HasGraphs()) return {};
    int c = GraphIndexAtPoint(p);
    if (c < 0) return {};
    const GraphRecord& g = data.curves[c];
    if (!g.IsRectangular()) return {};
    double x = ob7::PixelToValue(g, kXAxis, p.x);
    double y = ob7::PixelToValue(g, kYAxis, p.y);
    if (g.digital) {
        // A digital trace tells its state at that X, from the run the cursor is on.
        const StoreCurve& sc = data.storeCurves[c];
        if (sc.pointCount < 0 || data.runs.runCount == 0) return {};
        const int run = std::clamp(g.cursor[0].run, 0, data.runs.runCount - 1);
        // y goes in as the value at the mouse's height and is replaced by the trace's own value at
        // x.
        CurveValueAtX(data, c, x, sc.runFirst[run], &y);
    }
    return FormatAxisValue(g, kXAxis, x) + separator + FormatAxisValue(g, kYAxis, y);
}

}  // namespace ob7

namespace ob7 {

// Ties the command ids to the view's methods, with update handlers that enable and check the menu
// items. Ranges such as the scroll and view commands hand their id on, so the ids within them must
// stay consecutive and in order.
void CAPDraw::RegisterCommands() {
    using platform::CommandUI;
    auto idle = [this](CommandUI& ui) { ui.Enable(HasGraphs() && !RunActive()); };
    auto withCurves = [this](CommandUI& ui) { ui.Enable(HasGraphs()); };
    RegisterGoToCommands();
    RegisterLabelCommands();
    RegisterObjectCommands();
    OnCommand(kCmdThumbNailPlot, [this](int) { ToggleThumbnail(*this); });
    OnUpdate(kCmdThumbNailPlot, [this](CommandUI& ui) {
        // An open thumbnail keeps the command enabled even without graphs, so that it can still be
        // closed.
        ui.Enable(HasGraphs() || ThumbnailWindow());
        ui.SetCheck(ThumbnailWindow() ? 1 : 0);
    });
    OnCommand(kCmdZoomIn, [this](int) { ZoomIn(); });
    OnUpdate(kCmdZoomIn, idle);
    OnCommand(kCmdZoomOut, [this](int) { ZoomOut(); });
    OnUpdate(kCmdZoomOut, idle);
    OnCommandRange(kCmdScrollLeft, kCmdScrollDown, [this](int id) { ScrollGraphs(id); });
    OnUpdateRange(kCmdScrollLeft, kCmdScrollDown, idle);
    OnCommand(kCmdRestoreLimitScales, [this](int) { RestoreLimitScales(); });
    OnUpdate(kCmdRestoreLimitScales, withCurves);
    OnCommand(kCmdAutoScale, [this](int) {
        if (viewKind >= 0) AutoScale(true);
    });
    OnUpdate(kCmdAutoScale, withCurves);
    OnCommand(kCmdNextCurve, [this](int) { SelectCurve(data.plottedCount ? (currentCurve + 1) % data.plottedCount : 0); });
    OnCommand(kCmdPreviousCurve, [this](int) {
        // Adding the count before subtracting 1 keeps the remainder from going negative: with 3
        // curves, curve 0 leads to (0 + 3 - 1) % 3 = 2.
        SelectCurve(data.plottedCount ? (currentCurve + data.plottedCount - 1) % data.plottedCount : 0);
    });
    OnCommand(kCmdNormalizeAtCursor, [this](int) { NormalizeAtCursor(); });
    OnUpdate(kCmdNormalizeAtCursor, [this](CommandUI& ui) {
        bool ok = HasGraphs() && currentCurve < data.plottedCount && !data.curves[currentCurve].digital;
        bool normalised = ok && data.curves[currentCurve].normaliseDivisor != 0;
        // A normalised curve can be switched back in any mode, while normalising needs the
        // cursors.
        ui.Enable(ok && (currentMode == kModeCursor || normalised));
        ui.SetCheck(normalised ? 1 : 0);
    });
    OnCommand(kCmdChangeFont, [this](int) {
        platform::Font font = labelFont;
        if (!platform::RunFontDialog(this, font)) return;
        labelFont = font;
        OnDocumentChanged();
        RepaintAll();
    });
    OnUpdate(kCmdChangeFont, idle);
    OnCommandRange(kCmdTagLeftCursor, kCmdTagVertical, [this](int id) { TagCursor(id); });
    OnUpdateRange(kCmdTagLeftCursor, kCmdTagVertical,
                  [this](CommandUI& ui) { ui.Enable(HasGraphs() && currentMode == kModeCursor); });
    OnCommand(kCmdDeleteAllObjects, [this](int) { objects.RemoveAnalysisObjects(viewKind < 0 ? 0 : viewKind); });
    OnUpdate(kCmdDeleteAllObjects, [this](CommandUI& ui) { ui.Enable(!objects.Objects().empty()); });
    OnCommand(kCmdSameYScales, [this](int) { ToggleSameYScales(); });
    OnUpdate(kCmdSameYScales, [this](CommandUI& ui) {
        ui.Enable();
        ui.SetCheck(data.sameYScales ? 1 : 0);
    });
    OnCommandRange(kCmdViewFirst, kCmdViewLast, [this](int id) {
        // The order must match the command ids, since the distance from kCmdViewFirst picks the
        // bit. The update handler below has the same table, and both have to change together.
        static const int bits[] = {kViewDataPoints, kViewRuler, kViewTokens, kViewHorizontalGrids,
                                   kViewVerticalGrids, kViewMinorLogGrids, kViewBaseline};
        int k = viewKind < 0 ? 0 : viewKind;
        AnalysisFlags[k] ^= bits[id - kCmdViewFirst];
        // The second option is the ruler. It and the plus marks exclude each other: turning one on
        // turns the other off, here and in the plus mark command.
        if (id == kCmdViewFirst + 1 && (AnalysisFlags[k] & kViewRuler)) AnalysisPlusMark[k] = 0;
        RepaintAll();
    });
    OnUpdateRange(kCmdViewFirst, kCmdViewLast, [this](CommandUI& ui) {
        static const int bits[] = {kViewDataPoints, kViewRuler, kViewTokens, kViewHorizontalGrids,
                                   kViewVerticalGrids, kViewMinorLogGrids, kViewBaseline};
        ui.Enable(HasGraphs() && !RunActive());
        ui.SetCheck(ViewOptions() & bits[ui.Id() - kCmdViewFirst] ? 1 : 0);
    });
    OnCommand(kCmdPlusMark, [this](int) {
        int k = viewKind < 0 ? 0 : viewKind;
        AnalysisPlusMark[k] = !AnalysisPlusMark[k];
        if (AnalysisPlusMark[k]) AnalysisFlags[k] &= ~kViewRuler;
        RepaintAll();
    });
    OnUpdate(kCmdPlusMark, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && !RunActive());
        ui.SetCheck(AnalysisPlusMark[viewKind < 0 ? 0 : viewKind] ? 1 : 0);
    });
    OnCommand(kCmdHorizontalCursor, [this](int) {
        int k = viewKind < 0 ? 0 : viewKind;
        AnalysisHorizontalCursor[k] = !AnalysisHorizontalCursor[k];
        RepaintAll();
    });
    OnUpdate(kCmdHorizontalCursor, [this, idle](CommandUI& ui) {
        idle(ui);
        ui.SetCheck(AnalysisHorizontalCursor[viewKind < 0 ? 0 : viewKind] ? 1 : 0);
    });
    // The trackers' tags come and go with the cursors: the plot is drawn again.
    OnCommand(kCmdTrackCursor, [this](int) {
        trackCursor = !trackCursor;
        if (currentMode == kModeCursor) RepaintAll();
    });
    OnCommand(kCmdTrackIntercept, [this](int) {
        trackIntercept = !trackIntercept;
        if (currentMode == kModeCursor) RepaintAll();
    });
    OnCommand(kCmdTrackMouse, [this](int) { trackMouse = !trackMouse; });
    // Builds an update handler for one of the tracker flags. The member pointer is copied into the
    // handler, which outlives this call.
    auto tracker = [this](int CAPDraw::*flag) {
        return [this, flag](CommandUI& ui) {
            ui.Enable(HasGraphs());
            ui.SetCheck(this->*flag ? 1 : 0);
        };
    };
    OnUpdate(kCmdTrackCursor, tracker(&CAPDraw::trackCursor));
    OnUpdate(kCmdTrackIntercept, tracker(&CAPDraw::trackIntercept));
    OnUpdate(kCmdTrackMouse, tracker(&CAPDraw::trackMouse));
    OnCommand(kCmdAlignCursors, [this](int) {
        alignCursors = !alignCursors;
        // Turned on: both cursors of every group go where the current curve's are.
        if (alignCursors && HasGraphs() && data.GroupCount() > 1) {
            for (int c = 0; c < 2; ++c) {
                double x = CursorPlaceValue(data, currentCurve, c);
                if (data.curves[currentCurve].cursor[c].run >= 0)
                    PlaceCursor(data, currentCurve, c, CursorPointIndex(data, currentCurve, c), &x, true);
            }
            RepaintAll();
        }
    });
    OnUpdate(kCmdAlignCursors, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && currentMode == kModeCursor && data.GroupCount() > 1);
        ui.SetCheck(alignCursors ? 1 : 0);
    });
    OnCommand(kCmdKeepSameBranch, [this](int) {
        alignZ = !alignZ;
        // Turned on: every right cursor moves onto its left cursor's branch, at its offset.
        if (alignZ && currentMode == kModeCursor && HasGraphs()) {
            for (int c = 0; c < data.plottedCount; ++c) {
                const GraphRecord& g = data.curves[c];
                if (g.cursor[0].run < 0 || g.cursor[1].run < 0) continue;
                const StoreCurve& sc = data.storeCurves[c];
                // The right cursor keeps its offset from the start of the run. If the left
                // cursor's run covers points 200 to 299, an offset of 30 gives 230, and one of 150
                // stops at 299, or earlier at the last stored point.
                int index = std::min(sc.runFirst[g.cursor[0].run] + g.cursor[1].offset,
                                     std::min(sc.runLast[g.cursor[0].run], sc.pointCount));
                PlaceCursor(data, c, 1, index, nullptr, false);
            }
            RepaintAll();
        }
    });
    OnUpdate(kCmdKeepSameBranch, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && currentMode == kModeCursor);
        ui.SetCheck(alignZ ? 1 : 0);
    });
    // Arrow keys move the left cursor, Shift+arrows the right one.
    OnCommandRange(kCursorLeft, kCursorDown, [this](int id) {
        // The direction is remembered because the point-kind commands below step again in the
        // direction used last.
        cursorDirection = id;
        StepCursor(id, 0);
    });
    OnCommandRange(764, 767, [this](int id) {
        cursorDirection = id - 4;
        StepCursor(id - 4, 1);
    });
    auto cursorKeys = [this](CommandUI& ui) { ui.Enable(HasGraphs() && !RunActive()); };
    OnUpdateRange(kCursorLeft, 767, cursorKeys);
    OnCommandRange(kCursorNextPoint, kCursorGlobalLow, [this](int id) {
        if (currentMode != kModeCursor) SetMode(kModeCursor);
        // The chosen kind stays in force for later steps, and its menu item is the one checked.
        cursorStepKind = id;
        StepCursor(cursorDirection, lastCursor);
    });
    OnUpdateRange(kCursorNextPoint, kCursorGlobalLow, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && !RunActive());
        ui.SetCheck(ui.Id() == cursorStepKind ? 1 : 0);
    });
    OnCommandRange(kCursorBottom, kCursorTop, [this](int id) {
        if (currentMode != kModeCursor) SetMode(kModeCursor);
        cursorStepKind = id;
        // These two commands pass 0 in place of a direction and leave cursorDirection alone.
        StepCursor(0, lastCursor);
    });
    OnUpdateRange(kCursorBottom, kCursorTop, cursorKeys);
    // Scale and Cursor modes need data.
    OnCommand(kModeScale, [this](int) { SetMode(kModeScale); });
    OnCommand(kModeCursor, [this](int) { SetMode(kModeCursor); });
    OnUpdate(kModeScale, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && !RunActive());
        ui.SetCheck(currentMode == kModeScale ? 1 : 0);
    });
    OnUpdate(kModeCursor, [this](CommandUI& ui) {
        ui.Enable(HasGraphs() && !RunActive());
        ui.SetCheck(currentMode == kModeCursor ? 1 : 0);
    });
}

}  // namespace ob7
