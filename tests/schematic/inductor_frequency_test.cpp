// An inductor's FREQ formula gives its inductance at each frequency of an AC run: a
// high-pass of 1 kohm into L = 1m (1 + F / 10k) has |V(OUT)| = w L / sqrt(R^2 + (w L)^2).
#include <gtest/gtest.h>

#include <cmath>

#include "circuit/analysis_setup.h"
#include "libraries/attribute_ids.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "diode_divider.h"
#include "schematic_frame.h"

using namespace ob7;

namespace {

struct InductorFrequency : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7lfreq");
        frame.Show(true);
    }
};

// The circuit is built in code, saved, opened in a window and run through the same commands as the
// menu; the plotted curve is then compared point by point with the closed formula.
TEST_F(InductorFrequency, TheFreqFormulaIsTheInductanceInAc) {
    CMDIFrame* window = nullptr;
    ASSERT_NE(SaveAndOpen("lfreq.cir",
                          [](CircuitDocument& doc) {
                              CircuitObject& v = PlaceByPin(doc, "Voltage Source", {10, 30}, 0, "V1", "AC 1");
                              // No wires are drawn: R1 and V1 meet because both carry the label
                              // IN, and R1 and L1 because both carry OUT.
                              UpdateNodeLabelFlag(doc.AddGridText("IN", PinAt(v, 0).x, PinAt(v, 0).y));
                              Ground(doc, PinAt(v, 1));
                              CircuitObject& r = PlaceByPin(doc, "Resistor", {20, 30}, 0, "R1", "1k");
                              UpdateNodeLabelFlag(doc.AddGridText("IN", PinAt(r, 0).x, PinAt(r, 0).y));
                              UpdateNodeLabelFlag(doc.AddGridText("OUT", PinAt(r, 1).x, PinAt(r, 1).y));
                              CircuitObject& l = PlaceByPin(doc, "Inductor", {40, 30}, 0, "L1", "1m");
                              // The plain value 1m alone would give 0.532 at 100 kHz; with the
                              // formula L is 11 mH there and the output 0.990, so an ignored FREQ
                              // fails the check.
                              l.SetAttr(ATTR_FREQ, "1m*(1+F/10K)");
                              UpdateNodeLabelFlag(doc.AddGridText("OUT", PinAt(l, 0).x, PinAt(l, 0).y));
                              Ground(doc, PinAt(l, 1));
                              AnalysisSetup& ac = doc.analyses[kAc];
                              int count = 0;
                              const char* const* names = AnalysisLimitNames(kAc, &count);
                              // Limits are matched by name, so the test does not depend on their
                              // order; those not named here are left empty.
                              for (int n = 0; n < count; ++n) {
                                  const std::string name = names[n];
                                  ac.limits[n] = name == "FRange" ? "100K,1K" : name == "NPts" ? "11" : name == "Temp" ? "27" : "";
                              }
                              ac.options = 0x40 | 0x2000;  // operating point first, logarithmic steps
                              CurveRowRecord& row = ac.rows.emplace_back();
                              row.xExpression = "F";
                              // The source's AC magnitude is 1, so the output's magnitude is
                              // itself the gain.
                              row.yExpression = "MAG(V(OUT))";
                              row.plotGroup = '1';
                          },
                          &window),
              nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601));  // Analysis/AC
    CG2DFrame* analysis = ActiveAnalysisWindow();
    ASSERT_NE(analysis, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    // The menu command opens the analysis window; the run is a command of its own, sent to that
    // window.
    ASSERT_TRUE(analysis->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << reports.texts.front();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    int checked = 0;
    // PointCount gives the index of the last point, hence the inclusive bound.
    for (int i = 0; i <= view->data.PointCount(0); ++i) {
        const double f = view->data.X(0, i);
        // At 10 kHz L is 2 mH, so wl is 125.7 ohm and the expected output 0.1247; the 1e6 below is
        // R squared.
        const double wl = 2 * M_PI * f * 1e-3 * (1 + f / 1e4);
        EXPECT_NEAR(view->data.Y(0, i), wl / std::sqrt(1e6 + wl * wl), 1e-6) << f;
        ++checked;
    }
    // Guards against a curve too short to have tested the sweep.
    EXPECT_GE(checked, 11);
}

}  // namespace
