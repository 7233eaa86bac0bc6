// The design object from the requirements to the stages and their component values:
// the worked examples, the order rules and the failures with their messages.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/filter_design.h"
#include "foundation/report_capture.h"

using namespace ob7;
using namespace ob7::filters;

namespace {

// The framework builds a new fixture for each test, so both designs start from the default
// requirements and a changed spec does not carry over.
struct Design : testing::Test {
    CFilterDesign active{1};
    CFilterDesign passive{0};
    void SetUp() override { active.options.viewCircuit = passive.options.viewCircuit = 0; }
};

}  // namespace

TEST_F(Design, ButterworthLowPassOrderFourSallenKeyValues) {
    // Mode 2 takes the order from lowHighOrder, the fourth value below, instead of deriving it
    // from the bands.
    active.spec.specMode[kLowPass] = 2;
    active.spec.lowHighOrder = {0, 1000, 1.0, 4, 1.5};
    ASSERT_EQ(active.DesignFilter(0), 0);
    EXPECT_EQ(active.stageCount, 2);
    const auto& c = active.components;
    EXPECT_NEAR(c.r[0][1], 21.16e3, 10);
    // The second index is the stage, counted from 1. Both stages have R1*R2 = 2.533e10, which with
    // 100 pF and 10 nF gives 1 kHz; the sums of the resistors differ and set the Q, about 1.307
    // and 0.541.
    EXPECT_NEAR(c.r[1][1], 1.197e6, 1e3);
    EXPECT_NEAR(c.r[0][2], 8.639e3, 5);
    EXPECT_NEAR(c.r[1][2], 2.932e6, 2e3);
    for (int k = 1; k <= 2; ++k) {
        EXPECT_NEAR(c.c[0][k], 100e-12, 1e-15);
        EXPECT_NEAR(c.c[1][k], 10e-9, 1e-13);
        // The factor 15915.49 is the impedance of 10 nF at 1 kHz, the scale that turns normalised
        // resistors into ohms.
        EXPECT_EQ(c.r[2][k], 1e200 * 15.915494309189533 * 1000);  // open: a follower
    }
    EXPECT_EQ(active.lastGoodSpec.lowHighOrder.order, 4);
}

TEST_F(Design, ButterworthOrderFromBandsAndTheRippleForcedToThreeDb) {
    ASSERT_EQ(active.DesignFilter(0), 0);  // defaults: Fc 1 kHz, Fs 2 kHz, 20 dB
    // The bands ask for log10(99) / (2*log10(2)) = 3.31, which is rounded up to 4.
    EXPECT_EQ(active.orderUsed, 4);
    EXPECT_NEAR(active.spec.lowPass.ripple, 3.0103, 1e-4);
    EXPECT_DOUBLE_EQ(BandEdgeLow, 1000);
    EXPECT_DOUBLE_EQ(BandEdgeHigh, 1000);
}

TEST_F(Design, OrderLimitsAndTheirMessages) {
    ReportCapture reports;
    active.spec.specMode[kLowPass] = 2;
    active.spec.lowHighOrder.order = 1;
    ASSERT_EQ(active.DesignFilter(0), 0);
    // An order of 1 is raised to 2 and the design succeeds, while 33 is refused.
    EXPECT_EQ(active.orderUsed, 2);
    active.spec.lowHighOrder.order = 33;
    EXPECT_EQ(active.DesignFilter(0), 15055);
    ASSERT_FALSE(reports.reports.empty());
    EXPECT_EQ(reports.Last().id, 13631);
    EXPECT_TRUE(reports.Contains("order 33.\nThe filter order must be between 2 and 32")) << reports.Last().text;
    // Back to a valid order, so that the next failure can come only from the delay filter, which
    // has its own lower limit and message.
    active.spec.lowHighOrder.order = 4;
    active.spec.type = kDelay;
    active.spec.response = kBessel;
    active.spec.delay.order = 11;
    EXPECT_EQ(active.DesignFilter(0), 15055);
    EXPECT_EQ(reports.Last().id, 13632);
}

TEST_F(Design, PassiveChebyshevRaisesAnEvenOrder) {
    ReportCapture reports;
    passive.spec.response = kChebyshev;
    passive.spec.specMode[kLowPass] = 2;
    passive.spec.lowHighOrder.order = 4;
    ASSERT_EQ(passive.DesignFilter(0), 0);
    // An even-order Chebyshev response starts at the bottom of its ripple at DC, which a lossless
    // ladder between equal resistances cannot give. The order goes up to 5 with a report, and the
    // design still succeeds.
    EXPECT_EQ(passive.orderUsed, 5);
    EXPECT_EQ(reports.Last().id, 13650);
}

TEST_F(Design, PassiveButterworthLadderValues) {
    passive.spec.specMode[kLowPass] = 2;
    passive.spec.lowHighOrder = {0, 1000, 1.0, 3, 1.5};
    ASSERT_EQ(passive.DesignFilter(0), 0);
    const auto& c = passive.components;
    // The third-order prototype values are 1, 2, 1. Scaled to 50 ohms and 1 kHz they give 3.18 uF,
    // 15.9 mH and 3.18 uF.
    EXPECT_NEAR(c.c[0][1], 1 / (50 * 2 * M_PI * 1000), 1e-12);
    EXPECT_NEAR(c.l[0][1], 2 * 50 / (2 * M_PI * 1000), 1e-9);
    EXPECT_NEAR(c.c[0][2], 1 / (50 * 2 * M_PI * 1000), 1e-12);
    // The dual ladder swaps the roles of coils and capacitors. c is a reference, so the checks
    // below read the new values.
    passive.spec.passiveForm = 1;
    ASSERT_EQ(passive.DesignFilter(0), 0);
    EXPECT_NEAR(c.l[0][1], 50 / (2 * M_PI * 1000), 1e-9);
    EXPECT_NEAR(c.c[0][1], 2 / (50 * 2 * M_PI * 1000), 1e-12);
    EXPECT_NEAR(c.l[0][2], 50 / (2 * M_PI * 1000), 1e-9);
}

TEST_F(Design, ButterworthBandpassPairTransformation) {
    active.spec.type = kBandpass;
    active.spec.specMode[kBandpass] = 2;
    // A centre of 1000 and a Q of 10 put the edges at 950 and 1050. Their geometric mean over the
    // width of 100 is 9.9875, the sqrt(99.75) used below.
    active.spec.bandOrder = {0, 1000, 1.0, 2, 1.5, 10};
    ASSERT_EQ(active.DesignFilter(0), 0);
    ASSERT_EQ(active.stageCount, 2);
    // one prototype pair with the band's geometric Q sqrt(99.75)
    double q = std::sqrt(99.75);
    double f = active.spec.normalisingFrequency;
    EXPECT_NEAR(active.stages.q0[0], active.stages.q0[1], 1e-12);
    // The two stages lie on either side of the centre with equal ratios, so their product is its
    // square.
    EXPECT_NEAR(active.stages.f0[0] * active.stages.f0[1], f * f, 1e-6);
    // the user's Q stays as typed
    EXPECT_EQ(active.spec.bandOrder.q, 10);
    // each stage has gain 1 at the centre: the ideal response is 1 there
    EXPECT_NEAR(std::abs(active.IdealResponse(f)), 1.0, 1e-12);
    // and 3.01 dB down at the band edges of the geometric band
    double lo = f * (std::sqrt(1 + 1 / (4 * q * q)) - 1 / (2 * q)), hi = lo + f / q;
    EXPECT_NEAR(20 * std::log10(std::abs(active.IdealResponse(lo))), -3.0103, 1e-3);
    EXPECT_NEAR(20 * std::log10(std::abs(active.IdealResponse(hi))), -3.0103, 1e-3);
}

TEST_F(Design, OrderOnlyIsQuietAndLeavesTheResults) {
    ASSERT_EQ(active.DesignFilter(0), 0);
    double f = active.spec.normalisingFrequency;
    active.orderOnly = 1;
    // A stopband edge below the 1 kHz passband edge cannot be met by a low-pass. The refusal must
    // leave both the computed frequency and the last good requirements, with their 2000, as the
    // first design set them.
    active.spec.lowPass.stopband = 500;
    EXPECT_EQ(active.DesignFilter(0), 15055);
    EXPECT_EQ(active.spec.normalisingFrequency, f);
    EXPECT_EQ(active.lastGoodSpec.lowPass.stopband, 2000);
}
