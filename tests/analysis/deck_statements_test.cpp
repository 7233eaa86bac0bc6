// Statements that reach a run from outside a deck's cards: the global include file of the
// program folder, initial conditions (.IC under UIC, the state a run ends in), and part
// names that must be unique.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "netlist/library_index.h"
#include "netlist/netlist_circuit.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DeckStatements : public TextCircuitHome {
protected:
    // Writes the deck into the home folder and runs one analysis of it.
    int Run(const std::string& name, const std::string& text, int kind) {
        const std::string path = (home / name).string();
        std::ofstream(path) << text;
        if (int code = OpenDeckFile(deck_, path)) return code;
        return deck_.RunAnalysis(kind);
    }
    AnalysisPlot& Plot() { return deck_.LastRun()->plot; }
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// The shipped global include defines KOVERQ; a deck uses it without defining it.
TEST_F(DeckStatements, TheGlobalIncludeDefinesForEveryDeck) {
    std::filesystem::copy_file(std::filesystem::path(OB7_SHIPPED_DATA) / "OMBR.INC", home / "OMBR.INC");
    ASSERT_EQ(Run("kt.cir",
                  "kT/q\nV1 1 0 {KOVERQ*1E5}\nR1 1 0 1k\nV9 9 0 0\nR9 9 0 1\n.DC V9 0 0 1\n.PRINT DC V(1)\n.END\n",
                  kDc),
              0)
        << AllReports();
    EXPECT_NEAR(Plot().RunPointValue(0, 0, 0, kAxisY), 8.617333, 1e-9);
}

// What the user writes into the global include (.DEFINE, .PARAM, .FUNC, .MODEL) holds
// at the next run; its subcircuit blocks are not read as statements.
TEST_F(DeckStatements, UserDefinitionsTakeEffect) {
    std::ofstream(home / "OMBR.INC") << "* mine\n.DEFINE RLOAD 3k\n.PARAM GAIN=2\n.FUNC TWICE(X) {2*X}\n"
                                        ".MODEL DMINE D(IS=1E-14)\n.SUBCKT NONE A B\n.PARAM GAIN=5\n.ENDS\n";
    ASSERT_EQ(Run("user.cir",
                  "user\n.OPTIONS RELTOL=1E-9\nV1 1 0 {TWICE(GAIN)}\nR1 1 2 {RLOAD}\nR2 2 0 1k\nD1 2 0 DMINE\n"
                  "V9 9 0 0\nR9 9 0 1\n.DC V9 0 0 1\n"
                  ".PRINT DC V(2)\n.END\n",
                  kDc),
              0)
        << AllReports();
    // 4 V through 3k into 1k parallel to a diode: V(2) solves (4-v)/3k = v/1k + IS(exp(v/Vt)-1).
    const double v = Plot().RunPointValue(0, 0, 0, kAxisY);
    // The junction constants of the simulator: k = 1.3806226e-23 J/K, q = 1.6021918e-19 C.
    const double vt = 1.3806226e-23 * 300.15 / 1.6021918e-19;
    EXPECT_NEAR((4 - v) / 3e3, v / 1e3 + 1e-14 * std::expm1(v / vt), 1e-9);
    EXPECT_GT(v, 0.4);
}

// A .PARAM or .FUNC of the deck is filed beside the global include's, but its errors name
// the deck.
TEST_F(DeckStatements, DefineErrorsNameTheDeck) {
    std::ofstream(home / "OMBR.INC") << ".PARAM KOVERQ=8.617333E-5\n";
    const char* decks[] = {
        "no arguments\n.FUNC F(X) {2*X}\nV1 1 0 {F+1}\nR1 1 0 1\n.OP\n.END\n",
        "arguments\n.FUNC F(X) {2*X}\nV1 1 0 {F(1,2)}\nR1 1 0 1\n.OP\n.END\n",
    };
    for (const char* deck : decks) {
        SCOPED_TRACE(deck);
        reports.clear();
        EXPECT_NE(Run("define.cir", deck, kTransient), 0);
        const std::string all = AllReports();
        EXPECT_NE(all.find("define.cir"), std::string::npos) << all;
        EXPECT_EQ(all.find("OMBR.INC"), std::string::npos) << all;
    }
}

// A .PARAM whose name is not an identifier is refused with its name; a reserved name
// has its own message, and PI may be defined.
TEST_F(DeckStatements, DefineNamesMustBeIdentifiers) {
    const struct {
        const char *line, *message;
    } cases[] = {
        {".PARAM 1A=5", "Illegal character '1A' in .define."},
        {".PARAM A$B=5", "Illegal character 'A$B' in .define."},
        {".PARAM TEMP=5", "Illegal use of reserved variable or symbol, 'TEMP'."},
        {".PARAM PI=3", nullptr},
        {".PARAM _A1=5", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reports.clear();
        const int code = Run("names.cir", std::string("names\n") + c.line + "\nV1 1 0 DC 1\nR1 1 0 1\n.TRAN 1u 2u\n"
                                                                 ".PRINT TRAN V(1)\n.END\n",
                             kTransient);
        if (!c.message) {
            EXPECT_EQ(code, 0) << AllReports();
            continue;
        }
        EXPECT_NE(code, 0);
        EXPECT_NE(AllReports().find(c.message), std::string::npos) << AllReports();
    }
}

// UIC: a capacitor without IC= starts at the voltage .IC gives its nodes, one with IC= at
// its own. R1 C1 R2 in series hold 1 V on C1 discharging through 2k: V(1) = 0.5 e^(-t/2ms);
// C2 starts at its IC=2 (not the .IC's 5) into 1k: V(3) = 2 e^(-t/1ms). The reference
// simulator gives the same (0.3172872 and 0.8053647 at 909.6 us).
TEST_F(DeckStatements, InitialConditionsStartCapacitorsUnderUic) {
    ASSERT_EQ(Run("uic.cir",
                  "RC under UIC\nR1 1 0 1k\nC1 1 2 1u\nR2 2 0 1k\nC2 3 0 1u IC=2\nR3 3 0 1k\n"
                  ".IC V(1)=1 V(2)=0 V(3)=5\n.TRAN 10u 2m UIC\n.PRINT TRAN V(1) V(3)\n.END\n",
                  kTransient),
              0)
        << AllReports();
    AnalysisPlot& plot = Plot();
    ASSERT_GE(plot.curves.size(), 2u);
    const int n = plot.RunPointCount(0, 0);
    ASSERT_GT(n, 20);
    double worst1 = 0, worst3 = 0;
    for (int i = 1; i < n; ++i) {
        const double t = plot.RunPointValue(0, 0, i, -1);
        worst1 = std::max(worst1, std::fabs(plot.RunPointValue(0, 0, i, kAxisY) - 0.5 * std::exp(-t / 2e-3)));
        worst3 = std::max(worst3, std::fabs(plot.RunPointValue(1, 0, i, kAxisY) - 2 * std::exp(-t / 1e-3)));
    }
    EXPECT_LT(worst1, 1e-3 * 0.5);
    EXPECT_LT(worst3, 1e-3 * 2);
}

// A capacitor's own IC= applies only where the transient starts from the initial
// conditions: without UIC the operating point takes the capacitor as open (V(2) = 1 V
// from 0 s on, ngspice 39 alike); with UIC it starts at 5 V, V(2) = 1 + 4 e^(-t/1ms).
TEST_F(DeckStatements, ACapacitorsIcAppliesOnlyUnderUic) {
    for (bool uic : {false, true}) {
        SCOPED_TRACE(uic);
        ASSERT_EQ(Run("cic.cir",
                      std::string("cap IC\nV1 1 0 1\nR1 1 2 1k\nC1 2 0 1u IC=5\n.TRAN 10u 2m") + (uic ? " UIC" : "") +
                          "\n.PRINT TRAN V(2)\n.END\n",
                      kTransient),
                  0)
            << AllReports();
        AnalysisPlot& plot = Plot();
        const int n = plot.RunPointCount(0, 0);
        ASSERT_GT(n, 20);
        for (int i = 0; i < n; ++i) {
            const double t = plot.RunPointValue(0, 0, i, -1);
            EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), uic ? 1 + 4 * std::exp(-t / 1e-3) : 1.0, 5e-3) << t;
        }
    }
}

// State variables "Leave": each case of a stepped transient starts where the last one
// ended. R1 charges C1 to 1 V under UIC (tau 1 ms, 1 ms long): the first case rises from
// 0 to 1 - 1/e, the second from there, V(2) = 1 - e^-1 e^(-t/tau). R9 is stepped only to
// make two cases.
TEST_F(DeckStatements, LeaveStartsEachCaseWhereTheLastEnded) {
    std::ofstream(home / "leave.cir") << "leave\nV1 1 0 1\nR1 1 2 1k\nC1 2 0 1u\nR9 1 0 1k\n.TRAN 10u 1m UIC\n"
                                         ".PRINT TRAN V(2)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (home / "leave.cir").string()), 0);
    ASSERT_EQ(deck_.Compile(kTransient), 0) << AllReports();
    AnalysisSetup& s = deck_.Setup();
    s.options |= kStateVariablesLeave << 10;
    StepRecord& r = s.steps[0];
    r.flags = SF_ENABLED | SF_COMPONENT | SF_LIST;
    r.texts[0] = "R9";
    r.texts[1] = "Value";
    r.texts[2] = "1k, 2k";
    deck_.keepSetup = true;
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = Plot();
    ASSERT_EQ(plot.runs.runCount, 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const double start = run == 0 ? 0 : 1 - std::exp(-1.0);
        double worst = 0;
        for (int i = 0; i < plot.RunPointCount(0, run); ++i) {
            const double t = plot.RunPointValue(0, run, i, -1);
            const double expected = 1 - (1 - start) * std::exp(-t / 1e-3);
            worst = std::max(worst, std::fabs(plot.RunPointValue(0, run, i, kAxisY) - expected));
        }
        EXPECT_LT(worst, 1e-3);
    }
}

// Two cards of one name: the run stops at the compile and names the second card.
TEST_F(DeckStatements, ADuplicatePartNameStopsTheRun) {
    EXPECT_NE(Run("dup.cir", "dup\nV1 1 0 1\nR1 1 0 1k\nR1 1 0 2k\n.OP\n.END\n", kTransient), 0);
    const std::string all = AllReports();
    EXPECT_NE(all.find("Duplicate definition of part."), std::string::npos) << all;
    EXPECT_NE(all.find("R1"), std::string::npos) << all;
}


// .OPTIONS MAXTIMESTEP lowers a larger maximum step of .TRAN, whether the main circuit or
// a subcircuit says it: 10 ms at 1 us is more than 10,000 points, where the .TRAN step of
// 100 us alone gives about a hundred. Inside a subcircuit other options are refused with
// the unknown-option warning and change nothing.
TEST_F(DeckStatements, MaxTimeStepOptionLowersTheStep) {
    const char* circuit = "V1 1 0 SIN(0 1 1k)\nR1 1 2 1k\nC1 2 0 1u\n.TRAN 1m 10m 0 100u\n.PRINT TRAN V(2)\n";
    const struct {
        const char* where;
        const char* text;
    } cases[] = {
        {"main", ".OPTIONS MAXTIMESTEP=1u\n"},
        {"subcircuit", "X1 2 LOAD\n.SUBCKT LOAD A\n.OPTIONS MAXTIMESTEP=1u RELTOL=0.5\nR9 A 0 1MEG\n.ENDS\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_EQ(Run("maxstep.cir", std::string("max step\n") + circuit + c.text + ".END\n", kTransient), 0)
            << AllReports();
        EXPECT_GE(Plot().RunPointCount(0, 0), 10000);
        EXPECT_LT(Plot().RunPointCount(0, 0), 10100);
    }
    std::ifstream in(home / "maxstep.TNO");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("Warning unknown .options parameter RELTOL."), std::string::npos) << out;
}


// A bare .LIB name is found beside the deck that names it, wherever the program runs:
// 1 mA into its diode gives Vt ln(1 mA / IS + 1).
TEST_F(DeckStatements, ALibraryBesideTheDeckIsFound) {
    std::filesystem::create_directories(home / "work");
    std::ofstream(home / "work" / "mylib.lib") << ".MODEL DMINE D(IS=1e-14)\n";
    ASSERT_EQ(Run("work/lib.cir",
                  "lib\nI1 0 1 DC 1m\nD1 1 0 DMINE\n.LIB mylib.lib\n.DC I1 1m 2m 1m\n.PRINT DC V(1)\n.END\n", kDc),
              0)
        << AllReports();
    const double vt = 1.3806226e-23 * 300.15 / 1.6021918e-19;
    EXPECT_NEAR(Plot().RunPointValue(0, 0, 0, kAxisY), vt * std::log(1e-3 / 1e-14 + 1), 1e-4);
}

// A model written over several lines with every comment form of SPICE decks ('$' and ';'
// tails, '*' lines, an empty line, CR LF line ends) reads the same from a .LIB library as
// from an .INCLUDE file: 1 mA into the diode gives N Vt ln(1 mA / IS + 1) with N = 1.5.
TEST_F(DeckStatements, ModelCommentsReadAlikeFromLibrariesAndIncludes) {
    std::ofstream(home / "forms.lib", std::ios::binary)
        << "* every comment form\r\n.MODEL DFORM D(IS=1e-14 $ saturation current\r\n* a comment line\r\n\r\n"
           "+ N=1.5 ; emission\r\n+\tRS=0) $ done\r\n";
    const double vt = 1.3806226e-23 * 300.15 / 1.6021918e-19;
    for (const char* statement : {".LIB forms.lib", ".INCLUDE forms.lib"}) {
        SCOPED_TRACE(statement);
        deck_.Close();
        ASSERT_EQ(Run("forms.cir",
                      std::string("forms\nI1 0 1 DC 1m\nD1 1 0 DFORM\n") + statement +
                          "\n.DC I1 1m 2m 1m\n.PRINT DC V(1)\n.END\n",
                      kDc),
                  0)
            << AllReports();
        EXPECT_NEAR(Plot().RunPointValue(0, 0, 0, kAxisY), 1.5 * vt * std::log(1e-3 / 1e-14 + 1), 1e-4);
    }
}

// A library rewritten within the second its index was made (a script that edits it and
// runs at once) is indexed again: the deck takes the new model where it moved, and
// R1 = 1k x 3 over R2 = 1k leaves a quarter of the source where R = 1 left a half.
TEST_F(DeckStatements, ALibraryRewrittenWithinTheSecondOfItsIndexIsIndexedAgain) {
    const std::filesystem::path lib = home / "res.lib";
    std::ofstream(lib) << ".MODEL RM RES (R=1)\n";
    const std::string deck =
        "res\nV1 in 0 DC 1\nR1 in out RM 1k\nR2 out 0 1k\n.LIB res.lib\n.DC V1 0 1 1\n.PRINT DC V(out)\n.END\n";
    ASSERT_EQ(Run("res.cir", deck, kDc), 0) << AllReports();
    EXPECT_NEAR(Plot().RunPointValue(0, 0, 1, kAxisY), 0.5, 1e-9);
    struct stat written {};
    ASSERT_EQ(::stat(lib.c_str(), &written), 0);
    std::ofstream(lib) << "* the resistor model, its factor raised to three\n.MODEL RM RES (R=3)\n";
    // Within the second the index recorded: the index written at its start, the library
    // a nanosecond later.
    const timespec indexed[2] = {{0, UTIME_OMIT}, {written.st_mtim.tv_sec, 0}};
    const timespec edited[2] = {{0, UTIME_OMIT}, {written.st_mtim.tv_sec, 1}};
    ASSERT_EQ(::utimensat(AT_FDCWD, MakeIndexFileName(lib.string()).c_str(), indexed, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, lib.c_str(), edited, 0), 0);
    deck_.Close();
    ASSERT_EQ(Run("res.cir", deck, kDc), 0) << AllReports();
    EXPECT_NEAR(Plot().RunPointValue(0, 0, 1, kAxisY), 0.25, 1e-9);
}

}  // namespace
}  // namespace ob7
