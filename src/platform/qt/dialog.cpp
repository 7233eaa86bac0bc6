// Dialogs from templates: native controls by id, the modal loop, notifications.

#include "platform/dialog.h"

#include <QPixmap>
#include <QIcon>
#include <QAction>
#include <QLayout>
#include <QToolBar>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QStylePainter>
#include <QTextCursor>
#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <cstdlib>
#include <set>

#include "platform/application.h"
#include "platform/property_sheet.h"
#include "platform/automation.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

// The number a caller attaches to a list, combo or tree item is kept under this role, and the
// owner-draw classes hand it back to the dialog as info.data. Tab bars keep theirs as tab data
// instead. An item without a value reads as 0, because toLongLong on an empty variant gives 0.
constexpr int kDataRole = Qt::UserRole;
// Tree items carry their own handle here, next to the caller's number and under a separate role,
// so that neither overwrites the other. It leads from a toolkit item back to the handle;
// DialogPeer::treeItems leads the other way.
constexpr int kTreeHandleRole = Qt::UserRole + 1;

// The toolkit window behind a Dialog. It passes Esc, Enter, palette changes and resizes on to its
// owner through a plain pointer, which the peer's destructor clears with Detach. Each handler
// therefore checks the pointer, since the widget can still receive events after the peer is gone.
class DialogWidget final : public QDialog {
public:
    DialogWidget(Dialog& owner, QWidget* parent) : QDialog(parent), owner_(&owner) {}
    void Detach() { owner_ = nullptr; }
    // QDialog calls this for Esc and for the window's close button. The base version is not
    // called, so the window stays open unless OnCancel ends the dialog.
    void reject() override {
        if (owner_) owner_->OnCancel();
    }

protected:
    // Enter in a page acts on its sheet, as Esc does: a page has no default button of
    // its own, and the toolkit would swallow the key there.
    void keyPressEvent(QKeyEvent* e) override {
        const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
        // The keypad flag is masked out so that the keypad's Enter counts like Return. With Shift,
        // Ctrl or Alt held the key takes the toolkit's normal way. For a dialog that is not a
        // property page, the default button gets the Enter through QDialog below.
        if (enter && !(e->modifiers() & ~Qt::KeypadModifier) && dynamic_cast<PropertyPage*>(owner_)) {
            owner_->OnOK();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    // The application's palette (the system colours) reaches every dialog as a change
    // of its own palette; top-level ones also hear of the application's, so that is
    // not taken.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange && owner_) owner_->OnSysColorChange();
        QDialog::changeEvent(e);
    }
    // A dialog placed as a window's view, or one the user resizes, lays its controls out
    // again for its new size.
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        // A window resized while hidden gets its resize event when it is shown, and the creating
        // methods show the dialog before they call OnInitDialog. An OnSize handler must therefore
        // cope with running before the dialog has been initialised.
        if (owner_) owner_->OnSize(width(), height());
    }

private:
    Dialog* owner_;
};

// Reports focus changes of a control, the mouse entering and leaving it, right clicks
// on it, and its mouse buttons and moves with a button held.
// The shown in-place editor of an item view (a report list's cell being edited), else null.
QLineEdit* InPlaceEditorOf(QWidget* control) {
    // Edits, buttons and the like leave here at once. The rest applies to item views, whose cell
    // editor is a child line edit made by the toolkit and so is not among the dialog's own items.
    if (!qobject_cast<QAbstractItemView*>(control)) return nullptr;
    // The editor with the focus, else any shown (the view may not have the focus).
    if (auto* focused = qobject_cast<QLineEdit*>(control->focusWidget()); focused && focused->isVisible()) return focused;
    // An editor that was closed stays a hidden child until the toolkit deletes it, so finding a
    // line edit is not enough: it must also be visible.
    for (QLineEdit* editor : control->findChildren<QLineEdit*>())
        if (editor->isVisible()) return editor;
    return nullptr;
}

// An Alt+letter that no label or button of the dialog claims (those went to their
// shortcut first) types nothing: the toolkit's fields would put the letter in place of
// their selected text, and the user meant a command, not a character.
bool IsUnclaimedAltLetter(const QKeyEvent& k, QWidget* control) {
    // Alt together with Ctrl is let through, because AltGr can arrive as that pair and types real
    // characters. A key without printable text, such as Alt+Left, is let through too.
    const Qt::KeyboardModifiers mods = k.modifiers();
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier) || k.text().isEmpty() || !k.text().at(0).isPrint())
        return false;
    // A combo box counts only when it takes typing; in a plain drop-down list there is no selected
    // text that a letter could replace.
    auto* combo = qobject_cast<QComboBox*>(control);
    return qobject_cast<QLineEdit*>(control) || (combo && combo->isEditable()) ||
           qobject_cast<QPlainTextEdit*>(control);
}

// An event filter that turns one control's events into four callbacks. It is made as a child of
// the control it watches, so it goes when the control goes. The key callback alone can stop an
// event; focus and mouse events are reported and then still reach the control.
class FocusWatcher final : public QObject {
public:
    FocusWatcher(QObject* parent, std::function<void(bool)> onFocus, std::function<void(int)> onMouse,
                 std::function<bool(QKeyEvent*)> onKey, std::function<void(const MouseEvent&)> onPointer)
        : QObject(parent), onFocus_(std::move(onFocus)), onMouse_(std::move(onMouse)), onKey_(std::move(onKey)),
          onPointer_(std::move(onPointer)) {}

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            // True from the callback means the key has been used, and the control does not see it.
            if (onKey_(static_cast<QKeyEvent*>(e))) return true;
            break;
        case QEvent::FocusIn: onFocus_(true); break;
        case QEvent::FocusOut: onFocus_(false); break;
        case QEvent::Enter: onMouse_(0); break;
        case QEvent::Leave: onMouse_(1); break;
        case QEvent::MouseButtonPress:
            // The order matters for a right click: the focus moves first, so the dialog hears
            // SetFocus before OnControlRightClick and can act on the control as the focused one.
            // The same press is then also reported as an ordinary pointer event.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
                if (auto* w = qobject_cast<QWidget*>(target)) w->setFocus(Qt::MouseFocusReason);
                onMouse_(2);
            }
            onPointer_(MouseEventFromQt(*static_cast<QMouseEvent*>(e)));
            break;
        case QEvent::MouseButtonRelease:
        // The toolkit sends the second press of a double click as its own event type, in the order
        // press, release, double click, release. It is passed on here so that the last release
        // does not arrive without its press.
        case QEvent::MouseButtonDblClick: onPointer_(MouseEventFromQt(*static_cast<QMouseEvent*>(e))); break;
        case QEvent::MouseMove:
            if (static_cast<QMouseEvent*>(e)->buttons() != Qt::NoButton)
                onPointer_(MouseEventFromQt(*static_cast<QMouseEvent*>(e)));
            break;
        default: break;
        }
        return false;
    }

private:
    std::function<void(bool)> onFocus_;
    std::function<void(int)> onMouse_;  // 0 entered, 1 left, 2 right button
    std::function<bool(QKeyEvent*)> onKey_;
    std::function<void(const MouseEvent&)> onPointer_;
};

// Remembers which button the last press on a view's cells used (the view's own signal
// does not say).
class PressButtonWatcher final : public QObject {
public:
    explicit PressButtonWatcher(QObject* parent) : QObject(parent) {}
    // The filter sits on the view's viewport and so runs before the view handles the press and
    // emits its signal. A slot of cellPressed therefore reads the button of the very press that
    // caused it.
    bool right = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::MouseButtonPress) right = static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
        return false;
    }
};

// The mouse inside a view's viewport, passed on in the view's own pixels; while the
// dialog holds the mouse of the control, the view itself does not see it.
class ViewportMouseWatcher final : public QObject {
public:
    // The callback's result decides whether the view gets the event: true keeps it from the view,
    // false lets it through. The watcher belongs to the view, so the view pointer stays valid as
    // long as the filter exists.
    ViewportMouseWatcher(QWidget* view, std::function<bool(const MouseEvent&)> onPointer)
        : QObject(view), view_(view), onPointer_(std::move(onPointer)) {}

protected:
    bool eventFilter(QObject* target, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
            return false;
        auto* m = static_cast<QMouseEvent*>(e);
        // Moves without a button held go straight to the view, which keeps its own hover
        // behaviour.
        if (type == QEvent::MouseMove && m->buttons() == Qt::NoButton) return false;
        MouseEvent event = MouseEventFromQt(*m);
        // Positions arrive relative to the viewport, which lies inside the view's frame. With the
        // viewport at (1, 1) in the view, a press at (5, 5) is reported as (6, 6). TreeHitTest
        // expects points of this kind.
        const QPoint at = static_cast<QWidget*>(target)->mapTo(view_, m->position().toPoint());
        event.point = Point{at.x(), at.y()};
        return onPointer_(event);
    }

private:
    QWidget* view_;
    std::function<bool(const MouseEvent&)> onPointer_;
};

// Owner-drawn list items are drawn by the dialog into an image of the item's size.
class OwnerDrawDelegate final : public QStyledItemDelegate {
public:
    // Paints and measures the rows of an owner-drawn list or combo box by asking the dialog. It
    // holds a reference to the dialog, not the shared owner pointer that the signal callbacks use,
    // so the Dialog object has to exist whenever the view paints or measures.
    OwnerDrawDelegate(QObject* parent, Dialog& dialog, int id) : QStyledItemDelegate(parent), dialog_(dialog), id_(id) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QRect r = option.rect;
        // The dialog draws with the item's top left corner as (0, 0), wherever the row is on
        // screen, and the finished image is then placed at the row. The inner block destroys the
        // DrawContext before its image is read.
        Image image(r.width(), r.height());
        {
            DrawContext dc(image);
            DrawItemInfo info;
            info.controlId = id_;
            info.item = index.row();
            info.rect = Rect{0, 0, r.width(), r.height()};
            info.selected = option.state & QStyle::State_Selected;
            info.focused = option.state & QStyle::State_HasFocus;
            info.data = index.data(kDataRole).toLongLong();
            dialog_.OnDrawItem(dc, info);
        }
        painter->drawImage(r.topLeft(), image.Data().image);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Zero or a negative height from the dialog means it has no wish, and the toolkit's height
        // for the row stays.
        if (int h = dialog_.OnMeasureItem(id_); h > 0) s.setHeight(h);
        return s;
    }

private:
    Dialog& dialog_;
    int id_;
};

// Check list items: the list's own check box at the left, the rest drawn by the dialog.
// A click on the box (or the space key) toggles the check through the dialog.
class CheckListDelegate final : public QStyledItemDelegate {
public:
    // Splits a row into a check box column, drawn here, and the rest, drawn by the dialog. Clicks
    // and the space key are handled here as well, so painting and hit testing share BoxWidth and
    // must go on doing so.
    CheckListDelegate(QObject* parent, Dialog& dialog, int id) : QStyledItemDelegate(parent), dialog_(dialog), id_(id) {}

    // The box column is as wide as the row is high, but at most 20 pixels: a row of 16 gives 16, a
    // row of 30 gives 20.
    static int BoxWidth(const QStyleOptionViewItem& option) { return std::min(option.rect.height(), 20); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const int box = BoxWidth(option);
        QStyleOptionViewItem check(option);
        const int side = 13;
        // Centres the 13 pixel indicator in its column. For a row 20 high the column is 20 wide,
        // and (20 - 13) / 2 puts the indicator 3 pixels from the left and from the top.
        check.rect = QRect(r.left() + (box - side) / 2, r.top() + (r.height() - side) / 2, side, side);
        check.state = QStyle::State_Enabled;
        check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        // The dialog's image starts to the right of the box column, so this strip has to be filled
        // here. It takes the base colour for a selected row as well, which keeps the highlight off
        // the check box.
        painter->fillRect(QRect(r.left(), r.top(), box, r.height()), option.palette.base());
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
        // A row no wider than the box column leaves nothing for the dialog to draw, and an image
        // of zero or negative width is avoided.
        if (r.width() <= box) return;
        Image image(r.width() - box, r.height());
        {
            DrawContext dc(image);
            DrawItemInfo info;
            info.controlId = id_;
            info.item = index.row();
            info.rect = Rect{0, 0, r.width() - box, r.height()};
            info.selected = option.state & QStyle::State_Selected;
            info.focused = option.state & QStyle::State_HasFocus;
            info.data = index.data(kDataRole).toLongLong();
            dialog_.OnDrawItem(dc, info);
        }
        painter->drawImage(QPoint(r.left() + box, r.top()), image.Data().image);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (int h = dialog_.OnMeasureItem(id_); h > 0) s.setHeight(h);
        return s;
    }

    // The base version is not called, since it would change the check state by itself and the
    // dialog would not be told. With a box column of 20 pixels starting at 0, a left release at x
    // = 19 toggles and one at x = 20 does not. False hands the event back to the view's normal
    // handling.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() != Qt::LeftButton || m->position().x() >= option.rect.left() + BoxWidth(option)) return false;
        } else if (event->type() == QEvent::KeyPress) {
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Space) return false;
        } else {
            return false;
        }
        // Goes through the dialog rather than the model, so that the row becomes current and the
        // dialog receives CheckChanged.
        dialog_.ToggleItemCheck(id_, index.row());
        return true;
    }

private:
    Dialog& dialog_;
    int id_;
};

// List items whose tab characters align at the list's tab stops (pixels).
class TabStopDelegate final : public QStyledItemDelegate {
public:
    // The stops are pixel distances from the start of the item's text. The list must not be empty
    // when a text contains a tab, because positions past the last stop are computed from it;
    // SetTabStops installs the delegate only when it has at least one stop.
    TabStopDelegate(QObject* parent, std::vector<int> stops) : QStyledItemDelegate(parent), stops_(std::move(stops)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        QString text = o.text;
        // The style draws the row without its text, which leaves the background, selection and
        // focus mark. The pieces between the tabs are then drawn on top at their own positions.
        o.text.clear();
        o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        QRect r = o.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
        painter->save();
        painter->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        const QStringList parts = text.split('\t');
        for (int i = 0; i < parts.size(); ++i) {
            // Piece 0 starts at the text's edge and piece i at stop i - 1. With the single stop
            // 40, the pieces of "a\tb\tc" start at 0, 40 and 40 * 2 = 80, so one stop acts as an
            // even spacing.
            int x = i == 0 ? 0 : i - 1 < static_cast<int>(stops_.size()) ? stops_[i - 1] : stops_.back() * i;
            // The 2 pixels are a small left margin. Each rectangle reaches to the row's right
            // edge, so a piece wider than its column runs on into the next one instead of being
            // cut off at the stop.
            painter->drawText(r.adjusted(x + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, parts[i]);
        }
        painter->restore();
    }

private:
    std::vector<int> stops_;
};

// A combo box whose items and selection field the dialog draws (line styles, fills).
class OwnerDrawComboBox final : public QComboBox {
public:
    // The style draws the frame and the arrow, and the dialog draws the selection field. The rows
    // of the opened list are not drawn here but by the OwnerDrawDelegate that CreateControl
    // installs.
    OwnerDrawComboBox(QWidget* parent, Dialog& dialog, int id) : QComboBox(parent), dialog_(dialog), id_(id) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.currentText.clear();
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        if (field.isEmpty()) return;
        Image image(field.width(), field.height(), FromQColor(palette().color(QPalette::Base)));
        {
            DrawContext dc(image);
            DrawItemInfo info;
            info.controlId = id_;
            // With nothing selected the dialog is still asked to draw: item is -1 and data is 0,
            // so OnDrawItem must accept an item that does not exist.
            info.item = currentIndex();
            info.rect = Rect{0, 0, field.width(), field.height()};
            info.focused = hasFocus();
            info.data = currentIndex() >= 0 ? itemData(currentIndex(), kDataRole).toLongLong() : 0;
            dialog_.OnDrawItem(dc, info);
        }
        painter.drawImage(field.topLeft(), image.Data().image);
    }

private:
    Dialog& dialog_;
    int id_;
};

// Has the dialog draw a whole control into the image, then shows the image.
void PaintOwnerDrawn(QWidget& control, Dialog& dialog, int id, Image image, bool selected, bool focused) {
    {
        // A whole control has no item number, so info.item and info.data keep their defaults and
        // the dialog tells controls apart by controlId. The image comes by value, already filled
        // with the background the caller chose, and has to be as large as the control.
        DrawContext dc(image);
        DrawItemInfo info;
        info.controlId = id;
        info.rect = Rect{0, 0, control.width(), control.height()};
        info.selected = selected;
        info.focused = focused;
        dialog.OnDrawItem(dc, info);
    }
    QPainter painter(&control);
    painter.drawImage(0, 0, image.Data().image);
}

// A text the dialog draws itself (help lines whose prompts wrap), over the dialog's
// background.
class OwnerDrawStatic final : public QLabel {
public:
    OwnerDrawStatic(QWidget* parent, Dialog& dialog, int id) : QLabel(parent), dialog_(dialog), id_(id) {}

protected:
    void paintEvent(QPaintEvent*) override {
        PaintOwnerDrawn(*this, dialog_, id_, Image(width(), height(), FromQColor(palette().color(backgroundRole()))),
                        false, false);
    }

private:
    Dialog& dialog_;
    int id_;
};

// A button the dialog draws itself (colour swatches and the like).
class OwnerDrawButton final : public QPushButton {
public:
    OwnerDrawButton(QWidget* parent, Dialog& dialog, int id) : QPushButton(parent), dialog_(dialog), id_(id) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // A button held down is reported as selected, which is how the dialog knows to draw it
        // pressed.
        PaintOwnerDrawn(*this, dialog_, id_, Image(width(), height()), isDown(), hasFocus());
    }

private:
    Dialog& dialog_;
    int id_;
};

// The state that exists only while a dialog has its window: the widget, its controls by id, the
// tree handles and the modal loop. AttachPeer ties it to the Dialog in Build. The methods below
// reach it through PeerOf.
struct DialogPeer final : WindowPeer {
    DialogWidget* dlg = nullptr;
    // Controls by id, including tool bars from AddToolBar. When two controls share an id, the one
    // created last is the one found here; the earlier one stays on screen and still reports under
    // that id.
    std::map<int, QWidget*> items;
    std::map<int, ControlKind> kinds;
    // Tree items by handle. The trees of one dialog share this map and its numbering, so a handle
    // is unique within the dialog.
    std::map<int, QTreeWidgetItem*> treeItems;
    // Handles start at 1 because 0 stands for no item, or for the top level where a parent is
    // asked for. The counter only goes up, so the handle of a deleted item does not come back for
    // another one.
    int nextTreeHandle = 1;
    // The highlight is one for the whole dialog, not one for each tree.
    QTreeWidgetItem* dropHighlight = nullptr;
    std::set<int> capturedMouse;  // controls whose mouse goes to the dialog only
    // Points to the loop on DoModal's stack, and is null for modeless and child dialogs and while
    // OnInitDialog runs.
    QEventLoop* loop = nullptr;
    QButtonGroup* radioGroup = nullptr;  // of the radio buttons made last
    ControlKind previousKind = ControlKind::Static;
    // The controls' callbacks reach the dialog through this; it is cleared when the peer
    // goes, because the controls are deleted later and may still see events until then.
    std::shared_ptr<Dialog*> owner;
    // Cuts the callbacks off first, then the window's own pointer to its Dialog. Quitting the loop
    // lets DoModal return when the dialog is destroyed while it is still waiting there.
    ~DialogPeer() override {
        if (owner) *owner = nullptr;
        if (dlg) dlg->Detach();
        if (loop) loop->quit();
    }
};

// Null before Build and after the dialog is destroyed. The cast relies on Build being what
// attaches a peer to a Dialog.
DialogPeer* PeerOf(const Dialog& d) { return static_cast<DialogPeer*>(d.Peer()); }

// Finds a control by id if it is of type T or derived from it. Null covers three cases alike: no
// window yet, an unknown id, and a control of another kind. The methods below use this to try one
// kind after another, and QWidget as T accepts any control. A non-null result also proves that the
// peer exists.
template <class T>
T* Item(const Dialog& d, int id) {
    DialogPeer* p = PeerOf(d);
    if (!p) return nullptr;
    auto it = p->items.find(id);
    return it == p->items.end() ? nullptr : qobject_cast<T*>(it->second);
}

// Equal texts go after the ones already there, so they keep the order in which they were added.
// Case is ignored: "Banana" put into Apple, banana, Cherry gives 2. The texts must already be in
// that order, as the search is binary.
int SortedPosition(const QStringList& texts, const QString& text) {
    auto it = std::upper_bound(texts.begin(), texts.end(), text,
                               [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return static_cast<int>(it - texts.begin());
}

QStringList ListTexts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList ComboTexts(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    return out;
}

}  // namespace

// No window is made yet; the template is kept, and one of the creating methods later builds from
// it.
Dialog::Dialog(DialogTemplate tmpl) : template_(std::move(tmpl)) { SetText(template_.caption); }

// Turns dialog units into pixels: horizontally a unit is a quarter of the font's average character
// width, vertically an eighth of its height. Each edge is mapped by itself, so two rectangles that
// share an edge in units share it in pixels too. Before the window exists the application's font
// is used, and the result can differ from the one after creation.
Rect Dialog::MapDialogRect(const Rect& u) const {
    QFont font = QApplication::font();
    if (DialogPeer* p = PeerOf(*this)) font = p->dlg->font();
    QFontMetrics fm(font);
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The rounded mean width of the 52 letters. A width of 364 gives 364 / 26 = 14 and (14 + 1) /
    // 2 = 7. With that and a font height of 16, 50 units across are 50 * 7 / 4 = 87 pixels and 14
    // units down are 14 * 16 / 8 = 28.
    int baseX = std::max(1, (fm.horizontalAdvance(alphabet) / 26 + 1) / 2);
    int baseY = std::max(1, fm.height());
    auto x = [&](int v) { return v * baseX / 4; };
    auto y = [&](int v) { return v * baseY / 8; };
    return Rect{x(u.left), y(u.top), x(u.right), y(u.bottom)};
}

// Makes the window and the controls but does not show them. It returns false if the dialog already
// has a window, so a Dialog can be created again only after it has been destroyed.
bool Dialog::Build(Window* parent) {
    if (IsCreated()) return false;
    // The peer must have its widget and be attached before the controls are made: MapDialogRect
    // takes the font from it, and CreateControl finds the window and the item map through it.
    auto* peer = new DialogPeer;
    peer->owner = std::make_shared<Dialog*>(this);
    QWidget* parentWidget = parent && parent->Peer() ? parent->Peer()->widget.data() : nullptr;
    peer->dlg = new DialogWidget(*this, parentWidget);
    peer->widget = peer->dlg;
    QDialog* dlg = peer->dlg;
    dlg->setWindowTitle(ToQString(template_.caption));
    AttachPeer(peer, parent, template_.id);

    Rect size = MapDialogRect(Rect{0, 0, template_.size.cx, template_.size.cy});
    dlg->resize(size.Width(), size.Height());
    // Template order counts here. The toolkit's tab order follows the order of creation, and
    // CreateControl groups radio buttons by what came just before them.
    for (const ControlSpec& spec : template_.controls) CreateControl(spec);
    // A label's mnemonic moves the focus to the control that follows it, so the label
    // shows its '&' as an underline instead of the character.
    const auto& controls = template_.controls;
    // Stops one short, because the last control has none after it. Writing i + 1 < size also keeps
    // an empty template from wrapping below zero.
    for (size_t i = 0; i + 1 < controls.size(); ++i) {
        if (controls[i].kind != ControlKind::Static || controls[i].text.find('&') == std::string::npos) continue;
        auto* label = qobject_cast<QLabel*>(peer->items.count(controls[i].id) ? peer->items[controls[i].id] : nullptr);
        QWidget* next = peer->items.count(controls[i + 1].id) ? peer->items[controls[i + 1].id] : nullptr;
        if (label && next) label->setBuddy(next);
    }
    return true;
}

void Dialog::AddControl(const ControlSpec& spec) {
    // The control joins the template in either case. Before creation that is enough, as Build
    // makes it later; afterwards InsertString still looks up its sort style there, and
    // FocusFirstControl its place in the order.
    template_.controls.push_back(spec);
    if (!IsCreated()) return;
    CreateControl(spec);
    // A child added to a window that is already showing stays hidden until it is shown itself.
    if (QWidget* w = Item<QWidget>(*this, spec.id); w && !(spec.style & kCtlHidden)) w->show();
}

// Makes one control in two steps: the switch builds the widget and connects its signals, then the
// common part below adds clicks, focus, keys, mouse, geometry and state. It needs the peer, so it
// runs from Build or, after that, from AddControl.
void Dialog::CreateControl(const ControlSpec& spec) {
    DialogPeer* peer = PeerOf(*this);
    QDialog* dlg = peer->dlg;
    // References into the peer, so that a control added later by AddControl still continues the
    // radio group of the one before it.
    QButtonGroup*& radioGroup = peer->radioGroup;
    ControlKind& previous = peer->previousKind;
    {
        int id = spec.id;
        QWidget* w = nullptr;
        QString text = ToQString(spec.text);
        // The callbacks hold this shared pointer instead of the Dialog itself. Once the peer is
        // gone it contains null, and a late signal from a control that still exists does nothing.
        std::shared_ptr<Dialog*> owner = peer->owner;
        auto notify = [owner, id](Notify code) {
            if (Dialog* d = *owner) d->OnControlNotify(id, code);
        };
        switch (spec.kind) {
        case ControlKind::Static: {
            // A label given room for more than one line breaks its text at words, as
            // a static text of a dialog does.
            auto* l = new QLabel(text, dlg);
            // Eight vertical units are one line of text, so a height of 16 units is the least that
            // holds two lines.
            l->setWordWrap(spec.rect.bottom - spec.rect.top >= 16);
            w = l;
            break;
        }
        case ControlKind::OwnerDrawStatic: w = new OwnerDrawStatic(dlg, *this, id); break;
        case ControlKind::Edit: {
            auto* e = new QLineEdit(text, dlg);
            e->setReadOnly(spec.style & kCtlReadOnly);
            if (spec.style & kCtlPassword) e->setEchoMode(QLineEdit::Password);
            // Connected after the initial text is set, so creation reports nothing. A later
            // SetItemText does report Changed, just as typing does, and a handler that sets the
            // text again must allow for that.
            QObject::connect(e, &QLineEdit::textChanged, e, [notify] { notify(Notify::Changed); });
            w = e;
            break;
        }
        case ControlKind::MultiLineEdit: {
            auto* e = new QPlainTextEdit(text, dlg);
            e->setReadOnly(spec.style & kCtlReadOnly);
            // Tab moves on to the next control instead of putting a tab character into the text.
            e->setTabChangesFocus(true);
            QObject::connect(e, &QPlainTextEdit::textChanged, e, [notify] { notify(Notify::Changed); });
            w = e;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new QPushButton(text, dlg);
            // In a QDialog a push button would by default take Enter whenever it has the focus.
            // Turning that off leaves Enter to the DefPushButton.
            b->setAutoDefault(false);
            b->setDefault(spec.kind == ControlKind::DefPushButton);
            w = b;
            break;
        }
        case ControlKind::OwnerDrawButton: w = new OwnerDrawButton(dlg, *this, id); break;
        case ControlKind::CheckBox: w = new QCheckBox(text, dlg); break;
        case ControlKind::RadioButton: {
            auto* b = new QRadioButton(text, dlg);
            // A group starts with the first radio button, after a control of another kind, or
            // where the style asks for one. Radio, radio, edit, radio makes a group of two and a
            // group of one. Without groups of their own, the toolkit would treat the radio buttons
            // of the dialog as one set.
            if (!radioGroup || previous != ControlKind::RadioButton || (spec.style & kCtlGroup)) {
                radioGroup = new QButtonGroup(dlg);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(b);
            w = b;
            break;
        }
        case ControlKind::GroupBox: w = new QGroupBox(text, dlg); break;
        case ControlKind::OwnerDrawCombo: {
            auto* c = new OwnerDrawComboBox(dlg, *this, id);
            c->setItemDelegate(new OwnerDrawDelegate(c, *this, id));
            QObject::connect(c, &QComboBox::currentIndexChanged, c, [notify] { notify(Notify::SelChange); });
            w = c;
            break;
        }
        case ControlKind::ComboDropDown:
        case ControlKind::ComboList: {
            auto* c = new QComboBox(dlg);
            c->setEditable(spec.kind == ControlKind::ComboDropDown);
            // Enter in an editable combo box would otherwise add the typed text to the list.
            c->setInsertPolicy(QComboBox::NoInsert);
            // In an editable box, picking another item also changes the text, so the dialog hears
            // both SelChange and Changed.
            QObject::connect(c, &QComboBox::currentIndexChanged, c, [notify] { notify(Notify::SelChange); });
            if (c->isEditable())
                QObject::connect(c, &QComboBox::editTextChanged, c, [notify] { notify(Notify::Changed); });
            w = c;
            break;
        }
        case ControlKind::ListBox:
        case ControlKind::MultiListBox:
        case ControlKind::OwnerDrawListBox:
        case ControlKind::CheckListBox: {
            auto* l = new QListWidget(dlg);
            // This delegate is also what marks the list as a check list: InsertString looks for it
            // to decide whether a new item gets a check state.
            if (spec.kind == ControlKind::CheckListBox) l->setItemDelegate(new CheckListDelegate(l, *this, id));
            l->setSelectionMode(spec.kind == ControlKind::MultiListBox ? QAbstractItemView::MultiSelection
                                                                       : QAbstractItemView::SingleSelection);
            if (spec.kind == ControlKind::OwnerDrawListBox) l->setItemDelegate(new OwnerDrawDelegate(l, *this, id));
            if (spec.kind == ControlKind::MultiListBox) {
                // A click that only takes an item out of the selection changes no row.
                QObject::connect(l, &QListWidget::itemSelectionChanged, l, [notify] { notify(Notify::SelChange); });
            } else {
                // A click makes the row current before it selects it: the change is told
                // once the row is selected, so that the handler finds it as CurSel.
                auto pending = std::make_shared<bool>(false);
                // For a click on an unselected row this signal comes first: pending becomes true
                // and nothing is reported. The selection change that follows clears it and reports
                // once. If the row is already selected at this point, the report goes out from
                // here and the other handler stays quiet, so one change gives one SelChange.
                QObject::connect(l, &QListWidget::currentRowChanged, l, [l, notify, pending] {
                    *pending = !(l->currentItem() && l->currentItem()->isSelected());
                    if (!*pending) notify(Notify::SelChange);
                });
                QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l, notify, pending] {
                    // Without a pending row change this selection change was either reported
                    // already or leaves no current row selected, so there is nothing to tell.
                    if (!*pending || !l->currentItem() || !l->currentItem()->isSelected()) return;
                    *pending = false;
                    notify(Notify::SelChange);
                });
            }
            QObject::connect(l, &QListWidget::itemDoubleClicked, l, [notify] { notify(Notify::DoubleClick); });
            w = l;
            break;
        }
        case ControlKind::ReportList: {
            auto* t = new QTableWidget(dlg);
            t->verticalHeader()->hide();
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            t->setSelectionMode((spec.style & kCtlMultiSelect) ? QAbstractItemView::ExtendedSelection
                                                               : QAbstractItemView::SingleSelection);
            // Read-only stops the user from opening an editor by double click or edit key.
            // EditCell still can, because a call to editItem does not depend on the triggers, only
            // on the cell's own flag.
            t->setEditTriggers((spec.style & kCtlReadOnly) ? QAbstractItemView::NoEditTriggers
                                                           : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
            // With several rows selectable, the selection can change while the current row stays,
            // for example by Ctrl+click on that same row. The row signal below would miss this.
            if (spec.style & kCtlMultiSelect)
                QObject::connect(t, &QTableWidget::itemSelectionChanged, t, [notify] { notify(Notify::SelChange); });
            // This signal comes for changes made by the program as well. SetCellText, InsertRow,
            // SetCellEditable and EditCell block the table's signals for that reason, so that
            // ItemEdited means an edit by the user.
            QObject::connect(t, &QTableWidget::cellChanged, t, [notify] { notify(Notify::ItemEdited); });
            QObject::connect(t, &QTableWidget::currentCellChanged, t, [notify](int row, int, int oldRow, int) {
                // Moving between the cells of one row changes no selection, because whole rows are
                // selected.
                if (row != oldRow) notify(Notify::SelChange);
            });
            QObject::connect(t, &QTableWidget::cellDoubleClicked, t, [notify] { notify(Notify::DoubleClick); });
            auto* buttons = new PressButtonWatcher(t);
            t->viewport()->installEventFilter(buttons);
            // Reports the pressed cell, the button used, and the cell's bottom left corner in the
            // dialog's pixels rather than the table's.
            QObject::connect(t, &QTableWidget::cellPressed, t, [owner, id, t, buttons, dlg](int row, int column) {
                Dialog* d = *owner;
                if (!d) return;
                const bool right = buttons->right;
                const QRect cell = t->visualRect(t->model()->index(row, column));
                const QPoint at = t->viewport()->mapTo(dlg, cell.bottomLeft());
                d->OnCellPress(id, row, column, right, Point{at.x(), at.y()});
            });
            QObject::connect(t->horizontalHeader(), &QHeaderView::sectionClicked, t, [owner, id](int column) {
                if (Dialog* d = *owner) d->OnHeaderClick(id, column);
            });
            QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, t,
                             [owner, id](int column, int, int width) {
                                 if (Dialog* d = *owner) d->OnColumnResized(id, column, width);
                             });
            w = t;
            break;
        }
        case ControlKind::TreeView: {
            auto* t = new QTreeWidget(dlg);
            t->setHeaderHidden(true);
            QObject::connect(t, &QTreeWidget::currentItemChanged, t, [notify] { notify(Notify::SelChange); });
            // Installed on the viewport, because that is where a view receives the mouse. The
            // handler may take or release the capture, or even destroy the dialog, so the owner is
            // read again after the call. On a press that starts a drag, held is false but the
            // capture is set afterwards; on the release that ends it, held is true though the
            // capture is gone. Both are kept from the view.
            t->viewport()->installEventFilter(new ViewportMouseWatcher(t, [owner, id](const MouseEvent& event) {
                Dialog* d = *owner;
                if (!d) return false;
                // A drag the dialog holds keeps the view from the mouse, the release too.
                const bool held = PeerOf(*d) && PeerOf(*d)->capturedMouse.count(id) > 0;
                d->OnControlMouse(id, event);
                DialogPeer* peer = *owner ? PeerOf(**owner) : nullptr;
                return held || (peer && peer->capturedMouse.count(id) > 0);
            }));
            w = t;
            break;
        }
        case ControlKind::TabControl: {
            // Just the strip of tabs: it reports the change, and showing what belongs to a tab is
            // left to the dialog.
            auto* t = new QTabBar(dlg);
            QObject::connect(t, &QTabBar::currentChanged, t, [notify] { notify(Notify::SelChange); });
            w = t;
            break;
        }
        case ControlKind::UpDown: {
            auto* s = new QSpinBox(dlg);
            QObject::connect(s, &QSpinBox::valueChanged, s, [notify] { notify(Notify::Changed); });
            w = s;
            break;
        }
        case ControlKind::ProgressBar: w = new QProgressBar(dlg); break;
        case ControlKind::ScrollBar: {
            auto* s = new QScrollBar((spec.style & kCtlVertical) ? Qt::Vertical : Qt::Horizontal, dlg);
            QObject::connect(s, &QScrollBar::valueChanged, s, [notify] { notify(Notify::Changed); });
            w = s;
            break;
        }
        }
        // Set after the switch, so that a radio button compares itself with the control before it
        // and not with itself.
        previous = spec.kind;
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The clicked signal comes from the user or from click(), not from setChecked, so
            // CheckButton and CheckRadioButton run none of this. Ids 1 and 2 are fixed as OK and
            // Cancel. Other buttons are first offered as a command, and become a Clicked
            // notification only if RouteCommand does not take them.
            QObject::connect(button, &QAbstractButton::clicked, button, [owner, id] {
                Dialog* d = *owner;
                if (!d) return;
                if (id == 1) d->OnOK();
                else if (id == 2) d->OnCancel();
                else if (!d->RouteCommand(id)) d->OnControlNotify(id, Notify::Clicked);
            });
        }
        w->installEventFilter(new FocusWatcher(
            w, [notify](bool in) { notify(in ? Notify::SetFocus : Notify::KillFocus); },
            [owner, id](int what) {
                Dialog* d = *owner;
                if (!d) return;
                // Leaving a control is reported as hovering over id 0.
                if (what == 0) d->OnControlHover(id);
                else if (what == 1) d->OnControlHover(0);
                else d->OnControlRightClick(id);
            },
            [owner, id, w](QKeyEvent* k) {
                Dialog* d = *owner;
                // A key the in-place editor passes on (Return, which commits it on the
                // next turn of the queue) belongs to the edit, not to the list: acting
                // on it would end the edit before the cell takes its text.
                if (InPlaceEditorOf(w)) return false;
                KeyEvent ev{VirtualKeyFromQt(k->key(), k->modifiers()), ModifiersFromQt(k->modifiers()),
                            k->isAutoRepeat()};
                // The dialog gets the key before the control does, and true from OnControlKey
                // keeps it from the control. A key that maps to code 0 is not offered. What the
                // dialog leaves is still checked for a stray Alt+letter.
                if (d && ev.key && d->OnControlKey(id, ev)) return true;
                return IsUnclaimedAltLetter(*k, w);
            },
            [owner, id](const MouseEvent& event) {
                if (Dialog* d = *owner) d->OnControlMouse(id, event);
            }));
        w->setGeometry(ToQRect(MapDialogRect(spec.rect)));
        w->setEnabled(!(spec.style & kCtlDisabled));
        // An explicit hide makes the control stay hidden when the dialog is shown; children
        // without it appear together with their parent.
        if (spec.style & kCtlHidden) w->hide();
        peer->items[id] = w;
        peer->kinds[id] = spec.kind;
    }
}

// Builds the dialog, shows it, waits in a loop of its own until EndDialog or destruction, then
// removes the window and returns the result. It returns -1 if the dialog already has a window. The
// Dialog object must outlive the call, as its members are read after the loop.
int Dialog::DoModal(Window* parent) {
    if (!parent && Application::Instance()) parent = Application::Instance()->MainWindow();
    if (!Build(parent)) return -1;
    DialogPeer* peer = PeerOf(*this);
    peer->dlg->setWindowModality(Qt::ApplicationModal);
    ended_ = false;
    result_ = 0;
    // Tells EndDialog to hide the window and stop the loop rather than destroy the window, which
    // this function does itself at the end.
    running_ = true;
    peer->dlg->show();
    // OnInitDialog returns true to have the focus put on the first control, and false to leave it
    // where the handler set it. It may also call EndDialog; then no focus is set, no script is
    // taken and the loop below is skipped.
    if (OnInitDialog() && !ended_) FocusFirstControl();
    // Paired with LeaveModal. There is no return in between, so the two stay balanced even when
    // the dialog ended during its initialisation.
    backend::EnterModal();
    std::function<int(Dialog&)> script;
    if (!ended_ && backend::TakeModalScript(script)) {
        // The script runs from the event queue, which means after the loop below has started, so
        // it meets the dialog in the state a user would. With the window as context, the call is
        // dropped if the window is destroyed first. Its answer ends the dialog only if the script
        // has not done so.
        QTimer::singleShot(0, peer->dlg, [this, script] {
            int answer = script(*this);
            if (!ended_) EndDialog(answer);
        });
    }
    QEventLoop loop;
    // The peer is looked up again, because OnInitDialog may have destroyed the window, and the
    // earlier pointer would then be stale.
    if (!ended_ && PeerOf(*this)) {
        PeerOf(*this)->loop = &loop;
        loop.exec();
    }
    backend::LeaveModal();
    running_ = false;
    Destroy();
    return result_;
}

// Returns at once with the dialog open. running_ is not set here, so EndDialog destroys the window
// directly.
bool Dialog::CreateModeless(Window* parent) {
    if (!parent && Application::Instance()) parent = Application::Instance()->MainWindow();
    if (!Build(parent)) return false;
    ended_ = false;
    PeerOf(*this)->dlg->show();
    // The peer is checked again because OnInitDialog may already have ended the dialog. The
    // function still returns true then: true says the dialog was built, not that it is still open.
    if (OnInitDialog() && PeerOf(*this)) FocusFirstControl();
    return true;
}

// Turns the dialog into a plain part of the parent's area, as property pages and dialog views
// need. The rectangle is in the parent's pixels, not in dialog units.
bool Dialog::CreateAsChild(Window& parent, const Rect& where) {
    if (!parent.Peer() || !Build(&parent)) return false;
    DialogPeer* peer = PeerOf(*this);
    // Where child windows go: a frame's client area, not over its title bar and borders.
    peer->dlg->setParent(parent.Peer()->ChildParent(), Qt::Widget);
    // setParent hides a widget and drops its window flags, so geometry and show have to follow it.
    // The result of OnInitDialog is not used: a child does not take the focus away from the window
    // around it.
    peer->dlg->setGeometry(ToQRect(where));
    ended_ = false;
    peer->dlg->show();
    OnInitDialog();
    return true;
}

bool Dialog::FocusFirstControl() {
    // A sheet opens with the focus in its page, where the user types first.
    if (auto* sheet = dynamic_cast<PropertySheet*>(this))
        if (Dialog* page = sheet->Page(sheet->ActiveIndex()); page && page->IsCreated() && page->FocusFirstControl())
            return true;
    // Takes the first control in template order that the Tab key could reach, which passes over
    // labels and group boxes. It asks isHidden rather than isVisible, because the latter is false
    // for every control while the dialog itself is not showing.
    for (const ControlSpec& spec : template_.controls) {
        auto* w = Item<QWidget>(*this, spec.id);
        if (w && w->isEnabled() && !w->isHidden() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

// The result is stored even when there is no window. A modal dialog is only hidden here, and
// DoModal cleans up when its loop returns; the loop is still null if this is called from
// OnInitDialog. A modeless one loses its window and controls at once, so the caller must not use
// them afterwards.
void Dialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    DialogPeer* peer = PeerOf(*this);
    if (!peer) return;
    if (running_) {
        peer->dlg->hide();
        if (peer->loop) peer->loop->quit();
    } else {
        Destroy();
    }
}

// ---- controls by id ------------------------------------------------------------------

bool Dialog::HasItem(int id) const { return PeerOf(*this) && PeerOf(*this)->items.count(id); }

void Dialog::SetItemText(int id, const std::string& text) {
    // The kinds are tried in turn and the first match wins. A combo box that takes no typing
    // ignores the call; its text follows SetCurSel. For a spin box, text that is not a number
    // counts as 0 and is then held within the range.
    QString s = ToQString(text);
    if (auto* e = Item<QLineEdit>(*this, id)) {
        e->setText(s);
        // A field the user is not typing in shows the start of a text longer than it,
        // not the tail that the caret at the end would scroll to; a text that fits keeps
        // the caret at its end, where typing goes on.
        const int room = e->contentsRect().width() - 4;  // less the edit's inner margins
        if (!e->hasFocus() && e->fontMetrics().horizontalAdvance(s) > room) e->setCursorPosition(0);
    } else if (auto* m = Item<QPlainTextEdit>(*this, id)) m->setPlainText(s);
    else if (auto* l = Item<QLabel>(*this, id)) l->setText(s);
    else if (auto* b = Item<QAbstractButton>(*this, id)) b->setText(s);
    else if (auto* g = Item<QGroupBox>(*this, id)) g->setTitle(s);
    else if (auto* c = Item<QComboBox>(*this, id); c && c->isEditable()) c->setEditText(s);
    else if (auto* sp = Item<QSpinBox>(*this, id)) sp->setValue(s.toInt());
}

std::string Dialog::ItemText(int id) const {
    if (auto* e = Item<QLineEdit>(*this, id)) return FromQString(e->text());
    if (auto* m = Item<QPlainTextEdit>(*this, id)) return FromQString(m->toPlainText());
    if (auto* l = Item<QLabel>(*this, id)) return FromQString(l->text());
    if (auto* b = Item<QAbstractButton>(*this, id)) return FromQString(b->text());
    if (auto* g = Item<QGroupBox>(*this, id)) return FromQString(g->title());
    // Here a combo box without typing answers too, with the text of the selected item.
    if (auto* c = Item<QComboBox>(*this, id)) return FromQString(c->currentText());
    if (auto* sp = Item<QSpinBox>(*this, id)) return std::to_string(sp->value());
    return {};
}

void Dialog::EnableItem(int id, bool enabled) {
    if (auto* w = Item<QWidget>(*this, id)) w->setEnabled(enabled);
}
bool Dialog::IsItemEnabled(int id) const {
    auto* w = Item<QWidget>(*this, id);
    // Also false while the dialog itself is disabled, since the toolkit reports the effective
    // state.
    return w && w->isEnabled();
}
namespace {
QAction* ToolAction(const Dialog& d, int barId, int command) {
    // Finds a button's action by its command. Separators carry no data and would read as 0, so
    // command 0 matches nothing.
    auto* bar = Item<QToolBar>(d, barId);
    if (!bar) return nullptr;
    for (QAction* a : bar->actions())
        if (a->data().toInt() == command && command != 0) return a;
    return nullptr;
}
}  // namespace

bool Dialog::AddToolBar(int id, const Image& strip, Size buttonSize, const std::vector<ToolButton>& buttons,
                        const Rect& where) {
    DialogPeer* peer = PeerOf(*this);
    // An id in use by another control is refused instead of being taken over.
    if (!peer || peer->items.count(id)) return false;
    auto* bar = new QToolBar(peer->dlg);
    bar->setIconSize(QSize(buttonSize.cx, buttonSize.cy));
    std::shared_ptr<Dialog*> owner = peer->owner;
    for (const ToolButton& b : buttons) {
        if (b.command == 0) {
            bar->addSeparator();
            continue;
        }
        // The strip holds the pictures side by side, each as wide as a button: with buttons 16
        // pixels wide, picture 3 starts at x = 48.
        QImage picture = strip.Data().image.copy(QRect(QPoint(b.image * buttonSize.cx, 0), QSize(buttonSize.cx, buttonSize.cy)));
        QAction* action = bar->addAction(QIcon(QPixmap::fromImage(picture)), ToQString(b.tip));
        action->setData(b.command);
        action->setCheckable(b.style & kToolCheck);
        int command = b.command;
        // A tool button is routed as a command and nothing else; unlike a push button, it sends no
        // Clicked notification if the command is not taken. The command is copied, because the
        // button description need not outlive this call.
        QObject::connect(action, &QAction::triggered, bar, [owner, command] {
            if (Dialog* d = *owner) d->RouteCommand(command);
        });
    }
    bar->setGeometry(ToQRect(MapDialogRect(where)));
    bar->show();
    // Registered like any control, so ItemRect, ShowItem, MoveItem and EnableItem work on the bar
    // as well.
    peer->items[id] = bar;
    return true;
}

void Dialog::CheckToolButton(int barId, int command, bool checked) {
    // Changes the look of the button without running its command, as the action reports triggered
    // only when it is used.
    if (QAction* a = ToolAction(*this, barId, command)) a->setChecked(checked);
}

bool Dialog::IsToolButtonChecked(int barId, int command) const {
    QAction* a = ToolAction(*this, barId, command);
    return a && a->isChecked();
}

void Dialog::EnableToolButton(int barId, int command, bool enabled) {
    if (QAction* a = ToolAction(*this, barId, command)) a->setEnabled(enabled);
}

bool Dialog::IsToolButtonEnabled(int barId, int command) const {
    QAction* a = ToolAction(*this, barId, command);
    return a && a->isEnabled();
}

bool Dialog::PressDialogToolButton(int barId, int command) {
    QAction* a = ToolAction(*this, barId, command);
    if (!a || !a->isEnabled()) return false;
    // Takes the same way as a user's click: a checkable button flips first, then the command is
    // routed.
    a->trigger();
    return true;
}

int Dialog::ToolBarWidth(int barId) const {
    const DialogPeer* peer = PeerOf(*this);
    if (!peer) return 0;
    const auto at = peer->items.find(barId);
    auto* bar = at == peer->items.end() ? nullptr : qobject_cast<QToolBar*>(at->second);
    if (!bar) return 0;
    // Each button's and separator's own width: the bar's size hint counts only what shows.
    int width = 2 * bar->contentsMargins().left();
    // With margins of 2 and three buttons of 23 pixels spaced by 1, the sum is 4 + 3 * 24 = 76. An
    // action that has no widget in the bar adds nothing.
    for (QAction* a : bar->actions())
        if (QWidget* w = bar->widgetForAction(a)) width += w->sizeHint().width() + bar->layout()->spacing();
    return width;
}

void Dialog::SetTabStops(int id, const std::vector<int>& stops) {
    std::vector<int> pixels;
    // Stops are given in dialog units and converted with the dialog's present font: with a base
    // width of 7, stop 40 becomes 70 pixels. After a change of font they have to be set again.
    for (int s : stops) pixels.push_back(MapDialogRect(Rect{0, 0, s, 0}).Width());
    if (auto* m = Item<QPlainTextEdit>(*this, id)) {
        // A text edit knows one tab distance, not a list of stops, so the first stop serves for
        // the whole line.
        if (!pixels.empty()) m->setTabStopDistance(pixels.front());
    } else if (auto* l = Item<QListWidget>(*this, id); l && !pixels.empty()) {
        l->setItemDelegate(new TabStopDelegate(l, pixels));
    }
}

Rect Dialog::ItemRect(int id) const {
    auto* w = Item<QWidget>(*this, id);
    if (!w) return Rect{};
    QRect g = w->geometry();
    // The right and bottom edges are exclusive. They are computed from the size because
    // QRect::right() is one less: left 10 and width 50 give 60 here, but 59 there.
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void Dialog::MoveItem(int id, const Rect& r) {
    // Pixels of the dialog, as ItemRect returns them, and not the dialog units of a ControlSpec.
    if (auto* w = Item<QWidget>(*this, id)) w->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void Dialog::InvalidateItem(int id) {
    if (auto* w = Item<QWidget>(*this, id)) w->update();
}
void Dialog::ShowItem(int id, bool shown) {
    if (auto* w = Item<QWidget>(*this, id)) w->setVisible(shown);
}
bool Dialog::IsItemVisible(int id) const {
    auto* w = Item<QWidget>(*this, id);
    // Tells whether the control itself is set to show, even while the dialog around it is not on
    // screen.
    return w && !w->isHidden();
}
void Dialog::FocusItem(int id) {
    if (auto* w = Item<QWidget>(*this, id)) w->setFocus(Qt::OtherFocusReason);
}

int Dialog::FocusedItem() const {
    DialogPeer* p = PeerOf(*this);
    if (!p) return 0;
    // The focus can lie in an inner part, such as the text field of a combo box or a cell's
    // editor, so a control also counts when it contains the focused widget. 0 means that no known
    // control has it.
    QWidget* focus = p->dlg->focusWidget();
    for (const auto& [id, w] : p->items)
        if (focus && (w == focus || w->isAncestorOf(focus))) return id;
    return 0;
}

namespace {
// The one-line text of an edit or of a combo box that takes typing.
QLineEdit* LineEditItem(const Dialog& d, int id) {
    if (auto* e = Item<QLineEdit>(d, id)) return e;
    auto* c = Item<QComboBox>(d, id);
    return c ? c->lineEdit() : nullptr;
}
}  // namespace

void Dialog::SetEditSel(int id, int start, int end) {
    if (auto* e = LineEditItem(*this, id)) {
        int n = static_cast<int>(e->text().size());
        start = std::clamp(start, 0, n);
        // A negative end stands for the end of the text, so (0, -1) selects everything. In
        // "hello", (1, 3) selects "el". An end before the start gives a negative length, which
        // selects backwards with the caret at the front.
        end = end < 0 ? n : std::clamp(end, 0, n);
        e->setSelection(start, end - start);
    } else if (auto* m = Item<QPlainTextEdit>(*this, id)) {
        QTextCursor c = m->textCursor();
        // The document counts its final paragraph mark as a character, hence one less.
        int n = m->document()->characterCount() - 1;
        c.setPosition(std::clamp(start, 0, n));
        c.setPosition(end < 0 ? n : std::clamp(end, 0, n), QTextCursor::KeepAnchor);
        m->setTextCursor(c);
    }
}

bool Dialog::EditSel(int id, int& start, int& end) const {
    if (auto* e = LineEditItem(*this, id)) {
        // Without a selection both values are the caret's position; the toolkit alone would give
        // -1 there. If the id is not a text field, false is returned and the two arguments stay as
        // they were.
        start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
        end = e->hasSelectedText() ? e->selectionEnd() : e->cursorPosition();
        return true;
    }
    if (auto* m = Item<QPlainTextEdit>(*this, id)) {
        start = m->textCursor().selectionStart();
        end = m->textCursor().selectionEnd();
        return true;
    }
    return false;
}

void Dialog::ReplaceEditSel(int id, const std::string& text) {
    // The new text takes the place of the selection, or goes in at the caret if there is none. It
    // counts as a change, so the dialog gets Changed.
    if (auto* e = LineEditItem(*this, id)) e->insert(ToQString(text));
    else if (auto* m = Item<QPlainTextEdit>(*this, id)) m->insertPlainText(ToQString(text));
}

bool Dialog::CanUndoEdit(int id) const {
    if (auto* e = Item<QLineEdit>(*this, id)) return e->isUndoAvailable();
    if (auto* m = Item<QPlainTextEdit>(*this, id)) return m->document()->isUndoAvailable();
    return false;
}

void Dialog::UndoEdit(int id) {
    if (auto* e = Item<QLineEdit>(*this, id)) e->undo();
    else if (auto* m = Item<QPlainTextEdit>(*this, id)) m->undo();
}

void Dialog::ScrollEditCaret(int id) {
    // A one-line edit keeps its caret in view by itself.
    if (auto* m = Item<QPlainTextEdit>(*this, id)) m->ensureCursorVisible();
}

void Dialog::SetEditLimit(int id, int maxChars) {
    // Zero or less lifts the limit, back to the toolkit's default of 32767. A text already longer
    // than a new limit is cut.
    if (auto* e = Item<QLineEdit>(*this, id)) e->setMaxLength(maxChars > 0 ? maxChars : 32767);
}

void Dialog::SetEditReadOnly(int id, bool readOnly) {
    if (auto* e = Item<QLineEdit>(*this, id)) e->setReadOnly(readOnly);
}

bool Dialog::IsEditReadOnly(int id) const {
    auto* e = Item<QLineEdit>(*this, id);
    return e && e->isReadOnly();
}

void Dialog::SetItemColors(int id, Color text, Color background) {
    auto* w = Item<QWidget>(*this, id);
    if (!w) return;
    QPalette p = w->palette();
    // Three roles for each colour, because the kinds differ in what they paint with: labels use
    // WindowText and Window, text fields Text and Base, buttons ButtonText and Button. The rest of
    // the palette stays.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, ToQColor(text));
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(role, ToQColor(background));
    w->setPalette(p);
    // A label does not paint its background unless told to, and the colour would not show.
    w->setAutoFillBackground(true);
}

void Dialog::SetItemFont(int id, const Font& font) {
    if (auto* w = Item<QWidget>(*this, id)) w->setFont(ToQFont(font));
}

void Dialog::CheckButton(int id, int state) {
    if (auto* b = Item<QAbstractButton>(*this, id)) {
        QSignalBlocker block(b);
        b->setChecked(state != 0);
    }
}

int Dialog::IsButtonChecked(int id) const {
    auto* b = Item<QAbstractButton>(*this, id);
    return b && b->isChecked() ? 1 : 0;
}

void Dialog::CheckRadioButton(int first, int last, int checked) {
    for (int id = first; id <= last; ++id) {
        auto* b = Item<QAbstractButton>(*this, id);
        if (!b) continue;
        QButtonGroup* group = b->group();
        bool exclusive = group && group->exclusive();
        // An exclusive group refuses to uncheck its checked button. For the range 101 to 103 with
        // 102 checked, 101 and 103 are cleared and 102 is set; a checked id outside the range
        // clears all three. The setting is put back after each button, and ids without a button
        // are skipped.
        if (group) group->setExclusive(false);  // lets every button of the range be cleared
        b->setChecked(id == checked);
        if (group) group->setExclusive(exclusive);
    }
}

// ---- lists, combos, tabs -------------------------------------------------------------

int Dialog::AddString(int id, const std::string& text) { return InsertString(id, -1, text); }

// Returns the position the text got, or -1 if the id is not a list, combo box or tab bar. A
// negative index means the sorted place for a control with the sort style, otherwise the end. An
// explicit index is used as it is, even in a sorted list, and the caller then answers for the
// order.
int Dialog::InsertString(int id, int index, const std::string& text) {
    QString s = ToQString(text);
    DialogPeer* p = PeerOf(*this);
    bool sorted = false;
    if (p)
        for (const ControlSpec& spec : template_.controls)
            if (spec.id == id) sorted = spec.style & kCtlSorted;
    if (auto* l = Item<QListWidget>(*this, id)) {
        // Filling a list is not a choice by the user, so the dialog hears nothing of it. The same
        // goes for the combo box and the tabs below.
        QSignalBlocker block(l);
        // The sorted place is found by copying out the list's texts and searching them, on every
        // insertion. An index beyond the end appends.
        int at = sorted && index < 0 ? SortedPosition(ListTexts(l), s) : (index < 0 || index > l->count() ? l->count() : index);
        l->insertItem(at, s);
        if (dynamic_cast<CheckListDelegate*>(l->itemDelegate())) {
            l->item(at)->setFlags(l->item(at)->flags() | Qt::ItemIsUserCheckable);
            // Gives the item a definite state from the start, which the delegate reads when it
            // draws the box.
            l->item(at)->setCheckState(Qt::Unchecked);
        }
        return at;
    }
    if (auto* c = Item<QComboBox>(*this, id)) {
        QSignalBlocker block(c);
        int at = sorted && index < 0 ? SortedPosition(ComboTexts(c), s) : (index < 0 || index > c->count() ? c->count() : index);
        c->insertItem(at, s);
        // The toolkit selects the first item put into an empty combo box by itself; this takes
        // that back.
        if (c->count() == 1) c->setCurrentIndex(-1);  // adding selects nothing
        return at;
    }
    if (auto* t = Item<QTabBar>(*this, id)) {
        QSignalBlocker block(t);
        return t->insertTab(index < 0 ? t->count() : index, s);
    }
    return -1;
}

bool Dialog::DeleteString(int id, int index) {
    if (auto* l = Item<QListWidget>(*this, id); l && index >= 0 && index < l->count()) {
        QSignalBlocker block(l);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete l->takeItem(index);
        return true;
    }
    if (auto* c = Item<QComboBox>(*this, id); c && index >= 0 && index < c->count()) {
        QSignalBlocker block(c);
        c->removeItem(index);
        return true;
    }
    if (auto* t = Item<QTableWidget>(*this, id); t && index >= 0 && index < t->rowCount()) {
        QSignalBlocker block(t);
        t->removeRow(index);
        return true;
    }
    if (auto* t = Item<QTabBar>(*this, id); t && index >= 0 && index < t->count()) {
        QSignalBlocker block(t);
        t->removeTab(index);
        return true;
    }
    return false;
}

void Dialog::ResetContent(int id) {
    if (auto* l = Item<QListWidget>(*this, id)) {
        QSignalBlocker block(l);
        l->clear();
    } else if (auto* c = Item<QComboBox>(*this, id)) {
        QSignalBlocker block(c);
        c->clear();
    } else if (auto* t = Item<QTableWidget>(*this, id)) {
        QSignalBlocker block(t);
        // Removes the rows and keeps the columns with their titles and widths, so the list can be
        // filled again right away.
        t->setRowCount(0);
    } else if (auto* b = Item<QTabBar>(*this, id)) {
        QSignalBlocker block(b);
        while (b->count() > 0) b->removeTab(0);
    }
}

bool Dialog::SetItemCheck(int id, int index, bool checked) {
    auto* l = Item<QListWidget>(*this, id);
    if (!l || index < 0 || index >= l->count()) return false;
    QSignalBlocker block(l);
    l->item(index)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return true;
}

int Dialog::ItemCheck(int id, int index) const {
    auto* l = Item<QListWidget>(*this, id);
    // -1 says there is no such item, which keeps it apart from 0 for an unchecked one.
    if (!l || index < 0 || index >= l->count()) return -1;
    return l->item(index)->checkState() == Qt::Checked ? 1 : 0;
}

bool Dialog::ToggleItemCheck(int id, int index) {
    auto* l = Item<QListWidget>(*this, id);
    if (!l || index < 0 || index >= l->count()) return false;
    // The state changes before either notification, so handlers of SelChange and CheckChanged both
    // read the new one. SetItemCheck itself reports nothing, which is why CheckChanged is sent
    // here by hand.
    SetItemCheck(id, index, ItemCheck(id, index) == 0);
    l->setCurrentRow(index);  // notifies the selection change first
    OnControlNotify(id, Notify::CheckChanged);
    return true;
}

int Dialog::ItemCount(int id) const {
    if (auto* l = Item<QListWidget>(*this, id)) return l->count();
    if (auto* c = Item<QComboBox>(*this, id)) return c->count();
    if (auto* t = Item<QTabBar>(*this, id)) return t->count();
    if (auto* r = Item<QTableWidget>(*this, id)) return r->rowCount();
    // -1 rather than 0 for a control that is no list. Loops that count up to this value, as in
    // FindStringExact, simply do not run.
    return -1;
}

std::string Dialog::ItemString(int id, int index) const {
    if (auto* l = Item<QListWidget>(*this, id); l && index >= 0 && index < l->count())
        return FromQString(l->item(index)->text());
    if (auto* c = Item<QComboBox>(*this, id); c && index >= 0 && index < c->count()) return FromQString(c->itemText(index));
    if (auto* t = Item<QTabBar>(*this, id); t && index >= 0 && index < t->count()) return FromQString(t->tabText(index));
    return {};
}

bool Dialog::SetItemData(int id, int index, long long data) {
    if (auto* l = Item<QListWidget>(*this, id); l && index >= 0 && index < l->count()) {
        l->item(index)->setData(kDataRole, data);
        return true;
    }
    if (auto* c = Item<QComboBox>(*this, id); c && index >= 0 && index < c->count()) {
        c->setItemData(index, data, kDataRole);
        return true;
    }
    if (auto* t = Item<QTabBar>(*this, id); t && index >= 0 && index < t->count()) {
        t->setTabData(index, data);
        return true;
    }
    return false;
}

// An item without a number gives 0, while a missing item or a control of another kind gives -1. A
// stored -1 cannot be told from the latter.
long long Dialog::ItemData(int id, int index) const {
    if (auto* l = Item<QListWidget>(*this, id); l && index >= 0 && index < l->count())
        return l->item(index)->data(kDataRole).toLongLong();
    if (auto* c = Item<QComboBox>(*this, id); c && index >= 0 && index < c->count())
        return c->itemData(index, kDataRole).toLongLong();
    if (auto* t = Item<QTabBar>(*this, id); t && index >= 0 && index < t->count()) return t->tabData(index).toLongLong();
    return -1;
}

// Selects without notifying the dialog, in contrast to a click. A negative index clears the
// selection in lists, combo boxes and report lists, but tabs refuse it. An index past the end
// changes nothing and returns false.
bool Dialog::SetCurSel(int id, int index) {
    if (auto* l = Item<QListWidget>(*this, id)) {
        if (index >= l->count()) return false;
        QSignalBlocker block(l);
        if (index < 0) {
            l->clearSelection();
            l->setCurrentRow(-1);
        } else {
            l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
        }
        return true;
    }
    if (auto* c = Item<QComboBox>(*this, id)) {
        if (index >= c->count()) return false;
        QSignalBlocker block(c);
        c->setCurrentIndex(index);
        return true;
    }
    if (auto* t = Item<QTabBar>(*this, id)) {
        if (index < 0 || index >= t->count()) return false;
        QSignalBlocker block(t);
        t->setCurrentIndex(index);
        return true;
    }
    if (auto* r = Item<QTableWidget>(*this, id)) {
        if (index >= r->rowCount()) return false;
        QSignalBlocker block(r);
        r->setCurrentCell(index, 0);
        return true;
    }
    return false;
}

int Dialog::TabsNeededWidth(int id) const {
    auto* t = Item<QTabBar>(*this, id);
    return t ? t->sizeHint().width() : 0;
}

Rect Dialog::TabRect(int id, int index) const {
    auto* t = Item<QTabBar>(*this, id);
    return t && index >= 0 && index < t->count() ? FromQRect(t->tabRect(index)) : Rect{};
}

int Dialog::CurSel(int id) const {
    if (auto* l = Item<QListWidget>(*this, id)) {
        // In a multiple selection list this is the row with the focus, whether it is selected or
        // not; SelectedItems gives the selection.
        if (l->selectionMode() == QAbstractItemView::MultiSelection) return l->currentRow();
        // The current row counts only while it is selected. This is why CreateControl holds
        // SelChange back until the selection has caught up with the row.
        return l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
    }
    if (auto* c = Item<QComboBox>(*this, id)) return c->currentIndex();
    if (auto* t = Item<QTabBar>(*this, id)) return t->currentIndex();
    if (auto* r = Item<QTableWidget>(*this, id)) return r->currentRow();
    return -1;
}

int Dialog::FindStringExact(int id, const std::string& text) const {
    QString s = ToQString(text);
    // Compares whole texts without regard to case and returns the first match.
    int n = ItemCount(id);
    for (int i = 0; i < n; ++i)
        if (ToQString(ItemString(id, i)).compare(s, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Takes the first item that begins with the text, ignoring case, and selects it through SetCurSel,
// hence without a notification. If nothing matches, the selection stays and -1 is returned.
int Dialog::SelectString(int id, const std::string& prefix) {
    QString s = ToQString(prefix);
    int n = ItemCount(id);
    for (int i = 0; i < n; ++i) {
        if (ToQString(ItemString(id, i)).startsWith(s, Qt::CaseInsensitive)) {
            SetCurSel(id, i);
            return i;
        }
    }
    return -1;
}

bool Dialog::SetSel(int id, int index, bool selected) {
    if (auto* t = Item<QTableWidget>(*this, id)) {
        if (index >= t->rowCount()) return false;
        // The Rows flag widens the change from column 0 to the whole row, and the other rows keep
        // their state. Signals are not blocked for a report list, so a multiple selection one
        // sends SelChange here, while the list box below stays silent.
        const QItemSelectionModel::SelectionFlags how =
            (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows;
        if (index < 0) {
            if (selected) t->selectAll();
            else t->clearSelection();
        } else {
            t->selectionModel()->select(t->model()->index(index, 0), how);
        }
        return true;
    }
    auto* l = Item<QListWidget>(*this, id);
    if (!l) return false;
    QSignalBlocker block(l);
    // A negative index applies to all items.
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(selected);
        return true;
    }
    if (index >= l->count()) return false;
    l->item(index)->setSelected(selected);
    return true;
}

std::vector<int> Dialog::SelectedItems(int id) const {
    std::vector<int> out;
    if (auto* l = Item<QListWidget>(*this, id))
        for (int i = 0; i < l->count(); ++i)
            if (l->item(i)->isSelected()) out.push_back(i);
    if (auto* t = Item<QTableWidget>(*this, id))
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->selectionModel()->isRowSelected(i, QModelIndex())) out.push_back(i);
    return out;
}

// ---- report lists and trees ----------------------------------------------------------

bool Dialog::EditCell(int id, int row, int column, const std::string& text) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t) return false;
    // The editor this call opens, not one that a closed edit leaves until it is deleted.
    const QList<QLineEdit*> before = t->findChildren<QLineEdit*>();
    // Opens the editor first and then looks for one that is visible and was not there before. The
    // text goes into the editor, not into the cell, which takes it when the edit is committed.
    if (!EditCell(id, row, column)) return false;
    for (QLineEdit* editor : t->findChildren<QLineEdit*>()) {
        if (!editor->isVisible() || before.contains(editor)) continue;
        editor->setText(ToQString(text));
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
        // Nothing is left selected and the caret stands at the end, so typing goes on after the
        // given text instead of replacing it.
        editor->deselect();
        return true;
    }
    return true;
}

bool Dialog::IsEditingCell(int id) const {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t) return false;
    for (QLineEdit* editor : t->findChildren<QLineEdit*>())
        if (editor->isVisible()) return true;
    return false;
}

int Dialog::ColumnWidth(int id, int column) const {
    auto* t = Item<QTableWidget>(*this, id);
    return t && column >= 0 && column < t->columnCount() ? t->columnWidth(column) : -1;
}

bool Dialog::SetColumnWidth(int id, int column, int width) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t || column < 0 || column >= t->columnCount()) return false;
    // Keeps OnColumnResized for the user's own dragging.
    QSignalBlocker block(t->horizontalHeader());
    t->setColumnWidth(column, std::max(width, 0));
    return true;
}

int Dialog::ListViewportWidth(int id) const {
    auto* t = Item<QTableWidget>(*this, id);
    // The room for columns, without the frame and a vertical scroll bar.
    return t ? t->viewport()->width() : -1;
}

int Dialog::InsertColumn(int id, int column, const std::string& title, int width) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t) return -1;
    int at = column < 0 || column > t->columnCount() ? t->columnCount() : column;
    t->insertColumn(at);
    t->setHorizontalHeaderItem(at, new QTableWidgetItem(ToQString(title)));
    // Zero or less leaves the toolkit's default width. The header is not blocked here, so
    // OnColumnResized can be called while columns are being set up.
    if (width > 0) t->setColumnWidth(at, width);
    return at;
}

int Dialog::InsertRow(int id, int row, const std::string& text) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t) return -1;
    QSignalBlocker block(t);
    int at = row < 0 || row > t->rowCount() ? t->rowCount() : row;
    t->insertRow(at);
    // Only the first column gets an item. The other cells have none until SetCellText,
    // SetCellEditable or EditCell makes one, and CellText reads them as empty.
    t->setItem(at, 0, new QTableWidgetItem(ToQString(text)));
    return at;
}

bool Dialog::SetCellText(int id, int row, int column, const std::string& text) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return false;
    QSignalBlocker block(t);
    if (QTableWidgetItem* item = t->item(row, column)) item->setText(ToQString(text));
    else t->setItem(row, column, new QTableWidgetItem(ToQString(text)));
    return true;
}

std::string Dialog::CellText(int id, int row, int column) const {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t) return {};
    QTableWidgetItem* item = t->item(row, column);
    return item ? FromQString(item->text()) : std::string();
}

bool Dialog::SetCellEditable(int id, int row, int column, bool editable) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return false;
    QSignalBlocker block(t);
    QTableWidgetItem* item = t->item(row, column);
    // The flag lives in the item, so an empty cell needs one before it can be locked or opened.
    if (!item) t->setItem(row, column, item = new QTableWidgetItem);
    item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    return true;
}

int Dialog::RowCount(int id) const {
    auto* t = Item<QTableWidget>(*this, id);
    return t ? t->rowCount() : -1;
}

bool Dialog::EditCell(int id, int row, int column) {
    auto* t = Item<QTableWidget>(*this, id);
    if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return false;
    // The toolkit edits items, not empty places. Adding the item must not look like an edit by the
    // user, hence the blocked signals. Making the cell current below is not blocked, and can send
    // SelChange when the row changes.
    if (!t->item(row, column)) {
        QSignalBlocker block(t);
        t->setItem(row, column, new QTableWidgetItem);
    }
    t->setCurrentCell(row, column);
    t->editItem(t->item(row, column));
    return true;
}

// Returns the new item's handle, or 0 if the control is no tree or the parent is unknown. Parent 0
// adds at the top level, and new items go after their siblings.
int Dialog::InsertTreeItem(int id, int parent, const std::string& text) {
    auto* t = Item<QTreeWidget>(*this, id);
    DialogPeer* p = PeerOf(*this);
    if (!t) return 0;
    QTreeWidgetItem* item = nullptr;
    if (parent == 0) {
        item = new QTreeWidgetItem(t, QStringList(ToQString(text)));
    } else {
        auto it = p->treeItems.find(parent);
        if (it == p->treeItems.end()) return 0;
        item = new QTreeWidgetItem(it->second, QStringList(ToQString(text)));
    }
    int handle = p->nextTreeHandle++;
    item->setData(0, kTreeHandleRole, handle);
    p->treeItems[handle] = item;
    return handle;
}

bool Dialog::SelectTreeItem(int id, int item) {
    auto* t = Item<QTreeWidget>(*this, id);
    DialogPeer* p = PeerOf(*this);
    if (!t) return false;
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return false;
    // Not blocked, so the dialog gets SelChange when the item was not current yet, unlike with
    // SetCurSel.
    t->setCurrentItem(it->second);
    return true;
}

int Dialog::SelectedTreeItem(int id) const {
    auto* t = Item<QTreeWidget>(*this, id);
    if (!t || !t->currentItem()) return 0;
    return t->currentItem()->data(0, kTreeHandleRole).toInt();
}

std::string Dialog::TreeItemText(int id, int item) const {
    DialogPeer* p = PeerOf(*this);
    // Besides checking the kind, this proves that the peer exists before it is used in the next
    // line. The other tree methods rely on the same order.
    if (!Item<QTreeWidget>(*this, id)) return {};
    auto it = p->treeItems.find(item);
    return it == p->treeItems.end() ? std::string() : FromQString(it->second->text(0));
}

bool Dialog::SetTreeItemData(int id, int item, long long data) {
    DialogPeer* p = PeerOf(*this);
    if (!Item<QTreeWidget>(*this, id)) return false;
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return false;
    it->second->setData(0, kDataRole, QVariant::fromValue(data));
    return true;
}

long long Dialog::TreeItemData(int id, int item) const {
    DialogPeer* p = PeerOf(*this);
    if (!Item<QTreeWidget>(*this, id)) return 0;
    auto it = p->treeItems.find(item);
    return it == p->treeItems.end() ? 0 : it->second->data(0, kDataRole).toLongLong();
}

bool Dialog::ExpandTreeItem(int id, int item, bool expand) {
    DialogPeer* p = PeerOf(*this);
    if (!Item<QTreeWidget>(*this, id)) return false;
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return false;
    it->second->setExpanded(expand);
    return true;
}

bool Dialog::DeleteTreeItem(int id, int item) {
    DialogPeer* p = PeerOf(*this);
    if (!Item<QTreeWidget>(*this, id)) return false;
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return false;
    // Forget the handles of the item and everything below it before it goes.
    QTreeWidgetItem* root = it->second;
    std::vector<QTreeWidgetItem*> stack{root};
    while (!stack.empty()) {
        QTreeWidgetItem* node = stack.back();
        stack.pop_back();
        // The handle is read from the item itself, so this has to happen while the item still
        // exists.
        p->treeItems.erase(node->data(0, kTreeHandleRole).toInt());
        for (int i = 0; i < node->childCount(); ++i) stack.push_back(node->child(i));
    }
    // Deleting an item takes it out of its tree and deletes its children with it.
    delete root;
    return true;
}

std::vector<int> Dialog::TreeChildren(int id, int item) const {
    std::vector<int> out;
    auto* t = Item<QTreeWidget>(*this, id);
    DialogPeer* p = PeerOf(*this);
    if (!t) return out;
    // 0 asks for the top level, the same meaning it has as a parent in InsertTreeItem.
    if (item == 0) {
        for (int i = 0; i < t->topLevelItemCount(); ++i) out.push_back(t->topLevelItem(i)->data(0, kTreeHandleRole).toInt());
        return out;
    }
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return out;
    for (int i = 0; i < it->second->childCount(); ++i) out.push_back(it->second->child(i)->data(0, kTreeHandleRole).toInt());
    return out;
}

int Dialog::TreeHitTest(int id, Point at, bool* onButton) const {
    if (onButton) *onButton = false;
    auto* t = Item<QTreeWidget>(*this, id);
    if (!t) return 0;
    // The point comes in the view's own pixels, as OnControlMouse reports it, while the toolkit
    // looks items up in the viewport's.
    const QPoint inView = t->viewport()->mapFrom(t, QPoint(at.x, at.y));
    QTreeWidgetItem* item = t->itemAt(inView);
    if (!item) return 0;
    // The expand button lies in the indentation step just left of the item's text.
    const QRect r = t->visualItemRect(item);
    // With an indentation of 20 and an item starting at x = 40, the button covers x from 20 to 39;
    // 19 and 40 lie outside it.
    if (onButton) *onButton = inView.x() < r.left() && inView.x() >= r.left() - t->indentation();
    return item->data(0, kTreeHandleRole).toInt();
}

Rect Dialog::TreeItemRect(int id, int item, bool button) const {
    auto* t = Item<QTreeWidget>(*this, id);
    DialogPeer* p = PeerOf(*this);
    if (!t) return {};
    auto it = p->treeItems.find(item);
    if (it == p->treeItems.end()) return {};
    QRect r = t->visualItemRect(it->second);
    // The toolkit gives an empty rectangle for an item that is not laid out, such as one below a
    // collapsed parent.
    if (r.isEmpty()) return {};
    if (button) r = QRect(r.left() - t->indentation(), r.top(), t->indentation(), r.height());
    // Back to the view's pixels, so that a point inside the result can be given to TreeHitTest.
    const QPoint topLeft = t->viewport()->mapTo(t, r.topLeft());
    return Rect{topLeft.x(), topLeft.y(), topLeft.x() + r.width(), topLeft.y() + r.height()};
}

void Dialog::SetTreeDropHighlight(int id, int item) {
    auto* t = Item<QTreeWidget>(*this, id);
    DialogPeer* p = PeerOf(*this);
    if (!t) return;
    if (p->dropHighlight) {
        // Empty values remove the item's own colours, and it is drawn in those of the tree again.
        p->dropHighlight->setData(0, Qt::BackgroundRole, QVariant());
        p->dropHighlight->setData(0, Qt::ForegroundRole, QVariant());
        p->dropHighlight = nullptr;
    }
    auto it = p->treeItems.find(item);
    // An unknown handle, 0 included, thus just takes the old highlight away.
    if (it == p->treeItems.end()) return;
    p->dropHighlight = it->second;
    it->second->setData(0, Qt::BackgroundRole, t->palette().color(QPalette::Highlight));
    it->second->setData(0, Qt::ForegroundRole, t->palette().color(QPalette::HighlightedText));
}

int Dialog::TreeDropHighlight(int id) const {
    DialogPeer* p = PeerOf(*this);
    if (!Item<QTreeWidget>(*this, id) || !p->dropHighlight) return 0;
    return p->dropHighlight->data(0, kTreeHandleRole).toInt();
}

void Dialog::ScrollTree(int id, int lines) {
    auto* t = Item<QTreeWidget>(*this, id);
    if (!t || lines == 0) return;
    // The item at the viewport's top edge is the starting point, and each step moves to the next
    // row that is laid out, so the children of collapsed items are passed over. Negative lines go
    // up. At the first or last row the walk stops and scrolls as far as it got.
    QModelIndex top = t->indexAt(QPoint(1, 1));
    for (int i = 0; top.isValid() && i < std::abs(lines); ++i) {
        const QModelIndex next = lines < 0 ? t->indexAbove(top) : t->indexBelow(top);
        if (!next.isValid()) break;
        top = next;
    }
    if (top.isValid()) t->scrollTo(top, QAbstractItemView::PositionAtTop);
}

void Dialog::CaptureItemMouse(int id, bool capture) {
    DialogPeer* p = PeerOf(*this);
    if (!p) return;
    // The set is read by the tree view's mouse watcher, so a capture has an effect on trees only.
    // It holds until it is released or the window goes.
    if (capture) p->capturedMouse.insert(id);
    else p->capturedMouse.erase(id);
}

// ---- ranges --------------------------------------------------------------------------

void Dialog::SetRange(int id, int minimum, int maximum) {
    // Until this is called the toolkit's ranges apply: 0 to 99 for a spin box or scroll bar, 0 to
    // 100 for a progress bar. A value outside the new range is moved into it, which can send
    // Changed.
    if (auto* s = Item<QSpinBox>(*this, id)) s->setRange(minimum, maximum);
    else if (auto* b = Item<QProgressBar>(*this, id)) b->setRange(minimum, maximum);
    else if (auto* sb = Item<QScrollBar>(*this, id)) sb->setRange(minimum, maximum);
}

void Dialog::SetPageStep(int id, int step) {
    if (auto* sb = Item<QScrollBar>(*this, id)) sb->setPageStep(step);
}

// Sets the value without a Changed notification. The toolkit keeps spin boxes and scroll bars
// within their range, so SetRange has to come first: 150 set in a fresh spin box ends up as 99.
void Dialog::SetPos(int id, int position) {
    if (auto* s = Item<QSpinBox>(*this, id)) {
        QSignalBlocker block(s);
        s->setValue(position);
    } else if (auto* b = Item<QProgressBar>(*this, id)) {
        b->setValue(position);
    } else if (auto* sb = Item<QScrollBar>(*this, id)) {
        QSignalBlocker block(sb);
        sb->setValue(position);
    }
}

int Dialog::Pos(int id) const {
    if (auto* s = Item<QSpinBox>(*this, id)) return s->value();
    if (auto* b = Item<QProgressBar>(*this, id)) return b->value();
    if (auto* sb = Item<QScrollBar>(*this, id)) return sb->value();
    return 0;
}

// ---- automation of controls ----------------------------------------------------------

namespace {

// Keys for a control go to the part of it that has the focus: the text of a combo box,
// the in-place editor of a report list.
QWidget* InputTargetOf(QWidget* control) {
    // An open cell editor comes first, then the inner part that last had the focus, then the text
    // field of an editable combo box, and otherwise the control itself.
    if (QLineEdit* editor = InPlaceEditorOf(control)) return editor;
    QWidget* focus = control->focusWidget();
    if (focus && focus != control && control->isAncestorOf(focus)) return focus;
    if (auto* c = qobject_cast<QComboBox*>(control); c && c->lineEdit()) return c->lineEdit();
    return control;
}

}  // namespace

namespace automation {

void SendKeyToItem(Dialog& dialog, int id, int key, int modifiers) {
    auto* w = Item<QWidget>(dialog, id);
    if (!w) return;
    QWidget* target = InputTargetOf(w);
    Qt::KeyboardModifiers mods = QtModifiers(modifiers);
    QString text;
    // As the keyboard gives them: a character with Shift or Alt, none with Ctrl.
    if (!(modifiers & kCtrlDown)) {
        // Letter keys have the code of the capital, and adding 32 gives the small letter: 65 for A
        // becomes 97 for a. Digits and space give the same character with or without Shift.
        if (key >= 'A' && key <= 'Z') text = QString(QChar((modifiers & kShiftDown) ? key : key + 32));
        else if ((key >= '0' && key <= '9') || key == key::kSpace) text = QString(QChar(key));
    }
    SendKeyTo(target, QtKeyFromVirtual(key), mods, text);
}

void SendTextToItem(Dialog& dialog, int id, const std::string& text) {
    auto* w = Item<QWidget>(dialog, id);
    if (!w) return;
    SendTextTo(InputTargetOf(w), text);
}

void ClickItem(Dialog& dialog, int id) {
    // Runs the full path of a user's click, with OnOK and OnCancel for ids 1 and 2. A disabled
    // button does nothing.
    if (auto* b = Item<QAbstractButton>(dialog, id)) b->click();
}

void HoverItem(Dialog& dialog, int id) {
    if (auto* w = Item<QWidget>(dialog, id)) {
        // An event made by hand, since the real pointer is not moved. The control's FocusWatcher
        // turns it into OnControlHover, and no leave event follows.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(w->mapToGlobal(QPoint(1, 1))));
        QCoreApplication::sendEvent(w, &enter);
    }
}

void RightClickItem(Dialog& dialog, int id) {
    if (auto* w = Item<QWidget>(dialog, id)) {
        QPointF at(2, 2);
        // The press alone is enough, because FocusWatcher acts on it and not on the release. It
        // goes to the control itself, where that filter is installed.
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
    }
}

void PressCell(Dialog& dialog, int id, int row, int column, bool right) {
    auto* t = Item<QTableWidget>(dialog, id);
    if (!t || row < 0 || row >= t->rowCount() || column < 0 || column >= t->columnCount()) return;
    const QRect cell = t->visualRect(t->model()->index(row, column));
    const QPointF at(cell.center());
    const Qt::MouseButton button = right ? Qt::RightButton : Qt::LeftButton;
    // Sent to the viewport in its own coordinates. PressButtonWatcher notes the button there
    // before the table reports the cell, just as with a real press.
    QMouseEvent press(QEvent::MouseButtonPress, at, t->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, t->viewport()->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(t->viewport(), &release);
}

void SendMouseToItem(Dialog& dialog, int id, MouseAction action, Point at, int flags) {
    QWidget* target = Item<QWidget>(dialog, id);
    // A list takes the mouse in its viewport, as from the user's pointer.
    if (auto* view = qobject_cast<QAbstractItemView*>(target); view && (qobject_cast<QListWidget*>(view) ||
                                                                          qobject_cast<QTreeWidget*>(view))) {
        // The reverse of what ViewportMouseWatcher does. With the viewport at (1, 1), the offset
        // is (-1, -1), and (10, 10) in the view becomes (9, 9) in the viewport.
        const QPoint offset = view->viewport()->mapFrom(view, QPoint(0, 0));
        at = Point{at.x + offset.x(), at.y + offset.y()};
        target = view->viewport();
    }
    SendMouseTo(target, action, at, flags);
}

namespace {

void SendHeaderMouse(QHeaderView* header, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QWidget* target = header->viewport();
    QPointF p(at);
    // A move names no button of its own; the one being held is told through the separate set of
    // held buttons.
    QMouseEvent e(type, p, target->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace

void ClickColumnHeader(Dialog& dialog, int id, int column) {
    auto* t = Item<QTableWidget>(dialog, id);
    if (!t || column < 0 || column >= t->columnCount()) return;
    QHeaderView* header = t->horizontalHeader();
    // The middle of the title, well away from the dividers, where a press would start a resize
    // instead of a click.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    SendHeaderMouse(header, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendHeaderMouse(header, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void DragColumnDivider(Dialog& dialog, int id, int column, int width) {
    auto* t = Item<QTableWidget>(dialog, id);
    if (!t || column < 0 || column >= t->columnCount()) return;
    QHeaderView* header = t->horizontalHeader();
    const int start = header->sectionViewportPosition(column);
    const int y = header->height() / 2;
    // Grips the last pixel of the column and drags it to where the last pixel of the wanted width
    // lies. For a column at 0 that is 80 wide and should become 120, the drag goes from 79 to 119,
    // which adds the missing 40.
    const QPoint from(start + header->sectionSize(column) - 1, y), to(start + width - 1, y);
    SendHeaderMouse(header, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendHeaderMouse(header, QEvent::MouseMove, to, Qt::LeftButton);
    SendHeaderMouse(header, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace automation
}  // namespace platform
