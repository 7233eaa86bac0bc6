#include "app/probe_mode.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/analysis_run.h"
#include "analysis_ui/analysis_limits_dialog.h"
#include "app/circuit_analysis.h"
#include "app/main_frame.h"
#include "analysis/curve_rows.h"
#include "circuit/analysis_setup.h"
#include "circuit/attribute_ids.h"
#include "circuit/node_numbering.h"
#include "libraries/component_def.h"
#include "platform/menu.h"
#include "plots/analysis_window.h"
#include "plots/plot_view.h"
#include "schematic/object_bounds.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

enum ProbeCommand : int {
    kCmdProbeTransient = 17603, kCmdNewProbeRun = 16000, kCmdDeleteAllProbeCurves = 16002,
    kCmdOneCurve = 16004, kCmdManyCurves = 16005, kCmdProbeVoltage = 16008, kCmdProbeCurrent = 16009
};
constexpr int kRunOptionShift = 8;  // the set-up's run option: 1 save the data file, 2 replay it
constexpr const char* kProbePrompt = "Click on a node or a part.";
constexpr const char* kProbeMenuTitle = "&Probe";

// The probe state of the active analysis: the picked curves and the choices of the menu.
struct ProbeMode {
    bool on = false;
    int kind = 0;
    std::vector<std::string> curves;
    int firstNode = -1;  // the first node of a Shift pick
    char letter = 'V';
    bool oneCurve = false;
    // The set-up as the analysis read it: probe runs replace its curves and run option.
    std::vector<CurveRowRecord> rows;
    int32_t options = 0;
};
ProbeMode Probe;

void SetRunOption(AnalysisSetup& setup, int option) {
    setup.options = (setup.options & ~(3 << kRunOptionShift)) | (option << kRunOptionShift);
}

std::string XExpression() {
    if (Probe.kind == 1) return "F";
    if (Probe.kind == 2) return Probe.rows.empty() ? std::string() : Probe.rows.front().xExpression;
    return "T";
}

void UpdateProbeMenu() {
    platform::Menu* bar = MainFrame ? MainFrame->GetMenu() : nullptr;
    if (!bar) return;
    bar->CheckItem(kCmdOneCurve, Probe.oneCurve);
    bar->CheckItem(kCmdManyCurves, !Probe.oneCurve);
    bar->CheckItem(kCmdProbeVoltage, Probe.letter == 'V');
    bar->CheckItem(kCmdProbeCurrent, Probe.letter == 'I');
    MainFrame->SetMenu(bar);
}

// Plots the picked curves from the saved data without simulating: 0 or the run's code.
int ReplotProbeCurves() {
    AnalysisSetup* setup = ActiveAnalysisSetup();
    CAPDraw* view = ActiveAnalysisView();
    if (!setup || !view) return kMsgRunStopped;
    setup->rows.clear();
    if (Probe.curves.empty()) {
        view->ClearPlotData();
        view->Invalidate();
        return 0;
    }
    for (size_t i = 0; i < Probe.curves.size(); ++i) {
        CurveRowRecord row = NewPlottedCurveRow(Probe.kind, static_cast<int>(i));
        row.xExpression = XExpression();
        row.yExpression = Probe.curves[i];
        setup->rows.push_back(row);
    }
    SetRunOption(*setup, 2);
    return RunActiveAnalysis();
}

// New Run: simulates again into the data file, then replays the curves from it.
int NewProbeRun() {
    AnalysisSetup* setup = ActiveAnalysisSetup();
    if (!setup) return kMsgRunStopped;
    setup->rows = Probe.rows;
    SetRunOption(*setup, 1);
    if (int code = RunActiveAnalysis()) return code;
    return ReplotProbeCurves();
}

void StartProbe(int kind) {
    if (!StartCircuitAnalysis(kind)) return;
    CloseAnalysisLimits();  // probe mode takes its curves from clicks
    AnalysisSetup* setup = ActiveAnalysisSetup();
    if (!setup) return;
    Probe = ProbeMode{};
    Probe.on = true;
    Probe.kind = kind;
    Probe.rows = setup->rows;
    Probe.options = setup->options;
    Shell.activeViewProbeMode = true;
    if (platform::Menu* bar = MainFrame->GetMenu()) {
        platform::Menu& m = bar->AppendPopup(kProbeMenuTitle);
        m.Append(kCmdNewProbeRun, "&New Run\tF2");
        m.Append(kCmdDeleteAllProbeCurves, "Delete All Curves\tCtrl+F9");
        m.AppendSeparator();
        m.Append(kCmdOneCurve, "One Curve");
        m.Append(kCmdManyCurves, "Many Curves");
        m.AppendSeparator();
        m.Append(kCmdProbeVoltage, "Voltage");
        m.Append(kCmdProbeCurrent, "Current");
        UpdateProbeMenu();
    }
    // The one simulation of probe mode: its results go into the data file.
    SetRunOption(*setup, 1);
    if (RunActiveAnalysis() != 0) {
        EndCircuitAnalysis();
        return;
    }
    setup->rows.clear();
    if (CAPDraw* view = ActiveAnalysisView()) {
        view->ClearPlotData();
        view->Invalidate();
    }
    MainFrame->SetPromptText(kProbePrompt);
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
    std::string y = ProbeExpressionAt(view, pane, grid.x, grid.y, worldX, worldY, Probe.letter, shift, Probe.firstNode);
    if (y.empty()) {
        if (Probe.firstNode < 0) MainFrame->SetPromptText(kProbePrompt);
        return true;
    }
    if (Probe.kind == 1) y = "DB(" + y + ")";
    // Picking a plotted quantity again removes it.
    auto same = std::find_if(Probe.curves.begin(), Probe.curves.end(),
                             [&](const std::string& c) { return strcasecmp(c.c_str(), y.c_str()) == 0; });
    if (same != Probe.curves.end()) {
        Probe.curves.erase(same);
        ReplotProbeCurves();
        return true;
    }
    const std::vector<std::string> before = Probe.curves;
    if (Probe.oneCurve && !(event.flags & platform::kMouseCtrl)) Probe.curves.clear();
    Probe.curves.push_back(y);
    if (ReplotProbeCurves() != 0) {
        // A quantity the circuit does not have: the others stay.
        Probe.curves = before;
        ReplotProbeCurves();
    }
    return true;
}

// The pin letter of a pin: the first letter of its name, else of the SPICE order of the
// part's kind (C B E, D G S).
char PinLetter(const CircuitObject& part, int pin) {
    const std::string& text = part.def->pins[static_cast<size_t>(pin)].text;
    if (text.size() > 1) return static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    const AttrNode* name = const_cast<CircuitObject&>(part).FindAttr(ATTR_PART);
    const char kind = name && !name->value.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(name->value[0]))) : 0;
    const char* order = kind == 'Q' ? "CBE" : (kind == 'M' || kind == 'J' || kind == 'Z') ? "DGS" : nullptr;
    return order && pin < 3 ? order[pin] : ' ';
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
                              bool shift, int& firstNode) {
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
    const AttrNode* name = const_cast<CircuitObject*>(part)->FindAttr(ATTR_PART);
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

void EndProbeMode() {
    if (!Probe.on) return;
    if (AnalysisSetup* setup = ActiveAnalysisSetup()) {
        setup->rows = Probe.rows;
        setup->options = Probe.options;
    }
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
    frame.SetHandler(kCmdDeleteAllProbeCurves, [](int) {
        Probe.curves.clear();
        ReplotProbeCurves();
    });
    frame.SetHandler(kCmdOneCurve, [](int) { Probe.oneCurve = true, UpdateProbeMenu(); });
    frame.SetHandler(kCmdManyCurves, [](int) { Probe.oneCurve = false, UpdateProbeMenu(); });
    frame.SetHandler(kCmdProbeVoltage, [](int) { Probe.letter = 'V', UpdateProbeMenu(); });
    frame.SetHandler(kCmdProbeCurrent, [](int) { Probe.letter = 'I', UpdateProbeMenu(); });
    CCirDraw::probeClick = ProbeClick;
}

}  // namespace ob7
