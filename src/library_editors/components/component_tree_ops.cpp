// The Component Editor's structural commands: drag and drop in the library tree (moves
// and copies of components, groups and whole libraries), Sort, Move Parts, Parts List
// and Merge, with the record operations they share.
#include <algorithm>
#include <cstdlib>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/library_text.h"
#include "library_editors/components/component_editor.h"
#include "library_editors/components/editor_dialogs.h"
#include "platform/input.h"
#include "platform/system_services.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

// Depths follow the tree: a child is one deeper than its parent.
void SetDepths(ComponentGroup& group, int depth) {
    group.depth = static_cast<int16_t>(depth);
    for (ComponentGroup& c : group.children) SetDepths(c, depth + 1);
}

// Needed after each change to the shape of a tree. Groups are held by value in their parent's
// vector, so an insert, erase or sort moves them in memory and leaves the parent pointers stale.
void Relink(ComponentLibrary& library) {
    library.root.RelinkChildren();
    SetDepths(library.root, 0);
}

// The group itself counts as contained, so a test against its own number is true.
bool Contains(const ComponentGroup& group, int number) {
    if (group.number == number) return true;
    return std::any_of(group.children.begin(), group.children.end(),
                       [number](const ComponentGroup& c) { return Contains(c, number); });
}

// Compares addresses, so the group must be the object in the tree and not a copy, and its parent
// pointer must be up to date. The root gives -1.
int IndexInParent(const ComponentGroup& g) {
    if (!g.parent) return -1;
    for (int i = 0; i < g.parent->ChildCount(); ++i)
        if (&g.parent->children[static_cast<size_t>(i)] == &g) return i;
    return -1;
}

// A copy may not share its name with another component: "name_1", "name_2", ...
std::string FreeCopyName(const std::string& name) {
    // A free name is kept as it is. If "R" and "R_1" are taken, a copy of "R" becomes "R_2", and a
    // copy of "R_1" becomes "R_1_1".
    if (!FindComponentByName(name, nullptr, false)) return name;
    for (int n = 1;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!FindComponentByName(candidate, nullptr, false)) return candidate;
    }
}

bool SortsBefore(const std::string& a, const std::string& b, bool natural) {
    return natural ? CompareNatural(a.c_str(), b.c_str()) < 0 : CompareNoCase(a, b) < 0;
}

void SortGroupNames(ComponentGroup& group, bool natural) {
    // Equal names keep their order. The sort moves group objects, so the caller has to relink the
    // library afterwards; group numbers travel with the groups, so components stay in theirs.
    std::stable_sort(group.children.begin(), group.children.end(),
                     [natural](const ComponentGroup& a, const ComponentGroup& b) { return SortsBefore(a.name, b.name, natural); });
    for (ComponentGroup& c : group.children) SortGroupNames(c, natural);
}

}  // namespace

// ---- record operations ----

void CComponentEditorDlg::SetCurrentGroup(int library, int group) {
    // Choosing a group drops the selected component, so code that selects a component must set
    // selected_ after this call.
    selected_ = nullptr;
    groupLibrary_ = library;
    groupNumber_ = group;
}

// Moves the record's ownership from the library that holds it to the given one, behind "after" or
// to the end of the list. The record stays at its address, so pointers to it remain good, but its
// group number is unchanged: the caller must set one that exists in the target library.
void CComponentEditorDlg::MoveComponent(ComponentLibrary& library, ComponentDef* def, ComponentDef* after) {
    ComponentLibrary* own = FindLibraryOfComponent(def);
    if (!own || def == after) return;
    auto at = std::find_if(own->components.begin(), own->components.end(), [def](const auto& p) { return p.get() == def; });
    std::unique_ptr<ComponentDef> record = std::move(*at);
    // Erased before the place of "after" is looked up, because both lists may be the same one and
    // the erase would shift that place.
    own->components.erase(at);
    auto& list = library.components;
    auto where = after ? std::find_if(list.begin(), list.end(), [after](const auto& p) { return p.get() == after; })
                       : list.end();
    list.insert(where == list.end() ? where : where + 1, std::move(record));
    own->FreeIndex();
    library.FreeIndex();
}

ComponentDef* CComponentEditorDlg::CopyComponentTo(const ComponentDef& def, ComponentLibrary& library, ComponentDef* after,
                                                   int group) {
    auto fresh = std::make_unique<ComponentDef>();
    fresh->CopyFrom(def);
    fresh->name = FreeCopyName(def.name);
    fresh->mask &= ~CM_WRITTEN;  // the copy is in no open circuit
    // With a component to follow, the copy joins that component's group and the group argument is
    // ignored.
    fresh->group = static_cast<int16_t>(after ? after->group : group);
    ComponentDef* made = fresh.get();
    auto& list = library.components;
    auto where = after ? std::find_if(list.begin(), list.end(), [after](const auto& p) { return p.get() == after; })
                       : list.end();
    list.insert(where == list.end() ? where : where + 1, std::move(fresh));
    library.FreeIndex();
    return made;
}

void CComponentEditorDlg::DeleteComponentRecord(ComponentLibrary& library, ComponentDef* def) {
    // The pointers to the record are let go before it is destroyed. The selection falls back to
    // the group the component was in.
    if (CurrentComponent == def) CurrentComponent = nullptr;
    // The library's index comes from its address, so the library passed in must be an element of
    // the table and not a copy.
    if (selected_ == def) SetCurrentGroup(static_cast<int>(&library - ComponentLibraryTable().data()), def->group);
    auto& list = library.components;
    list.erase(std::remove_if(list.begin(), list.end(), [def](const auto& p) { return p.get() == def; }), list.end());
    library.FreeIndex();
}

namespace {

// The copy of a group tree numbered for the target library, with its components copied
// (or moved) to the end of the target's list under the new numbers.
ComponentGroup CopyGroupTree(CComponentEditorDlg& editor, ComponentLibrary& from, const ComponentGroup& source,
                             ComponentLibrary& to, std::vector<int>& taken, int start, bool move) {
    // The new tree isn't part of the target until the caller inserts it, so AssignNumber can't see
    // the numbers already given to it; "taken" keeps them. If the target uses 0 to 3, a group with
    // two childless subgroups gets 4, and the subgroups get 5 and 6, the second one skipping 5
    // because it is taken.
    ComponentGroup made;
    made.name = source.name;
    int number = start;
    while (to.root.AssignNumber(nullptr, number) != number ||
           std::find(taken.begin(), taken.end(), number) != taken.end())
        ++number;
    made.number = static_cast<int16_t>(number);
    taken.push_back(number);
    made.expanded = source.expanded;
    // Collected first, because moving erases from this list and copying within one library adds to
    // it, and either would upset a loop over it.
    std::vector<ComponentDef*> members;
    for (auto& d : from.components)
        if (d->group == source.number) members.push_back(d.get());
    for (ComponentDef* d : members) {
        if (move) {
            editor.MoveComponent(to, d, nullptr);
            d->group = made.number;
        } else {
            editor.CopyComponentTo(*d, to, nullptr, made.number);
        }
    }
    for (const ComponentGroup& child : source.children)
        made.children.push_back(CopyGroupTree(editor, from, child, to, taken, number + 1, move));
    return made;
}

}  // namespace

int CComponentEditorDlg::CopyGroupTo(int targetLibrary, int targetGroup, int sourceLibrary, int sourceGroup, bool into,
                                     bool move) {
    auto& table = ComponentLibraryTable();
    ComponentLibrary& to = table[static_cast<size_t>(targetLibrary)];
    ComponentLibrary& from = table[static_cast<size_t>(sourceLibrary)];
    const ComponentGroup* source = from.root.FindByNumber(sourceGroup);
    ComponentGroup* target = to.root.FindByNumber(targetGroup);
    // Nothing has been changed yet when this returns -1. A place beside the target needs a parent,
    // so the root can only be copied into.
    if (!source || !target || (!into && !target->parent)) return -1;
    std::vector<int> taken;
    // The copy is complete before it goes into the tree, so a copy within the same library can't
    // pick up parts of itself.
    ComponentGroup made = CopyGroupTree(*this, from, *source, to, taken, 0, move);
    const int number = made.number;
    target = to.root.FindByNumber(targetGroup);
    ComponentGroup* parent = into ? target : target->parent;
    // Into a group means first among its children; otherwise the new group takes the target's
    // index and pushes the target down by one.
    const int position = into ? 0 : IndexInParent(*target);
    parent->children.insert(parent->children.begin() + position, std::move(made));
    Relink(to);
    return number;
}

// Deletes the group's components, then its subgroups by recursion, and last the group itself. The
// root has no parent and stays: for it, only the components directly in it are deleted.
void CComponentEditorDlg::DeleteGroupWithContents(ComponentLibrary& library, int group) {
    std::vector<ComponentDef*> members;
    for (auto& d : library.components)
        if (d->group == group) members.push_back(d.get());
    for (ComponentDef* d : members) DeleteComponentRecord(library, d);
    ComponentGroup* g = library.root.FindByNumber(group);
    if (!g || !g->parent) return;
    // The subgroup at the front goes each time until none is left, and the group is found again by
    // its number after each deletion.
    while (!g->children.empty()) {
        DeleteGroupWithContents(library, g->children.front().number);
        g = library.root.FindByNumber(group);
    }
    ComponentGroup* parent = g->parent;
    parent->RemoveChildAt(IndexInParent(*g));
    Relink(library);
}

// Moves a group within its library; its number doesn't change, so its components need no update.
// Without "into", group and target must differ, because the target is looked up again after the
// group has left the tree.
bool CComponentEditorDlg::MoveGroup(ComponentLibrary& library, int group, int target, bool into) {
    ComponentGroup* g = library.root.FindByNumber(group);
    ComponentGroup* t = library.root.FindByNumber(target);
    if (!g || !t || !g->parent || (!into && !t->parent)) return false;
    ComponentGroup* newParent = into ? t : t->parent;
    // Never into itself or into one of its own subgroups.
    if (Contains(*g, newParent->number)) return false;
    ComponentGroup* oldParent = g->parent;
    const int from = IndexInParent(*g);
    const bool sameParent = oldParent == newParent;
    // The number is kept because the erase below can shift the new parent in memory, which leaves
    // the pointer stale.
    const int newParentNumber = newParent->number;
    ComponentGroup moved = std::move(oldParent->children[static_cast<size_t>(from)]);
    oldParent->children.erase(oldParent->children.begin() + from);
    // Parent pointers must be right before IndexInParent is used on the target.
    Relink(library);
    newParent = library.root.FindByNumber(newParentNumber);
    int position = 0;
    if (!into) {
        t = library.root.FindByNumber(target);
        // In A, B, C, D, moving A onto C leaves B, C, D with C at 1; since 0 <= 1 the position
        // becomes 2, giving B, C, A, D. Moving D onto B finds B at 1 and 3 > 1, giving A, D, B, C.
        position = IndexInParent(*t);
        // Moving down within one parent it ends after the target, else before it.
        if (sameParent && from <= position) ++position;
    }
    newParent->children.insert(newParent->children.begin() + position, std::move(moved));
    Relink(library);
    return true;
}

void CComponentEditorDlg::MoveLibrary(int target, int source) {
    auto& table = ComponentLibraryTable();
    ComponentLibrary moved = std::move(table[static_cast<size_t>(source)]);
    table.erase(table.begin() + source);
    // The target index is used after the erase, so the library ends at exactly that index. With
    // four libraries, moving 0 to 2 puts it behind the former 2, and moving 3 to 1 puts it before
    // the former 1.
    table.insert(table.begin() + target, std::move(moved));
    // Each library holds its root by value, so shifting the table moves the roots and the links of
    // their children must be renewed.
    for (ComponentLibrary& lib : table) Relink(lib);
    SetCurrentGroup(target, table[static_cast<size_t>(target)].root.number);
}

// ---- drop ----

void CComponentEditorDlg::OnTreeDrop(const TreeEntry& source, const TreeEntry& target, bool copy, bool into) {
    ClearUndo();
    auto& table = ComponentLibraryTable();
    ComponentLibrary& fromLib = table[static_cast<size_t>(source.library)];
    ComponentLibrary& toLib = table[static_cast<size_t>(target.library)];
    const bool sameLibrary = source.library == target.library;
    const bool targetRoot = !target.def && target.groupNumber == toLib.root.number;
    const bool sourceRoot = !source.def && source.groupNumber == fromLib.root.number;
    ComponentDef* selectDef = nullptr;
    int selectLibrary = -1, selectGroup = 0;
    if (source.def && !target.def) {
        // A component on a group: into it, or into the group's parent after it.
        ComponentGroup* g = toLib.root.FindByNumber(target.groupNumber);
        // Components aren't dropped directly into the root. For root > A > B, a drop after B goes
        // into A, but a drop after A would land in the root and is refused.
        if (!g || targetRoot || (!into && (!g->parent || !g->parent->parent))) return;
        const int group = into ? g->number : g->parent->number;
        if (copy) {
            selectDef = CopyComponentTo(*source.def, toLib, nullptr, group);
        } else {
            MoveComponent(toLib, source.def, nullptr);
            // MoveComponent leaves the old group number, which may mean another group in the
            // target library.
            source.def->group = static_cast<int16_t>(group);
            selectDef = source.def;
        }
    } else if (source.def && target.def) {
        if (copy) {
            // The group argument of 0 has no effect here, as the copy takes the target component's
            // group.
            selectDef = CopyComponentTo(*source.def, toLib, target.def, 0);
        } else {
            MoveComponent(toLib, source.def, target.def);
            source.def->group = target.def->group;
            selectDef = source.def;
        }
    } else if (!source.def && !target.def) {
        if (sourceRoot) {
            // Whole libraries only change places: after another root, never copied.
            if (!targetRoot || copy || into || sameLibrary) return;
            MoveLibrary(target.library, source.library);
            selectLibrary = target.library;
            selectGroup = table[static_cast<size_t>(target.library)].root.number;
        } else if (copy || !sameLibrary) {
            // Nothing can stand beside the root, so a group dropped on it goes into it. A move
            // between libraries also comes through here: the group tree is rebuilt with new
            // numbers and the component records are handed over.
            const int made = CopyGroupTo(target.library, target.groupNumber, source.library, source.groupNumber,
                                         into || targetRoot, !copy);
            if (made < 0) return;
            // The components have already moved to the other library, so this removes just the
            // emptied groups.
            if (!copy) DeleteGroupWithContents(fromLib, source.groupNumber);
            selectLibrary = target.library;
            selectGroup = made;
        } else {
            if (!MoveGroup(fromLib, source.groupNumber, target.groupNumber, into)) return;
            selectLibrary = source.library;
            // MoveGroup keeps the number, so the old one still finds the group in its new place.
            selectGroup = source.groupNumber;
        }
    } else {
        return;  // a group never goes onto a component
    }
    modified_ = true;
    if (selectDef) {
        // Has to come before selected_ is set, because it clears it.
        SetCurrentGroup(-1, 0);
        selected_ = selectDef;
        CurrentComponent = selectDef;
    } else {
        SetCurrentGroup(selectLibrary, selectGroup);
    }
    AfterStructureChange();
}

// The common last step of a drop, Sort, Move Parts, Merge and the removal of a library. Code that
// changes the selection does so before this call, so that the rebuilt tree and the controls can
// follow it.
void CComponentEditorDlg::AfterStructureChange() {
    scale_ = 0.5;
    pan_ = {0, 0};
    RebuildTree(true);
    UpdateControls();
    ShowInfo();
}

// ---- dragging ----

void CComponentEditorDlg::OnTreeMouse(const platform::MouseEvent& event) {
    using platform::MouseAction;
    switch (event.action) {
    case MouseAction::LeftDown:
        // A press only remembers the item and the point; until the mouse has moved far enough, a
        // release leaves the library as it was.
        dragSource_ = TreeHitTest(kCeTree, event.point);
        dragPress_ = event.point;
        return;
    case MouseAction::Move: {
        if (!(event.flags & platform::kLeftButton) || !dragSource_) return;
        if (!treeDragging_) {
            // The drag begins once the mouse has moved a little with the button held.
            if (std::abs(event.point.x - dragPress_.x) + std::abs(event.point.y - dragPress_.y) < 5) return;
            treeDragging_ = true;
            dragInto_ = false;
            SetTreeDropHighlight(kCeTree, 0);
            CaptureItemMouse(kCeTree, true);
            FocusItem(kCeTree);
        }
        // Read again on each move, so Ctrl can be pressed or let go during the drag; the state at
        // the last move counts for the drop.
        dragCopy_ = (event.flags & platform::kMouseCtrl) != 0;
        bool onButton = false;
        if (const int hit = TreeHitTest(kCeTree, event.point, &onButton)) {
            // Over an item's button the drop goes into it, elsewhere on the item after it. When no
            // item is hit, the last highlight and this choice stay in force.
            dragInto_ = onButton;
            SetTreeDropHighlight(kCeTree, hit);
        } else {
            const platform::Rect r = ItemRect(kCeTree);
            // The point is relative to the tree control, so a negative y is above it and a y
            // beyond its height is below it.
            if (event.point.y < 0) ScrollTree(kCeTree, -1);
            else if (event.point.y > r.bottom - r.top) ScrollTree(kCeTree, 1);
        }
        // The drop target is the item drawn as one.
        const int target = TreeDropHighlight(kCeTree);
        std::string text = std::string(dragCopy_ ? "Copy " : "Move ") + TreeItemText(kCeTree, dragSource_) +
                           (dragInto_ ? " Into " : " After ") + (target ? TreeItemText(kCeTree, target) : "");
        helpLine_.SetText(text);
        return;
    }
    case MouseAction::LeftUp:
    case MouseAction::RightUp:
        // Releasing either button ends a running drag with a drop on the highlighted item.
        if (treeDragging_) EndTreeDrag(true);
        dragSource_ = 0;
        return;
    default: return;
    }
}

void CComponentEditorDlg::EndTreeDrag(bool drop) {
    // Read before the highlight is cleared below, since the tree's highlight is the only record of
    // the drop target.
    const int source = dragSource_, target = TreeDropHighlight(kCeTree);
    const bool copy = dragCopy_, into = dragInto_;
    SetTreeDropHighlight(kCeTree, 0);
    CaptureItemMouse(kCeTree, false);
    treeDragging_ = false;
    dragSource_ = 0;
    if (!drop || !target) return;
    // The item data is a 1-based index into entries_, so data 1 means entries_[0], and zero or
    // less means no entry.
    const long long s = TreeItemData(kCeTree, source), t = TreeItemData(kCeTree, target);
    if (s <= 0 || t <= 0 || s > static_cast<long long>(entries_.size()) || t > static_cast<long long>(entries_.size()))
        return;
    // Taken as copies, because OnTreeDrop rebuilds the tree while it still works with its caller's
    // entries.
    const TreeEntry from = entries_[static_cast<size_t>(s - 1)], to = entries_[static_cast<size_t>(t - 1)];
    // On itself, or on something inside the group dragged: refused with a beep.
    bool below = false;
    if (!from.def && from.library == to.library)
        if (ComponentGroup* g = ComponentLibraryTable()[static_cast<size_t>(from.library)].root.FindByNumber(from.groupNumber))
            below = Contains(*g, to.groupNumber);
    if (source == target || below) {
        platform::Services().Beep(0);
        return;
    }
    OnTreeDrop(from, to, copy, into);
}

// ---- Sort ----

void CComponentEditorDlg::OnSort() {
    CommitFocusedEdit();
    if (!RunSortDialog(this)) return;
    const int libraryIndex = CurrentGroupLibrary();
    if (libraryIndex < 0) return;
    ComponentLibrary& lib = ComponentLibraryTable()[static_cast<size_t>(libraryIndex)];
    ComponentGroup* group = lib.root.FindByNumber(CurrentGroupNumber());
    if (!group) return;
    const SortSettings& s = CurrentSortSettings();
    const bool natural = s.by == kSortNatural, children = s.what == kSortChildren;
    if (s.partNames) {
        std::vector<int> numbers;
        // Sorting with children takes in the components of the group numbers collected here as one
        // set, so parts of different groups are ordered together; each part keeps its own group.
        if (children) group->CollectNumbers(numbers);
        else numbers.push_back(group->number);
        auto chosen = [&numbers](const ComponentDef& d) {
            return std::find(numbers.begin(), numbers.end(), d.group) != numbers.end();
        };
        auto& list = lib.components;
        std::vector<ComponentDef*> sorted;
        for (auto& p : list)
            if (chosen(*p)) sorted.push_back(p.get());
        if (!sorted.empty()) {
            ClearUndo();
            modified_ = true;
            // This first sort works on plain pointers and serves to find which component comes
            // first; the records themselves are moved further down.
            std::stable_sort(sorted.begin(), sorted.end(), [natural](const ComponentDef* a, const ComponentDef* b) {
                return SortsBefore(a->name, b->name, natural);
            });
            // One run in sorted order, starting where the first of them in that order stood.
            size_t insertAt = 0;
            // Counts the components not being sorted that stand before that first one. For X, c,
            // Y, a, Z with a and c chosen, the first is a, the count is 2, and the result is X, Y,
            // a, c, Z.
            for (auto& p : list) {
                if (p.get() == sorted.front()) break;
                if (!chosen(*p)) ++insertAt;
            }
            std::vector<std::unique_ptr<ComponentDef>> owned, rest;
            // Empties the list's pointers into two lists, so the old list must not be read again
            // until it is replaced below.
            for (auto& p : list) (chosen(*p) ? owned : rest).push_back(std::move(p));
            std::stable_sort(owned.begin(), owned.end(),
                             [natural](const auto& a, const auto& b) { return SortsBefore(a->name, b->name, natural); });
            rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insertAt), std::make_move_iterator(owned.begin()),
                        std::make_move_iterator(owned.end()));
            list = std::move(rest);
            lib.FreeIndex();
        }
    }
    if (s.groupNames && children) {
        SortGroupNames(*group, natural);
        // The sort has moved the subgroups in memory, so their links are renewed before the tree
        // is rebuilt from them.
        Relink(lib);
        modified_ = true;
    }
    AfterStructureChange();
}

// ---- Move Parts, Parts List, Merge ----

void CComponentEditorDlg::OnMoveParts() {
    ClearUndo();
    CommitFocusedEdit();
    if (CurrentGroupLibrary() < 0) return;
    // If the dialog reports no change, modified_ and the tree are left as they are.
    if (!RunMovePartsDialog(*this)) return;
    modified_ = true;
    AfterStructureChange();
}

void CComponentEditorDlg::OnPartsList() {
    CommitFocusedEdit();
    ComponentLibrary* lib = SelectedLibrary();
    if (!lib) return;
    CPartsListDlg dialog(this, *lib);
    if (dialog.DoModal() != 1) return;
    dialog.Write(lib->root.FindByNumber(CurrentGroupNumber()), this);
}

// Merge: the components of another library file join the displayed library, each in a
// group of the same path; a component whose name is already used stays out.
void CComponentEditorDlg::OnMerge() {
    ClearUndo();
    CommitFocusedEdit();
    ComponentLibrary* lib = SelectedLibrary();
    if (!lib) return;
    std::string path;
    if (FileOpenDialog(this, UserFilePath(""), path, 10127, "Merge Component Library") != 1 || path.empty()) return;
    // Owns the records read from the file; those left out are destroyed with it when the function
    // returns.
    ComponentLibrary other;
    // A nonzero code means the read failed, and the displayed library hasn't been touched at that
    // point.
    if (const int code = other.Read(path, false, nullptr, false)) {
        SetPendingMessageText(path.c_str());
        ReportMessage("PE", static_cast<platform::Window*>(this), code);
        return;
    }
    int merged = 0, skipped = 0;
    for (auto& d : other.components) {
        if (FindComponentByName(d->name, nullptr, false)) {
            ++skipped;
            continue;
        }
        const ComponentGroup* from = other.root.FindByNumber(d->group);
        std::string groupPath = from ? from->GetPath() : std::string();
        // GetPath separates the levels with backslashes and MakeGroupPath expects newlines, so
        // "A\B" is passed as two lines.
        std::replace(groupPath.begin(), groupPath.end(), '\\', '\n');
        ComponentGroup* into = groupPath.empty() ? nullptr : lib->MakeGroupPath(groupPath);
        // A component with no group path goes into a group named after the merged file, and so
        // does one whose path couldn't be made.
        if (!into) into = FindOrAddGroup(lib->root, GetFileNameAndExtension(path));
        if (!into) {
            ++skipped;
            continue;
        }
        d->group = into->number;
        // The record comes from a file and is in no open circuit; with this flag left set,
        // RemoveLibrary would refuse to remove the library.
        d->mask &= ~CM_WRITTEN;
        lib->components.push_back(std::move(d));
        ++merged;
    }
    lib->FreeIndex();
    Relink(*lib);
    if (merged) modified_ = true;
    AfterStructureChange();
    helpLine_.SetText(std::to_string(merged) + " component(s) merged, " + std::to_string(skipped) +
                      " left out: their names are already used.");
}

// ---- removing a library ----

void CComponentEditorDlg::RemoveLibrary(int index) {
    auto& table = ComponentLibraryTable();
    // At least one library has to stay in the table, because the selection below falls on a
    // remaining one.
    if (table.size() <= 1 || index < 0 || index >= static_cast<int>(table.size())) return;
    ComponentLibrary& lib = table[static_cast<size_t>(index)];
    // Placed parts hold its definitions.
    if (std::any_of(lib.components.begin(), lib.components.end(),
                    [](const auto& d) { return (d->mask & CM_WRITTEN) != 0; })) {
        ReportMessage("PsF", static_cast<platform::Window*>(this), 'E', "%s",
                      "Can't remove a component file whose components are used in an open circuit.");
        return;
    }
    if (ReportMessage("PSF", static_cast<platform::Window*>(this), kStyleOkCancel | kIconQuestion,
                      "Remove '%s' component file from the list?", lib.fileName.c_str()) != kButtonOk)
        return;
    // Noted before the library goes. The index is the one at the time of this removal, so
    // RestoreRemovedLibraries must undo the entries in reverse order.
    removedLibraries_.emplace_back(index, lib.fileNameBeforeEditing);
    // Cleared before the library is removed, as it may point to one of its components.
    selected_ = nullptr;
    RemoveComponentLibrary(index);
    for (ComponentLibrary& l : table) Relink(l);
    // The library that moves up into the free place is selected, or the last one: removing index 2
    // of 3 selects 1.
    const int next = std::min(index, static_cast<int>(table.size()) - 1);
    SetCurrentGroup(next, table[static_cast<size_t>(next)].root.number);
    modified_ = true;
    AfterStructureChange();
    EnsureCurrentComponent();
}

// The removed libraries that had a file when the editor opened take their places again,
// to be read back from their files with the others.
void CComponentEditorDlg::RestoreRemovedLibraries() {
    auto& table = ComponentLibraryTable();
    // Goes backwards through the removals. If B and then C were removed from A, B, C, both have
    // index 1; putting back C first and then B gives A, B, C, while the other order would give A,
    // C, B.
    for (auto it = removedLibraries_.rbegin(); it != removedLibraries_.rend(); ++it) {
        if (it->second.empty() || FindComponentLibraryByName(it->second) >= 0) continue;
        // An entry skipped above can leave the table shorter than it was at the removal, so the
        // index is held to its size.
        const size_t at = std::min(static_cast<size_t>(it->first), table.size());
        ComponentLibrary& lib = *table.emplace(table.begin() + static_cast<std::ptrdiff_t>(at));
        // Just the file names are set here; the library has no components until it is read.
        lib.fileName = lib.fileNameBeforeEditing = it->second;
    }
    removedLibraries_.clear();
    for (ComponentLibrary& l : table) Relink(l);
}

}  // namespace ob7
