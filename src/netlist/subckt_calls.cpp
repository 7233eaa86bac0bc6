// Subcircuit calls: every Subckt part opens a scope, finds its .SUBCKT definition in the
// calling text, its FILE or the libraries, binds the header to the call and reads the
// body in the new scope, where further calls become parts that are expanded in turn.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "libraries/attribute_ids.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/plain_arithmetic.h"
#include "foundation/char_classes.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "netlist/library_index.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

namespace {

// Scope indices are 16-bit in the node and model tables; scopes 0 and 1 are the global
// include file and the circuit, every subcircuit instance takes one more. Nesting
// multiplies instances, so the count is checked as they expand.
constexpr int kMaxScopeIndex = INT16_MAX;
constexpr int kMsgTooManySubcktInstances = 10945;  // "%EToo many subcircuit instances: a circuit can hold at most %d."

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Appends an attribute of a "$" name: no attribute of the table has one, so it is a user
// attribute, and the caller knows the part has none of that name yet.
void AddCallAttr(NetlistPart& p, std::string name, std::string value) {
    PartAttrNode& a = p.object.attrs.emplace_back();
    a.userName = std::move(name);
    a.value = std::move(value);
}

// Digits with at most one point inside them and a scale letter or MEG at most: a number
// the expression compiler takes as it is, so that compiling it can report nothing.
bool IsPlainNumber(const std::string& text) {
    const auto IsDigitChar = [](char c) { return c >= '0' && c <= '9'; };
    size_t p = 0, digits = 0;
    while (p < text.size() && IsDigitChar(text[p])) ++p, ++digits;
    if (p == 0) return false;
    if (p < text.size() && text[p] == '.') {
        const size_t point = ++p;
        while (p < text.size() && IsDigitChar(text[p])) ++p, ++digits;
        if (p == point) return false;
    }
    if (digits > 15) return false;
    if (text.compare(p, std::string::npos, "MEG") == 0) return true;
    return p == text.size() || (p + 1 == text.size() && text[p] && std::strchr("FPNUMKGT", text[p]));
}

// Upper case already, and nothing a substitution would collapse.
bool IsUpperWithoutBlanks(const std::string& text) {
    for (const char ch : text)
        if (static_cast<unsigned char>(ch) <= ' ' || ToUpperMap(ch) != ch) return false;
    return true;
}

// A value wholly inside one pair of parentheses, of numbers alone, becomes its number in
// parentheses: the text it stands in for reads the same. The number is the shortest that
// reads back as the same double (the reader rounds correctly; its exponents stay below
// 300). A value without the outer pair, or as short as a number's text, stays as written.
void FoldEnclosedValue(std::string& value, double folded) {
    constexpr size_t kFoldAbove = 18;  // longer than most numbers' texts
    if (value.size() <= kFoldAbove || value.front() != '(' || value.back() != ')') return;
    if (const double size = std::fabs(folded); size >= 1e299 || (size != 0 && size < 1e-299)) return;
    int depth = 0;
    for (size_t i = 0; i + 1 < value.size(); ++i) {
        depth += value[i] == '(' ? 1 : value[i] == ')' ? -1 : 0;
        if (depth == 0) return;  // the first parenthesis closes before the end
    }
    char buffer[40];
    buffer[0] = '(';
    const auto [end, error] = std::to_chars(buffer + 1, buffer + sizeof buffer - 1, folded);
    if (error != std::errc()) return;
    *end = ')';
    std::string text(buffer, end + 1);
    for (char& ch : text)
        if (ch == 'e') ch = 'E';
    value = std::move(text);
}

// Reads NAME = value at *index into the attribute "$<prefix><section> NAME".
int DefineSubcktParam(NetlistCircuit& c, int part, char prefix, char section, int* index) {
    const std::string name = c.Token(*index);
    auto report = [&](int code, const char* a, const char* b) {
        return prefix == 'X' ? ReportPartError(c, part, code, a, b) : ReportReadError(c, code, a, b);
    };
    if (c.Token(*index + 1) != "=") return report(11901, "=", name.c_str());
    *index += 2;
    if (!c.Token(*index)[0]) return report(11901, "<value>", name.c_str());
    std::string value;
    if (int code = ParseBraceValue(c, index, value)) return code;
    // A call's value is read in the caller's scope; a PARAMS: value must be an expression.
    // An export keeps the values as written.
    if (prefix == 'X' && !c.exporting) {
        // The call's text was substituted and upper-cased already: a value of no names and
        // no blanks, with the libraries' parameters in place, would come back as it is.
        const bool loaded = c.tables.defines.noLibraryParams ||
                            (!c.tables.scopes.empty() && c.tables.scopes[0].libraryParamsLoaded);
        if (!loaded || MayHoldSymbols(value) || !IsUpperWithoutBlanks(value)) {
            std::string substituted;
            if (SubstituteDefines(c.tables, substituted, c.parts[part].scope, value, true)) return kMsgReported;
            value = substituted;
        }
        double folded = 0;
        if (section == 'P' && !IsPlainNumber(value) && EvaluatePlainArithmetic(value, &folded)) {
            // Each level of a nest passes its values down as text: a value of numbers alone
            // is put in as its number, or the texts at the leaves grow with the depth.
            FoldEnclosedValue(value, folded);
        } else if (section == 'P' && !IsPlainNumber(value)) {
            CompiledExpression e;
            InitCompiledExpression(&e);
            ExpressionCompiler compiler;
            InitExpressionCompiler(&compiler, value, &e, 0x7, kKindFlagsAnalog);
            compiler.scope = c.parts[part].scope;
            compiler.pending_mode = 1;
            const int code = CompileExpression(&compiler);
            FreeExpression(&e);
            if (code) return ReportPartError(c, part, kMsgPending);
        }
    }
    std::string attr;
    attr.reserve(name.size() + 4);
    attr += '$';
    attr += prefix;
    attr += section;
    attr += ' ';
    attr += name;
    NetlistPart& p = c.parts[part];
    if (p.object.FindAttrByName(attr)) return report(10929, name.c_str(), value.c_str());
    AddCallAttr(p, std::move(attr), std::move(value));
    return 0;
}

// Splits an attribute's text into the token list and reads NAME=value pairs of a call.
int ReadCallParams(NetlistCircuit& c, int part, int attr, char section) {
    const std::string text = PartAttr(c.parts[part], attr);
    if (text.find_first_not_of(' ') == std::string::npos) return 0;
    std::string upper;
    if (!c.exporting || section == 'T') {
        const bool saved = c.tables.defines.bracesOnly;
        c.tables.defines.bracesOnly = true;
        const int code = SubstituteDefines(c.tables, upper, c.parts[part].scope, text, false);
        c.tables.defines.bracesOnly = saved;
        if (code) return code;
    } else {
        upper = text;
    }
    // The substitution wrote the letters upper case already: only a lower-case letter or
    // a byte past ASCII asks the locale's mapping.
    for (char& ch : upper) {
        const auto u = static_cast<unsigned char>(ch);
        if ((u >= 'a' && u <= 'z') || u >= 0x80) ch = static_cast<char>(std::toupper(u));
    }
    if (int code = TokenizeLine(&c.tokens, upper.c_str(), 1)) return code;
    for (int i = 0; c.Token(i)[0];) {
        if (c.Token(i) == ",") {
            ++i;
            continue;
        }
        if (int code = DefineSubcktParam(c, part, 'X', section, &i)) return code;
    }
    return 0;
}

int BindPin(NetlistCircuit& c, int part, int scope, int pin, const std::string& name) {
    NetlistPart& p = c.parts[part];
    int entry = 0;
    if (int code = ResolveNodeName(c, name, &entry, scope, p.pinNodes[pin], true, false)) return code;
    // A header node name inside the body is the node, never a define of an outer scope.
    AddOwnerParam(c.tables, scope, name);
    return 0;
}

int BindSubcktCall(NetlistCircuit& c, int part, int scope, const std::string& subckt) {
    const int pins = static_cast<int>(c.parts[part].pinNodes.size());
    int bound = 0, positional = 0;
    char section = 0;
    std::vector<std::string> optionalNames;
    // The call's own values taken by the header, by their place in the attribute list (only
    // appended to while the header is read). One list serves every call.
    thread_local std::vector<size_t> used;
    used.clear();
    for (int i = 2; c.Token(i)[0];) {
        const std::string t = c.Token(i);
        if (t == ",") {
            ++i;
            continue;
        }
        if (t == "OPTIONAL:" || t == "PARAMS:" || t == "TEXT:") {
            section = t[0];
            ++i;
            continue;
        }
        // As other SPICE readers write it, the first "name = value" may start the
        // parameters without the keyword.
        if (!section && c.Token(i + 1) == "=") section = 'P';
        if (!section) {
            ++positional;
            if (bound < pins) {
                if (t == "0") {
                    const ComponentDef* def = c.parts[part].object.def;
                    std::string caller = def && bound < def->PinCount() ? def->pins[bound].text : std::string();
                    if (!caller.empty()) caller.erase(0, 1);
                    return ReportReadError(c, 10953, caller.c_str());
                }
                if (int code = BindPin(c, part, scope, bound++, t)) return code;
            }
            ++i;
            continue;
        }
        if (section == 'O') {
            optionalNames.push_back(t);
            if (int code = DefineSubcktParam(c, part, '.', 'O', &i)) return code;
            continue;
        }
        const char letter = section == 'P' ? 'P' : 'T';
        if (int code = DefineSubcktParam(c, part, '.', letter, &i)) return code;
        NetlistPart& p = c.parts[part];
        // The header's value is the attribute just added.
        PartAttrNode& header = p.object.attrs.back();
        std::string callAttr = header.userName.str();
        callAttr[1] = 'X';
        if (const PartAttrNode* given = p.object.FindAttrByName(callAttr)) {
            used.push_back(static_cast<size_t>(given - p.object.attrs.data()));
            // The header attribute holds the value in force for this call.
            header.value = given->value;
        }
        if (AddDefine(c.tables, t, nullptr, header.value, scope, StatementOrigin{}, 4, 0, std::string()))
            return kMsgReported;
        auto& row = c.tables.defines.rows[scope];
        if (!row.empty()) row.back().macroParam = true;
    }
    if (positional > pins)
        return ReportMessage("dMME", c.tables.services->ReportOwner(), "Macro File:",
                             ScopeFileName(c.tables, scope).c_str(), "Part:",
                             PartAttr(c.parts[part], ATTR_PART).c_str(), 10919, subckt.c_str()),
               kMsgReported;
    for (const std::string& name : optionalNames) {
        NetlistPart& p = c.parts[part];
        const std::string attr = "$.O " + name;
        if (bound < pins) {
            if (int code = BindPin(c, part, scope, bound++, name)) return code;
            auto& attrs = c.parts[part].object.attrs;
            for (size_t k = 0; k < attrs.size(); ++k)
                if (attrs[k].Name() == attr) {
                    attrs.erase(attrs.begin() + static_cast<long>(k));
                    break;
                }
        } else {
            const std::string fallback = PartAttrByName(p, attr);
            int entry = 0;
            if (int code = ResolveNodeName(c, fallback, &entry, scope, -1, false, false)) return code;
            const int number = c.nodes.entries[entry].number;
            if (int code = ResolveNodeName(c, name, &entry, scope, number, true, false)) return code;
        }
    }
    if (bound < pins)
        return ReportMessage("dMME", c.tables.services->ReportOwner(), "Macro File:",
                             ScopeFileName(c.tables, scope).c_str(), "Part:",
                             PartAttr(c.parts[part], ATTR_PART).c_str(), 10909, subckt.c_str()),
               kMsgReported;
    if (!c.parts[part].skipParamCheck) {
        const auto& attrs = c.parts[part].object.attrs;
        for (size_t k = 0; k < attrs.size(); ++k) {
            const PartAttrNode& a = attrs[k];
            if (AttributeIdName(a.id)) continue;  // no table name begins with "$"
            const std::string& n = a.userName.str();
            if ((StartsWith(n, "$XP ") || StartsWith(n, "$XT ")) && std::find(used.begin(), used.end(), k) == used.end())
                return ReportPartError(c, part, 10930, n.substr(4).c_str());
        }
    }
    // The values the call gave are in its header attributes now, and were checked: only an
    // export writes them again. A call of the deck's also drops the parameter texts they were
    // read from and its file (found in already, or searched no more); the program's own
    // calls, a few, keep theirs as made.
    auto& attrs = c.parts[part].object.attrs;
    const bool deckCall = !c.parts[part].skipParamCheck;
    if (!c.exporting)
        std::erase_if(attrs, [deckCall](const PartAttrNode& a) {
            if (a.id == ATTR_PARAMS || a.id == ATTR_TEXT_PARAMS || a.id == ATTR_FILE) return deckCall;
            if (AttributeIdName(a.id) || a.userName.empty()) return false;
            const std::string& n = a.userName.str();
            return StartsWith(n, "$XP ") || StartsWith(n, "$XT ");
        });
    // The call has all its attributes: their list gives back its spare room now, while the
    // read's next calls can take the block it leaves. A value moved down over a dropped one
    // kept that one's text block (a short name over a file path): it gives it back too.
    attrs.shrink_to_fit();
    for (PartAttrNode& a : attrs) a.value.shrink_to_fit();
    return 0;
}

int CheckRecursion(NetlistCircuit& c, int scope) {
    const std::string& title = c.tables.scopes[scope].title;
    int owner = c.scopeInfo[scope].ownerPart;
    for (int s = owner >= 0 ? c.parts[owner].scope : 0; s > 1;) {
        if (strcasecmp(c.tables.scopes[s].title.c_str(), title.c_str()) == 0)
            return ReportPartError(c, owner, 10878, title.c_str());
        const int up = c.scopeInfo[s].ownerPart;
        if (up < 0) break;
        s = c.parts[up].scope;
    }
    return 0;
}

// The text a scope's lines come from: the page for scope 1, else the file of the scope.
int OpenScopeText(NetlistCircuit& c, int scope, NetlistLineSource& src, size_t begin, size_t end, int line) {
    if (scope <= 1) {
        src.OpenOnText(c.page->Text(), c.page->Title(), begin, end, line);
        src.window = c.page;
        return 0;
    }
    const std::string& file = c.tables.scopes[scope].filePath;
    if (file == c.page->Title()) {
        src.OpenOnText(c.page->Text(), c.page->Title(), begin, end, line);
        src.window = c.page;
        return 0;
    }
    return src.OpenFile(file, begin, end, line);
}

// Puts a recorded line's fields in the token list as splitting the line would.
int RestoreFields(CStrArray& tokens, const std::vector<std::string>& fields) {
    if (int code = tokens.Reset()) return code;
    const int n = static_cast<int>(fields.size());
    if (int code = tokens.GrowFor(n + 10)) return code;
    for (int i = 0; i < n; ++i) {
        const std::string& field = fields[static_cast<size_t>(i)];
        CStrBuf& entry = tokens.entries[i];
        if (int code = entry.Reserve(static_cast<int32_t>(field.size()) + 1)) return code;
        std::memcpy(entry.data, field.c_str(), field.size() + 1);
    }
    return tokens.entries[n].Set("") ? 0 : kMsgInsufficientMemory;
}

// The recorded body of a range when the text after the header is still what it was.
const SubcktBodyLines* RecordedBody(const NetlistCircuit& c, int textScope, const NetlistLineSource& src) {
    const auto it = c.subcktBodies.find(textScope);
    if (it == c.subcktBodies.end()) return nullptr;
    const SubcktBodyLines& body = it->second;
    if (src.pos != body.begin || src.line != body.firstLine || !src.text) return nullptr;
    if (src.text->compare(body.begin, body.source.size(), body.source) != 0) return nullptr;
    return &body;
}

}  // namespace

int ExpandSubcktCall(NetlistCircuit& c, int part) {
    const size_t lastPart = c.parts.size();
    c.polarityFlag = false;
    const int scope = static_cast<int>(c.tables.scopes.size());
    if (scope > kMaxScopeIndex) return ReportPartError(c, part, kMsgTooManySubcktInstances, kMaxScopeIndex - 1);
    GrowScopeTable(c.tables, scope);
    c.scopeInfo.resize(c.tables.scopes.size());
    const int callerScope = c.parts[part].scope;
    c.parts[part].openedScope = scope;
    const int savedScope = c.currentScope;
    c.currentScope = callerScope;
    c.currentPart = part;
    int code = ReadCallParams(c, part, ATTR_PARAMS, 'P');
    if (!code) code = ReadCallParams(c, part, ATTR_TEXT_PARAMS, 'T');
    if (code) {
        c.currentScope = savedScope;
        return code;
    }
    std::string name;
    code = SubstituteDefines(c.tables, name, callerScope, PartAttr(c.parts[part], ATTR_NAME), false);
    if (code) return code;
    name = Trim(name);
    ScopeEntry& entry = c.tables.scopes[scope];
    entry.kind = kScopeText;
    entry.parentScope = callerScope;
    entry.title = name;
    const std::string partName = PartAttr(c.parts[part], ATTR_PART);
    entry.scopeName = callerScope <= 1 ? partName : c.tables.scopes[callerScope].scopeName + "." + partName;
    for (char& ch : entry.scopeName) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (callerScope <= 1) entry.filePath = c.page->Title();
    else entry.filePath = c.tables.scopes[callerScope].filePath;  // the caller's path, shared
    SubcktScopeInfo& info = c.scopeInfo[scope];
    info.ownerPart = part;
    info.subcktName = name;

    // Where to read: the calling scope's text, or the body that nests the definition,
    // or a range found by an earlier call of the same name.
    size_t begin = 0, end = std::string::npos;
    int firstLine = 0;
    int textScope = callerScope;
    bool knownRange = false;
    const SubcktScopeInfo& caller = c.scopeInfo[callerScope];
    bool nested = false;
    for (const std::string& n : caller.nestedNames)
        if (n == name) nested = true;
    if (callerScope > 1 && nested) {
        begin = caller.start + 8;
        end = caller.end;
        firstLine = caller.startLine;
        info.level = caller.level + 1;
    } else {
        const auto known = c.positionedScopes.find(name);
        for (int s : known == c.positionedScopes.end() ? std::vector<int>() : known->second) {
            const SubcktScopeInfo& other = c.scopeInfo[s];
            if (other.level <= caller.level) {
                begin = other.start;
                end = other.end;
                firstLine = other.startLine;
                entry.filePath = c.tables.scopes[s].filePath;
                textScope = s;
                knownRange = true;
                break;
            }
        }
    }
    c.includes.PopAll();
    c.includes.depth = 0;
    NetlistLineSource& src = c.includes.entries[0];
    code = OpenScopeText(c, textScope, src, begin, end, firstLine);
    if (code) {
        c.includes.depth = -1;
        c.currentScope = savedScope;
        return ReportReadError(c, code, entry.filePath.c_str());
    }
    c.currentScope = scope;
    int level = 0;
    bool found = false;
    bool triedFile = false, triedLibrary = false;
    std::string line;
    // A body read from a known range is recorded by its first such call and replayed by
    // the later ones: its lines and fields are the same, only their dispatch is per call.
    const SubcktBodyLines* replay = nullptr;
    size_t replayed = 0;
    SubcktBodyLines record;
    bool recording = false;
    for (;;) {
        const bool recorded = replay && replayed < replay->lines.size();
        if (recorded) {
            const SubcktBodyLine& r = replay->lines[replayed++];
            src.pos = r.pos;
            src.line = r.line;
            src.logicalStart = r.logicalStart;
            src.logicalPosition = r.logicalPosition;
            line = r.text;
        } else if (!c.includes.NextLineOrPopInclude()) {
            if (found) {
                c.errorFile = entry.filePath;
                c.errorLine = info.startLine;
                c.errorPosition = info.start;
                ReportMessage("dMME", c.tables.services->ReportOwner(), "File:", entry.filePath.c_str(), "Line:",
                              std::to_string(info.startLine + 1).c_str(), 10918, name.c_str());
                code = kMsgReported;
                break;
            }
            // The file the call names (a schematic's subcircuit part, or a call whose FILE
            // was changed) is searched next, as a library of the circuit.
            if (!triedFile) {
                triedFile = true;
                std::string file;
                if ((code = SubstituteDefines(c.tables, file, callerScope, PartAttr(c.parts[part], ATTR_FILE), false)))
                    break;
                file = Trim(file);
                std::string path = file;
                if (!file.empty() && strcasecmp(file.c_str(), entry.filePath.c_str()) != 0 &&
                    ResolveFilePath(path, kLibraryPath) == 0) {
                    const std::string existing = FindExistingPathNoCase(path);
                    if (!existing.empty()) path = existing;
                    int index = 0;
                    if ((code = AddLibraryReference(c.tables, path, 0, &index, false)) != 0) break;
                    c.includes.PopAll();
                    c.includes.depth = 0;
                    if (c.includes.entries[0].OpenFile(path) == 0) {
                        entry.filePath = path;
                        level = 0;
                        continue;
                    }
                    c.includes.depth = -1;
                }
            }
            if (!triedLibrary) {
                triedLibrary = true;
                int error = 0;
                LibrarySearchResult result;
                const long position = FindModelOrSubckt(c.tables, 0, name, kFindSubckt, &error, &result);
                if (error) {
                    code = error;
                    break;
                }
                if (position >= 0 && !result.fileName.empty()) {
                    entry.filePath = result.fileName;
                    c.includes.PopAll();
                    c.includes.depth = 0;
                    if ((code = OpenLibrarySource(c.includes.entries[0], result.fileName, static_cast<size_t>(position),
                                                  std::string::npos, result.line)) != 0) {
                        c.includes.depth = -1;
                        break;
                    }
                    level = 0;
                    continue;
                }
            }
            code = ReportPartError(c, part, 10903, name.c_str());
            break;
        }
        if (!recorded) {
            // Until the definition is found only dot lines matter: the others are passed
            // unread (a call in a large deck would read the whole deck).
            code = ReadNetlistLine(c, line, found ? 0 : kLineDotOnly);
            if (code == 15007) {
                recording = false;
                code = 0;
                continue;
            }
            if (code) break;
            if (SkipOutsideLibrarySection(c, line)) continue;
            if (recording) {
                SubcktBodyLine r;
                r.text = line;
                r.pos = src.pos;
                r.line = src.line;
                r.logicalStart = src.logicalStart;
                r.logicalPosition = src.logicalPosition;
                record.lines.push_back(std::move(r));
            }
        }
        auto split = [&]() {
            if (recorded) return RestoreFields(c.tokens, replay->lines[replayed - 1].fields);
            const int result = TokenizeLine(&c.tokens, line.c_str(), 1);
            if (recording && !result) {
                SubcktBodyLine& r = record.lines.back();
                for (int i = 0; c.tokens.Field(i)[0]; ++i) r.fields.emplace_back(c.tokens.Field(i));
            }
            return result;
        };
        if (StartsWith(line, ".SUBCKT ")) {
            ++level;
            if (found) {
                if ((code = split()) != 0) break;
            } else if ((code = TokenizeLine(&c.tokens, line.c_str(), 1)) != 0) {
                break;
            }
            if (found && level == 2) info.nestedNames.push_back(c.Token(1));
            if (!found && level == 1 && c.Token(1) == name) {
                found = true;
                info.positioned = true;
                info.start = c.includes.Top().logicalPosition;
                info.startLine = CurrentReadLine(c);
                if (c.includes.depth > 0) entry.filePath = CurrentReadFile(c);
                c.currentPart = part;
                if ((code = BindSubcktCall(c, part, scope, name)) != 0) break;
                if (knownRange && c.includes.depth == 0) {
                    replay = RecordedBody(c, textScope, src);
                    recording = !replay && !c.subcktBodies.count(textScope);
                    record.begin = src.pos;
                    record.firstLine = src.line;
                }
                continue;
            }
            continue;
        }
        if (line == ".ENDS" || StartsWith(line, ".ENDS ")) {
            if (--level < 0) {
                ReportEndsOutsideSubckt(c.tables, CurrentReadFile(c), line, CurrentReadLine(c));
                code = kMsgReported;
                break;
            }
            if (found && level == 0) {
                info.end = c.includes.Top().pos;
                auto& list = c.positionedScopes[name];
                if (list.size() < 4) list.push_back(scope);
                if (recording && c.includes.depth == 0 && src.text) {
                    record.source = src.text->substr(record.begin, src.pos - record.begin);
                    c.subcktBodies[textScope] = std::move(record);
                }
                break;
            }
            continue;
        }
        // Before the definition is found, library sections are read through as include files.
        if (!found && level == 0 && StartsWith(line, ".LIB ")) {
            if ((code = TokenizeLine(&c.tokens, line.c_str(), 1)) != 0) break;
            bool opened = false;
            if ((code = OpenLibrarySection(c, line, &opened)) != 0) break;
            continue;
        }
        const bool dispatch = found ? level == 1 : (level == 0 && StartsWith(line, ".INC"));
        if (!dispatch || line.empty()) continue;
        if ((code = split()) != 0) break;
        if ((code = DispatchSpiceLine(c, line)) != 0) break;
        // A body that opens an include file reads on from it: it is not replayed.
        if (c.includes.depth != 0) recording = false;
    }
    c.includes.PopAll();
    c.currentScope = savedScope;
    if (code) return code;
    if (c.polarityFlag)
        if ((code = ResolveDevicePolarities(c, scope, static_cast<int>(lastPart))) != 0) return code;
    return CheckRecursion(c, scope);
}

int ExpandSubcktCalls(NetlistCircuit& c) {
    for (size_t i = 0; i < c.parts.size(); ++i) {
        if (c.parts[i].type != CT_SUBCKT || c.parts[i].openedScope >= 0) continue;
        if (int code = ExpandSubcktCall(c, static_cast<int>(i))) {
            c.subcktBodies = {};
            return code;
        }
    }
    // The recorded bodies serve this expansion only.
    c.subcktBodies = {};
    return 0;
}

}  // namespace ob7
