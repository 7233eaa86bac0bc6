/*
 * Edits the settings of a 3-D surface window through a sheet of pages that all work on one
 * CG3DDraw. The pages here copy the window's values when they open and put them back in ResetPage;
 * most write to the window only in ApplyPage, but the number formats and the slope method change
 * it at once. After a successful apply, Refresh prepares the surface again and redraws it. The
 * pages also depend on each other: the Options page previews a title from the Plot page's pending
 * choices, and a clear patch colour turns the isolines on. Run3DPlotSheet opens the sheet and
 * returns its result.
 */
#include "plots/surface_sheet.h"

#include <cstdlib>

#include "foundation/messages.h"
#include "plots/plot_view.h"
#include "plots/surface_window.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

// The Plot page: the Y quantity and the curve or call on the left, the axes below, and
// the run selector ("What To Plot") on the right, with ten or twenty stepped rows.
platform::DialogTemplate SurfacePlotTemplate(bool large) {
    const int rows = large ? 20 : 10;
    // Each column holds ten rows and adds 140 units, so the page is 300 wide with one column and
    // 440 with two.
    const int columns = large ? 2 : 1;
    platform::DialogTemplate t{large ? 14592 : 14588, "Plot", {160 + 140 * columns, 206}, {}};
    auto& c = t.controls;
    // The two radios stand together: one group.
    c.push_back({ControlKind::GroupBox, 0, "Y Axis", Rect{6, 4, 154, 112}});
    c.push_back({ControlKind::RadioButton, k3DExpressionOption, "Expression", Rect{12, 16, 80, 26}, platform::kCtlGroup});
    c.push_back({ControlKind::RadioButton, k3DPerformance, "Performance", Rect{82, 16, 150, 26}});
    c.push_back({ControlKind::Static, 0, "Curve", Rect{12, 32, 148, 42}});
    c.push_back({ControlKind::ComboList, k3DCurve, "", Rect{12, 44, 148, 58}});
    c.push_back({ControlKind::Static, 0, "Performance function", Rect{12, 62, 148, 72}});
    c.push_back({ControlKind::Edit, kPlotExpressionEdit, "", Rect{12, 74, 148, 88}});
    c.push_back({ControlKind::PushButton, kPlotGetButton, "&Get", Rect{98, 92, 148, 106}});
    c.push_back({ControlKind::Static, 0, "X Axis", Rect{8, 122, 50, 132}});
    c.push_back({ControlKind::ComboList, k3DXAxis, "", Rect{52, 120, 154, 134}});
    c.push_back({ControlKind::Static, 0, "Z Axis", Rect{8, 142, 50, 152}});
    c.push_back({ControlKind::ComboList, k3DZAxis, "", Rect{52, 140, 154, 154}});
    c.push_back({ControlKind::GroupBox, 0, "What To Plot", Rect{160, 4, 154 + 140 * columns, 200}});
    c.push_back({ControlKind::Static, kPlotTemperatureLabel, "Temperature", Rect{166, 18, 222, 28}});
    c.push_back({ControlKind::ComboList, kPlotTemperatureCombo, "", Rect{224, 16, 292, 30}});
    for (int i = 0; i < rows; ++i) {
        // Rows run down first and then across: i = 13 lands in the second column, fourth row, at x
        // = 306 and y = 34 + 48 = 82.
        const int x = 166 + 140 * (i / 10), y = 34 + 16 * (i % 10);
        c.push_back({ControlKind::Static, kPlotStepLabel + i, "", Rect{x, y + 2, x + 56, y + 12}});
        c.push_back({ControlKind::ComboList, kPlotStepCombo + i, "", Rect{x + 58, y, x + 126, y + 14}});
    }
    return t;
}

platform::DialogTemplate OptionsTemplate() {
    platform::DialogTemplate t{14589, "Options", {260, 150}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Title", Rect{8, 10, 36, 20}});
    c.push_back({ControlKind::Edit, k3DTitle, "", Rect{38, 8, 210, 22}});
    c.push_back({ControlKind::CheckBox, k3DAuto, "Auto", Rect{216, 10, 254, 20}});
    c.push_back({ControlKind::GroupBox, 0, "Options", Rect{6, 30, 160, 114}});
    const std::pair<int, const char*> checks[7] = {{k3DContour, "Contour"}, {k3DAxes, "Axes"},
                                                   {k3DIsolines, "Isolines"}, {k3DGrid, "Grid"},
                                                   {k3DScales, "Scales"}, {k3DBackground, "Background"},
                                                   {k3DFlashCursor, "Flash Cursor"}};
    for (int k = 0; k < 7; ++k) {
        // Four boxes stand in the left column and three in the right: k = 5 gives x = 88 and y =
        // 60.
        const int x = 14 + 74 * (k / 4), y = 44 + 16 * (k % 4);
        c.push_back({ControlKind::CheckBox, checks[k].first, checks[k].second, Rect{x, y, x + 72, y + 10}});
    }
    c.push_back({ControlKind::GroupBox, 0, "Patches", Rect{166, 30, 254, 114}});
    c.push_back({ControlKind::Static, 0, "X", Rect{174, 46, 188, 56}});
    c.push_back({ControlKind::Edit, k3DPatchesX, "", Rect{190, 44, 246, 58}});
    c.push_back({ControlKind::Static, 0, "Z", Rect{174, 66, 188, 76}});
    c.push_back({ControlKind::Edit, k3DPatchesZ, "", Rect{190, 64, 246, 78}});
    return t;
}

// Scales and Formats: a row per axis with its scale and value format, the slope method below.
platform::DialogTemplate FormatTemplate() {
    platform::DialogTemplate t{14590, "Scales and Formats", {300, 130}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Scale", Rect{24, 8, 150, 18}});
    c.push_back({ControlKind::Static, 0, "Value", Rect{160, 8, 290, 18}});
    // The four controls of a row have a base id plus the axis number. CG3DFormatPage subtracts the
    // base again to find the axis, so each base needs the two ids after it kept free for Y and Z.
    for (int axis = 0; axis < 3; ++axis) {
        const int y = 22 + 22 * axis;
        c.push_back({ControlKind::Static, 0, std::string(1, "XYZ"[axis]), Rect{8, y + 3, 20, y + 13}});
        c.push_back({ControlKind::PushButton, k3DScaleFormat + axis, "Format", Rect{24, y, 64, y + 14}});
        c.push_back({ControlKind::Static, k3DScaleStyle + axis, "", Rect{68, y + 3, 156, y + 13}});
        c.push_back({ControlKind::PushButton, k3DValueFormat + axis, "Format", Rect{160, y, 200, y + 14}});
        c.push_back({ControlKind::Static, k3DValueStyle + axis, "", Rect{204, y + 3, 294, y + 13}});
    }
    c.push_back({ControlKind::Static, 0, "Slope Calculation", Rect{8, 96, 80, 106}});
    c.push_back({ControlKind::ComboList, k3DSlope, "", Rect{84, 94, 170, 108}});
    return t;
}

platform::DialogTemplate SurfaceColourTemplate() {
    platform::DialogTemplate t{14591, "Color", {300, 172}, {}};
    auto& c = t.controls;
    c.push_back({ControlKind::Static, 0, "Objects", Rect{8, 6, 120, 16}});
    c.push_back({ControlKind::ListBox, k3DObjects, "", Rect{8, 18, 130, 118}});
    c.push_back({ControlKind::OwnerDrawButton, 19800, "", Rect{140, 18, 156, 32}});
    c.push_back({ControlKind::GroupBox, 0, "Patch Color", Rect{8, 134, 292, 166}});
    const char* names[6] = {"Clear", "Rainbow", "Gray", "Blue", "Red", "Green"};
    // The number k is also the value kept in patchColour, and the page adds it to k3DClear to find
    // the radio. Names, ids and colour values must therefore stay in one order. Only the first
    // radio starts a group, so the six exclude each other.
    for (int k = 0; k < 6; ++k) {
        const int x = 14 + 46 * k;
        c.push_back({ControlKind::RadioButton, k3DClear + k, names[k], Rect{x, 148, x + 44, 158},
                     k == 0 ? platform::kCtlGroup : 0});
    }
    return t;
}

}  // namespace

// ---- Plot page ----------------------------------------------------------------------------

CG3DPlotPage::CG3DPlotPage(CG3DGetSheet& sheet, bool large) : CPlotPage(SurfacePlotTemplate(large)), sheet_(sheet) {
    view = &sheet.view;
    // Must agree with the number of rows SurfacePlotTemplate made for the same flag, because the
    // ids up to this count are treated as existing combos.
    steppedComboCount = large ? 20 : 10;
    xCombo = k3DXAxis;
    zCombo = k3DZAxis;
    hasPerformanceOption = 1;
}

std::string CG3DPlotPage::CurveText() const {
    const int at = CurSel(k3DCurve);
    return at < 0 ? std::string() : ItemString(k3DCurve, at);
}

bool CG3DPlotPage::OnInitDialog() {
    CPlotPage::OnInitDialog();
    CG3DDraw& v = sheet_.view;
    quantities = v.Quantities();
    analysisView = v.source;
    // Copied before the controls can change anything, so that ResetPage can put the window back.
    saved_ = v.selection;
    savedPerformance_ = v.performance;
    EnableItem(k3DPerformance, sheet_.performancePossible);
    CheckRadioButton(k3DPerformance, k3DExpressionOption, v.performance ? k3DPerformance : k3DExpressionOption);
    SetExpressionText(v.selection);
    // The surface may have no source plot; the curve combo is then filled from an empty caption
    // list.
    std::vector<std::string> captions;
    if (v.source)
        for (int c = 0; c < v.source->data.plottedCount; ++c) captions.push_back(v.source->data.curves[c].caption);
    FillCurveCombo(k3DCurve, captions, v.expression, 0);
    FillCaseCombos(v.selection);
    // Comes before the axis combos are filled, because it sets curveXText for the selected curve.
    // The notifications below keep the same order.
    UpdateEnabling();
    FillAxisChoices(v.selection.xChoice, v.selection.zChoice, true);
    UpdateAxisControls(false, true);
    return true;
}

// The Expression combo serves waveform mode, the call and Get performance mode; the X
// combo offers the curve's own X first in waveform mode.
void CG3DPlotPage::UpdateEnabling() {
    const bool performance = PerformanceChecked();
    EnableItem(k3DCurve, !performance);
    EnableItem(kPlotExpressionEdit, performance);
    EnableItem(kPlotGetButton, performance && analysisView);
    // Emptied first, so that the caption of an earlier curve does not linger when no valid curve
    // is selected.
    curveXText.clear();
    const int at = CurSel(k3DCurve);
    if (sheet_.view.source && at >= 0 && at < sheet_.view.source->data.plottedCount)
        curveXText = sheet_.view.source->data.curves[at].xCaption;
}

void CG3DPlotPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    // The changes handled here stay in the controls and reach the window through ApplyPage. The
    // axis combos are read as arguments before they are refilled, so the present choices are
    // carried into the new lists.
    if ((id == k3DPerformance || id == k3DExpressionOption) && code == Notify::Clicked) {
        UpdateEnabling();
        FillAxisChoices(AxisChoiceOf(xCombo), AxisChoiceOf(zCombo), true);
        UpdateAxisControls(false, true);
        SetModified(true);
    } else if (id == k3DCurve && code == Notify::SelChange) {
        UpdateEnabling();
        FillAxisChoices(AxisChoiceOf(xCombo), AxisChoiceOf(zCombo), true);
        SetModified(true);
    } else if ((id == k3DXAxis || id == k3DZAxis) && code == Notify::SelChange) {
        UpdateAxisControls(false, true);
        SetModified(true);
    } else if (id >= kPlotTemperatureCombo && id < kPlotStepCombo + steppedComboCount && code == Notify::SelChange) {
        SetModified(true);
    } else {
        CPlotPage::OnControlNotify(id, code);
    }
}

// Gives the selection as the controls stand, without writing to the window. If X and Z clash, the
// window's own selection is returned rather than the copy, which may be half changed by then.
CaseSelection CG3DPlotPage::PendingSelection() {
    CaseSelection s = sheet_.view.selection;
    if (ReadAxisChoices(s, true) < 0) return sheet_.view.selection;
    if (PerformanceChecked()) ReadExpressionText(s);
    return s;
}

bool CG3DPlotPage::ApplyPage() {
    // The axis choices are tried on a copy first, so a clash leaves the window's selection whole.
    // Once they pass, they are read a second time into the window itself.
    CaseSelection scratch = sheet_.view.selection;
    if (ReadAxisChoices(scratch, true) < 0) {
        ReportMessage("PE", this, kMsgSameXAndZ);
        return true;  // nothing of this page is applied
    }
    CG3DDraw& v = sheet_.view;
    v.performance = PerformanceChecked() ? 1 : 0;
    // Only the text of the mode in use is stored: the call goes into the selection, the curve's
    // caption into expression. The other keeps its earlier value.
    if (v.performance)
        ReadExpressionText(v.selection);
    else
        v.expression = CurveText();
    ReadAxisChoices(v.selection, true);
    return true;
}

void CG3DPlotPage::ResetPage() {
    sheet_.view.selection = saved_;
    sheet_.view.performance = savedPerformance_;
}

// ---- Options page -------------------------------------------------------------------------

namespace {

// The window's option flags in the order of the page's check boxes.
int* OptionFields(CG3DDraw& v, int k) {
    // Position k here and in kOptionBoxes must mean the same option, and k must lie between 0 and
    // 7. A new option needs a place in both arrays, in saved_ and in the loops that count to 8.
    int* fields[8] = {&v.contour, &v.axes, &v.isolines, &v.grid, &v.scales, &v.axisBackground, &v.flashCursor,
                      &v.autoTitle};
    return fields[k];
}
constexpr int kOptionBoxes[8] = {k3DContour, k3DAxes, k3DIsolines, k3DGrid, k3DScales, k3DBackground, k3DFlashCursor,
                                 k3DAuto};

}  // namespace

CG3DOptionsPage::CG3DOptionsPage(CG3DGetSheet& sheet) : CPropertyPage2(OptionsTemplate()), sheet_(sheet) {}

bool CG3DOptionsPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    CG3DDraw& v = sheet_.view;
    for (int k = 0; k < 8; ++k) {
        saved_[k] = *OptionFields(v, k);
        CheckButton(kOptionBoxes[k], saved_[k] ? 1 : 0);
    }
    savedTitle_ = v.title;
    savedAuto_ = v.autoTitle;
    savedPatchesX_ = v.patchesX;
    savedPatchesZ_ = v.patchesZ;
    SetItemText(k3DTitle, v.title);
    SetItemText(k3DPatchesX, std::to_string(v.patchesX));
    SetItemText(k3DPatchesZ, std::to_string(v.patchesZ));
    // Runs last because it reads the Auto box set above and may replace the title just shown.
    ShowPreview();
    return true;
}

std::string CG3DOptionsPage::PreviewTitle() {
    CG3DDraw& v = sheet_.view;
    // The Plot page has no controls to read before it is created, so the window's own settings
    // give the title until then.
    if (!sheet_.plotPage.IsCreated()) return v.Title();
    // The window's title function on the pages' settings, the window left as it was.
    const CaseSelection keepSelection = v.selection;
    const std::string keepExpression = v.expression;
    const int keepPerformance = v.performance, keepAuto = v.autoTitle;
    v.selection = sheet_.plotPage.PendingSelection();
    v.performance = sheet_.plotPage.PerformanceChecked() ? 1 : 0;
    if (!v.performance) v.expression = sheet_.plotPage.CurveText(), v.selection.xChoice = kAxisOwnX;
    // The Auto box may be checked while the window still holds 0, so the flag is raised for this
    // one call.
    v.autoTitle = 1;
    const std::string title = v.Title();
    // Each field changed for the preview is restored here. Changing a further one above needs a
    // copy and a line here too, or merely looking at the page would alter the window.
    v.selection = keepSelection, v.expression = keepExpression, v.performance = keepPerformance, v.autoTitle = keepAuto;
    return title;
}

// With Auto on, the title is computed and cannot be edited. Turning Auto off leaves the last
// preview in the box as a text to start from.
void CG3DOptionsPage::ShowPreview() {
    const bool automatic = IsButtonChecked(k3DAuto);
    if (automatic) SetItemText(k3DTitle, PreviewTitle());
    SetEditReadOnly(k3DTitle, automatic);
}

bool CG3DOptionsPage::OnSetActive() {
    // The Plot page may have changed while it was in front, so the title is worked out again
    // whenever this page comes forward.
    if (IsButtonChecked(k3DAuto)) ShowPreview();
    // A clear surface shows its patches by their outlines.
    if (sheet_.colourPage.ClearChecked()) CheckButton(k3DIsolines, 1);
    return CPropertyPage2::OnSetActive();
}

void CG3DOptionsPage::OnControlNotify(int id, platform::Notify code) {
    // The ids from k3DAuto to k3DFlashCursor are taken as one range; a check box with an id
    // outside it would not mark the page as modified.
    if (code == platform::Notify::Clicked && id >= k3DAuto && id <= k3DFlashCursor) {
        if (id == k3DAuto) ShowPreview();
        SetModified(true);
        return;
    }
    if ((id == k3DTitle || id == k3DPatchesX || id == k3DPatchesZ) && code == platform::Notify::Changed) {
        SetModified(true);
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

bool CG3DOptionsPage::ApplyPage() {
    CG3DDraw& v = sheet_.view;
    // A patch count below 1 becomes 2; a changed count frees the surface at once.
    for (auto [id, field] : {std::pair{k3DPatchesX, &v.patchesX}, std::pair{k3DPatchesZ, &v.patchesZ}}) {
        // atoi gives 0 for text that is not a number, so "abc" and "-5" both end as 2, while 5000
        // is cut to 1000.
        int n = std::atoi(ItemText(id).c_str());
        if (n < 1) n = 2;
        n = std::min(n, 1000);
        if (n != *field) {
            *field = n;
            v.gridX.clear(), v.gridY.clear(), v.gridZ.clear();
            // The cleared grids have the old size. Refresh calls PrepareSurface after the pages
            // are applied, and this flag tells it that the data is no longer ready.
            v.dataReady = false;
        }
    }
    for (int k = 0; k < 8; ++k) *OptionFields(v, k) = IsButtonChecked(kOptionBoxes[k]) ? 1 : 0;
    // Tests the flag the loop above has just stored, so the new state of the box decides. With
    // Auto on, the stored title is left alone; otherwise at most 159 characters are kept.
    if (!v.autoTitle) v.title = ItemText(k3DTitle).substr(0, 159);
    return true;
}

void CG3DOptionsPage::ResetPage() {
    CG3DDraw& v = sheet_.view;
    for (int k = 0; k < 8; ++k) *OptionFields(v, k) = saved_[k];
    v.title = savedTitle_;
    v.autoTitle = savedAuto_;
    v.patchesX = savedPatchesX_;
    v.patchesZ = savedPatchesZ_;
}

// ---- Colour page --------------------------------------------------------------------------

namespace {

// The window's fields of the colour items between the text and the object colours.
std::vector<int*> SurfaceColourFields(CG3DDraw& v) {
    // The order must match entries 1 to 8 of names_ on the colour page: position k here is entry k
    // + 1 there, because the text colour comes first. The pointers lead into the window itself, so
    // writing through them changes it directly.
    return {&v.gridColour, &v.wireGridColour, &v.backgroundX, &v.backgroundY, &v.backgroundZ, &v.backgroundColour,
            &v.selectionColour, &v.selectBoxColour};
}

}  // namespace

CG3DFormatPage::CG3DFormatPage(CG3DGetSheet& sheet) : CPropertyPage2(FormatTemplate()), sheet_(sheet) {}

bool CG3DFormatPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    const CG3DDraw& v = sheet_.view;
    for (int axis = 0; axis < 3; ++axis) savedValue_[axis] = v.valueFormat[axis].spec, savedScale_[axis] = v.scaleFormat[axis].spec;
    savedSlope_ = v.slopeMethod;
    // The position in this list is the stored slopeMethod: 0 is Normal, 1 dB/Octave and 2
    // dB/Decade.
    for (const char* method : {"Normal", "dB/Octave", "dB/Decade"}) AddString(k3DSlope, method);
    SetCurSel(k3DSlope, v.slopeMethod);
    ShowStyles();
    return true;
}

// Shows the window's current formats, so it has to run again after each accepted format dialog.
void CG3DFormatPage::ShowStyles() {
    for (int axis = 0; axis < 3; ++axis) {
        SetItemText(k3DScaleStyle + axis, sheet_.view.scaleFormat[axis].spec.StyleName());
        SetItemText(k3DValueStyle + axis, sheet_.view.valueFormat[axis].spec.StyleName());
    }
}

// The controls of this page write straight to the window, so these copies are what Cancel depends
// on.
void CG3DFormatPage::ResetPage() {
    CG3DDraw& v = sheet_.view;
    for (int axis = 0; axis < 3; ++axis) v.valueFormat[axis].spec = savedValue_[axis], v.scaleFormat[axis].spec = savedScale_[axis];
    v.slopeMethod = savedSlope_;
}

void CG3DFormatPage::OnControlNotify(int id, platform::Notify code) {
    using platform::Notify;
    CG3DDraw& v = sheet_.view;
    const bool scale = id >= k3DScaleFormat && id < k3DScaleFormat + 3;
    const bool value = id >= k3DValueFormat && id < k3DValueFormat + 3;
    if ((scale || value) && code == Notify::Clicked) {
        // The dialog edits the window's format itself; Cancel of the sheet puts it back.
        AxisScale& format = scale ? v.scaleFormat[id - k3DScaleFormat] : v.valueFormat[id - k3DValueFormat];
        CNumFormatDlg dialog(this, format.spec);
        // Any result but 1 counts as no change: the page is not marked and the style names stay.
        if (dialog.DoModal() != 1) return;
        SetModified(true);
        ShowStyles();
    } else if (id == k3DSlope && code == Notify::SelChange) {
        // Without a selection the combo gives a negative position, which is not a method and must
        // not be stored.
        if (CurSel(k3DSlope) >= 0) v.slopeMethod = CurSel(k3DSlope);
        SetModified(true);
    } else {
        CPropertyPage2::OnControlNotify(id, code);
    }
}

CG3DColorPage::CG3DColorPage(CG3DGetSheet& sheet) : CPropertyPage2(SurfaceColourTemplate()), sheet_(sheet) {
    // One handler serves the whole run of colour buttons. The page is marked only when Click
    // returns true.
    OnCommandRange(19800, 19800 + ColourButtonSet::kButtons - 1, [this](int id) {
        if (buttons_.Click(id)) SetModified(true);
    });
}

bool CG3DColorPage::OnInitDialog() {
    CPropertyPage2::OnInitDialog();
    CG3DDraw& v = sheet_.view;
    names_ = {"Text Color", "Grid Color", "Isolines Color", "X Axis Plane Color", "Y Axis Plane Color",
              "Z Axis Plane Color", "Window Background Color", "Select Color", "Select Box Color", "Default Object"};
    // colours_ is a working copy with ten entries in step with names_: the text colour, the eight
    // of SurfaceColourFields, then the object colour. The buttons get pointers to both vectors, so
    // a click changes this copy, and the window follows only in Store.
    colours_ = {v.windowFont.color};
    for (int* f : SurfaceColourFields(v)) colours_.push_back(*f);
    colours_.push_back(v.objectFont.color);
    saved_ = colours_;
    savedPatch_ = v.patchColour;
    buttons_.Attach(*this, k3DObjects, &names_, &colours_, 19800, 0, false);
    CheckRadioButton(k3DClear, k3DGreen, k3DClear + v.patchColour);
    return true;
}

void CG3DColorPage::OnControlNotify(int id, platform::Notify code) {
    if (id == k3DObjects && code == platform::Notify::SelChange) {
        buttons_.RefreshSelection();
        // The buttons are drawn through OnDrawItem, so each must be repainted before the colour of
        // the newly selected object can show.
        for (int i = 0; i < ColourButtonSet::kButtons; ++i) InvalidateItem(19800 + i);
        return;
    }
    // The Isolines box is set from here only if the Options page exists. If that page is opened
    // later, its OnSetActive sets the box instead.
    if (id >= k3DClear && id <= k3DGreen && code == platform::Notify::Clicked) {
        // A clear surface shows its patches by their outlines.
        if (id == k3DClear && sheet_.optionsPage.IsCreated()) sheet_.optionsPage.CheckButton(k3DIsolines, 1);
        SetModified(true);
        return;
    }
    CPropertyPage2::OnControlNotify(id, code);
}

void CG3DColorPage::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    buttons_.DrawItem(dc, item);
}

// Serves both directions: ApplyPage passes the edited colours, ResetPage the saved ones. The
// vector must have the order OnInitDialog built, as entry 0 goes to the text, the last to the
// objects and those between to the fields by position.
void CG3DColorPage::Store(const std::vector<int>& colours, int patchColour) {
    CG3DDraw& v = sheet_.view;
    v.windowFont.color = static_cast<uint8_t>(colours[0]);
    const std::vector<int*> fields = SurfaceColourFields(v);
    for (size_t k = 0; k < fields.size(); ++k) *fields[k] = colours[k + 1];
    v.objectFont.color = static_cast<uint8_t>(colours.back());
    v.patchColour = patchColour;
}

bool CG3DColorPage::ApplyPage() {
    // Keeps the window's present patch colour if none of the six radios is checked.
    int patch = sheet_.view.patchColour;
    for (int k = 0; k < 6; ++k)
        if (IsButtonChecked(k3DClear + k)) patch = k;
    Store(colours_, patch);
    return true;
}

void CG3DColorPage::ResetPage() { Store(saved_, savedPatch_); }

// ---- The sheet ----------------------------------------------------------------------------

namespace {

bool SurfaceNeedsLargeTemplate(const CG3DDraw& view) { return view.Quantities().NeedsLargePlotTemplate(); }

}  // namespace

// The pages are built while the sheet itself is still under construction, and the Plot page's
// constructor already reads sheet.view. The view member must therefore be declared before the
// pages, since members are initialised in order of declaration.
CG3DGetSheet::CG3DGetSheet(CG3DDraw& v, int m)
    : CPropertySheet2("Properties", nullptr, nullptr, &v),
      view(v), mode(m), plotPage(*this, SurfaceNeedsLargeTemplate(v)), optionsPage(*this), formatPage(*this), colourPage(*this) {
    AddPage(plotPage);
    AddPage(optionsPage);
    AddPage(formatPage);
    AddPage(colourPage);
    fontPage.SetFontRecord(&view.windowFont, 0x40000);
    AddPage(fontPage);
    toolBarPage = MakeWindowToolBarPage(view);
    // The tool bar page can be null; the sheet then has five pages instead of six.
    if (toolBarPage) AddPage(*toolBarPage);
    OnCommand(platform::PropertySheet::kApply, [this](int) {
        // If applying fails, the surface is neither prepared again nor redrawn.
        if (ApplyNowAll()) Refresh();
    });
}

CG3DGetSheet::~CG3DGetSheet() = default;

bool CG3DGetSheet::OnInitDialog() {
    // Performance mode needs two varied quantities, one for X and one for Z.
    performancePossible = view.Quantities().Varying().size() > 1;
    // Settled before the base class initialises, because the Plot page uses performancePossible to
    // enable its radio. Clearing the mode here keeps that page from starting with a disabled radio
    // checked.
    if (!performancePossible) view.performance = 0;
    return CPropertySheet2::OnInitDialog();
}

void CG3DGetSheet::Refresh() {
    // Done after the pages are applied, so it also holds when the Isolines box is off or the
    // Options page was never opened, and before the surface is prepared.
    if (view.patchColour == kPatchClear) view.isolines = 1;
    view.PrepareSurface();
    view.Invalidate();
}

void CG3DGetSheet::OnOK() {
    if (!ApplyAll()) return;
    Refresh();
}

void CG3DGetSheet::OnCancel() {
    // The old settings come back first, so that the refresh works from them. Outside mode 1, or
    // without a created window, Cancel does not redraw.
    CancelAll();
    if (mode == 1 && view.IsCreated()) Refresh();
}

int Run3DPlotSheet(CG3DDraw& view, int mode) {
    // The sheet is not opened while a run is in progress or paused; the caller gets 0.
    if (Shell.runInProgress || Shell.runPaused) return 0;
    CG3DGetSheet sheet(view, mode);
    const int result = sheet.DoModal();
    // The focus goes back only to a window that exists once the sheet has closed.
    if (view.IsCreated()) view.SetFocus();
    return result;
}

}  // namespace ob7
