#pragma once
// The Model Default Editor: minimum, initial value and maximum of every model parameter
// per device type, eight parameter rows at a time. Each field is written into the table
// as it is left; Cancel restores the table as it was when the editor opened.

#include "platform/dialog.h"

namespace ob7::modelfit {

constexpr int kCommandModelDefaults = 10000;
constexpr int kDefaultsTypeList = 800;
constexpr int kDefaultsScrollBar = 801;
constexpr int kDefaultsNameRow = 100;  // + row: the parameter's name
constexpr int kDefaultsMinRow = 200;   // + row: the Min, Initial and Max fields
constexpr int kDefaultsInitialRow = 300;
constexpr int kDefaultsMaxRow = 400;
constexpr int kDefaultsResetButton = 27;
constexpr int kDefaultsRows = 8;

class ModelDefaultEditor : public platform::Dialog {
public:
    // deviceType: the active document's current part's type, or -1 for the type chosen
    // the last time (DIODE the first time).
    explicit ModelDefaultEditor(int deviceType = -1);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;

    int ShownType() const { return type_; }
    int ScrollPosition() const { return position_; }

private:
    void ShowType(int deviceType);
    void FillRows();
    // Reads a field into the entry of its row and column and writes it back formatted.
    void CommitField(int id);
    void CommitFocusedField();
    int requestedType_;
    int type_ = 0;
    int position_ = 0;
    bool closed_ = false;  // the fields no longer write into the table
};

}  // namespace ob7::modelfit
