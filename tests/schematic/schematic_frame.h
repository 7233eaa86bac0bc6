#pragma once
// A main frame over a program folder holding the shipped component library, shapes and
// packages, with the document openers and the analysis commands the program installs:
// where the schematic windows of these tests open.

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/circuit_analysis.h"
#include "app/display_fonts.h"
#include "app/document_openers.h"
#include "app/startup_libraries.h"
#include "circuit/circuit_document.h"
#include "circuit/document_files.h"
#include "libraries/component_library.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "text_circuit_frame.h"

namespace ob7 {

// The part whose name attribute is `name`, or null.
inline const CircuitObject* PartNamed(const CircuitDocument& doc, const char* name) {
    for (const auto& o : doc.objects)
        if (const AttrNode* a = o->FindAttr(ATTR_PART); a && a->value == name) return o.get();
    return nullptr;
}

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
    // Opens the file with File/Open: the window it opens (or brings forward), or null.
    CMDIFrame* OpenWithFileOpen(const std::filesystem::path& path) {
        platform::automation::QueueFileDialogAnswer({path.string()});
        if (!frame.ExecuteCommand(57601)) return nullptr;  // File/Open
        platform::Application::PumpMessages();
        return dynamic_cast<CMDIFrame*>(frame.ActiveChild());
    }
    // Saves the circuit `draw` makes as `name` in the test folder and opens it with
    // File/Open: the window's schematic view (the window in *window), or null.
    CCirDraw* SaveAndOpen(const std::string& name, const std::function<void(CircuitDocument&)>& draw,
                          CMDIFrame** window = nullptr) {
        const std::filesystem::path path = folder / name;
        {
            CircuitDocument doc;
            draw(doc);
            if (SaveCircuitDocument(doc, path.string()) != 0) {
                ADD_FAILURE() << "could not save " << name;
                return nullptr;
            }
        }
        CMDIFrame* opened = OpenWithFileOpen(path);
        if (window) *window = opened;
        return opened ? dynamic_cast<CCirDraw*>(opened->draw) : nullptr;
    }
    // Transient from the Analysis menu, Run in its window, then the schematic window
    // active again (its values shown).
    void RunTransient(CMDIFrame& window) {
        ASSERT_TRUE(frame.ExecuteCommand(17600));  // Analysis/Transient
        CG2DFrame* analysis = ActiveAnalysisWindow();
        ASSERT_NE(analysis, nullptr) << (reports.texts.empty() ? std::string() : reports.texts.front());
        ASSERT_TRUE(analysis->ExecuteCommand(kCmdRunAnalysis));
        platform::Application::PumpMessages();
        window.Activate();
        platform::Application::PumpMessages();
    }
    void TearDown() override {
        EndCircuitAnalysis();
        platform::automation::ClearAnswers();
        CloseFrame();
        FreeStartupLibraries();
    }
};

}  // namespace ob7
