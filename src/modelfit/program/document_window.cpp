// The document window of the fitting program.

#include "modelfit/program/document_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/message_codes.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_numbers.h"
#include "modelfit/fit.h"
#include "modelfit/model_settings.h"
#include "platform/clipboard.h"
#include "platform/draw_context.h"
#include "platform/system_services.h"

namespace ob7::modelfit {
namespace {

using platform::ControlKind;
using platform::Notify;

// In the order of AddPartChoices, since KindName uses one index for both.
const char* const kPartKindNames[9] = {"DIODE", "NPN", "PNP", "NMOS", "PMOS", "NJFET", "PJFET", "OPAMP", "CORE"};

// Finds the row of AddPartChoices with the part's device type and polarity. Diodes and the types
// from kOpamp up match on the type alone, as their polarity has no meaning; without a match the
// name is empty.
std::string KindName(const ModelDataPart& part) {
    for (int k = 0; k < 9; ++k)
        if (AddPartChoices[k].deviceType == part.DeviceType &&
            (AddPartChoices[k].polarity == part.Polarity || part.DeviceType == kDiode ||
             part.DeviceType >= kOpamp))
            return kPartKindNames[k];
    return {};
}

// Every control exists from the start; the layout shows the ones needed.
platform::DialogTemplate DocumentTemplate() {
    platform::DialogTemplate t;
    t.id = 4;
    // Every control starts with the same dummy rectangle; Layout gives it its real place.
    auto add = [&t](ControlKind kind, int id, const std::string& text = {}, int style = 0) {
        t.controls.push_back({kind, id, text, {0, 0, 10, 10}, style});
    };
    add(ControlKind::Static, kPartNumberText, "Part 1");
    add(ControlKind::Static, kPartKindText);
    for (int k = 0; k < 4; ++k) {
        // The labels T1 to T4 take the ids -1 to -4, by which Layout moves them again.
        add(ControlKind::Static, -1 - k, "T" + std::to_string(k + 1));
        add(ControlKind::Edit, kFirstTextField + k, {}, k == 0 ? platform::kCtlGroup : 0);
    }
    add(ControlKind::ScrollBar, kDataScrollBar, {}, platform::kCtlVertical);
    for (int c = 0; c < 3; ++c) add(ControlKind::Static, kFirstColumnHeader + c);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < kDataLines; ++r)
            add(ControlKind::Edit, kFirstDataField + 10 * c + r, {}, r == 0 ? platform::kCtlGroup : 0);
    add(ControlKind::GroupBox, kParamsGroup, "Model Parameters");
    for (int i = 0; i < 8; ++i) add(ControlKind::Static, kFirstParamName + i);
    for (int i = 0; i < 8; ++i) add(ControlKind::Edit, kFirstParamField + i, {}, i == 0 ? platform::kCtlGroup : 0);
    add(ControlKind::GroupBox, kConditionsGroup, "Measurement Conditions");
    for (int i = 0; i < 2; ++i) add(ControlKind::Static, kFirstConditionName + i);
    for (int i = 0; i < 2; ++i)
        add(ControlKind::Edit, kFirstConditionField + i, {}, i == 0 ? platform::kCtlGroup : 0);
    for (int g = 0; g < GraphSlots; ++g) add(ControlKind::OwnerDrawStatic, kFirstGraphFrame + g);
    for (int g = 0; g < GraphSlots; ++g) add(ControlKind::OwnerDrawStatic, kFirstGraphTitle + g);
    return t;
}

// The current graph is kept per device type, so two diodes share one while a MOSFET has its own.
int GraphOf(const MdlDocument& doc) { return doc.CurrentGraph[doc.CurrentPart->DeviceType]; }
const GraphInfo& CurrentGraphInfo(const MdlDocument& doc) {
    return GraphTable(doc.CurrentPart->DeviceType, GraphOf(doc));
}
// A graph of kind k shows table columns 3 - k to 2; column c holds data column c + k - 3.
int DataColumnOf(const GraphInfo& g, int c) { return c >= 3 - g.GraphKind ? c + g.GraphKind - 3 : -1; }
std::vector<double>& Column(ModelDataPart& part, int graph, int d) {
    return d == 0 ? part.ColumnX[graph] : d == 1 ? part.ColumnY[graph] : part.ColumnZ[graph];
}

// Rows and columns of the pane grid by the number of shown graphs.
const int kGridRows[11] = {1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3};
const int kGridColumns[11] = {1, 1, 2, 2, 2, 3, 3, 4, 4, 3, 4};

// Panes fill the grid column by column. With five graphs there are 2 rows and 3 columns, so pane 3
// stands in column 1, row 1. The pixels left over by the integer divisions stay empty at the right
// and bottom.
platform::Rect GraphCell(const platform::Rect& area, int n, int k) {
    const int rows = kGridRows[n], columns = kGridColumns[n];
    const int w = area.Width() / columns, h = area.Height() / rows;
    const int x = area.left + (k / rows) * w, y = area.top + (k % rows) * h;
    return {x, y, x + w, y + h};
}

// The views of the open documents: a fit redraws the one that shows its document.
std::vector<DocumentView*> Views;

// The fit knows only the document, so its view is found by the document's address; a view without
// a window is passed over.
void RedrawForFit(MdlDocument& doc) {
    for (DocumentView* view : Views)
        if (view->IsCreated() && &view->Document() == &doc) view->RedrawAfterIteration();
}

// The fit drains the queue between iterations (the graphs repaint) and stops on Esc.
bool EscapePressed() { return platform::Services().PollKey() == platform::key::kEscape; }

// Both lists end at -1 or after MaxFitList entries, whichever comes first.
bool SharesFittedParameter(const GraphInfo& a, const GraphInfo& b) {
    for (int i = 0; i < MaxFitList && a.FitList[i] != -1; ++i)
        for (int j = 0; j < MaxFitList && b.FitList[j] != -1; ++j)
            if (a.FitList[i] == b.FitList[j]) return true;
    return false;
}

}  // namespace

// The factor between a stored value and the one shown or typed. The table lists the cases where an
// axis turns its sign; all others give 1. As the factor is 1 or -1, the same multiplication
// converts both ways.
int AxisSign(int deviceType, int polarity, int graph, int axis) {
    struct Row { int type, polarity, graph, x, y; };
    static const Row kSigns[] = {
        {kMosfet, kPType, 0, -1, 1}, {kMosfet, kPType, 1, -1, 1}, {kMosfet, kPType, 2, -1, -1},
        {kMosfet, kPType, 3, -1, -1}, {kJfet, kNType, 0, -1, 1}, {kJfet, kNType, 2, -1, 1},
        {kJfet, kNType, 3, -1, 1}, {kJfet, kPType, 0, 1, -1}, {kJfet, kPType, 1, -1, 1}};
    // Any polarity other than kNType counts as P type.
    const int p = polarity == kNType ? kNType : kPType;
    for (const Row& r : kSigns)
        if (r.type == deviceType && r.polarity == p && r.graph == graph) return axis == 0 ? r.x : r.y;
    return 1;
}

// Stores a shown value into the current graph, taking its sign to the stored form. The row counts
// from 0 within the data, not within the visible lines, and may lie past the end.
bool SetDataValue(MdlDocument& doc, int column, int row, double value) {
    ModelDataPart& part = *doc.CurrentPart;
    const int graph = GraphOf(doc);
    if (row < 0 || row >= MaxPointCount) return false;
    // For a P-channel MOSFET's graph 0 an X of -5 is stored as 5. The third column takes the X
    // axis's sign, as it does in ShownValue.
    const double stored = value * AxisSign(part.DeviceType, part.Polarity, graph, column == 1 ? 1 : 0);
    const int logAxes = LogAxes(part.DeviceType, graph);
    // A logarithmic axis has no place for zero or less. The test is made on the stored value,
    // after the sign, and its negated form refuses NaN too.
    if (!(stored > 0) && ((column == 0 && (logAxes & kLogX)) || (column == 1 && (logAxes & kLogY)))) return false;
    // A row past the end extends the data up to it: row 5 in a graph of 2 points makes the count
    // 6.
    if (row >= part.PointCount[graph]) {
        part.PointCount[graph] = row + 1;
        AllocateColumns(part);
    }
    bool changed = false;
    std::vector<double>& col = Column(part, graph, column);
    if (row < static_cast<int>(col.size()) && col[row] != stored) {
        col[row] = stored;
        changed = true;
    }
    // These MOSFET graphs hold one row of values.
    if (part.DeviceType == kMosfet && graph >= 4 && graph <= 6 && part.PointCount[graph] != 1) {
        part.PointCount[graph] = 1;
        AllocateColumns(part);
    }
    return changed;
}

DocumentView::DocumentView(MdlDocument& doc) : platform::Dialog(DocumentTemplate()), doc_(doc) {
    Views.push_back(this);
    // The hooks are shared by all views, and every view installs the same two functions;
    // RedrawForFit picks the right view out of Views.
    TheFitHooks.redraw = RedrawForFit;
    TheFitHooks.escapeDown = EscapePressed;
}

// Leaving the list keeps a later fit from calling a view that is gone.
DocumentView::~DocumentView() { std::erase(Views, this); }

// The text a field shows for data column d of a row, empty past the last point. CommitDataText
// compares against it to tell an edited field from an untouched one, so both must format alike.
std::string DocumentView::ShownValue(int d, int row) const {
    const ModelDataPart& part = *doc_.CurrentPart;
    const int graph = GraphOf(doc_);
    if (row >= part.PointCount[graph]) return {};
    const std::vector<double>& col = d == 0 ? part.ColumnX[graph] : d == 1 ? part.ColumnY[graph] : part.ColumnZ[graph];
    if (row >= static_cast<int>(col.size())) return {};
    double shown = col[row] * AxisSign(part.DeviceType, part.Polarity, graph, d == 1 ? 1 : 0);
    // A zero shows as "0", never "-0": a digit typed behind a "-0" would turn the value's sign.
    if (shown == 0) shown = 0;
    return FormatG(shown);
}

// Fills the headers and the visible lines from firstRow_ on. Columns stand at the right, so a
// graph with X and Y alone leaves the first table column empty.
void DocumentView::FillDataTable() {
    const GraphInfo& g = CurrentGraphInfo(doc_);
    for (int c = 0; c < 3; ++c) {
        const int d = DataColumnOf(g, c);
        SetItemText(kFirstColumnHeader + c, d >= 0 && g.labels[d] ? g.labels[d] : "");
        for (int r = 0; r < kDataLines; ++r)
            SetItemText(kFirstDataField + 10 * c + r, d >= 0 ? ShownValue(d, firstRow_ + r) : "");
    }
    // The range runs ten rows past the data, which leaves room to scroll to empty lines and type
    // new points there.
    SetRange(kDataScrollBar, 0, doc_.CurrentPart->PointCount[GraphOf(doc_)] + 10);
    SetPos(kDataScrollBar, firstRow_);
}

// Brings every field, the layout and the graphs up to the current part and graph. It overwrites
// what the fields hold, so text still being typed must be committed first.
void DocumentView::ShowPart() {
    if (!doc_.CurrentPart || !IsCreated()) return;
    ModelDataPart& part = *doc_.CurrentPart;
    const int graph = GraphOf(doc_);
    const GraphInfo& g = CurrentGraphInfo(doc_);
    int number = 1;
    for (const ModelDataPart& p : doc_.Parts) {
        if (&p == &part) break;
        ++number;
    }
    char label[24];
    std::snprintf(label, sizeof label, "Part  %-3d", number);
    SetItemText(kPartNumberText, label);
    SetItemText(kPartKindText, KindName(part));
    for (int k = 0; k < 4; ++k) SetItemText(kFirstTextField + k, part.Texts[k]);
    // The fitted parameters of the graph, at most eight fields.
    LoadFitVector(part, graph, true, doc_.FitVector);
    const ModelKindRow& kind = ModelKindTable(ModelKind(part));
    paramFieldCount_ = 0;
    // Stops at the eighth field, at the graph's FitCount or at the -1 that ends its list.
    // CommitField uses this count to refuse fields that stand for no parameter.
    while (paramFieldCount_ < 8 && paramFieldCount_ < g.FitCount && g.FitList[paramFieldCount_] != -1)
        ++paramFieldCount_;
    for (int i = 0; i < 8; ++i) {
        const bool used = i < paramFieldCount_;
        const int index = used ? g.FitList[i] : -1;
        SetItemText(kFirstParamName + i, used && index < kind.ParamCount ? kind.params[index].name : "");
        // The fit vector counts from 1, so field i shows entry i + 1.
        SetItemText(kFirstParamField + i, used ? FormatG(doc_.FitVector[i + 1]) : "");
    }
    const double conds[2] = {part.Cond1[graph], part.Cond2[graph]};
    for (int i = 0; i < 2; ++i) {
        SetItemText(kFirstConditionName + i, g.condLabels[i] ? g.condLabels[i] : "");
        SetItemText(kFirstConditionField + i, g.condLabels[i] ? FormatG(conds[i]) : "");
    }
    FillDataTable();
    const platform::Rect client = ClientRect();
    Layout(client.Width(), client.Height());
    // Step curves belong to the part and graph shown before. They are dropped here because
    // DrawGraphs carries them over into the new plots.
    for (GraphPlot& plot : plots_) plot.family.clear();
    DrawGraphs();
    // Drawing stores the fit vector back into the part, which takes tiny series
    // resistances as none: the fields show the values the part now holds.
    for (int i = 0; i < paramFieldCount_; ++i) SetItemText(kFirstParamField + i, FormatG(doc_.FitVector[i + 1]));
}

void DocumentView::SelectPart(ModelDataPart& part) {
    doc_.CurrentPart = &part;
    // Every part starts with automatic ranges.
    ScaleTexts[part.DeviceType][doc_.CurrentGraph[part.DeviceType]].manual = false;
    // The old scroll position could lie past the end of the new part's data.
    firstRow_ = 0;
    ShowPart();
}

int DocumentView::CountShownGraphs() const {
    if (!doc_.CurrentPart) return 0;
    int shown = 0;
    const int type = doc_.CurrentPart->DeviceType;
    // Only the graphs the device type has are counted, since ShowAllGraphs sets the flags of the
    // slots beyond them as well.
    for (int g = 0; g < GraphCount[type]; ++g) shown += doc_.GraphShown[type][g] ? 1 : 0;
    return shown;
}

void DocumentView::SelectGraph(int g) {
    if (!doc_.CurrentPart || g < 0 || g >= GraphCount[doc_.CurrentPart->DeviceType]) return;
    const int type = doc_.CurrentPart->DeviceType;
    int& current = doc_.CurrentGraph[type];
    // When the current graph is the only one shown, the new one takes its place. With several
    // shown, the flags stay and only the current graph changes.
    if (CountShownGraphs() == 1 && doc_.GraphShown[type][current]) {
        doc_.GraphShown[type][current] = false;
        doc_.GraphShown[type][g] = true;
    }
    current = g;
    firstRow_ = 0;
    ShowPart();
}

void DocumentView::ShowAllGraphs() {
    if (!doc_.CurrentPart) return;
    for (bool& shown : doc_.GraphShown[doc_.CurrentPart->DeviceType]) shown = true;
    oneGraphMode_ = false;
    ShowPart();
}

void DocumentView::ToggleOneGraphMode() {
    oneGraphMode_ = !oneGraphMode_;
    // Entering the mode hides all but the current graph. Leaving it touches no flags, so the
    // single graph stays until others are shown again.
    if (oneGraphMode_ && doc_.CurrentPart) {
        const int type = doc_.CurrentPart->DeviceType;
        for (int g = 0; g < GraphSlots; ++g) doc_.GraphShown[type][g] = g == doc_.CurrentGraph[type];
    }
    ShowPart();
}

void DocumentView::ToggleGraphShown(int g) {
    if (!doc_.CurrentPart || g < 0 || g >= GraphCount[doc_.CurrentPart->DeviceType]) return;
    const int type = doc_.CurrentPart->DeviceType;
    bool& shown = doc_.GraphShown[type][g];
    shown = !shown;
    // The table and the Run commands follow the current graph: it stays one that shows.
    int& current = doc_.CurrentGraph[type];
    const int was = current;
    if (shown) {
        // A graph just shown becomes current. When the current one is hidden, the first graph
        // still shown takes over, and with none left it stays current though hidden.
        current = g;
    } else if (current == g) {
        for (int k = 0; k < GraphCount[type]; ++k)
            if (doc_.GraphShown[type][k]) {
                current = k;
                break;
            }
    }
    if (current != was) firstRow_ = 0;
    ShowPart();
}

bool DocumentView::CanEditField(int command) const {
    // A point placed or moved with the mouse is undone before any typing, and needs no focused
    // field. The undo holds only while its part is the current one.
    if (command == 10300 && pointUndo_.part && pointUndo_.part == doc_.CurrentPart) return true;
    const int id = FocusedItem();
    if (!IsEditField(id)) return false;
    int start = 0, end = 0;
    EditSel(id, start, end);
    switch (command) {
        case 10300: return CanUndoEdit(id);
        case 10302: case 10304: return start != end;
        case 10303: return platform::clipboard::HasText();
        default: return true;  // Cut, Select All
    }
}

void DocumentView::EditField(int command) {
    if (command == 10300 && pointUndo_.part && pointUndo_.part == doc_.CurrentPart) return UndoPoint();
    const int id = FocusedItem();
    if (!IsEditField(id)) return;
    int start = 0, end = 0;
    EditSel(id, start, end);
    // The smaller end and the absolute length serve a selection whose start lies behind its end.
    const std::string selected = ItemText(id).substr(std::min(start, end), std::abs(end - start));
    switch (command) {
        case 10300: return UndoEdit(id);
        case 10301: platform::clipboard::SetText(selected); return ReplaceEditSel(id, "");
        case 10302: return platform::clipboard::SetText(selected);
        case 10303: return ReplaceEditSel(id, platform::clipboard::Text());
        case 10304: return ReplaceEditSel(id, "");
        case 10305:
            SetEditSel(id, 0, -1);
            return ScrollEditCaret(id);
    }
}

// The data row meant by the row delete command: that of the focused data field, else the one
// remembered in lastDataRow_, where -1 stands for none.
int DocumentView::LastDataRow() const {
    const int id = FocusedItem();
    if (id >= kFirstDataField && id < kFirstDataField + 30) return firstRow_ + (id - kFirstDataField) % 10;
    return lastDataRow_;
}

void DocumentView::DeleteLastDataRow() {
    const int row = LastDataRow();
    if (!doc_.CurrentPart || row < 0) return;
    const int graph = GraphOf(doc_);
    // A line past the last point has no row to delete; refilling the table then just clears what
    // was typed there.
    if (row < doc_.CurrentPart->PointCount[graph]) {
        DeleteDataRow(*doc_.CurrentPart, graph, row);
        doc_.Modified = doc_.NeedsRedraw = true;
    }
    FillDataTable();
}

// Places every control for a client area of W by H pixels: texts at the top left, graphs below
// them, and a right column with the data table, parameters and conditions from top to bottom. It
// also sets visibleRows_, on which the scrolling in ClickGraph depends.
void DocumentView::Layout(int W, int H) {
    if (!doc_.CurrentPart || !IsCreated()) return;
    // Four by eight dialog units are one average character, so the layout follows the dialog font.
    const platform::Rect unit = MapDialogRect({0, 0, 4, 8});
    // cw stands for the widest character: twice the average one.
    const int cw = 2 * std::max(unit.Width(), 1), lh = std::max(unit.Height(), 1), sbw = 16;
    // A text height of 16 gives fields 24 high, set 26 apart.
    const int line = lh + lh / 2, pitch = line + 2;
    const int type = doc_.CurrentPart->DeviceType;
    const GraphInfo& g = CurrentGraphInfo(doc_);

    MoveItem(kPartNumberText, {3, 3, 3 + 7 * cw, 23});
    MoveItem(kPartKindText, {20 * cw + 3, 3, 27 * cw + 3, 3 + line});
    int shown = 0;
    for (int s = 0; s < GraphCount[type]; ++s) shown += doc_.GraphShown[type][s] ? 1 : 0;
    // The right column needs 15 cw plus the scroll bar and a margin. With cw 14 and W 1000, x is
    // 656, and the column starts at 768 and is 232 wide. A window too narrow for this, or without
    // a shown graph, moves the column's start to the right edge, which leaves it no width.
    int x = W - 23 * cw - sbw - 6;
    const bool right = x >= 200 && shown > 0;
    if (!right) x = W - 8 * cw;
    const int xr = x + 8 * cw, wr = W - xr;
    // The texts T1..T4, cut to end left of the right column and of the window edge.
    for (int k = 0; k < 4; ++k) {
        const int y = (k + 1) * pitch + 3, left = 2 * cw + 7;
        MoveItem(-1 - k, {3, y, 3 + 2 * cw, y + line});
        const int width = std::min(25 * cw, std::min(right ? xr - 2 : W - 2, W - 2) - left);
        ShowItem(kFirstTextField + k, width > 0);
        if (width > 0) MoveItem(kFirstTextField + k, {left, y, left + width, y + line});
    }
    // The graph panes (not drawn yet: the first says so).
    const platform::Rect area{0, 4 * pitch + 3 + line + 1, x + 5 * cw, H};
    int k = 0;
    for (int s = 0; s < GraphSlots; ++s) {
        const bool on = s < GraphCount[type] && doc_.GraphShown[type][s] && shown > 0;
        ShowItem(kFirstGraphFrame + s, on);
        ShowItem(kFirstGraphTitle + s, on);
        if (!on) continue;
        // The frame takes the cell below the title; its labels stand inside its margins.
        const platform::Rect cell = GraphCell(area, std::min(shown, 10), k);
        const int strip = 2 * lh;
        MoveItem(kFirstGraphTitle + s, {cell.left, cell.top, cell.right, cell.top + strip});
        MoveItem(kFirstGraphFrame + s, {cell.left, cell.top + strip, cell.right, cell.bottom});
        ++k;
    }
    SetGraphTitles();
    // Measurement conditions at the bottom of the right column, model parameters above.
    int gm = H - 3 * pitch - 2;
    // The conditions show only if the nine-line parameter box still fits above them. With a pitch
    // of 26 that takes a height of 80 + 236 = 316; in a lower window the parameters move down to
    // the bottom edge.
    const bool conditions = right && gm - 9 * pitch - 2 >= 0;
    if (!conditions) gm = H;
    ShowItem(kConditionsGroup, conditions);
    MoveItem(kConditionsGroup, {xr, gm, xr + wr - 2, gm + 3 * pitch});
    const int half = (wr - 11) / 2;
    for (int i = 0; i < 2; ++i) {
        const int y = gm + line + 1 + i * pitch;
        MoveItem(kFirstConditionName + i, {xr + 5, y, xr + 5 + half, y + line});
        MoveItem(kFirstConditionField + i, {xr + wr - 5 - half, y, xr + wr - 5, y + line});
        ShowItem(kFirstConditionName + i, conditions);
        ShowItem(kFirstConditionField + i, conditions);
        // A condition without a label stays visible but cannot be typed into.
        EnableItem(kFirstConditionField + i, g.condLabels[i] != nullptr);
    }
    EnableItem(kConditionsGroup, g.condLabels[0] != nullptr);
    const int gp = std::max(0, gm - 9 * pitch - 2);
    ShowItem(kParamsGroup, right);
    MoveItem(kParamsGroup, {xr, gp, xr + wr - 2, gp + 9 * pitch});
    for (int i = 0; i < 8; ++i) {
        const int y = gp + line + 1 + i * pitch;
        MoveItem(kFirstParamName + i, {xr + 5, y, xr + 5 + half, y + line});
        MoveItem(kFirstParamField + i, {xr + wr - 5 - half, y, xr + wr - 5, y + line});
        ShowItem(kFirstParamName + i, right);
        ShowItem(kFirstParamField + i, right);
    }
    // The data table above them, right-aligned with its scroll bar.
    const int tableLeft = W - sbw - 2 - 15 * cw - 6;
    // One pitch goes to the headers, the rest to lines: a parameter box at 212 with a pitch of 26
    // leaves 186 / 26 = 7 lines, if kDataLines allows as many.
    visibleRows_ = std::clamp((gp - pitch) / pitch, 0, kDataLines);
    // The table gives way entirely where it would cover the text fields, whose rectangle was set
    // further up.
    if (!right || tableLeft < ItemRect(kFirstTextField).right) visibleRows_ = 0;
    const bool hasData = g.GraphKind >= kGraphSingle;
    ShowItem(kDataScrollBar, visibleRows_ > 0 && hasData);
    // At least one pixel high, since with no visible lines the height would come out negative.
    MoveItem(kDataScrollBar, {W - sbw - 2, pitch, W - 2, pitch + std::max(visibleRows_ * pitch - 2, 1)});
    for (int c = 0; c < 3; ++c) {
        const bool column = hasData && DataColumnOf(g, c) >= 0;
        const int cx = tableLeft + c * (5 * cw + 2);
        MoveItem(kFirstColumnHeader + c, {cx, 0, cx + 5 * cw, line});
        ShowItem(kFirstColumnHeader + c, column && visibleRows_ > 0);
        for (int r = 0; r < kDataLines; ++r) {
            MoveItem(kFirstDataField + 10 * c + r, {cx, (r + 1) * pitch, cx + 5 * cw, (r + 1) * pitch + line});
            ShowItem(kFirstDataField + 10 * c + r, column && r < visibleRows_);
        }
    }
}

// Takes one field's text into the part, choosing the target by the id's range. A field that stands
// for nothing in the current graph is emptied. Changes only set the modified and redraw flags;
// drawing is left to the caller.
void DocumentView::CommitField(int id) {
    if (!doc_.CurrentPart) return;
    ModelDataPart& part = *doc_.CurrentPart;
    const int graph = GraphOf(doc_);
    const GraphInfo& g = CurrentGraphInfo(doc_);
    if (id >= kFirstTextField && id < kFirstTextField + 4) {
        std::string text = ItemText(id).substr(0, kTextFieldMax);
        std::string& stored = part.Texts[id - kFirstTextField];
        if (text != stored) {
            stored = text;
            doc_.Modified = doc_.NeedsRedraw = true;
        }
    } else if (id >= kFirstConditionField && id < kFirstConditionField + 2) {
        const int i = id - kFirstConditionField;
        if (!g.condLabels[i]) return SetItemText(id, "");
        // Conditions are kept per graph, so the same field edits another value once the graph
        // changes.
        double& stored = i == 0 ? part.Cond1[graph] : part.Cond2[graph];
        // A field left as shown keeps the value's every digit, not the six it shows.
        if (ItemText(id) == FormatG(stored)) return;
        const double v = ParseNumberText(ItemText(id).c_str());
        if (v != stored) {
            stored = v;
            doc_.Modified = doc_.NeedsRedraw = true;
        }
        SetItemText(id, FormatG(stored));
    } else if (id >= kFirstParamField && id < kFirstParamField + 8) {
        const int i = id - kFirstParamField;
        if (i >= paramFieldCount_) return SetItemText(id, "");
        if (ItemText(id) == FormatG(doc_.FitVector[i + 1])) return;
        const double v = ParseNumberText(ItemText(id).c_str());
        if (v != doc_.FitVector[i + 1]) {
            doc_.FitVector[i + 1] = v;
            doc_.Modified = doc_.NeedsRedraw = true;
            // With false the vector is written back into the part, the opposite of the call in
            // ShowPart.
            LoadFitVector(part, graph, false, doc_.FitVector);
        }
        SetItemText(id, FormatG(doc_.FitVector[i + 1]));
    } else if (id >= kFirstDataField && id < kFirstDataField + 30) {
        const int c = (id - kFirstDataField) / 10, row = firstRow_ + (id - kFirstDataField) % 10;
        const int d = DataColumnOf(g, c);
        if (g.GraphKind < kGraphSingle || d < 0) return SetItemText(id, "");
        CommitDataText(d, row, ItemText(id));
        // Refilling shows the number as stored, and puts the old one back when a logarithmic axis
        // refused the new.
        FillDataTable();
    }
}

// Takes the text of one data cell into the current graph. True means that the whole row was
// removed; CommitFields then skips the line's other texts, which would otherwise be written into
// the row that moved up.
bool DocumentView::CommitDataText(int column, int row, const std::string& text) {
    // Unchanged text stores nothing, so a value keeps the digits beyond those shown. An untouched
    // empty line past the data matches too and adds no point.
    if (text == ShownValue(column, row)) return false;
    if (text.empty()) {
        // An empty field stores no number; a row whose every field was emptied goes.
        const int graph = GraphOf(doc_), line = row - firstRow_;
        if (row >= doc_.CurrentPart->PointCount[graph] || line < 0 || line >= kDataLines) return false;
        for (int c = 0; c < 3; ++c)
            if (DataColumnOf(CurrentGraphInfo(doc_), c) >= 0 && !ItemText(kFirstDataField + 10 * c + line).empty())
                return false;
        DeleteDataRow(*doc_.CurrentPart, graph, row);
        doc_.Modified = doc_.NeedsRedraw = true;
        return true;
    }
    if (SetDataValue(doc_, column, row, ParseNumberText(text.c_str()))) {
        doc_.Modified = doc_.NeedsRedraw = true;
        pointUndo_ = {};  // the typed change is the last one now
    }
    return false;
}

// Takes every field into the part, as needed before the fields are refilled for another graph or
// scroll position, or the window closes.
void DocumentView::CommitFields() {
    for (int k = 0; k < 4; ++k) CommitField(kFirstTextField + k);
    for (int i = 0; i < 2; ++i) CommitField(kFirstConditionField + i);
    for (int i = 0; i < 8; ++i) CommitField(kFirstParamField + i);
    // Every data line's text is read before any is stored, since storing refills them.
    if (!doc_.CurrentPart) return;
    const GraphInfo& g = CurrentGraphInfo(doc_);
    if (g.GraphKind < kGraphSingle) return;
    std::string texts[3][kDataLines];
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < kDataLines; ++r) texts[c][r] = ItemText(kFirstDataField + 10 * c + r);
    // From the last line up, so that a row taken out moves only rows already stored.
    for (int r = kDataLines - 1; r >= 0; --r)
        for (int c = 0; c < 3; ++c)
            if (DataColumnOf(g, c) >= 0 && CommitDataText(DataColumnOf(g, c), firstRow_ + r, texts[c][r])) break;
    FillDataTable();
    // Draws only when some field really changed something.
    if (doc_.NeedsRedraw) DrawGraphs();
}

void DocumentView::OnControlNotify(int id, Notify code) {
    const bool dataField = id >= kFirstDataField && id < kFirstDataField + 30;
    if (code == Notify::KillFocus) {
        if (dataField) lastDataRow_ = -1;
        // Leaving a field is what stores it; typing alone changes nothing in the part.
        CommitField(id);
        if (doc_.NeedsRedraw) DrawGraphs();
    } else if (code == Notify::SetFocus && dataField) {
        lastDataRow_ = firstRow_ + (id - kFirstDataField) % 10;
        SelectLoneZero(id);
    } else if (code == Notify::Changed && id == kDataScrollBar && doc_.CurrentPart) {
        const int row = std::max(0, Pos(kDataScrollBar));
        if (row != firstRow_) {
            // The fields must be committed under the old firstRow_, since a field's row is worked
            // out from it. Changing it first would store the typed values in the wrong rows.
            CommitFields();
            firstRow_ = row;
            FillDataTable();
        }
    }
}

// --- Graphs ----------------------------------------------------------------------------

void DocumentView::SetGraphTitles() {
    if (!doc_.CurrentPart) return;
    const int type = doc_.CurrentPart->DeviceType;
    for (int g = 0; g < GraphCount[type]; ++g) {
        // A computed plot brings its own title; until then the graph table's title stands in.
        SetItemText(kFirstGraphTitle + g, plots_[g].computed ? plots_[g].title : GraphTable(type, g).title);
        InvalidateItem(kFirstGraphTitle + g);
    }
}

// Computes the plots anew, all of them for -1 or just the one given, and asks for their frames to
// be painted. The painting itself happens later in OnDrawItem.
void DocumentView::DrawGraphs(int which) {
    if (!doc_.CurrentPart || !IsCreated()) return;
    const int type = doc_.CurrentPart->DeviceType;
    for (int g = 0; g < GraphSlots; ++g) {
        if (which != -1 && g != which) continue;
        const bool shown = g < GraphCount[type] && doc_.GraphShown[type][g];
        // The step curves are set aside and handed to the new plot, as PlotGraph's result replaces
        // the old plot whole. A hidden graph loses them.
        std::vector<StepCurve> family = std::move(plots_[g].family);
        plots_[g] = shown ? PlotGraph(doc_, g) : GraphPlot{};
        if (shown) plots_[g].family = std::move(family);
        InvalidateItem(kFirstGraphFrame + g);
    }
    if (plots_[GraphOf(doc_)].computed) doc_.PercentError = plots_[GraphOf(doc_)].percentError;
    doc_.NeedsRedraw = false;
    SetGraphTitles();
}

void DocumentView::RedrawAfterIteration() {
    if (!doc_.CurrentPart || !IsCreated()) return;
    const int type = doc_.CurrentPart->DeviceType, current = GraphOf(doc_);
    // With a single graph on view, the one being fitted must be it, so a run over all graphs shows
    // each in turn.
    if (CountShownGraphs() == 1) {
        if (doc_.GraphShown[type][current]) return DrawGraphs(current);
        // The graph being fitted takes the place of the one shown.
        for (bool& shown : doc_.GraphShown[type]) shown = false;
        doc_.GraphShown[type][current] = true;
        const platform::Rect client = ClientRect();
        Layout(client.Width(), client.Height());
        return DrawGraphs();
    }
    // Graphs that share a fitted parameter with the current one are drawn too, since their curves
    // depend on values the iteration just changed.
    for (int g = 0; g < GraphCount[type]; ++g)
        if (doc_.GraphShown[type][g] && (g == current || SharesFittedParameter(GraphTable(type, g), GraphTable(type, current))))
            DrawGraphs(g);
}

void DocumentView::AddStepCurve(const std::string& label) {
    if (!doc_.CurrentPart) return;
    GraphPlot& plot = plots_[GraphOf(doc_)];
    // Keeps a copy of the curve as it stands, so the graph must have been drawn with the stepped
    // value before this call.
    plot.family.push_back({plot.runs, label});
    InvalidateItem(kFirstGraphFrame + GraphOf(doc_));
}

void DocumentView::ClearStepCurves() {
    if (doc_.CurrentPart) plots_[GraphOf(doc_)].family.clear();
}

platform::Rect DocumentView::PlotRect(int g) const {
    const platform::Rect frame = ItemRect(kFirstGraphFrame + g);
    // Measured from the frame's own corner, as are the mouse points that ClickGraph and DragPoint
    // compare with it.
    return PlotArea({0, 0, frame.Width(), frame.Height()});
}

void DocumentView::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    // Frames and titles both arrive here and are told apart by their id ranges.
    const int g = item.controlId - kFirstGraphFrame;
    if (g >= 0 && g < GraphSlots) return DrawGraphPlot(dc, item.rect, plots_[g]);
    // A title strip: centred, the current graph's underlined.
    const int t = item.controlId - kFirstGraphTitle;
    if (t < 0 || t >= GraphSlots || !doc_.CurrentPart) return;
    platform::Font font;
    font.face = "Arial";
    font.height = -12;
    font.underline = t == GraphOf(doc_);
    dc.SetFont(font);
    dc.SetBkOpaque(false);
    platform::Rect r = item.rect;
    dc.DrawText(ItemText(item.controlId), r, platform::kDtCenter | platform::kDtVCenter | platform::kDtSingleLine | platform::kDtNoPrefix);
}

// Kept whole, not truncated: gate voltages such as 4.5 V are common curve labels.
double DocumentView::NearestPointZ(int g, platform::Point at) const {
    const ModelDataPart& part = *doc_.CurrentPart;
    const GraphPlot& plot = plots_[g];
    const platform::Rect area = PlotRect(g);
    // Without any plotted points the result is 0. Of two points equally near, the earlier wins.
    double best = 1e6, z = 0;
    for (size_t i = 0; i < plot.points.size() && i < part.ColumnZ[g].size(); ++i) {
        const double dx = ValueToPixel(plot, area, plot.points[i].x, 0) - at.x;
        const double dy = ValueToPixel(plot, area, plot.points[i].y, 1) - at.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < best) best = d, z = part.ColumnZ[g][i];
    }
    // Returned with the shown sign, because SetDataValue applies the same factor again and so
    // stores the neighbour's value unchanged.
    return z * AxisSign(part.DeviceType, part.Polarity, g, 0);
}

// Picks up the point under the mouse, or adds one when addPoint is set, and makes g the current
// graph in either case.
void DocumentView::ClickGraph(int g, platform::Point at, bool addPoint) {
    ModelDataPart& part = *doc_.CurrentPart;
    const int type = part.DeviceType;
    const GraphPlot& plot = plots_[g];
    const platform::Rect area = PlotRect(g);
    int row = -1;
    // Points can be moved or added only inside the axes, and not in a MOSFET's graphs from 4 up.
    const bool editable = plot.hasAxes && !(type == kMosfet && g >= 4) && at.x >= area.left && at.x < area.right &&
                          at.y >= area.top && at.y < area.bottom;
    if (editable) {
        for (size_t i = 0; i < plot.points.size() && row < 0; ++i) {
            const int x = ValueToPixel(plot, area, plot.points[i].x, 0), y = ValueToPixel(plot, area, plot.points[i].y, 1);
            // The target is four pixels each way: a point at 100 is hit from 98 to 101. The first
            // match in row order wins.
            if (at.x >= x - 2 && at.x < x + 2 && at.y >= y - 2 && at.y < y + 2) row = static_cast<int>(i);
        }
    }
    // Set before any value is stored, since SetDataValue works on the current graph.
    doc_.CurrentGraph[type] = g;
    if (row >= 0) {
        // The point follows the mouse until the button comes up.
        dragGraph_ = g, dragRow_ = row;
        pointUndo_ = {&part, g, row, false, part.ColumnX[g][row], part.ColumnY[g][row]};
        doc_.Modified = true;
    } else if (addPoint && editable && GraphTable(type, g).GraphKind >= kGraphXY) {
        row = part.PointCount[g];
        // A new point in a graph with three columns takes the Z of its nearest neighbour and so
        // joins that point's curve.
        const double z = GraphTable(type, g).GraphKind == kGraphXYZ ? NearestPointZ(g, at) : 0;
        SetDataValue(doc_, 0, row, PixelToValue(plot, area, at.x, 0));
        SetDataValue(doc_, 1, row, PixelToValue(plot, area, at.y, 1));
        if (GraphTable(type, g).GraphKind == kGraphXYZ) SetDataValue(doc_, 2, row, z);
        pointUndo_ = {&part, g, row, true};
        doc_.Modified = true;
    }
    firstRow_ = 0;
    ShowPart();
    if (row < 0) return;
    if (row > firstRow_ + visibleRows_ - 2) firstRow_ = std::max(0, row - visibleRows_ + 2);
    FillDataTable();
    // Table column 2 is filled for every graph that has data columns, as these are aligned to the
    // right.
    if (row - firstRow_ < visibleRows_) FocusItem(kFirstDataField + 20 + row - firstRow_);
}

void DocumentView::UndoPoint() {
    ModelDataPart& part = *doc_.CurrentPart;
    // The record is copied and cleared first, so there is one step of undo and no redo.
    const PointUndo undo = pointUndo_;
    pointUndo_ = {};
    // The row may have been deleted since the point was placed.
    if (undo.row >= part.PointCount[undo.graph]) return;
    if (undo.added) {
        DeleteDataRow(part, undo.graph, undo.row);
    } else {
        // The record holds stored values, so they go back directly, without the sign change of
        // SetDataValue.
        part.ColumnX[undo.graph][undo.row] = undo.x;
        part.ColumnY[undo.graph][undo.row] = undo.y;
    }
    doc_.Modified = doc_.NeedsRedraw = true;
    ShowPart();
}

void DocumentView::DragPoint(platform::Point at) {
    GraphPlot& plot = plots_[dragGraph_];
    const platform::Rect area = PlotRect(dragGraph_);
    const double x = PixelToValue(plot, area, at.x, 0), y = PixelToValue(plot, area, at.y, 1);
    SetDataValue(doc_, 0, dragRow_, x);
    SetDataValue(doc_, 1, dragRow_, y);
    // Moves the drawn point without computing the curve again at each mouse move; ShowPart does
    // that when the button comes up.
    if (dragRow_ < static_cast<int>(plot.points.size())) plot.points[dragRow_] = {PlotUnits(plot, x, 0), PlotUnits(plot, y, 1)};
    FillDataTable();
    InvalidateItem(kFirstGraphFrame + dragGraph_);
}

// The fields of a row begun in another field show "0": that digit is selected, so that
// what the user types replaces it ("-2" typed behind it read as 0).
void DocumentView::SelectLoneZero(int id) {
    if (!doc_.CurrentPart || ItemText(id) != "0") return;
    const int row = firstRow_ + (id - kFirstDataField) % 10;
    // Only the last row is treated so; a zero further up is left as an ordinary value.
    if (row + 1 == doc_.CurrentPart->PointCount[GraphOf(doc_)]) SetEditSel(id, 0, 1);
}

void DocumentView::OnControlMouse(int id, const platform::MouseEvent& event) {
    if (!doc_.CurrentPart || doc_.CurrentPart->DeviceType == kOpamp) return;
    using platform::MouseAction;
    // A click into a field places the caret after the focus came: the selection follows it.
    if (id >= kFirstDataField && id < kFirstDataField + 30 && event.action == MouseAction::LeftUp && dragRow_ < 0)
        return SelectLoneZero(id);
    // During a drag the events are taken whatever control they name, so the point follows a mouse
    // that has left its frame.
    if (dragRow_ >= 0 && (event.action == MouseAction::Move || event.action == MouseAction::LeftUp)) {
        const platform::Point at = event.point;
        DragPoint(at);
        if (event.action == MouseAction::LeftUp) {
            const int row = dragRow_;
            // The drag ends before ShowPart, so the clicks that follow are ordinary again.
            dragGraph_ = dragRow_ = -1;
            ShowPart();
            if (row >= firstRow_ && row - firstRow_ < visibleRows_) FocusItem(kFirstDataField + 20 + row - firstRow_);
        }
        return;
    }
    const bool graph = (id >= kFirstGraphTitle && id < kFirstGraphTitle + GraphSlots) ||
                       (id >= kFirstGraphFrame && id < kFirstGraphFrame + GraphSlots);
    if (event.action != MouseAction::LeftDown || !graph) return;
    // The graphs take no focus: a field being typed commits before the click refills it.
    CommitFields();
    if (id >= kFirstGraphTitle && id < kFirstGraphTitle + GraphSlots) {
        // A click on the current graph's title does nothing more.
        if (id - kFirstGraphTitle != GraphOf(doc_)) SelectGraph(id - kFirstGraphTitle);
    } else if (id >= kFirstGraphFrame && id < kFirstGraphFrame + GraphSlots) {
        ClickGraph(id - kFirstGraphFrame, event.point, (event.flags & platform::kMouseCtrl) != 0);
    }
}

DocumentWindow::DocumentWindow() : view_(doc_) {
    // Each device type starts with graph 0 as the only one switched on here.
    for (auto& type : doc_.GraphShown) type[0] = true;
}

DocumentWindow::~DocumentWindow() {
    // The view is a child of this window, so it is taken down first.
    view_.Destroy();
    Destroy();
}

bool DocumentWindow::Create(platform::FrameWindow& frame, const std::string& path) {
    doc_.Title = path;
    // The frame's child window must exist before the view, which is created inside it and takes
    // its client area.
    if (!CreateChild(frame, path)) return false;
    if (!view_.CreateAsChild(*this, ClientRect())) return false;
    SetView(&view_);
    ShowAs(platform::ShowState::Maximized);
    return true;
}

void DocumentWindow::Retitle() { SetText(doc_.Title); }

void DocumentWindow::OnClose() {
    // A field still being typed is stored first, or its change would escape the question about
    // saving.
    view_.CommitFields();
    LastOpenFile = doc_.Title;
    // Cancel leaves the window and its document open.
    if (SaveIfModified(doc_, doc_.Title) == kButtonCancel) return;
    view_.Destroy();
    Destroy();
}

}  // namespace ob7::modelfit
