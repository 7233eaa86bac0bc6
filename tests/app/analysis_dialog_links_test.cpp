// The links the Transfer Function and Sensitivity dialogs get of a circuit text window:
// the window's text compiled, the calculations on it, the statements written back. The
// modal dialogs themselves are not run here (their logic has its own tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/analysis_dialog_links.h"
#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "app/program_accelerators.h"
#include "platform/automation.h"
#include "platform/input.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/circuit_window.h"
#include "circuit/views/text_window.h"
#include "foundation/paths.h"
#include "foundation/report_sink.h"
#include "platform/qt_app.h"
#include "schematic_drawing.h"
#include "text_circuit_frame.h"
#include "plots/sensitivity_dialog.h"
#include "plots/transfer_function_dialog.h"
#include "ui/framework/colour_slots.h"

using namespace ob7;

namespace analysis_dialog_links {

// V1 10 V into 2k over 3k: V(2) = 6 V, TF 0.6, input 5k, output 1.2k.
constexpr const char* kDivider = "Divider\r\nV1 1 0 10\r\nR1 1 2 2k\r\nR2 2 0 3k\r\n.OP\r\n.END\r\n";

struct AnalysisDialogLinks : TextCircuitFrame {
    void SetUp() override {
        OpenFrame("ob7links", platform::Rect{0, 0, 1000, 700});
        InstallAnalysisDialogLinks();
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        platform::automation::ClearAnswers();
        CloseFrame();
    }
    static std::string Text(CTxtFrame* window) {
        window->view.SyncTextToDocument();
        return window->view.document->text;
    }
};

TEST_F(AnalysisDialogLinks, TransferFunctionOnTheWindowsCircuit) {
    CTxtFrame* window = OpenDeck("divider.cir", kDivider);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(DialogLinks().transfer);
    TfCircuitLink link;
    ASSERT_TRUE(DialogLinks().transfer(window, &link)) << (reports.texts.empty() ? "" : reports.texts.front());
    EXPECT_EQ(link.sourceNames, std::vector<std::string>{"V1"});
    EXPECT_FALSE(link.schematic);
    EXPECT_EQ(link.settings, &window->view.document->transfer);
    TfResult r;
    ASSERT_EQ(link.calculate("V(2)", "V1", &r), 0);
    EXPECT_NEAR(r.transfer_function, 0.6, 1e-9);
    EXPECT_NEAR(r.input_impedance, 5e3, 1e-3);
    EXPECT_NEAR(r.output_impedance, 1.2e3, 1e-3);

    // Close writes the statement into the text, in place of an earlier one.
    link.updateStatement(AnalysisStatement::Tf, ".TF V(2) V1");
    std::string text = Text(window);
    EXPECT_NE(text.find(".TF V(2) V1\r\n.END"), std::string::npos) << text;
    link.updateStatement(AnalysisStatement::Tf, ".TF V(1) V1");
    text = Text(window);
    EXPECT_EQ(text.find(".TF V(2) V1"), std::string::npos) << text;
    EXPECT_NE(text.find(".TF V(1) V1"), std::string::npos) << text;
    EXPECT_TRUE(window->view.document->modified);
}

TEST_F(AnalysisDialogLinks, SensitivityOnTheWindowsCircuit) {
    CTxtFrame* window = OpenDeck("divider.cir", kDivider);
    ASSERT_NE(window, nullptr);
    // A variable of a part the circuit no longer has is dropped as the dialog opens.
    window->view.document->sensitivity.variables = {{"R1", "Value", 0x19}, {"R7", "Value", 0x19}};
    SensitivityCircuitLink link;
    ASSERT_TRUE(DialogLinks().sensitivity(window, &link));
    EXPECT_EQ(window->view.document->sensitivity.variables,
              (std::vector<SensitivityChoice>{{"R1", "Value", 0x19}}));
    EXPECT_EQ(link.names(8), (std::vector<std::string>{"V1", "R1", "R2"}));
    EXPECT_EQ(link.parameters(8, "R1", false), std::vector<std::string>{"Value"});
    const std::string outputs[kSensitivityOutputs] = {"V(2)"};
    std::vector<SensitivityRow> rows;
    ASSERT_EQ(link.calculate({{"R1", "Value", 0x19}}, outputs, &rows), 0);
    ASSERT_EQ(rows.size(), 1u);
    // Forward difference of 10 * 3k / (R1 + 3k) with R1 raised by 0.1%.
    const double expected = (6.0 - 10 * 3e3 / 5002) / (2e3 - 2002);
    EXPECT_NEAR(rows[0].cells[0].sensitivity, expected, 1e-6 * std::fabs(expected));

    link.updateStatement(AnalysisStatement::Sens, SensStatementText(outputs));
    EXPECT_NE(Text(window).find(".sens V(2)"), std::string::npos) << Text(window);

    // The report opens in the left half beside the circuit; a second report replaces the
    // window of the first.
    const std::string report = SensitivityReportPath(window->view.document->path);
    std::ofstream(report, std::ios::binary) << "first\n";
    link.openReport(report);
    std::ofstream(report, std::ios::binary) << "second\n";
    link.openReport(report);
    int reports = 0;
    CTxtFrame* shown = nullptr;
    for (platform::MdiChildFrame* child : frame.Children()) {
        auto* text = dynamic_cast<CTxtFrame*>(child);
        if (text && text != window) ++reports, shown = text;
    }
    ASSERT_EQ(reports, 1);
    EXPECT_EQ(Text(shown).rfind("second", 0), 0u) << Text(shown);
    const platform::Rect area = frame.MdiClientRect();
    EXPECT_EQ(shown->GetPlacement().normal.left, area.left);
    EXPECT_EQ(shown->GetPlacement().normal.right, area.left + area.Width() / 2);
    EXPECT_EQ(window->GetPlacement().normal.left, area.left + area.Width() / 2);
}

// Alt+5 and Alt+6 on a deck with its own .TF and .SENS: the dialogs show the deck's
// request, and Close leaves the text as it was; a changed output is written back.
TEST_F(AnalysisDialogLinks, DialogsShowTheDecksStatementsAndCloseLeavesTheText) {
    namespace automation = platform::automation;
    const std::string deck = "Divider\nV1 1 0 10\nR1 1 2 2k\nR2 2 0 3k\n.SENS V(2) I(V1)\n.TF V(2) V1\n.OP\n.END\n";
    CTxtFrame* window = OpenDeck("divider.cir", deck);
    ASSERT_NE(window, nullptr);
    window->Activate();
    const auto lines = [window] {
        std::string text = Text(window);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    std::string output, source;
    automation::QueueModalScript([&](platform::Dialog& base) {
        auto& d = static_cast<CTransferFunctionDlg&>(base);
        output = d.ItemText(CTransferFunctionDlg::kOutput);
        source = d.ItemText(CTransferFunctionDlg::kSource);
        automation::ClickItem(d, CTransferFunctionDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '5', platform::kAltDown);
    EXPECT_EQ(output, "V(2)");
    EXPECT_EQ(source, "V1");
    std::string cells[2];
    automation::QueueModalScript([&](platform::Dialog& base) {
        auto& d = static_cast<CSensitivityDlg&>(base);
        cells[0] = d.CellText(CSensitivityDlg::kOutputs, 0, 0);
        cells[1] = d.CellText(CSensitivityDlg::kOutputs, 1, 0);
        automation::ClickItem(d, CSensitivityDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '6', platform::kAltDown);
    EXPECT_EQ(cells[0], "V(2)");
    EXPECT_EQ(cells[1], "I(V1)");
    EXPECT_EQ(automation::PendingAnswers(), 0);
    EXPECT_EQ(lines(), deck);
    EXPECT_FALSE(window->view.document->modified);

    // A changed output is the user's edit: the statement follows it, in its place.
    automation::QueueModalScript([&](platform::Dialog& base) {
        auto& d = static_cast<CSensitivityDlg&>(base);
        d.SetCellText(CSensitivityDlg::kOutputs, 1, 0, "V(1)");
        automation::ClickItem(d, CSensitivityDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '6', platform::kAltDown);
    EXPECT_NE(lines().find("R2 2 0 3k\n.sens V(2) V(1)        \n.TF V(2) V1\n"), std::string::npos) << lines();
}

// Alt+5 and Alt+6 with a schematic on top: the dialogs open on its circuit; the transfer
// function of the RC filter at DC is 1 and its text goes onto the drawing; the prompt of
// the operating point goes with the calculation.
TEST_F(AnalysisDialogLinks, SchematicWindowsHaveBothDialogs) {
    namespace automation = platform::automation;
    InstallDocumentOpeners();
    InstallAnalysisCommands(frame);
    frame.CreateStatusBar(true);
    const std::filesystem::path path = folder / "rc_filter.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    int code = 0;
    CCTFrame* window = OpenCircuitFile(path.string(), 1, 0, code);
    ASSERT_NE(window, nullptr);
    std::string transfer;
    std::vector<std::string> sources;
    automation::QueueModalScript([&](platform::Dialog& base) {
        auto& d = static_cast<CTransferFunctionDlg&>(base);
        for (int i = 0; i < d.ItemCount(CTransferFunctionDlg::kSource); ++i)
            sources.push_back(d.ItemString(CTransferFunctionDlg::kSource, i));
        d.SetItemText(CTransferFunctionDlg::kOutput, "V(OUT)");
        d.SetItemText(CTransferFunctionDlg::kSource, "V1");
        d.CheckButton(CTransferFunctionDlg::kPlaceText, 1);
        automation::ClickItem(d, CTransferFunctionDlg::kCalculate);
        transfer = d.ItemText(CTransferFunctionDlg::kTransfer);
        automation::ClickItem(d, CTransferFunctionDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '5', platform::kAltDown);
    EXPECT_EQ(sources, std::vector<std::string>{"V1"});
    EXPECT_EQ(transfer, "1");
    EXPECT_EQ(frame.PaneText(kPanePrompt), "");
    const auto& texts = dynamic_cast<CCTDraw&>(*window->draw).document->gridTexts;
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) { return IsTfResultText(t->text); }));
    bool sensitivity = false;
    automation::QueueModalScript([&](platform::Dialog& base) {
        sensitivity = static_cast<CSensitivityDlg&>(base).ItemCount(CSensitivityDlg::kNames) > 0;
        automation::ClickItem(base, CSensitivityDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '6', platform::kAltDown);
    EXPECT_TRUE(sensitivity);
    EXPECT_EQ(automation::PendingAnswers(), 0);
}

// A schematic keeps the set-up of both dialogs in its file: a request changed in either
// makes it modified, so that closing asks, and Save writes it; the dialogs closed as they
// opened change nothing.
TEST_F(AnalysisDialogLinks, SchematicSetUpChangedInTheDialogsIsSaved) {
    namespace automation = platform::automation;
    InstallDocumentOpeners();
    InstallAnalysisCommands(frame);
    const std::filesystem::path path = folder / "rc_filter.cir";
    std::filesystem::copy_file(std::filesystem::path(OB7_SOURCE_DIR) / "examples/schematic/rc_filter.cir", path);
    int code = 0;
    CCTFrame* window = OpenCircuitFile(path.string(), 1, 0, code);
    ASSERT_NE(window, nullptr);
    auto& view = dynamic_cast<CCTDraw&>(*window->draw);
    auto closeAsOpened = [&] {
        automation::QueueModalScript([](platform::Dialog& d) {
            automation::ClickItem(d, CTransferFunctionDlg::kClose);
            return 0;
        });
        automation::SendKey(frame, '5', platform::kAltDown);
        automation::QueueModalScript([](platform::Dialog& d) {
            automation::ClickItem(d, CSensitivityDlg::kClose);
            return 0;
        });
        automation::SendKey(frame, '6', platform::kAltDown);
    };
    closeAsOpened();
    EXPECT_FALSE(view.IsModified());

    // The transfer function of V(OUT) from V1, without a text on the drawing.
    automation::QueueModalScript([](platform::Dialog& d) {
        d.SetItemText(CTransferFunctionDlg::kOutput, "V(OUT)");
        d.SetItemText(CTransferFunctionDlg::kSource, "V1");
        automation::ClickItem(d, CTransferFunctionDlg::kCalculate);
        automation::ClickItem(d, CTransferFunctionDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '5', platform::kAltDown);
    EXPECT_TRUE(view.IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(57603));  // File/Save
    EXPECT_FALSE(view.IsModified());
    // Sensitivity switched to several variables.
    automation::QueueModalScript([](platform::Dialog& d) {
        automation::ClickItem(d, CSensitivityDlg::kMultiple);
        automation::ClickItem(d, CSensitivityDlg::kClose);
        return 0;
    });
    automation::SendKey(frame, '6', platform::kAltDown);
    EXPECT_TRUE(view.IsModified());
    ASSERT_TRUE(frame.ExecuteCommand(57603));
    EXPECT_EQ(automation::PendingAnswers(), 0);

    const std::string file = schematic_test::ReadAll(path);
    EXPECT_NE(file.find("[TF]\nOutput=V(OUT)\nInput Source=V1\n"), std::string::npos) << file;
    EXPECT_NE(file.find("[SENS]\nMultiple=True\n"), std::string::npos) << file;
    closeAsOpened();
    EXPECT_FALSE(view.IsModified());
}

TEST_F(AnalysisDialogLinks, NoLinkForACircuitThatDoesNotCompileOrNoWindow) {
    CTxtFrame* window = OpenDeck("bad.cir", "Bad\r\nR1 a 0\r\nV1 a 0 1\r\n.END\r\n");
    ASSERT_NE(window, nullptr);
    TfCircuitLink tf;
    EXPECT_FALSE(DialogLinks().transfer(window, &tf));
    EXPECT_FALSE(reports.texts.empty());
    SensitivityCircuitLink sens;
    EXPECT_FALSE(DialogLinks().sensitivity(nullptr, &sens));
}

}  // namespace analysis_dialog_links
