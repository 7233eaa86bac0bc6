// CMOS ring oscillators, whose operating points need every fall-back: an odd ring has
// no stable state, and from all-zero nodes every transistor starts off. Without .IC
// every node settles where an inverter's output equals its input; with .IC each node
// holds its given value.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "netlist/netlist_circuit.h"
#include "sim/engine/solver_state.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

// n inverters in a ring on 5 V; with ic, the nodes start alternately at 0 and 5 V.
std::string RingDeck(int n, bool ic) {
    std::ostringstream d;
    d << "CMOS ring\nVSUP vdd 0 DC 5\n"
         ".MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u LAMBDA=0.02 CGSO=0.3n CGDO=0.3n CBD=5f CBS=5f)\n"
         ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=25u LAMBDA=0.02 CGSO=0.3n CGDO=0.3n CBD=5f CBS=5f)\n";
    for (int i = 0; i < n; ++i) {
        const int out = (i + 1) % n;
        d << "MP" << i << " n" << out << " n" << i << " vdd vdd PM W=4u L=1u\n";
        d << "MN" << i << " n" << out << " n" << i << " 0 0 NM W=2u L=1u\n";
    }
    if (ic) {
        d << ".IC";
        for (int i = 0; i < n; ++i) d << " V(n" << i << ")=" << (i % 2 ? 5 : 0);
        d << "\n";
    }
    d << ".TRAN 0.1n 0.2n\n.PRINT TRAN V(n0)\n.END\n";
    return d.str();
}

// The inverters' switching point: both transistors saturated with drain at gate,
// 60u/2 (V-0.8)^2 (1+0.02V) = 25u*4/2 (4.2-V)^2 (1+0.02(5-V)), by bisection.
double SwitchingPoint() {
    auto f = [](double v) {
        return 60e-6 * (v - 0.8) * (v - 0.8) * (1 + 0.02 * v) - 50e-6 * (4.2 - v) * (4.2 - v) * (1 + 0.02 * (5 - v));
    };
    double lo = 0.8, hi = 4.2;
    for (int i = 0; i < 100; ++i) (f(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
    return 0.5 * (lo + hi);
}

class OperatingPointFallBacks : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

TEST_F(OperatingPointFallBacks, RingsSolveTheirOperatingPoints) {
    const double vm = SwitchingPoint();
    for (int n : {11, 101, 1001}) {
        for (bool ic : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (ic ? " with .IC" : ""));
            reports.clear();
            std::vector<double> op;
            deck_.OpenText((home / "ring.cir").string(), RingDeck(n, ic));
            deck_.prepareRun = [&](AnalysisRun& run) {
                run.operatingPoint = [&](const RunCase&) {
                    op.assign(n, -1.0);
                    for (const NodeEntry& e : deck_.Circuit()->nodes.entries)
                        if (e.scope == 1 && e.name[0] == 'N') op[std::stoi(e.name.substr(1))] = Solution[e.number];
                };
            };
            ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
            ASSERT_EQ(op.size(), static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) EXPECT_NEAR(op[i], ic ? 5.0 * (i % 2) : vm, 1e-3) << i;
        }
    }
}

// With the preference off, the ring without .IC fails as the fall-backs before it do.
TEST_F(OperatingPointFallBacks, GminSteppingFollowsItsPreference) {
    deck_.OpenText((home / "ring.cir").string(), RingDeck(11, false));
    deck_.runPreferences.gminStepping = false;
    deck_.runPreferences.convergenceAssist = false;
    EXPECT_NE(deck_.RunAnalysis(0), 0);
    EXPECT_FALSE(reports.empty());
}

}  // namespace
}  // namespace ob7
