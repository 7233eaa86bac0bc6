#pragma once
// The tip file's writer, used by the tip generator: the layout is the one LoadTipText reads.

#include <string>
#include <vector>

namespace ob7 {

// Writes a tip file. 0 or the error.
int WriteTipFile(const std::string& path, const std::vector<std::string>& tips);

}  // namespace ob7
