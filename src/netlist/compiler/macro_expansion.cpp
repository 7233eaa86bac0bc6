#include "netlist/compiler/macro_expansion.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/document_files.h"
#include "circuit/circuit_file.h"
#include "circuit/node_numbering.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/define_table.h"
#include "netlist/library_index.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

namespace {

constexpr int kMaxScopeIndex = INT16_MAX;
constexpr int kMsgMissingParameterValue = 10871;  // "%EMissing value for '%s'."
constexpr int kMsgBadStatement = 10872;           // "%EBad '%s'."
constexpr int kMsgParameterCountMismatch = 10873;
constexpr int kMsgBadParameters = 10874;          // "%EBad parameters '%s'."
constexpr int kMsgPinNotDefined = 10877;          // "%EPin '%s' not defined."
constexpr int kMsgRecursiveMacro = 10878;         // "%ERecursive macro found '%s'."
constexpr int kMsgReservedName = 10889;
constexpr int kMsgHiddenNodeMissing = 10860;
constexpr int kUnbound = -1;
constexpr int kLabelOnly = -2;  // bound to a pin label that touches no node of the macro

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
    return strncasecmp(s.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The parameter error: what the macro asks for and what the part supplies, then the text.
int ReportMacroParameters(NetlistCircuit& c, int part, const std::string& required, int code, const char* argument) {
    const NetlistPart& p = c.parts[part];
    std::string supplied = PartAttr(p, ATTR_VALUE);
    const size_t open = supplied.find('(');
    if (open != std::string::npos) supplied = supplied.substr(open);
    ReportMessage("dMMMME", c.tables.services->ReportOwner(), "File:", PartFileName(c, p).c_str(), "Part:",
                  PartAttr(p, ATTR_PART).c_str(), "Parameters required", required.empty() ? "None" : required.c_str(),
                  "Parameters supplied", supplied.empty() ? "None" : supplied.c_str(), code, argument);
    return kMsgReported;
}

// A macro path already open among the scopes above: the same file expanding itself.
int CheckMacroRecursion(NetlistCircuit& c, int scope) {
    const int owner = c.scopeInfo[scope].ownerPart;
    const std::string& path = c.tables.scopes[scope].filePath;
    for (int s = c.parts[owner].scope; s > 1;) {
        if (c.tables.scopes[s].kind == kScopeSchematic && strcasecmp(c.tables.scopes[s].filePath.c_str(), path.c_str()) == 0)
            return ReportPartError(c, owner, kMsgRecursiveMacro, c.tables.scopes[scope].title.c_str());
        const int up = c.scopeInfo[s].ownerPart;
        if (up < 0) break;
        s = c.parts[up].scope;
    }
    return 0;
}

// The document a scope up to `last` loaded for the file (compared ignoring case), or null:
// every part of one macro expands from one read of its file.
CircuitDocument* FindScopeDocument(NetlistCircuit& c, int last, const std::string& path) {
    for (int s = 0; s <= last && s < static_cast<int>(c.tables.scopes.size()); ++s) {
        const ScopeEntry& entry = c.tables.scopes[s];
        if (entry.document && strcasecmp(entry.filePath.c_str(), path.c_str()) == 0)
            return static_cast<CircuitDocument*>(entry.document);
    }
    return nullptr;
}

// Ties node a to node b (0 ground) for the renumbering, following the ties made so far so
// that chains end at one node.
void AddNodeTie(NetlistCircuit& c, int a, int b) {
    for (const auto& [from, to] : c.nodes.ties)
        if (from == b) b = to;
    if (a == b) return;
    if (a == 0) std::swap(a, b);
    for (auto& [from, to] : c.nodes.ties)
        if (to == a) to = b;
    c.nodes.ties.push_back({a, b});
}

// The file reference of the macro alias `name`: a .MACRO statement of the circuit, else
// one of the circuit's model libraries (whose folder then comes first in the file's
// search). Empty when neither names it; *error receives 0 or 15055 (reported).
std::string FindMacroAlias(NetlistCircuit& c, const std::string& name, std::string* folder, int* error) {
    *error = 0;
    for (const StatementLine& s : c.statements) {
        if (!StartsWithNoCase(s.text, ".MACRO ")) continue;
        const std::string rest = Trim(s.text.substr(7));
        const size_t blank = rest.find_first_of(" \t");
        if (blank != std::string::npos && strcasecmp(rest.substr(0, blank).c_str(), name.c_str()) == 0)
            return Trim(rest.substr(blank));
    }
    LibrarySearchResult found;
    if (name.empty() || FindModelOrSubckt(c.tables, 0, Upper(name), kFindMacro, error, &found) != 0) return std::string();
    *folder = GetFileDriveDir(found.fileName);
    return Trim(found.text);
}

// The formal parameters of a .PARAMETERS statement ("(R, C=1n)"), or -1 when malformed.
int ParseParameterList(const std::string& statement, std::vector<std::string>& formals) {
    const std::string rest = Trim(statement.substr(std::strlen(".PARAMETERS")));
    if (rest.empty() || rest[0] != '(') return -1;
    return NextMacroArgument(formals, rest.substr(1));
}

// The statements of the macro's text area and grid texts, read in the macro's scope as
// the circuit's own are read in scope 1.
int ReadMacroStatements(NetlistCircuit& c, const CircuitDocument& macro, int scope) {
    const std::string text = SchematicStatementText(macro);
    const int savedScope = c.currentScope;
    c.includes.PopAll();
    c.includes.depth = 0;
    NetlistLineSource& src = c.includes.entries[0];
    src.OpenOnText(text, c.tables.scopes[scope].filePath);
    c.currentScope = scope;
    std::string line;
    int code = ReadNetlistLine(c, line);  // the title
    int depth = 0;
    while (!code && c.includes.NextLineOrPopInclude()) {
        code = ReadNetlistLine(c, line);
        if (code == 15007) {
            code = 0;
            continue;
        }
        if (code) break;
        if (line.rfind(".SUBCKT ", 0) == 0) ++depth;
        if ((line == ".ENDS" || line.rfind(".ENDS ", 0) == 0) && depth > 0) {
            --depth;
            continue;
        }
        if (depth > 0 || line.empty() || line[0] != '.' || line == ".END") continue;
        if ((code = TokenizeLine(&c.tokens, line.c_str(), 1)) != 0) break;
        code = DispatchSpiceLine(c, line);
    }
    c.includes.PopAll();
    c.currentScope = savedScope;
    return code;
}

// The part's parameter values defined in the macro's scope from its .PARAMETERS list.
int DefineMacroParameters(NetlistCircuit& c, int part, int scope, const std::string& parameters,
                          const std::vector<std::string>& formals, const std::vector<std::string>& arguments,
                          bool positional) {
    int defaultsUsed = 0;
    // An exported macro is one subcircuit for all its parts: its parameters stay symbols
    // of the body, their defaults go to the subcircuit's header ("$.P") and each part's
    // own values to its call ("$XP").
    if (c.exporting) {
        NetlistPart& p = c.parts[part];
        for (size_t i = 0; i < formals.size(); ++i) {
            const size_t equals = formals[i].find('=');
            const std::string name = Upper(Trim(formals[i].substr(0, equals)));
            const std::string fallback = equals == std::string::npos ? std::string() : Trim(formals[i].substr(equals + 1));
            p.object.SetAttrByName("$.P " + name, fallback.empty() ? "0" : fallback).flags = 0x8000;
            const std::string given = positional ? (i < arguments.size() ? Trim(arguments[i]) : std::string())
                                                  : Trim(PartAttrByName(p, "Param:" + name));
            if (!given.empty()) p.object.SetAttrByName("$XP " + name, given).flags = 0x8000;
        }
    }
    for (size_t i = 0; i < formals.size(); ++i) {
        const size_t equals = formals[i].find('=');
        const std::string name = Trim(formals[i].substr(0, equals));
        const std::string fallback = equals == std::string::npos ? std::string() : Trim(formals[i].substr(equals + 1));
        std::string value;
        if (positional) {
            if (i < arguments.size() && !arguments[i].empty()) value = arguments[i];
            else if (!fallback.empty()) {
                value = fallback;
                if (i >= arguments.size()) ++defaultsUsed;
            }
        } else {
            value = Trim(PartAttrByName(c.parts[part], "Param:" + name));
            if (value.empty()) value = fallback;
        }
        if (value.empty())
            return ReportMacroParameters(c, part, parameters, kMsgMissingParameterValue, name.c_str());
        std::string substituted;
        if (SubstituteDefines(c.tables, substituted, c.parts[part].scope, value, false)) return kMsgReported;
        if (int code = AddDefine(c.tables, Upper(name), nullptr, substituted, scope, StatementOrigin{},
                                 c.exporting ? 2 : 0, c.exporting ? 1 : 0, std::string()))
            return code;
    }
    if (positional && arguments.size() + static_cast<size_t>(defaultsUsed) != formals.size())
        return ReportMacroParameters(c, part, parameters, kMsgParameterCountMismatch, "");
    return 0;
}

}  // namespace

int NextMacroArgument(std::vector<std::string>& arguments, const std::string& text) {
    arguments.clear();
    int depth = 0;
    std::string current;
    size_t i = 0;
    bool closed = false;
    for (; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '(') ++depth;
        if (ch == ')' && --depth < 0) {
            closed = true;
            ++i;
            break;
        }
        if (ch == ',' && depth == 0) {
            arguments.push_back(current);
            current.clear();
            continue;
        }
        current += ch;
    }
    if (!closed || !Trim(text.substr(i)).empty()) return -1;
    if (!arguments.empty() || !Trim(current).empty()) arguments.push_back(current);
    for (std::string& a : arguments) {
        a = Trim(a);
        for (size_t at; (at = a.find(" =")) != std::string::npos;) a.erase(at, 1);
    }
    return static_cast<int>(arguments.size());
}

std::string ResolveMacroFileName(const std::string& nameIn, const std::string& folder) {
    const std::string name = Trim(nameIn);
    if (name.empty()) return std::string();
    std::vector<std::string> candidates;
    if (GetFileExtension(name).empty()) candidates = {name + ".MAC", name + ".CIR"};
    else candidates = {name};
    for (const std::string& candidate : candidates) {
        if (!folder.empty() && candidate.find('/') == std::string::npos) {
            const std::string beside = FindExistingPathNoCase(folder + candidate);
            if (!beside.empty()) return beside;
        }
        for (int kind : {kDataPath, kLibraryPath}) {
            const std::string found = SearchPathList(candidate, kind);
            if (!found.empty()) return FindExistingPathNoCase(found);
        }
        // Where a new macro goes when the library folder is the program folder.
        if (candidate.find('/') == std::string::npos)
            if (std::string made = FindExistingPathNoCase(NewFileFolder(kLibraryPath) + "/" + candidate);
                !made.empty())
                return made;
        const std::string direct = FindExistingPathNoCase(candidate);
        if (!direct.empty() && candidate.find('/') != std::string::npos) return direct;
    }
    return std::string();
}

int ExpandMacros(NetlistCircuit& c, int onlyPart) {
    // Parts a macro brings are appended: the same walk reaches the macros inside it.
    for (size_t i = 0; i < c.parts.size(); ++i) {
        if (c.parts[i].type != CT_MACRO || c.parts[i].openedScope >= 0) continue;
        if (onlyPart >= 0 && static_cast<int>(i) != onlyPart) continue;
        if (int code = ExpandMacroPart(c, static_cast<int>(i))) return code;
    }
    return 0;
}

int ExpandMacroPart(NetlistCircuit& c, int part) {
    const int scope = static_cast<int>(c.tables.scopes.size());
    if (scope > kMaxScopeIndex) return ReportPartError(c, part, 10945, kMaxScopeIndex - 1);
    GrowScopeTable(c.tables, scope);
    c.scopeInfo.resize(c.tables.scopes.size());
    const int callerScope = c.parts[part].scope;
    c.parts[part].openedScope = scope;
    c.scopeInfo[scope].ownerPart = part;
    ScopeEntry& entry = c.tables.scopes[scope];
    entry.kind = kScopeSchematic;
    entry.parentScope = callerScope;
    const std::string partName = PartAttr(c.parts[part], ATTR_PART);
    entry.scopeName = Upper(callerScope <= 1 ? partName : c.tables.scopes[callerScope].scopeName + "." + partName);

    // The file: the FILE attribute, else a .MACRO statement that names it.
    const std::string callerFile = callerScope <= 1 ? c.page->Title() : c.tables.scopes[callerScope].filePath.str();
    const std::string folder = GetFileDriveDir(callerFile);
    std::string reference = Trim(PartAttr(c.parts[part], ATTR_FILE));
    std::string path = ResolveMacroFileName(reference, folder);
    std::vector<std::string> arguments;
    bool positional = false;
    std::string valueText = Trim(PartAttr(c.parts[part], ATTR_VALUE));
    // A part that gives its parameters by Param: attributes names a file, not an alias.
    const bool paramAttributes = std::any_of(c.parts[part].object.attrs.begin(), c.parts[part].object.attrs.end(),
                                             [](const PartAttrNode& a) { return StartsWithNoCase(a.Name(), "Param:"); });
    if (path.empty() && valueText.empty() && !paramAttributes) {
        std::string aliasFolder = folder;
        int error = 0;
        const std::string alias = FindMacroAlias(c, reference, &aliasFolder, &error);
        if (error) return error;
        if (!alias.empty()) {
            const size_t open = alias.find('(');
            reference = Trim(alias.substr(0, open));
            if (open != std::string::npos) valueText = alias.substr(open + 1, alias.rfind(')') - open - 1);
            path = ResolveMacroFileName(reference, aliasFolder);
        }
    }
    entry.title = GetFileTitle(reference);
    if (path.empty()) {
        // The runtime's "no such file" text, then the name.
        SetPendingMessageText(reference.c_str());
        return ReportPartError(c, part, kMsgErrnoBase + ENOENT);
    }
    entry.filePath = path;
    if (!valueText.empty()) {
        std::string substituted;
        if (SubstituteDefines(c.tables, substituted, callerScope, valueText, false)) return kMsgReported;
        if (NextMacroArgument(arguments, substituted + ")") < 0)
            return ReportPartError(c, part, kMsgBadParameters, valueText.c_str());
        positional = !arguments.empty();
    }
    if (int code = CheckMacroRecursion(c, scope)) return code;

    CircuitDocument* macro = FindScopeDocument(c, scope, path);
    if (!macro) {
        int status = 0;
        std::shared_ptr<CircuitDocument> opened(
            OpenCircuitDocument(path, DOC_SCHEMATIC, kLoadHidden | kLoadQuiet, &status).release());
        if (!opened || opened->kind != DOC_SCHEMATIC) {
            SetPendingMessageText(path.c_str());
            return ReportPartError(c, part, status && status != kMsgReported ? status : kMsgFileNotFound);
        }
        c.macroDocuments.push_back(opened);
        macro = opened.get();
        if (int code = NumberSchematicNodes(*macro, true)) return code;
    }
    entry.document = macro;
    if (!macro->unresolvedPinName.empty())
        return ReportPartError(c, part, kMsgHiddenNodeMissing, macro->unresolvedPinName.c_str());

    // Pins bind to the node labels that carry their names.
    const ComponentDef* def = c.parts[part].object.def;
    const int pinCount = def ? def->PinCount() : 0;
    std::vector<int> pinMap(static_cast<size_t>(pinCount), kUnbound);
    const std::vector<int> labelNodes = NodesOfNodeNameTexts(*macro);
    struct Label {
        std::string name;
        int node;
    };
    std::vector<Label> labels;
    for (size_t t = 0; t < macro->gridTexts.size(); ++t) {
        const GridText& text = *macro->gridTexts[t];
        if (!(text.textFlags & GT_NODE_NAME)) continue;
        const std::string name = Upper(text.text);
        if (IsReservedName(name, false)) {
            SetPendingMessageText(name.c_str());
            return ReportPartError(c, part, kMsgReservedName, name.c_str());
        }
        labels.push_back({name, labelNodes[t]});
        for (int pin = 0; pin < pinCount; ++pin)
            if (pinMap[pin] == kUnbound && strcasecmp(GetPinName(*def, pin).c_str(), name.c_str()) == 0)
                pinMap[pin] = labelNodes[t] >= 0 ? labelNodes[t] : kLabelOnly;
    }
    std::string unbound;
    for (int pin = 0; pin < pinCount; ++pin)
        if (pinMap[pin] == kUnbound) unbound += (unbound.empty() ? "" : ", ") + GetPinName(*def, pin);
    if (!unbound.empty()) return ReportPartError(c, part, kMsgPinNotDefined, unbound.c_str());

    // Inner nodes: a pin's node is the outer node of the pin, ground stays ground, the
    // others are new nodes of the circuit.
    const PinNodeList outer = c.parts[part].pinNodes;
    const int innerCount = macro->highestNode;
    std::vector<int> nodeMap(static_cast<size_t>(innerCount) + 1, -1);
    nodeMap[0] = 0;
    const ComponentDef* owner = c.parts[part].object.def;
    for (int pin = 0; pin < pinCount && pin < static_cast<int>(outer.size()); ++pin) {
        const int v = pinMap[pin];
        if (v == 0) AddNodeTie(c, outer[pin], 0);
        if (v <= 0 || v > innerCount) continue;
        // Two pins on one inner node are one node outside, when both are of one kind; of
        // an analog and a digital pin there, the inner node is the later pin's.
        for (int first = 0; first < pin; ++first)
            if (pinMap[first] == v && IsDigitalPin(owner, first) == IsDigitalPin(owner, pin)) {
                AddNodeTie(c, outer[pin], outer[first]);
                break;
            }
        nodeMap[v] = outer[pin];
    }
    int next = std::max(c.nodes.highest, 0);
    for (int v = 1; v <= innerCount; ++v)
        if (nodeMap[v] < 0) nodeMap[v] = ++next;

    // Node names of the scope: every inner number, every label.
    int index = 0;
    for (int v = 1; v <= innerCount; ++v)
        if (int code = ResolveNodeName(c, std::to_string(v), &index, scope, nodeMap[v], true, false)) return code;
    for (const Label& label : labels) {
        int number = label.node >= 0 && label.node <= innerCount ? nodeMap[label.node] : -1;
        for (int pin = 0; number < 0 && pin < pinCount; ++pin)
            if (pinMap[pin] == kLabelOnly && strcasecmp(GetPinName(*def, pin).c_str(), label.name.c_str()) == 0)
                number = outer[pin];
        if (number <= 0) continue;
        if (int code = ResolveNodeName(c, label.name, &index, scope, number, true, false)) return code;
    }

    // The parts of the macro, in the scope, on the mapped nodes.
    int objectIndex = 0;
    for (const auto& object : macro->objects) {
        const CircuitObject& o = *object;
        ++objectIndex;
        if (o.kind != OK_COMPONENT || !o.def || !TypeHasNodeNumbers(o.def->type)) continue;
        c.drawnPinNodes[static_cast<int>(c.parts.size())] = o.pinNodes;
        NetlistPart& copy = c.parts.emplace_back();
        copy.object = PartObject(o);
        copy.type = o.def->type;
        copy.scope = scope;
        copy.line = objectIndex - 1;
        copy.includeFile = IncludeFileIndex(c, path);
        for (int32_t n : o.pinNodes) copy.pinNodes.push_back(n >= 0 && n <= innerCount ? nodeMap[n] : 0);
    }

    // Statements and parameters of the macro.
    if (int code = ReadMacroStatements(c, *macro, scope)) return code;
    std::vector<std::string> formals;
    std::string parameters;
    bool haveParameters = false;
    for (const auto& t : macro->gridTexts)
        if (StartsWithNoCase(Trim(t->text), ".PARAMETERS") && !haveParameters) {
            parameters = Trim(t->text);
            haveParameters = true;
        }
    for (size_t at = 0; !haveParameters && at < macro->text.size();) {
        const size_t end = macro->text.find('\n', at);
        const std::string line = Trim(macro->text.substr(at, end == std::string::npos ? end : end - at));
        if (StartsWithNoCase(line, ".PARAMETERS")) {
            parameters = line;
            haveParameters = true;
        }
        at = end == std::string::npos ? end : end + 1;
    }
    if (haveParameters && ParseParameterList(parameters, formals) < 0)
        return ReportPartError(c, part, kMsgBadStatement, parameters.c_str());
    if (int code = DefineMacroParameters(c, part, scope, parameters, formals, arguments, positional)) return code;
    if (positional && !haveParameters)
        return ReportMacroParameters(c, part, parameters, kMsgParameterCountMismatch, "");
    return CompleteScopeDefines(c.tables, scope);
}

}  // namespace ob7
