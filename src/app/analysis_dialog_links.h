#pragma once
// What the Transfer Function and Sensitivity dialogs get of a circuit window: its circuit
// compiled as it stands when the dialog opens (a deck's text, or a copy of the
// schematic), with the deck's own .TF and .SENS requests shown, the calculations on that
// circuit, the sensitivity report opened beside the circuit; for a circuit text window
// the .TF and .SENS statements written back into the text as one undoable change, for a
// schematic the transfer function's text placed on the drawing.

namespace ob7 {

class CMDIFrame;
struct TfCircuitLink;
struct SensitivityCircuitLink;

// Fills the main frame's DialogLinks() with the two links below.
void InstallAnalysisDialogLinks();

// The link of a schematic or circuit text window; false (nothing to show) for another
// window or when its circuit does not compile (the compile reported why).
bool CircuitWindowTfLink(CMDIFrame* window, TfCircuitLink* link);
bool CircuitWindowSensitivityLink(CMDIFrame* window, SensitivityCircuitLink* link);

}  // namespace ob7
