/*
 * Runs the modeless dialog that edits the limits, run options and curve rows of an analysis setup.
 * Edits are written to setup_ when a field loses the focus, a choice changes or an action needs
 * them, and the host hears of them through its callbacks. The curve grid is a fixed pool of
 * controls: scroll_ maps each visible row to an entry of setup_.rows, so a cell's text must be
 * stored before scroll_ changes. ShowAnalysisLimits opens the single dialog, and closing it parks
 * the object until the next opening.
 */
#include "analysis_ui/analysis_limits_dialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "analysis_ui/curve_cells.h"
#include "analysis_ui/curve_file_menus.h"
#include "analysis_ui/expand_text_dialog.h"
#include "analysis_ui/expression_menu.h"
#include "foundation/numbers.h"
#include "foundation/text_functions.h"
#include "platform/accelerator.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/input.h"
#include "plots/analysis_window.h"
#include "sim/engine/run_control.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// The open dialog, or null. It does not own the object, which OpenDialog holds; closing,
// destroying and deleting the dialog each clear it if it still points at that dialog.
CAnalysisLimitsDlg* AnalysisLimitsDialog = nullptr;

namespace {
// A closed dialog is deleted when the next one opens: it may still be on the stack of
// its own close handling.
std::unique_ptr<CAnalysisLimitsDlg> ClosedDialog;
std::unique_ptr<CAnalysisLimitsDlg> OpenDialog;
}  // namespace

namespace {

using platform::ControlKind;
using platform::Notify;

constexpr int kRowUnits = 13;   // dialog units from one grid row to the next
constexpr int kIconUnits = 10;  // width of one icon of the strip
// Rows moved by one page step, for the scroll bar and the page keys alike, however many rows are
// visible.
constexpr int kPageRows = 9;

// Flag-word fields the dialog edits.
constexpr int kOperatingPointBit = 0x40, kOperatingPointOnlyBit = 0x80, kAutoScaleBit = 0x8000;
// Each shift selects a two-bit field read with & 3: options 0x600 holds run option 2 and state
// variables choice 1.
constexpr int kRunOptionShift = 8, kStateShift = 10, kFrequencyStepShift = 12;

// The field whose "Number of Points" numeric output needs, and "Maximum Change %".
int PointsField(int kind) { return kind == kCurvesTransient ? 2 : kind == kCurvesAc ? 1 : 4; }

// Help-line prompts of the limit fields: their formats.
const char* FieldPrompt(int kind, int field) {
    // Indexed by the number of the limit field, so the order must follow the fields: entry 2 here
    // describes the field that PointsField returns for a transient run.
    static const char* transient[] = {"tmax[,tmin]", "Maximum time step", "Number of numeric output points",
                                      "High[,Low[,Step]]"};
    static const char* ac[] = {"fmax[,fmin]",      "Number of numeric output points", "High[,Low[,Step]]",
                               "Maximum change %", "Noise input source",              "node1[,node2]"};
    // Variable 2 comes before variable 1: field 1 holds the name of variable 2 and field 3 that of
    // variable 1. StoreSweepName and the parameter combos rely on these numbers.
    static const char* dc[] = {"Final[,Initial[,Step]]",    "Variable 2 name",
                               "Final[,Initial[,MaxStep]]", "Variable 1 name",
                               "Number of numeric output points", "High[,Low[,Step]]", "Maximum change %"};
    if (kind == kCurvesAc) return ac[field];
    if (kind == kCurvesDc) return dc[field];
    return transient[field];
}

constexpr const char* kColumnPrompts[5] = {"Plot group: 1 to 9, blank for none", "X expression", "Y expression",
                                           "X range: High[,Low[,Grid[,Bold Grid]]]",
                                           "Y range: High[,Low[,Grid[,Bold Grid]]]"};
constexpr const char* kIconPrompts[5] = {"Linear or logarithmic X axis", "Linear or logarithmic Y axis",
                                         "Curve colour", "Numeric output of the curve",
                                         "Chart type: rectangular (polar and Smith charts are not available yet)"};

// The name part of a DC sweep field: the text before any parameter in parentheses.
std::string SweepName(const std::string& text) { return TrimBlanks(text.substr(0, text.find('('))); }
// Takes what lies between the first opening and the last closing parenthesis: "NPN Q1(BF)" gives
// "BF". A missing or reversed pair gives an empty string.
std::string SweepParameter(const std::string& text) {
    const auto open = text.find('('), close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return TrimBlanks(text.substr(open + 1, close - open - 1));
}

}  // namespace

// The dialog's own keys, translated before the dialog's handling: Alt+R and Alt+S put
// the focus into the Run Options and State Variables combo boxes.
void RegisterLimitsAccelerators() {
    // The table stays registered after a dialog is gone, so later dialogs find it here and do not
    // register it twice.
    if (platform::FindAccelerators(kLimitsAccelerators)) return;
    using platform::kAltDown;
    platform::RegisterAccelerators(platform::AcceleratorTable(
        kLimitsAccelerators, {{'R', kAltDown, kCmdFocusRunOptions}, {'S', kAltDown, kCmdFocusStateVariables}}));
}

// The template depends on the kind and on probe mode. probe_ keeps the mode found at construction,
// so the later tests for a grid agree with the controls this dialog was built with.
CAnalysisLimitsDlg::CAnalysisLimitsDlg(AnalysisSetup& setup, int kind, LimitsDialogHost host, int screenRows)
    : CDialog2(AnalysisLimitsTemplate(kind, Shell.activeViewProbeMode)), setup_(setup), kind_(kind),
      host_(std::move(host)), screenRows_(screenRows), probe_(Shell.activeViewProbeMode) {
    RegisterLimitsAccelerators();
    SetAccelerators(platform::FindAccelerators(kLimitsAccelerators));
    OnCommand(kCmdFocusRunOptions, [this](int) { FocusItem(kLimRunOptions); });
    OnCommand(kCmdFocusStateVariables, [this](int) { FocusItem(kLimStateVariables); });
}

CAnalysisLimitsDlg::~CAnalysisLimitsDlg() {
    if (AnalysisLimitsDialog == this) AnalysisLimitsDialog = nullptr;
}

int CAnalysisLimitsDlg::FieldCount() const {
    int count = 0;
    AnalysisLimitNames(kind_, &count);
    return count;
}

// The id range reserves 100 numbers for each grid row, and only columns below 5 are cells. The
// upper bound follows maxRows_, so the answer is meaningful only after CreateGrid has set it.
bool CAnalysisLimitsDlg::IsCell(int id) const {
    if (id < kLimCell0 || id >= kLimCell0 + 100 * maxRows_) return false;
    return CellColumn(id) < 5;
}

// The order matters. WidenAndPlace sets extraWidth_, which CreateGrid needs to stretch the cells.
// The combos are filled before the fields because the parameter lists depend on the chosen method,
// and the enable rules read the finished controls.
bool CAnalysisLimitsDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    selectedColumn_ = -1;
    lastCell_ = 0;
    WidenAndPlace();
    if (!probe_) CreateGrid();
    FillCombos();
    if (kind_ == kCurvesDc) FillSweepNameCombos();
    FillFields();
    RefreshCurveGrid();
    ApplyEnableRules();
    FocusItem(kLimField0);
    EditSelectAllScroll(*this, kLimField0);
    return false;
}

// Curve expressions are long: the dialog takes half the free width of the work area (at
// most 200 pixels), opens centred under the main frame's bars, and gives the extra width
// to the expression columns.
void CAnalysisLimitsDlg::WidenAndPlace() {
    const platform::Rect area = host_.workArea ? host_.workArea() : platform::desktop::WorkArea();
    const platform::Rect outer = WindowRect();
    if (area.IsEmpty() || outer.IsEmpty()) return;
    // A work area 1000 pixels wide and a dialog of 700 give (1000 - 700) / 2 = 150 extra pixels. A
    // dialog wider than the area would give a negative number, which becomes 0. Probe mode has no
    // grid to widen.
    extraWidth_ = probe_ ? 0 : std::clamp((area.Width() - outer.Width()) / 2, 0, 200);
    const int width = outer.Width() + extraWidth_;
    const int left = area.left + (area.Width() - width) / 2;
    int top = host_.barsBottom ? host_.barsBottom() : area.top;
    // The inner max keeps the upper bound from falling below the lower one when the dialog is
    // taller than the area, as std::clamp requires; the dialog then starts at the top of the area.
    top = std::clamp(top, area.top, std::max(area.top, area.bottom - outer.Height()));
    Move(platform::Rect{left, top, left + width, top + outer.Height()});

    // The controls above the grid that lie right of the expression columns move along.
    platform::Rect xRange{}, header{};
    // Both reference rectangles must be known before the second pass, which compares every control
    // with them. They come from the template and so are not affected by controls already moved.
    for (const auto& c : Template().controls) {
        if (c.id == LimitsHeaderId(kColXRange)) xRange = c.rect;
        if (c.id == kLimHeader0) header = c.rect;
    }
    for (const auto& c : Template().controls) {
        if (c.id >= kLimHeader0 && c.id < kLimHeader0 + 5) StretchItem(c.id, c.id - kLimHeader0);
        else if (c.id == kLimHelpLine) StretchItem(c.id, -1);
        else if (c.id != 0 && c.rect.top < header.top && c.rect.left >= xRange.left) StretchItem(c.id, kColYRange);
    }
}

// Column 1 takes a third of the extra width, column 2 the rest; columns 3 and 4 (and
// what lies right of them) move by all of it; -1 stretches across the whole width.
void CAnalysisLimitsDlg::StretchItem(int id, int column) {
    // Starts from the control's present rectangle, so it may run only once for each control: a
    // second call would shift it again.
    platform::Rect r = ItemRect(id);
    if (extraWidth_ <= 0 || r.IsEmpty()) return;
    // With 100 extra pixels a third is 33. Column 1 grows by 33; column 2 starts 33 further right
    // and ends 100 further right, growing by 67, so it meets column 3 without a gap.
    const int third = extraWidth_ / 3;
    switch (column) {
        case -1: r.right += extraWidth_; break;
        case kColXExpression: r.right += third; break;
        case kColYExpression: r.left += third; r.right += extraWidth_; break;
        case kColXRange:
        case kColYRange: r.left += extraWidth_; r.right += extraWidth_; break;
        default: return;
    }
    MoveItem(id, r);
}

// Creates the controls for the largest number of rows the grid can show. Layout later shows or
// hides them and never creates more, so a setup with more rows than this is reached by scrolling.
void CAnalysisLimitsDlg::CreateGrid() {
    const platform::Rect header = [&] {
        for (const auto& c : Template().controls)
            if (c.id == kLimHeader0) return c.rect;
        return platform::Rect{};
    }();
    const int top = header.bottom + 1;
    // The row height in pixels, for the arithmetic here and in Layout. The rectangles given to
    // AddControl stay in dialog units.
    rowHeight_ = MapDialogRect(platform::Rect{0, 0, 4, kRowUnits}).bottom;
    if (screenRows_ > 0) {
        maxRows_ = screenRows_;
    } else {
        // The rows that fit between the grid's top and the bottom of the work area: 400 pixels at
        // 20 a row give 20. The max guards the division against a row height of 0.
        const int gridTop = ClientToScreen(platform::Point{0, MapDialogRect(platform::Rect{0, top, 4, top}).top}).y;
        maxRows_ = (platform::desktop::WorkArea().bottom - gridTop) / std::max(1, rowHeight_);
    }
    maxRows_ = std::clamp(maxRows_, 2, kLimMaxRows);

    // Dialog units in column order. Column 2, for example, starts 12 + 100 = 112 units to the
    // right of the first header's left edge.
    static constexpr int kWidths[5] = {12, 100, 156, 76, 76};
    int x = header.left;
    for (int r = 0; r < maxRows_; ++r) {
        const int y = top + r * kRowUnits;
        for (int i = 0; i < IconCount(); ++i)
            AddControl({ControlKind::OwnerDrawButton, IconId(r, i), "",
                        platform::Rect{4 + i * kIconUnits, y, 4 + (i + 1) * kIconUnits, y + kRowUnits - 1}});
        // Each row starts at the left again. After the last row x is the right edge of the grid,
        // where the scroll bar is placed.
        x = header.left;
        for (int col = 0; col < 5; ++col) {
            AddControl({ControlKind::Edit, CellId(r, col), "", platform::Rect{x, y, x + kWidths[col], y + kRowUnits - 1}});
            StretchItem(CellId(r, col), col);
            x += kWidths[col];
        }
        SetEditLimit(CellId(r, kColPlotGroup), 1);
    }
    AddControl({ControlKind::ScrollBar, kLimScrollBar, "",
                platform::Rect{x + 1, top, x + 10, top + maxRows_ * kRowUnits - 1},
                platform::kCtlVertical});
    StretchItem(kLimScrollBar, kColYRange);
    Layout();
}

// Fits the pool of controls to the rows. With maxRows_ 12, 5 rows are all visible without a scroll
// bar, while 20 rows show 12 and let scroll_ run from 0 to 8. After a deletion scroll_ may lie too
// far down, so it is pulled back before any row is mapped.
void CAnalysisLimitsDlg::Layout() {
    visibleRows_ = std::clamp(RowCount(), 2, maxRows_);
    scroll_ = std::clamp(scroll_, 0, std::max(0, RowCount() - visibleRows_));
    for (int r = 0; r < maxRows_; ++r) {
        const bool shown = r < visibleRows_ && scroll_ + r < RowCount();
        for (int col = 0; col < 5; ++col) ShowItem(CellId(r, col), shown);
        for (int i = 0; i < IconCount(); ++i) ShowItem(IconId(r, i), shown);
    }
    const bool scrolls = RowCount() > visibleRows_;
    ShowItem(kLimScrollBar, scrolls);
    if (scrolls) {
        SetRange(kLimScrollBar, 0, RowCount() - visibleRows_);
        SetPageStep(kLimScrollBar, kPageRows);
        SetPos(kLimScrollBar, scroll_);
    }
    // The dialog's height follows the visible rows.
    const platform::Rect lastCell = ItemRect(CellId(visibleRows_ - 1, 0));
    const platform::Rect outer = WindowRect(), client = ClientRect();
    if (!lastCell.IsEmpty() && !client.IsEmpty()) {
        // The height of the frame outside the client area, plus the bottom of the last visible
        // row, plus one row of margin. A window of 400 with a client bottom of 370, a cell bottom
        // of 300 and rows of 20 becomes 30 + 300 + 20 = 350.
        const int height = outer.bottom - outer.top - client.bottom + lastCell.bottom + rowHeight_;
        Move(platform::Rect{outer.left, outer.top, outer.right, outer.top + height});
    }
}

void CAnalysisLimitsDlg::FillCombos() {
    const int flags = setup_.options;
    for (const char* s : {"Normal", "Save", "Retrieve"}) AddString(kLimRunOptions, s);
    // The two-bit field can hold 3 but the list has three entries, so 3 selects the last one.
    SetCurSel(kLimRunOptions, std::min((flags >> kRunOptionShift) & 3, 2));
    for (const char* s : {"Zero", "Read", "Leave"}) AddString(kLimStateVariables, s);
    SetCurSel(kLimStateVariables, std::min((flags >> kStateShift) & 3, 2));
    for (const char* s : {"Linear", "List"}) AddString(kLimTemperatureMethod, s);
    SetCurSel(kLimTemperatureMethod, setup_.temperatureList ? 1 : 0);
    if (kind_ == kCurvesAc || kind_ == kCurvesDc) {
        for (const char* s : {"Auto", "Linear", "Log", "List"}) AddString(kLimMethod1, s);
        // An AC run keeps its method in the option flags, a DC sweep in bits 12 and 13 of its
        // sweep word: 0x2000 selects entry 2, "Log".
        SetCurSel(kLimMethod1, kind_ == kCurvesAc ? (flags >> kFrequencyStepShift) & 3 : (setup_.sweep[0] >> 12) & 3);
    }
    if (kind_ == kCurvesDc) {
        // This list begins with "None" instead of "Auto", so index 0 means that there is no second
        // variable. The tests for an index above 0 elsewhere depend on that.
        for (const char* s : {"None", "Linear", "Log", "List"}) AddString(kLimMethod2, s);
        SetCurSel(kLimMethod2, (setup_.sweep[1] >> 12) & 3);
    }
    CheckButton(kLimOperatingPoint, (flags & kOperatingPointBit) ? 1 : 0);
    CheckButton(kLimOperatingPointOnly, (flags & kOperatingPointOnlyBit) ? 1 : 0);
    CheckButton(kLimAutoScale, (flags & kAutoScaleBit) ? 1 : 0);
}

void CAnalysisLimitsDlg::FillFields() {
    for (int i = 0; i < FieldCount(); ++i)
        if (HasItem(kLimField0 + i)) SetItemText(kLimField0 + i, setup_.limits[i]);
    if (kind_ == kCurvesDc) {
        FillParameterCombo(kLimField0 + 3, kLimParameter1, true);
        FillParameterCombo(kLimField0 + 1, kLimParameter2, CurSel(kLimMethod2) > 0);
    }
}

// Models are listed as type and name, and parameters behind the word PARAM, because
// FillParameterCombo looks up the first word of an entry. Duplicates are dropped only when they
// match exactly, including case.
void CAnalysisLimitsDlg::FillSweepNameCombos() {
    std::vector<std::string> names = {"TEMP"};
    auto add = [&](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const auto& part : host_.sweepParts) add(part);
    for (const auto& [type, name] : host_.models) add(type + " " + name);
    for (const auto& param : host_.params) add("PARAM " + param);
    for (int id : {kLimField0 + 1, kLimField0 + 3}) {
        ResetContent(id);
        for (const auto& name : names) AddString(id, name);
    }
}

// Offers the parameters that belong to the first word of the name: "NPN Q1(BF)" asks the host for
// NPN and preselects BF, or the first entry if BF is not listed. An unknown word leaves the list
// empty, which tells StoreSweepName to add no parentheses.
void CAnalysisLimitsDlg::FillParameterCombo(int nameId, int parameterId, bool methodOn) {
    const std::string text = ItemText(nameId);
    const std::string name = SweepName(text);
    const std::string word = UpperCased(name.substr(0, name.find(' ')));
    std::vector<std::string> parameters;
    const bool known = !word.empty() && host_.modelParameters && host_.modelParameters(word, parameters);
    ResetContent(parameterId);
    if (!known) {
        EnableItem(parameterId, false);
        return;
    }
    for (const auto& p : parameters) AddString(parameterId, p);
    const int chosen = FindStringExact(parameterId, SweepParameter(text));
    SetCurSel(parameterId, chosen >= 0 ? chosen : 0);
    EnableItem(parameterId, methodOn);
}

// Works the enable states out afresh from setup_ and the present contents of the controls, so it
// has to run again after a change to either that they depend on.
void CAnalysisLimitsDlg::ApplyEnableRules() {
    const bool anyOutput = std::any_of(setup_.rows.begin(), setup_.rows.end(),
                                       [](const CurveRowRecord& r) { return (r.options & CO_OUTPUT) != 0; });
    bool points = anyOutput;
    // In an AC run the number of points also matters for the fixed step methods. "Auto" goes by
    // the maximum change in field 3 instead, which is why that field is enabled in just the
    // opposite case.
    if (kind_ == kCurvesAc) points = points || CurSel(kLimMethod1) != 0;
    EnableItem(kLimField0 + PointsField(kind_), points);
    if (kind_ == kCurvesAc) {
        EnableItem(kLimField0 + 3, CurSel(kLimMethod1) == 0);
        // Without state variables an AC run needs its operating point.
        if (CurSel(kLimStateVariables) == 0) {
            // The flag is set in the setup as well as in the check box, so that a run sees what
            // the disabled box shows.
            setup_.options |= kOperatingPointBit;
            CheckButton(kLimOperatingPoint, 1);
            EnableItem(kLimOperatingPoint, false);
        } else {
            EnableItem(kLimOperatingPoint, true);
        }
    }
    if (kind_ == kCurvesDc) {
        const bool variable2 = CurSel(kLimMethod2) > 0;
        // The names are compared without parameter or case. A TEMP left in field 1 does not count
        // while variable 2 is off, so field 5 then stays available.
        const bool temp1 = UpperCased(SweepName(ItemText(kLimField0 + 3))) == "TEMP";
        const bool temp2 = variable2 && UpperCased(SweepName(ItemText(kLimField0 + 1))) == "TEMP";
        EnableItem(kLimField0 + 5, !temp1 && !temp2);
        EnableItem(kLimField0 + 1, variable2);
        EnableItem(kLimParameter2, variable2 && ItemCount(kLimParameter2) > 0);
        EnableItem(kLimField0 + 6, CurSel(kLimMethod1) == 0);
    }
    // Polar and Smith charts have no X expression or ranges of their own.
    for (int r = 0; r < visibleRows_; ++r) {
        const int row = scroll_ + r;
        // The first test also guards the index: with fewer than two curves the visible rows reach
        // past the stored ones.
        const bool rectangular = row >= RowCount() || setup_.rows[row].chartType == 0;
        for (int col : {kColXExpression, kColXRange, kColYRange}) EnableItem(CellId(r, col), rectangular);
    }
}

void CAnalysisLimitsDlg::ReportChange() {
    if (host_.documentChanged) host_.documentChanged();
    changed = true;
}

// A column of -1 writes all five cells. A row out of view needs nothing, since RefreshCurveGrid
// fills the cells anew when it scrolls in.
void CAnalysisLimitsDlg::UpdateCurveRow(int row, int column) {
    const int r = row - scroll_;
    if (r < 0 || r >= visibleRows_ || row >= RowCount()) return;
    for (int col = 0; col < 5; ++col)
        if (column < 0 || column == col) SetItemText(CellId(r, col), ShownCellText(row, col));
}

// Gives the stored text, except for a range that is "Auto": if the host knows the range used,
// those numbers are shown instead. They are put into a copy of the row, so the setup itself keeps
// "Auto". A step of 0 leaves the grid part empty.
std::string CAnalysisLimitsDlg::ShownCellText(int row, int column) const {
    const CurveRowRecord& stored = setup_.rows[row];
    const int axis = column - kColXRange;
    double high = 0, low = 0, step = 0;
    if ((column != kColXRange && column != kColYRange) || !host_.rangeUsed ||
        UpperCased(TrimBlanks(axis == 0 ? stored.xRange : stored.yRange)) != "AUTO" ||
        !host_.rangeUsed(row, axis, high, low, step))
        return CurveCellText(stored, column);
    CurveRowRecord shown = stored;
    (axis == 0 ? shown.xRange : shown.yRange) = FormatCurveRange(high, low);
    char grid[64] = "";
    if (step != 0) std::snprintf(grid, sizeof grid, "%g", step), TidyExponent(grid);
    shown.rangeGrid[axis] = grid;
    return CurveCellText(shown, column);
}

namespace {
// Both sides must be tested, because two negative ones would multiply to a positive area.
// Rectangles that merely touch give 0.
long long OverlapArea(const platform::Rect& a, const platform::Rect& b) {
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}
}  // namespace

// Moves the dialog off the plot if it can. True means that it is out of the way, or that there was
// nothing to avoid; false means that even the best place covers too much, and the dialog has not
// moved.
bool CAnalysisLimitsDlg::StepAsideFrom(const platform::Rect& plot) {
    const platform::Rect area = host_.workArea ? host_.workArea() : platform::desktop::WorkArea();
    const platform::Rect at = ScreenRect(), outer = WindowRect();
    if (plot.IsEmpty() || area.IsEmpty() || at.IsEmpty() || OverlapArea(at, plot) == 0) return true;
    const int w = at.Width(), h = at.Height();
    // Beside the plot on each of its four sides, kept inside the work area; the place
    // that covers the least of the plot wins, the nearer one of equals.
    auto inside = [&](int left, int top) {
        // Clamping can push a place back over the plot, so the overlap is measured on the clamped
        // rectangle.
        left = std::clamp(left, area.left, std::max(area.left, area.right - w));
        top = std::clamp(top, area.top, std::max(area.top, area.bottom - h));
        return platform::Rect{left, top, left + w, top + h};
    };
    const platform::Rect places[] = {at, inside(plot.right, at.top), inside(plot.left - w, at.top),
                                     inside(at.left, plot.bottom), inside(at.left, plot.top - h)};
    const platform::Rect* best = &places[0];
    auto distance = [&](const platform::Rect& r) { return std::abs(r.left - at.left) + std::abs(r.top - at.top); };
    for (const platform::Rect& r : places) {
        const long long covered = OverlapArea(r, plot), least = OverlapArea(*best, plot);
        // A place that covers nothing beats one that covers 500 pixels; of two that cover nothing,
        // one 120 pixels away beats one 300 away.
        if (covered < least || (covered == least && distance(r) < distance(*best))) best = &r;
    }
    // The limit is an eighth of the plot, written without division: for a plot of 800 by 600 it is
    // 60000 covered pixels.
    if (OverlapArea(*best, plot) * 8 > static_cast<long long>(plot.Width()) * plot.Height()) return false;
    // The places were worked out from ScreenRect while Move gets a rectangle based on WindowRect,
    // so only the offset is carried over.
    const int dx = best->left - at.left, dy = best->top - at.top;
    if (dx != 0 || dy != 0) Move(platform::Rect{outer.left + dx, outer.top + dy, outer.right + dx, outer.bottom + dy});
    return true;
}

// Layout comes first because it settles scroll_ and visibleRows_, which the loop and the enable
// rules use. Without a grid only the rules apply.
void CAnalysisLimitsDlg::RefreshCurveGrid() {
    if (probe_) return ApplyEnableRules();
    Layout();
    for (int r = 0; r < visibleRows_; ++r) {
        UpdateCurveRow(scroll_ + r, -1);
        RedrawCurveRow(scroll_ + r);
    }
    ApplyEnableRules();
}

void CAnalysisLimitsDlg::RedrawCurveRow(int row) {
    const int r = row - scroll_;
    if (r < 0 || r >= visibleRows_) return;
    for (int i = 0; i < IconCount(); ++i) InvalidateItem(IconId(r, i));
}

void CAnalysisLimitsDlg::ScrollRows(platform::ScrollCode code, int position) {
    using platform::ScrollCode;
    int to = scroll_;
    switch (code) {
        case ScrollCode::LineUp: to -= 1; break;
        case ScrollCode::LineDown: to += 1; break;
        case ScrollCode::PageUp: to -= kPageRows; break;
        case ScrollCode::PageDown: to += kPageRows; break;
        case ScrollCode::Top: to = 0; break;
        // Both ask for a row past the end and leave the rest to the clamp: with 20 rows and 12
        // visible, 20 becomes 8.
        case ScrollCode::Bottom:
        case ScrollCode::End: to = RowCount(); break;
        default: to = position; break;
    }
    to = std::clamp(to, 0, std::max(0, RowCount() - visibleRows_));
    if (to == scroll_) return;
    // The cell being edited keeps its text in its own row.
    if (IsCell(FocusedItem())) StoreCell(FocusedItem());
    scroll_ = to;
    RefreshCurveGrid();
}

// Goes by the last cell used, because a click on a button may already have taken the focus away
// from the grid. Without such a cell the first visible row stands in. It returns 0 when there are
// no rows, so callers have to check RowCount themselves.
int CAnalysisLimitsDlg::FocusedRow() const {
    if (lastCell_ == 0) return scroll_;
    return std::min(scroll_ + CellRow(lastCell_), std::max(0, RowCount() - 1));
}

// Scrolls just far enough to show the row: with scroll_ 0 and 12 visible rows, row 15 asks for
// position 15 - 12 + 1 = 4 and becomes the last one shown. The cell id depends on scroll_ and so
// is worked out afterwards.
void CAnalysisLimitsDlg::FocusCell(int row, int column, bool select) {
    if (row < 0 || row >= RowCount()) return;
    if (row < scroll_) ScrollRows(platform::ScrollCode::Position, row);
    else if (row >= scroll_ + visibleRows_) ScrollRows(platform::ScrollCode::Position, row - visibleRows_ + 1);
    const int id = CellId(row - scroll_, column);
    FocusItem(id);
    lastCell_ = id;
    if (select) EditSelectAllScroll(*this, id);
}

// Kind 1 addresses a limit field, kind 2 a cell of the curve row index. A negative column means
// the X expression, and with -1 its text is not selected.
void CAnalysisLimitsDlg::FocusField(int kind, int index, int column) {
    if (kind == 1) {
        if (index < 0 || index >= FieldCount()) return;
        FocusItem(kLimField0 + index);
        EditSelectAllScroll(*this, kLimField0 + index);
    } else if (kind == 2) {
        FocusCell(index, column < 0 ? kColXExpression : column, column != -1);
    }
}

// Stores the cell's text in the row it shows now, then writes back the text that row gives, since
// the stored form may differ from what was typed. It must run while scroll_ still matches the text
// in the cells.
void CAnalysisLimitsDlg::StoreCell(int id) {
    const int row = scroll_ + CellRow(id);
    if (row >= RowCount()) return;
    const int column = CellColumn(id);
    // The range a run used, left as it is shown, is no edit: the row stays "Auto".
    const std::string shownBefore = ShownCellText(row, column);
    if (ItemText(id) == shownBefore && shownBefore != CurveCellText(setup_.rows[row], column)) return;
    if (StoreCurveCell(setup_.rows[row], column, ItemText(id))) ReportChange();
    const std::string shown = ShownCellText(row, column);
    if (ItemText(id) != shown) SetItemText(id, shown);
}

void CAnalysisLimitsDlg::StoreLimitField(int id) {
    const int field = id - kLimField0;
    if (kind_ == kCurvesDc && (field == 1 || field == 3)) {
        StoreSweepName(field, id, field == 3 ? kLimParameter1 : kLimParameter2);
        return;
    }
    // Compared trimmed: blanks alone are no edit.
    const std::string text = TrimBlanks(ItemText(id));
    // A field left without an edit ends here, so moving through the fields does not mark the
    // document as changed.
    if (text == setup_.limits[field]) return;
    setup_.limits[field] = text;
    if (host_.limitsChanged) host_.limitsChanged(kind_);
    ReportChange();
}

// A DC sweep variable is shown in two controls but stored as one text: the name "NPN Q1" with BF
// chosen becomes "NPN Q1(BF)". The parameter list is refilled before the text is put together, or
// the choice could still belong to the previous model type.
void CAnalysisLimitsDlg::StoreSweepName(int field, int nameId, int parameterId) {
    const std::string name = SweepName(ItemText(nameId));
    const bool variable1 = field == 3;
    // A new name offers the parameters of its model type.
    if (UpperCased(name) != UpperCased(SweepName(setup_.limits[field])))
        FillParameterCombo(nameId, parameterId, variable1 || CurSel(kLimMethod2) > 0);
    std::string text = name;
    if (ItemCount(parameterId) > 0 && CurSel(parameterId) >= 0)
        text += "(" + ItemString(parameterId, CurSel(parameterId)) + ")";
    if (text != ItemText(nameId)) SetItemText(nameId, text);
    if (text == setup_.limits[field]) return;
    setup_.limits[field] = text;
    if (host_.limitsChanged) host_.limitsChanged(kind_);
    ReportChange();
    ApplyEnableRules();
}

// Replaces one two-bit field and keeps all other flags: shift 8 with value 2 clears 0x300 and sets
// 0x200. Masking the value keeps it out of the neighbouring fields.
void CAnalysisLimitsDlg::SetRunOptionBits(int shift, int value) {
    setup_.options = (setup_.options & ~(3 << shift)) | ((value & 3) << shift);
}

// Stores the control being left, then moves on. In the grid it goes step rows up or down in the
// same column; among the limit fields it goes to the next enabled one, whatever the step.
void CAnalysisLimitsDlg::MoveFocus(int id, int step) {
    if (IsCell(id)) {
        StoreCell(id);
        const int rows = RowCount();
        if (rows == 0) return;
        // In C++ a remainder keeps the sign of the dividend, hence the second addition: from row 0
        // of 5, step -1 gives -1, then 4, so the focus wraps to the last row.
        const int row = ((scroll_ + CellRow(id) + step) % rows + rows) % rows;
        FocusCell(row, CellColumn(id), true);
        return;
    }
    if (IsLimitField(id) || id == kLimParameter1 || id == kLimParameter2) {
        if (IsLimitField(id)) StoreLimitField(id);
        int next = IsLimitField(id) ? id - kLimField0 : (id == kLimParameter1 ? 3 : 1);
        // The bound ends the search when no field can take the focus.
        for (int tries = 0; tries < 10; ++tries) {
            next = (next + 1) % FieldCount();
            if (HasItem(kLimField0 + next) && IsItemEnabled(kLimField0 + next)) break;
        }
        FocusItem(kLimField0 + next);
        EditSelectAllScroll(*this, kLimField0 + next);
    }
}

bool CAnalysisLimitsDlg::OnControlKey(int id, const platform::KeyEvent& event) {
    namespace key = platform::key;
    if (event.key == key::kReturn && (IsCell(id) || IsLimitField(id))) {
        MoveFocus(id, 1);
        return true;
    }
    if (IsCell(id) && (event.key == key::kUp || event.key == key::kDown)) {
        MoveFocus(id, event.key == key::kUp ? -1 : 1);
        return true;
    }
    if (IsCell(id) && (event.key == key::kPrior || event.key == key::kNext)) {
        const int column = CellColumn(id);
        const int row = scroll_ + CellRow(id);
        StoreCell(id);
        ScrollRows(event.key == key::kPrior ? platform::ScrollCode::PageUp : platform::ScrollCode::PageDown);
        // The same row keeps the focus if it is still visible, otherwise the nearest visible one
        // does: row 3 after scrolling to 9 gives row 9. Row and column were read before scrolling,
        // because afterwards the id stands for another row.
        FocusCell(std::clamp(row, scroll_, scroll_ + visibleRows_ - 1), column, true);
        return true;
    }
    return false;
}

// Confirming does not close the dialog: it stores the field in use and steps to the next, as the
// Return key does.
void CAnalysisLimitsDlg::OnOK() { MoveFocus(FocusedItem(), 1); }

void CAnalysisLimitsDlg::StoreFocusedField() {
    const int focused = FocusedItem();
    if (IsCell(focused)) StoreCell(focused);
    else if (IsLimitField(focused)) StoreLimitField(focused);
}

void CAnalysisLimitsDlg::OnCancel() { OnClose(); }

// closing_ stops a second call and makes OnControlNotify ignore whatever arrives while the
// controls are destroyed. A KillFocus would then store nothing, so the field in use is stored
// explicitly before the window goes.
void CAnalysisLimitsDlg::OnClose() {
    if (closing_) return;
    closing_ = true;
    StoreFocusedField();
    if (AnalysisLimitsDialog == this) AnalysisLimitsDialog = nullptr;
    if (CurrentModelessDialog == this) CurrentModelessDialog = nullptr;
    DestroyModeless();
    if (OpenDialog.get() == this) ClosedDialog = std::move(OpenDialog);
}

// Covers a window that is destroyed without passing through OnClose.
void CAnalysisLimitsDlg::OnDestroy() {
    if (AnalysisLimitsDialog == this) AnalysisLimitsDialog = nullptr;
    CDialog2::OnDestroy();
}

void CAnalysisLimitsDlg::OnControlNotify(int id, Notify code) {
    if (closing_) return;
    if (code == Notify::SetFocus) {
        const bool cell = IsCell(id);
        if (cell) {
            lastCell_ = id;
            selectedColumn_ = -1;
        }
        // Expanding is offered for the four text columns but not for the plot group, which holds a
        // single character.
        EnableItem(kLimExpand, cell && CellColumn(id) != kColPlotGroup);
        EnableItem(kLimDelete, cell);
        return;
    }
    if (code == Notify::KillFocus) {
        if (IsCell(id)) StoreCell(id);
        else if (IsLimitField(id)) StoreLimitField(id);
        return;
    }
    if (id == kLimScrollBar && code == Notify::Changed) {
        ScrollRows(platform::ScrollCode::Position, Pos(kLimScrollBar));
        return;
    }
    if (code == Notify::SelChange) {
        switch (id) {
            case kLimRunOptions: SetRunOptionBits(kRunOptionShift, CurSel(id)); ReportChange(); break;
            case kLimStateVariables: {
                const int before = (setup_.options >> kStateShift) & 3;
                SetRunOptionBits(kStateShift, CurSel(id));
                // The host is told only when the choice differs from the stored one; picking the
                // same entry again leaves the operating point valid.
                if (before != CurSel(id) && host_.operatingPointStale) host_.operatingPointStale();
                ReportChange();
                break;
            }
            case kLimMethod1:
                if (kind_ == kCurvesAc) SetRunOptionBits(kFrequencyStepShift, CurSel(id));
                else setup_.sweep[0] = CurSel(id) << 12;
                ReportChange();
                break;
            case kLimMethod2:
                setup_.sweep[1] = CurSel(id) << 12;
                FillParameterCombo(kLimField0 + 1, kLimParameter2, CurSel(id) > 0);
                ReportChange();
                break;
            case kLimTemperatureMethod: setup_.temperatureList = CurSel(id); ReportChange(); break;
            case kLimParameter1: StoreSweepName(3, kLimField0 + 3, kLimParameter1); break;
            case kLimParameter2: StoreSweepName(1, kLimField0 + 1, kLimParameter2); break;
            case kLimField0 + 1:
            case kLimField0 + 3:
                // A chosen entry goes into the edit part and counts as typed and left: the
                // name is stored at once, so a run started without leaving the field sweeps it.
                if (kind_ == kCurvesDc && CurSel(id) >= 0) {
                    // The text must be set first, since storing reads it back from the control.
                    SetItemText(id, ItemString(id, CurSel(id)));
                    StoreLimitField(id);
                }
                break;
            default: return;
        }
        ApplyEnableRules();
        return;
    }
    if (code != Notify::Clicked) return;
    // Copies the state of the box into the flag instead of toggling the flag, so the two agree
    // even if they differed before.
    auto flip = [&](int bit) {
        setup_.options = IsButtonChecked(id) ? (setup_.options | bit) : (setup_.options & ~bit);
    };
    switch (id) {
        case kLimOperatingPoint: {
            const int before = setup_.options & kOperatingPointBit;
            flip(kOperatingPointBit);
            if (before != (setup_.options & kOperatingPointBit) && host_.operatingPointStale) host_.operatingPointStale();
            break;
        }
        case kLimOperatingPointOnly: flip(kOperatingPointOnlyBit); break;
        case kLimAutoScale: flip(kAutoScaleBit); break;
        case kLimRun: {
            // The field typed in last counts even when the click left the focus in it.
            StoreFocusedField();
            // While a run is in progress the button only stores the field.
            if (!Shell.runInProgress && host_.postCommand) host_.postCommand(kCmdRunAnalysis);
            break;
        }
        case kLimStepping:
            if (host_.postCommand) host_.postCommand(kCmdStepping);
            break;
        case kLimProperties:
            if (host_.postCommand) host_.postCommand(kCmdProperties);
            break;
        case kLimClose: OnClose(); break;
        case kLimAdd: AddRow(); break;
        case kLimDelete: DeleteRow(); break;
        case kLimExpand: Expand(); break;
        default:
            if (id >= kLimHeader0 && id < kLimHeader0 + 5) {
                // A header click offers values for the whole column. The Y expression has its own
                // menu, which works on one cell, so there the row last used is taken.
                if (id - kLimHeader0 != kColYExpression) ValueMenu(id - kLimHeader0, true, 0);
                else if (RowCount() > 0) ExpressionMenuAt(CellId(FocusedRow() - scroll_, kColYExpression));
            } else if (id >= kLimIcon0 && id < kLimIcon0 + 10 * maxRows_) {
                // Ten ids are reserved for each icon row: kLimIcon0 + 23 is icon 3 of visible row
                // 2.
                ClickIcon((id - kLimIcon0) / 10, (id - kLimIcon0) % 10);
            }
            break;
    }
}

void CAnalysisLimitsDlg::ClickIcon(int visibleRow, int icon) {
    const int row = scroll_ + visibleRow;
    if (row >= RowCount()) return;
    CurveRowRecord& r = setup_.rows[row];
    // One graph has one axis kind and one chart type: the rows of its group follow.
    auto toGroup = [&](auto&& apply) {
        // Rows without a plot group share no graph, so the change stays with the clicked row.
        if (r.plotGroup == 0 || r.plotGroup == ' ') return;
        for (auto& other : setup_.rows)
            if (&other != &r && other.plotGroup == r.plotGroup) apply(other);
    };
    switch (icon) {
        case kIconLinearX:
        case kIconLinearY: {
            const int bit = icon == kIconLinearX ? CO_LINEARX : CO_LINEARY;
            r.options ^= bit;
            const int value = r.options & bit;
            // The other rows take over the clicked row's new state. Toggling each of them would
            // keep rows that disagreed apart.
            toGroup([&](CurveRowRecord& o) { o.options = (o.options & ~bit) | value; });
            break;
        }
        case kIconColour: {
            platform::Menu menu;
            for (int i = 0; i < kColourSlotCount && i < 64; ++i) {
                // The menu id carries the slot number, and every eighth entry starts a new column
                // of swatches.
                menu.Append(kColourMenuFirst + i, "", i % 8 == 0 && i > 0 ? platform::kMenuBreak : 0);
                auto swatch = std::make_shared<platform::Image>(16, 16, ColourSlotTable[i].colour);
                menu.SetItemPicture(kColourMenuFirst + i, swatch);
            }
            const platform::Rect at = ItemRect(IconId(visibleRow, icon));
            EnableMenuChoices(menu);
            const int chosen = TrackPopupMenu(menu, ClientToScreen(platform::Point{at.left, at.bottom}));
            if (chosen < kColourMenuFirst || chosen >= kColourMenuFirst + 64) return;
            r.textColour = r.lineColour = chosen - kColourMenuFirst;
            break;
        }
        case kIconOutput: r.options ^= CO_OUTPUT; break;
        case kIconChart: return;  // polar and Smith panes are not drawn yet
        default: return;
    }
    ReportChange();
    RefreshCurveGrid();
}

// Collects the choices in texts, where an entry's index plus kValueMenuFirst is its menu id;
// entries must therefore be added to the list and the menu in step. The chosen text goes into
// every row for wholeColumn, otherwise into cellId alone.
void CAnalysisLimitsDlg::ValueMenu(int column, bool wholeColumn, int cellId) {
    std::vector<std::string> texts;
    if (column == kColPlotGroup) {
        texts.push_back("None");
        for (char c = '1'; c <= '9'; ++c) texts.emplace_back(1, c);
    } else if (column == kColXRange || column == kColYRange) {
        texts.push_back("Auto");
        if (column == kColXRange && kind_ == kCurvesTransient) texts.push_back("TMAX,TMIN");
        if (column == kColXRange && kind_ == kCurvesAc) texts.push_back("FMAX,FMIN");
    } else if (column == kColXExpression && kind_ == kCurvesDc) {
        texts.push_back("DCINPUT1");
    }
    if (column != kColPlotGroup) {
        // Every text the column already holds, once.
        for (const auto& row : setup_.rows) {
            const std::string text = CurveCellText(row, column);
            if (text.empty()) continue;
            // Compared without regard to case, so a stored "AUTO" does not appear beside "Auto".
            const bool known = std::any_of(texts.begin(), texts.end(),
                                           [&](const std::string& t) { return UpperCased(t) == UpperCased(text); });
            if (!known) texts.push_back(text);
        }
    }
    platform::Menu menu;
    for (std::size_t i = 0; i < texts.size(); ++i) menu.Append(kValueMenuFirst + static_cast<int>(i), texts[i]);
    // X expressions may also be stored curves: CurveX and CurveY calls by file.
    const std::vector<CurveFileMenu> curveFiles = column == kColXExpression ? FindCurveFileMenus() : std::vector<CurveFileMenu>{};
    if (!curveFiles.empty()) {
        platform::Menu& curve = menu.AppendPopup("Curve");
        for (const char* function : {"CurveX", "CurveY"}) {
            platform::Menu& calls = curve.AppendPopup(function);
            for (std::size_t f = 0; f < curveFiles.size(); ++f) {
                platform::Menu& file = calls.AppendPopup(curveFiles[f].file, f > 0 && f % 9 == 0 ? platform::kMenuBreak : 0);
                for (const std::string& label : curveFiles[f].labels) {
                    // Builds the complete call: file "a.crv" with label "V(1)" gives
                    // CurveX("a.crv","V(1)"). The entry just added is the last one, which gives
                    // the menu id below.
                    texts.push_back(std::string(function) + "(\"" + curveFiles[f].file + "\",\"" + label + "\")");
                    file.Append(kValueMenuFirst + static_cast<int>(texts.size()) - 1, texts.back());
                }
            }
        }
    }
    if (texts.empty()) return;
    EnableMenuChoices(menu);
    const int chosen = TrackPopupMenu(menu, platform::Window::CursorPos()) - kValueMenuFirst;
    if (chosen < 0 || chosen >= static_cast<int>(texts.size())) return;
    // Entry 0 of the plot group is the word "None", which is stored as an empty text.
    const std::string text = column == kColPlotGroup && chosen == 0 ? std::string() : texts[chosen];
    if (wholeColumn) {
        for (auto& row : setup_.rows) StoreCurveCell(row, column, text);
        RefreshCurveGrid();
        ReportChange();
    } else {
        SetItemText(cellId, text);
        StoreCell(cellId);
    }
}

// lastCell_ is set here directly, because FocusedRow and Expand go by it when they pick the row
// and column.
void CAnalysisLimitsDlg::OnControlRightClick(int id) {
    if (IsCell(id)) {
        lastCell_ = id;
        if (CellColumn(id) == kColYExpression) ExpressionMenuAt(id);
        else ValueMenu(CellColumn(id), false, id);
        return;
    }
    CDialog2::OnControlRightClick(id);
}

// Built anew for each menu, so the curve files are looked up at the time it opens.
ExpressionMenuSource CAnalysisLimitsDlg::MenuSource() const {
    ExpressionMenuSource source;
    source.kind = kind_;
    source.nodes = host_.nodes;
    source.parts = host_.expressionParts;
    source.symbols = host_.symbols;
    source.curveFiles = FindCurveFileMenus();
    return source;
}

void CAnalysisLimitsDlg::ExpressionMenuAt(int cellId) {
    if (!IsCell(cellId)) return;
    lastCell_ = cellId;
    ExpressionMenu expression;
    platform::Menu menu;
    expression.Build(menu, MenuSource(), true);
    EnableMenuChoices(menu);
    const int chosen = TrackPopupMenu(menu, platform::Window::CursorPos());
    const int row = scroll_ + CellRow(cellId);
    const std::string x = row < RowCount() ? CurveCellText(setup_.rows[row], kColXExpression) : std::string();
    const ExpressionMenu::Choice choice = expression.Choose(chosen, ItemText(cellId), x, this);
    // Choose only reports what to do. The two text actions fall through to StoreCell, while the
    // other two leave, Expand because it does its own storing.
    switch (choice.action) {
    case ExpressionMenu::Action::Expand: Expand(); return;
    case ExpressionMenu::Action::ReplaceSelection: ReplaceEditSel(cellId, choice.text); break;
    case ExpressionMenu::Action::SetText: SetItemText(cellId, choice.text); break;
    case ExpressionMenu::Action::None: return;
    }
    StoreCell(cellId);
}

// Inserts a curve below the row last used, as a copy of that row, or a default curve into an empty
// list. Only the numeric output and axis options are taken over; the style comes from the new
// position.
void CAnalysisLimitsDlg::AddRow() {
    const int focused = FocusedItem();
    if (IsCell(focused)) StoreCell(focused);
    const int at = RowCount() == 0 ? 0 : FocusedRow() + 1;
    CurveRowRecord row = at > 0 ? setup_.rows[at - 1] : NewPlottedCurveRow(kind_, 0);
    row.options &= CO_OUTPUT | CO_LINEARX | CO_LINEARY;
    ApplyCurveStyle(row, DefaultCurveStyle(at));
    // The copy still carries the alias of the row it came from, so it gets a free one before it is
    // inserted.
    row.alias = NextFreeAliasId(setup_.rows);
    if (row.xRange.empty()) row.xRange = "Auto";
    if (row.yRange.empty()) row.yRange = "Auto";
    setup_.rows.insert(setup_.rows.begin() + at, row);
    const int column = lastCell_ ? CellColumn(lastCell_) : kColXExpression;
    ReportChange();
    RefreshCurveGrid();
    FocusCell(at, column, true);
}

void CAnalysisLimitsDlg::DeleteRow() {
    // The last remaining curve cannot be deleted.
    if (RowCount() <= 1) return;
    const int row = FocusedRow();
    const int column = lastCell_ ? CellColumn(lastCell_) : kColXExpression;
    setup_.rows.erase(setup_.rows.begin() + row);
    if (host_.curveRowDeleted) host_.curveRowDeleted(row);
    // The remembered cell now stands for a different row, so it is forgotten; FocusCell sets it
    // again below. The column was read beforehand.
    lastCell_ = 0;
    ReportChange();
    RefreshCurveGrid();
    FocusCell(std::min(row, RowCount() - 1), column, true);
}

void CAnalysisLimitsDlg::Expand() {
    // A selected column has priority over the last cell, and the new text then goes into all rows.
    // With neither there is nothing to expand.
    const int column = selectedColumn_ >= 0 ? selectedColumn_ : (lastCell_ ? CellColumn(lastCell_) : -1);
    if (column < 0) return;
    if (lastCell_ && IsCell(lastCell_)) StoreCell(lastCell_);
    const int row = FocusedRow();
    if (row >= RowCount()) return;
    CExpandTextDlg expand(ItemText(kLimHeader0 + column), CurveCellText(setup_.rows[row], column), this);
    // The expand dialog receives only the address, so this object has to live until DoModal
    // returns.
    const ExpressionMenuSource source = MenuSource();
    if (column == kColYExpression) {
        expand.expressionSource = &source;
        expand.x = CurveCellText(setup_.rows[row], kColXExpression);
    }
    if (expand.DoModal() != 1) return;
    if (selectedColumn_ >= 0) {
        for (auto& r : setup_.rows) StoreCurveCell(r, column, expand.text);
    } else {
        StoreCurveCell(setup_.rows[row], column, expand.text);
    }
    ReportChange();
    RefreshCurveGrid();
}

void CAnalysisLimitsDlg::OnControlHover(int id) {
    std::string prompt;
    if (IsLimitField(id)) prompt = FieldPrompt(kind_, id - kLimField0);
    else if (IsCell(id)) prompt = kColumnPrompts[CellColumn(id)];
    else if (id >= kLimHeader0 && id < kLimHeader0 + 5) prompt = kColumnPrompts[id - kLimHeader0];
    else if (id >= kLimIcon0 && id < kLimIcon0 + 10 * maxRows_) prompt = kIconPrompts[(id - kLimIcon0) % 10];
    SetItemText(kLimHelpLine, prompt);
}

void CAnalysisLimitsDlg::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    const int id = item.controlId;
    if (id < kLimIcon0 || id >= kLimIcon0 + 10 * maxRows_) return;
    const int row = scroll_ + (id - kLimIcon0) / 10;
    const int icon = (id - kLimIcon0) % 10;
    platform::Rect r = item.rect;
    // The background is painted before the row is checked, so an icon without a curve is blanked
    // instead of keeping its old picture.
    dc.FillRect(r, platform::Brush::Solid(platform::Rgb(240, 240, 240)));
    if (row >= RowCount()) return;
    const CurveRowRecord& c = setup_.rows[row];
    platform::Rect inner{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    if (icon == kIconColour) {
        // A stored colour outside the table is drawn with the nearest slot instead of being read
        // past the table's end.
        const int slot = std::clamp(c.lineColour, 0, kColourSlotCount - 1);
        dc.FillRect(inner, platform::Brush::Solid(ColourSlotTable[slot].colour));
        dc.FrameRect(inner, platform::Brush::Solid(platform::Rgb(0, 0, 0)));
        return;
    }
    // The left half of the icon shows "off", the right half "on".
    bool on = false;
    std::string glyph;
    switch (icon) {
        case kIconLinearX: on = c.options & CO_LINEARX; glyph = on ? "X" : "x"; break;
        case kIconLinearY: on = c.options & CO_LINEARY; glyph = on ? "Y" : "y"; break;
        case kIconOutput: on = c.options & CO_OUTPUT; glyph = "#"; break;
        case kIconChart: on = c.chartType != 0; glyph = c.chartType == 1 ? "P" : c.chartType == 2 ? "S" : "R"; break;
        default: return;
    }
    if (on) dc.FillRect(inner, platform::Brush::Solid(platform::Rgb(255, 255, 160)));
    dc.SetTextColor(on ? platform::Rgb(0, 0, 160) : platform::Rgb(128, 128, 128));
    // Without an opaque text background the highlight filled in above stays visible behind the
    // letter.
    dc.SetBkOpaque(false);
    dc.DrawText(glyph, r, platform::kDtCenter | platform::kDtVCenter | platform::kDtSingleLine);
}

// Returns the open dialog, or null when none is opened. A dialog that is already open is only
// brought forward, and the setup, kind and host of this call are then not used.
CAnalysisLimitsDlg* ShowAnalysisLimits(AnalysisSetup& setup, int kind, LimitsDialogHost host, bool force) {
    if (AnalysisLimitsDialog) {
        AnalysisLimitsDialog->Show(true);
        AnalysisLimitsDialog->SetFocus();
        return AnalysisLimitsDialog;
    }
    ClosedDialog.reset();
    // Default curves are filled in even if no dialog follows, so a batch run has them too. This
    // reads host, which is moved from further down, and the result decides whether probe mode has
    // to ask.
    const bool defaults = SetDefaultCurves(kind, setup, host.nodes, host.outputNode);
    if (defaults && host.documentChanged) host.documentChanged();
    // Probe mode asks nothing of a circuit whose limits are complete.
    if (Shell.batchMode || (Shell.activeViewProbeMode && !defaults && !force)) return nullptr;
    auto made = std::make_unique<CAnalysisLimitsDlg>(setup, kind, std::move(host));
    // The global pointers are set only after creation has succeeded; on failure made deletes the
    // dialog and no pointer to it remains.
    if (!made->CreateModeless(nullptr)) return nullptr;
    OpenDialog = std::move(made);
    CAnalysisLimitsDlg* dialog = OpenDialog.get();
    AnalysisLimitsDialog = dialog;
    CurrentModelessDialog = dialog;
    dialog->Show(true);
    return dialog;
}

void CloseAnalysisLimits() {
    if (AnalysisLimitsDialog) AnalysisLimitsDialog->OnClose();
}

void ConnectAnalysisLimits(CG2DFrame& frame, std::function<AnalysisSetup&(int kind)> setupOf,
                           std::function<LimitsDialogHost()> hostOf) {
    // Setup and host are asked for at each opening, so the dialog works with what is current then.
    // The final true forces it open in probe mode even when the limits are complete.
    frame.openLimits = [setupOf = std::move(setupOf), hostOf = std::move(hostOf)](int kind) {
        ShowAnalysisLimits(setupOf(kind), kind, hostOf ? hostOf() : LimitsDialogHost{}, true);
    };
    frame.closeLimits = [] { CloseAnalysisLimits(); };
}

namespace {
// The hooks below capture nothing and reach the opener through this variable, so installing
// another opener replaces the one they use.
std::function<CAnalysisLimitsDlg*()> RunErrorOpener;
}

void InstallLimitsDialogRunHooks(std::function<CAnalysisLimitsDlg*()> opener) {
    RunErrorOpener = std::move(opener);
    RunView.open_limits_dialog = []() -> void* { return RunErrorOpener ? RunErrorOpener() : nullptr; };
    // The handle is cast back without a check, so it must be a pointer that open_limits_dialog
    // returned; null is ignored.
    RunView.focus_field = [](void* dialog, int kind, int index, int column) {
        if (dialog) static_cast<CAnalysisLimitsDlg*>(dialog)->FocusField(kind, index, column);
    };
}

}  // namespace ob7
