/*
 * Hands the shape editor a callback that draws its tool bar strip from the icon file, and gives
 * the main frame the command handler that runs the editor.
 */
#include "app/shape_editor_link.h"

#include <algorithm>

#include "app/main_frame.h"
#include "app/main_tool_bar.h"
#include "app/settings_profile.h"
#include "app/tool_icons.h"
#include "library_editors/shape_editor/shape_editor.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

void InstallShapeEditorCommand(CMainFrame& frame) {
    SetShapeEditorIconSource([](const std::vector<int>& commands, int size) {
        const std::vector<ToolIcon> icons = ReadToolIcons(ToolIconPath());
        auto generic = std::find_if(icons.begin(), icons.end(), [](const ToolIcon& c) { return c.command == 0; });
        std::vector<ToolIcon> pictures;
        for (int command : commands) {
            auto own = std::find_if(icons.begin(), icons.end(), [&](const ToolIcon& c) { return c.command == command; });
            pictures.push_back(own != icons.end() ? *own : generic != icons.end() ? *generic : ToolIcon{});
        }
        return icons.empty() ? platform::Image() : DrawIconStrip(pictures, size, ToolButtonFace());
    });
    frame.SetHandler(kCmdShapeEditor, [&frame](int) {
        RunShapeEditor(&frame, IsAnalysisActive());
        SaveProfile();
    });
}

}  // namespace ob7
