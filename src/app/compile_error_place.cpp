#include "app/compile_error_place.h"

#include <strings.h>

#include "app/document_openers.h"
#include "libraries/attribute_ids.h"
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

// The window in front; the pane that shows the place.
int BringForward(CCirDraw& view) {
    if (auto* frame = dynamic_cast<CMDIFrame*>(view.frame)) {
        frame->BringToFront();
        frame->Activate();
    }
    return view.GetActivePane() >= 0 ? view.GetActivePane() : CCirDraw::kMainPane;
}

// The object or grid text alone selected (its state), its page in the pane.
void SelectAlone(CCirDraw& view, int pane, uint8_t& state, int page) {
    for (const auto& object : view.document->objects) object->state &= ~1;
    for (const auto& text : view.document->gridTexts) text->state &= ~1;
    state |= 1;
    view.ShowTab(pane, page);
    view.InvalidateAll();
}

// A line of a schematic's statements (its title line, its text area, then its statement
// grid texts): the text area's line is selected, or the grid text on its page.
void ShowSchematicStatementLine(CCirDraw& view, int line) {
    CircuitDocument& doc = *view.document;
    int textLines = 0;
    for (char c : doc.text) textLines += c == '\n';
    if (!doc.text.empty() && doc.text.back() != '\n') ++textLines;
    const int pane = BringForward(view);
    if (line >= 1 && line <= textLines) {
        view.ShowTab(pane, -1);
        SelectLogicalLine(view, line - 1);
        return;
    }
    int statement = line - 1 - textLines;
    for (const auto& t : doc.gridTexts) {
        if (t->text.empty() || t->text[0] != '.' || statement-- != 0) continue;
        SelectAlone(view, pane, t->state, t->page);
        return;
    }
}

}  // namespace

void ShowStatementPlace(CCTDraw& view, const std::string& file, int line) {
    if (auto* schematic = dynamic_cast<CCirDraw*>(&view); schematic && (file.empty() || file == view.document->path)) {
        ShowSchematicStatementLine(*schematic, line);
        return;
    }
    if (!file.empty() && file != view.document->path &&
        ClassifyDocumentFile(file) == FileContent::SchematicCircuit) {
        // A statement of a macro: its schematic opens in a window.
        if (CCirDraw* macro = SchematicViewForError(view, file)) ShowSchematicStatementLine(*macro, line);
        return;
    }
    FindResult.Clear();
    FindResult.kind = FR_TEXT;
    FindResult.position = line;
    if (file.empty() || file == view.document->path) {
        FindResult.document = view.document.get();
    } else {
        FindResult.path = file;
        FindResult.documentKind = kDrawText;
    }
    GoToFindResult();
}

void ShowCompileErrorPlace(CCTDraw& view) {
    const CompileErrorSource place = ErrorSource;
    if (place.state == 1 && !Shell.batchMode) {
        if (CCirDraw* schematic = SchematicViewForError(view, place.file))
            if (CircuitObject* part = FindErrorPart(*schematic->document))
                SelectAlone(*schematic, BringForward(*schematic), part->state, part->page);
    } else if (place.state == 3) {
        ShowStatementPlace(view, place.file, place.line);
    }
    ClearErrorSource();
}

}  // namespace ob7
