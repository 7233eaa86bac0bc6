/*
 * Moves the appearance of an analysis plot between three places: the live view, the record kept
 * with the circuit, and named text entries. Taking a look starts from the view's present values,
 * lays the kept record and then the entries over them, and applies the result to the view. Keeping
 * a look writes the same fields back to the record and the entries. The record and the entries
 * hold different fields, so neither overrides the other.
 */
#include "app/analysis_plot_look.h"

#include "circuit/analysis_window_keys.h"
#include "circuit/circuit_document.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"
#include "plots/plot_view.h"
#include "ui/framework/fonts.h"

namespace ob7 {

namespace {

// The section's keys and the look's fields they hold.
enum Form { kColour, kFont, kTrueFalse, kYesNo };
// The form decides which member pointer is used: font for kFont, colour for the other three, flags
// included. The unused one is null and must not be followed, so a row's form and pointer have to
// agree.
struct Key {
    const char* name;
    Form form;
    int AnalysisPlotLook::*colour;
    FontRecord AnalysisPlotLook::*font;
};
// Reading and writing both walk this table, so a new row is handled in both directions.
constexpr Key kKeys[] = {
    {"Select Color", kColour, &AnalysisPlotLook::select, nullptr},
    {"Select Box Color", kColour, &AnalysisPlotLook::selectBox, nullptr},
    {"Tracker Intercept", kTrueFalse, &AnalysisPlotLook::trackIntercept, nullptr},
    {"Tracker Mouse", kTrueFalse, &AnalysisPlotLook::trackMouse, nullptr},
    {"Tracker Cursor", kTrueFalse, &AnalysisPlotLook::trackCursor, nullptr},
    {"Tracker Foreground", kFont, nullptr, &AnalysisPlotLook::tracker},
    {"Tracker Background", kColour, &AnalysisPlotLook::trackerBackground, nullptr},
    {"Baseline color", kColour, &AnalysisPlotLook::baseline, nullptr},
    {"Data Point Labels Color Fore", kFont, nullptr, &AnalysisPlotLook::pointLabels},
    {"Data Point Labels Color Back", kColour, &AnalysisPlotLook::pointLabelBackground, nullptr},
    {"Same Y Scales", kYesNo, &AnalysisPlotLook::sameYScales, nullptr},
};
// These entries fill elements of array fields, which a pointer to member cannot name, so they stay
// outside the table and have loops of their own. The position of a key is the index of its
// element.
const char* const kCursorBranchKeys[2] = {"Cursor Select Color Primary", "Cursor Select Color Secondary"};
const char* const kSaveRangeKeys[3] = {"T.Save_For_Future", "A.Save_For_Future", "D.Save_For_Future"};

void ReadEntry(const Key& key, const std::string& value, AnalysisPlotLook& look) {
    switch (key.form) {
        case kColour: look.*key.colour = ParseColor(value.c_str()); break;
        case kFont: ParseFont(file_values::FaceText(value).c_str(), look.*key.font); break;
        case kTrueFalse: look.*key.colour = IsTrue(value.c_str()) ? 1 : 0; break;
        case kYesNo: look.*key.colour = IsYes(value.c_str()) ? 1 : 0; break;
    }
}

// The inverse of ReadEntry: a flag must be written in the word pair its form reads, so a 1 becomes
// "True" for kTrueFalse but "Yes" for kYesNo.
std::string EntryText(const Key& key, const AnalysisPlotLook& look) {
    switch (key.form) {
        case kColour: return std::to_string(look.*key.colour);
        case kFont: return file_values::FontText(look.*key.font);
        case kTrueFalse: return look.*key.colour ? "True" : "False";
        case kYesNo: return look.*key.colour ? "Yes" : "No";
    }
    return {};
}

// One font record can feed two places: the text and tracker records each supply a font and,
// through their colour, a separate colour field. The numeric output font has no place in the view,
// so the caller passes it on itself.
void ApplyToView(const AnalysisPlotLook& l, CAPDraw& view) {
    PlotColours& c = view.colours;
    view.labelFont = CreateFontFromRecord(l.text);
    c.text = l.text.color;
    c.grid = l.grid;
    c.graphBackground = l.graphBackground;
    c.windowBackground = l.windowBackground;
    view.objects.defaultFont = l.object;
    view.selectionColour = l.select;
    c.selectBox = l.selectBox;
    c.cursorBranch[0] = l.cursorBranch[0];
    c.cursorBranch[1] = l.cursorBranch[1];
    view.trackIntercept = l.trackIntercept;
    view.trackMouse = l.trackMouse;
    view.trackCursor = l.trackCursor;
    view.tagFont = CreateFontFromRecord(l.tracker);
    view.tagFrameColour = l.tracker.color;
    view.tagFillColour = l.trackerBackground;
    c.baseline = l.baseline;
    view.pointLabelFont = l.pointLabels;
    view.pointLabelBackground = l.pointLabelBackground;
    view.data.sameYScales = l.sameYScales;
    for (int k = 0; k < 3; ++k) view.saveRangeEdits[k] = l.saveRangeEdits[k];
}

}  // namespace

// Must mirror ApplyToView field by field. TakeAnalysisPlotLook applies a look and reads it back
// through here, so a field missing on either side would lose its new value.
AnalysisPlotLook LookOfAnalysisPlot(const CAPDraw& view, const FontRecord& numericOutput) {
    const PlotColours& c = view.colours;
    AnalysisPlotLook l;
    l.text = FontRecordOf(view.labelFont, c.text);
    l.object = view.objects.defaultFont;
    l.tracker = FontRecordOf(view.tagFont, view.tagFrameColour);
    l.pointLabels = view.pointLabelFont;
    l.numericOutput = numericOutput;
    l.grid = c.grid;
    l.graphBackground = c.graphBackground;
    l.windowBackground = c.windowBackground;
    l.select = view.selectionColour;
    l.selectBox = c.selectBox;
    l.cursorBranch[0] = c.cursorBranch[0];
    l.cursorBranch[1] = c.cursorBranch[1];
    l.trackerBackground = view.tagFillColour;
    l.baseline = c.baseline;
    l.pointLabelBackground = view.pointLabelBackground;
    l.trackIntercept = view.trackIntercept;
    l.trackMouse = view.trackMouse;
    l.trackCursor = view.trackCursor;
    l.sameYScales = view.data.sameYScales;
    for (int k = 0; k < 3; ++k) l.saveRangeEdits[k] = view.saveRangeEdits[k];
    return l;
}

AnalysisPlotLook TakeAnalysisPlotLook(CAPDraw& view, FontRecord& numericOutput, const AnalysisWindowLook& kept,
                                      const std::vector<std::string>* lines) {
    AnalysisPlotLook l = LookOfAnalysisPlot(view, numericOutput);
    // An unset record is skipped as a whole, leaving the view's own values in these six fields.
    if (!AnalysisLookUnset(kept)) {
        l.text = kept.text;
        l.grid = kept.gridColour;
        l.graphBackground = kept.graphBackground;
        l.object = kept.object;
        l.windowBackground = kept.windowBackground;
        l.numericOutput = kept.numericOutput;
    }
    // An entry that is absent leaves its field as it was: without "Same Y Scales" the view's
    // present setting remains. Null lines skip this step altogether.
    if (lines) {
        for (const Key& key : kKeys)
            if (auto value = FindAnalysisWindowEntry(*lines, key.name)) ReadEntry(key, *value, l);
        for (int i = 0; i < 2; ++i)
            if (auto value = FindAnalysisWindowEntry(*lines, kCursorBranchKeys[i])) l.cursorBranch[i] = ParseColor(value->c_str());
        for (int k = 0; k < 3; ++k)
            if (auto value = FindAnalysisWindowEntry(*lines, kSaveRangeKeys[k])) l.saveRangeEdits[k] = IsYes(value->c_str()) ? 1 : 0;
    }
    ApplyToView(l, view);
    numericOutput = l.numericOutput;
    // The result is read back from the view, so the caller gets the look as the view now holds it.
    // The numeric output font must be assigned first, since it is passed in here.
    return LookOfAnalysisPlot(view, numericOutput);
}

void KeepAnalysisPlotLook(const AnalysisPlotLook& l, AnalysisWindowLook& kept, std::vector<std::string>& lines) {
    kept.text = l.text;
    // The grid and graph background are kept in one byte each, so their values must lie between 0
    // and 255; 256 would be stored as 0.
    kept.gridColour = static_cast<uint8_t>(l.grid);
    kept.graphBackground = static_cast<uint8_t>(l.graphBackground);
    kept.object = l.object;
    kept.windowBackground = l.windowBackground;
    kept.numericOutput = l.numericOutput;
    SetAnalysisWindowEntry(lines, "ScaleColor", "On");
    for (int i = 0; i < 2; ++i) SetAnalysisWindowEntry(lines, kCursorBranchKeys[i], std::to_string(l.cursorBranch[i]));
    for (const Key& key : kKeys) SetAnalysisWindowEntry(lines, key.name, EntryText(key, l));
    for (int k = 0; k < 3; ++k) SetAnalysisWindowEntry(lines, kSaveRangeKeys[k], l.saveRangeEdits[k] ? "Yes" : "No");
}

}  // namespace ob7
