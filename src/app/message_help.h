#pragma once
// The help behind the message boxes: Help... shows the message's extended help from the
// program folder's "help.ob7"; Syntax... opens the help topic of its message (the
// text-page topics of dot commands and device cards), or says plainly that there is no
// help on it.

namespace ob7 {

void InstallMessageHelp();

// Shows a topic of the help file (a message's Syntax... button, Help/Product Support).
void ShowSyntaxTopic(int topic);

}  // namespace ob7
