/*
 * Runs the two exports of a schematic, to SPICE text and to a printed circuit board netlist, from
 * dialog to written file. A command function checks that no analysis is active, proposes a file
 * name and opens its dialog on that local name and on settings that outlast the dialog. The
 * dialogs hold both by reference and write to them in OnOK, so a cancelled dialog changes neither.
 * After an OK the command refuses a file that is open as a document and then calls the exporter.
 */
#include "netlist/views/netlist_export_dialogs.h"

#include "circuit/views/cct_draw.h"
#include "foundation/paths.h"
#include "netlist/export/pcb_netlist.h"
#include "foundation/message_codes.h"
#include "ui/framework/file_dialogs.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

using platform::ControlKind;
using platform::DialogTemplate;
using platform::Rect;

namespace {

// Kept outside the dialogs, because a dialog object lives for one command and its position has to
// be there for the next.
RememberedPosition spicePosition, pcbPosition;

// kCtlGroup on the first radio button starts the group. The three dialect ids have to stay
// consecutive, since OnInitDialog passes the first and the last as a range to CheckRadioButton.
// Button 1 ends the dialog through OnOK, with the result that the command tests for.
DialogTemplate TranslateSpiceTemplate() {
    return DialogTemplate{kIdSpiceTranslateTemplate, "Translate to SPICE", {236, 150}, {
        {ControlKind::GroupBox, 100, "Analysis", Rect{7, 5, 80, 96}},
        {ControlKind::CheckBox, kIdExportTransient, "Transient", Rect{13, 17, 76, 28}},
        {ControlKind::CheckBox, kIdExportAc, "AC", Rect{13, 31, 76, 42}},
        {ControlKind::CheckBox, kIdExportDc, "DC", Rect{13, 45, 76, 56}},
        {ControlKind::CheckBox, kIdExportTf, "TF", Rect{13, 59, 76, 70}},
        {ControlKind::CheckBox, kIdExportSens, "SENS", Rect{13, 73, 76, 84}},
        {ControlKind::GroupBox, 101, "Spice type", Rect{86, 5, 158, 62}},
        {ControlKind::RadioButton, kIdSpice2G, "SPICE 2G", Rect{92, 17, 154, 28}, platform::kCtlGroup},
        {ControlKind::RadioButton, kIdPSpice, "PSpice", Rect{92, 31, 154, 42}},
        {ControlKind::RadioButton, kIdSpice3, "SPICE3", Rect{92, 45, 154, 56}},
        {ControlKind::CheckBox, kIdExpandSubckt, "Expand SUBCKT", Rect{88, 70, 158, 81}},
        {ControlKind::GroupBox, 102, "Options", Rect{164, 5, 229, 62}},
        {ControlKind::CheckBox, kIdExportReport, "Report", Rect{170, 17, 225, 28}},
        {ControlKind::CheckBox, kIdExportOptions, ".Options", Rect{170, 31, 225, 42}},
        {ControlKind::GroupBox, 103, "File", Rect{7, 100, 229, 124}},
        {ControlKind::Edit, kIdExportFile, "", Rect{13, 110, 176, 121}},
        {ControlKind::PushButton, kIdSpiceBrowse, "Browse...", Rect{180, 109, 225, 122}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{64, 130, 114, 144}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{120, 130, 170, 144}},
        {ControlKind::PushButton, 9, "&Help...", Rect{176, 130, 226, 144}},
    }};
}

// The radio buttons have the format codes themselves as ids, so a format can be used as a button
// id and the reverse. The loops from kPcbProtel1 to kPcbPads rely on these codes having no gaps.
DialogTemplate PcbTemplate() {
    return DialogTemplate{kIdPcbTemplate, "Printed Circuit Board", {200, 128}, {
        {ControlKind::GroupBox, 100, "Format", Rect{7, 5, 100, 88}},
        {ControlKind::RadioButton, kPcbProtel1, "Protel 1", Rect{13, 17, 96, 28}, platform::kCtlGroup},
        {ControlKind::RadioButton, kPcbProtel2, "Protel 2", Rect{13, 30, 96, 41}},
        {ControlKind::RadioButton, kPcbAccel, "Accel", Rect{13, 43, 96, 54}},
        {ControlKind::RadioButton, kPcbOrcad, "OrCad", Rect{13, 56, 96, 67}},
        {ControlKind::RadioButton, kPcbPads, "PADS", Rect{13, 69, 96, 80}},
        {ControlKind::CheckBox, kIdPcbRename, "Rename Parts", Rect{110, 17, 193, 28}},
        {ControlKind::Edit, kIdPcbFile, "", Rect{7, 94, 146, 105}},
        {ControlKind::PushButton, kIdPcbBrowse, "Browse...", Rect{150, 93, 193, 106}},
        {ControlKind::DefPushButton, 1, "&OK", Rect{37, 110, 87, 124}},
        {ControlKind::PushButton, 2, "&Cancel", Rect{91, 110, 141, 124}},
        {ControlKind::PushButton, 9, "&Help...", Rect{145, 110, 193, 124}},
    }};
}

// A filter is a label and a pattern, each closed by a bar. The two Protel formats share the
// default.
const char* PcbFilter(int format) {
    switch (format) {
    case kPcbAccel: return "Accel (*.NET)|*.NET|";
    case kPcbOrcad: return "OrCad (*.NET)|*.NET|";
    case kPcbPads: return "PADS (*.asc)|*.asc|";
    default: return "Protel (*.NET)|*.NET|";
    }
}

// The Browse buttons: the save dialog on the field's name; a chosen name goes back.
void BrowseIntoField(platform::Dialog& d, int field, const std::string& filter) {
    // The field is rewritten only after a completed choice; a cancelled dialog or an empty name
    // leaves what the user typed.
    std::string path = d.ItemText(field);
    if (RunListFileSaveDialog(&d, nullptr, path, filter, 2) >= 0 && !path.empty()) d.SetItemText(field, path);
}

}  // namespace

// Settings and name are held by reference, so the caller's objects have to outlive the dialog.
CTranslateSpiceDlg::CTranslateSpiceDlg(SpiceExportSettings& settings, std::string& fileName, platform::Window* parent)
    : CDialog2(TranslateSpiceTemplate(), &spicePosition, parent), settings_(settings), fileName_(fileName) {}

bool CTranslateSpiceDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    const int bits = settings_.analysisBits;
    CheckButton(kIdExportTransient, bits & kExportTransient ? 1 : 0);
    CheckButton(kIdExportAc, bits & kExportAc ? 1 : 0);
    CheckButton(kIdExportDc, bits & kExportDc ? 1 : 0);
    CheckButton(kIdExportTf, bits & kExportTransfer ? 1 : 0);
    CheckButton(kIdExportSens, bits & kExportSensitivity ? 1 : 0);
    CheckButton(kIdExpandSubckt, settings_.expandSubckt ? 1 : 0);
    // The dialect value serves directly as the id of its radio button.
    CheckRadioButton(kIdSpice2G, kIdSpice3, settings_.dialect);
    CheckButton(kIdExportReport, settings_.report ? 1 : 0);
    CheckButton(kIdExportOptions, settings_.writeOptions ? 1 : 0);
    // Works on a copy, so the caller's name stays as it was until OK. A title such as amp.CIR is
    // proposed as amp.CKT.
    std::string name = fileName_;
    ReplaceFileExtension(name, "CKT");
    SetItemText(kIdExportFile, name);
    return true;
}

void CTranslateSpiceDlg::OnControlNotify(int id, platform::Notify code) {
    if (id == kIdSpiceBrowse && code == platform::Notify::Clicked)
        BrowseIntoField(*this, kIdExportFile, "SPICE (*.CKT)|*.CKT|");
}

void CTranslateSpiceDlg::OnOK() {
    fileName_ = ItemText(kIdExportFile);
    // PSpice is what remains when neither of the other two buttons is checked.
    settings_.dialect = IsButtonChecked(kIdSpice2G) ? kDialectSpice2G : IsButtonChecked(kIdSpice3) ? kDialectSpice3 : kDialectPSpice;
    int bits = 0;
    // The position in this list gives the bit, so the order has to agree with the kExport masks
    // tested in OnInitDialog. AC and TF checked give 2 + 8 = 10.
    const int boxes[] = {kIdExportTransient, kIdExportAc, kIdExportDc, kIdExportTf, kIdExportSens};
    for (int i = 0; i < 5; ++i)
        if (IsButtonChecked(boxes[i])) bits |= 1 << i;
    settings_.analysisBits = bits;
    settings_.expandSubckt = IsButtonChecked(kIdExpandSubckt) != 0;
    settings_.report = IsButtonChecked(kIdExportReport) != 0;
    settings_.writeOptions = IsButtonChecked(kIdExportOptions) != 0;
    // The 1 is the result of DoModal, which OnSchematicToSpice takes as consent.
    EndDialogSavePos(1);
}

PcbExportSettings& PcbSettings() {
    // Built on the first call and the same object from then on: the dialog changes it on OK, and
    // OnTranslatePcb reads it both before and after.
    static PcbExportSettings settings;
    return settings;
}

CPcbNetlistDlg::CPcbNetlistDlg(PcbExportSettings& settings, std::string& fileName, platform::Window* parent)
    : CDialog2(PcbTemplate(), &pcbPosition, parent), settings_(settings), fileName_(fileName) {}

bool CPcbNetlistDlg::OnInitDialog() {
    CDialog2::OnInitDialog();
    CheckRadioButton(kPcbProtel1, kPcbPads, settings_.format);
    CheckButton(kIdPcbRename, settings_.renameParts ? 1 : 0);
    // The name arrives with the extension of the remembered format, put on by OnTranslatePcb.
    SetItemText(kIdPcbFile, fileName_);
    return true;
}

void CPcbNetlistDlg::OnControlNotify(int id, platform::Notify code) {
    if (code != platform::Notify::Clicked) return;
    if (id >= kPcbProtel1 && id <= kPcbPads) {
        // The file name follows the format's extension.
        std::string name = ItemText(kIdPcbFile);
        // The id of the clicked button is the format code, so it can go straight to
        // PcbFormatExtension.
        ReplaceFileExtension(name, PcbFormatExtension(id));
        SetItemText(kIdPcbFile, name);
    } else if (id == kIdPcbBrowse) {
        // Asks the buttons and not settings_.format, which keeps the earlier choice until OK.
        // Protel 1 stands in when no button is checked.
        int format = kPcbProtel1;
        for (int f = kPcbProtel1; f <= kPcbPads; ++f)
            if (IsButtonChecked(f)) format = f;
        BrowseIntoField(*this, kIdPcbFile, PcbFilter(format));
    }
}

void CPcbNetlistDlg::OnOK() {
    // With no button checked the format keeps its old value.
    for (int f = kPcbProtel1; f <= kPcbPads; ++f)
        if (IsButtonChecked(f)) settings_.format = f;
    settings_.renameParts = IsButtonChecked(kIdPcbRename) != 0;
    fileName_ = ItemText(kIdPcbFile);
    EndDialogSavePos(1);
}

int OnSchematicToSpice(CCTDraw& view) {
    // Repeats the conditions that enable the command, so a call by another way is held to them
    // too; 0 means that there is nothing to report.
    if (Shell.analysisKind != -1 || Shell.digitalPathDialogOpen || !view.document) return 0;
    std::string fileName = view.GetFrameTitle();
    // Kept apart because the dialog overwrites fileName, while the export still needs the
    // circuit's title.
    const std::string title = fileName;
    CTranslateSpiceDlg dialog(ExportSettings(), fileName, view.frame);
    // A name of blanks counts as a cancel. Past this test the name has a character that is not a
    // space, which the two trimming steps below rely on.
    if (dialog.DoModal() != 1 || fileName.find_first_not_of(' ') == std::string::npos) return 0;
    fileName = fileName.substr(fileName.find_first_not_of(' '));
    fileName.erase(fileName.find_last_not_of(' ') + 1);
    std::string path = fileName;
    // The full path serves the check against open documents; the export is given the trimmed name.
    ResolveBareFileName(path, kDataPath);
    if (CheckOutputNotOpenDocument(path)) return kMsgReported;
    return ExportSchematicToSpice(*view.document, title, fileName, ExportSettings());
}

int OnTranslatePcb(CCTDraw& view) {
    if (Shell.analysisKind != -1 || !view.document) return 0;
    std::string fileName = view.document->path;
    // Done before the dialog opens, so that the first name shown fits the format chosen last time.
    ReplaceFileExtension(fileName, PcbFormatExtension(PcbSettings().format));
    PrefixDefaultFolder(fileName, kDataPath);
    CPcbNetlistDlg dialog(PcbSettings(), fileName, view.frame);
    if (dialog.DoModal() != 1) return 0;
    const size_t first = fileName.find_first_not_of(' ');
    // The check wants the name without outer spaces: for two spaces, amp.NET and one space, first
    // is 2 and the last letter is at 8, so 8 + 1 - 2 = 7 characters are taken. A blank name has
    // nothing to compare and passes by.
    if (first != std::string::npos &&
        CheckOutputNotOpenDocument(fileName.substr(first, fileName.find_last_not_of(' ') + 1 - first)))
        return kMsgReported;
    // The settings are read again here because OK has just written the new choices into them.
    return PcbNetlistWriter::Translate(*view.document, view.GetFrameTitle(), PcbSettings().format, fileName,
                                       PcbSettings().renameParts, nullptr);
}

}  // namespace ob7
