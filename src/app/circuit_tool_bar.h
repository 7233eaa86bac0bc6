#pragma once
// The tool bars of a circuit's windows are the circuit's: the schematic's and the analysis
// window's stand and show their buttons as the circuit file's [Tools] sections say, and a
// change the user makes to such a bar goes back into the circuit, which saves it.

#include "circuit/section_entries.h"

namespace ob7 {

class CDraw;
class CMainToolBar;

// The bar takes the settings: its side, and whether each named button shows.
void ApplyToolBarSettings(CMainToolBar& bar, const ToolBarSettings& tools);
// The bar's settings, every button of it by name; the names of `base` that this program
// has no button for stay.
ToolBarSettings ToolBarSettingsOf(CMainToolBar& bar, const ToolBarSettings& base);

// Gives the bar of a schematic window the settings of the circuit it took, when the
// circuit has them.
void ApplyCircuitToolBar(CDraw& view);
// The bar of a schematic window changed: the circuit keeps its settings.
void KeepCircuitToolBar(CDraw& view);

}  // namespace ob7
