// The frame's commands on a document's part list as a whole: Parts List, Find Part,
// Sort, Merge, Revert and Change Polarity.

#include <string>
#include <vector>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "modelfit/model_settings.h"
#include "modelfit/part_list.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/find_part_dialog.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/model_help.h"
#include "modelfit/program/parts_list_dialog.h"
#include "platform/file_dialog.h"

namespace ob7::modelfit {
namespace {

// Runs the commands that act on a whole part list and keeps the Parts List dialog in step with
// them. Every id in kPartListCommands is routed to RunPartListCommand, which works on the active
// document, while PartListCommandEnabled decides whether a command is available. Commands that
// change the parts leave the switch with break and share the closing steps that select the current
// part in the view and refresh the dialog; the others return early. A new command needs its id in
// the array as well as a case in both switches.
constexpr int kCommandRevert = 10206, kCommandMerge = 10209, kCommandSort = 10210;
constexpr int kCommandChangePolarity = 10322;
constexpr int kCommandPartsList = 10500, kCommandFindPart = 10501;
constexpr int kCommandCloseList = 10512;  // Enter
const int kPartListCommands[] = {kCommandRevert, kCommandMerge, kCommandSort, kCommandChangePolarity,
                                 kCommandPartsList, kCommandFindPart, kCommandCloseList};

}  // namespace

std::vector<DocumentWindow*> ModelFrame::Documents() {
    // Closed windows are dropped first, so the list holds no entry for them. The pointers are
    // borrowed from documents_, so fetch them again rather than keep them.
    PruneClosedDocuments();
    std::vector<DocumentWindow*> windows;
    for (auto& window : documents_) windows.push_back(window.get());
    return windows;
}

PartsListDialog& ModelFrame::PartsList() {
    // The dialog object is made on first use and then kept. PartsListOpen tests the pointer
    // itself, so asking whether the list is open does not create it.
    if (!partsList_) partsList_ = std::make_unique<PartsListDialog>(*this);
    return *partsList_;
}

bool ModelFrame::PartsListOpen() const { return partsList_ && partsList_->IsOpen(); }

void ModelFrame::SyncPartsList() {
    if (PartsListOpen()) partsList_->Sync();
}

void ModelFrame::RegisterPartListCommands() {
    for (int id : kPartListCommands) OnCommand(id, [this](int id) { RunPartListCommand(id); });
}

// Gives 1 for enabled, 0 for disabled and -1 for an id that is not handled here, so callers must
// not treat the result as a plain bool.
int ModelFrame::PartListCommandEnabled(int id, DocumentWindow* window) {
    const bool document = window != nullptr;
    switch (id) {
        case kCommandRevert: case kCommandMerge: case kCommandSort: case kCommandFindPart:
            return document;
        case kCommandPartsList: return document && !PartsListOpen();
        case kCommandChangePolarity:
            return document && window->Document().CurrentPart && HasPolarity(*window->Document().CurrentPart);
        case kCommandCloseList: return PartsListOpen();
        default: return -1;
    }
}

void ModelFrame::RunPartListCommand(int id) {
    // Handled before the document lookup, so the list can be closed even when no document is
    // active.
    if (id == kCommandCloseList) {
        if (PartsListOpen()) partsList_->CloseList();
        return;
    }
    DocumentWindow* window = ActiveDocument();
    if (!window) return;
    // The fields were committed: a model name typed in shows in the Parts List.
    SyncPartsList();
    MdlDocument& doc = window->Document();
    switch (id) {
        case kCommandPartsList:
            PartsList().Open();
            return;
        case kCommandFindPart:
            if (ModelDataPart* part = FindPart(window, doc)) {
                window->View().SelectPart(*part);
                if (PartsListOpen()) partsList_->SelectOnly(*window, part);
            }
            return;
        case kCommandSort:
            BeginWait();
            SortParts(doc);
            EndWait();
            break;
        case kCommandMerge: {
            platform::FileDialogOptions options;
            options.title = "Merge";
            options.filters = {{"Model Data Files (*.mdl)", "*.mdl;*.MDL"}, {"All Files (*.*)", "*"}};
            options.folder = NewFileFolder(kLibraryPath);
            options.defaultExtension = "MDL";
            options.help = [] { ShowHelp(kCommandOpen, kCommandOpen); };
            const std::vector<std::string> paths = platform::RunOpenFileDialog(window, options);
            // An empty result means no file was chosen; the document and its selection stay
            // untouched.
            if (paths.empty()) return;
            BeginWait();
            const int code = MergeFile(doc, paths.front());
            EndWait();
            if (code) ReportMessage("PE", window, code);
            else
                ReportMessage("PF", window, "%s successfully merged into %s\nMerged parts placed at the end of the list in this file.",
                              paths.front().c_str(), doc.Title.c_str());
            break;
        }
        case kCommandRevert:
            // Any answer but Yes leaves before the document is touched.
            if (ReportMessage("PSBF", window, kStyleYesNo | kIconQuestion, "", "Revert to the disk version ?") !=
                kButtonYes)
                return;
            // A file that no longer reads leaves the parts as they were.
            if (const int code = RevertDocument(doc)) ReportMessage("PE", window, code);
            break;
        case kCommandChangePolarity:
            // The document is marked as modified only when ChangePolarity reports success, so a
            // part without a counterpart does not cause a needless change mark.
            if (doc.CurrentPart && ChangePolarity(*doc.CurrentPart)) doc.Modified = doc.NeedsRedraw = true;
            break;
        default:
            return;
    }
    // Reached after a failed merge or revert too, since those only report the error and then
    // break.
    window->View().SelectPart(*doc.CurrentPart);
    SyncPartsList();
}

}  // namespace ob7::modelfit
