#include "app/batch_circuit_host.h"

#include <strings.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "analysis/operating_point_report.h"
#include "analysis/text_circuit_analysis.h"
#include "app/document_openers.h"
#include "app/settings_profile.h"
#include "circuit/document_files.h"
#include "circuit/node_numbering.h"
#include "circuit/protected_file.h"
#include "circuit/views/text_print_pages.h"
#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "netlist/netlist_circuit.h"
#include "platform/printing.h"
#include "platform/system_services.h"
#include "plots/plot_view.h"
#include "plots/run_plot_feed.h"
#include "schematic/schematic_view.h"
#include "sim/engine/run_accounting.h"
#include "ui/framework/print_services.h"
#include "ui/framework/title_block.h"

namespace ob7 {

namespace {

constexpr int kMsgPrintedToFile = 14100, kMsgNotPrinted = 14118;
// Heap a run takes at least, a byte of its circuit's text: beyond the start-up's, the
// analysis bench's decks take 30 (the AC ladder, the mixed gates) to 210 times their text.
// What is made present beyond the run's own heap stays so to its end and raises its peak,
// so the figure stays below the least of them.
constexpr std::size_t kHeapBytesPerTextByte = 24;

// Prints with the batch's printer choice and says in the log where a PDF went; a file
// that was not written (or a job that printed nothing) is reported, never passed over.
void PrintForBatch(const char* what, const std::string& circuitPath, const std::string& suffix,
                   const std::function<bool()>& print) {
    const std::string file = BatchPrintFile(circuitPath, suffix);
    PrinterChoice.printer.clear();
    // The PDF is written under a fresh name and then put in place of whatever the name
    // held: a link planted there is replaced, never written through.
    SafeSave pdf;
    bool printed = file.empty() || pdf.Open(file, SaveKind::kRunOutput) == 0;
    PrinterChoice.outputFile = pdf.TempPath();
    if (printed) printed = print();
    if (!file.empty()) {
        std::error_code error;
        printed = printed && std::filesystem::file_size(pdf.TempPath(), error) > 0 && !error;
        printed = pdf.Commit(printed) == 0 && printed;
        PrinterChoice.outputFile = file;
    }
    if (!printed) ReportMessage("E", kMsgNotPrinted, what, circuitPath.c_str());
    else if (!file.empty()) ReportMessage("E", kMsgPrintedToFile, what, circuitPath.c_str(), file.c_str());
}

}  // namespace

std::string BatchPrintFile(const std::string& circuitPath, const std::string& suffix) {
    if (platform::PrinterAvailable()) return {};
    std::filesystem::path file(circuitPath);
    file.replace_extension();
    file += suffix + ".pdf";
    return file.string();
}

bool IsSchematicCircuitText(const std::string& text) {
    const size_t end = text.find_first_of("\r\n");
    const std::string first = text.substr(0, end);
    if (strncasecmp(first.c_str(), "[Main]", 6) == 0) return true;
    // Older files: a version line, then the program's marker line.
    const size_t next = text.find_first_not_of("\r\n", end == std::string::npos ? text.size() : end);
    if (next == std::string::npos) return false;
    const std::string second = text.substr(next, text.find_first_of("\r\n", next) - next);
    return strncasecmp(second.c_str(), "Ombrelic ", 9) == 0;
}

DocumentBatchHost::DocumentBatchHost() : circuit_(std::make_unique<TextCircuitAnalysis>()) {
    InstallModelParameterLimits();
}
DocumentBatchHost::~DocumentBatchHost() = default;

std::string DocumentBatchHost::OpenCircuitPath() { return circuit_->Path(); }

void DocumentBatchHost::PrintCircuit() {
    if (schematic_) {
        // A schematic prints its drawing, page by page, as its window's File/Print does.
        PrintForBatch("circuit", circuit_->Path(), "", [this] {
            int code = 0;
            std::unique_ptr<CircuitDocument> doc =
                OpenCircuitDocument(circuit_->Path(), DOC_SCHEMATIC, kLoadHidden, &code);
            if (!doc) return false;
            CCirDraw view;
            view.document = std::move(doc);
            NumberSchematicNodes(*view.document, true);
            return view.PrintPages() > 0;
        });
        return;
    }
    PrintForBatch("circuit", circuit_->Path(), "", [this] {
        return PrintTextPages(nullptr, circuit_->Path(), circuit_->Text(), textFont_, TextPageColours{}) > 0;
    });
}

void DocumentBatchHost::PrintPlot() {
    AnalysisRun* run = circuit_->LastRun();
    PrintForBatch("plot", circuit_->Path(), std::string(".") + "TAD"[lastKind_], [this, run] {
        if (!run) return false;
        // The plot as the analysis window would show it at the run's end.
        CAPDraw view;
        view.viewKind = lastKind_;
        RunPlotFeed feed(view, circuit_->Setup(), lastKind_);
        feed.Finish(run->plot);
        if (view.data.plottedCount == 0) return false;
        view.Print();
        return true;
    });
}
void DocumentBatchHost::CloseCircuit() { circuit_->Close(); }

int DocumentBatchHost::OpenCircuit(const std::string& path, int kind) {
    if (kind < 0 || CheckFileExists(path) != 0) {
        SetPendingMessageText(path.c_str());
        ReportMessage("E", kMsgFileNotFound);
        return kMsgFileNotFound;
    }
    int code = 0;
    std::FILE* in = OpenRegularFile(path, &code);
    if (!in) {
        ReportMessage("E", code);
        return code;
    }
    // A batch is a short process: its pages are all fresh, and made present at once they
    // cost a fraction of their faults one by one.
    struct stat st;
    if (::fstat(::fileno(in), &st) == 0) PrefaultHeap(kHeapBytesPerTextByte * static_cast<std::size_t>(st.st_size));
    // The file is read here once for all the checks below: its first 4 KiB, then the rest
    // for a NUL byte only where the head does not settle it.
    std::string head(4096, '\0');
    head.resize(std::fread(head.data(), 1, head.size(), in));
    // A protected circuit opens only with its password, which a batch never asks for: the
    // reader refuses it as it refuses a window's open without one.
    const bool isProtected = IsProtectedCircuitHead(head);
    if (isProtected || IsSchematicCircuitText(head.substr(0, 512))) {
        std::fclose(in);
        // A schematic opens as a hidden document and compiles through its drawing.
        std::unique_ptr<CircuitDocument> doc =
            OpenCircuitDocument(path, DOC_SCHEMATIC, isProtected ? 0 : kLoadHidden, &code);
        if (!doc) return code;
        textFont_ = doc->textFont;
        schematic_ = true;
        circuit_->OpenSchematic(path, std::move(doc));
        return 0;
    }
    // A NUL byte would cut the card it stands in (a value of "1\0k" read as 1): the file is
    // refused as a window's open refuses it (ClassifyDocumentFile's test).
    bool notText = false;
    if (head.compare(0, 4, std::string("CRP\0", 4)) != 0) {
        if (head.find('\0') != std::string::npos) {
            notText = true;
        } else if (head.size() == 4096 && !IsSchematicCircuitText(head)) {
            // A short read was the end of the file: only a longer deck has a rest.
            std::string rest(16 * 1024, '\0');
            while (!notText) {
                const std::size_t got = std::fread(rest.data(), 1, rest.size(), in);
                if (got == 0) break;
                notText = std::memchr(rest.data(), '\0', got) != nullptr;
            }
        }
    }
    std::fclose(in);
    if (notText) {
        ReportMessage("E", kMsgNotText, path.c_str());
        return kMsgReported;
    }
    // The deck opens as a hidden text document: a window that edits it gives its text as
    // it stands, so the file is never read twice.
    std::unique_ptr<CircuitDocument> doc = OpenCircuitDocument(path, DOC_TEXT, kLoadHidden, &code);
    if (!doc) return code;
    textFont_ = doc->textFont;
    schematic_ = false;
    circuit_->OpenText(path, std::move(doc->text));
    circuit_->dsp = DspSettings{};  // a deck has none of its own: not those of the line before
    return 0;
}

int DocumentBatchHost::RunAnalysis(int kind, int runMode, BatchRunResult& result) {
    // The command line's /S (2) saves the run's points, /R (1) retrieves them.
    lastKind_ = kind;
    circuit_->commandLineDataMode = runMode;
    circuit_->runPreferences = AnalysisRunPreferences();
    circuit_->prepareRun = [this, kind](AnalysisRun& run) {
        // Between points the message queue is drained at most once in 10 ms: draining it
        // at every point costs more than the points do. The run's first point polls.
        run.pollAbort = [this, last = std::chrono::steady_clock::time_point{}]() mutable {
            const auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(10)) return false;
            last = now;
            AccountedScope timed(&RunAccountingRecord::poll_seconds);
            return PollEscape();
        };
        run.numericOutput.writeHeader = [this, kind](TextFile& file, int width) {
            static const char* const kTitles[] = {"Transient Analysis", "AC Analysis", "DC Analysis"};
            return WriteAnalysisHeader(numericOutputHeader, file, width, kTitles[kind], circuit_->Path());
        };
        if (prepareRun) prepareRun(run);
    };
    const int code = circuit_->RunAnalysis(kind);
    // The model warnings of the compile (an unknown parameter is ignored) go to the log
    // too: the numeric output that lists them is not read in a batch.
    if (circuit_->Circuit())
        for (const std::string& line : ModelWarningLines(*circuit_->Circuit())) ReportMessage("sF", 'W', "%s", line.c_str());
    result.analogNodes = circuit_->Circuit() ? static_cast<unsigned>(circuit_->Circuit()->analogNodeCount) : 0;
    result.totalIterations = static_cast<unsigned long>(circuit_->Iterations());
    result.rejectedSolutions = static_cast<unsigned long>(circuit_->RejectedSteps());
    result.totalSolutions = static_cast<unsigned long>(circuit_->AcceptedPoints());
    result.runSeconds = circuit_->LastRun() ? circuit_->LastRun()->runSeconds : 0.0;
    if (afterRun) afterRun(kind, code, *circuit_);
    // A numeric output that could not be written fails the line (the run reported it).
    if (!code && circuit_->LastRun() && circuit_->LastRun()->NumericOutputFailed()) return kMsgReported;
    return code;
}

bool DocumentBatchHost::PollEscape() { return platform::Services().PollKey() == 27; }

}  // namespace ob7
