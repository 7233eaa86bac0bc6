// Keyboard moves between the fields of the document window.

#include <vector>

#include "modelfit/program/document_window.h"

namespace ob7::modelfit {
namespace {

// The groups of fields in tab order; each data field is a group of its own, so Tab steps
// through a line of the data table (a point's X, Y and Z) and then to the next line.
std::vector<std::vector<int>> FieldGroups() {
    std::vector<std::vector<int>> groups;
    groups.push_back({kFirstTextField, kFirstTextField + 1, kFirstTextField + 2, kFirstTextField + 3});
    for (int r = 0; r < kDataLines; ++r)
        for (int c = 0; c < 3; ++c) groups.push_back({kFirstDataField + 10 * c + r});
    std::vector<int> params;
    for (int i = 0; i < 8; ++i) params.push_back(kFirstParamField + i);
    groups.push_back(params);
    groups.push_back({kFirstConditionField, kFirstConditionField + 1});
    return groups;
}

}  // namespace

bool DocumentView::OnControlKey(int id, const platform::KeyEvent& event) {
    namespace key = platform::key;
    const bool tab = event.key == key::kTab && !(event.modifiers & ~platform::kShiftDown);
    const bool arrow = (event.key == key::kUp || event.key == key::kDown) && event.modifiers == 0;
    if (!tab && !arrow) return false;
    const std::vector<std::vector<int>> groups = FieldGroups();
    const int count = static_cast<int>(groups.size());
    int group = -1, member = -1;
    for (int g = 0; g < count && group < 0; ++g)
        for (int m = 0; m < static_cast<int>(groups[g].size()); ++m)
            if (groups[g][m] == id) group = g, member = m;
    if (group < 0) return false;
    auto usable = [this](int field) { return IsItemVisible(field) && IsItemEnabled(field); };
    if (arrow) {
        // Within the group, round; a group of one field keeps it with its text selected.
        const std::vector<int>& fields = groups[group];
        const int n = static_cast<int>(fields.size()), step = event.key == key::kUp ? -1 : 1;
        for (int k = 1; k < n; ++k) {
            const int field = fields[((member + step * k) % n + n) % n];
            if (!usable(field)) continue;
            FocusItem(field);
            SetEditSel(field, 0, -1);
            return true;
        }
        SetEditSel(id, 0, -1);
        return true;
    }
    // The first usable field of the next (or previous) group that has one.
    const int step = (event.modifiers & platform::kShiftDown) ? -1 : 1;
    for (int k = 1; k <= count; ++k) {
        for (int field : groups[((group + step * k) % count + count) % count]) {
            if (!usable(field)) continue;
            FocusItem(field);
            SetEditSel(field, 0, -1);
            return true;
        }
    }
    return true;
}

}  // namespace ob7::modelfit
