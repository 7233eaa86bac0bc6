/*
 * Connects an analysis window's frame to the state variables editor. Opening the editor builds a
 * fresh host of callbacks for the given analysis kind. Those callbacks look up the active circuit,
 * setup or view again at each call, since these may change after the host is built.
 */
#include "app/state_variables_command.h"

#include <cstdio>

#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/state_variables_dialog.h"
#include "app/circuit_analysis.h"
#include "app/circuit_optimizer.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/text_window.h"
#include "foundation/numbers.h"
#include "netlist/netlist_circuit.h"
#include "plots/analysis_window.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

// The print-out in a text window of its own, read afresh.
void ShowStateVariablesFile(const std::string& path) {
    CTxtFrame* frame = CreateTextWindow(path);
    if (!frame) return;
    if (ReloadTextFromFile(frame->view) != 0) {
        // Cleared before closing, so the window of a failed read does not count as holding
        // changes.
        frame->view.modified = 0;
        frame->Close();
        return;
    }
    frame->Activate();
}

StateVariablesHost MakeStateVariablesHost(int kind) {
    StateVariablesHost host;
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    // Without an active circuit the host goes back as constructed, with none of the callbacks
    // below set.
    if (!circuit) return host;
    host.analysisKind = kind;
    host.circuitPath = circuit->Path();
    host.width = Options.width > 0 ? Options.width : 80;
    host.names = [] {
        TextCircuitAnalysis* c = ActiveAnalysisCircuit();
        return c && c->Circuit() ? CollectStateVariableNames(*c->Circuit()) : StateVariableNames{};
    };
    host.title = [kind] {
        TextCircuitAnalysis* c = ActiveAnalysisCircuit();
        // Only kind 0 with a last run shows the time: 1e-6 gives "Time =1e-06".
        if (kind != 0 || !c || !c->LastRun()) return std::string("Operating Point State Variables");
        char text[48];
        std::snprintf(text, sizeof text, "Time =%g", Run.time);
        return std::string(text);
    };
    host.maxTimeStep = [] {
        AnalysisSetup* setup = ActiveAnalysisSetup();
        return setup ? EvalNumberOrExpressionNoErr(setup->limits[1].c_str()) : 0.0;
    };
    host.appendText = [](const std::vector<std::string>& lines) {
        CCTDraw* view = ActiveAnalysisCircuitView();
        if (!view || lines.empty()) return;
        // Opened before the first line is appended, so the whole-text undo covers all of them. The
        // circuit is reloaded last, once the document holds every new line.
        view->BeginWholeTextUndo(".IC");
        for (const std::string& line : lines) AppendLineToTextPage(*view->document, line);
        view->document->modified = true;
        view->OnDocumentChanged();
        ReloadActiveAnalysisCircuit();
    };
    host.showFile = ShowStateVariablesFile;
    return host;
}

}  // namespace

void ConnectStateVariablesEditor(CG2DFrame& frame) {
    frame.openStateVariables = [](int kind) { ShowStateVariablesEditor(MakeStateVariablesHost(kind)); };
    frame.stateVariablesOpen = [] { return CStateVariablesDlg::Open() != nullptr; };
}

}  // namespace ob7
