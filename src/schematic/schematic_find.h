#pragma once
// Find in the schematic: a part name, a node name, an attribute text, a component type or
// a grid text, or all of them in turn. A hit is selected on its page and scrolled into
// view (a node's wires are selected); the next search goes on after it.

#include <string>

namespace ob7 {

class CCirDraw;
class Profile;

enum FindCategory : int {
    kFindPartName = 5700, kFindNodeName = 5701, kFindAttributeText = 5702, kFindComponentType = 5703,
    kFindGridText = 5704, kFindAll = 5705,
};

// The letter a category is stored with in the recent searches ("P", "N", "A", "C", "G",
// "a"), and back (an unknown letter is All).
char FindCategoryLetter(int category);
int FindCategoryOfLetter(char letter);

// One search step for the text in the category, from the cursors (restart: from the
// start of every list). Exact: equal ignoring case, else contained ignoring case. True
// on a hit; without one the selection is cleared and, unless quiet, "No items found."
bool FindNextObject(CCirDraw& view, const std::string& text, int category, bool restart, bool quiet, bool exact);

// Edit/Find (Ctrl+F) with the dialog, and repeated without it: the last text in the last
// category (the dialog when there is none yet).
void FindWithDialog(CCirDraw& view, bool showDialog);

// The recent searches, section "Last Used Schematic Search Text" of the profile.
int SerializeSchematicSearchHistory(Profile& profile);

// The view's Find commands: the schematic's own while the drawing has the focus.
void InstallSchematicFindCommands(CCirDraw& view);

}  // namespace ob7
