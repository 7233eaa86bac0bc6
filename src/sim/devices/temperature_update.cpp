/*
 * Recomputes temperature-dependent data by running registered passes, one set for models and one
 * for devices. Passes are grouped by step: steps run in the order of their enumeration, and passes
 * within a step in order of registration. The shared values that passes may read are set before
 * the first of them runs, and the first error ends the update.
 */
#include "sim/devices/temperature_update.h"

#include <algorithm>
#include <vector>

#include "expression/math_error.h"
#include "sim/devices/junction_temperature.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

// 27 degrees Celsius until the first device update.
double DeviceTemperatureKelvin = 300.15;
double LargestConductance = 1e6;

namespace {

std::vector<TemperaturePass>& ModelPasses(ModelPassStep step) {
    // Built on the first call, so a registration made during another file's static initialization
    // finds the lists ready.
    static std::vector<TemperaturePass> passes[static_cast<int>(ModelPassStep::Count)];
    return passes[static_cast<int>(step)];
}
std::vector<TemperaturePass>& DevicePasses(DevicePassStep step) {
    static std::vector<TemperaturePass> passes[static_cast<int>(DevicePassStep::Count)];
    return passes[static_cast<int>(step)];
}
void AddOnce(std::vector<TemperaturePass>& passes, TemperaturePass pass) {
    // A repeated registration keeps its first place, and the pass runs once per update.
    if (std::find(passes.begin(), passes.end(), pass) == passes.end()) passes.push_back(pass);
}

}  // namespace

void RegisterModelPass(ModelPassStep step, TemperaturePass pass) { AddOnce(ModelPasses(step), pass); }
void RegisterDevicePass(DevicePassStep step, TemperaturePass pass) { AddOnce(DevicePasses(step), pass); }

int UpdateModelTemperatures(double temperature) {
    Run.vt = ThermalVoltage(temperature);
    for (int step = 0; step < static_cast<int>(ModelPassStep::Count); ++step)
        for (TemperaturePass pass : ModelPasses(static_cast<ModelPassStep>(step)))
            if (int error = pass(temperature)) return error;
    return 0;
}

int UpdateDeviceTemperatures(double temperature) {
    DeviceTemperatureKelvin = temperature + kKelvin;
    // The reciprocal of the smallest resistance: rmin 1e-6 gives 1e6. The fixed value avoids
    // dividing by zero when no positive rmin is set.
    LargestConductance = Options.rmin > 0 ? 1 / Options.rmin : 1e50;
    for (int step = 0; step < static_cast<int>(DevicePassStep::Count); ++step)
        for (TemperaturePass pass : DevicePasses(static_cast<DevicePassStep>(step)))
            if (int error = pass(temperature)) return error;
    // Reached only when each pass succeeded; an earlier error is returned as it is.
    return CheckEngineMathError();
}

// Zero counts as not given; c is returned even when it is zero itself.
double FirstNonZero(double a, double b, double c) { return a != 0 ? a : b != 0 ? b : c; }
double NonZeroOr(double a, double b) { return a != 0 ? a : b; }
void AvoidUnity(double& x) {
    if (x > 0.999 && x < 1.001) x = 0.999;
}

}  // namespace ob7
