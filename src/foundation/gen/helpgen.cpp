// Writes the message help file from its readable source: helpgen <messages.txt> <help.ob7>.
// "@<message id>" starts the help of that message; the lines up to the next "@" are its
// text. Lines beginning with "#" are comments.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/help_file_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: helpgen <messages.txt> <help.ob7>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "helpgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::pair<int, std::string>> entries;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#') continue;
        if (!line.empty() && line[0] == '@') {
            char* end = nullptr;
            const long id = std::strtol(line.c_str() + 1, &end, 10);
            if (end == line.c_str() + 1 || id <= 0) {
                std::fprintf(stderr, "helpgen: %s:%d: no message id after '@'\n", argv[1], lineNumber);
                return 1;
            }
            entries.emplace_back(static_cast<int>(id), std::string());
            continue;
        }
        if (entries.empty()) continue;
        std::string& text = entries.back().second;
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    for (auto& entry : entries)  // no trailing blank lines
        while (entry.second.size() >= 2 && entry.second.compare(entry.second.size() - 2, 2, "\r\n") == 0)
            entry.second.resize(entry.second.size() - 2);
    if (int code = ob7::WriteExtendedHelpFile(argv[2], entries)) {
        std::fprintf(stderr, "helpgen: cannot write %s (%d)\n", argv[2], code);
        return 1;
    }
    return 0;
}
