// A new user's first circuit: File/New Schematic, a pulse source, a resistor, a capacitor
// and ground from the Component menu, wired with the mouse; Analysis/Transient (AC, DC)
// and Run with nothing typed into the Limits dialog but
// the name of the DC sweep's source. The new circuit's analyses plot a
// curve of the first named node at once, transient and DC on linear scales, AC on a
// logarithmic frequency axis. A waveform source placed with its dialog accepted as it
// stands, without a model name, is named as such by the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "analysis/numeric_output.h"
#include "analysis_road.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/curve_cells.h"
#include "app/circuit_analysis.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "schematic_editor.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

class NewCircuitAnalysis : public SchematicEditor {
protected:
    // Source at (10,10)-(10,16) with its ground, R from (14,6) to (20,6), C from (20,6)
    // down to ground; the R-C node named OUT.
    void DrawRc(const char* source) {
        ASSERT_NE(NewSchematic(), nullptr);
        PlaceAt(source, 10, 10);
        PlaceAt("Ground", 10, 16);
        PlaceAt("Resistor", 14, 6);
        PlaceAt("Capacitor", 26, 6);  // pins (26,6) (30,6)
        PlaceAt("Ground", 30, 12);
        WireMode();
        Drag({{10, 10}, {14, 6}});
        Drag({{20, 6}, {26, 6}});
        Drag({{30, 6}, {30, 12}});
        ASSERT_TRUE(view->ExecuteCommand(kModeText));
        automation::QueueModalScript([](platform::Dialog& d) {
            TextSheetPage(d).SetItemText(10, "OUT");
            automation::ClickItem(d, 1);
            return 1;
        });
        Click(22, 6);
        SelectMode();
        SetValue(17, 6, "1k");
        SetValue(28, 6, "1u");
    }
    // Analysis menu item of the kind, Run as the Limits dialog stands; the run's curves.
    CAPDraw* Run(int kind) {
        EXPECT_TRUE(frame.ExecuteCommand(17600 + kind));
        CG2DFrame* window = ActiveAnalysisWindow();
        EXPECT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        if (!window) return nullptr;
        CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
        EXPECT_NE(d, nullptr);
        // DC sweeps what the user names; the other analyses need nothing typed.
        if (d && kind == kCurvesDc) {
            const int name1 = kLimField0 + 3;
            d->FocusItem(name1);
            d->SetItemText(name1, "V1");
            automation::SendKeyToItem(*d, name1, platform::key::kReturn);
        }
        EXPECT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // Types a model name into the MODEL attribute of the part at (gx, gy), then OK.
    void TypeModelName(int gx, int gy, const char* name) {
        automation::QueueModalScript([name](platform::Dialog& d) {
            for (int line = 0; line < d.ItemCount(kIdAttrList); ++line)
                if (d.ItemString(kIdAttrList, line).rfind("MODEL=", 0) == 0) {
                    d.SetCurSel(kIdAttrList, line);
                    d.OnControlNotify(kIdAttrList, platform::Notify::SelChange);
                }
            automation::SendTextToItem(d, kIdAttrValue, name);
            automation::ClickItem(d, 1);
            return 1;
        });
        DoubleClick(gx, gy);
    }
    void Exit() {
        EXPECT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
        platform::Application::PumpMessages();
    }
};

}  // namespace

TEST_F(NewCircuitAnalysis, EachAnalysisOfANewCircuitPlotsTheFirstNamedNodeOnItsUsualScales) {
    DrawRc("Voltage Source");
    ASSERT_FALSE(HasFailure());
    SetValue(10, 13, "PULSE(0 1 0 1u 1u 5m 10m) AC 1");
    ASSERT_FALSE(HasFailure());
    const struct {
        int kind;
        const char* y;
        int linearX, linearY;
    } cases[] = {{kCurvesTransient, "v(OUT)", 1, 1}, {kCurvesAc, "db(v(OUT))", 0, 1}, {kCurvesDc, "v(OUT)", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const size_t reported = reports.texts.size();
        CAPDraw* plot = Run(c.kind);
        ASSERT_NE(plot, nullptr);
        // The Limits dialog shows the curve the run plots.
        CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->ItemText(CAnalysisLimitsDlg::CellId(0, kColPlotGroup)), "1");
        EXPECT_EQ(d->ItemText(CAnalysisLimitsDlg::CellId(0, kColYExpression)), c.y);
        if (c.kind == kCurvesTransient) {
            EXPECT_EQ(d->ItemText(kLimField0), "20m");  // two periods of the pulses
            EXPECT_TRUE(d->Grab().SavePng(PngPath("new_circuit_transient_limits.png")));
        }
        ASSERT_FALSE(plot->data.curves.empty());
        const GraphRecord& g = plot->data.curves[0];
        EXPECT_EQ(g.caption, c.y == std::string("v(OUT)") ? "V(OUT)" : "DB(V(OUT))");
        EXPECT_EQ(g.axis[kXAxis].linear, c.linearX);
        EXPECT_EQ(g.axis[kYAxis].linear, c.linearY);
        EXPECT_EQ(reports.texts.size(), reported) << reports.texts.back();
        Exit();
    }
}

// A waveform source left without a model name: the run says that the part has none and
// what to do, never "Missing model statement ''.".
TEST_F(NewCircuitAnalysis, ASourceWithoutAModelNameIsNamedAsSuchByTheRun) {
    DrawRc("Sine Source");
    ASSERT_FALSE(HasFailure());
    const size_t reported = reports.texts.size();
    EXPECT_TRUE(frame.ExecuteCommand(17600));
    platform::Application::PumpMessages();
    ASSERT_GT(reports.texts.size(), reported);
    EXPECT_EQ(reports.texts.back(),
              "30102: The selected part has no model name. Double-click it and choose or type a model name in its "
              "attribute dialog.\n");
}

// A new model name typed into a source's dialog and left with OK, its parameters as
// shown, becomes a model of the circuit: the transient runs with it.
TEST_F(NewCircuitAnalysis, ATypedModelNameBecomesAModelOfTheCircuit) {
    DrawRc("Sine Source");
    ASSERT_FALSE(HasFailure());
    TypeModelName(10, 13, "SIN1");
    view->SyncTextToDocument();
    EXPECT_NE(view->document->text.find(".MODEL SIN1 SIN"), std::string::npos) << view->document->text;
    const size_t reported = reports.texts.size();
    CAPDraw* plot = Run(kCurvesTransient);
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(reports.texts.size(), reported) << reports.texts.back();
    EXPECT_GT(plot->data.PointCount(0), 2);
    Exit();
}

// A sine source is offered as the DC sweep's variable, and the sweep moves it: with the
// capacitor open, OUT follows the source from 0 V to 10 V.
TEST_F(NewCircuitAnalysis, DcSweepOfASineSourceMovesTheSource) {
    DrawRc("Sine Source");
    ASSERT_FALSE(HasFailure());
    TypeModelName(10, 13, "SIN1");
    const size_t reported = reports.texts.size();
    CAPDraw* plot = Run(kCurvesDc);
    ASSERT_NE(plot, nullptr);
    ASSERT_EQ(reports.texts.size(), reported) << reports.texts.back();
    ASSERT_FALSE(plot->data.curves.empty());
    const int last = plot->data.PointCount(0);
    ASSERT_GT(last, 2);
    EXPECT_NEAR(plot->data.X(0, 0), 0, 1e-9);
    EXPECT_NEAR(plot->data.X(0, last), 10, 1e-9);
    for (int i = 0; i <= last; ++i) EXPECT_NEAR(plot->data.Y(0, i), plot->data.X(0, i), 1e-6) << i;
    Exit();
}

// A sine source named as the AC run's noise input: the run refers the output noise to it
// with a gain of one, where it said "Source not found".
TEST_F(NewCircuitAnalysis, NoiseInputMayBeASineSource) {
    DrawRc("Sine Source");
    ASSERT_FALSE(HasFailure());
    TypeModelName(10, 13, "SIN1");
    ASSERT_TRUE(frame.ExecuteCommand(17600 + kCurvesAc));
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    auto enter = [d](int id, const char* text) {
        d->FocusItem(id);
        d->SetItemText(id, text);
        automation::SendKeyToItem(*d, id, platform::key::kReturn);
    };
    enter(kLimField0 + 4, "V1");
    enter(kLimField0 + 5, "OUT");
    enter(CAnalysisLimitsDlg::CellId(0, kColYExpression), "inoise");
    const size_t reported = reports.texts.size();
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    platform::Application::PumpMessages();
    ASSERT_EQ(reports.texts.size(), reported) << reports.texts.back();
    CAPDraw* plot = ActiveAnalysisView();
    ASSERT_NE(plot, nullptr);
    const int last = plot->data.PointCount(0);
    ASSERT_GT(last, 2);
    // The resistor's noise reaches OUT through the same divider as the input: referred to
    // the input it is sqrt(4kTR) = 4.07 nV/rtHz at every frequency.
    EXPECT_NEAR(plot->data.Y(0, 0), 4.07e-9, 0.05e-9);
    Exit();
}

// Exit Analysis gives the schematic its tool buttons back at once: the idle update of the
// tool bars runs after the analysis window has gone, not only at the user's next input.
TEST_F(NewCircuitAnalysis, ExitAnalysisGivesTheToolButtonsBackWithoutFurtherInput) {
    DrawRc("Voltage Source");
    ASSERT_FALSE(HasFailure());
    CCirDraw* schematic = view;
    ASSERT_TRUE(schematic->mainToolBar);
    int idles = 0;
    TestApp().idle = [&](int count) {
        if (count == 0) {
            ++idles;
            UpdateDrawToolBars();
        }
        return false;
    };
    const auto wireEnabled = [&] { return schematic->mainToolBar->ButtonState(kModeOrthoWire).enabled; };
    ASSERT_NE(Run(kCurvesTransient), nullptr);
    const int before = idles;
    ASSERT_TRUE(platform::Application::PumpUntil([&] { return idles > before; }, 2000));
    EXPECT_FALSE(wireEnabled());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdExitAnalysis));
    EXPECT_TRUE(platform::Application::PumpUntil([&] { return !ActiveAnalysisWindow() && wireEnabled(); }, 2000));
    TestApp().idle = nullptr;
}
