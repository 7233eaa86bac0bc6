#pragma once
// CAttributeDlg: the dialog in which one part of a schematic is edited. It edits a
// working copy of the part (attribute list, display options) and writes it back on OK
// or before stepping to another part; the view's "Attribute Change" undo step takes
// back whatever the dialog wrote when it is cancelled.

#include "circuit/circuit_objects.h"
#include "netlist/views/parameter_panel.h"
#include "libraries/shape_edit.h"
#include "schematic/characteristic_circuits.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/status_line.h"

#include <memory>

#include <string>
#include <vector>

namespace ob7 {

class CCirDraw;
struct CircuitDocument;

// Control ids of the dialog.
enum AttributeDialogIds : int {
    kAttrDlgTemplate = 3001,
    kIdAttrName = 3002, kIdAttrValue = 3003, kIdShowName = 3004, kIdShowValue = 3005,
    kIdModelList = 3007, kIdAttrList = 3008, kIdPinNames = 3009, kIdIdealLine = 3011, kIdLossyLine = 3012,
    kIdPriorPart = 3013, kIdNextPart = 3014, kIdSource = 3015,
    kIdAddAttr = 3016, kIdDeleteAttr = 3017, kIdAttrFont = 3018, kIdExpand = 3019,
    kIdPlotType = 3021, kIdPlot = 3022, kIdCurrents = 3023, kIdPowers = 3024, kIdCondition = 3025,
    kIdPriorType = 3028, kIdNextType = 3029, kIdChangeAll = 3040,
    kIdHelpBar = 3056, kIdPinNumbers = 3057, kIdPinMarkers = 3058,
};

// Edit/Change/Attributes...: the Attribute Display dialog (CCirDraw::OnAttributeDisplay).
constexpr int kAttributeDisplayCommand = 11500;
// The view's commands of this file and attribute_display.cpp.
void InstallAttributeCommands(CCirDraw& view);

// Messages of the dialog's model checks, and the note that an opamp got its supplies.
constexpr int kMsgNoModelName = 14061, kMsgLevelLosesModel = 14064, kMsgOpampSuppliesAdded = 809;

// The preferences "Automatically Add Opamp Power Supplies" and "Opamp Power Warning"
// (whose "Don't warn me anymore." box clears it), owned by the application shell; set at
// start-up. Without them no supplies are added.
void SetOpampSupplyPreferences(const int* addSupplies, int* powerWarning);

// The ".MODEL" statement of the parameter texts (those not "undefined"): one line, or
// wrapped before 80 characters with "+ " continuation lines.
std::string ComposeModelStatement(const std::string& name, int modelType, const std::vector<std::string>& texts,
                                  bool wrapped);
// The row of the model type table a MOSFET of that LEVEL uses, from the part's NMOS (3) or
// PMOS (16) row; -1 for a level with no row.
int MosfetTypeOfLevel(int partModelType, int level);

// After the attributes of a part changed from `before`: when a text is shown that was
// not, the texts are laid out again, and those shown before keep their places (the user
// may have moved them).
void LayoutChangedAttrTexts(CircuitObject& part, const std::vector<AttrNode>& before);

// A value as the attribute keeps it: model names at most 49 characters, a GATE one
// letter "A" to "Z" (any other character becomes "A").
std::string ClipAttrValue(int id, std::string value);
// The dialog's source line: the words followed by the file or window, whose folders are cut
// from the front ("...") so that the line stays within the width the dialog gives it and
// the file's own name stays whole.
std::string SourceLineText(const std::string& words, const std::string& where);
// The text of an attribute line of the dialog's list: "name=value", at most 300 characters.
std::string AttrListText(const AttrNode& node);
// Whether the user may rename and delete the part's attribute at that index: another
// attribute before it bears its id, or it is neither PART nor a default of the type.
bool IsAttrDeletable(const CircuitObject& part, size_t index);
// The part the arrow buttons step to: the next or prior part of the same type (around
// the list's ends), or the first part of the next or prior component type that has one
// (types of the short/ground/tie class skipped). The part itself when there is none.
CircuitObject* NextPartOfType(CircuitDocument& doc, CircuitObject& from, bool forward);
CircuitObject* FirstPartOfNextType(CircuitDocument& doc, CircuitObject& from, bool forward);

// The shown attribute text of a part of the page under a point (world units), with its
// part; null when none. Texts of user attributes are not edited in place.
AttrNode* ShownAttrTextAt(CircuitDocument& doc, int page, Point32 at, CircuitObject** part);

// The ".SUBCKT name" block of a text, from its first line through its ".ENDS" line;
// false when there is none.
bool FindSubcktBlock(const std::string& text, const std::string& name, size_t& begin, size_t& end);

// The name a stimulus' COMMAND gives its ".define": upper case, trimmed, "_" in front when
// it does not start with a letter or "_".
std::string StimDefineName(const std::string& command);
// The ".define name" statement of a text with its "+" continuation lines; false when the
// text has none.
bool FindDefineStatement(const std::string& text, const std::string& name, size_t& begin, size_t& end);

// Runs the dialog on the part (mode 1 or 2; single: no stepping and no undo step of
// its own, as for a part being placed). 1 for OK.
int RunAttributeDialog(CCirDraw& view, CircuitObject& part, int mode, bool single);

class CAttributeDlg;

// The characteristic plot of an attribute dialog's part, in a window of its own beside
// the dialog. The program makes it (its runs are analyses); the dialog runs it again
// after every edit that can change the curve, and destroys it when it ends.
class CharacteristicPlot {
public:
    virtual ~CharacteristicPlot() = default;
    // Builds the test circuit of the chosen plot type, simulates it and plots the curve.
    virtual void Run() = 0;
};
using CharacteristicPlotMaker = std::unique_ptr<CharacteristicPlot> (*)(CAttributeDlg& dialog);
// Set once at start-up; without it the Plot button stays greyed.
void SetCharacteristicPlotMaker(CharacteristicPlotMaker maker);

class CAttributeDlg : public CDialog2 {
public:
    CAttributeDlg(CCirDraw& view, CircuitObject& part, int mode, bool single);
    ~CAttributeDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlHover(int id) override;

    // The part being edited now (stepping changes it) and its working copy.
    CircuitObject& OpenedPart() { return *opened_; }
    const CircuitObject& WorkingCopy() const { return copy_; }
    ModelParameterPanel& Grid() { return grid_; }
    // Something was written into the circuit while the dialog ran (a part before a
    // step, Change, a model statement).
    bool WroteCircuit() const { return wrote_; }
    // What the characteristic plot builds its test circuit from: the part as the dialog
    // holds it (its attributes with the circuit's ".DEFINE" symbols substituted), the
    // plot type chosen, and the model as the grid shows it.
    CharacteristicRequest PlotRequest();
    // The working copy's attribute with the ".DEFINE" symbols of the circuit substituted
    // (upper case where one was); the text as it stands when it cannot be substituted,
    // empty without it.
    std::string GetPartTextExpanded(int id);
    // The open characteristic plot, or null.
    CharacteristicPlot* Plot() { return plot_.get(); }
    // The waveform fields of a source (hidden for other parts) in the template.
    static void AddSourceControls(platform::DialogTemplate& t);

private:
    // The help line under the dialog, shown and hidden by the Help Bar button.
    void ShowHelpBar(bool shown);
    CStatusLine helpLine_;
    void LayoutForType();
    void LoadPart();
    void FitHeight();
    void FillAttrList(bool keepSelection);
    void SelectInitialAttr();
    int SelectedAttr() const;  // index into the copy's attributes, -1 none
    int ListLineOfAttr(int index) const;
    void ShowSelectedAttr();
    void FillValueDropDown(const AttrNode& node);
    void UpdateButtons();
    void ShowSource(const std::string& words, const std::string& where);
    void NameTyped();
    void NameLeft();
    void ApplyValue(const std::string& text);
    void ShowBoxClicked(int id);
    void DisplayBoxClicked(int id);
    void AddAttribute();
    void DeleteAttribute();
    void BrowseFile();
    void ChooseFont();
    void ExpandValue();
    void ChangeForSeveralParts();
    // Writes the working copy into the opened part; false keeps the dialog open.
    bool WriteBack();
    void MoveTo(CircuitObject& target);
    void ScrollViewToPart();

    // Source waveforms and macro parameters (attribute_sources.cpp).
    static bool IsWaveformControl(int id);
    void ShowSourceControls();
    void FillWaveformFields();
    void SetWaveformLabels();
    void WriteValueFromFields(bool formatChanged);
    void UpdateMacroParameters();
    // The help bar's text of an attribute of the list.
    std::string AttrHelp(const AttrNode& a) const;
    void ShowSubcktText();
    void DefinitionTyped();
    void WriteSubcktText();
    // A stimulus' ".define" (attribute_defines.cpp).
    void ShowDefineText();
    void ShowDefineBox();
    void DefineTyped();
    void WriteDefineText();

    // Characteristic plot (attribute_plot.cpp).
    void FillPlotTypes();
    void OpenPlot();
    // An edit that can change the curve: an open plot runs again.
    void RerunPlot();

    // Model parameters (attribute_models.cpp).
    struct ModelLookup;
    int ModelAttrId() const;
    // The model type of the grid's attribute: "UIO" for I/O MODEL, else the part's.
    int GridModelType() const;
    bool SelectedIsModelAttr() const;
    void PrepareModels();
    void FillModelList();
    // "New": the first name "NewModel<n>" that no model of the type bears becomes the
    // model attribute's value, as if typed.
    void NewModelName();
    bool LoadModelParameters();
    // The circuit's ".DEFINE" symbols substituted into a text.
    std::string SubstituteText(const std::string& text);
    void EnableGrid();
    // The lowest edge of what the dialog shows, the grid's rows included.
    int ContentBottom();
    // A grid edit left with a changed text (a value out of limits is refused by the grid).
    void ParameterEdited();
    // Shows the texts of a model type in the grid; -1 shows none.
    void ShowModelTexts(int modelType, std::vector<std::string> texts);
    void ShowGrid();
    // A MOSFET's LEVEL typed: its parameter set follows, after the question when the old
    // values are lost. False when the user kept the old level.
    bool LevelEdited(const std::string& before);
    void WriteModelEdits();
    // A transmission line's model is ideal (ZO, TD, F, NL) or lossy (R, L, G, C, LEN): the
    // buttons show which, and the grid lets only that group be typed in.
    bool IsLine() const { return modelType_ == kModelTrn; }
    bool LineIsLossy() const;
    void ShowLineKind();
    // The area of the parameter grid (below the line's buttons when they show).
    platform::Rect GridArea() const;
    // On OK and before a move: a level-3 opamp whose supply pins are free gets batteries
    // of its VCC and VEE on the page "Power Supplies", joined to its pins by labels.
    void AddOpampSupplies();
    // The statement into the text: over the model's lines, else at the end.
    void WriteTextArea(std::string& text, const std::string& eol, const std::string& statement);
    bool CheckModelName();

    CCirDraw& view_;
    CircuitObject* opened_;
    ModelParameterPanel grid_;
    // The texts the grid edits (one a parameter of the shown type), the type, LEVEL's
    // text before the last edit, and whether the grid gives way to the define box.
    std::vector<std::string> gridTexts_;
    int gridType_ = -1;
    std::string levelText_;
    bool gridHidden_ = false;
    std::shared_ptr<ModelLookup> models_;
    int modelType_ = -1;          // the part's row of the model type table
    std::string modelName_;       // the name whose parameters the grid shows
    int gridAttrId_ = 0;          // the model attribute whose model the grid and list show
    int statementType_ = -1;      // the row its statement stands for (a MOSFET's level row)
    bool modified_ = false;       // a parameter was edited
    bool hasStatement_ = false;   // the grid's model has a statement in the circuit
    bool nameTyped_ = false;      // the model name was changed in this dialog
    bool fromLibrary_ = false;
    std::string sourceName_;
    CircuitObject copy_;
    CircuitObject plotPart_;  // the working copy as the plot's test circuit takes it
    int mode_;
    bool single_;
    int type_ = 0;
    int filling_ = 0;  // the program itself is setting controls
    int selected_ = -1;
    bool wrote_ = false;
    bool definitionEdited_ = false;  // box 3039 typed in
    int defineGridText_ = -1;        // the grid text whose ".define" box 3039 shows, -1 none
    std::unique_ptr<CharacteristicPlot> plot_;
    // The macro file's help texts of its parameters (name, text), from its ".HELP" lines.
    std::vector<std::pair<std::string, std::string>> macroHelp_;
    bool plotStale_ = false;  // an edit changed what the plot shows; it runs on leaving the box
};

}  // namespace ob7
