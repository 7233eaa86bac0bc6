// Every message code the program names has its text: a code without one is reported as
// a blank message. The sources are scanned for the codes they name: constants "kMsg..."
// and number arguments of calls whose name holds "Report", "Message" or "Error".
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/message_codes.h"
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
