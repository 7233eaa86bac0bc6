#pragma once
// The Import wizard's suffix pass over a SPICE library text: it appends a suffix to every
// subcircuit name the text defines or calls, keeping every other character.

#include <string>

namespace ob7 {

struct SuffixResult {
    std::string text;      // the library text with the suffixes
    int subckts = 0;       // subcircuits opening at depth 1
    int suffixes = 0;      // suffixes appended to .SUBCKT names
    bool missingEnd = false;
    std::string endsOutsideLine;  // the first .ENDS found outside a subcircuit ("" none)
};

// Appends the suffix to the name of every depth-1 .SUBCKT and its .ENDS, and to the
// called name of every X line, unless the name already ends with it (any case). Every
// other character of the text is kept.
SuffixResult AppendSubcktSuffix(const std::string& text, const std::string& suffix);

}  // namespace ob7
