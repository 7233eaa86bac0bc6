#pragma once
// Plot groups: curves with the same group number share a pane, and panes are laid out in
// group order.

#include "plots/graph_record.h"

namespace ob7 {

// Closes the gaps in the group numbers of the plotted curves (1, 3, 7 become 1, 2, 3)
// and numbers the curves within their groups.
void RenumberPlotGroups(PlotData& data);
// 0 when a group's curves are all analog, 1 all digital, 2 mixed.
void UpdateGroupDigitalStatus(PlotData& data);

}  // namespace ob7
