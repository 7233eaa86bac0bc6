// A generated schematic of 10,000 parts and 12,000 wires drawn from the shipped library:
// opening its circuit file and compiling it (goal: under a second), and in a schematic
// window opened by File/Open, a full repaint of one pane at 1600x1000, a zoom step and a
// scroll step, each with its repaint (goal: under 16 ms, one frame at 60 Hz).
#include "generated_schematic.h"

#include "analysis/text_circuit_analysis.h"

namespace {

using namespace generated_schematic;
constexpr int kCmdZoomIn = 17504, kCmdZoomOut = 17505;

void BM_OpenAndCompile(benchmark::State& state) {
    const fs::path& path = GeneratedSchematic();
    size_t parts = 0, wires = 0;
    for (auto _ : state) {
        int code = 0;
        std::unique_ptr<CircuitDocument> doc =
            OpenCircuitDocument(path.string(), DOC_SCHEMATIC, kLoadHidden | kLoadQuiet, &code);
        if (!doc) std::abort();
        parts = wires = 0;
        for (const auto& o : doc->objects) (o->kind == OK_COMPONENT ? parts : wires) += 1;
        TextCircuitAnalysis circuit;
        circuit.OpenSchematic(path.string(), std::move(doc));
        if (circuit.Compile(0) != 0) std::abort();
        circuit.Close();
    }
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["wires"] = static_cast<double>(wires);
}
BENCHMARK(BM_OpenAndCompile)->Unit(benchmark::kMillisecond);


void BM_RepaintPane(benchmark::State& state) {
    Window w;
    for (auto _ : state) w.Repaint();
    w.Count(state);
}
BENCHMARK(BM_RepaintPane)->Unit(benchmark::kMillisecond);

void BM_ZoomStep(benchmark::State& state) {
    Window w;
    bool in = true;
    for (auto _ : state) {
        w.frame.ExecuteCommand(in ? kCmdZoomIn : kCmdZoomOut);
        in = !in;
        w.Repaint();
    }
    w.Count(state);
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
    Window w;
    w.frame.ExecuteCommand(kCmdZoomIn);
    const int pane = CCirDraw::kMainPane;
    const int32_t top = w.view->document->pages[0].scrollY[pane];
    bool down = true;
    for (auto _ : state) {
        w.view->ScrollPane(pane, -1, down ? top + 48 : top);
        down = !down;
        w.Repaint();
    }
    w.Count(state);
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();

