// A NAND gate whose inner node X holds only 1e-18 F besides the gate charge of the
// level-2 transistors (no oxide thickness on the models: level 1 has no gate charge, level
// 2 its default oxide; no overlaps). X lives on the Meyer capacitances alone, which
// vanish as MN1 and MN2 turn off, and must stay between the bulk diode's clamp and the
// supply less a threshold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "engine/analysis/raw_reference.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

// V(X) of the reference simulator (ngspice 39, the same deck) at 0.5, 1.5, ... 159.5 ns.
constexpr double kReferenceX[] = {
        7.7907e-20, 7.7751e-20, 7.7596e-20, 7.744e-20, 7.7286e-20, 1.6387, 3.8335, 3.833,
        3.8327, 3.8324, 3.8321, 3.8319, 3.8317, 3.8315, 3.8313, 2.1895,
        0.0089593, 3.8785e-06, 1.3591e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08,
        1.1929e-08, 1.1929e-08, 0.03694, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11,
        -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11,
        -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -7.7282e-11, -0.039088, -0.21294,
        -0.17745, -0.16291, -0.15358, -0.14668, -0.1412, -0.13665, -0.13275, 1.6387,
        3.8334, 3.833, 3.8327, 3.8324, 3.8321, 3.8319, 3.8317, 3.8315,
        3.8313, 3.8311, 3.831, 3.8308, 3.8307, 3.8305, 3.8304, 3.8302,
        3.8301, 3.83, 3.8299, 3.8297, 1.3344, -0.21292, -0.17745, -0.16291,
        -0.15358, -0.14668, -0.1412, -0.13665, -0.13275, -0.12933, -0.1263, -0.12357,
        -0.12108, -0.11879, -0.11668, -0.11472, -0.11288, -0.11116, -0.10953, 0.041904,
        7.6663e-11, 7.6663e-11, 7.6663e-11, 7.6663e-11, 7.6663e-11, 7.6663e-11, 7.6663e-11, 7.6663e-11,
        7.6663e-11, 0.22938, 0.013505, 5.8517e-06, 1.4439e-08, 1.193e-08, 1.1929e-08, 1.1929e-08,
        1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08,
        1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 1.1929e-08, 0.13525, -0.21331,
        -0.17755, -0.16296, -0.15362, -0.14671, -0.14123, -0.13667, -0.13276, -0.12935,
        -0.12631, -0.12358, -0.12109, -0.11881, -0.11669, -0.11473, -0.11289, -0.11117,
        -0.10954, -0.108, -0.10654, -0.10515, -0.10383, -0.10256, -0.10135, -0.10018,
        -0.099061, -0.097982, -0.096941, 1.6387, 3.8335, 3.833, 3.8327, 3.8324,
};

class MeyerFloatingNode : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;

    // Runs the deck at the maximum step and returns V(X) with its times.
    void RunDeck(const char* max_step, std::vector<double>& t, std::vector<double>& x) {
        const auto path = home / "nand_meyer.cir";
        std::ofstream(path) << "NAND gate, Meyer gate charge only\n"
                               "VDD vdd 0 DC 5\n"
                               "VA a 0 PULSE(0 5 5n 1n 1n 20n 50n)\n"
                               "VB b 0 PULSE(0 5 15n 1n 1n 30n 80n)\n"
                               "MP1 out a vdd vdd PMOS1 L=2u W=12u\n"
                               "MP2 out b vdd vdd PMOS1 L=2u W=12u\n"
                               "MN1 out a x 0 NMOS2 L=2u W=8u\n"
                               "MN2 x b 0 0 NMOS2 L=2u W=8u\n"
                               "CL out 0 50f\n"
                               "CX x 0 1e-18\n"
                               ".MODEL NMOS2 NMOS(LEVEL=2 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 LAMBDA=0.02 UO=600 "
                               "CJ=0.3m MJ=0.5)\n"
                               ".MODEL PMOS1 PMOS(LEVEL=1 VTO=-0.9 KP=20u GAMMA=0.6 PHI=0.6 LAMBDA=0.03 CJ=0.4m "
                               "MJ=0.5)\n"
                            << ".TRAN 0.1n 160n 0 " << max_step << "\n"
                            << ".PRINT TRAN V(out) V(x)\n"
                               ".END\n";
        ASSERT_EQ(OpenDeckFile(deck_, path.string()), 0);
        ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        int curve = -1;
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == "V(X)") curve = static_cast<int>(i);
        ASSERT_GE(curve, 0);
        for (int p = 0; p < plot.RunPointCount(curve, 0); ++p) {
            t.push_back(plot.RunPointValue(curve, 0, p, -1));
            x.push_back(plot.RunPointValue(curve, 0, p, kAxisY));
        }
    }
};

TEST_F(MeyerFloatingNode, InnerNodeFollowsTheReference) {
    std::vector<double> t, x;
    RunDeck("0.001n", t, x);
    ASSERT_FALSE(x.empty());
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    EXPECT_GT(*lo, -0.6);
    EXPECT_LT(*hi, 3.9);
    std::vector<double> ref_t, ref_x(std::begin(kReferenceX), std::end(kReferenceX));
    for (size_t k = 0; k < ref_x.size(); ++k) ref_t.push_back((k + 0.5) * 1e-9);
    // The points in the middle of the 1 ns edges of A and B deviate most (1e-2 of the
    // span); elsewhere the curves agree within 2.2e-3.
    EXPECT_LT(WorstDeviationOfSpan(t, x, ref_t, ref_x), 1.5e-2);
}

// At the deck's coarser step the time points of the transient average the present and
// previous halves of each Meyer capacitance; doubling the present half there (as at the
// operating point) once drove X to -37 V and +11.5 V. X lives on Meyer capacitances
// alone, which do not conserve charge, so at coarse steps its peak depends on the step
// sequence: the reference simulator's runs peak at 4.5, 4.6, 4.6 and 6.7 V at maximum
// steps of 0.2, 0.1, 0.05 and 0.02 ns (and below 3.9 V at the fine step above), and
// never go below -0.55 V.
TEST_F(MeyerFloatingNode, CoarseStepsKeepTheNodeBounded) {
    std::vector<double> t, x;
    RunDeck("0.1n", t, x);
    ASSERT_FALSE(x.empty());
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    EXPECT_GT(*lo, -0.6);
    EXPECT_LT(*hi, 7.0);
}

}  // namespace
}  // namespace ob7
