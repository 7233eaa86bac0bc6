#pragma once
// State files (".TOP"): the state variables a run starts from, written and read back by
// the same build for the same compiled circuit: the three solution vectors (node voltages
// and inductor currents, present and the two previous points), the magnetic-core states,
// the digital node states, and the present time step with the step history.

#include <string>

namespace ob7 {

enum : int {
    kMsgObsoleteStateFile = 13659,  // "%EObsolete state variables file."
};

// The state file of a circuit: its file name with extension "TOP".
std::string StateVariablesPath(const std::string& circuitPath);

// Mode 1 writes, mode 0 reads the state file `path` for the compiled circuit. 0, or 15055
// after the failure was reported (a file that cannot be opened; another format: 5355
// with the file named; another version or another circuit's layout: 13659).
int SerializeStateVariables(int mode, const std::string& path);

}  // namespace ob7
