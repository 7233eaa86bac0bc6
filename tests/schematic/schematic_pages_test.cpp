// Pages and flags of a schematic window as a user meets them through the main frame:
// Edit/Delete Page... and the tab bar's Delete item, Edit/Go To Flag... and the flag menu
// of its tool button, the keys that move the drawing, Shift with the right button between
// two scales, the status prompt naming the part of the window under the mouse, and the
// Options/View switches kept by File/Save and brought back by File/Open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/main_tool_bar.h"
#include "app/track_pane.h"
#include "app/tool_buttons.h"
#include "circuit/document_files.h"
#include "foundation/message_codes.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "schematic/page_tab_bar.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_frame.h"
#include "ui/framework/dialog_templates.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;
using schematic_test::Place;
using schematic_test::ReadAll;

namespace schematic_pages {

constexpr int kCmdOpen = 57601, kCmdFileSave = 57603, kCmdClose = 57602;

// Three pages: "Input" with a source, a resistor and the flag IN far to the right;
// "Spare", empty; "Output" with a resistor, a ground and the flags OUT and END.
void DrawThreePages(CircuitDocument& doc) {
    TakeNewDocumentLooks(doc);
    doc.pages.resize(3);
    doc.pages[0].name = "Input";
    doc.pages[1].name = "Spare";
    doc.pages[2].name = "Output";
    Place(doc, "Voltage Source", 10, 10, "V1", "DC 1");
    Place(doc, "Resistor", 10, 10, "R1", "1k");
    doc.AddGridText("IN", 300, 200, 0, true);
    Place(doc, "Resistor", 30, 10, "R2", "2k", 2);
    Place(doc, "Ground", 36, 10, "G1", nullptr, 2);
    doc.AddWire(30, 10, 30, 4, 2);
    doc.AddGridText("OUT", 400, 300, 2, true);
    doc.AddGridText("END", 20, 20, 2, true);
    doc.AddGridText("a note", 40, 40, 2);
}

struct SchematicPages : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schempages");
        frame.CreateStatusBar(true);
        frame.Show(true);
    }
    CCirDraw* Open(const std::string& path) {
        automation::QueueFileDialogAnswer({path});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
    }
    CCirDraw* OpenThreePages() {
        const std::string path = (folder / "three_pages.cir").string();
        CircuitDocument doc;
        DrawThreePages(doc);
        if (SaveCircuitDocument(doc, path) != 0) return nullptr;
        return Open(path);
    }
    platform::CommandUI Update(int id) {
        platform::CommandUI ui(id);
        frame.RouteUpdate(ui);
        return ui;
    }
    static std::vector<std::string> PageNames(const CCirDraw& view) {
        std::vector<std::string> names;
        for (const PageRecord& p : view.document->pages) names.push_back(p.name);
        return names;
    }
    static int CountOnPage(const CCirDraw& view, int page) {
        int n = 0;
        for (const auto& o : view.document->objects) n += o->page == page;
        for (const auto& t : view.document->gridTexts) n += t->page == page;
        return n;
    }
    // Edit/Delete Page... choosing the pages at these positions.
    void DeletePages(std::vector<int> positions) {
        automation::QueueModalScript([positions](platform::Dialog& d) {
            for (int i = 0; i < d.ItemCount(kIdChoiceList); ++i) d.SetSel(kIdChoiceList, i, false);
            for (int i : positions) d.SetSel(kIdChoiceList, i, true);
            automation::ClickItem(d, 1);
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdDeletePage));
        platform::Application::PumpMessages();
    }
};

// The client point of a grid point in a pane.
platform::Point PanePoint(CCirDraw& view, int pane, int x, int y) { return view.GridToPixel(pane, x, y); }


TEST_F(SchematicPages, DeletePageAsksForAPageWithElementsAndKeepsOne) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(PageNames(*view), (std::vector<std::string>{"Input", "Spare", "Output"}));
    const size_t objects = view->document->objects.size();
    ASSERT_TRUE(Update(kCmdDeletePage).Enabled());
    // The pane shows the last page; its index goes down with the pages before it.
    view->ShowTab(3, 2);

    // The dialog lists the pages with the active pane's page chosen; all of them at once
    // are refused and the list stays open.
    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Delete Page");
        EXPECT_EQ(d.ItemCount(kIdChoiceList), 3);
        EXPECT_EQ(d.SelectedItems(kIdChoiceList), (std::vector<int>{2}));
        automation::ClickItem(d, kIdSelectAllItems);
        automation::ClickItem(d, 1);
        EXPECT_TRUE(d.IsVisible());
        EXPECT_EQ(d.FocusedItem(), kIdChoiceList);
        EXPECT_EQ(reports.texts.size(), 1u);
        if (!reports.texts.empty()) { EXPECT_EQ(reports.texts[0], "13553: Must keep at least one Page.\n"); }
        d.SetSel(kIdChoiceList, 0, false);
        d.SetSel(kIdChoiceList, 2, false);
        platform::Application::PumpMessages();
        d.Grab().SavePng(PngPath("schematic_delete_page.png"));
        automation::ClickItem(d, 1);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdDeletePage));
    platform::Application::PumpMessages();
    // The empty page goes without a question.
    EXPECT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(PageNames(*view), (std::vector<std::string>{"Input", "Output"}));
    EXPECT_EQ(view->panePage[3], 1);
    EXPECT_EQ(view->CurrentTab(3), 2);
    EXPECT_EQ(CountOnPage(*view, 1), 6);
    EXPECT_EQ(view->document->objects.size(), objects);
    EXPECT_TRUE(view->modified);

    // A page with elements: No keeps it, Yes deletes it with them.
    struct Answer {
        int button;
        std::vector<std::string> pages;
    } const answers[] = {{kButtonNo, {"Input", "Output"}}, {kButtonCancel, {"Input", "Output"}}, {kButtonYes, {"Input"}}};
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.button);
        reports.texts.clear();
        reports.answer = a.button;
        DeletePages({1});
        ASSERT_EQ(reports.texts.size(), 1u);
        EXPECT_EQ(reports.texts[0],
                  "13555: Page 'Output' is not empty.\nDeleting will delete all elements in the page.\nDelete anyhow?\n");
        EXPECT_EQ(PageNames(*view), a.pages);
    }
    EXPECT_EQ(view->document->objects.size(), 2u);
    EXPECT_EQ(view->document->gridTexts.size(), 1u);
    EXPECT_EQ(view->panePage[3], 0);
    // The last page cannot go.
    EXPECT_FALSE(Update(kCmdDeletePage).Enabled());
}

TEST_F(SchematicPages, TheTabBarsMenuDeletesThePageOfItsTab) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    CPageTabBar& bar = *view->tabBars[3];
    auto tabPoint = [&](int tab) {
        for (int x = 0; x < bar.ClientRect().Width(); ++x)
            if (bar.TabAt({x, 4}) == tab) return platform::Point{x + 6, 4};
        ADD_FAILURE() << "no tab " << tab;
        return platform::Point{};
    };
    auto rightClick = [&](int tab, int answer) {
        automation::QueuePopupMenuAnswer(answer);
        automation::SendMouse(bar, platform::MouseAction::RightDown, tabPoint(tab), platform::kRightButton);
        automation::SendMouse(bar, platform::MouseAction::RightUp, tabPoint(tab), 0);
    };
    // The menu of a page tab: every item enabled, as the menu showed it.
    auto expectMenu = [](std::vector<std::string> texts) {
        std::vector<std::string> shown;
        for (const automation::PopupMenuItem& item : automation::LastPopupMenu()) {
            EXPECT_TRUE(item.enabled) << item.text;
            shown.push_back(item.text);
        }
        EXPECT_EQ(shown, texts);
    };
    // Rename... renames the page of the tab.
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(10, "Source");
        automation::ClickItem(d, 1);
        return 1;
    });
    rightClick(1, kCmdRenamePage);
    expectMenu({"Add Page", "Delete 'Input'", "Rename..."});
    EXPECT_EQ(PageNames(*view), (std::vector<std::string>{"Source", "Spare", "Output"}));

    reports.answer = kButtonYes;
    rightClick(1, kCmdDeletePage);
    expectMenu({"Add Page", "Delete 'Source'", "Rename..."});
    EXPECT_EQ(PageNames(*view), (std::vector<std::string>{"Spare", "Output"}));
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("'Source'"), std::string::npos);
    // The Output page's elements are on page index 1 now.
    EXPECT_EQ(CountOnPage(*view, 1), 6);
    EXPECT_EQ(CountOnPage(*view, 0), 0);

    // Off the tabs the menu only adds a page, after the tab left of the press.
    const int end = bar.ClientRect().Width() - 8;
    ASSERT_LT(bar.TabAt({end, 4}), 0);
    automation::QueuePopupMenuAnswer(kCmdAddPage);
    automation::SendMouse(bar, platform::MouseAction::RightDown, {end, 4}, platform::kRightButton);
    automation::SendMouse(bar, platform::MouseAction::RightUp, {end, 4}, 0);
    expectMenu({"Add Page"});
    EXPECT_EQ(PageNames(*view), (std::vector<std::string>{"Spare", "Output", "Page 3"}));
}

TEST_F(SchematicPages, GoToFlagShowsTheFlagsPageCentredOnIt) {
    // The schematic's own tool bar with its default buttons, as the program starts it.
    SetDefaultToolBarButtons(DefaultButtonMask(1280));
    InstallToolBarTables();
    InstallDrawToolBars();
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    const int pane = CCirDraw::kMainPane;
    ASSERT_TRUE(Update(kCmdGoToFlag).Enabled());
    const platform::Rect r = view->PaneRect(pane);
    // In the pane's centre, unless the flag lies nearer than half a pane to the page's
    // top or left edge (the page, fitted when first shown, may be zoomed out that far).
    auto expectCentred = [&](int x, int y) {
        const platform::Point p = PanePoint(*view, pane, x, y);
        const double s = view->document->pages.at(static_cast<size_t>(view->panePage[pane])).zoom[pane];
        EXPECT_NEAR(p.x, std::min(r.Width() / 2.0, x * 8 / s), 1);
        EXPECT_NEAR(p.y, std::min(r.Height() / 2.0, y * 8 / s), 1);
    };

    // The dialog lists the flags in the order of the drawing's texts.
    automation::QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Select Flag");
        EXPECT_EQ(d.ItemCount(17319), 3);
        EXPECT_EQ(d.ItemString(17319, 0), "IN");
        EXPECT_EQ(d.ItemString(17319, 1), "OUT");
        d.SetCurSel(17319, 1);
        platform::Application::PumpMessages();
        d.Grab().SavePng(PngPath("schematic_select_flag.png"));
        automation::ClickItem(d, 1);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdGoToFlag));
    platform::Application::PumpMessages();
    EXPECT_EQ(view->panePage[pane], 2);
    EXPECT_EQ(view->CurrentTab(pane), 3);
    expectCentred(400, 300);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("schematic_go_to_flag.png")));

    // Cancel goes nowhere.
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetCurSel(17319, 0);
        automation::ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdGoToFlag));
    EXPECT_EQ(view->panePage[pane], 2);

    // The drop-down of the tool button: one item a flag; choosing one goes there.
    auto* tools = dynamic_cast<CMainToolBar*>(view->mainToolBar.get());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->ButtonState(kCmdGoToFlag).exists);
    platform::Menu* menu = tools->DropDownMenu(kCmdGoToFlag);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->Count(), 3);
    EXPECT_EQ(menu->At(0).text, "IN");
    EXPECT_EQ(menu->At(0).id, kCmdFirstFlag);
    EXPECT_EQ(menu->At(2).text, "END");
    tools->OnButton(kCmdFirstFlag);
    platform::Application::PumpMessages();
    EXPECT_EQ(view->panePage[pane], 0);
    expectCentred(300, 200);

    // From the text tab the pane goes back to the drawing.
    view->ShowTab(pane, -1);
    ASSERT_TRUE(view->IsTextPane(pane));
    tools->DropDownMenu(kCmdGoToFlag);
    tools->OnButton(kCmdFirstFlag + 1);
    EXPECT_FALSE(view->IsTextPane(pane));
    EXPECT_EQ(view->panePage[pane], 2);
}

TEST_F(SchematicPages, TheFlagMenuBreaksIntoColumnsOfTwenty) {
    const std::string path = (folder / "many_flags.cir").string();
    {
        CircuitDocument doc;
        TakeNewDocumentLooks(doc);
        doc.pages.resize(1);
        doc.pages[0].name = "Page 1";
        for (int i = 0; i < 45; ++i) doc.AddGridText("F" + std::to_string(i), 10 + i, 10, 0, true);
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    CCirDraw* view = Open(path);
    ASSERT_NE(view, nullptr);
    platform::Menu menu;
    view->FillFlagMenu(menu);
    ASSERT_EQ(menu.Count(), 45);
    for (int i = 0; i < 45; ++i)
        EXPECT_EQ((menu.At(i).flags & platform::kMenuBreak) != 0, i == 20 || i == 40) << i;
}

TEST_F(SchematicPages, GoToFlagIsGreyedWithoutFlags) {
    const std::string path = (folder / "no_flags.cir").string();
    {
        CircuitDocument doc;
        TakeNewDocumentLooks(doc);
        Place(doc, "Resistor", 10, 10, "R1", "1k");
        doc.AddGridText("a note", 20, 20);
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    ASSERT_NE(Open(path), nullptr);
    EXPECT_FALSE(Update(kCmdGoToFlag).Enabled());
    EXPECT_FALSE(Update(kCmdDeletePage).Enabled());
}

// The Options/View switches go with the circuit: File/Save writes them into the View
// entry, File/Open brings them back. Node voltages need a solution and are not kept.
TEST_F(SchematicPages, ViewOptionsOutliveSaveAndOpen) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    const std::string path = view->document->path;
    EXPECT_EQ(view->viewOptions, kViewAttributeText | kViewGridText);
    for (int command : {kCmdViewNodeNumbers, kCmdViewGrid, kCmdViewPinConnections, kCmdViewAttributeText,
                        kCmdCrossHair, kCmdViewBorder}) {
        ASSERT_TRUE(Update(command).Enabled()) << command;
        ASSERT_TRUE(frame.ExecuteCommand(command)) << command;
    }
    const int shown = kViewGridText | kViewNodeNumbers | kViewGrid | kViewPinConnections | kViewCrossHair;
    EXPECT_EQ(view->viewOptions, shown);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFileSave));
    platform::Application::PumpMessages();
    EXPECT_FALSE(view->modified);
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("\nView=" + std::to_string(shown | 0x100) + "\n"), std::string::npos);
    EXPECT_NE(text.find("\nTitle_Block_Border=True\n"), std::string::npos);

    ASSERT_TRUE(frame.ExecuteCommand(kCmdClose));
    platform::Application::PumpMessages();
    // The closed window is no longer an open view (its object lingers a while).
    EXPECT_EQ(std::count(ViewList().begin(), ViewList().end(), view), 0);
    CCirDraw* again = Open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewOptions, shown);
    EXPECT_EQ(again->document->titleBlock.border, 1);
    for (int command : {kCmdViewNodeNumbers, kCmdViewGrid, kCmdViewPinConnections, kCmdCrossHair, kCmdViewBorder})
        EXPECT_EQ(Update(command).Checked(), 1) << command;
    EXPECT_EQ(Update(kCmdViewAttributeText).Checked(), 0);
    EXPECT_TRUE(again->Grab().SavePng(PngPath("schematic_view_options_reopened.png")));
}

// A file whose View word has Node Voltages on opens with it off: no values yet.
TEST_F(SchematicPages, AFilesNodeVoltagesBitIsDropped) {
    const std::string path = (folder / "voltages.cir").string();
    {
        CircuitDocument doc;
        DrawThreePages(doc);
        doc.schematic.viewBits = kViewNodeVoltages | kViewNodeNumbers | kViewGridText;
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    std::string text = ReadAll(path);
    const size_t at = text.find("\nView=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find('\n', at + 1) - at, "\nView=275");  // 0x113: bit 2 written in
    std::ofstream(path, std::ios::binary) << text;
    CCirDraw* view = Open(path);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->viewOptions, kViewNodeNumbers | kViewGridText);
}

// The keys move the active pane: a line is 48 units, a page the pane's height (width
// with Alt); Ctrl+Home goes to the corner, Ctrl+End centres the drawing's far corner.
// With the text area in focus they are the editor's.
TEST_F(SchematicPages, TheKeysScrollTheActivePane) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    const int pane = CCirDraw::kMainPane;
    view->ShowTab(pane, 2);  // the page that reaches to grid 400, 300
    view->SetFocus();
    automation::SendKey(*view, platform::key::kHome, platform::kCtrlDown);
    const PageRecord& page = view->document->pages.at(2);
    ASSERT_EQ(page.scrollX[pane], 0);
    ASSERT_EQ(page.scrollY[pane], 0);
    const platform::Rect r = view->PaneRect(pane);
    using namespace platform::key;
    struct Key {
        int key, modifiers;
        int32_t x, y;  // the scroll position after the key
    } const keys[] = {
        {kDown, platform::kCtrlDown, 0, 48},
        {kRight, platform::kCtrlDown, 48, 48},
        {kNext, 0, 48, 48 + r.Height()},
        {kNext, platform::kAltDown, 48 + r.Width(), 48 + r.Height()},
        {kPrior, platform::kAltDown, 48, 48 + r.Height()},
        {kPrior, 0, 48, 48},
        {kUp, platform::kCtrlDown, 48, 0},
        {kLeft, platform::kCtrlDown, 0, 0},
        {kUp, platform::kCtrlDown, 0, 0},  // not above the top
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(std::to_string(k.key) + " " + std::to_string(k.modifiers));
        automation::SendKey(*view, k.key, k.modifiers);
        EXPECT_EQ(page.scrollX[pane], k.x);
        EXPECT_EQ(page.scrollY[pane], k.y);
    }
    // The far corner of the drawing: the OUT flag's text past grid 400, 300.
    automation::SendKey(*view, kEnd, platform::kCtrlDown);
    const platform::Point corner = view->GridToPixel(pane, 400, 300);
    EXPECT_GT(corner.x, 0);
    EXPECT_LT(corner.x, r.Width() / 2);
    EXPECT_GT(corner.y, 0);
    EXPECT_LT(corner.y, r.Height() / 2);
    EXPECT_EQ(view->document->schematic.panePage[pane], 2);

    // The text area takes PgDn for itself; Ctrl+PgDn still goes to the next tab.
    automation::SendKey(*view, kHome, platform::kCtrlDown);
    view->ShowTab(pane, -1);
    ASSERT_TRUE(view->IsTextPane(pane));
    view->textArea.SetFocus();
    ASSERT_TRUE(view->textArea.HasFocus());
    automation::SendKey(view->textArea, kNext);
    EXPECT_EQ(page.scrollY[pane], 0);
    automation::SendKey(view->textArea, kNext, platform::kCtrlDown);
    EXPECT_FALSE(view->IsTextPane(pane));
    EXPECT_EQ(view->panePage[pane], 0);
}

// Shift and a right click: scale 1 becomes 4 and anything else 1, centred on the click.
TEST_F(SchematicPages, ShiftRightClickGoesBetweenScaleOneAndFour) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    const int pane = CCirDraw::kMainPane;
    const PageRecord& page = view->document->pages.at(0);
    const platform::Rect r = view->PaneRect(pane);
    const double fitted = page.zoom[pane];
    const double expected[] = {fitted == 1.0 ? 4.0 : 1.0, fitted == 1.0 ? 1.0 : 4.0, fitted == 1.0 ? 4.0 : 1.0};
    for (double scale : expected) {
        SCOPED_TRACE(scale);
        // The IN flag, wherever the pane shows it.
        const platform::Point at = view->GridToPixel(pane, 300, 200);
        ASSERT_TRUE(at.x >= 0 && at.x < r.Width() && at.y >= 0 && at.y < r.Height());
        const platform::Point client{at.x + r.left, at.y + r.top};
        view->modified = 0;
        automation::SendMouse(*view, platform::MouseAction::RightDown, client,
                              platform::kRightButton | platform::kMouseShift);
        automation::SendMouse(*view, platform::MouseAction::RightUp, client, platform::kMouseShift);
        EXPECT_EQ(page.zoom[pane], scale);
        EXPECT_FALSE(view->modified);  // a view, not a change of the circuit
        // The clicked point, to the grid point nearest it, lies in the pane's centre.
        const platform::Point now = view->GridToPixel(pane, 300, 200);
        const double slack = 8 / scale + 1;
        EXPECT_NEAR(now.x, r.Width() / 2, slack);
        EXPECT_NEAR(now.y, r.Height() / 2, slack);
    }
}

// The prompt names the part of the window under the mouse where no part or node lies.
TEST_F(SchematicPages, ThePromptNamesThePartOfTheWindowUnderTheMouse) {
    CCirDraw* view = OpenThreePages();
    ASSERT_NE(view, nullptr);
    const int pane = CCirDraw::kMainPane;
    CPageTabBar& bar = *view->tabBars[pane];
    auto centre = [](platform::Window& w) {
        const platform::Rect r = w.ClientRect();
        return w.ClientToScreen({r.Width() / 2, r.Height() / 2});
    };
    auto button = [&](int k) {
        const int h = bar.ClientRect().Height();
        const platform::Point p{(k - 1) * (h - 1) - 1 + h / 2, h / 2};
        EXPECT_EQ(bar.ButtonAt(p), k);
        return bar.ClientToScreen(p);
    };
    platform::Point splitBox{-1, -1};
    const platform::Rect client = view->ClientRect();
    for (int y = 0; y < 8 && splitBox.x < 0; ++y)
        for (int x = client.Width() - 1; x > client.Width() - 20 && splitBox.x < 0; --x)
            if (view->SplitHitTest({x, y})) splitBox = {x, y};
    ASSERT_GE(splitBox.x, 0);
    const platform::Point empty = view->GridToPixel(pane, 200, 100);
    const platform::Rect r = view->PaneRect(pane);
    struct Case {
        const char* where;
        platform::Point screen;
        std::string prompt;
    } const cases[] = {
        {"drawing", view->ClientToScreen({empty.x + r.left, empty.y + r.top}), "Drawing area"},
        {"vertical scroll bar", centre(view->vScrollBars[pane]), "Scroll bar"},
        {"horizontal scroll bar", centre(view->hScrollBars[pane]), "Scroll bar"},
        {"first button", button(1), "Scroll to first page tab."},
        {"left button", button(2), "Scroll page tabs to the left."},
        {"right button", button(3), "Scroll page tabs to the right."},
        {"last button", button(4), "Scroll to last page tab."},
        {"tabs", bar.ClientToScreen({bar.ClientRect().Width() - 8, 4}),
         "Click on a name to select the page. Double-click to edit the name."},
        {"split box", view->ClientToScreen(splitBox), "Splitter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        platform::Window::SetCursorPos(c.screen);
        UpdateTrackPane(frame);
        EXPECT_EQ(frame.PaneText(kPanePrompt), c.prompt);
    }
    view->ShowTab(pane, -1);
    platform::Application::PumpMessages();
    platform::Window::SetCursorPos(centre(view->textArea));
    UpdateTrackPane(frame);
    EXPECT_EQ(frame.PaneText(kPanePrompt), "Text area");
}

}  // namespace schematic_pages
