// The plot window as a user reaches it: a deck opened in a text window, the main frame's
// Transient command, Run in the analysis window. The header names the circuit and its
// runs, a time curve keeps its times beside a HARM curve, a digital curve tells its
// states in tooltips and value tags, and the trackers show and hide the tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "app/circuit_analysis.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/curve_cells.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "foundation/time_stamp.h"
#include "app/tool_buttons.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "circuit/views/circuit_window.h"
#include "plots/analysis_window.h"
#include "plots/axis_transform.h"
#include "plots/plot_view.h"
#include "schematic_drawing.h"
#include "program_frame.h"
#include "ui/framework/shell_state.h"

using namespace ob7;

namespace plot_window {
namespace {

// A pulse through two inverters into a resistor.
constexpr const char* kDigitalDeck =
    "plot road\r\nV1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\r\n"
    "U1 INV $G_DPWR $G_DGND IN MID DLY IOM\r\nU2 INV $G_DPWR $G_DGND MID OUT DLY IOM\r\nR1 OUT 0 1K\r\n"
    ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\r\n.MODEL IOM UIO\r\n"
    ".TRAN 10N 8U 0 1N\r\n.PLOT TRAN V(IN)\r\n.PLOT TRAN D(MID)\r\n.END\r\n";

// A pulse with its harmonics in the same pane.
constexpr const char* kHarmDeck =
    "harm road\r\nV1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\r\nR1 IN 0 1K\r\n"
    ".TRAN 10N 8U 0 1N\r\n.PLOT TRAN V(IN) HARM(V(IN))\r\n.END\r\n";

// A low-pass with its corner at 159 Hz, swept from 10 Hz to 100 kHz.
constexpr const char* kAcDeck =
    "ac road\r\nV1 IN 0 AC 1\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n.AC DEC 10 10 100K\r\n.PLOT AC V(OUT)\r\n.END\r\n";

struct PlotWindowRoad : ProgramFrame {
    void SetUp() override { OpenProgramFrame("ob7plotroad", platform::Rect{0, 0, 1100, 760}); }
    // A plot window that fills the frame leaves the Limits dialog no room after a run:
    // F9 brings it back.
    static void PressF9() {
        platform::automation::PressKey(platform::key::F(9));
        platform::Application::PumpMessages();
    }
    int CurveNamed(CAPDraw& view, const std::string& name) {
        for (int c = 0; c < view.data.plottedCount; ++c)
            if (view.data.curves[c].caption == name) return c;
        return -1;
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
};

TEST_F(PlotWindowRoad, ATimeCurveKeepsItsTimesBesideAHarmCurve) {
    ASSERT_NE(OpenDeck("harm.cir", kHarmDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    const int time = CurveNamed(*view, "V(IN)"), harm = CurveNamed(*view, "HARM(V(IN))");
    ASSERT_GE(time, 0);
    ASSERT_GE(harm, 0);
    const PlotData& d = view->data;
    EXPECT_NE(d.storeCurves[harm].columns[0], d.storeCurves[time].columns[0]);
    // The time curve's X are its times, 0 to 8 us in order; beside a DSP curve the curves
    // are sampled where it is, 8192 steps of 8 us / 8192.
    double previous = -1;
    for (int i = 0; i <= d.PointCount(time); ++i) {
        const double t = view->data.X(time, i);
        ASSERT_GE(t, previous) << i;
        previous = t;
    }
    EXPECT_NEAR(previous, 8e-6 * 8191 / 8192, 1e-12);
    EXPECT_EQ(d.PointCount(time), 8191);

    // The wheel zooms the pane under the pointer, with Ctrl held or not, as a schematic
    // does: toward the user in by two, away from the user out again; the time under the
    // pointer stays under it.
    platform::Application::PumpMessages();
    const AxisScaleRecord& x = d.curves[time].axis[kXAxis];
    const double low = x.min, high = x.max, span = high - low;
    const platform::Rect& plot = d.curves[time].plot;
    const platform::Point at{plot.left + (plot.right - plot.left) / 4, (plot.top + plot.bottom) / 2};
    const double under = PixelToValue(d.curves[time], kXAxis, at.x);
    platform::automation::SendMouse(*view, platform::MouseAction::Wheel, at, 0, -120);
    platform::Application::PumpMessages();
    EXPECT_NEAR(x.max - x.min, span / 2, span * 1e-9);
    // The zoomed range is rounded to its tick step, which the pane's width (its labels'
    // font) decides: the time keeps its place to within that step.
    EXPECT_NEAR((under - x.min) / (x.max - x.min), (under - low) / span, 1e-2);
    EXPECT_NEAR(PixelToValue(d.curves[time], kXAxis, at.x), under, span * 1e-2);
    // Out again with Ctrl held: the whole span back, about the same time under the
    // pointer (the scale's labels may move the pane's edge by a few pixels).
    platform::automation::SendMouse(*view, platform::MouseAction::Wheel, at, platform::kMouseCtrl, 120);
    platform::Application::PumpMessages();
    EXPECT_NEAR(x.max - x.min, span, span * 1e-9);
    EXPECT_NEAR(x.min, low, span * 1e-2);
}

TEST_F(PlotWindowRoad, HeaderDigitalStatesAndTrackers) {
    ASSERT_NE(OpenDeck("road.cir", kDigitalDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    CAPDraw* view = ActiveAnalysisView();
    // Before a run the header names the circuit.
    EXPECT_EQ(view->GetPlotTitle(false, true), "road.cir");
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    // After it, with the run's temperature.
    EXPECT_EQ(view->GetPlotTitle(false, true), "road.cir Temperature=27");
    const int digital = CurveNamed(*view, "D(MID)");
    ASSERT_GE(digital, 0);
    const PlotData& d = view->data;

    // The pulse is high from 1 us to 6 us: MID is low (0) at 3 us, high (1) again at 7.5 us.
    view->SetMode(kModeCursor);
    platform::Application::PumpMessages();
    const GraphRecord& g = d.curves[digital];
    const int band = (g.digitalBandTop + g.digitalBandBottom) / 2;
    auto tipAt = [&](double t) { return view->ToolTipText({ValueToPixel(g, kXAxis, t), band}); };
    EXPECT_EQ(tipAt(3e-6).substr(tipAt(3e-6).find(',') + 1), "0") << tipAt(3e-6);
    EXPECT_EQ(tipAt(7.5e-6).substr(tipAt(7.5e-6).find(',') + 1), "1") << tipAt(7.5e-6);

    // The Cursor tracker (on) shows the "X,Y" tags at the cursors; Intercept (off) the
    // axis tags. Ctrl+I turns the axis tags on.
    view->SelectCurve(digital);
    view->RepaintAll();
    platform::Application::PumpMessages();
    auto shown = [&](int kind) {
        return std::count_if(std::begin(view->markers), std::end(view->markers),
                             [&](const CursorMarker& m) { return m.kind == kind && m.shown; });
    };
    EXPECT_EQ(shown(2), 2);
    EXPECT_EQ(shown(0), 0);
    ASSERT_TRUE(view->ExecuteCommand(kCmdTrackIntercept));
    platform::Application::PumpMessages();
    EXPECT_EQ(view->trackIntercept, 1);
    EXPECT_EQ(shown(0), 2);
    EXPECT_EQ(shown(1), 2);
    ASSERT_TRUE(view->ExecuteCommand(kCmdTrackCursor));
    platform::Application::PumpMessages();
    EXPECT_EQ(shown(2), 0);
    std::filesystem::create_directories("png");
    EXPECT_TRUE(window->Grab().SavePng("png/plot_window_header_digital_harm.png"));
}

// Sines of 5 V and 6 V in one pane: both auto-scale to -6 .. 9 in steps of 1.5 (the
// first step of the table that covers the data with one division to spare), so one Y
// scale serves both, and the bounds are the round numbers themselves.
TEST_F(PlotWindowRoad, CurvesScaledToTheSameRangeShareOneYScale) {
    ASSERT_NE(OpenDeck("sines.cir", "sines\r\nV1 A 0 SIN(0 5 1K)\r\nR1 A 0 1K\r\nV2 B 0 SIN(0 6 1K)\r\nR2 B 0 1K\r\n"
                                    ".TRAN 10U 2M\r\n.PLOT TRAN V(A) V(B)\r\n.END\r\n"),
              nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    const int a = CurveNamed(*view, "V(A)"), b = CurveNamed(*view, "V(B)");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    for (int c : {a, b}) {
        EXPECT_EQ(view->data.curves[c].axis[kYAxis].min, -6) << c;
        EXPECT_EQ(view->data.curves[c].axis[kYAxis].max, 8) << c;
        EXPECT_EQ(view->data.curves[c].axis[kYAxis].gridStep, 2) << c;
    }
    EXPECT_EQ(view->data.curves[a].showsYScale + view->data.curves[b].showsYScale, 1);
}

// A step is 1, 2 or 5 times a power of ten.
bool OneTwoFive(double step) {
    if (!(step > 0)) return false;
    const double m = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

// The labels of an axis stand on the multiples of one 1-2-5 step, and there are some.
void ExpectRoundLabels(CAPDraw& view, int curve, int axis) {
    const std::vector<double> v = view.AxisLabelValues(curve, axis, false);
    ASSERT_GE(v.size(), 3u) << axis;
    const double step = v[1] - v[0];
    EXPECT_TRUE(OneTwoFive(step)) << axis << ": step " << step;
    for (size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i] / step, std::round(v[i] / step), 1e-6) << axis << ": " << v[i];
        if (i > 0) {
            EXPECT_NEAR(v[i] - v[i - 1], step, step * 1e-6) << axis;
        }
    }
}

// An awkward amplitude scales to round limits and a 1-2-5 step; after a wheel zoom off
// the middle the labels and the edges are still round.
TEST_F(PlotWindowRoad, TicksStayOnRoundValuesAfterAZoom) {
    ASSERT_NE(OpenDeck("odd.cir", "odd\r\nV1 A 0 SIN(0.0123 0.577 1K)\r\nR1 A 0 1K\r\n"
                                  ".TRAN 10U 4.003M\r\n.PLOT TRAN V(A)\r\n.END\r\n"),
              nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    const int a = CurveNamed(*view, "V(A)");
    ASSERT_GE(a, 0);
    const AxisScaleRecord& y = view->data.curves[a].axis[kYAxis];
    EXPECT_TRUE(OneTwoFive(y.gridStep)) << y.gridStep;
    EXPECT_NEAR(y.min / y.gridStep, std::round(y.min / y.gridStep), 1e-9);
    EXPECT_NEAR(y.max / y.gridStep, std::round(y.max / y.gridStep), 1e-9);
    ExpectRoundLabels(*view, a, kXAxis);
    ExpectRoundLabels(*view, a, kYAxis);
    const platform::Rect& plot = view->data.curves[a].plot;
    const platform::Point at{plot.left + (plot.right - plot.left) / 3, plot.top + (plot.bottom - plot.top) / 3};
    for (int turn = 0; turn < 3; ++turn) {
        platform::automation::SendMouse(*view, platform::MouseAction::Wheel, at, 0, -120);
        platform::Application::PumpMessages();
        SCOPED_TRACE(turn);
        ExpectRoundLabels(*view, a, kXAxis);
        ExpectRoundLabels(*view, a, kYAxis);
    }
    // The edges too are round: whole multiples of a 1-2-5 step that cuts the span into
    // at most ten divisions.
    for (int axis : {kXAxis, kYAxis}) {
        const AxisScaleRecord& r = view->data.curves[a].axis[axis];
        const double span = std::fabs(r.max - r.min);
        bool round = false;
        for (int p = static_cast<int>(std::floor(std::log10(span))) - 2; p <= std::log10(span) + 1; ++p)
            for (double m : {1.0, 2.0, 5.0}) {
                const double step = m * std::pow(10.0, p), n = span / step;
                auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-6; };
                round = round || (n <= 10 + 1e-9 && whole(n) && whole(r.min / step) && whole(r.max / step));
            }
        EXPECT_TRUE(round) << axis << ": " << r.min << " to " << r.max;
    }
    std::filesystem::create_directories("png");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_round_ticks_zoomed.png"));
}

// The wheel over an AC plot's frequency axis (10 Hz to 100 kHz, four decades): each notch
// away from the user doubles the span in decades about the frequency under the pointer,
// toward the user halves it; the limits are 1, 2 or 5 times a power of ten, and zooming
// out stops three decades beyond the swept frequencies (10 mHz to 100 MHz).
TEST_F(PlotWindowRoad, TheWheelZoomsALogAxisByDecadesToRoundLimits) {
    ASSERT_NE(OpenDeck("lowpass.cir", kAcDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::Application::PumpMessages();
    CAPDraw* view = ActiveAnalysisView();
    const GraphRecord& g = view->data.curves[0];
    const AxisScaleRecord& x = g.axis[kXAxis];
    ASSERT_FALSE(x.linear);
    ASSERT_DOUBLE_EQ(x.min, 10);
    ASSERT_DOUBLE_EQ(x.max, 1e5);
    const platform::Point at{g.plot.left + g.plot.Width() / 4, (g.plot.top + g.plot.bottom) / 2};
    auto decades = [&] { return std::log10(x.max / x.min); };
    struct Notch {
        int delta;           // 120 away from the user (out), -120 toward (in)
        double min, max;     // the X limits after it
    };
    // The pointer stands at 100 Hz: 2 decades out each side of it would be 1 Hz to 1e8 Hz
    // exactly; further out the limits stop at 10 mHz and 100 MHz.
    const Notch notches[] = {{120, 1, 1e8}, {120, 0.01, 1e8}, {120, 0.01, 1e8}, {-120, 0, 0}, {-120, 0, 0}};
    for (const Notch& n : notches) {
        SCOPED_TRACE(n.delta);
        const double under = PixelToValue(g, kXAxis, at.x), before = decades();
        platform::automation::SendMouse(*view, platform::MouseAction::Wheel, at, 0, n.delta);
        platform::Application::PumpMessages();
        EXPECT_TRUE(OneTwoFive(x.min)) << x.min;
        EXPECT_TRUE(OneTwoFive(x.max)) << x.max;
        EXPECT_GE(x.min, 0.01 * (1 - 1e-9));
        EXPECT_LE(x.max, 1e8 * (1 + 1e-9));
        if (n.min > 0) {
            EXPECT_NEAR(x.min, n.min, n.min * 1e-9);
            EXPECT_NEAR(x.max, n.max, n.max * 1e-9);
        } else {
            // In: half the decades, give or take the rounding, about the same frequency.
            EXPECT_NEAR(decades(), before / 2, 0.5) << x.min << " " << x.max;
            EXPECT_NEAR(std::log10(PixelToValue(g, kXAxis, at.x) / under), 0, 0.3);
        }
    }
    std::filesystem::create_directories("png");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_log_wheel_zoomed.png"));
}

// Edit/Undo after a run: a right click that moves nothing leaves nothing to undo (and
// keeps a zoom's undo), a right-button drag pans and Undo Scale puts the ranges back.
TEST_F(PlotWindowRoad, OnlyAChangedScaleCanBeUndone) {
    ASSERT_NE(OpenDeck("lowpass.cir", kAcDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    platform::Application::PumpMessages();
    constexpr int kCmdUndo = 57643;
    auto undo = [&] {
        platform::CommandUI ui(kCmdUndo);
        frame.RouteUpdate(ui);
        return std::pair{ui.Enabled(), ui.Text()};
    };
    const AxisScaleRecord& x = view->data.curves[0].axis[kXAxis];
    const double low = x.min, high = x.max;
    const platform::Rect& pane = view->data.curves[0].plot;
    const platform::Point middle{(pane.left + pane.right) / 2, (pane.top + pane.bottom) / 2};
    auto rightClick = [&](platform::Point from, platform::Point to) {
        platform::automation::SendMouse(*view, platform::MouseAction::RightDown, from, platform::kRightButton);
        if (to != from) platform::automation::SendMouse(*view, platform::MouseAction::Move, to, platform::kRightButton);
        platform::automation::SendMouse(*view, platform::MouseAction::RightUp, to, 0);
    };
    EXPECT_FALSE(undo().first);
    for (int mode : {kModeSelect, kModeCursor}) {
        view->SetMode(mode);
        rightClick(middle, middle);
        EXPECT_FALSE(undo().first) << mode << " " << undo().second;
    }
    // A zoom, then a right click in Cursor mode: Undo still takes the zoom back.
    view->SetMode(kModeCursor);
    platform::automation::SendMouse(*view, platform::MouseAction::Wheel, middle, platform::kMouseCtrl, -120);
    ASSERT_NE(x.min, low);
    rightClick(middle, middle);
    EXPECT_EQ(undo(), (std::pair<bool, std::string>{true, "&Undo Scale\tCtrl+Z"}));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdUndo));
    EXPECT_DOUBLE_EQ(x.min, low);
    EXPECT_DOUBLE_EQ(x.max, high);
    // A pan by the right button, undone.
    view->SetMode(kModeSelect);
    rightClick(middle, {middle.x + 60, middle.y});
    ASSERT_NE(x.min, low);
    EXPECT_EQ(undo(), (std::pair<bool, std::string>{true, "&Undo Scale\tCtrl+Z"}));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdUndo));
    EXPECT_DOUBLE_EQ(x.min, low);
    EXPECT_DOUBLE_EQ(x.max, high);
}

TEST_F(PlotWindowRoad, AnAcPlotNamesItsCircuitAndKeepsItsFrequencies) {
    ASSERT_NE(OpenDeck("lowpass.cir", kAcDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    EXPECT_EQ(view->GetPlotTitle(false, true), "lowpass.cir Temperature=27");
    const int out = CurveNamed(*view, "V(OUT)");
    ASSERT_GE(out, 0);
    // Ten points a decade from 10 Hz to 100 kHz; |V(OUT)| = 1 / sqrt(1 + (f / fc)^2).
    const PlotData& d = view->data;
    ASSERT_EQ(d.PointCount(out), 40);
    EXPECT_NEAR(view->data.X(out, 0), 10, 1e-9);
    EXPECT_NEAR(view->data.X(out, 40), 1e5, 1e-6);
    const double fc = 1 / (2 * 3.14159265358979 * 1e3 * 1e-6);
    for (int i : {0, 20, 40}) {
        const double f = view->data.X(out, i);
        EXPECT_NEAR(view->data.Y(out, i), 1 / std::sqrt(1 + (f / fc) * (f / fc)), 1e-6) << f;
    }
    platform::Application::PumpMessages();
    std::filesystem::create_directories("png");
    EXPECT_TRUE(window->Grab().SavePng("png/plot_window_ac_header.png"));
}

}  // namespace

// A drawing stays with its curve when the curve rows change: deleting a row above moves the
// curve to another place and the drawing follows it; deleting the curve's own row hides it.
TEST_F(PlotWindowRoad, DrawingsFollowTheirCurveWhenRowsAreDeleted) {
    InstallToolBarTables();  // the plot window's tools, as the program starts with them
    InstallDocumentOpeners();
    // The RC filter example with its current in a pane of its own, below V(OUT).
    std::string text = schematic_test::ReadAll(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir");
    const std::string current = "Plt=1\nYExp=I(R1)";
    const size_t at = text.find(current);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, current.size(), "Plt=2\nYExp=I(R1)");
    const std::filesystem::path path = folder / "panes.cir";
    std::ofstream(path, std::ios::binary) << text;
    int code = 0;
    ASSERT_NE(OpenCircuitFile(path.string(), 1, 0, code), nullptr);
    reports.texts.clear();  // the note of the shapes the file brought
    ASSERT_TRUE(frame.ExecuteCommand(17600)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_EQ(CurveNamed(*view, "V(OUT)"), 0);
    ASSERT_EQ(CurveNamed(*view, "I(R1)"), 1);
    // A rectangle drawn with the mouse in the current's pane.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kModeRectangle));
    ASSERT_EQ(view->currentMode, kModeRectangle);
    const platform::Rect pane = view->data.curves[1].plot;
    auto point = [&](double fx, double fy) {
        return platform::Point{pane.left + static_cast<int>(pane.Width() * fx), pane.top + static_cast<int>(pane.Height() * fy)};
    };
    using platform::MouseAction;
    platform::automation::SendMouse(*view, MouseAction::LeftDown, point(0.3, 0.3), platform::kLeftButton);
    platform::automation::SendMouse(*view, MouseAction::Move, point(0.6, 0.7), platform::kLeftButton);
    platform::automation::SendMouse(*view, MouseAction::LeftUp, point(0.6, 0.7), 0);
    ASSERT_EQ(view->objects.Objects().size(), 1u);
    const GraphicObject& drawn = view->objects.Objects().front();
    ASSERT_EQ(drawn.graph, 1);
    const double x1 = drawn.x1, y1 = drawn.y1;

    // The V(OUT) row goes; after the run the current is the first curve, and so is the
    // rectangle's, at the same data point.
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    PressF9();
    // The user clicks into a row's Y expression: the dialog comes to the front with the
    // cell focused.
    auto ClickCell = [](int row) {
        AnalysisLimitsDialog->SetFocus();
        AnalysisLimitsDialog->FocusItem(CAnalysisLimitsDlg::CellId(row, kColYExpression));
    };
    ClickCell(0);
    platform::automation::ClickItem(*AnalysisLimitsDialog, kLimDelete);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    view = ActiveAnalysisView();
    ASSERT_EQ(CurveNamed(*view, "I(R1)"), 0);
    ASSERT_EQ(view->objects.Objects().size(), 1u);
    const GraphicObject& moved = view->objects.Objects().front();
    EXPECT_EQ(moved.graph, 0);
    EXPECT_FALSE(moved.Hidden());
    EXPECT_EQ(moved.x1, x1);
    EXPECT_EQ(moved.y1, y1);

    // A new row takes the current's place and the current's row goes: the rectangle is
    // hidden, not put on the new curve.
    PressF9();
    platform::automation::ClickItem(*AnalysisLimitsDialog, kLimAdd);
    ClickCell(0);
    platform::automation::ClickItem(*AnalysisLimitsDialog, kLimDelete);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    view = ActiveAnalysisView();
    ASSERT_EQ(view->data.plottedCount, 1);
    ASSERT_EQ(view->objects.Objects().size(), 1u);
    EXPECT_TRUE(view->objects.Objects().front().Hidden());
}

namespace {

// The plot header carries the date and time when the Date Stamp and Time Stamp preferences
// are on: right-aligned beside the title, whose centred text leaves that end empty without.
TEST_F(PlotWindowRoad, TheHeaderShowsTheDateAndTimeStamp) {
    InstallDocumentOpeners();  // the shell reads the preferences, as the program starts with them
    const int saved = Preferences.operationalOptions;
    struct Restore {
        int value;
        ~Restore() { Preferences.operationalOptions = value; }
    } restore{saved};
    ASSERT_NE(OpenDeck("stamp.cir", kAcDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    CG2DFrame* window = ActiveAnalysisWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    CAPDraw* view = ActiveAnalysisView();
    const auto plot = view->data.curves[0].plot;
    // Ink in the header band's last fifth, above the pane.
    auto inkAtTheEnd = [&] {
        view->Invalidate();
        platform::Application::PumpMessages();
        const platform::Image image = view->Grab();
        const platform::Color background = image.Pixel(plot.right - 2, 2);
        int ink = 0;
        for (int y = 0; y < plot.top - 2; ++y)
            for (int x = plot.right - plot.Width() / 5; x < plot.right; ++x) ink += image.Pixel(x, y) != background;
        return ink;
    };
    Preferences.operationalOptions = saved & ~(kStampDate | kStampTime);
    EXPECT_EQ(inkAtTheEnd(), 0);
    Preferences.operationalOptions = saved | kStampDate | kStampTime;
    EXPECT_GT(inkAtTheEnd(), 20);
    std::filesystem::create_directories("png");
    EXPECT_TRUE(window->Grab().SavePng("png/plot_window_header_stamp.png"));
}

}  // namespace

namespace {

// After a run the Limits dialog shows, in a range cell that says "Auto", the range the run
// chose: |V(OUT)| of the low-pass peaks at 10 Hz, 1/sqrt(1 + (10/159)^2) = 0.998, which
// round steps of 0.2 hold from 0 to 1.2 with one step of headroom ("high,low,grid"). The
// row keeps "Auto": the deck is not modified, leaving the cell stores nothing, and the
// next run scales anew (2|V(OUT)| peaks at 1.996: steps of 0.5 up to 2.5).
TEST_F(PlotWindowRoad, TheLimitsShowTheRangesARunChoseAndStayAuto) {
    CTxtFrame* deck = OpenDeck("ranges.cir", kAcDeck);
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    CAnalysisLimitsDlg& d = *AnalysisLimitsDialog;
    const int yCell = CAnalysisLimitsDlg::CellId(0, kColYRange);
    EXPECT_EQ(d.ItemText(yCell), "Auto");
    platform::automation::ClickItem(d, kLimRun);
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_EQ(d.ItemText(yCell), "1.2,0,0.2");
    const AxisScaleRecord& y = ActiveAnalysisView()->data.curves[0].axis[kYAxis];
    EXPECT_DOUBLE_EQ(y.max, 1.2);
    EXPECT_EQ(y.min, 0);

    // The cell entered and left as it stands.
    PressF9();
    d.FocusItem(yCell);
    platform::automation::SendKeyToItem(d, yCell, platform::key::kTab);
    EXPECT_EQ(d.ItemText(yCell), "1.2,0,0.2");
    EXPECT_FALSE(d.changed);
    EXPECT_FALSE(deck->view.IsModified());
    ASSERT_NE(ActiveAnalysisSetup(), nullptr);
    EXPECT_EQ(ActiveAnalysisSetup()->rows[0].yRange, "Auto");

    const int yExpression = CAnalysisLimitsDlg::CellId(0, kColYExpression);
    d.FocusItem(yExpression);
    d.SetItemText(yExpression, "2*V(OUT)");
    platform::automation::ClickItem(d, kLimRun);
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_EQ(d.ItemText(yCell), "2.5,0,0.5");
    EXPECT_DOUBLE_EQ(ActiveAnalysisView()->data.curves[0].axis[kYAxis].max, 2.5);

    // A range typed over the shown one is the row's from then on.
    PressF9();
    d.FocusItem(yCell);
    d.SetItemText(yCell, "3,0");
    platform::automation::SendKeyToItem(d, yCell, platform::key::kTab);
    EXPECT_TRUE(d.changed);
    ASSERT_NE(ActiveAnalysisSetup(), nullptr);
    EXPECT_EQ(ActiveAnalysisSetup()->rows[0].yRange, "3,0");
    EXPECT_EQ(d.ItemText(yCell), "3,0");
}

}  // namespace

namespace {

long long Covered(const platform::Rect& a, const platform::Rect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Run steps the Limits dialog aside from the panes it drew, to a side with room inside
// the work area; the keyboard stays with the dialog, so a range typed next is read. Where
// no place beside the plot is free (the plot window fills the frame), the dialog gets out
// of the plot's way and F9 brings it back.
TEST_F(PlotWindowRoad, RunStepsTheLimitsAsideFromThePlot) {
    frame.CreateStatusBar(true);  // as the start-up makes it
    ASSERT_NE(OpenDeck("aside.cir", kAcDeck), nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    ASSERT_NE(AnalysisLimitsDialog, nullptr);
    CAnalysisLimitsDlg& d = *AnalysisLimitsDialog;
    const int yCell = CAnalysisLimitsDlg::CellId(0, kColYRange);
    auto focusIn = [](platform::Window& w) {
        platform::Window* focus = platform::Window::FocusWindow();
        while (focus && focus != &w) focus = focus->Parent();
        return focus == &w;
    };
    CAPDraw* view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    platform::MdiChildFrame* plotWindow = nullptr;
    for (platform::Window* w = view; w && !plotWindow; w = w->Parent())
        plotWindow = dynamic_cast<platform::MdiChildFrame*>(w);
    ASSERT_NE(plotWindow, nullptr);

    plotWindow->ShowAs(platform::ShowState::Maximized);
    platform::automation::ClickItem(d, kLimRun);
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_FALSE(d.IsVisible());
    EXPECT_TRUE(focusIn(*view));
    EXPECT_EQ(frame.GetPromptText(), "F9: Limits");
    std::filesystem::create_directories("png");
    EXPECT_TRUE(frame.Grab().SavePng("png/limits_out_of_the_way_after_run.png"));
    PressF9();
    EXPECT_TRUE(d.IsVisible());
    EXPECT_EQ(frame.GetPromptText(), "");
    EXPECT_TRUE(focusIn(d));

    // A plot window with room beside it.
    plotWindow->ShowAs(platform::ShowState::Normal);
    plotWindow->Move(platform::Rect{0, 0, 520, 360});
    platform::Application::PumpMessages();
    PressF9();
    platform::automation::ClickItem(d, kLimRun);
    platform::Application::PumpMessages();
    ASSERT_TRUE(reports.texts.empty()) << First();
    EXPECT_TRUE(d.IsVisible());
    view = ActiveAnalysisView();
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->data.plottedCount, 0);
    const platform::Rect pane = view->data.curves[0].plot;
    const platform::Point origin = view->ClientToScreen({pane.left, pane.top});
    const platform::Rect plot{origin.x, origin.y, origin.x + pane.Width(), origin.y + pane.Height()};
    const platform::Rect at = d.ScreenRect(), area = platform::desktop::WorkArea();
    // Inside the work area (from its left edge on when wider than it)...
    EXPECT_GE(at.left, area.left);
    EXPECT_TRUE(at.right <= area.right || at.left == area.left) << at.left << "," << at.right;
    EXPECT_GE(at.top, area.top);
    EXPECT_LE(at.bottom, area.bottom);
    // ...and over no more of the plot than the best place inside it, sought pixel row by
    // row and column by column.
    long long least = Covered(at, plot);
    for (int y = area.top; y + at.Height() <= area.bottom; ++y)
        for (int x = area.left; x == area.left || x + at.Width() <= area.right; ++x)
            least = std::min(least, Covered(platform::Rect{x, y, x + at.Width(), y + at.Height()}, plot));
    EXPECT_EQ(Covered(at, plot), least) << at.left << "," << at.top << " plot " << plot.left << "," << plot.top;

    // The keyboard is still the dialog's: the range typed is the row's.
    EXPECT_TRUE(focusIn(d));
    d.FocusItem(yCell);
    d.SetItemText(yCell, "3,0");
    platform::automation::SendKeyToItem(d, yCell, platform::key::kTab);
    ASSERT_NE(ActiveAnalysisSetup(), nullptr);
    EXPECT_EQ(ActiveAnalysisSetup()->rows[0].yRange, "3,0");

    // The screen as the user sees it: the main frame with the dialog beside the plot.
    platform::Image screen(std::max(area.right, at.right), std::max(area.bottom, at.bottom), platform::Rgb(0, 96, 128));
    auto paste = [&screen](const platform::Image& image, platform::Point to) {
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x) screen.SetPixel(to.x + x, to.y + y, image.Pixel(x, y));
    };
    paste(frame.Grab(), frame.ClientToScreen({0, 0}));
    paste(d.Grab(), d.ClientToScreen({0, 0}));
    std::filesystem::create_directories("png");
    EXPECT_TRUE(screen.SavePng("png/limits_aside_after_run.png"));
}

}  // namespace

}  // namespace plot_window
