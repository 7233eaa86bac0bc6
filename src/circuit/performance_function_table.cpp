/*
 * Holds one constant row for each performance function and two lookups into the rows: from a code
 * to its argument count, and from a name in circuit text to its code. A row's index is its code,
 * so the rows must keep the order of the enumeration in the header.
 */
#include "circuit/performance_function_table.h"

#include <strings.h>

#include <string>

namespace ob7 {

// A row's args is its labels plus two, for the curve and the condition: Width has the labels N and
// Level, hence 4. Phase_Margin takes the curve alone and has 1.
const PerformanceFunctionRow PerformanceFunctionTable[kPerformanceFunctionCount] = {
    {"Rise_Time", {"N", "Low", "High"}, {1, 1, 2}, 2, 5, {20560, 20561}},
    {"Fall_Time", {"N", "Low", "High"}, {1, 1, 2}, 2, 5, {20562, 20563}},
    {"Peak_X", {"N"}, {1, 0, 0}, 1, 3, {}},
    {"Peak_Y", {"N"}, {1, 0, 0}, 1, 3, {}},
    {"Valley_X", {"N"}, {1, 0, 0}, 1, 3, {}},
    {"Valley_Y", {"N"}, {1, 0, 0}, 1, 3, {}},
    {"Peak_Valley", {"N"}, {1, 0, 0}, 2, 3, {}},
    {"Period", {"N"}, {1, 0, 0}, 2, 3, {}},
    {"Frequency", {"N"}, {1, 0, 0}, 2, 3, {}},
    {"Width", {"N", "Level"}, {1, 2, 0}, 2, 4, {20564, 0}},
    {"High_X", {}, {0, 0, 0}, 1, 2, {}},
    {"High_Y", {}, {0, 0, 0}, 1, 2, {}},
    {"Low_X", {}, {0, 0, 0}, 1, 2, {}},
    {"Low_Y", {}, {0, 0, 0}, 1, 2, {}},
    {"X_Level", {"N", "Y Level"}, {1, 1, 0}, 1, 4, {20565, 0}},
    {"Y_Level", {"N", "X Level"}, {1, 1, 0}, 1, 4, {20566, 0}},
    {"X_Delta", {"N", "Y Low", "Y High"}, {1, 1, 2}, 2, 5, {20567, 20568}},
    {"Y_Delta", {"N", "X Low", "X High"}, {1, 1, 2}, 2, 5, {20569, 20570}},
    {"X_Range", {"N", "Y Low", "Y High"}, {1, 1, 2}, 2, 5, {20571, 20572}},
    {"Y_Range", {"N", "X Low", "X High"}, {1, 1, 2}, 2, 5, {20573, 20574}},
    {"Slope", {"N", "X Value"}, {1, 1, 0}, 2, 4, {20575, 0}},
    {"Phase_Margin", {}, {1, 0, 0}, 1, 1, {}},
};

int GetPerformanceFunctionField(int code) {
    // A code outside 0 to 21 gives 0, a count that no row holds.
    return code >= 0 && code < kPerformanceFunctionCount ? PerformanceFunctionTable[code].args : 0;
}

int ParsePerfFunctionName(std::string_view name) {
    static const struct {
        const char* alias;
        int code;
    } kOldNames[] = {{"Peak", kPerfPeakY}, {"Valley", kPerfValleyY}, {"High", kPerfHighY}, {"Low", kPerfLowY}};
    // strcasecmp needs a terminated string, which a string_view need not be.
    const std::string text(name);
    for (int code = 0; code < kPerformanceFunctionCount; ++code)
        if (strcasecmp(text.c_str(), PerformanceFunctionTable[code].name) == 0) return code;
    for (const auto& old : kOldNames)
        if (strcasecmp(text.c_str(), old.alias) == 0) return old.code;
    return -1;
}

}  // namespace ob7
