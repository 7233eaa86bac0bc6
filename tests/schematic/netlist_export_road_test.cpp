// File/Translate of a schematic into netlists for other programs, as a user takes it: the
// sample opened with File/Open, the command chosen, its dialog answered and OK pressed.
// The SPICE exports read back through this program's deck reader; the amplifier's equals
// its golden file; the third dialect's exports (the macro sample's among them) are the
// decks kept in data/ngspice, which ran unchanged through ngspice 39, whose numbers are
// kept here. The circuit-board netlists equal golden files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diode_divider.h"
#include "netlist_export_road.h"
#include "circuit/document_files.h"
#include "foundation/time_stamp.h"
#include "libraries/component_types.h"
#include "libraries/shape.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/export/pcb_netlist.h"
#include "netlist/netlist_reader.h"
#include "netlist/netlist_text_page.h"
#include "netlist/views/circuit_view_commands.h"
#include "netlist/views/netlist_export_dialogs.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "sim/engine/simulation_options.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace netlist_export {
namespace {

// The deck reader reads an exported text without a message.
int ReadsBack(const std::string& title, const std::string& text) {
    struct Services : NetlistCircuitServices {
        std::string Title() const override { return "x"; }
        bool IsSchematic() const override { return false; }
        bool IsModified() const override { return false; }
        int ApplyParamStatement(NetlistCircuitTables&, const std::string&, int, const std::string&, int) override { return 0; }
        void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}
    } services;
    StringTextPage page(title, text);
    NetlistCircuit c(services, page);
    const int code = ReadTextCircuit(c);
    ClearCompiledCircuit(c, kClearWholeCompile);
    return code;
}

const char* const kSamples[] = {"rc_filter", "diode_rectifier", "bjt_amplifier", "cmos_inverters",
                                "two_pages", "macro_subckt", "mixed_signal"};

}  // namespace

TEST_F(NetlistExportRoad, EverySampleInEveryDialectReadsBackAndTheAmplifierEqualsItsGoldenFile) {
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        CMDIFrame* window = OpenSample(name);
        ASSERT_NE(window, nullptr);
        for (int dialect : {kIdSpice2G, kIdPSpice, kIdSpice3}) {
            const std::string text = ExportSpice(window, name, dialect, {kIdExportTransient, kIdExportAc, kIdExportDc});
            ASSERT_FALSE(text.empty()) << dialect;
            EXPECT_NE(text.find(".END\n"), std::string::npos);
            EXPECT_EQ(ReadsBack(name, text), 0) << text;
            // SPICE 2G knows numbered nodes only; its digital gates stay as comments.
            if (std::string(name) == "mixed_signal" && dialect == kIdSpice2G) {
                EXPECT_EQ(text.find("$ATOD"), std::string::npos) << text;
                EXPECT_NE(text.find("* ERROR: INV U1 NOT SUPPORTED BY SPICE\n"), std::string::npos) << text;
            }
            if (std::string(name) == "bjt_amplifier" && dialect == kIdPSpice) {
                std::string shown = text;
                for (size_t at; (at = shown.find(folder.string())) != std::string::npos;)
                    shown.replace(at, folder.string().size(), "$FOLDER");
                EXPECT_EQ(shown, Golden("bjt_amplifier_pspice.ckt"));
            }
        }
        for (platform::MdiChildFrame* window : frame.Children()) window->Destroy();
        platform::Application::PumpMessages();
    }
    // The macro sample speaks, as its components join the user's import library; and the
    // mixed sample in SPICE 2G and SPICE3, which have no digital parts, names its gates.
    int commented = 0;
    for (const std::string& text : reports.texts) {
        if (text.find("has no element for U1, U2; the file keeps their data as comments.") != std::string::npos) {
            ++commented;
            continue;
        }
        EXPECT_NE(text.find("Component(s) added to import.cmp"), std::string::npos) << text;
    }
    EXPECT_EQ(commented, 2);
}

namespace {

// ngspice 39 at the sweep value x: one number for each printed column.
struct Reference {
    double x;
    std::vector<double> y;
};
struct SampleRun {
    int kind;
    std::vector<Reference> ngspice;
};
struct Sample {
    const char* name;
    std::vector<int> boxes;
    std::vector<SampleRun> runs;
};

// The numbers ngspice 39 printed for the third-dialect exports kept in data/ngspice.
const Sample kNgspiceSamples[] = {
#include "data/ngspice/references.inc"
};

}  // namespace

// The SPICE3 export of each sample is the deck kept beside the test, which ngspice 39 ran
// unchanged; its numbers agree with this program's runs of the schematic within the
// tolerances of the sample runs (1% of the span for transients, 1e-3 of the value and
// 1e-4 of the span for AC and DC).
TEST_F(NetlistExportRoad, ThirdDialectExportsGiveNgspiceTheNumbersOfOurRuns) {
    for (const Sample& sample : kNgspiceSamples) {
        SCOPED_TRACE(sample.name);
        CMDIFrame* window = OpenSample(sample.name);
        ASSERT_NE(window, nullptr);
        std::string text = ExportSpice(window, sample.name, kIdSpice3, sample.boxes);
        for (size_t at; (at = text.find(folder.string())) != std::string::npos;) text.replace(at, folder.string().size(), "$FOLDER");
        EXPECT_EQ(text, Golden(std::string("ngspice/") + sample.name + ".ckt"));
        window->Activate();
        const std::string path = (folder / "samples" / (std::string(sample.name) + ".cir")).string();
        for (const SampleRun& run : sample.runs) {
            SCOPED_TRACE(run.kind);
            const std::string output = RunFromMenu(run.kind, path);
            std::vector<std::vector<double>> rows = Rows(output.substr(std::min(output.size(), output.find("Temperature="))));
            ASSERT_FALSE(rows.empty()) << output;
            std::vector<bool> phase = PhaseColumns(output.substr(std::min(output.size(), output.find("Temperature="))));
            phase.resize(rows.front().size());
            for (const Reference& ref : run.ngspice) {
                const auto row = std::find_if(rows.begin(), rows.end(), [&](const std::vector<double>& r) {
                    return std::abs(r[0] - ref.x) <= 1e-3 * std::abs(ref.x) + 1e-15;
                });
                ASSERT_NE(row, rows.end()) << ref.x;
                for (size_t c = 0; c < ref.y.size() && c + 1 < row->size(); ++c) {
                    double low = (*row)[c + 1], high = low;
                    for (const auto& r : rows) low = std::min(low, r[c + 1]), high = std::max(high, r[c + 1]);
                    const double span = high - low;
                    const double tolerance = run.kind == kTransient ? 1e-2 * span : 1e-3 * std::abs(ref.y[c]) + 1e-4 * span;
                    EXPECT_NEAR(FromReference((*row)[c + 1], ref.y[c], phase[c + 1]), 0.0, tolerance)
                        << "x " << ref.x << ", column " << c + 1 << ": " << (*row)[c + 1] << " against " << ref.y[c];
                }
            }
        }
        for (platform::MdiChildFrame* w : frame.Children()) w->Destroy();
        platform::Application::PumpMessages();
    }
}

namespace {

struct PcbRoad : NetlistExportRoad {
    // The sample with the packages a user gives its resistors, capacitors, transistors and
    // diodes in their PACKAGE attributes, saved beside it and opened with File/Open.
    CMDIFrame* OpenWithPackages(const std::string& name) {
        int code = 0;
        const fs::path path = folder / "samples" / (name + ".cir");
        std::unique_ptr<CircuitDocument> doc = OpenCircuitDocument(path.string(), DOC_SCHEMATIC, kLoadHidden | kLoadQuiet, &code);
        EXPECT_TRUE(doc) << code;
        if (!doc) return nullptr;
        const std::pair<const char*, const char*> packages[] = {
            {"Resistor", "AXIAL400"}, {"Capacitor", "RAD200"}, {"NPN", "TO-92"}, {"Diode", "DO-35"}};
        for (const auto& o : doc->objects)
            for (const auto& [component, package] : packages)
                if (o->kind == OK_COMPONENT && o->def && o->def->name == component) o->SetAttr(ATTR_PACKAGE, package);
        const fs::path board = folder / "samples" / (name + "_board.cir");
        EXPECT_EQ(SaveCircuitDocument(*doc, board.string()), 0);
        return OpenWithFileOpen(board);
    }
    // File/Translate/Schematic to Printed Circuit Board: the format clicked, the file named,
    // OK. The netlist written (empty when none was) and the error log.
    std::string ExportPcb(CMDIFrame* window, int format, const fs::path& out, std::string* log = nullptr) {
        window->Activate();
        fs::remove(out);
        automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.Template().caption, "Printed Circuit Board");
            automation::ClickItem(d, format);
            // The file name follows the format's extension.
            EXPECT_EQ(fs::path(d.ItemText(kIdPcbFile)).extension().string(), format == kPcbPads ? ".ASC" : ".NET");
            d.SetItemText(kIdPcbFile, out.string());
            automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdTranslatePcb));
        platform::Application::PumpMessages();
        fs::path err = out;
        err.replace_extension(".ERR");
        if (log) *log = ReadFile(err);
        std::string text = ReadFile(out);
        for (size_t at; (at = text.find(folder.string())) != std::string::npos;) text.replace(at, folder.string().size(), "$FOLDER");
        // The OrCAD head cuts the window's title to its width, which the folder's name moves.
        const size_t revised = text.find("Revised:");
        if (text.compare(0, 9, "( { OrCAD") == 0 && revised != std::string::npos) {
            const size_t line = text.find('\n') + 1;
            text.replace(line, revised - line, "$TITLE");
        }
        return text;
    }
};

}  // namespace

// Both samples in the five formats equal their golden files; the voltage sources and the
// digital gates have no package: each is warned about in the log, which comes up in a
// text window, and left out.
TEST_F(PcbRoad, TheAmplifierAndTheMixedSampleInEveryFormatEqualTheirGoldenFiles) {
    const std::pair<int, const char*> formats[] = {{kPcbProtel1, "protel1.net"}, {kPcbProtel2, "protel2.net"},
                                                   {kPcbAccel, "accel.net"}, {kPcbOrcad, "orcad.net"},
                                                   {kPcbPads, "pads.asc"}};
    for (const char* name : {"bjt_amplifier", "mixed_signal"}) {
        SCOPED_TRACE(name);
        CMDIFrame* window = OpenWithPackages(name);
        ASSERT_NE(window, nullptr);
        for (const auto& [format, suffix] : formats) {
            SCOPED_TRACE(suffix);
            std::string log;
            const std::string text = ExportPcb(window, format, folder / (std::string(name) + "_" + suffix), &log);
            EXPECT_EQ(text, Golden(std::string("pcb/") + name + "_" + suffix));
            const char* unpackaged = std::string(name) == "bjt_amplifier" ? "Warning 'V2' has no Package\n"
                                                                          : "Warning 'U1' has no Package\n";
            EXPECT_NE(log.find(unpackaged), std::string::npos) << log;
            auto* shown = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(fs::path(shown->GetTitle()).extension().string(), ".ERR");
        }
        for (platform::MdiChildFrame* w : frame.Children()) w->Destroy();
        platform::Application::PumpMessages();
    }
}

// Two gates of one quad NAND under one COMPNAME share a package: one component, the pins
// of both gates in the nets. The same GATE twice stops the translation with its log line.
TEST_F(PcbRoad, GatesOfOneComponentShareItsPackage) {
    CMDIFrame* window = nullptr;
    auto draw = [](const char* secondGate) {
        return [secondGate](CircuitDocument& doc) {
            CircuitObject& a = schematic_test::Place(doc, "Nand2", 10, 10, "U1A");
            a.SetAttr(ATTR_PACKAGE, "DIP14");
            a.SetAttr(ATTR_COMPNAME, "U1");
            a.SetAttr(ATTR_GATE, "A");
            CircuitObject& b = schematic_test::Place(doc, "Nand2", 30, 10, "U1B");
            b.SetAttr(ATTR_COMPNAME, "U1");
            b.SetAttr(ATTR_PACKAGE, "DIP14");
            b.SetAttr(ATTR_GATE, secondGate);
            schematic_test::Place(doc, "Resistor", 10, 30, "R1", "1k").SetAttr(ATTR_PACKAGE, "AXIAL400");
        };
    };
    ASSERT_NE(SaveAndOpen("gates.cir", draw("B"), &window), nullptr);
    const std::string text = ExportPcb(window, kPcbProtel1, folder / "gates.net");
    EXPECT_EQ(text.find("[\nU1\nDIP14\n"), text.rfind("[\nU1\nDIP14\n"));
    ASSERT_NE(text.find("[\nU1\nDIP14\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[\nR1\nAXIAL0.4\n1k\n"), std::string::npos) << text;
    for (const char* pin : {"U1-1\n", "U1-2\n", "U1-3\n", "U1-4\n", "U1-5\n", "U1-6\n"})
        EXPECT_NE(text.find(pin), std::string::npos) << pin << text;
    EXPECT_EQ(text.find("U1-7"), std::string::npos) << text;

    ASSERT_NE(SaveAndOpen("gates2.cir", draw("A"), &window), nullptr);
    std::string log;
    EXPECT_EQ(ExportPcb(window, kPcbProtel1, folder / "gates2.net", &log), "");
    EXPECT_NE(log.find("'U1B' and 'U1A' can't have the same GATE 'A' for COMPNAME 'U1'\n"), std::string::npos) << log;
}

// Two gates of a quad NAND driven by a source and driving a resistor: the program puts
// interfaces between their pins and the analog nodes, which are no parts of the board and
// are not warned about. The package's supply pins are on the nets the gates' POWER NODE
// and GROUND NODE name, in every format; no pin is written on the name of an attribute.
TEST_F(PcbRoad, SupplyPinsOfAnIcAreOnTheirNetsAndInsertedInterfacesAreNoParts) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        auto label = [&doc](const CircuitObject& part, int pin, const char* node) {
            const Point32 at = PinAt(part, pin);
            UpdateNodeLabelFlag(doc.AddGridText(node, at.x, at.y));
        };
        CircuitObject& v1 = PlaceByPin(doc, "Voltage Source", {10, 10}, 0, "V1", "5");
        label(v1, 0, "IN");
        Ground(doc, PinAt(v1, 1));
        for (auto [x, name, gate] : {std::tuple{30, "U1A", "A"}, {50, "U1B", "B"}}) {
            CircuitObject& g = PlaceByPin(doc, "Nand2", {x, 10}, 0, name);
            g.SetAttr(ATTR_PACKAGE, "DIP14");
            g.SetAttr(ATTR_COMPNAME, "U1");
            g.SetAttr(ATTR_GATE, gate);
            g.SetAttr(ATTR_TIMING_MODEL, "D0GATE");
            g.SetAttr(ATTR_IO_MODEL, "IO_STD");
            g.SetAttr(ATTR_POWER_NODE, "$G_DPWR");
            g.SetAttr(ATTR_GROUND_NODE, "$G_DGND");
            label(g, 0, "IN");
            label(g, 1, "IN");
            label(g, 2, std::string(name) == "U1A" ? "Y1" : "Y2");
        }
        CircuitObject& r1 = PlaceByPin(doc, "Resistor", {70, 10}, 0, "R1", "1k");
        r1.SetAttr(ATTR_PACKAGE, "AXIAL400");
        label(r1, 0, "Y1");
        label(r1, 1, "Y2");
    };
    ASSERT_NE(SaveAndOpen("supplies.cir", draw, &window), nullptr);
    const std::pair<int, std::vector<std::string>> formats[] = {
        {kPcbProtel1, {"(\n$G_DPWR\nU1-VCC\n)\n", "(\n$G_DGND\nU1-GND\n)\n"}},
        {kPcbProtel2, {"(\n$G_DPWR\nU1-VCC ", "(\n$G_DGND\nU1-GND "}},
        {kPcbAccel, {"  (net \"$G_DPWR\"\n    (node \"U1\" \"VCC\")\n  )\n", "  (net \"$G_DGND\"\n    (node \"U1\" \"GND\")\n  )\n"}},
        {kPcbOrcad, {"  (VCC $G_DPWR)\n", "  (GND $G_DGND)\n"}},
        {kPcbPads, {"*SIGNAL* $G_DPWR\nU1.VCC \n", "*SIGNAL* $G_DGND\nU1.GND \n"}},
    };
    for (const auto& [format, nets] : formats) {
        SCOPED_TRACE(format);
        std::string log;
        const std::string text = ExportPcb(window, format, folder / ("supplies" + std::to_string(format) + ".net"), &log);
        for (const std::string& net : nets) EXPECT_NE(text.find(net), std::string::npos) << net << "\n" << text;
        EXPECT_EQ(text.find("$.O"), std::string::npos) << text;
        // Only the source has no package.
        EXPECT_EQ(log, "PCB File:" + (folder / ("supplies" + std::to_string(format) + ".net")).string() +
                           "\nWarning 'V1' has no Package\n");
    }
}

// The two dialogs as the user sees them, and their choices kept for the next use.
TEST_F(PcbRoad, TheDialogsLookRightAndKeepTheirChoices) {
    CMDIFrame* window = OpenSample("rc_filter");
    ASSERT_NE(window, nullptr);
    fs::create_directories("png");
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kIdPSpice), 1);
        EXPECT_EQ(d.IsButtonChecked(kIdExportTransient), 1);
        EXPECT_EQ(d.IsButtonChecked(kIdExpandSubckt), 1);
        EXPECT_EQ(fs::path(d.ItemText(kIdExportFile)).extension().string(), ".CKT");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "translate_to_spice.png").string()));
        automation::ClickItem(d, kIdSpice2G);
        automation::ClickItem(d, kIdExportAc);
        return 2;  // Cancel keeps the last choices
    });
    EXPECT_TRUE(frame.ExecuteCommand(kCmdSchematicToSpice));
    EXPECT_EQ(ExportSettings().dialect, kDialectPSpice);
    ExportSpice(window, "rc_filter", kIdSpice3, {kIdExportAc});
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kIdSpice3), 1);
        EXPECT_EQ(d.IsButtonChecked(kIdExportTransient), 0);
        EXPECT_EQ(d.IsButtonChecked(kIdExportAc), 1);
        return 2;
    });
    window->Activate();
    EXPECT_TRUE(frame.ExecuteCommand(kCmdSchematicToSpice));

    window->Activate();
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.IsButtonChecked(kPcbProtel1), 1);
        automation::ClickItem(d, kPcbPads);
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "printed_circuit_board.png").string()));
        // A log's name for the netlist is refused.
        d.SetItemText(kIdPcbFile, (folder / "board.err").string());
        automation::ClickItem(d, 1);
        return 1;
    });
    automation::QueueMessageBoxAnswer(1);
    EXPECT_TRUE(frame.ExecuteCommand(kCmdTranslatePcb));
    platform::Application::PumpMessages();
    EXPECT_FALSE(fs::exists(folder / "board.err"));
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("File Name can't have an Extension of 'ERR'."), std::string::npos);
    reports.texts.clear();
}

// The models of a drawn circuit in each dialect: a parameter the dialect knows is kept,
// one it lacks is dropped, one that does not act at the model's level (the recombination
// current of a level-1 diode) is dropped, the SPICE 2G MOSFET's L and W move to its card, and pulse and
// sine models become the positional lists of PULSE and SIN sources (the sine's phase in
// degrees where the dialect has one).
TEST_F(NetlistExportRoad, ModelParametersFollowTheDialect) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Diode", 10, 10, "D1").SetAttr(ATTR_MODEL, "DX");
        schematic_test::Place(doc, "Diode", 10, 20, "D2").SetAttr(ATTR_MODEL, "DY");
        schematic_test::Place(doc, "NMOS", 20, 10, "M1").SetAttr(ATTR_MODEL, "NX");
        schematic_test::Place(doc, "Pulse Source", 30, 10, "P1").SetAttr(ATTR_MODEL, "PX");
        schematic_test::Place(doc, "Sine Source", 40, 10, "S1").SetAttr(ATTR_MODEL, "SX");
        schematic_test::Place(doc, "Resistor", 50, 10, "R1", "{2*RVAL}");
        schematic_test::Place(doc, "Resistor", 60, 10, nullptr, "1k");  // a part without a name
        doc.text = ".MODEL DX D(IS=2e-14 ISR=1e-10 RL=1MEG NR=3 IKF=1m)\n.MODEL DY D(LEVEL=2 IS=2e-14 ISR=1e-10 NR=3)\n"
                   ".MODEL NX NMOS(LEVEL=1 VTO=0.8 L=2u W=10u NSUB=0)\n"
                   ".MODEL PX PUL(VZERO=0 VONE=5 P1=1 P2=2 P3=5 P4=6 P5=10)\n"
                   ".MODEL SX SIN(F=1K A=2 PH=1.5708)\n.PARAM RVAL=1k\n";
    };
    ASSERT_NE(SaveAndOpen("models.cir", draw, &window), nullptr);
    struct Case {
        int dialect;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {kIdSpice2G,
         {".MODEL DX D IS=2E-14\n", ".MODEL NX NMOS LEVEL=1 VTO=0.8\n", "M1 ", " NX L=2U W=10U \n",
          "P1 ", " DC 0 PULSE 0 5 1 1 1 3 10 \n", " SIN 0 2 1K 0 0 \n", ".PARAM RVAL=1K\n", "R1 ", " {2*{RVAL}}\n",
          "\nR "},
         {"ISR", "RL=", "NSUB", ".PROBE", ".LIB", "\n "}},
        {kIdPSpice,
         {".MODEL DX D (IS=2E-14)", ".MODEL DY D (IS=2E-14 ISR=1E-10 NR=3)", "L=2U W=10U NSUB=0)",
          "PULSE (0 5 1 1 1 3 10)", "SIN (0 2 1K 0 0 90.0002)", ".PROBE\n"},
         {"RL="}},
        {kIdSpice3, {".MODEL DX D (IS=2E-14)", ".MODEL DY D (IS=2E-14 ISR=1E-10 NR=3)", "SIN (0 2 1K 0 0 90.0002)"},
         {"RL="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialect);
        const std::string text = ExportSpice(window, "models", c.dialect, {kIdExportTransient});
        for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
        for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    }
}

// A diode, a bipolar transistor and a JFET whose values give their areas in the AREA=
// form of SPICE cards: each card ends with its area (bare, as every dialect reads it),
// with OFF after it where the dialect writes OFF; without it ngspice ran them at area 1.
TEST_F(NetlistExportRoad, AreasGivenAsAreaEqualsAreWritten) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Diode", 10, 10, "D1", "AREA=4").SetAttr(ATTR_MODEL, "DX");
        schematic_test::Place(doc, "NPN", 20, 10, "Q1", "AREA=2.5 OFF").SetAttr(ATTR_MODEL, "QX");
        schematic_test::Place(doc, "NJFET", 30, 10, "J1", "AREA=3").SetAttr(ATTR_MODEL, "JX");
        doc.text = ".MODEL DX D(IS=2e-14)\n.MODEL QX NPN(BF=80)\n.MODEL JX NJF(VTO=-2)\n";
    };
    ASSERT_NE(SaveAndOpen("areas.cir", draw, &window), nullptr);
    for (int dialect : {kIdSpice2G, kIdPSpice, kIdSpice3}) {
        SCOPED_TRACE(dialect);
        const std::string text = ExportSpice(window, "areas", dialect, {kIdExportTransient});
        const auto card = [&](const char* name) {
            const size_t at = text.find(std::string("\n") + name + " ");
            return at == std::string::npos ? std::string() : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
        };
        EXPECT_TRUE(card("D1").ends_with(" DX 4")) << text;
        EXPECT_TRUE(card("Q1").ends_with(dialect == kIdSpice2G ? " QX 2.5 OFF" : " QX 2.5")) << text;
        EXPECT_TRUE(card("J1").ends_with(" JX 3")) << text;
        EXPECT_EQ(ReadsBack("areas", text), 0) << text;
    }
}

// An S-parameter two-port becomes its four Y-parameter sources with their tables and the
// resistors across its ports; a digital gate in SPICE 2G, which has no digital parts,
// becomes the commented block that keeps its data.
TEST_F(NetlistExportRoad, TwoPortsAndPartsADialectLacks) {
    std::ofstream(folder / "AMP.S2P") << "! an amplifier\n# GHz S MA R 50\n1 0.5 -30 4 120 0.05 60 0.4 -45\n"
                                          "2 0.45 -60 3.5 90 0.06 50 0.38 -80\n3 0.4 -90 3 60 0.07 40 0.35 -110\n";
    static ComponentDef twoPort = [] {
        ComponentDef def;
        def.type = CT_S_PORT;
        def.name = "Two Port";
        SetPinCountFromType(def, false);
        return def;
    }();
    CMDIFrame* window = nullptr;
    const std::string file = (folder / "AMP.S2P").string();
    auto draw = [&](CircuitDocument& doc) {
        CircuitObject& sp = doc.AddPart(&twoPort, 10, 10);
        sp.SetAttr(ATTR_PART, "SP1");
        sp.SetAttr(ATTR_FILE, file);
        schematic_test::Place(doc, "Inverter", 30, 10, "U1");
    };
    ASSERT_NE(SaveAndOpen("twoport.cir", draw, &window), nullptr);
    const std::string text = ExportSpice(window, "twoport", kIdPSpice, {kIdExportAc});
    for (const char* y : {"Y11", "Y12", "Y21", "Y22"}) {
        const size_t at = text.find(std::string("G_") + y + "_XSP1 ");
        ASSERT_NE(at, std::string::npos) << y << "\n" << text;
        const size_t end = text.find("; Expanded from XSP1\n", at);
        ASSERT_NE(end, std::string::npos);
        size_t rows = 0;
        for (size_t p = at; (p = text.find("\n+(", p)) != std::string::npos && p < end; ++p) ++rows;
        EXPECT_EQ(rows, 21u) << y;  // three points: two intervals of ten and the last point
        EXPECT_NE(text.find(std::string("R_") + y + "_XSP1 "), std::string::npos) << y;
    }
    EXPECT_NE(text.find("FREQ {V("), std::string::npos);
    EXPECT_NE(text.find("=DB DEG \n+(1.0000000000000000e+09,"), std::string::npos) << text;

    const std::string old = ExportSpice(window, "twoport", kIdSpice2G, {kIdExportTransient});
    EXPECT_NE(old.find("***\n* ERROR: INV U1 NOT SUPPORTED BY SPICE\n* NODES:"), std::string::npos) << old;
}

// A model item written without "=" is reported: it would otherwise take the next item's
// value. Nothing is written.
TEST_F(NetlistExportRoad, AModelItemWithoutItsEqualsSignIsReported) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Diode", 10, 10, "D1").SetAttr(ATTR_MODEL, "DX");
        doc.text = ".MODEL DX D(IS 2e-14 N=1.5)\n";
    };
    ASSERT_NE(SaveAndOpen("badmodel.cir", draw, &window), nullptr);
    EXPECT_EQ(ExportSpice(window, "badmodel", kIdPSpice, {kIdExportTransient}), "");
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("Expecting '='."), std::string::npos) << reports.texts.back();
    reports.texts.clear();
}

// A level-3 op-amp leaves as the transistor macro the simulator builds: its element cards
// with the values of the model's data-sheet parameters and the models of its input pair,
// one block for every op-amp of the model. A model whose values are impossible is
// reported with the part's name and ends the export.
TEST_F(NetlistExportRoad, ALevelThreeOpampIsWrittenAsItsTransistorMacro) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Opamp", 10, 10, "X1").SetAttr(ATTR_MODEL, "OPN");
        schematic_test::Place(doc, "Opamp", 30, 10, "X2").SetAttr(ATTR_MODEL, "OPN");
        schematic_test::Place(doc, "Opamp", 50, 10, "X3").SetAttr(ATTR_MODEL, "OPJ");
        doc.text = ".MODEL OPN OPA (LEVEL=3 TYPE=1 T_ABS=50)\n.MODEL OPJ OPA (LEVEL=3 TYPE=3)\n";
    };
    ASSERT_NE(SaveAndOpen("opamps.cir", draw, &window), nullptr);
    const std::string text = ExportSpice(window, "opamps", kIdSpice3, {kIdExportTransient});
    EXPECT_EQ(ReadsBack("opamps", text), 0) << text;
    auto block = [&](const std::string& name) {
        const size_t at = text.find(".SUBCKT " + name + " 1 2 3 4 5\n");
        EXPECT_NE(at, std::string::npos) << name << "\n" << text;
        EXPECT_EQ(text.find(".SUBCKT " + name + " ", at + 1), std::string::npos) << "one block for " << name;
        return at == std::string::npos ? std::string() : text.substr(at, text.find(".ENDS " + name, at) - at);
    };
    const std::string npn = block("OPN"), jfet = block("OPJ");
    // Defaults: C 30p, GBW 1MEG, SRP = SRN 500k, IBIAS 100n, IOFF 1n, CMRR 100k, A 200k.
    for (const char* line : {"IEE 10 3 1.5", "F1 13 14 POLY(5) VS1 VC VE VLP VLN 0 ",
                             "E1 14 0 POLY(2) 5 0 3 0   0 0.5 0.5\n", "H1 18 0 VS2 1000\n", "GA 12 0 6 7   0.000188496\n",
                             "C2 12 13 3e-11\n", "RC1 5 6 5305.16\n", "RP 5 3 ", "ROUTAC 15 4 75\n", "VC 5 16 2\n",
                             "VLP 19 0 20\n", "Q1 6 2 8 QINN\n", ".MODEL D D ( T_ABS=50)\n", ".MODEL QINN NPN (BF=74.6",
                             ".MODEL QINP NPN (BF="})
        EXPECT_NE(npn.find(line), std::string::npos) << line << "\n" << npn;
    for (const char* line : {"ISS 5 10 1.5e-05\n", "E1 14 0 POLY(2) 3 0 5 0", "RC1 3 6 ", "RP 3 5 ", "J1 6 2 8 J1\n",
                             ".MODEL J1 PJF (BETA=", " IS=5.025e-08)\n", " IS=4.975e-08 VTO=-1.999)\n", ".MODEL D D ()\n"})
        EXPECT_NE(jfet.find(line), std::string::npos) << line << "\n" << jfet;
    EXPECT_EQ(jfet.find("QINN"), std::string::npos);

    // Ibias below Ioff/2 cannot be built: the export stops there, the lines made so far
    // written.
    ASSERT_NE(SaveAndOpen("badopamp.cir",
                          [](CircuitDocument& doc) {
                              schematic_test::Place(doc, "Opamp", 10, 10, "X7").SetAttr(ATTR_MODEL, "OPB");
                              doc.text = ".MODEL OPB OPA (LEVEL=3 IBIAS=1n IOFF=10n)\n";
                          },
                          &window),
              nullptr);
    reports.texts.clear();
    const std::string cut = ExportSpice(window, "badopamp", kIdSpice3, {kIdExportTransient});
    EXPECT_EQ(cut.find("RC1"), std::string::npos) << cut;
    EXPECT_EQ(cut.find(".END"), std::string::npos) << cut;
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("In the OPAMP 'X7', Ibias must be > Ioff/2."), std::string::npos)
        << reports.texts.back();
    reports.texts.clear();
}

// A z-domain source leaves as a Laplace source with each standalone Z written as the
// s-domain exponential of its clock; a name holding a Z keeps it. Without a clock the
// export stops with the part named.
TEST_F(NetlistExportRoad, AZDomainSourceIsWrittenInTheSDomainOfItsClock) {
    static ComponentDef zSource = [] {
        ComponentDef def;
        def.type = 133;  // z-domain transfer function, voltage out of voltage
        def.name = "Z Source";
        SetPinCountFromType(def, false);
        return def;
    }();
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc, const char* clock) {
        CircuitObject& e = doc.AddPart(&zSource, 10, 10);
        e.SetAttr(ATTR_PART, "E1");
        e.SetAttr(ATTR_ZEXP, "(1-1/Z)/(ZETA+Z)");
        if (clock) e.SetAttr(ATTR_CLOCK_FREQUENCY, clock);
    };
    ASSERT_NE(SaveAndOpen("zsource.cir", [&](CircuitDocument& doc) { draw(doc, "1MEG"); }, &window), nullptr);
    const std::string text = ExportSpice(window, "zsource", kIdSpice3, {kIdExportTransient});
    EXPECT_NE(text.find("LAPLACE {V(3,4)} = {(1-1/(EXP(S/(1MEG))))/(ZETA+(EXP(S/(1MEG))))}\n"), std::string::npos)
        << text;

    ASSERT_NE(SaveAndOpen("noclock.cir", [&](CircuitDocument& doc) { draw(doc, nullptr); }, &window), nullptr);
    reports.texts.clear();
    EXPECT_EQ(ExportSpice(window, "noclock", kIdPSpice, {kIdExportTransient}).find("LAPLACE"), std::string::npos);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(reports.texts.back().find("Missing value for 'CLOCK FREQUENCY'."), std::string::npos) << reports.texts.back();
    reports.texts.clear();
}

// A drawing never analysed is written with the limits its analyses start from (Time Range
// 1u and 51 points; 1Meg to 1E8 Hz at 51 points), not with a stop time of 0.
TEST_F(NetlistExportRoad, ACircuitNeverAnalysedIsWrittenWithTheDefaultLimits) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Voltage Source", 10, 10, "V1", "DC 1 AC 1");  // pins (10,10) (10,16)
        schematic_test::Place(doc, "Ground", 10, 16, "G1");
        schematic_test::Place(doc, "Resistor", 10, 10, "R1", "1k");  // pins (10,10) (16,10)
        schematic_test::Place(doc, "Resistor", 16, 10, "R2", "3k");  // pins (16,10) (22,10)
        doc.AddWire(22, 10, 22, 16);
        schematic_test::Place(doc, "Ground", 22, 16, "G2");
    };
    ASSERT_NE(SaveAndOpen("never_run.cir", draw, &window), nullptr);
    const std::string text = ExportSpice(window, "never_run", kIdSpice3, {kIdExportTransient, kIdExportAc});
    // Step 1u / 50; 50 points over two decades.
    EXPECT_NE(text.find("\n.TRAN 2e-08 1e-06 0 UIC\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n.AC DEC 25 1e+06 1e+08\n"), std::string::npos) << text;
}

// A two-port whose FILE names its data file by a bare name, in another case than the
// file's own, beside the circuit: the export finds the file the analysis finds. A 50 ohm
// series resistor between the ports: by hand S11 = S22 = 1/3, S21 = S12 = 2/3 against
// 50 ohms, so Y11 = Y22 = 1/50 (-33.979 dB at 0 degrees) and Y12 = Y21 = -1/50 (at 180
// degrees); the analysis of the schematic and of the exported deck read back both give
// the load 1/3 of the source.
TEST_F(NetlistExportRoad, ATwoPortFindsItsDataFileBesideTheCircuit) {
    std::ofstream(folder / "series.s2p") << "! 50 ohms in series\n# Hz S RI R 50\n"
                                             "1000 0.3333333333333333 0 0.6666666666666667 0 0.6666666666666667 0 "
                                             "0.3333333333333333 0\n"
                                             "1000000 0.3333333333333333 0 0.6666666666666667 0 0.6666666666666667 0 "
                                             "0.3333333333333333 0\n";
    CMDIFrame* window = nullptr;
    auto draw = [&](CircuitDocument& doc) {
        // The two-port the circuit carries itself, drawn as a box with its four pins.
        auto def = std::make_unique<ComponentDef>();
        def->name = "TWOPORT";
        def->type = CT_S_PORT;
        def->mask = CM_SHOW_PART | CM_SHOW_FIRST_ATTR;
        const int16_t box[4] = {0, 0, 6, 4};
        std::copy(box, box + 4, def->macroBox);
        SetComponentShape(*def, AutoMacroShape);
        SetPinCount(*def, 4);
        const std::pair<const char*, std::pair<int, int>> pins[] = {
            {"INA", {0, 1}}, {"INB", {0, 3}}, {"OUTA", {6, 1}}, {"OUTB", {6, 3}}};
        for (int n = 0; n < 4; ++n) {
            SetPinName(*def, n, 'a', pins[n].first);
            def->pins[n].x = static_cast<int16_t>(pins[n].second.first);
            def->pins[n].y = static_cast<int16_t>(pins[n].second.second);
        }
        CircuitObject& sp = doc.AddPart(def.get(), 12, 9);  // pins (12,10) (12,12) (18,10) (18,12)
        doc.localDefinitions.push_back(std::move(def));
        sp.SetAttr(ATTR_PART, "SP1");
        sp.SetAttr(ATTR_FILE, "SERIES.S2P");
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "AC 1");  // pins (6,10) (6,16)
        schematic_test::Place(doc, "Ground", 6, 16);
        schematic_test::Place(doc, "Resistor", 6, 10, "R1", "50");  // to (12,10)
        doc.AddWire(12, 12, 12, 16);
        schematic_test::Place(doc, "Ground", 12, 16);
        doc.AddWire(18, 12, 18, 16);
        schematic_test::Place(doc, "Ground", 18, 16);
        schematic_test::Place(doc, "Resistor", 18, 10, "R2", "50");  // to (24,10)
        doc.AddWire(24, 10, 24, 16);
        schematic_test::Place(doc, "Ground", 24, 16);
        doc.AddGridText("IN", 12, 10);
        doc.AddGridText("OUT", 18, 10);
        AnalysisSetup& ac = doc.analyses[kAc];
        int count = 0;
        const char* const* names = AnalysisLimitNames(kAc, &count);
        for (int n = 0; n < count; ++n) {
            const std::string name = names[n];
            ac.limits[n] = name == "FRange" ? "1MEG,1K" : name == "NPts" ? "3" : name == "Temp" ? "27" : "";
        }
        ac.options = 0x40 | 0x2000;  // operating point first, logarithmic steps
        CurveRowRecord& row = ac.rows.emplace_back();
        row.alias = -1;
        row.yExpression = "MAG(V(OUT))";
        row.plotGroup = '1';
        row.options = CO_OUTPUT | CO_LINEARY;
    };
    ASSERT_NE(SaveAndOpen("twoport.cir", draw, &window), nullptr);
    reports.texts.clear();
    const std::string text = ExportSpice(window, "twoport", kIdPSpice, {kIdExportAc});
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    // The first row of each table: 1 kHz, the magnitude in dB, the phase in degrees.
    const struct {
        const char* head;
        double phase;
    } sources[] = {{"G_Y11_XSP1 IN 0 FREQ {V(IN,0)} =DB DEG ", 0},
                   {"G_Y12_XSP1 IN 0 FREQ {V(OUT,0)} =DB DEG ", 180},
                   {"G_Y21_XSP1 OUT 0 FREQ {V(IN,0)} =DB DEG ", 180},
                   {"G_Y22_XSP1 OUT 0 FREQ {V(OUT,0)} =DB DEG ", 0}};
    for (const auto& s : sources) {
        const size_t at = text.find(s.head);
        ASSERT_NE(at, std::string::npos) << s.head << "\n" << text;
        double f = 0, db = 0, phase = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at + std::strlen(s.head), "\n+(%lf,%lf,%lf)", &f, &db, &phase), 3);
        EXPECT_DOUBLE_EQ(f, 1000);
        EXPECT_NEAR(db, 20 * std::log10(1 / 50.0), 1e-9) << s.head;
        EXPECT_NEAR(std::remainder(phase - s.phase, 360.0), 0, 1e-9) << s.head;
    }
    // The schematic's analysis and the exported deck's give the same third.
    const fs::path deck = folder / "twoport_ps.ckt";
    for (const fs::path& circuit : {folder / "twoport.cir", deck}) {
        SCOPED_TRACE(circuit.string());
        if (circuit == deck) ASSERT_NE(OpenWithFileOpen(deck), nullptr);
        else window->Activate();
        const std::string output = RunFromMenu(kAc, circuit.string());
        const std::vector<std::vector<double>> rows = Rows(output.substr(std::min(output.size(), output.find("Temperature="))));
        int points = 0;
        for (const auto& row : rows)
            if (row.size() == 2 && row[0] >= 1e3 && row[0] <= 1e6) {
                EXPECT_NEAR(row[1], 1 / 3.0, 1e-6) << output;
                ++points;
            }
        EXPECT_GE(points, 3) << output;
    }
}

// A value that calls a .FUNC keeps the call whole: the function's name is not braced as a
// .PARAM symbol is ({FX}(3) reads as a call in no dialect, this program's reader and
// ngspice 39 both refuse it), while the symbol beside it is.
TEST_F(NetlistExportRoad, AFunctionCallIsWrittenAsACall) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 1");  // pins (6,10) (6,16)
        schematic_test::Place(doc, "Ground", 6, 16);
        schematic_test::Place(doc, "Resistor", 6, 10, "R1", "{2*RA}");  // to (12,10)
        schematic_test::Place(doc, "Resistor", 12, 10, "R2", "{FX(3)}");  // to (18,10)
        doc.AddWire(18, 10, 18, 16);
        schematic_test::Place(doc, "Ground", 18, 16);
        doc.AddGridText(".PARAM RA=500", 6, 30);
        doc.AddGridText(".FUNC FX(x) {x*1k}", 6, 32);
    };
    ASSERT_NE(SaveAndOpen("func.cir", draw, &window), nullptr);
    for (int dialect : {kIdSpice2G, kIdPSpice, kIdSpice3}) {
        SCOPED_TRACE(dialect);
        const std::string text = ExportSpice(window, "func", dialect, {kIdExportDc});
        EXPECT_NE(text.find(".FUNC FX(X) {X*1K}\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" {FX(3)}\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" {2*{RA}}\n"), std::string::npos) << text;
        EXPECT_EQ(ReadsBack("func", text), 0) << text;
    }
}

// The amplifier's linear DC sweep of V2: SPICE 2G, like SPICE3, knows no LIN keyword in
// .DC (ngspice 39 took the 2G deck's LIN for a source's name and stopped); PSpice keeps it.
TEST_F(NetlistExportRoad, TheDcSweepIsWrittenInEachDialectsForm) {
    CMDIFrame* window = OpenSample("bjt_amplifier");
    ASSERT_NE(window, nullptr);
    const std::pair<int, const char*> cases[] = {
        {kIdSpice2G, "\n.DC V2 0 12 0.25\n"}, {kIdPSpice, "\n.DC LIN V2 0 12 0.25\n"}, {kIdSpice3, "\n.DC V2 0 12 0.25\n"}};
    for (const auto& [dialect, statement] : cases) {
        const std::string text = ExportSpice(window, "bjt_amplifier", dialect, {kIdExportDc});
        EXPECT_NE(text.find(statement), std::string::npos) << dialect << "\n" << text;
    }
}

// A macro with a parameter (.PARAMETERS(RX=10k)) used twice, once with its own value: the
// export writes one subcircuit whose body keeps the symbol, its default in the header
// and each part's value in its call. The 30k/10k divider loaded by the 10k/10k one gives
// 0.363636 and 0.181818 of 2 V, in this program's run of the schematic, in its run of the
// exported deck and in ngspice 39's run of it; with the first part's value written into
// the shared body, both dividers would be 30k/10k.
TEST_F(NetlistExportRoad, MacroParametersGoToTheSubcircuitAndItsCalls) {
    {
        CircuitDocument macro;
        schematic_test::Place(macro, "Resistor", 8, 8, "R1", "{RX}");  // to (14,8)
        schematic_test::Place(macro, "Resistor", 14, 8, "R2", "10k");  // to (20,8)
        macro.AddWire(20, 8, 20, 12);
        schematic_test::Place(macro, "Ground", 20, 12);
        macro.AddGridText("IN", 8, 8);
        macro.AddGridText("OUT", 14, 8);
        macro.AddGridText(".PARAMETERS(RX=10k)", 8, 30);
        ASSERT_EQ(SaveCircuitDocument(macro, (folder / "pdiv.mac").string()), 0);
    }
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        auto def = std::make_unique<ComponentDef>();
        def->name = "PDIV";
        def->type = CT_MACRO;
        def->mask = CM_SHOW_PART | CM_SHOW_FIRST_ATTR;
        const int16_t box[4] = {0, 0, 6, 4};
        std::copy(box, box + 4, def->macroBox);
        SetComponentShape(*def, AutoMacroShape);
        SetPinCount(*def, 2);
        SetPinName(*def, 0, 'a', "IN");
        SetPinName(*def, 1, 'a', "OUT");
        def->pins[0].x = 0, def->pins[0].y = 2;
        def->pins[1].x = 6, def->pins[1].y = 2;
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 2");  // pins (6,10) (6,16)
        schematic_test::Place(doc, "Ground", 6, 16);
        doc.AddWire(6, 10, 12, 10);
        CircuitObject& m1 = doc.AddPart(def.get(), 12, 8);  // pins (12,10) (18,10)
        m1.SetAttr(ATTR_PART, "M1");
        m1.SetAttr(ATTR_FILE, "pdiv");
        m1.SetAttrByName("Param:RX", "30k");
        CircuitObject& m2 = doc.AddPart(def.get(), 18, 8);  // pins (18,10) (24,10)
        m2.SetAttr(ATTR_PART, "M2");
        m2.SetAttr(ATTR_FILE, "pdiv");
        doc.localDefinitions.push_back(std::move(def));
        doc.AddGridText("IN", 12, 10);
        doc.AddGridText("HALF", 18, 10);
        doc.AddGridText("OUT", 24, 10);
        AnalysisSetup& dc = doc.analyses[kDc];
        int count = 0;
        const char* const* names = AnalysisLimitNames(kDc, &count);
        for (int n = 0; n < count; ++n) {
            const std::string name = names[n];
            dc.limits[n] = name == "I1" ? "V1" : name == "I1Range" ? "2,0,1" : name == "NPts" ? "3" : name == "Temp" ? "27" : "";
        }
        dc.sweep[0] = kDcSweepLinear;
        for (const char* y : {"V(HALF)", "V(OUT)"}) {
            CurveRowRecord& row = dc.rows.emplace_back();
            row.alias = -1;
            row.xExpression = "DCINPUT1";
            row.yExpression = y;
            row.plotGroup = '1';
            row.options = CO_OUTPUT | CO_LINEARX | CO_LINEARY;
        }
    };
    ASSERT_NE(SaveAndOpen("mpar.cir", draw, &window), nullptr);
    const std::string text = ExportSpice(window, "mpar", kIdSpice3, {kIdExportDc});
    for (const char* line : {"XM1 IN HALF PDIV\n+PARAMS: RX=30K \n", "XM2 HALF OUT PDIV\n*",
                             ".SUBCKT PDIV  IN OUT\n+PARAMS: RX=10K \n", "R1 IN OUT {RX}\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    const fs::path deck = folder / "mpar_s3.ckt";
    for (const fs::path& circuit : {folder / "mpar.cir", deck}) {
        SCOPED_TRACE(circuit.string());
        if (circuit == deck) ASSERT_NE(OpenWithFileOpen(deck), nullptr);
        else window->Activate();
        const std::string output = RunFromMenu(kDc, circuit.string());
        const std::vector<std::vector<double>> rows = Rows(output.substr(std::min(output.size(), output.find("Temperature="))));
        const auto at2 = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.size() == 3 && r[0] == 2; });
        ASSERT_NE(at2, rows.end()) << output;
        EXPECT_NEAR((*at2)[1], 0.3636364, 1e-6) << output;
        EXPECT_NEAR((*at2)[2], 0.1818182, 1e-6) << output;
    }
}

// A netlist or bill named like the open schematic itself would take the drawing's place
// on the disk: each of the three commands refuses the name, the file keeps the drawing.
// A text window of the file is no obstacle: a second export to the same netlist reloads it.
TEST_F(PcbRoad, AnOutputNamedLikeTheOpenSchematicIsRefused) {
    CMDIFrame* window = OpenSample("rc_filter");
    ASSERT_NE(window, nullptr);
    const fs::path own = folder / "samples" / "rc_filter.cir";
    const std::string drawing = ReadFile(own);
    auto refused = [&](int command, int fileField) {
        window->Activate();
        reports.texts.clear();
        automation::QueueModalScript([&](platform::Dialog& d) {
            d.SetItemText(fileField, own.string());
            automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(command));
        platform::Application::PumpMessages();
        EXPECT_EQ(ReadFile(own), drawing) << command;
        ASSERT_FALSE(reports.texts.empty()) << command;
        EXPECT_NE(reports.texts.back().find("That file name is already in use."), std::string::npos) << reports.texts.back();
    };
    refused(kCmdSchematicToSpice, kIdExportFile);
    refused(kCmdTranslatePcb, kIdPcbFile);
    refused(kCmdMaterialsReport, 1380);  // File/Translate/Schematic to Bill of Materials
    reports.texts.clear();

    const std::string first = ExportSpice(window, "rc_filter", kIdSpice3, {kIdExportTransient});
    const std::string again = ExportSpice(window, "rc_filter", kIdSpice3, {kIdExportAc});
    EXPECT_NE(first.find(".TRAN"), std::string::npos);
    EXPECT_NE(again.find(".AC"), std::string::npos) << again;
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// The output noise of a 10k/1n low-pass. PSpice's .NOISE names its node in brackets and
// takes the frequencies of .AC; SPICE 2G names the node by number; SPICE3 gives .NOISE a
// sweep of its own (ngspice 39 stopped at V([OUT]) and at a .NOISE without one). The
// third dialect's deck, read back, gives the numbers of the schematic's run and of
// ngspice 39's run of that deck (onoise_spectrum).
TEST_F(NetlistExportRoad, TheNoiseStatementTakesEachDialectsForm) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 0 AC 1");  // pins (6,10) (6,16)
        schematic_test::Place(doc, "Ground", 6, 16);
        schematic_test::Place(doc, "Resistor", 6, 10, "R1", "10k");  // to (12,10)
        schematic_test::Place(doc, "Capacitor", 12, 10, "C1", "1n");  // to (16,10)
        doc.AddWire(16, 10, 16, 16);
        schematic_test::Place(doc, "Ground", 16, 16);
        doc.AddGridText("OUT", 12, 10);
        AnalysisSetup& ac = doc.analyses[kAc];
        int count = 0;
        const char* const* names = AnalysisLimitNames(kAc, &count);
        for (int n = 0; n < count; ++n) {
            const std::string name = names[n];
            ac.limits[n] = name == "FRange" ? "1MEG,100" : name == "NPts" ? "5" : name == "Temp" ? "27"
                         : name == "NInput" ? "V1" : name == "NOutput" ? "OUT" : "";
        }
        ac.options = 0x40 | 0x2000;  // operating point first, logarithmic steps
        CurveRowRecord& row = ac.rows.emplace_back();
        row.alias = -1;
        row.yExpression = "ONOISE";
        row.plotGroup = '1';
        row.options = CO_OUTPUT | CO_LINEARY;
    };
    ASSERT_NE(SaveAndOpen("noise.cir", draw, &window), nullptr);
    const std::pair<int, std::string> cases[] = {{kIdSpice2G, "\n.NOISE V(2) V1 10\n\n"},
                                                 {kIdPSpice, "\n.NOISE V([OUT]) V1 10\n\n"},
                                                 {kIdSpice3, "\n.NOISE V(OUT) V1 DEC 1 100 1e+06\n\n"}};
    for (const auto& [dialect, statement] : cases) {
        const std::string text = ExportSpice(window, "noise", dialect, {kIdExportAc});
        EXPECT_NE(text.find(statement), std::string::npos) << dialect << "\n" << text;
        EXPECT_NE(text.find(dialect == kIdSpice2G ? "\nR1 1 2 10K\n" : "\nR1 1 OUT 10K\n"), std::string::npos) << text;
        EXPECT_EQ(ReadsBack("noise", text), 0) << text;
    }
    const double ngspice[][2] = {{100, 1.287455e-08}, {1e3, 1.284947e-08}, {1e4, 1.090152e-08}, {1e5, 2.023620e-09},
                                 {1e6, 2.048830e-10}};
    const fs::path deck = folder / "noise_s3.ckt";
    for (const fs::path& circuit : {folder / "noise.cir", deck}) {
        SCOPED_TRACE(circuit.string());
        if (circuit == deck) ASSERT_NE(OpenWithFileOpen(deck), nullptr);
        else window->Activate();
        const std::string output = RunFromMenu(kAc, circuit.string());
        const std::vector<std::vector<double>> rows = Rows(output.substr(std::min(output.size(), output.find("Temperature="))));
        for (const auto& [f, noise] : ngspice) {
            const auto row = std::find_if(rows.begin(), rows.end(),
                                          [f = f](const auto& r) { return r.size() == 2 && std::abs(r[0] - f) < 1e-6 * f; });
            ASSERT_NE(row, rows.end()) << f << "\n" << output;
            EXPECT_NEAR((*row)[1], noise, 1e-3 * noise) << f;
        }
    }
}

// The transfer-function and sensitivity outputs of the divider, V(OUT): SPICE 2G writes
// the labelled node by its number, as in its element cards; the other dialects keep the
// label.
TEST_F(NetlistExportRoad, TransferAndSensitivityOutputsNameTheDialectsNodes) {
    CMDIFrame* window = nullptr;
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 1");  // pins (6,10) (6,16)
        schematic_test::Place(doc, "Ground", 6, 16);
        schematic_test::Place(doc, "Resistor", 6, 10, "R1", "1k");  // to (12,10)
        schematic_test::Place(doc, "Resistor", 12, 10, "R2", "3k");  // to (18,10)
        doc.AddWire(18, 10, 18, 16);
        schematic_test::Place(doc, "Ground", 18, 16);
        doc.AddGridText("OUT", 12, 10);
        doc.transfer.outputs = {"V(OUT)"};
        doc.transfer.inputSource = "V1";
        doc.sensitivity.outputs[0] = "V(OUT)";
    };
    ASSERT_NE(SaveAndOpen("tf.cir", draw, &window), nullptr);
    const auto exportWith = [&](int dialect) {
        window->Activate();
        const fs::path out = folder / ("tf" + Fmt(dialect) + ".ckt");
        automation::QueueModalScript([&](platform::Dialog& d) {
            automation::ClickItem(d, dialect);
            for (int id : {kIdExportTransient, kIdExportAc, kIdExportDc, kIdExportTf, kIdExportSens})
                if (d.IsButtonChecked(id) != (id == kIdExportTf || id == kIdExportSens)) automation::ClickItem(d, id);
            d.SetItemText(kIdExportFile, out.string());
            automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdSchematicToSpice));
        platform::Application::PumpMessages();
        return ReadFile(out);
    };
    const std::string old = exportWith(kIdSpice2G);
    EXPECT_NE(old.find("\nR1 1 2 1K\n"), std::string::npos) << old;
    EXPECT_NE(old.find("\n.TF V(2) V1\n.SENS V(2)\n"), std::string::npos) << old;
    const std::string third = exportWith(kIdSpice3);
    EXPECT_NE(third.find("\n.TF V(OUT) V1\n.SENS V(OUT)\n"), std::string::npos) << third;
}

// A part name that is no label, or a value with a control character (a damaged file),
// would make a deck that cannot be read: the export refuses the circuit, as its analysis
// does, and writes no file. A tab is a blank to the deck.
TEST_F(NetlistExportRoad, ANameThatIsNoLabelOrAValueWithAControlCharacterIsRefused) {
    struct Case {
        const char *name, *value;
    } const cases[] = {{"R\x7f" "1", "1k"}, {"R1", "1k\x7f"}, {"RL[STYLE=8192", "1k"}, {"1R", "1k"}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CMDIFrame* window = nullptr;
        auto draw = [&c](CircuitDocument& doc) {
            schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC\t1");
            schematic_test::Place(doc, "Ground", 6, 16);
            schematic_test::Place(doc, "Resistor", 6, 10, c.name, c.value);
            doc.AddWire(12, 10, 12, 16);
            schematic_test::Place(doc, "Ground", 12, 16);
        };
        const std::string name = "control" + std::to_string(++made);
        ASSERT_NE(SaveAndOpen(name + ".cir", draw, &window), nullptr);
        reports.texts.clear();
        EXPECT_EQ(ExportSpice(window, name, kIdSpice3, {kIdExportDc}), "");
        ASSERT_FALSE(reports.texts.empty());
        const std::string bad = std::strchr(c.value, 0x7f) ? c.value : c.name;
        EXPECT_NE(reports.texts.front().find("Illegal character in label '" + bad + "'"), std::string::npos)
            << reports.texts.front();
        EXPECT_FALSE(fs::exists(folder / (name + "_s3.ckt")));
    }
}

// A damaged attribute the export does not look at itself (a stimulus format that is no
// format) gave a deck the reader refuses: its card read STIM(-1,...). Its analysis
// refuses the circuit: the PSpice export refuses it too, with the message
// Analysis/Transient gives, and writes no file. SPICE3 has no digital parts: its deck
// holds the stimulus as a comment and says so.
TEST_F(NetlistExportRoad, AnUnreadableDeckOfACircuitItsAnalysisRefusesIsNotWritten) {
    struct Case {
        const char *component, *name;
        int attribute;
        const char* text;
    } const cases[] = {{"Stim1", "U1", ATTR_FORMAT, "1 2"}, {"Stim1", "U1", ATTR_FORMAT, "Z"}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CMDIFrame* window = nullptr;
        auto draw = [&c](CircuitDocument& doc) {
            schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 1");
            schematic_test::Place(doc, "Ground", 6, 16);
            schematic_test::Place(doc, "Resistor", 6, 10, "R1", "1k");
            doc.AddWire(12, 10, 12, 16);
            schematic_test::Place(doc, "Ground", 12, 16);
            CircuitObject& part = schematic_test::Place(doc, c.component, 30, 10, c.name, "1k");
            if (std::string(c.component) == "Stim1") {
                part.SetAttr(ATTR_TIMING_MODEL, "D0GATE");
                part.SetAttr(ATTR_IO_MODEL, "IO_STD");
                part.SetAttr(ATTR_COMMAND, "0S 1");
            }
            part.SetAttr(c.attribute, c.text);
        };
        const std::string name = "refused" + std::to_string(++made);
        ASSERT_NE(SaveAndOpen(name + ".cir", draw, &window), nullptr);
        reports.texts.clear();
        EXPECT_NE(ExportSpice(window, name, kIdSpice3, {kIdExportTransient}).find("\n* Error: STIM U1 not supported by SPICE\n"),
                  std::string::npos);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("The SPICE3 netlist has no element for U1;"), std::string::npos) << reports.texts[0];
        reports.texts.clear();
        EXPECT_EQ(ExportSpice(window, name, kIdPSpice, {kIdExportTransient}), "");
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_FALSE(fs::exists(folder / (name + "_ps.ckt")));
        const std::string exported = reports.texts.front();
        reports.texts.clear();
        window->Activate();
        ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
        platform::Application::PumpMessages();
        EXPECT_EQ(ActiveAnalysisWindow(), nullptr);
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_EQ(reports.texts.front(), exported);
    }
}

// A gate whose definition in the circuit file miscounts its inputs (no Data1, or 5 for
// its three pins) is simulated by its pins; its card follows them as well, and the deck
// is the undamaged circuit's. It read AND(0) or AND(5), which the reader refuses.
TEST_F(NetlistExportRoad, AGateWhoseDefinitionMiscountsItsInputsIsWrittenByItsPins) {
    auto draw = [](CircuitDocument& doc) {
        schematic_test::Place(doc, "Voltage Source", 6, 10, "V1", "DC 1");
        schematic_test::Place(doc, "Ground", 6, 16);
        schematic_test::Place(doc, "Resistor", 6, 10, "R1", "1k");
        doc.AddWire(12, 10, 12, 16);
        schematic_test::Place(doc, "Ground", 12, 16);
        CircuitObject& gate = schematic_test::Place(doc, "And2", 30, 10, "U1");
        gate.SetAttr(ATTR_TIMING_MODEL, "D0GATE");
        gate.SetAttr(ATTR_IO_MODEL, "IO_STD");
    };
    std::string decks[3];
    const char* const data1[] = {"Data1=2\n", "", "Data1=5\n"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::string name = "gate" + std::to_string(k);
        {
            CircuitDocument doc;
            draw(doc);
            ASSERT_EQ(SaveCircuitDocument(doc, (folder / (name + ".cir")).string()), 0);
        }
        std::string file = ReadFile(folder / (name + ".cir"));
        const size_t at = file.find("Data1=2\n");
        ASSERT_NE(at, std::string::npos);
        file.replace(at, 8, data1[k]);
        std::ofstream(folder / (name + ".cir"), std::ios::binary) << file;
        CMDIFrame* window = OpenWithFileOpen(folder / (name + ".cir"));
        ASSERT_NE(window, nullptr);
        const std::string text = ExportSpice(window, name, kIdPSpice, {kIdExportTransient});
        EXPECT_EQ(ReadsBack(name, text), 0) << text;
        EXPECT_NE(text.find("\nU1 AND(2) $G_DPWR $G_DGND "), std::string::npos) << text;
        decks[k] = text.substr(text.find('\n'));
        RunTransient(*window);
        EXPECT_EQ(reports.texts.size(), k ? 1u : 0u);  // the imported definition's note
        reports.texts.clear();
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        platform::Application::PumpMessages();
    }
    EXPECT_EQ(decks[1], decks[0]);
    EXPECT_EQ(decks[2], decks[0]);
}

}  // namespace netlist_export
