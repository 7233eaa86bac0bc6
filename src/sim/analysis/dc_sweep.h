#pragma once
// The DC sweep: one or two swept quantities (variable 1 inner, variable 2 outer), the
// operating point solved at every value from the previous one, with a fixed, logarithmic,
// listed or adaptive ("Auto") step.

#include <functional>
#include <vector>

namespace ob7 {

class PointSink;
struct SimulationDataFile;

enum class SweepMethod : int { Auto = 0, Linear = 0x1000, Log = 0x2000, List = 0x3000, None = -1 };

// One swept quantity: where the value goes, and its range.
struct SweepVariable {
    double* target = nullptr;   // a source's DC value
    bool temperature = false;   // the case temperature: models and devices follow it
    SweepMethod method = SweepMethod::Linear;
    double to = 0, from = 0, step = 0;  // "Range": to[,from[,step]]
    std::vector<double> list;           // List method
    // Run state.
    double value = 0, current_step = 0;
    int position = 0;
    // A quantity that takes more than a write (a model parameter, a .PARAM symbol): puts
    // the value into the circuit. 0 or an error code; *rebuilt is set when the circuit's
    // devices are new records (the engine state is then built again).
    std::function<int(double value, bool* rebuilt)> apply;
    // A model parameter: writes the value into the model records.
    std::function<void(double value)> write;
};

struct DcSweepSettings {
    SweepVariable variable1;
    SweepVariable variable2;             // method None: one branch
    double temperature = 27;
    double max_change_percent = 1;       // "Maximum Change %", the Auto method's aim
    bool gmin_stepping = false;
    bool convergence_assist = false;  // the "Convergence Assist" preference
    // Save writes every accepted point (value 1 as its time), Retrieve replays the file.
    SimulationDataFile* data_file = nullptr;
};

// The per-variable steps of a sweep (index 0 variable 1, 1 variable 2). The count of
// points is a double: a tiny step may ask for more than any int holds.
void PrepareSweepStep(SweepVariable& v, int index);
double CountSweepPoints(const SweepVariable& v);
void StartSweepValue(SweepVariable& v);
void AdvanceSweepValue(SweepVariable& v);
void ClampSweepValue(SweepVariable& v);
bool IsSweepMore(const SweepVariable& v);

enum : int {
    kMsgLogSameSign = 13585,  // "%EIn log stepping, from and to must have the same sign."
    kMsgLogBadStep = 13586,   // "%EIn log stepping, step can not be 0.0 or 1.0 and must be positive."
    kMsgLogZero = 13587,      // "%EIn log stepping, from or to can not be 0.0."
    kMsgSweepStepTooSmall = 13596,  // "%EVariable %d of the sweep stopped at %s: its step of %s ..."
    kMsgManySweepPoints = 13544,         // "%WThe sweep ranges and steps ... Do you wish to continue?"
    kMsgManySweepPointsRefused = 13552,  // "%EThe sweep ranges ... a batch run does not make such a run."
};

// Whether a sweep of 10,000,000 points or more asks first; cleared by the question's
// "Don't warn me anymore." box.
extern int WarnAboutManySweepPoints;

// One sweep of the compiled circuit. A point that fails from the last point (iteration,
// then source stepping) is solved again from the operating point's start, with its
// fall-backs (GMIN stepping when `gmin_stepping`), then with `convergence_assist` once
// more with 500 iterations a solve; one that fails there too is not handed over and the
// sweep goes on. 0, 15055 after a reported error (a batch
// run refuses a sweep of too many points with a report), 15056 when stopped by Esc (the
// points so far were handed over) or when the user declines a sweep of too many points,
// or an engine code.
int RunDcSweep(DcSweepSettings& settings, PointSink& sink);

}  // namespace ob7
