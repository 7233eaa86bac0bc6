#pragma once
// A main frame over a program folder holding the shipped component library, shapes and
// packages, with the document openers and the analysis commands the program installs:
// where the schematic windows of these tests open.

#include <filesystem>

#include "app/circuit_analysis.h"
#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/startup_libraries.h"
#include "libraries/component_library.h"
#include "platform/automation.h"
#include "text_circuit_frame.h"

namespace ob7 {

class SchematicFrame : public TextCircuitFrame {
protected:
    void OpenSchematicFrame(const std::string& prefix) {
        OpenFrame(prefix, platform::Rect{0, 0, 1000, 700});
        for (const char* name : {"Demo.cmp", "Standard.shp", "Demo.pkg"})
            std::filesystem::copy_file(std::filesystem::path(OB7_SHIPPED_DATA) / name, folder / name,
                                       std::filesystem::copy_options::overwrite_existing);
        SetDefaultDisplayFonts();
        BuildPlaceholderRecords();
        ASSERT_EQ(LoadStartupLibraries(), StartupLibraryResult::Loaded);
        InstallDocumentOpeners();
        InstallAnalysisCommands(frame);
    }
    void TearDown() override {
        EndCircuitAnalysis();
        platform::automation::ClearAnswers();
        CloseFrame();
        FreeStartupLibraries();
    }
};

}  // namespace ob7
