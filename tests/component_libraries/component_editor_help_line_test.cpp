// The Component Editor's help line tells what the control under the mouse does: the
// panes and the tree their own texts, any other control the first line of its prompt.
#include "component_editor_road.h"

using namespace component_editor_road;

TEST_F(ComponentEditorRoad, HelpLineShowsThePromptOfTheControlUnderTheMouse) {
    std::vector<std::string> shown;
    RunEditor([&](CComponentEditorDlg& d) {
        for (int id : {kCeAddPartWizard, kCeFind, kCePinPane}) {
            automation::HoverItem(d, id);
            shown.push_back(d.ItemText(CStatusLine::kBarId));
        }
    });
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "Integrates all the steps required to add a new part to the libraries.");
    EXPECT_EQ(shown[1], "");  // its prompt's first line is empty: the tip follows the line break
    EXPECT_EQ(shown[2].rfind("Click to add a pin", 0), 0u);
}
