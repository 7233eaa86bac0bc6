#pragma once
// Two frequencies (Hz) the filter designer marks for the AC analysis of the filter it
// designed last, its band edges; 0 when not marked. The AC analysis's logarithmic sweep
// takes fine steps while it passes them, so a sharp edge is resolved.
namespace ob7 {

extern double FilterMarkedFrequencies[2];

}  // namespace ob7
