#pragma once
// A text circuit (a SPICE deck) opened as a hidden document: its text kept as the page,
// read for one analysis at a time, compiled into the device lists and run through the
// run cycle with the analysis' engine driver. The batch runner uses it; so do tests.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "analysis/analysis_run.h"
#include "analysis/run_preferences.h"
#include "analysis/model_stepping.h"
#include "circuit/analysis_setup.h"
#include "circuit/operating_point_values.h"
#include "netlist/compiler/circuit_compiler.h"
#include "netlist/netlist_reader.h"
#include "sim/analysis/ac_analysis.h"
#include "sim/analysis/dc_sweep.h"
#include "sim/analysis/simulation_data_file.h"

namespace ob7 {

struct NetlistCircuit;
struct CircuitDocument;
class BorrowedTextPage;
class CircuitExpressionContext;

// The limit texts, flags and curve rows a read gave one analysis, in the document's form.
AnalysisSetup AnalysisSetupFromNetlist(const NetlistCircuit& circuit, int kind);

// Entering the AC analysis: the stored operating point and AC matrix are forgotten, and a
// set-up without AC flags takes the default word (120).
void OpenAcAnalysis(AnalysisSetup& setup);

class TextCircuitAnalysis {
public:
    TextCircuitAnalysis();
    ~TextCircuitAnalysis();
    TextCircuitAnalysis(const TextCircuitAnalysis&) = delete;
    TextCircuitAnalysis& operator=(const TextCircuitAnalysis&) = delete;

    // Takes the circuit's text as it is, under the file name given.
    void OpenText(const std::string& path, std::string text);
    // Takes a schematic document: its statements are read like a deck's text, its drawn
    // parts join the circuit, and its analyses' set-up is the runs' unless keepSetup.
    void OpenSchematic(const std::string& path, std::unique_ptr<CircuitDocument> schematic);
    const std::string& Path() const { return path_; }
    // The circuit's text as it was opened.
    const std::string& Text() const { return text_; }
    bool IsOpen() const { return !path_.empty(); }
    // Frees the compiled circuit, the run and the text.
    void Close();

    // Reads the circuit for the analysis (0 transient, 1 AC, 2 DC), compiles it and runs
    // the analysis. 0, 15055 after a reported failure, 15056 when stopped.
    int RunAnalysis(int kind);
    // Reads and compiles the circuit for the analysis without running it; Setup() then
    // holds the deck's limits and curves. 0, or 15055 after the reported failure.
    int Compile(int kind);
    // Set when a window's dialog edits Setup(): the runs keep it instead of the deck's.
    bool keepSetup = false;
    // The DSP parameters the runs use: a schematic's own, else off until a window's
    // dialog sets them.
    DspSettings dsp;
    // The preferences every compile of the circuit reads (the program sets them).
    CompileSettings compileSettings;
    // The preferences every run follows (the program sets them).
    RunPreferences runPreferences;
    // The command line's data request of a batch run: 2 /S, 1 /R, 8 neither; 0 outside
    // batch runs. It becomes the set-up's run option (bits 8-9 of its flags: Normal,
    // Save, Retrieve) before each run. Save writes every accepted point into the
    // simulation data file beside the circuit, Retrieve replays that file instead of
    // solving (a file that does not fit the circuit is reported and the run saves anew).
    int commandLineDataMode = 0;
    // Probe mode's runs: what a Save run keeps (1 voltages, currents and digital states,
    // 2 everything); a Retrieve run then replays either kind. 0 outside probe mode, where
    // Save runs keep everything and a V and I only file is refused.
    int probeSaveType = 0;

    // Reads and compiles the circuit for the analysis without running it, then calls
    // `use` with the circuit's options in force (the transfer-function and sensitivity
    // calculations solve their own operating points). These compiles, and those `use`
    // makes, are small-signal requests: without the voltage-loop and DC-path checks.
    // 0, 15055 after a reported failure, or what `use` returns.
    int WithCompiledCircuit(int kind, const std::function<int()>& use);

    // Inside `use` of WithCompiledCircuit: compiles the circuit again, the symbols named
    // (upper case) taking the values given and every other define its value of the
    // first compile, and the stepped model parameters given their values. The circuit,
    // its devices and models are new records afterwards. 0, or 15055 after the reported
    // failure.
    int CompileWithDefines(int kind, const std::map<std::string, double>& values,
                           const std::vector<SteppedModelValue>& models = {});

    // Set before RunAnalysis: called with the run once its hooks are in place, so that
    // the caller can add its own (numeric output, the stop poll).
    std::function<void(AnalysisRun& run)> prepareRun;

    // After RunAnalysis: the circuit as read and compiled, the set-up and the run. Valid
    // until the next RunAnalysis or Close.
    NetlistCircuit* Circuit() { return circuit_.get(); }
    // What curve expressions compile against in the compiled circuit.
    CircuitExpressionContext* Context() { return context_.get(); }
    const CompileResult& Compiled() const { return compiled_; }
    AnalysisSetup& Setup() { return setup_; }
    AnalysisRun* LastRun() { return run_.get(); }
    // After RunAnalysis of a schematic: the values its drawing shows, taken at the last
    // case's operating point (transient, AC) or first sweep point (DC).
    const SchematicOperatingPoint& SchematicValues() const { return schematicValues_; }
    // Gives a step variable (name, param, component or model settings) its target in
    // the compiled circuit. 0, or the message code when there is none.
    int ResolveStepTarget(StepVariable& v);
    // The options Convergence Assist changed in the last run, as .OPTIONS would set them
    // (empty when it changed none).
    const std::vector<OptionValueText>& AssistedOptions() const { return assistedOptions_; }
    // The circuit's statements after the program wrote into them: the next read takes them.
    void TakeStatementText(std::string text) { text_ = std::move(text); }
    // Counters of the last run, for the batch log.
    long Iterations() const { return iterations_; }
    long RejectedSteps() const { return rejected_; }
    long AcceptedPoints() const { return accepted_; }

private:
    // The toleranced symbols' values of a Monte Carlo run, compiled into the circuit.
    int SampleSymbols(int kind, MonteCarloSampler& sampler);
    // A model parameter stepped in every record of the model (of that type, -1 any) and,
    // throughAko, of the models AKO of it that take the parameter from it.
    int ResolveModelStep(StepVariable& v, int type, const std::string& model, bool throughAko);
    int ReadAndCompile(int kind, bool recompile);
    int Recompile(int kind, const StepSet& steps);
    int SolveCase(int kind, const RunCase& c, PointSink& sink);
    int PrepareNoise(AcSettings& s);
    int ResolveNoiseInput(AcSettings& s);
    void ApplyCommandLineDataMode();
    RunOption RunOptionOfSetup() const;
    int OpenDataFile(int kind, int checkValue);
    int ResolveSweepVariable(const std::string& name, int field, SweepVariable& v);
    std::string LimitFieldText(int kind, int field);
    int ApplySweptSymbol(const std::string& name, double value, bool* rebuilt);
    void FreeCircuit();
    // The defines' values of the last compile that was not a run's recompile, which the
    // recompiles keep: taken from that circuit before it first gives way.
    void TakeKeptDefineValues();
    int CompileAndUse(int kind, bool smallSignal, const std::function<int()>& use);

    std::string path_, text_;
    std::vector<OptionValueText> assistedOptions_;
    bool assistStepTooSmall_ = false;
    int assistLevel_ = 0;
    std::unique_ptr<CircuitDocument> schematic_;  // null for a deck
    class Services;
    std::unique_ptr<Services> services_;
    std::unique_ptr<BorrowedTextPage> page_;  // reads text_ in place
    std::unique_ptr<NetlistCircuit> circuit_;
    std::unique_ptr<CircuitExpressionContext> context_;
    CompileResult compiled_;
    double optionMaxTimeStep_ = 0;  // the smallest .OPTIONS MAXTIMESTEP of the last read; 0 none
    bool drawsRandom_ = false;      // the last compile drew RND values
    bool keptPending_ = false;      // the circuit's define values are not yet taken as kept
    AnalysisSetup setup_;
    std::unique_ptr<AnalysisRun> run_;
    DcSweepSettings sweep_;
    SimulationDataFile dataFile_;
    long iterations_ = 0, rejected_ = 0, accepted_ = 0, transientIterations_ = 0;
    bool smallSignal_ = false;  // inside WithCompiledCircuit
    std::map<std::string, double> sweptSymbols_;
    SchematicOperatingPoint schematicValues_;  // a DC sweep's .PARAM symbol (upper case)
};

}  // namespace ob7
