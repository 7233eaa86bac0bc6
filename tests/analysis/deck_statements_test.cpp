// Statements that reach a run from outside a deck's cards: the global include file of the
// program folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class DeckStatements : public TextCircuitHome {
protected:
    // Writes the deck into the home folder and runs one analysis of it.
    int Run(const std::string& name, const std::string& text, int kind) {
        const std::string path = (home / name).string();
        std::ofstream(path) << text;
        if (int code = deck_.Open(path)) return code;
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
    ASSERT_EQ(Run("kt.cir", "kT/q\nV1 1 0 {KOVERQ*1E5}\nR1 1 0 1k\nV9 9 0 0\nR9 9 0 1\n.DC V9 0 0 1\n.PRINT DC V(1)\n.END\n", kDc),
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
                  "user\n.OPTIONS RELTOL=1E-9\nV1 1 0 {TWICE(GAIN)}\nR1 1 2 {RLOAD}\nR2 2 0 1k\nD1 2 0 DMINE\nV9 9 0 0\nR9 9 0 1\n.DC V9 0 0 1\n"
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

}  // namespace
}  // namespace ob7
