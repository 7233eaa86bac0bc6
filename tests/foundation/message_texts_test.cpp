// Every message code the program names has its text: a code without one is reported as
// a blank message. The sources are scanned for the codes they name: constants "kMsg..."
// and number arguments of calls whose name holds "Report", "Message" or "Error".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/string_table.h"

namespace fs = std::filesystem;

namespace {

// The text with comments, string and character literals blanked (line ends kept).
std::string CodeOnly(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "//") == 0) {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (out.compare(i, 2, "/*") == 0) {
            const size_t end = out.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        } else if (out.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(out[i - 1])))) {
            const size_t open = out.find('(', i);
            const std::string close = ")" + out.substr(i + 2, open - i - 2) + "\"";
            const size_t end = out.find(close, open);
            const size_t stop = end == std::string::npos ? out.size() : end + close.size();
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            --i;
        } else if (out[i] == '"' || (out[i] == '\'' && (i == 0 || !std::isxdigit(static_cast<unsigned char>(out[i - 1]))))) {
            const char quote = out[i];
            out[i] = ' ';
            for (++i; i < out.size() && out[i] != quote && out[i] != '\n'; ++i) {
                if (out[i] == '\\' && i + 1 < out.size()) out[i++] = ' ';
                out[i] = ' ';
            }
            if (i < out.size() && out[i] == quote) out[i] = ' ';
        }
    }
    return out;
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct Use {
    int code;
    std::string where;
};

// The codes one source names, with their file and line.
void CollectUses(const fs::path& file, std::vector<Use>& uses) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string code = CodeOnly(buffer.str());
    auto where = [&](size_t at) {
        return file.filename().string() + ":" + std::to_string(1 + std::count(code.begin(), code.begin() + at, '\n'));
    };
    auto number = [&](size_t at, size_t* end) {
        size_t e = at;
        while (e < code.size() && std::isdigit(static_cast<unsigned char>(code[e]))) ++e;
        *end = e;
        return std::stoi(code.substr(at, e - at));
    };
    for (size_t i = 0; i < code.size(); ++i) {
        if (!IsWordChar(code[i]) || (i > 0 && IsWordChar(code[i - 1]))) continue;
        size_t end = i;
        while (end < code.size() && IsWordChar(code[end])) ++end;
        const std::string word = code.substr(i, end - i);
        size_t p = end;
        while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
        if (word.rfind("kMsg", 0) == 0 && p < code.size() && code[p] == '=' && code[p + 1] != '=') {
            ++p;
            while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
            size_t e;
            if (p < code.size() && std::isdigit(static_cast<unsigned char>(code[p])))
                uses.push_back({number(p, &e), where(i) + " " + word});
        } else if (p < code.size() && code[p] == '(' &&
                   (word.find("Report") != std::string::npos || word.find("Message") != std::string::npos ||
                    word.find("Error") != std::string::npos)) {
            // Number arguments, up to the closing parenthesis.
            int depth = 0;
            for (size_t q = p; q < code.size(); ++q) {
                if (code[q] == '(') ++depth;
                else if (code[q] == ')' && --depth == 0) break;
                else if (code[q] == ';' || code[q] == '{') break;
                else if (std::isdigit(static_cast<unsigned char>(code[q])) && !IsWordChar(code[q - 1]) && code[q - 1] != '.') {
                    size_t e;
                    const int n = number(q, &e);
                    if (e < code.size() && (IsWordChar(code[e]) || code[e] == '.')) {
                        q = e;
                        continue;  // a float, a hex or a suffixed number
                    }
                    if (n >= 100) uses.push_back({n, where(q) + " " + word + "(...)"});
                    q = e - 1;
                }
            }
        }
    }
}

// Codes that show nothing, the pending text, and C runtime failures (strerror).
bool NeedsNoText(int code) {
    return ob7::IsSilentCode(code) || code == ob7::kMsgPending ||
           (code >= ob7::kMsgErrnoBase && code < ob7::kMsgErrnoBase + 1000);
}

}  // namespace

TEST(MessageTexts, EveryCodeTheProgramNamesHasItsText) {
    std::vector<Use> uses;
    for (const auto& entry : fs::recursive_directory_iterator(OB7_SOURCE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) CollectUses(entry.path(), uses);
    }
    ASSERT_GT(uses.size(), 300u);  // the scan found the program's messages
    std::map<int, std::string> missing;
    for (const Use& use : uses)
        if (!NeedsNoText(use.code) && !ob7::FindResString(use.code)) missing.emplace(use.code, use.where);
    for (const auto& [code, where] : missing) ADD_FAILURE() << code << " has no text (" << where << ")";
}

namespace {

// The arguments of the call whose "(" is at open: each argument's text from the raw
// source, split at the commas of the call's own level.
std::vector<std::string> CallArguments(const std::string& raw, const std::string& code, size_t open) {
    std::vector<std::string> args;
    int depth = 0;
    size_t start = open + 1;
    for (size_t q = open; q < code.size(); ++q) {
        const char c = code[q];
        if (c == '(' || c == '{' || c == '[') {
            ++depth;
        } else if (c == ')' || c == '}' || c == ']') {
            if (--depth == 0) {
                args.push_back(raw.substr(start, q - start));
                break;
            }
        } else if (c == ',' && depth == 1) {
            args.push_back(raw.substr(start, q - start));
            start = q + 1;
        } else if (c == ';') {
            break;
        }
    }
    for (std::string& a : args) {
        a.erase(0, a.find_first_not_of(" \t\r\n"));
        a.erase(a.find_last_not_of(" \t\r\n") + 1);
    }
    if (args.size() == 1 && args[0].empty()) args.clear();
    return args;
}

// The number of arguments a printf text takes.
int ConversionCount(const char* text) {
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        for (++p; *p && std::strchr("-+ #0'123456789.*hlLqjzt", *p); ++p)
            if (*p == '*') ++n;
        if (!*p) break;
        ++n;
    }
    return n;
}

// The arguments each option letter of ReportMessage takes.
int LetterArguments(char letter) {
    switch (letter) {
    case 'A': case 'n': return 0;
    case 'M': case 'O': return 2;
    default: return 1;
    }
}

struct MessageCall {
    std::string where;
    std::vector<std::string> args;
    bool pending;  // SetPendingMessage(id, ...)
};

}  // namespace

// Every report whose message the source names (a number, a named constant or a literal
// format) passes as many arguments as its text has conversions: a missing one would be
// read from nowhere, a spare one means the text lost a conversion.
TEST(MessageTexts, EveryReportPassesTheArgumentsOfItsText) {
    std::map<std::string, std::set<int>> constants;  // kName = number, wherever defined
    std::vector<MessageCall> calls;
    for (const auto& entry : fs::recursive_directory_iterator(OB7_SOURCE_DIR)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string raw = buffer.str();
        const std::string code = CodeOnly(raw);
        for (size_t i = 0; i < code.size(); ++i) {
            if (!IsWordChar(code[i]) || (i > 0 && IsWordChar(code[i - 1]))) continue;
            size_t end = i;
            while (end < code.size() && IsWordChar(code[end])) ++end;
            const std::string word = code.substr(i, end - i);
            size_t p = end;
            while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
            if (word[0] == 'k' && p + 1 < code.size() && code[p] == '=' && code[p + 1] != '=') {
                ++p;
                while (p < code.size() && std::isspace(static_cast<unsigned char>(code[p]))) ++p;
                size_t e = p;
                while (e < code.size() && std::isdigit(static_cast<unsigned char>(code[e]))) ++e;
                if (e > p && e - p < 7 && !IsWordChar(code[e]) && code[e] != '.')
                    constants[word].insert(std::stoi(code.substr(p, e - p)));
            } else if (p < code.size() && code[p] == '(' && (word == "ReportMessage" || word == "SetPendingMessage")) {
                const std::string where = entry.path().filename().string() + ":" +
                                          std::to_string(1 + std::count(code.begin(), code.begin() + i, '\n'));
                calls.push_back({where, CallArguments(raw, code, p), word == "SetPendingMessage"});
            }
            i = end - 1;
        }
    }
    // A number, or a constant with one value wherever it is defined; -1 otherwise.
    auto codeOf = [&](std::string text) {
        if (const size_t colon = text.rfind("::"); colon != std::string::npos) text.erase(0, colon + 2);
        if (!text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::stoi(text);
        const auto it = constants.find(text);
        return it != constants.end() && it->second.size() == 1 ? *it->second.begin() : -1;
    };
    auto literal = [](const std::string& text, std::string* out) {
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
        *out = text.substr(1, text.size() - 2);
        return out->find('"') == std::string::npos;
    };
    int checked = 0;
    for (const MessageCall& call : calls) {
        if (call.args.empty()) continue;
        size_t at = 0;
        std::string format;
        bool known = false;
        if (call.pending) {
            const int id = codeOf(call.args[0]);
            if (id < 0 || !ob7::FindResString(id)) continue;
            format = ob7::FindResString(id);
            known = true;
            at = 1;
        } else {
            std::string options;
            if (!literal(call.args[0], &options)) continue;
            at = 1;
            for (char letter : options) {
                if (at >= call.args.size() && LetterArguments(letter) > 0) {
                    ADD_FAILURE() << call.where << ": letter " << letter << " has no argument";
                    known = false;
                    break;
                }
                if (letter == 'E') {
                    const int id = codeOf(call.args[at]);
                    known = id > 0 && !NeedsNoText(id) && !ob7::IsPendingFileCode(id) && ob7::FindResString(id);
                    if (known) format = ob7::FindResString(id);
                } else if (letter == 'F') {
                    known = literal(call.args[at], &format);
                }
                at += LetterArguments(letter);
            }
        }
        if (!known) continue;
        if (format.size() >= 2 && (format[0] == '%' || format[0] == '#') && (format[1] == 'E' || format[1] == 'W'))
            format.erase(0, 2);
        ++checked;
        const int given = static_cast<int>(call.args.size()) - static_cast<int>(at);
        EXPECT_EQ(given, ConversionCount(format.c_str())) << call.where << ": \"" << format << "\"";
    }
    EXPECT_GT(checked, 100);  // the scan resolved the program's messages
}

// A report formats its text from the arguments it was given, each by its kind: a missing
// argument or one of another kind gives nothing and is counted, never read from nowhere.
TEST(MessageTexts, AMissingArgumentIsCountedNotRead) {
    const ob7::MessageArg args[] = {ob7::MessageArg("R9"), ob7::MessageArg(3), ob7::MessageArg(2.5)};
    const int before = ob7::MessageArgumentFaults();
    EXPECT_EQ(ob7::FormatMessageArgs("'%s' %d %.2f %5.1e%%", args, 3), "'R9' 3 2.50 %");
    EXPECT_EQ(ob7::MessageArgumentFaults(), before + 1);  // %5.1e had no argument
    EXPECT_EQ(ob7::FormatMessageArgs("named '%s'.", args + 1, 0), "named ''.");
    EXPECT_EQ(ob7::FormatMessageArgs("%s and %g", args + 1, 2), " and 2.5");  // an integer is no text
    EXPECT_EQ(ob7::MessageArgumentFaults(), before + 3);
}
