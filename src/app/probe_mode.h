#pragma once
// Probe mode: "Probe Transient..." (17603), "Probe AC..." (17604) and "Probe DC..." (17605)
// start the analysis, simulate it once into the simulation data file beside the circuit
// (or take the file a run before left, when the circuit has not changed since), and then
// turn each left click on the schematic, or on a word of a SPICE text window, into a
// curve replayed from that file: a wire or a node-name text plots its node's voltage, a
// part its current (the current into the pin nearest the click for transistors), Shift
// on a first node and a click on a second the voltage between them; a digital part, a
// macro or a subcircuit asks which of its variables. The Probe menu picks the quantity,
// One or Many Curves, the plot group of new curves, New Run, Add Curve, Delete Curves.

#include <string>
#include <vector>

namespace ob7 {

class CMainFrame;
class CCirDraw;
class Profile;
struct CircuitObject;

// The probe choices of one analysis (transient, AC, DC), kept in the profile's "Probe"
// sections.
enum ProbeChoice : int { kProbeOneCurve = 16004, kProbeManyCurves = 16005, kProbeSaveAll = 16006, kProbeSaveVAndI = 16007 };
struct ProbeSettings {
    int trace = kProbeManyCurves;
    int save = kProbeSaveVAndI;
    int separate = 0;  // Separate Analog and Digital
    int group = 1;     // the plot group (1..9) of new curves
    // The quantity menus' choices for new curves: per axis the quantity item and, in AC,
    // the form item (magnitude, dB, ...); 0 stands for the analysis's own default. The
    // scales are 2 linear, 1 logarithmic, 0 the analysis's default.
    int ySel[2] = {0, 0};
    int xSel[2] = {0, 0};
    int yScale = 0, xScale = 0;
    bool operator==(const ProbeSettings&) const = default;
};
extern ProbeSettings ProbeSettingsTable[3];
// Every analysis's probe choices back to the program's defaults.
void RestoreDefaultProbeChoices();
// The "Probe" sections of the profile: one per analysis, "Analysis" naming it.
int SerializeProbeSection(Profile& profile);

void InstallProbeCommands(CMainFrame& frame);
// Leaving the analysis: its curves and run option as they were, the Probe menu removed.
void EndProbeMode();

// The expression of a click on the schematic in probe mode, empty when nothing is under
// it. `firstNode` is a node picked before with Shift (-1 none); a Shift click on an analog
// node sets it instead and gives "". `letter` is the quantity: 'V' or 'I'. A digital
// part, macro or subcircuit is given back in `wholePart` (and "") for its variables list.
std::string ProbeExpressionAt(CCirDraw& view, int pane, int gridX, int gridY, int worldX, int worldY, char letter,
                              bool shift, int& firstNode, const CircuitObject** wholePart = nullptr);

// The two pins of a part nearest a grid point, the nearer first: the pair whose segment
// passes closest to it. False when the point lies more than 4 grid units outside the
// pins' box or no segment has its foot within its span.
bool NearestPinPair(const CircuitObject& part, int x, int y, int& first, int& second);

// A word of a SPICE text window picked in probe mode: `statement` is the first word of
// its statement (the part), `word` the word clicked; `wholePart` when the word is the
// part's name, else it names one of the part's nodes. `keys` carry Shift (4) and Ctrl (8).
void ProbePartPin(const std::string& statement, const std::string& word, bool wholePart, int keys);

}  // namespace ob7
