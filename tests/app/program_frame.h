#pragma once
// The main frame as the program sets it up for a user: document openers, analysis
// commands, and the program's keys ahead of the windows.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/circuit_analysis.h"
#include "app/document_openers.h"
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
