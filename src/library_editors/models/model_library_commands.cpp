// The commands of the model library window: Add, Delete..., the name and memo edits,
// Pack, Go To..., Copy..., Merge... and the translation into SPICE text.

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "circuit/views/text_window.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/string_table.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "foundation/time_stamp.h"
#include "library_editors/models/library_form.h"
#include "library_editors/models/model_library_window.h"
#include "netlist/model_text.h"
#include "platform/system_services.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

constexpr int kMsgDeletePart = 14062;
constexpr int kFilterModelLibrary = 10123;
constexpr int kGoToTemplate = 310, kCopyTemplate = 309;
// A name holds up to 23 characters in a 24-byte array and a memo 40, each with one more byte for
// the closing zero.
constexpr size_t kNameLength = 23, kMemoLength = 40;

// Remembered for the whole run.
std::string CopyModelName, CopyLibraryPath;
// Stays empty until SetLibraryTextHeader is called, so OnTranslateToText tests it before the call.
LibraryTextHeader HeaderSource;

// A source of 23 or more characters fills the copied part without a closing zero, so the last byte
// is set by hand and longer names are cut.
void CopyName(char (&target)[24], const std::string& name) {
    std::strncpy(target, name.c_str(), kNameLength);
    target[kNameLength] = '\0';
}

bool NameTaken(const ModelLibrary& library, int modelType, const char* name) {
    return FindModelInLibrary(library, name, modelType) >= 0;
}

}  // namespace

void SetLibraryTextHeader(LibraryTextHeader source) { HeaderSource = std::move(source); }

// While the name is taken: a name shorter than 23 characters becomes its base followed by
// the next number of the counter; a full-length name is replaced by "new", the new base.
void MakeUniqueModelName(char (&name)[24], const ModelLibrary& library, int modelType) {
    // The number is put on the base, not on the last try, so digits do not pile up: with "D1"
    // taken the tries are "D11", "D12", "D13". A taken name of 23 characters becomes "new", and
    // the counter is stepped back so that the next tries are "new1", "new2".
    std::string base = name;
    for (int counter = 1; NameTaken(library, modelType, name); ++counter) {
        if (std::strlen(name) >= kNameLength) {
            base = "new";
            CopyName(name, base);
            --counter;
            continue;
        }
        CopyName(name, base + std::to_string(counter));
    }
}

// A new model has no name yet and is listed as "New". The row has to be added before
// UpdateControlStates and Layout, because both work from the number of rows in the list.
void CLBRDraw::OnAddModel() {
    CommitEdits();
    LibraryModel* m = library.AddModel(modelType_);
    if (!m) return;
    SetModified(1);
    LibraryForm& f = Form();
    f.AddString(kLbrNameList, "New");
    UpdateControlStates();
    f.Layout();
    SelectModel(f.ItemCount(kLbrNameList) - 1);
}

void CLBRDraw::OnDeleteModel() {
    LibraryModel* m = CurrentModel();
    if (!m) return;
    const int answer = ReportMessage("PSE", static_cast<platform::Window*>(this),
                                     kStyleOkCancel | kStyleSystemModal | kIconQuestion, kMsgDeletePart, m->name);
    if (answer != kButtonOk) return;
    SetModified(1);
    // Kept aside because RefillNameList selects the first row and so overwrites modelIndex_.
    const int index = modelIndex_;
    // The panel holds a pointer to the values of this model, so it is detached before the model is
    // removed.
    ReleaseShownValues();
    library.RemoveModel(m);
    RefillNameList();
    // The row above the deleted one is selected: after deleting row 3, row 2. For row 0 the refill
    // has already selected the new first row.
    if (index > 0) SelectModel(std::min(index - 1, Form().ItemCount(kLbrNameList) - 1));
}

void CLBRDraw::OnNameEdited() {
    LibraryModel* m = CurrentModel();
    if (!m) return;
    LibraryForm& f = Form();
    // The zeroed buffer is longer than the 23 characters copied, so the text is terminated before
    // SanitizeModelName changes it in place.
    char name[260] = {};
    std::strncpy(name, f.ItemText(kLbrNameEdit).substr(0, kNameLength).c_str(), kNameLength);
    SanitizeModelName(name);
    // The comparison minds case, so changing only "d1" to "D1" marks the library as modified.
    if (std::strcmp(name, m->name) != 0) SetModified(1);
    CopyName(m->name, name);
    // The row is replaced at its own index, so row n remains the nth model of the type. The flag
    // keeps OnControlNotify from taking the delete, insert and select for a choice by the user.
    f.filling = true;
    f.DeleteString(kLbrNameList, modelIndex_);
    f.InsertString(kLbrNameList, modelIndex_, m->name[0] ? m->name : "New");
    f.SetCurSel(kLbrNameList, modelIndex_);
    // The edit is written back because the stored name may differ from what was typed.
    f.SetItemText(kLbrNameEdit, m->name);
    f.filling = false;
}

void CLBRDraw::OnMemoEdited() {
    LibraryModel* m = CurrentModel();
    if (!m) return;
    const std::string memo = Form().ItemText(kLbrMemoEdit).substr(0, kMemoLength);
    // Compared before the copy below, so leaving the memo unchanged does not mark the library as
    // modified.
    if (memo != m->memo) SetModified(1);
    std::strncpy(m->memo, memo.c_str(), kMemoLength);
    m->memo[kMemoLength] = '\0';
}

void CLBRDraw::OnPack() {
    LibraryForm& f = Form();
    // The focus leaves the edit being typed in, which commits it.
    CommitEdits();
    f.FocusItem(kLbrPack);
    if (IsCreated()) SetCursor(platform::Cursor::Wait);
    // Read after CommitEdits, so a pending edit still counts as a change, while the sort by itself
    // leaves the flag as it was.
    const int keep = modified;
    ReleaseShownValues();
    library.Sort();
    modified = keep;
    if (IsCreated()) SetCursor(platform::Cursor::Arrow);
    // Rows stand for positions in the library, which the sort has changed, so the list is built
    // again and its first row selected.
    RefillNameList();
}

void CLBRDraw::OnGoToParameter() {
    if (!CurrentModel()) return;
    CommitEdits();
    FieldInputRecord record;
    record.templateId = kGoToTemplate;
    record.parent = this;
    record.textLimit = 32;
    record.flags = 0x400;
    if (RunFieldInputDialog(record) != 1) return;
    if (!Parameters().GoToParameter(record.text)) platform::Services().Beep(0);
}

void CLBRDraw::OnCopyModel() {
    CommitEdits();
    LibraryModel* current = CurrentModel();
    FieldInputRecord record;
    record.templateId = kCopyTemplate;
    record.parent = this;
    // The dialog proposes the selected model, or the name used last when the current type has no
    // model.
    record.text = current ? current->name : CopyModelName;
    record.textLimit = kNameLength + 1;
    if (CopyLibraryPath.empty()) CopyLibraryPath = GetFrameTitle();
    record.text2 = CopyLibraryPath;
    record.text2Limit = 260;
    record.flags = 0x40 | 0x400;
    if (RunFieldInputDialog(record) != 1) return;
    CopyModelName = record.text;
    CopyLibraryPath = Trimmed(record.text2);
    SetModified(1);

    // The target: this window, another open window of the file, or the file itself.
    CLBRDraw* targetView = this;
    // Used only when no window has the target file open. It lives until the end of this method, so
    // the file must be saved before returning.
    ModelLibrary fileLibrary;
    ModelLibrary* target = &library;
    if (strcasecmp(CopyLibraryPath.c_str(), GetFrameTitle().c_str()) != 0) {
        targetView = dynamic_cast<CLBRDraw*>(FindOpenDocumentByPath(CopyLibraryPath));
        if (targetView) {
            target = &targetView->library;
        } else {
            if (fileLibrary.Load(CopyLibraryPath.c_str(), true) != 0) return;
            target = &fileLibrary;
        }
    }
    // The source is looked up by the name typed in the dialog, in this window and the current
    // type, so it need not be the selected model.
    LibraryModel* source = FindModelExact(CopyModelName, modelType_);
    LibraryModel* copy = source ? target->AddModel(modelType_) : nullptr;
    if (copy) {
        // Only as many values as the type has parameters are copied. Source and copy have the same
        // type, so the count fits both.
        const int count = ModelTypeRow(modelType_).paramCount;
        std::memcpy(copy->values, source->values, sizeof(double) * count);
        std::memcpy(copy->memo, source->memo, sizeof copy->memo);
        std::string name = source->name;
        // 18 characters and "_copy" make exactly the 23 allowed. "D1N4148" becomes "D1N4148_copy",
        // and if that is taken too, "D1N4148_copy1".
        if (targetView == this) name = name.substr(0, 18) + "_copy";
        // The copy itself, still nameless, does not count against its own name.
        char unique[24];
        CopyName(unique, name);
        MakeUniqueModelName(unique, *target, modelType_);
        CopyName(copy->name, unique);
    }
    if (target == &fileLibrary) {
        if (int code = fileLibrary.Save(CopyLibraryPath.c_str())) {
            SetPendingMessageText(CopyLibraryPath.c_str());
            ReportMessage("PE", static_cast<platform::Window*>(this), code);
        }
        return;
    }
    if (!copy) return;
    targetView->SetModified(1);
    const std::string copiedName = copy->name;
    LibraryForm& f = targetView->Form();
    f.SetRedraw(false);
    targetView->SelectModelType(modelType_);
    // Matched without wildcards, so that no character of the name is read as a pattern.
    targetView->SelectModelName(copiedName, false);
    f.SetRedraw(true);
}

void CLBRDraw::OnMerge() {
    CommitEdits();
    std::string path;
    if (FileOpenDialog(this, FirstDefaultFolder(kLibraryPath), path, kFilterModelLibrary, "Merge") != 1 ||
        path.empty())
        return;
    // Merged through a list of its own: a file that fails to load leaves this one as it was.
    ModelLibrary merged;
    if (merged.Load(path.c_str(), true) != 0) return;
    // The models themselves change lists and are not copied: each is unlinked before it is added,
    // and the loop ends when the merged list is empty. Names are not compared, so a model of the
    // same name and type appears twice.
    while (LibraryModel* m = merged.First()) {
        merged.models.Unlink(m);
        library.models.AddTail(m);
    }
    SetModified(1);
    RefillNameList();
}

void CLBRDraw::OnTranslateToText() {
    CommitEdits();
    std::string path = GetFrameTitle();
    ReplaceFileExtension(path, "LIB");
    if (RunSaveAsDialog(this, nullptr, path, 2) < 0 || path.empty()) return;
    TextFile out;
    if (int code = out.OpenWrite(path.c_str())) {
        SetPendingMessageText(path.c_str());
        ReportMessage("PE", static_cast<platform::Window*>(this), code);
        return;
    }
    if (IsCreated()) SetCursor(platform::Cursor::Wait);
    std::string user, company;
    int stampBits = 0;
    // Without a source the names stay empty and the stamp bits zero.
    if (HeaderSource) HeaderSource(user, company, stampBits);
    out.Printf("*****\n* %s %s %s\n", GetFileNameAndExtension(path).c_str(), user.c_str(), company.c_str());
    const std::string stamp = FormatTimeDateStamp(stampBits, true);
    if (!stamp.empty()) out.Printf("* %s\n", stamp.c_str());
    out.WriteText("*****\n");
    // Going by type first groups the statements by model type, whatever the order in the library.
    // Within a type the library order is kept.
    for (int n = 0; n < kLibraryTypeCount; ++n) {
        const int type = LibraryModelType(n);
        const ModelTypeInfo& row = ModelTypeRow(type);
        for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m)) {
            // A model without a name is left out, as its statement would have nothing to be called
            // by.
            if (m->modelType != type || !m->name[0]) continue;
            if (m->memo[0]) out.Printf("*** %s\n", m->memo);
            std::string text = FormatModelStatement(type, kModelTextContinuation,
                                                    reinterpret_cast<const ModelValueSlot*>(m->values),
                                                    row.paramCount, m->name, nullptr, nullptr, 80);
            // Carriage returns are dropped so that these lines end like the others written here,
            // with a newline alone.
            std::erase(text, '\r');
            out.Printf("%s\n", text.c_str());
        }
    }
    if (IsCreated()) SetCursor(platform::Cursor::Arrow);
    ReloadTextDocument(out, true);
}

}  // namespace ob7
