// State files through the deck road: a latch (a source OUT = 5 tanh(4 V(IN)) fed back
// through a 1:2 divider, so OUT = 5 tanh(2 OUT)) has the operating point 0 from zero, and
// keeps the stable state OUT = 4.99999998 that a state file gives it (.LOADOP, or the
// state variables "Read").

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/state_variables.h"
#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "netlist/netlist_circuit.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

const char* const kLatch =
    "E1 A 0 VALUE={5*TANH(4*V(B))}\nR1 A B 1k\nR2 B C 1k\nV2 C 0 DC 0 AC 1\n.PRINT TRAN V(A) V(B)\n";

// The stable state with A high: the fixed point of x = 5 tanh(2x) from 5.
double LatchedOut() {
    double x = 5;
    for (int i = 0; i < 100; ++i) x = 5 * std::tanh(2 * x);
    return x;
}

class StateVariables : public TextCircuitHome {
protected:
    void TearDown() override {
        circuit_.Close();
        TextCircuitHome::TearDown();
    }
    // Runs the transient of the latch with the extra statements; V(A), V(B) at point i
    // (-1: the last).
    int Run(const std::string& extra, int stateVariables = kStateVariablesZero, int kind = 0) {
        std::ofstream(home / "latch.cir") << "Latch\n" << kLatch << extra << ".END\n";
        EXPECT_EQ(OpenDeckFile(circuit_, (home / "latch.cir").string()), 0);
        // What the State Variables choice of the Analysis Limits dialog stores.
        circuit_.prepareRun = [stateVariables](AnalysisRun& run) {
            run.setup.options = (run.setup.options & ~(3 << 10)) | (stateVariables << 10);
        };
        return circuit_.RunAnalysis(kind);
    }
    double At(int curve, int i) {
        AnalysisPlot& plot = circuit_.LastRun()->plot;
        if (i < 0) i = plot.RunPointCount(curve, 0) - 1;
        return plot.RunPointValue(curve, 0, i, kAxisY);
    }
    // Settles the latch with A high and writes its state file, as the State Variables
    // editor's Write does after a run; the latched V(A) and V(B).
    void WriteLatchedState(double* a, double* b) {
        ASSERT_EQ(Run(".IC V(A)=5 V(B)=2.5\n.TRAN 1n 100n\n"), 0) << AllReports();
        *a = At(0, -1), *b = At(1, -1);
        ASSERT_NEAR(*a, LatchedOut(), 1e-6);
        ASSERT_NEAR(*b, LatchedOut() / 2, 1e-6);
        ASSERT_EQ(SerializeStateVariables(1, StateVariablesPath((home / "latch.cir").string())), 0) << AllReports();
    }
    TextCircuitAnalysis circuit_;
};

TEST_F(StateVariables, WithoutAStateTheLatchSitsInTheMiddle) {
    ASSERT_EQ(Run(".TRAN 1n 10n\n"), 0) << AllReports();
    EXPECT_NEAR(At(0, 0), 0, 1e-9);
    EXPECT_NEAR(At(1, 0), 0, 1e-9);
}

TEST_F(StateVariables, LoadopStartsFromTheSavedOperatingPoint) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    ASSERT_EQ(Run(".LOADOP\n.TRAN 1n 10n\n"), 0) << AllReports();
    EXPECT_TRUE(circuit_.Circuit()->loadOperatingPoint);
    EXPECT_NEAR(At(0, 0), a, 1e-9);
    EXPECT_NEAR(At(1, 0), b, 1e-9);
    EXPECT_NEAR(At(0, -1), a, 1e-9);  // and stays there
}

TEST_F(StateVariables, ReadStartsTheTransientFromTheFile) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    ASSERT_EQ(Run(".TRAN 1n 10n\n", kStateVariablesRead), 0) << AllReports();
    EXPECT_NEAR(At(0, 0), a, 1e-9);
    EXPECT_NEAR(At(1, 0), b, 1e-9);
}

// In AC the small-signal gain of the latch tells its operating point: with the loop gain
// k = dE/dV(B) = 20 sech^2(4 V(B)) and V(B) = (V(A) + V(C)) / 2, V(A) / V(C) = k / (2 - k):
// -10/9 at the middle, about 8.2e-8 in the latched state. There sech^2 is 8e-9 and the
// run's gain differs from the closed form by 2e-3 (checked to 1e-2): enough to tell the
// states apart by seven decades.
TEST_F(StateVariables, AcOperatingPointReadsTheFile) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    const double sech = 1 / std::cosh(4 * b), k = 20 * sech * sech;
    const struct {
        const char* statements;
        int stateVariables;
        double gain, tolerance;
    } cases[] = {{"", kStateVariablesZero, 10.0 / 9, 1e-6},
                 {".LOADOP\n", kStateVariablesZero, k / (2 - k), 1e-2},
                 {"", kStateVariablesRead, k / (2 - k), 1e-2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statements + std::to_string(c.stateVariables));
        ASSERT_EQ(Run(std::string(c.statements) + ".AC LIN 1 1k 1k\n.PRINT AC MAG(V(A))\n", c.stateVariables, 1), 0)
            << AllReports();
        EXPECT_NEAR(At(0, 0), c.gain, c.tolerance * c.gain);
    }
}

TEST_F(StateVariables, FileOfAnotherCircuitIsRefused) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    reports.clear();
    // One node more: another layout.
    EXPECT_EQ(Run("R3 A X 1k\nC3 X 0 1p\n.LOADOP\n.TRAN 1n 10n\n"), 15055);
    EXPECT_NE(AllReports().find("Obsolete state variables file."), std::string::npos) << AllReports();
}

TEST_F(StateVariables, CutFileIsRefused) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    const std::filesystem::path top = home / "latch.TOP";
    std::filesystem::resize_file(top, std::filesystem::file_size(top) - 9);
    reports.clear();
    EXPECT_EQ(Run(".LOADOP\n.TRAN 1n 10n\n"), 15055);
    EXPECT_FALSE(reports.empty());
}

// The events' own count, unlike the head's, would size their list unchecked.
TEST_F(StateVariables, EventsCountedUnlikeTheHeadIsRefused) {
    double a = 0, b = 0;
    WriteLatchedState(&a, &b);
    const std::filesystem::path top = home / "latch.TOP";
    // No digital parts: no events and no stimulus counters, only the two stimulus doubles
    // after the count.
    const auto at = static_cast<std::streamoff>(std::filesystem::file_size(top) - 2 * sizeof(double) - 4);
    {
        std::fstream file(top, std::ios::in | std::ios::out | std::ios::binary);
        int32_t count = -1;
        file.seekg(at);
        file.read(reinterpret_cast<char*>(&count), 4);
        ASSERT_EQ(count, 0);
        count = 0x7fffffff;
        file.seekp(at);
        file.write(reinterpret_cast<const char*>(&count), 4);
    }
    reports.clear();
    EXPECT_EQ(Run(".LOADOP\n.TRAN 1n 10n\n"), 15055);
    EXPECT_NE(AllReports().find("Obsolete state variables file."), std::string::npos) << AllReports();
}

TEST_F(StateVariables, FileInAnotherFormatIsRefused) {
    std::ofstream(home / "latch.TOP") << "not a state file at all, but long enough for a header";
    EXPECT_EQ(Run(".LOADOP\n.TRAN 1n 10n\n"), 15055);
    EXPECT_NE(AllReports().find("not a recognizable format"), std::string::npos) << AllReports();
}

}  // namespace
}  // namespace ob7
