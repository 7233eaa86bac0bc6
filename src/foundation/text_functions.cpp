/*
 * Trims, copies, searches and compares short texts, mostly in the caller's own memory. The
 * trimming functions shorten a text at its end first and then move the rest down, so the pointer
 * passed in stays the start of the result. Natural ordering cuts both names into fixed runs and
 * lets the first differing run decide.
 */
#include "foundation/text_functions.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/char_classes.h"
#include "foundation/owned_strings.h"

namespace ob7 {
namespace {

bool IsWhite(char c) { return HasClass(c, kCcWhite); }

}  // namespace

char* StrTrimRightWhite(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && IsWhite(text[n - 1]))
        --n;
    text[n] = 0;
    return text;
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    // A text of blanks only has no first character to keep, and substr would throw on npos.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string UpperCased(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

char* StrTrimBoth(char* text) {
    StrTrimRightWhite(text);
    char* start = text;
    while (IsWhite(*start))
        ++start;
    // Source and target overlap, hence memmove; the + 1 carries the terminator along.
    if (start != text)
        std::memmove(text, start, std::strlen(start) + 1);
    return text;
}

char* StrTrimRight(char* text) {
    std::size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    text[n] = 0;
    return text;
}

char* StrTrimLeft(char* text) {
    char* start = text;
    while (*start == ' ')
        ++start;
    if (start != text)
        std::memmove(text, start, std::strlen(start) + 1);
    return text;
}

char* StrTrim(char* text) { return StrTrimLeft(StrTrimRight(text)); }

char* StrCopyN(char* destination, const char* text, std::size_t n) {
    if (n == 0)
        return destination;
    // Reads at most n-1 characters, so the source needs no terminator within that range.
    std::size_t length = strnlen(text, n - 1);
    std::memmove(destination, text, length);
    destination[length] = 0;
    return destination;
}

const char* StrFindNoCase(const char* text, const char* part) {
    if (!*part)
        return text;
    for (; *text; ++text) {
        const char* a = text;
        const char* b = part;
        while (*a && *b && ToUpperMap(*a) == ToUpperMap(*b)) {
            ++a;
            ++b;
        }
        // The part was used up, so all of it matched here; if the text ran out first, the search
        // goes on and ends with null.
        if (!*b)
            return text;
    }
    return nullptr;
}

int WildcardMatchNoCase(const char* pattern, const char* text) {
    for (;; ++pattern, ++text) {
        if (!*pattern || *pattern == '*')
            return 0;
        if (!*text) {
            // The text has ended, and what is left of the pattern may only be wildcards: "AB?"
            // matches "AB", while "ABC" does not.
            for (; *pattern; ++pattern)
                if (*pattern != '*' && *pattern != '?')
                    return 1;
            return 0;
        }
        if (*pattern != '?' && ToUpperMap(*pattern) != ToUpperMap(*text))
            return 1;
    }
}

namespace {

enum { kRuns = 5, kRunSize = 100 };

// Cuts a name (up to its first blank) into runs: digits, text, digits, text, rest.
// Each run keeps at most kRunSize-1 characters; longer runs are cut there (the rest of
// an over-long run is skipped, so the following runs stay aligned).
void CutRuns(const char* name, char runs[kRuns][kRunSize]) {
    for (int r = 0; r < kRuns; ++r)
        runs[r][0] = 0;
    const char* p = name;
    for (int r = 0; r < kRuns && *p && *p != ' '; ++r) {
        std::size_t n = 0;
        while (*p && *p != ' ') {
            bool digit = HasClass(*p, kCcDigit);
            // Even runs take digits and odd runs text, so a name starting with a letter leaves run
            // 0 empty: "R10" gives "", "R", "10". The last run takes whatever is left, digits or
            // not.
            if (r < kRuns - 1 && digit != (r % 2 == 0))
                break;
            if (n < kRunSize - 1)
                runs[r][n++] = *p;
            ++p;
        }
        runs[r][n] = 0;
    }
}

long RunNumber(const char* run) {
    if (!*run)
        return INT_MAX;  // a missing number sorts after every present one
    return std::strtol(run, nullptr, 10);
}

int CompareNoCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Compared as unsigned bytes, so characters above 127 sort after ASCII even where char is
        // signed.
        int ua = static_cast<unsigned char>(ToUpperMap(*a));
        int ub = static_cast<unsigned char>(ToUpperMap(*b));
        if (ua != ub || !ua)
            return ua < ub ? -1 : (ua > ub ? 1 : 0);
    }
}

}  // namespace

int CompareNatural(const char* name1, const char* name2) {
    // The arguments are swapped to put the empty name last: "" against "A" compares "A" with ""
    // and gives 1.
    if (!*name1 || !*name2)
        return CompareNoCase(name2, name1);
    char runs1[kRuns][kRunSize];
    char runs2[kRuns][kRunSize];
    CutRuns(name1, runs1);
    CutRuns(name2, runs2);
    for (int r = 0; r < kRuns; ++r) {
        // For R2 and R10, run 0 is missing in both and equal, run 1 is "R" in both, and run 2
        // compares 2 with 10, giving -1. A bare "R" has no run 2 and so follows both.
        if (r % 2 == 0) {
            long a = RunNumber(runs1[r]);
            long b = RunNumber(runs2[r]);
            if (a != b)
                return a < b ? -1 : 1;
        } else {
            int c = CompareNoCase(runs1[r], runs2[r]);
            if (c != 0)
                return c;
        }
    }
    return 0;
}

}  // namespace ob7
