#pragma once
// Start-up of the fitting program: settings, the command line and the batch run.

#include <string>

namespace ob7::modelfit {

// The command file of a first word "@name": a bare name is taken from the program
// folder when it is there, else from the working folder. Empty when the word does not
// begin with "@" or names nothing.
std::string BatchCommandFile(const std::string& firstWord);

// A batch start: reads the settings, runs the command file of the "@file" word and
// writes the settings back. Returns the process exit code (0 when every line of the
// batch ran).
int StartProgram(const std::string& batchWord);

}  // namespace ob7::modelfit
