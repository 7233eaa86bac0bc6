// The operating point a Transient run from the Analysis menu leaves on a drawing opened by
// File/Open: node voltages on the labels of the drawn nodes, and the currents and powers of
// the controlled sources, a capacitor, a transformer and a transmission line, against
// ngspice 39 and closed forms.
//
// Two inverters come first in the drawing: their middle and output nodes are digital, so
// every analog node drawn after them has another number in the compiled circuit than in
// the drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "circuit/document_files.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "diode_divider.h"
#include "schematic_frame.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {


// The drawing of the deck in the test below, with digital gates in front.
void DrawControlledSources(CircuitDocument& doc) {
    Part(doc, "Voltage Source", 10, 10, "V1", "5", {"IN", "0"});
    for (auto [x, name, in, out] : {std::tuple{20, "U1", "IN", "MID"}, {34, "U2", "MID", "OUT"}}) {
        CircuitObject& gate = Part(doc, "Inverter", x, 10, name, nullptr, {in, out});
        gate.SetAttr(ATTR_TIMING_MODEL, "DLY");
        gate.SetAttr(ATTR_IO_MODEL, "IOM");
        gate.SetAttr(ATTR_POWER_NODE, "$G_DPWR");
        gate.SetAttr(ATTR_GROUND_NODE, "$G_DGND");
    }
    Part(doc, "Voltage Source", 10, 30, "V2", "2", {"A", "0"});
    Part(doc, "Resistor", 16, 30, "R1", "1k", {"A", "B"});
    Part(doc, "Resistor", 28, 30, "R2", "1k", {"B", "0"});
    Part(doc, "VofV", 44, 30, "E1", "3", {"EOUT", "0", "B", "0"});
    Part(doc, "Resistor", 50, 30, "R3", "2k", {"EOUT", "0"});
    Part(doc, "IofV", 66, 30, "G1", "2m", {"GOUT", "0", "B", "0"});
    Part(doc, "Resistor", 72, 30, "R4", "1k", {"GOUT", "0"});
    Part(doc, "Resistor", 16, 50, "R6", "1k", {"A", "HC"});
    Part(doc, "VofI", 34, 50, "H1", "500", {"HOUT", "0", "HC", "0"});
    Part(doc, "Resistor", 40, 50, "R7", "500", {"HOUT", "0"});
    Part(doc, "Resistor", 56, 50, "R8", "2k", {"A", "FC"});
    Part(doc, "IofI", 74, 50, "F1", "2", {"FOUT", "0", "FC", "0"});
    Part(doc, "Resistor", 80, 50, "R9", "1k", {"FOUT", "0"});
    // The capacitor before its resistor: of two parts in series the first shows the current.
    Part(doc, "Capacitor", 28, 70, "C1", "1u", {"CN", "0"});
    Part(doc, "Resistor", 16, 70, "R5", "1k", {"IN2", "CN"});
    Part(doc, "Voltage Source", 10, 70, "V3", "PULSE(0 1 0 1n 1n 1 2)", {"IN2", "0"});
    // A transformer's first winding is pins 2 and 3; at DC a winding is a short. It comes
    // before the resistor in series with it, to show the current itself.
    Part(doc, "Transformer", 34, 90, "TX1", "1m,1m,0.9", {"S1", "0", "P1", "0"});
    Part(doc, "Voltage Source", 10, 90, "V4", "1", {"TP", "0"});
    Part(doc, "Resistor", 16, 90, "R10", "1k", {"TP", "P1"});
    Part(doc, "Resistor", 44, 90, "R11", "1k", {"S1", "0"});
    Part(doc, "Voltage Source", 10, 110, "V5", "1", {"TA", "0"});
    Part(doc, "Resistor", 16, 110, "R12", "50", {"TA", "TB1"});
    Part(doc, "Tline", 28, 110, "TL1", "TL", {"TB1", "0", "TB2", "0"}, ATTR_MODEL);
    Part(doc, "Resistor", 40, 110, "R13", "50", {"TB2", "0"});
    // A formula's sources, one with an integral whose helper parts show nothing, a Laplace
    // source of DC gain 3 and a sample and hold, all from V(B).
    Part(doc, "NFV", 10, 130, "N1", "2*V(B)", {"NV", "0"});
    Part(doc, "Resistor", 16, 130, "R14", "1k", {"NV", "0"});
    Part(doc, "NFI", 28, 130, "N2", "1m+0*SDT(V(B))", {"NI", "0"});
    Part(doc, "Resistor", 34, 130, "R15", "1k", {"NI", "0"});
    Part(doc, "LFVofV", 50, 130, "LA1", "3/(1+S)", {"LOUT", "0", "B", "0"}, ATTR_LAPLACE);
    Part(doc, "Resistor", 64, 130, "R16", "1k", {"LOUT", "0"});
    Part(doc, "Sample and Hold", 76, 130, "SH1", "3*V(B)", {"SOUT", "0"}, ATTR_INPUT_EXPR)
        .SetAttr(ATTR_PERIOD, "1m");
    Part(doc, "Resistor", 82, 130, "R17", "1k", {"SOUT", "0"});
    doc.text = ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\r\n.MODEL IOM UIO\r\n.MODEL TL TRN(Z0=50 TD=100u)\r\n";
    AnalysisSetup& transient = doc.analyses[kTransient];
    transient.limits[0] = "2m";
    transient.limits[1] = "10u";
    transient.options = kFlagOperatingPoint;
    CurveRowRecord& row = transient.rows.emplace_back();
    row.xExpression = "T";
    row.yExpression = "V(CN)";
    row.plotGroup = '1';
    Looks(doc);
}

struct SchematicOperatingPointRoad : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7oproad");
        frame.Show(true);
    }
};

}  // namespace

TEST_F(SchematicOperatingPointRoad, LabelsAndSourcesShowTheirOwnValues) {
    CMDIFrame* window = nullptr;
    CCirDraw* view = SaveAndOpen("sources.cir", DrawControlledSources, &window);
    ASSERT_NE(view, nullptr);
    ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    const CircuitDocument& doc = *view->document;

    // The label of the node at a part's pin.
    auto label = [&](const char* part, int pin) {
        const CircuitObject* p = PartNamed(doc, part);
        EXPECT_NE(p, nullptr) << part;
        if (!p) return std::nan("");
        const int32_t node = p->pinNodes.at(static_cast<size_t>(pin));
        const auto e = std::find_if(doc.nodeTable.begin(), doc.nodeTable.end(),
                                    [&](const NodeTableEntry& n) { return n.node == node && n.kind == 0; });
        return e == doc.nodeTable.end() ? std::nan("") : e->value;
    };
    // ngspice 39 (op) of the deck
    //   V2 A 0 2, R1 A B 1k, R2 B 0 1k, E1 EOUT 0 B 0 3, R3 EOUT 0 2k, G1 GOUT 0 B 0 2m,
    //   R4 GOUT 0 1k, R6 A HC 1k, VS HC 0 0, H1 HOUT 0 VS 500, R7 HOUT 0 500, R8 A FC 2k,
    //   VF FC 0 0, F1 FOUT 0 VF 2, R9 FOUT 0 1k:
    // v(b) = 1, v(eout) = 3, v(gout) = -2, v(hout) = 1, v(fout) = -2. IN is V1's 5 V; C1 is
    // open at the operating point.
    struct Node {
        const char* part;
        int pin;
        double volts;
    } const nodes[] = {
        {"V1", 0, 5.0}, {"R2", 0, 1.0}, {"R3", 0, 3.0},  {"R4", 0, -2.0},
        {"R7", 0, 1.0}, {"R9", 0, -2.0}, {"C1", 0, 0.0},
    };
    for (const Node& n : nodes) EXPECT_NEAR(label(n.part, n.pin), n.volts, 1e-6 + 1e-4 * std::fabs(n.volts)) << n.part;

    // The value texts: a source's current and the power it delivers. ngspice 39:
    // i(e1) = -1.5m, @g1[i] = 2m, i(h1) = -2m, @f1[i] = 2m; @e1[p] = -4.5m, @g1[p] = -4m,
    // @h1[p] = -2m, @f1[p] = -4m (absorbed; the drawing shows generated power). C1, as
    // every value, at the transient's operating point: no current.
    // The transformer's first winding carries 1 V over 1k; the line, 1 V over its two 50 ohm
    // ends, the same 10 mA at both ports. N1 puts 2 V, N2 1 mA, LA1 3 V
    // and SH1 its sample of 3 V on 1k.
    struct Shown {
        const char* part;
        bool current;
        int nth;  // of the part's current or power entries
        const char* prefix;
        double value;
    } const shown[] = {
        {"E1", true, 0, "", 1.5e-3},      {"G1", true, 0, "", 2e-3},      {"H1", true, 0, "", 2e-3},
        {"F1", true, 0, "", 2e-3},        {"E1", false, 0, "pg=", 4.5e-3}, {"G1", false, 0, "pg=", 4e-3},
        {"H1", false, 0, "pg=", 2e-3},    {"F1", false, 0, "pg=", 4e-3},  {"C1", true, 0, "", 0.0},
        {"TX1", true, 0, "", 1e-3},       {"TL1", true, 0, "", 10e-3},    {"TL1", true, 1, "", 10e-3},
        {"N1", true, 0, "", 2e-3},        {"N1", false, 0, "pg=", 4e-3},  {"N2", true, 0, "", 1e-3},
        {"N2", false, 0, "pg=", 1e-3},    {"LA1", true, 0, "", 3e-3},     {"LA1", false, 0, "pg=", 9e-3},
        {"SH1", true, 0, "", 3e-3},       {"SH1", false, 0, "pg=", 9e-3},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(std::string(s.part) + (s.current ? " current " : " power ") + std::to_string(s.nth));
        const CircuitObject* part = PartNamed(doc, s.part);
        auto e = view->values.begin();
        for (int n = 0; n <= s.nth && e != view->values.end(); ++n) {
            if (n > 0) ++e;
            e = std::find_if(e, view->values.end(), [&](const OperatingPointEntry& v) {
                return view->ValueTextPart(v) == part && ((v.flags & VE_CURRENT) != 0) == s.current;
            });
        }
        ASSERT_NE(e, view->values.end());
        const std::string text = ValueEntryText(*e, true, true, true, view->valueDigits, view->valueStyle);
        ASSERT_EQ(text.rfind(s.prefix, 0), 0u) << text;
        // Three digits of the schematic's number format.
        EXPECT_NEAR(ParseNumber(text.substr(std::string(s.prefix).size()).c_str(), nullptr), s.value, 5e-3 * s.value)
            << text;
    }

    // The first winding's texts stand beside the middle of its pins, outside the part.
    const CircuitObject* transformer = PartNamed(doc, "TX1");
    ASSERT_NE(transformer, nullptr);
    const Point32 top = PinAt(*transformer, 2), bottom = PinAt(*transformer, 3);
    const auto winding = std::find_if(view->values.begin(), view->values.end(), [&](const OperatingPointEntry& v) {
        return view->ValueTextPart(v) == transformer && (v.flags & VE_STORED);
    });
    ASSERT_NE(winding, view->values.end());
    EXPECT_LT(winding->x, top.x * 8);
    EXPECT_EQ(winding->y, (top.y + bottom.y) * 4);
}
