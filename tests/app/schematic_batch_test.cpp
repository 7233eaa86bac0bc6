// A schematic circuit file through the batch: drawn with the program's own document code
// from the shipped components, saved as a circuit file, and run by the program itself.
// Its numeric output equals, digit for digit, that of the same circuit as a SPICE deck.
// The sample schematics of examples/schematic/ are their descriptions written by the
// schematic writer, and each runs its analyses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>

#include <sys/wait.h>

#include "analysis/monte_carlo.h"
#include "analysis/text_circuit_analysis.h"
#include "schematic_drawing.h"
#include "shipped_libraries_fixture.h"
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

// Runs a command in the folder; its exit code.
int RunCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

struct SchematicBatch : ShippedLibraries {
    // The transient set-up a deck compiles to, as a schematic's analysis holds it.
    AnalysisSetup TransientSetupOf(const std::string& deck) {
        std::ofstream(folder / "setup.cir") << deck;
        TextCircuitAnalysis setup;
        setup.OpenText((folder / "setup.cir").string(), deck);
        EXPECT_EQ(setup.Compile(kTransient), 0);
        AnalysisSetup result = setup.Setup();
        setup.Close();
        return result;
    }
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

// A toleranced define of the drawing itself, in its text area or as a grid text, takes a
// worst-case value in each Monte Carlo case: the divider R2/(R1+R2) of two such resistors
// gives 0.45, 0.5 or 0.55, and not 0.5 in every case.
TEST_F(SchematicBatch, TolerancedDefinesOfTheDrawingAreSampled) {
    const std::string deck = "Divider\nV1 IN 0 DC 1\nR1 IN OUT 1k\nR2 OUT 0 1k\n.TRAN 1u 4u\n.PRINT TRAN V(OUT)\n.END\n";
    CircuitDocument doc;
    doc.analyses[kTransient] = TransientSetupOf(deck);
    doc.analyses[kTransient].monteCarloFlags = kMonteCarloOn | kMcWorstCase;
    doc.analyses[kTransient].monteCarloRuns = "12";
    Place(doc, "Voltage Source", 10, 10, "V1", "DC 1");
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    Place(doc, "Resistor", 20, 10, "R1", "{RV}");  // pins (20,10) (26,10)
    Place(doc, "Resistor", 26, 10, "R2", "RW");    // pins (26,10) (32,10)
    doc.AddWire(32, 10, 32, 16);
    Place(doc, "Ground", 32, 16);
    doc.AddGridText("OUT", 26, 10);
    doc.AddGridText(".define {LOT=10%} RW 1k", 40, 40);
    doc.text = ".define {LOT=10%} RV 1k\r\n";
    ASSERT_EQ(SaveCircuitDocument(doc, (folder / "mc.cir").string()), 0);
    std::ofstream(folder / "run.cmd") << "mc.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    // The last row of each case's table.
    std::istringstream out(ReadAll(folder / "mc.TNO"));
    std::vector<double> finals;
    double t = 0, v = 0, lastV = NAN;
    for (std::string line; std::getline(out, line);) {
        if (line.find("Case=") != std::string::npos && !std::isnan(lastV)) finals.push_back(lastV), lastV = NAN;
        std::istringstream row(line);
        std::string rest;
        if (row >> t >> v && !(row >> rest) && t > 3.9e-6) lastV = v;
    }
    if (!std::isnan(lastV)) finals.push_back(lastV);
    ASSERT_EQ(finals.size(), 12u) << ReadAll(folder / "mc.TNO");
    std::set<long> seen;
    for (double f : finals) {
        EXPECT_TRUE(std::fabs(f - 0.45) < 1e-3 || std::fabs(f - 0.5) < 1e-3 || std::fabs(f - 0.55) < 1e-3) << f;
        seen.insert(std::lround(f * 100));
    }
    EXPECT_GE(seen.size(), 2u);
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

namespace {

const fs::path kExampleFolder = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic";

// The sample schematics and the batch switches of the analyses each sets up.
struct Example {
    const char* file;
    const char* switches;
};
const Example kExamples[] = {
    {"rc_filter.cir", "/T /A"},
    {"diode_rectifier.cir", "/T /A /D"},
    {"bjt_amplifier.cir", "/T /A /D"},
    {"cmos_inverters.cir", "/T /D"},
    {"two_pages.cir", "/T /A"},
    {"macro_subckt.cir", "/T /A"},
    {"mixed_signal.cir", "/T"},
};

// A number of the operating-point voltage table: the text after the node's name.
std::string OperatingPointVoltage(const std::string& output, const std::string& node) {
    const size_t table = output.find("DC Operating Point Voltages");
    if (table == std::string::npos) return "";
    std::istringstream words(output.substr(table));
    for (std::string word; words >> word;)
        if (word == node && words >> word) return word;
    return "";
}

}  // namespace

// Every sample schematic is exactly what the writer makes of its description, so that the
// files cannot drift from their readable sources.
TEST_F(SchematicBatch, ExamplesAreTheirDescriptionsWritten) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(kExampleFolder / "src")) {
        const fs::path description = entry.path();
        const std::string name = description.stem().string();  // "rc_filter.cir"
        SCOPED_TRACE(name);
        const fs::path written = folder / name;
        const std::string command = std::string("'") + OB7_SCHEMATICGEN_EXE + "' --data '" + OB7_SHIPPED_DATA +
                                    "' '" + description.string() + "' '" + written.string() + "'";
        ASSERT_EQ(RunCommand(command), 0) << command;
        EXPECT_EQ(ReadAll(written), ReadAll(kExampleFolder / name));
        ++count;
    }
    EXPECT_EQ(count, std::size(kExamples) + 1);  // and the macro's schematic divider.mac
}

// A description with a fault names its line and writes nothing.
TEST_F(SchematicBatch, DescriptionFaultsNameTheirLine) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"part Nothing 10 10", ":2: no component Nothing"},
        {"wire 10 10 12 12", ":2: a wire leg that is neither horizontal nor vertical"},
        {"label two words 10 10", ":2: not a number: words"},
        {"part Resistor 10 10 rot=9", ":2: rotation out of 0..7"},
        {"analysis AC TRange=1m", ":2: no limit TRange in AC"},
        {"colour 3", ":2: unknown keyword colour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::ofstream(folder / "bad.txt") << "# a fault on line 2\n" << c.line << "\n";
        const std::string command = std::string("'") + OB7_SCHEMATICGEN_EXE + "' --data '" + OB7_SHIPPED_DATA +
                                    "' bad.txt bad.cir 2>errors.txt";
        EXPECT_EQ(RunCommand("cd '" + folder.string() + "' && " + command), 1);
        EXPECT_NE(ReadAll(folder / "errors.txt").find(c.message), std::string::npos) << ReadAll(folder / "errors.txt");
        EXPECT_FALSE(fs::exists(folder / "bad.cir"));
    }
}

// Each sample schematic opens in the batch and runs the analyses it sets up.
TEST_F(SchematicBatch, ExamplesRunTheirAnalyses) {
    for (const auto& entry : fs::directory_iterator(kExampleFolder))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), folder / entry.path().filename());
    for (const Example& e : kExamples) {
        SCOPED_TRACE(e.file);
        std::string command;
        std::istringstream switches(e.switches);
        for (std::string s; switches >> s;) command += std::string(e.file) + " " + s + "\n";
        std::ofstream(folder / "run.cmd") << command;
        const int code = RunBatch(folder, "run.cmd");
        const std::string log = ReadAll(folder / "run.DOC");
        ASSERT_EQ(code, 0) << log;
        const std::string stem = fs::path(e.file).stem().string();
        // Each analysis wrote its numeric output, table heading and all.
        for (const auto& [flag, extension] : {std::pair{"/T", ".TNO"}, {"/A", ".ANO"}, {"/D", ".DNO"}}) {
            if (std::string(e.switches).find(flag) == std::string::npos) continue;
            EXPECT_NE(ReadAll(folder / (stem + extension)).find("Temperature=27"), std::string::npos)
                << stem << extension;
        }
    }
    // The amplifier's bias point as ngspice 39 gives it: V(BASE) 2.050235, V(COLL) 5.509783,
    // V(EMIT) 1.387571.
    const std::string amplifier = ReadAll(folder / "bjt_amplifier.ANO");
    EXPECT_EQ(OperatingPointVoltage(amplifier, "BASE"), "2.050");
    EXPECT_EQ(OperatingPointVoltage(amplifier, "COLL"), "5.510");
    EXPECT_EQ(OperatingPointVoltage(amplifier, "EMIT"), "1.388");
    // The inverter pair's transfer curve: at the input's 0 V the first stage's output sits
    // at the 5 V supply and the second's at ground; at 5 V the other way round.
    std::istringstream transfer(ReadAll(folder / "cmos_inverters.DNO"));
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(transfer, line);) {
        std::istringstream numbers(line);
        std::vector<double> row;
        for (std::string word; numbers >> word;) {
            char* end = nullptr;
            const double value = std::strtod(word.c_str(), &end);
            if (*end) break;
            row.push_back(value);
        }
        if (row.size() == 3) rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 51u);
    EXPECT_EQ(rows.front()[0], 0.0);
    EXPECT_NEAR(rows.front()[1], 5.0, 1e-3);
    EXPECT_NEAR(rows.front()[2], 0.0, 1e-3);
    EXPECT_EQ(rows.back()[0], 5.0);
    EXPECT_NEAR(rows.back()[1], 0.0, 1e-3);
    EXPECT_NEAR(rows.back()[2], 5.0, 1e-3);
}

// The RC filter, the rectifier and the two-page circuit give, digit for digit, the numbers
// of the same circuits written as decks.
TEST_F(SchematicBatch, ExamplesRunLikeTheirDecks) {
    const struct {
        const char* example;
        const char* deck;
    } cases[] = {
        {"rc_filter", "RC low-pass\nV1 IN 0 PULSE(0 1 0 1u 1u 5m 10m) AC 1\nR1 IN OUT 1k\nC1 OUT 0 1u\n"
                      ".TRAN 10u 10m 0 10u\n.AC DEC 20 1 100k\n.PRINT TRAN V(OUT) I(R1)\n.PRINT AC VDB(OUT) VP(OUT)\n.END\n"},
        {"diode_rectifier",
         "Rectifier\nV1 1 0 SIN(0 5 1k) AC 1\nD1 1 OUT DR\nC1 OUT 0 2u\nR1 OUT 0 {RLOAD}\n.PARAM RLOAD=1k\n"
         ".MODEL DR D(IS=1e-14 N=1.5 RS=2 CJO=5p)\n.TRAN 20u 3m 0 2u\n.AC DEC 10 10 1meg\n.PRINT TRAN V(OUT) I(D1)\n"
         ".PRINT AC VDB(OUT) VP(OUT)\n.END\n"},
        {"two_pages", "Two pages\nV1 IN 0 SIN(0 1 1k) AC 1\nR1 IN MID 1k\nR2 MID 0 10k\nL1 MID OUT 10m\nC1 OUT 0 1u\n"
                      "R3 OUT 0 100\n.TRAN 10u 5m 0 10u\n.AC DEC 10 10 100k\n.PRINT TRAN V(MID) V(OUT)\n"
                      ".PRINT AC VDB(OUT) VP(OUT)\n.END\n"},
    };
    std::string command;
    for (const auto& c : cases) {
        const std::string example = std::string(c.example) + ".cir";
        fs::copy_file(kExampleFolder / example, folder / example);
        std::ofstream(folder / (std::string(c.example) + "_deck.cir")) << c.deck;
        for (const std::string& file : {example, std::string(c.example) + "_deck.cir"})
            command += file + " /T\n" + file + " /A\n";
    }
    std::ofstream(folder / "run.cmd") << command;
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "run.DOC");
    for (const auto& c : cases)
        for (const char* extension : {".TNO", ".ANO"}) {
            SCOPED_TRACE(std::string(c.example) + extension);
            const std::string deckOutput = OutputBody(folder / (c.example + std::string("_deck") + extension));
            ASSERT_NE(deckOutput.find("E-3"), std::string::npos) << deckOutput;
            EXPECT_EQ(OutputBody(folder / (c.example + std::string(extension))), deckOutput);
        }
}

// A schematic's DSP parameters go with its file into the batch: 256 points over 1m..3m
// put the harmonics of 1 kHz 500 Hz apart, so its amplitude of 2 is the table's third
// row (the whole 4 ms would put it in the fifth).
TEST_F(SchematicBatch, DspParametersOfTheSchematicAreUsed) {
    const std::string deck = "Sine\nV1 OUT 0 SIN(0 2 1k)\nR1 OUT 0 1k\n.TRAN 1u 4m 0 1u\n.PRINT TRAN HARM(V(OUT))\n.END\n";
    CircuitDocument doc;
    doc.analyses[kTransient] = TransientSetupOf(deck);
    doc.analyses[kTransient].limits[2] = "8";
    ASSERT_EQ(doc.analyses[kTransient].rows.size(), 1u);
    doc.analyses[kTransient].rows[0].xExpression = "F";
    Place(doc, "Voltage Source", 10, 10, "V1", "SIN(0 2 1k)");  // pins (10,10) (10,16)
    Place(doc, "Ground", 10, 16);
    doc.AddWire(10, 10, 20, 10);
    Place(doc, "Resistor", 20, 10, "R1", "1k");  // pins (20,10) (26,10)
    doc.AddWire(26, 10, 26, 16);
    Place(doc, "Ground", 26, 16);
    doc.AddGridText("OUT", 20, 10);
    doc.dsp.status[kTransient] = 1;
    doc.dsp.max[kTransient] = "3m";
    doc.dsp.min[kTransient] = "1m";
    doc.dsp.points[kTransient] = "256";
    ASSERT_EQ(SaveCircuitDocument(doc, (folder / "dsp.cir").string()), 0);
    std::ofstream(folder / "run.cmd") << "dsp.cir /T\n";
    ASSERT_EQ(RunBatch(folder, "run.cmd"), 0) << ReadAll(folder / "output.txt") << ReadAll(folder / "run.DOC");
    std::vector<std::pair<double, double>> rows;
    std::istringstream out(ReadAll(folder / "dsp.TNO"));
    bool table = false;
    for (std::string line; std::getline(out, line);) {
        if (line.find("HARM(V(OUT))") != std::string::npos) table = true;
        std::istringstream row(line);
        double f = 0, h = 0;
        if (table && row >> f >> h) rows.emplace_back(f, h);
    }
    ASSERT_EQ(rows.size(), 8u) << ReadAll(folder / "dsp.TNO");
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(rows[i].first, 500.0 * i, 1e-3) << i;
        EXPECT_NEAR(rows[i].second, i == 2 ? 2.0 : 0.0, 2e-3) << i;
    }
}
