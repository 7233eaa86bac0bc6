// The graphs of the document window, offscreen, through the program's commands: curves
// drawn after New, typed data and Initialize, checked against the diode's closed form and
// the curve evaluation; Auto Scale and Manual Scale ranges; Step Model Parameters; points
// added and dragged with the mouse. The axis rounding is checked on its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "foundation/message_codes.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_numbers.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/graph_plot.h"
#include "modelfit/program/manual_scale_dialog.h"
#include "modelfit/program/model_preferences.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/step_parameters_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace graph_plot {

using platform::automation::ClickItem;
using platform::automation::PostKey;
using platform::automation::QueueMessageBoxAnswer;
using platform::automation::QueueModalScript;
using platform::automation::SendKeyToItem;

TEST(AxisRounding, NiceLimitsAndRoundedDecades) {
    struct Case { bool log; double lo, hi, outLo, outHi; };
    const Case cases[] = {
        {false, 0, 0.8, 0, 1.0},        // four steps of 0.2, one more above
        {false, 0.43, 1.18, 0.4, 1.4},  // a forward-voltage axis
        {false, -3, 7, -10, 15},        // too many steps of 2: steps of 5, centred
        {true, -9, -6, -10, -5},        // three decades become five
        {true, -8, -1, -8, 0},          // at most eight decades, the data kept inside
    };
    for (const Case& c : cases) {
        const AxisLimits r = NiceScale(c.log, c.lo, c.hi, 5);
        EXPECT_FALSE(r.failed);
        EXPECT_NEAR(r.lo, c.outLo, 1e-9) << c.lo << " " << c.hi;
        EXPECT_NEAR(r.hi, c.outHi, 1e-9) << c.lo << " " << c.hi;
    }
    // Equal limits still make a span around them.
    const AxisLimits flat = NiceScale(false, 2, 2, 5);
    EXPECT_FALSE(flat.failed);
    EXPECT_LE(flat.lo, 1);
    EXPECT_GE(flat.hi, 3);
    // (up, value, rounded)
    const double rounding[][3] = {{0, 0.35, 0.3}, {1, 0.35, 0.4}, {0, 3e-6, 3e-6}, {1, 3.2e-6, 4e-6},
                                  {0, 250, 200}, {1, 250, 300}, {0, 1e-6, 1e-6}, {0, 0, 1}, {1, -2, 1}};
    for (const auto& r : rounding) EXPECT_NEAR(RoundForAxis(r[0] != 0, r[1]) / r[2], 1, 1e-12) << r[1];
    EXPECT_EQ(ReferenceMagnitude(0.001, 0.005), 0.005);
    EXPECT_EQ(ReferenceMagnitude(1e-9, 1), 1 - 1e-9);
}

TEST(ManualRanges, EqualOrNonPositiveLogBoundsAreRefused) {
    struct Case { const char* texts[4]; int logAxes; bool valid; int signX = 1; };
    const Case cases[] = {
        {{"0", "10", "1", "2"}, kLogX, false},    // 0 on a logarithmic axis
        {{"0.1", "10", "1", "2"}, kLogX, true},
        {{"10", "1", "2", "1"}, kLogX | kLogY, true},  // low above high
        {{"0", "10", "-1", "1"}, 0, true},        // linear axes take any sign
        {{"5", "5m", "0", "1"}, 0, true},         // 5 and 5 milli differ
        {{"2", "2", "0", "1"}, 0, false},
        {{"1", "2", "1", "1.0"}, 0, false},
        {{"1", "2", "-1", "1"}, kLogY, false},
        // An axis shown negative (a P-channel JFET's currents) takes its negative values.
        {{"-100u", "-10m", "1u", "1m"}, kLogX | kLogY, true, -1},
        {{"100u", "10m", "1u", "1m"}, kLogX | kLogY, false, -1},
    };
    for (const Case& c : cases) {
        ScaleEntry entry;
        for (int k = 0; k < 4; ++k) entry.texts[k] = c.texts[k];
        EXPECT_EQ(ValidScaleRanges(entry, c.logAxes, c.signX, 1), c.valid)
            << c.texts[0] << " " << c.texts[1] << " " << c.texts[2];
    }
}

class GraphPlotTest : public test::ProgramFrameTest {
protected:
    void SetUp() override {
        ProgramFrameTest::SetUp();
        ASSERT_TRUE(NewDocument());
        window = frame.ActiveDocument();
        ASSERT_NE(window, nullptr);
    }
    DocumentView& View() { return window->View(); }
    MdlDocument& Doc() { return window->Document(); }
    // Rows typed into the data table's last columns (X, Y and for three columns Z).
    void TypeRows(const std::vector<std::vector<double>>& rows) {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                char text[40];
                std::snprintf(text, sizeof text, "%.10g", rows[r][c]);
                View().SetItemText(kFirstDataField + 10 * static_cast<int>(3 - rows[r].size() + c) + static_cast<int>(r), text);
            }
        View().CommitFields();
    }
    void TypeParameter(int field, const char* text) {
        View().SetItemText(kFirstParamField + field, text);
        View().CommitFields();
    }
    DocumentWindow* window = nullptr;
};

// Vt = kT/q at 300.15 K.
constexpr double kThermalVoltage = 1.380649e-23 * 300.15 / 1.602176634e-19;
double DiodeVoltage(double current, double is, double n, double rs) {
    return n * kThermalVoltage * std::log(current / is + 1) + current * rs;
}

// The model values at the inputs of a plotted run, evaluated again by the objective.
std::vector<double> Evaluated(MdlDocument& doc, int graph, const PlotRun& run, bool logInput, bool onX) {
    double p[FitVectorSize] = {};
    LoadFitVector(*doc.CurrentPart, graph, true, p);
    const int kept = doc.CurrentGraph[doc.CurrentPart->DeviceType];
    doc.CurrentGraph[doc.CurrentPart->DeviceType] = graph;
    for (size_t i = 0; i < run.size(); ++i) {
        const double in = onX ? run[i].x : run[i].y;
        WorkX[i] = WorkY[i] = logInput ? std::pow(10.0, in) : in;
        WorkZ[i] = 0;
        Excluded[i] = 0;
    }
    LastPoint = static_cast<int>(run.size()) - 1;
    PlotMode = ForceTableRebuild = Recompute = true;
    FitObjective(doc, p);
    PlotMode = ForceTableRebuild = false;
    doc.CurrentGraph[doc.CurrentPart->DeviceType] = kept;
    std::vector<double> out;
    for (size_t i = 0; i < run.size(); ++i) out.push_back(onX ? WorkY[i] : WorkX[i]);
    return out;
}

TEST_F(GraphPlotTest, DiodeCurveMeetsTheClosedFormAndAutoScaleRoundsTheVoltageAxis) {
    // A new document draws the default diode's curve at once.
    const GraphPlot& fresh = View().Plot(0);
    ASSERT_TRUE(fresh.hasAxes);
    EXPECT_TRUE(fresh.logY);
    EXPECT_FALSE(fresh.logX);
    ASSERT_EQ(fresh.runs.size(), 1u);
    EXPECT_EQ(fresh.runs[0].size(), 201u);
    // Its current axis is the default 1 uA .. 100 mA.
    EXPECT_NEAR(fresh.yMin, -6, 1e-12);
    EXPECT_NEAR(fresh.yMax, -1, 1e-12);

    // IS 1e-14, N 1, RS 0 typed into the parameters: at 1 mA the diode drops 0.65512 V.
    TypeParameter(0, "1e-14");
    TypeParameter(1, "1");
    TypeParameter(2, "0");
    const GraphPlot& typed = View().Plot(0);
    ASSERT_EQ(typed.runs.size(), 1u);
    bool metMilliamp = false;
    for (const PlotPoint& p : typed.runs[0]) {
        const double current = std::pow(10.0, p.y);
        EXPECT_NEAR(p.x, DiodeVoltage(current, 1e-14, 1, 0), 2e-4 * p.x) << current;
        if (std::fabs(current - 1e-3) < 1e-9) {
            metMilliamp = true;
            EXPECT_NEAR(p.x, 0.6551181, 1e-4);
        }
    }
    EXPECT_TRUE(metMilliamp);

    // Data of IS 3e-13, N 1.6, RS 0.8, then Initialize and Optimize: the curve goes
    // through the objective's values, and the axes span the data, the voltage rounded.
    std::vector<std::vector<double>> rows;
    for (double i : {1e-8, 1e-6, 1e-4, 1e-2, 1e-1}) rows.push_back({DiodeVoltage(i, 3e-13, 1.6, 0.8), i});
    TypeRows(rows);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    const GraphPlot& plot = View().Plot(0);
    ASSERT_EQ(plot.runs.size(), 1u);
    EXPECT_EQ(plot.points.size(), 5u);
    const std::vector<double> model = Evaluated(Doc(), 0, plot.runs[0], true, false);
    for (size_t i = 0; i < model.size(); i += 20) EXPECT_DOUBLE_EQ(plot.runs[0][i].x, model[i]) << i;
    EXPECT_NEAR(plot.yMin, -8, 1e-12);
    EXPECT_NEAR(plot.yMax, -1, 1e-12);
    EXPECT_DOUBLE_EQ(plot.xMin, 0.4);
    EXPECT_DOUBLE_EQ(plot.xMax, 1.4);
    // The limits drawn are what Manual Scale shows.
    const ScaleEntry& scale = ScaleTexts[kDiode][0];
    EXPECT_EQ(ParseNumberText(scale.texts[0].c_str()), 0.4);
    EXPECT_EQ(ParseNumberText(scale.texts[1].c_str()), 1.4);
    EXPECT_DOUBLE_EQ(ParseNumberText(scale.texts[2].c_str()), 1e-8);
    EXPECT_EQ(View().ItemText(kFirstGraphTitle), "If vs. Vf Error=" + [&] {
        char text[40];
        std::snprintf(text, sizeof text, "%.2g%%", Doc().PercentError);
        return std::string(text);
    }());
    SavePicture(*window, "model_graph_diode.png");
}

// A model whose curve is zero everywhere (a diode without junction capacitance) on a
// logarithmic axis keeps the graph's usual decades: zero has no place on that axis, and
// taking it as the 1e-30 that stands for it drew an axis down to 1e-60.
TEST_F(GraphPlotTest, AnAllZeroCurveOnALogarithmicAxisKeepsTheUsualDecades) {
    ASSERT_TRUE(frame.ExecuteCommand(10507));  // Next Graph: Cj vs. Vr
    ASSERT_EQ(Doc().CurrentGraph[kDiode], 1);
    TypeParameter(0, "0");  // CJO
    const GraphPlot& plot = View().Plot(1);
    ASSERT_TRUE(plot.hasAxes);
    ASSERT_TRUE(plot.logY);
    // The graph's usual 0.1 pF .. 100 pF, widened to round decades.
    EXPECT_LE(plot.yMin, -13);
    EXPECT_GE(plot.yMin, -15);
    EXPECT_GE(plot.yMax, -10);
    EXPECT_LE(plot.yMax, -9);
    EXPECT_GE(ParseNumberText(ScaleTexts[kDiode][1].texts[2].c_str()), 1e-15);
    SavePicture(*window, "model_graph_zero_capacitance.png");
}

TEST_F(GraphPlotTest, ManualScaleKeepsTypedRangesUntilAutoScale) {
    TypeRows({{0.6, 1e-4}, {0.7, 1e-3}, {0.8, 1e-2}});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    // A zero on the logarithmic current axis is refused and the dialog comes back with
    // the texts typed; Cancel then leaves the automatic ranges.
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Manual Scale Ranges");
        EXPECT_EQ(ParseNumberText(d.ItemText(kLowXEdit).c_str()), View().Plot(0).xMin);
        d.SetItemText(kLowXEdit, "0.5");
        d.SetItemText(kHighXEdit, "1");
        d.SetItemText(kLowYEdit, "0");
        d.SetItemText(kHighYEdit, "0.1");
        SavePicture(d, "model_manual_scale.png");
        ClickItem(d, 1);
        return 1;
    });
    QueueMessageBoxAnswer(kButtonOk);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kLowYEdit), "0");
        ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));
    ASSERT_FALSE(platform::automation::MessageBoxTexts().empty());
    EXPECT_NE(platform::automation::MessageBoxTexts().back().find("Error...bad ranges"), std::string::npos);
    EXPECT_FALSE(ScaleTexts[kDiode][0].manual);

    // Accepted ranges, low above high on the voltage axis: the graph keeps them, F9 opens
    // the dialog.
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kLowXEdit, "1.5");
        d.SetItemText(kHighXEdit, "0.5");
        d.SetItemText(kLowYEdit, "1u");
        d.SetItemText(kHighYEdit, "1");
        // Enter in a field presses OK; a dialog it left open would be cancelled.
        SendKeyToItem(d, kHighYEdit, platform::key::kReturn);
        return 2;
    });
    platform::automation::SendKey(frame, platform::key::F(9));
    ASSERT_TRUE(ScaleTexts[kDiode][0].manual);
    const GraphPlot& manual = View().Plot(0);
    EXPECT_DOUBLE_EQ(manual.xMin, 1.5);
    EXPECT_DOUBLE_EQ(manual.xMax, 0.5);
    EXPECT_NEAR(manual.yMin, -6, 1e-12);
    EXPECT_NEAR(manual.yMax, 0, 1e-12);
    // The curve is sampled over the typed current range.
    EXPECT_NEAR(manual.runs[0].front().y, -6, 1e-9);
    EXPECT_NEAR(manual.runs[0].back().y, 0, 1e-9);

    // The ranges of a graph slot are the program's: another document's graph uses them
    // and its dialog shows them.
    QueueModalScript([](platform::Dialog& d) {
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    DocumentWindow* second = frame.ActiveDocument();
    ASSERT_NE(second, window);
    EXPECT_DOUBLE_EQ(second->View().Plot(0).xMin, 1.5);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(ParseNumberText(d.ItemText(kLowXEdit).c_str()), 1.5);
        EXPECT_EQ(ParseNumberText(d.ItemText(kLowYEdit).c_str()), 1e-6);
        ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));

    // F6 (Auto Scale) returns to ranges of the data and the curve.
    window->Activate();
    ASSERT_EQ(frame.ActiveDocument(), window);
    platform::automation::SendKey(frame, platform::key::F(6));
    EXPECT_FALSE(ScaleTexts[kDiode][0].manual);
    EXPECT_NEAR(View().Plot(0).yMin, -4, 1e-12);
    EXPECT_NEAR(View().Plot(0).yMax, -2, 1e-12);

    // Going to another part starts it with automatic ranges.
    QueueModalScript([](platform::Dialog& d) {
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));
    ASSERT_TRUE(ScaleTexts[kDiode][0].manual);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));
    ASSERT_TRUE(frame.ExecuteCommand(10504));  // First Part
    EXPECT_FALSE(ScaleTexts[kDiode][0].manual);
}

// A P-channel JFET shows the drain currents of its "Gos vs. Id" graph negative, on a
// logarithmic axis: the ranges its Manual Scale dialog shows are taken back as they are,
// and the graph draws the typed range.
TEST_F(GraphPlotTest, ManualScaleOfANegativeLogarithmicAxis) {
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 6));  // PJFET
    ASSERT_TRUE(frame.ExecuteCommand(10507));                     // Next Graph: Gos vs. Id
    ASSERT_EQ(Doc().CurrentGraph[kJfet], 1);
    TypeRows({{-1e-3, 1e-6}, {-3e-3, 3e-6}, {-1e-2, 1e-5}});
    EXPECT_EQ(Doc().CurrentPart->ColumnX[1][0], 1e-3);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    bool showedNegative = false;
    const size_t messages = platform::automation::MessageBoxTexts().size();
    QueueModalScript([&](platform::Dialog& d) {
        showedNegative = ParseNumberText(d.ItemText(kLowXEdit).c_str()) < 0;
        d.SetItemText(kLowXEdit, "-100u");
        d.SetItemText(kHighXEdit, "-100m");
        ClickItem(d, 1);
        return 1;
    });
    // Refused ranges would be reported and bring the dialog back: Cancel it.
    QueueMessageBoxAnswer(kButtonOk);
    QueueModalScript([](platform::Dialog& d) {
        ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));
    EXPECT_TRUE(showedNegative);
    EXPECT_EQ(platform::automation::MessageBoxTexts().size(), messages);
    ASSERT_TRUE(ScaleTexts[kJfet][1].manual);
    const GraphPlot& plot = View().Plot(1);
    EXPECT_NEAR(plot.xMin, -4, 1e-12);
    EXPECT_NEAR(plot.xMax, -1, 1e-12);
    ASSERT_FALSE(plot.runs.empty());
    EXPECT_NEAR(plot.runs[0].front().x, -4, 1e-9);
    EXPECT_NEAR(plot.runs[0].back().x, -1, 1e-9);
}

// Graphs whose axes show the stored values sign-turned (a P-channel MOSFET's drain
// current, an N-channel JFET's gate voltage, a P-channel JFET's drain current) label their
// zero "0.00", never "-0.00", and the other ticks with the turned sign.
TEST_F(GraphPlotTest, SignTurnedLinearAxesLabelZeroWithoutASign) {
    struct Case { int kind, graph, axis; const char* name; };
    const Case cases[] = {
        {4, 0, 0, "model_axis_pmos_gfs.png"},    // PMOS Gfs vs. Ids: Ids turned
        {4, 2, 1, "model_axis_pmos_ids.png"},    // PMOS Ids vs. Vds: both turned
        {5, 0, 0, "model_axis_njfet_id.png"},    // NJFET Id vs. Vgs: Vgs turned
        {6, 0, 1, "model_axis_pjfet_id.png"},    // PJFET Id vs. Vgs: Id turned
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + c.kind));
        const int type = Doc().CurrentPart->DeviceType;
        for (int g = 0; g < c.graph; ++g) ASSERT_TRUE(frame.ExecuteCommand(10507));  // Next Graph
        ASSERT_EQ(Doc().CurrentGraph[type], c.graph);
        const GraphPlot& plot = View().Plot(c.graph);
        ASSERT_TRUE(plot.hasAxes) << c.name;
        ASSERT_EQ(c.axis == 0 ? plot.signX : plot.signY, -1) << c.name;
        const std::vector<AxisTick> ticks = AxisTicks(plot, c.axis);
        ASSERT_EQ(ticks.size(), 6u) << c.name;
        int zeros = 0;
        for (const AxisTick& t : ticks) {
            ASSERT_FALSE(t.label.empty()) << c.name;
            // A label without a digit other than 0 is the zero tick ("0.00" and the
            // axis's suffix, if any).
            if (t.label.find_first_of("123456789") == std::string::npos) {
                EXPECT_EQ(t.label.substr(0, 4), "0.00") << c.name << " " << t.label;
                ++zeros;
            } else if (t.at > 0) {
                EXPECT_EQ(t.label[0], '-') << c.name << " " << t.label;
            }
        }
        EXPECT_EQ(zeros, 1) << c.name;
        SavePicture(*window, c.name);
    }
    // The Manual Scale dialog shows the drawn limits the same way: the PMOS "Ids vs. Vds"
    // drain voltage runs from 0 to -10.
    std::string low, high;
    QueueModalScript([&](platform::Dialog& d) {
        low = d.ItemText(kLowXEdit);
        high = d.ItemText(kHighXEdit);
        SavePicture(d, "model_manual_scale_pmos.png");
        ClickItem(d, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 4));
    ASSERT_TRUE(frame.ExecuteCommand(10507));
    ASSERT_TRUE(frame.ExecuteCommand(10507));
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));
    EXPECT_EQ(low.find('-'), std::string::npos) << low;
    EXPECT_EQ(ParseNumberText(low.c_str()), 0) << low;
    EXPECT_EQ(ParseNumberText(high.c_str()), -10) << high;
}

// The vertical labels stand clear of the graph's frame, the widest kind too: a
// P-channel JFET's drain current axis ends at "-100.00m". The strip just inside the frame
// holds only background and grid.
TEST_F(GraphPlotTest, VerticalAxisLabelsStayLeftOfTheFrame) {
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 6));  // PJFET
    const GraphPlot& plot = View().Plot(0);
    ASSERT_TRUE(plot.hasAxes);
    EXPECT_EQ(AxisTicks(plot, 1).back().label, "-100.00m");
    const platform::Rect frameRect = View().ItemRect(kFirstGraphFrame);
    const platform::Rect cell{0, 0, frameRect.Width(), frameRect.Height()};
    platform::Image image(cell.Width(), cell.Height());
    {
        platform::DrawContext dc(image);
        DrawGraphPlot(dc, cell, plot);
    }
    const platform::Rect area = View().PlotRect(0);
    const platform::Color background = PaletteColour(GraphBackgroundColor), grid = PaletteColour(GridColor);
    int ink = 0;
    for (int y = area.top + 1; y < area.bottom - 1; ++y)
        for (int x = area.left + 1; x <= area.left + 6; ++x)
            if (image.Pixel(x, y) != background && image.Pixel(x, y) != grid) ++ink;
    EXPECT_EQ(ink, 0);
    std::filesystem::create_directories("png");
    EXPECT_TRUE(image.SavePng("png/model_axis_label_room.png"));
    SavePicture(*window, "model_axis_label_room_window.png");
}

TEST_F(GraphPlotTest, StepParametersDrawsOneCurvePerValueAndRestoresTheParameter) {
    TypeRows({{0.6, 1e-4}, {0.7, 1e-3}, {0.8, 1e-2}});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    const double is = Doc().CurrentPart->Params[ParamIndex(*Doc().CurrentPart, "IS")];
    const double n = Doc().FitVector[2], rs = Doc().FitVector[3];

    // IS from 1e-12 down to 1e-15 (taken the other way round), by a factor of -10 (its
    // size): four curves, a key after each, pressed while the program waits for it, into
    // the window that has the focus.
    size_t pressed = 0;
    std::function<void()> pressWhenDrawn = [&] {
        if (View().Plot(0).family.size() > pressed) {
            PostKey(View(), platform::key::kSpace);
            ++pressed;
        }
        if (pressed < 4) platform::Application::Instance()->Post(pressWhenDrawn);
    };
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Step Parameters");
        EXPECT_EQ(d.IsButtonChecked(kStepLogRadio), 1);
        d.SetItemText(kStepWhatEdit, "is");
        d.SetItemText(kStepFromEdit, "1p");
        d.SetItemText(kStepToEdit, "1e-15");
        d.SetItemText(kStepValueEdit, "-10");
        SavePicture(d, "model_step_parameters.png");
        ClickItem(d, 1);
        platform::Application::Instance()->Post(pressWhenDrawn);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandStepParameters));
    const GraphPlot& plot = View().Plot(0);
    ASSERT_EQ(plot.family.size(), 4u);
    const double steps[4] = {1e-15, 1e-14, 1e-13, 1e-12};
    const char* const labels[4] = {"IS=1e-15", "IS=1e-14", "IS=1e-13", "IS=1e-12"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(plot.family[k].label, labels[k]);
        ASSERT_EQ(plot.family[k].runs.size(), 1u);
        for (const PlotPoint& p : plot.family[k].runs[0]) {
            const double current = std::pow(10.0, p.y);
            EXPECT_NEAR(p.x, DiodeVoltage(current, steps[k], n, rs), 2e-4 * std::fabs(p.x) + 1e-9) << k;
        }
    }
    // IS is back, and so is its curve.
    EXPECT_EQ(Doc().CurrentPart->Params[ParamIndex(*Doc().CurrentPart, "IS")], is);
    EXPECT_EQ(View().ItemText(kFirstParamField), [&] {
        char text[40];
        std::snprintf(text, sizeof text, "%g", is);
        return std::string(text);
    }());
    EXPECT_EQ(StepSettings.from, 1e-12);
    SavePicture(*window, "model_step_family.png");

    // Linear from 1 to 2 by 0.5 on N, ended by Esc after the second curve.
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.ItemText(kStepWhatEdit), "is");
        d.SetItemText(kStepWhatEdit, "N");
        d.SetItemText(kStepFromEdit, "1");
        d.SetItemText(kStepToEdit, "2");
        d.SetItemText(kStepValueEdit, "0.5");
        d.CheckRadioButton(kStepLogRadio, kStepLinearRadio, kStepLinearRadio);
        SendKeyToItem(d, kStepValueEdit, platform::key::kReturn);
        PostKey(frame, platform::key::kSpace);
        PostKey(frame, platform::key::kEscape);
        return -1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandStepParameters));
    ASSERT_EQ(View().Plot(0).family.size(), 2u);
    EXPECT_EQ(View().Plot(0).family[1].label, "N=1.5");
    EXPECT_EQ(Doc().FitVector[2], n);

    // A name that is no fitted parameter of the graph, and a step that would never end,
    // draw nothing.
    const size_t messages = platform::automation::MessageBoxTexts().size();
    QueueMessageBoxAnswer(kButtonOk);
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kStepWhatEdit, "CJO");
        ClickItem(d, 1);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandStepParameters));
    QueueMessageBoxAnswer(kButtonOk);
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kStepWhatEdit, "N");
        d.SetItemText(kStepValueEdit, "0");
        ClickItem(d, 1);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandStepParameters));
    const auto& texts = platform::automation::MessageBoxTexts();
    ASSERT_EQ(texts.size(), messages + 2);
    EXPECT_NE(texts[messages].find("Illegal parameter CJO"), std::string::npos);
    EXPECT_NE(texts[messages + 1].find("does not step"), std::string::npos);
}

TEST_F(GraphPlotTest, BipolarGraphsFollowTheirEvaluationAndTransistorFamiliesGetACurveEach) {
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));  // NPN
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    TypeRows({{1e-4, 0.62}, {1e-3, 0.68}, {1e-2, 0.75}, {0.1, 0.85}});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    for (int g = 0; g < GraphCount[kBjt]; ++g) {
        const GraphPlot& plot = View().Plot(g);
        ASSERT_TRUE(plot.hasAxes) << g;
        EXPECT_EQ(plot.logX, (LogAxes(kBjt, g) & kLogX) != 0) << g;
        ASSERT_EQ(plot.runs.size(), 1u) << g;
        const bool logInput = plot.logX;
        const std::vector<double> model = Evaluated(Doc(), g, plot.runs[0], logInput, true);
        for (size_t i = 0; i < model.size(); i += 25) {
            const double drawn = plot.logY ? std::pow(10.0, plot.runs[0][i].y) : plot.runs[0][i].y;
            EXPECT_NEAR(drawn, model[i], 1e-9 * std::fabs(model[i])) << g << " " << i;
        }
    }
    EXPECT_EQ(View().Plot(0).points.size(), 4u);
    SavePicture(*window, "model_graph_bipolar.png");

    // A MOSFET's output curves: one run of 199 intervals per gate voltage.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 3));  // NMOS
    ASSERT_TRUE(frame.ExecuteCommand(10507));
    ASSERT_TRUE(frame.ExecuteCommand(10507));
    ASSERT_EQ(Doc().CurrentGraph[kMosfet], 2);
    std::vector<std::vector<double>> rows;
    for (double vgs : {4, 5, 6, 7, 8})
        for (double vds : {2, 10}) rows.push_back({vds, 2 * (vgs - 3) * (vgs - 3) * (1 + 0.01 * vds), vgs});
    TypeRows(rows);
    const GraphPlot& family = View().Plot(2);
    ASSERT_EQ(family.runs.size(), 5u);
    for (const PlotRun& run : family.runs) EXPECT_EQ(run.size(), 200u);
    SavePicture(*window, "model_graph_mosfet.png");

    // A core's loop: the initial curve and both branches as runs of their own.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 8));
    const GraphPlot& core = View().Plot(0);
    EXPECT_EQ(core.runs.size(), 3u);
    EXPECT_DOUBLE_EQ(core.xMin, -core.xMax);
    EXPECT_DOUBLE_EQ(core.yMin, -core.yMax);
    SavePicture(*window, "model_graph_core.png");

    // An op-amp's pages have no graph.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 7));
    EXPECT_FALSE(View().Plot(0).hasAxes);
    EXPECT_EQ(View().ItemText(kFirstGraphTitle), "This screen has no graph Error=0%");
}

TEST_F(GraphPlotTest, MouseAddsAndDragsPointsAndSelectsGraphs) {
    TypeRows({{0.6, 1e-4}, {0.8, 1e-2}});
    DocumentView& view = View();
    const platform::Rect area = view.PlotRect(0);
    const GraphPlot& plot = view.Plot(0);
    // A plain click into the graph changes no data; Ctrl+click adds a row at the values
    // under the mouse.
    const platform::Point at{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    const double x = PixelToValue(plot, area, at.x, 0), y = PixelToValue(plot, area, at.y, 1);
    const ModelDataPart& part = *Doc().CurrentPart;
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftDown, at);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftUp, at);
    ASSERT_EQ(part.PointCount[0], 2);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftDown, at, platform::kMouseCtrl);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftUp, at, platform::kMouseCtrl);
    ASSERT_EQ(part.PointCount[0], 3);
    EXPECT_DOUBLE_EQ(part.ColumnX[0][2], x);
    EXPECT_DOUBLE_EQ(part.ColumnY[0][2], y);
    EXPECT_EQ(view.Plot(0).points.size(), 3u);
    EXPECT_TRUE(Doc().Modified);
    EXPECT_EQ(view.FocusedItem(), kFirstDataField + 22);

    // Dragging the first point's marker moves that row.
    const GraphPlot& now = view.Plot(0);
    const platform::Point marker{ValueToPixel(now, area, now.points[0].x, 0), ValueToPixel(now, area, now.points[0].y, 1)};
    const platform::Point to{marker.x + 20, marker.y - 30};
    const double toX = PixelToValue(now, area, to.x, 0), toY = PixelToValue(now, area, to.y, 1);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftDown, marker);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::Move, to, platform::kLeftButton);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftUp, to);
    ASSERT_EQ(part.PointCount[0], 3);
    EXPECT_DOUBLE_EQ(part.ColumnX[0][0], toX);
    EXPECT_DOUBLE_EQ(part.ColumnY[0][0], toY);
    // Edit/Undo puts the dragged point back, and takes a click's new point out.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandUndo));
    EXPECT_DOUBLE_EQ(part.ColumnX[0][0], 0.6);
    EXPECT_DOUBLE_EQ(part.ColumnY[0][0], 1e-4);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftDown, to, platform::kMouseCtrl);
    platform::automation::SendMouseToItem(view, kFirstGraphFrame, platform::MouseAction::LeftUp, to, platform::kMouseCtrl);
    ASSERT_EQ(part.PointCount[0], 4);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandUndo));
    EXPECT_EQ(part.PointCount[0], 3);

    // With every graph shown, a click on a title makes that graph current.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    platform::automation::SendMouseToItem(view, kFirstGraphTitle + 3, platform::MouseAction::LeftDown, {5, 5});
    EXPECT_EQ(Doc().CurrentGraph[kDiode], 3);
    EXPECT_EQ(view.ItemText(kFirstColumnHeader + 1), "Ir/If");
}

// One data-sheet point of a JFET's transfer curve, typed as the sheet gives it, starts
// the model on that point: ngspice 39 (J1 d g 0, VD d 0 +-15, .model NJF/PJF VTO=-2
// BETA=2.5e-3 LAMBDA=1e-3) gives 2.5375 mA at Vgs = -1 V (N) and +1 V (P). A P-channel
// JFET is depleted by a VTO below zero as well.
TEST_F(GraphPlotTest, ASingleTransferPointStartsTheJfetOnThatPoint) {
    const struct { int kind; const char* vgs; const char* id; } cases[] = {{5, "-1", "2.5375m"}, {6, "1", "-2.5375m"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + c.kind));
        ASSERT_EQ(View().ItemText(kFirstConditionField), "15");  // Vds; LAMBDA starts at 1m
        TypeRows({{std::stod(c.vgs), ParseNumberText(c.id)}});
        ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
        const ModelDataPart& part = *Doc().CurrentPart;
        EXPECT_NEAR(part.Params[FindParam(4, "VTO")], -2, 1e-12);
        EXPECT_NEAR(part.Params[FindParam(4, "BETA")] / 2.5e-3, 1, 0.02);
        EXPECT_LT(View().Plot(0).percentError, 1);
    }
}

// A value being typed is kept when the user goes on with the mouse: a click into a
// graph or on another graph's title commits the field first.
TEST_F(GraphPlotTest, AFieldBeingTypedIsKeptWhenTheMouseGoesOn) {
    TypeRows({{0.6, 1e-4}, {0.8, 1e-2}});
    DocumentView& view = View();
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    const ModelDataPart& part = *Doc().CurrentPart;
    struct Step { int field; const char* text; int control; };
    const Step steps[] = {
        {kFirstDataField + 12, "0.7", kFirstGraphFrame},      // a third row's voltage, then a click into the graph
        {kFirstDataField + 22, "1m", kFirstGraphTitle + 1},    // its current, then the title of Cj vs. Vr
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        view.FocusItem(step.field);
        platform::automation::SendTextToItem(view, step.field, step.text);
        const platform::Rect area = view.PlotRect(0);
        const platform::Point at{(area.left + area.right) / 2, step.control == kFirstGraphFrame ? (area.top + area.bottom) / 2 : 5};
        platform::automation::SendMouseToItem(view, step.control, platform::MouseAction::LeftDown, at, platform::kMouseCtrl);
        platform::automation::SendMouseToItem(view, step.control, platform::MouseAction::LeftUp, at, platform::kMouseCtrl);
    }
    ASSERT_EQ(part.PointCount[0], 4);  // the typed row and the clicked one
    EXPECT_DOUBLE_EQ(part.ColumnX[0][2], 0.7);
    EXPECT_DOUBLE_EQ(part.ColumnY[0][2], 1e-3);
    EXPECT_EQ(Doc().CurrentGraph[kDiode], 1);
}

// Data sheets draw output curves at gate voltages such as 4.5 V: a point clicked beside
// one joins that curve with its gate voltage as typed, on either channel type.
TEST_F(GraphPlotTest, APointClickedBesideAnOutputCurveTakesThatCurvesGateVoltage) {
    for (int kind : {3, 4}) {  // NMOS, PMOS
        SCOPED_TRACE(kind);
        ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + kind));
        ASSERT_TRUE(frame.ExecuteCommand(10507));
        ASSERT_TRUE(frame.ExecuteCommand(10507));
        ASSERT_EQ(Doc().CurrentGraph[kMosfet], 2);
        const double s = kind == 3 ? 1 : -1;
        std::vector<std::vector<double>> rows;
        for (double vgs : {4.5, 7.5})
            for (double vds : {1, 5, 10}) rows.push_back({s * vds, s * 2 * (vgs - 3) * (vgs - 3), s * vgs});
        TypeRows(rows);
        DocumentView& view = View();
        const platform::Rect area = view.PlotRect(2);
        const GraphPlot& plot = view.Plot(2);
        ASSERT_EQ(plot.points.size(), 6u);
        // Three pixels right of the 4.5 V curve's middle point.
        const platform::Point at{ValueToPixel(plot, area, plot.points[1].x, 0) + 3,
                                 ValueToPixel(plot, area, plot.points[1].y, 1)};
        platform::automation::SendMouseToItem(view, kFirstGraphFrame + 2, platform::MouseAction::LeftDown, at, platform::kMouseCtrl);
        platform::automation::SendMouseToItem(view, kFirstGraphFrame + 2, platform::MouseAction::LeftUp, at, platform::kMouseCtrl);
        ASSERT_EQ(Doc().CurrentPart->PointCount[2], 7);
        EXPECT_EQ(view.ItemText(kFirstDataField + 26), s > 0 ? "4.5" : "-4.5");
        EXPECT_EQ(Doc().CurrentPart->ColumnZ[2][6], Doc().CurrentPart->ColumnZ[2][0]);
        EXPECT_EQ(view.Plot(2).runs.size(), 2u);  // still two curves
    }
}

}  // namespace graph_plot
}  // namespace ob7::modelfit
