#pragma once
// The order of the 2-D analysis window's entries in the circuit's [Analysis] section.

#include <string>

namespace ob7 {

// The place of a key in the section's order; -1 for a key the section does not have.
int AnalysisWindowKeyOrder(const std::string& key);

}  // namespace ob7
