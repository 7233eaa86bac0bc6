// The AC stamp protocol: the first load records, later loads replay, noise mode
// transposes, and the helpers put the documented entries in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <utility>
#include <vector>

#include "foundation/message_codes.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/noise_sources.h"
#include "sim/engine/solver_state.h"
#include "sim/engine/sparse_matrix_internal.h"

namespace ob7 {
namespace {

// One AC kind whose load a test scripts.
std::function<int()> ScriptedLoad;
int LoadScripted() { return ScriptedLoad ? ScriptedLoad() : 0; }
std::function<int(double)> ScriptedNoise;
int NoiseScripted(double f) { return ScriptedNoise ? ScriptedNoise(f) : 0; }
const AcKindHandler kScriptedKind{AcStage::Resistors, 0, LoadScripted, AcCurrentRank::None, nullptr,
                                  NoiseRank::Resistors, NoiseScripted};
// A kind that splits its load into the constant and the varying part.
std::function<int()> ScriptedSplitLoad;
int LoadScriptedSplit() { return ScriptedSplitLoad ? ScriptedSplitLoad() : 0; }
const AcKindHandler kScriptedSplitKind{AcStage::Capacitors, 0, LoadScriptedSplit, AcCurrentRank::None, nullptr,
                                       NoiseRank::None, nullptr, true};
// One that splits and loads after the scripted whole kind.
std::function<int()> ScriptedLateSplitLoad;
int LoadScriptedLateSplit() { return ScriptedLateSplitLoad ? ScriptedLateSplitLoad() : 0; }
const AcKindHandler kScriptedLateSplitKind{AcStage::Switches, 0, LoadScriptedLateSplit, AcCurrentRank::None, nullptr,
                                           NoiseRank::None, nullptr, true};

class AcLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAcKind(&kScriptedKind);
        RegisterAcKind(&kScriptedSplitKind);
        RegisterAcKind(&kScriptedLateSplitKind);
        Noise = {};
        ScriptedLoad = nullptr;
        ScriptedSplitLoad = nullptr;
        ScriptedLateSplitLoad = nullptr;
        ScriptedNoise = nullptr;
    }
    void TearDown() override {
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
        AcTrail = nullptr;
        FreeAcVectors();
        FreeNoiseTables();
        Noise = {};
        ScriptedLoad = nullptr;
        ScriptedSplitLoad = nullptr;
        ScriptedLateSplitLoad = nullptr;
        ScriptedNoise = nullptr;
    }
    // Builds the AC matrix with a first load at 1 kHz and preorders it.
    void Build(int equations) {
        EquationCount = equations;
        AllocateAcVectors();
        ASSERT_EQ(CreateCircuitMatrix(&AcMatrix, 1e-3, 1e-13), 0);
        AcTrail = &trail_;
        SetAcFrequency(1000.0);
        AcFirstLoad = 1;
        ASSERT_EQ(AcLoad(), 0);
        AcFirstLoad = 0;
        ASSERT_EQ(PreorderCircuitMatrix(AcMatrix), 0);
    }
    // Loads at f and solves.
    void LoadAndSolve(double f) {
        SetAcFrequency(f);
        ASSERT_EQ(AcLoad(), 0);
        ASSERT_EQ(FactorComplexLU(AcMatrix), 0);
        SolveMatrix(AcMatrix, AcRightHandSide.data(), AcSolution.data());
        AcSolution[0] = AcSolution[1] = 0;
    }
    void Solve(int equations, double f) {
        Build(equations);
        LoadAndSolve(f);
    }
    // The solutions at each frequency of one matrix build, whole loads or the split road.
    std::vector<std::vector<double>> Sweep(int equations, const std::vector<double>& frequencies, bool split) {
        Build(equations);
        if (split) { EXPECT_EQ(PrepareAcLoadParts(), 0); }
        std::vector<std::vector<double>> solutions;
        for (double f : frequencies) {
            LoadAndSolve(f);
            solutions.push_back(AcSolution);
        }
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
        FreeAcVectors();
        return solutions;
    }
    MatrixElementTrail trail_;
};

// Two RC sections driven by a 1 V source, the source and resistors constant, the
// capacitors varying: loaded once and restored, the solutions are those of whole loads
// to the bit, and the first section at its corner matches 1 / (1 + j w R C) when the
// second is left off. The varying part is capacitances alone (replayed from the kept
// values) or has another susceptance beside them (loaded at each frequency); a kind that
// does not split may write an element of the replayed capacitances too.
TEST_F(AcLoadTest, SplitLoadGivesTheWholeLoadsSolutions) {
    constexpr double R = 1e3, C = 1e-6;
    const std::vector<double> frequencies{1.0, 159.15494309189535, 1e4, 3e5};
    struct Case {
        bool second_section;
        bool other_susceptance;
        // A kind that loads whole writes an element (the source node's) that only the
        // capacitances of a kind loaded after it write again.
        bool whole_kind_susceptance;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, false},
                         Case{true, false, true}}) {
        ScriptedLoad = [c] { return c.whole_kind_susceptance ? AcStampSusceptance(1, 0, 0.3 * AcOmega * C) : 0; };
        ScriptedLateSplitLoad = [c] {
            return c.whole_kind_susceptance && AcStampsPart(true) ? AcStampCapacitance(1, 0, 0.7 * C) : 0;
        };
        ScriptedSplitLoad = [c] {
            int e = 0;
            if (AcStampsPart(false)) e = AcStampVoltageSource(4, 1, 0, 1.0, 0.0);
            if (!e && AcStampsPart(false)) e = AcStampConductance(1, 2, 1 / R);
            if (!e && AcStampsPart(true)) e = AcStampCapacitance(2, 0, C);
            if (c.second_section) {
                if (!e && AcStampsPart(false)) e = AcStampConductance(2, 3, 1 / R);
                if (!e && AcStampsPart(true)) e = AcStampCapacitance(3, 0, 2 * C);
                if (!e && AcStampsPart(true)) e = AcStampCapacitance(2, 3, 0.5 * C);  // floating
            }
            if (c.other_susceptance && !e && AcStampsPart(true)) e = AcStampSusceptance(3, 2, 1e-3 * AcOmega * C);
            return e;
        };
        const auto whole = Sweep(4, frequencies, false);
        const auto split = Sweep(4, frequencies, true);
        ASSERT_EQ(whole.size(), split.size());
        for (size_t i = 0; i < whole.size(); ++i)
            for (size_t k = 2; k < whole[i].size(); ++k) EXPECT_EQ(split[i][k], whole[i][k]) << i << " " << k;
        if (!c.second_section) {
            const double f = frequencies[1];
            const std::complex<double> h = 1.0 / std::complex<double>(1.0, 2 * std::numbers::pi * f * R * C);
            EXPECT_NEAR(split[1][4], h.real(), 1e-12);
            EXPECT_NEAR(split[1][5], h.imag(), 1e-12);
        }
    }
}

// A transistor's small-signal stamps: capacitive entries at unsymmetric places, some
// holding the sum of two capacitances, beside a transconductance. Its Varying part is
// replayed from the kept capacitances without calling its load again, and the solutions
// are those of whole loads to the bit.
TEST_F(AcLoadTest, CapacitiveStampsReplayWithoutTheLoad) {
    int varying_loads = 0;
    ScriptedSplitLoad = [&varying_loads] {
        int e = 0;
        if (AcStampsPart(false)) e = AcStampVoltageSource(4, 1, 0, 1.0, 0.0);
        if (!e && AcStampsPart(false)) e = AcStampConductance(1, 2, 1e-3);
        if (!e && AcStampsPart(false)) e = AcStampRealTransconductance(2, 0, 3, 0, 2e-3);
        if (!e && AcStampsPart(false)) e = AcStampConductance(3, 0, 1e-4);
        if (AcLoadPart == AcPart::Varying) ++varying_loads;
        if (!e && AcStampsPart(true)) e = AcAddCapacitive(2, 2, 1e-12 + 2e-13);
        if (!e && AcStampsPart(true)) e = AcAddCapacitive(2, 3, -2e-13);
        if (!e && AcStampsPart(true)) e = AcAddCapacitive(3, 2, -2e-13);
        if (!e && AcStampsPart(true)) e = AcAddCapacitive(3, 3, 2e-13 + 5e-13);
        return e;
    };
    const std::vector<double> frequencies{10.0, 1e6, 3e8, 1e10};
    const auto whole = Sweep(4, frequencies, false);
    varying_loads = 0;
    const auto split = Sweep(4, frequencies, true);
    EXPECT_EQ(varying_loads, 1);  // the recording; every frequency after it replays
    for (size_t i = 0; i < whole.size(); ++i)
        for (size_t k = 2; k < whole[i].size(); ++k) EXPECT_EQ(split[i][k], whole[i][k]) << i << " " << k;
}

// A chain of op-amp all-pass sections (a transconductance into a capacitive node, a unit
// voltage follower, feedback resistors): an unsymmetric matrix with fill-ins, whose
// columns for the resistors' and followers' equations do not depend on the capacitors.
// On the split road a refactorisation computes only the columns that vary and keeps the
// others' factors; its solutions are still those of whole loads to the bit.
TEST_F(AcLoadTest, SplitLoadKeepsTheFactorsThatDoNotVary) {
    constexpr int kSections = 6;
    // Equations: the source's branch 1, then per section its input x, the inverting input m,
    // the non-inverting input p, the gain node g, the follower's output o and branch b.
    auto x = [](int k) { return k == 0 ? 2 : 3 + 6 * (k - 1) + 5; };  // the output of section k
    const int equations = 2 + 6 * kSections;
    ScriptedSplitLoad = [x] {
        int e = 0;
        const bool constant = AcStampsPart(false), varying = AcStampsPart(true);
        if (constant) e = AcStampVoltageSource(1, x(0), 0, 1.0, 0.0);
        for (int k = 1; k <= kSections && !e; ++k) {
            const int first = 3 + 6 * (k - 1), m = first, p = first + 1, g = first + 2, o = first + 3, b = first + 4;
            const int in = x(k - 1), out = x(k);
            if (constant) {
                e = AcStampConductance(in, m, 1e-4);
                if (!e) e = AcStampConductance(m, out, 1e-4);
                if (!e) e = AcStampConductance(in, p, 1e-4);
                if (!e) e = AcStampConductance(p, m, 5e-7);
                if (!e) e = AcStampRealTransconductance(p, m, 0, g, 1e-3);
                if (!e) e = AcStampConductance(g, 0, 1e-8);
                if (!e) e = AcStampBranchIncidence(b, o, 0);  // V(o) follows V(g)
                if (!e) e = AcAddReal(b, g, -1.0);
                if (!e) e = AcStampConductance(o, out, 1.0 / 75);
            }
            if (varying && !e) e = AcStampCapacitance(p, 0, 1.59e-9);
            if (varying && !e) e = AcStampCapacitance(g, 0, 30e-12);
        }
        return e;
    };
    const std::vector<double> frequencies{10.0, 1e3, 1e4, 1e5, 1e6};
    const auto whole = Sweep(equations, frequencies, false);
    Build(equations);
    ASSERT_EQ(PrepareAcLoadParts(), 0);
    for (size_t i = 0; i < frequencies.size(); ++i) {
        LoadAndSolve(frequencies[i]);
        for (size_t k = 2; k < AcSolution.size(); ++k) EXPECT_EQ(AcSolution[k], whole[i][k]) << i << " " << k;
    }
    const PackedFactors& f = AcMatrix->lu;
    ASSERT_TRUE(f.complexListed);
    EXPECT_TRUE(f.varyingFactorsKept);
    const auto kept = std::count(f.complexVaries.begin() + 1, f.complexVaries.end(), 0);
    EXPECT_GT(kept, kSections);
    EXPECT_LT(kept, equations);
    // At 1 kHz, below the sections' corner (1 / 2 pi 10k 1.59n = 10 kHz) and far below the
    // op-amps' gain-bandwidth, each section turns the phase by -2 atan(f / 10 kHz) at unit
    // gain.
    const double phase = -2 * kSections * std::atan(1e3 / (1.0 / (2 * std::numbers::pi * 1e4 * 1.59e-9)));
    const std::complex<double> out(whole[1][2 * x(kSections)], whole[1][2 * x(kSections) + 1]);
    EXPECT_NEAR(std::abs(out), 1.0, 1e-3);
    EXPECT_NEAR(std::remainder(std::arg(out) - phase, 2 * std::numbers::pi), 0.0, 1e-2);
}

// A transistor without a substrate junction stamps its capacitances of zero too: those
// stamps add nothing at any frequency, so the elements only they write stay constant and
// the factors depending on them alone are kept, as without the stamps; the solutions are
// still those of whole loads to the bit.
TEST_F(AcLoadTest, ZeroCapacitancesLeaveTheirElementsConstant) {
    const std::vector<double> frequencies{10.0, 1e4, 1e7};
    std::vector<long> kept;
    for (const bool zero_stamps : {false, true}) {
        SCOPED_TRACE(zero_stamps);
        ScriptedSplitLoad = [zero_stamps] {
            int e = 0;
            // An RC section driven by the source (branch 5), and apart from it a resistive
            // pair (nodes 3 and 4) driven by a current, where the transistor sits.
            if (AcStampsPart(false)) e = AcStampVoltageSource(5, 1, 0, 1.0, 0.0);
            if (!e && AcStampsPart(false)) e = AcStampConductance(1, 2, 1e-3);
            if (!e && AcStampsPart(true)) e = AcStampCapacitance(2, 0, 1e-9);
            for (auto [a, b] : {std::pair{3, 4}, {3, 0}, {4, 0}})
                if (!e && AcStampsPart(false)) e = AcStampConductance(a, b, 1e-3);
            if (AcStampsPart(false)) AcAddExcitation(3, 1e-3, 0.0);
            if (zero_stamps)
                for (auto [row, col] : {std::pair{3, 3}, {3, 4}, {4, 3}, {4, 4}})
                    if (!e && AcStampsPart(true)) e = AcAddCapacitive(row, col, 0.0);
            return e;
        };
        const auto whole = Sweep(5, frequencies, false);
        Build(5);
        ASSERT_EQ(PrepareAcLoadParts(), 0);
        for (size_t i = 0; i < frequencies.size(); ++i) {
            LoadAndSolve(frequencies[i]);
            for (size_t k = 2; k < AcSolution.size(); ++k) EXPECT_EQ(AcSolution[k], whole[i][k]) << i << " " << k;
            // 1 mA into 1 mS beside 1 mS in series with 1 mS: 2/3 V.
            EXPECT_NEAR(AcSolution[2 * 3], 2.0 / 3, 1e-12);
        }
        const PackedFactors& f = AcMatrix->lu;
        ASSERT_TRUE(f.varyingFactorsKept);
        kept.push_back(std::count(f.complexVaries.begin() + 1, f.complexVaries.end(), 0));
    }
    EXPECT_GT(kept[0], 0);
    EXPECT_EQ(kept[1], kept[0]);
}

// Between loads of the parts only the elements the varying part stamps are put back: an
// element of the constant part that something else wrote keeps that value until a run
// taking up the kept matrix prepares the parts again.
TEST_F(AcLoadTest, KeptMatrixTakenUpRestoresEveryElement) {
    ScriptedSplitLoad = [] {
        int e = 0;
        if (AcStampsPart(false)) e = AcStampVoltageSource(3, 1, 0, 1.0, 0.0);
        if (!e && AcStampsPart(false)) e = AcStampConductance(1, 2, 1e-3);
        if (!e && AcStampsPart(true)) e = AcStampCapacitance(2, 0, 1e-6);
        return e;
    };
    Build(3);
    ASSERT_EQ(PrepareAcLoadParts(), 0);
    LoadAndSolve(100.0);
    const std::vector<double> first = AcSolution;
    MatrixElement* conductance = GetMatrixElement(AcMatrix, 1, 2);
    const double kept = conductance->real;
    conductance->real = 5.0;
    LoadAndSolve(100.0);
    EXPECT_EQ(conductance->real, 5.0);
    ASSERT_EQ(PrepareAcLoadParts(), 0);
    LoadAndSolve(100.0);
    EXPECT_EQ(conductance->real, kept);
    for (size_t k = 2; k < first.size(); ++k) EXPECT_EQ(AcSolution[k], first[k]) << k;
}

// Each load clears only the right-hand side entries written since the last one: across a
// sweep, with a constant excitation (branch 5), a varying one (node 2), a current source
// to ground (node 3) and an entry excited at the first point alone (node 4), the right-
// hand side holds exactly the present point's excitation, in the ordinary AC problem and,
// in noise mode, in the saved excitation beside the unit excitation of the output (node 1).
TEST_F(AcLoadTest, EachLoadLeavesOnlyItsOwnExcitation) {
    const std::vector<double> frequencies{10.0, 1e3, 1e5};
    for (const int noise : {0, 1}) {
        SCOPED_TRACE(noise);
        Noise = {};
        Noise.flag = noise;
        Noise.output_plus = 1;
        ScriptedSplitLoad = [] {
            int e = 0;
            if (AcStampsPart(false)) e = AcStampVoltageSource(5, 1, 0, 2.0, -1.0);
            for (int n = 1; n <= 3 && !e && AcStampsPart(false); ++n) e = AcStampConductance(n, n + 1, 1e-3);
            if (!e && AcStampsPart(false)) e = AcStampConductance(4, 0, 1e-3);
            if (!e && AcStampsPart(true)) {
                e = AcStampSusceptance(2, 0, 1e-9 * AcOmega);
                AcAddExcitation(2, 0.0, AcFrequency);
            }
            return e;
        };
        bool first_point = true;
        ScriptedLoad = [&first_point] {
            AcAddExcitation(3, 1e-3, 0.0);
            AcAddExcitation(0, -1e-3, 0.0);
            if (first_point) AcAddExcitation(4, 7.0, 7.0);
            return 0;
        };
        Build(5);
        ASSERT_EQ(PrepareAcLoadParts(), 0);
        for (const double f : frequencies) {
            SCOPED_TRACE(f);
            first_point = f == frequencies.front();
            SetAcFrequency(f);
            ASSERT_EQ(AcLoad(), 0);
            std::vector<double> excitation(12, 0.0);
            excitation[10] = 2.0, excitation[11] = -1.0;
            excitation[5] = f;
            excitation[6] = 1e-3;
            excitation[0] = -1e-3;
            if (first_point) excitation[8] = excitation[9] = 7.0;
            std::vector<double> unit(12, 0.0);
            unit[2] = -1.0;
            if (noise) {
                EXPECT_EQ(SavedExcitation, excitation);
                EXPECT_EQ(AcRightHandSide, unit);
            } else {
                excitation[0] = 0;  // ground's entry is dropped
                EXPECT_EQ(AcRightHandSide, excitation);
            }
        }
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
        FreeAcVectors();
    }
}

// A source of the constant part that is the noise input notes its excitation when the
// parts are prepared, and is not loaded again: every later load keeps that note, which
// the input noise divides by, beside the varying part's stamps.
TEST_F(AcLoadTest, ConstantPartKeepsTheNoiseInputNote) {
    Noise.flag = 1;
    Noise.output_plus = 2;
    Noise.input_plus = 1;
    const std::complex<double> input(2.0, 0.5);
    ScriptedSplitLoad = [input] {
        int e = 0;
        if (AcStampsPart(false)) {
            NoteNoiseInputSource(1, 0, 3, true, input);
            e = AcStampVoltageSource(3, 1, 0, input.real(), input.imag());
            if (!e) e = AcStampConductance(1, 2, 1e-3);
        }
        if (!e && AcStampsPart(true)) e = AcStampCapacitance(2, 0, 1e-6);
        return e;
    };
    Build(3);
    ASSERT_EQ(PrepareAcLoadParts(), 0);
    for (const double f : {10.0, 1e4}) {
        SCOPED_TRACE(f);
        SetAcFrequency(f);
        ASSERT_EQ(AcLoad(), 0);
        ASSERT_EQ(Noise.input_excitation.size(), 1u);
        EXPECT_EQ(Noise.input_excitation[0].first, 3);
        EXPECT_EQ(Noise.input_excitation[0].second, input);
    }
}

// A varying part that fails while the parts are recorded leaves whole loads: they record
// the trail again (the parts' preparation let it go) and give the whole loads' solutions.
TEST_F(AcLoadTest, FailedPartsLeaveWholeLoadsThatRecordAgain) {
    bool fail = false;
    ScriptedSplitLoad = [&fail] {
        int e = 0;
        if (AcStampsPart(false)) e = AcStampVoltageSource(3, 1, 0, 1.0, 0.0);
        if (!e && AcStampsPart(false)) e = AcStampConductance(1, 2, 1e-3);
        if (!e && AcStampsPart(true)) e = fail && AcFirstLoad ? kMsgInsufficientMemory : AcStampCapacitance(2, 0, 1e-6);
        return e;
    };
    const auto whole = Sweep(3, {100.0, 1e4}, false);
    Build(3);
    fail = true;
    EXPECT_EQ(PrepareAcLoadParts(), kMsgInsufficientMemory);
    fail = false;
    for (size_t i = 0; i < whole.size(); ++i) {
        LoadAndSolve(i == 0 ? 100.0 : 1e4);
        EXPECT_FALSE(trail_.elements.empty());
        for (size_t k = 2; k < whole[i].size(); ++k) EXPECT_EQ(AcSolution[k], whole[i][k]) << i << " " << k;
    }
}

// A 1 V source into R = 1 kohm and C = 1 uF to ground: the low-pass response
// 1 / (1 + j w R C), magnitude and phase, after a first load at another frequency.
TEST_F(AcLoadTest, RcLowPassMatchesClosedForm) {
    constexpr double R = 1e3, C = 1e-6;
    ScriptedLoad = [] {
        int e = AcStampVoltageSource(3, 1, 0, 1.0, 0.0);
        if (!e) e = AcStampConductance(1, 2, 1 / R);
        if (!e) e = AcStampSusceptance(2, 0, AcOmega * C);
        return e;
    };
    for (double f : {1.0, 159.15494309189535, 1e4}) {
        Solve(3, f);
        const std::complex<double> h = 1.0 / std::complex<double>(1.0, 2 * std::numbers::pi * f * R * C);
        EXPECT_NEAR(std::abs(AcNodeValue(2)), std::abs(h), 1e-12) << f;
        EXPECT_NEAR(std::arg(AcNodeValue(2)), std::arg(h), 1e-12) << f;
        // The source's branch carries the current drawn from it.
        const std::complex<double> i = ConductanceCurrent(1, 2, 1 / R);
        EXPECT_NEAR(std::abs(i - SusceptanceCurrent(2, 0, AcOmega * C)), 0.0, 1e-15);
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
    }
}

// Controlled sources of each type against hand-solved circuits (a 1 V source on node 1,
// branch 4; the output node 2 loaded by 1 ohm to ground; gain 2 + 1j).
TEST_F(AcLoadTest, ControlledSourceTypesGiveTheirGains) {
    const std::complex<double> g{2.0, 1.0};
    struct Case {
        int type;
        int equations;
        std::complex<double> expected_v2;
    } cases[] = {
        {0, 4, -g},  // g V1 leaves node 2 into its 1 ohm
        {1, 5, -g},  // g times the 1 A through the zero-volt branch 5, out of node 2
        {2, 5, g},   // V2 = g V1 on branch 5
        {3, 6, g},   // V2 = g I5 on branch 6
    };
    for (const Case& c : cases) {
        // Node 1 at 1 V; 1 ohm from node 1 to node 3, which the current-controlled types
        // tie to ground through their zero-volt branch 5, so 1 A flows through it.
        ScriptedLoad = [&] {
            int e = AcStampVoltageSource(4, 1, 0, 1.0, 0.0);
            if (!e) e = AcStampConductance(2, 0, 1.0);
            if (!e) e = AcStampConductance(1, 3, 1.0);
            switch (c.type) {
                case 0: if (!e) e = AcStampControlledSource(true, true, 0, 0, 0, 1, 0, 2, 0, g.real(), g.imag()); break;
                case 1: if (!e) e = AcStampControlledSource(true, true, 1, 5, 0, 3, 0, 2, 0, g.real(), g.imag()); break;
                case 2: if (!e) e = AcStampControlledSource(true, true, 2, 5, 0, 1, 0, 2, 0, g.real(), g.imag()); break;
                case 3: if (!e) e = AcStampControlledSource(true, true, 3, 5, 6, 3, 0, 2, 0, g.real(), g.imag()); break;
            }
            return e;
        };
        Solve(c.equations, 100.0);
        const std::complex<double> v2 = AcNodeValue(2);
        EXPECT_NEAR(v2.real(), c.expected_v2.real(), 1e-12) << c.type;
        EXPECT_NEAR(v2.imag(), c.expected_v2.imag(), 1e-12) << c.type;
        DestroyCircuitMatrix(AcMatrix);
        AcMatrix = nullptr;
    }
}

// In noise mode every entry lands transposed: a transconductance from control (1, 0)
// to output (2, 0) sits at (1, 2) instead of (2, 1).
TEST_F(AcLoadTest, NoiseModeTransposesEntries) {
    EquationCount = 2;
    AllocateAcVectors();
    ASSERT_EQ(CreateCircuitMatrix(&AcMatrix, 1e-3, 1e-13), 0);
    AcTrail = &trail_;
    ScriptedLoad = [] { return AcStampRealTransconductance(1, 0, 2, 0, 5.0); };
    Noise.flag = 1;
    Noise.output_plus = 2;
    AcFirstLoad = 1;
    ASSERT_EQ(AcLoad(), 0);
    AcFirstLoad = 0;
    ASSERT_EQ(trail_.elements.size(), 4u);
    MatrixElement* placed = trail_.elements[0];
    EXPECT_EQ(placed, GetMatrixElement(AcMatrix, 1, 2));
    EXPECT_EQ(placed->real, 5.0);
    // The unit excitation of the output replaces the right-hand side.
    EXPECT_EQ(AcRightHandSide[4], -1.0);
    // A later load adds through the recorded element again, after clearing.
    ASSERT_EQ(AcLoad(), 0);
    EXPECT_EQ(placed->real, 5.0);
}

// A 1 kohm resistor alone between the output and ground at 27 C: 4.07e-12 A/sqrt(Hz),
// seen through |Z| = 1 kohm, gives 4.07e-9 V/sqrt(Hz) at the output.
TEST_F(AcLoadTest, ResistorThermalNoiseAtTheOutput) {
    constexpr double R = 1e3;
    ScriptedLoad = [] { return AcStampConductance(1, 0, 1 / R); };
    ScriptedNoise = [](double) {
        AddNoiseSource(1, 0, std::sqrt(4 * kNoiseBoltzmann * (27 + kZeroCelsius) / R));
        return 0;
    };
    Noise.flag = 1;
    Noise.output_plus = 1;
    ASSERT_EQ(AllocNoiseTables(), 0);
    Solve(1, 1e3);
    ASSERT_EQ(AssembleNoiseSources(AcFrequency), 0);
    ASSERT_EQ(NoiseSources.count(), 1);
    EXPECT_NEAR(OutputNoise(), 4.0714e-9, 0.0001e-9);
    EXPECT_NEAR(OutputNoise(), std::sqrt(4 * 1.3806226e-23 * 300.15 * R), 1e-22);
}

// A common-source stage of the three-terminal FET stamp: 1 V at the gate, 1 kohm drain
// load, 10 ohm drain and source resistances. The channel current i from D' to S' solves
// i = gm (1 - i Rs) - gds i (1k + Rd + Rs), and V(D) = -1k i.
TEST_F(AcLoadTest, Fet3CommonSourceGain) {
    constexpr double gm = 5e-3, gds = 1e-5, rd = 10, rs = 10;
    ScriptedLoad = [] {
        int e = AcStampVoltageSource(5, 1, 0, 1.0, 0.0);
        if (!e) e = AcStampConductance(2, 0, 1e-3);
        // G = G' 1, D 2, D' 3, S ground, S' 4.
        if (!e) e = AcStampFet3({1, 2, 0, 1, 3, 4, 0, 1 / rd, 1 / rs, gm, gds, 0, 0, 0, 0, 0});
        return e;
    };
    Solve(5, 1.0);
    const double i = gm / (1 + gm * rs + gds * (1e3 + rd + rs));
    EXPECT_NEAR(AcNodeValue(2).real(), -1e3 * i, 1e-12);
    EXPECT_NEAR(AcNodeValue(4).real(), i * rs, 1e-12);
}

TEST(NoiseSourceHelpers, SourcesAndShotFlicker) {
    NoiseSources = {};
    AddNoiseSource(3, 3, 1.0);  // a source across one node adds nothing
    AddNoiseSource(-1, 2, 1.0);
    ASSERT_EQ(NoiseSources.count(), 1);
    EXPECT_EQ(NoiseSources.Source(0).node_a, 0);
    // sqrt(S0 + KF X / f^EF): 1e-20 + 1e-16 * 1e-4 / 100^1.5 = 1e-20 + 1e-23
    AddShotFlickerNoise(1, 0, 1e-20, 1e-16, 1e-4, 100.0, 1.5);
    EXPECT_NEAR(NoiseSources.Source(1).density, std::sqrt(1e-20 + 1e-23), 1e-25);
    NoiseSources = {};
}

}  // namespace
}  // namespace ob7
