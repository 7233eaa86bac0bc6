#pragma once
// .MODEL statements of a circuit: the parsed header (name, AKO base, type, LEVEL) and the
// parameter text, kept in the circuit's list, and the look-ups by scope and library.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "circuit/circuit_objects.h"
#include "netlist/define_table.h"

namespace ob7 {

struct ModelParams;

enum ModelOriginKind : uint32_t {
    kOriginPartText = 1,     // a statement line of a part or macro text
    kOriginCircuitText = 2,  // a line of the circuit's own text
    kOriginBinaryLibrary = 3,
    kOriginTextFile = 4,     // a line of an include file or text library
    kOriginPartTextLines = 5,
};

// Statements read from text lines (kinds 2, 4, 5) keep their ';' comments, '*' comment
// lines and '+' continuation marks.
inline bool StatementKeepsComments(uint32_t kind) { return kind == 2 || kind == 4 || kind == 5; }
// Skips blanks from `p`; with `comments` also ';' comments, '*' comment lines and '+'
// continuation marks.
size_t SkipStatementBlanks(const std::string& s, size_t p, bool comments);

// A deck of many subcircuit calls keeps one for each call of a definition with a .MODEL
// line: the texts few statements carry hold a pointer while they are empty.
struct ModelStatement {
    std::string name;           // upper case
    int16_t modelType = 0;
    int16_t effectiveType = 0;  // NMOS/PMOS: the row chosen by LEVEL; 0 otherwise
    int16_t scope = 1;
    bool resolving = false;     // set while resolved: AKO cycles
    bool written = false;
    std::string paramText;      // after the type, without the list's parentheses
    OptionalName instanceText;  // set by the netlist export
    StatementOrigin origin;
    std::string sourceName;     // file or window title it came from
    uint32_t originKind = kOriginCircuitText;
    int akoIndex = -1;
    OptionalName akoName;       // empty: no AKO base
    ModelParams* akoValues = nullptr;
    std::vector<uint8_t> given; // one per parameter of the type, set by the parameter parse
    OptionalName memo;          // memo of a library model
    bool included = false;
};

// Parses one ".MODEL name [AKO:base] TYPE [(]params[)]" statement and appends it. A text
// that is not a .MODEL statement adds nothing. 0 or 15055 (reported; list unchanged).
int AddModelStatement(NetlistCircuitTables& tables, const char* text, int scope, StatementOrigin origin,
                      uint32_t originKind, bool included, const std::string& sourceName);

struct ModelHeader {
    std::string name, ako, type;  // each at most 89 characters
};
// Splits the text after the keyword; returns the position of the parameter text.
const char* SplitModelHeader(const char* text, ModelHeader& header);

// The effective type of an NMOS/PMOS statement: LEVEL 4, 5, 8 choose their rows.
int ParseModelLevel(const char* paramText, int modelType);

// The first statement of each model type, scope and name, for reading a deck and building
// its devices, where hundreds of subcircuit calls add statements and hundreds of parts
// look up models among them. It is used
// only while active (statements are not renamed or moved between scopes then); it takes
// in statements appended since its last use and starts again when the list shrank.
struct ModelStatementIndex {
    bool active = false;
    size_t indexed = 0;
    std::unordered_map<std::string, int> first;
};

// Keeps a table's model index active for a block's lifetime (an inner block leaves it to
// the outer one).
class ActiveModelIndex {
public:
    explicit ActiveModelIndex(ModelStatementIndex& index) : index_(index), outer_(index.active) {
        index_.active = true;
    }
    ~ActiveModelIndex() {
        if (outer_) return;
        index_.active = false;
        index_.first.clear();
        index_.indexed = 0;
    }
    ActiveModelIndex(const ActiveModelIndex&) = delete;
    ActiveModelIndex& operator=(const ActiveModelIndex&) = delete;

private:
    ModelStatementIndex& index_;
    bool outer_;
};

// The statement of that kind and name in the scope or its parents, or -1.
int FindModelInScope(const NetlistCircuitTables& tables, int kind, int scope, const std::string& name);
// A statement of that name visible from the scope whose type is none of the kinds (NMOS
// and PMOS levels count as one): the part names a model of another kind. -1 when none.
int FindModelOfOtherKind(const NetlistCircuitTables& tables, std::initializer_list<int> kinds, int scope,
                         const std::string& name);
// FindModelInScope, then the libraries (which add the statement they find); PNP and LPNP
// find each other's statements in the circuit. *error receives a library error.
int FindModelStatement(NetlistCircuitTables& tables, int kind, int scope, const std::string& name, int* error);

// Attribute ids of the model names of a part.
enum PartModelAttribute : int { kAttrModel = 3, kAttrTimingModel = 6, kAttrIoModel = 7 };

// The model statement of a part: `attributeText` (the part's attribute `attributeId`) is
// substituted in the part's scope and looked up as a model of `partModelType` (the I/O
// model attribute looks for UIO). Not found: reported against the part, -1.
int LookUpPartModel(NetlistCircuitTables& tables, const void* part, int scope, int partModelType, int attributeId,
                    const std::string& attributeText);

// The given flag of a parameter in the statement behind the values; 0 without one.
bool IsModelParamGiven(const NetlistCircuitTables& tables, const ModelParams& values, int param);

}  // namespace ob7
