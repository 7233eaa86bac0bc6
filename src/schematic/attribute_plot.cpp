// The attribute dialog's characteristic plot: the plot types of the part's type in the
// combo beside the Plot button, the request the plot builds its test circuit from, and
// the runs after edits that can change the curve.
#include "schematic/attribute_dialog.h"

#include "libraries/attribute_ids.h"
#include "libraries/component_types.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

#include <algorithm>

namespace ob7 {

namespace {

CharacteristicPlotMaker PlotMaker = nullptr;

}  // namespace

void SetCharacteristicPlotMaker(CharacteristicPlotMaker maker) { PlotMaker = maker; }

void CAttributeDlg::FillPlotTypes()
{
    ++filling_;
    const int kept = CurSel(kIdPlotType);
    ResetContent(kIdPlotType);
    for (const std::string& name : CharacteristicPlotTypes(type_))
        AddString(kIdPlotType, name);
    const int count = ItemCount(kIdPlotType);
    SetCurSel(kIdPlotType, count ? std::clamp(kept, 0, count - 1) : -1);
    // The plot runs an analysis of its own: not while one of the circuit is active.
    const bool can = count > 0 && PlotMaker && Shell.analysisKind == -1;
    EnableItem(kIdPlotType, can);
    EnableItem(kIdPlot, can);
    --filling_;
}

CharacteristicRequest CAttributeDlg::PlotRequest()
{
    CharacteristicRequest r;
    // A value or model may name a symbol of the circuit: the test circuit, which has none
    // of them, gets what they stand for.
    plotPart_ = copy_;
    for (AttrNode& a : plotPart_.attrs)
        if (a.id != ATTR_PART && !a.value.empty() && TypeHasDefaultAttr(type_, a.id))
            a.value = GetPartTextExpanded(a.id);
    r.part = &plotPart_;
    r.plotType = std::max(0, CurSel(kIdPlotType));
    r.modelName = modelName_;
    if (gridType_ >= 0 && !modelName_.empty()) {
        r.modelTexts = gridTexts_;
        // An opamp's Bode plot is of its gain alone: no input offset moves its bias.
        if (type_ == CT_OPAMP && r.modelTexts.size() > 6)
            r.modelTexts[6] = "0";
        r.modelText = ComposeModelStatement(modelName_, gridType_, r.modelTexts, true);
    }
    if (view_.document) {
        r.circuitTimeRange = view_.document->analyses[0].limits[0];
        r.circuitMaxStep = view_.document->analyses[0].limits[1];
    }
    return r;
}

void CAttributeDlg::OpenPlot()
{
    if (!IsItemEnabled(kIdPlot))
        return;
    if (!plot_)
        plot_ = PlotMaker(*this);
    if (plot_)
        plot_->Run();
}

void CAttributeDlg::RerunPlot()
{
    plotStale_ = false;
    if (plot_)
        plot_->Run();
}

}  // namespace ob7
