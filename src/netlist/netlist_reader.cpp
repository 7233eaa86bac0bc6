/*
 * Turns the text of a SPICE netlist into a compiled circuit record: logical lines come from a
 * stack of open sources, are split into tokens and go by their first character to the device cards
 * or the dot commands. The steps share one NetlistCircuit and hand back an int code, where 0 lets
 * the next step run. A whole read clears the old circuit, takes the global include into scope 0,
 * reads the circuit's text into scope 1, expands the subcircuit calls and renumbers the nodes. The
 * order matters: polarities need the libraries to be named first, and renumbering needs the parts
 * the calls bring in. The rest looks up nodes and parts by name and clears or shrinks the tables
 * between reads.
 */
#include "netlist/netlist_reader.h"
#include "netlist/mixed_signal_interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "libraries/attribute_ids.h"
#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "netlist/define_table.h"
#include "netlist/library_index.h"
#include "netlist/model_statements.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

// ---- circuit record -------------------------------------------------------------------

NetlistCircuit::NetlistCircuit(NetlistCircuitServices& services, NetlistTextPage& textPage)
    : page(&textPage), tables(services) {
    InitGlobalScope(tables);
    // scopeInfo runs parallel to tables.scopes and is indexed by the same scope number, so it
    // takes its size after the global scope is made.
    scopeInfo.resize(tables.scopes.size());
}

NetlistCircuit::~NetlistCircuit() { tokens.Free(); }

// Resets the limits of the analyses but carries the two DC methods over; a caller that wants a
// method reset too has to do it itself, as ReadSpiceNetlist does with method2.
void NetlistAnalysisSetup::ClearLimits() {
    transient = {};
    ac = {};
    const int m1 = dc.method1, m2 = dc.method2;
    dc = {};
    dc.method1 = m1;
    dc.method2 = m2;
}

// Everything that holds an entry index or a trie node goes together with the entries.
// triePrefixNode points into the trie, so it has to become -1 when the trie is emptied, or the
// next scoped name would start from a node that is gone.
void NetlistNodeTable::Clear() {
    entries.clear();
    names.Clear();
    highest = 0;
    trie.Clear();
    triePrefixNode = -1;
    trieDropped = false;
    walkedLookups = 0;
    otherNames.clear();
    ties.clear();
    internal.clear();
    hasGround = false;
    declaredGlobals.clear();
}

namespace {

// The component definitions the read made for the circuit's cards live as long as its
// parts.
void RemoveTemporaryComponents(NetlistCircuit& c) {
    // callDefs holds bare pointers to definitions, so it is emptied along with the list and no
    // later card can be given a definition that was destroyed.
    c.defs.clear();
    c.sharedDefs.clear();
    c.callDefs.clear();
}

}  // namespace

// Each flag clears its own group of tables, and groups can be combined. The tables object gets
// just the three flags it handles itself; the node, part and document groups are done here.
void ClearCompiledCircuit(NetlistCircuit& c, int flags) {
    c.tables.Clear(flags & (kClearRunTimeLists | kClearDefineScopes | kClearModelStatements));
    if (flags & kClearRunTimeLists) {
        c.nodes.ties.clear();
        c.partTrie.Clear();
        c.icStatements.clear();
        c.errorFile.clear();
        c.errorLine = -1;
        c.errorPosition = std::string::npos;
    }
    if (flags & kClearNodeTable) {
        c.initialConditions.clear();
        c.nodeSetsPresent = c.initialConditionsPresent = false;
        c.trTable.clear();
        c.useInitialConditions = c.loadOperatingPoint = false;
        c.tables.scopes.clear();
        c.tables.ownerParamSteps.clear();
        c.tables.ownerParamLists.clear();
        InitGlobalScope(c.tables);
        // The scopes were just rebuilt from nothing, so the parallel scopeInfo is rebuilt to the
        // same length with blank rows.
        c.scopeInfo.assign(c.tables.scopes.size(), {});
        c.positionedScopes.clear();
        c.nodes.Clear();
        c.drawnNodeEntries.clear();
        c.analogNodeCount = c.digitalNodeCount = 0;
        c.digitalHighNode = c.digitalLowNode = c.digitalUnknownNode = 0;
    }
    if (flags & kClearExpandedParts) {
        // The parts go before the definitions, since each part's object keeps a pointer to its
        // definition.
        c.parts.clear();
        c.drawnPinNodes.clear();
        c.includeFiles.clear();
        RemoveTemporaryComponents(c);
        c.statements.clear();
    }
    if (flags & kClearOpenedDocuments) {
        // The scopes let go of their documents before macroDocuments is emptied, so that no scope
        // is left pointing at a closed one.
        for (ScopeEntry& scope : c.tables.scopes) scope.document = nullptr;
        c.macroDocuments.clear();
    }
}

// Gives the index that parts store in includeFile, adding the path when it is new. Entries are
// appended and stay in place until the parts themselves are cleared, so a stored index keeps its
// meaning.
int IncludeFileIndex(NetlistCircuit& c, const std::string& path) {
    // Parts come file by file: the newest entry is nearly always the one.
    for (size_t i = c.includeFiles.size(); i-- > 0;)
        if (c.includeFiles[i] == path) return static_cast<int>(i);
    c.includeFiles.push_back(path);
    return static_cast<int>(c.includeFiles.size()) - 1;
}

// The reference is to the circuit's own list or to a shared empty string. A later IncludeFileIndex
// call may grow the list and move its strings, so copy the text if it has to outlast one.
const std::string& PartIncludeFile(const NetlistCircuit& c, const NetlistPart& part) {
    static const std::string none;
    return part.includeFile >= 0 ? c.includeFiles[static_cast<size_t>(part.includeFile)] : none;
}

// Gives a shared empty list for a part that has no entry, so a caller can loop over the result
// without a test.
const std::vector<int32_t>& DrawnPinNodes(const NetlistCircuit& c, int part) {
    static const std::vector<int32_t> none;
    const auto found = c.drawnPinNodes.find(part);
    return found == c.drawnPinNodes.end() ? none : found->second;
}

std::string PartAttr(const NetlistPart& part, int id) { return PartAttrText(part, id); }

// The first attribute with the id wins, and a missing one reads as empty text, so the result does
// not tell an absent attribute from a blank one. The reference lasts as long as the part's
// attribute list is left alone; PartAttr gives a copy instead.
const std::string& PartAttrText(const NetlistPart& part, int id) {
    static const std::string none;
    for (const PartAttrNode& a : part.object.attrs)
        if (a.id == id) return a.value;
    return none;
}

std::string PartAttrByName(NetlistPart& part, const std::string& name) {
    const PartAttrNode* a = part.object.FindAttrByName(name);
    return a ? a->value : std::string();
}

// Substitutes the defines as seen from the part's own scope. The text comes back whatever the code
// in *error is, so look at *error before using it.
std::string GetPartTextExpanded(NetlistCircuitTables& tables, const NetlistPart& part, int id, int* error) {
    std::string out;
    *error = SubstituteDefines(tables, out, part.scope, PartAttrText(part, id), false);
    return out;
}

std::string GetPartText(NetlistCircuit& c, const NetlistPart& part, int id, int* error) {
    return GetPartTextExpanded(c.tables, part, id, error);
}

std::string GetPartNameUpper(const NetlistPart& part) {
    std::string name = PartAttr(part, ATTR_PART);
    for (char& ch : name) ch = ToUpperMap(ch);
    return name;
}

std::string GetScopedPartName(const NetlistCircuitTables& tables, const NetlistPart& part) {
    // MakeScopedName writes the name in upper case itself.
    const std::string& name = PartAttrText(part, ATTR_PART);
    // An unnamed part gives empty text rather than a bare scope prefix.
    return name.empty() ? std::string() : MakeScopedName(tables, name, part.scope);
}

// ---- read state -----------------------------------------------------------------------

std::string CurrentReadFile(const NetlistCircuit& c) {
    // Between reads the depth is -1; entry 0 then stands in, so that a report made at that time
    // still has an entry to look at.
    const int d = c.includes.depth < 0 ? 0 : c.includes.depth;
    return c.includes.entries[d].fileName;
}

int CurrentReadLine(const NetlistCircuit& c) {
    const int d = c.includes.depth < 0 ? 0 : c.includes.depth;
    return c.includes.entries[d].logicalStart;
}

int ShownReadLine(const NetlistCircuit& c) {
    const bool schematicStatements = c.schematic && c.includes.depth <= 0 && c.includes.entries[0].window == c.page;
    return CurrentReadLine(c) + (schematicStatements ? 0 : 1);
}

void MarkErrorLine(NetlistCircuit& c, const std::string& file, int line) {
    c.errorFile = file;
    c.errorLine = line;
    // npos stands for no known position within the line; a position left from an earlier error
    // would otherwise be paired with this line.
    c.errorPosition = std::string::npos;
}

// Brings the counters, the definition cache and the token buffers to their starting state. Call it
// before the first line is read, and pair it with EndNetlistRead, also when the read fails.
int BeginNetlistRead(NetlistCircuit& c) {
    for (int& n : c.curveRowsMade) n = 0;
    c.defCounter = 1;
    ClearComponentDefCache();
    c.printStatements = 0;
    c.includes.PopAll();
    c.includes.depth = -1;
    return c.tokens.Reset();
}

void EndNetlistRead(NetlistCircuit& c) {
    // The fields of the read's longest line (an .IC of every node makes thousands) would
    // stay through the run: the next read starts its array again.
    c.tokens.TrimBuffers();
    c.tokens.Free();
    c.includes.PopAll();
}

int ReadNetlistLine(NetlistCircuit& c, std::string& out, int flags) {
    NetlistLineSource& src = c.includes.Top();
    const int code = ReadLogicalLine(src, out, flags);
    // 15007 is passed on but not marked as an error: the read loops take it as a line to pass over
    // and go on with the next. The place marked is the source's present line, which can lie beyond
    // the start of a logical line made of several.
    if (code && code != 15007) MarkErrorLine(c, src.fileName, src.line);
    return code;
}

namespace {

// rfind with a start of 0 can match at the very beginning only, so a long line is not searched to
// its end.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The blank after the word keeps a longer word that begins with .ENDS from closing a definition.
bool IsEndsLine(const std::string& line) { return line == ".ENDS" || StartsWith(line, ".ENDS "); }

}  // namespace

// Returns true when the line has been used up here. With section TT, lines are dropped up to and
// including ".LIB TT", the ones after it go to the caller, and .ENDL closes the source, so the
// sections behind it are not read. A source without a section name passes every line through.
bool SkipOutsideLibrarySection(NetlistCircuit& c, const std::string& line) {
    NetlistLineSource& top = c.includes.Top();
    if (top.section.empty()) return false;
    if (!top.inSection) {
        top.inSection = line == ".LIB " + top.section;
        return true;
    }
    if (line != ".ENDL" && !StartsWith(line, ".ENDL ")) return false;
    // The popped entry is the one `top` refers to, so nothing may use `top` after this.
    c.includes.Pop();
    return true;
}

int DispatchSpiceLine(NetlistCircuit& c, const std::string& line) {
    // Without this an error in a line that makes no part would be reported under the name of the
    // card before it, since ReportReadError names currentPart.
    c.currentPart = -1;
    const std::string t0 = c.Token(0);
    // The tokens must be those of this line: the caller runs TokenizeLine first. Blank lines and
    // comment lines end here with success.
    if (t0.empty() || t0[0] == '*') return 0;
    if (t0[0] >= 'A' && t0[0] <= 'Z') {
        bool known = false;
        const int code = DispatchDeviceCard(c, t0[0], &known);
        // The card's attributes are all set: a deck of many cards keeps no spare room.
        if (known && c.currentPart >= 0) c.parts[c.currentPart].object.attrs.shrink_to_fit();
        // A letter that no device card claims falls through to the report below, as does a first
        // character that is neither A to Z nor a dot.
        if (known) return code;
    } else if (t0[0] == '.') {
        return DispatchDotCommand(c, line);
    }
    const std::string file = ScopeFileName(c.tables, c.currentScope);
    MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
    const std::string lineText = std::to_string(ShownReadLine(c));
    ReportMessage("dMMtE", c.tables.services->ReportOwner(), "File:", CurrentReadFile(c).c_str(), "Line:",
                  lineText.c_str(), t0.c_str(), 10905);
    return kMsgReported;
}

// Reads the circuit's own text and its includes into scope 1. Definitions are passed over while
// counting their depth; other lines are tokenised and dispatched one by one. The first code that
// is not 0 ends the loop, but the sources are still closed and the status prompt is still blanked
// before it is returned.
int ReadSpiceNetlist(NetlistCircuit& c) {
    c.polarityFlag = false;
    for (std::string& s : c.sensOutputs) s.clear();
    c.tranSeen = c.opSeen = false;
    c.currentScope = 1;
    c.includes.PopAll();
    c.includes.depth = 0;
    NetlistLineSource& top = c.includes.entries[0];
    top.OpenOnText(c.page->Text(), c.page->Title());
    top.window = c.page;
    // A recompile for a run keeps the analysis settings and curve rows already there; a fresh read
    // starts them anew, so that statements removed from the text leave nothing behind.
    if (!c.runRecompile) {
        for (auto& rows : c.analysis.rows) rows.clear();
        c.analysis.flags[kTransient] |= kFlagOperatingPoint;
        c.analysis.flags[kAc] |= kFlagOperatingPoint;
        // ClearLimits carries method2 over, so it is set to 0 here; method1 keeps its earlier
        // value.
        c.analysis.dc.method2 = 0;
        c.analysis.ClearLimits();
    }
    std::string line;
    // The first line is the title by SPICE custom: it is read to move past it and is not
    // dispatched.
    ReadNetlistLine(c, line);  // the title
    int code = 0;
    int definitionDepth = 0;
    // Where the outermost open definition began: one left open would take every card
    // after it out of the circuit without a word.
    std::string openName, openFile;
    int openLine = 0, openShownLine = 0;
    // Texts of more than 1000 lines show their progress about a hundred times.
    int lineCount = 1;
    const std::string& pageText = c.page->Text();
    const char* const pageEnd = pageText.data() + pageText.size();
    for (const char* p = pageText.data(); (p = static_cast<const char*>(std::memchr(p, '\n', pageEnd - p))); ++p)
        ++lineCount;
    const bool progress = c.statusPrompt && lineCount > 1000;
    const int progressStep = lineCount / 100;
    std::string shown;
    while (c.includes.NextLineOrPopInclude()) {
        if (progress && c.includes.depth == 0) {
            const int at = c.includes.entries[0].line;
            if (at % progressStep == 0) {
                char text[71];
                std::snprintf(text, sizeof text, "Processing SPICE Line %d of %d (%d%%)", at, lineCount,
                              static_cast<int>((at + 1) * 100.0 / lineCount));
                if (shown != text) c.statusPrompt(shown = text);
            }
        }
        code = ReadNetlistLine(c, line);
        if (code == 15007) {
            code = 0;
            continue;
        }
        if (code) break;
        // This comes before the definition count, so that a .SUBCKT in a section that was not
        // asked for does not open a definition.
        if (SkipOutsideLibrarySection(c, line)) continue;
        // The depth goes up for each nested .SUBCKT, but the name and place are noted just for the
        // outermost one, when the depth was 0 before the step.
        if (StartsWith(line, ".SUBCKT ") && definitionDepth++ == 0) {
            const size_t from = line.find_first_not_of(' ', 8);
            // For ".SUBCKT AMP 1 2" the name starts at 8 and the next blank is at 11, which gives
            // the 3 letters AMP. Without a further blank find gives npos, and the huge length left
            // after the subtraction makes substr take the rest of the line.
            openName = from == std::string::npos ? std::string() : line.substr(from, line.find(' ', from) - from);
            openFile = CurrentReadFile(c);
            openLine = CurrentReadLine(c);
            openShownLine = ShownReadLine(c);
        }
        // The depth drops only on an .ENDS line; falling below 0 means that no definition was open
        // for it to close.
        if (IsEndsLine(line) && --definitionDepth < 0) {
            ReportEndsOutsideSubckt(c.tables, CurrentReadFile(c), line, CurrentReadLine(c));
            MarkErrorLine(c, CurrentReadFile(c), CurrentReadLine(c));
            code = kMsgReported;
            break;
        }
        // In an included file .END closes that file alone and reading goes on in the one that
        // included it; in the main text it ends the read. The test stands before the depth test,
        // so an .END within an open definition also stops here and the check after the loop
        // reports the definition.
        if (line == ".END") {
            if (c.includes.depth == 0) break;
            c.includes.Pop();
            continue;
        }
        if (definitionDepth > 0 || line.empty()) continue;
        if ((code = TokenizeLine(&c.tokens, line.c_str(), 1)) != 0) break;
        if ((code = DispatchSpiceLine(c, line)) != 0) break;
    }
    // The mark and the message give the line where the definition was opened, since the end of the
    // text would not show which one lacks its .ENDS.
    if (!code && definitionDepth > 0) {
        MarkErrorLine(c, openFile, openLine);
        ReportMessage("dMME", c.tables.services->ReportOwner(), "File:", openFile.c_str(), "Line:",
                      std::to_string(openShownLine).c_str(), 10918, openName.c_str());
        code = kMsgReported;
    }
    // The default library follows the ones the text named; the P-type models the
    // polarities look for may be there.
    int index = 0;
    if (!code) code = AddLibraryReference(c.tables, std::string(), 0, &index, false);
    if (!code) {
        if (c.polarityFlag) code = ResolveDevicePolarities(c, 1, 0);
        if (!code) MergeDuplicateCurveRows(c);
    }
    if (progress) c.statusPrompt(std::string());
    // The include entries are closed on failure too; the places needed for error reports have
    // already been copied into the circuit.
    c.includes.PopAll();
    // The circuit's own defines are all read: a Monte Carlo run samples their tolerances.
    if (!code) code = ReadScopeDefineTolerances(c.tables, 1);
    if (code) return code;
    // With no analysis chosen (-1) there are no flags or default curve rows to settle.
    if (c.analysisKind != -1) {
        if (c.opSeen && !c.tranSeen) c.analysis.flags[kTransient] |= kFlagOperatingPointOnly;
        SetDefaultCurveRows(c);
    }
    return 0;
}

// Reads the dot commands of the global include file into scope 0; lines that do not start with a
// dot are ignored, so it cannot add parts by device cards. A file that does not exist is no error.
int ReadGlobalInclude(NetlistCircuit& c) {
    const std::string path = GetGlobalIncludePath();
    if (CheckFileExists(path) != 0) return 0;
    c.includes.PopAll();
    c.includes.depth = 0;
    if (int code = c.includes.entries[0].OpenFile(path)) {
        // The failed entry is not to be taken for an open source, so the depth goes back to its
        // resting value.
        c.includes.depth = -1;
        ReportMessage("dE", c.tables.services->ReportOwner(), code, path.c_str());
        return kMsgReported;
    }
    c.currentScope = 0;
    std::string line;
    int code = 0;
    int definitionDepth = 0;
    while (!code && c.includes.NextLineOrPopInclude()) {
        code = ReadNetlistLine(c, line);
        if (code == 15007) {
            code = 0;
            continue;
        }
        // With a code set, this continue leads to the loop's own test, which ends the read.
        if (code || line.empty() || line[0] != '.') continue;
        if (StartsWith(line, ".SUBCKT ")) ++definitionDepth;
        else if (IsEndsLine(line)) --definitionDepth;
        else if (StartsWith(line, ".DEFINE ")) {
            const StatementOrigin origin{nullptr, CurrentReadLine(c)};
            if (ParseDefineStatement(c.tables, line.c_str(), 0, origin, 4, kKeywordDefine)) code = kMsgReported;
        } else if (definitionDepth <= 0 && line != ".END") {
            code = TokenizeLine(&c.tokens, line.c_str(), 1);
            if (!code) code = DispatchDotCommand(c, line);
        }
    }
    c.includes.PopAll();
    // Put back before the return, also after an error: what follows belongs to the circuit's own
    // scope.
    c.currentScope = 1;
    // Its defines are complete: their values substituted, their tolerances read.
    return code ? code : CompleteScopeDefines(c.tables, 0);
}

void DefaultAnalysisTemperature(NetlistCircuit& c, double tnom) {
    std::string* text = nullptr;
    switch (c.analysisKind) {
    case kTransient: text = &c.analysis.transient.temperature; break;
    case kAc: text = &c.analysis.ac.temperature; break;
    case kDc: text = &c.analysis.dc.temperature; break;
    default: return;
    }
    // A temperature the netlist gave itself is kept; the default only fills an empty text.
    if (!text->empty()) return;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", tnom);
    *text = buffer;
}

void ApplyNumberDigits(NetlistCircuit& c, int numberDigits) {
    if (c.tables.services->IsSchematic() || numberDigits <= 0 || c.runRecompile) return;
    if (c.analysisKind < 0 || c.analysisKind > 2) return;
    const std::string format = std::to_string(numberDigits) + "e";
    // 5 digits become the format "5e" for both axes of each curve row.
    for (NetlistCurveRow& r : c.analysis.rows[c.analysisKind]) r.formatX = r.formatY = format;
}

// Gives a netlist without curve rows three empty ones in group 1, with styles 0, 1 and 2. The x
// axis is linear except for AC. Rows that exist are left as they are.
void SetDefaultCurveRows(NetlistCircuit& c) {
    if (c.runRecompile || c.analysisKind < 0 || c.analysisKind > 2) return;
    auto& rows = c.analysis.rows[c.analysisKind];
    if (!rows.empty()) return;
    rows.resize(3);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].group = '1';
        rows[i].options = kCurveLinearY | (c.analysisKind != kAc ? kCurveLinearX : 0);
        rows[i].style = static_cast<int>(i);
    }
}

void MergeDuplicateCurveRows(NetlistCircuit& c) {
    if (c.runRecompile || c.analysisKind < 0 || c.analysisKind > 2) return;
    auto& rows = c.analysis.rows[c.analysisKind];
    // An empty range agrees with any range, so a row that names none can join one that does.
    auto agree = [](const std::string& a, const std::string& b) { return a.empty() || b.empty() || a == b; };
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t j = i + 1; j < rows.size();) {
            NetlistCurveRow& a = rows[i];
            const NetlistCurveRow& b = rows[j];
            // The earlier row takes in the later one and fills its own gaps from it. A range
            // filled that way counts in the next comparison: a row without a range that took 0 to
            // 5 no longer joins an equal curve with 0 to 10.
            if (a.x == b.x && a.y == b.y && agree(a.xRange, b.xRange) && agree(a.yRange, b.yRange)) {
                a.options |= b.options;
                if (!a.group) a.group = b.group;
                if (a.xRange.empty()) a.xRange = b.xRange;
                if (a.yRange.empty()) a.yRange = b.yRange;
                // The next row moves into place j, so j stays; advancing here would leave that row
                // uncompared.
                rows.erase(rows.begin() + static_cast<long>(j));
            } else {
                ++j;
            }
        }
    }
    const bool anyDigit = std::any_of(rows.begin(), rows.end(), [](const NetlistCurveRow& r) {
        return r.group >= '1' && r.group <= '9';
    });
    for (NetlistCurveRow& r : rows)
        if (r.group >= 'A' && r.group <= 'I') r.group = anyDigit ? 0 : static_cast<char>('1' + (r.group - 'A'));
    for (NetlistCurveRow& r : c.analysis.rows[kAc]) r.options = (r.options & ~kCurveLinearX) | kCurveLinearY;
}

// ---- polarities -----------------------------------------------------------------------

namespace {

// Cards start as the N type whatever their model is, so each N type accepts the models of both
// polarities. Part types that are not listed fit nothing and are left alone.
bool ModelFitsPart(int partType, int modelType) {
    switch (partType) {
    case CT_NPN: case CT_NPN4: return modelType == MT_NPN || modelType == MT_PNP || modelType == MT_LPNP;
    case CT_NMOS: return modelType == MT_NMOS || modelType == MT_PMOS;
    case CT_NJFET: return modelType == MT_NJF || modelType == MT_PJF;
    default: return false;
    }
}

int ComponentTypeOfModel(int modelType) {
    switch (modelType) {
    case MT_NPN: return CT_NPN;
    case MT_PNP: case MT_LPNP: return CT_PNP;
    case MT_NMOS: return CT_NMOS;
    case MT_PMOS: return CT_PMOS;
    case MT_NJF: return CT_NJFET;
    case MT_PJF: return CT_PJFET;
    default: return -1;
    }
}

// 1 when a model matched (the part's type may have changed), 0 when none did.
int ResolvePartPolarity(NetlistCircuit& c, NetlistPart& part, int scope) {
    const std::string model = PartAttr(part, ATTR_MODEL);
    // Looks in the part's own scope first, then in the scope of the call that owns it, and so on
    // out to scope 1, so an inner model hides an outer one of the same name.
    for (int s = scope; s >= 1;) {
        for (const ModelStatement& m : c.tables.models) {
            if (m.scope != s || !ModelFitsPart(part.type, m.modelType)) continue;
            if (strcasecmp(m.name.c_str(), model.c_str()) != 0) continue;
            int type = ComponentTypeOfModel(m.modelType);
            // The model tells only the polarity; a four-terminal part has to stay one, so NPN4
            // becomes PNP4 and not PNP.
            if (part.type == CT_NPN4) type = type == CT_NPN ? CT_NPN4 : CT_PNP4;
            if (type != part.type) {
                ComponentDef* def = FindOrMakeComponentDef(c, type);
                if (!def) return -1;
                // The type and the definition change together, as the rest of the circuit reads
                // both; a definition that could not be had returned -1 above with the part
                // untouched.
                part.type = type;
                part.object.def = def;
            }
            return 1;
        }
        if (s <= 1) break;
        const int owner = c.scopeInfo[s].ownerPart;
        // The owner is the call that opened this scope, and the search continues where that call
        // stands. A scope without an owner goes straight to the top level.
        s = owner >= 0 ? c.parts[owner].scope : 1;
    }
    return 0;
}

}  // namespace

// Works on the parts of one scope from firstPart on. Each part is tried against the models already
// in the table; if none fits, the P-type model is searched for and the part tried again. A part
// that still finds no model keeps its N type, which is not an error here.
int ResolveDevicePolarities(NetlistCircuit& c, int scope, int firstPart) {
    for (size_t i = static_cast<size_t>(firstPart); i < c.parts.size(); ++i) {
        NetlistPart& part = c.parts[i];
        if (part.scope != scope) continue;
        if (part.type != CT_NPN && part.type != CT_NMOS && part.type != CT_NJFET && part.type != CT_NPN4) continue;
        const std::string model = PartAttr(part, ATTR_MODEL);
        if (model.empty()) continue;
        int found = ResolvePartPolarity(c, part, scope);
        if (found < 0) return kMsgReported;
        if (found == 0) {
            // The index the search returns is not kept: it is run for the model it may bring into
            // the table, which the second try below then finds.
            const int pKind = part.type == CT_NMOS ? MT_PMOS : part.type == CT_NJFET ? MT_PJF : MT_PNP;
            int error = 0;
            // A bipolar part's model may also be a lateral PNP of a library, which the
            // search for a PNP does not look for there.
            if (FindModelStatement(c.tables, pKind, scope, model, &error) < 0 && !error && pKind == MT_PNP)
                FindModelStatement(c.tables, MT_LPNP, scope, model, &error);
            if (error) return error;
            if (ResolvePartPolarity(c, part, scope) < 0) return kMsgReported;
        }
    }
    return 0;
}

// ---- node table -----------------------------------------------------------------------

namespace {

// Names the trie cannot hold (a character outside its set, or very long names whose
// trie path would cost a node per character) are kept in a hash map instead.
bool TrieCanHold(const std::string& name) {
    // The empty name is refused as well, so it would go to the hash map and not to the trie's
    // root.
    if (name.empty() || name.size() > 256) return false;
    for (unsigned char ch : name)
        if (TrieSlot(ch) == 255) return false;
    return true;
}

// Look-ups that walk the entries while the trie is let go; a run that asks for more
// has it built again.
constexpr int kWalkedLookups = 16;

// Where a name's walk splits: after its last dot, the end of its scope's prefix (0 for none).
size_t ScopePrefixLength(const std::string& name) {
    // For "X1.X2.OUT" the last dot is at 5, so the prefix is the 6 characters "X1.X2." and the
    // rest is OUT.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? 0 : dot + 1;
}

// The trie node after a name's first `length` characters (its scope's prefix).
int PrefixNode(const NetlistNodeTable& t, const std::string& name, size_t length, bool create) {
    const std::string_view prefix(name.data(), length);
    // Cards of one subcircuit ask for many names with the same prefix, so the last prefix keeps
    // its node and the walk is saved. A prefix that is not found is not remembered, since a later
    // insert may create it.
    if (t.triePrefixNode >= 0 && t.triePrefix == prefix) return t.triePrefixNode;
    const int node = create ? t.trie.Extend(0, prefix) : t.trie.Walk(0, prefix);
    if (node >= 0) {
        t.triePrefix.assign(prefix);
        t.triePrefixNode = node;
    }
    return node;
}

// Gives the entry's index, not its node number, or -1. It needs the name in the form it was
// stored, with its scope prefix.
int LookupNode(const NetlistNodeTable& t, const std::string& name) {
    if (t.trieDropped && TrieCanHold(name)) {
        // The first 16 look-ups after a drop walk the entries backwards and the next one rebuilds
        // the trie. The count is not reset by the rebuild, so after another drop the trie may come
        // back at the first look-up.
        if (t.walkedLookups < kWalkedLookups) {
            ++t.walkedLookups;
            // The last entry of the name is what the trie held.
            for (size_t i = t.entries.size(); i-- > 0;)
                if (t.entries[i].name == name) return static_cast<int>(i);
            return -1;
        }
        t.RestoreTrie();
    }
    if (TrieCanHold(name)) {
        const size_t prefix = ScopePrefixLength(name);
        // Without a prefix, or with a name that ends in its dot, there is nothing to split, and
        // the whole name is looked up from the root.
        if (prefix == 0 || prefix == name.size()) return t.trie.Lookup(name);
        const int node = PrefixNode(t, name, prefix, false);
        return node < 0 ? -1 : t.trie.LookupFrom(node, std::string_view(name).substr(prefix));
    }
    auto it = t.otherNames.find(name);
    return it == t.otherNames.end() ? -1 : it->second;
}

void InsertNode(NetlistNodeTable& t, const std::string& name, int index) {
    // The new entry is already in the table at this point, so a rebuild here includes it; the
    // insert below then repeats it with the same index.
    t.RestoreTrie();
    const size_t prefix = ScopePrefixLength(name);
    if (!TrieCanHold(name)) t.otherNames[name] = index;
    else if (prefix == 0 || prefix == name.size()) t.trie.Insert(name, index);
    else t.trie.InsertFrom(PrefixNode(t, name, prefix, true), std::string_view(name).substr(prefix), index);
}

}  // namespace

void NetlistNodeTable::DropTrie() {
    if (trieDropped) return;
    trie.Clear();
    trie.ShrinkToFit();
    // The remembered prefix node belonged to the trie just emptied. The hash map of other names
    // stays, so those names are found without a rebuild.
    triePrefixNode = -1;
    trieDropped = true;
}

void NetlistNodeTable::RestoreTrie() const {
    if (!trieDropped) return;
    trieDropped = false;
    // Each entry was put in once, as it was made: in the same order, the same names find
    // the same entries.
    std::string name;
    for (size_t i = 0; i < entries.size(); ++i) {
        name.assign(entries[i].name.view());
        if (TrieCanHold(name)) trie.Insert(name, static_cast<int>(i));
    }
}

namespace {

int NewNodeEntry(NetlistNodeTable& t, const std::string& name, int scope, int forced) {
    // Ground is made before any other node and so holds entry 0; a request for ground itself ends
    // there without a second entry.
    if (t.entries.empty()) {
        t.entries.push_back({t.names.Keep("0"), 0, 1, -1});
        InsertNode(t, "0", 0);
        if (name == "0") return 0;
    }
    NodeEntry e;
    e.name = t.names.Keep(name);
    e.scope = static_cast<int16_t>(scope);
    // A negative `forced` takes the next free number. A given number is used as it is and raises
    // the highest when needed: with 4 the highest and 9 forced, the next automatic number is 10.
    if (forced < 0) {
        e.number = ++t.highest;
    } else {
        e.number = forced;
        t.highest = std::max(t.highest, forced);
    }
    t.entries.push_back(std::move(e));  // grows geometrically: fixed steps made big decks quadratic
    const int index = static_cast<int>(t.entries.size()) - 1;
    InsertNode(t, name, index);
    return index;
}

// A name every scope shares; `declared` when a .GLOBAL statement named it.
bool IsGlobalNodeName(const NetlistNodeTable& t, const std::string& name, bool* declared = nullptr) {
    if (declared) *declared = false;
    // As views: compared inline, by length first (every node of every card asks).
    const std::string_view text = name;
    if (text == "0" || text.starts_with("$G_") || text == "$D_HI" || text == "$D_LO" || text == "$D_X") return true;
    // Most look-ups end here in a circuit without .GLOBAL, before the name is copied into upper
    // case.
    if (t.declaredGlobals.empty()) return false;
    std::string upper = name;
    for (char& ch : upper) ch = ToUpperMap(ch);
    if (!t.declaredGlobals.count(upper)) return false;
    if (declared) *declared = true;
    return true;
}

}  // namespace

// Finds or makes the entry of a node name as seen from a scope. An existing scoped entry is used
// first; otherwise `create` makes one in the scope, a global name goes to its top-level entry, and
// any other name gets a new scoped entry. A forced number above 0 skips the first look-up unless
// lookupWithNumber is set, because the caller wants an entry with that number. On an error *index
// stays -1.
int ResolveNodeName(NetlistCircuit& c, const std::string& nameIn, int* index, int scope, int forced, bool create,
                    bool lookupWithNumber) {
    *index = -1;
    std::string unbracketed;
    if (!nameIn.empty() && nameIn[0] == '[') {
        // A name in brackets loses them before it is looked up, so [OUT] and OUT are one node; an
        // opening bracket without its partner at the end is reported.
        if (nameIn.back() != ']' || nameIn.size() < 2) return ReportReadError(c, 11900, "]");
        unbracketed = nameIn.substr(1, nameIn.size() - 2);
    }
    const std::string& name = !nameIn.empty() && nameIn[0] == '[' ? unbracketed : nameIn;
    NetlistNodeTable& t = c.nodes;
    const std::string scoped = MakeScopedName(c.tables, name, scope);
    const bool ground = std::string_view(name) == "0";
    // Ground is node 0 in every scope, whatever number the caller asked for, and is looked up
    // without a scope prefix.
    if (ground) {
        t.hasGround = true;
        forced = 0;
    }
    // Each use of $D_NC makes an entry of its own, so that two unconnected pins do not end up on
    // one node.
    const bool notConnected = std::string_view(name) == "$D_NC";
    if (!notConnected && !(forced > 0 && !lookupWithNumber)) {
        const int e = LookupNode(t, ground ? name : scoped);
        if (e >= 0) {
            *index = e;
            return 0;
        }
    }
    if (create) {
        *index = NewNodeEntry(t, scoped, scope, forced);
        return 0;
    }
    bool declared = false;
    if (!notConnected && IsGlobalNodeName(t, name, &declared)) {
        // A declared global is keyed as the top level keys its names, in upper case.
        const std::string key = declared ? MakeScopedName(c.tables, name, 1) : name;
        if ((StartsWith(name, "$G_") || declared) && scope != 1) {
            const int e = LookupNode(t, key);
            if (e >= 0) {
                // Inside a subcircuit the name may come with a number already given to a pin. That
                // number is noted as tied to the global's, and RenumberNetlistNodes replaces it
                // later, in entries and pins alike.
                if (forced >= 0 && forced != t.entries[e].number) t.ties.push_back({forced, t.entries[e].number});
                *index = e;
                return 0;
            }
        }
        if (forced <= 0) {
            const int e = LookupNode(t, key);
            if (e >= 0) {
                *index = e;
                return 0;
            }
        }
        *index = NewNodeEntry(t, std::string(key), 1, forced);  // the caller's text may be an entry's
        return 0;
    }
    *index = NewNodeEntry(t, scoped, scope, forced);
    return 0;
}

// Looks up without creating: -1 means that the name has no entry in this scope. A name in brackets
// is looked up by what they enclose.
int FindNodeIndexByName(NetlistCircuit& c, const std::string& name, int scope) {
    const bool bracketed = name.size() >= 2 && name.front() == '[' && name.back() == ']';
    // A scoped name (a part's, checked against the nodes) comes upper case already: it is
    // looked up as it is, not copied.
    if (!bracketed && IsTopLevelScope(c.tables, scope) &&
        std::none_of(name.begin(), name.end(), [](char ch) { return HasClass(ch, kCcLower); }))
        return LookupNode(c.nodes, name);
    std::string n = bracketed ? name.substr(1, name.size() - 2) : name;
    for (char& ch : n) ch = ToUpperMap(ch);
    // A global name, or any name at the top level, is its own key: it is upper case already.
    if (IsTopLevelScope(c.tables, scope) || IsGlobalNodeName(c.nodes, n)) return LookupNode(c.nodes, n);
    return LookupNode(c.nodes, MakeScopedName(c.tables, n, scope));
}

// Gives the node's number where FindNodeIndexByName gives the entry's index. Names without an
// entry are tried among the internal nodes, which are keyed by their scoped name in upper case.
int FindNodeByName(NetlistCircuit& c, const std::string& name, int scope) {
    const int e = FindNodeIndexByName(c, name, scope);
    if (e >= 0) return c.nodes.entries[e].number;
    if (c.nodes.internal.empty()) return -1;
    std::string n = name;
    for (char& ch : n) ch = ToUpperMap(ch);
    const auto it = c.nodes.internal.find(MakeScopedName(c.tables, n, scope));
    return it == c.nodes.internal.end() ? -1 : it->second;
}

namespace {

// A pin of a macro or subcircuit call: 'd' digital, 'D' digital with a second name.
bool IsDigitalCallPin(const ComponentDef& def, int pin) {
    // The first character of a call pin's text is its kind, not a part of its name.
    const std::string& text = def.pins[static_cast<size_t>(pin)].text;
    return !text.empty() && (text[0] == 'd' || text[0] == 'D');
}

// The kind letters of a definition's pins (0 for a pin without a name), and back.
std::string PinLetters(const ComponentDef& def) {
    std::string letters;
    // A pin without a name still takes a place, so that letter k belongs to pin k.
    for (const ComponentPin& pin : def.pins) letters += pin.text.empty() ? '\0' : pin.text[0];
    return letters;
}
void SetPinLetters(ComponentDef& def, const std::string& letters) {
    for (size_t k = 0; k < def.pins.size() && k < letters.size(); ++k)
        if (!def.pins[k].text.empty()) def.pins[k].text[0] = letters[k];
}

}  // namespace

// Pins count from 0. A pin beyond a call's definition, or a call without one, counts as analog, as
// does a part of an unknown type.
bool IsDigitalPin(const NetlistPart& part, int pin) {
    if (!IsValidComponentType(part.type)) return false;
    const ComponentTypeRow& row = ComponentTypeTable[part.type];
    if (part.type == CT_DINPUT) return pin == 3;
    if (part.type == CT_DOUTPUT) return pin == 2;
    // Converters: the analog input or output, reference and ground come first.
    if (part.type == CT_ADC || part.type == CT_DAC) return pin > 2;
    if (part.type == CT_SUBCKT || part.type == CT_MACRO) {
        const ComponentDef* def = part.object.def;
        return def && pin < def->PinCount() && IsDigitalCallPin(*def, pin);
    }
    return row.pinDomain == 1;
}

// Replaces the numbers used while reading by two dense sequences, one analog and one digital, each
// counting from 1, with 0 left to ground. Device pins decide a node's kind first, calls settle
// what is left, then the entries and lastly the pins are rewritten. It must run after the calls
// are expanded, and it changes the definitions' pin letters as well.
int RenumberNetlistNodes(NetlistCircuit& c, bool allAnalog) {
    NetlistNodeTable& t = c.nodes;
    // Ties: every number tied to another is replaced by it, in entries and pins.
    for (const auto& [a, b] : t.ties) {
        // Ties are applied in order to what the earlier ones left: with 5 tied to 3 and then 3
        // tied to 1, a pin on 5 moves to 3 and then to 1.
        for (NodeEntry& e : t.entries)
            if (e.number == a) e.number = b;
        for (NetlistPart& p : c.parts)
            for (int& n : p.pinNodes)
                if (n == a) n = b;
    }
    t.ties.clear();
    if (t.entries.empty()) return 0;
    c.analogNodeCount = c.digitalNodeCount = 0;
    const int size = t.highest + 1;
    std::vector<std::pair<int, int>> firstUse(static_cast<size_t>(size), {-1, -1});
    for (size_t i = 0; i < c.parts.size(); ++i) {
        const NetlistPart& p = c.parts[i];
        // Calls are left out because their pins may still be of kind '?'; a real device pin has to
        // decide where there is one.
        if (p.type == CT_SUBCKT || p.type == CT_MACRO) continue;
        for (size_t k = 0; k < p.pinNodes.size(); ++k) {
            const int n = p.pinNodes[k];
            if (n >= 0 && n < size && firstUse[n].first < 0) firstUse[n] = {static_cast<int>(i), static_cast<int>(k)};
        }
    }
    std::vector<int> newNumber(static_cast<size_t>(size), 0);
    std::vector<int> kindOf(static_cast<size_t>(size), -1);
    // Gives a node its kind and the next number of that kind. Old nodes 0, 3, 7 and 9, with 7
    // digital, become 0, analog 1, digital 1 and analog 2, so a new number means a node only
    // together with its kind.
    auto assign = [&](int old, int kind) {
        kindOf[old] = kind;
        if (old == 0 && kind == 0) newNumber[old] = 0;
        else newNumber[old] = kind == 1 ? ++c.digitalNodeCount : ++c.analogNodeCount;
    };
    for (const NodeEntry& e : t.entries) {
        // Several entries can share a number after the ties; the first one numbers the node and
        // the others find it done.
        if (e.number < 0 || e.number >= size || kindOf[e.number] >= 0) continue;
        const auto use = firstUse[e.number];
        if (use.first < 0) continue;
        const bool digital = !allAnalog && IsDigitalPin(c.parts[use.first], use.second);
        assign(e.number, digital ? 1 : 0);
    }
    // Pins of calls decide for nodes that only calls touch, and a call's '?' pins take their
    // nodes' kinds. A definition that subcircuit cards share keeps the kinds of its first
    // call; a call whose pins take other kinds gets a copy with its own, as a definition of
    // its own would have them.
    std::unordered_set<const ComponentDef*> sharedByCards;
    for (const auto& [pins, def] : c.callDefs) sharedByCards.insert(def);
    // The letters as they were before any call changed them. The first call writes its kinds into
    // the shared definition, so a later call reading it afresh would no longer see its '?' pins.
    std::unordered_map<const ComponentDef*, std::string> lettersBefore;
    std::map<std::pair<const ComponentDef*, std::string>, ComponentDef*> withLetters;
    std::unordered_set<const ComponentDef*> marked;
    for (NetlistPart& p : c.parts) {
        if (p.type != CT_SUBCKT && p.type != CT_MACRO) continue;
        ComponentDef* def = p.object.def;
        const bool shared = sharedByCards.count(def) > 0;
        std::string letters = shared ? lettersBefore.try_emplace(def, PinLetters(*def)).first->second
                                     : def ? PinLetters(*def) : std::string();
        for (size_t k = 0; k < p.pinNodes.size(); ++k) {
            const int n = p.pinNodes[k];
            if (n < 0 || n >= size) continue;
            const bool named = k < letters.size() && letters[k] != 0;
            // A node without a kind yet makes the pin 'a', and the next line then makes the node
            // analog to match; the two lines must stay in this order.
            if (named && letters[k] == '?') letters[k] = kindOf[n] == 1 ? 'd' : 'a';
            if (kindOf[n] < 0) assign(n, named && (letters[k] == 'd' || letters[k] == 'D') ? 1 : 0);
        }
        if (!shared) {
            if (def) SetPinLetters(*def, letters);
            continue;
        }
        ComponentDef*& kinds = withLetters[{def, letters}];
        if (!kinds) {
            // Parts keep the address of the copy, so c.defs must not move its elements as it
            // grows.
            kinds = marked.insert(def).second ? def : &c.defs.emplace_back(*def);
            SetPinLetters(*kinds, letters);
        }
        p.object.def = kinds;
    }
    c.digitalHighNode = c.digitalLowNode = c.digitalUnknownNode = 0;
    for (NodeEntry& e : t.entries) {
        const bool known = e.number >= 0 && e.number < size;
        // The kind is read through the old number, so it has to be taken before the number is
        // replaced. An entry that no pin touches ends with kind -1 and number 0.
        e.kind = static_cast<int16_t>(known ? kindOf[e.number] : -1);
        e.number = known ? newNumber[e.number] : 0;
        if (e.kind != 1) continue;
        if (e.name == "$D_HI") c.digitalHighNode = e.number;
        else if (e.name == "$D_LO") c.digitalLowNode = e.number;
        else if (e.name == "$D_X") c.digitalUnknownNode = e.number;
    }
    for (NetlistPart& p : c.parts) {
        for (size_t k = 0; k < p.pinNodes.size(); ++k) {
            int& n = p.pinNodes[k];
            if (n < 0 || n >= size) {
                n = 0;
                continue;
            }
            const int pinKind = IsDigitalPin(p, static_cast<int>(k)) && !allAnalog ? 1 : 0;
            // By now each call has its settled definition, so IsDigitalPin reads the final
            // letters. A pin whose kind differs from its node's gets 0, since the node's number
            // would mean another node in the pin's own sequence.
            n = kindOf[n] == pinKind ? newNumber[n] : 0;
        }
    }
    return 0;
}

// ---- parts by name --------------------------------------------------------------------

int InsertPartNames(NetlistCircuit& c) {
    for (size_t i = 0; i < c.parts.size(); ++i) {
        // A name used twice finds its first part, as the walk of the list does.
        c.partTrie.InsertIfAbsent(GetScopedPartName(c.tables, c.parts[i]), static_cast<int>(i));
    }
    return 0;
}

int FindPartByName(NetlistCircuit& c, const std::string& nameIn, int scope) {
    std::string name = nameIn.substr(0, 100);
    for (char& ch : name) ch = ToUpperMap(ch);
    // A negative scope takes the name as a full scoped one, such as X1.R2; scope 1 adds no prefix,
    // and other scopes put theirs in front.
    const std::string key = scope < 0 || scope == 1 ? name : MakeScopedName(c.tables, name, scope);
    // The trie answers once InsertPartNames has filled it; before that, the list is walked, and
    // the first match wins in both cases.
    if (c.partTrie.InnerNodeCount() > 0) return c.partTrie.Lookup(key);
    for (size_t i = 0; i < c.parts.size(); ++i) {
        const NetlistPart& p = c.parts[i];
        // Skipping other scopes spares building their scoped names. A name with a dot may belong
        // to a deeper scope, so it is compared with every part.
        if (scope >= 0 && p.scope != scope && name.find('.') == std::string::npos) continue;
        if (strcasecmp(GetScopedPartName(c.tables, p).c_str(), key.c_str()) == 0) return static_cast<int>(i);
    }
    return -1;
}

// ---- the whole read -------------------------------------------------------------------

namespace {

// The I/O level of digital parts without IO_LEVEL: the DIGIOLVL option, 2 by default.
int DefaultIoLevel(OptionTargets* options) {
    OptionTarget t;
    if (!options || !options->Find("DIGIOLVL", &t)) return 2;
    // The value is held between 1 and 4, and a real one loses its fraction first: 3.7 gives 3 and
    // 9 gives 4.
    if (t.integer) return std::clamp(static_cast<int>(*t.integer), 1, 4);
    if (t.real) return std::clamp(static_cast<int>(*t.real), 1, 4);
    return 2;
}

}  // namespace

// Turns the parts as read into the flat circuit. Each step runs only while the code is 0, but the
// prompts are sent in any case, so that the last one blanks the status text after a failure too.
int ExpandCallsAndRenumber(NetlistCircuit& c, OptionTargets* options) {
    auto prompt = [&c](const char* text) {
        if (c.statusPrompt) c.statusPrompt(text);
    };
    prompt("Processing subcircuits.");
    int code = ExpandSubcktCalls(c);
    // The interface parts are calls of their own: expanded before the renumbering.
    prompt("Scan for AtoD interface.");
    if (!code) code = InsertMixedSignalInterfaces(c, DefaultIoLevel(options));
    prompt("Processing subcircuits.");
    // The second pass expands the interface calls just inserted; without it they would reach the
    // renumbering as unexpanded calls.
    if (!code) code = ExpandSubcktCalls(c);
    if (!code && options) code = ApplyOptionsStatements(c, *options, 0);
    prompt("Remapping nodes.");
    if (!code) code = RenumberNetlistNodes(c, false);
    prompt("");
    return code;
}

// Gives back spare room and changes no contents. The arrays may move in memory, so no pointer or
// reference into them may be held across this call; indexes stay good.
void CompactReadTables(NetlistCircuit& c) {
    // A subcircuit call's attributes grew one at a time, to twice what thousands of calls
    // keep.
    for (NetlistPart& p : c.parts) p.object.attrs.shrink_to_fit();
    c.nodes.entries.shrink_to_fit();
    c.nodes.trie.ShrinkToFit();
    c.partTrie.ShrinkToFit();
    // A table a subcircuit call adds a row to grew by doubling; the run reads them only.
    c.tables.scopes.shrink_to_fit();
    c.tables.defines.rows.shrink_to_fit();
    c.scopeInfo.shrink_to_fit();
    c.tables.models.shrink_to_fit();
    // The define look-ups of the read are done: a later one indexes its row again.
    c.tables.defines.DropNameIndexes();
}

// Reads a text circuit from nothing. The global include comes before the circuit's text, so its
// defines are complete when the cards are read, and EndNetlistRead runs whatever the outcome.
int ReadTextCircuit(NetlistCircuit& c, OptionTargets* options) {
    ClearCompiledCircuit(c, kClearWholeCompile);
    // A named object, so that it lives until the function returns and covers each step of the
    // read.
    const ActiveModelIndex modelIndex(c.tables.modelIndex);
    int code = BeginNetlistRead(c);
    if (!code) code = ReadGlobalInclude(c);
    if (!code) code = ReadSpiceNetlist(c);
    // This comes before the expansion, where DefaultIoLevel looks up the I/O level in the same
    // options.
    if (!code && options) code = ApplyOptionsStatements(c, *options, 1);
    if (!code) code = ExpandCallsAndRenumber(c, options);
    EndNetlistRead(c);
    return code;
}

}  // namespace ob7
