#pragma once
// The count of live events in a digital event queue, for the tests.

#include <cstddef>

#include "sim/digital/digital_network.h"

namespace ob7 {

// The events not disabled.
inline size_t LiveEventCount(DigitalEventQueue& queue) {
    size_t n = 0;
    for (auto at = queue.From(0); at != queue.End(); ++at)
        for (const DigitalEvent& e : at->second) n += e.node != 0;
    return n;
}

}  // namespace ob7
