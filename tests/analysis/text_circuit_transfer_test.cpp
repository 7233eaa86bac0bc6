// The transfer function of text circuits: the source found by name, the output compiled
// against the circuit, the fields as the dialog shows them.

#include <gtest/gtest.h>

#include "analysis/text_circuit_analysis.h"
#include "analysis/text_circuit_sensitivity.h"
#include "analysis/text_circuit_transfer.h"
#include "sim/engine/newton.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace text_circuit_transfer {

// V1 10 V into 2k over 3k (node 2), I1 1 mA into node 3 across 1k, a battery-like V2
// holding node 4 at 5 V.
const char* const kDivider =
    "divider\n"
    "V1 1 0 10\n"
    "R1 1 2 2k\n"
    "R2 2 0 3k\n"
    "I1 0 3 1m\n"
    "R3 3 0 1k\n"
    "V2 4 0 5\n"
    ".END\n";

class TextCircuitTransfer : public TextCircuitHome {
protected:
    void SetUp() override {
        TextCircuitHome::SetUp();
        deck_.OpenText("divider.cir", kDivider);
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TfResult Run(const std::string& output, const std::string& source, int expectedCode = 0) {
        TfResult r;
        EXPECT_EQ(TextCircuitTransferFunction(deck_, output, source, &r), expectedCode) << AllReports();
        return r;
    }
    TextCircuitAnalysis deck_;
};

TEST_F(TextCircuitTransfer, DividerAndCurrentSource) {
    EXPECT_EQ(TextCircuitSourceNames(deck_), (std::vector<std::string>{"V1", "I1", "V2"}));
    TfResult r = Run("V(2)", "V1");
    EXPECT_NEAR(r.transfer_function, 0.6, 1e-9);
    EXPECT_NEAR(r.input_impedance, 5e3, 1e-3);
    EXPECT_NEAR(r.output_impedance, 1.2e3, 1e-3);
    EXPECT_EQ(r.transfer_function_text, "0.6");
    // A current source into 1k: transfer and input impedance 1000.
    r = Run("v(3)", "i1");
    EXPECT_NEAR(r.transfer_function, 1e3, 1e-6);
    EXPECT_NEAR(r.input_impedance, 1e3, 1e-6);
    // Held by an ideal source: output impedance 0. Not V() or I(): N/A.
    EXPECT_EQ(Run("V(4)", "V1").output_impedance_text, "0");
    r = Run("V(2)*2", "V1");
    EXPECT_NEAR(r.transfer_function, 1.2, 1e-9);
    EXPECT_EQ(r.output_impedance_text, "N/A");
    // A resistor is no source.
    r = Run("V(2)", "R1");
    EXPECT_EQ(r.transfer_function_text, "Bad source.");
    EXPECT_EQ(r.input_impedance_text, "");
}

// Function sources of constant value (E and G cards with VALUE) are input sources as the
// SPICE ones are: offered, raised, and measured (current through the voltage form,
// voltage across the current form); the current of the voltage form is an output with an
// output impedance. The same circuits with V and I cards in ngspice 39 (.tf) give these.
TEST_F(TextCircuitHome, FunctionSourcesAreInputsAndCurrentOutputs) {
    TextCircuitAnalysis deck;
    deck.OpenText("nf.cir",
                  "function sources\nE1 1 0 VALUE={10}\nR1 1 2 2k\nR2 2 0 3k\nG1 0 3 VALUE={1m}\nR3 3 0 1k\n"
                  "V2 4 0 2\nR4 4 2 1k\n.END\n");
    EXPECT_EQ(TextCircuitSourceNames(deck), (std::vector<std::string>{"E1", "G1", "V2"}));
    const struct {
        const char *output, *source;
        double tf, zin, zout;
    } cases[] = {
        {"V(2)", "E1", 0.2727273, 2750, 545.4545},
        {"V(3)", "G1", 1000, 1000, 1000},
        // I(E1) with E1 raised: 1e-6 over the change of its current.
        {"I(E1)", "V2", 2.727273e-4, 2200, 2750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        TfResult r;
        ASSERT_EQ(TextCircuitTransferFunction(deck, c.output, c.source, &r), 0) << AllReports();
        EXPECT_NEAR(r.transfer_function / c.tf, 1, 1e-5) << r.transfer_function_text;
        EXPECT_NEAR(r.input_impedance / c.zin, 1, 1e-5) << r.input_impedance_text;
        EXPECT_NEAR(r.output_impedance / c.zout, 1, 1e-5) << r.output_impedance_text;
    }
    deck.Close();
}

// An input with a PWL waveform is raised at its value at time 0, as any other source.
TEST_F(TextCircuitHome, APwlInputIsRaised) {
    TextCircuitAnalysis deck;
    deck.OpenText("pwl.cir", "pwl\nV1 1 0 PWL(0 10 1m 20)\nR1 1 2 2k\nR2 2 0 3k\n.END\n");
    TfResult r;
    ASSERT_EQ(TextCircuitTransferFunction(deck, "V(2)", "V1", &r), 0) << AllReports();
    EXPECT_NEAR(r.transfer_function, 0.6, 1e-9);
    EXPECT_NEAR(r.input_impedance, 5e3, 1e-3);
    deck.Close();
}

// The transfer-function and sensitivity compiles are small-signal requests: no voltage-loop
// or DC-path check. Node 5 between two capacitors fails the DC-path check of a run; here
// the compile passes and the operating point itself reports the singular matrix.
TEST_F(TextCircuitHome, TransferAndSensitivityCompilesSkipTheLoopChecks) {
    auto hasReport = [this](const char* text) {
        for (const std::string& r : reports)
            if (r.find(text) != std::string::npos) return true;
        return false;
    };
    TextCircuitAnalysis deck;
    deck.OpenText((home / "floating.cir").string(),
                  "floating\nV1 1 0 10\nR1 1 2 2k\nR2 2 0 3k\nC1 2 5 1u\nC2 5 0 1u\n.END\n");
    EXPECT_EQ(deck.Compile(0), kMsgReported);
    EXPECT_TRUE(hasReport("Node 5 has no DC path to ground."));

    reports.clear();
    TfResult r;
    EXPECT_EQ(TextCircuitTransferFunction(deck, "V(2)", "V1", &r), kMsgMatrixSingular);
    EXPECT_EQ(r.transfer_function_text, "Matrix is singular.");
    reports.clear();
    const std::string outputs[kSensitivityOutputs] = {"V(2)"};
    std::vector<SensitivityRow> rows;
    EXPECT_NE(TextCircuitSensitivity(deck, {{"R1", "Value", 0x19}}, outputs, &rows), kMsgReported);
    EXPECT_FALSE(hasReport("DC path")) << AllReports();
    EXPECT_EQ(TextCircuitSensitivityNames(deck, 8), (std::vector<std::string>{"V1", "R1", "R2", "C1", "C2"}));
    deck.Close();
}


// A common-emitter stage biased at 1.8 V through 1k: the small-signal transfer function
// and impedances of the nonlinear circuit, with the Early voltages kept as given (their
// reciprocals are the models' working values) however often the point is solved.
// ngspice 39 (.tf v(3) VIN) gives these.
TEST_F(TextCircuitHome, TransferFunctionOfATransistorStage) {
    const struct {
        const char* model;
        double tf, zin, zout;
    } cases[] = {
        {"VAF=80", -4.241600958, 15341.152433, 4688.6952502},
        {"VAF=80 VAR=20", -4.238042083, 15265.841426, 4688.1296273},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        TextCircuitAnalysis deck;
        deck.OpenText((home / "ce.cir").string(),
                      std::string("ce stage\nVCC 1 0 12\nVIN 5 0 1.8\nRB1 1 2 100k\nRB2 2 0 20k\nRS 5 2 1k\n"
                                  "RC 1 3 4.7k\nRE 4 0 1k\nQ1 3 2 4 QX\n.MODEL QX NPN(IS=1e-15 BF=100 ") +
                          c.model + ")\n.END\n");
        TfResult r;
        ASSERT_EQ(TextCircuitTransferFunction(deck, "V(3)", "VIN", &r), 0) << AllReports();
        EXPECT_NEAR(r.transfer_function / c.tf, 1, 2e-3);
        EXPECT_NEAR(r.input_impedance / c.zin, 1, 2e-3);
        EXPECT_NEAR(r.output_impedance / c.zout, 1, 2e-3);
    }
}

}  // namespace text_circuit_transfer
}  // namespace ob7
