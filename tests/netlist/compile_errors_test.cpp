// The compiler's errors: each stops the compile with its message, names the part that
// shows the fault, records the card's line as the place, and leaves no devices behind.

#include <gtest/gtest.h>

#include "netlist/compiler/circuit_compiler.h"
#include "netlist/compiler/compile_error_source.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/load_pass.h"
#include "text_circuit_fixture.h"

namespace compile_errors {

// Compiles small decks and checks either the error raised or the devices and tables that result.
// Each test reads a deck, calls CompileCircuit with its settings, and then looks at the collected
// reports, ErrorSource, DeviceListTable or InitialConditionTable. Apart from the reports, these
// are global and hold the state of the latest compile, so they must be examined before the next
// one. A return of 0 can still come with a warning in the reports.
class CompileErrors : public TextCircuitTest {
protected:
    // The device lists are global and would outlive the test. They are cleared before the base
    // class tears down, while the circuit they were compiled from still exists.
    void TearDown() override {
        ob7::ClearCompiledDevices();
        TextCircuitTest::TearDown();
    }
    std::string PartNamed() const { return ReportLine("Part:"); }
};

struct ErrorCase {
    const char* what;
    const char* deck;
    // 0 accepts whatever id is reported; the part and its place are still checked.
    int code;
    const char* part;  // named in the message and recorded as the place; "" none
    int line;          // 0-based line of the place, -1 none
    ob7::CompileSettings settings;
};

TEST_F(CompileErrors, EachErrorNamesItsPartAndPlace) {
    ob7::CompileSettings strict;
    strict.floatingNodesCheck = true;
    const ErrorCase cases[] = {
        {"capacitor-coupled node", "t\nV1 1 0 DC 1\nR1 1 0 1k\nC1 1 2 1u\nR2 2 3 1k\nC2 3 0 1u\n.END\n", 10863, "R2", 4, {}},
        // The first part in list order that touches the node is named.
        {"one floating node", "t\nV1 1 0 DC 1\nC1 1 2 1u\nR2 2 2 1k\n.END\n", 10856, "C1", 2, {}},
        {"parallel voltage sources", "t\nV1 1 0 DC 1\nR1 1 0 1k\nV2 1 0 DC 2\n.END\n", 10853, "V2", 3, {}},
        // Inductors are numbered before the sources: the source closes the loop.
        {"inductor across a source", "t\nV1 1 0 DC 1\nL1 1 0 1m\n.END\n", 10853, "V1", 1, {}},
        {"missing model", "t\nV1 1 0 DC 1\nR1 1 2 1k\nD1 2 0 NOSUCH\n.END\n", 10834, "D1", 3, {}},
        {"value that does not compile", "t\nV1 1 0 DC 1\nR1 1 0 {2*(3+}\n.END\n", 0, "R1", 2, {}},
        {"resistor with TC but no =", "t\nV1 1 0 DC 1\nR1 1 0 {10k} TC 1\n.END\n", 11901, "R1", 2, {}},
        {"IC on a resistor", "t\nV1 1 0 DC 1\nR1 1 0 10k IC=2\n.END\n", 10847, "R1", 2, {}},
        {"no ground", "t\nV1 1 2 DC 1\nR1 1 2 1k\n.END\n", 10838, "", -1, {}},
        {"one connection (strict)", "t\nV1 1 0 DC 1\nR1 1 0 1k\nR2 1 5 1k\n.END\n", 10842, "R2", 3, strict},
        // The second part of a name is the one named; case does not tell names apart.
        {"duplicate part name", "t\nV1 1 0 DC 1\nR1 1 0 1k\nR1 1 0 2k\n.END\n", 10898, "R1", 3, {}},
        {"duplicate in another case", "t\nV1 1 0 DC 1\nD1 1 0 DX\nd1 1 0 DX\n.MODEL DX D\n.END\n", 10898, "D1", 3, {}},
        {"duplicate inside a subcircuit", "t\nV1 1 0 DC 1\nX1 1 0 S\n.SUBCKT S A B\nR1 A B 1k\nR1 A B 2k\n.ENDS\n.END\n",
         10898, "R1", 5, {}},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Read(c.deck, ob7::kDc), 0);
        // Drops anything the read reported, so that reports[0] is the first message of the
        // compile.
        reports.reports.clear();
        EXPECT_EQ(ob7::CompileCircuit(*circuit, c.settings, nullptr), ob7::kMsgReported);
        ASSERT_FALSE(reports.reports.empty());
        if (c.code) {
            EXPECT_EQ(reports.reports[0].id, c.code) << reports.reports[0].text;
        }
        // A missing ground belongs to no single part, so that case has no place to check.
        if (*c.part) {
            EXPECT_NE(reports.reports[0].text.find(c.part), std::string::npos) << reports.reports[0].text;
            EXPECT_EQ(ob7::ErrorSource.state, 3);
            // The part is an index into circuit->parts; a negative one must stop the test before
            // it is used below.
            ASSERT_GE(ob7::ErrorSource.part, 0);
            EXPECT_EQ(ob7::PartAttr(circuit->parts[ob7::ErrorSource.part], ob7::ATTR_PART), c.part);
            EXPECT_EQ(ob7::ErrorSource.line, c.line);
        }
        // A failed compile leaves nothing behind.
        EXPECT_TRUE(ob7::DeviceListTable[ob7::kResistorList].empty());
        EXPECT_TRUE(ob7::DeviceListTable[ob7::kSpiceSourceList].empty());
    }
}

TEST_F(CompileErrors, APartNameMayRecurInAnotherSubcircuitCall) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 0 1k\nX1 1 0 S\nX2 1 0 S\n.SUBCKT S A B\nR1 A B 2k\n.ENDS\n.END\n", ob7::kDc),
              0);
    EXPECT_EQ(ob7::CompileCircuit(*circuit, {}, nullptr), 0) << (reports.reports.empty() ? "" : reports.reports[0].text);
    // One R1 at the top level and one from each of the two calls: names have to be unique only
    // within one call.
    EXPECT_EQ(ob7::DeviceListTable[ob7::kResistorList].count, 3);
}

TEST_F(CompileErrors, ACircuitWithoutNodesNeedsNoGround) {
    ASSERT_EQ(Read("t\n.END\n", ob7::kDc), 0);
    ob7::CompileResult compiled;
    EXPECT_EQ(ob7::CompileCircuit(*circuit, {}, &compiled), 0);
    // With no nodes there is nothing to refer to ground, so the error 10838 of the case without
    // ground does not arise.
    EXPECT_EQ(compiled.nodeCount, 0);
    EXPECT_TRUE(reports.reports.empty());
}

TEST_F(CompileErrors, InitialConditionsReachTheEngine) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 2 1k\nL1 2 0 1m\nC1 2 0 1u\n.IC V(2)=0.5 I(L1)=2m\n.NODESET V(1)=1\n.END\n",
                   ob7::kDc),
              0);
    ASSERT_EQ(ob7::CompileCircuit(*circuit, {}, nullptr), 0) << (reports.reports.empty() ? "" : reports.reports[0].text);
    // Two entries come from .IC and one from .NODESET; the statement field tells them apart, 1 for
    // .IC and 2 for .NODESET.
    ASSERT_EQ(ob7::InitialConditionTable.size(), 3u);
    EXPECT_TRUE(ob7::HasInitialConditions && ob7::HasNodeSets);
    bool voltage = false, current = false, nodeset = false;
    for (const ob7::InitialCondition& ic : ob7::InitialConditionTable) {
        if (ic.letter == 'V' && ic.statement == 1) voltage = ic.node1 == Node("2") && ic.value == 0.5;
        // A current condition refers to its inductor by number, counted from 1, not by name.
        if (ic.letter == 'I') current = ic.inductor_number == 1 && ic.value == 2e-3;
        if (ic.statement == 2) nodeset = ic.node1 == Node("1") && ic.value == 1;
    }
    EXPECT_TRUE(voltage && current && nodeset);
    ob7::ClearCompiledDevices();
    EXPECT_TRUE(ob7::InitialConditionTable.empty());
}

TEST_F(CompileErrors, SourceValueTexts) {
    // The resistors tie the nodes together: node 4, fed only by the current source, reaches ground
    // through R3 and V3.
    ASSERT_EQ(Read("t\nV1 1 0 DC 2 AC 1 SIN(0 50m 1k)\nV2 2 0 PULSE(0 5 1n 2n 3n 4n 20n)\n"
                   "V3 3 0 PWL(0 0 1u 2.5e-7 2u 5)\nI1 0 4 3m\nR1 1 2 1\nR2 2 3 1\nR3 3 4 1\n.END\n",
                   ob7::kDc),
              0);
    ASSERT_EQ(ob7::CompileCircuit(*circuit, {}, nullptr), 0) << (reports.reports.empty() ? "" : reports.reports[0].text);
    std::vector<ob7::SpiceSource*> s;
    for (auto* x : ob7::DevicesOf<ob7::SpiceSource>(ob7::kSpiceSourceList)) s.push_back(x);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0]->spec_kind, ob7::kSourceSin);
    // The DC value comes from the DC 2 on the card, not from the offset 0 of the SIN.
    EXPECT_DOUBLE_EQ(s[0]->dc_value, 2);
    EXPECT_DOUBLE_EQ(s[0]->p[1], 50e-3);
    EXPECT_DOUBLE_EQ(s[0]->p[2], 1e3);
    EXPECT_EQ(s[1]->spec_kind, ob7::kSourcePulse);
    // The parameters are stored in the order written on the card, with their suffixes resolved.
    const double pulse[7] = {0, 5, 1e-9, 2e-9, 3e-9, 4e-9, 20e-9};
    for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(s[1]->p[k], pulse[k]) << k;
    EXPECT_EQ(s[2]->spec_kind, ob7::kSourcePwl);
    ASSERT_TRUE(s[2]->pwl);
    ASSERT_EQ(s[2]->pwl->entries.size(), 3u);
    EXPECT_DOUBLE_EQ(s[2]->pwl->entries[1].time, 1e-6);
    // A PWL point keeps its value as text while its time is already a number, so the value is
    // converted here.
    EXPECT_DOUBLE_EQ(std::stod(s[2]->pwl->entries[1].value_text), 2.5e-7);
    // Current sources share the list with voltage sources, in card order, and are told apart by
    // IsVoltage.
    EXPECT_FALSE(s[3]->IsVoltage());
    EXPECT_DOUBLE_EQ(s[3]->dc_value, 3e-3);
}

TEST_F(CompileErrors, SkippedInductorLoopsPass) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nL1 1 0 1m\n.END\n", ob7::kDc), 0);
    ob7::CompileSettings settings;
    // The same deck gives error 10853 under the default settings.
    settings.skipInductorLoops = true;
    EXPECT_EQ(ob7::CompileCircuit(*circuit, settings, nullptr), 0);
}

TEST_F(CompileErrors, AddDcPathPutsOneGminResistorPerFloatingNodeAndWarns) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nC1 1 2 1u\nR2 2 3 1k\n.END\n", ob7::kDc), 0);
    ob7::CompileSettings settings;
    settings.addDcPath = true;
    ASSERT_EQ(ob7::CompileCircuit(*circuit, settings, nullptr), 0);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].id, 10862);
    int added = 0;
    // An added resistor has ground as its first node, which sets it apart from the deck's R2
    // between nodes 2 and 3. Both nodes float behind C1, so two are expected.
    for (auto* r : ob7::DevicesOf<ob7::Resistor>(ob7::kResistorList))
        if (r->a == 0) {
            ++added;
            EXPECT_DOUBLE_EQ(r->base_value, 1e12);
        }
    EXPECT_EQ(added, 2);

    // Through the preference: the warning carries the "Don't warn me anymore." box, and
    // once that is ticked (the preference 0) the resistors still come, silently.
    int warn = 1;
    // The settings hold a pointer to the preference, so changing warn below reaches the next
    // compile without touching settings again.
    settings.addDcPathWarning = &warn;
    reports.reports.clear();
    ASSERT_EQ(ob7::CompileCircuit(*circuit, settings, nullptr), 0);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_TRUE(reports.reports[0].checkBox);
    warn = 0;
    reports.reports.clear();
    ASSERT_EQ(ob7::CompileCircuit(*circuit, settings, nullptr), 0);
    EXPECT_TRUE(reports.reports.empty());
    added = 0;
    for (auto* r : ob7::DevicesOf<ob7::Resistor>(ob7::kResistorList)) added += r->a == 0;
    // Still two and not four: a new compile does not add to the devices of the one before.
    EXPECT_EQ(added, 2);
}

TEST_F(CompileErrors, ResistorTemperatureCoefficientsAndCapacitorInitialCondition) {
    ASSERT_EQ(Read("t\nV1 1 0 DC 1\nR1 1 0 10k TC=1m,2u\nC1 1 0 1u IC=2\n.END\n", ob7::kDc), 0);
    ASSERT_EQ(ob7::CompileCircuit(*circuit, {}, nullptr), 0);
    // TC=1m,2u gives the linear coefficient first and the quadratic one second. The IC=2 that is
    // an error on a resistor is accepted on the capacitor, shown by the compile returning 0.
    auto* r = static_cast<ob7::Resistor*>(ob7::DeviceListTable[ob7::kResistorList].first);
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->base_value, 1e4);
    EXPECT_DOUBLE_EQ(r->tc1, 1e-3);
    EXPECT_DOUBLE_EQ(r->tc2, 2e-6);
    EXPECT_TRUE(r->tc1_given && r->tc2_given);
}

}  // namespace compile_errors
