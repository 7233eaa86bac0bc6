// What the numeric output and the reports of a deck's run show: the digits asked for,
// device currents in every run, the devices that failed to converge, and where a deck's
// error lies.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace numeric_output_deck {

class NumericOutputDecks : public TextCircuitHome {
protected:
    int Run(const std::string& name, const std::string& text, int kind) {
        std::ofstream(home / name) << text;
        if (OpenDeckFile(deck_, (home / name).string()) != 0) return -1;
        return deck_.RunAnalysis(kind);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(home / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The number after a row label of the numeric output (engineering suffixes read).
    static double Row(const std::string& text, const std::string& label) {
        const size_t at = text.find("\n" + label + " ");
        if (at == std::string::npos) return -1;
        std::istringstream row(text.substr(at + label.size() + 1));
        std::string cell;
        row >> cell;
        const char suffix = cell.back();
        const double scale = suffix == 'F'   ? 1e-15
                             : suffix == 'P' ? 1e-12
                             : suffix == 'N' ? 1e-9
                             : suffix == 'U' ? 1e-6
                             : suffix == 'M' ? 1e-3
                                             : 1;
        return std::stod(cell) * scale;
    }
    // The rows of the first curve table after the heading that holds `column`, each as
    // its numbers.
    static std::vector<std::vector<double>> TableRows(const std::string& text, const std::string& column) {
        std::vector<std::vector<double>> rows;
        const size_t at = text.find(column);
        if (at == std::string::npos) return rows;
        std::istringstream lines(text.substr(text.find('\n', at) + 1));
        std::string line;
        std::getline(lines, line);  // the units line
        while (std::getline(lines, line)) {
            std::istringstream cells(line);
            std::vector<double> row;
            for (double v; cells >> v;) row.push_back(v);
            if (row.empty()) break;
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

constexpr const char* kDivider = "divider\nV1 1 0 DC 1\nR1 1 2 1k\nR2 2 0 2k\n";

// .OPTIONS NUMDGT=10 gives the curve table ten digits; the preference
// "OperatingPointFormat" gives the operating point its own.
TEST_F(NumericOutputDecks, DigitsFollowNumdgtAndThePreference) {
    ASSERT_EQ(Run("digits.cir", std::string(kDivider) + ".OPTIONS NUMDGT=10\n.DC V1 1 3 1\n.PRINT DC V(2)\n.END\n", 2), 0)
        << AllReports();
    EXPECT_NE(Read("digits.DNO").find("6.6666666667E-01"), std::string::npos) << Read("digits.DNO");
    deck_.runPreferences.operatingPointFormat.Set("7");
    ASSERT_EQ(Run("op.cir", std::string(kDivider) + ".TRAN 1u 10u\n.PRINT TRAN V(2)\n.END\n", 0), 0) << AllReports();
    EXPECT_NE(Read("op.TNO").find("666.6666667M"), std::string::npos) << Read("op.TNO");
}

// The operating point's value columns are as wide as their widest text, wherever it
// stands: here the last node's negative mega-volt value (12 characters with its blank)
// and the mega-watt powers of the device tables (11), each after narrower values.
TEST_F(NumericOutputDecks, OperatingPointColumnsFitTheirWidestValue) {
    ASSERT_EQ(Run("widths.cir",
                  "widths\nV2 a 0 DC 3\nR2 a b 1k\nR3 b 0 1k\nI1 c 0 DC 1\nR1 c 0 200MEG\n.TRAN 1u 2u\n"
                  ".PRINT TRAN V(a)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("widths.TNO");
    EXPECT_NE(out.find("Node          Voltage  Node          Voltage  Node          Voltage \n"
                       "A              3.000   B              1.500   C         -200.000MEG \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("                   R2             R3             R1\nPower Terms:\n"
                       "PD             2.250M         2.250M     200.000MEG \n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Ir             1.500M         1.500M        -1.000  \n"), std::string::npos) << out;
}

// A scientific curve table's columns are as wide as their widest text: a minus sign
// that comes late in the run widens V(B), a three-digit exponent V(A). The ramp's
// values are hand-worked.
TEST_F(NumericOutputDecks, ScientificColumnsFitTheirWidestValue) {
    ASSERT_EQ(Run("sci.cir",
                  "sci\nI1 0 a DC 1e-120\nR1 a 0 1\nV2 b 0 PULSE(1 -1 0 1u)\nR2 b 0 1\n.OPTIONS NUMDGT=4\n"
                  ".TRAN 0.2u 1u\n.PRINT TRAN V(a) V(b)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("sci.TNO");
    EXPECT_NE(out.find("            T         V(A)         V(B)\n"
                       "        (Sec)          (V)          (V)\n"
                       "   0.0000E+00  1.0000E-120   1.0000E+00\n"
                       "   2.0000E-07  1.0000E-120   6.0000E-01\n"
                       "   4.0000E-07  1.0000E-120   2.0000E-01\n"
                       "   6.0000E-07  1.0000E-120  -2.0000E-01\n"
                       "   8.0000E-07  1.0000E-120  -6.0000E-01\n"
                       "   1.0000E-06  1.0000E-120  -1.0000E+00\n"),
              std::string::npos)
        << out;
}

// An engineering column counts the digit a rounding carries into the whole part: 9.9996
// prints as 10.000 and -0.9999996 as -1000.000E-3, each its column's widest text.
TEST_F(NumericOutputDecks, EngineeringColumnsCountTheDigitARoundingAdds) {
    ASSERT_EQ(Run("carry.cir",
                  "carry\nV1 a 0 PWL(0 9.9996 1u 1)\nR1 a 0 1\nV2 b 0 PWL(0 -0.9999996 1u -0.5)\nR2 b 0 1\n"
                  ".TRAN 0.25u 1u\n.PRINT TRAN V(a) V(b)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("carry.TNO");
    EXPECT_NE(out.find("            T    V(A)          V(B)\n"
                       "        (Sec)     (V)           (V)\n"
                       "        0.000  10.000  -1000.000E-3\n"
                       "   250.000E-9   7.750   -875.000E-3\n"
                       "   500.000E-9   5.500   -750.000E-3\n"
                       "   750.000E-9   3.250   -625.000E-3\n"
                       "     1.000E-6   1.000   -500.000E-3\n"),
              std::string::npos)
        << out;
}

// A device table's value column counts the digit a rounding carries into the whole part:
// -999.9996 prints as -1000.000 and widens the column by one; -999.9994 does not carry.
TEST_F(NumericOutputDecks, DeviceColumnsCountTheDigitARoundingAdds) {
    struct Case {
        const char* current;
        const char* part;
        const char* pins;
    };
    const Case cases[] = {
        {"999.9996", "                   R1\nPower Terms:\nPD           999.999K \n",
         "\nIr         -1000.000  \n"},
        {"999.9994", "                  R1\nPower Terms:\nPD          999.999K \n", "\nIr         -999.999  \n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run("carry.cir",
                      std::string("carry\nI1 c 0 DC ") + c.current + "\nR1 c 0 1\n.TRAN 1u 2u\n.PRINT TRAN V(c)\n.END\n",
                      0),
                  0)
            << AllReports();
        const std::string out = Read("carry.TNO");
        EXPECT_NE(out.find(c.part), std::string::npos) << c.current << "\n" << out;
        EXPECT_NE(out.find(c.pins), std::string::npos) << c.current << "\n" << out;
    }
}

// Operating-point cells repeat values (zeros above all) and the writer reuses the text of a
// value met again: a changed value after a run of equal ones, and a negative zero beside a
// zero, must each keep their own text. Hand-worked: 1.5 mA through R3, 4.5 mW given by
// V1, 2.25 mW taken by V2, V3 and V4 carry no current (V3's power is a negative zero).
TEST_F(NumericOutputDecks, RepeatedOperatingPointValuesKeepTheirOwnTexts) {
    ASSERT_EQ(Run("repeats.cir",
                  "repeats\nV1 a 0 DC 3\nV2 b 0 DC 1.5\nV3 c 0 DC 1.5\nR1 d 0 1k\nR2 e 0 1k\nV4 f 0 DC -1.5\n"
                  "R3 a b 1k\n.TRAN 1u 2u\n.PRINT TRAN V(a)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("repeats.TNO");
    for (const char* text : {
             "A             3.000   B             1.500   C             1.500  \n"
             "D             0.000   E             0.000   F            -1.500  \n",
             "PD            0.000         0.000         2.250M \n\nPin Currents:\n"
             "Ir            0.000         0.000         1.500M \n",
             "PG            4.500M       -2.250M       -0.000         0.000  \n",
         })
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
}

// Each call of a subcircuit has its own model, named after the call, even where the
// calls' models are written alike; a model outside every call keeps its plain name.
TEST_F(NumericOutputDecks, DiodesNameTheModelOfTheirOwnCall) {
    ASSERT_EQ(Run("legs.cir",
                  "legs\nVDD 1 0 DC 5\nXA 1 2 LEG\nXB 1 3 LEG\nR9 1 4 1k\nD9 4 0 DX\n.MODEL DX D(IS=1e-14)\n"
                  ".SUBCKT LEG top out\nR1 top out 1k\nD1 out 0 DX\n.MODEL DX D(IS=1e-14)\n.ENDS\n"
                  ".TRAN 1u 2u\n.PRINT TRAN V(2)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("legs.TNO");
    EXPECT_NE(out.find("                  D9         XA.D1         XB.D1\nModel             DX         XA.DX         XB.DX\n"),
              std::string::npos)
        << out;
}

// The same bias point twice: the second run's base current is the first's, not the first
// run's charging currents added to it. The reference gives IB = 38.725 uA, IC = 3.9266 mA;
// the physical constants of our models put VBE, and so IB, 3e-4 apart from it.
TEST_F(NumericOutputDecks, DeviceCurrentsOfEveryRunAreTheirOperatingPoint) {
    const std::string deck =
        "bjt switch\nVCC vcc 0 DC 10\nVIN in 0 PULSE(0 5 1u 10n 10n 2u 4u)\nRB in b 100k\nRB2 vcc b 200k\n"
        "RC vcc c 2k\nQ1 c b 0 QN\n.MODEL QN NPN(IS=1e-15 BF=100 VAF=100 CJE=2p CJC=1p TF=0.5n RB=50)\n"
        ".TRAN 10n 10u\n.PRINT TRAN V(c)\n.END\n";
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_EQ(Run("bjt.cir", deck, 0), 0) << AllReports();
        const std::string out = Read("bjt.TNO");
        EXPECT_NEAR(Row(out, "IB"), 38.725e-6, 0.02e-6) << out;
        EXPECT_NEAR(Row(out, "IC"), 3.9266e-3, 0.002e-3) << out;
    }
}

// A decade sweep prints the deck's points per decade at the sweep's own ratio: 1 uA to
// 10 mA at 5 a decade is 21 rows, 1u, 1.585u, ... 10m. Before, the count was the range
// over 5 (with the fewest rows, 5) and the rows evenly spaced, 1u then 2.5m: the lower
// decades were never printed. The diode voltages at each decade against ngspice 39 (an
// operating point at each current).
TEST_F(NumericOutputDecks, DecadeSweepsPrintAtTheirOwnRatio) {
    ASSERT_EQ(Run("decade.cir",
                  "decade sweep\n.OPTIONS NUMDGT=7\nI1 0 a DC 1m\nD1 a 0 DX\nR1 a b 1k\nD2 b 0 DX 2\n"
                  ".MODEL DX D(IS=1e-15 N=1.05 RS=5 XTI=3 EG=1.11)\n.DC DEC I1 1u 10m 5\n.PRINT DC V(a) V(b)\n.END\n",
                  2),
              0)
        << AllReports();
    const std::string out = Read("decade.DNO");
    const std::vector<std::vector<double>> rows = TableRows(out, "V(A)");
    ASSERT_EQ(rows.size(), 21u) << out;
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_NEAR(rows[k][0], 1e-6 * std::pow(10.0, k / 5.0), 1e-12 + 1e-6 * rows[k][0]);
    const struct {
        size_t row;
        double va, vb;
    } reference[] = {{0, 0.53341, 0.532749},  {5, 0.599463, 0.593316}, {10, 0.676331, 0.640934},
                     {15, 0.7525, 0.665489}, {20, 0.861575, 0.684941}};
    for (const auto& r : reference) {
        EXPECT_NEAR(rows[r.row][1], r.va, 2e-4) << r.row;
        EXPECT_NEAR(rows[r.row][2], r.vb, 2e-4) << r.row;
    }
}

// An AC sweep from 0 Hz prints its first row's frequency as 0, not as the log axis' floor
// (1E-50). RC low pass of 1 ms: |V(2)| = 1 / sqrt(1 + (2 pi f 1m)^2).
TEST_F(NumericOutputDecks, AnAcRowAtZeroHertzPrintsZero) {
    ASSERT_EQ(Run("zero.cir",
                  "ac from 0\n.OPTIONS NUMDGT=7\nV1 1 0 AC 1\nR1 1 2 1k\nC1 2 0 1u\n.AC LIN 5 0 100\n"
                  ".PRINT AC VM(2)\n.END\n",
                  1),
              0)
        << AllReports();
    const std::string out = Read("zero.ANO");
    const std::vector<std::vector<double>> rows = TableRows(out, "MAG(V(2))");
    ASSERT_EQ(rows.size(), 6u) << out;
    for (size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 2u) << out;
        EXPECT_EQ(rows[k][0], 20.0 * k) << out;
        const double wrc = 2 * std::numbers::pi * rows[k][0] * 1e-3;
        EXPECT_NEAR(rows[k][1], 1 / std::sqrt(1 + wrc * wrc), 1e-6) << k;
    }
}

// A DC sweep of fewer points than the fewest rows, or of a LIST, prints its own points:
// before, 4 points were printed as 5 evenly spaced rows and a LIST as the 51 rows of the
// default count, the rows between points interpolated, values the circuit never had
// (10 V over R1 = 875 ohm and 1k gave 5.4167 V, the circuit 5.3333 V), and a sweep of
// one point printed nothing. An octave sweep
// cut short at its end prints that end: 1u to 1m at 2 an octave is 21 points, 1m the last.
TEST_F(NumericOutputDecks, ShortListAndOctaveSweepsPrintTheirOwnPoints) {
    const struct {
        const char* sweep;
        std::vector<double> xs;
    } cases[] = {
        {".DC RES RM(R) 0.5 2 0.5\n", {0.5, 1, 1.5, 2}},
        {".DC V1 LIST 10 2 5\n", {10, 2, 5}},
        {".DC V1 0 20 10\n", {0, 10, 20}},
        {".DC V1 6 6 1\n", {6}},  // one bias point: before, no table at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sweep);
        ASSERT_EQ(Run("short.cir",
                      std::string("short sweep\n.OPTIONS NUMDGT=7\nV1 a 0 DC 10\nR1 a b RM 1k\nR2 b 0 1k\n.MODEL RM RES(R=1)\n") +
                          c.sweep + ".PRINT DC V(b)\n.END\n",
                      2),
                  0)
            << AllReports();
        const std::string out = Read("short.DNO");
        const std::vector<std::vector<double>> rows = TableRows(out, "V(B)");
        ASSERT_EQ(rows.size(), c.xs.size()) << out;
        const bool resistor = c.xs[0] == 0.5;
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NEAR(rows[k][0], c.xs[k], 1e-9) << out;
            const double v = resistor ? 10 / (1 + c.xs[k]) : c.xs[k] / 2;
            EXPECT_NEAR(rows[k][1], v, 1e-6 * v) << out;
        }
    }
    ASSERT_EQ(Run("octave.cir",
                  "octave sweep\n.OPTIONS NUMDGT=7\nI1 0 a DC 1m\nR1 a 0 1k\n.DC OCT I1 1u 1m 2\n.PRINT DC V(a)\n.END\n",
                  2),
              0)
        << AllReports();
    const std::string out = Read("octave.DNO");
    const std::vector<std::vector<double>> rows = TableRows(out, "V(A)");
    ASSERT_EQ(rows.size(), 21u) << out;
    EXPECT_NEAR(rows[1][0], 1e-6 * std::sqrt(2.0), 1e-12) << out;
    EXPECT_NEAR(rows[20][0], 1e-3, 1e-12) << out;
    EXPECT_NEAR(rows[20][1], 1.0, 1e-6) << out;
}

// The MOSFET table gives VGS, VDS and VBS as differences of the terminals' node voltages
// (a PMOS's are negative, its grounded bulk exactly 0, not the load's 1e-10 guard, and
// the source resistance's drop does not count), and CGS, CGD and CGB without the overlap
// capacitances that have rows of their own. ngspice 39 (same deck): V(d) = 0.8887788,
// cgs 54.0419f, cgd 6f, cgb 0.2f with the overlaps CGSO W = 8f, CGDO W = 6f, CGBO L = 0.2f.
TEST_F(NumericOutputDecks, MosfetTerminalVoltagesAndGateCapacitances) {
    ASSERT_EQ(Run("pmos.cir",
                  "pmos bias\nVDD vdd 0 DC 5\nVG g 0 DC 2.5\nRL d 0 2k\nM1 d g vdd vdd PM L=2u W=20u\n"
                  ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=30u LAMBDA=0.02 RS=100 RD=50 TOX=20n CGSO=0.4n CGDO=0.3n "
                  "CGBO=0.1n)\n.TRAN 1u 10u\n.PRINT TRAN V(d)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("pmos.TNO");
    EXPECT_NEAR(Row(out, "VGS"), -2.5, 1e-3) << out;
    EXPECT_NEAR(Row(out, "VDS"), 0.8887788 - 5, 1e-3) << out;
    EXPECT_EQ(Row(out, "VBS"), 0.0) << out;
    EXPECT_NEAR(Row(out, "CGSOVL"), 8e-15, 1e-18) << out;
    EXPECT_NEAR(Row(out, "CGS"), 54.0419e-15 - 8e-15, 0.01e-15) << out;
    EXPECT_NEAR(Row(out, "CGD"), 0.0, 1e-18) << out;
    EXPECT_NEAR(Row(out, "CGB"), 0.0, 1e-18) << out;
}

// A ring without its fall-backs fails; the numeric output names the devices that failed.
TEST_F(NumericOutputDecks, DevicesThatFailedToConvergeAreWritten) {
    std::string ring = "ring\nVSUP vdd 0 DC 5\n.MODEL NM NMOS(LEVEL=1 VTO=0.8 KP=60u LAMBDA=0.02)\n"
                       ".MODEL PM PMOS(LEVEL=1 VTO=-0.8 KP=25u LAMBDA=0.02)\n";
    for (int i = 0; i < 11; ++i) {
        const std::string in = "n" + std::to_string(i), out = "n" + std::to_string((i + 1) % 11);
        ring += "MP" + std::to_string(i) + " " + out + " " + in + " vdd vdd PM W=4u L=1u\n";
        ring += "MN" + std::to_string(i) + " " + out + " " + in + " 0 0 NM W=2u L=1u\n";
    }
    ring += ".TRAN 0.1n 0.2n\n.PRINT TRAN V(n0)\n.END\n";
    deck_.runPreferences.gminStepping = false;
    deck_.runPreferences.convergenceAssist = false;
    EXPECT_EQ(Run("ring.cir", ring, 0), 15055);
    const std::string out = Read("ring.TNO");
    EXPECT_NE(out.find("At Time= 0 the following devices failed to converge.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Mosfet M"), std::string::npos) << out;

    // The list goes with the devices it names: a later circuit whose run fails before any
    // iteration reports none of them (the records were freed with the first circuit).
    deck_.Close();
    EXPECT_NE(Run("early.cir", "early\nV1 1 0 DC 1\nR1 1 0 1k\n.TRAN 1u 10u\n.PRINT TRAN V(NOPE)\n.END\n", 0), 0);
    const std::string early = Read("early.TNO");
    EXPECT_EQ(early.find("failed to converge"), std::string::npos) << early;
    EXPECT_EQ(early.find("Mosfet M"), std::string::npos) << early;
}

// An error in an included file names that file and its line; a .TRAN without its stop
// time is an error, not a run.
TEST_F(NumericOutputDecks, ErrorsNameTheirPlace) {
    std::ofstream(home / "part.inc") << "* included\n\nR1 1 0 1k\nR2 1 2 {NOPE}\n";
    EXPECT_EQ(Run("inc.cir", "inc\nV1 1 0 DC 1\n.INC part.inc\n.TRAN 1u 10u\n.PRINT TRAN V(1)\n.END\n", 0), 15055);
    const std::string report = AllReports();
    EXPECT_NE(report.find("part.inc\nLine:\t4"), std::string::npos) << report;
    reports.clear();
    EXPECT_EQ(Run("tran.cir", std::string(kDivider) + ".TRAN 1u\n.PRINT TRAN V(2)\n.END\n", 0), 15055);
    EXPECT_NE(AllReports().find("Missing values."), std::string::npos) << AllReports();
}

// A digital curve's table: the X cell is the row's time, the Y cell the state letter at
// it (no interpolation); B follows A through a gate without delay, so both change at 100
// and 200 ns. Before, the cells read the shared time column at the digital curve's own
// point indexes (every time 99.6 ns) and printed the stored state code (275.000).
TEST_F(NumericOutputDecks, DigitalColumnsPrintStatesAtTheirTimes) {
    ASSERT_EQ(Run("digital.cir",
                  "Pure digital\n"
                  "U3 STIM(1,1) $G_DPWR $G_DGND A IO_STD 0S 0 100NS 1 200NS 0\n"
                  "U1 INV $G_DPWR $G_DGND A B D0GATE IO_STD\n"
                  ".TRAN 10N 300N\n.PRINT TRAN D(A) D(B)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("digital.TNO");
    for (const char* row : {"\n        0.000     0     1\n", "\n    90.000E-9     0     1\n",
                            "\n   100.000E-9     1     0\n", "\n   190.000E-9     1     0\n",
                            "\n   200.000E-9     0     1\n", "\n   300.000E-9     0     1\n"})
        EXPECT_NE(out.find(row), std::string::npos) << row << out;
}

// A state change falls on its row even when the row's time, a multiple of the print step,
// misses the change's time by rounding alone: with 401 rows over 400 ns the step is a hair
// under 1 ns, and the rows at 50, 100 and 205 ns used to show the state before the change.
TEST_F(NumericOutputDecks, DigitalChangesShowOnTheirRowsDespiteRounding) {
    ASSERT_EQ(Run("edges.cir",
                  "Edges on rows\n"
                  "U3 STIM(1,1) $G_DPWR $G_DGND A IO_STD 0S 0 50NS 1 100NS 0 205NS 1\n"
                  ".TRAN 1N 400N\n.PRINT TRAN D(A)\n.END\n",
                  0),
              0)
        << AllReports();
    const std::string out = Read("edges.TNO");
    for (const char* row : {"\n    49.000E-9     0\n", "\n    50.000E-9     1\n", "\n    99.000E-9     1\n",
                            "\n   100.000E-9     0\n", "\n   204.000E-9     0\n", "\n   205.000E-9     1\n"})
        EXPECT_NE(out.find(row), std::string::npos) << row << out;
}

// The parts of subcircuit calls are named by their scoped names wherever a run names
// them after the compile: in the operating point's device tables and in a curve's current,
// which is looked up once the compile has let go of its part-name trie. A second run of
// the same document compiles again and names them alike.
TEST_F(NumericOutputDecks, PartsOfCallsKeepTheirScopedNamesRunAfterRun) {
    const std::string deck =
        "calls\nV1 1 0 DC 2\nX1 1 2 HALF\nX2 2 0 HALF\n.SUBCKT HALF A B\nR1 A B 1k\n.ENDS\n"
        ".TRAN 1u 10u\n.PRINT TRAN V(2) I(X2.R1)\n.END\n";
    ASSERT_EQ(Run("calls.cir", deck, 0), 0) << AllReports();
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            ASSERT_EQ(deck_.RunAnalysis(0), 0) << AllReports();
        }
        const std::string out = Read("calls.TNO");
        for (const char* name : {"X1.R1", "X2.R1"}) EXPECT_NE(out.find(name), std::string::npos) << name << out;
        AnalysisPlot& plot = deck_.LastRun()->plot;
        int curve = -1;
        for (size_t i = 0; i < plot.curves.size(); ++i)
            if (plot.curves[i].text[kAxisY] == "I(X2.R1)") curve = static_cast<int>(i);
        ASSERT_GE(curve, 0);
        const int points = plot.RunPointCount(curve, 0);
        ASSERT_GT(points, 0);
        EXPECT_NEAR(plot.RunPointValue(curve, 0, points - 1, kAxisY), 1e-3, 1e-12) << "run " << run;
    }
}

}  // namespace numeric_output_deck
}  // namespace ob7
