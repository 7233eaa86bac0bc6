#pragma once
// The windows that read the runs the active analysis left behind: performance plot
// windows and Monte Carlo histograms. They are made from the analysis menus, refreshed
// after every run and closed with the analysis.

namespace platform {
class Menu;
}

namespace ob7 {

class CMainFrame;
struct CircuitDocument;

// Add Performance Window (14570), Add 3D Window (14600), Add Histogram (17144), their
// Delete commands and window items, and Statistics (17160).
void InstallResultWindowCommands(CMainFrame& frame);
// A pop-up that holds an Add command of a window list gets one Show/Hide item per window
// of that list, after a separator (rebuilt every time the pop-up opens).
void RebuildResultWindowItems(platform::Menu& popup);
// After a run: every window prepares its data again.
void UpdateResultWindows();
// The analysis ended: its windows close.
void CloseResultWindows();
// The circuit keeps the open windows of the analysis (its [Graph 3D], [Monte Carlo] and
// [Performance] sections of that analysis are replaced); true when that changed them.
bool KeepResultWindows(CircuitDocument& document, int analysisKind);
// The analysis starts: the windows the circuit keeps for it open again, empty until a
// run gives them data.
void ReopenResultWindows(const CircuitDocument& document, int analysisKind);

}  // namespace ob7
