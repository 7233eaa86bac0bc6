#pragma once
// The netlist side of a circuit document: the parts that device cards make, their
// component definitions, the statement lines that dot commands keep, the analysis set-up
// that analysis statements describe, the node table and the two name tries, and the
// state of one netlist read (include stack and token list). The circuit document owns
// one and hands the reader its text page.

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "circuit/circuit_objects.h"
#include "foundation/tokenizer.h"
#include "libraries/component_def.h"
#include "netlist/circuit_tables.h"
#include "netlist/name_tries.h"
#include "netlist/netlist_line_source.h"
#include "netlist/netlist_part_list.h"
#include "netlist/netlist_text_page.h"
#include "netlist/node_name_store.h"
#include "netlist/pin_node_list.h"

namespace ob7 {

struct CircuitDocument;

// A component part made from a card (page -1) or an expanded subcircuit body.
// The small fields side by side: a deck makes thousands of parts. Scope numbers are 16-bit
// (the expansion stops at INT16_MAX scopes), and a deck reads far fewer include files.
struct NetlistPart {
    PartObject object;
    int16_t type = 0;            // component type code
    bool skipParamCheck = false; // calls made by the program skip the unused-parameter check
    bool fromSpiceCard = false;  // read as a plain device card: its VALUE may be a model name written first
    int scope = 1;
    int line = 0;                // logical-line start of the card (0-based)
    int16_t includeFile = -1;    // the include file the card was read from (NetlistCircuit::includeFiles); -1: its scope's own
    int16_t openedScope = -1;    // the scope a Subckt part's expansion opened
    PinNodeList pinNodes;        // node numbers, in the definition's pin order
};

// One curve of an analysis: what .PRINT and .PLOT statements make.
enum NetlistCurveBits : int { kCurveOutput = 0x20, kCurveLinearX = 0x40, kCurveLinearY = 0x80 };
struct NetlistCurveRow {
    std::string x, y, xRange, yRange;
    char group = 0;  // '1'..'9' plotted in that group; 'A'..'I' printed only; 0 none
    int options = 0;
    std::string formatX, formatY;
    int style = 0;
};

enum AnalysisKindCode : int { kTransient = 0, kAc = 1, kDc = 2 };
// Bits of the per-analysis flag words.
enum AnalysisFlagBits : int {
    kFlagOperatingPoint = 0x40, kFlagOperatingPointOnly = 0x80,
    kStepLinear = 0x1000, kStepLog = 0x2000, kStepList = 0x3000, kStepMask = 0x3000,
};
// The state variables a run starts from (bits 10 and 11 of the flag word).
enum StateVariablesMode : int {
    kStateVariablesZero = 0, kStateVariablesRead = 1, kStateVariablesLeave = 2, kStateVariablesAuto = 3,
};
inline int StateVariablesOf(int flags) { return (flags >> 10) & 3; }

// The limit texts of the three analyses, as the limits dialogs edit them.
struct NetlistAnalysisSetup {
    struct Transient {
        std::string timeRange, maxTimeStep, numberOfPoints, temperature;
    } transient;
    struct Ac {
        std::string frequencyRange, numberOfPoints, temperature, noiseInput, noiseOutput;
    } ac;
    struct Dc {
        std::string name1, range1, name2, range2, numberOfPoints, temperature;
        int method1 = 0, method2 = 0;  // kStepLinear, kStepLog, kStepList; 0 none
    } dc;
    int flags[3] = {};
    bool temperatureList[3] = {};
    std::vector<NetlistCurveRow> rows[3];
    void ClearLimits();
};

// A statement that a dot command of a SPICE text keeps for a later pass.
struct StatementLine {
    std::string text;
    int line = 0;
    int scope = 1;
    int page = -1;
};

struct NodeEntry {
    KeptName name;  // scoped, kept in its table's names
    int number = 0;
    int16_t scope = 1;
    int16_t kind = -1;  // -1 unknown, 0 analog, 1 digital
};

struct NetlistNodeTable {
    std::vector<NodeEntry> entries;
    NodeNameStore names;  // the entries' names
    int highest = 0;
    // Names -> entries. Once a compile is done the trie may be let go (DropTrie): the few
    // look-ups after it walk the entries, and more of them build it again.
    mutable NameTrie trie;
    mutable bool trieDropped = false;
    mutable int walkedLookups = 0;
    // The trie node at the end of the scope prefix ("XTOP.X1.", up to the last dot) the
    // last name began with: the names of a subcircuit's body walk their prefix once.
    mutable std::string triePrefix;
    mutable int triePrefixNode = -1;
    // Names the trie cannot hold: a character outside its set, or a name so long that its
    // trie path would cost one node per character.
    std::unordered_map<std::string, int> otherNames;
    std::vector<std::pair<int, int>> ties;  // node numbers that are one node (first, second)
    // The nodes the last compile made inside devices, named after their parts (scoped
    // name -> number): found by name like the circuit's own, but not among them.
    std::unordered_map<std::string, int> internal;
    bool hasGround = false;
    // Names a .GLOBAL statement made global: every subcircuit's use of one is the
    // top level's node, as a "$G_" name is (upper case).
    std::unordered_set<std::string> declaredGlobals;
    void Clear();
    void DropTrie();
    // The trie again, when it was let go.
    void RestoreTrie() const;
};

// Names that few records have: one pointer while there are none (a deck of thousands of
// subcircuit calls keeps a scope record for each, and only a body that nests definitions
// names them).
class FewNames {
public:
    FewNames() = default;
    FewNames(const FewNames& o) { *this = o; }
    FewNames(FewNames&&) noexcept = default;
    FewNames& operator=(const FewNames& o) {
        if (this != &o) names_ = o.names_ ? std::make_unique<std::vector<std::string>>(*o.names_) : nullptr;
        return *this;
    }
    FewNames& operator=(FewNames&&) noexcept = default;
    const std::string* begin() const { return names_ ? names_->data() : nullptr; }
    const std::string* end() const { return names_ ? names_->data() + names_->size() : nullptr; }
    size_t size() const { return names_ ? names_->size() : 0; }
    void push_back(std::string name) {
        if (!names_) names_ = std::make_unique<std::vector<std::string>>();
        names_->push_back(std::move(name));
    }

private:
    std::unique_ptr<std::vector<std::string>> names_;
};

// Where a subcircuit call's definition was found, kept with its scope.
struct SubcktScopeInfo {
    int ownerPart = -1;
    int startLine = 0;
    int level = 0;
    bool positioned = false;
    OptionalName subcktName;  // one word: a deck of thousands of calls has a row for each
    size_t start = 0, end = 0;  // byte range of the definition in its text
    FewNames nestedNames;
};

// The lines of a subcircuit body after its header as one read met them, replayed by the
// later calls that read the same range: each logical line with the reader's place after
// it and its fields.
struct SubcktBodyLine {
    std::string text;
    std::vector<std::string> fields;  // none when the line was not split
    size_t pos = 0, logicalPosition = 0;
    int line = 0, logicalStart = 0;
};
struct SubcktBodyLines {
    std::string source;  // the text the lines were read from, header excluded
    size_t begin = 0;    // where that text lies
    int firstLine = 0;
    std::vector<SubcktBodyLine> lines;
};

struct InitialConditionStatement {
    int scope = 1;
    std::string text;
};
struct NetlistInitialCondition {
    char letter = 'V';
    double value = 0;
    int digitalState = 0;
    int inductorPart = -1;
    int node1 = 0, node2 = 0;
    int kind = 1;  // 1 .IC, 2 .NODESET
};
struct TrEntry {
    double time = 0, maxStep = 0;
};

// The ".TF" request and the ".SENS" outputs.
struct TransferRequest {
    std::string inputSource;            // at most 50 characters
    std::vector<std::string> outputs;   // newest first
};

// Targets of the .OPTIONS statements: the caller maps a name to a typed value.
struct OptionTarget {
    int type = 0;  // 1 integer, 2 double, 3 boolean
    double* real = nullptr;
    int32_t* integer = nullptr;
};
class OptionTargets {
public:
    virtual ~OptionTargets() = default;
    // The global option of that upper-case name; false when there is none.
    virtual bool Find(const std::string& name, OptionTarget* target) = 0;
    int32_t method = 0;            // 0 Gear, 1 trapezoidal
    double maxTimeStep = 0;        // 0: none
    int32_t numberDigits = -1;
};

struct NetlistCircuit {
    NetlistCircuit(NetlistCircuitServices& services, NetlistTextPage& page);

    NetlistTextPage* page;
    NetlistCircuitTables tables;
    StablePartList<NetlistPart> parts;
    std::vector<std::string> includeFiles;  // the files parts were read from, each once
    std::deque<ComponentDef> defs;  // the definitions made for cards
    std::unordered_map<int, ComponentDef*> sharedDefs;  // by type: the one definition cards share
    // By their pin names: the definitions subcircuit cards share (CallComponentDef).
    std::unordered_map<std::string, ComponentDef*> callDefs;
    std::vector<StatementLine> statements;
    NetlistAnalysisSetup analysis;
    int analysisKind = -1;          // the analysis being prepared, -1 none
    bool runRecompile = false;
    bool polarityFlag = false;
    bool exporting = false;
    bool schematic = false;         // parts drawn in a schematic, not read from cards
    std::array<std::string, 10> sensOutputs;
    TransferRequest transfer;
    NetlistNodeTable nodes;
    NameTrie partTrie;
    std::vector<SubcktScopeInfo> scopeInfo;  // one per scope table row
    // The scopes whose definition range is known, by subcircuit name (first found first).
    std::unordered_map<std::string, std::vector<int>> positionedScopes;
    // The body lines read by the first later call of each positioned scope, by that scope.
    std::unordered_map<int, SubcktBodyLines> subcktBodies;
    // The schematics that macro parts of the compile opened: their parts' definitions
    // stay in use while the compiled circuit lives.
    std::vector<std::shared_ptr<CircuitDocument>> macroDocuments;
    std::vector<InitialConditionStatement> icStatements;
    std::vector<NetlistInitialCondition> initialConditions;
    bool nodeSetsPresent = false, initialConditionsPresent = false;
    std::vector<TrEntry> trTable;
    bool useInitialConditions = false;
    bool loadOperatingPoint = false;
    int analogNodeCount = 0, digitalNodeCount = 0;
    // A schematic's drawn nodes: by the drawing's node number, the node-table entry that
    // follows the node through ties and renumbering (index 0 unused).
    std::vector<int> drawnNodeEntries;
    // The drawn parts' pin nodes as their drawing numbered them, by part index: the board
    // netlists name nets by them. A card has none.
    std::unordered_map<int, std::vector<int32_t>> drawnPinNodes;
    // The digital numbers of the constant nodes "$D_HI", "$D_LO" and "$D_X"; 0 when unused.
    int digitalHighNode = 0, digitalLowNode = 0, digitalUnknownNode = 0;

    // The state of one netlist read.
    IncludeStack includes;
    CStrArray tokens{};
    int currentPart = -1;  // the part the line being read creates
    bool tranSeen = false, opSeen = false;
    int curveRowsMade[3] = {};
    int printStatements = 0;
    int defCounter = 1;
    int currentScope = 1;
    // Shows a progress text in the status bar while a long text is read; called with an
    // empty text at the end of the read to put the saved prompt back. May be empty.
    std::function<void(const std::string&)> statusPrompt;
    // A warning the compile leaves for the status bar once it has ended (a batch logs it).
    std::string compileNote;
    // Where the current compile error lies.
    std::string errorFile;
    int errorLine = -1;
    size_t errorPosition = std::string::npos;

    ~NetlistCircuit();
    NetlistCircuit(const NetlistCircuit&) = delete;
    NetlistCircuit& operator=(const NetlistCircuit&) = delete;

    std::string Token(int i) const { return tokens.Field(i); }
};

// What ClearCompiledCircuit frees of the last read and compile, bit by bit. The table
// bits are those of NetlistCircuitTables::Clear.
enum CompileClearFlags : int {
    // What only the compile needs: the node ties, the part-name trie, the .IC and
    // .NODESET statements, the library lists, the reader's error place.
    kClearRunTimeLists = kClearLibraries,
    kClearDefineScopes = kClearDefines,
    // The initial conditions and .TR table, the scope table, the node table.
    kClearNodeTable = 0x04,
    // The parts with their definitions and statement lines (all were made by the read).
    kClearExpandedParts = 0x18,
    // The macro schematics the expansion opened.
    kClearOpenedDocuments = 0x20,
    kClearModelStatements = kClearModels,
    kClearWholeCompile = 0x7F,
};
void ClearCompiledCircuit(NetlistCircuit& c, int flags);

// The index of a file in c.includeFiles, adding it when it is new.
int IncludeFileIndex(NetlistCircuit& c, const std::string& path);
// The include file a part was read from; empty when it is its scope's own.
const std::string& PartIncludeFile(const NetlistCircuit& c, const NetlistPart& part);

// A drawn part's pin nodes as its drawing numbered them; empty for a card.
const std::vector<int32_t>& DrawnPinNodes(const NetlistCircuit& c, int part);

// The value of a part's attribute by id, empty when absent.
std::string PartAttr(const NetlistPart& part, int id);
// The same text in place (empty when the part has no such attribute), for readers that
// only look at it.
const std::string& PartAttrText(const NetlistPart& part, int id);
std::string PartAttrByName(NetlistPart& part, const std::string& name);
// A part's attribute text with the defines substituted in the part's scope (upper case);
// empty for an empty attribute. *error receives 0, or the substitution's code (reported).
std::string GetPartTextExpanded(NetlistCircuitTables& tables, const NetlistPart& part, int id, int* error);
// The same with the circuit's own tables.
std::string GetPartText(NetlistCircuit& c, const NetlistPart& part, int id, int* error);
// The PART text upper-cased; empty when the part has none.
std::string GetPartNameUpper(const NetlistPart& part);
// The PART text scoped by MakeScopedName in the part's scope; empty when there is none.
std::string GetScopedPartName(const NetlistCircuitTables& tables, const NetlistPart& part);

}  // namespace ob7
