/*
 * Turns the plain-text help file into a map of topics and answers lookups by context number or
 * keyword. The lookups and lists all go through HelpTopics, which parses the file on first use and
 * keeps the result in a static map. The pointers they return point into that map, so they hold
 * only until another file name is set and a later lookup reads again. SetHelpFileName itself reads
 * nothing.
 */
#include "netlist/text_help_topics.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "foundation/paths.h"

namespace ob7 {

namespace {

// "@<digits> <title>": the context, or -1.
int HeaderContext(const std::string& line, std::string* title) {
    // The title is written only on success, so a caller must test the result first. "@keywords"
    // has no digit after the "@" and gives -1, which lets the parser treat it separately.
    if (line.size() < 2 || line[0] != '@') return -1;
    size_t i = 1;
    long context = 0;
    // The bound stops the loop before the number can overflow: a seventh significant digit brings
    // it to 1000000 or more, which is rejected below, so 999999 is the highest context.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && context < 1000000)
        context = context * 10 + (line[i++] - '0');
    // The digits must be followed by a blank or the end of the line: "@12x" is no header, while
    // "@12" alone is one with an empty title.
    if (i == 1 || context >= 1000000 || (i < line.size() && line[i] != ' ')) return -1;
    const size_t start = line.find_first_not_of(' ', i);
    *title = start == std::string::npos ? std::string() : line.substr(start);
    return static_cast<int>(context);
}

void TrimTrailingLines(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
}

// Blank-separated words of a text, each cut at the separator characters given.
void AddWords(std::vector<std::string>& out, const std::string& text, const char* separators) {
    size_t at = 0;
    while ((at = text.find_first_not_of(separators, at)) != std::string::npos) {
        const size_t end = text.find_first_of(separators, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        // After the last word this is npos, from which the next search finds nothing, and the loop
        // ends.
        at = end;
    }
}

// The comma-separated phrases of a text, without the blanks around them.
void AddPhrases(std::vector<std::string>& out, const std::string& text) {
    std::istringstream in(text);
    std::string phrase;
    while (std::getline(in, phrase, ',')) {
        const size_t start = phrase.find_first_not_of(' ');
        // Empty phrases, as between two commas or after a trailing one, are dropped.
        if (start == std::string::npos) continue;
        out.push_back(phrase.substr(start, phrase.find_last_not_of(' ') + 1 - start));
    }
}

// The command or device words of a title: before its ":", without a leading ".".
std::vector<std::string> TitleKeywords(const std::string& title) {
    // A title ".AC, .DC: sweeps" gives AC and DC; a title without a colon gives no keywords.
    std::vector<std::string> words;
    const size_t colon = title.find(':');
    if (colon == std::string::npos) return words;
    AddWords(words, title.substr(0, colon), ", ");
    for (std::string& w : words)
        if (w.size() > 1 && w[0] == '.') w.erase(0, 1);
    return words;
}

bool SameWord(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal takes its length from the first string alone
    // and would read past a shorter second one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string helpFileName = kHelpFileName;

// The help file's topics, read again when its path changed or while none were read.
const TextHelpTopics& HelpTopics() {
    static std::string readPath;
    static TextHelpTopics topics;
    const std::string path = JoinProgramFolder(helpFileName);
    // An empty map is never taken as final, so a file that was missing or had no topics is tried
    // again at the next lookup.
    if (topics.empty() || readPath != path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        topics = ParseTextHelpTopics(text.str());
        readPath = path;
    }
    return topics;
}

}  // namespace

TextHelpTopics ParseTextHelpTopics(const std::string& text) {
    TextHelpTopics topics;
    TextHelpTopic* current = nullptr;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The file is opened in binary mode, so the CR of a CR LF line end can arrive here and
        // would otherwise stay in titles and keywords.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string title;
        const int context = HeaderContext(line, &title);
        if (context >= 0) {
            if (current) TrimTrailingLines(current->text);
            // Map entries do not move when others are added, so the pointer stays good until the
            // next header. A context that occurs twice keeps one entry, and the later header
            // replaces the earlier title, text and keywords.
            current = &topics[context];
            *current = TextHelpTopic{title, {}, TitleKeywords(title)};
            continue;
        }
        if (!current) continue;  // comments before the first topic
        // The length test demands a blank or the line's end after the nine characters of
        // "@keywords"; a longer word there is kept as topic text.
        if (line.rfind("@keywords", 0) == 0 && (line.size() == 9 || line[9] == ' ')) {
            // Commas let a keyword be a phrase of several words ("transfer function").
            const std::string words = line.substr(9);
            if (words.find(',') == std::string::npos) AddWords(current->keywords, words, " ");
            else AddPhrases(current->keywords, words);
            continue;
        }
        current->text += line;
        current->text += '\n';
    }
    // The last topic has no following header to trigger its trimming.
    if (current) TrimTrailingLines(current->text);
    return topics;
}

void SetHelpFileName(const std::string& name) { helpFileName = name; }

const TextHelpTopic* FindTextHelpTopic(int context) {
    const TextHelpTopics& topics = HelpTopics();
    const auto it = topics.find(context);
    return it == topics.end() ? nullptr : &it->second;
}

const TextHelpTopic* FindHelpKeyword(const std::string& word) {
    // The map is ordered by context, so a keyword shared by several topics finds the one with the
    // lowest number.
    for (const auto& [context, topic] : HelpTopics())
        for (const std::string& keyword : topic.keywords)
            if (SameWord(keyword, word)) return &topic;
    return nullptr;
}

std::vector<std::pair<std::string, const TextHelpTopic*>> HelpContents() {
    std::vector<std::pair<std::string, const TextHelpTopic*>> list;
    for (const auto& [context, topic] : HelpTopics()) list.emplace_back(topic.title, &topic);
    return list;
}

std::vector<std::pair<std::string, const TextHelpTopic*>> HelpKeywords() {
    std::vector<std::pair<std::string, const TextHelpTopic*>> list;
    for (const auto& [context, topic] : HelpTopics())
        for (const std::string& keyword : topic.keywords) list.emplace_back(keyword, &topic);
    // A stable sort keeps keywords that differ only in case, or not at all, in context order.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](char x, char y) {
                                                return std::tolower(static_cast<unsigned char>(x)) <
                                                       std::tolower(static_cast<unsigned char>(y));
                                            });
    });
    return list;
}

}  // namespace ob7
