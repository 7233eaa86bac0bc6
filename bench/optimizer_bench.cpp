// The optimizer on an RC low-pass deck: R1 moved so that the -3.0103 dB frequency is
// 1 kHz (1/(2 pi R C)), each evaluation a run of the AC analysis with R1 stepped to the
// trial value. The counters give the evaluations of one search, the seconds it took, and
// the share of that time spent outside the analysis runs (the search's own overhead).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "analysis/optimizer.h"
#include "analysis/text_circuit_analysis.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"

namespace {

constexpr const char* kDeck =
    "rc corner\nV1 IN 0 AC 1\nR1 IN OUT 500\nC1 OUT 0 100N\n.AC DEC 200 100 10K\n.PLOT AC DB(V(OUT))\n.END\n";

struct QuietReports : ob7::ReportSink {
    int Deliver(const ob7::ReportDelivery&) override { return 0; }
};

// A home folder with the shipped library's stand-in, reports kept quiet.
std::filesystem::path BenchHome() {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ob7_optimizer_bench";
    std::filesystem::create_directories(home);
    std::ofstream(home / "NOM.LIB") << "* empty\n";
    ::setenv("OB7_HOME", home.c_str(), 1);
    ob7::GetModuleFolder();
    ob7::SetDefaultFolders();
    static QuietReports quiet;
    ob7::SetBatchLogSink(&quiet);
    return home;
}

// The first frequency where the curve falls through the level, interpolated.
double Crossing(ob7::AnalysisPlot& plot, double level) {
    const int n = plot.RunPointCount(0, 0);
    for (int i = 1; i < n; ++i) {
        const double y0 = plot.RunPointValue(0, 0, i - 1, 1), y1 = plot.RunPointValue(0, 0, i, 1);
        if (y0 >= level && y1 < level) {
            const double x0 = plot.RunPointValue(0, 0, i - 1, 0), x1 = plot.RunPointValue(0, 0, i, 0);
            return x0 + (level - y0) * (x1 - x0) / (y1 - y0);
        }
    }
    return 0;
}

void OptimizeRcCorner(benchmark::State& state) {
    const std::filesystem::path home = BenchHome();
    ob7::TextCircuitAnalysis circuit;
    circuit.OpenText((home / "optimizer_bench.cir").string(), kDeck);
    if (circuit.Compile(1) != 0) {
        state.SkipWithError("the deck does not compile");
        return;
    }
    circuit.keepSetup = true;
    const double level = 10 * std::log10(0.5);
    double evaluations = 0, seconds = 0, runSeconds = 0, resistor = 0;
    for (auto _ : state) {
        ob7::OptimizerSettings s;
        s.params[0] = {"R1", "100", "10k", ""};
        s.goals[0] = {ob7::kGoalEquates, "X_Level(DB(V(OUT)),1,1,-3.0103)", 0, 0, 0, 0, 0, "1k"};
        double corner = 0, inRuns = 0;
        ob7::Optimizer::Host host;
        host.run = [&](const std::vector<double>& x) {
            char value[40];
            std::snprintf(value, sizeof value, "%.16g", x[0]);
            ob7::StepRecord& r = circuit.Setup().steps[0];
            r.flags = ob7::SF_COMPONENT | ob7::SF_ENABLED | ob7::SF_LIST;
            r.texts[0] = "R1";
            r.texts[1] = "VALUE";
            r.texts[2] = value;
            const auto start = std::chrono::steady_clock::now();
            const int code = circuit.RunAnalysis(1);
            inRuns += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (code == 0) corner = Crossing(circuit.LastRun()->plot, level);
            return code;
        };
        host.goal = [&](int, double& v) {
            v = corner;
            return corner > 0;
        };
        ob7::Optimizer o(s, host);
        const auto start = std::chrono::steady_clock::now();
        o.Run();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        evaluations = o.evaluations;
        runSeconds = inRuns;
        resistor = s.params[0].optimised;
    }
    state.counters["evaluations"] = evaluations;
    state.counters["search_s"] = seconds;
    state.counters["overhead_pct"] = seconds > 0 ? 100 * (seconds - runSeconds) / seconds : 0;
    state.counters["R1"] = resistor;
    ob7::SetBatchLogSink(nullptr);
}
BENCHMARK(OptimizeRcCorner)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
