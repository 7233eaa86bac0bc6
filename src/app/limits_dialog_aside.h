#pragma once
// After a run the Limits dialog makes way for the plot it set up.

namespace ob7 {

class CMDIFrame;

// When the open Limits dialog covers the plot's window: the dialog goes down to the
// bottom edge of the work area and the plot's window takes the main window's client area
// above it, so that neither covers the other.
void MoveLimitsDialogAside(CMDIFrame& plot);

}  // namespace ob7
