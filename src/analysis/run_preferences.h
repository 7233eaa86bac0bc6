#pragma once
// The program's preferences that an analysis run follows. The program sets them from its
// settings before a run; these defaults are the settings' own.

#include "foundation/number_format.h"

namespace ob7 {

struct RunPreferences {
    // "Gmin Stepping": an operating point that source stepping cannot solve is tried once
    // more with a large conductance on every diagonal entry, lowered decade by decade.
    bool gminStepping = true;
    // "Convergence Assist": a failed transient operating point is tried again with more
    // iterations, then with looser pivoting and a larger GMIN.
    bool convergenceAssist = true;
    // "OperatingPointFormat": the operating-point and device values of the numeric output.
    NumberFormatSpec operatingPointFormat;
};

}  // namespace ob7
