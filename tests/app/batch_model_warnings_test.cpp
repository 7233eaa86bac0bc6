// A batch run logs the model warnings of its compile: a parameter the model does not know
// (TNOM on a bipolar model, whose measuring temperature is T_MEASURED here) is ignored,
// and a batch user, who reads the log and not the numeric output, learns of it there.
#include <gtest/gtest.h>

#include <filesystem>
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

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Values outside the model parameter limits of the program folder (a diode's N at most
// 10, IS at most 1; a bipolar's BF at most 1E5) are warned of in the numeric output, with
// the library file of a model that came from one. The frequency-table source's table has
// its power and output current: 2 V across 1k, 2 mA out of its positive end.
TEST_F(BatchModelWarnings, ValuesOutsideTheLimitsAndTheFrequencyTableSource) {
    std::filesystem::copy_file(std::filesystem::path(OB7_SHIPPED_DATA) / "default.san", folder / "default.san");
    std::ofstream(folder / "parts.lib") << ".MODEL QBIG NPN(BF=2e6)\n";
    std::ofstream(folder / "w.cir") << "limits\nV1 1 0 DC 1\nD1 1 2 DX\nR1 2 0 1k\nQ1 1 1 0 QBIG\n"
                                       "E1 3 0 FREQ {V(1)} = MAG DEG (0,2,0) (1k,2,0)\nR2 3 0 1k\n.PRINT TRAN V(3)\n"
                                       ".MODEL DX D(IS=2 N=0.05)\n.LIB \""
                                    << (folder / "parts.lib").string() << "\"\n.TRAN 0.1u 1u\n.END\n";
    std::ofstream(folder / "run.cmd") << "w.cir /T\n";
    DocumentBatchHost host;
    BatchSettings settings;
    settings.commandFile = (folder / "run.cmd").string();
    EXPECT_EQ(RunBatchFile(settings, host), 0);
    const std::string report = ReadWhole(folder / "w.TNO");
    for (const std::string& line : {std::string("Warning parameter IS=2 is too big(max=1) in model DX.\n"),
                                    std::string("Warning parameter N=50M is too small(min=100M) in model DX.\n"),
                                    "Warning parameter BF=2MEG is too big(max=100K) in model QBIG. From File " +
                                        (folder / "parts.lib").string() + "\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    const size_t table = report.find("CTable3 Source Devices");
    ASSERT_NE(table, std::string::npos) << report;
    const std::string rest = report.substr(table);
    EXPECT_NE(rest.find("PG            4.000M"), std::string::npos) << rest;
    EXPECT_NE(rest.find("ISource      -2.000M"), std::string::npos) << rest;
}

}  // namespace
