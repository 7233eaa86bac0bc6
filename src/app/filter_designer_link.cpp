/*
 * Connects the filter designer to the main frame: its menu commands, its source of schematic
 * windows and its polygons in newly opened analysis plots.
 */
#include "app/filter_designer_link.h"

#include "app/circuit_analysis.h"
#include "app/file_new_dialog.h"
#include "app/main_frame.h"
#include "circuit/views/circuit_window.h"
#include "filters/ui/filter_sheet.h"
#include "plots/plot_view.h"

namespace ob7 {

void InstallFilterDesignerCommands(CMainFrame& frame) {
    // The cast gives null when no window was made, so the designer's maker can return null.
    filters::SetFilterCircuitWindowMaker([] { return dynamic_cast<CCirFrame*>(CreateUntitledDocument(1)); });
    SetAnalysisOpenedHook([](const CircuitDocument& doc, int kind, CAPDraw& view) {
        filters::AddRememberedSpecPolygon(doc, kind, view.objects);
    });
    frame.SetHandler(filters::kCmdActiveFilters, [](int) { filters::OnDesignActiveFilters(); });
    frame.SetHandler(filters::kCmdPassiveFilters, [](int) { filters::OnDesignPassiveFilters(); });
}

}  // namespace ob7
