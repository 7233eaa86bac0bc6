#pragma once
// File/Translate of a schematic window into netlists for other programs: "Schematic to
// SPICE Text File..." with its dialog (analyses, dialect, options, file) and "Schematic
// to Printed Circuit Board..." with its dialog (format, renaming, file).

#include <string>

#include "netlist/export/spice_export.h"
#include "ui/framework/dialogs.h"

namespace ob7 {

class CCTDraw;

enum NetlistExportCommandId : int { kCmdSchematicToSpice = 19600, kCmdTranslatePcb = 18511 };

enum TranslateSpiceDialogId : int {
    kIdSpiceTranslateTemplate = 19600, kIdSpice2G = 19601, kIdPSpice = 19602, kIdSpice3 = 19603,
    kIdExportTransient = 19605, kIdExportAc = 19606, kIdExportDc = 19607, kIdExportTf = 19608,
    kIdExportSens = 19609, kIdExpandSubckt = 19610, kIdSpiceBrowse = 19611, kIdExportReport = 19612,
    kIdExportOptions = 19613, kIdExportFile = 10,
};

class CTranslateSpiceDlg : public CDialog2 {
public:
    CTranslateSpiceDlg(SpiceExportSettings& settings, std::string& fileName, platform::Window* parent);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    SpiceExportSettings& settings_;
    std::string& fileName_;
};

enum PcbDialogId : int {
    kIdPcbTemplate = 161, kIdPcbRename = 1238, kIdPcbBrowse = 1239, kIdPcbFile = 1245,
};

// The format and renaming choices, kept for the program's run.
struct PcbExportSettings {
    int format = 1240;
    bool renameParts = false;
};
PcbExportSettings& PcbSettings();

class CPcbNetlistDlg : public CDialog2 {
public:
    CPcbNetlistDlg(PcbExportSettings& settings, std::string& fileName, platform::Window* parent);
    bool OnInitDialog() override;
    void OnOK() override;
    void OnControlNotify(int id, platform::Notify code) override;

private:
    PcbExportSettings& settings_;
    std::string& fileName_;
};

// The commands on a schematic view: the dialog, then the export. 0, or the code of a
// reported failure.
int OnSchematicToSpice(CCTDraw& view);
int OnTranslatePcb(CCTDraw& view);

}  // namespace ob7
