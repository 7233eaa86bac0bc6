#pragma once
// The bill of materials of a schematic: its parts grouped by type and value, with the
// quantity, power, unit cost and cost of each group, chosen extra attribute columns and
// the list of the parts' names, as a text file.

#include "circuit/circuit_objects.h"

#include <string>
#include <vector>

namespace ob7 {

class CCirDraw;

// The columns, kept between uses.
struct BomSettings {
    bool type = true, value = true, quantity = true, power = true, unitCost = true, cost = true, parts = true;
    std::string extra[3];  // attribute names; empty or "<none>": no column
};
BomSettings& BomColumns();

// One part of the bill: its record and the name it is listed by.
struct BomPart {
    const CircuitObject* part = nullptr;
    int type = 0;
    std::string name;
};

// The attribute whose value groups parts of that type.
int BomGroupAttribute(const CircuitObject& part, int type);
// The bill's text from its heading line (file name, company, user) on.
std::string BillOfMaterialsText(const std::vector<BomPart>& parts, const BomSettings& columns, const std::string& heading);

}  // namespace ob7
