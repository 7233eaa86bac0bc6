// Esc while a batch runs a deck: the key reaches the program as a user's does, queued to
// the main frame, and the run stops between points with the points it has.
#include <gtest/gtest.h>

#include <fstream>

#include "analysis/analysis_run.h"
#include "app/batch_circuit_host.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

struct BatchEscape : TextCircuitFrame {
    void SetUp() override { OpenFrame("ob7batchesc", platform::Rect{0, 0, 640, 480}); }
    void TearDown() override { CloseFrame(); }
};

TEST_F(BatchEscape, EscStopsTheRunBetweenPoints) {
    // 100,001 output points when nothing stops it.
    std::ofstream(folder / "rc.cir") << "RC\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 in out 1k\nC1 out 0 1u\n"
                                        ".TRAN 100n 10m 0 100n\n.END\n";
    std::ofstream(folder / "run.cmd") << "rc.cir /T\n";
    DocumentBatchHost host;
    int points = 0, result = -1;
    host.prepareRun = [&](AnalysisRun& run) {
        run.pointStored = [&] {
            if (++points == 100) platform::automation::PostKey(frame, platform::key::kEscape);
        };
    };
    host.afterRun = [&](int, int code, TextCircuitAnalysis&) { result = code; };
    BatchSettings settings;
    settings.commandFile = (folder / "run.cmd").string();
    RunBatchFile(settings, host);
    EXPECT_EQ(result, kMsgRunStoppedByUser);
    EXPECT_GE(points, 100);
    EXPECT_LT(points, 50000);  // stopped well before the end
}

}  // namespace
