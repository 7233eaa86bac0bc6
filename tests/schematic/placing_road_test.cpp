// Placing parts as a user does: the preview that follows the pointer in Component mode
// and a dragged part read on the white page, Ctrl+V pastes at the pointer and Edit/Paste
// into the view.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "netlist/views/parameter_panel.h"
#include "platform/image.h"
#include "schematic/object_bounds.h"
#include "schematic_drawing.h"
#include "sample_schematic.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

// The contrast ratio of two colours, as the accessibility guidelines define it.
double Contrast(platform::Color a, platform::Color b) {
    auto luminance = [](platform::Color c) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(platform::RedOf(c)) + 0.7152 * channel(platform::GreenOf(c)) +
               0.0722 * channel(platform::BlueOf(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class PlacingRoad : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        OpenSample("rc_filter.cir");
        if (HasFatalFailure()) return;
    }
    static std::string Png(const std::string& name) {
        fs::create_directories("png");
        return (fs::current_path() / "png" / name).string();
    }
    // The pointer moved over the view's client point (or anywhere on the screen).
    void PointerTo(platform::Point client) {
        platform::Window::SetCursorPos(view->ClientToScreen(client));
        Mouse(platform::MouseAction::Move, client, 0);
    }
    // The resistors of the drawing other than R1.
    std::vector<const CircuitObject*> NewResistors() {
        std::vector<const CircuitObject*> out;
        for (const auto& o : view->document->objects)
            if (o->kind == OK_COMPONENT && o->def && o->def->name == "Resistor" && o.get() != Part("R1"))
                out.push_back(o.get());
        return out;
    }
};

TEST_F(PlacingRoad, PreviewAndDraggedPartReadOnTheWhitePage) {
    // The pixels drawn in an empty region of the page, and how many of them hardly show
    // on white.
    auto check = [&](const platform::Image& shot, platform::Point from, platform::Point to) {
        int drawn = 0, faint = 0;
        for (int y = from.y; y <= to.y; ++y)
            for (int x = from.x; x <= to.x; ++x) {
                const platform::Color c = shot.Pixel(x, y) & 0xFFFFFF;
                if (c == platform::Rgb(255, 255, 255)) continue;
                ++drawn;
                if (Contrast(c, platform::Rgb(255, 255, 255)) < 4.5) ++faint;
            }
        EXPECT_GT(drawn, 20) << "nothing drawn";
        EXPECT_LT(faint, drawn / 10) << "of " << drawn << " pixels " << faint << " hardly show on white";
    };
    // Component mode: the preview follows the pointer.
    Choose("Resistor");
    PointerTo(At(40, 24));
    platform::Image shot = view->Grab();
    EXPECT_TRUE(shot.SavePng(Png("placement_preview.png")));
    check(shot, At(38, 21), At(48, 27));

    // Select mode: R1 pressed and dragged down to an empty place, the button still held.
    SelectMode();
    Mouse(platform::MouseAction::LeftDown, At(17, 8), platform::kLeftButton);
    for (int step = 1; step <= 4; ++step)
        Mouse(platform::MouseAction::Move, At(17 + 5 * step, 8 + 4 * step), platform::kLeftButton);
    shot = view->Grab();
    EXPECT_TRUE(shot.SavePng(Png("dragged_part.png")));
    check(shot, At(33, 22), At(42, 26));
    Mouse(platform::MouseAction::LeftUp, At(37, 24), 0);
}

TEST_F(PlacingRoad, CtrlVPastesAtThePointerAndEditPasteIntoTheView) {
    SelectMode();
    Click(17, 8);  // R1
    Key('C', platform::kCtrlDown);

    // Ctrl+V with the pointer over the page: the copy's corner is where the pointer is.
    PointerTo(At(40, 24));
    Key('V', platform::kCtrlDown);
    std::vector<const CircuitObject*> pasted = NewResistors();
    ASSERT_EQ(pasted.size(), 1u);
    const Rect32 b = ObjectBounds(*pasted[0]);
    EXPECT_LE(std::abs(b.left / 8 - 40), 1) << b.left / 8;
    EXPECT_LE(std::abs(b.top / 8 - 24), 2) << b.top / 8;

    // Zoomed in far from the page's top left, with the pointer off the page (over the
    // menu bar), Edit/Paste puts the copy where the pane shows it.
    for (int i = 0; i < 3; ++i)
        platform::automation::SendMouse(*view, platform::MouseAction::Wheel, At(60, 40), platform::kMouseCtrl, -120);
    platform::Application::PumpMessages();
    ASSERT_LT(At(1, 1).x, view->PaneRect(CCirDraw::kMainPane).left);
    platform::Window::SetCursorPos(frame.ClientToScreen({5, 5}));
    Menu(57637);  // Edit/Paste
    pasted = NewResistors();
    ASSERT_EQ(pasted.size(), 2u);
    const Rect32 second = ObjectBounds(*pasted[1]);
    const platform::Rect pane = view->PaneRect(CCirDraw::kMainPane);
    const platform::Point corner = At(second.left / 8, second.top / 8), far = At(second.right / 8, second.bottom / 8);
    EXPECT_GE(corner.x, pane.left);
    EXPECT_GE(corner.y, pane.top);
    EXPECT_LE(far.x, pane.right);
    EXPECT_LE(far.y, pane.bottom);
    EXPECT_TRUE(view->Grab().SavePng(Png("paste_in_view.png")));
}

// Enter in a source's parameter field presses OK, as Enter in its Value field does: the
// part is placed with its new model and the value typed.
TEST_F(PlacingRoad, EnterInASourcesParameterFieldPressesOk) {
    Choose("Pulse Source");
    bool typed = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* a = dynamic_cast<CAttributeDlg*>(&d);
        if (!a) return 2;
        platform::automation::SendTextToItem(*a, kIdAttrValue, "P9");  // MODEL= is chosen
        ModelParameterPanel& g = a->Grid();
        for (int j = 0; j < ModelParameterPanel::kCells && !typed; ++j) {
            if (g.ItemText(ModelParameterPanel::kFirstLabel + j) != "VONE") continue;
            const int edit = ModelParameterPanel::kFirstEdit + j;
            g.FocusItem(edit);
            g.SetItemText(edit, "");
            platform::automation::SendTextToItem(g, edit, "3");
            platform::automation::SendKeyToItem(g, edit, platform::key::kReturn);
            typed = true;
        }
        return 2;  // Cancel, unless Enter pressed OK
    });
    Click(40, 24);
    ASSERT_TRUE(typed);
    view->SyncTextToDocument();
    const std::string& text = view->document->text;
    const size_t model = text.find(".MODEL P9 PUL");
    ASSERT_NE(model, std::string::npos) << text;
    EXPECT_NE(text.find("VONE=3", model), std::string::npos) << text.substr(model);
}

}  // namespace
