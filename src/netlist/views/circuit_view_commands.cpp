/*
 * Hooks the netlist commands onto circuit views and carries out those that read or edit a view's
 * text. InstallCircuitViewCommands hands AddCircuitViewCommands to the view code, and that
 * function ties command ids to handlers and to the conditions under which they are enabled. The
 * handlers that edit wrap the text area in an EditorTextPage, build a NetlistCircuit on it and let
 * the netlist code write through Replace. Around such an edit the order is fixed: BeginEditUndo,
 * raise undoLock, write, lower undoLock, SyncTextToDocument, OnDocumentChanged.
 */
#include "netlist/views/circuit_view_commands.h"

#include "circuit/views/cct_draw.h"
#include "netlist/analysis_statements.h"
#include "netlist/compiler/schematic_circuit.h"
#include "netlist/name_tries.h"
#include "netlist/netlist_text_page.h"
#include "netlist/model_library.h"
#include "netlist/param_statements.h"
#include "netlist/spice_to_library.h"
#include "netlist/text_help_topics.h"
#include "netlist/text_page_ops.h"
#include "netlist/views/netlist_export_dialogs.h"
#include "netlist/views/refresh_models_dialog.h"
#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "platform/help_viewer.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/shell_state.h"

#include <algorithm>
#include <memory>

namespace ob7 {

namespace {

// Asks the document and not drawType, so the answer does not depend on what the view is drawing at
// the moment.
bool IsSchematicView(const CCTDraw& view) { return view.document && view.document->kind == DOC_SCHEMATIC; }

// The view's text area as the netlist's text page: every change goes through the editor.
class EditorTextPage : public NetlistTextPage {
public:
    // The text is a copy taken here and renewed by Replace; a change made to the text area by
    // another way while the page lives is not seen.
    explicit EditorTextPage(CCTDraw& view) : view_(view), text_(view.textArea.GetText()) {}
    std::string Title() const override { return view_.GetFrameTitle(); }
    const std::string& Text() const override { return text_; }
    void Replace(size_t begin, size_t end, const std::string& text) override {
        // An end before begin becomes an empty range, and an end past the text is cut to its size:
        // with 50 bytes, (10, 4) inserts at 10 and (10, 90) replaces 10 to 50.
        end = std::min(std::max(end, begin), text_.size());
        view_.textArea.SetSel(static_cast<int>(begin), static_cast<int>(end));
        view_.textArea.ReplaceSel(text);
        // Read back from the editor, so that the next offsets count in the text it really holds.
        text_ = view_.textArea.GetText();
    }

private:
    CCTDraw& view_;
    std::string text_;
};

// A schematic's text area as its read sees the statements: after a title line, which the
// read passes over. Changes go into the text area.
class TitledTextPage : public NetlistTextPage {
public:
    // The title must bring its own line end, since the editor's text is joined directly behind it.
    TitledTextPage(EditorTextPage& editor, std::string title)
        : editor_(editor), title_(std::move(title)), text_(title_ + editor.Text()) {}
    std::string Title() const override { return editor_.Title(); }
    const std::string& Text() const override { return text_; }
    void Replace(size_t begin, size_t end, const std::string& text) override {
        const size_t skip = title_.size();
        // Offsets count the title, which the editor does not have: with a title of 10 bytes, 14 to
        // 20 becomes 4 to 10 in the editor. The part of a range that lies inside the title falls
        // to 0, so the title is not written into the text area.
        editor_.Replace(std::max(begin, skip) - skip, std::max(end, skip) - skip, text);
        text_ = title_ + editor_.Text();
    }

private:
    EditorTextPage& editor_;
    // title_ has to stay declared before text_, because the constructor builds text_ from title_
    // and members are initialised in the order of declaration.
    std::string title_, text_;
};

}  // namespace

std::string CircuitViewServices::Title() const { return view_.GetFrameTitle(); }
bool CircuitViewServices::IsSchematic() const { return view_.drawType == kDrawSchematic; }
bool CircuitViewServices::IsModified() const { return view_.modified != 0; }
int CircuitViewServices::AnalysisKind() const { return Shell.analysisKind; }
void* CircuitViewServices::ReportOwner() const { return &view_; }
int CircuitViewServices::ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope,
                                             const std::string&, int line) {
    // The ob7:: is needed: without it the name finds this member function and not the free
    // function.
    return ob7::ApplyParamStatement(tables, text, scope, StatementOrigin{nullptr, line}, 5);
}

void AddCircuitViewCommands(CCTDraw& view) {
    view.OnCommand(kCmdRefreshModels, [&view](int) { RefreshViewModels(view); });
    view.OnUpdate(kCmdRefreshModels, [&view](platform::CommandUI& ui) {
        // A running analysis is kept out by this condition; RefreshViewModels itself checks the
        // view's kind and its text area again.
        ui.Enable((view.drawType == kDrawText || IsSchematicView(view)) && !AnalysisActive() &&
                  !Shell.digitalPathDialogOpen);
    });
    view.OnCommand(kCmdTextContextHelp, [&view](int) { OnTextContextHelp(view); });
    view.OnCommand(kCmdTranslateToLibrary, [&view](int) { TranslateSpiceToLibrary(view); });
    view.OnUpdate(kCmdTranslateToLibrary, [&view](platform::CommandUI& ui) {
        ui.Enable(view.drawType == kDrawText && !AnalysisActive());
    });
    // File/Translate of a schematic into netlists for other programs.
    view.OnCommand(kCmdSchematicToSpice, [&view](int) { OnSchematicToSpice(view); });
    view.OnUpdate(kCmdSchematicToSpice, [&view](platform::CommandUI& ui) {
        ui.Enable(IsSchematicView(view) && !AnalysisActive() && !Shell.digitalPathDialogOpen);
    });
    view.OnCommand(kCmdTranslatePcb, [&view](int) { OnTranslatePcb(view); });
    view.OnUpdate(kCmdTranslatePcb, [&view](platform::CommandUI& ui) {
        ui.Enable(IsSchematicView(view) && !AnalysisActive());
    });
}

void InstallCircuitViewCommands() {
    SetCircuitViewCommands(&AddCircuitViewCommands);
    // An exported netlist or its error log comes up in a text window.
    SetExportFileViewer([](TextFile& written) { ReloadTextDocument(written, true); });
}

void TranslateSpiceToLibrary(CCTDraw& view) {
    const std::string title = view.GetFrameTitle();
    std::string path = ProposedLibraryName(title);
    // The path goes in as the proposal and comes back as the choice; a negative result or an empty
    // name ends the command before anything is written.
    if (RunSaveAsDialog(&view, &view, path, 3) < 0 || path.empty()) return;
    ModelLibrary library;
    // The text area comes first because the document's copy follows it only at SyncTextToDocument.
    const std::string text =
        view.textArea.IsCreated() ? view.textArea.GetText() : (view.document ? view.document->text : std::string());
    TranslateSpiceTextToLibrary(text, title, library);
    if (int code = library.Save(path.c_str())) ReportMessage("dE", static_cast<void*>(&view), code);
}

int RefreshViewModels(CCTDraw& view) {
    const bool schematic = IsSchematicView(view);
    if ((view.drawType != kDrawText && !schematic) || !view.textArea.IsCreated()) return 0;
    // Declared before the circuit that works on them, so that they are destroyed after it.
    CircuitViewServices services(view);
    EditorTextPage page(view);
    const std::string before = page.Text();
    // A schematic's parts are its drawing's; the models and subcircuits they use go into
    // its text area.
    TitledTextPage titled(page, "*" + view.GetFrameTitle() + "\n");
    // The cast gives both branches one type; the two page classes share a base but do not convert
    // to each other.
    NetlistCircuit circuit(services, schematic ? static_cast<NetlistTextPage&>(titled) : page);
    CircuitRead read;
    // For a text circuit the function handed on stays empty.
    if (schematic) read = [&view](NetlistCircuit& c) { return ReadSchematicCircuit(*view.document, c); };
    // One undo step holds the text as it was; the editor records none of its own.
    bool changing = false;
    const int code = OnRefreshModels(
        circuit, &view,
        [&] {
            // The undo step has to be begun before the lock goes up, while the text is still the
            // old one.
            view.BeginEditUndo("Refresh Models");
            ++view.undoLock;
            changing = true;
        },
        read);
    // The lock is lowered only if the callback above raised it; a refresh that stops before its
    // first change leaves the count as it was.
    if (changing) {
        --view.undoLock;
        view.SyncTextToDocument();
        // Compared by content, so a refresh that writes the same text again does not mark the
        // circuit as changed.
        if (page.Text() != before) view.OnDocumentChanged();
    }
    view.textArea.SetFocus();
    return code;
}

int WriteViewAnalysisStatements(CCTDraw& view, int kind, const AnalysisSetup& setup, const AnalysisSetup* asRead) {
    if (Shell.batchMode || view.drawType != kDrawText || !view.textArea.IsCreated()) return 0;
    if (asRead && *asRead == setup) return 0;
    int start = 0, end = 0;
    view.textArea.GetSel(start, end);
    // Kept as a line number, since character offsets shift when statements above the caret are
    // rewritten.
    const int caretLine = view.textArea.LineFromChar(start);
    const std::string textBefore = view.textArea.GetText();
    CircuitViewServices services(view);
    const auto write = [&](NetlistTextPage& page) {
        NetlistCircuit circuit(services, page);
        // Becomes the set-up as the window was opened with it, so that the writer can compare it
        // with the new one.
        NetlistAnalysisSetup before = circuit.analysis;
        if (asRead) SetNetlistAnalysis(before, kind, *asRead);
        SetNetlistAnalysis(circuit.analysis, kind, setup);
        return WriteAnalysisStatements(circuit, kind, 80, asRead ? &before : nullptr);
    };
    // Written into a copy first: statements that come out as they stood change nothing,
    // and the undo step before (the program's own .OPTIONS change) stays the last one.
    {
        StringTextPage copy(view.GetFrameTitle(), textBefore);
        // A failure or an unchanged result ends here, before the editor or its undo list is
        // touched.
        if (const int code = write(copy); code || copy.Text() == textBefore) return code;
    }
    view.BeginEditUndo("Analysis limits change");
    ++view.undoLock;
    EditorTextPage page(view);
    const int code = write(page);
    --view.undoLock;
    const int caret = view.textArea.LineIndex(std::min(caretLine, view.textArea.GetLineCount() - 1));
    view.textArea.SetSel(caret, caret);
    view.SyncTextToDocument();
    view.OnDocumentChanged();
    view.textArea.SetFocus();
    return code;
}

bool RecordOptionsChangeUndo(CCTDraw& view, const std::vector<OptionValueText>& changes) {
    if (changes.empty() || !view.document || !view.textArea.IsCreated()) return false;
    view.BeginEditUndo(".OPTIONS change");
    ++view.undoLock;
    {
        // The inner block ends the circuit and its page before the lock is lowered, so their whole
        // life falls under the one undo step.
        CircuitViewServices services(view);
        EditorTextPage page(view);
        NetlistCircuit circuit(services, page);
        auto* gridTexts = IsSchematicView(view) ? &view.document->gridTexts : nullptr;
        // One circuit takes the changes in turn, so a later option is written into the text the
        // earlier ones left.
        for (const OptionValueText& change : changes)
            WriteOptionsStatement(circuit, change.name, change.value, gridTexts);
    }
    --view.undoLock;
    view.SyncTextToDocument();
    view.OnDocumentChanged();
    if (IsSchematicView(view)) view.InvalidateAll();
    return true;
}

// The 0 for an unknown topic is what lets OnTextContextHelp go on to the line's own help.
int ShowHelpKey(CCTDraw&, const std::string& topic) {
    const TextHelpTopic* found = FindHelpKeyword(topic);
    if (!found) return 0;
    platform::help::ShowTopic(found->title, found->text);
    return 1;
}

void OnTextContextHelp(CCTDraw& view) {
    if (!view.textArea.IsCreated()) return;
    int start = 0, end = 0;
    view.textArea.GetSel(start, end);
    // A selected word on one line that names something is looked up as a keyword first.
    if (end > start && view.textArea.LineFromChar(start) == view.textArea.LineFromChar(end)) {
        // A selection that takes in the line end finishes on the next line, so a whole selected
        // line does not come here but goes to the statement help below.
        const std::string word = view.textArea.GetSelText();
        if (!HasIllegalNameChar(word, false) && ShowHelpKey(view, word)) return;
    }
    std::string line = view.textArea.GetLine(view.textArea.LineFromChar(start));
    if (line.size() > 2048) line.resize(2048);
    ShowDotCommandHelp(view, line);
}

void ShowDotCommandHelp(CCTDraw& view, const std::string& text) {
    const bool schematic = view.drawType == kDrawSchematic;
    // A text window counts as the input target in any case, a schematic only while its text area
    // has the focus; this decides whether a leading device letter gets help.
    const bool inputTarget = !schematic || view.textArea.HasFocus();
    const int context = DotCommandHelpContext(text, schematic, inputTarget);
    if (!context) return;
    if (const TextHelpTopic* topic = FindTextHelpTopic(context)) platform::help::ShowTopic(topic->title, topic->text);
}

}  // namespace ob7
