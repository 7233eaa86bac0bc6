/*
 * Saves, reverts and closes the windows that show a file, and finds the open window that belongs
 * to a path. The frame title doubles as the document's path, so saving reads its name from the
 * title and lookups compare titles. File Save, the close question and the quit steps all go
 * through Save, which asks for a name if the document is untitled and passes it to SaveFile, which
 * calls the view's SaveToFile. The hooks installed for text streams and the library index repeat
 * the lookup on each call, so they hold no window pointer that could go stale.
 */
#include "ui/framework/io_frame.h"

#include <strings.h>

#include <cstdio>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"
#include "ui/framework/txt_edit.h"
#include "platform/application.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

// The next number to hand out, indexed by document kind minus one.
int untitledCounters[3] = {1, 1, 1};

// Only letter case is ignored: a relative and a full path to one file do not match, so callers
// need the form used in the title.
bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool RecentFilesAllowed() { return Shell.batchMode == 0 && !Shell.demoPlaying; }

void* MainWindowHandle() {
    platform::Application* app = platform::Application::Instance();
    return app ? app->MainWindow() : nullptr;
}

}  // namespace

CIODraw* CIOFrame::View() const { return dynamic_cast<CIODraw*>(draw); }

// Each early return leaves the window open: during the digital path dialog, for the circuit under
// analysis, and after Cancel. An answer of No, or -1 for nothing asked, goes on to the base close.
void CIOFrame::OnClose() {
    if (Shell.digitalPathDialogOpen) return;
    CIODraw* view = View();
    if (Shell.analysisKind != -1 && view && Shell.activeCircuitView == view) return;
    if (view && view->QuerySaveChanges(false) == kButtonCancel) return;
    CMDIFrame::OnClose();
}

CIODraw::CIODraw() {
    OnCommand(kCmdSave, [this](int) { OnFileSave(); });
    OnCommand(kCmdSaveAs, [this](int) { OnFileSaveAs(); });
    OnCommand(kCmdRevert, [this](int) { OnFileRevert(); });
    OnUpdateRange(kCmdSave, kCmdSaveAs, [this](platform::CommandUI& ui) { ui.Enable(SaveEnabled()); });
    OnUpdate(kCmdRevert, [this](platform::CommandUI& ui) { ui.Enable(SaveEnabled() && !untitled); });
}

// While an analysis other than dynamic DC runs, only a text window that is not the active circuit
// can still save.
bool CIODraw::SaveEnabled() const {
    if (Shell.digitalPathDialogOpen) return false;
    bool analysis = Shell.analysisKind != -1 && Shell.activeCircuitView && !Shell.dynamicDC;
    if (analysis && (drawType != kDrawText || IsActiveCircuitView())) return false;
    return true;
}

// Clearing the flag leaves changedMark set, so an edit that has since been saved is still noticed
// by whoever takes the mark.
int CIODraw::SetModified(int value) {
    modified = value;
    if (value && (drawType == kDrawSchematic || drawType == kDrawText)) changedMark = 1;
    return value;
}

int CIODraw::SaveFile(const std::string& path) {
    std::string name = path.empty() ? GetFrameTitle() : path;
    if (name.empty()) return 0;
    SetFrameTitle(name);
    untitled = 0;
    if (RecentFilesAllowed()) AddRecentFile(name);
    if (IsCreated()) SetCursor(platform::Cursor::Wait);
    int code = SaveToFile(name);
    if (IsCreated()) SetCursor(platform::Cursor::Arrow);
    if (code != 0) {
        ReportMessage("E", code);
        saveFailureShown = true;
        // The code has been shown by now; kMsgReported still counts as failure for callers but
        // keeps them from showing it twice.
        return kMsgReported;
    }
    saveFailureShown = false;
    autoSaveDeclined = false;
    return 0;
}

int CIODraw::BrowseSaveName(std::string& name) {
    name = GetFrameTitle();
    int kind = frame ? frame->kind : drawType;
    RunSaveAsDialog(this, this, name, kind);
    return name.empty() ? 2 : 1;
}

int CIODraw::Save() {
    std::string name = GetFrameTitle();
    // A cancelled name counts as a failed save, which QuerySaveChanges relies on to stop the
    // close.
    if (untitled && BrowseSaveName(name) != 1) return kMsgReported;
    return SaveFile(name);
}

void CIODraw::OnFileSave() { Save(); }

void CIODraw::OnFileSaveAs() {
    std::string name;
    if (BrowseSaveName(name) == 1) SaveFile(name);
}

void CIODraw::OnFileRevert() {
    std::string name = GetFrameTitle();
    int code = CheckFileExists(name);
    if (code != 0) {
        SetPendingMessageText(name.c_str());
        ReportMessage("E", code);
        return;
    }
    if (ReportMessage("PSE", this, kStyleYesNo | kIconQuestion, 13511) != kButtonYes) return;
    // Read before the reload because Revert may return a different view, which then takes over the
    // flags.
    int keep = flags;
    if (CIODraw* view = Revert()) view->flags = keep;
}

int CIODraw::QuerySaveChanges(bool several) {
    if (drawType == kDrawModelLibrary) SetFocus();
    if (!modified || !Shell.fileWarning || Shell.batchMode) return -1;
    if (Shell.demoPlaying) return kButtonNo;
    if (frame) frame->BringToFront();
    std::string name = GetFileNameAndExtension(GetFrameTitle());
    int warn = 1;
    int style = kIconQuestion | (several ? kStyleYesAllNoAllCancel : kStyleYesNoCancel);
    // warn goes in as 1; if it comes back 0, the save question stays off for all later documents,
    // not just this one.
    int answer = ReportMessage("SCE", style, &warn, 13556, name.c_str());
    Shell.fileWarning = warn != 0;
    // A save that fails or is cancelled turns Yes into Cancel, so the window stays open with its
    // unsaved text.
    if ((answer == kButtonYes || answer == kButtonYesToAll) && Save() != 0) answer = kButtonCancel;
    return answer;
}

// The answer is carried from one document to the next: after No to All, for example, the following
// documents are neither asked about nor saved.
int CIODraw::QueryCloseAll(int& answer, int modifiedCount) {
    if (answer == kButtonYesToAll) {
        if (modified && Shell.fileWarning && !Shell.batchMode) Save();
    } else if (answer != kButtonNoToAll) {
        answer = QuerySaveChanges(modifiedCount > 1);
        if (answer == kButtonCancel) return 1;
    }
    modified = 0;
    return 0;
}

// --- Open documents --------------------------------------------------------------------

CIODraw* FindOpenDocumentByPath(const std::string& path) {
    for (CDraw* d : ViewList()) {
        auto* io = dynamic_cast<CIODraw*>(d);
        if (!io || !io->IsCreated()) continue;
        if (d->drawType != kDrawSchematic && d->drawType != kDrawText && d->drawType != kDrawModelLibrary) continue;
        if (SamePath(d->GetFrameTitle(), path)) return io;
    }
    return nullptr;
}

int CheckNameNotOpen(CIOFrame* own, const std::string& name) {
    CIODraw* open = FindOpenDocumentByPath(name);
    if (!open || (own && open->frame == own)) return 0;
    // Remembered before the message takes the focus, so that it can be given back afterwards.
    platform::Window* active = platform::Window::FocusWindow();
    ReportMessage("PSE", own ? static_cast<void*>(own) : MainWindowHandle(), kIconHand, 13510, name.c_str());
    if (active) active->SetFocus();
    return kMsgReported;
}

int CheckOutputNotOpenDocument(const std::string& name) {
    CIODraw* open = FindOpenDocumentByPath(name);
    if (!open || open->drawType == kDrawText) return 0;
    return CheckNameNotOpen(nullptr, name);
}

// True only says that a window was found; Revert may still have returned null.
bool ReloadOpenDocumentByPath(const std::string& path) {
    CIODraw* open = FindOpenDocumentByPath(path);
    if (!open) return false;
    int keep = open->flags;
    if (CIODraw* view = open->Revert()) view->flags = keep;
    return true;
}

void InstallOpenDocumentTextSource() {
    SetOpenDocumentTextSource([](const std::string& path, std::string& text) {
        CIODraw* open = FindOpenDocumentByPath(path);
        CTxtEdit* editor = open ? open->TextEditor() : nullptr;
        // False makes no text available from here, as for a schematic without an editor.
        if (!editor) return false;
        text = editor->GetText();
        return true;
    });
    OpenDocumentState state;
    state.modified = [](const std::string& path) {
        CIODraw* open = FindOpenDocumentByPath(path);
        return open && open->IsModified() != 0;
    };
    state.takeChangedMark = [](const std::string& path) {
        CIODraw* open = FindOpenDocumentByPath(path);
        if (!open || !open->changedMark) return false;
        // Taking the mark clears it, so one edit is reported once.
        open->changedMark = 0;
        return true;
    };
    state.save = [](const std::string& path) {
        CIODraw* open = FindOpenDocumentByPath(path);
        return open ? open->Save() : 0;
    };
    SetOpenDocumentState(state);
}

// Three outcomes: a frame when the file is already open; null with code 0 when the caller should
// open path; null with a nonzero code on failure.
CIOFrame* LocateDocumentToOpen(std::string& path, const std::string& name, int flags, int kind, int& code) {
    code = 0;
    path = name;
    CIOFrame* found = nullptr;
    if (name.empty()) {
        code = kMsgFileNotFound;
    } else {
        // Flag 0x200 takes the name as it stands, with no extension added and no check that the
        // file exists.
        if (!(flags & 0x200)) {
            if (GetFileExtension(path).empty()) {
                std::string completed = path;
                if (FileKindFromName(completed, kFileModeOpen, kind) != -1) path = completed;
                code = CheckFileExists(path);
            } else {
                code = ResolveFilePath(path, kind == kDrawModelLibrary ? kLibraryPath : kDataPath);
            }
        }
        if (CIODraw* open = FindOpenDocumentByPath(path)) found = dynamic_cast<CIOFrame*>(open->frame);
        if (found) {
            // An open window outweighs a failed file check, since an untitled document may not be
            // on disk yet.
            code = 0;
            if (!(flags & 0x2000)) {
                if (!(flags & (0x200 | 0x800)) && RecentFilesAllowed()) AddRecentFile(path);
                found->BringToFront();
            }
            return found;
        }
        if (code == 0) return nullptr;
    }
    std::string full = path;
    MakeFullPath(full, kDataPath);
    std::string shown = GetFileNameAndExtension(full);
    for (char& c : shown) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    SetPendingMessageText(shown.c_str());
    if (!(flags & 0x80)) {
        // With flag 0x80 the original code goes back to the caller, and the pending message text
        // is already set for it.
        ReportMessage("PE", MainWindowHandle(), code);
        code = kMsgReported;
    }
    return nullptr;
}

// Kind 3 gives lib1.lbr, then lib2.lbr; a kind outside 1 to 3 counts as 1. The number advances on
// every call, whether or not the name is used.
int UntitledDocumentName(std::string& name, int kind) {
    if (kind < 1 || kind > 3) kind = 1;
    static constexpr const char* kPatterns[3] = {"circuit%i.cir", "circuit%i.ckt", "lib%i.lbr"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, kPatterns[kind - 1], untitledCounters[kind - 1]++);
    name = buffer;
    return MakeFullPath(name, kind == 3 ? kLibraryPath : kDataPath);
}

void ResetUntitledCounters() { untitledCounters[0] = untitledCounters[1] = untitledCounters[2] = 1; }

}  // namespace ob7
