// U cards: digital primitives by name, with their parameters, gate arrays, power and
// ground nodes, models and keyword values.

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "netlist/netlist_read_internal.h"

namespace ob7 {

namespace {

// An empty string counts as no digits, so a caller that gets true may hand the text to std::stoi
// without meeting a sign or a blank.
bool AllDigits(const std::string& s) {
    if (s.empty()) return false;
    for (char ch : s)
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
    return true;
}

// The first U row whose definition name equals the text. A deck names the same few
// primitives over and over: the last answer is kept.
int FindDigitalRow(const std::string& name) {
    // Only a successful lookup is remembered, so an unknown name scans the table each time. The
    // cached name is compared exactly while the table scan ignores case, so another spelling of
    // the same primitive just scans again and finds the same row. One copy per thread avoids
    // locking.
    thread_local std::string lastName;
    thread_local int lastRow = -1;
    if (lastRow >= 0 && name == lastName) return lastRow;
    for (int t = 0; t < kComponentTypeCount; ++t) {
        const ComponentTypeRow& r = ComponentTypeTable[t];
        if (r.letter == 'U' && r.definitionName[0] && strcasecmp(r.definitionName, name.c_str()) == 0) {
            lastName = name;
            lastRow = t;
            return t;
        }
    }
    return -1;
}

// These ranges rest on the order of rows in ComponentTypeTable: moving or inserting a type there
// means changing them, and the literal type numbers in ParseUCard too.
bool IsSimpleGate(int base) { return base >= 58 && base <= 65; }
bool IsThreeStateGate(int base) { return base >= 78 && base <= 85; }
bool IsFlipFlop(int base) { return base >= 94 && base <= 97; }
bool IsAndOr(int base) { return base >= 74 && base <= 77; }

// "%s__%d" gate parts copy the first gate's attributes.
std::string GateName(const std::string& name, int gate) { return name + "__" + std::to_string(gate); }

}  // namespace

// Reads the card strictly left to right through one running index: primitive, parameters, power
// and ground, nodes, models, keyword values, then the remaining text. Each step starts where the
// one before stopped, so the steps can't be reordered. A gate array ends as several parts that
// share one definition.
int ParseUCard(NetlistCircuit& c) {
    const std::string primitive = c.Token(1);
    const int row = FindDigitalRow(primitive);
    if (row < 0) return ReportReadError(c, 10910, primitive.c_str());
    const ComponentTypeRow& r = ComponentTypeTable[row];
    const bool array = r.pinSchemeFlags & PSF_ARRAYED_GATE;
    // For an arrayed gate the row's pinNameBase is the type of the single gate, and the parts get
    // that type. The row itself is still needed later, where the DATA and FILE keywords are
    // accepted by row.
    const int base = array ? r.pinNameBase : row;
    int nodeCount = 0;
    if (int code = NewCardPart(c, base, &nodeCount)) return code;
    // Kept as an index, since more parts may be appended below; the reference to this part is
    // taken only after the last append.
    const int first = c.currentPart;

    // Parameters: "(" n ["," n ["," n]] ")".
    const int flags = r.pinSchemeFlags;
    const int count = flags & PSF_THREE_SIZES ? 3 : flags & PSF_TWO_SIZES ? 2 : flags & PSF_ONE_SIZE ? 1 : 0;
    std::vector<int> params;
    std::string formatToken;  // a STIM's second parameter as written: a digit per pin group
    int index = 2;
    if (count) {
        if (c.Token(index) != "(") return ReportReadError(c, 11900, "(");
        ++index;
        for (int k = 0; k < count; ++k) {
            const std::string t = c.Token(index);
            if (t == ")" || t.empty()) return ReportReadError(c, 11900, "value");
            if (!AllDigits(t)) return ReportReadError(c, 10922, t.c_str());
            if (k == 1) formatToken = t;
            // Text longer than five characters is not converted, so std::stoi can't overflow, and
            // the cap lets the value fit the definition's 16-bit data fields: "40000" becomes
            // 32767.
            params.push_back(t.size() > 5 ? 32767 : std::min(std::stoi(t), 32767));
            ++index;
            if (k + 1 < count) {
                if (c.Token(index) != ",") return ReportReadError(c, 11900, ",");
                ++index;
            }
        }
        if (c.Token(index) != ")") return ReportReadError(c, 11900, ")");
        ++index;
    }
    int gates = 1;
    // The last parameter is the number of gates. An array written (2,4), whose base type takes its
    // first size as data1, gives data1 = 2 and gates = 4.
    if ((flags & PSF_ARRAY) && !params.empty()) gates = params.back();
    const int baseFlags = ComponentTypeTable[base].pinSchemeFlags;
    int data1 = baseFlags & 0x40024 && !params.empty() ? params[0] : 0;
    int data2 = baseFlags & PSF_DATA2_OUTPUT_PINS && params.size() > 1 ? params[1] : 0;
    // The stimulus types keep their first parameter in data2 and leave data1 at 0. The lookup of
    // shared definitions below compares these fields, so they must be settled before it.
    if (base == CT_STIM || base == CT_FSTIM) {
        data1 = 0;
        data2 = params.empty() ? 0 : params[0];
    }
    if (base == CT_PINDLY) data2 = params.empty() ? 0 : params[0];
    // From here on gates is at least 1, which the divisions and remainders by gates in the node
    // loop depend on.
    if (gates < 1) return ReportReadError(c, 10913);

    // The definition: shared for equal data fields, else made with its pin count.
    ComponentDef* def = nullptr;
    // A third parameter is in neither data field, so two cards that differ only there would look
    // equal; such cards get a definition of their own.
    if (!IsAndOr(base) && params.size() < 3)
        for (ComponentDef& d : c.defs)
            if (d.type == base && d.data1 == data1 && d.data2 == data2) def = &d;
    // A library definition only stands in for a type whose pins never change.
    const int fixedPins = ComponentTypeTable[base].fixedPinCount;
    if (!def && !IsAndOr(base) && params.size() < 3 && fixedPins > 0)
        if (ComponentDef* d = FindComponentDefGlobal(base))
            if (d->data1 == data1 && d->data2 == data2 && d->PinCount() == fixedPins) def = d;
    if (!def) {
        // Parts hold plain pointers to these definitions, so the container must not move its
        // elements when it grows.
        def = &c.defs.emplace_back();
        def->type = base;
        def->mask = 0x10;
        def->name = "U" + std::to_string(c.defCounter++) + "$";
        def->data1 = static_cast<int16_t>(data1);
        def->data2 = static_cast<int16_t>(data2);
        // -1 marks a count that can't be worked out because parameters are missing, and is refused
        // below. An and-or type with (2,3) has 2 * 3 inputs and one output, 7 pins; a CT_PINDLY
        // with (4,1,2) has 2 * 4 + 1 + 2 = 11.
        int pins = -1;
        if (IsAndOr(base)) pins = data1 * (params.size() > 1 ? params[1] : 1) + 1;
        else if (base == CT_LOGICEXP) pins = params.size() > 1 ? params[0] + params[1] : -1;
        else if (base == CT_PINDLY) pins = params.size() > 2 ? 2 * params[0] + params[1] + params[2] : -1;
        else if (base == CT_CONSTRAINT) pins = params.empty() ? -1 : params[0];
        else pins = GetPinCount(*def);
        if (pins < 0 || pins > 100000) return ReportReadError(c, 10914);
        SetPinCount(*def, pins);
    }
    const int pinCount = def->PinCount();
    c.parts[first].object.def = def;
    c.parts[first].type = base;

    // How many nodes the card carries.
    int inputs = data1;
    // From here pinCount is the size of one part and nodes the number of names on the card; they
    // differ once several gates share it. Four gates of two inputs carry 4 * (2 + 1) = 12 nodes,
    // and the three-state kind one more for the common enable.
    int nodes = pinCount;
    if (base == 58 || base == 59) inputs = 1;
    if (base == 64 || base == 65) inputs = 2;
    if (base == 78 || base == 79) inputs = 1;
    if (base == 84 || base == 85) inputs = 2;
    if (array) {
        if (IsSimpleGate(base)) nodes = gates * (inputs + 1);
        else if (IsThreeStateGate(base)) nodes = gates * (inputs + 1) + 1;
    }
    // The gates of an and-or type are all inside one part, so its parameter must not produce extra
    // parts.
    if (IsAndOr(base)) gates = 1;
    // Three nodes are common to all flip-flops of the card and the rest are per gate: two gates
    // give 4 * 2 + 3 = 11 here and 3 * 2 + 3 = 9 below.
    if (base == CT_JKFF || base == CT_SRFF) nodes = 4 * gates + 3;
    if (base == CT_DFF || base == CT_DLTCH) nodes = 3 * gates + 3;
    if (base == CT_PULLUP || base == CT_PULLDN) nodes = pinCount * gates;
    if (nodes > 100000) return ReportReadError(c, 10914);

    // One part per gate, sharing the definition.
    for (int g = 1; g < gates; ++g) {
        // Built directly and not by NewCardPart, so currentPart stays on the first gate. The
        // attributes, name included, come at the end.
        NetlistPart extra;
        extra.type = base;
        extra.scope = c.parts[first].scope;
        extra.line = c.parts[first].line;
        extra.includeFile = c.parts[first].includeFile;
        extra.object.page = -1;
        extra.object.def = def;
        c.parts.push_back(std::move(extra));
    }
    for (int g = 0; g < gates; ++g) c.parts[first + g].pinNodes.assign(static_cast<size_t>(pinCount), 0);
    NetlistPart& part = c.parts[first];
    // The name, power, ground and two models; a stimulus adds its format, step and command.
    part.object.attrs.reserve(base == CT_STIM ? 8 : 5);
    if (base == CT_STIM && params.size() > 1) part.object.SetAttr(ATTR_FORMAT, formatToken);

    // The two declarators are evaluated in order, so power takes the first token and ground the
    // second. Both are kept as names in attributes, not resolved to node numbers.
    std::string power = c.Token(index++), ground = c.Token(index++);
    SubstituteOptionalNode(c, power);
    SubstituteOptionalNode(c, ground);
    part.object.SetAttr(ATTR_POWER_NODE, power);
    part.object.SetAttr(ATTR_GROUND_NODE, ground);

    for (int k = 0; k < nodes; ++k) {
        std::string token = c.Token(index);
        if (token.empty()) return ReportReadError(c, 10908);
        ++index;
        SubstituteOptionalNode(c, token);
        int entry = 0;
        if (int code = ResolveNodeName(c, token, &entry, c.currentScope, -1, false, false)) return code;
        const int node = c.nodes.entries[entry].number;
        // By default node k is pin k of the only part. A gate of -1 means the node goes to that
        // pin of every gate.
        int gate = 0, pin = k;
        if (base == CT_LOGICEXP || base == CT_PINDLY || base == CT_CONSTRAINT) {
            if (token == "0") return ReportReadError(c, 10923);
            char kind = 'i';
            if (base == CT_LOGICEXP) kind = k < data1 ? 'i' : 'o';
            if (base == CT_PINDLY) {
                const int p0 = params.size() > 0 ? params[0] : 0, p1 = params.size() > 1 ? params[1] : 0,
                          p2 = params.size() > 2 ? params[2] : 0;
                // With (4,1,2), nodes 0 to 3 are 'i', 4 is 'e', 5 and 6 are 'r', and 7 to 10 are
                // 'o'.
                kind = k < p0 ? 'i' : k < p0 + p1 ? 'e' : k < p0 + p1 + p2 ? 'r' : 'o';
            }
            if (k < pinCount) SetPinName(*def, k, kind, token);
        }
        if (array && IsSimpleGate(base)) {
            // All inputs come first, gate by gate, then one output per gate. With four gates of
            // two inputs, node 5 is gate 2 pin 1 and node 9 is gate 1 pin 2. If inputs is 0 the
            // test fails before the division.
            if (k < gates * inputs) gate = k / inputs, pin = k % inputs;
            else gate = k - gates * inputs, pin = inputs;
        } else if (array && IsThreeStateGate(base)) {
            if (k < gates * inputs) gate = k / inputs, pin = k % inputs;
            else if (k == gates * inputs) gate = -1, pin = inputs;  // the common enable
            else gate = k - gates * inputs - 1, pin = inputs + 1;
        } else if (IsFlipFlop(base)) {
            // After the three common nodes, each pin is listed for all gates before the next pin.
            // With two gates, nodes 3 and 4 are pin 3 of gates 0 and 1, and node 5 is pin 4 of
            // gate 0.
            if (k < 3) gate = -1, pin = k;
            else gate = (k - 3) % gates, pin = (k - 3) / gates + 3;
        } else if (base == CT_PULLUP || base == CT_PULLDN) {
            gate = k % gates, pin = k / gates;
        }
        for (int g = 0; g < gates; ++g) {
            if (gate >= 0 && g != gate) continue;
            auto& pins = c.parts[first + g].pinNodes;
            if (pin >= 0 && pin < static_cast<int>(pins.size())) pins[pin] = node;
        }
    }
    // The models are positional: the timing model takes a token only for types that have a model,
    // while the I/O model takes one for every type.
    if (ComponentTypeTable[base].modelType >= 0) part.object.SetAttr(ATTR_TIMING_MODEL, c.Token(index++));
    part.object.SetAttr(ATTR_IO_MODEL, c.Token(index++));

    // Keyword values.
    for (;;) {
        const std::string k = c.Token(index);
        int attr = 0;
        if (k == "IO_LEVEL") attr = ATTR_IO_LEVEL;
        else if (k == "DATA" && row >= 101 && row <= 112) attr = ATTR_DATA;
        else if (k == "TIMESTEP" && base == CT_STIM) attr = ATTR_TIMESTEP;
        else if (k == "FILE" && ((row >= 101 && row <= 112) || base == CT_FSTIM)) attr = ATTR_FILE;
        else if (k == "SIGNAMES" && base == CT_FSTIM) attr = ATTR_SIGNAMES;
        else if (k == "MNTYMXDLY" && base != CT_PULLUP && base != CT_PULLDN && base != CT_CONSTRAINT)
            attr = ATTR_MNTYMXDLY;
        // The first token that is not a keyword allowed for this primitive, or the end of the
        // card, stops the loop; keywords may come in any order.
        if (!attr) break;
        ++index;
        if (c.Token(index) != "=") return ReportReadError(c, 11901, "=", k.c_str());
        ++index;
        std::string value;
        if (attr == ATTR_DATA) {
            // The value runs through the second token that holds a '$', or to the end of the card
            // if there is none.
            int dollars = 0;
            while (c.Token(index)[0] && dollars < 2) {
                const std::string t = c.Token(index++);
                if (t.find('$') != std::string::npos) ++dollars;
                value += t + " ";
            }
        } else if (attr == ATTR_FILE && c.Token(index) == "|") {
            // The tokenizer may have split the name between the bars, so its pieces are joined
            // again without spaces.
            ++index;
            while (c.Token(index)[0] && c.Token(index) != "|") value += c.Token(index++);
            if (c.Token(index) == "|") ++index;
        } else if (attr == ATTR_SIGNAMES) {
            // JoinValueTokens does not move the index, so it is run to the end here; SIGNAMES
            // therefore takes everything after it and must be the last keyword.
            value = JoinValueTokens(c, index);
            while (c.Token(index)[0]) ++index;
        } else if (int code = ParseBraceValue(c, &index, value)) {
            return code;
        }
        part.object.SetAttr(attr, value);
    }
    const std::string rest = JoinValueTokens(c, index);
    if (base == CT_LOGICEXP) part.object.SetAttr(ATTR_LOGIC, rest);
    else if (base == CT_PINDLY) part.object.SetAttr(ATTR_PINDELAY, rest);
    else if (base == CT_CONSTRAINT) part.object.SetAttr(ATTR_CONSTRAINT, rest);
    else if (base == CT_STIM) part.object.SetAttr(ATTR_COMMAND, rest);

    const std::string name = c.Token(0);
    // Done last so that the copies include every attribute read above. Only the name differs:
    // three gates of U1 become U1, U1__1 and U1__2.
    for (int g = 1; g < gates; ++g) {
        NetlistPart& gatePart = c.parts[first + g];
        gatePart.object.attrs = c.parts[first].object.attrs;
        gatePart.object.SetAttr(ATTR_PART, GateName(name, g));
    }
    return 0;
}

}  // namespace ob7
