#pragma once
// The main frame as the program sets it up for a user: document openers, analysis
// commands, and the program's keys ahead of the windows.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
#include "app/preferences.h"
#include "analysis_ui/stepping_dialog.h"
#include "app/program_accelerators.h"
#include "platform/automation.h"
#include "text_circuit_frame.h"
#include "ui/framework/print_services.h"

namespace ob7 {

// The whole of a file, byte for byte.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The answer of the Stepping dialog the next command opens: `part` stepped linearly from
// 1k to 3k by 1k, stepping on, OK.
inline void QueueResistorStepping(const char* part) {
    platform::automation::QueueModalScript([part](platform::Dialog& d) {
        for (int i = 0; i < d.ItemCount(kStepName); ++i)
            if (d.ItemString(kStepName, i) == part) d.SetCurSel(kStepName, i);
        d.OnControlNotify(kStepName, platform::Notify::SelChange);
        d.SetItemText(kStepFrom, "1k");
        d.SetItemText(kStepTo, "3k");
        d.SetItemText(kStepValue, "1k");
        platform::automation::ClickItem(d, kStepLinearButton);
        platform::automation::ClickItem(d, kStepYes);
        platform::automation::ClickItem(d, 1);
        return 1;
    });
}

// The user's own setting: Preferences..., the progress bar ticked, OK.
inline void ChooseProgressBar(CMainFrame& frame) {
    constexpr int kCmdPreferences = 18410, kProgressBarCheck = 19728;
    platform::automation::QueueModalScript([](platform::Dialog& d) {
        auto& sheet = static_cast<CPreferencesSheet&>(d);
        platform::Application::PumpMessages();
        sheet.common.CheckButton(kProgressBarCheck, 1);
        sheet.OnOK();
        return 1;
    });
    ASSERT_TRUE(frame.ExecuteCommand(kCmdPreferences));
    ASSERT_EQ(Preferences.progressBar, 1);
}

struct ProgramFrame : TextCircuitFrame {
    void OpenProgramFrame(const std::string& prefix, platform::Rect rect = platform::Rect{0, 0, 1000, 700}) {
        PrinterChoice = platform::PrintSettings{};
        OpenFrame(prefix, rect);
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
        frame.Show(true);
        TestApp().preTranslate = [this](const platform::KeyEvent& event) {
            return ExecuteProgramAccelerator(frame, event);
        };
    }
    void TearDown() override {
        TestApp().preTranslate = nullptr;
        EndCircuitAnalysis();
        platform::automation::ClearAnswers();
        PrinterChoice = platform::PrintSettings{};
        CloseFrame();
    }
};

// The main frame with the analysis commands alone, for tests that open their decks
// themselves; the pictures they write go to png/.
struct AnalysisFrame : TextCircuitFrame {
    void OpenAnalysisFrame(const std::string& prefix, platform::Rect rect = platform::Rect{0, 0, 1000, 700}) {
        OpenFrame(prefix, rect);
        InstallAnalysisCommands(frame);
        frame.Show(true);
        std::filesystem::create_directories("png");
    }
    void TearDown() override {
        EndCircuitAnalysis();
        CloseFrame();
    }
};

}  // namespace ob7
