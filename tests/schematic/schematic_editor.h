#pragma once
// A user at a schematic window: File/New Schematic, components chosen from the Component
// menu, mouse presses, moves and releases and keys sent to the window at grid points of
// its drawing pane, File/Save, Edit/Undo and Edit/Redo from the main menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/main_tool_bar.h"
#include "app/program_accelerators.h"
#include "app/tool_buttons.h"
#include "circuit/node_numbering.h"
#include "libraries/component_def.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "platform/property_sheet.h"
#include "schematic/attribute_dialog.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_frame.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// The Text page of the grid-text sheet that Text and Flag mode open (a plain dialog is
// its own page).
inline platform::Dialog& TextSheetPage(platform::Dialog& d) {
    auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
    return sheet && sheet->Page(0) ? *sheet->Page(0) : d;
}

class SchematicEditor : public SchematicFrame {
protected:
    static constexpr int kCmdNew = 11400, kCmdSave = 57603, kCmdSaveAs = 57604;
    static constexpr int kCmdUndoMenu = 57643, kCmdRedoMenu = 57644;

    void SetUp() override {
        // The program's start-up: the windows' tool bars and the frame's bars and palettes,
        // whose buttons and component items the user clicks.
        SetDefaultToolBarButtons(DefaultButtonMask(1280));
        InstallToolBarTables();
        InstallDrawToolBars();
        BuildFrameButtonList();
        OpenSchematicFrame("ob7edit");
        std::filesystem::copy_file(std::filesystem::path(OB7_SHIPPED_DATA) / "toolbar.icons", folder / "toolbar.icons",
                                   std::filesystem::copy_options::overwrite_existing);
        IndexComponentButtons();
        ASSERT_TRUE(frame.CreateToolBars(24));
        frame.Show(true);
        options = Shell.operationalOptions ? *Shell.operationalOptions : 0;
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        if (Shell.operationalOptions) *Shell.operationalOptions = options;
        SchematicFrame::TearDown();
    }
    // The program's own keys ahead of the windows, as its application object takes them.
    void UseProgramKeys() {
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }

    // File/New, Schematic: the new window's view.
    CCirDraw* NewSchematic() {
        platform::automation::QueueModalScript([](platform::Dialog& d) {
            platform::automation::ClickItem(d, 11401);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdNew));
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        view = child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
        return view;
    }
    // The component's item of the Component menu.
    void Choose(const char* component) {
        for (int id = kFirstComponentCommand; id <= kLastComponentCommand; ++id)
            if (const ComponentDef* def = ComponentOfCommand(id); def && def->name == component) {
                ASSERT_TRUE(frame.ExecuteCommand(id)) << component;
                return;
            }
        FAIL() << "no menu item for " << component;
    }
    // The client point of a grid point in the drawing pane.
    platform::Point At(int gx, int gy) {
        const int pane = CCirDraw::kMainPane;
        const platform::Point p = view->GridToPixel(pane, gx, gy);
        const platform::Rect r = view->PaneRect(pane);
        return {p.x + r.left, p.y + r.top};
    }
    void Mouse(platform::MouseAction action, platform::Point p, int flags) {
        platform::automation::SendMouse(*view, action, p, flags);
    }
    // Press at one grid point, move through the others, release at the last.
    void Drag(std::vector<platform::Point> grid, int keys = 0) {
        using platform::MouseAction;
        Mouse(MouseAction::LeftDown, At(grid[0].x, grid[0].y), platform::kLeftButton | keys);
        for (size_t i = 1; i < grid.size(); ++i)
            Mouse(MouseAction::Move, At(grid[i].x, grid[i].y), platform::kLeftButton | keys);
        Mouse(MouseAction::LeftUp, At(grid.back().x, grid.back().y), keys);
        platform::Application::PumpMessages();
    }
    void Click(int gx, int gy, int keys = 0) { Drag({{gx, gy}}, keys); }
    void DoubleClick(int gx, int gy) {
        Click(gx, gy);
        Mouse(platform::MouseAction::LeftDouble, At(gx, gy), platform::kLeftButton);
        Mouse(platform::MouseAction::LeftUp, At(gx, gy), 0);
        platform::Application::PumpMessages();
    }
    void Key(int key, int modifiers = 0) {
        platform::Window* focus = platform::Window::FocusWindow();
        platform::automation::SendKey(focus ? *focus : static_cast<platform::Window&>(*view), key, modifiers);
        platform::Application::PumpMessages();
    }
    void Type(const std::string& text) {
        platform::Window* focus = platform::Window::FocusWindow();
        platform::automation::SendText(focus ? *focus : static_cast<platform::Window&>(*view), text);
    }
    // Double-clicks the part and, in the attribute dialog that opens, chooses its value
    // attribute (the first of VALUE, MODEL and FILE it has), types the value and clicks OK.
    void SetValue(int gx, int gy, const std::string& value) {
        bool opened = false;
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            opened = d.Template().id == kAttrDlgTemplate;
            for (const char* name : {"VALUE=", "MODEL=", "FILE="})
                for (int line = 0; line < d.ItemCount(kIdAttrList); ++line)
                    if (d.ItemString(kIdAttrList, line).rfind(name, 0) == 0) {
                        d.SetCurSel(kIdAttrList, line);
                        d.OnControlNotify(kIdAttrList, platform::Notify::SelChange);
                        d.SetItemText(kIdAttrValue, value);
                        platform::automation::ClickItem(d, 1);
                        return 1;
                    }
            return 2;
        });
        DoubleClick(gx, gy);
        ASSERT_TRUE(opened);
    }
    // Runs the action, which may open the attribute dialog of a part being placed: the
    // dialog, when it opens, is accepted as it stands.
    template <typename Action>
    void AcceptingPlacement(Action action) {
        const int before = platform::automation::PendingAnswers();
        platform::automation::QueueModalScript([](platform::Dialog& d) {
            EXPECT_EQ(d.Template().id, kAttrDlgTemplate);
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        action();
        if (before == 0 && platform::automation::PendingAnswers() > 0) platform::automation::ClearAnswers();
    }
    // Places the component with a click, in Component mode.
    void PlaceAt(const char* component, int gx, int gy) {
        Choose(component);
        AcceptingPlacement([&] { Click(gx, gy); });
    }
    void WireMode() { ASSERT_TRUE(view->ExecuteCommand(kModeOrthoWire)); }
    void SelectMode() { ASSERT_TRUE(view->ExecuteCommand(kModeSelect)); }
    void Menu(int id) {
        ASSERT_TRUE(frame.ExecuteCommand(id));
        platform::Application::PumpMessages();
    }
    // File/Save As to the test folder, then the saved bytes.
    std::string SaveAs(const std::string& name) {
        const std::filesystem::path path = folder / name;
        platform::automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdSaveAs));
        platform::Application::PumpMessages();
        return schematic_test::ReadAll(path);
    }
    std::string Save() {
        EXPECT_TRUE(frame.ExecuteCommand(kCmdSave));
        platform::Application::PumpMessages();
        return schematic_test::ReadAll(view->document->path);
    }
    const CircuitObject* Part(const char* name) { return PartNamed(*view->document, name); }

    // The connections of the numbered circuit: for each part by name, the nodes of its
    // pins, the nodes renumbered in order of first use, so that two drawings of one
    // netlist compare equal whatever their positions.
    std::map<std::string, std::vector<int>> Netlist() {
        CircuitDocument& doc = *view->document;
        NumberSchematicNodes(doc, true);
        std::map<std::string, std::vector<int>> pins;
        for (const auto& o : doc.objects)
            if (o->kind == OK_COMPONENT && o->def && TypeHasNodeNumbers(o->def->type))
                if (const AttrNode* a = o->FindAttr(ATTR_PART))
                    pins[a->value] = o->pinNodes;
        std::map<int, int> renumbered;
        for (auto& [name, nodes] : pins)
            for (int& n : nodes) {
                if (n == 0) continue;
                auto it = renumbered.emplace(n, static_cast<int>(renumbered.size()) + 1).first;
                n = it->second;
            }
        return pins;
    }

    CCirDraw* view = nullptr;
    int options = 0;
};

}  // namespace ob7
