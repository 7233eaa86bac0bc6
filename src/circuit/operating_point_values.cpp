/*
 * Turns an operating region code into its display name, empty outside 1 to 7.
 */
#include "circuit/operating_point_values.h"

namespace ob7 {

const char* GetRegionName(int region)
{
    static const char* const kNames[] = {"", "SAT", "ON", "OFF", "HOT", "ZENER", "LIN", "WEAK"};
    return region >= 1 && region <= 7 ? kNames[region] : "";
}

}  // namespace ob7
