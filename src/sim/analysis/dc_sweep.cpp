#include "sim/analysis/dc_sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/report_sink.h"
#include "sim/analysis/animate.h"
#include "sim/analysis/point_sink.h"
#include "sim/analysis/simulation_data_file.h"
#include "sim/analysis/transient.h"
#include "sim/devices/circuit_models.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/laplace_source.h"
#include "sim/devices/mosfet.h"
#include "sim/devices/temperature_update.h"
#include "sim/digital/digital_time_loop.h"
#include "sim/engine/integration.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/newton.h"
#include "sim/engine/operating_point.h"
#include "sim/engine/run_control.h"
#include "sim/engine/run_helpers.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

int WarnAboutManySweepPoints = 1;

namespace {

constexpr int kMaxReductions = 10;
constexpr int kAssistIterations = 500;  // ITL1 of a convergence-assisted operating point

int CheckLogRange(const SweepVariable& v) {
    if (v.from == 0 || v.to == 0) return kMsgLogZero;
    if ((v.from < 0) != (v.to < 0)) return kMsgLogSameSign;
    if (!(v.step > 0) || v.step == 1.0) return kMsgLogBadStep;
    return 0;
}

// The step points from "from" towards "to" and is no larger than the range.
void NormaliseLinearStep(SweepVariable& v) {
    const double range = v.to - v.from;
    double step = std::fabs(v.step);
    if (range != 0 && step > std::fabs(range)) step = std::fabs(range);
    v.step = range < 0 ? -step : step;
}

// Puts the present value of v into the circuit. A temperature or a model parameter
// starts from the case's model values (kept): the temperature passes convert model
// values in place, so that each point's update must begin from the unconverted ones,
// with the swept model parameters of both variables written again.
int ApplySweepValue(const SweepVariable& v, const SweepVariable& other, ModelValueSnapshot& kept, bool* rebuilt) {
    if (v.target) *v.target = v.value;
    if (v.apply) {
        if (int result = v.apply(v.value, rebuilt)) return result;
        if (*rebuilt) kept = SnapshotModelValues();
    } else if (!v.temperature && !v.write) {
        return 0;
    }
    RestoreModelValues(kept);
    for (const SweepVariable* s : {&other, &v})
        if (s->write) s->write(s->value);
    if (v.temperature) Run.temp = v.value;
    int result = UpdateModelTemperatures(Run.temp);
    if (!result) result = UpdateDeviceTemperatures(Run.temp);
    return result;
}

// A swept source stands at the swept value whatever its waveform: at time 0 a PWL
// table, or a pulse, sine or exponential with a negative delay or a phase, gives another.
void HoldSweptSources(const SweepVariable& v1, const SweepVariable& v2) {
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (&s->dc_value == v1.target || &s->dc_value == v2.target) s->value = s->dc_value;
    // A sine, pulse or user source's target is its present value, which the evaluation
    // has just put back on its waveform.
    for (const SweepVariable* v : {&v1, &v2})
        if (v->target) *v->target = v->value;
}

// The circuit was compiled again for a swept value: the engine state is built for its
// new devices, and the iteration starts from the last point's solution.
int RebuildEngineState() {
    const std::vector<double> solution = Solution, accepted = LastAcceptedSolution;
    MatrixSetUp = 0;
    if (int result = InitSimulationState(true, OperatingPointSlot)) return result;
    ReleaseZeroChargeStates();
    if (int result = PreparePwlSources()) return result;
    MatrixSetUp = 1;
    if (Solution.size() == solution.size()) {
        Solution = PreviousIterate = solution;
        LastAcceptedSolution = accepted;
    }
    InitMode = kInitJunction;
    return 0;
}

// A point that neither the last point's solution nor source stepping reaches is solved
// as an operating point of its own: from the start state, with the operating point's
// iteration limit and fall-backs. The sweep's history (the accepted solutions the next
// point extrapolates from, the steps) is the last point's again afterwards. The points
// of one sweep are alike: the fall-back that solved the last such point goes first
// (`order`, updated here), since each failed one costs thousands of iterations.
int SolvePointFromStart(bool gmin_stepping, bool convergence_assist, FallBackOrder& order) {
    const std::vector<double> last = LastAcceptedSolution, earlier = EarlierAcceptedSolution;
    double steps[kMaxGearOrder + 1];
    std::copy(StepHistory, StepHistory + kMaxGearOrder + 1, steps);
    int result = PrepareTransientState();
    if (!result) {
        InitMode = kInitJunction;
        IterationLimitReached = 0;
        // As an operating point: Newton takes no point before its third iteration (a
        // sweep's point, near the last, may converge on its first).
        AnalysisSubMode = kSubModeOperatingPoint;
        OperatingPointWay way = OperatingPointWay::kFailed;
        result = SolveOperatingPoint(nullptr, gmin_stepping, PrepareTransientState, order, &way);
        // Convergence assistance: once more with five hundred iterations a solve, as the
        // transient's operating point takes them. A chain of switching stages swept
        // through its threshold needs them where every stepping stalls.
        if (result == kMsgIterationLimit && convergence_assist && (result = PrepareTransientState()) == 0) {
            const int itl1 = Options.itl1;
            Options.itl1 = kAssistIterations;
            InitMode = kInitJunction;
            IterationLimitReached = 0;
            result = SolveOperatingPoint(nullptr, gmin_stepping, PrepareTransientState, order, &way);
            Options.itl1 = itl1;
        }
        if (way == OperatingPointWay::kGminStepping) order = FallBackOrder::kGminFirst;
        if (way == OperatingPointWay::kSourceStepping) order = FallBackOrder::kSourcesFirst;
        AnalysisSubMode = kSubModeDcSweep;
    }
    LastAcceptedSolution = last;
    EarlierAcceptedSolution = earlier;
    std::copy(steps, steps + kMaxGearOrder + 1, StepHistory);
    // Iterates that ran away until the matrix looked singular failed as those out of
    // iterations did: the point is left out like them.
    if (result == kMsgMatrixSingular) result = kMsgIterationLimit;
    return result;
}

// A step too small for the numbers to move the value from `previous` (a list may
// repeat a value): the sweep cannot go on, and says why. Variable `number` is 1 or 2.
bool StepStalls(const SweepVariable& v, double previous, int number) {
    if (v.method == SweepMethod::List || v.value != previous) return false;
    char value[32], step[32];
    std::snprintf(value, sizeof value, "%g", v.value);
    std::snprintf(step, sizeof step, "%g", v.current_step);
    ReportMessage("E", kMsgSweepStepTooSmall, number, value, step);
    return true;
}

}  // namespace

void PrepareSweepStep(SweepVariable& v, int index) {
    if (v.method == SweepMethod::List || v.method == SweepMethod::None) return;
    if (v.step == 0) {
        if (v.method == SweepMethod::Log) v.step = v.from != 0 ? std::pow(v.to / v.from, 0.1) : 0;
        else v.step = (v.to - v.from) * (index == 0 ? 0.02 : 0.1);
    }
    if (v.method == SweepMethod::Linear) NormaliseLinearStep(v);
    // A ratio that leads away from the end is turned round, so the sweep reaches it.
    if (v.method == SweepMethod::Log) v.step = NormaliseStep(true, v.from, v.to, v.step);
    v.current_step = v.step;
}

double CountSweepPoints(const SweepVariable& v) {
    switch (v.method) {
    case SweepMethod::Auto: return 1;
    case SweepMethod::Linear:
        return v.current_step == 0 ? 1 : std::ceil(std::fabs((v.to - v.from) / v.current_step)) + 1;
    case SweepMethod::Log:
        return v.current_step > 0 ? std::floor(std::log(v.to / v.from) / std::log(v.current_step)) + 2 : 1;
    case SweepMethod::List: return static_cast<double>(v.list.size());
    case SweepMethod::None: return 1;
    }
    return 1;
}

void StartSweepValue(SweepVariable& v) {
    v.position = 0;
    switch (v.method) {
    case SweepMethod::Auto:
        v.current_step = v.step * 0.01;
        v.value = v.from - v.current_step;
        break;
    case SweepMethod::Linear: v.value = v.from - v.current_step; break;
    case SweepMethod::Log: v.value = v.from / v.current_step; break;
    case SweepMethod::List:
        v.current_step = v.step;
        v.value = v.from;
        break;
    case SweepMethod::None: break;
    }
}

void AdvanceSweepValue(SweepVariable& v) {
    switch (v.method) {
    case SweepMethod::Auto:
    case SweepMethod::Linear: v.value += v.current_step; break;
    case SweepMethod::Log: v.value *= v.current_step; break;
    case SweepMethod::List:
        if (v.position < static_cast<int>(v.list.size())) v.value = v.list[v.position];
        break;
    case SweepMethod::None: break;
    }
}

void ClampSweepValue(SweepVariable& v) {
    if (v.method == SweepMethod::List || v.method == SweepMethod::None) return;
    if (v.to > v.from) v.value = std::min(v.value, v.to);
    else v.value = std::max(v.value, v.to);
}

bool IsSweepMore(const SweepVariable& v) {
    // The step's size: a downward sweep's negative step would never count as near, and
    // its rounding would add a point clamped onto the last.
    // A Log step is a ratio: there "near" is relative to the end value.
    const double tolerance = v.method == SweepMethod::Log ? std::fabs(v.to) * std::fabs(v.step - 1) * 0.0001
                                                           : std::fabs(v.step) * 0.0001;
    const bool near =
        std::max(std::fabs(v.value), std::fabs(v.to)) != 0 && std::fabs(v.value - v.to) <= tolerance;
    switch (v.method) {
    case SweepMethod::Auto:
    case SweepMethod::Linear:
        return v.to > v.from ? v.value < v.to && !near : v.value > v.to && !near;
    case SweepMethod::Log: {
        const double c = std::fabs(v.value / v.to);
        return std::fabs(v.to) > std::fabs(v.from) ? c < 1 && !near : c > 1 && !near;
    }
    case SweepMethod::List: return v.position < static_cast<int>(v.list.size());
    case SweepMethod::None: return false;
    }
    return true;
}

int RunDcSweep(DcSweepSettings& settings, PointSink& sink) {
    SweepVariable& v1 = settings.variable1;
    SweepVariable& v2 = settings.variable2;
    RunControl.pending_key = 0;
    RunControl.abort = 0;
    ResetDigitalSnapshot();
    AnalysisKind = 2;
    Run.analysis_kind = 2;
    Run.temp = settings.temperature;
    // Every sweep point starts from zero state variables.
    Transient.keep_state = Transient.read_state = Transient.load_operating_point = false;
    Run.time = 0;
    for (SweepVariable* v : {&v1, &v2}) {
        if (v->method == SweepMethod::List) {
            if (v->list.empty()) {
                ReportMessage("E", kMsgMissingParameter);
                return kMsgReported;
            }
            v->from = v->list.front();
            v->to = v->list.back();
        }
    }
    if (v2.method == SweepMethod::None) {
        v2.to = v2.from = 0;
        v2.target = nullptr;
        v2.current_step = 1.0;
    }
    PrepareSweepStep(v1, 0);
    PrepareSweepStep(v2, 1);
    for (SweepVariable* v : {&v1, &v2}) {
        if (v->method != SweepMethod::Log) continue;
        if (int error = CheckLogRange(*v)) {
            ReportMessage("E", error);
            return kMsgReported;
        }
    }
    // "Auto" adapts its step and counts as one point.
    const double points = CountSweepPoints(v1) * CountSweepPoints(v2);
    if (points >= kManyRunPoints)
        if (int answer =
                ConfirmLongRun(kMsgManySweepPoints, kMsgManySweepPointsRefused, &WarnAboutManySweepPoints, points))
            return answer;
    Run.dc_start = v1.from;
    Run.dc_end = v1.to;
    ModelValueSnapshot kept = SnapshotModelValues();
    int result = UpdateModelTemperatures(settings.temperature);
    if (!result) result = UpdateDeviceTemperatures(settings.temperature);
    if (result) return result;

    // The convolution sources hold no operating point of an earlier run.
    ResetSampledSourceHistory(0);
    // A PWL source stands at its value at time 0, as at any other operating point.
    if ((result = PreparePwlSources()) != 0) return result;
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeDcSweep;
    // The sweep solves operating points: no device holds back a change of its voltages'
    // sign for an iteration, which a sweep's single-iteration convergence would accept.
    OperatingPointPhase = 1;
    UseInitialConditions = 0;
    IntegrationOrder = 1;
    ClearIntegrationCoefficients();
    MatrixSetUp = 0;
    if ((result = InitSimulationState(true, OperatingPointSlot)) != 0) return result;
    // The sweep's solves take no charges: the states' zeros need not be kept present.
    ReleaseZeroChargeStates();
    MatrixSetUp = 1;
    ShowRunningPrompt();
    if (settings.data_file && settings.data_file->open && settings.data_file->option == RunOption::Retrieve)
        return ReplaySimulationDataFile(*settings.data_file, sink);

    const double max_change = settings.max_change_percent * 0.01;
    StartSweepValue(v2);
    bool aborted = false;
    int solved_points = 0, failed_points = 0;
    FallBackOrder from_start_order = FallBackOrder::kSourcesFirst;
    do {
        if (v2.method != SweepMethod::None) {
            const double previous_value = v2.value;
            AdvanceSweepValue(v2);
            ClampSweepValue(v2);
            if (v2.position > 0 && StepStalls(v2, previous_value, 2)) {
                result = kMsgReported;
                break;
            }
            bool rebuilt = false;
            if ((result = ApplySweepValue(v2, v1, kept, &rebuilt)) != 0) break;
            if (rebuilt && (result = RebuildEngineState()) != 0) break;
        }
        if ((v1.method == SweepMethod::Auto || v1.method == SweepMethod::Linear) && v1.from > v1.to)
            v1.current_step = -std::fabs(v1.current_step);
        StartSweepValue(v1);
        const double min_step = std::fabs(v1.current_step) * 1e-9;
        InitMode = kInitJunction;
        if ((result = PrepareTransientState()) != 0) break;
        if ((result = BeginDigitalOperatingPoint()) != 0) break;
        const double present = v1.current_step != 0 ? v1.current_step : 1.0;
        std::fill(StepHistory, StepHistory + kMaxGearOrder + 1, present);

        int accepted = 0, reductions = 0, saved = 0;
        double previous_y = 0;
        bool retry = false;
        do {
            const double previous_value = v1.value;
            AdvanceSweepValue(v1);
            ClampSweepValue(v1);
            // A step too small to change the value would give the same point for ever.
            if (!retry && v1.position > 0 && StepStalls(v1, previous_value, 1)) {
                result = kMsgReported;
                break;
            }
            Run.dc_input = v1.value;
            bool rebuilt = false;
            if ((result = ApplySweepValue(v1, v2, kept, &rebuilt)) != 0) break;
            if (rebuilt && (result = RebuildEngineState()) != 0) break;
            if ((result = EvaluateSources()) != 0) break;
            HoldSweptSources(v1, v2);
            if (InitMode != kInitJunction) InitMode = kInitPredict;
            if (StepHistory[1] == 0) StepHistory[1] = StepHistory[0];
            PredictorRatio = StepHistory[0] / StepHistory[1];
            NonConvergence.entries.clear();
            int point = NewtonSolve(nullptr, Options.itl2, Options.gmin);
            TotalIterations += IterationCount;
            // Iterates that ran away until a matrix that factored before looked singular,
            // or out of the double range (a long chain of gain stages from the junctions'
            // start values), go to the fall-backs as those out of iterations do.
            if (point == kMsgMatrixSingular && (IterationCount > 1 || IterateRanAway)) {
                point = kMsgIterationLimit;
                IterationLimitReached = 1;
            }
            if (point == kMsgIterationLimit) {
                InitMode = kInitJunction;
                point = SourceStepping(nullptr, Options.itl2);
            }
            if (point == kMsgIterationLimit) point = SolvePointFromStart(settings.gmin_stepping, settings.convergence_assist, from_start_order);
            if (point == kMsgStopped) {
                aborted = true;
                break;
            }
            const bool failed = point == kMsgIterationLimit;
            if (point && !failed) {
                result = point;
                break;
            }
            // A point that does not converge is left out and the sweep goes on; each is
            // named in a log, the first one in a window.
            if (failed && (failed_points++ == 0 || ReportsGoToLog())) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", v1.value);
                ReportMessage("EM", kMsgOperatingPointFailed, "Value:", value);
            }
            retry = false;
            double y = 0, span = 0;
            if (!failed && v1.method == SweepMethod::Auto && accepted >= 2 && sink.CurveValue(&y, &span)) {
                double dy = y - previous_y;
                if (std::fabs(dy) < 1e-20) dy = v1.current_step < 0 ? -1e-20 : 1e-20;
                const double r = std::fabs(max_change * std::fabs(span) / dy + 1e-20);
                const double factor = std::clamp(r, 0.01, 2.0);
                if (r < 0.8 && reductions < kMaxReductions && std::fabs(v1.current_step) >= min_step) {
                    ++reductions;
                    v1.value = previous_value;
                    Solution = LastAcceptedSolution;
                    PreviousIterate = LastAcceptedSolution;
                    double step = v1.current_step * factor;
                    if (std::fabs(step) < min_step) step = step < 0 ? -min_step : min_step;
                    v1.current_step = step;
                    retry = true;
                } else if (r > 1.2 && accepted > 2) {
                    double step = v1.current_step * factor;
                    if (std::fabs(step) > std::fabs(v1.step)) step = step < 0 ? -std::fabs(v1.step) : std::fabs(v1.step);
                    v1.current_step = step;
                }
            }
            if (!retry) {
                reductions = 0;
                SaveAcceptedPoint();
                // The sweep's first point has none before it: the second extrapolates from
                // it alone, not from what the set-up or the last sweep left. Extrapolated
                // from those, a device whose terminals the sources hold could stand at
                // voltages Newton never corrects, and the point be taken with its stale
                // currents.
                if (saved++ == 0) EarlierAcceptedSolution = LastAcceptedSolution;
                ShiftMosfetVoltageHistory();
                if (!failed) {
                    // The next point starts from this one, however it was reached: the
                    // fall-backs leave the junctions' start values to be taken, and a
                    // point taken from those needs the fall-backs again.
                    InitMode = kInitFloat;
                    // A temperature swept next keeps the MOSFETs' modes of this point.
                    OperatingPointSolved = 1;
                    ++solved_points;
                    if ((result = sink.AcceptPoint(v1.value)) != 0) break;
                    if (settings.data_file &&
                        (result = WriteDataFilePoint(*settings.data_file, v1.value, Solution.data())) != 0)
                        break;
                    AnimateWait();
                    ++accepted;
                    previous_y = y;
                }
                for (int k = kMaxGearOrder; k >= 1; --k) StepHistory[k] = StepHistory[k - 1];
                StepHistory[0] = v1.current_step != 0 ? v1.current_step : 1.0;
                ++v1.position;
            }
            if (PollRunKeys(nullptr, 6) == 27) {
                aborted = true;
                break;
            }
        } while (retry || IsSweepMore(v1));
        if (result || aborted) break;
        ++v2.position;
    } while (IsSweepMore(v2));
    if (settings.data_file && !result) result = WriteDataRecordIfSaving(*settings.data_file);
    if (!result && (aborted || RunControl.pending_key == 27)) result = kMsgStopped;
    // A sweep without one solved point has no result: the failures were told.
    if (!result && solved_points == 0 && failed_points > 0) result = kMsgReported;
    return result;
}

}  // namespace ob7
