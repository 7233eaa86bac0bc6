// The filter designer: a 10th-order elliptic low-pass designed and its 500-point ideal
// response computed (goal: under 16 ms), and the same design drawn as a circuit from the
// stage templates (goal, with its compile: under 100 ms).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "circuit/circuit_document.h"
#include "filters/filter_circuit.h"
#include "filters/filter_design.h"
#include "filters/filter_templates.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "libraries/shape.h"

namespace {

using namespace ob7;
using namespace ob7::filters;

// Both benchmarks start from this one specification, so their times describe the same filter.
// Every stage slot of the elliptic low-pass gets the same circuit, so the choice does not depend
// on how many stages the design needs.
void EllipticSpec(CFilterDesign& d) {
    d.options.viewCircuit = 0;
    d.spec.response = kElliptic;
    d.spec.specMode[kLowPass] = 2;
    d.spec.lowHighOrder = {0, 1000, 0.5, 10, 1.2};
    d.spec.stageCircuit[kLowPass][kElliptic][0] = kTowThomas2;
    for (int& c : d.spec.stageCircuit[kLowPass][kElliptic]) c = kTowThomas2;
}

void BM_EllipticDesignAndPlot(benchmark::State& state) {
    CFilterDesign d(1);
    EllipticSpec(d);
    for (auto _ : state) {
        d.setArrays = 1;
        if (d.DesignFilter(0) != 0) state.SkipWithError("design failed");
        auto [high, low] = FrequencySweepRange(d);
        // 500 points have 499 gaps, so this factor applied 499 times leads from low to high with
        // both ends included. A sweep from 10 to 1000 would use 100^(1/499), about 1.0093.
        const double ratio = std::pow(high / low, 1.0 / 499);
        double f = low, sum = 0;
        for (int i = 0; i < 500; ++i, f *= ratio) sum += 20 * std::log10(std::abs(d.IdealResponse(f)));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EllipticDesignAndPlot)->Unit(benchmark::kMillisecond);

void BM_EllipticCircuit(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the iteration
    // count; the static loads the libraries on the first call only.
    static bool loaded = [] {
        ::setenv("OB7_HOME", OB7_SHIPPED_DATA, 1);
        GetModuleFolder();
        SetDefaultFolders();
        DefaultShape();
        InitMissingComponentPlaceholder();
        LoadShapeLibraries();
        LoadComponentLibraries();
        return true;
    }();
    (void)loaded;
    FilterTemplateFile templates;
    if (ReadFilterTemplates(JoinProgramFolder("FILTER.BIN").c_str(), templates)) state.SkipWithError("no templates");
    CFilterDesign d(1);
    EllipticSpec(d);
    d.options.saveAs = 1;
    if (d.DesignFilter(0) != 0) state.SkipWithError("design failed");
    for (auto _ : state) {
        // A new document for each iteration keeps stages from piling up on the last ones. Its
        // construction and destruction are timed; the design and the template reading are not.
        CircuitDocument doc;
        FilterBuild build;
        build.target = build.main = &doc;
        if (BuildFilterStages(d, templates, build, d.stageCount, d.orderUsed)) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(doc.objects.size());
    }
}
BENCHMARK(BM_EllipticCircuit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
