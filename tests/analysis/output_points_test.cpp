// Output points: curve expressions evaluated, clamped and stored at each accepted point.

#include "analysis/output_points.h"

#include <gtest/gtest.h>

#include <cmath>

#include "expression/expression_context.h"
#include "sim/engine/run_helpers.h"
#include "foundation/report_sink.h"
#include "sim/engine/run_control.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace output_points {

// Drives AnalysisPlot without a simulator: a stub expression context serves one analog voltage,
// and each test sets the time and that voltage by hand. BuildGraphs turns curve rows into curves.
// Points then evaluates and stores one value set per step and ends with PlotNewPoints, after which
// RunPointValue reads the results back. The run values, the log sink and the shown-error mark are
// globals shared by the tests, so the fixture sets or clears them around each test.
class NodeContext : public NoCircuitExpressionContext {
public:
    double a = 0;
    const RunValues& Run() const override { return ob7::Run; }
    // A is node 1 and "0" is node 0; -1 means no such name.
    int FindNode(std::string_view name, int) const override { return name == "A" ? 1 : name == "0" ? 0 : -1; }
    int AnalogNodeCount() const override { return 1; }
    // Hands out the address of the live member, because Points changes the voltage between steps
    // without building the curves again.
    const double* NodeVoltage(int node) const override { return node == 1 ? &a : nullptr; }
    // Matches by address, not by value, so it must name the same storage that NodeVoltage returns.
    bool IsSolutionEntry(const double* p) const override { return p == &a; }
};

class Quiet : public ReportSink {
public:
    std::vector<int> ids;
    int Deliver(const ReportDelivery& r) override {
        ids.push_back(r.id);
        return 0;
    }
};

CurveRowRecord Row(const char* x, const char* y, int options, char group = '1') {
    CurveRowRecord r;
    r.xExpression = x;
    r.yExpression = y;
    r.options = options;
    r.plotGroup = group;
    // Both axes start on "Auto"; a test that needs a fixed range overwrites the field afterwards.
    r.xRange = r.yRange = "Auto";
    return r;
}

class OutputPoints : public ::testing::Test {
protected:
    void SetUp() override {
        SetBatchLogSink(&quiet);
        AnalysisKind = 0;
        ob7::Run.analysis_kind = 0;  // curves compile for a transient
        plot.context = &context;
    }
    void TearDown() override {
        // The sink pointer is global while quiet dies with the fixture, so it must be cleared
        // here.
        SetBatchLogSink(nullptr);
        RunControl.error_shown = 0;  // run errors show once per run
    }
    // Hands over points at t = 0 .. n-1 with V(A) = values[i] in one run.
    void Points(const std::vector<double>& values) {
        // The store is emptied and a run begun before the first point, so the tests read their
        // values back as run 0, counting points from 0.
        plot.ResetPointStore();
        plot.BeginRun({});
        for (size_t i = 0; i < values.size(); ++i) {
            ob7::Run.time = static_cast<double>(i);
            context.a = values[i];
            // Evaluation comes before storing, since StoreRunPoint is passed only the time.
            // ASSERT_EQ also requires this helper to return void.
            ASSERT_EQ(plot.EvaluateRunPoint(), 0);
            plot.StoreRunPoint(ob7::Run.time);
        }
        plot.PlotNewPoints();
    }
    NodeContext context;
    AnalysisPlot plot;
    Quiet quiet;
};

TEST_F(OutputPoints, PlottedCurvesComeFirstThenListedOnes) {
    // The first row has a blank group and CO_OUTPUT, so it is only listed; the second has group 2
    // and is plotted. The build therefore reverses their order.
    std::vector<CurveRowRecord> rows = {Row("T", "V(A)", CO_OUTPUT | CO_LINEARX | CO_LINEARY, ' '),
                                        Row("T", "2*V(A)", CO_LINEARX | CO_LINEARY, '2')};
    ASSERT_EQ(plot.BuildGraphs(rows, true, 1), 0);
    ASSERT_EQ(plot.curves.size(), 2u);
    EXPECT_EQ(plot.curves[0].row, 1);
    EXPECT_EQ(plot.curves[0].flags, kCurvePlotted);
    EXPECT_EQ(plot.curves[0].plotGroup, 2);
    EXPECT_EQ(plot.curves[1].row, 0);
    EXPECT_EQ(plot.curves[1].flags, kCurveListed);
    // X exactly T on a linear transient axis shares the sweep column.
    EXPECT_EQ(plot.storeCurves[0].columns[0], 0);
    Points({1, 2, 3});
    // Arguments are curve, run, point and axis. At point 2 the voltage is 3, so curve 0, built
    // from 2*V(A), holds 6.
    EXPECT_EQ(plot.RunPointValue(0, 0, 2, kAxisY), 6);
    EXPECT_EQ(plot.RunPointValue(1, 0, 2, kAxisY), 3);
    EXPECT_EQ(plot.RunPointValue(1, 0, 2, kAxisX), 2);
}

TEST_F(OutputPoints, ValuesAreClampedAndLogAxesFloored) {
    // The first row leaves out CO_LINEARY to get a log Y axis. With 1 V at point 1 the other two
    // reach 1e60 and -1e60, past the clamp on either side.
    std::vector<CurveRowRecord> rows = {Row("T", "V(A)", CO_LINEARX, '2'), Row("T", "V(A)*1e60", CO_LINEARX | CO_LINEARY),
                                        Row("T", "-V(A)*1e60", CO_LINEARX | CO_LINEARY)};
    ASSERT_EQ(plot.BuildGraphs(rows, true, 1), 0);
    Points({0, 1});
    EXPECT_EQ(plot.RunPointValue(0, 0, 0, kAxisY), kLogAxisFloor);  // log Y of 0: no gap
    EXPECT_EQ(plot.RunPointValue(0, 0, 1, kAxisY), 1);
    EXPECT_EQ(plot.RunPointValue(1, 0, 1, kAxisY), kPlotClamp);
    EXPECT_EQ(plot.RunPointValue(2, 0, 1, kAxisY), -kPlotClamp);
}

TEST_F(OutputPoints, FrequencyTypedAsXOfATransientPlotsAgainstTime) {
    std::vector<CurveRowRecord> rows = {Row("f", "V(A)", CO_LINEARX | CO_LINEARY)};
    ASSERT_EQ(plot.BuildGraphs(rows, true, 1), 0);
    EXPECT_EQ(plot.curves[0].mark[kAxisX], 'F');
    // A value unlike any of the times 0, 1 and 2, so reading the frequency by mistake would show.
    ob7::Run.frequency = 1234;
    Points({5, 6, 7});
    EXPECT_EQ(plot.RunPointValue(0, 0, 2, kAxisX), 2);  // the time, not 1234
}

TEST_F(OutputPoints, EveryFifthPointIsKeptAndTheLastPendingOneAtTheCaseEnd) {
    std::vector<CurveRowRecord> rows = {Row("T", "V(A)", CO_LINEARX | CO_LINEARY)};
    plot.plotEveryN = 5;
    ASSERT_EQ(plot.BuildGraphs(rows, true, 1), 0);
    // Each value equals its point index, so the kept list names the points: 0, 5 and 10 fall on
    // the step of five, and 12 is the pending last one.
    Points({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    std::vector<double> kept;
    for (int i = 0; i < plot.RunPointCount(0, 0); ++i) kept.push_back(plot.RunPointValue(0, 0, i, kAxisY));
    EXPECT_EQ(kept, (std::vector<double>{0, 5, 10, 12}));
}

TEST_F(OutputPoints, SetUpErrorsAreReported) {
    // Each row has one reason to fail: group 0 without CO_OUTPUT leaves nothing to draw, "5,-1"
    // puts a negative bound on a log Y axis, and "2,2" has no width.
    const struct {
        CurveRowRecord row;
        int code;
    } cases[] = {
        {Row("T", "V(A)", CO_LINEARX | CO_LINEARY, '0'), kMsgNoExpressionToPlot},
        {[] { auto r = Row("T", "V(A)", CO_LINEARX); r.yRange = "5,-1"; return r; }(), kMsgIllegalRange},
        {[] { auto r = Row("T", "V(A)", CO_LINEARX | CO_LINEARY); r.yRange = "2,2"; return r; }(), kMsgIllegalRange},
    };
    for (const auto& c : cases) {
        std::vector<CurveRowRecord> rows = {c.row};
        quiet.ids.clear();
        // Without this reset the error shown for one case would keep the next from being reported.
        RunControl.error_shown = 0;
        EXPECT_EQ(plot.BuildGraphs(rows, true, 1), c.code);
        ASSERT_FALSE(quiet.ids.empty());
        EXPECT_EQ(quiet.ids[0], c.code);
    }
    // With "auto-scale ranges" set, an unreadable range auto-scales instead.
    plot.analysisFlags = 1 << 15;
    // Reuses the "5,-1" row that was refused above, so only the flag accounts for the different
    // outcome.
    std::vector<CurveRowRecord> rows = {cases[1].row};
    EXPECT_EQ(plot.BuildGraphs(rows, true, 1), 0);
    EXPECT_TRUE(plot.curves[0].autoScale[kAxisY]);
}

// A HEX or BIN curve is a bus: its radix and bit width go with it to the plot.
class BusContext : public NodeContext {
public:
    uint16_t states[2] = {507, 504};  // digital nodes count on their own: 2 and 3 of 3
    // Names other than Q0 and Q1 go to the base class, so A and "0" still resolve.
    int FindNode(std::string_view name, int scope) const override {
        if (name == "Q0") return 2;
        if (name == "Q1") return 3;
        return NodeContext::FindNode(name, scope);
    }
    int DigitalNodeCount() const override { return 3; }
    const uint16_t* DigitalNodeState(int node) const override {
        return node == 2 ? &states[0] : node == 3 ? &states[1] : nullptr;
    }
};

TEST_F(OutputPoints, BusCurvesKeepTheirRadixAndWidth) {
    BusContext bus;
    plot.context = &bus;
    std::vector<CurveRowRecord> rows = {Row("T", "HEX(Q0,Q1)", CO_LINEARX | CO_LINEARY),
                                        Row("T", "BIN(Q0,Q1,Q0)", CO_LINEARX | CO_LINEARY),
                                        Row("T", "D(Q0)", CO_LINEARX | CO_LINEARY)};
    ASSERT_EQ(plot.BuildGraphs(rows, true, 1), 0) << (quiet.ids.empty() ? 0 : quiet.ids.back());
    ASSERT_EQ(plot.curves.size(), 3u);
    EXPECT_TRUE(plot.curves[0].digital);
    EXPECT_EQ(plot.curves[0].busRadix, kRadixHex);
    // The width counts arguments, not distinct nodes: BIN(Q0,Q1,Q0) below gives 3 although Q0
    // appears twice.
    EXPECT_EQ(plot.curves[0].busWidth, 2);
    EXPECT_EQ(plot.curves[1].busRadix, kRadixBinary);
    EXPECT_EQ(plot.curves[1].busWidth, 3);
    EXPECT_TRUE(plot.curves[2].digital);
    // A single digital node is digital but no bus, so its radix stays 0.
    EXPECT_EQ(plot.curves[2].busRadix, 0);
    // bus is local and ends before the fixture's plot does, so the pointer goes back to the member
    // context.
    plot.context = &context;
}

}  // namespace output_points
}  // namespace ob7
