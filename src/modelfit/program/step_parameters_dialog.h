#pragma once
// Step Model Parameters: one fitted parameter of the current graph is stepped over a
// range, linearly or by a factor, and the model curve of every value is drawn into the
// graph, one at a time with a key press between them.

#include <string>
#include <vector>

#include "modelfit/model_data.h"
#include "platform/dialog.h"

namespace ob7::modelfit {

class DocumentView;

constexpr int kCommandStepParameters = 10412;
enum StepControl {
    kStepWhatEdit = 105, kStepFromEdit = 106, kStepToEdit = 107, kStepValueEdit = 108,
    kStepLogRadio = 110, kStepLinearRadio = 111
};
constexpr int kStepNameMax = 31;

// The last choices of the dialog, for the whole run of the program.
struct StepChoices {
    std::string name;
    double from = 0, to = 0, step = 0;
    bool linear = false;
};
extern StepChoices StepSettings;

// Asks for the parameter (by name, among the current graph's first `paramCount` fitted
// parameters) and the range; ends with the parameter's position in the graph's list, or
// -1 (Cancel, or a name that is not there).
class StepParametersDialog : public platform::Dialog {
public:
    StepParametersDialog(const ModelDataPart& part, int graph, int paramCount);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    const ModelDataPart& part_;
    int graph_, paramCount_;
};

// Draws the curve of the current graph for fit-vector entry k at from, then at each
// next value (from + step, or from times step) up to `to`, waiting for a key after each
// (Esc ends early); then the parameter is restored. The values drawn.
std::vector<double> StepParameter(DocumentView& view, int k, double from, double to, double step, bool linear);

// Command Step Model Parameters: the dialog, then the stepping.
void StepParametersCommand(DocumentView& view);

}  // namespace ob7::modelfit
