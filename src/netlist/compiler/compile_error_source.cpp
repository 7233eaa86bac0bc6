// The record of the first error place of a compile.

#include "netlist/compiler/compile_error_source.h"

#include "libraries/attribute_ids.h"
#include "netlist/netlist_circuit.h"

namespace ob7 {

CompileErrorSource ErrorSource;

void ClearErrorSource() { ErrorSource = {}; }

void MarkPartErrorSource(NetlistCircuit& circuit, int part) {
    if (ErrorSource.state != 0 || part < 0 || part >= static_cast<int>(circuit.parts.size())) return;
    NetlistPart& p = circuit.parts[static_cast<size_t>(part)];
    ErrorSource.part = part;
    ErrorSource.line = p.line;
    if (p.object.page >= 0) {
        // A drawn part is shown on its schematic: the circuit's own or a macro's file.
        ErrorSource.state = 1;
        ErrorSource.file = PartIncludeFile(circuit, p);
        ErrorSource.def = p.object.def;
        if (const PartAttrNode* name = p.object.FindAttr(ATTR_PART)) ErrorSource.partName = name->value;
    } else {
        // A card is a line of its text.
        ErrorSource.state = 3;
        ErrorSource.file = circuit.errorFile;
    }
}

void MarkLineErrorSource(const std::string& file, int line) {
    if (ErrorSource.state != 0 || line < 0) return;
    ErrorSource.line = line;
    ErrorSource.file = file;
    ErrorSource.state = 3;
}

}  // namespace ob7
