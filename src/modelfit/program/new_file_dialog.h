#pragma once
// The New File dialog: the name of the new data file and the kind of its first part.

#include <string>

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kNewFileDialogId = 8500;
constexpr int kNewFileNameEdit = 101;
constexpr int kNewFileFirstKind = 10350;  // radio buttons 10350..10358: DIODE .. CORE

class NewFileDialog : public platform::Dialog {
public:
    // Offers the name; the kind chosen last is checked.
    explicit NewFileDialog(std::string name);
    bool OnInitDialog() override;
    // Takes the name (a bare name gets the extension "MDL" and the model library
    // folder) and remembers the kind for new parts; an empty name keeps the dialog open.
    void OnOK() override;
    void OnCancel() override;

    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace ob7::modelfit
