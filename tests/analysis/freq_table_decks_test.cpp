// Frequency-table sources written as deck cards: the magnitude and phase keywords may
// stand after the '=' that opens the table or before it, and the table reads the same.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>

#include "deck_text_runs.h"

namespace ob7 {
namespace {

class FreqTableDecks : public DeckTextRuns {};

// The table (0, 2, 0) (1k, 1, -1) (10k, 0.5, -2) read as magnitude and radians, or as real
// and imaginary parts; between 1k and 10k both columns are linear in log10(f).
std::complex<double> TableAt(double f, bool realImag) {
    const double x = std::log10(f / 1e3), a = 1 - 0.5 * x, b = -1 - x;
    return realImag ? std::complex<double>(a, b) : std::polar(a, b);
}

TEST_F(FreqTableDecks, KeywordsBeforeOrAfterTheEqualsSign) {
    const struct {
        const char* table;
        bool realImag;
    } cases[] = {
        {"= MAG RAD (0,2,0) (1k,1,-1) (10k,0.5,-2)", false},
        {"MAG RAD = (0,2,0) (1k,1,-1) (10k,0.5,-2)", false},
        {"RAD MAG=(0,2,0) (1k,1,-1) (10k,0.5,-2)", false},
        {"R_I = (0,2,0) (1k,1,-1) (10k,0.5,-2)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const std::string deck = std::string("frequency table\nV1 1 0 AC 1\nE1 O 0 FREQ {V(1)} ") + c.table +
                                 "\nR1 O 0 1k\n.AC DEC 4 1k 10k\n.PRINT AC VM(O) VP(O)\n.END\n";
        ASSERT_EQ(Run(deck, 1), 0) << AllReports();
        const int m = Curve("MAG(V(O))"), p = Curve("PH(V(O))");
        ASSERT_GE(m, 0);
        ASSERT_GE(p, 0);
        const std::vector<double> f = Column(m, -1), mag = Column(m, kAxisY), phase = Column(p, kAxisY);
        ASSERT_EQ(f.size(), 5u);
        for (size_t i = 0; i < f.size(); ++i) {
            const std::complex<double> h = TableAt(f[i], c.realImag);
            EXPECT_NEAR(mag[i], std::abs(h), 1e-9) << f[i];
            EXPECT_NEAR(phase[i], std::arg(h) * 180 / std::numbers::pi, 1e-7) << f[i];
        }
    }
}

// A source whose input is its own output node: a flat table of 20 mS (-33.979 dB) from a
// node to ground is a 50 ohm load, and with 50 ohms from a 1 kHz sine the node carries half
// the sine in a transient as it does in AC. The convolution's slope by the present input
// goes into the matrix: iterated to a fixed point without it, every step failed until the
// run stopped with "Internal time step too small".
TEST_F(FreqTableDecks, SourceControlledByItsOwnOutputRunsATransient) {
    const char* tables[] = {"(0,-33.9794,0) (1G,-33.9794,0)", "(0,-33.9794,0) (1k,-33.9794,0) (100k,-33.9794,0)"};
    for (const char* table : tables) {
        SCOPED_TRACE(table);
        const std::string deck = std::string("self-controlled frequency table\nV1 in 0 SIN(0 1 1k)\nR1 in 1 50\n"
                                             "G1 1 0 FREQ {V(1)} = DB ") +
                                 table + "\n.TRAN 10u 3m\n.PRINT TRAN V(1)\n.END\n";
        ASSERT_EQ(Run(deck, 0), 0) << AllReports();
        const int v = Curve("V(1)");
        ASSERT_GE(v, 0);
        const std::vector<double> t = Column(v, -1);
        ASSERT_NEAR(t.back(), 3e-3, 1e-12);
        for (double at : {0.25e-3, 0.75e-3, 1.4e-3, 2.25e-3, 2.75e-3})
            EXPECT_NEAR(At(v, at), 0.5 * std::sin(2 * std::numbers::pi * 1e3 * at), 0.01) << at;
    }
}

}  // namespace
}  // namespace ob7
