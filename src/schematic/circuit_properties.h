#pragma once
// The "Properties" sheet of a schematic: "Color/Font" (the colours and fonts of what the
// view draws), "Title Block" and "Tool Bar".

#include "circuit/views/colour_font_page.h"

namespace ob7 {

class CCirDraw;

// Runs the sheet for the view; OK marks the circuit modified, and the view is repainted
// either way.
void RunCirPropSheet(CCirDraw& view);

}  // namespace ob7
