// Resistor values that fold to constants when the circuit is compiled: the same value
// text in many subcircuit calls, calls whose parameters make different texts, a formula
// that reads the solution, one that draws a random value, and a second compile after a
// .PARAM changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "expression/expression.h"
#include "netlist/compiler/circuit_compiler.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"
#include "compiled_text_circuit_fixture.h"

using namespace ob7;

namespace {

class PassiveValueFolding : public CompiledTextCircuitTest {
protected:
    // The folded resistances, sorted.
    std::vector<double> Resistances() const {
        std::vector<double> values;
        for (auto* r : DevicesOf<Resistor>(kResistorList)) values.push_back(r->base_value);
        std::sort(values.begin(), values.end());
        return values;
    }
};

// Calls 1 and 3 make the same value texts where A=1; a second compile reads the new A.
std::string Deck(const char* a) {
    return std::string("t\n.PARAM A=") + a +
           "\nV1 1 0 DC 1\nR0 1 0 {SQRT(A)*1K}\n"
           "X1 1 0 CELL PARAMS: K=1\nX2 1 0 CELL PARAMS: K=4\nX3 1 0 CELL PARAMS: K={A}\n"
           ".SUBCKT CELL P Q PARAMS: K=1\nR1 P Q {SQRT(K)*1K}\nR2 P Q {K*1K+1}\n.ENDS\n.END\n";
}

TEST_F(PassiveValueFolding, EachCallAndEachCompileTakesItsOwnParameters) {
    struct Case {
        const char* a;
        std::vector<double> expected;  // R0, and R1, R2 of the three calls
    };
    const Case cases[] = {
        {"1", {1000, 1000, 1000, 1001, 1001, 2000, 4001}},
        {"4", {1000, 1001, 2000, 2000, 2000, 4001, 4001}},
        {"9", {1000, 1001, 2000, 3000, 3000, 4001, 9001}},
        {"1", {1000, 1000, 1000, 1001, 1001, 2000, 4001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        ASSERT_EQ(Read(Deck(c.a), kDc), 0) << FirstReport();
        ASSERT_EQ(CompileCircuit(*circuit, {}, nullptr), 0) << FirstReport();
        EXPECT_EQ(Resistances(), c.expected);
        ClearCompiledDevices();
    }
}

TEST_F(PassiveValueFolding, AFormulaOfTheSolutionStaysAFormulaEachTime) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 0 {1K*(2+V(1))}\nR2 1 0 {1K*(2+V(1))}\nR3 1 0 {1K*(2+1)}\n.END\n", kDc), 0)
        << FirstReport();
    ASSERT_EQ(CompileCircuit(*circuit, {}, nullptr), 0) << FirstReport();
    int formulas = 0, constants = 0;
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        if (r->value_expression) ++formulas;
        else if (r->base_value == 3000) ++constants;
    }
    EXPECT_EQ(formulas, 2);
    EXPECT_EQ(constants, 1);
}

TEST_F(PassiveValueFolding, RandomValuesAreDrawnForEachPartOfTheSameText) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 2 {1K*(1+RND)}\nR2 2 0 {1K*(1+RND)}\n.END\n", kDc), 0) << FirstReport();
    const unsigned long before = RandomValuesDrawn();
    ASSERT_EQ(CompileCircuit(*circuit, {}, nullptr), 0) << FirstReport();
    // Each text is compiled to try the fold, then again as the part's formula.
    EXPECT_EQ(RandomValuesDrawn() - before, 4u);
    std::vector<double> drawn;
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        ASSERT_TRUE(r->value_expression);
        for (const ExpressionToken& t : r->value_expression->tokens)
            if (t.opcode == 79) drawn.push_back(t.value.number);
    }
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_NE(drawn[0], drawn[1]);
}

}  // namespace
