#pragma once
// The writer of the message help file (help.ob7): used by the generator that builds it
// from data/help/messages.txt (gen/helpgen.cpp); the program only reads it.

#include <string>
#include <utility>
#include <vector>

namespace ob7 {

// Writes a message help file of (message id, text) entries in the layout LoadExtendedHelp
// reads. 0, or 15008 with the file name pending.
int WriteExtendedHelpFile(const char* path, const std::vector<std::pair<int, std::string>>& entries);

}  // namespace ob7
