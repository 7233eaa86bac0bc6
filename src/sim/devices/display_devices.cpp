/*
 * Creates display records for a circuit, stores the nodes they watch and appends them to their
 * device lists, which hold them from then on.
 */
#include "sim/devices/display_devices.h"

namespace ob7 {

DisplayLamp* AddDisplayLamp(int node) {
    auto* lamp = new (kDisplayLampList) DisplayLamp;
    lamp->node = node;
    AddDevice(kDisplayLampList, lamp);
    return lamp;
}

SevenSegmentDisplay* AddSevenSegmentDisplay(const std::array<int, 7>& nodes) {
    auto* display = new (kSevenSegmentList) SevenSegmentDisplay;
    display->nodes = nodes;
    AddDevice(kSevenSegmentList, display);
    return display;
}

}  // namespace ob7
