/*
 * Checks how colour slots, the program palette and its section in a settings file stay in step.
 * Low entries such as 5 and 9 are fixed, while entries such as 20 belong to the user; both the
 * file and the editor may change only the latter. An edit works on separate palette entries, and
 * the slots take over the result when it is applied. The fixture rebuilds palette and slots before
 * each of its tests, so changes made in one do not reach the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/profile.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/line_styles.h"

using namespace ob7;
using platform::Rgb;

namespace {

struct Slots : ::testing::Test {
    void SetUp() override {
        CreateProgramPalette();
        CreateColourSlots();
    }
};

std::string TempFile(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

}  // namespace

TEST_F(Slots, DefaultsAndTheDeviceForm) {
    EXPECT_EQ(Slot(9).colour, Rgb(255, 0, 0));
    EXPECT_EQ(Slot(12).colour, Rgb(0, 0, 255));
    EXPECT_EQ(Slot(63).colour, Rgb(32, 32, 32));
    EXPECT_EQ(Slot(20).colour, Rgb(191, 147, 72));

    CDrawContext palette, plain;
    palette.paletteDevice = 1;
    // On a palette device a user colour is passed as an index, which lets it follow the palette; a
    // fixed colour such as 9 is passed as RGB on both kinds.
    EXPECT_EQ(GetColourFromSlot(palette, 20), platform::PaletteIndex(20));
    EXPECT_EQ(GetColourFromSlot(plain, 20), Rgb(191, 147, 72));
    EXPECT_EQ(GetColourFromSlot(palette, 9), Rgb(255, 0, 0));
    EXPECT_EQ(GetColourFromSlot(plain, 9), Rgb(255, 0, 0));
}

TEST_F(Slots, OutOfRangeSlotsAreSafe) {
    CDrawContext plain;
    // No colour draws nothing; an index without a slot falls back to slot 0.
    EXPECT_EQ(SlotPen(plain, kNoColor).style, platform::PenStyle::Null);
    EXPECT_EQ(SlotBrush(plain, kNoColor).style, platform::BrushStyle::Null);
    for (int bad : {-1, 72, 73, 1000, -100000}) EXPECT_EQ(GetColourFromSlot(plain, bad), Rgb(0, 0, 0)) << bad;
    EXPECT_EQ(PaletteEntryColorRef(99, 1), Rgb(0, 0, 0));
}

TEST_F(Slots, PaletteSectionWritesSixtyFourLinesAndReadsOnlyUserEntries) {
    // The process id keeps test runs going on at the same time from sharing the file.
    std::string path = TempFile(("ob7_palette_" + std::to_string(::getpid()) + ".ini").c_str());
    {
        Profile out;
        ASSERT_EQ(out.OpenWrite(path.c_str()), 0);
        out.WriteSection("Palettes");
        WritePaletteSection(out);
        out.Close();
    }
    std::ifstream in(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '[') lines.push_back(line);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[0].substr(0, 10), "PALETTE_0=");
    // Red is the lowest byte of the stored number, so pure red is written as 255.
    EXPECT_EQ(lines[9], "PALETTE_9=255");
    EXPECT_EQ(lines[63].substr(0, 11), "PALETTE_63=");

    {
        std::ofstream f(path);
        // Covers a fixed entry, a key in lower case, an index past the last entry, a foreign key,
        // a value that is no number, and an entry after the section has ended.
        f << "[Palettes]\nPALETTE_5=255\npalette_20=255\nPALETTE_70=255\nOTHER=1\nPALETTE_21=abc\n[Next]\nPALETTE_22=255\n";
    }
    Profile profile;
    ASSERT_EQ(profile.OpenRead(path.c_str()), 0);
    std::string header;
    // The section's header is read here, because ReadPaletteSection expects to start at the first
    // entry.
    profile.ReadLine(header);
    ReadPaletteSection(profile);
    profile.Close();
    EXPECT_EQ(Slot(5).colour, Rgb(128, 0, 128));  // fixed colours never change
    EXPECT_EQ(Slot(20).colour, Rgb(255, 0, 0));
    EXPECT_EQ(Slot(21).colour, Rgb(172, 69, 13));  // unreadable value skipped
    EXPECT_EQ(Slot(22).colour, Rgb(222, 12, 190)); // the next section is not read
    std::remove(path.c_str());
}

TEST_F(Slots, PaletteEditingWorksOnACopyUntilApplied) {
    std::array<platform::Color, kPaletteColours> saved{};
    // Fills saved with the colours from before the edit, which is what a cancel needs to put back.
    PaletteBeginEdit(nullptr, saved);
    EXPECT_TRUE(PaletteEditing());
    EXPECT_EQ(saved[20], Rgb(191, 147, 72));
    SetPaletteEntryColor(20, Rgb(1, 2, 3), nullptr);
    SetPaletteEntryColor(5, Rgb(1, 2, 3), nullptr);  // fixed: ignored
    EXPECT_EQ(PaletteEntryColorRef(20, 1), Rgb(1, 2, 3));
    // During an edit, entry 20 is shown through index 84, which is 20 + 64, so the index the slots
    // use is left alone.
    EXPECT_EQ(PaletteEntryColorRef(20, 0), platform::PaletteIndex(84));
    EXPECT_EQ(Slot(20).colour, Rgb(191, 147, 72));  // slots follow only when the edit ends
    PaletteSetEntries(saved);                       // cancel
    EXPECT_FALSE(PaletteEditing());
    EXPECT_EQ(Slot(20).colour, Rgb(191, 147, 72));
    EXPECT_EQ(PaletteEntryColorRef(20, 1), Rgb(191, 147, 72));

    PaletteBeginEdit(nullptr, saved);
    SetPaletteEntryColor(20, Rgb(1, 2, 3), nullptr);
    // Ends the edit the other way: the changed user colour reaches its slot, and fixed slot 5
    // keeps its own.
    PaletteApplyEdit();
    EXPECT_EQ(Slot(20).colour, Rgb(1, 2, 3));
    EXPECT_EQ(Slot(5).colour, Rgb(128, 0, 128));
}

TEST(LineStyles, DecadeFloor) {
    // A value a hair under a power of ten counts as that power, which absorbs rounding errors;
    // 9.99 is too far from 10 and falls to 1. The sign is ignored, and 0, which has no logarithm,
    // gives 1.
    EXPECT_DOUBLE_EQ(DecadeFloor(0.0009999999), 0.001);
    EXPECT_DOUBLE_EQ(DecadeFloor(-250), 100);
    EXPECT_DOUBLE_EQ(DecadeFloor(0), 1);
    EXPECT_DOUBLE_EQ(DecadeFloor(1e6), 1e6);
    EXPECT_DOUBLE_EQ(DecadeFloor(9.99), 1);
}
