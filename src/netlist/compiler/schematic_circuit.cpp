/*
 * Turns a drawn schematic into a read circuit: its statements go through the netlist reader, then
 * its nodes are numbered and named and its drawn components are appended to the circuit's parts.
 * ReadSchematicCircuit runs these steps in order, and the first non-zero code skips those that
 * remain. Node numbers are written into the document first and everything after depends on them:
 * the point map that ties label texts to nodes, the name entries and the parts' pin nodes.
 * PrepareCircuitMode2 stops after the statements and needs no document.
 */
#include "netlist/compiler/schematic_circuit.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "circuit/node_numbering.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "foundation/messages.h"
#include "libraries/attribute_ids.h"
#include "netlist/circuit_services.h"
#include "netlist/compiler/macro_expansion.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

namespace {

constexpr int kMsgHiddenNodeMissing = 10860;

using GridPoint = std::tuple<int, int32_t, int32_t>;  // page, x, y

// The node of every pin and wire end of the drawing, for the node-name texts.
std::map<GridPoint, int> NodesAtPoints(const CircuitDocument& doc) {
    // Only wire ends and pins are entered, so a text placed on the middle of a wire finds no node.
    // emplace keeps the first entry, so where several objects meet at a point the earliest in the
    // drawing decides.
    std::map<GridPoint, int> at;
    for (const auto& object : doc.objects) {
        const CircuitObject& o = *object;
        if (o.kind == OK_WIRE && !o.pinNodes.empty() && o.pinNodes[0] >= 0) {
            at.emplace(GridPoint{o.page, o.coords[0], o.coords[1]}, o.pinNodes[0]);
            at.emplace(GridPoint{o.page, o.coords[2], o.coords[3]}, o.pinNodes[0]);
        } else if (o.kind == OK_COMPONENT) {
            for (size_t pin = 0; pin < o.pinNodes.size(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(o, static_cast<int>(pin), x, y);
                at.emplace(GridPoint{o.page, x, y}, o.pinNodes[pin]);
            }
        }
    }
    return at;
}

// Whether the grid point lies on the wire, at an end or between them.
bool OnWire(const CircuitObject& wire, int32_t x, int32_t y) {
    // The point is in line with the wire when the cross product is zero, and the range test then
    // keeps it between the ends. For a wire (0,0)-(10,0), (4,0) passes both, while (12,0) is in
    // line but beyond the end. The 64-bit copies matter: 100000 * 100000 already exceeds 32 bits.
    const int64_t x1 = wire.coords[0], y1 = wire.coords[1], x2 = wire.coords[2], y2 = wire.coords[3];
    if ((x2 - x1) * (y - y1) != (y2 - y1) * (x - x1)) return false;
    return x >= std::min(x1, x2) && x <= std::max(x1, x2) && y >= std::min(y1, y2) && y <= std::max(y1, y2);
}

// A wire drawn along a part from pin to pin shorts it, and hides under its symbol: the
// user compiling hears of it once for each such part of a file (none while a run
// recompiles).
void WarnPartsShortedByOneWire(const CircuitDocument& doc, NetlistCircuit& c) {
    if (c.tables.services->RunInProgress()) return;
    // Lives as long as the process, so compiling the same file again does not repeat the warning.
    static std::set<std::string> warned;  // file and part name
    for (const auto& part : doc.objects) {
        if (part->kind != OK_COMPONENT || !part->def || !TypeHasNodeNumbers(part->def->type)) continue;
        const int pins = part->def->PinCount();
        if (pins < 2) continue;
        for (const auto& wire : doc.objects) {
            if (wire->kind != OK_WIRE || wire->page != part->page) continue;
            int joined = 0;
            for (int pin = 0; pin < pins; ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*part, pin, x, y);
                if (OnWire(*wire, x, y)) ++joined;
            }
            // Both pins must lie on this one wire; pins joined through several wires are not
            // reported. The break below stops at the first such wire.
            if (joined < 2) continue;
            const AttrNode* name = part->FindAttr(ATTR_PART);
            const std::string partName = name ? name->value : std::string();
            if (warned.insert(doc.path + '\n' + partName).second)
                ReportMessage("dMsF", c.tables.services->ReportOwner(), "Part:", partName.c_str(), 'W', "%s",
                              "One wire joins pins of this part: it is shorted.");
            break;
        }
    }
}

// Numbers and labels are entered through this one call, so both get the same settings; *entry
// receives the name's entry.
int NameNode(NetlistCircuit& c, const std::string& name, int node, int* entry) {
    return ResolveNodeName(c, name, entry, 1, node, true, false);
}

}  // namespace

// The title starts with '*' and takes a line of its own. The newline added after the text area
// keeps the first grid statement from running into an unfinished last line. A grid text counts
// only if '.' is its very first character.
std::string SchematicStatementText(const CircuitDocument& doc) {
    std::string text = "*" + (doc.displayName.empty() ? FileNameOfPath(doc.path) : doc.displayName) + "\n";
    text += doc.text;
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const auto& t : doc.gridTexts)
        if (!t->text.empty() && t->text[0] == '.') text += t->text + "\n";
    return text;
}

// Numbering has to come first, since highestNode, the pin nodes and the label look-up all rely on
// it. A hidden node that cannot be resolved stops the work before names or parts are added.
int PrepareSchematicParts(CircuitDocument& doc, NetlistCircuit& c) {
    if (int code = NumberSchematicNodes(doc, true)) return code;
    if (!doc.unresolvedPinName.empty()) {
        const AttrNode* part = doc.unresolvedPart ? doc.unresolvedPart->FindAttr(ATTR_PART)
                                                  : nullptr;
        ReportMessage("dME", c.tables.services->ReportOwner(), "Part:", part ? part->value.c_str() : "",
                      kMsgHiddenNodeMissing, doc.unresolvedPinName.c_str());
        return kMsgReported;
    }
    c.schematic = true;
    WarnPartsShortedByOneWire(doc, c);
    // Every node answers to its number; a labelled node to its label as well.
    c.drawnNodeEntries.assign(static_cast<size_t>(doc.highestNode) + 1, -1);
    // Starts at 1, so the slot of node 0 keeps -1. Numbers are entered before labels because a
    // name search from the newest entry must meet the label first.
    for (int node = 1; node <= doc.highestNode; ++node)
        if (int code = NameNode(c, std::to_string(node), node, &c.drawnNodeEntries[static_cast<size_t>(node)]))
            return code;
    const std::vector<int> labelNodes = NodesOfNodeNameTexts(doc);
    int entry = 0;
    // labelNodes runs parallel to gridTexts. The test > 0 drops texts that touch nothing (-1) and
    // those on node 0, which gets no extra name.
    for (size_t t = 0; t < doc.gridTexts.size(); ++t)
        if ((doc.gridTexts[t]->textFlags & GT_NODE_NAME) && labelNodes[t] > 0)
            if (int code = NameNode(c, doc.gridTexts[t]->text, labelNodes[t], &entry)) return code;
    int index = 0;
    for (const auto& object : doc.objects) {
        const CircuitObject& o = *object;
        ++index;
        if (o.kind != OK_COMPONENT || !o.def || !TypeHasNodeNumbers(o.def->type)) continue;
        // Must precede emplace_back: the present size is the index the new part is about to get.
        c.drawnPinNodes[static_cast<int>(c.parts.size())] = o.pinNodes;
        NetlistPart& part = c.parts.emplace_back();
        part.object = PartObject(o);
        part.type = o.def->type;
        part.line = index - 1;  // the object's place in the drawing
        part.pinNodes.assign(o.pinNodes.begin(), o.pinNodes.end());
    }
    return 0;
}

// Gives one entry for each grid text, whether it is a node name or not, so callers can use the
// same index for both lists. A match needs the same page and exact coordinates.
std::vector<int> NodesOfNodeNameTexts(const CircuitDocument& doc) {
    const std::map<GridPoint, int> at = NodesAtPoints(doc);
    std::vector<int> nodes;
    nodes.reserve(doc.gridTexts.size());
    for (const auto& t : doc.gridTexts) {
        const auto found = at.find(GridPoint{t->page, t->x, t->y});
        nodes.push_back(found == at.end() ? -1 : found->second);
    }
    return nodes;
}

// The schematic flag is set after the clearing. Options given in the circuit itself are applied
// before the macros expand.
int ReadSchematicCircuit(CircuitDocument& doc, NetlistCircuit& c, OptionTargets* options) {
    ClearCompiledCircuit(c, kClearWholeCompile);
    c.schematic = true;
    int code = BeginNetlistRead(c);
    if (!code) code = ReadGlobalInclude(c);
    if (!code) code = ReadSpiceNetlist(c);
    if (!code && options) code = ApplyOptionsStatements(c, *options, 1);
    if (!code) code = PrepareSchematicParts(doc, c);
    if (!code) {
        if (c.statusPrompt) c.statusPrompt("Processing macros.");
        code = ExpandMacros(c);
        // Takes the prompt down whether or not the expansion succeeded.
        if (c.statusPrompt) c.statusPrompt(std::string());
    }
    if (!code) code = ExpandCallsAndRenumber(c, options);
    // The wires take the nodes of the pins they touch, for the drawing's node display.
    if (!code) AssignWireNodes(doc);
    // Runs on failure too, so a read that was begun is ended on every path, and the first error
    // code is still the one returned.
    EndNetlistRead(c);
    return code;
}

// The same opening steps as ReadSchematicCircuit, ending before options, parts and expansion.
int PrepareCircuitMode2(NetlistCircuit& c) {
    ClearCompiledCircuit(c, kClearWholeCompile);
    c.schematic = true;
    int code = BeginNetlistRead(c);
    if (!code) code = ReadGlobalInclude(c);
    if (!code) code = ReadSpiceNetlist(c);
    EndNetlistRead(c);
    return code;
}

}  // namespace ob7
