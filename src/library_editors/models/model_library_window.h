#pragma once
// The model library window: one binary model library (".LBR") in an MDI child. Its view
// is a form: the model type selector, the names of that type's models, the name and
// memo of the current model, the command buttons (Add, Delete..., Pack, Copy...,
// Merge..., Go To...) and the parameter panel with every value of the current model.
// The same view, without a window, is the model container of the Find Model Name disk
// search; the library commands live in model_library_commands.cpp.

#include <functional>
#include <memory>
#include <string>

#include "foundation/font_record.h"
#include "netlist/views/parameter_panel.h"
#include "netlist/model_library.h"
#include "ui/framework/io_frame.h"

namespace ob7 {

class LibraryForm;
class CLBRFrame;

// Control and command ids of the view.
enum LibraryControl : int {
    kLbrTypeCombo = 12400, kLbrNameList = 12401, kLbrMemoEdit = 12402, kLbrNameEdit = 12403,
    kLbrAdd = 12406, kLbrDelete = 12407, kLbrMerge = 12408, kLbrCopy = 12409, kLbrPack = 12410,
    kLbrGoTo = 12411, kLbrNameLabel = 12413, kLbrMemoLabel = 12414, kLbrListLabel = 12415,
    kCmdLibraryToText = 18500, kCmdFindModel = 17213, kCmdFindModelAgain = 17216,
};

// The looks of the window's name list and edits: their font with its colour, and their
// background colour. A new window takes NewLibraryLooks (the default properties).
struct LibraryLooks {
    FontRecord text{};
    int32_t background = 15;
};
extern LibraryLooks NewLibraryLooks;
// The program's defaults: the default font in black on white.
void SetDefaultLibraryLooks();

// The model types the window offers, in type order (the analog types but LPNP).
constexpr int kLibraryTypeCount = 24;
int LibraryModelType(int n);
// The display name of a type ("Diode", "NMOS level 4" ...).
std::string LibraryTypeName(int modelType);

class CLBRDraw : public CIODraw {
public:
    CLBRDraw();
    ~CLBRDraw() override;

    ModelLibrary library;
    LibraryLooks looks = NewLibraryLooks;

    // Makes the form inside the frame (the view fills it).
    bool CreateInFrame(CLBRFrame* frame);
    LibraryForm& Form() { return *form_; }
    ModelParameterPanel& Parameters();

    // The type with the most models (ties: the lowest), its list, its first model.
    void ResetView();
    void SelectModelType(int modelType);
    // Selects the first line of the name list equal to the text (any case) or, with
    // wildcards, matching it; false when none does.
    bool SelectModelName(const std::string& text, bool wildcards);
    // The current type first, then every type in order: the first model matching.
    bool SelectModelAnyType(const std::string& pattern);
    LibraryModel* FindModelExact(const std::string& text, int modelType) const;
    LibraryModel* FindModelMatching(const std::string& pattern, int modelType) const;
    LibraryModel* CurrentModel() const;
    int CurrentType() const { return modelType_; }
    // Shows model n of the current type (-1: the list's selection).
    void SelectModel(int n);
    // Refills the name list of the current type and selects its first model.
    void RefillNameList();

    // The library commands.
    void OnAddModel();
    void OnDeleteModel();
    void OnNameEdited();
    void OnMemoEdited();
    void OnPack();
    void OnGoToParameter();
    void OnCopyModel();
    void OnMerge();
    void OnTranslateToText();

    // Loads the file into the list (replacing it); 0 or the loader's code (reported).
    int LoadFile(const std::string& path);
    // Commits the edit that has the focus into the library.
    void CommitEdits();
    // Commits, then lets the grid go of the current model's values: called before models
    // are freed (Delete, Pack, a load), so that no later commit writes into them.
    void ReleaseShownValues();

    void OnDocumentChanged() override { SetModified(1); }
    int SaveToFile(const std::string& path) override;
    CIODraw* Revert() override;
    void OnSize(int width, int height) override;

private:
    friend class LibraryForm;
    void UpdateControlStates();
    void MoveFocus(int step);

    std::unique_ptr<LibraryForm> form_;
    int modelType_ = 0;
    int modelIndex_ = -1;
};

class CLBRFrame : public CIOFrame {
public:
    CLBRFrame();
    CLBRDraw view;
};

// A new library window with that title (an empty library), or null.
CLBRFrame* CreateLibraryFrame(const std::string& title);
// The window showing the file, opened when needed; null after a reported failure.
CLBRFrame* OpenLibraryWindow(const std::string& path);

// The user, the company and the time-stamp bits of the header of translated libraries;
// the application installs the source (its profile and preferences).
using LibraryTextHeader = std::function<void(std::string& user, std::string& company, int& stampBits)>;
void SetLibraryTextHeader(LibraryTextHeader source);
// Makes the name unique among the library's models of the type (Copy).
void MakeUniqueModelName(char (&name)[24], const ModelLibrary& library, int modelType);

// The Find Model Name dialog on a library view (Edit/Find and F3).
void RunFindModelNameDialog(CLBRDraw& view);

}  // namespace ob7
