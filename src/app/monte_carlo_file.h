#pragma once
// File/Load MC File (17106): the failures a Monte Carlo numeric output reports become
// copies of its circuit, each with the models its run drew, opened in their windows.

namespace ob7 {

class CMainFrame;

void InstallMonteCarloFileCommand(CMainFrame& frame);
// Asks for the numeric output (.tno, .ano, .dno) and makes the copies of its circuit.
void LoadMonteCarloFile();

}  // namespace ob7
