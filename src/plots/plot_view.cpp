#include "plots/plot_view.h"
#include "ui/framework/print_layout.h"

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <cfenv>
#include <cmath>
#include <cstdio>

#include "foundation/font_record.h"
#include "foundation/time_stamp.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "platform/system_services.h"
#include "plots/auto_scale.h"
#include "plots/plot_colour_page.h"
#include "plots/axis_transform.h"
#include "plots/curve_polyline.h"
#include "plots/data_cursors.h"
#include "plots/plot_groups.h"
#include "plots/point_labels.h"
#include "plots/polar_charts.h"
#include "plots/thumbnail_window.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/fonts.h"
#include "ui/framework/line_styles.h"
#include "ui/framework/print_services.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Point;
using platform::Rect;

platform::PenStyle PatternStyle(int pattern) {
    switch (pattern) {
    case 1: return platform::PenStyle::Dash;
    case 2: return platform::PenStyle::Dot;
    case 3: return platform::PenStyle::DashDot;
    case 4: return platform::PenStyle::DashDotDot;
    default: return platform::PenStyle::Solid;
    }
}

namespace {

// A token that tells the curves of a pane apart, shaped by the curve's place in its group
// (the first curve has none; the ninth shape draws nothing).
void DrawToken(platform::DrawContext& dc, const GraphRecord& g, Point p, platform::Color colour) {
    const int s = std::max(std::min(g.plotWidth, g.plotHeight) / 160 + (g.style.lineWidth > 1 ? g.style.lineWidth : 0), 2);
    switch ((g.indexInGroup - 1) % 8) {
    case 0: dc.Rectangle(Rect{p.x - s, p.y - s, p.x + s + 1, p.y + s + 1}); break;
    case 1: dc.FillRect(Rect{p.x - s, p.y - s, p.x + s + 1, p.y + s + 1}, platform::Brush::Solid(colour)); break;
    case 2: dc.MoveTo({p.x - s, p.y}), dc.LineTo({p.x + s + 1, p.y}), dc.MoveTo({p.x, p.y - s}), dc.LineTo({p.x, p.y + s + 1}); break;
    case 3: dc.MoveTo({p.x - s, p.y - s}), dc.LineTo({p.x + s + 1, p.y + s + 1}), dc.MoveTo({p.x + s, p.y - s}), dc.LineTo({p.x - s - 1, p.y + s + 1}); break;
    case 4: dc.Polygon({{p.x, p.y - s}, {p.x + s, p.y + s}, {p.x - s, p.y + s}}); break;
    case 5: dc.Polygon({{p.x, p.y - s}, {p.x + s, p.y}, {p.x, p.y + s}, {p.x - s, p.y}}); break;
    case 6:
        dc.MoveTo({p.x - s, p.y}), dc.LineTo({p.x + s + 1, p.y}), dc.MoveTo({p.x, p.y - s}), dc.LineTo({p.x, p.y + s + 1});
        dc.MoveTo({p.x - s, p.y - s}), dc.LineTo({p.x + s + 1, p.y + s + 1}), dc.MoveTo({p.x + s, p.y - s}), dc.LineTo({p.x - s - 1, p.y + s + 1});
        break;
    default: break;
    }
}

// The label font never gets smaller than this many pixels; the screen's height less its
// caption and menu bar is what the fonts' own sizes are made for.
constexpr int kLeastLabelHeight = 10;
constexpr int kScreenFrameHeight = 40;

// The label font for a page of the resolution given: the screen's type size in points,
// whatever the size of the window and the resolution of the page. The height keeps its
// sign (a cell or a character height).
// Printed labels are read at arm's length: never under 8 points.
constexpr double kLeastPrintedPoints = 8;

int LeastPrintedHeight(double pixelsPerInch) {
    return static_cast<int>(std::lround(kLeastPrintedPoints * pixelsPerInch / 72.0));
}

platform::Font PrintLabelFont(platform::Font font, double pixelsPerInch) {
    if (std::abs(font.height) < kLeastLabelHeight) font.height = -kLeastLabelHeight;
    const long scaled = std::lround(font.height * pixelsPerInch / std::max(ScreenPixelsPerInch, 1));
    font.height = scaled != 0 ? static_cast<int>(scaled) : -1;
    // A cell height holds about a fifth of leading above the characters.
    const int characters = font.height < 0 ? -font.height : font.height * 4 / 5;
    if (characters < LeastPrintedHeight(pixelsPerInch)) font.height = -LeastPrintedHeight(pixelsPerInch);
    return font;
}

// The pane rectangle as a clip: its right and bottom edges belong to it.
Rect PaneClip(const Rect& r) { return Rect{r.left, r.top, r.right + 1, r.bottom + 1}; }

// Keeps the floating-point status flags of the run across the drawing: the run checks
// them after every point, and what the drawing raises (the painter's arithmetic, log10 of
// a value off a log axis) is not the run's fault.
class FpFlagsGuard {
public:
    FpFlagsGuard() { std::fegetexceptflag(&flags_, FE_ALL_EXCEPT); }
    ~FpFlagsGuard() { std::fesetexceptflag(&flags_, FE_ALL_EXCEPT); }

private:
    std::fexcept_t flags_;
};

}  // namespace

CAPDraw::CAPDraw() {
    drawType = kDraw2DPlot;
    flags |= kDrawPreviewable | kDrawObjectMode;
    TakeStyles(CurrentPlotStyles(drawType));
    for (int i = 0; i < 6; ++i) markers[i].kind = i % 3, markers[i].cursor = i / 3;
    RegisterPlotAccelerators();
    // The plot's keys first, then those of every drawing window (print, save, F10).
    const platform::AcceleratorTable* drawKeys = Accelerators();
    SetAccelerators(platform::FindAccelerators(kPlotAccelerators));
    AddAccelerators(drawKeys);
    RegisterCommands();
}

CAPDraw::~CAPDraw() { CloseThumbnailOf(*this); }

void CAPDraw::TakeStyles(const PlotStyleDefaults& d) {
    using Item = CG2DColorPage::Item;
    colours.text = d.first[Item::kGeneralText];
    colours.grid = d.first[Item::kGrid];
    colours.graphBackground = d.first[Item::kGraphBackground];
    colours.baseline = d.first[Item::kBaseline];
    colours.windowBackground = d.first[Item::kWindowBackground];
    selectionColour = d.first[Item::kSelect];
    colours.selectBox = d.first[Item::kSelectBox];
    tagFrameColour = d.first[Item::kTracker];
    tagFillColour = d.second[Item::kTracker];
    colours.cursorBranch[0] = d.first[Item::kSelectPrimary];
    colours.cursorBranch[1] = d.first[Item::kSelectSecondary];
    colours.gridWidth = d.gridWidth;
    colours.gridPattern = d.gridPattern;
    labelFont = CreateFontFromRecord(d.font[Item::kGeneralText]);
    tagFont = CreateFontFromRecord(d.font[Item::kTracker]);
    objects.defaultFont = d.font[Item::kInitialObject];
    objects.defaultFont.color = static_cast<uint8_t>(d.first[Item::kInitialObject]);
    pointLabelFont = d.font[Item::kDataPointLabels];
    pointLabelFont.color = static_cast<uint8_t>(d.first[Item::kDataPointLabels]);
    pointLabelBackground = d.second[Item::kDataPointLabels];
}

platform::Color CAPDraw::SlotColour(CDrawContext& dc, int slot) {
    // A colour that equals the background would vanish: its slot XOR 15 is used.
    if (slot != kNoColor && GetColourFromSlot(dc, slot) == GetColourFromSlot(dc, colours.graphBackground))
        slot ^= 15;
    return GetColourFromSlot(dc, slot);
}

// ---- curves and points -----------------------------------------------------------------

void CAPDraw::ClearPointCounts() {
    for (StoreCurve& sc : data.storeCurves) sc.pointCount = -1;
}

int CAPDraw::PrepareCurves(int runCapacity) {
    data.storeCurves.assign(data.curves.size(), StoreCurve{});
    data.plottedCount = 0;
    for (size_t c = 0; c < data.curves.size(); ++c) {
        GraphRecord& g = data.curves[c];
        if (g.flags & kGraphPlotted) ++data.plottedCount;
        // Only time shares the sweep column, and only in a transient view: every curve
        // stores the same times there. A frequency X, and the X of a DSP curve (HARM, FFT
        // in a transient run), keep a column of their own.
        const bool timeSweep = viewKind == 0 && !g.digital && !g.dspCurve;
        data.storeCurves[c].xIsSweep = timeSweep && g.axis[kXAxis].sweepMark == 'T' && g.axis[kXAxis].linear;
        data.storeCurves[c].yIsSweep = timeSweep && g.axis[kYAxis].sweepMark == 'T' && g.axis[kYAxis].linear;
        for (AxisScaleRecord& a : g.axis) {
            a.dataMax = a.visibleMax = -1e200;
            a.dataMin = a.visibleMin = 1e200;
        }
        g.wentBackwards = 0;
        g.cursor[0] = g.cursor[1] = CursorRecord{};
    }
    // An AC view keeps each curve's complex values beside what it draws, so that a curve
    // can turn into a polar or Smith chart and back without a new run.
    int code = PrepareDataColumns(data.store, data.storeCurves, data.runs, runCapacity, viewKind == 1);
    data.store.Reset();
    RenumberPlotGroups(data);
    UpdateGroupDigitalStatus(data);
    autoScaledQuarter_ = autoScaledHalf_ = 0;
    currentCurve = std::clamp(currentCurve, 0, std::max(data.plottedCount - 1, 0));
    // Auto-scaled axes start from the first curve of their group with a fixed range.
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        for (int axis = kXAxis; axis <= kYAxis; ++axis) {
            if (g.axis[axis].autoMark != kAutoScaleByRange || AxisSweepRange(data, c, axis)) continue;
            for (int o = 0; o < data.plottedCount; ++o) {
                const GraphRecord& r = data.curves[o];
                if (o == c || r.plotGroup != g.plotGroup || r.axis[axis].autoMark == kAutoScaleByRange) continue;
                if (axis == kYAxis && r.digital != g.digital) continue;
                g.axis[axis].min = r.axis[axis].min;
                g.axis[axis].max = r.axis[axis].max;
                break;
            }
        }
        if (g.digital) g.axis[kYAxis].min = 0, g.axis[kYAxis].max = 20;
    }
    UnifyGroupRanges(data, 0, 0);
    DecideYScaleOwners(data);
    RescaleAllAxes();
    return code;
}

void CAPDraw::BeginRun(const RunStartValues& values) {
    ob7::BeginRun(data.storeCurves, data.runs, values);
    for (GraphRecord& g : data.curves) g.lastTokenX = g.plot.left;
    data.runActive = true;
}

int CAPDraw::StoreRunPoint(const double* xy) {
    FpFlagsGuard keep;
    int stored = 1;
    for (int c = 0; c < data.plottedCount; ++c) {
        GraphRecord& g = data.curves[c];
        StoreCurve& sc = data.storeCurves[c];
        double x = xy[2 * c], y = xy[2 * c + 1];
        int index = sc.pointCount + 1;
        data.store.SetPointValue(sc.columns[0], index, x);
        data.store.SetPointValue(sc.columns[1], index, y);
        stored &= CountStoredPoint(data.store, sc, data.runs);
        AxisScaleRecord& ax = g.axis[kXAxis];
        AxisScaleRecord& ay = g.axis[kYAxis];
        ax.dataMax = std::max(ax.dataMax, x), ax.dataMin = std::min(ax.dataMin, x);
        ay.dataMax = std::max(ay.dataMax, y), ay.dataMin = std::min(ay.dataMin, y);
        Point p{ob7::ValueToPixel(g, kXAxis, x), ob7::ValueToPixel(g, kYAxis, y)};
        if (g.digital) {
            g.previousDigitalState = sc.newRun ? -1 : g.digitalState;
            g.digitalState = g.busRadix ? BusValueOf(y) : DigitalStateOf(y);
            p.y = DigitalValueToPixel(g, g.digitalState, g.previousDigitalState);
        }
        if (sc.newRun) {
            g.previousPixel = p;
            sc.newRun = 0;
        } else {
            g.previousPixel = g.currentPixel;
            if (!g.digital && x < g.previousX) g.wentBackwards = 1;
        }
        g.currentPixel = p;
        g.previousX = x;
        g.pendingPoint = 1;
    }
    return stored;
}

void CAPDraw::StoreAcValues(int curve, const double* values) {
    const StoreCurve& sc = data.storeCurves[curve];
    for (int v = 2; v < 8; ++v)
        if (sc.columns[v]) data.store.SetPointValue(sc.columns[v], sc.pointCount, values[v - 2]);
}

void CAPDraw::StoreSweepValue(double sweep) {
    if (data.plottedCount == 0 || data.storeCurves[0].pointCount < 0) return;
    // A curve whose X or Y is the time itself keeps its own values there.
    for (const StoreCurve& sc : data.storeCurves)
        if (sc.xIsSweep || sc.yIsSweep) return;
    data.store.SetPointValue(0, data.storeCurves[0].pointCount, sweep);
}

void CAPDraw::DrawNewPoints(CDrawContext& context) {
    FpFlagsGuard keep;
    for (int c = 0; c < data.plottedCount; ++c) DrawNewSegment(context, c);
}

void CAPDraw::DrawNewSegment(CDrawContext& context, int c) {
    GraphRecord& g = data.curves[c];
    if (g.hidden || !g.pendingPoint || !(g.flags & kGraphPlotted) || !g.IsRectangular()) return;
    g.pendingPoint = 0;
    if (data.storeCurves[c].pointCount < 1 || (g.previousPixel == g.currentPixel && !g.digital)) return;
    // Out of sight the point waits for the repaint that shows the window again.
    if (IsCoveredByMaximizedFrame()) return;
    platform::DrawContext& dc = *context.Dc();
    dc.Save();
    dc.ClipToRect(PaneClip(g.plot));
    dc.SetSmoothing(smoothCurves);
    const int slot = RunSlot(g, std::max(data.runs.runCount - 1, 0));
    dc.SetPen(platform::Pen{PatternStyle(g.style.pattern), std::max(g.style.lineWidth, 1), SlotColour(context, slot)});
    if (g.digital && g.busRadix) {
        DrawBusSegment(dc, g, g.previousPixel.x, g.currentPixel.x, g.digitalState);
    } else if (g.digital) {
        DrawDigitalSegment(dc, g, g.previousPixel.x, g.currentPixel.x, g.previousDigitalState, g.digitalState,
                           platform::Brush::Hatched(5, SlotColour(context, slot)));
    } else {
        dc.MoveTo(g.previousPixel);
        dc.LineTo(g.currentPixel);
        // The new point gets its data point mark and, spaced out, its token as it arrives.
        const Point p = g.currentPixel;
        const bool inside = p.x >= g.plot.left && p.x <= g.plot.right && p.y >= g.plot.top && p.y <= g.plot.bottom;
        const platform::Color colour = SlotColour(context, slot);
        if (inside && (ViewOptions() & kViewDataPoints) && data.storeCurves[c].pointCount >= g.firstDrawnPoint) {
            const int half = std::max(g.style.lineWidth, 1) / 2;
            dc.FillRect(Rect{p.x - half - 2, p.y - half - 2, p.x + half + 4, p.y + half + 4},
                        platform::Brush::Solid(colour));
        }
        if (inside && (ViewOptions() & kViewTokens) && g.indexInGroup > 0 && p.x - g.lastTokenX > 4 * (g.plotWidth / 80)) {
            dc.SetBrush(platform::Brush::Null());
            DrawToken(dc, g, p, colour);
            g.lastTokenX = p.x;
        }
    }
    dc.Restore();
}

void CAPDraw::EndRun() {
    data.runActive = false;
    // A polar chart's rim takes the largest magnitude of the finished run.
    for (GraphRecord& g : data.curves) g.pendingPoint = 0, g.rimMagnitude = 0;
    AutoScaleAfterRun(true);
    PlaceAllCursors();
    BuildAllPointLabels(*this);
    RepaintAll();
}

void CAPDraw::ClearPlotData() {
    data.store.Free();
    data.store.CloseSwapFile();
    data.curves.clear();
    data.storeCurves.clear();
    data.runs = RunBook{};
    data.plottedCount = 0;
    currentCurve = 0;
}

void CAPDraw::Print() {
    // The window prints the layout of the analysis's windows; it is on the sheet itself.
    // Alone on the sheet (a batch run's plot, or a layout of this window only) it fills
    // the page as its own print.
    const Rect shown = ClientRect();
    WindowPrintOrientation orientation({shown.Width(), shown.Height()});
    if (!BuildPrintLayoutFor(*this)) PrintAlone();
    else PrintLayout(this);
    PrintLayoutList.clear();
}

void CAPDraw::PrintAlone() {
    // The user chooses the printer (or the file) each time, as for every printed window.
    int from = 1, to = 1;
    if (!RunPrintRangeDialog(this, from, to, 1, PrintFileName())) return;
    PrintJobRun run;
    std::string name = title.empty() ? std::string("Plot") : title;
    if (!run.Start(this, name)) return;
    platform::DrawContext* dc = run.StartPage();
    if (!dc) return;
    CDrawContext context(dc);
    SelectAndRealizePalette(context);
    platform::Size page = run.Job().PageSize();
    DrawPageFrame(*this, context, true);
    // A quarter inch inside the frame.
    int margin = run.Job().Dpi() / 4;
    Rect area{margin, margin, page.cx - margin, page.cy - margin};
    platform::Font saved = labelFont;
    labelFont = PrintLabelFont(labelFont, run.Job().Dpi());
    printPixelsPerInch_ = run.Job().Dpi();
    PaintInto(context, area);
    printPixelsPerInch_ = 0;
    labelFont = saved;
    run.EndPage();
}

std::string CAPDraw::PrintFileName() const {
    for (CDraw* view : ViewList()) {
        if (!Shell.activeCircuitView || dynamic_cast<const void*>(view) != Shell.activeCircuitView) continue;
        const std::filesystem::path circuit = view->DocumentPath();
        if (circuit.empty()) return {};
        return (circuit.parent_path() / (circuit.stem().string() + " " + GetFrameTitle() + ".pdf")).string();
    }
    return {};
}

void CAPDraw::DrawPrintLayoutItem(CDrawContext& context, const Rect& rect, int) {
    platform::DrawContext& dc = *context.Dc();
    dc.SetPen(SlotPen(context, 0));
    dc.SetBrush(platform::Brush::Null());
    dc.Rectangle(rect);
    // A quarter inch inside the frame, as far as the rectangle has room.
    const int margin = std::min({static_cast<int>(PrintLayoutPixelsPerInch / 4), rect.Width() / 8, rect.Height() / 8});
    const Rect area{rect.left + margin, rect.top + margin, rect.right - margin, rect.bottom - margin};
    platform::Font saved = labelFont;
    // A plot shares the sheet with others: its texts are those of a page of its own.
    labelFont = PrintLabelFont(labelFont, PrintLayoutPixelsPerInch);
    printPixelsPerInch_ = PrintLayoutPixelsPerInch;
    PaintInto(context, area);
    printPixelsPerInch_ = 0;
    labelFont = saved;
}

bool CAPDraw::HasGraphs() { return data.plottedCount > 0 && data.storeCurves[0].pointCount >= 0; }

// ---- layout ----------------------------------------------------------------------------

void CAPDraw::RescaleAllAxes() {
    for (GraphRecord& g : data.curves) {
        UpdateAxisScale(g, kXAxis);
        UpdateAxisScale(g, kYAxis);
        SaveLimitScales(g);
    }
}

std::vector<double> CAPDraw::AxisLabelValues(int curve, int axis, bool measuring) const {
    const GraphRecord& g = data.curves[curve];
    const AxisScaleRecord& a = g.axis[axis];
    std::vector<double> out;
    double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
    if (!(hi > lo)) {
        out.push_back(lo);
        return out;
    }
    if (!a.linear) {
        // Decades and what lies between them; the drawing thins what overlaps.
        double d = DecadeFloor(lo);
        out.push_back(lo);
        for (int guard = 0; d <= hi * 1.000001 && guard < 400; ++guard) {
            for (int m = 1; m <= 9; ++m) {
                double v = d * m;
                if (v > lo * 1.000001 && v < hi / 1.000001) out.push_back(v);
            }
            d *= 10;
        }
        out.push_back(hi);
        return out;
    }
    double span = hi - lo;
    int n = axis == kXAxis ? 5 : std::min(std::max(g.plotHeight / std::max(lineHeight, 1), 1), data.numberOfGrids);
    if (measuring) n = data.numberOfGrids;
    n = std::max(n, 1);
    // The grid step holds while it cuts the range into a readable number of divisions;
    // after a zoom the labels take a round step of their own.
    double step = std::fabs(a.gridStep);
    if (step <= 0 || span / step > 4.0 * std::max(n, data.numberOfGrids) || span / step < std::max(2.0, n / 2.0))
        step = RoundTickStep(span, n + n / 2);  // never fewer than about n / 2 divisions
    // Labels stand on multiples of the step only: an edge that is not one is left bare.
    const double first = std::ceil(lo / step - 1e-9);
    const int limit = measuring ? 101 : 20000;
    for (int k = 0; (first + k) * step <= hi + 1e-9 * step && k < limit; ++k) {
        const double v = (first + k) * step;
        out.push_back(std::fabs(v) < 1e-10 * span ? 0.0 : v);
    }
    if (out.empty()) out.push_back(lo);
    return out;
}

int CAPDraw::LeastLabelHeight() const {
    if (printPixelsPerInch_ > 0) return LeastPrintedHeight(printPixelsPerInch_);
    return std::max<int>(kLeastLabelHeight, std::abs(DefaultFontSize));
}

int CAPDraw::LayoutPlotGroups(CDrawContext& context, int depth) {
    platform::DrawContext& dc = *context.Dc();
    if (depth == 0) {
        layoutFont = labelFont;
        // On the screen the label font grows with a window taller than the screen's
        // height less its caption and menu bar, and never shrinks below its own size
        // there; a page scales it itself.
        if (layoutArea_.Width() <= 0) {
            const int reference = std::max(platform::desktop::ScreenSize().cy - kScreenFrameHeight, 1);
            const double scale = static_cast<double>(ClientRect().Height()) / reference;
            if (scale > 1) layoutFont.height = static_cast<int>(layoutFont.height * scale);
        }
        if (std::abs(layoutFont.height) < LeastLabelHeight()) layoutFont.height = -LeastLabelHeight();
        // On the screen labels and legend are read like the desktop's own texts: their
        // line starts no lower than theirs, whatever the face; only a crowded plot
        // shrinks it below (the label density further down).
        const bool screen = dc.Kind() == platform::DeviceKind::Display || dc.Kind() == platform::DeviceKind::Memory;
        if (screen && layoutArea_.Width() <= 0 && printPixelsPerInch_ <= 0) {
            const int least = platform::desktop::SystemFontHeight();
            dc.SetFont(layoutFont);
            for (int step = 0; dc.GetTextMetrics().height < least && step < 4 * least; ++step) {
                layoutFont.height += layoutFont.height < 0 ? -1 : 1;
                dc.SetFont(layoutFont);
            }
        }
    }
    dc.SetFont(layoutFont);
    platform::TextMetrics tm = dc.GetTextMetrics();
    lineHeight = std::max(tm.height + tm.externalLeading, 1);
    charWidth = std::max(tm.averageCharWidth, 1);
    UnifyGroupRanges(data, 0, data.sameYScales ? 1 : 0);
    DecideYScaleOwners(data);
    int groups = data.GroupCount();
    Rect client = layoutArea_.Width() > 0 ? layoutArea_ : ClientRect();

    // Y scale columns, a small gap apart (3 pixels on the screen, as much on a page).
    std::vector<int> groupColumn(10, 0);
    int gap = std::max(3, charWidth / 2);
    for (int group = 1; group <= groups; ++group) {
        int widest = 0, showing = 0, captions = 0;
        for (int c = 0; c < data.plottedCount; ++c) {
            GraphRecord& g = data.curves[c];
            if (g.plotGroup != group) continue;
            g.yScaleWidth = 0;
            if (!g.IsRectangular()) {
                // A chart has no Y scale; its angle labels take the room of one.
                g.yScaleWidth = dc.TextExtent("180").cx;
                widest = std::max(widest, g.yScaleWidth);
                showing = 1;
                continue;
            }
            if (g.digital) {
                // Digital traces are named left of the analog scales of their pane.
                g.yScaleWidth = dc.TextExtent(g.caption).cx + 2 * dc.TextExtent("0").cx;
                captions = std::max(captions, g.yScaleWidth);
                continue;
            }
            for (double v : AxisLabelValues(c, kYAxis, true))
                g.yScaleWidth = std::max(g.yScaleWidth, dc.TextExtent(FormatScaleLabel(g, kYAxis, v)).cx + gap);
            g.yScaleWidth = std::min(g.yScaleWidth, client.Width() / 4);
            if (g.showsYScale) {
                widest = std::max(widest, g.yScaleWidth);
                ++showing;
            }
        }
        scaleColumns_[group] = widest * showing + (showing > 1 ? dc.TextExtent("X").cx : 0);
        groupColumn[group] = scaleColumns_[group] + captions;
    }
    int left = client.left + charWidth;
    for (int group = 1; group <= groups; ++group) left = std::max(left, client.left + groupColumn[group] + charWidth);

    // Header.
    std::string heading = GetPlotTitle(false, true);
    headerLines = allowTwoHeaderLines && dc.TextExtent(heading).cx > client.Width() ? 2 : 1;
    int top = client.top + (headerLines + 2) * lineHeight;
    int right = client.right - 2 * charWidth;
    int bottom = client.bottom - lineHeight / 3;

    // Rows and the lines below them: X labels, then the captions (or the readouts). Two
    // polar or Smith groups in a row share it side by side.
    std::vector<int> lines(10, 0);
    bool cursorMode = currentMode == kModeCursor;
    for (int group = 1; group <= groups; ++group) {
        int n = 0;
        for (int c = 0; c < data.plottedCount; ++c) n += data.curves[c].plotGroup == group && !data.curves[c].hidden;
        lines[group] = cursorMode ? 3 + n : 2;
    }
    auto isChart = [this](int group) {
        for (int c = 0; c < data.plottedCount; ++c)
            if (data.curves[c].plotGroup == group) return !data.curves[c].IsRectangular();
        return false;
    };
    std::vector<std::vector<int>> rows;
    for (int group = 1; group <= groups; ++group) {
        if (!rows.empty() && rows.back().size() == 1 && isChart(rows.back()[0]) && isChart(group))
            rows.back().push_back(group);
        else
            rows.push_back({group});
    }
    int allLines = 0;
    for (const std::vector<int>& row : rows) {
        int most = 0;
        for (int group : row) most = std::max(most, lines[group]);
        for (int group : row) lines[group] = most;
        allLines += most;
    }
    const int rowCount = static_cast<int>(rows.size());
    int height = rowCount ? static_cast<int>(std::ceil(double(bottom - top - lineHeight * allLines -
                                                                (rowCount - 1) * lineHeight / 2) / rowCount - 2))
                          : 1;
    height = std::max(height, 1);
    rowReadoutTop_.assign(10, 0);
    const int middle = (left + right) / 2, shareGap = dc.TextExtent("180").cx + 4;
    int y = top;
    for (const std::vector<int>& row : rows) {
        for (size_t k = 0; k < row.size(); ++k) {
            const int group = row[k];
            Rect pane{left, y, right, y + height};
            if (row.size() == 2) (k == 0 ? pane.right : pane.left) = middle + (k == 0 ? -shareGap : shareGap);
            rowReadoutTop_[group] = pane.bottom + lineHeight + 2;
            // The curves of a polar pane are read off one grid, so they share its rim: the
            // largest magnitude of the curves shown there.
            double rim = 0;
            for (int c = 0; c < data.plottedCount; ++c) {
                const GraphRecord& g = data.curves[c];
                if (g.plotGroup == group && !g.IsRectangular() && !g.hidden) rim = std::max(rim, PolarRimMagnitude(c));
            }
            for (int c = 0; c < data.CurveCount(); ++c) {
                GraphRecord& g = data.curves[c];
                if (g.plotGroup != group) continue;
                g.plot = pane;
                g.plotWidth = pane.Width();
                g.plotHeight = pane.Height();
                SetAxisTransform(g, kXAxis, g.plotWidth, pane.right);
                SetAxisTransform(g, kYAxis, g.plotHeight, pane.top);
                if (!g.IsRectangular()) SetChartTransform(g, rim);
                g.yTitlePosition = Point{pane.left, rowReadoutTop_[group]};
            }
            // Digital curves each take a band of the pane, the first at the top.
            int digital = 0, before = 0;
            for (int c = 0; c < data.plottedCount; ++c)
                digital += data.curves[c].plotGroup == group && data.curves[c].digital;
            int slots = DigitalSlotCount(height, lineHeight, digital);
            for (int c = 0; c < data.plottedCount; ++c) {
                GraphRecord& g = data.curves[c];
                if (g.plotGroup != group || !g.digital) continue;
                SetDigitalBand(g, slots, before++);
            }
        }
        y += height + lines[row[0]] * lineHeight + lineHeight / 2 + 1;
    }
    // Label density: Y divisions closer than a text line shrink the font a step and the
    // layout starts again, down to the least legible font.
    for (int group = 1; group <= groups; ++group) {
        const int c = GridCurve(group);
        if (c < 0) continue;
        const GraphRecord& g = data.curves[c];
        if (!g.IsRectangular() || g.hidden) continue;
        const AxisScaleRecord& a = g.axis[kYAxis];
        int divisions = g.digital ? DigitalSlotCount(g.plotHeight, lineHeight, 1)
                        : a.linear && a.gridStep > 0 ? static_cast<int>(std::lround(std::fabs(a.span / a.gridStep)))
                                                     : data.numberOfGrids;
        if (divisions > 0 && g.plotHeight / divisions < lineHeight && std::abs(layoutFont.height) > LeastLabelHeight()) {
            layoutFont.height += layoutFont.height < 0 ? 1 : -1;
            return LayoutPlotGroups(context, depth + 1);
        }
    }
    bool moved = firstPaneLeft_ != left;
    firstPaneLeft_ = left;
    return moved ? 1 : 0;
}

// ---- painting --------------------------------------------------------------------------

void CAPDraw::OnPaint(platform::DrawContext& dc) {
    CDrawContext context(&dc);
    SelectAndRealizePalette(context);
    PaintContents(context);
}

void CAPDraw::OnSize(int width, int height) { Invalidate(); }

void CAPDraw::PaintInto(CDrawContext& context, const Rect& area) {
    Rect saved = layoutArea_;
    layoutArea_ = area;
    PaintContents(context);
    layoutArea_ = saved;
    // The window's own layout comes back with its next paint.
    firstPaneLeft_ = -1;
}

void CAPDraw::PaintContents(CDrawContext& context) {
    platform::DrawContext& dc = *context.Dc();
    Rect area = layoutArea_.Width() > 0 ? layoutArea_ : ClientRect();
    dc.FillRect(area, platform::Brush::Solid(GetColourFromSlot(context, colours.windowBackground)));
    PaintGraphs(context, -1);
}

bool CAPDraw::BranchColoursShown() const {
    return drawType == kDraw2DPlot && currentMode == kModeCursor && data.runs.runCount > 1 && selectWaveformColour &&
           currentCurve >= 0 && currentCurve < data.plottedCount;
}

int CAPDraw::RunSlot(const GraphRecord& g, int run) const {
    if (data.runs.runCount < 2 || (g.style.rainbow && run <= 0)) return g.style.lineColour;
    if (g.style.rainbow) return run & 0x3f;
    // The colour names the case, the same in every curve: colours apart from each other
    // and plain on the plot's background.
    static constexpr int kCaseSlots[] = {12, 9, 2, 13, 0, 21, 6, 31, 35, 47, 4, 1};
    return kCaseSlots[run % std::size(kCaseSlots)];
}

void CAPDraw::DrawAllCurves(CDrawContext& context, int group) {
    if (!BranchColoursShown()) return DrawCurves(context, group, 0, -1, 0, data.plottedCount - 1);
    DrawCurves(context, group, 0, -1, 0, data.plottedCount - 1, true);
    const CursorRecord* cursor = data.curves[currentCurve].cursor;
    for (int k = 0; k < 2 && !plotAborted; ++k) {
        const int run = cursor[k].run;
        if (run < 0 || (k == 1 && run == cursor[0].run)) continue;  // each branch once
        DrawCurves(context, group, run, run, currentCurve, currentCurve);
    }
}

int CAPDraw::PaintGraphs(CDrawContext& context, int curve) {
    if (data.plottedCount == 0) return 0;
    platform::DrawContext& dc = *context.Dc();
    LayoutPlotGroups(context);
    int groups = data.GroupCount();
    for (int group = 1; group <= groups; ++group) DrawGrids(context, group);
    objects.analysisKind = viewKind < 0 ? 0 : viewKind;
    // The objects clip themselves to their panes. Background objects lie beneath the
    // curves, the others over them.
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.ResetClip();
    objects.DrawObjects(context, -1, 1);
    dc.ResetClip();
    DrawAllCurves(context, -1);
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.ResetClip();
    // The data point labels lie under the objects; a box of Select mode over them.
    objects.DrawWindowAnnotations(context, -1);
    DrawObjectHandles(context);
    for (int group = 1; group <= groups; ++group) RedrawGraphGroup(context, group);
    // A family of runs is named by the ranges of its values, each run in the legend.
    DrawPlotHeader(context, currentMode == kModeCursor || data.runs.runCount > 1);
    for (CursorMarker& m : markers) m.shown = false;  // the picture under them is new
    if (currentMode == kModeCursor && HasGraphs()) DrawCursors(context, 1, -1);
    dc.ResetClip();
    return 1;
}

int CAPDraw::GridCurve(int group) const {
    // A hidden curve shows no Y scale, so the pane's grid follows the first curve still
    // shown; a pane of hidden curves keeps its first curve's.
    const int shown = data.FirstShownCurve(group);
    if (shown >= 0) return shown;
    for (int c = 0; c < data.plottedCount; ++c)
        if (data.curves[c].plotGroup == group) return c;
    return -1;
}

void CAPDraw::DrawGrids(CDrawContext& context, int group) {
    platform::DrawContext& dc = *context.Dc();
    const int first = GridCurve(group);
    if (first < 0) return;
    const GraphRecord& g = data.curves[first];
    if (g.chartKind == kChartSmith) return DrawSmithGrid(context, first);
    if (g.chartKind == kChartPolar) return DrawPolarGrid(context, first);
    int options = ViewOptions();
    const Rect& pane = g.plot;
    dc.Save();
    dc.SetRasterOp(platform::RasterOp::Copy);
    dc.FillRect(PaneClip(pane), platform::Brush::Solid(GetColourFromSlot(context, colours.graphBackground)));
    dc.ClipToRect(PaneClip(pane));
    platform::Pen gridPen{PatternStyle(colours.gridPattern), colours.gridWidth, GetColourFromSlot(context, colours.grid)};
    platform::Pen zeroPen = platform::Pen::Solid(GetColourFromSlot(context, colours.baseline), colours.gridWidth);
    // Grid positions of both axes (pixel, on the zero line), whether or not drawn.
    std::vector<std::pair<int, bool>> at[2];
    for (int axis = kXAxis; axis <= kYAxis; ++axis) {
        const AxisScaleRecord& a = g.axis[axis];
        std::vector<double> values;
        if (a.linear) {
            values = AxisLabelValues(first, axis, false);
        } else {
            double lo = std::min(a.min, a.max), hi = std::max(a.min, a.max);
            for (double d = DecadeFloor(lo); d <= hi * 1.000001; d *= 10)
                for (int m = 1; m <= 9; ++m)
                    if ((m == 1 || (options & kViewMinorLogGrids)) && d * m >= lo / 1.000001 && d * m <= hi * 1.000001)
                        values.push_back(d * m);
        }
        double step = a.linear ? (a.gridStep != 0 ? std::fabs(a.gridStep) : std::fabs(a.span) / 10) : 1;
        for (double v : values) at[axis].push_back({ob7::ValueToPixel(g, axis, v), a.linear && std::fabs(v) <= 1e-13 * step});
    }
    bool vertical = options & kViewHorizontalGrids, horizontal = options & kViewVerticalGrids;
    bool plus = AnalysisPlusMark[viewKind < 0 ? 0 : viewKind] != 0;
    bool ruler = (options & kViewRuler) || (plus && vertical && horizontal);
    int tick = plus ? colours.gridWidth + 5 : std::max(std::min(pane.Width(), pane.Height()) / 20, 2);
    auto line = [&](bool isVertical, int p, bool zero) {
        dc.SetPen(zero ? zeroPen : gridPen);
        if (isVertical) {
            if (ruler) {
                dc.MoveTo({p, pane.top}), dc.LineTo({p, pane.top + tick});
                dc.MoveTo({p, pane.bottom}), dc.LineTo({p, pane.bottom - tick});
            } else {
                dc.MoveTo({p, pane.top}), dc.LineTo({p, pane.bottom});
            }
        } else if (ruler) {
            dc.MoveTo({pane.left, p}), dc.LineTo({pane.left + tick, p});
            dc.MoveTo({pane.right, p}), dc.LineTo({pane.right - tick, p});
        } else {
            dc.MoveTo({pane.left, p}), dc.LineTo({pane.right, p});
        }
    };
    if (plus && vertical != horizontal) {
        // Plus Mark with one grid direction: dots along its lines where the other's would
        // cross them, and no lines.
        int r = std::max(colours.gridWidth / 2, 1);
        for (auto [p, zero] : at[vertical ? kXAxis : kYAxis])
            for (auto [q, otherZero] : at[vertical ? kYAxis : kXAxis]) {
                Point c = vertical ? Point{p, q} : Point{q, p};
                dc.FillRect(Rect{c.x - r + 1, c.y - r + 1, c.x + r, c.y + r},
                            platform::Brush::Solid(zero || otherZero ? zeroPen.color : gridPen.color));
            }
    } else {
        if (vertical)
            for (auto [p, zero] : at[kXAxis]) line(true, p, zero);
        if (horizontal)
            for (auto [p, zero] : at[kYAxis]) line(false, p, zero);
        if (plus && vertical && horizontal) {
            // A plus sign at every crossing, in the zero-line pen on a zero line.
            int arm = colours.gridWidth + 4;
            for (auto [x, zx] : at[kXAxis])
                for (auto [y, zy] : at[kYAxis]) {
                    dc.SetPen(zx || zy ? zeroPen : gridPen);
                    dc.MoveTo({x - arm, y}), dc.LineTo({x + arm + 1, y});
                    dc.MoveTo({x, std::max(y - arm, pane.top)}), dc.LineTo({x, y + arm + 1});
                }
        }
    }
    if ((options & kViewBaseline) && g.axis[kYAxis].linear &&
        std::min(g.axis[kYAxis].min, g.axis[kYAxis].max) <= 0 && std::max(g.axis[kYAxis].min, g.axis[kYAxis].max) >= 0) {
        int p = ob7::ValueToPixel(g, kYAxis, 0.0);
        dc.SetPen(zeroPen);
        dc.MoveTo({pane.left, p}), dc.LineTo({pane.right, p});
    }
    dc.ResetClip();
    dc.SetPen(platform::Pen::Solid(GetColourFromSlot(context, colours.axis)));
    dc.SetBrush(platform::Brush::Null());
    dc.Rectangle(PaneClip(pane));
    dc.Restore();
    DrawScaleLabels(context, first, kXAxis);
}

void CAPDraw::DrawScaleLabels(CDrawContext& context, int curve, int axis) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[curve];
    std::vector<double> values = AxisLabelValues(curve, axis, false);
    if (static_cast<int>(values.size()) > 10 * std::max(axis == kXAxis ? g.plotWidth : g.plotHeight, 1)) return;
    dc.SetFont(layoutFont);
    dc.SetSmoothing(true);
    dc.SetBkOpaque(false);
    bool logAxis = !g.axis[axis].linear;
    if (axis == kXAxis) {
        dc.SetTextColor(GetColourFromSlot(context, colours.text));
        dc.SetTextAlign(platform::kAlignCenter | platform::kAlignTop);
        Rect client = layoutArea_.Width() > 0 ? layoutArea_ : ClientRect();
        // Log axes keep their ends and decades first; the rest only where they fit.
        std::vector<std::pair<int, double>> order;
        for (size_t i = 0; i < values.size(); ++i) {
            int priority = 0;
            if (logAxis && i != 0 && i + 1 != values.size()) {
                double m = values[i] / DecadeFloor(values[i]);
                priority = std::fabs(m - 1) < 1e-6 || std::fabs(m - 10) < 1e-6 ? 1 : (std::fabs(m - 2) < 1e-6 || std::fabs(m - 5) < 1e-6) ? 2 : 3;
            }
            order.push_back({priority, values[i]});
        }
        std::vector<std::pair<int, int>> taken;  // label extents in x
        for (int pass = 0; pass <= 3; ++pass) {
            for (auto [priority, v] : order) {
                if (priority != pass) continue;
                std::string text = FormatScaleLabel(g, kXAxis, v);
                int w = dc.TextExtent(text).cx;
                int x = std::clamp(ob7::ValueToPixel(g, kXAxis, v), client.left + w / 2, client.right - w / 2);
                int l = x - w / 2 - charWidth / 2, r = x + w / 2 + charWidth / 2;
                bool overlaps = false;
                for (auto [tl, tr] : taken) overlaps = overlaps || (l < tr && r > tl);
                if (overlaps) continue;
                taken.push_back({l, r});
                dc.TextOut({x, g.plot.bottom + 2}, text);
            }
        }
        return;
    }
    // Y labels: the columns of a group's curves stand side by side, the first farthest left.
    int column = 0, columns = 0;
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& o = data.curves[c];
        if (o.plotGroup != g.plotGroup || !o.showsYScale) continue;
        if (c < curve) ++column;
        ++columns;
    }
    int width = 0;
    for (int c = 0; c < data.plottedCount; ++c)
        if (data.curves[c].plotGroup == g.plotGroup && data.curves[c].showsYScale) width = std::max(width, data.curves[c].yScaleWidth);
    int rightEdge = g.plot.left - 3 - (columns - 1 - column) * width;
    dc.SetTextColor(SlotColour(context, columns > 1 ? g.style.textColour : colours.text));
    dc.SetTextAlign(platform::kAlignRight | platform::kAlignTop);
    int lastTop = 1000000;
    for (size_t i = 0; i < values.size(); ++i) {
        double v = values[i];
        int y = ob7::ValueToPixel(g, kYAxis, v) - lineHeight / 2;
        if (logAxis && i != 0 && i + 1 != values.size()) {
            double m = v / DecadeFloor(v);
            bool decade = std::fabs(m - 1) < 1e-6 || std::fabs(m - 10) < 1e-6;
            if (!decade && g.plotHeight < lineHeight * 2 * static_cast<int>(values.size())) continue;
        }
        if (y + lineHeight > lastTop && i + 1 != values.size()) continue;  // would overlap the previous label
        if (y + lineHeight > lastTop) continue;
        lastTop = y;
        dc.TextOut({rightEdge, y}, FormatScaleLabel(g, kYAxis, v));
    }
}

// The status bar's prompt pane (the first pane shows the mode).
constexpr int kStatusPromptPane = 2;  // after the mode and progress panes

void CAPDraw::DrawCurves(CDrawContext& context, int group, int firstRun, int lastRun, int firstCurve, int lastCurve,
                         bool skipBranches) {
    platform::DrawContext& dc = *context.Dc();
    plotAborted = false;
    if (lastRun < 0 || lastRun >= data.runs.runCount) lastRun = data.runs.runCount - 1;
    const bool branchColours = BranchColoursShown();
    std::vector<Point> points;
    std::function<bool()> escape = [this] { return EscapePressed(); };
    int options = ViewOptions();
    // The status bar tells how a long repaint goes and how to stop it; its prompt comes
    // back afterwards.
    auto* app = platform::Application::Instance();
    auto* main = app ? dynamic_cast<platform::FrameWindow*>(app->MainWindow()) : nullptr;
    std::string savedPrompt = main ? main->PaneText(kStatusPromptPane) : std::string();
    PlotProgress progress;
    for (int c = firstCurve; c <= lastCurve && !plotAborted; ++c) {
        GraphRecord& g = data.curves[c];
        const StoreCurve& sc = data.storeCurves[c];
        if (g.hidden || sc.pointCount < 0 || !(g.flags & kGraphPlotted)) continue;
        if (group >= 0 && g.plotGroup != group) continue;
        if (data.runActive) g.previousPixel = g.currentPixel;
        if (main) {
            main->SetPaneText(kStatusPromptPane, "Press Esc to stop plotting.");
            progress.show = [main, &g](int, int percent) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "Plotting data points for graph %.100s %d%% complete. Press Esc to stop plotting.",
                              g.caption.c_str(), percent);
                main->SetPaneText(kStatusPromptPane, text);
            };
        }
        progress.Start(sc.pointCount + 1);
        dc.Save();
        dc.ClipToRect(PaneClip(g.plot));
        dc.SetSmoothing(smoothCurves);
        bool merge = !g.digital && !(g.flags & kGraphFft) && !g.wentBackwards;
        for (int r = firstRun; r <= lastRun && !plotAborted; ++r) {
            const bool current = branchColours && c == currentCurve;
            const int branch = !current ? -1 : r == g.cursor[0].run ? 0 : r == g.cursor[1].run ? 1 : -1;
            if (skipBranches && branch >= 0) continue;
            int slot = RunSlot(g, r);
            if (branch >= 0) slot = colours.cursorBranch[branch];
            platform::Pen pen{PatternStyle(g.style.pattern), ScalePenWidthForDevice(context, g.style.lineWidth),
                              SlotColour(context, slot)};
            if (pen.width > 1) pen.geometric = true, pen.cap = platform::LineCap::Round;
            dc.SetPen(pen);
            if (!g.IsRectangular()) {
                DrawChartCurve(context, c, r, points);
                continue;
            }
            if (g.digital) {
                DrawDigitalRun(context, c, r);
                continue;
            }
            if (g.flags & kGraphFft) {
                DrawFftStems(context, c, r);
                continue;
            }
            points.clear();
            if (!BuildRunPolyline(data, c, r, merge, points, &escape, &progress)) {
                plotAborted = true;
                break;
            }
            TrimPolylineToPane(points, g.plot.left, g.plot.right);
            if (points.size() >= 2) dc.Polyline(points);
            if (options & (kViewDataPoints | kViewTokens)) {
                CurveReader reader(data, c);
                int half = std::max(g.style.lineWidth, 1) / 2;
                int lastTokenX = -1000000;
                dc.SetBrush(platform::Brush::Null());
                for (int i = sc.runFirst[r]; i <= std::min(sc.runLast[r], sc.pointCount); ++i) {
                    Point p = StoredPointPixel(g, reader, i);
                    if (p.x < g.plot.left || p.x > g.plot.right || p.y < g.plot.top || p.y > g.plot.bottom) continue;
                    if ((options & kViewDataPoints) && i >= g.firstDrawnPoint)
                        dc.FillRect(Rect{p.x - half - 2, p.y - half - 2, p.x + half + 4, p.y + half + 4},
                                    platform::Brush::Solid(pen.color));
                    if ((options & kViewTokens) && g.indexInGroup > 0 && p.x - lastTokenX > 4 * (g.plotWidth / 80)) {
                        DrawToken(dc, g, p, pen.color);
                        lastTokenX = p.x;
                    }
                }
            }
        }
        dc.Restore();
        dc.ResetClip();
    }
    if (main) main->SetPaneText(kStatusPromptPane, savedPrompt);
}

void CAPDraw::DrawDigitalRun(CDrawContext& context, int c, int run) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[c];
    const StoreCurve& sc = data.storeCurves[c];
    CurveReader reader(data, c);
    int first = sc.runFirst[run], last = std::min(sc.runLast[run], sc.pointCount);
    int bandHeight = std::max(g.digitalBandBottom - g.digitalBandTop, 1);
    int lowX = g.plot.left - 4 * bandHeight, highX = g.plot.right + 4 * bandHeight;
    platform::Brush hatch = platform::Brush::Hatched(5, SlotColour(context, g.style.lineColour));
    int previous = -1;
    int x0 = 0;
    // A bus value is drawn once across all the steps that keep it.
    int busStart = 0, busValue = 0;
    bool busOpen = false;
    for (int i = first; i <= last; ++i) {
        int state = g.busRadix ? BusValueOf(reader.Y(i)) : DigitalStateOf(reader.Y(i));
        int x1 = std::clamp(ob7::ValueToPixel(g, kXAxis, reader.X(i)), lowX, highX);
        if (i > first && g.busRadix) {
            if (busOpen && state != busValue) DrawBusSegment(dc, g, busStart, x0, busValue), busOpen = false;
            if (!busOpen) busStart = x0, busValue = state, busOpen = true;
        } else if (i > first) {
            DrawDigitalSegment(dc, g, x0, x1, previous, state, hatch);
        }
        previous = state;
        x0 = x1;
    }
    if (busOpen) DrawBusSegment(dc, g, busStart, x0, busValue);
}

// A spectrum: a stem from each point down to 0 (to the pane's bottom on a log axis) with a
// small circle at the point.
void CAPDraw::DrawFftStems(CDrawContext& context, int c, int run) {
    platform::DrawContext& dc = *context.Dc();
    const GraphRecord& g = data.curves[c];
    const StoreCurve& sc = data.storeCurves[c];
    CurveReader reader(data, c);
    int radius = std::max(std::min(g.plotWidth, g.plotHeight) / 160, 2);
    int zero = g.axis[kYAxis].linear ? ob7::ValueToPixel(g, kYAxis, 0.0) : g.plot.bottom;
    dc.SetBrush(platform::Brush::Null());
    for (int i = sc.runFirst[run]; i <= std::min(sc.runLast[run], sc.pointCount); ++i) {
        Point p = StoredPointPixel(g, reader, i);
        int reach = radius + 5;
        if (p.x < g.plot.left - reach || p.x > g.plot.right + reach || p.y < g.plot.top - reach ||
            p.y > g.plot.bottom + reach)
            continue;
        dc.MoveTo(p);
        dc.LineTo({p.x, zero});
        dc.Ellipse(Rect{p.x - radius, p.y - radius, p.x + radius + 1, p.y + radius + 1});
    }
}

// One step of a bus: a hexagon across the band from x0 to x1 (bevels of half the band
// height, shorter for short steps) with the value in the bus's radix centred inside when
// it fits between the bevels.
void CAPDraw::DrawBusSegment(platform::DrawContext& dc, const GraphRecord& g, int x0, int x1, int value) {
    const int top = g.digitalBandTop, bottom = g.digitalBandBottom, middle = (top + bottom) / 2;
    if (x1 < x0) std::swap(x0, x1);
    const int bevel = std::min((bottom - top) / 2, (x1 - x0) / 2);
    dc.MoveTo({x0, middle});
    dc.LineTo({x0 + bevel, top});
    dc.LineTo({x1 - bevel, top});
    dc.LineTo({x1, middle});
    dc.LineTo({x1 - bevel, bottom});
    dc.LineTo({x0 + bevel, bottom});
    dc.LineTo({x0, middle});
    const std::string text = FormatDigitalValueRadix(static_cast<uint32_t>(g.busRadix), static_cast<uint32_t>(value),
                                                     g.busWidth);
    const platform::Size size = dc.TextExtent(text);
    if (size.cx > x1 - x0 - 2 * bevel) return;  // a short step shows no value
    dc.TextOut({(x0 + x1 - size.cx) / 2, middle - size.cy / 2}, text);
}

// One step of a digital trace: the new state's level from x0 to x1, with an edge at x0
// where the level changes between low and high.
void CAPDraw::DrawDigitalSegment(platform::DrawContext& dc, const GraphRecord& g, int x0, int x1, int previous,
                                 int state, const platform::Brush& hatch) {
    int bottom = g.digitalBandBottom, top = g.digitalBandTop;
    int level = DigitalLevelOf(state);
    int before = previous < 0 ? -1 : DigitalLevelOf(previous);
    bool wasHigh = before == 3 || before == 1;
    bool wasLow = before == 0 || before == 2;
    int bevel = std::min((bottom - top) / 2, std::max(x1 - x0, 0));
    switch (level) {
    case 0:
        if (wasHigh) dc.MoveTo({x0, top}), dc.LineTo({x0, bottom});
        dc.MoveTo({x0, bottom}), dc.LineTo({x1, bottom});
        break;
    case 1:
        dc.MoveTo({x0, bottom}), dc.LineTo({x0 + bevel, top}), dc.LineTo({x1, top});
        break;
    case 2:
        dc.MoveTo({x0, top}), dc.LineTo({x0 + bevel, bottom}), dc.LineTo({x1, bottom});
        break;
    case 3:
        if (wasLow) dc.MoveTo({x0, bottom}), dc.LineTo({x0, top});
        dc.MoveTo({x0, top}), dc.LineTo({x1, top});
        break;
    case 4:
    case 5: {
        platform::Rect box{x0, top, std::max(x1, x0 + 1), bottom + 1};
        dc.FillRect(box, hatch);
        dc.SetBrush(platform::Brush::Null());
        dc.Rectangle(box);
        if (level == 5) dc.MoveTo({x0, (top + bottom) / 2}), dc.LineTo({x1, (top + bottom) / 2});
        break;
    }
    default:
        break;
    }
}

bool CAPDraw::EscapePressed() {
    if (platform::Services().PollKey() != platform::key::kEscape) return false;
    // The same key stops a run that is drawing.
    RunControl.abort = 1;
    return true;
}

std::string CAPDraw::GetPlotTitle(bool caption, bool showRanges) { return ExpandTitleMacros(title, showRanges); }

void CAPDraw::DrawPlotHeader(CDrawContext& context, int full) {
    if (data.plottedCount == 0) return;
    platform::DrawContext& dc = *context.Dc();
    std::string text = GetPlotTitle(false, full != 0);
    if (text.empty()) return;
    const GraphRecord& g = data.curves[0];
    Rect area{g.plot.left, g.plot.top - (headerLines + 1) * lineHeight, g.plot.right, g.plot.top - lineHeight / 2};
    dc.FillRect(area, platform::Brush::Solid(GetColourFromSlot(context, colours.windowBackground)));
    platform::Font bold = layoutFont;
    bold.weight = 700;
    dc.SetFont(bold);
    dc.SetSmoothing(true);
    dc.SetBkOpaque(false);
    dc.SetTextColor(GetColourFromSlot(context, colours.text));
    // The date and time the print-stamp preferences ask for, right-aligned beside the title.
    const int stampBits = Shell.operationalOptions ? *Shell.operationalOptions & (kStampDate | kStampTime) : 0;
    const std::string stamp = FormatTimeDateStamp(stampBits, false);
    const int stampWidth = stamp.empty() ? 0 : dc.TextExtent(stamp).cx + dc.TextExtent("X").cx;
    const int width = area.Width() - stampWidth;
    std::string second;
    if (dc.TextExtent(text).cx > width) {
        size_t t = text.find("Temperature");
        if (t != std::string::npos) text.erase(t + 4, 7);
    }
    if (headerLines == 2 && dc.TextExtent(text).cx > width) {
        size_t eq = text.find('=', text.size() / 2);
        size_t blank = eq == std::string::npos ? std::string::npos : text.find(' ', eq);
        if (blank != std::string::npos) second = text.substr(blank + 1), text.erase(blank);
    }
    bool centred = stamp.empty() && dc.TextExtent(text).cx <= width;
    int x = centred ? (area.left + area.right) / 2 : area.left;
    dc.SetTextAlign(centred ? platform::kAlignCenter : platform::kAlignLeft);
    dc.TextOut({x, area.top}, text);
    if (!second.empty()) dc.TextOut({x, area.top + lineHeight}, second);
    if (!stamp.empty()) {
        dc.SetTextAlign(platform::kAlignRight);
        dc.TextOut({area.right, area.top}, stamp);
    }
    dc.SetFont(layoutFont);
}

void CAPDraw::RedrawGraphGroup(CDrawContext& context, int group) {
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        if (g.plotGroup != group || g.hidden || !g.IsRectangular()) continue;
        if (g.digital) {
            // A digital trace is named left of the pane, in the middle of its band.
            platform::DrawContext& dc = *context.Dc();
            dc.SetFont(layoutFont);
            dc.SetBkOpaque(false);
            dc.SetTextColor(SlotColour(context, g.style.textColour));
            dc.SetTextAlign(platform::kAlignRight);
            int right = g.plot.left - 3 - scaleColumns_[std::clamp(group, 0, 9)];
            dc.TextOut({right, (g.digitalBandTop + g.digitalBandBottom) / 2 - lineHeight / 2}, g.caption);
            continue;
        }
        if (g.showsYScale) DrawScaleLabels(context, c, kYAxis);
    }
    DrawReadouts(context, group);
}

// The lines below a pane: the curves' captions in their colours and the X caption; in
// Cursor mode the table of cursor values (CursorReadouts).
void CAPDraw::DrawReadouts(CDrawContext& context, int group) {
    platform::DrawContext& dc = *context.Dc();
    int first = -1;
    for (int c = 0; c < data.plottedCount && first < 0; ++c)
        if (data.curves[c].plotGroup == group) first = c;
    if (first < 0 || group >= static_cast<int>(rowReadoutTop_.size())) return;
    const GraphRecord& g0 = data.curves[first];
    bool cursorMode = currentMode == kModeCursor && HasGraphs();
    int top = rowReadoutTop_[group];
    int lines = 1;
    if (cursorMode)
        for (int c = 0; c < data.plottedCount; ++c) lines += data.curves[c].plotGroup == group && !data.curves[c].hidden;
    lines += cursorMode ? 1 : 0;
    Rect area{g0.plot.left - g0.yScaleWidth * 2, top, g0.plot.right + charWidth, top + lines * lineHeight};
    area.left = std::max(area.left, 0);
    dc.FillRect(area, platform::Brush::Solid(GetColourFromSlot(context, colours.windowBackground)));
    dc.SetFont(layoutFont);
    dc.SetSmoothing(true);
    dc.SetBkOpaque(false);
    if (!cursorMode) {
        int x = g0.plot.left;
        dc.SetTextAlign(platform::kAlignLeft);
        for (int c = 0; c < data.plottedCount; ++c) {
            const GraphRecord& g = data.curves[c];
            if (g.plotGroup != group || g.hidden) continue;
            dc.SetTextColor(SlotColour(context, g.style.textColour));
            // A short stroke in the curve's colour ahead of its name; in a family of runs
            // the colours are the cases', which follow.
            if (data.runs.runCount < 2) {
                dc.SetPen(platform::Pen::Solid(SlotColour(context, g.style.lineColour), std::max(g.style.lineWidth, 2)));
                int mid = top + lineHeight / 2;
                dc.MoveTo({x, mid}), dc.LineTo({x + 2 * charWidth, mid});
                x += 3 * charWidth;
            }
            dc.TextOut({x, top}, g.caption);
            x += dc.TextExtent(g.caption).cx + 3 * charWidth;
        }
        dc.SetTextColor(GetColourFromSlot(context, colours.text));
        // The cases of a family of runs in their colours, as far as they fit before the X
        // caption.
        const int end = g0.plot.right - dc.TextExtent(g0.xCaption).cx - 2 * charWidth;
        for (int r = 0; r < data.runs.runCount && data.runs.runCount > 1; ++r) {
            const std::string text = RunCaseText(r);
            if (text.empty()) break;
            const int width = 3 * charWidth + dc.TextExtent(text).cx;
            if (x + width > end) {
                dc.TextOut({x, top}, "...");
                break;
            }
            dc.SetPen(platform::Pen::Solid(SlotColour(context, RunSlot(g0, r)), std::max(g0.style.lineWidth, 2)));
            const int mid = top + lineHeight / 2;
            dc.MoveTo({x, mid}), dc.LineTo({x + 2 * charWidth, mid});
            dc.TextOut({x + 3 * charWidth, top}, text);
            x += width + 2 * charWidth;
        }
        dc.SetTextAlign(platform::kAlignRight);
        dc.TextOut({g0.plot.right, top}, g0.xCaption);
        return;
    }
    const std::vector<ReadoutRow> table = CursorReadouts(group);
    const int columns = table.empty() ? 5 : static_cast<int>(table[0].cells.size());
    const int column = std::max(g0.plotWidth / columns, 1);
    dc.SetTextAlign(platform::kAlignRight);
    for (size_t row = 0; row < table.size(); ++row) {
        dc.SetTextColor(table[row].curve < 0 ? GetColourFromSlot(context, colours.text)
                                             : SlotColour(context, data.curves[table[row].curve].style.textColour));
        for (size_t col = 0; col < table[row].cells.size(); ++col) {
            const int x = g0.plot.left + column * static_cast<int>(col);
            const int y = top + static_cast<int>(row) * lineHeight;
            DrawFittedText(context, table[row].cells[col], Rect{x, y, x + column, y + lineHeight}, platform::kDtRight);
        }
    }
}

std::vector<CAPDraw::ReadoutRow> CAPDraw::CursorReadouts(int group) {
    std::vector<ReadoutRow> table;
    int first = -1;
    for (int c = 0; c < data.plottedCount && first < 0; ++c)
        if (data.curves[c].plotGroup == group) first = c;
    if (first < 0) return table;
    const GraphRecord& g0 = data.curves[first];
    if (!g0.IsRectangular()) {
        // Each cursor's point: the frequency it was computed at (the curve's own X on
        // rectangular axes) and its complex value.
        const bool smith = g0.chartKind == kChartSmith;
        table.push_back({-1, {"", "F Left", "Refl. Left", smith ? "Z Left" : "Mag/Ang Left", "F Right", "Refl. Right",
                              smith ? "Z Right" : "Mag/Ang Right"}});
        for (int c = 0; c < data.plottedCount; ++c) {
            const GraphRecord& g = data.curves[c];
            const StoreCurve& sc = data.storeCurves[c];
            if (g.plotGroup != group || g.hidden) continue;
            ReadoutRow row{c, {g.caption}};
            for (int cursor = 0; cursor < 2; ++cursor) {
                const CursorRecord& k = g.cursor[cursor];
                row.cells.push_back(k.run >= 0 && sc.pointCount >= 0 ? FormatAxisValue(g, kXAxis, k.sweep) : "");
                row.cells.push_back(ReflectionText(g, k.x, k.y));
                row.cells.push_back(smith ? ImpedanceText(g, k.x, k.y) : MagnitudeAngleText(g, k.x, k.y));
            }
            table.push_back(std::move(row));
        }
        return table;
    }
    table.push_back({-1, {"", "Left", "Right", "Delta", "Slope"}});
    const GraphRecord& cur =
        data.curves[currentCurve < data.plottedCount && data.curves[currentCurve].plotGroup == group ? currentCurve : first];
    table.push_back({-1, {g0.xCaption, FormatAxisValue(cur, kXAxis, cur.cursor[0].x),
                          FormatAxisValue(cur, kXAxis, cur.cursor[1].x),
                          FormatAxisValue(cur, kXAxis, cur.cursor[1].x - cur.cursor[0].x)}});
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        if (g.plotGroup != group || g.hidden) continue;
        ReadoutRow row{c, {g.caption, FormatAxisValue(g, kYAxis, g.cursor[0].y), FormatAxisValue(g, kYAxis, g.cursor[1].y)}};
        // A digital curve shows its states; a difference of states means nothing.
        if (!g.digital) {
            row.cells.push_back(FormatAxisValue(g, kYAxis, g.cursor[1].y - g.cursor[0].y));
            row.cells.push_back(SlopeText(g.cursor[0].x, g.cursor[1].x, g.cursor[0].y, g.cursor[1].y, false, g.slope));
        }
        table.push_back(std::move(row));
    }
    return table;
}

bool CAPDraw::HitTestGraph(int curve, Point p, int inflate) const {
    const GraphRecord& g = data.curves[curve];
    Rect r{g.plot.left - inflate, g.plot.top - inflate, g.plot.right + inflate + 1, g.plot.bottom + inflate + 1};
    if (g.IsRectangular()) return r.Contains(p);
    return platform::Region::FromEllipse(r).Contains(p);
}

int CAPDraw::GraphIndexAtPoint(Point p) {
    // Digital traces first: the one whose band holds the point, else the nearest band.
    int digital = -1, nearest = 0x7fffffff;
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        if (g.hidden || !g.digital || !HitTestGraph(c, p, 0)) continue;
        int distance = p.y >= g.digitalBandTop && p.y <= g.digitalBandBottom
                           ? 0
                           : std::min(std::abs(p.y - g.digitalBandTop), std::abs(p.y - g.digitalBandBottom));
        if (distance < nearest) nearest = distance, digital = c;
    }
    if (digital >= 0) {
        const GraphRecord& d = data.curves[digital];
        for (int c = 0; c < data.plottedCount; ++c) {
            const GraphRecord& g = data.curves[c];
            if (!g.digital && !g.hidden && g.plotGroup == d.plotGroup && g.groupDigitalStatus == d.groupDigitalStatus)
                return c;
        }
        return digital;
    }
    for (int c = 0; c < data.plottedCount; ++c) {
        const GraphRecord& g = data.curves[c];
        if (g.hidden || !HitTestGraph(c, p, 0)) continue;
        if (currentCurve < data.plottedCount && data.curves[currentCurve].plotGroup == g.plotGroup) return currentCurve;
        return c;
    }
    return -1;
}

void CAPDraw::RepaintAll() {
    if (!IsCreated()) return;
    Invalidate();
    Update();
    RefreshThumbnail(*this);
}

void CAPDraw::RepaintGroup(int group) { RepaintAll(); }

bool CAPFrame::CreatePlotFrame(platform::FrameWindow& main, CAPDraw& view, const std::string& title, int analysisKind) {
    kind = kDraw2DPlot;
    draw = &view;
    view.frame = this;
    view.viewKind = analysisKind;
    if (!CreateChildFrame(main, "Analysis", title)) return false;
    return view.CreateInFrame(this);
}

}  // namespace ob7
