// Edit/Find in a schematic as a user does it: Ctrl+F's dialog through the main frame,
// a search text, a category and Search; Repeat Last Find going on from the last hit. The
// hit is selected alone on its page, which the active pane shows with the hit in view.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "app/program_accelerators.h"
#include "schematic/schematic_find.h"
#include "schematic/schematic_view.h"
#include "schematic_frame.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace {

constexpr int kCmdFindCommand = 17213, kCmdRepeatLastFind = 17217;
constexpr int kIdText = 10, kIdEntries = 1247, kIdExact = 5706, kIdSearch = 1249, kIdClose = 8;

struct SchematicFind : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schemfind");
        frame.Show(true);
    }
    CCirDraw* OpenSample(const char* name) {
        fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / name, folder / name,
                      fs::copy_options::overwrite_existing);
        CMDIFrame* opened = OpenWithFileOpen(folder / name);
        return opened ? dynamic_cast<CCirDraw*>(opened->draw) : nullptr;
    }
    // Ctrl+F: the text typed, the category and Exact Match chosen, Search, then Close.
    void FindWithDialog(const std::string& text, int category, bool exact = false) {
        automation::QueueModalScript([=](platform::Dialog& d) {
            automation::ClickItem(d, category);
            d.CheckButton(kIdExact, exact ? 1 : 0);
            d.SetItemText(kIdText, text);
            automation::ClickItem(d, kIdSearch);
            automation::ClickItem(d, kIdClose);
            return kIdClose;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdFindCommand));
    }
    // The names of the selected parts, and the texts of the selected grid texts.
    static std::vector<std::string> Selected(const CircuitDocument& doc) {
        std::vector<std::string> out;
        for (const auto& o : doc.objects)
            if ((o->state & 1) && o->kind == OK_COMPONENT) {
                const AttrNode* name = const_cast<CircuitObject&>(*o).FindAttr(ATTR_PART);
                out.push_back(name ? name->value : o->def->name);
            }
        for (const auto& t : doc.gridTexts)
            if (t->state & 1) out.push_back("text " + t->text);
        return out;
    }
    static int SelectedWires(const CircuitDocument& doc) {
        int n = 0;
        for (const auto& o : doc.objects) n += (o->state & 1) && o->kind == OK_WIRE;
        return n;
    }
    // The grid point lies inside the active pane as it shows its page (GridToPixel
    // counts from the pane's corner).
    static bool InView(CCirDraw& view, int32_t x, int32_t y) {
        const int pane = view.GetActivePane();
        const platform::Point p = view.GridToPixel(pane, x, y);
        const platform::Rect r = view.PaneRect(pane);
        return p.x >= 0 && p.x < r.Width() && p.y >= 0 && p.y < r.Height();
    }
};

}  // namespace

// Part Name, not exact: every part whose name holds the text in turn, in the order of the
// part list, then round again; exact, only the part of that name (any case).
TEST_F(SchematicFind, PartNamesInTurnAndRoundAgainExactOnlyTheOne) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    std::vector<std::string> order;
    for (const auto& o : view->document->objects)
        if (const AttrNode* a = o->FindAttr(ATTR_PART); a && o->kind == OK_COMPONENT && a->value[0] == 'R')
            order.push_back(a->value);
    ASSERT_GE(order.size(), 4u);
    FindWithDialog("r", kFindPartName);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{order[0]});
    for (size_t i = 1; i <= order.size(); ++i) {
        ASSERT_TRUE(frame.ExecuteCommand(kCmdRepeatLastFind));
        EXPECT_EQ(Selected(*view->document), std::vector<std::string>{order[i % order.size()]}) << i;
    }
    FindWithDialog("r1", kFindPartName, true);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"R1"});
    ASSERT_TRUE(frame.ExecuteCommand(kCmdRepeatLastFind));
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"R1"});
    EXPECT_TRUE(reports.texts.empty());
}

// The Edit menu holds Find and Repeat Find, both enabled over a schematic; F3 pressed in
// the drawing repeats the last find (outside an analysis).
TEST_F(SchematicFind, TheEditMenuAndF3ReachFind) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    platform::Menu& bar = frame.MainMenu();
    platform::Menu* edit = nullptr;
    for (int i = 0; i < bar.Count(); ++i)
        if (bar.At(i).text == "&Edit" && bar.At(i).popup) {
            edit = bar.At(i).popup.get();
            frame.OnInitMenuPopup(*edit, i);
            frame.UpdateMenuItems(*edit);
        }
    ASSERT_NE(edit, nullptr);
    for (int id : {kCmdFindCommand, kCmdRepeatLastFind}) {
        platform::Menu::Item* item = edit->FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_FALSE(item->flags & platform::kMenuGrayed) << id;
    }
    EXPECT_EQ(edit->FindItem(kCmdFindCommand)->text, "F&ind...\tCtrl+F");
    FindWithDialog("R", kFindPartName);
    const std::vector<std::string> first = Selected(*view->document);
    ASSERT_EQ(first.size(), 1u);
    // F3 as the program's key handler takes it before any window.
    ASSERT_TRUE(ExecuteProgramAccelerator(frame, platform::KeyEvent{platform::key::F(3)}));
    const std::vector<std::string> next = Selected(*view->document);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next, first);
    EXPECT_EQ(next[0][0], 'R');
}

// Each kind of search finds what it names: an attribute's value, a component, a grid text,
// a node by its name (its wires selected); a hit on the other page brings that page into
// the pane with the hit in view.
TEST_F(SchematicFind, EachKindFindsItsThingOnItsPageInView) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    FindWithDialog("47K", kFindAttributeText);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"R1"});
    FindWithDialog("npn", kFindComponentType);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"Q1"});
    FindWithDialog("EMIT", kFindGridText, true);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"text EMIT"});
    FindWithDialog("COLL", kFindNodeName, true);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"text COLL"});
    EXPECT_GE(SelectedWires(*view->document), 1);
    for (platform::MdiChildFrame* window : frame.Children()) window->Destroy();
    platform::Application::PumpMessages();

    CCirDraw* two = OpenSample("two_pages.cir");
    ASSERT_NE(two, nullptr);
    two->ShowTab(two->GetActivePane(), 0);
    FindWithDialog("L1", kFindPartName, true);
    EXPECT_EQ(Selected(*two->document), std::vector<std::string>{"L1"});
    const CircuitObject* l1 = PartNamed(*two->document, "L1");
    ASSERT_NE(l1, nullptr);
    EXPECT_EQ(two->panePage[two->GetActivePane()], l1->page);
    EXPECT_EQ(l1->page, 1);
    EXPECT_TRUE(InView(*two, l1->coords[0], l1->coords[1]));
    EXPECT_TRUE(reports.texts.empty());
}

// Two drawing panes on the same page: the hit comes into view in both, the one scrolled
// away too.
TEST_F(SchematicFind, TheHitComesIntoViewInEveryPaneThatShowsItsPage) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitHorizontal));
    automation::SendKey(*view, 'G', platform::kCtrlDown);  // the text area goes
    ASSERT_TRUE(view->IsPaneVisible(1) && view->IsPaneVisible(2));
    ASSERT_FALSE(view->IsTextPane(1) || view->IsTextPane(2));
    ASSERT_EQ(view->panePage[1], view->panePage[2]);
    const platform::Rect lower = view->PaneRect(2);
    for (int i = 0; i < 40; ++i)
        automation::SendMouse(*view, platform::MouseAction::Wheel, {lower.left + 20, lower.top + 20}, 0, -120);
    const CircuitObject* q1 = PartNamed(*view->document, "Q1");
    ASSERT_NE(q1, nullptr);
    auto inView = [&](int pane) {
        const platform::Point p = view->GridToPixel(pane, q1->coords[0], q1->coords[1]);
        const platform::Rect r = view->PaneRect(pane);
        return p.x >= 0 && p.x < r.Width() && p.y >= 0 && p.y < r.Height();
    };
    ASSERT_FALSE(inView(2));
    FindWithDialog("Q1", kFindPartName, true);
    EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"Q1"});
    EXPECT_TRUE(inView(1));
    EXPECT_TRUE(inView(2));
    EXPECT_TRUE(reports.texts.empty());
}

// No match: "No items found." from Search and from the repeated Find, the selection
// cleared; browsing the list finds quietly. The dialog keeps the searches made, each with
// its category, and lists what the circuit holds.
TEST_F(SchematicFind, NothingFoundIsSaidAndTheDialogKeepsItsHistory) {
    CCirDraw* view = OpenSample("bjt_amplifier.cir");
    ASSERT_NE(view, nullptr);
    FindWithDialog("C1", kFindPartName, true);
    FindWithDialog("zzz", kFindGridText);
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_NE(reports.texts[0].find("No items found."), std::string::npos);
    EXPECT_TRUE(Selected(*view->document).empty());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdRepeatLastFind));
    EXPECT_EQ(reports.texts.size(), 2u);

    automation::QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Template().caption, "Find");
        // The last search first, with its category checked.
        EXPECT_EQ(d.ItemText(kIdText), "zzz");
        EXPECT_EQ(d.IsButtonChecked(kFindGridText), 1);
        EXPECT_GE(d.ItemCount(kIdText), 2);
        EXPECT_EQ(d.ItemString(kIdText, 1), "C1");
        // The recent search C1 brings back Part Name and finds at once.
        d.SetCurSel(kIdText, 1);
        d.OnControlNotify(kIdText, platform::Notify::SelChange);
        EXPECT_EQ(d.IsButtonChecked(kFindPartName), 1);
        EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"C1"});
        // The list of component types: choosing one finds it, quietly.
        automation::ClickItem(d, kFindComponentType);
        const int npn = d.FindStringExact(kIdEntries, "NPN");
        EXPECT_GE(npn, 0);
        d.SetCurSel(kIdEntries, npn);
        d.OnControlNotify(kIdEntries, platform::Notify::SelChange);
        EXPECT_EQ(d.ItemText(kIdText), "NPN");
        EXPECT_EQ(Selected(*view->document), std::vector<std::string>{"Q1"});
        platform::Application::PumpMessages();
        fs::create_directories(fs::current_path() / "png");
        EXPECT_TRUE(d.Grab().SavePng((fs::current_path() / "png" / "schematic_find_dialog.png").string()));
        automation::ClickItem(d, kIdClose);
        return kIdClose;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdFindCommand));
    EXPECT_EQ(reports.texts.size(), 2u);
}


// Windows/Split Vertical leaves the text area in the right pane, which the window then
// counts as its active pane. A part found from the drawing on the other page is shown
// there, the text area giving way to the drawing, not in the main pane the split hid.
TEST_F(SchematicFind, AfterSplitVerticalTheHitShowsInAPaneOnScreen) {
    CCirDraw* two = OpenSample("two_pages.cir");
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(17503));  // Windows/Split Vertical
    platform::Application::PumpMessages();
    ASSERT_TRUE(two->IsTextPane(two->GetActivePane()));
    FindWithDialog("L1", kFindPartName, true);
    EXPECT_EQ(Selected(*two->document), std::vector<std::string>{"L1"});
    const CircuitObject* l1 = PartNamed(*two->document, "L1");
    ASSERT_NE(l1, nullptr);
    const int pane = two->GetActivePane();
    ASSERT_GE(pane, 0);
    EXPECT_FALSE(two->IsTextPane(pane));
    EXPECT_GT(two->PaneRect(pane).Width(), 0);
    EXPECT_EQ(two->panePage[pane], l1->page);
    EXPECT_TRUE(InView(*two, l1->coords[0], l1->coords[1]));
    fs::create_directories(fs::current_path() / "png");
    EXPECT_TRUE(two->Grab().SavePng((fs::current_path() / "png" / "schematic_find_split.png").string()));
    EXPECT_TRUE(reports.texts.empty());
}
