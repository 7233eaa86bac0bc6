#pragma once
// The windows that read the runs the active analysis left behind: performance plot
// windows and Monte Carlo histograms. They are made from the analysis menus, refreshed
// after every run and closed with the analysis.

namespace ob7 {

class CMainFrame;

// Add Performance Window (14570), Add Histogram (17144) and Statistics (17160).
void InstallResultWindowCommands(CMainFrame& frame);
// After a run: every window prepares its data again.
void UpdateResultWindows();
// The analysis ended: its windows close.
void CloseResultWindows();

}  // namespace ob7
