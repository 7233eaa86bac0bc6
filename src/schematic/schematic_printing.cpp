// Printing a schematic: each page prints as columns and rows of printer sheets at the
// circuit's print scale, from the grid's origin to the page's right and bottom edges.
// The "Print Preview" dialog shows a page's sheets as they print and sets the scale,
// User (a percentage) or Auto (the largest page fits on one sheet, at 100% at most); a
// new schematic prints at Auto.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "circuit/views/text_print_pages.h"
#include "foundation/font_record.h"
#include "foundation/messages.h"
#include "platform/desktop.h"
#include "schematic/schematic_view.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/print_layout.h"
#include "ui/framework/print_services.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

enum PreviewId : int {
    kPreviewTemplate = 12511, kIdScale = 10, kIdAutoPercent = 101, kIdAuto = 150, kIdUser = 151, kIdNextPage = 152,
    kIdPriorPage = 153, kIdPageCombo = 12512, kIdApply = 12321, kIdPreviewPrint = 57607,
    kIdPreviewSetup = 57606, kIdPreviewProperties = 15678, kIdPreviewArea = kPreviewArea,
};
constexpr int kMsgScaleRange = 14091;
constexpr int kLowestPercent = 1, kHighestPercent = 600;
// Auto fits the page into this part of the sheet's printable width and height.
constexpr double kAutoFill = 0.98;

// At least 1, since GetPrintScale divides by it.
int ScreenDpi() { return std::max(ScreenPixelsPerInch, 1); }

// The scale and sheet calculations divide by these three numbers, so they ask here first and fall
// back to a plain result when one is zero or negative.
bool UsableSheet(const platform::PageGeometry& sheet)
{
    return sheet.dpi > 0 && sheet.printable.cx > 0 && sheet.printable.cy > 0;
}

platform::DialogTemplate PreviewTemplate()
{
    using platform::ControlKind;
    using platform::Rect;
    return platform::DialogTemplate{kPreviewTemplate, "Print Preview", {420, 300}, {
        {ControlKind::PushButton, kIdNextPage, "&Next Page", Rect{7, 7, 57, 21}},
        {ControlKind::PushButton, kIdPriorPage, "&Prior Page", Rect{61, 7, 111, 21}},
        {ControlKind::Static, 100, "Page", Rect{117, 10, 135, 20}},
        {ControlKind::ComboList, kIdPageCombo, "", Rect{137, 8, 217, 20}},
        {ControlKind::PushButton, kIdPreviewPrint, "&Print...", Rect{223, 7, 273, 21}},
        {ControlKind::PushButton, kIdPreviewSetup, "&Setup...", Rect{277, 7, 327, 21}},
        {ControlKind::PushButton, kIdPreviewProperties, "Properties...", Rect{331, 7, 381, 21}},
        {ControlKind::GroupBox, 102, "Scale", Rect{7, 24, 217, 48}},
        {ControlKind::RadioButton, kIdAuto, "Auto", Rect{13, 34, 45, 44}, platform::kCtlGroup},
        {ControlKind::RadioButton, kIdUser, "User", Rect{49, 34, 81, 44}},
        {ControlKind::Edit, kIdScale, "", Rect{85, 33, 111, 45}},
        {ControlKind::Static, 103, "%", Rect{113, 35, 121, 45}},
        {ControlKind::Static, kIdAutoPercent, "", Rect{125, 35, 171, 45}},
        {ControlKind::PushButton, kIdApply, "&Apply", Rect{175, 32, 213, 46}},
        {ControlKind::DefPushButton, 1, "OK", Rect{223, 29, 265, 43}},
        {ControlKind::PushButton, 2, "Cancel", Rect{269, 29, 311, 43}},
        {ControlKind::PushButton, kIdHelp, "&Help...", Rect{315, 29, 357, 43}},
        {ControlKind::OwnerDrawButton, kIdPreviewArea, "", Rect{7, 52, 413, 293}},
    }};
}

// The dialog works on the document's own scale: each accepted change is written through at once,
// so that the preview and the Print button use it. opened_ holds the scale from before, for
// OnCancel to put back and for OnOK to tell whether anything changed.
class CSchematicPrintPreviewDlg : public CDialog2 {
public:
    explicit CSchematicPrintPreviewDlg(CCirDraw& view)
        : CDialog2(PreviewTemplate(), nullptr, &view), view_(view)
    {
        OnCommand(kIdNextPage, [this](int) { ShowPage(page_ + 1); });
        OnCommand(kIdPriorPage, [this](int) { ShowPage(page_ - 1); });
        OnCommand(kIdPreviewPrint, [this](int) { view_.PrintPages(); });
        // A changed printer or paper alters the sheets but not the scale, so setupUsed_ remembers
        // it and OnOK reports it in its result.
        OnCommand(kIdPreviewSetup, [this](int) {
            if (DoPrintSetup(this)) {
                setupUsed_ = true;
                Repaint();
            }
        });
        OnCommand(kIdPreviewProperties, [this](int) {
            view_.Properties();
            Repaint();
        });
        for (int id : {kIdAuto, kIdUser})
            OnCommand(id, [this](int) {
                // Reading the edit under the newly checked button is what switches the mode. With
                // 50 in the edit, Auto stores -2.0 and User stores 2.0, so the user's percentage
                // survives a detour through Auto.
                ReadPercent(true);
                ShowPercent();
                EnableItem(kIdScale, IsButtonChecked(kIdUser) != 0);
                Repaint();
            });
    }

    bool OnInitDialog() override
    {
        CDialog2::OnInitDialog();
        Move(platform::desktop::WorkArea());
        // The preview takes the room under the buttons.
        const platform::Rect client = ClientRect(), area = ItemRect(kIdPreviewArea);
        MoveItem(kIdPreviewArea, {area.left, area.top, std::max(area.left + 1, client.right - area.left),
                                  std::max(area.top + 1, client.bottom - area.left)});
        // Has to be read before a control can write a new scale.
        opened_ = view_.PrintScaleSetting();
        SetEditLimit(kIdScale, 3);
        const bool automatic = opened_ < 0;
        CheckRadioButton(kIdAuto, kIdUser, automatic ? kIdAuto : kIdUser);
        ShowPercent();
        EnableItem(kIdScale, !automatic);
        for (const PageRecord& p : view_.document->pages)
            AddString(kIdPageCombo, p.name);
        ShowPage(0);
        return true;
    }

    void OnControlNotify(int id, platform::Notify code) override
    {
        if (id == kIdPageCombo && code == platform::Notify::SelChange)
            ShowPage(CurSel(kIdPageCombo));
        else if (id == kIdScale && code == platform::Notify::KillFocus) {
            // An unusable number is not reported when the focus leaves. ReadPercent has left the
            // scale alone, and ShowPercent then puts the percentage in force back into the edit.
            if (ReadPercent(false) && IsButtonChecked(kIdUser))
                Repaint();
            ShowPercent();
        }
    }

    void OnOK() override
    {
        // The edit's last word counts even when the focus never left it.
        if (!ReadPercent(true))
            return;
        // Compares with the scale at opening, so going from 50% to 75% and back to 50% leaves the
        // document unmodified.
        const bool changed = view_.PrintScaleSetting() != opened_;
        if (changed) {
            view_.document->modified = true;
            view_.SetModified(1);
        }
        EndDialogSavePos(changed || setupUsed_ ? 1 : 0);
    }

    void OnCancel() override
    {
        // Undoes what ReadPercent wrote while the dialog was open. The modified flag needs no
        // reset, since only OnOK sets it for the scale.
        view_.SetPrintScaleSetting(opened_);
        EndDialogSavePos(0);
    }

    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override
    {
        if (item.controlId != kIdPreviewArea)
            return CDialog2::OnDrawItem(dc, item);
        CDrawContext context(&dc);
        const platform::Color paper = view_.UsesBackgroundColor(context)
                                          ? dc.ResolveColor(SlotPen(context, view_.document->appearance.background).color)
                                          : platform::Rgb(255, 255, 255);
        dc.FillRect(item.rect, platform::Brush::Solid(paper));
        const platform::PageGeometry sheet = ChosenPageGeometry();
        // Without a usable sheet the area stays blank paper.
        if (!UsableSheet(sheet))
            return;
        const platform::Rect inner{item.rect.left + 2, item.rect.top + 2, item.rect.right - 2, item.rect.bottom - 2};
        view_.DrawPreviewSheets(context, inner, page_, sheet);
        // The Auto percentage depends on the sheet and on the drawing's extent, so it is refreshed
        // with each repaint of the preview. A scale of 2 reads as (50%); the User button clears
        // the text.
        if (IsButtonChecked(kIdAuto)) {
            const double scale = view_.GetPrintScale(sheet);
            char text[32];
            std::snprintf(text, sizeof text, "(%d%%)", scale > 0 ? static_cast<int>(std::lround(100 / scale)) : 100);
            SetItemText(kIdAutoPercent, text);
        } else {
            SetItemText(kIdAutoPercent, "");
        }
    }

    int Page() const { return page_; }

private:
    void ShowPage(int page)
    {
        const int pages = static_cast<int>(view_.document->pages.size());
        // Any number may come in. In a document without pages it becomes 0, and both buttons are
        // disabled.
        page_ = std::clamp(page, 0, std::max(0, pages - 1));
        SetCurSel(kIdPageCombo, page_);
        EnableItem(kIdNextPage, page_ + 1 < pages);
        EnableItem(kIdPriorPage, page_ > 0);
        Repaint();
    }
    void Repaint() { InvalidateItem(kIdPreviewArea); }
    // The percentage shown for the scale: 100 / |scale|.
    void ShowPercent()
    {
        // The scale is the inverse of the percentage and its sign only marks Auto, so -2.0 and 2.0
        // both show 50. A scale of 0 shows 100, which is also how GetPrintScale treats it.
        const double s = std::abs(view_.PrintScaleSetting());
        SetItemText(kIdScale, std::to_string(s > 0 ? static_cast<int>(std::lround(100 / s)) : 100));
    }
    // The edit's percentage into the scale, negative for Auto. A number outside 1..600
    // changes nothing; with User checked and `tell` it is reported. False then.
    bool ReadPercent(bool tell)
    {
        const bool automatic = IsButtonChecked(kIdAuto) != 0;
        const std::string text = ItemText(kIdScale);
        char* end = nullptr;
        const long p = std::strtol(text.c_str(), &end, 10);
        // The whole text must be a number: strtol stops at the x of 75x, and *end then refuses it.
        // A number too long for a long comes back as its largest value and fails the upper limit.
        if (text.empty() || end == text.c_str() || *end != '\0' || p < kLowestPercent || p > kHighestPercent) {
            if (!automatic && tell)
                ReportMessage("DE", this, kMsgScaleRange);
            if (!automatic)
                return false;
            // Auto keeps the magnitude it had.
            view_.SetPrintScaleSetting(-std::abs(view_.PrintScaleSetting()));
            return true;
        }
        // 50 gives 2.0 and 200 gives 0.5; Auto stores the same magnitude below zero.
        const double scale = 100.0 / static_cast<double>(p);
        view_.SetPrintScaleSetting(automatic ? -scale : scale);
        return true;
    }

    CCirDraw& view_;
    double opened_ = 1.0;
    bool setupUsed_ = false;
    int page_ = 0;
};

}  // namespace

double CCirDraw::PrintScaleSetting() const { return document ? document->schematic.printerScale : 1.0; }

void CCirDraw::SetPrintScaleSetting(double scale)
{
    if (document)
        document->schematic.printerScale = scale;
}

// Returns how many times the drawing is reduced: 2 prints at 50%, 0.5 at 200%. The result is
// always above zero, whatever the setting, so callers can divide by it. A negative setting means
// Auto, and its magnitude plays no part in the result.
double CCirDraw::GetPrintScale(const platform::PageGeometry& sheet)
{
    const double setting = PrintScaleSetting();
    // 0 is a User scale; it prints at 100%.
    if (setting > 0)
        return setting;
    if (setting == 0)
        return 1.0;
    if (!UsableSheet(sheet) || !document)
        return 1.0;
    // The printer's pixels in one grid step of eight units at 100%. A 600 dpi printer and a 96 dpi
    // screen give 600 * 8 / 96 = 50.
    const double unit = sheet.dpi * 8.0 / ScreenDpi();
    const double sx = unit / (sheet.printable.cx * kAutoFill), sy = unit / (sheet.printable.cy * kAutoFill);
    double scale = 0;
    for (int page = 0; page < static_cast<int>(document->pages.size()); ++page) {
        const PageExtents& e = CachedPageExtents(page);
        if (!e.any)
            continue;
        // The largest need of all pages and both directions wins, so one scale serves the whole
        // document. With 50 pixels a step, a printable width of 4800 and a right edge at grid 187,
        // the width asks for 188 * 50 / (4800 * 0.98), about 2.0. The added step leaves room
        // beyond the last grid line.
        scale = std::max({scale, (e.bounds.right + 1) * sx, (e.bounds.bottom + 1) * sy});
    }
    // A small drawing is not blown up: its parts print at their own size.
    return scale > 0 ? std::max(scale, 1.0) : 1.0;
}

// Cuts one page into sheets. PrintPages and DrawPreviewSheets both take their grid from here,
// which is why the preview shows the same sheets as the print. A page without a drawing gets its
// tile size but no columns or rows are worked out for it.
SheetGrid CCirDraw::PageSheets(int page, const platform::PageGeometry& sheet)
{
    SheetGrid grid;
    if (!UsableSheet(sheet))
        return grid;
    const double scale = GetPrintScale(sheet);
    // A sheet's printable area in world units: a screen pixel a unit at 100%.
    grid.tile.cx = std::max(1, static_cast<int>(static_cast<double>(ScreenDpi()) * sheet.printable.cx * scale / sheet.dpi));
    grid.tile.cy = std::max(1, static_cast<int>(static_cast<double>(ScreenDpi()) * sheet.printable.cy * scale / sheet.dpi));
    const PageExtents& e = CachedPageExtents(page);
    if (!e.any)
        return grid;
    const int64_t w = static_cast<int64_t>(e.bounds.right) * 8, h = static_cast<int64_t>(e.bounds.bottom) * 8;
    // Rounds up, so a started sheet counts as a whole one: 3200 units on tiles of 1536 give (3200
    // + 1535) / 1536 = 3 columns.
    grid.columns = static_cast<int>((w + grid.tile.cx - 1) / grid.tile.cx);
    grid.rows = static_cast<int>((h + grid.tile.cy - 1) / grid.tile.cy);
    return grid;
}

platform::Size CCirDraw::GetCachedTileSize()
{
    // The sheet the page breaks stand for: the chosen printer's, or the default page a
    // print without a printer goes to. Kept until the scale or the printer changes.
    const std::string key = PrinterChoice.printer + "|" + PrinterChoice.outputFile + "|" +
                            (PrinterChoice.landscape ? "L" : "P") + "|" + std::to_string(PrintScaleSetting()) +
                            // Auto follows the drawing's extent.
                            (PrintScaleSetting() < 0 && document ? "|" + std::to_string(document->changeCount) : "");
    // The key holds what the size was worked out from, so a changed printer, orientation or scale
    // misses here without anyone having to clear the cache.
    if (tileSizeCache_.cx > 0 && tileSizeKey_ == key)
        return tileSizeCache_;
    const platform::PageGeometry sheet = platform::QueryPageGeometry(PrinterChoice);
    // A failed query leaves the cache and its key untouched, so the next call asks the printer
    // again.
    if (!UsableSheet(sheet))
        return {};
    const double scale = GetPrintScale(sheet);
    // The same formula as in PageSheets; the two have to stay alike, or the page breaks would not
    // fall where the sheets end.
    tileSizeCache_.cx = std::max(1, static_cast<int>(static_cast<double>(ScreenDpi()) * sheet.printable.cx * scale / sheet.dpi));
    tileSizeCache_.cy = std::max(1, static_cast<int>(static_cast<double>(ScreenDpi()) * sheet.printable.cy * scale / sheet.dpi));
    tileSizeKey_ = key;
    return tileSizeCache_;
}

void CCirDraw::DrawPreviewSheets(CDrawContext& context, const platform::Rect& rect, int page,
                                 const platform::PageGeometry& sheet)
{
    const SheetGrid grid = PageSheets(page, sheet);
    // A page without sheets would make the divisions below divide by zero.
    if (grid.Count() == 0)
        return;
    // The sheets side by side, as large as the rectangle holds them, keeping their shape.
    const double across = static_cast<double>(grid.columns) * sheet.printable.cx;
    const double down = static_cast<double>(grid.rows) * sheet.printable.cy;
    // The tighter direction decides. Two sheets of 4800 by 6400 side by side in 960 by 900 pixels
    // allow 0.1 across and 0.14 down, so each is drawn 480 by 640, and the 260 pixels left over in
    // height are shared above and below.
    const double fit = std::min((rect.right - rect.left) / across, (rect.bottom - rect.top) / down);
    const int sheetW = std::max(1, static_cast<int>(sheet.printable.cx * fit));
    const int sheetH = std::max(1, static_cast<int>(sheet.printable.cy * fit));
    const int left = rect.left + (rect.right - rect.left - sheetW * grid.columns) / 2;
    const int top = rect.top + (rect.bottom - rect.top - sheetH * grid.rows) / 2;
    platform::DrawContext& dc = *context.Dc();
    int number = 0;
    for (int row = 0; row < grid.rows; ++row)
        for (int column = 0; column < grid.columns; ++column) {
            SheetPlacement place;
            place.rect = {left + column * sheetW, top + row * sheetH, left + (column + 1) * sheetW,
                          top + (row + 1) * sheetH};
            place.originX = column * grid.tile.cx;
            place.originY = row * grid.tile.cy;
            // World units per preview pixel: a tile of 1536 units drawn 480 pixels wide gives 3.2.
            // sheetW is at least 1, which keeps this division valid in a tiny preview.
            place.scale = static_cast<double>(grid.tile.cx) / sheetW;
            place.sheet = ++number;
            place.sheets = grid.Count();
            // The resolution the reduced sheet stands for: 480 pixels for 4800 at 600 dpi make 60.
            place.pixelsPerInch = static_cast<double>(sheetW) * sheet.dpi / sheet.printable.cx;
            PaintSheet(context, page, place);
            // Where one sheet ends and the next begins.
            platform::Pen edge = platform::Pen::Solid(platform::Rgb(128, 128, 128));
            edge.style = platform::PenStyle::Dot;
            dc.SetPen(edge);
            // The null brush keeps the outline from covering the sheet painted just before it.
            dc.SetBrush(platform::Brush::Null());
            dc.Rectangle(place.rect);
        }
}

// Fits a whole page into one rectangle for the shared print layout. The print scale and the
// printer's sheets play no part here.
void CCirDraw::DrawPageInRect(CDrawContext& context, const platform::Rect& rect, int page)
{
    if (!document || page < 0 || page >= static_cast<int>(document->pages.size()) || rect.IsEmpty())
        return;
    // The page's drawing from the grid's origin, two units beyond its extent, as large
    // as the rectangle holds it.
    const PageExtents& e = CachedPageExtents(page);
    const double w = ((e.any ? e.bounds.right : 0) + 2) * 8.0, h = ((e.any ? e.bounds.bottom : 0) + 2) * 8.0;
    SheetPlacement place;
    place.rect = rect;
    // The larger ratio is needed for both directions to fit: 800 by 400 units in 400 by 100 pixels
    // ask for 2 and 4, and 4 draws the page 200 by 100. An empty page still counts as 16 units
    // each way, so the scale is never zero.
    place.scale = std::max(w / rect.Width(), h / rect.Height());
    place.sheet = place.sheets = 1;
    place.pixelsPerInch = PrintLayoutPixelsPerInch;
    PaintSheet(context, page, place);
}

int CCirDraw::PrintLayoutItemCount()
{
    // The schematic is on the sheet while it is the circuit analysed, one item a page.
    return document && Shell.activeCircuitView == this ? static_cast<int>(document->pages.size()) : 0;
}

// Hands out addresses inside the page's own settings, so the layout edits the document directly
// and calls PrintLayoutEdited to have it marked as modified. The pointers hold only while the list
// of pages stays as it is. On false they are not set.
bool CCirDraw::PrintLayoutSlot(int item, int32_t*& selected, double*& place)
{
    if (!document || item < 0 || item >= static_cast<int>(document->pages.size()))
        return false;
    PrintPreviewSetting& slot = document->pages[static_cast<size_t>(item)].preview[PrintLayoutAnalysis()];
    selected = &slot.on;
    place = slot.place;
    return true;
}

std::string CCirDraw::PrintLayoutItemName(int item)
{
    if (!document || item < 0 || item >= static_cast<int>(document->pages.size()))
        return GetFrameTitle();
    return document->displayName + ":" + document->pages[static_cast<size_t>(item)].name;
}

void CCirDraw::DrawPrintLayoutItem(CDrawContext& context, const platform::Rect& rect, int item)
{
    DrawPageInRect(context, rect, item);
}

int32_t* CCirDraw::PrintLayoutSwitches(bool blackBorder)
{
    if (!document)
        return nullptr;
    return blackBorder ? document->printBlackBorder : document->printAutoTile;
}

void CCirDraw::PrintLayoutEdited()
{
    if (!document)
        return;
    document->modified = true;
    SetModified(1);
}

// Returns the number of sheets that went through, not of pages; 0 also stands for a cancelled
// dialog or a job that did not start.
int CCirDraw::PrintPages()
{
    if (!document || document->pages.empty())
        return 0;
    const int pages = static_cast<int>(document->pages.size());
    int from = 1, to = pages;
    if (!RunPrintRangeDialog(this, from, to, pages, DocumentPath()))
        return 0;
    // A negative first page is the dialog's sign for the selection. ActivePage counts from 0 and
    // the range from 1.
    if (from < 0) {
        // The selection: the page the user works on.
        from = to = ActivePage() + 1;
    }
    from = std::clamp(from, 1, pages);
    // Limited from below by the corrected first page, so the range is never empty: 7 to 9 in a
    // document of five pages prints page 5.
    to = std::clamp(to, from, pages);
    PrintJobRun run;
    const std::string title = GetFrameTitle();
    if (!run.Start(this, title.empty() ? document->displayName : title))
        return 0;
    // The geometry comes from the started job, not from the printer choice, so the sheets match
    // the device that is really printing. Under Auto the scale follows it as well.
    platform::PageGeometry sheet;
    sheet.dpi = run.Job().Dpi();
    sheet.printable = run.Job().PageSize();
    sheet.physical = run.Job().PhysicalSize();
    int printed = 0;
    bool stop = false;
    for (int page = from - 1; page < to && !stop; ++page) {
        const SheetGrid grid = PageSheets(page, sheet);
        // World units per printer pixel: 1536 units over 4800 pixels give 0.32.
        const double scale = static_cast<double>(grid.tile.cx) / std::max(1, sheet.printable.cx);
        int number = 0;
        // Row by row from the left, the same numbering as in DrawPreviewSheets. The stop flag has
        // to be tested in all three loops, since a break leaves only the innermost one.
        for (int row = 0; row < grid.rows && !stop; ++row)
            for (int column = 0; column < grid.columns && !stop; ++column) {
                platform::DrawContext* dc = run.StartPage();
                if (!dc) {
                    stop = true;
                    break;
                }
                CDrawContext context(dc);
                SelectAndRealizePalette(context);
                SheetPlacement place;
                place.rect = {0, 0, sheet.printable.cx, sheet.printable.cy};
                place.originX = column * grid.tile.cx;
                place.originY = row * grid.tile.cy;
                place.scale = scale;
                place.sheet = ++number;
                place.sheets = grid.Count();
                place.pixelsPerInch = sheet.dpi;
                PaintSheet(context, page, place);
                // A sheet that failed or was cancelled is not counted, and no further one is
                // started.
                if (!run.EndPage() || run.Cancelled())
                    stop = true;
                else
                    ++printed;
            }
    }
    // Reached after a failure or a cancel too, so a started job is always ended.
    run.End();
    return printed;
}

void CCirDraw::Print()
{
    if (textArea.IsCreated() && textArea.HasFocus()) {
        // Printing reads document->text, so what was typed in the text area must be brought there
        // first.
        SyncTextToDocument();
        TextPageColours colours;
        colours.text = EditorTextColour();
        colours.comment = EditorCommentColour();
        PrintTextPages(this, GetFrameTitle(), document->text, document->textFont, colours);
        return;
    }
    PrintPages();
}

void CCirDraw::PrintPreview()
{
    if (!document)
        return;
    // The shared layout takes over whichever part of the view has the focus, so this test comes
    // before the one for the text area.
    if (Shell.analysisKind != -1) {
        // During an analysis the circuit's pages share a sheet with its plots.
        ShowPrinterPreview(this);
        return;
    }
    if (textArea.IsCreated() && textArea.HasFocus()) {
        SyncTextToDocument();
        TextPreviewSource source;
        source.title = GetFrameTitle();
        source.text = document->text;
        source.font = document->textFont;
        source.colours.text = EditorTextColour();
        source.colours.comment = EditorCommentColour();
        source.setFont = [this](const FontRecord& font) { SetTextAreaFont(&font, true); };
        ShowTextPrintPreview(this, source);
    } else {
        CSchematicPrintPreviewDlg dialog(*this);
        dialog.DoModal();
    }
    // The scale may have changed in the dialog, and with it the page breaks the views stand on, so
    // all of them repaint, even after Cancel.
    for (CDraw* view : ViewList())
        view->Invalidate();
}

}  // namespace ob7
