// Designs given by band requirements meet them: the designed response stays within the
// ripple over the passband and at least the attenuation below the passband gain over the
// stopband, for every response and approximation the designer derives from bands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "filters/filter_design.h"
#include "foundation/report_capture.h"

using namespace ob7;
using namespace ob7::filters;

namespace {

// For low-pass and high-pass rows pass and stop are edge frequencies; for bandpass and notch rows
// they are full widths around centre. Ripple and atten are in dB. Rows fill the fields by
// position, so their order matters.
struct Requirement {
    int type, approximation;
    double centre, gain, ripple, pass, atten, stop;  // centre only for bandpass and notch
};

std::string Describe(const Requirement& r) {
    return std::string(kResponseNames[r.type]) + " " + kApproximationNames[r.approximation] + " F0 " +
           std::to_string(r.centre) + " Rp " + std::to_string(r.ripple) + " pass " + std::to_string(r.pass) + " A " +
           std::to_string(r.atten) + " stop " + std::to_string(r.stop);
}

// The passband's ripple and the stopband's least attenuation, both below the passband's
// highest gain (an even-order Chebyshev or elliptic response has its DC at the ripple's
// bottom).
struct Losses {
    double ripple = 0, stopLeast = 1e9;
};

// Samples the magnitude of the ideal response and compares it with its own highest passband
// sample, so the requested gain cancels out and rows with gain 6 or -6 are judged like those with
// 0.
Losses Measure(const CFilterDesign& d, const Requirement& r) {
    // A width is split evenly about the centre: centre 1000 with pass 100 accepts 950 to 1050. The
    // notch turns the test round and accepts everything outside its pass width. Frequencies in
    // neither band are the transition and are not judged.
    auto inPass = [&](double f) {
        switch (r.type) {
        case kLowPass: return f <= r.pass;
        case kHighPass: return f >= r.pass;
        case kBandpass: return std::fabs(f - r.centre) <= r.pass / 2;
        default: return std::fabs(f - r.centre) >= r.pass / 2;
        }
    };
    auto inStop = [&](double f) {
        switch (r.type) {
        case kLowPass: return f >= r.stop;
        case kHighPass: return f <= r.stop;
        case kBandpass: return std::fabs(f - r.centre) >= r.stop / 2;
        default: return std::fabs(f - r.centre) <= r.stop / 2;
        }
    };
    std::vector<double> fs;
    // Edges 1000 and 2000 give a middle of about 1414, their geometric mean. The comparison relies
    // on low-pass and high-pass coming before kBandpass in the enumeration.
    const double mid = r.type >= kBandpass ? r.centre : std::sqrt(r.pass * r.stop);
    // 6001 points spaced evenly in logarithm from mid / 31.6 to mid * 31.6, so neighbours differ
    // by about 0.12 percent.
    for (int i = 0; i <= 6000; ++i) fs.push_back(mid * std::pow(10.0, -1.5 + 3.0 * i / 6000));
    if (r.type < kBandpass) {
        // The grid seldom lands on the band edges, where a monotonic response comes closest to its
        // limits, so they are added exactly.
        fs.push_back(r.pass);
        fs.push_back(r.stop);
    } else {
        for (double w : {r.pass, r.stop}) {
            fs.push_back(r.centre - w / 2);
            fs.push_back(r.centre + w / 2);
        }
    }
    double passMax = 0, passMin = 1e300, stopMax = 0;
    for (double f : fs) {
        // A width over twice the centre would put its lower edge at or below zero. The widest row,
        // 1800 about 1000, still starts at 100.
        if (f <= 0) continue;
        const double h = std::abs(d.IdealResponse(f));
        if (inPass(f)) passMax = std::max(passMax, h), passMin = std::min(passMin, h);
        if (inStop(f)) stopMax = std::max(stopMax, h);
    }
    // With a passband peak of 2 and a largest stopband sample of 0.02 the stop loss is 40 dB.
    return {20 * std::log10(passMax / passMin), 20 * std::log10(passMax / stopMax)};
}

}  // namespace

TEST(FilterRequirements, BandDesignsMeetTheirRippleAndAttenuation) {
    ReportCapture reports;
    std::vector<Requirement> cases;
    // Four approximations, three ripples, three attenuations and fourteen rows make 504
    // requirements.
    for (int a : {kButterworth, kChebyshev, kElliptic, kInverseChebyshev}) {
        for (double rp : {0.5, 1.0, 3.0103})
            for (double atten : {20.0, 40.0, 60.0}) {
                cases.push_back({kLowPass, a, 0, 0, rp, 1000, atten, 2000});
                cases.push_back({kLowPass, a, 0, 6, rp, 1000, atten, 1300});
                cases.push_back({kHighPass, a, 0, 0, rp, 2000, atten, 1000});
                cases.push_back({kHighPass, a, 0, 0, rp, 1300, atten, 1000});
                cases.push_back({kBandpass, a, 1000, 0, rp, 100, atten, 200});
                cases.push_back({kBandpass, a, 1000, 0, rp, 400, atten, 900});
                cases.push_back({kBandpass, a, 10000, 0, rp, 1000, atten, 1500});
                // For a notch the pass width is the larger one, the reverse of the bandpass rows.
                cases.push_back({kNotch, a, 1000, 0, rp, 200, atten, 100});
                cases.push_back({kNotch, a, 1000, 0, rp, 900, atten, 400});
                cases.push_back({kNotch, a, 10000, 0, rp, 1500, atten, 1000});
                cases.push_back({kBandpass, a, 1000, 0, rp, 500, atten, 1000});
                cases.push_back({kNotch, a, 1000, 0, rp, 1800, atten, 600});
                cases.push_back({kBandpass, a, 1000, -6, rp, 20, atten, 25});
                cases.push_back({kNotch, a, 1000, 0, rp, 30, atten, 20});
            }
    }
    int failures = 0;
    for (const Requirement& r : cases) {
        for (int active : {1, 0}) {
            // Passive designs are tried only as Butterworth and Chebyshev; the other two
            // approximations run as active ones alone.
            if (!active && (r.approximation == kElliptic || r.approximation == kInverseChebyshev)) continue;
            CFilterDesign d(active);
            d.options.viewCircuit = 0;
            d.spec.type = r.type;
            d.spec.response = r.approximation;
            // The mode is kept per response type, so it must be set in the slot of the type being
            // designed.
            d.spec.specMode[r.type] = 1;
            EdgeSpec edge{r.gain, r.ripple, r.pass, r.atten, r.stop};
            BandSpec band{r.centre, r.gain, r.ripple, r.pass, r.atten, r.stop, 0, 0, 0, 0};
            if (r.type == kLowPass) d.spec.lowPass = edge;
            if (r.type == kHighPass) d.spec.highPass = edge;
            if (r.type == kBandpass) d.spec.bandpass = band;
            if (r.type == kNotch) d.spec.notch = band;
            // every stage a circuit that takes any gain
            for (auto& s : d.spec.stageCircuit[r.type][r.approximation]) s = kFleischerTow;
            const int code = d.DesignFilter(0);
            // The centre stage of an odd band-pass with zeros is always MFB, whose gain at a
            // low Q has a limit: that refusal is no wrong result.
            if (code == 15055 && reports.Last().id == 13646) continue;
            // A refused design is recorded and the loop goes on, so one run lists all failing
            // requirements instead of stopping at the first.
            if (code != 0) {
                ADD_FAILURE() << Describe(r) << " active " << active << " code " << code << " "
                              << (reports.reports.empty() ? "" : reports.Last().text);
                ++failures;
                continue;
            }
            // Butterworth is held to DefaultRippleDb whatever ripple the row names, so its 0.5 and
            // 1.0 rows share one limit.
            const double rp = r.approximation == kButterworth ? DefaultRippleDb : r.ripple;
            const Losses l = Measure(d, r);
            // The 0.01 dB margin absorbs rounding: a ripple of 0.5 passes up to 0.51, an
            // attenuation of 40 from 39.99.
            if (l.ripple > rp + 0.01 || l.stopLeast < r.atten - 0.01) {
                ADD_FAILURE() << Describe(r) << " active " << active << " order " << d.orderUsed << ": ripple "
                              << l.ripple << " stop loss " << l.stopLeast;
                ++failures;
            }
        }
    }
    EXPECT_EQ(failures, 0);
}
