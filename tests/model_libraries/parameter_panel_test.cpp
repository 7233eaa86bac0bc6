// The parameter panel embedded in a host dialog in text mode, as the part attribute dialog
// embeds it: one text per parameter, checked before it is kept, defines substituted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/text_circuit_frame.h"
#include "netlist/views/parameter_panel.h"
#include "platform/dialog.h"

using namespace ob7;

namespace {

struct Host : platform::Dialog {
    Host() : Dialog(platform::DialogTemplate{1, "Attributes", {300, 200}, {{platform::ControlKind::Edit, 10, "", {4, 4, 60, 16}}}}) {}
};

struct PanelInHost : TextCircuitFrame {
    void SetUp() override { OpenFrame("ob7panel", platform::Rect{0, 0, 900, 600}); }
    void TearDown() override { CloseFrame(); }
};

}  // namespace

TEST_F(PanelInHost, TextModeChecksAndKeepsTheTexts) {
    Host host;
    ASSERT_TRUE(host.CreateModeless(&frame));
    ModelParameterPanel panel;
    ASSERT_TRUE(panel.CreateIn(host, platform::Rect{0, 30, 560, 400}));
    std::vector<std::string> texts(ModelTypeRow(kModelDiode).paramCount);
    texts[FindModelParam(kModelDiode, "IS")] = "1e-14";
    int changes = 0;
    panel.onModified = [&changes] { ++changes; };
    panel.substituteDefines = [](const std::string& text) { return text == "{ISVAL}" ? std::string("-1") : text; };
    panel.ShowTexts(kModelDiode, &texts);
    const int is = panel.EditIdOfParameter(FindModelParam(kModelDiode, "IS"));
    ASSERT_NE(is, 0);
    EXPECT_EQ(panel.ItemText(is), "1e-14");
    EXPECT_EQ(panel.ItemText(ModelParameterPanel::kFirstLabel + FindModelParam(kModelDiode, "IS")), "IS");

    const auto type = [&](const std::string& text) {
        host.SetFocus();
        panel.FocusItem(is);
        panel.SetItemText(is, text);
        host.FocusItem(10);  // the focus leaves the cell
    };
    // The value up to the first blank is checked; the whole text is kept.
    type(" 2n  ; typical ");
    EXPECT_EQ(texts[FindModelParam(kModelDiode, "IS")], "2n  ; typical");
    EXPECT_EQ(changes, 1);
    // A define that gives a value out of range is refused, the old text shown again.
    type("{ISVAL}");
    ASSERT_EQ(reports.texts.size(), 1u);
    EXPECT_EQ(reports.texts[0].rfind("14070: ", 0), 0u) << reports.texts[0];
    EXPECT_EQ(texts[FindModelParam(kModelDiode, "IS")], "2n  ; typical");
    EXPECT_EQ(panel.ItemText(is), "2n  ; typical");
    EXPECT_EQ(changes, 1);
    // "undefined" is kept for a parameter whose default is not given.
    const int tMeasured = panel.EditIdOfParameter(FindModelParam(kModelDiode, "T_MEASURED"));
    host.SetFocus();
    panel.FocusItem(tMeasured);
    panel.SetItemText(tMeasured, "undefined");
    host.FocusItem(10);
    EXPECT_EQ(texts[FindModelParam(kModelDiode, "T_MEASURED")], "undefined");
    panel.Destroy();
    host.Destroy();
}
