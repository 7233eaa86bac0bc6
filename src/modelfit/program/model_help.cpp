/*
 * Fetches help topics by context number from "model.hlp" and hands them to the help viewer, or
 * gathers their titles into a sorted list. Both paths first point the loader at the file, then
 * copy a topic's stored text into a string and free the loaded buffer. The first line of that text
 * is the title, and the rest is rejoined into paragraphs for display.
 */
#include "modelfit/program/model_help.h"

#include <algorithm>
#include <string>

#include "foundation/messages.h"
#include "foundation/owned_strings.h"
#include "foundation/paths.h"
#include "platform/help_viewer.h"

namespace ob7::modelfit {

namespace {

// A topic's text as the help file holds it: its first line the title, then paragraphs
// whose lines are joined, a blank line between them.
void ShowTopicText(const std::string& stored) {
    std::string title, text, line;
    bool first = true, blank = false;
    // The bound includes the size itself, so an empty text still gets one pass, and a closing
    // newline yields a last empty line that adds nothing.
    for (size_t at = 0; at <= stored.size();) {
        size_t end = stored.find('\n', at);
        if (end == std::string::npos) end = stored.size();
        line = stored.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (first) {
            title = line;
            first = false;
        } else if (line.empty()) {
            // The break is only remembered here and written when another line follows, so leading
            // and trailing blank lines vanish and a run counts as one. "T\nA\nB\n\nC" gives the
            // title "T" and the text "A B\n\nC".
            blank = !text.empty();
        } else {
            text += text.empty() ? "" : blank ? "\n\n" : " ";
            text += line;
            blank = false;
        }
    }
    platform::help::ShowTopic(title, text);
}

void UseHelpFile() { SetExtendedHelpFile(JoinProgramFolder("model.hlp").c_str()); }

}  // namespace

void ShowHelp(int command, int context) {
    if (command == kCommandHelpContents) context = kHelpContentsTopic;
    if (command == kCommandProductSupport) context = kProductSupportTopic;
    UseHelpFile();
    if (char* stored = LoadExtendedHelp(context, nullptr)) {
        const std::string text = stored;
        StrFree(&stored);
        ShowTopicText(text);
        return;
    }
    platform::help::ShowTopic("Help", "There is no help on this subject (topic " + std::to_string(context) +
                                          "): the help file \"model.hlp\" is missing from the program folder "
                                          "or does not have the topic.");
}

std::vector<std::pair<int, std::string>> HelpTopicTitles() {
    UseHelpFile();
    std::vector<std::pair<int, std::string>> topics;
    for (int context : ExtendedHelpIds()) {
        char* stored = LoadExtendedHelp(context, nullptr);
        if (!stored) continue;
        std::string title = stored;
        StrFree(&stored);
        title = title.substr(0, title.find('\n'));
        if (!title.empty() && title.back() == '\r') title.pop_back();
        topics.emplace_back(context, title);
    }
    // Equal titles keep the order of ExtendedHelpIds. The comparison is by character code, so
    // "Zoom" comes before "axis".
    std::stable_sort(topics.begin(), topics.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return topics;
}

void ConnectHelpButton(platform::Dialog& dialog, int context) {
    // ShowHelp replaces the context for two other commands only, so the captured number reaches it
    // unchanged.
    dialog.OnCommand(kDialogHelpButton, [context](int) { ShowHelp(kCommandHelpTopic, context); });
}

}  // namespace ob7::modelfit
