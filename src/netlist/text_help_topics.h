#pragma once
// The program's help file ("ob7.hlp" in the program folder, plain text): the topics of
// text pages (F1 on a dot command or a device card) and of the keyword search. A topic
// starts with a line "@<context> <title>"; the lines up to the next topic are its text,
// except a line "@keywords <word> ..." that gives the topic more keywords (separated by
// commas instead of blanks, a keyword may be a phrase of several words). Lines starting
// with '#' outside a topic are comments.

#include <map>
#include <string>
#include <vector>

namespace ob7 {

struct TextHelpTopic {
    std::string title;
    std::string text;                   // lines joined with '\n', without the trailing empty lines
    std::vector<std::string> keywords;  // the title's command or device words, then the topic's own
};

using TextHelpTopics = std::map<int, TextHelpTopic>;

constexpr const char* kHelpFileName = "ob7.hlp";

// The topics of a file's text; malformed header lines start no topic and are skipped.
TextHelpTopics ParseTextHelpTopics(const std::string& text);

// The application's help file: a name in the program folder (start-up sets it).
void SetHelpFileName(const std::string& name);

// The topic of a help context from the help file (read once per name); null when the
// file or the topic is missing.
const TextHelpTopic* FindTextHelpTopic(int context);
// The first topic (in context order) one of whose keywords is the word, case ignored;
// null when none is.
const TextHelpTopic* FindHelpKeyword(const std::string& word);
// Every topic's title with its topic, in context order.
std::vector<std::pair<std::string, const TextHelpTopic*>> HelpContents();
// Every keyword of the help file with its topic, sorted without regard to case.
std::vector<std::pair<std::string, const TextHelpTopic*>> HelpKeywords();

}  // namespace ob7
