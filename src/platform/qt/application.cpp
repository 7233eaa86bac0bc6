// The application, its message loop, the pump, key pre-translation, the system
// services of the Qt backend and the scripted answers of automation.

#include "platform/application.h"

#include <QSessionManager>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/menu.h"
#include "platform/system_services.h"
#include "platform/window.h"
#include "platform/qt/native.h"

namespace platform {
namespace {

int modalDepth = 0;
bool idlePending = false;
// Qt's exit with no loop running leaves the thread's quit flag set, and every later
// loop (a modal dialog's) would return at once; so Quit outside Run only leaves the
// code for the next Run, which then ends at once as the program asked.
bool looping = false;
bool quitPending = false;
int quitCode = 0;

// PollKey state: while polling, the first key press is taken and later ones wait for
// the next pump.
bool polling = false;
int polledKey = 0;
std::vector<std::pair<QPointer<QObject>, QEvent*>> deferredKeys;
std::function<bool(const KeyEvent&)> keyWatch;
// The toolkit key of a press the program took at its shortcut override (0: none).
int overriddenKey = 0;

struct Answers {
    std::deque<std::function<int(Dialog&)>> modal;
    std::deque<int> messageBox;
    std::vector<std::string> messageTexts;
    std::deque<int> popup;
    std::vector<automation::PopupMenuItem> lastPopup;
    Point lastPopupPoint;
    std::deque<std::pair<std::vector<std::string>, int>> files;
    std::deque<std::function<void(automation::FileDialogUser&)>> fileUsers;
    std::deque<std::function<bool(PrintSettings&)>> print;
    std::deque<std::function<bool(Color&)>> color;
    std::deque<std::function<bool(Font&)>> font;
    bool recordPanes = false;
    std::vector<std::string> paneTexts;
    int beeps = 0;
};
Answers& TheAnswers() {
    static Answers answers;
    return answers;
}

template <class T>
bool TakeFront(std::deque<T>& queue, T& out) {
    if (queue.empty()) return false;
    out = std::move(queue.front());
    queue.pop_front();
    return true;
}

bool IsInputEvent(QEvent::Type t) {
    switch (t) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: case QEvent::MouseButtonDblClick: case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

// notify sees every event once, before it propagates: the place for pre-translation.
class NativeApp final : public QApplication {
public:
    NativeApp(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override {
        // An event may come while the program computes (a resize sent by showing a window,
        // a paint while a run polls the keyboard): what handling it raises is not the
        // computation's.
        KeepFloatingPointFlags keep;
        if (IsInputEvent(event->type())) idlePending = true;
        // A key press is offered to the toolkit's shortcuts first, as this event: the
        // program's keys are taken here, so that no toolkit shortcut (the MDI child's
        // Ctrl+W) runs in their place. The key press that follows an accepted override
        // was carried out already.
        if (event->type() == QEvent::ShortcutOverride && receiver->isWidgetType() && !polling) {
            overriddenKey = 0;
            auto* key = static_cast<QKeyEvent*>(event);
            KeyEvent ev{VirtualKeyFromQt(key->key(), key->modifiers()), ModifiersFromQt(key->modifiers()),
                        key->isAutoRepeat()};
            if (ev.key != 0 && ((keyWatch && keyWatch(ev)) || backend::PreTranslate(static_cast<QWidget*>(receiver), ev))) {
                overriddenKey = key->key();
                event->accept();
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (overriddenKey != 0 && key->key() == overriddenKey) {
                overriddenKey = 0;
                return true;
            }
            KeyEvent ev{VirtualKeyFromQt(key->key(), key->modifiers()), ModifiersFromQt(key->modifiers()),
                        key->isAutoRepeat()};
            if (polling) {
                if (polledKey == 0 && ev.key != 0) {
                    polledKey = ev.key;
                } else {
                    deferredKeys.emplace_back(receiver, event->clone());
                }
                return true;
            }
            if (ev.key != 0 && keyWatch && keyWatch(ev)) return true;
            if (ev.key != 0 && backend::PreTranslate(static_cast<QWidget*>(receiver), ev)) return true;
        }
        return QApplication::notify(receiver, event);
    }
};

class QtServices final : public SystemServices {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, int style) override {
        int answer = 0;
        if (backend::TakeMessageBoxAnswer(text, answer)) return answer;
        QMessageBox box;
        box.setWindowTitle(ToQString(caption));
        box.setText(ToQString(text));
        switch (style & 0xF0) {
        case 0x10: box.setIcon(QMessageBox::Critical); break;
        case 0x20: box.setIcon(QMessageBox::Question); break;
        case 0x30: box.setIcon(QMessageBox::Warning); break;
        case 0x40: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct B { QMessageBox::StandardButton qt; int id; };
        std::vector<B> buttons;
        switch (style & 0xF) {
        case 1: buttons = {{QMessageBox::Ok, 1}, {QMessageBox::Cancel, 2}}; break;
        case 2: buttons = {{QMessageBox::Abort, 3}, {QMessageBox::Retry, 4}, {QMessageBox::Ignore, 5}}; break;
        case 3: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}, {QMessageBox::Cancel, 2}}; break;
        case 4: buttons = {{QMessageBox::Yes, 6}, {QMessageBox::No, 7}}; break;
        case 5: buttons = {{QMessageBox::Retry, 4}, {QMessageBox::Cancel, 2}}; break;
        default: buttons = {{QMessageBox::Ok, 1}}; break;
        }
        QMessageBox::StandardButtons set;
        for (const B& b : buttons) set |= b.qt;
        box.setStandardButtons(set);
        // The default button is chosen by bits 8 and 9 of the style.
        int def = (style >> 8) & 0x3;
        if (def < static_cast<int>(buttons.size())) box.setDefaultButton(buttons[def].qt);
        backend::EnterModal();
        int pressed = box.exec();
        backend::LeaveModal();
        for (const B& b : buttons)
            if (b.qt == pressed) return b.id;
        return (style & 0xF) == 4 ? 7 : ((style & 0xF) == 0 ? 1 : 2);
    }

    void Beep(int) override {
        ++TheAnswers().beeps;
        QApplication::beep();
    }

    int PollKey() override {
        // Inside a paint nothing is dispatched; the key waits for the next poll.
        if (InsideToolkitPaint()) return 0;
        polling = true;
        polledKey = 0;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        polling = false;
        auto waiting = std::move(deferredKeys);
        deferredKeys.clear();
        for (auto& [receiver, event] : waiting) {
            if (receiver) QCoreApplication::postEvent(receiver, event);
            else delete event;
        }
        return polledKey;
    }
};

}  // namespace

struct ApplicationImpl {
    std::unique_ptr<NativeApp> native;
    QtServices services;
    int lockFd = -1;
    pid_t lockPid = 0;  // a forked child does not hold its parent's lock
    int wakeFd = -1;    // the local socket a second start hands its message to
    std::string wakePath;
    std::unique_ptr<QSocketNotifier> wake;
    // The threads that read the connections of second starts, and the connections open.
    std::mutex readersLock;
    std::vector<std::thread> readers;
    std::set<int> readerFds;
};

void Application::StartNative() {
    if (impl_) return;
    impl_ = new ApplicationImpl;
    impl_->native = std::make_unique<NativeApp>(argc_, argv_);
    QApplication::setQuitOnLastWindowClosed(false);  // the loop ends by Quit alone
    quitPending = false;
    InstallServices(&impl_->services);
    // Idle work runs when the loop is about to wait, after input was handled.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     impl_->native.get(), [this] {
                         if (!idlePending || modalDepth > 0) return;
                         idlePending = false;
                         for (int count = 0; OnIdle(count); ++count) {}
                     });
    // The desktop session is ending: the program may refuse (unsaved documents).
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, impl_->native.get(), [this](QSessionManager& manager) {
        if (manager.allowsInteraction() && !OnQueryEndSession()) manager.cancel();
    });
}

void Application::StopNative() {
    InstallServices(nullptr);
    impl_->wake.reset();
    // Connections still being read end now; their readers are waited for.
    {
        std::lock_guard<std::mutex> lock(impl_->readersLock);
        for (int fd : impl_->readerFds) shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& reader : impl_->readers) reader.join();
    if (impl_->wakeFd >= 0) {
        close(impl_->wakeFd);
        unlink(impl_->wakePath.c_str());
    }
    if (impl_->lockFd >= 0) close(impl_->lockFd);
    delete impl_;
    impl_ = nullptr;
}

int Application::Run() {
    if (quitPending) {
        quitPending = false;
        return quitCode;
    }
    idlePending = true;
    looping = true;
    int code = QApplication::exec();
    looping = false;
    return code;
}

void Application::Quit(int code) {
    if (looping) {
        QCoreApplication::exit(code);
        return;
    }
    quitPending = true;
    quitCode = code;
}

void Application::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

bool Application::PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    QTimer wake;  // bounds each wait, so the predicate and the time are checked again
    wake.setSingleShot(true);
    while (!done()) {
        qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0) return false;
        wake.start(static_cast<int>(std::min<qint64>(left, 20)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Application::SetKeyWatch(std::function<bool(const KeyEvent&)> watch) { keyWatch = std::move(watch); }

void Application::PostCommand(int id) {
    Post([this, id] { DispatchCommand(id); });
}

void Application::Post(std::function<void()> work) {
    // Idle work follows the posted work: the loop may wait once before the work runs,
    // and what it changes (a window closed, an analysis ended) must reach the tool bars.
    QTimer::singleShot(0, impl_->native.get(), [work = std::move(work)] {
        work();
        idlePending = true;
    });
}

int Application::ModalLoopDepth() { return modalDepth; }

namespace {

// Whether the process at the other end of the local socket `fd` runs as this user.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// The whole message of one connection of a second start (it writes and closes at once),
// read off the window thread so that a slow or silent client cannot hold the program:
// each read waits a second at most, and the whole message five.
std::string ReadHandOver(int fd) {
    timeval timeout{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    QElapsedTimer clock;
    clock.start();
    std::string message;
    char buffer[4096];
    for (ssize_t n; message.size() < (1u << 20) && clock.elapsed() < 5000 && (n = read(fd, buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    return message;
}

// A folder only this user may enter: owned by the user and closed to everyone else.
bool IsPrivateFolder(const std::string& folder) {
    struct stat st{};
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The folder of this user's lock and socket: the session's runtime folder, else a folder
// of the user's own in /tmp, so that no other user can take the lock or receive the files
// a second start hands over. A runtime folder that others may enter is passed over.
// Empty when no such folder can be had.
std::string PrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && IsPrivateFolder(runtime)) return runtime;
    const std::string folder = "/tmp/ob7-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return IsPrivateFolder(folder) ? folder : std::string();
}

sockaddr_un SocketAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    return address;
}

}  // namespace

bool Application::AcquireSingleInstance(const std::string& name, const std::string& message) {
    Application* app = Instance();
    if (!app || !app->impl_) return false;
    ApplicationImpl& d = *app->impl_;
    if (d.lockFd >= 0 && d.lockPid == getpid()) return true;
    // Without a private folder or a lock file the start goes on alone rather than not at all.
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) return true;
    std::string base = folder + "/" + name;
    int fd = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    const std::string socketPath = base + ".sock";
    const sockaddr_un address = SocketAddress(socketPath);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        // Hand the message to the running instance; it may have no socket yet, then
        // nobody hears.
        int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client >= 0 && connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Only this user's own program hears the folder and file names.
            if (!PeerIsThisUser(client)) {
                close(client);
                return true;
            }
            for (size_t sent = 0; sent < message.size();) {
                ssize_t n = send(client, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        }
        if (client >= 0) close(client);
        return false;
    }
    d.lockFd = fd;
    d.lockPid = getpid();
    unlink(socketPath.c_str());
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server >= 0 && bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        listen(server, 8) == 0) {
        d.wakeFd = server;
        d.wakePath = socketPath;
        d.wake = std::make_unique<QSocketNotifier>(d.wakeFd, QSocketNotifier::Read);
        QObject::connect(d.wake.get(), &QSocketNotifier::activated, d.native.get(), [] {
            ApplicationImpl& d = *Instance()->impl_;
            const int fd = accept4(d.wakeFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            if (!PeerIsThisUser(fd)) {
                close(fd);
                return;
            }
            std::lock_guard<std::mutex> lock(d.readersLock);
            d.readerFds.insert(fd);
            d.readers.emplace_back([&d, fd] {
                std::string message = ReadHandOver(fd);
                {
                    std::lock_guard<std::mutex> lock(d.readersLock);
                    d.readerFds.erase(fd);
                    close(fd);
                }
                QMetaObject::invokeMethod(d.native.get(), [message = std::move(message)] {
                    if (Application* app = Instance()) app->OnSecondInstanceMessage(message);
                    idlePending = true;  // the files it opened must reach the tool bars
                }, Qt::QueuedConnection);
            });
        });
    } else if (server >= 0) {
        close(server);
    }
    return true;
}

void Application::OnSecondInstanceMessage(const std::string&) { OnSecondInstance(); }

void Application::OnSecondInstance() {
    if (!main_ || !main_->Peer() || !main_->Peer()->widget) return;
    QWidget* w = main_->Peer()->widget;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
}

namespace backend {

bool PreTranslate(QWidget* target, const KeyEvent& event) {
    // A dialog of the toolkit's own keeps its keys: Ctrl+A or Delete in its name field
    // edits the name, not the drawing behind it.
    if (InToolkitWindow(target)) return false;
    Application* app = Application::Instance();
    return app && app->PreTranslateKey(WindowOfWidget(target), event);
}

void EnterModal() { ++modalDepth; }
void LeaveModal() { --modalDepth; }

bool TakeModalScript(std::function<int(Dialog&)>& script) { return TakeFront(TheAnswers().modal, script); }

bool TakeMessageBoxAnswer(const std::string& text, int& button) {
    if (!TakeFront(TheAnswers().messageBox, button)) return false;
    TheAnswers().messageTexts.push_back(text);
    return true;
}

bool TakePopupMenuAnswer(int& command) { return TakeFront(TheAnswers().popup, command); }
void NotePopupMenu(const Menu& menu, Point screen) {
    TheAnswers().lastPopupPoint = screen;
    std::vector<automation::PopupMenuItem>& items = TheAnswers().lastPopup;
    items.clear();
    for (int i = 0; i < menu.Count(); ++i) {
        const Menu::Item& item = menu.At(i);
        if (!(item.flags & kMenuSeparator))
            items.push_back({item.popup ? 0 : item.id, item.text, !(item.flags & kMenuGrayed)});
    }
}
bool TakeFileDialogAnswer(std::vector<std::string>& paths, int& filterIndex) {
    std::pair<std::vector<std::string>, int> answer;
    if (!TakeFront(TheAnswers().files, answer)) return false;
    paths = std::move(answer.first);
    filterIndex = answer.second;
    return true;
}
bool TakeFileDialogUser(std::function<void(automation::FileDialogUser&)>& script) {
    return TakeFront(TheAnswers().fileUsers, script);
}
bool TakePrintDialogAnswer(std::function<bool(PrintSettings&)>& answer) { return TakeFront(TheAnswers().print, answer); }
bool TakeColorDialogAnswer(std::function<bool(Color&)>& answer) { return TakeFront(TheAnswers().color, answer); }
bool TakeFontDialogAnswer(std::function<bool(Font&)>& answer) { return TakeFront(TheAnswers().font, answer); }
void NotePaneText(const std::string& text) {
    if (TheAnswers().recordPanes) TheAnswers().paneTexts.push_back(text);
}

}  // namespace backend

namespace automation {

void QueueModalScript(std::function<int(Dialog&)> script) { TheAnswers().modal.push_back(std::move(script)); }
void QueueMessageBoxAnswer(int button) { TheAnswers().messageBox.push_back(button); }
const std::vector<std::string>& MessageBoxTexts() { return TheAnswers().messageTexts; }
int BeepsGiven() { return TheAnswers().beeps; }
void RecordPaneTexts(bool on) {
    TheAnswers().recordPanes = on;
    TheAnswers().paneTexts.clear();
}
const std::vector<std::string>& RecordedPaneTexts() { return TheAnswers().paneTexts; }
void QueuePopupMenuAnswer(int command) { TheAnswers().popup.push_back(command); }
const std::vector<PopupMenuItem>& LastPopupMenu() { return TheAnswers().lastPopup; }
Point LastPopupMenuPoint() { return TheAnswers().lastPopupPoint; }
void QueueFileDialogAnswer(std::vector<std::string> paths, int filterIndex) {
    TheAnswers().files.push_back({std::move(paths), filterIndex});
}
void QueueFileDialogUser(std::function<void(FileDialogUser&)> script) {
    TheAnswers().fileUsers.push_back(std::move(script));
}
void QueueFileDialogHelp() { TheAnswers().files.push_back({{}, backend::kFileDialogHelpPressed}); }
void QueuePrintDialogAnswer(std::function<bool(PrintSettings&)> a) { TheAnswers().print.push_back(std::move(a)); }
void QueueColorDialogAnswer(std::function<bool(Color&)> a) { TheAnswers().color.push_back(std::move(a)); }
void QueueFontDialogAnswer(std::function<bool(Font&)> a) { TheAnswers().font.push_back(std::move(a)); }

int PendingAnswers() {
    const Answers& a = TheAnswers();
    return static_cast<int>(a.modal.size() + a.messageBox.size() + a.popup.size() + a.files.size() + a.fileUsers.size() +
                            a.print.size() + a.color.size() + a.font.size());
}

void ClearAnswers() {
    Answers& a = TheAnswers();
    a = Answers{};
}

}  // namespace automation
}  // namespace platform
