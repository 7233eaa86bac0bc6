/*
 * Runs a circuit view: commands bound in the constructor act on the document and its text area,
 * and edits that count as changes are announced through OnDocumentChanged. The text exists twice,
 * in the document and in the text area: ShowDocumentText copies it to the screen, and
 * SyncTextToDocument copies it back before a save writes it. InitDocument brings a document in,
 * giving up the registration of the one held before. BeginEditUndo has to run before the change it
 * covers, because it stores the state found at that moment.
 */
#include "circuit/views/cct_draw.h"

#include <cstring>

#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "circuit/protected_file.h"
#include "circuit/views/colour_font_page.h"
#include "circuit/views/find_dialog.h"
#include "circuit/views/password_dialogs.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "ui/framework/colour_controls.h"
#include "ui/framework/dialogs.h"
#include "foundation/paths.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

// Read in the CCTDraw constructor, so a view made while this is still null goes without the added
// commands.
CircuitViewCommands addViewCommands = nullptr;

}  // namespace

void SetCircuitViewCommands(CircuitViewCommands add)
{
    addViewCommands = add;
}

CCTDraw::CCTDraw()
{
    drawType = kDrawSchematic;
    OnCommand(kCommandZoomIn, [this](int id) { ZoomStep(id); });
    OnCommand(kCommandZoomOut, [this](int id) { ZoomStep(id); });
    // Find, Repeat Last Find and F3 work on the text area, which is the input target of
    // every circuit view that has one. During an analysis F3 belongs to the analysis
    // window.
    OnCommand(kCmdFind, [this](int) { FindInText(*this, true); });
    OnCommand(kCmdRepeatFind, [this](int) { FindInText(*this, false); });
    OnCommand(kCmdRepeatFindKey, [this](int) {
        if (Shell.analysisKind == -1)
            FindInText(*this, false);
    });
    for (int id : {kCmdFind, kCmdRepeatFind, kCmdRepeatFindKey})
        OnUpdate(id, [](platform::CommandUI& ui) { ui.Enable(); });
    OnCommand(kCmdTextColour, [this](int) { OnTextColor(); });
    OnUpdate(kCmdTextColour, [](platform::CommandUI& ui) { ui.Enable(); });
    OnCommand(kCmdSaveAsOB5V1, [this](int) { SaveAsOlderVersion(kCircuitVersion503); });
    OnCommand(kCmdSaveAsOB5V2, [this](int) { SaveAsOlderVersion(kCircuitVersion520); });
    OnCommand(kCmdSaveAsOB6, [this](int) { SaveAsOlderVersion(kCircuitVersion60); });
    // One range handler serves the three translate commands, which relies on their ids being
    // consecutive (18503 to 18505).
    OnUpdateRange(kCmdSaveAsOB5V1, kCmdSaveAsOB6, [this](platform::CommandUI& ui) {
        ui.Enable(document && document->kind == DOC_SCHEMATIC && Shell.analysisKind == -1);
    });
    OnCommand(kCmdMaterialsReport, [this](int) { MaterialsReport(); });
    OnUpdate(kCmdMaterialsReport, [this](platform::CommandUI& ui) { OnUpdateMaterialsReport(ui); });
    OnCommand(kCmdSaveProtected, [this](int) { SaveProtectedCopyCommand(); });
    OnUpdate(kCmdSaveProtected, [this](platform::CommandUI& ui) {
        ui.Enable(document && document->kind == DOC_SCHEMATIC && Shell.analysisKind == -1);
    });
    OnCommand(kCmdReplace, [this](int) { ReplaceInText(*this); });
    OnUpdate(kCmdReplace, [this](platform::CommandUI& ui) {
        ui.Enable(textArea.IsCreated() && Shell.analysisKind == -1 && !Shell.digitalPathDialogOpen);
    });
    if (addViewCommands)
        addViewCommands(*this);
}

void CCTDraw::SetTextAreaFont(const FontRecord* font, bool redraw)
{
    // A null font means that document->textFont was already changed in place and just has to be
    // passed on to the text area.
    if (font && document)
        document->textFont = *font;
    if (document && textArea.IsCreated())
        textArea.SetFont(document->textFont, redraw);
}

void CCTDraw::ZoomStep(int command)
{
    if (!document || !ZoomTextFont(document->textFont, command))
        return;
    SetTextAreaFont(nullptr, true);
    OnDocumentChanged();
}

void CCTDraw::Properties()
{
    if (!document)
        return;
    // Static, so the sheets of all circuit views share one remembered position.
    static RememberedPosition position;
    CPropertySheet2 sheet("Properties", &position, nullptr, this);
    // "Text" and "Text Background".
    CColorFontPage colours(*document);
    sheet.AddPage(colours);
    std::unique_ptr<CPropertyPage2> toolBar = MakeWindowToolBarPage(*this);
    if (toolBar)
        sheet.AddPage(*toolBar);
    // Copied before the dialog runs, because the colour page writes straight into the document's
    // font record when it is applied.
    const FontRecord before = document->textFont;
    if (sheet.DoModal() == 1) {
        SetTextAreaFont(nullptr, true);
        // A text page keeps no font in its file.
        if (document->kind != DOC_TEXT && std::memcmp(&before, &document->textFont, sizeof before) != 0)
            OnDocumentChanged();
    }
    InvalidateAll();
    if (textArea.IsCreated())
        textArea.SetFocus();
}

void CCTDraw::OnUpdateProperties(platform::CommandUI& ui)
{
    const bool running = Shell.runInProgress && !Shell.runPaused && !Shell.dynamicDC;
    ui.Enable(!running && !Shell.digitalPathDialogOpen);
    CIODraw::OnUpdateProperties(ui);
}

CCTDraw::~CCTDraw()
{
    // The body runs before the members are destroyed, so the document still exists while it is
    // taken off the register.
    if (registered_ && document)
        UnregisterOpenDocument(*document);
}

std::function<void(CCTDraw&)> CCTDraw::documentTaken;

bool CCTDraw::InitDocument(std::unique_ptr<CircuitDocument> doc)
{
    // A hidden open of this document takes the text as edited, not as last saved.
    SyncOpenDocumentText = [](CircuitDocument& d) {
        // The hook captures no view. It searches the view list for the one that owns the document,
        // so it stays valid after the view that installed it is gone.
        for (CDraw* view : ViewList())
            if (auto* cct = dynamic_cast<CCTDraw*>(view); cct && cct->document.get() == &d)
                cct->SyncTextToDocument();
    };
    // The old document must leave the register first, since the assignment below destroys it.
    if (registered_ && document)
        UnregisterOpenDocument(*document);
    document = doc ? std::move(doc) : std::make_unique<CircuitDocument>();
    document->hidden = false;
    RegisterOpenDocument(*document);
    registered_ = true;
    modified = document->modified ? 1 : 0;
    // A view without a window gets no text area here and still succeeds. When creation fails, the
    // document is already registered and the destructor takes it off again.
    if (IsCreated() && !textArea.IsCreated() && !textArea.Create(this, 1, TextAreaHasOwnScrollBars()))
        return false;
    if (textArea.IsCreated()) {
        textArea.Move(ClientRect());
        ShowDocumentText();
    }
    // Comes after the text area is filled, so an override finds the text and font in place.
    OnDocumentShown();
    if (documentTaken)
        documentTaken(*this);
    return true;
}

void CCTDraw::SyncTextToDocument()
{
    // Without a text area the document's own text is the current one and is left as it is.
    if (document && textArea.IsCreated())
        document->text = textArea.GetText();
}

void CCTDraw::ShowDocumentText()
{
    if (!document || !textArea.IsCreated())
        return;
    // Set without a redraw, as the text is replaced straight after.
    textArea.SetFont(document->textFont, false);
    textArea.SetText(document->text);
    // Older undo steps hold text of the previous contents and would bring it back into this
    // document.
    ClearUndoList();
}

std::unique_ptr<UndoEntry> CCTDraw::NewUndoEntry()
{
    // BeginEditUndo and RestoreEditState look for this type by dynamic_cast; with another entry
    // type the text would be left out of the undo step.
    return std::make_unique<CircuitUndoEntry>();
}

UndoEntry* CCTDraw::BeginEditUndo(const std::string& label)
{
    UndoEntry* entry = CIODraw::BeginEditUndo(label);
    // The cast also gives null when the base class returned no entry, and then nothing is stored.
    if (auto* state = dynamic_cast<CircuitUndoEntry*>(entry); state && textArea.IsCreated()) {
        state->text = textArea.GetText();
        textArea.GetSel(state->selStart, state->selEnd);
        if (document)
            state->font = document->textFont;
    }
    return entry;
}

void CCTDraw::RestoreEditState()
{
    // Exchanges the entry's state with the view's, so the same entry serves undo and redo. If the
    // entry holds "R1 1 0 1k" and the area shows "R1 1 0 2k", afterwards the area shows 1k and the
    // entry holds 2k for the next swap.
    auto* state = dynamic_cast<CircuitUndoEntry*>(CurrentUndo());
    if (state && textArea.IsCreated()) {
        std::string text = textArea.GetText();
        int start = 0, end = 0;
        textArea.GetSel(start, end);
        // The text goes in before the selection, because the stored positions belong to that text.
        textArea.SetText(state->text);
        textArea.SetSel(state->selStart, state->selEnd);
        state->text = std::move(text);
        state->selStart = start;
        state->selEnd = end;
        if (document) {
            std::swap(state->font, document->textFont);
            SetTextAreaFont(nullptr, true);
        }
    }
    CIODraw::RestoreEditState();
    if (textArea.IsCreated())
        textArea.SetFocus();
}

void CCTDraw::OnTextColor()
{
    if (!document)
        return;
    // The sheet works on a copy, so leaving it without a choice does not touch the document.
    uint8_t colour = document->textFont.color;
    if (RunColourSheet(this, colour)) {
        // Taken before the colour is assigned, so that the undo entry keeps the old colour in its
        // font record.
        BeginEditUndo("Color Change");
        document->textFont.color = colour;
        SetTextAreaFont(nullptr, true);
        // The colour is kept with the circuit's text.
        OnDocumentChanged();
    }
    if (textArea.IsCreated())
        textArea.SetFocus();
}

void CCTDraw::OnUpdateMaterialsReport(platform::CommandUI& ui)
{
    ui.Enable(document && document->kind == DOC_SCHEMATIC && Shell.analysisKind == -1);
}

int CCTDraw::SaveAsOlderVersion(int32_t version)
{
    if (!document)
        return 0;
    std::string name;
    if (BrowseSaveName(name) != 1)
        return kMsgReported;
    SyncTextToDocument();
    // The document stays what it was: its path, version and modified state.
    const bool wasModified = document->modified;
    // Both values are put back after the write, whether it succeeded or not, since the document
    // goes on as the file it was opened from.
    const int32_t wasVersion = document->fileVersion;
    // For the oldest layout the nodes are numbered in the document before it is written.
    if (version <= kCircuitVersion503)
        NumberSchematicNodes(*document, false);
    int code = SaveCircuitFile(*document, name, version);
    document->modified = wasModified;
    document->fileVersion = wasVersion;
    if (code) {
        ReportMessage("E", code);
        return code;
    }
    if (version <= kCircuitVersion520)
        AddRecentFile(name);
    return 0;
}

void CCTDraw::SaveProtectedCopyCommand()
{
    // An empty password ends the command before anything is written.
    const std::string password = AskNewPasswordTwice();
    if (password.empty())
        return;
    // Three writes follow one another: the circuit under its own name, a plain copy under the new
    // name, and the protected form made from that copy. A failed step, or no name given, stops the
    // ones after it.
    if (Save() != 0)
        return;
    std::string name;
    if (BrowseSaveName(name) != 1 || SaveFile(name) != 0)
        return;
    if (int code = SaveProtectedCopy(name, password)) {
        // The plain circuit file stays as it was written.
        ReportMessage("ME", "File:", name.c_str(), code);
    }
}

int CCTDraw::SaveToFile(const std::string& path)
{
    if (!document)
        return 0;
    SyncTextToDocument();
    // A nonzero answer ends the save before the file is touched, and the view's modified flag
    // stays as it was.
    if (int code = ConfirmOverwriteOfChangedFile(*document, path))
        return code;
    int code = SaveCircuitDocument(*document, path);
    if (code == 0)
        modified = 0;
    return code;
}

CIODraw* CCTDraw::Revert()
{
    // The frame's title serves as the path of the file to read again.
    const std::string path = GetFrameTitle();
    auto doc = std::make_unique<CircuitDocument>();
    doc->path = path;
    // The file is read into a separate document, so a failed load leaves the view with its present
    // contents.
    if (LoadCircuitDocument(*doc, path, 0) != 0)
        return nullptr;
    InitDocument(std::move(doc));
    untitled = 0;
    // Cleared after InitDocument, which sets the flag from the document it takes.
    modified = 0;
    AddRecentFile(path);
    // ShowDocumentText empties the list just for a view that has a text area; this covers a view
    // without one.
    ClearUndoList();
    SetMode(kModeSelect);
    return this;
}

bool CCTDraw::TranslateTextHelpKey(const platform::KeyEvent& event)
{
    // F1 with a modifier, or with the focus elsewhere, returns false and is left to the caller.
    if (event.key != platform::key::F(1) || event.modifiers != 0 || !textArea.IsCreated() || !textArea.HasFocus())
        return false;
    ExecuteCommand(kCmdContextHelp);
    return true;
}

void CCTDraw::OnDocumentChanged()
{
    // Both the view's own flags and the document are told of the change.
    SetModified(1);
    changedMark = 1;
    if (document)
        document->NoteDrawingChange();
}

void CCTDraw::OnSize(int width, int height)
{
    // The area is one unit larger than the size passed in: 400 by 300 gives a rectangle ending at
    // 401, 301.
    if (textArea.IsCreated())
        textArea.Move(platform::Rect{0, 0, width + 1, height + 1});
}

void CCTDraw::OnSetFocus()
{
    if (textArea.IsCreated())
        textArea.SetFocus();
}

}  // namespace ob7
