// The main frame with its menu bar, MDI client and status bar, and the MDI child frames.

#include "platform/frame.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <QMimeData>
#include <QIcon>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QPixmap>
#include <QMainWindow>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QFontMetrics>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QStyle>

#include <algorithm>
#include <memory>

#include "platform/application.h"
#include "platform/automation.h"
#include "platform/image.h"
#include "platform/menu.h"
#include "platform/qt/mdi_client.h"
#include "platform/qt/menus.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

// The top-level window of a FrameWindow. It turns Qt events into calls on its owner through a raw
// pointer, which Detach clears when the peer goes, because the widget can still receive events
// after that.
class MainWidget final : public QMainWindow {
public:
    explicit MainWidget(FrameWindow& owner) : owner_(&owner) {}
    void Detach() { owner_ = nullptr; }

protected:
    void closeEvent(QCloseEvent* e) override {
        // The close is refused whatever the owner does. OnClose decides what happens to the
        // window, so Qt does not hide it on its own.
        e->ignore();
        if (owner_) owner_->OnClose();
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override { DeliverDrop(owner_, e->mimeData()->urls()); }
    // The application's palette (the system colours) reaches the frame as a change of
    // its own palette.
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::PaletteChange && owner_) owner_->OnSysColorChange();
        QMainWindow::changeEvent(e);
    }

private:
    FrameWindow* owner_;
};

// Tells the frame when the pointer comes onto its status bar.
class StatusHover final : public QObject {
public:
    // The filters hold a shared pointer to a FrameWindow pointer, not the frame itself. ~FramePeer
    // sets the inner pointer to null, so a filter that outlives the peer finds null and reports
    // nothing.
    StatusHover(std::shared_ptr<FrameWindow*> owner, QObject* parent) : QObject(parent), owner_(std::move(owner)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Enter && *owner_) (*owner_)->OnStatusBarHover();
        return QObject::eventFilter(watched, e);
    }

private:
    std::shared_ptr<FrameWindow*> owner_;
};

// Tells the frame when the pointer leaves a tool bar: no button is under it any more.
class ToolBarLeave final : public QObject {
public:
    ToolBarLeave(std::shared_ptr<FrameWindow*> owner, QObject* parent) : QObject(parent), owner_(std::move(owner)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // OnMenuSelect(0) is also what SetMenu sends when a menu hides. Command 0 marks a
        // separator in the button lists, so it cannot be mistaken for a button.
        if (e->type() == QEvent::Leave && *owner_) (*owner_)->OnMenuSelect(0);
        return QObject::eventFilter(watched, e);
    }

private:
    std::shared_ptr<FrameWindow*> owner_;
};

// Tells the frame what the pointer is over in a list bar: an item of the list box, the
// list box or drop-down list elsewhere, or the bar itself.
class ListBarHover final : public QObject {
public:
    // The filter is a child of the bar and goes with it. It reports a row number from 0 up for an
    // item, -1 for the drop-down list or the blank part of the list box, and -2 for the bar
    // itself.
    ListBarHover(std::shared_ptr<FrameWindow*> owner, int id, QToolBar* bar, QListWidget* list, QComboBox* combo)
        : QObject(bar), owner_(std::move(owner)), id_(id), bar_(bar), list_(list), combo_(combo) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if ((e->type() == QEvent::MouseMove || e->type() == QEvent::Enter) && *owner_) {
            int item = -1;
            if (watched == bar_) {
                // A move the list or drop-down list left unhandled comes on to the bar.
                if (e->type() == QEvent::MouseMove) {
                    // The position is in the bar's own coordinates. If a list or one of its inner
                    // widgets lies there, that widget's own event has already been reported, and a
                    // second report of -2 would overwrite it.
                    QWidget* under = bar_->childAt(static_cast<QMouseEvent*>(e)->position().toPoint());
                    if (under && (under == list_ || under == combo_ || list_->isAncestorOf(under) ||
                                  combo_->isAncestorOf(under)))
                        return QObject::eventFilter(watched, e);
                }
                item = -2;
            } else if (watched == list_->viewport()) {
                // Move and enter events are separate classes that each carry a position, so the
                // cast has to follow the event type.
                const QPointF at = e->type() == QEvent::MouseMove ? static_cast<QMouseEvent*>(e)->position()
                                                                  : static_cast<QEnterEvent*>(e)->position();
                // Over blank space indexAt gives an invalid index, whose row is -1. That is the
                // code for the list box away from its items.
                item = list_->indexAt(at.toPoint()).row();
            }
            (*owner_)->OnListBarHover(id_, item);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    std::shared_ptr<FrameWindow*> owner_;
    int id_;
    QToolBar* bar_;
    QListWidget* list_;
    QComboBox* combo_;
};

// The MDI child's window, working for MdiChildFrame as MainWidget does for FrameWindow. It also
// tells a maximise by the user from one by the program, by means of byProgram_.
class SubWindow final : public QMdiSubWindow {
public:
    explicit SubWindow(MdiChildFrame& owner) : owner_(&owner) {}
    void Detach() { owner_ = nullptr; }
    // A show state the program sets: no OnMaximizeRequest is asked.
    void ShowByProgram(void (QWidget::*show)()) {
        // A counter and not a flag, because calls nest: an owner may call ShowAs from inside
        // OnMaximizeRequest, and the inner decrement must leave the outer guard in force.
        ++byProgram_;
        (this->*show)();
        --byProgram_;
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        // As in the main frame, closing is left to the owner. After Detach a close request has no
        // effect.
        if (owner_) owner_->OnClose();
    }
    // The user's Maximize (the title bar's button, its double click, the system menu):
    // the owner may take it over, and the window goes back to how it was.
    void changeEvent(QEvent* e) override {
        QMdiSubWindow::changeEvent(e);
        if (e->type() != QEvent::WindowStateChange || byProgram_ || !owner_) return;
        // Only the step from not maximised to maximised counts. A minimised window that was
        // maximised before keeps the maximised flag in its old state, so bringing it back does not
        // ask the owner.
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(e)->oldState();
        if (!(windowState() & Qt::WindowMaximized) || (before & Qt::WindowMaximized)) return;
        // Held over both the request and the return to normal. The state changes they make send
        // more change events, and those must not ask the owner again.
        ++byProgram_;
        const bool taken = owner_->OnMaximizeRequest();
        // The state is tested again because the owner may have changed it itself while handling
        // the request.
        if (taken && isMaximized()) showNormal();
        --byProgram_;
    }

private:
    MdiChildFrame* owner_;
    int byProgram_ = 0;
};

// Serves both kinds of bar. A tool bar uses strip, buttons, actions and menus and leaves list
// null; a list bar sets the last four fields. Code for list bars therefore tests list before
// touching the others.
struct Bar {
    int order = 0;  // creation order
    QToolBar* native = nullptr;
    // Button pictures side by side in one image; picture n starts at n times the button width.
    QImage strip;
    QSize buttonSize;
    // Kept so that SetToolBarStrip can build the same buttons again from a new strip.
    std::vector<ToolButton> buttons;
    std::map<int, QAction*> actions;  // by command
    // The drop-down menus are owned here, since QAction::setMenu takes no ownership. They must
    // live as long as the buttons that show them.
    std::vector<std::unique_ptr<QMenu>> menus;
    QListWidget* list = nullptr;  // list bars
    QComboBox* combo = nullptr;
    // A widget placed in a QToolBar is shown and hidden through the action that addWidget
    // returned, not through the widget, so both actions are kept.
    QAction* listAction = nullptr;
    QAction* comboAction = nullptr;
};

// The native side of a FrameWindow. Its owner member is a shared cell read by the hover filters
// and the activation handler, and it hides the inherited member of that name which ChildPeer uses.
struct FramePeer final : WindowPeer {
    MainWidget* main = nullptr;
    MdiClient* mdi = nullptr;
    // Indexed by pane number. Panes of width 0 have a hidden label here too, so the numbers of the
    // others do not shift.
    std::vector<QLabel*> panes;
    std::vector<QProgressBar*> progress;  // per pane, made on first use
    std::map<int, Bar> bars;
    // The child last told that it is active. The activation handler compares against it to drop
    // repeated signals and to know whom to deactivate.
    MdiChildFrame* active = nullptr;
    // The MDI area's news reaches the frame through this; it is cleared when the peer
    // goes, because the area is deleted later and announces its closing children then.
    std::shared_ptr<FrameWindow*> owner;
    ~FramePeer() override {
        // The cell is emptied, not just released: the filters and the activation handler hold
        // their own shares of it and look inside before each call.
        if (owner) *owner = nullptr;
        if (main) main->Detach();
    }
};

struct ChildPeer final : WindowPeer {
    SubWindow* sub = nullptr;
    FramePeer* frame = nullptr;  // outlives the child: a frame destroys its children first
    ~ChildPeer() override;
};

// An unchecked cast, right only for the peer of a FrameWindow. Null stays null, so callers test
// the result to learn whether the frame exists.
FramePeer* AsFrame(WindowPeer* p) { return static_cast<FramePeer*>(p); }
ChildPeer* AsChild(WindowPeer* p) { return static_cast<ChildPeer*>(p); }

// Show state of a top-level frame or an MDI child window alike.
void ShowWidgetAs(QWidget* w, ShowState state) {
    switch (state) {
    case ShowState::Normal: w->showNormal(); break;
    case ShowState::Minimized: w->showMinimized(); break;
    case ShowState::Maximized: w->showMaximized(); break;
    }
}

ShowState WidgetShowState(const QWidget* w) {
    // Minimised is tested first, because a window minimised from the maximised state can carry
    // both flags and counts as minimised.
    if (w->isMinimized()) return ShowState::Minimized;
    if (w->isMaximized()) return ShowState::Maximized;
    return ShowState::Normal;
}

// The command chain a frame's menus update and dispatch through: the application's
// when the frame is its main window.
CommandTarget& ChainOf(FrameWindow& frame) {
    // The answer depends on which window is the application's main window at the moment of the
    // call, so a caller that stores the reference keeps that choice.
    Application* app = Application::Instance();
    if (app && app->MainWindow() == &frame) return *app;
    return frame;
}

MdiChildFrame* ChildOf(QMdiSubWindow* sub) {
    // The cast gives null for a window that is not an MdiChildFrame, and a null sub-window gives
    // null as well.
    return sub ? dynamic_cast<MdiChildFrame*>(WindowOfWidget(sub)) : nullptr;
}

ChildPeer::~ChildPeer() {
    if (sub) sub->Detach();
    if (frame && frame->active == owner) frame->active = nullptr;  // no activation news for it
    // Only the current child has a successor to choose. When another child is current, the stack
    // and the activation stay as they are.
    if (!sub || !frame || !frame->mdi || frame->mdi->currentSubWindow() != sub) return;
    // As in an MDI client, the child active before this one comes to the front, maximised
    // when this one was. This one is hidden first, unowned, so the area picks no other.
    const bool maximized = sub->isMaximized();
    QMdiSubWindow* next = nullptr;
    const QList<QMdiSubWindow*> order = frame->mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The history ends with the most recently activated window, so it is walked from the back.
    // Hidden and minimised windows are passed over, as is the one going away.
    for (auto it = order.rbegin(); it != order.rend() && !next; ++it)
        if (*it != sub && (*it)->isVisible() && !(*it)->isMinimized()) next = *it;
    if (client) client->owner = nullptr;
    // Ties to the dying child are cut before the hide, because hiding can make the area send
    // signals that look a sub-window's owner up through ChildOf.
    RegisterWidget(sub, nullptr);
    sub->hide();
    if (!next) return;
    // This path calls the sub-window directly and so bypasses MdiChildFrame::ShowAs, which would
    // have saved the normal rectangle. It is saved here instead, or GetPlacement would later
    // report an outdated one.
    if (maximized && !next->isMaximized()) {
        if (MdiChildFrame* child = ChildOf(next); child && child->Peer())
            AsChild(child->Peer())->normalGeometry = next->geometry();
        if (auto* own = dynamic_cast<SubWindow*>(next)) own->ShowByProgram(&QWidget::showMaximized);
        else next->showMaximized();
    }
    // Activated last, once it has its final state. The signal from this leads to OnActivate(true)
    // for the new child.
    frame->mdi->setActiveSubWindow(next);
}

}  // namespace

// ---- FrameWindow ---------------------------------------------------------------------

FrameWindow::FrameWindow() = default;

// Builds the widgets first, then attaches the peer, then applies a menu set earlier, and calls
// OnCreate last, when the frame is ready for use. A second call on a live frame returns false and
// changes nothing.
bool FrameWindow::CreateFrame(const std::string& title, const Rect& rect) {
    if (Peer()) return false;
    auto* peer = new FramePeer;
    peer->owner = std::make_shared<FrameWindow*>(this);
    peer->main = new MainWidget(*this);
    peer->mdi = new MdiClient(peer->main);
    peer->main->setCentralWidget(peer->mdi);
    peer->main->menuBar();  // made now, so it shows with the frame
    QStatusBar* status = peer->main->statusBar();
    status->installEventFilter(new StatusHover(peer->owner, status));
    peer->widget = peer->main;
    peer->main->setGeometry(ToQRect(rect));
    // Tells children of a change of activation. The cell is copied into the handler, so the signal
    // can still arrive once the frame is gone. A null sub-window means that no child is active,
    // and then only the old child is told.
    QObject::connect(peer->mdi, &QMdiArea::subWindowActivated, peer->main, [owner = peer->owner](QMdiSubWindow* sub) {
        FrameWindow* frame = *owner;
        auto* fp = frame ? AsFrame(frame->Peer()) : nullptr;
        if (!fp) return;
        MdiChildFrame* now = ChildOf(sub);
        if (now == fp->active) return;
        MdiChildFrame* before = fp->active;
        // Stored before either child is told, so a further activation signal raised inside those
        // calls is compared with the new child. The old child hears first, then the new one.
        fp->active = now;
        if (before) before->OnActivate(false);
        if (now) now->OnActivate(true);
    });
    SetText(title);
    AttachPeer(peer, nullptr, 0);
    // SetMenu before creation only stores the pointer; this call builds the native menu from it.
    if (menu_) SetMenu(menu_);
    OnCreate();
    // OnCreate may destroy the frame, so success is judged by whether the peer is still there.
    return Peer() != nullptr;
}

void FrameWindow::ShowAs(ShowState state) {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    ShowWidgetAs(fp->main, state);
}

ShowState FrameWindow::State() const {
    auto* fp = AsFrame(Peer());
    return fp ? WidgetShowState(fp->main) : ShowState::Normal;
}

Placement FrameWindow::GetPlacement() const {
    auto* fp = AsFrame(Peer());
    if (!fp) return {};
    // The rectangle the frame has when neither maximised nor minimised. If Qt has none to give,
    // the present geometry stands in.
    QRect normal = fp->main->normalGeometry();
    if (!normal.isValid()) normal = fp->main->geometry();
    return Placement{State(), FromQRect(normal)};
}

void FrameWindow::SetPlacement(const Placement& placement) {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    // The frame is first made normal so that the rectangle becomes its normal one; the wanted
    // state then goes on top. An empty rectangle leaves the present geometry.
    fp->main->showNormal();
    if (!placement.normal.IsEmpty()) fp->main->setGeometry(ToQRect(placement.normal));
    ShowAs(placement.show);
}

namespace {

// A menu closed with Escape leaves the toolkit's menu bar holding the keyboard (or no
// widget at all), and the program's keys (Ctrl+Z, F3, Ctrl+S) went nowhere until a click.
// Once no menu is open the keyboard goes back to the widget that had it when the menu
// opened; Alt alone, which opens no menu, still leaves the bar to the arrow keys.
class MenuFocusReturn final : public QObject {
public:
    static constexpr const char* kName = "menuFocusReturn";
    explicit MenuFocusReturn(QMenuBar* bar) : QObject(bar), bar_(bar) { setObjectName(kName); }
    // The bar's one, made on first use.
    static MenuFocusReturn& Of(QMenuBar* bar) {
        // Found by object name among the bar's direct children. It is not a QMenu, so SetMenu's
        // clearing of old menus leaves it alone and the same object serves the new ones.
        if (QObject* made = bar->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
            return *static_cast<MenuFocusReturn*>(made);
        return *new MenuFocusReturn(bar);
    }
    void Watch(QMenu* menu) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            QWidget* focus = QApplication::focusWidget();
            // When the user moves from one menu to the next, the focus is on the bar or nowhere.
            // The widget remembered at the first opening is then kept.
            if (focus && focus != bar_) before_ = focus;
        });
        // The timer of 0 puts the check off until the event loop runs again. By then a
        // neighbouring menu may have opened, and Return sees it and does nothing.
        connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { Return(); }); });
    }

private:
    void Return(bool again = true) {
        if (QApplication::activePopupWidget()) return;
        QWidget* focus = QApplication::focusWidget();
        // Another widget already has the keyboard, for instance in a dialog that the chosen
        // command opened, and it is not taken away.
        if (focus && focus != bar_) return;
        // before_ is a QPointer, which turns null when its widget is deleted while the menu is
        // open.
        if (!before_ || !before_->isVisible()) return;
        // Focus in a window that is not active would bring no keys, so the widget's window is
        // activated first.
        if (QWidget* top = before_->window(); top != QApplication::activeWindow()) QApplication::setActiveWindow(top);
        before_->setFocus(Qt::PopupFocusReason);
        // The closed menu's window may still be activated after it hid, taking the focus
        // with it to no widget: once more then.
        if (again) QTimer::singleShot(0, this, [this] { Return(false); });
    }
    QMenuBar* bar_;
    QPointer<QWidget> before_;
};

}  // namespace

void FrameWindow::SetMenu(Menu* menu) {
    // The frame keeps this pointer, and the handlers below keep pointers to the popups inside the
    // menu. The Menu must therefore live until another SetMenu replaces it. Null removes the
    // native menus.
    menu_ = menu;
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    QMenuBar* bar = fp->main->menuBar();
    bar->clear();
    // Clearing the bar removes the entries but does not delete the menus, which are children of
    // the bar. They are deleted later from the event loop, so a command chosen in one of them may
    // itself call SetMenu.
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
    if (!menu) return;
    MenuFocusReturn& focusReturn = MenuFocusReturn::Of(bar);
    // Chosen once and captured by reference in the handlers below. If the application takes this
    // frame as its main window only afterwards, SetMenu has to be called again for the menu to use
    // the application's chain.
    CommandTarget& chain = ChainOf(*this);
    // With the application as the chain the command is posted; with the frame as the chain it is
    // executed on the spot.
    auto chosen = [&chain](int id) {
        if (Application* app = Application::Instance(); app && &chain == app) app->PostCommand(id);
        else chain.ExecuteCommand(id);
    };
    auto hover = [this](int id) { OnMenuSelect(id); };
    auto before = [this](Menu& popup, int position) { OnInitMenuPopup(popup, position); };
    for (int i = 0; i < menu->Count(); ++i) {
        Menu::Item& item = menu->At(i);
        // A separator adds nothing to the bar but still counts in i, so the position given to
        // OnInitMenuPopup is the index in the Menu and not the place on the bar.
        if (item.flags & kMenuSeparator) continue;
        if (item.popup) {
            QMenu* native = bar->addMenu(ToQString(item.text));
            Menu* model = item.popup.get();
            // Runs at each opening, and the order matters: OnInitMenuPopup may change the model,
            // the update then sets the state of the items it left there, and the native menu is
            // filled from the result.
            QObject::connect(native, &QMenu::aboutToShow, native, [=, &chain] {
                before(*model, i);
                UpdateMenuModel(chain, *model);
                FillNativeMenu(*native, *model, chain, chosen, hover, before);
            });
            QObject::connect(native, &QMenu::aboutToHide, native, [this] { OnMenuSelect(0); });
            focusReturn.Watch(native);
            // Filled once now, without an update, so the native menu has its items before it is
            // first opened.
            FillNativeMenu(*native, *model, chain, chosen, hover, before);
        } else {
            QAction* action = bar->addAction(ToQString(item.text));
            int id = item.id;
            QObject::connect(action, &QAction::triggered, bar, [chosen, id] { chosen(id); });
        }
    }
}

void FrameWindow::UpdateMenuItems(Menu& popup) { UpdateMenuModel(ChainOf(*this), popup); }

// Commands pass from the frame to the child that is active; null when there is none.
CommandTarget* FrameWindow::CommandDelegate() { return ActiveChild(); }

MdiChildFrame* FrameWindow::ActiveChild() const {
    auto* fp = AsFrame(Peer());
    // Asks the area and not fp->active, because currentSubWindow still names a child while another
    // application's window is active.
    return fp ? ChildOf(fp->mdi->currentSubWindow()) : nullptr;
}

std::vector<MdiChildFrame*> FrameWindow::Children() const {
    std::vector<MdiChildFrame*> out;
    auto* fp = AsFrame(Peer());
    if (!fp) return out;
    // Qt lists the lowest window first, so the walk from the back returns the children topmost
    // first. Cascade and Tile build on that order.
    QList<QMdiSubWindow*> list = fp->mdi->subWindowList(QMdiArea::StackingOrder);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (MdiChildFrame* child = ChildOf(*it)) out.push_back(child);
    return out;
}

// Gives the children that are not minimised two thirds of the area each way and shifts each by one
// step. With a title bar of 24 the step is 28, so three windows start at 0, 28 and 56.
void FrameWindow::Cascade() {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    std::vector<MdiChildFrame*> shown;
    for (MdiChildFrame* child : Children())
        if (child->State() != ShowState::Minimized) shown.push_back(child);
    // Bottom of the stack first, each one a title bar further down and right.
    std::reverse(shown.begin(), shown.end());
    QRect area = fp->mdi->viewport()->rect();
    int step = fp->main->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
    for (size_t i = 0; i < shown.size(); ++i) {
        // Made normal before the geometry is set, so that the rectangle does not go to a maximised
        // window.
        shown[i]->ShowAs(ShowState::Normal);
        int offset = static_cast<int>(i) * step;
        AsChild(shown[i]->Peer())->sub->setGeometry(QRect(QPoint(offset, offset), size));
        // Raising them from the bottom up keeps their stacking order: the child that was on top is
        // raised last.
        AsChild(shown[i]->Peer())->sub->raise();
    }
}

// Divides the area evenly among the children that are not minimised, in stacking order, so the
// topmost one gets the first strip.
void FrameWindow::Tile(bool horizontal) {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    std::vector<MdiChildFrame*> shown;
    for (MdiChildFrame* child : Children())
        if (child->State() != ShowState::Minimized) shown.push_back(child);
    if (shown.empty()) return;
    QRect area = fp->mdi->viewport()->rect();
    int n = static_cast<int>(shown.size());
    for (int i = 0; i < n; ++i) {
        MdiChildFrame* child = shown[i];
        child->ShowAs(ShowState::Normal);
        // Horizontal tiling stacks wide windows; vertical tiling puts them side by side.
        QRect r = horizontal ? QRect(0, area.height() * i / n, area.width(), area.height() / n)
                             : QRect(area.width() * i / n, 0, area.width() / n, area.height());
        AsChild(child->Peer())->sub->setGeometry(r);
    }
}

Rect FrameWindow::MdiClientRect() const {
    auto* fp = AsFrame(Peer());
    return fp ? FromQRect(fp->mdi->viewport()->rect()) : Rect{};
}

void FrameWindow::SetEmptyClientText(const std::string& text) {
    if (auto* fp = AsFrame(Peer())) fp->mdi->SetEmptyText(QString::fromStdString(text));
}

Point FrameWindow::MdiClientOrigin() const {
    auto* fp = AsFrame(Peer());
    if (!fp) return {};
    // Before the frame is first shown its bars are not laid out yet.
    if (QLayout* layout = fp->main->layout()) layout->activate();
    const QPoint p = fp->mdi->mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

namespace automation {

// Opens a menu as a user would, with a press and a release sent straight to the menu bar. The
// title must match the whole text, any ampersand for the access key included. True means that a
// popup is open afterwards.
bool ClickMenuTitle(FrameWindow& frame, const std::string& title) {
    auto* fp = AsFrame(frame.Peer());
    if (!fp) return false;
    QMenuBar* bar = fp->main->menuBar();
    for (QAction* action : bar->actions()) {
        if (action->text() != ToQString(title)) continue;
        const QPoint at = bar->actionGeometry(action).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &release);
        return QApplication::activePopupWidget() != nullptr;
    }
    return false;
}

// Triggers the system menu's own item, so the change does not pass through ShowByProgram and the
// owner gets its OnMaximizeRequest. The ampersand is removed because Qt puts the access key inside
// the word.
void ChooseMaximize(MdiChildFrame& child) {
    auto* cp = AsChild(child.Peer());
    if (!cp || !cp->sub->systemMenu()) return;
    for (QAction* action : cp->sub->systemMenu()->actions())
        if (QString(action->text()).remove('&') == "Maximize") return action->trigger();
}

void HoverStatusBar(FrameWindow& frame) {
    auto* fp = AsFrame(frame.Peer());
    if (!fp) return;
    QStatusBar* bar = fp->main->statusBar();
    // Sent directly to the bar, where the StatusHover filter meets it; the real pointer does not
    // move.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(bar->mapToGlobal(QPoint(1, 1))));
    QCoreApplication::sendEvent(bar, &enter);
}

}  // namespace automation

namespace {

// A pane's text keeps this distance from its left and right borders.
constexpr int kPaneInset = 2;

// Adds the border and the inset on both sides. With a border of 1, a text width of 50 gives an
// outer width of 2 * (1 + 2) + 50 = 56.
int PaneOuterWidth(const QLabel& label, int textWidth) { return textWidth + 2 * (label.frameWidth() + kPaneInset); }

}  // namespace

// Replaces all panes. A positive width is room for text in pixels, a negative one makes the pane
// take up spare space, and 0 makes a hidden pane. Texts, pictures and progress of the old panes
// are lost.
void FrameWindow::SetStatusPanes(const std::vector<int>& widths) {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    QStatusBar* bar = fp->main->statusBar();
    for (QLabel* label : fp->panes) {
        bar->removeWidget(label);
        // Deleting the label also deletes the progress bar made as its child, which is why the
        // pointers in progress have to be dropped as well.
        delete label;
    }
    fp->panes.clear();
    fp->progress.clear();  // the bars went with their panes
    for (int width : widths) {
        auto* label = new QLabel(bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(kPaneInset);
        if (width >= 0) label->setFixedWidth(PaneOuterWidth(*label, width));
        bar->addWidget(label, width < 0 ? 1 : 0);
        // A pane of width 0 is absent: it keeps its place in the numbering only.
        if (width == 0) label->hide();
        fp->panes.push_back(label);
    }
}

int FrameWindow::StatusTextWidth(const std::string& text) const {
    auto* fp = AsFrame(Peer());
    return fp ? QFontMetrics(fp->main->statusBar()->font()).horizontalAdvance(ToQString(text)) : 0;
}

// Gives back the text width in the terms of SetStatusPanes: 0 for an absent pane, -1 for a
// stretching one. An unknown pane number also gives 0.
int FrameWindow::PaneWidth(int pane) const {
    auto* fp = AsFrame(Peer());
    if (!fp || pane < 0 || pane >= static_cast<int>(fp->panes.size())) return 0;
    QLabel* label = fp->panes[pane];
    if (label->isHidden()) return 0;
    // A pane made with a negative width was given no fixed width, so its maximum is still Qt's
    // default.
    if (label->maximumWidth() == QWIDGETSIZE_MAX) return -1;  // the stretching pane
    // Reads the fixed width that was set and not the laid-out one, so it is right even before the
    // frame is shown. An outer width of 56 with a border of 1 gives 56 - 6 = 50.
    return label->maximumWidth() - PaneOuterWidth(*label, 0);
}

void FrameWindow::SetPaneWidth(int pane, int width) {
    auto* fp = AsFrame(Peer());
    // Widths of 0 or less are ignored here: only SetStatusPanes can make a pane absent or
    // stretching.
    if (!fp || pane < 0 || pane >= static_cast<int>(fp->panes.size()) || width <= 0) return;
    QLabel* label = fp->panes[pane];
    if (label->isHidden()) return;
    label->setFixedWidth(PaneOuterWidth(*label, width));
    // A progress bar inside follows its pane.
    if (pane < static_cast<int>(fp->progress.size()) && fp->progress[pane]) fp->progress[pane]->setGeometry(label->contentsRect());
}

void FrameWindow::SetPaneText(int pane, const std::string& text) {
    auto* fp = AsFrame(Peer());
    if (fp && pane >= 0 && pane < static_cast<int>(fp->panes.size())) {
        fp->panes[pane]->setText(ToQString(text));
        backend::NotePaneText(text);
    }
}

std::string FrameWindow::PaneText(int pane) const {
    auto* fp = AsFrame(Peer());
    if (fp && pane >= 0 && pane < static_cast<int>(fp->panes.size())) return FromQString(fp->panes[pane]->text());
    return {};
}

void FrameWindow::ShowStatusBar(bool shown) {
    if (auto* fp = AsFrame(Peer())) fp->main->statusBar()->setVisible(shown);
}

void FrameWindow::SetStatusFont(const Font& font) {
    if (auto* fp = AsFrame(Peer())) fp->main->statusBar()->setFont(ToQFont(font));
}

int FrameWindow::StatusTextHeight() const {
    auto* fp = AsFrame(Peer());
    return fp ? QFontMetrics(fp->main->statusBar()->font()).height() : 0;
}

// Shows a bar over the pane's whole content. A negative percent hides it but keeps it for the next
// use, and values above 100 count as 100.
void FrameWindow::SetPaneProgress(int pane, int percent) {
    auto* fp = AsFrame(Peer());
    if (!fp || pane < 0 || pane >= static_cast<int>(fp->panes.size())) return;
    // SetStatusPanes empties this list, so it is brought to the number of panes before use.
    // Entries already there are kept.
    fp->progress.resize(fp->panes.size(), nullptr);
    // A reference to the entry, so the bar created below is stored in the list at once.
    QProgressBar*& bar = fp->progress[pane];
    QLabel* label = fp->panes[pane];
    if (percent < 0) {
        if (bar) bar->hide();
        return;
    }
    if (!bar) {
        // The label owns the bar, so it goes when SetStatusPanes deletes the pane.
        bar = new QProgressBar(label);
        bar->setRange(0, 100);
        bar->setTextVisible(false);
    }
    bar->setGeometry(label->contentsRect());
    bar->setValue(std::min(percent, 100));
    bar->show();
}

void FrameWindow::SetPaneImage(int pane, const Image& image) {
    auto* fp = AsFrame(Peer());
    // A QLabel holds either a text or a picture: this replaces the pane's text, and a later
    // SetPaneText replaces the picture.
    if (fp && pane >= 0 && pane < static_cast<int>(fp->panes.size()))
        fp->panes[pane]->setPixmap(QPixmap::fromImage(image.Data().image));
}

namespace {

Qt::ToolBarArea AreaOf(DockSide side) {
    switch (side) {
    case DockSide::Bottom: return Qt::BottomToolBarArea;
    case DockSide::Left: return Qt::LeftToolBarArea;
    case DockSide::Right: return Qt::RightToolBarArea;
    case DockSide::Top: break;
    }
    return Qt::TopToolBarArea;
}

// A list bar shows its list box while it floats or stands upright, else its combo box.
void ShowListOrCombo(Bar& bar) {
    // Plain tool bars have no list and are left alone, so this may be called for either kind of
    // bar.
    if (!bar.list) return;
    const bool listMode = bar.native->isFloating() || bar.native->orientation() == Qt::Vertical;
    bar.listAction->setVisible(listMode);
    bar.comboAction->setVisible(!listMode);
}

Bar* FindBar(const FrameWindow& frame, int id) {
    auto* fp = AsFrame(frame.Peer());
    if (!fp) return nullptr;
    auto it = fp->bars.find(id);
    // Bars are map entries, so the pointer stays good while other bars are added. Handlers still
    // look the bar up by id at each call instead of keeping the pointer.
    return it == fp->bars.end() ? nullptr : &it->second;
}

// A new, empty bar of the frame in the order bars were added; null when the id is taken.
Bar* NewBar(FramePeer* fp, int id, const std::string& title) {
    if (!fp || fp->bars.count(id)) return nullptr;
    // No bar is taken out of the map, so its size before the insertion is a fresh number that
    // grows with each bar.
    const int order = static_cast<int>(fp->bars.size());
    Bar& bar = fp->bars[id];
    bar.order = order;
    bar.native = new QToolBar(ToQString(title), fp->main);
    bar.native->setObjectName(QStringLiteral("bar%1").arg(id));  // the key of the saved layout
    return &bar;
}

}  // namespace

bool FrameWindow::AddToolBar(int id, const std::string& title, const Image& strip, Size buttonSize,
                             const std::vector<ToolButton>& buttons, DockSide side) {
    auto* fp = AsFrame(Peer());
    // A missing frame and an id in use both give null here, so the frame needs no test of its own.
    Bar* made = NewBar(fp, id, title);
    if (!made) return false;
    Bar& bar = *made;
    bar.native->setIconSize(QSize(buttonSize.cx, buttonSize.cy));
    // The strip and the button size must be in place before SetToolBarButtons, which cuts the
    // icons out of them.
    bar.strip = strip.Data().image;
    bar.buttonSize = QSize(buttonSize.cx, buttonSize.cy);
    fp->main->addToolBar(AreaOf(side), bar.native);
    bar.native->installEventFilter(new ToolBarLeave(fp->owner, bar.native));
    bar.native->show();  // a bar added to a frame already on screen stays hidden otherwise
    SetToolBarButtons(id, buttons);
    return true;
}

void FrameWindow::SetToolBarButtons(int id, const std::vector<ToolButton>& buttons) {
    Bar* bar = FindBar(*this, id);
    if (!bar) return;
    // The actions come off the bar before the menus they point to are destroyed by the clearing of
    // menus below.
    bar->native->clear();
    bar->actions.clear();
    bar->menus.clear();
    bar->buttons = buttons;
    for (const ToolButton& b : buttons) {
        if (b.command == 0) {
            bar->native->addSeparator();
            continue;
        }
        // Picture 3 with buttons 16 wide is cut from x = 48. The height is that of the button,
        // taken from the top of the strip.
        QImage picture = bar->strip.copy(QRect(QPoint(b.image * bar->buttonSize.width(), 0), bar->buttonSize));
        QAction* action = bar->native->addAction(QIcon(QPixmap::fromImage(picture)), ToQString(b.tip));
        action->setToolTip(ToQString(b.tip));
        // A click flips the check mark by itself. UpdateToolBars then sets it to what the command
        // chain reports.
        action->setCheckable(b.style & kToolCheck);
        int command = b.command;
        // Holds the id and the command, not the Bar or the action, and PressToolButton looks both
        // up again.
        QObject::connect(action, &QAction::triggered, bar->native, [this, id, command] { PressToolButton(id, command); });
        // Ends when the pointer leaves the bar, where ToolBarLeave sends OnMenuSelect(0).
        QObject::connect(action, &QAction::hovered, bar->native, [this, command] { OnMenuSelect(command); });
        if (b.style & kToolDropDown) {
            auto menu = std::make_unique<QMenu>();
            QMenu* native = menu.get();
            // The menu is built anew at each opening from what ToolDropDownMenu returns at that
            // time. Without a model it stays empty. The chain is also looked up here, not when the
            // button is made.
            QObject::connect(native, &QMenu::aboutToShow, native, [this, id, command, native] {
                native->clear();
                if (Menu* model = ToolDropDownMenu(id, command)) {
                    CommandTarget& chain = ChainOf(*this);
                    UpdateMenuModel(chain, *model);
                    FillNativeMenu(*native, *model, chain, [&chain](int chosen) { chain.ExecuteCommand(chosen); }, nullptr);
                }
            });
            action->setMenu(native);
            if (auto* button = qobject_cast<QToolButton*>(bar->native->widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
            bar->menus.push_back(std::move(menu));
        }
        bar->actions[command] = action;
    }
}

void FrameWindow::SetToolBarStrip(int id, const Image& strip) {
    Bar* bar = FindBar(*this, id);
    if (!bar) return;
    bar->strip = strip.Data().image;
    // A copy, because SetToolBarButtons writes bar->buttons while its argument is still in use.
    std::vector<ToolButton> buttons = bar->buttons;
    SetToolBarButtons(id, buttons);
}

Image FrameWindow::ToolBarStrip(int id) const {
    Image out;
    if (const Bar* bar = FindBar(*this, id)) out.Data().image = bar->strip;
    return out;
}

void FrameWindow::ShowToolBar(int id, bool shown) {
    if (Bar* bar = FindBar(*this, id)) bar->native->setVisible(shown);
}

void FrameWindow::SetToolBarTitle(int id, const std::string& title) {
    if (Bar* bar = FindBar(*this, id)) bar->native->setWindowTitle(ToQString(title));
}

Rect FrameWindow::ToolBarScreenRect(int id) const {
    Bar* bar = FindBar(*this, id);
    // isHidden tells about the bar's own setting; a bar whose frame is not shown yet still gives a
    // rectangle.
    if (!bar || bar->native->isHidden()) return {};
    QToolBar* native = bar->native;
    // A bar in a window of its own includes its caption. A docked one has no frame, so its corner
    // is mapped to the screen.
    return FromQRect(native->isWindow() ? native->frameGeometry()
                                        : QRect(native->mapToGlobal(QPoint(0, 0)), native->size()));
}

Size FrameWindow::ToolBarSize(int id) const {
    Bar* bar = FindBar(*this, id);
    if (!bar) return {};
    // The size the bar asks for, which may differ from what the layout has given it.
    const QSize size = bar->native->sizeHint();
    return {size.width(), size.height()};
}

bool FrameWindow::IsToolBarVisible(int id) const {
    Bar* bar = FindBar(*this, id);
    // Tests the bar's own flag and not isVisible, so a bar of a hidden or minimised frame still
    // counts as shown.
    return bar && !bar->native->isHidden();
}

void FrameWindow::DockToolBar(int id, DockSide side) {
    Bar* bar = FindBar(*this, id);
    if (!bar) return;
    if (bar->native->isFloating()) {
        // Turns the floating window back into a plain child of the frame. Changing the flags or
        // the parent hides a widget, so it must be shown again.
        bar->native->setWindowFlags(Qt::Widget);
        bar->native->setParent(AsFrame(Peer())->main);
        bar->native->show();
    }
    AsFrame(Peer())->main->addToolBar(AreaOf(side), bar->native);
    ShowListOrCombo(*bar);
}

DockSide FrameWindow::ToolBarSide(int id) const {
    Bar* bar = FindBar(*this, id);
    if (!bar) return DockSide::Top;
    // A bar in no area of the frame, such as one that SetBarPlacements made floating, reports Top.
    switch (AsFrame(Peer())->main->toolBarArea(bar->native)) {
    case Qt::BottomToolBarArea: return DockSide::Bottom;
    case Qt::LeftToolBarArea: return DockSide::Left;
    case Qt::RightToolBarArea: return DockSide::Right;
    default: return DockSide::Top;
    }
}

std::vector<unsigned char> FrameWindow::SaveBarState() const {
    auto* fp = AsFrame(Peer());
    if (!fp) return {};
    // Qt stores the bars under their object names, so a saved layout fits a later frame only if
    // the bars have the same ids.
    QByteArray state = fp->main->saveState();
    return std::vector<unsigned char>(state.begin(), state.end());
}

bool FrameWindow::RestoreBarState(const std::vector<unsigned char>& state) {
    auto* fp = AsFrame(Peer());
    if (!fp) return false;
    // The bars must have been added before, because Qt places only those whose names it finds.
    // False means that Qt refused the data.
    return fp->main->restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), static_cast<qsizetype>(state.size())));
}

std::vector<BarPlacement> FrameWindow::GetBarPlacements() const {
    std::vector<BarPlacement> out;
    auto* fp = AsFrame(Peer());
    if (!fp) return out;
    std::vector<std::pair<int, int>> order;
    // The map runs by id, so the pairs are sorted by creation number to return the bars in the
    // order they were added.
    for (const auto& [id, bar] : fp->bars) order.emplace_back(bar.order, id);
    std::sort(order.begin(), order.end());
    for (auto [position, id] : order) {
        QToolBar* native = fp->bars.at(id).native;
        BarPlacement p;
        p.id = id;
        p.visible = !native->isHidden();
        p.floating = native->isFloating();
        p.side = ToolBarSide(id);
        QRect r = native->geometry();
        // A floating bar is given by the screen position of its inner area, without the caption,
        // which is what setGeometry in SetBarPlacements takes back. A docked bar's rectangle is
        // relative to the frame.
        if (p.floating) r.moveTopLeft(native->mapToGlobal(QPoint(0, 0)));
        p.rect = FromQRect(r);
        out.push_back(p);
    }
    return out;
}

void FrameWindow::SetBarPlacements(const std::vector<BarPlacement>& bars) {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    // Docked bars side by side: rows by their distance from the frame's edge, each row
    // in order along the edge.
    std::vector<const BarPlacement*> docked;
    // Placements for ids the frame does not have are skipped, so a list saved with other bars can
    // be used.
    for (const BarPlacement& p : bars)
        if (fp->bars.count(p.id) && !p.floating) docked.push_back(&p);
    auto across = [](const BarPlacement& p) {
        return p.side == DockSide::Top || p.side == DockSide::Bottom ? p.rect.top : p.rect.left;
    };
    auto along = [](const BarPlacement& p) {
        return p.side == DockSide::Top || p.side == DockSide::Bottom ? p.rect.left : p.rect.top;
    };
    // Groups the bars by side, then row, then place in the row. Bars are appended to their area
    // one after another, so this order alone decides the layout.
    std::stable_sort(docked.begin(), docked.end(), [&](const BarPlacement* a, const BarPlacement* b) {
        if (a->side != b->side) return a->side < b->side;
        if (across(*a) != across(*b)) return across(*a) < across(*b);
        return along(*a) < along(*b);
    });
    const BarPlacement* previous = nullptr;
    for (const BarPlacement* p : docked) {
        QToolBar* native = fp->bars.at(p->id).native;
        if (native->isFloating()) {
            native->setWindowFlags(Qt::Widget);
            native->setParent(fp->main);
        }
        fp->main->removeToolBar(native);
        // A new row starts where the distance changes within one side. For top bars at heights 0,
        // 0 and 30 a break goes before the third only.
        if (previous && previous->side == p->side && across(*previous) != across(*p))
            fp->main->addToolBarBreak(AreaOf(p->side));
        fp->main->addToolBar(AreaOf(p->side), native);
        ShowListOrCombo(fp->bars.at(p->id));
        // removeToolBar has hidden the bar, so the visibility is set again after it is added.
        native->setVisible(p->visible);
        previous = p;
    }
    for (const BarPlacement& p : bars) {
        if (!fp->bars.count(p.id) || !p.floating) continue;
        QToolBar* native = fp->bars.at(p.id).native;
        // Floating bars come after the docked ones. Each is taken out of the frame's layout first,
        // so that it no longer holds a place there when it becomes a window.
        fp->main->removeToolBar(native);
        // A caption of its own, by which the user moves the bar.
        native->setParent(fp->main, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        native->setGeometry(ToQRect(p.rect));
        ShowListOrCombo(fp->bars.at(p.id));
        // setParent hides the widget, so this has to follow it.
        native->setVisible(p.visible);
    }
}

// Makes both a list box and a drop-down list with the same rows and keeps their selections equal.
// ShowListOrCombo picks the one to show whenever the bar floats, docks or turns.
bool FrameWindow::AddListBar(int id, const std::string& title, DockSide side) {
    auto* fp = AsFrame(Peer());
    Bar* made = NewBar(fp, id, title);
    if (!made) return false;
    Bar& bar = *made;
    bar.list = new QListWidget;
    bar.list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Focus by tab or window activation would make the first row current, which counts
    // as the user's choice: the list takes the focus only when clicked.
    bar.list->setFocusPolicy(Qt::ClickFocus);
    bar.combo = new QComboBox;
    bar.listAction = bar.native->addWidget(bar.list);
    bar.comboAction = bar.native->addWidget(bar.combo);
    QToolBar* native = bar.native;
    QObject::connect(bar.list, &QListWidget::currentRowChanged, native, [this, id](int row) {
        if (Bar* b = FindBar(*this, id)) {
            // Blocked so that bringing the other widget into step sends no second signal. The
            // handler for the drop-down list does the same in the other direction.
            QSignalBlocker block(b->combo);
            b->combo->setCurrentIndex(row);
        }
        // Row -1 means that nothing is selected; it is passed on to the drop-down list but is not
        // reported as a choice.
        if (row >= 0) OnListBarSelect(id, row);
    });
    // activated comes only from the user's choice, even of the row already current, while a change
    // made by the program does not send it.
    QObject::connect(bar.combo, &QComboBox::activated, native, [this, id](int row) {
        if (Bar* b = FindBar(*this, id)) {
            QSignalBlocker block(b->list);
            b->list->setCurrentRow(row);
        }
        OnListBarSelect(id, row);
    });
    auto relayout = [this, id] {
        if (Bar* b = FindBar(*this, id)) ShowListOrCombo(*b);
    };
    QObject::connect(native, &QToolBar::orientationChanged, native, relayout);
    QObject::connect(native, &QToolBar::topLevelChanged, native, relayout);
    auto* hover = new ListBarHover(fp->owner, id, native, bar.list, bar.combo);
    // The list's viewport is watched, not the list, since that is the widget that gets the mouse
    // events over the items. With tracking on, moves arrive without a button held down.
    for (QWidget* watched : {static_cast<QWidget*>(native), bar.list->viewport(), static_cast<QWidget*>(bar.combo)}) {
        watched->setMouseTracking(true);
        watched->installEventFilter(hover);
    }
    fp->main->addToolBar(AreaOf(side), native);
    ShowListOrCombo(bar);
    native->show();
    return true;
}

namespace automation {

// Takes the codes that ListBarHover reports: a row from 0 up, -1 for the drop-down list, and
// another negative number for the bar itself.
void HoverListBar(FrameWindow& frame, int id, int item) {
    Bar* bar = FindBar(frame, id);
    if (!bar || !bar->list) return;
    QWidget* target = bar->native;
    QPoint at(1, 1);
    if (item >= 0) {
        target = bar->list->viewport();
        at = bar->list->visualItemRect(bar->list->item(item)).center();
    } else if (item == -1) {
        target = bar->combo;
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

}  // namespace automation

// Fills both lists and fits the list box to its contents, with maxHeight as the guide for how many
// rows it shows. The old selection is lost.
void FrameWindow::SetListBarItems(int id, const std::vector<std::string>& items, int maxHeight) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return;
    // Clearing and filling change the current row, and without the blockers that would reach
    // OnListBarSelect as a choice by the user.
    QSignalBlocker a(bar->list), b(bar->combo);
    bar->list->clear();
    bar->combo->clear();
    int widest = 0;
    const QFontMetrics metrics(bar->list->font());
    for (const std::string& item : items) {
        bar->list->addItem(ToQString(item));
        bar->combo->addItem(ToQString(item));
        widest = std::max(widest, metrics.horizontalAdvance(ToQString(item)));
    }
    // An empty list has no row to measure, so the font height stands in. The lower limit of 1
    // keeps the division below from dividing by zero.
    const int itemHeight = std::max(1, bar->list->sizeHintForRow(0) > 0 ? bar->list->sizeHintForRow(0) : metrics.height());
    // With maxHeight 200 and rows 16 high, 12 rows fit. For 20 items the box shows 12, with a
    // scroll bar, and is 16 * 12 + 8 = 200 high; for 5 items it is 16 * 5 + 6 = 86 high.
    const int rows = std::max(1, maxHeight / itemHeight);
    const int shown = std::max(1, std::min(rows, static_cast<int>(items.size())));
    const bool scrolls = static_cast<int>(items.size()) > rows;
    const int scrollWidth = bar->list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    bar->list->setFixedSize(widest + 12 + (scrolls ? scrollWidth + 4 : 0), itemHeight * shown + (scrolls ? 8 : 6));
    bar->combo->setMinimumWidth(widest + scrollWidth + 8);
    bar->combo->setMaxVisibleItems(std::max(1, rows));
}

void FrameWindow::SetListBarSelection(int id, int index) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return;
    // With signals blocked, a selection by the program does not come back as OnListBarSelect. An
    // index of -1 clears both lists.
    QSignalBlocker a(bar->list), b(bar->combo);
    bar->list->setCurrentRow(index);
    bar->combo->setCurrentIndex(index);
}

int FrameWindow::ListBarSelection(int id) const {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return -1;
    // Asks the widget that is on show. The action's visible flag follows ShowListOrCombo, even
    // while the frame itself is hidden.
    return bar->listAction->isVisible() ? bar->list->currentRow() : bar->combo->currentIndex();
}

bool FrameWindow::IsListBarInListMode(int id) const {
    Bar* bar = FindBar(*this, id);
    return bar && bar->list && bar->listAction->isVisible();
}

void FrameWindow::EnableListBar(int id, bool enabled) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return;
    bar->list->setEnabled(enabled);
    bar->combo->setEnabled(enabled);
}

void FrameWindow::SetListBarTip(int id, const std::string& tip) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return;
    bar->list->setToolTip(ToQString(tip));
    bar->combo->setToolTip(ToQString(tip));
}

void FrameWindow::SetListBarFont(int id, const Font& font) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->list) return;
    QFont qfont = ToQFont(font);
    qfont.setStyleStrategy(QFont::PreferDefault);  // names read better smoothed
    bar->list->setFont(qfont);
    bar->combo->setFont(qfont);
}

int FrameWindow::ListBarFontHeight(int id) const {
    Bar* bar = FindBar(*this, id);
    return bar && bar->list ? bar->list->font().pixelSize() : 0;
}

bool FrameWindow::IsToolBarFloating(int id) const {
    Bar* bar = FindBar(*this, id);
    return bar && bar->native->isFloating();
}

// Asks the command chain for the state of each button. A command nobody handles is disabled and
// unchecked. Setting the check mark does not send triggered, so no command runs from here.
void FrameWindow::UpdateToolBars() {
    auto* fp = AsFrame(Peer());
    if (!fp) return;
    CommandTarget& chain = ChainOf(*this);
    for (auto& [id, bar] : fp->bars) {
        for (auto& [command, action] : bar.actions) {
            CommandUI ui(command);
            bool handled = chain.RouteUpdate(ui);
            action->setEnabled(handled && ui.Enabled());
            if (action->isCheckable()) action->setChecked(handled && ui.Checked());
        }
    }
}

ToolButtonState FrameWindow::GetToolButtonState(int id, int command) const {
    Bar* bar = FindBar(*this, id);
    // An unknown bar or command gives a default state; the leading true in the result below marks
    // a button that exists.
    if (!bar || !bar->actions.count(command)) return {};
    QAction* action = bar->actions.at(command);
    return ToolButtonState{true, action->isEnabled(), action->isChecked()};
}

bool FrameWindow::PressToolButton(int id, int command) {
    Bar* bar = FindBar(*this, id);
    if (!bar || !bar->actions.count(command)) return false;
    // The chain is looked up at the moment of the press, so tool buttons follow a change of main
    // window without being rebuilt.
    return ChainOf(*this).ExecuteCommand(command);
}

Rect FrameWindow::ToolButtonRect(int id, int command) const {
    Bar* bar = FindBar(*this, id);
    auto* fp = AsFrame(Peer());
    // isVisible, unlike the isHidden tests above, needs the whole frame to be on screen, because
    // only then does the button have a place to report.
    if (!bar || !fp || !bar->actions.count(command) || !bar->native->isVisible()) return {};
    QWidget* button = bar->native->widgetForAction(bar->actions.at(command));
    // The rectangle is relative to the client widget if the peer has one, otherwise to the frame's
    // own widget.
    QWidget* base = fp->client ? fp->client : fp->widget.data();
    if (!button || !button->isVisible() || !base) return {};
    const QPoint topLeft = base->mapFromGlobal(button->mapToGlobal(QPoint(0, 0)));
    return FromQRect(QRect(topLeft, button->size()));
}

namespace automation {

void HoverToolButton(FrameWindow& frame, int id, int command) {
    Bar* bar = FindBar(frame, id);
    if (!bar) return;
    QWidget* button = bar->actions.count(command) ? bar->native->widgetForAction(bar->actions.at(command)) : nullptr;
    if (!button) {
        // With no such button the pointer counts as leaving the bar, and the ToolBarLeave filter
        // answers with OnMenuSelect(0).
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar->native, &leave);
        return;
    }
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(button->mapToGlobal(QPoint(1, 1))));
    // On this event the QToolButton sends its action's hovered signal, which leads to
    // OnMenuSelect(command).
    QCoreApplication::sendEvent(button, &enter);
}

}  // namespace automation

// ---- MdiChildFrame -------------------------------------------------------------------

namespace {

// Where a child made without a rectangle goes, as the system's MDI default does it:
// cascaded by one caption height per earlier child, as large as the cascade leaves room
// for, so that a new window is never a sliver in the corner.
QRect DefaultChildGeometry(const QSize& area, int earlier) {
    constexpr int kStep = 24;
    // The cascade takes up about a third of the height. In an area of 900 by 720 there are 10
    // steps, so offsets run from 0 to 240 and the 12th child starts at 0 again.
    const int steps = std::max(0, area.height() / (3 * kStep));
    const int offset = kStep * (earlier % (steps + 1));
    // In that area the size is 660 by 480, so a window at the last offset of 240 still ends at the
    // area's edge. In a small area the lower limits win and the window may reach beyond it.
    const int width = std::max(200, area.width() - steps * kStep);
    const int height = std::max(150, area.height() - steps * kStep);
    return QRect(offset, offset, width, height);
}

}  // namespace

MdiChildFrame::MdiChildFrame() = default;

// The frame must exist and this child must not. As with the frame, the widgets are built first,
// then the peer is attached and OnCreate is called; the window is shown only if OnCreate left it
// alive.
bool MdiChildFrame::CreateChild(FrameWindow& main, const std::string& title, const Rect& rect) {
    auto* fp = AsFrame(main.Peer());
    if (Peer() || !fp) return false;
    main_ = &main;
    auto* peer = new ChildPeer;
    peer->frame = fp;
    peer->sub = new SubWindow(*this);
    peer->client = new ClientWidget(*this, nullptr);
    peer->sub->setWidget(peer->client);
    // The peer decides how long the window lives, so Qt must not delete it on a close.
    peer->sub->setAttribute(Qt::WA_DeleteOnClose, false);
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    peer->sub->setWindowIcon(QIcon(blank));  // until the program sets its own
    // The system menu's toolkit keys (Ctrl+W closes) are not the program's: its keys
    // (Ctrl+F4 closes) come from its own tables.
    if (QMenu* system = peer->sub->systemMenu())
        for (QAction* action : system->actions()) action->setShortcuts({});
    // Counted before the new window is added, so the first child gets offset 0.
    const int earlier = static_cast<int>(fp->mdi->subWindowList().size());
    fp->mdi->addSubWindow(peer->sub);
    peer->widget = peer->sub;
    // Set after the window is in the area, as the rectangle is relative to the area.
    peer->sub->setGeometry(rect.IsEmpty() ? DefaultChildGeometry(fp->mdi->viewport()->size(), earlier) : ToQRect(rect));
    SetText(title);
    AttachPeer(peer, &main, 0);
    OnCreate();
    if (!Peer()) return false;
    peer->sub->show();
    return true;
}

void MdiChildFrame::SetView(Window* view) {
    view_ = view;
    RecalcLayout();
}

void MdiChildFrame::RecalcLayout() {
    if (!Peer()) return;
    const Rect area = ViewArea(ClientRect());
    // The view may be set before it is created; it then gets its place at the next RecalcLayout
    // after its creation.
    if (view_ && view_->IsCreated()) view_->Move(area);
}

void MdiChildFrame::Activate() {
    auto* cp = AsChild(Peer());
    if (!cp || !main_ || !main_->Peer()) return;
    AsFrame(main_->Peer())->mdi->setActiveSubWindow(cp->sub);
}

// Goes by the area's current child and not by the last OnActivate, so the two can differ while a
// change is being announced.
bool MdiChildFrame::IsActive() const { return main_ && main_->ActiveChild() == this; }

void MdiChildFrame::ShowAs(ShowState state) {
    auto* cp = AsChild(Peer());
    if (!cp) return;
    // Saved only on leaving the normal state. Going from maximised to minimised keeps the earlier
    // rectangle, since the present one is not the normal one.
    if (State() == ShowState::Normal && state != ShowState::Normal) cp->normalGeometry = cp->sub->geometry();
    switch (state) {
    case ShowState::Normal: cp->sub->ShowByProgram(&QWidget::showNormal); break;
    case ShowState::Minimized: cp->sub->ShowByProgram(&QWidget::showMinimized); break;
    case ShowState::Maximized: cp->sub->ShowByProgram(&QWidget::showMaximized); break;
    }
}

ShowState MdiChildFrame::State() const {
    auto* cp = AsChild(Peer());
    return cp ? WidgetShowState(cp->sub) : ShowState::Normal;
}

Placement MdiChildFrame::GetPlacement() const {
    Placement p;
    auto* cp = AsChild(Peer());
    if (!cp) return p;
    p.show = State();
    // In the normal state the live geometry is the answer, and the saved rectangle may be out of
    // date. In the other states only the saved one is of use.
    p.normal = FromQRect(p.show == ShowState::Normal ? cp->sub->geometry() : cp->normalGeometry);
    return p;
}

void MdiChildFrame::SetPlacement(const Placement& placement) {
    auto* cp = AsChild(Peer());
    if (!cp) return;
    // Made normal first, so the rectangle applies to that state and ShowAs below then saves it as
    // the normal geometry before it maximises or minimises.
    cp->sub->showNormal();
    if (!placement.normal.IsEmpty()) cp->sub->setGeometry(ToQRect(placement.normal));
    ShowAs(placement.show);
    Activate();
}

}  // namespace platform
