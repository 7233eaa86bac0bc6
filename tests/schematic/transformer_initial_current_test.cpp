// An .IC current for a transformer winding, written as the transformer's name with ".LP"
// (first winding) or ".LS" (second): the winding starts with that current and it decays
// through the resistor across it, I0 R exp(-t R / L), while the other winding is left open.
#include <gtest/gtest.h>

#include <cmath>

#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "diode_divider.h"
#include "schematic_frame.h"

using namespace ob7;

namespace {

struct TransformerInitialCurrent : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7txic");
        frame.Show(true);
    }
};

TEST_F(TransformerInitialCurrent, EachWindingStartsWithItsCurrent) {
    // The first winding is 1 mH (pins 3 and 4), the second 4 mH (pins 1 and 2).
    struct Case {
        const char* statement;
        const char* loaded;  // the node of the winding with 10 ohm across it
        double henries;
    } const cases[] = {{".IC I(TX1.LP)=1m", "P1", 1e-3}, {".IC I(TX1.LS)=1m", "S1", 4e-3}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const bool first = std::string(c.loaded) == "P1";
        CMDIFrame* window = nullptr;
        ASSERT_NE(SaveAndOpen("tx" + std::to_string(n++) + ".cir",
                              [&](CircuitDocument& doc) {
                                  Part(doc, "Transformer", 34, 30, "TX1", "1m,4m,0.9", {"S1", "0", "P1", "0"});
                                  Part(doc, "Resistor", 16, 30, "RP", first ? "10" : "1MEG", {"P1", "0"});
                                  Part(doc, "Resistor", 50, 30, "RS", first ? "1MEG" : "10", {"S1", "0"});
                                  doc.text = std::string(c.statement) + "\r\n";
                                  AnalysisSetup& transient = doc.analyses[kTransient];
                                  transient.limits[0] = "1m";
                                  transient.limits[1] = "1u";
                                  transient.options = kFlagOperatingPoint;
                                  CurveRowRecord& row = transient.rows.emplace_back();
                                  row.xExpression = "T";
                                  row.yExpression = std::string("V(") + c.loaded + ")";
                                  row.plotGroup = '1';
                              },
                              &window),
                  nullptr);
        ASSERT_NO_FATAL_FAILURE(RunTransient(*window));
        ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
        CAPDraw* view = ActiveAnalysisView();
        ASSERT_NE(view, nullptr);
        const double tau = c.henries / 10;
        int checked = 0;
        for (int i = 0; i <= view->data.PointCount(0); ++i) {
            const double t = view->data.X(0, i), v = view->data.Y(0, i);
            // At the operating point the winding is a short carrying the current; from the
            // first step on the current runs round through the resistor, into its first pin.
            if (i == 0) continue;
            const double expected = 1e-3 * 10 * std::exp(-t / tau);
            EXPECT_NEAR(v, expected, 2e-3 * 1e-2) << t;
            ++checked;
        }
        EXPECT_GT(checked, 20);
        EndCircuitAnalysis();
        window->OnClose();
        platform::Application::PumpMessages();
        reports.texts.clear();  // the run marked the drawing changed: closing asks to save
    }
}

}  // namespace
