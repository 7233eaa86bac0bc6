#pragma once
// The failure report of a Monte Carlo run: when the run's Report When condition holds,
// the numeric output names the toleranced models that drew values in that run, with the
// parts that use them and their statements as drawn.

#include <string>
#include <vector>

namespace ob7 {

struct ModelParams;
struct NetlistCircuit;

// The named parameter values of one toleranced model record before and after a run drew
// its tolerances.
struct SampledModel {
    const ModelParams* record = nullptr;
    std::vector<double> nominal, sampled;
};

// The named parameter values of every toleranced record of the circuit's model lists.
std::vector<SampledModel> SnapshotTolerancedModels();
// Fills `sampled` of each entry with the record's present values.
void TakeSampledValues(std::vector<SampledModel>& models);

// The report text: "<condition> occurred for the following parameters:", then per model
// that drew a value "model for: <parts>" and its .MODEL statement with the drawn values
// (lines no longer than `width`). Empty when no model drew a value.
std::string MonteCarloFailureReport(const NetlistCircuit& circuit, const std::string& condition,
                                    const std::vector<SampledModel>& models, int width);

}  // namespace ob7
