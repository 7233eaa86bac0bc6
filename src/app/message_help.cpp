/*
 * Looks a topic number up among the text help topics and shows its title and text, or a plain
 * notice carrying the number when there is none; the same function is registered as the handler
 * for topics asked for by messages.
 */
#include "app/message_help.h"

#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "netlist/text_help_topics.h"
#include "platform/help_viewer.h"
#include "ui/framework/report_dialog.h"

namespace ob7 {

void ShowSyntaxTopic(int topic) {
    if (const TextHelpTopic* found = FindTextHelpTopic(topic)) {
        platform::help::ShowTopic(found->title, found->text);
        return;
    }
    platform::help::ShowTopic("Help", "There is no help on this subject (topic " + std::to_string(topic) +
                                          ") in this version of the program.");
}

void InstallMessageHelp() {
    SetExtendedHelpFile(JoinProgramFolder("help.ob7").c_str());
    SetHelpTopicHandler(ShowSyntaxTopic);
}

}  // namespace ob7
