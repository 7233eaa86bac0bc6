/*
 * Turns the failures recorded in a Monte Carlo numeric output into circuit files.
 * LoadMonteCarloFile asks for the output, reads its failures, finds the circuit it belongs to and
 * takes the text from an open window or from disk. Each failure is applied to that same starting
 * text, written under a free numbered name and opened in a text window. Only text circuits are
 * handled; a schematic one ends in a message.
 */
#include "app/monte_carlo_file.h"

#include <fstream>
#include <sstream>

#include "analysis/monte_carlo_circuits.h"
#include "app/document_openers.h"
#include "app/main_frame.h"
#include "circuit/circuit_document.h"
#include "circuit/views/cct_draw.h"
#include "circuit/views/text_window.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/textfile.h"
#include "ui/framework/draw_window.h"
#include "ui/framework/file_dialogs.h"

namespace ob7 {

namespace {

constexpr int kCmdLoadMonteCarloFile = 17106;
constexpr int kFilterMonteCarlo = 10131;
constexpr int kMsgNoFailures = 13952;
constexpr int kMsgCircuitsUnavailable = 14094;
constexpr int kDataFolder = 0;

// The circuit view of an open window of the path (case ignored), or null.
CCTDraw* CircuitWindowOf(const std::string& path, bool sameTitleOnly) {
    if (!MainFrame) return nullptr;
    for (platform::MdiChildFrame* child : MainFrame->Children()) {
        auto* frame = dynamic_cast<CMDIFrame*>(child);
        auto* view = frame ? dynamic_cast<CCTDraw*>(frame->draw) : nullptr;
        if (!view || !view->document) continue;
        const std::string& open = view->document->path;
        // A path that does not exist resolves to an empty string, so two missing files would
        // compare equal; the extra test for a non-empty result prevents that. The plain comparison
        // below still matches a window whose file is not on disk.
        const bool match = sameTitleOnly ? GetFileTitle(open) == GetFileTitle(path)
                                         : FindExistingPathNoCase(open) == FindExistingPathNoCase(path) &&
                                               !FindExistingPathNoCase(path).empty();
        if (match || open == path) return view;
    }
    return nullptr;
}

// The circuit a numeric output belongs to: the file beside it with extension CIR, else
// an open circuit of the same title, else the title along the data folders.
std::string CircuitOfReport(const std::string& report) {
    // For run.tno the expected circuit is run.CIR in the same folder. An open window is tried
    // before the disk, so a circuit without a file is still found. The caller must be ready for an
    // empty result.
    std::string path = report;
    ReplaceFileExtension(path, "CIR");
    if (CircuitWindowOf(path, false)) return path;
    if (std::string found = FindExistingPathNoCase(path); !found.empty()) return found;
    if (CCTDraw* view = CircuitWindowOf(path, true)) return view->document->path;
    return SearchPathList(GetFileNameAndExtension(path), kDataFolder);
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// "<title cut><n>.CIR" beside the circuit, title and counter in 8 characters, with the
// lowest n that no file and no window has.
std::string FreeCopyName(const std::string& circuit) {
    const std::string folder = GetFileDriveDir(circuit);
    const std::string title = GetFileTitle(circuit);
    // For the title AMPLIFIER, n = 1 keeps seven letters and gives AMPLIFI1.CIR, while n = 10
    // keeps six and gives AMPLIF10.CIR.
    for (int n = 1;; ++n) {
        const std::string counter = std::to_string(n);
        const size_t keep = counter.size() < 8 ? 8 - counter.size() : 0;
        const std::string path = folder + title.substr(0, keep) + counter + ".CIR";
        if (FindExistingPathNoCase(path).empty() && !CircuitWindowOf(path, false)) return path;
    }
}

int WriteDeck(const std::string& path, const std::string& text) {
    TextFile file;
    int code = file.OpenWrite(path.c_str());
    if (!code) code = file.WriteText(text.c_str());
    // The file is closed even after a failed open or write, and the earlier error wins over the
    // one from closing.
    const int closed = file.Close();
    return code ? code : closed;
}

}  // namespace

void InstallMonteCarloFileCommand(CMainFrame& frame) {
    frame.SetHandler(kCmdLoadMonteCarloFile, [](int) { LoadMonteCarloFile(); });
}

void LoadMonteCarloFile() {
    std::string report;
    if (FileOpenDialog(MainFrame, GetDefaultPath(kDataFolder), report, kFilterMonteCarlo, "Open MC") != 1) return;
    std::string output;
    if (!ReadWhole(report, output)) {
        ReportMessage("E", kMsgLoadError, report.c_str());
        return;
    }
    const std::vector<MonteCarloFailure> failures = ReadMonteCarloFailures(output);
    if (failures.empty()) {
        ReportMessage("E", kMsgNoFailures);
        return;
    }
    const std::string circuit = CircuitOfReport(report);
    // An open circuit gives its present text, edits included.
    std::string deck;
    if (CCTDraw* view = CircuitWindowOf(circuit, false)) {
        if (view->document->kind != DOC_TEXT) {
            ReportMessage("E", kMsgCircuitsUnavailable, circuit.c_str());
            return;
        }
        // Edits live in the text control until they are synchronized; without this call the
        // document's text could be out of date.
        view->SyncTextToDocument();
        deck = view->document->text;
    } else if (!circuit.empty() && ClassifyDocumentFile(circuit) == FileContent::SchematicCircuit) {
        ReportMessage("E", kMsgCircuitsUnavailable, circuit.c_str());
        return;
    } else if (circuit.empty() || !ReadWhole(circuit, deck)) {
        std::string named = report;
        ReplaceFileExtension(named, "CIR");
        ReportMessage("E", kMsgLoadError, (circuit.empty() ? named : circuit).c_str());
        return;
    }
    for (const MonteCarloFailure& failure : failures) {
        // The name is chosen inside the loop, after the previous copy was written, so that copy's
        // number is already taken. A failure ends the loop and leaves the earlier copies in place.
        const std::string copy = FreeCopyName(circuit);
        if (int code = WriteDeck(copy, ApplyMonteCarloFailure(deck, failure))) {
            ReportMessage("E", code, copy.c_str());
            return;
        }
        int code = 0;
        if (!OpenTextWindow(copy, 0, code)) return;
    }
}

}  // namespace ob7
