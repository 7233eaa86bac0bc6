// Reference decks read, compiled and run through the run cycle: the curves the point
// store keeps against the reference simulator's results of the same decks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>

#include "all_pass_chain_deck.h"
#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "engine/analysis/raw_reference.h"
#include "foundation/numbers.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/sparse_matrix_internal.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DeckRuns : public TextCircuitHome {
protected:
    // Runs analysis kind of the deck. The run's plot, or null after a failure.
    AnalysisPlot* RunDeck(const std::string& deck, int kind) {
        if (OpenDeckFile(deck_, CopyDeck(deck)) != 0) return nullptr;
        const int code = deck_.RunAnalysis(kind);
        EXPECT_EQ(code, 0) << AllReports();
        return code == 0 && deck_.LastRun() ? &deck_.LastRun()->plot : nullptr;
    }
    // The curve whose Y expression is that text; -1 when none.
    static int Curve(const AnalysisPlot& plot, const std::string& y) {
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == y) return static_cast<int>(i);
        return -1;
    }
    static std::vector<double> Column(AnalysisPlot& plot, int curve, int run, int axis) {
        std::vector<double> v;
        for (int i = 0; i < plot.RunPointCount(curve, run); ++i) v.push_back(plot.RunPointValue(curve, run, i, axis));
        return v;
    }
    // The rows of the numeric output table headed by `heading` in the output file `name`
    // beside the deck, each as its cells' numbers; none when there is no such table.
    std::vector<std::vector<double>> TableRows(const std::string& name, const std::string& heading) {
        std::ifstream in(home / name);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::vector<double>> rows;
        const size_t at = text.find(heading);
        if (at == std::string::npos) return rows;
        std::istringstream lines(text.substr(text.find('\n', text.find('\n', at) + 1) + 1));
        for (std::string line; std::getline(lines, line) && !line.empty();) {
            std::istringstream cells(line);
            std::vector<double> row;
            for (std::string cell; cells >> cell;) row.push_back(ParseNumber(cell.c_str(), nullptr));
            rows.push_back(row);
        }
        return rows;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

TEST_F(DeckRuns, TransientCurvesFollowTheReference) {
    const struct {
        const char* deck;
        const char* curve;      // as the deck's .PRINT makes it
        const char* reference;  // the reference's vector
        double sign;
    } cases[] = {
        {"rc_step_tran", "V(OUT)", "v(out)", 1},
        {"rc_step_tran", "I(C1)", "i(v1)", -1},  // all of V1's current charges C1
        {"diode_clipper_tran", "V(OUT)", "v(out)", 1},
        {"jfet_bias_op", "V(OUT)", "v(out)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deck) + " " + c.curve);
        AnalysisPlot* plot = RunDeck(c.deck, 0);
        ASSERT_TRUE(plot);
        const int k = Curve(*plot, c.curve);
        ASSERT_GE(k, 0);
        ASSERT_EQ(plot->runs.runCount, 1);
        const RawReference ref = ReadRawReference(std::string(c.deck) + ".tran.raw");
        ASSERT_TRUE(ref.ok);
        std::vector<double> y = Column(*plot, k, 0, kAxisY);
        for (double& v : y) v *= c.sign;
        EXPECT_LT(WorstDeviationOfSpan(Column(*plot, k, 0, -1), y, ref.Real("time"), ref.Real(c.reference)), 1e-3);
    }
}

TEST_F(DeckRuns, AcCurvesMatchTheReference) {
    {
        AnalysisPlot* plot = RunDeck("rlc_bandpass_ac", 1);
        ASSERT_TRUE(plot);
        const RawReference ref = ReadRawReference("rlc_bandpass_ac.ac.raw");
        ASSERT_TRUE(ref.ok);
        const auto out = ref.Complex("v(out)");
        const int mag = Curve(*plot, "MAG(V(OUT))"), db = Curve(*plot, "DB(V(OUT))");
        ASSERT_GE(mag, 0);
        ASSERT_GE(db, 0);
        ASSERT_EQ(plot->RunPointCount(mag, 0), static_cast<int>(out.size()));
        EXPECT_EQ(deck_.AcceptedPoints(), static_cast<long>(out.size()));  // the batch log's solutions
        for (size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(plot->RunPointValue(mag, 0, i, -1), ref.points[i][0].real(), 1e-9 * ref.points[i][0].real());
            EXPECT_NEAR(plot->RunPointValue(mag, 0, i, kAxisY), std::abs(out[i]), 1e-6 * std::abs(out[i]) + 1e-9);
            EXPECT_NEAR(plot->RunPointValue(db, 0, i, kAxisY), 20 * std::log10(std::abs(out[i])), 1e-5);
        }
    }
    {
        AnalysisPlot* plot = RunDeck("jfet_bias_op", 1);
        ASSERT_TRUE(plot);
        const RawReference ref = ReadRawReference("jfet_bias_op.ac.raw");
        const auto out = ref.Complex("v(out)");
        const int mag = Curve(*plot, "MAG(V(OUT))");
        ASSERT_GE(mag, 0);
        ASSERT_EQ(plot->RunPointCount(mag, 0), static_cast<int>(out.size()));
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(plot->RunPointValue(mag, 0, i, kAxisY), std::abs(out[i]), 1e-4 * std::abs(out[i]) + 1e-9) << i;
    }
}

TEST_F(DeckRuns, DcSweepMatchesTheReference) {
    AnalysisPlot* plot = RunDeck("controlled_sources", 2);
    ASSERT_TRUE(plot);
    EXPECT_EQ(deck_.AcceptedPoints(), plot->RunPointCount(0, 0));  // the batch log's solutions
    const RawReference ref = ReadRawReference("controlled_sources.dc.raw");
    ASSERT_TRUE(ref.ok);
    // POLY(2) p2 = 0.5 + a + 2b + 0.1a^2 + 0.2ab + 0.3b^2 (b = 3) follows its closed form;
    // the reference's p2 lies up to 1 mV off it, so the other nodes are checked against it.
    const int p2 = Curve(*plot, "V(P2)");
    ASSERT_GE(p2, 0);
    for (int i = 0; i < plot->RunPointCount(p2, 0); ++i) {
        const double a = plot->RunPointValue(p2, 0, i, -1), b = 3;
        const double p = 0.5 + a + 2 * b + 0.1 * a * a + 0.2 * a * b + 0.3 * b * b;
        EXPECT_NEAR(plot->RunPointValue(p2, 0, i, kAxisY), p, 1e-9) << a;
    }
    for (const char* node : {"e1", "g1", "f1", "h1"}) {
        SCOPED_TRACE(node);
        std::string name = std::string("V(") + node + ")";
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const int k = Curve(*plot, name);
        ASSERT_GE(k, 0);
        const auto expected = ref.Real(std::string("v(") + node + ")");
        ASSERT_EQ(plot->RunPointCount(k, 0), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(plot->RunPointValue(k, 0, i, -1), ref.points[i][0].real(), 1e-12);
            EXPECT_NEAR(plot->RunPointValue(k, 0, i, kAxisY), expected[i], 1e-6 * std::fabs(expected[i]) + 1e-9);
        }
    }
}

// Two temperatures of a nested sweep: one run per temperature and value of the outer
// variable, each with its record; the first point of every run, in the linear region,
// against the reference at that temperature.
TEST_F(DeckRuns, NestedSweepAtTwoTemperaturesGivesOneRunPerBranch) {
    AnalysisPlot* plot = RunDeck("mos3_family_dc", 2);
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->runs.runCount, 10);
    const RawReference refs[2] = {ReadRawReference("mos3_family_dc.dc.t27.raw"),
                                  ReadRawReference("mos3_family_dc.dc.t85.raw")};
    const int k = Curve(*plot, "I(VD)");
    ASSERT_GE(k, 0);
    for (int r = 0; r < 10; ++r) {
        SCOPED_TRACE(r);
        const RunRecord& record = plot->runs.records[r];
        EXPECT_EQ(record.temperature, r < 5 ? 27 : 85);
        EXPECT_EQ(record.secondSweepValue, 1 + r % 5);
        EXPECT_EQ(record.caseNumber, 1);
        ASSERT_EQ(plot->RunPointCount(k, r), 101);
        const RawReference& ref = refs[r / 5];
        ASSERT_TRUE(ref.ok);
        const double expected = ref.Real("i(vd)")[(r % 5) * 101 + 1];
        EXPECT_NEAR(plot->RunPointValue(k, r, 1, kAxisY), expected, 1e-6 * std::fabs(expected) + 1e-12);
    }
}

// The bulk swept from forward bias into deep reverse bias under five gate voltages: every
// point's drain currents, of a device without and one with weak inversion, follow the
// reference through the threshold's body terms, which the level-3 kernel keeps between
// evaluations at one bulk voltage.
TEST_F(DeckRuns, Level3BodyEffectFollowsTheBulkSweep) {
    AnalysisPlot* plot = RunDeck("mos3_body_dc", 2);
    ASSERT_TRUE(plot);
    ASSERT_EQ(plot->runs.runCount, 5);
    const RawReference ref = ReadRawReference("mos3_body_dc.dc.raw");
    ASSERT_TRUE(ref.ok);
    for (const char* source : {"vd1", "vd2"}) {
        SCOPED_TRACE(source);
        std::string curve = std::string("I(") + source + ")";
        for (char& ch : curve) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const int k = Curve(*plot, curve);
        ASSERT_GE(k, 0);
        const auto expected = ref.Real(std::string("i(") + source + ")");
        ASSERT_EQ(expected.size(), 170u);
        for (int r = 0; r < 5; ++r) {
            ASSERT_EQ(plot->RunPointCount(k, r), 34);
            for (int i = 0; i < 34; ++i) {
                const double want = expected[r * 34 + i];
                EXPECT_NEAR(plot->RunPointValue(k, r, i, kAxisY), want, 1e-4 * std::fabs(want) + 1e-11) << r << " " << i;
            }
        }
    }
}

// .NOISE with its .AC sweep: the ONOISE and INOISE curves make a noise run, whose spectra
// agree with the reference to the physical constants' 1e-4.
TEST_F(DeckRuns, NoiseCurvesMakeANoiseRun) {
    AnalysisPlot* plot = RunDeck("noise_amp", 1);
    ASSERT_TRUE(plot);
    const RawReference ref = ReadRawReference("noise_amp.noise.raw");
    ASSERT_TRUE(ref.ok);
    for (const auto& [curve, vector] : {std::pair{"ONOISE", "onoise_spectrum"}, {"INOISE", "inoise_spectrum"}}) {
        SCOPED_TRACE(curve);
        const int k = Curve(*plot, curve);
        ASSERT_GE(k, 0);
        const auto expected = ref.Real(vector);
        ASSERT_EQ(plot->RunPointCount(k, 0), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(plot->RunPointValue(k, 0, i, kAxisY), expected[i], 1e-4 * expected[i]) << i;
    }
}

// The deck's .OPTIONS hold for its run: TNOM moves the temperature a TC is counted from.
// The global options are back afterwards.
TEST_F(DeckRuns, OptionsOfTheDeckHoldForItsRun) {
    const struct {
        const char* options;
        double v2;
    } cases[] = {{"", 0.5}, {".OPTIONS TNOM=17\n", 1e3 / (1e3 + 1.1e3)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        std::ofstream(home / "tnom.cir") << "TC divider\nV1 1 0 DC 1\nR1 1 2 1k TC=0.01\nR2 2 0 1k\n" << c.options
                                          << ".TEMP 27\n.DC V1 1 1 1\n.PRINT DC V(2)\n.END\n";
        ASSERT_EQ(OpenDeckFile(deck_, (home / "tnom.cir").string()), 0);
        ASSERT_EQ(deck_.RunAnalysis(2), 0) << AllReports();
        EXPECT_NEAR(deck_.LastRun()->plot.RunPointValue(0, 0, 0, kAxisY), c.v2, 1e-12);
        EXPECT_EQ(Options.tnom, 27.0);
    }
}

// A resistor keeps its conductance from load to load while its value and temperature
// hold: the second temperature's transient must load the resistance of its own
// temperature (R1 = 1k · (1 + 0.01 · 50) at 77 degrees), not the first run's.
TEST_F(DeckRuns, EachTemperatureLoadsItsOwnResistance) {
    std::ofstream(home / "tc_tran.cir") << "TC divider in time\nV1 1 0 DC 1\nR1 1 2 1k TC=0.01\nR2 2 0 1k\n"
                                           "C1 2 0 1n\n.TEMP 27 77\n.TRAN 1u 20u\n.PRINT TRAN V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "tc_tran.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.runs.runCount, 2);
    const double expected[2] = {0.5, 1e3 / (1e3 + 1.5e3)};
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::vector<double> v = Column(plot, 0, run, kAxisY);
        ASSERT_GT(v.size(), 2u);
        for (double x : v) EXPECT_NEAR(x, expected[run], 1e-9);
    }
}

// A deck without devices has no equations: its AC run hands over its frequencies and
// ends normally instead of reaching for a matrix it never built.
TEST_F(DeckRuns, AcRunOfACircuitWithoutEquations) {
    std::ofstream(home / "empty.cir") << "Nothing but a sweep\n.AC DEC 5 10 1k\n.PRINT AC F\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "empty.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(1), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.RunPointCount(0, 0), 11);
    EXPECT_NEAR(plot.RunPointValue(0, 0, 10, kAxisY), 1e3, 1e-9);
}

// A SPICE pulse of 4 ns over 10 ms asks before its 2.5 million periods are collected,
// as pulse sources of the library do; a batch run, which cannot answer, refuses the run
// with a message that names the count.
TEST_F(DeckRuns, APulseOfMillionsOfPeriodsWarnsFirst) {
    std::ofstream(home / "fast.cir") << "fast pulse\nV1 1 0 PULSE(0 1 0 1n 1n 1n 4n)\nR1 1 0 1k\n"
                                        ".TRAN 1u 10m\n.PRINT TRAN V(1)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "fast.cir").string()), 0);
    int points = 0;
    deck_.prepareRun = [&points](AnalysisRun& run) { run.pollAbort = [&points] { return ++points > 20; }; };
    EXPECT_EQ(deck_.RunAnalysis(0), 15055);
    ASSERT_EQ(reports.size(), 1u) << AllReports();
    EXPECT_NE(reports[0].find("2.5e+06 periods of at least one Pulse source, more than 1,000,000"), std::string::npos)
        << AllReports();
    EXPECT_EQ(points, 0);
}

std::string SplitWord(const std::string& text, size_t from) {
    const size_t a = text.find_first_not_of(' ', from);
    return text.substr(a, text.find_first_of(" \n", a) - a);
}

// A lossless line carries DC like a wire: its table in the operating point shows the
// 20 mA that flow through it into the 50 Ohm load, in at port 1 and out at port 2.
TEST_F(DeckRuns, TheTransmissionLineTableShowsItsPortCurrents) {
    std::ofstream(home / "line.cir") << "line\nV1 1 0 DC 1\nT1 1 0 2 0 Z0=50 TD=1n\nR1 2 0 50\n"
                                        ".TRAN 1n 10n\n.PRINT TRAN V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "line.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    std::ifstream in(home / "line.TNO");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t table = text.find("TransmissionLine Devices");
    ASSERT_NE(table, std::string::npos) << text;
    const std::string rest = text.substr(table);
    const auto row = [&](const char* label) {
        const size_t at = rest.find(label);
        return at == std::string::npos ? 0.0 : std::fabs(ParseNumber(SplitWord(rest, at + 7).c_str(), nullptr));
    };
    EXPECT_NEAR(row("\nInput  "), 20e-3, 1e-6) << rest;
    EXPECT_NEAR(row("\nOutput "), 20e-3, 1e-6) << rest;
    EXPECT_EQ(row("\nPG     "), 0.0) << rest;
}

// A lossy RC line is its series resistance R*LEN at the operating point: 1 V through
// 100 Ohm of line into 100 Ohm gives 5 mA in at port 1 and out at port 2.
TEST_F(DeckRuns, TheLtraTableShowsItsPortCurrents) {
    std::ofstream(home / "rcline.cir") << "rc line\nV1 1 0 DC 1\nT1 1 0 2 0 RCL\nR1 2 0 100\n"
                                          ".MODEL RCL TRN(R=50 C=100p LEN=2)\n"
                                          ".TRAN 1n 10n\n.PRINT TRAN V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "rcline.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    std::ifstream in(home / "rcline.TNO");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t table = text.find("Ltra Devices");
    ASSERT_NE(table, std::string::npos) << text;
    const std::string rest = text.substr(table);
    const auto row = [&](const char* label) {
        const size_t at = rest.find(label);
        return at == std::string::npos ? -1.0 : std::fabs(ParseNumber(SplitWord(rest, at + 7).c_str(), nullptr));
    };
    EXPECT_NEAR(row("\nInput  "), 5e-3, 1e-8) << rest;
    EXPECT_NEAR(row("\nOutput "), 5e-3, 1e-8) << rest;
    EXPECT_EQ(row("\nPG     "), 0.0) << rest;
}

// The RLC line of the device's reference run (ngspice 39 LTRA: R=10, L=250n, C=100p,
// LEN=1 between 50 ohm and 100 ohm) written as a model per half length, a bare length
// of 0.5 and the line's own R: the same line, so the same port voltages.
TEST_F(DeckRuns, LossyLineFromItsOwnTextMatchesTheReference) {
    std::ofstream(home / "lossy.cir") << "lossy RLC line\nV1 1 0 PULSE(0 1 1n 1n 1n 20n 100n)\nRS 1 2 50\n"
                                         "T1 2 0 3 0 LHALF 0.5 R=20\nRL 3 0 100\n"
                                         ".MODEL LHALF TRN(R=1 L=500n C=200p LEN=7)\n.TRAN 0.05n 40n 0 0.05n\n"
                                         ".PRINT TRAN V(2) V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "lossy.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    const struct {
        double t, v2, v3;
    } samples[] = {{6e-9, 0.521520559, 7.54199904e-03}, {8e-9, 0.530493352, 0.607026945},
                   {15e-9, 0.684202893, 0.622013602},  {26e-9, 0.170577585, 0.624997599},
                   {30e-9, 0.152638258, 0.0155557006}, {38e-9, 2.15340672e-03, 2.98152066e-04}};
    const int v2 = Curve(plot, "V(2)"), v3 = Curve(plot, "V(3)");
    ASSERT_GE(v2, 0);
    ASSERT_GE(v3, 0);
    const std::vector<double> t = Column(plot, v2, 0, -1), y2 = Column(plot, v2, 0, kAxisY),
                              y3 = Column(plot, v3, 0, kAxisY);
    auto at = [&t](const std::vector<double>& y, double x) {
        size_t i = 1;
        while (i + 1 < t.size() && t[i] < x) ++i;
        return y[i - 1] + (y[i] - y[i - 1]) * (x - t[i - 1]) / (t[i] - t[i - 1]);
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.t);
        EXPECT_NEAR(at(y2, s.t), s.v2, 1e-3);
        EXPECT_NEAR(at(y3, s.t), s.v3, 1e-3);
    }
}

// A Laplace low pass 1/(1 + s tau) driven by a 1 V step (1 us ramp at 1 ms) follows the
// closed form of the equivalent RC circuit beside it to 1e-3 of the step, at the default
// RELTOL.
TEST_F(DeckRuns, LaplaceLowPassFollowsTheRcCircuit) {
    std::ofstream(home / "laplace.cir") << "laplace low pass\nV1 1 0 PULSE(0.5 1.5 1m 1u 1u 1 2)\n"
                                           "R1 1 2 1k\nC1 2 0 1u\n"
                                           "E1 3 0 LAPLACE {V(1)} = {1/(1+1m*S)}\nR3 3 0 1k\n"
                                           ".TRAN 10u 8m\n.PRINT TRAN V(2) V(3)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "laplace.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    // The response of 1/(1 + s tau) to a ramp from 0 to 1 between t1 and t1 + r.
    const double tau = 1e-3, t1 = 1e-3, r = 1e-6;
    auto expected = [&](double t) {
        if (t <= t1) return 0.5;
        auto ramp = [&](double x) { return x <= 0 ? 0.0 : x - tau * (1 - std::exp(-x / tau)); };
        return 0.5 + (ramp(t - t1) - ramp(t - t1 - r)) / r;
    };
    for (const char* curve : {"V(2)", "V(3)"}) {
        SCOPED_TRACE(curve);
        const int k = Curve(plot, curve);
        ASSERT_GE(k, 0);
        double worst = 0;
        for (int i = 0; i < plot.RunPointCount(k, 0); ++i) {
            const double t = plot.RunPointValue(k, 0, i, -1);
            worst = std::max(worst, std::fabs(plot.RunPointValue(k, 0, i, kAxisY) - expected(t)));
        }
        EXPECT_LT(worst, 1e-3);
    }
}

// The noise at the far end of 400 RC sections: at 1 MHz the gain from the first sections
// lies below the smallest double. The run goes on and the output noise, which the last
// sections make, matches ngspice's. The input noise is the output noise over the gain, the
// gain taken as at least 1e-30: the same bound where the gain is tiny and where it is zero
// (ngspice bounds it otherwise, at 1e-10, so only the first point compares).
TEST_F(DeckRuns, NoiseOfADeepLadderGoesOnPastUnderflow) {
    std::ostringstream deck;
    deck << "Deep ladder noise\nV1 1 0 DC 0 AC 1\n";
    for (int k = 1; k <= 400; ++k) deck << "R" << k << " " << k << " " << k + 1 << " 1k\nC" << k << " " << k + 1 << " 0 1n\n";
    deck << ".NOISE V(401) V1 1\n.AC DEC 1 1k 1meg\n.PRINT NOISE ONOISE INOISE\n.END\n";
    std::ofstream(home / "deep_noise.cir") << deck.str();
    ASSERT_EQ(OpenDeckFile(deck_, (home / "deep_noise.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(1), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    const int k = Curve(plot, "ONOISE");
    ASSERT_GE(k, 0);
    // The sweep's ends, 1 kHz and 1 MHz, against ngspice 39.
    const int last = plot.RunPointCount(k, 0) - 1;
    ASSERT_GE(last, 1);
    EXPECT_NEAR(plot.RunPointValue(k, 0, 0, -1), 1e3, 1e-6);
    EXPECT_NEAR(plot.RunPointValue(k, 0, last, -1), 1e6, 1e-3);
    EXPECT_NEAR(plot.RunPointValue(k, 0, 0, kAxisY), 1.181935e-08, 1e-4 * 1.181935e-08);
    EXPECT_NEAR(plot.RunPointValue(k, 0, last, kAxisY), 6.129691e-10, 1e-4 * 6.129691e-10);
    const int in = Curve(plot, "INOISE");
    ASSERT_GE(in, 0);
    EXPECT_NEAR(plot.RunPointValue(in, 0, 0, kAxisY), 33.35430, 1e-4 * 33.35430);
    for (int i = 0; i <= last; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(plot.RunPointValue(in, 0, i, kAxisY), plot.RunPointValue(k, 0, i, kAxisY) * 1e30 * (1 + 1e-12));
    }
    EXPECT_NEAR(plot.RunPointValue(in, 0, last, kAxisY), plot.RunPointValue(k, 0, last, kAxisY) * 1e30, 1e-9 * 6.13e20);
}

// Twenty stages of gain 1e10 and an RC low pass: 4000 dB, and a phasor whose squared parts
// lie far past the double range. Its magnitude and decibels are still numbers (the
// magnitude's output clamped at 1e50); squared as they stood, they overflowed and the
// run ended at its first frequency.
TEST_F(DeckRuns, AcOfAGainPastTheSquaresRangeRunsToTheEnd) {
    std::ostringstream deck;
    deck << "Gain chain\nVIN n0 0 AC 1\n";
    for (int k = 0; k < 20; ++k) deck << "E" << k << " n" << k + 1 << " 0 n" << k << " 0 1e10\nR" << k << " n" << k + 1 << " 0 1k\n";
    deck << "RX n20 out 1k\nC1 out 0 1u\n.AC DEC 5 1 1MEG\n.PRINT AC VDB(out) VM(out)\n.END\n";
    std::ofstream(home / "gain.cir") << deck.str();
    ASSERT_EQ(OpenDeckFile(deck_, (home / "gain.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(1), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    const int db = Curve(plot, "DB(V(OUT))"), mag = Curve(plot, "MAG(V(OUT))");
    ASSERT_GE(db, 0);
    ASSERT_GE(mag, 0);
    ASSERT_EQ(plot.RunPointCount(db, 0), 31);
    for (int i = 0; i < 31; ++i) {
        SCOPED_TRACE(i);
        const double f = plot.RunPointValue(db, 0, i, -1), wrc = 2 * M_PI * f * 1e-3;
        EXPECT_NEAR(plot.RunPointValue(db, 0, i, kAxisY), 4000 - 10 * std::log10(1 + wrc * wrc), 1e-9);
        EXPECT_EQ(plot.RunPointValue(mag, 0, i, kAxisY), 1e50);
    }
}

// Four op-amp all-pass sections (op-amp macro models with diode clamps): a matrix with
// fill-ins whose columns for the sources, followers and clamps do not vary with frequency,
// refactored at each frequency for the columns that do. The output phasor is ngspice's.
TEST_F(DeckRuns, OpAmpAllPassChainMatchesTheReference) {
    std::ofstream(home / "allpass.cir") << AllPassChainDeck("VR(x4) VI(x4)");
    ASSERT_EQ(OpenDeckFile(deck_, (home / "allpass.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(1), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    const int re = Curve(plot, "RE(V(X4))"), im = Curve(plot, "IM(V(X4))");
    ASSERT_GE(re, 0);
    ASSERT_GE(im, 0);
    const std::complex<double>* reference = kAllPassChainOutput;
    ASSERT_EQ(plot.RunPointCount(re, 0), 9);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(plot.RunPointValue(re, 0, i, -1), 100 * std::pow(10.0, 0.5 * i), 1e-6 * std::pow(10.0, 0.5 * i));
        EXPECT_NEAR(plot.RunPointValue(re, 0, i, kAxisY), reference[i].real(), 1e-6);
        EXPECT_NEAR(plot.RunPointValue(im, 0, i, kAxisY), reference[i].imag(), 1e-6);
    }
    // The run's matrix, kept for the next run, kept the factors of the columns that do not vary.
    ASSERT_TRUE(AcMatrix);
    EXPECT_TRUE(AcMatrix->lu.complexListed);
    EXPECT_TRUE(AcMatrix->lu.varyingFactorsKept);
    EXPECT_GT(std::count(AcMatrix->lu.complexVaries.begin() + 1, AcMatrix->lu.complexVaries.end(), 0), 8);
}

// An AC run that stops on an expression's overflow (F^60 past 135 kHz) lists the
// frequencies it reached, 1 Hz to 100 kHz: no rows repeating its last point beyond them.
TEST_F(DeckRuns, AcTableEndsWhereTheRunStopped) {
    std::ofstream(home / "stopped.cir") << "Stopped\nV1 1 0 AC 1\nR1 1 2 1k\nC1 2 0 1u\n.AC DEC 5 1 1MEG\n"
                                           ".PRINT AC VDB(2) PWR(F,60)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "stopped.cir").string()), 0);
    EXPECT_NE(deck_.RunAnalysis(1), 0);
    const auto rows = TableRows("stopped.ANO", "DB(V(2))");
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_NEAR(rows.back().at(0), 100e3, 1e-6);
}

// With UIC a transient keeps no point at its start, its first at the end of the first
// step: its table's rows still fall on the print times from 0 on. A 1 V step through
// 1 nF into 1 kOhm decays as e^(-t / 1 us) (ngspice 39: 0.904831 at 100 ns).
TEST_F(DeckRuns, UicTableRowsFallOnThePrintTimes) {
    std::ofstream(home / "uic.cir") << "UIC\nV1 in 0 DC 1\nC1 in out 1n\nR1 out 0 1k\n"
                                       ".TRAN 0.1u 5u 0 0.1u UIC\n.PRINT TRAN V(out)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "uic.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    const auto rows = TableRows("uic.TNO", "V(OUT)");
    ASSERT_EQ(rows.size(), 51u);
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_NEAR(rows[k].at(0), 0.1e-6 * k, 1e-12) << k;
    EXPECT_NEAR(rows[0].at(1), 1.0, 1e-3);
    EXPECT_NEAR(rows[1].at(1), 0.904831, 1e-3);
}

// The start row of a UIC run is at the start time itself. Its time was sampled like a
// value, on the line through the first two steps (12 us and 24 us here) carried back to
// 0, and the rounding printed it as -1.694E-21. V(out) = e^(-t / 10 ms).
TEST_F(DeckRuns, UicStartRowIsAtTimeZero) {
    std::ofstream(home / "uic0.cir") << "UIC start\nV1 in 0 DC 1\nC1 in out 10u\nR1 out 0 1k\n"
                                        ".TRAN 50u 60m UIC\n.PRINT TRAN V(out)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "uic0.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
    const auto rows = TableRows("uic0.TNO", "V(OUT)");
    ASSERT_EQ(rows.size(), 1201u);
    EXPECT_EQ(rows[0].at(0), 0.0);
    EXPECT_NEAR(rows[0].at(1), 1.0, 1e-3);
    EXPECT_NEAR(rows[1].at(0), 50e-6, 1e-12);
    EXPECT_NEAR(rows[1].at(1), std::exp(-50e-6 / 10e-3), 1e-4);
}

// A .TRAN whose step or stop time is a .PARAM expression keeps its print step: the rows
// fall on multiples of TSTEP up to TSTOP, with V(out) = e^(-t / 1 us) of the UIC step above.
TEST_F(DeckRuns, TransientRowsKeepTheStepOfParameterLimits) {
    const struct {
        const char* lines;
        double step, stop;
        const char* count;
    } cases[] = {
        {".PARAM TSTOP=2u\n.TRAN 0.1u {TSTOP} 0 0.1u UIC\n", 0.1e-6, 2e-6, "(TSTOP)/0.1U+1"},
        {".PARAM TS=0.05u\n.TRAN {TS} 2u 0 0.05u UIC\n", 0.05e-6, 2e-6, "2U/(TS)+1"},
        {".PARAM T1=1u\n.TRAN {T1/100} {T1*3} 0 10n UIC\n", 0.01e-6, 3e-6, "(T1*3)/(T1/100)+1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        deck_.Close();
        std::ofstream(home / "limits.cir") << "limits\nV1 in 0 DC 1\nC1 in out 1n\nR1 out 0 1k\n"
                                           << c.lines << ".PRINT TRAN V(out)\n.END\n";
        ASSERT_EQ(OpenDeckFile(deck_, (home / "limits.cir").string()), 0);
        ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
        EXPECT_EQ(deck_.Setup().limits[2], c.count);  // as the Limits dialog shows it
        const auto rows = TableRows("limits.TNO", "V(OUT)");
        ASSERT_EQ(rows.size(), static_cast<size_t>(std::lround(c.stop / c.step)) + 1);
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NEAR(rows[k].at(0), c.step * k, 1e-12) << k;
            EXPECT_NEAR(rows[k].at(1), std::exp(-c.step * k / 1e-6), 2e-3) << k;
        }
    }
}

// A gate charged through a resistor and then held: once the source stands still, so must
// the gate, and no current flows (ngspice 39: V(G) exact, |I(VIN)| about 5e-14 A). A
// device bypassed in the pass after a time point's first, extrapolated one kept the
// extrapolation as its history: V(G) then wandered by 3e-4 V and I(VIN) grew to 2e-8 A.
TEST_F(DeckRuns, GateHeldThroughAResistorStaysAtItsSource) {
    const struct {
        const char* model;
        double high;
    } cases[] = {
        {"NMOS(LEVEL=1 VTO=0.7 KP=60u LAMBDA=0.02 TOX=20n CJ=0.2m)", 5},
        {"NMOS(LEVEL=8 VERSION=3.3 TOX=4.1e-9 VTH0=0.37 U0=260)", 1.8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        std::ofstream(home / "held_gate.cir") << "Held gate\nVIN in 0 PULSE(0 " << c.high
                                              << " 0.1n 1n 1n 30n 60n)\nR1 in g 10k\n"
                                                 "MN1 0 g 0 0 N1 L=1u W=2u\n.MODEL N1 "
                                              << c.model << "\n.TRAN 1p 20n 0 10p\n.PRINT TRAN V(G) I(VIN)\n.END\n";
        ASSERT_EQ(OpenDeckFile(deck_, (home / "held_gate.cir").string()), 0);
        ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        const int g = Curve(plot, "V(G)"), i = Curve(plot, "I(VIN)");
        ASSERT_GE(g, 0);
        ASSERT_GE(i, 0);
        const std::vector<double> t = Column(plot, g, 0, -1), vg = Column(plot, g, 0, kAxisY),
                                  iv = Column(plot, i, 0, kAxisY);
        ASSERT_GT(t.size(), 1000u);
        double worst_v = 0, worst_i = 0;
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k] < 12e-9) continue;  // ten time constants after the edge
            worst_v = std::max(worst_v, std::fabs(vg[k] - c.high));
            worst_i = std::max(worst_i, std::fabs(iv[k]));
        }
        EXPECT_LT(worst_v, 1e-8);
        EXPECT_LT(worst_i, 1e-12);
        deck_.Close();
    }
}

}  // namespace
}  // namespace ob7
