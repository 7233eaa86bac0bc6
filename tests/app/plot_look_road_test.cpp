// The looks a user gives the analysis window of a schematic stay with the circuit: the
// colours and fonts of its fixed elements set on the Colors, Fonts, and Lines page and by
// Change Font, its trackers, Same Y Scales and Save Range Edits, and each curve's style,
// ranges and formats. They are saved with the circuit (File > Save As), come back when
// the saved file is opened and analysed again, and a second save writes the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/tool_buttons.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "foundation/font_record.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/property_sheet.h"
#include "plots/analysis_window.h"
#include "plots/plot_colour_page.h"
#include "plots/plot_format_page.h"
#include "plots/plot_properties.h"
#include "plots/performance_window.h"
#include "plots/plot_view.h"
#include "schematic_drawing.h"
#include "text_circuit_frame.h"
#include "ui/framework/fonts.h"
#include "ui/framework/io_frame.h"

using namespace ob7;

namespace {

constexpr int kUnderlineBox = 1005;  // of the font controls on the colours page

struct PlotLookRoad : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7plotlookroad", platform::Rect{0, 0, 1100, 760});
        InstallAnalysisCommands(frame);
        InstallToolBarTables();
        InstallDocumentOpeners();
        frame.Show(true);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
    std::string First() { return reports.texts.empty() ? "" : reports.texts.front(); }
    // Opens a schematic, starts an analysis (17600 transient, 17601 AC) and runs it.
    CAPDraw* OpenAndRun(const std::filesystem::path& path, int command = 17600) {
        int code = 0;
        if (!OpenCircuitFile(path.string(), 1, 0, code)) return nullptr;
        reports.texts.clear();
        if (!frame.ExecuteCommand(command) || !ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    std::string SaveCircuitAs(const std::filesystem::path& saved) {
        FindCircuitWindow()->Activate();
        platform::automation::QueueFileDialogAnswer({saved.string()});
        if (!frame.ExecuteCommand(kCmdSaveAs)) return {};
        return schematic_test::ReadAll(saved);
    }
    CCTDraw* Circuit() { return dynamic_cast<CCTDraw*>(FindCircuitWindow()->draw); }
    // Ends the analysis and closes the circuit unsaved.
    void CloseCircuit() {
        EndCircuitAnalysis();
        Circuit()->modified = 0;
        FindCircuitWindow()->Close();
        platform::Application::PumpMessages();
    }
    std::filesystem::path Example(const char* name) {
        const std::filesystem::path path = folder / name;
        std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic" / name, path,
                                   std::filesystem::copy_options::overwrite_existing);
        return path;
    }
};

// What the window shows of its looks.
struct Look {
    FontRecord text{}, tracker{}, object{}, labels{};
    int textColour = 0, grid = 0, graphBackground = 0, baseline = 0, windowBackground = 0, select = 0, selectBox = 0;
    int branch[2] = {}, trackerFrame = 0, trackerFill = 0, labelBackground = 0;
    int trackers[3] = {}, sameY = 0, saveRanges[3] = {};
    bool operator==(const Look&) const = default;
};
Look LookOf(const CAPDraw& v) {
    Look l;
    FontToRecord(v.labelFont, l.text);
    FontToRecord(v.tagFont, l.tracker);
    l.object = v.objects.defaultFont;
    l.labels = v.pointLabelFont;
    l.textColour = v.colours.text;
    l.grid = v.colours.grid;
    l.graphBackground = v.colours.graphBackground;
    l.baseline = v.colours.baseline;
    l.windowBackground = v.colours.windowBackground;
    l.select = v.selectionColour;
    l.selectBox = v.colours.selectBox;
    l.branch[0] = v.colours.cursorBranch[0];
    l.branch[1] = v.colours.cursorBranch[1];
    l.trackerFrame = v.tagFrameColour;
    l.trackerFill = v.tagFillColour;
    l.labelBackground = v.pointLabelBackground;
    l.trackers[0] = v.trackCursor;
    l.trackers[1] = v.trackIntercept;
    l.trackers[2] = v.trackMouse;
    l.sameY = v.data.sameYScales;
    for (int k = 0; k < 3; ++k) l.saveRanges[k] = v.saveRangeEdits[k];
    return l;
}

// The section of the file that starts with the header, up to the next one.
std::string Section(const std::string& file, const std::string& header, size_t from = 0) {
    const size_t at = file.find(header + "\n", from);
    if (at == std::string::npos) return {};
    const size_t end = file.find("\n[", at + 1);
    return file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}
std::vector<std::string> KeysOf(const std::string& section) {
    std::vector<std::string> keys;
    std::istringstream in(section);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line))
        if (!line.empty()) keys.push_back(line.substr(0, line.find('=')));
    return keys;
}

// On the colours page: selects an item and clicks a colour of its first (0) or second
// (1) set.
void PickColour(platform::Dialog& page, int item, int set, int colour) {
    page.SetCurSel(kColObjects, item);
    page.OnControlNotify(kColObjects, platform::Notify::SelChange);
    platform::automation::ClickItem(page, (set == 0 ? kColFirstButtons : kColSecondButtons) + colour);
}

}  // namespace

// A circuit saved before the window gave its look back shows the look of new plots, as it
// did, and an analysis that changes nothing leaves the circuit unchanged.
TEST_F(PlotLookRoad, ACircuitWithoutALookOfItsOwnShowsTheDefaults) {
    CAPDraw* view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    const CAPDraw fresh;
    EXPECT_TRUE(LookOf(*view) == LookOf(fresh));
    EXPECT_EQ(view->colours.graphBackground, CurrentPlotStyles(kDraw2DPlot).first[CG2DColorPage::kGraphBackground]);
    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    const std::string example =
        schematic_test::ReadAll(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir");
    EXPECT_EQ(Section(SaveCircuitAs(folder / "untouched.cir"), "[Analysis]"), Section(example, "[Analysis]"));
}

TEST_F(PlotLookRoad, ColoursFontsAndSwitchesComeBackWithTheSavedCircuit) {
    CAPDraw* view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    ASSERT_EQ(view->data.plottedCount, 2);
    using Item = CG2DColorPage::Item;
    constexpr int kFirstCurve = 13;  // after the twelve items and "Plot All"
    bool shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
        if (!sheet || !sheet->Page(2)) return 2;
        shown = true;
        // Scales and Formats: Save Range Edits.
        sheet->SetActivePage(1);
        platform::automation::ClickItem(*sheet->Page(1), kFmtSaveRanges);
        sheet->SetActivePage(2);
        platform::Dialog& page = *sheet->Page(2);
        PickColour(page, Item::kGrid, 0, 9);
        PickColour(page, Item::kGraphBackground, 0, 56);
        PickColour(page, Item::kBaseline, 0, 12);
        PickColour(page, Item::kWindowBackground, 0, 57);
        PickColour(page, Item::kSelect, 0, 10);
        PickColour(page, Item::kSelectBox, 0, 13);
        PickColour(page, Item::kSelectPrimary, 0, 5);
        PickColour(page, Item::kSelectSecondary, 0, 6);
        PickColour(page, Item::kTracker, 1, 14);
        PickColour(page, Item::kDataPointLabels, 0, 3);
        PickColour(page, Item::kDataPointLabels, 1, 40);
        PickColour(page, Item::kInitialObject, 0, 2);
        // The tracker's text underlined.
        PickColour(page, Item::kTracker, 0, 1);
        platform::automation::ClickItem(page, kUnderlineBox);
        // The first curve's line and text.
        PickColour(page, kFirstCurve, 1, 4);
        PickColour(page, kFirstCurve, 0, 5);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdProperties));
    ASSERT_TRUE(shown);
    // The axis text by the window's Change Font, the trackers and Same Y Scales by its
    // menu commands.
    platform::automation::QueueFontDialogAnswer([](platform::Font& font) {
        font.face = "Courier New";
        font.height = -19;
        font.weight = 700;
        return true;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdChangeFont));
    const CAPDraw fresh;
    for (int command : {kCmdTrackIntercept, kCmdTrackMouse, kCmdSameYScales})
        ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(command));
    const Look set = LookOf(*view);
    EXPECT_EQ(set.grid, 9);
    EXPECT_EQ(set.trackerFill, 14);
    EXPECT_EQ(set.text.height, -19);
    EXPECT_NE(set.trackers[1], LookOf(fresh).trackers[1]);
    EXPECT_EQ(set.saveRanges[0], 1);
    EXPECT_EQ(view->data.curves[0].style.lineColour, 4);

    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::string file = SaveCircuitAs(folder / "looks.cir");
    // The window's section holds every key of its look, in the file's order.
    const std::string analysis = Section(file, "[Analysis]");
    const std::vector<std::string> expected = {
        "Window Placement", "Window Placement in Probe", "Num Out Header Left", "Num Out Header Center",
        "Num Out Header Right", "Num Out Delimiter", "Analysis Text", "Analysis Grid Color",
        "Analysis Graph Background", "Object Default", "Analysis Window Background", "NumOut", "ScaleColor",
        "Select Color", "Select Box Color", "Cursor Select Color Primary", "Cursor Select Color Secondary",
        "Tracker Intercept", "Tracker Mouse", "Tracker Cursor", "Tracker Foreground", "Tracker Background",
        "Baseline color", "Data Point Labels Color Fore", "Data Point Labels Color Back", "Same Y Scales",
        "T.Save_For_Future", "A.Save_For_Future", "D.Save_For_Future", "T.Reduce_Display", "T.Reduce_Save",
        "A.Reduce_Display", "A.Reduce_Save", "D.Reduce_Display", "D.Reduce_Save"};
    EXPECT_EQ(KeysOf(analysis), expected) << analysis;
    char text[200];
    std::snprintf(text, sizeof text, "\nAnalysis Text=Height=-19,FStyle=4,Color=%d,Name=Courier New\n", set.textColour);
    for (const std::string& entry :
         {std::string(text), std::string("\nAnalysis Grid Color=9\nAnalysis Graph Background=56\n"),
          std::string("\nAnalysis Window Background=57\n"), std::string("\nScaleColor=On\nSelect Color=10\nSelect Box Color=13\n"),
          std::string("\nCursor Select Color Primary=5\nCursor Select Color Secondary=6\n"),
          std::string("\nTracker Background=14\nBaseline color=12\n"), std::string("\nData Point Labels Color Back=40\n"),
          std::string("\nSame Y Scales=") + (set.sameY ? "Yes" : "No") + "\n",
          std::string("\nT.Save_For_Future=Yes\nA.Save_For_Future=No\nD.Save_For_Future=No\n")})
        EXPECT_NE(analysis.find(entry), std::string::npos) << entry << analysis;
    EXPECT_NE(analysis.find("\nObject Default=Height="), std::string::npos);
    EXPECT_NE(analysis.find(",FStyle=1,Color=1,Name="), std::string::npos) << analysis;  // the tracker
    const std::string curve = Section(file, "[WaveForm]");
    EXPECT_NE(curve.find("\nLine Color=4\nText Color=5\n"), std::string::npos) << curve;

    // Opened again and analysed, the window looks as it was left.
    CloseCircuit();
    view = OpenAndRun(folder / "looks.cir");
    ASSERT_NE(view, nullptr) << First();
    EXPECT_TRUE(LookOf(*view) == set);
    // The picture of the window as it came back (red grid, grey backgrounds, bold Courier).
    platform::Application::PumpMessages();
    std::filesystem::create_directories("png");
    EXPECT_TRUE(view->Grab().SavePng("png/plot_look_reopened.png"));
    EXPECT_EQ(view->data.curves[0].style.lineColour, 4);
    EXPECT_EQ(view->data.curves[0].style.textColour, 5);
    circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    EXPECT_EQ(SaveCircuitAs(folder / "looks_again.cir"), file);
}

// A circuit written by another program holds the window's look in its [Analysis]
// section: the window shows each entry, the colours and fonts the section names and the
// defaults where it names none.
TEST_F(PlotLookRoad, TheWindowShowsTheLookItsCircuitFileHolds) {
    std::string text = schematic_test::ReadAll(Example("rc_filter.cir"));
    const size_t at = text.find("Analysis Text=");
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find("T.Reduce_Display=", at);
    text.replace(at, end - at,
                 "Analysis Text=Height=-21,FStyle=2,Color=4,Name=Times New Roman\nAnalysis Grid Color=10\n"
                 "Analysis Graph Background=59\nObject Default=Height=-13,FStyle=0,Color=9,Name=Arial\n"
                 "Analysis Window Background=58\nNumOut=Height=-13,FStyle=0,Color=0,Name=Courier New\n"
                 "ScaleColor=On\nSelect Color=13\nSelect Box Color=2\nCursor Select Color Primary=3\n"
                 "Cursor Select Color Secondary=11\nTracker Intercept=True\nTracker Mouse=False\n"
                 "Tracker Cursor=False\nTracker Foreground=Height=-15,FStyle=4,Color=12,Name=Arial\n"
                 "Tracker Background=7\nBaseline color=1\n"
                 "Data Point Labels Color Fore=Height=-11,FStyle=0,Color=6,Name=Arial\n"
                 "Data Point Labels Color Back=48\nAnimateWait=0\nAnimateWaitTime=0\nSame Y Scales=Yes\n"
                 "T.Save_For_Future=No\nA.Save_For_Future=Yes\nD.Save_For_Future=No\n");
    const std::filesystem::path path = folder / "another.cir";
    std::ofstream(path, std::ios::binary) << text;
    CAPDraw* view = OpenAndRun(path);
    ASSERT_NE(view, nullptr) << First();
    const Look l = LookOf(*view);
    struct Case {
        const char* what;
        int shown, expected;
    };
    for (const Case& c : std::initializer_list<Case>{{"text height", l.text.height, -21},
                                                     {"text style", l.text.style, 2},
                                                     {"text colour", l.textColour, 4},
                                                     {"grid", l.grid, 10},
                                                     {"graph background", l.graphBackground, 59},
                                                     {"object colour", l.object.color, 9},
                                                     {"object height", l.object.height, -13},
                                                     {"window background", l.windowBackground, 58},
                                                     {"select", l.select, 13},
                                                     {"select box", l.selectBox, 2},
                                                     {"primary", l.branch[0], 3},
                                                     {"secondary", l.branch[1], 11},
                                                     {"intercept", l.trackers[1], 1},
                                                     {"mouse", l.trackers[2], 0},
                                                     {"cursor", l.trackers[0], 0},
                                                     {"tracker height", l.tracker.height, -15},
                                                     {"tracker style", l.tracker.style, 4},
                                                     {"tracker colour", l.trackerFrame, 12},
                                                     {"tracker background", l.trackerFill, 7},
                                                     {"baseline", l.baseline, 1},
                                                     {"label colour", l.labels.color, 6},
                                                     {"label height", l.labels.height, -11},
                                                     {"label background", l.labelBackground, 48},
                                                     {"same Y", l.sameY, 1},
                                                     {"T ranges", l.saveRanges[0], 0},
                                                     {"A ranges", l.saveRanges[1], 1}})
        EXPECT_EQ(c.shown, c.expected) << c.what;
    EXPECT_STREQ(FaceName(l.text.face), "Times New Roman");
    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
}

// Plus Mark and Horizontal Cursor of the View menu are the circuit's: a circuit saved
// with them on shows them on again, beside a circuit that has them off.
TEST_F(PlotLookRoad, PlusMarkAndHorizontalCursorStayWithTheirCircuit) {
    CAPDraw* view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    ASSERT_EQ(AnalysisPlusMark[0], 0);
    ASSERT_EQ(AnalysisHorizontalCursor[0], 0);
    for (int command : {kCmdPlusMark, kCmdHorizontalCursor}) ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(command));
    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::string file = SaveCircuitAs(folder / "marked.cir");
    const std::string limits = Section(file, "[Limits]");
    EXPECT_NE(limits.find("\nOPT=64\nPLUSMARK=True\nHorizontal Cursor=True\n"), std::string::npos) << limits;
    CloseCircuit();

    // The example has them off; the saved circuit on.
    view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(AnalysisPlusMark[0], 0);
    EXPECT_EQ(AnalysisHorizontalCursor[0], 0);
    CloseCircuit();
    view = OpenAndRun(folder / "marked.cir");
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(AnalysisPlusMark[0], 1);
    EXPECT_EQ(AnalysisHorizontalCursor[0], 1);
    circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    EXPECT_EQ(SaveCircuitAs(folder / "marked_again.cir"), file);
    CloseCircuit();
    // Back to the example, they are off again.
    view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(AnalysisPlusMark[0], 0);
    EXPECT_EQ(AnalysisHorizontalCursor[0], 0);
}
// A curve's ranges, grid and number format set on Scales and Formats with Save Range
// Edits, and an AC curve's Plot Type, are its row's: saved with the circuit and shown
// again when it is opened and analysed.
TEST_F(PlotLookRoad, CurveScalesFormatsAndChartsComeBackWithTheSavedCircuit) {
    CAPDraw* view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    bool shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
        if (!sheet || !sheet->Page(1)) return 2;
        shown = true;
        sheet->SetActivePage(1);
        platform::Dialog& page = *sheet->Page(1);
        platform::automation::ClickItem(page, kFmtSaveRanges);
        page.SetCurSel(kFmtCurveList, 0);
        page.OnControlNotify(kFmtCurveList, platform::Notify::SelChange);
        for (auto [id, text] : {std::pair{kFmtLowY, "-0.5"}, {kFmtHighY, "1.5"}, {kFmtGridY, "0.25"}, {kFmtBoldY, "0.5"}}) {
            page.SetItemText(id, text);
            page.OnControlNotify(id, platform::Notify::KillFocus);
        }
        page.SetCurSel(kFmtSlope, 2);  // dB/Decade
        page.OnControlNotify(kFmtSlope, platform::Notify::SelChange);
        // The Y value format: engineering, 4 digits.
        platform::automation::QueueModalScript([](platform::Dialog& format) {
            format.CheckRadioButton(5801, 5803, 5802);
            format.SetItemText(5804, "4");
            platform::automation::ClickItem(format, 1);
            return 1;
        });
        platform::automation::ClickItem(page, kFmtValueFormatY);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdProperties));
    ASSERT_TRUE(shown);
    const AxisScaleRecord y = view->data.curves[0].axis[kYAxis];
    EXPECT_EQ(y.min, -0.5);
    EXPECT_EQ(y.max, 1.5);
    EXPECT_EQ(y.gridStep, 0.25);
    EXPECT_STREQ(y.valueFormat.spec.text, "4");
    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    std::string file = SaveCircuitAs(folder / "scaled.cir");
    const std::string row = Section(file, "[WaveForm]");
    for (const char* entry : {"\nYRng=1.5,-0.5\n", "\nRange Grid Y=0.25\n", "\nRange Bold Y=0.5\n", "\nVFmtY=4\n",
                              "\nSlope Calculation=dB/Decade\n"})
        EXPECT_NE(row.find(entry), std::string::npos) << entry << row;
    CloseCircuit();

    view = OpenAndRun(folder / "scaled.cir");
    ASSERT_NE(view, nullptr) << First();
    const AxisScaleRecord back = view->data.curves[0].axis[kYAxis];
    EXPECT_EQ(back.min, -0.5);
    EXPECT_EQ(back.max, 1.5);
    EXPECT_EQ(back.gridStep, 0.25);
    EXPECT_EQ(back.minorStep, 0.5);
    EXPECT_STREQ(back.valueFormat.spec.text, "4");
    EXPECT_EQ(view->data.curves[0].slope, 2);
    circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    EXPECT_EQ(SaveCircuitAs(folder / "scaled_again.cir"), file);

    // The AC plot as a polar chart.
    ASSERT_TRUE(frame.ExecuteCommand(17601)) << First();
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis));
    view = ActiveAnalysisView();
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CG2DPropSheet&>(d);
        CG2DPlotPage& page = *sheet.plotPage;
        page.SetCurSel(kPropPlotType, kChartPolar);
        page.OnControlNotify(kPropPlotType, platform::Notify::SelChange);
        platform::automation::ClickItem(sheet, 1);
        return 1;
    });
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdProperties));
    ASSERT_EQ(view->data.curves[0].chartKind, kChartPolar);
    EndCircuitAnalysis();
    file = SaveCircuitAs(folder / "polar.cir");
    const size_t ac = file.find("[Limits]\nAnalysis=AC\n");
    ASSERT_NE(ac, std::string::npos);
    const std::string acRow = Section(file, "[WaveForm]", ac);
    EXPECT_NE(acRow.find("\nChart Type=Polar\n"), std::string::npos) << acRow;
    CloseCircuit();
    view = OpenAndRun(folder / "polar.cir", 17601);
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(view->data.curves[0].chartKind, kChartPolar);
    EXPECT_EQ(view->data.curves[1].chartKind, kChartPolar);
}

// The View menu's options (grids, data points) set in a schematic's analysis are the
// circuit's: saved in its run-option word and shown again when it is opened, whatever
// another circuit left. A circuit whose word holds none shows the program's options, not
// those the last circuit showed.
TEST_F(PlotLookRoad, ViewOptionsStayWithTheirCircuit) {
    // The options are the program's between circuits: the next test gets them back.
    struct Restore {
        int saved = AnalysisFlags[0];
        ~Restore() { AnalysisFlags[0] = saved; }
    } restore;
    CAPDraw* view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    const int before = view->ViewOptions();
    ASSERT_TRUE(before & kViewHorizontalGrids);
    ASSERT_FALSE(before & kViewDataPoints);
    // Horizontal Axis Grids off, Data Points on.
    for (int command : {kCmdViewFirst + 3, kCmdViewFirst + 0}) ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(command));
    const int set = view->ViewOptions();
    EXPECT_EQ(set, (before & ~kViewHorizontalGrids) | kViewDataPoints);
    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::string file = SaveCircuitAs(folder / "viewed.cir");
    EXPECT_NE(Section(file, "[Limits]").find("\nOPT=" + std::to_string(64 | set) + "\n"), std::string::npos) << file;
    CloseCircuit();

    // The example holds no options: it shows the program's; Data Points goes on there.
    view = OpenAndRun(Example("rc_filter.cir"));
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(view->ViewOptions(), before);
    ASSERT_TRUE(ActiveAnalysisWindow()->ExecuteCommand(kCmdViewFirst + 0));
    EXPECT_TRUE(view->ViewOptions() & kViewDataPoints);
    CloseCircuit();
    // The saved circuit shows its own.
    view = OpenAndRun(folder / "viewed.cir");
    ASSERT_NE(view, nullptr) << First();
    EXPECT_EQ(view->ViewOptions(), set);
    circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    EXPECT_EQ(SaveCircuitAs(folder / "viewed_again.cir"), file);
}

// A performance window's look set on its colour page (its text font, grid, colours and
// trackers) is saved in its [Performance] section and comes back with the circuit. Its
// section as circuits held it before (a blank font, the frame's colour 64) shows the
// look of new performance windows.
TEST_F(PlotLookRoad, APerformanceWindowsLookComesBackWithTheSavedCircuit) {
    std::string text = schematic_test::ReadAll(Example("rc_filter.cir"));
    text += "\n[Performance]\nAnalysis=Transient\nTitle=Peak\nAutoTitle=No\n"
            "Font=Height=0,FStyle=0,Color=0,Name=Arial\nObject Default Font=Height=0,FStyle=0,Color=0,Name=Arial\n"
            "Grid Color=8\nGraph Background=15\nWinBackGround Color=64\nSelect Color=9\nSame Y Scales=No\n"
            "\n[Performance WaveForm]\nPMExpression=Peak_Y(V(OUT),1,1)\nXData=0\nZData=0\nEnable=1\n";
    const std::filesystem::path path = folder / "performance.cir";
    std::ofstream(path, std::ios::binary) << text;
    auto openPerformance = [&](const std::filesystem::path& file) -> CPMDraw* {
        int code = 0;
        if (!OpenCircuitFile(file.string(), 1, 0, code) || !frame.ExecuteCommand(17600)) return nullptr;
        for (CDraw* view : ViewList())
            if (auto* p = dynamic_cast<CPMDraw*>(view)) return p;
        return nullptr;
    };
    CPMDraw* performance = openPerformance(path);
    ASSERT_NE(performance, nullptr) << First();
    const CPMDraw fresh;
    EXPECT_TRUE(LookOf(*performance) == LookOf(fresh));

    auto* window = dynamic_cast<CMDIFrame*>(performance->frame);
    ASSERT_NE(window, nullptr);
    using Item = CG2DColorPage::Item;
    bool shown = false;
    platform::automation::QueueModalScript([&](platform::Dialog& d) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(&d);
        for (int i = 0; sheet && sheet->Page(i); ++i) {
            if (!dynamic_cast<CG2DColorPage*>(sheet->Page(i))) continue;
            shown = true;
            sheet->SetActivePage(i);
            platform::Dialog& page = *sheet->Page(i);
            PickColour(page, Item::kGrid, 0, 9);
            page.SetCurSel(kColWidth, 2);
            page.OnControlNotify(kColWidth, platform::Notify::SelChange);
            PickColour(page, Item::kWindowBackground, 0, 57);
            PickColour(page, Item::kSelectBox, 0, 13);
            PickColour(page, Item::kBaseline, 0, 12);
            PickColour(page, Item::kTracker, 1, 14);
            PickColour(page, Item::kGeneralText, 0, 5);
            platform::automation::ClickItem(page, kUnderlineBox);
            PickColour(page, Item::kInitialObject, 0, 2);
        }
        platform::automation::ClickItem(d, 1);
        return 1;
    });
    ASSERT_TRUE(window->ExecuteCommand(kCmdProperties));
    ASSERT_TRUE(shown);
    const Look set = LookOf(*performance);
    EXPECT_EQ(set.grid, 9);
    EXPECT_EQ(set.textColour, 5);
    EXPECT_EQ(set.text.style, 1);
    EXPECT_EQ(performance->colours.gridWidth, 3);

    CCTDraw* circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_TRUE(circuit->IsModified());
    const std::string file = SaveCircuitAs(folder / "performance_saved.cir");
    const std::string section = Section(file, "[Performance]");
    const std::vector<std::string> expected = {
        "Analysis", "Title", "AutoTitle", "Window Placement", "Font", "Grid Color", "Grid Weight", "Grid Pattern", "Graph Background",
        "Object Default Font", "WinBackGround Color", "Select Color", "Select Box Color", "Tracker Intercept",
        "Tracker Mouse", "Tracker Cursor", "Tracker Foreground", "Tracker Background", "Baseline color",
        "Static Grids", "ScaleColor", "Same Y Scales", "Options", "Horizontal Cursor"};
    EXPECT_EQ(KeysOf(section), expected) << section;
    for (const char* entry : {",FStyle=1,Color=5,Name=", "\nGrid Color=9\nGrid Weight=3\n", "\nWinBackGround Color=57\n",
                              "\nSelect Box Color=13\nTracker Intercept=", "\nTracker Background=14\nBaseline color=12\n"})
        EXPECT_NE(section.find(entry), std::string::npos) << entry << section;

    CloseCircuit();
    performance = openPerformance(folder / "performance_saved.cir");
    ASSERT_NE(performance, nullptr) << First();
    EXPECT_TRUE(LookOf(*performance) == set);
    EXPECT_EQ(performance->colours.gridWidth, 3);
    circuit = Circuit();
    EndCircuitAnalysis();
    EXPECT_FALSE(circuit->IsModified());
    EXPECT_EQ(SaveCircuitAs(folder / "performance_again.cir"), file);
}
