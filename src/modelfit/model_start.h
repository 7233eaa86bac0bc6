#pragma once
// Start-up of the fitting program: settings, the command line and the batch run.

#include <string>
#include <vector>

namespace ob7::modelfit {

// The command file of a first word "@name": a bare name is taken from the program
// folder when it is there, else from the working folder. Empty when the word does not
// begin with "@".
std::string BatchCommandFile(const std::string& firstWord);

// Reads the settings, runs the command file of a "@file" first word and writes the
// settings back. Returns the process exit code (0 when every line of the batch ran).
int StartProgram(const std::vector<std::string>& words);

}  // namespace ob7::modelfit
