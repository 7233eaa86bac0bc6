#pragma once
// The Component Editor's tree for tests: the first item, depth first, whose text starts
// with a prefix (a group's text carries its count after the name).
#include <functional>
#include <string>

#include "library_editors/components/component_editor.h"

namespace ob7 {

inline int FindTreeItemStartingWith(CComponentEditorDlg& editor, const std::string& prefix) {
    std::function<int(int)> find = [&](int parent) {
        for (int item : editor.TreeChildren(kCeTree, parent)) {
            if (editor.TreeItemText(kCeTree, item).rfind(prefix, 0) == 0) return item;
            if (int f = find(item)) return f;
        }
        return 0;
    };
    return find(0);
}

}  // namespace ob7
