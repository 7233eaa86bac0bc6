#pragma once
// The subcircuits of a SPICE library text for the component wizards: each top-level
// .SUBCKT as a Subckt component with the name and pins of its line, the subcircuits the
// text's X lines call, and unbalanced .ENDS. Lines are read as the SPICE reader reads
// them, so a wizard's pins are the nodes the simulation binds.

#include <string>
#include <vector>

#include "libraries/component_def.h"

namespace ob7 {

struct LibraryScan {
    std::vector<ComponentDef> subckts;  // those that open at depth 1, in file order
    std::vector<std::string> called;    // the names X lines call, upper-cased, each once
    bool endsOutside = false;           // an .ENDS with no .SUBCKT open
    bool missingEnd = false;            // a .SUBCKT still open at the end
    bool IsCalled(const std::string& name) const;
};

LibraryScan ScanSpiceLibrary(const std::string& text);

}  // namespace ob7
