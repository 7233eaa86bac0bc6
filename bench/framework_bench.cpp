// The drawing and editing paths the windows lean on: XOR lines on a window's backing
// image (rubber bands, dragged wires) against plain lines, and the text editor on a
// 10 MB netlist (open, scroll to the end, find).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/draw_context.h"
#include "platform/window.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/txt_edit.h"

namespace {

// Created on first use and never deleted. Its arguments are static so that they live as long as it
// does. The platform variable is set before the constructor runs, and without overwriting, so a
// value already in the environment wins over "offscreen".
platform::Application& App() {
    static int argc = 1;
    static char name[] = "framework_bench";
    static char* argv[] = {name, nullptr};
    static platform::Application* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new platform::Application(argc, argv);
    }();
    return *app;
}

// One window shared by all the line benchmarks; the application has to exist before it is created.
platform::Window& Canvas() {
    static platform::Window* w = [] {
        App();
        auto* window = new platform::Window;
        window->Create(nullptr, platform::Rect{0, 0, 800, 600});
        return window;
    }();
    return *w;
}

void DrawLines(benchmark::State& state, platform::RasterOp op) {
    platform::Window& w = Canvas();
    auto dc = w.GetDC();
    dc->SetRasterOp(op);
    // White has every colour bit set, so under Xor each line inverts the pixels it covers, while
    // under Copy it simply writes white.
    dc->SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
    int y = 0;
    for (auto _ : state) {
        dc->MoveTo(platform::Point{100, 10 + y});
        dc->LineTo(platform::Point{700, 10 + y});  // 600 pixels
        // The row cycles through 0 to 499, which keeps the lines at heights 10 to 509, inside the
        // 600-pixel window.
        y = (y + 1) % 500;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_XorLine600(benchmark::State& state) { DrawLines(state, platform::RasterOp::Xor); }
void BM_CopyLine600(benchmark::State& state) { DrawLines(state, platform::RasterOp::Copy); }
BENCHMARK(BM_XorLine600);
BENCHMARK(BM_CopyLine600);

// 200 dragged wires, each a diagonal line erased and drawn again.
void BM_XorDrag200Wires(benchmark::State& state) {
    platform::Window& w = Canvas();
    auto dc = w.GetDC();
    dc->SetRasterOp(platform::RasterOp::Xor);
    dc->SetPen(platform::Pen::Solid(platform::Rgb(255, 255, 255)));
    // The two passes draw the same 200 lines, and a second XOR undoes the first, so each iteration
    // of 400 lines leaves the image as it found it, even where wires cross. The rightmost end is
    // at 199 + 300 = 499, within the window.
    for (auto _ : state)
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < 200; ++i) {
                dc->MoveTo(platform::Point{i, 0});
                dc->LineTo(platform::Point{i + 300, 400});
            }
}
BENCHMARK(BM_XorDrag200Wires)->Unit(benchmark::kMillisecond);

struct TextView : ob7::CDraw {
    void OnDocumentChanged() override {}
};

// Built once and shared. The loop stops at the first line that reaches 10,000,000 characters, so
// the reserve leaves ample room for that line and the tail without reallocation.
const std::string& Netlist10MB() {
    static const std::string text = [] {
        std::string t;
        t.reserve(10'500'000);
        for (int i = 0; t.size() < 10'000'000; ++i)
            t += "R" + std::to_string(i) + " n" + std::to_string(i) + " n" + std::to_string(i + 1) +
                 " 1k ; resistor of the ladder\r\n";
        t += "RLAST n_end 0 1MEG\r\n.END\r\n";
        return t;
    }();
    return text;
}

// The view is declared before the editor because members are destroyed in reverse order: the
// editor goes before its parent window.
struct Editor {
    TextView view;
    ob7::CTxtEdit edit;
    Editor() {
        App();
        ob7::CreateProgramPalette();
        ob7::CreateColourSlots();
        view.Create(nullptr, platform::Rect{0, 0, 900, 700});
        edit.Create(&view, 1);
        edit.Move(view.ClientRect());
    }
};

void BM_EditorOpen10MB(benchmark::State& state) {
    Editor e;
    for (auto _ : state) e.edit.SetText(Netlist10MB());
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Netlist10MB().size()));
}
BENCHMARK(BM_EditorOpen10MB)->Unit(benchmark::kMillisecond);

void BM_EditorScrollToEnd10MB(benchmark::State& state) {
    Editor e;
    e.edit.SetText(Netlist10MB());
    for (auto _ : state) {
        // Puts the selection back at the start, since the previous iteration left it at the end of
        // the text.
        e.edit.SetSel(0, 0);
        e.edit.ScrollCharIntoView(e.edit.GetTextLength());
        e.edit.SetSel(e.edit.GetTextLength(), e.edit.GetTextLength());
        benchmark::DoNotOptimize(e.edit.GetFirstVisibleLine());
    }
}
BENCHMARK(BM_EditorScrollToEnd10MB)->Unit(benchmark::kMillisecond);

void BM_EditorFind10MB(benchmark::State& state) {
    Editor e;
    e.edit.SetText(Netlist10MB());
    for (auto _ : state) {
        // The other resistors are named R and a number, so the only match is in the tail and the
        // search crosses over 10,000,000 characters. That position still fits an int.
        const int pos = static_cast<int>(e.edit.GetText().find("RLAST"));
        e.edit.SetSel(pos, pos + 5);
        benchmark::DoNotOptimize(e.edit.GetFirstVisibleLine());
    }
}
BENCHMARK(BM_EditorFind10MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
