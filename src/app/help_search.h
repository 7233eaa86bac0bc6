#pragma once
// The lists of the program's help file. Help/Search for Help On: the keywords, narrowed
// to those that begin with what the user types. Help/Contents: the topics' titles in
// the file's order, narrowed to those that hold the typed text. Display (a double click,
// Return) shows the chosen line's topic in the help window.

#include <vector>

#include "netlist/text_help_topics.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

constexpr int kHelpSearchTemplate = 17801;
constexpr int kHelpContentsTemplate = 17800;
// The help file's topic on where to report problems and ask questions (Help/Product Support).
constexpr int kProductSupportTopic = 3;

class CHelpSearchDlg : public CDialog2 {
public:
    enum class List { Keywords, Contents };
    explicit CHelpSearchDlg(List list = List::Keywords);
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    // The list again: the lines that match the typed text, the first selected.
    void FillList();
    void Display();
    List list_;
    std::vector<const TextHelpTopic*> lineTopics_;  // the topic of each listed line
};

// Runs the dialog (Help/Search for Help On).
void RunHelpSearch();
// Runs the dialog on the topics' titles (Help/Contents).
void RunHelpContents();

}  // namespace ob7
