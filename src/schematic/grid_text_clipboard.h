#pragma once
// Grid texts as plain text on the system clipboard, both ways: selected grid texts are
// copied as lines, so that a text area can take them, and text copied in a text area is
// turned into grid texts of the internal clipboard, so that a schematic can paste it.
// A line break inside a grid text is written as a line beginning with "+".

#include "circuit/circuit_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace ob7 {

// The selected grid texts of the list (every page), as clipboard text: CR LF before
// each text, and "+" after every LF inside a text. Empty when none is selected.
std::string GridTextsToText(const std::vector<std::unique_ptr<GridText>>& texts);

// The texts a clipboard text holds: split into lines at line ends (CR LF, or LF alone);
// a line beginning with "+" continues the text before it on a new line; empty lines are
// skipped.
std::vector<std::string> SplitClipboardText(const std::string& text);

// Grid texts for the pieces of a clipboard text, stacked from grid row 1 downwards at
// x 0, each selected, without border or fill, in the given font, on the page.
std::vector<std::unique_ptr<GridText>> GridTextsFromText(const std::string& text, const FontRecord& font, int page);

}  // namespace ob7
