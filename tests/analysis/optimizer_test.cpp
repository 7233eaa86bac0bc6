// The optimizer's search on closed-form objectives: Powell's method on a quadratic bowl
// and on Rosenbrock's valley from the usual start, Equates goals, the ranges' walls, the
// stop request between evaluations, the grid of a stepped search, and the find texts.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/optimizer.h"

namespace {

using namespace ob7;

// A host whose "analysis" is a function of the trial values; goal 0 reads it.
struct FunctionHost {
    std::function<double(const std::vector<double>&)> f;
    std::vector<std::vector<double>> visited;
    double last = 0;
    int stopAfter = -1;  // evaluations before the stop request
    Optimizer::Host Make() {
        Optimizer::Host h;
        h.run = [this](const std::vector<double>& x) {
            visited.push_back(x);
            last = f(x);
            return 0;
        };
        h.goal = [this](int, double& v) {
            v = last;
            return true;
        };
        h.stopRequested = [this] { return stopAfter >= 0 && static_cast<int>(visited.size()) >= stopAfter; };
        return h;
    }
};

OptimizerSettings TwoRows(const char* low0, const char* high0, const char* low1, const char* high1) {
    OptimizerSettings s;
    s.params[0] = {"R1", low0, high0, ""};
    s.params[1] = {"R2", low1, high1, ""};
    s.goals[0].method = kGoalMinimizes;
    s.goals[0].function = "f";
    return s;
}

TEST(Optimizer, PowellFindsTheBottomOfAQuadraticBowl) {
    FunctionHost host;
    host.f = [](const std::vector<double>& x) {
        return 3 * (x[0] - 2) * (x[0] - 2) + (x[1] + 1) * (x[1] + 1) + (x[0] - 2) * (x[1] + 1) + 5;
    };
    OptimizerSettings s = TwoRows("-10", "20", "-8", "10");  // starts at (5, 1)
    Optimizer o(s, host.Make());
    ASSERT_EQ(o.Run(), 0);
    EXPECT_NEAR(s.params[0].optimised, 2, 1e-3);
    EXPECT_NEAR(s.params[1].optimised, -1, 1e-3);
    EXPECT_NEAR(s.goals[0].optimised, 5, 1e-6);
    EXPECT_EQ(s.params[0].current, s.params[0].optimised);
    EXPECT_FALSE(host.visited.empty());
    EXPECT_EQ(host.visited.front(), (std::vector<double>{5, 1}));
}

TEST(Optimizer, PowellFollowsRosenbrocksValleyFromTheUsualStart) {
    FunctionHost host;
    host.f = [](const std::vector<double>& x) {
        return 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
    };
    OptimizerSettings s = TwoRows("-4.4", "2", "-1", "3");  // the middle is (-1.2, 1)
    Optimizer o(s, host.Make());
    OptimizerTols.tol = "1e-10";
    ASSERT_EQ(o.Run(), 0);
    OptimizerTols = OptimizerTolerances{};
    EXPECT_NEAR(host.visited.front()[0], -1.2, 1e-12);
    EXPECT_EQ(host.visited.front()[1], 1);
    EXPECT_NEAR(s.params[0].optimised, 1, 2e-2);
    EXPECT_NEAR(s.params[1].optimised, 1, 4e-2);
    EXPECT_LT(s.goals[0].optimised, 1e-3);
}

TEST(Optimizer, EquatesGoalsMeetTheirTargetsAndMaximizesBecomesEquates) {
    // y = x^2 with y equated to 9 inside 0..10: x = 3; a Maximizes goal beside it joins.
    FunctionHost host;
    host.f = [](const std::vector<double>& x) { return x[0] * x[0]; };
    OptimizerSettings s;
    s.params[0] = {"C1", "0", "10", ""};
    s.goals[0] = {kGoalEquates, "y", 0, 0, 0, 0, 0, "9"};
    s.goals[1] = {kGoalMaximizes, "y", 0, 0, 0, 0, 0, "9"};
    Optimizer o(s, host.Make());
    ASSERT_EQ(o.Run(), 0);
    EXPECT_EQ(s.goals[1].method, kGoalEquates);
    EXPECT_NEAR(s.params[0].optimised, 3, 3e-3);
    EXPECT_NEAR(s.goals[0].error, 0, 0.01);
    EXPECT_NEAR(o.rmsError, std::sqrt(2.0) * std::fabs(s.goals[0].error), 1e-9);
}

TEST(Optimizer, PointsOutsideTheRangesCostAndAreNeverRun) {
    // The slope pulls x to its high bound, 4; the start sits on it when low = high.
    FunctionHost host;
    host.f = [](const std::vector<double>& x) { return -x[0]; };
    OptimizerSettings s;
    s.params[0] = {"R1", "1", "4", ""};
    s.goals[0] = {kGoalMinimizes, "f"};
    Optimizer o(s, host.Make());
    ASSERT_EQ(o.Run(), 0);
    EXPECT_NEAR(s.params[0].optimised, 4, 1e-6);
    for (const std::vector<double>& x : host.visited) {
        EXPECT_GE(x[0], 1);
        EXPECT_LE(x[0], 4);
    }
    // A range whose middle is 0 starts at its high value.
    FunctionHost h2;
    h2.f = [](const std::vector<double>& x) { return x[0] * x[0] + x[1] * x[1]; };
    OptimizerSettings z;
    z.params[0] = {"R1", "-2", "2", ""};
    z.params[1] = {"R2", "-1", "1", ""};
    z.goals[0] = {kGoalMinimizes, "f"};
    Optimizer oz(z, h2.Make());
    ASSERT_EQ(oz.Run(), 0);
    EXPECT_EQ(h2.visited.front(), (std::vector<double>{2, 1}));
    EXPECT_NEAR(z.params[0].optimised, 0, 1e-3);
}

TEST(Optimizer, AStopRequestEndsTheSearchBetweenEvaluationsKeepingTheBestSoFar) {
    FunctionHost host;
    host.f = [](const std::vector<double>& x) { return (x[0] - 3) * (x[0] - 3) + (x[1] - 1) * (x[1] - 1); };
    host.stopAfter = 5;
    OptimizerSettings s = TwoRows("0", "10", "0", "10");
    Optimizer o(s, host.Make());
    EXPECT_EQ(o.Run(), 15056);
    EXPECT_LE(host.visited.size(), 40u);  // no further line search after the request
    EXPECT_GT(s.params[0].optimised, 0);
}

TEST(Optimizer, SteppingPowellStartsFromEveryPointOfTheGridOfTheFirstFourRows) {
    // Two rows over 1..2 by 0.5: nine starts, the second row changing fastest. A Maximizes
    // goal of a bowl with two hills keeps the better hill.
    FunctionHost host;
    host.f = [](const std::vector<double>& x) {
        return std::exp(-(x[0] - 1.2) * (x[0] - 1.2) * 20) + 2 * std::exp(-(x[1] - 1.9) * (x[1] - 1.9) * 20);
    };
    OptimizerSettings s;
    s.method = kSteppingPowell;
    s.params[0] = {"R1", "1", "2", "0.5"};
    s.params[1] = {"R2", "1", "2", ""};  // an empty step is a fifth of the range
    s.goals[0] = {kGoalMaximizes, "f"};
    std::vector<std::vector<double>> starts;
    Optimizer::Host h = host.Make();
    // A start is the first point of each search: the grid point itself.
    int searches = 0;
    Optimizer o(s, h);
    ASSERT_EQ(o.Run(), 0);
    EXPECT_EQ(s.params[1].step, "0.2");
    for (double a : {1.0, 1.5, 2.0})
        for (double b : {1.0, 1.2, 1.4, 1.6, 1.8, 2.0}) starts.push_back({a, b});
    size_t at = 0;
    for (const std::vector<double>& x : host.visited)
        if (at < starts.size() && std::fabs(x[0] - starts[at][0]) < 1e-9 && std::fabs(x[1] - starts[at][1]) < 1e-9)
            ++at, ++searches;
    EXPECT_EQ(searches, 18);
    EXPECT_NEAR(s.params[0].optimised, 1.2, 1e-2);
    EXPECT_NEAR(s.params[1].optimised, 1.9, 1e-2);
    EXPECT_NEAR(s.goals[0].optimised, 3, 1e-3);
    EXPECT_EQ(s.params[0].current, s.params[0].optimised);
}

TEST(Optimizer, RowsListsAndFindTexts) {
    OptimizerSettings s;
    for (int i = 0; i < 30; ++i) s.InsertParam(0);
    EXPECT_EQ(s.params.size(), 20u);
    s.DeleteGoal(3);
    ASSERT_EQ(s.goals.size(), 4u);
    EXPECT_EQ(s.goals[3].method, kGoalNone);
    s.goals[0].function = "a";
    s.InsertGoal(0);
    EXPECT_EQ(s.goals.size(), 5u);
    EXPECT_EQ(s.goals[1].function, "a");

    struct Case {
        const char* text;
        bool on;
        uint32_t type;
        const char* name;
        const char* param;
        const char* written;
    } cases[] = {
        {"R1", true, kStepBitComponent, "R1", "VALUE", "R1"},
        {"  *DEC Q1(BF)", false, kStepBitComponent, "Q1", "BF", "*DEC Q1(BF)"},
        {"PARAM GAIN", true, kStepBitSymbolic, "GAIN", "", "PARAM GAIN"},
        {"NPN Q2N2222 (BF)", true, kStepBitModel, "NPN Q2N2222", "BF", "NPN Q2N2222(BF)"},
        {"LIN R2(value)", true, kStepBitComponent, "R2", "value", "R2"},
    };
    for (const Case& c : cases) {
        StepVariable v;
        EXPECT_EQ(ParseOptimizerParamText(c.text, v), c.on) << c.text;
        EXPECT_EQ(v.settings & kStepTypeBits, c.type) << c.text;
        EXPECT_EQ(v.name, c.name);
        EXPECT_EQ(v.param, c.param);
        EXPECT_EQ(FormatOptimizerParamText(v), c.written);
    }
}

}  // namespace
