// Curves of device quantities through the deck road: a deck's .PRINT names currents of
// diodes and transistor pins, pin voltages, charges, capacitances, fluxes, powers, core
// fields and digital states; the run keeps them against the reference simulator's
// numbers and closed forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DeviceQuantityCurves : public TextCircuitHome {
protected:
    // Runs the deck; its plot, or null after a failure.
    AnalysisPlot* Run(const std::string& deck, int kind) {
        deck_.OpenText((home / "quantities.cir").string(), deck);
        const int code = deck_.RunAnalysis(kind);
        EXPECT_EQ(code, 0) << AllReports();
        return code == 0 ? &deck_.LastRun()->plot : nullptr;
    }
    static int Curve(const AnalysisPlot& plot, const std::string& y) {
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == y) return static_cast<int>(i);
        return -1;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// A diode, a bipolar transistor and a MOSFET, each behind a 0 V source that the
// reference measures its current with.
const char* const kThreeDevices =
    "device currents\n"
    "V1 1 0 DC 1\nR1 1 2 100\nD1 2 3 DM\nVD 3 0 0\n"
    "VCC 4 0 5\nRC 4 5 1k\nVC 5 6 0\nQ1 6 7 0 QM\nVB 1 10 0\nRB 10 7 10k\n"
    "VG 8 0 2\nRD 4 11 1k\nVM 11 9 0\nM1 9 8 0 0 MM\n"
    ".MODEL DM D(IS=1e-14)\n.MODEL QM NPN(BF=100 IS=1e-15)\n.MODEL MM NMOS(VTO=1 KP=1e-4)\n"
    ".OPTIONS RELTOL=1e-6\n"
    ".DC V1 0.6 1 0.1\n";

// The quantities against the reference simulator, and exactly against the node voltages
// of the same run (Kirchhoff's current law at the series resistors). The reference's
// Boltzmann constant and electron charge (CODATA 2014) make its thermal voltage 2.8e-5
// larger than the one the models use: junction currents agree to 1e-3, junction voltages
// to that ratio.
TEST_F(DeviceQuantityCurves, CurrentsAndPinVoltagesFollowTheReference) {
    AnalysisPlot* plot = Run(std::string(kThreeDevices) +
                                 ".PRINT DC I(D1) I(2,3) I(3,2) IC(Q1) IB(Q1) IE(Q1) VBE(Q1) ID(M1) VDS(M1) V(D1)\n"
                                 ".PRINT DC V(1) V(2) V(4) V(5) V(10) V(7)\n"
                                 ".END\n",
                             kDc);
    ASSERT_TRUE(plot);
    // ngspice 39 (RELTOL 1e-6): i(vd), i(vc), i(vb), v(7) and v(2) at V1 = 0.6 ... 1 V.
    const double id[] = {8.535131883761e-05, 5.867302196012e-04, 1.367809410387e-03, 2.240203260992e-03,
                         3.151891116462e-03};
    const double ic[] = {1.136177367988e-05, 2.315986212062e-04, 8.848902351164e-04, 1.713905833868e-03,
                         2.605564223444e-03};
    const double ib[] = {1.136138510841e-07, 2.315982707722e-06, 8.848899582870e-06, 1.713905645036e-05,
                         2.605564127738e-05};
    const double vbe[] = {5.988638614892e-01, 6.768401729228e-01, 7.115110041713e-01, 7.286094354964e-01,
                          7.394435872262e-01};
    const double v2[] = {5.914648681162e-01, 6.413269780399e-01, 6.632190589613e-01, 6.759796739008e-01,
                         6.848108883538e-01};
    auto value = [&](const char* curve, int i) {
        const int k = Curve(*plot, curve);
        EXPECT_GE(k, 0) << curve;
        return k < 0 ? NAN : plot->RunPointValue(k, 0, i, kAxisY);
    };
    ASSERT_EQ(plot->RunPointCount(0, 0), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const double diode = (value("V(1)", i) - value("V(2)", i)) / 100;
        const double collector = (value("V(4)", i) - value("V(5)", i)) / 1e3;
        const double base = (value("V(10)", i) - value("V(7)", i)) / 1e4;
        EXPECT_NEAR(value("I(D1)", i), diode, 1e-6 * diode);
        EXPECT_NEAR(value("I(D1)", i), id[i], 1e-3 * id[i]);
        EXPECT_NEAR(value("I(2,3)", i), diode, 1e-6 * diode);
        EXPECT_NEAR(value("I(3,2)", i), -diode, 1e-6 * diode);
        EXPECT_NEAR(value("V(D1)", i), v2[i], 3e-5 * v2[i]);
        EXPECT_NEAR(value("IC(Q1)", i), collector, 1e-6 * collector);
        EXPECT_NEAR(value("IC(Q1)", i), ic[i], 1e-3 * ic[i]);
        EXPECT_NEAR(value("IB(Q1)", i), base, 1e-6 * base);
        EXPECT_NEAR(value("IB(Q1)", i), ib[i], 1e-3 * ib[i]);
        EXPECT_NEAR(value("IE(Q1)", i), -(collector + base), 1e-6 * collector);
        EXPECT_NEAR(value("VBE(Q1)", i), vbe[i], 3e-5 * vbe[i]);
        // Saturation: KP/2 (VGS - VTO)^2 = 50 uA, 5 V - 1 kohm x 50 uA across the channel.
        EXPECT_NEAR(value("ID(M1)", i), 5e-5, 1e-6 * 5e-5);
        EXPECT_NEAR(value("VDS(M1)", i), 4.95, 1e-6 * 4.95);
    }
}

// A transient that prints a diode's and a transistor's currents runs (it used to be
// refused before any run), and the currents follow the 0 V sources in series with them
// after the operating point is written too.
TEST_F(DeviceQuantityCurves, ATransientPrintingDeviceCurrentsRuns) {
    AnalysisPlot* plot = Run(
        "device currents in time\nV1 1 0 SIN(0 1 1k)\nR1 1 2 100\nD1 2 3 DM\nVD 3 0 0\n"
        "VCC 4 0 5\nRC 4 5 1k\nVC 5 6 0\nQ1 6 7 0 QM\nRB 1 7 10k\n"
        ".MODEL DM D(IS=1e-14)\n.MODEL QM NPN(BF=100 IS=1e-15)\n.OPTIONS RELTOL=1e-6\n"
        ".TRAN 10u 1m\n.PRINT TRAN I(D1) I(VD) IC(Q1) I(VC)\n.END\n",
        kTransient);
    ASSERT_TRUE(plot);
    for (const auto& [device, source] : {std::pair{"I(D1)", "I(VD)"}, {"IC(Q1)", "I(VC)"}}) {
        SCOPED_TRACE(device);
        const int d = Curve(*plot, device), v = Curve(*plot, source);
        ASSERT_GE(d, 0);
        ASSERT_GE(v, 0);
        double peak = 0;
        // A 0 V source's branch current runs from + to -: into the device.
        for (int i = 0; i < plot->RunPointCount(d, 0); ++i) {
            const double expected = plot->RunPointValue(v, 0, i, kAxisY);
            EXPECT_NEAR(plot->RunPointValue(d, 0, i, kAxisY), expected, 1e-5 * std::fabs(expected) + 1e-12) << i;
            peak = std::max(peak, plot->RunPointValue(d, 0, i, kAxisY));
        }
        EXPECT_GT(peak, 1e-4);
    }
}

// In AC the device currents are the small-signal ones: the same as the series sources'.
TEST_F(DeviceQuantityCurves, AcCurrentsOfDevices) {
    AnalysisPlot* plot = Run(
        "device currents in AC\nV1 1 0 DC 0.7 AC 1\nR1 1 2 100\nD1 2 3 DM\nVD 3 0 0\n"
        "VCC 4 0 5\nRC 4 5 1k\nVC 5 6 0\nQ1 6 7 0 QM\nRB 1 7 10k\n"
        ".MODEL DM D(IS=1e-14 CJO=10p)\n.MODEL QM NPN(BF=100 IS=1e-15 CJE=5p CJC=2p)\n"
        ".AC DEC 2 1k 100Meg\n.PRINT AC MAG(I(D1)) MAG(I(VD)) MAG(IC(Q1)) MAG(I(VC))\n.END\n",
        kAc);
    ASSERT_TRUE(plot);
    for (const auto& [device, source] : {std::pair{"MAG(I(D1))", "MAG(I(VD))"}, {"MAG(IC(Q1))", "MAG(I(VC))"}}) {
        SCOPED_TRACE(device);
        const int d = Curve(*plot, device), v = Curve(*plot, source);
        ASSERT_GE(d, 0);
        ASSERT_GE(v, 0);
        ASSERT_EQ(plot->RunPointCount(d, 0), 11);
        for (int i = 0; i < plot->RunPointCount(d, 0); ++i) {
            const double expected = plot->RunPointValue(v, 0, i, kAxisY);
            EXPECT_GT(expected, 1e-6) << i;
            EXPECT_NEAR(plot->RunPointValue(d, 0, i, kAxisY), expected, 1e-9 * expected) << i;
        }
    }
}

// Charge, capacitance, flux, inductance, resistance and powers against their closed
// forms at the end of a long transient: 2 V over 1 kohm into 1 uF and 1 mH.
TEST_F(DeviceQuantityCurves, ChargesFluxesAndPowersFollowTheirClosedForms) {
    AnalysisPlot* plot = Run(
        "stores\nV1 1 0 DC 2\nR1 1 2 1k\nC1 2 0 1u\nV2 3 0 DC 2\nR2 3 4 1k\nL1 4 0 1m\n"
        ".TRAN 1m 50m\n.PRINT TRAN Q(C1) C(C1) X(L1) L(L1) R(R1) PD(R2) PG(V2) PS(C1)\n.END\n",
        kTransient);
    ASSERT_TRUE(plot);
    const struct {
        const char* curve;
        double expected;
    } cases[] = {{"Q(C1)", 2e-6},   {"C(C1)", 1e-6},  {"X(L1)", 1e-3 * 2e-3}, {"L(L1)", 1e-3},
                 {"R(R1)", 1e3},    {"PD(R2)", 4e-3}, {"PG(V2)", 4e-3},       {"PS(C1)", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        const int k = Curve(*plot, c.curve);
        ASSERT_GE(k, 0);
        const int last = plot->RunPointCount(k, 0) - 1;
        EXPECT_NEAR(plot->RunPointValue(k, 0, last, kAxisY), c.expected, 1e-6 * std::fabs(c.expected) + 1e-12);
    }
}

// A transistor's junction charges and capacitances by pin pair: base and emitter at
// ground, 5 V on the collector. Depletion of the base-collector junction at -5 V:
// C = CJC (1 - V/VJC)^-MJC, Q = CJC VJC (1 - (1 - V/VJC)^(1-MJC)) / (1 - MJC).
TEST_F(DeviceQuantityCurves, JunctionChargesByPinPair) {
    AnalysisPlot* plot = Run(
        "junctions\nVC 1 0 5\nQ1 1 0 0 QM\n.MODEL QM NPN(CJE=3p CJC=2p VJC=0.75 MJC=0.33)\n"
        ".TRAN 1u 10u\n.PRINT TRAN CBC(Q1) QBC(Q1) QCB(Q1) CBE(Q1) QBE(Q1)\n.END\n",
        kTransient);
    ASSERT_TRUE(plot);
    const double v = -5, x = 1 - v / 0.75;
    const double c = 2e-12 * std::pow(x, -0.33), q = 2e-12 * 0.75 * (1 - std::pow(x, 0.67)) / 0.67;
    const struct {
        const char* curve;
        double expected;
    } cases[] = {{"CBC(Q1)", c}, {"QBC(Q1)", q}, {"QCB(Q1)", -q}, {"CBE(Q1)", 3e-12}, {"QBE(Q1)", 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.curve);
        const int i = Curve(*plot, k.curve);
        ASSERT_GE(i, 0);
        const int last = plot->RunPointCount(i, 0) - 1;
        EXPECT_NEAR(plot->RunPointValue(i, 0, last, kAxisY), k.expected, 1e-9 * std::fabs(k.expected) + 1e-24);
    }
}

// The core of two windings, the second carrying nothing at the end, and of one winding
// alone: H = N1 I1 / PATH, shown in oersteds (1 A/m = 4 pi 1e-3 Oe); B in gauss, above
// mu0 H by the magnetization.
TEST_F(DeviceQuantityCurves, CoreFieldsOfAWinding) {
    for (const char* windings : {"L2 3 0 40\nR3 3 0 1\nK1 L1 L2 1 KC\n", "K1 L1 1 KC\n"}) {
        SCOPED_TRACE(windings);
        AnalysisPlot* plot = Run(std::string("core\nV1 1 0 DC 1\nR1 1 2 100\nL1 2 0 20\n") + windings +
                                     ".MODEL KC CORE(AREA=1 PATH=10)\n"
                                     ".TRAN 10u 1m\n.PRINT TRAN H(L1) B(L1) I(L1)\n.END\n",
                                 kTransient);
        ASSERT_TRUE(plot);
        const int h = Curve(*plot, "H(L1)"), b = Curve(*plot, "B(L1)"), i = Curve(*plot, "I(L1)");
        ASSERT_GE(h, 0);
        ASSERT_GE(b, 0);
        ASSERT_GE(i, 0);
        const int last = plot->RunPointCount(h, 0) - 1;
        const double current = plot->RunPointValue(i, 0, last, kAxisY);
        EXPECT_GT(current, 1e-3);
        const double oersted = 4e-3 * std::acos(-1.0);
        EXPECT_NEAR(plot->RunPointValue(h, 0, last, kAxisY), 20 * current / 0.1 * oersted, 1e-6);
        EXPECT_GT(plot->RunPointValue(b, 0, last, kAxisY), plot->RunPointValue(h, 0, last, kAxisY));
    }
}

// A digital node's state as a curve: the inverter's output while its input is high.
TEST_F(DeviceQuantityCurves, DigitalStatesAsCurves) {
    AnalysisPlot* plot = Run(
        "digital state\nV1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\n"
        "U1 INV $G_DPWR $G_DGND IN MID DLY IOM\nU2 INV $G_DPWR $G_DGND MID OUT DLY IOM\nR1 OUT 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n.MODEL IOM UIO\n"
        ".TRAN 10N 8U 0 1N\n.PRINT TRAN V(OUT) D(MID)\n.END\n",
        kTransient);
    ASSERT_TRUE(plot);
    const int d = Curve(*plot, "D(MID)");
    ASSERT_GE(d, 0);
    EXPECT_TRUE(plot->curves[d].digital);
    // The changes of MID, by level code (0 low, 3 high, 4 X): 1 while IN is below
    // 0.8 V, X up to 2 V, 0 while high, and back as IN falls.
    std::vector<int> levels;
    for (int i = 0; i < plot->RunPointCount(d, 0); ++i) {
        const int level = static_cast<int>(plot->RunPointValue(d, 0, i, kAxisY)) & 7;
        if (levels.empty() || levels.back() != level) levels.push_back(level);
    }
    EXPECT_EQ(levels, (std::vector<int>{3, 4, 0, 4, 3}));
}

}  // namespace
}  // namespace ob7


namespace ob7 {
namespace {

// BSIM3 keeps terminal charges: C(x,y) is minus the partial of x's charge by y's voltage.
// Without overlaps and junction areas they are the intrinsic partials the reference
// simulator gives as cgs, cgd, cgg, cbd, cbs, cbg and cdg (its "cgs" is dQg/dVs, so
// C = -cgs); CGB = -dQg/dVb = cgg + cgd + cgs, and with Qs = -(Qg + Qb + Qd)
// CSG = cgg + cbg + cdg. As for the junctions above, the reference's thermal voltage
// differs by 2.8e-5: the charges' partials agree to 1e-3.
TEST_F(DeviceQuantityCurves, Bsim3CapacitancesFollowTheReference) {
    AnalysisPlot* plot = Run(
        "bsim3\nVD d 0 1.2\nVG g 0 1.0\nVB b 0 -0.3\nM1 d g 0 b NM W=10u L=1u\n"
        ".MODEL NM NMOS(LEVEL=8 TOX=4n VTH0=0.4 CGSO=0 CGDO=0 CGBO=0 CF=0)\n.OPTIONS RELTOL=1e-6\n"
        ".TRAN 1n 10n\n.PRINT TRAN ID(M1) CGS(M1) CGD(M1) CGB(M1) CBD(M1) CBS(M1) CBG(M1) CDG(M1) CSG(M1)\n.END\n",
        kTransient);
    ASSERT_TRUE(plot);
    // ngspice 39, .OP at the same bias.
    const double cgs = -5.476059211e-14, cgd = -1.498678242e-17, cgg = 6.0180023748e-14, cbd = -7.267110110e-18,
                 cbs = -4.551941619e-15, cbg = -8.461927236e-15, cdg = -2.070210872e-14;
    const struct {
        const char* curve;
        double expected;
    } cases[] = {{"ID(M1)", 3.2017449105e-04}, {"CGS(M1)", -cgs}, {"CGD(M1)", -cgd},
                 {"CGB(M1)", cgg + cgd + cgs},  {"CBD(M1)", -cbd}, {"CBS(M1)", -cbs},
                 {"CBG(M1)", -cbg},             {"CDG(M1)", -cdg}, {"CSG(M1)", cgg + cbg + cdg}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.curve);
        const int i = Curve(*plot, k.curve);
        ASSERT_GE(i, 0);
        const int last = plot->RunPointCount(i, 0) - 1;
        for (int p : {0, last})
            EXPECT_NEAR(plot->RunPointValue(i, 0, p, kAxisY), k.expected, 1e-3 * std::fabs(k.expected)) << p;
    }
}

}  // namespace
}  // namespace ob7

namespace ob7 {
namespace {

// BSIM1 and BSIM2 in accumulation (gate far below the flat band): the gate charge is the
// whole oxide's, Cox Weff Leff (Vgb - VFB), so CGB = CBG = Cox Weff Leff and the gate
// sees neither drain nor source; without overlaps and junctions CGS = CGD = CBD = 0.
// Cox = 3.453e-13 F/cm / TOX; Weff = W - DW, Leff = L - DL.
TEST_F(DeviceQuantityCurves, Bsim1And2CapacitancesInAccumulation) {
    const double coxWL = 3.453e-13 / 0.03e-4 * 1e4 * 9.5e-6 * 1.2e-6;
    for (const char* level : {"4", "5"}) {
        SCOPED_TRACE(level);
        AnalysisPlot* plot = Run(std::string("bsim\nVD d 0 1\nVG g 0 -5\nM1 d g 0 0 NM W=10u L=2u\n"
                                             ".MODEL NM NMOS(LEVEL=") +
                                     level +
                                     " TOX=0.03 VDD=5 DL=0.8 DW=0.5 VFB=-1.0 PHI=0.8 K1=1.2 K2=0.12 ETA=0.005 "
                                     "MUZ=550 MUS=600 U0=0.05 U1=0.1 N0=1.3 NB=0.4 ND=0.05)\n"
                                     ".TRAN 1n 10n\n.PRINT TRAN CGB(M1) CBG(M1) CGS(M1) CGD(M1) CBD(M1)\n.END\n",
                                 kTransient);
        ASSERT_TRUE(plot);
        const double expected[] = {coxWL, coxWL, 0, 0, 0};
        for (int k = 0; k < 5; ++k) {
            const int last = plot->RunPointCount(k, 0) - 1;
            EXPECT_NEAR(plot->RunPointValue(k, 0, last, kAxisY), expected[k], 1e-9 * coxWL) << k;
        }
    }
}

}  // namespace
}  // namespace ob7
