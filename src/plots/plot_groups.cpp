/*
 * Squeezes unused numbers out of the plot groups, then gives the curves their place within the
 * group and the group's mix of analog and digital.
 */
#include "plots/plot_groups.h"

namespace ob7 {

void RenumberPlotGroups(PlotData& data) {
    for (int a = 1; a <= 9; ++a) {
        // With groups 1 and 4, a = 2 finds 2 unused, so 4 drops to 3, then to 2, and the loop
        // ends.
        for (;;) {
            bool used = false, higher = false;
            for (int c = 0; c < data.plottedCount; ++c) {
                used = used || data.curves[c].plotGroup == a;
                higher = higher || data.curves[c].plotGroup > a;
            }
            if (used || !higher) break;
            for (int c = 0; c < data.plottedCount; ++c)
                if (data.curves[c].plotGroup > a) --data.curves[c].plotGroup;
        }
    }
    // Values from 10 up stay on curves that are not plotted or whose group is outside 1 to 9.
    for (int c = 0; c < data.CurveCount(); ++c) data.curves[c].indexInGroup = c + 10;
    for (int group = 1; group <= 9; ++group) {
        int n = 0;
        for (int c = 0; c < data.plottedCount; ++c)
            if (data.curves[c].plotGroup == group) data.curves[c].indexInGroup = n++;
    }
}

void UpdateGroupDigitalStatus(PlotData& data) {
    for (int group = 1; group <= 9; ++group) {
        int status = -1;
        for (int c = 0; c < data.plottedCount; ++c) {
            const GraphRecord& g = data.curves[c];
            if (g.plotGroup != group) continue;
            int d = g.digital ? 1 : 0;
            status = status < 0 ? d : (status == d ? d : 2);
        }
        for (int c = 0; c < data.plottedCount; ++c)
            if (data.curves[c].plotGroup == group) data.curves[c].groupDigitalStatus = status < 0 ? 0 : status;
    }
}

}  // namespace ob7
