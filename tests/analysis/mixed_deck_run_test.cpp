// A SPICE deck with digital primitives through the program's road: read with its
// .OPTIONS, compiled (interfaces from the shipped library, digital parts set up), run as
// a transient, and its .PRINT curve kept by the run.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/text_circuit_analysis.h"
#include "open_deck_file.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class MixedDeckRun : public TextCircuitHome {
protected:
    void TearDown() override {
        deck_.Close();
        TextCircuitHome::TearDown();
    }
    TextCircuitAnalysis deck_;
};

// A ramp into an inverter into a 1 kohm load (the default interfaces: 1 above 2 V, 0
// below 0.8 V; the output pulled to 5 V through 10 ohm for 1, to ground for 0, 200 ohm
// each way for X). DIGIOLVL=4 picks the level-4 interfaces, which the I/O model names
// as two resistors only: 1 kohm to the supply.
TEST_F(MixedDeckRun, TransientOfAMixedDeck) {
    const std::string body =
        "V1 IN 0 PULSE(0 5 0 1U 1U 5U 20U)\n"
        "U1 INV $G_DPWR $G_DGND IN OUT DLY IOM\n"
        "R1 OUT 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n"
        ".MODEL IOM UIO (DTOA4=\"PULLHIGH\")\n"
        ".SUBCKT PULLHIGH D A DPWR DGND PARAMS: CAPACITANCE=0 DRVH=0 DRVL=0\n"
        "RUP A DPWR 1K\n"
        ".ENDS\n"
        ".TRAN 10N 8U 0 1N\n"
        ".PRINT TRAN V(OUT)\n"
        ".END\n";
    const double one = 5.0 * 500 / 510, zero = 5.0 * (1000.0 / 101) / (1000 + 1000.0 / 101);
    const struct {
        const char* options;
        double at3us, at8us;  // V(OUT) while the input is high, and after it fell
    } cases[] = {{"", zero, one}, {".OPTIONS DIGIOLVL=4\n", 2.5, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        deck_.OpenText((home / "mixed.cir").string(), std::string("Mixed inverter\n") + c.options + body);
        ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        ASSERT_EQ(plot.curves.size(), 1u);
        ASSERT_EQ(plot.curves[0].text[kAxisY], "V(OUT)");
        auto at = [&plot](double t) {
            for (int i = 0; i < plot.RunPointCount(0, 0); ++i)
                if (plot.RunPointValue(0, 0, i, -1) >= t) return plot.RunPointValue(0, 0, i, kAxisY);
            return plot.RunPointValue(0, 0, plot.RunPointCount(0, 0) - 1, kAxisY);
        };
        EXPECT_NEAR(at(3e-6), c.at3us, 1e-6);
        EXPECT_NEAR(at(8e-6), c.at8us, 1e-6);
        deck_.Close();
    }
}

// Two inverters behind a 5 V source: IN$ATOD reads 1 (above 2 V), MID is 0, OUT$DTOA is
// 1 and drives OUT high. Digital nodes are numbered apart from analog ones; both
// sections list all of theirs. Names are 8 wide here, so a cell takes 8 + 8 of the width;
// a blank parts the cells of a line, headings and rows alike.
TEST_F(MixedDeckRun, OperatingPointListsTheDigitalStates) {
    const std::string voltages =
        "Node         Voltage  Node         Voltage  Node         Voltage \n"
        "IN            5.000   OUT           4.902   $G_DPWR       5.000  \n"
        "$G_DGND       0.000  \n";
    const struct {
        const char* options;
        std::string section;
    } cases[] = {
        {"",
         std::string(23, ' ') + "DC Operating Point Digital States\n"
                                "Node     State Node     State Node     State\n"
                                "MID      0     IN$ATOD  1     OUT$DTOA 1    \n"},
        // Two cells a line: the third starts a line of its own, which is ended.
        {".OPTIONS WIDTH=40\n",
         std::string(3, ' ') + "DC Operating Point Digital States\n"
                               "Node     State Node     State\n"
                               "MID      0     IN$ATOD  1    \n"
                               "OUT$DTOA 1    \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        deck_.OpenText((home / "states.cir").string(), std::string("Two inverters\n") + c.options +
                                                           "V1 IN 0 5\n"
                                                           "U1 INV $G_DPWR $G_DGND IN MID DLY IOM\n"
                                                           "U2 INV $G_DPWR $G_DGND MID OUT DLY IOM\n"
                                                           "R1 OUT 0 1K\n"
                                                           ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n"
                                                           ".MODEL IOM UIO\n"
                                                           ".TRAN 10N 100N 0 1N\n"
                                                           ".PRINT TRAN V(OUT)\n"
                                                           ".END\n");
        ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        deck_.Close();
        std::ifstream in(home / "states.TNO");
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        const size_t title = text.find("DC Operating Point Digital States");
        ASSERT_NE(title, std::string::npos) << text;
        const size_t start = text.rfind('\n', title) + 1;
        EXPECT_EQ(text.substr(start, text.find("\n\n", start) + 1 - start), c.section) << text;
        if (!*c.options) { EXPECT_NE(text.find(voltages), std::string::npos) << text; }
    }
}

// The default interfaces and a 1 kohm load (as above): a 1 drives OUT to 5 V x 500/510,
// a 0 to 5 V x (1k || 10.1 ohm)/(1k + 1k || 10.1 ohm), an X through 200 ohm each way.
const double kOne = 5.0 * 500 / 510, kZero = 5.0 * (1000.0 / 101) / (1000 + 1000.0 / 101),
             kUnknown = 5.0 * (1000.0 / 6) / (200 + 1000.0 / 6);

// A DC sweep and an AC analysis solve the digital side with their operating points: the
// stimulus drives S, and the swept input reaches OUT through the inverter (0 below
// 0.8 V, 1 above 2 V, X between).
TEST_F(MixedDeckRun, DcSweepAndAcSolveTheDigitalSide) {
    const std::string body =
        "V1 IN 0 DC 0\n"
        "U1 INV $G_DPWR $G_DGND IN OUT DLY IOM\n"
        "R1 OUT 0 1K\n"
        "U2 STIM(1,1) $G_DPWR $G_DGND S IOM 0S 1\n"
        "R2 S 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=10N TPHLTY=20N)\n"
        ".MODEL IOM UIO\n";
    deck_.OpenText((home / "sweep.cir").string(),
                   "Swept inverter\n" + body + ".DC V1 0.25 4.75 0.5\n.PRINT DC V(OUT) V(S)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kDc), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.RunPointCount(0, 0), 10);
    for (int i = 0; i < 10; ++i) {
        const double in = plot.RunPointValue(0, 0, i, -1);
        SCOPED_TRACE(in);
        EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), in < 0.8 ? kOne : in > 2 ? kZero : kUnknown, 1e-6);
        EXPECT_NEAR(plot.RunPointValue(1, 0, i, kAxisY), kOne, 1e-6);
    }
    deck_.Close();

    // The AC run's operating point: OUT high, S high (the report's voltages).
    deck_.OpenText((home / "ac.cir").string(),
                   "Inverter in AC\n" + body + ".AC DEC 1 1K 10K\n.PRINT AC V(OUT)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kAc), 0) << AllReports();
    deck_.Close();
    std::ifstream in(home / "ac.ANO");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("OUT           4.902"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("S             4.902"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("OUT$DTOA 1"), std::string::npos) << text.str();
}

// An A/D converter whose input never moves: its first conversion writes the code (2 of
// 2.5 V against 5 V in two bits) and clears over-range, though the code is the one the
// operating point found. (Without a settling delay TPSD nothing else writes them.)
TEST_F(MixedDeckRun, AConstantInputIsConverted) {
    deck_.OpenText((home / "adc.cir").string(),
                   "Converter\n"
                   "V1 IN 0 2.5\nV2 REF 0 5\n"
                   "U1 ADC(2) $G_DPWR $G_DGND IN REF 0 CNV STAT OVR B1 B0 DADC IO_STD\n"
                   "U3 STIM(1,1) $G_DPWR $G_DGND CNV IO_STD 0S 0 100NS 1\n"
                   ".MODEL DADC UADC (TPSDMN=0 TPSDTY=0 TPSDMX=0)\n"
                   ".TRAN 10N 500N\n.PRINT TRAN D(B1) D(B0) D(OVR)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 3u);
    // The last state of each bit, by its level code (0 low, 3 high).
    auto level = [&plot](int curve) {
        const int last = plot.RunPointCount(curve, 0) - 1;
        return static_cast<int>(plot.RunPointValue(curve, 0, last, kAxisY)) & 7;
    };
    EXPECT_EQ(level(0), 3);
    EXPECT_EQ(level(1), 0);
    EXPECT_EQ(level(2), 0);
}

// A stimulus file and a JEDEC fuse map named by a deck in another folder are found
// beside the deck, their names in any case: the file's stimulus drives A and B (0 from
// time 0, 1 from 100 ns), and the map connects both to the AND plane's output Y.
TEST_F(MixedDeckRun, StimulusAndFuseFilesAreFoundBesideTheDeck) {
    const auto folder = home / "decks";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "Inputs.stm") << "A B\n\n0 00\n100ns 11\n";
    std::ofstream(folder / "Both.jed") << "QF2*\nF1*\nL0 00*\n";
    std::ofstream(folder / "files.cir") << "Files\n"
                                           "U1 FSTIM(2) $G_DPWR $G_DGND A B IO_STD FILE=Inputs.stm\n"
                                           "U2 PLAND(2,1) $G_DPWR $G_DGND A B Y DPLA IO_STD FILE=Both.jed\n"
                                           ".MODEL DPLA UPLD (TPLHTY=5N TPHLTY=5N)\n"
                                           ".TRAN 10N 300N\n.PRINT TRAN D(A) D(Y)\n.END\n";
    ASSERT_EQ(OpenDeckFile(deck_, (folder / "files.cir").string()), 0);
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 2u);
    for (int curve : {0, 1}) {
        SCOPED_TRACE(curve);
        const int last = plot.RunPointCount(curve, 0) - 1;
        EXPECT_EQ(static_cast<int>(plot.RunPointValue(curve, 0, 0, kAxisY)) & 7, 0);
        EXPECT_EQ(static_cast<int>(plot.RunPointValue(curve, 0, last, kAxisY)) & 7, 3);
    }
}

// A stimulus file or fuse map that is not there stops the run with the system's reason
// and the file's name, not with a complaint about the card's syntax.
TEST_F(MixedDeckRun, AMissingStimulusOrFuseFileIsReportedAsMissing) {
    const char* const cards[] = {"U1 FSTIM(2) $G_DPWR $G_DGND A B IO_STD FILE=gone.stm\n",
                                 "U1 PLAND(2,1) $G_DPWR $G_DGND A B Y DPLA IO_STD FILE=gone.jed\n"};
    for (const char* card : cards) {
        SCOPED_TRACE(card);
        reports.clear();
        deck_.OpenText((home / "gone.cir").string(), std::string("Gone\n") + card +
                                                         ".MODEL DPLA UPLD (TPLHTY=5N TPHLTY=5N)\n"
                                                         ".TRAN 10N 300N\n.PRINT TRAN D(A)\n.END\n");
        EXPECT_NE(deck_.RunAnalysis(kTransient), 0);
        const std::string all = AllReports();
        EXPECT_NE(all.find("No such file or directory '"), std::string::npos) << all;
        EXPECT_NE(all.find("GONE."), std::string::npos) << all;
        EXPECT_EQ(all.find("Expecting"), std::string::npos) << all;
        deck_.Close();
    }
}

// A stimulus edge fanning out to three inverters changes three nodes at one tick: each
// digital curve keeps that change at its instant, 105 ns (the level before it ends at
// the point before; the level after it runs to 300 ns), and the plot takes one point at
// the instant, with all three outputs changed. The numeric output reads each digital
// curve's own times.
TEST_F(MixedDeckRun, ADigitalCurveKeepsEachChangeAtItsInstant) {
    deck_.OpenText((home / "instant.cir").string(),
                   "One instant\n"
                   "U0 STIM(1,1) $G_DPWR $G_DGND A IO_STD TIMESTEP=10NS 0S 0 100NS 1\n"
                   "U1 INV $G_DPWR $G_DGND A Y1 DLY IO_STD\n"
                   "U2 INV $G_DPWR $G_DGND A Y2 DLY IO_STD\n"
                   "U3 INV $G_DPWR $G_DGND A Y3 DLY IO_STD\n"
                   "V1 N 0 1\nR1 N 0 1K\n"
                   ".MODEL DLY UGATE (TPLHTY=5N TPHLTY=5N)\n"
                   ".TRAN 10N 300N\n.PRINT TRAN D(Y1) D(Y2) D(Y3)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 3u);
    for (int curve : {0, 1, 2}) {
        SCOPED_TRACE(curve);
        const int count = plot.RunPointCount(curve, 0);
        auto time = [&](int i) { return plot.RunPointValue(curve, 0, i, -1); };
        auto level = [&](int i) { return static_cast<int>(plot.RunPointValue(curve, 0, i, kAxisY)) & 7; };
        ASSERT_EQ(count, 4);
        EXPECT_EQ(time(0), 0.0);
        EXPECT_EQ(level(0), 3);
        EXPECT_LT(time(1), 105e-9);
        EXPECT_EQ(level(1), 3);
        EXPECT_NEAR(time(2), 105e-9, 1e-15);
        EXPECT_EQ(level(2), 0);
        EXPECT_NEAR(time(3), 300e-9, 1e-15);
        EXPECT_EQ(level(3), 0);
    }
}


// Analog and digital nodes are numbered apart. A stimulus drives an inverter (2 ns up,
// 3 ns down) into a resistor: OUT is split into its analog node and the inverter's
// digital output. D(OUT) reads that digital output, inverted and delayed (the default
// I/O level 2 has no switching time to take off), never the stimulus whose digital
// number equals OUT's analog one; V(IN) of the all-digital IN names no analog node.
TEST_F(MixedDeckRun, NodeFunctionsReadTheirOwnKindOfNode) {
    const std::string body =
        "U1 STIM(1,1) $G_DPWR $G_DGND IN IO_STD TIMESTEP=10NS 0S 0 100NS 1 300NS 0\n"
        "U2 INV $G_DPWR $G_DGND IN OUT DLY IO_STD\n"
        "R1 OUT 0 1K\n"
        ".MODEL DLY UGATE (TPLHTY=2NS TPHLTY=3NS)\n"
        ".TRAN 1N 500N\n";
    deck_.OpenText((home / "split.cir").string(), "Split node\n" + body + ".PRINT TRAN D(IN) D(OUT)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 2u);
    for (int curve : {0, 1}) {
        SCOPED_TRACE(plot.curves[curve].text[kAxisY]);
        std::string levels;
        std::vector<double> edges;
        int last = -1;
        for (int i = 0; i < plot.RunPointCount(curve, 0); ++i) {
            const int level = static_cast<int>(plot.RunPointValue(curve, 0, i, kAxisY)) & 7;
            if (level == last) continue;
            if (last >= 0) edges.push_back(plot.RunPointValue(curve, 0, i, -1));
            levels += std::to_string(level);
            last = level;
        }
        // Level codes: 0 low, 3 high.
        EXPECT_EQ(levels, curve == 0 ? "030" : "303");
        ASSERT_EQ(edges.size(), 2u);
        EXPECT_NEAR(edges[0], curve == 0 ? 100e-9 : 103e-9, 1e-15);
        EXPECT_NEAR(edges[1], curve == 0 ? 300e-9 : 302e-9, 1e-15);
    }
    deck_.Close();
    deck_.OpenText((home / "split.cir").string(), "Split node\n" + body + ".PRINT TRAN V(IN)\n.END\n");
    EXPECT_NE(deck_.RunAnalysis(kTransient), 0);
}

// A bus W of two tri-state buffers of equal strength, both driving 0: U1's input rises at
// 100 ns and drives 1 from 110 ns (W is X), U2 lets go at 120 ns (W is 1). Nothing analog
// moves with them, so the analog step runs on from its last point past those events,
// until a ramp crossing the input band at 105 ns cuts it back: the events are undone and
// made again. U2's output and strengths undone with them make W X again at 110 ns; kept
// at Z, they made W 1 there.
TEST_F(MixedDeckRun, EventsRedoneAfterARejectedStepResolveTheBusAgain) {
    deck_.OpenText((home / "bus.cir").string(),
                   "Bus under a redone step\n"
                   "U0 STIM(2,11) $G_DPWR $G_DGND A EN2 IO_STD 0S 01 100NS 11 120NS 10\n"
                   "U1 BUF3 $G_DPWR $G_DGND A $D_HI W D10 IO_STD\n"
                   "U2 BUF3 $G_DPWR $G_DGND $D_LO EN2 W D0 IO_STD\n"
                   "V1 R 0 PWL(0 0 300N {0.8*300/105})\n"
                   "U3 BUF $G_DPWR $G_DGND R RD DG IO_STD\n"
                   ".MODEL D10 UTGATE (TPLHTY=10N TPHLTY=10N)\n"
                   ".MODEL D0 UTGATE ()\n"
                   ".MODEL DG UGATE (TPLHTY=1N TPHLTY=1N)\n"
                   ".TRAN 1N 300N 0 100N\n.PRINT TRAN D(W)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 1u);
    // The level of W at t: that of its last point at or before t.
    auto level = [&plot](double t) {
        int l = -1;
        for (int i = 0; i < plot.RunPointCount(0, 0) && plot.RunPointValue(0, 0, i, -1) <= t; ++i)
            l = static_cast<int>(plot.RunPointValue(0, 0, i, kAxisY)) & 7;
        return l;
    };
    EXPECT_EQ(level(109e-9), 0);
    EXPECT_EQ(level(115e-9), 4);
    EXPECT_EQ(level(125e-9), 3);
}

// The same kind of redone step (a ramp crossing the input band at 105 ns) over a clock
// that rises at 100 ns and falls at 120 ns: through a 1 ns buffer (CLKG) it toggles Q,
// through a buffer without delay (CLKZ) it toggles Q2, each flip-flop 1 ns from clock to
// output. Undone and made again, the buffer's change scheduled at 100 ns and applied at
// 101 ns used to be lost for good, and the flip-flop behind the buffer without delay saw
// no edge.
TEST_F(MixedDeckRun, EventsRedoneAfterARejectedStepKeepTheirClockEdges) {
    deck_.OpenText((home / "clocks.cir").string(),
                   "Clocks under a redone step\n"
                   "U0 STIM(1,1) $G_DPWR $G_DGND CLK IO_STD 0S 0 100NS 1 120NS 0\n"
                   "U1 BUF $G_DPWR $G_DGND CLK CLKG DG IO_STD\n"
                   "U2 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI CLKG QB Q QB DFF1 IO_STD\n"
                   "U3 BUF $G_DPWR $G_DGND CLK CLKZ D0GATE IO_STD\n"
                   "U4 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI CLKZ QB2 Q2 QB2 DFF1 IO_STD\n"
                   "V1 R 0 PWL(0 0 300N {0.8*300/105})\n"
                   "U5 BUF $G_DPWR $G_DGND R RD DG IO_STD\n"
                   ".MODEL DG UGATE (TPLHTY=1N TPHLTY=1N)\n"
                   ".MODEL DFF1 UEFF (TPCLKQLHTY=1N TPCLKQHLTY=1N)\n"
                   ".TRAN 1N 300N 0 100N\n.PRINT TRAN D(CLKG) D(Q) D(Q2)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 3u);
    // Each curve's changes as "level@ns".
    auto changes = [&plot](int curve) {
        std::string s;
        int last = -1;
        for (int i = 0; i < plot.RunPointCount(curve, 0); ++i) {
            const int l = static_cast<int>(plot.RunPointValue(curve, 0, i, kAxisY)) & 7;
            if (l != last && last >= 0)
                s += std::to_string(l) + "@" + std::to_string(std::lround(plot.RunPointValue(curve, 0, i, -1) * 1e9)) + " ";
            last = l;
        }
        return s;
    };
    EXPECT_EQ(changes(0), "3@101 0@121 ");
    EXPECT_EQ(changes(1), "3@102 ");
    EXPECT_EQ(changes(2), "3@101 ");
}

// A flip-flop's clock and data change in the same tick (110 ns): the set-up check of the
// clock edge and the hold check of the data change both fail, and are written in the
// order the tick applies its events. Under a step redone over that tick (the ramp crossing
// at 105 ns) the events went back into the tick in reverse order and the warnings came
// out the other way round.
TEST_F(MixedDeckRun, EventsRedoneAfterARejectedStepKeepTheirOrderInATick) {
    for (const char* ramp : {"0", "PWL(0 0 300N {0.8*300/105})"}) {
        SCOPED_TRACE(ramp);
        deck_.OpenText((home / "order.cir").string(),
                       std::string("Clock and data in one tick\n"
                                   "U0 STIM(2,11) $G_DPWR $G_DGND CLK D IO_STD 0S 00 110NS 11\n"
                                   "U3 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI CLK D Q QB DFF1 IO_STD\n"
                                   "V1 R 0 ") +
                           ramp +
                           "\nU5 BUF $G_DPWR $G_DGND R RD DG IO_STD\n"
                           ".MODEL DG UGATE (TPLHTY=1N TPHLTY=1N)\n"
                           ".MODEL DFF1 UEFF (TPCLKQLHTY=1N TPCLKQHLTY=1N TSUDCLKTY=5N THDCLKTY=5N)\n"
                           ".TRAN 1N 300N 0 100N\n.PRINT TRAN D(Q)\n.END\n");
        ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        deck_.Close();
        std::ifstream in(home / "order.TNO");
        std::stringstream text;
        text << in.rdbuf();
        const size_t setup = text.str().find("D input setup time violation at t=1.1e-07");
        const size_t hold = text.str().find("D input hold violation at t=1.1e-07");
        ASSERT_NE(setup, std::string::npos) << text.str();
        ASSERT_NE(hold, std::string::npos) << text.str();
        EXPECT_LT(setup, hold);
    }
}

// Gates with worst-case timing (R and F between their minimum and maximum delays) feeding
// XOR gates: run alone, and again beside a sine whose A-to-D interface makes the analog
// steps be redone again and again. The digital waves must be the same. Undone, the gates'
// scheduled edges must come back as they were (events taken back by inertial
// cancellation or made X in the queue, states replaced) and each driver's pending output
// must be that of its last event, from which its next delay is chosen.
TEST_F(MixedDeckRun, RedoneStepsLeaveWorstCaseTimingAsItWas) {
    const std::string body =
        "US1 STIM(3,111) $G_DPWR $G_DGND I0 I1 I3 IO_STD 0S 000 19NS 101 33NS 001 36NS 011 50NS 001 63NS 010 "
        "81NS 100 114NS 110 129NS 101 148NS 101 185NS 001 187NS 111 193NS 011 207NS 000 236NS 000 249NS 010 "
        "267NS 010 301NS 010 314NS 110 320NS 011 340NS 111\n"
        "UG0 AND(2) $G_DPWR $G_DGND I0 I1 N0 M0 IO_STD MNTYMXDLY=4\n"
        "UG1 OR(2) $G_DPWR $G_DGND I0 N0 N1 M1 IO_STD MNTYMXDLY=4\n"
        "UG3 OR(2) $G_DPWR $G_DGND N0 I0 N3 M3 IO_STD\n"
        "UG4 AND(3) $G_DPWR $G_DGND I3 N0 N3 N4 M4 IO_STD MNTYMXDLY=4\n"
        "UG10 XOR $G_DPWR $G_DGND I3 N4 N10 M10 IO_STD\n"
        "UG12 XOR $G_DPWR $G_DGND N4 N10 N12 M12 IO_STD\n"
        "UG13 XOR $G_DPWR $G_DGND N1 N12 N13 M13 IO_STD\n"
        ".MODEL M0 UGATE (TPLHTY=0.5N TPHLTY=4N)\n"
        ".MODEL M1 UGATE (TPLHTY=0.5N TPHLTY=2N)\n"
        ".MODEL M3 UGATE (TPLHTY=0N TPHLTY=0.7N)\n"
        ".MODEL M4 UGATE (TPLHTY=0.5N TPHLTY=6N)\n"
        ".MODEL M10 UGATE (TPLHTY=3N TPHLTY=0.7N)\n"
        ".MODEL M12 UGATE (TPLHTY=3N TPHLTY=9N)\n"
        ".MODEL M13 UGATE (TPLHTY=8N TPHLTY=0N)\n"
        ".TRAN 1N 500N 0 50N\n.PRINT TRAN D(N13) D(N12) D(N4) D(N1)\n";
    // Each curve's changes as "level@ps".
    auto waves = [&](const std::string& analog) {
        deck_.OpenText((home / "worst.cir").string(), "Worst-case timing\n" + body + analog + ".END\n");
        EXPECT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        std::string s;
        for (size_t k = 0; k < plot.curves.size(); ++k) {
            int last = -1;
            for (int i = 0; i < plot.RunPointCount(static_cast<int>(k), 0); ++i) {
                const int l = static_cast<int>(plot.RunPointValue(static_cast<int>(k), 0, i, kAxisY)) & 7;
                if (l != last)
                    s += std::to_string(l) + "@" +
                         std::to_string(std::lround(plot.RunPointValue(static_cast<int>(k), 0, i, -1) * 1e12)) + " ";
                last = l;
            }
            s += "| ";
        }
        deck_.Close();
        return s;
    };
    const std::string alone = waves("");
    EXPECT_EQ(waves("V1 R 0 SIN(1.4 1.5 7MEG)\nUA BUF $G_DPWR $G_DGND R RD D0GATE IO_STD\n"), alone);
}

// The same on a larger generated network (see data/README.md): a driver's pending output
// and its tick, undone, must be what scheduling had left, so that the next change starts
// from the same level and cancels the same events.
TEST_F(MixedDeckRun, RedoneStepsLeaveAGeneratedNetworkAsItWas) {
    std::ifstream in(std::string(OB7_ANALYSIS_TEST_DATA) + "/digital/worst_case_gates.cir");
    std::string line, with_sine, alone;
    while (std::getline(in, line)) {
        with_sine += line + "\n";
        if (line.rfind("V", 0) != 0 && line.rfind("UA", 0) != 0) alone += line + "\n";  // the sines go
    }
    ASSERT_NE(alone, with_sine);
    auto waves = [&](const std::string& text) {
        deck_.OpenText((home / "generated.cir").string(), text);
        EXPECT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        std::string s;
        for (size_t k = 0; k < plot.curves.size(); ++k) {
            s += plot.curves[k].text[kAxisY] + ":";
            int last = -1;
            for (int i = 0; i < plot.RunPointCount(static_cast<int>(k), 0); ++i) {
                const int l = static_cast<int>(plot.RunPointValue(static_cast<int>(k), 0, i, kAxisY)) & 7;
                if (l != last)
                    s += " " + std::to_string(l) + "@" +
                         std::to_string(std::lround(plot.RunPointValue(static_cast<int>(k), 0, i, -1) * 1e12));
                last = l;
            }
            s += "\n";
        }
        deck_.Close();
        return s;
    };
    EXPECT_EQ(waves(with_sine), waves(alone));
}

// An OR gate (3 ns up, 0.7 ns down) whose inputs settle at 0 and 0 at 29 ns must end at
// 0. B's rise at 27 ns schedules 1 at 30 ns; B's fall at 28 ns, with A rising, gives R onto
// a pending 1, an X at 28.7 ns; A's fall at 29 ns gives 0 at 29.7 ns. The 1 scheduled
// before the X and due after it is superseded; it used to stay and leave Y at 1.
TEST_F(MixedDeckRun, ANewerChangeSupersedesAnOlderOneDueLater) {
    deck_.OpenText((home / "stuck.cir").string(),
                   "Older change due later\n"
                   "U0 STIM(2,11) $G_DPWR $G_DGND A B IO_STD 0S 00 10NS 01 20NS 0F 24NS RF 27NS R1 28NS R0 29NS 00\n"
                   "U1 OR(2) $G_DPWR $G_DGND A B Y M IO_STD\n"
                   ".MODEL M UGATE (TPLHTY=3N TPHLTY=0.7N)\n"
                   ".TRAN 0.1N 60N\n.PRINT TRAN D(Y)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    AnalysisPlot& plot = deck_.LastRun()->plot;
    ASSERT_EQ(plot.curves.size(), 1u);
    std::string s;
    int last = -1;
    for (int i = 0; i < plot.RunPointCount(0, 0); ++i) {
        const int l = static_cast<int>(plot.RunPointValue(0, 0, i, kAxisY)) & 7;
        if (l != last) s += std::string(1, "0RF1XZ?"[l]) + "@" + std::to_string(std::lround(plot.RunPointValue(0, 0, i, -1) * 1e10)) + " ";
        last = l;
    }
    // In tenths of a nanosecond.
    EXPECT_EQ(s, "0@0 1@130 F@207 X@287 0@297 ");
}

// A bus whose two tri-state buffers are both disabled at the start, one holding 1 and one
// 0 behind its enable: nothing drives it, it reads Z, and the operating point settles (it
// failed to converge: each buffer's evaluation gave the undriven bus its own level). U1 is
// enabled at 100 ns and drives 1.
TEST_F(MixedDeckRun, ABusNobodyDrivesSettlesAsZ) {
    deck_.OpenText((home / "zbus.cir").string(),
                   "Undriven bus\n"
                   "U0 STIM(1,1) $G_DPWR $G_DGND EN IO_STD 0S 0 100NS 1\n"
                   "U1 BUF3 $G_DPWR $G_DGND $D_HI EN BUS D0TGATE IO_STD\n"
                   "U2 BUF3 $G_DPWR $G_DGND $D_LO $D_LO BUS D0TGATE IO_STD\n"
                   ".TRAN 1N 200N\n.PRINT TRAN D(BUS)\n.END\n");
    ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
    deck_.Close();
    std::ifstream in(home / "zbus.TNO");
    std::stringstream text;
    text << in.rdbuf();
    for (const char* row : {"\n        0.000       Z\n", "\n    99.000E-9       Z\n", "\n   100.000E-9       1\n"})
        EXPECT_NE(text.str().find(row), std::string::npos) << row << text.str();
}

// A stimulus's format array is as long as its pin groups: eight single pins, or eight hex
// digits for 32 pins. Formats of more than five digits used to be read as a number and
// cut to 32767, which is no format.
TEST_F(MixedDeckRun, LongStimulusFormatsDriveEveryPin) {
    const struct {
        int width;
        const char* format;
        const char* value;  // at 10 ns; pin 0 is its first digit's first bit
    } cases[] = {{8, "11111111", "10100101"}, {32, "44444444", "C0000005"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        std::string pins, prints;
        for (int i = 0; i < c.width; ++i) pins += " P" + std::to_string(i);
        for (int i : {0, 1, c.width - 3, c.width - 1}) prints += " D(P" + std::to_string(i) + ")";
        deck_.OpenText((home / "wide.cir").string(),
                       "Wide stimulus\nU1 STIM(" + std::to_string(c.width) + "," + c.format + ") $G_DPWR $G_DGND" +
                           pins + " IO_STD 0S " + std::string(std::strlen(c.format), '0') + " 10NS " + c.value +
                           "\n.TRAN 1N 20N\n.PRINT TRAN" + prints + "\n.END\n");
        ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        AnalysisPlot& plot = deck_.LastRun()->plot;
        ASSERT_EQ(plot.curves.size(), 4u);
        std::string levels;
        for (int k = 0; k < 4; ++k) {
            const int last = plot.RunPointCount(k, 0) - 1;
            levels += "0RF1XZ?"[static_cast<int>(plot.RunPointValue(k, 0, last, kAxisY)) & 7];
        }
        // 10100101: pins 0, 1, 5, 7 are 1 0 1 1; C0000005: pins 0, 1, 29, 31 are 1 1 1 1.
        EXPECT_EQ(levels, c.width == 8 ? "1011" : "1111");
        deck_.Close();
    }
}

// A flip-flop whose data changes 2 ns before the clock edge breaks its 5 ns set-up time:
// the warning reaches the numeric output whether or not the circuit has analog nodes.
TEST_F(MixedDeckRun, TimingChecksOfADigitalCircuit) {
    const std::string body =
        "U1 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI CLK D Q QB TDFF IO_STD\n"
        "U2 STIM(2,11) $G_DPWR $G_DGND CLK D IO_STD 0NS 00 48NS 01 50NS 11 70NS 01\n"
        ".MODEL TDFF UEFF (TSUDCLKTY=5N THDCLKTY=3N)\n"
        ".TRAN 1N 100N\n"
        ".PRINT TRAN D(Q)\n";
    for (const char* analog : {"", "U3 BUF $G_DPWR $G_DGND Q QOUT D0GATE IO_STD\nR1 QOUT 0 1K\n"}) {
        SCOPED_TRACE(analog);
        const auto path = home / "dff.cir";
        deck_.OpenText(path.string(), "D flip-flop\n" + body + analog + ".END\n");
        ASSERT_EQ(deck_.RunAnalysis(kTransient), 0) << AllReports();
        std::ifstream in(home / "dff.TNO");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("D input setup time violation at t=5e-08"), std::string::npos) << text.str();
    }
}

}  // namespace
}  // namespace ob7
