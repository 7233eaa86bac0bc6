// The Component Editor over the shipped libraries and an imported library of 5,000
// components: opening the dialog until its tree and fields are shown, and Find
// Component's name search over all of them. Goals: opening under 500 ms, a name search
// under 16 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/startup_libraries.h"
#include "libraries/component_library.h"
#include "library_editors/components/component_editor.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "ui/framework/colour_slots.h"

namespace {

namespace fs = std::filesystem;
constexpr int kImported = 5000;

fs::path BinFolder() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin"; }

// The program's data loaded, plus a library file of 5,000 subcircuit components made as
// the Import wizard makes them: copies of a template under new names, in 50 groups.
platform::Application& App() {
    static platform::Application* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("OB7_HOME", BinFolder().c_str(), 0);
        static int argc = 1;
        static char name[] = "component_editor_bench";
        static char* argv[] = {name, nullptr};
        auto* a = new platform::Application(argc, argv);
        ob7::CreateProgramPalette();
        ob7::CreateColourSlots();
        ob7::LoadStartupLibraries();
        const fs::path file = fs::temp_directory_path() / "ob7_bench_imported.cmp";
        {
            ob7::ComponentLibrary lib;
            lib.fileName = file.string();
            const ob7::ComponentDef* opamp = ob7::FindComponentByName("Opamp", nullptr, true);
            for (int i = 0; i < kImported; ++i) {
                ob7::ComponentGroup* g = lib.MakeGroupPath("Imported\nVendor " + std::to_string(i / 100));
                ob7::ComponentDef* def = lib.Add();
                if (opamp) def->CopyFrom(*opamp);
                def->name = "IMP_" + std::to_string(i);
                def->memo = "imported subcircuit " + std::to_string(i);
                def->group = g->number;
            }
            lib.Write(ob7::kComponentFileVersion);
        }
        const int n = ob7::AddComponentLibrary(file.string());
        ob7::LoadComponentLibrary(n);
        fs::remove(file);
        ob7::BuildComponentIndex(ob7::ComponentLibraryTable()[static_cast<size_t>(n)], -1, true);
        return a;
    }();
    return *app;
}

void BM_OpenComponentEditor(benchmark::State& state) {
    App();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        double seconds = 0;
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            d.OnCancel();
            return 2;
        });
        ob7::RunComponentEditor();
        state.SetIterationTime(seconds);
    }
    state.counters["components"] = ob7::TotalComponentCount();
}
BENCHMARK(BM_OpenComponentEditor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FindComponentByName(benchmark::State& state) {
    App();
    size_t found = 0;
    for (auto _ : state) {
        found = ob7::SearchComponents("4321", ob7::CSF_NAME, false).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_FindComponentByName)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
