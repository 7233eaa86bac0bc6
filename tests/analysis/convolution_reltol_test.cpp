// A convolution source under the smallest RELTOL the options allow: the count of its
// impulse-response samples, 2^(log10(1/RELTOL) + 6), is far beyond any int and is held at
// the largest FFT (it was cast out of range). The run follows the source's closed form.

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/text_circuit_analysis.h"
#include "text_circuit_test_home.h"

namespace ob7 {
namespace {

class ConvolutionReltol : public TextCircuitHome {};

// 1/(1 + s tau) driven by a 1 V step rising over 1 ns: 1 - exp(-(t - 0.5 ns) / tau).
TEST_F(ConvolutionReltol, SmallestReltolRunsToTheClosedForm) {
    TextCircuitAnalysis deck;
    deck.OpenText((home / "laplace.cir").string(),
                  "laplace\nV1 1 0 PULSE(0 1 0 1N 1N 1 2)\nE1 2 0 LAPLACE {V(1)} = {1/(1+S*1U)}\nR1 2 0 1K\n"
                  ".OPTIONS RELTOL=1E-50\n.TRAN 10N 2U\n.PLOT TRAN V(2)\n.END\n");
    // Its steps are the response's sample spacing: the first thousands of points suffice.
    int points = 0;
    deck.prepareRun = [&points](AnalysisRun& run) { run.pollAbort = [&points] { return ++points > 3000; }; };
    const int result = deck.RunAnalysis(0);
    EXPECT_TRUE(result == 0 || result == 15056) << result << AllReports();
    EXPECT_TRUE(reports.empty()) << AllReports();
    AnalysisPlot& plot = deck.LastRun()->plot;
    const int n = plot.RunPointCount(0, 0);
    ASSERT_GT(n, 100);
    int checked = 0;
    for (int i = 0; i < n; i += n / 20) {
        const double t = plot.RunPointValue(0, 0, i, kAxisX);
        if (t < 2e-9) continue;  // the step's own ramp
        SCOPED_TRACE(t);
        ++checked;
        EXPECT_NEAR(plot.RunPointValue(0, 0, i, kAxisY), 1 - std::exp(-(t - 0.5e-9) / 1e-6), 2e-4);
    }
    EXPECT_GT(checked, 10);
}

}  // namespace
}  // namespace ob7
