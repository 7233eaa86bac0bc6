// The characteristic plot of a part, as the user reaches it: a double click opens the
// attribute dialog, Plot opens the plot window beside it, which simulates the part's test
// circuit. Its curves are compared with the same test circuit run through ngspice 39
// (the decks and numbers below); a parameter edited in the dialog changes the plot.
#include <gtest/gtest.h>

#include "platform/desktop.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "app/characteristic_plot.h"
#include "libraries/attribute_ids.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "platform/image.h"
#include "plots/plot_colour_page.h"
#include "plots/plot_properties.h"
#include "schematic/characteristic_circuits.h"
#include "schematic/object_bounds.h"
#include "schematic_drawing.h"
#include "schematic_editor.h"
#include "png_path.h"

using namespace ob7;
namespace fs = std::filesystem;
namespace automation = platform::automation;

namespace characteristic_plot {

constexpr int kIdPlot = 3022, kIdPlotType = 3021;

// The points of the plot's first curve, one list per run (a run starts where X goes back).
using Points = std::vector<std::pair<double, double>>;
std::vector<Points> Runs(CAPDraw& view) {
    std::vector<Points> runs;
    if (view.data.CurveCount() == 0) return runs;
    // The view's store counts its points from 1.
    for (int i = 1; i <= view.data.PointCount(0); ++i) {
        const double x = view.data.X(0, i), y = view.data.Y(0, i);
        if (runs.empty() || (!runs.back().empty() && std::fabs(x) < std::fabs(runs.back().back().first) - 1e-12))
            runs.emplace_back();
        runs.back().emplace_back(x, y);
    }
    return runs;
}

// The points of the plot's curve k (one run).
Points Curve(CAPDraw& view, int k) {
    Points points;
    if (view.data.CurveCount() <= k) return points;
    for (int i = 1; i <= view.data.PointCount(k); ++i) points.emplace_back(view.data.X(k, i), view.data.Y(k, i));
    return points;
}

// Y at the X of a run, linearly between its points (the end points within rounding);
// NaN outside.
double YAt(const Points& run, double x) {
    for (const auto& [px, py] : run)
        if (std::fabs(px - x) <= 1e-9 * std::max(1.0, std::fabs(x))) return py;
    for (size_t i = 1; i < run.size(); ++i) {
        const auto [x0, y0] = run[i - 1];
        const auto [x1, y1] = run[i];
        if ((x - x0) * (x - x1) <= 0 && x0 != x1) return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    return std::nan("");
}

class CharacteristicPlotRoad : public SchematicEditor {
protected:
    void SetUp() override {
        SchematicEditor::SetUp();
        fs::copy(fs::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples", fs::copy_options::recursive);
    }
    void OpenSample(const std::string& name) {
        CMDIFrame* window = OpenWithFileOpen(folder / "samples" / (name + ".cir"));
        ASSERT_NE(window, nullptr);
        view = dynamic_cast<CCirDraw*>(window->draw);
        ASSERT_NE(view, nullptr);
        SelectMode();
    }
    // Double-clicks the middle of the named part; the script answers its dialog.
    bool OnPart(const char* name, std::function<int(CAttributeDlg&)> script) {
        const CircuitObject* part = Part(name);
        if (!part) return false;
        const Rect32 b = ObjectBounds(*part);
        bool opened = false;
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto* dialog = dynamic_cast<CAttributeDlg*>(&d);
            opened = dialog != nullptr;
            return dialog ? script(*dialog) : 2;
        });
        DoubleClick((b.left + b.right) / 16, (b.top + b.bottom) / 16);
        if (!opened) automation::ClearAnswers();
        return opened;
    }
    // Edits a sample before it is opened: replaces a text of the file and puts a line in
    // front of its text area.
    void EditSample(const std::string& name, const std::string& from, const std::string& to,
                    const std::string& textLine) {
        const fs::path path = folder / "samples" / (name + ".cir");
        std::ifstream in(path, std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = file.find(from);
        ASSERT_NE(at, std::string::npos);
        file.replace(at, from.size(), to);
        const size_t area = file.find("[Text Area]");
        const size_t len = file.find("Len=", area);
        ASSERT_NE(len, std::string::npos);
        const size_t eol = file.find('\n', len);
        const long count = std::stol(file.substr(len + 4, eol - len - 4)) + static_cast<long>(textLine.size() + 2);
        file.replace(len, eol - len, "Len=" + std::to_string(count) + "\r");
        file.insert(file.find('\n', len) + 1, textLine + "\r\n");
        std::ofstream(path, std::ios::binary) << file;
    }
    // A circuit of one part of the component (its PART and the attributes given) with the
    // text area given, saved and opened with File/Open.
    void OpenOnePart(const char* component, const char* name, const std::vector<std::pair<int, std::string>>& attrs,
                     const std::string& text) {
        view = SaveAndOpen(std::string(name) + ".cir", [&](CircuitDocument& doc) {
            ComponentDef* def = FindComponentByName(component, nullptr, false);
            ASSERT_NE(def, nullptr) << component;
            CircuitObject& part = doc.AddPart(def, 30, 30);
            part.SetAttr(ATTR_PART, name);
            for (const auto& [id, value] : attrs) part.SetAttr(id, value);
            doc.text = text;
        });
        ASSERT_NE(view, nullptr);
        SelectMode();
    }
    // Clicks Plot; the plot window's view.
    static CCharPlotDlg* Plot(CAttributeDlg& d) {
        EXPECT_TRUE(d.IsItemEnabled(kIdPlot));
        automation::ClickItem(d, kIdPlot);
        return dynamic_cast<CCharPlotDlg*>(d.Plot());
    }
    // The grid's edit of the parameter, after scrolling it into view; 0 when none.
    static int ParamEdit(CAttributeDlg& d, const std::string& name) {
        ModelParameterPanel& g = d.Grid();
        for (int pos = 0;; ++pos) {
            for (int j = 0; j < ModelParameterPanel::kCells; ++j)
                if (g.IsItemVisible(ModelParameterPanel::kFirstLabel + j) &&
                    g.ItemText(ModelParameterPanel::kFirstLabel + j) == name)
                    return ModelParameterPanel::kFirstEdit + j;
            if (!g.IsItemVisible(ModelParameterPanel::kScrollBar) || pos > 200) return 0;
            g.SetPos(ModelParameterPanel::kScrollBar, pos + 1);
            g.OnControlNotify(ModelParameterPanel::kScrollBar, platform::Notify::Changed);
        }
    }
    // Types a parameter's value and leaves its box.
    static void EditParam(CAttributeDlg& d, const std::string& name, const std::string& text) {
        const int edit = ParamEdit(d, name);
        ASSERT_NE(edit, 0) << name;
        d.Grid().SetItemText(edit, "");
        automation::SendTextToItem(d.Grid(), edit, text);
        d.Grid().OnControlNotify(edit, platform::Notify::KillFocus);
    }
    // The attribute dialog and its plot side by side in one picture.
    static void SavePair(CAttributeDlg& d, CCharPlotDlg& plot, const std::string& name) {
        platform::Image left = d.Grab(), right = plot.Grab();
        platform::Image both(left.Width() + right.Width(), std::max(left.Height(), right.Height()));
        for (int y = 0; y < left.Height(); ++y)
            for (int x = 0; x < left.Width(); ++x) both.SetPixel(x, y, left.Pixel(x, y));
        for (int y = 0; y < right.Height(); ++y)
            for (int x = 0; x < right.Width(); ++x) both.SetPixel(left.Width() + x, y, right.Pixel(x, y));
        EXPECT_TRUE(both.SavePng(PngPath(name)));
    }
};

// D1 of the rectifier (DR: IS=1e-14 N=1.5 RS=2): its forward curve against ngspice's
// "V1 a 0; D1 a 0 DR; .dc V1 0.4 2 0.01", and a larger RS lowers the current at 2 V.
TEST_F(CharacteristicPlotRoad, DiodeForwardCurveAgreesWithNgspiceAndFollowsAnEdit) {
    OpenSample("diode_rectifier");
    ASSERT_TRUE(OnPart("D1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemCount(kIdPlotType), 1);
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "If vs. Vf");
        CCharPlotDlg* plot = Plot(d);
        EXPECT_NE(plot, nullptr);
        if (!plot) return 2;
        EXPECT_TRUE(plot->IsVisible());
        // The plot opens beside the dialog, leaving its OK and Cancel in sight (window
        // frames may overlap by their borders).
        const platform::Rect dialogRect = d.WindowRect(), plotRect = plot->WindowRect();
        constexpr int kFrame = 8;
        EXPECT_TRUE(plotRect.left >= dialogRect.right - kFrame || plotRect.right <= dialogRect.left + kFrame)
            << plotRect.left << ".." << plotRect.right << " over " << dialogRect.left << ".." << dialogRect.right;
        // Inside the screen's work area, its frame and all.
        const platform::Rect work = platform::desktop::WorkArea(), outer = plot->ScreenRect();
        EXPECT_TRUE(outer.left >= work.left && outer.top >= work.top && outer.right <= work.right &&
                    outer.bottom <= work.bottom)
            << outer.left << "," << outer.top << ".." << outer.right << "," << outer.bottom;
        std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty()) return 2;
        // ngspice 39: I(D1) at V = 0.6, 0.8, 1.0, 1.4, 2.0.
        const std::pair<double, double> ngspice[] = {
            {0.6, 5.20418e-08}, {0.8, 9.01425e-06}, {1.0, 1.45025e-03}, {1.4, 1.16384e-01}, {2.0, 3.92788e-01}};
        for (const auto& [v, i] : ngspice) EXPECT_NEAR(YAt(runs[0], v), i, 1e-3 * i) << v;
        SavePair(d, *plot, "characteristic_plot_diode.png");
        // RS 2 -> 4: the current at 2 V falls (ngspice: 0.2028 A).
        EditParam(d, "RS", "4");
        runs = Runs(plot->view);
        EXPECT_FALSE(runs.empty());
        if (!runs.empty()) { EXPECT_NEAR(YAt(runs[0], 2.0), 0.202805, 1e-3 * 0.202805); }
        // "New" names a model no model of the type bears; "Syntax..." has the diode's topic.
        EXPECT_TRUE(d.IsItemEnabled(1226));
        automation::ClickItem(d, 1226);
        EXPECT_EQ(d.ItemText(kIdAttrValue), "NewModel1");
        EXPECT_TRUE(d.IsItemEnabled(3030));
        // Cancel leaves the circuit as it was; the plot goes with the dialog.
        return 2;
    }));
    EXPECT_EQ(Shell.analysisKind, -1);
}

// MN1 of the inverters (NM: LEVEL=1 VTO=0.7 KP=110u LAMBDA=0.02) as its output curves
// against ngspice's "VDD d 0; VGG g 0; M1 d g 0 0 NM; .dc VDD 0 20 1" at VGG 2 and 4.
TEST_F(CharacteristicPlotRoad, MosfetOutputCurvesAgreeWithNgspice) {
    OpenSample("cmos_inverters");
    ASSERT_TRUE(OnPart("MN1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Vds vs. Id");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> runs = Runs(plot->view);
        // VGG 0, 1, ... 8.
        EXPECT_EQ(runs.size(), 9u);
        if (runs.size() < 5) return 2;
        const double ngspice[2][4] = {{8.97600e-05, 1.02245e-04, 1.11540e-04, 1.30130e-04},
                                      {3.14160e-04, 6.58845e-04, 7.18740e-04, 8.38530e-04}};
        const double vds[4] = {1, 5, 10, 20};
        for (int g = 0; g < 2; ++g)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(YAt(runs[g == 0 ? 2 : 4], vds[k]), ngspice[g][k], 1e-3 * ngspice[g][k]) << g << " " << vds[k];
        SavePair(d, *plot, "characteristic_plot_mosfet.png");
        return 2;
    }));
}

// Q1 of the amplifier (QN: IS=1e-14 BF=200 VAF=100 RB=10): "Ic vs. Vce" against ngspice's
// "VCC c 0; IB 0 b; Q1 c b 0 QN; .dc VCC 0 5 0.05" at IB 0.5 mA and 2 mA; every other
// plot type of a transistor draws a curve.
TEST_F(CharacteristicPlotRoad, BipolarOutputCurvesAgreeWithNgspice) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(OnPart("Q1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemCount(kIdPlotType), 4);
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 11u);  // IB 0, 0.5m, ... 5m
        if (runs.size() < 5) return 2;
        const double ngspice[2][4] = {{1.83512e-02, 9.97257e-02, 1.01226e-01, 1.04226e-01},
                                      {7.33775e-02, 3.98759e-01, 4.04760e-01, 4.16760e-01}};
        const double vce[4] = {0.1, 0.5, 2, 5};
        for (int b = 0; b < 2; ++b)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(YAt(runs[b == 0 ? 1 : 4], vce[k]), ngspice[b][k], 2e-3 * ngspice[b][k]) << b << " " << vce[k];
        SavePair(d, *plot, "characteristic_plot_bjt.png");
        // The other plot types, against ngspice: "DC Current Gain" (V1 C 0 5; I1 0 B; .dc
        // I1): IC/IB at IC = 1.04345 mA and 10.4285 mA; "Vce Saturation Voltage" (IC into
        // the collector, F1 0 B VIC 0.1 drives the base at a tenth of it): Vce at 10 mA and
        // 100 mA; "Beta vs. Frequency" draws its curve.
        const struct {
            int type;
            double x, y;
        } others[] = {{1, 1.04345e-3, 1.04345e-3 / 5e-6}, {1, 1.04285e-2, 1.04285e-2 / 5e-5},
                      {2, 1e-2, 6.576306e-02}, {2, 1e-1, 6.577810e-02}};
        for (int type = 1; type < 4; ++type) {
            d.SetCurSel(kIdPlotType, type);
            d.OnControlNotify(kIdPlotType, platform::Notify::SelChange);
            const std::vector<Points> curve = Runs(plot->view);
            EXPECT_EQ(curve.size(), 1u) << type;
            if (curve.empty()) continue;
            EXPECT_GT(curve[0].size(), 20u) << type;
            for (const auto& o : others)
                if (o.type == type) { EXPECT_NEAR(YAt(curve[0], o.x), o.y, 3e-3 * o.y) << type << " " << o.x; }
            if (type == 3) SavePair(d, *plot, "characteristic_plot_bjt_beta.png");
        }
        EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
        return 2;
    }));
}

// V1 of the amplifier, "SIN(0 10m 1k) AC 1": its waveform over two periods, the closed
// form 10m sin(2 pi 1k t); a waveform field edited in the dialog redraws it.
TEST_F(CharacteristicPlotRoad, SourceWaveformIsItsClosedForm) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(OnPart("V1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Voltage vs. Time");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty()) return 2;
        EXPECT_NEAR(runs[0].back().first, 2e-3, 1e-12);
        for (double t : {0.1e-3, 0.25e-3, 0.6e-3, 1.3e-3, 1.75e-3})
            EXPECT_NEAR(YAt(runs[0], t), 10e-3 * std::sin(2 * M_PI * 1e3 * t), 2e-4) << t;
        SavePair(d, *plot, "characteristic_plot_source.png");
        // The amplitude field (VA) to 20m: the curve doubles.
        d.SetItemText(3049, "20m");
        d.OnControlNotify(3049, platform::Notify::Changed);
        d.OnControlNotify(3049, platform::Notify::KillFocus);
        runs = Runs(plot->view);
        if (!runs.empty()) { EXPECT_NEAR(YAt(runs[0], 0.25e-3), 20e-3, 4e-4); }
        return 2;
    }));
}

// F9 in the plot opens the quick limits of its analysis: the diode's DC sweep shows three
// fields; a range typed there and Plot reruns over it (the curve still ngspice's), Default
// goes back to the plot's own range, and Close drops what was typed since.
TEST_F(CharacteristicPlotRoad, QuickLimitsRerunOverTypedRangesAndDefault) {
    OpenSample("diode_rectifier");
    ASSERT_TRUE(OnPart("D1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        auto lastX = [&] {
            const std::vector<Points> runs = Runs(plot->view);
            return runs.empty() || runs[0].empty() ? std::nan("") : runs[0].back().first;
        };
        EXPECT_NEAR(lastX(), 2.0, 1e-9);
        bool shown = false;
        automation::QueueModalScript([&](platform::Dialog& q) {
            shown = true;
            EXPECT_EQ(q.Template().id, 3202);
            EXPECT_EQ(q.Template().caption, "DC Analysis Limits");
            EXPECT_TRUE(q.HasItem(17133));
            EXPECT_FALSE(q.HasItem(17134));
            EXPECT_EQ(q.ItemText(17131), "2,.4,.01");
            EXPECT_EQ(q.ItemText(17132), "27");
            EXPECT_TRUE(q.IsItemEnabled(1071));
            q.SetItemText(17131, "");
            automation::SendTextToItem(q, 17131, "1,.4,.01");
            automation::ClickItem(q, 1071);
            EXPECT_NEAR(lastX(), 1.0, 1e-9);
            const std::vector<Points> runs = Runs(plot->view);
            if (!runs.empty()) { EXPECT_NEAR(YAt(runs[0], 0.8), 9.01425e-06, 1e-3 * 9.01425e-06); }
            EXPECT_EQ(q.ItemText(17131), "1,.4,.01");
            EXPECT_TRUE(q.Grab().SavePng(PngPath("quick_limits_dc.png")));
            automation::ClickItem(q, 1073);
            EXPECT_EQ(q.ItemText(17131), "2,.4,.01");
            EXPECT_NEAR(lastX(), 2.0, 1e-9);
            q.SetItemText(17131, "");
            automation::SendTextToItem(q, 17131, "1.5,.4,.01");
            automation::ClickItem(q, 8);
            return 8;
        });
        automation::SendKey(plot->view, platform::key::F(9));
        EXPECT_TRUE(shown);
        EXPECT_NEAR(lastX(), 2.0, 1e-9);
        // Without the dialog an edit reruns from the plot's own limits.
        automation::QueueModalScript([&](platform::Dialog& q) {
            q.SetItemText(17131, "");
            automation::SendTextToItem(q, 17131, "1.2,.4,.01");
            automation::ClickItem(q, 1071);
            return 8;
        });
        automation::SendKey(plot->view, platform::key::F(9));
        EXPECT_NEAR(lastX(), 1.2, 1e-9);
        EditParam(d, "RS", "4");
        EXPECT_NEAR(lastX(), 2.0, 1e-9);
        return 2;
    }));
}

// A curve's colour given in Properties (the plot's right-button menu) stays with the curve
// through the runs that follow an edit, and goes to the first curve of the next part's plot.
TEST_F(CharacteristicPlotRoad, CurveLooksGivenInPropertiesStayThroughRuns) {
    OpenSample("diode_rectifier");
    int colour = -1;
    ASSERT_TRUE(OnPart("D1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        colour = plot->view.data.curves[0].style.lineColour == 5 ? 6 : 5;
        bool shown = false;
        automation::QueueModalScript([&](platform::Dialog& dialog) {
            auto* sheet = dynamic_cast<CG2DPropSheet*>(&dialog);
            shown = sheet != nullptr;
            if (!sheet) return 2;
            sheet->SetActivePage(2);
            CG2DColorPage& page = *sheet->colourPage;
            EXPECT_EQ(page.ItemString(kColObjects, page.FirstCurve()), "I(D1)");
            page.SetCurSel(kColObjects, page.FirstCurve());
            page.OnControlNotify(kColObjects, platform::Notify::SelChange);
            automation::ClickItem(page, kColSecondButtons + colour);
            automation::ClickItem(*sheet, 1);
            return 1;
        });
        automation::QueuePopupMenuAnswer(kCmdProperties);
        const platform::Point middle{plot->view.ClientRect().Width() / 2, plot->view.ClientRect().Height() / 2};
        automation::SendMouse(plot->view, platform::MouseAction::RightDown, middle, platform::kRightButton);
        automation::SendMouse(plot->view, platform::MouseAction::RightUp, middle, 0);
        EXPECT_TRUE(shown);
        bool enabled = false;
        for (const auto& item : automation::LastPopupMenu()) enabled |= item.id == kCmdProperties && item.enabled;
        EXPECT_TRUE(enabled);
        EXPECT_EQ(plot->view.data.curves[0].style.lineColour, colour);
        EditParam(d, "RS", "4");
        EXPECT_GT(plot->view.data.PointCount(0), 10);
        EXPECT_EQ(plot->view.data.curves[0].style.lineColour, colour);
        return 2;
    }));
    ASSERT_TRUE(OnPart("V1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (plot) { EXPECT_EQ(plot->view.data.curves[0].style.lineColour, colour); }
        return 2;
    }));
}

// Q1's collector current given as "Ic(Q1)*2" on the Plot page of Properties: the plot
// runs again with the doubled current, and the plot type keeps the expression: after
// "DC Current Gain" and back, "Ic vs. Vce" plots the doubled current again.
TEST_F(CharacteristicPlotRoad, YExpressionTypedInPropertiesStaysWithItsPlotType) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(OnPart("Q1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> before = Runs(plot->view);
        EXPECT_FALSE(before.empty());
        if (before.empty()) return 2;
        const double vce = 2.5, ic = YAt(before.back(), vce);
        EXPECT_GT(ic, 1e-3);
        bool shown = false;
        automation::QueueModalScript([&](platform::Dialog& dialog) {
            auto* sheet = dynamic_cast<CG2DPropSheet*>(&dialog);
            shown = sheet != nullptr;
            if (!sheet) return 2;
            CG2DPlotPage& page = *sheet->plotPage;
            EXPECT_TRUE(page.IsItemVisible(kPropYExpression));
            EXPECT_EQ(page.ItemText(kPropYExpression), "IC(Q1)");
            page.SetItemText(kPropYExpression, "");
            automation::SendTextToItem(page, kPropYExpression, "Ic(Q1)*2");
            page.OnControlNotify(kPropYExpression, platform::Notify::KillFocus);
            EXPECT_EQ(page.ItemString(kPropCurveList, 0), "Ic(Q1)*2");  // as typed until the run
            EXPECT_TRUE(sheet->Grab().SavePng(PngPath("characteristic_plot_y_expression.png")));
            automation::ClickItem(*sheet, 1);
            return 1;
        });
        automation::QueuePopupMenuAnswer(kCmdProperties);
        const platform::Point middle{plot->view.ClientRect().Width() / 2, plot->view.ClientRect().Height() / 2};
        automation::SendMouse(plot->view, platform::MouseAction::RightDown, middle, platform::kRightButton);
        automation::SendMouse(plot->view, platform::MouseAction::RightUp, middle, 0);
        EXPECT_TRUE(shown);
        const auto doubled = [&] {
            const std::vector<Points> runs = Runs(plot->view);
            EXPECT_EQ(runs.size(), before.size());
            EXPECT_EQ(plot->view.data.curves.at(0).caption, "IC(Q1)*2");
            if (!runs.empty()) {
                EXPECT_NEAR(YAt(runs.back(), vce), 2 * ic, 1e-9 + 1e-6 * ic);
            }
        };
        doubled();
        d.SetCurSel(kIdPlotType, 1);
        d.OnControlNotify(kIdPlotType, platform::Notify::SelChange);
        EXPECT_EQ(plot->view.data.curves.at(0).caption, "IC(Q1)/IB(Q1)");
        d.SetCurSel(kIdPlotType, 0);
        d.OnControlNotify(kIdPlotType, platform::Notify::SelChange);
        doubled();
        return 2;
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// The quick limits of an AC characteristic (a transistor's beta against frequency), from
// Limits of the plot's right-button menu, show four fields; a narrower frequency range typed there is the one plotted.
TEST_F(CharacteristicPlotRoad, QuickLimitsOfAnAcPlot) {
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(OnPart("Q1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        d.SetCurSel(kIdPlotType, 3);
        d.OnControlNotify(kIdPlotType, platform::Notify::SelChange);
        bool shown = false;
        automation::QueueModalScript([&](platform::Dialog& q) {
            shown = true;
            EXPECT_EQ(q.Template().id, 3201);
            EXPECT_TRUE(q.HasItem(17134));
            EXPECT_EQ(q.ItemText(17131), "1E9,1e3");
            EXPECT_EQ(q.ItemText(17134), "1");
            q.SetItemText(17131, "");
            automation::SendTextToItem(q, 17131, "1E6,1e3");
            automation::ClickItem(q, 1071);
            const std::vector<Points> runs = Runs(plot->view);
            EXPECT_FALSE(runs.empty());
            if (!runs.empty()) {
                double top = 0;
                for (const auto& p : runs[0]) top = std::max(top, p.first);
                EXPECT_NEAR(top, 1e6, 1);
            }
            EXPECT_TRUE(q.Grab().SavePng(PngPath("quick_limits_ac.png")));
            return 8;
        });
        // Limits from the plot's right-button menu.
        automation::QueuePopupMenuAnswer(kCmdAnalysisLimits);
        const platform::Point middle{plot->view.ClientRect().Width() / 2, plot->view.ClientRect().Height() / 2};
        automation::SendMouse(plot->view, platform::MouseAction::RightDown, middle, platform::kRightButton);
        automation::SendMouse(plot->view, platform::MouseAction::RightUp, middle, 0);
        EXPECT_TRUE(shown);
        bool listed = false;
        for (const auto& item : automation::LastPopupMenu()) listed |= item.id == kCmdAnalysisLimits;
        EXPECT_TRUE(listed);
        return 2;
    }));
}

// A model and a value named through ".DEFINE" symbols of the circuit plot with what the
// symbols stand for: D1's MODEL DMOD (".DEFINE DMOD DR") is DR's forward curve (ngspice's
// numbers of the test above), V1's "SIN(0 AMP 1k)" (".DEFINE AMP 20m") swings 20 mV. A
// parameter typed outside its limits, itself or through a symbol, is refused with 14070.
TEST_F(CharacteristicPlotRoad, DefinedSymbolsPlotWithWhatTheyStandFor) {
    EditSample("diode_rectifier", "ONV=20,-24,MODEL,DR", "ONV=20,-24,MODEL,DMOD",
               ".DEFINE DMOD DR\r\n.DEFINE NEGIS -1");
    OpenSample("diode_rectifier");
    ASSERT_TRUE(OnPart("D1", [&](CAttributeDlg& d) {
        const int rs = ParamEdit(d, "RS");
        EXPECT_NE(rs, 0);
        if (rs) { EXPECT_EQ(d.Grid().ItemText(rs), "2"); }
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 1u);
        if (!runs.empty()) {
            EXPECT_NEAR(YAt(runs[0], 1.0), 1.45025e-03, 1e-3 * 1.45025e-03);
            EXPECT_NEAR(YAt(runs[0], 2.0), 3.92788e-01, 1e-3 * 3.92788e-01);
        }
        EXPECT_TRUE(reports.texts.empty());
        for (const char* refused : {"-1", "{NEGIS}"}) {
            reports.texts.clear();
            // Pasted over the old value, then left.
            const int is = ParamEdit(d, "IS");
            d.Grid().SetItemText(is, refused);
            d.Grid().OnControlNotify(is, platform::Notify::KillFocus);
            EXPECT_EQ(reports.texts.size(), 1u) << refused;
            if (!reports.texts.empty()) { EXPECT_EQ(reports.texts[0].rfind("14070: ", 0), 0u) << reports.texts[0]; }
            EXPECT_EQ(d.Grid().ItemText(ParamEdit(d, "IS")), "1E-14") << refused;
        }
        const std::vector<Points> after = Runs(plot->view);
        if (!after.empty()) { EXPECT_NEAR(YAt(after[0], 2.0), 3.92788e-01, 1e-3 * 3.92788e-01); }
        return 2;
    }));
    EditSample("bjt_amplifier", "VALUE,SIN(0 10m 1k) AC 1", "VALUE,SIN(0 AMP 1k) AC 1", ".DEFINE AMP 20m");
    OpenSample("bjt_amplifier");
    ASSERT_TRUE(OnPart("V1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 1u);
        if (!runs.empty()) {
            EXPECT_NEAR(runs[0].back().first, 2e-3, 1e-12);
            EXPECT_NEAR(YAt(runs[0], 0.25e-3), 20e-3, 4e-4);
            EXPECT_NEAR(YAt(runs[0], 0.75e-3), -20e-3, 4e-4);
        }
        return 2;
    }));
}

// An opamp (OPGEN, level 2: three stages of gm = A^(1/3)/R into R = ROUTAC + ROUTDC, the
// first two with the poles GBW/A and GBW tan(PM)) as its open-loop Bode plot, against
// ngspice's deck of those stages ("G1 0 s1 in 0 gm; R1 s1 0 200; C1 s1 0 c1; ... .ac dec
// 10 0.1 1e9", VIN AC 1): the plot drives the plus input with the minus input grounded.
TEST_F(CharacteristicPlotRoad, OpampBodePlotAgreesWithNgspice) {
    OpenOnePart("Opamp", "X1", {{ATTR_MODEL, "OPGEN"}},
                ".MODEL OPGEN OPA (LEVEL=2 TYPE=1 A=200K GBW=1MEG SRP=500K SRN=500K VOFF=1M IBIAS=80N\r\n"
                "+ IOFF=20N ROUTAC=75 ROUTDC=125 CMRR=100K VCC=15 VEE=-15 VPS=13.5 VNS=-13.5)");
    ASSERT_TRUE(OnPart("X1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemCount(kIdPlotType), 1);
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Bode Plot");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const std::vector<Points> runs = Runs(plot->view);
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty()) return 2;
        const std::pair<double, double> ngspice[] = {
            {10, 99.0309}, {1e3, 59.99989}, {1e5, 19.98555}, {1e6, -1.24941}, {1e7, -35.3573}};
        for (const auto& [f, db] : ngspice) EXPECT_NEAR(YAt(runs[0], f), db, 0.05) << f;
        SavePair(d, *plot, "characteristic_plot_opamp.png");
        // Ten times the gain: +20 dB, less what the first pole takes at 1 Hz as it moves
        // from 5 Hz down to 0.5 Hz (GBW/A).
        EditParam(d, "A", "2MEG");
        const std::vector<Points> after = Runs(plot->view);
        if (!after.empty()) {
            EXPECT_NEAR(YAt(after[0], 1) - YAt(runs[0], 1),
                        20 - 10 * std::log10(1 + 2.0 * 2.0) + 10 * std::log10(1 + 0.2 * 0.2), 0.02);
        }
        return 2;
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// A Laplace source 1/(1+s/6.2832e6) (a 1 MHz pole) between a pulse input and its output:
// "Bode" against ngspice's same pole as an RC ("E1 x 0 in 0 1; R1 x out 1; C1 out 0
// 159.15n"), both its gain and its phase; "Step Response" the closed form of that pole
// to the input's step at 100 ns.
TEST_F(CharacteristicPlotRoad, LaplaceSourceBodeAndStepResponse) {
    OpenOnePart("LFVofV", "E1", {{ATTR_LAPLACE, "1/(1+s/6.2832e6)"}}, "");
    ASSERT_TRUE(OnPart("E1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemCount(kIdPlotType), 2);
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Bode");
        EXPECT_EQ(d.ItemString(kIdPlotType, 1), "Step Response");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const Points gain = Curve(plot->view, 0), phase = Curve(plot->view, 1);
        EXPECT_GT(gain.size(), 300u);
        const struct {
            double f, db, radians;
        } ngspice[] = {{1e5, -4.32135e-02, -9.96684e-02}, {1e6, -3.01029, -7.85397e-01}, {1e7, -20.0432, -1.47113}};
        for (const auto& n : ngspice) {
            EXPECT_NEAR(YAt(gain, n.f), n.db, 0.05) << n.f;
            EXPECT_NEAR(YAt(phase, n.f), n.radians * 180 / M_PI, 0.3) << n.f;
        }
        SavePair(d, *plot, "characteristic_plot_laplace.png");
        d.SetCurSel(kIdPlotType, 1);
        d.OnControlNotify(kIdPlotType, platform::Notify::SelChange);
        const Points input = Curve(plot->view, 0), output = Curve(plot->view, 1);
        EXPECT_NEAR(YAt(input, 300e-9), 1, 1e-6);
        const double tau = 1 / 6.2832e6;
        for (double t : {150e-9, 300e-9, 450e-9})
            EXPECT_NEAR(YAt(output, t), 1 - std::exp(-(t - 100e-9) / tau), 0.02) << t;
        // The window grabbed at once shows what it shows once its paint has come.
        const platform::Image atOnce = plot->Grab();
        plot->view.Invalidate();
        platform::Application::PumpMessages();
        EXPECT_TRUE(atOnce == plot->Grab());
        SavePair(d, *plot, "characteristic_plot_laplace_step.png");
        return 2;
    }));
}

// The current-output kind of the same pole (LFIofV, renamed OUT in the test circuit,
// driving 1 ohm): its current has the gain of the voltage kind (ngspice's numbers above).
TEST_F(CharacteristicPlotRoad, LaplaceCurrentSourceBode) {
    OpenOnePart("LFIofV", "G1", {{ATTR_LAPLACE, "1/(1+s/6.2832e6)"}}, "");
    ASSERT_TRUE(OnPart("G1", [&](CAttributeDlg& d) {
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const Points gain = Curve(plot->view, 0);
        EXPECT_GT(gain.size(), 300u);
        EXPECT_NEAR(YAt(gain, 1e5), -4.32135e-02, 0.05);
        EXPECT_NEAR(YAt(gain, 1e6), -3.01029, 0.05);
        EXPECT_NEAR(YAt(gain, 1e7), -20.0432, 0.05);
        return 2;
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// A user source plays its waveform from its file over 3 us: the file's points, and
// straight lines between them.
TEST_F(CharacteristicPlotRoad, UserSourcePlaysItsFile) {
    const std::string file = (folder / "wave.usr").string();
    std::ofstream(file) << "[Main]\nFileType=USR\nVersion=2.00\nProgram=Ombrelic\n\n[Menu]\n"
                           "WaveformMenu=tri vs T\n\n[Waveform]\nLabel=tri vs T\nMainX=T\nLabelX=T\nLabelY=tri\n"
                           "Format=SimpleNoX\nData Point Count=4\n0,0\n1E-06,2\n2E-06,-1\n3E-06,0\n";
    OpenOnePart("User Source", "U1", {{ATTR_FILE, file}, {ATTR_EXPRESSION, "tri vs T"}}, "");
    ASSERT_TRUE(OnPart("U1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Voltage vs. Time");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const Points wave = Curve(plot->view, 0);
        EXPECT_GT(wave.size(), 20u);
        if (!wave.empty()) { EXPECT_NEAR(wave.back().first, 3e-6, 1e-12); }
        const std::pair<double, double> expected[] = {{0.5e-6, 1}, {1e-6, 2}, {1.5e-6, 0.5}, {2.5e-6, -0.5}};
        for (const auto& [t, v] : expected) EXPECT_NEAR(YAt(wave, t), v, 0.01) << t;
        return 2;
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// The plot types of function sources, magnetic cores and digital stimuli: an NFV's
// expression over the circuit's time range; a core's B-H loop; a four-pin stimulus as
// four digital curves.
TEST_F(CharacteristicPlotRoad, FunctionSourceCoreAndStimulusPlots) {
    OpenOnePart("NFV", "E1", {{ATTR_VALUE, "2*sin(2*pi*1meg*t)"}}, "");
    ASSERT_TRUE(OnPart("E1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "Plot");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const Points wave = Curve(plot->view, 0);
        EXPECT_GT(wave.size(), 20u);
        for (double t : {0.1e-6, 0.25e-6, 0.6e-6})
            EXPECT_NEAR(YAt(wave, t), 2 * std::sin(2 * M_PI * 1e6 * t), 0.02) << t;
        SavePair(d, *plot, "characteristic_plot_nfv.png");
        return 2;
    }));
    OpenOnePart("K", "K1", {{ATTR_INDUCTORS, "LA LB"}, {ATTR_COUPLING, "1"}, {ATTR_MODEL, "K528"}},
                ".MODEL K528 CORE (AREA=1.17 PATH=8.49 MS=1.3E6 A=1000 C=.05 K=500)");
    ASSERT_TRUE(OnPart("K1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "BH");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        const Points loop = Curve(plot->view, 0);
        EXPECT_GT(loop.size(), 20u);
        double bMax = 0, hMax = 0;
        for (const auto& [h, b] : loop) bMax = std::max(bMax, std::fabs(b)), hMax = std::max(hMax, std::fabs(h));
        EXPECT_GT(bMax, 0);
        EXPECT_GT(hMax, 0);
        SavePair(d, *plot, "characteristic_plot_core.png");
        return 2;
    }));
    OpenOnePart("Stim4", "U1",
                {{ATTR_FORMAT, "1111"}, {ATTR_COMMAND, "0ns 0000 1us 0101 2us 1010 3us 1111"}, {ATTR_IO_MODEL, "IO_STD"}},
                ".MODEL IO_STD UIO (DRVH=96 DRVL=104)");
    ASSERT_TRUE(OnPart("U1", [&](CAttributeDlg& d) {
        EXPECT_EQ(d.ItemString(kIdPlotType, 0), "State vs. Time");
        CCharPlotDlg* plot = Plot(d);
        if (!plot) return 2;
        EXPECT_EQ(plot->view.data.CurveCount(), 4);
        for (int k = 0; k < plot->view.data.CurveCount(); ++k) EXPECT_GT(plot->view.data.PointCount(k), 1) << k;
        SavePair(d, *plot, "characteristic_plot_stim.png");
        return 2;
    }));
    EXPECT_TRUE(reports.texts.empty()) << reports.texts.front();
}

// The time a source's waveform is shown over, from its value.
// Where the plot first opens, for a 400-pixel high dialog in a 1600 x 1000 work area.
TEST(CharacteristicPlotPlace, BesideTheDialogOnTheRoomierSideNeverOverItUnlessCramped) {
    using platform::Rect;
    const Rect work{0, 0, 1600, 1000};
    const struct { Rect dialog, plot; } cases[] = {
        {{100, 50, 700, 450}, {700, 50, 1100, 450}},    // room on the right: square, touching it
        {{900, 50, 1500, 450}, {0, 50, 400, 450}},      // room on the left: at the work area's edge
        {{250, 50, 1300, 450}, {1300, 50, 1600, 450}},  // 300 of 400 on the right: narrower, not over it
        {{200, 50, 1450, 450}, {0, 50, 200, 450}},      // 200 on the left, 150 on the right: narrower
        {{50, 50, 1500, 450}, {1200, 50, 1600, 450}},   // 100 at most: square at the right end
    };
    for (const auto& c : cases) {
        const Rect got = PlotPlaceBeside(work, c.dialog);
        EXPECT_EQ(got.left, c.plot.left) << c.dialog.left;
        EXPECT_EQ(got.top, c.plot.top) << c.dialog.left;
        EXPECT_EQ(got.right, c.plot.right) << c.dialog.left;
        EXPECT_EQ(got.bottom, c.plot.bottom) << c.dialog.left;
    }
}

TEST(CharacteristicCircuits, SourceTimeRanges) {
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("DC 5"), 100);
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("PULSE 0 5 1u 1u 1u 10u 20u"), 40e-6);
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("SIN 0 1 1k"), 2e-3);
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("EXP 0 1 1u 2u 10u 3u"), 1e-6 + 10e-6 + 5 * (2e-6 + 3e-6));
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("PWL 0,0 1m,1 3m,0"), 3e-3);
    EXPECT_DOUBLE_EQ(SourcePlotTimeRange("SIN 0 1 0"), 1e-6);
}

}  // namespace characteristic_plot
