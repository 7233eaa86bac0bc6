#pragma once
// The main frame's commands of the component libraries: Windows/Component Editor and
// Component/Find Component, Windows/Package Editor.

namespace ob7 {

class CMainFrame;

void InstallComponentEditorCommands(CMainFrame& frame);

}  // namespace ob7
