/*
 * Appends a suffix to subcircuit names in a SPICE text by collecting insertion points first and
 * editing a copy afterwards. LogicalLines cuts the text into statements, Words cuts a statement
 * into words, and AppendSubcktSuffix picks the name to extend by the first word. Lines and words
 * are kept as offsets into the untouched input, so blanks, comments and line ends come through
 * unchanged. The nesting depth is the one state carried from statement to statement.
 */
#include "libraries/import_scan.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace ob7 {

namespace {

// A logical line as it stands in the text: from its first character to the end of its
// last continuation line (lines that begin with '+').
struct RawLine {
    // The end is exclusive and leaves out the final line break. "X1 a", a line break and "+ b AMP"
    // give one RawLine from 0 to 12.
    size_t begin = 0, end = 0;
};

std::vector<RawLine> LogicalLines(const std::string& text) {
    std::vector<RawLine> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        // Continuations join unless this line is a comment.
        size_t lead = text.find_first_not_of(" \t", at);
        // On a blank line the search lands on the line break or beyond, so lead is not below end
        // and the line is no comment.
        const bool comment = lead < end && text[lead] == '*';
        while (!comment && end < text.size()) {
            size_t next = end + 1;
            size_t first = text.find_first_not_of(" \t", next);
            // A blank line or a comment stops the joining too, because its first character after
            // blanks is not '+'.
            if (first == std::string::npos || text[first] != '+') break;
            size_t nextEnd = text.find('\n', next);
            end = nextEnd == std::string::npos ? text.size() : nextEnd;
        }
        lines.push_back({at, end});
        at = end + 1;
    }
    return lines;
}

struct Word {
    size_t begin, end;  // positions in the text
};

// The words of a raw line: separated by blanks, tabs, line ends and the '+' that begins
// a continuation; a ';' ends the line's words.
std::vector<Word> Words(const std::string& text, const RawLine& line) {
    std::vector<Word> words;
    size_t i = line.begin;
    bool lineStart = true;
    while (i < line.end) {
        const char c = text[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (c == '\n') lineStart = true;
            ++i;
            continue;
        }
        // Just the first '+' after a line break is dropped, so "+b" yields "b" while a '+' inside
        // a word or later in the line stays. A '+' at the very start of the raw line continues
        // nothing and is kept as a word.
        if (lineStart && c == '+' && i != line.begin) {
            lineStart = false;
            ++i;
            continue;
        }
        lineStart = false;
        size_t j = i;
        while (j < line.end && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n' && text[j] != ';')
            ++j;
        words.push_back({i, j});
        i = j;
    }
    return words;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The prefix must be given in upper case, since only the characters of s are folded.
bool StartsNoCase(const std::string& s, const char* prefix) {
    size_t n = 0;
    for (; prefix[n]; ++n)
        if (n >= s.size() || std::toupper(static_cast<unsigned char>(s[n])) != prefix[n]) return false;
    return true;
}

bool IsEnds(const std::string& first) { return Upper(first) == ".ENDS"; }
bool IsSubckt(const std::string& first) { return Upper(first) == ".SUBCKT"; }
bool IsKeyword(const std::string& word) {
    const std::string w = Upper(word);
    return StartsNoCase(w, "OPTIONAL:") || StartsNoCase(w, "PARAMS:") || StartsNoCase(w, "TEXT:");
}

// The called name of an X line: the last word before a keyword, or the last word.
int CalledWord(const std::string& text, const std::vector<Word>& words) {
    int last = -1;
    for (size_t i = 0; i < words.size(); ++i) {
        if (IsKeyword(text.substr(words[i].begin, words[i].end - words[i].begin))) break;
        last = static_cast<int>(i);
    }
    return last > 0 ? last : -1;
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
    // A name that consists of the suffix alone does not count as carrying it, so "_A" with the
    // suffix "_A" still becomes "_A_A".
    if (name.size() <= suffix.size()) return false;
    return Upper(name.substr(name.size() - suffix.size())) == Upper(suffix);
}

// The name after .SUBCKT: letters, digits and $ % * + - / _ . ' # ?
size_t SubcktNameEnd(const std::string& text, size_t begin, size_t end) {
    size_t j = begin;
    while (j < end) {
        const unsigned char c = static_cast<unsigned char>(text[j]);
        if (!std::isalnum(c) && !std::strchr("$%*+-/_.'#?", c)) break;
        ++j;
    }
    return j;
}

}  // namespace

SuffixResult AppendSubcktSuffix(const std::string& text, const std::string& suffix) {
    SuffixResult result;
    // Returns before any scan, so the counts stay 0 and no missing or stray .ENDS is reported.
    if (suffix.empty()) {
        result.text = text;
        return result;
    }
    // Insertion points, applied from the end so that earlier positions stay valid.
    std::vector<size_t> inserts;
    int depth = 0;
    for (const RawLine& line : LogicalLines(text)) {
        const std::vector<Word> words = Words(text, line);
        if (words.empty()) continue;
        const std::string first = text.substr(words[0].begin, words[0].end - words[0].begin);
        if (IsEnds(first)) {
            // The depth is tested before it is lowered: 1 means that this .ENDS closes an
            // outermost subcircuit. A bare .ENDS has no name to extend but still lowers the depth.
            if (depth == 1 && words.size() > 1) {
                const std::string name = text.substr(words[1].begin, words[1].end - words[1].begin);
                if (!EndsWithNoCase(name, suffix)) inserts.push_back(words[1].end);
            }
            if (--depth < 0 && result.endsOutsideLine.empty()) {
                // The reported excerpt stops at the first physical line end and at 50 characters,
                // even when continuation lines follow.
                size_t cut = text.find_first_of("\r\n", line.begin);
                cut = std::min(cut == std::string::npos ? line.end : cut, line.end);
                result.endsOutsideLine = text.substr(line.begin, std::min<size_t>(cut - line.begin, 50));
            }
        } else if (first[0] == 'X' || first[0] == 'x') {
            const int called = CalledWord(text, words);
            if (called > 0) {
                const Word& w = words[static_cast<size_t>(called)];
                if (!EndsWithNoCase(text.substr(w.begin, w.end - w.begin), suffix)) inserts.push_back(w.end);
            }
        } else if (IsSubckt(first)) {
            // The depth must rise before either test skips the line; otherwise the .ENDS of a
            // nested or nameless .SUBCKT would close the wrong level.
            if (++depth != 1 || words.size() < 2) continue;
            ++result.subckts;
            const size_t end = SubcktNameEnd(text, words[1].begin, words[1].end);
            if (end > words[1].begin && !EndsWithNoCase(text.substr(words[1].begin, end - words[1].begin), suffix)) {
                inserts.push_back(end);
                ++result.suffixes;
            }
        }
    }
    result.missingEnd = depth > 0;
    result.text = text;
    std::sort(inserts.begin(), inserts.end());
    // With insertions at 11 and 30, the one at 30 goes first and leaves 11 pointing at the same
    // character.
    for (auto it = inserts.rbegin(); it != inserts.rend(); ++it) result.text.insert(*it, suffix);
    return result;
}

}  // namespace ob7
