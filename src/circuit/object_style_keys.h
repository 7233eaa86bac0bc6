#pragma once
// The style keys that every drawn object of a circuit file carries ([Object] of the
// schematic, [AObject] of the analysis and plot windows, [Grid Text]): the keys of 6.0
// and later, and the "Style" word list of 5.20 files.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "circuit/circuit_objects.h"

namespace ob7 {

// The common style keys with their values, in the order written: colours equal to
// `defaultColour` are left out (-1: the colour is always written).
std::vector<std::pair<std::string, std::string>> StyleKeyEntries(const LineStyle& style, int defaultColour,
                                                                 uint16_t styleWord);
// Takes one common style key (upper case) into the style and the style word; COLOR only
// for files up to 5.20. False when the key is not one of them.
bool ReadObjectStyleKey(const std::string& key, const std::string& value, int32_t version, LineStyle& style,
                        uint16_t& styleWord);
// The 5.20 "Style" list: weight and pattern go into the style; the other words give the
// style-word bits returned.
uint16_t ParseStyleWords(const std::string& value, LineStyle& style);
// The 5.20 "Style" list of an object ("" when there is nothing to say).
std::string StyleWordList(int kind, const LineStyle& style, uint16_t styleWord);

}  // namespace ob7
