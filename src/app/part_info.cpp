/*
 * Shows where the thing behind an information click is defined. ShowPartInfo starts from a
 * schematic part and RunTextLine from one statement; RunTextAreaLine first joins a statement's
 * continuation lines and then hands it to RunTextLine. Both build a temporary InfoCircuit, use its
 * tables to resolve symbols, models and subcircuits, and open a file, a library window or a line
 * of the circuit. They do nothing unless Shell.analysisKind is -1 and the circuit could be read.
 * InstallPartInfo connects them to the views.
 */
#include "app/part_info.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "app/compile_error_place.h"
#include "app/main_frame.h"
#include "foundation/text_functions.h"
#include "libraries/attribute_ids.h"
#include "circuit/views/find_dialog.h"
#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/compiler/macro_expansion.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/define_table.h"
#include "netlist/library_index.h"
#include "netlist/model_statements.h"
#include "netlist/netlist_text_page.h"
#include "netlist/refresh_models.h"
#include "netlist/views/circuit_view_commands.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/txt_edit.h"

namespace ob7 {

namespace {

constexpr int kMsgFileMissing = 16000 + 2;  // the runtime library's "No such file or directory"
constexpr int kLongestLine = 399;

std::string TrimWhite(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string Unquoted(std::string s)
{
    // Quotes are removed wherever they stand, not only at the ends, and blanks that were inside
    // them are trimmed afterwards.
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    return TrimWhite(s);
}

bool StartsWithWord(const std::string& line, const char* word)
{
    const size_t n = std::strlen(word);
    // The word must be followed by white space or the end of the line, so ".SUBCKTS" does not
    // count as ".SUBCKT". Case is ignored.
    return line.size() >= n && strncasecmp(line.c_str(), word, n) == 0 &&
           (line.size() == n || std::isspace(static_cast<unsigned char>(line[n])));
}

// The circuit of a view read as an analysis reads it, without building devices.
class InfoCircuit {
public:
    explicit InfoCircuit(CCTDraw& view)
        : services_(view), page_(view.document->path, StatementText(view)), circuit(services_, page_)
    {
        // A schematic is read from its document, a text circuit by expanding the statement page. A
        // non-zero code means the reading failed, and callers stop before they use the tables.
        if (dynamic_cast<CCirDraw*>(&view))
            code = ReadSchematicCircuit(*view.document, circuit);
        else
            code = ExpandCircuit(circuit, 0);
    }
    // The compiled data is released here, so nothing taken from the tables by pointer or reference
    // may outlive the InfoCircuit.
    ~InfoCircuit() { ClearCompiledCircuit(circuit, kClearWholeCompile); }
    InfoCircuit(const InfoCircuit&) = delete;
    InfoCircuit& operator=(const InfoCircuit&) = delete;

    // A text with the circuit's symbols replaced; one without symbols keeps its case.
    std::string Substituted(const std::string& text)
    {
        std::string out;
        if (text.empty() || SubstituteDefines(circuit.tables, out, kMainScope, text, false) != 0)
            return text;
        // Substitution can return the text in upper case even when it replaced nothing. Comparing
        // with the upper-cased input detects that, and the original spelling is returned; a failed
        // substitution also gives the text back unchanged.
        return out == UpperCased(text) ? text : out;
    }

private:
    static std::string StatementText(CCTDraw& view)
    {
        // The document must hold the latest edits before its statements are read, or the lines
        // found would not match what the window shows.
        view.SyncTextToDocument();
        if (dynamic_cast<CCirDraw*>(&view))
            return SchematicStatementText(*view.document);
        return view.textArea.IsCreated() ? view.textArea.GetText() : view.document->text;
    }
    // Members are constructed in the order they are declared. The circuit takes both of these in
    // its constructor, so they must stay declared above it.
    CircuitViewServices services_;
    StringTextPage page_;

public:
    NetlistCircuit circuit;
    int code = 0;
};

// A file a line or an attribute names: beside the circuit, else along the data folders.
std::string ResolveNamedFile(const CCTDraw& view, const std::string& name)
{
    std::string path = Unquoted(name);
    if (path.empty())
        return path;
    // Only a relative name in a circuit that has a path can be looked for beside it. When that
    // file is missing, or the name is absolute, the data path is used to resolve the name instead.
    if (std::filesystem::path(path).is_relative() && !view.document->path.empty()) {
        const std::string beside = GetFileDriveDir(view.document->path) + path;
        if (CheckFileExists(beside) == 0)
            return beside;
    }
    ResolveFilePath(path, kDataPath);
    return path;
}

void ReportMissingFile(CCTDraw& view, const std::string& path)
{
    // The path is stored first because the message that follows picks up the pending text.
    SetPendingMessageText(path.c_str());
    ReportMessage("PE", &view, kMsgFileMissing);
}

// A text file in its window; a missing one is reported.
void OpenTextFile(CCTDraw& view, const std::string& path, int line = -1)
{
    if (path.empty() || CheckFileExists(path) != 0) {
        ReportMissingFile(view, path);
        return;
    }
    // A line number of 0 or more opens the file at that place; the default of -1 opens it as a
    // plain text window.
    if (line >= 0) {
        ShowStatementPlace(view, path, line);
        return;
    }
    OpenFileByKind(path, kDrawText);
}

// A macro file completed as macros are found; true when it opened as a circuit.
bool OpenMacroFile(CCTDraw& view, const std::string& name)
{
    const std::string folder = view.document->path.empty() ? std::string() : GetFileDriveDir(view.document->path);
    const std::string path = ResolveMacroFileName(TrimWhite(name), folder);
    if (path.empty() || CheckFileExists(path) != 0)
        return false;
    return OpenFileByKind(path, kDrawSchematic) != nullptr;
}

// The ".SUBCKT name" line of the circuit's own statements (from 0, as the reader counts
// them), or -1.
int OwnSubcktLine(const std::string& text, const std::string& name)
{
    // Every line is counted, blank ones and comments included, so the result can be passed on as a
    // position in the text.
    int line = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = TrimWhite(text.substr(start, end - start));
        if (StartsWithWord(l, ".SUBCKT")) {
            // The seven characters of ".SUBCKT" are skipped and the next word is the name:
            // ".SUBCKT OPA 1 2 3" gives OPA.
            const std::string rest = TrimWhite(l.substr(7));
            const std::string word = rest.substr(0, rest.find_first_of(" \t"));
            if (strcasecmp(word.c_str(), name.c_str()) == 0)
                return line;
        }
        ++line;
        start = end + 1;
    }
    return -1;
}

// A subcircuit shown where it is defined: the circuit's own text, else its library file.
bool ShowSubckt(CCTDraw& view, InfoCircuit& info, const std::string& name)
{
    if (name.empty())
        return false;
    // The circuit's own definition is tried before the libraries. An empty path given to
    // ShowStatementPlace stands for the circuit itself.
    if (const int line = OwnSubcktLine(info.circuit.page->Text(), name); line >= 0) {
        ShowStatementPlace(view, std::string(), line);
        return true;
    }
    int error = 0;
    LibrarySearchResult found;
    if (FindModelOrSubckt(info.circuit.tables, 0, UpperCased(name), kFindSubcktFile, &error, &found) < 0 || found.fileName.empty())
        return false;
    OpenTextFile(view, found.fileName, std::max(0, found.line));
    return true;
}

// Where a model statement came from: the circuit's text or a part's, an include file or
// text library at its line, or a binary library in its window.
void ShowModelOrigin(CCTDraw& view, const ModelStatement& m)
{
    // The model's origin decides which window opens. Negative line numbers are raised to 0, since
    // OpenTextFile would take them as no line at all.
    switch (m.originKind) {
    case kOriginBinaryLibrary:
        OpenFileByKind(m.sourceName, kDrawModelLibrary);
        break;
    case kOriginTextFile:
        OpenTextFile(view, m.sourceName, std::max(0, m.origin.line));
        break;
    default:
        ShowStatementPlace(view, m.sourceName == view.document->path ? std::string() : m.sourceName,
                           std::max(0, m.origin.line));
        break;
    }
}

// The .DEFINE of a symbol in the circuit's main scope shown where it stands.
void ShowDefine(CCTDraw& view, InfoCircuit& info, const std::string& symbol)
{
    if (symbol.empty())
        return;
    const DefineTable& table = info.circuit.tables.defines;
    const int index = FindDefineIndex(table, kMainScope, UpperCased(symbol));
    // The index is valid only within the main scope's row. When that scope lacks the symbol, the
    // search by name over the tables is the second chance.
    const DefineEntry* entry = index >= 0 && static_cast<size_t>(kMainScope) < table.rows.size()
                                   ? &table.rows[static_cast<size_t>(kMainScope)][static_cast<size_t>(index)]
                                   : FindDefineByName(info.circuit.tables, UpperCased(symbol));
    // An entry with a negative line has no place in the text to show, so nothing happens.
    if (entry && entry->origin.line >= 0)
        ShowStatementPlace(view, std::string(), entry->origin.line);
}

std::string AttrText(const CircuitObject& part, int id)
{
    const AttrNode* a = part.FindAttr(id);
    return a ? a->value : std::string();
}

bool IsPlaPrimitive(int type) { return type >= 101 && type <= 112; }

void ShowDataFile(CCirDraw& view, std::string file, bool userSource)
{
    file = Unquoted(file);
    // A user source is shown through its USR file: "in.dat" becomes "in.USR" before the folders
    // are searched.
    if (userSource && !file.empty())
        ReplaceFileExtension(file, "USR");
    OpenTextFile(view, ResolveNamedFile(view, file));
}

}  // namespace

void ShowPartInfo(CCirDraw& view, const HitRecord& hit)
{
    if (Shell.analysisKind != -1 || !view.document)
        return;
    if (hit.family == kHitGridText) {
        // False marks the text as not coming from the text area, so a grid text beginning with X
        // is not taken for a subcircuit call.
        RunTextLine(view, static_cast<const GridText*>(hit.object)->text, false);
        return;
    }
    if (hit.family != kHitSchematicObject || hit.objectKind != kHitComponent)
        return;
    auto& part = *static_cast<CircuitObject*>(hit.object);
    // The type is used below as an index into ComponentTypeTable, so a part without a definition
    // or with an invalid type has to stop here.
    if (!part.def || !IsValidComponentType(part.def->type))
        return;
    const int type = part.def->type;
    InfoCircuit info(view);
    if (info.code)
        return;
    switch (type) {
    case CT_USER_SOURCE:
    case CT_FSTIM:
    case CT_S_PORT:
        ShowDataFile(view, info.Substituted(AttrText(part, ATTR_FILE)), type == CT_USER_SOURCE);
        return;
    case CT_MACRO: {
        std::string name = info.Substituted(AttrText(part, ATTR_FILE));
        // A parameter list is cut off, so "amp(gain=2)" looks for "amp".
        name = TrimWhite(name.substr(0, name.find('(')));
        // The macro file has precedence; only when it does not open is a subcircuit with the
        // file's title looked for. The missing file is reported when both fail.
        if (OpenMacroFile(view, name) || ShowSubckt(view, info, GetFileTitle(name)))
            return;
        ReportMissingFile(view, name);
        return;
    }
    case CT_SUBCKT:
        ShowSubckt(view, info, info.Substituted(AttrText(part, ATTR_NAME)));
        return;
    // These attributes hold the name of a .DEFINE symbol. It is passed unsubstituted, because
    // substitution would put the definition in place of the name to look for.
    case CT_STIM: ShowDefine(view, info, AttrText(part, ATTR_COMMAND)); return;
    case CT_LOGICEXP: ShowDefine(view, info, AttrText(part, ATTR_LOGIC)); return;
    case CT_PINDLY: ShowDefine(view, info, AttrText(part, ATTR_PINDELAY)); return;
    case CT_CONSTRAINT: ShowDefine(view, info, AttrText(part, ATTR_CONSTRAINT)); return;
    default: break;
    }
    if (IsPlaPrimitive(type)) {
        const std::string file = AttrText(part, ATTR_FILE);
        // A file name wins over inline data. Without one, the data attribute is taken as the
        // symbol whose .DEFINE is shown.
        if (!Unquoted(file).empty())
            ShowDataFile(view, info.Substituted(file), false);
        else
            ShowDefine(view, info, AttrText(part, ATTR_DATA));
        return;
    }
    const int modelType = ComponentTypeTable[type].modelType;
    // Types of domain 1 name their model in the timing model attribute, the others in the model
    // attribute.
    const int attr = ComponentTypeTable[type].domain == 1 ? ATTR_TIMING_MODEL : ATTR_MODEL;
    const std::string name = UpperCased(info.Substituted(AttrText(part, attr)));
    int error = 0;
    // A type without a model kind or a part without a model name skips the search and goes on to
    // the attribute dialog.
    const int index = modelType < 0 || name.empty()
                          ? -1
                          : FindModelStatement(info.circuit.tables, modelType, kMainScope, name, &error);
    if (index >= 0) {
        ShowModelOrigin(view, info.circuit.tables.models[static_cast<size_t>(index)]);
        return;
    }
    // With no model statement to show, the part's attributes are opened instead; grounds and
    // jumpers are left alone.
    if (type != CT_GROUND && type != CT_JUMPER)
        view.OpenAttributeDialog(part, nullptr);
}

void RunTextAreaLine(CCTDraw& view, int line)
{
    if (!view.textArea.IsCreated() || line < 0 || line >= view.textArea.GetLineCount())
        return;
    auto lineText = [&](int n) {
        // One byte beyond the longest line leaves room for the terminating zero.
        char text[kLongestLine + 1];
        view.textArea.GetLine(n, text, sizeof text);
        return std::string(text);
    };
    // A '+' line continues the statement above it: the statement is read whole.
    while (line > 0 && TrimWhite(lineText(line)).rfind('+', 0) == 0)
        --line;
    auto uncommented = [&](int n) {
        // When a line has no semicolon, find returns npos and substr keeps the whole line.
        const std::string l = lineText(n);
        return l.substr(0, l.find(';'));
    };
    std::string text = uncommented(line);
    for (int next = line + 1; next < view.textArea.GetLineCount(); ++next) {
        const std::string more = TrimWhite(uncommented(next));
        // The first line that does not begin with '+' ends the statement, and that includes a
        // blank line or one holding only a comment.
        if (more.rfind('+', 0) != 0)
            break;
        // The '+' gives way to a blank so that words do not run together: "M1 1 2 3" followed by
        // "+ 4 NMOS ; load" becomes "M1 1 2 3  4 NMOS".
        text += ' ' + more.substr(1);
    }
    RunTextLine(view, text, true);
}

void RunTextLine(CCTDraw& view, const std::string& line, bool fromTextArea)
{
    // This check is repeated here because lines from the text area arrive without passing through
    // ShowPartInfo.
    if (Shell.analysisKind != -1 || !view.document)
        return;
    InfoCircuit info(view);
    if (info.code)
        return;
    std::string text = TrimWhite(line);
    if (text.empty())
        return;
    if (fromTextArea && (text[0] == 'x' || text[0] == 'X')) {
        // A subcircuit call: its last word, before any TEXT: or PARAMS: part.
        std::string call = UpperCased(text);
        // The cuts below look for a leading blank, so tabs are turned into blanks first.
        std::replace(call.begin(), call.end(), '\t', ' ');
        // "X1 1 2 OPAMP PARAMS: GAIN=2" is cut to "X1 1 2 OPAMP", whose last word is the
        // subcircuit. Each cut works on what the previous one left, so the order of the two
        // keywords in the line does not matter.
        for (const char* cut : {";", " TEXT:", " PARAMS:"})
            if (const size_t at = call.find(cut); at != std::string::npos)
                call.resize(at);
        call = TrimWhite(call);
        const size_t blank = call.find_last_of(' ');
        if (blank != std::string::npos)
            ShowSubckt(view, info, call.substr(blank + 1));
        return;
    }
    if (text[0] != '.')
        return;
    const size_t keywordEnd = text.find_first_of(" \t");
    const std::string keyword = UpperCased(text.substr(0, keywordEnd));
    const std::string rest = keywordEnd == std::string::npos ? std::string() : TrimWhite(text.substr(keywordEnd));
    if (keyword == ".LIB" || keyword == ".LIBRARY") {
        std::string name = rest;
        NormalizeLibraryName(name);
        // The extension is compared in upper case; an LBR library opens in the model library
        // window, and other names are opened as text.
        const std::string extension = UpperCased(GetFileExtension(name));
        if (extension == ".LBR")
            OpenFileByKind(name, kDrawModelLibrary);
        else
            OpenTextFile(view, ResolveNamedFile(view, name));
    } else if (keyword == ".INC" || keyword == ".INCLUDE") {
        OpenTextFile(view, ResolveNamedFile(view, rest));
    } else if (keyword == ".MACRO") {
        // ".MACRO name file(parameters)"
        const size_t nameEnd = rest.find_first_of(" \t");
        // A .MACRO line without a second word names no file, so there is nothing to open.
        if (nameEnd == std::string::npos)
            return;
        std::string file = TrimWhite(rest.substr(nameEnd));
        // The file name ends at its parameter list: "amp(R,C)" leaves "amp".
        file = TrimWhite(file.substr(0, file.find('(')));
        if (!OpenMacroFile(view, file))
            ReportMissingFile(view, file);
    }
}

void InstallPartInfo()
{
    // Both hooks are static members, so one installation serves every view and editor.
    CCirDraw::infoClick = [](CCirDraw& view, const HitRecord& hit) { ShowPartInfo(view, hit); };
    CTxtEdit::infoDoubleClick = [](CTxtEdit& editor, int line) {
        auto* view = dynamic_cast<CCTDraw*>(editor.Owner());
        // False tells the editor that the double click was not used here; only a circuit view in
        // Info mode takes it.
        if (!view || view->currentMode != kModeInfo)
            return false;
        RunTextAreaLine(*view, line);
        return true;
    };
}

}  // namespace ob7
