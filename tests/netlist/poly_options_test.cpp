// POLY source value texts and the .OPTIONS statements.

#include "netlist/poly_source.h"
#include "sim/engine/simulation_options.h"
#include "text_circuit_fixture.h"

using namespace ob7;

namespace {

// Each card under test is read as a small text circuit first, so its control nodes and sources
// exist before its value text is built.
class PolyTest : public TextCircuitTest {
protected:
    // Puts the card on the line after the title, which makes it part 0, with V1, V2 and R3 as
    // parts 1 to 3. Those three also create nodes 1, 2 and 3 for the card to name. The reports are
    // cleared after the read, so FirstReport gives what BuildPolySource itself reported.
    int Build(const std::string& card, PolySourceRecord& r) {
        EXPECT_EQ(Read("T\n" + card + "\nV1 1 0 1\nV2 2 0 1\nR3 3 0 1\n"), 0) << card << " " << FirstReport();
        reports.reports.clear();
        return BuildPolySource(*circuit, 0, PartAttr(circuit->parts[0], ATTR_VALUE), r);
    }
};

// A lone coefficient is taken as p1 with p0 set to 0, with or without POLY(1): "1 2 10" gives 0,
// 10 and "POLY(1) 1 0 5" gives 0, 5. Two coefficients fill p0 and p1 as written, so "{2*3} 1E-3"
// gives 6, 0.001.
TEST_F(PolyTest, CoefficientCounts) {
    struct Case {
        const char* card;
        int dimension;
        std::vector<double> coefficients;  // elements 1..count
    } cases[] = {
        {"E1 9 0 1 2 10", 1, {0, 10}},
        {"E2 9 0 POLY(1) 1 0 5", 1, {0, 5}},
        {"E3 9 0 POLY(2) 1 0 2 0 0 1 1", 2, {0, 1, 1}},
        {"G4 9 0 POLY(3) 1 0 2 0 3 0 0 1 1 1 0.5", 3, {0, 1, 1, 1, 0.5}},
        {"E5 9 0 POLY(1) 1 0 {2*3} 1E-3", 1, {6, 1e-3}},
        {"F6 9 0 POLY(2) V1 V2 0 1 1", 2, {0, 1, 1}},
        {"H7 9 0 V1 100", 1, {0, 100}},
    };
    for (const Case& c : cases) {
        PolySourceRecord r;
        ASSERT_EQ(Build(c.card, r), 0) << c.card << " " << FirstReport();
        EXPECT_EQ(r.dimension, c.dimension) << c.card;
        // The count must stop the test when it differs, because the loop below indexes both
        // coefficient lists by it.
        ASSERT_EQ(r.count, static_cast<int>(c.coefficients.size())) << c.card;
        for (size_t k = 0; k < c.coefficients.size(); ++k)
            EXPECT_DOUBLE_EQ(r.coefficients[k + 1], c.coefficients[k]) << c.card << " p" << k;
    }
    PolySourceRecord r;
    // Control pairs are counted from 1 as well: "1 0 2 3" puts node 1 against ground, number 0, in
    // pair 1, and nodes 2 and 3 in pair 2.
    ASSERT_EQ(Build("E1 9 0 POLY(2) 1 0 2 3 0 1 1", r), 0);
    EXPECT_EQ(r.nodes[1], std::make_pair(Node("1"), 0));
    EXPECT_EQ(r.nodes[2], std::make_pair(Node("2"), Node("3")));
    ASSERT_EQ(Build("F1 9 0 POLY(2) V1 V2 0 1 1", r), 0);
    EXPECT_EQ(r.sources[2], "V2");
    // Building keeps only the controlling names; this second step finds the parts they name and
    // fills in sourceParts.
    std::vector<PolySourceRecord> records{r};
    ASSERT_EQ(ResolvePolyControlSources(*circuit, records), 0);
    EXPECT_EQ(records[0].sourceParts[2], 2);  // the part V2
    // A controlling name that is no source part fails.
    ASSERT_EQ(Build("H1 9 0 V3 1", r), 0);
    // V3 got through the build above because no part is looked up there; the missing source shows
    // only when the records are resolved.
    records = {r};
    EXPECT_EQ(ResolvePolyControlSources(*circuit, records), kMsgReported);
    EXPECT_EQ(FirstReport(), 10799);
}

TEST_F(PolyTest, BadValueTexts) {
    // Holds 101 coefficients, a count that is refused with 10795.
    std::string many = "E1 9 0 POLY(1) 1 0";
    for (int i = 0; i < 101; ++i) many += " 1";
    struct Case {
        std::string card;
        int id;
    } cases[] = {
        {"E1 9 0 POLY(100) 1 0 1", 10792},
        {"E1 9 0 POLY(0) 1 0 1", 10792},
        {"E1 9 0 POLY", 10792},
        {"E1 9 0 POLY(1) 1 NOWHERE 1", 10791},
        {"H1 9 0 POLY(1) R3 1", 10794},
        {"E1 9 0 POLY(1) 1 0 2*3", 10798},
        {many, 10795},
        {"E1 9 0 1 0 5 IC=1", 11903},
        {"E1 9 0 POLY(1) 1 0 1..2", 15055},
    };
    for (const Case& c : cases) {
        PolySourceRecord r;
        EXPECT_EQ(Build(c.card, r), kMsgReported) << c.card;
        // For the malformed number "1..2" the test asks only that something was reported; the
        // other rows must match their message id exactly.
        if (c.id != 15055) {
            EXPECT_EQ(FirstReport(), c.id) << c.card;
        } else {
            EXPECT_FALSE(reports.reports.empty()) << c.card;
        }
    }
    // A lower-case exponent (a schematic value is not upper-cased) is no plain number.
    PolySourceRecord r;
    // This good card only supplies the circuit. The lower-case text then goes straight to
    // BuildPolySource, since a card would reach it upper-cased by the reader.
    ASSERT_EQ(Build("E1 9 0 1 0 1", r), 0);
    EXPECT_EQ(BuildPolySource(*circuit, 0, "POLY(1) 1 0 1e-3", r), kMsgReported);
    EXPECT_EQ(FirstReport(), 10798);
}

// The global option table as the engine keeps it.
struct EngineOptions : OptionTargets {
    // Turns an option name into pointers to its fields in the global Options, so a value stored
    // through the target shows up there at once. The table row holds member pointers, and a kind
    // the row lacks becomes null. An unknown name returns false and leaves the target untouched.
    bool Find(const std::string& name, OptionTarget* target) override {
        const int row = FindOption(name);
        if (row < 0) return false;
        const SimulationOptionRow& r = SimulationOptionTable[row];
        target->type = r.type;
        target->real = r.real ? &(Options.*(r.real)) : nullptr;
        target->integer = r.integer ? &(Options.*(r.integer)) : nullptr;
        return true;
    }
};

class OptionsTest : public TextCircuitTest {
protected:
    // Reads the text, then puts both the global Options and the fixture's own options back to
    // their starting values, so that nothing from an earlier call in the same test carries over.
    // The result is that of applying the statements, not of the read, which must succeed.
    int Apply(const std::string& text, int pass = 1) {
        EXPECT_EQ(Read(text), 0) << FirstReport();
        Options = kStandardOptionValues;
        options = EngineOptions();
        reports.reports.clear();
        return ApplyOptionsStatements(*circuit, options, pass);
    }
    EngineOptions options;
};

TEST_F(OptionsTest, ValuesMethodAndWarnings) {
    // A known name without a value, TRYTOCOMPACT, is switched on as 1, while the unknown BAR and
    // FOO=1 only give warnings and the call still returns 0.
    ASSERT_EQ(Apply("T\n.OPTIONS RELTOL=1E-4 ITL1=500 TRYTOCOMPACT METHOD=TRAP\n.OPT NUMDGT=6 ITL5=0 FOO=1 BAR\n"),
              0);
    EXPECT_DOUBLE_EQ(Options.reltol, 1e-4);
    EXPECT_EQ(Options.itl1, 500);
    EXPECT_EQ(Options.trytocompact, 1);
    EXPECT_EQ(options.method, 1);
    EXPECT_EQ(options.numberDigits, 6);
    ASSERT_EQ(circuit->tables.warnings.size(), 2u);  // FOO and BAR; ITL5 is accepted silently
    EXPECT_EQ(circuit->tables.warnings[0].text, "FOO");
    EXPECT_EQ(circuit->tables.warnings[1].text, "BAR");
    EXPECT_EQ(circuit->tables.warnings[0].kind, kWarningUnknownOption);
}

TEST_F(OptionsTest, SmallestPositiveMaxTimeStepWins) {
    // The two texts give 10N after and before 1U, so neither the first nor the last value can win
    // by position; 0 and -1 must be passed over although they are smaller.
    for (const char* text : {"T\n.OPTIONS MAXTIMESTEP=1U\n.OPTIONS MAXTIMESTEP=10N MAXTIMESTEP=0\n",
                             "T\n.OPTIONS MAXTIMESTEP=10N\n.OPTIONS MAXTIMESTEP=-1 MAXTIMESTEP=1U\n"}) {
        ASSERT_EQ(Apply(text), 0);
        EXPECT_DOUBLE_EQ(options.maxTimeStep, 10e-9) << text;
    }
}

TEST_F(OptionsTest, InsideSubcircuitsOnlyMaxTimeStepApplies) {
    // Statement lines of an expanded body (scope 2) are applied in pass 0.
    ASSERT_EQ(Read("T\nX1 1 0 S\n.SUBCKT S A B\nR1 A B 1\n.ENDS\n"), 0);
    // Added by hand between reading and applying, which is why Apply is not used here.
    circuit->statements.push_back({".OPTIONS RELTOL=0.1 MAXTIMESTEP=5N", 3, 2, -1});
    Options = kStandardOptionValues;
    // Pass 1 leaves the scope 2 statement alone, so the step stays 0 until pass 0 runs.
    ASSERT_EQ(ApplyOptionsStatements(*circuit, options, 1), 0);
    EXPECT_DOUBLE_EQ(options.maxTimeStep, 0);
    ASSERT_EQ(ApplyOptionsStatements(*circuit, options, 0), 0);
    EXPECT_DOUBLE_EQ(options.maxTimeStep, 5e-9);
    EXPECT_DOUBLE_EQ(Options.reltol, kStandardOptionValues.reltol);
    ASSERT_EQ(circuit->tables.warnings.size(), 1u);
    EXPECT_EQ(circuit->tables.warnings[0].text, "RELTOL");
}

// These texts all read without error; the faults are reported only when the statements are
// applied.
TEST_F(OptionsTest, Errors) {
    struct Case {
        const char* text;
        int id;
    } cases[] = {
        {"T\n.OPTIONS RELTOL 1E-3\n", 11901},
        {"T\n.OPTIONS RELTOL=\n", 11896},
        {"T\n.OPTIONS RELTOL=ABC\n", 11897},
        {"T\n.OPTIONS METHOD=EULER\n", 11895},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Apply(c.text), kMsgReported) << c.text;
        EXPECT_EQ(FirstReport(), c.id) << c.text;
    }
    // A number out of range is not a failure: the value is the best reading.
    EXPECT_EQ(Apply("T\n.OPTIONS RELTOL=1E999 ABSTOL=1..2\n"), 0);
}

}  // namespace

namespace {

TEST_F(OptionsTest, WrittenBackIntoTheTextPage) {
    // Both statements set ITL1, one of them on a continuation line after a comment, so both must
    // change. A rewritten statement becomes one upper-case line ending in CR LF without its
    // comments, while the other lines keep their LF.
    ASSERT_EQ(Read("T\n.opt itl1=100 ; first\nR1 1 0 1\n.options reltol=1e-3\n* note\n+ ITL1 = 7\n.end\n"), 0);
    WriteOptionsStatement(*circuit, "ITL1", "500");
    EXPECT_EQ(page->Text(), "T\n.OPT ITL1=500\r\nR1 1 0 1\n.OPTIONS RELTOL=1E-3          ITL1 = 500\r\n.end\n");
    // Read back, the statements give the new value.
    ASSERT_EQ(Read(page->Text()), 0);
    Options = kStandardOptionValues;
    ASSERT_EQ(ApplyOptionsStatements(*circuit, options, 1), 0);
    EXPECT_EQ(Options.itl1, 500);

    // With no ITL1 on the page, a new statement is added before .END.
    ASSERT_EQ(Read("T\nR1 1 0 1\n.OPTIONS RELTOL=1E-3\n.END\n"), 0);
    WriteOptionsStatement(*circuit, "ITL1", "500");
    EXPECT_EQ(page->Text(), "T\nR1 1 0 1\n.OPTIONS RELTOL=1E-3\n.OPTIONS ITL1=500\r\n.END\n");
}

}  // namespace

namespace {

// A schematic's .OPTIONS grid texts take the value in place, in their own case and
// spacing; a text page without the option then gains no line of its own.
TEST_F(OptionsTest, WrittenBackIntoTheGridTexts) {
    ASSERT_EQ(Read("T\nR1 1 0 1\n.END\n"), 0);
    std::vector<std::unique_ptr<GridText>> texts;
    // Only the first text may change: ITL1X merely begins with the name, and the last text is no
    // .OPTIONS statement.
    for (const char* t : {".options Gmin=1e-12  itl1 = 40\tpivrel=1m", ".OPTIONS ITL1X=3", "ITL1=2"}) {
        texts.push_back(std::make_unique<GridText>());
        texts.back()->text = t;
    }
    WriteOptionsStatement(*circuit, "ITL1", "500", &texts);
    EXPECT_EQ(texts[0]->text, ".options Gmin=1e-12  itl1 = 500\tpivrel=1m");
    EXPECT_EQ(texts[1]->text, ".OPTIONS ITL1X=3");
    EXPECT_EQ(texts[2]->text, "ITL1=2");
    EXPECT_EQ(page->Text(), "T\nR1 1 0 1\n.END\n");
}

}  // namespace
