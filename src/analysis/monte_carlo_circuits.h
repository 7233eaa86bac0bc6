#pragma once
// Circuits made from the failure reports of a Monte Carlo numeric output: each run whose
// Report When condition held becomes a copy of the circuit's deck with the models that
// run drew, so that the failure can be simulated again on its own.

#include <string>
#include <vector>

namespace ob7 {

// One drawn model of a failed run.
struct MonteCarloFailureModel {
    std::vector<std::string> parts;  // the parts that used it
    std::string statement;           // its .MODEL statement as drawn (continuation lines joined by "\n")
};

// One failed run: the temperature line before its report, the condition line
// ("<condition> occurred for the following parameters:") and its drawn models.
struct MonteCarloFailure {
    std::string temperatureLine, conditionLine;
    std::vector<MonteCarloFailureModel> models;
};

// The failures a numeric output reports, in order.
std::vector<MonteCarloFailure> ReadMonteCarloFailures(const std::string& numericOutput);

// The deck with one failure's models. Before its .END: ";****" and the temperature and
// condition lines as comments; each drawn model as ".MODEL <name>_<n> ..." (the lowest
// free n) once one of its parts, renamed to it, named the old model; the old statement
// commented out once no part names it any more. The deck's line ends are kept.
std::string ApplyMonteCarloFailure(const std::string& deck, const MonteCarloFailure& failure);

}  // namespace ob7
