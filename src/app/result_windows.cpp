/*
 * Makes, lists, refreshes, keeps and closes the performance, histogram and 3-D windows that draw
 * from the active analysis. Each kind has one list that owns its frames, and a hidden window stays
 * in that list with its frame so that it can be made again. ResultWindowLists gives the three
 * lists one common shape, which lets the menu, show/hide and delete code serve them all. Taken()
 * remembers, by view address, the records from which windows were reopened, and KeepResultWindows
 * builds on them. It therefore has to run before CloseResultWindows, which drops both the records
 * and the windows.
 */
#include "app/result_windows.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "analysis/circuit_expression_context.h"
#include "app/circuit_analysis.h"
#include "app/circuit_tool_bar.h"
#include "app/main_frame.h"
#include "app/main_tool_bar.h"
#include "circuit/analysis_setup.h"
#include "circuit/circuit_document.h"
#include "libraries/library_text.h"
#include "analysis/numeric_output.h"
#include "circuit/views/text_window.h"
#include "ui/framework/io_frame.h"
#include "ui/framework/title_block.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "plots/go_to_dialogs.h"
#include "plots/histogram_sheet.h"
#include "plots/histogram_window.h"
#include "plots/performance_curves.h"
#include "plots/performance_functions.h"
#include "plots/performance_sheet.h"
#include "plots/performance_window.h"
#include "plots/plot_window_sections.h"
#include "plots/surface_sheet.h"
#include "plots/surface_window.h"
#include "ui/framework/dialogs.h"
#include "ui/framework/shell_state.h"

namespace ob7 {

namespace {

// Owns the performance frames, closed ones included. Each frame sits behind a unique_ptr, so the
// view addresses held by callbacks and by Taken() stay the same when the list grows or loses an
// entry.
std::vector<std::unique_ptr<CPMFrame>>& PerformanceWindows() {
    static std::vector<std::unique_ptr<CPMFrame>> windows;
    return windows;
}

std::vector<std::unique_ptr<CMCFrame>>& HistogramWindows() {
    static std::vector<std::unique_ptr<CMCFrame>> windows;
    return windows;
}

// The records the windows opened again from the circuit were made from: what a window
// does not use itself goes back with it.
struct RecordsTaken {
    // The key is the address of the view inside its frame. An entry has to go when the frame does,
    // or a later window allocated at the same address would pick up a record that is not its own.
    std::map<const CANDraw*, PerformanceWindowRecord> performance;
    std::map<const CANDraw*, Graph3DWindowRecord> surface;
    std::map<const CANDraw*, MonteCarloWindowRecord> histogram;
    // The tool bar each window took from its record, to see whether the user changed it.
    std::map<const CANDraw*, ToolBarSettings> tools;
};

RecordsTaken& Taken() {
    static RecordsTaken taken;
    return taken;
}

// Erases from all four maps without asking which kind of window this is, since erasing an absent
// key does nothing.
void ForgetRecord(const CANDraw& view) {
    Taken().performance.erase(&view);
    Taken().surface.erase(&view);
    Taken().histogram.erase(&view);
    Taken().tools.erase(&view);
}

// A new window whose first sheet was cancelled is not kept in its list.
template <class Frame>
void DropLast(std::vector<std::unique_ptr<Frame>>& list) {
    // The window goes before pop_back frees the frame behind it. This acts on the last entry, so
    // the frame in question must be the one most recently pushed.
    if (list.back()->IsCreated()) list.back()->Destroy();
    list.pop_back();
}

// The window's drawing hooks on the active analysis.
template <class View>
void ConnectToAnalysis(View& view, CAPDraw* source) {
    // Source and curves are taken once here, while setup and context are functions that ask for
    // the active analysis each time they are called. Every caller connects the view before it
    // opens the frame.
    view.source = source;
    view.setup = [] { return static_cast<const AnalysisSetup*>(ActiveAnalysisSetup()); };
    view.context = []() -> ExpressionContext* { return ActiveAnalysisContext(); };
    view.curves = ActiveAnalysisCurves();
    view.flags |= kDrawCloseOnAnalysisEnd;
}

// A histogram needs a spread of values: graphs must exist, no run may be in progress, Monte Carlo
// must be on and more than one run must have been kept. The Add command is enabled by this test,
// and AddHistogram makes it again.
bool MonteCarloRan() {
    CAPDraw* view = ActiveAnalysisView();
    const AnalysisSetup* setup = ActiveAnalysisSetup();
    return view && setup && view->HasGraphs() && !Shell.runInProgress && (setup->monteCarloFlags & kMonteCarloOn) &&
           view->data.runs.runCount > 1;
}

// Opens the window with a default expression first and lets the user confirm it in the sheet
// afterwards. Until Open succeeds the frame belongs to the local pointer, so an early return frees
// it; after that DropLast takes it out again when the sheet does not return 1.
void AddHistogram() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !MonteCarloRan()) return;
    auto owned = std::make_unique<CMCFrame>();
    CMCFrame& frame = *owned;
    CMCDraw& view = frame.view;
    ConnectToAnalysis(view, source);
    view.expression = DefaultPerformanceCall(*source);
    // The values take the measured curve's Y value format.
    const int measured = FindCurveOfPerfText(source->data, view.expression);
    // A negative index means that no curve matches the expression, and the view then keeps the
    // format it has.
    if (measured >= 0) view.format = source->data.curves[measured].axis[kYAxis].valueFormat.spec;
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    // Moving the pointer does not move the frame, so the references frame and view remain valid
    // below.
    HistogramWindows().push_back(std::move(owned));
    view.PrepareDataPoints();
    frame.Activate();
    if (RunHistogramSheet(view, 2) != 1) DropLast(HistogramWindows());
}

// The histogram of the active window, if that is one.
CMCDraw* ActiveHistogram() {
    // A hidden histogram is still in the list, so only created frames are compared with the active
    // child. The result is null when another kind of window is active.
    if (!MainFrame) return nullptr;
    for (auto& w : HistogramWindows())
        if (w->IsCreated() && MainFrame->ActiveChild() == w.get()) return &w->view;
    return nullptr;
}

// A report the program wrote, in its text window (made for the analysis when none shows it).
void ShowTextFile(const std::string& path) {
    // The cast gives null when no open document has this path and also when the one found is not a
    // text view; a text window is made in both cases.
    auto* shown = dynamic_cast<CTxtDraw*>(FindOpenDocumentByPath(path));
    if (!shown) {
        CTxtFrame* created = CreateTextWindow(path);
        if (!created) return;
        shown = &created->view;
        // Only a window made here is marked to close with the analysis. One that was already open
        // keeps its flags.
        shown->flags |= kDrawCloseOnAnalysisEnd;
    }
    // Reloads even a window that was already open, because the callers have just written the file
    // again.
    ReloadTextFromFile(*shown);
    if (auto* frame = dynamic_cast<CMDIFrame*>(shown->frame)) frame->Activate();
}

// Statistics: the histogram's values into the circuit's Monte Carlo report, shown in its
// text window.
void WriteStatistics() {
    CMCDraw* view = ActiveHistogram();
    if (!view || Shell.runInProgress || !view->source) return;
    // Without a title source the circuit name stays empty. The path then falls back to
    // untitled.cir, while the header still receives the empty name.
    const std::string circuit = view->source->titleSource ? view->source->titleSource().circuitFile : std::string();
    std::string path = NumericOutputPath(circuit.empty() ? "untitled.cir" : circuit, ActiveAnalysisKind());
    // Swaps the last two characters for MC, so a path ending in TNO ends in TMC. The path must
    // have at least two characters.
    path.replace(path.size() - 2, 2, "MC");
    static const char* const kTitles[] = {"Transient Analysis", "AC Analysis", "DC Analysis"};
    std::string header;
    for (const std::string& line : LayoutAnalysisHeader(view->source->numericOutputHeader, 80,
                                                        kTitles[std::clamp(ActiveAnalysisKind(), 0, 2)], circuit))
        header += line + "\n";
    // Any code other than 0 is a message number. It is reported, and no text window is opened on
    // the failed report.
    if (int code = view->WriteMonteCarloStatistics(path, header)) {
        ReportMessage("EM", code, "File", path.c_str());
        return;
    }
    ShowTextFile(path);
}

std::vector<std::unique_ptr<CG3DFrame>>& SurfaceWindows() {
    static std::vector<std::unique_ptr<CG3DFrame>> windows;
    return windows;
}

bool RunsVary();

void Add3DWindow() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !RunsVary()) return;
    auto owned = std::make_unique<CG3DFrame>();
    CG3DFrame& frame = *owned;
    CG3DDraw& view = frame.view;
    ConnectToAnalysis(view, source);
    view.expression = source->data.curves[0].caption;
    // The curve's own X against the last varied quantity; a performance call ready for
    // performance mode.
    view.selection.xChoice = kAxisOwnX;
    // back() needs at least one varying quantity, which is what the RunsVary test at the top asks
    // for.
    view.selection.zChoice = view.Quantities().Varying().back();
    view.selection.expression = DefaultPerformanceCall(*source);
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    SurfaceWindows().push_back(std::move(owned));
    view.PrepareSurface();
    frame.Activate();
    if (Run3DPlotSheet(view, 2) != 1) DropLast(SurfaceWindows());
}

// Builds the run quantities from the analysis data and setup and asks whether any of them varies
// between runs. Both 3-D and performance windows plot against such a quantity, so neither can be
// added without one.
bool RunsVary() {
    CAPDraw* view = ActiveAnalysisView();
    if (!view || !view->HasGraphs() || Shell.runInProgress) return false;
    RunQuantities q;
    q.source = &view->data;
    q.setup = ActiveAnalysisSetup();
    return !q.Varying().empty();
}

// F5 of a performance window: its table beside the circuit, shown in a text window.
void ShowPerformanceTable(CPMDraw& view) {
    if (!view.source) return;
    const std::string circuit = view.source->titleSource ? view.source->titleSource().circuitFile : std::string();
    // The clamp keeps the kind within the three titles and the three letters of "TAD" that it
    // indexes below.
    const int kind = std::clamp(ActiveAnalysisKind(), 0, 2);
    const std::filesystem::path circuitPath(circuit.empty() ? "untitled.cir" : circuit);
    // The name joins the circuit's stem, the plot title and a letter for the analysis kind.
    // Circuit amp.cir with the title Peak and kind 1 gives "amp Peak.ANO".
    std::string name = circuitPath.stem().string() + " " + view.GetPlotTitle(false, false) + "." + "TAD"[kind] + "NO";
    // Windows does not allow a colon in a file name. It is replaced before the folder is joined
    // on, so a drive letter in the folder is left alone.
    std::replace(name.begin(), name.end(), ':', '_');
    const std::string path = (circuitPath.parent_path() / name).string();
    static const char* const kTitles[] = {"Transient Analysis", "AC Analysis", "DC Analysis"};
    std::string header;
    for (const std::string& line : LayoutAnalysisHeader(view.source->numericOutputHeader, 80, kTitles[kind], circuit))
        header += line + "\n";
    if (int code = view.WriteNumericOutput(path, header)) {
        ReportMessage("EM", code, "File", path.c_str());
        return;
    }
    ShowTextFile(path);
}

void AddPerformanceWindow() {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame || !RunsVary()) return;
    auto owned = std::make_unique<CPMFrame>();
    CPMFrame& frame = *owned;
    CPMDraw& view = frame.view;
    ConnectToAnalysis(view, source);
    // The reference stays good because the view lives inside the heap-allocated frame, which does
    // not move when its pointer goes into the list.
    view.numericOutput = [&view] { ShowPerformanceTable(view); };
    if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return;
    PerformanceWindows().push_back(std::move(owned));
    // The plot has to be in the view before PreparePerformance, so that the first preparation
    // already covers it.
    view.plots.push_back(view.NewPlot(DefaultPerformanceCall(*source)));
    view.PreparePerformance();
    frame.Activate();
    // A window whose first plot the user does not confirm is not kept.
    if (RunPerformanceSheet(view, 2) != 1) DropLast(PerformanceWindows());
}

// The three lists of result windows as the analysis menus show them: Add, Delete and one
// Show/Hide item per window.
struct ResultWindowList {
    // Command ids. Window n of the list answers to firstItem + n.
    int add, remove, firstItem;
    const char* deleteTitle;
    // Gives the frames in list order, hidden ones included, so a position in this result is also
    // the position that erase expects.
    std::function<std::vector<CANFrame*>()> frames;
    std::function<bool(CANFrame&)> reopen;  // creates the closed window again
    // Frees the frame at that position, and the frames after it move down by one.
    std::function<void(size_t)> erase;
};

// Also the width of each list's id range: the items run from firstItem to firstItem + 9. A larger
// value needs that many free ids after each firstItem.
constexpr int kMaxResultWindows = 10;
constexpr int kDeleteChoiceTemplate = 12201;

template <class Frame>
std::vector<CANFrame*> FramesOf(std::vector<std::unique_ptr<Frame>>& list) {
    // Plain pointers for immediate use. The list keeps ownership, so they must not be held across
    // an erase.
    std::vector<CANFrame*> frames;
    for (auto& w : list) frames.push_back(w.get());
    return frames;
}

// The record is forgotten while the view whose address is its key still exists; then the window is
// destroyed and the frame freed. The position must be within the list.
template <class Frame>
void EraseAt(std::vector<std::unique_ptr<Frame>>& list, size_t n) {
    ForgetRecord(list[n]->view);
    if (list[n]->IsCreated()) list[n]->Destroy();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(n));
}

// One list's entry: its windows, how a closed one is made again (its data prepared anew)
// and how one is removed.
template <class Frame, class Prepare>
ResultWindowList ListOf(int add, int remove, int firstItem, const char* deleteTitle,
                        std::vector<std::unique_ptr<Frame>>& (*windows)(), Prepare prepare) {
    // The lambdas keep the accessor function and call it each time, so they always work on the
    // list as it is at that moment.
    return {add, remove, firstItem, deleteTitle, [windows] { return FramesOf(windows()); },
            [prepare](CANFrame& f) {
                // The cast relies on reopen being handed only frames from this entry's own list,
                // since those were created as this Frame type.
                auto& frame = static_cast<Frame&>(f);
                // Main frame and analysis kind are read at the time of reopening. The caller has
                // to make sure that there is a main frame, as ShowNthPlotWindow does.
                if (!frame.Open(*MainFrame, ActiveAnalysisKind())) return false;
                (frame.view.*prepare)();
                return true;
            },
            [windows](size_t n) { EraseAt(windows(), n); }};
}

// Built at the first call and kept until the program ends. The command handlers hold references to
// its entries, so the vector must not change afterwards.
const std::vector<ResultWindowList>& ResultWindowLists() {
    static const std::vector<ResultWindowList> lists = {
        ListOf(kCmdAdd3DWindow, kCmdDelete3DWindow, kCmdFirst3DWindowItem, "Delete 3D Window", &SurfaceWindows,
               &CG3DDraw::PrepareSurface),
        ListOf(kCmdAddPerformanceWindow, kCmdDeletePerformanceWindow, kCmdFirstPerformanceWindowItem,
               "Delete Performance Window", &PerformanceWindows, &CPMDraw::PreparePerformance),
        ListOf(kCmdAddHistogram, kCmdDeleteHistogram, kCmdFirstHistogramItem, "Delete Monte Carlo Window",
               &HistogramWindows, &CMCDraw::PrepareDataPoints),
    };
    return lists;
}

// The name a window is listed by: its title, kept from when it was last open.
std::string WindowName(CANFrame& frame) {
    std::string name = frame.IsCreated() ? frame.GetTitle() : frame.closedTitle;
    // A title of 41 characters or more becomes its first 35 and three dots, 38 in all, while one
    // of exactly 40 stays whole.
    if (name.size() > 40) name = name.substr(0, 35) + "...";
    return name;
}

// Deleting, showing and hiding also wait while a run is paused, a case that the tests for the Add
// commands do not look at.
bool ListCommandsAllowed() { return IsAnalysisActive() && !Shell.runInProgress && !Shell.runPaused; }

// Window item n: an open window is hidden (closed, its frame kept in the list); a closed
// one is made again where it was and brought to the front.
void ShowNthPlotWindow(const ResultWindowList& list, size_t n) {
    std::vector<CANFrame*> frames = list.frames();
    if (n >= frames.size() || !MainFrame) return;
    CANFrame& frame = *frames[n];
    if (frame.IsCreated()) {
        // The frame stays in the list, so the window keeps its position and its command id while
        // it is hidden.
        frame.CloseKeepFrame();
        return;
    }
    frame.closed = 0;
    // When opening fails the frame remains listed as hidden, and the same menu item can try again.
    if (!list.reopen(frame)) return;
    if (frame.placementSet) frame.RestorePlacement(frame.placement);
    frame.BringToFront();
}

void ChoosePlotWindowsToDelete(const ResultWindowList& list) {
    std::vector<CANFrame*> frames = list.frames();
    if (frames.empty()) return;
    CListChoiceDlg dialog(kDeleteChoiceTemplate, MainFrame);
    dialog.caption = list.deleteTitle;
    for (CANFrame* f : frames) dialog.items.push_back(WindowName(*f));
    if (dialog.DoModal() != 1 || dialog.results.empty()) return;
    std::vector<int> chosen = dialog.results;
    // Highest position first, so that an erase does not shift those still to come. With 1 and 3
    // chosen, erasing 1 first would move the old 3 to position 2.
    std::sort(chosen.rbegin(), chosen.rend());
    for (int k : chosen)
        if (k >= 0 && k < static_cast<int>(frames.size())) list.erase(static_cast<size_t>(k));
}

}  // namespace

void RebuildResultWindowItems(platform::Menu& popup) {
    for (const ResultWindowList& list : ResultWindowLists()) {
        // A pop-up without this list's Add command does not show the list, so its items are left
        // alone.
        if (popup.FindPosition(list.add) < 0) continue;
        const int last = list.firstItem + kMaxResultWindows - 1;
        bool removed = false;
        // Runs backwards so that a removal does not shift the positions still to be visited. The
        // first two positions are never removed.
        for (int i = popup.Count() - 1; i >= 2; --i)
            if (popup.At(i).id >= list.firstItem && popup.At(i).id <= last) {
                popup.Remove(i);
                removed = true;
            }
        // The trailing separator goes only when window items were removed, as it was then appended
        // together with them. A pop-up that shows no window items yet keeps its last entry.
        if (removed && (popup.At(popup.Count() - 1).flags & platform::kMenuSeparator)) popup.Remove(popup.Count() - 1);
        std::vector<CANFrame*> frames = list.frames();
        // With no windows left, no separator is added either.
        if (frames.empty()) continue;
        popup.AppendSeparator();
        for (size_t n = 0; n < frames.size() && n < kMaxResultWindows; ++n)
            popup.Append(list.firstItem + static_cast<int>(n),
                         (frames[n]->IsCreated() ? "Hide " : "Show ") + WindowName(*frames[n]));
    }
}

void InstallResultWindowCommands(CMainFrame& frame) {
    frame.SetHandler(kCmdAddPerformanceWindow, [](int) { AddPerformanceWindow(); });
    // Hidden windows count towards the limit, because they are still in the list and still take up
    // an item id.
    frame.OnUpdate(kCmdAddPerformanceWindow, [](platform::CommandUI& ui) { ui.Enable(RunsVary() && PerformanceWindows().size() < kMaxResultWindows); });
    frame.SetHandler(kCmdAdd3DWindow, [](int) { Add3DWindow(); });
    frame.OnUpdate(kCmdAdd3DWindow, [](platform::CommandUI& ui) { ui.Enable(RunsVary() && SurfaceWindows().size() < kMaxResultWindows); });
    frame.SetHandler(kCmdAddHistogram, [](int) { AddHistogram(); });
    frame.OnUpdate(kCmdAddHistogram, [](platform::CommandUI& ui) {
        ui.Enable(MonteCarloRan() && HistogramWindows().size() < kMaxResultWindows);
    });
    // The handlers keep a reference to the list entry beyond this loop. That works because the
    // entries live in the static vector; a reference to a copy would dangle.
    for (const ResultWindowList& list : ResultWindowLists()) {
        frame.SetHandler(list.remove, [&list](int) { ChoosePlotWindowsToDelete(list); });
        frame.OnUpdate(list.remove, [&list](platform::CommandUI& ui) {
            ui.Enable(ListCommandsAllowed() && !list.frames().empty());
        });
        const int last = list.firstItem + kMaxResultWindows - 1;
        // The lambda's own id parameter hides the loop variable. It turns the command back into a
        // position, so firstItem + 3 means window 3.
        for (int id = list.firstItem; id <= last; ++id)
            frame.SetHandler(id, [&list](int id) { ShowNthPlotWindow(list, static_cast<size_t>(id - list.firstItem)); });
        frame.OnUpdateRange(list.firstItem, last, [&list](platform::CommandUI& ui) {
            const std::vector<CANFrame*> frames = list.frames();
            const size_t n = static_cast<size_t>(ui.Id() - list.firstItem);
            ui.Enable(ListCommandsAllowed() && n < frames.size());
            // The check mark stands for an open window; a hidden one is enabled but unchecked.
            ui.SetCheck(n < frames.size() && frames[n]->IsCreated() ? 1 : 0);
        });
    }
    frame.SetHandler(kCmdMonteCarloStatistics, [](int) { WriteStatistics(); });
    frame.OnUpdate(kCmdMonteCarloStatistics, [](platform::CommandUI& ui) {
        ui.Enable(ActiveHistogram() != nullptr && !Shell.runInProgress);
    });
}

// Hidden windows are skipped here, since they prepare their data when they are made again.
void UpdateResultWindows() {
    for (auto& w : PerformanceWindows())
        if (w->IsCreated()) w->view.PreparePerformance();
    for (auto& w : HistogramWindows())
        if (w->IsCreated()) w->view.PrepareDataPoints();
    for (auto& w : SurfaceWindows())
        if (w->IsCreated()) w->view.PrepareSurface();
}

void CloseResultWindows() {
    // The records go first because their keys are addresses of views that are freed below.
    Taken() = RecordsTaken{};
    for (auto& w : PerformanceWindows())
        if (w->IsCreated()) w->Destroy();
    PerformanceWindows().clear();
    for (auto& w : HistogramWindows())
        if (w->IsCreated()) w->Destroy();
    HistogramWindows().clear();
    for (auto& w : SurfaceWindows())
        if (w->IsCreated()) w->Destroy();
    SurfaceWindows().clear();
}

namespace {

// The record a window was made from (a new window's is empty).
template <class Record>
Record TakenRecord(const std::map<const CANDraw*, Record>& records, const CANDraw& view) {
    // Returns a copy, so the caller can build on it without changing what Taken() holds.
    const auto found = records.find(&view);
    return found == records.end() ? Record{} : found->second;
}

// Points into the record itself, so that GiveWindowToolBar can replace the lines in place. The
// result is null when there is no Tools section, and it lasts only while the attached sections are
// unchanged.
std::vector<std::string>* ToolLines(PlotWindowKeys& record) {
    for (auto& [header, lines] : record.attached)
        if (EqualNoCase(header, "Tools")) return &lines;
    return nullptr;
}

// The record comes by value because ToolLines needs one that is not const. A record without Tools
// lines, or a window without this kind of bar, leaves the bar as it is.
void TakeWindowToolBar(CANDraw& view, PlotWindowKeys record) {
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    const std::vector<std::string>* lines = ToolLines(record);
    if (!bar || !lines) return;
    const ToolBarSettings tools = ReadToolBarLines(*lines);
    ApplyToolBarSettings(*bar, tools);
    // Stores what the bar reports after taking the settings, not the settings as read. Anything
    // the bar shows differently from the lines is then not taken for a change by the user.
    Taken().tools[&view] = ToolBarSettingsOf(*bar, tools);
}

// The window's [Tools] lines: as the circuit gave them while its bar is as it took them.
void GiveWindowToolBar(const CANDraw& view, PlotWindowKeys& record) {
    auto* bar = dynamic_cast<CMainToolBar*>(view.mainToolBar.get());
    const auto taken = Taken().tools.find(&view);
    std::vector<std::string>* lines = ToolLines(record);
    if (!bar || !lines || taken == Taken().tools.end()) return;
    const ToolBarSettings now = ToolBarSettingsOf(*bar, ReadToolBarLines(*lines));
    // An unchanged bar leaves the original lines in the record, so a mere difference in how they
    // are written does not make KeepResultWindows report a change.
    if (!(now == taken->second)) *lines = ToolBarLines(now);
}

}  // namespace

// Builds three new lists from the open windows and puts them in place of the document's lists for
// this kind. Hidden windows are left out and so are not kept. The kind indexes the document's
// lists directly and must be a valid analysis kind.
bool KeepResultWindows(CircuitDocument& document, int kind) {
    PlotWindowLists& lists = document.plotWindows;
    std::vector<MonteCarloWindowRecord> histograms;
    for (auto& w : HistogramWindows()) {
        if (!w->IsCreated()) continue;
        // Starts from the record that the window was reopened from, or from an empty one for a
        // window added since.
        histograms.push_back(HistogramRecord(w->view, kind, TakenRecord(Taken().histogram, w->view)));
        GiveWindowToolBar(w->view, histograms.back());
    }
    std::vector<Graph3DWindowRecord> surfaces;
    for (auto& w : SurfaceWindows()) {
        if (!w->IsCreated()) continue;
        surfaces.push_back(SurfaceRecord(w->view, kind, TakenRecord(Taken().surface, w->view)));
        GiveWindowToolBar(w->view, surfaces.back());
    }
    std::vector<PerformanceWindowRecord> performance;
    for (auto& w : PerformanceWindows()) {
        if (!w->IsCreated()) continue;
        performance.push_back(PerformanceRecord(w->view, kind, TakenRecord(Taken().performance, w->view)));
        GiveWindowToolBar(w->view, performance.back());
    }
    // The comparison has to come before the moves below, which replace the old lists.
    const bool changed =
        lists.monteCarlo[kind] != histograms || lists.graph3D[kind] != surfaces || lists.performance[kind] != performance;
    lists.monteCarlo[kind] = std::move(histograms);
    lists.graph3D[kind] = std::move(surfaces);
    lists.performance[kind] = std::move(performance);
    return changed;
}

namespace {

// A window opened again takes the place and the tool bar its record gives it.
template <class Frame>
std::unique_ptr<Frame> TakePlaceRead(std::unique_ptr<Frame> frame, const PlotWindowKeys& record) {
    platform::Placement placement;
    // A record without a placement leaves the window where Open put it.
    if (RecordPlacement(record, placement)) frame->RestorePlacement(placement);
    TakeWindowToolBar(frame->view, record);
    return frame;
}

}  // namespace

void ReopenResultWindows(const CircuitDocument& document, int kind) {
    CAPDraw* source = ActiveAnalysisView();
    if (!source || !MainFrame) return;
    // Starts with no records, so that none is left under the address of an earlier view.
    Taken() = RecordsTaken{};
    const PlotWindowLists& lists = document.plotWindows;
    for (const MonteCarloWindowRecord& record : lists.monteCarlo[kind]) {
        auto owned = std::make_unique<CMCFrame>();
        ConnectToAnalysis(owned->view, source);
        // The record is applied before Open, so the window is created with its settings already in
        // the view.
        ApplyHistogramRecord(owned->view, record, kind);
        // A window that cannot be opened is skipped and freed at the end of this pass, and the
        // remaining records are still tried.
        if (!owned->Open(*MainFrame, kind)) continue;
        // Filed under the view's address before the pointer is moved into the list; the move does
        // not change that address.
        Taken().histogram[&owned->view] = record;
        HistogramWindows().push_back(TakePlaceRead(std::move(owned), record));
    }
    for (const Graph3DWindowRecord& record : lists.graph3D[kind]) {
        auto owned = std::make_unique<CG3DFrame>();
        ConnectToAnalysis(owned->view, source);
        ApplySurfaceRecord(owned->view, record, kind);
        if (!owned->Open(*MainFrame, kind)) continue;
        Taken().surface[&owned->view] = record;
        SurfaceWindows().push_back(TakePlaceRead(std::move(owned), record));
    }
    for (const PerformanceWindowRecord& record : lists.performance[kind]) {
        auto owned = std::make_unique<CPMFrame>();
        ConnectToAnalysis(owned->view, source);
        CPMDraw& view = owned->view;
        // Connected here as in AddPerformanceWindow, so that a reopened window can show its table
        // too.
        view.numericOutput = [&view] { ShowPerformanceTable(view); };
        ApplyPerformanceRecord(view, record, kind);
        if (!owned->Open(*MainFrame, kind)) continue;
        Taken().performance[&view] = record;
        PerformanceWindows().push_back(TakePlaceRead(std::move(owned), record));
    }
}

}  // namespace ob7
