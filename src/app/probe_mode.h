#pragma once
// Probe mode: "Probe Transient..." (17603), "Probe AC..." (17604) and "Probe DC..." (17605)
// start the analysis, simulate it once into the simulation data file beside the circuit,
// and then turn each left click on the schematic into a curve replayed from that file:
// a wire or a node-name text plots its node's voltage, a part its current (the current
// into the pin nearest the click for transistors), Shift on a first node and a click on
// a second the voltage between them. The Probe menu picks the quantity, One or Many
// Curves, New Run and Delete All Curves.

#include <string>
#include <vector>

namespace ob7 {

class CMainFrame;
class CCirDraw;
struct CircuitObject;

void InstallProbeCommands(CMainFrame& frame);
// Leaving the analysis: its curves and run option as they were, the Probe menu removed.
void EndProbeMode();

// The expression of a click on the schematic in probe mode, empty when nothing is under
// it. `firstNode` is a node picked before with Shift (-1 none); a Shift click on an analog
// node sets it instead and gives "". `letter` is the quantity: 'V' or 'I'.
std::string ProbeExpressionAt(CCirDraw& view, int pane, int gridX, int gridY, int worldX, int worldY, char letter,
                              bool shift, int& firstNode);

// The two pins of a part nearest a grid point, the nearer first: the pair whose segment
// passes closest to it. False when the point lies more than 4 grid units outside the
// pins' box or no segment has its foot within its span.
bool NearestPinPair(const CircuitObject& part, int x, int y, int& first, int& second);

}  // namespace ob7
