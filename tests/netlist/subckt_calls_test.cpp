// Subcircuit calls, the node table and the name tries, initial conditions.

#include <map>

#include "libraries/component_types.h"
#include "foundation/message_codes.h"
#include "foundation/report_sink.h"
#include "netlist/name_tries.h"
#include "netlist/node_name_store.h"
#include "text_circuit_fixture.h"

using namespace ob7;

namespace {

class SubcktTest : public TextCircuitTest {
protected:
    const NetlistPart* ScopedPart(int scope, const std::string& name) const {
        for (const NetlistPart& p : circuit->parts)
            if (p.scope == scope && PartAttr(p, ATTR_PART) == name) return &p;
        return nullptr;
    }
};

TEST_F(SubcktTest, HeaderDefaultsAndCallOverrides) {
    ASSERT_EQ(Read("T\nX1 1 0 DIV\nX2 2 0 DIV PARAMS: RA=5K\n"
                   ".SUBCKT DIV A B PARAMS: RA=1K RB={2*RA}\nR1 A M {RA}\nR2 M B {RB}\n.ENDS DIV\n"),
              0)
        << FirstReport();
    std::string ra2, ra3;
    ASSERT_EQ(SubstituteDefines(circuit->tables, ra2, 2, "{RA}", false), 0);
    ASSERT_EQ(SubstituteDefines(circuit->tables, ra3, 3, "{RA}", false), 0);
    EXPECT_EQ(ra2, "{1K}");
    EXPECT_EQ(ra3, "{5K}");
    // Each call's inner node is its own; scoped names carry the call's name.
    EXPECT_NE(Node("M", 2), Node("M", 3));
    EXPECT_EQ(circuit->nodes.entries.size(), 9u);  // 0, 1, 2 and A, B, M of each call
    EXPECT_EQ(ScopedPart(2, "R1")->pinNodes[0], Node("1"));
    EXPECT_EQ(ScopedPart(3, "R1")->pinNodes[0], Node("2"));
}

// A call's PARAMS: value that is a plain number is taken without compiling it, a long braced
// one of numbers alone as its number (the shortest text that reads back the same); anything
// else is still compiled, and a bad number still reported.
TEST_F(SubcktTest, CallParameterValuesPlainAndOtherwise) {
    const struct Case {
        const char* value;
        int code;  // of the read, first report when not 0
        const char* body;  // {RA} in the body
    } cases[] = {{"5K", 0, "{5K}"},         {"1.5MEG", 0, "{1.5MEG}"}, {"47", 0, "{47}"},
                 {"2.2U", 0, "{2.2U}"},     {"1E3", 0, "{1E3}"},       {"{2*3}", 0, "{(2*3)}"},
                 {"{1/3*(1+0/20)*(1+0/20)*(1+0)}", 0, "{(0.3333333333333333)}"},
                 {"{1E-5*3+0*(1+2+3+4+5+6+7+8)}", 0, "{(3.0000000000000004E-05)}"},
                 {"{-2.5*4*(1+0)*(1+0)*(1+0)*(1+0)}", 0, "{(-10)}"},
                 {"{SQRT(4)*(1+0)*(1+0)*(1+0)*(1+0)}", 0, "{(SQRT(4)*(1+0)*(1+0)*(1+0)*(1+0))}"},
                 {"1.2.3", 10404, nullptr}, {"1E999", 10404, nullptr}, {"5K+", 10403, nullptr}};
    for (const Case& c : cases) {
        const int code = Read(std::string("T\nX1 1 0 DIV PARAMS: RA=") + c.value +
                              "\n.SUBCKT DIV A B PARAMS: RA=1K\nR1 A B {RA}\n.ENDS DIV\n");
        EXPECT_EQ(code == 0 ? 0 : FirstReport(), c.code) << c.value;
        if (!c.body) continue;
        std::string ra;
        ASSERT_EQ(SubstituteDefines(circuit->tables, ra, 2, "{RA}", false), 0) << c.value;
        EXPECT_EQ(ra, c.body) << c.value;
    }
}

TEST_F(SubcktTest, TextParametersAndTheirDefaults) {
    ASSERT_EQ(Read("T\nX1 1 0 SRC\nX2 1 0 SRC TEXT: SOURCE=WAVE2\n"
                   ".SUBCKT SRC A B TEXT: SOURCE=WAVE1 PARAMS: R=1K\nR1 A B {R}\n.ENDS\n"),
              0)
        << FirstReport();
    // The calls are the first two parts; each holds the header's value in force for it.
    NetlistPart& x1 = circuit->parts[0];
    NetlistPart& x2 = circuit->parts[1];
    EXPECT_EQ(PartAttrByName(x1, "$.T SOURCE"), "WAVE1");
    EXPECT_EQ(PartAttrByName(x2, "$.T SOURCE"), "WAVE2");
    // The value the call gave stays with it only for an export, which writes it again.
    EXPECT_EQ(PartAttrByName(x2, "$XT SOURCE"), "");
    {
        const std::string text = "T\nX1 1 0 SRC\nX2 1 0 SRC TEXT: SOURCE=WAVE2\n"
                                 ".SUBCKT SRC A B TEXT: SOURCE=WAVE1 PARAMS: R=1K\nR1 A B {R}\n.ENDS\n";
        StringTextPage exportPage(services.title, text);
        NetlistCircuit exported(services, exportPage);
        exported.exporting = true;
        ASSERT_EQ(ReadTextCircuit(exported), 0) << FirstReport();
        EXPECT_EQ(PartAttrByName(exported.parts[1], "$XT SOURCE"), "WAVE2");
        EXPECT_EQ(PartAttrByName(exported.parts[1], "$.T SOURCE"), "WAVE2");
    }
    // The text parameter is a symbol of each call's scope.
    std::string s2, s3;
    ASSERT_EQ(SubstituteDefines(circuit->tables, s2, 2, "{SOURCE}", false), 0);
    ASSERT_EQ(SubstituteDefines(circuit->tables, s3, 3, "{SOURCE}", false), 0);
    EXPECT_EQ(s2, "{WAVE1}");
    EXPECT_EQ(s3, "{WAVE2}");
    // A text section the header does not declare is refused like a parameter.
    EXPECT_EQ(Read("T\nX1 1 0 SRC TEXT: OTHER=A\n.SUBCKT SRC A B TEXT: SOURCE=W\nR1 A B 1\n.ENDS\n"), kMsgReported);
    EXPECT_EQ(FirstReport(), 10930);
}

TEST_F(SubcktTest, DigitalKeywordValuesTakeTheCallsHeaderParameters) {
    ASSERT_EQ(Read("T\nX1 1 2 3 NAND2\nX2 1 2 4 NAND2 PARAMS: MNTYMXDLY=3\n"
                   "U9 NAND(2) $G_DPWR $G_DGND 1 2 5 D0_GATE IO_STD MNTYMXDLY={MNTYMXDLY}\n"
                   ".SUBCKT NAND2 A B Y PARAMS: MNTYMXDLY=0 IO_LEVEL=1\n"
                   "U1 NAND(2) $G_DPWR $G_DGND A B Y D0_GATE IO_STD MNTYMXDLY={MNTYMXDLY}"
                   " IO_LEVEL={ IO_LEVEL * 2 }\n.ENDS\n"),
              0)
        << FirstReport();
    // The header default, the call's override, and outside a body the name as written.
    EXPECT_EQ(PartAttr(*ScopedPart(2, "U1"), ATTR_MNTYMXDLY), "(0)");
    EXPECT_EQ(PartAttr(*ScopedPart(3, "U1"), ATTR_MNTYMXDLY), "(3)");
    // Names that are tokens of their own are replaced; the group keeps its other tokens.
    EXPECT_EQ(PartAttr(*ScopedPart(3, "U1"), ATTR_IO_LEVEL), "(1*2)");
    EXPECT_EQ(Attr("U9", ATTR_MNTYMXDLY), "(MNTYMXDLY)");
}

TEST_F(SubcktTest, ACallNamingAFileFindsTheDefinitionThere) {
    // A subcircuit part whose FILE names a library file (as a schematic's part does): the
    // calling text lacks the definition, the named file holds it.
    Write("parts.lib", "* parts\n.SUBCKT LOAD A B\nR1 A B 2K\n.ENDS\n");
    page = std::make_unique<StringTextPage>(services.title, "T\nX1 1 0 LOAD\nV1 1 0 1\n");
    circuit = std::make_unique<NetlistCircuit>(services, *page);
    ASSERT_EQ(BeginNetlistRead(*circuit), 0);
    ASSERT_EQ(ReadSpiceNetlist(*circuit), 0);
    circuit->parts[0].object.SetAttr(ATTR_FILE, Path("parts.lib"));
    EXPECT_EQ(ExpandSubcktCalls(*circuit), 0) << FirstReport();
    EndNetlistRead(*circuit);
    const NetlistPart* r1 = ScopedPart(2, "R1");
    ASSERT_NE(r1, nullptr);
    EXPECT_EQ(PartAttr(*r1, ATTR_VALUE), "2K");
    EXPECT_EQ(circuit->tables.scopes[2].filePath, Path("parts.lib"));
}

// Inside a body the header's node names stay node names in value texts, even where the
// global include defines the same names; a name the header does not hold takes its define.
TEST_F(SubcktTest, HeaderNodesAreNotReplacedByGlobalDefines) {
    Write("OMBR.INC", ".DEFINE ZED 7\n.DEFINE ALPHA 8\n.DEFINE MID 9\n.DEFINE FAR 9\n");
    ASSERT_EQ(Read("T\nX1 1 2 3 0 DIV\n"
                   ".SUBCKT DIV ZED ALPHA MID B\nR1 ZED ALPHA 1K\nR2 MID B 1K\n.ENDS\n"),
              0)
        << FirstReport();
    EXPECT_EQ(ScopedPart(2, "R1")->pinNodes[0], Node("1"));
    EXPECT_EQ(ScopedPart(2, "R1")->pinNodes[1], Node("2"));
    EXPECT_EQ(ScopedPart(2, "R2")->pinNodes[0], Node("3"));
    std::string inBody, outside;
    ASSERT_EQ(SubstituteDefines(circuit->tables, inBody, 2, "{ZED+ALPHA*MID+B*FAR}", false), 0);
    ASSERT_EQ(SubstituteDefines(circuit->tables, outside, 1, "{ZED+ALPHA*MID}", false), 0);
    EXPECT_EQ(inBody, "{ZED+ALPHA*MID+B*9}");
    EXPECT_EQ(outside, "{7+8*9}");
}

TEST_F(SubcktTest, OptionalNodesAndGlobalNames) {
    const std::string defs =
        ".SUBCKT GATE IN OUT OPTIONAL: DPWR=$G_DPWR\nR1 IN OUT 1K\nR2 OUT DPWR 10K\nR3 OUT $G_X 1\n.ENDS\n";
    ASSERT_EQ(Read("T\nX1 1 2 GATE\nX2 3 4 9 GATE\nR9 $G_DPWR 0 1\nR8 $G_X 0 1\n" + defs), 0) << FirstReport();
    // Without the extra node DPWR is the global node; with it, the caller's node.
    EXPECT_EQ(ScopedPart(2, "R2")->pinNodes[1], Node("$G_DPWR"));
    EXPECT_EQ(ScopedPart(3, "R2")->pinNodes[1], Node("9"));
    // "$G_" names are one node in every scope.
    EXPECT_EQ(ScopedPart(2, "R3")->pinNodes[1], Part("R8")->pinNodes[0]);
    EXPECT_EQ(ScopedPart(3, "R3")->pinNodes[1], Part("R8")->pinNodes[0]);
}

TEST_F(SubcktTest, NestedDefinitionsAndCallsFromBodies) {
    ASSERT_EQ(Read("T\nX1 1 0 OUTER\n"
                   ".SUBCKT OUTER A B\nX5 A N INNER\nX6 N B INNER\n"
                   ".SUBCKT INNER P Q\nR1 P Q 1K\n.ENDS INNER\n.ENDS OUTER\n"),
              0)
        << FirstReport();
    // X1, X5, X6 and two inner resistors.
    EXPECT_EQ(circuit->parts.size(), 5u);
    EXPECT_EQ(circuit->tables.scopes[3].scopeName, "X1.X5");
    const NetlistPart* r5 = ScopedPart(3, "R1");
    const NetlistPart* r6 = ScopedPart(4, "R1");
    ASSERT_NE(r5, nullptr);
    ASSERT_NE(r6, nullptr);
    EXPECT_EQ(r5->pinNodes[0], Node("1"));
    EXPECT_EQ(r5->pinNodes[1], r6->pinNodes[0]);
    EXPECT_EQ(r6->pinNodes[1], 0);
    EXPECT_EQ(circuit->analogNodeCount, 2);
}

TEST_F(SubcktTest, LaterCallsOfOneDefinitionKeepTheirOwnValuesAndLines) {
    // The first call finds the definition, the second reads its range, the later ones
    // reuse that read: each call still takes its own parameters, nodes and model.
    ASSERT_EQ(Read("T\nX1 1 0 AMP\nX2 2 0 AMP PARAMS: RA=2K\nX3 3 0 AMP PARAMS: RA=3K ISV=3E-14\n"
                   "X4 4 0 AMP PARAMS: ISV=4E-14\n"
                   ".SUBCKT AMP A B PARAMS: RA=1K ISV=1E-14\nR1 A M {RA}\n+ ; continued\n"
                   "D1 M B DX\n.MODEL DX D(IS={ISV} CJO=1P)\n.ENDS\n"),
              0)
        << FirstReport();
    const char* ra[] = {"{1K}", "{2K}", "{3K}", "{1K}"};
    const char* is[] = {"{1E-14}", "{1E-14}", "{3E-14}", "{4E-14}"};
    int models = 0;
    for (int k = 0; k < 4; ++k) {
        const int scope = 2 + k;
        SCOPED_TRACE(scope);
        std::string value;
        ASSERT_EQ(SubstituteDefines(circuit->tables, value, scope, "{RA}", false), 0);
        EXPECT_EQ(value, ra[k]);
        ASSERT_EQ(SubstituteDefines(circuit->tables, value, scope, "{ISV}", false), 0);
        EXPECT_EQ(value, is[k]);
        const NetlistPart* r1 = ScopedPart(scope, "R1");
        const NetlistPart* d1 = ScopedPart(scope, "D1");
        ASSERT_NE(r1, nullptr);
        ASSERT_NE(d1, nullptr);
        EXPECT_EQ(r1->pinNodes[0], Node(std::to_string(k + 1)));
        EXPECT_EQ(r1->pinNodes[1], d1->pinNodes[0]);
        EXPECT_EQ(d1->pinNodes[0], Node("M", scope));
        // Each call has its own statement, at the statement's line of the text.
        const int m = FindModelInScope(circuit->tables, kModelDiode, scope, "DX");
        ASSERT_GE(m, 0);
        EXPECT_EQ(circuit->tables.models[m].scope, scope);
        EXPECT_EQ(circuit->tables.models[m].origin.line, 9);  // counted from 0
        EXPECT_EQ(circuit->tables.models[m].paramText, "IS={ISV} CJO=1P ");
        ++models;
    }
    EXPECT_EQ(models, 4);
}

TEST_F(SubcktTest, DefinitionInAnIncludeFileAndPolarityInBodies) {
    Write("amp.inc", ".SUBCKT PAIR C B E\nQ1 C B E QP\n.MODEL QP PNP\n.ENDS\n");
    ASSERT_EQ(Read("T\n.INC amp.inc\nX1 1 2 0 PAIR\n"), 0) << FirstReport();
    const NetlistPart* q = ScopedPart(2, "Q1");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->type, CT_PNP);
    EXPECT_EQ(circuit->tables.scopes[2].filePath, Path("amp.inc"));
}

// A file a statement names is the one spelt as the deck writes it, though the reader
// upper-cases its lines and a file of the other case is there too.
TEST_F(SubcktTest, NamedFilesAreTheOnesSpeltAsWritten) {
    const std::string pair = ".SUBCKT PAIR C B E\nQ1 C B E QP\n.MODEL QP PNP\n.ENDS\n";
    const std::string decoy = ".SUBCKT PAIR C B E\nQ1 C B E QP\n.MODEL QP NPN\n.ENDS\n";
    struct Case {
        const char* statement;
        const char* file;
        const char* other;
        std::string text;
    };
    const Case cases[] = {
        {".INC amp.inc", "amp.inc", "AMP.INC", pair},
        {".INCLUDE \"Amp.Inc\"", "Amp.Inc", "AMP.INC", pair},
        {".LIB 'corners.lib' TT", "corners.lib", "CORNERS.LIB", ".LIB TT\n" + pair + ".ENDL TT\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.statement);
        Write(k.file, k.text);
        Write(k.other, k.text.substr(0, k.text.find(".SUBCKT")) + decoy + (k.text[1] == 'L' ? ".ENDL TT\n" : ""));
        ASSERT_EQ(Read(std::string("T\n") + k.statement + "\nX1 1 2 0 PAIR\n"), 0) << FirstReport();
        const NetlistPart* q = ScopedPart(2, "Q1");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->type, CT_PNP);
        EXPECT_EQ(circuit->tables.scopes[2].filePath, Path(k.file));
        std::filesystem::remove(Path(k.file));
        std::filesystem::remove(Path(k.other));
    }
}

TEST_F(SubcktTest, NodeTableRules) {
    ASSERT_EQ(Read("T\nR1 [A] 0 1\nR2 A 0 1\nU3 BUF $G_DPWR $G_DGND $D_NC X DLY IO\n"
                   "U4 BUF $G_DPWR $G_DGND $D_NC Y DLY IO\n"),
              0);
    // A bracketed name is the same node; every "$D_NC" is a node of its own.
    EXPECT_EQ(Part("R1")->pinNodes[0], Part("R2")->pinNodes[0]);
    EXPECT_NE(Part("U3")->pinNodes[0], Part("U4")->pinNodes[0]);
    EXPECT_EQ(circuit->analogNodeCount, 1);
    // Names with characters outside the trie's set are still found again.
    ASSERT_EQ(Read("T\nR1 OUT<1> 0 1\nR2 OUT<1> 0 2\n"), 0);
    EXPECT_EQ(Part("R1")->pinNodes[0], Part("R2")->pinNodes[0]);

    // Analog and digital nodes are numbered from 1 each, in table order, and the digital
    // constant nodes keep their numbers.
    ASSERT_EQ(Read("T\nU1 AND(2) $G_DPWR $G_DGND $D_HI A Y DLY IO\nR2 B 0 1\n"
                   "U2 BUF $G_DPWR $G_DGND $D_LO Z DLY IO\n"),
              0)
        << FirstReport();
    EXPECT_EQ(circuit->digitalNodeCount, 5);
    EXPECT_EQ(circuit->analogNodeCount, 1);
    EXPECT_EQ(Part("U1")->pinNodes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Part("U2")->pinNodes, (std::vector<int>{4, 5}));
    EXPECT_EQ(Part("R2")->pinNodes[0], 1);
    EXPECT_EQ(circuit->digitalHighNode, 1);
    EXPECT_EQ(circuit->digitalLowNode, 4);
    EXPECT_EQ(circuit->digitalUnknownNode, 0);
}

TEST_F(SubcktTest, InitialConditionsResolve) {
    ASSERT_EQ(Read("T\nR1 1 0 1\nL1 1 2 1M\nR2 2 0 1\n.IC V(1)=2 I(L1)=1M\n.NODESET V(1)=5 V(2)=1\n.IC V(1)=3\n"), 0);
    ASSERT_EQ(ResolveInitialConditions(*circuit), 0) << FirstReport();
    const auto& ics = circuit->initialConditions;
    ASSERT_EQ(ics.size(), 3u);
    EXPECT_EQ(ics[0].letter, 'V');
    EXPECT_DOUBLE_EQ(ics[0].value, 3);  // the second .IC replaced the first; the node set did not
    EXPECT_EQ(ics[0].kind, 1);
    EXPECT_EQ(ics[1].letter, 'I');
    EXPECT_DOUBLE_EQ(ics[1].value, 1e-3);
    EXPECT_EQ(ics[2].node1, Node("2"));
    EXPECT_EQ(ics[2].kind, 2);
    EXPECT_TRUE(circuit->nodeSetsPresent);

    // A capacitor's IC= adds its own entry without any .IC statement.
    ASSERT_EQ(Read("T\nC1 1 2 1U IC=2\nL1 2 0 1M IC=5M\nR1 1 0 1\n"), 0);
    ASSERT_EQ(ResolveInitialConditions(*circuit), 0);
    ASSERT_EQ(circuit->initialConditions.size(), 2u);
    EXPECT_EQ(circuit->initialConditions[0].letter, 'V');
    EXPECT_DOUBLE_EQ(circuit->initialConditions[0].value, 2);
    EXPECT_EQ(circuit->initialConditions[0].node2, Node("2"));
    EXPECT_EQ(circuit->initialConditions[0].kind, 0);
    EXPECT_EQ(circuit->initialConditions[1].letter, 'I');
    EXPECT_DOUBLE_EQ(circuit->initialConditions[1].value, 5e-3);
    EXPECT_TRUE(circuit->initialConditionsPresent);

    struct Case {
        const char* statement;
        int id;
    } bad[] = {{".IC V(9)=1", 10924}, {".IC I(R1)=1", 10926}, {".IC V(1)=X", 10927},
               {".IC V 1", 11900},    {".IC V(1)=1 JUNK", 11903}, {".IC D(1)=Q", 10925}};
    for (const Case& c : bad) {
        ASSERT_EQ(Read(std::string("T\nR1 1 0 1\n") + c.statement + "\n"), 0);
        EXPECT_EQ(ResolveInitialConditions(*circuit), kMsgReported) << c.statement;
        EXPECT_EQ(FirstReport(), c.id) << c.statement;
    }
}

// Each call's scope is titled by its definition's name: calls of two
// definitions in turn, and one from the other's body, each keep their own.
TEST_F(SubcktTest, EachCallsScopeIsTitledByItsOwnDefinition) {
    ASSERT_EQ(Read("T\nX1 1 0 AMP\nX2 2 0 BUF\nX3 3 0 AMP\nX4 4 0 BUF\nX5 5 0 AMP\n"
                   ".SUBCKT AMP A B\nR1 A B 1K\n.ENDS\n.SUBCKT BUF A B\nXA A B AMP\n.ENDS\n"),
              0)
        << FirstReport();
    const std::map<std::string, std::string> titles = {{"X1", "AMP"}, {"X2", "BUF"},    {"X3", "AMP"},
                                                       {"X4", "BUF"}, {"X5", "AMP"},    {"X2.XA", "AMP"},
                                                       {"X4.XA", "AMP"}};
    const auto& scopes = circuit->tables.scopes;
    ASSERT_EQ(scopes.size(), 2 + titles.size());
    for (size_t s = 2; s < scopes.size(); ++s) {
        SCOPED_TRACE(scopes[s].scopeName);
        ASSERT_TRUE(titles.count(scopes[s].scopeName));
        EXPECT_EQ(scopes[s].title, titles.at(scopes[s].scopeName));
        EXPECT_EQ(circuit->scopeInfo[s].subcktName.view(), titles.at(scopes[s].scopeName));
    }
}

TEST(NameTries, SharedPathsAndRules) {
    NameTrie trie;
    trie.Insert("R1", 1);
    trie.Insert("R10", 10);
    EXPECT_EQ(trie.Lookup("R1"), 1);
    EXPECT_EQ(trie.Lookup("R10"), 10);
    EXPECT_EQ(trie.Lookup("R"), -1);
    EXPECT_EQ(trie.Lookup("r1"), -1);  // callers upper-case names first
    EXPECT_EQ(trie.Lookup("R 1"), -1);
    EXPECT_EQ(trie.InnerNodeCount(), 2);
    trie.Clear();
    EXPECT_EQ(trie.Lookup("R1"), -1);
    EXPECT_EQ(trie.InnerNodeCount(), 0);

    // Numbered names branch ten ways a character: the wide nodes find every name, a
    // second insert replaces and InsertIfAbsent keeps the first value.
    for (int i = 1; i <= 2000; ++i) trie.Insert("R" + std::to_string(i), i);
    for (int i = 1; i <= 2000; ++i) trie.InsertIfAbsent("R" + std::to_string(i), -i);
    trie.Insert("R_X", 7);
    trie.InsertIfAbsent("R$", 8);
    trie.Insert("R1", 11);
    int found = 0;
    for (int i = 2; i <= 2000; ++i) found += trie.Lookup("R" + std::to_string(i)) == i;
    EXPECT_EQ(found, 1999);
    EXPECT_EQ(trie.Lookup("R1"), 11);
    EXPECT_EQ(trie.Lookup("R_X"), 7);
    EXPECT_EQ(trie.Lookup("R$"), 8);
    EXPECT_EQ(trie.Lookup("R2001"), -1);
    EXPECT_EQ(trie.Lookup("R0"), -1);
    EXPECT_EQ(trie.Lookup("R20000"), -1);
    trie.Clear();
    EXPECT_EQ(trie.Lookup("R5"), -1);

    // A scope's prefix walked once: the names continued from its node are the names the
    // whole walk finds, also after its node came to branch wide and more names were added.
    EXPECT_EQ(trie.Walk(0, "X1.X2."), -1);
    const int scope = trie.Extend(0, "X1.X2.");
    ASSERT_GE(scope, 0);
    EXPECT_EQ(trie.Walk(0, "X1.X2."), scope);
    EXPECT_EQ(trie.Walk(0, "X1 X2."), -1);
    EXPECT_EQ(trie.Extend(0, "X1.X'"), -1);
    for (int i = 0; i < 20; ++i) trie.InsertFrom(scope, "N" + std::to_string(i), i);
    trie.Insert("X1.X2.M", 100);
    trie.Insert("X1.Y", 101);
    EXPECT_EQ(trie.Walk(0, "X1.X2."), scope);
    EXPECT_EQ(trie.LookupFrom(scope, "M"), 100);
    EXPECT_EQ(trie.Lookup("X1.X2.N7"), 7);
    EXPECT_EQ(trie.LookupFrom(scope, "N19"), 19);
    EXPECT_EQ(trie.LookupFrom(scope, "N"), -1);
    EXPECT_EQ(trie.LookupFrom(scope, "Y"), -1);
    EXPECT_EQ(trie.LookupFrom(trie.Walk(0, "X1."), "Y"), 101);
    trie.Clear();

    EXPECT_EQ(HasIllegalNameChar("R$1+", false), 0);
    EXPECT_EQ(HasIllegalNameChar("R.1", false), 1);
    EXPECT_EQ(HasIllegalNameChar("R.1", true), 0);
    EXPECT_EQ(HasIllegalNameChar("", false), 1);
    EXPECT_EQ(IsIllegalIdentifier("_A1"), 0);
    EXPECT_EQ(IsIllegalIdentifier("1A"), 1);
    EXPECT_EQ(IsIllegalIdentifier("A-1"), 1);
}

// Node names kept end to end: every name reads back as written while later ones fill
// blocks, a name longer than a block included, and a clear forgets them all.
TEST(NodeNameStore, NamesReadBackAcrossBlocks) {
    NodeNameStore store;
    const std::string longName(40000, 'N');
    const std::string withZero("A\0B", 3);
    struct Case {
        std::string name;
        KeptName kept;
    };
    std::vector<Case> cases = {{"0", {}}, {"", {}}, {withZero, {}}, {longName, {}}};
    for (int i = 0; i < 3000; ++i) cases.push_back({"XTOP.X" + std::to_string(i) + ".X3.X7.N" + std::to_string(i % 4), {}});
    cases.push_back({"$D_HI", {}});
    for (Case& c : cases) c.kept = store.Keep(c.name);
    for (const Case& c : cases) {
        EXPECT_EQ(c.kept.size(), c.name.size()) << c.name.substr(0, 40);
        EXPECT_EQ(c.kept.str(), c.name);
        EXPECT_TRUE(c.kept == c.name);
        EXPECT_EQ(std::string(c.kept.c_str()), c.name.substr(0, c.name.find('\0')));
    }
    EXPECT_TRUE(cases[1].kept.empty());
    EXPECT_STREQ(cases[1].kept.c_str(), "");
    EXPECT_FALSE(cases[0].kept == "00");
    store.Clear();
    EXPECT_EQ(store.Keep("R1").str(), "R1");
}

// A part's texts are substituted in the part's own scope; names carry the call's scope.
TEST_F(SubcktTest, PartTextsInThePartsScope) {
    ASSERT_EQ(Read("T\nX1 1 0 DIV\nX2 2 0 DIV PARAMS: RA=5K\nr9 1 0 1\n.FUNC SQ(X) {X*X}\n"
                   ".SUBCKT DIV A B PARAMS: RA=1K\nR1 A B {RA}\n.ENDS DIV\n"),
              0)
        << FirstReport();
    const NetlistPart* inner = ScopedPart(3, "R1");
    ASSERT_NE(inner, nullptr);
    int error = -1;
    EXPECT_EQ(GetPartTextExpanded(circuit->tables, *inner, ATTR_VALUE, &error), "{ 5K }");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(GetPartText(*circuit, *ScopedPart(2, "R1"), ATTR_VALUE, &error), "{ 1K }");
    EXPECT_EQ(GetPartText(*circuit, *inner, ATTR_MODEL, &error), "");  // no such attribute
    EXPECT_EQ(error, 0);
    EXPECT_EQ(GetScopedPartName(circuit->tables, *inner), "X2.R1");
    const NetlistPart* outer = ScopedPart(1, "R9");
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(GetScopedPartName(circuit->tables, *outer), "R9");
    NetlistPart bad = *outer;
    bad.object.SetAttr(ATTR_PART, "r9a");
    EXPECT_EQ(GetPartNameUpper(bad), "R9A");
    // A substitution that fails is returned, reported once.
    bad.object.SetAttr(ATTR_VALUE, "{SQ(3,4)}");
    reports.reports.clear();
    GetPartText(*circuit, bad, ATTR_VALUE, &error);
    EXPECT_EQ(error, kMsgReported);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].id, 10884);
    bad.object.attrs.clear();
    EXPECT_EQ(GetScopedPartName(circuit->tables, bad), "");
}

TEST_F(SubcktTest, PartsFoundByScopedName) {
    ASSERT_EQ(Read("T\nR1 1 0 1\nX1 1 0 S\n.SUBCKT S A B\nR1 A B 2\n.ENDS\n"), 0);
    // Before the trie is filled the object list is walked.
    EXPECT_EQ(FindPartByName(*circuit, "r1", 1), 0);
    const int inner = FindPartByName(*circuit, "X1.R1", -1);
    ASSERT_GE(inner, 0);
    EXPECT_EQ(circuit->parts[inner].scope, 2);
    InsertPartNames(*circuit);
    EXPECT_EQ(FindPartByName(*circuit, "R1", 2), inner);
    EXPECT_EQ(FindPartByName(*circuit, "X1.R1", -1), inner);
    EXPECT_EQ(FindPartByName(*circuit, "R7", 1), -1);
}

}  // namespace

namespace {

TEST_F(SubcktTest, PartNameChecks) {
    ASSERT_EQ(Read("T\nR1 1 0 1\n1R 1 0 2\n"), kMsgReported);  // a card must begin with a letter
    ASSERT_EQ(Read("T\nR1 1 0 1\nR2 1 0 2\n"), 0);
    InsertPartNames(*circuit);
    const struct {
        const char* name;
        int flags;
        int part;
        int result;
        int id;
    } cases[] = {
        {"R1", 0x1A2, 1, 1, 10898},     // duplicate of a part
        {"R1", 0x28, -1, 0, 0},         // no duplicate check
        {"R9", 0x1A2, 1, 0, 0},         // good
        {"1R", 0x1A2, 1, 1, 10900},     // a netlist part lies on no page: no question
        {"R.1", 0x28, -1, 1, 10897},
        {"R.1", 0x68, -1, 0, 0},        // '.' allowed
        {"PI", 0x28, -1, 1, 10889},     // reserved, not the duplicate message
        {"R1", 0x2A, -1, 1, 10896},     // duplicate of a text line's name
        {"R$1+", 0x08, -1, 0, 0},
        {"A B", 0x08, -1, 1, 0},        // silent without 0x20
    };
    for (const auto& c : cases) {
        reports.reports.clear();
        bool rename = false;
        EXPECT_EQ(CheckPartName(*circuit, c.name, 1, c.flags, c.part, true, &rename) != 0, c.result != 0)
            << c.name << " " << c.flags;
        EXPECT_EQ(FirstReport(), c.id) << c.name << " " << c.flags;
        EXPECT_FALSE(rename);
    }
    // A drawn part, messages shown as boxes: a caller that cannot rename gets the plain
    // report, never a question whose Yes would do nothing; one that can is asked.
    struct Boxes : ReportContext {
        std::vector<int> ids;
        int ShowReportDialog(ReportDelivery& report) override {
            ids.push_back(report.id);
            return kButtonYes;
        }
    } boxes;
    SetBatchLogSink(nullptr);
    SetReportContext(&boxes);
    circuit->parts[1].object.page = 0;
    bool rename = false;
    EXPECT_NE(CheckPartName(*circuit, "1R", 1, 0x1A2, 1, true, nullptr), 0);
    EXPECT_NE(CheckPartName(*circuit, "1R", 1, 0x1A2, 1, true, &rename), 0);
    SetReportContext(nullptr);
    SetBatchLogSink(&reports);
    EXPECT_EQ(boxes.ids, (std::vector<int>{10900, 10899}));
    EXPECT_TRUE(rename);
}

}  // namespace

namespace {

TEST_F(SubcktTest, PolarityFromALibraryModel) {
    Write("BJT.LIB", ".MODEL QLIB PNP(BF=50)\n.MODEL MLIB PMOS(VTO=-1)\n");
    ASSERT_EQ(Read("T\n.LIB BJT.LIB\nQ1 1 2 3 QLIB\nM1 1 2 3 3 MLIB\nQ2 1 2 3 4 QLIB\n"), 0) << FirstReport();
    EXPECT_EQ(Part("Q1")->type, CT_PNP);
    EXPECT_EQ(Part("M1")->type, CT_PMOS);
    EXPECT_EQ(Part("Q2")->type, CT_PNP4);
    EXPECT_EQ(circuit->tables.models.size(), 2u);
}

}  // namespace

// Once the trie is let go, names are found by walking the entries, and after a run of
// look-ups by the trie built again: each way finds what the first trie found.
TEST_F(SubcktTest, NodeLookupsAfterTheTrieIsLetGo) {
    ASSERT_EQ(Read("T\n.SUBCKT CELL IN OUT\nR1 IN M 1k\nR2 M OUT 1k\n.ENDS\n"
                   "X1 A B CELL\nX2 B C CELL\nR3 C 0 1k\nR4 OUT<1> 0 1\n"),
              0)
        << FirstReport();
    const char* names[] = {"A", "b", "[C]", "0", "X1.M", "X2.M", "OUT<1>", "X3.M", "MISSING", "X1"};
    std::vector<int> before;
    for (const char* n : names) before.push_back(FindNodeIndexByName(*circuit, n, 1));
    EXPECT_GE(before[4], 0);
    EXPECT_NE(before[4], before[5]);
    EXPECT_EQ(before[7], -1);
    EXPECT_EQ(before[9], -1);  // a call's name is no node of its own
    circuit->nodes.DropTrie();
    // Three rounds: more look-ups than the walk takes, so the last ones use a new trie.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(FindNodeIndexByName(*circuit, names[i], 1), before[i]) << names[i] << " round " << round;
    EXPECT_FALSE(circuit->nodes.trieDropped);
    // A node made while the trie is let go is found again.
    circuit->nodes.DropTrie();
    int entry = -1;
    ASSERT_EQ(ResolveNodeName(*circuit, "NEW1", &entry, 1, -1, false, false), 0);
    EXPECT_EQ(FindNodeIndexByName(*circuit, "NEW1", 1), entry);
    EXPECT_EQ(FindNodeIndexByName(*circuit, "X2.M", 1), before[5]);
}
