/*
 * Text windows are created, filled from disk, saved, printed and previewed here, and a caret
 * position in a text is resolved to the word a probe names. CreateTextWindow makes an empty window
 * and ReloadTextFromFile then reads the file named by the frame's title; OpenTextWindow and
 * ReloadTextDocument run that pair and close a new window whose read failed. One static list owns
 * the frames, and closed ones are deleted when the next window is made. Whether a text counts as
 * changed rests on the view's modified, the document's modified and savedText, which a save sets
 * together and undo and redo compare.
 */
#include "circuit/views/text_window.h"

#include "circuit/document_files.h"
#include "circuit/views/text_print_pages.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/fonts.h"
#include "ui/framework/shell_state.h"
#include "platform/application.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

namespace ob7 {

namespace {


// Owns the text frames. Each is allocated on its own, so pointers given out by CreateTextWindow
// stay valid while the list grows.
std::vector<std::unique_ptr<CTxtFrame>>& TextFrames()
{
    static std::vector<std::unique_ptr<CTxtFrame>> frames;
    return frames;
}

// Deletes the frames whose window is gone. CreateTextWindow is the one caller, so a closed frame
// object stays in memory until another text window is made.
void ReleaseClosedFrames()
{
    auto& frames = TextFrames();
    frames.erase(std::remove_if(frames.begin(), frames.end(), [](const auto& f) { return !f->IsCreated(); }),
                 frames.end());
}

}  // namespace

std::function<void(CircuitDocument&)> CTxtDraw::newTextLooks;

CTxtDraw::CTxtDraw()
{
    drawType = kDrawText;
    // Format/Font: the text font from the font dialog; the page's file keeps no font.
    OnCommand(kCmdTextFont, [this](int) {
        if (document && RunFontDialogOnRecord(this, document->textFont))
            SetTextAreaFont(nullptr, true);
        // The focus returns to the text whether or not a font was chosen.
        if (textArea.IsCreated())
            textArea.SetFocus();
    });
    OnUpdate(kCmdTextFont, [](platform::CommandUI& ui) { ui.Enable(); });
    // During an analysis the preview is the analysis window's.
    OnCommand(kCmdPrintPreview, [this](int) {
        if (Shell.analysisKind == -1)
            PrintPreview();
    });
    // The analysis window's own preview is not there yet: greyed during an analysis.
    OnUpdate(kCmdPrintPreview, [](platform::CommandUI& ui) { ui.Enable(Shell.analysisKind == -1); });
}

TextPageColours CTxtDraw::PageColours() const
{
    // The colours the text area shows.
    TextPageColours colours;
    colours.text = EditorTextColour();
    colours.comment = EditorCommentColour();
    colours.background = backgroundColour;
    return colours;
}

void CTxtDraw::PrintPreview()
{
    if (!document)
        return;
    TextPreviewSource source;
    source.title = GetFrameTitle();
    // The text area can be ahead of document->text until SyncTextToDocument runs, so the preview
    // takes the area's text when there is one.
    source.text = textArea.IsCreated() ? textArea.GetText() : document->text;
    source.font = document->textFont;
    source.colours = PageColours();
    // The callback holds this view, which is sound because source is local and the preview returns
    // before it goes out of scope.
    source.setFont = [this](const FontRecord& font) { SetTextAreaFont(&font, true); };
    ShowTextPrintPreview(this, source);
    for (CDraw* view : ViewList())
        view->Invalidate();
}

// Returns 0 before any page range is asked when the text is empty or there is no document, whose
// font the pages need.
int CTxtDraw::PrintText()
{
    const std::string text = textArea.IsCreated() ? textArea.GetText() : document ? document->text : std::string();
    if (text.empty() || !document)
        return 0;
    return PrintTextPages(this, GetFrameTitle(), text, document->textFont, PageColours());
}

// Saves in a fixed order: the area's text goes to the document, the document to the file, and the
// path, stamp and flags change last. A nonzero code from either check leaves the path and the
// modified flags as they were.
int CTxtDraw::SaveToFile(const std::string& path)
{
    if (!document)
        return 0;
    SyncTextToDocument();
    if (int code = ConfirmOverwriteOfChangedFile(*document, path))
        return code;
    // A failure is the caller's to report: File/Save tells it, the auto-save tells it once.
    if (int code = SaveTextToFile(*document, path))
        return code;
    document->path = path;
    document->displayName = FileNameOfPath(path);
    document->modified = false;
    // The stamp has to be taken after the write, so that it describes the file as this save left
    // it; the next overwrite check would otherwise take this save for a change from outside.
    document->diskStamp = StampOfFile(path);
    modified = 0;
    // Taken from the area and not from document->text, because MarkUnmodifiedWhenSaved compares it
    // with the area's text.
    savedText = textArea.GetText();
    return 0;
}

void CTxtDraw::UndoStep()
{
    // The step must come first: the comparison after it looks at the text that the step leaves.
    CCTDraw::UndoStep();
    MarkUnmodifiedWhenSaved();
}

void CTxtDraw::RedoStep()
{
    CCTDraw::RedoStep();
    MarkUnmodifiedWhenSaved();
}

// Clears the modified flags when the text equals savedText exactly, and sets nothing otherwise.
// After typing one letter and undoing it the texts match again and both flags drop; undoing past
// the last save gives a different text, so the flags stay.
void CTxtDraw::MarkUnmodifiedWhenSaved()
{
    if (!modified || !textArea.IsCreated() || textArea.GetText() != savedText)
        return;
    modified = 0;
    if (document)
        document->modified = false;
}

CIODraw* CTxtDraw::Revert()
{
    // The reload reports its own failure, so null needs no further message. The flags and the undo
    // list are touched only after a good read.
    if (ReloadTextFromFile(*this) != 0)
        return nullptr;
    untitled = 0;
    modified = 0;
    if (document) {
        document->modified = false;
        std::fill(std::begin(document->changedSinceRun), std::end(document->changedSinceRun), 0);
    }
    AddRecentFile(GetFrameTitle());
    // The undo steps belong to the text that was just replaced and would not fit the new one.
    ClearUndoList();
    SetMode(kModeSelect);
    return this;
}

// The view is a member of its frame and points back to it, so the two live and die together.
CTxtFrame::CTxtFrame()
{
    kind = kDrawText;
    draw = &view;
    view.frame = this;
    view.ioFrame = this;
}

CTxtFrame* CreateTextWindow(const std::string& path)
{
    platform::FrameWindow* main = MainFrameWindow();
    if (!main)
        return nullptr;
    ReleaseClosedFrames();
    // The frame is held locally until every step has worked; an early return destroys it and the
    // list is not touched.
    auto frame = std::make_unique<CTxtFrame>();
    if (!frame->CreateChildFrame(*main, "ckt", path) || !frame->view.CreateInFrame(frame.get()))
        return nullptr;
    auto doc = std::make_unique<CircuitDocument>();
    doc->kind = DOC_TEXT;
    doc->path = path;
    doc->displayName = FileNameOfPath(path);
    // A deck's file keeps no font: the window starts with the text defaults.
    if (CTxtDraw::newTextLooks)
        CTxtDraw::newTextLooks(*doc);
    if (!frame->view.InitDocument(std::move(doc)))
        return nullptr;
    frame->view.SetMode(kModeSelect);
    frame->view.flags |= kDrawOpen;
    TextFrames().push_back(std::move(frame));
    // The pointer does not pass ownership; the frame stays in the list.
    return TextFrames().back().get();
}

int ReloadTextFromFile(CTxtDraw& view)
{
    if (!view.document)
        return 0;
    // The title is the source of the path, so it must hold the full path of the file to read.
    view.document->path = view.GetFrameTitle();
    int code = ReloadTextFromFile(*view.document);
    if (code) {
        SetPendingMessageText(view.document->path.c_str());
        ReportMessage("E", code);
        // Tells the callers that the user has seen the message, so they do not report it again.
        return kMsgReported;
    }
    view.ShowDocumentText();
    view.savedText = view.textArea.GetText();
    view.untitled = 0;
    return 0;
}

CTxtFrame* OpenTextWindow(const std::string& name, int flags, int& code)
{
    std::string path;
    // An open window is returned as it is, without a fresh read. A frame of another type comes out
    // of the cast as null.
    if (CIOFrame* open = LocateDocumentToOpen(path, name, flags, kDrawText, code))
        return dynamic_cast<CTxtFrame*>(open);
    if (code)
        return nullptr;
    CTxtFrame* frame = CreateTextWindow(path);
    if (!frame) {
        code = kMsgInsufficientMemory;
    } else {
        frame->view.document->path = path;
        frame->view.document->displayName = FileNameOfPath(path);
        code = ReloadTextFromFile(frame->view);
    }
    if (code) {
        if (frame) {
            // Cleared first, so that the window whose read failed closes as one with nothing to
            // save.
            frame->view.modified = 0;
            frame->Close();
        }
        // A failed read arrives here as kMsgReported already, so this covers a window that could
        // not be made; with 0x80 that code goes back unreported.
        if (code != kMsgReported && !(flags & 0x80)) {
            ReportMessage("E", code);
            code = kMsgReported;
        }
        return nullptr;
    }
    frame->view.untitled = 0;
    // Either of these two bits keeps the path out of the recent files.
    if (!(flags & (0x200 | 0x800)))
        AddRecentFile(path);
    std::fill(std::begin(frame->view.document->changedSinceRun), std::end(frame->view.document->changedSinceRun), 0);
    if (flags & (0x40 | 0x400))
        frame->MatchTopFramePlacement();
    frame->view.SetMode(kModeSelect);
    return frame;
}

CTxtDraw* ReloadTextDocument(TextFile& written, bool activate)
{
    if (!written.IsOpen()) {
        written.Close();
        return nullptr;
    }
    // The length and the name are taken while the stream is still open. A length of zero or less
    // means there is nothing to show.
    const long length = written.Tell();
    const std::string path = written.fileName;
    const int closeCode = written.Close();
    if (length <= 0)
        return nullptr;
    CTxtDraw* view = nullptr;
    if (!Shell.batchMode) {
        view = dynamic_cast<CTxtDraw*>(FindOpenDocumentByPath(path));
        CTxtFrame* created = nullptr;
        if (!view) {
            created = CreateTextWindow(path);
            view = created ? &created->view : nullptr;
        }
        // The file is read even into a window that was already open, because its contents have
        // just been rewritten.
        if (view && ReloadTextFromFile(*view) != 0) {
            // On failure only a window made by this call is closed; one that was open before
            // stays.
            if (created) {
                created->view.modified = 0;
                created->Close();
            }
            view = nullptr;
        }
        if (view) {
            view->modified = 0;
            auto* frame = dynamic_cast<CMDIFrame*>(view->frame);
            if (frame && activate) {
                frame->BringToFront();
                frame->Activate();
            } else if (frame) {
                frame->ShowFrame(true);
            }
            view->textArea.SetFocus();
        }
    }
    // The close code is reported last, also in a batch run, and does not turn the returned view
    // into null.
    if (closeCode) {
        SetPendingMessageText(path.c_str());
        ReportMessage("E", closeCode);
    }
    return view;
}

namespace {

bool StartsWithUpper(const std::string& line, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return line.size() >= n && strncasecmp(line.c_str(), prefix, n) == 0;
}

std::string FirstWord(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return {};
    // Without a blank after the word the search gives npos; the count is then larger than what is
    // left and substr stops at the end of the line.
    return line.substr(start, line.find_first_of(" \t\r\n", start) - start);
}

}  // namespace

// With "R1 in out 10k" and the caret at column 3, 4 or 5, word is "in", statement is "R1" and
// isPart is false; at column 0 the word is "R1" and isPart is true.
bool ProbeAtCaret(const CTxtEdit& text, std::string& statement, std::string& word, bool& isPart) {
    const int caret = text.Caret();
    const int line = text.LineFromChar(caret);
    if (line < 0 || line >= text.GetLineCount()) return false;
    // Statements of a subcircuit's body name nodes and parts of each of its calls.
    int nesting = 0;
    // The scan starts at the first line because only the lines above tell whether the caret is
    // inside a block.
    for (int i = 0; i <= line; ++i) {
        const std::string l = text.GetLine(i);
        const size_t start = l.find_first_not_of(" \t");
        const std::string t = start == std::string::npos ? std::string() : l.substr(start);
        if (StartsWithUpper(t, ".SUBCKT ")) ++nesting;
        // Tested after the caret's own line was counted and before an .ENDS is taken off, so the
        // .SUBCKT and .ENDS lines are refused along with the body.
        if (i == line && nesting > 0) return false;
        // A stray .ENDS outside a block is ignored, which keeps the count from going below zero.
        if ((StartsWithUpper(t, ".ENDS ") || strcasecmp(FirstWord(t).c_str(), ".ENDS") == 0) && nesting > 0) {
            if (i == line) return false;
            --nesting;
        }
    }
    const std::string l = text.GetLine(line);
    const int column = caret - text.LineIndex(line);
    if (column < 0 || column > 1047) return false;
    // Positions outside the line count as blank, so widening the word stops at both ends of the
    // line without further tests.
    auto blank = [&](int i) { return i < 0 || i >= static_cast<int>(l.size()) || std::isspace(static_cast<unsigned char>(l[i])); };
    int at = column;
    // The caret stands between characters; right behind a word it still names that word.
    if (blank(at)) {
        if (blank(at - 1)) return false;
        --at;
    }
    int begin = at, end = at;
    while (!blank(begin - 1)) --begin;
    while (!blank(end + 1)) ++end;
    word = l.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin + 1));
    // A continuation line's statement began on the first line above without "+".
    int first = line;
    while (first > 0 && FirstWord(text.GetLine(first)).rfind("+", 0) == 0) --first;
    statement = FirstWord(text.GetLine(first));
    const size_t lead = l.find_first_not_of(" \t");
    // The first word of a continuation line is not the part, since the statement began further up.
    isPart = first == line && lead != std::string::npos && static_cast<int>(lead) == begin;
    // Comment lines and dot statements are refused here, after the outputs were filled, so those
    // hold meaning only when the result is true.
    return !word.empty() && !statement.empty() && statement[0] != '*' && statement[0] != '.';
}

}  // namespace ob7
