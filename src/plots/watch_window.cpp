/*
 * Lists the watch expressions of the current analysis beside their values and edits them in place,
 * and edits breakpoint conditions in a modal dialog. Both work on the WatchSettings that
 * WatchWindowHost supplies, in the slot CurrentAnalysis picks. The list control hands its events
 * to CWatchDraw, which changes the stored vector first and then rewrites rows from it, so the
 * vector and not the list holds the truth. The Breakpoints dialog instead edits its own copies and
 * stores them on OK. One holder owns the frame, and a posted call frees it after its window is
 * destroyed.
 */
#include "plots/watch_window.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/draw_context.h"
#include "platform/frame.h"
#include "platform/input.h"
#include "ui/framework/colour_controls.h"

namespace ob7 {

// Its callbacks may be unset; the helpers below test them before calling, so the window also works
// with an empty host.
WatchHost WatchWindowHost;

namespace {

using platform::ControlKind;
using platform::Notify;
using platform::Rect;

// Owns the one watch frame. Between the window's destruction and the posted reset it still holds a
// frame without a window, so callers go through WatchWindow, which checks for that.
std::unique_ptr<CWatchFrame>& TheWatchWindow() {
    static std::unique_ptr<CWatchFrame> window;
    return window;
}

// Null both when the host gave no callback and when the callback has no circuit to offer; callers
// must test it.
WatchSettings* Settings() { return WatchWindowHost.settings ? WatchWindowHost.settings() : nullptr; }
// The result indexes the per-analysis lists, so a kind outside 0 to 2, such as -1 or 3, falls back
// to 0 rather than running past them.
int CurrentAnalysis() {
    const int kind = WatchWindowHost.analysis ? WatchWindowHost.analysis() : 0;
    return kind >= 0 && kind < 3 ? kind : 0;
}
void MarkModified() {
    if (WatchWindowHost.modified) WatchWindowHost.modified();
}
// Without an evaluator the Value column reads "error".
std::string Evaluate(const std::string& expression) {
    return WatchWindowHost.evaluate ? WatchWindowHost.evaluate(expression) : "error";
}

// Strips spaces and tabs at both ends: " V(1) " has its first other character at 1 and its last at
// 4, so four characters remain. A text of blanks gives an empty string, which LabelEdited treats
// as no expression.
std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

platform::DialogTemplate WatchListTemplate() {
    return platform::DialogTemplate{0, "", {160, 80}, {{ControlKind::ReportList, CWatchList::kList, "", Rect{0, 0, 160, 80}}}};
}

}  // namespace

// ---- the list --------------------------------------------------------------------------

CWatchList::CWatchList(CWatchDraw& owner) : platform::Dialog(WatchListTemplate()), owner_(owner) {}

void CWatchList::OnControlNotify(int id, Notify code) {
    if (id != kList) return;
    if (code == Notify::ItemEdited) {
        // The editor is still committing: the rows are rebuilt once it has done.
        const int row = CurSel(kList);
        // Row and text are taken now, because the selection and the cells may have changed by the
        // time the posted call runs.
        const std::string text = CellText(kList, row, 0);
        if (platform::Application* app = platform::Application::Instance())
            app->Post([&owner = owner_, row, text] {
                // The window may have been closed or replaced before this runs, so the captured
                // owner is used only while it is still the view of the open window.
                if (WatchWindow() && &WatchWindow()->view == &owner) owner.LabelEdited(row, text);
            });
    } else if (code == Notify::DoubleClick) {
        const int row = CurSel(kList);
        // A double click inside a cell that is already being edited must not start the edit again.
        if (row >= 0 && !IsEditingCell(kList)) EditCell(kList, row, 0);
    }
}

bool CWatchList::OnControlKey(int id, const platform::KeyEvent& event) {
    return id == kList && owner_.ListKey(event);
}

void CWatchList::OnHeaderClick(int id, int column) {
    if (id == kList && column == 0) owner_.SortExpressions();
}

// The divider after the first column is the one that counts; the second column takes what is left.
void CWatchList::OnColumnResized(int id, int column, int width) {
    if (id == kList && column == 0) owner_.ColumnDragged(width);
}

// ---- the drawing window ----------------------------------------------------------------

CWatchDraw::CWatchDraw() { drawType = kDrawWatch; }
CWatchDraw::~CWatchDraw() = default;

// Points into the settings themselves, so a change made through it changes the circuit's list at
// once and needs MarkModified.
std::vector<std::string>* CWatchDraw::Expressions() const {
    WatchSettings* s = Settings();
    return s ? &s->expressions[CurrentAnalysis()] : nullptr;
}

void CWatchDraw::OnCreate() {
    list.CreateAsChild(*this, ClientRect());
    list.InsertColumn(CWatchList::kList, 0, "Expr", 100);
    list.InsertColumn(CWatchList::kList, 1, "Value", 60);
    UpdateValues(-1);
    // Row 0 exists even with no expressions, since UpdateValues adds the empty last row.
    list.SetCurSel(CWatchList::kList, 0);
}

void CWatchDraw::OnSize(int width, int height) {
    // A size can arrive before OnCreate has made the list.
    if (!list.IsCreated()) return;
    platform::Window* main = platform::Application::Instance() ? platform::Application::Instance()->MainWindow() : nullptr;
    // While the main window is minimized the list keeps its layout instead of being fitted to that
    // size.
    if (auto* frame = dynamic_cast<platform::FrameWindow*>(main); frame && frame->State() == platform::ShowState::Minimized)
        return;
    list.Move(Rect{0, 0, width, height});
    list.MoveItem(CWatchList::kList, Rect{0, 0, width, height});
    SizeColumns();
}

void CWatchDraw::OnSetFocus() {
    if (list.IsCreated()) list.FocusItem(CWatchList::kList);
}

void CWatchDraw::SizeColumns() {
    const WatchSettings* s = Settings();
    const int percent = s ? s->exprPercent[CurrentAnalysis()] : 80;
    const int width = list.ListViewportWidth(CWatchList::kList);
    if (width <= 0) return;
    // The added half percent makes up for the truncation in ColumnDragged. With 80 percent of a
    // width of 200 this gives 161, and a column dragged to 161 is stored as 80 again.
    const int expr = static_cast<int>((percent + 0.5) * width * 0.01);
    list.SetColumnWidth(CWatchList::kList, 0, expr);
    list.SetColumnWidth(CWatchList::kList, 1, width - expr);
}

void CWatchDraw::UpdateValues(int start) {
    if (!list.IsCreated()) return;
    const int id = CWatchList::kList;
    std::vector<std::string> none;
    const std::vector<std::string>& exprs = Expressions() ? *Expressions() : none;
    const int count = static_cast<int>(exprs.size());
    // This mode rewrites cells and leaves the number of rows and the selection alone, so it does
    // not fit after an expression was added or removed.
    if (start >= 0) {
        for (int i = start; i < count && i < list.RowCount(id); ++i) {
            list.SetCellText(id, i, 0, exprs[i]);
            list.SetCellText(id, i, 1, Evaluate(exprs[i]));
        }
        return;
    }
    // Read before ResetContent empties the list, to be put back at the end.
    const int selected = list.CurSel(id);
    list.ResetContent(id);
    // Runs one past the last expression: three expressions give rows 0 to 3, and row 3 is the
    // blank one for a new entry.
    for (int i = 0; i <= count; ++i) {
        list.InsertRow(id, i, i < count ? exprs[i] : std::string());
        list.SetCellText(id, i, 1, i < count ? Evaluate(exprs[i]) : std::string());
        // Just the expression can be typed in, which is why the edit handlers read column 0.
        list.SetCellEditable(id, i, 1, false);
    }
    // No selection (-1) becomes row 0, and a row beyond a shortened list becomes the blank last
    // row.
    list.SetCurSel(id, std::clamp(selected, 0, count));
}

// Stores an edit committed in the list. Text on the blank row is appended, text on an existing row
// replaces its expression, and an emptied row deletes it.
void CWatchDraw::LabelEdited(int row, const std::string& edited) {
    std::vector<std::string>* exprs = Expressions();
    if (!exprs || row < 0) return;
    const std::string text = TrimBlanks(edited);
    const int count = static_cast<int>(exprs->size());
    if (row >= count) {
        if (text.empty()) return;
        exprs->push_back(text);
        UpdateValues(-1);
    } else if (!text.empty()) {
        (*exprs)[row] = text;
        UpdateValues(row);
    } else {
        // DeleteExpression marks the circuit modified and picks the selection itself, so the steps
        // below are skipped.
        DeleteExpression(row);
        return;
    }
    MarkModified();
    // Moves on to the next row, ready for more typing. Editing row 1 of three goes to row 2;
    // adding a fourth on row 3 goes to row 4, the new blank row.
    list.SetCurSel(CWatchList::kList, std::min(row + 1, static_cast<int>(exprs->size())));
}

// Returns true when the key is used up here. Delete and Enter are used up even on the blank row,
// where they change nothing.
bool CWatchDraw::ListKey(const platform::KeyEvent& event) {
    std::vector<std::string>* exprs = Expressions();
    const int id = CWatchList::kList;
    const int row = list.CurSel(id);
    const int count = exprs ? static_cast<int>(exprs->size()) : 0;
    if (event.key == platform::key::kDelete) {
        if (row >= 0 && row < count) DeleteExpression(row);
        return true;
    }
    if (event.key == platform::key::kReturn) {
        // The row below exists because the blank row follows the last expression.
        if (row >= 0 && row < count) list.SetCurSel(id, row + 1);
        return true;
    }
    // A key that types a character starts the edit of the row with that character.
    const bool typing = event.key >= '0' && event.key <= 'Z' && !(event.modifiers & (platform::kCtrlDown | platform::kAltDown));
    if (typing && exprs && row >= 0) {
        // The key code itself becomes the first character of the cell; the finished text comes
        // back later through LabelEdited.
        list.EditCell(id, row, 0, std::string(1, static_cast<char>(event.key)));
        MarkModified();
        return true;
    }
    return false;
}

void CWatchDraw::SortExpressions() {
    std::vector<std::string>* exprs = Expressions();
    if (!exprs) return;
    // Compares character by character ignoring case, so V(10) comes before V(2). Being stable, it
    // keeps the order of entries that differ in case alone.
    std::stable_sort(exprs->begin(), exprs->end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    UpdateValues(-1);
    MarkModified();
}

void CWatchDraw::ColumnDragged(int width) {
    WatchSettings* s = Settings();
    const int total = list.ListViewportWidth(CWatchList::kList);
    if (!s || total <= 0) return;
    // Kept as a whole percent, so the split follows later changes of the window's width: 150 of
    // 200 is stored as 75. The lower bound keeps a sliver of the column.
    s->exprPercent[CurrentAnalysis()] = std::clamp(width * 100 / total, 1, 100);
    // A divider dragged beyond the viewport leaves the value column with width 0, not a negative
    // one.
    list.SetColumnWidth(CWatchList::kList, 1, std::max(total - width, 0));
}

void CWatchDraw::DeleteExpression(int row) {
    std::vector<std::string>* exprs = Expressions();
    if (!exprs || row < 0 || row >= static_cast<int>(exprs->size())) return;
    MarkModified();
    exprs->erase(exprs->begin() + row);
    UpdateValues(-1);
    // The row that moved up into the gap is selected. If the last expression went, it is the one
    // before: deleting row 2 of three selects row 1, not the blank row.
    list.SetCurSel(CWatchList::kList, row < static_cast<int>(exprs->size()) ? row : std::max(row - 1, 0));
}

void CWatchDraw::Properties() {
    WatchSettings* s = Settings();
    if (!s) return;
    CNumFormatDlg dialog(this, s->format);
    // Any result but 1 leaves the rows and the modified mark as they were.
    if (dialog.DoModal() != 1) return;
    UpdateValues(-1);
    MarkModified();
}

// ---- the frame -------------------------------------------------------------------------

CWatchFrame::CWatchFrame() { kind = kDrawWatch; }
CWatchFrame::~CWatchFrame() = default;

bool CWatchFrame::Open(platform::FrameWindow& main) {
    // The frame holds the view as a member, so both objects live and die together; they are linked
    // before either window is created.
    draw = &view;
    view.frame = this;
    if (!CreateChildFrame(main, "watch", "Watch")) return false;
    // The lower left quarter of the main window's client area.
    return view.CreateInFrame(this);
}

void CWatchFrame::OnDestroy() {
    CMDIFrame::OnDestroy();
    // The object goes once its own handler has returned.
    if (platform::Application* app = platform::Application::Instance())
        app->Post([this] {
            // If the window was opened again in the meantime, the new frame has replaced and freed
            // this one in the holder. The pointer is then merely compared, does not match, and the
            // new frame stays.
            if (TheWatchWindow().get() == this) TheWatchWindow().reset();
        });
}

CWatchFrame* WatchWindow() {
    CWatchFrame* window = TheWatchWindow().get();
    // A frame whose window is gone counts as closed even while the holder still keeps the object.
    return window && window->IsCreated() ? window : nullptr;
}

void ShowWatchWindow(platform::FrameWindow& main) {
    if (CWatchFrame* open = WatchWindow()) {
        open->BringToFront();
        open->Activate();
        return;
    }
    auto window = std::make_unique<CWatchFrame>();
    // When opening fails, the local pointer frees the frame and the holder stays as it was.
    if (!window->Open(main)) return;
    window->Activate();
    // The lower left quarter of the main window's client area, beside the others.
    if (window->State() != platform::ShowState::Normal) window->ShowAs(platform::ShowState::Normal);
    const Rect client = main.MdiClientRect();
    const int w = client.Width() / 2, h = client.Height() / 2;
    // For a client area of 1000 by 600 this is left 0, top 300, right 500, bottom 600.
    window->Move(Rect{0, h, w, 2 * h});
    TheWatchWindow() = std::move(window);
}

void RefreshWatchWindow(bool paint) {
    CWatchFrame* open = WatchWindow();
    if (!open) return;
    // The column split is kept per analysis, so it is applied again along with the values.
    open->view.SizeColumns();
    open->view.UpdateValues(-1);
    if (paint) open->view.list.Update();
}

// ---- the Breakpoints dialog ------------------------------------------------------------

namespace {

// Outlives the dialog that is given its address.
RememberedPosition breakpointPosition;

platform::DialogTemplate BreakpointTemplate() {
    using B = CBreakpointDlg;
    return platform::DialogTemplate{B::kTemplate, "Breakpoints", {250, 142}, {
        {ControlKind::Static, 1088, "&Expression", Rect{8, 6, 180, 14}},
        {ControlKind::Edit, B::kExpression, "", Rect{8, 16, 186, 28}},
        {ControlKind::Static, 1089, "&Breakpoints", Rect{8, 34, 180, 42}},
        {ControlKind::CheckListBox, B::kList, "", Rect{8, 44, 186, 134}},
        {ControlKind::DefPushButton, 1, "OK", Rect{194, 16, 242, 30}},
        {ControlKind::PushButton, 2, "Cancel", Rect{194, 34, 242, 48}},
        {ControlKind::PushButton, B::kRemove, "&Remove", Rect{194, 64, 242, 78}},
        {ControlKind::PushButton, B::kRemoveAll, "Remove &All", Rect{194, 82, 242, 96}},
    }};
}

}  // namespace

CBreakpointDlg::CBreakpointDlg(platform::Window* parent)
    : CDialog2(BreakpointTemplate(), &breakpointPosition, parent) {}

bool CBreakpointDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    if (WatchSettings* s = Settings()) {
        texts = s->breakpoints[CurrentAnalysis()];
        enabled = s->enabled[CurrentAnalysis()];
        // texts and enabled run in parallel and are indexed together; a shorter stored list is
        // filled up with 0, which shows as unticked.
        enabled.resize(texts.size());
    }
    SetEditMenu(kExpression);
    FillList(0);
    FocusItem(kExpression);
    return false;
}

// Rebuilds the check list from texts and enabled and selects a line. While busy_ is above zero
// OnControlNotify ignores the notifications this causes, which would otherwise be taken for edits.
void CBreakpointDlg::FillList(int select) {
    ++busy_;
    ResetContent(kList);
    for (size_t i = 0; i < texts.size(); ++i) {
        AddString(kList, texts[i]);
        SetItemCheck(kList, static_cast<int>(i), enabled[i] != 0);
    }
    // The empty line after the last breakpoint is where a new one is typed.
    AddString(kList, "");
    select = std::clamp(select, 0, static_cast<int>(texts.size()));
    SetCurSel(kList, select);
    const std::string shown = select < static_cast<int>(texts.size()) ? texts[select] : std::string();
    // EditChanged comes here after each change of the box. Its text then already matches, and
    // setting it again with everything selected would make the next key replace what was typed.
    if (ItemText(kExpression) != shown) {
        SetItemText(kExpression, shown);
        SetEditSel(kExpression, 0, -1);
    }
    --busy_;
}

void CBreakpointDlg::OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) {
    if (item.controlId != kList) {
        CDialog2::OnDrawItem(dc, item);
        return;
    }
    using platform::desktop::SystemColor;
    const Rect& r = item.rect;
    platform::Brush back;
    back.color = platform::desktop::GetSystemColor(item.selected ? SystemColor::Highlight : SystemColor::Window);
    dc.FillRect(r, back);
    // The empty last line has no entry in texts, so it gets its background alone.
    if (item.item < 0 || item.item >= static_cast<int>(texts.size())) return;
    dc.SetBkOpaque(false);
    dc.SetTextColor(platform::desktop::GetSystemColor(item.selected ? SystemColor::HighlightText : SystemColor::WindowText));
    Rect text{r.left + 3, r.top, r.right - 2, r.bottom};
    dc.DrawText(texts[item.item], text,
                platform::kDtLeft | platform::kDtVCenter | platform::kDtSingleLine | platform::kDtNoPrefix);
}

void CBreakpointDlg::OnControlNotify(int id, Notify code) {
    if (busy_) return;
    if (id == kList && code == Notify::SelChange) {
        const int line = CurSel(kList);
        ++busy_;
        // Done under busy_, so that showing a line does not come back as an edit of it.
        SetItemText(kExpression, line >= 0 && line < static_cast<int>(texts.size()) ? texts[line] : std::string());
        --busy_;
    } else if (id == kList && code == Notify::CheckChanged) {
        const int line = CurSel(kList);
        if (line >= 0 && line < static_cast<int>(texts.size())) {
            enabled[line] = ItemCheck(kList, line) == 1 ? 1 : 0;
        } else {
            SetItemCheck(kList, line, false);  // the empty line has no box to tick
        }
    } else if (id == kExpression && code == Notify::Changed) {
        EditChanged();
    } else if (id == kRemove && code == Notify::Clicked) {
        Remove();
    } else if (id == kRemoveAll && code == Notify::Clicked) {
        RemoveAll();
    }
}

void CBreakpointDlg::EditChanged() {
    // With no line selected the edit goes to the first line.
    const int line = std::max(CurSel(kList), 0);
    const std::string text = ItemText(kExpression);
    const int count = static_cast<int>(texts.size());
    if (line >= count) {
        if (text.empty()) return;
        texts.push_back(text);
        enabled.push_back(1);
    } else if (text.empty()) {
        Remove();
        return;
    } else {
        texts[line] = text;
        // FillList draws the boxes from enabled, so the present tick is saved before the rebuild.
        enabled[line] = ItemCheck(kList, line) == 1 ? 1 : 0;
    }
    FillList(line);
}

void CBreakpointDlg::Remove() {
    int line = CurSel(kList);
    const int count = static_cast<int>(texts.size());
    if (line >= 0 && line < count) {
        // Both vectors lose the same index, or the ticks would slide onto other breakpoints. The
        // same line is then selected and shows the one that followed.
        texts.erase(texts.begin() + line);
        enabled.erase(enabled.begin() + line);
    } else if (line >= count) {
        line = count - 1;  // on the empty line: the selection moves up
    }
    FillList(std::max(line, 0));
}

void CBreakpointDlg::RemoveAll() {
    texts.clear();
    enabled.clear();
    FillList(0);
}

void CBreakpointDlg::OnOK() {
    if (WatchSettings* s = Settings()) {
        // The circuit changes only here, and only when the lists did: Cancel leaves it as it was.
        auto& storedTexts = s->breakpoints[CurrentAnalysis()];
        auto& storedEnabled = s->enabled[CurrentAnalysis()];
        std::vector<uint8_t> stored = storedEnabled;
        // Filled up as in OnInitDialog, so that a short stored list alone does not count as a
        // change.
        stored.resize(storedTexts.size());
        const bool changed = storedTexts != texts || stored != enabled;
        storedTexts = texts;
        storedEnabled = enabled;
        if (changed) MarkModified();
    }
    // Called on every OK, even when the lists are the same, and before the dialog closes.
    if (WatchWindowHost.breakpointsChanged) WatchWindowHost.breakpointsChanged();
    CDialog2::OnOK();
}

}  // namespace ob7
