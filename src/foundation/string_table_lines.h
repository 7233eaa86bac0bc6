#pragma once
// The lines of the message files src/resources/strings/*.txt, "<id><TAB><text>" with the
// escapes \n \t \\: read by the generator that compiles them into the program
// (gen/stringgen.cpp).

#include <cstddef>
#include <string>

namespace ob7 {

// The id of one line "<id><TAB><text>" (without its line end); false for comments, blank
// and malformed lines.
bool StringTableLineId(const char* line, std::size_t length, int* id);
// The line's id and its text with the escapes \n \t \\ resolved; false as above.
bool ParseStringTableLine(const char* line, std::size_t length, int* id, std::string* text);

// Calls add(line, length) for every line of a whole file's text (CR LF or LF), without
// its line end.
template <class Add>
void ForEachRawLine(const char* fileText, Add add) {
    for (const char* p = fileText; *p;) {
        std::size_t length = 0;
        while (p[length] && p[length] != '\n')
            ++length;
        add(p, length > 0 && p[length - 1] == '\r' ? length - 1 : length);
        p += length + (p[length] ? 1 : 0);
    }
}

// Calls add(id, text) for every message line of a whole file's text.
template <class Add>
void ForEachStringTableLine(const char* fileText, Add add) {
    ForEachRawLine(fileText, [&](const char* line, std::size_t length) {
        int id = 0;
        std::string text;
        if (ParseStringTableLine(line, length, &id, &text))
            add(id, text);
    });
}

}  // namespace ob7
