/*
 * Opens circuit files in windows and owns the frames made for them. OpenCircuitFile hands text
 * files to the text window code, reuses a window that LocateDocumentToOpen finds, or makes a
 * window with an empty document and loads the file into a second one that then takes its place.
 * Both the reused and the newly loaded window end in FinishOpenedCircuit. A failed load closes the
 * new window again.
 */
#include "circuit/views/circuit_window.h"

#include "circuit/protected_file.h"
#include "circuit/views/password_dialogs.h"

#include "circuit/document_files.h"
#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/string_table.h"
#include "platform/application.h"
#include "ui/framework/draw_window.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace ob7 {

namespace {

constexpr int kWaitText = 17888;

std::vector<std::unique_ptr<CCirFrame>>& CircuitFrames()
{
    // Owns the frames. A closed frame stays in the list until the next CreateCircuitWindow drops
    // it, so the list may hold frames without a window.
    static std::vector<std::unique_ptr<CCirFrame>> frames;
    return frames;
}

int Reported(int code, int flags)
{
    // A quiet caller gets the real code to deal with; otherwise the message is shown here and
    // kMsgReported tells callers not to show it again.
    if (flags & kLoadQuiet)
        return code;
    ReportMessage("E", code);
    return kMsgReported;
}

SchematicViewMaker& ViewMaker()
{
    static SchematicViewMaker make = nullptr;
    return make;
}

std::unique_ptr<CCTDraw> MakeSchematicView()
{
    return ViewMaker() ? ViewMaker()() : std::make_unique<CCTDraw>();
}

}  // namespace

void SetSchematicViewMaker(SchematicViewMaker make) { ViewMaker() = make; }

// ownedView_ is declared before view and so initialised first, which the reference needs. Frame
// and view are then linked both ways.
CCirFrame::CCirFrame() : ownedView_(MakeSchematicView()), view(*ownedView_)
{
    kind = kDrawSchematic;
    draw = &view;
    view.frame = this;
    view.ioFrame = this;
}

CCirFrame* CreateCircuitWindow(const std::string& path)
{
    platform::FrameWindow* main = MainFrameWindow();
    if (!main)
        return nullptr;
    auto& frames = CircuitFrames();
    frames.erase(std::remove_if(frames.begin(), frames.end(), [](const auto& f) { return !f->IsCreated(); }),
                 frames.end());
    auto frame = std::make_unique<CCirFrame>();
    // On an early return the local pointer destroys the frame; it joins the list once window, view
    // and document are all in place.
    if (!frame->CreateChildFrame(*main, "ckt", path) || !frame->view.CreateInFrame(frame.get()))
        return nullptr;
    auto doc = std::make_unique<CircuitDocument>();
    doc->path = path;
    doc->displayName = FileNameOfPath(path);
    if (!frame->view.InitDocument(std::move(doc)))
        return nullptr;
    // A document window of its own, as a text window is: auto-save keeps it too.
    frame->view.flags |= kDrawOpen;
    frames.push_back(std::move(frame));
    return frames.back().get();
}

void FinishOpenedCircuit(CCTDraw& view, bool loaded, int flags)
{
    if (!view.IsCreated())
        return;
    // A freshly loaded circuit has no changes since a run. A reused window keeps its flags, as its
    // edits are still there.
    if (loaded && view.document)
        std::fill(std::begin(view.document->changedSinceRun), std::end(view.document->changedSinceRun), 0);
    auto* frame = dynamic_cast<CMDIFrame*>(view.frame);
    if (frame && ((flags & 0x40) || (loaded && (flags & 0x400))))
        frame->MatchTopFramePlacement();
    if (loaded)
        view.SetMode(kModeSelect);
}

CCTFrame* OpenCircuitFile(const std::string& name, int kind, int flags, int& code)
{
    code = 0;
    if (kind == kDrawText)
        return OpenTextWindow(name, flags, code);
    if (kind == -1) {
        // Supplies the file name for the message that is reported next.
        SetPendingMessageText(name.c_str());
        code = Reported(kMsgFileNotFound, flags);
        return nullptr;
    }
    std::string path;
    if (CIOFrame* open = LocateDocumentToOpen(path, name, flags, kDrawSchematic, code)) {
        auto* frame = dynamic_cast<CCTFrame*>(open);
        // Passing false for loaded leaves the reused view's mode and change flags alone.
        if (auto* view = frame ? dynamic_cast<CCTDraw*>(frame->draw) : nullptr)
            FinishOpenedCircuit(*view, false, flags);
        return frame;
    }
    // No window but a code means the search itself failed, and its code goes back unchanged.
    if (code)
        return nullptr;
    CCirFrame* frame = CreateCircuitWindow(path);
    if (!frame) {
        code = Reported(kMsgInsufficientMemory, flags);
        return nullptr;
    }
    if (!(flags & kLoadQuiet)) {
        if (platform::FrameWindow* main = MainFrameWindow())
            main->SetPaneText(0, LoadMessageTextTemp(kWaitText));
    }
    // The document is read apart and replaces the window's empty one only when complete.
    auto doc = std::make_unique<CircuitDocument>();
    doc->path = path;
    // A protected file opens with its password (a cancelled question gives none).
    std::string password;
    // A hidden load never asks; it goes on without a password.
    if (IsProtectedCircuitFile(path) && !(flags & kLoadHidden)) password = AskPassword();
    code = LoadCircuitDocument(*doc, path, flags, password.empty() ? nullptr : password.c_str());
    // Code 15080 is the one nonzero result that still counts as loaded: the document is shown and
    // the code is reset to 0.
    if (code && code != 15080) {
        // The window still holds just its empty document, so it is marked unmodified before it is
        // closed.
        frame->view.modified = 0;
        frame->Close();
        if (code != kMsgReported && !(flags & kLoadQuiet)) {
            ReportMessage("E", code);
            code = kMsgReported;
        }
        return nullptr;
    }
    code = 0;
    // Replaces the empty document from CreateCircuitWindow, which is unregistered and destroyed on
    // the way.
    frame->view.InitDocument(std::move(doc));
    frame->view.untitled = 0;
    if (flags & kLoadReadOnly)
        frame->view.textArea.SetReadOnly(true);
    if (!(flags & (kLoadHidden | 0x800 | 0x200)))
        AddRecentFile(path);
    FinishOpenedCircuit(frame->view, true, flags);
    return frame;
}

CCTFrame* OpenCircuit(const std::string& name, int flags, int* code)
{
    int result = 0;
    CCTFrame* frame = OpenCircuitFile(name, kDrawSchematic, flags, result);
    if (code)
        *code = result;
    return frame;
}

}  // namespace ob7
