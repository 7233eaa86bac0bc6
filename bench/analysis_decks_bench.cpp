// The rows of the comparison with ngspice, run in this process through the text-circuit
// road the batch takes (read, compile, run cycle, numeric output), with where the time
// goes: reading and compiling (set-up), load, factor (ordering included), solve and
// truncation seconds, the key polls, writing the numeric output, time points, Newton
// iterations (loads) and iterations a point, factor-and-solves a point, orderings and their fill-ins. The whole-process comparison (start-up and peak
// memory included) is scripts/bench-vs-ngspice, which writes the same decks with
//   analysis_decks_bench --write-decks DIR
// (DIR/<row>.cir and <row>.cmd for the batch, DIR/<row>.ng.cir for ngspice and
// DIR/<row>.check, how bench/answers_agree compares the two programs' answers).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "analysis_decks.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "sim/analysis/transient.h"
#include "sim/digital/digital_network.h"
#include "sim/engine/run_accounting.h"

namespace {

struct QuietReports : ob7::ReportSink {
    int Deliver(const ob7::ReportDelivery&) override { return 0; }
};

int KindOf(char analysis) { return analysis == 'A' ? 1 : analysis == 'D' ? 2 : 0; }

int WriteDecks(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    for (const ob7bench::BenchDeck& d : ob7bench::AnalysisBenchDecks()) {
        std::ofstream(dir / (d.name + ".cir")) << d.ours;
        std::ofstream(dir / (d.name + ".cmd")) << d.name << ".cir /" << d.analysis << "\n";
        if (d.ngspice.empty()) continue;
        std::ofstream(dir / (d.name + ".ng.cir")) << d.ngspice;
        std::ofstream check(dir / (d.name + ".check"));
        check << ob7bench::AnswerCheckWord(d.check);
        if (d.comparedColumns > 0) check << ":" << d.comparedColumns;
        check << "\n";
    }
    return 0;
}

void RunRow(benchmark::State& state, const ob7bench::BenchDeck& deck) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "ob7_bench_decks";
    std::filesystem::create_directories(home);
    static QuietReports quiet;
    ob7::SetBatchLogSink(&quiet);
    ob7::RunAccounting.enabled = true;
    for (auto _ : state) {
        ob7::RunAccounting = {.enabled = true};
        // The engine's event count runs on from the rows before: this row's is the difference.
        const long long eventsBefore = ob7::DigitalRun.applied_events;
        ob7::TextCircuitAnalysis circuit;
        circuit.OpenText((home / (deck.name + ".cir")).string(), deck.ours);
        const auto started = std::chrono::steady_clock::now();
        if (circuit.RunAnalysis(KindOf(deck.analysis))) state.SkipWithError("the run failed");
        const double wholeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const ob7::RunAccountingRecord& a = ob7::RunAccounting;
        const double points = static_cast<double>(circuit.AcceptedPoints());
        state.counters["points"] = points;
        state.counters["iterations"] = static_cast<double>(circuit.Iterations());
        // The time steps' iterations over the accepted points (the operating point left
        // out), beside ngspice's "Transient iterations" over "Accepted timepoints". A deck
        // of this bench runs one transient case, whose counts the engine keeps.
        const double tran_iterations = deck.analysis == 'T' ? static_cast<double>(ob7::Transient.iterations) : 0;
        state.counters["it_per_point"] = points > 0 ? tran_iterations / points : 0;
        // Rejected steps and the iterations of every attempted step, beside ngspice's
        // "Rejected timepoints" and its iterations over "Transient timepoints".
        const double steps = points + static_cast<double>(circuit.RejectedSteps());
        state.counters["rejected"] = static_cast<double>(circuit.RejectedSteps());
        state.counters["it_per_step"] = steps > 0 ? circuit.Iterations() / steps : 0;
        // An iteration here is a load; the last one of a point finds it converged and
        // solves nothing. ngspice loads and solves in every iteration it counts.
        state.counters["solves_per_point"] = points > 0 ? static_cast<double>(a.real_solves) / points : 0;
        // BSIM3 models computed afresh a point (kept, bypassed and moved ones left out).
        state.counters["b3_evals_per_point"] = points > 0 ? static_cast<double>(a.bsim3_evaluations) / points : 0;
        state.counters["run_s"] = circuit.LastRun() ? circuit.LastRun()->runSeconds : 0;
        // Reading and compiling the deck and setting the run up: the rest of the call.
        state.counters["setup_s"] = wholeSeconds - state.counters["run_s"];
        state.counters["load_s"] = a.load_seconds;
        state.counters["factor_s"] = a.factor_seconds;
        state.counters["solve_s"] = a.solve_seconds;
        state.counters["trunc_s"] = a.truncation_seconds;
        state.counters["poll_s"] = a.poll_seconds;
        state.counters["output_s"] = a.output_seconds;
        state.counters["orderings"] = static_cast<double>(a.orderings);
        state.counters["fill_ins"] = static_cast<double>(a.fill_ins);
        // Digital events taken from the queue: the mixed rows' events a second.
        state.counters["events"] = static_cast<double>(ob7::DigitalRun.applied_events - eventsBefore);
        circuit.Close();
    }
    ob7::SetBatchLogSink(nullptr);
    std::filesystem::remove_all(home);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-decks") == 0) return WriteDecks(argv[2]);
    ::setenv("OB7_HOME", (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").c_str(), 0);
    ob7::GetModuleFolder();
    ob7::SetDefaultFolders();
    static const std::vector<ob7bench::BenchDeck> decks = ob7bench::AnalysisBenchDecks();
    for (const ob7bench::BenchDeck& d : decks)
        benchmark::RegisterBenchmark(d.name.c_str(), [&d](benchmark::State& s) { RunRow(s, d); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
