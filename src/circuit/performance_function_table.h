#pragma once
// The 22 performance functions by name: the row number of PerformanceFunctionTable is
// the function code used by expressions (opcode 520 + code), dialogs and circuit files.
// The plots measure with them; circuit files name them in their plot sections.

#include <string_view>

namespace ob7 {

inline constexpr int kPerformanceFunctionCount = 22;
inline constexpr int kPerfOpcodeFirst = 520;

struct PerformanceFunctionRow {
    const char* name;
    const char* labels[3];  // occurrence, first level, second level; null where none
    int defaults[3];
    int points;             // points marked on the curve
    int args;               // arguments of an expression call, curve and condition included
    int help[2];            // string ids of the level arguments' help texts
};

extern const PerformanceFunctionRow PerformanceFunctionTable[kPerformanceFunctionCount];

enum PerformanceFunctionCode : int {
    kPerfRiseTime, kPerfFallTime, kPerfPeakX, kPerfPeakY, kPerfValleyX, kPerfValleyY, kPerfPeakValley,
    kPerfPeriod, kPerfFrequency, kPerfWidth, kPerfHighX, kPerfHighY, kPerfLowX, kPerfLowY, kPerfXLevel,
    kPerfYLevel, kPerfXDelta, kPerfYDelta, kPerfXRange, kPerfYRange, kPerfSlope, kPerfPhaseMargin
};

// The argument count of a function (its args column).
int GetPerformanceFunctionField(int code);
// The function code of a name, case ignored; the names of old files "Peak", "Valley",
// "High" and "Low" are the Y functions. -1 when none matches.
int ParsePerfFunctionName(std::string_view name);

}  // namespace ob7
