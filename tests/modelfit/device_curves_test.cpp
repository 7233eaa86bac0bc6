// The transistor curves that solve small circuits, against ngspice 39 at the same bias
// points (decks in the comments) and against hand-worked cases.

#include <gtest/gtest.h>

#include <cmath>

#include "modelfit/bjt_curves.h"
#include "modelfit/model_math.h"
#include "modelfit/mosfet_curves.h"

namespace ob7::modelfit {
namespace {

TEST(ModelMath, GuardsAndJunctionCapacitance) {
    EXPECT_EQ(SafeLn(0), -30);
    EXPECT_EQ(SafeLog10(-1), -30);
    EXPECT_DOUBLE_EQ(SafeExp(1000), std::exp(350.0));
    EXPECT_EQ(SafePow(0, 0), 1);
    EXPECT_EQ(SafePow(0, -1), 1e50);
    EXPECT_DOUBLE_EQ(SafePow(4, 0.5), 2);
    double r = 0.001;
    ZeroIfTiny(r);
    EXPECT_EQ(r, 0);
    // FC = 1 gives C0 unchanged; reverse bias follows (1 - V/PB)^-M; beyond FC*PB the
    // linear extension meets the depletion curve with the same value.
    EXPECT_EQ(JunctionCapacitance(0.3, 5e-12, 0.75, 0.5, 1), 5e-12);
    EXPECT_DOUBLE_EQ(JunctionCapacitance(-3, 4e-12, 1, 0.5, 0.5), 2e-12);
    EXPECT_NEAR(JunctionCapacitance(0.375, 1e-12, 0.75, 0.33, 0.5), 1e-12 / std::pow(0.5, 0.33), 1e-24);
    EXPECT_EQ(JunctionCapacitance(1.2, 1e-12, 0.75, 0.33, 2), 1e-12);
}

TEST(ModelMath, TableInterpolationExtrapolatesAtBothEnds) {
    const double x[] = {0, 1, 2, 3}, y[] = {0, 10, 20, 40};
    EXPECT_DOUBLE_EQ(TableInterpolate(x, y, 4, 1.5), 15);
    EXPECT_DOUBLE_EQ(TableInterpolate(x, y, 4, -1), -10);
    EXPECT_DOUBLE_EQ(TableInterpolate(x, y, 4, 4), 60);
    const double xe[] = {0, 1, 1, 2}, ye[] = {0, 2, 4, 6};
    EXPECT_DOUBLE_EQ(TableInterpolate(xe, ye, 4, 1), 2);  // first x[i] >= query
}

TEST(ModelMath, DenseSolverPivotsAndKeepsTheOldSolutionOnASingularSystem) {
    DenseSystem s;
    s.Clear(3);
    // 0 x + 2 y + z = 5; x + y = 3; 4 x + z = 6 -> (1, 2, 2) ... and a zero first pivot.
    s.a[1][2] = 2, s.a[1][3] = 1, s.a[1][6] = 6;
    s.a[2][1] = 1, s.a[2][2] = 1, s.a[2][6] = 3;
    s.a[3][1] = 4, s.a[3][3] = 1, s.a[3][6] = 6;
    s.Solve(3);
    EXPECT_NEAR(s.x[1], 1, 1e-12);
    EXPECT_NEAR(s.x[2], 2, 1e-12);
    EXPECT_NEAR(s.x[3], 2, 1e-12);
    s.Clear(2);
    s.a[1][1] = 1, s.a[1][2] = 1, s.a[2][1] = 2, s.a[2][2] = 2;
    s.x[1] = 7;
    s.Solve(2);
    EXPECT_EQ(s.x[1], 7);
}

// ngspice 39 decks of this file's bipolar cases use
// .model QM NPN(IS=1e-14 BF=200 NF=1 VAF=100 IKF=0.5 ISE=1e-13 NE=2 BR=2 NR=1 ISC=1e-12
//               NC=2 IKR=0.2 [RB=10 RE=0.3 RC=0.5])
GummelPoon ReferenceNpn() {
    GummelPoon m;
    m.IS = 1e-14, m.BF = 200, m.NF = 1, m.VAF = 100, m.IKF = 0.5, m.ISE = 1e-13, m.NE = 2;
    m.BR = 2, m.NR = 1, m.ISC = 1e-12, m.NC = 2, m.IKR = 0.2;
    return m;
}

TEST(BjtCurves, ForwardBetaMatchesNgspiceAtFourCurrents) {
    // VB b 0 (0.55 to 0.85 V), VC c 0 5 V, Q1 c b 0 QM: Ic and Ib of the operating point.
    const struct {
        double ic, ib;
    } points[] = {{1.794207897e-05, 9.003092388e-08},
                  {8.547667591e-04, 4.131020976e-06},
                  {3.807263211e-02, 1.961379838e-04},
                  {7.802699129e-01, 9.359954544e-03}};
    const GummelPoon m = ReferenceNpn();
    for (const auto& p : points) {
        SCOPED_TRACE(p.ic);
        // Interpolated in the 15 mV sweep: closest at low current, 0.4 % at the knee.
        EXPECT_NEAR(ForwardBeta(m, 5, std::log10(p.ic)) / (p.ic / p.ib), 1, 5e-3);
    }
}

TEST(BjtCurves, ReverseBetaMatchesNgspiceAtFourCurrents) {
    // VB b 0 (0.55 to 0.85 V), VC c 0 0, VE e 0 5, Q1 c b e with
    // .model QM NPN(IS=1e-14 BF=200 BR=2 NR=1 ISC=1e-12 NC=2 IKR=0.2): emitter and base
    // currents of the operating point, the transistor run backwards.
    const struct {
        double ie, ib;
    } points[] = {{1.717678191e-05, 8.630568087e-06},
                  {8.171377981e-04, 4.105246172e-04},
                  {3.355748259e-02, 1.959598248e-02},
                  {5.199543997e-01, 9.358723252e-01}};
    GummelPoon m;
    m.IS = 1e-14, m.BR = 2, m.NR = 1, m.ISC = 1e-12, m.NC = 2, m.IKR = 0.2;
    for (const auto& p : points) {
        SCOPED_TRACE(p.ie);
        EXPECT_NEAR(ReverseBeta(m, std::log10(p.ie)) / (p.ie / p.ib), 1, 5e-3);
    }
}

TEST(BjtCurves, GainIsHugeForNonPositiveParameters) {
    GummelPoon m = ReferenceNpn();
    m.IKF = 0;
    EXPECT_EQ(ForwardBeta(m, 5, -3), 1e10);
    m = ReferenceNpn();
    m.ISC = 0;
    EXPECT_EQ(ReverseBeta(m, -3), 1e10);
    EXPECT_EQ(SaturationVoltage(m, 10, &m.IS, 1, false, 1e-3), 1e10);
}

TEST(BjtCurves, SaturationVoltageMatchesNgspice) {
    // IB 0 b Ic/10, IC 0 c Ic, Q1 c b 0 QM with RB=10 RE=0.3 RC=0.5: V(c).
    GummelPoon m = ReferenceNpn();
    m.RB = 10, m.RE = 0.3, m.RC = 0.5;
    const double currents[] = {1e-3, 1e-2, 1e-1, 1};
    const double vce[] = {5.0834466335e-02, 5.9005613507e-02, 1.3951637322e-01, 9.1300529258e-01};
    ForgetSaturationTable();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(currents[i]);
        EXPECT_NEAR(SaturationVoltage(m, 10, currents, 4, false, currents[i]), vce[i], 2e-4);
    }
    // Plotting spreads the table over the rows' range and interpolates between its points.
    ForgetSaturationTable();
    EXPECT_NEAR(SaturationVoltage(m, 10, currents, 4, true, 1e-2), vce[1], 2e-3);
}

TEST(BjtCurves, StorageTimeOfAHandWorkedCase) {
    // BF 100 and BR 1 with negligible leakage and high knees: beta_F = 100, beta_R = 1,
    // so alpha_R = 1/2, alpha_F = 100/101, tau = (alpha_F / alpha_R) TF, and
    // TS = ln(2 / (10/100 + 1)) (tau + TR) alpha_R / (1 - alpha_F alpha_R).
    GummelPoon m;
    m.IS = 1e-14, m.BF = 100, m.ISE = 1e-30, m.NE = 1.5, m.IKF = 1e6;
    m.BR = 1, m.ISC = 1e-30, m.NC = 2, m.IKR = 1e6;
    m.TF = 1e-9, m.TR = 1e-7;
    const double alphaF = 100.0 / 101, tau = alphaF / 0.5 * 1e-9;
    const double hand = std::log(2 / 1.1) * (tau + 1e-7) * 0.5 / (1 - alphaF * 0.5);
    double a = 0;
    EXPECT_NEAR(StorageTime(m, 10, 10, 1e-2, &a) / hand, 1, 1e-3);
    EXPECT_NEAR(a, std::log(2 / 1.1), 1e-4);
}

TEST(BjtCurves, TransitionFrequencyOfHandWorkedCases) {
    GummelPoon m;
    m.IS = 1e-14, m.NF = 1, m.TF = 1e-9;
    // No capacitances and no high-current factor: fT = 1 / (2 pi TF).
    EXPECT_NEAR(TransitionFrequency(m, 10, 1e-3), 1 / (2 * M_PI * 1e-9), 1);
    // The junction capacitances charge through 1/gm = NF Vt / Ic: at 1 mA Vbe =
    // Vt ln(1e11) = 0.65509 V, beyond FC*VJE, so CJE takes the linear extension
    // 1e-12 / 0.5^1.33 (1 - 0.5*1.33 + 0.33*0.65509/0.75) = 1.56685 pF; Vbc = -9.34491 V
    // gives CJC = 2e-12 / (1 + 9.34491/0.75)^0.33 = 0.848099 pF.
    m.CJE = 1e-12, m.VJE = 0.75, m.MJE = 0.33, m.CJC = 2e-12, m.VJC = 0.75, m.MJC = 0.33, m.FC = 0.5;
    const double T = 2 * M_PI * (1e-9 + kVt * (1.56685e-12 + 0.848099e-12) / 1e-3);
    EXPECT_NEAR(TransitionFrequency(m, 10, 1e-3) * T, 1, 1e-5);
    EXPECT_EQ(TransitionFrequency(m, 10, 0), 0);
}

// ngspice 39: M1 d g 0 0 MM W=0.75 L=2e-6,
// .model MM NMOS(LEVEL=1 KP=2e-5 VTO=3 LAMBDA=0.01 GAMMA=0.3 PHI=0.6 RS=0.05 RD=0.101):
// the drain resistance of the deck holds the 1 milliohm of the curve's drain source.
MosLevel1 ReferenceNmos() {
    MosLevel1 m;
    m.KP = 2e-5, m.W = 0.75, m.L = 2e-6, m.vto = 3, m.LAMBDA = 0.01, m.GAMMA = 0.3, m.PHI = 0.6;
    m.RS = 0.05, m.RD = 0.1;
    return m;
}

TEST(MosfetCurves, DrainCurrentWithSeriesResistancesMatchesNgspice) {
    const double vgs[] = {4, 6, 10}, vds[] = {0.5, 2, 10};
    const double id[3][3] = {{1.549941173, 2.692248178, 2.842863226},
                             {2.516153260, 9.420024303, 16.72067602},
                             {2.930787354, 11.59795358, 51.45948084}};
    const MosLevel1 m = ReferenceNmos();
    for (int g = 0; g < 3; ++g)
        for (int d = 0; d < 3; ++d) {
            SCOPED_TRACE(testing::Message() << "Vgs " << vgs[g] << " Vds " << vds[d]);
            bool fail = true;
            // Within what the curve's 0.1 mV convergence test leaves.
            EXPECT_NEAR(MosDrainCurrent(m, vgs[g], vds[d], &fail) / id[g][d], 1, 1e-3);
            EXPECT_FALSE(fail);
        }
}

TEST(MosfetCurves, Level1RegionsAndBodyEffect) {
    // Saturation: beta/2 vgst^2 (1 + lambda vds); linear: beta vds (vgst - vds/2)(...).
    Level1Result r = Level1Current(5, 0, 4, 2, 1, 0.6, 0, 0.01);
    EXPECT_DOUBLE_EQ(r.id, 2 * 1.05 * 9 / 2);
    r = Level1Current(1, 0, 4, 2, 1, 0.6, 0, 0);
    EXPECT_DOUBLE_EQ(r.id, 2 * 1 * 2.5);
    EXPECT_DOUBLE_EQ(r.gm, 2);
    EXPECT_EQ(Level1Current(1, 0, 0.5, 2, 1, 0.6, 0, 0).id, 0);
    // The threshold is VTO at vbs = 0 and rises by gamma (sqrt(phi - vbs) - sqrt(phi)).
    r = Level1Current(10, -2, 4, 2, 1, 0.64, 0.5, 0);
    const double von = 1 + 0.5 * (std::sqrt(2.64) - 0.8);
    EXPECT_NEAR(r.id, (4 - von) * (4 - von), 1e-12);
}

TEST(MosfetCurves, GateChargeOfAHandWorkedCase) {
    // With a negligible channel capacitance (tiny L) the gate charges Ciss = W (CGSO + CGDO)
    // up to the plateau Vp = sqrt(2 Id / beta) + VTO, and the plateau adds the Miller
    // charge of CGDO across the drain's fall from Vds to Vp - VTO.
    MosLevel1 m;
    m.KP = 2e-5, m.W = 1, m.L = 1e-12, m.vto = 3, m.PHI = 0.6, m.CGSO = 1e-9, m.CGDO = 0.5e-9;
    m.KP = 2e-5 * 1e-6;  // beta = KP W / L = 20
    const double id = 10, vds = 50;
    const double vp = std::sqrt(2 * id / 20) + 3;
    GateChargeTable t;
    GateChargeCurve(m, vds, id, t);
    EXPECT_NEAR(t.q1, 1.5e-9 * vp, 1e-12);
    const double miller = 0.5e-9 * (0.01 + vds - (vp - 3)) + 1e-9 * 0.01;
    EXPECT_NEAR(t.q2 - t.q1, miller, 1e-12);
    EXPECT_LE(t.count, 20);
    EXPECT_EQ(t.g[t.count - 1], 20);
}

TEST(MosfetCurves, TurnOffTimeOfAMillerPlateau) {
    // A wide, short device (beta 1e4, little channel capacitance) holds its gate near
    // VTO = 3 V while the drain rises; the gate discharges through RG = 1k at about
    // 3.03 V / RG, all of it through Cgd = 10 pF, and the 10 A load (10 ohm from 100 V)
    // always takes far more than that gate current. So the drain rises from 10 % to 90 %
    // of 100 V in 0.8 * 100 * Cgd * RG / 3.03 V.
    MosLevel1 m;
    m.KP = 2e-9, m.W = 1000, m.L = 2e-10, m.vto = 3, m.PHI = 0.6, m.CGSO = 1e-14, m.CGDO = 1e-14;
    const double hand = 0.8 * 100 * 1e-11 * 1000 / 3.03;
    EXPECT_NEAR(SwitchingFallTime(m, 1000, 100, 10) / hand, 1, 0.02);
    // No crossing within the points allowed: the failure value.
    EXPECT_EQ(SwitchingFallTime(m, 1e9, 100, 10), 0.001);
}

}  // namespace
}  // namespace ob7::modelfit
