#pragma once
// A small schematic drawn by the program's own document code: a 5 V source feeding a
// resistor into a node with a diode and a second resistor to ground, and the helpers that
// place its parts by their pins.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "circuit/circuit_document.h"
#include "circuit/node_numbering.h"
#include "libraries/component_library.h"
#include "libraries/shape_edit.h"
#include "netlist/netlist_circuit.h"

namespace ob7 {

inline constexpr int kWireSlot = 2, kComponentSlot = 1, kPinSlot = 12, kWhiteSlot = 15;
inline constexpr int kCurrentSlot = 4, kPowerSlot = 5;

inline Point32 PinAt(const CircuitObject& part, int pin) {
    Point32 p{};
    GetPinPosition(part, pin, p.x, p.y);
    return p;
}

// A part placed so that its first pin lies on the point, its name (and value) shown right
// of its turned shape.
inline CircuitObject& PlaceByPin(CircuitDocument& doc, const char* component, Point32 at, int rotation,
                                 const char* name, const char* value = nullptr, int valueId = ATTR_VALUE) {
    ComponentDef* def = FindComponentByName(component, nullptr, false);
    EXPECT_TRUE(def && def->name == component) << component;
    CircuitObject& part = doc.AddPart(def, 0, 0);
    part.rotation = static_cast<int16_t>(rotation);
    const Point32 pin = PinAt(part, 0);
    part.coords[0] = at.x - pin.x;
    part.coords[1] = at.y - pin.y;
    if (!name) return part;
    const Rect32& box = def->shape->box;
    const Point32 a = RotateOffset(rotation, box.left, box.top), b = RotateOffset(rotation, box.right, box.bottom);
    // Beside a tall shape, above a wide one.
    const bool wide = std::abs(b.x - a.x) > std::abs(b.y - a.y);
    int line = 0;
    for (auto [id, text] : {std::pair<int, const char*>{ATTR_PART, name}, {valueId, value}}) {
        if (!text) continue;
        AttrNode& attr = part.SetAttr(id, text);
        attr.flags |= AF_SHOW_VALUE;
        attr.dx = wide ? std::min(a.x, b.x) : std::max(a.x, b.x) + 6;
        attr.dy = (wide ? std::min(a.y, b.y) - 30 : std::min(a.y, b.y)) + 14 * line++;
    }
    return part;
}

inline void Ground(CircuitDocument& doc, Point32 at) { PlaceByPin(doc, "Ground", at, 0, nullptr); }

// A pin's node: "0" grounds it, any other name labels it.
inline void Connect(CircuitDocument& doc, Point32 at, const char* node) {
    if (std::string(node) == "0") {
        Ground(doc, at);
        return;
    }
    UpdateNodeLabelFlag(doc.AddGridText(node, at.x, at.y));
}

// A part at column x of row y, its pins on the nodes in pin order.
inline CircuitObject& Part(CircuitDocument& doc, const char* component, int x, int y, const char* name,
                           const char* value, std::initializer_list<const char*> nodes, int valueId = ATTR_VALUE) {
    CircuitObject& part = PlaceByPin(doc, component, {x, y}, 0, name, value, valueId);
    int pin = 0;
    for (const char* node : nodes) Connect(doc, PinAt(part, pin++), node);
    return part;
}

// The circuit's colours: a white page, dark parts and wires, blue pins and dots.
inline void Looks(CircuitDocument& doc) {
    CircuitAppearance& a = doc.appearance;
    a.background = kWhiteSlot;
    a.wireColour = kWireSlot;
    a.componentColour = kComponentSlot;
    a.pinConnection.color = kPinSlot;
    a.current.color = kCurrentSlot;
    a.powerCondition.color = kPowerSlot;
    a.nodeVoltageColour = 12;
    a.selectBoxColour = 8;
}

// Node 2 is a junction of three wires and carries the label "MID". The transient's limits
// ask for one microsecond.
inline void DrawDiodeDivider(CircuitDocument& doc) {
    CircuitObject& v1 = PlaceByPin(doc, "Voltage Source", {10, 12}, 0, "V1", "5");
    Ground(doc, PinAt(v1, 1));
    CircuitObject& r1 = PlaceByPin(doc, "Resistor", {16, 8}, 0, "R1", "1k");
    doc.AddWire(10, 12, 10, 8);
    doc.AddWire(10, 8, 16, 8);
    const Point32 mid{PinAt(r1, 1).x + 6, 8};
    doc.AddWire(PinAt(r1, 1).x, 8, mid.x, 8);
    CircuitObject& d1 = PlaceByPin(doc, "Diode", {mid.x, 12}, 1, "D1", "DX", ATTR_MODEL);
    doc.AddWire(mid.x, 8, mid.x, 12);
    Ground(doc, PinAt(d1, 1));
    const Point32 right{mid.x + 14, 8};
    doc.AddWire(mid.x, 8, right.x, 8);
    CircuitObject& r2 = PlaceByPin(doc, "Resistor", {right.x, 12}, 1, "R2", "2k");
    doc.AddWire(right.x, 8, right.x, 12);
    Ground(doc, PinAt(r2, 1));
    GridText& label = doc.AddGridText("MID", right.x, 8);
    UpdateNodeLabelFlag(label);
    doc.text = ".MODEL DX D(IS=1e-14)\r\n";
    AnalysisSetup& transient = doc.analyses[kTransient];
    transient.limits[0] = "1u";
    CurveRowRecord& row = transient.rows.emplace_back();
    row.xExpression = "T";
    row.yExpression = "V(MID)";
    row.plotGroup = '1';
    Looks(doc);
}

}  // namespace ob7
