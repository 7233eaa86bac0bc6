// The rubber band of the schematic window, driven with the mouse as a user does: wires
// straight or with one bend (the right button moves the bend), drawings from the drawing
// tools, Shift keeping a wire along one axis and an ellipse round, the selection box and
// the handles of the box, and the split bars, whose guides follow the mouse until release.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "platform/desktop.h"
#include "platform/image.h"
#include "schematic/drag_tracker.h"
#include "schematic_editor.h"

using namespace ob7;
using platform::MouseAction;

namespace {

class DragTrackerRoad : public SchematicEditor {
protected:
    std::vector<int> Coords(const CircuitObject& o) { return {o.coords[0], o.coords[1], o.coords[2], o.coords[3]}; }
    // Press at the first grid point, move through the others with the keys held, and
    // leave the button: what the band showed before the release, and the objects made.
    struct Drawn {
        int kind = 0;
        int32_t x1 = 0, y1 = 0;
        std::vector<std::vector<int>> made;
    };
    Drawn DrawWith(int mode, std::vector<platform::Point> grid, int keys) {
        EXPECT_TRUE(view->ExecuteCommand(mode));
        std::set<const CircuitObject*> before;
        for (const auto& o : view->document->objects) before.insert(o.get());
        Mouse(MouseAction::LeftDown, At(grid[0].x, grid[0].y), platform::kLeftButton);
        for (size_t i = 1; i < grid.size(); ++i)
            Mouse(MouseAction::Move, At(grid[i].x, grid[i].y), platform::kLeftButton | keys);
        Drawn d;
        EXPECT_EQ(TheDragTracker().View, view);
        d.kind = TheDragTracker().Kind;
        d.x1 = TheDragTracker().X1;
        d.y1 = TheDragTracker().Y1;
        Mouse(MouseAction::LeftUp, At(grid.back().x, grid.back().y), 0);
        platform::Application::PumpMessages();
        EXPECT_EQ(TheDragTracker().View, nullptr);
        // Drawings go beneath what is there: the new objects in the order they were made.
        for (const auto& o : view->document->objects)
            if (!before.count(o.get())) d.made.push_back(Coords(*o));
        return d;
    }
};

// Each tool's band and what the release makes; Shift on the moves constrains the band.
TEST_F(DragTrackerRoad, EachToolDrawsItsBandAndMakesWhatItShows) {
    ASSERT_NE(NewSchematic(), nullptr);
    struct Case {
        const char* what;
        int mode;
        std::vector<platform::Point> grid;
        int keys;
        int kind;
        platform::Point band;
        std::vector<std::vector<int>> made;
    } const cases[] = {
        {"straight wire", kModeDiagonalWire, {{20, 20}, {27, 23}}, 0, kTrackStraightWire, {27, 23}, {{20, 20, 27, 23}}},
        {"straight wire, Shift", kModeDiagonalWire, {{20, 30}, {27, 33}}, platform::kMouseShift, kTrackStraightWire,
         {27, 30}, {{20, 30, 27, 30}}},
        {"bent wire, across first", kModeOrthoWire, {{20, 40}, {25, 42}}, 0, kTrackBentWire, {25, 42},
         {{20, 40, 25, 40}, {25, 40, 25, 42}}},
        {"bent wire along its anchor's row", kModeOrthoWire, {{20, 50}, {26, 50}}, 0, kTrackBentWire, {26, 50},
         {{20, 50, 26, 50}}},
        // A line runs from the press to the release.
        {"line", kModeLine, {{60, 20}, {54, 24}}, 0, kTrackGraphic, {54, 24}, {{60, 20, 54, 24}}},
        {"ellipse", kModeEllipse, {{60, 30}, {67, 33}}, 0, kTrackGraphic, {67, 33}, {{60, 30, 67, 33}}},
        {"ellipse, Shift: a circle", kModeEllipse, {{60, 40}, {67, 43}}, platform::kMouseShift, kTrackGraphic,
         {63, 43}, {{60, 40, 63, 43}}},
        {"rectangle dragged up and left", kModeRectangle, {{80, 30}, {74, 26}}, 0, kTrackGraphic, {74, 26},
         {{74, 26, 80, 30}}},
        // A box on its anchor's row has no inside: the band waits where it was.
        {"rectangle along its anchor's row", kModeRectangle, {{80, 40}, {84, 42}, {86, 40}}, 0, kTrackGraphic,
         {84, 42}, {{80, 40, 84, 42}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Drawn d = DrawWith(c.mode, c.grid, c.keys);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ((platform::Point{d.x1, d.y1}), c.band);
        EXPECT_EQ(d.made, c.made);
    }
}

// The right button moves the bend of the wire being drawn to the other side, and back.
TEST_F(DragTrackerRoad, TheRightButtonMovesTheBend) {
    ASSERT_NE(NewSchematic(), nullptr);
    WireMode();
    for (int flips : {1, 2}) {
        SCOPED_TRACE(flips);
        const int y = 20 * flips;
        const size_t before = view->document->objects.size();
        Mouse(MouseAction::LeftDown, At(10, y), platform::kLeftButton);
        Mouse(MouseAction::Move, At(15, y + 2), platform::kLeftButton);
        EXPECT_EQ(TheDragTracker().Elbow, 1);  // across first: the larger displacement
        for (int i = 0; i < flips; ++i) {
            Mouse(MouseAction::RightDown, At(15, y + 2), platform::kLeftButton | platform::kRightButton);
            Mouse(MouseAction::RightUp, At(15, y + 2), platform::kLeftButton);
        }
        EXPECT_EQ(TheDragTracker().Elbow, flips == 1 ? 0 : 1);
        EXPECT_EQ(TheDragTracker().DrawnElbow, TheDragTracker().Elbow);
        Mouse(MouseAction::LeftUp, At(15, y + 2), 0);
        ASSERT_EQ(view->document->objects.size(), before + 2);
        const std::vector<std::vector<int>> made = {Coords(*view->document->objects[before]),
                                                    Coords(*view->document->objects[before + 1])};
        if (flips == 1)
            EXPECT_EQ(made, (std::vector<std::vector<int>>{{10, y, 10, y + 2}, {10, y + 2, 15, y + 2}}));
        else
            EXPECT_EQ(made, (std::vector<std::vector<int>>{{10, y, 15, y}, {15, y, 15, y + 2}}));
    }
}

// The selection box: a drag along the anchor's column shows no box until it leaves it;
// the box's handles move only their own edges, also along the box's top row.
TEST_F(DragTrackerRoad, TheBoxAndItsHandles) {
    ASSERT_NE(NewSchematic(), nullptr);
    SelectMode();
    Mouse(MouseAction::LeftDown, At(10, 10), platform::kLeftButton);
    Mouse(MouseAction::Move, At(10, 20), platform::kLeftButton);
    EXPECT_EQ(TheDragTracker().Kind, kTrackBox);
    EXPECT_FALSE(TheDragTracker().Drawn);
    EXPECT_EQ((platform::Point{TheDragTracker().X1, TheDragTracker().Y1}), (platform::Point{10, 10}));
    Mouse(MouseAction::Move, At(14, 20), platform::kLeftButton);
    EXPECT_TRUE(TheDragTracker().Drawn);
    Mouse(MouseAction::LeftUp, At(14, 20), 0);
    ASSERT_TRUE(view->HasBox());
    EXPECT_EQ(view->BoxGrid(), (Rect32{10, 10, 14, 20}));

    struct Case {
        const char* handle;
        std::vector<platform::Point> grid;
        int mode;
        Rect32 box;
    } const cases[] = {
        {"right bottom", {{14, 20}, {18, 24}}, kDragRight | kDragBottom, {10, 10, 18, 24}},
        {"left, along the top row", {{10, 17}, {6, 10}}, kDragLeft, {6, 10, 18, 24}},
        {"top, past the bottom", {{12, 10}, {12, 30}}, kDragTop, {6, 24, 18, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        Mouse(MouseAction::LeftDown, At(c.grid[0].x, c.grid[0].y), platform::kLeftButton);
        ASSERT_EQ(TheDragTracker().View, view);
        EXPECT_EQ(TheDragTracker().Kind, kTrackBox);
        EXPECT_EQ(TheDragTracker().Mode, c.mode);
        Mouse(MouseAction::Move, At(c.grid[1].x, c.grid[1].y), platform::kLeftButton);
        Mouse(MouseAction::LeftUp, At(c.grid[1].x, c.grid[1].y), 0);
        EXPECT_EQ(view->BoxGrid(), c.box);
    }
}

// The split bars: the tracker's guide follows the mouse, the panes stay as they are until
// the release, which puts the bar where the guide was.
TEST_F(DragTrackerRoad, ASplitBarDragShowsAGuideUntilRelease) {
    ASSERT_NE(NewSchematic(), nullptr);
    const int sb = platform::desktop::ScrollBarWidth();
    const platform::Rect client = view->ClientRect();
    const int w = client.Width(), h = client.Height();
    const platform::Point box{2, h - sb + 2};
    ASSERT_EQ(view->SplitHitTest(box), kSplitVertical);
    const int before = view->splitX;
    const platform::Rect pane = view->PaneRect(3);
    const platform::Image plain = view->Grab();
    Mouse(MouseAction::LeftDown, box, platform::kLeftButton);
    Mouse(MouseAction::Move, {w / 3, box.y}, platform::kLeftButton);
    Mouse(MouseAction::Move, {w / 2, box.y}, platform::kLeftButton);
    const platform::Image guide = view->Grab();
    EXPECT_FALSE(guide == plain);
    std::filesystem::create_directories("png");
    EXPECT_TRUE(guide.SavePng("png/split_bar_guide.png"));
    EXPECT_EQ(TheDragTracker().View, view);
    EXPECT_EQ(TheDragTracker().Kind, kTrackVerticalGuide);
    EXPECT_EQ(TheDragTracker().X1, w / 2);
    EXPECT_EQ(view->splitX, before);
    EXPECT_EQ(view->PaneRect(3), pane);
    Mouse(MouseAction::LeftUp, {w / 2 + 7, box.y}, 0);
    EXPECT_EQ(TheDragTracker().View, nullptr);
    EXPECT_EQ(view->splitX, w / 2);
    EXPECT_TRUE(view->IsPaneVisible(2));
}

}  // namespace

namespace {

// A band dragged beyond the pane's edge scrolls the pane a line at each move, and goes on
// scrolling while the mouse rests out there; the wire ends where the band went.
TEST_F(DragTrackerRoad, ABandBeyondThePaneScrollsIt) {
    ASSERT_NE(NewSchematic(), nullptr);
    WireMode();
    const int pane = CCirDraw::kMainPane;
    const PageRecord& page = view->document->pages.at(0);
    const int32_t left = page.scrollX[pane];
    const platform::Rect r = view->PaneRect(pane);
    const platform::Point out{r.right + 4, (r.top + r.bottom) / 2};
    Mouse(MouseAction::LeftDown, At(20, 20), platform::kLeftButton);
    Mouse(MouseAction::Move, At(24, 20), platform::kLeftButton);
    EXPECT_EQ(page.scrollX[pane], left);
    Mouse(MouseAction::Move, out, platform::kLeftButton);
    const int32_t once = page.scrollX[pane];
    EXPECT_EQ(once, left + 48);
    // The pointer rests beyond the edge: the timer brings the band further.
    platform::Window::SetCursorPos(view->ClientToScreen(out));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (page.scrollX[pane] == once && std::chrono::steady_clock::now() < until) {
        platform::Application::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(page.scrollX[pane], once);
    const int32_t end = TheDragTracker().X1;
    Mouse(MouseAction::LeftUp, out, 0);
    const CircuitObject& wire = *view->document->objects.back();
    EXPECT_EQ(wire.coords[2], end);
    EXPECT_GT(end * 8, left + r.Width());  // beyond what the pane showed at the press
    // Back inside, nothing scrolls.
    const int32_t now = page.scrollX[pane];
    Drag({{30, 30}, {34, 34}});
    EXPECT_EQ(page.scrollX[pane], now);
}

}  // namespace

namespace {

// With "Node Snap" the ends of a new wire go to the nearest connection points nearby; when both
// would go to the same one, the end stays where the mouse left it.
TEST_F(DragTrackerRoad, NodeSnapKeepsTheDrawnEndWhenBothEndsSnapToOnePoint) {
    ASSERT_NE(NewSchematic(), nullptr);
    EXPECT_EQ(DrawWith(kModeDiagonalWire, {{10, 10}, {20, 10}}, 0).made, (std::vector<std::vector<int>>{{10, 10, 20, 10}}));
    *Shell.operationalOptions |= kOptionNodeSnap;
    // A point snaps to a connection point at most one grid unit away each way: (21, 11)
    // and (21, 9) both lie next to the wire's end (20, 10).
    EXPECT_EQ(DrawWith(kModeDiagonalWire, {{21, 11}, {21, 9}}, 0).made, (std::vector<std::vector<int>>{{20, 10, 21, 9}}));
    EXPECT_EQ(DrawWith(kModeDiagonalWire, {{9, 9}, {30, 30}}, 0).made, (std::vector<std::vector<int>>{{10, 10, 30, 30}}));
}

}  // namespace
