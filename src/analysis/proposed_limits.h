#pragma once
// What a run proposes for a circuit whose limits name nothing, read from the compiled
// devices: a time range long enough to see the circuit settle or its sources go through
// their periods, a frequency range that holds its corner, and the node a first curve plots.

#include <string>
#include <vector>

#include "analysis/curve_rows.h"

namespace ob7 {

// Five times the largest RC or L/R time constant, else or together with the sources'
// periods: at least two of the longest period, at most ten thousand. The value rounded up to a
// 1-2-5 step, as text ("5m"); empty when no part gives a time.
std::string ProposedTransientRange();

// An AC frequency range ("high,low") around the corner of the largest RC or L/R time
// constant: from the decade two below it to the decade two above; empty when no part gives a time.
std::string ProposedFrequencyRange();

// The output node among `nodes`: the analog nodes no voltage source drives, a named one
// before numbered ones, the highest numbered (the last drawn) first. 0 when none.
int ProposedOutputNode(const std::vector<DefaultNodeName>& nodes);

}  // namespace ob7
