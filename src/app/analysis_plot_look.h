#pragma once
// The look of a circuit's 2-D analysis window is the circuit's: the colours and fonts of
// its fixed elements, its trackers, Same Y Scales and the Save Range Edits switches. The
// window takes them from the circuit's document when it opens and gives them back, with
// every key of the [Analysis] section that holds them, when the user changed them.

#include <string>
#include <vector>

#include "foundation/font_record.h"

namespace ob7 {

class CAPDraw;
struct AnalysisWindowLook;

struct AnalysisPlotLook {
    FontRecord text{}, object{}, tracker{}, pointLabels{}, numericOutput{};
    int grid = 0, graphBackground = 0, windowBackground = 0, select = 0, selectBox = 0;
    int cursorBranch[2] = {};
    int trackerBackground = 0, baseline = 0, pointLabelBackground = 0;
    int trackIntercept = 0, trackMouse = 0, trackCursor = 0;
    int sameYScales = 0;
    int saveRangeEdits[3] = {};
    bool operator==(const AnalysisPlotLook&) const = default;
};

// The look the view (and the numeric output's font) has now.
AnalysisPlotLook LookOfAnalysisPlot(const CAPDraw& view, const FontRecord& numericOutput);
// The view takes the document's look: its colours and fonts unless the document never
// had a look of its own, and each entry of the window's section lines (null: none). The
// look it has then.
AnalysisPlotLook TakeAnalysisPlotLook(CAPDraw& view, FontRecord& numericOutput, const AnalysisWindowLook& look,
                                      const std::vector<std::string>* lines);
// The document keeps the look: its colours and fonts, and the section's entries in the
// section's order.
void KeepAnalysisPlotLook(const AnalysisPlotLook& look, AnalysisWindowLook& kept, std::vector<std::string>& lines);

}  // namespace ob7
