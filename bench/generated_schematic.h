#pragma once
// The benchmarks' generated schematic: a source and 2,000 low-pass cells of a series
// resistor, a capacitor and a leak resistor with their grounds (10,000 parts, 12,000
// wires) drawn from the shipped library and saved as a circuit file, and its schematic
// window opened by File/Open with a pane of 1600x1000.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/startup_libraries.h"
#include "circuit/circuit_file.h"
#include "circuit/document_files.h"
#include "foundation/paths.h"
#include "libraries/component_library.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "schematic/schematic_view.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/colour_slots.h"

namespace generated_schematic {

namespace fs = std::filesystem;
using namespace ob7;

constexpr int kCells = 2000;       // five parts and six wires each
constexpr int kCellsPerRow = 50;
constexpr int kPaneWidth = 1600, kPaneHeight = 1000;
constexpr int kCmdOpen = 57601;

inline fs::path BinFolder() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "bin"; }

inline platform::Application& App() {
    static platform::Application* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("OB7_HOME", BinFolder().c_str(), 0);
        static int argc = 1;
        static char name[] = "schematic_bench";
        static char* argv[] = {name, nullptr};
        auto* a = new platform::Application(argc, argv);
        CreateProgramPalette();
        CreateColourSlots();
        GetModuleFolder();
        SetDefaultFolders();
        BuildPlaceholderRecords();
        LoadStartupLibraries();
        return a;
    }();
    return *app;
}

inline void Show(CircuitObject& part, const std::string& name, const std::string& value) {
    int line = 0;
    for (auto [id, text] : {std::pair<int, std::string>{ATTR_PART, name}, {ATTR_VALUE, value}}) {
        AttrNode& a = part.SetAttr(id, text);
        a.flags |= AF_SHOW_VALUE;
        a.dx = 12;
        a.dy = 8 + 12 * line++;
    }
}

// A source and rows of low-pass cells: a series resistor to the cell's node, a capacitor
// and a resistor from the node down to ground symbols; the last wire of a row runs back
// to the first cell of the next. One file for each number of cells.
inline const fs::path& GeneratedSchematic(int cells = kCells) {
    static std::map<int, fs::path> made;
    if (const auto it = made.find(cells); it != made.end()) return it->second;
    const fs::path path = [cells] {
        App();
        ComponentDef* r = FindComponentByName("Resistor", nullptr, false);
        ComponentDef* c = FindComponentByName("Capacitor", nullptr, false);
        ComponentDef* g = FindComponentByName("Ground", nullptr, false);
        CircuitDocument doc;
        Show(doc.AddPart(FindComponentByName("Voltage Source", nullptr, false), 4, 10), "V1", "SIN(0 1 1k) AC 1");
        doc.AddPart(g, 4, 16);
        doc.AddWire(4, 10, 10, 10);
        for (int cell = 0; cell < cells; ++cell) {
            const int row = cell / kCellsPerRow, column = cell % kCellsPerRow;
            const int x = 10 + column * 12, y = 10 + row * 14;
            const std::string n = std::to_string(cell + 1);
            Show(doc.AddPart(r, x, y), "R" + n, "1k");
            doc.AddWire(x + 6, y, x + 8, y);
            doc.AddWire(x + 8, y, x + 8, y + 2);
            CircuitObject& cap = doc.AddPart(c, x + 8, y + 2);
            cap.rotation = 1;
            Show(cap, "C" + n, "1n");
            doc.AddWire(x + 8, y + 6, x + 8, y + 8);
            doc.AddPart(g, x + 8, y + 8);
            doc.AddWire(x + 8, y, x + 10, y);
            CircuitObject& leak = doc.AddPart(r, x + 10, y);
            leak.rotation = 1;
            Show(leak, "RL" + n, "1meg");
            doc.AddWire(x + 10, y + 6, x + 10, y + 8);
            doc.AddPart(g, x + 10, y + 8);
            if (column + 1 < kCellsPerRow) {
                doc.AddWire(x + 10, y, x + 12, y);
            } else if (cell + 1 < cells) {
                doc.AddWire(x + 10, y, x + 10, y - 1);
                doc.AddWire(x + 10, y - 1, 10, y - 1);
                doc.AddWire(10, y - 1, 10, y + 14);
            }
        }
        doc.analyses[0].limits[0] = "1m";
        const fs::path file = fs::temp_directory_path() / ("ob7_schematic_bench_" + std::to_string(cells) + ".cir");
        fs::remove(file);
        if (SaveCircuitDocument(doc, file.string()) != 0) std::abort();
        return file;
    }();
    return made.emplace(cells, path).first->second;
}

// The schematic window of the generated file, opened by File/Open, its view sized so that
// the pane is 1600x1000.
struct Window {
    CMainFrame frame;
    CCirDraw* view = nullptr;
    explicit Window(int cells = kCells) {
        const fs::path& path = GeneratedSchematic(cells);
        frame.Create(platform::Rect{0, 0, kPaneWidth + 300, kPaneHeight + 300});
        App().SetMainWindow(&frame);
        InstallDocumentOpeners();
        frame.Show(true);
        platform::automation::QueueFileDialogAnswer({path.string()});
        frame.ExecuteCommand(kCmdOpen);
        platform::Application::PumpMessages();
        platform::MdiChildFrame* child = frame.ActiveChild();
        view = child ? dynamic_cast<CCirDraw*>(dynamic_cast<CMDIFrame*>(child)->draw) : nullptr;
        if (!view) std::abort();
        // The frame's borders: the child grows by what its view lacks.
        for (int pass = 0; pass < 2; ++pass) {
            const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
            const platform::Rect now = child->WindowRect();
            child->Move({now.left, now.top, now.right + kPaneWidth - (pane.right - pane.left),
                         now.bottom + kPaneHeight - (pane.bottom - pane.top)});
            platform::Application::PumpMessages();
        }
        view->FitPageToPane(CCirDraw::kMainPane);
    }
    ~Window() {
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        App().SetMainWindow(nullptr);
    }
    void Repaint() {
        const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
        platform::Image image(pane.right, pane.bottom);
        platform::DrawContext dc(image);
        view->OnPaint(dc);
        benchmark::DoNotOptimize(image.Pixel(1, 1));
    }
    void Count(benchmark::State& state) {
        const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
        state.counters["width"] = pane.right - pane.left;
        state.counters["height"] = pane.bottom - pane.top;
        state.counters["scale"] = view->document->pages[0].zoom[CCirDraw::kMainPane];
    }
};

}  // namespace generated_schematic
