// Initialize and Optimize of two graphs from the Model Defaults starting values, on rows
// made by the curves from known parameters: a diode's forward curve (IS, N, RS) and a
// bipolar transistor's gain curve (NE, ISE, BF, IKF). The counters give the Powell
// iterations of the last fit and the percent error reached.
//
// Run: build-*/bench/model_fit_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "modelfit/fit.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_settings.h"
#include "modelfit/percent_error.h"

namespace {

using namespace ob7::modelfit;

// A document with one part whose graph rows follow the part's curve at `truth`.
struct Case {
    MdlDocument doc;
    Case(int type, int graph, std::initializer_list<std::pair<const char*, double>> truth, int rows, double lo,
         double hi) {
        AllocModelDefaults();
        SetDefaultSettings();
        ConvertTolerances();
        doc.Parts.push_back(NewPart(type, kNType));
        ModelDataPart& part = doc.Parts.back();
        doc.CurrentPart = &part;
        doc.CurrentGraph[type] = graph;
        for (const auto& [name, v] : truth) part.Params[ParamIndex(part, name)] = v;
        part.PointCount[graph] = rows;
        AllocateColumns(part);
        const bool onX = GraphTable(type, graph).FitOnX == 1;
        for (int i = 0; i < rows; ++i) (onX ? part.ColumnY : part.ColumnX)[graph][i] = lo * std::pow(hi / lo, double(i) / (rows - 1));
        LoadFitVector(part, graph, true, doc.FitVector);
        LastPoint = rows - 1;
        Recompute = true;
        FitObjective(doc, doc.FitVector);
        for (int i = 0; i < rows; ++i) (onX ? part.ColumnX : part.ColumnY)[graph][i] = onX ? ModelX[i] : ModelY[i];
    }
    void Run(benchmark::State& state) {
        ModelDataPart& part = *doc.CurrentPart;
        const GraphInfo& g = GraphTable(part.DeviceType, doc.CurrentGraph[part.DeviceType]);
        for (auto _ : state) {
            for (int k = 0; k < MaxFitList && g.FitList[k] != -1; ++k)
                part.Params[g.FitList[k]] = ModelDefaults[part.DeviceType][g.FitList[k]].Initial;
            Initialize(doc);
            OptimizeCommand(doc);
        }
        state.counters["iterations"] = IterationCount;
        state.counters["percent_error"] = ComputePercentError(doc);
    }
};

void BM_DiodeForwardFit(benchmark::State& state) {
    Case c(kDiode, 0, {{"IS", 2e-13}, {"N", 1.3}, {"RS", 0.4}}, 12, 1e-8, 1);
    c.Run(state);
}
BENCHMARK(BM_DiodeForwardFit)->Unit(benchmark::kMillisecond);

void BM_BipolarBetaFit(benchmark::State& state) {
    Case c(kBjt, 2, {{"NE", 1.8}, {"ISE", 5e-13}, {"BF", 250}, {"IKF", 0.3}}, 14, 1e-8, 1);
    c.Run(state);
}
BENCHMARK(BM_BipolarBetaFit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
