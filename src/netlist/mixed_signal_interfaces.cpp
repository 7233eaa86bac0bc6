// Mixed-signal interface insertion: mixed nodes split into an analog and a digital node
// joined by an interface subcircuit call chosen by the digital part's I/O model.

#include "netlist/mixed_signal_interfaces.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "libraries/component_types.h"
#include "netlist/model_statements.h"
#include "netlist/model_values.h"
#include "netlist/netlist_read_internal.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

namespace {

// UIO model slots.
enum : int { kUioInld = 0, kUioOutld = 1, kUioDrvh = 2, kUioDrvl = 3, kUioDigPower = 20 };
// Slots of the interface subcircuit names, in pairs per level after the four slots above: level 1
// gives 4 and 5, level 4 gives 10 and 11. The level must already lie in 1 to 4.
int AtoDSlot(int level) { return 2 * level + 2; }
int DtoASlot(int level) { return 2 * level + 3; }

// Both suffixes that SplitMixedNode appends have five characters, so the name it builds stays
// within 200.
constexpr size_t kMaxNodeNameLength = 195;

// Indices into the circuit's parts and that part's pinNodes. They are kept instead of pointers
// because the split appends parts, and an index stays valid through that.
struct PinRef {
    int part, pin;
};

// Holds the working state of one insertion. Run classifies the nodes, indexes the pins of the
// mixed ones and then splits these one by one; each split adds an interface call and, where
// needed, a supply call.
class InterfaceInserter {
public:
    InterfaceInserter(NetlistCircuit& c, int defaultIoLevel) : c_(c), defaultIoLevel_(defaultIoLevel) {}

    // Returns 0 or the first error code. An error ends the work at once, and the nodes split
    // before it stay split.
    int Run() {
        const NetlistNodeTable& t = c_.nodes;
        if (t.entries.empty() || t.highest <= 0) return 0;
        // Fixed before the first split. The tables below have this size, so each node number is
        // checked against it before use.
        const size_t size = static_cast<size_t>(t.highest) + 1;
        kind_.assign(size, 0);
        direction_.assign(size, 1);
        // The kind of every node and whether a digital output drives it; the pin index only
        // when some node is mixed (an analog circuit pays for one pass).
        const size_t partCount = c_.parts.size();
        bool mixed = false;
        for (size_t i = 0; i < partCount; ++i) {
            const NetlistPart& p = c_.parts[i];
            // Calls give no evidence of a node's kind, so a node shared only by an analog part and
            // a subcircuit call counts as analog.
            if (p.type == CT_SUBCKT || p.type == CT_MACRO) continue;
            // The type is tested first because it indexes ComponentTypeTable.
            const bool analogOnly = !IsValidComponentType(p.type) || ComponentTypeTable[p.type].domain == 0;
            const int inputs = p.object.def && !analogOnly ? CountInputPins(*p.object.def) : 0;
            for (size_t k = 0; k < p.pinNodes.size(); ++k) {
                const int n = p.pinNodes[k];
                if (n < 0 || static_cast<size_t>(n) >= size) continue;
                const bool digital = IsDigitalPin(p, static_cast<int>(k));
                // Input pins come first in a part. With two inputs, pins 0 and 1 leave the
                // direction alone, while a digital pin 2 marks the node as driven. One such pin is
                // enough, whatever else hangs on the node.
                if (digital && static_cast<int>(k) >= inputs) direction_[n] = 2;
                // An analog pin sets 1 and a digital pin sets 2, so a node that has met both holds
                // 3, in whichever order the parts come.
                kind_[n] |= digital ? 2 : 1;
                mixed = mixed || kind_[n] == 3;
            }
        }
        if (mixed) {
            pins_.assign(size, {});
            for (size_t i = 0; i < partCount; ++i) {
                const NetlistPart& p = c_.parts[i];
                if (p.type == CT_SUBCKT || p.type == CT_MACRO) continue;
                for (size_t k = 0; k < p.pinNodes.size(); ++k) {
                    const int n = p.pinNodes[k];
                    if (n >= 0 && static_cast<size_t>(n) < size && kind_[n] == 3)
                        pins_[n].push_back({static_cast<int>(i), static_cast<int>(k)});
                }
            }
        }
        // Walked by index with the size read anew each time, since a split may add entries. An
        // added entry whose number is beyond the tables is skipped below.
        for (size_t e = 0; e < c_.nodes.entries.size(); ++e) {
            // Read before the split below, which may add entries.
            const NodeEntry& entry = c_.nodes.entries[e];
            const int n = entry.number;
            if (n < 0 || static_cast<size_t>(n) >= size) continue;
            const bool constant = !entry.name.empty() && entry.name[0] == '$' &&
                                  (entry.name == "$D_HI" || entry.name == "$D_LO" || entry.name == "$D_X" ||
                                   entry.name == "$D_NC");
            // A digital constant node with analog pins alone is an error. With digital pins as
            // well it is split like any other mixed node.
            if (constant && kind_[n] == 1) {
                ReportMessage("dE", c_.tables.services->ReportOwner(), 10912, entry.name.c_str());
                return kMsgReported;
            }
            if (kind_[n] == 3)
                if (int code = SplitMixedNode(PrintedEntry(e), direction_[n])) return code;
            // Several entries can share a number. Clearing the kind makes the later ones pass by,
            // so a node is split once.
            kind_[n] = 0;
        }
        return 0;
    }

private:
    // The entry whose name the output gives the node: the last of its number and scope. A
    // drawn node has its number before its label, and the interface is named after the label.
    NodeEntry PrintedEntry(size_t first) const {
        const NodeEntry& entry = c_.nodes.entries[first];
        // Runs from the last entry down to `first` itself, which matches in any case. The result
        // is a copy, so it survives the entries that the split adds.
        for (size_t e = c_.nodes.entries.size(); e-- > first;) {
            const NodeEntry& other = c_.nodes.entries[e];
            if (other.number == entry.number && other.scope == entry.scope) return other;
        }
        return entry;
    }

    // Moves the digital pins of the node to a new node and leaves the analog pins where they are.
    // The first digital pin creates the new node and the interface; the following ones only join
    // it.
    int SplitMixedNode(const NodeEntry& entry, int direction) {
        if (entry.name.size() > kMaxNodeNameLength) {
            ReportMessage("dE", c_.tables.services->ReportOwner(), 10928, entry.name.c_str());
            return kMsgReported;
        }
        std::string base = entry.name.str();
        // Inside a subcircuit only the part after the last dot is kept, as the scope is passed
        // separately when the name is resolved: "X1.OUT" driven by a digital output becomes
        // "OUT$DTOA".
        if (entry.scope > 1) {
            const size_t dot = base.rfind('.');
            if (dot != std::string::npos) base = base.substr(dot + 1);
        }
        const std::string newName = base + (direction == 2 ? "$DTOA" : "$ATOD");
        int newNode = -1;
        // The list is copied: moving pins changes no entry of it, but new parts may be added.
        const std::vector<PinRef> pins = pins_[entry.number];
        for (const PinRef& ref : pins) {
            NetlistPart& p = c_.parts[static_cast<size_t>(ref.part)];
            if (c_.exporting && p.scope != 1) continue;
            const bool digital = IsDigitalPin(p, ref.pin);
            // Tested before analog pins are skipped, because these types are refused on a mixed
            // node with either kind of pin; only the message differs.
            if (p.type == CT_DINPUT || p.type == CT_DOUTPUT) {
                const char* typeName = ComponentTypeTable[p.type].definitionName;
                return ReportPartError(c_, ref.part, digital ? 10933 : 10932, typeName, entry.name.c_str());
            }
            if (!digital) continue;
            if (direction == 2) p.object.SetAttrByName(" ISDTOA ", "TRUE").flags |= AF_HIDDEN;
            // This first pin's part also decides the supplies, the I/O model, the level and the
            // scope of the interface for the whole node.
            if (newNode < 0) {
                int index = 0;
                if (int code = ResolveNodeName(c_, newName, &index, p.scope, -1, true, false)) return code;
                newNode = c_.nodes.entries[static_cast<size_t>(index)].number;
                // Set before the interface is created, because that appends to the parts and `p`
                // is not to be relied on afterwards.
                p.pinNodes[static_cast<size_t>(ref.pin)] = newNode;
                if (int code = CreateInterfacePart(ref.part, entry.number, newNode, direction)) return code;
            } else {
                c_.parts[static_cast<size_t>(ref.part)].pinNodes[static_cast<size_t>(ref.pin)] = newNode;
            }
        }
        return 0;
    }

    // A supply node as the part's own cards name it: a "$G_" name inside a subcircuit is
    // the global node, not a new one of the subcircuit.
    int NodeOf(const std::string& name, int scope, int* node) {
        int index = 0;
        if (int code = ResolveNodeName(c_, name, &index, scope, -1, false, false)) return code;
        *node = c_.nodes.entries[static_cast<size_t>(index)].number;
        return 0;
    }

    // Builds the call that joins the two nodes, taking its settings from the digital part.
    // Supplies and model are resolved before a definition or part is added, so a failure there
    // leaves no half-built call.
    int CreateInterfacePart(int partIndex, int analogNode, int digitalNode, int direction) {
        const std::string ground = Trim(PartAttr(c_.parts[static_cast<size_t>(partIndex)], ATTR_GROUND_NODE));
        const std::string power = Trim(PartAttr(c_.parts[static_cast<size_t>(partIndex)], ATTR_POWER_NODE));
        if (ground.empty()) return ReportPartError(c_, partIndex, 10920);
        if (power.empty()) return ReportPartError(c_, partIndex, 10915);
        NetlistPart& digital = c_.parts[static_cast<size_t>(partIndex)];
        // Copied out, as `digital` must not be read once a part has been appended below.
        const int scope = digital.scope;
        const int line = digital.line;
        int powerNode = 0, groundNode = 0;
        if (int code = NodeOf(power, scope, &powerNode)) return code;
        if (int code = NodeOf(ground, scope, &groundNode)) return code;

        const int statement = LookUpPartModel(c_.tables, &digital.object, scope, kModelUio, kAttrIoModel,
                                              PartAttr(digital, ATTR_IO_MODEL));
        if (statement < 0) return kMsgReported;
        const ModelParams* model = FindModel(c_.tables, -1, statement);
        if (!model) return kMsgReported;
        // A missing, non-numeric or non-positive level takes the default, and the result is then
        // limited: "7" becomes 4. This keeps the slot numbers in their range.
        int level = std::atoi(Trim(PartAttr(digital, ATTR_IO_LEVEL)).c_str());
        if (level <= 0) level = defaultIoLevel_;
        level = std::clamp(level, 1, 4);
        const bool toDigital = direction != 2;
        const std::string subckt = Text(*model, toDigital ? AtoDSlot(level) : DtoASlot(level));
        const std::string digPower = Text(*model, kUioDigPower);
        std::string params = Params(digital, *model, toDigital);

        ComponentDef& def = c_.defs.emplace_back();
        def.type = CT_SUBCKT;
        // The counter is shared with the supply calls, so generated names do not repeat among
        // them.
        def.name = "U" + std::to_string(c_.defCounter++) + "$";
        SetPinCount(def, 4);
        // Pin 0 is the driving side and pin 1 the driven side, so their names and kinds swap with
        // the direction. The node list below must keep this same order.
        SetPinName(def, 0, toDigital ? 'a' : 'd', toDigital ? "A" : "D");
        SetPinName(def, 1, toDigital ? 'd' : 'a', toDigital ? "D" : "A");
        SetPinName(def, 2, 'a', "PWR");
        SetPinName(def, 3, 'a', "GND");
        NetlistPart& part = c_.parts.emplace_back();
        part.type = CT_SUBCKT;
        part.scope = scope;
        part.line = line;
        part.object.page = -1;
        // The part points to the definition, so elements of `defs` must stay in place while more
        // are added.
        part.object.def = &def;
        part.pinNodes = {toDigital ? analogNode : digitalNode, toDigital ? digitalNode : analogNode, powerNode,
                         groundNode};
        part.object.SetAttr(ATTR_PART, def.name).flags |= AF_HIDDEN;
        part.object.SetAttr(ATTR_NAME, subckt);
        part.object.SetAttr(ATTR_FILE, c_.page->Title());
        part.object.SetAttr(ATTR_PARAMS, params);
        part.skipParamCheck = true;
        return AddPowerPart(digPower);
    }

    // The call's parameters: the load capacitance of its direction and the drives; while
    // exporting only those the part's own parameters name.
    std::string Params(NetlistPart& digital, const ModelParams& model, bool toDigital) {
        // An analog to digital interface loads with the input value of the model, a digital to
        // analog one with the output value.
        const double load = model.Real(toDigital ? kUioInld : kUioOutld);
        const double drvh = model.Real(kUioDrvh), drvl = model.Real(kUioDrvl);
        char buffer[160];
        if (!c_.exporting) {
            std::snprintf(buffer, sizeof buffer, "CAPACITANCE=%g DRVH=%g DRVL=%g", load, drvh, drvl);
            return buffer;
        }
        const std::string own = PartAttr(digital, ATTR_PARAMS);
        std::string out;
        if (HasParamKey(own, "CAPACITANCE")) {
            std::snprintf(buffer, sizeof buffer, "CAPACITANCE=%g", load);
            out += buffer;
        }
        if (HasParamKey(own, "DRVH")) {
            std::snprintf(buffer, sizeof buffer, " DRVH=%g", drvh);
            out += buffer;
        }
        if (HasParamKey(own, "DRVL")) {
            std::snprintf(buffer, sizeof buffer, " DRVL=%g", drvl);
            out += buffer;
        }
        // The keys are in capitals already; this changes the exponent that %g may print, such as
        // 5e-12 to 5E-12.
        for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return out;
    }

    // One power call per supply subcircuit name.
    int AddPowerPart(const std::string& name) {
        if (name.empty() || madePower_.count(name)) return 0;
        // Remembered before the scan, so a name already called by the circuit is not searched for
        // again.
        madePower_.insert(name);
        // A call that is already among the parts, in whatever scope, serves as the supply and no
        // second one is added.
        for (const NetlistPart& p : c_.parts)
            if (p.type == CT_SUBCKT && Trim(PartAttr(p, ATTR_NAME)) == name) return 0;
        int ground = 0;
        // The supply call's single pin is tied to node "0" of scope 1, whatever the scope of the
        // part that asked for it.
        if (int code = NodeOf("0", 1, &ground)) return code;
        ComponentDef& def = c_.defs.emplace_back();
        def.type = CT_SUBCKT;
        def.name = "U" + std::to_string(c_.defCounter++) + "$";
        SetPinCount(def, 1);
        SetPinName(def, 0, 'a', "GND");
        NetlistPart& part = c_.parts.emplace_back();
        part.type = CT_SUBCKT;
        part.object.page = -1;
        part.object.def = &def;
        part.pinNodes = {ground};
        part.object.SetAttr(ATTR_PART, def.name).flags |= AF_HIDDEN;
        part.object.SetAttr(ATTR_NAME, name);
        part.object.SetAttr(ATTR_FILE, c_.page->Title());
        part.skipParamCheck = true;
        return 0;
    }

    // Text of a model slot without its enclosing quotes and outer blanks. A slot beyond the stored
    // values or without text gives an empty string.
    static std::string Text(const ModelParams& model, int slot) {
        if (slot >= model.values.Size()) return std::string();
        const char* text = model.values[slot].text;
        std::string s = text ? text : "";
        if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
        return Trim(s);
    }

    // Removes blanks only, not tabs; a text of blanks alone becomes empty, which the supply checks
    // rely on.
    static std::string Trim(const std::string& s) {
        const size_t a = s.find_first_not_of(' ');
        if (a == std::string::npos) return std::string();
        return s.substr(a, s.find_last_not_of(' ') - a + 1);
    }

    NetlistCircuit& c_;
    int defaultIoLevel_;
    // Indexed by node number. It is filled only if some node is mixed, and then only for the mixed
    // nodes.
    std::vector<std::vector<PinRef>> pins_;
    // By node number: the kind bits (0 also once handled), and the direction, 2 when a digital
    // output drives the node and otherwise 1.
    std::vector<unsigned char> kind_, direction_;
    std::set<std::string> madePower_;
};

}  // namespace

// Each call starts with fresh state; supply calls from an earlier run are still found by the scan
// of the parts.
int InsertMixedSignalInterfaces(NetlistCircuit& c, int defaultIoLevel) {
    return InterfaceInserter(c, defaultIoLevel).Run();
}

// Returns 1 if the key stands as a whole word in the text, else 0. Case matters, and an empty key
// is not found.
int HasParamKey(const std::string& text, const std::string& key) {
    if (key.empty()) return 0;
    // A hit inside a longer word does not end the search: in "PARAMS: XDRVH=1 DRVH=2" the first
    // DRVH fails for the X before it and the second matches.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const bool before = at > 0 && (text[at - 1] == ' ' || text[at - 1] == ':');
        const size_t end = at + key.size();
        const bool after = end < text.size() && (text[end] == ' ' || text[end] == '=' || text[end] == ';');
        if (before && after) return 1;
    }
    return 0;
}

}  // namespace ob7
