// Convergence of hard operating points: CMOS ring oscillators of 11, 101, 501 and 1,001
// level-1 inverters, without .IC (every node settles at the inverters' switching point,
// an odd ring's only state), with .IC on every node (alternate nodes at 0 and 5 V) and
// with .IC on the first two (the chain of inverters between them GMIN stepping), each read,
// compiled and run as a short transient through the deck road. Counters: the Newton
// iterations of the run, how often source stepping and GMIN stepping ran, and the
// Convergence Assist attempts (0 when the first chain of fall-backs solved it), the pivot
// orderings and the fill-ins they made. The test deck's ring of 1,001 (its models,
// .IC V(1)=5 V(2)=0, .TRAN 0.1n 125n) runs on from there: V(1) rises again after its
// first edge has run round at 120.3211 ns in ngspice 39, at 120.45 ns in ours (its
// printed points, interpolated; 2 s of CPU).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "sim/analysis/transient.h"
#include "sim/engine/operating_point.h"
#include "sim/engine/run_accounting.h"

namespace {

struct QuietReports : ob7::ReportSink {
    int Deliver(const ob7::ReportDelivery&) override { return 0; }
};

// ic: 0 none, 1 every node, 2 the first two nodes.
std::string RingDeck(int n, int ic) {
    std::ostringstream d;
    d << "CMOS ring\nVSUP vdd 0 DC 5\n"
         ".MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u LAMBDA=0.02 CGSO=0.3n CGDO=0.3n CBD=5f CBS=5f)\n"
         ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=25u LAMBDA=0.02 CGSO=0.3n CGDO=0.3n CBD=5f CBS=5f)\n";
    for (int i = 0; i < n; ++i) {
        const int out = (i + 1) % n;
        d << "MP" << i << " n" << out << " n" << i << " vdd vdd PM W=4u L=1u\n";
        d << "MN" << i << " n" << out << " n" << i << " 0 0 NM W=2u L=1u\n";
    }
    if (ic) {
        d << ".IC";
        for (int i = 0; i < (ic == 2 ? 2 : n); ++i) d << " V(n" << i << ")=" << (i % 2 ? 5 : 0);
        d << "\n";
    }
    d << ".TRAN 0.1n 0.2n\n.PRINT TRAN V(n0)\n.END\n";
    return d.str();
}

void RingOperatingPoint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const int ic = static_cast<int>(state.range(1));
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ob7_bench_ring_op";
    std::filesystem::create_directories(home);
    std::ofstream(home / "NOM.LIB") << "* empty\n";
    ::setenv("OB7_HOME", home.c_str(), 1);
    ob7::GetModuleFolder();
    ob7::SetDefaultFolders();
    QuietReports quiet;
    ob7::SetBatchLogSink(&quiet);
    const std::string deck = RingDeck(n, ic);
    long iterations = 0;
    ob7::OperatingPointFallBackCounts before, after;
    int assists = 0;
    for (auto _ : state) {
        ob7::TextCircuitAnalysis circuit;
        circuit.OpenText((home / "ring.cir").string(), deck);
        circuit.prepareRun = [](ob7::AnalysisRun& run) { run.numericOutputPath.clear(); };
        before = ob7::FallBacksRun;
        ob7::RunAccounting = {.enabled = true};
        if (circuit.RunAnalysis(0)) state.SkipWithError("the operating point was not solved");
        after = ob7::FallBacksRun;
        iterations = circuit.Iterations();
        assists = ob7::Transient.assist_attempts;
    }
    state.counters["iterations"] = static_cast<double>(iterations);
    state.counters["source_stepping"] = static_cast<double>(after.source_stepping - before.source_stepping);
    state.counters["gmin_stepping"] = static_cast<double>(after.gmin_stepping - before.gmin_stepping);
    state.counters["assists"] = assists;
    state.counters["orderings"] = static_cast<double>(ob7::RunAccounting.orderings);
    state.counters["fill_ins"] = static_cast<double>(ob7::RunAccounting.fill_ins);
    ob7::RunAccounting.enabled = false;
    ob7::SetBatchLogSink(nullptr);
    std::filesystem::remove_all(home);
}
BENCHMARK(RingOperatingPoint)
    ->ArgsProduct({{11, 101, 501, 1001}, {0, 1, 2}})
    ->ArgNames({"stages", "ic"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
