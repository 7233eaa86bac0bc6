#include "sim/analysis/import_events.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/message_codes.h"
#include "sim/analysis/time_breakpoints.h"

namespace ob7 {

namespace {

// The events' ticks, in order from the list's end back to its head: the head is taken
// from the back.
std::vector<uint32_t> Pending;
bool Sorted = true;

}  // namespace

void ClearImportEvents() {
    Pending.clear();
    Sorted = true;
}

int AddImportEvent(double t) {
    const uint32_t tick = TickCeiling(t);
    if (tick > kEndTick) return 0;
    try {
        if (!Pending.empty() && tick > Pending.back()) Sorted = false;
        Pending.push_back(tick);
    } catch (const std::bad_alloc&) {
        return kMsgInsufficientMemory;
    }
    return 0;
}

bool TakeImportEventBefore(double from, double until, double* time) {
    if (!Sorted) {
        std::sort(Pending.begin(), Pending.end(), [](uint32_t a, uint32_t b) { return a > b; });
        Sorted = true;
    }
    while (!Pending.empty()) {
        const double at = TickTime(Pending.back());
        if (at >= until - 0.5 * Ticks.tick_length) return false;
        Pending.pop_back();
        if (at > from) {
            *time = at;
            return true;
        }
    }
    return false;
}

}  // namespace ob7
