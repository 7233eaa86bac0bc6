// The reference decks at tight tolerances: each deck read with `.OPTIONS RELTOL=1e-6
// NUMDGT=15` added, compiled and run, against the reference simulator's results of the
// same decks at the same RELTOL (data/ref/tight). The operating point, DC and AC agree
// within 1e-6 relative, the transient within 1e-3 of the curve's span; each case that
// cannot is listed with its tolerance and the reason.
//
// Our thermal voltage is k/q = 1.3806226e-23 / 1.6021918e-19 per kelvin, the reference's
// 1.38064852e-23 / 1.6021766208e-19, 2.8e-5 larger. The "kq" references are the
// reference simulator's runs of the bipolar decks at TEMP = TNOM = 26.9915215 C, where its
// thermal voltage equals ours at 27 C (nothing else of these decks depends on the
// temperature): against them the bipolar decks agree as the others do, which shows that
// the constants are the whole of their deviation from the plain references. The forward
// diodes show the same: 2.8e-5 of Vt moves a current at 1 V by 0.1% (N = 1), and at the
// default RELTOL the reference's own sweep stops up to 5e-4 short of the exact current.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "engine/analysis/raw_reference.h"
#include "netlist/netlist_circuit.h"
#include "numeric_output_reader.h"
#include "sim/engine/solver_state.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace tight_reference_decks {

constexpr double kPi = 3.14159265358979323846;

// How a curve is compared: within a part of the reference curve's span at the
// reference's times, relative to the value at each reference point, or as a phase in
// degrees against the reference's angle (absolute, degrees). Relative values have a floor
// of 1 mV (1e-9 absolute at 1e-6); spectra have none.
enum class Compare { Span, Relative, Spectrum, Magnitude, Phase };

class TightReferenceDecks : public TextCircuitHome {
protected:
    // Copies the deck with the tight options after its title and runs the analysis,
    // keeping the top-level node voltages of the first operating point.
    int Run(const std::string& deck, int kind) {
        std::ifstream in(std::string(OB7_ANALYSIS_TEST_DATA) + "/decks/" + deck + ".cir");
        std::string title, line;
        std::getline(in, title);
        std::stringstream rest;
        rest << in.rdbuf();
        const auto path = home / (deck + ".cir");
        std::ofstream(path) << title << "\n.OPTIONS RELTOL=1e-6 NUMDGT=15\n" << rest.str();
        deck_.Close();
        if (const int code = OpenDeckFile(deck_, path.string())) return code;
        op_.clear();
        deck_.prepareRun = [this](AnalysisRun& run) {
            run.operatingPoint = [this](const RunCase& c) {
                if (c.caseNumber != 1 || !op_.empty()) return;
                for (const NodeEntry& n : deck_.Circuit()->nodes.entries) {
                    if (n.scope != 1 || n.number <= 0 || n.kind == 1) continue;
                    std::string name = n.name.str();
                    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    op_[name] = Solution[n.number];
                }
            };
        };
        return deck_.RunAnalysis(kind);
    }
    int Curve(const std::string& y) {
        AnalysisPlot& plot = deck_.LastRun()->plot;
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == y) return static_cast<int>(i);
        return -1;
    }
    std::vector<double> Column(int curve, int run, int axis) {
        AnalysisPlot& plot = deck_.LastRun()->plot;
        std::vector<double> v;
        for (int i = 0; i < plot.RunPointCount(curve, run); ++i) v.push_back(plot.RunPointValue(curve, run, i, axis));
        return v;
    }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
    std::map<std::string, double> op_;
};

RawReference Tight(const std::string& file) { return ReadRawReference("tight/" + file); }

// The largest deviation of our points from the reference's, each relative to the
// reference's size or the floor given, whichever is larger; both sweeps on the same points.
double WorstRelative(const std::vector<double>& ours, const std::vector<double>& ref, double floor = 1e-3) {
    double worst = ours.size() == ref.size() ? 0 : 1e30;
    for (size_t i = 0; i < std::min(ours.size(), ref.size()); ++i)
        worst = std::max(worst, std::fabs(ours[i] - ref[i]) / std::max(std::fabs(ref[i]), floor));
    return worst;
}

// The largest difference of two angles in degrees, across the +-180 wrap.
double WorstPhase(const std::vector<double>& ours, const std::vector<double>& ref) {
    double worst = ours.size() == ref.size() ? 0 : 1e30;
    for (size_t i = 0; i < std::min(ours.size(), ref.size()); ++i) {
        const double d = std::remainder(ours[i] - ref[i], 360.0);
        worst = std::max(worst, std::fabs(d));
    }
    return worst;
}

// Operating points: every top-level node voltage of the reference.
TEST_F(TightReferenceDecks, OperatingPoints) {
    const struct {
        const char* deck;
        int kind;  // the analysis whose operating point is read
        const char* raw;
        double relative;
        const char* cause;
    } cases[] = {
        {"divider_op", 0, "divider_op.op.raw", 1e-6, ""},
        {"controlled_sources", 0, "controlled_sources.op.raw", 1e-6, ""},
        {"subckt_params", 1, "subckt_params.op.raw", 1e-6, ""},
        {"jfet_bias_op", 0, "jfet_bias_op.op.raw", 1e-6, ""},
        {"bjt_diffpair", 1, "bjt_diffpair.kq.op.raw", 1e-6, ""},
        {"bjt_diffpair", 1, "bjt_diffpair.op.raw", 5e-5, "k/q: every VBE 2.8e-5 apart"},
        {"diode_forward_dc", 0, "diode_forward_dc.kq.op.raw", 1e-6, ""},
        {"diode_forward_dc", 0, "diode_forward_dc.op.raw", 5e-5, "k/q: every diode voltage 2.8e-5 apart"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        ASSERT_EQ(Run(c.deck, c.kind), 0) << AllReports();
        const RawReference ref = Tight(c.raw);
        ASSERT_TRUE(ref.ok);
        double worst = 0;
        int compared = 0;
        for (size_t k = 0; k < ref.names.size(); ++k) {
            const std::string& name = ref.names[k];
            if (name.rfind("v(", 0) != 0) continue;
            const auto it = op_.find(name.substr(2, name.size() - 3));
            if (it == op_.end()) continue;
            const double expected = ref.points[0][k].real();
            worst = std::max(worst, std::fabs(it->second - expected) / std::max(std::fabs(expected), 1e-3));
            ++compared;
        }
        std::printf("deviation %s OP %.3g\n", c.raw, worst);
        EXPECT_GE(compared, 3);
        EXPECT_LE(worst, c.relative) << c.cause;
    }
}

TEST_F(TightReferenceDecks, Curves) {
    constexpr const char* kKq = "k/q: the reference's thermal voltage is 2.8e-5 smaller";
    // Not mended: when A falls at 76 ns with B low, MN1 turns off and leaves X floating on
    // its gate overlap. The charge X keeps depends on our time steps through MN1's
    // threshold (0.439, 0.411, 0.439 V at TMAX 0.1, 0.01, 0.002 ns), the reference's
    // hardly (0.4505, 0.4507, 0.4510 V): our level-1/2 gate charge across the threshold.
    // Without device bypass ours moves as much (0.431, 0.407, 0.439 V).
    // V(OUT) deviates most at 127 ns, where A and B fall together and MN1 crosses its
    // threshold again.
    constexpr const char* kMeyer =
        "our level-1/2 gate charge through a threshold depends on the time steps: the floating "
        "node X keeps 11 mV less than the reference's after MN1 turns off";
    // Below -5 N Vt a level-1 junction carries -IS + GMIN vd, the SPICE2 form; the
    // reference's -IS (1 + (3 N Vt / (e vd))^3) from -3 N Vt on is up to 1.07% smaller there.
    constexpr const char* kReverse = "reverse region: -IS below -5 N Vt against the reference's cubic approach to -IS";
    const struct {
        const char* deck;
        int kind;
        const char *curve, *raw, *vector;
        double sign;
        Compare compare;
        double tolerance;
        const char* cause;
    } cases[] = {
        {"rc_step_tran", 0, "V(OUT)", "rc_step_tran.tran.raw", "v(out)", 1, Compare::Span, 1e-3, ""},
        {"rc_step_tran", 0, "I(C1)", "rc_step_tran.tran.raw", "i(v1)", -1, Compare::Span, 1e-3, ""},
        {"diode_clipper_tran", 0, "V(OUT)", "diode_clipper_tran.tran.raw", "v(out)", 1, Compare::Span, 1e-3, ""},
        {"diode_clipper_tran", 0, "I(R1)", "diode_clipper_tran.tran.raw", "i(v1)", -1, Compare::Span, 1e-3, ""},
        {"cmos_nand_tran", 0, "V(OUT)", "cmos_nand_tran.tran.raw", "v(out)", 1, Compare::Span, 2e-3, kMeyer},
        {"cmos_nand_tran", 0, "V(X)", "cmos_nand_tran.tran.raw", "v(x)", 1, Compare::Span, 2e-2, kMeyer},
        {"jfet_bias_op", 0, "V(OUT)", "jfet_bias_op.tran.raw", "v(out)", 1, Compare::Span, 1e-3, ""},
        {"coupled_inductors_tran", 0, "V(S)", "coupled_inductors_tran.tran.raw", "v(s)", 1, Compare::Span, 1e-3, ""},
        {"coupled_inductors_tran", 0, "I(L1)", "coupled_inductors_tran.tran.raw", "i(l1)", 1, Compare::Span, 1e-3, ""},
        {"tline_reflections", 0, "V(A)", "tline_reflections.tran.raw", "v(a)", 1, Compare::Span, 1e-3, ""},
        {"tline_reflections", 0, "V(B)", "tline_reflections.tran.raw", "v(b)", 1, Compare::Span, 1e-3, ""},
        {"rlc_bandpass_ac", 1, "MAG(V(OUT))", "rlc_bandpass_ac.ac.raw", "v(out)", 1, Compare::Magnitude, 1e-6, ""},
        {"rlc_bandpass_ac", 1, "PH(V(OUT))", "rlc_bandpass_ac.ac.raw", "v(out)", 1, Compare::Phase, 1e-6, ""},
        {"bjt_diffpair", 1, "DB(V(C2))", "bjt_diffpair.kq.ac.raw", "v(c2)", 1, Compare::Magnitude, 1e-6, ""},
        {"bjt_diffpair", 1, "PH(V(C2))", "bjt_diffpair.kq.ac.raw", "v(c2)", 1, Compare::Phase, 1e-5, ""},
        {"bjt_diffpair", 1, "DB(V(C2))", "bjt_diffpair.ac.raw", "v(c2)", 1, Compare::Magnitude, 5e-5, kKq},
        {"bjt_diffpair", 1, "PH(V(C2))", "bjt_diffpair.ac.raw", "v(c2)", 1, Compare::Phase, 1e-3, kKq},
        {"jfet_bias_op", 1, "MAG(V(OUT))", "jfet_bias_op.ac.raw", "v(out)", 1, Compare::Magnitude, 1e-6, ""},
        {"subckt_params", 1, "MAG(V(O2))", "subckt_params.ac.raw", "v(o2)", 1, Compare::Magnitude, 1e-6, ""},
        {"noise_amp", 1, "ONOISE", "noise_amp.kq.noise.raw", "onoise_spectrum", 1, Compare::Spectrum, 1e-5,
         "k: 4kT and the thermal voltage cannot both match at one temperature"},
        {"noise_amp", 1, "INOISE", "noise_amp.kq.noise.raw", "inoise_spectrum", 1, Compare::Spectrum, 1e-5,
         "k: 4kT and the thermal voltage cannot both match at one temperature"},
        {"noise_amp", 1, "ONOISE", "noise_amp.noise.raw", "onoise_spectrum", 1, Compare::Spectrum, 5e-5, kKq},
        {"noise_amp", 1, "INOISE", "noise_amp.noise.raw", "inoise_spectrum", 1, Compare::Spectrum, 5e-5, kKq},
        {"bjt_diffpair", 2, "V(C2)", "bjt_diffpair.kq.dc.raw", "v(c2)", 1, Compare::Relative, 1e-5,
         "the pair's gain of 1,000 (V(C2) per VIN) carries RELTOL's 1e-6 of VBE into V(C2)"},
        {"bjt_diffpair", 2, "V(C2)", "bjt_diffpair.dc.raw", "v(c2)", 1, Compare::Relative, 5e-4, kKq},
        {"diode_forward_dc", 2, "V(A)", "diode_forward_dc.kq.dc.raw", "v(a)", 1, Compare::Relative, 1e-6, ""},
        {"diode_forward_dc", 2, "V(B)", "diode_forward_dc.kq.dc.raw", "v(b)", 1, Compare::Relative, 1e-6, ""},
        {"diode_forward_dc", 2, "V(C)", "diode_forward_dc.kq.dc.raw", "v(c)", 1, Compare::Relative, 1e-6, ""},
        {"diode_forward_dc", 2, "I(V1)", "diode_forward_dc.kq.dc.raw", "i(v1)", 1, Compare::Relative, 1e-6, ""},
        {"diode_forward_dc", 2, "V(A)", "diode_forward_dc.dc.raw", "v(a)", 1, Compare::Relative, 5e-5, kKq},
        {"diode_forward_dc", 2, "I(V1)", "diode_forward_dc.dc.raw", "i(v1)", 1, Compare::Relative, 1e-3, kKq},
        {"diode_reverse_dc", 2, "I(VS1)", "diode_reverse_dc.kq.dc.raw", "i(vs1)", 1, Compare::Spectrum, 1.1e-2, kReverse},
        {"diode_reverse_dc", 2, "I(VS2)", "diode_reverse_dc.kq.dc.raw", "i(vs2)", 1, Compare::Spectrum, 1.1e-2, kReverse},
        {"controlled_sources", 2, "V(E1)", "controlled_sources.dc.raw", "v(e1)", 1, Compare::Relative, 1e-6, ""},
        {"controlled_sources", 2, "V(G1)", "controlled_sources.dc.raw", "v(g1)", 1, Compare::Relative, 1e-6, ""},
        {"controlled_sources", 2, "V(F1)", "controlled_sources.dc.raw", "v(f1)", 1, Compare::Relative, 1e-6, ""},
        {"controlled_sources", 2, "V(H1)", "controlled_sources.dc.raw", "v(h1)", 1, Compare::Relative, 1e-6, ""},
        {"controlled_sources", 2, "V(P2)", "controlled_sources.dc.raw", "v(p2)", 1, Compare::Relative, 1e-6, ""},
    };
    std::string last;
    int lastKind = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deck) + " " + c.curve);
        if (last != c.deck || lastKind != c.kind) {
            ASSERT_EQ(Run(c.deck, c.kind), 0) << AllReports();
            last = c.deck, lastKind = c.kind;
        }
        const int k = Curve(c.curve);
        ASSERT_GE(k, 0);
        const RawReference ref = Tight(c.raw);
        ASSERT_TRUE(ref.ok);
        std::vector<double> y = Column(k, 0, kAxisY);
        for (double& v : y) v *= c.sign;
        const auto values = ref.Complex(c.vector);
        std::vector<double> expected;
        double worst = 0;
        switch (c.compare) {
        case Compare::Span:
            worst = WorstDeviationOfSpan(Column(k, 0, -1), y, ref.Real(ref.names[0]), ref.Real(c.vector));
            break;
        case Compare::Relative: worst = WorstRelative(y, ref.Real(c.vector)); break;
        case Compare::Spectrum: worst = WorstRelative(y, ref.Real(c.vector), 0); break;
        case Compare::Magnitude:
            for (const auto& v : values) expected.push_back(std::abs(v));
            if (std::string(c.curve).rfind("DB(", 0) == 0)
                for (double& v : y) v = std::pow(10.0, v / 20);
            worst = WorstRelative(y, expected);
            break;
        case Compare::Phase:
            for (const auto& v : values) expected.push_back(std::arg(v) * 180 / kPi);
            worst = WorstPhase(y, expected);
            break;
        }
        std::printf("deviation %s %s %s %.3g\n", c.raw, "TAD"[c.kind] == 'T' ? "TRAN" : c.kind == 1 ? "AC" : "DC",
                    c.curve, worst);
        EXPECT_LE(worst, c.tolerance) << c.cause;
    }
}

// The reverse diode of IS 2.5 nA and N 1.75 behind 1 MEG carries the closed form
// I = (IS + GMIN V1) / (1 + GMIN 1 MEG) wherever its junction lies below -5 N Vt, within
// ABSTOL (Newton's current tolerance; 4e-4 of the current, well inside the 1% above).
TEST_F(TightReferenceDecks, ReverseDiodeFollowsItsClosedForm) {
    ASSERT_EQ(Run("diode_reverse_dc", 2), 0) << AllReports();
    const int k = Curve("I(VS2)");
    ASSERT_GE(k, 0);
    const std::vector<double> v1 = Column(k, 0, -1), current = Column(k, 0, kAxisY);
    ASSERT_EQ(v1.size(), 40u);
    const double is = 2.5e-9, gmin = 1e-12, limit = 5 * 1.75 * 0.0258642;
    int compared = 0;
    for (size_t i = 0; i < v1.size(); ++i) {
        const double expected = (is + gmin * v1[i]) / (1 + gmin * 1e6);
        if (v1[i] - expected * 1e6 < limit) continue;
        EXPECT_NEAR(current[i], expected, 1e-12) << v1[i];
        ++compared;
    }
    EXPECT_GE(compared, 35);
}

// NUMDGT=15 reaches the printed table: its 16 significant digits carry the DC sweep of
// the linear sources to within 1e-13 of the reference.
TEST_F(TightReferenceDecks, PrintedTableCarriesTheDigits) {
    ASSERT_EQ(Run("controlled_sources", 2), 0) << AllReports();
    const auto tables = ReadPrintedTables((home / "controlled_sources.DNO").string());
    ASSERT_EQ(tables.size(), 1u);
    const RawReference ref = Tight("controlled_sources.dc.raw");
    ASSERT_TRUE(ref.ok);
    ASSERT_EQ(tables[0].rows.size(), ref.points.size());
    for (const char* node : {"E1", "G1", "F1", "H1", "P2"}) {
        const int column = tables[0].Column(std::string("V(") + node + ")");
        ASSERT_GE(column, 0) << node;
        std::string lower = std::string("v(") + node + ")";
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_LE(WorstRelative(tables[0].Values(column), ref.Real(lower), 0.1), 1e-13) << node;  // 1e-14 V floor
    }
    EXPECT_EQ(tables[0].rows[0][1], "-1.250000000000000E+01");
}

// Two temperatures of the nested level-3 sweep: every point of every run. The
// reference's level 3 is not the SPICE3 MOS3 equations ours follow: its KAPPA acts below
// the saturation voltage as well (the linear region moves with KAPPA), and its saturation
// current grows faster with VDS. Ours meets the closed form below; the reference's is up
// to 15 % above it in saturation.
TEST_F(TightReferenceDecks, NestedSweepAtTwoTemperatures) {
    ASSERT_EQ(Run("mos3_family_dc", 2), 0) << AllReports();
    const RawReference refs[2] = {Tight("mos3_family_dc.dc.t27.raw"), Tight("mos3_family_dc.dc.t85.raw")};
    const int k = Curve("I(VD)");
    ASSERT_GE(k, 0);
    ASSERT_EQ(deck_.LastRun()->plot.runs.runCount, 10);
    double worst = 0;
    for (int r = 0; r < 10; ++r) {
        const RawReference& ref = refs[r / 5];
        ASSERT_TRUE(ref.ok);
        const auto all = ref.Real("i(vd)");
        const std::vector<double> expected(all.begin() + (r % 5) * 101, all.begin() + (r % 5 + 1) * 101);
        worst = std::max(worst, WorstRelative(Column(k, r, kAxisY), expected, 1e-6));
    }
    std::printf("deviation mos3_family_dc DC I(VD) %.3g\n", worst);
    EXPECT_LE(worst, 0.2) << "the reference's level-3 KAPPA and saturation differ from the SPICE3 equations";
}

// The SPICE3 MOS3 equations in closed form where they are short: without body effect,
// mobility modulation, velocity saturation, feedback and junction depth, the linear region
// is beta (vgst - vds/2) vds and saturation beta/2 vgst^2 / (1 - dL/Leff), with
// dL = sqrt(KAPPA xd^2 (vds - vgst)) and xd^2 = 2 EPSSIL/(q NSUB).
TEST_F(TightReferenceDecks, LevelThreeFollowsItsClosedForm) {
    std::ofstream(home / "m3.cir")
        << "level 3 closed form\nVD d 0 DC 0\nVG g 0 DC 3\nM1 d g 0 0 N3 L=1u W=10u\n"
           ".MODEL N3 NMOS(LEVEL=3 VTO=0.7 KP=80u GAMMA=0 PHI=0.7 TOX=20n NSUB=1e16 KAPPA=0.3 LD=0.05u)\n"
           ".OPTIONS RELTOL=1e-6\n.DC VD 0 5 0.5\n.PRINT DC I(VD)\n.END\n";
    deck_.Close();
    ASSERT_EQ(OpenDeckFile(deck_, (home / "m3.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(2), 0) << AllReports();
    const int k = Curve("I(VD)");
    ASSERT_GE(k, 0);
    const double beta = 80e-6 * 10 / 0.9, vgst = 3 - 0.7;
    const double xd2 = 2 * 1.0359431399069999e-10 / (1.6021918e-19 * 1e22);
    const std::vector<double> y = Column(k, 0, kAxisY);
    ASSERT_EQ(y.size(), 11u);
    for (int i = 1; i <= 10; ++i) {
        const double vds = 0.5 * i;
        const double id = vds < vgst ? beta * (vgst - vds / 2) * vds
                                     : beta / 2 * vgst * vgst / (1 - std::sqrt(0.3 * xd2 * (vds - vgst)) / 0.9e-6);
        EXPECT_NEAR(-y[i], id, 1e-6 * id) << vds;
    }
}

}  // namespace tight_reference_decks
}  // namespace ob7
