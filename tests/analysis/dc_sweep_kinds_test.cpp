// The quantities a DC sweep can sweep, each through the deck road against the divider's
// closed form: a source (downwards too), the temperature, a .PARAM symbol and a model
// parameter. V1 = 1 V feeds R1 into R2 = 1 kOhm, so V(2) = R2 / (R1 + R2).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DcSweepKinds : public TextCircuitHome {
protected:
    // Runs the deck's DC sweep; its plot, or null after a failure.
    AnalysisPlot* Sweep(const std::string& lines) {
        std::ofstream(home / "sweep.cir") << "sweep\n" << lines << ".PRINT DC V(2)\n.END\n";
        if (OpenDeckFile(deck_, (home / "sweep.cir").string()) != 0) return nullptr;
        const int code = deck_.RunAnalysis(2);
        EXPECT_EQ(code, 0) << AllReports();
        return code == 0 ? &deck_.LastRun()->plot : nullptr;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

TEST_F(DcSweepKinds, EachKindMovesTheDivider) {
    const struct {
        const char* deck;
        std::vector<double> x;
        double (*v2)(double x);
    } cases[] = {
        // TC = 0.01 from TNOM 27: R1 = 1k (1 + 0.01 (T - 27)); the reference gives 0.578035 at 0 C.
        {"V1 1 0 DC 1\nR1 1 2 1k TC=0.01\nR2 2 0 1k\n.DC TEMP 0 100 25\n",
         {0, 25, 50, 75, 100},
         [](double t) { return 1 / (2 + 0.01 * (t - 27)); }},
        // The same written TC1= and TC2=, in either order, as other SPICE readers take them.
        {"V1 1 0 DC 1\nR1 1 2 1k TC2=1e-4 TC1=0.01\nR2 2 0 1k\n.DC TEMP 0 100 25\n",
         {0, 25, 50, 75, 100},
         [](double t) { return 1 / (2 + 0.01 * (t - 27) + 1e-4 * (t - 27) * (t - 27)); }},
        {".PARAM RV=1k\nV1 1 0 DC 1\nR1 1 2 {RV}\nR2 2 0 1k\n.DC PARAM RV 1k 4k 1k\n",
         {1e3, 2e3, 3e3, 4e3},
         [](double r) { return 1e3 / (1e3 + r); }},
        {"V1 1 0 DC 1\nR1 1 2 RM 1k\nR2 2 0 1k\n.MODEL RM RES(R=1)\n.DC RES RM(R) 1 4 1\n",
         {1, 2, 3, 4},
         [](double r) { return 1 / (1 + r); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        AnalysisPlot* plot = Sweep(c.deck);
        ASSERT_TRUE(plot);
        ASSERT_EQ(plot->RunPointCount(0, 0), static_cast<int>(c.x.size()));
        for (size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, -1), c.x[i], 1e-9 * c.x.back());
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), c.v2(c.x[i]), 1e-9) << c.x[i];
        }
    }
}

// A downward sweep: eleven points from 1 V to 0 V, none repeated, and the numeric
// output's table follows them from the high end.
TEST_F(DcSweepKinds, ADownwardSweepEndsOnItsLastValue) {
    AnalysisPlot* plot = Sweep("V1 1 0 DC 0\nR1 1 2 1k\nR2 2 0 1k\n.DC V1 1 0 0.1\n");
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->RunPointCount(0, 0), 11);
    for (int i = 0; i < 11; ++i) {
        EXPECT_NEAR(plot->RunPointValue(0, 0, i, -1), 1 - 0.1 * i, 1e-12);
        EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), (1 - 0.1 * i) / 2, 1e-12);
    }
    std::ifstream in(home / "sweep.DNO");
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    EXPECT_NE(out.find("Number of Points  11\n"), std::string::npos) << out;
    const size_t table = out.find("V(V1)");
    ASSERT_NE(table, std::string::npos) << out;
    std::istringstream rows(out.substr(table));
    std::string line;
    std::getline(rows, line), std::getline(rows, line);
    for (int i = 0; i < 11; ++i) {
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream cells(line);
        std::string x, y;
        cells >> x >> y;
        EXPECT_NEAR(std::stod(x), 1 - 0.1 * i, 1e-3) << line;
    }
}


// A swept source takes each swept value whatever transient waveform it also has: at time
// 0 a PWL table, a pulse or exponential delayed before 0 and a phased sine all stand
// elsewhere. R1 from V1 and R2 from V3 meet at node 2, so V(2) = (V1 + V3) / 2, or
// 500 Ohm times a current swept into it; ngspice 39 sweeps each of these so.
TEST_F(DcSweepKinds, ASweptSourceIgnoresItsWaveform) {
    const char* divider = "R1 1 2 1k\nR2 2 3 1k\n";
    const struct {
        const char* lines;
        double step, gain;
        std::vector<double> outer;  // the values of V3
    } cases[] = {
        {"V1 1 0 DC 0 PWL(0 0 1m 5)\nV3 3 0 0\n.DC V1 0 4 1\n", 1, 0.5, {0}},
        {"V1 1 0 DC 0 PULSE(0 3 -1u 1n 1n 1m 2m)\nV3 3 0 0\n.DC V1 0 4 1\n", 1, 0.5, {0}},
        {"V1 1 0 DC 0 SIN(0 1 1k 0 0 90)\nV3 3 0 0\n.DC V1 0 4 1\n", 1, 0.5, {0}},
        {"V1 1 0 DC 0 EXP(0 2 -1m 1m 5m 1m)\nV3 3 0 0\n.DC V1 0 4 1\n", 1, 0.5, {0}},
        {"I1 0 2 DC 0 PWL(0 0 1m 5m)\nV1 1 0 0\nV3 3 0 0\n.DC I1 0 4m 1m\n", 1e-3, 500, {0}},
        {"V1 1 0 DC 0\nV3 3 0 DC 0 PWL(0 1 1m 5)\n.DC V1 0 4 1 V3 0 2 2\n", 1, 0.5, {0, 2}},
        // Not swept, a PWL source stands at its value at time 0, as at any operating point.
        {"V1 1 0 DC 0\nV3 3 0 PWL(0 1 1m 5)\n.DC V1 0 4 1\n", 1, 0.5, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        AnalysisPlot* plot = Sweep(std::string(divider) + c.lines);
        ASSERT_TRUE(plot);
        ASSERT_EQ(plot->runs.runCount, static_cast<int>(c.outer.size()));
        for (size_t r = 0; r < c.outer.size(); ++r) {
            ASSERT_EQ(plot->RunPointCount(0, r), 5);
            for (int i = 0; i < 5; ++i) {
                const double x = i * c.step;
                EXPECT_NEAR(plot->RunPointValue(0, r, i, -1), x, 1e-9 * c.step);
                EXPECT_NEAR(plot->RunPointValue(0, r, i, kAxisY), c.gain * x + c.outer[r] / 2, 1e-9) << r << " " << x;
            }
        }
    }
}

// A GaAsFET between two sources, curves of VD at two VG. The second point of each curve
// extrapolated from the first and from what came before the curve (the set-up, or the last
// curve's end): the device stood at voltages Newton never corrected, the sources holding
// every node, and the point kept its stale zero current. I(VD) (as V(2)) from ngspice 39.
TEST_F(DcSweepKinds, EachCurvesSecondPointIsSolved) {
    AnalysisPlot* plot = Sweep(
        "VD d 0 DC 3\nVG g 0 DC -1.2\nZ1 d g 0 GF\nH1 2 0 VD 1\nR2 2 0 1k\n"
        ".MODEL GF GASFET(LEVEL=2 VTO=-1.8 ALPHA=2.5 BETA=0.05 B=0.4 LAMBDA=0.05 IS=1e-14 N=1 VBI=0.8)\n"
        ".DC VD 0 0.3 0.05 VG -1.2 -0.8 0.4\n");
    ASSERT_TRUE(plot);
    const double expected[2][7] = {
        {-1.21e-12, -1.74431e-03, -3.35169e-03, -4.82739e-03, -6.17675e-03, -7.40514e-03, -8.51802e-03},
        {-8.1e-13, -4.29156e-03, -8.24622e-03, -1.18769e-02, -1.51968e-02, -1.82190e-02, -2.09570e-02}};
    ASSERT_EQ(plot->runs.runCount, 2);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(plot->RunPointCount(0, r), 7);
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(plot->RunPointValue(0, r, i, kAxisY), expected[r][i], 1e-5 * std::fabs(expected[r][i]) + 1e-14)
                << r << " " << i;
    }
}

// A temperature sweep of junctions: each point takes the junctions' temperature update
// from the model as given, never from the last point's converted values. 1 mA into a
// diode (IS 1e-14, N 1.2, RS 5) and into a diode-connected NPN (IS 1e-16, VAF 80);
// ngspice 39 gives these; the physical constants differ slightly, hence 1 mV.
TEST_F(DcSweepKinds, TemperatureSweepOfJunctions) {
    const struct {
        const char* device;
        double v2[3];
    } cases[] = {
        {"D1 2 0 DX\n.MODEL DX D(IS=1e-14 N=1.2 RS=5)\n", {8.9132480024e-01, 8.2693269384e-01, 7.6023961808e-01}},
        {"Q1 2 2 0 QX\n.MODEL QX NPN(IS=1e-16 BF=100 VAF=80)\n", {8.7727787847e-01, 8.1090790232e-01, 7.4216293653e-01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        AnalysisPlot* plot = Sweep(std::string("I1 0 2 DC 1m\n") + c.device + ".DC TEMP -50 50 50\n");
        ASSERT_TRUE(plot);
        ASSERT_EQ(plot->RunPointCount(0, 0), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, -1), -50 + 50 * i, 1e-9);
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), c.v2[i], 1e-3) << i;
        }
    }
}

// A level-2 NMOS with its bulk on its source, diode-connected on 1 mA, while a model sweep
// moves PHI: every point takes the threshold of its own PHI, not one kept from the point
// before. ngspice 39 gives these, one operating point a PHI.
TEST_F(DcSweepKinds, AModelSweepMovesTheLevel2Threshold) {
    AnalysisPlot* plot = Sweep(
        "I1 0 2 DC 1m\nM1 2 2 0 0 NX L=2u W=4u\n"
        ".MODEL NX NMOS(LEVEL=2 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 LAMBDA=0.02 TOX=25n UO=600 UCRIT=1e4 UEXP=0.1 "
        "VMAX=5e4 NEFF=1 XJ=0.3u LD=0.2u NSUB=1e16)\n"
        ".DC NMOS NX(PHI) 0.6 0.8 0.1\n");
    ASSERT_TRUE(plot);
    const double v2[] = {7.814762, 7.795897, 7.778755};
    ASSERT_EQ(plot->RunPointCount(0, 0), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), v2[i], 5e-4) << i;
}

// A model sweep that gives a level-1 NMOS a drain resistance where it had none: from the
// second point the device stamps the series entries its set-up had left off the trail, and
// the sweep lays the trail out again. Its points are those of a sweep that starts there.
TEST_F(DcSweepKinds, AModelSweepGivesAMosfetASeriesResistance) {
    const std::string circuit = "V1 3 0 5\nR1 3 2 1k\nVG 4 0 3\nM1 2 4 0 0 NX L=2u W=40u\n"
                                ".MODEL NX NMOS(LEVEL=1 VTO=0.8 KP=50u LAMBDA=0.02)\n";
    std::vector<double> from_zero, from_one;
    for (auto [sweep, values] : {std::pair{".DC NMOS NX(RD) 0 2k 1k\n", &from_zero},
                                 std::pair{".DC NMOS NX(RD) 1k 2k 1k\n", &from_one}}) {
        AnalysisPlot* plot = Sweep(circuit + sweep);
        ASSERT_TRUE(plot);
        for (int i = 0; i < plot->RunPointCount(0, 0); ++i) values->push_back(plot->RunPointValue(0, 0, i, kAxisY));
    }
    ASSERT_EQ(from_zero.size(), 3u);
    ASSERT_EQ(from_one.size(), 2u);
    EXPECT_NEAR(from_zero[0], 2.461, 1e-3);
    EXPECT_EQ(from_zero[1], from_one[0]);
    EXPECT_EQ(from_zero[2], from_one[1]);
}

// Log sweeps: a small-valued quantity takes every point of its decades; a ratio that
// points away from the end is turned round; a step too small to move the value ends.
// 1 mA into an ideal diode: V = Vt ln(1 mA / IS + 1) at 27 C.
TEST_F(DcSweepKinds, LogSweepsReachTheirEnd) {
    const double vt = 1.3806226e-23 * 300.15 / 1.6021918e-19;
    const char* diode = "I1 0 2 DC 1m\nD1 2 0 DX\n.MODEL DX D(IS=1e-14)\n";
    for (const char* sweep : {".DC DEC D DX(IS) 1e-14 1e-12 1\n", ".DC D DX(IS) LIST 1e-14 1e-13 1e-12\n"}) {
        SCOPED_TRACE(sweep);
        AnalysisPlot* plot = Sweep(std::string(diode) + sweep);
        ASSERT_TRUE(plot);
        ASSERT_EQ(plot->RunPointCount(0, 0), 3);
        for (int i = 0; i < 3; ++i) {
            const double is = 1e-14 * std::pow(10, i);
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, -1), is, 1e-9 * is);
            EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), vt * std::log(1e-3 / is + 1), 1e-4);
        }
    }
    // Downwards by decades: the ratio 10 points away from the end and is turned round.
    AnalysisPlot* plot = Sweep("V1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n.DC DEC V1 100 1 1\n");
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->RunPointCount(0, 0), 3);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(plot->RunPointValue(0, 0, i, kAxisY), 50 / std::pow(10, i), 1e-9);
    // A step that cannot change the value: one point, then the end, and a report of why.
    std::ofstream(home / "sweep.cir") << "sweep\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 1k\n"
                                         ".DC V1 1 1.0000000000000002 1e-20\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "sweep.cir").string()), 0);
    EXPECT_EQ(deck_.RunAnalysis(2), 15055);
    EXPECT_NE(AllReports().find("Variable 1 of the sweep stopped at 1: its step of 1e-20 is too small"), std::string::npos)
        << AllReports();
    EXPECT_EQ(deck_.LastRun()->plot.RunPointCount(0, 0), 1);
}


// A decade or octave sweep with no points (or fewer) per decade is refused where the
// deck says so, naming the count.
TEST_F(DcSweepKinds, ADecadeSweepNeedsPointsPerDecade) {
    for (const char* sweep : {".DC DEC V1 1 5 0\n", ".DC OCT V1 1 5 -2\n", ".DC V1 0 1 0.5 DEC V2 1 10 0\n"}) {
        SCOPED_TRACE(sweep);
        reports.clear();
        std::ofstream(home / "sweep.cir") << "sweep\nV1 1 0 DC 1\nV2 3 0 DC 1\nR1 1 2 1k\nR2 2 3 1k\n" << sweep
                                          << ".PRINT DC V(2)\n.END\n";
        OpenDeckFile(deck_, (home / "sweep.cir").string());
        EXPECT_NE(deck_.RunAnalysis(2), 0);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports[0].find("Bad value '"), 0u) << AllReports();
        EXPECT_EQ(AllReports().find("Unknown identifier"), std::string::npos) << AllReports();
        deck_.Close();
    }
}

// Points that do not converge (one Newton iteration allowed, from the last point and
// from the operating point's start, and no convergence assistance to allow more) are
// each named in the log, and a sweep without one solved point fails.
TEST_F(DcSweepKinds, FailedPointsAreReported) {
    deck_.runPreferences.convergenceAssist = false;
    std::ofstream(home / "sweep.cir") << "sweep\n.OPTIONS ITL1=1 ITL2=1\nV1 1 0 DC 0\nR1 1 2 1k\nD1 2 0 DX\n"
                                         ".MODEL DX D(IS=1e-14)\n.DC V1 1 3 1\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "sweep.cir").string()), 0);
    EXPECT_NE(deck_.RunAnalysis(2), 0);
    int failures = 0;
    for (const std::string& r : reports) failures += r.find("Failed to converge during dc operating point.") == 0;
    EXPECT_EQ(failures, 3) << AllReports();
    for (const char* value : {"Value:\t1", "Value:\t2", "Value:\t3"})
        EXPECT_NE(AllReports().find(value), std::string::npos) << AllReports();
}

// A point that fails from the last one is solved again from the operating point's start.
// An odd CMOS ring has no stable state: from all-zero nodes every transistor is off, and
// only GMIN stepping finds where each inverter's output equals its input. Swept from 0 V
// (all nodes at 0) the supply's next points fail from the last one, Newton and source
// stepping alike, and converge from the start. Both transistors saturated with drain at
// gate: 60u (v-0.8)^2 (1+0.02v) = 50u (VDD-0.8-v)^2 (1+0.02(VDD-v)); ngspice 39 gives
// 1.229592 V at 2.5 V and 2.423798 V at 5 V.
TEST_F(DcSweepKinds, APointThatFailsFromTheLastIsSolvedFromTheStart) {
    std::ostringstream d;
    d << "CMOS ring\nVSUP vdd 0 DC 5\n.MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u LAMBDA=0.02)\n"
         ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=25u LAMBDA=0.02)\n";
    for (int i = 0; i < 11; ++i) {
        d << "MP" << i << " n" << (i + 1) % 11 << " n" << i << " vdd vdd PM W=4u L=1u\n";
        d << "MN" << i << " n" << (i + 1) % 11 << " n" << i << " 0 0 NM W=2u L=1u\n";
    }
    d << ".DC VSUP 0 5 2.5\n.PRINT DC V(N2)\n.END\n";
    std::ofstream(home / "ring.cir") << d.str();
    ASSERT_EQ(OpenDeckFile(deck_, (home / "ring.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(2), 0) << AllReports();
    EXPECT_TRUE(reports.empty()) << AllReports();
    auto switching = [](double vdd) {
        auto f = [vdd](double v) {
            return 60e-6 * (v - 0.8) * (v - 0.8) * (1 + 0.02 * v) -
                   50e-6 * (vdd - 0.8 - v) * (vdd - 0.8 - v) * (1 + 0.02 * (vdd - v));
        };
        double lo = 0.8, hi = vdd - 0.8;
        for (int i = 0; i < 100; ++i) (f(0.5 * (lo + hi)) > 0 ? hi : lo) = 0.5 * (lo + hi);
        return 0.5 * (lo + hi);
    };
    const struct {
        double vdd, v2;
    } points[] = {{0, 0}, {2.5, switching(2.5)}, {5, switching(5)}};
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.RunPointCount(0, 0), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(plot.RunPointValue(0, 0, i, -1), points[i].vdd, 1e-12);
        EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), points[i].v2, 1e-3) << points[i].vdd;
    }
    EXPECT_NEAR(points[1].v2, 1.229592, 1e-3);
    EXPECT_NEAR(points[2].v2, 2.423798, 1e-3);
}

// Forty level-3 CMOS inverters in a chain: from the junctions' start values the second
// iterate's gain around the chain leaves the double range. That attempt fails as a
// singular matrix would, and source stepping solves the point (the run used to stop with
// "Floating point 'overflow'."). ngspice 39 on the same deck: V(1), V(2) and V(40).
TEST_F(DcSweepKinds, AnIterateBeyondTheDoubleRangeGoesToTheFallBacks) {
    std::ostringstream deck;
    deck << "VDD 99 0 3.3\nVIN 100 0 0\n"
            ".MODEL NM NMOS(LEVEL=3 VTO=0.6 KP=80u GAMMA=0.4 PHI=0.7 THETA=0.1 VMAX=1.5e5 KAPPA=0.3 TOX=10n "
            "CGSO=2e-10 CGDO=2e-10 CJ=5e-4)\n"
            ".MODEL PM PMOS(LEVEL=3 VTO=-0.7 KP=30u GAMMA=0.45 PHI=0.7 THETA=0.1 VMAX=1.2e5 KAPPA=0.3 TOX=10n "
            "CGSO=2e-10 CGDO=2e-10 CJ=5e-4)\n";
    for (int k = 1; k <= 40; ++k) {
        const int in = k == 1 ? 100 : k - 1;
        deck << "MN" << k << " " << k << " " << in << " 0 0 NM L=0.5u W=2u AD=2p AS=2p PD=6u PS=6u\n"
             << "MP" << k << " " << k << " " << in << " 99 99 PM L=0.5u W=5u AD=5p AS=5p PD=12u PS=12u\n";
    }
    deck << ".DC VIN 0 3.3 0.1\n";
    std::ofstream(home / "sweep.cir") << "chain\n" << deck.str() << ".PRINT DC V(1) V(2) V(40)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "sweep.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(2), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.RunPointCount(0, 0), 34);
    const struct {
        int point;
        double v1, v2, v40;
    } expected[] = {{0, 3.3, 0, 0},          {10, 3.255583, 0, 0},  {15, 2.907335, 0, 0},
                    {16, 0.3927148, 3.3, 3.299948}, {20, 0.08577133, 3.3, 3.3}, {33, 0, 3.3, 3.3}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.point);
        EXPECT_NEAR(plot.RunPointValue(0, 0, e.point, kAxisY), e.v1, 2e-3);
        EXPECT_NEAR(plot.RunPointValue(1, 0, e.point, kAxisY), e.v2, 2e-3);
        EXPECT_NEAR(plot.RunPointValue(2, 0, e.point, kAxisY), e.v40, 2e-3);
    }
}

// A fault in a device load ends the sweep at its point with the fault's name; the points
// before it are kept. E1 = 1e300 V(1)^2: 1e308 at V1 = 10 kV, beyond the double range
// (overflow) at 20 kV, where the POLY load computes it.
TEST_F(DcSweepKinds, AFloatingPointFaultInALoadStopsTheSweep) {
    std::ofstream(home / "sweep.cir") << "sweep\nV1 1 0 DC 0\nR1 1 0 1k\nE1 2 0 POLY(1) 1 0 0 0 1e300\nR2 2 0 1k\n"
                                         ".DC V1 0 40k 10k\n.PRINT DC V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "sweep.cir").string()), 0);
    EXPECT_NE(deck_.RunAnalysis(2), 0);
    ASSERT_EQ(reports.size(), 1u) << AllReports();
    EXPECT_EQ(reports[0].find("Floating point 'overflow'."), 0u) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.RunPointCount(0, 0), 2);
    EXPECT_EQ(plot.RunPointValue(0, 0, 0, -1), 0.0);
    EXPECT_EQ(plot.RunPointValue(0, 0, 1, -1), 1e4);
}

}  // namespace
}  // namespace ob7
