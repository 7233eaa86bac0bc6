// The Stepping dialog proposes a range around the present value of what the user picks
// to step: linear from half to one and a half times it by quarters, log a decade either
// side by decades, a list of the linear ends and the value. Fields the user typed stay.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/stepping_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "program_frame.h"

using namespace ob7;
namespace automation = platform::automation;

namespace stepping_proposals {

constexpr const char* kDeck =
    "stepping proposals\r\n.PARAM GAIN=4\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
    "D1 OUT 0 DX\r\n.MODEL DX D(IS=1E-14)\r\n.TRAN 20u 1m\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct SteppingProposals : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7stepproposal"); }
    // The Stepping dialog opened from the Limits dialog's button, worked by the script.
    void OpenStepping(std::function<void(platform::Dialog&)> script) {
        ASSERT_NE(OpenDeck("proposals.cir", kDeck), nullptr);
        ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
        ASSERT_NE(AnalysisLimitsDialog, nullptr);
        automation::QueueModalScript([script](platform::Dialog& d) {
            script(d);
            return 2;
        });
        automation::ClickItem(*AnalysisLimitsDialog, kLimStepping);
        platform::Application::PumpMessages();
        ASSERT_EQ(automation::PendingAnswers(), 0) << "the Stepping dialog opened";
    }
};

// The user walks a list with the arrow keys until it shows the text.
void Pick(platform::Dialog& d, int id, const std::string& text) {
    const int count = d.ItemCount(id);
    for (int k = 0; k < 2 * count && d.ItemText(id) != text; ++k)
        automation::SendKeyToItem(d, id, k < count ? platform::key::kDown : platform::key::kUp);
    ASSERT_EQ(d.ItemText(id), text);
}

std::array<std::string, 3> Fields(platform::Dialog& d) {
    return {d.ItemText(kStepFrom), d.ItemText(kStepTo), d.ItemText(kStepValue)};
}

TEST_F(SteppingProposals, ChoosingWhatToStepProposesARangeAroundItsValue) {
    struct Case {
        int type, method;
        const char *name, *param;
        std::array<std::string, 3> expected;
    };
    const Case cases[] = {
        {kStepComponent, kStepLinearButton, "R1", "Value", {"500", "1.5K", "250"}},
        {kStepComponent, kStepLogButton, "R1", "Value", {"100", "10K", "10"}},
        {kStepComponent, kStepListButton, "R1", "Value", {"500,1K,1.5K", "1.5K", "250"}},
        {kStepComponent, kStepLinearButton, "C1", "Value", {"500N", "1.5U", "250N"}},
        {kStepModel, kStepLinearButton, "D DX", "IS", {"5F", "15F", "2.5F"}},
        {kStepSymbolic, kStepLinearButton, "GAIN", "", {"2", "6", "1"}},
    };
    std::vector<std::array<std::string, 3>> seen;
    OpenStepping([&](platform::Dialog& d) {
        for (const Case& c : cases) {
            automation::ClickItem(d, c.type);
            automation::ClickItem(d, c.method);
            Pick(d, kStepName, c.name);
            if (*c.param) Pick(d, kStepParam, c.param);
            seen.push_back(Fields(d));
        }
    });
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << cases[i].name;
}

TEST_F(SteppingProposals, AFieldTheUserTypedStaysWhenTheProposalsFollowTheNextChoice) {
    std::array<std::string, 3> afterR1, afterC1;
    OpenStepping([&](platform::Dialog& d) {
        Pick(d, kStepName, "R1");
        afterR1 = Fields(d);
        // The user selects the proposed end and types another.
        automation::SendKeyToItem(d, kStepTo, 'A', platform::kCtrlDown);
        automation::SendTextToItem(d, kStepTo, "2K");
        Pick(d, kStepName, "C1");
        afterC1 = Fields(d);
        EXPECT_TRUE(d.Grab().SavePng("png/stepping_proposals.png"));
    });
    EXPECT_EQ(afterR1, (std::array<std::string, 3>{"500", "1.5K", "250"}));
    EXPECT_EQ(afterC1, (std::array<std::string, 3>{"500N", "2K", "250N"}));
}

}  // namespace stepping_proposals
