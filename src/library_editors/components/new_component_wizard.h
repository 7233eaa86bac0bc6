#pragma once
// The New Component wizard: name, definition, the file of its subcircuit, model or macro,
// shape, memo, palette, display flags and whether the component name goes into its
// model attribute, step by step. The wizard fills a component of its own; only Finish
// hands it to the Component Editor, which adds it.

#include <string>

#include "libraries/component_def.h"

namespace platform {
class Window;
}

namespace ob7 {

enum NewComponentIds : int {
    kNwName = 12301, kNwDefinition = 12303, kNwFilePrompt = 12610, kNwFile = 12612, kNwBrowse = 12609,
    kNwCopy = 13026, kNwShapes = 12302, kNwShowAll = 12618, kNwMemo = 12327, kNwPalette = 12315,
    kNwShowModel = 12320, kNwShowPart = 12318, kNwShowFirst = 12319, kNwPinNames = 12331, kNwPinNumbers = 12332,
    kNwAssign = 12606,
};

struct NewComponentResult {
    ComponentDef def;
    std::string file;   // the file named on the File page ("" none)
    bool copy = true;   // copy it into the library folder
};

// Runs the wizard; true on Finish, with the component in result.
bool RunNewComponentWizard(platform::Window* owner, NewComponentResult& result);

// Whether a component of the type names a file: a model type, a subcircuit or a macro.
bool TypeNeedsFile(int type);

}  // namespace ob7
