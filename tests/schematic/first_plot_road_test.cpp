// The shortest road of a new user: from an empty page to the plot of an RC low-pass drawn
// with the tool bar's parts, values typed as each part is placed, one wire, Alt+1 and F2.
// The transient runs long enough to show the filter settle and plots the filter's
// output, with nothing typed into the Limits dialog. Every click, key and typed field
// is counted.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/curve_cells.h"
#include "app/circuit_analysis.h"
#include "app/program_accelerators.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "schematic_editor.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

class FirstPlotRoad : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        UseProgramKeys();
    }
    // The tool bar's button of the part (one click).
    void Button(const char* component) {
        ++actions;
        Choose(component);
    }
    // A click on the page that places a part: in the attribute dialog that opens, the
    // value typed into the field that has the keyboard (one typed field), then Enter.
    void PlaceTyping(int gx, int gy, const char* value, const char* attribute) {
        ++actions;
        bool typed = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            const int line = d.CurSel(kIdAttrList);
            EXPECT_EQ(d.ItemString(kIdAttrList, line).rfind(attribute, 0), 0u) << d.ItemString(kIdAttrList, line);
            automation::SendTextToItem(d, kIdAttrValue, value);
            automation::SendKeyToItem(d, kIdAttrValue, platform::key::kReturn);
            actions += 2;
            typed = true;
            return 1;
        });
        Click(gx, gy);
        EXPECT_TRUE(typed) << value;
        if (!typed) automation::ClearAnswers();
    }
    void PlaceClick(int gx, int gy) {
        ++actions;
        Click(gx, gy);
    }
    void Press(int key, int modifiers = 0) {
        ++actions;
        automation::PressKey(key, modifiers);
        platform::Application::PumpMessages();
        platform::Application::PumpMessages();
    }
    // R 1k and C 1u from a pulse source to ground: a corner of 159 Hz.
    void DrawRcLowPass() {
        ASSERT_NE(NewSchematic(), nullptr);
        view->SetFocus();
        Button("Resistor");
        PlaceTyping(14, 6, "1k", "VALUE=");  // pins (14,6) (20,6)
        Button("Capacitor");
        PlaceTyping(20, 6, "1u", "VALUE=");  // pins (20,6) (24,6)
        Button("Ground");
        PlaceClick(24, 6);
        PlaceClick(10, 16);
        Button("Pulse Source");
        PlaceTyping(10, 10, "P1", "MODEL=");  // pins (10,10) (10,16), 0 to 5 V every 1 us
        ++actions;
        WireMode();
        ++actions;
        Drag({{10, 10}, {14, 6}});
    }
    int actions = 0;
};

TEST_F(FirstPlotRoad, RcLowPassFromAnEmptyPageToItsPlotInTwentyActions) {
    DrawRcLowPass();
    Press('1', platform::kAltDown);  // Analysis/Transient
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    // Five time constants of 1 ms, the output node: the R-C junction, no source's.
    EXPECT_EQ(d->ItemText(kLimField0), "5m");
    const std::string y = d->ItemText(CAnalysisLimitsDlg::CellId(0, kColYExpression));
    Press(platform::key::F(2));  // Run
    EXPECT_LE(actions, 20);
    std::printf("[ actions ] an RC low-pass from an empty page to its plot: %d\n", actions);

    CAPDraw* plot = ActiveAnalysisView();
    ASSERT_NE(plot, nullptr);
    ASSERT_FALSE(plot->data.curves.empty());
    const int last = plot->data.PointCount(0);
    ASSERT_GT(last, 10);
    // The pulses' mean is 5 V * (0.4 us + half of each 10 ns edge) / 1 us = 2 V; after five
    // time constants the output has come within 1 - exp(-5) of it.
    EXPECT_NEAR(plot->data.X(0, last), 5e-3, 1e-9);
    EXPECT_NEAR(plot->data.Y(0, last), 2.0 * (1 - std::exp(-5.0)), 0.02);
    EXPECT_NEAR(plot->data.Y(0, 0), 0, 0.01);
    // The curve is the filter's output (its input jumps between 0 and 5 V).
    EXPECT_EQ(plot->data.curves[0].caption, "V(" + y.substr(2, y.size() - 3) + ")") << y;
    fs::create_directories("png");
    EXPECT_TRUE(window->Grab().SavePng((fs::current_path() / "png" / "first_plot_road.png").string()));
}

// Alt+2 and F2 on the same drawing: the AC run sweeps the decades around the corner,
// so that its -3 dB point (1 / (2 pi R C) = 159.15 Hz) is on the plot with nothing typed.
TEST_F(FirstPlotRoad, RcLowPassAcShowsItsCornerWithNothingTyped) {
    DrawRcLowPass();
    Press('2', platform::kAltDown);  // Analysis/AC
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    CAnalysisLimitsDlg* d = AnalysisLimitsDialog;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ItemText(kLimField0), "100K,1");
    Press(platform::key::F(2));  // Run
    std::printf("[ actions ] an RC low-pass from an empty page to its AC plot: %d\n", actions);

    CAPDraw* plot = ActiveAnalysisView();
    ASSERT_NE(plot, nullptr);
    ASSERT_FALSE(plot->data.curves.empty());
    const int last = plot->data.PointCount(0);
    ASSERT_GT(last, 10);
    EXPECT_NEAR(plot->data.X(0, 0), 1, 1e-9);
    EXPECT_NEAR(plot->data.X(0, last), 1e5, 1e-3);
    // The first curve is the output's level in dB: where it passes -3 dB, read between points.
    double corner = 0;
    for (int i = 1; i <= last && corner == 0; ++i) {
        const double y0 = plot->data.Y(0, i - 1), y1 = plot->data.Y(0, i);
        if (y0 > -3.0103 && y1 <= -3.0103) {
            const double f0 = std::log10(plot->data.X(0, i - 1)), f1 = std::log10(plot->data.X(0, i));
            corner = std::pow(10.0, f0 + (f1 - f0) * (-3.0103 - y0) / (y1 - y0));
        }
    }
    EXPECT_NEAR(corner, 1 / (2 * M_PI * 1e3 * 1e-6), 3.0);
}

}  // namespace
