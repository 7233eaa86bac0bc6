/*
 * Carries the settings of surface, histogram and performance windows between the live views and
 * the records of their sections. Each window kind has a pair of functions. The Apply function
 * copies a record into a view, mostly key by key so that a missing key leaves the view's value
 * alone. Its counterpart takes a record by value, overwrites what the view knows and returns it,
 * so whatever the view does not hold passes through unchanged. The parameter kind picks the slot
 * in arrays kept per analysis, some in the view and some global, so it must be a valid index
 * there.
 */
#include "plots/plot_window_sections.h"

#include <algorithm>

#include "circuit/analysis_setup.h"
#include "circuit/circuit_document.h"
#include "foundation/font_record.h"
#include "libraries/library_text.h"
#include "plots/analysis_view.h"
#include "plots/graph_record.h"
#include "plots/histogram_window.h"
#include "plots/performance_window.h"
#include "plots/plot_object_sections.h"
#include "plots/surface_window.h"
#include "foundation/profile.h"
#include "ui/framework/fonts.h"

namespace ob7 {

namespace {

// A blank font is one the record was given no font for: the window keeps its own.
bool HasFont(const FontRecord& font) {
    return !(font == FontRecord{});
}

// The keys every window has: its titles, its place on the analysis' print layout sheet
// and its selection colour.
void ApplyWindowKeys(CANDraw& v, const PlotWindowKeys& r, int kind) {
    // Has tells a key that was present from a field that merely holds its default, so a missing
    // key cannot reset the window.
    if (r.Has("TITLE")) v.title = r.title;
    if (r.Has("AUTOTITLE")) v.autoTitle = r.autoTitle ? 1 : 0;
    if (r.Has("PRINTPREVIEW")) v.printLayoutSelected[kind] = r.printPreview.on;
    if (r.Has("PRINTPREVIEW")) std::copy_n(r.printPreview.place, 4, v.printLayoutPlace[kind]);
    if (r.Has("SELECT COLOR")) v.selectionColour = r.selectColour;
}

// The reverse of ApplyWindowKeys, plus the frame's placement, which RecordPlacement reads back.
// Without a created frame there is nothing to measure and the record keeps the placement it came
// with.
void GiveWindowKeys(const CANDraw& v, PlotWindowKeys& r, int kind) {
    r.title = v.title;
    r.autoTitle = v.autoTitle;
    if (v.frame && v.frame->IsCreated()) {
        // A place written the same stays as the record held it.
        const platform::Placement now = v.frame->GetPlacement();
        WindowPlacement placement;
        // A length other than zero is what marks a placement as set; RecordPlacement refuses a
        // record whose length is 0.
        placement.length = 44;
        placement.showCommand = static_cast<uint32_t>(now.show);
        placement.normal = now.normal;
        if (!r.placement.length || WindowPlacementText(placement) != WindowPlacementText(r.placement))
            r.placement = placement;
    }
    r.printPreview.on = v.printLayoutSelected[kind];
    std::copy_n(v.printLayoutPlace[kind], 4, r.printPreview.place);
    r.selectColour = v.selectionColour;
}

// SelectionOf and GiveSelection are mirror images: a field added to one needs its partner in the
// other, or it is lost when a window is saved and loaded again. Both copy exactly kSelectionSteps
// stepping cases, so both arrays must be at least that long.
CaseSelection SelectionOf(const PerfCallRecord& f) {
    CaseSelection s;
    s.expression = f.text;
    s.xChoice = f.xData;
    s.zChoice = f.zData;
    s.temperatureCase = f.tempCase;
    s.monteCarloCase = f.mcCase;
    std::copy_n(f.steppingCase, kSelectionSteps, s.steppingCase);
    return s;
}

void GiveSelection(const CaseSelection& s, PerfCallRecord& f) {
    f.text = s.expression;
    f.xData = s.xChoice;
    f.zData = s.zChoice;
    f.tempCase = s.temperatureCase;
    f.mcCase = s.monteCarloCase;
    std::copy_n(s.steppingCase, kSelectionSteps, f.steppingCase);
}

}  // namespace

// Turns a record's placement into one a frame can take. On false the caller's placement is
// untouched, so it can be filled with a default beforehand.
bool RecordPlacement(const PlotWindowKeys& record, platform::Placement& placement) {
    // A placement whose restored rectangle has no width was never set.
    if (!record.placement.length || record.placement.normal.right == record.placement.normal.left) return false;
    placement.normal = record.placement.normal;
    const int show = static_cast<int>(record.placement.showCommand);
    // Only 2 and 3 are taken over as they are. Any other number, such as 0 or 7, becomes Normal,
    // so a damaged record cannot cast to an undefined state.
    placement.show = show == 2 || show == 3 ? static_cast<platform::ShowState>(show) : platform::ShowState::Normal;
    return true;
}

// ---- [Graph 3D] -------------------------------------------------------------------------

void ApplySurfaceRecord(CG3DDraw& v, const Graph3DWindowRecord& r, int kind) {
    ApplyWindowKeys(v, r, kind);
    // Fonts are judged by content instead of by key: a blank FontRecord counts as not given.
    if (HasFont(r.font)) v.windowFont = r.font;
    if (HasFont(r.objectFont)) v.objectFont = r.objectFont;
    // Through the base reference the name means CDraw's own backgroundColour, even where the
    // derived view declares a member of the same name.
    CDraw& window = v;
    if (r.Has("WINBACKGROUND COLOR")) window.backgroundColour = r.background;
    if (r.Has("WIREGRID COLOR")) v.wireGridColour = r.wireGridColour;
    if (r.Has("GRID COLOR")) v.gridColour = r.gridColour;
    if (r.Has("BACKGROUNDX")) v.backgroundX = r.backgroundX;
    if (r.Has("BACKGROUNDY")) v.backgroundY = r.backgroundY;
    if (r.Has("BACKGROUNDZ")) v.backgroundZ = r.backgroundZ;
    if (r.Has("SELECT BOX COLOR")) v.selectBoxColour = r.selectBoxColour;
    // Out of range values go to the nearer end: 9 becomes 5 and -1 becomes 0.
    if (r.Has("COLOR")) v.patchColour = std::clamp(r.colour, 0, 5);
    if (r.Has("ISOLINES")) v.isolines = r.isolines;
    if (r.Has("AXIS BACKGROUND")) v.axisBackground = r.axisBackground;
    if (r.Has("GRID")) v.grid = r.grid;
    if (r.Has("AXES")) v.axes = r.axes;
    if (r.Has("SCALES")) v.scales = r.scales;
    if (r.Has("CONTOUR")) v.contour = r.contour;
    if (r.Has("FLASH CURSOR")) v.flashCursor = r.flashCursor;
    // A damaged count never asks for a grid beyond reason.
    if (r.Has("PATCHES X")) v.patchesX = r.patchesX < 1 ? 2 : std::min(r.patchesX, 1000);
    // For example 0 or -4 gives 2, 1 stays 1, and 5000 gives 1000.
    if (r.Has("PATCHES Z")) v.patchesZ = r.patchesZ < 1 ? 2 : std::min(r.patchesZ, 1000);
    if (r.Has("XROT")) v.xRot = r.xRot;
    if (r.Has("YROT")) v.yRot = r.yRot;
    if (r.Has("ZROT")) v.zRot = r.zRot;
    if (r.Has("PERFORMANCE")) v.performance = r.performance;
    for (int axis = 0; axis < 3; ++axis) {
        // An empty text means no format was given, so the view keeps the one it has.
        if (!r.valueFormat[axis].empty()) v.valueFormat[axis].spec.Set(r.valueFormat[axis].c_str());
        if (!r.scaleFormat[axis].empty()) v.scaleFormat[axis].spec.Set(r.scaleFormat[axis].c_str());
    }
    if (r.Has("SLOPE CALCULATION")) v.slopeMethod = std::clamp(r.slopeCalculation, 0, 2);
    if (r.Has("EXPRESSION")) v.expression = r.expression;
    // Taken over without a key test: the whole selection is replaced by what the record holds,
    // defaults included.
    v.selection = SelectionOf(r.function);
}

// Pass the record the window was loaded from to keep what the view does not hold. Values limited
// on loading are written back limited: a record with 5000 X patches is saved with 1000.
Graph3DWindowRecord SurfaceRecord(const CG3DDraw& v, int kind, Graph3DWindowRecord r) {
    GiveWindowKeys(v, r, kind);
    // Written unconditionally, so a record that came with a blank font leaves with the font the
    // window really uses.
    r.font = v.windowFont;
    r.objectFont = v.objectFont;
    const CDraw& window = v;
    r.background = window.backgroundColour;
    r.wireGridColour = v.wireGridColour;
    r.gridColour = v.gridColour;
    r.backgroundX = v.backgroundX;
    r.backgroundY = v.backgroundY;
    r.backgroundZ = v.backgroundZ;
    r.selectBoxColour = v.selectBoxColour;
    r.colour = v.patchColour;
    r.isolines = v.isolines;
    r.axisBackground = v.axisBackground;
    r.grid = v.grid;
    r.axes = v.axes;
    r.scales = v.scales;
    r.contour = v.contour;
    r.flashCursor = v.flashCursor;
    r.patchesX = v.patchesX;
    r.patchesZ = v.patchesZ;
    r.xRot = v.xRot;
    r.yRot = v.yRot;
    r.zRot = v.zRot;
    r.performance = v.performance;
    for (int axis = 0; axis < 3; ++axis) {
        r.valueFormat[axis] = v.valueFormat[axis].spec.text;
        r.scaleFormat[axis] = v.scaleFormat[axis].spec.text;
    }
    r.slopeCalculation = v.slopeMethod;
    r.expression = v.expression;
    GiveSelection(v.selection, r.function);
    return r;
}

// ---- [Monte Carlo] ----------------------------------------------------------------------

void ApplyHistogramRecord(CMCDraw& v, const MonteCarloWindowRecord& r, int kind) {
    ApplyWindowKeys(v, r, kind);
    if (HasFont(r.font)) v.windowFont = r.font;
    if (HasFont(r.objectFont)) v.objectFont = r.objectFont;
    CDraw& window = v;
    if (r.Has("WINBACKGROUND COLOR")) window.backgroundColour = r.background;
    // A different setting from the window background above: this one goes to the member as CMCDraw
    // sees it, the other to CDraw's.
    if (r.Has("BACKGROUNDCOLOR")) v.backgroundColour = r.backgroundColour;
    if (r.Has("GRID COLOR")) v.gridColour = r.gridColour;
    if (r.Has("FORE COLOR")) v.foreColour = r.foreColour;
    if (r.Has("SHADOW COLOR")) v.shadowColour = r.shadowColour;
    if (r.Has("SELECT BOX COLOR")) v.selectBoxColour = r.selectBoxColour;
    // An unusable count falls back to 11 and is not moved to the nearest limit: 500 gives 11, not
    // 200.
    if (r.Has("INTERVALS")) v.intervals = r.intervals >= 2 && r.intervals <= 200 ? r.intervals : 11;
    if (r.Has("FORMAT")) v.format.Set(r.format.c_str());
    v.expression = r.function.text;
    // The choice of all cases becomes case 0 here, and HistogramRecord then saves that 0. The
    // other fields of the function are not read.
    v.temperatureCase = r.function.tempCase == kAllCases ? 0 : r.function.tempCase;
}

// Only the text and the temperature case of the function are replaced; its remaining fields stay
// as the passed record had them.
MonteCarloWindowRecord HistogramRecord(const CMCDraw& v, int kind, MonteCarloWindowRecord r) {
    GiveWindowKeys(v, r, kind);
    r.font = v.windowFont;
    r.objectFont = v.objectFont;
    const CDraw& window = v;
    r.background = window.backgroundColour;
    r.backgroundColour = v.backgroundColour;
    r.gridColour = v.gridColour;
    r.foreColour = v.foreColour;
    r.shadowColour = v.shadowColour;
    r.selectBoxColour = v.selectBoxColour;
    r.intervals = v.intervals;
    r.format = v.format.text;
    r.function.text = v.expression;
    r.function.tempCase = v.temperatureCase;
    return r;
}

// ---- [Performance] and [Performance WaveForm] -------------------------------------------

void ApplyPerformanceRecord(CPMDraw& v, const PerformanceWindowRecord& r, int kind) {
    ApplyWindowKeys(v, r, kind);
    PlotColours& c = v.colours;
    // The comma keeps both assignments under the one condition. The record holds the colour inside
    // the font, while the view keeps it apart in its colour slots; PerformanceRecord joins the two
    // again.
    if (HasFont(r.font)) v.labelFont = CreateFontFromRecord(r.font), c.text = r.font.color;
    if (HasFont(r.objectFont)) v.objects.defaultFont = r.objectFont;
    if (HasFont(r.trackerForeground))
        v.tagFont = CreateFontFromRecord(r.trackerForeground), v.tagFrameColour = r.trackerForeground.color;
    if (r.Has("GRID COLOR")) c.grid = r.gridColour;
    if (r.Has("GRID WEIGHT")) c.gridWidth = r.gridWeight;
    if (r.Has("GRID PATTERN")) c.gridPattern = r.gridPattern;
    if (r.Has("GRAPH BACKGROUND")) c.graphBackground = r.graphBackground;
    // Records written before hold the window frame's own colour (64) here.
    if (r.Has("WINBACKGROUND COLOR")) if (r.background >= 0 && r.background < 64) c.windowBackground = r.background;
    if (r.Has("SELECT BOX COLOR")) c.selectBox = r.selectBoxColour;
    if (r.Has("TRACKER INTERCEPT")) v.trackIntercept = r.trackerIntercept;
    if (r.Has("TRACKER MOUSE")) v.trackMouse = r.trackerMouse;
    if (r.Has("TRACKER CURSOR")) v.trackCursor = r.trackerCursor;
    if (r.Has("TRACKER BACKGROUND")) v.tagFillColour = r.trackerBackground;
    if (r.Has("BASELINE COLOR")) c.baseline = r.baselineColour;
    if (r.Has("SAME Y SCALES")) v.data.sameYScales = r.sameYScales;
    // The View menu's choices of the analysis, which every plot of it shows. A word
    // without view choices (written before they were kept) leaves the analysis' own.
    if (r.Has("OPTIONS")) if (r.options & kViewOptionBits)
        AnalysisFlags[kind] = (AnalysisFlags[kind] & ~kViewOptionBits) | (r.options & kViewOptionBits);
    // Like the view options, this mark and the horizontal cursor are stored per analysis and not
    // in the view, so loading one window changes them for the whole analysis.
    if (r.Has("PLUSMARK")) AnalysisPlusMark[kind] = r.plusMark;
    if (r.Has("HORIZONTAL CURSOR")) AnalysisHorizontalCursor[kind] = r.horizontalCursor;
    for (const auto& [header, lines] : r.attached)
        if (EqualNoCase(header, "AObject")) AppendKeptObject(v.objects, lines, kind);
    // Curves are appended to the plots the view already holds, in record order. Each starts from
    // NewPlot, whose values stand wherever the record gives none.
    for (const PerfCurveRecord& curve : r.curves) {
        PerfPlotDef p = v.NewPlot("");
        // The whole record stays with the plot. PerformanceRecord starts from this copy, so fields
        // without a counterpart in the plot survive a save.
        p.read = curve;
        p.selection = SelectionOf(curve.function);
        p.style.lineColour = curve.lineColour;
        p.style.textColour = curve.textColour;
        p.style.lineWidth = std::clamp(curve.lineWidth, 1, 7);
        p.style.pattern = static_cast<unsigned char>(curve.pattern);
        // A plotNum of 0 means no group was given and leaves NewPlot's choice; 12 becomes 9 and -3
        // becomes 1.
        if (curve.plotNum) p.plotGroup = std::clamp(curve.plotNum, 1, 9);
        p.hidden = curve.enable ? 0 : 1;
        // A key another plot of the window holds is not taken twice.
        const int key = curve.aliasId;
        // Plots added earlier in this loop are checked too, so the first one wins: of two curves
        // with aliasId 4, the second keeps the key NewPlot gave it, as does a curve with 0 or a
        // negative id.
        if (key > 0 && std::none_of(v.plots.begin(), v.plots.end(), [key](const PerfPlotDef& o) { return o.key == key; }))
            p.key = key;
        p.keepsAxes = curve.axes;
        // The loop condition includes curve.axes, so a curve without axes of its own never touches
        // the plot's.
        for (int a = 0; a < 2 && curve.axes; ++a) {
            const PerfCurveAxis& from = curve.axis[a];
            AxisScaleRecord& axis = p.axis[a == 0 ? kXAxis : kYAxis];
            // The record knows only on and off, so on always returns as scaling by range,
            // whichever automatic mode was saved.
            axis.autoMark = from.autoScale ? kAutoScaleByRange : kNoAutoScale;
            axis.min = from.min;
            axis.max = from.max;
            axis.gridStep = from.grid;
            axis.minorStep = from.bold;
            axis.valueFormat.spec.Set(from.valueFormat.c_str());
            axis.scaleFormat.spec.Set(from.scaleFormat.c_str());
            // A negative value stands for not given; the axis then keeps its present setting.
            if (from.linear >= 0) axis.linear = from.linear;
        }
        v.plots.push_back(p);
    }
}

PerformanceWindowRecord PerformanceRecord(CPMDraw& v, int kind, PerformanceWindowRecord r) {
    GiveWindowKeys(v, r, kind);
    const PlotColours& c = v.colours;
    r.font = FontRecordOf(v.labelFont, c.text);
    r.objectFont = v.objects.defaultFont;
    r.trackerForeground = FontRecordOf(v.tagFont, v.tagFrameColour);
    r.gridColour = c.grid;
    r.gridWeight = c.gridWidth;
    r.gridPattern = c.gridPattern;
    r.graphBackground = c.graphBackground;
    r.background = c.windowBackground;
    r.selectBoxColour = c.selectBox;
    r.trackerIntercept = v.trackIntercept;
    r.trackerMouse = v.trackMouse;
    r.trackerCursor = v.trackCursor;
    r.trackerBackground = v.tagFillColour;
    r.baselineColour = c.baseline;
    r.sameYScales = v.data.sameYScales;
    // The full flag word is written, but ApplyPerformanceRecord takes back only the bits in
    // kViewOptionBits.
    r.options = AnalysisFlags[kind];
    r.plusMark = AnalysisPlusMark[kind];
    r.horizontalCursor = AnalysisHorizontalCursor[kind];
    // The window's drawings as they are now, after its tool bar.
    std::erase_if(r.attached, [](const auto& section) { return EqualNoCase(section.first, "AObject"); });
    // The old AObject sections were removed just before, so repeated saving does not double the
    // drawings. Other attached sections keep their order and stand ahead of them.
    for (std::vector<std::string>& lines : ObjectSectionLines(v.objects)) r.attached.emplace_back("AObject", std::move(lines));
    // Rebuilt from the view's plots, so a plot that was removed drops out and the order follows
    // v.plots.
    r.curves.clear();
    for (const PerfPlotDef& p : v.plots) {
        PerfCurveRecord curve = p.read;
        GiveSelection(p.selection, curve.function);
        curve.lineColour = p.style.lineColour;
        curve.textColour = p.style.textColour;
        curve.lineWidth = p.style.lineWidth;
        curve.pattern = p.style.pattern;
        curve.plotNum = p.plotGroup;
        // A plot whose recorded id was already taken is saved under the key it actually has.
        curve.aliasId = p.key;
        curve.enable = p.hidden ? 0 : 1;
        curve.axes = p.keepsAxes;
        // Without axes of its own the plot writes none, and the axis values from the record it was
        // read from remain.
        for (int a = 0; a < 2 && p.keepsAxes; ++a) {
            const AxisScaleRecord& axis = p.axis[a == 0 ? kXAxis : kYAxis];
            PerfCurveAxis& to = curve.axis[a];
            to.autoScale = axis.autoMark != kNoAutoScale;
            to.min = axis.min;
            to.max = axis.max;
            to.grid = axis.gridStep;
            to.bold = axis.minorStep;
            to.valueFormat = axis.valueFormat.spec.text;
            to.scaleFormat = axis.scaleFormat.spec.text;
            to.linear = axis.linear;
        }
        r.curves.push_back(std::move(curve));
    }
    return r;
}

}  // namespace ob7
