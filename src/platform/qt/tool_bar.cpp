// Tool bars inside windows: a plain widget holding flat QToolButtons that it places
// itself, so that the buttons wrap into rows as the owner asks.

#include "platform/tool_bar.h"

#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <memory>

#include "platform/application.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/qt/menus.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

MouseAction ActionOfEvent(const QMouseEvent* e) {
    const bool dbl = e->type() == QEvent::MouseButtonDblClick;
    // Tested before the button, because a move event carries no button and would otherwise end as
    // LeftDown.
    if (e->type() == QEvent::MouseMove) return MouseAction::Move;
    if (e->button() == Qt::RightButton)
        return dbl ? MouseAction::RightDouble : e->type() == QEvent::MouseButtonRelease ? MouseAction::RightUp
                                                                                        : MouseAction::RightDown;
    return dbl ? MouseAction::LeftDouble : e->type() == QEvent::MouseButtonRelease ? MouseAction::LeftUp
                                                                                   : MouseAction::LeftDown;
}

// Reports the buttons held after the event, so a release no longer contains the button that was
// let go.
int FlagsOfEvent(const QMouseEvent* e) {
    int f = 0;
    if (e->buttons() & Qt::LeftButton) f |= kLeftButton;
    if (e->buttons() & Qt::RightButton) f |= kRightButton;
    if (e->modifiers() & Qt::ShiftModifier) f |= kMouseShift;
    if (e->modifiers() & Qt::ControlModifier) f |= kMouseCtrl;
    return f;
}

// The native side of a tool bar. It outlives its owner for a while, since the peer deletes widgets
// later through the event loop; Detach clears owner_ so that events in between go nowhere.
class BarWidget final : public QWidget {
public:
    explicit BarWidget(Window& owner, QWidget* parent) : QWidget(parent), owner_(&owner) {
        setMouseTracking(true);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }
    void Detach() { owner_ = nullptr; }

    QSize picture{16, 16};
    // ToolButton::image is an index into this list, which AddStrip extends at the end.
    std::vector<QImage> pictures;
    std::vector<QToolButton*> buttons;  // per entry; null for a separator
    // Held here because a QToolButton does not take ownership of the menu set on it.
    std::vector<std::unique_ptr<QMenu>> menus;
    // In bar coordinates; Wrap fills the list anew on each layout.
    std::vector<QLine> separators;
    DockSide border = DockSide::Bottom;

    // Mouse input over a button reaches the owner first.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (owner_ && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress ||
                       e->type() == QEvent::MouseButtonDblClick)) {
            auto* me = static_cast<QMouseEvent*>(e);
            // The event is in the button's coordinates and the owner expects the bar's: a point 5,
            // 5 in a button placed at 30, 3 is passed on as 35, 8.
            QPoint p = static_cast<QWidget*>(watched)->mapTo(this, me->position().toPoint());
            owner_->OnMouse({ActionOfEvent(me), FromQPoint(p), FlagsOfEvent(me)});
        }
        // False lets the button handle the event as well, so presses and hover effects still work.
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor dark = palette().color(QPalette::Mid), light = palette().color(QPalette::Light);
        for (const QLine& line : separators) {
            p.setPen(dark);
            p.drawLine(line);
            p.setPen(light);
            // The light line lies one pixel right of a vertical dark one, or one pixel below a
            // horizontal one, which makes the groove look engraved.
            p.drawLine(line.translated(line.dx() == 0 ? 1 : 0, line.dy() == 0 ? 1 : 0));
        }
        p.setPen(dark);
        QRect r = rect();
        switch (border) {
        case DockSide::Bottom: p.drawLine(r.bottomLeft(), r.bottomRight()); break;
        case DockSide::Right: p.drawLine(r.topRight(), r.bottomRight()); break;
        case DockSide::Top: p.drawLine(r.topLeft(), r.topRight()); break;
        case DockSide::Left: p.drawLine(r.topLeft(), r.bottomLeft()); break;
        }
    }
    void mousePressEvent(QMouseEvent* e) override { Forward(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Forward(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Forward(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(e); }

private:
    // Serves events that reach the bar itself; their position needs no mapping, unlike in
    // eventFilter.
    void Forward(QMouseEvent* e) {
        if (owner_) owner_->OnMouse({ActionOfEvent(e), FromQPoint(e->position().toPoint()), FlagsOfEvent(e)});
    }
    Window* owner_;
};

struct BarPeer final : WindowPeer {
    BarWidget* bar = nullptr;
    // Runs before the base destructor, which hides the widget and schedules its deletion, so the
    // bar has lost its owner by then.
    ~BarPeer() override {
        if (bar) bar->Detach();
    }
};

// The unchecked cast holds only for windows whose peer was made by ChildToolBar::CreateBar.
BarWidget* ToolBarOf(const Window& w) {
    auto* peer = static_cast<BarPeer*>(w.Peer());
    return peer ? peer->bar : nullptr;
}

// The native list runs parallel to bar.Buttons(), so an index found in one serves for the other.
// Command 0 marks a separator and finds nothing; with a repeated command the first button wins.
QToolButton* ButtonOf(const ChildToolBar& bar, int command) {
    BarWidget* w = ToolBarOf(bar);
    if (!w || command == 0) return nullptr;
    const auto& list = bar.Buttons();
    for (size_t i = 0; i < list.size() && i < w->buttons.size(); ++i)
        if (list[i].command == command && w->buttons[i]) return w->buttons[i];
    return nullptr;
}

}  // namespace

bool ChildToolBar::CreateBar(Window* parent, int id, Size pictureSize) {
    if (IsCreated()) return false;
    auto* peer = new BarPeer;
    QWidget* parentWidget = parent && parent->Peer() ? parent->Peer()->ChildParent() : nullptr;
    peer->bar = new BarWidget(*this, parentWidget);
    peer->bar->picture = QSize(pictureSize.cx, pictureSize.cy);
    peer->widget = peer->bar;
    AttachPeer(peer, parent, id);
    OnCreate();
    // OnCreate may destroy the window, and the peer with it, so this is checked before peer is
    // used again.
    if (!Peer()) return false;
    peer->bar->show();
    return true;
}

// Cuts the strip into pictures of the bar's width and returns the index of the first new one. At
// 16 pixels, a strip 50 wide gives three pictures and its last 2 columns are dropped.
int ChildToolBar::AddStrip(const Image& strip) {
    BarWidget* w = ToolBarOf(*this);
    if (!w || w->picture.width() <= 0) return 0;
    const int first = static_cast<int>(w->pictures.size());
    const QImage& image = strip.Data().image;
    for (int x = 0; x + w->picture.width() <= image.width(); x += w->picture.width())
        w->pictures.push_back(image.copy(QRect(QPoint(x, 0), w->picture)));
    return first;
}

// Buttons already made keep their icons, which were copied from the pictures. The next strip added
// starts again at index 0.
void ChildToolBar::ClearStrips() {
    if (BarWidget* w = ToolBarOf(*this)) w->pictures.clear();
}

int ChildToolBar::PictureCount() const {
    BarWidget* w = ToolBarOf(*this);
    return w ? static_cast<int>(w->pictures.size()) : 0;
}

Image ChildToolBar::Picture(int index) const {
    Image out;
    BarWidget* w = ToolBarOf(*this);
    if (w && index >= 0 && index < static_cast<int>(w->pictures.size())) out.Data().image = w->pictures[index];
    return out;
}

// Replaces all native buttons. Strips have to be added before, since image indexes are resolved
// here, and Wrap has to follow, since it gives the buttons their places. Without a native bar only
// the list is stored.
void ChildToolBar::SetButtons(const std::vector<ToolButton>& buttons) {
    buttons_ = buttons;
    BarWidget* w = ToolBarOf(*this);
    if (!w) return;
    // The buttons go before the menus they point to.
    for (QToolButton* b : w->buttons) delete b;
    w->buttons.clear();
    w->menus.clear();
    for (const ToolButton& entry : buttons_) {
        if (entry.command == 0) {
            // The null entry keeps the native list in step with buttons_.
            w->buttons.push_back(nullptr);
            continue;
        }
        auto* b = new QToolButton(w);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setIconSize(w->picture);
        if (entry.image >= 0 && entry.image < static_cast<int>(w->pictures.size()))
            b->setIcon(QIcon(QPixmap::fromImage(w->pictures[entry.image])));
        b->setToolTip(ToQString(entry.tip));
        b->setCheckable(entry.style & kToolCheck);
        b->setMouseTracking(true);
        b->installEventFilter(w);
        const int command = entry.command;
        // A user's click takes the same route as a call to PressButton. A checkable button has
        // already changed its state when clicked is emitted.
        QObject::connect(b, &QToolButton::clicked, w, [this, command] { PressButton(command); });
        if (entry.style & kToolDropDown) {
            auto menu = std::make_unique<QMenu>();
            QMenu* native = menu.get();
            // The menu is filled each time it opens, so it shows the state of the commands at that
            // moment. Clearing it first keeps the entries of the last opening from piling up.
            QObject::connect(native, &QMenu::aboutToShow, native, [this, command, native] {
                native->clear();
                if (Menu* model = DropDownMenu(command)) {
                    // Updates start at the parent window, or at the bar itself when it has none.
                    CommandTarget& chain = Parent() ? static_cast<CommandTarget&>(*Parent()) : *this;
                    UpdateMenuModel(chain, *model);
                    FillNativeMenu(*native, *model, chain, [this](int chosen) { OnButton(chosen); }, nullptr);
                }
            });
            b->setMenu(native);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            w->menus.push_back(std::move(menu));
        }
        b->setVisible(!(entry.style & kToolHidden));
        w->buttons.push_back(b);
    }
}

void ChildToolBar::SetBorderSide(DockSide side) {
    if (BarWidget* w = ToolBarOf(*this)) {
        w->border = side;
        w->update();
    }
}

// Measures a throwaway button with a blank picture, so the answer is the same on a bar that has no
// buttons yet.
Size ChildToolBar::ButtonSize() const {
    BarWidget* w = ToolBarOf(*this);
    if (!w) return {};
    QToolButton probe;
    probe.setAutoRaise(true);
    probe.setIconSize(w->picture);
    probe.setIcon(QIcon(QPixmap(w->picture)));
    QSize s = probe.sizeHint();
    return {s.width(), s.height()};
}

// Places the visible buttons in rows within wrapWidth and returns the size they need, border
// included. With 50 pixels inside and buttons 23 wide, two fill a row to 46 and the third, which
// would reach 69, starts the next.
Size ChildToolBar::Wrap(int wrapWidth) {
    BarWidget* w = ToolBarOf(*this);
    if (!w) return {};
    const Size plain = ButtonSize();
    const int rowHeight = plain.cy;
    const int width = std::max(wrapWidth - 2 * kBorder, 1);
    w->separators.clear();
    int x = 0, y = 0, right = 0;
    bool any = false;
    int trailingSeparator = -1;  // a separator ending the row so far
    for (size_t i = 0; i < buttons_.size() && i < w->buttons.size(); ++i) {
        const ToolButton& entry = buttons_[i];
        if (entry.style & kToolHidden) continue;
        if (entry.command == 0) {
            // Skips a separator before the first button and one that follows another still waiting
            // at the end of the row.
            if (!any || trailingSeparator >= 0) continue;
            // A separator that does not fit in the row becomes a horizontal line between two rows
            // instead.
            if (x == 0 || x + kSeparatorWidth > width) {
                // A gap between rows.
                if (x != 0) y += rowHeight;
                x = 0;
                w->separators.push_back(QLine(kBorder, kBorder + y + kSeparatorWidth / 2,
                                              kBorder + width - 1, kBorder + y + kSeparatorWidth / 2));
                y += kSeparatorWidth;
                continue;
            }
            // Remembers the line's index, because the line is taken out again if no button follows
            // it in this row.
            trailingSeparator = static_cast<int>(w->separators.size());
            w->separators.push_back(QLine(kBorder + x + kSeparatorWidth / 2, kBorder + y + 2,
                                          kBorder + x + kSeparatorWidth / 2, kBorder + y + rowHeight - 3));
            x += kSeparatorWidth;
            continue;
        }
        QToolButton* b = w->buttons[i];
        // A button may ask for more than the plain width, as one with a drop-down arrow does, but
        // does not get less.
        const int bw = std::max(b->sizeHint().width(), plain.cx);
        // The test on x lets a button wider than the whole row stand alone in it instead of
        // leaving an empty row before it.
        if (x > 0 && x + bw > width) {
            if (trailingSeparator >= 0) w->separators.erase(w->separators.begin() + trailingSeparator);
            x = 0;
            y += rowHeight;
        }
        trailingSeparator = -1;
        b->setGeometry(kBorder + x, kBorder + y, bw, rowHeight);
        x += bw;
        // Measured after buttons only, so a separator at the end of a row does not widen the bar.
        right = std::max(right, x);
        any = true;
    }
    if (trailingSeparator >= 0) w->separators.erase(w->separators.begin() + trailingSeparator);
    w->update();
    if (!any) return {};
    // Here y is the top of the last row, so its height is still to be added: three buttons of
    // 23x22 in rows of two give 46x44 plus the border on both sides.
    return {right + 2 * kBorder, y + rowHeight + 2 * kBorder};
}

// Tests isHidden rather than visibility, so it also answers while the bar or its parent is not on
// screen. Separators, hidden buttons and bare places give 0.
int ChildToolBar::ButtonAt(Point p) const {
    BarWidget* w = ToolBarOf(*this);
    if (!w) return 0;
    for (size_t i = 0; i < buttons_.size() && i < w->buttons.size(); ++i)
        if (QToolButton* b = w->buttons[i]; b && !b->isHidden() && b->geometry().contains(ToQPoint(p)))
            return buttons_[i].command;
    return 0;
}

Rect ChildToolBar::ButtonRect(int command) const {
    QToolButton* b = ButtonOf(*this, command);
    return b && !b->isHidden() ? FromQRect(b->geometry()) : Rect{};
}

void ChildToolBar::EnableButton(int command, bool enabled) {
    if (QToolButton* b = ButtonOf(*this, command)) b->setEnabled(enabled);
}

void ChildToolBar::CheckButton(int command, bool checked) {
    // A button without the check style ignores the call.
    if (QToolButton* b = ButtonOf(*this, command); b && b->isCheckable()) b->setChecked(checked);
}

ToolButtonState ChildToolBar::ButtonState(int command) const {
    QToolButton* b = ButtonOf(*this, command);
    if (!b) return {};
    return ToolButtonState{true, b->isEnabled(), b->isChecked()};
}

// Asks the parent's command route about each button first and the application only if the parent
// did not handle it. A command handled by neither is disabled and unchecked.
void ChildToolBar::UpdateButtons() {
    Application* app = Application::Instance();
    for (const ToolButton& entry : buttons_) {
        QToolButton* b = ButtonOf(*this, entry.command);
        if (!b) continue;
        CommandUI ui(entry.command);
        bool handled = Parent() && Parent()->RouteUpdate(ui);
        if (!handled && app) {
            // Starts from a fresh state, so nothing the parent's route may have set carries over.
            ui = CommandUI(entry.command);
            handled = app->RouteUpdate(ui);
        }
        b->setEnabled(handled && ui.Enabled());
        if (b->isCheckable()) b->setChecked(handled && ui.Checked());
    }
}

// Presses as a user could: a disabled, hidden or unknown button gives false and OnButton is not
// called.
bool ChildToolBar::PressButton(int command) {
    QToolButton* b = ButtonOf(*this, command);
    if (!b || !b->isEnabled() || b->isHidden()) return false;
    OnButton(command);
    return true;
}

}  // namespace platform
