#pragma once
// The Component Editor: one modal dialog over every loaded component library. The tree
// on the left selects a library, a group or a component; the fields edit the selected
// component; three panes show it on its shape, where its attribute texts (unturned and
// turned) and its pins are placed with the mouse. Edits go straight into the library
// records; closing saves every library or reloads every library from its file, and the
// parts placed in open schematics are bound again to the definitions by name.

#include <map>
#include <memory>
#include <string>
#include <vector>
#include <utility>

#include "circuit/circuit_document.h"
#include "libraries/component_editor_open.h"
#include "libraries/component_library.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

constexpr int kCmdComponentEditor = 17306;

// Control and command ids of the editor.
enum ComponentEditorIds : int {
    kCeNameLabel = 12300, kCeName = 12301, kCeShape = 12302, kCeDefinition = 12303, kCeTotal = 12304,
    kCeData1Label = 12305, kCeData1 = 12306, kCeData2Label = 12307, kCeData2 = 12308, kCeTree = 12309,
    kCePalette = 12315, kCeAssignName = 12317, kCeShowPart = 12318, kCeShowFirstAttr = 12319,
    kCeShowModel = 12320, kCeMemo = 12327, kCeTextPane0 = 12328, kCeTextPane1 = 12329, kCePinPane = 12330,
    kCeShowPinNames = 12331, kCeShowPinNumbers = 12332, kCeCost = 12344, kCePower = 12346,
    // Commands.
    kCeNew = 12341, kCeOpen = 12340, kCeMerge = 12314, kCeImportWizard = 12347, kCeExportOb6 = 12348,
    kCePartsList = 12355, kCeAddPartWizard = 12310, kCeAddPart = 12311, kCeAddGroup = 12312, kCeCopy = 12324,
    kCePaste = 12325, kCeReplace = 12351, kCeDelete = 12313, kCeMoveParts = 1324, kCeUndo = 12352,
    kCeRedo = 12353, kCeFind = 17308, kCeZoomIn = 12334, kCeZoomOut = 12333, kCeInfo = 12349, kCeSort = 12354,
    kCeClearPalettes = 12342, kCeHelp = 9, kCeClose = 2,
    // Opens the Shape Editor on the selected component's shape (the Shape Editor's own command).
    kCeEditShape = 17309,
};

// The component Copy keeps for Paste and Replace; it holds one while its kind is 14.
ComponentDef& ComponentTemplate();

class CComponentEditorDlg : public CDialog2 {
public:
    CComponentEditorDlg();
    ~CComponentEditorDlg() override;

    bool OnInitDialog() override;
    void OnOK() override { OnClose(); }
    void OnCancel() override { OnClose(); }
    void OnClose() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlMouse(int id, const platform::MouseEvent& event) override;
    bool OnControlKey(int id, const platform::KeyEvent& event) override;
    void OnDrawItem(platform::DrawContext& dc, const platform::DrawItemInfo& item) override;
    void OnControlHover(int id) override;

    // What the fields show (read by the tests and the help line).
    ComponentDef* SelectedComponent() const { return selected_; }
    ComponentGroup* SelectedGroup() const;
    double PaneScale() const { return scale_; }
    bool IsModified() const { return modified_; }

    // Selects a component and shows it in the tree (Find Component's result).
    void SelectComponent(ComponentDef* def);
    // The drawing point of a pane pixel (counted from the pane's inner corner).
    platform::Point PanePointToDrawing(int id, platform::Point pixel) const;

    // What a tree item stands for: a library root or group (library and group number),
    // or a component.
    struct TreeEntry {
        int library = -1;
        int groupNumber = 0;  // of a group item, or the component's group
        ComponentDef* def = nullptr;
    };

    // Record operations of the tree and of Move Parts. A component moved within its
    // library follows `after` (null: goes to the end of the list); a copy goes after
    // `after`, or to the end of the library's list in group `group`.
    void MoveComponent(ComponentLibrary& library, ComponentDef* def, ComponentDef* after);
    ComponentDef* CopyComponentTo(const ComponentDef& def, ComponentLibrary& library, ComponentDef* after, int group);
    void DeleteComponentRecord(ComponentLibrary& library, ComponentDef* def);
    // Copies a group with its subgroups into (or before) a group of a library, with its
    // components copied, or carried over (move); returns the new group's number, -1 when
    // refused.
    int CopyGroupTo(int targetLibrary, int targetGroup, int sourceLibrary, int sourceGroup, bool into, bool move);
    void DeleteGroupWithContents(ComponentLibrary& library, int group);
    // Moves a group within its library into the target or to the target's place.
    bool MoveGroup(ComponentLibrary& library, int group, int target, bool into);
    // The source library takes the target library's place in the table.
    void MoveLibrary(int target, int source);
    // A drop of the tree: source on target, copied or moved, into the target or after it.
    void OnTreeDrop(const TreeEntry& source, const TreeEntry& target, bool copy, bool into);
    // The editor's current group (Move Parts): its library and number.
    int CurrentGroupLibrary() const { return selected_ ? SelectedLibraryIndex() : groupLibrary_; }
    int CurrentGroupNumber() const { return selected_ ? selected_->group : groupNumber_; }
    void SetCurrentGroup(int library, int group);

private:

    // Tree.
    void RebuildTree(bool select);
    void InsertGroupItems(int library, const ComponentGroup& group, int parentItem);
    void SelectCurrentItem();
    void OnTreeSelection();
    ComponentLibrary* SelectedLibrary();
    int SelectedLibraryIndex() const;
    std::string EntryText(const TreeEntry& entry);

    // Fields.
    void FillChoices();
    void UpdateControls();
    void UpdateButtons();
    void CommitField(int id);
    void CommitName();
    void CommitData(int id);
    void OnDefinitionChange();
    void OnShapeChange();
    void FixComponentShape(ComponentDef& def);
    void CopyPinsFromTwin(ComponentDef& def);
    void CommitFocusedEdit();

    // Commands.
    void OnCommandId(int id);
    ComponentDef* AddPartCore();
    void OnAddGroup();
    void OnDelete();
    void OnCopy();
    void OnPaste();
    void OnReplace();
    void OnFind();
    void OnClearPalettes();
    void OnExportOb6();
    void AddLibrary(const std::string& name, bool open);
    void OnAddPartWizard();
    // The Import wizard adds the subcircuits of a SPICE file to the selected group.
    void OnImportWizard();
    void OnInfo();
    void ShowInfo();
    void OnEditShape();
    void RelinkTemplateShape();
    void OnSort();
    void OnMoveParts();
    void OnPartsList();
    void OnMerge();
    // Delete on a library root: the library leaves the list (its file stays); Don't Save
    // brings back those that were loaded when the editor opened.
    void RemoveLibrary(int index);
    void RestoreRemovedLibraries();
    void AfterStructureChange();

    // Dragging in the tree.
    void OnTreeMouse(const platform::MouseEvent& event);
    void EndTreeDrag(bool drop);

    // Undo.
    void PushUndo();
    void ClearUndo();
    void OnUndo();
    void OnRedo();

    // Panes.
    platform::Rect PaneRect(int id) const;  // inner rectangle, control pixels
    double ScaleOf(int id) const { return id == kCePinPane ? scale_ : 2 * scale_; }
    platform::Point CalcPreviewOrigin(int id) const;
    void BindPreview(int rotation);
    void DrawPane(platform::DrawContext& dc, int id, const platform::Rect& rect);
    void RepaintPanes();
    int HitPin(platform::Point p) const;
    int HitPinName(platform::Point p) const;
    platform::Rect PinNameRect(int pin) const;  // drawing units, left-bottom at the offset
    void OnPinPaneMouse(const platform::MouseEvent& event);
    void OnTextPaneMouse(int id, const platform::MouseEvent& event);
    void RunPinDialog(int pin, platform::Point click);
    int FindPinPair(int pin) const;
    enum : int { kEdgeLeft = 1, kEdgeTop = 2, kEdgeRight = 4, kEdgeBottom = 8 };
    int HitMacroBoxEdges(platform::Point p) const;
    void DragMacroBox(platform::Point p);
    void GroupPinsByKind();

    // Closing.
    void MarkPlacedParts(int step);
    void NoteRenamedParts(const ComponentDef& def);
    void RebindBoxPins(CircuitObject& part);
    void EnsureCurrentComponent();

    ComponentDef* selected_ = nullptr;
    int groupLibrary_ = -1;
    int groupNumber_ = 0;
    bool modified_ = false;
    bool rebuilding_ = false;
    bool closing_ = false;
    int comboGuard_ = 0;
    std::string rememberedName_;
    // The pin names of each placed part drawn as a box, when the editor opened: its own pin
    // points follow the pins by name when the component's pins change.
    std::map<const CircuitObject*, std::vector<std::string>> boxPinNames_;
    // The placed parts whose component was renamed, with its new name: kept changes bind
    // them by it, so that they keep their component.
    std::map<const CircuitObject*, std::string> renamedParts_;
    // Libraries removed from the list: their place and their file when the editor opened.
    std::vector<std::pair<int, std::string>> removedLibraries_;
    std::vector<TreeEntry> entries_;
    std::vector<int> entryItems_;

    CircuitDocument preview_;
    CircuitObject* previewPart_ = nullptr;
    double scale_ = 0.5;
    platform::Point pan_{0, 0};
    platform::Point panStart_{0, 0};
    bool panning_ = false;
    int dragPin_ = -1, dragName_ = -1;
    platform::Point nameGrab_{0, 0};
    bool firstMove_ = false;
    bool textDrag_ = false;
    int outlineEdges_ = 0;  // the macro box's sides being dragged

    // Tree drag state: the item pressed, copy or move, into or after (the drop target is
    // the tree's drop highlight).
    int dragSource_ = 0;
    platform::Point dragPress_{0, 0};
    bool treeDragging_ = false, dragCopy_ = false, dragInto_ = false;

    std::vector<ComponentDef> undo_;
    CStatusLine helpLine_;
    int undoPos_ = -1;
};

// The editor while it runs, else null.
extern CComponentEditorDlg* OpenComponentEditor;

// Runs the editor (Windows/Component Editor): the package list is emptied before and
// read again after, since its components may have been replaced.
void RunComponentEditor();

// The one-field "Add Group" dialog; empty when cancelled.
std::string AskGroupName(platform::Window* owner);

}  // namespace ob7
