// Every command of the main menu and of the tool bars shows a prompt on the status bar,
// except those whose prompt the program does not define.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/main_frame.h"
#include "app/tool_buttons.h"
#include "foundation/string_table.h"
#include "platform/qt_app.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;

namespace {

// Walks the menu depth first. An entry with a popup is entered and its own id is not visited; an
// entry with neither popup nor id is skipped.
void ForEachCommand(platform::Menu& menu, const std::function<void(int, const std::string&)>& visit) {
    for (int i = 0; i < menu.Count(); ++i) {
        if (menu.At(i).popup) ForEachCommand(*menu.At(i).popup, visit);
        else if (menu.At(i).id) visit(menu.At(i).id, menu.At(i).text);
    }
}

// Commands whose prompt the program does not define: their menu texts and buttons say
// enough, or (14200-14219) the component a button places is shown instead.
const std::set<int> kWithoutPrompt = [] {
    std::set<int> ids = {9, 1021, 1324, 11100, 11400, 11500, 12110, 12120, 12311, 12312, 12314, 12342,
                         12348, 12351, 12354, 12355, 12506, 12513, 12913, 14572, 14600, 14602, 17106, 17141,
                         17144, 17217, 17302, 17308, 17309, 17330, 17604, 17605, 17607, 17873, 17874, 18410,
                         18411, 18419, 18431, 18432, 18500, 19710, 57632, 57634, 57635, 57637};
    // Both ends belong to a range: {14200, 14219} adds twenty ids and {17181, 17181} just one.
    const int ranges[][2] = {{14200, 14219}, {17181, 17181}, {17206, 17211}, {17304, 17306},
                             {17541, 17549}, {17588, 17602}, {17800, 17804}, {17820, 17838},
                             {57601, 57607}, {57642, 57644}, {57650, 57652}};
    for (const auto& r : ranges)
        for (int id = r[0]; id <= r[1]; ++id) ids.insert(id);
    return ids;
}();

// A resource string may hold the prompt, a line break and a shorter second text. One that starts
// with the line break has only the second part, so it counts as having no prompt, like a null or
// empty string.
bool HasPrompt(int id) {
    const char* text = FindResString(id);
    return text && *text && *text != '\n';
}

}  // namespace

TEST(CommandPrompts, MenuAndToolBarCommandsHaveThem) {
    TestApp();
    CreateProgramPalette();
    CreateColourSlots();
    CMainFrame frame;
    ASSERT_TRUE(frame.Create(platform::Rect{0, 0, 800, 600}));
    // Sets, so a command found both in the menu and on a tool bar is reported once.
    std::set<int> missing, needless;
    auto check = [&](int id) {
        const bool listed = kWithoutPrompt.count(id) > 0;
        // The two answers must differ, and equal ones are a fault either way: a listed id that has
        // a prompt goes to needless, an unlisted id without one goes to missing. The exception
        // list therefore has to shrink when a prompt is added.
        if (HasPrompt(id) == listed) (listed ? needless : missing).insert(id);
    };
    int viewItems = 0;
    ForEachCommand(frame.MainMenu(), [&](int id, const std::string& text) {
        check(id);
        // The view switches carry the commands the schematic handles under those names.
        if (text == "&Grid Text") {
            EXPECT_EQ(id, 17402);
        }
        if (text == "&Node Numbers") {
            EXPECT_EQ(id, 17403);
        }
        if (text == "&Pin Connections") {
            EXPECT_EQ(id, 17405);
        }
        // Counts menu entries, not distinct ids. The range and the three single ids would allow
        // thirteen, while the menu is expected to hold twelve.
        viewItems += (id >= 17400 && id <= 17409) || id == 219 || id == 220 || id == 222;
    });
    EXPECT_EQ(viewItems, 12);
    // The buttons run through the same check after the menu walk, so both sets are complete before
    // they are compared below.
    for (const ToolButtonInfo& b : ToolButtonTable) check(b.Command);
    // Joins the ids in ascending order, so that a failed comparison with the empty string prints
    // all of them at once, for example "9 1021 ".
    auto text = [](const std::set<int>& ids) {
        std::string list;
        for (int id : ids) list += std::to_string(id) + " ";
        return list;
    };
    EXPECT_EQ(text(missing), "");
    EXPECT_EQ(text(needless), "");
}

// Compares whole strings, the second text after the line break included; 17230 and 20498 have a
// prompt alone. The table is read directly, without a frame.
TEST(CommandPrompts, TextsAsTheCommandsDefineThem) {
    const struct {
        int id;
        const char* text;
    } kCases[] = {
        {18408, "Accesses option, limit, and control parameters.\nGlobal Settings (Ctrl+Shift+G)"},
        {17230, "Performs a transfer function analysis on the active circuit."},
        {17404, "Displays node voltages or states on the schematic.\nNode Voltages"},
        {19600, "Creates a SPICE text file description suitable for external SPICE simulators.\nCreate SPICE Netlist"},
        {20498, "Invokes the Package editor."},
        {57609, "Shows how the printed schematic or plot will look.\nPrint Preview"},
    };
    for (const auto& c : kCases) {
        const char* text = FindResString(c.id);
        // Stops at the first id without a string and names it, before the text is compared.
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_STREQ(text, c.text);
    }
}
