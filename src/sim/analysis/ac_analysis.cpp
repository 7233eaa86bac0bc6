#include "sim/analysis/ac_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "foundation/filter_marks.h"
#include "foundation/memory.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "sim/analysis/ac_solution_reads.h"
#include "sim/analysis/animate.h"
#include "sim/analysis/point_sink.h"
#include "sim/analysis/simulation_data_file.h"
#include "sim/analysis/transient.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/temperature_update.h"
#include "sim/digital/digital_time_loop.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/device_lists.h"
#include "sim/engine/large_blocks.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/newton.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"
#include "sim/engine/sparse_matrix.h"

namespace ob7 {

AcFrequencyState AcFrequencies;
AcRunState AcRun;
int WarnAboutManyFrequencies = 1;

void ResetAcAnalysisState() {
    AcRun = {};
    AcOperatingPointSolved = 0;
}

namespace {

// The entries of AcSolution the run's outputs read (NoteAcSolutionRead), sorted and by
// equation, while `tracked`: the run may solve a point for them alone.
// `noted`: the matrix was last told of `equations` (else of none); `grown`: an entry was
// read since.
struct AcSolutionReads {
    bool tracked = false;
    bool noted = false;
    bool grown = false;
    std::vector<int> equations;
};
AcSolutionReads Reads;

// Solves the present point again for every entry, where its solution left some out; the
// matrix's solutions write every entry from now on.
void CompleteAcSolution() {
    if (!AcMatrix) return;
    NoteSolutionEntriesRead(AcMatrix, std::vector<int>());
    Reads.noted = false;
    if (SolutionEntryWritten(AcMatrix, -1)) return;
    SolveMatrixExcited(AcMatrix, AcRightHandSide.data(), AcSolution.data(), AcExcitationLow, AcExcitationHigh);
    AcSolution[0] = AcSolution[1] = 0;
}

int ReportLimitError(int message) {
    ReportMessage("E", message);
    return kMsgReported;
}

// Both engine matrices go, the run state is forgotten.
void AbandonAcRun() {
    AcRun.operating_point_valid = 0;
    ReleaseEngineMatrices();
    AcMatrix = nullptr;
    AcTrail = nullptr;
    ReleaseAcLoadParts();
    FreeNoiseTables();
}

// The largest relative change of a node voltage since the last accepted point. Nodes
// below a millionth of the largest voltage take no part: their digits are the rounding
// of the others'.
double ResponseChange(const std::vector<double>& last) {
    const size_t count = std::min(last.size(), AcSolution.size()) / 2;
    const size_t nodes = std::min(count, static_cast<size_t>(NodeCount) + 1);
    auto at = [](const std::vector<double>& v, size_t k) { return std::complex<double>(v[2 * k], v[2 * k + 1]); };
    double largest = 0;
    for (size_t k = 1; k < nodes; ++k)
        largest = std::max({largest, std::abs(at(AcSolution, k)), std::abs(at(last, k))});
    double change = 0;
    for (size_t k = 1; k < nodes; ++k) {
        const double scale = std::max(std::abs(at(AcSolution, k)), std::abs(at(last, k)));
        if (scale > 1e-6 * largest) change = std::max(change, std::abs(at(AcSolution, k) - at(last, k)) / scale);
    }
    return change;
}

// The step control of "Auto", then the hand-over. The step doubles while the response
// moves by less than 0.4 of the maximum change from point to point, and a point that
// moved by more than the maximum change is computed again at half the step.
int AcceptAcPoint(AcFrequencyState& s, PointSink& sink, SimulationDataFile* file) {
    s.rejected = 0;
    if (s.method == AcStepMethod::Auto && s.first_point) {
        const double change = ResponseChange(s.last_solution);
        if (change < s.doubling_threshold || s.accepted_counter < 0) {
            s.auto_step *= 2;
            s.halvings = 0;
        } else if (change > s.max_change) {
            if (++s.halvings > 20) {
                s.halvings = 0;
            } else if (s.auto_step / (s.f + 1e-6) > 1e-10) {
                s.f = s.previous;
                s.auto_step *= 0.5;
                s.rejected = 1;
                return PollRunKeys(nullptr, 6) == 27 ? kMsgStopped : 0;
            }
        } else {
            s.halvings = 0;
        }
    }
    ++s.accepted_counter;
    if (int error = sink.AcceptPoint(s.f)) return error;
    if (file)
        if (int error = WriteDataFilePoint(*file, s.f, AcSolution.data())) return error;
    AnimateWait();
    if (s.method == AcStepMethod::Auto) s.last_solution = AcSolution;
    s.previous2 = s.previous;
    s.previous = s.f;
    Run.prev_frequency2 = s.previous2;
    Run.prev_frequency = s.previous;
    s.first_point = 1;
    return PollRunKeys(nullptr, 6) == 27 ? kMsgStopped : 0;
}

// The operating point, through the operating-point phase of the time loop.
int SolveAcOperatingPoint(const AcSettings& settings) {
    AbandonAcRun();
    AcOperatingPointSolved = 0;
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeOperatingPoint;
    OperatingPointPhase = 1;
    MatrixSetUp = 0;
    Run.time = 0;
    Transient.keep_state = false;
    Transient.read_state = settings.read_state;
    Transient.load_operating_point = settings.load_operating_point;
    if (int error = InitSimulationState(true, OperatingPointSlot)) return error;
    MatrixSetUp = 1;
    if (int error = PrepareTransientState()) return error;
    if (int error = BeginDigitalOperatingPoint()) return error;
    // AC names its own failure (or makes a Monte Carlo case again).
    const int result = SolveCircuitOperatingPoint(settings.gmin_stepping, false);
    OperatingPointPhase = 0;
    AcOperatingPointSolved = result == 0;
    return result;
}

// The AC matrix: created, its elements recorded by the loads of its two parts at
// omega = 1000 and preordered with both parts' values; the frequency-independent part
// then stays in it for every frequency to start from.
int BuildAcMatrix() {
    EquationCount = NumberBranchEquations();
    AllocateAcVectors();
    if (EquationCount <= 0) return 0;
    if (int error = CreateCircuitMatrix(&TransientSlot.matrix, Options.pivrel, Options.pivtol, EquationCount)) return error;
    AcMatrix = TransientSlot.matrix;
    AcTrail = &TransientSlot.trail;
    AcOmega = 1000.0;
    AcFirstLoad = 0;
    return PrepareAcLoadParts(true);
}

// Load and solve at the present frequency, iterated while expressions of AC quantities
// take part.
int SolveAcPoint() {
    // A circuit without equations (every node ground) has nothing to solve.
    if (EquationCount <= 0) return 0;
    const int count = 2 * EquationCount;
    for (int iteration = 1; iteration <= Options.itl4; ++iteration) {
        {
            AccountedScope timed(&RunAccountingRecord::load_seconds);
            if (int error = AcLoad()) return error;
        }
        {
            AccountedScope timed(&RunAccountingRecord::factor_seconds);
            if (int error = FactorComplexLU(AcMatrix)) return error;
        }
        {
            AccountedScope timed(&RunAccountingRecord::solve_seconds);
            // A load that reads the solution needs all of it, at this point and the later
            // ones; device currents need all of it at the points that compute them.
            if (AcIterationNeeded) Reads.tracked = false;
            const bool partial = Reads.tracked && !DeviceMarkUnion;
            if (partial ? !Reads.noted || Reads.grown : Reads.noted)
                NoteSolutionEntriesRead(AcMatrix, partial ? Reads.equations : std::vector<int>());
            Reads.noted = partial;
            Reads.grown = false;
            SolveMatrixExcited(AcMatrix, AcRightHandSide.data(), AcSolution.data(), AcExcitationLow, AcExcitationHigh);
            if (RunAccounting.enabled && !SolutionEntryWritten(AcMatrix, -1)) ++RunAccounting.partial_ac_solutions;
        }
        AcSolution[0] = AcSolution[1] = 0;
        ForgetOutputNoise();
        // The operating point's report reads DC values: only the outputs' marks ask for
        // the devices' AC currents.
        if (DeviceMarkUnion & ~kOperatingPointValuesMark)
            if (int error = ComputeAcBranchCurrents()) return error;
        if (!AcIterationNeeded) return 0;
        if (AcPreviousIterate.size() != AcSolution.size()) AcPreviousIterate.assign(AcSolution.size(), 0.0);
        NonConvergedCount = 0;
        bool converged = true;
        for (int n = 1; n <= count && converged; ++n) {
            if (IsNotConverged(AcSolution[n + 1], AcPreviousIterate[n + 1])) {
                RecordNonConvergentNode((n + 1) / 2, AcPreviousIterate[n + 1]);
                converged = false;
            }
        }
        if (converged) return 0;
        AcPreviousIterate = AcSolution;
    }
    return NonConvergedCount ? kMsgIterationLimit : 0;
}

}  // namespace

std::vector<uint8_t> AcSolutionEntriesRead;

void NoteNewAcSolutionRead(int equation) {
    if (!Reads.tracked) return;
    const size_t e = static_cast<size_t>(equation);
    if (e >= AcSolutionEntriesRead.size()) AcSolutionEntriesRead.resize(e + 1, 0);
    AcSolutionEntriesRead[e] = 1;
    Reads.equations.insert(std::lower_bound(Reads.equations.begin(), Reads.equations.end(), equation), equation);
    Reads.grown = true;
    if (AcMatrix && !SolutionEntryWritten(AcMatrix, equation)) CompleteAcSolution();
}

int CheckNoiseCurves(const std::vector<std::pair<uint32_t, uint32_t>>& curve_masks, int* reports) {
    constexpr uint32_t kNoise = 0x8000;
    int noise = 0;
    bool noise_seen = false, other_seen = false;
    *reports = 0;
    for (const auto& curve : curve_masks) {
        for (uint32_t mask : {curve.first, curve.second}) {
            mask &= 0xB7F7FFFFu;
            mask &= ~0x2000000u;
            if (mask == kNoise) {
                noise_seen = true;
                noise = 1;
            } else {
                if (mask & kNoise) {
                    noise_seen = true;
                    noise = 1;
                    mask &= ~kNoise;
                }
                // Time, S, frequency variables and imported curves go with noise.
                if (mask != 0x800 && mask != 0x1000 && mask != 0x2000 && mask != 0x1000000) other_seen = true;
            }
            if (noise_seen && other_seen) {
                ReportMessage("E", kMsgNoiseWithOthers);
                ++*reports;
                break;  // at most once a curve
            }
        }
    }
    return noise;
}

int ReadAcFrequencyLimits(const AcSettings& settings, AcFrequencyState& s) {
    s.point_index = 0;
    s.method = settings.method;
    int error = 0;
    std::vector<double> numbers = ParseNumberArray(settings.frequency_range.c_str(), &error);
    if (error) return error;
    if (s.method == AcStepMethod::List) {
        s.list = numbers;
        std::sort(s.list.begin(), s.list.end());
        if (s.list.empty()) return ReportLimitError(kMsgMissingParameter);
        s.high = s.list.back();
        s.low = s.list.front();
        s.points = static_cast<int>(s.list.size());
        return 0;
    }
    if (numbers.empty()) return ReportLimitError(kMsgMissingParameter);
    s.high = numbers[0];
    s.low = numbers.size() > 1 ? numbers[1] : 0;
    if (s.method == AcStepMethod::Log && numbers.size() > 1 && (s.low == 0 || s.high == 0))
        return ReportLimitError(kMsgLogLimitsZero);
    if (numbers.size() > 1) {
        s.points = std::max(settings.points, 5);
    } else {
        s.points = 1;
        s.low = s.high;
        s.method = AcStepMethod::Auto;
    }
    if (s.low < 0 || s.high >= 1e30) return ReportLimitError(kMsgFrequencyLimits);
    return 0;
}

int PrepareAcFrequencySteps(const AcSettings& settings, AcFrequencyState& s) {
    s.tolerance = s.high * 1e-10;
    if (s.method != AcStepMethod::List && s.high < s.low) return ReportLimitError(kMsgFrequencyLimits);
    s.range = s.high - s.low;
    s.max_change = settings.max_change_percent * 0.01;
    if (!(s.max_change > 0)) s.max_change = 1.0;
    s.doubling_threshold = 0.4 * s.max_change;
    switch (s.method) {
    case AcStepMethod::Auto:
        s.first_auto_step = s.max_change * (s.range != 0 ? s.range : s.high);
        if (s.low > 0) s.first_auto_step = std::min(s.first_auto_step, 0.1 * s.low);
        break;
    case AcStepMethod::Linear:
        s.linear_step = s.points > 1 ? (s.high - s.low) / (s.points - 1) : 0;
        break;
    case AcStepMethod::Log:
        s.log_ratio = s.low != 0 && s.points > 1 ? std::pow(s.high / s.low, 1.0 / (s.points - 1)) : 1.0;
        break;
    case AcStepMethod::List:
        break;
    }
    return 0;
}

void StartAcFrequencies(AcFrequencyState& s) {
    s.auto_step = s.first_auto_step;
    s.accepted_counter = -2;
    s.halvings = 0;
    s.previous = 0;
    s.first_point = 0;
    s.previous2 = s.previous;
    switch (s.method) {
    case AcStepMethod::Auto: s.previous = s.low - s.auto_step; break;
    case AcStepMethod::Linear: s.previous = s.low - s.linear_step; break;
    case AcStepMethod::Log: s.previous = s.log_ratio > 0 ? s.low / s.log_ratio : 0; break;
    case AcStepMethod::List: s.previous = s.list.empty() ? 0 : s.list.front(); break;
    }
}

void NextAcFrequency(AcFrequencyState& s) {
    switch (s.method) {
    case AcStepMethod::Auto: s.f = s.previous + s.auto_step; break;
    case AcStepMethod::Linear: s.f = s.previous + s.linear_step; break;
    case AcStepMethod::Log: {
        // Within 1 % of a frequency the filter designer marked, the sweep steps finely.
        double ratio = s.log_ratio;
        for (double m : FilterMarkedFrequencies)
            if (m > 0 && s.low != 0 && s.previous / m > 0.99 && s.previous / m < 1.01)
                ratio = std::min(ratio, std::pow(s.high / s.low, 0.0002));
        s.f = s.previous * ratio;
        break;
    }
    case AcStepMethod::List: s.f = s.list[s.point_index]; break;
    }
    if (s.method != AcStepMethod::List) s.f = std::min(s.f, s.high);
    SetAcFrequency(s.f);
}

bool HasMoreAcPoints(const AcFrequencyState& s) {
    if (s.method == AcStepMethod::List) return s.point_index < static_cast<int>(s.list.size());
    return std::fabs(s.f - s.high) > s.tolerance;
}

int RunAcAnalysis(const AcSettings& settings, PointSink& sink) {
    AcFrequencyState& s = AcFrequencies;
    s = {};
    RunControl.pending_key = 0;
    RunControl.abort = 0;
    ResetDigitalSnapshot();
    Noise = {};
    Noise.flag = settings.noise ? 1 : 0;
    AnalysisKind = 1;
    Run.analysis_kind = 1;
    Run.temp = settings.temperature;
    Run.time = 0;
    int result = ReadAcFrequencyLimits(settings, s);
    if (!result) result = PrepareAcFrequencySteps(settings, s);
    // "Auto" adapts its step to the curve; the other methods take their count of points.
    if (!result && s.method != AcStepMethod::Auto && s.points >= kManyRunPoints)
        result = ConfirmLongRun(kMsgManyFrequencies, kMsgManyFrequenciesRefused, &WarnAboutManyFrequencies, s.points);
    if (result) return result;
    if (Noise.flag) {
        Noise.output_plus = settings.noise_output_plus;
        Noise.output_minus = settings.noise_output_minus == settings.noise_output_plus ? 0 : settings.noise_output_minus;
        Noise.input_plus = settings.noise_input_plus;
        Noise.input_minus = settings.noise_input_minus == settings.noise_input_plus ? 0 : settings.noise_input_minus;
        Noise.input_magnitude = settings.noise_input_magnitude;
    }
    Run.fmin = s.low;
    Run.fmax = s.high;
    if ((result = UpdateModelTemperatures(settings.temperature)) != 0) return result;
    if ((result = UpdateDeviceTemperatures(settings.temperature)) != 0) return result;

    // The convolution sources hold no operating point of an earlier run.
    ResetSampledSourceHistory(0);
    SetAcFrequency(1e-6);
    if (settings.data_file && settings.data_file->open && settings.data_file->option == RunOption::Retrieve) {
        EquationCount = NumberBranchEquations();
        AllocateAcVectors();
        return ReplaySimulationDataFile(*settings.data_file, sink);
    }
    const bool reuse = AcRun.operating_point_valid && !settings.circuit_changed && TransientSlot.matrix &&
                       std::fabs(settings.temperature - AcRun.last_temperature) <= 0.001 &&
                       AcRun.last_noise_flag == Noise.flag &&
                       (!Noise.flag || (AcRun.last_input_plus == Noise.input_plus &&
                                        AcRun.last_input_minus == Noise.input_minus));
    if (reuse) {
        AcMatrix = TransientSlot.matrix;
        AcTrail = &TransientSlot.trail;
        AcFirstLoad = 0;
        if ((result = PrepareAcLoadParts()) != 0 || (result = AllocNoiseTables()) != 0) {
            AbandonAcRun();
            return result;
        }
    } else {
        if ((result = SolveAcOperatingPoint(settings)) != 0) {
            if (result == kMsgIterationLimit && settings.retry_operating_point) return result;
            AbandonAcRun();
            if (result != kMsgIterationLimit) return result;
            ReportMessage("E", kMsgOperatingPointFailed);
            return kMsgReported;
        }
        // The frequencies are solved in a matrix of their own; the operating point's, with
        // its factors, would hold as much memory again (a later case builds it anew).
        DestroyMatrixAndTrail(OperatingPointSlot);
        ReleaseOperatingPointVectors();
        // The blocks its orderings kept are of a real matrix's sizes: beside the complex
        // matrix's first ordering, which asks for others, they would only add to its peak.
        ReleaseLargeBlocks();
        if ((result = BuildAcMatrix()) != 0 || (result = AllocNoiseTables()) != 0) {
            AbandonAcRun();
            return result;
        }
        // The operating point's heap blocks and the load parts' scratch are free now: given
        // back before the first ordering, whose arrays are mapped apart, rather than lying
        // idle beside them through the run.
        ReturnFreeHeap();
        AcRun.operating_point_valid = 1;
        AcRun.last_temperature = settings.temperature;
        AcRun.last_noise_flag = Noise.flag;
        AcRun.last_input_plus = Noise.input_plus;
        AcRun.last_input_minus = Noise.input_minus;
    }
    ShowRunningPrompt();
    StartAcFrequencies(s);
    // Where only the outputs read the solution, the points after the first are solved for
    // what they read.
    Reads = {};
    AcSolutionEntriesRead.clear();
    if (AcMatrix) NoteSolutionEntriesRead(AcMatrix, std::vector<int>());
    Reads.tracked = !Noise.flag && !settings.data_file && s.method != AcStepMethod::Auto;
    do {
        NextAcFrequency(s);
        if ((result = SolveAcPoint()) != 0) {
            if (result != kMsgIterationLimit) AbandonAcRun();
            break;
        }
        if ((result = AssembleNoiseSources(s.f)) != 0) break;
        if ((result = AcceptAcPoint(s, sink, settings.data_file)) != 0) break;
        ++s.point_index;
    } while (HasMoreAcPoints(s));
    // What reads the solution after the run finds all of it.
    CompleteAcSolution();
    Reads = {};
    AcSolutionEntriesRead.clear();
    if (settings.data_file && !result) result = WriteDataRecordIfSaving(*settings.data_file);
    if (result == kMsgIterationLimit) {
        ReportMessage("E", kMsgOperatingPointFailed);
        result = kMsgReported;
    }
    return result;
}

}  // namespace ob7
