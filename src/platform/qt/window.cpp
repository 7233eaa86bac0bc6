// Windows: the plain object, its native peer, the client widget with its backing
// image, and input injection into windows.

#include "platform/window.h"

#include <QPainter>

#include <QCursor>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPixmap>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>

#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/frame.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/qt/native.h"
#include "platform/qt/menus.h"

// The toolkit's own entry for a key press offered to its shortcuts (what a key from the
// keyboard passes through before it is delivered).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace platform {
namespace {

// Windows with a peer, in order of creation. AttachPeer adds to it and Destroy removes; Destroy
// also searches it for children.
std::vector<Window*> createdWindows;
// At most one window holds the capture. Destroy releases it, so the pointer does not outlast the
// window.
Window* captureWindow = nullptr;
// Name of the dynamic property in which a widget carries the address of its Window.
const char* const kWindowProperty = "ob7window";

Qt::CursorShape QtCursor(Cursor c) {
    switch (c) {
    case Cursor::IBeam: return Qt::IBeamCursor;
    case Cursor::Wait: return Qt::WaitCursor;
    case Cursor::Cross: return Qt::CrossCursor;
    case Cursor::SizeAll: return Qt::SizeAllCursor;
    case Cursor::SizeWE: return Qt::SizeHorCursor;
    case Cursor::SizeNS: return Qt::SizeVerCursor;
    case Cursor::Hand: return Qt::PointingHandCursor;
    case Cursor::No: return Qt::ForbiddenCursor;
    case Cursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

// The flags tell which buttons are held, not which one caused the event; that one is in the
// action.
int MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    int f = 0;
    if (buttons & Qt::LeftButton) f |= kLeftButton;
    if (buttons & Qt::RightButton) f |= kRightButton;
    if (buttons & Qt::MiddleButton) f |= kMiddleButton;
    if (mods & Qt::ShiftModifier) f |= kMouseShift;
    if (mods & Qt::ControlModifier) f |= kMouseCtrl;
    return f;
}

MouseAction ActionOf(QEvent::Type type, Qt::MouseButton button) {
    bool dbl = type == QEvent::MouseButtonDblClick;
    bool up = type == QEvent::MouseButtonRelease;
    switch (button) {
    case Qt::RightButton: return dbl ? MouseAction::RightDouble : up ? MouseAction::RightUp : MouseAction::RightDown;
    // A middle double click has no action of its own and is reported as MiddleDown.
    case Qt::MiddleButton: return up ? MouseAction::MiddleUp : MouseAction::MiddleDown;
    default: return dbl ? MouseAction::LeftDouble : up ? MouseAction::LeftUp : MouseAction::LeftDown;
    }
}

}  // namespace

// ---- conversions ---------------------------------------------------------------------

QColor ToQColor(Color c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
Color FromQColor(const QColor& c) { return Rgb(c.red(), c.green(), c.blue()); }
// The length is passed along, so zero bytes inside the text do not cut it short.
QString ToQString(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromQString(const QString& s) { return s.toStdString(); }

namespace {

Qt::MouseButtons QtButtons(int flags) {
    Qt::MouseButtons held;
    if (flags & kLeftButton) held |= Qt::LeftButton;
    if (flags & kRightButton) held |= Qt::RightButton;
    if (flags & kMiddleButton) held |= Qt::MiddleButton;
    return held;
}

Qt::KeyboardModifiers QtMouseModifiers(int flags) {
    Qt::KeyboardModifiers mods;
    if (flags & kMouseShift) mods |= Qt::ShiftModifier;
    if (flags & kMouseCtrl) mods |= Qt::ControlModifier;
    return mods;
}

}  // namespace

MouseEvent MouseEventFromQt(const QMouseEvent& e) {
    // A move event names no button, and ActionOf would take it for LeftDown, so moves are sorted
    // out first.
    const MouseAction action = e.type() == QEvent::MouseMove ? MouseAction::Move : ActionOf(e.type(), e.button());
    return {action, FromQPoint(e.position().toPoint()), MouseFlags(e.buttons(), e.modifiers())};
}

// Builds a Qt mouse event and delivers it at once: the handlers have run when this returns.
void SendMouseTo(QWidget* target, MouseAction action, Point local, int flags) {
    if (!target) return;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (action) {
    case MouseAction::LeftDown: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case MouseAction::LeftUp: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    case MouseAction::LeftDouble: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case MouseAction::RightDown: type = QEvent::MouseButtonPress; button = Qt::RightButton; break;
    case MouseAction::RightUp: type = QEvent::MouseButtonRelease; button = Qt::RightButton; break;
    case MouseAction::RightDouble: type = QEvent::MouseButtonDblClick; button = Qt::RightButton; break;
    case MouseAction::MiddleDown: type = QEvent::MouseButtonPress; button = Qt::MiddleButton; break;
    case MouseAction::MiddleUp: type = QEvent::MouseButtonRelease; button = Qt::MiddleButton; break;
    // Move keeps the initial type. Wheel would end here as a plain move too, so SendMouse handles
    // it apart.
    default: break;
    }
    // Follows Qt's convention that the held buttons include one just pressed and leave out one
    // just released. LeftDown with flags 0 is sent with the left button held, LeftUp with
    // kLeftButton with none.
    Qt::MouseButtons held = QtButtons(flags);
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) held |= button;
    if (type == QEvent::MouseButtonRelease) held &= ~Qt::MouseButtons(button);
    QPointF at(local.x, local.y);
    QMouseEvent ev(type, at, target->mapToGlobal(at), button, held, QtMouseModifiers(flags));
    QCoreApplication::sendEvent(target, &ev);
}

namespace {
struct KeyPair { int qt; int vk; };
// The order matters for the way back: QtKeyFromVirtual takes the first match, so kTab gives
// Key_Tab and not Key_Backtab, and kReturn gives Key_Return and not Key_Enter.
const KeyPair kKeys[] = {
    {Qt::Key_Backspace, key::kBack}, {Qt::Key_Tab, key::kTab}, {Qt::Key_Backtab, key::kTab},
    {Qt::Key_Return, key::kReturn}, {Qt::Key_Enter, key::kReturn}, {Qt::Key_Shift, key::kShift},
    {Qt::Key_Control, key::kControl}, {Qt::Key_Alt, key::kMenu}, {Qt::Key_Pause, key::kPause},
    {Qt::Key_Escape, key::kEscape}, {Qt::Key_Space, key::kSpace}, {Qt::Key_PageUp, key::kPrior},
    {Qt::Key_PageDown, key::kNext}, {Qt::Key_End, key::kEnd}, {Qt::Key_Home, key::kHome},
    {Qt::Key_Left, key::kLeft}, {Qt::Key_Up, key::kUp}, {Qt::Key_Right, key::kRight},
    {Qt::Key_Down, key::kDown}, {Qt::Key_Insert, key::kInsert}, {Qt::Key_Delete, key::kDelete},
};
}  // namespace

int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    // For letters and digits both sides use the ASCII code of the capital or digit, so no table is
    // needed.
    if ((qtKey >= 'A' && qtKey <= 'Z') || (qtKey >= '0' && qtKey <= '9')) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return key::kF1 + (qtKey - Qt::Key_F1);
    // Only the keypad's plus and minus count as kAdd and kSubtract. Those of the main keys give 0
    // and reach the window as characters alone.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey == Qt::Key_Plus) return key::kAdd;
        if (qtKey == Qt::Key_Minus) return key::kSubtract;
    }
    for (const KeyPair& k : kKeys)
        if (k.qt == qtKey) return k.vk;
    return 0;
}

// Inverse of VirtualKeyFromQt, except that kAdd and kSubtract lose their keypad mark. SendKey and
// PressKey add it again, or the key would not translate back.
int QtKeyFromVirtual(int vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    // Covers F1 to F24: kF1 + 4 becomes Key_F1 + 4, which is F5.
    if (vk >= key::kF1 && vk < key::kF1 + 24) return Qt::Key_F1 + (vk - key::kF1);
    if (vk == key::kAdd) return Qt::Key_Plus;
    if (vk == key::kSubtract) return Qt::Key_Minus;
    for (const KeyPair& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

int ModifiersFromQt(Qt::KeyboardModifiers m) {
    return ((m & Qt::ShiftModifier) ? kShiftDown : 0) | ((m & Qt::ControlModifier) ? kCtrlDown : 0) |
           ((m & Qt::AltModifier) ? kAltDown : 0);
}

Qt::KeyboardModifiers QtModifiers(int m) {
    Qt::KeyboardModifiers q;
    if (m & kShiftDown) q |= Qt::ShiftModifier;
    if (m & kCtrlDown) q |= Qt::ControlModifier;
    if (m & kAltDown) q |= Qt::AltModifier;
    return q;
}

// Registering null stores a zero address, not an absent property. WindowOfWidget then stops at
// this widget and answers null instead of climbing on to its parent's window.
void RegisterWidget(QWidget* widget, Window* window) {
    widget->setProperty(kWindowProperty, QVariant::fromValue(reinterpret_cast<quintptr>(window)));
}

// Finds the nearest registered widget from here upwards, so a plain Qt widget inside a window
// counts as that window.
Window* WindowOfWidget(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QVariant v = w->property(kWindowProperty);
        if (v.isValid()) return reinterpret_cast<Window*>(v.value<quintptr>());
    }
    return nullptr;
}

// True when the way up reaches a top-level widget without meeting a registered one. The property
// is tested first, so a top-level widget that belongs to a Window gives false.
bool InToolkitWindow(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kWindowProperty).isValid()) return false;
        if (w->isWindow()) return true;
    }
    return false;
}

// ---- peer and client widget ----------------------------------------------------------

WindowPeer::~WindowPeer() {
    // The widget lives on until the event loop deletes it. With owner cleared, its event handlers
    // do nothing in that time.
    if (client) client->owner = nullptr;
    delete timers;  // its timers die with it
    if (widget) {
        RegisterWidget(widget, nullptr);
        widget->hide();
        widget->deleteLater();  // the peer may go away inside one of its own events
    }
}

ClientWidget::ClientWidget(Window& w, QWidget* parent) : QWidget(parent), owner(&w) {
    // paintEvent covers the whole widget from the backing image, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive without a button held as well.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

// Makes the backing image match the widget's size. The old picture stays at the top left, new room
// starts white and everything is marked for repainting: from 100x80 to 150x80, the right 50
// columns are white until painted.
void ClientWidget::EnsureBacking() {
    // At least one pixel each way, since a null image cannot be painted on.
    QSize want = size().expandedTo(QSize(1, 1));
    if (backing.size() == want) return;
    // A painter open on the image keeps it: the size is set when that painter ends.
    if (painting) return;
    QImage fresh(want, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    if (!backing.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, backing);
    }
    backing = fresh;
    InvalidateAll();
}

// Lets the program paint the invalid part into the backing image. Nothing reaches the screen here;
// paintEvent copies the image there.
void ClientWidget::PaintBacking() {
    EnsureBacking();
    QRegion region = invalid;
    // Cleared before the handlers run, so whatever they invalidate stays marked for the next pass.
    invalid = QRegion();
    if (!owner || region.isEmpty()) return;
    // An image takes one painter at a time: a repaint asked for while a drawing context
    // is open on it (a window's GetDC, an outer paint) draws through that painter.
    DrawContextImpl* outer = painting;
    auto impl = std::make_unique<DrawContextImpl>();
    if (outer) impl->BeginBorrowed(*outer);
    else impl->Begin(&backing, DeviceKind::Display);
    impl->P().setClipRegion(region);
    painting = impl.get();
    {
        // The context is confined to this block, so it is gone before painting is put back and
        // EnsureBacking may replace the image.
        DrawContext dc(std::move(impl));
        owner->OnEraseBackground(dc);
        // The erase handler may destroy the window, which clears owner.
        if (owner) owner->OnPaint(dc);
    }
    painting = outer;
    if (!outer) EnsureBacking();  // a resize that came while painting
}

bool ClientWidget::event(QEvent* e) {
    // The owner is asked for the text at the pointer's place each time. An empty text hides a tip
    // that is still showing.
    if (e->type() == QEvent::ToolTip && owner) {
        auto* help = static_cast<QHelpEvent*>(e);
        std::string tip = owner->OnToolTip(FromQPoint(help->pos()));
        if (tip.empty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), ToQString(tip), this);
        return true;
    }
    return QWidget::event(e);
}

namespace {
// A counter and not a flag, so the end of a nested paint does not report the outer one as
// finished.
int toolkitPaintDepth = 0;
}  // namespace

bool InsideToolkitPaint() { return toolkitPaintDepth > 0; }

// Brings the backing image up to date and copies it to the screen. A part that was merely
// uncovered is redrawn from the image without calling the program's paint handler.
void ClientWidget::paintEvent(QPaintEvent*) {
    // The program's paint handler may poll the keyboard (Esc stops a long drawing):
    // that poll dispatches nothing while the toolkit paints.
    struct Depth {
        Depth() { ++toolkitPaintDepth; }
        ~Depth() { --toolkitPaintDepth; }
    } depth;
    EnsureBacking();
    PaintBacking();
    QPainter p(this);
    p.drawImage(0, 0, backing);
    // The caret is drawn by inverting the widget's pixels and is not put into the backing image,
    // so another update() is enough to move or remove it.
    if (caretShown && !caretSize.isEmpty()) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(QRect(caretPos, caretSize), Qt::black);
    }
}

void ClientWidget::resizeEvent(QResizeEvent*) {
    // The image fits the new size before OnSize runs, unless a painter is open on it, so a handler
    // may draw at once.
    EnsureBacking();
    InvalidateAll();
    if (!owner) return;
    owner->OnSize(width(), height());
    // Reads owner again after OnSize. If the handler destroyed the window it is null, and the cast
    // of null yields null.
    if (auto* frame = dynamic_cast<MdiChildFrame*>(owner)) frame->RecalcLayout();
}

// Serves release and double click too, because MouseEventFromQt takes the action from the event's
// own type.
void ClientWidget::mousePressEvent(QMouseEvent* e) {
    if (!owner) return;
    owner->OnMouse(MouseEventFromQt(*e));
}

void ClientWidget::mouseReleaseEvent(QMouseEvent* e) { mousePressEvent(e); }
void ClientWidget::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void ClientWidget::mouseMoveEvent(QMouseEvent* e) {
    if (!owner) return;
    owner->OnMouse(MouseEventFromQt(*e));
}

void ClientWidget::wheelEvent(QWheelEvent* e) {
    if (!owner) return;
    owner->OnMouse({MouseAction::Wheel, FromQPoint(e->position().toPoint()), MouseFlags(e->buttons(), e->modifiers()),
                    e->angleDelta().y()});
}

// One key press becomes OnKeyDown with the key code, then OnChar for each character of its text. A
// key without a code skips the first step.
void ClientWidget::keyPressEvent(QKeyEvent* e) {
    if (!owner) return;
    Window* w = owner;
    KeyEvent ev{VirtualKeyFromQt(e->key(), e->modifiers()), ModifiersFromQt(e->modifiers()), e->isAutoRepeat()};
    if (ev.key) w->OnKeyDown(ev);
    // OnKeyDown may have destroyed the window; its characters are then dropped.
    if (!owner) return;
    // Decoding to UCS-4 joins surrogate pairs, so a character beyond 16 bits arrives in one call.
    // Of the control characters only Enter, Backspace, Tab and Esc pass; the character 1 of Ctrl+A
    // does not.
    for (char32_t ch : e->text().toUcs4())
        if (ch >= 32 || ch == '\r' || ch == '\b' || ch == '\t' || ch == 27) w->OnChar(ch);
}

void ClientWidget::keyReleaseEvent(QKeyEvent* e) {
    if (!owner) return;
    KeyEvent ev{VirtualKeyFromQt(e->key(), e->modifiers()), ModifiersFromQt(e->modifiers()), e->isAutoRepeat()};
    if (ev.key) owner->OnKeyUp(ev);
}

void ClientWidget::focusInEvent(QFocusEvent*) { if (owner) owner->OnSetFocus(); }
void ClientWidget::focusOutEvent(QFocusEvent*) { if (owner) owner->OnKillFocus(); }

void TimerHost::timerEvent(QTimerEvent* e) {
    if (!owner_) return;
    // The event carries Qt's timer id, while the program knows its own, so the map is searched by
    // value.
    for (const auto& [id, qtId] : ids) {
        if (qtId == e->timerId()) {
            owner_->OnTimer(id);
            // Leaves the loop at once, because the handler may kill timers and change the map
            // being walked.
            return;
        }
    }
}

void ClientWidget::closeEvent(QCloseEvent* e) {
    // Qt must not close the widget by itself; whether the window goes away is left to OnClose.
    e->ignore();
    if (owner) owner->OnClose();
}

void ClientWidget::dragEnterEvent(QDragEnterEvent* e) {
    // Takes drags that carry URLs. They arrive only after AcceptFiles has turned drops on for the
    // widget.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void ClientWidget::dropEvent(QDropEvent* e) { DeliverDrop(owner, e->mimeData()->urls()); }

// Passes on local files only. If none is left after sorting out other URLs, the window is not
// called.
void DeliverDrop(Window* window, const QList<QUrl>& urls) {
    std::vector<std::string> paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.push_back(FromQString(url.toLocalFile()));
    if (window && !paths.empty()) window->OnDropFiles(paths);
}

// The client widget is preferred, since it is the one that handles the drop events.
QWidget* DropTarget(const Window& window) {
    WindowPeer* peer = window.Peer();
    if (!peer) return nullptr;
    return peer->client ? static_cast<QWidget*>(peer->client) : peer->widget.data();
}

// ---- Window --------------------------------------------------------------------------

Window::Window() = default;

// Makes the native widget, attaches it and calls OnCreate. A window that already has a peer is
// left alone and gives false; a parent without a native widget gives a top-level window.
bool Window::Create(Window* parent, const Rect& rect, int style, int id) {
    if (peer_) return false;
    auto* peer = new WindowPeer;
    QWidget* parentWidget = parent && parent->peer_ ? parent->peer_->ChildParent() : nullptr;
    // With scroll bars, the client sits beside them in a grid inside an outer box. The client area
    // therefore leaves them out, and peer->widget and peer->client differ.
    if (style & (kHScroll | kVScroll)) {
        auto* box = new QWidget(parentWidget);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        peer->client = new ClientWidget(*this, box);
        grid->addWidget(peer->client, 0, 0);
        for (int b = 0; b < 2; ++b) {
            if (!(style & (b == 0 ? kHScroll : kVScroll))) continue;
            auto* bar = new QScrollBar(b == 0 ? Qt::Horizontal : Qt::Vertical, box);
            bar->setFocusPolicy(Qt::NoFocus);
            peer->scroll[b] = bar;
            // The horizontal bar goes below the client, in row 1, column 0, and the vertical one
            // to its right, in row 0, column 1.
            grid->addWidget(bar, b == 0 ? 1 : 0, b == 0 ? 0 : 1);
            auto kind = b == 0 ? ScrollBarKind::Horizontal : ScrollBarKind::Vertical;
            QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [this, bar, kind](int action) {
                ScrollCode code = ScrollCode::Position;
                switch (action) {
                case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
                case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
                case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
                case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
                case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
                case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
                case QAbstractSlider::SliderMove: code = ScrollCode::Track; break;
                default: break;
                }
                // Passes the position the slider is moving to; value() still holds the old one at
                // this point.
                OnScroll(kind, code, bar->sliderPosition());
            });
        }
        peer->widget = box;
    } else {
        peer->client = new ClientWidget(*this, parentWidget);
        peer->widget = peer->client;
    }
    peer->widget->setGeometry(ToQRect(rect));
    AttachPeer(peer, parent, id);
    OnCreate();
    // OnCreate may destroy the window, so the member is tested again and the local pointer is no
    // longer used. The result tells whether the window survived.
    if (peer_ && (style & kVisible)) peer_->widget->show();
    return peer_ != nullptr;
}

// Ties a native peer to this window, which from then on owns it and deletes it in Destroy. The
// other window kinds with widgets of their own call it as well, so Destroy works alike for them.
void Window::AttachPeer(WindowPeer* peer, Window* parent, int id) {
    peer->owner = this;
    peer_ = peer;
    parent_ = parent;
    id_ = id;
    RegisterWidget(peer->widget, this);
    // A text set before creation is applied now.
    if (!text_.empty()) peer->widget->setWindowTitle(ToQString(text_));
    createdWindows.push_back(this);
}

void Window::Destroy() {
    if (!peer_) return;
    // Children go first, as their native windows would.
    std::vector<Window*> children;
    // Collected first, because each child's Destroy removes entries from createdWindows and would
    // upset a loop over it.
    for (Window* w : createdWindows)
        if (w->parent_ == this) children.push_back(w);
    for (Window* child : children) child->Destroy();
    // Called while the peer still exists, so the handler can still read the window's size or text.
    OnDestroy();
    if (captureWindow == this) ReleaseCapture();
    createdWindows.erase(std::remove(createdWindows.begin(), createdWindows.end(), this), createdWindows.end());
    WindowPeer* peer = peer_;
    // Cleared before the deletion, so calls that come back to this window while the peer is torn
    // down find no peer and do nothing.
    peer_ = nullptr;
    delete peer;
}

// Children are placed inside the client where there is one, so their rectangles count from the
// client's corner and not from that of the box with the scroll bars.
QWidget* WindowPeer::ChildParent() const {
    if (client) return client;
    return widget;
}

void Window::SetText(const std::string& text) {
    text_ = text;
    if (peer_ && peer_->widget) peer_->widget->setWindowTitle(ToQString(text));
}

void Window::SetIcon(const Image& icon) {
    if (!peer_ || !peer_->widget) return;
    // A null image sets a fully transparent picture rather than no icon.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (!icon.IsNull()) pixmap = QPixmap::fromImage(icon.Data().image);
    peer_->widget->setWindowIcon(QIcon(pixmap));
}

Rect Window::ClientRect() const {
    if (!peer_) return {};
    QWidget* w = peer_->client ? static_cast<QWidget*>(peer_->client) : peer_->widget.data();
    return w ? Rect{0, 0, w->width(), w->height()} : Rect{};
}

// Relative to the parent, or on the screen without the frame for a top-level window. Move takes
// the same coordinates.
Rect Window::WindowRect() const { return peer_ && peer_->widget ? FromQRect(peer_->widget->geometry()) : Rect{}; }

void Window::Move(const Rect& rect) {
    if (peer_ && peer_->widget) peer_->widget->setGeometry(ToQRect(rect));
}

Point Window::ClientToScreen(Point p) const {
    if (!peer_) return p;
    QWidget* w = peer_->client ? static_cast<QWidget*>(peer_->client) : peer_->widget.data();
    return w ? FromQPoint(w->mapToGlobal(ToQPoint(p))) : p;
}

// Unlike WindowRect, always in screen coordinates, and with the frame for a top-level window. A
// child's corner has to be mapped there first.
Rect Window::ScreenRect() const {
    QWidget* w = peer_ ? peer_->widget.data() : nullptr;
    if (!w) return {};
    const QRect frame = w->frameGeometry();
    return FromQRect(w->isWindow() ? frame : QRect(w->mapToGlobal(QPoint(0, 0)), frame.size()));
}

void Window::Show(bool visible) {
    if (peer_ && peer_->widget) peer_->widget->setVisible(visible);
}

bool Window::IsVisible() const { return peer_ && peer_->widget && peer_->widget->isVisible(); }

void Window::Enable(bool enabled) {
    if (peer_ && peer_->widget) peer_->widget->setEnabled(enabled);
}

bool Window::IsEnabled() const { return peer_ && peer_->widget && peer_->widget->isEnabled(); }

void Window::Invalidate() {
    if (!peer_ || !peer_->client) return;
    peer_->client->InvalidateAll();
    peer_->client->update();
}

void Window::Invalidate(const Rect& area) {
    if (!peer_ || !peer_->client) return;
    // Clipped to the client, so a rectangle wholly outside it adds nothing.
    peer_->client->invalid += ToQRect(area).intersected(peer_->client->rect());
    peer_->client->update();
}

// Runs the program's paint handlers now instead of waiting for a paint event. Only the copy to the
// screen is left to the event loop.
void Window::Update() {
    if (!peer_ || !peer_->client) return;
    peer_->client->PaintBacking();
    peer_->client->update();
}

// Moves the pixels of the area within the backing image and corrects the invalid region to match.
// An empty area stands for the whole client.
void Window::ScrollClient(int dx, int dy, const Rect& area) {
    if (!peer_ || !peer_->client) return;
    ClientWidget* c = peer_->client;
    c->EnsureBacking();
    QRect box = (area.IsEmpty() ? c->rect() : ToQRect(area)).intersected(c->rect());
    // A copy is needed because source and target overlap in the same image.
    QImage part = c->backing.copy(box);
    // The image takes one painter at a time, so an open drawing context lends its own. Its state
    // is saved around the move, and its transform is reset because box is in pixels.
    if (c->painting) {
        QPainter& p = c->painting->P();
        p.save();
        p.setWorldTransform(QTransform());
        p.setClipRect(box);
        p.drawImage(box.topLeft() + QPoint(dx, dy), part);
        p.restore();
    } else {
        QPainter p(&c->backing);
        p.setClipRect(box);
        p.drawImage(box.topLeft() + QPoint(dx, dy), part);
    }
    // What was to be repainted moves along; what the move uncovered is repainted.
    QRegion inside = c->invalid.intersected(box);
    // Example with a box of 100x100 and dy = -10: an invalid band in rows 50 to 59 becomes 40 to
    // 49, and rows 90 to 99 are added as uncovered.
    c->invalid = c->invalid.subtracted(box).united(inside.translated(dx, dy).intersected(box));
    c->invalid += QRegion(box).subtracted(QRegion(box.translated(dx, dy)));
    c->update();
}

void Window::SetRedraw(bool on) {
    if (peer_ && peer_->widget) peer_->widget->setUpdatesEnabled(on);
}

// Gives a context for drawing outside OnPaint. It draws into the backing image and, when it ends,
// asks for the copy to the screen. Null without a client widget.
std::unique_ptr<DrawContext> Window::GetDC() {
    if (!peer_ || !peer_->client) return nullptr;
    ClientWidget* client = peer_->client;
    client->EnsureBacking();
    auto impl = std::make_unique<DrawContextImpl>();
    // The first context open on the image holds its painter; repaints, scrolls and
    // resizes meanwhile go through it or wait for it (see PaintBacking, EnsureBacking).
    const bool holds = client->painting == nullptr;
    if (holds) {
        impl->Begin(&client->backing, DeviceKind::Display);
        client->painting = impl.get();
    } else {
        impl->BeginBorrowed(*client->painting);
    }
    // The context may outlast the widget; the guard then reads null and the end does nothing.
    QPointer<ClientWidget> guard(client);
    impl->onEnd = [guard, holds] {
        if (!guard) return;
        // Only the context that opened the painter gives it up. A resize held back meanwhile is
        // made up for here.
        if (holds) {
            guard->painting = nullptr;
            guard->EnsureBacking();
        }
        guard->update();
    };
    return std::make_unique<DrawContext>(std::move(impl));
}

Image Window::Grab() const {
    Image out;
    if (!peer_ || !peer_->widget) return out;
    // Pending painting is done first, so the picture shows the current content.
    if (peer_->client) peer_->client->PaintBacking();
    // Taken from the outer widget, so scroll bars and child widgets are in the picture.
    out.Data().image = peer_->widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return out;
}

namespace {

// The pointer's picture: a bitmap cursor as it is, the standard shapes drawn as the
// desktop draws them, black with a white edge.
void DrawPointer(QPainter& p, const QCursor& cursor, QPoint at) {
    if (cursor.shape() == Qt::BitmapCursor) {
        // The hot spot, not the picture's corner, has to lie on the given point.
        p.drawPixmap(at - cursor.hotSpot(), cursor.pixmap());
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    auto stroke = [&p](const std::vector<QLine>& lines) {
        // All lines are drawn 3 wide in white first and then 1 wide in black, so that where they
        // cross no white edge covers a black line.
        for (int pass = 0; pass < 2; ++pass) {
            p.setPen(QPen(pass ? Qt::black : Qt::white, pass ? 1 : 3));
            for (const QLine& l : lines) p.drawLine(l);
        }
    };
    const int x = at.x(), y = at.y();
    switch (cursor.shape()) {
    case Qt::CrossCursor:
        stroke({QLine(x - 10, y, x + 10, y), QLine(x, y - 10, x, y + 10)});
        break;
    case Qt::IBeamCursor:
        stroke({QLine(x, y - 9, x, y + 9), QLine(x - 3, y - 9, x + 3, y - 9), QLine(x - 3, y + 9, x + 3, y + 9)});
        break;
    case Qt::SizeAllCursor:
        stroke({QLine(x - 9, y, x + 9, y), QLine(x, y - 9, x, y + 9), QLine(x - 9, y, x - 6, y - 3),
                QLine(x + 9, y, x + 6, y - 3), QLine(x, y - 9, x - 3, y - 6), QLine(x, y + 9, x - 3, y + 6)});
        break;
    default: {
        // The arrow (and the hand's pointing finger, drawn as an arrow with a square).
        const QPolygon arrow({QPoint(x, y), QPoint(x, y + 16), QPoint(x + 4, y + 12), QPoint(x + 7, y + 18),
                              QPoint(x + 9, y + 17), QPoint(x + 6, y + 11), QPoint(x + 11, y + 11)});
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        if (cursor.shape() == Qt::PointingHandCursor) p.drawRect(x + 2, y + 17, 8, 5);
        break;
    }
    }
}

}  // namespace

Image Window::GrabWithPointer(Point client) const {
    Image out = Grab();
    if (out.IsNull() || !peer_ || !peer_->client) return out;
    QPainter p(&out.Data().image);
    QWidget* shown = peer_->widget;
    QWidget* area = peer_->client;
    if (!shown || !area) return out;
    // The picture shows the outer widget. With scroll bars the client is a widget inside it, so
    // the point is mapped from one to the other.
    const QPoint at = area == shown ? ToQPoint(client) : area->mapTo(shown, ToQPoint(client));
    DrawPointer(p, area->cursor(), at);
    return out;
}

// Starts a repeating timer under the program's id. A timer running under the same id is replaced,
// and false means that there is no native window or Qt could not start it.
bool Window::SetTimer(int id, int milliseconds) {
    if (!peer_ || !peer_->widget) return false;
    KillTimer(id);
    if (!peer_->timers) peer_->timers = new TimerHost(*this);
    // At least 1 ms, since Qt fires a timer of 0 whenever the event loop has nothing else to do.
    int qtId = peer_->timers->startTimer(std::max(milliseconds, 1));
    if (qtId == 0) return false;
    peer_->timers->ids[id] = qtId;
    return true;
}

void Window::KillTimer(int id) {
    if (!peer_ || !peer_->timers) return;
    auto it = peer_->timers->ids.find(id);
    if (it == peer_->timers->ids.end()) return;
    peer_->timers->killTimer(it->second);
    peer_->timers->ids.erase(it);
}

// Takes the capture away from another window first, since only one can hold it.
void Window::SetCapture() {
    if (!peer_ || !peer_->client) return;
    if (captureWindow && captureWindow != this) ReleaseCapture();
    captureWindow = this;
    // Qt lets only visible widgets grab the mouse. For a hidden client the capture is recorded
    // without a native grab.
    if (peer_->client->isVisible()) peer_->client->grabMouse();
}

// Releases whichever window holds the capture. That window may have no client left, in which case
// only the record is cleared.
void Window::ReleaseCapture() {
    if (!captureWindow) return;
    if (captureWindow->peer_ && captureWindow->peer_->client) captureWindow->peer_->client->releaseMouse();
    captureWindow = nullptr;
}

Window* Window::CaptureWindow() { return captureWindow; }

void Window::SetFocus() {
    if (!peer_) return;
    QWidget* w = peer_->client ? static_cast<QWidget*>(peer_->client) : peer_->widget.data();
    if (!w) return;
    // Qt delivers keys only in the active window, so the top-level window is activated before the
    // focus is set.
    if (QWidget* top = w->window(); top && top->isVisible()) QApplication::setActiveWindow(top);
    w->setFocus(Qt::OtherFocusReason);
}

bool Window::HasFocus() const { return FocusWindow() == this; }

// Focus in a plain Qt widget inside a window counts for that window; with no focus at all the
// result is null.
Window* Window::FocusWindow() { return WindowOfWidget(QApplication::focusWidget()); }

// Finds windows at every depth below this one, not just direct children. Widgets whose stored
// address is zero, those waiting for deletion, are left out.
std::vector<Window*> Window::ChildWindows() const {
    std::vector<Window*> windows;
    if (!peer_ || !peer_->widget) return windows;
    for (QWidget* w : peer_->widget->findChildren<QWidget*>()) {
        QVariant v = w->property(kWindowProperty);
        auto* window = v.isValid() ? reinterpret_cast<Window*>(v.value<quintptr>()) : nullptr;
        if (window && window != this && std::find(windows.begin(), windows.end(), window) == windows.end())
            windows.push_back(window);
    }
    return windows;
}

void Window::SetCursor(Cursor cursor) {
    if (peer_ && peer_->client) peer_->client->setCursor(QtCursor(cursor));
}

void Window::SetCursorImage(const Image& picture, Point hotSpot) {
    if (!peer_ || !peer_->client || picture.IsNull()) return;
    peer_->client->setCursor(QCursor(QPixmap::fromImage(picture.Data().image), hotSpot.x, hotSpot.y));
}

Point Window::CursorPos() { return FromQPoint(QCursor::pos()); }

void Window::SetCursorPos(Point screen) { QCursor::setPos(ToQPoint(screen)); }

// Sets only the size. The caret appears once ShowCaret turns it on, and paintEvent skips an empty
// size.
void Window::CreateCaret(Size size) {
    if (!peer_ || !peer_->client) return;
    peer_->client->caretSize = QSize(size.cx, size.cy);
    peer_->client->update();
}

void Window::SetCaretPos(Point p) {
    if (!peer_ || !peer_->client) return;
    peer_->client->caretPos = ToQPoint(p);
    peer_->client->update();
}

void Window::ShowCaret(bool shown) {
    if (!peer_ || !peer_->client) return;
    peer_->client->caretShown = shown;
    peer_->client->update();
}

void Window::DestroyCaret() {
    if (!peer_ || !peer_->client) return;
    peer_->client->caretSize = QSize();
    peer_->client->caretShown = false;
    peer_->client->update();
}

void Window::SetScrollRange(ScrollBarKind bar, int minimum, int maximum, int page) {
    if (!peer_) return;
    QScrollBar* sb = peer_->scroll[bar == ScrollBarKind::Horizontal ? 0 : 1];
    if (!sb) return;
    page = std::max(page, 0);
    // Same rule as in ScrollBarWindow::SetRange: the highest position still shows a full page, so
    // 0 to 200 with a page of 50 ends at 151.
    sb->setRange(minimum, std::max(minimum, page > 0 ? maximum - page + 1 : maximum));
    sb->setPageStep(std::max(page, 1));
}

void Window::SetScrollPos(ScrollBarKind bar, int position) {
    if (!peer_) return;
    // Setting the value from code does not emit actionTriggered, so OnScroll is not called for it.
    if (QScrollBar* sb = peer_->scroll[bar == ScrollBarKind::Horizontal ? 0 : 1]) sb->setValue(position);
}

int Window::ScrollPos(ScrollBarKind bar) const {
    if (!peer_) return 0;
    QScrollBar* sb = peer_->scroll[bar == ScrollBarKind::Horizontal ? 0 : 1];
    return sb ? sb->value() : 0;
}

void Window::AcceptFiles(bool accept) {
    if (QWidget* target = DropTarget(*this)) target->setAcceptDrops(accept);
}

// The second table is asked only when the first has no command for the key. False leaves the key
// to go on to the window.
bool Window::PreTranslateKey(const KeyEvent& event) {
    int command = accelerators_ ? accelerators_->Translate(event) : 0;
    if (command == 0 && moreAccelerators_) command = moreAccelerators_->Translate(event);
    if (command == 0) return false;
    ExecuteCommand(command);
    return true;  // a translated key is eaten even when its command is disabled
}

void Window::OnEraseBackground(DrawContext& dc) {
    Rect r = ClientRect();
    dc.FillRect(r, Brush::Solid(Rgb(255, 255, 255)));
}

// Shows the menu and returns the chosen command, or 0 when it is closed without a choice. The
// items' states are updated first, through this window's command route.
int Window::TrackPopupMenu(Menu& menu, Point screen) {
    UpdateMenuModel(*this, menu);
    backend::NotePopupMenu(menu, screen);
    int answer = 0;
    // An answer waiting in the backend is returned as the choice, and no menu is opened.
    if (backend::TakePopupMenuAnswer(answer)) return answer;
    if (!peer_ || !peer_->widget) return 0;
    QMenu native(peer_->widget);
    int chosen = 0;
    // The handler writes to a local variable, which holds good because exec returns only after the
    // menu has closed.
    FillNativeMenu(native, menu, *this, [&chosen](int id) { chosen = id; }, nullptr);
    backend::EnterModal();
    native.exec(ToQPoint(screen));
    backend::LeaveModal();
    return chosen;
}

// ---- injected input ------------------------------------------------------------------

namespace {

// A window without a client widget, such as one around a native control, gets its input in the
// child that has its focus, or else in the widget itself.
QWidget* InputTarget(Window& window) {
    WindowPeer* peer = window.Peer();
    if (!peer) return nullptr;
    if (peer->client) return peer->client;
    if (!peer->widget) return nullptr;
    QWidget* focus = peer->widget->focusWidget();
    return focus ? focus : peer->widget.data();
}

// Gives the text a keyboard would send with the key. With Ctrl or Alt held there is none, so no
// character follows the key press.
QString KeyText(int key, int modifiers) {
    if (modifiers & (kCtrlDown | kAltDown)) return {};
    // Key codes are capitals; adding 32 makes the small letter, 65 for A becoming 97 for a.
    if (key >= 'A' && key <= 'Z') return QString(QChar((modifiers & kShiftDown) ? key : key + 32));
    if ((key >= '0' && key <= '9') || key == key::kSpace) return QString(QChar(key));
    if (key == key::kReturn) return QStringLiteral("\r");
    if (key == key::kEscape) return QString(QChar(27));
    // As a keyboard gives them: Backspace and Tab carry their control characters.
    if (key == key::kBack) return QString(QChar(8));
    if (key == key::kTab) return QString(QChar(9));
    return {};
}

}  // namespace

void SendKeyTo(QWidget* widget, int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    // A handler may delete the widget in between, and the guarded pointer shows it.
    QPointer<QWidget> target = widget;
    if (!target) return;
    // As from the keyboard: the toolkit's shortcuts see the key first (and the program's
    // pre-translation, which takes its own keys there).
    if (qt_sendShortcutOverrideEvent(target, 0, qtKey, mods, text) || !target) return;
    QKeyEvent down(QEvent::KeyPress, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, mods, text);
    QCoreApplication::sendEvent(target, &up);
}

void SendTextTo(QWidget* target, const std::string& text) {
    for (QChar ch : ToQString(text)) {
        // Qt names letter keys by their capitals. A small a goes out as Key_A with the text a and
        // no modifier, a capital A as the same key with Shift.
        int qtKey = ch.isLetter() ? ch.toUpper().unicode() : ch.unicode();
        SendKeyTo(target, qtKey, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
    }
}

namespace automation {

void SendMouse(Window& window, MouseAction action, Point client, int flags, int wheelDelta) {
    QWidget* target = InputTarget(window);
    if (!target) return;
    if (action != MouseAction::Wheel) {
        SendMouseTo(target, action, client, flags);
        return;
    }
    QPointF local(client.x, client.y);
    // The wheel has an event class of its own in Qt. The delta goes into the vertical angle, where
    // ClientWidget::wheelEvent reads it.
    QWheelEvent ev(local, target->mapToGlobal(local), QPoint(), QPoint(0, wheelDelta), QtButtons(flags),
                   QtMouseModifiers(flags), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &ev);
}

// The keypad flag is needed for VirtualKeyFromQt to recognise kAdd and kSubtract again at the
// other end.
void SendKey(Window& window, int key, int modifiers) {
    Qt::KeyboardModifiers mods = QtModifiers(modifiers);
    if (key == key::kAdd || key == key::kSubtract) mods |= Qt::KeypadModifier;
    SendKeyTo(InputTarget(window), QtKeyFromVirtual(key), mods, KeyText(key, modifiers));
}

void SendText(Window& window, const std::string& text) { SendTextTo(InputTarget(window), text); }

// Names no window: the key goes where a real one would, to an open popup first, then to the
// focused widget, then to the active window. Without any of them nothing is sent.
void PressKey(int key, int modifiers) {
    QWidget* target = QApplication::activePopupWidget();
    if (!target) target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    Qt::KeyboardModifiers mods = QtModifiers(modifiers);
    if (key == key::kAdd || key == key::kSubtract) mods |= Qt::KeypadModifier;
    SendKeyTo(target, QtKeyFromVirtual(key), mods, KeyText(key, modifiers));
}

void DropFiles(Window& window, const std::vector<std::string>& paths) {
    QWidget* target = DropTarget(window);
    // A window that has not turned drops on gets nothing, as with a real drag.
    if (!target || !target->acceptDrops()) return;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(ToQString(path));
    DeliverDrop(&window, urls);
}

// Triggers the action on the native bar, which moves it and emits actionTriggered, so the program
// receives it the same way as from the user.
void SendScroll(Window& window, ScrollBarKind bar, ScrollCode code) {
    WindowPeer* peer = window.Peer();
    QScrollBar* sb = peer ? peer->scroll[bar == ScrollBarKind::Horizontal ? 0 : 1] : nullptr;
    if (!sb && peer) sb = qobject_cast<QScrollBar*>(peer->widget.data());  // a scroll-bar window
    if (!sb) return;
    switch (code) {
    case ScrollCode::LineUp: sb->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case ScrollCode::LineDown: sb->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    case ScrollCode::PageUp: sb->triggerAction(QAbstractSlider::SliderPageStepSub); break;
    case ScrollCode::PageDown: sb->triggerAction(QAbstractSlider::SliderPageStepAdd); break;
    case ScrollCode::Top: sb->triggerAction(QAbstractSlider::SliderToMinimum); break;
    case ScrollCode::Bottom: sb->triggerAction(QAbstractSlider::SliderToMaximum); break;
    // Codes without an action of their own arrive as Track at the bar's current position.
    default: sb->triggerAction(QAbstractSlider::SliderMove); break;
    }
}

// Queues the key and returns at once; the event loop delivers it later. Unlike SendKeyTo it does
// not offer the key to the shortcuts first.
void PostKey(Window& window, int key, int modifiers) {
    QWidget* target = InputTarget(window);
    if (!target) return;
    Qt::KeyboardModifiers mods = QtModifiers(modifiers);
    int qtKey = QtKeyFromVirtual(key);
    QString text = KeyText(key, modifiers);
    // Posted events have to come from the heap, since Qt's queue takes them over and deletes them
    // after delivery.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, qtKey, mods, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, qtKey, mods, text));
}

}  // namespace automation
}  // namespace platform
