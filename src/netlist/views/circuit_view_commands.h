#pragma once
// The commands the netlist front end gives circuit views: Refresh Models on a text
// circuit, the translation of a text's models into a binary library, and the context help of the text (the dot command or device card at the caret).

#include <string>

#include <vector>

#include "netlist/circuit_services.h"
#include "netlist/netlist_reader.h"

namespace ob7 {

class CCTDraw;
struct AnalysisSetup;

// What a circuit window answers the netlist reader of its circuit.
class CircuitViewServices : public NetlistCircuitServices {
public:
    explicit CircuitViewServices(CCTDraw& view) : view_(view) {}
    std::string Title() const override;
    bool IsSchematic() const override;
    bool IsModified() const override;
    int AnalysisKind() const override;
    void* ReportOwner() const override;
    int ApplyParamStatement(NetlistCircuitTables& tables, const std::string& text, int scope, const std::string& file,
                            int line) override;
    void CheckModelParameterLimits(NetlistCircuitTables&, int, const ModelParams&) override {}

private:
    CCTDraw& view_;
};

enum CircuitViewCommandId : int { kCmdRefreshModels = 12913, kCmdTextContextHelp = 17805, kCmdTranslateToLibrary = 18502 };

// Adds the commands to a view (the circuit views call it for every new view once
// InstallCircuitViewCommands has run).
void AddCircuitViewCommands(CCTDraw& view);
void InstallCircuitViewCommands();

// Refresh Models on the view's text (text windows only): the dialog, then the refresh as
// one undo step "Refresh Models". 0 or the code of a reported failure.
int RefreshViewModels(CCTDraw& view);

// File/Translate "SPICE Text File to Binary Library..." of a text window: asks for the
// library name (the title with "LBR" proposed) and writes the text's top-level models into it.
void TranslateSpiceToLibrary(CCTDraw& view);

// When the analysis window of a text circuit is destroyed: the page's statements of that
// analysis (and .TEMP) are rewritten from the window's set-up, as one undo step
// "Analysis limits change", and the circuit is marked modified. Nothing in a batch run or
// in a schematic. With asRead (the set-up the page was read with), a set-up that did not
// change leaves the page alone, and statements that come out the same keep the user's
// own text. 0 or 15055 after a report.
int WriteViewAnalysisStatements(CCTDraw& view, int kind, const AnalysisSetup& setup,
                                const AnalysisSetup* asRead = nullptr);

// After a run in which Convergence Assist changed options: the options go into the
// circuit's .OPTIONS statements (its .OPTIONS grid texts, its text page) as one undo step
// ".OPTIONS change", and the circuit is marked modified. False when there was nothing to
// write.
bool RecordOptionsChangeUndo(CCTDraw& view, const std::vector<OptionValueText>& changes);

// F1 of a text page: a selected word on one line that is a valid name goes to the
// keyword help first; when that shows nothing, the line of the selection start goes to
// ShowDotCommandHelp.
void OnTextContextHelp(CCTDraw& view);
// The window's keyword help: the help file's topic with that keyword, shown; 1 when one
// was shown, else 0.
int ShowHelpKey(CCTDraw& view, const std::string& topic);
// Shows the help topic of a statement or card line in the help window; nothing when the
// line has no topic.
void ShowDotCommandHelp(CCTDraw& view, const std::string& text);

}  // namespace ob7
