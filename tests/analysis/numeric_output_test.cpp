// The numeric output of the run cycle: what each case of a stepped run writes, a report
// that cannot be written, and the sampling of the curve tables.

#include "analysis/numeric_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/analysis_run.h"
#include "expression/expression_context.h"
#include "foundation/report_sink.h"
#include "numeric_output_reader.h"
#include "sim/digital/timing_checks.h"
#include "sim/engine/run_control.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace numeric_output {

// One node A whose voltage is the stepped value.
class NodeContext : public NoCircuitExpressionContext {
public:
    // A value outside the stepped 1 to 3, so a table showing 42 would mean the step value was
    // never written.
    double a = 42;
    // The global needs its namespace here because this method's own name hides it. The solveCase
    // callbacks set its time before each point, which is how T follows the points.
    const RunValues& Run() const override { return ob7::Run; }
    // Node 0 is ground and -1 means no such node. The match is exact, so only upper-case A is
    // found.
    int FindNode(std::string_view name, int) const override { return name == "A" ? 1 : name == "0" ? 0 : -1; }
    int AnalogNodeCount() const override { return 1; }
    // Hands out the address of a rather than a copy, so a step value written later is seen through
    // the same pointer. IsSolutionEntry recognises that same address.
    const double* NodeVoltage(int node) const override { return node == 1 ? &a : nullptr; }
    bool IsSolutionEntry(const double* p) const override { return p == &a; }
};

class NumericOutputRun : public ::testing::Test, public ReportSink {
protected:
    void SetUp() override {
        // The fixture itself receives the reports, so TearDown must withdraw it before the object
        // goes away.
        SetBatchLogSink(this);
        AnalysisKind = 0;
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("ob7_nout_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        setup.limits[0] = "3";   // time range 0 to 3
        // Seven rows over 0 to 3 lie 3 / 6 = 0.5 apart, finer than the solved points, so every
        // second row has to be interpolated.
        setup.limits[2] = "7";   // rows of each table
        setup.limits[3] = "27";
        setup.options = 0x40;    // operating point on
        CurveRowRecord row;
        row.plotGroup = '1';
        row.options = CO_LINEARX | CO_LINEARY | CO_OUTPUT;
        row.xExpression = "T";
        row.yExpression = "V(A)";
        row.xRange = row.yRange = "Auto";
        setup.rows.push_back(row);
        StepRecord& s = setup.steps[0];
        s.flags = SF_ENABLED | SF_LINEAR | SF_COMPONENT;
        // What is stepped, then from, to and step value: 1 to 3 by 1 gives the cases 1, 2 and 3.
        s.texts[0] = "R1", s.texts[1] = "Value", s.texts[2] = "1", s.texts[3] = "3", s.texts[4] = "1";
    }
    void TearDown() override {
        SetBatchLogSink(nullptr);
        // This global outlives the fixture, so it is cleared for the next test.
        RunControl.error_shown = 0;
        std::filesystem::remove_all(folder);
    }
    int Deliver(const ReportDelivery& r) override {
        ids.push_back(r.id);
        return 0;
    }
    // Three stepped cases, each with points at t = 0 .. 3 where V(A) is the step value.
    int Run(AnalysisRun& run) {
        // Reading and writing the step variable go straight to the context's node voltage, so no
        // component R1 has to exist.
        run.resolveStepVariable = [this](StepVariable& v) {
            v.read = [this] { return context.a; };
            v.write = [this](double x) { context.a = x; };
            return 0;
        };
        // The time is set before the point is handed over, since T is read from it. A nonzero code
        // from the sink ends the case at once and becomes its result.
        run.solveCase = [](const RunCase&, PointSink& sink) {
            for (int i = 0; i <= 3; ++i) {
                ob7::Run.time = i;
                if (int code = sink.AcceptPoint(i)) return code;
            }
            return 0;
        };
        // Reads the voltage when it is called, not when it is installed, so each case reports its
        // own step value.
        run.numericOutput.operatingPoint = [this] {
            OperatingPointReport op;
            op.nodes.push_back({"A", context.a});
            return op;
        };
        // The callbacks stay installed on the run afterwards, so a test can replace one of them
        // and call RunAnalysisCore again.
        return run.RunAnalysisCore();
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        // The search resumes one character after each hit, so overlapping occurrences count too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::filesystem::path folder;
    AnalysisSetup setup;
    NodeContext context;
    std::vector<int> ids;
};

TEST_F(NumericOutputRun, SteppedRunWritesTheHeadOnceThenEachCase) {
    AnalysisRun run(0, setup, &context);
    run.numericOutputPath = (folder / "stepped.TNO").string();
    ASSERT_EQ(Run(run), 0);
    std::ifstream in(folder / "stepped.TNO");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    EXPECT_EQ(Count(text, "Time Range"), 1) << text;
    EXPECT_NE(text.find("\nStepping Options\nStepping is Nested\n\nStep What  R1 Value\nFrom       1\n"
                        "To         3\nStep Value 1\nMethod     Linear\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "DC Operating Point Values"), 3);
    // Each case: its caption, its operating point, its table of 7 rows from 0 to 3.
    size_t at = 0;
    // The position carries over from one search to the next, so this also checks order: the
    // caption for 2 must come after the operating point of case 1.
    for (const char* value : {"1", "2", "3"}) {
        at = text.find(std::string("R1=") + value, at);
        ASSERT_NE(at, std::string::npos) << value;
        at = text.find(std::string("A             ") + value + ".000", at);
        ASSERT_NE(at, std::string::npos) << value;
    }
    const auto tables = ReadPrintedTables((folder / "stepped.TNO").string());
    ASSERT_EQ(tables.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(tables[c].headings, (std::vector<std::string>{"T", "V(A)"}));
        ASSERT_EQ(tables[c].rows.size(), 7u);
        for (int k = 0; k < 7; ++k) {
            // Row k lies at 0.5 k: row 1 falls between the solved points 0 and 1, row 2 on the
            // point at 1. V(A) is constant within a case, so its column shows the step value
            // throughout.
            EXPECT_DOUBLE_EQ(std::strtod(tables[c].rows[k][0].c_str(), nullptr), 0.5 * k);
            EXPECT_DOUBLE_EQ(std::strtod(tables[c].rows[k][1].c_str(), nullptr), c + 1);
        }
    }
    // Checks the printed form itself, which the numeric comparison above would let vary.
    EXPECT_EQ(tables[0].rows[1][0], "500.000E-3");
    EXPECT_TRUE(ids.empty());
}

TEST_F(NumericOutputRun, DigitalWarningsGoIntoTheirCaseAndTheLastCountIntoANotice) {
    AnalysisRun run(0, setup, &context);
    run.numericOutputPath = (folder / "digital.TNO").string();
    std::vector<std::string> notices;
    run.timedNotice = [&notices](const std::string& text) { notices.push_back(text); };
    // This first run installs the step and operating-point callbacks. The run below replaces only
    // solveCase and writes to the same path.
    ASSERT_EQ(Run(run), 0);
    // What the digital simulator leaves for each case: case k writes k warnings.
    int k = 0;
    // The counter goes up at the start of each case, so it equals the step value: the case
    // captioned R1=2 leaves the text "from case 2".
    run.solveCase = [&k](const RunCase&, PointSink& sink) {
        ++k;
        DigitalWarningCount = k;
        DigitalWarningText = "\nDigital Warning\nfrom case " + std::to_string(k) + "\n";
        for (int i = 0; i <= 3; ++i) {
            ob7::Run.time = i;
            if (int code = sink.AcceptPoint(i)) return code;
        }
        return 0;
    };
    // Drops whatever the first run announced, so that only the second run's notices are compared.
    notices.clear();
    ASSERT_EQ(run.RunAnalysisCore(), 0);
    std::ifstream in(folder / "digital.TNO");
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    // Each case's warnings after its operating point, before its table.
    size_t at = 0;
    for (const char* value : {"1", "2", "3"}) {
        at = text.find(std::string("R1=") + value, at);
        ASSERT_NE(at, std::string::npos) << value;
        const size_t warning = text.find(std::string("\nDigital Warning\nfrom case ") + value + "\n", at);
        ASSERT_NE(warning, std::string::npos) << value;
        EXPECT_LT(text.find("DC Operating Point Values", at), warning) << value;
        EXPECT_GT(text.find("   V(A)\n", at), warning) << value;
        at = warning;
    }
    // One notice for the whole run, with the last case's count of 3 and not the sum 1 + 2 + 3 = 6.
    EXPECT_EQ(notices, (std::vector<std::string>{"3 digital warning messages.\nSee Numeric Output window."}));
    // Without warnings, or with NOOUTMSG, no notice.
    notices.clear();
    run.solveCase = [](const RunCase&, PointSink&) {
        DigitalWarningCount = 0;
        return 0;
    };
    ASSERT_EQ(run.RunAnalysisCore(), 0);
    EXPECT_TRUE(notices.empty());
    DigitalWarningCount = 2;
    // The count stays at 2 through the next three checks, so the option and then the missing
    // callback alone decide the result.
    Options.nooutmsg = 1;
    EXPECT_FALSE(ReportDigitalWarningCount(run.timedNotice));
    Options.nooutmsg = 0;
    EXPECT_TRUE(ReportDigitalWarningCount(run.timedNotice));
    EXPECT_FALSE(ReportDigitalWarningCount(nullptr));  // batch runs give no notice
    // The count and the text are globals, so they are cleared for the tests that follow.
    DigitalWarningCount = 0;
    DigitalWarningText.clear();
}

TEST_F(NumericOutputRun, FileThatCannotBeWrittenIsReportedOnceAndTheRunGoesOn) {
    AnalysisRun run(0, setup, &context);
    // The parent folder is never created, so the file cannot be opened.
    run.numericOutputPath = (folder / "no such folder" / "x.TNO").string();
    ASSERT_EQ(Run(run), 0);
    // Three cases would have written to the file, yet a single report arrives.
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(run.plot.runs.runCount, 3);
    // The four points at t = 0 to 3 are still stored, though nothing could be written.
    EXPECT_EQ(run.plot.RunPointCount(0, 2), 4);
}

TEST_F(NumericOutputRun, EmptyReportIsDeleted) {
    // Opening and closing the stream leaves a file of zero length, while the next one holds a
    // single byte and must survive.
    std::ofstream(folder / "empty.TNO").close();
    std::ofstream(folder / "full.TNO") << "x";
    DeleteEmptyNumericOutput((folder / "empty.TNO").string());
    DeleteEmptyNumericOutput((folder / "full.TNO").string());
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.TNO"));
    EXPECT_TRUE(std::filesystem::exists(folder / "full.TNO"));
}

TEST(NumericOutputTest, SamplingOfAStoredCurve) {
    const std::vector<double> xs{0, 1, 2, 4}, ys{0, 10, 20, 0};
    const struct {
        double at;
        int flags;
        double value;
        // The expected index is the upper end of the interval used. At 3, between the points at 2
        // and 4, that is index 3, with the value 20 + (0 - 20) * (3 - 2) / (4 - 2) = 10.
        int index;
    } cases[] = {
        {0.5, 0, 5, 1},                // between two points
        {2, 0, 20, 2},                 // on a point: its own value
        {3, 0, 10, 3},
        {3, kSampleDigital, 20, 3},    // a state holds until the next point
        {-1, 0, -10, 1},               // below the first interval: that interval
        {9, 0, 0, 3},                  // beyond the last point: the last value
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(FindCurveValueAtX(c.at, xs.data(), ys.data(), 4, 0, c.flags, &value), c.index) << c.at;
        EXPECT_DOUBLE_EQ(value, c.value) << c.at;
    }
    // Log interpolation: halfway between 10 and 1000 in log X is 100.
    const std::vector<double> fs{10, 1000}, gs{1, 3};
    double value = 0;
    // In log X, 100 lies at (2 - 1) / (3 - 1) = 0.5 of the way, giving 1 + 0.5 * 2 = 2. Linear X
    // would give about 1.18.
    FindCurveValueAtX(100, fs.data(), gs.data(), 2, 0, kSampleLogX, &value);
    EXPECT_DOUBLE_EQ(value, 2);
    // The interval has no width, so a slope would divide by zero; the result is (2 + 4) / 2 = 3.
    EXPECT_DOUBLE_EQ(InterpolateLinear(5, 1, 1, 2, 4), 3);  // equal X: the mean
}

}  // namespace numeric_output
}  // namespace ob7
