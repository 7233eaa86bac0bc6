// Level-1 CMOS inverters run at two temperatures in one deck: each case must give exactly
// what a deck of that temperature alone gives. Between the cases the devices keep their
// records, the charge states and what the load kept of the last case (junction charge
// coefficients and zeros, bulk junction terms); none of it may leak into the next case.
// The NMOS devices have junction capacitances (AD, AS), the PMOS devices none, with their
// bulk on the supply.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class MosfetTemperatureCases : public DeckTextRuns {
protected:
    std::vector<double> Output(const std::string& temperatures, int run) {
        const std::string deck =
            "Two inverters\nVDD vdd 0 5\nVIN 1 0 PULSE(0 5 1n 1n 1n 4n 10n)\n"
            "MP1 2 1 vdd vdd P1 L=1u W=4u\nMN1 2 1 0 0 N1 L=1u W=2u AD=8p AS=8p\n"
            "MP2 3 2 vdd vdd P1 L=1u W=4u\nMN2 3 2 0 0 N1 L=1u W=2u AD=8p AS=8p\nC2 3 0 20f\n"
            ".MODEL N1 NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.2m)\n"
            ".MODEL P1 PMOS(LEVEL=1 VTO=-0.7 KP=25u LAMBDA=0.03 TOX=20n CGSO=0.2n CGDO=0.2n CJ=0.3m)\n"
            ".TRAN 0.1n 30n\n.TEMP " +
            temperatures + "\n.PRINT TRAN V(3)\n.END\n";
        EXPECT_EQ(Run(deck, 0), 0) << AllReports();
        const int k = Curve("V(3)");
        EXPECT_GE(k, 0);
        if (k < 0) return {};
        return Column(k, kAxisY, run);
    }
};

TEST_F(MosfetTemperatureCases, EachCaseEqualsItsOwnRun) {
    const std::vector<double> cold = Output("27", 0), hot = Output("80", 0);
    const std::vector<double> both_cold = Output("27 80", 0), both_hot = Output("27 80", 1);
    ASSERT_GT(cold.size(), 100u);
    // The two temperatures differ visibly, so a case that took the other's values shows.
    ASSERT_NE(cold, hot);
    EXPECT_EQ(both_cold, cold);
    EXPECT_EQ(both_hot, hot);
}

}  // namespace
}  // namespace ob7
