/*
 * Splits the value text of a source into fields and builds it again from them. Words cuts the text
 * into tokens with their offsets, and ParseSourceValue walks them once, each keyword taking the
 * words that belong to it. ComposeSourceValue writes the fields back in a fixed order, DC, AC,
 * then the transient format, and fills gaps with 0 so that each value keeps its place. Calls share
 * nothing but the constant tables.
 */
#include "foundation/text_functions.h"
#include "schematic/source_value_text.h"

#include <cctype>
#include <vector>

namespace ob7 {

namespace {

constexpr const char* kFormatNames[kFormatCount] = {"PULSE", "SIN", "EXP", "PWL", "SFFM"};
// Each count equals the labels in the row below. PWL has 0 because its pairs are kept as one
// string.
constexpr int kFieldCounts[kFormatCount] = {7, 6, 6, 0, 5};
// "?" stands for the source's letter.
constexpr const char* kFieldLabels[kFormatCount][7] = {
    {"?1", "?2", "TD", "TR", "TF", "PW", "PER"},
    {"?O", "?A", "F0", "TD", "DF", "PH", nullptr},
    {"?1", "?2", "TD1", "TC1", "TD2", "TC2", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"?O", "?A", "F0", "MI", "FM", nullptr, nullptr},
};
constexpr size_t kFieldLimit = 99;

int FormatOf(const std::string& word)
{
    const std::string w = UpperCased(word);
    for (int f = 0; f < kFormatCount; ++f)
        if (w == kFormatNames[f])
            return f;
    return kFormatNone;
}

bool IsKeyword(const std::string& word)
{
    const std::string w = UpperCased(word);
    return w == "DC" || w == "AC" || FormatOf(w) != kFormatNone;
}

// The offsets point into the original text, so that a PWL list can be cut out with its own
// spacing.
struct Token {
    std::string text;
    size_t begin = 0, end = 0;
};

// Words of the text; blanks, commas and parentheses part them. A "{...}" expression is
// one word, blanks and all.
std::vector<Token> Words(const std::string& s)
{
    std::vector<Token> words;
    size_t p = 0;
    const auto separator = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == '(' || c == ')'; };
    while (p < s.size()) {
        while (p < s.size() && separator(s[p]))
            ++p;
        if (p >= s.size())
            break;
        const size_t begin = p;
        int depth = 0;
        // Inside braces separators do not end the word. A "}" without an open brace is an ordinary
        // character and leaves depth at 0.
        while (p < s.size() && (depth > 0 || !separator(s[p]))) {
            if (s[p] == '{')
                ++depth;
            else if (s[p] == '}' && depth > 0)
                --depth;
            ++p;
        }
        // An expression left open ends with the text, without the blanks after it.
        size_t end = p;
        // Commas and parentheses at the end go too, but the first character stays: "{x ) " becomes
        // "{x".
        while (depth > 0 && end > begin + 1 && separator(s[end - 1]))
            --end;
        words.push_back({s.substr(begin, end - begin), begin, end});
    }
    return words;
}

std::string Clipped(std::string text)
{
    if (text.size() > kFieldLimit)
        text.resize(kFieldLimit);
    return text;
}

}  // namespace

const char* SourceFormatName(int format)
{
    return format >= 0 && format < kFormatCount ? kFormatNames[format] : "None";
}

int SourceFormatFieldCount(int format)
{
    return format >= 0 && format < kFormatCount ? kFieldCounts[format] : 0;
}

std::string SourceFieldLabel(int format, int field, bool current)
{
    if (format < 0 || format >= kFormatCount || field < 0 || field >= 7 || !kFieldLabels[format][field])
        return {};
    std::string label = kFieldLabels[format][field];
    if (label[0] == '?')
        label[0] = current ? 'I' : 'V';
    return label;
}

SourceFields ParseSourceValue(const std::string& value)
{
    SourceFields f;
    const std::vector<Token> words = Words(value);
    for (size_t i = 0; i < words.size();) {
        const std::string w = UpperCased(words[i].text);
        if (w == "DC") {
            // "DC AC 1" leaves the DC value alone, because a keyword is not taken as a value.
            if (i + 1 < words.size() && !IsKeyword(words[i + 1].text))
                f.dc = words[++i].text;
            ++i;
        } else if (w == "AC") {
            // AC without a number means magnitude 1; the phase stays empty unless a second value
            // follows.
            f.acMagnitude = "1";
            if (i + 1 < words.size() && !IsKeyword(words[i + 1].text)) {
                f.acMagnitude = words[++i].text;
                if (i + 1 < words.size() && !IsKeyword(words[i + 1].text))
                    f.acPhase = words[++i].text;
            }
            ++i;
        } else if (const int format = FormatOf(w); format != kFormatNone) {
            f.format = format;
            size_t k = i + 1;
            // The parameters run up to the next keyword, so in "PULSE 0 5 AC 1" the format gets
            // "0" and "5".
            while (k < words.size() && !IsKeyword(words[k].text))
                ++k;
            if (format == kFormatPwl) {
                if (k > i + 1) {
                    // The pairs as written, without the list's parentheses.
                    std::string table = value.substr(words[i + 1].begin, words[k - 1].end - words[i + 1].begin);
                    for (char& c : table)
                        if (c == '(' || c == ')')
                            c = ' ';
                    f.pwl = table;
                }
            } else {
                // Words beyond the seven places of params are dropped.
                for (size_t j = i + 1, n = 0; j < k && n < f.params.size(); ++j, ++n)
                    f.params[n] = words[j].text;
            }
            i = k;
        } else {
            // A value before any keyword is the DC value.
            if (f.dc.empty())
                f.dc = words[i].text;
            // Once there is a DC value, further loose words are passed over.
            ++i;
        }
    }
    return f;
}

std::string ComposeSourceValue(const SourceFields& f)
{
    std::string text;
    const std::string dc = Clipped(f.dc);
    if (!dc.empty())
        text = "DC " + dc;
    if (!f.acMagnitude.empty() || !f.acPhase.empty()) {
        if (!text.empty())
            text += ' ';
        // A phase without a magnitude needs the 0 in front, or it would be read back as the
        // magnitude: phase "90" gives "AC 0 90".
        text += "AC " + (f.acMagnitude.empty() ? std::string("0") : f.acMagnitude);
        if (!f.acPhase.empty())
            text += " " + f.acPhase;
    }
    if (!text.empty())
        text += ' ';
    if (f.format == kFormatNone || f.format >= kFormatCount)
        return text;
    text += SourceFormatName(f.format);
    if (f.format == kFormatPwl) {
        if (!f.pwl.empty()) {
            std::string table = f.pwl;
            for (char& c : table)
                if (c == '\r' || c == '\n')
                    c = ' ';
            text += " " + table;
        }
        return text;
    }
    // Empty fields after the last filled one are left out, and those before it become 0: "0", "",
    // "1u" gives "PULSE 0 0 1u".
    int last = -1;
    for (int k = 0; k < SourceFormatFieldCount(f.format); ++k)
        if (!f.params[static_cast<size_t>(k)].empty())
            last = k;
    for (int k = 0; k <= last; ++k) {
        const std::string p = Clipped(f.params[static_cast<size_t>(k)]);
        text += " " + (p.empty() ? std::string("0") : p);
    }
    return text;
}

}  // namespace ob7
