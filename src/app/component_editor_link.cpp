#include "app/component_editor_link.h"

#include "app/main_frame.h"
#include "app/tool_buttons.h"
#include "library_editors/components/component_editor.h"
#include "library_editors/components/find_component.h"
#include "library_editors/components/package_editor.h"
#include "ui/framework/draw_window.h"

namespace ob7 {

namespace {

// The first circuit window, when it is a schematic, goes into Component mode.
void ComponentModeInSchematic() {
    CMDIFrame* window = FindCircuitWindow();
    if (window && window->kind == kDrawSchematic && window->draw) window->draw->SetMode(kModeComponent);
}

}  // namespace

void InstallComponentEditorCommands(CMainFrame& frame) {
    frame.SetHandler(kCmdComponentEditor, [&frame](int) {
        RunComponentEditor();
        // The palettes and the palette buttons take their components again from the
        // libraries as they now are: the editor may have moved, deleted or reloaded them.
        for (CPaletteBar& palette : frame.palettes) palette.Rebuild();
        ResolvePaletteParts();
    });
    frame.SetHandler(kPeTemplate, [](int) { OnPackageEditor(); });
    frame.SetHandler(kFcTemplate, [&frame](int) {
        if (RunFindComponent(&frame, true)) ComponentModeInSchematic();
    });
}

}  // namespace ob7
