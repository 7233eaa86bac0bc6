// The schematic window's panes, pages and hover text as a user meets them: a two-page
// circuit made by the program's own document code opens through the main frame; the
// window is split by dragging the split box, each pane zooms on its own, the page tab bar
// and the page keys switch pages, the status bar names what lies under the mouse, and
// File/New gives an empty schematic. Every way of opening a file shows a schematic.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/circuit_analysis.h"
#include "app/command_line.h"
#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/file_new_dialog.h"
#include "app/main_app.h"
#include "app/startup_libraries.h"
#include "app/track_pane.h"
#include "circuit/document_files.h"
#include "foundation/recent_list.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "schematic/drag_tracker.h"
#include "schematic/page_tab_bar.h"
#include "schematic/schematic_view.h"
#include "schematic_drawing.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace schematic_panes {

constexpr int kCmdOpen = 57601, kCmdNew = 11400, kCmdZoomInCommand = 17504, kCmdZoomOutCommand = 17505, kFirstRecent = 57616;

CircuitObject& Place(CircuitDocument& doc, const char* component, int x, int y, const char* part, int page = 0) {
    ComponentDef* def = FindComponentByName(component, nullptr, false);
    EXPECT_TRUE(def && def->name == component) << component;
    CircuitObject& o = doc.AddPart(def, x, y, page);
    AttrNode& name = o.SetAttr(ATTR_PART, part);
    name.flags |= AF_SHOW_VALUE;
    name.dx = 8;
    name.dy = -16;
    return o;
}

// Page 1: a source, R1 and C1 to ground, the output wire labelled OUT. Page 2: R2 from
// the OUT label to ground.
void DrawTwoPages(CircuitDocument& doc) {
    TakeNewDocumentLooks(doc);
    doc.pages.resize(2);
    doc.pages[0].name = "Page 1";
    doc.pages[1].name = "Page 2";
    CircuitObject& source = Place(doc, "Voltage Source", 10, 10, "V1");  // pins (10,10) (10,16)
    source.SetAttr(ATTR_VALUE, "DC 1");
    source.FindAttr(ATTR_PART)->dx = -40;
    source.FindAttr(ATTR_PART)->dy = 24;
    Place(doc, "Ground", 10, 16, "G1");
    Place(doc, "Resistor", 10, 10, "R1").SetAttr(ATTR_VALUE, "1k");   // pins (10,10) (16,10)
    Place(doc, "Capacitor", 16, 10, "C1").SetAttr(ATTR_VALUE, "1u");  // pins (16,10) (20,10)
    doc.AddWire(20, 10, 20, 16);
    Place(doc, "Ground", 20, 16, "G2");
    doc.AddWire(16, 10, 16, 4);
    UpdateNodeLabelFlag(doc.AddGridText("OUT", 16, 4));
    Place(doc, "Resistor", 30, 10, "R2", 1).SetAttr(ATTR_VALUE, "2k");  // pins (30,10) (36,10)
    Place(doc, "Ground", 36, 10, "G3", 1);
    UpdateNodeLabelFlag(doc.AddGridText("OUT", 30, 10, 1));
}

struct SchematicPanes : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7schempanes");
        frame.CreateStatusBar(true);
        frame.Show(true);
        path = (folder / "two_pages.cir").string();
        CircuitDocument doc;
        DrawTwoPages(doc);
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    CCirDraw* ActiveSchematic() {
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
    }
    CCirDraw* OpenByCommand() {
        automation::QueueFileDialogAnswer({path});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveSchematic();
    }
    // The client point of a grid point in a pane.
    static platform::Point At(CCirDraw& view, int pane, int x, int y) {
        const platform::Point p = view.GridToPixel(pane, x, y);
        const platform::Rect r = view.PaneRect(pane);
        return {p.x + r.left, p.y + r.top};
    }
    // A point of the pane's tab bar on the tab.
    static platform::Point TabPoint(CPageTabBar& bar, int tab) {
        for (int x = 0; x < bar.ClientRect().Width(); ++x)
            if (bar.TabAt({x, 4}) == tab) return {x + 6, 4};
        ADD_FAILURE() << "no tab " << tab;
        return {};
    }
    std::string path;
};


// Dragging the split box from the bottom-left corner to the middle splits the window in
// a left and a right pane; each zooms on its own and keeps its own scroll position.
TEST_F(SchematicPanes, TwoSplitPanesZoomOnTheirOwn) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    const int sb = platform::desktop::ScrollBarWidth();
    const platform::Rect client = view->ClientRect();
    const int w = client.Width(), h = client.Height();
    // Without splits one pane covers the window less the scroll-bar strips.
    EXPECT_EQ(view->PaneRect(3), (platform::Rect{0, 0, w - sb + 1, h - sb + 1}));
    for (int pane : {0, 1, 2}) EXPECT_FALSE(view->IsPaneVisible(pane));
    const platform::Point box{2, h - sb + 2};
    EXPECT_EQ(view->CursorForPoint(box, 0), platform::Cursor::SizeWE);
    automation::SendMouse(*view, platform::MouseAction::LeftDown, box, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::Move, {w / 3, box.y}, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::Move, {w / 2, box.y}, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, {w / 2, box.y}, 0);
    EXPECT_EQ(view->splitX, w / 2);
    EXPECT_EQ(view->PaneRect(2), (platform::Rect{0, 0, w / 2 - sb, h - sb + 1}));
    EXPECT_EQ(view->PaneRect(3), (platform::Rect{w / 2 + 5, 0, w - sb + 1, h - sb + 1}));
    EXPECT_EQ(view->document->schematic.splitterX, w / 2);  // kept for the file

    // The left pane zooms out twice from the frame's command; the right one stays.
    const PageRecord& page = view->document->pages.at(0);
    const double right = page.zoom[3];
    automation::SendMouse(*view, platform::MouseAction::LeftDown, {40, 40}, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, {40, 40}, 0);
    ASSERT_EQ(view->GetActivePane(), 2);
    const double left = page.zoom[2];
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomOutCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomOutCommand));
    EXPECT_GT(page.zoom[2], left);
    EXPECT_EQ(page.zoom[3], right);
    // The wheel scrolls the pane under the mouse only.
    const int top2 = page.scrollY[2], top3 = page.scrollY[3];
    automation::SendMouse(*view, platform::MouseAction::Wheel, {w * 3 / 4, h / 2}, 0, -120);
    EXPECT_EQ(page.scrollY[3], top3 + 48);
    EXPECT_EQ(page.scrollY[2], top2);

    // Split Vertical puts the text area in the right pane; Remove Splits leaves one pane.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitVertical));
    EXPECT_TRUE(view->IsPaneVisible(0) && view->IsPaneVisible(1));
    EXPECT_TRUE(view->IsTextPane(0));
    EXPECT_TRUE(view->textArea.IsVisible());
    ASSERT_TRUE(frame.ExecuteCommand(kCmdRemoveSplits));
    EXPECT_EQ(view->splitX, 0);
    EXPECT_FALSE(view->textArea.IsVisible());
    for (int pane : {0, 1, 2}) EXPECT_FALSE(view->IsPaneVisible(pane));
}

// The amplifier sample split side by side with the frame's command, the text area taken
// out with Ctrl+G: one pane shows the whole page, the other twice as large the transistor
// stage, dragged to its middle with the right button. The picture is one to judge.
TEST_F(SchematicPanes, SplitPanesShowTheSampleFittedAndTheTransistorStageTwiceAsLarge) {
    fs::copy_file(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic" / "bjt_amplifier.cir", folder / "bjt_amplifier.cir");
    path = (folder / "bjt_amplifier.cir").string();
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitVertical));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdToggleDrawingText));
    ASSERT_FALSE(view->textArea.IsVisible());
    ASSERT_TRUE(view->IsPaneVisible(0) && view->IsPaneVisible(1));
    // Both panes start at scale 1, the largest at which the page fits the half window: the
    // left keeps it.
    const PageRecord& page = view->document->pages.at(0);
    const platform::Rect left = view->PaneRect(1), right = view->PaneRect(0);
    EXPECT_EQ(page.zoom[1], 1.0);
    const Rect32 drawing = view->CachedPageExtents(0).drawing;
    EXPECT_LE(drawing.right - page.scrollX[1], left.Width());
    EXPECT_LE(drawing.bottom - page.scrollY[1], left.Height());
    EXPECT_GT((drawing.right - drawing.left) * 3 / 2, left.Width());  // not at the next step, 2/3
    // The right pane: a click makes it active, two Zoom-In steps double the drawing.
    automation::SendMouse(*view, platform::MouseAction::LeftDown, {right.left + 5, right.bottom - 5}, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, {right.left + 5, right.bottom - 5}, 0);
    ASSERT_EQ(view->GetActivePane(), 0);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomInCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomInCommand));
    EXPECT_EQ(page.zoom[0], 0.5);
    EXPECT_EQ(page.zoom[1], 1.0);
    // Dragging with the right button from Q1 (its base at grid 30,16) to the pane's middle:
    // it goes there across, and up only as far as the page's top edge.
    const platform::Point q1 = At(*view, 0, 32, 16), middle{(right.left + right.right) / 2, (right.top + right.bottom) / 2};
    automation::SendMouse(*view, platform::MouseAction::RightDown, q1, platform::kRightButton);
    automation::SendMouse(*view, platform::MouseAction::Move, middle, platform::kRightButton);
    automation::SendMouse(*view, platform::MouseAction::RightUp, middle, 0);
    const platform::Point moved = At(*view, 0, 32, 16);
    EXPECT_LE(std::abs(moved.x - middle.x), 8);
    EXPECT_EQ(page.scrollY[0], 0);  // the top of the page: Q1 sits higher than the middle
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_split_panes.png")));
}

// The tab bar below the pane shows "Text" and the two pages; a click on a tab shows its
// page, Ctrl+PgUp and Ctrl+PgDn step through the tabs (the text area before the first
// page), Edit/Add Page adds "Page 3" and shows it, a double click renames a page.
TEST_F(SchematicPanes, TheTabBarAndThePageKeysSwitchPages) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->document->pages.size(), 2u);
    CPageTabBar& bar = *view->tabBars[3];
    ASSERT_TRUE(bar.IsVisible());
    EXPECT_EQ(view->CurrentTab(3), 1);
    EXPECT_TRUE(bar.Grab().SavePng(PngPath("schematic_page_tabs.png")));
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_two_pages.png")));

    automation::SendMouse(bar, platform::MouseAction::LeftDown, TabPoint(bar, 2), platform::kLeftButton);
    automation::SendMouse(bar, platform::MouseAction::LeftUp, TabPoint(bar, 2), 0);
    EXPECT_EQ(view->panePage[3], 1);
    EXPECT_EQ(view->CurrentTab(3), 2);
    EXPECT_EQ(view->document->schematic.panePage[3], 1);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_page_2.png")));

    using platform::key::kNext;
    using platform::key::kPrior;
    automation::SendKey(*view, kPrior, platform::kCtrlDown);
    EXPECT_EQ(view->CurrentTab(3), 1);
    automation::SendKey(*view, kPrior, platform::kCtrlDown);
    EXPECT_EQ(view->CurrentTab(3), 0);
    EXPECT_TRUE(view->textArea.IsVisible());
    {
        // The selected text tab's name reads against its fill: light and dark pixels both.
        const platform::Image tabs = bar.Grab();
        EXPECT_TRUE(tabs.SavePng(PngPath("schematic_text_tab_selected.png")));
        int light = 0, dark = 0;
        for (int x = 0; x < tabs.Width(); ++x) {
            if (bar.TabAt({x, 4}) != 0) continue;
            for (int y = 3; y < tabs.Height() - 4; ++y) {
                const platform::Color c = tabs.Pixel(x, y);
                const int l = (299 * platform::RedOf(c) + 587 * platform::GreenOf(c) + 114 * platform::BlueOf(c)) / 1000;
                light += l >= 170;
                dark += l <= 85;
            }
        }
        // (The tab's light edges alone give about 20 light pixels.)
        EXPECT_GT(light, 40) << dark;
        EXPECT_GT(dark, 40) << light;
    }
    automation::SendKey(*view, kPrior, platform::kCtrlDown);  // nothing before the text
    EXPECT_EQ(view->CurrentTab(3), 0);
    automation::SendKey(*view, kNext, platform::kCtrlDown);
    EXPECT_EQ(view->CurrentTab(3), 1);
    EXPECT_FALSE(view->textArea.IsVisible());

    ASSERT_TRUE(frame.ExecuteCommand(kCmdAddPage));
    ASSERT_EQ(view->document->pages.size(), 3u);
    EXPECT_EQ(view->document->pages[2].name, "Page 3");
    EXPECT_EQ(view->CurrentTab(3), 3);
    EXPECT_EQ(view->modified, 1);
    // The menu of a right press on a page tab adds a page at the end.
    automation::QueuePopupMenuAnswer(kCmdAddPage);
    automation::SendMouse(bar, platform::MouseAction::RightDown, TabPoint(bar, 1), platform::kRightButton);
    automation::SendMouse(bar, platform::MouseAction::RightUp, TabPoint(bar, 1), 0);
    ASSERT_EQ(view->document->pages.size(), 4u);
    EXPECT_EQ(view->document->pages[3].name, "Page 4");

    // A double click on a page tab renames the page: not to a name another page or the
    // text tab has, at most 40 characters.
    struct Rename {
        std::string typed, kept, message;
    };
    const std::string longName(41, 'x');
    const Rename renames[] = {
        {"Output", "Output", ""},
        {"TEXT", "Output", "13515: "},
        {"page 1", "Output", "13515: "},
        {"OUTPUT", "OUTPUT", ""},
        {longName, longName.substr(0, 40), ""},
    };
    for (const Rename& r : renames) {
        SCOPED_TRACE(r.typed);
        reports.texts.clear();
        automation::QueueModalScript([typed = r.typed](platform::Dialog& d) {
            d.SetItemText(10, typed);
            automation::ClickItem(d, 1);
            return 1;
        });
        automation::SendMouse(bar, platform::MouseAction::LeftDouble, TabPoint(bar, 2), platform::kLeftButton);
        EXPECT_EQ(view->document->pages[1].name, r.kept);
        ASSERT_EQ(reports.texts.size(), r.message.empty() ? 0u : 1u);
        if (!r.message.empty()) { EXPECT_EQ(reports.texts[0].rfind(r.message, 0), 0u) << reports.texts[0]; }
    }
}

// The pane's scroll bars scroll it: a line is 48 units, a page the pane's size, and the
// range ends 1600 units past the drawing.
TEST_F(SchematicPanes, ThePanesScrollBarsScrollIt) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    const PageRecord& page = view->document->pages.at(0);
    const int top = page.scrollY[3];
    automation::SendScroll(view->vScrollBars[3], platform::ScrollBarKind::Vertical, platform::ScrollCode::LineDown);
    EXPECT_EQ(page.scrollY[3], top + 48);
    EXPECT_EQ(view->vScrollBars[3].Pos(), top + 48);
    // The end of a scroll moves nothing.
    automation::SendScroll(view->hScrollBars[3], platform::ScrollBarKind::Horizontal, platform::ScrollCode::End);
    automation::SendScroll(view->vScrollBars[3], platform::ScrollBarKind::Vertical, platform::ScrollCode::LineUp);
    EXPECT_EQ(page.scrollY[3], top);
    for (int i = 0; i < 200; ++i)
        automation::SendScroll(view->vScrollBars[3], platform::ScrollBarKind::Vertical, platform::ScrollCode::PageDown);
    // The drawing's lowest element, the ground's bars near grid row 17, and the room.
    EXPECT_GT(page.scrollY[3], 16 * 8 + 1600 - 48);
    EXPECT_LE(page.scrollY[3], 20 * 8 + 1600);
}

// The scroll range follows the drawing through the document's own routines: a wire
// added far right widens it to that wire's bounds (its end at grid 310 grown by 3 units,
// so grid 311) plus 1600 units, and removing the wire gives the old range back.
TEST_F(SchematicPanes, TheScrollRangeFollowsTheDrawingAsItChanges) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    const PageRecord& page = view->document->pages.at(0);
    auto furthest = [&] {
        view->ScrollPane(3, 0, -1);
        view->ScrollPane(3, 1000000, -1);
        return page.scrollX[3];
    };
    const int32_t before = furthest();
    // The drawing ends near grid 20 (C1's pin and the ground).
    EXPECT_GT(before, 20 * 8 + 1600);
    EXPECT_LE(before, 26 * 8 + 1600);
    view->document->AddWire(300, 10, 310, 10);
    view->OnDocumentChanged();
    EXPECT_EQ(furthest(), 311 * 8 + 1600);
    view->document->RemoveObject(view->document->objects.size() - 1);
    view->OnDocumentChanged();
    EXPECT_EQ(furthest(), before);
}

// Over a part the prompt gives its definition's memo, its name and its component; over a wire its node and the
// node's labels; the track pane gives the grid point.
TEST_F(SchematicPanes, HoverTextNamesThePartOrTheNodeUnderTheMouse) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    const CircuitDocument& doc = *view->document;
    const CircuitObject* outWire = nullptr;
    for (const auto& o : doc.objects)
        if (o->kind == OK_WIRE && o->coords[0] == 16 && o->coords[3] == 4) outWire = o.get();
    ASSERT_NE(outWire, nullptr);
    ASSERT_FALSE(outWire->pinNodes.empty());
    struct Case {
        int x, y;
        std::string track, prompt;
    };
    const Case cases[] = {
        {13, 10, "Grid 13,10", "Resistor:R1 Resistor "},
        {16, 7, "Grid 16,7", " Node= " + std::to_string(outWire->pinNodes[0]) + " OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        platform::Window::SetCursorPos(view->ClientToScreen(At(*view, 3, c.x, c.y)));
        UpdateTrackPane(frame);
        EXPECT_EQ(frame.PaneText(kPaneTrack), c.track);
        EXPECT_EQ(frame.PaneText(kPanePrompt), c.prompt);
    }
}

// Over a digital gate the prompt adds its logic function of its input nodes, each by its
// node name or else its number: a three-input NAND primitive, an inverter whose input has
// no name, and a subcircuit whose memo names the gate it is.
TEST_F(SchematicPanes, HoverTextGivesAGatesLogicFunction) {
    path = (folder / "gates.cir").string();
    {
        CircuitDocument doc;
        TakeNewDocumentLooks(doc);
        Place(doc, "Nand3", 20, 10, "U1");  // inputs (20,11) (20,12) (20,13)
        for (auto [name, y] : {std::pair{"A", 11}, {"B", 12}, {"C", 13}}) doc.AddGridText(name, 20, y);
        Place(doc, "Inverter", 20, 20, "U2");  // input (20,22)
        doc.AddWire(16, 22, 20, 22);
        auto def = std::make_unique<ComponentDef>();
        def->name = "XORSUB";
        def->type = CT_SUBCKT;
        def->memo = "Exclusive-OR gate";
        SetPinCount(*def, 3);
        def->pins[0] = {"dOUT", 6, 2};
        def->pins[1] = {"dIN1", 0, 0};
        def->pins[2] = {"dIN2", 0, 4};
        doc.localDefinitions.push_back(std::move(def));
        CircuitObject& x = doc.AddPart(doc.localDefinitions.back().get(), 40, 10);  // inputs (40,10) (40,14)
        x.SetAttr(ATTR_PART, "X1");
        doc.AddGridText("P", 40, 10);
        doc.AddGridText("Q", 40, 14);
        ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    }
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    const CircuitObject* inverter = nullptr;
    for (const auto& o : view->document->objects)
        if (o->def && o->def->name == "Inverter") inverter = o.get();
    ASSERT_TRUE(inverter && !inverter->pinNodes.empty());
    struct Case {
        int x, y;
        std::string prompt;
    } const cases[] = {
        {23, 12, "Three-input NAND gate:U1 Nand3  ~(A & B & C)"},
        {23, 22, "Inverter:U2 Inverter  ~" + std::to_string(inverter->pinNodes[0])},
        {40, 10, "Exclusive-OR gate:X1 XORSUB  P ^ Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        platform::Window::SetCursorPos(view->ClientToScreen(At(*view, 3, c.x, c.y)));
        UpdateTrackPane(frame);
        EXPECT_EQ(frame.PaneText(kPanePrompt), c.prompt);
    }
}

// With two schematic windows overlapping, the hover text comes from the window the
// mouse is over: the newer window on top where it covers the older one, the older one
// where it shows.
TEST_F(SchematicPanes, HoverTextComesFromTheWindowOnTopUnderTheMouse) {
    CCirDraw* older = OpenByCommand();
    ASSERT_NE(older, nullptr);
    CircuitDocument doc;
    TakeNewDocumentLooks(doc);
    Place(doc, "Capacitor", 10, 10, "C9").SetAttr(ATTR_VALUE, "1n");
    Place(doc, "Capacitor", 40, 30, "C8").SetAttr(ATTR_VALUE, "1n");
    path = (folder / "other.cir").string();
    ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    CCirDraw* top = OpenByCommand();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top, older);
    ASSERT_TRUE(frame.ExecuteCommand(57650));  // Window/Cascade
    ASSERT_EQ(frame.Children().front()->View(), top);
    platform::Application::PumpMessages();

    // On C9 of the top window, over a drawing pane of the older window behind it.
    const platform::Point onTop = top->ClientToScreen(At(*top, 3, 12, 10));
    const platform::Point origin = older->ClientToScreen({0, 0});
    ASSERT_GE(older->PaneFromPoint({onTop.x - origin.x, onTop.y - origin.y}), 0);
    platform::Window::SetCursorPos(onTop);
    UpdateTrackPane(frame);
    EXPECT_EQ(frame.PaneText(kPaneTrack), "Grid 12,10");
    EXPECT_EQ(frame.PaneText(kPanePrompt), "Capacitor:C9 Capacitor ");

    // Where the older window shows beside the top one, the older window speaks.
    const platform::Point beside = older->ClientToScreen({2, 2});
    ASSERT_FALSE(top->frame->ScreenRect().Contains(beside));
    platform::Window::SetCursorPos(beside);
    UpdateTrackPane(frame);
    const platform::Point grid = older->PixelToGrid(3, {2 - older->PaneRect(3).left, 2 - older->PaneRect(3).top});
    EXPECT_EQ(frame.PaneText(kPaneTrack), "Grid " + std::to_string(grid.x) + "," + std::to_string(grid.y));
    EXPECT_EQ(frame.PaneText(kPanePrompt), "Drawing area");
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_overlapping_windows.png")));
}

// File/New with Schematic chosen gives an empty untitled schematic: one page "Page 1",
// one pane, the text area hidden.
TEST_F(SchematicPanes, FileNewGivesAnEmptySchematic) {
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, 11401);
        automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdNew));
    CCirDraw* view = ActiveSchematic();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    EXPECT_EQ(fs::path(view->frame->GetTitle()).extension(), ".cir");
    EXPECT_EQ(view->document->kind, DOC_SCHEMATIC);
    EXPECT_TRUE(view->document->objects.empty());
    ASSERT_EQ(view->document->pages.size(), 1u);
    EXPECT_EQ(view->document->pages[0].name, "Page 1");
    EXPECT_EQ(view->textPane, 0x1001);
    EXPECT_TRUE(view->IsPaneVisible(3));
    EXPECT_FALSE(view->textArea.IsVisible());
    EXPECT_EQ(view->viewOptions, 48);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_new.png")));
}

// A file that keeps no view fits each pane as it is first shown. The user splits the
// window, zooms and scrolls the left pane, shows page 2 in the right one and saves;
// closed and opened again, the window shows every pane as it was, pixel for pixel.
TEST_F(SchematicPanes, SaveAndOpenRestoreTheSplitViewExactly) {
    EXPECT_EQ(schematic_test::ReadAll(path).find("Scale 3="), std::string::npos);  // no view kept
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    const PageRecord& first = view->document->pages.at(0);
    EXPECT_TRUE(first.hasView[3]);
    EXPECT_EQ(first.zoom[3], 0.5);  // fitted: the drawing is small

    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitVertical));  // left pane 1, text area in pane 0
    ASSERT_TRUE(frame.ExecuteCommand(kCmdToggleDrawingText));
    ASSERT_TRUE(view->IsPaneVisible(0) && view->IsPaneVisible(1) && !view->IsTextPane(0));
    EXPECT_TRUE(first.hasView[0] && first.hasView[1]);  // the uncovered panes fit
    auto click = [&](int pane) {
        const platform::Rect r = view->PaneRect(pane);
        const platform::Point p{r.left + 10, r.top + 10};
        automation::SendMouse(*view, platform::MouseAction::LeftDown, p, platform::kLeftButton);
        automation::SendMouse(*view, platform::MouseAction::LeftUp, p, 0);
    };
    click(1);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomOutCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomOutCommand));
    for (int command : {kCmdScrollLineRight, kCmdScrollLineDown, kCmdScrollLineDown})
        ASSERT_TRUE(frame.ExecuteCommand(command));
    click(0);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdNextTab));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomIn));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdScrollLineRight));
    const PageRecord& second = view->document->pages.at(1);
    EXPECT_EQ(view->panePage[0], 1);
    EXPECT_EQ(first.zoom[1], 1.0);  // 0.5, 2/3, 1
    EXPECT_EQ(second.zoom[0], 0.25);  // fitted at 0.5, one step in
    struct Shown {
        int page;
        double zoom;
        int32_t x, y;
        bool operator==(const Shown&) const = default;
    };
    auto shown = [](CCirDraw& v, int pane) {
        const PageRecord& r = v.document->pages.at(static_cast<size_t>(v.panePage[pane]));
        return Shown{v.panePage[pane], r.zoom[pane], r.scrollX[pane], r.scrollY[pane]};
    };
    const Shown left = shown(*view, 1), right = shown(*view, 0);
    EXPECT_GT(left.x, 0);
    EXPECT_GT(left.y, 0);
    const int splitX = view->splitX, splitY = view->splitY, textPane = view->textPane;
    const platform::Image before = view->Grab();

    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(57602));  // File/Close
    platform::Application::PumpMessages();
    ASSERT_EQ(ActiveSchematic(), nullptr);
    const std::string text = schematic_test::ReadAll(path);
    EXPECT_NE(text.find("\nSplitter.xs=" + std::to_string(splitX) + "\n"), std::string::npos);
    EXPECT_NE(text.find("\nPage 0=1\n"), std::string::npos);

    CCirDraw* again = OpenByCommand();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->splitX, splitX);
    EXPECT_EQ(again->splitY, splitY);
    EXPECT_EQ(again->textPane, textPane);
    EXPECT_EQ(shown(*again, 1), left);
    EXPECT_EQ(shown(*again, 0), right);
    const platform::Image after = again->Grab();
    for (int pane : {0, 1}) {
        SCOPED_TRACE(pane);
        const platform::Rect r = again->PaneRect(pane);
        EXPECT_TRUE(before.Copy(r) == after.Copy(r));
    }
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_split_view_reopened.png")));
}

// The text pane scrolls with the scroll bars beside it, the only ones it shows: a long
// text area fills its pane, and a page down on the pane's bar shows the next screenful.
TEST_F(SchematicPanes, TheTextPaneScrollsWithThePanesScrollBars) {
    CircuitDocument doc;
    DrawTwoPages(doc);
    for (int i = 0; i < 300; ++i) doc.text += "* line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(SaveCircuitDocument(doc, path), 0);
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitVertical));  // the text area in pane 0
    platform::Application::PumpMessages();
    CTxtEdit& text = view->textArea;
    ASSERT_TRUE(text.IsVisible());
    const platform::Rect r = view->PaneRect(0);
    EXPECT_EQ(text.ClientRect().Width(), r.Width());  // no bars of its own
    EXPECT_EQ(text.ClientRect().Height(), r.Height());
    ASSERT_TRUE(view->vScrollBars[0].IsVisible());
    EXPECT_EQ(text.GetFirstVisibleLine(), 0);
    automation::SendScroll(view->vScrollBars[0], platform::ScrollBarKind::Vertical, platform::ScrollCode::PageDown);
    EXPECT_EQ(text.GetFirstVisibleLine(), text.Rows());
    EXPECT_EQ(view->vScrollBars[0].Pos(), text.Rows());
    automation::SendScroll(view->vScrollBars[0], platform::ScrollBarKind::Vertical, platform::ScrollCode::LineUp);
    EXPECT_EQ(text.GetFirstVisibleLine(), text.Rows() - 1);
    // The drawing pane beside it scrolls its drawing and leaves the text where it is.
    const PageRecord& page = view->document->pages.at(0);
    const int top = page.scrollY[1];
    automation::SendScroll(view->vScrollBars[1], platform::ScrollBarKind::Vertical, platform::ScrollCode::LineDown);
    EXPECT_EQ(page.scrollY[1], top + 48);
    EXPECT_EQ(text.GetFirstVisibleLine(), text.Rows() - 1);
    platform::Application::PumpMessages();
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_text_pane_scrolled.png")));

    // Taken out of its pane, the text leaves the bars to the drawing again.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdToggleDrawingText));
    ASSERT_FALSE(text.IsVisible());
    const int32_t before = view->document->pages.at(static_cast<size_t>(view->panePage[0])).scrollY[0];
    automation::SendScroll(view->vScrollBars[0], platform::ScrollBarKind::Vertical, platform::ScrollCode::LineDown);
    EXPECT_EQ(view->document->pages.at(static_cast<size_t>(view->panePage[0])).scrollY[0], before + 48);
    EXPECT_EQ(text.GetFirstVisibleLine(), text.Rows() - 1);
}

// Split Vertical puts the text area in pane 0, and the file keeps it there: File/Save,
// File/Close and File/Open show the text area in pane 0 again. A file without the pane
// word shows no text area.
TEST_F(SchematicPanes, TheTextAreaInPaneZeroComesBackWithTheFile) {
    std::string old = schematic_test::ReadAll(path);
    const size_t word = old.find("TextQuad=");
    ASSERT_NE(word, std::string::npos);
    old.erase(word, old.find('\n', word) + 1 - word);
    std::ofstream(path, std::ios::binary) << old;
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->textArea.IsVisible());
    EXPECT_EQ(view->textPane, 0x1001);

    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitVertical));
    ASSERT_TRUE(view->IsTextPane(0));
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    platform::Application::PumpMessages();
    ASSERT_TRUE(frame.ExecuteCommand(57602));  // File/Close
    platform::Application::PumpMessages();
    ASSERT_EQ(ActiveSchematic(), nullptr);
    EXPECT_NE(schematic_test::ReadAll(path).find("\nTextQuad=0\n"), std::string::npos);

    CCirDraw* again = OpenByCommand();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->textPane, 0);
    EXPECT_TRUE(again->textArea.IsVisible());
    EXPECT_EQ(again->textArea.WindowRect(), again->PaneRect(0));
    EXPECT_EQ(again->CurrentTab(0), 0);
    platform::Application::PumpMessages();
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_text_pane_reopened.png")));
}

// Every sample schematic opens through File/Open and paints its first page fitted: a
// picture of each to judge.
TEST_F(SchematicPanes, EverySampleSchematicOpensAndPaints) {
    const fs::path samples = fs::path(OB7_SOURCE_DIR) / "examples" / "schematic";
    fs::copy(samples, folder / "samples", fs::copy_options::recursive);
    int opened = 0;
    for (const auto& entry : fs::directory_iterator(folder / "samples")) {
        if (entry.path().extension() != ".cir") continue;
        SCOPED_TRACE(entry.path().filename().string());
        reports.texts.clear();
        path = entry.path().string();
        CCirDraw* view = OpenByCommand();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(fs::path(view->frame->GetTitle()).filename(), entry.path().filename());
        EXPECT_FALSE(view->document->objects.empty());
        // The macro sample's own components join the user's import library, and it says so.
        for (const std::string& text : reports.texts)
            EXPECT_NE(text.find("Component(s) added to import.cmp"), std::string::npos) << text;
        EXPECT_TRUE(frame.Grab().SavePng(PngPath("example_" + entry.path().stem().string() + ".png")));
        ++opened;
    }
    EXPECT_EQ(opened, 7);
}

// The command line, a second start (relative to its folder), a drop on the main frame
// and the recent list all show the file in a schematic window.
TEST_F(SchematicPanes, EveryWayOfOpeningAFileShowsASchematic) {
    frame.AcceptFiles(true);
    for (const char* way : {"command line", "second start", "drop", "recent list"}) {
        SCOPED_TRACE(way);
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        const std::string w = way;
        if (w == "command line") OpenCommandLineFiles(ParseCommandLine("\"" + path + "\""), "");
        if (w == "second start") OpenCommandLineFiles(ParseCommandLine("two_pages.cir"), folder.string());
        if (w == "drop") automation::DropFiles(frame, {path});
        if (w == "recent list") { ASSERT_TRUE(frame.ExecuteCommand(kFirstRecent)); }
        platform::Application::PumpMessages();
        CCirDraw* view = ActiveSchematic();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->frame->GetTitle(), path);
        EXPECT_EQ(view->document->objects.size(), 9u);  // 7 parts, 2 wires
    }
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// Split Horizontal puts the text area below; Ctrl+G takes it out, leaving two drawing
// panes. With Cross-hair Cursor on, the cross-hair passes through the grid point nearest
// the mouse in either pane, at either pane's scale.
TEST_F(SchematicPanes, TheCrossHairSitsOnTheNearestGridPointInEveryPane) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdSplitHorizontal));
    EXPECT_TRUE(view->IsTextPane(2));
    EXPECT_TRUE(view->textArea.IsVisible());
    automation::SendKey(*view, 'G', platform::kCtrlDown);
    EXPECT_FALSE(view->textArea.IsVisible());
    // Only the left column remains: panes 1 above and 2 below.
    ASSERT_TRUE(view->IsPaneVisible(1) && view->IsPaneVisible(2));
    EXPECT_FALSE(view->IsPaneVisible(0) || view->IsPaneVisible(3));
    const platform::Point top{view->PaneRect(1).left + 20, view->PaneRect(1).top + 20};
    automation::SendMouse(*view, platform::MouseAction::LeftDown, top, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, top, 0);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdZoomOutCommand));
    ASSERT_TRUE(frame.ExecuteCommand(kCmdCrossHair));
    for (int pane : {1, 2}) {
        SCOPED_TRACE(pane);
        const PageRecord& page = view->document->pages.at(0);
        const platform::Rect r = view->PaneRect(pane);
        const platform::Point mouse{r.left + 123, r.top + 77};
        automation::SendMouse(*view, platform::MouseAction::Move, mouse, 0);
        ASSERT_EQ(view->CrosshairPane(), pane);
        // The nearest grid point, from the pane's scale and scroll position.
        const double s = page.zoom[pane];
        const long gx = std::lround((123 * s + page.scrollX[pane]) / 8), gy = std::lround((77 * s + page.scrollY[pane]) / 8);
        const platform::Point expected{r.left + static_cast<int>((gx * 8 - page.scrollX[pane]) / s),
                                       r.top + static_cast<int>((gy * 8 - page.scrollY[pane]) / s)};
        EXPECT_EQ(view->CrosshairPoint(), expected);
        EXPECT_LE(std::abs(expected.x - mouse.x), static_cast<int>(4 / s) + 1);
        // Its lines run across the pane, over the background.
        platform::Image image = view->Grab();
        const platform::Color background = image.Pixel(r.right - 3, r.top + 3);
        EXPECT_NE(image.Pixel(expected.x, r.bottom - 3), background);
        EXPECT_NE(image.Pixel(r.right - 3, expected.y), background);
    }
    EXPECT_NE(view->document->pages.at(0).zoom[1], view->document->pages.at(0).zoom[2]);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("schematic_crosshair.png")));
    // The idle pass follows the mouse: over the window the cross-hair shows; once the
    // mouse has left the window it goes, and so it does when the view loses the focus.
    platform::Window::SetCursorPos(view->ClientToScreen({view->PaneRect(2).left + 40, view->PaneRect(2).top + 40}));
    UpdateTrackPane(frame);
    EXPECT_EQ(view->CrosshairPane(), 2);
    const platform::Rect window = view->frame->ScreenRect();
    platform::Window::SetCursorPos({window.left - 5, window.top - 5});
    UpdateTrackPane(frame);
    EXPECT_EQ(view->CrosshairPane(), -1);
    automation::SendMouse(*view, platform::MouseAction::Move, {view->PaneRect(1).left + 9, view->PaneRect(1).top + 9}, 0);
    ASSERT_EQ(view->CrosshairPane(), 1);
    view->SetFocus();
    platform::Application::PumpMessages();
    frame.SetFocus();
    platform::Application::PumpMessages();
    EXPECT_EQ(view->CrosshairPane(), -1);
    // Off, the cross-hair goes.
    automation::SendMouse(*view, platform::MouseAction::Move, {view->PaneRect(1).left + 9, view->PaneRect(1).top + 9}, 0);
    ASSERT_EQ(view->CrosshairPane(), 1);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdCrossHair));
    EXPECT_EQ(view->CrosshairPane(), -1);
}

// A box drag holds the cross-hair hidden while the band shows; releasing the button
// brings it back at the mouse. Switching the option off mid-drag drops the hold: on
// again, it follows the mouse at once.
TEST_F(SchematicPanes, ADragHidesTheCrossHairUntilTheButtonComesUp) {
    CCirDraw* view = OpenByCommand();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(frame.ExecuteCommand(kCmdCrossHair));
    const platform::Rect r = view->PaneRect(view->activePane);
    const platform::Point from{r.right - 60, r.bottom - 60}, to{r.right - 20, r.bottom - 20};
    for (bool offMidDrag : {false, true}) {
        SCOPED_TRACE(offMidDrag);
        automation::SendMouse(*view, platform::MouseAction::Move, from, 0);
        ASSERT_EQ(view->CrosshairPane(), view->activePane);
        automation::SendMouse(*view, platform::MouseAction::LeftDown, from, platform::kLeftButton);
        automation::SendMouse(*view, platform::MouseAction::Move, to, platform::kLeftButton);
        ASSERT_EQ(TheDragTracker().View, view);
        EXPECT_EQ(view->CrosshairPane(), -1);
        platform::Window::SetCursorPos(view->ClientToScreen(to));
        UpdateTrackPane(frame);
        EXPECT_EQ(view->CrosshairPane(), -1);
        if (offMidDrag) {
            ASSERT_TRUE(frame.ExecuteCommand(kCmdCrossHair));
            ASSERT_TRUE(frame.ExecuteCommand(kCmdCrossHair));
            UpdateTrackPane(frame);
            EXPECT_EQ(view->CrosshairPane(), view->activePane);
        }
        automation::SendMouse(*view, platform::MouseAction::LeftUp, to, 0);
        EXPECT_EQ(TheDragTracker().View, nullptr);
        EXPECT_EQ(view->CrosshairPane(), view->activePane);
        const platform::Point grid = view->PixelToGrid(view->activePane, {to.x - r.left, to.y - r.top});
        const platform::Point pixel = view->GridToPixel(view->activePane, grid.x, grid.y);
        EXPECT_EQ(view->CrosshairPoint(), (platform::Point{pixel.x + r.left, pixel.y + r.top}));
    }
}

// A start without files opens an untitled schematic; the first file opened takes its
// place while it is empty, and leaves it when the user has written into it.
TEST_F(SchematicPanes, TheStartUpSchematicGivesWayToTheFirstFileWhileEmpty) {
    for (bool written : {false, true}) {
        SCOPED_TRACE(written);
        for (platform::MdiChildFrame* child : frame.Children()) child->Destroy();
        CMDIFrame* startup = OpenStartupUntitledSchematic();
        ASSERT_NE(startup, nullptr);
        auto* untitled = dynamic_cast<CCirDraw*>(startup->draw);
        ASSERT_NE(untitled, nullptr);
        EXPECT_EQ(ActiveSchematic(), untitled);
        if (written) untitled->textArea.SetText(".PARAM A=1");
        ASSERT_NE(OpenFileByKind(path, kDrawSchematic), nullptr);
        platform::Application::PumpMessages();
        EXPECT_EQ(frame.Children().size(), written ? 2u : 1u);
        EXPECT_EQ(ActiveSchematic()->frame->GetTitle(), path);
    }
}

}  // namespace schematic_panes
