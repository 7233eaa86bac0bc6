// Undo and Redo in a schematic's text area as a user gives them, with the keys in the
// text and Edit/Undo and Edit/Redo from the main menu, mixed with edits of the drawing
// (the schematic keeps many undo steps, text and drawing steps in one list).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/command.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"

using namespace ob7;
namespace automation = platform::automation;
using platform::MouseAction;

namespace {

class TextAreaUndo : public SchematicEditor {
protected:
    // Ctrl+G from the drawing shows the text area; a click in it gives it the focus.
    void ToText() {
        automation::SendKey(*view, 'G', platform::kCtrlDown);
        automation::SendMouse(view->textArea, MouseAction::LeftDown, {5, 5}, platform::kLeftButton);
        automation::SendMouse(view->textArea, MouseAction::LeftUp, {5, 5}, 0);
        platform::Application::PumpMessages();
        ASSERT_TRUE(view->textArea.HasFocus());
    }
    void ToDrawing() {
        automation::SendKey(view->textArea, 'G', platform::kCtrlDown);
        platform::Application::PumpMessages();
    }
    void TextKey(int key, int modifiers = 0) { automation::SendKey(view->textArea, key, modifiers); }
    void TypeText(const std::string& text) { automation::SendText(view->textArea, text); }
    std::string Text() { return view->textArea.GetText(); }
    bool Enabled(int command) {
        platform::CommandUI ui(command);
        view->RouteUpdate(ui);
        return ui.Enabled();
    }
};

}  // namespace

// Typing after an Undo starts a step of its own and drops the undone steps: Redo has
// nothing left to bring back over the new text, and the next Undo takes back only what
// was typed. Each row makes a second step after "abc" was typed at the end of the text,
// undoes it, puts the caret somewhere and types "d".
TEST_F(TextAreaUndo, TypingAfterUndoDropsTheUndoneSteps) {
    struct Row {
        const char* name;
        std::function<void()> secondStep;  // the focus in the text area before and after
        std::function<void()> placeCaret;  // after the Undo of the second step
        std::string typed;                 // the text after "d", from "abc" on
    };
    const Row rows[] = {
        // The caret at the end of "abc" continues its typing: "d" must not join that step.
        {"a part placed", [&] { ToDrawing(); PlaceAt("Resistor", 10, 10); ToText(); },
         [&] { TextKey(platform::key::kEnd, platform::kCtrlDown); }, "abcd"},
        // "z" typed before "abc", undone; "d" typed where the undone "z" step ended.
        {"a text typed before", [&] { TextKey(platform::key::kHome, platform::kCtrlDown); TypeText("z"); },
         [&] { TextKey(platform::key::kHome, platform::kCtrlDown); TextKey(platform::key::kRight); }, "adbc"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(NewSchematic(), nullptr);
        ToText();
        TextKey(platform::key::kEnd, platform::kCtrlDown);
        const std::string before = Text();
        TypeText("abc");
        const std::string typed = Text();
        row.secondStep();
        Menu(kCmdUndoMenu);
        EXPECT_EQ(Text(), typed);
        const size_t parts = view->document->objects.size();
        row.placeCaret();
        TypeText("d");
        EXPECT_EQ(Text(), before + row.typed);
        EXPECT_FALSE(Enabled(kCmdRedoMenu));
        TextKey('Y', platform::kCtrlDown);
        EXPECT_EQ(Text(), before + row.typed);
        EXPECT_EQ(view->document->objects.size(), parts);
        Menu(kCmdUndoMenu);
        EXPECT_EQ(Text(), typed);
        Menu(kCmdUndoMenu);
        EXPECT_EQ(Text(), before);
        view->modified = 0;
    }
}

// Rename Components carries the new names into the statements of the text area and is
// one undo step, after the steps before it: Undo gives back the names and the text, and
// the typing before it is still there to undo.
TEST_F(TextAreaUndo, RenameComponentsThatRewritesTheTextIsOneUndoStep) {
    ASSERT_NE(NewSchematic(), nullptr);
    PlaceAt("Resistor", 10, 10);
    PlaceAt("Resistor", 10, 2);
    ToText();
    TextKey(platform::key::kEnd, platform::kCtrlDown);
    const std::string before = Text();
    TypeText(".PARAM A={R1*2}\r");
    const std::string typed = Text();
    ToDrawing();
    Menu(kCmdRenameComponents);
    ASSERT_EQ(Part("R1")->coords[1], 2);
    EXPECT_EQ(Text(), before + ".PARAM A={R2*2}\r\n");
    ASSERT_TRUE(Enabled(kCmdUndoMenu));
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Text(), typed);
    EXPECT_EQ(Part("R1")->coords[1], 10);
    Menu(kCmdRedoMenu);
    EXPECT_EQ(Text(), before + ".PARAM A={R2*2}\r\n");
    Menu(kCmdUndoMenu);
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Text(), before);
    view->modified = 0;
}
