/*
 * Plays a script that drives the program with synthetic input. Start puts the user's state aside
 * and loads the script; Tick delivers the events that are due from a ring and, once the ring is
 * empty, has RunStep decode one more instruction, which mostly queues new events. An instruction
 * is thus decoded after the events of the one before it have gone out. stopRequested_ turns
 * RunStep to closing steps, and ended_ makes Tick call End when the ring has drained. The script
 * position, the pointer and the held keys are shared by all of these.
 */
#include "app/demo_player.h"

#include <strings.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/circuit_analysis.h"
#include "app/demo_documents.h"
#include "app/main_frame.h"
#include "app/settings_profile.h"
#include "app/tool_buttons.h"
#include "foundation/message_codes.h"
#include "foundation/numbers.h"
#include "libraries/component_library.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/application.h"
#include "platform/automation.h"
#include "platform/dialog.h"
#include "platform/property_sheet.h"
#include "platform/tool_bar.h"
#include "plots/analysis_window.h"
#include "schematic/schematic_view.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"
#include "ui/framework/txt_edit.h"

namespace ob7 {

namespace {

constexpr int kKeyEnter = 13, kKeyP = 'P';
constexpr int kDemoMessageBox = 3889;

// The window that receives the script's input: the open dialog (or the active page of
// a sheet), else the top document window, else the main frame.
platform::Window* TargetWindow(bool usePage) {
    if (CurrentDialog) {
        auto* sheet = dynamic_cast<platform::PropertySheet*>(CurrentDialog);
        if (usePage && sheet && sheet->Page(sheet->ActiveIndex())) return sheet->Page(sheet->ActiveIndex());
        return CurrentDialog;
    }
    if (CDraw* draw = GetTopDraw()) return draw;
    return MainFrame;
}

CMDIFrame* FirstCircuitFrame() {
    if (!MainFrame) return nullptr;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (frame && (frame->kind == kDrawSchematic || frame->kind == kDrawText)) return frame;
    }
    return nullptr;
}

platform::MouseAction ActionOf(DemoEvent::Kind kind) {
    switch (kind) {
    case DemoEvent::LeftDown: return platform::MouseAction::LeftDown;
    case DemoEvent::LeftUp: return platform::MouseAction::LeftUp;
    case DemoEvent::RightDown: return platform::MouseAction::RightDown;
    case DemoEvent::RightUp: return platform::MouseAction::RightUp;
    default: return platform::MouseAction::Move;
    }
}

// The top frame of a window kind, brought forward by the script.
CMDIFrame* FrameOfKind(int kind) {
    if (!MainFrame) return nullptr;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        if (frame && frame->kind == kind) return frame;
    }
    return nullptr;
}

// The kind of a dialog's control, as its template made it.
bool ItemKind(const platform::Dialog& dialog, int id, platform::ControlKind& kind) {
    if (!dialog.HasItem(id)) return false;
    for (const platform::ControlSpec& control : dialog.Template().controls)
        if (control.id == id) {
            kind = control.kind;
            return true;
        }
    // The dialog has the item but its template does not list it. kind then stays unset, so callers
    // test the result before they read it.
    return false;
}

bool IsEditKind(platform::ControlKind kind) {
    return kind == platform::ControlKind::Edit || kind == platform::ControlKind::MultiLineEdit;
}

bool IsComboKind(platform::ControlKind kind) {
    return kind == platform::ControlKind::ComboDropDown || kind == platform::ControlKind::ComboList ||
           kind == platform::ControlKind::OwnerDrawCombo;
}

// An edit control of the target page, null when the id names none.
platform::Dialog* EditOf(platform::Window* target, int id) {
    auto* page = dynamic_cast<platform::Dialog*>(target);
    platform::ControlKind kind;
    return page && ItemKind(*page, id, kind) && IsEditKind(kind) ? page : nullptr;
}

// The operands of each instruction, in order: b a byte (or condition), w a word or
// short, t a text, a the argument text of a call (there when the byte before it is not
// 0), i an embedded instruction.
const char* OperandLayout(int code) {
    // SkipInstruction steps over operands by these strings, so they must match what RunInstruction
    // reads for the same code. A wrong letter would leave the position inside an operand and the
    // bytes after it would be taken for instructions.
    switch (code) {
    case 4: case 10: case 15: case 22: case 24: case 27: case 28: case 29: case 30: case 31: case 32:
    case 36: case 42: case 47: case 55: case 56: case 67: return "w";
    case 8: case 68: return "wit";
    case 9: return "wwww";
    case 11: return "wb";
    case 12: return "bttww";
    case 13: case 18: case 25: case 37: case 69: return "www";
    case 17: case 34: case 46: case 73: return "t";
    case 21: return "bbbb";
    case 35: return "bb";
    case 38: return "bbb";
    case 40: return "b";
    case 41: return "bw";
    case 43: case 52: case 59: case 65: case 70: return "wt";
    case 44: return "wba";
    case 60: case 61: return "tw";
    case 62: return "ww";
    default: return "";
    }
}

// The script's own message box, shown after the step that asked for it has returned.
struct DemoMessage {
    std::string caption, text;
    int x = 0, y = 0;
} PendingBox;

}  // namespace

DemoPlayer& Demo() {
    static DemoPlayer player;
    return player;
}

bool DemoPlayer::Start(int command) { return Start(command, DemoFilePath()); }

bool DemoPlayer::Start(int command, const std::string& path) {
    const bool wasPlaying = playing_;
    // A start during a running demo ends that one without restoring. The user's settings and
    // documents were put aside by the first start and stay so; saving them again would store the
    // demo's state in their place.
    if (playing_) End(false);
    if (!wasPlaying) SaveProfile();  // the user's own settings come back at the end
    SetProfileDefaults(false);
    read_ = write_ = waited_ = 0;
    calls_.clear();
    paused_ = stopRequested_ = ended_ = false;
    leftHeld_ = rightHeld_ = fast_ = altDown_ = false;
    keyState_ = 0;
    speed_ = 2;
    closingStep_ = depth_ = 0;
    pointer_ = {};
    ResetUntitledCounters();
    playing_ = true;
    Shell.demoPlaying = true;
    SetRecentComponentsFrozen(true);  // a demo's placements stay out of the user's recent list
    if (MainFrame && !wasPlaying) MainFrame->DisableComponentPalettes(1);
    // When a document cannot be written, End(true) reopens those already closed. This works
    // because playing_ is set above; with it false End would return at once and leave them closed.
    if (!wasPlaying && !SaveDocumentsForDemo(documents_)) {
        End(true);
        return false;
    }
    if (MainFrame && !MainFrame->StatusBarShown()) {
        MainFrame->ToggleStatusBar();
        statusShownForDemo_ = true;
    }

    int code = ReadDemoFile(path, demo_);
    if (code == 0 && command != -1 && demo_.Find(command) < 0) code = kMsgReported;  // no such demo
    if (code != 0) {
        ReportMessage("E", code);
        End(true);
        return false;
    }
    // -1 plays from the first byte of the script. For other commands the label was found above, so
    // the cast gets no negative offset.
    pos_ = command == -1 ? 0 : static_cast<size_t>(demo_.Find(command));
    if (MainFrame) {
        MainFrame->ShowAs(platform::ShowState::Maximized);
        MainFrame->SetTimer(kDemoTimer, kDemoTickMs);
    }
    return true;
}

void DemoPlayer::End(bool restore) {
    if (!playing_) return;
    stopRequested_ = true;
    // Cleared before dialogs and windows are closed: should one of them lead back to End, the test
    // at the top returns.
    playing_ = false;
    if (MainFrame) MainFrame->KillTimer(kDemoTimer);
    demo_ = DemoScript{};
    read_ = write_ = 0;
    // An open dialog of the demo is cancelled.
    if (auto* sheet = dynamic_cast<CPropertySheet2*>(CurrentDialog)) sheet->CancelAll();
    else if (auto* dialog = dynamic_cast<platform::Dialog*>(CurrentDialog)) dialog->EndDialog(2);
    if (Shell.analysisKind != -1) EndCircuitAnalysis();
    CloseDemoDocuments();
    if (!workFolder_.empty()) {
        // A folder that cannot be removed is left behind without an exception, so the rest of the
        // clean-up still runs.
        std::error_code error;
        std::filesystem::remove_all(workFolder_, error);
        workFolder_.clear();
    }
    Shell.demoPlaying = false;
    SetRecentComponentsFrozen(false);
    if (MainFrame) MainFrame->RestoreComponentPalettes(1);
    if (restore) {
        ResetUntitledCounters();
        // The settings come back first, so that the documents reopen under the user's profile and
        // not the demo's.
        LoadProfile();
        RestoreDocumentsAfterDemo(documents_);
        if (statusShownForDemo_ && MainFrame && MainFrame->StatusBarShown()) MainFrame->ToggleStatusBar();
    }
    statusShownForDemo_ = false;
    ended_ = true;
}

// True keeps the key from the program. While delivering_ is set the key is the demo's own and must
// pass, or the script could not type; while the message box is open the user's keys pass so that
// it can be closed.
bool DemoPlayer::OnKey(int key) {
    if (!playing_ || delivering_) return false;
    // The user's keys do not reach the program while a demo drives it, except those that
    // close the demo's own box.
    if (stopRequested_ || ended_) return !boxOpen_;
    // P and Pause toggle, Enter only resumes. Escape also lifts a pause, because a paused Tick
    // would not get to the closing steps.
    if (key == kKeyP || key == kKeyPause) {
        paused_ = !paused_;
    } else if (key == kKeyEnter) {
        paused_ = false;
    } else if (key == kKeyEscape) {
        stopRequested_ = true;
        paused_ = false;
        // A held button is released before the demo stops.
        if (leftHeld_) Deliver({DemoEvent::LeftUp, nullptr, pointer_, 0, 0});
        else if (rightHeld_) Deliver({DemoEvent::RightUp, nullptr, pointer_, 0, 0});
        // What was queued behind the current event is dropped.
        write_ = read_;
    }
    return !boxOpen_;
}

// Spends the elapsed time on the delays of the queued events, in order. With 100 ms and delays of
// 30, 50 and 40, two events go out and the 20 ms left are kept in waited_, so the third needs 20
// ms more at the next tick.
void DemoPlayer::Tick(int elapsedMs) {
    int budget = elapsedMs;
    // A bounded number of steps per tick, so that a script of jumps only cannot hang.
    for (int guard = 0; guard < 1000 && playing_; ++guard) {
        // Tested again on each pass, since the event just delivered may have opened the box or
        // started a run.
        if (paused_ || boxOpen_ || Shell.runInProgress) return;
        if (read_ == write_) {
            if (ended_) {
                End(true);
                return;
            }
            // RunStep is still on the stack, and this Tick came from inside it. Queued events may
            // go out, but decoding a second instruction now would move the script position under
            // the first.
            if (depth_) return;
            RunStep();
            continue;
        }
        const DemoEvent& next = ring_[read_];
        if (waited_ + budget < next.delay) {
            waited_ += budget;
            return;
        }
        budget -= next.delay - waited_;
        waited_ = 0;
        // Copied out, and the ring advanced, before delivery. Delivery can open a modal dialog in
        // which Tick runs again; the same event would otherwise be sent twice, and its slot could
        // be overwritten while in use.
        const DemoEvent event = next;
        read_ = (read_ + 1) % kRingSize;
        Deliver(event);
    }
}

void DemoPlayer::Queue(DemoEvent event) {
    if (event.kind == DemoEvent::LeftDown) leftHeld_ = true;
    if (event.kind == DemoEvent::LeftUp) leftHeld_ = false;
    if (event.kind == DemoEvent::RightDown) rightHeld_ = true;
    if (event.kind == DemoEvent::RightUp) rightHeld_ = false;
    ring_[write_] = event;
    write_ = (write_ + 1) % kRingSize;
    // Equal indices mean an empty ring, so it holds at most kRingSize - 1 events. A write that
    // makes them meet would make a full ring look empty.
    if (write_ == read_) {
        // The ring overflowed: the demo ends.
        ended_ = true;
        read_ = write_ = 0;
    }
}

// Idles by two moves on the spot of 50 ms times n each, so Wait(5) lasts 500 ms. In fast mode an n
// above 2 is cut to 200 ms in all. A negative n counts by its size and is not cut.
void DemoPlayer::Wait(int n) {
    const int each = fast_ && n > 2 ? 100 : 50 * std::abs(n);
    for (int i = 0; i < 2; ++i) Queue({DemoEvent::MouseMove, nullptr, pointer_, 0, each});
}

// Queues a path along the longer axis, with the other coordinate interpolated and 20 ms between
// points. From (0, 0) to (100, 50) at speed 2, x advances by 2 up to 20, by 4 up to 40, by 8 up to
// 64 and then by 4, while y is half of x. The target itself is queued last, so rounding does not
// matter and a move of no distance still sends one event.
void DemoPlayer::MoveTo(platform::Window* window, platform::Point target, int speed) {
    const int dx = target.x - pointer_.x, dy = target.y - pointer_.y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const int distance = std::abs(alongX ? dx : dy);
    const int direction = (alongX ? dx : dy) < 0 ? -1 : 1;
    // The script sets the speed freely; with 0 or less the loop below would make no progress and
    // not end.
    speed = std::max(1, speed);
    // Slow at both ends, fastest in the middle of the way.
    for (int done = 0; distance > 0 && !stopRequested_;) {
        const double part = static_cast<double>(done) / distance;
        const int step = part < 0.2 ? speed : part < 0.4 ? 2 * speed : part < 0.6 ? 4 * speed : 2 * speed;
        done += step;
        if (done >= distance) break;
        const double t = static_cast<double>(done) / distance;
        platform::Point p = alongX ? platform::Point{pointer_.x + direction * done, pointer_.y + static_cast<int>(dy * t)}
                                   : platform::Point{pointer_.x + static_cast<int>(dx * t), pointer_.y + direction * done};
        Queue({DemoEvent::MouseMove, window, p, 0, 20});
    }
    Queue({DemoEvent::MouseMove, window, target, 0, 0});
    // Changed at queueing, not at delivery: pointer_ is where the queued moves will end, and the
    // next instruction starts from there.
    pointer_ = target;
}

void DemoPlayer::Press(DemoEvent::Kind kind, int wait) {
    Queue({kind, nullptr, pointer_, 0, 0});
    if (wait) Wait(wait);
}

void DemoPlayer::Deliver(const DemoEvent& event) {
    if (deliver) {
        deliver(event);
        return;
    }
    delivering_ = true;
    DeliverToWindows(event);
    delivering_ = false;
}

void DemoPlayer::DeliverToWindows(const DemoEvent& event) {
    // An event without a window goes to what is in front when it is delivered, not when it was
    // queued. A dialog opened by an earlier event thus receives the input that follows.
    platform::Window* window = event.window ? event.window : TargetWindow(false);
    if (!window && event.kind != DemoEvent::Command && event.kind != DemoEvent::FileAnswer) return;
    int flags = keyState_ & (platform::kMouseShift | platform::kMouseCtrl);
    if (leftHeld_) flags |= platform::kLeftButton;
    if (rightHeld_) flags |= platform::kRightButton;
    switch (event.kind) {
    case DemoEvent::MouseMove:
    case DemoEvent::LeftDown:
    case DemoEvent::LeftUp:
    case DemoEvent::RightDown:
    case DemoEvent::RightUp:
        platform::automation::SendMouse(*window, ActionOf(event.kind), event.point, flags);
        break;
    case DemoEvent::Key: {
        int modifiers = (keyState_ & platform::kMouseShift ? platform::kShiftDown : 0) |
                        (keyState_ & platform::kMouseCtrl ? platform::kCtrlDown : 0);
        // Plain keys go to the focused window, as typed ones would; the target stands in when no
        // window has the focus.
        platform::Window* focus = platform::Window::FocusWindow();
        platform::automation::SendKey(focus ? *focus : *window, event.value, modifiers);
        break;
    }
    case DemoEvent::AltKey: platform::automation::SendKey(*window, event.value, platform::kAltDown); break;
    case DemoEvent::Command:
        if (event.window) event.window->ExecuteCommand(event.value);
        else if (auto* app = platform::Application::Instance()) app->PostCommand(event.value);
        break;
    case DemoEvent::ClickItem:
        if (auto* dialog = dynamic_cast<platform::Dialog*>(window)) platform::automation::ClickItem(*dialog, event.value);
        break;
    case DemoEvent::Close:
        if (auto* dialog = dynamic_cast<platform::Dialog*>(window)) dialog->OnCancel();
        else window->Close();
        break;
    case DemoEvent::ToolButton:
        // A nonzero bar names one of the main frame's bars; 0 means that the window itself is the
        // tool bar.
        if (event.bar && MainFrame) MainFrame->PressToolButton(event.bar, event.value);
        else if (auto* bar = dynamic_cast<platform::ChildToolBar*>(window)) bar->PressButton(event.value);
        break;
    case DemoEvent::MessageBox:
        if (auto* app = platform::Application::Instance()) {
            // The demo goes on when the user has read the box and closed it.
            boxOpen_ = true;
            app->Post([this] {
                // Copied because PendingBox is a single slot, which the next message instruction
                // overwrites.
                const DemoMessage box = PendingBox;
                // The box is a dialog of its own: the dialog the script works in is the
                // script's again once the box has closed.
                platform::Window* dialog = CurrentDialog;
                ReportMessage("ABOF", box.caption.empty() ? "Ombrelic 7.0 Demo" : box.caption.c_str(), box.x, box.y,
                              "%s", box.text.c_str());
                CurrentDialog = dialog;
                boxOpen_ = false;
            });
        }
        break;
    case DemoEvent::FileAnswer: platform::automation::QueueFileDialogAnswer({answerFile_}); break;
    }
}

void DemoPlayer::RunStep() {
    ++depth_;
    if (stopRequested_) RunClosingStep();
    else RunInstruction();
    --depth_;
}

// Called once per empty ring, so that each step has taken effect before the next is chosen. Steps
// 0 and 1 send Escape, which may close menus or dialogs; step 2 closes a dialog that is still
// open, and when there is none, or at step 3, the demo ends.
void DemoPlayer::RunClosingStep() {
    switch (closingStep_++) {
    case 0:
    case 1:
        Queue({DemoEvent::Key, nullptr, pointer_, kKeyEscape, 0});
        Wait(10);
        break;
    case 2:
        if (CurrentDialog) {
            Queue({DemoEvent::Close, CurrentDialog, pointer_, 0, 0});
            Wait(10);
            break;
        }
        [[fallthrough]];
    default: ended_ = true; break;
    }
}

int DemoPlayer::Byte() {
    // Reading past the end yields 0 and asks for the stop. Operand readers carry on with zeros, so
    // code that acts on several operands tests stopRequested_ afterwards.
    if (pos_ >= demo_.script.size()) {
        stopRequested_ = true;
        return 0;
    }
    return demo_.script[pos_++];
}

int DemoPlayer::Word() {
    // The low byte comes first: 0x34 0x12 gives 0x1234. It is read in its own statement because
    // C++ does not fix the order in which the operands of | are evaluated.
    const int low = Byte();
    return low | (Byte() << 8);
}

int DemoPlayer::Short() { return static_cast<int16_t>(Word()); }

bool DemoPlayer::Condition() {
    // The top bit negates and the other seven hold the condition, true for 1 and 77: 0x01 is true,
    // 0x81 false, 0x00 false and 0x80 true.
    const int c = Byte();
    const bool value = (c & 0x7F) == 1 || (c & 0x7F) == 77;
    return (c & 0x80) ? !value : value;
}

// Keeps at most size - 1 characters but consumes the text to its zero byte: 600 characters read
// with a size of 500 give 499, and the position is still right for the next operand.
std::string DemoPlayer::Text(size_t size) {
    std::string text;
    while (pos_ < demo_.script.size() && demo_.script[pos_] != 0) {
        if (text.size() + 1 < size) text += static_cast<char>(demo_.script[pos_]);
        ++pos_;
    }
    if (pos_ >= demo_.script.size()) stopRequested_ = true;
    else ++pos_;
    // "$1" stands for the argument of the innermost call.
    if (text == "$1" && !calls_.empty()) {
        // The argument lies in the script at the call, so it is read there and the position put
        // back behind the "$1".
        const size_t here = pos_;
        pos_ = calls_.back().argument;
        text = Text(size);
        pos_ = here;
    }
    return text;
}

void DemoPlayer::Jump(int label) {
    const int position = demo_.Find(label);
    if (position < 0) stopRequested_ = true;
    else pos_ = static_cast<size_t>(position);
}

void DemoPlayer::SkipInstruction(int nesting) {
    const int code = Byte();
    // Instructions embedded in embedded ones stay few; a script nesting deeper is bad.
    if (nesting > kMaxEmbedding) {
        stopRequested_ = true;
        return;
    }
    int last = 0;
    for (const char* op = OperandLayout(code); *op && !stopRequested_; ++op) {
        switch (*op) {
        case 'b': last = Byte(); break;
        case 'w': Word(); break;
        case 'i': SkipInstruction(nesting + 1); break;
        case 'a':
            // In code 44 the byte before the argument is 0 when no text follows; skipping one
            // would swallow the next instruction.
            if (!last) break;
            [[fallthrough]];
        case 't':
            while (Byte() != 0 && !stopRequested_) {}
            break;
        }
    }
}

// Finds the dialog that holds the control and may change id. When 1 or 6 is asked for and missing,
// the lowest id from 0 to 9 present is taken, so a click on 1 also works in a box whose only
// button is 2. Next comes the active page of the open sheet; without a match the demo ends.
platform::Dialog* DemoPlayer::FindControl(platform::Window* window, int& id) {
    auto* dialog = dynamic_cast<platform::Dialog*>(window);
    if (dialog && dialog->HasItem(id)) return dialog;
    if (dialog && (id == 1 || id == 6))
        for (int other = 0; other <= 9; ++other)
            if (dialog->HasItem(other)) {
                id = other;
                return dialog;
            }
    if (auto* sheet = dynamic_cast<platform::PropertySheet*>(CurrentDialog))
        if (platform::Dialog* page = sheet->Page(sheet->ActiveIndex()); page && page->HasItem(id)) return page;
    ended_ = true;
    return nullptr;
}

bool DemoPlayer::MoveToControl(platform::Window* window, int id, bool centre) {
    platform::Dialog* dialog = FindControl(window, id);
    if (!dialog) return false;
    const platform::Rect r = dialog->ItemRect(id);
    MoveTo(dialog, {centre ? (r.left + r.right) / 2 : r.left + 4, (r.top + r.bottom) / 2}, speed_);
    Wait(5);
    return true;
}

void DemoPlayer::ClickControl(platform::Window* window, int id, bool centre) {
    // found receives the id that FindControl settled on, so the pointer goes to the same control
    // that is then clicked.
    int found = id;
    platform::Dialog* dialog = FindControl(window, found);
    if (!dialog || !MoveToControl(dialog, found, centre)) return;
    Wait(5);
    Queue({DemoEvent::ClickItem, dialog, pointer_, found, 0});
    Wait(5);
}

void DemoPlayer::ClickToolButton(int command) {
    CDraw* draw = GetTopDraw();
    if (draw && draw->currentMode == command) return;
    platform::Window* window = nullptr;
    platform::Rect r;
    int bar = 0;
    if (draw && draw->mainToolBar) {
        r = draw->mainToolBar->ButtonRect(command);
        if (!r.IsEmpty()) window = draw->mainToolBar.get();
    }
    for (int group = 0; !window && MainFrame && group < kFrameToolBarCount; ++group) {
        r = MainFrame->ToolButtonRect(CMainFrame::kFrameToolBarFirst + group, command);
        if (!r.IsEmpty()) {
            window = MainFrame;
            bar = CMainFrame::kFrameToolBarFirst + group;
        }
    }
    // A command without a visible button is passed over and the demo goes on.
    if (!window) return;
    MoveTo(window, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, speed_);
    Queue({DemoEvent::ToolButton, window, pointer_, command, 0, bar});
    Wait(5);
}

void DemoPlayer::ChooseComponent(const std::string& name) {
    std::vector<ComponentLibrary>& libraries = ComponentLibraryTable();
    if (!libraries.empty()) {
        // Only the first library is searched. Its commands begin at kFirstComponentCommand, so the
        // index alone gives the command the Component menu would use.
        const auto& components = libraries.front().components;
        for (size_t i = 0; i < components.size(); ++i) {
            if (strcasecmp(components[i]->name.c_str(), name.c_str()) != 0) continue;
            if (components[i].get() == CurrentComponent) return;
            Queue({DemoEvent::Command, nullptr, pointer_, kFirstComponentCommand + static_cast<int>(i), 0});
            Wait(10);
            return;
        }
    }
    ended_ = true;
}

// The script holds a control id, an embedded instruction and the expected text, in that order. The
// instruction must be skipped to reach the text; only if the field differs does the position go
// back to run it, after a click on the field. If they match, the script simply goes on behind the
// text.
void DemoPlayer::ExpectFieldText(bool combo) {
    platform::Window* target = TargetWindow(true);
    const int id = Word();
    const size_t embedded = pos_;
    SkipInstruction();
    const size_t embeddedEnd = pos_;
    const std::string text = Text(100);
    const size_t after = pos_;
    if (stopRequested_) return;
    auto* page = dynamic_cast<platform::Dialog*>(target);
    platform::ControlKind kind;
    if (!page || !ItemKind(*page, id, kind) || !(combo ? IsComboKind(kind) : IsEditKind(kind))) {
        ended_ = true;
        return;
    }
    if (page->ItemText(id) == text) return;
    ClickControl(page, id, false);
    pos_ = embedded;
    ++embedding_;
    // The embedded instruction can itself be 8 or 68 and lead back here, so the depth is limited.
    if (embedding_ > kMaxEmbedding) stopRequested_ = true;
    else RunInstruction();
    --embedding_;
    // Unless the embedded instruction jumped, the script goes on after the text.
    if (pos_ == embeddedEnd) pos_ = after;
}

void DemoPlayer::NameFileForDialog(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path shipped(JoinProgramFolder(name));
    // The demo works on a copy, so saving from it leaves the program's file as it was. The process
    // id keeps two running programs apart, and End removes the folder.
    if (workFolder_.empty()) workFolder_ = TempFolderPath("ob7-demo-" + std::to_string(::getpid()));
    const fs::path copy = fs::path(workFolder_) / shipped.filename();
    fs::create_directories(workFolder_, error);
    if (!fs::exists(shipped, error) ||
        !fs::copy_file(shipped, copy, fs::copy_options::overwrite_existing, error)) {
        stopRequested_ = true;  // the demo's file is not there: nothing it shows would be right
        return;
    }
    // The copy may take over a read-only mode from its source; the demo could then not save to it.
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add, error);
    answerFile_ = copy.string();
    // The answer is only put in store here, so the script has to name the file before the command
    // that opens the file dialog.
    Queue({DemoEvent::FileAnswer, nullptr, pointer_, 0, 0});
}

// Decodes one instruction and queues its input, though texts and selections in controls are set at
// once. There are two ways to give up: stopRequested_ goes through the closing steps, which
// dismiss dialogs by input, while ended_ leads to End as soon as the ring is empty. Operands are
// read before a target is tested, except where the demo stops anyway.
void DemoPlayer::RunInstruction() {
    platform::Window* target = TargetWindow(true);
    const int code = Byte();
    if (stopRequested_) return;
    switch (code) {
    case 4: Queue({DemoEvent::Key, nullptr, pointer_, Short(), 0}); break;
    case 5:
    case 6: {
        // The first circuit window, or the active analysis's window.
        CMDIFrame* frame = code == 5 ? FirstCircuitFrame() : static_cast<CMDIFrame*>(ActiveAnalysisWindow());
        if (!frame) {
            stopRequested_ = true;
            break;
        }
        frame->BringToFront();
        Wait(5);
        break;
    }
    case 10:
    case 11: {
        const int id = Word();
        const int wanted = code == 10 ? 1 : Byte();
        auto* page = dynamic_cast<platform::Dialog*>(target);
        if (!page || !page->HasItem(id)) {
            stopRequested_ = true;
            break;
        }
        // Clicked only when the state differs, since a click on a box that is already right would
        // turn it over.
        if (page->IsButtonChecked(id) != wanted) Queue({DemoEvent::ClickItem, page, pointer_, id, 0});
        Wait(5);
        break;
    }
    case 43:
    case 52: {
        // A list or combo box of the target page takes the item that begins with the text.
        const int id = Word();
        const std::string text = Text(code == 43 ? 500 : 100);
        auto* page = dynamic_cast<platform::Dialog*>(target);
        if (!page || !page->HasItem(id) || page->SelectString(id, text) < 0) {
            stopRequested_ = true;
            break;
        }
        page->OnControlNotify(id, platform::Notify::SelChange);
        Wait(5);
        break;
    }
    case 55: {
        const int templateId = Word();
        auto* sheet = dynamic_cast<platform::PropertySheet*>(CurrentDialog);
        if (sheet)
            for (int i = 0; i < sheet->PageCount(); ++i)
                if (sheet->Page(i) && sheet->Page(i)->Template().id == templateId) sheet->SetActivePage(i);
        Wait(10);
        break;
    }
    case 12: {
        const bool show = Condition();
        DemoMessage box;
        box.caption = Text(200);
        box.text = Text(1000);
        if (!show) {
            // The two position words, four bytes, are still ahead; caption and text had to be read
            // to find where they begin.
            pos_ += 4;
            break;
        }
        box.x = Short();
        box.y = Short();
        PendingBox = box;
        Queue({DemoEvent::MessageBox, nullptr, pointer_, kDemoMessageBox, 0});
        Wait(10);
        break;
    }
    case 15: Wait(Short()); break;
    case 18: {
        // Declarators are evaluated from left to right, so the operands come in script order. As
        // arguments of one call their order would not be fixed.
        const int x = Short(), y = Short(), wait = Short();
        MoveTo(GetTopFrame(), {8 * x + 4, 8 * y + 4}, speed_);
        if (wait) Wait(wait);
        break;
    }
    case 60:
    case 61: {
        // To the flag or grid text of that name in the top schematic; 61 clicks it too.
        const std::string name = Text(500);
        const int wait = Short();
        auto* view = dynamic_cast<CCirDraw*>(GetTopDraw());
        if (!view) {
            ended_ = true;
            break;
        }
        const GridText* text = view->FindGridText(name);
        const int pane = view->GetActivePane();
        if (!text || pane < 0) {
            stopRequested_ = true;
            break;
        }
        const platform::Point p = view->GridToPixel(pane, text->x, text->y);
        const platform::Rect r = view->PaneRect(pane);
        MoveTo(view, {r.left + p.x, r.top + p.y}, speed_);
        if (code == 61) {
            Wait(5);
            Queue({DemoEvent::LeftDown, view, pointer_, 0, 0});
            Queue({DemoEvent::LeftUp, view, pointer_, 0, 0});
        }
        if (wait) Wait(wait);
        break;
    }
    case 22: speed_ = Short(); break;
    case 24: fast_ = Short() != 0; break;
    case 25: {
        const int px = Short(), py = Short(), wait = Short();
        platform::Window* frame = GetTopFrame() ? static_cast<platform::Window*>(GetTopFrame()) : MainFrame;
        const platform::Rect client = frame ? frame->ClientRect() : platform::Rect{};
        // The position is a percentage of the client area: 50 in a width of 640 gives 320, so it
        // holds for other window sizes.
        MoveTo(frame, {client.Width() * px / 100, client.Height() * py / 100}, speed_);
        if (wait) Wait(wait);
        break;
    }
    case 28:
    case 67: ClickControl(TargetWindow(false), Word(), true); break;
    case 42: MoveToControl(TargetWindow(false), Word(), true); break;
    case 27: ClickToolButton(Word()); break;
    case 17: ChooseComponent(Text(601)); break;
    case 46: {
        const std::string name = Text(601);
        // A component with a tool button is chosen by clicking it, unless it is current already;
        // the others go by their menu command.
        const int button = FindComponentButton(name);
        if (button < 0) ChooseComponent(name);
        else if (ComponentOfCommand(MapComponentButtonCommand(button)) != CurrentComponent) ClickToolButton(button);
        break;
    }
    case 62: {
        // A control of the child dialog with that template inside the target.
        const int dialogId = Word(), id = Word();
        platform::Window* parent = TargetWindow(false);
        platform::Dialog* child = nullptr;
        for (platform::Window* w : parent ? parent->ChildWindows() : std::vector<platform::Window*>{})
            if (auto* d = dynamic_cast<platform::Dialog*>(w); d && d->Template().id == dialogId) child = d;
        if (child) ClickControl(child, id, true);
        else ended_ = true;
        break;
    }
    case 8: ExpectFieldText(false); break;
    case 68: ExpectFieldText(true); break;
    case 33:
    case 34: {
        // The focused field of the page, or the text window being typed in.
        const std::string text = code == 34 ? Text(500) : std::string();
        auto* page = dynamic_cast<platform::Dialog*>(target);
        const int id = page ? page->FocusedItem() : 0;
        if (platform::Dialog* edit = EditOf(target, id)) {
            edit->SetItemText(id, text);
            // Code 34 tells the dialog of the change as typing would; code 33 empties the field
            // without telling it.
            if (code == 34) edit->OnControlNotify(id, platform::Notify::Changed);
        } else if (auto* editor = dynamic_cast<CTxtEdit*>(platform::Window::FocusWindow())) {
            editor->SetText(text);
        } else if (code == 34) {
            stopRequested_ = true;
        }
        Wait(5);
        break;
    }
    case 69:
    case 70: {
        const int id = Word();
        int start = 0, end = 0;
        std::string text;
        if (code == 69) start = Short(), end = Short();
        else text = Text(200);
        platform::Dialog* edit = EditOf(target, id);
        if (!edit) {
            ended_ = true;
            break;
        }
        if (code == 69) {
            edit->SetEditSel(id, start, end);
            edit->ScrollEditCaret(id);
        } else {
            edit->ReplaceEditSel(id, text);
        }
        Wait(5);
        break;
    }
    case 59:
    case 65: {
        // An item of a multiple-selection list, or the row of a list view, by its text.
        const int id = Word();
        const std::string text = Text(500);
        auto* page = dynamic_cast<platform::Dialog*>(target);
        if (!page || !page->HasItem(id)) {
            ended_ = true;
            break;
        }
        if (code == 59) {
            const int index = page->FindStringExact(id, text);
            // A text missing from the list is passed over here, whereas code 65 ends the demo when
            // no row matches.
            if (index >= 0) page->SetSel(id, index, true);
        } else {
            const int rows = page->RowCount(id);
            int row = 0;
            while (row < rows && strcasecmp(page->CellText(id, row, 0).c_str(), text.c_str()) != 0) ++row;
            if (row >= rows) {
                ended_ = true;
                break;
            }
            page->SetCurSel(id, row);
        }
        page->OnControlNotify(id, platform::Notify::SelChange);
        Wait(5);
        break;
    }
    case 58:
    case 63: {
        // The filter response or the model characteristic plot window.
        CMDIFrame* frame = FrameOfKind(code == 58 ? kDrawFilterPlot : kDrawCharacteristic);
        if (!frame) {
            stopRequested_ = true;
            break;
        }
        frame->BringToFront();
        Wait(5);
        break;
    }
    case 29: Press(DemoEvent::LeftDown, Short()); break;
    case 30: Press(DemoEvent::LeftUp, Short()); break;
    case 31: Press(DemoEvent::RightDown, Short()); break;
    case 32: Press(DemoEvent::RightUp, Short()); break;
    case 36:
    case 56: {
        // Menu commands are chosen by their command: the platform's menus are not
        // walked by the pointer.
        Queue({DemoEvent::Command, nullptr, pointer_, Word(), 0});
        Wait(10);
        break;
    }
    case 39: Queue({DemoEvent::Close, TargetWindow(false), pointer_, 0, 0}); break;
    case 40: {
        Queue({DemoEvent::AltKey, GetTopFrame() ? static_cast<platform::Window*>(GetTopFrame()) : MainFrame, pointer_,
               Byte(), 0});
        Wait(5);
        break;
    }
    case 41: {
        const bool jump = Condition();
        // Read before the test, so that the position is behind the label when there is no jump.
        const int label = Short();
        if (jump) Jump(label);
        break;
    }
    case 44: {
        const int label = Short();
        const bool hasArgument = Byte() != 0;
        const size_t argument = pos_;
        if (hasArgument) Text(200);
        if (calls_.size() < kMaxCalls) {
            // The argument stays in the script and the call keeps just its offset, with the
            // position behind the operands as the place to return to. At kMaxCalls the call is
            // passed over and the script goes on after it.
            calls_.push_back({argument, pos_});
            Jump(label);
        }
        break;
    }
    case 45:
        if (calls_.empty()) {
            stopRequested_ = true;
        } else {
            pos_ = calls_.back().back;
            calls_.pop_back();
        }
        break;
    case 47: {
        const int command = Word();
        // The palette toggles are menu commands wherever the script sends them.
        const bool paletteToggle = command >= 17541 && command <= 17549;
        Queue({DemoEvent::Command, paletteToggle ? nullptr : target, pointer_, command, 0});
        Wait(10);
        break;
    }
    case 73: NameFileForDialog(Text(260)); break;
    // The held keys change at decoding and are read at delivery. That fits because the ring is
    // empty when an instruction is decoded: earlier events went out with the old state and later
    // ones get the new.
    case 48: keyState_ |= platform::kMouseCtrl; break;
    case 49: keyState_ &= ~platform::kMouseCtrl; break;
    case 50: keyState_ |= platform::kMouseShift; break;
    case 51: keyState_ &= ~platform::kMouseShift; break;
    case 71: altDown_ = true; break;
    case 72: altDown_ = false; break;
    default: stopRequested_ = true; break;  // 100 ends a demo; anything unknown too
    }
}

}  // namespace ob7
