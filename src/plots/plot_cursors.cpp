// The data cursors of the plot views: moving them (erase, set, draw), drawing them in
// XOR so that a second drawing takes them away, and the steps of the arrow keys and the
// cursor functions.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plots/axis_transform.h"
#include "plots/data_cursors.h"
#include "plots/plot_view.h"
#include "platform/desktop.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/line_styles.h"

namespace ob7 {

using platform::Point;

// A digital curve takes its y from the stored sample, not from the cursor's y value, so that the
// cursor stands on the level drawn. A negative run means the cursor is not placed, and then the
// plain conversion is returned.
Point CAPDraw::CursorPixel(int curve, int cursor) {
    const GraphRecord& g = data.curves[curve];
    Point p{ValueToPixelInt(g, kXAxis, g.cursor[cursor].x), ValueToPixelInt(g, kYAxis, g.cursor[cursor].y)};
    if (g.digital && g.cursor[cursor].run >= 0) {
        // The stored state at the cursor's point decides the level.
        p.y = DigitalValueToPixel(g, DigitalStateOf(data.Y(curve, CursorPointIndex(data, curve, cursor))), -1);
    }
    return p;
}

void CAPDraw::PlaceAllCursors() { ob7::PlaceAllCursors(data); }

int CAPDraw::SetCursorPosition(int curve, int cursor, int index, const double* value) {
    int last = PlaceCursor(data, curve, cursor, index, value, alignCursors != 0);
    return last;
}

// The old cursors are drawn a second time in XOR, which takes them off, then the position changes
// and they are drawn at the new place. The erasing must come before SetCursorPosition, since the
// old pixels can't be worked out afterwards. Without a created window the data still changes, but
// nothing is drawn.
void CAPDraw::MoveCursor(int curve, int cursor, int index, const double* value) {
    if (curve < 0 || curve >= data.plottedCount) return;
    // Aligned cursors can move in other groups too, so -1 stands for all groups.
    int group = alignCursors ? -1 : data.curves[curve].plotGroup;
    std::unique_ptr<platform::DrawContext> dc = IsCreated() ? GetDC() : nullptr;
    CDrawContext context(dc.get());
    if (dc) DrawCursors(context, 0, group);
    const int runs[2] = {data.curves[currentCurve].cursor[0].run, data.curves[currentCurve].cursor[1].run};
    SetCursorPosition(curve, cursor, index, value);
    // A cursor that changed branch takes the branch colour along: the plot is drawn anew.
    const CursorRecord* now = data.curves[currentCurve].cursor;
    if (dc && BranchColoursShown() && (now[0].run != runs[0] || now[1].run != runs[1])) {
        // The early return skips the assignment at the end, so it is made here. The screen context
        // is released before RepaintAll paints.
        lastCursor = cursor;
        dc.reset();
        RepaintAll();
        return;
    }
    if (dc) {
        DrawCursors(context, 1, group);
        if (group < 0) {
            for (int g = 1; g <= data.GroupCount(); ++g) DrawReadouts(context, g);
        } else {
            DrawReadouts(context, group);
        }
    }
    lastCursor = cursor;
}

void CAPDraw::DrawCursors(CDrawContext& context, int draw, int group) {
    if (currentMode != kModeCursor || !context.Dc()) return;
    // A group's cursors stand on its first shown curve: a hidden first curve leaves them
    // to the next.
    for (int g = 1; g <= data.GroupCount(); ++g) {
        if (group >= 0 && !alignCursors && g != group) continue;
        const int c = data.FirstShownCurve(g);
        if (c >= 0) DrawGraphCursors(context, c);
    }
}

// Both drawing and erasing go through here, so position, current curve and plot size must be the
// same in the two calls, or XOR leaves remains.
void CAPDraw::DrawGraphCursors(CDrawContext& context, int curve) {
    platform::DrawContext& dc = *context.Dc();
    // The cursors of the current curve's group follow the current curve.
    if (currentCurve < data.plottedCount && data.curves[currentCurve].plotGroup == data.curves[curve].plotGroup)
        curve = currentCurve;
    const GraphRecord& g = data.curves[curve];
    if (data.storeCurves[curve].pointCount < 0) return;
    bool printing = dc.Kind() == platform::DeviceKind::Printer || dc.Kind() == platform::DeviceKind::Picture;
    bool selectedGroup = data.curves[currentCurve].plotGroup == g.plotGroup;
    // Tags on the screen go first (they hold the picture under them, cursor lines
    // included); a call that took tags away is an erasing one and draws none again.
    bool erasing = selectedGroup && !printing && EraseCursorTags(context);
    dc.Save();
    // Smoothing is off so that both XOR drawings touch the same pixels in the same way; paper and
    // pictures get the lines once, by plain copying.
    dc.SetSmoothing(false);
    dc.SetRasterOp(printing ? platform::RasterOp::Copy : platform::RasterOp::Xor);
    platform::Color colour = GetColourFromSlot(context, printing ? 0 : 15);
    // The box size follows the shorter plot side: 600 by 360 gives 3, so cursor 0 has a box from
    // p.x - 5 to p.x + 6 and cursor 1 one from p.x - 4 to p.x + 5. Two equal XOR outlines on the
    // same point would cancel; different sizes keep both visible.
    int b = printing ? 3 : std::min(g.plotWidth, g.plotHeight) / 120;
    bool horizontal = AnalysisHorizontalCursor[viewKind < 0 ? 0 : viewKind] != 0;
    for (int c = 0; c < 2; ++c) {
        if (g.cursor[c].run < 0) continue;
        Point p = CursorPixel(curve, c);
        dc.SetPen(platform::Pen{c == 0 ? platform::PenStyle::Dot : platform::PenStyle::Dash, 1, colour});
        if (!g.IsRectangular()) {
            DrawChartCursor(context, curve, c, p, horizontal && curve == currentCurve);
        } else if (p.x >= g.plot.left && p.x <= g.plot.right) {
            dc.MoveTo({p.x, g.plot.top});
            dc.LineTo({p.x, g.plot.bottom + 1});
        }
        if (horizontal && g.IsRectangular() && curve == currentCurve && p.y >= g.plot.top && p.y <= g.plot.bottom) {
            dc.MoveTo({g.plot.left, p.y});
            dc.LineTo({g.plot.right + 1, p.y});
        }
        if (curve == currentCurve) {
            int margin = c == 0 ? b : b - 1;
            int half = c == 0 ? b + 1 : b;
            if (HitTestGraph(curve, p, margin)) {
                dc.SetPen(platform::Pen::Solid(colour));
                dc.SetBrush(platform::Brush::Null());
                dc.Rectangle(platform::Rect{p.x - half - 1, p.y - half - 1, p.x + half + 2, p.y + half + 2});
            }
        }
    }
    dc.Restore();
    // An erasing pass ends here; the next pass finds no tag shown and draws them at the new place.
    if (erasing || !selectedGroup) return;
    for (CursorMarker& m : markers) {
        if (g.cursor[m.cursor].run < 0) continue;
        if ((m.kind < 2 && trackIntercept) || (m.kind == 2 && trackCursor)) DrawCursorMarker(context, m);
    }
}

bool CAPDraw::EraseCursorTags(CDrawContext& context) {
    bool any = false;
    for (CursorMarker& m : markers)
        if (m.shown) {
            DrawCursorMarker(context, m);
            any = true;
        }
    return any;
}

// Works as a switch: a shown tag gives way to the pixels saved under it, while a hidden one is
// laid out, its background saved and the tag drawn.
void CAPDraw::DrawCursorMarker(CDrawContext& context, CursorMarker& m) {
    platform::DrawContext& dc = *context.Dc();
    bool screen = dc.Kind() == platform::DeviceKind::Display || dc.Kind() == platform::DeviceKind::Memory;
    if (m.shown) {
        dc.Save();
        dc.SetRasterOp(platform::RasterOp::Copy);
        dc.ResetClip();
        dc.BitBlt({m.rect.left, m.rect.top}, m.saved, platform::Rect{0, 0, m.rect.Width(), m.rect.Height()});
        dc.Restore();
        m.shown = false;
        return;
    }
    const GraphRecord& g = data.curves[currentCurve];
    Point p = CursorPixel(currentCurve, m.cursor);
    Point anchor;
    std::string text;
    switch (m.kind) {
    case 0:
        anchor = {p.x + 1, g.plot.bottom - 1};
        text = FormatAxisValue(g, kXAxis, g.cursor[m.cursor].x);
        break;
    case 1:
        anchor = {g.plot.left + 1, p.y + 1};
        text = FormatAxisValue(g, kYAxis, g.cursor[m.cursor].y);
        break;
    default:
        anchor = {p.x + 1, p.y + 1};
        text = FormatAxisValue(g, kXAxis, g.cursor[m.cursor].x) + "," + FormatAxisValue(g, kYAxis, g.cursor[m.cursor].y);
        break;
    }
    dc.Save();
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.SetSmoothing(true);
    dc.ResetClip();
    // On screen a tag is read like the desktop's own texts: its line never lower than
    // theirs, whatever the face.
    platform::Font font = tagFont;
    const int least = platform::desktop::SystemFontHeight();
    if (screen && font.height == 0) font.height = least;
    dc.SetFont(font);
    // The font grows one unit at a time, keeping the sign of its height, until the measured line
    // is as high as the desktop's. The step limit ends the loop for a font whose metrics do not
    // follow the requested height.
    for (int step = 0; screen && dc.GetTextMetrics().height < least && step < 4 * least; ++step) {
        font.height += font.height < 0 ? -1 : 1;
        dc.SetFont(font);
    }
    platform::Size extent = dc.TextExtent(text);
    // The text gets 3 pixels at the sides and 1 above and below. A text of 40 by 14 at (100, 200)
    // gives x 97 to 143 and y 199 to 215; the shift lifts it to 183 to 199, and the point tag also
    // moves 46 left, to 51 to 97.
    platform::Rect box{anchor.x - 3, anchor.y - 1, anchor.x + extent.cx + 3, anchor.y + extent.cy + 1};
    auto shift = [&](int dx, int dy) { box.left += dx, box.right += dx, box.top += dy, box.bottom += dy; };
    // Above the anchor; the point tag also left of it.
    shift(m.kind == 2 ? -box.Width() : 0, -box.Height());
    // Kept inside the plot.
    if (box.top < g.plot.top) shift(0, g.plot.top - box.top);
    // The later test wins: a box taller than the plot ends at the bottom edge, and one wider than
    // the plot at the right edge.
    if (box.bottom > g.plot.bottom + 1) shift(0, g.plot.bottom + 1 - box.bottom);
    if (box.left < g.plot.left) shift(g.plot.left - box.left, 0);
    if (box.right > g.plot.right + 1) shift(g.plot.right + 1 - box.right, 0);
    m.rect = box;
    if (screen) {
        // The background must be copied before the frame and fill cover it.
        m.saved = platform::Image(box.Width(), box.Height());
        for (int y = 0; y < box.Height(); ++y)
            for (int x = 0; x < box.Width(); ++x) m.saved.SetPixel(x, y, dc.GetPixel({box.left + x, box.top + y}));
        m.shown = true;
    }
    dc.FrameRect(box, platform::Brush::Solid(GetColourFromSlot(context, tagFrameColour)));
    dc.FillRect(platform::Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
                platform::Brush::Solid(GetColourFromSlot(context, tagFillColour)));
    dc.SetTextColor(GetColourFromSlot(context, tagFrameColour));
    dc.SetBkOpaque(false);
    platform::Rect inner = box;
    dc.DrawText(text, inner, platform::kDtCenter | platform::kDtVCenter | platform::kDtSingleLine | platform::kDtNoPrefix);
    dc.Restore();
}

// The left button, both or none move cursor 0; the right button alone moves cursor 1. Points off
// the current curve's graph are ignored, and so are charts without rectangular axes.
void CAPDraw::MoveCursorToPoint(int buttons, Point p) {
    if (GraphIndexAtPoint(p) != currentCurve || currentCurve >= data.plottedCount) return;
    int cursor = (buttons & platform::kLeftButton) || !(buttons & platform::kRightButton) ? 0 : 1;
    GraphRecord& g = data.curves[currentCurve];
    if (!g.IsRectangular()) return;
    double x = ob7::PixelToValue(g, kXAxis, p.x);
    int run = g.cursor[cursor].run < 0 ? 0 : g.cursor[cursor].run;
    GoToValue(currentCurve, x, cursor, 0, g.cursor[cursor].offset, run);
}

// FindValueCrossing can write the place it found into x, and MoveCursor gets that x along with the
// index. A negative index means nothing was found: the cursor stays where it is.
bool CAPDraw::GoToValue(int curve, double value, int cursor, int column, int offset, int run) {
    double x = value;
    int i = FindValueCrossing(data, curve, value, column, std::max(offset, 0), run, &x);
    if (i < 0) return false;
    MoveCursor(curve, cursor, i, &x);
    return true;
}

void CAPDraw::StepCursor(int direction, int cursor) {
    if (currentMode != kModeCursor || !HasGraphs()) return;
    auto step = [this](int direction, int cursor, int kind) {
        int g = currentCurve;
        GraphRecord& gr = data.curves[g];
        if (kind == kCursorTop || kind == kCursorBottom) {
            double x0 = CursorPlaceValue(data, g, cursor);
            int bestRun = -1, bestIndex = 0;
            double best = 0;
            // Compares the runs at the cursor's x. The first run is taken whatever its value, and
            // the strict comparison leaves a tie with the earlier run.
            for (int r = 0; r < data.runs.runCount; ++r) {
                double y;
                int index = CurveValueAtX(data, g, x0, data.storeCurves[g].runFirst[r], &y);
                if (bestRun < 0 || (kind == kCursorTop ? y > best : y < best)) bestRun = r, best = y, bestIndex = index;
            }
            if (bestRun < 0) return;
            int first = data.storeCurves[g].runFirst[bestRun];
            // The search starts up to 5 points before the match, counted from the run's first
            // point: with first at 200, index 250 gives 45 and index 203 gives 0, so it can't
            // reach into the run before.
            GoToValue(g, x0, cursor, 0, std::max(bestIndex - 5, first) - first, bestRun);
            return;
        }
        if (kind == kCursorNextInterpolated) {
            double x0 = CursorPlaceValue(data, g, cursor);
            int r = std::max(gr.cursor[cursor].run, 0);
            int runs = std::max(data.runs.runCount, 1);
            // Up and down wrap round: with 3 runs, up from 2 leads to 0 and down from 0 to 2.
            if (direction == kCursorUp) r = (r + 1) % runs;
            if (direction == kCursorDown) r = (r - 1 + runs) % runs;
            const AxisScaleRecord& a = gr.axis[kXAxis];
            double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
            double x1 = x0;
            if (a.linear) {
                // The step is a hundredth of a power of ten. A span of 50 has log 1.7, rounded up
                // to 2, so s is 1: 12.4 snaps to 12, and a step right gives 13. A span of 0.03 has
                // log -1.5, rounded down to -2, so s is 0.0001.
                double k = std::log10(hi - lo);
                k = k > 0 ? std::ceil(k) : std::floor(k);
                double s = std::pow(10.0, k) * 0.01;
                x1 = s * std::round(x0 / s);
                if (direction == kCursorLeft) x1 -= s;
                if (direction == kCursorRight) x1 += s;
            } else {
                bool minor = ViewOptions() & kViewMinorLogGrids;
                // The walk goes up the marks from the low end. c holds the last stop below the
                // cursor, -1 for none, and previous is -1 at the first mark. The slightly raised
                // limit lets the top mark through despite rounding in the sums.
                double limit = hi * 1.000001, c = -1, w = DecadeFloor(lo), previous = -1;
                bool found = false, takeNext = false;
                for (int guard = 0; w <= limit && guard < 10000; ++guard, previous = w, w += DecadeFloor(w)) {
                    double decade = DecadeFloor(w);
                    bool stop = minor || previous < 0 ||
                                std::fabs(decade - DecadeFloor(previous)) > 1e-6 * std::max(decade, DecadeFloor(previous)) ||
                                w + decade > limit;
                    if (!stop) continue;
                    // With stops at 1, 10 and 100, left from 30 gives 10 and right gives 100. From
                    // exactly 10, left gives 1, while right sets takeNext and takes 100 at the
                    // next stop.
                    if (takeNext) {
                        x1 = w, found = true;
                        break;
                    }
                    if (w < x0) {
                        c = w;
                        continue;
                    }
                    if (direction == kCursorLeft) x1 = c < 0 ? w : c, found = true;
                    else if (direction == kCursorRight && !(w > x0)) takeNext = true;
                    else x1 = w, found = true;
                    if (found) break;
                }
                if (!found) x1 = x0;
            }
            GoToValue(g, x1, cursor, 0, gr.cursor[cursor].offset, r);
            return;
        }
        int n = FindNextCursorPoint(data, CursorPointIndex(data, g, cursor), direction, g, kind);
        if (n < 0) return;
        MoveCursor(g, cursor, n, nullptr);
    };
    bool vertical = direction == kCursorUp || direction == kCursorDown || direction == 0;
    // With alignZ a vertical step also moves the other cursor, by points; the top and bottom
    // searches leave it alone.
    if (alignZ && vertical && cursorStepKind != kCursorTop && cursorStepKind != kCursorBottom)
        step(direction, 1 - cursor, kCursorNextPoint);
    step(direction, cursor, cursorStepKind);
    // Moving the other cursor sets lastCursor to it, and the second step can end without a move,
    // so the cursor asked for is noted again.
    lastCursor = cursor;
}

}  // namespace ob7
