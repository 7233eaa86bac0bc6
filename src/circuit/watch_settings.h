#pragma once
// The watch list and the breakpoints of the circuit's analyses: per analysis (transient,
// AC, DC) the watched expressions with the width of their column and the breakpoint
// conditions with their enabled boxes; one number format for the watch values.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/number_format.h"

namespace ob7 {

struct WatchSettings {
    std::vector<std::string> expressions[3];
    int32_t exprPercent[3] = {80, 80, 80};  // the "Expr" column, percent of the list width
    std::vector<std::string> breakpoints[3];
    std::vector<uint8_t> enabled[3];        // as long as breakpoints
    NumberFormatSpec format;
};

}  // namespace ob7
