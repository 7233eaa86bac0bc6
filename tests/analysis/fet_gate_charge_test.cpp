// The gate junction charges of the JFET and the level-1 GaAs FET through a deck: a ramp
// on the gate (drain and source grounded) draws the gate capacitance times the slope,
// below and above the depletion threshold FC * PB, for gradings other than 0.5. And the
// Statz gate charge of a GaAs FET whose VBI falls to VMAX when hot.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class FetGateCharge : public DeckTextRuns {};

// The depletion capacitance per unit zero-bias capacitance: (1 - v/PB)^-M below FC * PB,
// and above it the straight line that continues it with the same grading.
double DepletionCapacitance(double v, double pb, double fc, double m) {
    if (v < fc * pb) return std::pow(1 - v / pb, -m);
    return std::pow(1 - fc, -1 - m) * (1 - fc * (1 + m) + m * v / pb);
}

TEST_F(FetGateCharge, TheChargeAboveTheThresholdKeepsTheModelsGrading) {
    const double slope = 0.7 / 1e-6, pb = 1, fc = 0.5, cj0 = 2e-12;  // CGS + CGD
    const struct {
        const char* part;
        const char* model;
    } devices[] = {
        {"J1 0 g 0 FX", ".MODEL FX NJF(CGS=1p CGD=1p PB=1 FC=0.5 IS=1e-25 M="},
        {"Z1 0 g 0 FX", ".MODEL FX GASFET(LEVEL=1 CGS=1p CGD=1p VBI=1 FC=0.5 IS=1e-25 M="},
    };
    for (const auto& d : devices) {
        for (double m : {0.3, 0.7}) {
            SCOPED_TRACE(std::string(d.part) + " M=" + std::to_string(m));
            ASSERT_EQ(Run(std::string("gate ramp\nVG g 0 PWL(0 0 1u 0.7)\n") + d.part + "\n" + d.model +
                              std::to_string(m) + ")\n.TRAN 1n 1u 0 5n\n.PRINT TRAN I(VG) V(g)\n.END\n",
                          0),
                      0)
                << AllReports();
            const int i = Curve("I(VG)"), v = Curve("V(G)");
            ASSERT_GE(i, 0);
            ASSERT_GE(v, 0);
            const std::vector<double> current = Column(i, kAxisY), gate = Column(v, kAxisY);
            ASSERT_GT(current.size(), 100u);
            for (size_t k = 1; k < current.size(); ++k) {
                const double expected = -cj0 * DepletionCapacitance(gate[k], pb, fc, m) * slope;
                EXPECT_NEAR(current[k], expected, 2e-3 * std::fabs(expected)) << gate[k];
            }
        }
    }
}

// VBI = 0.55 falls below VMAX = 0.5 at 85 C: the charge stays defined, and the rising
// gate draws a finite charging current all along.
TEST_F(FetGateCharge, StatzChargeWhenVbiFallsToVmax) {
    ASSERT_EQ(Run("statz charge hot\nVG g 0 PWL(0 -1 1u 0.4)\nVD d 0 DC 2\nZ1 d g 0 GS\n"
                  ".MODEL GS GASFET(LEVEL=2 CGS=1p CGD=1p VBI=0.55 VMAX=0.5 IS=1e-25)\n.TEMP 85\n"
                  ".TRAN 1n 1u 0 5n\n.PRINT TRAN I(VG)\n.END\n",
                  0),
              0)
        << AllReports();
    const int i = Curve("I(VG)");
    ASSERT_GE(i, 0);
    const std::vector<double> current = Column(i, kAxisY);
    ASSERT_GT(current.size(), 100u);
    for (size_t k = 2; k < current.size(); ++k) {
        ASSERT_TRUE(std::isfinite(current[k])) << k;
        EXPECT_LT(current[k], 0) << k;
    }
}

}  // namespace
}  // namespace ob7
