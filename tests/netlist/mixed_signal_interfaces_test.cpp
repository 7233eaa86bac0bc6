// Mixed nodes of a text circuit: digital pins moved to "$ATOD"/"$DTOA" nodes and joined to
// the analog node by the interface subcircuits of the part's I/O model.

#include <tuple>
#include <vector>

#include "libraries/component_types.h"
#include "netlist/mixed_signal_interfaces.h"
#include "text_circuit_fixture.h"

using namespace ob7;

namespace {

// Appended to the decks below. IO_STD names a different A-to-D subcircuit for levels 1, 2 and 3,
// so the name of the call shows which level was used; a D-to-A subcircuit is given for level 2
// alone. INLD and OUTLD differ so that the tests can tell which one became CAPACITANCE.
const char* kModels =
    ".MODEL DLY UGATE\n"
    ".MODEL IO_STD UIO (INLD=2p OUTLD=3p DRVH=96.4 DRVL=104 ATOD2=\"ATOD_STD\" DTOA2=\"DTOA_STD\"\n"
    "+ ATOD1=\"ATOD_L1\" ATOD3=\"ATOD_L3\" DIGPOWER=\"DIGIFPWR\")\n"
    ".SUBCKT ATOD_STD A D DPWR DGND PARAMS: CAPACITANCE=0 DRVH=0 DRVL=0\n"
    "C1 A DGND {CAPACITANCE}\n"
    ".ENDS\n"
    ".SUBCKT ATOD_L1 A D DPWR DGND PARAMS: CAPACITANCE=0 DRVH=0 DRVL=0\n"
    "C1 A DGND {CAPACITANCE}\n"
    ".ENDS\n"
    ".SUBCKT ATOD_L3 A D DPWR DGND PARAMS: CAPACITANCE=0 DRVH=0 DRVL=0\n"
    "C1 A DGND {CAPACITANCE}\n"
    ".ENDS\n"
    ".SUBCKT DTOA_STD D A DPWR DGND PARAMS: CAPACITANCE=0 DRVH=0 DRVL=0\n"
    "R1 A DGND {DRVH}\n"
    ".ENDS\n"
    ".SUBCKT DIGIFPWR GND\n"
    "R1 GND 0 1\n"
    ".ENDS\n";

class MixedSignalTest : public TextCircuitTest {
protected:
    // Returns the calls of one subcircuit in the order of circuit->parts. The pointers go into
    // that vector and are good only while the circuit and its parts stay as they are.
    std::vector<const NetlistPart*> Calls(const std::string& name) const {
        std::vector<const NetlistPart*> out;
        for (const NetlistPart& p : circuit->parts)
            if (p.type == CT_SUBCKT && PartAttr(p, ATTR_NAME) == name) out.push_back(&p);
        return out;
    }
    // Returns the node's number, -1 if the first entry of that name is analog, or -2 if there is
    // none. The tests' "greater than 0" checks therefore also reject a node of the wrong kind.
    int DigitalNode(const std::string& name) {
        for (const NodeEntry& e : circuit->nodes.entries)
            if (e.name == name) return e.kind == 1 ? e.number : -1;
        return -2;
    }
    // The counterpart for kind 0, with the same -1 and -2.
    int AnalogNode(const std::string& name) {
        for (const NodeEntry& e : circuit->nodes.entries)
            if (e.name == name) return e.kind == 0 ? e.number : -1;
        return -2;
    }
};

// Calls that write the same pins share a definition, whose pins take their nodes' kinds:
// a call whose nodes are of other kinds has a definition of its own.
TEST_F(MixedSignalTest, CallsOfOnePinListKeepTheirOwnPinKinds) {
    // Both wrappers contain the same line "XL N LEAF". In DIGWRAP N meets only digital pins, while
    // in ANAWRAP the resistor R1 makes it analog.
    const std::string deck = std::string("T\nXD 0 DIGWRAP\nXA1 0 ANAWRAP\nXA2 0 ANAWRAP\n"
                                         ".SUBCKT DIGWRAP G\nU1 BUF $G_DPWR $G_DGND P N DLY IO_STD\nXL N LEAF\n.ENDS\n"
                                         ".SUBCKT ANAWRAP G\nR1 N G 1K\nXL N LEAF\n.ENDS\n"
                                         ".SUBCKT LEAF A\n.ENDS\n") +
                             kModels;
    ASSERT_EQ(Read(deck), 0) << FirstReport();
    const auto leaves = Calls("LEAF");
    ASSERT_EQ(leaves.size(), 3u);  // XD.XL, XA1.XL, XA2.XL in the order of their calls
    const ComponentDef* digital = leaves[0]->object.def;
    const ComponentDef* analog = leaves[1]->object.def;
    ASSERT_NE(digital, nullptr);
    ASSERT_NE(analog, nullptr);
    EXPECT_NE(digital, analog);
    // The two analog calls agree in pins and kinds, so they share one definition.
    EXPECT_EQ(leaves[2]->object.def, analog);
    EXPECT_EQ(GetPinKind(*digital, 0), 'd');
    EXPECT_EQ(GetPinKind(*analog, 0), 'a');
    // The pin is named after the node written in the call, N, not after LEAF's own pin A.
    EXPECT_EQ(GetPinName(*digital, 0), "N");
    EXPECT_EQ(GetPinName(*analog, 0), "N");
}

TEST_F(MixedSignalTest, GateBetweenAnalogNodesGetsBothInterfaces) {
    // IN and OUT each carry a resistor and a gate pin, so both need an interface; OUT2 carries
    // only a gate pin and needs none.
    const std::string deck = std::string("T\nV1 IN 0 5\nR1 IN 0 1K\n"
                                         "U1 INV $G_DPWR $G_DGND IN OUT DLY IO_STD\n"
                                         "U2 BUF $G_DPWR $G_DGND IN OUT2 DLY IO_STD\n"
                                         "R2 OUT 0 1K\n") +
                             kModels;
    ASSERT_EQ(Read(deck), 0) << FirstReport();
    // Both gate inputs share one new digital node and one A-to-D call.
    const int in = AnalogNode("IN"), inD = DigitalNode("IN$ATOD"), out = AnalogNode("OUT"),
              outD = DigitalNode("OUT$DTOA");
    ASSERT_GT(in, 0);
    ASSERT_GT(inD, 0);
    ASSERT_GT(out, 0);
    ASSERT_GT(outD, 0);
    // pinNodes holds the signal pins alone; the supply nodes $G_DPWR and $G_DGND are not in it.
    EXPECT_EQ(Part("U1")->pinNodes, (std::vector<int>{inD, outD}));
    EXPECT_EQ(Part("U2")->pinNodes[0], inD);
    EXPECT_GT(DigitalNode("OUT2"), 0);  // digital only: no interface
    EXPECT_EQ(Calls("DTOA_STD").size() + Calls("ATOD_STD").size(), 2u);

    const auto atod = Calls("ATOD_STD");
    ASSERT_EQ(atod.size(), 1u);
    EXPECT_EQ(atod[0]->pinNodes[0], in);
    EXPECT_EQ(atod[0]->pinNodes[1], inD);
    // An input's load is INLD, 2p, written out as 2e-12; the drive values are passed on unchanged.
    EXPECT_EQ(PartAttr(*atod[0], ATTR_PARAMS), "CAPACITANCE=2e-12 DRVH=96.4 DRVL=104");
    EXPECT_EQ(PartAttr(*atod[0], ATTR_FILE), services.title);
    const auto dtoa = Calls("DTOA_STD");
    ASSERT_EQ(dtoa.size(), 1u);
    // The pin order follows the subcircuits: ATOD_STD begins with A D, DTOA_STD with D A.
    EXPECT_EQ(dtoa[0]->pinNodes[0], outD);
    EXPECT_EQ(dtoa[0]->pinNodes[1], out);
    // An output's load is OUTLD, so here 3p becomes 3e-12.
    EXPECT_EQ(PartAttr(*dtoa[0], ATTR_PARAMS), "CAPACITANCE=3e-12 DRVH=96.4 DRVL=104");
    // Power and ground of the calls are the part's supply nodes.
    EXPECT_EQ(atod[0]->pinNodes[2], FindNodeByName(*circuit, "$G_DPWR", 1));
    EXPECT_EQ(atod[0]->pinNodes[3], FindNodeByName(*circuit, "$G_DGND", 1));

    // The output part knows it drives a D-to-A interface; the input-only part does not.
    const PartAttrNode* isDtoA = const_cast<NetlistPart*>(Part("U1"))->object.FindAttrByName(" ISDTOA ");
    // The blanks around the name are part of it. The cast is needed because the look-up is called
    // on a part that the fixture hands out as const.
    ASSERT_NE(isDtoA, nullptr);
    EXPECT_EQ(isDtoA->value, "TRUE");
    EXPECT_EQ(const_cast<NetlistPart*>(Part("U2"))->object.FindAttrByName(" ISDTOA "), nullptr);

    // One supply call, and the interface bodies were expanded.
    const auto power = Calls("DIGIFPWR");
    ASSERT_EQ(power.size(), 1u);
    // The supply call's one pin is tied to the analog ground, node 0.
    EXPECT_EQ(power[0]->pinNodes[0], 0);
    // A scope number of 0 or more shows that the call's body was opened.
    EXPECT_GE(atod[0]->openedScope, 0);
    EXPECT_GE(power[0]->openedScope, 0);
}

// The part's IO_LEVEL, else the DIGIOLVL option of the main circuit (2 by default).
TEST_F(MixedSignalTest, IoLevelChoosesTheSubcircuit) {
    // Only the input meets an analog part, so no D-to-A subcircuit is needed for level 1, where
    // IO_STD names none.
    ASSERT_EQ(Read(std::string("T\nR1 IN 0 1K\nU1 BUF $G_DPWR $G_DGND IN OUT DLY IO_STD IO_LEVEL=1\n") + kModels), 0)
        << FirstReport();
    EXPECT_EQ(Calls("ATOD_L1").size(), 1u);
    EXPECT_TRUE(Calls("ATOD_STD").empty());

    // Takes the DIGIOLVL value into level and turns down other options. The 2 it starts with
    // stands when the deck has no such option.
    struct IoLevelOption : OptionTargets {
        int32_t level = 2;
        bool Find(const std::string& name, OptionTarget* target) override {
            if (name != "DIGIOLVL") return false;
            *target = {1, nullptr, &level};
            return true;
        }
    };
    const std::string deck = std::string("T\nR1 IN 0 1K\nU1 BUF $G_DPWR $G_DGND IN OUT DLY IO_STD\n") + kModels;
    for (const auto& [options, level, subckt] :
         std::vector<std::tuple<std::string, int, std::string>>{{"", 2, "ATOD_STD"},
                                                                {".OPTIONS DIGIOLVL=3\n", 3, "ATOD_L3"},
                                                                {".OPTIONS DIGIOLVL=1\n", 1, "ATOD_L1"}}) {
        // The option line goes at the very end of the deck, after the gate it governs, so the
        // level has to be settled once the whole deck is read. The circuit is built on the page,
        // so the page is made first.
        page = std::make_unique<StringTextPage>(services.title, deck + options);
        circuit = std::make_unique<NetlistCircuit>(services, *page);
        IoLevelOption targets;
        ASSERT_EQ(ReadTextCircuit(*circuit, &targets), 0) << options << FirstReport();
        EXPECT_EQ(targets.level, level);
        EXPECT_EQ(Calls(subckt).size(), 1u) << options;
    }
}

TEST_F(MixedSignalTest, PurelyDigitalDeckHasNoInterface) {
    // A and B join only gate pins, and naming the supply nodes does not by itself bring in an
    // interface or a supply call.
    ASSERT_EQ(Read(std::string("T\nU1 INV $G_DPWR $G_DGND A B DLY IO_STD\n"
                               "U2 INV $G_DPWR $G_DGND B A DLY IO_STD\n") +
                   kModels),
              0)
        << FirstReport();
    EXPECT_TRUE(Calls("ATOD_STD").empty());
    EXPECT_TRUE(Calls("DTOA_STD").empty());
    EXPECT_TRUE(Calls("DIGIFPWR").empty());
    EXPECT_EQ(Part("U1")->pinNodes, (std::vector<int>{DigitalNode("A"), DigitalNode("B")}));
}

TEST_F(MixedSignalTest, DigitalConstantOnAnalogNodeIsAnError) {
    // A resistor makes its nodes analog, which the constant $D_HI cannot be.
    EXPECT_NE(Read(std::string("T\nR1 $D_HI 0 1K\n") + kModels), 0);
    EXPECT_EQ(FirstReport(), 10912);
}

TEST_F(MixedSignalTest, MissingIoModelIsReported) {
    // DLY is defined here, so the missing NOSUCH is what the report is about.
    EXPECT_NE(Read("T\nR1 IN 0 1K\nU1 BUF $G_DPWR $G_DGND IN OUT DLY NOSUCH\n.MODEL DLY UGATE\n"), 0);
    EXPECT_EQ(FirstReport(), 10852);
}

// A key counts only with a separator before and after it; blank and ':' serve before it, blank and
// '=' after it. The start or end of the text does not serve as one, so " DRVH" and "DRVH=1" both
// give 0.
TEST(HasParamKey, NeedsSeparatorsOnBothSides) {
    EXPECT_EQ(HasParamKey("PARAMS: DRVH=1", "DRVH"), 1);
    EXPECT_EQ(HasParamKey(" CAPACITANCE ;", "CAPACITANCE"), 1);
    EXPECT_EQ(HasParamKey("PARAMS:DRVL=2", "DRVL"), 1);
    EXPECT_EQ(HasParamKey(" XDRVH=1", "DRVH"), 0);
    EXPECT_EQ(HasParamKey(" DRVHX=1", "DRVH"), 0);
    EXPECT_EQ(HasParamKey(" DRVH", "DRVH"), 0);
    EXPECT_EQ(HasParamKey("DRVH=1", "DRVH"), 0);
}

}  // namespace
