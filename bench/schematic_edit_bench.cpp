// Editing the generated schematic of 10,000 parts and 12,000 wires in its window, through
// the mouse, the keys and the menus: one step of a drag of 1,000 selected parts with
// their wires stretching (goal: under 16 ms, one frame at 60 Hz), placing a part, one
// undo step and one redo step (goal: under 50 ms each), opening the attribute dialog on a
// part (goal: under 100 ms), Select All, Copy and Paste of the whole drawing (goal:
// under a second), and a Dynamic DC slider step on 1,000 and on 10,000 parts.
#include "generated_schematic.h"

#include "app/dynamic_dc.h"
#include "app/tool_buttons.h"
#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "schematic/object_bounds.h"
#include "platform/input.h"
#include "ui/framework/shell_state.h"

namespace {

using namespace generated_schematic;
constexpr int kCmdUndo = 57643, kCmdRedo = 57644;

struct EditWindow : Window {
    using Window::Window;
    platform::Point At(int gx, int gy) {
        const platform::Point p = view->GridToPixel(CCirDraw::kMainPane, gx, gy);
        const platform::Rect r = view->PaneRect(CCirDraw::kMainPane);
        return {p.x + r.left, p.y + r.top};
    }
    void Mouse(platform::MouseAction action, platform::Point p, int flags) {
        platform::automation::SendMouse(*view, action, p, flags);
    }
    void Key(int key, int modifiers) { platform::automation::SendKey(*view, key, modifiers); }
    void Menu(int id) { frame.ExecuteCommand(id); }
    int Parts() {
        int n = 0;
        for (const auto& o : view->document->objects) n += o->kind == OK_COMPONENT;
        return n;
    }
};

// The first four rows of cells (1,000 parts and their wires) boxed with the mouse, then
// the resistor of the first cell dragged back and forth by one grid step; Rubberbanding
// stretches the wires that meet the rest of the circuit.
void BM_DragStep1000Parts(benchmark::State& state) {
    EditWindow w;
    *Shell.operationalOptions |= kOptionRubberbanding;
    w.view->ExecuteCommand(kModeSelect);
    using platform::MouseAction;
    const platform::Point from = w.At(3, 3), to = w.At(620, 63);
    w.Mouse(MouseAction::LeftDown, from, platform::kLeftButton);
    w.Mouse(MouseAction::Move, {from.x + 3, from.y + 3}, platform::kLeftButton);
    w.Mouse(MouseAction::Move, to, platform::kLeftButton);
    w.Mouse(MouseAction::LeftUp, to, 0);
    const int selected = w.view->CountSelected(1);
    const platform::Point grab = w.At(13, 10);
    w.Mouse(MouseAction::LeftDown, grab, platform::kLeftButton);
    w.Mouse(MouseAction::Move, w.At(13, 11), platform::kLeftButton);
    int step = 0;
    for (auto _ : state) {
        w.Mouse(MouseAction::Move, w.At(13, 10 + (++step % 2)), platform::kLeftButton);
    }
    w.Mouse(MouseAction::LeftUp, w.At(13, 10 + step % 2), 0);
    state.counters["selected"] = selected;
}
BENCHMARK(BM_DragStep1000Parts)->Unit(benchmark::kMillisecond);

// A resistor chosen from the Component menu and placed with a click; undone between
// iterations, outside the timing.
void BM_PlacePart(benchmark::State& state) {
    EditWindow w;
    int resistor = 0;
    for (int id = kFirstComponentCommand; id <= kLastComponentCommand && !resistor; ++id)
        if (const ComponentDef* def = ComponentOfCommand(id); def && def->name == "Resistor") resistor = id;
    if (!resistor) std::abort();
    using platform::MouseAction;
    const platform::Point at = w.At(300, 4);  // above the first row of cells
    const int before = w.Parts();
    for (auto _ : state) {
        w.Menu(resistor);
        // The new part's attribute dialog, accepted as it opens.
        platform::automation::QueueModalScript([](platform::Dialog&) { return 1; });
        w.Mouse(MouseAction::LeftDown, at, platform::kLeftButton);
        w.Mouse(MouseAction::LeftUp, at, 0);
        state.PauseTiming();
        // A click that placed nothing would time nothing.
        if (w.Parts() != before + 1) {
            state.SkipWithError("the click placed no part");
            break;
        }
        w.Menu(kCmdUndo);
        state.ResumeTiming();
    }
    state.counters["parts"] = w.Parts();
}
BENCHMARK(BM_PlacePart)->Unit(benchmark::kMillisecond);

// A double click on the resistor of the first cell: the attribute dialog opens on it, is
// laid out and filled (its value's drop-down gathers the values of all 4,000 resistors),
// and is cancelled (goal: under 100 ms).
void BM_OpenAttributeDialog(benchmark::State& state) {
    EditWindow w;
    using platform::MouseAction;
    w.view->ExecuteCommand(kModeSelect);
    // The middle of the first resistor's body (its texts lie beside it).
    const CircuitObject* resistor = nullptr;
    for (const auto& o : w.view->document->objects)
        if (!resistor && o->kind == OK_COMPONENT && o->def && o->def->name == "Resistor") resistor = o.get();
    if (!resistor) std::abort();
    const Rect32 b = ObjectBounds(*resistor);
    const platform::Point at = w.At((b.left + b.right) / 16, (b.top + b.bottom) / 16);
    int values = 0;
    for (auto _ : state) {
        platform::automation::QueueModalScript([&values](platform::Dialog& d) {
            values = d.ItemCount(3003);
            return 2;
        });
        w.Mouse(MouseAction::LeftDown, at, platform::kLeftButton);
        w.Mouse(MouseAction::LeftUp, at, 0);
        w.Mouse(MouseAction::LeftDouble, at, platform::kLeftButton);
        w.Mouse(MouseAction::LeftUp, at, 0);
    }
    if (platform::automation::PendingAnswers()) std::abort();  // no dialog opened
    state.counters["dropdown_values"] = values;
}
BENCHMARK(BM_OpenAttributeDialog)->Unit(benchmark::kMillisecond);

// One part deleted; then Undo and Redo by their keys, each timed on its own.
void UndoRedo(benchmark::State& state, bool redo) {
    EditWindow w;
    using platform::MouseAction;
    w.view->ExecuteCommand(kModeSelect);
    w.Mouse(MouseAction::LeftDown, w.At(13, 10), platform::kLeftButton);
    w.Mouse(MouseAction::LeftUp, w.At(13, 10), 0);
    w.Key(platform::key::kDelete, 0);
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            w.Key('Z', platform::kCtrlDown);
            state.ResumeTiming();
            w.Key('Y', platform::kCtrlDown);
        } else {
            w.Key('Z', platform::kCtrlDown);
            state.PauseTiming();
            w.Key('Y', platform::kCtrlDown);
            state.ResumeTiming();
        }
    }
    state.counters["parts"] = w.Parts();
}
void BM_UndoStep(benchmark::State& state) { UndoRedo(state, false); }
void BM_RedoStep(benchmark::State& state) { UndoRedo(state, true); }
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoStep)->Unit(benchmark::kMillisecond);

// Ctrl+A, Ctrl+C, Ctrl+V: the whole drawing copied and pasted beside itself, renamed;
// the paste undone outside the timing.
void BM_SelectAllCopyPaste(benchmark::State& state) {
    EditWindow w;
    w.view->ExecuteCommand(kModeSelect);
    int pasted = 0;
    for (auto _ : state) {
        w.Key('A', platform::kCtrlDown);
        w.Key('C', platform::kCtrlDown);
        w.Key('V', platform::kCtrlDown);
        state.PauseTiming();
        pasted = w.Parts();
        w.Key('Z', platform::kCtrlDown);
        state.ResumeTiming();
    }
    state.counters["parts_after_paste"] = pasted;
}
BENCHMARK(BM_SelectAllCopyPaste)->Unit(benchmark::kMillisecond);

}  // namespace
// Dynamic DC on (Analysis/Dynamic DC), the first resistor clicked, and one slider step
// with the Down or Up arrow key: the value written as an undo step, the bias point of the
// whole circuit solved again and the pane repainted with the new operating-point values
// (goal: under 100 ms on 1,000 parts). Run on 200 cells (1,000 parts) and 2,000 cells
// (10,000 parts).
void BM_DynamicDCSliderStep(benchmark::State& state) {
    EditWindow w(static_cast<int>(state.range(0)));
    InstallDynamicDC(w.frame);
    w.view->ExecuteCommand(kModeSelect);
    if (!w.frame.ExecuteCommand(17607)) std::abort();
    platform::Application::PumpMessages();
    w.Mouse(platform::MouseAction::LeftDown, w.At(13, 10), platform::kLeftButton);
    w.Mouse(platform::MouseAction::LeftUp, w.At(13, 10), 0);
    CircuitObject* resistor = nullptr;
    for (const auto& o : w.view->document->objects)
        if (o->kind == OK_COMPONENT && (o->state & 1)) resistor = o.get();
    if (!resistor || w.view->CountSelected(1) != 1 || !resistor->def || resistor->def->type != CT_RESISTOR) std::abort();
    const std::string before = resistor->FindAttr(ATTR_VALUE)->value;
    int step = 0;
    for (auto _ : state) {
        w.Key(++step % 2 ? platform::key::kDown : platform::key::kUp, 0);
        platform::Application::PumpMessages();
        w.Repaint();
        if (step == 1 && resistor->FindAttr(ATTR_VALUE)->value == before) std::abort();  // the key stepped nothing
    }
    w.frame.ExecuteCommand(17607);
    state.counters["parts"] = w.Parts();
}
BENCHMARK(BM_DynamicDCSliderStep)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
