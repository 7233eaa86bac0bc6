#pragma once
// The circuits of a batch run: every circuit file opens as a hidden document, and each
// analysis of a command line runs through the run cycle and leaves its numeric output
// file beside the circuit. Text circuits (SPICE decks) run, and so do schematic circuit
// files, compiled through their drawing. Asked
// to print, the batch prints the circuit's text (a schematic's drawing) and the plot of each run on the default
// printer, or without a printer into PDF files beside the circuit.

#include <functional>
#include <memory>
#include <string>

#include "app/batch_run.h"
#include "circuit/circuit_document.h"
#include "foundation/font_record.h"
#include "ui/framework/title_block.h"

namespace ob7 {

class AnalysisRun;
class TextCircuitAnalysis;

class DocumentBatchHost : public BatchCircuitHost {
public:
    DocumentBatchHost();
    ~DocumentBatchHost() override;
    std::string OpenCircuitPath() override;
    int OpenCircuit(const std::string& path, int kind) override;
    void CloseCircuit() override;
    int RunAnalysis(int kind, int runMode, BatchRunResult& result) override;
    // The log says where a PDF went, or that nothing was printed.
    void PrintCircuit() override;
    void PrintPlot() override;
    bool PollEscape() override;

    // The open circuit and its last run.
    TextCircuitAnalysis& Circuit() { return *circuit_; }
    // The header of every numeric output file.
    StringTriple numericOutputHeader{kDefaultNumericOutputHeader};
    // Called with every run once its hooks are in place (a caller adds its own).
    std::function<void(AnalysisRun& run)> prepareRun;
    // Called after every analysis with its result, while its run is still open.
    std::function<void(int kind, int result, TextCircuitAnalysis& circuit)> afterRun;

private:
    std::unique_ptr<TextCircuitAnalysis> circuit_;
    FontRecord textFont_;  // the font the circuit's text prints in
    int lastKind_ = 0;     // the analysis of the last run
    bool schematic_ = false;  // the open circuit is a schematic
};

// True when the file's text starts like a schematic circuit file rather than a deck.
bool IsSchematicCircuitText(const std::string& text);

// Where a batch prints: the default printer (an empty name), or without a printer the
// PDF file beside the circuit named after it with the suffix ("rc.cir", ".T": "rc.T.pdf").
std::string BatchPrintFile(const std::string& circuitPath, const std::string& suffix);

}  // namespace ob7
