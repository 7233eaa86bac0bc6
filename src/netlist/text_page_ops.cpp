/*
 * Edits and queries a text page by zero-based line number, and picks the help context for a line.
 * No line table is kept: each call scans the page's text again, so line numbers and offsets
 * obtained before a Replace may no longer fit after it.
 */
#include "netlist/text_page_ops.h"

#include <cctype>
#include <cstring>

#include "libraries/component_types.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

int GetTextPageLineCount(const NetlistTextPage& page) {
    const std::string& t = page.Text();
    // Lines are counted as breaks plus one, so an empty page has one line and "a\n" has two, the
    // second empty.
    int count = 1;
    for (char c : t)
        if (c == '\n') ++count;
    return count;
}

size_t TextPageLineStart(const NetlistTextPage& page, int line) {
    const std::string& t = page.Text();
    size_t p = 0;
    for (int i = 0; i < line; ++i) {
        const size_t nl = t.find('\n', p);
        // A line past the end gives the text's size, a valid place to insert.
        if (nl == std::string::npos) return t.size();
        p = nl + 1;
    }
    return p;
}

std::string GetTextPageLine(const NetlistTextPage& page, int line) {
    const std::string& t = page.Text();
    if (line < 0 || line >= GetTextPageLineCount(page)) return {};
    const size_t start = TextPageLineStart(page, line);
    size_t end = t.find('\n', start);
    if (end == std::string::npos) end = t.size();
    // The test against start keeps an empty line from looking at the character before it.
    if (end > start && t[end - 1] == '\r') --end;
    return t.substr(start, end - start);
}

void DeleteTextPageLine(NetlistTextPage& page, int line) {
    if (line < 0 || line >= GetTextPageLineCount(page)) return;
    const size_t start = TextPageLineStart(page, line);
    // The range runs to the start of the next line and so takes the line break along; the last
    // line has none, and only its text goes.
    const size_t end = line + 1 < GetTextPageLineCount(page) ? TextPageLineStart(page, line + 1) : page.Text().size();
    page.Replace(start, end, std::string());
}

std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gains a CR, so text already converted passes unchanged: "a\nb\r\n"
        // becomes "a\r\nb\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

void AppendToTextPage(NetlistTextPage& page, int line, const std::string& text, int flags) {
    std::string insert = ToCrLf(text);
    if (flags & kAppendAsLine) insert += "\r\n";
    size_t at;
    if (line < GetTextPageLineCount(page)) {
        at = TextPageLineStart(page, line);
    } else {
        at = page.Text().size();
    }
    // The empty range removes nothing. The text goes in front of the given line, which moves down
    // if the insertion ends in a line break and is joined to it otherwise.
    page.Replace(at, at, insert);
}

int FindEndLine(const NetlistTextPage& page) {
    const int count = GetTextPageLineCount(page);
    // Searching from the bottom finds the last .END; .ENDS, which closes a subcircuit, is passed
    // over. Without a match the last line is returned.
    for (int i = count - 1; i >= 0; --i) {
        std::string l = GetTextPageLine(page, i);
        if (l.size() < 4 || l[0] != '.') continue;
        for (char& c : l) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (l.compare(0, 4, ".END") == 0 && l.compare(0, 5, ".ENDS") != 0) return i;
    }
    return count - 1;
}

int DotCommandHelpContext(const std::string& lineIn, bool schematic, bool inputTarget) {
    size_t p = lineIn.find_first_not_of(" \t");
    if (p == std::string::npos) return 0;
    const std::string line = lineIn.substr(p);
    if (line[0] == '.') {
        for (int i = 0; i < kDotCommandCount; ++i) {
            const DotCommandInfo* d = DotCommandAt(i);
            // Bit 1 marks commands for schematics, bit 2 those for other text.
            if (!(d->flags & (schematic ? 1 : 2))) continue;
            const size_t n = std::strlen(d->name);
            if (line.size() < n + 1 || strncasecmp(line.c_str() + 1, d->name, n) != 0) continue;
            // The name must end here, so that a command is not taken for a longer one that begins
            // alike: for a name of 4 letters this is line[5], after the dot and the name.
            const char after = line.size() > n + 1 ? line[n + 1] : '\0';
            if (after == '\0' || after == ' ' || after == '\t' || after == ',' || after == '=' || after == '(' ||
                after == ')' || after == '"' || after == '{' || after == '}' || after == '|' || after == '\r' ||
                after == '\n')
                return d->code;
        }
        return 0;
    }
    if (!inputTarget || !std::isalpha(static_cast<unsigned char>(line[0]))) return 0;
    // A device line is known by its first letter; where types share a letter, the first in the
    // table decides. Type 3, for example, gives context 6003.
    const int letter = std::toupper(static_cast<unsigned char>(line[0]));
    for (int type = 0; type < kComponentTypeCount; ++type)
        if (ComponentTypeTable[type].letter == letter) return 6000 + type;
    return 0;
}

}  // namespace ob7
