#include "app/dynamic_dc.h"

#include "analysis/schematic_operating_point.h"
#include "analysis/text_circuit_analysis.h"
#include "app/auto_save.h"
#include "app/grid_text_values.h"
#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "circuit/document_files.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "schematic/schematic_view.h"
#include "sim/analysis/transient.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/run_control.h"
#include "ui/framework/shell_state.h"

#include <tuple>
#include <vector>

namespace ob7 {

namespace {

constexpr int kCmdDynamicDC = 17607;

CCirDraw* FirstSchematic()
{
    CMDIFrame* window = FindCircuitWindow();
    return window ? dynamic_cast<CCirDraw*>(window->draw) : nullptr;
}

// The temperature of the transient limits (the first of a list), 27 when none reads.
double BiasTemperature(const CircuitDocument& doc)
{
    int error = 0;
    const double t = ParseNumber(doc.analyses[0].limits[3].c_str(), &error);
    return error || doc.analyses[0].limits[3].empty() ? 27.0 : t;
}

// Entering Dynamic DC disables the model library windows (their models are what the
// solves read); leaving enables them again.
void EnableModelLibraryWindows(bool enable)
{
    for (CDraw* draw : ViewList())
        if (draw->drawType == kDrawModelLibrary && draw->frame && draw->frame->IsCreated())
            draw->frame->Enable(enable);
}

void StartDynamicDC()
{
    CCirDraw* view = FirstSchematic();
    if (!view)
        return;
    if (Preferences.autoSave && !Shell.demoPlaying && Shell.batchMode == 0)
        SaveModifiedDocuments();
    Shell.dynamicDC = true;
    view->viewOptions |= kViewNodeVoltages;
    EnableModelLibraryWindows(false);
    RunDynamicDC();
}

}  // namespace

void InstallDynamicDC(CMainFrame& frame)
{
    SetDynamicDCRunner(RunDynamicDC);
    SetShowSliderPreference(&Preferences.showSlider);
    frame.OnCommand(kCmdDynamicDC, [](int) {
        if (Shell.runInProgress)
            return;
        if (Shell.dynamicDC)
            StopDynamicDC();
        else
            StartDynamicDC();
    });
    frame.OnUpdate(kCmdDynamicDC, [](platform::CommandUI& ui) {
        ui.Enable(Shell.dynamicDC || (Shell.analysisKind == -1 && FirstSchematic()));
        ui.SetCheck(Shell.dynamicDC ? 1 : 0);
    });
}

void RunDynamicDC()
{
    static bool running = false;
    CCirDraw* shown = FirstSchematic();
    if (running || !Shell.dynamicDC || Shell.runInProgress || !shown || !shown->document)
        return;
    CCirDraw& view = *shown;
    running = true;
    view.SyncTextToDocument();
    TextCircuitAnalysis deck;
    deck.OpenSchematic(view.document->path, MakeShadowDocument(*view.document));
    // A node without a path to ground gets one, silently: the display follows every edit.
    deck.compileSettings.addDcPath = true;
    deck.compileSettings.addDcPathWarning = nullptr;
    // The node labels the user moved keep their places through the solve, as long as
    // the nodes stay the same.
    std::vector<std::pair<int32_t, int32_t>> labelOffsets;
    const int nodeCount = view.document->nodeCount;
    for (const NodeTableEntry& e : view.document->nodeTable)
        labelOffsets.emplace_back(e.dx, e.dy);
    const double temperature = BiasTemperature(*view.document);
    SchematicOperatingPoint op;
    const int code = deck.WithCompiledCircuit(0, [&] {
        // The loads keep their currents, powers and regions only when asked: the drawing
        // shows them for every device, not just those a curve names.
        SetDeviceListFlags(1);
        const int result = RunOperatingPointOnly(temperature);
        if (!result)
            op = CollectSchematicOperatingPoint(*deck.Circuit());
        return result;
    });
    ShowPrompt(std::string());  // the solve's "Calculating operating point" is over
    if (code == 0) {
        view.CollectOperatingPointValues(op);
        EvalTextDefinitions(view, deck.Circuit());
    } else if (!IsSilentCode(code)) {
        // A solve that fails says why; the drawing is not left to look solved.
        ReportMessage("E", code);
    }
    if (view.document->nodeCount == nodeCount && view.document->nodeTable.size() == labelOffsets.size())
        for (size_t i = 0; i < labelOffsets.size(); ++i)
            std::tie(view.document->nodeTable[i].dx, view.document->nodeTable[i].dy) = labelOffsets[i];
    view.Invalidate();
    running = false;
}

void StopDynamicDC()
{
    if (!Shell.dynamicDC)
        return;
    Shell.dynamicDC = false;
    for (CDraw* draw : ViewList())
        if (auto* view = dynamic_cast<CCirDraw*>(draw))
            view->EndDynamicDisplay();
    EnableModelLibraryWindows(true);
}

}  // namespace ob7
