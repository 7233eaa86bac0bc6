// The result windows' circuit-file records: what a window gives back makes a new window
// with the same settings, and damaged values are held within their ranges.
#include <gtest/gtest.h>

#include <algorithm>

#include "plot_fixture.h"
#include "plots/analysis_view.h"
#include "plots/graph_record.h"
#include "plots/histogram_window.h"
#include "plots/performance_window.h"
#include "plots/plot_window_sections.h"
#include "plots/surface_window.h"

using namespace ob7;

// Checks the conversion between plot windows and their records in both directions. Most tests fill
// a window, take its record, apply that to a freshly built window and compare; the damaged-entry
// test starts from hand-made records instead. PlotTestApp runs before any window is built, and the
// analysis index passed when a record is taken is the one passed when it is applied. The
// performance window also reads and writes global per-analysis arrays, so its test has to put
// those back.
TEST(PlotWindowSections, SurfaceSettingsRoundTrip) {
    PlotTestApp();
    CG3DDraw a;
    a.title = "rise";
    a.autoTitle = 0;
    a.patchesX = 12, a.patchesZ = 7, a.patchColour = kPatchGreen, a.contour = 1, a.flashCursor = 1;
    a.xRot = 40, a.yRot = 350, a.zRot = 10;
    a.performance = 1;
    a.valueFormat[2].spec.Set("5E");
    a.scaleFormat[0].spec.Set("2");
    a.slopeMethod = 1;
    a.selectBoxColour = 13;
    a.expression = "V(OUT)";
    a.selection.expression = "Rise_Time(V(OUT),1,1,0.1,0.9)";
    a.selection.xChoice = 1001, a.selection.zChoice = 1;
    // One entry holds the kAllCases marker and another a plain case number, so both kinds of value
    // have to survive, each at its own index.
    a.selection.steppingCase[0] = kAllCases, a.selection.steppingCase[19] = 2;
    const Graph3DWindowRecord record = SurfaceRecord(a, 1, {});
    CG3DDraw b;
    ApplySurfaceRecord(b, record, 1);
    // Equal records alone would not reveal a setting that is never recorded, since it would be
    // absent from both. The checks below therefore read the new window's own members.
    EXPECT_EQ(SurfaceRecord(b, 1, {}), record);
    EXPECT_EQ(b.selection.steppingCase[0], kAllCases);
    EXPECT_EQ(b.selection.steppingCase[19], 2);
    EXPECT_EQ(b.patchColour, kPatchGreen);
    EXPECT_EQ(b.title, "rise");
    // The format was set as the text "5E"; the new window must hold it in parsed form, five digits
    // in scientific style.
    EXPECT_EQ(b.valueFormat[2].spec.StyleName(), "5 Digit Scientific");
    EXPECT_EQ(b.scaleFormat[0].spec.digits, 2);
    EXPECT_EQ(b.slopeMethod, 1);
    EXPECT_EQ(b.selectBoxColour, 13);
}

TEST(PlotWindowSections, HistogramSettingsRoundTrip) {
    PlotTestApp();
    CMCDraw a;
    a.intervals = 23, a.foreColour = 12, a.selectionColour = 10, a.selectBoxColour = 2;
    a.expression = "X_Level(DB(V(OUT)),1,1,-3)";
    const MonteCarloWindowRecord record = HistogramRecord(a, 0, {});
    // The record's selectColour carries selectionColour (10), not selectBoxColour (2). The two
    // values differ so that a mix-up would show.
    EXPECT_EQ(record.selectColour, 10);
    CMCDraw b;
    ApplyHistogramRecord(b, record, 0);
    EXPECT_EQ(b.selectBoxColour, 2);
    EXPECT_EQ(b.selectionColour, 10);
    EXPECT_EQ(b.intervals, 23);
    EXPECT_EQ(HistogramRecord(b, 0, {}), record);
}

// A performance window keeps the View menu's choices of its analysis, which come back
// with it; a word without them leaves the analysis' own.
TEST(PlotWindowSections, PerformanceWindowKeepsTheViewChoices) {
    PlotTestApp();
    // These arrays outlive the test, so their values are saved here and restored on the last line.
    const int flags = AnalysisFlags[1], plus = AnalysisPlusMark[1], horizontal = AnalysisHorizontalCursor[1];
    CPMDraw a;
    AnalysisFlags[1] = kViewHorizontalGrids | kViewMinorLogGrids;
    AnalysisPlusMark[1] = 1, AnalysisHorizontalCursor[1] = 1;
    const PerformanceWindowRecord record = PerformanceRecord(a, 1, {});
    EXPECT_EQ(record.options, AnalysisFlags[1]);
    EXPECT_EQ(record.plusMark, 1);
    EXPECT_EQ(record.horizontalCursor, 1);
    // Different values go in before the record is applied; otherwise the checks below would pass
    // on what was left from the first window.
    AnalysisFlags[1] = kViewVerticalGrids, AnalysisPlusMark[1] = 0, AnalysisHorizontalCursor[1] = 0;
    CPMDraw b;
    ApplyPerformanceRecord(b, record, 1);
    EXPECT_EQ(AnalysisFlags[1], kViewHorizontalGrids | kViewMinorLogGrids);
    EXPECT_EQ(AnalysisPlusMark[1], 1);
    EXPECT_EQ(AnalysisHorizontalCursor[1], 1);
    EXPECT_EQ(PerformanceRecord(b, 1, {}), record);
    // A default record leaves the view flags alone, yet its horizontal cursor setting still
    // applies: the cursor goes from 1 to 0.
    PerformanceWindowRecord old;
    ApplyPerformanceRecord(b, old, 1);
    EXPECT_EQ(AnalysisFlags[1], kViewHorizontalGrids | kViewMinorLogGrids);
    EXPECT_EQ(AnalysisHorizontalCursor[1], 0);
    AnalysisFlags[1] = flags, AnalysisPlusMark[1] = plus, AnalysisHorizontalCursor[1] = horizontal;
}

TEST(PlotWindowSections, DamagedEntriesStayInRange) {
    PlotTestApp();
    Graph3DWindowRecord surface;
    // Patch counts are held to the nearest limit: -5 becomes 2 and 99999 becomes 1000.
    surface.patchesX = -5, surface.patchesZ = 99999, surface.colour = 12;
    surface.function.tempCase = kAllCases;
    CG3DDraw s;
    ApplySurfaceRecord(s, surface, 0);
    EXPECT_EQ(s.patchesX, 2);
    EXPECT_EQ(s.patchesZ, 1000);
    EXPECT_EQ(s.patchColour, kPatchGreen);
    EXPECT_EQ(s.selection.temperatureCase, kAllCases);
    MonteCarloWindowRecord histogram;
    // An excessive interval count is replaced, not cut to the nearest limit: 500 gives 11,
    // although the round trip above keeps 23.
    histogram.intervals = 500;
    histogram.function.tempCase = kAllCases;
    CMCDraw h;
    ApplyHistogramRecord(h, histogram, 0);
    EXPECT_EQ(h.intervals, 11);
    EXPECT_EQ(h.temperatureCase, 0);  // a histogram shows one temperature
    PerformanceWindowRecord performance;
    // Only the line width is set, so the group of 1 checked below comes from a curve whose group
    // was left at its default.
    performance.curves.emplace_back().lineWidth = 40;
    CPMDraw p;
    ApplyPerformanceRecord(p, performance, 0);
    // Stops the test here if no plot came back, because the next lines index the first element.
    ASSERT_EQ(p.plots.size(), 1u);
    EXPECT_EQ(p.plots[0].style.lineWidth, 7);
    EXPECT_EQ(p.plots[0].plotGroup, 1);
}

TEST(PlotWindowSections, PerformancePlotsKeepTheirAxes) {
    PlotTestApp();
    CPMDraw a;
    PerfPlotDef p;
    p.selection.expression = "Peak_Y(V(OUT),1,1)";
    p.selection.xChoice = kAxisTemperature;
    p.plotGroup = 2, p.hidden = 1, p.key = 4;
    p.style.lineColour = 9, p.style.textColour = 10, p.style.lineWidth = 3;
    p.keepsAxes = true;
    // The axes differ in range and in their linear setting, so swapping them would be noticed.
    p.axis[kXAxis].min = -40, p.axis[kXAxis].max = 125, p.axis[kXAxis].linear = 1;
    p.axis[kYAxis].min = 1e-3, p.axis[kYAxis].max = 10, p.axis[kYAxis].linear = 0;
    p.axis[kYAxis].valueFormat.spec.Set("4E");
    a.plots.push_back(p);
    const PerformanceWindowRecord record = PerformanceRecord(a, 0, {});
    ASSERT_EQ(record.curves.size(), 1u);
    CPMDraw b;
    ApplyPerformanceRecord(b, record, 0);
    ASSERT_EQ(b.plots.size(), 1u);
    const PerfPlotDef& q = b.plots[0];
    EXPECT_EQ(q.selection.expression, p.selection.expression);
    EXPECT_EQ(q.plotGroup, 2);
    EXPECT_EQ(q.hidden, 1);
    EXPECT_TRUE(q.keepsAxes);
    EXPECT_EQ(q.axis[kXAxis].min, -40);
    EXPECT_EQ(q.axis[kYAxis].linear, 0);
    // Compares the characters of the format text; EXPECT_EQ on C strings would compare addresses.
    EXPECT_STREQ(q.axis[kYAxis].valueFormat.spec.text, p.axis[kYAxis].valueFormat.spec.text);
    // Comparing the recorded curves whole also covers recorded settings not checked one by one
    // above.
    EXPECT_EQ(PerformanceRecord(b, 0, {}).curves, record.curves);
}
