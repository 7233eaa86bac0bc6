#pragma once
// What the outputs of an AC run read of its solution (kept by the AC analysis).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ob7 {

// By equation, whether the outputs of the AC run under way read its entry of AcSolution.
extern std::vector<uint8_t> AcSolutionEntriesRead;
// NoteAcSolutionRead for an entry not read before.
void NoteNewAcSolutionRead(int equation);

// Notes that an output reads entry `equation` of AcSolution at the present point. While
// the outputs alone read the solution (no noise, data file, "Auto" step, device currents
// or loads that read it), a point after the first is solved for the entries read so far;
// an entry it left out is solved for at once, with every other. An entry read before was
// written by every solution since, each one being for it too.
inline void NoteAcSolutionRead(int equation) {
    const size_t e = static_cast<size_t>(equation);
    if (e >= AcSolutionEntriesRead.size() || !AcSolutionEntriesRead[e]) NoteNewAcSolutionRead(equation);
}

}  // namespace ob7
