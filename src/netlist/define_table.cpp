#include "netlist/define_table.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "expression/expression.h"
#include "expression/operator_table.h"
#include "foundation/char_classes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "netlist/circuit_tables.h"
#include "netlist/name_tries.h"
#include "netlist/netlist_messages.h"
#include "netlist/netlist_report.h"

namespace ob7 {

namespace {

bool slashSeparates = true;

// The most entries a row has that its look-ups scan rather than index.
constexpr size_t kScannedRowEntries = 8;

// The separator characters by code: every character of every text that is substituted
// asks. The terminating zero counts, as it did for the search of the list; so do the
// white characters (bytes 9 to 13 and the space). '/' separates unless a digital part's
// text is read: the table of each case.
constexpr std::array<bool, 256> MakeSeparatorChars(bool slash) {
    std::array<bool, 256> table{};
    for (const char* c = " ,=()[]<>{}^~*+-'!|&"; *c; ++c) table[static_cast<unsigned char>(*c)] = true;
    for (int c = 9; c <= 13; ++c) table[c] = true;
    table[0] = true;
    table['/'] = slash;
    return table;
}
constexpr std::array<bool, 256> kSeparatorChars = MakeSeparatorChars(true);
constexpr std::array<bool, 256> kSeparatorCharsNoSlash = MakeSeparatorChars(false);

const std::array<bool, 256>& SeparatorChars() { return slashSeparates ? kSeparatorChars : kSeparatorCharsNoSlash; }

bool IsSeparator(char c) { return SeparatorChars()[static_cast<unsigned char>(c)]; }
bool IsIdentStart(char c) { return HasClass(c, kCcIdentStart) && c != 0; }
bool IsIdentChar(char c) { return HasClass(c, kCcIdentChar) && c != 0; }

std::string Upper(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = ToUpperMap(c);
    return out;
}

// CR and LF become blanks; runs of blanks become one.
std::string Collapse(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Upper(text), and Collapse() of it when collapse is set, in one pass into out.
void UpperCollapsed(std::string& out, const std::string& text, bool collapse) {
    if (&out == &text) {
        const std::string copy = text;
        UpperCollapsed(out, copy, collapse);
        return;
    }
    // Written through a pointer: every text substituted passes here.
    out.resize(text.size());
    char* const first = out.data();
    char* at = first;
    for (char c : text) {
        c = ToUpperMap(c);
        // Only a blank or a control character is changed or dropped.
        if (collapse && static_cast<unsigned char>(c) <= ' ') {
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            if (c == ' ' && at != first && at[-1] == ' ') continue;
        }
        *at++ = c;
    }
    out.resize(static_cast<size_t>(at - first));
}

std::string Trim(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Position of the ')' that closes the '(' at open, or npos.
size_t MatchingParen(const std::string& text, size_t open) {
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        else if (text[i] == ')' && --depth == 0) return i;
    }
    return std::string::npos;
}

// Splits at commas outside ( ) and { }.
std::vector<std::string> SplitArguments(const std::string& text) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string current;
    for (char c : text) {
        if (c == '(' || c == '{') ++depth;
        else if (c == ')' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(Trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    parts.push_back(Trim(current));
    return parts;
}

// As SplitArguments, into views of the text: a function's arguments at every call.
void SplitArgumentViews(std::string_view text, std::vector<std::string_view>& parts) {
    const auto trimmed = [](std::string_view part) {
        const size_t first = part.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) return std::string_view();
        return part.substr(first, part.find_last_not_of(" \t\r\n") - first + 1);
    };
    parts.clear();
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '{') ++depth;
        else if (c == ')' || c == '}') --depth;
        if (c == ',' && depth == 0) {
            parts.push_back(trimmed(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(trimmed(text.substr(start)));
}

// Skips white space; for text lines also a line feed followed by '+'.
size_t SkipDefineBlanks(const std::string& text, size_t p, int originKind) {
    const bool lines = originKind == 2 || originKind == 4 || originKind == 5 || NetlistTranslateMode;
    while (p < text.size() && HasClass(text[p], kCcWhite)) {
        if (lines && text[p] == '\n') {
            size_t q = p + 1;
            while (q < text.size() && (text[q] == ' ' || text[q] == '\t')) ++q;
            if (q < text.size() && text[q] == '+') {
                p = q + 1;
                continue;
            }
        }
        ++p;
    }
    return p;
}

bool Exporting(const NetlistCircuitTables& tables) { return NetlistTranslateMode || tables.services->Exporting(); }

// The scope whose file a define was written in: the circuit's .PARAM and .FUNC are filed
// in the global include's row but come from the circuit.
int WrittenScope(const DefineEntry& e) { return e.globalFunction ? 1 : e.scope; }

int ReportDefineError(const NetlistCircuitTables& tables, const DefineEntry& entry, int useScope,
                      const std::string& text, int code) {
    void* owner = tables.services->ReportOwner();
    const std::string from = ScopeFileName(tables, WrittenScope(entry));
    if (entry.scope == useScope || entry.globalFunction) {
        ReportMessage("dMMME", owner, "Define:", entry.DisplayName().c_str(), "File:", from.c_str(), "Expanding:",
                      text.c_str(), code);
    } else {
        const std::string used = ScopeFileName(tables, useScope);
        ReportMessage("dMMMME", owner, "Define:", entry.DisplayName().c_str(), "Taken From:", from.c_str(),
                      "Expanding:", text.c_str(), "Used in File:", used.c_str(), code);
    }
    return kMsgReported;
}

class Substitution {
public:
    Substitution(NetlistCircuitTables& tables, int scope, const DefineEntry* hidden)
        : tables_(tables), table_(tables.defines), scope_(scope), hidden_(hidden) {}

    int Run(std::string& out, const std::string& text, bool braces);

private:
    const DefineEntry* FindInRow(int row, const char* token, size_t length, int level) const;
    const DefineEntry* FindForToken(std::string_view token, int level, int scope) const;
    const DefineEntry* Find(std::string_view token, int level) const;
    int ExpandCall(const DefineEntry& e, const std::string& text, size_t at, size_t nameLength,
                   std::string* replacement, size_t* replacedLength);

    NetlistCircuitTables& tables_;
    DefineTable& table_;
    int scope_;
    const DefineEntry* hidden_;
};

const DefineEntry* Substitution::FindInRow(int row, const char* token, size_t length, int level) const {
    if (row < 0 || row >= static_cast<int>(table_.rows.size())) return nullptr;
    const auto usable = [&](const DefineEntry& e) {
        return &e != hidden_ && !(e.braceMode && (level <= 0 || Exporting(tables_)));
    };
    const std::vector<DefineEntry>& entries = table_.rows[row];
    // A row of a few entries (a subcircuit call's parameters) is scanned: an index for
    // each of a deck's thousands of calls cost more than their entries.
    if (entries.size() <= kScannedRowEntries) {
        const std::string_view name(token, length);
        for (const DefineEntry& e : entries)
            if (e.name == name && usable(e)) return &e;
        return nullptr;
    }
    // Else by the row's name index: a scan of the row for every symbol made a chain of n
    // .PARAM statements cost n^3 (a few thousand took minutes).
    const std::vector<uint32_t>* named = table_.EntriesNamed(row, std::string(token, length));
    if (!named) return nullptr;
    for (uint32_t i : *named)
        if (usable(entries[i])) return &entries[i];
    return nullptr;
}

const DefineEntry* Substitution::FindForToken(std::string_view token, int level, int scope) const {
    const size_t dot = token.rfind('.');
    if (dot == std::string::npos) return FindInRow(scope, token.data(), token.size(), level);
    // "X2.R" inside scope X1 names R of the scope X1.X2.
    const std::string scoped = MakeScopedName(tables_, std::string(token), scope);
    const size_t cut = scoped.rfind('.');
    const int s = tables_.scopePrefixes.FirstWithPrefix(tables_.scopes, scoped.c_str(), cut);
    if (s < 0) return nullptr;
    return FindInRow(s, scoped.c_str() + cut + 1, scoped.size() - cut - 1, level);
}

const DefineEntry* Substitution::Find(std::string_view token, int level) const {
    if (const DefineEntry* e = FindForToken(token, level, scope_)) return e;
    const auto& scopes = tables_.scopes;
    if (scope_ > 1 && scope_ < static_cast<int>(scopes.size())) {
        if (scopes[scope_].IsOwnerParam(std::string(token))) return nullptr;  // a macro parameter of the part: left for the expansion
    }
    if (scope_ != 0) {
        if (const DefineEntry* e = FindForToken(token, level, 0)) return e;
    }
    if (scope_ > 1 && scope_ < static_cast<int>(scopes.size())) {
        const ScopeEntry& s = scopes[scope_];
        const int parent = s.parentScope;
        if (s.kind == kScopeText && parent >= 0 && parent < static_cast<int>(scopes.size()) &&
            scopes[parent].kind == kScopeSchematic && strcasecmp(s.filePath.c_str(), scopes[parent].filePath.c_str()) == 0)
            return FindForToken(token, level, parent);
    }
    return nullptr;
}

int Substitution::ExpandCall(const DefineEntry& e, const std::string& text, size_t at, size_t nameLength,
                             std::string* replacement, size_t* replacedLength) {
    size_t p = at + nameLength;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size() || text[p] != '(') return ReportDefineError(tables_, e, scope_, text, 10880);
    const size_t close = MatchingParen(text, p);
    if (close == std::string::npos) {
        // The text of 11900 takes an argument; report it through the scope form.
        ReportMessage("dMMME", tables_.services->ReportOwner(), "Define:", e.DisplayName().c_str(), "File:",
                      ScopeFileName(tables_, WrittenScope(e)).c_str(), "Expanding:", text.c_str(), kMsgExpecting, ")");
        return kMsgReported;
    }
    // Views into the text, which stays as it is until the replacement is made; one list
    // serves every call (an expansion makes no other).
    thread_local std::vector<std::string_view> args;
    SplitArgumentViews(std::string_view(text).substr(p + 1, close - p - 1), args);
    if (args.size() == 1 && args[0].empty()) args.clear();
    const std::vector<std::string>& names = e.Args();
    if (args.size() != names.size()) return ReportDefineError(tables_, e, scope_, text, 10884);
    std::string out;
    const std::string& body = e.value;
    out.reserve(body.size() + text.size());
    for (size_t i = 0; i < body.size();) {
        if (!IsIdentChar(body[i])) {
            out += body[i++];
            continue;
        }
        size_t end = i;
        while (end < body.size() && IsIdentChar(body[end])) ++end;
        const std::string_view word(body.data() + i, end - i);
        size_t k = 0;
        while (k < names.size() && names[k] != word) ++k;
        out += k < names.size() ? args[k] : word;
        // Long arguments used many times make a long text before it is put in place.
        if (out.size() > kMaxDefineExpansionLength) return ReportDefineError(tables_, e, scope_, text, 10887);
        i = end;
    }
    *replacement = std::move(out);
    *replacedLength = close + 1 - at;
    return 0;
}

int LoadLibraryParams(NetlistCircuitTables& tables) {
    if (tables.defines.noLibraryParams || !tables.services->IsActiveCircuit()) return 0;
    if (tables.scopes.size() < 2 || tables.scopes[0].libraryParamsLoaded) return 0;
    // Marked first: the statements loaded here pass through substitution themselves.
    tables.scopes[0].libraryParamsLoaded = true;
    tables.scopes[1].libraryParamsLoaded = true;
    int error = 0;
    FindModelOrSubckt(tables, 0, std::string(), kLoadParams, &error);
    return error;
}

// Symbols inside { } may be .PARAM statements of the libraries: those are loaded before
// any look-up, so that the define rows do not move while entries of them are in use.
int LoadLibraryParamsFor(NetlistCircuitTables& tables, const std::string& text, bool braces) {
    if (!braces && text.find('{') == std::string::npos) return 0;
    return LoadLibraryParams(tables);
}

int Substitution::Run(std::string& out, const std::string& text, bool braces) {
    UpperCollapsed(out, text, !NetlistTranslateMode);
    if (table_.Empty() && out.find('{') == std::string::npos) return 0;
    if (int r = LoadLibraryParamsFor(tables_, out, braces)) return r;
    if (out.empty()) return 0;
    if (!IsIdentStart(out[0])) {
        if (std::none_of(out.begin(), out.end(), IsSeparator)) return 0;
    }
    // Each replacement is rescanned; a plain define met again inside its own replacement
    // is a recursion, which ends here rather than after the substitution limit.
    // The regions nest, the innermost last and ending first. An end is kept as its distance
    // from the end of the text, which a replacement before it leaves alone: moving every
    // region at every replacement made a chain of n nested .PARAM values cost n^2.
    struct Region {
        const DefineEntry* entry;
        size_t tail;
    };
    std::vector<Region> regions;
    // The defines being expanded are those of the open regions: a few, found by a scan,
    // until the regions nest deep, when they are counted by entry.
    constexpr size_t kScannedRegions = 16;
    std::unordered_map<const DefineEntry*, int> open;
    bool counted = false;
    const auto isOpen = [&](const DefineEntry* e) {
        if (counted) {
            const auto at = open.find(e);
            return at != open.end() && at->second > 0;
        }
        for (const Region& r : regions)
            if (r.entry == e) return true;
        return false;
    };
    const auto endOf = [&out](const Region& r) { return out.size() - r.tail; };
    const std::array<bool, 256>& separator = SeparatorChars();
    const auto isSeparator = [&separator](char c) { return separator[static_cast<unsigned char>(c)]; };
    int level = braces ? 1 : 0;
    int count = 0;
    size_t p = 0;
    std::string called;
    while (p < out.size()) {
        const char c = out[p];
        if (c == '{' || c == '}') {
            if (!braces) level += c == '{' ? 1 : -1;
            ++p;
            continue;
        }
        if (isSeparator(c)) {
            ++p;
            continue;
        }
        size_t end = p;
        while (end < out.size() && !isSeparator(out[end])) ++end;
        if (!IsIdentStart(c)) {
            p = end;
            continue;
        }
        // The regions that ended before this name: only a name looks at them.
        while (!regions.empty() && endOf(regions.back()) <= p) {
            if (counted) --open[regions.back().entry];
            regions.pop_back();
        }
        const std::string_view token(out.data() + p, end - p);
        if (table_.bracesOnly && level <= 0) {
            p = end;
            continue;
        }
        size_t next = end;
        while (next < out.size() && out[next] == ' ') ++next;
        if (next < out.size() && out[next] == '(' && IsCircuitVariableFunction(token)) {
            const size_t close = MatchingParen(out, next);
            p = close == std::string::npos ? out.size() : close + 1;
            continue;
        }
        const DefineEntry* found = Find(token, level);
        if (!found) {
            p = end;
            continue;
        }
        const_cast<DefineEntry*>(found)->used = true;
        if (!found->functionLike && isOpen(found)) return ReportDefineError(tables_, *found, scope_, text, 10883);
        if (++count > kMaxDefineSubstitutions) return ReportDefineError(tables_, *found, scope_, text, 10881);
        size_t replaced = token.size();
        if (found->functionLike) {
            if (int r = ExpandCall(*found, out, p, token.size(), &called, &replaced)) return r;
        }
        // A plain define's value goes in as it is kept.
        const std::string& replacement = found->functionLike ? called : found->value;
        // The count alone lets a few short defines that expand into each other grow a
        // line to gigabytes; the length is bounded too.
        if (out.size() - replaced + replacement.size() > kMaxDefineExpansionLength)
            return ReportDefineError(tables_, *found, scope_, text, 10887);
        // Every open region holds p. Those that end inside the replaced text (a call that
        // runs past a define's text) end with the replacement; the others keep their tails.
        size_t inside = regions.size();
        while (inside > 0 && endOf(regions[inside - 1]) <= p + replaced) --inside;
        out.replace(p, replaced, replacement);
        const size_t tail = out.size() - (p + replacement.size());
        for (size_t i = inside; i < regions.size(); ++i) regions[i].tail = tail;
        regions.push_back({found, tail});
        if (counted) {
            ++open[found];
        } else if (regions.size() > kScannedRegions) {
            counted = true;
            for (const Region& r : regions) ++open[r.entry];
        }
        // A plain value in which no field starts with a name (a number, an arithmetic of
        // numbers) would be read again for nothing: its braces are counted and the scan
        // goes on past its last field, which may run on into the text after it.
        if (found->functionLike || replacement.empty()) continue;
        const size_t stop = p + replacement.size();
        bool name = false, fieldStart = true;
        int braceChange = 0;
        for (size_t q = p; q < stop && !name; ++q) {
            const char ch = out[q];
            if (isSeparator(ch)) {
                braceChange += ch == '{' ? 1 : ch == '}' ? -1 : 0;
                fieldStart = true;
                continue;
            }
            name = fieldStart && IsIdentStart(ch);
            fieldStart = false;
        }
        if (name) continue;
        if (!braces) level += braceChange;
        p = stop;
        if (!isSeparator(out[stop - 1]))
            while (p < out.size() && !isSeparator(out[p])) ++p;
    }
    return 0;
}

std::string RowKeyword(int keyword) { return keyword == kKeywordFunc ? ".FUNC" : ".DEFINE"; }

int ParseDefineTolerance(NetlistCircuitTables& tables, DefineEntry& e, const std::string& message) {
    const std::string& text = e.ToleranceText();
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return ReportInScope(tables, WrittenScope(e), message, kMsgExpecting, "=");
    bool lot = false;
    uint8_t distribution = 0;
    char digits[12];
    const std::string keyword = text.substr(0, eq);
    const char* rest = ParseToleranceKeyword(keyword.c_str(), &lot, nullptr, &distribution, digits);
    if (!lot) return ReportInScope(tables, WrittenScope(e), message, 19891);
    if (*rest) return ReportInScope(tables, WrittenScope(e), message, kMsgExtraText, rest);
    std::string value = Trim(text.substr(eq + 1));
    if (size_t blank = value.find(' '); blank != std::string::npos)
        return ReportInScope(tables, WrittenScope(e), message, kMsgExtraText, Trim(value.substr(blank)).c_str());
    std::string nominalText;
    if (int r = SubstituteDefines(tables, nominalText, e.scope, e.RawValue(), false)) return r;
    int code = 0;
    const double nominal = EvalNumberOrExpression(nominalText.c_str(), &code);
    if (code && !value.empty() && value.back() == '%') return ReportInScope(tables, WrittenScope(e), message, 19892);
    if (int r = SetModelTolerance(e.Detail().tolerance, code ? 0.0 : nominal, value.c_str(), true, digits, distribution)) {
        const std::string file = ScopeFileName(tables, WrittenScope(e));
        ReportMessage("dMMME", tables.services->ReportOwner(), "File:", file.c_str(), "Define:",
                      e.DisplayName().c_str(), "Lot #:", digits, r, "Lot");
        return kMsgReported;
    }
    return 0;
}

}  // namespace

const std::vector<std::string>& DefineEntry::Args() const {
    static const std::vector<std::string> none;
    return detail ? detail->args : none;
}

void DefineEntry::ReplaceValue(std::string text) {
    if (text == value) return;
    if (!detail || !detail->keepsRawValue) {
        Detail().rawValue = std::move(value);
        detail->keepsRawValue = true;
    }
    value = std::move(text);
}

const std::string& DefineEntry::ToleranceText() const {
    static const std::string none;
    return detail ? detail->toleranceText : none;
}

const ModelTolerance& DefineEntry::Tolerance() const {
    static const ModelTolerance none;
    return detail ? detail->tolerance : none;
}

bool DefineTable::Empty() const {
    if (filledRow_ >= 0 && filledRow_ < static_cast<int>(rows.size()) && !rows[filledRow_].empty()) return false;
    if (foundEmpty_) return true;  // rows added since are empty
    for (size_t r = 0; r < rows.size(); ++r)
        if (!rows[r].empty()) {
            filledRow_ = static_cast<int>(r);
            return false;
        }
    foundEmpty_ = true;
    return true;
}

void DefineTable::EnsureRows(int row) {
    if (row >= static_cast<int>(rows.size())) rows.resize(row + 1);
}

const std::vector<uint32_t>* DefineTable::EntriesNamed(int row, const std::string& name) const {
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    if (static_cast<int>(names.size()) <= row) names.resize(static_cast<size_t>(row) + 1);
    RowNames& index = names[row];
    const std::vector<DefineEntry>& entries = rows[row];
    if (index.data != entries.data() || index.size > entries.size()) {
        index.at.clear();
        index.size = 0;
    }
    for (; index.size < entries.size(); ++index.size)
        index.at[entries[index.size].name].push_back(static_cast<uint32_t>(index.size));
    index.data = entries.data();
    const auto found = index.at.find(name);
    return found == index.at.end() ? nullptr : &found->second;
}

namespace {
// strncasecmp's folding: ASCII letters only.
unsigned char FoldCase(char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }
uint64_t ChildKey(int node, char c) { return static_cast<uint64_t>(node) << 8 | FoldCase(c); }
}  // namespace

// A character tree of the filed names: each node the first scope whose name runs through
// it, its children by (node, character).
struct ScopePrefixIndex::Tree {
    std::vector<int> first;
    std::unordered_map<uint64_t, int> children;
    size_t filed = 0;

    void File(const std::string& name, int scope) {
        // Scopes are filed in index order: a node keeps the scope that made it.
        if (first.empty()) first.push_back(scope);
        int node = 0;
        for (char c : name) {
            const auto [at, added] = children.try_emplace(ChildKey(node, c), static_cast<int>(first.size()));
            if (added) first.push_back(scope);
            node = at->second;
        }
    }
};

ScopePrefixIndex::ScopePrefixIndex() = default;
ScopePrefixIndex::~ScopePrefixIndex() = default;

void ScopePrefixIndex::Clear() { tree_.reset(); }

int ScopePrefixIndex::FirstWithPrefix(const std::vector<ScopeEntry>& scopes, const char* prefix, size_t length) {
    if (!tree_ || tree_->filed > scopes.size()) tree_ = std::make_unique<Tree>();
    Tree& t = *tree_;
    for (; t.filed + 1 < scopes.size(); ++t.filed) t.File(scopes[t.filed].scopeName, static_cast<int>(t.filed));
    if (!t.first.empty()) {
        int node = 0;
        size_t i = 0;
        for (; i < length; ++i) {
            const auto at = t.children.find(ChildKey(node, prefix[i]));
            if (at == t.children.end()) break;
            node = at->second;
        }
        if (i == length) return t.first[node];
    }
    if (scopes.empty()) return -1;
    const std::string& newest = scopes.back().scopeName;
    if (newest.size() >= length && strncasecmp(newest.c_str(), prefix, length) == 0)
        return static_cast<int>(scopes.size() - 1);
    return -1;
}

void SetExpressionSeparators(bool on) { slashSeparates = on; }

void GrowScopeTable(NetlistCircuitTables& tables, int lastIndex) {
    if (lastIndex >= static_cast<int>(tables.scopes.size())) tables.scopes.resize(lastIndex + 1);
    tables.defines.EnsureRows(lastIndex);
}

void AddOwnerParam(NetlistCircuitTables& tables, int scope, const std::string& name) {
    ScopeEntry& entry = tables.scopes[static_cast<size_t>(scope)];
    if (entry.IsOwnerParam(name)) return;
    const auto step = tables.ownerParamSteps.find({entry.ownerParams, name});
    if (step != tables.ownerParamSteps.end()) {
        entry.ownerParams = step->second;
        return;
    }
    std::vector<std::string> list = entry.ownerParams ? *entry.ownerParams : std::vector<std::string>();
    list.insert(std::lower_bound(list.begin(), list.end(), name), name);
    const std::vector<std::string>* made = &*tables.ownerParamLists.insert(std::move(list)).first;
    const std::string& kept = *std::lower_bound(made->begin(), made->end(), name);
    tables.ownerParamSteps.emplace(std::pair{entry.ownerParams, std::string_view(kept)}, made);
    entry.ownerParams = made;
}

// The user's own copy, seeded from the program folder's file.
std::string GetGlobalIncludePath() { return UserFilePath("OMBR.INC"); }

void InitGlobalScope(NetlistCircuitTables& tables) {
    GrowScopeTable(tables, 1);
    tables.scopePrefixes.Clear();
    ScopeEntry& global = tables.scopes[0];
    global.kind = kScopeText;
    global.filePath = GetGlobalIncludePath();
    global.scopeName = "'OMBRINC'";
    global.title.clear();
    global.document = nullptr;
    ScopeEntry& circuit = tables.scopes[1];
    circuit.kind = tables.services->IsSchematic() ? kScopeSchematic : kScopeText;
    circuit.filePath = tables.services->Title();
    const std::string name = GetFileNameAndExtension(circuit.filePath);
    circuit.title = name.substr(0, name.find('.'));
    circuit.scopeName.clear();
}

bool IsTopLevelScope(const NetlistCircuitTables& tables, int scope) {
    return scope == 1 || scope < 0 || scope >= static_cast<int>(tables.scopes.size());
}

std::string MakeScopedName(const NetlistCircuitTables& tables, const std::string& name, int scope) {
    // Written once, in upper case as it goes: every node of every card asks. The scopes'
    // names are upper case already (their calls' part names were raised as they were made).
    static const std::string kIncludeScope = "'OMBRINC'";
    const std::string* prefix = nullptr;
    if (scope == 0) prefix = &kIncludeScope;
    else if (!IsTopLevelScope(tables, scope)) prefix = &tables.scopes[scope].scopeName;
    // ToUpperMap's mapping (ASCII letters alone), in a form the compiler does many bytes
    // at once: the prefixes of deep nests are long.
    const auto upper = [](char* to, const std::string& from) {
        const size_t n = from.size();
        const char* in = from.data();
        for (size_t i = 0; i < n; ++i) {
            const auto ch = static_cast<unsigned char>(in[i]);
            to[i] = static_cast<char>(ch - (static_cast<unsigned char>(ch - 'a') < 26 ? 32 : 0));
        }
        return to + n;
    };
    std::string out;
    out.resize((prefix ? prefix->size() + 1 : 0) + name.size());
    char* at = out.data();
    if (prefix) {
        std::memcpy(at, prefix->data(), prefix->size());
        at += prefix->size();
        *at++ = '.';
    }
    upper(at, name);
    return out;
}

int CheckDefineName(const std::string& name, bool functionLike) {
    const std::string upper = Upper(name);
    if (upper != "PI" && IsReservedName(upper, functionLike)) {
        SetPendingMessageText(upper.c_str());
        return 10889;
    }
    if (IsIllegalIdentifier(upper)) {
        SetPendingMessageText(upper.c_str());
        return 10886;
    }
    return 0;
}

int AddDefine(NetlistCircuitTables& tables, const std::string& rawName, const char* args, const std::string& value,
              int row, StatementOrigin origin, int originKind, int braceMode, const std::string& toleranceText) {
    const std::string name = Upper(rawName);
    const bool global = braceMode && row == 1;
    const int written = row;
    if (global) row = 0;
    DefineEntry e;
    e.name = name;
    e.value = value;
    if (tables.services->RunInProgress()) {
        std::string current;
        if (tables.services->RunCaseDefineValue(name, row, &current)) e.ReplaceValue(std::move(current));
    }
    const bool functionLike = args != nullptr;
    if (!((originKind == 4 || originKind == 5) && braceMode == 0)) {
        if (int r = CheckDefineName(name, functionLike)) return ReportInScope(tables, written, name, r, name.c_str());
    }
    tables.defines.EnsureRows(row);
    auto& entries = tables.defines.rows[row];
    if (!(braceMode && (originKind == 4 || originKind == 5)) && FindDefineIndex(tables.defines, row, name) >= 0) {
        if (!tables.services->PreparingQuietly()) ReportInScope(tables, written, name, 10885, name.c_str());
        return kMsgReported;
    }
    e.scope = row;
    e.globalFunction = global;
    e.origin = origin;
    e.originKind = originKind;
    e.braceMode = braceMode;
    if (!toleranceText.empty()) e.Detail().toleranceText = toleranceText;
    e.functionLike = functionLike;
    if (functionLike) {
        std::vector<std::string> list = SplitArguments(Upper(args));
        if (list.size() == 1 && list[0].empty()) list.clear();
        for (const std::string& a : list)
            if (int r = CheckDefineName(a, false)) return ReportInScope(tables, written, name, r, a.c_str());
        e.emptyCall = list.empty();
        e.Detail().args = std::move(list);
        e.Detail().displayName = name + "(" + Upper(args) + ")";
    }
    e.ReplaceValue(Collapse(e.value));
    entries.push_back(std::move(e));
    tables.defines.NoteEntryAdded(row);
    return 0;
}

int ParseDefineStatement(NetlistCircuitTables& tables, const char* cText, int scope, StatementOrigin origin,
                         int originKind, int keyword) {
    const std::string text = cText ? cText : "";
    const std::string kw = RowKeyword(keyword);
    if (strncasecmp(text.c_str(), kw.c_str(), kw.size()) != 0) return 0;
    if (text.size() > kw.size() && !HasClass(text[kw.size()], kCcWhite) && text[kw.size()] != '{') return 0;
    size_t p = SkipDefineBlanks(text, kw.size(), originKind);
    std::string tolerance;
    if (p < text.size() && text[p] == '{') {
        const size_t close = text.find('}', p);
        if (close == std::string::npos) return ReportInScope(tables, scope, text, 10890);
        tolerance = Upper(text.substr(p + 1, close - p - 1));
        p = SkipDefineBlanks(text, close + 1, originKind);
    }
    if (p >= text.size()) return ReportInScope(tables, scope, text, 10882);
    if (!IsIdentStart(text[p])) return ReportInScope(tables, scope, text, 19893);
    size_t end = p;
    while (end < text.size() && IsIdentChar(text[end])) ++end;
    const std::string name = text.substr(p, end - p);
    std::string args;
    bool hasArgs = false;
    if (end < text.size() && text[end] == '(') {
        const size_t close = MatchingParen(text, end);
        if (close == std::string::npos) return ReportInScope(tables, scope, text, kMsgExpecting, ")");
        args = text.substr(end + 1, close - end - 1);
        hasArgs = true;
        end = close + 1;
    }
    p = SkipDefineBlanks(text, end, originKind);
    std::string value = Upper(text.substr(std::min(p, text.size())));
    if (NetlistTranslateMode && !value.empty() && value.back() == '\n') value.pop_back();
    if (!NetlistTranslateMode) value = Trim(value);
    return AddDefine(tables, name, hasArgs ? args.c_str() : nullptr, value, scope, origin, originKind,
                     keyword == kKeywordFunc ? 1 : 0, tolerance);
}

int ReadScopeDefineTolerances(NetlistCircuitTables& tables, int scope) {
    if (scope < 0 || scope >= static_cast<int>(tables.defines.rows.size())) return 0;
    auto& row = tables.defines.rows[scope];
    for (size_t i = 0; i < row.size(); ++i) {
        DefineEntry& e = row[i];
        if (e.ToleranceText().empty()) continue;
        const std::string message = ".define {" + e.ToleranceText() + "} " + e.DisplayName() + " " + e.RawValue();
        if (int r = ParseDefineTolerance(tables, e, message)) return r;
    }
    return 0;
}

int CompleteScopeDefines(NetlistCircuitTables& tables, int scope) {
    if (scope < 0 || scope >= static_cast<int>(tables.defines.rows.size())) return 0;
    for (const DefineEntry& e : tables.defines.rows[scope])
        if (int r = LoadLibraryParamsFor(tables, e.value + e.RawValue(), false)) return r;
    if (int r = ReadScopeDefineTolerances(tables, scope)) return r;
    if (Exporting(tables)) return 0;
    auto& row = tables.defines.rows[scope];
    for (size_t i = 0; i < row.size(); ++i) {
        DefineEntry& e = row[i];
        if (e.functionLike) continue;
        std::string out;
        Substitution s(tables, scope, &e);
        if (int r = s.Run(out, e.value, false)) return r;
        e.ReplaceValue(std::move(out));
    }
    return 0;
}

namespace {
// Whether the rows are as they were when the values were checked.
bool RowsAsChecked(const NetlistCircuitTables& tables, const CheckedDefineValues& checked) {
    const auto& rows = tables.defines.rows;
    if (rows.size() != checked.rowSizes.size()) return false;
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].size() != checked.rowSizes[r]) return false;
    return true;
}
}  // namespace

void EvaluateDefineValues(NetlistCircuitTables& tables, const CheckedDefineValues* checked) {
    const bool running = tables.services->RunInProgress();
    for (const auto& row : tables.defines.rows)
        for (const DefineEntry& e : row)
            if (LoadLibraryParamsFor(tables, e.value, false)) return;
    // The calls of a subcircuit give their defines the same few texts: each is evaluated
    // once. Nothing the evaluation reads changes in this walk, nor since the fault check.
    std::unordered_map<std::string, double> evaluated;
    const bool byEntry = checked && RowsAsChecked(tables, *checked);
    size_t k = 0;
    for (size_t r = 0; r < tables.defines.rows.size(); ++r) {
        for (DefineEntry& e : tables.defines.rows[r]) {
            const size_t entry = k++;
            if (running) {
                double v;
                if (tables.services->RunCaseDefineNumber(e.name, static_cast<int>(r), &v)) e.evaluated = v;
                continue;
            }
            if (e.functionLike) continue;
            if (byEntry && checked->known[entry]) {
                e.evaluated = checked->values[entry];
                continue;
            }
            std::string text;
            // A value is an expression: symbols of .PARAM count in it as inside braces.
            if (SubstituteDefines(tables, text, e.scope, e.value, true)) continue;
            if (const auto at = evaluated.find(text); at != evaluated.end()) {
                e.evaluated = at->second;
                continue;
            }
            if (checked)
                if (const auto at = checked->byText.find(text); at != checked->byText.end()) {
                    e.evaluated = at->second;
                    continue;
                }
            int code = 0;
            const unsigned long drawn = RandomValuesDrawn();
            e.evaluated = EvalNumberOrExpression(text.c_str(), &code);
            // RND draws anew each time; a failed text reports each time.
            if (code == 0 && RandomValuesDrawn() == drawn) evaluated.emplace(std::move(text), e.evaluated);
        }
    }
}

int CheckDefineValueFaults(NetlistCircuitTables& tables, CheckedDefineValues* checked) {
    // Many statements give the same text: one that evaluated cleanly and drew no random
    // number is not read again.
    CheckedDefineValues local;
    CheckedDefineValues& found = checked ? *checked : local;
    found = CheckedDefineValues{};
    for (const auto& row : tables.defines.rows) {
        found.rowSizes.push_back(row.size());
        for (const DefineEntry& e : row) {
            found.values.push_back(0.0);
            found.known.push_back(false);
            if (e.functionLike || e.origin.line < 0) continue;
            std::string text;
            if (SubstituteDefines(tables, text, e.scope, e.value, true)) return kMsgReported;
            if (const auto at = found.byText.find(text); at != found.byText.end()) {
                found.values.back() = at->second;
                found.known.back() = true;
                continue;
            }
            int code = 0;
            const unsigned long drawn = RandomValuesDrawn();
            const double value = EvalNumberOrExpression(text.c_str(), &code);
            if (code == 0 && RandomValuesDrawn() == drawn) {
                found.values.back() = value;
                found.known.back() = true;
                found.byText.emplace(std::move(text), value);
                continue;
            }
            // Values that are not numbers (names, node texts) are the users' business.
            if (code != kMsgPending || PendingMessage.id != kMsgFloatingPoint) {
                if (code == kMsgPending) ClearPendingMessage();
                continue;
            }
            const std::string file = e.globalFunction ? tables.services->Title() : ScopeFileName(tables, e.scope), line = std::to_string(e.origin.line + 1);
            const std::string statement = e.DisplayName() + "=" + e.value;
            ReportMessage("dMMtE", tables.services->ReportOwner(), "File:", file.c_str(), "Line:", line.c_str(),
                          statement.c_str(), kMsgPending);
            return kMsgReported;
        }
    }
    return 0;
}

int SubstituteDefines(NetlistCircuitTables& tables, std::string& out, int scope, const std::string& text,
                      bool braces) {
    Substitution s(tables, scope, nullptr);
    return s.Run(out, text, braces);
}

bool MayHoldSymbols(const std::string& text) {
    const std::array<bool, 256>& separators = SeparatorChars();
    bool tokenStart = true;
    for (char c : text) {
        if (c == '{' || c == '}') return true;
        const bool separator = c == '/' || separators[static_cast<unsigned char>(c)];
        if (tokenStart && !separator && IsIdentStart(c)) return true;
        tokenStart = separator;
    }
    return false;
}

int FindDefineIndex(const DefineTable& table, int row, const std::string& name) {
    if (row < 0 || row >= static_cast<int>(table.rows.size())) return -1;
    const auto& entries = table.rows[row];
    for (size_t i = 0; i < entries.size(); ++i)
        if (strcasecmp(entries[i].name.c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

const DefineEntry* FindDefineByName(const NetlistCircuitTables& tables, const std::string& name) {
    // The scoped name is formed here, not kept in each entry: a deck of thousands of
    // subcircuit calls has an entry for each call's parameter, and few look-ups ask.
    for (const auto& row : tables.defines.rows)
        for (const DefineEntry& e : row)
            if (!e.functionLike &&
                strcasecmp(MakeScopedName(tables, e.name, e.globalFunction ? 1 : e.scope).c_str(), name.c_str()) == 0)
                return &e;
    return nullptr;
}

}  // namespace ob7
