// Macro and subcircuit parts of schematic circuit files: drawn with the program's own
// document code, saved as circuit files and compiled and run as the program does (the
// batch, and the analysis object every window and the batch use). A macro compiles to
// the devices of its flattened copy and runs, digit for digit, as the same circuit
// written as a SPICE deck.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <sys/wait.h>

#include "analysis/text_circuit_analysis.h"
#include "analysis/user_source_run.h"
#include "schematic_drawing.h"
#include "shipped_libraries_fixture.h"
#include "app/startup_libraries.h"
#include "circuit/circuit_document.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "netlist/compiler/circuit_compiler.h"
#include "netlist/compiler/node_names.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/run_control.h"

namespace fs = std::filesystem;
using namespace ob7;
using namespace schematic_test;

namespace {

// A Macro or Subckt component the circuit carries itself: analog pins named in order,
// six grid steps apart on a row.
ComponentDef* CarryComponent(CircuitDocument& doc, const char* name, int type, std::vector<std::string> pins) {
    auto def = std::make_unique<ComponentDef>();
    def->name = name;
    def->type = type;
    SetPinCount(*def, static_cast<int>(pins.size()));
    for (size_t i = 0; i < pins.size(); ++i) {
        SetPinName(*def, static_cast<int>(i), 'a', pins[i]);
        def->pins[i].x = static_cast<int16_t>(6 * i);
        def->pins[i].y = 0;
    }
    doc.localDefinitions.push_back(std::move(def));
    return doc.localDefinitions.back().get();
}

// A placed macro of file `file` with pins (x, y) and (x + 6, y).
CircuitObject& PlaceMacro(CircuitDocument& doc, const char* file, int x, int y, const char* part,
                          const char* value, std::vector<std::string> pins = {"IN", "OUT"}) {
    CircuitObject& o = doc.AddPart(CarryComponent(doc, file, CT_MACRO, std::move(pins)), x, y);
    o.SetAttr(ATTR_PART, part);
    o.SetAttr(ATTR_FILE, file);
    if (value) o.SetAttr(ATTR_VALUE, value);
    return o;
}

// RCMAC: IN -RV- MID -RV- OUT -CV- ground; .PARAMETERS(RV, CV=1u).
void DrawRcMacro(CircuitDocument& doc) {
    Place(doc, "Resistor", 10, 10, "R1", "RV");   // (10,10) (16,10)
    Place(doc, "Resistor", 16, 10, "R2", "RV");   // (16,10) (22,10)
    Place(doc, "Capacitor", 22, 10, "C1", "CV");  // (22,10) (26,10)
    Place(doc, "Ground", 26, 10);
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("MID", 16, 10);
    doc.AddGridText("OUT", 22, 10);
    doc.AddGridText(".PARAMETERS(RV, CV=1u)", 10, 30);
}

// OUTER: A -[RCMAC Y1, RV=RO]- M -RO- B; .PARAMETERS(RO).
void DrawOuterMacro(CircuitDocument& doc) {
    PlaceMacro(doc, "RCMAC", 10, 10, "Y1", "RO");  // (10,10) (16,10)
    Place(doc, "Resistor", 16, 10, "R3", "RO");     // (16,10) (22,10)
    doc.AddGridText("A", 10, 10);
    doc.AddGridText("M", 16, 10);
    doc.AddGridText("B", 22, 10);
    doc.AddGridText(".PARAMETERS(RO)", 10, 30);
}

// REC: a macro whose drawing holds a part of itself.
void DrawRecursiveMacro(CircuitDocument& doc) {
    PlaceMacro(doc, "REC", 10, 10, "Z1", nullptr);
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("OUT", 16, 10);
}

// The source side every main circuit shares: V1 on IN, a 10k load RL on OUT at (x, 10).
void DrawSourceAndLoad(CircuitDocument& doc, int outX) {
    Place(doc, "Voltage Source", 10, 10, "V1", "PULSE(0 1 0 1u 1u 5m 10m)");  // (10,10) (10,16)
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    doc.AddGridText("IN", 10, 10);
    Place(doc, "Resistor", outX, 10, "RL", "10k");
    Place(doc, "Ground", outX + 6, 10);
    doc.AddGridText("OUT", outX, 10);
}

void DrawWithMacro(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 26);
    PlaceMacro(doc, "RCMAC", 20, 10, "X1", "1k");
}

// The macro's parts drawn in its place.
void DrawFlattened(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 32);
    Place(doc, "Resistor", 20, 10, "R1", "1k");
    Place(doc, "Resistor", 26, 10, "R2", "1k");
    Place(doc, "Capacitor", 32, 10, "C1", "1u");
    Place(doc, "Ground", 36, 10);
    doc.AddGridText("MID", 26, 10);
}

void DrawNested(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 26);
    PlaceMacro(doc, "OUTER", 20, 10, "X2", nullptr, {"A", "B"}).SetAttrByName("Param:RO", "500");
}

void DrawNestedFlattened(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 38);
    Place(doc, "Resistor", 20, 10, "R1", "500");
    Place(doc, "Resistor", 26, 10, "R2", "500");
    Place(doc, "Capacitor", 32, 10, "C1", "1u");
    Place(doc, "Ground", 36, 10);
    Place(doc, "Resistor", 32, 10, "R3", "500");
    doc.AddGridText("MID", 26, 10);
    doc.AddGridText("M", 32, 10);
}

// HIDR: a resistor from its pin IN to its hidden pin P, which meets the node named VCC
// wherever the macro is placed.
void DrawHiddenPinMacro(CircuitDocument& doc) {
    Place(doc, "Resistor", 10, 10, "R1", "1k");  // (10,10) (16,10)
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("P", 16, 10);
}

CircuitObject& PlaceHiddenPinMacro(CircuitDocument& doc, int x, int y, const char* part) {
    ComponentDef* def = CarryComponent(doc, "HIDR", CT_MACRO, {"IN", "P"});
    const std::string second = "VCC";
    SetPinName(*def, 1, 'a', "P", &second);
    def->pins[1].x = 3;
    def->pins[1].y = 4;
    CircuitObject& o = doc.AddPart(def, x, y);
    o.SetAttr(ATTR_PART, part);
    o.SetAttr(ATTR_FILE, "HIDR");
    return o;
}

// SHARED: two HIDR parts whose hidden pins meet at VCC, a node no drawn pin touches:
// A -X1.R1- VCC -X2.R1- B.
void DrawSharedHiddenNode(CircuitDocument& doc) {
    PlaceHiddenPinMacro(doc, 10, 10, "X1");
    PlaceHiddenPinMacro(doc, 20, 10, "X2");
    doc.AddGridText("A", 10, 10);
    doc.AddGridText("B", 20, 10);
    doc.AddWire(30, 20, 32, 20);
    doc.AddGridText("VCC", 30, 20);
}

void DrawWithSharedHiddenNode(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 26);
    PlaceMacro(doc, "SHARED", 20, 10, "Y1", nullptr, {"A", "B"});
}

// The same resistors drawn flat; the second turned so its first pin is on OUT.
void DrawSharedHiddenNodeFlattened(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 32);
    Place(doc, "Resistor", 20, 10, "R1", "1k");
    Place(doc, "Resistor", 32, 10, "R2", "1k").rotation = 2;
    doc.AddGridText("VCC", 26, 10);
}

// The library of the subcircuit: its full path, as the deck and the drawing name it.
std::string g_libraryPath;

// A Subckt part whose definition is in a library the text area names.
void DrawSubcktFromLibrary(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 26);
    CircuitObject& x = doc.AddPart(CarryComponent(doc, "RCSUB", CT_SUBCKT, {"IN", "OUT"}), 20, 10);
    x.SetAttr(ATTR_PART, "X1");
    x.SetAttr(ATTR_NAME, "RCSUB");
    doc.text = ".LIB " + g_libraryPath + "\r\n";
}

// A user source playing a ramp with a corner from a waveform file beside the circuit.
void DrawUserSource(CircuitDocument& doc) {
    Place(doc, "User Source", 10, 10, "V1").SetAttr(ATTR_FILE, "tri");
    doc.objects.back()->SetAttr(ATTR_EXPRESSION, "tri vs T");
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    doc.AddGridText("IN", 10, 10);
    Place(doc, "Resistor", 20, 10, "R1", "1k");
    Place(doc, "Capacitor", 26, 10, "C1", "1u");
    Place(doc, "Ground", 30, 10);
    doc.AddGridText("OUT", 26, 10);
}

const char kTriangleFile[] =
    "[Main]\nFileType=USR\nVersion=2.00\nProgram=Ombrelic\n\n[Menu]\nWaveformMenu=tri vs T\n\n[Waveform]\n"
    "Label=tri vs T\nMainX=T\nLabelX=T\nLabelY=v(1)\nFormat=Simple\nData Point Count=3\n0,0,0\n1E-3,1E-3,1\n"
    "2E-3,2E-3,3\n";
const char kUserSourceDeck[] =
    "User source\nV1 IN 0 PWL(0 0 1m 1 2m 3)\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 20u 4m\n"
    ".PRINT TRAN V(OUT) I(V1)\n.END\n";

const char kRcSubLibrary[] = "* RC section\n.SUBCKT RCSUB 1 2\nR1 1 MID 1k\nR2 MID 2 1k\nC1 2 0 1u\n.ENDS\n";

const char kMacroDeck[] =
    "Macro RC\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 IN MID 1k\nR2 MID OUT 1k\nC1 OUT 0 1u\nRL OUT 0 10k\n"
    ".TRAN 20u 4m\n.PRINT TRAN V(OUT) I(V1)\n.END\n";
const char kNestedDeck[] =
    "Nested\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 IN MID 500\nR2 MID M 500\nC1 M 0 1u\nR3 M OUT 500\n"
    "RL OUT 0 10k\n.TRAN 20u 4m\n.PRINT TRAN V(OUT) I(V1)\n.END\n";
std::string SubcktDeck() {
    return "Subckt\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\nX1 IN OUT RCSUB\nRL OUT 0 10k\n.LIB " + g_libraryPath +
           "\n.TRAN 20u 4m\n.PRINT TRAN V(OUT) I(V1)\n.END\n";
}

// ngspice 39 (`ngspice -b`) on kMacroDeck: V(OUT) at 1 ms and 4 ms.
constexpr double kNgspiceOut1ms = 0.3758522;
constexpr double kNgspiceOut4ms = 0.7577145;

struct SchematicMacros : ShippedLibraries, ReportSink {
    std::vector<std::string> reports;

    void SetUp() override {
        ShippedLibraries::SetUp();
        if (HasFatalFailure()) return;
        SetBatchLogSink(this);
        SaveDrawing("RCMAC.MAC", DrawRcMacro);
        SaveDrawing("OUTER.MAC", DrawOuterMacro);
        SaveDrawing("REC.MAC", DrawRecursiveMacro);
        SaveDrawing("HIDR.MAC", DrawHiddenPinMacro);
        SaveDrawing("SHARED.MAC", DrawSharedHiddenNode);
        g_libraryPath = (folder / "rcsub.lib").string();
        std::ofstream(g_libraryPath) << kRcSubLibrary;
    }
    void TearDown() override {
        SetBatchLogSink(nullptr);
        RunControl.error_shown = 0;
        fs::remove_all(folder);
    }
    int Deliver(const ReportDelivery& report) override {
        reports.push_back(report.text);
        return 0;
    }

    // Draws, sets the transient analysis of `deck` (when given) and saves; the path.
    std::string SaveDrawing(const std::string& name, void (*draw)(CircuitDocument&), const char* deck = nullptr) {
        CircuitDocument doc;
        draw(doc);
        if (deck) {
            TextCircuitAnalysis d;
            d.OpenText((folder / "setup.cir").string(), deck);
            EXPECT_EQ(d.Compile(kTransient), 0);
            doc.analyses[kTransient] = d.Setup();
        }
        const std::string path = (folder / name).string();
        EXPECT_EQ(SaveCircuitDocument(doc, path), 0);
        return path;
    }

    // Opens the saved circuit as the batch does, for `analysis`.
    void OpenSaved(TextCircuitAnalysis& analysis, const std::string& path) {
        int code = 0;
        std::unique_ptr<CircuitDocument> doc =
            OpenCircuitDocument(path, DOC_SCHEMATIC, kLoadHidden | kLoadQuiet, &code);
        ASSERT_TRUE(doc) << code;
        analysis.OpenSchematic(path, std::move(doc));
    }

    std::string Reports() const {
        std::string all;
        for (const std::string& r : reports) all += r + "\n";
        return all;
    }
};

// The compiled resistors and capacitors: value and the names of both nodes, each the
// name in the outermost scope that names it, without the scope prefix (so that X1.MID
// inside a macro and MID drawn flat compare).
using DeviceRow = std::tuple<char, double, std::string, std::string>;
std::vector<DeviceRow> CompiledPassives(const NetlistCircuit& c) {
    auto name = [&c](int node) {
        for (int scope = 1; scope < static_cast<int>(c.tables.scopes.size()); ++scope) {
            const std::string n = GetNodeNameAtPin(c, node, 0, scope, true);
            if (!n.empty()) return n;
        }
        return std::string("?");
    };
    std::vector<DeviceRow> rows;
    for (auto* r : DevicesOf<Resistor>(kResistorList)) rows.emplace_back('R', r->base_value, name(r->a), name(r->b));
    for (auto* cap : DevicesOf<Capacitor>(kCapacitorList))
        rows.emplace_back('C', cap->base_value, name(cap->a), name(cap->b));
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

// A macro, and a macro inside a macro, compile to the devices of their flattened copies:
// same values, same nodes, parameters taken by position and by Param: attributes.
TEST_F(SchematicMacros, MacrosCompileToTheDevicesOfTheirFlattenedCopies) {
    struct Case {
        const char* name;
        void (*macro)(CircuitDocument&);
        void (*flat)(CircuitDocument&);
        size_t devices;
    } const cases[] = {
        {"one level", DrawWithMacro, DrawFlattened, 4},
        {"two deep", DrawNested, DrawNestedFlattened, 5},
        {"hidden pins meeting inside a macro", DrawWithSharedHiddenNode, DrawSharedHiddenNodeFlattened, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<DeviceRow> rows[2];
        int index = 0;
        for (auto draw : {k.macro, k.flat}) {
            TextCircuitAnalysis analysis;
            OpenSaved(analysis, SaveDrawing("main.cir", draw));
            ASSERT_EQ(analysis.Compile(kTransient), 0) << Reports();
            rows[index++] = CompiledPassives(*analysis.Circuit());
            analysis.Close();
        }
        EXPECT_EQ(rows[0].size(), k.devices);
        EXPECT_EQ(rows[0], rows[1]);
    }
}

// Node names at pins: a drawn label names its node; inside a macro the inner label names
// the node in the macro's scope, and its full name carries the macro part's name; a pin's
// label inside the macro binds to the outer node, whose own label it gives in scope 1.
TEST_F(SchematicMacros, NodeNamesAtPins) {
    TextCircuitAnalysis analysis;
    OpenSaved(analysis, SaveDrawing("main.cir", DrawWithMacro));
    ASSERT_EQ(analysis.Compile(kTransient), 0) << Reports();
    NetlistCircuit& c = *analysis.Circuit();
    const int load = FindPartByName(c, "RL", 1);
    const int inner = FindPartByName(c, "X1.R2", 1);
    ASSERT_GE(load, 0);
    ASSERT_GE(inner, 0);
    const int out = c.parts[load].pinNodes[0];
    const int mid = c.parts[inner].pinNodes[0];
    const int scope = c.parts[inner].scope;
    EXPECT_GT(scope, 1);
    EXPECT_EQ(c.parts[inner].pinNodes[1], out);  // the macro's OUT label is the outer node
    EXPECT_EQ(GetNodeNameAtPin(c, out, 0, 1, true), "OUT");
    EXPECT_EQ(GetNodeNameAtPin(c, out, 0, scope, true), "OUT");
    EXPECT_EQ(GetNodeNameAtPin(c, mid, 0, scope, true), "MID");
    EXPECT_EQ(GetNodeNameAtPin(c, mid, 0, -1, true), "X1.MID");
    EXPECT_EQ(GetNodeNameAtPin(c, mid, 0, 1, true), "");  // no node of the circuit's own
    EXPECT_EQ(FindNodeByName(c, "X1.MID", 1), mid);
    // The first name of a drawn node is its schematic number.
    const std::string first = GetNodeNameAtPin2(c, out, 0, 1, true);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << first;
}

// A successful compile drops what only the compile needed (the part-name trie, the
// library list, the .IC statement texts) and keeps what the run reads; parts are still
// found by name. Each clear flag then empties its own share and nothing else.
TEST_F(SchematicMacros, CompiledCircuitClearsByFlag) {
    auto draw = [](CircuitDocument& doc) {
        DrawWithMacro(doc);
        doc.text = ".LIB " + g_libraryPath + "\r\n.IC V(OUT)=0.5\r\n.DEFINE RLOAD 10k\r\n"
                   ".MODEL DX D (IS=1E-14)\r\n";
    };
    const std::string path = SaveDrawing("main.cir", draw);
    TextCircuitAnalysis analysis;
    OpenSaved(analysis, path);
    ASSERT_EQ(analysis.Compile(kTransient), 0) << Reports();
    NetlistCircuit& c = *analysis.Circuit();
    EXPECT_EQ(c.partTrie.InnerNodeCount(), 0);
    EXPECT_TRUE(c.tables.libraries[0].empty());
    EXPECT_TRUE(c.icStatements.empty());
    EXPECT_EQ(InitialConditionTable.size(), 1u);
    EXPECT_GE(FindPartByName(c, "X1.R2", 1), 0);
    EXPECT_GE(FindPartByName(c, "RL", 1), 0);
    analysis.Close();

    struct Case {
        const char* name;
        int flags;
        bool parts, nodes, macroScope, documents, defines, models;  // what stays
    } const cases[] = {
        {"defines", kClearDefineScopes, true, true, true, true, false, true},
        {"node table", kClearNodeTable, true, false, false, true, true, true},
        {"parts", kClearExpandedParts, false, true, true, true, true, true},
        {"documents", kClearOpenedDocuments, true, true, true, false, true, true},
        {"models", kClearModelStatements, true, true, true, true, true, false},
        {"all", kClearWholeCompile, false, false, false, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        OpenSaved(analysis, path);
        ASSERT_EQ(analysis.Compile(kTransient), 0) << Reports();
        NetlistCircuit& cc = *analysis.Circuit();
        ClearCompiledDevices();  // the devices point into the parts and models
        ClearCompiledCircuit(cc, k.flags);
        EXPECT_EQ(!cc.parts.empty(), k.parts);
        EXPECT_EQ(!cc.nodes.entries.empty(), k.nodes);
        EXPECT_EQ(cc.tables.scopes.size() > 2, k.macroScope);
        EXPECT_EQ(!cc.macroDocuments.empty(), k.documents);
        EXPECT_EQ(!cc.tables.defines.Empty(), k.defines);
        EXPECT_EQ(!cc.tables.models.empty(), k.models);
        analysis.Close();
    }
}

// Each fault of a macro part is reported in its words, naming the part.
TEST_F(SchematicMacros, MacroFaultsAreReported) {
    struct Case {
        const char* name;
        void (*draw)(CircuitDocument&);
        const char* message;
        const char* part;  // the part named
    } const cases[] = {
        {"recursive",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             PlaceMacro(doc, "REC", 20, 10, "X1", nullptr);
         },
         "Recursive macro found 'REC'.", "Z1"},
        {"unbound pins",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             PlaceMacro(doc, "RCMAC", 20, 10, "X1", "1k", {"IN", "OUT", "SENSE", "REF"});
         },
         "Pin 'SENSE, REF' not defined.", "X1"},
        {"missing value",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             PlaceMacro(doc, "RCMAC", 20, 10, "X1", nullptr);
         },
         "Missing value for 'RV'.", "X1"},
        {"too many values",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             PlaceMacro(doc, "RCMAC", 20, 10, "X1", "1k,2u,3");
         },
         "Parameter count mismatch or .parameters statement not found.", "X1"},
        {"no file",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             PlaceMacro(doc, "NOSUCH", 20, 10, "X1", "1k");
         },
         "No such file or directory NOSUCH", "X1"},
        // Parameters given by Param: attributes: the name is a file's, never an alias.
        {"Param: attributes and no file",
         [](CircuitDocument& doc) {
             DrawSourceAndLoad(doc, 26);
             doc.text = ".MACRO ALIASRC RCMAC(1k)\r\n";
             PlaceMacro(doc, "ALIASRC", 20, 10, "X1", nullptr).SetAttrByName("Param:RV", "1k");
         },
         "No such file or directory ALIASRC", "X1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        reports.clear();
        TextCircuitAnalysis analysis;
        OpenSaved(analysis, SaveDrawing("faulty.cir", k.draw));
        EXPECT_EQ(analysis.Compile(kTransient), kMsgReported);
        const std::string all = Reports();
        EXPECT_NE(all.find(k.message), std::string::npos) << all;
        EXPECT_NE(all.find(std::string("Part:\t") + k.part), std::string::npos) << all;
    }
}

// Through the batch: the macro circuit, its nested form and a library subcircuit print,
// digit for digit, what the same circuits written as SPICE decks print; the macro
// circuit's output agrees with ngspice.
TEST_F(SchematicMacros, BatchRunsEqualTheirDecks) {
    struct Case {
        const char* name;
        void (*draw)(CircuitDocument&);
        std::string deck;
    } const cases[] = {
        {"macro", DrawWithMacro, kMacroDeck},
        {"nested", DrawNested, kNestedDeck},
        {"subckt", DrawSubcktFromLibrary, SubcktDeck()},
    };
    std::string command;
    for (const Case& k : cases) {
        std::ofstream(folder / (std::string(k.name) + ".cir")) << k.deck;
        SaveDrawing(std::string(k.name) + "_s.cir", k.draw, k.deck.c_str());
        command += std::string(k.name) + ".cir /T\n" + k.name + "_s.cir /T\n";
    }
    std::ofstream(folder / "run.cmd") << command;
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    // The curve tables (the operating-point lists name the parts inside macros by their
    // scoped names and list only the circuit's own nodes).
    auto table = [this](const std::string& file) {
        const std::string body = OutputBody(folder / file);
        const size_t at = body.find("V(OUT)");
        return at == std::string::npos ? body : body.substr(at);
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string deck = table(std::string(k.name) + ".TNO");
        ASSERT_NE(deck.find("E-3"), std::string::npos) << deck;
        EXPECT_EQ(table(std::string(k.name) + "_s.TNO"), deck);
    }
    // V(OUT) at 1 ms and 4 ms of the macro circuit against ngspice.
    std::istringstream lines(OutputBody(folder / "macro_s.TNO"));
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        double t = 0, v = 0;
        if (std::sscanf(line.c_str(), "%lf %lf", &t, &v) != 2) continue;
        if (std::fabs(t - 1e-3) < 1e-9) {
            EXPECT_NEAR(v, kNgspiceOut1ms, 2e-3);
            ++found;
        }
        if (std::fabs(t - 4e-3) < 1e-9) {
            EXPECT_NEAR(v, kNgspiceOut4ms, 2e-3);
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

namespace {

// The time and V(OUT) columns of a numeric output's curve table.
std::vector<std::pair<double, double>> OutputPoints(const fs::path& file) {
    std::istringstream lines(OutputBody(file));
    std::vector<std::pair<double, double>> points;
    bool table = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("V(OUT)") != std::string::npos) table = true;
        double t = 0, v = 0;
        if (table && std::sscanf(line.c_str(), "%lf %lf", &t, &v) == 2) points.push_back({t, v});
    }
    return points;
}

}  // namespace

namespace {

// IN -[RCMAC X1, 1k]- N1 -[OUTER X2, RO=500]- N2 -[RCMAC X3, 1k,2u]- OUT: RCMAC placed
// three times (once inside OUTER), each with values of its own.
void DrawMacroChain(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 38);
    PlaceMacro(doc, "RCMAC", 20, 10, "X1", "1k");
    PlaceMacro(doc, "OUTER", 26, 10, "X2", nullptr, {"A", "B"}).SetAttrByName("Param:RO", "500");
    PlaceMacro(doc, "RCMAC", 32, 10, "X3", "1k,2u");
}
const char kMacroChainDeck[] =
    "Macro chain\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m)\nR1 IN M1 1k\nR2 M1 N1 1k\nC1 N1 0 1u\nR3 N1 M2 500\n"
    "R4 M2 M2B 500\nC2 M2B 0 1u\nR5 M2B N2 500\nR6 N2 M3 1k\nR7 M3 OUT 1k\nC3 OUT 0 2u\nRL OUT 0 10k\n"
    ".TRAN 20u 4m\n.PRINT TRAN V(OUT) I(V1)\n.END\n";
// ngspice 39 on kMacroChainDeck: V(OUT) at 1 ms and 4 ms.
constexpr double kNgspiceChain1ms = 8.271584e-3;
constexpr double kNgspiceChain4ms = 0.1268008;

}  // namespace

// Every part of a macro expands from one read of its file, wherever it is placed: the
// compile holds one document per macro file, and each part keeps its own values (the
// drawing prints, digit for digit, what the flat deck prints, and agrees with ngspice).
TEST_F(SchematicMacros, EveryPartOfAMacroExpandsFromOneReadOfItsFile) {
    std::ofstream(folder / "deck.cir") << kMacroChainDeck;
    const std::string path = SaveDrawing("chain.cir", DrawMacroChain, kMacroChainDeck);
    std::ofstream(folder / "run.cmd") << "deck.cir /T\nchain.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    const auto points = OutputPoints(folder / "chain.TNO");
    ASSERT_GT(points.size(), 100u);
    EXPECT_EQ(points, OutputPoints(folder / "deck.TNO"));
    int found = 0;
    for (const auto& [t, v] : points) {
        const double expected = std::fabs(t - 1e-3) < 1e-9 ? kNgspiceChain1ms
                                : std::fabs(t - 4e-3) < 1e-9 ? kNgspiceChain4ms : -1;
        if (expected < 0) continue;
        EXPECT_NEAR(v, expected, expected * 5e-3) << t;
        ++found;
    }
    EXPECT_EQ(found, 2);

    TextCircuitAnalysis analysis;
    OpenSaved(analysis, path);
    ASSERT_EQ(analysis.Compile(kTransient), 0) << Reports();
    const NetlistCircuit& c = *analysis.Circuit();
    ASSERT_EQ(c.tables.scopes.size(), 6u);  // global, circuit, X1, X2, X3, X2.Y1
    EXPECT_EQ(c.macroDocuments.size(), 2u);
    const void* rcmac = c.tables.scopes[2].document;
    ASSERT_NE(rcmac, nullptr);
    EXPECT_NE(c.tables.scopes[3].document, rcmac);
    EXPECT_EQ(c.tables.scopes[4].document, rcmac);
    EXPECT_EQ(c.tables.scopes[5].document, rcmac);
}

namespace {

// RCINC: RCMAC's drawing without .PARAMETERS; its values come from a file its text area
// includes, which also holds a device card (ignored: only statements count).
void DrawIncludingMacro(CircuitDocument& doc) {
    Place(doc, "Resistor", 10, 10, "R1", "RV");
    Place(doc, "Resistor", 16, 10, "R2", "RV");
    Place(doc, "Capacitor", 22, 10, "C1", "CV");
    Place(doc, "Ground", 26, 10);
    doc.AddGridText("IN", 10, 10);
    doc.AddGridText("MID", 16, 10);
    doc.AddGridText("OUT", 22, 10);
    doc.text = ".INCLUDE rcvals.inc\r\n";
}
const char kRcValues[] = ".DEFINE RV 1k\n.DEFINE CV 1u\nR9 1 2 5\n";

// The circuit's library (in a folder of its own, with the macro file) names the macro.
void DrawLibraryMacroAlias(CircuitDocument& doc) {
    DrawSourceAndLoad(doc, 26);
    PlaceMacro(doc, "RCLIB", 20, 10, "X1", nullptr);
    doc.text = ".LIB " + g_libraryPath + "\r\n";
}

}  // namespace

// A macro part whose name only a model library's .MACRO statement knows, and a macro
// whose values come from a file its text includes, run as the flat deck does, digit for
// digit, and as ngspice does.
TEST_F(SchematicMacros, LibraryMacroAliasAndIncludeInsideAMacro) {
    fs::create_directories(folder / "lib");
    g_libraryPath = (folder / "lib" / "macros.lib").string();
    std::ofstream(g_libraryPath) << "* macro aliases\n.MACRO RCLIB RCMAC(1k)\n";
    fs::copy_file(folder / "RCMAC.MAC", folder / "lib" / "RCMAC.MAC");
    fs::remove(folder / "RCMAC.MAC");
    SaveDrawing("RCINC.MAC", DrawIncludingMacro);
    std::ofstream(folder / "rcvals.inc") << kRcValues;
    std::ofstream(folder / "deck.cir") << kMacroDeck;
    SaveDrawing("alias.cir", DrawLibraryMacroAlias, kMacroDeck);
    SaveDrawing("include.cir", [](CircuitDocument& doc) {
        DrawSourceAndLoad(doc, 26);
        PlaceMacro(doc, "RCINC", 20, 10, "X1", nullptr);
    }, kMacroDeck);
    std::ofstream(folder / "run.cmd") << "deck.cir /T\nalias.cir /T\ninclude.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    const auto deck = OutputPoints(folder / "deck.TNO");
    ASSERT_GT(deck.size(), 100u);
    for (const char* drawn : {"alias.TNO", "include.TNO"}) {
        SCOPED_TRACE(drawn);
        const auto points = OutputPoints(folder / drawn);
        EXPECT_EQ(points, deck);
        int found = 0;
        for (const auto& [t, v] : points) {
            const double expected = std::fabs(t - 1e-3) < 1e-9 ? kNgspiceOut1ms
                                    : std::fabs(t - 4e-3) < 1e-9 ? kNgspiceOut4ms : -1;
            if (expected < 0) continue;
            EXPECT_NEAR(v, expected, 2e-3) << t;
            ++found;
        }
        EXPECT_EQ(found, 2);
    }
}

// A user source plays the waveform of its file (beside the circuit) and label: the
// drawing prints, digit for digit, what the deck with the same points as a PWL source
// prints (a rising corner is a breakpoint of both).
TEST_F(SchematicMacros, UserSourcePlaysItsWaveformFile) {
    std::ofstream(folder / "tri.usr") << kTriangleFile;
    std::ofstream(folder / "pwl.cir") << kUserSourceDeck;
    SaveDrawing("user.cir", DrawUserSource, kUserSourceDeck);
    std::ofstream(folder / "run.cmd") << "pwl.cir /T\nuser.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    const auto deck = OutputPoints(folder / "pwl.TNO");
    const auto drawn = OutputPoints(folder / "user.TNO");
    ASSERT_EQ(drawn.size(), deck.size());
    ASSERT_GT(deck.size(), 100u);
    for (size_t i = 0; i < deck.size(); ++i) {
        EXPECT_EQ(drawn[i].first, deck[i].first);
        EXPECT_EQ(drawn[i].second, deck[i].second) << deck[i].first;
    }
}

// A run loads the user source's table afresh (the old one cleared first) and starts the
// transient pass at its first point: after the run the look-up stands at the last
// interval, the rewind puts it at the first, the clear empties the table.
TEST_F(SchematicMacros, UserSourceTableClearedAndRewoundByTheRun) {
    std::ofstream(folder / "tri.usr") << kTriangleFile;
    TextCircuitAnalysis analysis;
    OpenSaved(analysis, SaveDrawing("user.cir", DrawUserSource, kUserSourceDeck));
    ASSERT_EQ(analysis.RunAnalysis(kTransient), 0) << Reports();
    ASSERT_EQ(DeviceListTable[kUserSourceList].count, 1);
    UserSource& s = **DevicesOf<UserSource>(kUserSourceList).begin();
    EXPECT_EQ(s.table.abscissas, (std::vector<double>{0, 1e-3, 2e-3}));
    EXPECT_EQ(s.table.values, (std::vector<double>{0, 0, 1, 0, 3, 0}));
    EXPECT_EQ(s.table.cursor, 1);
    RewindUserSources();
    EXPECT_EQ(s.table.cursor, 0);
    ClearUserSourceData();
    EXPECT_TRUE(s.table.abscissas.empty());
    EXPECT_TRUE(s.table.values.empty());
}

// A mixed drawing: an analog pulse drives an inverter whose output loads a resistor and
// lights a digital LED. The interfaces are inserted on the schematic road as on a deck's:
// the drawing prints, digit for digit, what the same circuit as a deck prints, the output
// high while the input is low and low while it is high.
TEST_F(SchematicMacros, DigitalPartsRunOnTheSchematicRoad) {
    const char models[] = ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n.MODEL IOM UIO\n";
    const std::string deck = std::string("Mixed\nV1 IN 0 PULSE(0 5 0 1u 1u 1m 2m)\nU1 INV $G_DPWR $G_DGND IN OUT DLY IOM\n"
                                         "RL OUT 0 10k\n") + models + ".TRAN 10u 4m\n.PRINT TRAN V(OUT)\n.END\n";
    std::ofstream(folder / "deck.cir") << deck;
    SaveDrawing("mixed.cir", [](CircuitDocument& doc) {
        Place(doc, "Voltage Source", 10, 10, "V1", "PULSE(0 5 0 1u 1u 1m 2m)");
        Place(doc, "Ground", 10, 16);
        doc.AddWire(10, 10, 20, 10);
        doc.AddGridText("IN", 10, 10);
        // The attributes the attribute dialog offers for a placed gate.
        CircuitObject& inverter = Place(doc, "Inverter", 20, 8, "U1");  // pins (20,10) (27,10)
        inverter.SetAttr(ATTR_TIMING_MODEL, "DLY");
        inverter.SetAttr(ATTR_IO_MODEL, "IOM");
        inverter.SetAttr(ATTR_POWER_NODE, "$G_DPWR");
        inverter.SetAttr(ATTR_GROUND_NODE, "$G_DGND");
        Place(doc, "Resistor", 27, 10, "RL", "10k");  // (27,10) (33,10)
        Place(doc, "Ground", 33, 10);
        Place(doc, "Digital LED", 26, 7, "LED1");  // pin (27,10)
        doc.AddGridText("OUT", 27, 10);
        doc.text = ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\r\n.MODEL IOM UIO\r\n";
    }, deck.c_str());
    std::ofstream(folder / "run.cmd") << "deck.cir /T\nmixed.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    const auto points = OutputPoints(folder / "mixed.TNO");
    EXPECT_EQ(points, OutputPoints(folder / "deck.TNO"));
    ASSERT_GT(points.size(), 300u);
    // The default output interface: 1 is 10 ohm to the supply and 1 kohm to ground, 0 the
    // other way round; with the 10 kohm load:
    auto parallel = [](double a, double b) { return a * b / (a + b); };
    const double one = 5.0 * parallel(1000, 10000) / (10 + parallel(1000, 10000));
    const double zero = 5.0 * parallel(10, 10000) / (1000 + parallel(10, 10000));
    for (const auto& [t, v] : points) {
        if (std::fabs(t - 0.5e-3) < 1e-9 || std::fabs(t - 2.5e-3) < 1e-9) { EXPECT_NEAR(v, zero, 5e-6) << t; }  // half the last printed digit
        if (std::fabs(t - 1.5e-3) < 1e-9 || std::fabs(t - 3.5e-3) < 1e-9) { EXPECT_NEAR(v, one, 5e-4) << t; }   // half the last printed digit
    }
}

// A call's pin is digital by its kind, also when it carries a second name (a hidden
// digital power pin), for the renumbering as for the drawing's numbering.
TEST_F(SchematicMacros, DigitalPinsOfCallsWithASecondName) {
    CircuitDocument doc;
    ComponentDef* def = CarryComponent(doc, "DGT", CT_SUBCKT, {"IN", "PWR"});
    const std::string second = "$G_DPWR";
    SetPinName(*def, 0, 'd', "IN");
    SetPinName(*def, 1, 'd', "PWR", &second);
    ASSERT_TRUE(PinHasSecondName(*def, 1));
    CircuitObject& drawn = doc.AddPart(def, 10, 10);
    NetlistPart part;
    part.type = CT_SUBCKT;
    part.object = PartObject(drawn);
    for (int pin : {0, 1}) {
        EXPECT_TRUE(IsDigitalPin(part, pin)) << pin;
        EXPECT_EQ(IsDigitalPin(drawn, pin), 1) << pin;
    }
}
