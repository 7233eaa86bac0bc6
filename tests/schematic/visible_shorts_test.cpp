// A wire drawn along a part from pin to pin shorts it. The user sees the wire over the
// part's symbol, and the analysis that compiles the circuit names the part in a warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/image.h"
#include "schematic_drawing.h"
#include "sample_schematic.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace {

class VisibleShorts : public SampleSchematic {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        OpenSample("rc_filter.cir");
        if (HasFatalFailure()) return;
    }
    // The parts the reports so far warned of as shorted.
    std::vector<std::string> ShortWarnings() {
        std::vector<std::string> parts;
        for (size_t i = 0; i < reports.texts.size(); ++i) {
            if (reports.texts[i].find("shorted") == std::string::npos) continue;
            for (const ReportLine& line : reports.lines[i])
                if (line.label == "Part:") parts.push_back(line.value);
        }
        return parts;
    }
};

TEST_F(VisibleShorts, WireAlongAResistorShowsOverItAndIsNamedWhenCompiled) {
    // R1's pins are (14,8) and (20,8): a wire drawn from one to the other lies along it.
    WireMode();
    Drag({{14, 8}, {16, 8}, {18, 8}, {20, 8}});
    SelectMode();
    Click(30, 20);  // nothing selected: every wire in its own colour
    platform::Image shot = view->Grab();
    fs::create_directories("png");
    EXPECT_TRUE(shot.SavePng((fs::current_path() / "png" / "wire_over_resistor.png").string()));

    // Every pixel of the wire's row across the resistor's body is of one colour that is
    // neither the wires' nor the parts' (both black here): the short stands out.
    const platform::Color wire = shot.Pixel(At(17, 8).x, At(17, 8).y) & 0xFFFFFF;
    EXPECT_NE(wire, PaletteColours()[view->document->appearance.wireColour] & 0xFFFFFF);
    EXPECT_NE(wire, PaletteColours()[view->document->appearance.componentColour] & 0xFFFFFF);
    EXPECT_NE(wire, PaletteColours()[view->document->appearance.background] & 0xFFFFFF);
    const platform::Point from = At(15, 8), to = At(19, 8);
    int other = 0;
    for (int x = from.x; x <= to.x; ++x)
        if ((shot.Pixel(x, from.y) & 0xFFFFFF) != wire) ++other;
    EXPECT_EQ(other, 0) << "pixels of the wire hidden by the resistor";

    // Analysis/Transient compiles the circuit: a warning names R1.
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    platform::Application::PumpMessages();
    EXPECT_EQ(ShortWarnings(), std::vector<std::string>{"R1"});
}

TEST_F(VisibleShorts, WiresToThePinsFromOutsideAreNoShort) {
    // The sample as drawn: wires end on R1's pins from outside; nothing is warned.
    ASSERT_TRUE(frame.ExecuteCommand(17600));
    platform::Application::PumpMessages();
    EXPECT_TRUE(ShortWarnings().empty());
}

}  // namespace
