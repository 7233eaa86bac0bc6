#pragma once
// Options/Global Settings (Ctrl+Shift+G): the simulation options and the integration
// method, edited as texts. OK stores the rows that may change now, parses them, solves
// Dynamic DC again when it is on and saves the settings.

#include "ui/framework/dialogs.h"

namespace ob7 {

class CGlobalSettingsDlg : public CDialog2 {
public:
    static constexpr int kTemplate = 18408, kStandardDefault = 5640, kPowerDefault = 5641, kMethodGroup = 5650;
    // The label of an option row: its name, left of the row's edit.
    static constexpr int kFirstLabel = 5700;

    explicit CGlobalSettingsDlg(platform::Window* parent = nullptr);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // The help line shows the prompt of the option under the mouse (its label too).
    void OnControlHover(int id) override;

    CStatusLine helpLine;

private:
    // One default set (1 standard, 2 power) into the controls; nothing is stored.
    void ShowDefaultSet(int set);
    void ShowPrompt(int id);
};

// The handler of command 18408: runs the dialog. 1 OK, 2 Cancel.
int ShowGlobalSettings();

}  // namespace ob7
