#pragma once
// The road of the export tests: a main frame with the samples of examples/ copied beside
// the test, opened with File/Open, and File/Translate/Schematic to SPICE Text File run on
// them with the dialog answered as a user answers it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_road.h"
#include "netlist/export/spice_export.h"
#include "netlist/views/circuit_view_commands.h"
#include "netlist/views/netlist_export_dialogs.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "sim/engine/simulation_options.h"

namespace ob7 {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Golden(const std::string& name) {
    return ReadFile(std::filesystem::path(OB7_SOURCE_DIR) / "tests" / "schematic" / "data" / name);
}

struct NetlistExportRoad : SchematicAnalysisRoad {
    void SetUp() override {
        SchematicAnalysisRoad::SetUp();
        InstallCircuitViewCommands();
        ::setenv("SOURCE_DATE_EPOCH", "1765432100", 1);  // a fixed stamp in the files' heads
        std::filesystem::copy(std::filesystem::path(OB7_SOURCE_DIR) / "examples" / "schematic", folder / "samples",
                              std::filesystem::copy_options::recursive);
        ExportSettings() = SpiceExportSettings{};
        PcbSettings() = PcbExportSettings{};
        // The option texts as the start-up leaves them without a profile.
        FillOptionDefaultTexts(1);
        ParseSimulationOptions(true);
    }
    void TearDown() override {
        ::unsetenv("SOURCE_DATE_EPOCH");
        SchematicAnalysisRoad::TearDown();
    }
    CMDIFrame* OpenSample(const std::string& name) { return OpenWithFileOpen(folder / "samples" / (name + ".cir")); }

    // File/Translate/Schematic to SPICE Text File with the dialect and analysis boxes
    // chosen in the dialog; the written text.
    // The schematic's window comes to the front first: the last export's text window took it.
    std::string ExportSpice(CMDIFrame* window, const std::string& name, int dialect, std::vector<int> boxes,
                            bool expand = true) {
        window->Activate();
        const std::filesystem::path out = folder / (name + Fmt(dialect) + ".ckt");
        platform::automation::QueueModalScript([&](platform::Dialog& d) {
            EXPECT_EQ(d.Template().caption, "Translate to SPICE");
            platform::automation::ClickItem(d, dialect);
            for (int id : {kIdExportTransient, kIdExportAc, kIdExportDc})
                if (d.IsButtonChecked(id) != (std::find(boxes.begin(), boxes.end(), id) != boxes.end()))
                    platform::automation::ClickItem(d, id);
            if (d.IsButtonChecked(kIdExpandSubckt) != (expand ? 1 : 0)) platform::automation::ClickItem(d, kIdExpandSubckt);
            d.SetItemText(kIdExportFile, out.string());
            platform::automation::ClickItem(d, 1);
            return 1;
        });
        EXPECT_TRUE(frame.ExecuteCommand(kCmdSchematicToSpice));
        platform::Application::PumpMessages();
        return ReadFile(out);
    }
    static std::string Fmt(int dialect) { return dialect == kIdSpice2G ? "_2g" : dialect == kIdPSpice ? "_ps" : "_s3"; }
};

}  // namespace ob7
