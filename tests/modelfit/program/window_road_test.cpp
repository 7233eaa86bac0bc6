// The fitting program as a user drives it, offscreen, in one sequence through the
// frame's commands: New, a diode's data typed in, Initialize, Optimize, the graphs
// against the closed-form diode, Step Parameters, Manual and Auto Scale, Model
// Defaults, Preferences, Color Preferences, Add Part, Parts List, Find, Sort, Merge,
// Save, Close and Open again with every record read back as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/message_codes.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_settings.h"
#include "modelfit/modelfit_test_files.h"
#include "modelfit/model_numbers.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/find_part_dialog.h"
#include "modelfit/program/graph_plot.h"
#include "modelfit/program/manual_scale_dialog.h"
#include "modelfit/program/model_default_editor.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/model_preferences.h"
#include "modelfit/program/new_file_dialog.h"
#include "modelfit/program/parts_list_dialog.h"
#include "modelfit/program/step_parameters_dialog.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/qt_app.h"
#include "program_fixture.h"

namespace ob7::modelfit {
namespace model_window {

namespace automation = platform::automation;
using automation::ClickItem;
using automation::QueueModalScript;

constexpr int kMerge = 10209, kSort = 10210, kPartsListCommand = 10500, kFindPartCommand = 10501;

// The diode the data come from: Vf = N Vt ln(If / IS + 1) + If RS, Vt = kT/q at 300.15 K.
constexpr double kThermalVoltage = 1.380649e-23 * 300.15 / 1.602176634e-19;
double DiodeVoltage(double current, double is, double n, double rs) {
    return n * kThermalVoltage * std::log(current / is + 1) + current * rs;
}

std::string G(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

class WindowRoadTest : public test::ProgramFrameTest {};

std::vector<std::string> Names(const MdlDocument& doc) {
    std::vector<std::string> names;
    for (const ModelDataPart& part : doc.Parts) names.push_back(part.Texts[0]);
    return names;
}

void ExpectSameRecord(const ModelDataPart& a, const ModelDataPart& b) {
    SCOPED_TRACE(a.Texts[0]);
    EXPECT_EQ(a.DeviceType, b.DeviceType);
    EXPECT_EQ(a.Polarity, b.Polarity);
    EXPECT_EQ(a.Texts, b.Texts);
    EXPECT_EQ(a.Params, b.Params);
    for (int g = 0; g < GraphSlots; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(a.Cond1[g], b.Cond1[g]);
        EXPECT_EQ(a.Cond2[g], b.Cond2[g]);
        EXPECT_EQ(a.PointCount[g], b.PointCount[g]);
        for (int i = 0; i < a.PointCount[g]; ++i) {
            EXPECT_EQ(a.ColumnX[g][i], b.ColumnX[g][i]) << i;
            EXPECT_EQ(a.ColumnY[g][i], b.ColumnY[g][i]) << i;
            if (!a.ColumnZ[g].empty()) {
                EXPECT_EQ(a.ColumnZ[g][i], b.ColumnZ[g][i]) << i;
            }
        }
    }
}

// Optimize on a new diode whose table is still empty tells the user where the points go
// and leaves the parameters and the file as they were.
TEST_F(WindowRoadTest, OptimizeWithoutDataPointsSaysWhatToType) {
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kNewFileNameEdit, "empty");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    MdlDocument& doc = window->Document();
    ASSERT_NE(doc.CurrentPart, nullptr);
    const std::vector<double> params = doc.CurrentPart->Params;
    const bool modified = doc.Modified;
    const size_t before = automation::MessageBoxTexts().size();
    automation::QueueMessageBoxAnswer(kButtonOk);
    automation::SendKey(*window, 'T', platform::kCtrlDown);
    platform::Application::PumpMessages();
    ASSERT_EQ(automation::MessageBoxTexts().size(), before + 1);
    const std::string& text = automation::MessageBoxTexts().back();
    EXPECT_NE(text.find("no data points"), std::string::npos) << text;
    EXPECT_NE(text.find("Vf"), std::string::npos) << text;
    EXPECT_NE(text.find("If"), std::string::npos) << text;
    EXPECT_EQ(doc.CurrentPart->Params, params);
    EXPECT_EQ(doc.Modified, modified);
}

// New proposes a name no file has: with NEW1.MDL saved before, it offers NEW2, and
// accepting it asks nothing and leaves the saved file alone.
TEST_F(WindowRoadTest, NewProposesANameNoFileHas) {
    test::WriteText(folder + "/NEW1.MDL", "kept");
    std::string proposed;
    QueueModalScript([&proposed](platform::Dialog& d) {
        proposed = d.ItemText(kNewFileNameEdit);
        ClickItem(d, 1);
        return 1;
    });
    const size_t before = automation::MessageBoxTexts().size();
    automation::QueueMessageBoxAnswer(kButtonNo);  // were it asked to replace the file
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    EXPECT_EQ(std::filesystem::path(proposed).filename(), "NEW2.mdl");
    EXPECT_EQ(automation::MessageBoxTexts().size(), before);
    automation::ClearAnswers();
    ASSERT_NE(frame.ActiveDocument(), nullptr);
    EXPECT_EQ(test::ReadText(folder + "/NEW1.MDL"), "kept");
}

TEST_F(WindowRoadTest, NewTypeFitPlotSetUpListSortMergeSaveAndReopen) {
    // New: a diode file named in the New File dialog.
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "New File");
        d.SetItemText(kNewFileNameEdit, "road");
        d.CheckRadioButton(kNewFileFirstKind, kNewFileFirstKind + 8, kNewFileFirstKind);
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandNew));
    DocumentWindow* window = frame.ActiveDocument();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Text(), folder + "/road.MDL");
    MdlDocument& doc = window->Document();
    DocumentView& view = window->View();
    ASSERT_EQ(doc.Parts.size(), 1u);
    EXPECT_EQ(view.ItemText(kPartKindText), "DIODE");

    // The tolerance tight enough to reach the diode's parameters, in Global Settings.
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kToleranceEdit, "1e-10");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandGlobalSettings));
    EXPECT_DOUBLE_EQ(TOL, 1e-10);

    // Six rows of IS 3e-13, N 1.6, RS 0.8, the voltages 1 % off in turn up and down, and
    // the model's name, typed into the fields.
    constexpr double kIs = 3e-13, kN = 1.6, kRs = 0.8;
    const double currents[] = {1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2};
    std::vector<double> voltages;
    view.SetItemText(kFirstTextField, "ROAD1");
    for (int r = 0; r < 6; ++r) {
        voltages.push_back(std::stod(G(DiodeVoltage(currents[r], kIs, kN, kRs) * (r % 2 ? 0.99 : 1.01))));
        view.SetItemText(kFirstDataField + 10 + r, G(voltages[r]));
        view.SetItemText(kFirstDataField + 20 + r, G(currents[r]));
    }
    ASSERT_TRUE(frame.ExecuteCommand(kCommandInitialize));
    ModelDataPart* fitted = doc.CurrentPart;
    ASSERT_EQ(fitted->PointCount[0], 6);
    EXPECT_EQ(fitted->Texts[0], "ROAD1");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOptimize));
    const double is = fitted->Params[ParamIndex(*fitted, "IS")], n = fitted->Params[ParamIndex(*fitted, "N")];
    const double rs = fitted->Params[ParamIndex(*fitted, "RS")];
    EXPECT_NEAR(n / kN, 1, 0.2);

    // The graph: the data where they were typed, the curve on the closed form with the
    // fitted parameters, and the percent error of the title that of the closed form.
    const GraphPlot& plot = view.Plot(0);
    ASSERT_TRUE(plot.hasAxes);
    ASSERT_EQ(plot.points.size(), 6u);
    double error = 0;
    for (int r = 0; r < 6; ++r) {
        EXPECT_DOUBLE_EQ(plot.points[r].x, voltages[r]);
        EXPECT_NEAR(std::pow(10.0, plot.points[r].y), currents[r], 1e-12 * currents[r]);
        const double model = DiodeVoltage(currents[r], is, n, rs);
        error += std::fabs(voltages[r] - model) / std::max(voltages[r], model);
    }
    error *= 100.0 / 6;
    EXPECT_GT(error, 0.3);
    EXPECT_NEAR(doc.PercentError, error, 0.01);
    char title[60];
    std::snprintf(title, sizeof title, "If vs. Vf Error=%.2g%%", doc.PercentError);
    EXPECT_EQ(view.ItemText(kFirstGraphTitle), title);
    ASSERT_EQ(plot.runs.size(), 1u);
    for (const PlotPoint& p : plot.runs[0]) {
        const double current = std::pow(10.0, p.y);
        EXPECT_NEAR(p.x, DiodeVoltage(current, is, n, rs), 2e-4 * p.x) << current;
    }
    const double autoXMin = plot.xMin, autoXMax = plot.xMax, autoYMin = plot.yMin;

    // Step Parameters: N 1, 1.5, 2 as three curves, then N as fitted again.
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Step Parameters");
        d.SetItemText(kStepWhatEdit, "N");
        d.CheckRadioButton(kStepLogRadio, kStepLinearRadio, kStepLinearRadio);
        d.SetItemText(kStepFromEdit, "1");
        d.SetItemText(kStepToEdit, "2");
        d.SetItemText(kStepValueEdit, "0.5");
        ClickItem(d, 1);
        for (int k = 0; k < 3; ++k) automation::PostKey(frame, platform::key::kSpace);
        return 0;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandStepParameters));
    ASSERT_EQ(view.Plot(0).family.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_FALSE(view.Plot(0).family[k].runs.empty());
        const PlotRun& run = view.Plot(0).family[k].runs[0];
        ASSERT_FALSE(run.empty());
        const PlotPoint& p = run[run.size() / 2];
        EXPECT_NEAR(p.x, DiodeVoltage(std::pow(10.0, p.y), is, 1 + 0.5 * k, rs), 2e-4 * p.x) << k;
    }
    EXPECT_EQ(fitted->Params[ParamIndex(*fitted, "N")], n);

    // Manual Scale keeps typed ranges; Auto Scale gives the data's back.
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kLowXEdit, "0.2");
        d.SetItemText(kHighXEdit, "1.2");
        d.SetItemText(kLowYEdit, "10n");
        d.SetItemText(kHighYEdit, "1");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandManualScale));
    EXPECT_DOUBLE_EQ(view.Plot(0).xMin, 0.2);
    EXPECT_DOUBLE_EQ(view.Plot(0).xMax, 1.2);
    EXPECT_NEAR(view.Plot(0).yMin, -8, 1e-12);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAutoScale));
    EXPECT_DOUBLE_EQ(view.Plot(0).xMin, autoXMin);
    EXPECT_DOUBLE_EQ(view.Plot(0).xMax, autoXMax);
    EXPECT_DOUBLE_EQ(view.Plot(0).yMin, autoYMin);

    // Model Defaults: a new diode starts with the edited initial IS.
    const int isIndex = ParamIndex(*fitted, "IS");
    QueueModalScript([&](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Model Default Editor");
        EXPECT_EQ(d.ItemText(kDefaultsNameRow + isIndex), "IS");
        d.FocusItem(kDefaultsInitialRow + isIndex);
        d.SetItemText(kDefaultsInitialRow + isIndex, "2p");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandModelDefaults));
    EXPECT_DOUBLE_EQ(ModelDefaults[kDiode][isIndex].Initial, 2e-12);

    // Preferences: Sound on. Color Preferences: the curve blue.
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Preferences");
        ClickItem(d, kPrefFirstBox + 1);
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandPreferences));
    EXPECT_EQ(Preferences, kPrefSound);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Color Preferences");
        EXPECT_EQ(d.CurSel(kColorElementList), 0);  // the curve
        ClickItem(d, kFirstSwatch + 12);
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCommandColorPreferences));
    EXPECT_EQ(CurveColor, 12);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    SavePicture(*window, "model_road_document.png");

    // Add Part: a second diode with the new default, then an NPN whose saturation graph
    // is drawn at once.
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart));
    EXPECT_DOUBLE_EQ(doc.CurrentPart->Params[isIndex], 2e-12);
    view.SetItemText(kFirstTextField, "D2");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandFirstAddPart + 1));
    view.SetItemText(kFirstTextField, "Q1");
    ASSERT_TRUE(frame.ExecuteCommand(kCommandAllGraphs));
    const GraphPlot& saturation = view.Plot(3);
    ASSERT_TRUE(saturation.hasAxes);
    ASSERT_EQ(saturation.runs.size(), 1u);
    // The default RC and RE of 0.5 ohm at the forced gain of 10 take 1.05 Ic; the
    // junctions add less than a volt.
    for (const PlotPoint& p : saturation.runs[0]) {
        const double ohmic = 1.05 * std::pow(10.0, p.x);
        EXPECT_GT(p.y, ohmic) << p.x;
        EXPECT_LT(p.y, ohmic + 1) << p.x;
    }
    view.CommitFields();
    ASSERT_EQ(Names(doc), (std::vector<std::string>{"ROAD1", "D2", "Q1"}));

    // Parts List, Find (any case), Sort.
    ASSERT_TRUE(frame.ExecuteCommand(kPartsListCommand));
    PartsListDialog& list = frame.PartsList();
    const int partsId = kPartsListFirstParts + window->Serial();
    ASSERT_EQ(list.ItemCount(partsId), 3);
    QueueModalScript([](platform::Dialog& d) {
        EXPECT_EQ(d.Text(), "Find Part");
        d.SetItemText(kFindPartEdit, "road1");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    EXPECT_EQ(doc.CurrentPart, fitted);
    EXPECT_EQ(view.ItemText(kFirstTextField), "ROAD1");
    ASSERT_TRUE(frame.ExecuteCommand(kSort));
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"D2", "Q1", "ROAD1"}));
    EXPECT_EQ(doc.Parts.back().PointCount[0], 6);
    EXPECT_EQ(doc.Parts.back().Params[isIndex], is);

    // Merge a second file: its parts go to the end.
    PartList other;
    ModelDataPart& jfet = other.emplace_back(NewPart(kJfet, kNType));
    jfet.Texts[0] = "J1";
    jfet.Texts[2] = "merged";
    test::WriteBytes(folder + "/other.MDL", MdlData(other));
    automation::QueueFileDialogAnswer({folder + "/other.MDL"});
    automation::QueueMessageBoxAnswer(kButtonOk);
    ASSERT_TRUE(frame.ExecuteCommand(kMerge));
    ASSERT_EQ(Names(doc), (std::vector<std::string>{"D2", "Q1", "ROAD1", "J1"}));
    EXPECT_EQ(list.ItemCount(partsId), 4);

    // Save, Close, Open: each record field by field as it was.
    const PartList before = doc.Parts;
    ASSERT_TRUE(frame.ExecuteCommand(kCommandSave));
    EXPECT_FALSE(doc.Modified);
    ASSERT_TRUE(frame.ExecuteCommand(kCommandClose));
    EXPECT_EQ(frame.ActiveDocument(), nullptr);
    automation::QueueFileDialogAnswer({folder + "/road.MDL"});
    ASSERT_TRUE(frame.ExecuteCommand(kCommandOpen));
    DocumentWindow* again = frame.ActiveDocument();
    ASSERT_NE(again, nullptr);
    const PartList& after = again->Document().Parts;
    ASSERT_EQ(after.size(), before.size());
    for (auto a = before.begin(), b = after.begin(); a != before.end(); ++a, ++b) ExpectSameRecord(*a, *b);
    EXPECT_FALSE(again->Document().Modified);

    // The reopened ROAD1 with its graphs, and the parts list.
    QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(kFindPartEdit, "ROAD1");
        ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kFindPartCommand));
    ASSERT_EQ(again->Document().CurrentPart->Texts[0], "ROAD1");
    SavePicture(*again, "model_road_reopened.png");
    ASSERT_EQ(frame.PartsList().ItemCount(kPartsListFirstParts + again->Serial()), 4);
    SavePicture(frame.PartsList(), "model_road_parts_list.png");
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

}  // namespace model_window
}  // namespace ob7::modelfit
