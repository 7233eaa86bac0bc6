#pragma once
// What a run leaves for the schematic to show: the node voltages and, for each drawn
// part the compiled circuit made devices of, its current or pin currents, its powers and
// its operating region. The analysis side fills it from the compiled circuit; the
// schematic view makes its value texts from it.

#include <utility>
#include <vector>

namespace ob7 {

// Which powers and conditions a part shows.
enum PartValueFlags : int { PV_STORED = 1, PV_GENERATED = 2, PV_DISSIPATED = 4, PV_REGION = 0x10 };

// One winding of a transformer: its pin pair, the current through it and its stored power.
struct WindingValues {
    int pin1 = 0, pin2 = 0;
    double current = 0;
    double stored = 0;
};

struct PartOperatingValues {
    int object = -1;                      // index in the document's object list
    bool twoTerminalCurrent = false;      // `current` flows through the part
    double current = 0;
    std::vector<std::pair<int, double>> pinCurrents;  // pin index and its current, in entry order
    std::vector<WindingValues> windings;
    int flags = 0;                        // PartValueFlags
    double power = 0;                     // generated or dissipated
    double stored = 0;
    int region = 0;                       // 1..7, see GetRegionName
};

// Region names of the device tables and the drawing: 1 "SAT", 2 "ON", 3 "OFF", 4 "HOT",
// 5 "ZENER", 6 "LIN", 7 "WEAK"; any other code is empty.
const char* GetRegionName(int region);

struct SchematicOperatingPoint {
    std::vector<double> nodeVoltages;     // by the drawing's node number; entry 0 is ground
    // By the drawing's node number: a digital node's state (level in bits 0..2, strength
    // bits 0x1F8), -1 for an analog node; empty for a circuit without digital nodes.
    std::vector<int> nodeStates;
    std::vector<PartOperatingValues> parts;
};

}  // namespace ob7
