#include "app/probe_mode.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "analysis/analysis_run.h"
#include "analysis/circuit_expression_context.h"
#include "analysis/text_circuit_analysis.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/main_frame.h"
#include "analysis/curve_rows.h"
#include "circuit/analysis_setup.h"
#include "libraries/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/node_numbering.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/text_window.h"
#include "expression/operator_table.h"
#include "foundation/profile.h"
#include "libraries/component_def.h"
#include "libraries/component_types.h"
#include "netlist/netlist_circuit.h"
#include "netlist/netlist_reader.h"
#include "platform/command.h"
#include "platform/menu.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "schematic/object_bounds.h"
#include "schematic/schematic_view.h"
#include "sim/analysis/simulation_data_file.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/txt_edit.h"

namespace ob7 {

ProbeSettings ProbeSettingsTable[3];

void RestoreDefaultProbeChoices() {
    static const ProbeSettings kDefaults[3] = {};  // transient, AC, DC
    std::copy(std::begin(kDefaults), std::end(kDefaults), ProbeSettingsTable);
}

namespace {

enum ProbeCommand : int {
    kCmdProbeTransient = 17603, kCmdNewProbeRun = 16000, kCmdDeleteAllProbeCurves = 16002,
    kCmdSeparateAnalogDigital = 16003, kCmdYLinear = 16062, kCmdYLog = 16063, kCmdXLinear = 16064, kCmdXLog = 16065,
    kCmdPlotGroup1 = 16077, kCmdDeleteProbeCurves = 16087, kCmdAddProbeCurve = 16088,
};
// Dialog templates: the list choices of Delete Curves and of a part's variables, and
// the Add Expression dialog.
enum : int {
    kDeleteCurvesTemplate = 12201, kSelectNodesTemplate = 16086, kSelectFunctionTemplate = 16089, kPowerTemplate = 15800
};
constexpr int kRunOptionShift = 8;  // the set-up's run option: 1 save the data file, 2 replay it
constexpr int kMaxVariableItems = 1000;
constexpr const char* kProbePrompt = "Click on a node or a part.";
constexpr const char* kProbeMenuTitle = "&Probe";

// One picked curve: the expression it plots over the analysis' own X (time, frequency,
// the DC sweep), its plot group and whether it is digital.
struct ProbeCurve {
    std::string yText;
    int group = 1;
    bool digital = false;
    std::string xText;  // empty: the analysis's own X
    bool xLinear = true, yLinear = true;
};

// The probe state of the active analysis: the picked curves and the choices of the menu.
struct ProbeMode {
    bool on = false;
    int kind = 0;
    std::vector<ProbeCurve> curves;
    int firstNode = -1;  // the first node of a Shift pick
    // The set-up as the analysis read it: probe runs replace its curves and run option.
    std::vector<CurveRowRecord> rows;
    int32_t options = 0;
    int savedType = 0;  // what the data file holds: 1 voltages and currents, 2 everything
};
ProbeMode Probe;

ProbeSettings& Settings() { return ProbeSettingsTable[Probe.kind]; }

// The quantity menus: per analysis and axis the radio groups of items, each item with the
// letter of the quantity it plots. The AC second group holds the forms, whose letters
// index kAcFormNames.
struct QuantityItem {
    int id;
    const char* text;
    char letter;
};
struct QuantityMenu {
    const char* caption;
    std::vector<QuantityItem> groups[2];
    int defaults[2];
    int defaultScale;  // 2 linear, 1 logarithmic
};
constexpr const char* kAcFormNames[] = {"MAG", "DB", "PH", "GD", "RE", "IM"};
std::vector<QuantityItem> TransientQuantities(int first) {
    static const char* const kTexts[] = {"Voltage", "Current", "Energy", "Power", "Resistance", "Charge",
                                         "Capacitance", "Flux", "Inductance", "B Field", "H Field", "Time"};
    std::vector<QuantityItem> items;
    for (int i = 0; i < 12; ++i) items.push_back({first + i, kTexts[i], "VIEPRQCXLBHT"[i]});
    return items;
}
std::vector<QuantityItem> AcQuantities(int first) {
    return {{first, "Voltage", 'V'}, {first + 1, "Current", 'I'}, {first + 2, "Inoise", '1'},
            {first + 3, "Onoise", '2'}, {first + 4, "Frequency", 'F'}};
}
std::vector<QuantityItem> AcForms(int first) {
    static const char* const kTexts[] = {"Magnitude", "Magnitude(dB)", "Phase", "Group Delay", "Real Part", "Imag Part"};
    std::vector<QuantityItem> items;
    for (int i = 0; i < 6; ++i) items.push_back({first + i, kTexts[i], static_cast<char>('0' + i)});
    return items;
}
// [analysis][0 Y, 1 X]
const QuantityMenu& QuantityMenuOf(int kind, int axis) {
    static const QuantityMenu kMenus[3][2] = {
        {{"Vertical", {TransientQuantities(16008), {}}, {16008, 0}, 2},
         {"Horizontal", {TransientQuantities(16020), {}}, {16031, 0}, 2}},
        {{"Vertical", {AcQuantities(16032), AcForms(16037)}, {16032, 16038}, 2},
         {"Horizontal", {AcQuantities(16043), AcForms(16048)}, {16047, 16048}, 1}},
        {{"Vertical", {{{16054, "Voltage", 'V'}, {16055, "Current", 'I'}, {16056, "Power", 'P'}}, {}}, {16054, 0}, 2},
         {"Horizontal", {{{16057, "Voltage", 'V'}, {16059, "Current", 'I'}, {16060, "Power", 'P'}}, {}}, {16057, 0}, 2}},
    };
    return kMenus[kind][axis];
}
// The chosen item of a group of an axis (0 Y, 1 X) of the current analysis.
int Selected(int axis, int group) {
    const int chosen = axis == 0 ? Settings().ySel[group] : Settings().xSel[group];
    return chosen ? chosen : QuantityMenuOf(Probe.kind, axis).defaults[group];
}
const QuantityItem* FindQuantity(int axis, int group, int id) {
    for (const QuantityItem& item : QuantityMenuOf(Probe.kind, axis).groups[group])
        if (item.id == id) return &item;
    return nullptr;
}
char QuantityLetter(int axis) {
    const QuantityItem* item = FindQuantity(axis, 0, Selected(axis, 0));
    return item ? item->letter : 'V';
}
bool LinearScale(int axis) {
    const int scale = axis == 0 ? Settings().yScale : Settings().xScale;
    return (scale ? scale : QuantityMenuOf(Probe.kind, axis).defaultScale) == 2;
}
// The analysis's own X: time, frequency, or the DC sweep's voltage.
bool IsOwnX(char letter) { return letter == 'T' || letter == 'F' || (Probe.kind == 2 && letter == 'V'); }
// A picked quantity as plotted on an axis: the noises and the analysis's X by name, an AC
// quantity in the chosen form.
std::string AxisText(int axis, const std::string& picked) {
    const char letter = QuantityLetter(axis);
    if (letter == 'T' || letter == 'F') return std::string(1, letter);
    std::string text = letter == '1' ? "inoise" : letter == '2' ? "onoise" : picked;
    if (Probe.kind == 1 && !text.empty()) {
        const QuantityItem* form = FindQuantity(axis, 1, Selected(axis, 1));
        text = std::string(kAcFormNames[form ? form->letter - '0' : 1]) + "(" + text + ")";
    }
    return text;
}
// An X quantity of the curves' own (not the analysis's X) needs the click's pick.
bool XNeedsPick() { return !IsOwnX(QuantityLetter(1)); }
// True while the save mode keeps voltages and currents only: the quantities made of
// more are not in the data.
bool NeedsFullData(int id) {
    return Settings().save == kProbeSaveVAndI && ((id >= 16010 && id <= 16018) || (id >= 16022 && id <= 16030) ||
                                                   id == 16056 || id == 16060);
}

void SetRunOption(AnalysisSetup& setup, int option) {
    setup.options = (setup.options & ~(3 << kRunOptionShift)) | (option << kRunOptionShift);
}

std::string DefaultXExpression() {

    if (Probe.kind == 1) return "F";
    if (Probe.kind == 2) return Probe.rows.empty() ? std::string() : Probe.rows.front().xExpression;
    return "T";
}


// The curve rows of a re-plot, one per probe curve in table order, each in its plot
// group. With Separate Analog and Digital on and both kinds picked, digital curves go to
// group 1, analog ones to 2.
void BuildProbeGraphs(AnalysisSetup& setup) {
    const bool anyDigital = std::any_of(Probe.curves.begin(), Probe.curves.end(), [](auto& c) { return c.digital; });
    const bool anyAnalog = std::any_of(Probe.curves.begin(), Probe.curves.end(), [](auto& c) { return !c.digital; });
    const bool split = Settings().separate && anyDigital && anyAnalog;
    setup.rows.clear();
    for (size_t i = 0; i < Probe.curves.size(); ++i) {
        const ProbeCurve& c = Probe.curves[i];
        const int group = split ? (c.digital ? 1 : 2) : std::clamp(c.group, 1, 9);
        CurveRowRecord row = NewPlottedCurveRow(Probe.kind, static_cast<int>(i));
        row.plotGroup = static_cast<char>('0' + group);
        // One group shares one X axis: that of its first curve.
        const ProbeCurve& first = *std::find_if(Probe.curves.begin(), Probe.curves.end(), [&](const ProbeCurve& o) {
            return (split ? (o.digital ? 1 : 2) : std::clamp(o.group, 1, 9)) == group;
        });
        row.xExpression = first.xText.empty() ? DefaultXExpression() : first.xText;
        row.yExpression = c.yText;
        row.options = (row.options & ~(CO_LINEARX | CO_LINEARY)) | (first.xLinear ? CO_LINEARX : 0) |
                      (c.yLinear ? CO_LINEARY : 0);
        setup.rows.push_back(row);
    }
}

// Whether a curve text reads the AC noise (INOISE, ONOISE), which the saved records do
// not hold.
bool ReadsNoise(const std::string& text) {
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t i = 0; i + 6 <= text.size(); ++i)
        if ((strncasecmp(text.c_str() + i, "INOISE", 6) == 0 || strncasecmp(text.c_str() + i, "ONOISE", 6) == 0) &&
            (i == 0 || !word(text[i - 1])) && (i + 6 == text.size() || !word(text[i + 6])))
            return true;
    return false;
}

// Plots the picked curves from the saved data without simulating: 0 or the run's code.
// AC noise is not in the data: a plot that reads it simulates again.
int ReplotProbeCurves() {
    AnalysisSetup* setup = ActiveAnalysisSetup();
    CAPDraw* view = ActiveAnalysisView();
    if (!setup || !view) return kMsgRunStopped;
    BuildProbeGraphs(*setup);
    if (Probe.curves.empty()) {
        view->ClearPlotData();
        view->Invalidate();
        return 0;
    }
    const bool noise = Probe.kind == 1 && std::any_of(Probe.curves.begin(), Probe.curves.end(), [](const ProbeCurve& c) {
        return ReadsNoise(c.yText) || ReadsNoise(c.xText);
    });
    SetRunOption(*setup, noise ? 0 : 2);
    return RunActiveAnalysis();
}

// Plots the table as it stands after curves were added from `oldCount` on; when that
// fails the new curves go again and the others are plotted. 0 or the run's code.
int FinishProbeAdd(size_t oldCount) {
    const int code = ReplotProbeCurves();
    if (code != 0 && Probe.curves.size() > oldCount) {
        Probe.curves.resize(oldCount);
        ReplotProbeCurves();
    }
    return code;
}

// A new curve of the current settings, after One Curve mode (without Ctrl) emptied the
// table. Picking a plotted quantity again removes it instead.
// A new curve of the current choices: its group, its scales, and the X of its pick when
// the X quantity is not the analysis's own.
// A curve a pick or a dialog chose: its Y text, and its X text when the X quantity is
// one of the pick's own (empty: the analysis's X).
struct ChosenCurve {
    std::string y;
    bool digital = false;
    std::string x;
};

ProbeCurve NewProbeCurve(const std::string& yText, bool digital, const std::string& xText = {}) {
    return {yText, Settings().group, digital, xText, LinearScale(1), LinearScale(0)};
}

void AddProbeCurveText(const std::string& text, bool digital, int keys, const std::string& xText = {}) {
    auto same = std::find_if(Probe.curves.begin(), Probe.curves.end(), [&](const ProbeCurve& c) {
        return strcasecmp(c.yText.c_str(), text.c_str()) == 0 && strcasecmp(c.xText.c_str(), xText.c_str()) == 0;
    });
    if (same != Probe.curves.end()) {
        Probe.curves.erase(same);
        ReplotProbeCurves();
        return;
    }
    const std::vector<ProbeCurve> before = Probe.curves;
    if (Settings().trace == kProbeOneCurve && !(keys & platform::kMouseCtrl)) Probe.curves.clear();
    Probe.curves.push_back(NewProbeCurve(text, digital, xText));
    if (ReplotProbeCurves() != 0) {
        // A quantity the circuit does not have: the others stay.
        Probe.curves = before;
        ReplotProbeCurves();
    }
}

// The data file of the analysis, beside the circuit.
std::string ProbeDataFileName() {
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    return circuit ? SimulationDataFileName(circuit->Path(), Probe.kind, false) : std::string();
}

// What the next run keeps in the data file: everything, or voltages, currents and
// digital states only (a smaller file, enough for the quantities the menus leave on).
int SaveTypeOfSettings() { return Settings().save == kProbeSaveAll ? kSaveAll : kSaveVAndI; }

// New Run: simulates again into the data file, then replays the curves from it.
int NewProbeRun() {
    AnalysisSetup* setup = ActiveAnalysisSetup();
    TextCircuitAnalysis* circuit = ActiveAnalysisCircuit();
    if (!setup || !circuit) return kMsgRunStopped;
    setup->rows = Probe.rows;
    SetRunOption(*setup, 1);
    circuit->probeSaveType = SaveTypeOfSettings();
    Probe.savedType = 0;
    if (int code = RunActiveAnalysis()) return code;
    Probe.savedType = circuit->probeSaveType;
    if (CCTDraw* view = ActiveAnalysisCircuitView(); view && view->document) view->document->changedSinceRun[Probe.kind] = 0;
    return ReplotProbeCurves();
}

void AppendProbeMenu(platform::Menu& bar) {
    platform::Menu& m = bar.AppendPopup(kProbeMenuTitle);
    m.Append(kCmdNewProbeRun, "&New Run\tF2");
    m.Append(kCmdAddProbeCurve, "&Add Curve");
    m.Append(kCmdDeleteProbeCurves, "Delete Curves...");
    m.Append(kCmdDeleteAllProbeCurves, "Delete All Curves\tCtrl+F9");
    m.AppendSeparator();
    m.Append(kCmdSeparateAnalogDigital, "Separate Analog and Digital");
    m.Append(kProbeOneCurve, "One Curve");
    m.Append(kProbeManyCurves, "Many Curves");
    platform::Menu& groups = m.AppendPopup("Plot Group");
    for (int g = 1; g <= 9; ++g) groups.Append(kCmdPlotGroup1 + g - 1, std::to_string(g));
    m.Append(kProbeSaveAll, "Save All");
    m.Append(kProbeSaveVAndI, "Save V and I Only");
    m.AppendSeparator();
    // The quantity menus of the analysis: what a click plots on each axis, and its scale.
    for (int axis = 0; axis < 2; ++axis) {
        const QuantityMenu& q = QuantityMenuOf(Probe.kind, axis);
        platform::Menu& sub = m.AppendPopup(q.caption);
        for (const auto& group : q.groups) {
            if (group.empty()) continue;
            for (const QuantityItem& item : group) sub.Append(item.id, item.text);
            sub.AppendSeparator();
        }
        sub.Append(axis == 0 ? kCmdYLinear : kCmdXLinear, "Linear");
        sub.Append(axis == 0 ? kCmdYLog : kCmdXLog, "Log");
    }
}

// The plot beside the circuit it probes, both in sight for the clicks: the circuit's
// window in the left half of the main window's client area, the plot's in the right half,
// other documents left where they are behind them (none maximized). The circuit shows its
// drawing.
void PlaceProbeWindows(CCTDraw& circuit) {
    CAPDraw* plot = ActiveAnalysisView();
    if (!MainFrame || !circuit.frame || !plot || !plot->frame) return;
    // A maximized document would take the whole client area again when activated.
    for (platform::MdiChildFrame* child : MainFrame->Children())
        if (child->State() == platform::ShowState::Maximized) child->ShowAs(platform::ShowState::Normal);
    const platform::Rect area = MainFrame->MdiClientRect();
    const int middle = area.left + area.Width() / 2;
    circuit.frame->SetPlacement({platform::ShowState::Normal, {area.left, area.top, middle, area.bottom}});
    plot->frame->SetPlacement({platform::ShowState::Normal, {middle, area.top, area.right, area.bottom}});
    circuit.frame->RecalcLayout();
    if (auto* schematic = dynamic_cast<CCirDraw*>(&circuit)) schematic->ShowDrawingInPane(schematic->GetActivePane());
    circuit.frame->BringToFront();
    plot->frame->BringToFront();
}

void StartProbe(int kind) {
    if (!StartCircuitAnalysis(kind, true)) return;
    AnalysisSetup* setup = ActiveAnalysisSetup();
    CCTDraw* circuitView = ActiveAnalysisCircuitView();
    if (!setup || !circuitView || !circuitView->document) return;
    Probe = ProbeMode{};
    Probe.on = true;
    Probe.kind = kind;
    Probe.rows = setup->rows;
    Probe.options = setup->options;
    Shell.activeViewProbeMode = true;
    if (TextCircuitAnalysis* circuit = ActiveAnalysisCircuit()) circuit->probeSaveType = SaveTypeOfSettings();
    if (platform::Menu* bar = MainFrame->GetMenu()) {
        AppendProbeMenu(*bar);
        MainFrame->SetMenu(bar);  // the bar on screen shows the model as it is now
    }
    // The one simulation of probe mode: its results go into the data file. A file that a
    // run of the unchanged circuit left behind serves as it is.
    CircuitDocument& doc = *circuitView->document;
    const bool changed = doc.changedSinceRun[kind] != 0 || doc.modified || !std::filesystem::exists(doc.path);
    // A kept file decides what is saved: the choice follows what it holds.
    const int kept = IsDataFileStale(doc.path, ProbeDataFileName(), changed)
                         ? 0 : SimulationDataFileSaveType(ProbeDataFileName(), kind);
    if (kept) {
        Settings().save = kept == kSaveAll ? kProbeSaveAll : kProbeSaveVAndI;
        Probe.savedType = kept;
        ActiveAnalysisCircuit()->probeSaveType = kept;
    } else if (NewProbeRun() != 0) {
        EndCircuitAnalysis();
        return;
    }
    setup->rows.clear();
    if (CAPDraw* view = ActiveAnalysisView()) {
        view->ClearPlotData();
        view->Invalidate();
    }
    if (!Shell.batchMode) PlaceProbeWindows(*circuitView);
    MainFrame->SetPromptText(kProbePrompt);
}

// The name of a node of the compiled circuit in a scope (its scoped name): a label's
// name rather than the number a schematic gives every node. Digital nodes are numbered
// apart from analog ones.
std::string CompiledNodeName(const NetlistCircuit& c, int number, int scope, bool digital) {
    std::string name;
    for (const NodeEntry& n : c.nodes.entries) {
        if (n.number != number || (scope >= 0 && n.scope != scope) || (n.kind == 1) != digital) continue;
        if (n.name.view().find_first_not_of("0123456789") != std::string_view::npos) return n.name.str();
        if (name.empty()) name = n.name.str();
    }
    return name;
}

std::string PartNameOf(const NetlistPart& part) {
    const PartAttrNode* name = part.object.FindAttr(ATTR_PART);
    return name ? name->value : std::string();
}

// Adds one curve per chosen text (the first replacing in One Curve mode) and plots them.
void AddChosenCurves(const std::vector<ChosenCurve>& chosen, int keys) {
    if (chosen.empty()) return;
    if (Settings().trace == kProbeOneCurve && !(keys & platform::kMouseCtrl)) Probe.curves.clear();
    const size_t oldCount = Probe.curves.size();
    for (const auto& [text, digital, x] : chosen) Probe.curves.push_back(NewProbeCurve(text, digital, x));
    FinishProbeAdd(oldCount);
}

// The variables of a digital part, a macro or a subcircuit: its pins' nodes (for
// voltages) and, inside a macro or subcircuit, its nodes and the parts that have the
// quantity. The chosen ones become curves.
void SelectPinVariables(const NetlistPart& part, int keys) {
    NetlistCircuit* c = ActiveAnalysisCircuit() ? ActiveAnalysisCircuit()->Circuit() : nullptr;
    CircuitExpressionContext* context = ActiveAnalysisContext();
    if (!c || !context || !part.object.def) return;
    const char letter = QuantityLetter(0);
    const int32_t mask = FunctionDeviceMask(std::string(1, letter));
    std::vector<std::string> items;
    std::vector<ChosenCurve> texts;  // the curve of each item
    auto add = [&](std::string item, std::string text, bool digital) {
        if (items.size() >= kMaxVariableItems) return;
        items.push_back(std::move(item));
        texts.push_back({std::move(text), digital});
    };
    if (letter == 'V')
        for (size_t pin = 0; pin < part.pinNodes.size(); ++pin) {
            const int node = part.pinNodes[pin];
            const bool digital = IsDigitalPin(part, static_cast<int>(pin));
            const std::string name = CompiledNodeName(*c, node, part.scope, digital);
            if (node < 0 || name.empty()) continue;
            const std::string pinName = GetPinName(*part.object.def, static_cast<int>(pin));
            add(pinName + "\t" + name, std::string(digital ? "D" : "V") + "(" + name + ")", digital);
        }
    if (part.openedScope > 1) {
        if (letter == 'V') {
            std::vector<int> seen;
            for (const NodeEntry& n : c->nodes.entries) {
                if (n.scope != part.openedScope || n.number <= 0 || std::count(seen.begin(), seen.end(), n.number)) continue;
                seen.push_back(n.number);
                add("\t" + n.name.str(), std::string(n.kind == 1 ? "D" : "V") + "(" + n.name.str() + ")", n.kind == 1);
            }
        }
        for (const NetlistPart& inner : c->parts) {
            if (inner.scope != part.openedScope) continue;
            const std::string scopedName = GetScopedPartName(c->tables, inner);
            if (scopedName.empty()) continue;
            PartRef ref;
            if (!context->FindPart(PartNameOf(inner), inner.scope, &ref) || !(ref.device_kind & mask)) continue;
            add("\t" + scopedName, std::string(1, letter) + "(" + scopedName + ")", false);
        }
    }
    if (items.empty()) return;
    CListChoiceDlg dialog(kSelectNodesTemplate, MainFrame);
    dialog.caption = "Select Variables";
    dialog.items = items;
    dialog.listFlags = 0x2;
    if (dialog.DoModal() != 1) return;
    std::vector<ChosenCurve> chosen;
    for (int k : dialog.results)
        if (k >= 0 && k < static_cast<int>(texts.size())) chosen.push_back(texts[static_cast<size_t>(k)]);
    AddChosenCurves(chosen, keys);
}

// The quantities of the probe's letter that a device named in a text has: one is taken
// at once, several are offered.
void SelectDeviceFunction(const NetlistCircuit& c, const NetlistPart& part, int keys) {
    CircuitExpressionContext* context = ActiveAnalysisContext();
    PartRef ref;
    if (!context || !context->FindPart(PartNameOf(part), part.scope, &ref)) return;
    std::vector<std::string> names;
    // A part of two pins has the two-terminal quantities too (V, I of the part).
    const int32_t kinds = ref.device_kind | (part.pinNodes.size() == 2 ? kDevTwoTerminal : 0);
    const std::string scopedName = GetScopedPartName(c.tables, part);
    ListDeviceFunctionNames(kinds, scopedName.empty() ? PartNameOf(part) : scopedName, QuantityLetter(0),
                            kAcFormNames[std::max(0, Selected(0, 1) - 16037) % 6], Probe.kind == 1, &names);
    if (names.empty()) return;
    std::vector<ChosenCurve> chosen;
    if (names.size() == 1) {
        chosen.push_back({names.front()});
    } else {
        CListChoiceDlg dialog(kSelectFunctionTemplate, MainFrame);
        dialog.caption = "Select Variables";
        dialog.items = names;
        dialog.initialSelection = 0;
        if (dialog.DoModal() != 1) return;
        for (int k : dialog.results)
            if (k >= 0 && k < static_cast<int>(names.size())) chosen.push_back({names[static_cast<size_t>(k)]});
    }
    AddChosenCurves(chosen, keys);
}

bool IsWholePartType(int type) {
    return type == CT_MACRO || type == CT_SUBCKT || (IsValidComponentType(type) && ComponentTypeTable[type].domain == 1);
}


// The power dialog: the candidate powers (or energies) of a click, listed for the user
// to choose from. It opens at the click, moved left when it would pass the right edge of
// the circuit window.
class CPowerDlg : public CListChoiceDlg {
public:
    CPowerDlg(platform::Point at, int rightEdge) : CListChoiceDlg(kPowerTemplate, MainFrame), at_(at), right_(rightEdge) {}
    bool OnInitDialog() override {
        CListChoiceDlg::OnInitDialog();
        const platform::Rect r = WindowRect();
        const int x = at_.x + r.Width() > right_ ? std::max(0, right_ - r.Width()) : at_.x;
        Move(platform::Rect{x, at_.y, x + r.Width(), at_.y + r.Height()});
        return true;
    }

private:
    platform::Point at_;
    int right_;
};

// The power (or energy) texts of a click for one axis (0 Y, 1 X): of a part, or with
// none the circuit's totals. A part with one kind of power gives its text at once,
// otherwise the user picks from the candidates (stored, dissipated, generated) in the
// power dialog, opened at `at` (screen) within `rightEdge`. 0, or 15055 when nothing
// was chosen.
int PowerEnergyTexts(int axis, const std::string& partName, bool power, platform::Point at, int rightEdge,
                     std::vector<std::string>& chosen) {
    const char letter = power ? 'P' : 'E';
    const bool transient = Probe.kind == 0;
    constexpr int32_t kDissipating = 0xF9, kGenerating = 0x25D00;
    const int32_t asked = transient ? 0xFF : 0xF9, stored = transient ? 0xFE : 0;
    std::vector<std::string> candidates;
    auto text = [&](const char* kind, const std::string& name) {
        return name.empty() ? std::string(1, letter) + kind + "T" : std::string(1, letter) + kind + "(" + name + ")";
    };
    chosen.clear();
    if (!partName.empty()) {
        CircuitExpressionContext* context = ActiveAnalysisContext();
        PartRef ref;
        if (!context || !context->FindPart(partName, 1, &ref)) return kMsgReported;
        const int32_t kinds = ref.device_kind;
        if (!(kinds & asked) && !(kinds & kGenerating)) return kMsgReported;
        if ((kinds & kGenerating) && !(kinds & asked)) candidates = {text("G", partName)};
        else if ((kinds & stored) && !(kinds & (kDissipating | kGenerating))) candidates = {text("S", partName)};
        else if ((kinds & kDissipating) && !(kinds & (stored | kGenerating))) candidates = {text("D", partName)};
        else if (transient) candidates = {text("S", partName), text("D", partName)};
        else candidates = {text("D", partName)};
    } else {
        if (transient) candidates.push_back(text("S", {}));
        candidates.push_back(text("D", {}));
        candidates.push_back(text("G", {}));
    }
    if (candidates.size() == 1) {
        chosen = candidates;
        return 0;
    }
    CPowerDlg dialog(at, rightEdge);
    dialog.caption = std::string(power ? "Power" : "Energy") + (axis == 0 ? " Vertical" : " Horizontal");
    dialog.items = candidates;
    if (dialog.DoModal() != 1) return kMsgReported;
    for (int k : dialog.results)
        if (k >= 0 && k < static_cast<int>(candidates.size())) chosen.push_back(candidates[static_cast<size_t>(k)]);
    return chosen.empty() ? kMsgReported : 0;
}

// The topmost part drawn under a world point of a page, or null.
const CircuitObject* PartAt(const CircuitDocument& doc, int page, int worldX, int worldY) {
    for (auto it = doc.objects.rbegin(); it != doc.objects.rend(); ++it) {
        const CircuitObject& o = **it;
        if (o.page == page && o.kind == OK_COMPONENT && o.def && TypeHasNodeNumbers(o.def->type) &&
            ObjectHitTest(o, {worldX, worldY}))
            return &o;
    }
    return nullptr;
}

bool IsPowerLetter(char letter) { return letter == 'P' || letter == 'E'; }
bool IsNoiseLetter(char letter) { return Probe.kind == 1 && (letter == '1' || letter == '2'); }

// A click while the Vertical or the Horizontal quantity is a power or an energy: that
// axis takes the power of the part clicked (or the circuit's totals), chosen in the
// power dialog when there are several; the other axis takes the click's ordinary pick.
// Every chosen Y goes with every chosen X.
void ProbePowerClick(CCirDraw& view, int pane, platform::Point grid, platform::Point world,
                     const platform::MouseEvent& event) {
    Probe.firstNode = -1;
    const char yLetter = QuantityLetter(0), xLetter = QuantityLetter(1);
    const CircuitObject* part = PartAt(*view.document, view.panePage[pane], world.x, world.y);
    const AttrNode* attr = part ? part->FindAttr(ATTR_PART) : nullptr;
    const std::string name = attr ? attr->value : std::string();
    const platform::Point at = view.ClientToScreen(event.point);
    const int rightEdge = view.ScreenRect().right;
    std::vector<std::string> ys, xs{std::string()};
    if (!IsPowerLetter(yLetter)) {
        int firstNode = -1;
        std::string y = std::strchr("12TF", yLetter)
                            ? AxisText(0, {})
                            : ProbeExpressionAt(view, pane, grid.x, grid.y, world.x, world.y, yLetter, false, firstNode);
        if (y.empty()) {
            MainFrame->SetPromptText(kProbePrompt);
            return;
        }
        ys.push_back(std::strchr("12TF", yLetter) ? y : AxisText(0, y));
    }
    if (IsPowerLetter(xLetter) && PowerEnergyTexts(1, name, xLetter == 'P', at, rightEdge, xs)) return;
    if (IsPowerLetter(yLetter) && PowerEnergyTexts(0, name, yLetter == 'P', at, rightEdge, ys)) return;
    std::vector<ChosenCurve> chosen;
    for (const std::string& y : ys)
        for (const std::string& x : xs) chosen.push_back({y, false, x});
    AddChosenCurves(chosen, event.flags);
}

// A left click on the schematic of the probed circuit.
bool ProbeClick(CCirDraw& view, const platform::MouseEvent& event) {
    if (!Probe.on || ActiveAnalysisCircuitView() != &view || !view.document) return false;
    const int pane = view.PaneFromPoint(event.point);
    const PageRecord* record = pane >= 0 && !view.IsTextPane(pane) ? view.PanePageRecord(pane) : nullptr;
    if (!record) return false;
    const platform::Rect r = view.PaneRect(pane);
    const platform::Point pixel{event.point.x - r.left, event.point.y - r.top};
    const platform::Point grid = view.PixelToGrid(pane, pixel);
    const double s = record->zoom[pane] > 0 ? record->zoom[pane] : 1.0;
    const int worldX = static_cast<int>(std::lround(pixel.x * s + record->scrollX[pane]));
    const int worldY = static_cast<int>(std::lround(pixel.y * s + record->scrollY[pane]));
    const bool shift = (event.flags & platform::kMouseShift) != 0;
    const char letter = QuantityLetter(0), xLetter = QuantityLetter(1);
    if (IsPowerLetter(letter) || IsPowerLetter(xLetter)) {
        ProbePowerClick(view, pane, grid, {worldX, worldY}, event);
        return true;
    }
    // The noises and the analysis's own X plot without a pick.
    if (std::strchr("12TF", letter) && !XNeedsPick()) {
        Probe.firstNode = -1;
        AddProbeCurveText(AxisText(0, {}), false, event.flags);
        return true;
    }
    // The X of a quantity of the pick's own comes from the same click.
    std::string x;
    if (XNeedsPick()) {
        int firstNode = Probe.firstNode;
        x = AxisText(1, ProbeExpressionAt(view, pane, grid.x, grid.y, worldX, worldY, QuantityLetter(1), shift,
                                          firstNode, nullptr));
    }
    const CircuitObject* wholePart = nullptr;
    std::string y = ProbeExpressionAt(view, pane, grid.x, grid.y, worldX, worldY, letter, shift, Probe.firstNode,
                                      &wholePart);
    if (wholePart) {
        NetlistCircuit* c = ActiveAnalysisCircuit() ? ActiveAnalysisCircuit()->Circuit() : nullptr;
        const AttrNode* name = wholePart->FindAttr(ATTR_PART);
        const int index = c && name ? FindPartByName(*c, name->value, 1) : -1;
        if (index >= 0) SelectPinVariables(c->parts[static_cast<size_t>(index)], event.flags);
        return true;
    }
    if (y.empty()) {
        if (Probe.firstNode < 0) MainFrame->SetPromptText(kProbePrompt);
        return true;
    }
    const bool digital = y.rfind("D(", 0) == 0;
    AddProbeCurveText(AxisText(0, y), digital, event.flags, x);
    return true;
}

// Add Curve: the expression the user types becomes a curve of the current settings.
class CAddExpressionDlg : public CDialog2 {
public:
    static platform::DialogTemplate Template() {
        using platform::ControlKind;
        using platform::Rect;
        constexpr int w = 260;
        return {kCmdAddProbeCurve, "Add Expression", {w, 64}, {
            {ControlKind::Static, 100, "Enter an expression, or click the right mouse button in the edit field.",
             Rect{7, 7, w - 7, 17}},
            {ControlKind::Edit, kIdField, "", Rect{7, 20, w - 7, 32}},
            {ControlKind::DefPushButton, 1, "OK", Rect{w - 111, 43, w - 61, 57}},
            {ControlKind::PushButton, 2, "Cancel", Rect{w - 57, 43, w - 7, 57}},
        }};
    }
    CAddExpressionDlg() : CDialog2(Template(), &position, MainFrame) {}
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        SetItemText(kIdField, text);
        SetEditMenu(kIdField);
        return true;
    }
    void OnOK() override {
        text = ItemText(kIdField);
        CDialog2::OnOK();
    }
    std::string text;
    static RememberedPosition position;
};
RememberedPosition CAddExpressionDlg::position;

void AddProbeCurve() {
    CAddExpressionDlg dialog;
    if (dialog.DoModal() != 1) return;
    std::string text = dialog.text;
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t") + 1);
    if (!text.empty()) AddChosenCurves({{text, false}}, 0);
}

// Delete Curves: the chosen curves go, the rest are plotted again.
void DeleteProbeCurves() {
    if (Probe.curves.empty()) return;
    CListChoiceDlg dialog(kDeleteCurvesTemplate, MainFrame);
    dialog.caption = "Delete Probe plot";
    for (const ProbeCurve& c : Probe.curves) dialog.items.push_back(c.yText);
    dialog.initialSelection = 0;
    if (dialog.DoModal() != 1 || dialog.results.empty()) return;
    std::vector<int> chosen = dialog.results;
    std::sort(chosen.rbegin(), chosen.rend());
    for (int k : chosen)
        if (k >= 0 && k < static_cast<int>(Probe.curves.size())) Probe.curves.erase(Probe.curves.begin() + k);
    ReplotProbeCurves();
}

// The pin letter of a pin: the first letter of its name, else of the SPICE order of the
// part's kind (C B E, D G S).
char PinLetter(const CircuitObject& part, int pin) {
    const std::string& text = part.def->pins[static_cast<size_t>(pin)].text;
    if (text.size() > 1) return static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    const AttrNode* name = part.FindAttr(ATTR_PART);
    const char kind = name && !name->value.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(name->value[0]))) : 0;
    const char* order = kind == 'Q' ? "CBE" : (kind == 'M' || kind == 'J' || kind == 'Z') ? "DGS" : nullptr;
    return order && pin < 3 ? order[pin] : ' ';
}

// A click in the text area of a SPICE text window: the word under the caret.
void ProbeTextClick(CTxtEdit& editor, int flags) {
    if (!Probe.on || Shell.runInProgress) return;
    auto* view = dynamic_cast<CCTDraw*>(editor.Owner());
    if (!view || view != ActiveAnalysisCircuitView()) return;
    std::string statement, word;
    bool wholePart = false;
    // The noises belong to no part: any click plots them.
    if (IsNoiseLetter(QuantityLetter(0)) || ProbeAtCaret(editor, statement, word, wholePart))
        ProbePartPin(statement, word, wholePart, flags);
}

}  // namespace

bool NearestPinPair(const CircuitObject& part, int x, int y, int& first, int& second) {
    first = second = -1;
    if (!part.def) return false;
    const int pins = part.def->PinCount();
    std::vector<std::pair<double, double>> p(static_cast<size_t>(pins));
    double left = 1e30, top = 1e30, right = -1e30, bottom = -1e30;
    for (int i = 0; i < pins; ++i) {
        int32_t px = 0, py = 0;
        GetPinPosition(part, i, px, py);
        p[static_cast<size_t>(i)] = {px, py};
        left = std::min<double>(left, px), right = std::max<double>(right, px);
        top = std::min<double>(top, py), bottom = std::max<double>(bottom, py);
    }
    if (x < left - 4 || x > right + 4 || y < top - 4 || y > bottom + 4) return false;
    double best = 1e30;
    for (int i = 0; i < pins; ++i)
        for (int j = i + 1; j < pins; ++j) {
            const auto [xi, yi] = p[static_cast<size_t>(i)];
            const auto [xj, yj] = p[static_cast<size_t>(j)];
            // The foot of the perpendicular from the point onto the segment.
            const double dx = xj - xi, dy = yj - yi, length = dx * dx + dy * dy;
            if (length == 0) continue;
            const double t = ((x - xi) * dx + (y - yi) * dy) / length;
            if (t < 0 || t > 1) continue;
            const double fx = xi + t * dx - x, fy = yi + t * dy - y;
            const double d = fx * fx + fy * fy;
            if (d >= best) continue;
            best = d;
            const double di = (x - xi) * (x - xi) + (y - yi) * (y - yi);
            const double dj = (x - xj) * (x - xj) + (y - yj) * (y - yj);
            first = di < dj ? i : j;
            second = di < dj ? j : i;
        }
    return first >= 0;
}

std::string ProbeExpressionAt(CCirDraw& view, int pane, int gridX, int gridY, int worldX, int worldY, char letter,
                              bool shift, int& firstNode, const CircuitObject** wholePart) {
    const CircuitDocument& doc = *view.document;
    const int page = view.panePage[pane];
    int node = -1;
    bool digital = false;
    const CircuitObject* part = nullptr;
    // A pin's connection point first, then what is drawn under the point.
    for (const auto& o : doc.objects) {
        if (o->page != page || o->kind != OK_COMPONENT || !o->def || node >= 0) continue;
        for (int pin = 0; pin < o->def->PinCount() && pin < static_cast<int>(o->pinNodes.size()); ++pin) {
            int32_t px = 0, py = 0;
            GetPinPosition(*o, pin, px, py);
            if (px == gridX && py == gridY) {
                node = o->pinNodes[static_cast<size_t>(pin)];
                digital = IsDigitalPin(*o, pin) == 1;
                break;
            }
        }
    }
    if (node < 0 || letter != 'V') {
        node = -1;
        for (auto it = doc.objects.rbegin(); it != doc.objects.rend() && node < 0 && !part; ++it) {
            const CircuitObject& o = **it;
            if (o.page != page || o.pinNodes.empty() || !ObjectHitTest(o, {worldX, worldY})) continue;
            // A current belongs to a part: with Current the wires at its pins let it through.
            if (o.kind == OK_WIRE && o.pinNodes[0] >= 0 && letter != 'I') {
                node = o.pinNodes[0];
                digital = (o.styleWord & 1) != 0;
            } else if (o.kind == OK_COMPONENT && o.def && TypeHasNodeNumbers(o.def->type)) {
                part = &o;
            }
        }
    }
    if (node < 0 && !part)
        for (const auto& t : doc.gridTexts) {
            if (t->page != page || !(t->textFlags & GT_NODE_NAME)) continue;
            const Rect32 b = GridTextBounds(*t);
            if (worldX >= b.left && worldX < b.right && worldY >= b.top && worldY < b.bottom) {
                node = t->node;
                break;
            }
        }
    char text[160];
    if (node >= 0) {
        if (shift && !digital && firstNode < 0) {
            firstNode = node;
            return {};
        }
        const std::string name = NodeLabelText(doc, node);
        if (firstNode >= 0 && firstNode != node && !digital)
            std::snprintf(text, sizeof text, "%c(%s,%s)", letter, NodeLabelText(doc, firstNode).c_str(), name.c_str());
        else
            std::snprintf(text, sizeof text, "%c(%s)", digital ? 'D' : letter, name.c_str());
        firstNode = -1;
        return text;
    }
    firstNode = -1;
    if (!part) return {};
    // A digital part, a macro or a subcircuit has several variables: the caller asks.
    if (wholePart && IsWholePartType(part->def->type)) {
        *wholePart = part;
        return {};
    }
    const AttrNode* name = part->FindAttr(ATTR_PART);
    if (!name || name->value.empty()) return {};
    int a = -1, b = -1;
    if (part->def->PinCount() >= 3 && NearestPinPair(*part, gridX, gridY, a, b)) {
        const char first = PinLetter(*part, a), second = PinLetter(*part, b);
        if (first != ' ' && second != ' ') {
            if (letter == 'I')
                std::snprintf(text, sizeof text, "I%c(%s)", first, name->value.c_str());
            else
                std::snprintf(text, sizeof text, "%c%c%c(%s)", letter, first, second, name->value.c_str());
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%c(%s)", letter, name->value.c_str());
    return text;
}

void ProbePartPin(const std::string& statement, const std::string& word, bool wholePart, int keys) {
    NetlistCircuit* c = ActiveAnalysisCircuit() ? ActiveAnalysisCircuit()->Circuit() : nullptr;
    if (!Probe.on || !c) return;
    if (IsNoiseLetter(QuantityLetter(0))) {
        Probe.firstNode = -1;
        AddProbeCurveText(AxisText(0, {}), false, keys);
        return;
    }
    const int index = FindPartByName(*c, statement, 1);
    if (index < 0) {
        Probe.firstNode = -1;
        return;
    }
    const NetlistPart& part = c->parts[static_cast<size_t>(index)];
    if (wholePart) {
        Probe.firstNode = -1;
        if (IsWholePartType(part.type)) SelectPinVariables(part, keys);
        else SelectDeviceFunction(*c, part, keys);
    } else {
        int node = -1;
        bool digital = false;
        for (size_t pin = 0; pin < part.pinNodes.size() && node < 0; ++pin) {
            const int n = part.pinNodes[pin];
            const bool d = IsDigitalPin(part, static_cast<int>(pin));
            if (n > 0 && strcasecmp(CompiledNodeName(*c, n, part.scope, d).c_str(), word.c_str()) == 0) node = n, digital = d;
        }
        if (node <= 0) return;
        if ((keys & platform::kMouseShift) && !digital && Probe.firstNode < 0) {
            Probe.firstNode = node;
            MainFrame->SetPromptText("");
            return;
        }
        const std::string name = CompiledNodeName(*c, node, part.scope, digital);
        const char letter = QuantityLetter(0);
        std::string text = std::string(1, digital ? 'D' : letter) + "(" + name + ")";
        if (Probe.firstNode > 0 && Probe.firstNode != node && !digital)
            text = std::string(1, letter) + "(" + CompiledNodeName(*c, Probe.firstNode, 1, false) + "," + name + ")";
        if (!digital) text = AxisText(0, text);
        Probe.firstNode = -1;
        AddProbeCurveText(text, digital && Probe.kind != 1, keys);
    }
    MainFrame->SetPromptText(kProbePrompt);
}

int SerializeProbeSection(Profile& profile) {
    static const char* const kNames[] = {"Transient", "AC", "DC"};
    if (profile.mode == 1) {
        for (int kind = 0; kind < 3; ++kind) {
            // Each analysis after the first opens a section of its own.
            if (kind > 0) profile.WriteSection("Probe");
            const ProbeSettings& s = ProbeSettingsTable[kind];
            profile.WriteString("Analysis", kNames[kind]);
            profile.WriteString("Trace", s.trace == kProbeOneCurve ? "One" : "Many");
            profile.WriteString("Save", s.save == kProbeSaveAll ? "All" : "VandI");
            profile.WriteTrueFalse("Separate", s.separate);
            profile.WriteInt("Graph Group", s.group);
        }
        return profile.error;
    }
    ProbeSettings* s = nullptr;
    std::string entry, key, value;
    while (profile.NextEntry(entry)) {
        SplitKeyValue(entry.c_str(), key, value);
        if (key == "ANALYSIS") {
            const int kind = AnalysisIndexFromName(value.c_str());
            s = kind >= 0 ? &ProbeSettingsTable[kind] : nullptr;
        } else if (!s) {
            continue;
        } else if (key == "TRACE") {
            s->trace = strcasecmp(value.c_str(), "One") == 0 ? kProbeOneCurve : kProbeManyCurves;
        } else if (key == "SAVE") {
            s->save = strcasecmp(value.c_str(), "All") == 0 ? kProbeSaveAll : kProbeSaveVAndI;
        } else if (key == "SEPARATE") {
            s->separate = value == "True" ? 1 : 0;
        } else if (key == "GRAPH GROUP") {
            s->group = std::clamp(std::atoi(value.c_str()), 1, 9);
        }
    }
    return 0;
}

void EndProbeMode() {
    if (!Probe.on) return;
    if (AnalysisSetup* setup = ActiveAnalysisSetup()) {
        setup->rows = Probe.rows;
        setup->options = Probe.options;
    }
    if (TextCircuitAnalysis* circuit = ActiveAnalysisCircuit()) circuit->probeSaveType = 0;
    Probe = ProbeMode{};
    Shell.activeViewProbeMode = false;
    if (platform::Menu* bar = MainFrame ? MainFrame->GetMenu() : nullptr)
        for (int i = bar->Count() - 1; i >= 0; --i)
            if (bar->At(i).text == kProbeMenuTitle) {
                bar->Remove(i);
                MainFrame->SetMenu(bar);
                break;
            }
}

void InstallProbeCommands(CMainFrame& frame) {
    for (int kind = 0; kind < 3; ++kind) frame.SetHandler(kCmdProbeTransient + kind, [kind](int) { StartProbe(kind); });
    frame.SetHandler(kCmdNewProbeRun, [](int) {
        if (Probe.on) NewProbeRun();
    });
    frame.SetHandler(kCmdAddProbeCurve, [](int) {
        if (Probe.on) AddProbeCurve();
    });
    frame.SetHandler(kCmdDeleteProbeCurves, [](int) {
        if (Probe.on) DeleteProbeCurves();
    });
    frame.SetHandler(kCmdDeleteAllProbeCurves, [](int) {
        Probe.curves.clear();
        ReplotProbeCurves();
    });
    frame.SetHandler(kCmdSeparateAnalogDigital, [](int) {
        Settings().separate = !Settings().separate;
        ReplotProbeCurves();
    });
    frame.SetHandler(kProbeOneCurve, [](int) { Settings().trace = kProbeOneCurve; });
    frame.SetHandler(kProbeManyCurves, [](int) { Settings().trace = kProbeManyCurves; });
    for (int g = 1; g <= 9; ++g)
        frame.SetHandler(kCmdPlotGroup1 + g - 1, [g](int) { Settings().group = g; });
    // A data file that holds other than the choice is simulated again at once.
    for (int choice : {kProbeSaveAll, kProbeSaveVAndI})
        frame.SetHandler(choice, [choice](int) {
            Settings().save = choice;
            if (Probe.on && Probe.savedType != SaveTypeOfSettings()) NewProbeRun();
        });
    // A quantity item becomes the choice of its group for the curves picked from now on.
    for (int kind = 0; kind < 3; ++kind)
        for (int axis = 0; axis < 2; ++axis)
            for (int group = 0; group < 2; ++group)
                for (const QuantityItem& item : QuantityMenuOf(kind, axis).groups[group])
                    frame.SetHandler(item.id, [axis, group, id = item.id](int) {
                        if (!FindQuantity(axis, group, id)) return;  // another analysis's item
                        (axis == 0 ? Settings().ySel : Settings().xSel)[group] = id;
                    });
    frame.SetHandler(kCmdYLinear, [](int) { Settings().yScale = 2; });
    frame.SetHandler(kCmdYLog, [](int) { Settings().yScale = 1; });
    frame.SetHandler(kCmdXLinear, [](int) { Settings().xScale = 2; });
    frame.SetHandler(kCmdXLog, [](int) { Settings().xScale = 1; });
    // The menu as it opens: the choices checked, what needs curves greyed without them.
    auto check = [&frame](int id, std::function<bool()> checked, std::function<bool()> enabled = [] { return true; }) {
        frame.OnUpdate(id, [checked, enabled](platform::CommandUI& ui) {
            ui.Enable(Probe.on && !Shell.runInProgress && enabled());
            ui.SetCheck(Probe.on && checked() ? 1 : 0);
        });
    };
    auto never = [] { return false; };
    auto hasCurves = [] { return !Probe.curves.empty(); };
    check(kCmdNewProbeRun, never);
    check(kCmdAddProbeCurve, never);
    check(kCmdDeleteProbeCurves, never, hasCurves);
    check(kCmdDeleteAllProbeCurves, never, hasCurves);
    check(kCmdSeparateAnalogDigital, [] { return Settings().separate != 0; }, [] {
        const CircuitExpressionContext* context = ActiveAnalysisContext();
        return context && context->AnalogNodeCount() > 0 && context->DigitalNodeCount() > 0;
    });
    check(kProbeOneCurve, [] { return Settings().trace == kProbeOneCurve; });
    check(kProbeManyCurves, [] { return Settings().trace != kProbeOneCurve; });
    for (int g = 1; g <= 9; ++g) check(kCmdPlotGroup1 + g - 1, [g] { return Settings().group == g; });
    check(kProbeSaveAll, [] { return Settings().save == kProbeSaveAll; }, [] { return Probe.kind != 1; });
    check(kProbeSaveVAndI, [] { return Settings().save != kProbeSaveAll; });
    // Y items as chosen; X items fixed while the current group has curves on its X axis.
    for (int kind = 0; kind < 3; ++kind)
        for (int axis = 0; axis < 2; ++axis)
            for (int group = 0; group < 2; ++group)
                for (const QuantityItem& item : QuantityMenuOf(kind, axis).groups[group])
                    check(item.id, [axis, group, id = item.id] { return Selected(axis, group) == id; },
                          [axis, id = item.id] {
                              const bool groupHasCurves =
                                  std::any_of(Probe.curves.begin(), Probe.curves.end(),
                                              [](const ProbeCurve& c) { return c.group == Settings().group; });
                              return !NeedsFullData(id) && !(axis == 1 && groupHasCurves);
                          });
    check(kCmdYLinear, [] { return LinearScale(0); });
    check(kCmdYLog, [] { return !LinearScale(0); });
    check(kCmdXLinear, [] { return LinearScale(1); });
    check(kCmdXLog, [] { return !LinearScale(1); });
    CCirDraw::probeClick = ProbeClick;
    CTxtEdit::probeClick = ProbeTextClick;
}

}  // namespace ob7
