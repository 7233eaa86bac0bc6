#include "app/circuit_analysis.h"

#include "app/calculator.h"
#include "app/probe_mode.h"

#include "circuit/active_circuit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <thread>

#include <strings.h>

#include "analysis/circuit_expression_context.h"
#include "expression/compiler.h"
#include "expression/expression.h"
#include "expression/operator_table.h"
#include "analysis/curve_rows.h"
#include "analysis/numeric_output.h"
#include "analysis/operating_point_report.h"
#include "analysis/proposed_limits.h"
#include "analysis/schematic_operating_point.h"
#include "analysis/stepping.h"
#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "analysis_ui/circuit_choices.h"
#include "analysis_ui/dsp_parameters_dialog.h"
#include "analysis_ui/expression_menu.h"
#include "analysis_ui/monte_carlo_options_dialog.h"
#include "analysis_ui/stepping_dialog.h"
#include "app/analysis_plot_look.h"
#include "app/auto_save.h"
#include "app/characteristic_plot.h"
#include "app/circuit_tool_bar.h"
#include "app/dynamic_dc.h"
#include "app/main_tool_bar.h"
#include "app/circuit_optimizer.h"
#include "app/state_variables_command.h"
#include "analysis_ui/state_variables_dialog.h"
#include "app/compile_error_place.h"
#include "app/display_fonts.h"
#include "app/grid_text_values.h"
#include "app/result_windows.h"
#include "app/main_frame.h"
#include "app/main_tool_bar.h"
#include "app/settings_profile.h"
#include "circuit/circuit_document.h"
#include "circuit/document_files.h"
#include "circuit/file_values.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/profile.h"
#include "foundation/string_table.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/define_table.h"
#include "netlist/netlist_circuit.h"
#include "netlist/views/circuit_view_commands.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/system_services.h"
#include "plots/plot_object_sections.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "plots/performance_curves.h"
#include "plots/run_plot_feed.h"
#include "plots/thumbnail_window.h"
#include "plots/watch_window.h"
#include "schematic/schematic_view.h"
#include "sim/digital/stimulus.h"
#include "sim/engine/solver_state.h"
#include "sim/analysis/animate.h"
#include "sim/engine/run_control.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// Where a run put the Limits dialog out of a maximized plot's way, the status bar says
// how it comes back, until the analysis ends.
constexpr const char* kLimitsAsidePrompt = "F9: Limits";

namespace {

constexpr int kCmdTransient = 17600, kCmdOverlap = 17304;

// The active analysis: the compiled circuit, its window and the window's plot view. The
// window and view outlive their closing until the next analysis starts, because the
// close arrives from inside the window.
struct ActiveAnalysis {
    int kind = 0;
    CCTDraw* circuitView = nullptr;
    TextCircuitAnalysis circuit;
    CG2DDraw view;
    CG2DFrame frame;
    // What performance functions in the analysis' expressions measure: the view's curves.
    std::unique_ptr<PlotPerformanceCurves> curves;
    AnalysisSetup asRead;  // the limits and curves as the text gave them
    // The breakpoints a run compiles: the circuit's, taken when the run starts and when
    // the Breakpoints dialog closes with OK.
    std::vector<std::string> breakpointTexts;
    std::vector<uint8_t> breakpointEnabled;
    bool ended = false;
    // The plot's title and grid as the window took them from the circuit.
    AnalysisPlotSettings plotTaken;
    ToolBarSettings toolBarTaken;  // and its tool bar
    double setupSeconds = 0;  // the compile of the analysis' start
    // While a run goes: draws the points it stored so far, which the plot otherwise takes
    // in batches; a pause shows the curves up to the point it waits at.
    std::function<void()> drawPointsSoFar;
    // The font of the numeric output windows; a closed one leaves its font here.
    FontRecord numericOutputFont = DisplayFontTable[kFontFirstText + 1];  // "Text Text"
    // The window's colours, fonts and switches as it took them from the circuit.
    AnalysisPlotLook lookTaken;
    int viewOptionsTaken = 0;  // the View menu's options
    int programViewOptions = 0;  // the program's, put back when the window ends
    // What the Limits dialog takes from the circuit: the names its default curves read.
    LimitsDialogHost DialogHost() {
        LimitsDialogHost host;
        host.barsBottom = [] {
            return MainFrame ? MainFrame->ClientToScreen({0, GetMDIClientTop(*MainFrame)}).y
                             : platform::desktop::WorkArea().top;
        };
        // Run, Stepping... and Properties... act on this analysis' window whichever
        // document is active, once the button's click has returned.
        host.postCommand = [](int command) {
            if (platform::Application* app = platform::Application::Instance())
                app->Post([command] {
                    if (CG2DFrame* window = ActiveAnalysisWindow()) window->ExecuteCommand(command);
                });
        };
        // The rows that say "Auto" show the ranges the last run chose; the rows keep
        // "Auto", so the next run scales anew. Probe curves have no rows.
        host.rangeUsed = [this](int row, int axis, double& high, double& low, double& step) {
            if (Shell.runInProgress || Shell.activeViewProbeMode) return false;
            const PlotData& d = view.data;
            for (int c = 0; c < d.plottedCount && c < static_cast<int>(d.storeCurves.size()); ++c) {
                const GraphRecord& g = d.curves[c];
                if (g.rowIndex != row || d.storeCurves[c].pointCount < 0 || (axis == kYAxis && g.digital)) continue;
                const AxisScaleRecord& a = g.axis[axis];
                if (a.min == a.max) return false;
                high = a.max, low = a.min, step = a.gridStep;
                return true;
            }
            return false;
        };
        if (NetlistCircuit* c = circuit.Circuit()) {
            for (const NodeEntry& n : c->nodes.entries)
                if (n.scope == 1 && n.number > 0) host.nodes.push_back({n.number, n.kind == 1, n.name.str()});
            host.outputNode = ProposedOutputNode(host.nodes);
            FillLimitsChoices(ReadCircuitChoices(*c), host);
        }
        return host;
    }
    // What the plot's title macros read: the circuit's file and text defines, and the
    // live state of the last run.
    TitleMacroSource TitleSource() {
        TitleMacroSource s;
        s.circuitFile = circuit.Path();
        s.runActive = Shell.runInProgress;
        if (AnalysisRun* run = circuit.LastRun()) {
            s.currentTemperature = run->currentTemperature;
            s.caseCounter = std::max(run->caseCounter, 1);
            s.monteCarlo = run->monteCarloActive;
            s.stepping = run->steppingOn;
            s.steps = &run->steps;
        }
        // The DC sweep's variable 2, when its method is not None.
        if (kind == 2 && circuit.Setup().sweep[1] != 0 && !circuit.Setup().limits[1].empty()) {
            s.dcSource2Name = circuit.Setup().limits[1];
            if (AnalysisRun* run = circuit.LastRun(); run && run->secondSweepValue) s.dcSource2Current = *run->secondSweepValue;
        }
        s.dcSweepsTemperature = kind == 2 && (strcasecmp(circuit.Setup().limits[3].c_str(), "TEMP") == 0 ||
                                              strcasecmp(circuit.Setup().limits[1].c_str(), "TEMP") == 0);
        if (NetlistCircuit* c = circuit.Circuit())
            for (const std::vector<DefineEntry>& row : c->tables.defines.rows)
                for (const DefineEntry& d : row)
                    if (!d.functionLike && !d.globalFunction) s.defines.emplace_back(d.name, d.value);
        return s;
    }
    // What the Stepping dialog offers: the compiled circuit's parts, models and symbols,
    // and their values as the circuit holds them now.
    StepChoices SteppingChoices() {
        NetlistCircuit* c = circuit.Circuit();
        if (!c) return {};
        StepChoices choices = MakeStepChoices(ReadCircuitChoices(*c));
        choices.presentValue = [this](int type, const std::string& name, const std::string& param) {
            return PresentStepValue(type, name, param);
        };
        return choices;
    }
    // A part's or model's value through the target a run would step; a symbol's from its
    // definition.
    std::optional<double> PresentStepValue(int type, const std::string& name, const std::string& param) {
        NetlistCircuit* c = circuit.Circuit();
        if (!c || name.empty()) return std::nullopt;
        if (type & SF_SYMBOLIC) {
            for (const std::vector<DefineEntry>& row : c->tables.defines.rows)
                for (const DefineEntry& d : row) {
                    if (d.functionLike || !d.Args().empty() || strcasecmp(d.name.c_str(), name.c_str()) != 0) continue;
                    int code = 0;
                    const double value = EvalNumberOrExpression(d.value.c_str(), &code);
                    if (code == 0) return value;
                }
            return std::nullopt;
        }
        StepVariable v;
        v.name = name;
        v.param = param;
        v.settings = static_cast<std::uint32_t>(type);
        if (circuit.ResolveStepTarget(v) != 0 || !v.read) return std::nullopt;
        return v.read();
    }
};

std::unique_ptr<ActiveAnalysis>& Active() {
    static std::unique_ptr<ActiveAnalysis> active;
    return active;
}

// The circuit view still has its window (it may have closed before the analysis did).
bool CircuitViewOpen(const CCTDraw* view) {
    if (!MainFrame) return false;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (frame && frame->draw == view) return true;
    }
    return false;
}

// The schematic the analysis runs on shows the operating point of its run.
void ShowSchematicValues(ActiveAnalysis& a) {
    auto* schematic = dynamic_cast<CCirDraw*>(a.circuitView);
    if (!schematic || !CircuitViewOpen(schematic)) return;
    if (!a.circuit.SchematicValues().parts.empty()) schematic->CollectOperatingPointValues(a.circuit.SchematicValues());
    EvalTextDefinitions(*schematic, a.circuit.Circuit());
}

// Between animated points: the schematic shows the values and digital levels of the
// point the run waits at, painted before the wait begins.
void ShowAnimatedValues(ActiveAnalysis& a) {
    auto* schematic = dynamic_cast<CCirDraw*>(a.circuitView);
    if (!schematic || !CircuitViewOpen(schematic) || !a.circuit.Circuit()) return;
    schematic->CollectOperatingPointValues(CollectSchematicOperatingPoint(*a.circuit.Circuit()));
    EvalTextDefinitions(*schematic, a.circuit.Circuit());
    if (schematic->IsCreated()) schematic->Update();
}

// Polled between points: Esc or the window's Stop ends the run; while Pause holds it,
// the program stays responsive until Resume or Stop.
// The message loop is drained every few milliseconds, not at every point; a run starts
// with a poll.
std::chrono::steady_clock::time_point lastPoll;

bool PollRunStop() {
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll >= std::chrono::milliseconds(10) || Shell.runPaused) {
            lastPoll = now;
            if (platform::Services().PollKey() == platform::key::kEscape) RunControl.pending_key = platform::key::kEscape;
        }
        if (RunControl.pending_key == platform::key::kEscape) return true;
        if (!Shell.runPaused) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Closes the windows that belong to a stage of the analysis: its start (0x8), a run's
// start (0x10) or its end (0x20).
int CloseViewsWithFlag(int flag) {
    std::vector<CMDIFrame*> frames;
    for (CDraw* view : ViewList())
        if ((view->flags & flag) && view->frame && view->frame->IsCreated()) frames.push_back(view->frame);
    for (CMDIFrame* frame : frames) frame->Destroy();
    return static_cast<int>(frames.size());
}

// The analysis is over: the active circuit and the kind are cleared and the compiled
// circuit freed; the Limits dialog closes with the window, and so do the windows of the
// analysis. The circuit's text can be edited again.
void EndAnalysisState(ActiveAnalysis& a) {
    if (a.ended) return;
    EndProbeMode();
    a.ended = true;
    CloseAnalysisLimits();
    // A schematic keeps its result windows for the next analysis and in its file.
    if (CircuitViewOpen(a.circuitView) && a.circuitView->document && a.circuitView->document->kind == DOC_SCHEMATIC &&
        KeepResultWindows(*a.circuitView->document, a.kind))
        a.circuitView->OnDocumentChanged();
    CloseStateVariablesEditor();
    CloseResultWindows();
    if (CircuitExpressionContext::plottedCurves == a.curves.get()) CircuitExpressionContext::plottedCurves = nullptr;
    a.circuit.Close();
    CloseViewsWithFlag(kDrawCloseOnAnalysisEnd);
    Shell.analysisKind = -1;
    // The engine too: the options that cannot change during an analysis are free again.
    AnalysisKind = -1;
    if (Shell.activeCircuitView == a.circuitView) {
        Shell.activeCircuitView = nullptr;
        ClearActiveCircuit();
    }
    if (CircuitViewOpen(a.circuitView) && a.circuitView->textArea.IsCreated())
        a.circuitView->textArea.SetReadOnly(false);
    // The run's values leave the drawing with their View items.
    if (CircuitViewOpen(a.circuitView)) a.circuitView->Invalidate();
    if (MainFrame) {
        MainFrame->RestoreComponentPalettes(0);
        if (MainFrame->GetPromptText() == kLimitsAsidePrompt) MainFrame->SetPromptText("");
    }
}

// The watch lists of the circuit an analysis runs on, or of the first circuit window.
WatchSettings* WatchedCircuitSettings() {
    ActiveAnalysis* a = Active().get();
    if (a && !a->ended && CircuitViewOpen(a->circuitView) && a->circuitView->document)
        return &a->circuitView->document->watch;
    CMDIFrame* window = FindCircuitWindow();
    auto* view = window ? dynamic_cast<CCTDraw*>(window->draw) : nullptr;
    return view && view->document ? &view->document->watch : nullptr;
}

// The run's breakpoints from the circuit's lists; a breakpoint the compile disabled goes
// back into them.
void TakeBreakpoints(ActiveAnalysis& a) {
    if (WatchSettings* w = WatchedCircuitSettings()) {
        a.breakpointTexts = w->breakpoints[a.kind];
        a.breakpointEnabled = w->enabled[a.kind];
    }
}
void GiveBackBreakpointBoxes(ActiveAnalysis& a) {
    WatchSettings* w = WatchedCircuitSettings();
    if (w && w->breakpoints[a.kind] == a.breakpointTexts) w->enabled[a.kind] = a.breakpointEnabled;
}

// The analysis view keeps the circuit's reduction factors and thumbnail place while it is
// open; they go back when it closes. Whether they changed.
void TakeViewSettings(ActiveAnalysis& a, const AnalysisWindowLook& look) {
    for (int k = 0; k < 3; ++k) {
        a.view.plotEveryN[k] = std::max(look.reduceDisplay[k], 1);
        a.view.saveEveryN[k] = std::max(look.reduceSave[k], 1);
    }
    a.view.thumbnailRect = platform::Rect{look.thumbnail[0], look.thumbnail[1], look.thumbnail[2], look.thumbnail[3]};
}
bool GiveBackViewSettings(ActiveAnalysis& a, AnalysisWindowLook& look) {
    if (CThumbNailDlg* open = ThumbnailHost(); open && open->IsCreated() && &open->view.source == &a.view)
        a.view.thumbnailRect = open->WindowRect();
    const platform::Rect& r = a.view.thumbnailRect;
    bool changed = false;
    auto keep = [&changed](int32_t& to, int32_t value) {
        changed |= to != value;
        to = value;
    };
    if (r.left != r.right)
        for (int i = 0; i < 4; ++i) keep(look.thumbnail[i], std::array<int32_t, 4>{r.left, r.top, r.right, r.bottom}[i]);
    for (int k = 0; k < 3; ++k) {
        keep(look.reduceDisplay[k], a.view.plotEveryN[k]);
        keep(look.reduceSave[k], a.view.saveEveryN[k]);
    }
    return changed;
}

// The analysis window's places on the print layout sheets of the three analyses are
// "T.PrintPreview", "A.PrintPreview" and "D.PrintPreview" of the circuit's [Analysis]
// section, which the document keeps as its lines.
KeptSection* AnalysisWindowSection(CircuitDocument& document, bool make) {
    for (KeptSection& k : document.keptSections)
        if (k.slot == KEPT_ANALYSIS_WINDOW && EqualNoCase(k.header, "Analysis")) return &k;
    if (!make) return nullptr;
    KeptSection& k = document.keptSections.emplace_back();
    k.header = "Analysis";
    k.slot = KEPT_ANALYSIS_WINDOW;
    return &k;
}
std::string LayoutPlaceKey(int kind) { return std::string(1, "TAD"[kind]) + ".PrintPreview"; }

// The drawings of the analysis window are the [AObject] sections that follow its
// [Analysis] section: taken into the window when it opens, given back when it closes.
bool IsAnalysisObject(const KeptSection& k) { return k.slot == KEPT_ANALYSIS_WINDOW && EqualNoCase(k.header, "AObject"); }
void TakeAnalysisObjects(ActiveAnalysis& a, const CircuitDocument& document) {
    for (const KeptSection& k : document.keptSections)
        if (IsAnalysisObject(k)) AppendKeptObject(a.view.objects, k.lines, 0);
}
bool GiveBackAnalysisObjects(ActiveAnalysis& a, CircuitDocument& document) {
    std::vector<std::vector<std::string>> now = ObjectSectionLines(a.view.objects), before;
    for (const KeptSection& k : document.keptSections)
        if (IsAnalysisObject(k)) before.push_back(k.lines);
    if (now == before) return false;
    std::erase_if(document.keptSections, IsAnalysisObject);
    if (now.empty()) return true;
    // After the window's section and its tool bar, where the file has them.
    const KeptSection* window = AnalysisWindowSection(document, true);
    auto at = document.keptSections.begin() + (window - document.keptSections.data()) + 1;
    while (at != document.keptSections.end() && at->slot == KEPT_ANALYSIS_WINDOW && EqualNoCase(at->header, "Tools")) ++at;
    std::vector<KeptSection> sections;
    for (std::vector<std::string>& lines : now) {
        KeptSection& k = sections.emplace_back();
        k.header = "AObject";
        k.slot = KEPT_ANALYSIS_WINDOW;
        k.lines = std::move(lines);
    }
    document.keptSections.insert(at, std::make_move_iterator(sections.begin()), std::make_move_iterator(sections.end()));
    return true;
}

// The 2-D plot's title and grid of each analysis are the circuit's [Transient], [AC] and
// [DC] sections: taken into the window when it opens, given back when it closes. A 6.0
// circuit has the title in its [Analysis] section.
AnalysisPlotSettings ViewPlotSettings(const CG2DDraw& view, AnalysisPlotSettings settings) {
    settings.title = view.title;
    settings.autoTitle = view.autoTitle;
    settings.gridWeight = view.colours.gridWidth;
    settings.gridPattern = view.colours.gridPattern;
    return settings;
}
void TakePlotEntries(ActiveAnalysis& a, CircuitDocument& document) {
    if (const KeptSection* window = AnalysisWindowSection(document, false))
        for (const std::string& line : window->lines) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = file_values::Trim(line.substr(0, eq)), value = file_values::Trim(line.substr(eq + 1));
            if (EqualNoCase(key, "Title")) a.view.title = value;
            else if (EqualNoCase(key, "AutoTitle")) a.view.autoTitle = IsYes(value.c_str()) ? 1 : 0;
        }
    const AnalysisPlotSettings& plot = document.plotSettings[a.kind];
    if (plot.present) {
        if (!plot.autoTitle || !plot.title.empty()) a.view.title = plot.title;
        a.view.autoTitle = plot.autoTitle;
        a.view.colours.gridWidth = plot.gridWeight;
        a.view.colours.gridPattern = plot.gridPattern;
    }
    a.plotTaken = ViewPlotSettings(a.view, plot);
}
bool GiveBackPlotEntries(ActiveAnalysis& a, CircuitDocument& document) {
    AnalysisPlotSettings& plot = document.plotSettings[a.kind];
    const AnalysisPlotSettings now = ViewPlotSettings(a.view, plot);
    if (now == a.plotTaken) return false;
    plot = now;
    plot.present = true;
    a.plotTaken = plot;
    return true;
}

// The window's tool bar stands and shows its buttons as the circuit's [Tools] says; a
// change to it goes back into the circuit.
void TakeToolBar(ActiveAnalysis& a, const CircuitDocument& document) {
    auto* bar = dynamic_cast<CMainToolBar*>(a.view.mainToolBar.get());
    if (!bar) return;
    if (document.analysisTools.present) ApplyToolBarSettings(*bar, document.analysisTools);
    a.toolBarTaken = ToolBarSettingsOf(*bar, document.analysisTools);
}
bool GiveBackToolBar(ActiveAnalysis& a, CircuitDocument& document) {
    auto* bar = dynamic_cast<CMainToolBar*>(a.view.mainToolBar.get());
    if (!bar) return false;
    ToolBarSettings now = ToolBarSettingsOf(*bar, document.analysisTools);
    if (now == a.toolBarTaken) return false;
    document.analysisTools = now;
    a.toolBarTaken = std::move(now);
    return true;
}

void TakeLayoutPlaces(ActiveAnalysis& a, CircuitDocument& document) {
    const KeptSection* section = AnalysisWindowSection(document, false);
    if (!section) return;
    for (const std::string& line : section->lines) {
        const size_t eq = line.find('=');
        const std::string key = file_values::Trim(line.substr(0, eq));
        for (int k = 0; k < 3 && eq != std::string::npos; ++k) {
            if (!EqualNoCase(key, LayoutPlaceKey(k))) continue;
            PrintPreviewSetting place;
            file_values::ParsePrintPreview(line.substr(eq + 1), place);
            a.view.printLayoutSelected[k] = place.on;
            std::copy_n(place.place, 4, a.view.printLayoutPlace[k]);
        }
    }
}
void TakePlotLook(ActiveAnalysis& a, CircuitDocument& document) {
    const KeptSection* section = AnalysisWindowSection(document, false);
    a.lookTaken = TakeAnalysisPlotLook(a.view, a.numericOutputFont, document.analysisLook, section ? &section->lines : nullptr);
}
bool GiveBackPlotLook(ActiveAnalysis& a, CircuitDocument& document) {
    const AnalysisPlotLook now = LookOfAnalysisPlot(a.view, a.numericOutputFont);
    if (now == a.lookTaken) return false;
    KeepAnalysisPlotLook(now, document.analysisLook, AnalysisWindowSection(document, true)->lines);
    a.lookTaken = now;
    return true;
}
bool GiveBackLayoutPlaces(ActiveAnalysis& a, CircuitDocument& document) {
    bool changed = false;
    for (int k = 0; k < 3; ++k) {
        PrintPreviewSetting place;
        place.on = a.view.printLayoutSelected[k];
        std::copy_n(a.view.printLayoutPlace[k], 4, place.place);
        KeptSection* section = AnalysisWindowSection(document, file_values::PrintPreviewWritten(place));
        if (!section) continue;
        const std::string key = LayoutPlaceKey(k);
        auto at = std::find_if(section->lines.begin(), section->lines.end(), [&](const std::string& line) {
            return EqualNoCase(file_values::Trim(line.substr(0, line.find('='))), key);
        });
        const std::string line = key + "=" + file_values::PrintPreviewText(place);
        if (!file_values::PrintPreviewWritten(place)) {
            if (at != section->lines.end()) section->lines.erase(at), changed = true;
        } else if (at == section->lines.end()) {
            section->lines.push_back(line), changed = true;
        } else if (*at != line) {
            *at = line, changed = true;
        }
    }
    return changed;
}

// A start that failed ends the analysis; its schematic shows no values any more.
void EndFailedStart(ActiveAnalysis& a) {
    EndAnalysisState(a);
    if (auto* schematic = dynamic_cast<CCirDraw*>(a.circuitView); schematic && CircuitViewOpen(schematic))
        schematic->EndDynamicDisplay();
}

// Numeric Output: the window of the file the last run wrote, in the numeric output's
// font, made afresh when none shows it. It closes when a run or the analysis ends.
void ShowNumericOutput(const std::string& path, const FontRecord& font) {
    auto* view = dynamic_cast<CTxtDraw*>(FindOpenDocumentByPath(path));
    CTxtFrame* created = nullptr;
    if (!view && !std::filesystem::exists(path)) {
        // Not a fault of the paths: nothing asked the runs for numbers.
        ReportMessage("PsF", MainFrame, 'W', "%s",
                      "There is no numeric output yet: no run has written one, or no curve asks for numbers "
                      "(a .PRINT statement, or the numeric output of a curve in the Limits dialog).");
        return;
    }
    if (!view) {
        created = CreateTextWindow(path);
        if (!created) {
            ReportMessage("PE", MainFrame, kMsgInsufficientMemory);
            return;
        }
        view = &created->view;
        if (ReloadTextFromFile(*view) != 0) {
            created->view.modified = 0;
            created->Close();
            return;
        }
        view->SetTextAreaFont(&font, true);
        view->flags |= kDrawNumericOutput | kDrawCloseOnRunStart | kDrawCloseOnAnalysisEnd;
    }
    if (auto* frame = dynamic_cast<CMDIFrame*>(view->frame)) {
        frame->BringToFront();
        frame->Activate();
    }
    view->textArea.SetFocus();
}

// After a run a window that shows its numeric output file, unchanged, reads it again.
void ReloadNumericOutputWindow(const std::string& path) {
    if (auto* view = dynamic_cast<CTxtDraw*>(FindOpenDocumentByPath(path)); view && !view->IsModified())
        ReloadTextFromFile(*view);
}

// The deck after its analysis: from its top, with the caret in view, ready for typing.
void ShowDeckAfterAnalysis(CCTDraw& view) {
    auto* frame = dynamic_cast<CMDIFrame*>(view.frame);
    if (!frame || !frame->IsCreated() || !view.textArea.IsCreated()) return;
    frame->Activate();
    int start = 0, end = 0;
    view.textArea.GetSel(start, end);
    view.textArea.ScrollToLine(0);
    view.textArea.ScrollCharIntoView(start);
    view.textArea.SetFocus();
}

}  // namespace

void InstallAnimateViewHooks() {
    AnimateView.batch = [] { return Shell.batchMode != 0; };
    AnimateView.run_state = [] { return Shell.activeViewProbeMode ? 1 : 0; };
    AnimateView.show_mode_indicator = [](const std::string& text) {
        if (MainFrame) MainFrame->ShowModeText(text);
    };
    // The wait's pause is the run's Pause: Ctrl+SPACE and the window's Resume clear it,
    // Stop ends the wait and then the run. Esc is the window's Stop wherever the focus
    // is, but not inside a dialog opened during the wait; the key then goes its usual way.
    AnimateView.pump_message = [] {
        Shell.runPaused = RunControl.pause != 0;
        const int modalDepth = platform::Application::ModalLoopDepth();
        platform::Application::SetKeyWatch([modalDepth](const platform::KeyEvent& event) {
            if (event.key == platform::key::kEscape && platform::Application::ModalLoopDepth() == modalDepth)
                if (CG2DFrame* window = ActiveAnalysisWindow()) window->ExecuteCommand(kCmdStopRun);
            return false;
        });
        platform::Application::PumpUntil([] { return false; }, 10);
        platform::Application::SetKeyWatch(nullptr);
        if (RunControl.pending_key == platform::key::kEscape) Shell.runPaused = false;
        RunControl.pause = Shell.runPaused ? 1 : 0;
        return true;
    };
    AnimateView.now_ms = [] { return static_cast<int64_t>(platform::Application::TickCount()); };
    AnimateView.watch_breakpoint = [] {
        ActiveAnalysis* a = Active().get();
        AnalysisRun* run = a && !a->ended ? a->circuit.LastRun() : nullptr;
        return run && run->runInProgress && run->EvaluateBreakpoints();
    };
    AnimateView.refresh_circuit = [] {
        if (ActiveAnalysis* a = Active().get(); a && !a->ended) {
            if (a->drawPointsSoFar) a->drawPointsSoFar();
            ShowAnimatedValues(*a);
        }
        RefreshWatchWindow(true);
    };
    AnimateView.update_mode_indicator = [] {
        if (MainFrame && Shell.runInProgress) MainFrame->SetModeText(kMsgWait);
    };
}

namespace {

// Windows/Overlap: the circuit and the analysis window share the client area, the one
// on top ("Analysis On Top") in the top-right quarter over the other, which fills it.
// In probe mode the windows keep their show states and their order.
void OverlapAnalysisWindows() {
    ActiveAnalysis* a = Active().get();
    if (!IsAnalysisActive() || !a || a->ended || !CircuitViewOpen(a->circuitView) || !a->circuitView->frame) return;
    CMDIFrame& circuit = *a->circuitView->frame;
    CMDIFrame& analysis = a->frame;
    const bool probe = Shell.activeViewProbeMode;
    if (!probe) {
        circuit.ShowAs(platform::ShowState::Normal);
        analysis.ShowAs(platform::ShowState::Normal);
    }
    CMDIFrame& top = Preferences.analysisOnTop ? analysis : circuit;
    CMDIFrame& under = Preferences.analysisOnTop ? circuit : analysis;
    if (!probe) top.BringToFront();
    under.FillMDIClient();
    top.MoveToTopRightQuarter();
}

}  // namespace

namespace {

// The right-click menu of the analysis dialogs' expression edits: the variables of the
// active analysis' circuit; a choice goes into the edit as in the Limits dialog's cells.
void InstallVariablesMenu() {
    // Each edit's menu keeps the meaning of its items.
    static std::map<const platform::Menu*, ExpressionMenu> menus;
    SetVariablesMenu(
        [](platform::Menu& menu) {
            ActiveAnalysis* a = Active().get();
            if (!a || a->ended) return;
            const LimitsDialogHost host = a->DialogHost();
            ExpressionMenuSource source;
            source.kind = a->kind;
            source.nodes = host.nodes;
            source.parts = host.expressionParts;
            source.symbols = host.symbols;
            source.curveFiles = FindCurveFileMenus();
            menus[&menu].Build(menu, source, false);
        },
        [](platform::Dialog& dialog, int editId, int command, platform::Menu& menu) {
            auto found = menus.find(&menu);
            if (found == menus.end()) return;
            const ExpressionMenu::Choice choice = found->second.Choose(command, dialog.ItemText(editId), "", &dialog);
            if (choice.action == ExpressionMenu::Action::ReplaceSelection) dialog.ReplaceEditSel(editId, choice.text);
            else if (choice.action == ExpressionMenu::Action::SetText) dialog.SetItemText(editId, choice.text);
        });
}

}  // namespace

void InstallAnalysisCommands(CMainFrame& frame) {
    InstallCharacteristicPlots();
    InstallVariablesMenu();
    InstallDynamicDC(frame);
    // What the compiler and the engine are doing shows in the status bar's prompt pane.
    RunView.show_prompt = [](const std::string& text) {
        if (MainFrame && !Shell.batchMode) MainFrame->SetPromptText(text);
    };
    for (int kind = 0; kind < 3; ++kind) frame.SetHandler(kCmdTransient + kind, [kind](int) { StartCircuitAnalysis(kind); });
    // Exit Analysis (F3) from whichever window is active: the analysis window closes
    // once the key or menu that asked has returned, which ends the analysis.
    frame.SetHandler(kCmdExitAnalysis, [](int) {
        if (platform::Application* app = platform::Application::Instance())
            app->Post([] {
                if (CG2DFrame* window = ActiveAnalysisWindow()) window->OnClose();
            });
    });
    frame.OnUpdate(kCmdExitAnalysis, [](platform::CommandUI& ui) {
        ui.Enable(ActiveAnalysisWindow() != nullptr && Shell.analysisKind != -1);
    });
    frame.SetHandler(kCmdOverlap, [](int) { OverlapAnalysisWindows(); });
    InstallAnimateViewHooks();
    InstallResultWindowCommands(frame);
    InstallWatchCommands(frame);
}

void InstallWatchCommands(CMainFrame& frame) {
    WatchWindowHost.settings = [] { return WatchedCircuitSettings(); };
    WatchWindowHost.analysis = [] {
        static int last = 0;
        if (Shell.analysisKind != -1) last = Shell.analysisKind;
        return last;
    };
    // The values of the circuit's last run, read from its present solution; without a
    // run only constant expressions have one.
    WatchWindowHost.evaluate = [](const std::string& expression) {
        ActiveAnalysis* a = Active().get();
        const bool solved = a && !a->ended && a->circuit.LastRun() && a->circuit.Context();
        CircuitExpressionContext* context = solved ? a->circuit.Context() : nullptr;
        const WatchSettings* w = WatchedCircuitSettings();
        return EvaluateWatchText(context, solved ? a->kind : 0, expression, w ? w->format : NumberFormatSpec{},
                                 [context] {
                                     if (context) context->Refresh();
                                 });
    };
    // "watch(expression)" in a comment of the circuit's text shows the same value, once
    // a run has left a solution; an expression that fails leaves the comment as typed.
    SetWatchEvaluator([](const std::string& expression, std::string& value) {
        ActiveAnalysis* a = Active().get();
        if (!a || a->ended || !a->circuit.LastRun() || !a->circuit.Context()) return false;
        value = WatchWindowHost.evaluate(expression);
        return value != "error";
    });
    // The calculator reads the same: the symbols and the solution of the last run.
    CalculatorCircuitSource = [] {
        ActiveAnalysis* a = Active().get();
        CalculatorCircuit circuit;
        if (!a || a->ended || !a->circuit.LastRun() || !a->circuit.Context()) return circuit;
        CircuitExpressionContext* context = a->circuit.Context();
        circuit.context = context;
        circuit.analysisKind = a->kind;
        circuit.refresh = [context] { context->Refresh(); };
        return circuit;
    };
    WatchWindowHost.modified = [] {
        ActiveAnalysis* a = Active().get();
        CCTDraw* view = a && !a->ended ? a->circuitView : nullptr;
        if (!view) {
            CMDIFrame* window = FindCircuitWindow();
            view = window ? dynamic_cast<CCTDraw*>(window->draw) : nullptr;
        }
        // A text page keeps no window settings in its file.
        if (view && CircuitViewOpen(view) && view->document && view->document->kind != DOC_TEXT) view->OnDocumentChanged();
    };
    WatchWindowHost.breakpointsChanged = [] {
        ActiveAnalysis* a = Active().get();
        AnalysisRun* run = a && !a->ended ? a->circuit.LastRun() : nullptr;
        if (!run || !run->runInProgress) return;
        TakeBreakpoints(*a);
        run->CompileBreakpoints();
        GiveBackBreakpointBoxes(*a);
    };
    // Run, Pause, Stop and Ctrl+SPACE reach the analysis window from the watch window
    // (and any other window on top) as from the analysis window itself; so do the
    // analysis' set-up dialogs from its performance, 3-D and histogram windows.
    for (int id : {kCmdRunAnalysis, kCmdPauseRun, kCmdStopRun, kCmdResumeRun, kCmdAnalysisLimits, kCmdSteppingDialog,
                   kCmdDspParametersDialog, kCmdMonteCarloOptionsDialog, kCmdOptimizeDialog, kCmdStateVariablesEditor}) {
        frame.SetHandler(id, [id](int) {
            if (CG2DFrame* window = ActiveAnalysisWindow()) window->ExecuteCommand(id);
        });
        frame.OnUpdate(id, [id](platform::CommandUI& ui) {
            CG2DFrame* window = ActiveAnalysisWindow();
            if (!window || !window->RouteUpdate(ui)) ui.Enable(false);
        });
    }
    frame.SetHandler(kCmdWatchWindow, [](int) {
        if (MainFrame) ShowWatchWindow(*MainFrame);
    });
    frame.OnUpdate(kCmdWatchWindow, [](platform::CommandUI& ui) { ui.Enable(IsAnalysisActive()); });
    frame.SetHandler(kCmdBreakpoints, [](int) {
        CBreakpointDlg dialog(MainFrame);
        dialog.DoModal();
    });
    frame.OnUpdate(kCmdBreakpoints, [](platform::CommandUI& ui) { ui.Enable(IsAnalysisActive()); });
}

namespace {

// Whether the window changed the set-up the schematic gave it: the defaults a run fills
// into its curve rows (X expression, alias, "Auto" ranges, number formats) and its Monte
// Carlo run count are no change the user made.
bool ChangedBeyondDefaults(const AnalysisSetup& now, AnalysisSetup read) {
    for (size_t i = 0; i < read.rows.size() && i < now.rows.size(); ++i) {
        CurveRowRecord& row = read.rows[i];
        if (row.xExpression.empty()) row.xExpression = now.rows[i].xExpression;
        if (row.alias == -1) row.alias = now.rows[i].alias;
        if (row.xRange.empty() && now.rows[i].xRange == "Auto") row.xRange = "Auto";
        if (row.yRange.empty() && now.rows[i].yRange == "Auto") row.yRange = "Auto";
        FillDefaultNumberFormats(row);
    }
    if (read.monteCarloRuns.empty()) read.monteCarloRuns = now.monteCarloRuns;
    return !(now == read);
}

}  // namespace

namespace {
std::function<void(const CircuitDocument&, int, CAPDraw&)> AnalysisOpenedHook;
}  // namespace

void SetAnalysisOpenedHook(std::function<void(const CircuitDocument&, int kind, CAPDraw& view)> hook) {
    AnalysisOpenedHook = std::move(hook);
}

constexpr int kNoticeCompileWarnings = 13590;  // "Check Numeric Output window for warnings."

bool StartCircuitAnalysis(int kind, bool probe) {
    StopDynamicDC();  // an analysis of its own ends Dynamic DC
    if (Shell.analysisKind != -1 || !MainFrame) return false;
    CMDIFrame* window = FindCircuitWindow();
    auto* circuitView = window ? dynamic_cast<CCTDraw*>(window->draw) : nullptr;
    if (!circuitView || !circuitView->document) return false;
    // With the "AutoSave" preference the documents are saved before the analysis.
    if (Preferences.autoSave && !Shell.demoPlaying && Shell.batchMode == 0) SaveModifiedDocuments();
    Active().reset();
    // Switches flipped during an earlier analysis are in the drawing it copies now.
    ForgetDigitalSwitchChanges();
    auto active = std::make_unique<ActiveAnalysis>();
    ActiveAnalysis& a = *active;
    a.kind = kind;
    a.circuitView = circuitView;
    a.curves = std::make_unique<PlotPerformanceCurves>(a.view.data, kind);
    CircuitExpressionContext::plottedCurves = a.curves.get();
    a.curves->curvesBeforeRun = [&a] {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const CurveRowRecord& row : a.circuit.Setup().rows)
            if (row.plotGroup != 0 && !row.yExpression.empty()) texts.emplace_back(row.xExpression, row.yExpression);
        return texts;
    };
    CloseViewsWithFlag(kDrawCloseOnAnalysisStart);
    Shell.analysisKind = kind;
    AnalysisKind = kind;
    Shell.activeCircuitView = circuitView;
    MakeActiveCircuit(*circuitView->document);
    MainFrame->DisableComponentPalettes(0);
    circuitView->SyncTextToDocument();
    // A schematic compiles from a copy of its drawing as it stands, saved or not.
    if (circuitView->document->kind == DOC_SCHEMATIC)
        a.circuit.OpenSchematic(circuitView->document->path, MakeShadowDocument(*circuitView->document));
    else
        a.circuit.OpenText(circuitView->document->path, circuitView->document->text);
    // Every compile of the analysis reads the preferences; the zero-AC warning belongs
    // to this first compile only, not to the runs.
    CompileSettings& settings = a.circuit.compileSettings;
    settings.floatingNodesCheck = (Preferences.operationalOptions & 0x10) != 0;
    settings.inertialCancellation = (Preferences.operationalOptions & 0x4000) != 0;
    settings.dcPathCheck = Preferences.checkDCPath != 0;
    settings.addDcPath = Preferences.addDCPath != 0;
    settings.addDcPathWarning = &Preferences.addDCPathWarning;
    if (kind == kAc && !Shell.demoPlaying && Shell.batchMode == 0)
        settings.zeroAcNotice = [&a](const std::string& text) {
            CTimedNoticeDlg(&a.frame, 3890, text, Preferences.warningTime);
        };
    a.circuit.runPreferences = AnalysisRunPreferences();
    // A circuit that does not compile ends the analysis; the compile reported why.
    const auto setupStart = std::chrono::steady_clock::now();
    bool pendingPartRename = false;
    auto* schematicView = dynamic_cast<CCirDraw*>(circuitView);
    if (schematicView) settings.pendingPartRename = &pendingPartRename;
    int compiled = a.circuit.Compile(kind);
    // The user let the program rename the parts whose names are no labels: the drawing
    // takes new names and the circuit compiles again.
    if (compiled != 0 && pendingPartRename) {
        settings.pendingPartRename = nullptr;
        schematicView->RenameComponents();
        a.circuit.OpenSchematic(circuitView->document->path, MakeShadowDocument(*circuitView->document));
        compiled = a.circuit.Compile(kind);
    }
    settings.pendingPartRename = nullptr;
    settings.zeroAcNotice = nullptr;
    if (compiled != 0) {
        EndFailedStart(a);
        ShowCompileErrorPlace(*circuitView);
        return false;
    }
    a.setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - setupStart).count();
    if (kind == 1) OpenAcAnalysis(a.circuit.Setup());
    a.asRead = a.circuit.Setup();
    SetSteppingDialogPage(0);
    a.frame.runAnalysis = [](int) {
        // F2 and the menu leave the focus where the user was typing.
        if (AnalysisLimitsDialog) AnalysisLimitsDialog->StoreFocusedField();
        RunActiveAnalysis();
    };
    ConnectSteppingDialog(a.frame, [&a](int) -> AnalysisSetup& { return a.circuit.Setup(); },
                          [&a] { return a.SteppingChoices(); }, [] {});
    // The DSP parameters live with the circuit's document between analyses.
    a.circuit.dsp = circuitView->document->dsp;
    ConnectDspParameters(a.frame, [&a] { return &a.circuit.dsp; }, [&a] { return a.circuit.Setup().limits[0]; },
                         [&a, circuitView] {
                             if (!CircuitViewOpen(circuitView) || circuitView->document->dsp == a.circuit.dsp) return;
                             circuitView->document->dsp = a.circuit.dsp;
                             // A schematic saves them in its file; a text page keeps them only
                             // while it is open.
                             if (circuitView->document->kind == DOC_SCHEMATIC) circuitView->OnDocumentChanged();
                         });
    ConnectMonteCarloOptions(a.frame, [&a](int) { return &a.circuit.Setup(); }, [] {});
    ConnectCircuitOptimizer(a.frame);
    ConnectStateVariablesEditor(a.frame);
    // Numeric Output shows the file the last run wrote beside the circuit.
    a.frame.openNumericOutput = [&a](int kind) { ShowNumericOutput(NumericOutputPath(a.circuit.Path(), kind), a.numericOutputFont); };
    // The plot's titles read the circuit's name and defines and the state of its runs.
    a.view.titleSource = [&a] { return a.TitleSource(); };
    // The plot's properties edit the analysis' curve rows.
    a.view.selectWaveformColour = Preferences.selectWaveformColor;
    // The numeric output's header and delimiter are the circuit's; the sheet's edits go
    // back into its document, which saves them.
    const AnalysisWindowLook& look = circuitView->document->analysisLook;
    TakeViewSettings(a, look);
    TakeLayoutPlaces(a, *circuitView->document);
    // A text page keeps no window settings, drawings included.
    if (circuitView->document->kind == DOC_SCHEMATIC) {
        // The View menu's options, Plus Mark and Horizontal Cursor are the circuit's. A
        // run-option word without view options (every circuit saved before they were
        // kept there) shows the program's.
        a.programViewOptions = AnalysisFlags[kind] & kViewOptionBits;
        if (const int viewOptions = a.circuit.Setup().options & kViewOptionBits)
            AnalysisFlags[kind] = (AnalysisFlags[kind] & ~kViewOptionBits) | viewOptions;
        a.viewOptionsTaken = AnalysisFlags[kind] & kViewOptionBits;
        AnalysisPlusMark[kind] = a.circuit.Setup().plusMark ? 1 : 0;
        AnalysisHorizontalCursor[kind] = a.circuit.Setup().horizontalCursor ? 1 : 0;
        TakePlotLook(a, *circuitView->document);
        TakeAnalysisObjects(a, *circuitView->document);
        TakePlotEntries(a, *circuitView->document);
    }
    a.view.numericOutputHeader.texts = look.numericOutputHeader;
    a.view.numericOutputDelimiter = static_cast<char>(look.numericOutputDelimiter);
    a.view.propertiesHost.changed = [&a, circuitView] {
        if (!CircuitViewOpen(circuitView)) return;
        AnalysisWindowLook& kept = circuitView->document->analysisLook;
        const int32_t delimiter = static_cast<unsigned char>(a.view.numericOutputDelimiter);
        if (kept.numericOutputHeader == a.view.numericOutputHeader.texts && kept.numericOutputDelimiter == delimiter)
            return;
        kept.numericOutputHeader = a.view.numericOutputHeader.texts;
        kept.numericOutputDelimiter = delimiter;
        // A text page keeps no window settings in its file.
        if (circuitView->document->kind != DOC_TEXT) circuitView->OnDocumentChanged();
    };
    a.view.propertiesHost.curveRows = [&a] { return &a.circuit.Setup().rows; };
    // A Go To Performance condition reads the plotted curves at each point, nothing else
    // of the run.
    a.view.propertiesHost.compileCondition = [&a](const std::string& text, CompiledExpression* out) -> int {
        CircuitExpressionContext* context = a.circuit.Context();
        if (!context) return kMsgRunStopped;
        std::string simplified = text;
        SimplifySigns(simplified);
        ExpressionCompiler compiler;
        InitExpressionCompiler(&compiler, simplified, out, kMaskPlot | (1 << a.kind), kKindFlagsAnalog5State);
        compiler.context = context;
        compiler.pending_mode = 1;
        int code = CompileExpression(&compiler);
        if (!code) code = a.curves->ResolveCurveReferences(*context, out, kOpCurveValue);
        if (code == kMsgVariableRefused) {
            SetPendingMessage(code, a.curves->refusedToken.c_str(), text.c_str());
            code = kMsgPending;
        }
        if (code) ReportMessage("E", code);
        return code;
    };
    a.view.propertiesHost.closeLimits = [] { CloseAnalysisLimits(); };
    a.view.propertiesHost.refreshLimits = [] {
        if (AnalysisLimitsDialog) AnalysisLimitsDialog->RefreshCurveGrid();
    };
    // Before the first run the sheet edits curves made from the rows.
    a.view.propertiesHost.buildGraphs = [&a]() -> int {
        AnalysisPlot plot;
        plot.analysisKind = a.kind;
        plot.context = a.circuit.Context();
        plot.analysisFlags = a.circuit.Setup().options;
        if (!plot.context) return kMsgRunStopped;
        if (int code = plot.BuildGraphs(a.circuit.Setup().rows, false, 1)) return code;
        BuildViewGraphs(a.view, plot, a.circuit.Setup(), a.kind);
        return 0;
    };
    ConnectAnalysisLimits(a.frame, [&a](int) -> AnalysisSetup& { return a.circuit.Setup(); },
                          [&a] { return a.DialogHost(); });
    // F9 brings the dialog back: the prompt that told of it has done its work.
    a.frame.openLimits = [open = std::move(a.frame.openLimits)](int kind) {
        if (MainFrame && MainFrame->GetPromptText() == kLimitsAsidePrompt) MainFrame->SetPromptText("");
        open(kind);
    };
    // The text page keeps the limits the window ends with.
    a.frame.analysisEnded = [&a, circuitView](int ended) {
        if (!CircuitViewOpen(circuitView)) return;
        // A schematic keeps the limits in its analysis set-up, a text page in its statements.
        if (circuitView->document->kind == DOC_SCHEMATIC) {
            if (ended >= 0 && ended < 3) {
                AnalysisSetup& setup = a.circuit.Setup();
                if (const int viewOptions = AnalysisFlags[ended] & kViewOptionBits; viewOptions != a.viewOptionsTaken)
                    setup.options = (setup.options & ~kViewOptionBits) | viewOptions;
                setup.plusMark = AnalysisPlusMark[ended];
                setup.horizontalCursor = AnalysisHorizontalCursor[ended];
            }
            // What one circuit shows is not left to the next, which may hold no options.
            AnalysisFlags[a.kind] = (AnalysisFlags[a.kind] & ~kViewOptionBits) | a.programViewOptions;
            if (ended >= 0 && ended < 3 && ChangedBeyondDefaults(a.circuit.Setup(), a.asRead)) {
                circuitView->document->analyses[ended] = a.circuit.Setup();
                circuitView->OnDocumentChanged();
            }
            if (GiveBackViewSettings(a, circuitView->document->analysisLook)) circuitView->OnDocumentChanged();
            if (GiveBackPlotLook(a, *circuitView->document)) circuitView->OnDocumentChanged();
            if (GiveBackLayoutPlaces(a, *circuitView->document)) circuitView->OnDocumentChanged();
            if (GiveBackAnalysisObjects(a, *circuitView->document)) circuitView->OnDocumentChanged();
            if (GiveBackPlotEntries(a, *circuitView->document)) circuitView->OnDocumentChanged();
            if (GiveBackToolBar(a, *circuitView->document)) circuitView->OnDocumentChanged();
            // Back to the drawing, shown as it was before the analysis window covered it.
            if (auto* frame = dynamic_cast<CMDIFrame*>(circuitView->frame); frame && frame->IsCreated())
                frame->Activate();
            return;
        }
        WriteViewAnalysisStatements(*circuitView, ended, a.circuit.Setup(), &a.asRead);
        ShowDeckAfterAnalysis(*circuitView);
    };
    // The window's close ends the analysis (after the Limits dialog closed with it).
    a.frame.closeLimits = [&a] { EndAnalysisState(a); };
    InstallLimitsDialogRunHooks([&a] { return ShowAnalysisLimits(a.circuit.Setup(), a.kind, a.DialogHost(), true); });
    Active() = std::move(active);
    if (!a.frame.EnterAnalysis(*MainFrame, a.view, kind)) {
        EndFailedStart(a);
        return false;
    }
    if (AnalysisOpenedHook) AnalysisOpenedHook(*circuitView->document, kind, a.view);
    // The circuit's text stays as compiled while the analysis lasts.
    if (circuitView->textArea.IsCreated()) circuitView->textArea.SetReadOnly(true);
    a.frame.ShowAs(platform::ShowState::Maximized);
    if (circuitView->document->kind == DOC_SCHEMATIC) {
        TakeToolBar(a, *circuitView->document);
        ReopenResultWindows(*circuitView->document, kind);
    }
    // The compile's warnings (model parameters and options it did not know) head the
    // numeric output of the runs: the user is told where to look.
    if (!probe && !Shell.demoPlaying && Shell.batchMode == 0 && a.circuit.Circuit() &&
        !ModelWarningLines(*a.circuit.Circuit()).empty())
        CTimedNoticeDlg(&a.frame, 3890, FindResString(kNoticeCompileWarnings), Preferences.warningTime);
    Shell.activeViewProbeMode = probe;
    ShowAnalysisLimits(a.circuit.Setup(), kind, a.DialogHost(), !probe);
    // A deck keeps its text unless the user changes the limits: what the dialog proposed
    // for a deck that names no limits or curves is no change of the user's.
    if (circuitView->document->kind != DOC_SCHEMATIC) a.asRead = a.circuit.Setup();
    return true;
}

namespace {

// One run of the active analysis. A quiet run (the optimizer's) draws nothing and writes
// no numeric output: its points only go into the view's store, where performance
// functions measure them; the schematic, the watch window and the result windows wait
// for the next run that is not quiet.
// The panes the run drew in, on the screen.
platform::Rect PlottedScreenArea(const CAPDraw& view) {
    platform::Rect area{};
    for (int c = 0; c < view.data.plottedCount && c < static_cast<int>(view.data.curves.size()); ++c) {
        const platform::Rect& p = view.data.curves[c].plot;
        if (p.IsEmpty()) continue;
        area = area.IsEmpty() ? p
                              : platform::Rect{std::min(area.left, p.left), std::min(area.top, p.top),
                                               std::max(area.right, p.right), std::max(area.bottom, p.bottom)};
    }
    if (area.IsEmpty()) return area;
    const platform::Point topLeft = view.ClientToScreen({area.left, area.top});
    return {topLeft.x, topLeft.y, topLeft.x + area.Width(), topLeft.y + area.Height()};
}

int RunActive(ActiveAnalysis* a, bool quiet) {
    if (!a || a->ended || Shell.runInProgress) return kMsgRunStopped;
    // Run takes the set-up as the Limits dialog left it.
    a->circuit.keepSetup = true;
    // The curves are drawn as the points arrive, with the percentage done in the
    // status bar when the user asked for it.
    RunPlotFeed feed(a->view, a->circuit.Setup(), a->kind);
    feed.quiet = quiet;
    feed.progress = [](int percent) {
        if (MainFrame) MainFrame->SetProgressPosition(percent);
    };
    a->circuit.prepareRun = [&feed, a, quiet](AnalysisRun& run) {
        run.pollAbort = [] { return PollRunStop(); };
        run.timedNotice = [a](const std::string& text) {
            CTimedNoticeDlg(&a->frame, 3890, text, Preferences.warningTime);
        };
        // A stepping error opens the Stepping dialog on the variable, once the run is over.
        run.steppingError = [](int variable) {
            SetSteppingDialogPage(variable);
            if (Shell.batchMode) return;
            if (platform::Application* app = platform::Application::Instance())
                app->Post([] {
                    if (CG2DFrame* window = ActiveAnalysisWindow()) window->ExecuteCommand(kCmdStepping);
                });
        };
        // A refused DSP point count opens the dialog again once the run has ended.
        run.dspPointsRefused = [] {
            if (platform::Application* app = platform::Application::Instance()) app->PostCommand(kCmdDspParameters);
        };
        // A Report When that does not compile opens the Monte Carlo Options dialog again.
        run.reportWhenRefused = [] {
            if (Shell.batchMode) return;
            if (platform::Application* app = platform::Application::Instance())
                app->Post([] {
                    if (CG2DFrame* window = ActiveAnalysisWindow()) window->ExecuteCommand(kCmdMonteCarloOptionsDialog);
                });
        };
        if (quiet) {
            run.numericOutputPath.clear();
            run.numericOutput.quiet = true;
            run.timedNotice = nullptr;
            // The optimizer's own rows are the step variables: their error ends its search.
            run.steppingError = nullptr;
        }
        // The numeric output takes the header and delimiter of the plot's properties.
        run.numericOutput.separator = a->view.numericOutputDelimiter;
        run.numericOutput.writeHeader = [a](TextFile& file, int width) {
            static const char* const kTitles[] = {"Transient Analysis", "AC Analysis", "DC Analysis"};
            return WriteAnalysisHeader(a->view.numericOutputHeader, file, width, kTitles[a->kind], a->circuit.Path());
        };
        // The view's reduction factors thin the points as the run makes them.
        run.plot.plotEveryN = a->view.plotEveryN[a->kind];
        run.plot.saveEveryN = a->view.saveEveryN[a->kind];
        // The breakpoints pause the run where one holds.
        TakeBreakpoints(*a);
        run.breakpointTexts = &a->breakpointTexts;
        run.breakpointEnabled = &a->breakpointEnabled;
        feed.Attach(run);
        // A performance function measures the case just run: the view takes its points first.
        a->curves->beforeEvaluate = [&feed, &run] {
            if (Shell.runInProgress) feed.Flush(run.plot);
        };
        a->drawPointsSoFar = [&feed, &run] { feed.Flush(run.plot); };
        // The schematic's value texts follow each operating point as it is solved.
        if (dynamic_cast<CCirDraw*>(a->circuitView))
            run.operatingPoint = [keep = std::move(run.operatingPoint), a](const RunCase& c) {
                if (keep) keep(c);
                ShowSchematicValues(*a);
            };
    };
    // The windows of the last run's results close; the run writes them anew. The analysis
    // window stays the active one, not whichever window lay under them.
    if (!quiet && CloseViewsWithFlag(kDrawCloseOnRunStart) > 0 && a->frame.IsCreated()) a->frame.Activate();
    Shell.runInProgress = true;
    RunControl.pending_key = 0;  // an earlier Esc is not this run's
    lastPoll = {};
    if (MainFrame && !quiet) {
        if (Preferences.progressBar && !Shell.batchMode) MainFrame->ShowProgress(100);
        MainFrame->SetModeText(kMsgWait);
    }
    const int code = a->circuit.RunAnalysis(a->kind);
    a->circuit.prepareRun = nullptr;  // it holds the feed, which ends here
    a->curves->beforeEvaluate = nullptr;
    a->drawPointsSoFar = nullptr;
    Shell.runInProgress = false;
    if (MainFrame) {
        MainFrame->HideProgress();
        MainFrame->UpdateModeIndicator();
        MainFrame->SetPromptText("");  // the run's "Running ..." is over
    }
    if (AnalysisRun* run = a->circuit.LastRun()) feed.Finish(run->plot);
    if (quiet) return code;
    // Options Convergence Assist had to change go into the circuit, which the next run reads.
    if (CircuitViewOpen(a->circuitView) && RecordOptionsChangeUndo(*a->circuitView, a->circuit.AssistedOptions())) {
        const CircuitDocument& doc = *a->circuitView->document;
        a->circuit.TakeStatementText(doc.kind == DOC_SCHEMATIC ? SchematicStatementText(doc) : doc.text);
    }
    // A run of more than a million points a curve offers to thin them.
    if (a->view.PromptExcessiveDataPoints(Preferences.excessiveDataPointsWarning)) a->view.AutoScaleAfterRun(true);
    ShowSchematicValues(*a);
    if (AnalysisLimitsDialog) {
        AnalysisLimitsDialog->RefreshCurveGrid();  // the ranges the run chose
        // With no room beside the plot (a maximized plot window) the dialog gets out of
        // the plot's way until F9 brings it back; the keyboard goes to the plot. After a
        // failed run it stays, showing the field at fault.
        if (code == 0 && !AnalysisLimitsDialog->StepAsideFrom(PlottedScreenArea(a->view))) {
            AnalysisLimitsDialog->Show(false);
            a->view.SetFocus();
            if (MainFrame) MainFrame->SetPromptText(kLimitsAsidePrompt);
        }
    }
    GiveBackBreakpointBoxes(*a);
    RefreshWatchWindow(false);
    // A text window's watch comments show the values the run ended with.
    if (a->circuitView && a->circuitView->drawType == kDrawText && CircuitViewOpen(a->circuitView))
        a->circuitView->textArea.RedrawNow();
    // The State Variables editor shows the state the run ended in.
    if (CStateVariablesDlg* editor = CStateVariablesDlg::Open()) editor->Refill();
    ReloadNumericOutputWindow(NumericOutputPath(a->circuit.Path(), a->kind));
    UpdateResultWindows();
    a->frame.RunEnded();
    return code;
}

}  // namespace

int RunActiveAnalysis() { return RunActive(Active().get(), false); }

int QuietRunActiveAnalysis() { return RunActive(Active().get(), true); }

void EndQuietRuns() {
    ActiveAnalysis* a = Active().get();
    if (!a || a->ended) return;
    a->view.EndRun();
    ShowSchematicValues(*a);
}

CCTDraw* ActiveAnalysisCircuitView() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended && CircuitViewOpen(a->circuitView) ? a->circuitView : nullptr;
}

TextCircuitAnalysis* ActiveAnalysisCircuit() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? &a->circuit : nullptr;
}

int ReloadActiveAnalysisCircuit() {
    ActiveAnalysis* a = Active().get();
    if (!a || a->ended || !CircuitViewOpen(a->circuitView) || Shell.runInProgress) return kMsgRunStopped;
    CCTDraw& view = *a->circuitView;
    // The text area shows what the analysis compiles; it stays read-only.
    if (view.textArea.IsCreated()) view.ShowDocumentText();
    const AnalysisSetup setup = a->circuit.Setup();
    if (view.document->kind == DOC_SCHEMATIC)
        a->circuit.OpenSchematic(view.document->path, MakeShadowDocument(*view.document));
    else
        a->circuit.OpenText(view.document->path, view.document->text);
    a->circuit.Setup() = setup;
    a->circuit.keepSetup = true;
    return a->circuit.Compile(a->kind);
}

CG2DFrame* ActiveAnalysisWindow() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? &a->frame : nullptr;
}

bool ActiveAnalysisStatistics(AnalysisStatistics& out) {
    ActiveAnalysis* a = Active().get();
    if (!a || a->ended) return false;
    out = AnalysisStatistics{};
    out.setupSeconds = a->setupSeconds;
    if (AnalysisRun* run = a->circuit.LastRun()) {
        out.runSeconds = run->runSeconds;
        out.equations = EquationCount;
    }
    if (NetlistCircuit* c = a->circuit.Circuit()) {
        out.analogNodes = c->analogNodeCount;
        out.digitalNodes = c->digitalNodeCount;
    }
    out.iterations = a->circuit.Iterations();
    out.rejectedSolutions = a->circuit.RejectedSteps();
    out.totalSolutions = a->circuit.AcceptedPoints();
    return true;
}

CAPDraw* ActiveAnalysisView() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? &a->view : nullptr;
}

int ActiveAnalysisKind() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? a->kind : -1;
}

AnalysisSetup* ActiveAnalysisSetup() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? &a->circuit.Setup() : nullptr;
}

CircuitExpressionContext* ActiveAnalysisContext() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? a->circuit.Context() : nullptr;
}

PlotPerformanceCurves* ActiveAnalysisCurves() {
    ActiveAnalysis* a = Active().get();
    return a && !a->ended ? a->curves.get() : nullptr;
}

void EndCircuitAnalysis() {
    ActiveAnalysis* a = Active().get();
    if (!a) return;
    if (a->frame.IsCreated()) a->frame.Destroy();
    EndAnalysisState(*a);
    Active().reset();
}

}  // namespace ob7
