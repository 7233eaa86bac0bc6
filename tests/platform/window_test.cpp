#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <chrono>

#include "platform/accelerator.h"
#include "platform/automation.h"
#include "platform/draw_context.h"
#include "platform/image.h"
#include "platform/system_services.h"
#include "platform/window.h"
#include "qt_app.h"

using namespace platform;

namespace {

// A window that records what it receives.
struct Recorder : Window {
    std::vector<MouseEvent> mice;
    std::vector<int> keys;
    std::u32string chars;
    std::vector<int> timers;
    std::vector<int> commands;
    int paints = 0;

    void OnMouse(const MouseEvent& e) override { mice.push_back(e); }
    void OnKeyDown(const KeyEvent& e) override { keys.push_back(e.key); }
    void OnChar(char32_t ch) override { chars.push_back(ch); }
    void OnTimer(int id) override { timers.push_back(id); }
    void OnPaint(DrawContext& dc) override {
        ++paints;
        dc.SetPen(Pen::Null());
        dc.SetBrush(Brush::Solid(Rgb(0, 0, 255)));
        dc.Rectangle(Rect{10, 10, 30, 20});
    }
};

}  // namespace

TEST(Window, IsPlainUntilCreated) {
    Recorder w;  // no application needed
    EXPECT_FALSE(w.IsCreated());
    EXPECT_FALSE(w.SetTimer(1, 10));
    EXPECT_EQ(w.GetDC(), nullptr);
    EXPECT_TRUE(w.ClientRect().IsEmpty());
    w.SetText("hidden");
    EXPECT_EQ(w.Text(), "hidden");
    int ran = 0;
    w.OnCommand(17561, [&](int) { ++ran; });
    EXPECT_TRUE(w.ExecuteCommand(17561));
    EXPECT_EQ(ran, 1);
}

TEST(Window, ReceivesInjectedMouseKeysAndAcceleratedCommands) {
    TestApp();
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 200, 100}));
    automation::SendMouse(w, MouseAction::LeftDown, Point{12, 34}, kLeftButton | kMouseShift);
    automation::SendMouse(w, MouseAction::Move, Point{20, 40}, kLeftButton);
    automation::SendMouse(w, MouseAction::LeftUp, Point{20, 40});
    automation::SendMouse(w, MouseAction::Wheel, Point{5, 5}, 0, -120);
    ASSERT_EQ(w.mice.size(), 4u);
    EXPECT_EQ(w.mice[0].action, MouseAction::LeftDown);
    EXPECT_EQ(w.mice[0].point, (Point{12, 34}));
    EXPECT_EQ(w.mice[0].flags, kLeftButton | kMouseShift);
    EXPECT_EQ(w.mice[1].flags, kLeftButton);
    EXPECT_EQ(w.mice[2].action, MouseAction::LeftUp);
    EXPECT_EQ(w.mice[2].flags, 0);
    EXPECT_EQ(w.mice[3].wheelDelta, -120);

    automation::SendKey(w, 'A');
    automation::SendKey(w, key::kEscape);
    automation::SendText(w, "x1");
    EXPECT_EQ(w.keys, (std::vector<int>{'A', 27, 'X', '1'}));
    EXPECT_EQ(w.chars, U"a\x1bx1");

    // An accelerator turns Ctrl+P into command 57607 before the window sees the key.
    AcceleratorTable table(514, {{'P', kCtrlDown, 57607}});
    w.SetAccelerators(&table);
    w.OnCommand(57607, [&](int id) { w.commands.push_back(id); });
    w.keys.clear();
    automation::SendKey(w, 'P', kCtrlDown);
    automation::SendKey(w, 'P');
    EXPECT_EQ(w.commands, std::vector<int>{57607});
    EXPECT_EQ(w.keys, std::vector<int>{'P'});
    w.Destroy();
    EXPECT_FALSE(w.IsCreated());
}

TEST(Window, PollKeyTakesQueuedKeysOneAtATimeWithoutDispatching) {
    TestApp();
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 50, 50}));
    EXPECT_EQ(Services().PollKey(), 0);
    automation::PostKey(w, 'P');
    automation::PostKey(w, key::kEscape);
    EXPECT_EQ(Services().PollKey(), 'P');
    EXPECT_EQ(Services().PollKey(), key::kEscape);
    EXPECT_EQ(Services().PollKey(), 0);
    EXPECT_TRUE(w.keys.empty());
    // Outside a poll, queued keys reach the window through the pump.
    automation::PostKey(w, key::kPause);
    Application::PumpMessages();
    EXPECT_EQ(w.keys, std::vector<int>{key::kPause});
}

TEST(Window, TimerFiresUntilKilled) {
    TestApp();
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 50, 50}));
    ASSERT_TRUE(w.SetTimer(5678, 5));
    EXPECT_TRUE(Application::PumpUntil([&] { return w.timers.size() >= 2; }, 3000));
    EXPECT_EQ(w.timers.front(), 5678);
    w.KillTimer(5678);
    size_t seen = w.timers.size();
    Application::PumpUntil([] { return false; }, 50);
    EXPECT_EQ(w.timers.size(), seen);
}

TEST(Window, PaintAndOutsidePaintDrawingShowInThePicture) {
    TestApp();
    Recorder w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 60, 40}));
    Image shot = w.Grab();
    ASSERT_EQ(shot.Width(), 60);
    EXPECT_EQ(shot.Pixel(15, 15), Rgb(0, 0, 255));
    EXPECT_EQ(shot.Pixel(30, 15), Rgb(255, 255, 255));  // right edge excluded
    EXPECT_EQ(shot.Pixel(5, 5), Rgb(255, 255, 255));

    // A cross-hair drawn with XOR outside paint, then drawn again, leaves the picture.
    Image before = w.Grab();
    for (int pass = 0; pass < 2; ++pass) {
        auto dc = w.GetDC();
        ASSERT_NE(dc, nullptr);
        dc->SetRasterOp(RasterOp::Xor);
        dc->SetPen(Pen::Solid(Rgb(255, 255, 255)));
        dc->MoveTo(Point{0, 15});
        dc->LineTo(Point{60, 15});
        dc->MoveTo(Point{20, 0});
        dc->LineTo(Point{20, 40});
        if (pass == 0) {
            EXPECT_EQ(dc->GetPixel(Point{15, 15}), Rgb(255, 255, 0));  // blue XOR white
            EXPECT_EQ(dc->GetPixel(Point{5, 15}), Rgb(0, 0, 0));
            EXPECT_EQ(dc->GetPixel(Point{20, 15}), Rgb(0, 0, 255));  // crossing: XORed twice
        }
    }
    EXPECT_TRUE(w.Grab() == before);
    int paints = w.paints;
    w.Invalidate();
    w.Update();
    EXPECT_EQ(w.paints, paints + 1);
}

TEST(Window, OwnScrollBarsKeepRangesAbove32767) {
    TestApp();
    struct Scroller : Window {
        std::vector<std::pair<ScrollCode, int>> got;
        void OnScroll(ScrollBarKind bar, ScrollCode code, int pos) override {
            if (bar == ScrollBarKind::Vertical) got.push_back({code, pos});
        }
    } w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 200, 150}, kVisible | kVScroll | kHScroll));
    EXPECT_LT(w.ClientRect().Width(), 200);  // the bars are outside the client area
    w.SetScrollRange(ScrollBarKind::Vertical, 0, 100000, 1000);
    w.SetScrollPos(ScrollBarKind::Vertical, 70000);
    EXPECT_EQ(w.ScrollPos(ScrollBarKind::Vertical), 70000);
    w.SetScrollPos(ScrollBarKind::Vertical, 100000);
    EXPECT_EQ(w.ScrollPos(ScrollBarKind::Vertical), 99001);  // the last page starts there
    automation::SendScroll(w, ScrollBarKind::Vertical, ScrollCode::PageUp);
    automation::SendScroll(w, ScrollBarKind::Vertical, ScrollCode::Top);
    ASSERT_EQ(w.got.size(), 2u);
    EXPECT_EQ(w.got[0], (std::pair<ScrollCode, int>{ScrollCode::PageUp, 98001}));
    EXPECT_EQ(w.got[1], (std::pair<ScrollCode, int>{ScrollCode::Top, 0}));
}

TEST(Application, IdleRunsAfterInputUntilItHasNoMoreWork) {
    TestApplication& app = TestApp();
    std::vector<int> counts;
    app.idle = [&](int count) {
        counts.push_back(count);
        return count < 2;
    };
    bool posted = false;
    app.Post([&] { posted = true; });
    EXPECT_TRUE(Application::PumpUntil([&] { return posted && counts.size() >= 3; }, 2000));
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 2}));
    app.idle = nullptr;
}

TEST(Window, FocusCaptureAndDroppedFiles) {
    TestApp();
    struct Target : Recorder {
        int gained = 0, lost = 0;
        std::vector<std::string> dropped;
        void OnSetFocus() override { ++gained; }
        void OnKillFocus() override { ++lost; }
        void OnDropFiles(const std::vector<std::string>& paths) override { dropped = paths; }
    };
    Window top;
    ASSERT_TRUE(top.Create(nullptr, Rect{0, 0, 300, 200}));
    Target a, b;
    ASSERT_TRUE(a.Create(&top, Rect{0, 0, 100, 100}));
    ASSERT_TRUE(b.Create(&top, Rect{100, 0, 200, 100}));
    a.SetFocus();
    EXPECT_TRUE(a.HasFocus());
    b.SetFocus();
    EXPECT_EQ(Window::FocusWindow(), &b);
    EXPECT_EQ(a.lost, 1);
    EXPECT_EQ(b.gained, 1);

    a.SetCapture();
    EXPECT_EQ(Window::CaptureWindow(), &a);
    Window::ReleaseCapture();
    EXPECT_EQ(Window::CaptureWindow(), nullptr);

    b.AcceptFiles(true);
    automation::DropFiles(b, {"/tmp/a.cir", "/tmp/b.lbr"});
    EXPECT_EQ(b.dropped, (std::vector<std::string>{"/tmp/a.cir", "/tmp/b.lbr"}));
    a.dropped.clear();
    automation::DropFiles(a, {"/tmp/c.cir"});  // not accepting files
    EXPECT_TRUE(a.dropped.empty());

    top.Destroy();
    EXPECT_FALSE(a.IsCreated());
    EXPECT_FALSE(b.IsCreated());
}

TEST(Application, SecondStartIsRefusedAndReported) {
    TestApplication& app = TestApp();
    std::string name = "ob7-platform-test-" + std::to_string(getpid());
    ASSERT_TRUE(Application::AcquireSingleInstance(name));
    EXPECT_TRUE(Application::AcquireSingleInstance(name));  // this process holds it
    Application::PumpUntil([] { return false; }, 50);       // idle work already due is done
    int idles = 0;
    app.idle = [&](int) {
        ++idles;
        return false;
    };
    pid_t child = fork();
    // A second start hands its message over through the local socket.
    if (child == 0) _exit(Application::AcquireSingleInstance(name, "/home/x\nA.CIR B.CIR") ? 1 : 0);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Application::PumpUntil([&] { return app.secondStarts == 1; }, 2000));
    EXPECT_EQ(app.handedOver, "/home/x\nA.CIR B.CIR");
    // What the handed-over files changed (a window opened) reaches the tool bars and
    // menus: an idle pass follows, with no input.
    EXPECT_TRUE(Application::PumpUntil([&] { return idles > 0; }, 1000));
    app.idle = nullptr;
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string base = (dir && *dir ? std::string(dir) : "/tmp/ob7-" + std::to_string(getuid())) + "/" + name;
    unlink((base + ".lock").c_str());  // the test application outlives the test
    unlink((base + ".sock").c_str());
}

// Without a session runtime folder the lock lives in a folder only this user can enter,
// so another user's start can neither take it nor be handed this user's files.
TEST(Application, SingleInstanceLockIsPerUserWithoutRuntimeFolder) {
    TestApp();
    const std::string name = "ob7-platform-user-" + std::to_string(getpid());
    const std::string folder = "/tmp/ob7-" + std::to_string(getuid());
    // In a child: this process may already hold a lock of its own from another test.
    pid_t child = fork();
    if (child == 0) {
        unsetenv("XDG_RUNTIME_DIR");
        _exit(Application::AcquireSingleInstance(name) ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    struct stat st{};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(access((folder + "/" + name + ".lock").c_str(), F_OK), 0);
    unlink((folder + "/" + name + ".lock").c_str());
    unlink((folder + "/" + name + ".sock").c_str());
}

// A runtime folder that other users may enter is passed over for the user's own: a lock
// held there by someone else, with a socket listening, neither stops the start nor hears
// its folder and file names.
TEST(Application, SingleInstanceShunsARuntimeFolderOthersMayEnter) {
    TestApp();
    const std::string name = "ob7-platform-shared-" + std::to_string(getpid());
    const std::string shared = "/tmp/ob7-shared-" + std::to_string(getpid());
    mkdir(shared.c_str(), 0700);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string base = shared + "/" + name;
    const int lock = open((base + ".lock").c_str(), O_RDWR | O_CREAT, 0666);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (base + ".sock").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    pid_t child = fork();
    if (child == 0) {
        setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
        _exit(Application::AcquireSingleInstance(name, "/home/victim\nPRIVATE.CIR") ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // it started, alone
    EXPECT_LT(accept(listener, nullptr, nullptr), 0);  // and told the planted socket nothing
    close(listener);
    close(lock);
    std::filesystem::remove_all(shared);
    const std::string own = "/tmp/ob7-" + std::to_string(getuid()) + "/" + name;
    unlink((own + ".lock").c_str());
    unlink((own + ".sock").c_str());
}

// A client that connects and then trickles its message does not hold the program: a
// second start's hand-over meanwhile is heard at once.
TEST(Application, ASlowClientDoesNotHoldTheProgram) {
    TestApplication& app = TestApp();
    const std::string name = "ob7-platform-slow-" + std::to_string(getpid());
    const std::string runtime = "/tmp/ob7-slow-" + std::to_string(getpid());
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(Application::AcquireSingleInstance(name));
    const std::string base = runtime + "/" + name;
    const int slow = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (base + ".sock").c_str());
    ASSERT_EQ(connect(slow, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    std::thread trickle([slow] {
        for (int i = 0; i < 40; ++i) {
            if (send(slow, "x", 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        close(slow);
    });
    Application::PumpUntil([] { return false; }, 300);  // the slow connection is taken
    const int before = app.secondStarts;
    pid_t child = fork();
    if (child == 0) _exit(Application::AcquireSingleInstance(name, "/home/x\nA.CIR") ? 1 : 0);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(Application::PumpUntil([&] { return app.secondStarts > before; }, 2000));
    EXPECT_EQ(app.handedOver, "/home/x\nA.CIR");
    trickle.join();
    std::filesystem::remove_all(runtime);
}

TEST(Application, RunEndsWithQuitAndDispatchesPostedCommands) {
    TestApplication& app = TestApp();
    std::vector<int> seen;
    app.OnCommand(1022, [&](int id) {
        seen.push_back(id);
        app.Quit(3);
    });
    {
        Window closing;  // closing a window does not end the loop
        ASSERT_TRUE(closing.Create(nullptr, Rect{0, 0, 20, 20}));
        closing.Close();
    }
    app.PostCommand(1022);
    EXPECT_EQ(app.Run(), 3);
    EXPECT_EQ(seen, std::vector<int>{1022});
}

TEST(Window, PartialRepaintAndScrolledPicture) {
    TestApp();
    struct Painter : Window {
        std::vector<Rect> boxes;
        void OnPaint(DrawContext& dc) override { boxes.push_back(dc.ClipBox()); }
    } w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 100, 80}));
    w.Update();
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0], (Rect{0, 0, 100, 80}));

    {
        auto dc = w.GetDC();
        dc->FillRect(Rect{10, 10, 14, 14}, Brush::Solid(Rgb(255, 0, 0)));
        dc->FillRect(Rect{60, 60, 64, 64}, Brush::Solid(Rgb(0, 0, 255)));
    }
    w.Invalidate(Rect{50, 50, 90, 70});
    w.Update();
    ASSERT_EQ(w.boxes.size(), 2u);
    EXPECT_EQ(w.boxes[1], (Rect{50, 50, 90, 70}));
    Image shot = w.Grab();
    EXPECT_EQ(shot.Pixel(11, 11), Rgb(255, 0, 0));      // outside the marked part: kept
    EXPECT_EQ(shot.Pixel(61, 61), Rgb(255, 255, 255));  // inside: erased and repainted

    // Scrolling down by 20 moves the picture and repaints the uncovered top strip.
    w.ScrollClient(0, 20);
    w.Update();
    ASSERT_EQ(w.boxes.size(), 3u);
    EXPECT_EQ(w.boxes[2], (Rect{0, 0, 100, 20}));
    shot = w.Grab();
    EXPECT_EQ(shot.Pixel(11, 31), Rgb(255, 0, 0));
    EXPECT_EQ(shot.Pixel(11, 11), Rgb(255, 255, 255));
}

// A drawing context held open outside paint (a run drawing its curves) while the window
// is resized and repainted, as when the status bar's progress pane comes and goes: the
// repaint draws through the open painter and the image is resized when it ends.
TEST(Window, ResizeAndRepaintWhileAContextIsOpen) {
    TestApp();
    struct Painter : Window {
        int paints = 0;
        void OnPaint(DrawContext& dc) override {
            ++paints;
            dc.FillRect(Rect{0, 0, 5, 5}, Brush::Solid(Rgb(0, 255, 0)));
        }
    } w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 100, 80}));
    w.Show(true);
    w.Update();
    {
        auto dc = w.GetDC();
        dc->FillRect(Rect{10, 10, 14, 14}, Brush::Solid(Rgb(255, 0, 0)));
        w.Move(Rect{0, 0, 160, 120});
        Application::PumpUntil([] { return false; }, 50);
        w.Invalidate();
        w.Update();
        dc->FillRect(Rect{20, 20, 24, 24}, Brush::Solid(Rgb(0, 0, 255)));
        w.ScrollClient(0, 0);
    }
    const int before = w.paints;
    w.Update();
    Image shot = w.Grab();
    EXPECT_GT(w.paints, before);  // the size change repaints the whole image
    EXPECT_EQ(shot.Width(), 160);
    EXPECT_EQ(shot.Pixel(2, 2), Rgb(0, 255, 0));
}

TEST(Window, DrawingOutsidePaintWorksWhilePainting) {
    TestApp();
    struct Nested : Window {
        void OnPaint(DrawContext& dc) override {
            dc.FillRect(Rect{0, 0, 10, 10}, Brush::Solid(Rgb(0, 255, 0)));
            auto other = GetDC();  // a helper that draws through its own context
            other->SetViewportOrg(Point{20, 0});
            other->FillRect(Rect{0, 0, 10, 10}, Brush::Solid(Rgb(255, 0, 0)));
            other.reset();
            dc.FillRect(Rect{40, 0, 50, 10}, Brush::Solid(Rgb(0, 0, 255)));  // mapping unchanged
        }
    } w;
    ASSERT_TRUE(w.Create(nullptr, Rect{0, 0, 60, 20}));
    Image shot = w.Grab();
    EXPECT_EQ(shot.Pixel(5, 5), Rgb(0, 255, 0));
    EXPECT_EQ(shot.Pixel(25, 5), Rgb(255, 0, 0));
    EXPECT_EQ(shot.Pixel(45, 5), Rgb(0, 0, 255));
}
