#pragma once
// Symbols of a circuit: .DEFINE, .PARAM and .FUNC entries filed by scope, the scope table
// that names the scopes, and the substitution that replaces symbols in value texts.
// Scope 0 is the global include file, scope 1 the circuit, 2 and up each expanded
// macro, subcircuit or include file.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sim/devices/model_tolerance.h"

namespace ob7 {

struct NetlistCircuitTables;

// Where a statement was written: a text record of the circuit (origin kinds 1, 5, 6) or a
// line number (kinds 2 and 4); kind -1 is made by the program, kind 3 a binary library.
struct StatementOrigin {
    const void* record = nullptr;
    int line = -1;
};

enum ScopeKind : int { kScopeSchematic = 22, kScopeText = 49 };

// A file path that many scopes hold, each subcircuit call's the file of its definition:
// a copy shares the text, not a heap block for each of thousands of calls.
class SharedPath {
public:
    SharedPath() = default;
    SharedPath(const std::string& path) { *this = path; }
    SharedPath& operator=(const std::string& path) {
        text_ = path.empty() ? nullptr : std::make_shared<const std::string>(path);
        return *this;
    }
    const std::string& str() const {
        static const std::string empty;
        return text_ ? *text_ : empty;
    }
    operator const std::string&() const { return str(); }
    const char* c_str() const { return str().c_str(); }
    bool empty() const { return !text_; }
    bool operator==(const std::string& text) const { return str() == text; }

private:
    std::shared_ptr<const std::string> text_;
};

// The circuit's own scope: the symbols its text and schematic define.
constexpr int kMainScope = 1;

// Small fields side by side: a deck of thousands of subcircuit calls has a scope for each.
struct ScopeEntry {
    int16_t kind = kScopeText;
    bool libraryParamsLoaded = false;
    bool refreshed = false;
    int parentScope = -1;   // the scope of the part whose expansion opened this one
    SharedPath filePath;
    std::string title;      // file name without folder and extension
    std::string scopeName;  // "'OMBRINC'" for scope 0, empty for scope 1, else a part path
    // The macro parameters of the part that opened it (the node names of its call's
    // header, upper case); they stay unreplaced. Sorted, and one list for all scopes that
    // have the same (NetlistCircuitTables::ownerParamLists): a deck of thousands of calls
    // of a few subcircuits keeps a few. Null for none; AddOwnerParam adds one.
    const std::vector<std::string>* ownerParams = nullptr;
    bool IsOwnerParam(const std::string& name) const {
        return ownerParams && std::binary_search(ownerParams->begin(), ownerParams->end(), name);
    }
    void* document = nullptr;
};

// The first scope, in index order, whose name begins with a given text (letters compared
// without case): dotted symbols ("X2.R") ask it, and a scan of every scope made a deck of
// many calls using them cost the square of the calls. A scope is named when it is added
// and keeps its name, so all but the newest are filed as they come; the newest, whose name
// may still be unset, is compared directly.
class ScopePrefixIndex {
public:
    ScopePrefixIndex();
    ~ScopePrefixIndex();
    // -1 when no scope's name begins with the text.
    int FirstWithPrefix(const std::vector<ScopeEntry>& scopes, const char* prefix, size_t length);
    // The scope table was made again (or its first scopes renamed).
    void Clear();

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;  // made when first asked
};

// What few entries have: a function's arguments, a tolerance, a value as written that the
// entry's value no longer is.
struct DefineDetail {
    std::vector<std::string> args;
    std::string displayName;  // name and argument list as written; empty: the name
    std::string toleranceText;
    ModelTolerance tolerance;
    std::string rawValue;
    bool keepsRawValue = false;  // rawValue holds it (else the value is as written)
};

struct DefineEntry {
    std::string name;         // upper case
    std::string value;        // upper case, blanks collapsed; substituted once its scope is complete
    double evaluated = 0.0;
    StatementOrigin origin;
    // The small fields in one word: a subcircuit call's row holds one entry, and 104 bytes
    // take a heap block a size smaller than 112 would.
    int16_t scope = 0;            // scopes are 16-bit (the expansion stops at INT16_MAX)
    int8_t originKind = -1;
    int8_t braceMode = 0;         // 1: substituted only inside { }
    bool emptyCall : 1 = false;   // written with "()"
    bool functionLike : 1 = false;
    bool globalFunction : 1 = false;  // a .PARAM or .FUNC of the circuit, filed in row 0
    bool macroParam : 1 = false;
    bool used : 1 = false;
    // Apart: a deck of thousands of subcircuit calls adds an entry for each parameter of
    // each call, and those have none of it.
    std::unique_ptr<DefineDetail> detail;

    DefineEntry() = default;
    DefineEntry(DefineEntry&&) noexcept = default;
    DefineEntry& operator=(DefineEntry&&) noexcept = default;

    const std::vector<std::string>& Args() const;
    const std::string& DisplayName() const {
        return detail && !detail->displayName.empty() ? detail->displayName : name;
    }
    const std::string& ToleranceText() const;
    const ModelTolerance& Tolerance() const;
    // The value as written: kept apart only once the value differs from it.
    const std::string& RawValue() const { return detail && detail->keepsRawValue ? detail->rawValue : value; }
    // Sets the value, first keeping the one as written if the new one differs.
    void ReplaceValue(std::string text);
    DefineDetail& Detail() {
        if (!detail) detail = std::make_unique<DefineDetail>();
        return *detail;
    }
};

struct DefineTable {
    std::vector<std::vector<DefineEntry>> rows;
    bool bracesOnly = false;       // only symbols inside { } are substituted
    bool noLibraryParams = false;  // the .PARAM statements of libraries are not loaded

    bool Empty() const;  // no entry in any row
    // AddDefine, the one place that appends entries, notes each: Empty() then needs no walk
    // over the rows (one a subcircuit call) each time it is asked.
    void NoteEntryAdded(int row) {
        filledRow_ = row;
        foundEmpty_ = false;
    }
    void Clear() {
        rows.clear();
        names.clear();
        filledRow_ = -1;
        foundEmpty_ = false;
    }
    void EnsureRows(int row);
    // The indexes of a row's entries with exactly this name, in row order; null for none.
    const std::vector<uint32_t>* EntriesNamed(int row, const std::string& name) const;
    // Frees the name indexes: a row's is made again by its next look-up.
    void DropNameIndexes() {
        names.clear();
        names.shrink_to_fit();
    }

private:
    // Each row's entries by name. Rows only grow (or all are cleared): an index follows its
    // row's growth and is made again when the row's storage moved.
    struct RowNames {
        size_t size = 0;
        const DefineEntry* data = nullptr;
        std::unordered_map<std::string, std::vector<uint32_t>> at;
    };
    mutable std::vector<RowNames> names;
    // A row known to hold an entry, which it keeps until all are cleared; whether a walk
    // found every row empty with no entry added since.
    mutable int filledRow_ = -1;
    mutable bool foundEmpty_ = false;
};

// Keyword indexes of ParseDefineStatement.
enum DefineKeyword : int { kKeywordDefine = 3, kKeywordFunc = 14 };

// The global include file "OMBR.INC" of the program folder.
std::string GetGlobalIncludePath();
// Makes scope 0 (the global include file) and scope 1 (the circuit).
void InitGlobalScope(NetlistCircuitTables& tables);
// Adds a macro parameter to a scope's owner parameters.
void AddOwnerParam(NetlistCircuitTables& tables, int scope, const std::string& name);
// Grows the scope table (and the define rows) to lastIndex + 1 entries.
void GrowScopeTable(NetlistCircuitTables& tables, int lastIndex);

// "'OMBRINC'.NAME" for scope 0, NAME for scope 1 or below 0, "<scope name>.NAME" else;
// upper case.
std::string MakeScopedName(const NetlistCircuitTables& tables, const std::string& name, int scope);
// Whether a scope is the top level, where a name is its own scoped name (besides upper case).
bool IsTopLevelScope(const NetlistCircuitTables& tables, int scope);

// Parses ".DEFINE [{LOT=..}] NAME[(args)] value" (kKeywordDefine) or ".FUNC NAME(args)
// value" (kKeywordFunc) and files the entry. A text without the keyword adds nothing.
// 0 or 15055 (reported).
int ParseDefineStatement(NetlistCircuitTables& tables, const char* text, int scope, StatementOrigin origin,
                         int originKind, int keyword);
// Files one entry; `args` is the parenthesised argument text without its parentheses or
// null. 0 or 15055 (reported).
int AddDefine(NetlistCircuitTables& tables, const std::string& name, const char* args, const std::string& value,
              int row, StatementOrigin origin, int originKind, int braceMode, const std::string& toleranceText);
// 0, or 10889 (reserved; the name becomes the pending text) or 10886 (illegal character).
int CheckDefineName(const std::string& name, bool functionLike);

// After a scope is read: parses the tolerances of its defines and substitutes their
// values. 0 or 15055 (reported).
int CompleteScopeDefines(NetlistCircuitTables& tables, int scope);
// The tolerances alone ("{LOT=10%}") of a scope's defines, for the circuit's own scope,
// whose values are substituted where they are used. 0 or 15055 (reported).
int ReadScopeDefineTolerances(NetlistCircuitTables& tables, int scope);
// The values CheckDefineValueFaults found, for EvaluateDefineValues of the same compile: a
// value is read from its text once. Only values that evaluated cleanly and drew no random
// number are kept, and the entries' ones only while no row has grown since.
struct CheckedDefineValues {
    std::unordered_map<std::string, double> byText;  // substituted text -> value
    std::vector<size_t> rowSizes;                     // the rows' sizes when checked
    std::vector<double> values;                       // by entry, the rows in order
    std::vector<bool> known;
};
// Evaluates every entry that is not function-like into `evaluated`; `checked` (may be null)
// gives what the fault check of this compile found.
void EvaluateDefineValues(NetlistCircuitTables& tables, const CheckedDefineValues* checked = nullptr);
// A value whose evaluation is a floating-point fault (a division by zero) is reported at its
// own statement, with its file and line, rather than where a part uses it. 0 or 15055.
// `checked` (may be null) receives the values evaluated.
int CheckDefineValueFaults(NetlistCircuitTables& tables, CheckedDefineValues* checked = nullptr);

// Replaces the symbols of `text` in scope `scope` (upper-casing it first); `braces`
// treats the whole text as inside { }. 0 or 15055 (reported).
int SubstituteDefines(NetlistCircuitTables& tables, std::string& out, int scope, const std::string& text,
                      bool braces);
// Whether substitution could replace anything in the text in some scope: it has braces or
// a token that begins like a name ('/' counted as a separator either way). Without, the
// text means the same in every scope.
bool MayHoldSymbols(const std::string& text);

// Index of the entry of that name in the row (case-insensitive), or -1.
int FindDefineIndex(const DefineTable& table, int row, const std::string& name);
// The first entry of any row whose scoped name (MakeScopedName in the scope it was written
// for) equals the name (case-insensitive), skipping function-like entries; null when none.
const DefineEntry* FindDefineByName(const NetlistCircuitTables& tables, const std::string& name);

// Whether '/' separates define tokens (on by default; digital names may contain '/').
void SetExpressionSeparators(bool slashSeparates);

// Limits of one substitution.
inline constexpr int kMaxDefineSubstitutions = 10000;
inline constexpr size_t kMaxDefineExpansionLength = 256 * 1024;

}  // namespace ob7
