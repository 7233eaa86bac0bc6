// The frame window of the fitting program.

#include "modelfit/program/model_frame.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "modelfit/fit.h"
#include "modelfit/mdl_file.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_eval.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_output.h"
#include "modelfit/model_settings.h"
#include "modelfit/part_list.h"
#include "modelfit/percent_error.h"
#include "modelfit/program/about_dialog.h"
#include "modelfit/program/help_search_dialog.h"
#include "modelfit/program/model_help.h"
#include "modelfit/program/command_help.h"
#include "modelfit/program/document_window.h"
#include "modelfit/program/manual_scale_dialog.h"
#include "modelfit/program/model_default_editor.h"
#include "modelfit/program/model_preferences.h"
#include "modelfit/program/new_file_dialog.h"
#include "modelfit/program/parts_list_dialog.h"
#include "modelfit/program/paths_dialog.h"
#include "modelfit/program/step_parameters_dialog.h"
#include "platform/accelerator.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/file_dialog.h"
#include "platform/image.h"
#include "platform/system_services.h"

namespace ob7::modelfit {
namespace {

// Runs the main window of the fitting program: its menus and keys, the open documents, and the way
// from a command to the document it changes. The frame owns the document windows in documents_. A
// menu pick or key arrives as a command id; CommandEnabled decides whether it is offered, and
// RunCommand carries it out, committing the active document's edit fields first where the command
// needs them. RunModelWindows loads the settings before it creates the frame, and OnClose saves
// them once the documents have closed.
constexpr int kFirstRecentFile = 3892;
constexpr int kRecentSeparator = 3891;

// One line of a pop-up. The key after the tab is only text for the user; the key itself works
// through RegisterModelAccelerators, so the two have to be changed together.
struct MenuRow {
    int id;            // 0: separator
    const char* text;
};

const MenuRow kFileRows[] = {
    {10200, "&New...\tCtrl+N"}, {10202, "&Open...\tCtrl+O"}, {10203, "&Save\tCtrl+S"},
    {10204, "Save &As..."}, {10211, "Paths..."}, {10205, "Create SP&ICE File"},
    {10208, "Create &Model Library"}, {10206, "&Revert"}, {10207, "&Close\tCtrl+F4"}, {0, nullptr},
    {10209, "&Merge"}, {10210, "S&ort"}, {0, nullptr}};
const MenuRow kEditRows[] = {
    {10300, "&Undo\tCtrl+Z"}, {0, nullptr}, {10301, "Cu&t\tCtrl+X"}, {10302, "&Copy\tCtrl+C"},
    {10303, "&Paste\tCtrl+V"}, {10304, "Cl&ear\tDel"}, {10305, "Select All\tCtrl+A"},
    {10306, "Copy Front Window to Clipboard"}, {0, nullptr}, {10322, "Change Polarity"}};
const MenuRow kAddPartRows[] = {
    {10350, "DIODE"}, {10351, "NPN"}, {10352, "PNP"}, {10353, "NMOS"}, {10354, "PMOS"},
    {10355, "NJFET"}, {10356, "PJFET"}, {10357, "OPAMP"}, {10358, "CORE"}};
const MenuRow kWindowsRows[] = {
    {10401, "&Cascade\tShift+F5"}, {10402, "Tile &Vertical\tShift+F4"}, {10403, "Tile &Horizontal"},
    {10404, "&Arrange Icons"}};
const MenuRow kOptionsRows[] = {
    {17540, "&Help Bar"}, {10407, "&Preferences..."}, {10408, "&Global Settings..."},
    {10000, "&Model Defaults..."}, {10409, "&Color Preferences..."}, {0, nullptr},
    {10410, "&Auto Scale\tF6"}, {10411, "&Manual Scale...\tF9"}, {0, nullptr},
    {10412, "&Step Model Parameters..."}};
const MenuRow kViewRows[] = {
    {10500, "Parts &List...\tCtrl+L"}, {10501, "&Find Part...\tCtrl+F"}, {0, nullptr},
    {10502, "Previous Part\tCtrl+Up"}, {10503, "Next Part\tCtrl+Down"}, {10504, "First Part\tCtrl+Home"},
    {10505, "Last Part\tCtrl+End"}, {0, nullptr}, {10506, "Previous Graph\tCtrl+Left"},
    {10507, "Next Graph\tCtrl+Right"}, {10508, "First Graph\tCtrl+Shift+Left"},
    {10509, "Last Graph\tCtrl+Shift+Right"}, {0, nullptr}, {10510, "All Graphs"},
    {10511, "One Graph at a Time"}, {0, nullptr}};
const MenuRow kRunRows[] = {
    {10600, "&Initialize\tCtrl+I"}, {10601, "&Optimize\tCtrl+T"}, {0, nullptr},
    {10602, "Initialize and Optimize &All"}, {10603, "Op&timize All"}};
const MenuRow kHelpRows[] = {
    {17800, "&Contents\tF1"}, {17801, "&Search for Help On..."}, {17802, "&Product Support"},
    {0, nullptr}, {17804, "&About Model..."}};

// The keys of the frame: table 500 while the focus is outside the edit fields, 501 (500
// without the edit keys, which then reach the field) while it is in one.
constexpr int kKeysTable = 500, kEditKeysTable = 501;

// Builds both key tables from one list. The table for edit fields is made first, while the list
// still lacks the editing keys; PreTranslateKey chooses between the two.
void RegisterModelAccelerators() {
    using namespace platform;
    std::vector<Accelerator> common = {
        {'A', kCtrlDown, 10305}, {'D', kCtrlDown, 10307}, {'F', kCtrlDown, 10501}, {'L', kCtrlDown, 10500},
        {'N', kCtrlDown, kCommandNew}, {'O', kCtrlDown, kCommandOpen}, {'S', kCtrlDown, kCommandSave},
        {'I', kCtrlDown, kCommandInitialize}, {'T', kCtrlDown, kCommandOptimize},
        {key::kUp, kCtrlDown, 10502}, {key::kDown, kCtrlDown, 10503}, {key::kHome, kCtrlDown, 10504},
        {key::kEnd, kCtrlDown, 10505}, {key::kLeft, kCtrlDown, 10506}, {key::kRight, kCtrlDown, 10507},
        {key::kLeft, kCtrlDown | kShiftDown, 10508}, {key::kRight, kCtrlDown | kShiftDown, 10509},
        {key::F(5), kShiftDown, 10401}, {key::F(4), kShiftDown, 10402}, {key::F(1), 0, 17800},
        {key::F(6), 0, 10410}, {key::F(9), 0, 10411}, {key::F(10), 0, 10409},
        {key::F(4), kCtrlDown, kCommandClose}};
    RegisterAccelerators(AcceleratorTable(kEditKeysTable, common));
    // These keys mean something inside an edit field. Were they in the first table, Delete would
    // run the Clear command instead of removing a character from the text.
    common.insert(common.end(), {
        {key::kBack, kAltDown, 10300}, {'Z', kCtrlDown, 10300}, {key::kDelete, 0, 10304},
        {key::kDelete, kShiftDown, 10301}, {'X', kCtrlDown, 10301}, {'C', kCtrlDown, 10302},
        {key::kInsert, kCtrlDown, 10302}, {'V', kCtrlDown, 10303}, {key::kInsert, kShiftDown, 10303},
        {key::kReturn, 0, 10512}});
    RegisterAccelerators(AcceleratorTable(kKeysTable, common));
}

// Esc stops a fit between its line searches; the poll also keeps the windows answering.
bool EscapeStopsFit() { return platform::Services().PollKey() == 27; }

template <std::size_t N>
void AddRows(platform::Menu& menu, const MenuRow (&rows)[N]) {
    for (const MenuRow& row : rows) {
        if (row.id) menu.Append(row.id, row.text);
        else menu.AppendSeparator();
    }
}

// The recent files, numbered over the slots in use (the id keeps the slot), and Exit.
void AppendRecentFilesAndExit(platform::Menu& file) {
    int shown = 0;
    for (int slot = 0; slot < RecentFileCount; ++slot)
        if (!RecentFiles[slot].empty())
            file.Append(kFirstRecentFile + slot, "&" + std::to_string(++shown) + " " + RecentFiles[slot]);
    // This separator has an id of its own, by which OnInitMenuPopup finds and removes it before
    // the list is built again.
    if (shown) file.Append(kRecentSeparator, "", platform::kMenuSeparator);
    file.Append(kCommandExit, "E&xit\tAlt+F4");
}

}  // namespace

// The order of the pop-ups is fixed by OnInitMenuPopup, which knows File, Windows and View by
// their positions 0, 2 and 4. A pop-up put in front of one of them needs those numbers changed.
void BuildModelMenu(platform::Menu& bar) {
    bar.Clear();
    platform::Menu& file = bar.AppendPopup("&File");
    AddRows(file, kFileRows);
    AppendRecentFilesAndExit(file);
    platform::Menu& edit = bar.AppendPopup("&Edit");
    AddRows(edit, kEditRows);
    AddRows(edit.AppendPopup("Add Part"), kAddPartRows);
    edit.Append(10307, "Delete Data\tCtrl+D");
    AddRows(bar.AppendPopup("&Windows"), kWindowsRows);
    AddRows(bar.AppendPopup("&Options"), kOptionsRows);
    AddRows(bar.AppendPopup("&View"), kViewRows);
    AddRows(bar.AppendPopup("&Run"), kRunRows);
    AddRows(bar.AppendPopup("&Help"), kHelpRows);
}

// Ties the command ids to their handlers. Commands that stand alone open their dialog here, while
// those for files and documents go through RunCommand. The update handlers with check marks are
// registered after the broad range that covers the same ids, and that order should stay.
ModelFrame::ModelFrame() {
    OnCommand(kCommandExit, [this](int) { Close(); });
    OnCommand(kCommandPaths, [this](int) { PathsDialog().DoModal(this); });
    OnCommand(kCommandAbout, [this](int) { AboutDialog().DoModal(this); });
    for (int id : {kCommandHelpContents, kCommandProductSupport}) OnCommand(id, [](int id) { ShowHelp(id); });
    OnCommand(kCommandHelpSearch, [this](int) { SearchHelpCommand(*this); });
    OnCommand(kCommandHelpBar, [this](int) { ShowHelpBar(!helpBarShown_); });
    for (int id : {kCommandNew, kCommandOpen, kCommandSave, kCommandSaveAs, kCommandCreateSpice,
                   kCommandCreateLibrary, kCommandClose, kCommandInitialize, kCommandOptimize,
                   kCommandInitializeOptimizeAll, kCommandOptimizeAll})
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id = kCommandFirstAddPart; id <= kCommandLastAddPart; ++id)
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id : {kCommandAutoScale, kCommandManualScale, kCommandStepParameters})
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id = kCommandPreviousPart; id <= kCommandFirstGraphItem + GraphSlots - 1; ++id)
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id = kCommandUndo; id <= kCommandCopyWindow; ++id) OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id : {kCommandDeleteData, kCommandCascade, kCommandTileVertical, kCommandTileHorizontal})
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id = kCommandPreviousPart; id <= kCommandFirstGraphItem + GraphSlots - 1; ++id)
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id = kCommandUndo; id <= kCommandCopyWindow; ++id) OnCommand(id, [this](int id) { RunCommand(id); });
    for (int id : {kCommandDeleteData, kCommandCascade, kCommandTileVertical, kCommandTileHorizontal})
        OnCommand(id, [this](int id) { RunCommand(id); });
    for (int slot = 0; slot < RecentFileCount; ++slot)
        OnCommand(kCommandFirstRecent + slot, [this](int id) { RunCommand(id); });
    // One range spans the ids from the first recent file to the About command. CommandEnabled is
    // asked about each of them and answers false for an id it does not know.
    OnUpdateRange(3892, 17804, [this](platform::CommandUI& ui) { ui.Enable(CommandEnabled(ui.Id())); });
    OnUpdate(kCommandOneGraph, [this](platform::CommandUI& ui) {
        DocumentWindow* window = FindActiveDocument();
        ui.Enable(CommandEnabled(kCommandOneGraph));
        ui.SetCheck(window && window->View().OneGraphMode() ? 1 : 0);
    });
    OnUpdateRange(kCommandFirstGraphItem, kCommandFirstGraphItem + GraphSlots - 1, [this](platform::CommandUI& ui) {
        DocumentWindow* window = FindActiveDocument();
        ui.Enable(CommandEnabled(ui.Id()));
        const MdlDocument* doc = window ? &window->Document() : nullptr;
        ui.SetCheck(doc && doc->CurrentPart &&
                            doc->GraphShown[doc->CurrentPart->DeviceType][ui.Id() - kCommandFirstGraphItem]
                        ? 1 : 0);
    });
    // An item of the window list brings its document to the top.
    auto listed = [this](int id) -> DocumentWindow* {
        // The menu may have been built before a document closed, so the list is pruned first and
        // the index checked against what is left; an item without a window gives null and does
        // nothing.
        PruneClosedDocuments();
        const size_t k = static_cast<size_t>(id - kCommandFirstWindow);
        return k < documents_.size() ? documents_[k].get() : nullptr;
    };
    const int lastWindow = kCommandFirstWindow + kWindowListLength - 1;
    OnCommandRange(kCommandFirstWindow, lastWindow, [listed](int id) {
        if (DocumentWindow* window = listed(id)) window->Activate();
    });
    OnUpdateRange(kCommandFirstWindow, lastWindow, [listed](platform::CommandUI& ui) {
        DocumentWindow* window = listed(ui.Id());
        ui.Enable(window != nullptr);
        ui.SetCheck(window && window->IsActive() ? 1 : 0);
    });
    // The global dialogs; like every Options command they need an active document.
    OnCommand(kCommandModelDefaults, [this](int) {
        // The editor opens on the current part's device type.
        DocumentWindow* window = FindActiveDocument();
        // Without a document or a current part the editor gets -1 and opens on the type it showed
        // last.
        const ModelDataPart* part = window ? window->Document().CurrentPart : nullptr;
        ModelDefaultEditor(part ? part->DeviceType : -1).DoModal(this);
    });
    OnCommand(kCommandPreferences, [this](int) { PreferencesDialog().DoModal(this); });
    OnCommand(kCommandGlobalSettings, [this](int) {
        GlobalSettingsDialog().DoModal(this);
        // Runs however the dialog ended, so that the converted tolerances follow the settings as
        // they now stand.
        ConvertTolerances();
    });
    OnCommand(kCommandColorPreferences, [this](int) {
        // The dialog is modal, so it gets a callback with which it can have the document windows
        // redrawn in changed colors.
        ColorPreferencesDialog([this] {
            for (platform::MdiChildFrame* child : Children()) child->Invalidate();
        }).DoModal(this);
    });
    for (int id : {kCommandPreferences, kCommandGlobalSettings, kCommandModelDefaults, kCommandColorPreferences})
        OnUpdate(id, [this](platform::CommandUI& ui) { ui.Enable(ActiveChild() != nullptr); });
    OnUpdate(kCommandHelpBar, [this](platform::CommandUI& ui) {
        ui.Enable();
        ui.SetCheck(helpBarShown_ ? 1 : 0);
    });
    // Last, so that Enter (among the view commands' ids) closes the Parts List.
    RegisterPartListCommands();
}

// A closed document window stays in documents_ until this call finds that it is no longer created.
// Erasing it destroys the DocumentWindow and its document, so a pointer to a closed window must
// not be kept across this call. The Parts List is brought up to date only when something was
// erased.
void ModelFrame::PruneClosedDocuments() {
    if (std::erase_if(documents_, [](const std::unique_ptr<DocumentWindow>& w) { return !w->IsCreated(); }))
        SyncPartsList();
}

DocumentWindow* ModelFrame::FindActiveDocument() {
    PruneClosedDocuments();
    // A lone document counts as active even when its window is not, so commands still find it
    // while the focus is elsewhere.
    for (auto& window : documents_)
        if (window->IsActive() || documents_.size() == 1) return window.get();
    return nullptr;
}

// Writes the text of the edit fields into the document before a command reads it. Code that runs
// during typing, such as the enabling of menu items, uses FindActiveDocument instead, which leaves
// the field alone.
DocumentWindow* ModelFrame::ActiveDocument() {
    DocumentWindow* window = FindActiveDocument();
    if (window) window->View().CommitFields();
    return window;
}

// Answers in order, and the first group that knows the id decides: commands that need no document,
// recent files, the Parts List, the view commands, the edit commands, and last those that just
// need a document. Moving a group changes who answers for ids that two groups share.
bool ModelFrame::CommandEnabled(int id) {
    if (id == kCommandExit || id == kCommandPaths || id == kCommandAbout || id == kCommandNew ||
        id == kCommandOpen || id == kCommandHelpContents || id == kCommandHelpSearch ||
        id == kCommandProductSupport)
        return true;
    if (id >= kCommandFirstRecent && id < kCommandFirstRecent + RecentFileCount)
        return !RecentFiles[id - kCommandFirstRecent].empty();
    // Enabling runs while the user types: it must not commit the field being typed in.
    DocumentWindow* window = FindActiveDocument();
    const bool document = window != nullptr;
    // While the Parts List is open it takes over the edit commands, as it does in RunCommand; the
    // two tests must stay alike, or an item would be enabled for one target and act on another.
    if (PartsListOpen() && id >= kCommandUndo && id <= kCommandSelectAll) return partsList_->CanEdit(id);
    // A negative result means that the Parts List has no say about this id; 0 or 1 is final.
    if (const int enabled = PartListCommandEnabled(id, window); enabled >= 0) return enabled;
    if (document && id >= kCommandPreviousPart && id <= kCommandFirstGraphItem + GraphSlots - 1) {
        const MdlDocument& doc = window->Document();
        DocumentView& view = window->View();
        if (!doc.CurrentPart) return false;
        // CurrentPart points into the Parts list, so comparing addresses tells whether it is at an
        // end. A document with one part has it both first and last, which disables all four part
        // steps.
        const bool first = doc.CurrentPart == &doc.Parts.front(), last = doc.CurrentPart == &doc.Parts.back();
        const int type = doc.CurrentPart->DeviceType, graph = doc.CurrentGraph[type];
        // Stepping through graphs has a meaning only while a single graph is shown. With three
        // graphs, graph 2 is the last: 2 + 1 < 3 fails, so Next and Last are disabled.
        const bool one = view.CountShownGraphs() == 1;
        switch (id) {
            case 10502: case 10504: return !first;
            case 10503: case 10505: return !last;
            case 10506: case 10508: return one && graph > 0;
            case 10507: case 10509: return one && graph + 1 < GraphCount[type];
            case kCommandAllGraphs: case kCommandOneGraph: return true;
            // The graph items have ids for GraphSlots graphs, but only as many are enabled as the
            // current device type has.
            default: return id >= kCommandFirstGraphItem && id - kCommandFirstGraphItem < GraphCount[type];
        }
    }
    if (id >= kCommandUndo && id <= kCommandSelectAll) return document && window->View().CanEditField(id);
    switch (id) {
        case kCommandCopyWindow: return document;
        // A negative row means that there is no data to delete.
        case kCommandDeleteData: return document && window->View().LastDataRow() >= 0;
        case kCommandCascade: case kCommandTileVertical: case kCommandTileHorizontal:
        case kCommandSave: case kCommandSaveAs: case kCommandCreateSpice: case kCommandCreateLibrary:
        case kCommandClose: case kCommandInitialize: case kCommandOptimize:
        case kCommandAutoScale: case kCommandManualScale: case kCommandStepParameters:
        case kCommandInitializeOptimizeAll: case kCommandOptimizeAll:
            return document;
        default:
            return id >= kCommandFirstAddPart && id <= kCommandLastAddPart && document;
    }
}

// Titles are compared character by character, so OpenDataFile and NewFile complete the extension
// and the folder of a name before they ask.
DocumentWindow* ModelFrame::FindDocument(const std::string& path) {
    PruneClosedDocuments();
    for (auto& window : documents_)
        if (window->Document().Title == path) return window.get();
    return nullptr;
}

// The window joins documents_ only after it was created; on failure the unique_ptr frees it and
// the caller gets null. The returned pointer stays good when documents_ grows, because the vector
// holds pointers and not the windows, but it ends when the closed window is pruned.
DocumentWindow* ModelFrame::CreateDocumentWindow(const std::string& path) {
    auto window = std::make_unique<DocumentWindow>();
    if (!window->Create(*this, path)) {
        ReportMessage("E", kMsgInsufficientMemory);
        return nullptr;
    }
    documents_.push_back(std::move(window));
    return documents_.back().get();
}

// Opens a data file, or makes a new document when the file does not exist, and returns its window
// or null. With askCreate false a missing file is started without a question. A file already open
// just has its window brought to the top, so two windows do not edit the same name.
DocumentWindow* ModelFrame::OpenDataFile(std::string name, bool askCreate) {
    ReplaceFileExtension(name, "MDL");
    ResolveBareFileName(name, kLibraryPath);
    AddRecentFile(name);
    if (DocumentWindow* shown = FindDocument(name)) {
        shown->Activate();
        return shown;
    }
    DocumentWindow* window = nullptr;
    // A result other than 0 means that the file was not found.
    if (CheckFileExists(name) != 0) {
        if (askCreate && ReportMessage("SBF", kStyleOkCancel | kIconQuestion, "New", "File %s does not exist.  Create?",
                                       GetFileTitle(name).c_str()) != kButtonOk)
            return nullptr;
        if (!(window = CreateDocumentWindow(name))) return nullptr;
        NewMdlDocument(window->Document(), name);
    } else {
        // The file is read into a document of its own, so a window is created only after the read
        // has succeeded.
        MdlDocument read;
        if (const int code = ReadMdlFile(read, name)) {
            // A file that does not read gets no window: saving it would overwrite the file.
            ReportMessage("E", code);
            return nullptr;
        }
        if (!(window = CreateDocumentWindow(name))) return nullptr;
        MdlDocument& doc = window->Document();
        // Splicing moves the list nodes without copying the parts, and read.Parts is left empty.
        doc.Parts.splice(doc.Parts.end(), read.Parts);
        doc.Modified = read.Modified;
        // A file of no part still shows one to type into.
        if (doc.Parts.empty()) AddPart(doc, LastAddPartChoice);
        MakeCurrentPart(doc, doc.Parts.front());
        // Set a second time because adding a part and making one current come in between; the
        // document must end with the state the read gave it, or merely opening a file could mark
        // it as changed.
        doc.Modified = read.Modified;
    }
    window->Retitle();
    window->View().ShowPart();
    SyncPartsList();
    return window;
}

// Moves between the parts and graphs of a document. The caller has committed the fields already,
// so leaving the current part loses no typed text.
void ModelFrame::RunViewCommand(DocumentWindow& window, int id) {
    MdlDocument& doc = window.Document();
    DocumentView& view = window.View();
    if (!doc.CurrentPart) return;
    // Stepping to a neighbor needs an iterator, while the document keeps a pointer; the address
    // finds the matching list entry.
    auto at = std::find_if(doc.Parts.begin(), doc.Parts.end(), [&](const ModelDataPart& p) { return &p == doc.CurrentPart; });
    const int type = doc.CurrentPart->DeviceType, graph = doc.CurrentGraph[type];
    switch (id) {
        // The end checks matter because std::prev at the first part, and dereferencing past the
        // last one, are undefined.
        case 10502: if (at != doc.Parts.begin()) view.SelectPart(*std::prev(at)); return;
        case 10503: if (std::next(at) != doc.Parts.end()) view.SelectPart(*std::next(at)); return;
        case 10504: return view.SelectPart(doc.Parts.front());
        case 10505: return view.SelectPart(doc.Parts.back());
        // The graph steps have no end check here; CommandEnabled turns them off at graph 0 and at
        // the last graph of the type.
        case 10506: return view.SelectGraph(graph - 1);
        case 10507: return view.SelectGraph(graph + 1);
        case 10508: return view.SelectGraph(0);
        case 10509: return view.SelectGraph(GraphCount[type] - 1);
        case kCommandAllGraphs: return view.ShowAllGraphs();
        case kCommandOneGraph: return view.ToggleOneGraphMode();
        default: return view.ToggleGraphShown(id - kCommandFirstGraphItem);
    }
}

// Rebuilds the changing part of a pop-up just before it shows: the recent files under File, the
// documents under Windows and the graphs under View. The old items are taken out first, so that
// opening a menu twice does not list them twice. The loops run backwards because a removal shifts
// the items behind it.
void ModelFrame::OnInitMenuPopup(platform::Menu& popup, int position) {
    if (position == 0) {
        // The files opened since the last time the menu showed join the list.
        for (int i = popup.Count() - 1; i >= 0; --i) {
            const int id = popup.At(i).id;
            // Exit goes too, although it does not change, because AppendRecentFilesAndExit adds it
            // again below the files.
            if ((id >= kRecentSeparator && id < kFirstRecentFile + RecentFileCount) || id == kCommandExit)
                popup.Remove(i);
        }
        AppendRecentFilesAndExit(popup);
        return;
    }
    if (position == 2) return ListDocumentWindows(popup);
    if (position != 4) return;
    for (int i = popup.Count() - 1; i >= 0; --i)
        if (popup.At(i).id >= kCommandFirstGraphItem && popup.At(i).id < kCommandFirstGraphItem + GraphSlots)
            popup.Remove(i);
    // The old graph items are gone by now, so without a document or a current part the menu shows
    // none.
    DocumentWindow* window = FindActiveDocument();
    if (!window || !window->Document().CurrentPart) return;
    const MdlDocument& doc = window->Document();
    const int type = doc.CurrentPart->DeviceType;
    for (int g = 0; g < GraphCount[type]; ++g) {
        const GraphInfo& info = GraphTable(type, g);
        // These screens have no curve, so the item says so whatever title the table holds.
        // Elsewhere a missing or empty title gets the other text.
        const bool noGraph = type == kOpamp || (type == kMosfet && g == 6);
        const std::string text = noGraph ? "This screen has no graph"
                                 : info.title && *info.title ? info.title : "Can't plot model values";
        popup.Append(kCommandFirstGraphItem + g, text, doc.GraphShown[type][g] ? platform::kMenuChecked : 0);
    }
}

void ModelFrame::ListDocumentWindows(platform::Menu& windows) {
    // The list, and the separator in front of it, end the pop-up.
    for (int i = windows.Count() - 1; i >= 0; --i)
        if (windows.At(i).id >= kCommandFirstWindow && windows.At(i).id < kCommandFirstWindow + kWindowListLength)
            windows.Remove(i);
    // Once the old list is out, a separator at the end is the one added the last time. On the
    // first call the pop-up ends with an ordinary item and nothing is removed.
    if (windows.Count() > 0 && (windows.At(windows.Count() - 1).flags & platform::kMenuSeparator))
        windows.Remove(windows.Count() - 1);
    PruneClosedDocuments();
    if (!documents_.empty()) windows.AppendSeparator();
    // The position in documents_ gives both the id and the number shown: the second document is
    // item 2 with id kCommandFirstWindow + 1. Documents beyond the length of the list get no item.
    for (size_t k = 0; k < documents_.size() && k < kWindowListLength; ++k)
        windows.Append(kCommandFirstWindow + static_cast<int>(k), "&" + std::to_string(k + 1) + " " + documents_[k]->Text(),
                       documents_[k]->IsActive() ? platform::kMenuChecked : 0);
}

void ModelFrame::OnDropFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) OpenDataFile(path, true);
}

// Files named on the command line are started without a question when they do not exist. Only
// without such names is the last open file taken up again, and then the user is asked before a
// missing one is created.
void ModelFrame::OpenStartFiles(const std::vector<std::string>& words) {
    for (const std::string& word : words) OpenDataFile(word, false);
    if (words.empty() && !LastOpenFile.empty()) OpenDataFile(LastOpenFile, true);
}

// Proposes a free name, lets the user change it, and opens an empty document under the result. The
// checks after the dialog repeat those for the proposal because the user may have typed another
// name.
void ModelFrame::NewFile() {
    // The proposed name is one no file and no window has yet, so that accepting it
    // replaces nothing.
    std::string name;
    for (;;) {
        // The counter belongs to the frame and goes up on each try, so a number once offered is
        // not offered again in this session: if NEW1.mdl is taken, NEW2.mdl is tried next.
        name = "NEW" + std::to_string(++untitledCount_) + ".mdl";
        ResolveBareFileName(name, kLibraryPath);
        std::string saved = name;
        ReplaceFileExtension(saved, "MDL");
        // The name is tested as proposed and as it reads with its extension replaced, since the
        // two can differ in letter case and then name different files on some systems.
        if (CheckFileExists(saved) != 0 && CheckFileExists(name) != 0 && !FindDocument(saved)) break;
    }
    NewFileDialog dialog(name);
    if (dialog.DoModal(this) != 1) return;
    name = dialog.Name();
    ReplaceFileExtension(name, "MDL");
    ResolveBareFileName(name, kLibraryPath);
    if (FindDocument(name)) {
        ReportMessage("SBF", kStyleOk | kIconHand, "", "That file name is already in use.\n%s.", name.c_str());
        return;
    }
    if (CheckFileExists(name) == 0 &&
        ReportMessage("SBF", kStyleYesNo | kIconQuestion, "", "%s already exists.\nDo you want to replace it?",
                      name.c_str()) != kButtonYes)
        return;
    DocumentWindow* window = CreateDocumentWindow(name);
    if (!window) return;
    NewMdlDocument(window->Document(), name);
    window->Retitle();
    window->View().ShowPart();
    SyncPartsList();
}

// The dialog offers the data files first. An empty result means that the user cancelled; of the
// paths returned just the first is opened.
void ModelFrame::OpenFile() {
    platform::FileDialogOptions options;
    options.title = "Open";
    options.filters = {{"Model Data Files (*.mdl)", "*.mdl;*.MDL"}, {"All Files (*.*)", "*"}};
    options.folder = NewFileFolder(kLibraryPath);
    options.defaultExtension = "MDL";
    options.help = [] { ShowHelp(kCommandOpen, kCommandOpen); };
    const std::vector<std::string> paths = platform::RunOpenFileDialog(this, options);
    if (!paths.empty()) OpenDataFile(paths.front(), true);
}

// Saves a document under its own name, or asks for a path and writes one of three kinds of file: 2
// is a SPICE file, 3 a model library and 4 the data file itself. Without asNew the kind plays no
// part and the data file is written.
void ModelFrame::SaveDocument(DocumentWindow& window, int kind, bool asNew) {
    MdlDocument& doc = window.Document();
    // An unchanged document is not written again, and nothing is written in a batch run. The name
    // joins the recent files only when the write returned 0.
    if (!asNew) {
        // A new file saved under its name joins the File menu's list at once.
        if (!BatchFlags && doc.Modified && WriteMdlFile(doc, doc.Title) == 0) AddRecentFile(doc.Title);
        window.Retitle();
        return;
    }
    static const char* const kExtensions[] = {"LIB", "LBR", "MDL"};
    static const platform::FileFilter kFilters[] = {
        {"SPICE Model Files (*.lib)", "*.lib;*.LIB"}, {"Model Libraries (*.lbr)", "*.lbr;*.LBR"},
        {"Model Data Files (*.mdl)", "*.mdl;*.MDL"}};
    std::string path = doc.Title;
    // The kind less 2 is the index into both tables: kind 4 gives entry 2, the MDL extension and
    // its filter. A new kind has to be added at the same place in each.
    ReplaceFileExtension(path, kExtensions[kind - 2]);
    platform::FileDialogOptions options;
    options.title = kind == 4 ? "Save As" : kind == 2 ? "Create SPICE File" : "Create Model Library";
    options.filters = {kFilters[kind - 2]};
    options.folder = GetFileDriveDir(path);
    options.fileName = GetFileNameAndExtension(path);
    options.defaultExtension = kExtensions[kind - 2];
    options.help = [] { ShowHelp(kCommandOpen, kCommandOpen); };  // the topic of the file dialogs
    // Two windows of one file would each save over the other's parts: asked again.
    for (;;) {
        path = platform::RunSaveFileDialog(this, options);
        if (path.empty()) return;
        // Only a data file can clash with an open document, so the two exports skip the test.
        // Saving over the window's own file is allowed.
        const DocumentWindow* other = kind == 4 ? FindDocument(path) : nullptr;
        if (!other || other == &window) break;
        ReportMessage("SBF", kStyleOk | kIconHand, "", "That file name is already in use.\n%s.", path.c_str());
        options.folder = GetFileDriveDir(path);
        options.fileName = GetFileNameAndExtension(path);
    }
    // The exports write the parts to another file and leave the document's title and the recent
    // files alone; only a data file written under a new path updates them.
    if (kind == 2) WriteSpiceLibrary(doc.Parts, path);
    else if (kind == 3) WriteModelLibrary(doc.Parts, path);
    else if (WriteMdlFile(doc, path) == 0) {
        window.Retitle();
        AddRecentFile(path);
    }
}

// Carries out a command. New, Open, the recent files and the edit commands are handled before the
// active document's fields are committed. In the switch, a case that breaks goes on to redraw the
// current part and refresh the Parts List, while one that returns has nothing to redraw or has
// done its own updating.
void ModelFrame::RunCommand(int id) {
    if (id == kCommandNew) return NewFile();
    if (id == kCommandOpen) return OpenFile();
    if (id >= kCommandFirstRecent && id < kCommandFirstRecent + RecentFileCount) {
        // A copy is needed because OpenDataFile puts the name into the recent files, which can
        // change the slot it came from.
        const std::string name = RecentFiles[id - kCommandFirstRecent];
        if (!name.empty()) OpenDataFile(name, true);
        return;
    }
    // The edit commands work on the field as it is typed: they run before the commit.
    if (id >= kCommandUndo && id <= kCommandSelectAll) {
        // With the Parts List open they work on whole parts.
        if (PartsListOpen()) return partsList_->Edit(id);
        DocumentWindow* window = FindActiveDocument();
        if (window) window->View().EditField(id);
        return;
    }
    // From here on the typed text is in the document, so the commands below work with what the
    // user sees in the fields.
    DocumentWindow* window = ActiveDocument();
    if (!window) return;
    MdlDocument& doc = window->Document();
    // The fields were committed: a model name typed in shows in the Parts List.
    SyncPartsList();
    if (id >= kCommandPreviousPart && id <= kCommandFirstGraphItem + GraphSlots - 1)
        return RunViewCommand(*window, id);
    switch (id) {
        case kCommandCopyWindow: return platform::clipboard::SetImage(window->Grab());
        case kCommandDeleteData: return window->View().DeleteLastDataRow();
        case kCommandCascade: return Cascade();
        case kCommandTileVertical: return Tile(false);
        case kCommandTileHorizontal: return Tile(true);
        case kCommandSave: return SaveDocument(*window, 4, false);
        case kCommandSaveAs: return SaveDocument(*window, 4, true);
        case kCommandCreateSpice: return SaveDocument(*window, 2, true);
        case kCommandCreateLibrary: return SaveDocument(*window, 3, true);
        // Returns instead of breaking, because the redraw below must not run on a window that has
        // just closed.
        case kCommandClose:
            window->Close();
            return SyncPartsList();
        case kCommandAutoScale:
            // Only the flag is cleared; the typed ranges stay in the entry, and the redraw below
            // lets the axes follow the data again.
            if (doc.CurrentPart) ScaleTexts[doc.CurrentPart->DeviceType][CurrentGraphOf(doc)].manual = false;
            break;
        case kCommandManualScale:
            // After a cancelled dialog the graph is left as it was drawn.
            if (ManualScaleCommand(*window, doc) != 0) return;
            break;
        // The stepped curves stay in the graph until it is drawn again.
        case kCommandStepParameters: return StepParametersCommand(window->View());
        case kCommandInitialize:
            doc.Modified = true;
            BeginWait();
            Initialize(doc);
            EndWait();
            break;
        case kCommandOptimize:
            if (doc.CurrentPart) {
                // A curve to fit needs its points: say where they go instead of doing nothing.
                const int graph = CurrentGraphOf(doc);
                const GraphInfo& g = GraphTable(doc.CurrentPart->DeviceType, graph);
                // Kinds from kGraphXY upward are curves that need points. The test comes before
                // the document is marked as changed, so a refused fit leaves no trace.
                if (g.GraphKind >= kGraphXY && doc.CurrentPart->PointCount[graph] == 0) {
                    ReportMessage("SBF", kStyleOk | kIconExclamation, "Optimize",
                                  "%s has no data points.\nType the curve's %s and %s values into the table, "
                                  "then Optimize.", g.title, g.labels[0], g.labels[1]);
                    return;
                }
            }
            doc.Modified = true;
            // Esc is polled only while a fit runs. The hook is cleared right after it, so fits
            // started in another way do not read the keyboard through it.
            TheFitHooks.escapeDown = EscapeStopsFit;
            BeginWait();
            OptimizeCommand(doc);
            EndWait();
            TheFitHooks.escapeDown = nullptr;
            ShowStatus("");
            break;
        // Both commands fit the whole document and differ in the flag that asks for initial values
        // first. The same Esc hook is set around the call and cleared before a message can appear.
        case kCommandInitializeOptimizeAll:
        case kCommandOptimizeAll: {
            TheFitHooks.escapeDown = EscapeStopsFit;
            const int code = OptimizeAllParts(doc, id == kCommandInitializeOptimizeAll, doc.Title);
            TheFitHooks.escapeDown = nullptr;
            // Nothing is fitted when the report cannot be written: the user is told why.
            if (code > kMsgErrnoBase) ReportMessage("nME", "File", ReportPathFor(doc.Title).c_str(), code);
            ShowStatus("");
            break;
        }
        // Of the ids tied to RunCommand, those of the Add Part items end up here, and the distance
        // from the first one is the choice: the third item passes 2. A newly tied id needs a case
        // of its own, or it would add a part.
        default:
            AddPart(doc, id - kCommandFirstAddPart);
            break;
    }
    window->View().ShowPart();
    SyncPartsList();
}

// The Parts List goes before the frame's own window is destroyed. The report context is withdrawn
// when it is still this frame's, because reports_ is a member and would leave a dangling pointer
// behind.
ModelFrame::~ModelFrame() {
    partsList_.reset();
    Destroy();
    if (&CurrentReportContext() == &reports_) SetReportContext(nullptr);
}

bool ModelFrame::Reports::SoundEnabled() { return (Preferences & kPrefSound) != 0; }

// Chooses the key table anew for each key, before the base class looks the key up, so moving the
// focus needs no handling of its own. FindActiveDocument is used because a key press must not
// commit the field being typed in.
bool ModelFrame::PreTranslateKey(const platform::KeyEvent& event) {
    DocumentWindow* window = FindActiveDocument();
    const bool inField = window && IsEditField(window->View().FocusedItem());
    SetAccelerators(platform::FindAccelerators(inField ? kEditKeysTable : kKeysTable));
    return FrameWindow::PreTranslateKey(event);
}

namespace {
ModelFrame* HelpBarFrame = nullptr;  // the frame whose help bar shows the status texts
// The status hook is a plain function that is given no frame, so it reaches the window through
// HelpBarFrame. The text is dropped while the bar is hidden.
void ShowOnHelpBar(const char* text) {
    if (HelpBarFrame && HelpBarFrame->HelpBarShown()) HelpBarFrame->SetPaneText(0, text);
}
}  // namespace

void ModelFrame::OnMenuSelect(int id) {
    // While a wait is on, the bar keeps its text and the menu help does not replace it.
    if (helpBarShown_ && !helpBarBusy_) SetPaneText(0, CommandHelpText(id));
}

// Shows the wait cursor and text until the matching EndWait. Calls may nest; only the outermost
// one changes anything on the screen, so every call needs its EndWait.
void ModelFrame::BeginWait() {
    if (waitDepth_++ > 0) return;
    SetCursor(platform::Cursor::Wait);
    // Remembers whether this wait claimed the bar, so that EndWait clears only a text that was put
    // there by BeginWait, even if the bar is switched on in between.
    waitMadeBusy_ = helpBarShown_ && !helpBarBusy_;
    if (waitMadeBusy_) {
        SetPaneText(0, "Wait");
        helpBarBusy_ = true;
    }
}

void ModelFrame::EndWait() {
    // An EndWait without a BeginWait is ignored. After two BeginWait calls the first EndWait takes
    // the depth from 2 to 1 and returns, and the second restores the cursor.
    if (waitDepth_ == 0 || --waitDepth_ > 0) return;
    SetCursor(platform::Cursor::Arrow);
    if (waitMadeBusy_) {
        helpBarBusy_ = waitMadeBusy_ = false;
        SetPaneText(0, "");
    }
}

void ModelFrame::ShowHelpBar(bool shown) {
    helpBarShown_ = shown;
    ShowStatusBar(shown);
}

// Creates the window and then connects the frame to the rest of the program: reports, menu, keys
// and status texts. When the window cannot be created it returns false before any of these
// connections is made.
bool ModelFrame::Create() {
    // The rectangle is the window's inside: its title bar goes above it, within the work
    // area, where the user can take it to move the window.
    platform::Rect area = platform::desktop::WorkArea();
    area.top += platform::desktop::CaptionHeight();
    if (!CreateFrame("Dezev 7.0.0", area)) return false;
    SetReportContext(&reports_);
    BuildModelMenu(menu);
    SetMenu(&menu);
    RegisterModelAccelerators();
    AcceptFiles(true);
    SetStatusPanes({-1});
    // The empty frame says how to begin.
    SetEmptyClientText("File/New (Ctrl+N) starts a new part; File/Open (Ctrl+O) opens a model file.");
    // Takes the state the user left at the last quit, so the settings must have been loaded before
    // Create.
    ShowHelpBar(HelpBarSetting);
    ResetScaleTexts();
    // Set before the hook, so that the first status text already finds its frame.
    HelpBarFrame = this;
    SetStatusHook(ShowOnHelpBar);
    return true;
}

// Quits in steps that can still be refused: first the question, if the preferences ask for it,
// then the closing of each document. Clearing the clipboard, saving the settings and destroying
// the window come after the last chance to cancel.
void ModelFrame::OnClose() {
    if (PartsListOpen()) partsList_->CloseList();
    if (!BatchFlags && (Preferences & kPrefQuitWarning) &&
        ReportMessage("SBF", kStyleYesNo | kIconQuestion, "", "Quit Model?") != kButtonYes)
        return;
    // Each document is saved or closed; Cancel on one stops the quit.
    PruneClosedDocuments();
    for (auto& window : documents_) {
        window->Close();
        // A window still created after Close means that the user kept it open. The quit ends
        // there, and the documents before it in the list stay closed.
        if (window->IsCreated()) return;
    }
    PartsClipboard.clear();
    HelpBarSetting = helpBarShown_;
    // A failure to save the settings is reported but does not hold up the quit.
    if (const int code = SaveSettings()) ReportMessage("E", code);
    Destroy();
}

// Takes the status hook away while the frame still exists, since a later status text would
// otherwise reach a destroyed window. The Quit call then ends the event loop that RunModelWindows
// waits in.
void ModelFrame::OnDestroy() {
    if (HelpBarFrame == this) {
        SetStatusHook(nullptr);
        HelpBarFrame = nullptr;
    }
    if (auto* app = platform::Application::Instance()) app->Quit(0);
}

// Runs the program with its windows and returns the exit code of the event loop. The order
// matters: the application object comes before any window, and the settings and the tolerances
// made from them must be ready before the frame and its documents use them.
int RunModelWindows(int& argc, char** argv) {
    platform::Application app(argc, argv);
    LoadSettings();
    ConvertTolerances();
    ModelFrame frame;
    if (!frame.Create()) return 0;
    frame.ShowAs(platform::ShowState::Normal);
    // The program's own name in argv[0] is left out, so an empty list means that no files were
    // named.
    frame.OpenStartFiles(std::vector<std::string>(argv + 1, argv + argc));
    const int code = app.Run();
    // The defaults are freed after the event loop has ended, when no dialog or fit can be using
    // the table.
    FreeModelDefaults();
    return code;
}

}  // namespace ob7::modelfit
