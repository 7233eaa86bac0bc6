// CMOS ring oscillators, whose operating points need every fall-back: an odd ring has
// no stable state, and from all-zero nodes every transistor starts off. Without .IC
// every node settles where an inverter's output equals its input; with .IC each node
// holds its given value.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "bsim3_models.h"
#include "deck_text_runs.h"
#include "netlist/netlist_circuit.h"
#include "sim/engine/device_arena.h"
#include "sim/engine/solver_state.h"
#include "text_circuit_test_home.h"
#include "transistor_opamp_deck.h"

namespace ob7 {
namespace operating_point_fallbacks {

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
                        if (e.scope == 1 && e.name[0] == 'N') op[std::stoi(e.name.str().substr(1))] = Solution[e.number];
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

// 21 resistor-transistor inverters in a ring, n0 held at 0 V by .IC for the operating
// point. Newton from the junctions' critical voltages runs away through the ring's gain;
// at 1/32 of the sources its iterates grow until the matrix is singular, and stepping on
// from them overflowed. ngspice 39: V(n1) = 4.62378, V(n2) = 0.127934 at the operating
// point, and rises of V(n0) through 2.5 V at 0.859 and 1.714 us.
std::string BjtRingDeck(bool held = true) {
    std::ostringstream d;
    d << "BJT RTL ring\n"
         ".model qn npn IS=1e-16 BF=100 BR=1 RB=100 RC=10 RE=1 CJE=1p CJC=0.5p TF=0.3n TR=10n VAF=50\n"
         "VCC vcc 0 5\n";
    for (int i = 0; i < 21; ++i) {
        const int out = (i + 1) % 21;
        d << "RB" << i << " n" << i << " b" << i << " 10k\n"
          << "Q" << i << " n" << out << " b" << i << " 0 qn\n"
          << "RC" << i << " vcc n" << out << " 1k\n"
          << "C" << i << " n" << out << " 0 2p\n";
    }
    if (held) d << ".IC V(n0)=0\n";
    d << ".TRAN 1n 2u\n.PRINT TRAN V(n0)\n.END\n";
    return d.str();
}

class RunawayFallBacks : public DeckTextRuns {};

TEST_F(RunawayFallBacks, SteppingGoesBackFromARunawayAttempt) {
    std::vector<double> op;
    deck_.prepareRun = [&](AnalysisRun& run) {
        run.operatingPoint = [&](const RunCase&) {
            for (const char* name : {"N1", "N2"})
                for (const NodeEntry& e : deck_.Circuit()->nodes.entries)
                    if (e.scope == 1 && e.name == name) op.push_back(Solution[e.number]);
        };
    };
    ASSERT_EQ(Run(BjtRingDeck(), 0, "bjt_ring"), 0) << AllReports();
    ASSERT_EQ(op.size(), 2u);
    EXPECT_NEAR(op[0], 4.62378, 1e-3);
    EXPECT_NEAR(op[1], 0.127934, 1e-3);

    const int v0 = Curve("V(N0)");
    ASSERT_GE(v0, 0);
    const std::vector<double> t = Column(v0, -1), v = Column(v0, kAxisY);
    std::vector<double> rising;
    for (size_t i = 1; i < t.size(); ++i)
        if (v[i - 1] < 2.5 && v[i] >= 2.5)
            rising.push_back(t[i - 1] + (2.5 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
    ASSERT_EQ(rising.size(), 3u);
    EXPECT_NEAR(rising[1], 0.859e-6, 0.02 * 0.859e-6);
    EXPECT_NEAR(rising[2] - rising[1], 0.855e-6, 0.02 * 0.855e-6);
}

// Not held, the ring starts balanced at its operating point, every stage halfway. As it
// leaves that point a time step's iterates ran away until the matrix looked singular,
// which ended the run; cut like a step out of iterations, the ring settles into its
// oscillation (ngspice 39: period 0.855 us).
TEST_F(RunawayFallBacks, ATimeStepThatRunsAwayIsCut) {
    ASSERT_EQ(Run(BjtRingDeck(false), 0, "bjt_ring_free"), 0) << AllReports();
    const int v0 = Curve("V(N0)");
    ASSERT_GE(v0, 0);
    const std::vector<double> t = Column(v0, -1), v = Column(v0, kAxisY);
    EXPECT_NEAR(t.back(), 2e-6, 1e-12);
    std::vector<double> rising;
    for (size_t i = 1; i < t.size(); ++i)
        if (v[i - 1] < 2.5 && v[i] >= 2.5)
            rising.push_back(t[i - 1] + (2.5 - v[i - 1]) / (v[i] - v[i - 1]) * (t[i] - t[i - 1]));
    ASSERT_GE(rising.size(), 2u);
    EXPECT_NEAR(rising.back() - rising[rising.size() - 2], 0.855e-6, 0.02 * 0.855e-6);
}

// 181 CMOS inverters in a chain from 0 V: Newton from the start runs through the chain's
// gain, about ten a stage, until its iterates overflow. That ended the run with the
// floating-point message; it is a failure like running out of iterations, and the
// fall-backs find the levels (ngspice 39 likewise, by GMIN stepping).
TEST_F(RunawayFallBacks, ALongChainWhoseIteratesOverflowFallsBack) {
    std::ostringstream d;
    d << "Inverter chain\n.MODEL NM NMOS(LEVEL=1 VTO=0.6 KP=120u LAMBDA=0.05 GAMMA=0.4 PHI=0.7)\n"
         ".MODEL PM PMOS(LEVEL=1 VTO=-0.7 KP=50u LAMBDA=0.07 GAMMA=0.45 PHI=0.7)\n"
         "VDD vdd 0 DC 3.3\nVIN x0 0 DC 0\n";
    for (int i = 0; i < 181; ++i)
        d << "MN" << i << " x" << i + 1 << " x" << i << " 0 0 NM W=2u L=0.5u\nMP" << i << " x" << i + 1 << " x" << i
          << " vdd vdd PM W=4u L=0.5u\n";
    d << ".TRAN 1n 2n\n.PRINT TRAN V(x181) V(x180)\n.END\n";
    ASSERT_EQ(Run(d.str(), 0, "chain"), 0) << AllReports();
    EXPECT_NEAR(Column(Curve("V(X181)"), kAxisY).front(), 3.3, 1e-6);
    EXPECT_NEAR(Column(Curve("V(X180)"), kAxisY).front(), 0.0, 1e-6);
}

// A thousand BSIM3 inverters in a chain: at the junctions' start values each stage has a
// gain of about two, and the first iterate's last stages leave the double range. That is
// no singular circuit (a pivot was not zero): the fall-backs take it, and find what
// ngspice 39 finds. It ended the run with "Matrix is singular." from 991 stages on.
TEST_F(RunawayFallBacks, AFirstIterateOutOfTheDoubleRangeFallsBack) {
    std::ostringstream d;
    d << "BSIM3 inverter chain\n" << kBsim3Models << "VDD vdd 0 1.8\nVIN n0 0 PULSE(0 1.8 20p 40p 40p 1n 2n)\n";
    for (int i = 1; i <= 1000; ++i)
        d << "MN" << i << " n" << i << " n" << i - 1 << " 0 0 bn W=1u L=0.18u\nMP" << i << " n" << i << " n" << i - 1
          << " vdd vdd bp W=3u L=0.18u\n";
    d << ".TRAN 1p 20p 0 5p\n.PRINT TRAN V(n1) V(n500)\n.END\n";
    // GMIN stepping puts its records back by the bytes their load changes: no other byte
    // of them moves.
    DeviceImageChecks = {true, 0, 0};
    const int result = Run(d.str(), 0, "bsim3_chain");
    const DeviceImageCheckCounts checked = DeviceImageChecks;
    DeviceImageChecks = {};
    ASSERT_EQ(result, 0) << AllReports();
    EXPECT_GE(checked.records, 4 * 2000);
    EXPECT_EQ(checked.differing_bytes, 0);
    EXPECT_NEAR(Column(Curve("V(N1)"), kAxisY).front(), 1.8, 1e-6);
    EXPECT_NEAR(Column(Curve("V(N500)"), kAxisY).front(), 1.117379e-08, 1e-10);
}

// 200 CMOS inverters of levels 1 to 3 with gate and junction capacitances: GMIN stepping
// finds the levels, and every step that fails puts the MOSFETs back by the bytes their
// load changes. No other byte of their records moves in any solve of the fall-backs; the
// first stages come out as ngspice 39's.
TEST_F(RunawayFallBacks, SteppingKeepsOnlyTheBytesLoadsChange) {
    struct Case {
        int level;
        const char* n_extra;
        const char* p_extra;
        const char* vin;
        double x1;
    };
    const char* const level2 = " UO=600 TOX=20n NSUB=1e16";
    const char* const level3 = " TOX=20n THETA=0.05";
    const Case cases[] = {{1, "", "", "0", 3.3},
                          {1, "", "", "1.45", 2.759767},
                          {2, level2, " UO=250 TOX=20n NSUB=1e16", "0", 3.3},
                          {3, level3, level3, "0", 3.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " from " + c.vin);
        std::ostringstream d;
        d << "Inverter chain\n.MODEL NM NMOS(LEVEL=" << c.level
          << " VTO=0.6 KP=120u LAMBDA=0.05 GAMMA=0.4 PHI=0.7 CBD=2f CBS=2f CGSO=0.1n CGDO=0.1n" << c.n_extra
          << ")\n.MODEL PM PMOS(LEVEL=" << c.level
          << " VTO=-0.7 KP=50u LAMBDA=0.07 GAMMA=0.45 PHI=0.7 CBD=2f CBS=2f CGSO=0.1n CGDO=0.1n" << c.p_extra
          << ")\nVDD vdd 0 DC 3.3\nVIN x0 0 DC " << c.vin << "\n";
        for (int i = 0; i < 200; ++i)
            d << "MN" << i << " x" << i + 1 << " x" << i << " 0 0 NM W=2u L=0.5u\nMP" << i << " x" << i + 1 << " x"
              << i << " vdd vdd PM W=4u L=0.5u\n";
        d << ".TRAN 1n 2n\n.PRINT TRAN V(x1) V(x2) V(x3)\n.END\n";
        DeviceImageChecks = {true, 0, 0};
        const int result = Run(d.str(), 0, "chain");
        const DeviceImageCheckCounts checked = DeviceImageChecks;
        DeviceImageChecks = {};
        ASSERT_EQ(result, 0) << AllReports();
        EXPECT_GE(checked.records, 3 * 400);  // three keeps or restores at least
        EXPECT_EQ(checked.differing_bytes, 0);
        EXPECT_NEAR(Column(Curve("V(X1)"), kAxisY).front(), c.x1, 1e-4);
        EXPECT_NEAR(Column(Curve("V(X2)"), kAxisY).front(), 0.0, 1e-6);
        EXPECT_NEAR(Column(Curve("V(X3)"), kAxisY).front(), 3.3, 1e-6);
    }
}

// The RTL ring held at one node, each stage's base fed through a diode and its collector
// also pulled up by a JFET with gate on source: source stepping puts back the bipolar
// transistors, diodes and JFETs by the bytes their loads change, and no other byte of them
// moves. ngspice 39 gives these operating-point voltages.
TEST_F(RunawayFallBacks, SteppingKeepsOnlyTheBytesJunctionDeviceLoadsChange) {
    std::ostringstream d;
    d << "BJT RTL ring with diodes and JFETs\n"
         ".model qn npn IS=1e-16 BF=100 BR=1 RB=100 RC=10 RE=1 CJE=1p CJC=0.5p TF=0.3n TR=10n VAF=50\n"
         ".model dx d IS=1e-14 RS=10 CJO=0.5p\n"
         ".model jn njf VTO=-1 BETA=0.2m LAMBDA=0.01 CGS=1p CGD=0.5p\nVCC vcc 0 5\n";
    for (int i = 0; i < 21; ++i) {
        const int out = (i + 1) % 21;
        d << "RB" << i << " n" << i << " x" << i << " 10k\nD" << i << " x" << i << " b" << i << " dx\nQ" << i << " n"
          << out << " b" << i << " 0 qn\nRC" << i << " vcc n" << out << " 2k\nJ" << i << " vcc n" << out << " n"
          << out << " jn\nC" << i << " n" << out << " 0 2p\n";
    }
    d << ".IC V(n0)=0\n.TRAN 1n 2n\n.PRINT TRAN V(n1) V(n2) V(x1) V(b1)\n.END\n";
    DeviceImageChecks = {true, 0, 0};
    const int result = Run(d.str(), 0, "junction_ring");
    const DeviceImageCheckCounts checked = DeviceImageChecks;
    DeviceImageChecks = {};
    ASSERT_EQ(result, 0) << AllReports();
    EXPECT_GE(checked.records, 4 * 63);  // four keeps and restores at least
    EXPECT_EQ(checked.differing_bytes, 0);
    const struct {
        const char* curve;
        double ngspice;
    } expected[] = {{"V(N1)", 4.618075}, {"V(N2)", 9.298689e-02}, {"V(X1)", 1.467766}, {"V(B1)", 0.8393742}};
    for (const auto& e : expected) EXPECT_NEAR(Column(Curve(e.curve), kAxisY).front(), e.ngspice, 1e-4) << e.curve;
}

// Twenty transistor-level op-amps, each a non-inverting stage of gain 2 driving the next:
// the input offset doubles along the chain until the last stages saturate. Newton at full
// sources and source stepping's first raising steps run out of iterations; each retreat
// must start again from the last good point, its devices' junction voltages included,
// for the raising to reach full sources without GMIN stepping. ngspice 39 gives these
// operating-point voltages.
TEST_F(RunawayFallBacks, SourceSteppingRetreatsToTheLastGoodPointsJunctions) {
    deck_.runPreferences.gminStepping = false;
    deck_.runPreferences.convergenceAssist = false;
    std::vector<double> op;
    deck_.prepareRun = [&](AnalysisRun& run) {
        run.operatingPoint = [&](const RunCase&) {
            for (const char* name : {"X1", "X5", "X10", "X13", "X20"})
                for (const NodeEntry& e : deck_.Circuit()->nodes.entries)
                    if (e.scope == 1 && e.name == name) op.push_back(Solution[e.number]);
        };
    };
    const std::string deck = TransistorOpAmpChainDeck(20, ".AC DEC 5 10 10meg\n.PRINT AC VDB(x1)\n.END\n");
    ASSERT_EQ(Run(deck, 1, "opamp_chain"), 0) << AllReports();
    const std::vector<double> ngspice = {1.217118e-03, 3.772635e-02, 1.244757, 9.965777, 14.24830};
    ASSERT_EQ(op.size(), ngspice.size());
    for (size_t i = 0; i < op.size(); ++i) EXPECT_NEAR(op[i], ngspice[i], 1e-3 * std::fabs(ngspice[i]) + 1e-5) << i;
}

}  // namespace operating_point_fallbacks
}  // namespace ob7
