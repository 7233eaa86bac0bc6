#pragma once
// The frame of the fitting program: its window, the menu with every command of the
// program (commands whose windows are not built yet are greyed) and the quit sequence.

#include <memory>
#include <string>
#include <vector>

#include "foundation/report_sink.h"
#include "platform/frame.h"
#include "platform/menu.h"

namespace ob7::modelfit {

constexpr int kCommandExit = 10212;
constexpr int kCommandHelpBar = 17540;
constexpr int kCommandNew = 10200, kCommandOpen = 10202, kCommandSave = 10203, kCommandSaveAs = 10204;
constexpr int kCommandCreateSpice = 10205, kCommandCreateLibrary = 10208, kCommandClose = 10207;
constexpr int kCommandFirstAddPart = 10350, kCommandLastAddPart = 10358;
constexpr int kCommandInitialize = 10600, kCommandOptimize = 10601;
constexpr int kCommandInitializeOptimizeAll = 10602, kCommandOptimizeAll = 10603;
constexpr int kCommandFirstRecent = 3892;
constexpr int kCommandDeleteData = 10307;
constexpr int kCommandUndo = 10300, kCommandSelectAll = 10305, kCommandCopyWindow = 10306;
constexpr int kCommandCascade = 10401, kCommandTileVertical = 10402, kCommandTileHorizontal = 10403;
// The Windows menu lists the open documents under these ids, the first nine of them.
constexpr int kCommandFirstWindow = 10, kWindowListLength = 9;
// Previous, Next, First, Last Part; Previous, Next, First, Last Graph; All Graphs; One
// Graph at a Time; the graph items of the View menu.
constexpr int kCommandPreviousPart = 10502, kCommandLastPart = 10505;
constexpr int kCommandPreviousGraph = 10506, kCommandLastGraph = 10509;
constexpr int kCommandAllGraphs = 10510, kCommandOneGraph = 10511, kCommandFirstGraphItem = 10520;

class DocumentWindow;
class PartsListDialog;

class ModelFrame : public platform::FrameWindow {
public:
    ModelFrame();
    ~ModelFrame() override;

    // Creates the frame over the work area with its menu. False when that fails.
    bool Create();

    // The quit sequence: the Quit Warning question (outside a batch run), then the
    // settings file is written and the frame destroyed, which ends the program.
    void OnClose() override;
    void OnDestroy() override;
    // Each dropped file opens (a missing one after asking).
    void OnDropFiles(const std::vector<std::string>& paths) override;
    // The View menu gets one item per graph of the shown part's device type; the Windows
    // menu one item per open document.
    void OnInitMenuPopup(platform::Menu& popup, int position) override;
    // The help bar shows the line of the menu item under the mouse (not while busy).
    void OnMenuSelect(int id) override;
    // Long operations: the wait cursor and "Wait" on the help bar; they nest, and the
    // last EndWait takes both away.
    void BeginWait();
    void EndWait();
    bool HelpBarBusy() const { return helpBarBusy_; }
    // The frame's keys, by where the focus is.
    bool PreTranslateKey(const platform::KeyEvent& event) override;

    // The help bar: the one-line bar at the bottom where long operations write.
    void ShowHelpBar(bool shown);
    bool HelpBarShown() const { return helpBarShown_; }

    // The active document window (its fields committed), or null.
    DocumentWindow* ActiveDocument();
    // Opens the data file in a window, or activates the window that shows it; a missing
    // file is created as a new document (after asking when askCreate is set).
    DocumentWindow* OpenDataFile(std::string name, bool askCreate);
    // The files of the command line's words (a missing one becomes a new document), or
    // without words the last open file (asking before creating it when it is missing).
    void OpenStartFiles(const std::vector<std::string>& words);
    // Whether a command can run now.
    bool CommandEnabled(int id);
    // The open document windows in the order they were made.
    std::vector<DocumentWindow*> Documents();
    // The active document window (its fields not committed), or null.
    DocumentWindow* FindActiveDocument();
    // The Parts List dialog, made on its first use.
    PartsListDialog& PartsList();
    bool PartsListOpen() const;

    platform::Menu menu;

private:
    DocumentWindow* CreateDocumentWindow(const std::string& path);
    DocumentWindow* FindDocument(const std::string& path);
    void NewFile();
    void OpenFile();
    // Save (not as new) or Save As, Create SPICE File and Create Model Library (as new)
    // by file kind: 2 SPICE text, 3 model library, 4 data file.
    void SaveDocument(DocumentWindow& window, int kind, bool asNew);
    void RunCommand(int id);
    void RunViewCommand(DocumentWindow& window, int id);
    void PruneClosedDocuments();
    // The part-list commands: Parts List, Find Part, Sort, Merge, Revert, Change
    // Polarity, and the Enter key that closes the Parts List.
    void RegisterPartListCommands();
    // -1 for commands of others.
    int PartListCommandEnabled(int id, DocumentWindow* window);
    void RunPartListCommand(int id);
    // The Parts List follows the documents and their parts after a command.
    void SyncPartsList();
    void ListDocumentWindows(platform::Menu& windows);

    bool helpBarShown_ = false;
    bool helpBarBusy_ = false;
    int waitDepth_ = 0;
    bool waitMadeBusy_ = false;
    int untitledCount_ = 0;
    std::vector<std::unique_ptr<DocumentWindow>> documents_;
    std::unique_ptr<PartsListDialog> partsList_;
    // Messages beep when the preference "Sound" is on.
    struct Reports : ReportContext {
        bool SoundEnabled() override;
    } reports_;
};

// The menu bar of the frame: File, Edit, Windows, Options, View, Run and Help.
void BuildModelMenu(platform::Menu& bar);

// Runs the program with its windows: settings, the frame and the message loop.
int RunModelWindows(int& argc, char** argv);

}  // namespace ob7::modelfit
