#pragma once
// The optimizer set-up a circuit carries: per analysis (transient, AC, DC) the quantities
// to change with their ranges, the goals, the constraints and the search method, and one
// number format for the values the Optimize dialog shows. Saved in the circuit file's
// [Optimize] sections.

#include <array>
#include <string>
#include <vector>

#include "foundation/number_format.h"

namespace ob7 {

inline constexpr int kOptimizerMaxParams = 20;
inline constexpr int kOptimizerMinRows = 4;
inline constexpr int kOptimizerConstraints = 4;

enum OptimizerMethod : int { kStandardPowell = 18937, kSteppingPowell = 18938 };
enum OptimizerGoalMethod : int { kGoalMinimizes = 0, kGoalMaximizes = 1, kGoalEquates = 2, kGoalNone = 3 };

struct OptimizerParamRow {
    std::string find, low, high, step;
    double gridValue = 0;   // the start value of the present stepped search
    double optimised = 0;   // the value at the best point found
    double current = 0;     // the value last put into the circuit (Apply writes it)
    int active = 0;         // takes part in the present search
    double lowValue = 0, highValue = 0, stepValue = 0;

    bool operator==(const OptimizerParamRow&) const = default;
};

struct OptimizerGoalRow {
    int method = kGoalNone;
    std::string function;
    double optimised = 0, current = 0, error = 0, target = 0;
    int used = 0;
    std::string to;

    bool operator==(const OptimizerGoalRow&) const = default;
};

struct OptimizerSettings {
    std::vector<OptimizerParamRow> params = std::vector<OptimizerParamRow>(kOptimizerMinRows);
    std::vector<OptimizerGoalRow> goals = std::vector<OptimizerGoalRow>(kOptimizerMinRows);
    std::array<std::string, kOptimizerConstraints> constraints;
    int method = kStandardPowell;

    // A copy of the row before `index`; nothing when 20 rows exist.
    void InsertParam(int index);
    void DeleteParam(int index);
    // A copy of the goal before `index` (no limit).
    void InsertGoal(int index);
    // Deleting keeps at least four rows: an empty one (method None) is added at the end.
    void DeleteGoal(int index);

    bool operator==(const OptimizerSettings&) const = default;
};

// The optimizer set-up of one circuit.
struct CircuitOptimizerSettings {
    std::array<OptimizerSettings, 3> analyses;
    NumberFormatSpec format;
};

}  // namespace ob7
