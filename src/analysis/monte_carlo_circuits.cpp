/*
 * Reads the failure blocks out of a numeric output's text and rewrites a circuit deck so that it
 * carries the models one failed run drew. ReadMonteCarloFailures yields the records, and
 * ApplyMonteCarloFailure takes one of them with the deck. In the deck, part lines are first
 * pointed at a new model name, the drawn statement is then added, and the old statement is retired
 * last, because that step depends on who still names it.
 */
#include "analysis/monte_carlo_circuits.h"

#include "foundation/text_functions.h"

#include <algorithm>
#include <cctype>

namespace ob7 {

namespace {

// Blank lines inside the text are kept as empty strings, but a final line end adds no extra line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && Upper(s.substr(0, prefix.size())) == prefix;
}

bool IsTokenSeparator(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')' || c == ','; }

// A token's place in its line, kept as offsets so that RenamePartModel can replace it where it
// stands. In "Q1 3 2 0 QMOD" the last token is at 9 with length 4.
struct Token {
    size_t at, length;
};

std::vector<Token> Tokens(const std::string& line) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < line.size();) {
        if (IsTokenSeparator(line[i])) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && !IsTokenSeparator(line[j])) ++j;
        tokens.push_back({i, j - i});
        i = j;
    }
    return tokens;
}

std::string TokenText(const std::string& line, const Token& t) { return line.substr(t.at, t.length); }

// Blank lines count as comments too, so code that has passed this test can read the first
// character of the trimmed line.
bool IsComment(const std::string& line) {
    const std::string t = Trimmed(line);
    return t.empty() || t[0] == '*' || t[0] == ';';
}

bool IsContinuation(const std::string& line) {
    const std::string t = Trimmed(line);
    return !t.empty() && t[0] == '+';
}

// The name of a .MODEL line, upper-cased; empty for other lines.
std::string ModelNameOf(const std::string& line) {
    const std::string t = Trimmed(line);
    if (!StartsWithNoCase(t, ".MODEL")) return {};
    const std::vector<Token> tokens = Tokens(t);
    // The prefix test alone would let a longer word such as .MODELS through, so the whole first
    // token is compared.
    if (tokens.size() < 2 || Upper(TokenText(t, tokens[0])) != ".MODEL") return {};
    return Upper(TokenText(t, tokens[1]));
}

// The line of the active .MODEL statement of the name, or -1.
int FindModelLine(const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (!IsComment(lines[i]) && ModelNameOf(lines[i]) == name) return static_cast<int>(i);
    return -1;
}

// A part line or a model based on it (AKO) still names the model.
bool ModelStillNamed(const std::vector<std::string>& lines, const std::string& name) {
    // Stays set over the + lines of a .MODEL statement, whose parameter words are not uses of a
    // model.
    bool inModel = false;
    for (const std::string& line : lines) {
        if (IsComment(line)) continue;
        if (IsContinuation(line) && inModel) continue;
        if (!IsContinuation(line)) inModel = !ModelNameOf(line).empty();
        const std::vector<Token> tokens = Tokens(line);
        // The first token, a part's own name or a command word, is skipped except on a + line. Any
        // later mention outside a model statement counts, even a node of that name; such a match
        // merely keeps the old statement.
        for (size_t k = IsContinuation(line) ? 0 : 1; k < tokens.size(); ++k) {
            const std::string token = Upper(TokenText(line, tokens[k]));
            if (token == "AKO:" + name) return true;
            if (!inModel && token == name) return true;
        }
    }
    return false;
}

// Gives the part's line the new model name in place of the old (its last mention, the
// nodes coming first). False when the deck has no such part naming the model.
bool RenamePartModel(std::vector<std::string>& lines, const std::string& part, const std::string& oldName,
                     const std::string& newName) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (IsComment(lines[i]) || IsContinuation(lines[i]) || Trimmed(lines[i])[0] == '.') continue;
        const std::vector<Token> first = Tokens(lines[i]);
        if (first.empty() || Upper(TokenText(lines[i], first[0])) != Upper(part)) continue;
        int line = -1;
        Token found{};
        // The statement runs on over + lines, and comment lines between them do not end it. Later
        // matches overwrite earlier ones, so in "Q1 QMOD 2 0 QMOD" the last QMOD is replaced and
        // the node keeps its name.
        for (size_t j = i; j < lines.size() && (j == i || IsContinuation(lines[j]) || IsComment(lines[j])); ++j) {
            if (IsComment(lines[j])) continue;
            const std::vector<Token> tokens = Tokens(lines[j]);
            for (size_t k = j == i ? 1 : 0; k < tokens.size(); ++k)
                if (Upper(TokenText(lines[j], tokens[k])) == oldName) {
                    line = static_cast<int>(j);
                    found = tokens[k];
                }
        }
        if (line < 0) return false;
        lines[static_cast<size_t>(line)].replace(found.at, found.length, newName);
        return true;
    }
    return false;
}

std::string AsComment(const std::string& line) {
    const std::string t = Trimmed(line);
    return !t.empty() && (t[0] == ';' || t[0] == '*') ? t : ";" + t;
}

// The line of the deck's .END (not .ENDS); past the last line when there is none.
size_t EndLine(const std::vector<std::string>& lines) {
    for (size_t i = lines.size(); i-- > 0;) {
        const std::string t = Upper(Trimmed(lines[i]));
        if (t.compare(0, 4, ".END") == 0 && t.compare(0, 5, ".ENDS") != 0) return i;
    }
    return lines.size();
}

}  // namespace

std::vector<MonteCarloFailure> ReadMonteCarloFailures(const std::string& numericOutput) {
    std::vector<MonteCarloFailure> failures;
    const std::vector<std::string> lines = SplitLines(numericOutput);
    std::string temperature;
    std::vector<std::string> parts;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // Tested before the temperature, so a condition that itself mentions Temperature still
        // opens a failure.
        if (line.find("occurred for the following parameters") != std::string::npos) {
            failures.push_back({temperature, Trimmed(line), {}});
            parts.clear();
        } else if (line.find("Temperature") != std::string::npos) {
            temperature = Trimmed(line);
        } else if (line.compare(0, 10, "model for:") == 0) {
            parts.clear();
            std::string names = line.substr(10);
            names.erase(std::remove(names.begin(), names.end(), '+'), names.end());
            const std::vector<Token> tokens = Tokens(names);
            for (const Token& t : tokens) parts.push_back(TokenText(names, t));
        } else if (!failures.empty() && !parts.empty() && !ModelNameOf(line).empty()) {
            // Only a statement after a "model for:" line with at least one part is taken; clearing
            // the list makes the next .MODEL line need its own.
            MonteCarloFailureModel model{parts, Trimmed(line)};
            while (i + 1 < lines.size() && IsContinuation(lines[i + 1])) model.statement += "\n" + Trimmed(lines[++i]);
            failures.back().models.push_back(std::move(model));
            parts.clear();
        }
    }
    return failures;
}

std::string ApplyMonteCarloFailure(const std::string& deck, const MonteCarloFailure& failure) {
    std::vector<std::string> lines = SplitLines(deck);
    size_t end = EndLine(lines);
    const std::vector<std::string> caption = {";****", AsComment(failure.temperatureLine),
                                              AsComment(failure.conditionLine)};
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), caption.begin(), caption.end());
    // `end` moves past whatever is inserted, so it keeps pointing at .END and the additions stay
    // in order: with .END at index 10, the three caption lines take 10 to 12 and `end` becomes 13.
    end += caption.size();
    for (const MonteCarloFailureModel& model : failure.models) {
        const std::string oldName = ModelNameOf(model.statement);
        const std::vector<Token> tokens = Tokens(model.statement);
        // The drawn name as written, then the lowest free number after it.
        const std::string written = TokenText(model.statement, tokens[1]);
        // Models added earlier in this loop are already in `lines`, so a second draw of QMOD finds
        // QMOD_1 taken and becomes QMOD_2.
        std::string newName;
        for (int n = 1; newName.empty() || FindModelLine(lines, Upper(newName)) >= 0; ++n)
            newName = written + "_" + std::to_string(n);
        bool renamed = false;
        // The |= calls RenamePartModel for each part, where || would stop at the first success and
        // leave the rest on the old model.
        for (const std::string& part : model.parts) renamed |= RenamePartModel(lines, part, oldName, newName);
        if (!renamed) continue;
        const std::string statement =
            ".MODEL " + newName + model.statement.substr(tokens[1].at + tokens[1].length);
        const std::vector<std::string> added = SplitLines(statement);
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), added.begin(), added.end());
        end += added.size();
        if (ModelStillNamed(lines, oldName)) continue;
        const int at = FindModelLine(lines, oldName);
        if (at < 0) continue;  // the model comes from a library
        // Commenting out instead of erasing keeps the line count, so `end` stays valid for the
        // next model.
        lines[static_cast<size_t>(at)] = ";" + lines[static_cast<size_t>(at)];
        // A + line left active would continue whichever statement precedes it.
        for (size_t j = static_cast<size_t>(at) + 1; j < lines.size() && IsContinuation(lines[j]); ++j)
            lines[j] = ";" + lines[j];
    }
    const std::string lineEnd = deck.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

}  // namespace ob7
