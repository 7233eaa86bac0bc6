/*
 * Checks the tool button tables and the bars built from them, from the static rows up to live
 * frame windows. Rows of ToolButtonTable go into FrameButtonList and into one entry list per
 * window type, where each entry carries a row index and a visible flag set by a default mask. The
 * profile tests change these lists, save them as text and read them back, and the frame tests show
 * how the bars on screen follow the list. The lists and ComponentButtons are global and outlive a
 * test, so tests build or reset what they rely on first.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "app/tool_buttons.h"
#include "platform/qt_app.h"
#include "profile_fixture.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;
namespace fs = std::filesystem;

namespace tool_buttons {
namespace {

// An unknown name gives -1, which is also the Row of an entry without a command, so a search by
// Row(name) needs a name that is in the table.
int Row(const char* name) { return FindToolButtonRowByName(name); }

// Collects the table names of visible entries whose command lies in first..last, both ends
// included, in list order. Name is looked up through Row, so the range must leave out command 0,
// whose entries have no row.
std::vector<std::string> ShownNames(const ToolButtonEntry* entries, int count, int first, int last) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        if (entries[i].Visible && entries[i].Command >= first && entries[i].Command <= last)
            names.push_back(ToolButtonTable[entries[i].Row].Name);
    return names;
}

}  // namespace

TEST(ToolButtonTable, RowsCountsAndFields) {
    // Rows by group and strip, counted from the table.
    int perGroup[11] = {};
    // A negative group means the row belongs to no group; other groups index perGroup directly, so
    // they must stay within 0 to 10.
    int noGroup = 0, onFrame = 0;
    for (const ToolButtonInfo& info : ToolButtonTable) {
        if (info.Group < 0) ++noGroup; else ++perGroup[info.Group];
        if (info.Flags & kToolOnFrameBar) ++onFrame;
        // Command 0 is kept for entries without a button, and FindToolButtonRow(0) finds nothing,
        // so no row may use it.
        EXPECT_NE(info.Command, 0) << info.Name;
        EXPECT_LE(std::string(info.Name).size(), 8u) << info.Name;
        EXPECT_EQ(info.ComponentCommand, 0);
    }
    EXPECT_EQ(perGroup[kGroupMode], 26);
    EXPECT_EQ(perGroup[kGroupComponent], 20);
    EXPECT_EQ(perGroup[kGroupEdit], 19);
    EXPECT_EQ(perGroup[kGroupFile], 10);
    EXPECT_EQ(perGroup[kGroupAnalysis], 19);
    EXPECT_EQ(perGroup[kGroupView], 13);
    EXPECT_EQ(perGroup[kGroupScope], 13);
    EXPECT_EQ(perGroup[kGroupCursor], 11);
    EXPECT_EQ(noGroup, 24);
    EXPECT_EQ(onFrame, 56);

    // The row is a position in the table: a row inserted earlier shifts the later cases here, and
    // also the fixed row numbers used by the other tests.
    struct Case { int row; const char* name; int command, strip, image, flags, group; };
    const Case cases[] = {
        {0, "SELECT", 17561, 613, 0, 0x10, kGroupMode},  {12, "POLYCLOS", 17586, 616, 0, 0, kGroupMode},
        {27, "TCOMP04", 14203, 3, 3, 0x28, kGroupComponent}, {45, "REDO", 57644, 600, 17, 0x18, kGroupEdit},
        {66, "FILPX", 17210, 610, 4, 0x10, kGroupBox},   {80, "PROPERTY", 15678, 611, 3, 0x10, kGroupEdit},
        {85, "MAKEQRT", 17304, 615, 8, 0x19, kGroupWindows}, {97, "VID", 5400, 617, 2, 0x19, kGroupAnalysis},
        {113, "CURRENT", 219, 619, 11, 0x10, kGroupView}, {134, "HORIZCUR", 18047, 612, 10, 0x20, kGroupScope},
        {146, "SHREMOVE", 12120, 616, 13, 0, kGroupNone}, {149, "SHTEXT", 17592, 613, 2, 0, kGroupMode},
        {163, "CMPHELP", 9, 17306, 3, 0, kGroupNone},    {171, "COMPMOVE", 1324, 17306, 11, 0, kGroupNone},
    };
    for (const Case& c : cases) {
        const ToolButtonInfo& info = ToolButtonTable[c.row];
        EXPECT_STREQ(info.Name, c.name);
        EXPECT_EQ(info.Command, c.command) << c.name;
        EXPECT_EQ(info.BitmapId, c.strip) << c.name;
        EXPECT_EQ(info.Image, c.image) << c.name;
        EXPECT_EQ(info.Flags, c.flags) << c.name;
        EXPECT_EQ(info.Group, c.group) << c.name;
    }
    EXPECT_EQ(FindToolButtonRow(0), -1);
    EXPECT_EQ(FindToolButtonRow(17210), 66);
    EXPECT_EQ(Row("filpx"), 66);
    // Every row is found by its name in any case; other names by none.
    for (int row = 0; row < kToolButtonCount; ++row) {
        std::string lower = ToolButtonTable[row].Name;
        // tolower is undefined for negative values other than EOF, hence the step through unsigned
        // char where char is signed.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // This also proves that the names are unique without regard to case: of two rows with the
        // same name the lookup could return just one, and the other would fail here.
        EXPECT_EQ(Row(ToolButtonTable[row].Name), row);
        EXPECT_EQ(Row(lower.c_str()), row);
    }
    // The whole name must match: a prefix, an added letter, a trailing blank and an empty string
    // are all refused, as is a text longer than the table's names.
    for (const char* other : {"", "SELEC", "SELECTS", "SELECT ", "COMPMOVE_AND_MORE_TEXT", "|"}) EXPECT_EQ(Row(other), -1) << other;
}

// The list packs the table rows flagged for the frame and keeps their order. The pairs below are
// mostly the ends of unbroken runs: rows 24 to 43 fill entries 0 to 19 and rows 44 to 50 fill 20
// to 26, then row 67 follows at entry 27 because the rows between are not on the frame.
TEST(ToolButtonTable, FrameButtonListHoldsTheFrameRowsInOrder) {
    ASSERT_EQ(BuildFrameButtonList(), 0);
    ASSERT_EQ(FrameButtonList.count, 56);
    const int rows[] = {24, 43, 44, 50, 67, 73, 77, 78, 81, 86, 90, 94, 97, 108};
    const int at[] = {0, 19, 20, 26, 27, 33, 34, 35, 36, 41, 42, 46, 47, 55};
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ToolButtonEntry& e = FrameButtonList.entries[at[i]];
        EXPECT_EQ(e.Row, rows[i]);
        EXPECT_EQ(e.Command, ToolButtonTable[rows[i]].Command);
        EXPECT_EQ(e.Group, ToolButtonTable[rows[i]].Group);
        // Building the list shows nothing yet; SetToolButtonDefaults turns the buttons on
        // afterwards.
        EXPECT_EQ(e.Visible, 0);
    }
    // Maps a component button's number to its entry in the frame list. The two agree here because
    // the component rows come first in the list.
    IndexComponentButtons();
    EXPECT_EQ(ComponentButtons.listIndex[0], 0);
    EXPECT_EQ(ComponentButtons.listIndex[19], 19);
}

TEST(ToolButtonTable, ComponentButtonsShownByScreenWidth) {
    BuildFrameButtonList();
    std::array<std::string, 20> names;
    // Every button gets a part name, so in the first two checks the mask alone decides which ones
    // are shown.
    names.fill("Part");
    ToolButtonEntry* e = FrameButtonList.entries.data();
    SetToolButtonDefaults(-1, e, FrameButtonList.count, 1, &names, DefaultButtonMask(800));
    EXPECT_EQ(ShownNames(e, FrameButtonList.count, 14200, 14219),
              (std::vector<std::string>{"TCOMP01", "TCOMP02", "TCOMP03", "TCOMP05", "TCOMP06", "TCOMP09", "TCOMP10",
                                        "TCOMP11"}));
    SetToolButtonDefaults(-1, e, FrameButtonList.count, 1, &names, DefaultButtonMask(1024));
    EXPECT_EQ(ShownNames(e, FrameButtonList.count, 14200, 14219).size(), 12u);
    // TCOMP04 has the flags 0x28, which share a bit with the mask 0x30 but none with 0x10. It
    // therefore joins on the wider screen and takes its place in list order, between TCOMP03 and
    // TCOMP05.
    EXPECT_EQ(ShownNames(e, FrameButtonList.count, 14200, 14219)[3], "TCOMP04");
    // A button bound to nothing is hidden; All On ignores the flags.
    names[1].clear();
    SetToolButtonDefaults(-1, e, FrameButtonList.count, 1, &names, 0x30);
    // The mask 0x30 alone would show TCOMP02, which is on even at width 800; its empty part name
    // overrides that.
    EXPECT_EQ(e[1].Visible, 0);
    // With 0 as the fourth argument neither the part names, passed as null, nor the narrow mask
    // matters: all twenty component buttons come on.
    SetToolButtonDefaults(-1, e, FrameButtonList.count, 0, nullptr, 0x10);
    EXPECT_EQ(ShownNames(e, FrameButtonList.count, 14200, 14219).size(), 20u);
}

TEST(ToolButtonTable, WindowTypeListsAndDefaults) {
    // The lengths count the entries with command 0 too, which is why the loop below skips those
    // before it looks for a row.
    const std::pair<int, size_t> lengths[] = {{1, 66}, {2, 17}, {3, 3}, {5, 59}, {6, 17}, {8, 32},
                                              {10, 36}, {11, 37}, {12, 1}, {19, 51}};
    for (auto [type, length] : lengths) {
        std::vector<int> commands = DefaultToolBarCommands(type);
        EXPECT_EQ(commands.size(), length) << type;
        for (int command : commands)
            if (command) { EXPECT_GE(FindToolButtonRow(command), 0) << type; }
    }
    // Window type 9 has no bar: its command list is empty, and the table lookup further down
    // returns null instead of a pointer to a side.
    EXPECT_TRUE(DefaultToolBarCommands(9).empty());
    // A default entry's row is the one row of its command.
    std::set<int> seen;
    for (const ToolButtonInfo& row : ToolButtonTable) EXPECT_TRUE(row.Command && seen.insert(row.Command).second);
    EXPECT_EQ(GetMainToolBarTable(9, nullptr, nullptr), nullptr);
    EXPECT_EQ(DefaultToolBarCommands(11)[9], 16070);  // "LIMITS" after "PROPERTY"

    // Returns the entry's visible flag, or -1 when the bar does not hold the button, so an
    // expected 0 means present but hidden.
    auto shown = [](int type, const char* name) {
        ToolButtonEntry* entries = nullptr;
        int count = 0;
        GetMainToolBarTable(type, &entries, &count);
        for (int i = 0; i < count; ++i)
            if (entries[i].Row == Row(name)) return entries[i].Visible;
        return -1;
    };
    SetDefaultToolBarButtons(0x10);  // a narrow screen
    EXPECT_EQ(shown(1, "GRAPHIC"), 1);
    EXPECT_EQ(shown(1, "ZOOMIN"), 1);
    EXPECT_EQ(shown(2, "ZOOMOUT"), 1);
    // The same mask shows GRAPHIC and ZOOMIN in window type 1 but hides them in type 5, so the
    // default depends on the window type as well as on the mask.
    EXPECT_EQ(shown(5, "GRAPHIC"), 0);
    EXPECT_EQ(shown(5, "ZOOMIN"), 0);
    EXPECT_EQ(shown(1, "LINE"), 0);
    SetDefaultToolBarButtons(0x30);
    EXPECT_EQ(shown(5, "GRAPHIC"), 1);
    ToolButtonEntry* entries = nullptr;
    int count = 0;
    // The result points at the stored side of the bar, 0 for left, and writing through it moves
    // the bar. The entries and their count come back through the two pointers, which may be null
    // when just the side is wanted.
    int32_t* top = GetMainToolBarTable(3, &entries, &count);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(*top, 0);  // the model library's bar lies at the left
    EXPECT_EQ(count, 3);
    // An entry without a button has command 0, stays hidden and has row -1, so code that indexes
    // ToolButtonTable by Row must leave it out.
    EXPECT_EQ(entries[1].Command, 0);
    EXPECT_EQ(entries[1].Visible, 0);
    EXPECT_EQ(entries[1].Row, -1);
    EXPECT_EQ(*GetMainToolBarTable(1, nullptr, nullptr), 1);
}

// Bars made when first asked for are those made at once with the same mask; a making at
// once in between takes the place of the one waiting.
TEST(ToolButtonTable, DefaultBarsMadeWhenAsked) {
    using Bars = std::vector<std::tuple<int, int, int, int, int>>;  // type, command, shown, group, row
    // Takes a copy of every bar for comparison. It reads through GetMainToolBarTable, so calling
    // it is also the asking that makes bars still waiting to be made.
    const auto bars = [] {
        Bars all;
        for (int type : kToolBarWindowTypes) {
            ToolButtonEntry* entries = nullptr;
            int count = 0;
            GetMainToolBarTable(type, &entries, &count);
            for (int i = 0; i < count; ++i)
                all.emplace_back(type, entries[i].Command, entries[i].Visible, entries[i].Group, entries[i].Row);
        }
        return all;
    };
    for (const int mask : {0x10, 0x30}) {
        SetDefaultToolBarButtons(mask);
        const Bars atOnce = bars();
        // Flipping 0x20 turns 0x10 into 0x30 and back. The bars must differ first, or the
        // comparison after the delayed making would hold even if that making did nothing.
        SetDefaultToolBarButtons(mask ^ 0x20);
        ASSERT_NE(bars(), atOnce) << mask;
        SetDefaultToolBarButtonsWhenAsked(mask);
        EXPECT_EQ(bars(), atOnce) << mask;
        // Leaves a making with the other mask waiting. If the making at once did not cancel it,
        // the next bars() would carry it out and return the wrong bars.
        SetDefaultToolBarButtonsWhenAsked(mask ^ 0x20);
        SetDefaultToolBarButtons(mask);
        EXPECT_EQ(bars(), atOnce) << mask;
    }
}

TEST(ToolButtonTable, DefaultGlyphs) {
    SetToolBarDefaults();
    // One number per pixel row, one bit per column. Six rows of 0x100 draw the stem in bit 8; then
    // 0xFE0, 0x7C0, 0x380 and 0x100 are lines of 7, 5, 3 and 1 pixels centred on that bit, with
    // blank rows between them.
    const int32_t ground[15] = {0, 0x100, 0x100, 0x100, 0x100, 0x100, 0x100, 0xFE0, 0, 0x7C0, 0, 0x380, 0, 0x100, 0};
    for (int j = 0; j < 15; ++j) EXPECT_EQ(ComponentButtons.glyphs[0][j], ground[j]);
    EXPECT_EQ(ComponentButtons.partNames[0], "Ground");
    EXPECT_EQ(ComponentButtons.partNames[11], "Sine Source");
    // Default parts fill the first twelve buttons, 0 to 11. The first one after them has an empty
    // name, which keeps it off the default bars.
    EXPECT_EQ(ComponentButtons.partNames[12], "");
    for (int k = 1; k < 12; ++k) {
        // The rows are joined by OR, so the result is nonzero as soon as one pixel of the glyph is
        // set.
        int bits = 0;
        for (int32_t row : ComponentButtons.glyphs[k]) bits |= row;
        EXPECT_NE(bits, 0) << k;
    }
    for (int32_t row : ComponentButtons.glyphs[19]) EXPECT_EQ(row, 0);
}

namespace {
// Gives a test a profile of its own through the base class, then puts the window bars back to the
// wide mask, since changes made by an earlier test would still be in the global lists.
struct ToolBarProfile : ProfileInFolder {
    ToolBarProfile() : ProfileInFolder("ob7_toolbars_") {}
    void SetUp() override {
        ProfileInFolder::SetUp();
        SetDefaultToolBarButtons(0x30);
    }
    // Returns the live entry, so a test changes the bar by writing to it. It is null when the bar
    // lacks the button, and the callers use it unchecked, so the name must be on that bar.
    static ToolButtonEntry* Entry(int type, const char* name) {
        ToolButtonEntry* entries = nullptr;
        int count = 0;
        GetMainToolBarTable(type, &entries, &count);
        for (int i = 0; i < count; ++i)
            if (entries[i].Row == Row(name)) return &entries[i];
        return nullptr;
    }
};
}  // namespace

TEST_F(ToolBarProfile, LayoutSavedAndRestored) {
    LoadProfile();  // no file: the defaults
    EXPECT_EQ(FrameButtonList.entries[ComponentButtons.listIndex[0]].Visible, 1);
    // The user's choices: a schematic bar on the left without "WIRE", a component button
    // bound to another part with its own picture, the Undo button off.
    *GetMainToolBarTable(1, nullptr, nullptr) = 0;
    Entry(1, "WIRE")->Visible = 0;
    Entry(1, "LINE")->Visible = 1;
    ComponentButtons.partNames[13] = "Zener";
    // The -4 and 0x10000 show that rows are kept as full signed numbers and written in decimal,
    // the last one as 65536, although a glyph is 16 columns wide.
    ComponentButtons.glyphs[13] = {1, 2, 3, -4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0x10000};
    FrameButtonList.entries[20].Visible = 0;  // "UNDO"
    FrameButtonList.entries[13].Visible = 1;  // "TCOMP14"
    ASSERT_EQ(SaveProfile(), 0);
    const std::string text = Read();
    EXPECT_NE(text.find("[Cir Default ToolBar]\nPos=Left\nSELECT=On\n"), std::string::npos);
    EXPECT_NE(text.find("WIRE=Off\n"), std::string::npos);
    EXPECT_NE(text.find("[Main Toolbar]\nTCOMP01=On\n"), std::string::npos);
    EXPECT_NE(text.find("BITMAP_COLS=16\nBITMAP_ROWS=15\nBITMAP_NAME_1=Ground\n"), std::string::npos);
    // The keys count from 1 while the arrays count from 0, so partNames[13] and glyphs[13] appear
    // under number 14.
    EXPECT_NE(text.find("BITMAP_NAME_14=Zener\nBITMAP_DATA_14=1,2,3,-4,5,6,7,8,9,10,11,12,13,14,65536\n"),
              std::string::npos);
    EXPECT_EQ(text.find("BITMAP_DATA_15="), std::string::npos);  // a blank glyph is not written

    // Back to the defaults, then read.
    SetDefaultToolBarButtons(0x30);
    *GetMainToolBarTable(1, nullptr, nullptr) = 1;
    LoadProfile();
    EXPECT_EQ(*GetMainToolBarTable(1, nullptr, nullptr), 0);
    EXPECT_EQ(Entry(1, "WIRE")->Visible, 0);
    EXPECT_EQ(Entry(1, "LINE")->Visible, 1);
    // LINE was turned on in window type 1 alone; the bar of type 5 has its own entry and keeps its
    // default.
    EXPECT_EQ(Entry(5, "LINE")->Visible, 0);
    EXPECT_EQ(ComponentButtons.partNames[13], "Zener");
    EXPECT_EQ(ComponentButtons.glyphs[13][3], -4);
    EXPECT_EQ(FrameButtonList.entries[20].Visible, 0);
    EXPECT_EQ(FrameButtonList.entries[13].Visible, 1);
    ASSERT_EQ(SaveProfile(), 0);
    // Saving what was just read gives the same text again, so reading loses nothing that is
    // written and the order of the keys is stable.
    EXPECT_EQ(Read(), text);
}

TEST_F(ToolBarProfile, OddKeysAndOldSections) {
    // Mixes lines that must work with lines that must be passed over. Keys and values match in any
    // case, as cursor=off shows; an unknown key does no harm; and bitmap numbers run from 1 to 20,
    // so 0 and 21 fall outside.
    Write("[Main]\nFileType=OMBR.DAT\nVersion=7.00\nScreen=1280,800\n"
          "[Component Palette]\nBar 0=Old\n"
          "[G2D Default ToolBar]\nPos=Left\nnoSuchKey=On\ncursor=off\n"
          "[Tool Bitmaps]\nBITMAP_NAME_0=Zero\nBITMAP_DATA_21=1,2\nBITMAP_NAME_20=Last\nBITMAP_DATA_2=7,8\n");
    LoadProfile();
    EXPECT_EQ(*GetMainToolBarTable(5, nullptr, nullptr), 0);
    EXPECT_EQ(Entry(5, "CURSOR")->Visible, 0);
    EXPECT_EQ(ComponentButtons.partNames[19], "Last");
    // A short glyph line changes only its first rows.
    EXPECT_EQ(ComponentButtons.glyphs[1][0], 7);
    EXPECT_EQ(ComponentButtons.glyphs[1][1], 8);
    // BITMAP_DATA_2 gives two values, which replace rows 0 and 1 of glyphs[1]; row 7 still holds
    // the default picture.
    EXPECT_NE(ComponentButtons.glyphs[1][7], 0);
    ASSERT_EQ(SaveProfile(), 0);
    const std::string text = Read();
    EXPECT_EQ(text.find("Zero"), std::string::npos);
    EXPECT_EQ(text.find("Old"), std::string::npos);
    // The old palette section keeps its heading but loses its lines when the profile is written
    // again.
    EXPECT_NE(text.find("[Component Palette]\n\n[Main Toolbar]"), std::string::npos);
}

// The frame's bars follow the button list: a bar whose buttons are all off disappears
// and stays away until it is wanted again; the Main Tool Bar command toggles them all.
TEST(FrameToolBars, BarsFollowTheirButtonsAndWantedFlags) {
    TestApp();
    CreateProgramPalette();
    CreateColourSlots();
    if (const char* data = std::getenv("OB7_DATA_DIR")) setenv("OB7_HOME", data, 1);
    ASSERT_EQ(BuildFrameButtonList(), 0);
    // The part names must be in place before the button defaults are set, because a component
    // button without a name is hidden.
    SetToolBarDefaults();
    SetToolButtonDefaults(-1, FrameButtonList.entries.data(), FrameButtonList.count, 1, &ComponentButtons.partNames,
                          0x30);
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
    ASSERT_TRUE(frame.CreateToolBars(16));
    frame.Show(true);
    const int options = CMainFrame::kFrameToolBarFirst + kGroupOptions;
    const int windows = CMainFrame::kFrameToolBarFirst + kGroupWindows;
    EXPECT_TRUE(frame.IsToolBarVisible(options));
    // "TCOMP13" is on no default bar; "TCOMP01" is.
    EXPECT_FALSE(frame.GetToolButtonState(CMainFrame::kFrameToolBarFirst + kGroupComponent, 14212).exists);
    EXPECT_TRUE(frame.GetToolButtonState(CMainFrame::kFrameToolBarFirst + kGroupComponent, 14200).exists);

    // This changes the list alone; the bar on screen follows when UpdateToolBars is called.
    for (int i = 0; i < FrameButtonList.count; ++i)
        if (FrameButtonList.entries[i].Group == kGroupOptions) FrameButtonList.entries[i].Visible = 0;
    frame.UpdateToolBars(0);
    EXPECT_FALSE(frame.IsToolBarVisible(options));
    // Losing its last button also clears the bar's wanted flag, which is why turning PREF on again
    // does not bring the bar back by itself.
    EXPECT_FALSE(frame.ToolBarWanted(kGroupOptions));
    FrameButtonList.entries[34].Visible = 1;  // "PREF" again
    frame.UpdateToolBars(0);
    EXPECT_FALSE(frame.IsToolBarVisible(options));  // not wanted until asked for
    EXPECT_TRUE(frame.AnyToolBarVisible());
    // With some bar visible the command hides them all; with none visible it shows every bar that
    // has a button. That overrides the cleared wanted flag, so the options bar returns with PREF
    // on it.
    frame.OnMainToolBarCommand();  // all off
    EXPECT_FALSE(frame.AnyToolBarVisible());
    frame.OnMainToolBarCommand();  // every bar with a button back
    EXPECT_TRUE(frame.IsToolBarVisible(options));
    EXPECT_TRUE(frame.IsToolBarVisible(windows));
    // Default Main Tool Bar: the default buttons and every bar again.
    FrameButtonList.entries[37].Visible = 0;  // "TILEV"
    // The command resets the list and updates the bars itself, so the button switched off just
    // before is back without a call of UpdateToolBars.
    frame.OnDefaultMainToolBar();
    EXPECT_TRUE(frame.GetToolButtonState(windows, 57652).exists);
    EXPECT_FALSE(frame.GetToolButtonState(options, 17453).exists);  // "DIGALL" is on no frame bar
    EXPECT_TRUE(frame.GetToolButtonState(options, 18408).exists);
    frame.Destroy();
}

// The layout is kept bar by bar in the framework profile: which bars are wanted, their
// sides, rows and floating places come back at the next start.
TEST(FrameToolBars, LayoutSavedBarByBarAndRestored) {
    TestApp();
    // The process number in the folder name keeps test processes running at the same time apart;
    // the removal below clears what an earlier process with the same number may have left.
    const fs::path home = fs::temp_directory_path() / ("ob7_bars_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    const char* data = std::getenv("OB7_DATA_DIR");
    ASSERT_NE(data, nullptr);
    fs::copy_file(fs::path(data) / "toolbar.icons", home / "toolbar.icons");
    setenv("OB7_HOME", home.c_str(), 1);
    // The value is copied because the setenv that follows may invalidate the pointer from getenv.
    // An unset variable and an empty one both become an empty string, and at the end both are
    // restored as unset.
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    // Sends the framework profile into the temporary folder. This has to happen before a frame is
    // created, so that the user's own layout is neither read nor overwritten.
    setenv("XDG_CONFIG_HOME", (home / "user").c_str(), 1);
    BuildFrameButtonList();
    SetToolBarDefaults();
    SetToolButtonDefaults(-1, FrameButtonList.entries.data(), FrameButtonList.count, 1, &ComponentButtons.partNames,
                          0x30);
    const int first = CMainFrame::kFrameToolBarFirst;
    // Kept outside the block because the place is compared after the first frame is gone;
    // everything else the second frame knows of the layout must come from the file.
    platform::Rect floated;
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 1024, 700}));
        frame.Show(true);
        ASSERT_TRUE(frame.CreateToolBars(16));
        EXPECT_FALSE(frame.RestoreBarLayout());  // nothing saved yet
        frame.DockToolBar(first + kGroupComponent, platform::DockSide::Left);
        frame.ShowToolBar(first + kGroupOptions, false);
        // The tool bars come first in the list, in group order, so a group number can be used as
        // an index into it.
        std::vector<platform::BarPlacement> bars = frame.GetBarPlacements();
        ASSERT_EQ(bars.size(), 15u);  // six tool bars, nine palettes
        bars[kGroupWindows].floating = true;
        // Moves the corner to 300, 200 and keeps the size: the new rectangle is complete before it
        // is assigned, so Width and Height still read the old one.
        bars[kGroupWindows].rect = {300, 200, 300 + bars[kGroupWindows].rect.Width(), 200 + bars[kGroupWindows].rect.Height()};
        // Just the one changed placement is passed; the other bars keep theirs, as the saved file
        // shows with bar 2 still docked left.
        frame.SetBarPlacements({bars[kGroupWindows]});
        platform::Application::PumpMessages();
        ASSERT_TRUE(frame.IsToolBarFloating(first + kGroupWindows));
        floated = bars[kGroupWindows].rect;
        frame.SaveBarLayout();
        frame.Destroy();
    }
    std::ifstream in(home / "user/ob7/OB7DEMO.INI");
    std::stringstream text;
    text << in.rdbuf();
    const std::string ini = text.str();
    // The longer strings also fix the order of the keys within a section. Bar 2 was docked left,
    // bar 3 floated and bar 4 hidden in the steps above.
    for (const char* expected : {"[General-Summary]", "Bars=0", "ToolBars=6", "CompBars=9", "[Component-Bar8]\nBarID=14958", "ScreenCX=",
                                 "[Tool-Bar2]\nBarID=14902\nVisible=1\nFloating=0\nDockSide=Left",
                                 "[Tool-Bar3]\nBarID=14903\nVisible=1\nFloating=1",
                                 "[Tool-Bar4]\nBarID=14904\nVisible=0"})
        EXPECT_NE(ini.find(expected), std::string::npos) << expected << "\n" << ini;

    CMainFrame again;
    ASSERT_TRUE(again.Create(platform::Rect{0, 0, 1024, 700}));
    again.Show(true);
    ASSERT_TRUE(again.CreateToolBars(16));
    // The wanted flags are already known once the bars are created; the sides and floating places
    // are checked after RestoreBarLayout has run.
    EXPECT_FALSE(again.ToolBarWanted(kGroupOptions));
    EXPECT_TRUE(again.ToolBarWanted(kGroupFile));
    EXPECT_TRUE(again.RestoreBarLayout());
    platform::Application::PumpMessages();
    EXPECT_EQ(again.ToolBarSide(first + kGroupComponent), platform::DockSide::Left);
    EXPECT_FALSE(again.IsToolBarVisible(first + kGroupOptions));
    EXPECT_TRUE(again.IsToolBarVisible(first + kGroupFile));
    EXPECT_TRUE(again.IsToolBarFloating(first + kGroupWindows));
    EXPECT_EQ(again.GetBarPlacements()[kGroupWindows].rect.left, floated.left);
    // A floating bar docks again.
    again.DockToolBar(first + kGroupWindows, platform::DockSide::Top);
    EXPECT_FALSE(again.IsToolBarFloating(first + kGroupWindows));
    EXPECT_EQ(again.ToolBarSide(first + kGroupWindows), platform::DockSide::Top);
    // Bars in one row keep their order along it.
    std::vector<platform::BarPlacement> now = again.GetBarPlacements();
    EXPECT_LT(now[kGroupFile].rect.left, now[kGroupEdit].rect.left);
    EXPECT_EQ(now[kGroupFile].rect.top, now[kGroupEdit].rect.top);
    again.Destroy();
    // The environment belongs to the whole process, so it is put back for the tests that run after
    // this one.
    if (data) setenv("OB7_HOME", data, 1);
    if (savedConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    fs::remove_all(home);
}

}  // namespace tool_buttons
