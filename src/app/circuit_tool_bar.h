#pragma once
// A schematic window's tool bar is the circuit's: its place and the buttons shown come
// from the circuit file's [Tools] section when the window opens, and a change the user
// makes to the bar goes back into the circuit, which saves it.

namespace ob7 {

class CDraw;
class CMainToolBar;

// Gives the bar of a schematic window the settings of the circuit it took, when the
// circuit has them.
void ApplyCircuitToolBar(CDraw& view);
// The bar of a schematic window changed: the circuit keeps its settings.
void KeepCircuitToolBar(CDraw& view);

}  // namespace ob7
