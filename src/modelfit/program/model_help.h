#pragma once
// The fitting program's help: the topics of "model.hlp" in the program folder, shown in
// the help window by their context numbers.

#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandHelpContents = 17800, kCommandHelpSearch = 17801, kCommandProductSupport = 17802,
              kCommandHelpTopic = 17803;
constexpr int kDialogHelpButton = 9;
constexpr int kHelpContentsTopic = 1, kProductSupportTopic = 3;

// Help Contents shows the contents topic, Product Support its topic; any other command
// shows the topic of the context number.
void ShowHelp(int command, int context = 0);

// The context number and title of every topic of the help file, by title.
std::vector<std::pair<int, std::string>> HelpTopicTitles();

// The dialog's Help button shows the topic of the context number (a dialog's own
// resource id, unless it shares another dialog's topic).
void ConnectHelpButton(platform::Dialog& dialog, int context);

}  // namespace ob7::modelfit
