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

}  // namespace
}  // namespace ob7
