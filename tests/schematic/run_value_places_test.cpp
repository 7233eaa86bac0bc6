// The values of an operating point on the drawing as a user gets them: each sample of
// examples/schematic opened with File/Open, Dynamic DC started with Alt+4 and Current,
// Power and Condition switched on from Options/View. On every page, at the zoom the
// window opens with, no value box (node label, node name's voltage, current, power or
// region) covers another, a pin, or a text of a part or of the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program_accelerators.h"
#include "libraries/component_def.h"
#include "libraries/shape_edit.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "schematic/attribute_layout.h"
#include "schematic/page_tab_bar.h"
#include "schematic/value_texts.h"
#include "schematic_editor.h"
#include "ui/framework/fonts.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace run_value_places {

constexpr int kCmdShowCurrents = 219, kCmdShowPower = 220, kCmdShowConditions = 222;
constexpr int kCmdDynamicDC = 17607;

// A rectangle in client pixels with a wording of what it holds, so that a failed comparison can
// name both parties.
struct Box {
    std::string what;
    Rect32 r;
};

// Edges are half open, as right and bottom lie just outside the box. Boxes that only touch do not
// overlap: (0,0)-(10,10) and (10,0)-(20,10) give false because 10 < 10 fails, while a second box
// starting at x = 9 gives true.
bool Overlap(const Rect32& a, const Rect32& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string Describe(const Rect32& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

// A text's rectangle at the window's zoom of one world unit a pixel, measured apart from
// the painting.
class Measure {
public:
    // Takes (x, y) as the top left corner. The width is that of the widest line and the height is
    // the sum of the line heights.
    Rect32 Text(const std::string& text, const FontRef& font, int32_t x, int32_t y) {
        dc_.SetFont(CreateFontFromRecord(ToFontRecord(font)));
        platform::Size size{0, 0};
        size_t start = 0;
        // Running while start equals the size counts the empty line after a final line break:
        // "a\n" gives two lines, and an empty text gives one. A "\r\n" pair is one break: in
        // "a\r\nb" the first line ends at 1, the pair moves end to 2, and the next line starts at
        // 3.
        while (start <= text.size()) {
            size_t end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const platform::Size line = dc_.TextExtent(text.substr(start, end - start));
            size.cx = std::max(size.cx, line.cx);
            // The height comes from the font and not from the extent, so a blank line takes up a
            // full row too.
            size.cy += dc_.GetTextMetrics().height;
            if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
            start = end + 1;
        }
        return {x, y, x + size.cx, y + size.cy};
    }

private:
    // Must stay declared before dc_, which is built on it; members are constructed in the order of
    // declaration.
    platform::Image scratch_{1, 1};
    platform::DrawContext dc_{scratch_};
};

class RunValuePlaces : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        UseProgramKeys();
    }
    // A failed ASSERT leaves the test in the middle of a sample with Dynamic DC still on. The
    // command toggles, so it is sent only in that case, and before the base class takes its set-up
    // down.
    void TearDown() override {
        if (Shell.dynamicDC) frame.ExecuteCommand(kCmdDynamicDC);
        SchematicEditor::TearDown();
    }
    std::string PngPath(const std::string& name) {
        fs::create_directories("png");
        return (fs::current_path() / "png" / name).string();
    }
    // A click on the tab of a page in the drawing pane's tab bar.
    void ShowPage(int page) {
        CPageTabBar& bar = *view->tabBars[CCirDraw::kMainPane];
        // Looks for the tab pixel by pixel along the bar, since tab widths depend on their titles.
        // Page 0 is tab 1, page 1 is tab 2. The first hit is the tab's left edge, so the click
        // goes 6 pixels further in.
        for (int x = 0; x < bar.ClientRect().Width(); ++x)
            if (bar.TabAt({x, 4}) == page + 1) {
                automation::SendMouse(bar, platform::MouseAction::LeftDown, {x + 6, 4}, platform::kLeftButton);
                automation::SendMouse(bar, platform::MouseAction::LeftUp, {x + 6, 4}, 0);
                platform::Application::PumpMessages();
                return;
            }
        ADD_FAILURE() << "no tab for page " << page;
    }
    // Pumping the messages makes the paint happen before the grab. Values() reads boxes the view
    // records, so call this after changing the page and before Values().
    platform::Image Repainted() {
        view->Invalidate();
        platform::Application::PumpMessages();
        return view->Grab();
    }
    // The value boxes the page shows now, as the view found them drawn.
    std::vector<Box> Values(int page) {
        std::vector<Box> values;
        for (const NodeLabelBox& b : view->nodeLabelBoxes)
            if (b.page == page) values.push_back({(b.belowName ? "name voltage of node " : "label of node ") +
                                                      std::to_string(b.node), b.box});
        for (const OperatingPointEntry& e : view->values) {
            const CircuitObject* part = view->ValueTextPart(e);
            const AttrNode* name = part ? part->FindAttr(ATTR_PART) : nullptr;
            // An entry whose rectangle has no width is left out, as it takes no room on the page.
            if (part && part->page == page && e.rect.right > e.rect.left)
                values.push_back({"value text of " + (name ? name->value : std::string("?")), e.rect});
        }
        return values;
    }
    // The pins and the texts of the parts and of the page.
    std::vector<Box> Keep(int page) {
        std::vector<Box> keep;
        Measure measure;
        const CircuitDocument& doc = *view->document;
        for (const auto& o : doc.objects) {
            if (o->page != page || o->kind != OK_COMPONENT || !o->def) continue;
            const AttrNode* name = o->FindAttr(ATTR_PART);
            const std::string part = name ? name->value : "?";
            for (int pin = 0; pin < o->def->PinCount(); ++pin) {
                int32_t x = 0, y = 0;
                GetPinPosition(*o, pin, x, y);
                // A grid step is 8 pixels. The pin's box is 5 pixels square around its point: grid
                // (14,8) is pixel (112,64) and gives (110,62)-(115,67).
                keep.push_back({"pin " + std::to_string(pin) + " of " + part, {x * 8 - 2, y * 8 - 2, x * 8 + 3, y * 8 + 3}});
            }
            for (const AttrNode& a : o->attrs) {
                // Only attributes that show a name or a value and are not hidden take up room on
                // the drawing.
                if (!(a.flags & (AF_SHOW_NAME | AF_SHOW_VALUE)) || (a.flags & AF_HIDDEN)) continue;
                const std::string text = AttrDisplayText(a);
                // The part's origin is in grid steps and is scaled by 8; dx and dy are added as
                // pixels.
                if (!text.empty())
                    keep.push_back({"text \"" + text + "\" of " + part,
                                    measure.Text(text, a.font, o->coords[0] * 8 + a.dx, o->coords[1] * 8 + a.dy)});
            }
        }
        for (const auto& t : doc.gridTexts)
            if (t->page == page && !t->text.empty())
                keep.push_back({"text \"" + t->text + "\"", measure.Text(t->text, t->font, t->x * 8, t->y * 8)});
        return keep;
    }
};

TEST_F(RunValuePlaces, NoValueCoversAnotherAPinOrATextOnAnySample) {
    fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
    std::vector<fs::path> samples;
    for (const auto& entry : fs::directory_iterator(folder / "samples"))
        if (entry.path().extension() == ".cir") samples.push_back(entry.path());
    // A directory is listed in no fixed order; sorting makes each run visit the samples alike.
    std::sort(samples.begin(), samples.end());
    // Without a minimum, an empty folder would let the loop below pass with nothing checked.
    ASSERT_GE(samples.size(), 7u);
    for (const fs::path& path : samples) {
        const std::string sample = path.stem().string();
        SCOPED_TRACE(sample);
        CMDIFrame* window = OpenWithFileOpen(path);
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr);
        Key('4', platform::kAltDown);  // Analysis/Dynamic DC
        ASSERT_TRUE(Shell.dynamicDC);
        for (int command : {kCmdShowCurrents, kCmdShowPower, kCmdShowConditions}) Menu(command);
        // The three commands are sent blind, so this confirms that each display ended up on before
        // boxes are compared.
        ASSERT_TRUE(view->showCurrents && view->showPower && view->showConditions);
        ASSERT_TRUE(view->NodeVoltagesShown());
        for (int page = 0; page < static_cast<int>(view->document->pages.size()); ++page) {
            SCOPED_TRACE("page " + std::to_string(page));
            ShowPage(page);
            ASSERT_EQ(view->panePage[CCirDraw::kMainPane], page);
            const platform::Image image = Repainted();
            EXPECT_TRUE(image.SavePng(PngPath("run_values_" + sample + "_" + std::to_string(page) + ".png")));
            const std::vector<Box> values = Values(page);
            // A page without value boxes would pass the comparisons below unseen.
            EXPECT_FALSE(values.empty());
            for (size_t i = 0; i < values.size(); ++i) {
                // Starting at i + 1 takes each pair once and never a box with itself: three boxes
                // give (0,1), (0,2) and (1,2).
                for (size_t j = i + 1; j < values.size(); ++j)
                    EXPECT_FALSE(Overlap(values[i].r, values[j].r))
                        << values[i].what << " " << Describe(values[i].r) << " covers " << values[j].what << " "
                        << Describe(values[j].r);
                for (const Box& k : Keep(page))
                    EXPECT_FALSE(Overlap(values[i].r, k.r)) << values[i].what << " " << Describe(values[i].r)
                                                            << " covers " << k.what << " " << Describe(k.r);
            }
        }
        // The same command switches the mode off again. Left on, the next sample's Alt+4 would end
        // it instead of starting it.
        frame.ExecuteCommand(kCmdDynamicDC);
        ASSERT_FALSE(Shell.dynamicDC);
        window->Destroy();
        platform::Application::PumpMessages();
    }
}

}  // namespace run_value_places
