// Reading generated SPICE ladders of 10 k, 100 k and 1 M nodes, one card line of 100 k
// and 1 M tokens, and 100 k cards between nodes of random names. Goal: time and memory
// linear in the deck, 1 M nodes under 5 s. Counters: "time/node" (seconds per node or
// token) and "peak/node" (bytes of peak resident memory the read added, per node or
// token). Every read starts after freed memory went back to the system, so its time
// includes faulting in the pages it uses.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/paths.h"
#include "netlist/generated_decks.h"
#include "netlist/netlist_reader.h"

namespace {

using namespace ob7;
namespace fs = std::filesystem;

struct QuietCircuit final : NetlistCircuitServices {
    std::string Title() const override { return "bench.cir"; }
    bool IsSchematic() const override { return false; }
    bool IsModified() const override { return false; }
    int ApplyParamStatement(NetlistCircuitTables&, const std::string&, int, const std::string&, int) override {
        return 0;
    }
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}
};

void PrepareProgramFolder() {
    static bool done = [] {
        const fs::path home = fs::temp_directory_path() / ("ob7_bench_decks_" + std::to_string(::getpid()));
        fs::create_directories(home);
        std::ofstream(home / "NOM.LIB") << "* empty\n";
        ::setenv("OB7_HOME", home.c_str(), 1);
        GetModuleFolder();
        SetDefaultFolders();
        return true;
    }();
    (void)done;
}

long PeakKib() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Hands freed memory back, then sets the peak resident size to the present one (Linux);
// returns it in KiB.
long ResetPeak() {
    ::malloc_trim(0);
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
    return PeakKib();
}

void Read(benchmark::State& state, const std::string& text, double units) {
    PrepareProgramFolder();
    QuietCircuit services;
    StringTextPage page("bench.cir", text);
    long added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const long before = ResetPeak();
        state.ResumeTiming();
        {
            NetlistCircuit circuit(services, page);
            circuit.analysisKind = 0;
            ReadTextCircuit(circuit);
            benchmark::DoNotOptimize(circuit.nodes.entries.size());
            state.PauseTiming();
            added = std::max(added, PeakKib() - before);
        }
        state.ResumeTiming();
    }
    state.counters["time/node"] = benchmark::Counter(units, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
    state.counters["peak/node"] = static_cast<double>(added) * 1024.0 / units;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_ReadLadder(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    Read(state, decks::Ladder(nodes), nodes);
}
BENCHMARK(BM_ReadLadder)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadLongLine(benchmark::State& state) {
    const int tokens = static_cast<int>(state.range(0));
    Read(state, decks::LongLine(tokens), tokens);
}
BENCHMARK(BM_ReadLongLine)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReadRandomNodeNames(benchmark::State& state) {
    const int cards = static_cast<int>(state.range(0));
    Read(state, decks::RandomNodeNames(cards), 2.0 * cards);
}
BENCHMARK(BM_ReadRandomNodeNames)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
