// A batch run logs the model warnings of its compile: a parameter the model does not know
// (TNOM on a bipolar model, whose measuring temperature is T_MEASURED here) is ignored,
// and a batch user, who reads the log and not the numeric output, learns of it there.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/batch_circuit_host.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

struct BatchModelWarnings : TextCircuitFrame {
    void SetUp() override { OpenFrame("ob7batchwarn", platform::Rect{0, 0, 640, 480}); }
    void TearDown() override { CloseFrame(); }
};

TEST_F(BatchModelWarnings, UnknownModelParametersReachTheLog) {
    std::ofstream(folder / "q.cir") << "bipolar\nVB b 0 DC 0.7\nVC c 0 DC 5\nQ1 c b 0 QN\n"
                                       ".MODEL QN NPN(IS=1e-15 BF=100 TNOM=25)\n.DC VB 0.6 0.7 0.05\n.END\n";
    std::ofstream(folder / "run.cmd") << "q.cir /D\n";
    DocumentBatchHost host;
    BatchSettings settings;
    settings.commandFile = (folder / "run.cmd").string();
    EXPECT_EQ(RunBatchFile(settings, host), 0);
    std::ifstream in(folder / "run.DOC");
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Warning unknown parameter TNOM in model QN."), std::string::npos) << log.str();
}

}  // namespace
