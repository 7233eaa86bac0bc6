// The run option of text circuits, as a batch command line asks for it: a Save run writes
// the simulation data file beside the circuit, a Retrieve run replays it instead of
// solving (the deck changed in between, the replayed curves are still the saved ones).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/text_circuit_analysis.h"
#include "sim/digital/digital_network.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

std::string RcDeck(const char* r) {
    return std::string("rc\nV1 1 0 AC 1 PULSE(0 1 0 1N 1N 1 2)\nR1 1 2 ") + r +
           "\nC1 2 0 1N\n.TRAN 0.1U 5U\n.AC DEC 5 1K 1MEG\n.PLOT TRAN V(2)\n.PLOT AC VM(2)\n.END\n";
}

class TextCircuitDataFile : public TextCircuitHome {
protected:
    // The points (x, y) of the first curve of a run of the deck.
    // mode: the command line's request (2 /S, 1 /R, 8 neither).
    std::vector<std::pair<double, double>> Run(const char* r, int kind, int mode) {
        return RunDeck("rc.cir", RcDeck(r), kind, mode)[0];
    }
    // The points of every curve of a run of a deck.
    std::vector<std::vector<std::pair<double, double>>> RunDeck(const char* file, const std::string& text, int kind,
                                                                int mode) {
        TextCircuitAnalysis deck;
        deck.OpenText((home / file).string(), text);
        deck.commandLineDataMode = mode;
        std::vector<std::vector<std::pair<double, double>>> curves(1);
        EXPECT_EQ(deck.RunAnalysis(kind), 0) << AllReports();
        digitalNodes = DigitalNet.node_count;
        if (AnalysisRun* run = deck.LastRun()) {
            curves.resize(std::max<size_t>(1, run->plot.curves.size()));
            for (size_t c = 0; c < run->plot.curves.size(); ++c)
                for (int i = 0; i < run->plot.RunPointCount(c, 0); ++i)
                    curves[c].push_back({run->plot.RunPointValue(c, 0, i, kAxisX), run->plot.RunPointValue(c, 0, i, kAxisY)});
        }
        return curves;
    }
    int digitalNodes = 0;  // of the compiled circuit of the last run
};

TEST_F(TextCircuitDataFile, RetrieveReplaysWhatSaveWrote) {
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const auto saved = Run("1K", kind, 2);
        ASSERT_GT(saved.size(), 10u);
        EXPECT_TRUE(std::filesystem::exists(SimulationDataFileName((home / "rc.cir").string(), kind, false)));
        // Another resistor solves to other values; the retrieved run shows the saved ones.
        EXPECT_NE(Run("2K", kind, 8), saved);
        EXPECT_EQ(Run("2K", kind, 1), saved);
    }
    // A file of another circuit (one equation more) is obsolete: reported, and the run
    // saves a new one, which the next Retrieve takes.
    const char* larger = "1K\nR9 2 3 1K\nR8 3 0 1MEG";
    const auto solved = Run(larger, 0, 1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Obsolete data file"), std::string::npos) << reports[0];
    EXPECT_EQ(Run(larger, 0, 1), solved);
    EXPECT_EQ(reports.size(), 1u);
}

// A record whose digital phase no run writes (0, 1, 2), out of any integer's range or not
// a number at all, is refused as an obsolete file: reported, and the run stops.
TEST_F(TextCircuitDataFile, RecordWithAForeignPhaseIsRefused) {
    const std::string name = SimulationDataFileName((home / "rc.cir").string(), 0, false);
    for (double phase : {1e300, -1e300, std::nan(""), 0.5}) {
        SCOPED_TRACE(phase);
        ASSERT_GT(Run("1K", 0, 2).size(), 10u);
        {
            // The 24-byte header and three counts, then the first record: time, phase, ...
            std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(36 + 8);
            f.write(reinterpret_cast<const char*>(&phase), sizeof phase);
        }
        reports.clear();
        TextCircuitAnalysis deck;
        deck.OpenText((home / "rc.cir").string(), RcDeck("1K"));
        deck.commandLineDataMode = 1;
        EXPECT_EQ(deck.RunAnalysis(0), 15055);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("Obsolete data file"), std::string::npos) << reports[0];
    }
}

// A stimulus through an inverter that drives an RC load; the stimulus' times given.
std::string MixedDeck(const char* times) {
    return std::string("mixed\nU1 STIM(1,1) $G_DPWR $G_DGND A IO_STD TIMESTEP=10NS ") + times +
           "\nU2 INV $G_DPWR $G_DGND A Y DLY IO_STD\nR1 Y OUT 1K\nC1 OUT 0 10P\n"
           ".MODEL DLY UGATE (TPLHTY=2N TPHLTY=3N)\n.TRAN 1N 300N\n.PRINT TRAN D(Y) V(OUT)\n.END\n";
}

// The digital node states travel with each record: a Retrieve run shows the saved levels
// at the saved times, though the deck's stimulus has moved since.
TEST_F(TextCircuitDataFile, DigitalStatesAreReplayed) {
    const char* saved_times = "0S 0 50NS 1 120NS 0 200NS 1";
    const char* moved_times = "0S 0 70NS 1 150NS 0 230NS 1";
    const auto saved = RunDeck("mixed.cir", MixedDeck(saved_times), 0, 2);
    ASSERT_EQ(saved.size(), 2u);
    // Y takes a level after the start and changes with each of the three stimulus edges.
    std::vector<std::pair<double, int>> edges;
    for (const auto& [t, y] : saved[0])
        if (edges.empty() || edges.back().second != (static_cast<int>(y) & 7)) edges.push_back({t, static_cast<int>(y) & 7});
    ASSERT_EQ(edges.size(), 4u);
    EXPECT_NE(RunDeck("mixed.cir", MixedDeck(moved_times), 0, 8), saved);
    EXPECT_EQ(RunDeck("mixed.cir", MixedDeck(moved_times), 0, 1), saved);
    EXPECT_TRUE(reports.empty()) << AllReports();
}

// Files whose records hold no digital states (written before they did) are still
// replayed, their analog values in place; a file that is not whole records of either
// layout is obsolete, and the run saves a new one.
TEST_F(TextCircuitDataFile, FilesWithoutDigitalStatesStillReplay) {
    const std::string deck = MixedDeck("0S 0 50NS 1 120NS 0 200NS 1");
    const auto saved = RunDeck("mixed.cir", deck, 0, 2);
    ASSERT_EQ(saved.size(), 2u);
    const std::string name = SimulationDataFileName((home / "mixed.cir").string(), 0, false);
    std::string bytes;
    {
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int32_t equations = 0;
    std::memcpy(&equations, bytes.data() + 28, 4);
    // After the time, the phase and the solution: two bytes a digital node, in whole doubles.
    const size_t nodes = static_cast<size_t>(digitalNodes);
    ASSERT_GE(nodes, 2u);
    const size_t digital_at = 8 * (2 + static_cast<size_t>(equations)), digital_bytes = 8 * ((2 * nodes + 7) / 8);
    const size_t points = saved[1].size();
    ASSERT_EQ((bytes.size() - 36) % points, 0u);
    const size_t record = (bytes.size() - 36) / points;
    std::string older = bytes.substr(0, 36);
    for (size_t r = 0; r < points; ++r) {
        const std::string one = bytes.substr(36 + r * record, record);
        older += one.substr(0, digital_at) + one.substr(digital_at + digital_bytes);
    }
    std::ofstream(name, std::ios::binary | std::ios::trunc) << older;
    const auto replayed = RunDeck("mixed.cir", MixedDeck("0S 0 70NS 1 150NS 0 230NS 1"), 0, 1);
    ASSERT_EQ(replayed.size(), 2u);
    EXPECT_EQ(replayed[1], saved[1]);
    EXPECT_TRUE(reports.empty()) << AllReports();

    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 8);
    EXPECT_EQ(RunDeck("mixed.cir", deck, 0, 1), saved);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Obsolete data file"), std::string::npos) << reports[0];
}

// A level-1 inverter's file keeps the layout stored files have: 68 doubles a record (the
// time, the phase, 5 equations, 15 groups of current and charge: the capacitor's, then
// seven for each MOSFET, the last two of which no level writes, 3 powers, 28 device
// values), those two groups zeros, and the Retrieve run shows the saved curve.
TEST_F(TextCircuitDataFile, MosfetChargeGroupsKeepTheFileLayout) {
    const std::string deck =
        "inverter\nVDD vdd 0 5\nVIN in 0 PULSE(0 5 1N 1N 1N 5N 10N)\n"
        "M1 out in vdd vdd PM L=1U W=20U AD=20P AS=20P\nM2 out in 0 0 NM L=1U W=10U AD=10P AS=10P\n"
        "C1 out 0 10F\n.MODEL NM NMOS (LEVEL=1 VTO=0.8 KP=50U CJ=1E-4 CGSO=1E-10)\n"
        ".MODEL PM PMOS (LEVEL=1 VTO=-0.8 KP=20U CJ=1E-4 CGSO=1E-10)\n.TRAN 0.1N 20N\n.PRINT TRAN V(out)\n.END\n";
    const auto saved = RunDeck("inv.cir", deck, 0, 2);
    ASSERT_GT(saved[0].size(), 10u);
    const std::string name = SimulationDataFileName((home / "inv.cir").string(), 0, false);
    std::string bytes;
    {
        std::ifstream in(name, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    constexpr size_t kRecord = 68;
    ASSERT_GT(bytes.size(), 36u);
    ASSERT_EQ((bytes.size() - 36) % (8 * kRecord), 0u);
    const size_t records = (bytes.size() - 36) / (8 * kRecord);
    ASSERT_GT(records, 10u);
    bool gate_charge_seen = false;
    for (size_t r = 0; r < records; ++r) {
        double x[kRecord];
        std::memcpy(x, bytes.data() + 36 + r * 8 * kRecord, sizeof x);
        // Group g's current and charge at 7 + 2g and 8 + 2g; M1 has groups 1-7, M2 8-14.
        for (size_t g : {6, 7, 13, 14}) {
            EXPECT_EQ(x[7 + 2 * g], 0.0) << r << ' ' << g;
            EXPECT_EQ(x[8 + 2 * g], 0.0) << r << ' ' << g;
        }
        gate_charge_seen = gate_charge_seen || (x[8 + 2 * 1] != 0 && x[8 + 2 * 8] != 0);
    }
    EXPECT_TRUE(gate_charge_seen);
    EXPECT_EQ(RunDeck("inv.cir", deck, 0, 1), saved);
    EXPECT_TRUE(reports.empty() || reports[0].find("same name") != std::string::npos) << AllReports();
}

}  // namespace
}  // namespace ob7
