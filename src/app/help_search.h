#pragma once
// Help/Search for Help On: the keywords of the program's help file in a list that
// follows what the user types; Display (or a double click) shows the chosen keyword's
// topic in the help window.

#include "ui/framework/dialogs.h"

namespace ob7 {

constexpr int kHelpSearchTemplate = 17801;

class CHelpSearchDlg : public CDialog2 {
public:
    CHelpSearchDlg();
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    // The list again: the keywords that begin with the typed text, the first selected.
    void FillList();
    void Display();
};

// Runs the dialog (Help/Search for Help On).
void RunHelpSearch();

}  // namespace ob7
