#pragma once
// Apply: the optimizer's results written into the circuit. Symbols get a new .define line
// (the old one commented out), parts a new value (by component type: a MOSFET's or a
// transmission line's "value.X" item, a SPICE source's first value, else the value's
// first word), and model parameters a copy of the model named "<base>_OPT<n>" that the
// parts then use; a model is never changed in place.

#include <string>
#include <vector>

namespace ob7 {

struct CircuitDocument;
struct NetlistCircuit;
struct NumberFormatSpec;
struct OptimizerSettings;

// Writes the current value of every active row into the document; `circuit` is the
// document compiled (parts, models and their values as read). The rows' find texts follow
// a renamed model. True when the document changed. A part whose value text could not be
// found where the circuit has it (a deck card whose value is an expression) is named in
// *unwritten, so the caller can say so rather than pass over it.
bool ApplyOptimizerResults(OptimizerSettings& s, CircuitDocument& doc, NetlistCircuit& circuit,
                           const NumberFormatSpec& format, std::vector<std::string>* unwritten = nullptr);

}  // namespace ob7
