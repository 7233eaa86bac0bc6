#include "app/characteristic_plot.h"

#include "analysis/analysis_run.h"
#include "analysis/curve_rows.h"
#include "platform/desktop.h"
#include "plots/run_plot_feed.h"

#include <algorithm>

namespace ob7 {

namespace {

using platform::Rect;

RememberedPosition PlotPlace;

platform::DialogTemplate PlotTemplate() { return platform::DialogTemplate{16453, "Plot", {300, 250}, {}}; }

std::unique_ptr<CharacteristicPlot> MakePlot(CAttributeDlg& dialog) { return std::make_unique<CCharPlotDlg>(dialog); }

}  // namespace

void InstallCharacteristicPlots() { SetCharacteristicPlotMaker(MakePlot); }

CCharPlotDlg::CCharPlotDlg(CAttributeDlg& owner) : CDialog2(PlotTemplate(), &PlotPlace, &owner), owner_(owner) {}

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
    if (running_)
        return;
    if (!IsCreated()) {
        if (!CreateModeless(&owner_))
            return;
        PlaceBesideOwner();
        view.Move(ClientRect());
        Show(true);
    }
    running_ = true;
    CharacteristicRequest request = owner_.PlotRequest();
    request.plotWidthPixels = std::max(100, ClientRect().Width());
    CharacteristicCircuit test = BuildCharacteristicCircuit(request);
    view.ClearPlotData();
    if (test.analysisKind >= 0 && test.doc) {
        const int kind = test.analysisKind;
        // The curves take the colours of new curves; their axes stay as the test asks.
        std::vector<CurveRowRecord>& rows = test.doc->analyses[kind].rows;
        for (size_t i = 0; i < rows.size(); ++i) {
            const int options = rows[i].options;
            ApplyCurveStyle(rows[i], DefaultCurveStyle(static_cast<int>(i)));
            rows[i].options = options;
        }
        SetText("Plot - " + test.title.substr(0, test.title.find(" $")));
        circuit_.Close();
        circuit_.OpenSchematic("Characteristic", std::move(test.doc));
        RunPlotFeed feed(view, circuit_.Setup(), kind);
        circuit_.prepareRun = [&feed](AnalysisRun& run) {
            // A plot of the dialog writes no report beside any file.
            run.numericOutputPath.clear();
            run.numericOutput.quiet = true;
            feed.Attach(run);
        };
        circuit_.RunAnalysis(kind);
        circuit_.prepareRun = nullptr;
        if (AnalysisRun* run = circuit_.LastRun())
            feed.Finish(run->plot);
    }
    view.Invalidate();
    running_ = false;
}

void CCharPlotDlg::Close()
{
    SavePosition();
    Destroy();
}

// First opened: beside the dialog, on the side with more room, as wide as the dialog is
// high.
void CCharPlotDlg::PlaceBesideOwner()
{
    if (PlotPlace.x != -1 || PlotPlace.y != -1)
        return;
    const Rect work = platform::desktop::WorkArea(), owner = owner_.WindowRect();
    const int side = owner.Height();
    const int left = owner.left - work.left >= work.right - owner.right ? std::max(work.left, owner.left - side)
                                                                        : std::min(owner.right, work.right - side);
    Move(Rect{left, owner.top, left + side, owner.top + side});
}

}  // namespace ob7
