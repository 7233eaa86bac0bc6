// What the device builders share: linking a device to its part, value texts as numbers,
// model look-up and the value-token scanner.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "libraries/attribute_ids.h"
#include "foundation/numbers.h"
#include "libraries/component_types.h"
#include "netlist/compiler/compiler_internal.h"
#include "netlist/define_table.h"
#include "netlist/model_statements.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_messages.h"
#include "netlist/model_values.h"
#include "netlist/netlist_reader.h"
#include "sim/devices/circuit_models.h"

namespace ob7 {

// Both directions of the link are set before the name is checked, so they stand even when the name
// is reported and 15055 comes back. It may be called several times for one part, as BuildCouplings
// does for the core and each pair of windings.
int AttachDeviceToPart(CompileContext& cc, int part, DeviceInstance* device) {
    device->owning_part = &cc.Part(part);
    // The first device attached stays the part's main one; later devices of the same part only get
    // their owning_part.
    if (!cc.partDevice[static_cast<size_t>(part)]) cc.partDevice[static_cast<size_t>(part)] = device;
    // Curves, stepping and couplings find a part by its name: it must be a label, once.
    const NetlistPart& p = cc.Part(part);
    const int flags = kCheckDuplicate | kCheckLabel | kCheckReport | kCheckNoReserved;
    const std::string name = GetPartNameUpper(p);
    // The part's own scoped name, which went into the part trie, is the key the name
    // look-up would form (for names within its 100 characters).
    const std::string key = GetScopedPartName(cc.c.tables, p);
    // With key "X1.R5" and name "R5" the prefix is 3 and key[2] is the dot. For a key shorter than
    // the name this subtraction wraps, so prefix may only be used after the size test in keyKept.
    const size_t prefix = key.size() - name.size();
    const bool keyKept = !name.empty() && name.size() <= 100 && key.size() >= name.size() &&
                         key.compare(prefix, std::string::npos, name) == 0 && (prefix == 0 || key[prefix - 1] == '.') &&
                         cc.c.partTrie.InnerNodeCount() > 0;
    if (CheckPartName(cc.c, name, p.scope, flags, part, true, cc.settings.pendingPartRename, keyKept ? &key : nullptr)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    return 0;
}

// A taken name is retried from the unnumbered base, so the third user of a name gets "_2" and not
// "_1_1". The node number is drawn only once a free name is found.
std::string NameInternalNode(CompileContext& cc, int part, const char* suffix, int* node) {
    std::string name = PartAttr(cc.Part(part), 1) + suffix;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string base = name;
    const int scope = cc.Part(part).scope;
    for (int k = 1; cc.internalNodeNames.count(name) || FindNodeByName(cc.c, name, scope) >= 0; ++k)
        name = base + "_" + std::to_string(k);
    *node = cc.NewInternalNode();
    // This key carries no scope, so the same name in another subcircuit also counts as taken and
    // gets a number.
    cc.internalNodeNames[name] = *node;
    // Beside the node table, so that curves can name it too.
    cc.c.nodes.internal[MakeScopedName(cc.c.tables, name, scope)] = *node;
    return name;
}

// Tries the text as a plain number first and as an expression only when that fails. *value is
// written on success alone; after 15055 it keeps what the caller had.
int EvalPartValue(CompileContext& cc, int part, const std::string& text, double* value) {
    NetlistPart& p = cc.Part(part);
    std::string t;
    if (SubstituteDefines(cc.c.tables, t, p.scope, text, false)) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    size_t start = t.find_first_not_of(" \t");
    t = start == std::string::npos ? std::string() : t.substr(start);
    if (t.empty()) return ReportCompileError(cc, part, 15040);
    int bad = 0;
    const double number = ParseNumber(t.c_str(), &bad);
    if (!bad) {
        *value = number;
        return 0;
    }
    // Braces become parentheses for the evaluator: "{1+2}*3" goes in as "(1+2)*3" and gives 9.
    for (char& ch : t)
        if (ch == '{') ch = '(';
        else if (ch == '}') ch = ')';
    int code = 0;
    const double v = EvalNumberOrExpression(t.c_str(), &code);
    // Only kMsgPending is still to be reported here; for any other code just the place is
    // recorded. The caller sees 15055 both ways.
    if (code == kMsgPending) return ReportCompileError(cc, part, kMsgPending);
    if (code) {
        MarkPartErrorSource(cc.c, part);
        return kMsgReported;
    }
    *value = v;
    return 0;
}

// Looks through the scope for each type in the order given, then turns to the libraries. A
// statement of a later type found in scope therefore wins over a library model of the first type.
int FindPartModelStatement(CompileContext& cc, int part, std::initializer_list<int> modelTypes) {
    NetlistPart& p = cc.Part(part);
    const std::string& text = PartAttrText(p, ATTR_MODEL);
    std::string name;
    if (SubstituteDefines(cc.c.tables, name, p.scope, text, false)) {
        MarkPartErrorSource(cc.c, part);
        return -1;
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    int index = -1;
    for (int type : modelTypes) {
        index = FindModelInScope(cc.c.tables, type, p.scope, name);
        if (index >= 0) break;
    }
    if (index < 0) {
        // The libraries, then the report against the part.
        int error = 0;
        // Only the first type is asked for here. A set error means the place alone is recorded;
        // otherwise the report tells apart a model of another kind, an empty name and an unknown
        // name.
        index = FindModelStatement(cc.c.tables, *modelTypes.begin(), p.scope, name, &error);
        if (index < 0) {
            if (error) MarkPartErrorSource(cc.c, part);
            else if (const int other = FindModelOfOtherKind(cc.c.tables, modelTypes, p.scope, name); other >= 0)
                ReportCompileError(cc, part, kMsgModelOfOtherKind, name.c_str(),
                                   ModelTypeRow(cc.c.tables.models[static_cast<size_t>(other)].modelType).typeName,
                                   ModelTypeRow(*modelTypes.begin()).typeName);
            else ReportCompileError(cc, part, name.empty() ? kMsgNoModelName : 10834, name.c_str());
            return -1;
        }
    }
    return index;
}

// Listing is idempotent: parts that share a model get the same record, and it enters the circuit's
// list once. The list is chosen by the record's own type, which may be any of modelTypes and not
// just the first.
ModelParams* FindPartModel(CompileContext& cc, int part, std::initializer_list<int> modelTypes) {
    const int index = FindPartModelStatement(cc, part, modelTypes);
    if (index < 0) return nullptr;
    ModelParams* model = FindModel(cc.c.tables, -1, index);
    if (!model) {
        MarkPartErrorSource(cc.c, part);
        return nullptr;
    }
    auto& list = CircuitModels[model->modelType];
    // A short list is walked sooner than indexed.
    constexpr size_t kIndexedFrom = 16;
    if (list.size() < kIndexedFrom) {
        if (std::find(list.begin(), list.end(), model) == list.end()) list.push_back(model);
        return model;
    }
    // The count tells how many entries of this type's list are already in listedModels; the loop
    // below takes in the rest, on the first indexed call all 16 or more.
    size_t& taken = cc.listedCount[model->modelType];
    // A list shorter than its count has been cut, so the set may hold records no longer listed.
    // The set serves all types, so every count must go back to zero with it.
    if (taken > list.size()) {
        cc.listedModels.clear();
        for (size_t& n : cc.listedCount) n = 0;
    }
    for (; taken < list.size(); ++taken) cc.listedModels.insert(list[taken]);
    // A successful insert means the record was in no list position taken in so far. The count
    // grows with the list, or the next call would take the record in again.
    if (cc.listedModels.insert(model).second) {
        list.push_back(model);
        ++taken;
    }
    return model;
}

namespace {
// strchr also finds the terminating zero, so a null character has to be ruled out first.
bool IsOperator(char ch) { return ch && std::strchr("&*+-/^|~!<=>", ch) != nullptr; }
bool IsWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.'; }
}  // namespace

// With join, "1 + 2 3" gives "1 + 2" and returns 5; without it, "1" and 1. Leading blanks count as
// consumed but stay out of the token. A character that starts no token, such as a comma, gives an
// empty token and consumes nothing, so a looping caller must handle a return of 0.
size_t NextValueToken(const std::string& text, size_t pos, std::string* out, bool join) {
    const size_t n = text.size();
    auto skip = [&](size_t& i) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    size_t i = pos;
    skip(i);
    const size_t start = i;
    // Without join a leading sign belongs to the token, so "1-2" is read as "1" and then "-2".
    if (!join && i < n && (text[i] == '+' || text[i] == '-')) ++i;
    bool more = true;
    while (more && i < n) {
        more = false;
        const size_t before = i;
        if (text[i] == '(' || text[i] == '{') {
            const char open = text[i], close = open == '(' ? ')' : '}';
            int depth = 0;
            for (; i < n; ++i) {
                // Only the kind of bracket that opened the group is counted, and a group that
                // never closes runs to the end of the text.
                if (text[i] == open) ++depth;
                else if (text[i] == close && --depth == 0) {
                    ++i;
                    break;
                }
            }
        } else if (text[i] == '+' || text[i] == '-') {
            ++i;
            more = true;
            continue;
        }
        bool word = false;
        while (i < n && IsWordChar(text[i])) ++i, word = true;
        // A function name takes its argument list.
        if (word && i < n && text[i] == '(') {
            // The next round takes the bracketed group, so "SIN(1) 2" gives "SIN(1)" even without
            // join.
            more = true;
            continue;
        }
        size_t j = i;
        skip(j);
        if (join && j < n && IsOperator(text[j])) {
            // One operator character is passed per round; in "2**3" the second star is met in a
            // round of its own, and the whole text is one token.
            i = j + 1;
            skip(i);
            more = i < n;
            continue;
        }
        if (i == before) break;
    }
    if (out) {
        *out = text.substr(start, i - start);
        while (!out->empty() && std::isspace(static_cast<unsigned char>(out->back()))) out->pop_back();
    }
    return i - pos;
}

}  // namespace ob7
