/*
 * Turns the subcircuits of a SPICE library file into components, in wizard steps that share one
 * resolved path held by RunImportWizard. The file page fills that path, the suffix page may
 * rewrite the file it names, and the last page goes through the file twice with ImportSubckts. The
 * first pass is a preview that asks for templates and writes its decisions as lines of the status
 * list; the second, on Finish, reads those lines back and creates the components. The status text
 * is therefore data as well as display. Finish then copies the file if wanted and names it in the
 * default model library.
 */
#include "library_editors/components/import_wizard.h"
#include "library_editors/components/component_info.h"

#include "platform/desktop.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/text_functions.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "library_editors/components/component_info.h"
#include "libraries/import_scan.h"
#include "libraries/library_text.h"
#include "library_editors/models/parameter_limits.h"
#include "libraries/shape.h"
#include "netlist/library_index.h"
#include "netlist/subckt_library_scan.h"
#include "platform/desktop.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

using platform::ControlKind;
using platform::Rect;

constexpr int kMsgNeedFileName = 13025;
// A component whose memo is this text, in any letter case, is refused as a template by
// IsCandidate.
constexpr const char* kImportCheckMemo = "Should check for right shape";
constexpr const char* kGeneric = "Generic Component [Needs Work]";

// These values outlive the dialog, so the next run starts with the last name that resolved, the
// last suffix and the last state of the copy box.
std::string ImportName;     // as the user typed it
std::string ImportSuffix;
bool ImportCopy = true;
RememberedPosition ImportPosition;

std::string CopyLabel() { return "Copy the above file to the library directory " + LibraryCopyFolder(); }

// The file as a library file: a bare name along the library folders. 0 or the code.
int ResolveImportPath(const std::string& name, std::string& path) {
    // The path is resolved in place, so the caller's string is overwritten even when a code comes
    // back; the file page then refuses to go on.
    path = name;
    return ResolveFilePath(path, kLibraryPath);
}

// A template must be a subcircuit with the same pins and a real shape of its own. The default
// shape, an empty memo and the check memo all mark a component that is not finished enough to
// copy. The pin names are compared last, once the counts are known to agree.
bool IsCandidate(const ComponentDef& c, const ComponentDef& sub) {
    return c.type == CT_SUBCKT && c.PinCount() == sub.PinCount() && c.shape && c.shape != &DefaultShape() &&
           !c.memo.empty() && !EqualNoCase(c.memo, kImportCheckMemo) && c.SamePinNames(sub);
}

// Reads the preview's decisions back out of the list box; they are stored nowhere else between the
// two passes of ImportSubckts.
std::vector<std::string> StatusLines(platform::Dialog& page) {
    std::vector<std::string> lines;
    for (int i = 0; i < page.ItemCount(kIwStatus); ++i) lines.push_back(page.ItemString(kIwStatus, i));
    return lines;
}

// The choice among several templates: "Unknown" first, then one component per shape.
class CChooseTemplateDlg : public CDialog2 {
public:
    // The index in selected counts the entries of rows, without the "Unknown" row that the list
    // puts first. The components stay owned by their libraries.
    CChooseTemplateDlg(platform::Window* owner, const std::string& subckt, std::vector<ComponentDef*> rows, int selected)
        : CDialog2(Template(), nullptr, owner), subckt_(subckt), rows_(std::move(rows)), selected_(selected) {}
    bool OnInitDialog() override {
        CDialog2::OnInitDialog();
        SetText("Choose a Template for " + subckt_);
        const int width = ListViewportWidth(kIwTemplateList);
        InsertColumn(kIwTemplateList, 0, "Name", width / 4);
        InsertColumn(kIwTemplateList, 1, "Shape", width / 4);
        InsertColumn(kIwTemplateList, 2, "Memo", width - width / 2);
        InsertRow(kIwTemplateList, 0, "Unknown");
        for (size_t i = 0; i < rows_.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            InsertRow(kIwTemplateList, row, rows_[i]->name);
            SetCellText(kIwTemplateList, row, 1, rows_[i]->shape == AutoMacroShape ? kAutoMacroName : rows_[i]->shapeName);
            SetCellText(kIwTemplateList, row, 2, rows_[i]->memo);
        }
        for (int row = 0; row < RowCount(kIwTemplateList); ++row)
            for (int c = 0; c < 3; ++c) SetCellEditable(kIwTemplateList, row, c, false);
        // List rows are one ahead of rows_ because of "Unknown": with selected_ 2 the list selects
        // row 3, and OnOK turns row 3 back into rows_[2].
        SetCurSel(kIwTemplateList, selected_ + 1);
        return true;
    }
    void OnOK() override {
        // Row 0 is "Unknown"; a negative row, with nothing selected, is treated the same way and
        // gives the placeholder.
        const int row = CurSel(kIwTemplateList);
        chosen = row <= 0 ? &MissingComponentPlaceholder() : rows_[static_cast<size_t>(row - 1)];
        EndDialog(1);
    }
    // Stays null unless OnOK runs. The placeholder is a real answer, to add the component without
    // a template, while null is none.
    ComponentDef* chosen = nullptr;

private:
    static platform::DialogTemplate Template() {
        return {kIwChooseTemplate, "Choose a Template", {280, 150}, {
            {ControlKind::ReportList, kIwTemplateList, "", Rect{6, 6, 274, 120}},
            {ControlKind::DefPushButton, 1, "OK", Rect{166, 128, 216, 142}},
            {ControlKind::PushButton, 2, "Cancel", Rect{222, 128, 272, 142}},
        }};
    }
    std::string subckt_;
    std::vector<ComponentDef*> rows_;
    int selected_;
};

class CImportPage : public CPropertyPage2 {
public:
    CImportPage(platform::DialogTemplate t, std::string& path) : CPropertyPage2(std::move(t)), path_(path) {}

protected:
    // A reference to the one string in RunImportWizard, so what the file page resolves is what the
    // later pages read. The string must outlive the pages.
    std::string& path_;  // the resolved library file
};

class CImportFilePage : public CImportPage {
public:
    explicit CImportFilePage(std::string& path) : CImportPage(Template(), path) {
        OnCommand(kIwBrowse, [this](int) {
            // The dialog starts from the text in the edit field and changes this copy; the field
            // itself is written only after OK with a name that is not empty.
            std::string chosen = ItemText(kIwFile);
            if (FileOpenDialog(this, FirstDefaultFolder(kLibraryPath), chosen, 10122, "Import Library") == 1 &&
                !chosen.empty())
                SetItemText(kIwFile, chosen);
        });
    }
    bool OnInitDialog() override {
        CPropertyPage2::OnInitDialog();
        SetEditLimit(kIwFile, 260);
        SetItemText(kIwFile, ImportName);
        SetItemText(kIwCopy, CopyLabel());
        CheckButton(kIwCopy, ImportCopy ? 1 : 0);
        return true;
    }
    // Returning -1 keeps the wizard on this page and 0 lets it go on, so the later pages start
    // with a path that resolved.
    int OnWizardNext() override {
        const std::string name = Trimmed(ItemText(kIwFile));
        // Taken before the name is checked, so the choice is kept even when the name is refused.
        ImportCopy = IsButtonChecked(kIwCopy) != 0;
        if (name.empty()) {
            ReportMessage("PE", static_cast<platform::Window*>(this), kMsgNeedFileName);
            return -1;
        }
        if (int code = ResolveImportPath(name, path_)) {
            // The pending text has to be set before the report, which uses it to name the file
            // concerned.
            SetPendingMessageText(name.c_str());
            ReportMessage("PE", static_cast<platform::Window*>(this), code);
            FocusItem(kIwFile);
            return -1;
        }
        // Stored only after the name resolved, so a refused name never becomes the default of the
        // next run.
        ImportName = name;
        return 0;
    }

private:
    static platform::DialogTemplate Template() {
        return {kIwFilePage, "File", {300, 110}, {
            {ControlKind::Static, 100, "SPICE library file with the subcircuits to import:", Rect{8, 8, 292, 18}},
            {ControlKind::Edit, kIwFile, "", Rect{8, 20, 236, 32}},
            {ControlKind::PushButton, kIwBrowse, "Browse...", Rect{240, 19, 292, 33}},
            {ControlKind::CheckBox, kIwCopy, "Copy the above file to the library directory", Rect{8, 42, 292, 64}},
        }};
    }
};

// Append works on the file at path_ itself, not on a copy. The last page reads the same path
// later, so the preview, the components and the library copy all carry the new names.
class CImportSuffixPage : public CImportPage {
public:
    explicit CImportSuffixPage(std::string& path) : CImportPage(Template(), path) {
        OnCommand(kIwAppend, [this](int) { OnAppend(); });
    }
    bool OnInitDialog() override {
        CPropertyPage2::OnInitDialog();
        SetEditLimit(kIwSuffix, 51);
        SetItemText(kIwSuffix, ImportSuffix);
        return true;
    }
    // Keeps the typed suffix for the next run even if Append was never pressed; leaving the page
    // does not change the file.
    bool OnKillActive() override {
        ImportSuffix = Trimmed(ItemText(kIwSuffix));
        return true;
    }
    // Rewrites the library with the suffix through a new file that then takes its name,
    // so that a failure leaves the library as it was.
    void OnAppend() {
        ResetContent(kIwStatus);
        ImportSuffix = Trimmed(ItemText(kIwSuffix));
        if (ImportSuffix.empty()) {
            AddString(kIwStatus, "Missing Suffix.");
            return;
        }
        std::string text;
        if (int code = ReadTextFileWhole(path_, text)) {
            AddString(kIwStatus, "Error: cannot read " + path_ + " (" + std::to_string(code) + ").");
            return;
        }
        // The suffixes are put into the text in memory. Nothing on disk has changed until
        // SaveFileBytes below, so the early returns above leave the file as it was.
        const SuffixResult result = AppendSubcktSuffix(text, ImportSuffix);
        if (!result.endsOutsideLine.empty())
            AddString(kIwStatus, "Error .Ends statement Found outside of a .Subckt. '" + result.endsOutsideLine + "'.");
        // Saved as every file is: the library stays whole whenever the program stops.
        if (SaveFileBytes(path_, result.text) != 0) {
            AddString(kIwStatus, "Error: cannot write " + path_ + ".");
            return;
        }
        // The totals are shown only after the save succeeded, so they describe the file as it now
        // stands on disk.
        if (result.missingEnd) AddString(kIwStatus, "Missing .End.");
        AddString(kIwStatus, "Library " + GetFileNameAndExtension(path_) + " contains " +
                                 std::to_string(result.subckts) + " Subckts.");
        AddString(kIwStatus, std::to_string(result.suffixes) + " suffixes appended.");
    }

private:
    static platform::DialogTemplate Template() {
        return {kIwSuffixPage, "Suffix", {300, 110}, {
            {ControlKind::Static, 100, "Suffix appended to every subcircuit name:", Rect{8, 8, 200, 18}},
            {ControlKind::Edit, kIwSuffix, "", Rect{8, 20, 200, 32}},
            {ControlKind::PushButton, kIwAppend, "Append", Rect{206, 19, 256, 33}},
            {ControlKind::ListBox, kIwStatus, "", Rect{8, 38, 292, 106}},
        }};
    }
};

class CImportReadinPage : public CImportPage {
public:
    CImportReadinPage(std::string& path, int library, int group, bool& changed)
        : CImportPage(Template(), path), library_(library), group_(group), changed_(changed) {}
    // The preview runs again each time the page is shown, because the user may have gone back and
    // chosen another file or appended a suffix.
    bool OnSetActive() override {
        ImportSubckts(false);
        return true;
    }
    // The components are made first, from the file at path_ and the lines still in the status
    // list; copying and naming the library follow.
    bool OnWizardFinish() override {
        ImportSubckts(true);
        CopyToLibraryAndReference(path_, ImportCopy);
        return true;
    }

private:
    static platform::DialogTemplate Template() {
        return {kIwImportPage, "Import", {300, 110}, {
            {ControlKind::GroupBox, 100, "Part Status", Rect{4, 2, 296, 108}},
            {ControlKind::ListBox, kIwStatus, "", Rect{10, 14, 290, 102}},
        }};
    }

    // The template for a subcircuit: the import mark of an earlier choice, the only
    // shape that fits, or the user's choice among one component per shape.
    ComponentDef* ChooseTemplate(const ComponentDef& sub, ComponentDef* local) {
        // The marks limit the offer to one component per shape. They are cleared at the start
        // because the run for the previous subcircuit leaves its marks set.
        for (ShapeLibrary& lib : ShapeLibraryTable())
            for (auto& s : lib.shapes) s->usedMark = 0;
        ClearComponentTags();
        std::vector<ComponentDef*> offered;
        for (ComponentLibrary& lib : ComponentLibraryTable())
            for (auto& c : lib.components) {
                if (!IsCandidate(*c, sub)) continue;
                // A template chosen earlier in this pass is taken again without asking. Ten
                // subcircuits with the same pins thus open the dialog once, unless the answer was
                // "Unknown" or Cancel, which set no mark.
                if (c->importMark) return c.get();
                // A component with the automatic macro shape is not offered, but it can still be
                // used as the local match when nothing else fits.
                if (c->shape == AutoMacroShape || c->shape->usedMark) continue;
                c->shape->usedMark = 1;
                c->tag = 1;
                offered.push_back(c.get());
            }
        ClearComponentTags();
        // Here local is the first match in the target library, found by ImportSubckts, and it is
        // not null.
        if (offered.empty()) return local;
        if (offered.size() == 1) return offered.front();
        // The entry with the local match's shape is preselected. Each shape is offered once, so at
        // most one entry fits; without one the first entry stays selected.
        int selected = 0;
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i]->shape == local->shape) selected = static_cast<int>(i);
        // The subcircuit's text beside the choice, the Info window at the bottom of the screen.
        OpenInfoWindow(this);
        ShowComponentInfo(&sub);
        if (InfoWindow) {
            const platform::Rect r = InfoWindow->ScreenRect(), area = platform::desktop::WorkArea();
            // Moves the window to the bottom edge and keeps its height: with top 100, bottom 400
            // and a work area ending at 1040, it goes to 740 and 1040.
            if (r.bottom != area.bottom)
                InfoWindow->Move({r.left, area.bottom - (r.bottom - r.top), r.right, area.bottom});
        }
        CChooseTemplateDlg dialog(this, sub.name, offered, selected);
        // Cancel gives null, which makes ImportSubckts skip this subcircuit and go on with the
        // next.
        return dialog.DoModal() == 1 ? dialog.chosen : nullptr;
    }

    // With final false this only fills the status list and sets import marks; with final true it
    // adds to the target and leaves the list alone. Both passes must take the same branches for a
    // subcircuit, so a new condition belongs in both.
    void ImportSubckts(bool final) {
        auto& table = ComponentLibraryTable();
        if (library_ < 0 || library_ >= static_cast<int>(table.size())) return;
        ComponentLibrary& target = table[static_cast<size_t>(library_)];
        const std::vector<std::string> lines = final ? StatusLines(*this) : std::vector<std::string>{};
        if (!final) ResetContent(kIwStatus);
        std::string text;
        if (int code = ReadTextFileWhole(path_, text)) {
            if (!final) AddString(kIwStatus, "Error: cannot read " + path_ + " (" + std::to_string(code) + ").");
            return;
        }
        const LibraryScan scan = ScanSpiceLibrary(text);
        if (scan.endsOutside && !final) AddString(kIwStatus, "Error .Ends statement Found outside of a .Subckt.");
        ClearImportMarks();
        // Each counted subcircuit ends up in exactly one of the other three: a count of 6 may be 3
        // added, 2 already there and 1 skipped.
        int count = 0, added = 0, already = 0, skipped = 0;
        for (const ComponentDef& sub : scan.subckts) {
            // A subcircuit called by another one in the file is a building block, so it becomes no
            // component and is not counted. With 5 subcircuits, 2 of them called by others, the
            // count is 3.
            if (scan.IsCalled(sub.name)) continue;
            ++count;
            // An existing component of that name is left as it is; the import never replaces one.
            if (FindComponentByName(sub.name, nullptr, true)) {
                ++already;
                continue;
            }
            // The target library alone decides whether the template branch is taken.
            // ChooseTemplate then looks through all libraries for the shapes to offer.
            ComponentDef* local = nullptr;
            for (auto& c : target.components)
                if (IsCandidate(*c, sub)) {
                    local = c.get();
                    break;
                }
            if (local) {
                ComponentDef* chosen = nullptr;
                if (final) {
                    // Must match, up to the template name, the line the preview writes below. For
                    // a subcircuit AMP the head is " Added AMP using ", 17 characters, and the
                    // rest of the line is the template's name. A change of wording in one place
                    // would make Finish skip every such component.
                    const std::string head = " Added " + sub.name + " using ";
                    for (const std::string& line : lines)
                        if (line.size() > head.size() && EqualNoCase(line.substr(0, head.size()), head)) {
                            const std::string name = line.substr(head.size());
                            chosen = EqualNoCase(name, kMissingComponentName) || EqualNoCase(name, "Unknown")
                                         ? &MissingComponentPlaceholder()
                                         : FindComponentByName(name, nullptr, true);
                        }
                } else {
                    chosen = ChooseTemplate(sub, local);
                }
                // In the final pass this is also the way of a subcircuit skipped in the preview:
                // it has no "Added" line, so chosen stays null.
                if (!chosen) {
                    if (!final) AddString(kIwStatus, " Skipped add for " + sub.name + ".");
                    ++skipped;
                    continue;
                }
                // The placeholder gets no mark, so "Unknown" answers for one subcircuit only and
                // the next one asks again.
                if (chosen != &MissingComponentPlaceholder()) chosen->importMark = 1;
                ++added;
                if (!final) {
                    AddString(kIwStatus, " Added " + sub.name + " using " + chosen->name);
                    continue;
                }
                ComponentDef* d = target.Add();
                // The template's mark is held over the copy and put back, while the new component
                // starts without one.
                const int16_t mark = chosen->importMark;
                d->CopyFrom(*chosen);
                d->importMark = 0;
                chosen->importMark = mark;
                d->kind = kComponentDefKind;
                // IsCandidate turns the default shape away, so this serves the answer "Unknown":
                // type and pins come from the subcircuit. A real template keeps its own pins, with
                // their positions on the shape.
                if (d->shape == &DefaultShape()) {
                    d->type = CT_SUBCKT;
                    d->pins = sub.pins;
                    d->shapeName = kDefaultShapeName;
                }
                d->mask &= ~CM_WRITTEN;
                d->name = sub.name;
                // The template's memo describes another part. The empty memo also keeps the new
                // component from passing IsCandidate, so it does not become a template for the
                // subcircuits that follow.
                d->memo.clear();
                d->group = static_cast<int16_t>(group_);
                changed_ = true;
                continue;
            }
            ++added;
            if (!final) {
                AddString(kIwStatus, " Added " + sub.name + " using " + kGeneric);
                continue;
            }
            // No template: a generic component whose shape is still to be chosen.
            ComponentDef* d = target.Add();
            *d = sub;
            // Replaces whatever mask came with the scanned subcircuit; only the PART display is
            // on.
            d->mask = CM_SHOW_PART;
            d->group = static_cast<int16_t>(group_);
            d->shape = &DefaultShape();
            d->shapeName = kDefaultShapeName;
            changed_ = true;
        }
        // The marks hold for one pass and must not steer the next import.
        ClearImportMarks();
        if (final) return;
        AddString(kIwStatus, "");
        if (scan.missingEnd) AddString(kIwStatus, "Missing .End.");
        AddString(kIwStatus, "Library " + GetFileNameAndExtension(path_) + " contains " + std::to_string(count) +
                                 " Subckt(s).");
        AddString(kIwStatus, std::to_string(added) + " component(s) have been added to " +
                                 GetFileNameAndExtension(target.fileName) + ".");
        AddString(kIwStatus, std::to_string(already) + (already == 1 ? " part is" : " parts are") +
                                 " already in the library.");
        AddString(kIwStatus, std::to_string(skipped) + " component(s) have been skipped.");
    }

    // The index of the target in ComponentLibraryTable and the group number given to each new
    // component.
    int library_, group_;
    bool& changed_;
};

}  // namespace

// The last name the file page accepted, trimmed but otherwise as typed; empty until one has
// resolved.
const std::string& ImportFileName() { return ImportName; }

// The program never writes its own folder.
std::string LibraryCopyFolder() { return NewFileFolder(kLibraryPath) + "/"; }

// Both names are normalized for the comparison only; the line is written with the name as the
// caller gave it.
void AddLibraryToNomLib(const std::string& name) {
    std::string nom = "NOM.LIB";
    std::string wanted = name;
    NormalizeLibraryName(nom);
    NormalizeLibraryName(wanted);
    if (EqualNoCase(nom, wanted)) return;
    for (const std::string& named : DefaultLibraryFiles())
        if (EqualNoCase(named, wanted)) return;
    // The program folder is not written: a default library there gets its user copy.
    std::error_code error;
    // Compares the folders on disk, not their spelling. With the error argument a folder that does
    // not exist gives false instead of an exception.
    if (std::filesystem::equivalent(std::filesystem::path(nom).parent_path(), GetModuleFolder(), error))
        nom = UserFilePath(GetFileNameAndExtension(nom));
    // The whole file is saved again with the line added, as every file is saved: a stop
    // in the middle leaves the list before. One that cannot be read is not replaced.
    std::string text;
    // A missing file is no failure: the text stays empty and the save creates the list with this
    // one line.
    const int read = ReadTextFileWhole(nom, text);
    if (read && read != kMsgErrnoBase + ENOENT) {
        ReportMessage("E", read);
        return;
    }
    // Without this a last line lacking its line end would run together with the new ".lib" line.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += ".lib \"" + name + "\"\n";
    if (const int code = SaveFileBytes(nom, text)) ReportMessage("E", code);
}

void CopyToLibraryAndReference(const std::string& pathIn, bool copy) {
    std::string path = pathIn;
    ResolveFilePath(path, kLibraryPath);
    const std::string bare = GetFileNameAndExtension(path);
    std::string destination = bare;
    ResolveBareFileName(destination, kLibraryPath);
    std::error_code error;
    if (std::filesystem::equivalent(std::filesystem::path(destination).parent_path(), GetModuleFolder(), error))
        destination = (std::filesystem::path(LibraryCopyFolder()) / bare).string();
    // True when the file already is the one its bare name leads to; then there is nothing to copy
    // and the bare name is enough.
    const bool same = EqualNoCase(destination, path);
    // The bare name serves a copied file or one already in place. For /data/amps.lib the reference
    // is amps.lib with copy, and the path as passed in without it.
    std::string reference = bare;
    if (copy) {
        if (!same && !std::filesystem::exists(destination, error)) {
            std::filesystem::create_directories(std::filesystem::path(destination).parent_path(), error);
            // A copy stopped in the middle would stand under the name as a whole library.
            std::ifstream in(path, std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(in), {});
            SetPendingMessageText(path.c_str());
            const int code = in.bad() ? kMsgLoadError : SaveFileBytes(destination, bytes);
            if (code) ReportMessage("E", code);
        }
    } else if (!same) {
        reference = pathIn;
    }
    AddLibraryToNomLib(reference);
}

// The pages hold references to changed and path, so both are declared before them. The result is
// changed and not the sheet's answer: only the final pass sets it, so Cancel, or a Finish that
// adds nothing, gives false.
bool RunImportWizard(platform::Window* owner, int library, int group) {
    bool changed = false;
    std::string path;
    CPropertySheet2 sheet("Component Import", &ImportPosition, nullptr, owner);
    CImportFilePage file(path);
    CImportSuffixPage suffix(path);
    CImportReadinPage readin(path, library, group, changed);
    sheet.AddPage(file);
    sheet.AddPage(suffix);
    sheet.AddPage(readin);
    sheet.SetWizardMode();
    sheet.DoModal();
    return changed;
}

}  // namespace ob7
