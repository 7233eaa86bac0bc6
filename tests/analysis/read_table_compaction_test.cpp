// A compiled deck keeps its read tables through the run without the room they grew by: a
// table a subcircuit call adds to holds its entries and no more, and the define look-ups
// still find their symbols once the read's name indexes are gone.

#include <gtest/gtest.h>

#include "analysis/analysis_run.h"
#include "analysis/text_circuit_analysis.h"
#include "netlist/netlist_circuit.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class ReadTableCompaction : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// Forty calls of a clamp with its own diode model: forty-odd scopes, call records and
// model statements, each table grown past forty by doubling as the calls were expanded.
TEST_F(ReadTableCompaction, TheCallTablesKeepOnlyTheirEntries) {
    std::string text =
        "clamps\n.PARAM TSTOP=2m RLOAD=10k\n.SUBCKT CLAMP in out\nR1 in out {RLOAD}\nD1 out 0 DX\n"
        ".MODEL DX D(IS=1e-14 CJO=1p)\n.ENDS\nV1 n0 0 SIN(0 1 1k)\n";
    for (int k = 1; k <= 40; ++k)
        text += "X" + std::to_string(k) + " n" + std::to_string(k - 1) + " n" + std::to_string(k) + " CLAMP\n";
    text += ".TRAN 10u {TSTOP}\n.PRINT TRAN V(n40)\n.END\n";
    deck_.OpenText((home / "clamps.cir").string(), text);
    // The run reads its limits' symbols after the compile, the read's indexes gone.
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_GT(plot.RunPointCount(0, 0), 0);
    EXPECT_DOUBLE_EQ(plot.RunPointValue(0, 0, plot.RunPointCount(0, 0) - 1, kAxisX), 2e-3);

    const NetlistCircuit& c = *deck_.Circuit();
    ASSERT_GE(c.tables.scopes.size(), 42u);
    EXPECT_EQ(c.tables.scopes.capacity(), c.tables.scopes.size());
    EXPECT_EQ(c.scopeInfo.capacity(), c.scopeInfo.size());
    ASSERT_GE(c.tables.models.size(), 40u);
    EXPECT_EQ(c.tables.models.capacity(), c.tables.models.size());
}

}  // namespace
}  // namespace ob7
