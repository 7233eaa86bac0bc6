// Integration coefficients, charge integration and the truncation-error step.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/residency.h"
#include "sim/engine/integration.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {
namespace {

class Integration : public ::testing::Test {
protected:
    void SetUp() override {
        FillOptionDefaultTexts(1);
        ParseSimulationOptions(true);
        SimpleChargeSlots = 2 * kHistorySlots;
        BjtBlockCount = MosfetBlockCount = 0;
        AllocateChargeStates();
        MaxTimeStep = 1.0;
    }
    void SetSteps(std::initializer_list<double> steps) {
        std::fill(std::begin(StepHistory), std::end(StepHistory), 0.0);
        int j = 0;
        for (double h : steps) StepHistory[j++] = h;
    }
    void Use(int method, int order) {
        WorkingMethod = method;
        IntegrationOrder = order;
        ComputeIntegrationCoefficients();
    }
    // Charge history of state s from q(t) at the present point and the older ones.
    template <class F>
    void FillHistory(int s, F q) {
        double t = 0;
        for (int j = 0; j < kHistorySlots; ++j) {
            StateValues[s + j] = q(t);
            t -= StepHistory[j];
        }
    }
};

// The states' image puts back every bit: zeros, negative zeros, NaNs and numbers, and
// the size.
TEST_F(Integration, StateValuesImageIsExact) {
    StateValues.assign(200, 0.0);
    StateValues[0] = -0.0, StateValues[63] = 1.5, StateValues[64] = std::nan(""), StateValues[199] = 1e-300;
    const std::vector<double> kept = StateValues;
    StateValuesImage image;
    KeepStateValues(image);
    EXPECT_EQ(image.values.size(), 4u);
    StateValues.assign(150, 7.0);
    RestoreStateValues(image);
    ASSERT_EQ(StateValues.size(), kept.size());
    EXPECT_EQ(std::memcmp(StateValues.data(), kept.data(), kept.size() * sizeof(double)), 0);
}

// Put back over states of the same size, whatever they hold (numbers, negative zeros,
// NaNs), the image gives the same bits as over states of another size.
TEST_F(Integration, StateValuesImageIsExactOverStatesOfItsSize) {
    StateValues.assign(300, 0.0);
    StateValues[3] = 2.0, StateValues[100] = -1e-300, StateValues[299] = std::nan("");
    const std::vector<double> kept = StateValues;
    StateValuesImage image;
    KeepStateValues(image);
    for (const double fill : {7.0, -0.0, std::nan(""), 0.0}) {
        StateValues.assign(300, fill);
        RestoreStateValues(image);
        ASSERT_EQ(StateValues.size(), kept.size());
        EXPECT_EQ(std::memcmp(StateValues.data(), kept.data(), kept.size() * sizeof(double)), 0) << fill;
    }
}

// States that take a few distinct values (a chain's devices at a few points) keep each
// value once and a number a state; many distinct values are kept as they are. Either way
// the image puts back every bit.
TEST_F(Integration, StateValuesImageKeepsFewDistinctValuesOnce) {
    struct Case {
        std::size_t count, period;  // state k holds value k % period (0 and -0 among them)
        bool numbered;  // when 4096 distinct values at most take less room so
    };
    const Case cases[] = {{1000, 3, true},      {20000, 4097, true}, {20000, 4098, false},
                          {5000, 4096, false}, {3000, 2999, false}, {64, 2, true}};
    for (const Case& c : cases) {
        StateValues.assign(c.count, 0.0);
        for (std::size_t k = 0; k < c.count; ++k) {
            const std::size_t v = k % c.period;
            StateValues[k] = v == 1 ? -0.0 : v == 2 ? std::nan("") : 0.25 * static_cast<double>(v);
        }
        const std::vector<double> kept = StateValues;
        StateValuesImage image;
        KeepStateValues(image);
        EXPECT_EQ(!image.index.empty(), c.numbered) << c.count << " " << c.period;
        if (c.numbered) {
            EXPECT_EQ(image.values.size(), std::min(c.count, c.period) - 1);  // +0 not kept
        }
        StateValues.assign(c.count, 7.0);
        RestoreStateValues(image);
        ASSERT_EQ(StateValues.size(), kept.size());
        EXPECT_EQ(std::memcmp(StateValues.data(), kept.data(), kept.size() * sizeof(double)), 0) << c.count;
    }
}

// Pages of states that hold only zeros are given back and read as zeros after; a page with
// a state that is not zero keeps it, and an image put back over them gives every bit.
TEST_F(Integration, ZeroChargeStatePagesAreGivenBack) {
    constexpr std::size_t kCount = 64 * 1024;  // 512 KiB, 128 pages of each vector
    StateValues.assign(kCount, 0.0);
    StateDerivatives.assign(kCount, 0.0);
    const std::size_t kept_at = 40000;
    StateValues[kept_at] = 2.5;
    StateValuesImage image;
    KeepStateValues(image);
    ReleaseZeroChargeStates();
    // Before any read, which would map the shared zero page.
    const auto begin = reinterpret_cast<std::uintptr_t>(StateValues.data());
    const std::vector<bool> values = Residency(begin, kCount * sizeof(double));
    const std::vector<bool> derivatives =
        Residency(reinterpret_cast<std::uintptr_t>(StateDerivatives.data()), kCount * sizeof(double));
    RestoreStateValues(image);
    for (std::size_t k = 0; k < kCount; ++k) {
        ASSERT_EQ(std::bit_cast<uint64_t>(StateValues[k]), std::bit_cast<uint64_t>(k == kept_at ? 2.5 : 0.0)) << k;
        ASSERT_EQ(std::bit_cast<uint64_t>(StateDerivatives[k]), 0u) << k;
    }
    if (values.empty() || derivatives.empty()) GTEST_SKIP() << "no residency query here";
    const std::size_t kept_page = ((begin + kept_at * sizeof(double)) >> 12) - (begin >> 12);
    EXPECT_TRUE(values[kept_page]);
    int resident = 0;
    for (const std::vector<bool>* pages : {&values, &derivatives})
        for (bool r : *pages) resident += r;
    EXPECT_LE(resident, 5);  // the kept page and the partial pages at the ends
}

// A DC sweep's states are made as zeros given back, and a clear neither reads nor keeps
// the pages given back, here where a read would make them present again: afterwards only
// the pages written since (and the partial pages at the ends) are present, and every
// state is +0, the negative zero and the number written included.
TEST_F(Integration, GivenBackChargeStatesStayAbsentThroughAClear) {
    constexpr std::size_t kPages = 128;
    const int sub_mode = AnalysisSubMode;
    AnalysisSubMode = kSubModeDcSweep;
    SimpleChargeSlots = static_cast<int>(kPages * 4096 / sizeof(double));
    AllocateChargeStates();
    AnalysisSubMode = sub_mode;
    const std::size_t count = StateValues.size();
    ASSERT_EQ(count, StateDerivatives.size());
    ASSERT_EQ(count, kPages * 512);
    const auto residency = [count](const std::vector<double>& v) {
        return Residency(reinterpret_cast<std::uintptr_t>(v.data()), count * sizeof(double));
    };
    const auto resident = [](const std::vector<bool>& pages) { return std::count(pages.begin(), pages.end(), true); };
    const std::vector<bool> made = residency(StateValues), made_derivatives = residency(StateDerivatives);
    StateValues[100 * 512 + 3] = 2.5;
    StateDerivatives[7 * 512] = -0.0;
    ASSERT_EQ(ClearChargeStates(), 0);
    const std::vector<bool> cleared = residency(StateValues), cleared_derivatives = residency(StateDerivatives);
    for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(std::bit_cast<uint64_t>(StateValues[k]), 0u) << k;
        ASSERT_EQ(std::bit_cast<uint64_t>(StateDerivatives[k]), 0u) << k;
    }
    if (made.empty() || cleared.empty()) GTEST_SKIP() << "no residency query here";
    EXPECT_LE(resident(made) + resident(made_derivatives), 4);
    EXPECT_LE(resident(cleared) + resident(cleared_derivatives), 6);
}

TEST_F(Integration, TrapezoidalCoefficientsAreClosedForm) {
    SetSteps({2e-6});
    Use(kTrapezoidal, 1);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[0], 1 / 2e-6);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[1], -1 / 2e-6);
    Use(kTrapezoidal, 2);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[0], 2 / 2e-6);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[1], 1.0);
    EXPECT_EQ(Ag0, IntegrationCoefficients[0]);
    EXPECT_EQ(Ag1, 1.0);

    // An unknown order leaves everything as it was.
    Use(kTrapezoidal, 3);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[0], 2 / 2e-6);
    EXPECT_DOUBLE_EQ(Ag1, 1.0);
}

TEST_F(Integration, GearCoefficientsAreClosedForm) {
    const double h0 = 1e-3, h1 = 3e-3;
    SetSteps({h0, h1});
    Use(kGear, 1);  // backward Euler
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[0], 1 / h0);
    EXPECT_DOUBLE_EQ(IntegrationCoefficients[1], -1 / h0);
    Use(kGear, 2);  // second-order BDF with unequal steps
    EXPECT_NEAR(IntegrationCoefficients[0], (2 * h0 + h1) / (h0 * (h0 + h1)), 1e-9);
    EXPECT_NEAR(IntegrationCoefficients[1], -(h0 + h1) / (h0 * h1), 1e-9);
    EXPECT_NEAR(IntegrationCoefficients[2], h0 / (h1 * (h0 + h1)), 1e-9);
    SetSteps({h0, h0});
    Use(kGear, 2);
    EXPECT_NEAR(IntegrationCoefficients[0], 1.5 / h0, 1e-9);
    EXPECT_NEAR(IntegrationCoefficients[1], -2 / h0, 1e-9);
    EXPECT_NEAR(IntegrationCoefficients[2], 0.5 / h0, 1e-9);
}

TEST_F(Integration, GearOfOrderKIsExactOnPolynomialsOfDegreeK) {
    SetSteps({1.0, 1.3, 0.7, 1.9, 0.5, 1.1});
    for (int k = 1; k <= kMaxGearOrder; ++k) {
        Use(kGear, k);
        for (int degree = 0; degree <= k; ++degree) {
            // x(t) = t^degree + 1, derivative at t = 0 is 1 for degree 1, else 0.
            double sum = 0, t = 0;
            for (int j = 0; j <= k; ++j) {
                sum += IntegrationCoefficients[j] * (std::pow(t, degree) + 1);
                t -= StepHistory[j];
            }
            EXPECT_NEAR(sum, degree == 1 ? 1.0 : 0.0, 1e-9) << "order " << k << " degree " << degree;
        }
        // One degree more is not exact.
        double sum = 0, t = 0;
        for (int j = 0; j <= k; ++j) {
            sum += IntegrationCoefficients[j] * std::pow(t, k + 1);
            t -= StepHistory[j];
        }
        EXPECT_GT(std::fabs(sum), 1e-6) << "order " << k;
    }
}

TEST_F(Integration, IntegrateChargeGivesTheCompanionModel) {
    SetSteps({0.5, 0.5, 0.5});
    // Gear of orders 1 to 3 on q = t^k: the derivative at 0 is 0 (k > 1) or 1.
    for (int k = 1; k <= 3; ++k) {
        Use(kGear, k);
        FillHistory(0, [k](double t) { return std::pow(t + 1, k); });
        double geq = -1, ceq = -1;
        IntegrateCharge(geq, ceq, 2e-12, 0);
        EXPECT_NEAR(StateDerivatives[0], k, 1e-9) << k;
        EXPECT_DOUBLE_EQ(geq, IntegrationCoefficients[0] * 2e-12);
        EXPECT_DOUBLE_EQ(ceq, StateDerivatives[0] - IntegrationCoefficients[0] * StateValues[0]);
    }
    // Trapezoidal order 2 with a constant charge: the current alternates.
    Use(kTrapezoidal, 2);
    FillHistory(4, [](double) { return 1e-9; });
    StateDerivatives[5] = 3e-3;
    IntegrateChargeDerivative(4);
    EXPECT_DOUBLE_EQ(StateDerivatives[4], -3e-3);

    // Orders that the four history slots cannot hold leave the outputs alone.
    Use(kGear, 4);
    double geq = 7, ceq = 8;
    IntegrateCharge(geq, ceq, 1, 0);
    EXPECT_EQ(geq, 7);
    EXPECT_EQ(ceq, 8);
}

TEST_F(Integration, TruncationStepFollowsTheDividedDifferenceFormula) {
    SetSteps({1e-6, 2e-6, 1.5e-6, 1e-6});
    MaxTimeStep = 1.0;
    struct Case {
        int method, order;
        double factor;
    };
    for (const Case c : {Case{kTrapezoidal, 1, 0.5}, Case{kTrapezoidal, 2, 0.08333333333},
                         Case{kGear, 1, 0.5}, Case{kGear, 2, 0.2222222222}}) {
        Use(c.method, c.order);
        // q = a t^(order+1): its divided difference of that order is a exactly.
        const double a = 1e6;
        FillHistory(0, [&](double t) { return a * std::pow(t + 1e-5, c.order + 1); });
        StateDerivatives[0] = 2e-3;
        StateDerivatives[1] = -1e-3;
        const double h = StepHistory[0];
        const double tol = std::max(Options.abstol + Options.reltol * 2e-3,
                                    Options.reltol * std::max({std::fabs(StateValues[0]), std::fabs(StateValues[1]),
                                                               Options.chgtol}) / h);
        double del = Options.trtol * tol / std::max(Options.abstol, c.factor * a);
        if (c.order == 2) del = std::sqrt(del);
        EXPECT_NEAR(ChargeTruncationStep(0, 1e20), del * del, del * del * 1e-6) << c.method << c.order;
        EXPECT_EQ(ChargeTruncationStep(0, 1e-30), 1e-30);
        // The second state never changes, so the first one sets the step.
        EXPECT_NEAR(TruncationStep(), std::min(del, MaxTimeStep), del * 1e-6);
        // Another TRTOL, all else as it was: the step follows it at once.
        const double trtol = Options.trtol;
        Options.trtol = 2 * trtol;
        const double wider = c.order == 2 ? del * std::sqrt(2.0) : 2 * del;
        EXPECT_NEAR(TruncationStep(), std::min(wider, MaxTimeStep), del * 1e-6) << c.method << c.order;
        Options.trtol = trtol;
    }
    // Order 3 would read a fifth history value, past the state's four slots.
    Use(kGear, 3);
    EXPECT_EQ(ChargeTruncationStep(0, 5.0), 5.0);
}

TEST_F(Integration, ConstantChargeIsLimitedByMaximumStepAndDoubling) {
    SetSteps({1e-6, 1e-6, 1e-6});
    Use(kTrapezoidal, 2);
    FillHistory(0, [](double) { return 1e-12; });
    FillHistory(4, [](double) { return 0.0; });
    // d[0] = 0: del = TRTOL * tol / ABSTOL, far above the step.
    MaxTimeStep = 1.0;
    EXPECT_NEAR(std::sqrt(ChargeTruncationStep(0, 1e20)),
                std::sqrt(Options.trtol * (Options.reltol * 1e-12 / 1e-6) / Options.abstol), 1e-9);
    MaxTimeStep = 5e-6;
    EXPECT_DOUBLE_EQ(TruncationStep(), 5e-6);
    EXPECT_DOUBLE_EQ(TruncationStepLimited(), 2e-6);
}

TEST_F(Integration, BlocksCountOnlyTheirFirstThreeCharges) {
    SimpleChargeSlots = 0;
    BjtBlockCount = 1;
    MosfetBlockCount = 1;
    AllocateChargeStates();
    ASSERT_EQ(StateValues.size(), size_t(kHistorySlots * (kBjtBlockGroups + kMosfetBlockGroups)));
    SetSteps({1e-6, 1e-6, 1e-6});
    Use(kGear, 1);
    MaxTimeStep = 1.0;
    // A moving charge in the fourth group of the bipolar block is not a charge state.
    FillHistory(3 * kHistorySlots, [](double t) { return 1e3 * t * t; });
    EXPECT_DOUBLE_EQ(TruncationStep(), 1.0);
    // In the third group of the MOSFET block it is.
    FillHistory((5 + 2) * kHistorySlots, [](double t) { return 1e3 * t * t; });
    EXPECT_LT(TruncationStep(), 1e-3);
}

// The pass over all states screens out those that cannot lower the step before it
// divides; the result must be exactly the state-by-state one, whatever the charges. An
// odd count of charge states (63 simple ones, three of a bipolar block, three of a MOSFET
// block) leaves one over when they are screened in pairs.
TEST_F(Integration, ScreenedPassEqualsStateByStateSteps) {
    SimpleChargeSlots = 63 * kHistorySlots;
    BjtBlockCount = MosfetBlockCount = 1;
    AllocateChargeStates();
    std::vector<int> charges;
    for (int s = 0; s < SimpleChargeSlots; s += kHistorySlots) charges.push_back(s);
    for (int g = 0; g < 3; ++g) charges.push_back(SimpleChargeSlots + g * kHistorySlots);
    for (int g = 0; g < 3; ++g) charges.push_back(SimpleChargeSlots + (kBjtBlockGroups + g) * kHistorySlots);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> pick(0, 5);
    int screened_cases = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const double h = std::pow(10.0, -12 + 6 * std::fabs(unit(random)));
        SetSteps({h, h * (1 + unit(random) * 0.9), h * (1 + unit(random) * 0.9), h});
        Use(trial % 2 ? kTrapezoidal : kGear, 1 + trial % 4 / 2);
        const double scale = std::pow(10.0, -18 + 12 * std::fabs(unit(random)));
        for (size_t k = 0; k < StateValues.size(); ++k) {
            // Smooth charges, constants, zeros, steps and equal neighbours.
            const size_t s = k / kHistorySlots * kHistorySlots, j = k % kHistorySlots;
            switch (pick(random) + static_cast<int>(s) % 2) {
            case 0: StateValues[k] = 0; break;
            case 1: StateValues[k] = scale; break;
            case 2: StateValues[k] = j > 0 ? StateValues[k - 1] : scale * unit(random); break;
            default: StateValues[k] = scale * (1 + 1e-3 * j * unit(random)); break;
            }
            StateDerivatives[k] = scale / h * unit(random);
        }
        double expected = 1e20;
        for (int s : charges) expected = ChargeTruncationStep(s, expected);
        MaxTimeStep = 1e30;
        ASSERT_EQ(TruncationStep(), std::sqrt(expected)) << trial;
        if (expected < 1e20) ++screened_cases;
        // A maximum step near the states' own: the pass starts from it (or from the doubled
        // step) and must still land on exactly the same step.
        MaxTimeStep = std::sqrt(expected) * std::pow(2.0, unit(random));
        const double unlimited = std::min(std::sqrt(expected), MaxTimeStep);
        ASSERT_EQ(TruncationStep(), unlimited) << trial;
        ASSERT_EQ(TruncationStepLimited(), std::min(unlimited, 2.0 * StepHistory[0])) << trial;
        // The same charges again (the pass begins with the state that set the last bound).
        ASSERT_EQ(TruncationStep(), unlimited) << trial;
    }
    EXPECT_GT(screened_cases, 100);
}

// The shift moves every group one slot back, but the junction groups of the MOSFET blocks
// while they hold zeros; a changed layout or setting moves the groups it now names.
TEST_F(Integration, ShiftMovesTheGroupsTheLayoutNames) {
    SimpleChargeSlots = 3 * kHistorySlots;
    BjtBlockCount = 1;
    MosfetBlockCount = 2;
    for (int shifted : {kMosfetGateChargeGroups, kMosfetChargeGroups, kMosfetGateChargeGroups}) {
        MosfetShiftedGroups = shifted;
        AllocateChargeStates();
        for (size_t k = 0; k < StateValues.size(); ++k) StateValues[k] = StateDerivatives[k] = k + 1.0;
        ShiftChargeHistory();
        const int first_mosfet_group = 3 + kBjtBlockGroups;
        for (size_t g = 0; g < StateValues.size() / kHistorySlots; ++g) {
            const int in_block = static_cast<int>(g) - first_mosfet_group;
            const bool moved = in_block < 0 || in_block % kMosfetBlockGroups < shifted;
            for (int j = 0; j < kHistorySlots; ++j) {
                const double was = g * kHistorySlots + j + 1.0;
                const double expected = moved && j > 0 ? was - 1 : was;
                ASSERT_EQ(StateValues[g * kHistorySlots + j], expected) << shifted << " " << g << " " << j;
                ASSERT_EQ(StateDerivatives[g * kHistorySlots + j], expected) << shifted << " " << g << " " << j;
            }
        }
    }
    MosfetShiftedGroups = kMosfetChargeGroups;
}

TEST_F(Integration, HistoryShiftsAndRepeats) {
    for (int j = 0; j < kHistorySlots; ++j) StateValues[j] = StateDerivatives[j] = j + 1;
    ShiftChargeHistory();
    EXPECT_EQ(StateValues[1], 1);
    EXPECT_EQ(StateValues[2], 2);
    EXPECT_EQ(StateValues[3], 3);
    StateDerivatives[1] = 9;
    RepeatLastAccepted();
    EXPECT_EQ(StateDerivatives[2], 9);
    EXPECT_EQ(StateDerivatives[3], 9);
    EXPECT_EQ(ClearChargeStates(), 0);
    EXPECT_EQ(StateValues[1], 0);
}

}  // namespace
}  // namespace ob7
