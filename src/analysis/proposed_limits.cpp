/*
 * Derives default analysis limits and a first node to plot from the simulator's device lists, so
 * the circuit must be compiled before these functions are called. The time range weighs the
 * slowest RC or L/R product against the longest source period, while the frequency range rests on
 * the time constant alone. Both give an empty string when the devices offer nothing to go by. No
 * result is kept: a call walks the lists again.
 */
#include "analysis/proposed_limits.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "foundation/numbers.h"
#include "netlist/model_values.h"
#include "sim/devices/capacitor.h"
#include "sim/devices/independent_sources.h"
#include "sim/devices/inductor.h"
#include "sim/devices/resistor.h"
#include "sim/engine/device_lists.h"

namespace ob7 {

namespace {

// The largest RC and L/R time constant: each capacitor with the largest resistance on
// either of its nodes, each inductor with the smallest (ground excepted).
double LargestTimeConstant() {
    struct Range {
        double low = 0, high = 0;
    };
    // Both extremes are needed because a capacitor is slowest with the largest resistance and an
    // inductor with the smallest. With 1k and 10k on a node, 1 uF gives 10 ms and 1 H gives 1 ms.
    std::unordered_map<int, Range> on;  // by node
    for (auto* r : DevicesOf<Resistor>(kResistorList)) {
        // Skipping zero and negative resistances keeps low above zero in every entry, which the
        // division for inductors relies on.
        if (!(r->working_value > 0)) continue;
        for (int n : {r->a, r->b}) {
            if (n <= 0) continue;
            Range& range = on[n];
            range.low = range.low > 0 ? std::min(range.low, r->working_value) : r->working_value;
            range.high = std::max(range.high, r->working_value);
        }
    }
    double tau = 0;
    for (auto* c : DevicesOf<Capacitor>(kCapacitorList))
        for (int n : {c->a, c->b})
            if (auto it = on.find(n); it != on.end()) tau = std::max(tau, it->second.high * c->working_value);
    for (auto* l : DevicesOf<Inductor>(kInductorList))
        for (int n : {l->a, l->b})
            if (auto it = on.find(n); it != on.end()) tau = std::max(tau, l->value / it->second.low);
    return tau;
}

// The longest period of the circuit's sources; a single pulse counts with its length.
double LongestPeriod() {
    double period = 0;
    // Zero, negative and non-finite periods are passed over, so a result of 0 means that no source
    // has a period.
    auto take = [&period](double t) {
        if (std::isfinite(t) && t > 0) period = std::max(period, t);
    };
    for (auto* s : DevicesOf<SineSource>(kSineSourceList))
        if (s->model && s->model->Real(kSinF) > 0) take(1 / s->model->Real(kSinF));
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList))
        if (s->model) take(s->model->Real(kPulP5));
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList)) {
        const double* p = s->p;
        if (s->spec_kind == kSourceSin && p[2] > 0) take(1 / p[2]);
        if (s->spec_kind == kSourcePulse)
            take(s->last_given_parameter >= 6 && p[6] > 0 ? p[6] : p[2] + p[3] + p[4] + p[5]);
    }
    return period;
}

// The smallest 1-2-5 step not below t.
double RoundUp125(double t) {
    // The logarithm needs a positive, finite t. For 0.03 the decade is 0.01 and 5 is the first
    // factor that reaches it, giving 0.05; the tolerance keeps a 0.05 that rounding left slightly
    // high from becoming 0.1.
    const double decade = std::pow(10.0, std::floor(std::log10(t)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= t * (1 - 1e-9)) return m * decade;
    return 10 * decade;
}

}  // namespace

std::string ProposedTransientRange() {
    const double settle = 5 * LargestTimeConstant(), period = LongestPeriod();
    double t = settle;
    // A positive period keeps the bounds in order, as clamp requires. With a 1 ms period, no time
    // constant gives 2 ms, and a settling time of 50 s is cut to 10 s.
    if (period > 0) t = std::clamp(settle, 2 * period, 10000 * period);
    if (!(t > 0) || !std::isfinite(t)) return std::string();
    std::string text = FormatNumberText(RoundUp125(t), -1, 0, kNumLowerCase);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ProposedFrequencyRange() {
    const double tau = LargestTimeConstant();
    if (!(tau > 0) || !std::isfinite(tau)) return std::string();
    const double corner = 1 / (2 * M_PI * tau);
    auto decade = [](double exponent) {
        std::string text = FormatNumberText(std::pow(10.0, exponent), -1, 0, 0);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    // A time constant of 10 ms has its corner near 15.9 Hz, between exponents 1 and 2, so the
    // range runs from 0.1 to 10000.
    const double low = std::floor(std::log10(corner)) - 2, high = std::ceil(std::log10(corner)) + 2;
    return decade(high) + "," + decade(low);
}

int ProposedOutputNode(const std::vector<DefaultNodeName>& nodes) {
    std::set<int> driven;
    for (auto* s : DevicesOf<SineSource>(kSineSourceList)) driven.insert({s->positive, s->negative});
    for (auto* s : DevicesOf<PulseSource>(kPulseSourceList)) driven.insert({s->positive, s->negative});
    for (auto* s : DevicesOf<SpiceSource>(kSpiceSourceList))
        if (s->IsVoltage()) driven.insert({s->positive, s->negative});
    int named = 0, numbered = 0;
    for (const DefaultNodeName& n : nodes) {
        if (n.digital || n.number <= 0 || n.name.empty() || driven.count(n.number)) continue;
        // Accepted numbers are positive, so 0 can stand for a group without a candidate.
        int& best = n.name[0] >= '0' && n.name[0] <= '9' ? numbered : named;
        best = std::max(best, n.number);
    }
    return named ? named : numbered;
}

}  // namespace ob7
