#pragma once
// The rows of the comparison with ngspice for device kinds beyond the MOSFET, RC and RLC
// rows: bipolar, JFET, MOSFET levels 2 and 3, coupled inductors, lossless lines,
// behavioural sources, a rectifier.

#include <vector>

#include "analysis_decks.h"

namespace ob7bench {

std::vector<BenchDeck> DeviceKindBenchDecks();

}  // namespace ob7bench
