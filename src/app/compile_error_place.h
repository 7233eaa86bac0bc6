#pragma once
// After a compile that failed, the place of its first error is shown: a part of a
// schematic (the circuit's own or a macro's file, opened in a window for it) is selected
// on its page, a line of a text or an included file is selected in its window.

#include "circuit/views/cct_draw.h"

namespace ob7 {

// Shows the recorded place (ErrorSource) for the circuit window `view` that ran the
// compile, and clears the record.
void ShowCompileErrorPlace(CCTDraw& view);

}  // namespace ob7
