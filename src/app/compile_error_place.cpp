#include "app/compile_error_place.h"

#include <strings.h>

#include "app/document_openers.h"
#include "circuit/attribute_ids.h"
#include "circuit/circuit_document.h"
#include "circuit/views/find_dialog.h"
#include "netlist/compiler/compile_error_source.h"
#include "schematic/schematic_view.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

// The schematic view that shows the file, opened in a window when none does.
CCirDraw* SchematicViewForError(CCTDraw& view, const std::string& file) {
    if (file.empty() || file == view.document->path) return dynamic_cast<CCirDraw*>(&view);
    CCTFrame* frame = OpenDocumentForError(file);
    return frame ? dynamic_cast<CCirDraw*>(frame->View()) : nullptr;
}

// The recorded part in the document: the first with its definition and PART text, else
// the object at its recorded place.
CircuitObject* FindErrorPart(CircuitDocument& doc) {
    for (const auto& object : doc.objects) {
        CircuitObject& o = *object;
        if (o.kind != OK_COMPONENT || o.def != ErrorSource.def) continue;
        const AttrNode* name = o.FindAttr(ATTR_PART);
        if (name && strcasecmp(name->value.c_str(), ErrorSource.partName.c_str()) == 0) return &o;
    }
    const int index = ErrorSource.line;
    if (index < 0 || index >= static_cast<int>(doc.objects.size())) return nullptr;
    CircuitObject& o = *doc.objects[static_cast<size_t>(index)];
    return o.kind == OK_COMPONENT ? &o : nullptr;
}

// The part alone selected, its page in the active pane, the window in front.
void SelectErrorPart(CCirDraw& view, CircuitObject& part) {
    for (const auto& object : view.document->objects) object->state &= ~1;
    for (const auto& text : view.document->gridTexts) text->state &= ~1;
    part.state |= 1;
    const int pane = view.GetActivePane() >= 0 ? view.GetActivePane() : CCirDraw::kMainPane;
    view.ShowTab(pane, part.page);
    view.InvalidateAll();
    if (auto* frame = dynamic_cast<CMDIFrame*>(view.frame)) {
        frame->BringToFront();
        frame->Activate();
    }
}

// A line of a schematic's statements (its title line, its text area, then its statement
// grid texts): the text area's line is selected, or the grid text on its page.
void ShowSchematicStatementLine(CCirDraw& view, int line) {
    CircuitDocument& doc = *view.document;
    int textLines = 0;
    for (char c : doc.text) textLines += c == '\n';
    if (!doc.text.empty() && doc.text.back() != '\n') ++textLines;
    const int pane = view.GetActivePane() >= 0 ? view.GetActivePane() : CCirDraw::kMainPane;
    if (auto* frame = dynamic_cast<CMDIFrame*>(view.frame)) {
        frame->BringToFront();
        frame->Activate();
    }
    if (line >= 1 && line <= textLines) {
        view.ShowTab(pane, -1);
        SelectLogicalLine(view, line - 1);
        return;
    }
    int statement = line - 1 - textLines;
    for (const auto& t : doc.gridTexts) {
        if (t->text.empty() || t->text[0] != '.' || statement-- != 0) continue;
        for (const auto& object : doc.objects) object->state &= ~1;
        for (const auto& text : doc.gridTexts) text->state &= ~1;
        t->state |= 1;
        view.ShowTab(pane, t->page);
        view.InvalidateAll();
        return;
    }
}

void ShowErrorLine(CCTDraw& view) {
    if (auto* schematic = dynamic_cast<CCirDraw*>(&view); schematic && (ErrorSource.file.empty() || ErrorSource.file == view.document->path)) {
        ShowSchematicStatementLine(*schematic, ErrorSource.line);
        return;
    }
    if (!ErrorSource.file.empty() && ErrorSource.file != view.document->path &&
        ClassifyDocumentFile(ErrorSource.file) == FileContent::SchematicCircuit) {
        // A statement of a macro: its schematic opens in a window.
        if (CCirDraw* macro = SchematicViewForError(view, ErrorSource.file)) ShowSchematicStatementLine(*macro, ErrorSource.line);
        return;
    }
    FindResult.Clear();
    FindResult.kind = FR_TEXT;
    FindResult.position = ErrorSource.line;
    if (ErrorSource.file.empty() || ErrorSource.file == view.document->path) {
        FindResult.document = view.document.get();
    } else {
        FindResult.path = ErrorSource.file;
        FindResult.documentKind = kDrawText;
    }
    GoToFindResult();
}

}  // namespace

void ShowCompileErrorPlace(CCTDraw& view) {
    const CompileErrorSource place = ErrorSource;
    if (place.state == 1 && !Shell.batchMode) {
        if (CCirDraw* schematic = SchematicViewForError(view, place.file))
            if (CircuitObject* part = FindErrorPart(*schematic->document)) SelectErrorPart(*schematic, *part);
    } else if (place.state == 3) {
        ShowErrorLine(view);
    }
    ClearErrorSource();
}

}  // namespace ob7
