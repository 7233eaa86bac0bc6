#pragma once
// The digital events of a transient run that come from waveforms its curves import on a
// digital axis: one per imported point, at the tick its time takes up to. They move
// nothing in the circuit, so they end no time step: the step that passes one gives the
// plot a point at its instant, as a digital change inside a step does. The list is
// refilled with the time breakpoints of every run.

#include <cstdint>

namespace ob7 {

void ClearImportEvents();
// Adds the event of an imported point at time t (ticks by the ceiling, as the time
// breakpoints count them); a point after the end tick adds none. 0 or 15002.
int AddImportEvent(double t);
// The earliest event after `from` and, by more than half a tick, before `until` (an
// event at `until` is the point there): its time, taken off the list. Events not after
// `from` are dropped on the way. False when none is left before `until`.
bool TakeImportEventBefore(double from, double until, double* time);

}  // namespace ob7
