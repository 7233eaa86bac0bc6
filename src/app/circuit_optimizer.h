#pragma once
// The optimizer on the active analysis: the Optimize command of its window runs the
// dialog over the circuit's optimizer set-up; each evaluation is a quiet run with the
// trial values stepped into the circuit, the goals measured on the run's curves (in AC,
// goals at constant frequencies run the analysis at those only); Apply writes part
// values, .DEFINE symbols and model copies into the circuit and compiles it again.

#include <string>

namespace ob7 {

class CG2DFrame;
class Profile;

void ConnectCircuitOptimizer(CG2DFrame& frame);
// The profile section "Optimizer Settings": the tolerance texts TOL and PERCENTTOL,
// evaluated after reading or writing.
int SerializeOptimizerTolerances(Profile& profile);

}  // namespace ob7
