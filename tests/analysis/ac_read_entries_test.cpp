// An AC sweep whose outputs read a node or two solves each point after the first for the
// entries they read and those these depend on: the printed values are those of the whole
// solution.

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "deck_text_runs.h"
#include "sim/engine/run_accounting.h"

namespace ob7 {
namespace {

// Four op-amp all-pass sections (op-amp macro models with diode clamps), swept from 100 Hz
// to 1 MHz at 9 points.
std::string AllPassChain(const std::string& print) {
    std::string deck =
        "All-pass chain\n.SUBCKT OPA inp inn out vcc vee\nRIN inp inn 2meg\nG1 0 g inp inn 1m\n"
        "RG g 0 100meg\nCG g 0 30p\nDP g cp DX\nVP vcc cp 1.5\nDN cn g DX\nVN cn vee 1.5\n"
        "E1 o 0 g 0 1\nRO o out 75\n.MODEL DX D(IS=1e-14 CJO=1p)\n.ENDS\n"
        "VCC vcc 0 15\nVEE vee 0 -15\nVIN x0 0 DC 0 AC 1\n";
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k), before = std::to_string(k - 1);
        deck += "RI" + n + " x" + before + " m" + n + " 10k\nRF" + n + " m" + n + " x" + n + " 10k\nRP" + n + " x" +
                before + " p" + n + " 10k\nCP" + n + " p" + n + " 0 1.59n\nXA" + n + " p" + n + " m" + n + " x" + n +
                " vcc vee OPA\n";
    }
    return deck + ".AC DEC 2 100 1meg\n.PRINT AC " + print + "\n.END\n";
}

class AcReadEntries : public DeckTextRuns {
protected:
    void RunCounted(const std::string& deck) {
        RunAccounting = {.enabled = true};
        const int result = Run(deck, 1);
        partial_ = RunAccounting.partial_ac_solutions;
        RunAccounting.enabled = false;
        ASSERT_EQ(result, 0) << AllReports();
    }
    std::vector<double> Values(const std::string& y) {
        const int c = Curve(y);
        EXPECT_GE(c, 0) << y;
        return c < 0 ? std::vector<double>{} : Column(c, kAxisY);
    }
    long partial_ = 0;
};

// The output phasor is ngspice's.
TEST_F(AcReadEntries, PointsAfterTheFirstSolveForTheNodePrinted) {
    RunCounted(AllPassChain("VR(x4) VI(x4)"));
    EXPECT_EQ(partial_, 8);
    const std::complex<double> reference[] = {  // ngspice 39, 100 Hz to 1 MHz
        {9.967154278239e-01, -7.99820502969e-02}, {9.680525224748e-01, -2.50425630910e-01},
        {6.979945260113e-01, -7.15989826853e-01}, {-7.71995220791e-01, -6.35493923614e-01},
        {9.998106721639e-01, -1.16670950952e-02}, {-7.39095016894e-01, 6.729986219734e-01},
        {7.986601756555e-01, 5.965195274475e-01}, {9.421810896228e-01, -2.30445607583e-01},
        {1.180132668136e-01, -7.42840120028e-01}};
    const std::vector<double> re = Values("RE(V(X4))"), im = Values("IM(V(X4))");
    ASSERT_EQ(re.size(), 9u);
    ASSERT_EQ(im.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(re[i], reference[i].real(), 1e-6) << i;
        EXPECT_NEAR(im[i], reference[i].imag(), 1e-6) << i;
    }
}

// Each node printed alone needs steps of its own: its values are those of a run that
// prints the four together, bit for bit.
TEST_F(AcReadEntries, NodePrintedAloneHasTheBitsOfTheNodesTogether) {
    RunCounted(AllPassChain("VR(x1) VR(x2) VR(x3) VR(x4)"));
    std::vector<std::vector<double>> together;
    for (int k = 1; k <= 4; ++k) together.push_back(Values("RE(V(X" + std::to_string(k) + "))"));
    for (int k = 1; k <= 4; ++k) {
        const std::string x = "x" + std::to_string(k);
        RunCounted(AllPassChain("VR(" + x + ")"));
        EXPECT_EQ(partial_, 8) << x;
        const std::vector<double> alone = Values("RE(V(X" + std::to_string(k) + "))");
        ASSERT_EQ(alone.size(), 9u) << x;
        ASSERT_EQ(together[size_t(k) - 1].size(), 9u) << x;
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_EQ(alone[i], together[size_t(k) - 1][i]) << x << " " << i;
    }
}

}  // namespace
}  // namespace ob7
