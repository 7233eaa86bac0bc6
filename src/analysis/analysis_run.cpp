#include "analysis/analysis_run.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "analysis/curve_rows.h"
#include "analysis/dsp.h"
#include "expression/random_tokens.h"
#include "analysis/user_source_file.h"
#include "expression/compiler.h"
#include "expression/math_error.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/time_stamp.h"
#include "netlist/model_values.h"
#include "netlist/netlist_circuit.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/device_contract.h"
#include "sim/digital/timing_checks.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/large_blocks.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/newton.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

constexpr int kLimitFieldKind = 1;  // ReportRunError's field kind for a limit text
constexpr double kTemperatureLimit = 1e4;
constexpr int kAcKind = 1, kDcKind = 2;
constexpr int kOptionOperatingPoint = 0x40;
// The "Number of Points" field of each analysis kind.
constexpr int kPointCountField[3] = {2, 1, 4};

// The run whose step variables the device loads ask about (one analysis runs at a time).
const AnalysisRun* SteppingRun = nullptr;

bool IsSteppedTarget(const double* value) {
    if (!SteppingRun || !SteppingRun->steppingOn) return false;
    for (const StepVariable& v : SteppingRun->steps.variables)
        if (v.active && v.target == value) return true;
    return false;
}

}  // namespace

int TemperatureLimitField(int kind) {
    switch (kind) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 5;
    default: return -1;
    }
}

// Hands the driver's points to the plot: evaluate, store, and poll for the user's stop.
class AnalysisRun::CaseSink : public PointSink {
public:
    explicit CaseSink(AnalysisRun& run) : run_(run) {}
    int AcceptPoint(double x) override {
        AnalysisPlot& plot = run_.plot;
        // A second DC sweep value opens a run of its own.
        if (run_.secondSweepValue && points_ > 0 && *run_.secondSweepValue != lastSecond_) run_.BeginStoreRun();
        // The case's run was opened before the driver set its second sweep value.
        if (run_.secondSweepValue && points_ == 0 && plot.runs.runCount > 0)
            plot.runs.records[plot.runs.runCount - 1].secondSweepValue = *run_.secondSweepValue;
        // The case's matrices are ordered: the blocks kept for the next ordering would only
        // stay resident through the run. An ordering after the first point (a pivot grown
        // too small) leaves the old layout's blocks kept beside the new one's likewise.
        if (points_ == 0 || LargeBlockEpoch() != releasedEpoch_) {
            ReleaseLargeBlocks();
            releasedEpoch_ = LargeBlockEpoch();
        }
        if (points_ == 0) {
            // The engine holds the case's operating point now.
            if (run_.kind != kDcKind)
                run_.numericOutput.WriteNumericOutput(run_.WritesOperatingPoint(), run_.current_.runIndex);
            if (run_.KeepsOperatingPointValues()) run_.KeepDeviceValues(false);
            if (run_.operatingPoint) run_.operatingPoint(run_.current_);
            // The operating point's tables are written and gone: the heap room they took
            // would stay resident through the run.
            ReturnFreeHeap();
        }
        if (run_.secondSweepValue) lastSecond_ = *run_.secondSweepValue;
        ++points_;
        plot.pointSweep = x;
        if (int code = plot.EvaluateRunPoint()) return code;
        plot.StoreRunPoint(x);
        // The store has reported its failure (out of memory, its swap file): the run stops
        // rather than compute points it cannot keep.
        if (plot.store.Failed()) {
            run_.stopRequest = true;
            return kMsgRunStopped;
        }
        if (run_.pointStored) run_.pointStored();
        if (run_.pollAbort && run_.pollAbort()) run_.abortKey = true;
        return run_.IsRunAborted() ? kMsgRunStoppedByUser : 0;
    }
    bool CurveValue(double* y, double* y_span) override {
        AnalysisPlot& plot = run_.plot;
        if (plot.curves.empty()) return false;
        const AnalysisCurve& c = plot.curves[0];
        *y = c.plotted[kAxisY];
        const double span = c.autoScale[kAxisY] ? c.dataHigh[kAxisY] - c.dataLow[kAxisY]
                                                : c.rangeHigh[kAxisY] - c.rangeLow[kAxisY];
        *y_span = std::fabs(span);
        return *y_span > 0;
    }

private:
    AnalysisRun& run_;
    int points_ = 0;
    double lastSecond_ = 0;
    unsigned releasedEpoch_ = 0;  // the large blocks' epoch at the last release
};

AnalysisRun::AnalysisRun(int k, AnalysisSetup& s, ExpressionContext* context)
    : kind(k), setup(s), numericOutput(k, s, plot) {
    plot.analysisKind = k;
    plot.context = context;
}

AnalysisRun::~AnalysisRun() = default;

int AnalysisRun::RunAnalysisCore() {
    const double started = GetSeconds();
    SetDefaultCurves(kind, setup, defaultNodes, outputNode);
    std::vector<DefaultNodeName>().swap(defaultNodes);  // a name per node, of no use past here
    int result = BeginAnalysisRun();
    if (!result) result = ReadTemperatureList();
    if (!result) {
        const int temperatures = temperatureIsList
                                     ? static_cast<int>(temperatureList.size())
                                     : TemperatureCount(temperatureLow, temperatureHigh, temperatureStep);
        plot.analysisFlags = setup.options;  // "Auto Scale Ranges" reaches the curves' ranges
        result = plot.BuildGraphs(setup.rows, true, RunCapacityFor(caseTotal, temperatures, false, 1));
        if (!result) randomLists_ = UpdateRandomTokenFlags(runExpressions_);
        if (!result) result = PrepareDspWindow();
        if (!result) result = CompileBreakpoints();
        if (result) {
            stopRequest = true;
            result = kMsgRunStopped;
        }
    }
    if (!result) result = PrepareRunWindows();
    // While the cases run, device loads leave the stepped values alone.
    SteppingRun = this;
    ValueIsStepped = IsSteppedTarget;
    while (!result) {
        NextTemperature();
        caseCounter = 0;
        if (steppingOn) result = StepFirstCase(steps);
        if (!result) {
            bool active = false;
            result = CheckMonteCarloOptions(monteCarlo, caseTotal, steppingOn, firstTemperature_, &active);
            setup.monteCarloFlags = monteCarlo.flags;  // switched off beside stepping
            monteCarloActive = active;
            if (!result && active && !sampler_) {
                const std::uint64_t seed =
                    monteCarloSeed ? monteCarloSeed
                                   : (static_cast<std::uint64_t>(std::rand()) << 32) ^ static_cast<std::uint64_t>(std::rand());
                sampler_ = std::make_unique<MonteCarloSampler>(monteCarlo.Distribution(), toleranceDeviations, seed);
                result = sampler_->Prepare();
            }
        }
        if (!result) result = RunCases();
        if (steppingOn) RestoreStepValues(steps);
        EndMonteCarloRun();
        firstTemperature_ = false;
        if (result || IsRunAborted() || !HasMoreTemperatures()) break;
    }
    ValueIsStepped = nullptr;
    SteppingRun = nullptr;
    if (result && result != kMsgRunStoppedByUser) plot.PlotNewPoints();
    result = EndAnalysisRun(result);
    runSeconds = GetSeconds() - started;
    return result;
}

int AnalysisRun::BeginAnalysisRun() {
    runInProgress = true;
    stopRequest = false;
    RunControl.error_shown = 0;
    // Curve expressions compile for this analysis (node values of AC are complex).
    AnalysisKind = kind;
    Run.analysis_kind = kind;
    abortKey = false;
    firstTemperature_ = true;
    runCounter = 0;
    sampler_.reset();
    plot.ClearPlotData();
    SaveModelValues();
    monteCarlo.flags = setup.monteCarloFlags;
    std::snprintf(monteCarlo.runs, sizeof monteCarlo.runs, "%s",
                  setup.monteCarloRuns.empty() ? "10" : setup.monteCarloRuns.c_str());
    monteCarlo.reportWhen = setup.monteCarloPerformance;
    if (int code = BuildStepCases()) {
        stopRequest = true;
        return code;
    }
    if (!steppingOn) {
        caseTotal = ValidateMonteCarloRuns(monteCarlo);
        setup.monteCarloRuns = monteCarlo.runs;
        // A Report When text that does not compile stops the run before it starts.
        if (caseTotal > 1 && monteCarlo.On() && !monteCarlo.reportWhen.empty()) {
            CompiledExpression e;
            InitCompiledExpression(&e);
            const int code = CompileReportWhen(&e);
            FreeExpression(&e);
            if (code) {
                stopRequest = true;
                if (reportWhenRefused) reportWhenRefused();
                return kMsgRunStopped;
            }
        }
    }
    OpenNumericOutput();
    return 0;
}

int AnalysisRun::CompileReportWhen(CompiledExpression* e) {
    std::string text = monteCarlo.reportWhen;
    SimplifySigns(text);
    ExpressionCompiler compiler;
    // Performance functions (0x20) measure the case just run.
    InitExpressionCompiler(&compiler, text, e, (1 << kind) | 0x10 | 0x20, kKindFlagsCurve);
    compiler.context = plot.context;
    return CompileExpression(&compiler);
}

void AnalysisRun::CheckReportWhen() {
    if (!monteCarloActive || kind == kDcKind || monteCarlo.reportWhen.empty() || !numericOutput.IsOpen()) return;
    // Compiled afresh: a run whose toleranced symbols changed compiled a new circuit.
    CompiledExpression e;
    InitCompiledExpression(&e);
    ComplexValue value{};
    bool holds = false;
    if (CompileReportWhen(&e) == 0) {
        if (plot.refreshValues) plot.refreshValues();
        e.ResetState(1);  // measured once per case: running functions start from nothing
        holds = EvaluateExpression(&e, &value) == 0 && value.re != 0;
    }
    FreeExpression(&e);
    if (!holds || !monteCarloFailureReport) return;
    numericOutput.WriteCaseText(monteCarloFailureReport(monteCarlo.reportWhen, sampledModels_));
}

void AnalysisRun::EndMonteCarloRun() {
    if (runCounter > 0 && monteCarloActive && abortKey) --runCounter;
    RestoreModelValues();
    SaveNominalRLCValues();
}

void AnalysisRun::OpenNumericOutput() {
    numericOutputFailed_ = false;
    if (numericOutputPath.empty()) return;
    if (int code = numericOutput.Open(numericOutputPath)) {
        // The run goes on without its report; the failure is told once.
        numericOutputFailed_ = true;
        SetPendingMessageText(numericOutputPath.c_str());
        ReportMessage("E", code);
    }
}

int AnalysisRun::LoadImports() {
    ImportCase at;
    at.temperature = currentTemperature;
    at.analysis_kind = kind;
    if (kind == kDcKind) {
        at.dc_variable1 = setup.limits[3];
        at.dc_variable2 = setup.limits[1];
        at.has_variable2 = setup.sweep[1] != 0 && !setup.limits[1].empty();
        at.dc_value2 = secondSweepValue ? *secondSweepValue : 0.0;
    }
    at.run_number = caseCounter;
    at.own_numeric_output = numericOutputPath;
    ReadUserSourceWaveform = ReadUserSourceImport;
    SetUserSourceImportMainX(UserSourceMainXName(kind, setup.limits[3]));
    if (kind == 0) {
        // Bare old waveform files are spread over the transient's time range.
        double tmax = 0.0, tmin = 0.0;
        int count = 0;
        if (ParseLimitNumbers(LimitText(0).c_str(), &tmax, &tmin, nullptr, &count) == 0)
            SetUserSourceTimeRange(tmin, tmax);
    }
    if (int code = plot.LoadImports(at)) {
        stopRequest = true;
        return code;
    }
    return 0;
}

int AnalysisRun::PrepareDspWindow() {
    DspWindow& w = plot.dspWindow;
    w = DspWindow{};
    if (!plot.HasDspCurves() || kind == kDcKind) return 0;
    // Without DSP parameters the window is the stop time, or the frequency span; a list
    // of frequencies spans its lowest to its highest.
    double high = 0, low = 0;
    int count = 0;
    if (kind == kAcKind && (setup.options & kStepMask) == kStepList) {
        int error = 0;
        const std::vector<double> list = ParseNumberArray(LimitText(0).c_str(), &error);
        if (!error && !list.empty())
            w.span = *std::max_element(list.begin(), list.end()) - *std::min_element(list.begin(), list.end());
    } else if (ParseLimitNumbers(LimitText(0).c_str(), &high, &low, nullptr, &count) == 0) {
        w.span = kind == kAcKind ? high - (count > 1 ? low : 0.0) : high;
    }
    if (!dsp.status[kind]) return 0;
    w.on = true;
    w.points = CheckDspPointCount(dsp.points[kind].c_str());
    if (!w.points) {
        if (dspPointsRefused) dspPointsRefused();
        return kMsgRunStopped;
    }
    int code = 0;
    w.upper = EvalNumberOrExpression(dsp.max[kind].c_str(), &code);
    if (!code && kind == 0 && !dsp.min[kind].empty()) w.lower = EvalNumberOrExpression(dsp.min[kind].c_str(), &code);
    if (code) {
        ReportMessage("EM", code, "Dialog", "DSP Parameter");
        return kMsgRunStopped;
    }
    return 0;
}

bool AnalysisRun::WritesOperatingPoint() const {
    return numericOutput.IsOpen() && (kind == kAcKind || (kind != kDcKind && (setup.options & kOptionOperatingPoint)));
}

void AnalysisRun::KeepDeviceValues(bool keep) {
    // The device tables print the currents and powers that the loads keep only when asked:
    // while a case solves its operating point, not during the rest of it. The marks of
    // the curves stay.
    if (keep) SetDeviceListFlags(kOperatingPointValuesMark);
    else MaskDeviceListFlags(~kOperatingPointValuesMark);
}

void AnalysisRun::WriteCaseTables(const RunCase& c) {
    if (!numericOutput.IsOpen()) return;
    numericOutput.WriteCaseText(DigitalWarningText);
    DigitalWarningText.clear();
    int code = 0;
    const int points = LimitCount(LimitText(kPointCountField[kind]).c_str(), &code);
    // A transient's rows start at its start time (see WriteNumericTables).
    double tmax = 0.0, start = std::numeric_limits<double>::quiet_NaN();
    if (kind == 0 && ParseLimitNumbers(LimitText(0).c_str(), &tmax, &start, nullptr, nullptr) != 0)
        start = std::numeric_limits<double>::quiet_NaN();
    // A DC sweep with a second variable ends one inner sweep per run of the case.
    for (int r = c.runIndex; r < plot.runs.runCount; ++r) {
        if (kind == kDcKind) numericOutput.WriteNumericOutput(false, r);
        numericOutput.WriteNumericTables(points, r, start);
    }
}

int AnalysisRun::BuildStepCases() {
    steps = StepSetFromSetup(setup);
    steppingOn = false;
    caseTotal = 1;
    for (int i = 0; i < kStepVariables; ++i) {
        StepVariable& v = steps.variables[i];
        if (!(v.settings & kStepBitOn) || v.name.empty()) continue;
        int code = resolveStepVariable ? resolveStepVariable(v) : kMsgRunStopped;
        if (!code) code = PrepareStepValues(v);
        if (code) {
            ReportMessage("E", code, StepMessageName(v, code).c_str());
            if (steppingError) steppingError(i);
            return kMsgRunStopped;
        }
        if (v.IsSymbolic()) v.recompileAlways = true;
        v.active = true;
    }
    int failed = -1;
    if (int code = CountStepCases(steps, &caseTotal, &failed)) {
        ReportMessage("E", code, failed >= 0 ? FormatStepVariableName(steps.variables[failed], true).c_str() : "");
        if (steppingError) steppingError(std::max(failed, 0));
        return kMsgRunStopped;
    }
    for (const StepVariable& v : steps.variables) steppingOn = steppingOn || v.active;
    caseTotal = std::max(caseTotal, 1);
    return 0;
}

int AnalysisRun::ReadTemperatureList() {
    const int field = TemperatureLimitField(kind);
    const std::string text = field >= 0 ? LimitText(field) : std::string();
    temperatureIsList = setup.temperatureList != 0;
    temperatureList.clear();
    if (temperatureIsList) {
        int error = 0;
        temperatureList = ParseNumberArray(text.c_str(), &error);
        if (error || temperatureList.empty()) {
            ReportRunError(kLimitFieldKind, field, -1, text.c_str(), error ? error : kMsgRunIllegalTemperature);
            return kMsgRunStopped;
        }
    } else {
        double high = 27, low = 0, step = 0;
        int count = 0;
        if (!text.empty()) {
            if (int code = ParseLimitNumbers(text.c_str(), &high, &low, &step, &count)) {
                ReportRunError(kLimitFieldKind, field, -1, text.c_str(), code);
                return kMsgRunStopped;
            }
        } else {
            count = 1;
        }
        if (count < 2) low = high;
        if (high < low) high = low;
        if (!(step > 0)) step = high - low;
        temperatureHigh = high, temperatureLow = low, temperatureStep = step;
    }
    if (kind == 0) {
        auto bad = [](double t) { return !(t >= -kTemperatureLimit && t <= kTemperatureLimit); };
        bool illegal = bad(temperatureHigh) || bad(temperatureLow);
        if (temperatureIsList)
            for (double t : temperatureList) illegal = illegal || bad(t);
        if (illegal) {
            ReportRunError(kLimitFieldKind, field, -1, text.c_str(), kMsgRunIllegalTemperature);
            return kMsgRunStopped;
        }
    }
    return 0;
}

bool AnalysisRun::HasMoreTemperatures() const {
    if (temperatureIsList) return temperatureIndex < temperatureList.size();
    return std::fabs(currentTemperature - temperatureHigh) >= 0.001;
}

void AnalysisRun::NextTemperature() {
    if (temperatureIsList) {
        currentTemperature = temperatureList[std::min(temperatureIndex, temperatureList.size() - 1)];
        ++temperatureIndex;
    } else {
        currentTemperature = std::min(currentTemperature + temperatureStep, temperatureHigh);
    }
}

int AnalysisRun::PrepareRunWindows() {
    if (temperatureIsList) {
        temperatureIndex = 0;
        moreThanOneTemperature = temperatureList.size() > 1;
    } else {
        currentTemperature = temperatureLow - temperatureStep;
        moreThanOneTemperature = std::fabs(currentTemperature - temperatureHigh) >= 0.001;
    }
    plot.evaluationCounter = -1;
    plot.ResetPointStore();
    RestoreModelValues();
    ResetMathError();
    return 0;
}

void AnalysisRun::SaveModelValues() {
    // The working model values as compiled: every case starts from them. Each part holds
    // a model record of its own, mostly equal to its neighbours': equal value arrays are
    // kept once (compared by their bits, so that values not given compare equal too).
    savedModelValues_.clear();
    savedModelOf_.clear();
    std::unordered_multimap<size_t, int> byBits;
    std::vector<double> values;
    for (int t = 0; t < ModelTypeCount; ++t)
        for (ModelParams* m : CircuitModels[t]) {
            values.resize(m->values.Size());
            for (int k = 0; k < m->values.Size(); ++k) values[k] = m->values[k].real;
            const std::string_view bits(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double));
            const size_t hash = std::hash<std::string_view>{}(bits);
            int index = -1;
            for (auto [at, end] = byBits.equal_range(hash); at != end && index < 0; ++at) {
                const std::vector<double>& kept = savedModelValues_[at->second];
                if (kept.size() == values.size() && std::memcmp(kept.data(), values.data(), bits.size()) == 0)
                    index = at->second;
            }
            if (index < 0) {
                index = static_cast<int>(savedModelValues_.size());
                savedModelValues_.push_back(values);
                byBits.emplace(hash, index);
            }
            savedModelOf_.push_back(index);
        }
}

void AnalysisRun::RestoreModelValues() {
    size_t i = 0;
    for (int t = 0; t < ModelTypeCount; ++t) {
        for (ModelParams* m : CircuitModels[t]) {
            if (i >= savedModelOf_.size()) return;
            const std::vector<double>& v = savedModelValues_[savedModelOf_[i++]];
            for (int k = 0; k < m->values.Size() && k < static_cast<int>(v.size()); ++k) m->values[k].real = v[k];
        }
    }
}

int AnalysisRun::ApplyMonteCarloTolerances() {
    if (!sampler_) return 0;
    sampler_->DrawSharedNumbers();
    if (!monteCarloActive) return 0;
    // The symbols first: their compile makes the model records sampled below.
    if (sampleSymbols)
        if (int code = sampleSymbols(*sampler_)) return code;
    sampledModels_ = SnapshotTolerancedModels();
    for (int t = 0; t < ModelTypeCount; ++t) sampler_->SampleModelRecords(CircuitModels[t]);
    TakeSampledValues(sampledModels_);
    return 0;
}

int AnalysisRun::RecompileForCase() {
    if (!recompile) return kMsgRunStopped;
    if (int code = recompile(steps)) return code;
    if (int code = CompileBreakpoints()) return code;
    // The new circuit's records: stepped targets and the saved model values follow them.
    for (StepVariable& v : steps.variables) {
        if (!v.active || v.IsSymbolic()) continue;
        if (int code = resolveStepVariable ? resolveStepVariable(v) : kMsgRunStopped) return code;
        AdvanceStepVariable(v, kStepReapply, false);
    }
    SaveModelValues();
    return 0;
}

int AnalysisRun::BeginRunCase() {
    ++caseCounter;
    RestoreModelValues();
    bool compile = false;
    if (steppingOn) {
        if (int code = StepApplyCase(steps, &compile)) return code;
        for (StepVariable& v : steps.variables)
            if (v.active && v.recompileNow) {
                v.recompileNow = false;
                compile = true;
            }
    }
    // RND takes its value when the circuit is compiled; a compile also rebuilds the
    // function sources' derivatives from the same draw, which a redraw in place would not.
    if (caseCounter > 1 && circuitDrawsRandom && circuitDrawsRandom()) compile = true;
    if (compile)
        if (int code = RecompileForCase()) return code;
    // A curve that reads RND takes a value of its own in every case too.
    if (runCounter > 0) RedrawAllRandomTokens(runExpressions_, randomLists_);
    if (int code = ApplyMonteCarloTolerances()) return code;
    return 0;
}

void AnalysisRun::BeginStoreRun() {
    RunStartValues values;
    values.caseNumber = caseCounter;
    values.temperature = currentTemperature;
    double stepValues[kStepVariables] = {};
    std::int32_t listIndices[kStepVariables] = {};
    for (int i = 0; i < kStepVariables; ++i) {
        stepValues[i] = steps.variables[i].applied;
        listIndices[i] = steps.variables[i].appliedListPosition;
    }
    values.stepValues = stepValues;
    values.stepListIndices = listIndices;
    values.secondSweepValue = secondSweepValue ? *secondSweepValue : 0.0;
    plot.BeginRun(values);
    ++runCounter;
}

int AnalysisRun::RunCases() {
    int result = 0;
    int retries = 0;
    while (caseCounter < caseTotal) {
        if ((result = BeginRunCase())) break;
        Run.temp = currentTemperature;
        BeginStoreRun();
        if ((result = LoadImports())) break;
        if (KeepsOperatingPointValues()) KeepDeviceValues(true);
        RunCase c;
        c.caseNumber = caseCounter;
        c.runIndex = plot.runs.runCount - 1;
        c.temperature = currentTemperature;
        c.firstCaseOfRun = runCounter == 1;
        current_ = c;
        numericOutput.monteCarloOn = monteCarloActive;
        if (beginCase) beginCase(c);
        CaseSink sink(*this);
        result = solveCase ? solveCase(c, sink) : kMsgRunStopped;
        // An AC operating point that does not converge under Monte Carlo: the case is made
        // again with new tolerances and does not count. A circuit that fails whatever the
        // tolerances ends the run after as many retries as there are cases.
        if (result == kMsgIterationLimit && kind == kAcKind && monteCarloActive) {
            if (retries < caseTotal && !IsRunAborted()) {
                ++retries;
                --caseCounter;
                --runCounter;
                DropEmptyRun(plot.storeCurves, plot.runs);
                if (endCase) endCase(c);
                result = 0;
                continue;
            }
            ReportMessage("E", kMsgOperatingPointFailed);
            result = kMsgRunStopped;
        }
        // DIFD differences shorter than their tolerance go before the run is drawn.
        if (!result) ReportDifferenceViolations(runExpressions_);
        plot.PlotNewPoints();
        // A case stopped by a reported failure has no results to tabulate.
        if (!stopRequest) {
            WriteCaseTables(c);
            if (!result) CheckReportWhen();
        }
        if (endCase) endCase(c);
        if (result || IsRunAborted()) break;
    }
    // Esc seen by the drivers' own polling.
    if (result == kMsgRunStoppedByUser) abortKey = true;
    return result;
}

int AnalysisRun::CompileBreakpoints() {
    if (!breakpointTexts || !breakpointEnabled) return 0;
    return breakpoints.Compile(*breakpointTexts, *breakpointEnabled, plot.context, kind);
}

bool AnalysisRun::EvaluateBreakpoints() {
    // A case that compiled the circuit anew (a Monte Carlo sample, a swept symbol) left
    // the breakpoints reading the old one.
    if (breakpoints.Context() != plot.context && CompileBreakpoints() != 0) return false;
    if (breakpoints.Empty()) return false;
    if (plot.refreshValues) plot.refreshValues();
    return breakpoints.Evaluate();
}

int AnalysisRun::EndAnalysisRun(int result) {
    breakpoints.Free();
    if (!result) result = CheckEngineMathError();
    if (result == kMsgRunOutOfMemory || stopRequest) plot.ClearPlotData();
    if (result == kMsgRunStoppedByUser || (abortKey && !result)) {
        // The user's stop is silent and keeps what was computed.
        result = kMsgRunStoppedByUser;
    } else if (result && result != kMsgRunStopped) {
        ReportMessage("E", result);
        result = kMsgRunStopped;
    }
    if (stopRequest) result = kMsgRunStopped;
    if (numericOutput.IsOpen()) {
        if (KeepsOperatingPointValues()) KeepDeviceValues(false);
        numericOutput.WriteTemperatureWarnings();
        // A run that failed to converge names the devices and nodes that failed.
        if (result && result != kMsgRunStoppedByUser)
            for (const std::string& line : NonConvergenceReport(true)) numericOutput.WriteCaseText(line);
        // A run refused or failed before it wrote a line leaves the report of the run
        // before it as it was.
        if (result && result != kMsgRunStoppedByUser && !numericOutput.HasWritten()) numericOutput.Discard();
        else if (int code = numericOutput.Close(); code && !numericOutputFailed_) {
            numericOutputFailed_ = true;
            SetPendingMessageText(numericOutputPath.c_str());
            ReportMessage("E", code);
        }
    }
    runInProgress = false;
    plot.resultsAvailable = true;
    if (kind == 0) ReportDigitalWarningCount(timedNotice);
    return result;
}

}  // namespace ob7
