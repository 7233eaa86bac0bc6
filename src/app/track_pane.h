#pragma once
// The status bar's track pane while the program is idle: the caret's line and column in
// a text, the data values under the mouse in a plot; and the schematics' cross-hair,
// which shows only in the schematic under the mouse.

namespace ob7 {

class CMainFrame;

// Writes the track pane for the top window (nothing while the pane is off or hidden),
// and moves the cross-hair with the mouse.
void UpdateTrackPane(CMainFrame& frame);

}  // namespace ob7
