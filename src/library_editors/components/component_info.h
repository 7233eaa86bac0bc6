#pragma once
// The Info window: one modeless window, made on first use, that shows where a component
// comes from: the library text that defines its subcircuit or its model, or a library's
// file and component count. The Component Editor fills it with its selection.

#include <string>

#include "ui/framework/dialogs.h"

namespace ob7 {

struct ComponentDef;
struct ComponentLibrary;

enum ComponentInfoIds : int { kInfoTemplate = 126, kInfoText = 13050, kInfoClose = 23 };

class CInfoDlg : public CDialog2 {
public:
    explicit CInfoDlg(platform::Window* owner);
    ~CInfoDlg() override;
    void OnOK() override { Close(); }
    void OnCancel() override { Close(); }
    void OnClose() override { Close(); }
    void Close() { DestroyModeless(); }
    void OnDestroy() override;
    std::string caption;  // as set by the last fill
};

// The window while it is open, else null.
extern CInfoDlg* InfoWindow;

// Makes the window when there is none.
void OpenInfoWindow(platform::Window* owner);
// The window's caption and text for a component (null empties the text).
void ShowComponentInfo(const ComponentDef* def);
// The window's text for a library root: its file and its number of components.
void ShowLibraryInfo(const ComponentLibrary& library);
void CloseInfoWindow();

// The text the window shows for a component, with the caption: the library file around
// the definition of its subcircuit, or the model statement of its name.
std::string ComponentInfoText(const ComponentDef& def, std::string& caption, int& selectFrom, int& selectTo);

// The ".SUBCKT" statement of a subcircuit (continuation lines joined, upper-cased) from
// the text libraries the Info window searches; empty when none defines it.
std::string SubcktDefinitionLine(const std::string& name);

}  // namespace ob7
