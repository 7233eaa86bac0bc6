#pragma once
#include <cstddef>

namespace ob7 {

// Calls step(i) for i in [0, count), in order, four calls a turn of the loop: where each
// call is a few instructions, the loop's own compare and branch weigh as much as the work.
template <class Index, class Step>
[[gnu::always_inline]] inline void ForEachFourATurn(Index count, Step&& step) {
    Index i = 0;
    for (; i + 4 <= count; i += 4) {
        step(i);
        step(i + 1);
        step(i + 2);
        step(i + 3);
    }
    for (; i < count; ++i) step(i);
}

}  // namespace ob7
