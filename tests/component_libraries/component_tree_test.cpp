// The Component Editor's structure commands through its buttons and the mouse on its
// library tree: Sort (case-insensitive and natural order, local or with the subgroups,
// part and group names), Move Parts within and across libraries, the Parts List file,
// Merge of another library file, Delete on a library root, and drag and drop of
// components, groups and whole libraries, moved or copied (Ctrl), into a group (its
// expand button) or after an item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_editor_road.h"
#include "libraries/component_types.h"
#include "libraries/library_text.h"
#include "library_editors/components/editor_dialogs.h"
#include "library_editors/components/find_component.h"

namespace {

using namespace component_editor_road;

// The tree item of a dialog whose text begins with the text, depth first.
int ItemOf(platform::Dialog& d, int tree, const std::string& text, int parent = 0) {
    for (int item : d.TreeChildren(tree, parent)) {
        if (d.TreeItemText(tree, item).rfind(text, 0) == 0) return item;
        if (int found = ItemOf(d, tree, text, item)) return found;
    }
    return 0;
}

// The names of a library's components in a group, in list order.
std::vector<std::string> NamesIn(const ComponentLibrary& lib, const std::string& group) {
    std::vector<std::string> names;
    const ComponentGroup* g = const_cast<ComponentLibrary&>(lib).root.FindByName(group);
    if (!g) return names;
    for (const auto& d : lib.components)
        if (d->group == g->number) names.push_back(d->name);
    return names;
}

std::vector<std::string> ChildNames(const ComponentGroup& g) {
    std::vector<std::string> names;
    for (const ComponentGroup& c : g.children) names.push_back(c.name);
    return names;
}

class ComponentTree : public ComponentEditorRoad {
protected:
    ComponentLibrary& Demo() { return ComponentLibraryTable().front(); }

    // Sort with the dialog's choices as the user clicks them.
    static void Sort(CComponentEditorDlg& d, int by, int what, bool parts, bool groups, const char* png = nullptr) {
        automation::QueueModalScript([=](platform::Dialog& s) {
            s.CheckRadioButton(kSortAlpha, kSortNatural, by);
            s.CheckRadioButton(kSortLocal, kSortChildren, what);
            s.CheckButton(kSortPartNames, parts);
            s.CheckButton(kSortGroupNames, groups);
            if (png) { EXPECT_TRUE(s.Grab().SavePng(PngPath(png))); }
            automation::ClickItem(s, 1);
            return 1;
        });
        automation::ClickItem(d, kCeSort);
        EXPECT_EQ(automation::PendingAnswers(), 0);
    }
    // Adds a component to the selected group under a name.
    static void AddNamed(CComponentEditorDlg& d, const std::string& name) {
        automation::ClickItem(d, kCeAddPart);
        Type(d, kCeName, name);
    }
    // A new library file through New; it comes with a group "New Group".
    void NewLibrary(CComponentEditorDlg& d, const std::string& file) {
        automation::QueueFileDialogAnswer({(folder / file).string()});
        automation::ClickItem(d, kCeNew);
        ASSERT_EQ(ComponentLibraryTable().size(), 2u);
    }
    // The mouse pressed on one tree item, moved onto another (its expand button with
    // into, Ctrl held with copy) and released there.
    static void Drag(CComponentEditorDlg& d, int from, int to, bool into, bool copy) {
        const platform::Rect a = d.TreeItemRect(kCeTree, from), b = d.TreeItemRect(kCeTree, to, into);
        ASSERT_FALSE(a.right <= a.left) << "source not shown";
        ASSERT_FALSE(b.right <= b.left) << "target not shown";
        const platform::Point p{a.left + 10, (a.top + a.bottom) / 2}, q{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        const int held = platform::kLeftButton | (copy ? platform::kMouseCtrl : 0);
        automation::SendMouseToItem(d, kCeTree, MouseAction::LeftDown, p, platform::kLeftButton);
        automation::SendMouseToItem(d, kCeTree, MouseAction::Move, {p.x + 3, p.y + 6}, held);
        automation::SendMouseToItem(d, kCeTree, MouseAction::Move, q, held);
        EXPECT_EQ(d.TreeDropHighlight(kCeTree), to);
        automation::SendMouseToItem(d, kCeTree, MouseAction::LeftUp, q, copy ? platform::kMouseCtrl : 0);
        EXPECT_EQ(d.TreeDropHighlight(kCeTree), 0);
    }
};

// Sort orders the group's components as one run, case-insensitive or naturally, with or
// without the subgroups' components, and the subgroups by name only with the children.
TEST_F(ComponentTree, SortPartAndGroupNames) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Analog Primitives");
        automation::QueueModalScript([](platform::Dialog& g) {
            g.SetItemText(12620, "Sorted");
            automation::ClickItem(g, 1);
            return 1;
        });
        automation::ClickItem(d, kCeAddGroup);
        for (const char* name : {"R10", "r2", "R1"}) AddNamed(d, name);
        Select(d, "Sorted");
        Sort(d, kSortAlpha, kSortLocal, true, true, "component_editor_sort.png");
        EXPECT_EQ(NamesIn(Demo(), "Sorted"), (std::vector<std::string>{"R1", "R10", "r2"}));
        Sort(d, kSortNatural, kSortLocal, true, false);
        EXPECT_EQ(NamesIn(Demo(), "Sorted"), (std::vector<std::string>{"R1", "r2", "R10"}));
        // The tree lists them so.
        const int group = ItemOf(d, kCeTree, "Sorted");
        std::vector<std::string> shown;
        for (int item : d.TreeChildren(kCeTree, group)) shown.push_back(d.TreeItemText(kCeTree, item));
        EXPECT_EQ(shown, (std::vector<std::string>{"R1", "r2", "R10"}));

        // Group names: only with the children, and then at every level.
        Select(d, "Analog Primitives");
        const std::vector<std::string> before = ChildNames(*Demo().root.FindByName("Analog Primitives"));
        const std::vector<std::string> passive = NamesIn(Demo(), "Passive Components");
        Sort(d, kSortNatural, kSortLocal, false, true);
        EXPECT_EQ(ChildNames(*Demo().root.FindByName("Analog Primitives")), before);
        Sort(d, kSortNatural, kSortChildren, false, true);
        std::vector<std::string> sorted = before;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(ChildNames(*Demo().root.FindByName("Analog Primitives")), sorted);
        EXPECT_EQ(NamesIn(Demo(), "Passive Components"), passive);
        // Part names with the children: the subgroups' components are ordered too.
        Sort(d, kSortAlpha, kSortChildren, true, false);
        std::vector<std::string> expected = passive;
        std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
            return CompareNoCase(a, b) < 0;
        });
        EXPECT_EQ(NamesIn(Demo(), "Passive Components"), expected);
        // The choices are kept for the next run.
        automation::QueueModalScript([](platform::Dialog& s) {
            EXPECT_EQ(s.IsButtonChecked(kSortAlpha), 1);
            EXPECT_EQ(s.IsButtonChecked(kSortChildren), 1);
            EXPECT_EQ(s.IsButtonChecked(kSortGroupNames), 0);
            return 2;
        });
        automation::ClickItem(d, kCeSort);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// Move Parts: the selected component to another group of its library; then all of a
// group's components to a group added in the dialog in another library, which takes
// them out of the first.
TEST_F(ComponentTree, MovePartsWithinAndAcrossLibraries) {
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        ComponentDef* resistor = d.SelectedComponent();
        automation::QueueModalScript([&](platform::Dialog& m) {
            EXPECT_EQ(m.RowCount(kMoveList), static_cast<int>(NamesIn(Demo(), "Passive Components").size()));
            EXPECT_EQ(m.SelectedItems(kMoveList).size(), 1u);
            EXPECT_EQ(m.CellText(kMoveList, m.SelectedItems(kMoveList)[0], 0), "Resistor");
            EXPECT_FALSE(m.IsItemEnabled(kMoveButton) && m.TreeItemText(kMoveTree, m.SelectedTreeItem(kMoveTree)) != "Passive Components");
            m.SelectTreeItem(kMoveTree, ItemOf(m, kMoveTree, "Switches"));
            EXPECT_TRUE(m.IsItemEnabled(kMoveButton));
            EXPECT_TRUE(m.Grab().SavePng(PngPath("component_editor_move_parts.png")));
            automation::ClickItem(m, kMoveButton);
            EXPECT_EQ(m.RowCount(kMoveList), static_cast<int>(NamesIn(Demo(), "Passive Components").size()));
            EXPECT_FALSE(m.IsItemEnabled(kMoveButton));
            automation::ClickItem(m, kMoveClose);
            return 1;
        });
        automation::ClickItem(d, kCeMoveParts);
        EXPECT_EQ(resistor->group, Demo().root.FindByName("Switches")->number);
        EXPECT_NE(ItemOf(d, kCeTree, "Switches (4)"), 0);

        NewLibrary(d, "second.cmp");
        Select(d, "Switches");
        const std::vector<std::string> moving = NamesIn(Demo(), "Switches");
        ASSERT_EQ(moving.size(), 4u);
        automation::QueueModalScript([&](platform::Dialog& m) {
            EXPECT_EQ(m.SelectedItems(kMoveList).size(), 4u);
            m.SelectTreeItem(kMoveTree, ItemOf(m, kMoveTree, "New Group"));
            automation::QueueModalScript([](platform::Dialog& g) {
                g.SetItemText(12620, "Moved Here");
                automation::ClickItem(g, 1);
                return 1;
            });
            automation::ClickItem(m, kMoveAddGroup);
            EXPECT_EQ(m.TreeItemText(kMoveTree, m.SelectedTreeItem(kMoveTree)), "Moved Here");
            automation::ClickItem(m, kMoveButton);
            EXPECT_EQ(m.RowCount(kMoveList), 0);
            automation::ClickItem(m, kMoveClose);
            return 1;
        });
        automation::ClickItem(d, kCeMoveParts);
        EXPECT_TRUE(NamesIn(Demo(), "Switches").empty());
        ComponentLibrary& second = ComponentLibraryTable()[1];
        EXPECT_EQ(NamesIn(second, "Moved Here"), moving);
        EXPECT_EQ(FindLibraryOfComponent(resistor), &second);
        EXPECT_EQ(second.root.FindByName("Moved Here")->parent, second.root.FindByName("New Group"));
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    // Don't Save: the resistor is back where the file has it.
    ASSERT_EQ(ComponentLibraryTable().size(), 1u);
    EXPECT_EQ(NamesIn(Demo(), "Switches").size(), 3u);
}

// Parts List writes the library's components with the chosen fields, delimiter and
// qualifier: all parts by name, or a group with its subgroups under their paths.
TEST_F(ComponentTree, PartsListFile) {
    const fs::path file = folder / "parts.txt";
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Resistor");
        Type(d, kCeCost, "2.5");
        automation::QueueModalScript([&](platform::Dialog& p) {
            EXPECT_EQ(p.ItemText(kPlFile).substr(p.ItemText(kPlFile).size() - 8), "Demo.TXT");
            EXPECT_EQ(p.IsButtonChecked(kPlSpaces), 1);
            EXPECT_EQ(p.IsButtonChecked(kPlDouble), 1);
            EXPECT_EQ(p.IsButtonChecked(kPlAll), 1);
            p.SetItemText(kPlFile, file.string());
            p.CheckButton(kPlCost, 1);
            EXPECT_TRUE(p.Grab().SavePng(PngPath("component_editor_parts_list.png")));
            automation::ClickItem(p, 1);
            return 1;
        });
        automation::ClickItem(d, kCePartsList);
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), Demo().components.size() + 1);
        EXPECT_EQ(lines[0], "\"Name\" Cost");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\"Resistor\" 2.5"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\"Capacitor\" 0"), lines.end());
        EXPECT_TRUE(std::is_sorted(lines.begin() + 1, lines.end(), [](const std::string& a, const std::string& b) {
            return CompareNoCase(a, b) < 0;
        }));

        // A group with subgroups: a heading for each, in tree order, before its parts.
        Select(d, "Digital Primitives");
        automation::QueueModalScript([&](platform::Dialog& p) {
            p.SetItemText(kPlFile, file.string());
            p.CheckRadioButton(kPlTabs, kPlSpaces, kPlTabs);
            p.CheckRadioButton(kPlDouble, kPlNone, kPlNone);
            p.CheckRadioButton(kPlAll, kPlGroupOnly, kPlGroupOnly);
            p.CheckButton(kPlCost, 0);
            p.CheckButton(kPlMemo, 1);
            p.CheckButton(kPlShape, 1);
            automation::ClickItem(p, 1);
            return 1;
        });
        automation::ClickItem(d, kCePartsList);
        std::ifstream again(file);
        lines.clear();
        for (std::string line; std::getline(again, line);) lines.push_back(line);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "Name\tShape\tMemo");
        std::vector<std::string> headings;
        for (size_t i = 1; i + 1 < lines.size(); ++i)
            if (lines[i].empty()) headings.push_back(lines[i + 1]);
        std::vector<std::string> expected{"Digital Primitives"};
        for (const std::string& c : ChildNames(*Demo().root.FindByName("Digital Primitives")))
            expected.push_back("Digital Primitives\\" + c);
        EXPECT_EQ(headings, expected);
        const ComponentDef* gate = nullptr;
        for (const auto& def : Demo().components)
            if (def->group == Demo().root.FindByName("Standard Gates")->number) gate = def.get();
        ASSERT_NE(gate, nullptr);
        EXPECT_NE(std::find(lines.begin(), lines.end(), gate->name + "\t" + gate->shape->name + "\t" + gate->memo), lines.end());

        // Saved as every file is: a read-only list is refused by name and stays as it was.
        std::ofstream(file, std::ios::trunc) << "kept";
        fs::permissions(file, fs::perms::owner_read);
        const size_t before = reports.texts.size();
        automation::QueueModalScript([&](platform::Dialog& p) {
            p.SetItemText(kPlFile, file.string());
            automation::ClickItem(p, 1);
            return 1;
        });
        automation::ClickItem(d, kCePartsList);
        ASSERT_EQ(reports.texts.size(), before + 1);
        EXPECT_NE(reports.texts.back().find(file.string()), std::string::npos) << reports.texts.back();
        std::ifstream kept(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
        fs::permissions(file, fs::perms::owner_all);
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
}

// Merge takes the components of another library file whose names are not used yet, each
// into a group of the same path.
TEST_F(ComponentTree, MergeAnotherLibrary) {
    const fs::path other = folder / "extra.cmp";
    {
        ComponentLibrary lib;
        lib.fileName = other.string();
        ComponentGroup* g = lib.MakeGroupPath("Extra Parts\nSmall");
        ASSERT_NE(g, nullptr);
        for (const char* name : {"R_EXTRA", "Capacitor"}) {
            ComponentDef* def = lib.Add();
            def->CopyFrom(*FindComponentByName("Resistor", nullptr, true));
            def->name = name;
            def->group = g->number;
        }
        ASSERT_EQ(lib.Write(kComponentFileVersion), 0);
    }
    RunEditor([&](CComponentEditorDlg& d) {
        const size_t count = Demo().components.size();
        Select(d, "Demo.cmp");
        automation::QueueFileDialogAnswer({other.string()});
        automation::ClickItem(d, kCeMerge);
        EXPECT_EQ(Demo().components.size(), count + 1);
        EXPECT_EQ(NamesIn(Demo(), "Small"), std::vector<std::string>{"R_EXTRA"});
        EXPECT_EQ(Demo().root.FindByName("Small")->parent, Demo().root.FindByName("Extra Parts"));
        EXPECT_EQ(FindComponentByName("R_EXTRA", nullptr, true)->type, CT_RESISTOR);
        EXPECT_NE(ItemOf(d, kCeTree, "Extra Parts (1)"), 0);
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ComponentLibrary reread;
    ASSERT_EQ(reread.Read(DefaultLibraryName(), false, nullptr, false), 0);
    EXPECT_NE(reread.FindByName("R_EXTRA", nullptr, false), nullptr);
}

// Delete on a library root takes the library out of the list after a question; its file
// stays. Don't Save brings it back in its place; Save leaves it out. The last library, and
// one whose components are placed in an open schematic, stay.
TEST_F(ComponentTree, DeleteOnALibraryRootRemovesItsFile) {
    const fs::path other = folder / "extra.cmp";
    {
        ComponentLibrary lib;
        lib.fileName = other.string();
        ComponentGroup* g = lib.MakeGroupPath("Extra Parts");
        ASSERT_NE(g, nullptr);
        ComponentDef* def = lib.Add();
        def->CopyFrom(*FindComponentByName("Resistor", nullptr, true));
        def->name = "R_EXTRA";
        def->group = g->number;
        ASSERT_EQ(lib.Write(kComponentFileVersion), 0);
    }
    const std::string bytes = Bytes(other);
    auto& table = ComponentLibraryTable();
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Demo.cmp");
        EXPECT_FALSE(d.IsItemEnabled(kCeDelete));
        automation::QueueFileDialogAnswer({other.string()});
        automation::ClickItem(d, kCeOpen);
        ASSERT_EQ(table.size(), 2u);
        // The open schematic holds a part of the first library.
        Select(d, "Demo.cmp");
        ASSERT_TRUE(d.IsItemEnabled(kCeDelete));
        reports.texts.clear();
        automation::ClickItem(d, kCeDelete);
        EXPECT_EQ(table.size(), 2u);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("used in an open circuit"), std::string::npos) << reports.texts[0];
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    ASSERT_EQ(table.size(), 2u);

    // Removed, then Don't Save.
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "extra.cmp");
        reports.texts.clear();
        reports.answer = kButtonCancel;
        automation::ClickItem(d, kCeDelete);
        EXPECT_EQ(table.size(), 2u);
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_NE(reports.texts[0].find("Remove '" + other.string() + "' component file from the list?"),
                  std::string::npos)
            << reports.texts[0];
        reports.answer = kButtonOk;
        automation::ClickItem(d, kCeDelete);
        ASSERT_EQ(table.size(), 1u);
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor_library_removed.png")));
        EXPECT_EQ(ItemOf(d, kCeTree, "extra.cmp"), 0);
        EXPECT_EQ(d.SelectedTreeItem(kCeTree), ItemOf(d, kCeTree, "Demo.cmp"));
        EXPECT_EQ(FindComponentByName("R_EXTRA", nullptr, true), nullptr);
        EXPECT_FALSE(d.IsItemEnabled(kCeDelete));
        EXPECT_TRUE(d.IsModified());
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[1].fileName, other.string());
    EXPECT_NE(FindComponentByName("R_EXTRA", nullptr, true), nullptr);

    // Removed and saved: out of the list, its file as it was.
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "extra.cmp");
        reports.answer = kButtonOk;
        automation::ClickItem(d, kCeDelete);
        reports.answer = kButtonYes;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].fileName, DefaultLibraryName());
    EXPECT_EQ(FindComponentByName("R_EXTRA", nullptr, true), nullptr);
    EXPECT_EQ(Bytes(other), bytes);
}

// Drag and drop on the tree with the mouse: copies with Ctrl, moves without; into a group
// on its expand button, after an item elsewhere on its row; groups and whole libraries
// change places; refused drops change nothing; Don't Save restores the file's library.
TEST_F(ComponentTree, DragAndDropComponentsGroupsAndLibraries) {
    const std::string before = Bytes(DefaultLibraryName());
    RunEditor([&](CComponentEditorDlg& d) {
        Select(d, "Switches");
        Select(d, "Resistor");
        ComponentDef* resistor = d.SelectedComponent();
        const int switches = Demo().root.FindByName("Switches")->number;
        const int analog = Demo().root.FindByName("Analog Primitives")->number;

        // Ctrl on the expand button of a group: a copy of the resistor in it.
        Drag(d, ItemOf(d, kCeTree, "Resistor"), ItemOf(d, kCeTree, "Switches"), true, true);
        ASSERT_NE(d.SelectedComponent(), nullptr);
        EXPECT_NE(d.SelectedComponent(), resistor);
        EXPECT_EQ(d.SelectedComponent()->name, "Resistor_1");
        EXPECT_EQ(d.SelectedComponent()->group, switches);
        EXPECT_EQ(d.SelectedComponent()->type, CT_RESISTOR);
        EXPECT_EQ(resistor->group, Demo().root.FindByName("Passive Components")->number);
        EXPECT_NE(ItemOf(d, kCeTree, "Switches (4)"), 0);

        // Elsewhere on the row of a second-level group: into that group's parent.
        Select(d, "Capacitor");
        ComponentDef* capacitor = d.SelectedComponent();
        Drag(d, ItemOf(d, kCeTree, "Capacitor"), ItemOf(d, kCeTree, "Switches"), false, false);
        EXPECT_EQ(capacitor->group, analog);
        EXPECT_EQ(d.SelectedComponent(), capacitor);

        // On the row of a first-level group: refused.
        Select(d, "Inductor");
        ComponentDef* inductor = d.SelectedComponent();
        const int inductorGroup = inductor->group;
        Drag(d, ItemOf(d, kCeTree, "Inductor"), ItemOf(d, kCeTree, "Analog Primitives"), false, false);
        EXPECT_EQ(inductor->group, inductorGroup);

        // On a component: after it, in its group.
        Drag(d, ItemOf(d, kCeTree, "Inductor"), ItemOf(d, kCeTree, "Resistor_1"), false, false);
        EXPECT_EQ(inductor->group, switches);
        const std::vector<std::string> inSwitches = NamesIn(Demo(), "Switches");
        ASSERT_EQ(inSwitches.size(), 5u);
        EXPECT_EQ(inSwitches.back(), "Inductor");

        // A group into another group (its expand button): its components follow it.
        Drag(d, ItemOf(d, kCeTree, "Switches"), ItemOf(d, kCeTree, "Digital Primitives"), true, false);
        EXPECT_EQ(Demo().root.FindByName("Switches")->parent, Demo().root.FindByName("Digital Primitives"));
        EXPECT_EQ(Demo().root.FindByName("Digital Primitives")->children.front().name, "Switches");
        EXPECT_EQ(Demo().root.FindByName("Switches")->depth, 2);
        EXPECT_EQ(inductor->group, switches);
        // ... but never into a group of its own.
        Drag(d, ItemOf(d, kCeTree, "Digital Primitives"), ItemOf(d, kCeTree, "Switches"), true, false);
        EXPECT_EQ(Demo().root.FindByName("Switches")->parent, Demo().root.FindByName("Digital Primitives"));
        EXPECT_EQ(Demo().root.FindByName("Digital Primitives")->parent, &Demo().root);

        // Another library: a group moved there takes its components out of the first;
        // a copy leaves them and numbers the copied groups anew.
        NewLibrary(d, "second.cmp");
        ComponentLibrary* second = &ComponentLibraryTable()[1];
        const std::vector<std::string> gates = NamesIn(Demo(), "Flip-Flops");
        Drag(d, ItemOf(d, kCeTree, "Flip-Flops"), ItemOf(d, kCeTree, "New Group"), true, false);
        EXPECT_TRUE(NamesIn(Demo(), "Flip-Flops").empty());
        EXPECT_EQ(Demo().root.FindByName("Flip-Flops"), nullptr);
        EXPECT_EQ(NamesIn(*second, "Flip-Flops"), gates);
        d.SetFocus();
        Drag(d, ItemOf(d, kCeTree, "Digital Primitives"), ItemOf(d, kCeTree, "second.cmp"), true, true);
        const ComponentGroup* copied = second->root.FindByName("Digital Primitives");
        ASSERT_NE(copied, nullptr);
        std::vector<int> numbers;
        second->root.CollectNumbers(numbers);
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_EQ(NamesIn(*second, "Switches").size(), 5u);
        EXPECT_EQ(NamesIn(Demo(), "Switches").size(), 5u);
        EXPECT_EQ(NamesIn(*second, "Switches").front(), NamesIn(Demo(), "Switches").front() + "_1");

        // A library root after another: the libraries change places (and look-up order).
        Drag(d, ItemOf(d, kCeTree, "Demo.cmp"), ItemOf(d, kCeTree, "second.cmp"), false, false);
        EXPECT_EQ(GetFileNameAndExtension(ComponentLibraryTable()[0].fileName), "second.cmp");
        EXPECT_EQ(GetFileNameAndExtension(ComponentLibraryTable()[1].fileName), "Demo.cmp");
        EXPECT_EQ(d.TreeItemText(kCeTree, d.TreeChildren(kCeTree, 0)[0]).rfind("second.cmp", 0), 0u);
        d.SetFocus();
        EXPECT_TRUE(d.Grab().SavePng(PngPath("component_editor_tree_dropped.png")));
        // Drops clear the undo history.
        EXPECT_FALSE(d.IsItemEnabled(kCeUndo));
        reports.answer = kButtonNo;
        automation::ClickItem(d, kCeClose);
    });
    reports.answer = 1;
    ASSERT_EQ(ComponentLibraryTable().size(), 1u);
    EXPECT_EQ(Bytes(DefaultLibraryName()), before);
    EXPECT_EQ(NamesIn(Demo(), "Switches").size(), 3u);
    EXPECT_NE(FindComponentByName("Resistor", nullptr, true), nullptr);
    EXPECT_EQ(FindComponentByName("Resistor_1", nullptr, true), nullptr);
}

}  // namespace
