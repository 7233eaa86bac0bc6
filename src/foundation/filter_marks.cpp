/*
 * Defines the one shared pair of marks, both starting as not marked.
 */
#include "foundation/filter_marks.h"

namespace ob7 {

double FilterMarkedFrequencies[2] = {0, 0};

}  // namespace ob7
