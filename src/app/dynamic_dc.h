#pragma once
// Dynamic DC (Analysis/Dynamic DC, Alt+4): while it is on, the bias point of the first
// circuit window's schematic is solved again after every edit and shown on it (node
// voltages, and currents, powers and conditions as the View switches ask).

namespace ob7 {

class CMainFrame;

// Command 17607 on the main frame, checked while on; the schematics ask for their solves.
void InstallDynamicDC(CMainFrame& frame);
// Solves the bias point of the first circuit window's schematic and shows it. Nothing
// while Dynamic DC is off, a run goes on, or a solve is already running.
void RunDynamicDC();
// Leaves Dynamic DC: the schematics drop its values.
void StopDynamicDC();

}  // namespace ob7
