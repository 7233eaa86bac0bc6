#pragma once
// The forms a depletion charge takes by its junction's grading m: one half (a root), any
// other but 0 and 1 (one power), and 0 or 1 (JunctionChargeAndCapacitance). A device that
// evaluates its junctions at every iteration classes their gradings once.

#include <cstdint>

namespace ob7 {

enum class JunctionGrading : uint8_t { kHalf, kPower, kOther };

inline JunctionGrading GradingOf(double mj) {
    if (mj == 0.5) return JunctionGrading::kHalf;
    return mj != 0 && mj != 1 ? JunctionGrading::kPower : JunctionGrading::kOther;
}

}  // namespace ob7
