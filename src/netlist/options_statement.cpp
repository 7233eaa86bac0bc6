// .OPTIONS statements: applied after the read, the global and circuit statements in pass
// 1 and those of subcircuit bodies in pass 0 (where only MAXTIMESTEP counts).

#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "netlist/netlist_reader.h"
#include "netlist/netlist_report.h"

namespace ob7 {

namespace {

// Applies the collected .OPTIONS and .OPT statements to the caller's targets, and writes a changed
// option value back into the texts that hold such statements. Applying walks the stored statements
// of one pass, substitutes defines, then parses names and values from left to right. An error ends
// the pass at once, and what earlier options stored stays in the targets. Writing back works on
// the texts alone: it finds the value's byte range in a statement and replaces it, first in the
// grid texts, then on the text page.
const char* const kIgnoredOptionNames[] = {"ACCT", "LIST", "OPTS", "ITL5", "CPTIME", "LIMPTS"};

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int ReportOption(NetlistCircuit& c, const StatementLine& s, int code, const char* a, const char* b = nullptr,
                 const char* rest = nullptr) {
    c.errorFile = ScopeFileName(c.tables, s.scope);
    c.errorLine = s.line;
    const std::string line = std::to_string(s.line + 1);
    if (rest)
        ReportMessage("dMMME", c.tables.services->ReportOwner(), "File:", c.errorFile.c_str(), "Line:", line.c_str(),
                      "Value:", rest, code, a);
    else
        ReportMessage("dMME", c.tables.services->ReportOwner(), "File:", c.errorFile.c_str(), "Line:", line.c_str(),
                      code, a, b);
    return kMsgReported;
}

}  // namespace

int ApplyOptionsStatements(NetlistCircuit& c, OptionTargets& targets, int pass) {
    // Cleared once per application, so a NUMDGT from an earlier one does not linger; pass 0 leaves
    // the value that pass 1 found.
    if (pass == 1) targets.numberDigits = -1;
    const bool textDocument = !c.tables.services->IsSchematic();
    for (const StatementLine& s : c.statements) {
        const bool passScope = s.scope == 0 || s.scope == 1;
        if (passScope != (pass == 1)) continue;
        const std::string& text = s.text;
        size_t keywordEnd = 0;
        while (keywordEnd < text.size() && !IsWhite(text[keywordEnd])) ++keywordEnd;
        std::string keyword = text.substr(0, keywordEnd);
        for (char& ch : keyword) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (keyword != ".OPTIONS" && keyword != ".OPT") continue;
        std::string body;
        // The defines go in before the split into names and values, so substituted text is parsed
        // just like written text. The keyword is cut off first and takes no part.
        if (SubstituteDefines(c.tables, body, s.scope, text.substr(keywordEnd), false)) return kMsgReported;
        for (char& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        size_t p = 0;
        for (;;) {
            while (p < body.size() && (IsWhite(body[p]) || body[p] == '=')) ++p;
            if (p >= body.size()) break;
            const size_t nameStart = p;
            while (p < body.size() && !IsWhite(body[p]) && body[p] != '=') ++p;
            const std::string name = body.substr(nameStart, p - nameStart);
            OptionTarget target;
            bool found = false, isMethod = false, isMax = false;
            // The order matters: a name that the targets know wins over the special cases below.
            // In pass 0 the look-up is skipped, which leaves MAXTIMESTEP as the one name that can
            // match.
            if (pass == 1 && targets.Find(name, &target)) found = true;
            else if (name == "MAXTIMESTEP") found = isMax = true, target.type = 2;
            else if (pass == 1 && textDocument && name == "NUMDGT") found = true, target = {1, nullptr, &targets.numberDigits};
            else if (pass == 1 && name == "METHOD") found = isMethod = true;
            // Looks past white space for the '=' without moving p, so "NAME = 5" and "NAME=5" read
            // alike, while a name without '=' leaves p right behind itself.
            size_t q = p;
            while (q < body.size() && IsWhite(body[q])) ++q;
            const bool hasEquals = q < body.size() && body[q] == '=';
            if (!found) {
                bool ignored = false;
                // These names are accepted without effect: they set nothing and raise no warning.
                for (const char* n : kIgnoredOptionNames) ignored = ignored || name == n;
                if (!ignored) {
                    CompileWarning w;
                    w.text = name;
                    w.kind = kWarningUnknownOption;
                    c.tables.warnings.push_back(w);
                }
                // The value of an option that is not applied must be skipped too, or the next
                // round would take it for an option name.
                if (hasEquals) {
                    p = q + 1;
                    while (p < body.size() && IsWhite(body[p])) ++p;
                    while (p < body.size() && !IsWhite(body[p])) ++p;
                }
                continue;
            }
            // Type 3 is a switch: naming it stores 1, and no value is read.
            if (!isMethod && target.type == 3) {
                if (target.integer) *target.integer = 1;
                continue;
            }
            if (!hasEquals) return ReportOption(c, s, 11901, "=", name.c_str());
            p = q + 1;
            while (p < body.size() && IsWhite(body[p])) ++p;
            if (p >= body.size()) return ReportOption(c, s, 11896, name.c_str());
            const char first = body[p];
            // Only the first character is tested here, so "-.5" passes and "ABC" is reported
            // together with the rest of the statement. METHOD is exempt because its value is a
            // word.
            if (!isMethod && !std::isdigit(static_cast<unsigned char>(first)) && first != '+' && first != '-' &&
                first != '.')
                return ReportOption(c, s, 11897, name.c_str(), nullptr, body.substr(p).c_str());
            const size_t valueStart = p;
            while (p < body.size() && !IsWhite(body[p])) ++p;
            const std::string value = body.substr(valueStart, p - valueStart);
            if (isMethod) {
                if (value == "GEAR") targets.method = 0;
                else if (value == "TRAP") targets.method = 1;
                else return ReportOption(c, s, 11895, value.c_str());
            } else if (isMax) {
                const double v = ParseNumber(value.c_str(), nullptr);
                // The smallest positive step wins over all statements and both passes, with 0
                // meaning not set yet: 5, then 2, then 3 leaves 2. Zero and negative values are
                // ignored. The field is not reset here, so the caller decides what it starts from.
                if (v > 0 && (targets.maxTimeStep == 0 || v < targets.maxTimeStep)) targets.maxTimeStep = v;
            } else if (target.type == 2) {
                // A target without a pointer still has its value checked above; it is just not
                // stored.
                if (target.real) *target.real = ParseNumber(value.c_str(), nullptr);
            } else if (target.integer) {
                *target.integer = ParseInt(value.c_str());
            }
        }
    }
    return 0;
}

}  // namespace ob7

#include "netlist/text_page_ops.h"

namespace ob7 {

namespace {

// The value after NAME (followed by white space or '=') in an upper-case statement: its
// bytes [*begin, *end); false when the name is not there.
bool FindOptionValue(const std::string& line, const std::string& name, size_t* begin, size_t* end) {
    // For RELTOL in ".OPTIONS RELTOL=.001 ABSTOL=1P" the name starts at 9, and the range becomes
    // 16 to 20, the bytes of ".001".
    for (size_t p = line.find(name); p != std::string::npos; p = line.find(name, p + 1)) {
        const bool startsWord = p == 0 || IsWhite(line[p - 1]);
        const size_t after = p + name.size();
        // Accepts whole words only: TOL is not found inside RELTOL, and a word right after '=' is
        // a value, not a name. The search then goes on one byte further.
        if (!startsWord || (after < line.size() && !IsWhite(line[after]) && line[after] != '=')) continue;
        size_t v = after;
        while (v < line.size() && (IsWhite(line[v]) || line[v] == '=')) ++v;
        size_t e = v;
        while (e < line.size() && !IsWhite(line[e])) ++e;
        *begin = v;
        *end = e;
        return true;
    }
    return false;
}

std::string UpperCase(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

bool IsOptionsStatement(const std::string& upper) {
    return upper.rfind(".OPTIONS", 0) == 0 || upper.rfind(".OPT ", 0) == 0;
}

}  // namespace

// Needs c.page even when grid texts are given. Only the first mention of the name in each
// statement is changed.
void WriteOptionsStatement(NetlistCircuit& c, const std::string& nameIn, const std::string& value,
                           std::vector<std::unique_ptr<GridText>>* gridTexts) {
    const std::string name = UpperCase(nameIn);
    bool replaced = false;
    size_t v = 0, e = 0;
    // A grid text keeps its own case and spacing: only the value changes.
    if (gridTexts)
        for (const auto& t : *gridTexts) {
            // Upper-casing changes bytes one for one, so the offsets found in this copy also fit
            // the original text.
            const std::string upper = UpperCase(t->text);
            if (!IsOptionsStatement(upper) || !FindOptionValue(upper, name, &v, &e)) continue;
            t->text = t->text.substr(0, v) + value + t->text.substr(e);
            replaced = true;
        }
    NetlistTextPage& page = *c.page;
    // Each rewrite changes the text after the line it replaced: read again from there.
    int fromLine = 1;
    for (bool again = true; again;) {
        again = false;
        // A copy, so the Replace below does not change the text this round is reading.
        const std::string text = page.Text();
        NetlistLineSource src;
        src.OpenOnText(text, page.Title(), TextPageLineStart(page, fromLine), std::string::npos, fromLine);
        std::string line;
        while (src.HasMore()) {
            if (ReadLogicalLine(src, line, kLineNoTrailingComments) == 15007) break;
            // The statement covers the page lines from first up to, but not including, next,
            // continuation lines among them; the maximum makes that at least one line.
            const int first = src.logicalStart, next = std::max(src.line, src.logicalStart + 1);
            if (!IsOptionsStatement(line) || !FindOptionValue(line, name, &v, &e)) continue;
            line = line.substr(0, v) + value + line.substr(e);
            // Both offsets are taken before the Replace, while the line numbers still fit the
            // page. The range ends where the next line starts, so the old line end goes too and
            // "\r\n" puts one back.
            const size_t begin = TextPageLineStart(page, first);
            const size_t end = TextPageLineStart(page, next);
            page.Replace(begin, end, line + "\r\n");
            replaced = true;
            fromLine = first + 1;
            again = true;
            break;
        }
    }
    // A match in a grid text alone also counts, and then the page gets no new line.
    if (!replaced) AppendToTextPage(page, FindEndLine(page), ".OPTIONS " + name + "=" + value, kAppendAsLine);
}

}  // namespace ob7
