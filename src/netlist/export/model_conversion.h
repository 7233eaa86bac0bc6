#pragma once
// The item editor of model parameter texts: one item (a name, "=" and a value) found,
// read, removed or replaced.

#include <string>

namespace ob7 {

// Finds the item `name` (exact case) in the text; "\n+" continuations become blanks
// first. `item` (when given) receives the whole item. With `remove` the item is cut out;
// with a replacement it takes the item's place (appended when the item is missing).
// True when the item was found with a value.
bool ConvertModelParamText(std::string& text, const std::string& name, std::string* item, bool remove,
                           const std::string* replacement);

// The value text of a parameter, or the default written with "%g".
std::string ExtractModelParamValue(const std::string& text, const std::string& name, double defaultValue);

}  // namespace ob7
