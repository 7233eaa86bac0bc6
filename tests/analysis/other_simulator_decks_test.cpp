// Decks of the kind other simulators' example and test collections hold, in this dialect,
// read, compiled and run as the batch runs them: each against ngspice 39's results of the
// same deck (stored here) or a closed form.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class OtherSimulatorDecks : public DeckTextRuns {};

// The 0.18 um BSIM3 NMOS card of the device tests, without junction values and without
// its closing parenthesis.
const std::string kBsim3Nmos =
    ".MODEL BN NMOS(LEVEL=8 VERSION=3.3 TOX=4.1e-9 XJ=1e-7 NCH=2.3549e17 VTH0=0.3694 K1=0.5789 K2=1.11e-3 "
    "K3=1e-3 K3B=0.0297 W0=1e-7 NLX=1.7e-7 DVT0W=0 DVT1W=0 DVT2W=0 DVT0=1.0 DVT1=0.4 DVT2=0.04 U0=259.5 "
    "UA=-1.38e-9 UB=2.26e-18 UC=5.46e-11 VSAT=1.03e5 A0=1.92 AGS=0.414 B0=-6.4e-9 B1=-1e-7 KETA=-8.8e-4 "
    "A1=3.96e-4 A2=0.79 RDSW=105.6 PRWG=0.5 PRWB=-0.2 WR=1 WINT=0 LINT=1.7e-8 DWG=-4.57e-9 DWB=3.6e-9 "
    "VOFF=-0.0948 NFACTOR=2.127 CIT=0 CDSC=2.4e-4 CDSCD=0 CDSCB=0 ETA0=2.8e-3 ETAB=6.5e-6 DSUB=0.0216 "
    "PCLM=0.77 PDIBLC1=0.185 PDIBLC2=3.5e-3 PDIBLCB=-0.1 DROUT=0.7 PSCBE1=8e10 PSCBE2=4.1e-10 PVAG=0 "
    "DELTA=0.01 MOBMOD=1 ALPHA0=1e-6 BETA0=20 PVTH0=-2e-3 PRDSW=-10 PK2=3e-3 WKETA=-1e-2 LKETA=7e-3 PU0=5 "
    "PUA=-1e-11 PVSAT=1e3 PETA0=1e-4 PKETA=-3e-3 LVTH0=1e-3 WVTH0=-2e-3";

// Controlled-source gains and POLY coefficients given as parameters and subcircuit
// parameters, as op-amp and transformer macro models write them. With V1 = x:
// I(VS) = x/500, so V(2) = 2x, V(3) = x, V(5) = V(6) = 4x, V(7) = 2 + x and the
// subcircuit's output 5x. Word operators in braces stay apart from their operands (their
// tokens were once joined into "7MOD4"): V(11) = V(12) = 3x and the second call's 2x.
TEST_F(OtherSimulatorDecks, ParametersAsControlledSourceGains) {
    const std::string deck =
        "parameters as gains\n.PARAM RATIO=2 GM=1m\n.PARAM A=7 M={A MOD 4} D={A DIV 2}\nV1 1 0 DC 1.5\nR1 1 0 1k\n"
        "E1 2 0 1 0 {RATIO}\nR2 2 0 1k\nG1 0 3 1 0 {GM}\nR3 3 0 1k\nVS 1 4 DC 0\nR4 4 0 500\n"
        "F1 0 5 VS {RATIO}\nR5 5 0 1k\nH1 6 0 VS {RATIO*1k}\nR6 6 0 1k\n"
        "E2 7 0 POLY(1) 1 0 {RATIO} {GM*1k}\nR7 7 0 1k\n"
        ".SUBCKT AMP IN OUT PARAMS: GAIN=1\nEA OUT 0 IN 0 {GAIN}\n.ENDS\nX1 1 9 AMP PARAMS: GAIN=5\nR9 9 0 1k\n"
        "E3 11 0 1 0 {M}\nR11 11 0 1k\nE4 12 0 1 0 {D}\nR12 12 0 1k\nX2 1 13 AMP PARAMS: GAIN={A MOD 5}\nR13 13 0 1k\n"
        ".DC V1 1 2 0.5\n.PRINT DC V(2) V(3) V(5) V(6) V(7) V(9) V(11) V(12) V(13)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const struct {
        const char* curve;
        double gain, offset;
    } cases[] = {{"V(2)", 2, 0},  {"V(3)", 1, 0},  {"V(5)", 4, 0},  {"V(6)", 4, 0},  {"V(7)", 1, 2},
                 {"V(9)", 5, 0},  {"V(11)", 3, 0}, {"V(12)", 3, 0}, {"V(13)", 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        const int k = Curve(c.curve);
        ASSERT_GE(k, 0);
        const std::vector<double> x = Column(k, -1), y = Column(k, kAxisY);
        ASSERT_EQ(y.size(), 3u);
        for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.gain * x[i] + c.offset, 1e-9);
    }
}

// Call values passed down three levels through a .FUNC, each level's value a product of the
// one above: the leaf's resistance is ngspice 39's V(1) for 1 A, 713.1797 ohms, and the
// current steps of the sweep see the same resistance.
TEST_F(OtherSimulatorDecks, CallValuesPassedDownANest) {
    const std::string deck =
        "nested call values\n.PARAM SC=1.05\n.FUNC SCL(X,K) {X*(1+K/20)}\n"
        ".SUBCKT L0 a b PARAMS: R=1 G=1\nR1 a b {SCL(R,G)}\n.ENDS\n"
        ".SUBCKT L1 a b PARAMS: R=1 G=1\nX1 a b L0 PARAMS: R={SCL(R,3)*SC} G={G+2}\n.ENDS\n"
        ".SUBCKT L2 a b PARAMS: R=1 G=1\nX1 a b L1 PARAMS: R={SCL(R,7)*SC} G={G*3}\n.ENDS\n"
        "I1 0 1 DC 1\nX1 1 0 L2 PARAMS: R={1K/3} G=1\n.DC I1 1 2 0.5\n.PRINT DC V(1)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const int k = Curve("V(1)");
    ASSERT_GE(k, 0);
    const std::vector<double> x = Column(k, -1), y = Column(k, kAxisY);
    ASSERT_EQ(y.size(), 3u);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i] / x[i], 713.1797, 1e-4);
}

// Mixed signal: the times at which an interface output starts to switch, against the
// input's threshold crossings plus the gate delays (TPLH 10 ns, TPHL 20 ns), within
// RELTOL of the time. An inverter on a 0-5 V ramp over 10 us leaves the '0' band (below
// 0.8 V) at 1.6 us, its output going to X at 1.62 us, and enters the '1' band (2 V and
// up) at 4 us, its output falling at 4.02 us; that second crossing leaves the state
// between the bands and must be located as the first is. A buffer on a stimulus that
// rises at 1.234 us and falls at 3.456 us drives its load from 1.244 us and 3.476 us. An
// inverter without delay (D0GATE) on the ramp switches its load at the crossings
// themselves: the D-to-A output starts at the point where its input changed band, not one
// step (0.2 us here) later.
TEST_F(OtherSimulatorDecks, InterfaceEdgesAtTheirCrossingsAndDelays) {
    const struct {
        const char* input;
        const char* gate;
        const char* model;
        std::vector<double> edges;
    } cases[] = {
        {"V1 IN 0 PWL(0 0 10U 5)\n", "INV", "DLY", {1.62e-6, 4.02e-6}},
        {"US1 STIM(1,1) $G_DPWR $G_DGND IN IO_STD TIMESTEP=1NS 0S 0 1234NS 1 3456NS 0\n", "BUF", "DLY",
         {1.244e-6, 3.476e-6}},
        {"V1 IN 0 PWL(0 0 10U 5)\n", "INV", "D0GATE", {1.6e-6, 4.0e-6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string deck = std::string("interface edges\n") + c.input + "U1 " + c.gate +
                                 " $G_DPWR $G_DGND IN OUT " + c.model + " IO_STD\nR1 OUT 0 1K\n"
                                 ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n.TRAN 10N 10U\n.PRINT TRAN V(OUT)\n.END\n";
        ASSERT_EQ(Run(deck, 0), 0) << AllReports();
        const int k = Curve("V(OUT)");
        ASSERT_GE(k, 0);
        const std::vector<double> t = Column(k, -1), v = Column(k, kAxisY);
        for (double edge : c.edges) {
            // The edge starts at the last point that still holds the level of 100 ns before.
            const double before = At(k, edge - 100e-9);
            size_t i = 1;
            while (i < v.size() && (t[i] < edge - 100e-9 || std::fabs(v[i] - before) < 1e-3)) ++i;
            ASSERT_LT(i, v.size()) << edge;
            EXPECT_NEAR(t[i - 1], edge, 1e-3 * edge);
        }
    }
}

// A BSIM3 switch whose gate is swept from -30 V: deep below threshold the subthreshold
// exponential underflows to zero, which is no fault of the circuit. The drain through
// 10k from 1.8 V against ngspice 39 (the same card, .DC VG -30 2 0.4).
TEST_F(OtherSimulatorDecks, UnderflowInADeviceModelIsNoFault) {
    const std::string deck = "BSIM3 switch held hard off\nVG g 0 DC 0\nVD in 0 DC 1.8\nRL in d 10k\n"
                             "M1 d g 0 0 BN W=1u L=0.18u\n" +
                             kBsim3Nmos + ")\n.DC VG -30 2 0.4\n.PRINT DC V(d)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const int k = Curve("V(D)");
    ASSERT_GE(k, 0);
    const std::vector<double> vg = Column(k, -1), vd = Column(k, kAxisY);
    ASSERT_EQ(vd.size(), 81u);
    const struct {
        size_t point;
        double vd;
    } reference[] = {{0, 1.8}, {75, 1.8}, {76, 1.796453}, {77, 1.000186}, {78, 0.1663375}, {79, 0.1039644},
                     {80, 0.08500108}};
    for (const auto& r : reference) EXPECT_NEAR(vd[r.point], r.vd, 1e-3 * r.vd) << vg[r.point];
}

// A bipolar driver into an RC line at the default settings: a pivot of the factors kept
// from an earlier point comes out zero, the matrix is ordered afresh and the solve goes
// on. The collector and the line's far end against ngspice 39 (LTRA, same deck), within
// 10 mV: the two take different steps across the edges.
TEST_F(OtherSimulatorDecks, ARecoveredZeroPivotIsNoFault) {
    const std::string deck =
        "bipolar driver into a lossy line\nVCC vcc 0 DC 5\nVIN in 0 PULSE(0 5 1n 1n 1n 20n 50n)\nRB in b 2k\n"
        "Q1 c b 0 QN\nRC vcc c 200\nT1 c 0 out 0 LOSSY\nRL out 0 1k\n"
        ".MODEL QN NPN(IS=1e-15 BF=100 VAF=100 CJE=1p CJC=0.5p TF=0.3n)\n.MODEL LOSSY TRN(R=1k C=10p LEN=1)\n"
        ".TRAN 0.1n 100n\n.PRINT TRAN V(c) V(out)\n.END\n";
    ASSERT_EQ(Run(deck, 0), 0) << AllReports();
    const int c = Curve("V(C)"), out = Curve("V(OUT)");
    ASSERT_GE(c, 0);
    ASSERT_GE(out, 0);
    const struct {
        double t, vc, vout;
    } reference[] = {{2e-09, 4.55804, 2.27309},  {1e-08, 0.0703788, 0.5086}, {2e-08, 0.0711498, 0.0431853},
                     {3e-08, 1.70009, 0.459101}, {4e-08, 3.9921, 1.64168},   {5e-08, 4.52911, 2.23232},
                     {6e-08, 0.0703827, 0.504416}, {8e-08, 1.7001, 0.459083}, {1e-07, 4.52911, 2.23231}};
    for (const auto& r : reference) {
        SCOPED_TRACE(r.t);
        EXPECT_NEAR(At(c, r.t), r.vc, 1e-2);
        EXPECT_NEAR(At(out, r.t), r.vout, 1e-2);
    }
}

// A node reached only through the output of an F source and the control pair of an E
// source (the modal node of a coupled-line model): the F output conducts, so the deck runs
// without an added path. V(M) follows V(B) = V(M) through 50 ohm into 1 nF: for the 1 V
// ramp of 1 ns from 10 ns, V(M) = (t' - tau (1 - e^(-t'/tau))) / tr on the ramp and
// 1 - (tau/tr)(e^(tr/tau) - 1) e^(-t'/tau) after it, t' = t - 10 ns, tau = 50 ns.
TEST_F(OtherSimulatorDecks, FSourceOutputsConductToGround) {
    const std::string deck =
        "modal node\nV1 in 0 PULSE(0 1 10n 1n 1n 1u 2u)\nR1 in a 50\nVS a b DC 0\nE1 b 0 m 0 1\n"
        "F1 0 m VS 1\nC1 m 0 1n\n.TRAN 1n 300n\n.PRINT TRAN V(m)\n.END\n";
    ASSERT_EQ(Run(deck, 0), 0) << AllReports();
    const int k = Curve("V(M)");
    ASSERT_GE(k, 0);
    const double tau = 50e-9, tr = 1e-9;
    for (double t : {10.5e-9, 11e-9, 20e-9, 60e-9, 150e-9, 300e-9}) {
        const double u = t - 10e-9;
        const double v = u < tr ? (u - tau * (1 - std::exp(-u / tau))) / tr
                                : 1 - tau / tr * (std::exp(tr / tau) - 1) * std::exp(-u / tau);
        EXPECT_NEAR(At(k, t), v, 1e-3) << t;
    }
}

// A series R-L-C whose inductor is given an initial current, without UIC: the operating
// point takes the inductor as a short and the capacitor as open, the IC does not apply,
// and the run rings as the closed form of the series circuit (10 ohm, 10 uH, 1 nF)
// driven by the 1 V ramp of 10 ns from 100 ns: v = (S(t - 100n) - S(t - 110n)) / 10n, S
// the integral of the step response. ngspice 39 peaks at 1.854054 V at 422.2 ns (0.3146 us
// after the step's middle); at its default step limit (10 ns here) it keeps within 6.1 mV
// of the closed form. With UIC the IC of 0 is the state at 0 s as well: the same curve.
TEST_F(OtherSimulatorDecks, InductorInitialCurrentWithoutUic) {
    const double alpha = 10 / (2 * 10e-6), w0 = 1 / std::sqrt(10e-6 * 1e-9), wd = std::sqrt(w0 * w0 - alpha * alpha);
    const auto ramp = [&](double x) {
        if (x <= 0) return 0.0;
        const double e = std::exp(-alpha * x), c = std::cos(wd * x), s = std::sin(wd * x);
        return x - (2 * alpha - e * (2 * alpha * c + (alpha * alpha / wd - wd) * s)) / (w0 * w0);
    };
    for (const char* uic : {"", " UIC"}) {
        SCOPED_TRACE(uic);
        reports.clear();
        const std::string deck =
            std::string("series RLC\nV1 in 0 PULSE(0 1 100n 10n 10n 20u 40u)\nR1 in a 10\nL1 a b 10u IC=0\nC1 b 0 1n\n"
                        ".TRAN 10n 10u 0 10n") +
            uic + "\n.PRINT TRAN V(b)\n.END\n";
        ASSERT_EQ(Run(deck, 0), 0) << AllReports();
        EXPECT_TRUE(reports.empty()) << AllReports();
        const int k = Curve("V(B)");
        ASSERT_GE(k, 0);
        const std::vector<double> t = Column(k, -1), v = Column(k, kAxisY);
        ASSERT_GT(t.size(), 100u);
        size_t peak = 0;
        for (size_t i = 0; i < t.size(); ++i) {
            EXPECT_NEAR(v[i], (ramp(t[i] - 100e-9) - ramp(t[i] - 110e-9)) / 10e-9, 7e-3) << t[i];
            if (v[i] > v[peak]) peak = i;
        }
        EXPECT_NEAR(v[peak], 1.854054, 5e-3);
        EXPECT_NEAR(t[peak], 422.2e-9, 10e-9);
    }
}

// The area of a diode, a bipolar and a JFET given as AREA=value, as other SPICE readers
// take it, or bare: 10 diodes at 1 mA, 4 transistors at VBE = 0.7 V into 1 kOhm, 3 JFETs
// at VGS = 0 into 100 Ohm. ngspice 39 (the area 1 gives 0.655 V, 4.943 V and 4.6 V).
TEST_F(OtherSimulatorDecks, AreaGivenAsAKeyword) {
    for (const char* area : {"AREA=", "AREA = ", ""}) {
        SCOPED_TRACE(area);
        reports.clear();
        const std::string a = area;
        const std::string deck = "area keyword\nI1 0 d 1m\nD1 d 0 DX " + a + "10\nVB b 0 0.7\nVC cc 0 5\nRC cc c 1k\n" +
                                 "Q1 c b 0 QX " + a + "4\nVD dd 0 5\nRD dd dj 100\nJ1 dj 0 0 JX " + a + "3 OFF\n" +
                                 ".MODEL DX D(IS=1e-14)\n.MODEL QX NPN(IS=1e-16 BF=100)\n" +
                                 ".MODEL JX NJF(VTO=-2 BETA=1e-3)\n.DC VB 0.7 0.7 0.1\n.PRINT DC V(D) V(C) V(DJ)\n.END\n";
        ASSERT_EQ(Run(deck, 2), 0) << AllReports();
        EXPECT_TRUE(reports.empty()) << AllReports();
        const struct {
            const char* curve;
            double value, tolerance;
        } cases[] = {{"V(D)", 0.5955619, 5e-4}, {"V(C)", 4.773186, 1e-3}, {"V(DJ)", 3.8, 1e-6}};
        for (const auto& c : cases) {
            const int k = Curve(c.curve);
            ASSERT_GE(k, 0) << c.curve;
            ASSERT_EQ(Column(k, kAxisY).size(), 1u);
            EXPECT_NEAR(Column(k, kAxisY)[0], c.value, c.tolerance) << c.curve;
        }
    }
}

// A PNP at 50 C whose card was measured at 25 C with XTB = 1.5: the leakage currents ISE
// and ISC fall with the gain's factor (T/TNOM)^XTB. Base and collector currents over the
// base voltage, ngspice 39 with TNOM=25 at TEMP=50. GMIN is made negligible: the reference
// adds it to the leakage diodes, we to the main junctions. Our thermal voltage is 2.8e-5
// larger, which moves a current at 0.7 V by 8e-4.
TEST_F(OtherSimulatorDecks, BipolarXtbScalesTheLeakageCurrents) {
    const std::string deck =
        "PNP leakage away from the measuring temperature\nVB b 0 DC -0.5\nVC c 0 DC -5\nQ1 c b 0 QP\n"
        ".MODEL QP PNP(IS=1e-15 BF=120 BR=3 ISE=2e-13 NE=2 ISC=5e-13 NC=2 XTB=1.5 XTI=3 EG=1.11 VAF=60 "
        "T_MEASURED=25)\n.TEMP 50\n.OPTIONS GMIN=1e-20\n.DC VB -0.3 -0.7 -0.05\n.PRINT DC I(VB) I(VC)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const double base[] = {2.413292e-10, 6.429754e-10, 1.856171e-09, 6.203712e-09, 2.512546e-08,
                           1.212631e-07, 6.565317e-07, 3.772946e-06, 2.227868e-05};
    const double collector[] = {1.856032e-09, 1.115625e-08, 6.712511e-08, 4.039465e-07, 2.430942e-06,
                                1.462941e-05, 8.803985e-05, 5.298239e-04, 3.188479e-03};
    const int ib = Curve("I(VB)"), ic = Curve("I(VC)");
    ASSERT_GE(ib, 0);
    ASSERT_GE(ic, 0);
    const std::vector<double> b = Column(ib, kAxisY), c = Column(ic, kAxisY);
    ASSERT_EQ(b.size(), 9u);
    ASSERT_EQ(c.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(b[i], base[i], 2e-3 * base[i]) << i;
        EXPECT_NEAR(c[i], collector[i], 2e-3 * collector[i]) << i;
    }
}

// BSIM3 junction sidewalls: of each perimeter the length Weff along the gate is charged
// with CJSWG and only the rest with CJSW. Two off transistors load the drain node, one
// with PD = 9u > W = 3u, one with PD = 2u < W; the node's AC voltage through 100k from the
// source, ngspice 39 (its capbs 12.9 fF = 9 fF + CJSW 6u + CJSWG 3u).
TEST_F(OtherSimulatorDecks, Bsim3SidewallsSetTheGateEdgeApart) {
    const std::string card =
        kBsim3Nmos + " CJ=1e-3 MJ=0.4 PB=0.8 CJSW=5e-10 MJSW=0.3 PBSW=0.9 CJSWG=3e-10 MJSWG=0.25 PBSWG=0.7)\n";
    const std::string deck = "BSIM3 drain sidewalls\n" + card +
                             "VIN in 0 DC 1 AC 1\nRD in d 100k\n"
                             "M0 d 0 0 0 BN W=3u L=0.18u AD=9p AS=9p PD=9u PS=9u\n"
                             "M1 d 0 0 0 BN W=3u L=0.18u AD=0.5p AS=0.5p PD=2u PS=2u\n"
                             ".AC DEC 2 1e7 1e9\n.PRINT AC VR(d) VI(d)\n.END\n";
    ASSERT_EQ(Run(deck, 1), 0) << AllReports();
    const struct {
        double f;
        std::complex<double> v;
    } reference[] = {{1e7, {9.922056e-01, -8.79334e-02}},
                     {3.162278e7, {9.271760e-01, -2.59845e-01}},
                     {1e8, {5.600904e-01, -4.96375e-01}},
                     {3.162278e8, {1.129401e-01, -3.16519e-01}},
                     {1e9, {1.257190e-02, -1.11417e-01}}};
    const int re = Curve("RE(V(D))"), im = Curve("IM(V(D))");
    ASSERT_GE(re, 0);
    ASSERT_GE(im, 0);
    const std::vector<double> f = Column(re, -1), vr = Column(re, kAxisY), vi = Column(im, kAxisY);
    ASSERT_EQ(f.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(f[i]);
        EXPECT_NEAR(f[i], reference[i].f, 1e-6 * reference[i].f);
        EXPECT_LT(std::abs(std::complex<double>(vr[i], vi[i]) - reference[i].v), 1e-4);
    }
}

// Messages name the cause, and the file, line and part where there is one.
TEST_F(OtherSimulatorDecks, MessagesNameTheCauseAndThePlace) {
    const struct {
        const char* deck;
        std::vector<std::string> lines;  // each in the one report
    } cases[] = {
        {"wrong type\nV1 1 0 DC 1\nR1 1 2 1k\nD1 2 0 QN\n.MODEL QN NPN(BF=100)\n.TRAN 1n 10n\n.END\n",
         {"Model 'QN' is of type NPN; this part needs a model of type D.", "Line:\t4", "Part:\tD1"}},
        {"coupling\nV1 1 0 SIN(0 1 1MEG)\nR1 1 2 1k\nL1 2 0 1u\nL2 3 0 1u\nR2 3 0 1k\nK1 L1 L2 1.5\n"
         ".TRAN 1n 100n\n.END\n",
         {"K value must be >= -1.0 and <= 1.0.", "Part:\tK1", "deck.cir", "Line:\t7"}},
        {"", {"The circuit has no parts to simulate."}},
        {"parameter\n.PARAM A=0\n.PARAM B={1/A}\nV1 1 0 DC 1\nR1 1 2 {B}\nR2 2 0 1K\n.TRAN 1n 10n\n.END\n",
         {"Floating point 'division by zero'.", "deck.cir", "Line:\t3", "B=(1/A)"}},
        {"node names\nV1 entrée 0 DC 1\nR1 entrée 0 1k\n.TRAN 1n 10n\n.PRINT TRAN V(entrà)\n.END\n",
         {"Can't find label 'ENTRà' in V(...)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        reports.clear();
        EXPECT_NE(Run(c.deck, 0), 0);
        ASSERT_EQ(reports.size(), 1u) << AllReports();
        for (const std::string& line : c.lines) EXPECT_NE(reports[0].find(line), std::string::npos) << reports[0];
    }
}

// The classic cascaded RTL inverter and MOS memory cell decks at RELTOL 1e-6, ABSTOL 1e-15.
// Just after the input's first corner the truncation error asks for a step of some 5e-14 s
// (ngspice takes it too); the junction charges' currents there carry a rounding of their
// charges times 1/h that exceeds ABSTOL, and the current tests must allow for it or the
// step collapses. Against ngspice 39's runs of the same decks (linearised at the print
// step), within 1 mV: the bipolar curves also carry the k/q deviation (7e-4 V on an edge). The memory
// cell's model is named MOD in the original deck, a reserved word of this dialect.
TEST_F(OtherSimulatorDecks, ClassicDecksAtTightTolerances) {
    const struct {
        const char* deck;
        const char* curves[2];
        std::vector<std::array<double, 3>> reference;  // time, first curve, second curve
    } cases[] = {
        {"rtlinv ckt - cascaded rtl inverters\n.OPTIONS RELTOL=1e-6 ABSTOL=1e-15\n.TRAN 2NS 200NS\n"
         "VCC 6 0 5\nVIN 1 0 PULSE(0 5 2NS 2NS 2NS 80NS)\nRB1 1 2 10K\nRC1 6 3 1K\nQ1 3 2 0 QND\n"
         "RB2 3 4 10K\nQ2 5 4 0 QND\nRC2 6 5 1K\n"
         ".MODEL QND NPN (BF=50 RB=70 RC=40 CCS=2PF TF=0.1NS TR=10NS CJE=0.9PF CJC=1.5PF VJC=0.85 VA=50)\n"
         ".PRINT TRAN V(3) V(5)\n.END\n",
         {"V(3)", "V(5)"},
         {{20e-9, 0.8588555, 0.2881693},
          {60e-9, 0.2667142, 2.872741},
          {100e-9, 0.6242197, 4.933698},
          {120e-9, 2.498704, 3.821285},
          {140e-9, 4.160424, 0.845706}}},
        {"mosmem - mos memory cell\n.OPTIONS RELTOL=1e-6 ABSTOL=1e-15\n.TRAN 20NS 2US\nVDD 9 0 DC 5\n"
         "VS 7 0 PULSE(2 0 520NS 20NS 20NS 500NS 2000NS)\nVW 1 0 PULSE(0 2 20NS 20NS 500NS 200NS 2000NS)\n"
         "VWB 2 0 PULSE(2 0 20NS 20NS 20NS 2000NS 2000NS)\n"
         "M1 3 1 0 0 MM W=250U L=5U\nM2 4 2 0 0 MM W=250U L=5U\nM3 9 9 3 0 MM W=5U L=5U\n"
         "M4 9 9 4 0 MM W=5U L=5U\nM5 5 7 3 0 MM W=50U L=5U\nM6 6 7 4 0 MM W=50U L=5U\n"
         "M7 5 6 0 0 MM W=250U L=5U\nM8 6 5 0 0 MM W=250U L=5U\nM9 9 9 5 0 MM W=5U L=5U\n"
         "M10 9 9 6 0 MM W=5U L=5U\nM11 8 4 0 0 MM W=250U L=5U\nM12 9 9 8 0 MM W=5U L=5U\n"
         ".MODEL MM NMOS (VTO=0.5 PHI=0.7 KP=1.0E-6 GAMMA=1.83 LAMBDA=0.115 LEVEL=1 CGSO=1U CGDO=1U "
         "CBD=50P CBS=50P)\n.PRINT TRAN V(6) V(5)\n.END\n",
         {"V(6)", "V(5)"},
         {{100e-9, 0.1336864, 2.667872},
          {600e-9, -0.106347, 2.417404},
          {1.1e-6, 0.1447125, 2.674212},
          {1.6e-6, 0.1352873, 2.668839},
          {2e-6, 0.1288186, 2.665151}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curves[0]);
        ASSERT_EQ(Run(c.deck, 0), 0) << AllReports();
        for (int n = 0; n < 2; ++n) {
            const int k = Curve(c.curves[n]);
            ASSERT_GE(k, 0) << c.curves[n];
            for (const auto& r : c.reference) EXPECT_NEAR(At(k, r[0]), r[n + 1], 1e-3) << c.curves[n] << " at " << r[0];
        }
    }
}

// A diode with RS, CJO and TT behind 1k, driven by a pulse, at RELTOL 1e-6, ABSTOL 1e-15,
// either way round. The operating point leaves the junction some 1e-14 V off zero, and
// there the depletion charge taken as 1 - (1 - V/VJ)^(1-M) moved in steps of eps*CJO*VJ:
// on the short steps before and just after the corner those steps over h broke the
// current test, which never passed again (the step collapsed; the full run spun for
// minutes, the run that stops before the corner ended "Matrix is singular"). That short
// run first, its node held at zero; then the full runs against ngspice 39's (linearised
// at 1 ns), within 0.1 mV: k/q alone moves the forward voltage some 3e-5 V.
TEST_F(OtherSimulatorDecks, DiodeChargeNearZeroBiasAtTightTolerances) {
    const auto deck = [](const char* diode, const char* tran) {
        return std::string("diode pulse\n.OPTIONS RELTOL=1e-6 ABSTOL=1e-15\n.TRAN ") + tran +
               "\nV1 1 0 PULSE(0 5 2NS 2NS 2NS 80NS)\nR1 1 2 1K\n" + diode +
               "\n.MODEL DX D(RS=10 CJO=2P TT=10N)\n.PRINT TRAN V(2)\n.END\n";
    };
    ASSERT_EQ(Run(deck("D1 0 2 DX", "1NS 1.9NS"), 0), 0) << AllReports();
    const int before = Curve("V(2)");
    ASSERT_GE(before, 0);
    for (double v : Column(before, kAxisY)) EXPECT_NEAR(v, 0, 1e-12);

    const struct {
        const char* diode;
        std::vector<std::array<double, 2>> reference;  // time (ns), V(2)
    } cases[] = {
        {"D1 2 0 DX",  // forward on the pulse
         {{4, 0.6634091}, {10, 0.7167233}, {20, 0.7299280}, {40, 0.7346239}, {80, 0.7352674},
          {90, 0.6702749}, {100, 0.6284737}, {120, 7.869633e-4}}},
        {"D1 0 2 DX",  // reverse on the pulse, then its stored charge recovering
         {{4, 2.424582}, {5, 4.081571}, {10, 4.997723}, {40, 5.0}, {86, 2.136534}, {90, 0.1653696},
          {95, 0.01293285}, {100, 1.080487e-3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diode);
        ASSERT_EQ(Run(deck(c.diode, "1NS 200NS"), 0), 0) << AllReports();
        const int k = Curve("V(2)");
        ASSERT_GE(k, 0);
        for (const auto& r : c.reference) EXPECT_NEAR(At(k, r[0] * 1e-9), r[1], 1e-4) << "at " << r[0] << " ns";
    }
}

// A junction capacitance alone charged through 1k by a 1 fV step: the junction is never
// more than 1e-15 V off zero, where 1 - (1 - V/VJ)^(1-M) keeps only a digit or two, so
// the charge must be taken from V itself to follow 1 - exp(-t / RC) (C = 2 pF at zero
// bias). The bipolar substrate junction and the level-8 drain junction.
TEST_F(OtherSimulatorDecks, JunctionChargesNearZeroBias) {
    const char* junctions[] = {
        "Q1 0 0 0 2 QN\n.MODEL QN NPN(CJS=2p MJS=0.4 VJS=0.8)",
        "M1 2 0 0 0 NM W=10u L=1u AD=1e-8\n.MODEL NM NMOS(LEVEL=8 CJ=2e-4 MJ=0.4 PB=0.8 CJSW=0 CGDO=0 CGSO=0 CGBO=0)",
    };
    for (const char* junction : junctions) {
        SCOPED_TRACE(junction);
        const std::string deck = std::string("junction charge\n.OPTIONS RELTOL=1e-6 ABSTOL=1e-24 VNTOL=1e-21 CHGTOL=1e-33\n"
                                             ".TRAN 0.5NS 10NS 0 0.05NS\nV1 1 0 PULSE(0 1f 0 1p 1p 1)\nR1 1 2 1K\n") +
                                 junction + "\n.PRINT TRAN V(2)\n.END\n";
        ASSERT_EQ(Run(deck, 0), 0) << AllReports();
        const int k = Curve("V(2)");
        ASSERT_GE(k, 0);
        for (double t : {0.5e-9, 2e-9, 5e-9, 9e-9})
            EXPECT_NEAR(At(k, t), 1e-15 * (1 - std::exp(-t / 2e-9)), 5e-3 * 1e-15) << "at " << t;
    }
}

// Comment and line forms of other dialects: a '$' standing alone starts a comment, a
// continuation after an empty line joins its card, and node names keep their UTF-8
// characters whole. Each deck divides 1 V in half.
TEST_F(OtherSimulatorDecks, DialectLineForms) {
    for (const char* deck : {"dollar\nV1 1 0 DC 1\nR1 1 out 1K $ the load\nR2 out 0 1K $\n",
                             "continued\nV1 1 0 DC 1\nR1 1 out\n\n+ 1K\nR2 out 0 1K\n",
                             "accents\nV1 entrée 0 DC 1\nR1 entrée out 1K\nR2 out 0 1K\n"}) {
        SCOPED_TRACE(deck);
        ASSERT_EQ(Run(std::string(deck) + ".DC V1 1 1 1\n.PRINT DC V(out)\n.END\n", 2), 0) << AllReports();
        const int k = Curve("V(OUT)");
        ASSERT_GE(k, 0);
        EXPECT_NEAR(Column(k, kAxisY).at(0), 0.5, 1e-9);
    }
}

// OFF holds a MOSFET at zero volts until the solution first settles, so it picks the state
// of a cross-coupled latch: the OFF side's drain sits at the supply and the other's low.
// Without OFF the symmetric latch would rest balanced; ngspice 39 gives these values. The
// level-1 low side solves (3 - v)/20k = 200u (2.3 v - v^2/2) in closed form.
TEST_F(OtherSimulatorDecks, OffPicksTheStateOfAMosfetLatch) {
    const struct {
        std::string model;
        const char *name, *supply;
        const char *off1, *off2;
        double d1, d2;
    } cases[] = {
        {".MODEL MN NMOS(LEVEL=1 VTO=0.7 KP=100u)", "MN", "3", " OFF", "", 3.0, 0.3133731},
        {".MODEL MN NMOS(LEVEL=1 VTO=0.7 KP=100u)", "MN", "3", "", " OFF", 0.3133731, 3.0},
        {kBsim3Nmos + ")", "BN", "1.8", " OFF", "", 1.79999, 0.1376105},
        {kBsim3Nmos + ")", "BN", "1.8", "", " OFF", 0.1376105, 1.79999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model.substr(0, 22) + (*c.off1 ? " M1 OFF" : " M2 OFF"));
        const std::string deck = std::string("latch\nVDD vdd 0 DC ") + c.supply +
                                 "\nR1 vdd d1 20k\nR2 vdd d2 20k\nM1 d1 d2 0 0 " + c.name + " L=1u W=2u" +
                                 c.off1 + "\nM2 d2 d1 0 0 " + c.name + " L=1u W=2u" + c.off2 + "\n" + c.model + "\n.DC VDD " + c.supply +
                                 " " + c.supply + " 1\n.PRINT DC V(d1) V(d2)\n.END\n";
        ASSERT_EQ(Run(deck, 2), 0) << AllReports();
        const int k1 = Curve("V(D1)"), k2 = Curve("V(D2)");
        ASSERT_GE(k1, 0);
        ASSERT_GE(k2, 0);
        EXPECT_NEAR(Column(k1, kAxisY).at(0), c.d1, 1e-3 * c.d1);
        EXPECT_NEAR(Column(k2, kAxisY).at(0), c.d2, 1e-3 * c.d2);
    }
}

// Level 2 under a forward-biased bulk (0.3 V): the charge terms take phi - vbs, the
// depletion roots at both channel ends are continued past zero bias, against ngspice 39
// (at the temperature of the same thermal voltage). At 0.1 V the drain end is forward
// biased too (linear region), at 1 V and 3 V the channel is saturated; the weak case sits
// below threshold with fast surface states.
TEST_F(OtherSimulatorDecks, Level2UnderForwardBulkBias) {
    const struct {
        const char *extra, *gate;
        double tolerance;
        std::array<double, 3> at;  // I(VD) at 0.1 V, 1 V and 3 V
    } cases[] = {
        {"LAMBDA=0.03", "2", 1e-5, {-9.394769084702776e-05, -4.810151493324258e-04, -5.128842921443585e-04}},
        {"NFS=1e11", "0.7", 1e-4, {-1.027662500301533e-06, -1.047656278689895e-06, -1.098451462375403e-06}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        const std::string deck = std::string("level 2 forward bulk\nVD d 0 DC 0\nVG g 0 DC ") + c.gate +
                                 "\nVB b 0 DC 0.3\nM1 d g 0 b MM L=3u W=30u\n"
                                 ".MODEL MM NMOS(LEVEL=2 VTO=0.8 KP=60u GAMMA=0.5 PHI=0.65 TOX=25n LD=0.2u "
                                 "NSUB=1e16 UO=600 " +
                                 c.extra + ")\n.DC VD 0 3 0.1\n.PRINT DC I(VD)\n.END\n";
        ASSERT_EQ(Run(deck, 2), 0) << AllReports();
        const int k = Curve("I(VD)");
        ASSERT_GE(k, 0);
        const double vd[] = {0.1, 1, 3};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(At(k, vd[i]), c.at[i], c.tolerance * std::fabs(c.at[i])) << "at " << vd[i];
    }
}

// Level 4 (BSIM1) leaves its depletion term at the zero-bias value once the bulk is
// forward biased: with no bulk-bias coefficients the drain current stays at its value
// for vbs = 0 (ngspice 39, at the temperature of the same thermal voltage).
TEST_F(OtherSimulatorDecks, Bsim1UnderForwardBulkBias) {
    const std::string deck =
        "bsim1 bulk bias\nVD d 0 DC 2\nVG g 0 DC 2.5\nVB b 0 DC 0\nM1 d g 0 b N4 L=2u W=20u\n"
        ".MODEL N4 NMOS(LEVEL=4 VFB=-0.85 PHI=0.78 K1=1.05 K2=0.06 ETA=0.01 MUZ=580 DL=0.2 DW=0.3 U0=0.07 "
        "U1=0.3 MUS=650 TOX=0.02 VDD=5 XPART=1 N0=1.2)\n.DC VB -0.2 0.4 0.1\n.PRINT DC I(VD)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const int k = Curve("I(VD)");
    ASSERT_GE(k, 0);
    const struct {
        double vbs, id;
    } cases[] = {{-0.2, -8.728023243827453e-04},
                 {-0.1, -9.127683930360809e-04},
                 {0, -9.550470211932762e-04},
                 {0.2, -9.550470207855437e-04},
                 {0.4, -9.550470203778111e-04}};
    for (const auto& c : cases) EXPECT_NEAR(At(k, c.vbs), c.id, 1e-5 * std::fabs(c.id)) << "at " << c.vbs;
}

// BSIM1 MOSFETs in three subcircuit calls: N4 of the top level serves every call, NL of
// the body takes each call's VFB; each drain current is the sum of the call's two devices
// (ngspice 39 of the same deck; to 1e-4, the point near threshold as the iterations leave it).
TEST_F(OtherSimulatorDecks, Bsim1ModelsOfAndInsideSubcircuitCalls) {
    const std::string values = "PHI=0.78 K1=1.05 K2=0.06 ETA=0.01 MUZ=580 DL=0.2 DW=0.3 U0=0.07 U1=0.3 MUS=650 "
                               "TOX=0.02 VDD=5 XPART=1 N0=1.2)\n";
    const std::string deck = "bsim1 in subcircuit calls\nVD1 d1 0 DC 2\nVD2 d2 0 DC 2\nVD3 d3 0 DC 2\nVG g 0 DC 2.5\n"
                             "X1 d1 g CELL PARAMS: VF=-0.85\nX2 d2 g CELL PARAMS: VF=-0.6\n"
                             "X3 d3 g CELL PARAMS: VF=-1.1\n.SUBCKT CELL d g PARAMS: VF=-0.85\n"
                             "M1 d g 0 0 NL L=2u W=20u\nM2 d g 0 0 N4 L=2u W=10u\n.MODEL NL NMOS(LEVEL=4 VFB={VF} " +
                             values + ".ENDS\n.MODEL N4 NMOS(LEVEL=4 VFB=-0.85 " + values +
                             ".DC VG 1 3 1\n.PRINT DC I(VD1) I(VD2) I(VD3)\n.END\n";
    ASSERT_EQ(Run(deck, 2), 0) << AllReports();
    const struct {
        double vg;
        std::array<double, 3> id;
    } cases[] = {{1, {-3.25022256278e-05, -1.16043408299e-05, -9.89309202150e-05}},
                 {2, {-7.75714521712e-04, -5.98245955330e-04, -9.81139934874e-04}},
                 {3, {-2.20277230491e-03, -1.93297922411e-03, -2.48882043524e-03}}};
    for (int call = 0; call < 3; ++call) {
        const int k = Curve("I(VD" + std::to_string(call + 1) + ")");
        ASSERT_GE(k, 0);
        for (const auto& c : cases)
            EXPECT_NEAR(At(k, c.vg), c.id[call], 1e-4 * std::fabs(c.id[call])) << "X" << call + 1 << " at " << c.vg;
    }
}

// The currents of sources given by an expression, a table or a Laplace transfer: an E
// form's is its branch current, a G form's its output current, into the first node (so
// -V(e)/RE for E1 driving RE). With V(a) = x/2: E1 = 2a + a^2, G1 = 1m*a + 0.5m*a^2,
// E2 = 3a and G2 = 1m*a on their tables' segments for a in [0, 1], E3 = a at DC, and G3,
// the one device between 0 and w, 2m*a from 0 towards w. In
// AC about V1 = 0.5 (a = 0.25), V(a) = 0.5 at 30 degrees and the gains are dE1/da = 2.5,
// dG1/da = 1.25m and 1/(1 + j*2*pi*f*0.1m) for E3. The gains are those of the operating
// point's last iterate, hence 1e-6.
TEST_F(OtherSimulatorDecks, CurrentsOfExpressionTableAndLaplaceSources) {
    const std::string circuit =
        "controlled source currents\nV1 in 0 DC 0.5 AC 1 30\nR1 in a 1k\nR2 a 0 1k\n"
        "E1 e 0 VALUE={2*V(a)+V(a)*V(a)}\nRE e 0 1k\nG1 0 g VALUE={1m*V(a)+0.5m*V(a)*V(a)}\nRG g 0 2k\n"
        "E2 t 0 TABLE {V(a)} = (-1,-2) (0,0) (1,3)\nRT t 0 1k\nG2 0 u TABLE {V(a)} = (-1,-1m) (1,1m)\nRU u 0 2k\n"
        "E3 l 0 LAPLACE {V(a)} = {1/(1+s*1e-4)}\nRL l 0 1k\nG3 0 w VALUE={2m*V(a)}\nRW w y 1k\nVY y 0 0\n";
    const std::string dc = ".DC V1 0 2 0.5\n.PRINT DC I(E1) I(G1) I(E2) I(G2) I(E3) I(0,w) I(w,0)\n";
    const std::string ac = ".AC DEC 2 100 10k\n.PRINT AC IM(E1) IP(E1) IM(G1) IP(G1) IM(E3) IP(E3)\n";
    auto lag = [](double f) { return 1.0 / std::complex<double>(1, 2 * M_PI * f * 1e-4); };
    const struct {
        int kind;
        const std::string* analysis;
        const char* curve;
        std::function<double(double)> expected;
    } cases[] = {
        {2, &dc, "I(E1)", [](double x) { return -(x + x * x / 4) / 1000; }},
        {2, &dc, "I(G1)", [](double x) { return 0.5e-3 * x + 0.125e-3 * x * x; }},
        {2, &dc, "I(E2)", [](double x) { return -1.5e-3 * x; }},
        {2, &dc, "I(G2)", [](double x) { return 0.5e-3 * x; }},
        {2, &dc, "I(E3)", [](double x) { return -0.5e-3 * x; }},
        {2, &dc, "I(0,W)", [](double x) { return 1e-3 * x; }},
        {2, &dc, "I(W,0)", [](double x) { return -1e-3 * x; }},
        {1, &ac, "MAG(I(E1))", [](double) { return 1.25e-3; }},
        {1, &ac, "PH(I(E1))", [](double) { return -150.0; }},
        {1, &ac, "MAG(I(G1))", [](double) { return 0.625e-3; }},
        {1, &ac, "PH(I(G1))", [](double) { return 30.0; }},
        {1, &ac, "MAG(I(E3))", [&](double f) { return 0.5e-3 * std::abs(lag(f)); }},
        {1, &ac, "PH(I(E3))", [&](double f) { return -150.0 + std::arg(lag(f)) * 180 / M_PI; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.curve);
        ASSERT_EQ(Run(circuit + *c.analysis + ".END\n", c.kind), 0) << AllReports();
        const int k = Curve(c.curve);
        ASSERT_GE(k, 0);
        const std::vector<double> x = Column(k, -1), y = Column(k, kAxisY);
        ASSERT_GE(y.size(), 3u);
        for (size_t i = 0; i < y.size(); ++i) {
            const double want = c.expected(x[i]);
            EXPECT_NEAR(y[i], want, 1e-6 * std::fabs(want) + 1e-12) << "at " << x[i];
        }
    }
}

// The thermal noise of a bipolar base resistance is that of the resistance the stage
// works with: with RBM, alone or with IRB, it falls from RB as the bias rises, and the
// noise with it (the noise of RB itself came out 9 % and 12 % low). A common-emitter
// stage against ngspice 39 at the temperature where its thermal voltage is this
// program's; without RBM both agreed before.
TEST_F(OtherSimulatorDecks, BaseResistanceNoiseFollowsTheBias) {
    const struct {
        const char* rb;
        double onoise, inoise;
    } cases[] = {{"RB=300 RBM=30", 1.1572139864e-07, 2.1035796253e-09},
                 {"RB=300 RBM=30 IRB=100u", 1.1942026458e-07, 2.4296436910e-09},
                 {"RB=300", 1.2648946033e-07, 3.6079248259e-09}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rb);
        const std::string deck = std::string("base resistance noise\nVCC vcc 0 9\nVIN in 0 DC 0 AC 1\n") +
                                 "RS in b1 50\nCB b1 b 10u\nRB1 vcc b 20k\nRB2 b 0 6k\nQ1 c b e QH\nRE e 0 100\n" +
                                 "CE e 0 1m\nRC vcc c 1k\n.MODEL QH NPN(IS=1e-15 BF=120 VAF=40 IKF=2m " + c.rb +
                                 ")\n.AC DEC 1 10k 1MEG\n.NOISE V(c) VIN\n.PRINT NOISE ONOISE INOISE\n.END\n";
        ASSERT_EQ(Run(deck, 1), 0) << AllReports();
        const int out = Curve("ONOISE"), in = Curve("INOISE");
        ASSERT_GE(out, 0);
        ASSERT_GE(in, 0);
        EXPECT_NEAR(At(out, 1e5), c.onoise, 1e-4 * c.onoise);
        EXPECT_NEAR(At(in, 1e5), c.inoise, 1e-4 * c.inoise);
    }
}

// BSIM3 channel noise by NOIMOD in a common-source stage. 2 and 3 take the flicker noise
// from the oxide trap densities (NOIA, NOIB, NOIC at their defaults) through the
// effective drive, the bulk charge factor and the effective Vds of the last evaluation
// (they came out 12 % low from Vgs - Vth and Vdsat); 2 and 4 take the thermal noise from
// the inversion charge limited by the source-drain resistance in series. The output and
// input noise against ngspice 39: flicker at 10 Hz and 10 kHz, thermal at 10 MHz.
TEST_F(OtherSimulatorDecks, Bsim3NoiseModels) {
    const struct {
        const char* noise;
        double tolerance;
        std::array<std::array<double, 3>, 3> reference;  // frequency, ONOISE, INOISE
    } cases[] = {
        {"NOIMOD=2 CAPMOD=3", 5e-4,
         {{{10, 2.2629674931e-05, 3.6052480959e-06},
           {1e4, 7.1630568206e-07, 1.1108692412e-07},
           {1e7, 3.8822143496e-08, 6.0207020003e-09}}}},
        {"NOIMOD=3 CAPMOD=3", 1e-4,
         {{{10, 2.2629678066e-05, 3.6052485954e-06},
           {1e4, 7.1640473350e-07, 1.1110228532e-07},
           {1e7, 4.0608729769e-08, 6.2977733461e-09}}}},
        {"NOIMOD=4 CAPMOD=2", 1e-4,
         {{{10, 5.9183865217e-08, 9.4288812531e-09},
           {1e4, 3.2526745289e-08, 5.0443493361e-09},
           {1e7, 3.2526471691e-08, 5.0443438254e-09}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.noise);
        const std::string deck = "bsim3 common source noise\nVDD vdd 0 DC 1.8\nVIN in 0 DC 0 AC 1\nRS in g1 1k\n"
                                 "CG g1 g 1u\nRB1 vdd g 200k\nRB2 g 0 100k\nRD vdd out 5k\n"
                                 "M1 out g 0 0 BN W=10u L=0.18u AD=5p AS=5p PD=12u PS=12u\n" +
                                 kBsim3Nmos + " " + c.noise +
                                 " KF=0 AF=1 EF=1 CGSO=2e-10 CGDO=2e-10 CJ=1e-3 CJSW=2e-10)\n"
                                 ".AC DEC 2 10 1e9\n.NOISE V(out) VIN\n.PRINT NOISE ONOISE INOISE\n.END\n";
        ASSERT_EQ(Run(deck, 1), 0) << AllReports();
        const int out = Curve("ONOISE"), in = Curve("INOISE");
        ASSERT_GE(out, 0);
        ASSERT_GE(in, 0);
        for (const auto& r : c.reference) {
            EXPECT_NEAR(At(out, r[0]), r[1], c.tolerance * r[1]) << "at " << r[0];
            EXPECT_NEAR(At(in, r[0]), r[2], c.tolerance * r[2]) << "at " << r[0];
        }
    }
}

// M BSIM3 devices in one instance are as noisy as M separate ones: the trap-density
// flicker noise of M = 2 took the summed current over one device's width and came out
// twice the power of the same two devices side by side. A card without width-dependent
// terms, so that the operating points are the same.
TEST_F(OtherSimulatorDecks, Bsim3NoiseOfParallelDevices) {
    const auto deck = [](const char* devices) {
        return std::string("parallel devices\nVDD vdd 0 DC 1.8\nVIN in 0 DC 0 AC 1\nCG in g 1u\nRB1 vdd g 200k\n"
                           "RB2 g 0 100k\nRD vdd out 5k\n") +
               devices +
               ".MODEL BN NMOS(LEVEL=8 VERSION=3.3 TOX=4.1e-9 K3=0 NOIMOD=2 EF=1)\n"
               ".AC DEC 1 10 1e7\n.NOISE V(out) VIN\n.PRINT NOISE ONOISE INOISE\n.END\n";
    };
    std::vector<double> noise[2][2];
    const char* devices[] = {"M1 out g 0 0 BN M=2 W=5u L=0.5u\n",
                             "M1 out g 0 0 BN W=5u L=0.5u\nM2 out g 0 0 BN W=5u L=0.5u\n"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Run(deck(devices[i]), 1), 0) << AllReports();
        const int out = Curve("ONOISE"), in = Curve("INOISE");
        ASSERT_GE(out, 0);
        ASSERT_GE(in, 0);
        noise[i][0] = Column(out, kAxisY);
        noise[i][1] = Column(in, kAxisY);
    }
    for (int k = 0; k < 2; ++k) {
        ASSERT_EQ(noise[0][k].size(), 7u);
        ASSERT_EQ(noise[1][k].size(), 7u);
        for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(noise[0][k][i], noise[1][k][i], 1e-6 * noise[1][k][i]) << i;
    }
}

// A step the time can no longer take ends the run: a diode whose breakdown fit lands on
// the forward side fails Newton once the sine turns negative, and its cut steps fell
// below the last digit of the time (about 1e-23 s at 0.5 us), were accepted without moving
// it and grew to fail again, for ever. ngspice 39 stops this deck with its "Timestep too
// small" at 506 ns.
TEST_F(OtherSimulatorDecks, AStepBelowTheTimesLastDigitIsTooSmall) {
    const std::string deck = "diode fitted past its forward knee\nV1 in 0 SIN(0 2 1MEG)\nR1 in a 100\nD1 a 0 DX\n"
                             ".MODEL DX D(BV=0.1 IBV=1)\n.TRAN 10n 3u\n.PRINT TRAN V(a)\n.END\n";
    EXPECT_NE(Run(deck, 0), 0);
    EXPECT_NE(AllReports().find("Internal time step too small in transient analysis."), std::string::npos)
        << AllReports();
}

}  // namespace
}  // namespace ob7
