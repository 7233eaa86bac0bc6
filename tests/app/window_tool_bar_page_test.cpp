// The Tool Bar page at the end of a plot window's own Properties sheet: it edits that
// window's bar, not the defaults of its window type; Apply shows the change at once and
// Cancel takes it back.
#include <gtest/gtest.h>

#include "frame_buttons_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/main_frame.h"
#include "app/main_tool_bar.h"
#include "app/tool_bar_pages.h"
#include "app/tool_buttons.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "plots/plot_properties.h"
#include "plots/plot_view.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;
using platform::Notify;
using platform::automation::ClickItem;

namespace {

// Runs the Properties sheet of a 2-D plot window inside a real main frame and checks how edits on
// its last page reach that window's own bar. Each test queues a script first and then calls
// RunPlotProperties, which hands the open sheet to the script and is expected to return the
// script's number. Checks inside the script see the bar while the sheet is open; those after the
// call see what closing it left behind. The fixture's frame, child and view are shared by the
// helpers and rebuilt for each test.
class WindowToolBarPage : public ::testing::Test {
protected:
    // The tool bar set-up comes before the view is created, because the last assertion needs
    // creation to have given the view a bar.
    void SetUp() override {
        PrepareDrawToolBars();
        InstallWindowToolBarPages();
        ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1280, 800}));
        TestApp().SetMainWindow(&frame);
        frame.Show(true);
        // Child and view are linked by hand in both directions, with the same kind, before either
        // window exists.
        child.kind = kDraw2DPlot;
        child.draw = &view;
        view.drawType = kDraw2DPlot;
        view.frame = &child;
        ASSERT_TRUE(child.CreateChildFrame(frame, "plot", "Plot"));
        child.SetPlacement({platform::ShowState::Normal, {20, 20, 900, 600}});
        ASSERT_TRUE(view.CreateInFrame(&child));
        platform::Application::PumpMessages();
        ASSERT_TRUE(view.mainToolBar);
    }
    // Windows go from the innermost out, and the application lets go of the frame before it is
    // destroyed. Clearing both makers keeps them from leaking into later tests of the same
    // process.
    void TearDown() override {
        view.Destroy();
        child.Destroy();
        TestApp().SetMainWindow(nullptr);
        frame.Destroy();
        SetDrawToolBarMaker(nullptr);
        SetWindowToolBarPageMaker(nullptr);
    }
    // The cast is unchecked and the pointer must be set, so this must not be called once a test
    // has reset mainToolBar.
    CMainToolBar& Bar() { return static_cast<CMainToolBar&>(*view.mainToolBar); }
    // The first button the bar shows: its entry and command.
    int FirstShown(int& command) {
        // Returns an index into List(), or -1 with command left alone. The same index later finds
        // the entry on the page and in the type's defaults.
        for (size_t i = 0; i < Bar().List().size(); ++i) {
            const ToolButtonEntry& e = Bar().List()[i];
            // The Visible flag alone is not enough: an entry with command 0 or with an empty
            // rectangle is passed over.
            if (e.Command && e.Visible && !Bar().ButtonRect(e.Command).IsEmpty()) {
                command = e.Command;
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Turns the entry off on the page as the user does: its group, then its check box.
    static void TurnOff(CToolBarPage& page, int entry) {
        // Rows are matched by item data, a group number in one list and an entry index in the
        // other, so neither order nor captions matter. The group comes first because the button
        // list depends on it.
        const int group = page.Working()[entry].Group;
        for (int i = 0; i < page.ItemCount(CToolButtonsPage::kGroupList); ++i)
            if (page.ItemData(CToolButtonsPage::kGroupList, i) == group) {
                page.SetCurSel(CToolButtonsPage::kGroupList, i);
                // The selection was set from code, so the change notice is sent by hand.
                page.OnControlNotify(CToolButtonsPage::kGroupList, Notify::SelChange);
            }
        for (int i = 0; i < page.ItemCount(CToolButtonsPage::kButtonList); ++i)
            if (page.ItemData(CToolButtonsPage::kButtonList, i) == entry) {
                EXPECT_TRUE(page.ToggleItemCheck(CToolButtonsPage::kButtonList, i));
            }
        // This also moves the bar to the left edge, which is why the callers expect top to go from
        // 1 to 0.
        page.CheckRadioButton(CToolBarPage::kTop, CToolBarPage::kLeft, CToolBarPage::kLeft);
    }
    static CToolBarPage& ShowPage(CG2DPropSheet& sheet) {
        EXPECT_TRUE(sheet.toolBarPage);
        EXPECT_EQ(sheet.Page(sheet.PageCount() - 1), sheet.toolBarPage.get());
        sheet.SetActivePage(sheet.PageCount() - 1);
        platform::Application::PumpMessages();
        return static_cast<CToolBarPage&>(*sheet.toolBarPage);
    }

    CMainFrame frame;
    CMDIFrame child;
    CAPDraw view;
};

}  // namespace

TEST_F(WindowToolBarPage, ApplyShowsTheChangeAndCancelTakesItBack) {
    int command = 0;
    const int entry = FirstShown(command);
    ASSERT_GE(entry, 0);
    // The bar must start at the top, or the later change to 0 would prove nothing.
    ASSERT_EQ(Bar().top, 1);
    // Capturing by reference works because the script runs during RunPlotProperties below, while
    // these locals are alive.
    platform::automation::QueueModalScript([&](platform::Dialog& d) -> int {
        auto& sheet = static_cast<CG2DPropSheet&>(d);
        CToolBarPage& page = ShowPage(sheet);
        EXPECT_EQ(page.Template().caption, "Tool Bar");
        TurnOff(page, entry);
        std::filesystem::create_directories("png");
        EXPECT_TRUE(d.Grab().SavePng("png/plot_properties_tool_bar.png"));
        EXPECT_FALSE(Bar().ButtonRect(command).IsEmpty());  // nothing before Apply
        ClickItem(sheet, platform::PropertySheet::kApply);
        platform::Application::PumpMessages();
        EXPECT_TRUE(Bar().ButtonRect(command).IsEmpty());
        EXPECT_EQ(Bar().top, 0);
        // Cancel comes after Apply, so it has to undo a change already shown, not just drop a
        // pending one.
        sheet.OnCancel();
        return 2;
    });
    EXPECT_EQ(RunPlotProperties(view, {}), 2);
    platform::Application::PumpMessages();
    EXPECT_FALSE(Bar().ButtonRect(command).IsEmpty());
    EXPECT_EQ(Bar().List()[entry].Visible, 1);
    EXPECT_EQ(Bar().top, 1);
}

TEST_F(WindowToolBarPage, OkChangesThisWindowOnly) {
    int command = 0;
    const int entry = FirstShown(command);
    ASSERT_GE(entry, 0);
    platform::automation::QueueModalScript([&](platform::Dialog& d) -> int {
        auto& sheet = static_cast<CG2DPropSheet&>(d);
        // There is no Apply here: OK alone must carry the edit to the bar.
        TurnOff(ShowPage(sheet), entry);
        sheet.OnOK();
        return 1;
    });
    EXPECT_EQ(RunPlotProperties(view, {}), 1);
    platform::Application::PumpMessages();
    EXPECT_TRUE(Bar().ButtonRect(command).IsEmpty());
    EXPECT_EQ(Bar().List()[entry].Visible, 0);
    EXPECT_EQ(Bar().top, 0);
    EXPECT_EQ(view.WindowRect().left, Bar().WindowRect().right);  // the bar lies on the left now
    // The type's defaults, which new plot windows take, are untouched.
    ToolButtonEntry* defaults = nullptr;
    int count = 0;
    const int32_t* top = GetMainToolBarTable(kDraw2DPlot, &defaults, &count);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(*top, 1);
    // Guards the index below, since the defaults are a plain array of count entries.
    ASSERT_GT(count, entry);
    EXPECT_EQ(defaults[entry].Visible, 1);
}

// A window without a bar of its own gets no Tool Bar page.
TEST_F(WindowToolBarPage, NoPageWithoutABar) {
    // The bar goes before the sheet is opened, so the sheet is built for a view without one.
    view.mainToolBar.reset();
    platform::automation::QueueModalScript([&](platform::Dialog& d) -> int {
        auto& sheet = static_cast<CG2DPropSheet&>(d);
        EXPECT_FALSE(sheet.toolBarPage);
        sheet.OnCancel();
        return 2;
    });
    RunPlotProperties(view, {});
}

// Choosing a group with the mouse or the keys lists that group's buttons by name, and
// the list stays when the group is chosen again.
TEST_F(WindowToolBarPage, AGroupChosenListsItsButtonsByName) {
    platform::automation::QueueModalScript([&](platform::Dialog& d) -> int {
        auto& sheet = static_cast<CG2DPropSheet&>(d);
        CToolBarPage& page = ShowPage(sheet);
        page.FocusItem(CToolButtonsPage::kGroupList);
        // End picks the last group through real key input, so unlike TurnOff no notice is sent by
        // hand.
        platform::automation::SendKeyToItem(page, CToolButtonsPage::kGroupList, platform::key::kEnd);
        platform::Application::PumpMessages();
        EXPECT_EQ(page.ItemData(CToolButtonsPage::kGroupList, page.CurSel(CToolButtonsPage::kGroupList)), kGroupCursor);
        EXPECT_EQ(page.ItemCount(CToolButtonsPage::kButtonList), 11);
        EXPECT_EQ(page.ItemString(CToolButtonsPage::kButtonList, 0), "Next Simulation Data Point");
        // A click on the chosen group keeps the list.
        const platform::Rect list = page.ItemRect(CToolButtonsPage::kGroupList);
        const int row = page.CurSel(CToolButtonsPage::kGroupList);
        // The click aims at the middle of the chosen row, taking rows as 15 high with the list
        // unscrolled: row 2 gives 8 + 30 = 38, within 30 to 44.
        for (auto action : {platform::MouseAction::LeftDown, platform::MouseAction::LeftUp})
            platform::automation::SendMouseToItem(page, CToolButtonsPage::kGroupList, action,
                                                  {list.Width() / 2, 8 + row * 15});
        platform::Application::PumpMessages();
        EXPECT_EQ(page.ItemCount(CToolButtonsPage::kButtonList), 11);
        EXPECT_TRUE(d.Grab().SavePng("png/plot_properties_tool_bar_cursor.png"));
        sheet.OnCancel();
        return 2;
    });
    EXPECT_EQ(RunPlotProperties(view, {}), 2);
}
