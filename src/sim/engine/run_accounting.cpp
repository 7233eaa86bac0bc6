#include "sim/engine/run_accounting.h"

namespace ob7 {

RunAccountingRecord RunAccounting;

}  // namespace ob7
