// Band-gap cells, whose operating point has two solutions: the working one and one where
// no current flows. Newton starts every junction at its critical voltage; a junction of
// area 8 started at the critical voltage of area 1 conducts eight times its partner's
// current, the first iterate drives the amplifier's output negative and the cell settles
// dead. At the junction's own critical voltage the pair starts balanced and the cell
// finds its working point, as ngspice 39 does (its values below; the physical constants
// differ a little).

#include <gtest/gtest.h>

#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace area_junction_start {

class AreaJunctionStart : public DeckTextRuns {};

struct BandGapCase {
    const char* name;
    const char* cell;  // the elements between the supply and the analysis
    double temps[3];
    double ngspice[3];
};

TEST_F(AreaJunctionStart, BandGapCellsFindTheirWorkingPoint) {
    const BandGapCase cases[] = {
        {"bipolar pair, emitter areas 8 and 1",
         "Q1 c1 vb e1 QN 8\nQ2 c2 vb e2 QN\nR1 e1 e2 600\nR2 e2 0 3.6k\nRC1 vcc c1 10k\nRC2 vcc c2 10k\n"
         "E1 vout 0 c1 c2 1000\nR3 vout vb 10k\nR4 vb 0 10k\n"
         ".model QN NPN(IS=1e-16 BF=100 VAF=60 XTB=1.5 EG=1.11 XTI=3)\n",
         {-40, 27, 125},
         {2.645135, 2.732897, 2.853342}},
        {"diode pair, areas 1 and 8",
         "D1 a 0 DM\nD2 b2 0 DM 8\nR2 b b2 1k\nRA vout a 10k\nRB vout b 10k\nE1 vout 0 b a 10000\n"
         ".model DM D(IS=1e-15 N=1)\n",
         {-40, 25, 125},
         {1.173546, 1.178238, 1.180803}},
    };
    for (const BandGapCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string deck = std::string("Band gap\nVCC vcc 0 5\n") + c.cell +
                                 ".DC TEMP -40 125 1\n.PRINT DC V(vout)\n.END\n";
        ASSERT_EQ(Run(deck, 2, "bandgap"), 0) << AllReports();
        const int vout = Curve("V(VOUT)");
        ASSERT_GE(vout, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(At(vout, c.temps[i]), c.ngspice[i], 5e-4) << c.temps[i];
    }
}

}  // namespace area_junction_start
}  // namespace ob7
