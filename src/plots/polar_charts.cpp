/*
 * Lays out and draws polar and Smith charts: grid, curves and cursors. SetChartTransform fits the
 * circle into the pane and stores centre, radius and axis scales in the graph record; the drawing
 * methods read them from there, so it has to run first. ShowValuesForChart is called after the
 * chart kind has changed: it refills the displayed columns and zeroes the rim magnitude, which
 * marks the old transform as stale. Curve points are reflection values or complex parts mapped
 * linearly to pixels, and the Smith grid and cursor turn impedances into circles in that same
 * plane.
 */
#include "plots/polar_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "expression/complex_math.h"
#include "foundation/numbers.h"
#include "plots/axis_transform.h"
#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

namespace {

// Radians in one degree.
constexpr double kDegree = 0.017453292519943295;

// Cuts toward zero, so -2.7 becomes -2. The value must fit an int; ReactanceArc uses ClampToInt
// where it may not.
int Trunc(double v) { return static_cast<int>(v); }

// Six significant digits at most, then tidied by TrimNumberText.
std::string TrimmedNumber(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return TrimNumberText(text);
}

// Value columns 6 and 7 hold the real and imaginary parts of an AC curve's Y; a view
// without them keeps the same parts as the curve's X and Y.
int RealColumn(const StoreCurve& sc) { return sc.columns[6] ? sc.columns[6] : sc.columns[0]; }
// Column number 0 means that the view has no such column.
int ImaginaryColumn(const StoreCurve& sc) { return sc.columns[7] ? sc.columns[7] : sc.columns[1]; }

}  // namespace

// The radius is cut to whole pixels first, so the circle stays symmetrical about its centre:
// centre (100, 80) with radius 50.5 gives 50, 30, 150, 130.
Rect ChartCircleRect(const GraphRecord& g) {
    const int r = Trunc(g.radius);
    return Rect{g.centre.x - r, g.centre.y - r, g.centre.x + r, g.centre.y + r};
}

// The circle of constant normalised resistance r has radius R/(r+1) and always touches the chart's
// right end. With R = 100 and r = 1 its centre lies 50 right of the chart's centre and its radius
// is 50; r = 0 gives the rim itself.
Rect ResistanceCircle(const GraphRecord& g, double r) {
    const double R = g.radius;
    const double x = g.centre.x + Trunc(R * r / (r + 1));
    const double d = R / (r + 1);
    return Rect{Trunc(x - d), Trunc(g.centre.y - d), Trunc(x + d), Trunc(g.centre.y + d)};
}

ReactanceArcShape ReactanceArc(const GraphRecord& g, double x) {
    // The arc belongs to a circle of radius R/|x|, so x must not be 0. Small reactances give very
    // large circles, which is why the coordinates go through ClampToInt.
    const double R = g.radius, h = R / std::fabs(x);
    const int cx = g.centre.x, cy = g.centre.y;
    ReactanceArcShape a;
    // The circle touches the real axis at the chart's right end and lies above it for a
    // positive reactance.
    a.rect = x >= 0 ? Rect{cx + ClampToInt(R - h), cy - ClampToInt(2 * h), cx + ClampToInt(R + h), cy}
                    : Rect{cx + ClampToInt(R - h), cy, cx + ClampToInt(R + h), cy + ClampToInt(2 * h)};
    const double s = x >= 0 ? -1 : 1;
    const double ax = cx + R, ay = cy + s * h;
    // Walks the rim from left to right, on the half the arc lies in, to the first point no farther
    // than h from the arc's centre. Small reactances cross near the left end, where the rim is
    // steep, so the step shrinks with x. For x = 1 and R = 100, h is 100 and the walk stops at
    // about the top of the chart.
    for (double e = cx - R; e < cx + R; e += 0.25 * std::fabs(x)) {
        const Point p{Trunc(e), ClampToInt(cy + s * std::sqrt(std::fabs(R * R - (e - cx) * (e - cx))))};
        if (ClampToInt(std::hypot(p.x - ax, p.y - ay)) <= h) {
            a.crossing = p;
            break;
        }
    }
    const Point rim{cx + Trunc(R), cy};
    // The ends are ordered so that going counterclockwise from start to end follows the part
    // inside the chart. Swapping them would select the rest of the circle.
    a.start = x >= 0 ? a.crossing : rim;
    a.end = x >= 0 ? rim : a.crossing;
    return a;
}

void SetChartTransform(GraphRecord& g, double rim) {
    // Written as a negation so that NaN is replaced too, along with zero and negative values.
    if (!(rim > 0)) rim = 1;
    g.centre = Point{(g.plot.left + g.plot.right) / 2, (g.plot.top + g.plot.bottom) / 2};
    // The shorter side decides, so the whole circle fits: a pane of 300 by 200 gives a radius of
    // 100.
    g.radius = std::min(g.plot.Width(), g.plot.Height()) / 2.0;
    g.rimMagnitude = rim;
    for (int axis = kXAxis; axis <= kYAxis; ++axis) {
        AxisScaleRecord& a = g.axis[axis];
        a.linear = 1;
        a.min = -rim, a.max = rim, a.span = 2 * rim;
        // Both axes share one scale, which keeps the circle round; Y is negated because pixels
        // count downwards. With radius 100 and rim 2 the scales are 50 and -50.
        a.pixelScale = (axis == kXAxis ? 1 : -1) * g.radius / rim;
        a.pixelOffset = axis == kXAxis ? g.centre.x : g.centre.y;
    }
}

void ShowValuesForChart(PlotData& data, int curve) {
    GraphRecord& g = data.curves[curve];
    const StoreCurve& sc = data.storeCurves[curve];
    // Columns 0 and 1 are the ones displayed. Without them, or without the separate real part in
    // column 6, there is nothing to swap and the curve is left alone.
    if (!sc.columns[6] || !sc.columns[0] || !sc.columns[1]) return;
    const bool chart = !g.IsRectangular();
    // Reversed limits, so the first value replaces both. With no points they stay reversed, and
    // the range check further down then skips the axis.
    for (AxisScaleRecord& a : g.axis) a.dataMax = -1e200, a.dataMin = 1e200;
    for (int i = 0; i <= sc.pointCount; ++i) {
        // Columns 6 and 7 are copied in for a chart, and 3 and 4 bring the rectangular values
        // back. The sources are never written, so switching to and fro loses nothing.
        const double x = data.store.GetPointValue(sc.columns[chart ? 6 : 3], i);
        const double y = data.store.GetPointValue(sc.columns[chart ? 7 : 4], i);
        data.store.SetPointValue(sc.columns[0], i, x);
        data.store.SetPointValue(sc.columns[1], i, y);
        g.axis[kXAxis].dataMax = std::max(g.axis[kXAxis].dataMax, x), g.axis[kXAxis].dataMin = std::min(g.axis[kXAxis].dataMin, x);
        g.axis[kYAxis].dataMax = std::max(g.axis[kYAxis].dataMax, y), g.axis[kYAxis].dataMin = std::min(g.axis[kYAxis].dataMin, y);
    }
    // The cursors stay on their points and show what those points now hold.
    for (CursorRecord& c : g.cursor) {
        // A cursor whose run does not exist for this curve is left as it is.
        if (c.run < 0 || c.run >= static_cast<int>(sc.runFirst.size())) continue;
        // A cursor's offset counts from the start of its run, and the sum is held to the last
        // stored point.
        const int i = std::min(sc.runFirst[c.run] + c.offset, sc.pointCount);
        c.x = data.store.GetPointValue(sc.columns[0], i);
        c.y = data.store.GetPointValue(sc.columns[1], i);
        c.sweep = data.store.GetPointValue(sc.columns[3], i);
    }
    // Real and imaginary parts can be negative, which a log axis cannot show.
    if (chart) g.axis[kXAxis].linear = g.axis[kYAxis].linear = 1;
    // Back on rectangular axes the curve shows all its points.
    for (int axis = kXAxis; axis <= kYAxis && !chart; ++axis)
        if (g.axis[axis].dataMin < g.axis[axis].dataMax) SetAxisRange(g, axis, g.axis[axis].dataMin, g.axis[axis].dataMax);
    // Zero makes PolarRimMagnitude measure the points again and keeps DrawChartCurve from drawing
    // a Smith curve until SetChartTransform has set the scales.
    g.rimMagnitude = 0;
    UpdateAxisScale(g, kXAxis);
    UpdateAxisScale(g, kYAxis);
}

std::string ReflectionText(const GraphRecord& g, double re, double im) {
    // A negative imaginary part brings its own sign, so a plus is added only otherwise. Both parts
    // use the Y axis format.
    return FormatAxisValue(g, kYAxis, re) + (im >= 0 ? "+" : "") + FormatAxisValue(g, kYAxis, im) + "j";
}

// Takes a reflection value and shows the impedance it stands for, in the same form as
// ReflectionText.
std::string ImpedanceText(const GraphRecord& g, double re, double im) {
    ComplexValue z;
    ComplexGammaToZ(z, ComplexValue{re, im});
    return ReflectionText(g, z.re, z.im);
}

std::string MagnitudeAngleText(const GraphRecord& g, double re, double im) {
    char degrees[32];
    // The factor turns radians into degrees. The angle lies between -180 and 180, so 0 - 1j reads
    // -90.
    std::snprintf(degrees, sizeof degrees, "%.4g", std::atan2(im, re) * 57.29577951308232);
    return FormatAxisValue(g, kYAxis, std::hypot(re, im)) + " " + degrees + "\u00b0";
}

void DrawChartLabel(platform::DrawContext& dc, int x, int y, int lineHeight, const std::string& text, int placement) {
    const int width = dc.TextExtent(text).cx;
    // Placement is a pair of bits: 2 puts the text to the right of x instead of the left, 8 below
    // y instead of above. 10 is thus lower right and 0 upper left.
    Rect r{placement & 2 ? x : x - width, placement & 8 ? y : y - lineHeight, 0, 0};
    r.right = r.left + width, r.bottom = r.top + lineHeight;
    dc.DrawText(text, r, platform::kDtSingleLine | platform::kDtNoClip | platform::kDtNoPrefix);
}

// ---- the view's side -----------------------------------------------------------------------

double CAPDraw::PolarRimMagnitude(int curve) {
    const GraphRecord& g = data.curves[curve];
    if (g.chartKind != kChartPolar) return 1;
    // Between runs the stored rim is reused, so the scale holds still. During a run it is measured
    // again as points arrive.
    if (!data.runActive && g.rimMagnitude > 0) return g.rimMagnitude;
    const StoreCurve& sc = data.storeCurves[curve];
    double largest = 0;
    for (int i = 0; i <= sc.pointCount; ++i)
        largest = std::max(largest, std::hypot(GetPointValue(RealColumn(sc), i), GetPointValue(ImaginaryColumn(sc), i)));
    // An empty or all-zero curve gets 1, so that the scale never divides by zero.
    return largest > 0 ? largest : 1;
}

// The clip stays in the draw context until it is reset or an earlier state is restored.
void CAPDraw::SelectChartClip(CDrawContext& context, int curve) {
    const Rect r = ChartCircleRect(data.curves[curve]);
    // A region leaves out its right and bottom edges, so one pixel is added to keep the rim
    // inside.
    context.Dc()->SetClip(platform::Region::FromEllipse(Rect{r.left, r.top, r.right + 1, r.bottom + 1}));
}

void CAPDraw::FillChartSurround(CDrawContext& context, int curve, const Rect& circle) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[curve];
    // Done just for the first curve of a group, because a later fill would cover what was already
    // drawn in the shared pane.
    if (dc.Kind() != platform::DeviceKind::Printer || printRegion || g.indexInGroup != 0) return;
    dc.Save();
    dc.SetPen(platform::Pen::Null());
    // The pane minus the circle, so the rectangle filled below leaves the chart itself untouched.
    const platform::Region around = platform::Region::FromRect(g.plot).Combined(
        platform::Region::FromEllipse(Rect{circle.left, circle.top, circle.right + 1, circle.bottom + 1}),
        platform::RegionOp::Diff);
    dc.SetClip(around);
    const int background = UsesBackgroundColor(context) ? colours.windowBackground : 15;
    dc.FillRect(g.plot, platform::Brush::Solid(GetColourFromSlot(context, background)));
    dc.Restore();
}

// Grid pen, transparent labels in the label font, the chart circle filled with the graph
// background.
void CAPDraw::BeginChartGrid(CDrawContext& context, const GraphRecord& g) {
    platform::DrawContext& dc = *context.Dc();
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.SetPen(platform::Pen{PatternStyle(colours.gridPattern), colours.gridWidth, GetColourFromSlot(context, colours.grid)});
    dc.SetBkOpaque(false);
    dc.SetFont(layoutFont);
    dc.SetTextColor(GetColourFromSlot(context, colours.text));
    dc.SetSmoothing(smoothCurves);
    dc.SetBrush(platform::Brush::Solid(GetColourFromSlot(context, colours.graphBackground)));
    dc.Ellipse(ChartCircleRect(g));
    // From here on circles are outlines; with the fill brush still selected each would paint over
    // the grid inside it. The settings made here remain, so callers save and restore the context
    // around the grid.
    dc.SetBrush(platform::Brush::Null());
}

void CAPDraw::DrawSmithGrid(CDrawContext& context, int curve) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[curve];
    dc.Save();
    FillChartSurround(context, curve, ChartCircleRect(g));
    BeginChartGrid(context, g);
    // Resistance 0 is the rim, which BeginChartGrid has already drawn.
    for (double r : kSmithResistances)
        if (r > 0) dc.Ellipse(ResistanceCircle(g, r));
    const int cx = g.centre.x, cy = g.centre.y, R = Trunc(g.radius);
    dc.MoveTo({cx + R, cy}), dc.LineTo({cx - R, cy});
    SelectChartClip(context, curve);
    // Labels are collected while the clip is on and drawn after it, because they stand outside the
    // rim and would be cut off.
    std::vector<std::pair<Point, std::string>> labels;
    for (double x : kSmithReactances)
        for (double signedX : {x, -x}) {
            const ReactanceArcShape a = ReactanceArc(g, signedX);
            dc.Arc(a.rect, a.start, a.end);
            labels.push_back({a.crossing, TrimmedNumber(signedX)});
        }
    // The label placement below points away from the centre: lower half below the crossing, right
    // half to its right.
    dc.ResetClip();
    for (const auto& [p, text] : labels)
        DrawChartLabel(dc, p.x, p.y, lineHeight, text, (p.y >= cy ? 8 : 0) | (p.x >= cx ? 2 : 0));
    // Each number stands where its circle crosses the real axis on the left; 3 comes at half the
    // radius right of the centre.
    for (double r : kSmithResistances) DrawChartLabel(dc, ResistanceCircle(g, r).left, cy, lineHeight, TrimmedNumber(r), 8);
    dc.Restore();
}

void CAPDraw::DrawPolarGrid(CDrawContext& context, int curve) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[curve];
    dc.Save();
    FillChartSurround(context, curve, ChartCircleRect(g));
    BeginChartGrid(context, g);
    const int cx = g.centre.x, cy = g.centre.y, R = Trunc(g.radius);
    dc.MoveTo({cx + R, cy}), dc.LineTo({cx - R, cy});
    for (int i = 1; i <= 10; ++i) {
        const int r = Trunc(i * g.radius * 0.1);
        dc.Ellipse(Rect{cx - r, cy - r, cx + r, cy + r});
    }
    // Each line is a full diameter, so half a turn of angles covers the whole chart.
    for (int a = 0; a < 180; a += kPolarAngleStep) {
        const int dx = Trunc(g.radius * std::cos(a * kDegree)), dy = Trunc(g.radius * std::sin(a * kDegree));
        dc.MoveTo({cx + dx, cy + dy}), dc.LineTo({cx - dx, cy - dy});
    }
    // The circles carry the magnitude they stand for; where the labels would crowd, every
    // other one.
    std::string labels[11];
    int widest = dc.TextExtent("100").cx;
    for (int i = 1; i <= 10; ++i) {
        char text[32];
        // Circle i stands for i tenths of the rim: with a rim of 2 the fifth is labelled 1.
        std::snprintf(text, sizeof text, "%.3g", i * 0.1 * g.rimMagnitude);
        labels[i] = TrimNumberText(text);
        widest = std::max(widest, dc.TextExtent(labels[i]).cx);
    }
    // Neighbouring circles are a tenth of the radius apart, and a label needs its width plus 4
    // pixels. At radius 200 and a widest label of 18, 20 is less than 22, so just circles 1, 3, 5,
    // 7 and 9 are labelled.
    const bool all = 0.1 * g.radius >= widest + 4;
    for (int i = 1; i <= 10; ++i) {
        if (!all && i % 2 == 0) continue;
        DrawChartLabel(dc, cx - Trunc(i * g.radius * 0.1), cy, lineHeight, labels[i], 0);
    }
    for (int a = 0; a < 180; a += kPolarAngleStep) {
        const int dx = Trunc(g.radius * std::cos(a * kDegree)), dy = Trunc(g.radius * std::sin(a * kDegree));
        // A positive dy points down the screen, so the lower end carries 360 - a and the opposite
        // end 180 - a. For a = 30 these are 330 at the lower right and 150 at the upper left; the
        // remainder turns 360 into 0.
        DrawChartLabel(dc, cx - dx, cy - dy, lineHeight, std::to_string(180 - a), (dy < 1 ? 8 : 0) | (dx < 1 ? 2 : 0));
        DrawChartLabel(dc, cx + dx, cy + dy, lineHeight, std::to_string((360 - a) % 360),
                       (dy >= 0 ? 8 : 0) | (dx >= 0 ? 2 : 0));
    }
    dc.Restore();
}

void CAPDraw::DrawChartCurve(CDrawContext& context, int curve, int run, std::vector<Point>& points) {
    const GraphRecord& g = data.curves[curve];
    const StoreCurve& sc = data.storeCurves[curve];
    // A rim of 0 means the transform has not been set since the values were last swapped.
    if (g.chartKind == kChartSmith && g.rimMagnitude == 0) return;
    platform::DrawContext& dc = *context.Dc();
    const int first = sc.runFirst[run], last = std::min(sc.runLast[run], sc.pointCount);
    const int re = RealColumn(sc), im = ImaginaryColumn(sc);
    points.clear();
    for (int i = first; i <= last; ++i) {
        // The namespace is spelled out because the view has a ValueToPixel of its own that hides
        // the free function.
        const Point p{ob7::ValueToPixel(g, kXAxis, GetPointValue(re, i)), ob7::ValueToPixel(g, kYAxis, GetPointValue(im, i))};
        // Neighbours on one pixel add nothing to the line.
        if (points.empty() || p != points.back()) points.push_back(p);
    }
    // The clip is not reset here, so it also bounds the data point marks and is still set on
    // return.
    SelectChartClip(context, curve);
    // A curve whose points share one pixel has no line to draw, though its marks can still appear.
    if (points.size() >= 2) dc.Polyline(points);
    const int options = ViewOptions();
    if (options & kViewDataPoints) {
        const platform::Brush mark = platform::Brush::Solid(SlotColour(context, g.style.lineColour));
        // Goes through the stored points again, since the list above has lost those that share a
        // pixel with their neighbour.
        for (int i = std::max(first, g.firstDrawnPoint); i <= last; ++i) {
            const Point p{ob7::ValueToPixel(g, kXAxis, GetPointValue(re, i)), ob7::ValueToPixel(g, kYAxis, GetPointValue(im, i))};
            dc.FillRect(Rect{p.x - 2, p.y - 2, p.x + 3, p.y + 3}, mark);
        }
    }
}

void CAPDraw::DrawChartCursor(CDrawContext& context, int curve, int cursor, Point p, bool horizontal) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[curve];
    const int cx = g.centre.x, cy = g.centre.y;
    dc.SetBrush(platform::Brush::Null());
    if (g.chartKind == kChartPolar) {
        // A circle through the point; the horizontal cursor is the radius through it.
        const int r = Trunc(std::hypot(p.x - cx, p.y - cy));
        // A point beyond the rim gets no circle, but its radius line is still drawn up to the rim.
        if (r <= g.radius) dc.Ellipse(Rect{cx - r, cy - r, cx + r, cy + r});
        if (!horizontal) return;
        // Straight above or below the centre the slope would divide by zero.
        if (p.x == cx) {
            dc.MoveTo({cx, cy}), dc.LineTo({cx, cy + (p.y < cy ? -1 : 1) * Trunc(g.radius)});
        } else {
            const double k = double(cy - p.y) / (cx - p.x);
            // The line is cut to the radius. For a point 30 right and 40 below the centre with
            // radius 100, k is 4/3 and t is 60, so it ends 60 right and 80 below.
            const double t = (p.x > cx ? 1 : -1) * g.radius / std::sqrt(k * k + 1);
            dc.MoveTo({cx, cy}), dc.LineTo({Trunc(cx + t), Trunc(cy + k * t)});
        }
        return;
    }
    // Smith: the resistance circle of the point's impedance; the horizontal cursor is its
    // reactance arc.
    ComplexValue z, reflection{g.cursor[cursor].x, g.cursor[cursor].y};
    ComplexGammaToZ(z, reflection);
    const Rect circle = ResistanceCircle(g, z.re);
    // A negative resistance belongs to a reflection outside the rim and has no circle within the
    // chart.
    if (z.re >= 0 && circle.Width() > 0 && circle.Width() / 2 <= g.radius) dc.Ellipse(circle);
    if (!horizontal) return;
    SelectChartClip(context, curve);
    // Zero reactance is the real axis, a straight line; ReactanceArc would divide by it.
    if (p.y == cy || z.im == 0) {
        dc.MoveTo({cx - Trunc(g.radius), cy}), dc.LineTo({cx + Trunc(g.radius), cy});
    } else {
        const ReactanceArcShape a = ReactanceArc(g, z.im);
        dc.Arc(a.rect, a.start, a.end);
    }
    dc.ResetClip();
}

}  // namespace ob7
