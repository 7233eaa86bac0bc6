// The Save Curves page as a user reaches it: a deck run from the main frame, F10 on the
// plot, the page's Save. The file reads back through the user-source reader to the
// stored points: a transient curve and, in AC, the complex values of a curve. Delete
// removes the chosen waveform from the file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

#include "analysis/user_source_file.h"
#include "app/circuit_analysis.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "plots/plot_properties.h"
#include "plots/plot_view.h"
#include "plots/save_curves_page.h"
#include "text_circuit_frame.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"

using namespace ob7;

namespace save_curves {

using platform::automation::ClickItem;
using platform::automation::QueueModalScript;

constexpr const char* kTranDeck =
    "save road\r\nV1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\r\nR1 IN OUT 1K\r\nC1 OUT 0 1N\r\n"
    ".TRAN 10N 8U 0 20N\r\n.PLOT TRAN V(IN) V(OUT)\r\n.END\r\n";
constexpr const char* kAcDeck =
    "save ac\r\nV1 IN 0 AC 1\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n.AC DEC 10 10 100K\r\n.PLOT AC V(OUT)\r\n.END\r\n";

struct SaveCurvesRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7saveroad", platform::Rect{0, 0, 1000, 700});
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    CAPDraw* Run(const char* name, const char* deck, int command) {
        if (!OpenDeck(name, deck) || !frame.ExecuteCommand(command) || !ActiveAnalysisWindow()) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        return ActiveAnalysisView();
    }
    // F10, the Save Curves page; the script works on it and the sheet closes with OK.
    void OnSaveCurvesPage(CAPDraw& view, std::function<void(CG2DWaveformPage&, CG2DPropSheet&)> script) {
        QueueModalScript([script](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CG2DPropSheet&>(d);
            EXPECT_NE(sheet.waveformPage, nullptr);
            if (sheet.waveformPage) {
                for (int p = 0; p < sheet.PageCount(); ++p)
                    if (sheet.Page(p) == sheet.waveformPage.get()) sheet.SetActivePage(p);
                script(*sheet.waveformPage, sheet);
            }
            ClickItem(sheet, 1);
            return 1;
        });
        ASSERT_TRUE(view.ExecuteCommand(kCmdProperties));
    }
};

TEST_F(SaveCurvesRoad, ATransientCurveReadsBackThroughTheUserSourceReader) {
    CAPDraw* view = Run("save.cir", kTranDeck, 17600);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    const std::string file = (folder / "save.USR").string();
    OnSaveCurvesPage(*view, [&](CG2DWaveformPage& page, CG2DPropSheet& sheet) {
        // The file proposed is the circuit's name with "USR"; the name "Y vs X".
        EXPECT_EQ(page.ItemText(kSaveCurveFile), file);
        page.SetCurSel(kSaveCurveList, 1);
        page.OnControlNotify(kSaveCurveList, platform::Notify::SelChange);
        EXPECT_EQ(page.ItemText(kSaveCurveName), "V(OUT)");
        EXPECT_EQ(page.ItemText(kSaveCurveNewName), "V(OUT) vs T");
        EXPECT_TRUE(sheet.Grab().SavePng("png/save_curves_page.png"));
        ClickItem(page, kSaveCurveSave);
        page.SetItemText(kSaveCurveNewName, "  charge  ");  // blanks around the name go
        ClickItem(page, kSaveCurveSave);
    });
    ASSERT_TRUE(reports.texts.empty()) << First();
    UserWaveform w;
    ASSERT_EQ(LoadUserSourceWaveform(file, "charge", "T", UserWaveformUse::Source, w), 0);
    const int out = 1, points = view->data.PointCount(out) + 1;
    ASSERT_EQ(w.PointCount(), points);
    for (int i = 0; i < points; ++i) {
        ASSERT_NEAR(w.mainX[i], view->data.X(out, i), 1e-9 * 8e-6) << i;
        ASSERT_NEAR(w.yRe[i], view->data.Y(out, i), 1e-9 * 5) << i;
    }
    ASSERT_EQ(LoadUserSourceWaveform(file, "V(OUT) vs T", "T", UserWaveformUse::Source, w), 0);

    // Delete: the list names both, the first chosen goes, the other stays.
    OnSaveCurvesPage(*view, [&](CG2DWaveformPage& page, CG2DPropSheet&) {
        QueueModalScript([](platform::Dialog& d) {
            EXPECT_EQ(d.ItemCount(kIdChoiceList), 2);
            EXPECT_EQ(d.ItemString(kIdChoiceList, 1), "charge");
            EXPECT_EQ(d.Text(), "Delete Waveform");
            ClickItem(d, 1);
            return 1;
        });
        ClickItem(page, kSaveCurveDelete);
    });
    EXPECT_NE(LoadUserSourceWaveform(file, "V(OUT) vs T", "T", UserWaveformUse::Source, w), 0);
    reports.texts.clear();
    EXPECT_EQ(LoadUserSourceWaveform(file, "charge", "T", UserWaveformUse::Source, w), 0);
}

TEST_F(SaveCurvesRoad, AnAcCurveKeepsItsComplexValues) {
    CAPDraw* view = Run("saveac.cir", kAcDeck, 17601);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    const std::string file = (folder / "saveac.USR").string();
    EXPECT_EQ(view->data.store.GetPointValue(0, 0), 10) << view->data.X(0, 0);
    OnSaveCurvesPage(*view, [&](CG2DWaveformPage& page, CG2DPropSheet&) { ClickItem(page, kSaveCurveSave); });
    UserWaveform w;
    ASSERT_EQ(LoadUserSourceWaveform(file, "V(OUT) vs F", "F", UserWaveformUse::Curve, w), 0) << First();
    ASSERT_TRUE(w.complex);
    ASSERT_EQ(w.PointCount(), 41);
    // V(OUT) = 1 / (1 + j f / fc) at the frequencies ten a decade from 10 Hz.
    const double fc = 1 / (2 * 3.14159265358979 * 1e3 * 1e-6);
    for (int i = 0; i < 41; ++i) {
        const double f = 10 * std::pow(10.0, i / 10.0);
        const std::complex<double> h = 1.0 / std::complex<double>(1, f / fc);
        ASSERT_NEAR(w.mainX[i], f, f * 1e-9) << i;
        ASSERT_NEAR(w.yRe[i], h.real(), 1e-8) << i;
        ASSERT_NEAR(w.yIm[i], h.imag(), 1e-8) << i;
    }
}

}  // namespace save_curves
