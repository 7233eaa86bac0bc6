#pragma once
// Find Component: the libraries searched by name, shape, definition or memo; the found
// component is made current for placing (the main frame's command) or handed to the
// caller (the Component Editor). The settings last until the program ends.

#include <string>

namespace platform {
class Window;
}

namespace ob7 {

struct ComponentDef;

enum FindComponentIds : int {
    kFcTemplate = 17308, kFcName = 13040, kFcShape = 13041, kFcDefinition = 13042, kFcMemo = 13043,
    kFcAll = 13044, kFcText = 13045, kFcList = 13046, kFcFind = 13047, kFcFromStart = 13048, kFcMakeFile = 1175,
};

// Runs the dialog; the chosen component or null. With makeCurrent the result becomes the
// current component and the search text is remembered for the next run.
ComponentDef* RunFindComponent(platform::Window* owner, bool makeCurrent, const std::string* initial = nullptr);

}  // namespace ob7
