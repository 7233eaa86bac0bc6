/*
 * Moves tool bar state between a circuit's stored settings and the live bar of its schematic
 * window. Applying also records, per view in one static map, the settings read and the bar state
 * that resulted. Keeping compares the bar with that record, so it does nothing for a view that has
 * not gone through the apply step.
 */
#include "app/circuit_tool_bar.h"

#include <map>
#include <utility>

#include "app/main_tool_bar.h"
#include "app/tool_buttons.h"
#include "circuit/views/cct_draw.h"

namespace ob7 {

void ApplyToolBarSettings(CMainToolBar& bar, const ToolBarSettings& tools) {
    bar.top = tools.top;
    for (const auto& [name, shown] : tools.buttons) {
        const int row = FindToolButtonRowByName(name);
        if (row < 0) continue;
        // The table row gives the Command that ties a name to the bar; the first entry with that
        // command takes the value.
        for (ToolButtonEntry& entry : bar.List())
            if (entry.Command == ToolButtonTable[row].Command) {
                entry.Visible = shown;
                break;
            }
    }
    bar.LoadButtons(bar.ParentWindow());
    bar.RecalcParentLayout();
}

ToolBarSettings ToolBarSettingsOf(CMainToolBar& bar, const ToolBarSettings& base) {
    ToolBarSettings tools;
    tools.present = true;
    tools.top = bar.top;
    for (const ToolButtonEntry& entry : bar.List())
        if (entry.Row != -1) tools.buttons.emplace_back(ToolButtonTable[entry.Row].Name, entry.Visible ? 1 : 0);
    // Names without a table row are carried over from `base`, so taking the settings from the bar
    // does not drop them.
    for (const auto& button : base.buttons)
        if (FindToolButtonRowByName(button.first) < 0) tools.buttons.push_back(button);
    return tools;
}

namespace {

CircuitDocument* SchematicDocument(CDraw& view) {
    auto* circuit = dynamic_cast<CCTDraw*>(&view);
    if (!circuit || !circuit->document || circuit->document->kind != DOC_SCHEMATIC) return nullptr;
    return circuit->document.get();
}

// Per schematic view: the circuit's settings as it took them, and its bar then. A bar
// brought back to that state leaves the circuit's settings as they were.
std::map<const CDraw*, std::pair<ToolBarSettings, ToolBarSettings>>& SchematicBarsTaken() {
    static std::map<const CDraw*, std::pair<ToolBarSettings, ToolBarSettings>> taken;
    return taken;
}

}  // namespace

void ApplyCircuitToolBar(CDraw& view) {
    const CircuitDocument* document = SchematicDocument(view);
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    if (!document || !bar) return;
    if (document->schematicTools.present) ApplyToolBarSettings(*bar, document->schematicTools);
    // Recorded after the settings are applied, and even when the circuit has none, so a later
    // change has a state to be compared with.
    SchematicBarsTaken()[&view] = {document->schematicTools, ToolBarSettingsOf(*bar, document->schematicTools)};
}

void KeepCircuitToolBar(CDraw& view) {
    CircuitDocument* document = SchematicDocument(view);
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    const auto taken = SchematicBarsTaken().find(&view);
    if (!document || !bar || taken == SchematicBarsTaken().end()) return;
    const auto& [read, barThen] = taken->second;
    ToolBarSettings now = ToolBarSettingsOf(*bar, read);
    // Both sides were built with the same `read` as base, so carried-over names cannot make them
    // differ. On a match `read` goes back whole, so a circuit without settings stays without them.
    document->schematicTools = now == barThen ? read : std::move(now);
}

}  // namespace ob7
