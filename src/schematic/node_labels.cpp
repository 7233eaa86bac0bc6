// The node labels a schematic shows with Node Numbers or Node Voltages: found under the
// mouse, dragged to where the user wants them (the offset is kept with the circuit), and
// put back in their places, with the operating-point texts, by Reset Node Positions.

#include "schematic/schematic_view.h"

namespace ob7 {

int CCirDraw::HitTestNodeLabel(platform::Point client)
{
    const int pane = PaneFromPoint(client);
    if (!document || pane < 0 || IsTextPane(pane) || !(viewOptions & (kViewNodeNumbers | kViewNodeVoltages)))
        return 0;
    const platform::Point p = PagePointAt(client);
    const int page = panePage[pane];
    for (auto it = nodeLabelBoxes.rbegin(); it != nodeLabelBoxes.rend(); ++it)
        if (it->page == page && !it->belowName && p.x >= it->box.left && p.x < it->box.right && p.y >= it->box.top &&
            p.y < it->box.bottom && it->node <= document->nodeCount &&
            it->node < static_cast<int>(document->nodeTable.size()))
            return it->node;
    return 0;
}

void CCirDraw::MoveNodeLabel(int node, platform::Point client)
{
    if (!document || node <= 0 || node >= static_cast<int>(document->nodeTable.size()))
        return;
    NodeTableEntry& e = document->nodeTable[static_cast<size_t>(node)];
    const platform::Point p = PagePointAt(client);
    if (e.dx == p.x - e.x * 8 && e.dy == p.y - e.y * 8)
        return;
    e.dx = p.x - e.x * 8;
    e.dy = p.y - e.y * 8;
    SetModified(1);
    Invalidate();
}

void CCirDraw::ResetNodePositions()
{
    if (!document)
        return;
    bool changed = false;
    auto reset = [&changed](int32_t& dx, int32_t& dy) {
        changed |= dx || dy;
        dx = dy = 0;
    };
    for (NodeTableEntry& e : document->nodeTable)
        reset(e.dx, e.dy);
    // Every part shows all its values again: the texts its show flags hid come back now,
    // not only after the next solve.
    for (OperatingPointEntry& e : Values()) {
        reset(e.dx, e.dy);
        changed |= (e.flags & (VE_POWER_OFF | VE_CURRENT_OFF | VE_REGION_OFF)) != 0;
        e.flags &= ~(VE_POWER_OFF | VE_CURRENT_OFF | VE_REGION_OFF);
    }
    changed |= !document->conditionOffsets.empty();
    document->conditionOffsets.clear();
    for (auto& o : document->objects) {
        changed |= !o->showCurrent || !o->showPower || !o->showCondition;
        o->showCurrent = o->showPower = o->showCondition = 1;
    }
    if (!changed)
        return;
    SetModified(1);
    Invalidate();
}

}  // namespace ob7
