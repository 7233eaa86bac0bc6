#pragma once
// The tests' short road from a compiled circuit to its operating point: the engine set up
// as an operating-point run sets it (options, model and device temperatures at the given
// temperature, equations and matrix), then the DC solve. 0 or a message code.

#include "expression/math_error.h"
#include "netlist/compiler/circuit_compiler.h"
#include "sim/devices/temperature_update.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/operating_point.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

inline int SolveCompiledOperatingPoint(const CompileResult& compiled, double temperature = 27.0) {
    AnalysisMode = kModeDc;
    AnalysisSubMode = kSubModeOperatingPoint;
    OperatingPointPhase = 1;
    UseInitialConditions = 0;
    SourceFactor = 1;
    // A fault left by the reading (an overflowing number text) is not the run's.
    ResetMathError();
    if (int code = UpdateModelTemperatures(temperature)) return code;
    if (int code = UpdateDeviceTemperatures(temperature)) return code;
    NodeCount = compiled.nodeCount;
    if (int code = InitSimulationState(true, OperatingPointSlot)) return code;
    MatrixSetUp = 1;
    InitMode = kInitJunction;
    return SolveOperatingPoint(nullptr, true, nullptr);
}

}  // namespace ob7
