// Where Probe Transient puts its windows: with three documents open, the amplifier's
// window maximized and scrolled away from its drawing, the probed circuit and its plot
// stand side by side in the main window, the circuit's pane shows its drawing, and the
// other documents keep their places.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/probe_mode.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/frame.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "text_circuit_frame.h"
#include "ui/framework/shell_state.h"

using namespace ob7;
namespace automation = platform::automation;
namespace fs = std::filesystem;

namespace probe_windows {

constexpr int kCmdOpen = 57601, kCmdMaximize = 17305, kCmdProbeTransient = 17603;

// Edges that only touch do not count as overlap, because the comparisons are strict: a window
// ending at 550 and one starting at 550 give false.
bool Overlap(const platform::Rect& a, const platform::Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Shared edges count as inside, so a window that fills the outer rectangle exactly passes.
bool Inside(const platform::Rect& inner, const platform::Rect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

struct ProbeWindows : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7probewin", platform::Rect{0, 0, 1100, 760});
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        InstallProbeCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        // The analysis is ended while the frame still exists, and file dialog answers left over
        // from a failed test are dropped before the next one.
        EndCircuitAnalysis();
        automation::ClearAnswers();
        CloseFrame();
    }
    // Opens a copy in the test's folder, so the shipped example is never the file being worked on.
    // The answer has to be queued before the command, which asks for a file name. The result is
    // null when the active child is not a CMDIFrame, so callers check it.
    CMDIFrame* Open(const fs::path& source) {
        const fs::path path = folder / source.filename();
        fs::copy_file(source, path, fs::copy_options::overwrite_existing);
        automation::QueueFileDialogAnswer({path.string()});
        EXPECT_TRUE(frame.ExecuteCommand(kCmdOpen));
        platform::Application::PumpMessages();
        return dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    }
    std::string PngPath(const std::string& name) {
        fs::create_directories("png");
        return (fs::current_path() / "png" / name).string();
    }
};

TEST_F(ProbeWindows, TheProbedCircuitAndItsPlotSideBySideOthersStay) {
    const fs::path examples = fs::path(OB7_SOURCE_DIR) / "examples";
    CMDIFrame* deck = Open(examples / "rc_lowpass.cir");
    CMDIFrame* other = Open(examples / "schematic" / "rc_filter.cir");
    CMDIFrame* circuit = Open(examples / "schematic" / "bjt_amplifier.cir");
    ASSERT_TRUE(deck && other && circuit);
    auto* view = dynamic_cast<CCirDraw*>(circuit->draw);
    ASSERT_NE(view, nullptr);
    // The user reads the amplifier full size and pages down past its drawing.
    ASSERT_TRUE(frame.ExecuteCommand(kCmdMaximize));
    platform::Application::PumpMessages();
    ASSERT_EQ(circuit->State(), platform::ShowState::Maximized);
    // Page Down is sent both plain and with Alt, three times each; the assertion on the shown area
    // below proves that this moved far enough.
    for (int i = 0; i < 3; ++i) {
        automation::SendKey(*view, platform::key::kNext);
        automation::SendKey(*view, platform::key::kNext, platform::kAltDown);
    }
    platform::Application::PumpMessages();
    const int pane = view->GetActivePane();
    Rect32 drawing{};
    // The extents are taken once, before probing, and serve both the check that the drawing is out
    // of sight and the final check that it is back.
    ASSERT_TRUE(PageDrawingExtents(*view->document, view->panePage[pane], drawing));
    // Computes the part of the page the pane shows: the scroll position is its top left corner,
    // and the pane's size times the zoom is its extent. With scrollX 100, zoom 2 and a pane 400
    // wide it spans 100 to 900. A zoom of zero or less counts as 1. Page and pane are read afresh
    // on each call, so it works before and after the probe command.
    auto shown = [&] {
        const PageRecord& page = view->document->pages.at(static_cast<size_t>(view->panePage[pane]));
        const platform::Rect r = view->PaneRect(pane);
        const double s = page.zoom[pane] > 0 ? page.zoom[pane] : 1.0;
        return Rect32{page.scrollX[pane], page.scrollY[pane], page.scrollX[pane] + static_cast<int32_t>(s * r.Width()),
                      page.scrollY[pane] + static_cast<int32_t>(s * r.Height())};
    };
    // Without this precondition the final check could pass even if probing never scrolled the
    // pane.
    ASSERT_GE(shown().top, drawing.bottom) << "paged down past the drawing";
    std::map<platform::MdiChildFrame*, platform::Rect> before;
    // The casts give both pointers one type, which the braced list needs. The normal placement is
    // recorded because the maximized state does not describe where a window sits when restored.
    for (platform::MdiChildFrame* child : {static_cast<platform::MdiChildFrame*>(deck), static_cast<platform::MdiChildFrame*>(other)})
        before[child] = child->GetPlacement().normal;

    ASSERT_TRUE(frame.ExecuteCommand(kCmdProbeTransient));
    platform::Application::PumpMessages();
    ASSERT_TRUE(Shell.activeViewProbeMode);
    CG2DFrame* plot = ActiveAnalysisWindow();
    ASSERT_NE(plot, nullptr);

    // The two windows side by side in the client area, each half of it.
    const platform::Rect area = frame.MdiClientRect();
    // These are the restored rectangles; the two state checks that follow make sure they are the
    // ones in effect.
    const platform::Rect c = circuit->GetPlacement().normal, p = plot->GetPlacement().normal;
    EXPECT_EQ(circuit->State(), platform::ShowState::Normal);
    EXPECT_EQ(plot->State(), platform::ShowState::Normal);
    EXPECT_TRUE(Inside(c, area) && Inside(p, area));
    EXPECT_FALSE(Overlap(c, p));
    // The limit is 40 percent rather than an exact half, which leaves room for rounding: an area
    // 1000 wide asks for at least 400. Multiplying before dividing matters, since 4 / 10 alone is
    // 0 in integers.
    EXPECT_GE(c.Width(), area.Width() * 4 / 10);
    EXPECT_GE(p.Width(), area.Width() * 4 / 10);
    EXPECT_GE(c.Height(), area.Height() * 9 / 10);
    // The circuit's pane shows the whole drawing.
    const Rect32 now = shown();
    EXPECT_TRUE(drawing.left >= now.left && drawing.right <= now.right && drawing.top >= now.top &&
                drawing.bottom <= now.bottom)
        << "drawing " << drawing.left << "," << drawing.top << "-" << drawing.right << "," << drawing.bottom
        << " shown " << now.left << "," << now.top << "-" << now.right << "," << now.bottom;
    // The documents not probed stay where they were.
    for (const auto& [child, rect] : before) {
        const platform::Rect r = child->GetPlacement().normal;
        EXPECT_TRUE(r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom)
            << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " was " << rect.left << "," << rect.top
            << "-" << rect.right << "," << rect.bottom;
    }
    // The checks on the layout are EXPECTs, so these pictures are still written when one of them
    // fails.
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("probe_windows.png")));
    EXPECT_TRUE(view->Grab().SavePng(PngPath("probe_windows_circuit.png")));
}

}  // namespace probe_windows
