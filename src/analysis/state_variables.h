#pragma once
// State files (".TOP"): the state variables a run starts from, written and read back by
// the same build for the same compiled circuit: the three solution vectors (node voltages
// and inductor currents, present and the two previous points), the magnetic-core states,
// the digital node states, the present time step with the step history, the pending
// digital events and the positions of the stimulus programs. Digital times are kept
// counted from the end of the run: read back, they go on from the start of the next one.

#include <string>
#include <utility>
#include <vector>

namespace ob7 {

struct NetlistCircuit;

enum : int {
    kMsgObsoleteStateFile = 13659,  // "%EObsolete state variables file."
};

// The state file of a circuit: its file name with extension "TOP".
std::string StateVariablesPath(const std::string& circuitPath);

// Mode 1 writes, mode 0 reads the state file `path` for the compiled circuit. 0, or 15055
// after the failure was reported (a file that cannot be opened; another format: 5355
// with the file named; another version or another circuit's layout: 13659).
int SerializeStateVariables(int mode, const std::string& path);

// The rows of the State Variables editor: the compiled circuit's analog nodes (their
// equations), inductors (their branch equations) and digital nodes, each with its name.
struct StateVariableNames {
    std::vector<std::pair<int, std::string>> nodes, inductors, digital;
    int Rows() const;
};
StateVariableNames CollectStateVariableNames(NetlistCircuit& circuit);

// The values a run starts from, in the engine's vectors. A voltage goes into the
// present and both earlier solutions, a current into the present and the last one, a
// level into the three digital state arrays, keeping the node's strength.
double StateValue(int equation);
void SetNodeVoltageState(int equation, double value);
void SetInductorCurrentState(int equation, double value);
char DigitalLevelState(int node);
void SetDigitalLevelState(int node, char letter);
// Voltages and currents 0, digital levels X.
void ClearStateVariables();

// ".IC V(n)=v ...", ".IC D(n)=l ...", ".IC I(L)=i ..." (each only when it has items), a
// line going on with "+ " where the next item would pass `width` characters.
std::vector<std::string> MakeIcStatements(const StateVariableNames& names, int width);
// The print-out's lines after the header: the title, the group names, one line a row.
std::string StateVariablesText(const StateVariableNames& names, const std::string& title);

}  // namespace ob7
