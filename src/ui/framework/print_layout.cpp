/*
 * Arranges the plots and drawings of several windows on one sheet, previews them in a dialog and
 * prints them. BuildPrintLayoutList collects the items into the shared PrintLayoutList, whose
 * entries point into the views' own slots, so edits to a place or a selection reach the views at
 * once. DrawLayout turns the fractions into pixels and has each view draw itself, for the preview
 * and the printer alike. List order is stacking order, and clipping depends on it. The list must
 * be built before tiling, drawing or printing, and is cleared when the preview or a window print
 * ends.
 */
#include "ui/framework/print_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "foundation/font_record.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/draw_context.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

// Later entries lie on top of earlier ones. The selected and place pointers belong to the views,
// so an entry must not be used after its view is gone.
std::vector<PrintLayoutItem> PrintLayoutList;
// Set by each DrawLayout call to the resolution of that sheet; DrawAtScreenSize reads it to scale
// its contents.
double PrintLayoutPixelsPerInch = 96;

namespace {

using platform::Rect;

enum LayoutId : int {
    kLayoutTemplate = 12514, kIdAutoTile = 150, kIdList = 155, kIdBlackBorder = 157, kIdAll = 158,
    kIdPrintBackground = 19709, kIdTile = 57651, kIdClose = 23, kIdPrint = 57607, kIdSetup = 57606,
};
constexpr int kOptionPrintBackground = 0x400;
// An item never gets narrower or lower than this part of the sheet.
constexpr double kLeastSpan = 0.02;
// How near a handle the mouse must be, pixels.
constexpr int kHandleReach = 4;
// Resize edges.
enum Edge : int { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8 };

// The active circuit's view: it keeps the layout switches of its analyses.
CDraw* ActiveCircuitDraw()
{
    // The cast to const void* gives the address of the complete object, so the comparison holds
    // even where CDraw is not the first base class.
    for (CDraw* view : ViewList())
        if (Shell.activeCircuitView && dynamic_cast<const void*>(view) == Shell.activeCircuitView)
            return view;
    return nullptr;
}

// "Auto Tile" and "Black Border" of the active circuit for the analysis; a layout with
// no active circuit keeps its own.
int32_t& LayoutSwitch(bool blackBorder)
{
    // The first index tells Black Border from Auto Tile, the second is the analysis, 0 to 2.
    // Returning a reference lets the dialog write the switch through the same function that reads
    // it.
    static int32_t own[2][3] = {};
    const int analysis = PrintLayoutAnalysis();
    if (CDraw* circuit = ActiveCircuitDraw())
        if (int32_t* flags = circuit->PrintLayoutSwitches(blackBorder))
            return flags[analysis];
    return own[blackBorder ? 1 : 0][analysis];
}

void MarkCircuitModified()
{
    if (CDraw* circuit = ActiveCircuitDraw())
        circuit->PrintLayoutEdited();
}

void SetPrintBackground(bool on)
{
    // The setting is held twice, as a bit in the options and as a Shell flag. Without options only
    // the flag changes.
    if (Shell.operationalOptions)
        *Shell.operationalOptions = on ? (*Shell.operationalOptions | kOptionPrintBackground)
                                       : (*Shell.operationalOptions & ~kOptionPrintBackground);
    Shell.printBackground = on;
}

// The item's pixel rectangle on a sheet rectangle: its fractions, rounded toward zero.
Rect PlaceOnSheet(const double* place, const Rect& sheet)
{
    // On a sheet with left 10 and width 201, a left fraction of 0.5 gives 10 + 100 = 110.
    // Neighbours that share a fraction get the same pixel edge, so tiles meet without a gap.
    const double w = sheet.Width(), h = sheet.Height();
    return Rect{sheet.left + static_cast<int>(place[0] * w), sheet.top + static_cast<int>(place[1] * h),
                sheet.left + static_cast<int>(place[2] * w), sheet.top + static_cast<int>(place[3] * h)};
}

// Draws the selected items, in list order, each into its rectangle on the sheet and
// clipped to what the items after it leave free; `next` is asked before each item and
// stops the drawing with false.
void DrawLayout(CDrawContext& context, const Rect& sheet, double pixelsPerInch, bool black,
                const std::function<bool(const PrintLayoutItem&)>& next = nullptr)
{
    platform::DrawContext& dc = *context.Dc();
    PrintLayoutPixelsPerInch = pixelsPerInch;
    // All rectangles are computed before anything is drawn, because clipping one item needs the
    // pixels of the items after it.
    for (PrintLayoutItem& item : PrintLayoutList)
        if (*item.selected)
            item.pixels = PlaceOnSheet(item.place, sheet);
    for (PrintLayoutItem& item : PrintLayoutList) {
        if (!*item.selected || item.pixels.IsEmpty())
            continue;
        // Stopping here leaves no saved context behind, since Save comes after the question.
        if (next && !next(item))
            return;
        dc.Save();
        const Rect* keep = item.view->printRegion;
        // ClipToPrintArea recognises the item by the address of its pixels, so the list must not
        // be changed or reallocated while it is being drawn.
        item.view->printRegion = &item.pixels;
        item.view->ClipToPrintArea(context);
        // On a printer the window draws as printing; the preview marks it as a print.
        if (context.technology != platform::DeviceKind::Display)
            item.view->printRegion = keep;
        item.view->DrawPrintLayoutItem(context, item.pixels, item.page);
        item.view->printRegion = keep;
        // The border is drawn while the item's clip is still set, so items stacked above also cut
        // the border.
        if (black) {
            dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
            dc.SetBrush(platform::Brush::Null());
            dc.Rectangle(item.pixels);
        }
        // An item with nothing above it sets no clip of its own, so the clip of this one is taken
        // off here and cannot carry over.
        dc.SetBaseClip(platform::Region());
        dc.Restore();
    }
}

platform::DialogTemplate LayoutTemplate()
{
    using platform::ControlKind;
    return platform::DialogTemplate{kLayoutTemplate, "Printer Preview", {420, 300}, {
        {ControlKind::PushButton, kIdPrint, "&Print...", Rect{7, 7, 57, 21}},
        {ControlKind::PushButton, kIdSetup, "&Setup...", Rect{61, 7, 111, 21}},
        {ControlKind::PushButton, kIdTile, "&Tile", Rect{115, 7, 165, 21}},
        {ControlKind::PushButton, kIdAll, "&All", Rect{169, 7, 219, 21}},
        {ControlKind::PushButton, kIdClose, "&Close", Rect{7, 26, 57, 40}},
        {ControlKind::PushButton, kIdHelp, "&Help...", Rect{61, 26, 111, 40}},
        {ControlKind::CheckBox, kIdAutoTile, "Auto Tile", Rect{115, 24, 175, 34}},
        {ControlKind::CheckBox, kIdPrintBackground, "Print Background", Rect{115, 36, 195, 46}},
        {ControlKind::CheckBox, kIdBlackBorder, "Black Border", Rect{115, 48, 175, 58}},
        {ControlKind::MultiListBox, kIdList, "", Rect{225, 7, 413, 58}},
        {ControlKind::OwnerDrawButton, kPreviewArea, "", Rect{7, 64, 413, 293}},
    }};
}

// The modal preview. Its controls write directly to the views' slots and to the layout switches,
// then invalidate the preview area; OnDrawItem rebuilds everything visible from that state. It
// keeps only the drag in progress and the sheet rectangle of the last paint, which the mouse
// handling needs.
class CPrinterPreviewDlg : public CDialog2 {
public:
    explicit CPrinterPreviewDlg(CDraw* owner) : CDialog2(LayoutTemplate(), nullptr, owner), owner_(owner)
    {
        OnCommand(kIdPrint, [this](int) {
            PrintLayout(this);
            // Printing leaves printer pixels in the items. This repaint computes the preview's
            // rectangles again, which the mouse tests rely on.
            InvalidatePreviewArea(*this);
        });
        OnCommand(kIdSetup, [this](int) {
            if (DoPrintSetup(this))
                LayoutPrintPreview(*this, true);
            InvalidatePreviewArea(*this);
        });
        OnCommand(kIdTile, [this](int) {
            TileLayout(this);
            MarkCircuitModified();
            InvalidatePreviewArea(*this);
        });
        OnCommand(kIdAll, [this](int) {
            for (int i = 0; i < ItemCount(kIdList); ++i)
                SetSel(kIdList, i, true);
            // Called directly, so taking over the new selection does not depend on a notification
            // from the list box.
            TakeSelection();
        });
        OnCommand(kIdClose, [this](int) {
            PrintLayoutList.clear();
            EndDialogSavePos(kIdClose);
        });
        OnCommand(kIdAutoTile, [this](int) {
            LayoutSwitch(false) = IsButtonChecked(kIdAutoTile) ? 1 : 0;
            // While Auto Tile is on, each paint overwrites the places, so the manual Tile button
            // is disabled.
            EnableItem(kIdTile, !LayoutSwitch(false));
            MarkCircuitModified();
            InvalidatePreviewArea(*this);
        });
        OnCommand(kIdPrintBackground, [this](int) {
            SetPrintBackground(IsButtonChecked(kIdPrintBackground) != 0);
            MarkCircuitModified();
            InvalidatePreviewArea(*this);
        });
        OnCommand(kIdBlackBorder, [this](int) {
            LayoutSwitch(true) = IsButtonChecked(kIdBlackBorder) ? 1 : 0;
            MarkCircuitModified();
            InvalidatePreviewArea(*this);
        });
    }

    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        // As large as the work area allows, its caption kept on the screen.
        const Rect work = platform::desktop::WorkArea();
        Move(Rect{work.left, work.top + platform::desktop::CaptionHeight(), work.right, work.bottom});
        // Needs the list box to exist, so it runs after the base class has set up the dialog.
        BuildPrintLayoutList(this);
        // The window the user works in is on the sheet.
        for (int i = 0; i < ItemCount(kIdList); ++i) {
            const PrintLayoutItem& item = PrintLayoutList[static_cast<size_t>(ItemData(kIdList, i))];
            // Only the owner's first page is selected by itself; its other pages keep the state
            // stored in their slots.
            if (item.view == owner_ && item.page == 0) {
                *item.selected = 1;
                SetSel(kIdList, i, true);
            }
        }
        CheckButton(kIdAutoTile, LayoutSwitch(false) ? 1 : 0);
        CheckButton(kIdPrintBackground, PrintBackgroundOn() ? 1 : 0);
        CheckButton(kIdBlackBorder, LayoutSwitch(true) ? 1 : 0);
        EnableItem(kIdTile, !LayoutSwitch(false));
        LayoutPrintPreview(*this, true);
        return true;
    }

    void OnCancel() override
    {
        PrintLayoutList.clear();
        EndDialogSavePos(kIdClose);
    }
    // OK needs no step of its own, because all edits have already reached the views.
    void OnOK() override { OnCancel(); }

    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kIdList && code == platform::Notify::SelChange)
            TakeSelection();
    }

    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& info) override
    {
        if (info.controlId != kPreviewArea)
            return CDialog2::OnDrawItem(dc, info);
        CDrawContext context(&dc);
        dc.FillRect(info.rect, platform::Brush::Solid(platform::Rgb(255, 255, 255)));
        dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
        dc.SetBrush(platform::Brush::Null());
        dc.Rectangle(info.rect);
        // The null argument matters: given the dialog, TileLayout would invalidate the preview
        // area from within its own paint and cause endless repainting.
        if (LayoutSwitch(false))
            TileLayout(nullptr);
        double inch = 0;
        // Kept for the mouse handlers, which convert pointer positions into sheet fractions with
        // it.
        sheet_ = SheetRect(info.rect, inch);
        DrawLayout(context, sheet_, inch, LayoutSwitch(true) != 0);
        if (LayoutSwitch(false))
            return;
        // Each item's frame with its handles, inverted so that it shows on any drawing.
        dc.SetRasterOp(platform::RasterOp::Invert);
        for (const PrintLayoutItem& item : PrintLayoutList) {
            if (!*item.selected)
                continue;
            dc.SetPen(platform::Pen::Solid(platform::Rgb(0, 0, 0)));
            dc.SetBrush(platform::Brush::Null());
            dc.Rectangle(item.pixels);
            // Each handle is drawn 5 pixels wide, from 2 left of its centre up to but not
            // including 3 right of it. The mouse reach is slightly larger.
            for (const platform::Point& h : Handles(item.pixels))
                dc.Rectangle({h.x - 2, h.y - 2, h.x + 3, h.y + 3});
        }
        dc.SetRasterOp(platform::RasterOp::Copy);
    }

    void OnControlMouse(int id, const platform::MouseEvent& event) override
    {
        using platform::MouseAction;
        // An empty sheet is refused because DragTo divides by its width and height; before the
        // first paint it is still empty.
        if (id != kPreviewArea || LayoutSwitch(false) || sheet_.IsEmpty())
            return;
        const platform::Point p = event.point;
        if (event.action == MouseAction::LeftDown) {
            drag_ = -1;
            // Handles are tried before bodies, so a handle can be grabbed even where another item
            // lies over it. Where handles of several items are in reach, the earliest item in the
            // list wins.
            for (size_t i = 0; i < PrintLayoutList.size() && drag_ < 0; ++i) {
                const PrintLayoutItem& item = PrintLayoutList[i];
                if (!*item.selected)
                    continue;
                if (const int edges = HandleAt(item.pixels, p)) {
                    drag_ = static_cast<int>(i);
                    edges_ = edges;
                }
            }
            if (drag_ < 0) {
                const int top = TopItemAt(p);
                if (top >= 0) {
                    drag_ = top;
                    // Zero edges means that the whole item is moved.
                    edges_ = 0;
                }
            }
            last_ = p;
        } else if (event.action == MouseAction::RightDown) {
            const int top = TopItemAt(p);
            if (top >= 0) {
                // On top of the stack: drawn last.
                PrintLayoutItem moved = PrintLayoutList[static_cast<size_t>(top)];
                PrintLayoutList.erase(PrintLayoutList.begin() + top);
                PrintLayoutList.push_back(moved);
                // Moving an entry shifts the indexes behind it. The list box stores these indexes
                // as item data and must be filled again.
                FillList();
                InvalidatePreviewArea(*this);
            }
        } else if (event.action == MouseAction::Move && (event.flags & platform::kLeftButton) && drag_ >= 0) {
            DragTo(PrintLayoutList[static_cast<size_t>(drag_)], p);
            // DragTo moves a body by the distance from last_, so last_ is updated after each step;
            // otherwise the same distance would be added again.
            last_ = p;
            MarkCircuitModified();
            InvalidatePreviewArea(*this);
        } else if (event.action == MouseAction::LeftUp) {
            drag_ = -1;
            InvalidatePreviewArea(*this);
        }
    }

private:
    // The printable part of the sheet inside the preview area.
    static Rect SheetRect(const Rect& area, double& pixelsPerInch)
    {
        const platform::PageGeometry sheet = ChosenPageGeometry();
        // Stays in force when the page geometry is unusable: a fifth of the screen resolution,
        // such as 19.2 for 96. The sheet is then the preview area less one pixel on each side.
        pixelsPerInch = std::max(ScreenPixelsPerInch, 1) * 0.2;
        if (sheet.physical.cx <= 0 || sheet.physical.cy <= 0 || sheet.dpi <= 0)
            return Rect{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1};
        // An area 850 pixels wide showing a sheet of 5100 dots at 600 dpi gives 850 * 600 / 5100 =
        // 100 pixels per inch.
        pixelsPerInch = static_cast<double>(area.Width()) * sheet.dpi / sheet.physical.cx;
        // Half of the unprintable rest goes to each side: 5100 physical and 4900 printable dots
        // give a margin of 100.
        const platform::Point margins{(sheet.physical.cx - sheet.printable.cx) / 2,
                                      (sheet.physical.cy - sheet.printable.cy) / 2};
        Rect r = PreviewPageRect(sheet.physical, margins, sheet.dpi, area.Width(), area.Height(), false);
        return Rect{area.left + r.left, area.top + r.top, area.left + r.right, area.top + r.bottom};
    }

    static std::vector<platform::Point> Handles(const Rect& r)
    {
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Clockwise from the top left corner. HandleAt pairs these points with kEdges by index, so
        // both orders must change together.
        return {{r.left, r.top}, {cx, r.top}, {r.right, r.top}, {r.right, cy},
                {r.right, r.bottom}, {cx, r.bottom}, {r.left, r.bottom}, {r.left, cy}};
    }

    // The edges a handle under the point moves; 0 when none is.
    static int HandleAt(const Rect& r, platform::Point p)
    {
        static constexpr int kEdges[8] = {kEdgeLeft | kEdgeTop, kEdgeTop, kEdgeRight | kEdgeTop, kEdgeRight,
                                          kEdgeRight | kEdgeBottom, kEdgeBottom, kEdgeLeft | kEdgeBottom, kEdgeLeft};
        const std::vector<platform::Point> handles = Handles(r);
        // On a very small item several handles can be in reach; the first in clockwise order is
        // taken.
        for (size_t i = 0; i < handles.size(); ++i)
            if (std::abs(handles[i].x - p.x) <= kHandleReach && std::abs(handles[i].y - p.y) <= kHandleReach)
                return kEdges[i];
        return 0;
    }

    // The last selected item whose rectangle holds the point (the one drawn on top).
    static int TopItemAt(platform::Point p)
    {
        int found = -1;
        for (size_t i = 0; i < PrintLayoutList.size(); ++i)
            if (*PrintLayoutList[i].selected && PrintLayoutList[i].pixels.Contains(p))
                found = static_cast<int>(i);
        return found;
    }

    void DragTo(PrintLayoutItem& item, platform::Point p)
    {
        double* q = item.place;
        const double fx = static_cast<double>(p.x - sheet_.left) / sheet_.Width();
        const double fy = static_cast<double>(p.y - sheet_.top) / sheet_.Height();
        // With the right edge at 0.5, the left edge can go from 0 to 0.48. std::clamp needs its
        // lower limit not above the upper one, so the opposite edge must itself be at least 0.02
        // away from the sheet's side.
        if (edges_) {
            // The moving edges follow the pointer, within the sheet, never nearer than
            // the least span to their opposite edges.
            if (edges_ & kEdgeLeft)
                q[0] = std::clamp(fx, 0.0, q[2] - kLeastSpan);
            if (edges_ & kEdgeRight)
                q[2] = std::clamp(fx, q[0] + kLeastSpan, 1.0);
            if (edges_ & kEdgeTop)
                q[1] = std::clamp(fy, 0.0, q[3] - kLeastSpan);
            if (edges_ & kEdgeBottom)
                q[3] = std::clamp(fy, q[1] + kLeastSpan, 1.0);
            return;
        }
        const double dx = static_cast<double>(p.x - last_.x) / sheet_.Width();
        const double dy = static_cast<double>(p.y - last_.y) / sheet_.Height();
        // Each axis is moved completely or not at all, which keeps the item's size. A right edge
        // at 0.9 refuses a step of 0.2, while the vertical part of the same step can still apply.
        if (q[0] + dx >= 0 && q[2] + dx <= 1) {
            q[0] += dx;
            q[2] += dx;
        }
        if (q[1] + dy >= 0 && q[3] + dy <= 1) {
            q[1] += dy;
            q[3] += dy;
        }
    }

    // The list's selection decides what is printed.
    void TakeSelection()
    {
        // These are row numbers in the list box; the item data then leads from a row to its entry
        // in PrintLayoutList.
        std::vector<int> chosen = SelectedItems(kIdList);
        for (int i = 0; i < ItemCount(kIdList); ++i) {
            const PrintLayoutItem& item = PrintLayoutList[static_cast<size_t>(ItemData(kIdList, i))];
            *item.selected = std::find(chosen.begin(), chosen.end(), i) != chosen.end() ? 1 : 0;
        }
        MarkCircuitModified();
        InvalidatePreviewArea(*this);
    }

    // The list again in the list's order (after a right click restacked it).
    void FillList()
    {
        ResetContent(kIdList);
        for (size_t i = 0; i < PrintLayoutList.size(); ++i) {
            const PrintLayoutItem& item = PrintLayoutList[i];
            const int at = AddString(kIdList, item.view->PrintLayoutItemName(item.page));
            SetItemData(kIdList, at, static_cast<long long>(i));
            SetSel(kIdList, at, *item.selected != 0);
        }
    }

    CDraw* owner_;
    Rect sheet_{};
    int drag_ = -1, edges_ = 0;
    platform::Point last_{};
};

}  // namespace

// Any kind outside 0 to 2 counts as 0, so the result can index the three-entry switch arrays
// directly.
int PrintLayoutAnalysis() { return Shell.analysisKind >= 0 && Shell.analysisKind <= 2 ? Shell.analysisKind : 0; }

// Rebuilds the list from the open views and, given a dialog, fills its list box in the same order
// with the list index as item data. Earlier entries are discarded, so references into the list are
// invalid afterwards. Returns the number of items, selected or not.
int BuildPrintLayoutList(platform::Dialog* dialog)
{
    PrintLayoutList.clear();
    for (CDraw* view : ViewList()) {
        // Leaves out views not marked as previewable, text windows and views whose frame has not
        // been created.
        if (!(view->flags & kDrawPreviewable) || view->drawType == kDrawText || !view->frame || !view->frame->IsCreated())
            continue;
        const int count = view->PrintLayoutItemCount();
        for (int page = 0; page < count; ++page) {
            PrintLayoutItem item;
            item.view = view;
            item.page = page;
            // The view hands out pointers to its stored selection and place; a page without both
            // is left out.
            if (!view->PrintLayoutSlot(page, item.selected, item.place) || !item.selected || !item.place)
                continue;
            // A right edge of 0 marks a slot never laid out. The default is written into the
            // view's own storage, which is why the circuit is marked as modified.
            if (item.place[2] == 0) {
                // Unset: the whole sheet.
                item.place[0] = item.place[1] = 0;
                item.place[2] = item.place[3] = 1;
                MarkCircuitModified();
            }
            PrintLayoutList.push_back(item);
        }
    }
    if (dialog) {
        dialog->ResetContent(kIdList);
        for (size_t i = 0; i < PrintLayoutList.size(); ++i) {
            const PrintLayoutItem& item = PrintLayoutList[i];
            const int at = dialog->AddString(kIdList, item.view->PrintLayoutItemName(item.page));
            dialog->SetItemData(kIdList, at, static_cast<long long>(i));
            dialog->SetSel(kIdList, at, *item.selected != 0);
        }
    }
    return static_cast<int>(PrintLayoutList.size());
}

// Gives the selected items equal columns that fill the sheet from top to bottom, in list order. It
// overwrites their stored places; unselected items keep theirs. A null dialog skips the repaint.
void TileLayout(platform::Dialog* dialog)
{
    int n = 0;
    for (const PrintLayoutItem& item : PrintLayoutList)
        n += *item.selected ? 1 : 0;
    if (n == 0)
        return;
    // a columns of i rows; the last r columns take one row more.
    const int a = std::max(1, static_cast<int>(std::floor(std::sqrt(static_cast<double>(n)))));
    // For 7 items a is 2 and r starts at 3; one pass leaves r at 1 and rows at 3, so the columns
    // hold 3 and 4 items.
    int r = n - a * a, rows = a;
    while (r >= a) {
        r -= a;
        ++rows;
    }
    int column = 0, row = 0, columnRows = column >= a - r ? rows + 1 : rows;
    for (PrintLayoutItem& item : PrintLayoutList) {
        if (!*item.selected)
            continue;
        item.place[0] = static_cast<double>(column) / a;
        item.place[1] = static_cast<double>(row) / columnRows;
        item.place[2] = static_cast<double>(column + 1) / a;
        item.place[3] = static_cast<double>(row + 1) / columnRows;
        // A full column moves on to the next one, whose row count is worked out anew, since the
        // last r columns are longer.
        if (++row == columnRows) {
            ++column;
            row = 0;
            columnRows = column >= a - r ? rows + 1 : rows;
        }
    }
    if (dialog)
        InvalidatePreviewArea(*dialog);
}

// Prints the selected items on a single page. Returns false when nothing is selected, when the
// range dialog is cancelled, when the job does not start, or when the page is cancelled or fails.
bool PrintLayout(platform::Window* owner)
{
    if (std::none_of(PrintLayoutList.begin(), PrintLayoutList.end(),
                     [](const PrintLayoutItem& item) { return *item.selected != 0; }))
        return false;
    // The layout is always one page, so the range that comes back from the dialog is not read
    // afterwards.
    int from = 1, to = 1;
    // A window printing its layout proposes its own name, the preview the circuit's.
    const CDraw* named = dynamic_cast<const CDraw*>(owner);
    if (!named)
        named = ActiveCircuitDraw();
    if (!RunPrintRangeDialog(owner, from, to, 1, named ? named->PrintFileName() : std::string()))
        return false;
    // The test at the top has already established that a selected item exists, so the result can
    // be dereferenced. This item gives the job its name.
    const PrintLayoutItem& first = *std::find_if(PrintLayoutList.begin(), PrintLayoutList.end(),
                                                 [](const PrintLayoutItem& item) { return *item.selected != 0; });
    PrintJobRun run;
    if (!run.Start(owner, first.view->PrintLayoutItemName(first.page)))
        return false;
    platform::DrawContext* dc = run.StartPage();
    bool printed = false;
    if (dc) {
        CDrawContext context(dc);
        SelectAndRealizePalette(context);
        const platform::Size page = run.Job().PageSize();
        // The preview tiles only when it paints, and a window can print without any preview, so
        // the places are computed here too.
        if (LayoutSwitch(false))
            TileLayout(nullptr);
        const Rect sheet{1, 1, page.cx - 1, page.cy - 1};
        // The cancel dialog names the window being drawn.
        DrawLayout(context, sheet, run.Job().Dpi(), LayoutSwitch(true) != 0, [&run](const PrintLayoutItem& item) {
            // The cancel dialog may not exist, or not yet be created, while the drawing goes on.
            if (run.CancelDialog() && run.CancelDialog()->IsCreated())
                run.CancelDialog()->SetItemText(11000, "'" + item.view->PrintLayoutItemName(item.page) + "' on the");
            return !run.Cancelled();
        });
        // After a cancel the page is not ended, because the second operand is not evaluated.
        printed = !run.Cancelled() && run.EndPage();
    }
    // Reached even without a page or after a cancel, so that a started job is always ended.
    run.End();
    // The plots drew themselves at the printer's sizes; the screen gets its own again.
    for (CDraw* view : ViewList())
        if (view->IsCreated())
            view->Invalidate();
    return printed;
}

// Computes the part of an item's rectangle that items stacked above leave visible. It uses the
// pixels stored by DrawLayout, so these must be current. A page that is not in the list gets an
// empty region.
void BuildClipRegion(platform::Region& region, const CDraw& view, int page)
{
    auto own = std::find_if(PrintLayoutList.begin(), PrintLayoutList.end(), [&](const PrintLayoutItem& item) {
        return item.view == &view && item.page == page;
    });
    if (own == PrintLayoutList.end()) {
        region = platform::Region();
        return;
    }
    region = platform::Region::FromRect(own->pixels);
    // Items stacked later cover this one where the sheet shows them opaque.
    const bool covered = !ActiveCircuitDraw() || LayoutSwitch(true) || PrintBackgroundOn();
    // Where items do not cover one another, the full rectangle stays and overlapping drawings show
    // through each other. This needs an active circuit, with both the black border and the printed
    // background off.
    if (!covered)
        return;
    // Starts behind the item itself: entries before it lie underneath and take nothing away.
    for (auto later = own + 1; later != PrintLayoutList.end(); ++later)
        if (*later->selected)
            region = region.Combined(platform::Region::FromRect(later->pixels), platform::RegionOp::Diff);
}

void CDraw::ClipToPrintArea(CDrawContext& context)
{
    // Without a print region the view is not being drawn as part of a layout, and the clip stays
    // as it is.
    if (!context.Dc() || !printRegion)
        return;
    // Comparing the address of the pixels, not only the view, tells apart several pages of the
    // same view.
    for (const PrintLayoutItem& item : PrintLayoutList)
        if (item.view == this && &item.pixels == printRegion) {
            platform::Region region;
            BuildClipRegion(region, *this, item.page);
            // Only items stacked over this one need a clip; the sheet keeps the rest.
            if (region.Bounds() != item.pixels || !region.Contains({item.pixels.left, item.pixels.top}))
                context.Dc()->SetBaseClip(region);
            return;
        }
}

void ShowPrinterPreview(CDraw* owner)
{
    CPrinterPreviewDlg dialog(owner);
    dialog.DoModal();
    // The list is empty however the dialog ended, so no pointers into view storage remain. The
    // windows repaint because the preview had them draw at other sizes.
    PrintLayoutList.clear();
    for (CDraw* view : ViewList())
        if (view->IsCreated())
            view->Invalidate();
}

// Selects all pages of the view and leaves the other windows' selection alone. The result tells
// whether any other window is on the sheet too. The selection goes into the view's slots, so it
// outlasts the list.
bool BuildPrintLayoutFor(CDraw& view)
{
    BuildPrintLayoutList(nullptr);
    bool others = false;
    for (PrintLayoutItem& item : PrintLayoutList) {
        if (item.view == &view)
            *item.selected = 1;
        else
            others = others || *item.selected;
    }
    return others;
}

void PrintWindowLayout(CDraw& view)
{
    const Rect shown = view.ClientRect();
    // A named object, so it lives until the function returns and thus through the whole print.
    WindowPrintOrientation orientation({shown.Width(), shown.Height()});
    BuildPrintLayoutFor(view);
    PrintLayout(&view);
    PrintLayoutList.clear();
}

// Lets a painter work in screen-sized units inside a rectangle of the sheet, so fonts and spacing
// keep their proportions at any resolution. It depends on the resolution that DrawLayout stored
// last.
void DrawAtScreenSize(CDrawContext& context, const Rect& rect,
                      const std::function<void(platform::DrawContext&, const Rect&)>& paint)
{
    if (rect.IsEmpty() || !context.Dc())
        return;
    platform::DrawContext& dc = *context.Dc();
    // With a 96 dpi screen and a 600 dpi sheet the ratio is 0.16, so a rectangle 1000 pixels wide
    // offers the painter 160 units. The lower limits of 1 prevent a division by zero and an empty
    // extent.
    const double ratio = std::max(ScreenPixelsPerInch, 1) / std::max(PrintLayoutPixelsPerInch, 1.0);
    const platform::Size logical{std::max(1, static_cast<int>(std::lround(rect.Width() * ratio))),
                                 std::max(1, static_cast<int>(std::lround(rect.Height() * ratio)))};
    dc.Save();
    dc.SetWindowOrg({0, 0});
    // The window extent gives the painter's units and the viewport extent the real pixels. Save
    // and Restore enclose the change, so the caller's mapping comes back.
    dc.SetWindowExt(logical);
    dc.SetViewportOrg({rect.left, rect.top});
    dc.SetViewportExt({rect.Width(), rect.Height()});
    paint(dc, Rect{0, 0, logical.cx, logical.cy});
    dc.Restore();
}

}  // namespace ob7
