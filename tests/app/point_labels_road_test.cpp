// Branch and data point labels as a user makes them: a transient of an RC charge stepped
// over three resistances, run from the main frame; Label Data Points and Label Branches
// from the plot window's Scope menu with their dialogs filled in as a person would. The
// labels sit on the stored curves, and the list lives in the curve's row.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/circuit_analysis.h"
#include "analysis_ui/stepping_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "plots/point_labels.h"
#include "program_frame.h"

using namespace ob7;

namespace point_labels {

constexpr const char* kDeck =
    "labels road\r\nV1 IN 0 PULSE(0 1 0 1n 1n 1 2)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n"
    ".TRAN 20u 5m\r\n.PLOT TRAN V(OUT)\r\n.END\r\n";

struct LabelRoad : AnalysisFrame {
    void SetUp() override { OpenAnalysisFrame("ob7labelroad", platform::Rect{0, 0, 1000, 700}); }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    bool Enabled(int id) {
        platform::CommandUI ui(id);
        return frame.RouteUpdate(ui) && ui.Enabled();
    }
    // Steps R1 from 1k to 3k by 1k in the Stepping dialog, then runs.
    CAPDraw* RunStepped() {
        if (!OpenDeck("labels.cir", kDeck) || !StartCircuitAnalysis(0)) return nullptr;
        QueueResistorStepping("R1");
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdSteppingDialog)) return nullptr;
        return Run();
    }
    CAPDraw* Run() {
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // Label Data Points with a list typed into the edit (which turns the status on), or
    // the Off button pressed.
    void LabelPoints(const std::string& list, bool off, const char* png = nullptr) {
        platform::automation::QueueModalScript([=](platform::Dialog& d) {
            if (!list.empty()) {
                d.SetItemText(CLabelPointsDlg::kListEdit, list);
                d.OnControlNotify(CLabelPointsDlg::kListEdit, platform::Notify::Changed);
                EXPECT_TRUE(d.IsButtonChecked(CLabelPointsDlg::kOn));
            }
            if (off) platform::automation::ClickItem(d, CLabelPointsDlg::kOff);
            if (png) { EXPECT_TRUE(d.Grab().SavePng(png)); }
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdLabelDataPoints));
    }
    // Label Branches at a typed X (empty: automatic).
    void LabelBranches(const std::string& x, const char* png = nullptr) {
        platform::automation::QueueModalScript([=](platform::Dialog& d) {
            if (x.empty()) {
                platform::automation::ClickItem(d, CLabelBranchesDlg::kAutomatic);
            } else {
                d.SetItemText(CLabelBranchesDlg::kValueEdit, x);
                d.OnControlNotify(CLabelBranchesDlg::kValueEdit, platform::Notify::Changed);
                EXPECT_TRUE(d.IsButtonChecked(CLabelBranchesDlg::kUserSelected));
            }
            if (png) { EXPECT_TRUE(d.Grab().SavePng(png)); }
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        ASSERT_TRUE(frame.ExecuteCommand(kCmdLabelBranches));
    }
};

// The curve's Y at x in run k, interpolated between its stored points.
double StoredY(CAPDraw& view, int k, double x) {
    PlotData& d = view.data;
    const StoreCurve& sc = d.storeCurves[0];
    for (int i = sc.runFirst[k]; i < sc.runLast[k]; ++i)
        if (d.X(0, i) <= x && x <= d.X(0, i + 1))
            return d.Y(0, i) + (d.Y(0, i + 1) - d.Y(0, i)) * (x - d.X(0, i)) / (d.X(0, i + 1) - d.X(0, i));
    return NAN;
}

TEST_F(LabelRoad, DataPointLabelsFollowTheRowAndEveryRun) {
    CAPDraw* view = RunStepped();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.runs.runCount, 3);
    EXPECT_TRUE(Enabled(kCmdLabelDataPoints));

    // Blanks and tabs around entries go, the empty entry is skipped.
    LabelPoints("1m, 2m ,\t,3m", false, "png/plot_label_points_dialog.png");
    const CurveRowRecord& row = view->propertiesHost.curveRows()->at(view->data.curves[0].rowIndex);
    EXPECT_EQ(row.dataPoints, "1m, 2m ,\t,3m");
    EXPECT_EQ(row.showDataPoints, 1);
    const double x[] = {1e-3, 2e-3, 3e-3};
    auto check = [&] {
        const std::vector<PointLabel>& labels = view->data.curves[0].pointLabels;
        ASSERT_EQ(labels.size(), 3u);
        for (int l = 0; l < 3; ++l) {
            const char* texts[] = {"1m", "2m", "3m"};
            EXPECT_EQ(labels[l].text, texts[l]);
            ASSERT_EQ(labels[l].points.size(), 3u);
            for (int k = 0; k < 3; ++k) {
                auto [px, py] = labels[l].points[k];
                EXPECT_EQ(px, x[l]);
                EXPECT_NEAR(py, StoredY(*view, k, x[l]), 1e-12) << l << " " << k;
                // The charge of the stepped RC: 1 - exp(-t / (R C)).
                EXPECT_NEAR(py, 1 - std::exp(-x[l] / ((k + 1) * 1e3 * 1e-6)), 2e-3) << l << " " << k;
            }
        }
    };
    check();
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_point_labels.png"));
    // Rebuilt after the next run.
    view = Run();
    check();

    // An entry that does not evaluate is reported and still labelled.
    LabelPoints("1m, 2m+", false);
    EXPECT_EQ(reports.texts.size(), 1u);
    ASSERT_EQ(view->data.curves[0].pointLabels.size(), 2u);
    EXPECT_EQ(view->data.curves[0].pointLabels[1].text, "2m+");
    reports.texts.clear();

    // Off keeps the list in the row but shows no labels after the next run.
    LabelPoints("", true);
    EXPECT_EQ(view->propertiesHost.curveRows()->at(0).dataPoints, "1m, 2m+");
    view = Run();
    EXPECT_TRUE(view->data.curves[0].pointLabels.empty());
}

TEST_F(LabelRoad, BranchLabelsNameEachRunsCase) {
    CAPDraw* view = RunStepped();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_TRUE(Enabled(kCmdLabelBranches));

    // A user location beyond the stored range is held to its end (5 ms); no undo entry.
    const size_t before = view->objects.Objects().size();
    const UndoEntry* undo = view->CurrentUndo();
    LabelBranches("1", "png/plot_label_branches_dialog.png");
    EXPECT_EQ(view->CurrentUndo(), undo);
    std::vector<const GraphicObject*> made;
    for (const GraphicObject& o : view->objects.Objects()) made.insert(made.begin(), &o);
    ASSERT_EQ(made.size(), before + 3);
    for (int k = 0; k < 3; ++k) {
        const GraphicObject& o = *made[before + k];
        EXPECT_NEAR(o.x1, 5e-3, 1e-12);
        EXPECT_NEAR(o.y1, StoredY(*view, k, o.x1), 1e-12);
        const char* cases[] = {"R1=1000", "R1=2000", "R1=3000"};
        EXPECT_EQ(o.text, cases[k]);
    }

    // Automatic: the X where the branches lie farthest apart, after the "Label Waveform"
    // undo entry. exp(-t / 3 ms) - exp(-t / 1 ms) peaks at t = 1.5 ln 3 ms.
    LabelBranches("");
    ASSERT_NE(view->CurrentUndo(), nullptr);
    EXPECT_EQ(view->CurrentUndo()->label, "Label Waveform");
    const GraphicObject& newest = view->objects.Objects().front();
    EXPECT_EQ(view->objects.Objects().size(), before + 6);
    double best = -1, bestX = 0;
    const StoreCurve& sc = view->data.storeCurves[0];
    for (int i = sc.runFirst[0]; i <= sc.runLast[0]; ++i) {
        const double xi = view->data.X(0, i);
        const double spread = StoredY(*view, 0, xi) - StoredY(*view, 2, xi);
        if (spread >= best) best = spread, bestX = xi;
    }
    EXPECT_NEAR(newest.x1, bestX, 1e-12);
    EXPECT_NEAR(bestX, 1.5e-3 * std::log(3.0), 0.05e-3);
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_branch_labels.png"));
}

TEST_F(LabelRoad, LabelBranchesNeedsSeveralRuns) {
    ASSERT_TRUE(OpenDeck("single.cir", kDeck));
    ASSERT_TRUE(StartCircuitAnalysis(0));
    CAPDraw* view = Run();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(Enabled(kCmdLabelBranches));
    EXPECT_TRUE(Enabled(kCmdLabelDataPoints));
}

}  // namespace point_labels
