/*
 * Searches for the parameter values that make the goals smallest, largest or equal to a target,
 * using Powell's method. Run evaluates the texts of the rows and goals, then starts RunPowell once
 * from the middle of the ranges or once per grid point. Powell works through LineMinimize, Bracket
 * and Brent, and the analysis is run from Objective alone. Objective leaves the latest values in
 * `current`, while `optimised` keeps the best ones; when stepping, CompareSteppedRun decides
 * whether a finished search replaces them. A failing host run sets aborted_, after which Objective
 * no longer calls the host and the loops end at their next check.
 */
#include "analysis/optimizer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include <strings.h>

#include "foundation/line_search.h"
#include "foundation/numbers.h"
#include "foundation/text_functions.h"
#include "circuit/file_values.h"
#include "sim/devices/model_types.h"

namespace ob7 {

OptimizerTolerances OptimizerTols;

namespace {

constexpr int kMsgStopped = 15056;
constexpr int kPowellIterations = 100;
constexpr double kLineTolerance = 0.01;

bool Is(const std::string& word, const char* name) { return strcasecmp(word.c_str(), name) == 0; }

// The value of a text, or false (with the evaluator's code) when it does not read.
bool EvalText(const std::string& text, double& value, int* error = nullptr) {
    int code = 0;
    // The value is assigned even when the text does not read, so callers must look at the result
    // before they use it.
    value = EvalNumberOrExpression(text.c_str(), &code);
    if (error) *error = code;
    return code == 0;
}

std::string FormatG(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return buffer;
}

}  // namespace

void LoadOptimizerTolerances() {
    double v = 0;
    OptimizerTols.tolValue = EvalText(OptimizerTols.tol, v) && v > 0 ? v : 1e-4;
    // Zero is accepted here, unlike for `tol`: the mean error is a sum of absolute values and
    // cannot fall below 0, so a 0 switches off the early end for Equates goals.
    OptimizerTols.percentTolValue = EvalText(OptimizerTols.percentTol, v) ? v : 0.1;
}

// --- Find texts -----------------------------------------------------------------------

bool ParseOptimizerParamText(const std::string& text, StepVariable& v) {
    // For example "*DEC C1" gives a logarithmic component row with the name C1 and the parameter
    // VALUE, without the on bit, and returns false.
    std::string rest = Trimmed(text);
    const bool on = rest.empty() || rest[0] != '*';
    if (!on) rest = Trimmed(rest.substr(1));
    // The words before the parenthesised parameter, and the parameter.
    std::string param;
    bool hasParam = false;
    if (const size_t open = rest.find('('); open != std::string::npos) {
        const size_t close = rest.find(')', open);
        param = Trimmed(rest.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
        hasParam = true;
        rest = rest.substr(0, open);
    }
    std::vector<std::string> words;
    std::istringstream in(rest);
    for (std::string w; in >> w;) words.push_back(w);
    v.settings = 0;
    size_t at = 0;
    std::uint32_t method = kStepBitLinear;
    if (at < words.size() && (Is(words[at], "DEC") || Is(words[at], "OCT"))) method = kStepBitLog, ++at;
    else if (at < words.size() && Is(words[at], "LIN")) ++at;
    v.settings |= method;
    if (on) v.settings |= kStepBitOn;
    v.name.clear();
    v.param.clear();
    if (at < words.size() && Is(words[at], "PARAM")) {
        v.settings |= kStepBitSymbolic;
        if (at + 1 < words.size()) v.name = words[at + 1];
    } else if (at + 1 < words.size() && FindModelType(file_values::Upper(words[at]).c_str()) >= 0) {
        // A model type counts as such only with another word after it; alone it is taken as a part
        // name below.
        v.settings |= kStepBitModel;
        v.name = words[at] + " " + words[at + 1];
        v.param = param;
    } else {
        v.settings |= kStepBitComponent;
        if (at < words.size()) v.name = words[at];
        v.param = hasParam ? param : "VALUE";
    }
    return on;
}

std::string FormatOptimizerParamText(const StepVariable& v) {
    // OCT and DEC share one bit, so "OCT R1(value)" comes back as "DEC R1"; linear is what the
    // parser assumes without a word and is not written.
    std::string text = (v.settings & kStepBitOn) ? "" : "*";
    if (v.settings & kStepBitLog) text += "DEC ";
    if (v.settings & kStepBitSymbolic) return text + "PARAM " + v.name;
    if (v.settings & kStepBitModel) return text + v.name + "(" + v.param + ")";
    text += v.name;
    if (!Is(v.param, "VALUE")) text += "(" + v.param + ")";
    return text;
}

// --- The search -----------------------------------------------------------------------

int Optimizer::Run() {
    LoadOptimizerTolerances();
    failedRow = -1;
    failedField = 0;
    stopped = aborted_ = false;
    evaluations = 0;
    rmsError = 0;
    // One Equates goal makes every goal an Equates goal.
    equatesMode = std::any_of(s_.goals.begin(), s_.goals.end(), [](const OptimizerGoalRow& g) {
        return g.method == kGoalEquates;
    });
    // The methods are changed in the settings record itself, not in a copy; goals without a method
    // stay out of the search.
    if (equatesMode)
        for (OptimizerGoalRow& g : s_.goals)
            if (g.method != kGoalNone) g.method = kGoalEquates;
    int code = 0;
    // `code` is captured by reference, so failedCode receives what EvalText stored just before the
    // call.
    auto fail = [this, &code](int row, int field, const char* label) {
        failedCode = code;
        failedRow = row;
        failedField = field;
        failedLabel = label;
        return 15055;
    };
    // The search has 20 coordinates: rows beyond them are left out.
    const int rows = std::min(static_cast<int>(s_.params.size()), kOptimizerMaxParams);
    for (int i = 0; i < static_cast<int>(s_.params.size()); ++i) {
        OptimizerParamRow& r = s_.params[i];
        // Cleared first, so that a row that is now empty, starred or beyond the limit does not
        // keep the flag of an earlier run.
        r.active = 0;
        const std::string find = Trimmed(r.find);
        if (i >= rows || find.empty() || find[0] == '*') continue;
        if (Trimmed(r.low).empty()) r.low = "1e-12";
        if (Trimmed(r.high).empty()) r.high = "1e12";
        r.active = 1;
        if (!EvalText(r.low, r.lowValue, &code)) return fail(i, 1, "Illegal Low");
        if (!EvalText(r.high, r.highValue, &code)) return fail(i, 2, "Illegal High");
        if (Stepping()) {
            // An empty step becomes a fifth of the range and stays in the row as text: 1 to 11
            // gives "2" and the grid values 1, 3, 5, 7, 9 and 11.
            if (Trimmed(r.step).empty()) r.step = FormatG((r.highValue - r.lowValue) * 0.2);
            if (!EvalText(r.step, r.stepValue, &code)) return fail(i, 3, "Illegal Step");
        }
    }
    for (int i = 0; i < static_cast<int>(s_.goals.size()); ++i) {
        OptimizerGoalRow& g = s_.goals[i];
        g.used = Trimmed(g.function).empty() ? 0 : 1;
        g.optimised = g.current = g.error = 0;
        if (g.method == kGoalEquates && g.used && !EvalText(g.to, g.target, &code)) return fail(i, 4, "Illegal To");
    }
    // Goals that Objective skips keep this 1 in both lists, so they are neither reported as
    // unmeasured nor counted as a difference between two runs.
    measured_.assign(s_.goals.size(), 1);
    measuredNow_.assign(s_.goals.size(), 1);
    bestErrorSum_ = 0;
    firstRun_ = true;
    for (OptimizerParamRow& r : s_.params) r.gridValue = r.optimised = r.current = 0;
    code = 0;
    if (!Stepping()) {
        code = RunPowell();
    } else {
        for (OptimizerParamRow& r : s_.params)
            if (r.active) r.gridValue = r.lowValue;
        do {
            code = RunPowell();
        } while (code == 0 && StepGrid());
        // The best point found is what the rows and goals show and what Apply writes.
        for (OptimizerParamRow& r : s_.params)
            if (r.active) r.current = r.optimised;
        for (OptimizerGoalRow& g : s_.goals) g.current = g.optimised;
        measuredNow_ = measured_;
    }
    if (host_.progress) host_.progress();
    return stopped ? kMsgStopped : code;
}

int Optimizer::RunPowell() {
    activeRows_.clear();
    for (int i = 0; i < static_cast<int>(s_.params.size()) && i < kOptimizerMaxParams; ++i)
        if (s_.params[i].active) activeRows_.push_back(i);
    const size_t n = activeRows_.size();
    std::vector<double> p(n);
    std::vector<std::vector<double>> xi(n, std::vector<double>(n, 0.0));
    for (size_t k = 0; k < n; ++k) {
        const OptimizerParamRow& r = s_.params[activeRows_[k]];
        double x0 = Stepping() ? r.gridValue : (r.lowValue + r.highValue) * 0.5;
        // A start of 0 would make the direction below 0 too, and the coordinate could not move
        // along it. A range of -5 to 5 has the middle 0 and therefore starts at 5.
        if (x0 == 0) x0 = r.highValue;
        if (x0 == 0) x0 = r.lowValue;
        if (x0 == 0) x0 = 0.001;
        p[k] = x0;
        // Position 1 on the line is half the start value: a range of 2 to 10 starts at 6 with the
        // direction -3, which leads to 3.
        xi[k][k] = -0.5 * x0;
    }
    const int code = Powell(p, xi, OptimizerTols.tolValue);
    if (code == kMsgStopped) {
        // The best values so far stay.
        if (!Stepping()) TakeBestPoint(p);
        return code;
    }
    // Powell's last evaluation may have been a trial point, so the final point is run once more to
    // make the goals' `current` values belong to p.
    Objective(p);
    if (Stepping()) CompareSteppedRun(p);
    else TakeBestPoint(p);
    return aborted_ ? kMsgStopped : 0;
}

std::vector<int> Optimizer::Unmeasured() const {
    std::vector<int> goals;
    for (int i = 0; i < static_cast<int>(s_.goals.size()); ++i)
        if (s_.goals[i].method != kGoalNone && s_.goals[i].used && i < static_cast<int>(measured_.size()) &&
            !measured_[i])
            goals.push_back(i);
    return goals;
}

void Optimizer::TakeBestPoint(const std::vector<double>& p) {
    for (size_t k = 0; k < activeRows_.size() && k < p.size(); ++k) s_.params[activeRows_[k]].optimised = p[k];
    UpdateRmsError();
    if (host_.progress) host_.progress();
}

void Optimizer::UpdateRmsError() {
    if (!equatesMode) return;
    double sum = 0;
    for (OptimizerGoalRow& g : s_.goals) {
        if (g.method == kGoalNone) continue;
        g.error = g.optimised - g.target;
        const double a = std::fabs(g.error);
        // The bounds keep the squares within the range of a double. The result is the root of the
        // plain sum, not divided by the number of goals: errors of 3 and 4 give 5.
        if (a > 1e-100 && a < 1e100) sum += g.error * g.error;
    }
    rmsError = std::sqrt(sum);
}

void Optimizer::CompareSteppedRun(const std::vector<double>& p) {
    double errorSum = 0;
    bool anyEquates = false;
    for (size_t i = 0; i < s_.goals.size(); ++i) {
        const OptimizerGoalRow& g = s_.goals[i];
        if (g.method == kGoalEquates && g.used)
            errorSum += measuredNow_[i] ? std::fabs(g.target - g.current) : kOptimizerUnmeasured, anyEquates = true;
    }
    // The new run wins with more votes for it than against; one goal better and one worse gives 0
    // and keeps the earlier point. On equal values Minimizes and Maximizes goals vote for the new
    // run, the Equates sum against it.
    int vote = 0;
    if (!firstRun_) {
        // Only Equates goals have an error sum to compare; without them the Minimizes and
        // Maximizes goals decide alone.
        if (anyEquates) vote += errorSum < bestErrorSum_ ? 1 : -1;
        for (size_t i = 0; i < s_.goals.size(); ++i) {
            const OptimizerGoalRow& g = s_.goals[i];
            if (!g.used) continue;
            // A goal measured beats one that is not, whatever the values.
            if (measured_[i] != measuredNow_[i]) {
                // Equates goals are left out because their missing value is already in errorSum as
                // kOptimizerUnmeasured.
                if (g.method != kGoalEquates) vote += measuredNow_[i] ? 1 : -1;
                continue;
            }
            if (g.method == kGoalMinimizes) vote += g.optimised >= g.current ? 1 : -1;
            else if (g.method == kGoalMaximizes) vote += g.optimised > g.current ? -1 : 1;
        }
    }
    if (vote > 0 || firstRun_) {
        for (OptimizerGoalRow& g : s_.goals) g.optimised = g.current;
        measured_ = measuredNow_;
        bestErrorSum_ = errorSum;
        for (size_t k = 0; k < activeRows_.size() && k < p.size(); ++k) s_.params[activeRows_[k]].optimised = p[k];
        UpdateRmsError();
    }
    firstRun_ = false;
    if (host_.progress) host_.progress();
}

double Optimizer::Objective(std::vector<double>& x) {
    ++evaluations;
    for (size_t k = 0; k < activeRows_.size() && k < x.size(); ++k) {
        OptimizerParamRow& r = s_.params[activeRows_[k]];
        // A point outside the range costs no analysis. The first offending coordinate is moved to
        // its limit in the caller's vector, and `current` keeps the values of the last point that
        // was run.
        if (x[k] < r.lowValue) {
            x[k] = r.lowValue;
            return kOptimizerOutside;
        }
        if (x[k] > r.highValue) {
            x[k] = r.highValue;
            return kOptimizerOutside;
        }
    }
    for (size_t k = 0; k < activeRows_.size() && k < x.size(); ++k) s_.params[activeRows_[k]].current = x[k];
    if (host_.progress) host_.progress();
    if (!aborted_) {
        // Once aborted_ is set the cost returned is a meaningless 0; Powell checks the flag after
        // each line minimisation and after the extrapolated point.
        if (host_.run(x) != 0) aborted_ = true;
        else if (host_.constraintsHold && !host_.constraintsHold()) return kOptimizerOutside;
    }
    double f = 0, e = 0;
    int m = 0;
    if (!aborted_) {
        for (OptimizerGoalRow& g : s_.goals) {
            if (g.method == kGoalNone || !g.used) continue;
            double v = 0;
            const size_t i = static_cast<size_t>(&g - s_.goals.data());
            measuredNow_[i] = host_.goal(static_cast<int>(i), v) ? 1 : 0;
            // When stepping, measured_ and `optimised` belong to the best grid run so far, and
            // CompareSteppedRun alone replaces them.
            if (!Stepping()) measured_[i] = measuredNow_[i];
            if (!measuredNow_[i]) {
                // Not a perfect match: a goal without a value counts as badly missed.
                f += kOptimizerUnmeasured;
                if (g.method == kGoalEquates) ++m, e += kOptimizerUnmeasured;
                continue;
            }
            // The cost is one sum to be made small, so Maximizes goals enter negated: a Minimizes
            // value of 2 and a Maximizes value of 5 give -3.
            switch (g.method) {
            case kGoalMinimizes: f += v; break;
            case kGoalMaximizes: f -= v; break;
            default: {
                const double d = std::fabs(v - g.target);
                e += d;
                ++m;
                f += d > 1e-100 && d < 1e100 ? d * d : d;
            }
            }
            if (!Stepping()) g.optimised = v;
            g.current = v;
        }
    }
    // The mean of the absolute differences times 100, not related to the targets: misses of 0.001
    // and 0.0004 give 0.07, below the default limit of 0.1.
    if (equatesMode && m > 0) e = e / m * 100;
    lastEquatesError_ = e;
    lastEquatesCount_ = m;
    return f;
}

int Optimizer::Powell(std::vector<double>& p, std::vector<std::vector<double>>& xi, double ftol) {
    const size_t n = p.size();
    brentExhausted_ = false;
    auto stop = [this] {
        if (aborted_ || (host_.stopRequested && host_.stopRequested())) {
            stopped = true;
            return true;
        }
        return false;
    };
    double fret = Objective(p);
    std::vector<double> pt = p, ptt(n), xit(n);
    for (int iteration = 1;; ++iteration) {
        const double fp = fret;
        size_t ibig = 0;
        double del = 0;
        for (size_t i = 0; i < n; ++i) {
            const double fptt = fret;
            fret = LineMinimize(p, xi[i]);
            if (stop()) return kMsgStopped;
            // Remembers the direction with the largest change in cost; it is the one given up if
            // the overall move proves a better direction.
            if (std::fabs(fptt - fret) > del) {
                del = std::fabs(fptt - fret);
                ibig = i;
                if (!Stepping()) TakeBestPoint(p);
            }
        }
        // With ftol 1e-4, a cost going from 100 to 99.996 ends the search, since 0.008 is below
        // about 0.02. Without active rows nothing changes and the first pass ends here.
        if (brentExhausted_ || 2.0 * std::fabs(fp - fret) <= ftol * (std::fabs(fp) + std::fabs(fret))) {
            Objective(p);
            return 0;
        }
        for (size_t j = 0; j < n; ++j) {
            // The point as far again beyond p: from 1 to 3 gives the trial point 5 and the
            // direction 2. pt is overwritten last because both need its old value.
            ptt[j] = 2.0 * p[j] - pt[j];
            xit[j] = p[j] - pt[j];
            pt[j] = p[j];
        }
        const double fptt = Objective(ptt);
        if (stop()) return kMsgStopped;
        if (fptt < fp) {
            // Powell's test of whether the new direction is worth taking, which helps keep the
            // directions independent. With fp 10, fret 4, del 5 and fptt 1, t is 6 - 405, so the
            // direction is replaced.
            const double t = 2.0 * (fp - 2.0 * fret + fptt) * (fp - fret - del) * (fp - fret - del) -
                             del * (fp - fptt) * (fp - fptt);
            if (t < 0.0) {
                fret = LineMinimize(p, xit);
                xi[ibig] = xit;
            }
        }
        if (equatesMode && lastEquatesCount_ > 0 && lastEquatesError_ < OptimizerTols.percentTolValue) return 0;
        // Running out of iterations counts as a normal end, and the point reached is used.
        if (iteration >= kPowellIterations) return 0;
    }
}

double Optimizer::LineMinimize(std::vector<double>& p, std::vector<double>& xi) {
    // LineFunction reads these copies, so they must be set before Bracket and Brent. From p 6 with
    // xi -3, a minimum at 0.5 makes xi -1.5 and p 4.5.
    lineP_ = p;
    lineXi_ = xi;
    double ax = 0, xx = 1, bx = 0, xmin = 0;
    Bracket(ax, xx, bx);
    Brent(ax, xx, bx, kLineTolerance, xmin);
    for (size_t j = 0; j < p.size(); ++j) {
        xi[j] *= xmin;
        p[j] += xi[j];
    }
    return Objective(p);
}

double Optimizer::LineFunction(double x) {
    std::vector<double> at(lineP_.size());
    for (size_t j = 0; j < at.size(); ++j) at[j] = lineP_[j] + x * lineXi_[j];
    return Objective(at);
}

void Optimizer::Bracket(double& ax, double& bx, double& cx) {
    double fa = 0, fb = 0, fc = 0;
    BracketMinimum(ax, bx, cx, fa, fb, fc, [this](double x) { return LineFunction(x); }, [this] { return aborted_; });
}

double Optimizer::Brent(double ax, double bx, double cx, double tol, double& xmin) {
    return BrentMinimize(ax, bx, cx, [this](double x) { return LineFunction(x); }, tol, &xmin, &brentExhausted_,
                         [this] { return aborted_; });
}

bool Optimizer::StepGridParam(int row) {
    if (row < 0 || row >= static_cast<int>(s_.params.size())) return false;
    OptimizerParamRow& r = s_.params[row];
    if (!r.active || aborted_ || stopped) return false;
    // A step of 0 would stay on one grid value for ever: the row does not step.
    if (r.stepValue == 0) return false;
    r.gridValue += r.stepValue;
    // Sums of steps such as 0.2 land a rounding above the high value: that is still its last point.
    const double slack = std::fabs(r.stepValue) * 1e-9;
    if ((r.stepValue > 0 && r.gridValue <= r.highValue + slack) || (r.stepValue < 0 && r.gridValue >= r.highValue - slack))
        return true;
    // Starting again at the low value and returning false is the carry: StepGrid then moves the
    // next slower row.
    r.gridValue = r.lowValue;
    return false;
}

// The || stops at the first row that moved. Inactive rows return false and are passed over, and
// rows after the fourth keep their low grid value.
bool Optimizer::StepGrid() { return StepGridParam(3) || StepGridParam(2) || StepGridParam(1) || StepGridParam(0); }

}  // namespace ob7
