// Device cards: one parser per letter turns a card into a component part with its
// definition, pin nodes and attributes; the builders interpret the value text later.

#include <cctype>
#include <cstring>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "foundation/char_classes.h"
#include "libraries/component_types.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

namespace {

bool IsDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

NetlistPart& Current(NetlistCircuit& c) { return c.parts[c.currentPart]; }

// Whether a transistor card names its substrate node without brackets, as other SPICE
// readers accept: "Q1 c b e sub QMOD". A name that follows the fourth token and is not a
// number, an expression, OFF or a keyword of "KEY=value" can only be the model.
bool NamesSubstrateThenModel(NetlistCircuit& c) {
    const std::string& fourth = c.Token(4);
    const std::string& fifth = c.Token(5);
    const auto isName = [](const std::string& t) {
        return !t.empty() && (std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_');
    };
    return isName(fourth) && isName(fifth) && c.Token(6) != "=" && strcasecmp(fifth.c_str(), "OFF") != 0;
}

void SetAttr(NetlistCircuit& c, int id, const std::string& value) { Current(c).object.SetAttr(id, value); }

// MODEL (for types that take one and are not value-first), then the rest of the line.
int SetCardModelAndValue(NetlistCircuit& c, int index, int type) {
    const int flags = ComponentTypeTable[type].pinSchemeFlags;
    if (ComponentTypeTable[type].modelType >= 0 && !(flags & PSF_VALUE_PRINCIPAL)) {
        const std::string model = c.Token(index);
        SetAttr(c, ATTR_MODEL, model);
        if (model.empty()) return 0;
        ++index;
    }
    int attr = TypeFirstAttrId(type);
    if (!attr) return 0;
    std::string value = JoinValueTokens(c, index);
    // A type whose first attribute is its model (S) keeps the model just read; what
    // follows it goes to VALUE so that nothing written is lost.
    if (attr == ATTR_MODEL) {
        if (value.empty()) return 0;
        attr = ATTR_VALUE;
    }
    if (value.find('^') != std::string::npos) {
        std::string powers;  // built in one pass: replacing in place moved the rest at each '^'
        powers.reserve(value.size() + value.size() / 2);
        for (char ch : value) {
            if (ch == '^') powers += "**";
            else powers += ch;
        }
        value = std::move(powers);
    }
    SetAttr(c, attr, value);
    return 0;
}

int ParseSimpleCard(NetlistCircuit& c, int type, int nodeCount) {
    int index = 0;
    if (int code = CreateCardPart(c, type, &index, nodeCount)) return code;
    return SetCardModelAndValue(c, index, type);
}

// C, L, R: an optional model name before the value.
int ParseValueFirstCard(NetlistCircuit& c, int type) {
    int index = 0;
    if (int code = CreateCardPart(c, type, &index, 2)) return code;
    const char* t = c.tokens.Field(index);
    if (*t && *t != '{' && *c.tokens.Field(index + 1) && std::strcmp(c.tokens.Field(index + 2), "=") != 0) {
        SetAttr(c, ATTR_MODEL, t);
        ++index;
    }
    return SetCardModelAndValue(c, index, type);
}

int ParseTCard(NetlistCircuit& c) {
    int index = 0;
    if (int code = CreateCardPart(c, CT_TLINE, &index, 4)) return code;
    const std::string t = c.Token(index);
    if (!t.empty() && c.Token(index + 1) != "=") {
        SetAttr(c, ATTR_MODEL, t);
        ++index;
    }
    return SetCardModelAndValue(c, index, CT_TLINE);
}

// The index of the '}' that closes the '{' at `open`, or -1.
int MatchingBrace(const NetlistCircuit& c, int open) {
    int depth = 0;
    for (int i = open;; ++i) {
        const char* t = c.tokens.Field(i);  // looked at in place: a value may have many fields
        if (!t[0]) return -1;
        if (t[1]) continue;
        if (t[0] == '{') ++depth;
        else if (t[0] == '}' && --depth == 0) return i;
    }
}

struct ControlledTypes {
    int plain, value, table, laplace, freq;
};

int ParseControlledSourceCard(NetlistCircuit& c, const ControlledTypes& types) {
    const std::string keyword = c.Token(3);
    int type = types.plain, attr = ATTR_VALUE;
    if (keyword == "VALUE") type = types.value;
    else if (keyword == "TABLE") type = types.table, attr = ATTR_TABLE;
    else if (keyword == "LAPLACE") type = types.laplace, attr = ATTR_LAPLACE;
    else if (keyword == "FREQ") type = types.freq, attr = ATTR_FREQ;
    int index = 0;
    if (int code = CreateCardPart(c, type, &index, 2)) return code;
    if (keyword == "CHEBYSHEV") return ReportReadError(c, 10902);
    if (type == types.plain) return SetCardModelAndValue(c, index, type);
    int open = 4;
    if (type == types.value && c.Token(open) == "=") ++open;
    if (c.Token(open) != "{") return ReportReadError(c, 11900, "{");
    const int close = MatchingBrace(c, open);
    if (close < 0) return ReportReadError(c, 11900, "}");
    if (type == types.value) {
        c.tokens.RemoveFields(close + 1, c.tokens.FieldCount());
        return SetCardModelAndValue(c, open, type);
    }
    std::string expression;
    for (int i = open + 1; i < close; ++i) expression += c.Token(i);
    SetAttr(c, ATTR_EXPRESSION, expression);
    NetlistPart& part = Current(c);
    part.pinNodes.resize(4, 0);
    if (part.object.def && part.object.def->PinCount() < 4) SetPinCount(*part.object.def, 4);
    const bool voltage = c.Token(open + 1) == "V" && c.Token(open + 2) == "(";
    const int n = close - open - 1;
    if (voltage && (n == 4 || (n == 6 && c.Token(open + 4) == ",")) && c.Token(close - 1) == ")") {
        int entry = 0;
        if (int code = ResolveNodeName(c, c.Token(open + 3), &entry, part.scope, -1, false, false)) return code;
        Current(c).pinNodes[2] = c.nodes.entries[entry].number;
        if (n == 6) {
            if (int code = ResolveNodeName(c, c.Token(open + 5), &entry, part.scope, -1, false, false)) return code;
            Current(c).pinNodes[3] = c.nodes.entries[entry].number;
        }
    } else {
        // An auxiliary source computes the input expression into an internal node.
        const int mainPart = c.currentPart;
        const std::string name = PartAttr(part, ATTR_PART);
        int entry = 0;
        if (int code = ResolveNodeName(c, name + "$ $", &entry, part.scope, -1, false, false)) return code;
        const int node = c.nodes.entries[entry].number;
        NetlistPart aux;
        aux.type = 37;
        aux.scope = part.scope;
        aux.line = part.line;
        aux.includeFile = part.includeFile;
        aux.object.page = -1;
        aux.object.def = FindOrMakeComponentDef(c, 37);
        aux.object.SetAttr(ATTR_PART, "E_$$" + name + "$$");
        aux.object.SetAttr(ATTR_VALUE, "{" + expression + "}");
        aux.pinNodes = {node, 0};
        c.parts[mainPart].pinNodes[2] = node;
        c.parts.push_back(std::move(aux));
        c.currentPart = mainPart;
    }
    index = close + 1;
    if (c.Token(index) == "=") ++index;
    if (type == types.freq) {
        std::string keywords;
        for (;; ++index) {
            const std::string k = c.Token(index);
            if (k != "MAG" && k != "DB" && k != "DEG" && k != "RAD" && k != "R_I") break;
            keywords += k + " ";
        }
        if (!keywords.empty()) SetAttr(c, ATTR_KEYWORD, keywords);
        // The keywords may also stand before the '=' that opens the table.
        if (!keywords.empty() && c.Token(index) == "=") ++index;
    }
    std::string value = JoinValueTokens(c, index);
    SetAttr(c, attr, value);
    return 0;
}

const ControlledTypes kETypes{52, 37, 41, 33, 45};  // EVofV NFV NTVofV LFVofV LTVofV
const ControlledTypes kGTypes{50, 35, 39, 31, 43};  // GIofV NFI NTIofV LFIofV LTIofV

// A B source's step functions, which the expression language lacks, written in its own
// terms: u(x) is 1 above 0, 0 below and one half at 0, so (sgn(x) + 1) / 2; uramp(x) is
// max(x, 0). Arguments are rewritten too; the rest of the text is copied as it stands.
std::string RewriteStepFunctions(const std::string& text, bool* changed) {
    auto name = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '$'; };
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // A name starts after a character that is neither a name's nor a number's ("1U").
        const bool starts = std::isalpha(static_cast<unsigned char>(text[i])) && (i == 0 || (!name(text[i - 1]) && text[i - 1] != '.'));
        if (!starts) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && name(text[end])) ++end;
        const std::string word = text.substr(i, end - i);
        size_t open = end;
        while (open < text.size() && text[open] == ' ') ++open;
        size_t close = open;
        if ((word == "U" || word == "URAMP") && open < text.size() && text[open] == '(') {
            for (int depth = 0; close < text.size(); ++close) {
                if (text[close] == '(') ++depth;
                if (text[close] == ')' && --depth == 0) break;
            }
        }
        if (close == open || close >= text.size()) {
            out += word;
            i = end;
            continue;
        }
        const std::string argument = RewriteStepFunctions(text.substr(open + 1, close - open - 1), changed);
        out += word == "U" ? "((SGN(" + argument + ")+1)/2)" : "MAX(" + argument + ",0)";
        *changed = true;
        i = close + 1;
    }
    return out;
}

int ParseBCard(NetlistCircuit& c) {
    const std::string t3 = c.Token(3);
    if ((t3 == "V" || t3 == "I") && c.Token(4) == "=") {
        std::string text;
        for (int i = 5; c.Token(i)[0]; ++i) text += std::string(i > 5 ? " " : "") + c.Token(i);
        bool changed = false;
        const std::string rewritten = RewriteStepFunctions(text, &changed);
        if (changed) {
            CStrArray fields{};
            int code = TokenizeLine(&fields, rewritten.c_str(), 1);
            c.tokens.RemoveFields(5, c.tokens.FieldCount());
            for (int i = 0; code == 0 && fields.Field(i)[0]; ++i) code = c.tokens.InsertField(5 + i, fields.Field(i));
            fields.Free();
            if (code) return code;
        }
        int last = 5;
        while (c.Token(last)[0]) ++last;
        c.tokens.InsertField(last, "}");
        c.tokens.InsertField(5, "{");
        c.tokens.InsertField(3, "VALUE");
        c.tokens.RemoveField(4);
        return ParseControlledSourceCard(c, t3 == "V" ? kETypes : kGTypes);
    }
    return ParseSimpleCard(c, CT_GAASFET, 3);
}

int ParseKCard(NetlistCircuit& c) {
    int index = 0;
    if (int code = CreateCardPart(c, CT_CORE, &index, 0)) return code;
    // Brace groups become one token each.
    for (int i = 1; c.Token(i)[0]; ++i) {
        if (c.Token(i) != "{") continue;
        std::string group = "{";
        int end = i + 1;
        for (; c.Token(end)[0] && c.Token(end) != "}"; ++end) group += " " + c.Token(end);
        if (c.Token(end) == "}") {
            group += " }";
            ++end;
        }
        c.tokens.RemoveFields(i, end - i);  // in one move: a field at a time was quadratic
        c.tokens.InsertField(i, group.c_str());
    }
    const int count = c.tokens.FieldCount();
    std::string inductors;
    int value = -1;
    for (int i = 1; i < count; ++i) {
        const char f = c.Token(i)[0];
        if ((std::isdigit(static_cast<unsigned char>(f)) || f == '+' || f == '-' || f == '.' || f == '{') &&
            count - i - 1 <= 2) {
            value = i;
            break;
        }
        if (!inductors.empty()) inductors += ' ';
        inductors += c.Token(i);
    }
    SetAttr(c, ATTR_INDUCTORS, inductors);
    SetAttr(c, ATTR_COUPLING, value > 0 ? c.Token(value) : std::string());
    SetAttr(c, ATTR_MODEL, value > 0 ? c.Token(value + 1) : std::string());
    return 0;
}

int ExpectDgtlnet(NetlistCircuit& c, int* index) {
    const std::string t = c.Token(*index);
    if (t != "DGTLNET") return ReportReadError(c, 11902, "DGTLNET", t.empty() ? "nothing" : t.c_str());
    ++*index;
    if (c.Token(*index) != "=") return ReportReadError(c, 11901, "=", "DGTLNET");
    ++*index;
    return 0;
}

int ParseDigitalInterface(NetlistCircuit& c, int type, int nodes) {
    int index = 0;
    if (int code = CreateCardPart(c, type, &index, nodes)) return code;
    SetAttr(c, ATTR_MODEL, c.Token(index++));
    if (int code = ExpectDgtlnet(c, &index)) return code;
    if (int code = ParseCardNode(c, &index, nodes)) return code;
    SetAttr(c, ATTR_IO_MODEL, c.Token(index++));
    if (type == CT_DINPUT && c.Token(index) == "IS") {
        if (c.Token(index + 1) != "=") return ReportReadError(c, 11901, "=", "IS");
        SetAttr(c, ATTR_IS, c.Token(index + 2));
    }
    return 0;
}

int ParseWCard(NetlistCircuit& c) {
    int index = 0;
    if (int code = CreateCardPart(c, CT_ISWITCH, &index, 2)) return code;
    const std::string ref = c.Token(index++);
    SetAttr(c, ATTR_REF, ref);
    if (ref.empty()) return 0;
    SetAttr(c, ATTR_MODEL, c.Token(index++));
    // The tokens after the model have no attribute of their own: they stay with the
    // model's line as VALUE so that nothing written is lost.
    const std::string rest = JoinValueTokens(c, index);
    if (!rest.empty()) SetAttr(c, ATTR_VALUE, rest);
    return 0;
}

std::string CollectSection(const NetlistCircuit& c, int* index, const char* stop) {
    // Read from the fields in place: a call's values are many short fields.
    std::string text;
    text.reserve(64);
    for (const char* t; *(t = c.tokens.Field(*index)) && std::strcmp(t, stop) != 0; ++*index) {
        text += t;
        text += ' ';
    }
    return text;
}

int ParseXCard(NetlistCircuit& c) {
    NetlistPart part;
    part.type = CT_SUBCKT;
    part.scope = c.currentScope;
    part.line = CurrentReadLine(c);
    if (c.includes.depth > 0) part.includeFile = IncludeFileIndex(c, CurrentReadFile(c));
    part.object.page = -1;
    c.parts.push_back(std::move(part));
    c.currentPart = static_cast<int>(c.parts.size()) - 1;
    SetAttr(c, ATTR_PART, c.Token(0));
    std::vector<std::string> positional;
    for (int i = 1; c.Token(i)[0];) {
        const std::string t = c.Token(i);
        // Other SPICE readers take a call's parameters without the keyword: the first
        // "name = value" starts them.
        const bool bareParams = c.Token(i + 1) == "=" && !Current(c).object.FindAttr(ATTR_PARAMS);
        if (t == "PARAMS:" || bareParams) {
            if (!bareParams) ++i;
            SetAttr(c, ATTR_PARAMS, CollectSection(c, &i, "TEXT:"));
        } else if (t == "TEXT:") {
            ++i;
            SetAttr(c, ATTR_TEXT_PARAMS, CollectSection(c, &i, "PARAMS:"));
        } else {
            if (!Current(c).object.FindAttr(ATTR_PARAMS) && !Current(c).object.FindAttr(ATTR_TEXT_PARAMS))
                positional.push_back(t);
            ++i;
        }
    }
    if (positional.empty()) return ReportReadError(c, 11900, "subckt name");
    const std::string name = positional.back();
    positional.pop_back();
    Current(c).pinNodes.assign(positional.size(), 0);
    for (size_t k = 0; k < positional.size(); ++k) {
        int entry = 0;
        if (int code = ResolveNodeName(c, positional[k], &entry, c.currentScope, -1, false, false)) return code;
        Current(c).pinNodes[k] = c.nodes.entries[entry].number;
        SubstituteOptionalNode(c, positional[k]);  // the pin's name
    }
    Current(c).object.def = CallComponentDef(c, positional);
    const std::string file = c.currentScope <= 1 ? c.page->Title() : c.tables.scopes[c.currentScope].filePath.str();
    SetAttr(c, ATTR_FILE, file);
    SetAttr(c, ATTR_NAME, name);
    return 0;
}

}  // namespace

ComponentDef* CreateCardComponentDef(NetlistCircuit& c, int type) {
    ComponentDef& d = c.defs.emplace_back();
    d.type = type;
    d.mask = 0x10;
    const char letter = static_cast<char>(ComponentTypeTable[type].letter);
    d.name = std::string(1, letter) + std::to_string(c.defCounter++) + "$";
    const int pins = ComponentTypeTable[type].fixedPinCount;
    SetPinCount(d, pins > 0 ? pins : 0);
    return &d;
}

ComponentDef* CallComponentDef(NetlistCircuit& c, const std::vector<std::string>& pins) {
    std::string key;
    for (const std::string& pin : pins) key += pin + '\n';
    if (!c.exporting)
        if (const auto found = c.callDefs.find(key); found != c.callDefs.end()) {
            ++c.defCounter;  // the names of the definitions made after it stay as they were
            return found->second;
        }
    ComponentDef* def = CreateCardComponentDef(c, CT_SUBCKT);
    SetPinCount(*def, static_cast<int>(pins.size()));
    for (size_t k = 0; k < pins.size(); ++k) SetPinName(*def, static_cast<int>(k), '?', pins[k]);
    if (!c.exporting) c.callDefs.emplace(std::move(key), def);
    return def;
}

ComponentDef* FindComponentDef(NetlistCircuit& c, int type) {
    const auto found = c.sharedDefs.find(type);
    if (found != c.sharedDefs.end()) return found->second;
    ComponentDef* def = FindComponentDefGlobal(type);
    // A library definition edited to another pin count would not fit the card's nodes.
    const int pins = ComponentTypeTable[type].fixedPinCount;
    if (def && pins > 0 && def->PinCount() != pins) return nullptr;
    return def;
}

ComponentDef* FindOrMakeComponentDef(NetlistCircuit& c, int type) {
    if (ComponentDef* def = FindComponentDef(c, type)) return def;
    ComponentDef* def = CreateCardComponentDef(c, type);
    c.sharedDefs[type] = def;
    return def;
}

std::string JoinValueTokens(const NetlistCircuit& c, int index) {
    std::string out;
    char previous = 0;  // the first character of the token before
    for (int i = index;; ++i) {
        const char* t = c.tokens.Field(i);
        if (!*t) break;
        if (std::strcmp(t, "LOG") == 0) t = "LN";
        if (i > index) {
            const char n = t[0];
            if (previous != '(' && previous != '=' && previous != ',' && n != ')' && n != '=' && n != ',') out += ' ';
        }
        out += t;
        previous = t[0];
    }
    return out;
}

void AppendExpressionToken(std::string& out, std::string_view token) {
    auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
    if (!out.empty() && !token.empty() && word(out.back()) && word(token.front())) out += ' ';
    out += token;
}

void SubstituteOptionalNode(NetlistCircuit& c, std::string& token) {
    if (c.currentScope <= 1 || c.currentScope >= static_cast<int>(c.scopeInfo.size())) return;
    const int owner = c.scopeInfo[c.currentScope].ownerPart;
    if (owner < 0) return;
    // The call's optional nodes are user attributes named "$.O " and the node: found without
    // making the name, as every node of every card in the body asks.
    constexpr size_t kPrefix = 4;
    for (const PartAttrNode& a : c.parts[owner].object.attrs) {
        if (AttributeIdName(a.id) || a.userName.empty()) continue;
        const std::string_view name = a.userName.view();
        if (name.size() != kPrefix + token.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < name.size(); ++i)
            same = ToUpperMap(name[i]) == ToUpperMap(i < kPrefix ? "$.O "[i] : token[i - kPrefix]);
        if (same) {
            token = a.value;
            return;
        }
    }
}

int NewCardPart(NetlistCircuit& c, int type, int* nodeCount) {
    if (type == CT_NPN || type == CT_NMOS || type == CT_NJFET || type == CT_NPN4) c.polarityFlag = true;
    if (type == CT_NPN) {
        if (c.Token(4) == "[" && c.Token(6) == "]") {
            c.tokens.RemoveField(6);
            c.tokens.RemoveField(4);
            type = CT_NPN4;
        } else if ((IsDigits(c.Token(4)) && c.Token(5)[0]) || NamesSubstrateThenModel(c)) {
            type = CT_NPN4;
        }
        if (type == CT_NPN4) *nodeCount = 4;
    }
    const int includeFile = c.includes.depth > 0 ? IncludeFileIndex(c, CurrentReadFile(c)) : -1;
    ComponentDef* def = FindOrMakeComponentDef(c, type);
    // Made in its place: a deck has thousands of cards.
    NetlistPart& part = c.parts.emplace_back();
    part.type = type;
    part.scope = c.currentScope;
    part.line = CurrentReadLine(c);
    part.includeFile = includeFile;
    part.object.page = -1;
    part.object.def = def;
    // Most cards set two: the name and a value (a model makes three).
    part.object.attrs.reserve(2);
    part.object.SetAttr(ATTR_PART, c.Token(0));
    c.currentPart = static_cast<int>(c.parts.size()) - 1;
    return 0;
}

int ParseCardNode(NetlistCircuit& c, int* index, int pin) {
    std::string token = c.Token(*index);
    if (token.empty()) return ReportReadError(c, 10908);
    // The tokenizer splits "[NAME]" into three tokens: the node is the name.
    if (token == "[" && c.Token(*index + 2) == "]" && c.Token(*index + 1)[0]) {
        c.tokens.RemoveField(*index + 2);
        c.tokens.RemoveField(*index);
        token = c.Token(*index);
    }
    SubstituteOptionalNode(c, token);
    int entry = 0;
    if (int code = ResolveNodeName(c, token, &entry, c.currentScope, -1, false, false)) return code;
    NetlistPart& part = Current(c);
    if (static_cast<int>(part.pinNodes.size()) <= pin) part.pinNodes.resize(pin + 1, 0);
    part.pinNodes[pin] = c.nodes.entries[entry].number;
    ++*index;
    return 0;
}

int CreateCardPart(NetlistCircuit& c, int type, int* index, int nodeCount) {
    if (int code = NewCardPart(c, type, &nodeCount)) return code;
    NetlistPart& part = Current(c);
    part.fromSpiceCard = true;
    part.pinNodes.assign(static_cast<size_t>(nodeCount), 0);
    *index = 1;
    for (int pin = 0; pin < nodeCount; ++pin)
        if (int code = ParseCardNode(c, index, pin)) return code;
    return 0;
}

int DispatchDeviceCard(NetlistCircuit& c, char letter, bool* known) {
    *known = true;
    switch (letter) {
    case 'B': return ParseBCard(c);
    case 'C': return ParseValueFirstCard(c, CT_CAPACITOR);
    case 'D': return ParseSimpleCard(c, CT_DIODE, 2);
    case 'E': return ParseControlledSourceCard(c, kETypes);
    case 'F': return ParseSimpleCard(c, 51, 2);  // FIofI
    case 'G': return ParseControlledSourceCard(c, kGTypes);
    case 'H': return ParseSimpleCard(c, 53, 2);  // HVofI
    case 'I': return ParseSimpleCard(c, CT_ISPICE, 2);
    case 'J': return ParseSimpleCard(c, CT_NJFET, 3);
    case 'K': return ParseKCard(c);
    case 'L': return ParseValueFirstCard(c, CT_INDUCTOR);
    case 'M': return ParseSimpleCard(c, CT_NMOS, 4);
    case 'N': return ParseDigitalInterface(c, CT_DINPUT, 3);
    case 'O': return ParseDigitalInterface(c, CT_DOUTPUT, 2);
    case 'Q': return ParseSimpleCard(c, CT_NPN, 3);
    case 'R': return ParseValueFirstCard(c, CT_RESISTOR);
    case 'S': return ParseSimpleCard(c, CT_VSWITCH, 4);
    case 'T': return ParseTCard(c);
    case 'V': return ParseSimpleCard(c, CT_VSPICE, 2);
    case 'W': return ParseWCard(c);
    case 'U': return ParseUCard(c);
    case 'X': return ParseXCard(c);
    case 'Z': return ParseSimpleCard(c, CT_GAASFET, 3);
    default: *known = false; return 0;
    }
}

namespace {
constexpr size_t kHeaderPrefix = 4;  // "$.P "

// The call's header parameters: its user attributes named "$.P " and the parameter, in
// their order, each with its name after the prefix. No table attribute's name begins with "$".
struct HeaderParam {
    std::string_view name;
    const PartAttrNode* attr;
};

void CollectHeaderParams(const NetlistPart& owner, std::vector<HeaderParam>& out) {
    for (const PartAttrNode& a : owner.object.attrs) {
        if (AttributeIdName(a.id) || a.userName.empty()) continue;
        const std::string_view attr = a.userName.view();
        bool header = attr.size() > kHeaderPrefix;
        for (size_t i = 0; header && i < kHeaderPrefix; ++i) header = ToUpperMap(attr[i]) == ToUpperMap("$.P "[i]);
        if (header) out.push_back({std::string_view(attr).substr(kHeaderPrefix), &a});
    }
}

// The header parameter of a name, found without making its attribute's name: every field
// of every braced value in the body asks.
const PartAttrNode* HeaderParamAttr(const std::vector<HeaderParam>& params, std::string_view name) {
    for (const HeaderParam& p : params) {
        if (p.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; same && i < name.size(); ++i) same = ToUpperMap(p.name[i]) == ToUpperMap(name[i]);
        if (same) return p.attr;
    }
    return nullptr;
}
}  // namespace

int ParseBraceValue(NetlistCircuit& c, int* index, std::string& out) {
    const char* first = c.tokens.Field(*index);
    if (first[0] != '{' || first[1]) {
        out = first;
        ++*index;
        return 0;
    }
    out.clear();
    const int close = MatchingBrace(c, *index);
    if (close < 0) return ReportReadError(c, 11900, "}");
    // Inside a subcircuit body a name of the call's header parameters stands for its value.
    // One list serves every value read: each call's values ask.
    thread_local std::vector<HeaderParam> params;
    params.clear();
    if (c.currentScope > 1 && c.currentScope < static_cast<int>(c.scopeInfo.size()) &&
        c.scopeInfo[c.currentScope].ownerPart >= 0)
        CollectHeaderParams(c.parts[c.scopeInfo[c.currentScope].ownerPart], params);
    for (int i = *index; i <= close; ++i) {
        const std::string_view t = c.tokens.Field(i);
        if (t == "{" || t == "}") {
            out += t == "{" ? '(' : ')';
            continue;
        }
        const PartAttrNode* param = params.empty() ? nullptr : HeaderParamAttr(params, t);
        AppendExpressionToken(out, param ? std::string_view(param->value) : t);
    }
    *index = close + 1;
    return 0;
}

}  // namespace ob7
