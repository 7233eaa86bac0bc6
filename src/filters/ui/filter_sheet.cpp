/*
 * Runs the filter designer as a modal property sheet and turns an accepted design into a
 * schematic, drawn directly or through a macro file. RunFilterDesigner creates the sheet, opening
 * it loads the stored settings and templates, and OK leads to saving the settings and calling
 * DesignFilter. The constructor installs BuildFilterCircuit as the build callback, which chooses a
 * window, has the stages drawn and then shows the result or takes it back. CurrentFilterSheet and
 * PreviewFrame are shared pointers without ownership, so they are cleared or checked when the
 * sheet or window they name goes away.
 */
#include "filters/ui/filter_sheet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "circuit/document_files.h"
#include "circuit/views/circuit_window.h"
#include "filters/filter_macro.h"
#include "foundation/message_codes.h"
#include "filters/filter_circuit.h"
#include "filters/filter_settings.h"
#include "filters/filter_templates.h"
#include "filters/ui/opamp_models.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/application.h"
#include "platform/frame.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/shell_state.h"

namespace ob7::filters {

// Set while RunFilterDesigner has a sheet and null otherwise. The plot dialog's posted cleanup
// relies on this to tell whether its sheet still exists.
CFilterSheet* CurrentFilterSheet = nullptr;

namespace {

// Supplied through SetFilterCircuitWindowMaker. Without it a build that needs a new window ends
// with 15002.
std::function<CCirFrame*()> NewCircuitWindowHook;
// The user can close this window at any time, so the pointer may be stale and has to pass
// IsOpenFrame before it is followed.
CCirFrame* PreviewFrame = nullptr;  // the window "Show Circuit" keeps up to date
RememberedPosition SheetPosition;

// The schematic windows open now.
bool IsOpenFrame(const CCirFrame* frame) {
    // The frame is only compared with the main window's children and never followed, which is why
    // a stale pointer may be passed in.
    if (!frame) return false;
    auto* app = platform::Application::Instance();
    auto* main = app ? dynamic_cast<platform::FrameWindow*>(app->MainWindow()) : nullptr;
    if (!main) return false;
    for (platform::MdiChildFrame* child : main->Children())
        if (child == frame) return true;
    return false;
}

CircuitDocument* DocumentOf(CCirFrame* frame) { return frame ? frame->view.document.get() : nullptr; }

// A grid text's extent as the window's grid-text font draws it, in grid units.
std::pair<int, int> MeasureGridText(const std::string& text) {
    // Both extents are rounded up to whole grid steps. "R1\n10k" has 2 lines and at most 3
    // characters, giving (18 + 7) / 8 = 3 wide and (26 + 7) / 8 = 4 high.
    int lines = 1, longest = 0, current = 0;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else if (c != '\r') {
            longest = std::max(longest, ++current);
        }
    }
    // Arial 8 points on the schematic: about 6 pixels a character, 13 a line, 8 a grid step.
    return {(longest * 6 + 7) / 8, (lines * 13 + 7) / 8};
}

void ShowBuiltWindow(CCirFrame& frame) {
    frame.view.ShowDocumentText();
    frame.view.OnDocumentShown();
    frame.view.SetMode(kModeSelect);
    frame.view.RefreshAll();
    frame.Activate();
}

}  // namespace

// Returns 0 on success and also when the user declines to overwrite a macro file. The exits here
// with 15055 come after a message has been shown; 15002 is returned without one.
int BuildFilterCircuit(CFilterDesign& design, int stageCount, int order) {
    const std::string path = JoinProgramFolder("FILTER.BIN");
    if (!std::filesystem::exists(path)) {
        ReportMessage("AE", 13651, path.c_str());
        return 15055;
    }
    FilterTemplateFile templates;
    if (int failed = ReadFilterTemplates(path.c_str(), templates)) {
        ReportMessage("AE", failed, path.c_str());
        return 15055;
    }
    std::string macroPath;
    // The macro name is checked before a window is chosen, so a bad name stops the build before
    // anything has been changed.
    if (int bad = CheckCircuitFileName(macroPath, design.options.macroName)) {
        ReportMessage("AE", bad);
        return bad;
    }
    FilterBuild build;
    build.preview = design.previewBuild != 0;
    build.measure = MeasureGridText;
    build.opampStatement = OpampModelStatement;
    // A preview always takes the separate window, whatever the options say, so it never draws into
    // the user's circuit.
    const int saveTo = build.preview ? 1 : design.options.saveTo;

    CCirFrame* mainFrame = nullptr;
    bool fresh = false;
    // Drawing into the current circuit needs a schematic as the top window; otherwise mainFrame
    // stays null and the build goes to a new window.
    if (saveTo == 2)
        if (auto* top = dynamic_cast<CCirFrame*>(GetTopFrame()); top && DocumentOf(top) &&
                                                                  DocumentOf(top)->kind == DOC_SCHEMATIC) {
            mainFrame = top;
            build.saveToCurrent = true;
            // Finds the lowest occupied row so the filter goes beneath the existing drawing. A
            // component counts with coords[1] only, other objects with the larger of coords[1] and
            // coords[3]. If the lowest row is 40, the new drawing starts at 42.
            int32_t bottom = 0;
            for (const auto& o : DocumentOf(top)->objects)
                bottom = std::max({bottom, o->coords[1], o->kind == OK_COMPONENT ? o->coords[1] : o->coords[3]});
            for (const auto& t : DocumentOf(top)->gridTexts) bottom = std::max(bottom, t->y);
            build.yBase = bottom + 2;
        }
    // An open preview window is emptied and reused, so repeated previews do not pile up windows.
    // It counts as fresh, so a failed build destroys it instead of restoring it.
    if (!mainFrame && build.preview && IsOpenFrame(PreviewFrame)) {
        mainFrame = PreviewFrame;
        CircuitDocument& doc = *DocumentOf(mainFrame);
        doc.objects.clear();
        doc.gridTexts.clear();
        doc.text.clear();
        doc.NoteDrawingChange();
        fresh = true;
    }
    if (!mainFrame) {
        mainFrame = NewCircuitWindowHook ? NewCircuitWindowHook() : nullptr;
        fresh = true;
    }
    if (!mainFrame || !DocumentOf(mainFrame)) return 15002;
    // Brings text edited in the window into the document first, so that the copy kept for a
    // rollback includes it.
    mainFrame->view.SyncTextToDocument();
    // Both point to the same document here; only a macro build redirects the target, leaving main
    // as the circuit that receives the macro.
    build.main = build.target = DocumentOf(mainFrame);
    // A macro: the stages go into a circuit of their own, saved as the macro file.
    std::unique_ptr<CircuitDocument> macro;
    const bool asMacro = design.options.saveAs == 2 && !build.preview;
    if (asMacro) {
        // The current circuit cannot be the macro's own file, as it would then contain itself.
        if (build.saveToCurrent && DocumentOf(mainFrame)->path == macroPath) {
            ReportMessage("AE", 13656);
            return 15055;
        }
        // A window with unsaved edits of that file keeps them: the macro is not written.
        if (const CIODraw* open = FindOpenDocumentByPath(macroPath); open && open->IsModified())
            return CheckNameNotOpen(nullptr, macroPath);
        // Any answer but Yes ends the build before the file is touched.
        if (std::filesystem::exists(macroPath) &&
            ReportMessage("AES", 13655, kStyleYesNo | kIconQuestion, macroPath.c_str()) != kButtonYes)
            return 0;
        macro = std::make_unique<CircuitDocument>();
        macro->appearance = DocumentOf(mainFrame)->appearance;
        build.target = macro.get();
    }
    // What the user's own circuit held before: a failed build takes back what it added.
    const size_t objectsBefore = DocumentOf(mainFrame)->objects.size();
    // Counts are enough for the objects and grid texts because the rollback cuts off their ends,
    // which relies on the build appending. The text is copied whole so it can be put back as it
    // was.
    const size_t textsBefore = DocumentOf(mainFrame)->gridTexts.size();
    const std::string textBefore = DocumentOf(mainFrame)->text;
    int result = BuildFilterStages(design, templates, build, stageCount, order);
    if (result == 0 && asMacro) {
        std::error_code ignored;
        // An error here is ignored because a missing folder makes the save that follows fail, and
        // that failure is reported.
        std::filesystem::create_directories(std::filesystem::path(macroPath).parent_path(), ignored);
        if (int failed = SaveCircuitDocument(*macro, macroPath)) {
            ReportMessage("AE", failed, macroPath.c_str());
            result = 15055;
        } else {
            // The main circuit refers to the macro only once its file has been saved. In an
            // existing circuit it is placed from yBase, below the old drawing, otherwise from row
            // 10.
            result = WriteFilterMacro(*DocumentOf(mainFrame), macroPath, build.saveToCurrent ? build.yBase : 10);
            // The macro circuit in a window of its own, behind the main circuit.
            int code = 0;
            // If the file is already open, its window is reloaded instead of a second one being
            // opened. The code from opening is not read, so it does not alter the result of the
            // build.
            if (result == 0 && !ReloadOpenDocumentByPath(macroPath)) OpenCircuitFile(macroPath, 1, 0x80, code);
        }
    }
    if (result == 0) {
        if (fresh) ShowBuiltWindow(*mainFrame);
        else {
            mainFrame->view.ShowDocumentText();
            mainFrame->view.document->NoteDrawingChange();
            mainFrame->view.RefreshAll();
        }
        // A preview is marked unmodified because it is disposable; a real build counts as a change
        // to the circuit.
        mainFrame->view.SetModified(build.preview ? 0 : 1);
        // The AC analysis of what was drawn shows the requirements' tolerance polygon.
        if (!build.preview && design.options.plotGain) {
            const CircuitDocument& doc = *DocumentOf(mainFrame);
            // Stored under the document's address and its present path, both of which
            // AddRememberedSpecPolygon compares. The macro's copy has a null document, so it
            // matches any document opened from macroPath.
            RememberSpecPolygon(&doc, doc.path, SpecPolygon(design));
            if (asMacro) RememberSpecPolygon(nullptr, macroPath, SpecPolygon(design));
        }
    } else if (!fresh) {
        CircuitDocument& doc = *DocumentOf(mainFrame);
        while (doc.objects.size() > objectsBefore) doc.RemoveObject(doc.objects.size() - 1);
        // The minimum keeps resize from ever adding empty entries when the list is shorter than
        // before.
        doc.gridTexts.resize(std::min(doc.gridTexts.size(), textsBefore));
        doc.text = textBefore;
        doc.NoteDrawingChange();
        mainFrame->view.ShowDocumentText();
        mainFrame->view.RefreshAll();
        return result;
    } else {
        mainFrame->view.SetModified(0);
        mainFrame->Destroy();
        // The frame has just been destroyed, so a preview pointer to it must not survive.
        if (mainFrame == PreviewFrame) PreviewFrame = nullptr;
        return result;
    }
    // Remembered only after success, so the next preview finds a window worth reusing.
    if (build.preview) PreviewFrame = mainFrame;
    return result;
}

// ---------------------------------------------------------------------------------------

CFilterSheet::CFilterSheet(int active)
    : CPropertySheet2(active ? "Active Filter Designer" : "Passive Filter Designer", &SheetPosition),
      CFilterDesign(active),
      designPage(*this),
      optionsPage(*this) {
    // Exactly one of the two implementation pages exists for the life of the sheet, so other
    // methods test the pointer before using either.
    if (active) activePage = std::make_unique<CActiveImplementationPage>(*this);
    else passivePage = std::make_unique<CPassiveImplementationPage>(*this);
    if (!active) inductorFile.exact = 1;
    AddPage(designPage);
    if (activePage) AddPage(*activePage);
    else AddPage(*passivePage);
    AddPage(optionsPage);
    buildCircuit = BuildFilterCircuit;
}

CFilterSheet::~CFilterSheet() {
    // RunFilterDesigner has cleared CurrentFilterSheet by this time, so the cleanup that Close
    // posts finds no match and leaves the destroyed sheet alone.
    if (plot) plot->Close();
}

std::string CFilterSheet::SettingsPath() const { return UserFilePath(SettingsFileName(*this)); }

void CFilterSheet::LoadSettings() { ReadFilterSettings(*this, SettingsPath().c_str()); }

void CFilterSheet::SaveSettings() {
    // A running demo leaves the user's stored settings as they were.
    if (Shell.demoPlaying) return;
    WriteFilterSettings(*this, SettingsPath().c_str());
}

bool CFilterSheet::OnInitDialog() {
    // Settings come before the base class call, so the pages are initialised from the stored
    // design and not from the defaults.
    LoadSettings();
    // The circuits offered are those the templates file draws.
    ReadFilterTemplates(JoinProgramFolder("FILTER.BIN").c_str(), templates);
    lastGoodSpec = spec;
    CPropertySheet2::OnInitDialog();
    // The designer keeps no Apply: OK and Cancel close up to the right edge in its place.
    platform::Rect ok = ItemRect(1), cancel = ItemRect(2);
    // The button pitch is measured before anything moves. With OK, Cancel and Apply at 100, 180
    // and 260 the step is 80; Cancel then goes to 260, OK to 180, Plot to 100 and Default to 20.
    const int step = cancel.left - ok.left;
    ShowItem(kApply, false);
    // From here ok holds the button's new place, from which the added buttons are measured.
    ok = cancel;
    MoveItem(2, ItemRect(kApply));
    MoveItem(1, ok);
    // "Plot" one button step left of OK, "Default" two.
    auto place = [&](int id, const char* text, int steps) {
        platform::ControlSpec spec{platform::ControlKind::PushButton, id, text, {}, 0};
        AddControl(spec);
        MoveItem(id, {ok.left - steps * step, ok.top, ok.right - steps * step, ok.bottom});
    };
    place(kIdPlotButton, "Plot", 1);
    place(kIdDefaultButton, "Default", 2);
    for (StandardValueFile* f : {&resistorFile, &capacitorFile}) f->Load();
    if (!activeFlag) inductorFile.Load();
    return true;
}

void CFilterSheet::OnControlNotify(int id, platform::Notify code) {
    if (code == platform::Notify::Clicked && id == kIdPlotButton) return OpenPlot();
    if (code == platform::Notify::Clicked && id == kIdDefaultButton) return ResetToDefaults();
    // Unlike the two buttons above, OK does not return here: after the fields are read and the
    // extra windows closed, the base class still has to end the sheet.
    if (code == platform::Notify::Clicked && id == 1) {
        // OK: every page stores its controls, then the sheet ends.
        designPage.ReadFields();
        if (plot) plot->Close();
        ClosePlotWindow();
    }
    CPropertySheet2::OnControlNotify(id, code);
}

void CFilterSheet::OnCancel() {
    // Cancel closes the same windows as OK but leaves the typed fields unread.
    ClosePlotWindow();
    if (plot) plot->Close();
    CPropertySheet2::OnCancel();
}

void CFilterSheet::OpenPlot() {
    // A plot already held is left alone, so there is at most one per sheet.
    if (plot) return;
    plot = std::make_unique<CFilterPlotDialog>(*this);
    if (!plot->CreateModeless(this)) {
        // Dropping the failed dialog lets the next click try again, since OpenPlot does nothing
        // while the pointer is set.
        plot.reset();
        return;
    }
    // Comes after creation because it also invalidates the plot control, which must exist by then.
    plot->Recompute();
}

void CFilterSheet::ClosePlotWindow() {
    if (IsOpenFrame(PreviewFrame)) {
        PreviewFrame->view.SetModified(0);
        PreviewFrame->Destroy();
    }
    // Cleared even when the user has already closed the window, so that no stale address is kept.
    PreviewFrame = nullptr;
}

void CFilterSheet::ResetToDefaults() {
    SetDefaults();
    // Repeats what the constructor does for a passive design, since SetDefaults has just reset the
    // design.
    if (!activeFlag) inductorFile.exact = 1;
    setArrays = 1;
    designPage.ShowRadios();
    designPage.ShowFields();
    designPage.ShowGroups();
    designPage.Recompute();
    // The name is derived from the specification and typed fields, so it is renewed after the
    // design page has been refreshed and before the options page is shown.
    options.macroName = AutoMacroName();
    // Pages not yet created have no controls to update, so they are passed over.
    if (optionsPage.created) optionsPage.Show();
    if (activePage && activePage->created) activePage->Show();
    if (passivePage && passivePage->created) passivePage->Show();
}

std::vector<int> CFilterSheet::AllowedCircuits() const {
    std::vector<int> allowed;
    for (int c = 0; c < kStageCircuits; ++c) {
        // The code depends on the filter type and on whether the response has zeros, so the list
        // must be asked for again when either changes. A circuit is offered only if the loaded
        // templates contain its code.
        const char* code = GetTemplateCode(HasZeros(), c, spec.type);
        if (code[0] != '*' && templates.Find(code) >= 0) allowed.push_back(c);
    }
    return allowed;
}

void CFilterSheet::FixStageCircuits() {
    if (!activeFlag) return;
    std::vector<int> allowed = AllowedCircuits();
    // With nothing allowed, for example when no templates were read, every stage falls back to
    // kFleischerTow.
    const int replacement = allowed.empty() ? kFleischerTow : allowed.front();
    // Only the stages of the current type and response are corrected. With circuits 0 and 2
    // allowed, stages 0, 5, 2 become 0, 0, 2.
    for (int& c : spec.stageCircuit[spec.type][spec.response])
        if (c < 0 || c >= kStageCircuits || std::find(allowed.begin(), allowed.end(), c) == allowed.end()) c = replacement;
}

std::string CFilterSheet::AutoMacroName() const {
    static const char* const typeLetters[5] = {"L", "H", "B", "N", "D"};
    static const char* const responseLetters[5] = {"B", "C", "BE", "E", "I"};
    static const char* const circuitLetters[kStageCircuits] = {"S", "M", "T", "F", "K", "A", "D", "2"};
    std::string circuit;
    if (activeFlag) {
        // The letter is that of the first stage's circuit, and a single stage that differs turns
        // it into "X".
        int first = GetStageCircuit(1);
        circuit = circuitLetters[std::clamp(first, 0, 7)];
        for (int k = 2; k <= GetStageCount(); ++k)
            if (GetStageCircuit(k) != first) circuit = "X";
    } else {
        circuit = spec.passiveForm == 1 ? "D" : "S";
    }
    // The fields as typed, but a decimal point (read as the extension's dot) becomes "p",
    // as in "1p5k", and any other character a file name cannot carry plainly "_".
    auto plain = [](std::string text) {
        for (char& ch : text)
            if (ch == '.') ch = 'p';
            else if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '-' && ch != '+') ch = '_';
        return text;
    };
    // Type 0, response 1, circuit 0 in all stages of an active design and the fields "1.5k" and
    // "40" give "L_C_S_1p5k_40", to which the extension and library folder are then added. The
    // clamps keep the indexes inside the letter tables.
    std::string name = std::string(typeLetters[std::clamp(spec.type, 0, 4)]) + "_" +
                       responseLetters[std::clamp(spec.response, 0, 4)] + "_" + circuit + "_" +
                       plain(autoNameFields[0]) + "_" + plain(autoNameFields[1]);
    ReplaceFileExtension(name, "MAC");
    PrefixDefaultFolder(name, kLibraryPath);
    return name;
}

// ---------------------------------------------------------------------------------------

namespace {

int RunFilterDesigner(int active) {
    // The designer does not start while an analysis is selected in the shell; 0 is returned
    // without showing a sheet.
    if (Shell.analysisKind != -1) return 0;
    auto sheet = std::make_unique<CFilterSheet>(active);
    CurrentFilterSheet = sheet.get();
    int result = sheet->DoModal();
    if (result == 1) {
        sheet->SaveSettings();
        // Previews may have left this flag set; clearing it makes the final build follow the save
        // options.
        sheet->previewBuild = 0;
        int code = sheet->DesignFilter(1);
        (void)code;  // reported where it arose
    }
    // Has to happen before the sheet is destroyed at the end of this function, because posted plot
    // cleanups compare against this pointer.
    CurrentFilterSheet = nullptr;
    return result;
}

}  // namespace

int OnDesignActiveFilters() { return RunFilterDesigner(1); }
int OnDesignPassiveFilters() { return RunFilterDesigner(0); }

// Has to be called before the first build that needs a new window; a later call replaces the
// earlier function.
void SetFilterCircuitWindowMaker(std::function<CCirFrame*()> newCircuitWindow) {
    NewCircuitWindowHook = std::move(newCircuitWindow);
}

}  // namespace ob7::filters
