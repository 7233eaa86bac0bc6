#pragma once
// The Save Curves page of a 2-D analysis plot's properties: one curve of one run is
// saved as a named waveform in a user-source waveform file (".USR"), which user sources
// and CurveX/CurveY read back; named waveforms can be deleted from such a file.

#include <string>
#include <vector>

#include "plots/plot_page.h"
#include "plots/run_case_combos.h"

namespace ob7 {

class CAPDraw;

enum SaveCurvesControl : int {
    kSaveCurveList = 15701, kSaveCurveSave = 15702, kSaveCurveDelete = 15703, kSaveCurveName = 15704,
    kSaveCurveNewName = 15705, kSaveCurveBrowse = 15706, kSaveCurveFile = 15707
};
// Run-selector rows of the page: the temperature's and nine more.
constexpr int kSaveCurveCaseCombos = 10;

// The waveform of one run of one curve of the view, as the file keeps it: its main X
// (the analysis variable), X and Y (real and imaginary parts in AC). 0, or 15055 when the
// run or curve does not exist.
struct UserWaveformSave;
int CurveWaveform(CAPDraw& view, int curve, int run, const std::string& label, UserWaveformSave& out);

class CG2DWaveformPage : public CPlotPage {
public:
    // circuitPath names the file proposed: the circuit's name with the extension "USR".
    CG2DWaveformPage(CAPDraw& view, const std::string& circuitPath);
    bool OnInitDialog() override;
    void OnControlNotify(int id, platform::Notify code) override;
    // Save: the selected curve of the chosen run under the new name. 0 or the writer's code.
    int Save();
    // Delete: the waveforms chosen from the file's list are removed, the last chosen first.
    void Delete();

private:
    void ShowSelected();
    CAPDraw& view_;
    std::string file_;
    std::vector<RunCaseAxis> axes_;
};

}  // namespace ob7
