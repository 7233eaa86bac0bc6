#pragma once
// After a compile that failed, the place of its first error is shown: a part of a
// schematic (the circuit's own or a macro's file, opened in a window for it) is selected
// on its page, a line of a text or an included file is selected in its window.

#include <string>

#include "circuit/views/cct_draw.h"

namespace ob7 {

// Shows the recorded place (ErrorSource) for the circuit window `view` that ran the
// compile, and clears the record.
void ShowCompileErrorPlace(CCTDraw& view);

// Shows a statement line (counted from 0 as the netlist reader counts them) of the
// circuit of `view` (an empty file or the circuit's own) or of another file: a schematic's
// text-area line or statement grid text, a macro's in its schematic window, a line of a
// text in its text window (opened when none shows it).
void ShowStatementPlace(CCTDraw& view, const std::string& file, int line);

}  // namespace ob7
