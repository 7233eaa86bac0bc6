#pragma once
// The help bar's line for each menu command of the fitting program.

#include <string>

namespace ob7::modelfit {

// The help text of a command id: the recent-file items name their file ("Load %s"),
// 0 and ids without a text give an empty text.
std::string CommandHelpText(int id);

}  // namespace ob7::modelfit
