// Repainting a Smith chart and a polar chart of 100,000 points (goal: under 16 ms) and
// thinning a curve of 1,000,000 stored points to every 10th (goal: under 100 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>

#include "platform/application.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "plots/data_point_reduction.h"
#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"

namespace {

// Builds the application on the first call and returns at once on later ones, so each benchmark
// can call it whatever order or filter the run uses.
void App() {
    // Static, as the application may go on using the argument count and array after this function
    // returns.
    static int argc = 1;
    static char name[] = "plot_charts_bench";
    static char* argv[] = {name, nullptr};
    static platform::Application* app = [] {
        // Has to come before the application is constructed, which is when Qt picks its platform
        // plugin; the final 0 keeps a value already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        auto* a = new platform::Application(argc, argv);
        ob7::CreateProgramPalette();
        ob7::CreateColourSlots();
        return a;
    }();
    (void)app;
}

// An AC view of one curve of n points: the reflection coefficient of 50 ohm in series
// with an inductor, swept over five decades, on the given chart.
std::unique_ptr<ob7::CAPDraw> ChartView(int n, int chart) {
    App();
    auto view = std::make_unique<ob7::CAPDraw>();
    view->viewKind = 1;
    ob7::GraphRecord g;
    g.caption = "V(G)";
    g.xCaption = "F";
    g.chartKind = chart;
    g.style.lineColour = g.style.textColour = 12;
    view->data.curves = {g};
    view->data.plottedCount = 1;
    // Follows the filling of curves and plottedCount, and comes before the run that stores points.
    view->PrepareCurves(1);
    view->BeginRun(ob7::RunStartValues{});
    for (int i = 0; i < n; ++i) {
        // Logarithmic sweep from 10 Hz at i = 0 to 1 MHz at i = n - 1; n must be at least 2, or
        // the division is 0/0.
        const double f = 10 * std::pow(10.0, 5.0 * i / (n - 1));
        // With z = 50 + jX, gamma is jX / (100 + jX): close to 0 at 10 Hz (X about 0.5 ohm), 0.5 +
        // 0.5j where X = 100 ohm (about 2 kHz), and close to 1 at 1 MHz, so the curve stays inside
        // the unit circle.
        const std::complex<double> z(50, 2 * M_PI * f * 8e-3), gamma = (z - 50.0) / (z + 50.0);
        const double xy[2] = {gamma.real(), gamma.imag()};
        view->StoreRunPoint(xy);
        // Frequency and magnitude first, then the same point as two complex pairs, f + 0j and
        // gamma.
        const double values[6] = {f, std::abs(gamma), f, 0, gamma.real(), gamma.imag()};
        view->StoreAcValues(0, values);
    }
    view->EndRun();
    return view;
}

void Repaint(benchmark::State& state, int chart) {
    // Built before the loop, so storing the 100,000 points isn't timed.
    auto view = ChartView(100000, chart);
    platform::Image image(900, 640);
    for (auto _ : state) {
        platform::DrawContext dc(image);
        ob7::CDrawContext context(&dc);
        view->PaintInto(context, platform::Rect{0, 0, 900, 640});
        benchmark::DoNotOptimize(image.Pixel(450, 320));
    }
}

void BM_RepaintSmith100k(benchmark::State& state) { Repaint(state, ob7::kChartSmith); }
void BM_RepaintPolar100k(benchmark::State& state) { Repaint(state, ob7::kChartPolar); }

void BM_ReduceMillionPoints(benchmark::State& state) {
    App();
    for (auto _ : state) {
        // A fresh full curve is stored for every pass with the clock stopped, since a curve
        // already thinned would leave less work.
        state.PauseTiming();
        ob7::CAPDraw view;
        view.viewKind = 0;
        ob7::GraphRecord g;
        g.caption = "V(OUT)";
        view.data.curves = {g};
        view.data.plottedCount = 1;
        view.PrepareCurves(1);
        view.BeginRun(ob7::RunStartValues{});
        for (int i = 0; i < 1000000; ++i) {
            // The sine's argument reaches about 1000 rad, some 159 cycles of about 6283 points
            // each.
            const double xy[2] = {i * 1e-9, std::sin(i * 1e-3)};
            view.StoreRunPoint(xy);
        }
        state.ResumeTiming();
        ob7::ReducePlotPoints(view.data, 10);
        benchmark::DoNotOptimize(view.data.storeCurves[0].pointCount);
    }
}

}  // namespace

BENCHMARK(BM_RepaintSmith100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPolar100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceMillionPoints)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
