// The windows over a family of runs: a 3-D surface of 100 runs of 1,000 points prepared
// and repainted (goal: a repaint under 33 ms, so that rotating by key or drag keeps 30
// frames a second), and a Monte Carlo histogram of 10,000 cases built and painted (goal:
// under 50 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

#include "circuit/analysis_setup.h"
#include "platform/application.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "plots/histogram_window.h"
#include "plots/plot_view.h"
#include "plots/surface_window.h"
#include "ui/framework/colour_slots.h"

namespace {

void App() {
    static int argc = 1;
    static char name[] = "result_windows_bench";
    static char* argv[] = {name, nullptr};
    static platform::Application* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* a = new platform::Application(argc, argv);
        ob7::CreateProgramPalette();
        ob7::CreateColourSlots();
        return a;
    }();
    (void)app;
}

// 100 runs of an RC charge, R1 stepped from 1k to 10.9k.
struct SteppedRuns {
    ob7::CAPDraw view;
    ob7::AnalysisSetup setup;
    SteppedRuns() {
        App();
        setup.steps[0].flags |= ob7::SF_ENABLED;
        setup.steps[0].texts[0] = "R1";
        ob7::GraphRecord g;
        g.caption = "V(OUT)";
        g.xCaption = "T";
        view.data.curves = {g};
        view.data.plottedCount = 1;
        view.PrepareCurves(100);
        for (int r = 0; r < 100; ++r) {
            double steps[ob7::kStepVariableCount] = {1000 + 100.0 * r};
            ob7::RunStartValues start;
            start.stepValues = steps;
            view.BeginRun(start);
            for (int i = 0; i < 1000; ++i) {
                const double t = i * 1e-5, xy[2] = {t, 1 - std::exp(-t / (steps[0] * 1e-6))};
                view.StoreRunPoint(xy);
            }
        }
    }
};

// The surface of V(OUT) over time and R1.
void ShowRuns(ob7::CG3DDraw& surface) {
    static SteppedRuns runs;
    surface.source = &runs.view;
    surface.setup = [] { return static_cast<const ob7::AnalysisSetup*>(&runs.setup); };
    surface.expression = "V(OUT)";
    surface.selection.zChoice = 1000;
}

void BM_SurfaceRepaint100Runs(benchmark::State& state) {
    ob7::CG3DDraw surface;
    ShowRuns(surface);
    if (!surface.PrepareSurface()) state.SkipWithError("no surface");
    platform::Image image(1000, 700);
    for (auto _ : state) {
        surface.yRot += 4;  // each frame a step of a rotation
        platform::DrawContext dc(image);
        surface.PaintPlot(dc, platform::Rect{0, 0, 1000, 700});
        benchmark::DoNotOptimize(image.Pixel(500, 350));
    }
}
BENCHMARK(BM_SurfaceRepaint100Runs)->Unit(benchmark::kMillisecond);

void BM_SurfacePrepare100Runs(benchmark::State& state) {
    ob7::CG3DDraw surface;
    ShowRuns(surface);
    for (auto _ : state) benchmark::DoNotOptimize(surface.PrepareSurface());
}
BENCHMARK(BM_SurfacePrepare100Runs)->Unit(benchmark::kMillisecond);

void BM_Histogram10000Cases(benchmark::State& state) {
    App();
    ob7::CMCDraw histogram;
    std::mt19937 random(7);
    std::normal_distribution<double> corner(159.15, 2.5);
    for (int i = 0; i < 10000; ++i) histogram.values.push_back(corner(random));
    platform::Image image(1000, 700);
    for (auto _ : state) {
        const ob7::HistogramStatistics st = ob7::ComputeStatistics(histogram.values);
        histogram.low = st.low, histogram.high = st.high;
        platform::DrawContext dc(image);
        histogram.PaintWindow(dc, platform::Rect{0, 0, 1000, 700});
        benchmark::DoNotOptimize(image.Pixel(500, 350));
    }
}
BENCHMARK(BM_Histogram10000Cases)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
