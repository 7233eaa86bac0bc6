// The element trail through the decks: every device kind's load stamps what its set-up
// requested in every analysis (a mismatch ends the run with a message), and an inductor
// with an initial current runs its transient from that current where the transient
// starts from the initial conditions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MatrixTrailDecks : public DeckTextRuns {};

// Every kind the decks can name, with capacitances, initial conditions of a capacitor,
// an inductor and a node, and a digital gate behind its interfaces.
const char* const kEveryKind =
    "every device kind\n"
    "V1 in 0 PULSE(0 1 0 1n 1n 1u 2u) AC 1\nV2 vcc 0 DC 5\nV3 s1 0 SIN(0 0.5 1MEG)\nVS vcc vd 0\n"
    "I1 0 ni DC 1m\nRNI ni 0 1k\nR1 in a 100\nC1 a 0 1n IC=0.5\nL1 a b 10u IC=1m\nL2 c 0 10u\nK1 L1 L2 0.5\n"
    "R2 b 0 100\nR3 c 0 100\nD1 a d DX\nR4 d 0 1k\nQ1 vd a e QX\nR5 e 0 1k\nJ1 vd a e2 JX\nR6 e2 0 1k\n"
    "Z1 vd a e3 GX\nR7 e3 0 1k\nZ2 vd a e4 GS\nR8 e4 0 1k\n"
    "M1 vd a 0 0 N1 W=10u L=1u\nM2 vd a 0 0 N2 W=10u L=1u\nM3 vd a 0 0 N3 W=10u L=1u\n"
    "M4 vd a 0 0 N8 W=10u L=1u\nM5 vd a 0 0 N4 W=10u L=2u\n"
    "E1 ne 0 a 0 2\nRE1 ne 0 1k\nG1 0 ng a 0 1m\nRG1 ng 0 1k\nF1 0 nf VS 2\nRF1 nf 0 1k\nH1 nh 0 VS 100\n"
    "RH1 nh 0 1k\nE2 p2 0 POLY(2) a 0 b 0 0 1 1\nRP2 p2 0 1k\nE3 lap 0 LAPLACE {V(a)} = {1/(1+s*1u)}\n"
    "RL3 lap 0 1k\nE4 fr 0 FREQ {V(a)} = (0,0,0) (1MEG,-6,-90)\nRF4 fr 0 1k\nE5 tb 0 TABLE {V(a)} = (0,0) (1,2)\n"
    "RT5 tb 0 1k\nE6 vl 0 VALUE={V(a)*2+V(s1)}\nRV6 vl 0 1k\nS1 a sw1 a 0 SWM\nRS1 sw1 0 1k\n"
    "W1 a sw2 VS ISM\nRW1 sw2 0 1k\nT1 a 0 t1 0 Z0=50 TD=10n\nRT1 t1 0 50\nT2 a 0 t2 0 LRC\nRT2 t2 0 100\n"
    "T3 a 0 t3 0 LRLC\nRT3 t3 0 100\nU1 INV $G_DPWR $G_DGND a dout DLY IOM\nRD1 dout 0 1k\n"
    ".MODEL DX D(CJO=1p)\n.MODEL QX NPN(CJE=1p CJC=1p TF=1n)\n.MODEL JX NJF(CGS=1p CGD=1p M=0.3)\n"
    ".MODEL GX GASFET(LEVEL=1 CGS=1p CGD=1p)\n.MODEL GS GASFET(LEVEL=2 CGS=1p CGD=1p)\n"
    ".MODEL N1 NMOS(LEVEL=1 CBD=1p CGSO=1n)\n.MODEL N2 NMOS(LEVEL=2 CBD=1p CGSO=1n TOX=1e-7)\n"
    ".MODEL N3 NMOS(LEVEL=3 CBD=1p CGSO=1n TOX=1e-7)\n.MODEL N8 NMOS(LEVEL=8)\n"
    ".MODEL N4 NMOS(LEVEL=4 TOX=0.03 VDD=5 DL=0.8 DW=0.5 VFB=-1.0 PHI=0.8 K1=1.2 K2=0.12 ETA=0.005 MUZ=550 "
    "MUS=600 U0=0.05 U1=0.1 N0=1.3 NB=0.4 ND=0.05)\n"
    ".MODEL SWM VSWITCH(RON=1 ROFF=1MEG VON=1 VOFF=0)\n.MODEL ISM ISWITCH(RON=1 ROFF=1MEG ION=1m IOFF=0)\n"
    ".MODEL LRC TRN(R=50 C=100p LEN=2)\n.MODEL LRLC TRN(R=10 L=250n C=100p LEN=1)\n"
    ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n.MODEL IOM UIO\n.IC V(ni)=0.1\n"
    ".AC DEC 5 1k 10MEG\n.DC V2 4 5 0.5\n.PRINT TRAN V(a) V(t3)\n.PRINT AC V(a)\n.PRINT DC V(a)\n";

TEST_F(MatrixTrailDecks, EveryKindStampsWhatItRequestedInEveryAnalysis) {
    for (const char* tran : {".TRAN 10n 2u\n", ".TRAN 10n 2u UIC\n"}) {
        for (int kind : {0, 1, 2}) {
            SCOPED_TRACE(std::string(tran) + std::to_string(kind));
            reports.clear();
            EXPECT_EQ(Run(std::string(kEveryKind) + tran + ".END\n", kind), 0) << AllReports();
            EXPECT_GT(Plot().RunPointCount(0, 0), 2);
        }
    }
}

// L1 = 1 mH with IC = 5 A behind 10 ohm, driven by a 1 V pulse. With UIC the transient
// decays from the 5 A (-50 V at the inductor) with L/R = 100 us; without it the operating
// point takes the inductor as a short (0 A at V1 = 0) and the initial current does not
// apply. The reference simulator's runs of the same deck (its RELTOL 1e-6).
TEST_F(MatrixTrailDecks, AnInductorWithAnInitialCurrentRunsItsTransientFromIt) {
    struct Point {
        double t, v2, il;
    };
    const struct {
        const char* uic;
        double il0;
        std::vector<Point> reference;
        double vTolerance, iTolerance;
    } cases[] = {
        {" UIC",
         5,
         {{0.5e-6, -48.7556211, 4.97556065},
          {1.5e-6, -49.26548, 4.92655049},
          {2.5e-6, -47.7802568, 4.87802933},
          {3.5e-6, -48.2999368, 4.82998933},
          {4.5e-6, -46.8242452, 4.7824284},
          {5e-6, -46.5907, 4.759075}},
         3e-3,  // 1e-3 of the 3 V span
         2.4e-4},
        {"",
         0,
         {{0.5e-6, 0.9950175, 4.982545e-4},
          {1.5e-6, -9.910490e-3, 9.910490e-4},
          {2.5e-6, 0.9852055, 1.479447e-3},
          {3.5e-6, -1.962479e-2, 1.962479e-3},
          {4.5e-6, 0.9755879, 2.441211e-3},
          {5e-6, 0.9707221, 2.927788e-3}},
         1e-3,
         1e-6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uic);
        ASSERT_EQ(Run(std::string("inductor with IC\nV1 1 0 PULSE(0 1 0 1n 1n 1u 2u)\nR1 1 2 10\nL1 2 0 1m IC=5\n"
                                  ".TRAN 10n 5u") +
                          c.uic + "\n.PRINT TRAN V(2) I(L1)\n.END\n",
                      0),
                  0)
            << AllReports();
        const int v2 = Curve("V(2)"), il = Curve("I(L1)");
        ASSERT_GE(v2, 0);
        ASSERT_GE(il, 0);
        EXPECT_NEAR(Column(il, kAxisY).front(), c.il0, 1e-6);
        for (const Point& r : c.reference) {
            SCOPED_TRACE(r.t);
            EXPECT_NEAR(At(v2, r.t), r.v2, c.vTolerance);
            EXPECT_NEAR(At(il, r.t), r.il, c.iTolerance);
        }
    }
}

// BSIM1 and BSIM2 devices stamp all 32 entries with series resistances, sixteen with bulk
// on source (the CMOS inverter's PMOS) and four with source and bulk at ground: the
// inverters through each against the reference simulator's runs of the same decks
// (20 mV of the 5 V swing; the gate behind 20k, so its charge shapes the edges). The
// reference's BSIM1 decks give CGSO and CGDO as 2.85e-10: it scales them by the drawn W
// in the transient, this program by Weff (9.5 of 10 um). (The output's fast falling edge
// at 2 ns, 2 V/ns, is left out: the driver's own steps put it some 30 ps off.)
TEST_F(MatrixTrailDecks, Bsim12StampsOfEveryKindFollowTheReference) {
    const std::string bsim1 =
        ".model nm nmos (level=4 tox=0.03 vdd=5 dl=0.8 dw=0.5 vfb=-1.0 lvfb=0.1 wvfb=-0.05 phi=0.8 k1=1.2 "
        "lk1=-0.1 wk1=0.05 k2=0.12 eta=0.005 x2e=-0.001 x3e=0.0005 muz=550 x2mz=8 mus=600 lmus=50 x2ms=5 x3ms=6 "
        "u0=0.05 lu0=0.02 x2u0=-0.005 u1=0.1 lu1=0.05 x2u1=-0.01 x3u1=0.005 n0=1.3 nb=0.4 nd=0.05 cgso=3e-10 "
        "cgdo=3e-10 cgbo=2e-10 cj=3e-4 cjsw=5e-10 mj=0.5 mjsw=0.33 pb=0.8 pbsw=0.8 js=1e-4 RSHEET)\n"
        "vdd 1 0 5\nvin 2 0 pulse(0 5 1n 2n 2n 10n 30n)\nrg 2 3 20k\nrl 1 4 20k\n";
    const std::string bsim2 =
        ".model nm nmos(level=5 tox=0.02 vfb=-0.9 phi=0.8 k1=0.9 k2=0.05 eta0=0.002 etab=-0.001 mu0=550 mus0=600 "
        "mu20=1.5 mu30=10 ua0=0.2 ub0=0.01 u10=0.1 n0=1.4 nb=0.5 vof0=1.8 vghigh=0.2 vglow=-0.15 vdd=5 vgg=5 "
        "vbb=-5 dl=0.2 dw=0.3 xpart=1 js=1e-4 cj=4e-4 cjsw=3e-10 pb=0.8 mj=0.5 pbsw=0.8 mjsw=0.33)\n"
        ".model pm pmos(level=5 tox=0.02 vfb=-0.3 phi=0.75 k1=0.6 k2=0.03 eta0=0.002 etab=-0.001 mu0=220 mus0=250 "
        "mu20=1.5 mu30=10 ua0=0.2 ub0=0.01 u10=0.1 n0=1.4 nb=0.5 vof0=1.8 vghigh=0.2 vglow=-0.15 vdd=5 vgg=5 "
        "vbb=-5 dl=0.2 dw=0.3 xpart=1 js=1e-4 cj=5e-4 cjsw=3e-10 pb=0.8 mj=0.5 pbsw=0.8 mjsw=0.33)\n"
        "vdd 1 0 5\nvin 2 0 pulse(0 5 1n 2n 2n 10n 30n)\nrg 2 3 20k\n"
        "mp 4 3 1 1 pm W=20u L=2u AD=40p AS=40p PD=24u PS=24u\ncl 4 0 30f\n";
    const auto Sheet = [](std::string deck, const char* rsh) { return deck.replace(deck.find("RSHEET"), 6, rsh); };
    struct Point {
        double t, gate, out;
    };
    const struct {
        const char* name;
        std::string deck;
        std::vector<Point> reference;
    } cases[] = {
        {"series resistances (all 32)",
         Sheet(bsim1, "rsh=20") + "m1 4 3 0 0 nm W=10u L=2u AD=20p AS=20p PD=24u PS=24u NRD=10 NRS=10\n",
         {{2.5e-9, 2.546979, 5.838687e-01},
          {4e-9, 4.914154, 2.500560e-01},
          {14e-9, 3.396395, 2.886633e-01},
          {15e-9, 1.084730, 2.458910},
          {17e-9, 2.457997e-03, 4.997924}}},
        {"source and bulk at ground (four)",
         Sheet(bsim1, "") + "m1 4 3 0 0 nm W=10u L=2u AD=20p AS=20p PD=24u PS=24u\n",
         {{2.5e-9, 2.525897, 4.492059e-01},
          {4e-9, 4.916400, 1.546549e-01},
          {14e-9, 3.398536, 2.034390e-01},
          {15e-9, 1.100100, 2.344270},
          {17e-9, 2.486196e-03, 4.997930}}},
        {"bulk on source (sixteen) beside a grounded one",
         bsim2 + "mn 4 3 0 0 nm W=10u L=2u AD=20p AS=20p PD=14u PS=14u\n",
         {{3e-9, 2.054269, 4.675700},
          {4e-9, 3.184892, 3.378012e-01},
          {13.5e-9, 4.757893, -1.235501e-02},
          {15e-9, 2.596038, 2.954101e-01},
          {17e-9, 1.047276, 4.907711}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        ASSERT_EQ(Run("inverter\n" + c.deck +
                          ".options reltol=1e-4 abstol=1e-13 vntol=1e-7\n.TRAN 0.01n 20n\n.PRINT TRAN V(3) V(4)\n.END\n",
                      0),
                  0)
            << AllReports();
        const int gate = Curve("V(3)"), out = Curve("V(4)");
        ASSERT_GE(gate, 0);
        ASSERT_GE(out, 0);
        for (const Point& r : c.reference) {
            SCOPED_TRACE(r.t);
            EXPECT_NEAR(At(gate, r.t), r.gate, 2e-2);
            EXPECT_NEAR(At(out, r.t), r.out, 2e-2);
        }
    }
}

}  // namespace
}  // namespace ob7
