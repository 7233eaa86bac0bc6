#pragma once
// What the outputs of an AC run read of its solution (kept by the AC analysis).

namespace ob7 {

// Notes that an output reads entry `equation` of AcSolution at the present point. While
// the outputs alone read the solution (no noise, data file, "Auto" step, device currents
// or loads that read it), a point after the first is solved for the entries read so far;
// an entry it left out is solved for at once, with every other.
void NoteAcSolutionRead(int equation);

}  // namespace ob7
