// CMOS inverters (level 1, and BSIM3) run at two temperatures in one deck: each case must
// give exactly what a deck of that temperature alone gives. Between the cases the devices
// keep their records, the charge states and what the load kept of the last case (junction
// charge coefficients and zeros, bulk junction terms, a BSIM3 instance's last evaluation,
// which an idle instance takes again at the next time point); none of it may leak into
// the next case. The NMOS devices have junction capacitances (AD, AS), the PMOS devices
// none, with their bulk on the supply.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

constexpr const char* kLevel1Inverters =
    "Two inverters\nVDD vdd 0 5\nVIN 1 0 PULSE(0 5 1n 1n 1n 4n 10n)\n"
    "MP1 2 1 vdd vdd P1 L=1u W=4u\nMN1 2 1 0 0 N1 L=1u W=2u AD=8p AS=8p\n"
    "MP2 3 2 vdd vdd P1 L=1u W=4u\nMN2 3 2 0 0 N1 L=1u W=2u AD=8p AS=8p\nC2 3 0 20f\n"
    ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
    ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
    ".TRAN 0.1n 30n\n";

// The same at 0.18 um, with equal steps between the edges: there the inverters stand idle
// and their prediction lands exactly where they were last evaluated.
constexpr const char* kBsim3Inverters =
    "Two BSIM3 inverters\nVDD vdd 0 1.8\nVIN 1 0 PULSE(0 1.8 0.2n 40p 40p 1n 3n)\n"
    "MP1 2 1 vdd vdd BP L=0.18u W=3u\nMN1 2 1 0 0 BN L=0.18u W=1u AD=0.5p AS=0.5p\n"
    "MP2 3 2 vdd vdd BP L=0.18u W=3u\nMN2 3 2 0 0 BN L=0.18u W=1u AD=0.5p AS=0.5p\nC2 3 0 5f\n"
    ".MODEL BN NMOS(LEVEL=8 VERSION=3.3 TOX=4.1e-9 VTH0=0.37 U0=260 VSAT=1.03e5)\n"
    ".MODEL BP PMOS(LEVEL=8 VERSION=3.3 TOX=4.1e-9 VTH0=-0.39 U0=109 VSAT=1.62e5)\n"
    ".TRAN 10p 4n 0 10p\n";

class MosfetTemperatureCases : public DeckTextRuns {
protected:
    std::vector<double> Output(const char* circuit, const std::string& temperatures, int run) {
        const std::string deck = circuit + (".TEMP " + temperatures) + "\n.PRINT TRAN V(3)\n.END\n";
        EXPECT_EQ(Run(deck, 0), 0) << AllReports();
        const int k = Curve("V(3)");
        EXPECT_GE(k, 0);
        if (k < 0) return {};
        return Column(k, kAxisY, run);
    }
};

TEST_F(MosfetTemperatureCases, EachCaseEqualsItsOwnRun) {
    for (const char* circuit : {kLevel1Inverters, kBsim3Inverters}) {
        SCOPED_TRACE(circuit);
        const std::vector<double> cold = Output(circuit, "27", 0), hot = Output(circuit, "80", 0);
        const std::vector<double> both_cold = Output(circuit, "27 80", 0), both_hot = Output(circuit, "27 80", 1);
        ASSERT_GT(cold.size(), 100u);
        // The two temperatures differ visibly, so a case that took the other's values shows.
        ASSERT_NE(cold, hot);
        EXPECT_EQ(both_cold, cold);
        EXPECT_EQ(both_hot, hot);
    }
}

}  // namespace
}  // namespace ob7
