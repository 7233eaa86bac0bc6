#pragma once
// The user sources of a compiled circuit before a run: each loads the waveform of its
// file and label for the analysis's main variable.

#include <string>

namespace ob7 {

// Loads the table of every user source for the analysis (0 transient, 1 AC, 2 DC; in DC
// `dcVariable1Name` is the sweep's first variable). A file name without a folder is
// looked for beside the circuit (`circuitFolder`) first. 0, or 15055/15002 after the
// report naming the file.
int CheckUserSourceFiles(int analysisKind, const std::string& dcVariable1Name, const std::string& circuitFolder);

// Before each run: every user source forgets the table it loaded, so that a source whose
// file gives nothing this time (a conversion refused) plays nothing, not the last run's.
void ClearUserSourceData();
// At the start of each transient pass: every user source's look-up starts again at its
// first point.
void RewindUserSources();

}  // namespace ob7
