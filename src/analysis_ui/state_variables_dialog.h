#pragma once
// The State Variables editor: a modeless window over the values the next run of the
// analysis starts from (node voltages, inductor currents, digital levels), eight rows at
// a time. It edits them, clears them, writes them to a ".TOP" state file and reads them
// back, prints them to a text file, and turns them into .IC statements in the circuit.

#include <functional>
#include <string>
#include <vector>

#include "analysis/state_variables.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

enum StateVariablesControl : int {
    kSvNodeName = 100, kSvNodeValue = 200, kSvInductorName = 300, kSvInductorValue = 400, kSvDigitalName = 500,
    kSvDigitalValue = 600, kSvScroll = 5401, kSvClear = 5402, kSvRead = 5403, kSvWrite = 5404, kSvPrint = 5405,
    kSvIc = 5406, kSvTitle = 5413, kSvClose = 23, kSvHelpLine = 59393,
};
inline constexpr int kStateVariableRows = 8;

// What the editor needs of the program around it.
struct StateVariablesHost {
    int analysisKind = 0;
    std::string circuitPath;
    // The rows of the compiled circuit.
    std::function<StateVariableNames()> names;
    // "Time =%g" after a transient run, else the operating point's title.
    std::function<std::string()> title;
    // The analysis' Maximum Time Step, for a state written before any step was taken.
    std::function<double()> maxTimeStep;
    // .IC: the statements go at the end of the circuit's text, which compiles again.
    std::function<void(const std::vector<std::string>& lines)> appendText;
    // Print: the file written is shown in a text window.
    std::function<void(const std::string& path)> showFile;
    // The simulation option WIDTH.
    int width = 80;
};

class CStateVariablesDlg : public CDialog2 {
public:
    explicit CStateVariablesDlg(StateVariablesHost host, platform::Window* parent = nullptr);
    ~CStateVariablesDlg() override;

    bool OnInitDialog() override;
    void OnCancel() override;
    void OnControlNotify(int id, platform::Notify code) override;
    void OnControlHover(int id) override;

    // The open editor, or null.
    static CStateVariablesDlg* Open();
    void Refill();
    int Rows() const { return names_.Rows(); }
    int ScrollPosition() const { return top_; }
    void Write(const std::string& path);
    void Read(const std::string& path);

private:
    void TakeCell(int id);
    void PrintValues();
    void MakeIcStatements();

    StateVariablesHost host_;
    StateVariableNames names_;
    int top_ = 0;
    bool loading_ = false;
};

// Opens the editor over the active analysis, or brings it forward; nothing when the
// circuit has no node, inductor or digital node.
void ShowStateVariablesEditor(StateVariablesHost host);
void CloseStateVariablesEditor();

}  // namespace ob7
