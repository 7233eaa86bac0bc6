#pragma once
// The forms a depletion charge takes by its junction's grading m: one half (a root), any
// other but 0 and 1 (one power), and 0 or 1 (JunctionChargeAndCapacitance). A device that
// evaluates its junctions at every iteration classes them once: their gradings, and
// whether their transit times and zero-bias capacitances are positive.

#include <cstdint>

namespace ob7 {

enum class JunctionGrading : uint8_t { kHalf, kPower, kOther };

inline JunctionGrading GradingOf(double mj) {
    if (mj == 0.5) return JunctionGrading::kHalf;
    return mj != 0 && mj != 1 ? JunctionGrading::kPower : JunctionGrading::kOther;
}

struct JunctionClass {
    JunctionGrading grading = JunctionGrading::kOther;
    bool transit = false, depletion = false;  // tt > 0, cj0 > 0
};

inline JunctionClass ClassOf(double tt, double cj0, double mj) { return {GradingOf(mj), tt > 0, cj0 > 0}; }

}  // namespace ob7
