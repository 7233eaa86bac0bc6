/*
 * Runs the program's printing: the printer and page-range dialogs, a print job with its cancel
 * dialog, the measures of print previews, and the one-page snapshot of a window. The dialogs edit
 * a copy of PrinterChoice, so a Cancel leaves the stored printer and output file alone; a
 * confirmed choice is copied back and the next job prints with it. A job runs through PrintJobRun
 * in the order Start, StartPage, EndPage, End, and its window stays disabled until End or a
 * Cancel. The cancel dialog merely raises a flag, which the job looks at between these steps.
 */
#include "ui/framework/print_services.h"

#include <algorithm>
#include <filesystem>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "platform/desktop.h"
#include "platform/image.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/dialog_templates.h"
#include "ui/framework/draw_context.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::Rect;

platform::PrintSettings PrinterChoice;

namespace {

// The product is formed in 64 bits, so large printer coordinates do not overflow before the
// division. The result is cut toward zero, and a zero divisor gives 0.
int MulDiv(int a, int b, int c) { return c ? static_cast<int>(static_cast<long long>(a) * b / c) : 0; }

// The orientation a print dialog left: the user's choice when changed there, or
// confirmed in print set-up.
void TakeOrientation(platform::PrintSettings& edited, bool confirmed) {
    // The comparison has to come before the next line overwrites the stored orientation. The flag
    // is set here and not cleared again, so one choice by the user holds for later windows too.
    if (confirmed || edited.landscape != PrinterChoice.landscape) PrinterChoice.orientationChosen = true;
    PrinterChoice.landscape = edited.landscape;
    // The flag goes back into the copy because callers may assign the whole copy to PrinterChoice
    // afterwards, which would otherwise lose it.
    edited.orientationChosen = PrinterChoice.orientationChosen;
}

}  // namespace

// The old orientation is saved before the proposal replaces it. A square window counts as
// portrait, since the width must exceed the height.
WindowPrintOrientation::WindowPrintOrientation(platform::Size window) : saved_(PrinterChoice.landscape) {
    if (!PrinterChoice.orientationChosen) PrinterChoice.landscape = window.cx > window.cy;
}

WindowPrintOrientation::~WindowPrintOrientation() {
    // If a dialog set orientationChosen during this object's lifetime, the user's orientation
    // stays and the saved one is dropped.
    if (!PrinterChoice.orientationChosen) PrinterChoice.landscape = saved_;
}

bool DoPrintSetup(platform::Window* parent) {
    platform::PrintSettings settings = PrinterChoice;
    bool ok = platform::RunPrintSetupDialog(parent, settings);
    TakeOrientation(settings, ok);  // the orientation survives a Cancel too
    if (!ok) return false;
    PrinterChoice = settings;
    for (CDraw* view : ViewList())
        if (view->IsCreated()) view->Invalidate();
    return true;
}

bool QueryDefaultPrinter(platform::Window* parent) {
    // A chosen output file is enough; no printer is needed then, and no dialog opens.
    if (!PrinterChoice.outputFile.empty() || platform::PrinterAvailable()) return true;
    if (Shell.batchMode != 0) return false;
    platform::PrintSettings settings = PrinterChoice;
    bool ok = platform::RunPrintDialog(parent, settings);
    // With false, the orientation counts as chosen only if it differs from the stored one; a plain
    // OK does not fix it for the run. It is taken before the Cancel test, so a changed orientation
    // survives Cancel.
    TakeOrientation(settings, false);
    if (!ok) return false;
    PrinterChoice = settings;
    // Asked again, because the dialog can be confirmed without leaving a printer or a file.
    return !PrinterChoice.outputFile.empty() || platform::PrinterAvailable();
}

platform::PageGeometry ChosenPageGeometry() {
    platform::PrintSettings settings = PrinterChoice;
    if (settings.outputFile.empty() && !platform::PrinterAvailable())
        settings.outputFile = "preview.pdf";  // names the format only: nothing is written
    return platform::QueryPageGeometry(settings);
}

void LayoutPrintPreview(platform::Dialog& dialog, bool withList) {
    int b = withList ? std::max(dialog.ItemRect(155).bottom, dialog.ItemRect(157).bottom)
                     : dialog.ItemRect(kCmdPrintSetup).bottom;
    platform::Rect client = dialog.ClientRect();
    // The bottom edge b of the controls also serves as the left and right margin. With b = 40 and
    // a client area of 600 x 500 at the origin, 512 x 446 pixels are free. The lower limit of 1
    // keeps the page size and the scale positive.
    int width = std::max(1, client.Width() - 2 * b - client.left - 8);
    int height = std::max(1, client.Height() - client.top - b - 14);
    platform::Size page{width, height};
    const platform::Size physical = ChosenPageGeometry().physical;
    if (physical.cx > 0 && physical.cy > 0) page = physical;
    // The smaller ratio makes the whole sheet fit. A sheet of 1000 x 892 in 512 x 446 gives
    // min(0.512, 0.5) = 0.5, so it is shown as 500 x 446, at x = 6 + 40 + 4 = 50 and y = 44.
    double scale = std::min(width / static_cast<double>(page.cx), height / static_cast<double>(page.cy));
    int w = static_cast<int>(page.cx * scale), h = static_cast<int>(page.cy * scale);
    int x = (width - w) / 2 + b + 4, y = (height - h) / 2 + b + 4;
    dialog.MoveItem(kPreviewArea, platform::Rect{x, y, x + w, y + h});
}

void InvalidatePreviewArea(platform::Dialog& dialog) { dialog.InvalidateItem(kPreviewArea); }

bool RunPrintRangeDialog(platform::Window* parent, int& from, int& to, int pageCount, const std::string& document) {
    platform::PrintSettings settings = PrinterChoice;
    // An untitled document has no folder: the dialog keeps its own proposal.
    if (Shell.batchMode == 0 && std::filesystem::path(document).is_absolute() && !platform::PrinterAvailable()) {
        std::filesystem::path pdf(document);
        pdf.replace_extension(".pdf");
        settings.outputFile = pdf.string();
        settings.printer.clear();
    }
    settings.minPage = 1;
    // A document without pages still gets the range 1 to 1. In a batch run these values are
    // returned as they are.
    settings.maxPage = std::max(1, pageCount);
    settings.fromPage = 1;
    settings.toPage = settings.maxPage;
    settings.selection = false;
    if (Shell.batchMode == 0 && !platform::RunPrintDialog(parent, settings)) return false;
    // A file printed into before, of this document or another, is replaced only when
    // the user says so.
    std::error_code error;
    // The overload with an error code does not throw; when the check itself fails, the file counts
    // as absent and no question is asked.
    if (Shell.batchMode == 0 && !settings.outputFile.empty() && std::filesystem::exists(settings.outputFile, error) &&
        ReportMessage("SBF", kStyleYesNo | kIconQuestion, "Print", "%s already exists.\nDo you want to replace it?",
                      settings.outputFile.c_str()) != kButtonYes)
        return false;
    // Reached after both ways of declining, so neither Cancel nor a No changes PrinterChoice, from
    // or to.
    TakeOrientation(settings, false);
    // Printer and file are copied singly; the page range and the selection flag belong to this
    // call and go back through from and to.
    PrinterChoice.printer = settings.printer;
    PrinterChoice.outputFile = settings.outputFile;
    if (settings.selection) {
        from = -1;
        to = -1;
    } else {
        from = settings.fromPage;
        to = settings.toPage;
    }
    // For a selection this turns from into 1 while to stays -1, so callers recognise a selection
    // by to.
    if (from <= 0) from = 1;
    return true;
}

// --- The job ------------------------------------------------------------------------------

CPrintCancelDlg::CPrintCancelDlg() : CDialog2(*FindDialogTemplate(209)) {}

bool CPrintCancelDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    FocusItem(2);
    return false;
}

void CPrintCancelDlg::OnCancel() {
    // The job is not stopped here. PrintJobRun owns this object and reads the flag through
    // Cancelled(), also after the dialog window is destroyed.
    cancelled = true;
    if (Parent()) Parent()->Enable(true);
    Destroy();
    if (CurrentDialog == this) CurrentDialog = nullptr;
}

int PrintJobRun::Start(platform::Window* window, const std::string& title) {
    window_ = window;
    // Leaves before open_ is set, so End has nothing to undo.
    if (!platform::PrinterAvailable() && PrinterChoice.outputFile.empty()) {
        if (!Shell.demoPlaying) ReportMessage("PE", window, 14093);
        return 0;
    }
    cancel_ = std::make_unique<CPrintCancelDlg>();
    if (cancel_->CreateModeless(window)) {
        cancel_->SetItemText(11000, "'" + title + "' on the");
        cancel_->SetItemText(11001, PrinterChoice.outputFile.empty()
                                         ? (PrinterChoice.printer.empty() ? "default printer" : PrinterChoice.printer)
                                         : PrinterChoice.outputFile);
    }
    if (window) window->Enable(false);
    // Set before the job starts, so that End, on the failure path below, enables the window again
    // and removes the dialog.
    open_ = true;
    if (!job_.Start(PrinterChoice, title)) {
        ReportMessage("PSE", window, 0x10, 14092);
        End();
        return 0;
    }
    // A cancel during the start also gives 0, but without a message. The job is still open then;
    // End aborts it, at the latest from the destructor.
    return Cancelled() ? 0 : 1;
}

platform::DrawContext* PrintJobRun::StartPage() {
    // After a cancel the job is still asked for a page, so callers must test the result for null
    // before drawing.
    if (Cancelled()) job_.Cancel();
    return job_.StartPage();
}

bool PrintJobRun::EndPage() { return job_.EndPage(); }

void PrintJobRun::End() {
    // Makes a second call harmless: callers may call End themselves and the destructor calls it
    // again.
    if (!open_) return;
    open_ = false;
    if (Cancelled()) job_.Abort();
    else job_.End();
    if (window_) window_->Enable(true);
    if (cancel_ && cancel_->IsCreated()) cancel_->Destroy();
    if (CurrentDialog == cancel_.get()) CurrentDialog = nullptr;
    // The printed window stays the one the user works in (a disabled window loses its
    // place on top while the job runs).
    if (auto* view = dynamic_cast<CDraw*>(window_); view && view->frame && view->frame->IsCreated())
        view->frame->Activate();
    window_ = nullptr;
}

// --- Pages ----------------------------------------------------------------------------------

void DrawPageFrame(CDraw& view, CDrawContext& context, bool frame) {
    platform::DrawContext* dc = context.Dc();
    if (!dc) return;
    SelectAndRealizePalette(context);
    // A painted background is filled with or without the outline. Without a background, the frame
    // flag leaves just an outline, and without either nothing is drawn.
    if (view.UsesBackgroundColor(context)) context.SelectSlotBrush(view.GetBackgroundColor(context));
    else if (!frame) return;
    else dc->SetBrush(platform::Brush::Null());
    dc->SetPen(frame ? SlotPen(context, 0) : platform::Pen::Null());
    Rect r = view.GetDrawRect(context);
    // A rectangle drawn with a null pen comes out one pixel short at the right and bottom, so it
    // is enlarged by that pixel.
    if (!frame) {
        ++r.right;
        ++r.bottom;
    }
    dc->Rectangle(r);
}

platform::Point GetPrintMargins(const platform::PrintJob& job) {
    platform::Size physical = job.PhysicalSize(), page = job.PageSize();
    // Half of the unprintable width and height goes to each side, which takes the printable area
    // as centred: 4960 against 4800 pixels gives 80.
    return platform::Point{(physical.cx - page.cx) / 2, (physical.cy - page.cy) / 2};
}

Rect PreviewPageRect(platform::Size physical, platform::Point margins, int printerDpi, int w, int h, bool binding) {
    int extra = binding ? static_cast<int>(0.7 * printerDpi) : 0;
    // Scales printer pixels to preview pixels. At 300 dpi the binding adds 210; with a margin of
    // 50, a sheet 2500 wide and w = 499, left is 260 * 500 / 2500 = 52 and right is 10, so the
    // page spans 52 to 489.
    int left = MulDiv(extra + margins.x, w + 1, physical.cx);
    int right = MulDiv(margins.x, w + 1, physical.cx);
    int top = MulDiv(margins.y, h + 1, physical.cy);
    int bottom = MulDiv(margins.y, h + 1, physical.cy);
    return Rect{left, top, w - right, h - bottom};
}

void SnapshotScale(int width, int height, int screenDpi, int printerDpi, platform::Size printable, double& sx,
                   double& sy) {
    double ratio = std::max(screenDpi, printerDpi) / static_cast<double>(std::max(1, std::min(screenDpi, printerDpi)));
    sx = sy = ratio;
    // Both factors shrink together, which keeps the aspect. At 96 and 600 dpi the ratio is 6.25; a
    // window 1000 wide would need 6250 pixels, so on 4800 the scale drops to 4.8. The height is
    // then tested with the reduced scale.
    if (width * sx > printable.cx && width > 0) {
        double f = printable.cx / (width * sx);
        sx *= f;
        sy *= f;
    }
    if (height * sy > printable.cy && height > 0) {
        double f = printable.cy / (height * sy);
        sx *= f;
        sy *= f;
    }
}

bool PrintWindowSnapshot(platform::Window& window) {
    if (!window.IsCreated()) return false;
    Rect r = window.WindowRect();
    if (r.IsEmpty()) return false;
    // Grabbed before a print dialog can open, so the picture shows the window as it was when the
    // command was given.
    platform::Image image = window.Grab();
    if (image.IsNull()) return false;
    // Only what lies on the screen.
    platform::Point origin = window.ClientToScreen(platform::Point{0, 0});
    platform::Size screen = platform::desktop::ScreenSize();
    // An image 800 wide whose window starts at x = 1500 on a screen of 1920 keeps 420 columns.
    int w = std::min(image.Width(), screen.cx - std::max(0, origin.x));
    int h = std::min(image.Height(), screen.cy - std::max(0, origin.y));
    if (w <= 0 || h <= 0) return false;
    // Without a printer the print dialog may choose one (or a PDF file); Cancel prints
    // nothing. A batch has no dialog: the job reports the missing printer.
    if (!platform::PrinterAvailable() && PrinterChoice.outputFile.empty() && Shell.batchMode == 0 &&
        !QueryDefaultPrinter(&window))
        return false;
    // The destructor ends the job, so the early returns below also enable the window again.
    PrintJobRun run;
    if (!run.Start(&window, window.Text())) return false;
    platform::DrawContext* dc = run.StartPage();
    if (!dc) return false;
    platform::Size printable = run.Job().PageSize();
    double sx, sy;
    SnapshotScale(w, h, platform::desktop::LogicalDpi(), run.Job().Dpi(), printable, sx, sy);
    int pw = static_cast<int>(w * sx), ph = static_cast<int>(h * sy);
    int x = (printable.cx - pw) / 2, y = (printable.cy - ph) / 2;
    dc->StretchBlt(Rect{x, y, x + pw, y + ph}, image, Rect{0, 0, w, h});
    run.EndPage();
    run.End();
    return true;
}

}  // namespace ob7
