// Resizing a macro part drawn as a box, as a user does it: the part clicked in Select
// mode, then a handle of its box (or one of its pins) pressed and dragged. The box
// changes, the pins on the moved side and the wires on them follow, the connections stay,
// the saved file keeps the part's own box and pins, and Undo gives the file back byte for
// byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "circuit/node_numbering.h"
#include "circuit/part_outline.h"
#include "platform/image.h"
#include "schematic_drawing.h"
#include "sample_schematic.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

class PartOutlineDrag : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        OpenSample("macro_subckt.cir");
        if (HasFatalFailure()) return;
        SelectMode();
        // The divider macro: a box from (12,8) to (18,12), pin IN at (12,10), OUT at (18,10).
        Click(15, 10);
        ASSERT_TRUE(Divider().state & 1);
    }
    const CircuitObject& Divider() { return *Part("M1"); }
    Point32 PinAt(int pin) {
        Point32 p;
        GetPinPosition(Divider(), pin, p.x, p.y);
        return p;
    }
    Rect32 Box() {
        PartOutline outline;
        EXPECT_TRUE(GetPartOutline(Divider(), outline));
        return GetOutlineScreenRect(Divider(), outline, true);
    }
    // The wire with an end at the grid point, or null.
    const CircuitObject* WireEndingAt(int x, int y) {
        for (const auto& o : view->document->objects)
            if (o->kind == OK_WIRE && ((o->coords[0] == x && o->coords[1] == y) || (o->coords[2] == x && o->coords[3] == y)))
                return o.get();
        return nullptr;
    }
};

TEST_F(PartOutlineDrag, RightEdgeDragWidensTheBoxAndCarriesItsPinAndWire) {
    const std::string before = SaveAs("resized.cir");
    ASSERT_NE(before.find("AutoMacroRect=0,0,6,4"), std::string::npos);
    const auto netlist = Netlist();
    EXPECT_TRUE(view->Grab().SavePng(PngPath("part_outline_before.png")));

    Drag({{18, 10}, {19, 10}, {21, 10}});
    EXPECT_EQ(Box(), (Rect32{12, 8, 21, 12}));
    EXPECT_EQ(PinAt(0), (Point32{12, 10}));
    EXPECT_EQ(PinAt(1), (Point32{21, 10}));
    const CircuitObject* wire = WireEndingAt(21, 10);
    ASSERT_NE(wire, nullptr);
    EXPECT_EQ(wire->coords[2], 22);
    EXPECT_EQ(WireEndingAt(18, 10), nullptr);
    EXPECT_EQ(Netlist(), netlist);
    ASSERT_NE(view->CurrentUndo(), nullptr);
    EXPECT_EQ(view->CurrentUndo()->label, "Resize");
    EXPECT_TRUE(view->Grab().SavePng(PngPath("part_outline_after.png")));

    // The file keeps the part's own box and pins; opened again it draws and connects so.
    const std::string after = Save();
    EXPECT_NE(after.find("AutoMacroRect=0,0,9,4"), std::string::npos);
    EXPECT_NE(after.find("AutoMacroPin=\"OUT\",9,2,0,0"), std::string::npos);
    fs::copy_file(folder / "resized.cir", folder / "reopened.cir");
    CMDIFrame* reopened = OpenWithFileOpen(folder / "reopened.cir");
    ASSERT_NE(reopened, nullptr);
    auto* again = dynamic_cast<CCirDraw*>(reopened->draw);
    ASSERT_NE(again, nullptr);
    const CircuitObject* part = PartNamed(*again->document, "M1");
    ASSERT_NE(part, nullptr);
    Point32 out;
    GetPinPosition(*part, 1, out.x, out.y);
    EXPECT_EQ(out, (Point32{21, 10}));
    reopened->Destroy();
    platform::Application::PumpMessages();

    // One undo step gives the file back byte for byte.
    window->Activate();
    Menu(kCmdUndoMenu);
    EXPECT_EQ(Box(), (Rect32{12, 8, 18, 12}));
    EXPECT_EQ(Save(), before);
}

TEST_F(PartOutlineDrag, CornerAndPinDrags) {
    // The bottom-right corner: the box grows both ways; the pins, on neither moved side
    // below the box, go right with the right edge only.
    Drag({{18, 12}, {19, 13}, {20, 14}});
    EXPECT_EQ(Box(), (Rect32{12, 8, 20, 14}));
    EXPECT_EQ(PinAt(1), (Point32{20, 10}));
    EXPECT_EQ(PinAt(0), (Point32{12, 10}));

    // Pin OUT, now away from every handle, dragged up and out: its wire end follows.
    const auto netlist = Netlist();
    Drag({{20, 10}, {21, 9}, {22, 7}});
    EXPECT_EQ(PinAt(1), (Point32{22, 7}));
    EXPECT_EQ(Box(), (Rect32{12, 8, 20, 14}));
    EXPECT_NE(WireEndingAt(22, 7), nullptr);
    EXPECT_EQ(Netlist(), netlist);
    EXPECT_TRUE(view->Grab().SavePng(PngPath("part_outline_pin.png")));

    // Refused: a pin dragged into the box, an edge dragged over the opposite one. Nothing
    // changes and no undo step is left.
    const std::string saved = SaveAs("refused.cir");
    UndoEntry* last = view->CurrentUndo();
    Drag({{22, 7}, {18, 9}, {16, 10}});
    EXPECT_EQ(PinAt(1), (Point32{22, 7}));
    Drag({{12, 11}, {16, 11}, {24, 11}});
    EXPECT_EQ(Box(), (Rect32{12, 8, 20, 14}));
    EXPECT_EQ(view->CurrentUndo(), last);
    EXPECT_EQ(Save(), saved);
}

}  // namespace
