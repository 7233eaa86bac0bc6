#pragma once
// Reading a SPICE library text for the Import wizard: the top-level subcircuits with
// their pin names and the subcircuits the text's X lines call; and the suffix pass,
// which appends a suffix to every subcircuit name the text defines or calls.

#include <string>
#include <vector>

namespace ob7 {

struct SubcktHeader {
    std::string name;               // upper-cased
    std::vector<std::string> pins;  // upper-cased, up to OPTIONAL:, PARAMS: or TEXT:
};

struct LibraryScan {
    std::vector<SubcktHeader> subckts;  // those that open at depth 1, in file order
    std::vector<std::string> called;    // the names X lines call, upper-cased, each once
    bool endsOutside = false;           // an .ENDS with no .SUBCKT open
    bool missingEnd = false;            // a .SUBCKT still open at the end
    bool IsCalled(const std::string& name) const;
};

LibraryScan ScanSpiceLibrary(const std::string& text);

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
