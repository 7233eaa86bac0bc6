/*
 * Defines the globals shared by the analysis drivers, the Newton iterations and the device loads,
 * and manages the memory of the six run vectors. EquationCount must be set before the vectors are
 * allocated, since it gives their length: slot 0 for ground, then one per equation.
 */
#include "sim/engine/solver_state.h"

#include <algorithm>

namespace ob7 {

int32_t AnalysisKind = -1;

int AnalysisMode = kModeDc;
int AnalysisSubMode = kSubModeOperatingPoint;
int InitMode = kInitTransient;
int OperatingPointPhase = 0;
int MatrixSetUp = 0;
int UseInitialConditions = 0;
int LoadFlags[8] = {};
int NonConvergedCount = 0;
int IterationCount = 0;
int IterateRanAway = 0;
int IterationLimitReached = 0;
int PredictedPassJudged = 1;
int BypassAllowed = 0;
int SuppressPrompt = 0;
int NoAnalogNodes = 0;
int AcNeedsOperatingPoint = 0;
int LoadAbort = 0;
double SourceFactor = 1.0;
double PredictorRatio = 1.0;
long TotalIterations = 0;
int OperatingPointSolved = 0;
int AcOperatingPointSolved = 0;

int NodeCount = 0;
int EquationCount = 0;

std::vector<double> Solution;
std::vector<double> RightHandSide;
std::vector<double> PreviousIterate;
std::vector<double> LastAcceptedSolution;
std::vector<double> EarlierAcceptedSolution;
std::vector<double> BackupSolution;

RunValues Run;
double MaxTimeStep = 1.0;
double SweepStep = 1.0;
double TimeUnit = 1.0;
double DigitalTimeScale = 1.0;
// Starts high so that a smaller value found by a load replaces it.
double AtoDMinimum = 1e30;

double WorkRelTol = 1e-3, WorkAbsTol = 1e-12, WorkVnTol = 1e-6;
double BypassTolerance = 1e-6;
double CoreRelTol = 1e-6;
double CoreTolerance = 0.0;

// With 10 equations, slots 0 to 10 are copied.
void CopyLiveEquations(const std::vector<double>& from, std::vector<double>& to) {
    if (to.size() != from.size()) {
        to = from;
        return;
    }
    // The bound by the vector's own size keeps the copy inside it if EquationCount has grown since
    // allocation.
    const size_t live = std::min(from.size(), static_cast<size_t>(EquationCount) + 1);
    std::copy_n(from.begin(), live, to.begin());
}

// Old contents are lost: every vector restarts at zero.
void AllocateRunVectors() {
    // One value per equation (and ground): AC keeps its complex pairs in vectors of its own.
    const size_t n = static_cast<size_t>(EquationCount) + 1;
    for (std::vector<double>* v : {&Solution, &RightHandSide, &PreviousIterate, &LastAcceptedSolution,
                                   &EarlierAcceptedSolution, &BackupSolution})
        v->assign(n, 0.0);
    Run.solution_available = 1;
}

void ReleaseOperatingPointVectors() {
    // Swapping with an empty temporary returns the memory, whereas clear() would keep the
    // capacity.
    for (std::vector<double>* v : {&PreviousIterate, &BackupSolution}) std::vector<double>().swap(*v);
}

void FreeRunVectors() {
    for (std::vector<double>* v : {&Solution, &RightHandSide, &PreviousIterate, &LastAcceptedSolution,
                                   &EarlierAcceptedSolution, &BackupSolution})
        std::vector<double>().swap(*v);
    // Must change together with the vectors, as the flag tells whether a solution exists to be
    // read.
    Run.solution_available = 0;
}

}  // namespace ob7
