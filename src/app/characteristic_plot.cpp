#include "app/characteristic_plot.h"

#include "analysis/analysis_run.h"
#include "analysis/curve_rows.h"
#include "app/settings_profile.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/menu.h"
#include "plots/analysis_window.h"
#include "plots/run_plot_feed.h"
#include "schematic/quick_limits_dialog.h"
#include "sim/engine/run_control.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <array>

namespace ob7 {

namespace {

using platform::Rect;

RememberedPosition PlotPlace;

// The looks of the characteristic curves, one set for every plot window of the run: a
// style the user gave a curve (Properties) stays with the curve of that number through
// the runs that follow, whatever part or plot type they show.
constexpr int kSavedStyles = 8;
std::array<CurveStyle, kSavedStyles>& SavedStyles()
{
    static std::array<CurveStyle, kSavedStyles> styles = [] {
        std::array<CurveStyle, kSavedStyles> s;
        for (int i = 0; i < kSavedStyles; ++i)
            s[static_cast<size_t>(i)] = DefaultCurveStyle(i);
        return s;
    }();
    return styles;
}

platform::DialogTemplate PlotTemplate() { return platform::DialogTemplate{16453, "Plot", {300, 250}, {}}; }

std::unique_ptr<CharacteristicPlot> MakePlot(CAttributeDlg& dialog) { return std::make_unique<CCharPlotDlg>(dialog); }

}  // namespace

Rect PlotPlaceBeside(const Rect& work, const Rect& owner)
{
    const int side = owner.Height();
    const int roomLeft = owner.left - work.left, roomRight = work.right - owner.right;
    int left = 0, width = side;
    if (roomRight < roomLeft) {
        left = work.left;
        width = std::min(roomLeft, side);
    } else {
        left = owner.right;
    }
    const int right = std::min(left + width, work.right);
    if (right - left < width / 2)
        left = work.right - width;
    else
        width = right - left;
    return Rect{left, owner.top, left + width, owner.top + side};
}

void InstallCharacteristicPlots()
{
    SetCharacteristicPlotMaker(MakePlot);
    SetOpampSupplyPreferences(&Preferences.addOpampSupplies, &Preferences.opampPowerWarning);
}

void CharPlotWindow::OnKeyDown(const platform::KeyEvent& event)
{
    if (event.key == platform::key::F(9) && runCommand)
        runCommand(kCmdAnalysisLimits);
    else
        CG2DDraw::OnKeyDown(event);
}

void CharPlotWindow::OnMouse(const platform::MouseEvent& event)
{
    if (event.action != platform::MouseAction::RightUp || !runCommand) {
        CG2DDraw::OnMouse(event);
        return;
    }
    platform::Menu menu;
    menu.Append(kCmdAnalysisLimits, "&Limits...\tF9");
    menu.Append(kCmdProperties, "&Properties...");
    const int chosen = TrackPopupMenu(menu, ClientToScreen(event.point));
    if (chosen == kCmdAnalysisLimits)
        runCommand(chosen);
    else if (chosen)
        ExecuteCommand(chosen);  // the plot view's own
}

void CharPlotWindow::OnUpdateProperties(platform::CommandUI& ui) { ui.Enable(!Shell.runInProgress && !Shell.runPaused); }

void CharPlotWindow::Properties()
{
    std::vector<std::string> before;
    for (const GraphRecord& g : data.curves)
        before.push_back(g.caption);
    CG2DDraw::Properties();
    std::vector<std::pair<int, std::string>> edited;
    for (size_t i = 0; i < data.curves.size() && i < before.size(); ++i)
        if (data.curves[i].caption != before[i] && data.curves[i].rowIndex >= 0)
            edited.emplace_back(data.curves[i].rowIndex, data.curves[i].caption);
    if (!edited.empty())
        YExpressionsEdited(edited);
}

bool CharPlotWindow::Simulate(int kind)
{
    RunPlotFeed feed(*this, testCircuit.Setup(), kind);
    testCircuit.prepareRun = [&feed](AnalysisRun& run) {
        // A plot of the dialog writes no report beside any file.
        run.numericOutputPath.clear();
        run.numericOutput.quiet = true;
        feed.Attach(run);
    };
    testCircuit.RunAnalysis(kind);
    testCircuit.prepareRun = nullptr;
    if (AnalysisRun* run = testCircuit.LastRun())
        feed.Finish(run->plot);
    return data.CurveCount() > 0 && data.PointCount(0) > 0;
}

CCharPlotDlg::CCharPlotDlg(CAttributeDlg& owner)
    : CDialog2(PlotTemplate(), &PlotPlace, &owner), view(*this, owner), owner_(owner)
{
    view.runCommand = [this](int command) { ExecuteCommand(command); };
    view.propertiesHost.editsYExpressions = true;
    OnCommand(kCmdAnalysisLimits, [this](int) { view.OpenLimits(); });
}

CCharPlotDlg::~CCharPlotDlg()
{
    if (IsCreated())
        Destroy();
}

bool CCharPlotDlg::OnInitDialog()
{
    CDialog2::OnInitDialog();
    view.Create(this, ClientRect());
    return true;
}

void CCharPlotDlg::OnSize(int width, int height)
{
    if (view.IsCreated())
        view.Move(Rect{0, 0, width, height});
}

void CCharPlotDlg::Run()
{
    if (!IsCreated()) {
        if (!CreateModeless(&owner_))
            return;
        PlaceBesideOwner();
        view.Move(ClientRect());
        Show(true);
    }
    view.Run();
}

void CharPlotWindow::Run()
{
    if (running_)
        return;
    running_ = true;
    if (quick_)
        quick_->EnablePlot(false);
    CharacteristicRequest request = owner_.PlotRequest();
    request.plotWidthPixels = std::max(100, host_.ClientRect().Width());
    const int type = std::clamp(request.plotType, 0, kPlotTypes - 1);
    // Without the quick limits dialog every run starts from the plot type's defaults;
    // while it is open the limits typed there stay from run to run.
    if (!quick_)
        firstRun_[type] = true;
    request.firstRun = firstRun_[type];
    CharacteristicCircuit test = BuildCharacteristicCircuit(request);
    for (int i = 0; i < std::min(data.plottedCount, kSavedStyles); ++i)
        SavedStyles()[static_cast<size_t>(i)] = data.curves[static_cast<size_t>(i)].style;
    ClearPlotData();
    if (test.analysisKind >= 0 && test.doc) {
        const int kind = test.analysisKind;
        AnalysisSetup& setup = test.doc->analyses[kind];
        if (request.firstRun) {
            std::copy(std::begin(setup.limits), std::end(setup.limits), std::begin(limits_[kind].limits));
            std::copy(std::begin(setup.sweep), std::end(setup.sweep), std::begin(limits_[kind].sweep));
        } else {
            std::copy(std::begin(limits_[kind].limits), std::end(limits_[kind].limits), std::begin(setup.limits));
            std::copy(std::begin(limits_[kind].sweep), std::end(limits_[kind].sweep), std::begin(setup.sweep));
        }
        // The curves take the saved looks; their axes stay as the test asks.
        std::vector<CurveRowRecord>& rows = test.doc->analyses[kind].rows;
        // A Y expression the user gave this plot type's curve is plotted in place of the
        // test circuit's while that gives the one it replaced.
        for (size_t i = 0; i < rows.size() && i < kRememberedRows; ++i) {
            RememberedY& y = yExpressions_[type][i];
            if (!y.plotted.empty() && y.built == rows[i].yExpression)
                rows[i].yExpression = y.plotted;
            else
                y = {rows[i].yExpression, rows[i].yExpression};
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            const int options = rows[i].options;
            ApplyCurveStyle(rows[i], i < kSavedStyles ? SavedStyles()[i] : DefaultCurveStyle(static_cast<int>(i)));
            rows[i].options = options;
        }
        host_.SetText("Plot - " + test.title.substr(0, test.title.find(" $")));
        testCircuit.Close();
        testCircuit.OpenSchematic("Characteristic", std::move(test.doc));
        const bool plotted = Simulate(kind);
        ShowPrompt(std::string());  // the run's "Running ..." is over
        if (plotted) {
            firstRun_[type] = false;
            lastKind_[type] = kind;
            kind_ = kind;
        }
    }
    Invalidate();
    running_ = false;
    if (quick_) {
        quick_->EnablePlot(true);
        quick_->Refresh();
    }
}

void CharPlotWindow::YExpressionsEdited(const std::vector<std::pair<int, std::string>>& edited)
{
    const int type = std::clamp(owner_.PlotRequest().plotType, 0, kPlotTypes - 1);
    for (const auto& [row, text] : edited)
        if (row >= 0 && row < kRememberedRows)
            yExpressions_[type][row].plotted = text;
    Run();
}

void CharPlotWindow::OpenLimits()
{
    if (quick_ || running_)
        return;
    const int type = std::clamp(owner_.PlotRequest().plotType, 0, kPlotTypes - 1);
    const int kind = lastKind_[type] >= 0 ? lastKind_[type] : kind_ >= 0 ? kind_ : 2;
    QuickLimitsDlg dialog(
        kind, limits_[kind], [this] { Run(); }, [this, type] { firstRun_[type] = true; }, &host_);
    quick_ = &dialog;
    dialog.DoModal();
    quick_ = nullptr;
}

void CCharPlotDlg::Close()
{
    SavePosition();
    Destroy();
}

// First opened: beside the dialog, on the side with more room, as wide as the dialog is
// high but never over the dialog (its OK and Cancel stay in sight) unless that would
// leave less than half of that width.
void CCharPlotDlg::PlaceBesideOwner()
{
    if (PlotPlace.x != -1 || PlotPlace.y != -1)
        return;
    // Placed by the windows' frames, which the window manager draws around them: the
    // plot's frame, its borders as wide as the dialog's, stays on the screen.
    const Rect frame = owner_.ScreenRect(), client = owner_.WindowRect();
    const Rect place = PlotPlaceBeside(platform::desktop::WorkArea(), frame);
    Move(Rect{place.left + client.left - frame.left, place.top + client.top - frame.top,
              place.right - (frame.right - client.right), place.bottom - (frame.bottom - client.bottom)});
}

}  // namespace ob7
