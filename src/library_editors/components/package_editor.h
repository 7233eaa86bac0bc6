#pragma once
// The Package Editor (Windows/Package Editor): the packages of the package list by the
// first character of their component's name, each with its package name, its names for
// the circuit-board programs and, pin by pin, the component pin (and gate) it carries and
// its name on the board. Merge takes in the packages of another file. Edits act on the
// live list; closing saves the list to the
// package file or reads it back from there, then warns of packages whose component
// does not exist.

#include <string>
#include <vector>

#include "libraries/package.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum PackageEditorIds : int {
    kPeTemplate = 20498, kPePinCount = 20402, kPeComponent = 20404, kPeAdd = 20406, kPeTotal = 20407,
    kPeList = 20409, kPeScroll = 20410, kPeAddComplex = 20411, kPeDelete = 20412, kPeGateLabel = 20413,
    kPeDuplicate = 20414, kPeMerge = 20415, kPeTabs = 20416, kPeName = 20420, kPeAccel = 20421, kPeOrcad = 20422,
    kPeProtel = 20423, kPePads = 20424, kPeRowLabel = 20430, kPeRowGate = 20450, kPeRowPin = 20470,
    kPeRowBoard = 20484, kPeFind = 20499, kPeInfo = 1269, kPeClose = 23,
};
constexpr int kPackageRows = 14;

class CPackageEditorDlg : public CDialog2 {
public:
    CPackageEditorDlg();

    bool OnInitDialog() override;
    void OnOK() override { OnClose(); }
    void OnCancel() override { OnClose(); }
    void OnClose() override;
    void OnControlNotify(int id, platform::Notify code) override;

    // The package shown (an index of the package list), -1 for none.
    int Current() const { return current_; }
    bool IsModified() const { return modified_; }

private:
    Package* CurrentPackage();
    void BuildTabs();
    void FillList();
    void FillNameCombo();
    void SelectPackage(int index);
    void Refresh();
    void ShowRows();
    void AddPackage(bool complex);
    void OnDuplicate();
    void OnDelete();
    void OnFind();
    // Merge: the packages of another package file join the list, except those the list
    // has already (the same component and package name).
    void OnMerge();
    void Rename();
    void FillDefaultPins(Package& p, int from, int to);
    void OnInfo();
    void CollectOptionalPins(Package& p);
    static int TabLetterOf(const Package& p);

    int current_ = -1;
    int tabLetter_ = 0;  // '0'..'9', 'A'..'Z', -1 for "other", 0 before the first tab
    int scroll_ = 0;
    bool modified_ = false;
    bool filling_ = false;
    std::string lastComponent_;
};

// The main frame's command: the editor, unless an analysis runs.
void OnPackageEditor();

}  // namespace ob7
