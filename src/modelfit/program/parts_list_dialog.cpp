// The Parts List dialog.

#include "modelfit/program/parts_list_dialog.h"

#include "foundation/paths.h"
#include "modelfit/part_list.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/model_frame.h"
#include "modelfit/program/model_help.h"
#include "platform/accelerator.h"

namespace ob7::modelfit {
namespace {

using platform::ControlKind;

// Shows the open documents beside the part names of one of them and applies the Edit commands to
// whole parts. Each document has its own list control, found by adding its serial to
// kPartsListFirstParts; the lists share one rectangle, and ShowDocumentList makes only the one for
// shownSerial_ visible. Sync brings entries and names back in line with the frame's documents, and
// FillPartList rebuilds a single list. List positions stand for part positions, so a list must be
// refilled after its document's parts change and before its indexes are used again.
constexpr int kCut = 10301, kCopy = 10302, kPaste = 10303, kClear = 10304, kSelectAll = 10305;
constexpr int kFrameKeys = 500;  // the frame's keys outside edit fields
const platform::Rect kPartListRect{92, 16, 172, 196};

platform::DialogTemplate PartsListTemplate() {
    platform::DialogTemplate t;
    t.id = kPartsListDialogId;
    t.caption = "Parts List";
    t.size = {180, 222};
    t.controls = {
        {ControlKind::Static, -1, "Library", {8, 5, 84, 14}},
        {ControlKind::Static, -2, "Parts", {92, 5, 172, 14}},
        {ControlKind::ListBox, kPartsListDocuments, "", {8, 16, 84, 196}},
        {ControlKind::PushButton, kPartsListClose, "&Close", {8, 202, 58, 216}},
        {ControlKind::PushButton, kDialogHelpButton, "&Help...", {66, 202, 116, 216}},
    };
    return t;
}

}  // namespace

PartsListDialog::PartsListDialog(ModelFrame& frame) : Dialog(PartsListTemplate()), frame_(frame) {
    ConnectHelpButton(*this, kPartsListDialogId);
}

void PartsListDialog::Open() {
    if (IsCreated()) {
        Show(true);
        SetFocus();
        return;
    }
    // A dialog made again starts from its template: the lists of earlier documents go.
    MutableTemplate() = PartsListTemplate();
    // The fresh template has no part lists, so a serial left from the last showing would make
    // ShowDocumentList hide a control that does not exist.
    shownSerial_ = -1;
    CreateModeless(&frame_);
}

bool PartsListDialog::OnInitDialog() {
    const std::vector<DocumentWindow*> documents = frame_.Documents();
    for (DocumentWindow* window : documents) AddDocument(*window);
    DocumentWindow* active = frame_.FindActiveDocument();
    if (active) ShowDocumentList(active->Serial());
    // With no active document there is no part list to focus, so the focus goes to the document
    // list.
    FocusItem(active ? kPartsListFirstParts + active->Serial() : kPartsListDocuments);
    return false;
}

void PartsListDialog::AddDocument(DocumentWindow& window) {
    const int listId = kPartsListFirstParts + window.Serial();
    // A list control may already exist for this serial, and is then reused. Serial 3, for example,
    // uses control 102 + 3 = 105.
    if (!HasItem(listId))
        AddControl({ControlKind::MultiListBox, listId, "", kPartListRect, platform::kCtlHidden});
    const int item = AddString(kPartsListDocuments, GetFileTitle(window.Document().Title) + ".MDL");
    // The serial is stored with the entry because positions shift when entries of closed documents
    // are deleted.
    SetItemData(kPartsListDocuments, item, window.Serial());
    FillPartList(window);
}

void PartsListDialog::FillPartList(DocumentWindow& window) {
    const int listId = kPartsListFirstParts + window.Serial();
    ResetContent(listId);
    // One string per part, in document order: PartAt and PartIndex convert between list and
    // document on that basis.
    for (const ModelDataPart& part : window.Document().Parts) AddString(listId, part.Texts[0]);
}

void PartsListDialog::ShowDocumentList(int serial) {
    // The old list is hidden first, since all lists occupy the same place. A serial of -1 means
    // there is none to hide.
    if (shownSerial_ >= 0) ShowItem(kPartsListFirstParts + shownSerial_, false);
    shownSerial_ = serial;
    for (int i = 0; i < ItemCount(kPartsListDocuments); ++i)
        if (ItemData(kPartsListDocuments, i) == serial) SetCurSel(kPartsListDocuments, i);
    if (serial >= 0) ShowItem(kPartsListFirstParts + serial, true);
}

// The document is looked up by serial each time instead of keeping a pointer, so a window closed
// meanwhile gives null rather than a dangling pointer.
DocumentWindow* PartsListDialog::FindShownDocument() const {
    for (DocumentWindow* window : frame_.Documents())
        if (window->Serial() == shownSerial_) return window;
    return nullptr;
}

void PartsListDialog::Sync() {
    if (!IsCreated()) return;
    const std::vector<DocumentWindow*> documents = frame_.Documents();
    // Entries of closed documents go; their lists stay hidden.
    for (int i = ItemCount(kPartsListDocuments) - 1; i >= 0; --i) {
        const int serial = static_cast<int>(ItemData(kPartsListDocuments, i));
        bool open = false;
        for (DocumentWindow* window : documents) open = open || window->Serial() == serial;
        if (open) continue;
        // The loop counts down, so this deletion does not move the entries still to be visited.
        DeleteString(kPartsListDocuments, i);
        ShowItem(kPartsListFirstParts + serial, false);
        // Forgetting the serial lets the end of Sync choose another document to show.
        if (serial == shownSerial_) shownSerial_ = -1;
    }
    for (DocumentWindow* window : documents) {
        bool listed = false;
        for (int i = 0; i < ItemCount(kPartsListDocuments); ++i)
            listed = listed || ItemData(kPartsListDocuments, i) == window->Serial();
        if (!listed) {
            AddDocument(*window);
            continue;
        }
        // A list whose names no longer match its document's parts is filled again.
        const int listId = kPartsListFirstParts + window->Serial();
        const PartList& parts = window->Document().Parts;
        // The counts are compared first; the loop below then never asks for an index beyond the
        // list. Refilling only on a difference also keeps the user's selection when nothing
        // changed.
        bool same = ItemCount(listId) == static_cast<int>(parts.size());
        int i = 0;
        for (auto at = parts.begin(); same && at != parts.end(); ++at, ++i) same = ItemString(listId, i) == at->Texts[0];
        if (!same) FillPartList(*window);
    }
    if (shownSerial_ < 0) {
        // When the shown document is gone, the last entry takes its place; with no entries left,
        // shownSerial_ stays -1.
        const int last = ItemCount(kPartsListDocuments) - 1;
        if (last >= 0) ShowDocumentList(static_cast<int>(ItemData(kPartsListDocuments, last)));
    }
}

void PartsListDialog::SelectOnly(DocumentWindow& window, const ModelDataPart* part) {
    if (!IsCreated()) return;
    const int listId = kPartsListFirstParts + window.Serial();
    const int index = PartIndex(window.Document(), part);
    for (int i = 0; i < ItemCount(listId); ++i) SetSel(listId, i, false);
    // A part that is not in the document leaves the list with nothing selected, as the loop above
    // has already cleared it.
    if (index < 0) return;
    SetCurSel(listId, index);
    for (int i = 0; i < ItemCount(listId); ++i) SetSel(listId, i, i == index);
}

void PartsListDialog::SelectListedPart() {
    DocumentWindow* window = FindShownDocument();
    if (!window) return;
    MdlDocument& doc = window->Document();
    ModelDataPart* part = PartAt(doc, CurSel(kPartsListFirstParts + shownSerial_));
    // Nothing happens when no part is picked or the picked one is already current, so closing the
    // list does not needlessly activate a window.
    if (!part || part == doc.CurrentPart) return;
    window->Activate();
    window->View().SelectPart(*part);
}

void PartsListDialog::CloseList() {
    if (!IsCreated()) return;
    // The pick must be read before Destroy, because it comes from the list control.
    SelectListedPart();
    Destroy();
    frame_.SetFocus();
}

void PartsListDialog::OnControlNotify(int id, platform::Notify code) {
    if (id == kPartsListDocuments && code == platform::Notify::SelChange) {
        const int item = CurSel(kPartsListDocuments);
        // Choosing the entry that is already shown does nothing.
        if (item >= 0 && ItemData(kPartsListDocuments, item) != shownSerial_)
            ShowDocumentList(static_cast<int>(ItemData(kPartsListDocuments, item)));
    } else if (id == kPartsListFirstParts + shownSerial_ && code == platform::Notify::DoubleClick) {
        SelectListedPart();
    } else if (id == kPartsListClose && code == platform::Notify::Clicked) {
        CloseList();
    } else if (code == platform::Notify::SetFocus) {
        // A name typed into a document shows here once the user comes back.
        Sync();
    }
}

bool PartsListDialog::OnControlKey(int id, const platform::KeyEvent& event) {
    // Keys are translated with the frame's own table. A missing table or an unmatched key gives 0,
    // and returning false then reports the key as not handled.
    const platform::AcceleratorTable* keys = platform::FindAccelerators(kFrameKeys);
    const int command = keys ? keys->Translate(event) : 0;
    if (!command) return false;
    frame_.ExecuteCommand(command);
    return true;
}

bool PartsListDialog::CanEdit(int command) const {
    if (!IsCreated() || shownSerial_ < 0) return false;
    const int listId = kPartsListFirstParts + shownSerial_;
    switch (command) {
        case kCut: case kCopy: case kClear: return ItemCount(listId) > 0;
        case kPaste: return !PartsClipboard.empty();
        case kSelectAll: return !SelectedItems(listId).empty();
        default: return false;
    }
}

void PartsListDialog::Edit(int command) {
    DocumentWindow* window = FindShownDocument();
    if (!window) return;
    MdlDocument& doc = window->Document();
    const int listId = kPartsListFirstParts + shownSerial_;
    // Taken before any edit, because FillPartList empties the list and the selection goes with it.
    const std::vector<int> selected = SelectedItems(listId);
    if (command == kSelectAll) {
        for (int i = 0; i < ItemCount(listId); ++i) SetSel(listId, i, true);
        return;
    }
    frame_.BeginWait();
    EditParts(*window, command, selected);
    frame_.EndWait();
    window->View().SelectPart(*doc.CurrentPart);
}

void PartsListDialog::EditParts(DocumentWindow& window, int command, const std::vector<int>& selected) {
    MdlDocument& doc = window.Document();
    const int listId = kPartsListFirstParts + window.Serial();
    switch (command) {
        case kCopy:
            CopyPartsToClipboard(doc, selected);
            break;
        case kCut:
            // The copy must come before the removal: the selected indexes refer to the parts as
            // they stand now, and afterwards those parts are gone.
            CopyPartsToClipboard(doc, selected);
            RemoveParts(doc, selected);
            FillPartList(window);
            break;
        case kClear:
            RemoveParts(doc, selected);
            FillPartList(window);
            // The refilled list has lost its selection, so the part that is current after the
            // removal is selected.
            SetSel(listId, PartIndex(doc, doc.CurrentPart), true);
            break;
        case kPaste: {
            // The count before pasting is the index of the first pasted part, as the pasted parts
            // are expected at the end. With 4 parts and 2 pasted, first is 4 and items 4 and 5 end
            // up selected.
            const int first = ItemCount(listId);
            const int pasted = PasteParts(doc);
            FillPartList(window);
            if (pasted) SetCurSel(listId, first);
            for (int i = 0; i < ItemCount(listId); ++i) SetSel(listId, i, i >= first);
            break;
        }
        default:
            break;
    }
}

}  // namespace ob7::modelfit
