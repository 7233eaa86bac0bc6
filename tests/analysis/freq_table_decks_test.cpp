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

}  // namespace
}  // namespace ob7
