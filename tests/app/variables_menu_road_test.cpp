// The right-click menu of an analysis dialog's expression edit: the variables of the
// circuit under analysis, the analysis variables and the constants; the item chosen
// goes into the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/automation.h"
#include "plots/watch_window.h"
#include "program_frame.h"

using namespace ob7;
namespace automation = platform::automation;

namespace variables_menu {

constexpr const char* kDeck =
    "RC step\r\nV1 in 0 PULSE(0 1 0 1u 1u 5m 10m)\r\nR1 in out 1k\r\nC1 out 0 1u\r\n.TRAN 10u 3m\r\n.END\r\n";
// The menu's first items: the node voltages of the circuit in node order (IN, OUT).
constexpr int kFirstVariable = 3500;

struct VariablesMenu : ProgramFrame {
    void SetUp() override {
        OpenProgramFrame("ob7varmenu");
        ASSERT_NE(OpenDeck("rc.cir", kDeck), nullptr);
        ASSERT_TRUE(frame.ExecuteCommand(17600));  // Transient
    }
};


TEST_F(VariablesMenu, ARightClickInTheBreakpointEditOffersTheCircuitsVariables) {
    std::vector<std::string> titles;
    std::string chosen;
    automation::QueueModalScript([&](platform::Dialog& d) {
        // First a look at the menu, closed again.
        automation::QueuePopupMenuAnswer(0);
        automation::RightClickItem(d, CBreakpointDlg::kExpression);
        for (const automation::PopupMenuItem& item : automation::LastPopupMenu()) titles.push_back(item.text);
        // Then the node voltage of OUT.
        automation::QueuePopupMenuAnswer(kFirstVariable + 1);
        automation::RightClickItem(d, CBreakpointDlg::kExpression);
        chosen = d.ItemText(CBreakpointDlg::kExpression);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdBreakpoints));
    EXPECT_EQ(titles, (std::vector<std::string>{"Variables", "&Analysis Variables", "&Constants", "&Functions",
                                                "&Operators"}));
    EXPECT_EQ(chosen, "V(OUT)");
}

}  // namespace variables_menu
