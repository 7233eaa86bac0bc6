// The status bar's track pane as the idle pass of the program writes it: the caret's
// line and column in a text window.
#include <gtest/gtest.h>

#include "app/track_pane.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

struct TrackPane : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7trackpane", platform::Rect{0, 0, 900, 600});
        frame.CreateStatusBar(true);  // as the start-up makes it
        frame.Show(true);
    }
    void TearDown() override { CloseFrame(); }
};

TEST_F(TrackPane, ShowsTheCaretsLineAndColumnInATextWindow) {
    const std::string text = "Track\r\nR1 a 0 1k\r\nC1 a 0 1u\r\n.END\r\n";
    CTxtFrame* deck = OpenDeck("t.cir", text);
    ASSERT_NE(deck, nullptr);
    deck->Activate();
    struct Case {
        size_t at;         // the caret's character index
        const char* pane;  // line and column counted from 1
    };
    const Case cases[] = {
        {0, "Ln 1,Col 1"},
        {text.find("1k"), "Ln 2,Col 8"},
        {text.find("C1"), "Ln 3,Col 1"},
        {text.find(".END") + 4, "Ln 4,Col 5"},
    };
    for (const Case& c : cases) {
        deck->view.textArea.SetSel(static_cast<int>(c.at), static_cast<int>(c.at));
        UpdateTrackPane(frame);
        EXPECT_EQ(frame.PaneText(kPaneTrack), c.pane) << c.at;
    }
    // The pane has grown to the text.
    EXPECT_GE(frame.PaneWidth(kPaneTrack), frame.StatusTextWidth("Ln 4,Col 5"));
    // With no window the pane is empty.
    deck->Destroy();
    UpdateTrackPane(frame);
    EXPECT_EQ(frame.PaneText(kPaneTrack), "");
}

}  // namespace
