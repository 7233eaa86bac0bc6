#pragma once
// The optimizer: up to 20 circuit quantities (part values, model parameters, .DEFINE
// symbols) changed so that goals (performance expressions) are minimised, maximised or
// met. The search is Powell's method of conjugate directions with downhill bracketing and
// Brent's line minimisation, once from the middle of the ranges (Standard Powell) or from
// every point of a grid over the first four rows (Stepping Powell).
//
// Nothing here runs an analysis: each evaluation of the objective asks the host to run
// the analysis once with the trial values and to evaluate the goals and constraints.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "analysis/stepping.h"
#include "circuit/optimizer_settings.h"

namespace ob7 {

inline constexpr double kOptimizerOutside = 1e30;  // the cost of a point outside a range or a constraint
// The cost of a goal that cannot be evaluated at a point: far worse than any goal met, yet
// below the bound that stops the bracketing.
inline constexpr double kOptimizerUnmeasured = 1e20;

// The program-wide tolerances: Powell's fractional tolerance and, for Equates goals, the
// mean error in percent below which the search ends.
struct OptimizerTolerances {
    std::string tol = "1e-4", percentTol = ".1";
    double tolValue = 1e-4, percentTolValue = 0.1;
};
extern OptimizerTolerances OptimizerTols;
// Evaluates both texts; a text that does not read keeps its default value.
void LoadOptimizerTolerances();

// A parameter row's find text as a step variable: "*" switches the row off, "DEC"/"OCT"
// (Log) or "LIN" (Linear), then "PARAM name", a model type, model name and "(param)",
// or a part name with an optional "(param)" ("VALUE" without). Whether the row is
// optimised (the "Step It" bit).
bool ParseOptimizerParamText(const std::string& text, StepVariable& v);
// The find text of a variable, as the parameter picker writes it.
std::string FormatOptimizerParamText(const StepVariable& v);

// One search: Powell's method over the active rows of a settings record.
class Optimizer {
public:
    // What one evaluation needs from the program. `run` puts the values (one per active
    // row, in row order) into the circuit and runs the analysis quietly: 0, or a code
    // that stops the search. `goal` evaluates goal i of the run just made (false: an
    // evaluation error); `constraintsHold` is false when a constraint evaluates to 0.
    struct Host {
        std::function<int(const std::vector<double>& values)> run;
        std::function<bool(int goal, double& value)> goal;
        std::function<bool()> constraintsHold;
        // Polled after every line minimisation: true stops the search (Esc, Stop).
        std::function<bool()> stopRequested;
        // The values shown changed (the current point, the best point so far).
        std::function<void()> progress;
    };

    Optimizer(OptimizerSettings& settings, Host host) : s_(settings), host_(std::move(host)) {}

    // Prepares the rows (ranges evaluated, empty ranges filled in) and searches. 0, 15056
    // when stopped, or a start error: `failedRow` and `failedField` (1 Low, 2 High,
    // 3 Step, 4 To) name the text that does not read, with `failedLabel`
    // ("Illegal Low", ...).
    int Run();
    int failedRow = -1, failedField = 0, failedCode = 0;
    std::string failedLabel;

    // The objective at a point (coordinates of the active rows in order).
    double Objective(std::vector<double>& x);
    // Powell's direction-set method from p with the directions xi (columns); 0, or
    // 15056 when stopped.
    int Powell(std::vector<double>& p, std::vector<std::vector<double>>& xi, double ftol);
    // Downhill bracketing along the line from ax, bx; the bracket ax < bx < cx or reverse.
    void Bracket(double& ax, double& bx, double& cx);
    // Brent's minimisation within the bracket; the minimum's position in xmin.
    double Brent(double ax, double bx, double cx, double tol, double& xmin);
    // Minimises along xi from p: p moves to the minimum, xi becomes the step taken; the
    // objective there.
    double LineMinimize(std::vector<double>& p, std::vector<double>& xi);
    double LineFunction(double x);

    // The next point of the grid over rows 0..3 (row 3 fastest): false when the grid is done.
    bool StepGrid();
    bool StepGridParam(int row);

    // The goals (indices) that could not be evaluated at the best point.
    std::vector<int> Unmeasured() const;

    int evaluations = 0;
    bool equatesMode = false;
    double rmsError = 0;
    bool stopped = false;

private:
    int RunPowell();
    void CompareSteppedRun(const std::vector<double>& p);
    void TakeBestPoint(const std::vector<double>& p);
    void UpdateRmsError();
    bool Stepping() const { return s_.method == kSteppingPowell; }

    OptimizerSettings& s_;
    Host host_;
    std::vector<int> activeRows_;
    std::vector<double> lineP_, lineXi_;
    bool brentExhausted_ = false;
    bool firstRun_ = true;
    bool aborted_ = false;
    // Per goal: evaluated at the best point, and at the last evaluation.
    std::vector<char> measured_, measuredNow_;
    double lastEquatesError_ = 0;
    int lastEquatesCount_ = 0;
    double bestErrorSum_ = 0;
};

}  // namespace ob7
