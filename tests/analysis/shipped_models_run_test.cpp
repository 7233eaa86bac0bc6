// Every analog model of the shipped default library passes its own checks in use: each is
// placed in a small deck of its kind that names no library (the default library serves
// it, P-type and lateral PNP models too), and the deck's operating point and a short
// transient run without a report. (The opamps, which no card places, are run by the
// opamp builder's tests.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class ShippedModels : public DeckTextRuns {};

TEST_F(ShippedModels, EachAnalogModelRunsInADeckOfItsKind) {
    // The deck of each model type; %s is the model's name; node 2 is printed.
    const std::map<std::string, std::string> decks = {
        {"D", "V1 1 0 5\nR1 1 2 1k\nD1 2 0 %s\n"},
        {"NPN", "V1 1 0 5\nRC 1 2 1k\nRB 1 3 100k\nQ1 2 3 0 %s\n"},
        {"PNP", "V1 1 0 -5\nRC 1 2 1k\nRB 1 3 100k\nQ1 2 3 0 %s\n"},
        {"LPNP", "V1 1 0 -5\nRC 1 2 1k\nRB 1 3 100k\nQ1 2 3 0 %s\n"},
        {"NMOS", "V1 1 0 5\nRD 1 2 10k\nM1 2 1 0 0 %s\n"},
        {"PMOS", "V1 1 0 -5\nRD 1 2 10k\nM1 2 1 0 0 %s\n"},
        {"NJF", "V1 1 0 5\nRD 1 2 1k\nJ1 2 0 0 %s\n"},
        {"PJF", "V1 1 0 -5\nRD 1 2 1k\nJ1 2 0 0 %s\n"},
        {"GASFET", "V1 1 0 5\nRD 1 2 1k\nZ1 2 0 0 %s\n"},
        {"VSWITCH", "V1 1 0 5\nR1 1 2 1k\nS1 2 0 1 0 %s\n"},
        {"ISWITCH", "V1 1 0 5\nR1 1 2 1k\nW1 2 0 V1 %s\n"},
        {"CORE", "V1 1 0 1\nR1 1 2 100\nL1 2 0 20\nK1 L1 1 %s\n"},
    };
    std::ifstream in(home / "NOM.LIB");
    int runs = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword, name, type;
        words >> keyword >> name >> type;
        if (keyword != ".MODEL") continue;
        type = type.substr(0, type.find('('));
        const auto deck = decks.find(type);
        if (deck == decks.end()) continue;
        SCOPED_TRACE(name);
        std::string body = deck->second;
        body.replace(body.find("%s"), 2, name);
        reports.clear();
        EXPECT_EQ(Run(name + "\n" + body + ".TRAN 1n 10n\n.PRINT TRAN V(2)\n.END\n", 0), 0) << AllReports();
        EXPECT_TRUE(reports.empty()) << AllReports();
        ++runs;
    }
    EXPECT_GE(runs, 35);
}

// Every digital model of the default library in use, named by no .LIB: a gate, a
// tristate gate, an edge-triggered and a gated flip-flop, each driven by a stimulus or an
// analog source and driving a 1k load through the default interfaces (IO_STD, DOUT_STD on
// the way in, DIN_STD on the way out). A driven level settles on the divider of DIN_STD's
// resistors with the load: 1 gives 5 * (1k || 1k) / (10 + 1k || 1k) = 4.902 V, 0 gives
// 5 * (10 || 1k) / (1k + 10 || 1k) = 0.04902 V.
TEST_F(ShippedModels, EachDigitalModelRunsInADeckOfItsKind) {
    const double high = 5 * 500.0 / 510.0, low = 5 * (10e3 / 1010) / (1e3 + 10e3 / 1010);
    const struct {
        const char* models;  // the models the deck names
        const char* body;
        std::vector<std::pair<double, double>> levels;  // time, V(Y)
    } decks[] = {
        {"D0GATE IO_STD DOUT_STD DIN_STD",
         "V1 A 0 PULSE(0 5 10N 1N 1N 20N 50N)\nU1 INV $G_DPWR $G_DGND A Y D0GATE IO_STD\n",
         {{8e-9, high}, {25e-9, low}, {45e-9, high}}},
        {"D0TGATE", "U1 STIM(2,11) $G_DPWR $G_DGND A E IO_STD 0NS 01 20NS 11\n"
                    "U2 BUF3 $G_DPWR $G_DGND A E Y D0TGATE IO_STD\n",
         {{15e-9, low}, {45e-9, high}}},
        {"D0EFF", "U1 STIM(2,11) $G_DPWR $G_DGND C D IO_STD 0NS 01 10NS 11 20NS 00 30NS 10\n"
                  "U2 DFF(1) $G_DPWR $G_DGND $D_HI $D_HI C D Y QB D0EFF IO_STD\n",
         {{18e-9, high}, {28e-9, high}, {45e-9, low}}},
        {"D0GFF", "U1 STIM(2,11) $G_DPWR $G_DGND G D IO_STD 0NS 10 10NS 11 20NS 01 30NS 00\n"
                  "U2 DLTCH(1) $G_DPWR $G_DGND $D_HI $D_HI G D Y QB D0GFF IO_STD\n",
         {{8e-9, low}, {18e-9, high}, {45e-9, high}}},
    };
    std::string named;
    for (const auto& d : decks) {
        SCOPED_TRACE(d.models);
        named += std::string(" ") + d.models;
        reports.clear();
        ASSERT_EQ(Run(std::string("Digital\n") + d.body + "R1 Y 0 1K\n.TRAN 1N 50N\n.PRINT TRAN V(Y)\n.END\n", 0), 0)
            << AllReports();
        EXPECT_TRUE(reports.empty()) << AllReports();
        const int y = Curve("V(Y)");
        ASSERT_GE(y, 0);
        for (auto [t, v] : d.levels) EXPECT_NEAR(At(y, t), v, 1e-3) << "at " << t;
    }
    // The decks name every digital model the library ships.
    std::ifstream in(home / "NOM.LIB");
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword, name, type;
        words >> keyword >> name >> type;
        type = type.substr(0, type.find('('));
        if (keyword != ".MODEL" || (type[0] != 'U' && type != "DINPUT" && type != "DOUTPUT")) continue;
        EXPECT_NE(named.find(" " + name), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace ob7
