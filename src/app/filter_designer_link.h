#pragma once
// The Design menu's filter designer commands on the main frame; the designer draws its
// circuits into new untitled schematic windows.

namespace ob7 {

class CMainFrame;
void InstallFilterDesignerCommands(CMainFrame& frame);

}  // namespace ob7
