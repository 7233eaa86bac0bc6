// The empty frame of the fitting program says how to start: its client shows a line of
// text while no document is open, none while one is (even minimised), and the line
// comes back when the last document closes.

#include <gtest/gtest.h>

#include <set>

#include "modelfit/program/document_window.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace {

class EmptyFrameHintTest : public test::ProgramFrameTest {
protected:
    // The colours of a band across the middle of the MDI client, where the line stands;
    // one colour is the bare background.
    size_t MiddleBandColours(const std::string& picture) {
        platform::Application::PumpMessages();
        const platform::Image shot = frame.Grab();
        if (!picture.empty()) SavePicture(frame, picture);
        const platform::Point client = frame.MdiClientOrigin();
        const platform::Point origin = frame.ClientToScreen({0, 0});
        const platform::Rect area = frame.MdiClientRect();
        const int left = client.x - origin.x, top = client.y - origin.y;
        const int middle = top + (area.top + area.bottom) / 2;
        std::set<platform::Color> colours;
        for (int y = middle - 20; y <= middle + 20; ++y)
            for (int x = left + area.left; x < left + area.right; ++x) colours.insert(shot.Pixel(x, y));
        return colours.size();
    }
};

TEST_F(EmptyFrameHintTest, ShownWithoutDocumentGoneWhileOneIsOpenBackAfterClose) {
    EXPECT_GT(MiddleBandColours("model_frame_empty.png"), 1u);

    ASSERT_TRUE(NewDocument());
    ASSERT_EQ(frame.Documents().size(), 1u);
    // Minimised, the document leaves the client's middle bare: no line there.
    frame.Documents()[0]->ShowAs(platform::ShowState::Minimized);
    EXPECT_EQ(MiddleBandColours("model_frame_minimised_document.png"), 1u);

    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    platform::Application::PumpMessages();
    EXPECT_TRUE(frame.Documents().empty());
    EXPECT_GT(MiddleBandColours(""), 1u);
}

}  // namespace
}  // namespace ob7::modelfit
