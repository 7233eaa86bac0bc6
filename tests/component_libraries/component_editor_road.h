#pragma once
// The Component Editor's road for tests: Windows/Component Editor run with a script acting
// in the dialog, and helpers that select tree items, type into fields, choose from combos
// and press the mouse in the panes as the user does.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/component_editor_link.h"
#include "library_editors/components/component_editor.h"
#include "platform/automation.h"
#include "png_path.h"
#include "schematic/object_transfer.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"

namespace component_editor_road {

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using platform::MouseAction;
using platform::Notify;

inline std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ComponentEditorRoad : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        InstallComponentEditorCommands(frame);
    }
    void TearDown() override {
        SchematicEditor::TearDown();
        // The libraries are gone: nothing may keep parts that point into them.
        EditClipboard().objects.clear();
    }
    // Windows/Component Editor with the script acting in it.
    void RunEditor(const std::function<void(CComponentEditorDlg&)>& script) {
        bool ran = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto* editor = dynamic_cast<CComponentEditorDlg*>(&d);
            EXPECT_NE(editor, nullptr);
            if (editor) script(*editor);
            ran = true;
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdComponentEditor));
        platform::Application::PumpMessages();
        ASSERT_TRUE(ran);
        EXPECT_FALSE(IsComponentEditorOpen());
    }
    // The tree item whose text begins with the text, searched depth first.
    static int TreeItem(CComponentEditorDlg& d, const std::string& text, int parent = 0) {
        for (int item : d.TreeChildren(kCeTree, parent)) {
            if (d.TreeItemText(kCeTree, item).rfind(text, 0) == 0) return item;
            if (int found = TreeItem(d, text, item)) return found;
        }
        return 0;
    }
    static void Select(CComponentEditorDlg& d, const std::string& text) {
        const int item = TreeItem(d, text);
        ASSERT_NE(item, 0) << text;
        d.SelectTreeItem(kCeTree, item);
    }
    // Types into an edit over its text, then the focus moves on (the edit commits).
    static void Type(CComponentEditorDlg& d, int id, const std::string& text) {
        d.SetFocus();  // the dialog comes to the front
        d.FocusItem(id);
        d.SetEditSel(id, 0, -1);
        automation::SendTextToItem(d, id, text);
        d.FocusItem(kCeTree);
    }
    static void Choose(CComponentEditorDlg& d, int combo, const std::string& text) {
        const int row = d.FindStringExact(combo, text);
        ASSERT_GE(row, 0) << text;
        d.SetCurSel(combo, row);
        d.OnControlNotify(combo, Notify::SelChange);
    }
    // The control pixel of a drawing point in a pane: the pane's inner corner is 2 pixels
    // in, its origin is where drawing point (0, 0) lies, and the text panes use twice the
    // pin pane's scale.
    static platform::Point PanePixel(CComponentEditorDlg& d, int pane, int x, int y) {
        const platform::Point corner = d.PanePointToDrawing(pane, {0, 0});
        const double s = pane == kCePinPane ? d.PaneScale() : 2 * d.PaneScale();
        return {static_cast<int>(std::lround((x - corner.x) / s)) + 2,
                static_cast<int>(std::lround((y - corner.y) / s)) + 2};
    }
    static void Press(CComponentEditorDlg& d, int pane, platform::Point at, MouseAction action = MouseAction::LeftDown) {
        automation::SendMouseToItem(d, pane, action, at, platform::kLeftButton);
    }
    static void Release(CComponentEditorDlg& d, int pane, platform::Point at) {
        automation::SendMouseToItem(d, pane, MouseAction::LeftUp, at, 0);
    }
    // A click on an empty place of the pin pane: the pin dialog takes a name and a kind.
    static void AddPin(CComponentEditorDlg& d, int gx, int gy, const std::string& name, bool digital = false) {
        automation::QueueModalScript([name, digital](platform::Dialog& pin) {
            pin.SetItemText(10, name);
            if (digital) automation::ClickItem(pin, 3122);
            automation::ClickItem(pin, 1);
            return 1;
        });
        const platform::Point at = PanePixel(d, kCePinPane, gx * 8, gy * 8);
        Press(d, kCePinPane, at);
        Release(d, kCePinPane, at);
        EXPECT_EQ(automation::PendingAnswers(), 0);
    }
};

}  // namespace component_editor_road
