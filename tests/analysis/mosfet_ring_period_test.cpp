// A ring of five CMOS inverters at levels 1, 2 and 3 (and 2 beside 3) with body effect on the PMOS (whose
// drain overshoots the supply, so it runs in reverse mode at every edge), started from .IC
// values and run 40 ns at a 20 ps step ceiling: the ring's period against ngspice 39's at
// the same ceiling and its converged value (0.2 ps). The Meyer gate charges move with the
// voltages, which the companions of a time point's first solve leave out: a point taken
// at that solve ran the ring 1.6 % slow at every level.
// ngspice ran these decks with ".print tran v(r1)" (level 3 with ".options badmos3", the
// level-3 form of this program); the period is the mean over the rising crossings of
// 2.5 V after 10 ns, each found linearly between the points of the run.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

std::string FiveStageRing(const std::string& nmos, const std::string& pmos) {
    std::ostringstream deck;
    deck << "ring 5\nVDD vdd 0 5\n";
    for (int k = 1; k <= 5; ++k) {
        const int out = k % 5 + 1;
        deck << "MP" << k << " r" << out << " r" << k << " vdd vdd PM L=2u W=8u AD=16p AS=16p PD=12u PS=12u\n"
             << "MN" << k << " r" << out << " r" << k << " 0 0 NM L=2u W=4u AD=8p AS=8p PD=8u PS=8u\n";
    }
    deck << ".IC V(r1)=0 V(r2)=5 V(r3)=0 V(r4)=5 V(r5)=0\n.MODEL NM NMOS(" << nmos << ")\n.MODEL PM PMOS(" << pmos
         << ")\n.TRAN 0.01n 40n 0 0.02n\n.PRINT TRAN V(r1)\n.END\n";
    return deck.str();
}

using MosfetRingPeriod = DeckTextRuns;

TEST_F(MosfetRingPeriod, TwentyPicosecondStepsKeepNgspicesPeriod) {
    const struct {
        const char* level;
        const char* nmos;
        const char* pmos;
        double ngspice, converged;  // seconds
    } cases[] = {
        {"1", "LEVEL=1 VTO=0.8 KP=50u PHI=0.6 LAMBDA=0.02 TOX=25n CGSO=0.3n CGDO=0.3n",
         "LEVEL=1 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 LAMBDA=0.03 TOX=25n CGSO=0.3n CGDO=0.3n", 2.97921e-9,
         2.97246e-9},
        {"2",
         "LEVEL=2 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 LAMBDA=0.02 TOX=25n UO=600 UCRIT=1e4 UEXP=0.1 VMAX=5e4 NEFF=1 "
         "XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.3m MJ=0.5 CJSW=0.4n MJSW=0.3",
         "LEVEL=2 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 LAMBDA=0.03 TOX=25n UO=250 UCRIT=1e4 UEXP=0.1 VMAX=4e4 NEFF=1 "
         "XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.4m MJ=0.5 CJSW=0.4n MJSW=0.3",
         4.36756e-9, 4.36567e-9},
        {"3",
         "LEVEL=3 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 TOX=25n UO=600 THETA=0.05 ETA=0.02 KAPPA=0.5 VMAX=1.5e5 XJ=0.3u "
         "LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.3m MJ=0.5 CJSW=0.4n MJSW=0.3",
         "LEVEL=3 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 TOX=25n UO=250 THETA=0.05 ETA=0.02 KAPPA=0.5 VMAX=1e5 XJ=0.3u "
         "LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.4m MJ=0.5 CJSW=0.4n MJSW=0.3",
         4.29999e-9, 4.29643e-9},
        // Level 2 NMOS beside level 3 PMOS: each kernel's memos of its functions of vbs in
        // the bytes the two levels' records share.
        {"2 and 3",
         "LEVEL=2 VTO=0.8 KP=50u GAMMA=0.5 PHI=0.6 LAMBDA=0.02 TOX=25n UO=600 UCRIT=1e4 UEXP=0.1 VMAX=5e4 NEFF=1 "
         "XJ=0.3u LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.3m MJ=0.5 CJSW=0.4n MJSW=0.3",
         "LEVEL=3 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 TOX=25n UO=250 THETA=0.05 ETA=0.02 KAPPA=0.5 VMAX=1e5 XJ=0.3u "
         "LD=0.2u NSUB=1e16 CGSO=0.3n CGDO=0.3n CJ=0.4m MJ=0.5 CJSW=0.4n MJSW=0.3",
         4.45136e-9, 4.44924e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("level ") + c.level);
        ASSERT_EQ(Run(FiveStageRing(c.nmos, c.pmos), 0), 0) << AllReports();
        const int k = Curve("V(R1)");
        ASSERT_GE(k, 0);
        const std::vector<double> t = Column(k, -1), v = Column(k, kAxisY);
        std::vector<double> rising;
        for (size_t i = 1; i < v.size(); ++i)
            if (t[i - 1] > 10e-9 && v[i - 1] < 2.5 && v[i] >= 2.5)
                rising.push_back(t[i - 1] + (2.5 - v[i - 1]) * (t[i] - t[i - 1]) / (v[i] - v[i - 1]));
        ASSERT_GE(rising.size(), 5u);
        const double period = (rising.back() - rising.front()) / static_cast<double>(rising.size() - 1);
        EXPECT_NEAR(period, c.ngspice, 1e-3 * c.ngspice);
        EXPECT_NEAR(period, c.converged, 4e-3 * c.converged);
    }
}

// Five inverters driven by a slow pulse: between the edges every voltage follows the
// predictor, the gate charges with it, and a point settles at its first solve, as the
// channel currents say; only the points that move off the prediction take a second.
// Crossings against ngspice 39 at a 0.02 ns ceiling (this run's is 5 ns, ngspice's own
// run at 5 ns lies 2 % early on the first edge).
TEST_F(MosfetRingPeriod, SettledPointsKeepTheirFirstSolve) {
    std::ostringstream deck;
    deck << "inverter chain\nVDD vdd 0 5\nVIN r0 0 PULSE(0 5 100n 20n 20n 1u 2u)\n";
    for (int k = 1; k <= 5; ++k)
        deck << "MP" << k << " r" << k << " r" << k - 1 << " vdd vdd PM L=2u W=8u AD=16p AS=16p PD=12u PS=12u\nMN" << k
             << " r" << k << " r" << k - 1 << " 0 0 NM L=2u W=4u AD=8p AS=8p PD=8u PS=8u\nC" << k << " r" << k
             << " 0 20f\n";
    deck << ".MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=50u PHI=0.6 LAMBDA=0.02 TOX=25n CGSO=0.3n CGDO=0.3n)\n"
            ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=20u GAMMA=0.5 PHI=0.6 LAMBDA=0.03 TOX=25n CGSO=0.3n CGDO=0.3n)\n"
            ".TRAN 1n 4u 0 5n\n.PRINT TRAN V(r5)\n.END\n";
    ASSERT_EQ(Run(deck.str(), 0), 0) << AllReports();
    const long iterations = deck_.Iterations();
    const int k = Curve("V(R5)");
    ASSERT_GE(k, 0);
    const std::vector<double> t = Column(k, -1), v = Column(k, kAxisY);
    std::vector<double> crossings;
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < 2.5) != (v[i] < 2.5))
            crossings.push_back(t[i - 1] + (2.5 - v[i - 1]) * (t[i] - t[i - 1]) / (v[i] - v[i - 1]));
    const double ngspice[] = {1.12849e-7, 1.133531e-6, 2.112849e-6, 3.133531e-6};
    ASSERT_EQ(crossings.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(crossings[i], ngspice[i], 1e-9) << i;
    // Every point taking a second solve made 3.3 iterations a point; ngspice takes 2.25.
    EXPECT_LT(static_cast<double>(iterations) / static_cast<double>(t.size()), 2.8) << iterations << " iterations";
}

}  // namespace
}  // namespace ob7
