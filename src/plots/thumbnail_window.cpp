/*
 * Shows a small overview plot of another plot's current curve group and turns mouse drags in it
 * into new axis ranges for that plot. Each paint copies the source's curves and points, widens the
 * ranges to cover the data, lets the base class draw, then frames the part the source shows. Zoom
 * and pan both end in ApplyFrameRect, which maps pixels back through the scales of the last copy,
 * so a paint has to come first. One static pointer owns the window, and the view inside it holds a
 * reference to the source.
 */
#include "plots/thumbnail_window.h"

#include <algorithm>
#include <memory>

#include "platform/application.h"
#include "platform/desktop.h"
#include "plots/axis_transform.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

// Owns the single thumbnail; a null pointer means none is open. ToggleThumbnail fills it, and
// Close (by a posted call) or CloseThumbnailOf empties it.
std::unique_ptr<CThumbNailDlg>& Thumbnail() {
    static std::unique_ptr<CThumbNailDlg> open;
    return open;
}

constexpr platform::Size kThumbnailSize{320, 220};

platform::DialogTemplate ThumbnailTemplate() { return platform::DialogTemplate{24100, "", {200, 130}, {}}; }

}  // namespace

CThumbNailDraw* ThumbnailWindow() { return Thumbnail() ? &Thumbnail()->view : nullptr; }
CThumbNailDlg* ThumbnailHost() { return Thumbnail().get(); }

CThumbNailDraw::CThumbNailDraw(CAPDraw& s) : source(s) {
    drawType = kDrawThumbnail;
    viewKind = s.viewKind;
    allowTwoHeaderLines = 0;
}

// Rebuilds the copy from nothing. copied_[k] is the source index of data.curves[k], and
// ApplyFrameRect relies on that pairing to write ranges back to the right curve.
void CThumbNailDraw::CopySourceCurves() {
    data.curves.clear();
    data.storeCurves.clear();
    copied_.clear();
    const PlotData& from = source.data;
    if (!source.HasGraphs() || source.currentCurve >= from.plottedCount) return;
    const int group = from.curves[source.currentCurve].plotGroup;
    for (int c = 0; c < from.plottedCount; ++c) {
        if (from.curves[c].plotGroup != group || from.curves[c].hidden) continue;
        GraphRecord g = from.curves[c];
        // One common group number puts all the copies in the same pane.
        g.plotGroup = 1;
        data.curves.push_back(g);
        copied_.push_back(c);
    }
    data.plottedCount = static_cast<int>(data.curves.size());
    data.sameYScales = from.sameYScales;
    colours = source.colours;
    labelFont = source.labelFont;
    currentCurve = 0;
    // The points, read through the source's own store.
    data.storeCurves.assign(data.curves.size(), StoreCurve{});
    // A non-zero result ends the copy here, before any point is written to the columns.
    if (PrepareDataColumns(data.store, data.storeCurves, data.runs, std::max(from.runs.runCount, 1), false)) return;
    data.store.Reset();
    data.runs.runCount = from.runs.runCount;
    for (size_t k = 0; k < copied_.size(); ++k) {
        const StoreCurve& sc = from.storeCurves[copied_[k]];
        StoreCurve& own = data.storeCurves[k];
        // The bound is inclusive: a pointCount of 4 copies the five entries 0 to 4.
        for (int i = 0; i <= sc.pointCount; ++i) {
            data.store.SetPointValue(own.columns[0], i, source.data.store.GetPointValue(sc.columns[0], i));
            data.store.SetPointValue(own.columns[1], i, source.data.store.GetPointValue(sc.columns[1], i));
        }
        own.pointCount = sc.pointCount;
        for (int r = 0; r < from.runs.runCount; ++r) own.runFirst[r] = sc.runFirst[r], own.runLast[r] = sc.runLast[r];
    }
    // Ranges over the data of all copies, ten source pixels wider on each side.
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    // Curves may have different scales, so their extents are compared in source pixels, the one
    // unit they share. Taking both min and max of a and b covers reversed axes and the downward
    // pixel Y.
    for (int c : copied_) {
        const GraphRecord& g = from.curves[c];
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            const double a = ValueToPixelDouble(g, axis, g.axis[axis].dataMin), b = ValueToPixelDouble(g, axis, g.axis[axis].dataMax);
            low[axis] = std::min(low[axis], std::min(a, b));
            high[axis] = std::max(high[axis], std::max(a, b));
        }
    }
    for (size_t k = 0; k < copied_.size(); ++k) {
        const GraphRecord& g = from.curves[copied_[k]];
        GraphRecord& own = data.curves[k];
        // Digital copies keep the scale they were copied with.
        if (g.digital) continue;
        // The common pixel span goes back through each curve's own source scale, so the curves
        // keep their relative positions. With X extents at pixels 40 and 540, min is the value at
        // pixel 30 and max the value at 550. For Y the larger pixel gives the minimum.
        own.axis[kXAxis].min = ob7::PixelToValue(g, kXAxis, low[kXAxis] - 10);
        own.axis[kXAxis].max = ob7::PixelToValue(g, kXAxis, high[kXAxis] + 10);
        own.axis[kYAxis].min = ob7::PixelToValue(g, kYAxis, high[kYAxis] + 10);
        own.axis[kYAxis].max = ob7::PixelToValue(g, kYAxis, low[kYAxis] - 10);
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            AxisScaleRecord& a = own.axis[axis];
            if (a.min > a.max) std::swap(a.min, a.max);
            // The copied grid steps belong to the source's range, so they are cleared before the
            // scale is updated for the wider one.
            a.gridStep = a.minorStep = 0;
            UpdateAxisScale(own, axis);
        }
    }
}

// Left and right come from the first copy's X scale, top and bottom from the last copy that is not
// digital. With digital copies alone the frame spans the full client height. The swaps keep the
// rectangle upright when a source axis is reversed.
Rect CThumbNailDraw::GetFrameRect() {
    if (data.plottedCount == 0) return Rect{};
    const GraphRecord& c = source.data.curves[source.currentCurve];
    const GraphRecord& first = data.curves[0];
    Rect r{ValueToPixelInt(first, kXAxis, c.axis[kXAxis].min), 0, ValueToPixelInt(first, kXAxis, c.axis[kXAxis].max),
           ClientRect().Height()};
    for (int k = data.plottedCount - 1; k >= 0; --k) {
        if (data.curves[k].digital) continue;
        r.top = ValueToPixelInt(data.curves[k], kYAxis, c.axis[kYAxis].max);
        r.bottom = ValueToPixelInt(data.curves[k], kYAxis, c.axis[kYAxis].min);
        break;
    }
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

// The copy must precede the base painting, which draws from data, and the frame comes last so that
// it lies over the curves. The null brush leaves them visible inside it.
void CThumbNailDraw::PaintContents(CDrawContext& context) {
    CopySourceCurves();
    CAPDraw::PaintContents(context);
    if (data.plottedCount == 0) return;
    platform::DrawContext& dc = *context.Dc();
    dc.ResetClip();
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.SetBrush(platform::Brush::Null());
    dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, colours.axis), 1));
    dc.Rectangle(GetFrameRect());
}

// The first point supplies the minimum of both axes and the second the maximum; with keepSpans the
// second is ignored and the old span is added instead. An axis running from 2 to 5 whose new
// minimum is 3 becomes 3 to 6.
void CThumbNailDraw::ApplyFrameRect(Point p, Point q, bool keepSpans) {
    PlotData& to = source.data;
    if (data.plottedCount == 0 || source.currentCurve >= to.plottedCount) return;
    source.BeginScaleUndo();
    // The source may have lost curves since the last paint, so the copied indices are checked
    // again.
    for (size_t k = 0; k < copied_.size() && copied_[k] < to.plottedCount; ++k) {
        GraphRecord& s = to.curves[copied_[k]];
        const GraphRecord& copy = data.curves[k];
        // Digital curves take only the new X range.
        const int lastAxis = s.digital ? kXAxis : kYAxis;
        for (int axis = kXAxis; axis <= lastAxis; ++axis) {
            AxisScaleRecord& a = s.axis[axis];
            const double oldMin = a.min, oldMax = a.max;
            double newMin = ob7::PixelToValue(copy, axis, axis == kXAxis ? p.x : p.y);
            double newMax = keepSpans ? newMin + (oldMax - oldMin) : ob7::PixelToValue(copy, axis, axis == kXAxis ? q.x : q.y);
            // Each axis keeps its orientation.
            if ((oldMin > oldMax) != (newMin > newMax)) std::swap(newMin, newMax);
            if (SetAxisRange(s, axis, newMin, newMax)) UpdateAxisScale(s, axis);
        }
    }
    source.RepaintAll();
    Invalidate();
}

void CThumbNailDraw::ZoomToRectangle(int, Point corner, Point other) {
    // The rectangle's top-left corner gives the low X and the high Y.
    ApplyFrameRect(Point{std::min(corner.x, other.x), std::max(corner.y, other.y)},
                   Point{std::max(corner.x, other.x), std::min(corner.y, other.y)}, false);
}

// Shifts the frame's lower left corner by the drag. With left 60 and bottom 150, a drag from (100,
// 100) to (130, 90) gives (90, 140).
void CThumbNailDraw::PanByDrag(Point from, Point to) {
    const Rect r = GetFrameRect();
    ApplyFrameRect(Point{r.left + to.x - from.x, r.bottom + to.y - from.y}, Point{}, true);
}

CThumbNailDlg::CThumbNailDlg(CAPDraw& source) : CDialog2(ThumbnailTemplate()), view(source) {}

bool CThumbNailDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    view.Create(this, ClientRect());
    view.SetMode(kModeScale);  // a press in the thumbnail starts a zoom box
    return true;
}

void CThumbNailDlg::OnSize(int width, int height) {
    // A size message can arrive before OnInitDialog has created the view.
    if (view.IsCreated()) view.Move(Rect{0, 0, width, height});
}

void CThumbNailDlg::Close() {
    // The place must be read while the window still exists.
    view.source.thumbnailRect = WindowRect();
    Destroy();
    // The object goes once its own handler has returned.
    if (platform::Application* app = platform::Application::Instance())
        app->Post([] { Thumbnail().reset(); });
}

void ToggleThumbnail(CAPDraw& source) {
    if (CThumbNailDlg* open = ThumbnailHost()) {
        // A host that is closed but still waiting for its posted release does nothing here. An
        // open thumbnail is closed whichever plot it belongs to.
        if (open->IsCreated()) open->Close();
        return;
    }
    auto host = std::make_unique<CThumbNailDlg>(source);
    if (!host->CreateModeless(nullptr)) return;
    Rect place = source.thumbnailRect;
    if (place.Width() <= 0) {
        // First opened: at the top right of the screen's work area.
        const Rect work = platform::desktop::WorkArea();
        // A work area from (0, 0) to (1920, 1040) gives a window from (1600, 0) to (1920, 220).
        place = Rect{work.right - kThumbnailSize.cx, work.top, work.right, work.top + kThumbnailSize.cy};
    }
    host->Move(place);
    host->view.Move(host->ClientRect());
    host->SetText(source.data.curves[source.currentCurve].caption);
    host->view.Invalidate();
    // Stored last, so a failed creation leaves no thumbnail behind and RefreshThumbnail ignores
    // the window until it is complete.
    Thumbnail() = std::move(host);
}

void RefreshThumbnail(const CAPDraw& source) {
    CThumbNailDlg* open = ThumbnailHost();
    if (!open || &open->view.source != &source || !open->IsCreated()) return;
    open->SetText(source.currentCurve < source.data.plottedCount ? source.data.curves[source.currentCurve].caption : "");
    open->view.Invalidate();
}

// Must run while the source is still alive, because the view refers to it. The object is released
// at once instead of through a posted call, and the window's place is not saved.
void CloseThumbnailOf(const CAPDraw& source) {
    if (ThumbnailHost() && &ThumbnailHost()->view.source == &source) {
        if (ThumbnailHost()->IsCreated()) ThumbnailHost()->Destroy();
        Thumbnail().reset();
    }
}

}  // namespace ob7
