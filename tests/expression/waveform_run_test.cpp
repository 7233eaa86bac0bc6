// Stateful operators compiled and evaluated as a run drives them through the run hooks.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/waveform_run_hooks.h"
#include "fake_circuit.h"

namespace ob7 {
namespace waveform_run {

// Keeps the ticks in the order they are handed over and answers 0 to each, so a test can compare
// the whole schedule with a literal list.
class Circuit : public test::FakeCircuit {
public:
    std::vector<long long> breakpoints;
    int AddTimeBreakpoint(long long tick) override {
        breakpoints.push_back(tick);
        return 0;
    }
};

// A plot view with graphs of compiled expressions and stored points, and one
// expression-driven device list.
class Owners : public RunExpressionOwners {
public:
    // Index 0 of text and expr belongs to the x axis and index 1 to y, the numbering that the axis
    // arguments below use. x and y must stay equally long, since PointCount looks at x alone.
    struct Graph {
        std::string text[2];
        CompiledExpression expr[2];
        std::vector<double> x, y;
    };
    // Held by pointer so that the reference AddGraph returns survives later additions: the
    // transient test keeps its first graph while adding four more, and a growing vector then moves
    // pointers, not graphs.
    std::vector<std::unique_ptr<Graph>> graphs;
    CompiledExpression device;
    bool device_list_flag = true;
    bool log_open = true;
    std::vector<std::string> log;

    // The destructor frees device whether or not a test compiled one, so it has to be initialised
    // here.
    explicit Owners(ExpressionContext* context) : context_(context) { InitCompiledExpression(&device); }
    ~Owners() override {
        for (auto& g : graphs)
            for (auto& e : g->expr) FreeExpression(&e);
        FreeExpression(&device);
    }

    Graph& AddGraph(const std::string& x, const std::string& y, int mask, int flags = kKindFlagsCurve) {
        graphs.push_back(std::make_unique<Graph>());
        Graph& g = *graphs.back();
        g.text[0] = x;
        g.text[1] = y;
        for (int a = 0; a < 2; ++a) EXPECT_EQ(Compile(g.text[a], &g.expr[a], mask, flags), 0) << g.text[a];
        return g;
    }
    // Initialises e itself, so a caller may pass a fresh object but frees a compiled one before
    // using it for another text, as the Bessel test does.
    int Compile(const std::string& text, CompiledExpression* e, int mask, int flags = kKindFlagsAnalog) {
        InitCompiledExpression(e);
        ExpressionCompiler c;
        InitExpressionCompiler(&c, text, e, mask, flags);
        c.context = context_;
        c.pending_mode = 1;
        return CompileExpression(&c);
    }
    // Evaluates both axes of every graph and stores the point, as the plot view does.
    void StorePoint() {
        // Evaluating an axis also steps the stateful operators in it, so a call is more than a
        // read. The returned status is ignored; the tests judge the stored values.
        for (auto& g : graphs) {
            ComplexValue x, y;
            EvaluateExpression(&g->expr[0], &x);
            EvaluateExpression(&g->expr[1], &y);
            g->x.push_back(x.re);
            g->y.push_back(y.re);
        }
    }

    int GraphCount() const override { return int(graphs.size()); }
    CompiledExpression* GraphExpression(int g, int axis) override { return &graphs[g]->expr[axis]; }
    std::string GraphExpressionText(int g, int axis) const override { return graphs[g]->text[axis]; }
    int PointCount(int g) const override { return int(graphs[g]->x.size()); }
    double PointValue(int g, int axis, int i) const override { return axis ? graphs[g]->y[i] : graphs[g]->x[i]; }
    // Copies one point over another without changing the count. A curve is thinned by moving kept
    // points down and then cutting the tail with SetPointCount.
    void MovePoint(int g, int from, int to) override {
        graphs[g]->x[to] = graphs[g]->x[from];
        graphs[g]->y[to] = graphs[g]->y[from];
    }
    void SetPointCount(int g, int n) override {
        graphs[g]->x.resize(n);
        graphs[g]->y.resize(n);
    }
    bool ListHoldsExpressions(ExpressionDeviceList list) const override {
        return list == ExpressionDeviceList::NonlinearSources && device_list_flag;
    }
    int DeviceCount(ExpressionDeviceList list) const override { return ListHoldsExpressions(list) ? 1 : 0; }
    CompiledExpression* DeviceExpression(ExpressionDeviceList, int) override { return &device; }
    bool AnalysisLogOpen() const override { return log_open; }
    void WriteAnalysisLog(const std::string& line) override { log.push_back(line); }
    std::string CircuitName() const override { return "AMP.CIR"; }

private:
    ExpressionContext* context_;
};

// A failed evaluation fails the test without stopping it, and the real part is still returned.
double Value(CompiledExpression& e) {
    ComplexValue v;
    EXPECT_EQ(EvaluateExpression(&e, &v), 0);
    return v.re;
}

TEST(WaveformRun, TransientHistoryResetAndAccept) {
    Circuit circuit;
    RunValues& run = circuit.run;
    run.analysis_kind = 0;
    run.tmin = 1e-3;
    run.tmax = 2e-3;
    Owners owners(&circuit);
    Owners::Graph& g = owners.AddGraph("T", "SUM(1,T)", 0x11);
    owners.AddGraph("T", "DEL(V(A))", 0x11);
    owners.AddGraph("T", "AVG(V(A))", 0x11);
    owners.AddGraph("T", "RMS(V(A))", 0x11);
    owners.AddGraph("T", "SDT(V(A))", 0x11);
    ASSERT_EQ(owners.Compile("DDT(V(A))", &owners.device, 0x1), 0);

    // The second sweep must give the same numbers as the first, which holds only if the reset with
    // 1 wipes the history the first one left.
    for (int sweep = 0; sweep < 2; ++sweep) {
        run.time = 0.0;  // whatever the last run left
        ResetExpressionStates(owners, 1);
        double previous_v = 1.0;  // DEL subtracts 1.0 right after a reset
        double integral = 0.0;
        for (int i = 0; i <= 4; ++i) {
            run.time = 1e-3 + i * 0.25e-3;
            double v = i % 2 ? 3.0 : -3.0;
            // An iteration at another value, then the accepted solution.
            circuit.v[1] = 100.0;
            // Evaluated at V(A) = 100 but not accepted. An operator that took this as history
            // would, in DEL, subtract 100 from the solution evaluated next.
            owners.StorePoint();
            Value(owners.device);
            // Removes the stored points of that iteration, so that the curves keep one point per
            // time step. The operators' own state is not touched here.
            for (auto& graph : owners.graphs) {
                graph->x.pop_back();
                graph->y.pop_back();
            }
            circuit.v[1] = v;
            owners.StorePoint();
            double ddt = Value(owners.device);
            EXPECT_NEAR(g.y.back(), run.time - run.tmin, 1e-15) << i;
            // The first two results are -3 - 1 = -4 and 3 - (-3) = 6.
            EXPECT_EQ(owners.graphs[1]->y.back(), v - previous_v) << i;
            if (i == 0) {
                EXPECT_EQ(owners.graphs[2]->y.back(), 0.0);
            } else {
                // V(A) alternates between -3 and 3, so each trapezoid is 0 and the integral stays
                // 0. The average has no such cancelling inside a step: its sums 3, 0, 3, 0 over 1
                // to 4 steps give 3, 0, 1, 0.
                integral += 0.25e-3 * 0.5 * (v + previous_v);
                // The average weights each new value over its whole step.
                EXPECT_NEAR(owners.graphs[2]->y.back(), i % 2 ? 3.0 / i : 0.0, 1e-12) << i;
                // Both levels square to 9, so the root mean square is 3 at any step count.
                EXPECT_NEAR(owners.graphs[3]->y.back(), 3.0, 1e-12) << i;
                EXPECT_NEAR(owners.graphs[4]->y.back(), integral, 1e-15) << i;
                // A change of 6 in 0.25 ms: 24000 and -24000 in turn.
                EXPECT_NEAR(ddt, (v - previous_v) / 0.25e-3, 1e-6) << i;
            }
            previous_v = v;
            // Accepts the point, where the reset with 1 starts afresh. It has to come after the
            // evaluation at the solution, since the last values evaluated become the history.
            ResetExpressionStates(owners, 0);
        }
    }
}

TEST(WaveformRun, AcPhaseUnwrapsAcrossPoints) {
    Circuit circuit;
    circuit.run.analysis_kind = 1;
    Owners owners(&circuit);
    owners.AddGraph("F", "PH(V(OUT))", 0x12);
    ResetExpressionStates(owners, 1);
    double degrees[] = {150, -160, -100, -20};
    // Each value is unwrapped against the one accepted before it: -160 is 310 below 150, so 360 is
    // added and gives 200; -100 then becomes 260, and -20 becomes 340.
    double expected[] = {150, 200, 260, 340};
    for (int i = 0; i < 4; ++i) {
        circuit.run.point_index = i;
        circuit.run.frequency = 10.0 * (i + 1);
        double r = degrees[i] * M_PI / 180;
        // A phasor of length 1, so the angle is all that changes between points.
        circuit.ac[3] = ComplexValue{std::cos(r), std::sin(r)};
        owners.StorePoint();
        EXPECT_NEAR(owners.graphs[0]->y.back(), expected[i], 1e-9) << i;
        ResetExpressionStates(owners, 0);
    }
}

TEST(WaveformRun, BreakpointsOfStepAndImpulse) {
    Circuit circuit;
    circuit.run.analysis_kind = 0;
    circuit.run.tmin = 0.5e-3;
    circuit.run.tick_length = 1e-9;
    Owners owners(&circuit);
    owners.AddGraph("T", "V(A)*STP(1m)", 0x11);
    // One expression sits in a graph and the other in a device, so the schedule has to visit both
    // kinds of owner.
    ASSERT_EQ(owners.Compile("IMPULSE(1k)+V(B)", &owners.device, 0x1), 0);
    // The ticks count from TMIN: 1 ms lies 0.5 ms after it, which is 500000 ticks of 1 ns. The
    // impulse edges at 1.0001 ms and 1.0002 ms become 500100 and 500200.
    ASSERT_EQ(ScheduleExpressionBreakpoints(owners), 0);
    // STP at 1 ms after the start; IMPULSE(1k): width 1 ms, edges 0.1 us.
    // The impulse's first edge (0.1 us) lies before TMIN and is left out.
    EXPECT_EQ(circuit.breakpoints, (std::vector<long long>{500000, 500100, 500200}));
    // Not in AC analysis.
    circuit.breakpoints.clear();
    // The same expressions are scheduled again with the list emptied, so anything found in it
    // would come from this call.
    circuit.run.analysis_kind = 1;
    EXPECT_EQ(ScheduleExpressionBreakpoints(owners), 0);
    EXPECT_TRUE(circuit.breakpoints.empty());
}

TEST(WaveformRun, DifferenceViolationsReported) {
    Circuit circuit;
    circuit.run.analysis_kind = 0;
    Owners owners(&circuit);
    owners.AddGraph("T", "DIFA(V(A),V(B),0.5)", 0x11);
    // Digital curve: states stored as the DIFD results; a 1 ns difference is thinned.
    Owners::Graph& d = owners.AddGraph("T", "DIFD(D(D1),D(D2),2n)", 0x11);
    for (int i = 0; i < 30; ++i) {
        circuit.run.time = i * 1e-9;
        circuit.v[1] = i < 25 ? 2.0 : 0.5;  // V(B) is 0.5: fails while V(A) is 2
        owners.StorePoint();
    }
    // Replaces the points stored by the loop. The 507 at 2 ns lasts 1 ns, until 504 returns at 3
    // ns, which is less than the tolerance of 2 ns; the one from 11 ns to 20 ns is long enough to
    // stay.
    d.x = {0, 1e-9, 2e-9, 3e-9, 10e-9, 11e-9, 20e-9};
    d.y = {504, 504, 507, 504, 504, 507, 507};
    ReportDifferenceViolations(owners);
    // A level that lasts less than the tolerance loses its points.
    EXPECT_EQ(d.x, (std::vector<double>{0, 1e-9, 3e-9, 10e-9, 11e-9, 20e-9}));
    // The analog curve comes first and uses up the limit, leaving no line for the digital one.
    ASSERT_EQ(owners.log.size(), 20u);  // 25 analog failures, at most 20 lines in all
    // Entry 1 is the second failing point, i = 1; entry 0 belongs to T = 0.
    EXPECT_EQ(owners.log[1], "AMP.CIR At T = 1e-09, DIFA(V(A),V(B),0.5) generated an error.\n");
}

TEST(WaveformRun, ComplexBesselUsesTheSeries) {
    Circuit circuit;
    Owners owners(&circuit);
    CompiledExpression e;
    // For an imaginary argument the terms of the series all have the same sign: 1 + 1 + 1/4 + 1/36
    // + 1/576 is already 2.2795.
    ASSERT_EQ(owners.Compile("J0(2*J)", &e, 0x7), 0);
    ComplexValue v;
    EXPECT_EQ(EvaluateExpression(&e, &v), 0);
    EXPECT_NEAR(v.re, 2.2795853023360673, 1e-9);  // I0(2)
    FreeExpression(&e);
    // With a real argument the library's jn can serve as the reference.
    ASSERT_EQ(owners.Compile("JN(2,1.5,30)", &e, 0x7), 0);
    EXPECT_EQ(EvaluateExpression(&e, &v), 0);
    EXPECT_NEAR(v.re, jn(2, 1.5), 1e-12);
    FreeExpression(&e);
}

}  // namespace waveform_run
}  // namespace ob7
