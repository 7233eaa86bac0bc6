// Runs whose limits ask for 10,000,000 points or more (and transients over a million
// periods of a pulse): the user is asked first and No ends the run with nothing
// computed; while reports go to a batch log nobody can answer, and the run is refused
// with a message of its own.

#include <gtest/gtest.h>

#include "engine/analysis/analysis_fixture.h"
#include "foundation/message_codes.h"
#include "sim/analysis/ac_analysis.h"
#include "sim/analysis/dc_sweep.h"
#include "sim/analysis/transient.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/resistor.h"

namespace ob7 {
namespace {

// Answers every message box with `button`, keeping the ids shown.
class AnsweringContext : public ReportContext {
public:
    int button = kButtonNo;
    std::vector<int> ids;
    int ShowReportDialog(ReportDelivery& report) override {
        ids.push_back(report.id);
        return button;
    }
};

struct LongRun {
    const char* name;
    int question, refusal;
    int interactiveDeclined;  // the driver's code when the user answers No
    std::function<int(PointSink&)> run;
};

class LongRunGuard : public AnalysisCircuit {
protected:
    // A source on a resistor; each run builds it anew (a run's end frees the devices).
    void BuildCircuit() {
        source_ = AddSpiceSource(1, 0, kSpiceVoltageSource, 1);
        source_->ac_magnitude = 1;
        AddResistor(1, 0, 1e3);
        NodeCount = 1;
    }
    void TearDown() override {
        SetReportContext(nullptr);
        AnalysisCircuit::TearDown();
    }
    std::vector<LongRun> Runs() {
        return {
            {"transient steps", kMsgManyTimeSteps, kMsgManyTimeStepsRefused, 0,
             [](PointSink& sink) {
                 TransientSettings s;
                 s.tmax = 1;
                 s.max_step = 1e-7;
                 return RunTransientAnalysis(s, sink);
             }},
            {"pulse periods", 13554, 13558, kMsgStopped,
             [this](PointSink& sink) {
                 source_->spec_kind = kSourcePulse;
                 const double pulse[] = {0, 1, 0, 1e-9, 1e-9, 1e-9, 4e-9};  // 2,500,000 periods in 10 ms
                 std::copy(std::begin(pulse), std::end(pulse), source_->p);
                 TransientSettings s;
                 s.tmax = 10e-3;
                 return RunTransientAnalysis(s, sink);
             }},
            {"AC frequencies", kMsgManyFrequencies, kMsgManyFrequenciesRefused, kMsgStopped,
             [](PointSink& sink) {
                 AcSettings s;
                 s.frequency_range = "1e6,1";
                 s.method = AcStepMethod::Linear;
                 s.points = 10000000;
                 return RunAcAnalysis(s, sink);
             }},
            {"DC sweep points", kMsgManySweepPoints, kMsgManySweepPointsRefused, kMsgStopped,
             [this](PointSink& sink) {
                 DcSweepSettings s;
                 s.variable1 = {&source_->dc_value, false, SweepMethod::Linear, 1, 0, 1e-10, {}};
                 s.variable2.method = SweepMethod::None;
                 return RunDcSweep(s, sink);
             }},
        };
    }
    SpiceSource* source_ = nullptr;
};

TEST_F(LongRunGuard, BatchRefusesWithItsMessage) {
    for (const LongRun& r : Runs()) {
        SCOPED_TRACE(r.name);
        reported.ids.clear();
        BuildCircuit();
        RecordingSink sink;
        EXPECT_EQ(r.run(sink), kMsgReported);
        EXPECT_EQ(reported.ids, std::vector<int>{r.refusal});
        EXPECT_TRUE(sink.x.empty());
        FreeSimulationState();
    }
}

TEST_F(LongRunGuard, UserIsAskedAndNoEndsTheRun) {
    SetBatchLogSink(nullptr);
    AnsweringContext answers;
    SetReportContext(&answers);
    for (const LongRun& r : Runs()) {
        SCOPED_TRACE(r.name);
        answers.ids.clear();
        BuildCircuit();
        RecordingSink sink;
        EXPECT_EQ(r.run(sink), r.interactiveDeclined);
        EXPECT_EQ(answers.ids, std::vector<int>{r.question});
        EXPECT_TRUE(sink.x.empty());
        FreeSimulationState();
    }
}

// A sweep's count of points is not bound to the int range: a tiny step is counted as it
// is, and so is asked about (or refused).
TEST_F(LongRunGuard, SweepPointsAreCountedBeyondInt) {
    SweepVariable v{nullptr, false, SweepMethod::Linear, 9999998, 0, 1, {}};
    PrepareSweepStep(v, 0);
    EXPECT_EQ(CountSweepPoints(v), 9999999);
    v.to = 1;
    v.step = 1e-10;
    PrepareSweepStep(v, 0);
    EXPECT_GT(CountSweepPoints(v), 1e10);
}

}  // namespace
}  // namespace ob7
