// Names in an exported netlist: every part gets a SPICE name that begins with its
// element letter and is unique in its section; nodes are written by their labels or
// numbers; expressions are rewritten with the dialect's function names.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "foundation/tokenizer.h"
#include "libraries/component_types.h"
#include "netlist/compiler/node_names.h"
#include "netlist/export/export_context.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

// Formats into a 512-byte stack buffer first and goes to the heap only when the result needs it.
// That first pass reads a copy of `args`, because a va_list that vsnprintf has consumed can't be
// read again. A length of 511 still fits beside the terminator; 512 takes the second pass.
std::string VFmt(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    // The cast keeps the comparison signed: a negative error code compared with an unsigned size
    // would count as huge and miss the empty-string return.
    if (n < static_cast<int>(sizeof small)) return n < 0 ? std::string() : std::string(small, static_cast<size_t>(n));
    // The extra character is room for the terminator vsnprintf writes; the resize below drops it
    // again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Fmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = VFmt(format, args);
    va_end(args);
    return s;
}

std::string UpperText(std::string s) {
    // toupper is undefined for negative values, which a plain char above 127 may have, hence the
    // unsigned cast.
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

std::string TrimText(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Stops at the first empty field, so the tokens returned have at least one character and callers
// may read `token[0]` unchecked. When the tokenizer reports an error the result is empty; the
// array is freed on both paths.
std::vector<std::string> SplitTokens(const std::string& text) {
    CStrArray array{};
    std::vector<std::string> out;
    if (TokenizeLine(&array, text.c_str(), 0) == 0)
        for (int i = 0; *array.Field(i); ++i) out.emplace_back(array.Field(i));
    array.Free();
    return out;
}

ExportLine& SpiceExport::NewLine(int section) {
    lines.emplace_back();
    lines.back().section = section;
    return lines.back();
}

// printf-style wrapper over NewLine. The returned reference is the stored line itself, so a caller
// can still fill in its other fields.
ExportLine& SpiceExport::AddLine(int section, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ExportLine& line = NewLine(section);
    line.text = VFmt(format, args);
    va_end(args);
    return line;
}

// Decides which parts receive a SPICE name and which ones MakeSpiceName compares against. The type
// must pass IsValidComponentType before it is used as an index into ComponentTypeTable.
bool IsExportedPart(const NetlistPart& p) {
    if (p.object.kind != OK_COMPONENT || !IsValidComponentType(p.type)) return false;
    if (p.type == CT_NULL || p.type == CT_BLANK) return false;
    return ComponentTypeTable[p.type].pinNameBase != PNB_PIN_LETTER;
}

// Both signs are required: a negative page alone, or the skipped parameter check alone, doesn't
// mark a part as inserted.
bool IsInsertedByProgram(const NetlistPart& p) { return p.object.page < 0 && p.skipParamCheck; }

namespace {

bool StartsWithDigit(const std::string& s) { return !s.empty() && std::isdigit(static_cast<unsigned char>(s[0])); }

// SPICE3 departs from the type table for three types: it uses B for its nonlinear dependent
// sources and Z for MESFETs. In the other cases the table's letter is used, and an entry that is
// blank or below falls back to X, the subcircuit call.
char SpiceLetter(int dialect, int type) {
    if (dialect == kDialectSpice3 && (type == 35 || type == 37)) return 'B';
    if (dialect == kDialectSpice3 && type == CT_GAASFET) return 'Z';
    const int letter = ComponentTypeTable[type].letter;
    return letter > ' ' ? static_cast<char>(letter) : 'X';
}

}  // namespace

// Serves two kinds of caller. With a part index and type it builds and stores that part's name: a
// resistor called C1 becomes RC1. With part -1 and type 0 it looks up a token of an expression: C1
// then yields RC1, and a token that matches no part comes back in upper case.
std::string MakeSpiceName(SpiceExport& ex, const std::string& text, int part, int type, int section) {
    if (text.empty()) return std::string();
    if (part >= 0 && !ex.names[static_cast<size_t>(part)].empty()) return ex.names[static_cast<size_t>(part)];
    if (type == 0 && StartsWithDigit(text)) return text;
    const char letter = type ? SpiceLetter(ex.dialect, type) : 0;
    std::string candidate = text;
    if (type && std::toupper(static_cast<unsigned char>(text[0])) != letter) candidate = std::string(1, letter) + text;
    candidate = UpperText(candidate);
    int counter = 1;
    bool firstPass = true;
    for (bool clash = true; clash;) {
        clash = false;
        // Only exported parts of the same scope compete, so two subcircuits may both hold an R1. A
        // clash ends the scan and the next candidate is tested against the parts from the start.
        for (size_t q = 0; q < ex.c.parts.size() && !clash; ++q) {
            const NetlistPart& other = ex.c.parts[q];
            if (static_cast<int>(q) == part || other.scope != section || !IsExportedPart(other)) continue;
            const std::string otherName = PartAttr(other, ATTR_PART);
            const std::string& otherSpice = ex.names[q];
            // A part with this same name that already has its SPICE name answers the lookup. When
            // the caller is itself a part, the shared name is returned without being stored, so
            // its entry in `names` stays empty.
            if (firstPass && (part >= 0 || !StartsWithDigit(text)) && !otherSpice.empty() && EqualNoCase(otherName, text))
                return otherSpice;
            // Comparing with the schematic name as well as the SPICE name protects parts not yet
            // processed. With a resistor "1" ahead of a resistor "R1", candidate R1 clashes, the
            // counter proposes R1 again, and R2 is taken if free.
            if (EqualNoCase(otherName, candidate) || EqualNoCase(otherSpice, candidate)) {
                if (type == 0) return text;
                candidate = Fmt("%c%d", letter, counter++);
                clash = true;
            }
        }
        firstPass = false;
    }
    if (part >= 0) ex.names[static_cast<size_t>(part)] = candidate;
    return candidate;
}

// `names` runs parallel to `c.parts` and is rebuilt from scratch. Named parts go first, so the
// names made up in the second loop are chosen around theirs.
void AssignSpiceNames(SpiceExport& ex) {
    ex.names.assign(ex.c.parts.size(), std::string());
    for (size_t i = 0; i < ex.c.parts.size(); ++i) {
        const NetlistPart& p = ex.c.parts[i];
        if (!IsExportedPart(p)) continue;
        const std::string name = PartAttr(p, ATTR_PART);
        if (!name.empty()) MakeSpiceName(ex, name, static_cast<int>(i), p.type, p.scope);
    }
    // A part without a name still needs one for its card: its letter, numbered on a clash.
    for (size_t i = 0; i < ex.c.parts.size(); ++i) {
        const NetlistPart& p = ex.c.parts[i];
        // Also catches a part whose name repeats that of an earlier one in its scope, since
        // MakeSpiceName stored nothing for it. A second resistor R1 therefore starts again from
        // plain R.
        if (IsExportedPart(p) && ex.names[i].empty())
            MakeSpiceName(ex, std::string(1, SpiceLetter(ex.dialect, p.type)), static_cast<int>(i), p.type, p.scope);
    }
}

// Needs the array sized by AssignSpiceNames. A part left without a name there, such as one that
// isn't exported, gets its own name in upper case, with no element letter added and no clash
// check, and keeps it for later calls.
const std::string& SpiceNameOfPart(SpiceExport& ex, int part) {
    std::string& name = ex.names[static_cast<size_t>(part)];
    if (name.empty()) name = UpperText(PartAttr(ex.c.parts[static_cast<size_t>(part)], ATTR_PART));
    return name;
}

namespace {

bool EndsWithInterface(const std::string& s) {
    // Something must precede the five-character suffix; a bare "$ATOD" doesn't count as an
    // interface node.
    if (s.size() <= 5) return false;
    const std::string tail = UpperText(s.substr(s.size() - 5));
    return tail == "$ATOD" || tail == "$DTOA";
}

}  // namespace

std::string NodeNameForExport(SpiceExport& ex, int node, int section, int digital) {
    // Ground is written as 0 only on the analog side; digital node 0 goes on to the naming below.
    if (node == 0 && digital != 1) return "0";
    const int kind = digital == 1 ? 1 : 0;
    const std::string name = GetNodeNameAtPin(ex.c, node, kind, section, false);
    // A node whose newest name is a label of the section is written by it; the nodes
    // named only by their numbers take the compiled number, which no other node has.
    // Digital nodes are numbered apart: theirs follow the analog ones.
    if (!ex.Is2G() && !name.empty() && !StartsWithDigit(name)) return UpperText(name);
    // SPICE 2G knows node numbers only, interface nodes included.
    if (!ex.Is2G() && EndsWithInterface(name)) return UpperText(name);
    // With an analogNodeCount of 12, analog node 3 is written as 3 and digital node 3 as 15, so
    // the two can't collide.
    return Fmt("%d", kind ? ex.c.analogNodeCount + node : node);
}

namespace {

// The node-reference functions of expressions.
bool IsNodeFunction(const std::string& name) {
    static const char* const kNames[] = {"V", "I", "Q", "C", "X", "L", "R", "B", "H", "D",
                                         "BIN", "BINARY", "OCT", "DEC", "HEX"};
    for (const char* n : kNames)
        if (EqualNoCase(name, n)) return true;
    return false;
}

// RE, IM, MAG, PH, GD and DB around a node-reference call fold into its name.
bool FoldMeasurement(std::vector<std::string>& t) {
    static const char* const kFolds[][2] = {{"RE", "R"}, {"IM", "I"}, {"MAG", "M"}, {"PH", "P"}, {"GD", "G"}, {"DB", "DB"}};
    // The shortest match takes seven tokens: MAG ( V ( OUT ) ) becomes VM ( OUT ). Only one fold
    // is made per call, and each removes three tokens, so the caller's loop ends.
    for (size_t i = 0; i + 6 < t.size(); ++i) {
        const char* suffix = nullptr;
        for (const auto& f : kFolds)
            if (EqualNoCase(t[i], f[0])) suffix = f[1];
        if (!suffix || t[i + 1] != "(" || !std::isalpha(static_cast<unsigned char>(t[i + 2][0])) || t[i + 3] != "(")
            continue;
        size_t close = i + 5;
        // Steps over a second argument, as in DB(V(A,B)), which gives VDB(A,B).
        if (t[close] == "," && close + 2 < t.size()) close += 2;
        if (t[close] != ")" || close + 1 >= t.size() || t[close + 1] != ")") continue;
        t[i + 2] += suffix;
        // The outer closing parenthesis goes first; erasing the front tokens before it would shift
        // the index `close`.
        t.erase(t.begin() + static_cast<long>(close) + 1);
        t.erase(t.begin() + static_cast<long>(i), t.begin() + static_cast<long>(i) + 2);
        return true;
    }
    return false;
}

std::string RenameForDialect(const std::string& token) {
    // Matching ignores case, but a token that isn't renamed is returned exactly as written.
    const std::string u = UpperText(token);
    // Function names are the expression translator's (dialect_functions.cpp).
    if (u == "PI") return "3.14159";
    if (u == "T") return "TIME";
    if (u == "VAP" || u == "VAM") return "VA";
    if (u == "VBP" || u == "VBM") return "VB";
    return token;
}

}  // namespace

// Works in four steps: nodes inside node-function calls get their exported names, measurement
// functions are folded, fixed names are replaced, and the tokens are joined while part names are
// put in. An empty token list gives an empty string.
std::string TranslateStatementTokens(SpiceExport& ex, std::vector<std::string> t, int section, bool brackets) {
    if (t.empty()) return std::string();
    const bool ic = EqualNoCase(t[0], ".ic") || EqualNoCase(t[0], ".nodeset");
    bool open = false;
    int hint = -1;
    for (size_t i = 0; i < t.size(); ++i) {
        // The first argument is recognised by looking back at the function name and its
        // parenthesis. `open` then stays set up to the closing one, so both nodes of V(A,B) are
        // translated.
        if (!open && i >= 2 && t[i - 1] == "(" && std::isalpha(static_cast<unsigned char>(t[i - 2][0])) &&
            IsNodeFunction(t[i - 2])) {
            open = true;
            // D refers to a digital node, which NodeNameForExport numbers apart and which gets no
            // brackets below.
            hint = EqualNoCase(t[i - 2], "D") ? 1 : 0;
        }
        if (!open) continue;
        if (t[i] == ")") {
            open = false;
            continue;
        }
        if (t[i] == "," || t[i] == "(") continue;
        std::string& token = t[i];
        bool accepted = false;
        int node = -1;
        if (EndsWithInterface(token) && !ex.Is2G()) {
            accepted = true;
        } else if ((node = FindNodeByName(ex.c, UpperText(token), section)) >= 0) {
            token = ex.Is2G() ? Fmt("%d", node) : NodeNameForExport(ex, node, section, hint);
            accepted = true;
        }
        // An argument that isn't a node, such as the R1 of I(R1), is left for the joining loop,
        // where MakeSpiceName supplies the part's exported name.
        if (!accepted) continue;
        if (ex.Is2G()) token = Fmt("%d", std::atoi(token.c_str()));
        else if (brackets && ex.IsPSpice() && !StartsWithDigit(token) && hint != 1) token = "[" + token + "]";
    }
    // Has to follow the node translation: after folding, the function reads VM or VDB, which
    // IsNodeFunction doesn't list, and its nodes would stay untranslated.
    while (FoldMeasurement(t)) {
    }
    for (std::string& token : t) token = RenameForDialect(token);
    std::string out = t[0];
    for (size_t i = 1; i < t.size(); ++i) {
        std::string token = t[i];
        // True for a lone argument, one enclosed by parentheses or commas on both sides. Bracketed
        // tokens are nodes already translated and are passed over.
        const bool between = (t[i - 1] == "(" || t[i - 1] == ",") && i + 1 < t.size() && (t[i + 1] == ")" || t[i + 1] == ",");
        if (between && !StartsWithDigit(token) && token[0] != '[') token = MakeSpiceName(ex, token, -1, 0, 1);
        // Tokens are otherwise joined without a gap, so initial conditions need a space before
        // each call to keep the entries apart: .ic V(A)=1 V(B)=2.
        if (ic && i + 1 < t.size() && t[i + 1] == "(") out += ' ';
        out += token;
    }
    return ex.Is2G() ? UpperText(out) : out;
}

std::string TranslateStatementText(SpiceExport& ex, const std::string& text, int section, bool brackets) {
    return TranslateStatementTokens(ex, SplitTokens(text), section, brackets);
}

// Replaces part names token by token. If no token changes, the input is returned with its own
// spacing; since MakeSpiceName uppercases what it doesn't find, a lower-case token normally counts
// as a change.
std::string TranslateExpressionTokens(SpiceExport& ex, const std::string& text, int section) {
    const std::vector<std::string> tokens = SplitTokens(text);
    bool changed = false;
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string name = MakeSpiceName(ex, tokens[i], -1, 0, section);
        if (name != tokens[i]) changed = true;
        out += name;
        const bool last = i + 1 == tokens.size();
        const char here = tokens[i][0];
        const char next = last ? 0 : tokens[i + 1][0];
        if (!last && here != '(' && here != '=' && here != ',' && next != ')' && next != '=' && next != '(' && next != ',' &&
            i + 2 < tokens.size())
            out += ' ';
    }
    return changed ? out : text;
}

namespace {

constexpr const char* kSeparators = " ,=()[]<>{}^~*/+-='!|&";

// strchr also finds the string's terminator, so a zero character has to be ruled out first.
bool IsSeparator(char ch) { return ch && std::strchr(kSeparators, ch) != nullptr; }
bool IsNameStart(char ch) { return std::isalpha(static_cast<unsigned char>(ch)) || ch == '_'; }
bool IsNameChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'; }

// A .PARAM symbol of the section or the scopes above it. A .FUNC name is not one: braced
// apart from its argument list it no longer reads as a call.
bool IsParamSymbol(SpiceExport& ex, const std::string& name, int section) {
    const auto& rows = ex.c.tables.defines.rows;
    // Climbs from the section through its parents. Scope 1 leads to scope 0, and scope 0 ends the
    // walk. A scope beyond the table has no rows but its parents are still searched.
    for (int s = section; s >= 0;) {
        if (s < static_cast<int>(rows.size()))
            for (const DefineEntry& e : rows[static_cast<size_t>(s)])
                if (e.braceMode == 1 && !e.functionLike && EqualNoCase(e.name, name)) return true;
        if (s <= 1) s = s == 1 ? 0 : -1;
        else s = ex.c.tables.scopes[static_cast<size_t>(s)].parentScope;
    }
    return false;
}

}  // namespace

// Tells a plain number from an expression. "1.5E-3", "-5" and "10k" need no braces; "RVAL" and
// "2*R" do. Text that already opens or closes with a brace is left alone.
bool NeedsBraces(const std::string& text) {
    if (text.empty()) return false;
    if (text.front() == '{' || text.back() == '}') return false;
    size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return false;
    if (text[p] == '+' || text[p] == '-') ++p;
    if (p >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '.')) return true;
    while (p < text.size() && (std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '.')) ++p;
    // The exponent's sign is consumed here, otherwise the minus of 1E-3 would be taken for a
    // separator and the number for an expression.
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e') && p + 1 < text.size() &&
        (std::isdigit(static_cast<unsigned char>(text[p + 1])) || text[p + 1] == '+' || text[p + 1] == '-')) {
        p += 2;
        while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    }
    for (; p < text.size(); ++p)
        if (IsSeparator(text[p])) return true;
    return false;
}

// First puts each .PARAM symbol in braces of its own, then, if `braces` is set, encloses the whole
// text when it is more than a simple value. With RVAL a symbol and `braces` off, "2*RVAL" gives
// "2*{RVAL}"; "RVAL" gives "{RVAL}" either way.
std::string TranslateValueExpression(SpiceExport& ex, const std::string& textIn, int section, bool braces) {
    std::string text = textIn;
    bool hasSeparator = false;
    for (char ch : text) hasSeparator = hasSeparator || IsSeparator(ch);
    // A value such as "10k" has neither a leading name nor a separator, so it can't hold a symbol
    // and skips the scan.
    if (!ex.c.tables.defines.Empty() && (IsNameStart(text.empty() ? 0 : text[0]) || hasSeparator)) {
        std::string out;
        for (size_t i = 0; i < text.size();) {
            const char ch = text[i];
            // A name can't begin in the middle of a word: the k of "10k*X" follows a digit and
            // isn't looked up as a symbol.
            if (IsNameStart(ch) && (i == 0 || !IsNameChar(text[i - 1]))) {
                size_t e = i;
                while (e < text.size() && IsNameChar(text[e])) ++e;
                const std::string word = text.substr(i, e - i);
                // A symbol that stands alone in braces already keeps them.
                size_t before = i, after = e;
                while (before > 0 && text[before - 1] == ' ') --before;
                while (after < text.size() && text[after] == ' ') ++after;
                const bool braced = before > 0 && text[before - 1] == '{' && after < text.size() && text[after] == '}';
                out += !braced && IsParamSymbol(ex, word, section) ? "{" + word + "}" : word;
                i = e;
                continue;
            }
            out += ch;
            ++i;
        }
        text = out;
    }
    if (!braces) return text;
    // Steps over a leading number and its exponent so that "1E-3" stays bare. A leading sign isn't
    // skipped here, so "-5" comes out as "{-5}".
    size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return text;
    while (p < text.size() && (std::isdigit(static_cast<unsigned char>(text[p])) || text[p] == '.')) ++p;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e')) {
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    }
    for (int depth = 0; p < text.size(); ++p) {
        // Braces are themselves in kSeparators and must be tested first. Separators within an
        // inner pair don't call for an outer one.
        if (text[p] == '{') ++depth;
        else if (text[p] == '}') --depth;
        else if (depth == 0 && IsSeparator(text[p])) {
            const std::string trimmed = TrimText(text);
            if (trimmed.empty() || (trimmed.front() == '{' && trimmed.back() == '}')) return text;
            return "{" + trimmed + "}";
        }
    }
    return text;
}

// Works on the raw text instead of tokens, so spacing and operators are kept. Words that name a
// node of the section are replaced, and the whole result is put in upper case.
std::string TranslateNodeReferences(SpiceExport& ex, const std::string& text, int section, bool brackets) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char ch = text[i];
        if (!IsNameChar(ch) && ch != '.') {
            out += ch;
            ++i;
            continue;
        }
        size_t e = i;
        while (e < text.size() && (IsNameChar(text[e]) || (text[e] == '.' && std::isdigit(static_cast<unsigned char>(text[i])))))
            ++e;
        const std::string word = text.substr(i, e - i);
        size_t after = e;
        while (after < text.size() && text[after] == ' ') ++after;
        // A word followed by a parenthesis, with or without spaces between, is a function call and
        // isn't looked up, even if a node has the same name.
        const int node = after < text.size() && text[after] == '(' ? -1 : FindNodeByName(ex.c, UpperText(word), section);
        // A word that starts with a digit is kept as a number, even when a node label matches it.
        if (node >= 0 && !StartsWithDigit(word)) {
            const std::string name = NodeNameForExport(ex, node, section, 0);
            if (ex.Is2G()) out += Fmt("%d", node);
            else if (brackets && !StartsWithDigit(name)) out += "[" + name + "]";
            else out += name;
        } else {
            out += word;
        }
        i = e;
    }
    return UpperText(out);
}

}  // namespace ob7
