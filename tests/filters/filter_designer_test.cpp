// The filter designer through the Design menu: the pages set the requirements, OK draws
// the filter as a schematic with its source, supplies and AC analysis, and the AC
// analysis the program runs on it follows the designed response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/filter_designer_link.h"
#include "circuit/views/circuit_window.h"
#include "filters/filter_circuit.h"
#include "filters/filter_settings.h"
#include "filters/ui/filter_sheet.h"
#include "libraries/attribute_ids.h"
#include "foundation/message_codes.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "libraries/component_types.h"
#include "platform/image.h"
#include "plots/analysis_view.h"
#include "schematic_frame.h"
#include "png_path.h"

using namespace ob7;
using namespace ob7::filters;
namespace automation = platform::automation;

namespace {

struct FilterDesigner : SchematicFrame {
    void SetUp() override {
        OpenSchematicFrame("ob7filters");
        std::filesystem::copy_file(std::filesystem::path(OB7_SHIPPED_DATA) / "FILTER.BIN", folder / "FILTER.BIN",
                                   std::filesystem::copy_options::overwrite_existing);
        InstallFilterDesignerCommands(frame);
        frame.Show(true);
    }

    // Runs the designer of the Design menu with the script acting on its pages, then OK.
    void Design(int command, const std::function<void(CFilterSheet&)>& script, const std::string& pngPrefix = {}) {
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CFilterSheet&>(d);
            platform::Application::PumpMessages();
            script(sheet);
            if (!pngPrefix.empty())
                for (int page = 0; page < 3; ++page) {
                    sheet.SetActivePage(page);
                    platform::Application::PumpMessages();
                    EXPECT_TRUE(sheet.Grab().SavePng(PngPath(pngPrefix + "_page" + std::to_string(page + 1) + ".png")));
                }
            automation::ClickItem(sheet, 1);
            return 1;
        });
        ASSERT_TRUE(frame.ExecuteCommand(command));
        platform::Application::PumpMessages();
    }

    // The design the settings file of the last OK describes.
    CFilterDesign SavedDesign(int active) {
        CFilterDesign d(active);
        ReadFilterSettings(d, UserFilePath(active ? "Active.flt" : "Passive.flt").c_str());
        d.options.viewCircuit = 0;
        d.setArrays = 1;
        const int code = d.DesignFilter(0);
        EXPECT_EQ(code, 0) << (reports.texts.empty() ? std::string() : reports.texts.back());
        return d;
    }

    // Analysis/AC on the active schematic and Run: the plot's view, null when either failed.
    CAPDraw* RunAc() {
        if (!frame.ExecuteCommand(17601) || !ActiveAnalysisWindow()) return nullptr;
        if (!ActiveAnalysisWindow()->ExecuteCommand(kCmdRunAnalysis)) return nullptr;
        platform::Application::PumpMessages();
        return ActiveAnalysisView();
    }
    // The index of the plotted curve of a caption, -1 when there is none.
    static int CurveNamed(const CAPDraw& view, const std::string& caption) {
        for (int c = 0; c < view.data.plottedCount; ++c)
            if (view.data.curves[c].caption == caption) return c;
        return -1;
    }

    // Runs the AC analysis of the active schematic and compares DB(V(OUT)) (twice V(OUT)
    // for a doubly terminated ladder) with the designed response down to `floorDb`.
    void CompareAc(const CFilterDesign& design, double toleranceDb, double floorDb, const std::string& png,
                   const std::vector<double>* plotF = nullptr, const std::vector<double>* plotGain = nullptr,
                   bool comparePhase = false, double polynomialDb = 1e-3, double polynomialFloorDb = -40) {
        CAPDraw* view = RunAc();
        ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
        int gain = -1;
        for (int c = 0; c < view->data.plottedCount; ++c)
            if (view->data.curves[c].caption.find("V(OUT)") != std::string::npos && view->data.curves[c].caption.find("DB") == 0)
                gain = c;
        ASSERT_GE(gain, 0) << (reports.texts.empty() ? std::string() : reports.texts.front());
        ASSERT_GT(view->data.PointCount(gain), 100);
        int compared = 0;
        double worst = 0;
        for (int i = 0; i <= view->data.PointCount(gain); ++i) {
            const double f = view->data.X(gain, i);
            const double ideal = 20 * std::log10(std::abs(design.IdealResponse(f)));
            if (ideal < floorDb) continue;
            worst = std::max(worst, std::fabs(view->data.Y(gain, i) - ideal));
            EXPECT_NEAR(view->data.Y(gain, i), ideal, toleranceDb) << "at " << f << " Hz";
            ++compared;
        }
        EXPECT_GT(compared, 100);
        // The polynomial's own curve, DB(LP) and the like: its .DEFINE in S draws the design
        // (down to -40 dB by default: deeper, the printed coefficients' five digits show).
        int polynomial = -1;
        for (int c = 0; c < view->data.plottedCount; ++c)
            if (view->data.curves[c].caption.find("DB(") == 0 && view->data.curves[c].caption.find("V(OUT)") == std::string::npos)
                polynomial = c;
        EXPECT_GE(polynomial, 0);
        if (polynomial >= 0) {
            ASSERT_EQ(view->data.PointCount(polynomial), view->data.PointCount(gain));
            for (int i = 0; i <= view->data.PointCount(polynomial); ++i) {
                const double f = view->data.X(polynomial, i);
                const double ideal = 20 * std::log10(std::abs(design.IdealResponse(f)));
                if (ideal > std::max(floorDb, polynomialFloorDb)) {
                    EXPECT_NEAR(view->data.Y(polynomial, i), ideal, polynomialDb) << "at " << f << " Hz";
                }
            }
        }
        // The designer's Plot shows the same curve: each of its points lies on the simulated
        // one (between two of its points, in log f). The sweep has more points: it steps
        // finely past the design's band edges.
        if (plotF && plotGain) {
            const int last = view->data.PointCount(gain);
            EXPECT_GT(static_cast<size_t>(last + 1), plotF->size());
            std::vector<std::pair<double, double>> ac;
            for (int i = 0; i <= last; ++i) ac.emplace_back(view->data.X(gain, i), view->data.Y(gain, i));
            std::sort(ac.begin(), ac.end());
            for (size_t i = 0; i < plotF->size(); ++i) {
                const double f = (*plotF)[i];
                auto above = std::lower_bound(ac.begin(), ac.end(), std::make_pair(f * (1 - 1e-9), -1e300));
                ASSERT_NE(above, ac.end()) << f;
                double simulated = above->second;
                if (above->first > f * (1 + 1e-9) && above != ac.begin()) {
                    auto below = above - 1;
                    const double t = std::log(f / below->first) / std::log(above->first / below->first);
                    simulated = below->second + t * (above->second - below->second);
                }
                if ((*plotGain)[i] > floorDb) {
                    EXPECT_NEAR((*plotGain)[i], simulated, toleranceDb) << "at " << f << " Hz";
                }
            }
        }
        // The phase, up to the sign an inverting stage gives: what an all-pass is for.
        if (comparePhase) {
            int phase = -1;
            for (int c = 0; c < view->data.plottedCount; ++c)
                if (view->data.curves[c].caption.find("PH(") == 0) phase = c;
            ASSERT_GE(phase, 0);
            for (int i = 0; i <= view->data.PointCount(phase); ++i) {
                const double f = view->data.X(phase, i);
                const double ideal = std::arg(design.IdealResponse(f)) * 180 / M_PI;
                const double off = std::remainder(view->data.Y(phase, i) - ideal, 180.0);
                EXPECT_NEAR(off, 0, 0.05) << "at " << f << " Hz";
            }
        }
        RecordProperty("worst_db", std::to_string(worst));
        EXPECT_TRUE(frame.Grab().SavePng(PngPath(png)));
        EndCircuitAnalysis();
    }
};

// Types a field and leaves it, as the user's Tab does.
void Type(platform::Dialog& page, int id, const std::string& text) {
    page.SetItemText(id, text);
    page.OnControlNotify(id, platform::Notify::KillFocus);
}

CCirFrame* ActiveSchematic(CMainFrame& frame) { return dynamic_cast<CCirFrame*>(frame.ActiveChild()); }

int PartsOfType(const CircuitDocument& doc, int type) {
    int count = 0;
    for (const auto& o : doc.objects) count += o->kind == OK_COMPONENT && o->def && o->def->type == type;
    return count;
}

}  // namespace

// A 5th-order 0.5 dB Chebyshev low-pass at 1 kHz from multiple-feedback stages.
TEST_F(FilterDesigner, ChebyshevLowPassMultipleFeedbackSimulatesAsDesigned) {
    std::vector<double> plotF, plotGain;
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);  // Low-Pass
        automation::ClickItem(page, 16293);  // Mode 2: by order
        automation::ClickItem(page, 16206);  // Chebyshev
        Type(page, 16220, "0");
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "5");
        EXPECT_EQ(page.ItemText(16211), "5");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        const int mfb = impl.FindStringExact(16458, "MFB");
        ASSERT_GE(mfb, 0);
        impl.SetCurSel(16458, mfb);
        impl.OnControlNotify(16458, platform::Notify::SelChange);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        automation::ClickItem(sheet.optionsPage, 16310);  // plot the phase too
        automation::ClickItem(sheet, kIdPlotButton);
        platform::Application::PumpMessages();
        ASSERT_NE(sheet.plot, nullptr);
        sheet.plot->Move({0, 0, 640, 480});
        platform::Application::PumpMessages();
        EXPECT_TRUE(sheet.plot->Grab().SavePng(PngPath("active_lowpass_plot.png")));
        plotF = sheet.plot->view.frequency;
        plotGain = sheet.plot->view.gain;
    }, "active_lowpass");
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    const CircuitDocument& doc = *window->view.document;
    EXPECT_EQ(PartsOfType(doc, CT_OPAMP), 3);  // two MFB stages and the odd stage's follower
    EXPECT_EQ(PartsOfType(doc, CT_BATTERY), 2);
    EXPECT_EQ(PartsOfType(doc, CT_PULSE), 1);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("active_lowpass_circuit.png")));
    CFilterDesign design = SavedDesign(1);
    EXPECT_EQ(design.orderUsed, 5);
    EXPECT_EQ(design.spec.stageCircuit[kLowPass][kChebyshev][0], kMfb);
    CompareAc(design, 0.1, -120, "active_lowpass_ac.png", &plotF, &plotGain);
}

// A 4th-order Butterworth bandpass at 10 kHz with Q 5.
TEST_F(FilterDesigner, ButterworthBandpassSimulatesAsDesigned) {
    Design(kCmdActiveFilters, [](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16202);  // Bandpass
        automation::ClickItem(page, 16293);  // Mode 2
        automation::ClickItem(page, 16205);  // Butterworth
        Type(page, 16230, "0");
        Type(page, 16231, "10k");
        Type(page, 16233, "4");
        Type(page, 16234, "5");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        impl.SetCurSel(16458, impl.FindStringExact(16458, "MFB"));
        impl.OnControlNotify(16458, platform::Notify::SelChange);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    }, "active_bandpass");
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CFilterDesign design = SavedDesign(1);
    EXPECT_EQ(design.stageCount, 4);
    CompareAc(design, 0.1, -100, "active_bandpass_ac.png");
}

// A 5th-order passive Chebyshev ladder.
TEST_F(FilterDesigner, PassiveChebyshevLadderSimulatesAsDesigned) {
    Design(kCmdPassiveFilters, [](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16206);
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "5");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    }, "passive_lowpass");
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(PartsOfType(*window->view.document, CT_INDUCTOR), 2);
    EXPECT_EQ(PartsOfType(*window->view.document, CT_CAPACITOR), 3);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("passive_lowpass_circuit.png")));
    CompareAc(SavedDesign(0), 0.1, -120, "passive_lowpass_ac.png");
}

// With "Create: Macro" the stages go into a macro file, a two-pin component for it into
// "Filter.cmp", and one part of it into the new circuit, which simulates as the drawn
// filter would. The second generation reuses the definition.
TEST_F(FilterDesigner, MacroComponentPlacesAndSimulatesLikeTheCircuit) {
    auto script = [](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16206);
        Type(page, 16221, "2k");
        Type(page, 16222, "1");
        Type(page, 16223, "4");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16319);  // Create: Macro, automatic name
    };
    Design(kCmdActiveFilters, script);
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    const CircuitDocument& doc = *window->view.document;
    ASSERT_EQ(PartsOfType(doc, CT_MACRO), 1) << (reports.texts.empty() ? std::string() : reports.texts.back());
    EXPECT_EQ(PartsOfType(doc, CT_OPAMP), 0);
    const CircuitObject* part = nullptr;
    for (const auto& o : doc.objects)
        if (o->def && o->def->type == CT_MACRO) part = o.get();
    EXPECT_EQ(part->def->name, "L_C_S_2000_4");
    EXPECT_EQ(const_cast<CircuitObject*>(part)->FindAttr(ATTR_FILE)->value, "L_C_S_2000_4.MAC");
    // The program folder, the first library folder here, is never written: the macro goes
    // to the user's folder, where the AC run below finds it.
    ASSERT_TRUE(IsInProgramFolder(FirstDefaultFolder(kLibraryPath)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(UserFolder()) / "L_C_S_2000_4.MAC"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(FirstDefaultFolder(kLibraryPath)) / "L_C_S_2000_4.MAC"));
    EXPECT_TRUE(std::filesystem::exists(UserFilePath("Filter.cmp")));
    // The macro circuit is open in a window of its own, with the stages' op-amps.
    const CircuitDocument* macroDoc = nullptr;
    for (platform::MdiChildFrame* child : frame.Children())
        if (auto* w = dynamic_cast<CCirFrame*>(child); w && w->view.document &&
                                                         w->view.document->path.find("L_C_S_2000_4.MAC") != std::string::npos)
            macroDoc = w->view.document.get();
    ASSERT_NE(macroDoc, nullptr);
    EXPECT_EQ(PartsOfType(*macroDoc, CT_OPAMP), 2);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("macro_circuit.png")));
    CompareAc(SavedDesign(1), 0.1, -100, "macro_ac.png");

    // Again: the existing macro file is overwritten after the question, the definition reused.
    reports.answer = kButtonYes;
    const auto written = std::filesystem::last_write_time(UserFilePath("Filter.cmp"));
    Design(kCmdActiveFilters, script);
    EXPECT_EQ(std::filesystem::last_write_time(UserFilePath("Filter.cmp")), written);
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    EXPECT_EQ(PartsOfType(*ActiveSchematic(frame)->view.document, CT_MACRO), 1);
}

// A 5th-order elliptic low-pass: the stages with zeros, the gain adjustment and the odd
// stage. Circuits without a template for zeros are not offered.
TEST_F(FilterDesigner, EllipticLowPassWithZerosSimulatesAsDesigned) {
    Design(kCmdActiveFilters, [](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16208);  // Elliptic
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "5");
        Type(page, 16224, "1.5");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        EXPECT_LT(impl.FindStringExact(16458, "MFB"), 0);
        EXPECT_GE(impl.FindStringExact(16458, "Tow-Thomas 2"), 0);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    }, "active_elliptic");
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("active_elliptic_circuit.png")));
    CFilterDesign design = SavedDesign(1);
    EXPECT_EQ(design.orderUsed, 5);
    CompareAc(design, 0.1, -100, "active_elliptic_ac.png");
}

// Into the current circuit, with a resistor file whose values lie far from the design's:
// the rounding is refused (13649) and the user's circuit keeps what it held.
TEST_F(FilterDesigner, FailedBuildIntoTheCurrentCircuitLeavesItAsItWas) {
    const std::filesystem::path values = folder / "far.res";
    std::ofstream(values) << "Tolerance\n5%\nAdd\n1\n";
    CMDIFrame* opened = nullptr;
    CCirDraw* view = SaveAndOpen("mine.cir", [](CircuitDocument& doc) {
        doc.AddPart(FindComponentByName("Resistor", nullptr, false), 40, 40);
        doc.AddGridText("MINE", 40, 30);
    }, &opened);
    ASSERT_NE(view, nullptr);
    const size_t objects = view->document->objects.size(), texts = view->document->gridTexts.size();
    reports.texts.clear();
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        sheet.SetActivePage(1);
        automation::QueueFileDialogAnswer({values.string()});
        automation::ClickItem(*sheet.activePage, 16297);  // Resistors: Exact off, choose the file
        EXPECT_EQ(sheet.resistorFile.exact, 0);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16456);  // no preview
        automation::ClickItem(sheet.optionsPage, 16315);  // Save To: Current Circuit
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
    });
    bool refused = false;
    for (const std::string& t : reports.texts) refused = refused || t.rfind("13649:", 0) == 0;
    EXPECT_TRUE(refused);
    EXPECT_EQ(view->document->objects.size(), objects);
    EXPECT_EQ(view->document->gridTexts.size(), texts);
    EXPECT_EQ(view->document->text, "");
}

// Cancel, even after Default, writes no settings file and draws nothing.
TEST_F(FilterDesigner, CancelWritesNoSettings) {
    const size_t windows = frame.Children().size();
    automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = dynamic_cast<CFilterSheet&>(d);
        automation::ClickItem(sheet, kIdDefaultButton);
        EXPECT_TRUE(sheet.designPage.IsButtonChecked(16200));
        EXPECT_TRUE(sheet.designPage.IsButtonChecked(16292));
        EXPECT_EQ(sheet.designPage.ItemText(16244), "2000");
        // Butterworth: the ripple shows the band edge's 3.0103 dB, greyed.
        EXPECT_EQ(sheet.designPage.ItemText(16241), "3.0103");
        EXPECT_FALSE(sheet.designPage.IsItemEnabled(16241));
        automation::ClickItem(sheet, 2);
        return 2;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdActiveFilters));
    platform::Application::PumpMessages();
    EXPECT_FALSE(std::filesystem::exists(UserFilePath("Active.flt")));
    EXPECT_EQ(frame.Children().size(), windows);  // the preview window went with the sheet
}

// The sheet's button row has no Apply: Default, Plot, OK and Cancel stand one step apart up
// to the right edge. A ripple longer than its edit shows from its first digit when the
// response turns to Chebyshev, not from wherever the caret's end scrolled it.
TEST_F(FilterDesigner, ButtonRowWithoutApplyAndLongFieldsShownFromTheirStart) {
    for (int command : {kCmdActiveFilters, kCmdPassiveFilters}) {
        SCOPED_TRACE(command);
        automation::QueueModalScript([&](platform::Dialog& d) {
            auto& sheet = dynamic_cast<CFilterSheet&>(d);
            platform::Application::PumpMessages();
            EXPECT_FALSE(sheet.IsItemVisible(platform::PropertySheet::kApply));
            const platform::Rect def = sheet.ItemRect(kIdDefaultButton), plot = sheet.ItemRect(kIdPlotButton),
                                 ok = sheet.ItemRect(1), cancel = sheet.ItemRect(2);
            const int step = cancel.left - ok.left;
            EXPECT_GT(step, ok.Width());
            EXPECT_NEAR(ok.left - plot.left, step, 1);  // dialog units round to a pixel either way
            EXPECT_NEAR(plot.left - def.left, step, 1);
            EXPECT_LT(sheet.ClientRect().right - cancel.right, step - ok.Width() + 12);
            automation::ClickItem(sheet.designPage, 16206);  // Chebyshev
            platform::Application::PumpMessages();
            EXPECT_EQ(sheet.designPage.ItemText(16241), "3.010299956639812");
            int start = -1, end = -1;
            EXPECT_TRUE(sheet.designPage.EditSel(16241, start, end));
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, 0);
            EXPECT_TRUE(sheet.Grab().SavePng(
                PngPath(command == kCmdActiveFilters ? "active_sheet_buttons.png" : "passive_sheet_buttons.png")));
            automation::ClickItem(sheet, 2);
            return 2;
        });
        ASSERT_TRUE(frame.ExecuteCommand(command));
        platform::Application::PumpMessages();
    }
}

// Every stage circuit the designer offers draws a stage whose simulated response is the
// designed one: the circuit is chosen on the Implementation page, OK draws the filter, and
// the program's AC analysis of it follows |H| within 0.1 dB (and an all-pass's phase).
struct StageCircuitCase {
    const char* name;   // the test's name for the case
    int type, response; // the Design page's radio buttons
    std::vector<std::pair<int, std::string>> fields;
    const char* circuit;  // as the Implementation page lists it
    double floorDb;
    double polynomialFloorDb = -40;  // beside a notch's steep zeros the printed digits show sooner
    int opamps = 0;                  // the op-amps drawn, when the case counts them
};

void PrintTo(const StageCircuitCase& c, std::ostream* os) { *os << c.name << " (" << c.circuit << ")"; }

class FilterStageCircuits : public FilterDesigner, public ::testing::WithParamInterface<StageCircuitCase> {};

TEST_P(FilterStageCircuits, SimulatesAsDesigned) {
    const StageCircuitCase& c = GetParam();
    int code = -1;
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, c.type);
        if (c.type != 16204) automation::ClickItem(page, 16293);  // Mode 2
        automation::ClickItem(page, c.response);
        for (const auto& [id, text] : c.fields) Type(page, id, text);
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        const int at = impl.FindStringExact(16458, c.circuit);
        ASSERT_GE(at, 0) << c.circuit << " is not offered";
        impl.SetCurSel(16458, at);
        impl.OnControlNotify(16458, platform::Notify::SelChange);
        code = static_cast<int>(impl.ItemData(16458, at));
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        if (c.type == 16204) automation::ClickItem(sheet.optionsPage, 16310);  // and the phase
    });
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    EXPECT_TRUE(frame.Grab().SavePng(PngPath(std::string("stage_") + c.name + "_circuit.png")));
    CFilterDesign design = SavedDesign(1);
    const FilterSpec& s = design.spec;
    EXPECT_EQ(s.stageCircuit[s.type][s.response][0], code);
    EXPECT_GE(PartsOfType(*window->view.document, CT_OPAMP), 2);
    if (c.opamps) {
        EXPECT_EQ(PartsOfType(*window->view.document, CT_OPAMP), c.opamps);
    }
    // The polynomial texts print five digits: a high-Q stage's curve shows them.
    CompareAc(design, 0.1, c.floorDb, std::string("stage_") + c.name + "_ac.png", nullptr, nullptr, c.type == 16204, 0.05,
              c.polynomialFloorDb);
}

INSTANTIATE_TEST_SUITE_P(
    Offered, FilterStageCircuits,
    ::testing::Values(
        StageCircuitCase{"LT", 16200, 16205, {{16220, "6"}, {16221, "1k"}, {16223, "4"}}, "Tow-Thomas", -100},
        StageCircuitCase{"LA", 16200, 16206, {{16221, "2k"}, {16222, "1"}, {16223, "5"}}, "Acker-Mossberg", -100},
        StageCircuitCase{"LF", 16200, 16205, {{16220, "6"}, {16221, "1k"}, {16223, "4"}}, "Fleischer-Tow", -100},
        StageCircuitCase{"LK", 16200, 16206, {{16220, "6"}, {16221, "1k"}, {16222, "1"}, {16223, "5"}}, "KHN", -100},
        StageCircuitCase{"HK", 16201, 16205, {{16220, "3"}, {16221, "1k"}, {16223, "4"}}, "KHN", -100},
        StageCircuitCase{"PK", 16202, 16205, {{16231, "10k"}, {16233, "4"}, {16234, "5"}}, "KHN", -100},
        StageCircuitCase{"HF", 16201, 16206, {{16221, "1k"}, {16222, "0.5"}, {16223, "4"}}, "Fleischer-Tow", -100},
        StageCircuitCase{"PT", 16202, 16205, {{16231, "10k"}, {16233, "4"}, {16234, "5"}}, "Tow-Thomas", -100},
        StageCircuitCase{"PA", 16202, 16206, {{16231, "1k"}, {16232, "0.5"}, {16233, "3"}, {16234, "4"}},
                         "Acker-Mossberg", -100},
        StageCircuitCase{"PF", 16202, 16205, {{16230, "6"}, {16231, "10k"}, {16233, "4"}, {16234, "5"}}, "Fleischer-Tow",
                         -100},
        StageCircuitCase{"RF", 16203, 16205, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}, "Fleischer-Tow", -80},
        StageCircuitCase{"RT", 16203, 16205, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}, "Tow-Thomas", -80},
        StageCircuitCase{"RT3", 16203, 16206, {{16231, "2k"}, {16232, "0.5"}, {16233, "3"}, {16234, "3"}}, "Tow-Thomas",
                         -80},
        // An Acker-Mossberg notch stage needs its low-pass output's inverse only where its
        // pole lies below the notch: the other stages draw four op-amps, not five.
        StageCircuitCase{"RA", 16203, 16205, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}, "Acker-Mossberg", -80, -40,
                         5 + 4 + 5 + 4},
        StageCircuitCase{"RA3", 16203, 16206, {{16231, "2k"}, {16232, "0.5"}, {16233, "3"}, {16234, "3"}},
                         "Acker-Mossberg", -80, -40, 5 + 4 + 4},
        // The state-variable notch inverts its band-pass output always, its low-pass output
        // only where the stage's pole lies below the notch.
        StageCircuitCase{"RK", 16203, 16205, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}, "KHN", -80, -40,
                         6 + 5 + 6 + 5},
        StageCircuitCase{"RK3", 16203, 16206, {{16231, "2k"}, {16232, "0.5"}, {16233, "3"}, {16234, "3"}}, "KHN", -80,
                         -40, 6 + 5 + 5},
        StageCircuitCase{"AT", 16204, 16205, {{16282, "1m"}}, "Tow-Thomas", -100},
        StageCircuitCase{"AA", 16204, 16206, {{16282, "0.5m"}, {16280, "6"}}, "Acker-Mossberg", -100},
        StageCircuitCase{"AF", 16204, 16207, {{16282, "2m"}}, "Fleischer-Tow", -100},
        StageCircuitCase{"AM", 16204, 16205, {{16282, "1m"}}, "MFB", -100},
        StageCircuitCase{"AD", 16204, 16205, {{16282, "1m"}}, "DABP", -100},
        StageCircuitCase{"PD", 16202, 16205, {{16231, "10k"}, {16233, "4"}, {16234, "5"}}, "DABP", -100},
        StageCircuitCase{"PD6dB", 16202, 16206, {{16230, "12"}, {16231, "1k"}, {16232, "1"}, {16233, "2"}, {16234, "2"}},
                         "DABP", -100},
        StageCircuitCase{"LFE", 16200, 16208, {{16221, "1k"}, {16222, "0.5"}, {16223, "4"}, {16224, "1.5"}},
                         "Fleischer-Tow", -90},
        // A high order: ten poles, the zeros close above the band.
        StageCircuitCase{"LFE10", 16200, 16208, {{16221, "1k"}, {16222, "0.1"}, {16223, "10"}, {16224, "1.2"}},
                         "Fleischer-Tow", -90, -30},
        StageCircuitCase{"HFE", 16201, 16208, {{16221, "1k"}, {16222, "0.5"}, {16223, "5"}, {16224, "1.5"}},
                         "Fleischer-Tow", -90},
        StageCircuitCase{"PFE", 16202, 16208,
                         {{16231, "10k"}, {16232, "0.5"}, {16233, "4"}, {16234, "5"}, {16235, "1.5"}}, "Fleischer-Tow",
                         -90},
        StageCircuitCase{"RFE", 16203, 16208,
                         {{16231, "1k"}, {16232, "0.5"}, {16233, "3"}, {16234, "5"}, {16235, "1.5"}}, "Fleischer-Tow",
                         -50},
        // Elliptic notches of even order: every stage carries a zero, the pass band the gain.
        // (The sweep's fine steps past the band edges sample the first one's printed
        // polynomial close to a zero, at -29 dB: it is compared down to -25 dB.)
        StageCircuitCase{"RFE4", 16203, 16208,
                         {{16230, "6"}, {16231, "1k"}, {16232, "0.5"}, {16233, "4"}, {16234, "5"}, {16235, "1.5"}},
                         "Fleischer-Tow", -50, -25},
        StageCircuitCase{"RT2E4", 16203, 16208,
                         {{16231, "1k"}, {16232, "0.5"}, {16233, "4"}, {16234, "5"}, {16235, "1.5"}}, "Tow-Thomas 2",
                         -50, -30},
        // Sallen-Key notch sections: the first elliptic low-pass stage (Q 0.83) is below the
        // amplifier's unity gain, where its divider takes the gain; the second above it.
        StageCircuitCase{"LSE", 16200, 16208, {{16221, "1k"}, {16222, "1"}, {16223, "4"}, {16224, "1.5"}}, "Sallen-Key",
                         -90},
        StageCircuitCase{"HSE", 16201, 16208, {{16221, "1k"}, {16222, "1"}, {16223, "4"}, {16224, "1.5"}}, "Sallen-Key",
                         -90},
        StageCircuitCase{"HSE5", 16201, 16208,
                         {{16220, "6"}, {16221, "2k"}, {16222, "0.5"}, {16223, "5"}, {16224, "2"}}, "Sallen-Key", -90},
        StageCircuitCase{"PSE", 16202, 16208,
                         {{16231, "10k"}, {16232, "0.5"}, {16233, "4"}, {16234, "5"}, {16235, "1.5"}}, "Sallen-Key",
                         -90},
        StageCircuitCase{"RSE", 16203, 16208,
                         {{16231, "1k"}, {16232, "0.5"}, {16233, "4"}, {16234, "5"}, {16235, "1.5"}}, "Sallen-Key",
                         -50, -30},
        StageCircuitCase{"RS", 16203, 16205, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}, "Sallen-Key", -80},
        // A wide notch: its centre stage's Q (0.49) needs less than unity gain.
        StageCircuitCase{"RSWide", 16203, 16205, {{16231, "1k"}, {16233, "3"}, {16234, "0.7"}}, "Sallen-Key", -80},
        StageCircuitCase{"RS3", 16203, 16206, {{16231, "2k"}, {16232, "0.5"}, {16233, "3"}, {16234, "3"}}, "Sallen-Key",
                         -80}),
    [](const ::testing::TestParamInfo<StageCircuitCase>& info) { return std::string(info.param.name); });

// The names and values of a drawn filter's resistors stay clear of the op-amps: a resistor
// close before an op-amp on its row shows them above itself, and an op-amp shows its model
// beside its name, not over its input.
TEST_F(FilterDesigner, StageLabelsStayClearOfOpamps) {
  for (const char* circuit : {"Tow-Thomas", "Sallen-Key", "MFB"}) {
    SCOPED_TRACE(circuit);
    Design(kCmdActiveFilters, [circuit](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16205);
        Type(page, 16221, "1k");
        Type(page, 16223, "4");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        impl.SetCurSel(16458, impl.FindStringExact(16458, circuit));
        impl.OnControlNotify(16458, platform::Notify::SelChange);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr);
    // Drawing units, 8 to a grid step; a text line about 10 high and 6 a character.
    struct Box { int left, top, right, bottom; };
    auto meets = [](const Box& a, const Box& b) {
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<Box> opamps, texts;
    for (const auto& o : window->view.document->objects) {
        if (o->kind != OK_COMPONENT || !o->def) continue;
        const int x = o->coords[0] * 8, y = o->coords[1] * 8;
        // An op-amp's body, below its placement point, or above it when flipped.
        if (o->def->type == CT_OPAMP)
            opamps.push_back(o->rotation & 4 ? Box{x + 4, y - 28, x + 52, y - 4} : Box{x + 4, y + 4, x + 52, y + 28});
        for (const AttrNode& a : o->attrs)
            if ((a.flags & AF_SHOW_VALUE) && (o->def->type == CT_RESISTOR || o->def->type == CT_OPAMP))
                texts.push_back({x + a.dx, y + a.dy, x + a.dx + 6 * static_cast<int>(a.value.size()), y + a.dy + 10});
    }
    ASSERT_GE(opamps.size(), 2u);
    for (const Box& t : texts)
        for (const Box& o : opamps) EXPECT_FALSE(meets(t, o)) << "text at " << t.left << "," << t.top;
    EXPECT_TRUE(frame.Grab().SavePng(PngPath(std::string("labels_") + circuit + ".png")));
  }
}

// A passive ladder's series parts show their names and values clear of what hangs from
// their right ends (the next section's shunt part, the load and its texts), and the source
// resistor's clear of the first section.
TEST_F(FilterDesigner, LadderLabelsStayClearOfTheNextSection) {
  for (int response : {16205, 16206}) {  // Butterworth: four sections; Chebyshev: three and the load
    SCOPED_TRACE(response);
    Design(kCmdPassiveFilters, [response](CFilterSheet& sheet) {
        automation::ClickItem(sheet.designPage, 16200);
        automation::ClickItem(sheet.designPage, response);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr);
    // Drawing units, 8 to a grid step; a text line about 10 high and 6 a character; a
    // two-pin part's body 4 either side of the line between its pins.
    struct Box { int left, top, right, bottom; const CircuitObject* owner; };
    auto meets = [](const Box& a, const Box& b) {
        return a.owner != b.owner && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    };
    std::vector<Box> bodies, texts;
    for (const auto& o : window->view.document->objects) {
        if (o->kind != OK_COMPONENT || !o->def || o->def->pins.size() != 2) continue;
        const int type = o->def->type;
        if (type != CT_RESISTOR && type != CT_CAPACITOR && type != CT_INDUCTOR) continue;
        const int x = o->coords[0] * 8, y = o->coords[1] * 8;
        const int length = (o->def->pins[1].x - o->def->pins[0].x + o->def->pins[1].y - o->def->pins[0].y) * 8;
        bodies.push_back(o->rotation & 1 ? Box{x - 4, y + 8, x + 4, y + length - 8, o.get()}
                                         : Box{x + 8, y - 4, x + length - 8, y + 4, o.get()});
        for (const AttrNode& a : o->attrs)
            if (a.flags & AF_SHOW_VALUE)
                texts.push_back({x + a.dx, y + a.dy, x + a.dx + 6 * static_cast<int>(a.value.size()), y + a.dy + 10, o.get()});
    }
    ASSERT_GE(bodies.size(), 5u);
    for (const Box& t : texts) {
        for (const Box& b : bodies) EXPECT_FALSE(meets(t, b)) << "text at " << t.left << "," << t.top;
        for (const Box& u : texts) EXPECT_FALSE(meets(t, u)) << "text at " << t.left << "," << t.top;
    }
    EXPECT_TRUE(frame.Grab().SavePng(PngPath(response == 16205 ? "ladder_labels_butterworth.png" : "ladder_labels_chebyshev.png")));
  }
}

// A right click on a stage's F0 offers the other stages; choosing one swaps the pole
// pairs (F0 and Q0 together), and the next design and the generated filter use that order.
TEST_F(FilterDesigner, SwapMenuExchangesTwoStagesPolePairs) {
    double f0[2] = {}, q0[2] = {};
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16206);  // Chebyshev: the two stages differ
        Type(page, 16221, "1k");
        Type(page, 16222, "1");
        Type(page, 16223, "4");
        for (int i = 0; i < 2; ++i) {
            f0[i] = sheet.stages.f0[i];
            q0[i] = sheet.stages.q0[i];
        }
        const std::string before = page.CellText(16180, 1, 1);
        automation::QueuePopupMenuAnswer(201);
        automation::PressCell(page, 16180, 0, 1, true);
        ASSERT_EQ(automation::LastPopupMenu().size(), 1u);
        EXPECT_EQ(automation::LastPopupMenu()[0].text, "Swap with Stage 2");
        EXPECT_EQ(page.CellText(16180, 0, 1), before);
        EXPECT_EQ(sheet.stages.f0[0], f0[1]);
        EXPECT_EQ(sheet.stages.q0[0], q0[1]);
        EXPECT_EQ(sheet.stages.q0[1], q0[0]);
        // A right click in the Stage column offers nothing.
        automation::QueuePopupMenuAnswer(0);
        automation::PressCell(page, 16180, 0, 0, true);
        EXPECT_EQ(sheet.stages.f0[0], f0[1]);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CFilterDesign saved(1);
    ReadFilterSettings(saved, UserFilePath("Active.flt").c_str());
    EXPECT_EQ(saved.stages.f0[0], f0[1]);
    EXPECT_EQ(saved.stages.f0[1], f0[0]);
    CompareAc(SavedDesign(1), 0.1, -100, "swap_ac.png");
}

// A click into a stage's Circuit cell opens the circuit menu of what this response offers;
// with "Same Circuit for Each Stage" off only that stage changes, and the mixed filter
// simulates as designed.
TEST_F(FilterDesigner, CircuitMenuChangesOneStage) {
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16205);
        Type(page, 16221, "1k");
        Type(page, 16223, "6");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        automation::ClickItem(impl, 16289);  // Same Circuit off
        automation::QueuePopupMenuAnswer(1000 + kTowThomas);
        automation::PressCell(impl, 16455, 1, 1, false);
        std::vector<std::string> offered;
        for (const auto& item : automation::LastPopupMenu()) offered.push_back(item.text);
        EXPECT_EQ(offered, (std::vector<std::string>{"Sallen-Key", "MFB", "Tow-Thomas", "Fleischer-Tow", "KHN",
                                                     "Acker-Mossberg", "Tow-Thomas 2"}));
        EXPECT_EQ(impl.CellText(16455, 1, 1), "Tow-Thomas");
        EXPECT_EQ(impl.CellText(16455, 0, 1), "Sallen-Key");
        EXPECT_TRUE(impl.Grab().SavePng(PngPath("implementation_mixed.png")));
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CFilterDesign design = SavedDesign(1);
    EXPECT_EQ(design.GetStageCircuit(1), kSallenKey);
    EXPECT_EQ(design.GetStageCircuit(2), kTowThomas);
    EXPECT_EQ(design.GetStageCircuit(3), kSallenKey);
    EXPECT_NE(FilterDescription(design).find("Mixed"), std::string::npos);
    CompareAc(design, 0.1, -100, "mixed_ac.png");
}

// Typing a stage's gain on the Implementation page: another stage balances it so that the
// filter keeps its passband gain, and the generated circuit realises the edited stages.
TEST_F(FilterDesigner, EditedStageGainIsBalancedAndBuilt) {
    double gains[3] = {};
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16205);
        Type(page, 16220, "0");
        Type(page, 16221, "1k");
        Type(page, 16223, "5");
        sheet.SetActivePage(1);
        CActiveImplementationPage& impl = *sheet.activePage;
        impl.SetCurSel(16458, impl.FindStringExact(16458, "MFB"));
        impl.OnControlNotify(16458, platform::Notify::SelChange);
        // Three rows; the first-order stage's gain cannot be typed, so the second balances.
        ASSERT_EQ(impl.RowCount(16455), 3);
        ASSERT_TRUE(impl.EditCell(16455, 0, 2, "6.0206"));
        automation::SendKeyToItem(impl, 16455, platform::key::kReturn);
        platform::Application::PumpMessages();
        for (int i = 0; i < 3; ++i) gains[i] = sheet.stages.gain[i + 1];
        EXPECT_NEAR(gains[0], 2, 1e-4);
        EXPECT_NEAR(gains[1], 0.5, 1e-4);
        EXPECT_EQ(impl.CellText(16455, 1, 2), "-6.0206");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CFilterDesign saved(1);
    ReadFilterSettings(saved, UserFilePath("Active.flt").c_str());
    EXPECT_NEAR(saved.stages.gain[1], 2, 1e-4);
    EXPECT_NEAR(saved.stages.gain[2], 0.5, 1e-4);
    // The first MFB stage has gain 2: R0 = R1/K.
    saved.options.viewCircuit = 0;
    saved.setArrays = 0;
    ASSERT_EQ(saved.DesignFilter(0), 0);
    EXPECT_NEAR(saved.components.r[1][1] / saved.components.r[0][1], 2, 1e-6);
    CompareAc(saved, 0.1, -100, "edited_gain_ac.png");
}

// The op-amp list offers the models of the libraries; a chosen one comes into the
// generated circuit with its library's statement, a name no library knows as an ideal
// amplifier of that name.
TEST_F(FilterDesigner, OpampModelsComeFromTheLibraries) {
    auto design = [&](const std::string& model) {
        Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
            CFilterDesignPage& page = sheet.designPage;
            automation::ClickItem(page, 16200);
            automation::ClickItem(page, 16293);
            Type(page, 16221, "1k");
            Type(page, 16223, "2");
            sheet.SetActivePage(1);
            CActiveImplementationPage& impl = *sheet.activePage;
            EXPECT_EQ(impl.ItemString(16291, 0), "$IDEAL");
            EXPECT_GE(impl.FindStringExact(16291, "OPGEN"), 1);
            impl.SetItemText(16291, model);
            impl.OnControlNotify(16291, platform::Notify::SelChange);
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16318);
        });
        CCirFrame* window = ActiveSchematic(frame);
        return window ? window->view.document->text : std::string();
    };
    const std::string known = design("OPGEN");
    EXPECT_NE(known.find(".MODEL OPGEN OPA (LEVEL=2 TYPE=1 A=200K GBW=1MEG"), std::string::npos) << known;
    EXPECT_EQ(known.find("OPGEN OPA (Level=1 A=1E8"), std::string::npos);
    const std::string unknown = design("MYAMP");
    EXPECT_NE(unknown.find(".MODEL MYAMP OPA (Level=1 A=1E8 RoutAC=.5m RoutDC=1m)\r\n"), std::string::npos) << unknown;
}

// Rounded to E24 resistors and E12 capacitors, a Sallen-Key low-pass keeps its response
// within what 5 % and 10 % steps allow: 1 dB in the passband, 3 dB down to -60 dB, and the
// circuit's tolerance models carry the files' tolerances.
TEST_F(FilterDesigner, RoundedToStandardValuesStaysWithinTheirTolerance) {
    const std::filesystem::path resistors = folder / "e24.res", capacitors = folder / "e12.cap";
    {
        std::ofstream r(resistors);
        r << "Tolerance\n5%\nDigits\n";
        for (const char* d : {"1.0", "1.1", "1.2", "1.3", "1.5", "1.6", "1.8", "2.0", "2.2", "2.4", "2.7", "3.0", "3.3",
                              "3.6", "3.9", "4.3", "4.7", "5.1", "5.6", "6.2", "6.8", "7.5", "8.2", "9.1"})
            r << d << "\n";
        r << "Multipliers\n1\n10\n100\n1k\n10k\n100k\n1meg\n10meg\n";
        std::ofstream c(capacitors);
        c << "Tolerance\n10%\nDigits\n1.0\n1.2\n1.5\n1.8\n2.2\n2.7\n3.3\n3.9\n4.7\n5.6\n6.8\n8.2\n"
          << "Multipliers\n1p\n10p\n100p\n1n\n10n\n100n\n1u\n";
    }
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16206);
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "4");
        sheet.SetActivePage(1);
        automation::QueueFileDialogAnswer({resistors.string()});
        automation::ClickItem(*sheet.activePage, 16297);
        automation::QueueFileDialogAnswer({capacitors.string()});
        automation::ClickItem(*sheet.activePage, 16300);
        EXPECT_EQ(sheet.resistorFile.exact, 0);
        EXPECT_EQ(sheet.capacitorFile.exact, 0);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    const CircuitDocument& doc = *window->view.document;
    EXPECT_NE(doc.text.find(".MODEL RM1 RES (R=1 LOT=5%)"), std::string::npos);
    EXPECT_NE(doc.text.find(".MODEL CM1 CAP (C=1 LOT=10%)"), std::string::npos);
    // Every resistor and capacitor of the stages holds a value of its series.
    int rounded = 0;
    for (const auto& o : doc.objects) {
        if (o->kind != OK_COMPONENT || !o->def || (o->def->type != CT_RESISTOR && o->def->type != CT_CAPACITOR)) continue;
        const AttrNode* v = const_cast<CircuitObject&>(*o).FindAttr(ATTR_VALUE);
        ASSERT_NE(v, nullptr);
        const double value = EvalNumberOrExpressionNoErr(v->value.c_str());
        const double mantissa = value / std::pow(10.0, std::floor(std::log10(value) + 1e-9));
        const std::vector<double> series = o->def->type == CT_RESISTOR
                                               ? std::vector<double>{1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                                                                     3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1}
                                               : std::vector<double>{1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
        double nearest = 1e9;
        for (double s : series) nearest = std::min(nearest, std::fabs(s - mantissa));
        EXPECT_LT(nearest, 1e-3) << v->value;
        ++rounded;
    }
    EXPECT_GE(rounded, 8);
    const CFilterDesign design = SavedDesign(1);
    CAPDraw* view = RunAc();
    ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    const int gain = CurveNamed(*view, "DB(V(OUT))");
    ASSERT_GE(gain, 0);
    int compared = 0;
    for (int i = 0; i <= view->data.PointCount(gain); ++i) {
        const double f = view->data.X(gain, i);
        const double ideal = 20 * std::log10(std::abs(design.IdealResponse(f)));
        if (ideal < -60) continue;
        EXPECT_NEAR(view->data.Y(gain, i), ideal, ideal > -6 ? 1.0 : 3.0) << "at " << f << " Hz";
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("rounded_ac.png")));
    EndCircuitAnalysis();
}

// Requirements given by bands bring their tolerance polygon: on the Plot, and on the gain
// graph of the drawn filter's AC analysis, where the simulated gain stays out of it. An
// even-order Chebyshev starts at the top of its ripple band, so the polygon's top is the
// gain plus the ripple. Requirements by order have none.
TEST_F(FilterDesigner, BandRequirementsShowTheirTolerancePolygon) {
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16200);  // Low-Pass
        automation::ClickItem(page, 16292);  // Mode 1: by bands
        automation::ClickItem(page, 16206);  // Chebyshev
        Type(page, 16240, "0");
        Type(page, 16241, "1");
        Type(page, 16242, "1k");
        Type(page, 16243, "30");
        Type(page, 16244, "2k");
        EXPECT_EQ(page.ItemText(16211), "4");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        automation::ClickItem(sheet, kIdPlotButton);
        platform::Application::PumpMessages();
        ASSERT_NE(sheet.plot, nullptr);
        sheet.plot->Move({0, 0, 640, 480});
        platform::Application::PumpMessages();
        EXPECT_TRUE(sheet.plot->Grab().SavePng(PngPath("polygon_plot.png")));
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CAPDraw* view = RunAc();
    ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    const GraphicObject* polygon = nullptr;
    for (const GraphicObject& o : view->objects.Objects())
        if (o.Kind() == kGraphicPolygon) polygon = &o;
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->penColour, 11);
    EXPECT_EQ(polygon->graph, 0);
    EXPECT_EQ(view->data.curves[polygon->graph].caption, "DB(V(OUT))");
    // (L, T), (Fs, T), (Fs, T-A), (R, T-A), (R, B), (Fc, B), (Fc, T-R), (L, T-R), (L, T)
    const std::vector<PolygonVertex> expected = {{0, 1, 1, 0},     {2000, 0, 1, 0}, {2000, 0, -29, 0},
                                                 {0, 2, -29, 0},   {0, 2, 0, 1},    {1000, 0, 0, 1},
                                                 {1000, 0, 0, 0},  {0, 1, 0, 0},    {0, 1, 1, 0}};
    ASSERT_EQ(polygon->vertices.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(polygon->vertices[i].x, expected[i].x, 1e-9) << i;
        EXPECT_EQ(polygon->vertices[i].xState, expected[i].xState) << i;
        if (!expected[i].yState) {
            EXPECT_NEAR(polygon->vertices[i].y, expected[i].y, 1e-9) << i;
        }
        EXPECT_EQ(polygon->vertices[i].yState, expected[i].yState) << i;
    }
    // The simulated gain keeps out: within 1 dB down from the top in the pass band, at least
    // 30 dB down in the stop band.
    const int gain = polygon->graph;
    for (int i = 0; i <= view->data.PointCount(gain); ++i) {
        const double f = view->data.X(gain, i), db = view->data.Y(gain, i);
        if (f <= 1000) {
            EXPECT_GE(db, -0.05) << f;
            EXPECT_LE(db, 1.05) << f;
        }
        if (f >= 2000) {
            EXPECT_LE(db, -29) << f;
        }
    }
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("polygon_ac.png")));
    EndCircuitAnalysis();
    // Analysed again, the circuit shows its polygon once: it keeps the drawings of its
    // analysis window, and the designer's is not added a second time.
    view = RunAc();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::count_if(view->objects.Objects().begin(), view->objects.Objects().end(),
                            [](const GraphicObject& o) { return o.Kind() == kGraphicPolygon; }),
              1);
    EndCircuitAnalysis();

    // By order: no polygon.
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        automation::ClickItem(sheet.designPage, 16293);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);
    });
    ASSERT_TRUE(frame.ExecuteCommand(17601));
    ASSERT_NE(ActiveAnalysisView(), nullptr);
    for (const GraphicObject& o : ActiveAnalysisView()->objects.Objects()) EXPECT_NE(o.Kind(), kGraphicPolygon);
    EndCircuitAnalysis();
}

// Band requirements of the wide kind, where the band's arithmetic and geometric centres
// part: the drawn filter's simulated gain meets them. An inverse Chebyshev band-pass
// centred on its stopband edges needs the order its farther passband edge sets (its gain
// fell 2.4 dB at 1.2 kHz with the order of the mirrored edge), and an elliptic band-pass
// the order of the geometric stopband (it lacked 0.7 dB with the arithmetic one). The
// order shown beside the approximation is the order drawn.
TEST_F(FilterDesigner, WideBandRequirementsAreMetBySimulation) {
    struct Case {
        int response;
        const char *ripple, *pass, *stop, *atten;
        double rippleDb, passHz, stopHz, attenDb;
    };
    for (const Case& c : {Case{16209, "1", "400", "900", "60", 1, 400, 900, 60},
                          Case{16208, "3", "100", "200", "40", 3, 100, 200, 40}}) {
        SCOPED_TRACE(c.response);
        std::string shown;
        Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
            CFilterDesignPage& page = sheet.designPage;
            automation::ClickItem(sheet, kIdDefaultButton);
            automation::ClickItem(page, 16202);  // Bandpass
            automation::ClickItem(page, 16292);  // Mode 1: by bands
            automation::ClickItem(page, c.response);
            Type(page, 16250, "1k");
            Type(page, 16251, "0");
            Type(page, 16252, c.ripple);
            Type(page, 16255, c.stop);  // first: a passband as wide as the old stopband is refused
            Type(page, 16253, c.pass);
            Type(page, 16254, c.atten);
            shown = page.ItemText(16210 + (c.response - 16205));
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        });
        ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        const CFilterDesign design = SavedDesign(1);
        EXPECT_EQ(shown, std::to_string(design.orderUsed));
        CAPDraw* view = RunAc();
        ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
        const int gain = CurveNamed(*view, "DB(V(OUT))");
        ASSERT_GE(gain, 0);
        double passTop = -1e9, passBottom = 1e9, stopTop = -1e9;
        int inPass = 0, inStop = 0;
        for (int i = 0; i <= view->data.PointCount(gain); ++i) {
            const double f = view->data.X(gain, i), db = view->data.Y(gain, i);
            if (std::fabs(f - 1000) <= c.passHz / 2) passTop = std::max(passTop, db), passBottom = std::min(passBottom, db), ++inPass;
            if (std::fabs(f - 1000) >= c.stopHz / 2) stopTop = std::max(stopTop, db), ++inStop;
        }
        EXPECT_GT(inPass, 10);
        EXPECT_GT(inStop, 10);
        EXPECT_LE(passTop - passBottom, c.rippleDb + 0.05);
        EXPECT_GE(passTop - stopTop, c.attenDb - 0.05);
        EXPECT_TRUE(frame.Grab().SavePng(PngPath("wide_band_" + std::to_string(c.response) + "_ac.png")));
        EndCircuitAnalysis();
    }
}

// A delay filter delays what the Delay field says, and flat as its approximation makes it:
// a 6th-order Bessel all-pass for 1 ms keeps 1 ms up to 600 Hz, on the Plot and in the
// drawn circuit's AC analysis (each section scaled to 1 ms on its own delayed 3 ms at DC
// and rose by a further 30 % by 600 Hz).
TEST_F(FilterDesigner, DelayFilterDelaysTheDelayTyped) {
    std::vector<double> plotF, plotDelay;
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16204);  // Delay
        automation::ClickItem(page, 16207);  // Bessel
        Type(page, 16280, "0");
        Type(page, 16281, "6");
        Type(page, 16282, "1m");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        automation::ClickItem(sheet.optionsPage, 16311);  // plot the group delay
        automation::ClickItem(sheet, kIdPlotButton);
        platform::Application::PumpMessages();
        ASSERT_NE(sheet.plot, nullptr);
        plotF = sheet.plot->view.frequency;
        plotDelay = sheet.plot->view.delay;
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    ASSERT_EQ(plotF.size(), plotDelay.size());
    int checked = 0;
    for (size_t i = 1; i < plotF.size(); ++i)
        if (plotF[i] <= 600) {
            EXPECT_NEAR(plotDelay[i], 1e-3, 1e-5) << plotF[i] << " Hz";
            ++checked;
        }
    EXPECT_GT(checked, 10);
    CAPDraw* view = RunAc();
    ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    int delay = -1;
    for (int c = 0; c < view->data.plottedCount; ++c)
        if (view->data.curves[c].caption.find("GD(") == 0) delay = c;
    ASSERT_GE(delay, 0);
    checked = 0;
    for (int i = 1; i <= view->data.PointCount(delay); ++i) {
        const double f = view->data.X(delay, i);
        if (f > 600) continue;
        EXPECT_NEAR(view->data.Y(delay, i), 1e-3, 1e-5) << f << " Hz";
        ++checked;
    }
    EXPECT_GT(checked, 10);
    EXPECT_TRUE(frame.Grab().SavePng(PngPath("delay_bessel_ac.png")));
    EndCircuitAnalysis();
}

// Every response of the passive designer, in both ladder forms: the drawn ladder's
// simulated response (twice V(OUT), the doubly terminated ladder's loss) follows the design.
// A gain typed before the passive sheet greys it is not designed (the ideal curve and the
// title said +6 dB over a ladder that gives 0 dB).
struct PassiveCase {
    const char* name;
    int type, response, form;  // the Design page's radios and Standard (16307) or Dual (16308)
    std::vector<std::pair<int, std::string>> fields;
};

void PrintTo(const PassiveCase& c, std::ostream* os) { *os << c.name; }

class PassiveLadders : public FilterDesigner, public ::testing::WithParamInterface<PassiveCase> {};

TEST_P(PassiveLadders, SimulateAsDesigned) {
    const PassiveCase& c = GetParam();
    Design(kCmdPassiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, c.type);
        automation::ClickItem(page, 16293);  // Mode 2: by order
        automation::ClickItem(page, c.response);
        for (const auto& [id, text] : c.fields) Type(page, id, text);
        // A ladder has no gain to give: the gain is greyed at 0 dB.
        for (int id : {16220, 16230}) {
            EXPECT_FALSE(page.IsItemEnabled(id));
            EXPECT_EQ(page.ItemText(id), "0");
        }
        sheet.SetActivePage(1);
        automation::ClickItem(*sheet.passivePage, c.form);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
    });
    CCirFrame* window = ActiveSchematic(frame);
    ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    EXPECT_TRUE(frame.Grab().SavePng(PngPath(std::string("passive_") + c.name + "_circuit.png")));
    const CFilterDesign design = SavedDesign(0);
    EXPECT_EQ(design.spec.passiveForm, c.form == 16308 ? 1 : 0);
    // The polynomial texts print five digits: a narrow band's curve shows them.
    CompareAc(design, 0.1, -80, std::string("passive_") + c.name + "_ac.png", nullptr, nullptr, false, 0.05);
}

INSTANTIATE_TEST_SUITE_P(
    Responses, PassiveLadders,
    ::testing::Values(
        PassiveCase{"LowButterworthDual", 16200, 16205, 16308, {{16221, "1k"}, {16223, "4"}}},
        PassiveCase{"LowGain", 16200, 16205, 16307, {{16220, "6"}, {16221, "1k"}, {16223, "3"}}},
        PassiveCase{"HighButterworth", 16201, 16205, 16307, {{16221, "1k"}, {16223, "4"}}},
        PassiveCase{"HighChebyshevDual", 16201, 16206, 16308, {{16221, "2k"}, {16222, "0.5"}, {16223, "5"}}},
        PassiveCase{"BandButterworth", 16202, 16205, 16307, {{16231, "10k"}, {16233, "4"}, {16234, "5"}}},
        PassiveCase{"BandChebyshevDual", 16202, 16206, 16308,
                    {{16231, "1k"}, {16232, "0.5"}, {16233, "3"}, {16234, "4"}}},
        PassiveCase{"NotchButterworth", 16203, 16205, 16307, {{16231, "1k"}, {16233, "4"}, {16234, "5"}}},
        PassiveCase{"NotchChebyshevDual", 16203, 16206, 16308,
                    {{16231, "2k"}, {16232, "0.5"}, {16233, "3"}, {16234, "3"}}}),
    [](const ::testing::TestParamInfo<PassiveCase>& info) { return std::string(info.param.name); });

// Requirements the arithmetic cannot meet are refused with a message, not silently: an
// elliptic low-pass asked for no attenuation at all divides by its zero discrimination.
// The page then shows the last requirements that designed.
TEST_F(FilterDesigner, ArithmeticFaultOfARequirementIsReported) {
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(sheet, kIdDefaultButton);
        automation::ClickItem(page, 16208);  // Elliptic
        Type(page, 16241, "1");
        reports.texts.clear();
        Type(page, 16243, "0");
        ASSERT_FALSE(reports.texts.empty());
        EXPECT_EQ(reports.texts.front().rfind("15003:", 0), 0u) << reports.texts.front();
        EXPECT_EQ(page.ItemText(16243), "20");
    });
    EXPECT_NE(ActiveSchematic(frame), nullptr);
}

// A passive settings file that names what the passive designer does not offer (an
// elliptic response, a delay: say an active file copied over it) leaves those choices at
// their defaults, which a ladder is drawn for, and draws no ladder of unscaled 1 F and
// 1 H parts.
TEST_F(FilterDesigner, PassiveSettingsOutsideItsChoicesOpenAsItsDefaults) {
    for (const char* chosen : {"Type=Low-Pass\nResponse=Elliptic\n", "Type=Delay\nResponse=Chebyshev\n",
                               "Type=Notch\nResponse=Inverse Chebyshev\n"}) {
        SCOPED_TRACE(chosen);
        std::ofstream(UserFilePath("Passive.flt")) << "[Main]\nFileType=Passive.flt\n[Data]\n" << chosen
                                                    << "Save As=Circuit\nLow-Pass mode=2\n";
        Design(kCmdPassiveFilters, [&](CFilterSheet& sheet) {
            int checked = 0;
            for (int id = 16205; id <= 16209; ++id)
                if (sheet.designPage.IsButtonChecked(id) && sheet.designPage.IsItemVisible(id)) ++checked;
            EXPECT_EQ(checked, 1);
            for (int id = 16200; id <= 16204; ++id)
                if (sheet.designPage.IsButtonChecked(id)) {
                    EXPECT_TRUE(sheet.designPage.IsItemVisible(id)) << id;
                }
        });
        ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        const CFilterDesign design = SavedDesign(0);
        EXPECT_LE(design.spec.response, kChebyshev);
        EXPECT_NE(design.spec.type, kDelay);
        for (const auto& o : ActiveSchematic(frame)->view.document->objects)
            if (o->def && (o->def->type == CT_CAPACITOR || o->def->type == CT_INDUCTOR)) {
                const std::string value = const_cast<CircuitObject&>(*o).FindAttr(ATTR_VALUE)->value;
                EXPECT_LT(ParseNumber(value.c_str(), nullptr), 0.5) << value;
            }
    }
}

// A high-pass stage list shows where each stage's poles lie, F/ω0 of its prototype pair
// as the odd stage's F/σ (it showed the low-pass prototype's F·ω0, 597 Hz for a stage at
// 1675 Hz), and a frequency typed there moves the drawn stage to it.
TEST_F(FilterDesigner, HighPassStageListShowsAndTakesTheStagesFrequencies) {
    // 0.5 dB Chebyshev, order 4: the prototype pairs' ω0 by the textbook formula.
    const double eps = std::sqrt(std::pow(10.0, 0.05) - 1), a = std::asinh(1 / eps) / 4;
    double w0[2];
    for (int k = 1; k <= 2; ++k) {
        const double theta = (2 * k - 1) * M_PI / 8;
        w0[k - 1] = std::hypot(std::sinh(a) * std::sin(theta), std::cosh(a) * std::cos(theta));
    }
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16201);  // High-Pass
        automation::ClickItem(page, 16293);  // Mode 2
        automation::ClickItem(page, 16206);  // Chebyshev
        Type(page, 16220, "0");
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "4");
        ASSERT_EQ(page.RowCount(16180), 2);
        for (int row = 0; row < 2; ++row)
            EXPECT_NEAR(ParseNumber(page.CellText(16180, row, 1).c_str(), nullptr), 1000 / w0[row], 0.5) << row;
        ASSERT_TRUE(page.EditCell(16180, 1, 1, "2k"));
        automation::SendKeyToItem(page, 16180, platform::key::kReturn);
        platform::Application::PumpMessages();
        EXPECT_EQ(page.CellText(16180, 1, 1), "2000");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    CFilterDesign saved(1);
    ReadFilterSettings(saved, UserFilePath("Active.flt").c_str());
    EXPECT_EQ(saved.stages.f0[1], 2000);
    saved.options.viewCircuit = 0;
    saved.setArrays = 0;
    ASSERT_EQ(saved.DesignFilter(0), 0);
    EXPECT_NEAR(std::sqrt(saved.poles.w0Sq[1]), 1000.0 / 2000, 1e-12);  // the prototype pair of a 2 kHz stage
    EXPECT_NEAR(std::sqrt(saved.poles.w0Sq[0]), w0[0], 1e-4);
    CompareAc(saved, 0.1, -100, "highpass_edited_ac.png", nullptr, nullptr, false, 0.05);
}

// The AC sweep of a designed filter steps finely, by (high/low)^0.0002, within 1 % of the
// design's band edges (a band-pass's passband edges, 9 and 11 kHz about the geometric
// centre F: F -+ 1000 Hz), and by its own log ratio elsewhere.
TEST_F(FilterDesigner, AcSweepStepsFinelyPastTheBandEdges) {
    Design(kCmdActiveFilters, [](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(page, 16202);  // Bandpass
        automation::ClickItem(page, 16293);  // Mode 2
        automation::ClickItem(page, 16205);  // Butterworth
        Type(page, 16231, "10k");
        Type(page, 16233, "4");
        Type(page, 16234, "5");
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CAPDraw* view = RunAc();
    ASSERT_NE(view, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
    std::vector<double> f;
    for (int i = 0; i <= view->data.PointCount(0); ++i) f.push_back(view->data.X(0, i));
    std::sort(f.begin(), f.end());
    ASSERT_GT(f.size(), 500u);
    const double fine = std::pow(f.back() / f.front(), 0.0002), coarse = std::pow(f.back() / f.front(), 1.0 / 499);
    const double F = std::sqrt(9000.0 * 11000.0);
    const double edges[2] = {F - 1000, F + 1000};
    int fineSteps[2] = {0, 0};
    for (size_t i = 0; i + 2 < f.size(); ++i) {
        bool near = false;
        for (int e = 0; e < 2; ++e)
            if (f[i] / edges[e] > 0.99 && f[i] / edges[e] < 1.01) {
                near = true;
                ++fineSteps[e];
            }
        EXPECT_NEAR(f[i + 1] / f[i], near ? fine : coarse, 1e-9) << f[i] << " Hz";
    }
    // Each 2 % band holds ln(1.01/0.99)/ln(fine) = 118 points, less the part of a coarse
    // step the sweep enters it by.
    for (int e = 0; e < 2; ++e) {
        EXPECT_LE(fineSteps[e], 119) << edges[e];
        EXPECT_GE(fineSteps[e], 118 - std::log(coarse) / std::log(fine) - 1) << edges[e];
    }
    EndCircuitAnalysis();
}

// The odd first-order stage of each kind the Implementation page offers simulates as
// designed.
TEST_F(FilterDesigner, OddStageChoicesSimulateAsDesigned) {
    struct Case {
        int type, response, combo, choice;
        const char* order;
    };
    for (const Case& c : {Case{16200, 16205, 16294, 1, "3"}, Case{16200, 16206, 16294, 2, "5"},
                          Case{16201, 16205, 16295, 1, "3"}, Case{16201, 16206, 16295, 2, "5"}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.combo) + " " + std::to_string(c.choice));
        Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
            CFilterDesignPage& page = sheet.designPage;
            automation::ClickItem(sheet, kIdDefaultButton);
            automation::ClickItem(page, c.type);
            automation::ClickItem(page, 16293);  // Mode 2
            automation::ClickItem(page, c.response);
            Type(page, 16220, "6");
            Type(page, 16221, "1k");
            Type(page, 16222, "0.5");
            Type(page, 16223, c.order);
            sheet.SetActivePage(1);
            CActiveImplementationPage& impl = *sheet.activePage;
            impl.SetCurSel(c.combo, c.choice);
            impl.OnControlNotify(c.combo, platform::Notify::SelChange);
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        });
        ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        const CFilterDesign design = SavedDesign(1);
        EXPECT_EQ(c.combo == 16294 ? design.spec.oddLowPassStage : design.spec.oddHighPassStage, c.choice);
        CompareAc(design, 0.1, -100, "odd_stage_" + std::to_string(c.combo) + "_" + std::to_string(c.choice) + ".png",
                  nullptr, nullptr, false, 0.05);
    }
}

// The automatic macro name keeps the whole of a number with decimals: its dot is no
// extension. Every delay (in seconds, "0.001") named its macro "D_B_M_0.MAC", so a 2 ms
// design overwrote the 1 ms one that circuits already used.
TEST_F(FilterDesigner, AutomaticMacroNameKeepsDecimals) {
    const std::filesystem::path folder(NewFileFolder(kLibraryPath));
    struct Case {
        int type, field;
        const char* text;
        const char* file;
    };
    for (const Case& c : {Case{16204, 16282, "1m", "D_B_M_0p001_3"}, Case{16204, 16282, "2m", "D_B_M_0p002_3"},
                          Case{16200, 16221, "1234.5", "L_C_S_1234p5_4"}}) {
        reports.answer = kButtonYes;
        Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
            CFilterDesignPage& page = sheet.designPage;
            automation::ClickItem(sheet, kIdDefaultButton);
            automation::ClickItem(page, c.type);
            automation::ClickItem(page, 16293);
            if (c.type == 16200) {
                automation::ClickItem(page, 16206);
                Type(page, 16222, "1");
                Type(page, 16223, "4");
            } else {
                sheet.SetActivePage(1);
                CActiveImplementationPage& impl = *sheet.activePage;
                impl.SetCurSel(16458, impl.FindStringExact(16458, "MFB"));
                impl.OnControlNotify(16458, platform::Notify::SelChange);
                sheet.SetActivePage(0);
            }
            Type(page, c.field, c.text);
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16319);  // Create: Macro, automatic name
        });
        EXPECT_TRUE(std::filesystem::exists(folder / (std::string(c.file) + ".MAC"))) << c.file;
        CCirFrame* window = ActiveSchematic(frame);
        ASSERT_NE(window, nullptr);
        for (const auto& o : window->view.document->objects)
            if (o->def && o->def->type == CT_MACRO) {
                EXPECT_EQ(o->def->name, c.file);
            }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "D_B_M_0.MAC"));
}

// An impedance scale factor or a source/load resistance that is not positive is refused:
// the edit shows the stored value again, and the drawn parts stay positive (-1 drew
// negative resistors, capacitors and inductors without a word).
TEST_F(FilterDesigner, NonPositiveScaleAndTerminationAreRefused) {
    for (int command : {kCmdActiveFilters, kCmdPassiveFilters}) {
        SCOPED_TRACE(command);
        Design(command, [&](CFilterSheet& sheet) {
            automation::ClickItem(sheet, kIdDefaultButton);
            sheet.SetActivePage(1);
            platform::Dialog& impl = command == kCmdActiveFilters ? static_cast<platform::Dialog&>(*sheet.activePage)
                                                                  : static_cast<platform::Dialog&>(*sheet.passivePage);
            Type(impl, 16290, "0");
            EXPECT_EQ(impl.ItemText(16290), "1");
            Type(impl, 16290, "-1");
            EXPECT_EQ(impl.ItemText(16290), "1");
            if (command == kCmdPassiveFilters) {
                Type(impl, 16306, "-50");
                EXPECT_EQ(impl.ItemText(16306), "50");
            }
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        });
        CCirFrame* window = ActiveSchematic(frame);
        ASSERT_NE(window, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        int parts = 0;
        for (const auto& o : window->view.document->objects)
            if (o->def && (o->def->type == CT_RESISTOR || o->def->type == CT_CAPACITOR || o->def->type == CT_INDUCTOR)) {
                const std::string value = const_cast<CircuitObject&>(*o).FindAttr(ATTR_VALUE)->value;
                EXPECT_GT(ParseNumber(value.c_str(), nullptr), 0) << value;
                ++parts;
            }
        EXPECT_GT(parts, 3);
        EXPECT_EQ(SavedDesign(command == kCmdActiveFilters ? 1 : 0).spec.impedanceScale, 1);
    }
}

// A band-pass stage's frequency and Q typed into the stage list move the drawn stage
// there, and the designer's ideal curve (the Plot, the comparison's reference) follows
// them: it showed the unedited design, 2.9 dB off at 600 Hz.
TEST_F(FilterDesigner, EditedBandStagesAreBuilt) {
    for (int type : {16202}) {
        SCOPED_TRACE(type);
        Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
            CFilterDesignPage& page = sheet.designPage;
            automation::ClickItem(sheet, kIdDefaultButton);
            automation::ClickItem(page, type);
            automation::ClickItem(page, 16293);  // Mode 2
            automation::ClickItem(page, 16205);  // Butterworth
            Type(page, 16231, "1k");
            Type(page, 16233, "2");
            Type(page, 16234, "5");
            ASSERT_EQ(page.RowCount(16180), 2);
            ASSERT_TRUE(page.EditCell(16180, 0, 1, "950"));
            automation::SendKeyToItem(page, 16180, platform::key::kReturn);
            platform::Application::PumpMessages();
            ASSERT_TRUE(page.EditCell(16180, 1, 2, "9"));
            automation::SendKeyToItem(page, 16180, platform::key::kReturn);
            platform::Application::PumpMessages();
            EXPECT_EQ(page.CellText(16180, 0, 1), "950");
            EXPECT_EQ(page.CellText(16180, 1, 2), "9");
            sheet.SetActivePage(2);
            automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        });
        ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
        CFilterDesign saved(1);
        ReadFilterSettings(saved, UserFilePath("Active.flt").c_str());
        EXPECT_EQ(saved.stages.f0[0], 950);
        EXPECT_EQ(saved.stages.q0[1], 9);
        saved.options.viewCircuit = 0;
        saved.setArrays = 0;
        ASSERT_EQ(saved.DesignFilter(0), 0);
        CompareAc(saved, 0.1, -80, "edited_band_" + std::to_string(type) + ".png", nullptr, nullptr, false, 0.05);
    }
}

// A delay stage's frequency and Q typed into the stage list are the drawn stage's: the
// design is the all-pass of the edited stages (the edits were shown but not designed).
TEST_F(FilterDesigner, EditedDelayStagesAreBuilt) {
    Design(kCmdActiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(sheet, kIdDefaultButton);
        automation::ClickItem(page, 16204);  // Delay
        automation::ClickItem(page, 16205);  // Butterworth
        Type(page, 16281, "4");
        Type(page, 16282, "1m");
        ASSERT_EQ(page.RowCount(16180), 2);
        ASSERT_TRUE(page.EditCell(16180, 1, 1, "300"));
        automation::SendKeyToItem(page, 16180, platform::key::kReturn);
        platform::Application::PumpMessages();
        ASSERT_TRUE(page.EditCell(16180, 1, 2, "2"));
        automation::SendKeyToItem(page, 16180, platform::key::kReturn);
        platform::Application::PumpMessages();
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
        automation::ClickItem(sheet.optionsPage, 16310);  // and the phase
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr) << (reports.texts.empty() ? std::string() : reports.texts.back());
    CFilterDesign saved(1);
    ReadFilterSettings(saved, UserFilePath("Active.flt").c_str());
    EXPECT_EQ(saved.stages.f0[1], 300);
    EXPECT_EQ(saved.stages.q0[1], 2);
    saved.options.viewCircuit = 0;
    saved.setArrays = 0;
    ASSERT_EQ(saved.DesignFilter(0), 0);
    // The all-pass of the table's two stages, (s² - (w/Q)s + w²)/(s² + (w/Q)s + w²) each.
    for (double f : {50.0, 300.0, 1000.0}) {
        const std::complex<double> s(0, 2 * M_PI * f);
        std::complex<double> h(1, 0);
        for (int e = 0; e < 2; ++e) {
            const double w = 2 * M_PI * saved.stages.f0[e], b = w / saved.stages.q0[e];
            h *= (s * s - b * s + w * w) / (s * s + b * s + w * w);
        }
        EXPECT_NEAR(std::arg(saved.IdealResponse(f) / h), 0, 1e-9) << f << " Hz";
    }
    CompareAc(saved, 0.1, -100, "edited_delay_ac.png", nullptr, nullptr, true, 0.05);
}

// The passive ladder is computed from its prototype's element values, which an edited
// stage cannot change: the passive stage list takes no typing, and the Plot shows the
// ladder that is drawn.
TEST_F(FilterDesigner, PassiveStageListTakesNoEdits) {
    std::string before;
    Design(kCmdPassiveFilters, [&](CFilterSheet& sheet) {
        CFilterDesignPage& page = sheet.designPage;
        automation::ClickItem(sheet, kIdDefaultButton);
        automation::ClickItem(page, 16200);
        automation::ClickItem(page, 16293);
        automation::ClickItem(page, 16206);
        Type(page, 16221, "1k");
        Type(page, 16222, "0.5");
        Type(page, 16223, "5");
        before = page.CellText(16180, 0, 1);
        page.EditCell(16180, 0, 1, "2k");
        automation::SendKeyToItem(page, 16180, platform::key::kReturn);
        platform::Application::PumpMessages();
        EXPECT_EQ(page.CellText(16180, 0, 1), before);
        sheet.SetActivePage(2);
        automation::ClickItem(sheet.optionsPage, 16318);  // Create: Circuit
    });
    ASSERT_NE(ActiveSchematic(frame), nullptr);
    CFilterDesign saved(0);
    ReadFilterSettings(saved, UserFilePath("Passive.flt").c_str());
    EXPECT_NEAR(saved.stages.f0[0], ParseNumber(before.c_str(), nullptr), 0.01 * saved.stages.f0[0]);
    saved.options.viewCircuit = 0;
    saved.setArrays = 0;
    ASSERT_EQ(saved.DesignFilter(0), 0);
    CompareAc(saved, 0.1, -100, "passive_edit_ac.png");
}

// Drawing the designed circuit measures its texts at page scale, where the toolkit's font
// code raises floating-point flags of its own: they are not the design's arithmetic, and
// OK on the designer's defaults draws the circuit without an arithmetic fault.
TEST_F(FilterDesigner, DrawingTheCircuitRaisesNoArithmeticFault) {
    reports.texts.clear();
    Design(kCmdActiveFilters, [](CFilterSheet&) {});
    for (const std::string& text : reports.texts) EXPECT_NE(text.rfind("15003:", 0), 0u) << text;
    EXPECT_NE(ActiveSchematic(frame), nullptr);
}
