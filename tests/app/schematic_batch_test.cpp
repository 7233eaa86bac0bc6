// A schematic circuit file through the batch: drawn with the program's own document code
// from the shipped components, saved as a circuit file, and run by the program itself.
// Its numeric output equals, digit for digit, that of the same circuit as a SPICE deck.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "analysis/text_circuit_analysis.h"
#include "schematic_drawing.h"
#include "app/startup_libraries.h"
#include "circuit/circuit_document.h"
#include "circuit/document_files.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "netlist/netlist_circuit.h"

namespace fs = std::filesystem;
using namespace ob7;
using namespace schematic_test;

namespace {

// A circuit drawn, and the same circuit as a deck. The drawings sit at (10,10): grid
// points start at 1.
struct DrawnCase {
    const char* name;
    const char* deck;
    void (*draw)(CircuitDocument& doc);
};

// Source, resistor and capacitor wired, two grounds and the node labels IN and OUT.
void DrawRcLowPass(CircuitDocument& doc) {
    Place(doc, "Voltage Source", 10, 10, "V1", "PULSE(0 1 0 1u 1u 5m 10m) AC 1");  // pins (10,10) (10,16)
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    Place(doc, "Resistor", 20, 10, "R1", "1k");   // pins (20,10) (26,10)
    Place(doc, "Capacitor", 26, 10, "C1", "1u");  // pins (26,10) (30,10)
    doc.AddWire(30, 10, 30, 16);
    Place(doc, "Ground", 30, 16);
    doc.AddGridText("IN", 20, 10);
    doc.AddGridText("OUT", 26, 10);
}

// A half-wave rectifier: the diode's model is a statement of the schematic's text area,
// the load's value a grid-text .PARAM; the output node is labelled only.
void DrawRectifier(CircuitDocument& doc) {
    Place(doc, "Voltage Source", 10, 10, "V1", "SIN(0 5 1k) AC 1");
    Place(doc, "Ground", 10, 16);
    CircuitObject& d = Place(doc, "Diode", 10, 10, "D1");  // pins (10,10) (14,10)
    d.SetAttr(ATTR_MODEL, "DR");
    Place(doc, "Resistor", 14, 10, "R1", "{RLOAD}");  // pins (14,10) (20,10)
    Place(doc, "Capacitor", 14, 10, "C1", "2u");    // pins (14,10) (18,10)
    doc.AddWire(20, 10, 20, 16);
    doc.AddWire(18, 10, 20, 10);
    Place(doc, "Ground", 20, 16);
    doc.AddGridText("OUT", 14, 10);
    doc.AddGridText(".PARAM RLOAD=1k", 40, 40);
    doc.text = ".MODEL DR D(IS=1e-14 N=1.5 RS=2 CJO=5p)\r\n";
}

const DrawnCase kCases[] = {
    {"rc", "RC low-pass\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n.TRAN 10u 10m\n"
           ".AC DEC 20 1 100k\n.PRINT TRAN V(OUT) I(R1)\n.PRINT AC VDB(OUT) VP(OUT)\n.END\n",
     DrawRcLowPass},
    {"rect", "Rectifier\nV1 1 0 SIN(0 5 1k) AC 1\nD1 1 OUT DR\nR1 OUT 0 {RLOAD}\nC1 OUT 0 2u\n.PARAM RLOAD=1k\n"
             ".MODEL DR D(IS=1e-14 N=1.5 RS=2 CJO=5p)\n.TRAN 20u 3m\n.AC DEC 10 10 1meg\n.PRINT TRAN V(OUT) I(D1)\n"
             ".PRINT AC VDB(OUT) VP(OUT)\n.END\n",
     DrawRectifier},
};

struct SchematicBatch : ::testing::Test {
    fs::path folder = fs::temp_directory_path() / ("ob7_schematic_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        GetModuleFolder();
        SetDefaultFolders();
        ASSERT_NE(LoadStartupLibraries(), StartupLibraryResult::Failed);
    }
    void TearDown() override { fs::remove_all(folder); }
};

}  // namespace

// Each circuit drawn and saved as a circuit file runs in the batch as its deck does: the
// analyses' limits and curves are those the deck's statements give.
TEST_F(SchematicBatch, DrawnCircuitsRunLikeTheirDecks) {
    std::string command;
    for (const DrawnCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const fs::path deckPath = folder / (std::string(c.name) + ".cir");
        std::ofstream(deckPath) << c.deck;
        CircuitDocument doc;
        c.draw(doc);
        TextCircuitAnalysis deck;
        deck.OpenText(deckPath.string(), c.deck);
        for (int kind : {kTransient, kAc}) {
            ASSERT_EQ(deck.Compile(kind), 0);
            doc.analyses[kind] = deck.Setup();
        }
        deck.Close();
        const fs::path drawn = folder / (std::string(c.name) + "_s.cir");
        ASSERT_EQ(SaveCircuitDocument(doc, drawn.string()), 0);
        ASSERT_EQ(ReadAll(drawn).rfind("[Main]", 0), 0u);  // a schematic file, not a deck
        for (const fs::path& file : {deckPath, drawn})
            command += file.filename().string() + " /T\n" + file.filename().string() + " /A\n";
    }
    std::ofstream(folder / "run.cmd") << command;
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    for (const DrawnCase& c : kCases)
        for (const char* extension : {".TNO", ".ANO"}) {
            SCOPED_TRACE(std::string(c.name) + extension);
            const std::string deckOutput = OutputBody(folder / (c.name + std::string(extension)));
            ASSERT_NE(deckOutput.find("E-3"), std::string::npos) << deckOutput;  // numbers were printed
            EXPECT_EQ(OutputBody(folder / (c.name + std::string("_s") + extension)), deckOutput);
        }
}

// A drawing that cannot run says why in the schematic's words, naming the drawn part
// without a text line, and the batch line fails: without a ground symbol, and with a
// node that only a capacitor reaches.
TEST_F(SchematicBatch, DrawingsThatCannotRunAreReported) {
    struct Case {
        const char* name;
        bool grounded;
        const char* message;
    } const cases[] = {
        {"floating", false, "\tThe circuit is missing a ground.\n"},
        {"nodcpath", true, "\tNode 1 has no DC path to ground.\n\tFile:\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CircuitDocument doc;
        Place(doc, "Resistor", 10, 10, "R1", "1k");   // pins (10,10) (16,10)
        Place(doc, "Capacitor", 16, 10, "C1", "1u");  // pins (16,10) (20,10)
        if (c.grounded) {
            Place(doc, "Ground", 10, 10);
            Place(doc, "Ground", 16, 10);
        }
        doc.analyses[kTransient].limits[0] = "1m";
        const std::string file = std::string(c.name) + ".cir";
        ASSERT_EQ(SaveCircuitDocument(doc, (folder / file).string()), 0);
        std::ofstream(folder / "run.cmd") << file << " /T\n";
        EXPECT_EQ(RunBatch(folder, "run.cmd"), 1);
        const std::string log = ReadAll(folder / "run.DOC");
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find("Line:"), std::string::npos) << log;
    }
}
