#pragma once
// The readable source of the demo file and its writer. Each line of the source is one
// instruction: its name and its operands (numbers, and texts in double quotes with \"
// and \\ and \n); "label <key>" marks where the demo of that key begins; "#" starts a
// comment outside quotes. The table at the top of demo_source.cpp names the instructions.

#include <string>

#include "app/demo_file.h"

namespace ob7 {

// The script of the source text; false with the line number and the reason in error.
bool AssembleDemoSource(const std::string& text, DemoScript& demo, std::string& error);
// Writes the demo file. 0 or the error.
int WriteDemoFile(const std::string& path, const DemoScript& demo);

}  // namespace ob7
