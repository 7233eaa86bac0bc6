#include "app/circuit_tool_bar.h"

#include "app/main_tool_bar.h"
#include "app/tool_buttons.h"
#include "circuit/views/cct_draw.h"

namespace ob7 {

namespace {

CircuitDocument* SchematicDocument(CDraw& view) {
    auto* circuit = dynamic_cast<CCTDraw*>(&view);
    if (!circuit || !circuit->document || circuit->document->kind != DOC_SCHEMATIC) return nullptr;
    return circuit->document.get();
}

}  // namespace

void ApplyCircuitToolBar(CDraw& view) {
    const CircuitDocument* document = SchematicDocument(view);
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    if (!document || !bar || !document->schematicTools.present) return;
    const ToolBarSettings& tools = document->schematicTools;
    bar->top = tools.top;
    for (const auto& [name, shown] : tools.buttons) {
        const int row = FindToolButtonRowByName(name);
        if (row < 0) continue;
        for (ToolButtonEntry& entry : bar->List())
            if (entry.Command == ToolButtonTable[row].Command) {
                entry.Visible = shown;
                break;
            }
    }
    bar->LoadButtons(bar->ParentWindow());
    bar->RecalcParentLayout();
}

void KeepCircuitToolBar(CDraw& view) {
    CircuitDocument* document = SchematicDocument(view);
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    if (!document || !bar) return;
    ToolBarSettings tools;
    tools.present = true;
    tools.top = bar->top;
    for (const ToolButtonEntry& entry : bar->List())
        if (entry.Row != -1) tools.buttons.emplace_back(ToolButtonTable[entry.Row].Name, entry.Visible ? 1 : 0);
    // Names of buttons this program does not have stay with the circuit.
    for (const auto& button : document->schematicTools.buttons)
        if (FindToolButtonRowByName(button.first) < 0) tools.buttons.push_back(button);
    document->schematicTools = std::move(tools);
}

}  // namespace ob7
