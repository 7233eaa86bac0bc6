// Decks whose tables once grew by fixed steps, so that reading them was quadratic: a
// ladder of many nodes and a card line of many tokens. Their tables now double, so the
// read makes a handful of large allocations, and its peak memory stays linear in the deck,
// also when node names share no prefixes.
#include <map>

#include "foundation/resource_probe.h"
#include "netlist/generated_decks.h"
#include "netlist/model_statements.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"
#include "compiled_text_circuit_fixture.h"

namespace {

constexpr std::size_t kLarge = 1 << 20;

TEST_F(TextCircuitTest, ManyNodeLadderReadsWithFewLargeAllocations) {
    const int nodes = 100000;
    const std::string text = ob7::decks::Ladder(nodes);
    ResourceProbe probe(kLarge);
    ASSERT_EQ(Read(text), 0) << FirstReport();
    EXPECT_EQ(circuit->nodes.entries.size(), static_cast<size_t>(nodes) + 1);  // and ground
    EXPECT_EQ(circuit->parts.size(), 2u * (nodes - 1) + 1);
    if (!ResourceProbe::kMeasures) GTEST_SKIP() << "sanitizer build: nothing measured";
    // Steps of 1,000 nodes made about 75 of them here.
    EXPECT_LE(probe.LargeAllocations(), 20);
    EXPECT_LE(probe.PeakBytesAdded(), 2048L * nodes);
}

TEST_F(TextCircuitTest, LineOfAMillionTokensReadsWithFewLargeAllocations) {
    const int tokens = 1000000;
    ResourceProbe probe(kLarge);
    ASSERT_EQ(Read(ob7::decks::LongLine(tokens)), 0) << FirstReport();
    ASSERT_NE(Part("R1"), nullptr);
    EXPECT_EQ(Attr("R1", ob7::ATTR_MODEL), "1K");  // a name before further tokens is a model
    EXPECT_EQ(Attr("R1", ob7::ATTR_VALUE).size(), 2u * tokens - 1);  // "1 1 ... 1"
    if (!ResourceProbe::kMeasures) GTEST_SKIP() << "sanitizer build: nothing measured";
    // Steps of 100 tokens made about 9,000 of them.
    EXPECT_LE(probe.LargeAllocations(), 20);
    EXPECT_LE(probe.PeakBytesAdded(), 120L * tokens);
}

// The name tries kept 44 slots (352 bytes) a node, one node for every character a name
// shares with no other: 50,000 cards of random node names took 740 MB.
TEST_F(TextCircuitTest, RandomNodeNamesReadInLinearMemory) {
    const int cards = 50000;
    const std::string text = ob7::decks::RandomNodeNames(cards);
    ResourceProbe probe(kLarge);
    ASSERT_EQ(Read(text), 0) << FirstReport();
    EXPECT_EQ(circuit->nodes.entries.size(), 2u * cards + 1);
    if (!ResourceProbe::kMeasures) GTEST_SKIP() << "sanitizer build: nothing measured";
    EXPECT_LE(probe.LargeAllocations(), 20);
    EXPECT_LE(probe.PeakBytesAdded(), 2048L * cards);
}

// Cards that edited their token list a field at a time, or replaced '^' in place, took
// time growing with the square of their length: 200,000 tokens after a K card's brace or
// an E card's VALUE took 19 s each, 600,000 powers in a value about 9 s.
TEST_F(TextCircuitTest, CardsOfManyTokensReadInLinearTime) {
    std::string k = "k\nL1 A 0 1M\nL2 B 0 1M\nK1 L1 L2 {", e = "e\nE1 A 0 VALUE={V(B)}", r = "r\nR1 A 0 {1";
    for (int i = 0; i < 200000; ++i) {
        k += " 1";
        e += " 1";
    }
    for (int i = 0; i < 600000; ++i) r += "^2";
    const struct Case {
        const char* card;
        std::string text;
        const char* value;  // the start of its value
    } cases[] = {{"K1", k + " }\n.END\n", "{ 1 1 1"},
                 {"E1", e + "\n.END\n", "{ V (B) }"},
                 {"R1", r + "}\n.END\n", "{ 1 ** 2 ** 2"}};
    for (const Case& c : cases) {
        ResourceProbe probe(kLarge);
        ASSERT_EQ(Read(c.text), 0) << c.card;
        EXPECT_EQ(Attr(c.card, c.card[0] == 'K' ? ob7::ATTR_COUPLING : ob7::ATTR_VALUE).rfind(c.value, 0), 0u)
            << c.card;
        if (!ResourceProbe::kMeasures) continue;
        EXPECT_LE(probe.CpuSecondsUsed(), 2.0) << c.card;
        EXPECT_LE(probe.LargeAllocations(), 20) << c.card;
        EXPECT_LE(probe.PeakBytesAdded(), 100L * static_cast<long>(c.text.size())) << c.card;
    }
}

// Reads and compiles a DC deck; `cpu`: the CPU seconds both took.
class ManyCalls : public CompiledTextCircuitTest {
protected:
    void ReadAndCompile(const std::string& text, double* cpu) {
        ResourceProbe probe(kLarge);
        ASSERT_EQ(Read(text, ob7::kDc), 0) << FirstReport();
        ob7::CompileResult compiled;
        ASSERT_EQ(ob7::CompileCircuit(*circuit, {}, &compiled), 0) << FirstReport();
        *cpu = probe.CpuSecondsUsed();
    }
};

// Each call of a subcircuit adds its own model statements and value records: finding a
// statement's first record, a duplicate of a statement and a record in the circuit's model
// list walked all the calls' ones, so that 30,000 calls of a body with its own model took
// time growing with their square. The local model still shadows the circuit's of its name
// and takes its AKO base's values.
TEST_F(ManyCalls, OfALocalModelReadAndCompileInLinearTime) {
    const int calls = 30000;
    std::string text = "calls\nV1 1 0 DC 1\nD0 1 0 DX\n.MODEL DX D(IS=9E-14)\n.MODEL DBASE D(IS=3E-14)\n"
                       ".SUBCKT AMP A B\nR1 A M 1K\nD1 M B DX\nD2 M B DX\n.MODEL DX AKO:DBASE D(N=2)\n.ENDS\n";
    for (int k = 1; k <= calls; ++k) text += "X" + std::to_string(k) + " 1 0 AMP\n";
    text += ".END\n";
    double cpu = 0;
    ASSERT_NO_FATAL_FAILURE(ReadAndCompile(text, &cpu));

    const auto& records = circuit->tables.modelValues[ob7::kModelDiode];
    const int is = ob7::FindModelParam(ob7::kModelDiode, "IS"), n = ob7::FindModelParam(ob7::kModelDiode, "N");
    auto recordOf = [&](int scope) -> const ob7::ModelParams* {
        const int statement = ob7::FindModelInScope(circuit->tables, ob7::kModelDiode, scope, "DX");
        for (const auto& r : records)
            if (statement >= 0 && r->statement == statement) return r.get();
        return nullptr;
    };
    // The circuit's DX for D0; each call's own, its two diodes sharing it; the AKO base.
    EXPECT_EQ(records.size(), static_cast<size_t>(calls) + 2);
    EXPECT_EQ(ob7::CircuitModels[ob7::kModelDiode].size(), static_cast<size_t>(calls) + 1);
    const ob7::ModelParams* global = recordOf(1);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->scopedName, "DX");
    EXPECT_EQ(global->values[is].real, 9e-14);
    EXPECT_EQ(global->values[n].real, 1.0);
    for (const int scope : {2, 2 + calls / 2, 1 + calls}) {
        const ob7::ModelParams* local = recordOf(scope);
        ASSERT_NE(local, nullptr) << scope;
        EXPECT_EQ(local->scopedName, "X" + std::to_string(scope - 1) + ".DX");
        EXPECT_EQ(local->values[is].real, 3e-14) << scope;
        EXPECT_EQ(local->values[n].real, 2.0) << scope;
    }
    if (!ResourceProbe::kMeasures) GTEST_SKIP() << "sanitizer build: nothing measured";
    EXPECT_LE(cpu, 3.0);
}

// A dotted symbol ("XI.RV" in a call's body names RV of that call's XI) looked for its scope
// in every scope there was, so that each call using one cost time growing with the calls.
// Each body's symbol still takes the value of its own nested call's .PARAM.
TEST_F(ManyCalls, UsingADottedSymbolReadAndCompileInLinearTime) {
    const int calls = 15000;
    std::string text = "dotted\nV1 1 0 DC 1\n", sum = "XI.RV";
    for (int k = 1; k < 8; ++k) sum += "+XI.RV";
    for (const char* kind : {"A", "B"}) {
        const std::string value = kind[0] == 'A' ? "1K" : "3K";
        text += std::string(".SUBCKT INNER") + kind + " A B\n.PARAM RV=" + value + "\nR1 A B 5\n.ENDS\n";
        text += std::string(".SUBCKT AMP") + kind + " A B\nXI A M INNER" + kind + "\nR2 M B {" + sum + "}\n.ENDS\n";
    }
    for (int k = 1; k <= calls; ++k) text += "X" + std::to_string(k) + " 1 0 AMP" + (k % 2 ? "A" : "B") + "\n";
    text += ".END\n";
    double cpu = 0;
    ASSERT_NO_FATAL_FAILURE(ReadAndCompile(text, &cpu));

    std::map<double, int> values;
    for (const auto* r : ob7::DevicesOf<ob7::Resistor>(ob7::kResistorList)) ++values[r->base_value];
    const std::map<double, int> expected = {{5.0, calls}, {8e3, calls / 2}, {24e3, calls / 2}};
    EXPECT_EQ(values, expected);
    if (!ResourceProbe::kMeasures) GTEST_SKIP() << "sanitizer build: nothing measured";
    EXPECT_LE(cpu, 3.0);
}

}  // namespace
