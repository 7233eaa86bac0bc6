// The model library window on a library of 10,000 models: opening it, and switching the
// current model from the name list (the goal: under 16 ms a switch, the grid included).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/main_frame.h"
#include "foundation/paths.h"
#include "library_editors/models/library_form.h"
#include "library_editors/models/model_library_window.h"
#include "netlist/model_library.h"
#include "platform/application.h"
#include "ui/framework/colour_slots.h"

namespace {

constexpr int kModels = 10000;

std::filesystem::path BinFolder() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin";
}

// The program with its main frame, made once.
ob7::CMainFrame& Frame() {
    static ob7::CMainFrame* frame = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("OB7_HOME", BinFolder().c_str(), 0);
        static int argc = 1;
        static char name[] = "model_library_bench";
        static char* argv[] = {name, nullptr};
        auto* app = new platform::Application(argc, argv);
        ob7::CreateProgramPalette();
        ob7::CreateColourSlots();
        auto* f = new ob7::CMainFrame;
        f->Create(platform::Rect{0, 0, 1280, 800});
        app->SetMainWindow(f);
        f->Show(true);
        return f;
    }();
    return *frame;
}

// Diodes, NPN transistors and BSIM3 MOSFETs, a third each.
const std::string& LibraryPath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "ob7_bench_10000.lbr").string();
        ob7::ModelLibrary library;
        const int types[] = {ob7::kModelDiode, ob7::kModelNpn, ob7::kModelNmos8};
        for (int i = 0; i < kModels; ++i) {
            ob7::LibraryModel* m = library.AddModelQuiet(types[i % 3]);
            std::snprintf(m->name, sizeof m->name, "M%05d", i);
        }
        library.Save(p.c_str());
        return p;
    }();
    return path;
}

void BM_OpenLibraryOf10000Models(benchmark::State& state) {
    Frame();
    const std::string& path = LibraryPath();
    for (auto _ : state) {
        ob7::CLBRFrame* window = ob7::OpenLibraryWindow(path);
        benchmark::DoNotOptimize(window);
        if (window) window->Destroy();
    }
}
BENCHMARK(BM_OpenLibraryOf10000Models)->Unit(benchmark::kMillisecond);

// One switch: a line of the name list chosen, the name, memo and the whole grid shown.
void BM_SwitchModelIn10000(benchmark::State& state) {
    Frame();
    ob7::CLBRFrame* window = ob7::OpenLibraryWindow(LibraryPath());
    ob7::CLBRDraw& view = window->view;
    view.SelectModelType(ob7::kModelNmos8);
    ob7::LibraryForm& form = view.Form();
    const int lines = form.ItemCount(ob7::kLbrNameList);
    int line = 0;
    for (auto _ : state) {
        line = (line + 797) % lines;
        form.SetCurSel(ob7::kLbrNameList, line);
        form.OnControlNotify(ob7::kLbrNameList, platform::Notify::SelChange);
        platform::Application::PumpMessages();
        benchmark::DoNotOptimize(view.CurrentModel());
    }
    window->Destroy();
}
BENCHMARK(BM_SwitchModelIn10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
