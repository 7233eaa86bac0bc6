#pragma once
// The SPICE netlist reader: a text circuit's page read line by line into card parts,
// statement lines, model statements, defines and the analysis set-up; subcircuit calls
// expanded scope by scope; the node table renumbered into analog and digital nodes.

#include <memory>
#include <string>
#include <vector>

#include "circuit/circuit_objects.h"
#include "netlist/netlist_circuit.h"

namespace ob7 {

// Prepares a read: counters, definition counter, token list, include stack.
int BeginNetlistRead(NetlistCircuit& c);
void EndNetlistRead(NetlistCircuit& c);

// Reads the circuit's text page. 0 or a message code (15055 once reported).
int ReadSpiceNetlist(NetlistCircuit& c);
// Reads the global include file, when there is one, into scope 0: its .DEFINE, .PARAM,
// .FUNC, .MODEL, .OPTIONS and .LIB statements hold for every circuit. 0, or 15055 once
// reported.
int ReadGlobalInclude(NetlistCircuit& c);
// Interprets the line held in the token list. 0 or a message code.
int DispatchSpiceLine(NetlistCircuit& c, const std::string& line);
int DispatchDotCommand(NetlistCircuit& c, const std::string& line);
// Reads one logical line of the include entry at the current depth (flags: ReadLogicalLine's).
int ReadNetlistLine(NetlistCircuit& c, std::string& out, int flags = 0);
// Lines of a library file read for one section (".LIB file section"): those before the
// section's ".LIB name" line are skipped, and its ".ENDL" closes the file; true for a line
// to skip.
bool SkipOutsideLibrarySection(NetlistCircuit& c, const std::string& line);
// A ".LIB file section" line (tokens split) opens that section of the file as an include;
// *opened tells whether the line had that form. 0 or the reported error.
int OpenLibrarySection(NetlistCircuit& c, const std::string& line, bool* opened);
// Records where the current error lies (file and 0-based line).
void MarkErrorLine(NetlistCircuit& c, const std::string& file, int line);
// Switches NPN/NMOS/NJFET parts of a scope to their P kind when their model says so.
int ResolveDevicePolarities(NetlistCircuit& c, int scope, int firstPart);
void MergeDuplicateCurveRows(NetlistCircuit& c);
void SetDefaultCurveRows(NetlistCircuit& c);

// Set-up steps after a read: an empty temperature of the current analysis becomes TNOM
// ("%g"); with NUMDGT above 0 (text circuits, not while a run recompiles) the number
// formats of the current analysis's curves become "<digits>e".
void DefaultAnalysisTemperature(NetlistCircuit& c, double tnom);
void ApplyNumberDigits(NetlistCircuit& c, int numberDigits);

// Expands every subcircuit call, the calls made by expanded bodies too, then
// renumbers the nodes. 0 or a message code.
int ExpandSubcktCalls(NetlistCircuit& c);
int ExpandSubcktCall(NetlistCircuit& c, int part);

// The whole read of a text circuit: BeginNetlistRead, ReadSpiceNetlist, the expansion
// of the calls and the renumbering, EndNetlistRead. With `options`, the .OPTIONS
// statements of the main circuit go there before the expansion (DIGIOLVL chooses the
// mixed-signal interfaces) and those of the subcircuits after it.
int ReadTextCircuit(NetlistCircuit& c, OptionTargets* options = nullptr);
// Gives back the spare room of the tables a read grew (the parts' attributes, the node
// table, the name tries, the scope and model tables) and the define look-ups' indexes,
// which would live as long as the compiled circuit. Called before the compile, so that
// its devices do not come on top of that room, and after it for what the compile grew.
void CompactReadTables(NetlistCircuit& c);
// The end of a read, once every part is in: the subcircuit calls expanded, the
// mixed-signal interfaces inserted (and expanded), the .OPTIONS of the subcircuits
// applied (with `options`), the nodes renumbered. 0 or a message code.
int ExpandCallsAndRenumber(NetlistCircuit& c, OptionTargets* options);

// Node table.
int ResolveNodeName(NetlistCircuit& c, const std::string& name, int* index, int scope, int forced, bool create,
                    bool lookupWithNumber);
// The node number of a name in a scope (a node of the circuit, else an internal node of
// the last compile), -1 when unknown.
int FindNodeByName(NetlistCircuit& c, const std::string& name, int scope);
// The node table entry of a name in a scope, -1 when unknown.
int FindNodeIndexByName(NetlistCircuit& c, const std::string& name, int scope);
int RenumberNetlistNodes(NetlistCircuit& c, bool allAnalog);
// Whether the part's pin is a digital pin.
bool IsDigitalPin(const NetlistPart& part, int pin);

// The part of that name in a scope (-1 anywhere), or -1.
int FindPartByName(NetlistCircuit& c, const std::string& name, int scope);
// Enters every named part in the part-name trie.
int InsertPartNames(NetlistCircuit& c);

// 2 DC, 1 AC or NOISE, 0 TRAN, -1 otherwise.
int AnalysisTypeFromName(const std::string& name);

// .IC and .NODESET: resolves every collected statement. 0 or 15055.
int ResolveInitialConditions(NetlistCircuit& c);

// .OPTIONS statement lines of the pass (1: scopes 0 and 1; 0: the others). 0 or 15055.
int ApplyOptionsStatements(NetlistCircuit& c, OptionTargets& targets, int pass);
// An option and its value as an .OPTIONS statement writes it.
struct OptionValueText {
    std::string name, value;
};
// Writes an option's new value (formatted by the caller) into every .OPTIONS statement
// that names it: the schematic's .OPTIONS grid texts (given), keeping their own text
// around the value, and the text page's statements, each rewritten as one upper-case
// line. Named nowhere, a new ".OPTIONS NAME=value" line goes before the ".END" line.
void WriteOptionsStatement(NetlistCircuit& c, const std::string& name, const std::string& value,
                           std::vector<std::unique_ptr<GridText>>* gridTexts = nullptr);
// Unknown option names of the last application (compile warnings of kind 4).
inline constexpr int kWarningUnknownOption = 4;

// A line of the dot-command table: name without the dot, help code and flags (1 schematic
// text, 2 SPICE text, 4 also inside subcircuits and libraries).
struct DotCommandInfo {
    const char* name;
    int code;
    int flags;
};
const DotCommandInfo* DotCommandAt(int index);
inline constexpr int kDotCommandCount = 38;

}  // namespace ob7

namespace ob7 {

// CheckPartName flags.
enum PartNameCheckFlags : int {
    kCheckDuplicate = 0x02, kCheckCharacters = 0x08, kCheckReport = 0x20, kCheckAllowDot = 0x40,
    kCheckLabel = 0x80, kCheckNoReserved = 0x100,
};
// Non-zero when the name is bad (reported as the flags say); `part` (or -1) is the part
// the name belongs to, `compiling` false while a circuit is only expanded. The rename
// question is asked only with a `renamePending` to set (a caller that can rename). A
// caller that holds the key the duplicate look-up would form (the part's scoped name,
// with the part names in their trie) passes it as `partTrieKey` and spares the look-up
// forming it again.
int CheckPartName(NetlistCircuit& c, const std::string& name, int scope, int flags, int part, bool compiling,
                  bool* renamePending, const std::string* partTrieKey = nullptr);

}  // namespace ob7
