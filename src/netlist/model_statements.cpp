/*
 * Parses .MODEL statements into the circuit's list and finds them again by type, scope and name.
 * AddModelStatement upper-cases the text, checks the header and for duplicates, and appends the
 * statement; nothing is appended when a check fails. Look-ups go from the asking scope outward, by
 * a walk over the list or by an index that catches up with the list when used, and both ways have
 * to give the same answer. LookUpPartModel resolves a part's attribute text through these look-ups
 * and reports a model that is missing or of another kind.
 */
#include "netlist/model_statements.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/char_classes.h"
#include "netlist/circuit_tables.h"
#include "netlist/model_text.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_messages.h"
#include "netlist/netlist_report.h"

namespace ob7 {

namespace {

constexpr int kMsgNoNameOrType = 11859;
constexpr int kMsgReserved = 10889;
constexpr int kMsgBadModelType = 11855;
constexpr int kMsgDuplicate = 10896;

// The NUL counts as not white, so loops that skip white space stop at the end of the text.
bool IsWhite(char c) { return c && HasClass(c, kCcWhite); }

bool StartsWithModelKeyword(const char* text) {
    if (strncasecmp(text, ".MODEL", 6) != 0) return false;
    // The six matched characters guarantee that text[6] is readable. The test keeps a longer word
    // such as ".MODELS" from passing as the keyword.
    const char next = text[6];
    return next == 0 || IsWhite(next);
}

// Line breaks become blanks and runs of blanks shrink to one, so "A\r\n  B" becomes "A B"; tabs
// stay.
std::string Collapse(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r' || c == '\n') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Maps the level-specific MOS kinds back to NMOS or PMOS, because AddModelStatement keeps the kind
// chosen by LEVEL in effectiveType and lists the statement under the type its header names.
int SameKind(int kind) {
    if (kind == kModelNmos4 || kind == kModelNmos5 || kind == kModelNmos8) return kModelNmos;
    if (kind == kModelPmos4 || kind == kModelPmos5 || kind == kModelPmos8) return kModelPmos;
    return kind;
}

// Whether a statement of exactly that type, scope and name is listed.
bool HasModelStatement(const NetlistCircuitTables& tables, int type, int scope, const std::string& name);

}  // namespace

// Returns the first position from p on that holds a character that counts, or the length of the
// text. With `comments`, lines starting with '*', text from ';' to the line end and the '+' of a
// continuation line are passed over too. The outer loop repeats until nothing more is skipped,
// since these can follow one another.
size_t SkipStatementBlanks(const std::string& s, size_t p, bool comments) {
    for (;;) {
        const size_t start = p;
        while (p < s.size() && IsWhite(s[p])) {
            if (comments && s[p] == '\n') {
                size_t q = p + 1;
                while (q < s.size() && (s[q] == ' ' || s[q] == '\t')) ++q;
                if (q < s.size() && s[q] == '*') {
                    // p stops on the line break that ends the comment line, so the start of the
                    // following line is checked for '*' and '+' as well.
                    p = s.find('\n', q);
                    if (p == std::string::npos) p = s.size();
                    continue;
                }
                // A '+' is skipped only as the first character after a line break and blanks;
                // anywhere else it is part of the text.
                if (q < s.size() && s[q] == '+') {
                    p = q + 1;
                    continue;
                }
            }
            ++p;
        }
        if (comments && p < s.size() && s[p] == ';') {
            p = s.find('\n', p);
            if (p == std::string::npos) p = s.size();
        }
        if (p == start) return p;
    }
}

// `text` begins after the keyword and must be upper case, as "AKO" is compared exactly. "Q1 AKO:Q2
// NPN(BF=100)" gives name Q1, ako Q2 and type NPN, and the result points at the "(". Missing
// pieces are left empty for the caller to check.
const char* SplitModelHeader(const char* text, ModelHeader& h) {
    h = ModelHeader{};
    const char* p = text;
    while (IsWhite(*p)) ++p;
    while (*p && HasClass(*p, kCcNameChar)) h.name += *p++;
    while (IsWhite(*p)) ++p;
    if (std::strncmp(p, "AKO", 3) == 0) {
        // q looks ahead while p stays: without a colon the word is not taken as AKO and is read as
        // the type below.
        const char* q = p + 3;
        while (IsWhite(*q)) ++q;
        if (*q == ':') {
            ++q;
            while (IsWhite(*q)) ++q;
            while (*q && HasClass(*q, kCcNameChar)) h.ako += *q++;
            while (IsWhite(*q)) ++q;
            p = q;
        }
    }
    while (*p && !IsWhite(*p) && *p != '(') h.type += *p++;
    while (IsWhite(*p) && *p != '\n') ++p;
    // A line break is left unread, because SkipStatementBlanks recognises a '+' or '*' line only
    // from the break before it.
    return p;
}

// Expects upper-case text and t as NMOS or PMOS; anything but NMOS is treated as PMOS. "VTO=1
// LEVEL=8" with NMOS gives kModelNmos8, and any level other than 4, 5 or 8 returns t.
int ParseModelLevel(const char* text, int t) {
    const char* p = text;
    while ((p = std::strstr(p, "LEVEL")) != nullptr) {
        // Only the whole word counts, so a longer identifier containing LEVEL is passed over. The
        // first whole word decides.
        const bool word = (p == text || !HasClass(p[-1], kCcIdentChar)) && !HasClass(p[5], kCcIdentChar);
        p += 5;
        if (word) break;
    }
    if (!p) return t;
    while (*p == ' ' || *p == '\t' || *p == '=') ++p;
    const int level = std::atoi(p);
    const bool n = t == kModelNmos;
    switch (level) {
    case 4: return n ? kModelNmos4 : kModelPmos4;
    case 5: return n ? kModelNmos5 : kModelPmos5;
    case 8: return n ? kModelNmos8 : kModelPmos8;
    default: return t;
    }
}

int AddModelStatement(NetlistCircuitTables& tables, const char* cText, int scope, StatementOrigin origin,
                      uint32_t kind, bool included, const std::string& sourceName) {
    // Text that is no .MODEL statement is ignored and gives 0, just like success.
    if (!cText || !StartsWithModelKeyword(cText)) return 0;
    const bool comments = StatementKeepsComments(kind);
    std::string s = cText;
    for (char& c : s) c = ToUpperMap(c);
    // Must happen before any position in s is taken, since collapsing moves the characters.
    if ((ModelAttributeDialogOpen && !NetlistTranslateMode) || (NetlistTranslateMode && kind == kOriginPartText))
        s = Collapse(s);

    ModelStatement st;
    st.scope = static_cast<int16_t>(scope);
    st.origin = origin;
    st.originKind = kind;
    st.included = included;
    st.sourceName = sourceName;

    ModelHeader h;
    const char* after = SplitModelHeader(s.c_str() + 6, h);
    if (h.name.empty() || h.type.empty()) return ReportInScope(tables, scope, s, kMsgNoNameOrType);
    if (IsReservedName(h.name, false)) return ReportInScope(tables, scope, s, kMsgReserved, h.name.c_str());
    const int type = FindModelType(h.type.c_str());
    if (type < 0) return ReportInScope(tables, scope, s, kMsgBadModelType, h.type.c_str());
    // Checked before appending, so the list gains no second statement of the same type, scope and
    // name through here. The same name in another scope is allowed.
    if (HasModelStatement(tables, type, scope, h.name)) return ReportInScope(tables, scope, s, kMsgDuplicate);

    st.modelType = static_cast<int16_t>(type);
    // `after` points into s, so s may not be reallocated between SplitModelHeader and this
    // subtraction.
    size_t p = SkipStatementBlanks(s, after - s.c_str(), comments);
    const bool parenthesised = p < s.size() && s[p] == '(';
    if (parenthesised) ++p;
    const size_t start = p;
    // depth counts only parentheses inside the outer pair. "(IS=1,N=2)" is stored as "IS=1 N=2 ":
    // the comma and the closing parenthesis become blanks, while commas within inner parentheses
    // stay. Stepping with SkipStatementBlanks keeps parentheses in comments out of the count.
    int depth = 0;
    bool closed = false;
    while (p < s.size()) {
        char& c = s[p];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (parenthesised && depth == 0 && !closed) {
                c = ' ';
                closed = true;
            } else {
                --depth;
            }
        } else if (c == ',' && depth == 0) {
            c = ' ';
        }
        p = SkipStatementBlanks(s, p + 1, comments);
    }
    if (parenthesised && !closed) return ReportInScope(tables, scope, s, kMsgExpecting, ")");

    st.akoIndex = -1;
    st.akoName = h.ako;
    st.name = h.name;
    st.paramText = s.substr(start);
    if (type == kModelNmos || type == kModelPmos) st.effectiveType = static_cast<int16_t>(ParseModelLevel(st.paramText.c_str(), type));
    // Appending at the end is what lets UpdatedIndex take in just the new statements.
    tables.models.push_back(std::move(st));
    return 0;
}

namespace {

// The next scope out from scope (scope 0 for the circuit's scope 1, scope 1 for a damaged
// parent link); none past scope 0.
int EnclosingScope(const NetlistCircuitTables& tables, int scope) {
    if (scope == 1) return 0;
    const int parent = scope < static_cast<int>(tables.scopes.size()) ? tables.scopes[scope].parentScope : 1;
    // A scope that is its own parent goes to scope 1 and from there to 0. Longer loops are not
    // detected here, so callers limit their number of steps.
    return parent >= 0 && parent != scope ? parent : 1;
}

// Type and scope take two bytes each, low byte first, before the name; type 300 gives 44 and 1.
// The fixed places let FindIndexedModel change only the scope bytes.
std::string IndexKey(int type, int scope, const std::string& name) {
    std::string key(4, '\0');
    key[0] = static_cast<char>(type & 0xFF);
    key[1] = static_cast<char>((type >> 8) & 0xFF);
    key[2] = static_cast<char>(scope & 0xFF);
    key[3] = static_cast<char>((scope >> 8) & 0xFF);
    return key + name;
}

// A few statements are found sooner by walking the list. A duplicate check walks it once
// per statement, a look-up once per part: the index pays for itself later there.
constexpr size_t kIndexedFrom = 16;
constexpr size_t kDuplicatesIndexedFrom = 256;

// The index, with the statements appended since its last use taken in.
ModelStatementIndex& UpdatedIndex(const NetlistCircuitTables& tables) {
    ModelStatementIndex& index = tables.modelIndex;
    // A list shorter than what was indexed means statements were removed, so the index is built
    // anew. A change of type, scope or name in a statement already indexed goes unnoticed.
    if (index.indexed > tables.models.size()) {
        index.first.clear();
        index.indexed = 0;
    }
    for (; index.indexed < tables.models.size(); ++index.indexed) {
        const ModelStatement& m = tables.models[index.indexed];
        // emplace keeps an existing entry, so the first of equal statements stays the answer, as
        // in a walk over the list.
        index.first.emplace(IndexKey(m.modelType, m.scope, m.name), static_cast<int>(index.indexed));
    }
    return index;
}

// Tests this scope alone, without the scopes around it, which lets an inner scope define a name
// again.
bool HasModelStatement(const NetlistCircuitTables& tables, int type, int scope, const std::string& name) {
    if (tables.modelIndex.active && tables.models.size() >= kDuplicatesIndexedFrom)
        return UpdatedIndex(tables).first.count(IndexKey(type, scope, name)) != 0;
    for (const ModelStatement& m : tables.models)
        if (m.modelType == type && m.scope == scope && m.name == name) return true;
    return false;
}

// The index's answer: the first statement of the kind and name in the nearest scope of
// the chain that has one.
int FindIndexedModel(const NetlistCircuitTables& tables, int kind, int scope, const std::string& name) {
    const ModelStatementIndex& index = UpdatedIndex(tables);
    const size_t steps = tables.scopes.size() + 2;
    std::string key = IndexKey(kind, scope, name);
    int s = scope;
    for (size_t depth = 0; depth < steps; ++depth) {
        // Only the scope bytes change from step to step; type and name stay in the key.
        key[2] = static_cast<char>(s & 0xFF);
        key[3] = static_cast<char>((s >> 8) & 0xFF);
        const auto it = index.first.find(key);
        if (it != index.first.end()) return it->second;
        // Scope 0 is the outermost and has just been tried.
        if (s <= 0) break;
        s = EnclosingScope(tables, s);
    }
    return -1;
}

}  // namespace

int FindModelInScope(const NetlistCircuitTables& tables, int kind, int scope, const std::string& name) {
    kind = SameKind(kind);
    if (tables.modelIndex.active && tables.models.size() >= kIndexedFrom)
        return FindIndexedModel(tables, kind, scope, name);
    // The scope and the scopes around it, nearest first, as far as the inline list holds
    // them; the bound guards a damaged parent chain.
    constexpr size_t kInline = 8;
    int chain[kInline];
    const size_t steps = tables.scopes.size() + 2;
    size_t length = 0;
    int next = scope;
    bool more = true;
    while (length < kInline && length < steps) {
        chain[length++] = next;
        if (next <= 0) {
            more = false;
            break;
        }
        next = EnclosingScope(tables, next);
    }
    // True when the chain goes on past the inline list; depthOf then continues from `next`.
    more = more && length < steps;
    // Where a scope lies on the chain, or limit when not before it.
    auto depthOf = [&](int target, size_t limit) {
        // Depth 0 is the asking scope. Returning `limit` means "no nearer than what is already
        // found", so the caller accepts only a strictly smaller depth.
        size_t depth = 0;
        for (; depth < length && depth < limit; ++depth)
            if (chain[depth] == target) return depth;
        if (!more) return limit;
        for (int s = next; depth < limit && depth < steps; ++depth) {
            if (s == target) return depth;
            if (s <= 0) break;
            s = EnclosingScope(tables, s);
        }
        return limit;
    };
    // One walk over the statements: the nearest scope wins, then the first statement in it.
    int found = -1;
    size_t foundDepth = SIZE_MAX;
    // Ends early once a statement in the asking scope itself is found. If scope 5 lies in scope 1,
    // the chain is 5, 1, 0: a match in scope 0 has depth 2 and gives way to a later one in scope 1
    // with depth 1.
    for (size_t i = 0; i < tables.models.size() && foundDepth > 0; ++i) {
        const ModelStatement& m = tables.models[i];
        if (m.modelType != kind) continue;
        if (const size_t depth = depthOf(m.scope, foundDepth); depth < foundDepth && m.name == name) {
            found = static_cast<int>(i);
            foundDepth = depth;
        }
    }
    return found;
}

int FindModelOfOtherKind(const NetlistCircuitTables& tables, std::initializer_list<int> kinds, int scope,
                         const std::string& name) {
    for (size_t i = 0; i < tables.models.size(); ++i) {
        const ModelStatement& m = tables.models[i];
        const bool same = std::any_of(kinds.begin(), kinds.end(), [&](int k) { return SameKind(k) == SameKind(m.modelType); });
        // The name must also be visible from `scope`. The returned statement may itself lie
        // elsewhere when another of its type is visible; the type, which LookUpPartModel reports,
        // is the same.
        if (m.name == name && !same && FindModelInScope(tables, m.modelType, scope, name) >= 0) return static_cast<int>(i);
    }
    return -1;
}

int FindModelStatement(NetlistCircuitTables& tables, int kind, int scope, const std::string& name, int* error) {
    if (error) *error = 0;
    if (name.empty()) return -1;
    int found = FindModelInScope(tables, kind, scope, name);
    if (found >= 0) return found;
    int e = 0;
    // Asked only after the circuit's own statements, which therefore take precedence. An error
    // ends the search, so no other type is tried after it.
    found = static_cast<int>(FindModelOrSubckt(tables, kind, name, kFindModel, &e));
    if (e) {
        if (error) *error = e;
        return -1;
    }
    if (found >= 0) return found;
    // PNP and LPNP stand in for each other; for every other kind the search is over.
    if (kind != kModelPnp && kind != kModelLpnp) return -1;
    found = FindModelInScope(tables, kind == kModelPnp ? kModelLpnp : kModelPnp, scope, name);
    if (found >= 0) return found;
    found = static_cast<int>(FindModelOrSubckt(tables, kModelPnp, name, kFindModel, &e));
    if (e) {
        if (error) *error = e;
        return -1;
    }
    return found;
}

int LookUpPartModel(NetlistCircuitTables& tables, const void* part, int scope, int partModelType, int attributeId,
                    const std::string& attributeText) {
    std::string name;
    // Gives -1 without a report from here when the substitution fails.
    if (SubstituteDefines(tables, name, scope, attributeText, false)) return -1;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const int kind = attributeId == kAttrIoModel ? kModelUio : partModelType;
    int error = 0;
    const int found = FindModelStatement(tables, kind, scope, name, &error);
    // An error from the search also returns here, without the messages below.
    if (found >= 0 || error) return found;
    // A model of that name for another kind of part is not missing: say what it is.
    if (const int other = FindModelOfOtherKind(tables, {kind}, scope, name); other >= 0) {
        ReportMessage("dNE", tables.services->ReportOwner(), part, kMsgModelOfOtherKind, name.c_str(),
                      ModelTypeRow(tables.models[other].modelType).typeName, ModelTypeRow(kind).typeName);
        return -1;
    }
    // An empty name is no statement gone missing: the part was never given one.
    const int code = kind == kModelUio ? 10852 : (name.empty() ? kMsgNoModelName : 10834);
    ReportMessage("dNE", tables.services->ReportOwner(), part, code, name.c_str());
    return -1;
}

// False for an unset or outdated statement index and for a parameter beyond the end of `given`,
// which may be shorter than the parameter table.
bool IsModelParamGiven(const NetlistCircuitTables& tables, const ModelParams& values, int param) {
    if (values.statement < 0 || values.statement >= static_cast<int>(tables.models.size())) return false;
    const auto& given = tables.models[values.statement].given;
    return param >= 0 && param < static_cast<int>(given.size()) && given[param];
}

}  // namespace ob7
