// The painted page of a schematic window, opened by File/Open: every kind of object at
// its place (wires, connection dots, parts at each rotation and mirror with their pin
// markers and attribute texts, grid texts, node labels, graphic objects, the printed
// page with its title block), and the operating point of a run shown on the drawing,
// its texts dragged by the mouse and their places kept in the circuit file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "analysis/operating_point_report.h"
#include "analysis/text_circuit_analysis.h"
#include "app/document_openers.h"
#include "app/startup_libraries.h"
#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "foundation/numbers.h"
#include "libraries/component_library.h"
#include "libraries/shape_edit.h"
#include "netlist/netlist_circuit.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/printing.h"
#include "schematic/schematic_view.h"
#include "diode_divider.h"
#include "text_circuit_frame.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace schematic_painting {

constexpr int kCmdOpen = 57601;

struct SchematicPainting : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7paint", platform::Rect{0, 0, 1000, 700});
        for (const char* name : {"Demo.cmp", "Standard.shp", "Demo.pkg"})
            fs::copy_file(fs::path(OB7_SHIPPED_DATA) / name, folder / name, fs::copy_options::overwrite_existing);
        BuildPlaceholderRecords();
        ASSERT_EQ(LoadStartupLibraries(), StartupLibraryResult::Loaded);
        InstallDocumentOpeners();
        frame.Show(true);
    }
    void TearDown() override {
        Shell.analysisKind = -1;
        automation::ClearAnswers();
        CloseFrame();
        FreeStartupLibraries();
    }
    // Saves the drawing and opens the file by File/Open: the new window's view.
    CCirDraw* SaveAndOpen(const std::string& name, void (*draw)(CircuitDocument&)) {
        const fs::path path = folder / name;
        CircuitDocument doc;
        draw(doc);
        if (SaveCircuitDocument(doc, path.string()) != 0) return nullptr;
        return OpenByCommand(path);
    }
    CCirDraw* OpenByCommand(const fs::path& path) {
        automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(kCmdOpen)) return nullptr;
        platform::Application::PumpMessages();
        auto* child = dynamic_cast<CMDIFrame*>(frame.ActiveChild());
        return child ? dynamic_cast<CCirDraw*>(child->draw) : nullptr;
    }
    // The diode divider saved and opened by File/Open, then through the schematic road:
    // the saved file compiled and run (a DC circuit: the transient's points are all its
    // operating point), which the view shows with every value switch on.
    void OpenAndRunDivider(CCirDraw*& view, SchematicOperatingPoint& op) {
        const fs::path path = folder / "divider.cir";
        view = SaveAndOpen("divider.cir", DrawDiodeDivider);
        ASSERT_NE(view, nullptr);
        TextCircuitAnalysis schematic;
        int code = 0;
        schematic.OpenSchematic(path.string(), OpenCircuitDocument(path.string(), DOC_SCHEMATIC, kLoadHidden, &code));
        ASSERT_EQ(schematic.RunAnalysis(kTransient), 0)
            << (reports.texts.empty() ? "" : reports.texts.back()) << reports.texts.size();
        op = schematic.SchematicValues();
        view->CollectOperatingPointValues(op);
        view->showCurrents = view->showPower = view->showConditions = true;
        // The run's analysis stays on, as after Run in the program: its values are shown.
        Shell.analysisKind = kTransient;
    }
    // The pixel of a world point in the view's main pane.
    static platform::Point Pixel(CCirDraw& view, int32_t x, int32_t y) {
        const PageRecord& page = view.document->pages.at(0);
        const int pane = CCirDraw::kMainPane;
        return {static_cast<int>((x - page.scrollX[pane]) / page.zoom[pane]),
                static_cast<int>((y - page.scrollY[pane]) / page.zoom[pane])};
    }
};

platform::Color SlotColour(int slot) { return DefaultPaletteColor(slot); }

platform::Image Repainted(CCirDraw& view) {
    view.Invalidate();
    platform::Application::PumpMessages();
    return view.Grab();
}

// Every object kind on one page: the wires in their colour, the dot at the junction of
// three wires in the pin-connection colour, graphic objects by kind, a framed grid text,
// a flag, node numbers, and the printed page with its title block.
TEST_F(SchematicPainting, EveryObjectKindIsPaintedInItsPlace) {
    CCirDraw* view = SaveAndOpen("every_kind.cir", [](CircuitDocument& doc) {
        DrawDiodeDivider(doc);
        int32_t x = 12;
        for (int kind : {0x100, 0x200, 0x300, 0x400, 0x500, 0x600}) {
            CircuitObject& g = doc.AddGraphic(kind, x, 26, x + 6, 31);
            g.style.colour = 1;
            if (kind == 0x100) g.styleWord |= SW_ARROW_F;
            if (kind == 0x200 || kind == 0x600) g.style.fillColour = 14;
            x += 9;
        }
        GridText& note = doc.AddGridText("Diode divider\r\nsecond line", 10, 34);
        note.style.colour = 0;
        note.style.fillColour = 14;
        doc.AddGridText("A flag", 40, 34, 0, true);
        doc.titleBlock.show = 1;
        doc.titleBlock.border = 1;
        doc.titleBlock.fields[0] = "Diode divider";
        doc.titleBlock.fields[1] = "$pagename";
    });
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
    view->viewOptions |= kViewNodeNumbers | kViewPinConnections;
    const platform::Image image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_every_kind.png")));
    const CircuitDocument& doc = *view->document;

    // The middle of the first wire, the junction dot (a few pixels off its centre, where
    // no wire runs), and a line of the first graphic object.
    const platform::Point wire = Pixel(*view, 10 * 8, 10 * 8);
    EXPECT_EQ(image.Pixel(wire.x, wire.y), SlotColour(kWireSlot));
    const auto dot = std::find_if(doc.nodeMarks.begin(), doc.nodeMarks.end(), [](const NodeMark& m) { return m.junction == 1; });
    ASSERT_NE(dot, doc.nodeMarks.end());
    const platform::Point centre = Pixel(*view, dot->x * 8, dot->y * 8);
    EXPECT_EQ(image.Pixel(centre.x + 2, centre.y + 2), SlotColour(kPinSlot));
    const platform::Point line = Pixel(*view, 12 * 8, 26 * 8);
    EXPECT_EQ(image.Pixel(line.x + 1, line.y + 1), SlotColour(1));
    // The filled ellipse's middle, in its fill colour.
    const platform::Point ellipse = Pixel(*view, 24 * 8, 28 * 8 + 4);
    EXPECT_EQ(image.Pixel(ellipse.x, ellipse.y), SlotColour(14));
}

// A part at each of the eight rotations and mirrors: its pin markers lie on the pins
// turned by the part's rotation, and its shape's ink lies between them.
TEST_F(SchematicPainting, EachRotationAndMirrorOfAPart) {
    CCirDraw* view = SaveAndOpen("rotations.cir", [](CircuitDocument& doc) {
        static const char* const kNames[8] = {"R0", "R90", "R180", "R270", "M0", "M90", "M180", "M270"};
        for (int r = 0; r < 8; ++r) {
            CircuitObject& part = PlaceByPin(doc, "NPN", {12 + 16 * (r % 4), 10 + 18 * (r / 4)}, r, kNames[r]);
            part.showPinMarkers = 1;
        }
        Looks(doc);
    });
    ASSERT_NE(view, nullptr);
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_rotations.png")));
    int parts = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_COMPONENT) continue;
        SCOPED_TRACE(o->rotation);
        ++parts;
        for (int pin = 0; pin < o->def->PinCount(); ++pin) {
            const Point32 p = PinAt(*o, pin);
            const platform::Point at = Pixel(*view, p.x * 8, p.y * 8);
            EXPECT_EQ(image.Pixel(at.x, at.y), SlotColour(kPinSlot)) << pin;
        }
    }
    EXPECT_EQ(parts, 8);
}

// A digital switch, upright and turned a quarter, shows open: its blade falls to the
// bottom lead. Its shape's switch of 24 by 16 units has its control at the left: a
// stroke from (2, 4) up to (2, 2) and a filled dot from (2, 12) to (3, 14).
TEST_F(SchematicPainting, ASwitchShowsItsControl) {
    CCirDraw* view = SaveAndOpen("switch.cir", [](CircuitDocument& doc) {
        PlaceByPin(doc, "Digital Switch", {10, 10}, 0, nullptr);
        PlaceByPin(doc, "Digital Switch", {24, 10}, 1, nullptr);
        Looks(doc);
        PageRecord& page = doc.pages.at(0);
        page.zoom[CCirDraw::kMainPane] = 0.25;
        page.scrollX[CCirDraw::kMainPane] = page.scrollY[CCirDraw::kMainPane] = 0;
        page.hasView[CCirDraw::kMainPane] = true;
    });
    ASSERT_NE(view, nullptr);
    const platform::Image image = view->Grab();
    EXPECT_TRUE(image.SavePng(PngPath("schematic_switch.png")));
    // A point of the switch's shape (halves of units allowed), turned with the part.
    const PageRecord& page = view->document->pages.at(0);
    const int pane = CCirDraw::kMainPane;
    auto inked = [&](const CircuitObject& o, double x, double y) {
        const Point32 half = RotateOffset(o.rotation, static_cast<int32_t>(2 * x), static_cast<int32_t>(2 * y));
        const double wx = o.coords[0] * 8 + half.x / 2.0, wy = o.coords[1] * 8 + half.y / 2.0;
        const platform::Color c = image.Pixel(static_cast<int>(std::lround((wx - page.scrollX[pane]) / page.zoom[pane])),
                                              static_cast<int>(std::lround((wy - page.scrollY[pane]) / page.zoom[pane])));
        return platform::RedOf(c) > platform::GreenOf(c) + 60 && platform::RedOf(c) > platform::BlueOf(c) + 60;
    };
    int parts = 0;
    for (const auto& o : view->document->objects) {
        if (o->kind != OK_COMPONENT) continue;
        SCOPED_TRACE(o->rotation);
        ++parts;
        EXPECT_TRUE(inked(*o, 2, 3));      // the control's stroke
        EXPECT_TRUE(inked(*o, 2.5, 13));   // its dot
        EXPECT_TRUE(inked(*o, 12, 12));    // the open blade, half way down to the bottom lead
        EXPECT_FALSE(inked(*o, 5, 8));     // nothing between them
        EXPECT_FALSE(inked(*o, 12, 4));    // where a closed blade would run
    }
    EXPECT_EQ(parts, 2);
}

// The title block in the bottom right corner of the printed page: framed, with its
// rules, its first field in the large font.
TEST_F(SchematicPainting, TitleBlockOfThePrintedPage) {
    CCirDraw* view = SaveAndOpen("title.cir", [](CircuitDocument& doc) {
        DrawDiodeDivider(doc);
        doc.titleBlock.show = 1;
        doc.titleBlock.border = 1;
        doc.titleBlock.fields[0] = "Diode divider";
        doc.titleBlock.fields[1] = "Page $pagename";
        doc.titleBlock.fields[2] = "Drawn by the test";
        doc.titleBlock.fields[3] = "$date";
        doc.titleBlock.fields[4] = "Sheet $sheet of $maxsheet";
    });
    ASSERT_NE(view, nullptr);
    // The pane scrolled to the bottom-right corner of the page's first printed sheet: a
    // printable sheet at 100%, in screen pixels.
    const platform::PageGeometry sheet = platform::QueryPageGeometry(PrinterChoice);
    ASSERT_GT(sheet.dpi, 0);
    const int32_t tileW = sheet.printable.cx * ScreenPixelsPerInch / sheet.dpi;
    const int32_t tileH = sheet.printable.cy * ScreenPixelsPerInch / sheet.dpi;
    const platform::Size tile = view->GetCachedTileSize();
    EXPECT_NEAR(tile.cx, tileW, 1);
    EXPECT_NEAR(tile.cy, tileH, 1);
    const PageRecord& page = view->document->pages.at(0);
    const double scale = page.zoom[CCirDraw::kMainPane];
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    view->ScrollPane(CCirDraw::kMainPane, tile.cx + 40 - static_cast<int32_t>(pane.right * scale),
                     tile.cy + 40 - static_cast<int32_t>(pane.bottom * scale));
    const platform::Image image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_title_block.png")));
    const platform::Point corner = Pixel(*view, tile.cx, tile.cy);
    ASSERT_LT(corner.x, image.Width());
    ASSERT_LT(corner.y, image.Height());
    // The page's frame runs up from the corner; the box holds its texts and rules.
    auto framed = [&](int x, int y) {
        for (int dx = -2; dx <= 1; ++dx)
            if (image.Pixel(x + dx, y) == SlotColour(8)) return true;
        return false;
    };
    EXPECT_TRUE(framed(corner.x, corner.y - 200));
    EXPECT_TRUE(framed(corner.x, corner.y - 10));
    int ink = 0;
    for (int x = corner.x - 200; x < corner.x; ++x)
        for (int y = corner.y - 60; y < corner.y; ++y) ink += image.Pixel(x, y) != SlotColour(kWhiteSlot);
    EXPECT_GT(ink, 400);
}

// The diode divider's operating point, through the schematic road of the compiler,
// shown on the drawing: the node voltage and the currents agree with ngspice 39 and the
// texts equal the numbers of the same circuit run as a deck. A current text dragged by
// the mouse keeps its place through a save and a reopening.
TEST_F(SchematicPainting, OperatingPointValuesOnTheDrawing) {
    CCirDraw* view = nullptr;
    SchematicOperatingPoint op;
    ASSERT_NO_FATAL_FAILURE(OpenAndRunDivider(view, op));
    view->viewOptions |= kViewNodeVoltages;

    // ngspice 39: V(2) = 0.6907459, I(R1) = 4.309254m, I(R2) = 345.3730u, and the diode's
    // current by the node's balance I(R1) - I(R2) = 3.963881m (its @d1[id] is the value of
    // the iteration before the last). Agreement within 1e-4.
    struct Expected {
        const char* part;
        double current;
    } const expected[] = {{"R1", 4.309254e-3}, {"D1", 3.963881e-3}, {"R2", 3.453730e-4}, {"V1", -4.309254e-3}};
    auto partOf = [&](const char* name) -> const CircuitObject* {
        for (const auto& o : view->document->objects)
            if (AttrNode* a = o->FindAttr(ATTR_PART); a && a->value == name) return o.get();
        return nullptr;
    };
    auto currentEntry = [&](const char* name) -> int {
        for (size_t i = 0; i < view->values.size(); ++i)
            if (view->ValueTextPart(view->values[i]) == partOf(name) && (view->values[i].flags & VE_CURRENT)) return static_cast<int>(i);
        return -1;
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.part);
        const int i = currentEntry(e.part);
        ASSERT_GE(i, 0);
        EXPECT_NEAR(view->values[i].a, e.current, 1e-4 * std::fabs(e.current));
    }
    const NodeTableEntry* mid = nullptr;
    for (const NodeTableEntry& n : view->document->nodeTable)
        if (n.node > 0 && std::fabs(n.value - 0.6907459) < 1e-4) mid = &n;
    EXPECT_NE(mid, nullptr);

    // The same circuit as a deck through the text road: its operating point prints the
    // numbers the texts show.
    const std::string deck = "divider\nV1 1 0 5\nR1 1 2 1k\nD1 2 0 DX\nR2 2 0 2k\n.MODEL DX D(IS=1e-14)\n.TRAN 1u 1u\n.END\n";
    std::ofstream(folder / "divider_deck.cir") << deck;
    TextCircuitAnalysis text;
    text.OpenText((folder / "divider_deck.cir").string(), deck);
    double vmid = 0;
    text.prepareRun = [&](AnalysisRun& run) {
        run.operatingPoint = [&](const RunCase&) {
            for (const NamedValue& node : CollectOperatingPoint(*text.Circuit()).nodes)
                if (node.name == "2") vmid = node.value;
        };
    };
    ASSERT_EQ(text.RunAnalysis(kTransient), 0);
    EXPECT_NEAR(vmid, 0.6907459, 1e-4);
    const double textCurrent = (5.0 - vmid) / 1000.0;
    // The deck's values agree to six digits (the two roads' Newton iterations stop at
    // slightly different points within the tolerances).
    EXPECT_NEAR(view->values[currentEntry("V1")].a, -textCurrent, 1e-6 * textCurrent);
    EXPECT_NEAR(view->values[currentEntry("R2")].a, vmid / 2000.0, 1e-5 * vmid / 2000.0);
    // V1 and R1 in series share a node of two pins: only V1, the first drawn, shows the
    // current, without its sign.
    EXPECT_EQ(ValueEntryText(view->values[currentEntry("V1")], true, true, true, 3, 0),
              FormatNumberText(-view->values[currentEntry("V1")].a, 3, 0, kNumLowerCase));
    EXPECT_EQ(ValueEntryText(view->values[currentEntry("R1")], true, true, true, 3, 0), "");
    // The diode's power text: its dissipated power and its region.
    for (const OperatingPointEntry& e : view->values)
        if (view->ValueTextPart(e) == partOf("D1") && !(e.flags & VE_CURRENT)) {
            const std::string shown = ValueEntryText(e, true, true, true, 3, 0);
            ASSERT_EQ(shown.rfind("pd=", 0), 0u) << shown;
            EXPECT_NEAR(ParseNumber(shown.substr(3, shown.find('\r') - 3).c_str(), nullptr),
                        vmid * (textCurrent - vmid / 2000.0), 2e-3 * vmid * textCurrent);
            EXPECT_NE(shown.find("ON"), std::string::npos) << shown;
        }
    platform::Image image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_operating_point.png")));

    // Drag R2's current text with the mouse to a free place.
    const int r2 = currentEntry("R2");
    const Rect32 before = view->values[r2].rect;
    ASSERT_GT(before.right, before.left);
    const platform::Point grip = Pixel(*view, (before.left + before.right) / 2, (before.top + before.bottom) / 2);
    const platform::Point target = Pixel(*view, 20 * 8, 2 * 8);
    automation::SendMouse(*view, platform::MouseAction::LeftDown, grip, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::Move, {grip.x + 5, grip.y - 5}, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, target, 0);
    const OperatingPointEntry moved = view->values[r2];
    EXPECT_NE(moved.dx, 0);
    EXPECT_NEAR(moved.x + moved.dx, 20 * 8, 2);
    EXPECT_NEAR(moved.y + moved.dy, 2 * 8, 2);
    image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_operating_point_dragged.png")));
    EXPECT_EQ(view->HitTestValueText(Pixel(*view, 20 * 8 + 3, 2 * 8 + 3)), r2);

    // Saved and opened again: the next run's text of R2 stands where it was dragged.
    const fs::path copy = folder / "divider_dragged.cir";
    ASSERT_EQ(SaveCircuitDocument(*view->document, copy.string()), 0);
    CCirDraw* reopened = OpenByCommand(copy);
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened, view);
    ASSERT_EQ(reopened->document->conditionOffsets.size(), 1u);
    reopened->CollectOperatingPointValues(op);
    const auto again = std::find_if(reopened->values.begin(), reopened->values.end(), [&](const OperatingPointEntry& e) {
        const CircuitObject* part = reopened->ValueTextPart(e);
        const AttrNode* a = part ? const_cast<CircuitObject*>(part)->FindAttr(ATTR_PART) : nullptr;
        return a && a->value == "R2" && (e.flags & VE_CURRENT);
    });
    ASSERT_NE(again, reopened->values.end());
    EXPECT_EQ(again->dx, moved.dx);
    EXPECT_EQ(again->dy, moved.dy);
}

// A part removed by the document's own routine takes its operating-point texts along:
// the value table, which names parts by their place in the document, is dropped, the
// offset kept for the removed part goes, the repaint shows no text and the circuit saves.
TEST_F(SchematicPainting, ARemovedPartTakesItsOperatingPointTextsAlong) {
    CCirDraw* view = nullptr;
    SchematicOperatingPoint op;
    ASSERT_NO_FATAL_FAILURE(OpenAndRunDivider(view, op));
    CircuitDocument& doc = *view->document;
    size_t r2 = doc.objects.size();
    for (size_t i = 0; i < doc.objects.size(); ++i)
        if (AttrNode* a = doc.objects[i]->FindAttr(ATTR_PART); a && a->value == "R2") r2 = i;
    ASSERT_LT(r2, doc.objects.size());
    int entry = -1;
    for (size_t i = 0; i < view->values.size(); ++i)
        if (view->ValueTextPart(view->values[i]) == doc.objects[r2].get() && (view->values[i].flags & VE_CURRENT))
            entry = static_cast<int>(i);
    ASSERT_GE(entry, 0);
    Repainted(*view);
    const Rect32 text = view->values[static_cast<size_t>(entry)].rect;
    ASSERT_GT(text.right, text.left);
    // Dragged a little, so that the document keeps an offset for R2's text.
    const platform::Point grip = Pixel(*view, (text.left + text.right) / 2, (text.top + text.bottom) / 2);
    automation::SendMouse(*view, platform::MouseAction::LeftDown, grip, platform::kLeftButton);
    automation::SendMouse(*view, platform::MouseAction::LeftUp, {grip.x + 8, grip.y + 8}, 0);
    ASSERT_EQ(doc.conditionOffsets.size(), 1u);
    // The dragged text's top-left corner stands at the release point.
    const platform::Point inside{grip.x + 8 + 3, grip.y + 8 + 3};
    auto currentPixels = [](const platform::Image& image) {
        int count = 0;
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                count += image.Pixel(x, y) == SlotColour(kCurrentSlot);
        return count;
    };
    ASSERT_GT(currentPixels(Repainted(*view)), 0);
    ASSERT_EQ(view->HitTestValueText(inside), entry);

    doc.RemoveObject(r2);
    view->OnDocumentChanged();
    const platform::Image image = Repainted(*view);
    EXPECT_TRUE(image.SavePng(PngPath("schematic_part_removed.png")));
    EXPECT_TRUE(view->Values().empty());
    EXPECT_TRUE(doc.conditionOffsets.empty());
    EXPECT_EQ(view->HitTestValueText(inside), -1);
    // No current text anywhere until the next run.
    EXPECT_EQ(currentPixels(image), 0);
    const fs::path saved = folder / "divider_removed.cir";
    ASSERT_EQ(SaveCircuitDocument(doc, saved.string()), 0);
    std::ifstream in(saved);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(file.find("[Condition Offsets]"), std::string::npos);
    EXPECT_EQ(file.find("\nOffset="), std::string::npos);
}

}  // namespace schematic_painting
