#pragma once
// The small dialogs the Component Editor opens: Sort (order, scope and what to sort),
// Move Parts (components of one group moved or copied to a group of any library) and
// Parts List (a library's components written as a delimited text file).

#include <string>

#include "ui/framework/dialogs.h"

namespace ob7 {

struct ComponentDef;
struct ComponentGroup;
struct ComponentLibrary;
class CComponentEditorDlg;

enum EditorDialogIds : int {
    // Sort.
    kSortTemplate = 127, kSortAlpha = 13060, kSortNatural = 13061, kSortLocal = 13062, kSortChildren = 13063,
    kSortPartNames = 13064, kSortGroupNames = 13065,
    // Move Parts.
    kMoveTemplate = 206, kMoveTree = 1325, kMoveList = 1326, kMoveButton = 12619, kMoveAddGroup = 12621,
    kMoveClose = 8,
    // Parts List.
    kPlTemplate = 131, kPlBrowse = 1151, kPlFile = 1152, kPlTabs = 1153, kPlSemicolon = 1154, kPlCommas = 1155,
    kPlSpaces = 1156, kPlMemo = 1162, kPlDefinition = 1163, kPlShape = 1164, kPlCost = 1165, kPlPower = 1166,
    kPlDouble = 1167, kPlSingle = 1168, kPlNone = 1169, kPlAll = 1170, kPlGroupOnly = 1173,
};

// The Sort dialog's choices, kept until the program ends.
struct SortSettings {
    int by = kSortNatural;
    int what = kSortChildren;
    bool partNames = true;
    bool groupNames = true;
};
SortSettings& CurrentSortSettings();
// Runs the Sort dialog; true on OK (the settings then hold the choice).
bool RunSortDialog(platform::Window* owner);

// Runs Move Parts over the editor's current group; true when something moved.
bool RunMovePartsDialog(CComponentEditorDlg& editor);

class CPartsListDlg : public CDialog2 {
public:
    CPartsListDlg(platform::Window* owner, ComponentLibrary& library);
    bool OnInitDialog() override;
    void OnOK() override;
    // Writes the list (all parts, or the group and its subgroups) and opens it in a text
    // window; false when the file could not be made (reported over owner).
    bool Write(const ComponentGroup* group, platform::Window* owner);
    const std::string& FileName() const { return file_; }

private:
    void WriteGroup(std::string& out, const ComponentGroup& group) const;
    void WriteRow(std::string& out, const ComponentDef& def) const;
    std::string Qualified(const std::string& text) const;
    ComponentLibrary& library_;
    std::string file_;
};

}  // namespace ob7
