/*
 * Puts the open documents aside in temporary copies and brings them back later.
 * SaveDocumentsForDemo appends a record for each document it has written and closed;
 * RestoreDocumentsAfterDemo works through that list and empties it. When a save fails midway, the
 * list holds just the documents already closed, so the caller can still restore those.
 */
#include "app/demo_documents.h"

#include <filesystem>

#include "app/circuit_analysis.h"
#include "app/main_frame.h"
#include "foundation/messages.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/text_window.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

bool IsDocumentKind(int kind) { return kind == kDrawSchematic || kind == kDrawText || kind == kDrawModelLibrary; }

// The document windows the user sees (schematics, text windows, model libraries), in
// list order; hidden ones (a macro read for its parts) are not the user's.
std::vector<CIODraw*> OpenDocuments() {
    // Collected into a separate list, so that the callers can close windows while they walk it.
    std::vector<CIODraw*> documents;
    for (CDraw* view : ViewList())
        if (!(view->flags & (kDrawHidden | kDrawHiddenCopy)) && IsDocumentKind(view->drawType) && view->frame &&
            view->frame->IsCreated())
            if (auto* document = dynamic_cast<CIODraw*>(view)) documents.push_back(document);
    return documents;
}

// The title with its extension replaced by "1", "2" ... up to a name that is free.
std::string TemporaryName(const std::string& title) {
    // A title main.ckt gives main.1, or main.2 when main.1 exists. A folder in the title is kept.
    std::filesystem::path base(title);
    for (int n = 1;; ++n) {
        std::filesystem::path candidate = base;
        candidate.replace_extension(std::to_string(n));
        if (!std::filesystem::exists(candidate)) return candidate.string();
    }
}

void CloseDemoDocument(CIODraw* document) {
    // With the modified flag cleared, closing has no changes to ask about.
    document->SetModified(0);
    if (document->frame) document->frame->Close();
}

}  // namespace

bool SaveDocumentsForDemo(std::vector<SavedDocument>& saved) {
    if (Shell.analysisKind != -1) EndCircuitAnalysis();
    for (CIODraw* document : OpenDocuments()) {
        SavedDocument record;
        record.title = document->GetFrameTitle();
        record.temporary = TemporaryName(record.title);
        // Read before CloseDemoDocument clears the flag.
        record.modified = document->IsModified();
        record.kind = document->drawType;
        record.hasFile = document->untitled ? 0 : 1;
        if (const int code = document->SaveToFile(record.temporary)) {
            ReportMessage("E", code);
            return false;
        }
        // Added only after the copy was written: a record stands for a document that can be
        // reopened.
        saved.push_back(record);
        CloseDemoDocument(document);
    }
    return true;
}

void CloseDemoDocuments() {
    for (CIODraw* document : OpenDocuments()) CloseDemoDocument(document);
}

void RestoreDocumentsAfterDemo(std::vector<SavedDocument>& saved) {
    for (const SavedDocument& record : saved) {
        CMDIFrame* frame = nullptr;
        if (record.kind == kDrawText) {
            int code = 0;
            frame = OpenTextWindow(record.temporary, 0x800, code);  // no recent-file entry
        } else {
            frame = OpenFileByKind(record.temporary, record.kind);
        }
        if (frame) {
            frame->SetTitle(record.title);
            // The window was opened from the temporary copy, so the document's path has to be
            // turned back to the original as well as the title.
            if (auto* view = dynamic_cast<CCTDraw*>(frame->draw); view && view->document) view->document->path = record.title;
            if (auto* document = dynamic_cast<CIODraw*>(frame->draw)) {
                document->untitled = record.hasFile ? 0 : 1;
                document->SetModified(record.modified);
            }
        }
        // With an error code passed in, a copy that cannot be deleted does not throw and the
        // remaining documents are still restored.
        std::error_code error;
        std::filesystem::remove(record.temporary, error);
    }
    saved.clear();
}

}  // namespace ob7
