/*
 * Brings the model and subcircuit text used by a circuit's parts into its text page. RefreshModels
 * compiles the circuit through ExpandCircuit, walks the parts and edits the page: text from other
 * files is inserted ahead of the end line, and with the update choice local definitions are
 * replaced by the library's. Each edit that adds or removes lines must be followed by
 * ShiftTextLineRefs, because later edits find local statements by their stored line. An emptied
 * sourceName marks a model as done, and the refreshed flag does so for a subcircuit. The compiled
 * tables are cleared at the end.
 */
#include "netlist/refresh_models.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "netlist/library_index.h"
#include "netlist/model_statement_text.h"
#include "netlist/model_statements.h"
#include "netlist/netlist_reader.h"
#include "netlist/text_page_ops.h"

namespace ob7 {

namespace {

constexpr int kKindUio = 31;

// Counts a last line without a line feed, so a text ending in one counts one more: "A\nB" is 2.
int CountLines(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Inserts a text as lines of their own at `*line`, advancing it.
void InsertLines(NetlistCircuit& c, int* line, const std::string& text) {
    AppendToTextPage(*c.page, *line, text, kAppendAsLine);
    // Statements at the insertion line itself move down too, hence the line before it as the
    // limit.
    ShiftTextLineRefs(c, *line - 1, CountLines(text));
    *line += CountLines(text);
}

// The physical lines [first, next) of the logical statement at a line.
int StatementEnd(const NetlistTextPage& page, int first) {
    const std::string text = page.Text();
    NetlistLineSource src;
    src.OpenOnText(text, page.Title(), TextPageLineStart(page, first), std::string::npos, first);
    std::string line;
    ReadLogicalLine(src, line, kLineNoTrailingComments);
    // Spans at least one line, so a replacement always has a line to delete.
    return std::max(src.line, first + 1);
}

// Replaces the local statement's lines by the library statement's text.
void RefreshPartModel(NetlistCircuit& c, int local, int kind) {
    // Expects the local name to carry the one-character prefix its caller adds; substr(1) removes
    // it for the library look-up.
    const ModelStatement& l = c.tables.models[local];
    const std::string text = GetModelStatementText(c.tables, nullptr, kind, -1, c.tables.models[local].name.substr(1),
                                                   true, nullptr, nullptr, nullptr);
    if (l.originKind != kOriginCircuitText && l.originKind != kOriginTextFile) return;
    const int first = l.origin.line;
    const int next = StatementEnd(*c.page, first);
    // Deletes from the last line up, so the numbers of the lines still to go stay valid.
    for (int k = next - 1; k >= first; --k) DeleteTextPageLine(*c.page, k);
    AppendToTextPage(*c.page, first, text, kAppendAsLine);
    ShiftTextLineRefs(c, first, CountLines(text) - (next - first));
}

// Chooses by where the model was found. A name not found in the part's scope is inserted; one from
// this page is replaced by the library's when updating; one from another source is copied in
// unless it is included.
void RefreshPartModelStatement(NetlistCircuit& c, const NetlistPart& part, const std::string& attrText, int kind,
                               bool update) {
    if (attrText.empty()) return;
    std::string name;
    if (SubstituteDefines(c.tables, name, part.scope, attrText, false)) return;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    const std::string title = c.page->Title();
    const int found = FindModelInScope(c.tables, kind, part.scope, name);
    if (found < 0) {
        InsertModelText(c, name, kind);
        return;
    }
    // Already handled for an earlier part that uses the same model.
    if (c.tables.models[found].sourceName.empty()) return;
    if (strcasecmp(c.tables.models[found].sourceName.c_str(), title.c_str()) == 0) {
        if (update) {
            // Hide the local statement so that the look-up finds the library's.
            std::string& localName = c.tables.models[found].name;
            const std::string saved = localName;
            localName.insert(localName.begin(), '\x01');
            int error = 0;
            const int library = FindModelStatement(c.tables, kind, 1, saved, &error);
            if (library >= 0 && library != found) {
                RefreshPartModel(c, found, kind);
                // Marks the library statement as done too, so a part that resolves to it does not
                // insert it again.
                c.tables.models[library].sourceName.clear();
            }
            // The name is restored whether or not a library statement was found; otherwise later
            // look-ups would miss this model.
            c.tables.models[found].name = saved;
        }
    } else if (!c.tables.models[found].included) {
        InsertModelText(c, name, kind);
    }
    // Has to follow InsertModelText, which sets sourceName to the page title again.
    c.tables.models[found].sourceName.clear();
}

// The text of a definition from its header to the line end after its ".ENDS".
std::string ReadBlock(const std::string& text, size_t start) {
    size_t p = start;
    // Nested definitions raise the level: two headers give 2, the first ".ENDS" lowers it to 1 and
    // the second ends the block. Upper-casing touches only the copied line, so the block keeps its
    // own spelling. Text without a matching ".ENDS" gives an empty string, on which the callers
    // leave the page unchanged.
    int level = 0;
    while (p < text.size()) {
        size_t e = text.find('\n', p);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(p, e - p);
        const size_t nb = line.find_first_not_of(" \t");
        line = nb == std::string::npos ? std::string() : line.substr(nb);
        for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (line.rfind(".SUBCKT", 0) == 0) ++level;
        if ((line.rfind(".ENDS", 0) == 0) && --level <= 0) {
            std::string block = text.substr(start, e - start);
            if (!block.empty() && block.back() == '\r') block.pop_back();
            return block;
        }
        p = e + 1;
    }
    return {};
}

// A file that cannot be read becomes empty text, which ReadBlock turns into an empty block.
std::string FileText(const std::string& path) {
    std::string text;
    if (ReadLibrarySource(path, text)) return {};
    return text;
}

void RefreshSubcktText(NetlistCircuit& c, const NetlistPart& part, bool update) {
    const int scope = part.openedScope;
    if (scope < 2 || scope >= static_cast<int>(c.tables.scopes.size())) return;
    const SubcktScopeInfo& info = c.scopeInfo[scope];
    // Several parts may open scopes of the same subcircuit, so the name is compared across scopes
    // to handle its text once.
    for (size_t s = 2; s < c.tables.scopes.size(); ++s)
        if (c.tables.scopes[s].refreshed && c.scopeInfo[s].subcktName.view() == info.subcktName.view()) return;
    // Set before the text is fetched, so a failed attempt is not repeated for the next part.
    c.tables.scopes[scope].refreshed = true;
    const std::string& file = c.tables.scopes[scope].filePath;
    const bool local = file == c.page->Title();
    if (!local) {
        const std::string block = ReadBlock(FileText(file), info.start);
        if (block.empty()) return;
        int line = FindEndLine(*c.page);
        InsertLines(c, &line, "***  From file " + file);
        InsertLines(c, &line, block);
        return;
    }
    if (!update) return;
    int error = 0;
    LibrarySearchResult result;
    const long position = FindModelOrSubckt(c.tables, 0, info.subcktName.str(), kFindSubckt, &error, &result);
    if (position < 0 || result.fileName.empty()) return;
    const std::string block = ReadBlock(FileText(result.fileName), static_cast<size_t>(position));
    if (block.empty()) return;
    const std::string old = ReadBlock(c.page->Text(), info.start);
    if (old.empty()) return;
    c.page->Replace(info.start, info.start + old.size(), ToCrLf(block));
    ShiftTextLineRefs(c, info.startLine, CountLines(block) - CountLines(old));
}

}  // namespace

// Moves only statements strictly after the line. Included statements and those of other sources
// keep their numbers, since these do not count lines of this page.
void ShiftTextLineRefs(NetlistCircuit& c, int line, int count) {
    for (ModelStatement& m : c.tables.models)
        if ((m.originKind == kOriginCircuitText || m.originKind == kOriginTextFile) && !m.included &&
            m.origin.line > line && strcasecmp(m.sourceName.c_str(), c.page->Title().c_str()) == 0)
            m.origin.line += count;
}

// Uses only the first word of the name. The notes on source and memo go in first and InsertLines
// advances the line, so textLine is where the model text itself begins. A statement already in
// scope 1 is pointed at the new text instead of being added twice.
void InsertModelText(NetlistCircuit& c, const std::string& nameIn, int kind) {
    const std::string name = nameIn.substr(0, nameIn.find(' '));
    std::string source, memo;
    const std::string text = GetModelStatementText(c.tables, nullptr, kind, -1, name, true, &source, &memo, nullptr);
    int line = FindEndLine(*c.page);
    if (!source.empty()) InsertLines(c, &line, "*** From file " + source);
    if (!memo.empty()) InsertLines(c, &line, "*** " + memo);
    const int textLine = line;
    InsertLines(c, &line, text);
    const int local = FindModelInScope(c.tables, kind, 1, name);
    if (local < 0) {
        AddModelStatement(c.tables, text.c_str(), 1, StatementOrigin{nullptr, textLine}, kOriginCircuitText, false,
                          c.page->Title());
        return;
    }
    ModelStatement& m = c.tables.models[local];
    m.origin = StatementOrigin{nullptr, textLine};
    m.originKind = kOriginCircuitText;
    m.scope = 1;
    m.sourceName = c.page->Title();
}

// The index found for each model is not used here; only the error counts, and the first one ends
// the pass.
int ExpandCircuit(NetlistCircuit& c, int flags, const CircuitRead& read) {
    const int code = read ? read(c) : ReadTextCircuit(c);
    if (code || !(flags & kExpandResolveModels)) return code;
    for (const NetlistPart& p : c.parts) {
        if (!IsValidComponentType(p.type) || ComponentTypeTable[p.type].modelType < 0) continue;
        const int attr = ComponentTypeTable[p.type].domain == 1 ? ATTR_TIMING_MODEL : ATTR_MODEL;
        const std::string name = PartAttr(p, attr);
        if (name.empty()) continue;
        int error = 0;
        FindModelStatement(c.tables, ComponentTypeTable[p.type].modelType, p.scope, name, &error);
        if (error) return error;
    }
    return 0;
}

int RefreshModels(NetlistCircuit& c, const RefreshChoice& choice, const CircuitRead& read) {
    if (c.tables.services->AnalysisKind() != -1) return 0;
    c.analysisKind = -1;
    // This global must be cleared on both ways out below, or it would stay on after the refresh.
    NetlistTranslateMode = true;
    if (int code = ExpandCircuit(c, kExpandResolveModels, read)) {
        NetlistTranslateMode = false;
        ClearCompiledCircuit(c, kClearWholeCompile);
        return code;
    }
    for (size_t i = 0; i < c.parts.size(); ++i) {
        // Copied, so p stays valid whatever happens to c.parts during the refresh.
        const NetlistPart p = c.parts[i];
        // With a caller's own reader, only parts of scope 1 are refreshed.
        if (!IsValidComponentType(p.type) || (read && p.scope != 1)) continue;
        const ComponentTypeRow& row = ComponentTypeTable[p.type];
        if (choice.modelStatements && row.modelType >= 0) {
            const int attr = row.domain == 1 ? ATTR_TIMING_MODEL : ATTR_MODEL;
            RefreshPartModelStatement(c, p, PartAttr(p, attr), row.modelType, choice.update);
            if (TypeHasDefaultAttr(p.type, ATTR_IO_MODEL))
                RefreshPartModelStatement(c, p, PartAttr(p, ATTR_IO_MODEL), kKindUio, choice.update);
        }
        if (choice.subcircuits && p.type == CT_SUBCKT) RefreshSubcktText(c, p, choice.update);
    }
    NetlistTranslateMode = false;
    ClearCompiledCircuit(c, kClearWholeCompile);
    return 0;
}

}  // namespace ob7
