// The running functions of curve expressions (energies, SUM, SDT, AVG, RMS, PH) carry
// their history from one output point of a run to the next and start afresh in every
// case: decks run through the reader, the compiler and the analysis, their printed
// numeric output and their stored curves checked against closed forms.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "numeric_output_reader.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace running_functions {

constexpr double kPi = std::numbers::pi;

class RunningFunctions : public TextCircuitHome {
protected:
    int Run(const std::string& name, const std::string& text, int kind) {
        std::ofstream(home / name) << text;
        if (OpenDeckFile(deck_, (home / name).string()) != 0) return -1;
        return deck_.RunAnalysis(kind);
    }
    AnalysisPlot& Plot() { return deck_.LastRun()->plot; }
    int Curve(const std::string& y) {
        for (size_t i = 0; i < Plot().curves.size(); ++i)
            if (Plot().curves[i].text[kAxisY] == y) return static_cast<int>(i);
        return -1;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// 2 V at 1 kHz across R1, which is 1k at 27 degrees and 2k at 127 (TC 0.01): two cases.
constexpr const char* kSineDeck =
    "running functions\n"
    "V1 1 0 SIN(0 2 1K)\n"
    "R1 1 0 1K TC=0.01\n"
    ".TEMP 27 127\n"
    ".TRAN 1U 2M 0 1U\n"
    ".PRINT TRAN EDT ED(R1) SDT(V(1)) SUM(V(1),T) AVG(V(1)*V(1)) RMS(V(1)) DDT(V(1))\n"
    ".END\n";

// With v = A sin(wt) over [0, t]: the energy in R is A^2/R (t/2 - sin(2wt)/(4w)), the
// integral of v is A (1 - cos(wt))/w, the mean of v^2 is A^2 (1/2 - sin(2wt)/(4wt)), and
// the RMS of v is the square root of that mean, and its slope is A w cos(wt).
struct SineForms {
    double a = 2, w = 2 * kPi * 1e3, r;
    double Energy(double t) const { return a * a / r * (t / 2 - std::sin(2 * w * t) / (4 * w)); }
    double Integral(double t) const { return a * (1 - std::cos(w * t)) / w; }
    double MeanSquare(double t) const { return a * a * (0.5 - std::sin(2 * w * t) / (4 * w * t)); }
    double Slope(double t) const { return a * w * std::cos(w * t); }
};

TEST_F(RunningFunctions, EnergyIntegralAverageAndRmsOfASineFollowTheirClosedFormsInEachCase) {
    ASSERT_EQ(Run("sine.cir", kSineDeck, 0), 0) << AllReports();
    const std::vector<PrintedTable> tables = ReadPrintedTables((home / "sine.TNO").string());
    ASSERT_EQ(tables.size(), 2u) << "one table per temperature";
    const double resistances[] = {1e3, 2e3};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const SineForms f{.r = resistances[run]};
        const PrintedTable& table = tables[run];
        const int time = table.Column("T"), edt = table.Column("EDT"), ed = table.Column("ED(R1)"),
                  sdt = table.Column("SDT(V(1))"), sum = table.Column("SUM(V(1),T)"),
                  avg = table.Column("AVG(V(1)*V(1))"), rms = table.Column("RMS(V(1))"),
                  slope = table.Column("DDT(V(1))");
        ASSERT_TRUE(time >= 0 && edt >= 0 && ed >= 0 && sdt >= 0 && sum >= 0 && avg >= 0 && rms >= 0 && slope >= 0)
            << ::testing::PrintToString(table.headings);
        int checked = 0;
        for (const auto& row : table.rows) {
            const double t = std::strtod(row[time].c_str(), nullptr);
            auto value = [&](int column) { return std::strtod(row[column].c_str(), nullptr); };
            // Each printed number to its printed digits; the trapezoid rule over 1 us
            // steps is far closer than that.
            auto near = [&](int column, double expected, double scale) {
                EXPECT_NEAR(value(column), expected, 2e-3 * scale + PrintedHalfUnit(row[column]))
                    << table.headings[column] << " at " << t;
            };
            near(edt, f.Energy(t), f.Energy(2e-3));
            near(ed, f.Energy(t), f.Energy(2e-3));
            near(sdt, f.Integral(t), 2 * f.a / f.w);
            near(sum, f.Integral(t), 2 * f.a / f.w);
            // AVG and RMS sum each step with its end value, off from the exact mean by up
            // to half a step's share of the swing: within the tolerance from 0.5 ms on.
            if (t >= 0.5e-3) {
                near(avg, f.MeanSquare(t), f.a * f.a);
                near(rms, std::sqrt(f.MeanSquare(t)), f.a);
            }
            // The difference to the point before, over 1 us: half a step behind the slope.
            if (t > 0) near(slope, f.Slope(t - 0.5e-6), f.a * f.w);
            ++checked;
        }
        EXPECT_GT(checked, 10);
        // At the end: two whole periods.
        const auto& last = table.rows.back();
        EXPECT_NEAR(std::strtod(last[edt].c_str(), nullptr), 4e-3 / f.r, 1e-3 * 4e-3 / f.r);
        EXPECT_NEAR(std::strtod(last[rms].c_str(), nullptr), std::sqrt(2.0), 2e-3);
        EXPECT_NEAR(std::strtod(last[avg].c_str(), nullptr), 2.0, 4e-3);
    }

    // The stored curves hold the same, point by point, to full precision.
    const int energy = Curve("EDT");
    ASSERT_GE(energy, 0);
    for (int run = 0; run < 2; ++run) {
        const SineForms f{.r = resistances[run]};
        const int n = Plot().RunPointCount(energy, run);
        ASSERT_GT(n, 100);
        for (int i = 0; i < n; i += n / 50) {
            const double t = Plot().RunPointValue(energy, run, i, -1);
            EXPECT_NEAR(Plot().RunPointValue(energy, run, i, kAxisY), f.Energy(t), 1e-4 * f.Energy(2e-3)) << t;
        }
    }
}

// Three RC sections behind buffers: H = 1/(1 + jwRC)^3, whose phase -3 atan(wRC) runs
// continuously to near -270 degrees. PH follows it across the sweep instead of folding
// it into +-180, and the second case (R doubled) unwraps from its own first point.
constexpr const char* kLadderDeck =
    "three poles\n"
    "V1 1 0 AC 1\n"
    "R1 1 2 1K TC=0.01\n"
    "C1 2 0 1U\n"
    "E1 3 0 2 0 1\n"
    "R2 3 4 1K TC=0.01\n"
    "C2 4 0 1U\n"
    "E2 5 0 4 0 1\n"
    "R3 5 6 1K TC=0.01\n"
    "C3 6 0 1U\n"
    ".TEMP 27 127\n"
    ".AC DEC 20 1 1MEG\n"
    ".PRINT AC PH(V(6))\n"
    ".END\n";

TEST_F(RunningFunctions, PhaseUnwrapsAcrossTheSweepAndStartsAfreshInEachCase) {
    ASSERT_EQ(Run("ladder.cir", kLadderDeck, 1), 0) << AllReports();
    const int phase = Curve("PH(V(6))");
    ASSERT_GE(phase, 0);
    ASSERT_EQ(Plot().runs.runCount, 2);
    const double tau[] = {1e-3, 2e-3};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const int n = Plot().RunPointCount(phase, run);
        ASSERT_GT(n, 100);
        double lowest = 0;
        for (int i = 0; i < n; ++i) {
            const double f = Plot().RunPointValue(phase, run, i, -1);
            const double expected = -3 * std::atan(2 * kPi * f * tau[run]) * 180 / kPi;
            const double y = Plot().RunPointValue(phase, run, i, kAxisY);
            EXPECT_NEAR(y, expected, 1e-3 * std::fabs(expected) + 1e-6) << f;
            lowest = std::min(lowest, y);
        }
        EXPECT_LT(lowest, -269.0);
    }
}

}  // namespace running_functions
}  // namespace ob7
