#pragma once
// Windows/Shape Editor... on the main frame: the editor runs modally while no analysis
// is active, with the main tool bar's pictures on its own bar; the profile is saved and
// every window repainted when it closes.

namespace ob7 {

class CMainFrame;
void InstallShapeEditorCommand(CMainFrame& frame);

}  // namespace ob7
