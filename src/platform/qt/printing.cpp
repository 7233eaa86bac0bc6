// Printing through QPrinter: dialogs, and jobs to a printer or a PDF file. Between
// pages the job pumps queued input so a cancel button can be pressed.

#include "platform/printing.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/application.h"
#include "platform/draw_context.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

// An output file wins over a printer name; with neither, the QPrinter keeps its default printer. A
// copy count of 0 or less becomes 1.
void ApplySettings(QPrinter& printer, const PrintSettings& s) {
    if (!s.outputFile.empty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(ToQString(s.outputFile));
    } else if (!s.printer.empty()) {
        printer.setPrinterName(ToQString(s.printer));
    }
    printer.setPageOrientation(s.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setCopyCount(std::max(s.copies, 1));
    printer.setColorMode(s.monochrome ? QPrinter::GrayScale : QPrinter::Color);
}

// A chosen printer clears the output file, because ApplySettings would otherwise go on preferring
// the file. For a PDF the printer name stays, and an empty file name leaves the earlier one.
void ReadSettings(const QPrinter& printer, PrintSettings& s) {
    s.landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // "Print to File" in the dialog chooses a PDF file in place of the printer.
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        s.printer = FromQString(printer.printerName());
        s.outputFile.clear();
    } else if (!printer.outputFileName().isEmpty()) {
        s.outputFile = FromQString(printer.outputFileName());
    }
    s.copies = printer.copyCount();
    s.monochrome = printer.colorMode() == QPrinter::GrayScale;
}

bool RunDialog(Window* parent, PrintSettings& settings, bool setupOnly) {
    std::function<bool(PrintSettings&)> answer;
    if (backend::TakePrintDialogAnswer(answer)) {
        // The script works on a copy, so a refusal leaves the caller's settings as they were, just
        // as a cancelled native dialog does.
        PrintSettings edited = settings;
        if (!answer(edited)) return false;
        settings = edited;
    } else {
        QPrinter printer;
        ApplySettings(printer, settings);
        QWidget* owner = parent && parent->Peer() ? parent->Peer()->widget.data() : nullptr;
        QPrintDialog dialog(&printer, owner);
        if (setupOnly) {
            dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
            dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        } else {
            dialog.setMinMax(settings.minPage, settings.maxPage);
            dialog.setFromTo(settings.fromPage, settings.toPage);
            dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
        }
        backend::EnterModal();
        int result = dialog.exec();
        backend::LeaveModal();
        if (result != QDialog::Accepted) return false;
        ReadSettings(printer, settings);
        if (!setupOnly) {
            settings.selection = dialog.printRange() == QAbstractPrintDialog::Selection;
            if (dialog.printRange() == QAbstractPrintDialog::PageRange) {
                settings.fromPage = dialog.fromPage();
                settings.toPage = dialog.toPage();
            } else {
                // Without a page range the whole of minPage to maxPage is set, also for a
                // selection, which the caller tells by the selection flag.
                settings.fromPage = settings.minPage;
                settings.toPage = settings.maxPage;
            }
        }
    }
    // Applies to scripted and native answers alike: a fromPage of 0 becomes 1, while toPage is
    // left alone.
    if (!setupOnly && settings.fromPage < 1) settings.fromPage = 1;
    return true;
}

}  // namespace

bool RunPrintDialog(Window* parent, PrintSettings& settings) { return RunDialog(parent, settings, false); }
bool RunPrintSetupDialog(Window* parent, PrintSettings& settings) { return RunDialog(parent, settings, true); }

bool PrinterAvailable() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

// A PNG output file takes the pages as pictures at this resolution: page 1 under the
// file's name, page n under "<name>-n.png".
constexpr int kPictureDpi = 150;

// At least one character must precede the extension: "a.PNG" passes and ".png" alone does not.
// PicturePath relies on this test when it cuts four characters off.
bool IsPictureFile(const std::string& path) {
    return path.size() > 4 && QString::fromStdString(path.substr(path.size() - 4)).compare(".png", Qt::CaseInsensitive) == 0;
}

struct PrintJobImpl {
    QPrinter printer{QPrinter::HighResolution};
    // Holds a painter on printer or picture, so End and Abort reset it while both still exist.
    std::unique_ptr<DrawContext> page;
    bool open = false;
    std::string outputFile;
    std::unique_ptr<QImage> picture;  // the page being drawn, for a PNG output file

    int Dpi() const { return picture ? kPictureDpi : printer.resolution(); }
    std::string PicturePath(int page) const {
        // The index counts from 0: for "plan.png" index 0 gives "plan.png" and index 1 gives
        // "plan-2.png".
        if (page == 0) return outputFile;
        return outputFile.substr(0, outputFile.size() - 4) + "-" + std::to_string(page + 1) + ".png";
    }
};

PrintJob::PrintJob() = default;
PrintJob::~PrintJob() {
    if (impl_ && impl_->open) Abort();
}

bool PrintJob::Start(const PrintSettings& settings, const std::string& title) {
    if (impl_ && impl_->open) return false;
    impl_ = std::make_unique<PrintJobImpl>();
    cancelled_ = false;
    pages_ = 0;
    const bool picture = IsPictureFile(settings.outputFile);
    PrintSettings sheet = settings;
    // The PNG name must not reach the QPrinter as its PDF file; the printer only supplies the page
    // layout here.
    if (picture) sheet.outputFile.clear();
    ApplySettings(impl_->printer, sheet);
    if (picture) impl_->printer.setOutputFormat(QPrinter::PdfFormat);  // the sheet's geometry, no printer needed
    impl_->printer.setDocName(ToQString(title));
    impl_->outputFile = settings.outputFile;
    if (picture) {
        // One image of the printable area serves all pages; 8 by 10 inches give 1200 by 1500
        // pixels.
        const QRect r = impl_->printer.pageLayout().paintRectPixels(kPictureDpi);
        impl_->picture = std::make_unique<QImage>(r.width(), r.height(), QImage::Format_RGB32);
    }
    if (!impl_->picture && !impl_->printer.isValid()) return false;
    impl_->open = true;
    return true;
}

// Returns a context the job owns, or null when the job is not open, was cancelled or cannot start
// the page. A PNG page gets a new context that lasts until EndPage; a printer or PDF job keeps one
// for the whole document, so drawing state set on one page is still there on the next.
DrawContext* PrintJob::StartPage() {
    if (!impl_ || !impl_->open) return nullptr;
    Application::PumpMessages();  // the cancel button of a printing dialog may be pressed
    if (cancelled_) return nullptr;
    if (impl_->picture) {
        // A painter still active on the image must end before the image is cleared of the previous
        // page.
        impl_->page.reset();
        impl_->picture->fill(Qt::white);
        auto ctx = std::make_unique<DrawContextImpl>();
        if (!ctx->Begin(impl_->picture.get(), DeviceKind::Printer)) return nullptr;
        ctx->dpiX = ctx->dpiY = kPictureDpi;
        impl_->page = std::make_unique<DrawContext>(std::move(ctx));
        return impl_->page.get();
    }
    if (pages_ == 0) {
        auto ctx = std::make_unique<DrawContextImpl>();
        if (!ctx->Begin(&impl_->printer, DeviceKind::Printer)) {
            impl_->open = false;
            return nullptr;
        }
        ctx->dpiX = impl_->printer.resolution();
        ctx->dpiY = impl_->printer.resolution();
        ctx->monochrome = impl_->printer.colorMode() == QPrinter::GrayScale;
        impl_->page = std::make_unique<DrawContext>(std::move(ctx));
    } else if (!impl_->printer.newPage()) {
        return nullptr;
    }
    return impl_->page.get();
}

bool PrintJob::EndPage() {
    if (!impl_ || !impl_->page) return false;
    if (impl_->picture) {
        impl_->page.reset();  // ends the painter
        // pages_ still counts the finished pages before this one, which makes it the index
        // PicturePath expects. A failed save does not count the page.
        if (!impl_->picture->save(ToQString(impl_->PicturePath(pages_)), "PNG")) return false;
    }
    ++pages_;
    Application::PumpMessages();
    return !cancelled_;
}

bool PrintJob::End() {
    if (!impl_ || !impl_->open) return false;
    if (cancelled_) {
        Abort();
        return false;
    }
    impl_->page.reset();  // ends the painter, which finishes the document
    impl_->open = false;
    return pages_ > 0;
}

void PrintJob::Abort() {
    if (!impl_ || !impl_->open) return;
    // Must come before the reset: ending the painter finishes the document, and an aborted one
    // must not be completed.
    impl_->printer.abort();
    impl_->page.reset();
    impl_->open = false;
    // Done after the painter has ended. PNG pages already saved stay on disk.
    if (!impl_->outputFile.empty() && !impl_->picture) QFile::remove(ToQString(impl_->outputFile));
}

// No painter is started, so nothing is printed or written. This QPrinter has the default screen
// resolution mode while a job uses HighResolution, so the sizes belong with g.dpi and may differ
// from PageSize and PhysicalSize.
PageGeometry QueryPageGeometry(const PrintSettings& settings) {
    QPrinter printer;
    ApplySettings(printer, settings);
    PageGeometry g;
    g.dpi = printer.resolution();
    QRect full = printer.pageLayout().fullRectPixels(g.dpi);
    QRect paint = printer.pageLayout().paintRectPixels(g.dpi);
    g.physical = Size{full.width(), full.height()};
    g.printable = Size{paint.width(), paint.height()};
    return g;
}

Size PrintJob::PageSize() const {
    if (!impl_) return {};
    QRect r = impl_->printer.pageLayout().paintRectPixels(impl_->Dpi());
    return Size{r.width(), r.height()};
}

Size PrintJob::PhysicalSize() const {
    if (!impl_) return {};
    QRect r = impl_->printer.pageLayout().fullRectPixels(impl_->Dpi());
    return Size{r.width(), r.height()};
}

// Gives 0 before the first Start, so a caller must not divide by it then.
int PrintJob::Dpi() const { return impl_ ? impl_->Dpi() : 0; }

}  // namespace platform
