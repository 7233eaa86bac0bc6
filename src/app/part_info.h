#pragma once
// Info mode: a click on a part opens what defines it (its .MODEL statement in the circuit
// or in a library, its macro file or subcircuit, its data file, the .DEFINE its attribute
// names); a double click on a text-area line in Info mode opens what the line names
// (.LIB, .INC, .MACRO, a subcircuit call).

#include <string>

#include "circuit/views/cct_draw.h"
#include "ui/framework/draw_window.h"

namespace ob7 {

class CCirDraw;

// Installs the Info mode click of schematics and the Info mode double click of text areas.
void InstallPartInfo();

// Info mode click on what `hit` found; only while no analysis is active.
void ShowPartInfo(CCirDraw& view, const HitRecord& hit);

// The text-area line `line` (from 0), joined to the statement a '+' line continues, cut
// at its first ';', run as RunTextLine.
void RunTextAreaLine(CCTDraw& view, int line);

// Opens what a statement line names; fromTextArea also takes subcircuit calls ("X...").
void RunTextLine(CCTDraw& view, const std::string& text, bool fromTextArea);

}  // namespace ob7
