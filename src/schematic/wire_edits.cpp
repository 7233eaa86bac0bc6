// Wires as the editor makes them: drawn in Wire mode, and rewired after each edit.

#include "schematic/schematic_view.h"
#include "schematic/wires.h"

#include "circuit/node_numbering.h"

namespace ob7 {

CircuitObject* CCirDraw::AddWire(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (!document || (x1 == x2 && y1 == y2))
        return nullptr;
    CircuitObject& wire = document->AddWire(x1, y1, x2, y2, ActivePage());
    wire.state = 1;
    OnDocumentChanged();
    return &wire;
}

void CCirDraw::Rewire(const CircuitObject* around, bool splitAlong)
{
    if (document && RewireDocument(*document, around, splitAlong))
        OnDocumentChanged();
}

void CCirDraw::RewireAfterEdit()
{
    if (!document)
        return;
    Rewire(nullptr, false);
    NumberSchematicNodes(*document, false);
}

}  // namespace ob7
