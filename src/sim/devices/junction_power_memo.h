#pragma once
// The last power a graded junction's charge took: (1 - x)^(1 - m) - 1 with its x = v / pb
// and grading m (JunctionChargeAndCapacitance). A junction whose voltage stands, as a gate
// tied to its source, takes it again without a logarithm and an exponential.

#include <cstdint>

namespace ob7 {

struct JunctionPowerMemo {
    uint64_t x_bits = ~uint64_t{0};  // a NaN, which the power is never taken of
    uint64_t m_bits = ~uint64_t{0};
    double power_m1 = 0;
};

}  // namespace ob7
