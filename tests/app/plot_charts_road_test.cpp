// Polar and Smith charts as a user makes them: an AC deck run from the main frame, the
// plot window's Properties sheet turning the curves' Plot Type into a chart, a second
// run that keeps it. The points land where the closed forms put them: the reflection
// coefficient (Z - 50) / (Z + 50) of known loads on the Smith chart, the low-pass
// response 1 / (1 + j f / fc) on the polar chart.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>

#include "app/circuit_analysis.h"
#include "app/main_frame.h"
#include "foundation/numbers.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "plots/analysis_window.h"
#include "plots/axis_transform.h"
#include "plots/plot_properties.h"
#include "plots/plot_view.h"
#include "plots/polar_charts.h"
#include "text_circuit_frame.h"

using namespace ob7;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two one-ports seen through 50 ohm from a 2 V source: V(IN) = 2 Z / (Z + 50), so the
// reflection coefficient is V(IN) - 1, which G and G2 hold. Port 1 is 50 ohm in series
// with 7.9577 mH (50 ohm of reactance at 1 kHz), port 2 a 1 uF capacitor.
constexpr const char* kSmithDeck =
    "smith road\r\nV1 S 0 AC 2\r\nR0 S IN 50\r\nRL IN A 50\r\nLL A 0 7.957747M\r\n"
    "E1 X 0 IN 0 1\r\nV2 G X AC 1 180\r\n"
    "V3 S2 0 AC 2\r\nR2 S2 IN2 50\r\nC2 IN2 0 1U\r\nE2 X2 0 IN2 0 1\r\nV4 G2 X2 AC 1 180\r\n"
    ".AC DEC 10 10 1MEG\r\n.PLOT AC V(G) V(G2)\r\n.END\r\n";

// A low-pass with its corner at 159.15 Hz.
constexpr const char* kPolarDeck =
    "polar road\r\nV1 IN 0 AC 1\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\n.AC DEC 10 10 100K\r\n.PLOT AC V(OUT)\r\n.END\r\n";

double Frequency(int i, double first) { return first * std::pow(10.0, i / 10.0); }

// Some pixel within a pixel or two of the point is not white (a dotted grid line has gaps).
bool Marked(const platform::Image& image, int x, int y) {
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (image.Pixel(x + dx, y + dy) != image.Pixel(5, 5)) return true;
    return false;
}

struct ChartRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7chartroad", platform::Rect{0, 0, 1100, 760});
        InstallAnalysisCommands(frame);
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    // F10 on the plot, Plot Type of the first curve's group set, OK.
    void ChoosePlotType(CAPDraw& view, int kind) {
        platform::automation::QueueModalScript([kind](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CG2DPropSheet&>(d);
            CG2DPlotPage& page = *sheet.plotPage;
            EXPECT_TRUE(page.IsItemEnabled(kPropPlotType));
            EXPECT_EQ(page.ItemString(kPropPlotType, 2), "Smith Chart");
            page.SetCurSel(kPropPlotType, kind);
            page.OnControlNotify(kPropPlotType, platform::Notify::SelChange);
            platform::automation::ClickItem(sheet, 1);  // OK
            return 1;
        });
        ASSERT_TRUE(view.ExecuteCommand(kCmdProperties));
    }
    // Runs the deck's AC analysis in its window.
    CAPDraw* RunAc(const char* name, const char* deck) {
        if (!OpenDeck(name, deck)) return nullptr;
        if (!frame.ExecuteCommand(17601) || !ActiveAnalysisWindow()) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        return ActiveAnalysisView();
    }
    // The pixel a complex value takes on the curve's chart.
    static std::pair<double, double> Pixel(const GraphRecord& g, std::complex<double> v) {
        return {g.centre.x + g.radius / g.rimMagnitude * v.real(), g.centre.y - g.radius / g.rimMagnitude * v.imag()};
    }
};

TEST_F(ChartRoad, SmithChartPutsKnownImpedancesWhereTheReflectionCoefficientSays) {
    CAPDraw* view = RunAc("smith.cir", kSmithDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_EQ(view->data.plottedCount, 2);
    ChoosePlotType(*view, kChartSmith);
    EXPECT_EQ(view->data.curves[0].chartKind, kChartSmith);
    EXPECT_EQ(view->data.curves[1].chartKind, kChartSmith);
    // A second run keeps the chart: the sheet wrote it into the curve rows.
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::Application::PumpMessages();
    view = ActiveAnalysisView();
    ASSERT_EQ(view->data.curves[0].chartKind, kChartSmith);
    const GraphRecord& g = view->data.curves[0];
    EXPECT_EQ(g.rimMagnitude, 1);
    EXPECT_GT(g.radius, 100);

    const double L = 7.957747e-3, C = 1e-6;
    auto gamma = [](std::complex<double> z) { return (z - 50.0) / (z + 50.0); };
    const int points = view->data.PointCount(0);
    ASSERT_EQ(points, 50);  // 10 Hz to 1 MHz, ten a decade
    for (int i = 0; i <= points; ++i) {
        const double w = 2 * kPi * Frequency(i, 10);
        const std::complex<double> series = gamma({50.0, w * L});
        const std::complex<double> cap = gamma(1.0 / std::complex<double>(0, w * C));
        for (auto [curve, expected] : {std::pair{0, series}, std::pair{1, cap}}) {
            const GraphRecord& c = view->data.curves[curve];
            const double re = view->data.X(curve, i), im = view->data.Y(curve, i);
            ASSERT_NEAR(re, expected.real(), 1e-6) << curve << " " << i;
            ASSERT_NEAR(im, expected.imag(), 1e-6) << curve << " " << i;
            auto [px, py] = Pixel(c, expected);
            EXPECT_NEAR(ValueToPixelDouble(c, kXAxis, re), px, 1e-6);
            EXPECT_NEAR(ValueToPixelDouble(c, kYAxis, im), py, 1e-6);
        }
    }
    // 50 ohm is the centre, an open circuit the rim's right end, a short its left end; the
    // capacitor's curve runs from near open to near short, and 50 + j50 (at 1 kHz) lies on
    // the r = 1 circle and the x = 1 arc (the figures' centres are truncated pixels).
    auto pixel = [&](std::complex<double> v) {
        return std::pair{ValueToPixelDouble(g, kXAxis, v.real()), ValueToPixelDouble(g, kYAxis, v.imag())};
    };
    auto distance = [](std::pair<double, double> p, double cx, double cy) { return std::hypot(p.first - cx, p.second - cy); };
    EXPECT_NEAR(distance(pixel(gamma(50)), g.centre.x, g.centre.y), 0, 1e-9);
    EXPECT_NEAR(distance(pixel(1.0), g.centre.x + g.radius, g.centre.y), 0, 1e-9);
    EXPECT_NEAR(distance(pixel(-1.0), g.centre.x - g.radius, g.centre.y), 0, 1e-9);
    EXPECT_LT(distance(pixel({view->data.X(1, 0), view->data.Y(1, 0)}), g.centre.x + g.radius, g.centre.y), 0.01 * g.radius);
    EXPECT_LT(distance(pixel({view->data.X(1, points), view->data.Y(1, points)}), g.centre.x - g.radius, g.centre.y),
              0.01 * g.radius);
    const auto k = pixel({view->data.X(0, 20), view->data.Y(0, 20)});
    const platform::Rect r1 = ResistanceCircle(g, 1);
    EXPECT_NEAR(distance(k, (r1.left + r1.right) / 2.0, (r1.top + r1.bottom) / 2.0), g.radius / 2, 1.5);
    const ReactanceArcShape x1 = ReactanceArc(g, 1);
    EXPECT_NEAR(distance(k, (x1.rect.left + x1.rect.right) / 2.0, (x1.rect.top + x1.rect.bottom) / 2.0), g.radius, 1.5);

    // The grid's own figures: r = 0 is the chart circle, r = 1 a circle of half its
    // radius at cx + R/2; the x = +1 and -1 arcs are centred a radius above and below the
    // rim's right end and meet the chart at its top and bottom.
    for (auto [a, b] : {std::pair{ResistanceCircle(g, 0).left, ChartCircleRect(g).left},
                        {ResistanceCircle(g, 0).right, ChartCircleRect(g).right}})
        EXPECT_NEAR(a, b, 1);
    EXPECT_NEAR((r1.right - r1.left) / 2.0, g.radius / 2, 1.0);
    EXPECT_NEAR((r1.left + r1.right) / 2.0, g.centre.x + g.radius / 2, 1.5);
    EXPECT_NEAR((x1.rect.top + x1.rect.bottom) / 2.0, g.centre.y - g.radius, 1.0);
    EXPECT_NEAR(x1.crossing.x, g.centre.x, 2.0);
    EXPECT_NEAR(x1.crossing.y, g.centre.y - g.radius, 2.0);
    const ReactanceArcShape xm1 = ReactanceArc(g, -1);
    EXPECT_NEAR((xm1.rect.top + xm1.rect.bottom) / 2.0, g.centre.y + g.radius, 1.0);
    EXPECT_NEAR(xm1.crossing.y, g.centre.y + g.radius, 2.0);

    // Drawn: the curve's pixel at 1 kHz is not the background.
    platform::Image image = view->Grab();
    std::filesystem::create_directories("png");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_smith_chart.png"));
    EXPECT_TRUE(Marked(image, static_cast<int>(std::lround(k.first)), static_cast<int>(std::lround(k.second))));

    // In Cursor mode the table reads the left cursor, moved to 1 kHz, as the load's
    // normalised impedance 1 + 1j.
    ASSERT_TRUE(view->ExecuteCommand(kModeCursor));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(view->ExecuteCommand(kCursorRight));
    const auto table = view->CursorReadouts(1);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].cells[3], "Z Left");
    const std::string z = table[1].cells[3];
    const size_t plus = z.find('+');
    ASSERT_NE(plus, std::string::npos) << z;
    ASSERT_EQ(z.back(), 'j') << z;
    EXPECT_NEAR(EvalNumberOrExpressionNoErr(z.substr(0, plus).c_str()), 1, 1e-3) << z;
    EXPECT_NEAR(EvalNumberOrExpressionNoErr(z.substr(plus + 1, z.size() - plus - 2).c_str()), 1, 1e-3) << z;
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_smith_cursors.png"));

    // Back to Rectangular: the curve shows its frequencies and magnitudes again.
    ChoosePlotType(*view, kChartRectangular);
    EXPECT_NEAR(view->data.X(0, 20), 1000, 1e-6);
    EXPECT_NEAR(view->data.Y(0, 20), std::abs(gamma({50, 50})), 1e-6);
}

TEST_F(ChartRoad, PolarChartOfALowPassWithItsGrid) {
    CAPDraw* view = RunAc("polar.cir", kPolarDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ChoosePlotType(*view, kChartPolar);
    platform::Application::PumpMessages();
    const GraphRecord& g = view->data.curves[0];
    ASSERT_EQ(g.chartKind, kChartPolar);
    const double fc = 1 / (2 * kPi * 1e3 * 1e-6);
    // The rim is the largest magnitude, at the lowest frequency.
    EXPECT_NEAR(g.rimMagnitude, 1 / std::sqrt(1 + (10 / fc) * (10 / fc)), 1e-9);
    for (int i = 0; i <= view->data.PointCount(0); ++i) {
        const std::complex<double> h = 1.0 / std::complex<double>(1, Frequency(i, 10) / fc);
        auto [px, py] = Pixel(g, h);
        ASSERT_NEAR(ValueToPixelDouble(g, kXAxis, view->data.X(0, i)), px, 1e-3) << i;
        ASSERT_NEAR(ValueToPixelDouble(g, kYAxis, view->data.Y(0, i)), py, 1e-3) << i;
    }
    // The magnitude circles at tenths of the radius cross the vertical diameter in the
    // grid's colour, the spaces between them in the background's.
    view->smoothCurves = false;
    view->RepaintAll();
    platform::Application::PumpMessages();
    platform::Image image = view->Grab();
    EXPECT_FALSE(Marked(image, g.centre.x - 4, g.centre.y - static_cast<int>(0.55 * g.radius)));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(Marked(image, g.centre.x - 4, g.centre.y - static_cast<int>(i * g.radius * 0.1))) << i;
    std::filesystem::create_directories("png");
    view->smoothCurves = true;
    view->RepaintAll();
    platform::Application::PumpMessages();
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_polar_chart.png"));
}

}  // namespace

namespace {

// The cursors placed on the Bode plot stay on their frequencies when the plot becomes a
// polar chart, and show the response there as its real and imaginary parts; back on
// rectangular axes they show the frequency and the magnitude again.
TEST_F(ChartRoad, CursorsKeepTheirPointsWhenThePlotTypeChanges) {
    CAPDraw* view = RunAc("polar.cir", kPolarDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ASSERT_TRUE(view->ExecuteCommand(kModeCursor));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(view->ExecuteCommand(kCursorRight));  // 10 Hz to 1 kHz
    const double fc = 1 / (2 * kPi * 1e3 * 1e-6);
    auto response = [fc](double f) { return 1.0 / std::complex<double>(1, f / fc); };
    const GraphRecord& g = view->data.curves[0];
    ASSERT_NEAR(g.cursor[0].x, 1000, 1e-6);
    ASSERT_NEAR(g.cursor[1].x, 1e5, 1e-3);

    ChoosePlotType(*view, kChartPolar);
    for (auto [c, f] : {std::pair{0, 1e3}, std::pair{1, 1e5}}) {
        EXPECT_NEAR(g.cursor[c].x, response(f).real(), 1e-9) << c;
        EXPECT_NEAR(g.cursor[c].y, response(f).imag(), 1e-9) << c;
    }
    // The cursor table names each cursor's frequency, its point and the point's
    // magnitude and angle: 1 / (1 + j 6.283) at 1 kHz is 0.1572 at -80.96 degrees.
    const auto table = view->CursorReadouts(1);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].cells, (std::vector<std::string>{"", "F Left", "Refl. Left", "Mag/Ang Left", "F Right",
                                                        "Refl. Right", "Mag/Ang Right"}));
    ASSERT_EQ(table[1].cells.size(), 7u);
    EXPECT_EQ(table[1].cells[0], "V(OUT)");
    EXPECT_EQ(table[1].cells[1], FormatAxisValue(g, kXAxis, 1000));
    EXPECT_EQ(table[1].cells[4], FormatAxisValue(g, kXAxis, 1e5));
    const std::complex<double> h = response(1e3);
    EXPECT_EQ(table[1].cells[2], FormatAxisValue(g, kYAxis, h.real()) + FormatAxisValue(g, kYAxis, h.imag()) + "j");
    EXPECT_EQ(table[1].cells[3], FormatAxisValue(g, kYAxis, std::abs(h)) + " -80.96\u00b0");
    // So does the tooltip at the left cursor's point.
    platform::Application::PumpMessages();
    const std::string tip = view->ToolTipText(
        {static_cast<int>(std::lround(ValueToPixelDouble(g, kXAxis, h.real()))),
         static_cast<int>(std::lround(ValueToPixelDouble(g, kYAxis, h.imag())))});
    EXPECT_NEAR(std::stod(tip.substr(tip.find(' ') + 1)), -80.96, 1.0) << tip;
    std::filesystem::create_directories("png");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_polar_cursors.png"));

    ChoosePlotType(*view, kChartRectangular);
    for (auto [c, f] : {std::pair{0, 1e3}, std::pair{1, 1e5}}) {
        EXPECT_NEAR(g.cursor[c].x, f, 1e-6 * f) << c;
        EXPECT_NEAR(g.cursor[c].y, std::abs(response(f)), 1e-9) << c;
    }
}

}  // namespace

namespace {

// Two curves on one Smith pane: the left cursor moved along the current curve takes the
// other curve's cursor to the same frequency, and each sits on its own reflection there
// ((Z - 50) / (Z + 50) of the series R-L port and of the capacitor).
TEST_F(ChartRoad, CursorsOnASmithPaneMoveByFrequency) {
    CAPDraw* view = RunAc("smith.cir", kSmithDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ChoosePlotType(*view, kChartSmith);
    ASSERT_TRUE(view->ExecuteCommand(kModeCursor));
    auto gamma = [](std::complex<double> z) { return (z - 50.0) / (z + 50.0); };
    auto reflection = [&](int curve, double f) {
        const double w = 2 * kPi * f;
        return curve == 0 ? gamma({50.0, w * 7.957747e-3}) : gamma(1.0 / std::complex<double>(0, w * 1e-6));
    };
    auto expectAt = [&](int cursor, double f) {
        for (int curve = 0; curve < 2; ++curve) {
            const CursorRecord& k = view->data.curves[curve].cursor[cursor];
            const std::complex<double> r = reflection(curve, f);
            EXPECT_NEAR(k.sweep, f, 1e-9 * f) << curve << " " << cursor;
            EXPECT_NEAR(k.x, r.real(), 1e-6) << curve << " " << cursor << " at " << f;
            EXPECT_NEAR(k.y, r.imag(), 1e-6) << curve << " " << cursor << " at " << f;
        }
        const auto table = view->CursorReadouts(1);
        ASSERT_EQ(table.size(), 3u);
        for (int row = 1; row <= 2; ++row)
            EXPECT_EQ(table[row].cells[1 + 3 * cursor], FormatAxisValue(view->data.curves[0], kXAxis, f)) << row;
    };
    // Placed after the run: left on 10 Hz, right on 1 MHz.
    expectAt(0, 10);
    expectAt(1, 1e6);
    // Twenty points right is 1 kHz, five back 316.2 Hz; the right cursor steps the other
    // way to 100 kHz.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(view->ExecuteCommand(kCursorRight));
    expectAt(0, 1e3);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(view->ExecuteCommand(kCursorLeft));
    expectAt(0, Frequency(15, 10));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(view->ExecuteCommand(764));  // Shift+Left
    expectAt(1, 1e5);
}

}  // namespace

namespace {

// A Bode pane of the R-L port's |reflection| beside a Smith pane of the capacitor's, with
// Align Cursors on: a cursor moved on the Bode plot takes the Smith curve's cursor to the
// same frequency, also between the stored points (Next Interpolated, minor log grids:
// 1 kHz to 2 kHz), where it lies on the straight line between the neighbouring points.
TEST_F(ChartRoad, AlignedCursorsCarryTheFrequencyFromABodePaneToASmithPane) {
    CAPDraw* view = RunAc("smith.cir", kSmithDeck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        CG2DPlotPage& page = *dynamic_cast<CG2DPropSheet&>(d).plotPage;
        page.SetCurSel(kPropCurveList, 1);
        page.OnControlNotify(kPropCurveList, platform::Notify::SelChange);
        page.SetCurSel(kPropPlotGroup, 1);
        page.OnControlNotify(kPropPlotGroup, platform::Notify::SelChange);
        page.SetCurSel(kPropPlotType, kChartSmith);
        page.OnControlNotify(kPropPlotType, platform::Notify::SelChange);
        platform::automation::ClickItem(d, 1);  // OK
        return 1;
    });
    ASSERT_TRUE(view->ExecuteCommand(kCmdProperties));
    const PlotData& data = view->data;
    ASSERT_EQ(data.curves[0].chartKind, kChartRectangular);
    ASSERT_EQ(data.curves[1].chartKind, kChartSmith);
    ASSERT_NE(data.curves[0].plotGroup, data.curves[1].plotGroup);
    ASSERT_EQ(view->currentCurve, 0);
    struct MinorGrids {
        int saved = AnalysisFlags[1];
        ~MinorGrids() { AnalysisFlags[1] = saved; }
    } keep;
    AnalysisFlags[1] |= kViewMinorLogGrids;
    ASSERT_TRUE(view->ExecuteCommand(kModeCursor));
    ASSERT_TRUE(view->ExecuteCommand(kCmdAlignCursors));
    auto capacitor = [](double f) {
        const std::complex<double> z = 1.0 / std::complex<double>(0, 2 * kPi * f * 1e-6);
        return (z - 50.0) / (z + 50.0);
    };
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(view->ExecuteCommand(kCursorRight));
    const CursorRecord& k = data.curves[1].cursor[0];
    EXPECT_NEAR(data.curves[0].cursor[0].x, 1e3, 1e-6);
    EXPECT_NEAR(k.sweep, 1e3, 1e-6);
    EXPECT_NEAR(k.x, capacitor(1e3).real(), 1e-6);
    EXPECT_NEAR(k.y, capacitor(1e3).imag(), 1e-6);
    ASSERT_TRUE(view->ExecuteCommand(kCursorNextInterpolated));
    EXPECT_NEAR(data.curves[0].cursor[0].x, 2e3, 1e-6);
    EXPECT_NEAR(k.sweep, 2e3, 1e-6);
    const double f0 = Frequency(23, 10), f1 = Frequency(24, 10), t = (2e3 - f0) / (f1 - f0);
    const std::complex<double> between = capacitor(f0) + t * (capacitor(f1) - capacitor(f0));
    EXPECT_NEAR(k.x, between.real(), 1e-6);
    EXPECT_NEAR(k.y, between.imag(), 1e-6);
}

}  // namespace

namespace {

// Two curves on one polar pane are read off its one grid: the response and a tenth of it
// share the rim (the larger curve's largest magnitude), so the smaller one lies at a tenth
// of the other's distance from the centre.
TEST_F(ChartRoad, CurvesOfAPolarPaneShareItsRim) {
    const char* deck = "two polar\r\nV1 IN 0 AC 1\r\nR1 IN OUT 1K\r\nC1 OUT 0 1U\r\nE1 MID 0 OUT 0 0.1\r\n"
                       ".AC DEC 10 10 100K\r\n.PLOT AC V(MID) V(OUT)\r\n.END\r\n";
    CAPDraw* view = RunAc("twopolar.cir", deck);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reports.texts.empty()) << First();
    ChoosePlotType(*view, kChartPolar);
    platform::Application::PumpMessages();
    const PlotData& data = view->data;
    ASSERT_EQ(data.curves[0].plotGroup, data.curves[1].plotGroup);
    const double fc = 1 / (2 * kPi * 1e3 * 1e-6);
    const double rim = 1 / std::sqrt(1 + (10 / fc) * (10 / fc));
    for (int curve = 0; curve < 2; ++curve) {
        const GraphRecord& g = data.curves[curve];
        EXPECT_NEAR(g.rimMagnitude, rim, 1e-9) << curve;
        const double scale = curve == 0 ? 0.1 : 1.0;
        for (int i : {0, 10, 20, 30}) {
            const std::complex<double> h = scale / std::complex<double>(1, Frequency(i, 10) / fc);
            const double x = g.centre.x + g.radius / rim * h.real(), y = g.centre.y - g.radius / rim * h.imag();
            EXPECT_NEAR(ValueToPixelDouble(g, kXAxis, view->data.X(curve, i)), x, 1e-3) << curve << " " << i;
            EXPECT_NEAR(ValueToPixelDouble(g, kYAxis, view->data.Y(curve, i)), y, 1e-3) << curve << " " << i;
        }
    }
    std::filesystem::create_directories("png");
    EXPECT_TRUE(ActiveAnalysisWindow()->Grab().SavePng("png/plot_polar_two_curves.png"));
}

}  // namespace
