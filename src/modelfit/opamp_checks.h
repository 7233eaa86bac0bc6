#pragma once
// Consistency checks of an op-amp's typed-in parameters (slew rates against the input
// type and bandwidth, bias against offset current, output resistances, supply limits).

#include <cstdio>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

// Checks the current part when it is an op-amp (and sets its LEVEL to 3). 0 or the code
// of the first failed check; without a report the failure is shown as a message, with
// one its text is written into the report.
int CheckOpamp(MdlDocument& doc, std::FILE* report);

}  // namespace ob7::modelfit
