/*
 * Parses one line of a message file: the id is checked first, then the text after the tab is
 * unescaped. Both outputs are written only when the whole line is accepted.
 */
#include "foundation/string_table_lines.h"

namespace ob7 {

bool StringTableLineId(const char* line, std::size_t length, int* id) {
    if (length == 0 || line[0] == '#' || line[0] < '0' || line[0] > '9')
        return false;
    long value = 0;
    std::size_t i = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = value * 10 + (line[i] - '0');
        // 2147483647 is the largest id; 2147483648 makes the line malformed.
        if (value > 0x7fffffff)
            return false;
    }
    if (i >= length || line[i] != '\t')
        return false;
    *id = static_cast<int>(value);
    return true;
}

bool ParseStringTableLine(const char* line, std::size_t length, int* id, std::string* text) {
    int value = 0;
    if (!StringTableLineId(line, length, &value))
        return false;
    std::size_t i = 0;
    // Needs no length check, as StringTableLineId has already found the tab.
    while (line[i] != '\t')  // past the id
        ++i;
    text->clear();
    for (++i; i < length; ++i) {
        char c = line[i];
        // An unknown escape such as \q, or a backslash ending the line, stays as written.
        if (c == '\\' && i + 1 < length && (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
            char e = line[++i];
            c = e == 'n' ? '\n' : e == 't' ? '\t' : '\\';
        }
        *text += c;
    }
    *id = value;
    return true;
}

}  // namespace ob7
