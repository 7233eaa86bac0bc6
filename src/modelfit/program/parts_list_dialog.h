#pragma once
// The Parts List: a modeless dialog with the open documents on the left and, on the
// right, the part names of the one selected there. Picking a part shows it in its
// document; while the dialog is open the Edit commands cut, copy, paste and clear whole
// parts between documents through the part clipboard.

#include <vector>

#include "modelfit/model_data.h"
#include "platform/dialog.h"

namespace ob7::modelfit {

class DocumentWindow;
class ModelFrame;

constexpr int kPartsListDialogId = 6601;
constexpr int kPartsListDocuments = 101;
constexpr int kPartsListFirstParts = 102;  // the part list of a document: 102 + its serial
constexpr int kPartsListClose = 23;

class PartsListDialog : public platform::Dialog {
public:
    explicit PartsListDialog(ModelFrame& frame);

    // Creates the dialog, or brings it to the top when it is open.
    void Open();
    bool IsOpen() const { return IsCreated(); }
    // Shows the part picked in the list, then closes the dialog.
    void CloseList();

    // The entries follow the open documents, and each document's list its part names.
    void Sync();
    // The serial of the document whose parts are shown, -1 for none.
    int ShownSerial() const { return shownSerial_; }
    // Selects only this part of the document's list (when the list is shown).
    void SelectOnly(DocumentWindow& window, const ModelDataPart* part);

    // Cut, Copy, Paste, Clear and Select All (10301..10305) on the shown part list.
    void Edit(int command);
    bool CanEdit(int command) const;

    bool OnInitDialog() override;
    void OnOK() override { CloseList(); }
    void OnCancel() override { CloseList(); }
    void OnControlNotify(int id, platform::Notify code) override;
    // The frame's keys work while the dialog has the focus.
    bool OnControlKey(int id, const platform::KeyEvent& event) override;

private:
    DocumentWindow* FindShownDocument() const;
    void AddDocument(DocumentWindow& window);
    void FillPartList(DocumentWindow& window);
    void ShowDocumentList(int serial);
    void SelectListedPart();
    // Cut, Copy, Paste and Clear on the document's parts and its list.
    void EditParts(DocumentWindow& window, int command, const std::vector<int>& selected);
    ModelFrame& frame_;
    int shownSerial_ = -1;
};

}  // namespace ob7::modelfit
