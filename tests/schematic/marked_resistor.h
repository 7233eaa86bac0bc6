#pragma once
// A resistor whose shape a user drew with a text and a current arrow above its body. The
// shape joins the loaded shape library; a circuit that places the part carries its
// definition, which binds the shape by name when the circuit is opened.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "circuit/circuit_document.h"
#include "libraries/component_def.h"
#include "libraries/component_library.h"
#include "libraries/library_text.h"
#include "libraries/shape.h"
#include "libraries/shape_edit.h"
#include "diode_divider.h"

namespace ob7 {

inline constexpr const char* kMarkedResistor = "Marked Resistor";
inline constexpr int kShapeTextSlot = 13;
inline constexpr int16_t kShapeTextHeight = 12;
// Drawing units of the unturned shape, pins at (0, 0) and (48, 0): the text "AB" in its
// rectangle, and the arrow from its tail to its tip, pointing from the first pin to the
// second.
inline constexpr Rect32 kMarkText{14, -30, 34, -14};
inline constexpr Rect32 kMarkArrow{12, -10, 36, -10};

inline void AddMarkedResistorShape() {
    auto shape = std::make_unique<Shape>();
    shape->name = kMarkedResistor;
    AppendObject(shape->block, MakeRectBody(0, 0, 12, 0), SO_LINE, 0);
    AppendObject(shape->block, MakeRectBody(12, -6, 36, 6), SO_RECTANGLE, 0);
    AppendObject(shape->block, MakeRectBody(36, 0, 48, 0), SO_LINE, 0);
    AppendObject(shape->block,
                 MakeTextBody(kMarkText, kShapeTextHeight, static_cast<uint16_t>(LibraryFontFaceIndex("Arial")), 0,
                              kShapeTextSlot, "Arial", "AB"),
                 SO_TEXT, 0);
    AppendObject(shape->block, MakeRectBody(kMarkArrow.left, kMarkArrow.top, kMarkArrow.right, kMarkArrow.bottom),
                 SO_CURRENT, 0);
    shape->box = ComputeShapeBox(*shape);
    ASSERT_FALSE(ShapeLibraryTable().empty());
    ShapeLibraryTable().front().shapes.push_back(std::move(shape));
}

// The document's definition of the marked resistor: a resistor drawn by the marked shape.
inline ComponentDef* MarkedResistor(CircuitDocument& doc) {
    for (const auto& d : doc.localDefinitions)
        if (d->name == kMarkedResistor) return d.get();
    const ComponentDef* resistor = FindComponentByName("Resistor", nullptr, false);
    EXPECT_NE(resistor, nullptr);
    auto def = std::make_unique<ComponentDef>(*resistor);
    def->name = kMarkedResistor;
    def->shapeName = kMarkedResistor;
    def->shape = FindShapeByName(kMarkedResistor);
    EXPECT_NE(def->shape, nullptr);
    doc.localDefinitions.push_back(std::move(def));
    return doc.localDefinitions.back().get();
}

// A part of the document's own definition turned by the rotation with its first pin on
// the point; its name and value are kept but not shown.
inline CircuitObject& PlaceOwnPart(CircuitDocument& doc, ComponentDef* def, Point32 at, int rotation,
                                   const char* name, int valueId, const char* value) {
    CircuitObject& part = doc.AddPart(def, 0, 0);
    part.rotation = static_cast<int16_t>(rotation);
    const Point32 pin = PinAt(part, 0);
    part.coords[0] = at.x - pin.x;
    part.coords[1] = at.y - pin.y;
    part.SetAttr(ATTR_PART, name).flags = 0;
    part.SetAttr(valueId, value).flags = 0;
    return part;
}

inline CircuitObject& PlaceMarkedResistor(CircuitDocument& doc, Point32 at, int rotation, const char* name,
                                          const char* value = "1k") {
    return PlaceOwnPart(doc, MarkedResistor(doc), at, rotation, name, ATTR_VALUE, value);
}

}  // namespace ob7
