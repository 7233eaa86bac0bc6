// Performance plots and Monte Carlo histograms as a user makes them: a deck is run from
// the main frame over stepped values or Monte Carlo cases, then the analysis menus' Add
// Performance Window and Add Histogram open their windows, whose dialogs are filled in as
// a person would. The points and statistics are checked against the analysis window's
// stored curves and against closed forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis_ui/monte_carlo_options_dialog.h"
#include "analysis_ui/stepping_dialog.h"
#include "app/circuit_analysis.h"
#include "app/default_properties.h"
#include "app/display_fonts.h"
#include "app/settings_profile.h"
#include "app/monte_carlo_file.h"
#include "app/tool_buttons.h"
#include "ui/framework/dialog_templates.h"
#include "platform/file_dialog.h"
#include "platform/input.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/histogram_sheet.h"
#include "plots/histogram_window.h"
#include "plots/performance_sheet.h"
#include "plots/performance_window.h"
#include "plots/surface_sheet.h"
#include "plots/surface_window.h"
#include "plots/plot_view.h"
#include "plots/plot_window_sections.h"
#include "ui/framework/print_layout.h"
#include "program_frame.h"

using namespace ob7;

namespace performance_windows {
namespace {

// A first-order RC step: V(OUT) rises with tau = R1 * 1u.
constexpr const char* kRcDeck =
    "performance road\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 10u 10m 0 5u\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

// An RC low-pass whose resistor's model has a 5 % tolerance.
constexpr const char* kMonteCarloDeck =
    "histogram road\r\nV1 IN 0 AC 1\r\nR1 IN OUT RMOD 1K\r\nC1 OUT 0 1U\r\n.MODEL RMOD RES (R=1 LOT=5%)\r\n"
    ".AC DEC 50 1 100K\r\n.PLOT AC DB(V(OUT))\r\n.END\r\n";

struct PerformanceRoad : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7perfroad", platform::Rect{0, 0, 1100, 760}); }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        return frame.RouteUpdate(ui) && ui.Enabled();
    }
    CAPDraw* Run() {
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // R1 stepped from `from` to `to` by `step` (a factor when logarithmic) in the Stepping
    // dialog, from the analysis window's command.
    bool StepR1(const char* from, const char* to, const char* step, bool logarithmic = false) {
        platform::automation::QueueModalScript([=](platform::Dialog& d) {
            for (int i = 0; i < d.ItemCount(kStepName); ++i)
                if (d.ItemString(kStepName, i) == "R1") d.SetCurSel(kStepName, i);
            d.OnControlNotify(kStepName, platform::Notify::SelChange);
            d.SetItemText(kStepFrom, from);
            d.SetItemText(kStepTo, to);
            d.SetItemText(kStepValue, step);
            platform::automation::ClickItem(d, logarithmic ? kStepLogButton : kStepLinearButton);
            platform::automation::ClickItem(d, kStepYes);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        return ActiveAnalysisWindow()->ExecuteCommand(kCmdSteppingDialog);
    }
    // Steps R1 from 1k to 2k by 100 (11 values) in the Stepping dialog, then runs.
    CAPDraw* RunStepped(const char* deck) {
        if (!OpenDeck("perf.cir", deck) || !StartCircuitAnalysis(0)) return nullptr;
        if (!StepR1("1k", "2k", "100")) return nullptr;
        return Run();
    }
    // The performance window the main frame's command made, after its sheet's Plot page.
    CPMDraw* AddPerformanceWindow(std::function<void(CPMPlotPage&)> fill) {
        platform::automation::QueueModalScript([fill](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CPMPropSheet&>(d);
            fill(static_cast<CPMPlotPage&>(*sheet.plotPage));
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        if (!frame.ExecuteCommand(kCmdAddPerformanceWindow)) return nullptr;
        platform::Application::PumpMessages();
        auto* f = dynamic_cast<CPMFrame*>(frame.ActiveChild());
        return f ? &f->view : nullptr;
    }
};

// Where the stored curve of run k first rises through a level, by linear interpolation.
double Crossing(CAPDraw& view, int k, double level) {
    PlotData& d = view.data;
    const StoreCurve& sc = d.storeCurves[0];
    for (int i = sc.runFirst[k] + 1; i <= sc.runLast[k]; ++i) {
        const double y0 = d.Y(0, i - 1), y1 = d.Y(0, i);
        if (y0 < level && level <= y1) return d.X(0, i - 1) + (d.X(0, i) - d.X(0, i - 1)) * (level - y0) / (y1 - y0);
    }
    return NAN;
}

TEST_F(PerformanceRoad, RiseTimeAgainstTheSteppedResistor) {
    CAPDraw* view = RunStepped(kRcDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 11);
    EXPECT_TRUE(Enabled(kCmdAddPerformanceWindow));
    CPMDraw* perf = AddPerformanceWindow([](CPMPlotPage& d) {
        EXPECT_EQ(d.ItemCount(kPerfXAxis), 1);
        EXPECT_EQ(d.ItemString(kPerfXAxis, 0), "R1");
        d.SetItemText(kPerfExpression, "Rise_Time(V(OUT),1,1,0.1,0.9)");
        d.OnControlNotify(kPerfExpression, platform::Notify::Changed);
        // A second plot in a second group: the final value of each run.
        platform::automation::ClickItem(d, kPerfAdd);
        d.SetItemText(kPerfExpression, "High_Y(V(OUT),1)");
        d.OnControlNotify(kPerfExpression, platform::Notify::Changed);
        d.SetCurSel(kPerfPlotGroup, 1);
        d.OnControlNotify(kPerfPlotGroup, platform::Notify::SelChange);
        EXPECT_TRUE(d.Sheet()->Grab().SavePng("png/performance_sheet_plot.png"));
    });
    ASSERT_NE(perf, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(perf->data.plottedCount, 2);
    EXPECT_EQ(perf->data.curves[1].plotGroup, 2);
    EXPECT_EQ(perf->data.curves[0].xCaption, "R1");
    const StoreCurve& sc = perf->data.storeCurves[0];
    ASSERT_EQ(sc.pointCount, 10);
    for (int k = 0; k <= 10; ++k) {
        const double r = 1000 + 100 * k;
        EXPECT_NEAR(perf->data.X(0, k), r, 1e-9);
        // The same measure taken here from the analysis window's stored run ...
        EXPECT_NEAR(perf->data.Y(0, k), Crossing(*view, k, 0.9) - Crossing(*view, k, 0.1), 1e-12);
        // ... and the closed form RC ln 9.
        EXPECT_NEAR(perf->data.Y(0, k), std::log(9.0) * r * 1e-6, 5e-3 * r * 1e-6) << r;
        EXPECT_NEAR(perf->data.Y(1, k), 1 - std::exp(-10e-3 / (r * 1e-6)), 1e-3);
    }
    EXPECT_EQ(perf->frame->GetTitle(), "Performance:Rise_Time(V(OUT),1,1,0.1,0.9) vs R1");
    auto* window = dynamic_cast<CPMFrame*>(perf->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/performance_window.png"));
    // A new run refreshes the window.
    ASSERT_NE(Run(), nullptr);
    EXPECT_EQ(perf->data.storeCurves[0].pointCount, 10);
}

// A two-pole loop: a gain of 100, then R1 C1 and R2 C2 low-passes. Its phase margin, with
// R2 stepped, against the closed form 180 - atan(w tau1) - atan(w tau2) at |L(jw)| = 1.
TEST_F(PerformanceRoad, PhaseMarginOfATwoPoleLoop) {
    constexpr const char* kLoop =
        "loop\r\nV1 IN 0 AC 1\r\nE1 A 0 IN 0 100\r\nR1 A B 1K\r\nC1 B 0 1U\r\nE2 C 0 B 0 1\r\n"
        "R2 C OUT 1K\r\nC2 OUT 0 10N\r\n.AC DEC 200 10 10MEG\r\n.PLOT AC DB(V(OUT)) PH(V(OUT))\r\n.END\r\n";
    ASSERT_TRUE(OpenDeck("loop.cir", kLoop) && StartCircuitAnalysis(1));
    QueueResistorStepping("R2");
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdSteppingDialog));
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    CPMDraw* perf = AddPerformanceWindow([](CPMPlotPage& d) {
        d.SetItemText(kPerfExpression, "Phase_Margin(DB(V(OUT)))");
        d.OnControlNotify(kPerfExpression, platform::Notify::Changed);
    });
    ASSERT_NE(perf, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(perf->data.storeCurves[0].pointCount, 2);
    for (int k = 0; k < 3; ++k) {
        const double tau1 = 1e-3, tau2 = (1000.0 * (k + 1)) * 10e-9;
        // |L| = 100 / sqrt((1 + (w tau1)^2)(1 + (w tau2)^2)) = 1, by bisection in log w.
        double lo = 1, hi = 1e8;
        for (int i = 0; i < 200; ++i) {
            const double w = std::sqrt(lo * hi);
            (100 / std::sqrt((1 + w * w * tau1 * tau1) * (1 + w * w * tau2 * tau2)) > 1 ? lo : hi) = w;
        }
        const double pm = 180 - (std::atan(lo * tau1) + std::atan(lo * tau2)) * 180 / M_PI;
        EXPECT_NEAR(perf->data.Y(0, k), pm, 0.05) << k;
    }
}

TEST_F(PerformanceRoad, AnExpressionThatNamesNoPlottedCurve) {
    ASSERT_NE(RunStepped(kRcDeck), nullptr);
    CPMDraw* perf = AddPerformanceWindow([](CPMPlotPage& d) {
        d.SetItemText(kPerfExpression, "Peak_Y(V(IN),1,1)");
        d.OnControlNotify(kPerfExpression, platform::Notify::Changed);
    });
    ASSERT_NE(perf, nullptr);
    ASSERT_FALSE(reports.texts.empty());
    EXPECT_NE(First().find("Illegal plot expression found in 'Peak_Y(V(IN),1,1)'"), std::string::npos) << First();
    // The plot still has one point, so that it has scales.
    EXPECT_EQ(perf->data.storeCurves[0].pointCount, 0);
}

TEST_F(PerformanceRoad, NoVariedRunsNoPerformanceWindow) {
    ASSERT_TRUE(OpenDeck("perf.cir", kRcDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    EXPECT_FALSE(Enabled(kCmdAddPerformanceWindow));
    EXPECT_FALSE(Enabled(kCmdAddHistogram));
}

struct HistogramRoad : PerformanceRoad {
    // Monte Carlo on with `runs` cases (and a Report When), then Run.
    CAPDraw* RunMonteCarlo(const std::string& runs, const std::string& reportWhen, int kind, const char* deck) {
        if (!OpenDeck("mc.cir", deck) || !StartCircuitAnalysis(kind)) return nullptr;
        platform::automation::QueueModalScript([=](platform::Dialog& d) {
            d.SetItemText(kMcoRuns, runs);
            d.SetItemText(kMcoReportWhen, reportWhen);
            platform::automation::ClickItem(d, kMcoGauss);
            platform::automation::ClickItem(d, kMcoOn);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdMonteCarloOptionsDialog)) return nullptr;
        return Run();
    }
    // Add Histogram of the gain at 1 kHz; its window, on top.
    CMCFrame* AddGainHistogram() {
        platform::automation::QueueModalScript([](platform::Dialog& d) {
            dynamic_cast<CMCGetSheet&>(d).plotPage.SetItemText(kHistExpression, "X_Level(DB(V(OUT)),1,1,-3)");
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        if (!frame.ExecuteCommand(kCmdAddHistogram)) return nullptr;
        return dynamic_cast<CMCFrame*>(frame.ActiveChild());
    }
};

TEST_F(HistogramRoad, CornerFrequencyOverTwoHundredCases) {
    CAPDraw* view = RunMonteCarlo("200", "", 1, kMonteCarloDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 200);
    EXPECT_TRUE(Enabled(kCmdAddHistogram));
    EXPECT_FALSE(Enabled(kCmdMonteCarloStatistics));
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CMCGetSheet&>(d);
        sheet.plotPage.SetItemText(kHistExpression, "X_Level(DB(V(OUT)),1,1,-3)");
        EXPECT_TRUE(sheet.Grab().SavePng("png/histogram_sheet_plot.png"));
        sheet.SetActivePage(1);
        EXPECT_TRUE(sheet.Grab().SavePng("png/histogram_sheet_color.png"));
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAddHistogram));
    platform::Application::PumpMessages();
    auto* window = dynamic_cast<CMCFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    CMCDraw& h = window->view;
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(h.values.size(), 200u);
    // Each case's corner, measured here on its stored run: where the dB curve passes -3.
    PlotData& d = view->data;
    std::vector<double> corners;
    for (int k = 0; k < 200; ++k) {
        const StoreCurve& sc = d.storeCurves[0];
        for (int i = sc.runFirst[k] + 1; i <= sc.runLast[k]; ++i) {
            const double y0 = d.Y(0, i - 1), y1 = d.Y(0, i);
            if ((y0 - -3) * (y1 - -3) <= 0) {
                // On the log frequency axis.
                const double l0 = std::log10(d.X(0, i - 1)), l1 = std::log10(d.X(0, i));
                corners.push_back(std::pow(10.0, l0 + (l1 - l0) * (-3 - y0) / (y1 - y0)));
                break;
            }
        }
    }
    ASSERT_EQ(corners.size(), 200u);
    double sum = 0;
    for (size_t k = 0; k < corners.size(); ++k) {
        EXPECT_NEAR(h.values[k], corners[k], corners[k] * 1e-12);
        sum += corners[k];
    }
    const double mean = sum / 200;
    double squares = 0;
    for (double c : corners) squares += (c - mean) * (c - mean);
    const HistogramStatistics st = ComputeStatistics(h.values);
    EXPECT_NEAR(st.mean, mean, mean * 1e-12);
    EXPECT_NEAR(st.sigma, std::sqrt(squares / 200), 1e-9);
    EXPECT_NEAR(st.low, *std::min_element(corners.begin(), corners.end()), mean * 1e-12);
    EXPECT_NEAR(st.high, *std::max_element(corners.begin(), corners.end()), mean * 1e-12);
    // The corner of 1k and 1u is 159 Hz; a 5 % tolerance at 2.58 sigma moves it ~2 %.
    EXPECT_NEAR(mean, 1 / (2 * M_PI * 1e-3), 3);
    EXPECT_GT(st.sigma, 0.5);
    EXPECT_LT(st.sigma, 6);
    // The bins' shares, as the chart labels them, from the test's own count.
    const std::vector<int> bins = CountHistogramBins(h.values, h.low, h.high, h.intervals);
    int counted = 0;
    for (int k = 0; k < h.intervals; ++k) {
        const double w = (h.high - h.low) / (h.intervals - 1);
        int mine = 0;
        for (double c : h.values) mine += c >= h.low + k * w && c < h.low + (k + 1) * w;
        EXPECT_EQ(bins[k], mine) << k;
        counted += mine;
    }
    EXPECT_EQ(counted, 200);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/histogram_window.png"));

    // Statistics writes the report beside the circuit and shows it.
    ASSERT_TRUE(Enabled(kCmdMonteCarloStatistics));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdMonteCarloStatistics));
    const std::filesystem::path report = folder / "mc.AMC";
    ASSERT_TRUE(std::filesystem::exists(report));
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    EXPECT_NE(s.find("200 Runs"), std::string::npos);
    EXPECT_NE(s.find(" X_Level(DB(V(OUT)),1,1,-3)\n Low=" + h.Format(st.low) + " Mean=" + h.Format(st.mean) +
                     " High=" + h.Format(st.high) + " Standard Deviation=" + h.Format(st.sigma) + "\n"),
              std::string::npos)
        << s;
    EXPECT_NE(s.find("Individual run statistics"), std::string::npos);
    EXPECT_NE(s.find(" 200   " + h.Format(h.values[199]) + "\n"), std::string::npos);
    // Its close box keeps the frame, closed.
    window->Close();
    EXPECT_FALSE(window->IsCreated());
    EXPECT_EQ(window->closed, 1);
}

// The runs text is read as the run reads it: an expression or a suffixed number gives the
// histogram every case, not the digits before the first letter or sign.
TEST_F(HistogramRoad, RunsGivenAsAnExpressionAllReachTheHistogram) {
    CAPDraw* view = RunMonteCarlo("2*12", "", 1, kMonteCarloDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 24);
    CMCFrame* window = AddGainHistogram();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->view.values.size(), 24u);
    EXPECT_EQ(window->view.valueRuns.back(), 24);
}

// Each Run draws new cases, from the program's generator: the second Run's corner
// frequencies are not the first one's.
TEST_F(HistogramRoad, EachRunSamplesNewCases) {
    CAPDraw* view = RunMonteCarlo("5", "", 1, kMonteCarloDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    auto gains = [](CAPDraw& v) {
        std::vector<double> at;
        for (int k = 0; k < v.data.runs.runCount; ++k) at.push_back(v.data.Y(0, v.data.storeCurves[0].runLast[k]));
        return at;
    };
    const std::vector<double> first = gains(*view);
    ASSERT_EQ(first.size(), 5u);
    view = Run();
    ASSERT_NE(view, nullptr);
    const std::vector<double> second = gains(*view);
    ASSERT_EQ(second.size(), 5u);
    EXPECT_NE(first, second);
}

TEST_F(HistogramRoad, ReportWhenMeasuresEachCase) {
    // Cases whose corner lies above 159.15 Hz (R below nominal) are reported.
    CAPDraw* view = RunMonteCarlo("20", "X_Level(DB(V(OUT)),1,1,-3) > 159.15", 1, kMonteCarloDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    std::ifstream in(folder / "mc.ANO");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    int reported = 0;
    for (size_t at = s.find("occurred for the following parameters"); at != std::string::npos;
         at = s.find("occurred for the following parameters", at + 1))
        ++reported;
    // Count the cases that qualify from the stored runs.
    PlotData& d = view->data;
    int expected = 0;
    for (int k = 0; k < d.runs.runCount; ++k) {
        const StoreCurve& sc = d.storeCurves[0];
        for (int i = sc.runFirst[k] + 1; i <= sc.runLast[k]; ++i) {
            const double y0 = d.Y(0, i - 1), y1 = d.Y(0, i);
            if ((y0 + 3) * (y1 + 3) <= 0) {
                const double l0 = std::log10(d.X(0, i - 1)), l1 = std::log10(d.X(0, i));
                expected += std::pow(10.0, l0 + (l1 - l0) * (-3 - y0) / (y1 - y0)) > 159.15;
                break;
            }
        }
    }
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, 20);
    EXPECT_EQ(reported, expected) << s;
    EXPECT_NE(s.find("model for:R1"), std::string::npos);
    // Load MC File turns each reported case into a copy of the circuit with its drawn model.
    EndCircuitAnalysis();
    InstallMonteCarloFileCommand(frame);
    platform::automation::QueueFileDialogAnswer({(folder / "mc.ANO").string()});
    ASSERT_TRUE(frame.ExecuteCommand(17106));
    for (int k = 1; k <= expected; ++k) {
        std::ifstream copy(folder / ("mc" + std::to_string(k) + ".CIR"));
        std::stringstream c;
        c << copy.rdbuf();
        EXPECT_NE(c.str().find("occurred for the following parameters"), std::string::npos) << k;
        EXPECT_NE(c.str().find("R1 IN OUT RMOD_1 1K"), std::string::npos) << c.str();
    }
    EXPECT_FALSE(std::filesystem::exists(folder / ("mc" + std::to_string(expected + 1) + ".CIR")));
}

}  // namespace

namespace {

// An RC charge whose resistor grows with temperature, run over a temperature list.
constexpr const char* kTemperatureDeck =
    "surface road\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K TC=0.01\r\nC1 OUT 0 1U\r\n"
    ".TRAN 20u 5m 0 10u\r\n.TEMP 0 25 50 75 100\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct SurfaceRoad : PerformanceRoad {
    CG3DDraw* Add3DWindow(std::function<void(CG3DGetSheet&)> fill) {
        platform::automation::QueueModalScript([fill](platform::Dialog& d) {
            fill(dynamic_cast<CG3DGetSheet&>(d));
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        if (!frame.ExecuteCommand(kCmdAdd3DWindow)) return nullptr;
        platform::Application::PumpMessages();
        auto* f = dynamic_cast<CG3DFrame*>(frame.ActiveChild());
        return f ? &f->view : nullptr;
    }
    // A surface of 25 X and 4 Z patches in a maximised window; null when none was made.
    CG3DDraw* AddMaximisedSurface() {
        CG3DDraw* s = Add3DWindow([](CG3DGetSheet& sheet) {
            sheet.SetActivePage(1);
            sheet.optionsPage.SetItemText(k3DPatchesX, "25");
            sheet.optionsPage.SetItemText(k3DPatchesZ, "4");
        });
        if (!s) return nullptr;
        if (auto* window = dynamic_cast<CG3DFrame*>(s->frame)) window->ShowAs(platform::ShowState::Maximized);
        platform::Application::PumpMessages();
        return s;
    }
};

// The stored curve of run k at x, interpolated as the surface samples it.
double StoredAtRun(CAPDraw& view, int k, double x) {
    PlotData& d = view.data;
    const StoreCurve& sc = d.storeCurves[0];
    for (int i = sc.runFirst[k]; i < sc.runLast[k]; ++i)
        if (d.X(0, i) <= x && x <= d.X(0, i + 1))
            return d.X(0, i + 1) == d.X(0, i) ? d.Y(0, i)
                                               : d.Y(0, i) + (d.Y(0, i + 1) - d.Y(0, i)) * (x - d.X(0, i)) / (d.X(0, i + 1) - d.X(0, i));
    return d.Y(0, sc.runLast[k]);
}

TEST_F(SurfaceRoad, TemperatureListSurfaceHoldsTheStoredCurves) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 5);
    EXPECT_TRUE(Enabled(kCmdAdd3DWindow));
    CG3DDraw* s = Add3DWindow([](CG3DGetSheet& sheet) {
        CG3DPlotPage& d = sheet.plotPage;
        EXPECT_EQ(d.ItemString(k3DZAxis, 0), "Temperature");
        EXPECT_EQ(d.ItemString(k3DXAxis, 0), "T");
        EXPECT_EQ(d.ItemString(k3DCurve, 0), "V(OUT)");
        // One varied quantity: a surface of the waveform only.
        EXPECT_FALSE(d.IsItemEnabled(k3DPerformance));
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_plot.png"));
        // Four Z patches: the rows fall on the five temperatures.
        sheet.SetActivePage(1);
        sheet.optionsPage.SetItemText(k3DPatchesX, "25");
        sheet.optionsPage.SetItemText(k3DPatchesZ, "4");
        EXPECT_EQ(sheet.optionsPage.ItemText(k3DTitle), "V(OUT) vs T vs Temperature");
        EXPECT_TRUE(sheet.optionsPage.IsEditReadOnly(k3DTitle));
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_options.png"));
        sheet.SetActivePage(3);
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_color.png"));
        sheet.SetActivePage(4);
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_font.png"));
    });
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dataReady);
    EXPECT_EQ(s->frame->GetTitle(), "Graph3D:V(OUT) vs T vs Temperature");
    ASSERT_EQ(s->gridZ.size(), 5u);
    ASSERT_EQ(s->gridX.size(), 26u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_DOUBLE_EQ(s->gridZ[k], 25.0 * k);
        for (size_t j = 0; j < s->gridX.size(); ++j)
            EXPECT_NEAR(s->Node(k, static_cast<int>(j)), StoredAtRun(*view, k, s->gridX[j]), 1e-12) << k << " " << j;
    }
    // Hotter is slower: at 1 ms the 0-degree curve stands highest.
    EXPECT_GT(s->Node(0, 5), s->Node(4, 5));
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_30_30.png"));
    // The keys turn the view: Q twice, S once; A at 0 wraps to 360.
    for (int key : {'Q', 'Q', 'S'}) s->ExecuteCommand(key == 'Q' ? kCmd3DXRotUp : kCmd3DYRotDown);
    EXPECT_EQ(s->xRot, 50);
    EXPECT_EQ(s->yRot, 20);
    s->ExecuteCommand(kCmd3DViewZ);
    s->ExecuteCommand(kCmd3DXRotDown);
    EXPECT_EQ(s->xRot, 360);
    s->xRot = 60, s->yRot = 20;
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_60_20.png"));
    // Cursor mode: a click on a node's projection puts the cursor on that node.
    ASSERT_TRUE(s->ExecuteCommand(kModeCursor));
    platform::Application::PumpMessages();
    window->Grab();  // a paint lays the projection out for this window size
    const platform::Point p = s->Project(s->gridX[10], s->Node(2, 10), s->gridZ[2]);
    s->OnMouse({platform::MouseAction::LeftDown, p, platform::kLeftButton, 0});
    ASSERT_TRUE(s->cursors[0].placed);
    EXPECT_EQ(s->cursors[0].column, 10);
    EXPECT_EQ(s->cursors[0].row, 2);
    EXPECT_NEAR(s->cursors[0].y, StoredAtRun(*view, 2, s->gridX[10]), 1e-12);
    EXPECT_DOUBLE_EQ(s->cursors[0].z, 50);
    const platform::Point q = s->Project(s->gridX[20], s->Node(3, 20), s->gridZ[3]);
    s->OnMouse({platform::MouseAction::RightDown, q, platform::kRightButton, 0});
    ASSERT_TRUE(s->cursors[1].placed);
    EXPECT_DOUBLE_EQ(s->cursors[1].z, 75);
    EXPECT_TRUE(window->Grab().SavePng("png/surface_cursors.png"));
    // The sheet's contour view and a grey patch colour change what is drawn.
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(1);
        platform::automation::ClickItem(sheet.optionsPage, k3DContour);
        sheet.SetActivePage(3);
        platform::automation::ClickItem(sheet.colourPage, k3DGray);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    s->Properties();
    EXPECT_EQ(s->contour, 1);
    EXPECT_EQ(s->patchColour, kPatchGray);
    s->SetMode(kModeSelect);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_contour.png"));
}

// The scale numbers take the unit of their axis' range: T over 0 to 5 ms is marked at
// fifths of it in milliseconds, the temperatures 0 to 100 plainly. Scales and Formats
// sets each axis' formats (here Z's values: 5 digits scientific) and the slope method,
// which the circuit keeps with the window.
TEST_F(SurfaceRoad, FormatsScaleTheAxesToTheirUnits) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    CG3DDraw* s = AddMaximisedSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dataReady);
    std::vector<std::string> xLabels;
    for (int k = 0; k <= 5; ++k) xLabels.push_back(s->ScaleLabel(0, k * 5e-3 / 5));
    EXPECT_EQ(xLabels, (std::vector<std::string>{"0", "1m", "2m", "3m", "4m", "5m"}));
    EXPECT_EQ(s->ScaleLabel(2, 40), "40");

    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(2);
        CG3DFormatPage& page = sheet.formatPage;
        EXPECT_EQ(page.ItemText(k3DValueStyle + 2), "3 Digit Engineering");
        platform::automation::QueueModalScript([](platform::Dialog& format) {
            format.SetItemText(CNumFormatGroup::kDigits, "5");
            platform::automation::ClickItem(format, CNumFormatGroup::kScientific);
            platform::automation::ClickItem(format, 1);
            return 1;
        });
        platform::automation::ClickItem(page, k3DValueFormat + 2);
        EXPECT_EQ(page.ItemText(k3DValueStyle + 2), "5 Digit Scientific");
        page.SetCurSel(k3DSlope, 2);
        page.OnControlNotify(k3DSlope, platform::Notify::SelChange);
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_formats.png"));
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    s->Properties();
    EXPECT_EQ(s->valueFormat[2].spec.StyleName(), "5 Digit Scientific");
    EXPECT_EQ(s->slopeMethod, 2);
    const Graph3DWindowRecord record = SurfaceRecord(*s, 0, {});
    EXPECT_EQ(record.valueFormat[2], s->valueFormat[2].spec.text);
    EXPECT_EQ(record.slopeCalculation, 2);

    // Cancel puts the formats back.
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(2);
        sheet.formatPage.SetCurSel(k3DSlope, 0);
        sheet.formatPage.OnControlNotify(k3DSlope, platform::Notify::SelChange);
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    s->Properties();
    EXPECT_EQ(s->slopeMethod, 2);
}

// The pop-up of the menu bar (searched through sub-menus) whose title is given.
platform::Menu* PopupTitled(platform::Menu& menu, const std::string& title) {
    for (int i = 0; i < menu.Count(); ++i) {
        platform::Menu* sub = menu.SubMenu(i);
        if (!sub) continue;
        if (menu.At(i).text == title) return sub;
        if (platform::Menu* found = PopupTitled(*sub, title)) return found;
    }
    return nullptr;
}

// The 3D Windows pop-up lists the windows: a closed one is shown again where it was, an
// open one hidden; Delete removes the chosen ones from the list.
TEST_F(SurfaceRoad, TheWindowListShowsHidesAndDeletesWindows) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    EXPECT_FALSE(Enabled(kCmdDelete3DWindow));
    CG3DDraw* first = Add3DWindow([](CG3DGetSheet&) {});
    ASSERT_NE(first, nullptr);
    // A window whose sheet is cancelled is not listed.
    platform::automation::QueueModalScript([](platform::Dialog&) { return 2; });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAdd3DWindow));
    platform::Application::PumpMessages();
    CG3DDraw* second = Add3DWindow([](CG3DGetSheet& sheet) { sheet.plotPage.SetCurSel(k3DXAxis, 0); });
    ASSERT_NE(second, nullptr);
    auto* firstFrame = dynamic_cast<CG3DFrame*>(first->frame);
    const std::string title = firstFrame->GetTitle();

    platform::Menu* popup = PopupTitled(frame.MainMenu(), "3&D Windows");
    ASSERT_NE(popup, nullptr);
    frame.OnInitMenuPopup(*popup, 0);
    frame.OnInitMenuPopup(*popup, 0);  // opened twice: still one list
    ASSERT_EQ(popup->Count(), 5);
    EXPECT_TRUE(popup->At(2).flags & platform::kMenuSeparator);
    EXPECT_EQ(popup->At(3).id, kCmdFirst3DWindowItem);
    EXPECT_EQ(popup->At(3).text, "Hide " + title);
    EXPECT_EQ(popup->At(4).id, kCmdFirst3DWindowItem + 1);
    platform::CommandUI item(kCmdFirst3DWindowItem);
    ASSERT_TRUE(frame.RouteUpdate(item));
    EXPECT_TRUE(item.Enabled());
    EXPECT_EQ(item.Checked(), 1);

    // The close box keeps the window in the list; its item shows it again where it was.
    dynamic_cast<CG3DFrame*>(second->frame)->ShowAs(platform::ShowState::Normal);
    firstFrame->ShowAs(platform::ShowState::Normal);
    firstFrame->Move(platform::Rect{40, 30, 540, 430});
    platform::Application::PumpMessages();
    const platform::Rect before = firstFrame->WindowRect();
    firstFrame->OnClose();
    platform::Application::PumpMessages();
    EXPECT_FALSE(firstFrame->IsCreated());
    frame.OnInitMenuPopup(*popup, 0);
    EXPECT_EQ(popup->At(3).text, "Show " + title);
    platform::CommandUI closed(kCmdFirst3DWindowItem);
    ASSERT_TRUE(frame.RouteUpdate(closed));
    EXPECT_EQ(closed.Checked(), 0);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFirst3DWindowItem));
    platform::Application::PumpMessages();
    ASSERT_TRUE(firstFrame->IsCreated());
    EXPECT_EQ(firstFrame->WindowRect(), before);
    EXPECT_EQ(firstFrame->GetTitle(), title);
    EXPECT_TRUE(first->dataReady);
    EXPECT_EQ(frame.ActiveChild(), firstFrame);
    // Hide closes it again.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFirst3DWindowItem));
    EXPECT_FALSE(firstFrame->IsCreated());

    // Delete: the list-choice dialog names both; choosing the first leaves the second.
    ASSERT_TRUE(Enabled(kCmdDelete3DWindow));
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Delete 3D Window");
        EXPECT_EQ(d.ItemCount(kIdChoiceList), 2);
        EXPECT_EQ(d.ItemString(kIdChoiceList, 0), title);
        EXPECT_TRUE(d.Grab().SavePng("png/delete_3d_window.png"));
        d.SetSel(kIdChoiceList, 0, true);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDelete3DWindow));
    frame.OnInitMenuPopup(*popup, 0);
    ASSERT_EQ(popup->Count(), 4);
    EXPECT_EQ(popup->At(3).text, "Hide " + second->frame->GetTitle());
}

// Where the window puts a data point for given view angles, worked from the projection's
// definition: the scale step diag(w/span X, -h/span Y, -w/|span Z|) over the plot area,
// then turns about X, Y and Z, then the paint's fit, of the point measured from the low
// corner. Linear axes.
platform::Point ProjectAt(const CG3DDraw& s, double xRot, double yRot, double zRot, double x, double y, double z) {
    double v[3][2] = {};
    const double w = s.plotArea.Width(), h = s.plotArea.Height();
    double m[3][3] = {{w / (s.high[0] - s.low[0]), 0, 0}, {0, -h / (s.high[1] - s.low[1]), 0},
                      {0, 0, -w / std::fabs(s.high[2] - s.low[2])}};
    const double angles[3] = {xRot, yRot, zRot};
    for (int axis = 0; axis < 3; ++axis) {
        const double a = angles[axis] * M_PI / 180, c = std::cos(a), sn = (axis == 1 ? -1 : 1) * std::sin(a);
        const int b = axis == 0 ? 1 : 0, e = axis == 2 ? 1 : 2;
        for (auto& row : m) {
            const double rb = row[b], re = row[e];
            row[b] = rb * c - re * sn;
            row[e] = rb * sn + re * c;
        }
    }
    for (int r = 0; r < 3; ++r) v[r][0] = m[r][0], v[r][1] = m[r][1];
    x -= s.low[0], y -= s.low[1], z -= s.low[2];
    return {static_cast<int>((s.fit.ox + x * v[0][0] + y * v[1][0] + z * v[2][0]) * s.fit.kx),
            static_cast<int>((s.fit.oy + x * v[0][1] + y * v[1][1] + z * v[2][1]) * s.fit.ky)};
}

// The angles a drag of an axis end to a point must end on: the kept angle, and of the
// pairs of the other two at 0, 4, ..., 88 degrees the first that brings the end nearest.
std::array<double, 3> ExpectedDragAngles(const CG3DDraw& s, int axis, std::array<double, 3> start, platform::Point to) {
    std::array<double, 3> best = start;
    best[axis] = std::trunc(start[axis]);
    const int first = axis == 0 ? 1 : 0, second = axis == 2 ? 1 : 2;
    double nearest = 88888;
    for (int i = 0; i <= 88; i += 4)
        for (int j = 0; j <= 88; j += 4) {
            std::array<double, 3> a = best;
            a[first] = i, a[second] = j;
            const platform::Point end = ProjectAt(s, a[0], a[1], a[2], axis == 0 ? s.high[0] : s.low[0],
                                                  axis == 1 ? s.high[1] : s.low[1], axis == 2 ? s.high[2] : s.low[2]);
            const double d = std::hypot(double(end.x - to.x), double(end.y - to.y));
            if (d < nearest) nearest = d, best[first] = i, best[second] = j;
        }
    return best;
}

TEST_F(SurfaceRoad, DraggingAnAxisEndTurnsTheView) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    CG3DDraw* s = AddMaximisedSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dataReady);
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    EXPECT_TRUE(window->Grab().SavePng("png/surface_scales_30_30_0.png"));
    // The painted projection is the one the definition gives.
    EXPECT_EQ(s->Project(s->high[0], s->low[1], s->low[2]), ProjectAt(*s, 30, 30, 0, s->high[0], s->low[1], s->low[2]));
    EXPECT_EQ(s->Project(s->low[0], s->high[1], s->high[2]), ProjectAt(*s, 30, 30, 0, s->low[0], s->high[1], s->high[2]));

    using platform::MouseAction;
    const platform::Point xEnd = s->Project(s->high[0], s->low[1], s->low[2]);
    // A press 3 pixels beside the end is no drag: a move then turns nothing.
    s->OnMouse({MouseAction::LeftDown, {xEnd.x + 3, xEnd.y}, platform::kLeftButton, 0});
    EXPECT_EQ(s->DraggedAxis(), -1);
    s->OnMouse({MouseAction::Move, {xEnd.x + 40, xEnd.y + 40}, platform::kLeftButton, 0});
    s->OnMouse({MouseAction::LeftUp, {xEnd.x + 40, xEnd.y + 40}, 0, 0});
    EXPECT_EQ(s->xRot, 30);
    EXPECT_EQ(s->yRot, 30);
    EXPECT_EQ(s->zRot, 0);

    // The X end dragged up and left: XRot stays, YRot and ZRot follow the mouse.
    s->OnMouse({MouseAction::LeftDown, {xEnd.x + 2, xEnd.y - 2}, platform::kLeftButton, 0});
    ASSERT_EQ(s->DraggedAxis(), 0);
    const platform::Point to{xEnd.x - 120, xEnd.y - 90};
    const std::array<double, 3> expected = ExpectedDragAngles(*s, 0, {30, 30, 0}, to);
    s->OnMouse({MouseAction::Move, {xEnd.x - 60, xEnd.y - 40}, platform::kLeftButton, 0});
    s->OnMouse({MouseAction::Move, to, platform::kLeftButton, 0});
    EXPECT_EQ(s->xRot, 30);
    EXPECT_EQ(s->yRot, expected[1]);
    EXPECT_EQ(s->zRot, expected[2]);
    // The end came nearer the mouse than where it started.
    const platform::Point moved = ProjectAt(*s, 30, expected[1], expected[2], s->high[0], s->low[1], s->low[2]);
    EXPECT_LT(std::hypot(double(moved.x - to.x), double(moved.y - to.y)), std::hypot(120.0, 90.0) - 20);
    for (double a : {s->yRot, s->zRot}) EXPECT_EQ(std::fmod(a, 4), 0);
    // Mid-drag only the outline is painted.
    EXPECT_TRUE(window->Grab().SavePng("png/surface_dragging.png"));
    s->OnMouse({MouseAction::LeftUp, to, 0, 0});
    EXPECT_EQ(s->DraggedAxis(), -1);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_scales_dragged.png"));
    // After the repaint the X end lies where the mouse let it go, within the 4-degree steps.
    const platform::Point landed = s->Project(s->high[0], s->low[1], s->low[2]);
    EXPECT_EQ(landed, ProjectAt(*s, s->xRot, s->yRot, s->zRot, s->high[0], s->low[1], s->low[2]));

    // The Z end, after key E turned ZRot by 10: ZRot stays.
    s->ExecuteCommand(kCmd3DZRotUp);
    platform::Application::PumpMessages();
    window->Grab();
    const platform::Point zEnd = s->Project(s->low[0], s->low[1], s->high[2]);
    s->OnMouse({MouseAction::LeftDown, zEnd, platform::kLeftButton, 0});
    ASSERT_EQ(s->DraggedAxis(), 2);
    const platform::Point zTo{zEnd.x + 80, zEnd.y + 30};
    const std::array<double, 3> zExpected = ExpectedDragAngles(*s, 2, {s->xRot, s->yRot, s->zRot}, zTo);
    s->OnMouse({MouseAction::Move, zTo, platform::kLeftButton, 0});
    s->OnMouse({MouseAction::LeftUp, zTo, 0, 0});
    EXPECT_EQ(s->zRot, zExpected[2]);
    EXPECT_EQ(s->xRot, zExpected[0]);
    EXPECT_EQ(s->yRot, zExpected[1]);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_scales_z_dragged.png"));

    // Seen along Z (key Z), the Z scale is left out and the X numbers read upward.
    s->ExecuteCommand(kCmd3DViewZ);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_scales_view_z.png"));
    for (int key : {kCmd3DXRotUp, kCmd3DXRotUp, kCmd3DXRotUp, kCmd3DXRotUp, kCmd3DXRotUp, kCmd3DXRotUp, kCmd3DXRotUp,
                    kCmd3DYRotUp, kCmd3DYRotUp, kCmd3DYRotUp, kCmd3DYRotUp, kCmd3DYRotUp, kCmd3DYRotUp, kCmd3DZRotUp,
                    kCmd3DZRotUp})
        s->ExecuteCommand(key);
    ASSERT_EQ(s->xRot, 70);
    ASSERT_EQ(s->yRot, 60);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_scales_70_60_20.png"));
    // The close box closes the window but keeps the frame, marked closed, with its place.
    window->Close();
    EXPECT_FALSE(window->IsCreated());
    EXPECT_EQ(window->closed, 1);
    EXPECT_TRUE(window->placementSet);
    EXPECT_EQ(window->placement.show, platform::ShowState::Maximized);
}

// Cursor mode (F8) finds the cursors on the grid: the left on the first node, the right on
// the last node of the first row (0 degrees). The arrow keys move the left cursor from
// node to node, Up and Down from row to row; Shift moves the right one. The values read
// are the stored curves' and the RC charge's 1 - exp(-t / (R(T) C)), R(T) = 1k (1 + 0.01
// (T - 27)).
TEST_F(SurfaceRoad, ArrowKeysStepTheCursorsOverTheGrid) {
    InstallToolBarTables();  // the window's tools, as the program starts with them
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    CG3DDraw* s = AddMaximisedSurface();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dataReady);
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    using platform::automation::SendKey;
    namespace key = platform::key;
    SendKey(*s, key::F(8));
    ASSERT_EQ(s->currentMode, kModeCursor);
    auto charge = [](double t, double celsius) { return 1 - std::exp(-t / (1e3 * (1 + 0.01 * (celsius - 27)) * 1e-6)); };
    auto expectAt = [&](int cursor, int row, int column) {
        const SurfaceCursor& c = s->cursors[cursor];
        ASSERT_TRUE(c.placed) << cursor;
        EXPECT_EQ(c.row, row) << cursor;
        EXPECT_EQ(c.column, column) << cursor;
        EXPECT_DOUBLE_EQ(c.x, 5e-3 * column / 25) << cursor;
        EXPECT_DOUBLE_EQ(c.z, 25.0 * row) << cursor;
        EXPECT_NEAR(c.y, StoredAtRun(*view, row, c.x), 1e-12) << cursor;
        EXPECT_NEAR(c.y, charge(c.x, c.z), 2e-3) << cursor;
    };
    expectAt(0, 0, 0);
    expectAt(1, 0, 25);
    for (int k = 0; k < 3; ++k) SendKey(*s, key::kRight);
    SendKey(*s, key::kUp), SendKey(*s, key::kUp);
    expectAt(0, 2, 3);
    // At the edges the cursor stays.
    for (int k = 0; k < 3; ++k) SendKey(*s, key::kDown);
    expectAt(0, 0, 3);
    SendKey(*s, key::kRight, platform::kShiftDown);
    SendKey(*s, key::kLeft, platform::kShiftDown);
    for (int k = 0; k < 5; ++k) SendKey(*s, key::kUp, platform::kShiftDown);
    expectAt(1, 4, 24);
    expectAt(0, 0, 3);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_cursor_keys.png"));
    // Outside Cursor mode the keys leave the cursors alone.
    SendKey(*s, key::kEscape);
    ASSERT_EQ(s->currentMode, kModeSelect);
    SendKey(*s, key::kRight);
    expectAt(0, 0, 3);
}

// Flash Cursor, checked on the sheet's Options page: in Cursor mode each tick of the
// window's 750 ms timer puts the cursors out, and the eighth-second timer it starts
// brings them back. Unchecked, a tick changes nothing.
TEST_F(SurfaceRoad, FlashCursorBlinksTheCursors) {
    InstallToolBarTables();
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    CG3DDraw* s = Add3DWindow([](CG3DGetSheet& sheet) {
        sheet.SetActivePage(1);
        EXPECT_FALSE(sheet.optionsPage.IsButtonChecked(k3DFlashCursor));
    });
    ASSERT_NE(s, nullptr);
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    window->ShowAs(platform::ShowState::Maximized);
    ASSERT_TRUE(s->ExecuteCommand(kModeCursor));
    s->SetFocus();
    platform::Application::PumpMessages();
    auto differing = [](const platform::Image& a, const platform::Image& b) {
        int n = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
        return n;
    };
    auto tick = [&](int timer) {
        s->OnTimer(timer);
        platform::Application::PumpMessages();
        return window->Grab();
    };
    const platform::Image shown = window->Grab();
    EXPECT_EQ(differing(tick(CG3DDraw::kBlinkTimer), shown), 0);
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(1);
        platform::automation::ClickItem(sheet.optionsPage, k3DFlashCursor);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(s->ExecuteCommand(kCmdProperties));
    ASSERT_EQ(s->flashCursor, 1);
    ASSERT_EQ(s->currentMode, kModeCursor);
    s->SetFocus();
    platform::Application::PumpMessages();
    ASSERT_TRUE(s->HasFocus());
    const platform::Image lit = window->Grab();
    const platform::Image dark = tick(CG3DDraw::kBlinkTimer);
    EXPECT_TRUE(dark.SavePng("png/surface_cursors_blinked_off.png"));
    // Two crosses of 13 by 13 pixels, one of them two pixels wide.
    EXPECT_GT(differing(dark, lit), 30);
    EXPECT_EQ(differing(tick(CG3DDraw::kBlinkOnTimer), lit), 0);
}

// The sheet's Color and Font pages reach the plot: a yellow window background, red
// texts, and the title taller in a 20-point font than in the 10-point one (grey patches,
// so that the only red is the texts'), and taller again by the menu's Change Font.
TEST_F(SurfaceRoad, TheSheetsFontAndColoursReachThePlot) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    CG3DDraw* s = Add3DWindow([](CG3DGetSheet&) {});
    ASSERT_NE(s, nullptr);
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    const std::array<platform::Color, kPaletteColours> palette = PaletteColours();
    EXPECT_NE(window->Grab().Pixel(3, 3), palette[11]);
    // The rows of the title band (the top quarter, the middle sixth across) holding red ink.
    auto redTitleRows = [](const platform::Image& image) {
        int rows = 0;
        for (int y = 0; y < image.Height() / 4; ++y) {
            bool red = false;
            for (int x = image.Width() * 5 / 12; x < image.Width() * 7 / 12 && !red; ++x) {
                const platform::Color c = image.Pixel(x, y);
                red = platform::RedOf(c) > 150 && platform::GreenOf(c) < 100 && platform::BlueOf(c) < 100;
            }
            rows += red;
        }
        return rows;
    };
    auto properties = [&](const char* points, bool colours) -> platform::Image {
        platform::automation::QueueModalScript([=](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
            sheet.SetActivePage(3);
            CG3DColorPage& page = sheet.colourPage;
            for (auto [item, slot] : {std::pair{0, 9}, std::pair{6, 11}}) {  // text red, window yellow
                if (!colours) break;
                EXPECT_EQ(page.ItemString(k3DObjects, item), item ? "Window Background Color" : "Text Color");
                page.SetCurSel(k3DObjects, item);
                page.OnControlNotify(k3DObjects, platform::Notify::SelChange);
                platform::automation::ClickItem(page, 19800 + slot);
            }
            platform::automation::ClickItem(page, k3DGray);
            sheet.SetActivePage(4);
            sheet.fontPage.SetItemText(1003, points);
            sheet.fontPage.OnControlNotify(1003, platform::Notify::Changed);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(s->ExecuteCommand(kCmdProperties));
        platform::Application::PumpMessages();
        return window->Grab();
    };
    const platform::Image small = properties("10", true);
    EXPECT_EQ(s->windowFont.color, 9);
    EXPECT_EQ(s->backgroundColour, 11);
    EXPECT_EQ(small.Pixel(3, 3), palette[11]);
    const int smallRows = redTitleRows(small);
    EXPECT_GE(smallRows, 6);
    const platform::Image large = properties("20", false);
    EXPECT_TRUE(large.SavePng("png/surface_font_colours.png"));
    const int largeRows = redTitleRows(large);
    EXPECT_GE(largeRows, smallRows + 6);
    // The menu's Change Font edits the same font: twice as high again.
    platform::automation::QueueFontDialogAnswer([](platform::Font& font) {
        font.height *= 2;
        return true;
    });
    window->Activate();
    ASSERT_TRUE(frame.ExecuteCommand(kCmdChangeFont));
    platform::Application::PumpMessages();
    const platform::Image larger = window->Grab();
    EXPECT_TRUE(larger.SavePng("png/surface_change_font.png"));
    EXPECT_GE(redTitleRows(larger), largeRows + 6);
}

// The colour pages of the 3-D and histogram windows list the select box before the
// default object: the item is chosen and a colour clicked.
void PickSelectBoxColour(platform::Dialog& page, int list, int item, int slot) {
    EXPECT_EQ(page.ItemString(list, item), "Select Box Color");
    EXPECT_EQ(page.ItemString(list, item + 1), "Default Object");
    page.SetCurSel(list, item);
    page.OnControlNotify(list, platform::Notify::SelChange);
    platform::automation::ClickItem(page, 19800 + slot);
}

// The colour chosen for the select box is the window's and goes into its circuit-file
// section; the select colour stays.
TEST_F(SurfaceRoad, TheColourPageSetsTheSelectBoxColour) {
    ASSERT_TRUE(OpenDeck("surface.cir", kTemperatureDeck) && StartCircuitAnalysis(0));
    ASSERT_NE(Run(), nullptr);
    CG3DDraw* s = Add3DWindow([](CG3DGetSheet&) {});
    ASSERT_NE(s, nullptr);
    const int select = s->selectionColour;
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        sheet.SetActivePage(3);
        EXPECT_EQ(sheet.colourPage.ItemCount(k3DObjects), 10);
        PickSelectBoxColour(sheet.colourPage, k3DObjects, 8, 13);
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_colours.png"));
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(s->ExecuteCommand(kCmdProperties));
    EXPECT_EQ(s->selectBoxColour, 13);
    EXPECT_EQ(s->selectionColour, select);
    EXPECT_EQ(SurfaceRecord(*s, 0, {}).selectBoxColour, 13);
}

TEST_F(HistogramRoad, TheColourPageSetsTheSelectBoxColour) {
    ASSERT_NE(RunMonteCarlo("10", "", 1, kMonteCarloDeck), nullptr);
    CMCFrame* window = AddGainHistogram();
    ASSERT_NE(window, nullptr);
    CMCDraw& h = window->view;
    const int select = h.selectionColour;
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CMCGetSheet&>(d);
        sheet.SetActivePage(1);
        EXPECT_EQ(sheet.colourPage.ItemCount(kHistObjects), 9);
        PickSelectBoxColour(sheet.colourPage, kHistObjects, 7, 2);
        EXPECT_TRUE(sheet.Grab().SavePng("png/histogram_sheet_colours.png"));
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(h.ExecuteCommand(kCmdProperties));
    EXPECT_EQ(h.selectBoxColour, 2);
    EXPECT_EQ(h.selectionColour, select);
    EXPECT_EQ(HistogramRecord(h, 1, {}).selectBoxColour, 2);
}

// New 3-D and histogram windows start with the defaults of Options/Default Properties:
// the fonts and formats chosen there, and the colours of the display items, at first
// those every profile starts with (white window, silver grid and blue texts for the 3-D
// plot; white bars with silver tops on a silver window for the histogram).
struct NewWindowDefaultsRoad : HistogramRoad {
    void SetUp() override {
        HistogramRoad::SetUp();
        SetProfileDefaults(false);  // as every start of the program without a profile
        ProfileFile.fatalStartup = true;  // nothing written
    }
    void TearDown() override {
        ProfileFile.fatalStartup = false;
        HistogramRoad::TearDown();
    }
};

TEST_F(NewWindowDefaultsRoad, NewWindowsTakeTheDefaultProperties) {
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = static_cast<CPreferencesDefaultSheet&>(d);
        auto show = [&](CDefaultsHostPage& host, int page) {
            for (int i = 0; i < sheet.PageCount(); ++i)
                if (sheet.Page(i) == &host) sheet.SetActivePage(i);
            platform::Application::PumpMessages();
            host.sheet.SetActivePage(page);
            platform::Application::PumpMessages();
        };
        show(sheet.plots3d, 0);
        sheet.font3d.SetItemText(1003, "24");
        sheet.font3d.OnControlNotify(1003, platform::Notify::Changed);
        show(sheet.plots3d, 1);
        sheet.formats3d.working[2].Set("4E");
        show(sheet.monteCarlo, 0);
        sheet.fontMonteCarlo.SetItemText(1003, "20");
        sheet.fontMonteCarlo.OnControlNotify(1003, platform::Notify::Changed);
        sheet.OnOK();
        return 1;
    });
    RunDefaultProperties();
    const FontRecord font3d = DisplayFontTable[kFont3D], fontHistogram = DisplayFontTable[kFontMonteCarlo];
    EXPECT_GT(std::abs(font3d.height), std::abs(fontHistogram.height));

    ASSERT_NE(RunMonteCarlo("10", "", 1, kMonteCarloDeck), nullptr);
    CMCFrame* histogram = AddGainHistogram();
    ASSERT_NE(histogram, nullptr);
    const CMCDraw& h = histogram->view;
    EXPECT_EQ(h.windowFont, fontHistogram);
    EXPECT_EQ(h.windowFont.color, 12);
    const CDraw& histogramWindow = h;
    EXPECT_EQ(histogramWindow.backgroundColour, 7);
    EXPECT_EQ(h.backgroundColour, 15);
    EXPECT_EQ(h.foreColour, 15);
    EXPECT_EQ(h.shadowColour, 7);
    EXPECT_EQ(h.gridColour, 8);
    EXPECT_EQ(h.selectionColour, 9);
    EXPECT_EQ(h.selectBoxColour, 4);
    EXPECT_TRUE(histogram->Grab().SavePng("png/histogram_new_defaults.png"));
    // On the print layout's sheet the silver window background is left out: the paper's
    // white beside the statistics.
    bool previewed = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        previewed = true;
        platform::Application::PumpMessages();
        const platform::Image sheet = d.Grab();
        EXPECT_TRUE(sheet.SavePng("png/histogram_new_defaults_preview.png"));
        const platform::Rect area = d.ItemRect(160);
        for (const PrintLayoutItem& item : PrintLayoutList) {
            if (item.view != &h) continue;
            const platform::Rect& r = item.pixels;
            EXPECT_EQ(sheet.Pixel(area.left + r.right - r.Width() / 10, area.top + r.bottom - 4),
                      platform::Rgb(255, 255, 255));
        }
        platform::automation::ClickItem(d, 23);
        return 23;
    });
    ASSERT_TRUE(histogram->view.ExecuteCommand(57609));
    EXPECT_TRUE(previewed);

    platform::automation::QueueModalScript([](platform::Dialog& d) {
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdAdd3DWindow));
    platform::Application::PumpMessages();
    auto* window = dynamic_cast<CG3DFrame*>(frame.ActiveChild());
    ASSERT_NE(window, nullptr);
    const CG3DDraw& s = window->view;
    EXPECT_EQ(s.windowFont, font3d);
    EXPECT_EQ(s.windowFont.color, 12);
    EXPECT_STREQ(s.scaleFormat[2].spec.text, "4E");
    EXPECT_EQ(s.patchColour, kPatchRainbow);
    const CDraw& surfaceWindow = s;
    EXPECT_EQ(surfaceWindow.backgroundColour, 15);
    EXPECT_EQ(s.gridColour, 8);
    EXPECT_EQ(s.wireGridColour, 0);
    EXPECT_EQ(s.backgroundX, 15);
    EXPECT_EQ(s.selectBoxColour, 4);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_new_defaults.png"));
}

// A series R-L-C band-pass over frequency, R stepped by factors of two from 10 to 640: X
// (frequency) and Z (R) are logarithmic axes. Thirty patches over three decades and six
// over the six octaves put the nodes on the stored frequencies and runs, so each node is
// the capacitor's voltage 1 / (1 - w^2 L C + j w R C) there.
constexpr const char* kRlcDeck =
    "rlc surface\r\nV1 IN 0 AC 1\r\nR1 IN OUT 100\r\nL1 OUT A 10M\r\nC1 A 0 1U\r\n"
    ".AC DEC 10 100 100K\r\n.PLOT AC V(A)\r\n.END\r\n";

TEST_F(SurfaceRoad, LogarithmicFrequencyAndSteppedResistance) {
    ASSERT_TRUE(OpenDeck("rlc.cir", kRlcDeck) && StartCircuitAnalysis(1));
    ASSERT_TRUE(StepR1("10", "640", "2", true));
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 7);
    CG3DDraw* s = Add3DWindow([](CG3DGetSheet& sheet) {
        sheet.SetActivePage(1);
        sheet.optionsPage.SetItemText(k3DPatchesX, "30");
        sheet.optionsPage.SetItemText(k3DPatchesZ, "6");
    });
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->dataReady);
    EXPECT_EQ(s->linear[0], 0);
    EXPECT_EQ(s->linear[2], 0);
    ASSERT_EQ(s->gridX.size(), 31u);
    ASSERT_EQ(s->gridZ.size(), 7u);
    for (int k = 0; k <= 6; ++k) {
        const double r = 10 * std::pow(2.0, k);
        EXPECT_NEAR(s->gridZ[k], r, r * 1e-12);
        for (int j = 0; j <= 30; ++j) {
            const double f = 100 * std::pow(10.0, j / 10.0);
            ASSERT_NEAR(s->gridX[j], f, f * 1e-9);
            const double w = 2 * M_PI * f;
            const double expected = 1 / std::abs(std::complex<double>(1 - w * w * 10e-3 * 1e-6, w * r * 1e-6));
            EXPECT_NEAR(s->Node(k, j), expected, expected * 1e-6) << "R " << r << " f " << f;
        }
    }
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_rlc_log_axes.png"));
}

// A DC sweep of one point (V1 = 2 V), R1 stepped 1k, 2k, 3k over R2 = 1k: X reaches from
// the point to its double, each row is flat along it at 2 R2 / (R1 + R2), and the rows
// between the runs are interpolated along R1. A sweep at 0 V has no range to double: the
// window stays empty.
TEST_F(SurfaceRoad, ASweepOfOnePointMakesRowsFlatAlongX) {
    for (const char* at : {"2", "0"}) {
        SCOPED_TRACE(at);
        const std::string deck = std::string("one point\r\nV1 IN 0 1\r\nR1 IN OUT 1K\r\nR2 OUT 0 1K\r\n.DC V1 ") + at +
                                 " " + at + " 1\r\n.PLOT DC V(OUT)\r\n.END\r\n";
        ASSERT_TRUE(OpenDeck(*at == '0' ? "zero.cir" : "one.cir", deck) && StartCircuitAnalysis(2));
        ASSERT_TRUE(StepR1("1k", "3k", "1k"));
        CAPDraw* view = Run();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(reports.texts.empty()) << First();
        ASSERT_EQ(view->data.runs.runCount, 3);
        CG3DDraw* s = Add3DWindow([](CG3DGetSheet& sheet) {
            sheet.SetActivePage(1);
            sheet.optionsPage.SetItemText(k3DPatchesX, "4");
            sheet.optionsPage.SetItemText(k3DPatchesZ, "4");
        });
        ASSERT_NE(s, nullptr);
        if (*at == '0') {
            EXPECT_FALSE(s->dataReady);
        } else {
            ASSERT_TRUE(s->dataReady);
            EXPECT_DOUBLE_EQ(s->low[0], 2);
            EXPECT_DOUBLE_EQ(s->high[0], 4);
            const double runs[3] = {2.0 / 2, 2.0 / 3, 2.0 / 4};
            for (int k = 0; k <= 4; ++k) {
                // Z = 1k, 1.5k, ..., 3k: on a run, or half way between two.
                const double expected = k % 2 ? (runs[k / 2] + runs[k / 2 + 1]) / 2 : runs[k / 2];
                for (int j = 0; j <= 4; ++j) EXPECT_NEAR(s->Node(k, j), expected, 1e-9) << k << " " << j;
            }
            auto* window = dynamic_cast<CG3DFrame*>(s->frame);
            window->ShowAs(platform::ShowState::Maximized);
            platform::Application::PumpMessages();
            EXPECT_TRUE(window->Grab().SavePng("png/surface_one_point.png"));
        }
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        EndCircuitAnalysis();
    }
}

// Pixels of the image that are clearly coloured (patches), not grey (planes, grid, text).
int ColouredPixels(const platform::Image& image) {
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const platform::Color c = image.Pixel(x, y);
            const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
            n += std::max({r, g, b}) - std::min({r, g, b}) > 60;
        }
    return n;
}

// Surfaces whose values hardly change over the steps: a node held at 5 V * 3k / 4k =
// 3.75 V whatever R1 is (it only feeds the charged capacitor), and a DC sweep from 1000 V
// to 1000.0001 V. Both are drawn: the settled node as a flat surface at the bottom of
// [3.75, 4.75], the narrow sweep over the whole height of the box.
constexpr const char* kSettledDeck =
    "settled surface\r\nV1 IN 0 5\r\nR3 IN OUT 1K\r\nR2 OUT 0 3K\r\nR1 OUT C 1K\r\nC1 C 0 1U\r\n"
    ".TRAN 10u 1m\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";
constexpr const char* kNarrowSweepDeck =
    "narrow surface\r\nV1 IN 0 1\r\nR1 IN OUT 1K\r\nR2 OUT 0 1K\r\n.DC V1 1000 1000.0001 0.00001\r\n"
    ".PLOT DC V(IN)\r\n.END\r\n";

TEST_F(SurfaceRoad, NearlyConstantValuesStillMakeASurface) {
    struct Case {
        const char* deck;
        int analysis;
        double low, high;
        const char* png;
    };
    for (const Case& c : {Case{kSettledDeck, 0, 3.75, 4.75, "png/surface_settled.png"},
                          Case{kNarrowSweepDeck, 2, 1000, 1000.0001, "png/surface_narrow_sweep.png"}}) {
        SCOPED_TRACE(c.png);
        ASSERT_TRUE(OpenDeck(c.analysis ? "narrow.cir" : "settled.cir", c.deck) && StartCircuitAnalysis(c.analysis));
        ASSERT_TRUE(StepR1("1k", "3k", "1k"));
        CAPDraw* view = Run();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(reports.texts.empty()) << First();
        ASSERT_EQ(view->data.runs.runCount, 3);
        CG3DDraw* s = Add3DWindow([](CG3DGetSheet&) {});
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->dataReady);
        EXPECT_NEAR(s->low[1], c.low, 1e-9);
        EXPECT_NEAR(s->high[1], c.high, 1e-9);
        auto* window = dynamic_cast<CG3DFrame*>(s->frame);
        window->ShowAs(platform::ShowState::Maximized);
        platform::Application::PumpMessages();
        const platform::Image image = window->Grab();
        EXPECT_TRUE(image.SavePng(c.png));
        // The Y axis stands tall in the window, and the patches cover a good part of it.
        const platform::Point bottom = s->Project(s->low[0], s->low[1], s->low[2]);
        const platform::Point top = s->Project(s->low[0], s->high[1], s->low[2]);
        const platform::Rect client = s->ClientRect();
        EXPECT_GT(bottom.y - top.y, client.Height() / 4);
        for (platform::Point p : {bottom, top}) EXPECT_TRUE(client.Contains(p)) << p.x << "," << p.y;
        EXPECT_GT(ColouredPixels(image), client.Width() * client.Height() / 40);
        // The contour view of the same grid is drawn too, and comes back.
        s->ExecuteCommand(kCmd3DContour);
        platform::Application::PumpMessages();
        EXPECT_TRUE(window->Grab().SavePng(std::string(c.png).replace(std::string(c.png).size() - 4, 4, "_contour.png")));
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        EndCircuitAnalysis();
    }
}

}  // namespace

namespace {

// An RC charge over a temperature list whose resistor the Stepping dialog steps: the
// rise time 2.197 R(T) C changes with both.
constexpr const char* kTemperatureStepDeck =
    "rise time surface\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K TC=0.01\r\nC1 OUT 0 0.1U\r\n"
    ".TRAN 2u 2m 0 2u\r\n.TEMP 0 25 50 75 100\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct SheetRoad : SurfaceRoad {
    // R1 stepped 1k, 1.5k, 2k inside each of the five temperatures: 15 runs.
    CAPDraw* RunTemperaturesAndSteps() {
        if (!OpenDeck("sheets.cir", kTemperatureStepDeck) || !StartCircuitAnalysis(0)) return nullptr;
        if (!StepR1("1k", "2k", "500")) return nullptr;
        return Run();
    }
    static double RiseTime(CAPDraw& view, int run) { return Crossing(view, run, 0.9) - Crossing(view, run, 0.1); }
    // The resistor's value at a temperature, with its TC from the nominal 27 degrees.
    static double ClosedForm(double r, double t) { return std::log(9.0) * r * (1 + 0.01 * (t - 27)) * 0.1e-6; }
};

int IndexOf(platform::Dialog& d, int combo, const std::string& text) {
    for (int k = 0; k < d.ItemCount(combo); ++k)
        if (d.ItemString(combo, k) == text) return k;
    return -1;
}

void Choose(platform::Dialog& d, int combo, const std::string& text) {
    ASSERT_GE(IndexOf(d, combo, text), 0) << text;
    d.SetCurSel(combo, IndexOf(d, combo, text));
    d.OnControlNotify(combo, platform::Notify::SelChange);
}

// Performance mode: each node of the surface is the rise time of one run, X the stepped
// resistor and Z the temperature.
TEST_F(SheetRoad, RiseTimeSurfaceOverTheResistorAndTheTemperature) {
    CAPDraw* view = RunTemperaturesAndSteps();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 15);
    CG3DDraw* s = Add3DWindow([this](CG3DGetSheet& sheet) {
        CG3DPlotPage& d = sheet.plotPage;
        ASSERT_TRUE(d.IsItemEnabled(k3DPerformance));
        // Waveform mode: X is the curve's own, the varied quantities go to Z.
        EXPECT_EQ(d.ItemCount(k3DXAxis), 1);
        EXPECT_EQ(d.ItemCount(k3DZAxis), 2);
        platform::automation::ClickItem(d, k3DPerformance);
        EXPECT_FALSE(d.IsItemEnabled(k3DCurve));
        EXPECT_TRUE(d.IsItemEnabled(kPlotExpressionEdit));
        EXPECT_EQ(d.ItemCount(k3DXAxis), 2);
        d.SetItemText(kPlotExpressionEdit, "Rise_Time(V(OUT),1,1,0.1,0.9)");
        // The same quantity on both axes is refused, and nothing of the page applies.
        Choose(d, k3DXAxis, "Temperature");
        Choose(d, k3DZAxis, "Temperature");
        platform::automation::ClickItem(sheet, platform::PropertySheet::kApply);
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_NE(First().find("X and Z Axis can not be the same."), std::string::npos) << First();
        EXPECT_EQ(sheet.view.performance, 0);
        reports.texts.clear();
        Choose(d, k3DXAxis, "R1");
        // With both quantities on axes no case is left to choose.
        EXPECT_FALSE(d.IsItemEnabled(kPlotTemperatureCombo));
        EXPECT_FALSE(d.IsItemEnabled(kPlotStepCombo));
        EXPECT_TRUE(sheet.Grab().SavePng("png/surface_sheet_performance.png"));
        sheet.SetActivePage(1);
        sheet.optionsPage.SetItemText(k3DPatchesX, "2");
        sheet.optionsPage.SetItemText(k3DPatchesZ, "4");
        EXPECT_EQ(sheet.optionsPage.ItemText(k3DTitle), "Rise_Time(V(OUT),1,1,0.1,0.9) vs R1 vs Temperature");
    });
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_TRUE(s->dataReady);
    EXPECT_EQ(s->performance, 1);
    EXPECT_EQ(s->frame->GetTitle(), "Graph3D:Rise_Time(V(OUT),1,1,0.1,0.9) vs R1 vs Temperature");
    ASSERT_EQ(s->gridX.size(), 3u);
    ASSERT_EQ(s->gridZ.size(), 5u);
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 3; ++j) {
            const double r = 1000 + 500 * j, t = 25.0 * k;
            EXPECT_DOUBLE_EQ(s->gridX[j], r);
            EXPECT_DOUBLE_EQ(s->gridZ[k], t);
            // The measure taken here from the stored run, and the closed form.
            EXPECT_NEAR(s->Node(k, j), RiseTime(*view, 3 * k + j), 1e-15) << k << " " << j;
            EXPECT_NEAR(s->Node(k, j), ClosedForm(r, t), ClosedForm(r, t) * 0.01) << k << " " << j;
        }
    auto* window = dynamic_cast<CG3DFrame*>(s->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/surface_performance.png"));
    // Back in waveform mode with R1 fixed at 2k: the rows are the 2k runs' curves.
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG3DGetSheet&>(d);
        CG3DPlotPage& page = sheet.plotPage;
        platform::automation::ClickItem(page, k3DExpressionOption);
        Choose(page, k3DZAxis, "Temperature");
        EXPECT_TRUE(page.IsItemEnabled(kPlotStepCombo));
        Choose(page, kPlotStepCombo, "2000");
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(s->ExecuteCommand(kCmdProperties));
    ASSERT_TRUE(s->dataReady);
    EXPECT_EQ(s->performance, 0);
    EXPECT_EQ(s->frame->GetTitle(), "Graph3D:V(OUT) vs T vs Temperature : R1 = 2000");
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(s->Node(k, 1), StoredAtRun(*view, 3 * k + 2, s->gridX[1]), 1e-12) << k;
}

// The performance sheet: X the stepped resistor and the temperature set to all its
// values gives one curve per temperature; plots of one group share their X.
TEST_F(SheetRoad, PerformancePlotsOverTheResistorForEachTemperature) {
    CAPDraw* view = RunTemperaturesAndSteps();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    CPMDraw* perf = AddPerformanceWindow([](CPMPlotPage& d) {
        EXPECT_FALSE(d.IsItemEnabled(kPerfDelete));  // never fewer than one plot
        d.SetItemText(kPerfExpression, "Rise_Time(V(OUT),1,1,0.1,0.9)");
        Choose(d, kPerfXAxis, "R1");
        EXPECT_FALSE(d.IsItemEnabled(kPlotStepCombo));  // R1 is on the axis
        EXPECT_EQ(d.ItemString(kPlotTemperatureCombo, 0), "ALL");
        Choose(d, kPlotTemperatureCombo, "ALL");
        // A second plot in group 2 over the temperature cannot join group 1.
        platform::automation::ClickItem(d, kPerfAdd);
        EXPECT_TRUE(d.IsItemEnabled(kPerfDelete));
        d.SetItemText(kPerfExpression, "High_Y(V(OUT),1)");
        Choose(d, kPerfPlotGroup, "2");
        Choose(d, kPerfXAxis, "Temperature");
        Choose(d, kPerfPlotGroup, "1");
        EXPECT_EQ(d.ItemString(kPerfPlotGroup, d.CurSel(kPerfPlotGroup)), "2");
        EXPECT_TRUE(d.Sheet()->Grab().SavePng("png/performance_sheet_families.png"));
        auto* sheet = dynamic_cast<CPMPropSheet*>(d.Sheet());
        sheet->SetActivePage(1);
        EXPECT_TRUE(sheet->Grab().SavePng("png/performance_sheet_format.png"));
        sheet->SetActivePage(2);
        EXPECT_TRUE(sheet->Grab().SavePng("png/performance_sheet_colour.png"));
    });
    ASSERT_NE(perf, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(perf->plots.size(), 2u);
    EXPECT_EQ(perf->data.curves[1].plotGroup, 2);
    // Five temperatures, each a curve of three resistors.
    const StoreCurve& sc = perf->data.storeCurves[0];
    ASSERT_EQ(sc.pointCount, 14);
    for (int h = 0; h < 5; ++h)
        for (int j = 0; j < 3; ++j) {
            const int point = sc.runFirst[h] + j;
            EXPECT_DOUBLE_EQ(perf->data.X(0, point), 1000 + 500 * j);
            EXPECT_NEAR(perf->data.Y(0, point), RiseTime(*view, 3 * h + j), 1e-15);
            EXPECT_NEAR(perf->data.Y(0, point), ClosedForm(1000 + 500 * j, 25.0 * h), ClosedForm(1000, 0) * 0.01);
        }
    EXPECT_EQ(perf->frame->GetTitle(), "Performance:Rise_Time(V(OUT),1,1,0.1,0.9) vs R1 : Temperature = 0..100");
    // The Scales and Formats page was shown but no range typed: the axes scale to the data.
    const AxisScaleRecord& x = perf->data.curves[0].axis[kXAxis];
    EXPECT_LE(x.min, 1000);
    EXPECT_GE(x.max, 2000);
    EXPECT_LT(x.max - x.min, 5000);
    auto* window = dynamic_cast<CPMFrame*>(perf->frame);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/performance_two_groups.png"));
    // F5: the table of the plots, a block per temperature, beside the circuit.
    ASSERT_TRUE(perf->ExecuteCommand(kCmdPerformanceNumericOutput));
    std::ifstream table(folder / "sheets Rise_Time(V(OUT),1,1,0.1,0.9) vs R1 _ Temperature = 0..100.TNO");
    std::stringstream text;
    text << table.rdbuf();
    const std::string t = text.str();
    ASSERT_FALSE(t.empty());
    for (int h = 0; h < 5; ++h) {
        char block[64];
        std::snprintf(block, sizeof block, "\n Temperature = %g\n", 25.0 * h);
        EXPECT_NE(t.find(block), std::string::npos) << block << t;
    }
    const AxisScale& yFormat = perf->data.curves[0].axis[kYAxis].valueFormat;
    EXPECT_NE(t.find(yFormat.Format(RiseTime(*view, 14), true) + "\n"), std::string::npos) << t;
    // Properties: deleting the second plot and cancelling keeps both.
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CPMPropSheet&>(d);
        CPlotPage& page = *sheet.plotPage;
        page.SetCurSel(kPerfPlotList, 1);
        page.OnControlNotify(kPerfPlotList, platform::Notify::SelChange);
        platform::automation::ClickItem(page, kPerfDelete);
        EXPECT_EQ(page.ItemCount(kPerfPlotList), 1);
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(perf->ExecuteCommand(kCmdProperties));
    EXPECT_EQ(perf->plots.size(), 2u);
    EXPECT_EQ(perf->data.plottedCount, 2);
}

// With the histogram window on top, the analysis menu's set-up dialogs open as from the
// analysis window.
TEST_F(HistogramRoad, TheAnalysisDialogsOpenFromTheHistogramWindow) {
    ASSERT_NE(RunMonteCarlo("20", "", 1, kMonteCarloDeck), nullptr);
    ASSERT_NE(AddGainHistogram(), nullptr);
    for (int id : {kCmdMonteCarloOptionsDialog, kCmdSteppingDialog, kCmdOptimizeDialog}) {
        EXPECT_TRUE(Enabled(id)) << id;
        int opened = 0;
        platform::automation::QueueModalScript([&opened](platform::Dialog& d) {
            opened = d.Template().id;
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(id));
        EXPECT_EQ(opened, id == kCmdOptimizeDialog ? 18900 : id);
    }
}

// The window's own edits beside the statistics: intervals and the displayed range typed
// there take effect when the edit loses the focus; refused numbers give way to the
// present ones.
TEST_F(HistogramRoad, TheWindowsEditsSetIntervalsAndTheDisplayedRange) {
    ASSERT_NE(RunMonteCarlo("50", "", 1, kMonteCarloDeck), nullptr);
    CMCFrame* window = AddGainHistogram();
    ASSERT_NE(window, nullptr);
    window->ShowAs(platform::ShowState::Maximized);
    platform::Application::PumpMessages();
    CMCDraw& h = window->view;
    platform::Dialog& edits = h.rangeEdits;
    ASSERT_TRUE(edits.IsCreated());
    ASSERT_EQ(h.values.size(), 50u);
    const HistogramStatistics st = ComputeStatistics(h.values);
    EXPECT_EQ(edits.ItemText(kHistIntervals), "11");
    EXPECT_EQ(edits.ItemText(kHistLow), h.Format(st.low));
    EXPECT_EQ(edits.ItemText(kHistHigh), h.Format(st.high));
    // Typed over the edit's text, then Tab to the next edit.
    const auto type = [&edits](int id, const std::string& text) {
        edits.FocusItem(id);
        edits.SetEditSel(id, 0, -1);
        platform::automation::SendTextToItem(edits, id, text);
        platform::automation::SendKeyToItem(edits, id, platform::key::kTab);
        EXPECT_EQ(edits.FocusedItem(), id == kHistHigh ? kHistIntervals : id + 1);
    };
    type(kHistIntervals, "5");
    EXPECT_EQ(h.intervals, 5);
    for (const char* refused : {"1", "201", "many"}) {
        type(kHistIntervals, refused);
        EXPECT_EQ(h.intervals, 5) << refused;
        EXPECT_EQ(edits.ItemText(kHistIntervals), "5") << refused;
    }
    // Passing through an edit without changing its text leaves the range as it was.
    EXPECT_DOUBLE_EQ(h.low, st.low);
    EXPECT_DOUBLE_EQ(h.high, st.high);
    // A low end a quarter up the data; a high end beyond the data is held at its largest.
    const double low = st.low + (st.high - st.low) / 4;
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", low);
    type(kHistLow, text);
    EXPECT_NEAR(h.low, low, std::fabs(low) * 1e-8);
    EXPECT_EQ(edits.ItemText(kHistLow), h.Format(h.low));
    type(kHistHigh, "1MEG");
    EXPECT_DOUBLE_EQ(h.high, st.high);
    EXPECT_EQ(edits.ItemText(kHistHigh), h.Format(st.high));
    const std::vector<int> bins = CountHistogramBins(h.values, h.low, h.high, h.intervals);
    int shown = 0;
    for (int c : bins) shown += c;
    EXPECT_LT(shown, 50);
    h.Invalidate();
    platform::Application::PumpMessages();
    EXPECT_TRUE(window->Grab().SavePng("png/histogram_window_edits.png"));
}

// The histogram's sheet: intervals and a displayed range typed on its Plot page stay
// while the data do not change; Cancel puts back what was there.
TEST_F(HistogramRoad, TheSheetSetsIntervalsAndTheDisplayedRange) {
    ASSERT_NE(RunMonteCarlo("50", "", 1, kMonteCarloDeck), nullptr);
    CMCFrame* window = AddGainHistogram();
    ASSERT_NE(window, nullptr);
    CMCDraw& h = window->view;
    const HistogramStatistics st = ComputeStatistics(h.values);
    const double low = st.low + (st.high - st.low) / 4;
    platform::automation::QueueModalScript([low](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CMCGetSheet&>(d);
        EXPECT_EQ(sheet.plotPage.ItemText(kHistExpression), "X_Level(DB(V(OUT)),1,1,-3)");
        EXPECT_EQ(sheet.plotPage.ItemText(kPlotTitleEdit), "X_Level(DB(V(OUT)),1,1,-3)");
        sheet.plotPage.SetItemText(kHistIntervals, "7");
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", low);
        sheet.plotPage.SetItemText(kHistLow, text);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(h.ExecuteCommand(kCmdProperties));
    EXPECT_EQ(h.intervals, 7);
    EXPECT_NEAR(h.low, low, std::fabs(low) * 1e-8);
    EXPECT_DOUBLE_EQ(h.high, st.high);
    // Intervals of 201 are refused; Cancel leaves everything.
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CMCGetSheet&>(d);
        sheet.plotPage.SetItemText(kHistIntervals, "201");
        platform::automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(h.ExecuteCommand(kCmdProperties));
    EXPECT_EQ(h.intervals, 7);
    EXPECT_NEAR(h.low, low, std::fabs(low) * 1e-8);
}

}  // namespace

}  // namespace performance_windows
