// Open and save file dialogs, colour and font choice.

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QUrl>
#include <QFileInfo>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "platform/automation.h"
#include "platform/file_dialog.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

// Runs the open, save, colour and font dialogs modally and hands the user's choice back through
// the caller's arguments. Each first asks the backend for a scripted answer, and only without one
// is a Qt dialog built. A file dialog is set up in a fixed order: user script, accept and file
// mode, PrepareFileDialog, then RunFileDialog, which sizes it, executes it and collects the
// result. Its signal handlers refer to the caller's options, which must therefore outlive the
// dialog. The options last used and the last dialog size are kept in function statics for the
// whole run.
FileDialogOptions& LastOptions() {
    static FileDialogOptions last;
    return last;
}

// What the user saw, for the tests; the callbacks belong to the caller's run only.
void Remember(const FileDialogOptions& options) {
    LastOptions() = options;
    LastOptions().folderOfFilter = nullptr;
    LastOptions().help = nullptr;
    LastOptions().selectionChanged = nullptr;
}

// A scripted answer; one that presses Help calls the dialog's help and the next answer
// closes the dialog.
bool TakeScriptedAnswer(const FileDialogOptions& options, std::vector<std::string>& answer, int& filterIndex) {
    // A Help answer calls the help and goes round again for the next answer. If none follows, the
    // result is false and the caller goes on to show a real dialog.
    while (backend::TakeFileDialogAnswer(answer, filterIndex)) {
        if (filterIndex != backend::kFileDialogHelpPressed) return true;
        if (options.help) options.help();
    }
    return false;
}

// Found by the object name Qt gives the field in its own dialog. The desktop's dialog has no such
// child, so the result may be null and callers test it.
QLineEdit* NameField(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>("fileNameEdit"); }
// The file list the dialog shows: the list view, or the detail view in its place.
QAbstractItemView* FileList(QFileDialog& dialog) {
    auto* list = dialog.findChild<QListView*>("listView");
    auto* details = dialog.findChild<QTreeView*>("treeView");
    // Before the dialog is shown neither view is visible, and the list view is the answer.
    if (details && details->isVisible() && !(list && list->isVisible())) return details;
    return list;
}

// The first file of the list whose name begins with the text, the text shortened a
// character at a time (down to one) until one does; invalid when none.
QModelIndex FirstFileBeginningWith(QAbstractItemView& list, QString text) {
    // With "repx" typed and "Report.txt" in the folder, "repx" finds nothing, then "rep" matches,
    // since case is ignored. Empty text never enters the loop; otherwise it would match the first
    // row.
    QAbstractItemModel* model = list.model();
    if (!model) return {};
    const QModelIndex root = list.rootIndex();
    while (!text.isEmpty()) {
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex index = model->index(row, 0, root);
            if (index.data().toString().startsWith(text, Qt::CaseInsensitive)) return index;
        }
        if (text.size() == 1) break;
        text.chop(1);
    }
    return {};
}

// After each edit the user makes in the name field (whether the keys reach it or the
// completer's list), the file lists scroll to the file typed.
void InstallTypeAhead(QFileDialog& dialog, QLineEdit& field) {
    // The signal textEdited comes only from the user's edits, not from setText, so names the
    // program puts in the field do not scroll the lists. The dialog is the connection's context,
    // so the handler goes with it.
    QObject::connect(&field, &QLineEdit::textEdited, &dialog, [&dialog](const QString& text) {
        QAbstractItemView* list = FileList(dialog);
        if (!list) return;
        const QModelIndex found = FirstFileBeginningWith(*list, text);
        if (!found.isValid()) return;
        // Both views are scrolled, the hidden one too, so the file is already in sight if the user
        // switches between them.
        for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(dialog.findChild<QListView*>("listView")),
                                        static_cast<QAbstractItemView*>(dialog.findChild<QTreeView*>("treeView"))})
            if (view) view->scrollTo(found);
    });
}

// Null when there is no parent or it has no peer; the dialog then opens without an owner.
QWidget* Owner(Window* parent) { return parent && parent->Peer() ? parent->Peer()->widget.data() : nullptr; }

// Qt wants the patterns in brackets and separated by spaces: the name "Text" with "*.txt;*.md"
// becomes "Text (*.txt *.md)". The texts also serve as keys, since a chosen filter is turned back
// into its index by searching this list; of two equal texts the first is found.
QStringList FilterTexts(const std::vector<FileFilter>& filters) {
    QStringList out;
    for (const FileFilter& f : filters) {
        QString patterns = ToQString(f.patterns);
        patterns.replace(';', ' ');
        out << ToQString(f.name) + " (" + patterns + ")";
    }
    return out;
}

// Call it after the accept and file modes are set. The options are taken by reference and read
// again when the handlers fire, so a callback runs while the caller's object is still in use.
void PrepareFileDialog(QFileDialog& dialog, FileDialogOptions& o) {
    dialog.setWindowTitle(ToQString(o.title));
    QStringList filters = FilterTexts(o.filters);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // An index out of range is ignored and Qt's own preselection stays.
        if (o.filterIndex >= 0 && o.filterIndex < filters.size()) dialog.selectNameFilter(filters[o.filterIndex]);
    }
    // The folder goes before the file name, so that a bare name is selected in that folder.
    if (!o.folder.empty()) dialog.setDirectory(ToQString(o.folder));
    if (!o.fileName.empty()) dialog.selectFile(ToQString(o.fileName));
    if (!o.defaultExtension.empty()) dialog.setDefaultSuffix(ToQString(o.defaultExtension));
    // Help, type-ahead and the selection need the toolkit's dialog, not the desktop's.
    if (o.help || o.typeAhead || o.selectionChanged) dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (!o.places.empty()) {
        // setSidebarUrls replaces the whole list, so the places already there are fetched first
        // and the caller's are added after them.
        QList<QUrl> places = dialog.sidebarUrls();
        for (const std::string& folder : o.places) places << QUrl::fromLocalFile(ToQString(folder));
        dialog.setSidebarUrls(places);
    }
    // Help beside the dialog's buttons.
    if (o.help) {
        if (auto* box = dialog.findChild<QDialogButtonBox*>()) {
            QPushButton* help = box->addButton(QDialogButtonBox::Help);
            QObject::connect(help, &QPushButton::clicked, &dialog, [&o] { o.help(); });
        }
    }
    // The selection told of, the keyboard kept in the dialog.
    if (o.selectionChanged)
        QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, [&dialog, &o](const QString& path) {
            // Folders and an empty selection are not reported. The focus is noted before the
            // callback, which may open or raise another window, and is given back after it; the
            // QPointer turns null if the callback destroys that widget.
            if (path.isEmpty() || !QFileInfo(path).isFile()) return;
            QPointer<QWidget> focus = QApplication::focusWidget();
            o.selectionChanged(FromQString(path));
            dialog.activateWindow();
            if (focus) focus->setFocus();
        });
    if (o.typeAhead)
        if (QLineEdit* field = NameField(dialog)) InstallTypeAhead(dialog, *field);
    // Another file type: its folder, and on saving its extension on the typed name.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &o, filters](const QString& f) {
        int index = static_cast<int>(filters.indexOf(f));
        if (index < 0) return;
        // The name is taken before the folder changes and put back by selectFile at the end. Only
        // its last part is kept, so it lands in the new folder: "a.txt" with the filter "*.csv"
        // chosen becomes "a.csv" there when the extension follows the filter.
        QString typed = dialog.selectedFiles().value(0);
        QString name = typed.isEmpty() ? QString() : QFileInfo(typed).fileName();
        if (o.folderOfFilter) {
            std::string folder = o.folderOfFilter(index);
            if (!folder.empty()) dialog.setDirectory(ToQString(folder));
        }
        if (o.extensionFollowsFilter && !name.isEmpty())
            name = ToQString(ReplaceExtensionForPatterns(FromQString(name), o.filters[index].patterns));
        if (!name.isEmpty()) dialog.selectFile(name);
    });
}

// The size the user last gave an open or save dialog in this run; until then the dialog
// opens wide enough for the name, size, type and date columns of its detail list.
QSize& SessionSize() {
    // A default QSize is -1 by -1 and so not valid, which is how SizeForColumns knows that no
    // dialog has been closed yet.
    static QSize size;
    return size;
}

void SizeForColumns(QFileDialog& dialog) {
    QSize size = SessionSize().isValid() ? SessionSize() : QSize(900, 560);
    QScreen* screen = dialog.parentWidget() ? dialog.parentWidget()->screen() : QGuiApplication::primaryScreen();
    // Width and height are limited separately: on a 1000 by 600 work area the limit is 900 by 540,
    // so the first size of 900 by 560 becomes 900 by 540.
    if (screen) size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    // The places beside the list wide enough for their names.
    auto* splitter = dialog.findChild<QSplitter*>("splitter");
    auto* places = dialog.findChild<QAbstractItemView*>("sidebar");
    if (splitter && places && splitter->count() == 2) {
        // The sidebar gets its names' width plus frame and a small margin, but at most a third of
        // the dialog: 300 of 900.
        const int side = std::min(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 8, size.width() / 3);
        splitter->setSizes({side, size.width() - side});
    }
    // Size, type and date as wide as what they show; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>("treeView")) {
        QHeaderView* header = details->header();
        // Otherwise the last column would also stretch and compete with the name column for the
        // free width.
        header->setStretchLastSection(false);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
}

// Events handled until the list of the dialog's folder is filled and sorted (at most 3 s).
void Settle(QFileDialog& dialog) {
    QElapsedTimer clock;
    clock.start();
    QAbstractItemView* list = FileList(dialog);
    // Qt fills the file model in the background, so the rows arrive only while events are handled.
    // An empty folder cannot be told from one still loading and waits out the full 3 seconds.
    while (clock.elapsed() < 3000 && list && list->model() && list->model()->rowCount(list->rootIndex()) == 0)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The model sorts a little later.
    clock.restart();
    while (clock.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Plays the user for a test script, working on the live dialog with sent events and button clicks
// so that the dialog's own handlers run as they would for a person. It holds only a reference and
// is created inside the timer callback of RunFileDialog, while the dialog is executing.
class DialogUser final : public automation::FileDialogUser {
public:
    explicit DialogUser(QFileDialog& dialog) : dialog_(dialog) {}
    void TypeName(const std::string& text) override {
        QLineEdit* field = NameField(dialog_);
        if (!field) return;
        field->setFocus();
        // Sends key events instead of setting the text, because the type-ahead listens to user
        // edits. The key code can be 0, as the line edit inserts the event's text. Handling events
        // after each character lets the completer and the lists react before the next one. Text
        // already in the field is not cleared first.
        for (QChar c : ToQString(text)) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &release);
            QApplication::processEvents();
        }
    }
    // The name must equal the row's text exactly, case included. False means that no such row was
    // found, and nothing was clicked.
    bool ClickFile(const std::string& name) override {
        QAbstractItemView* list = FileList(dialog_);
        if (!list || !list->model()) return false;
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            if (index.data().toString() != ToQString(name)) continue;
            // Scrolling comes first because visualRect is relative to the viewport: the centre of
            // a row out of sight would lie outside it.
            list->scrollTo(index);
            const QPoint at = list->visualRect(index).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &press);
            // The buttons argument is the state after the event, hence none on release, while the
            // press reports the left one as held.
            QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &release);
            QApplication::processEvents();
            return true;
        }
        return false;
    }
    std::vector<std::string> VisibleFiles() override {
        std::vector<std::string> out;
        QAbstractItemView* list = FileList(dialog_);
        if (!list || !list->model()) return out;
        const QRect shown = list->viewport()->rect();
        const QModelIndex root = list->rootIndex();
        for (int row = 0; row < list->model()->rowCount(root); ++row) {
            const QModelIndex index = list->model()->index(row, 0, root);
            // A row only partly in view counts as visible.
            if (shown.intersects(list->visualRect(index))) out.push_back(FromQString(index.data().toString()));
        }
        return out;
    }
    // Collects the titles and cell texts of the detail view that do not fit, either because the
    // column is narrower than its content needs or because it runs past the right edge of the
    // viewport. Hidden columns and rows out of sight are left out; without a detail view the
    // result is empty.
    std::vector<std::string> ClippedTexts() override {
        std::vector<std::string> out;
        auto* details = dialog_.findChild<QTreeView*>("treeView");
        if (!details || !details->model()) return out;
        QHeaderView* header = details->header();
        const int right = details->viewport()->width();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column)) continue;
            const int left = header->sectionViewportPosition(column), width = header->sectionSize(column);
            const QString title = details->model()->headerData(column, Qt::Horizontal).toString();
            // The title needs its text width and the style's header margin on both sides.
            const int needed = header->fontMetrics().horizontalAdvance(title) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
            if (width < needed || left + width > right) out.push_back(FromQString(title));
        }
        const QModelIndex root = details->rootIndex();
        for (int row = 0; row < details->model()->rowCount(root); ++row)
            for (int column = 0; column < header->count(); ++column) {
                const QModelIndex index = details->model()->index(row, column, root);
                const QRect cell = details->visualRect(index);
                if (header->isSectionHidden(column) || !details->viewport()->rect().intersects(cell)) continue;
                // QRect::right is the last pixel inside, hence the >= here against the > for
                // titles. In a viewport 600 wide, a cell at 500 that is 100 wide ends at 599 and
                // fits; at 101 wide it ends at 600 and is reported.
                if (cell.width() < details->sizeHintForIndex(index).width() || cell.right() >= right)
                    out.push_back(FromQString(index.data().toString()));
            }
        return out;
    }
    Size DialogSize() override { return Size{dialog_.width(), dialog_.height()}; }
    void ResizeDialog(Size size) override {
        dialog_.resize(size.cx, size.cy);
        QApplication::processEvents();
    }
    // Paints the dialog onto a picture of its owner's top-level window, as the two lie on the
    // screen; without an owner the dialog's picture is returned alone.
    Image GrabOverOwner() override {
        Image out;
        QWidget* owner = dialog_.parentWidget() ? dialog_.parentWidget()->window() : nullptr;
        QImage picture = dialog_.grab().toImage();
        if (!owner) {
            out.Data().image = picture.convertToFormat(QImage::Format_RGB32);
            return out;
        }
        QImage whole = owner->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QPainter p(&whole);
        // Both positions are screen coordinates, so their difference is the place inside the
        // owner: a dialog at 250,180 over an owner at 100,100 is drawn at 150,80. What reaches
        // beyond the owner is cut off.
        p.drawImage(dialog_.geometry().topLeft() - owner->geometry().topLeft(), picture);
        p.end();
        out.Data().image = whole;
        return out;
    }
    void Accept() override {
        auto* box = dialog_.findChild<QDialogButtonBox*>();
        // Clicking the button, not calling accept, keeps to the user's path: a disabled button
        // does nothing, and the dialog's checks of the name still run.
        QPushButton* open = box ? box->button(dialog_.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                              : QDialogButtonBox::Save)
                                : nullptr;
        if (open) open->click();
    }
    void Cancel() override { dialog_.reject(); }

private:
    QFileDialog& dialog_;
};

using UserScript = std::function<void(automation::FileDialogUser&)>;

// A user script works in the toolkit's dialog (set before anything else of it).
UserScript TakeUserScript(QFileDialog& dialog) {
    UserScript script;
    // DialogUser finds the field, lists and buttons as child widgets, which only the toolkit's
    // dialog has. The returned script is empty when none was waiting.
    if (backend::TakeFileDialogUser(script)) dialog.setOption(QFileDialog::DontUseNativeDialog);
    return script;
}

// Shows the prepared dialog and returns the chosen paths, or nothing if it was cancelled. The
// filter index in the options is updated only on acceptance, while the size is remembered either
// way.
std::vector<std::string> RunFileDialog(QFileDialog& dialog, FileDialogOptions& o, const UserScript& script) {
    std::vector<std::string> out;
    if (script) {
        // exec blocks until the dialog closes, so the script is queued beforehand and starts from
        // the event loop that exec runs. A script that leaves the dialog open has it rejected
        // afterwards; otherwise exec would not return.
        QTimer::singleShot(0, &dialog, [&dialog, script] {
            Settle(dialog);
            DialogUser user(dialog);
            script(user);
            if (dialog.isVisible()) dialog.reject();
        });
    }
    SizeForColumns(dialog);
    backend::EnterModal();
    int result = dialog.exec();
    backend::LeaveModal();
    SessionSize() = dialog.size();
    if (result != QDialog::Accepted) return out;
    // The dialog reports the filter as text; its place in the rebuilt list is the index. Without
    // filters nothing is found and the index stays as it was.
    int chosen = static_cast<int>(FilterTexts(o.filters).indexOf(dialog.selectedNameFilter()));
    if (chosen >= 0) o.filterIndex = chosen;
    for (const QString& f : dialog.selectedFiles()) out.push_back(FromQString(f));
    return out;
}

// A scripted answer: the user may first pick another file type.
void PickScriptedFilter(FileDialogOptions& options, int filterIndex) {
    if (filterIndex < 0 || filterIndex >= static_cast<int>(options.filters.size())) return;
    options.filterIndex = filterIndex;
    if (options.folderOfFilter) {
        std::string folder = options.folderOfFilter(filterIndex);
        if (!folder.empty()) options.folder = folder;
    }
    if (options.extensionFollowsFilter && !options.fileName.empty())
        options.fileName = ReplaceExtensionForPatterns(options.fileName, options.filters[filterIndex].patterns);
}

}  // namespace

namespace automation {
// The reference leads to the one stored record, so the next file dialog overwrites what it shows.
const FileDialogOptions& LastFileDialogOptions() { return LastOptions(); }
}  // namespace automation

// Swaps the name's last extension for that of a single plain pattern: "report.csv" with "*.txt"
// gives "report.txt", and "report" gives the same. The name comes back unchanged when there are
// several patterns, when the pattern has no dot, or when a wildcard follows the dot, as in "*.*",
// since no one extension can be told from these.
std::string ReplaceExtensionForPatterns(const std::string& name, const std::string& patterns) {
    if (patterns.find(';') != std::string::npos) return name;
    size_t dot = patterns.find('.');
    if (dot == std::string::npos || patterns.find_first_of("*?", dot) != std::string::npos) return name;
    std::string base = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    // The new extension runs from the pattern's first dot, so "*.tar.gz" adds ".tar.gz", while
    // only the name's last extension was removed.
    return base + patterns.substr(dot);
}

// Returns the chosen paths, empty when the dialog was cancelled. The options are also an output:
// the filter index follows the user's choice, and a scripted answer may change the folder and file
// name too.
std::vector<std::string> RunOpenFileDialog(Window* parent, FileDialogOptions& options) {
    std::vector<std::string> answer;
    int filterIndex = -1;
    if (TakeScriptedAnswer(options, answer, filterIndex)) {
        PickScriptedFilter(options, filterIndex);
        // Remembered after the filter is picked, so tests see the folder, name and index that
        // resulted from it.
        Remember(options);
        if (!options.multiple && answer.size() > 1) answer.resize(1);
        return answer;
    }
    Remember(options);
    QFileDialog dialog(Owner(parent));
    const UserScript script = TakeUserScript(dialog);
    // The mode first: it sets the dialog's buttons anew, which would drop Help.
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Choosing several files takes precedence over mustExist: ExistingFiles accepts only files
    // that exist, so AnyFile applies only to a single choice with mustExist off.
    dialog.setFileMode(options.multiple ? QFileDialog::ExistingFiles
                                        : options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    PrepareFileDialog(dialog, options);
    return RunFileDialog(dialog, options, script);
}

// Follows the same steps as RunOpenFileDialog but returns a single path; an empty string stands
// for a cancelled dialog or a scripted answer without files.
std::string RunSaveFileDialog(Window* parent, FileDialogOptions& options) {
    std::vector<std::string> answer;
    int filterIndex = -1;
    if (TakeScriptedAnswer(options, answer, filterIndex)) {
        PickScriptedFilter(options, filterIndex);
        Remember(options);
        return answer.empty() ? std::string() : answer.front();
    }
    Remember(options);
    QFileDialog dialog(Owner(parent));
    const UserScript script = TakeUserScript(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's option is the negative one, hence the inversion: confirmOverwrite true leaves Qt's
    // question before replacing a file switched on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    PrepareFileDialog(dialog, options);
    answer = RunFileDialog(dialog, options, script);
    return answer.empty() ? std::string() : answer.front();
}

bool RunColorDialog(Window* parent, Color& color, std::vector<Color>& customColors) {
    std::function<bool(Color&)> answer;
    // The script works directly on the caller's colour and its result is returned as it is; the
    // custom colours are left alone.
    if (backend::TakeColorDialogAnswer(answer)) return answer(color);
    // Qt keeps the custom colours in one set shared by its colour dialogs, so they are loaded
    // before the dialog is built. Both the list's size and Qt's number of slots bound the loop.
    for (int i = 0; i < static_cast<int>(customColors.size()) && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, ToQColor(customColors[i]));
    QColorDialog dialog(ToQColor(color), Owner(parent));
    backend::EnterModal();
    int result = dialog.exec();
    backend::LeaveModal();
    // Read back before the result is checked, so custom colours the user defined are kept even
    // when the choice itself is cancelled.
    for (int i = 0; i < static_cast<int>(customColors.size()) && i < QColorDialog::customCount(); ++i)
        customColors[i] = FromQColor(QColorDialog::customColor(i));
    if (result != QDialog::Accepted) return false;
    color = FromQColor(dialog.selectedColor());
    return true;
}

// On cancel the font is left untouched; on acceptance only the fields assigned below change and
// the others keep the caller's values.
bool RunFontDialog(Window* parent, Font& font) {
    std::function<bool(Font&)> answer;
    if (backend::TakeFontDialogAnswer(answer)) return answer(font);
    QFontDialog dialog(ToQFont(font), Owner(parent));
    backend::EnterModal();
    int result = dialog.exec();
    backend::LeaveModal();
    if (result != QDialog::Accepted) return false;
    QFont chosen = dialog.selectedFont();
    font.face = FromQString(chosen.family());
    // Qt gives a pixel size of -1 for a font set in points, which is then converted at 96 dots per
    // inch: 12 points give 12 * 96 / 72 = 16, stored as -16. The division is on integers, so 10
    // points give 13, stored as -13.
    font.height = -(chosen.pixelSize() > 0 ? chosen.pixelSize() : chosen.pointSize() * 96 / 72);
    font.weight = chosen.weight();
    font.italic = chosen.italic();
    font.underline = chosen.underline();
    return true;
}

}  // namespace platform
