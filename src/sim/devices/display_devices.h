#pragma once
// The animation displays of a circuit: a digital LED and a seven-segment display record
// the nodes whose states they show; they load nothing into the matrix.

#include <array>

#include "sim/engine/device_lists.h"

namespace ob7 {

struct DisplayLamp : DeviceInstance {
    int node = 0;  // the input's node
};

struct SevenSegmentDisplay : DeviceInstance {
    std::array<int, 7> nodes{};  // segments A to G
};

DisplayLamp* AddDisplayLamp(int node);
SevenSegmentDisplay* AddSevenSegmentDisplay(const std::array<int, 7>& nodes);

}  // namespace ob7
