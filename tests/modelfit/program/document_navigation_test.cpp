// Moving between the document window's fields with the keyboard, offscreen: Tab goes
// from group to group (T1..T4, each shown data field line by line, the model parameters, the
// conditions), Up and Down stay in a group, Ctrl+Up and Ctrl+Down change the part; the
// Windows menu lists the open documents and brings the chosen one to the top.

#include <gtest/gtest.h>

#include "modelfit/mdl_file.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_frame.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

namespace automation = platform::automation;
namespace key = platform::key;

class DocumentNavigationTest : public test::ProgramFrameTest {};

TEST_F(DocumentNavigationTest, TabMovesByGroupsAndArrowsWithinOne) {
    LastAddPartChoice = 1;  // NPN: Vbe vs. Ic has two data columns and three parameters
    ASSERT_TRUE(NewDocument());
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    DocumentView& view = window->View();
    ASSERT_GT(view.VisibleRows(), 1);
    const int firstData = kFirstDataField + 10, lastData = kFirstDataField + 20 + view.VisibleRows() - 1;

    struct Step { int from, key, modifiers, to; };
    const Step steps[] = {
        {kFirstTextField, key::kTab, 0, firstData},                      // T1 to the data table
        {firstData, key::kTab, 0, firstData + 10},                       // along a line of the table
        {firstData + 10, key::kTab, 0, firstData + 1},                   // then to the next line
        {firstData + 1, key::kTab, platform::kShiftDown, firstData + 10},
        {firstData, key::kTab, platform::kShiftDown, kFirstTextField},   // back to T1
        {lastData, key::kTab, 0, kFirstParamField},                      // on to the parameters
        {kFirstParamField, key::kTab, platform::kShiftDown, lastData},
        {kFirstTextField + 1, key::kUp, 0, kFirstTextField},             // within T1..T4
        {kFirstTextField + 3, key::kDown, 0, kFirstTextField},           // round
        {kFirstParamField, key::kDown, 0, kFirstParamField + 1},
        {firstData + 1, key::kDown, 0, firstData + 1},                   // a data field keeps it
    };
    for (const Step& s : steps) {
        view.FocusItem(s.from);
        automation::SendKeyToItem(view, s.from, s.key, s.modifiers);
        EXPECT_EQ(view.FocusedItem(), s.to) << s.from << " key " << s.key;
    }
    // Pairs typed with Tab between the values land in their rows.
    view.FocusItem(firstData);
    platform::Application::PumpMessages();
    for (const char* value : {"0.6", "1m", "0.7", "10m"}) {
        const int field = view.FocusedItem();
        automation::SendTextToItem(view, field, value);
        automation::SendKeyToItem(view, field, key::kTab);
        platform::Application::PumpMessages();
    }
    const ModelDataPart& typed = *window->Document().CurrentPart;
    const int graph = window->Document().CurrentGraph[typed.DeviceType];
    ASSERT_EQ(typed.PointCount[graph], 2);
    EXPECT_EQ(view.ItemText(firstData), "0.6");
    EXPECT_EQ(view.ItemText(firstData + 10), "0.001");
    EXPECT_EQ(view.ItemText(firstData + 1), "0.7");
    EXPECT_EQ(view.ItemText(firstData + 11), "0.01");

    // A data field keeps the focus with its text selected.
    view.SetItemText(firstData + 1, "0.7");
    view.FocusItem(firstData + 1);
    view.SetEditSel(firstData + 1, 1, 1);
    automation::SendKeyToItem(view, firstData + 1, key::kUp);
    int start = -1, end = -1;
    ASSERT_TRUE(view.EditSel(firstData + 1, start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);

    // Ctrl+Up is the previous part, not a field move.
    MdlDocument& doc = window->Document();
    view.FocusItem(kFirstTextField + 1);
    automation::SendKeyToItem(view, kFirstTextField + 1, key::kUp, platform::kCtrlDown);
    EXPECT_EQ(doc.CurrentPart, &doc.Parts.front());
    doc.Modified = false;
    LastAddPartChoice = 0;
}

// The data table and the Run commands work on the current graph, so hiding it from the
// View menu hands that role to the first graph still shown, and a graph shown takes it.
TEST_F(DocumentNavigationTest, HidingTheCurrentGraphMakesTheFirstShownOneCurrent) {
    ASSERT_TRUE(NewDocument());  // a diode
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    MdlDocument& doc = window->Document();
    DocumentView& view = window->View();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    automation::SendMouseToItem(view, kFirstGraphTitle + 1, platform::MouseAction::LeftDown, {5, 5});
    ASSERT_EQ(doc.CurrentGraph[kDiode], 1);

    struct Step { int graph, current; bool shown; const char* header; };
    const Step steps[] = {
        {0, 1, false, "Vr"},    // another graph hidden: the current one stays
        {1, 2, false, "Vrev"},  // the current one hidden: graph 2 is the first shown
        {0, 0, true, "Vf"},     // shown again, and current
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.graph);
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstGraphItem + step.graph));
        EXPECT_EQ(doc.GraphShown[kDiode][step.graph], step.shown);
        EXPECT_EQ(doc.CurrentGraph[kDiode], step.current);
        EXPECT_EQ(view.ItemText(kFirstColumnHeader + 1), step.header);
    }
}

TEST_F(DocumentNavigationTest, WindowsMenuListsTheDocumentsAndActivatesOne) {
    ASSERT_TRUE(NewDocument());
    DocumentWindow* first = frame.ActiveDocument();
    ASSERT_TRUE(NewDocument());
    DocumentWindow* second = frame.ActiveDocument();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    platform::Menu& windows = *frame.menu.SubMenu(2);
    const int commands = windows.Count();  // Cascade, the two Tiles, Arrange Icons
    for (int opening = 0; opening < 2; ++opening) {  // a second opening lists them once
        frame.OnInitMenuPopup(windows, 2);
        ASSERT_EQ(windows.Count(), commands + 3);
        EXPECT_TRUE(windows.At(commands).flags & platform::kMenuSeparator);
        EXPECT_EQ(windows.At(commands + 1).id, kCommandFirstWindow);
        EXPECT_EQ(windows.At(commands + 1).text, "&1 " + folder + "/NEW1.MDL");
        EXPECT_EQ(windows.At(commands + 2).text, "&2 " + folder + "/NEW2.MDL");
    }
    platform::CommandUI ui(kCommandFirstWindow + 1);
    frame.RouteUpdate(ui);
    EXPECT_TRUE(ui.Enabled());
    EXPECT_EQ(ui.Checked(), 1);  // the active document
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstWindow));
    platform::Application::PumpMessages();
    EXPECT_EQ(frame.ActiveDocument(), first);
    // A closed document leaves the list.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    platform::Application::PumpMessages();
    frame.OnInitMenuPopup(windows, 2);
    ASSERT_EQ(windows.Count(), commands + 2);
    EXPECT_EQ(windows.At(commands + 1).text, "&1 " + folder + "/NEW2.MDL");
}

}  // namespace
}  // namespace ob7::modelfit
