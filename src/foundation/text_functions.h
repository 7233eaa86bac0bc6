#pragma once
// Plain text functions on NUL-terminated texts, in place unless said. "White" characters
// are those of the white-space class (bytes 9 to 13 and the space). Case-insensitive
// comparisons go through UpperCaseMap (char_classes.h).

#include <cstddef>
#include <cstdint>
#include <string>

namespace ob7 {

char* StrTrimBoth(char* text);        // trailing, then leading white characters
std::string Trimmed(const std::string& s);  // without leading and trailing blanks and tabs
std::string UpperCased(std::string text);   // each letter in upper case (C locale)
char* StrTrimRightWhite(char* text);  // trailing white characters
char* StrTrimRight(char* text);       // trailing spaces only
char* StrTrimLeft(char* text);        // leading spaces only
char* StrTrim(char* text);            // StrTrimRight, then StrTrimLeft
// Copies at most n-1 characters and always terminates (n = 0 writes nothing).
char* StrCopyN(char* destination, const char* text, std::size_t n);

// First case-insensitive occurrence of part; null when none.
const char* StrFindNoCase(const char* text, const char* part);

// 0 when the text matches the pattern from its start (* ends with a match, ? matches
// any character, case-insensitive; a pattern matches every text that begins with a
// match of it), 1 otherwise.
int WildcardMatchNoCase(const char* pattern, const char* text);

// Sorts names so that R2 comes before R10: up to five alternating digit and text runs
// before the first blank; numbers compare numerically (a missing number sorts last),
// texts case-insensitively. An empty name sorts after every other name.
int CompareNatural(const char* name1, const char* name2);

}  // namespace ob7
