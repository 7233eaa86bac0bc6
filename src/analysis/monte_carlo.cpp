/*
 * Supplies the Monte Carlo run count and the random parameter values of each case. The settings
 * functions read and limit the runs text and rule out Monte Carlo together with stepping.
 * MonteCarloSampler draws numbers from one seeded generator, turns them into deviations by the
 * chosen distribution and writes them into the model records. DrawSharedNumbers has to run before
 * sampling, because parameters with the same set index reuse its numbers.
 */
#include "analysis/monte_carlo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "netlist/model_values.h"

namespace ob7 {

namespace {
constexpr int kMsgPopulationExceeded = 15001;
constexpr int kMsgMonteCarloWithStepping = 15004;
}

namespace {
// The runs text as an integer before limiting; *failed when it does not read.
long ReadRunsText(const char* text, bool* failed) {
    int code = 0;
    double value = EvalNumberOrExpression(text, &code);
    *failed = code != 0;
    // The value is limited before the cast, since converting a double outside the range of long is
    // undefined. Text that cannot be read and infinite values count as 1, and fractions are cut
    // off.
    return code || !std::isfinite(value) ? 1 : static_cast<long>(std::max(-1.0, std::min(value, 1e9)));
}
}  // namespace

int ValidateMonteCarloRuns(MonteCarloSettings& settings) {
    if (!settings.On())
        return 1;
    bool failed = false;
    long runs = ReadRunsText(settings.runs, &failed);
    long limited = std::clamp(runs, 1L, long(kMonteCarloMaxRuns));
    // The text is rewritten only when the count had to change or did not read: "0" becomes "1",
    // while "2.7" runs twice and stays as typed.
    if (limited != runs || failed)
        std::snprintf(settings.runs, sizeof settings.runs, "%ld", limited);
    return static_cast<int>(limited);
}

int MonteCarloRunCount(const std::string& runs) {
    bool failed = false;
    const long n = ReadRunsText(runs.empty() ? "10" : runs.c_str(), &failed);
    return static_cast<int>(std::clamp(n, 1L, long(kMonteCarloMaxRuns)));
}

int CheckMonteCarloOptions(MonteCarloSettings& settings, int caseTotal, bool steppingOn, bool firstTemperature,
                           bool* active) {
    *active = caseTotal > 1 && !steppingOn && settings.On();
    // Clearing kMcOn makes later calls find Monte Carlo off, so the message comes once. A count of
    // 1 passes without a message.
    if (settings.On() && steppingOn && firstTemperature) {
        int code = 0;
        double runs = EvalNumberOrExpression(settings.runs, &code);
        if (!code && runs > 1) {
            ReportMessage("E", kMsgMonteCarloWithStepping);
            settings.flags &= ~kMcOn;
            *active = false;
            return kMsgReported;
        }
    }
    return 0;
}

// Fills the table with values from 7 to 13 in steps of 0.06, each repeated in proportion to the
// normal density around 10 with deviation 1. The value 10 gets 48 entries and 7 gets one, so a
// uniformly chosen slot yields a normally distributed value. Entries start at slot 1.
int BuildNormalTable(std::vector<double>& table) {
    table.assign(kNormalTableSlots, 0.0);
    long double x = 6.94L;
    int n = 0;
    for (int i = 1; i <= 101; ++i) {
        x += 0.06L;
        double exponent = std::clamp(-0.5 * double((x - 10) * (x - 10)), -350.0, 350.0);
        int count = static_cast<int>(120 * 0.3989422804014326 * std::exp(exponent) + 0.5);
        for (int k = 0; k < count; ++k) {
            if (n >= kNormalTableEntries)
                return kMsgPopulationExceeded;
            table[++n] = static_cast<double>(x);
        }
    }
    return 0;
}

int MonteCarloRandom::Next() {
    // 64-bit linear congruential step; the high bits are the well mixed ones.
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Keeps 15 bits, a number from 0 to 32767. The unsigned product wraps by definition, so a seed
    // always gives the same sequence.
    return static_cast<int>((state_ >> 33) & 0x7fff);
}

MonteCarloSampler::MonteCarloSampler(int analysisDistribution, double toleranceDeviations, std::uint64_t seed)
    : distribution_(analysisDistribution & kMonteCarloDistributionMask),
      deviations_(std::clamp(toleranceDeviations, 1.0, 10.0)), random_(seed) {}

int MonteCarloSampler::Prepare() { return BuildNormalTable(table_); }

// Lot and dev numbers are drawn in turn from the one generator, so changing this order changes the
// results of a given seed.
void MonteCarloSampler::DrawSharedNumbers() {
    for (int i = 0; i < kSharedRandomCount; ++i) {
        lot_[i] = random_.Unit();
        dev_[i] = random_.Unit();
    }
}

double MonteCarloSampler::Sample(double nominal, double tolerance, int distribution, int index, int set) {
    // An index outside the shared range draws a fresh number, which makes the deviation
    // independent of all others.
    double e = index < 0 || index >= kSharedRandomCount ? random_.Unit() : SharedNumber(set, index);
    if (distribution == kMcAnalysisDefault)
        distribution = distribution_;
    switch (distribution) {
    case kMcUniform:
        // With nominal 100, tolerance 10 and e = 0.75 this gives 105, and the worst case branch
        // gives 90.
        return nominal + tolerance * (2 * e - 1);
    case kMcWorstCase:
        return e > 0.5 ? nominal - tolerance : nominal + tolerance;
    default: {  // Gauss, also for an unset or unknown code
        if (table_.size() < kNormalTableSlots)
            Prepare();
        int p = std::max(static_cast<int>(e * kNormalTableEntries), 1);
        double m = table_[std::min(p + 1, kNormalTableEntries)];
        // The table is centred on 10, so m - 10 is the number of deviations. With tolerance 10
        // spread over 2 deviations, m = 11 adds 5 to the nominal value.
        return nominal + tolerance / deviations_ * (m - 10.0);
    }
    }
}

int MonteCarloSampler::SampleModelRecords(const std::vector<ModelParams*>& records) {
    int changed = 0;
    auto set = [&](ModelParams& r, int k, double v) {
        if (r.values[k].real != v) {
            r.values[k].real = v;
            ++changed;
        }
    };
    auto params = [](const ModelParams& r) {
        return std::min<int>(r.values.Size(), r.tolerances ? static_cast<int>(r.tolerances->size()) : 0);
    };
    // Two passes keep a model's own DEV out of its devices. Pass 1 sets a model's LOT value, say
    // 104 for 100, and each device copy varies around 104. Pass 2 then moves only the model's
    // record. A model must stand before its copies in the list, or they would start from its
    // previous value.
    for (int pass = 1; pass <= 2; ++pass) {
        for (ModelParams* r : records) {
            if (!r || !r->hasTolerances || !r->tolerances)
                continue;
            for (int k = 0; k < params(*r); ++k) {
                const ModelTolerance& t = (*r->tolerances)[k];
                // A negative dev means none, whereas a dev of 0 counts as present. For lot, 0
                // means none.
                bool hasDev = t.dev >= 0.0;
                // 0xFF marks a parameter without a shared set. It becomes -1, for which Sample
                // draws a fresh number.
                int lotIndex = t.lotSet == 0xFF ? -1 : t.lotSet;
                int devIndex = t.devSet == 0xFF ? -1 : t.devSet;
                if (t.lot == 0.0 && !hasDev)
                    continue;  // no tolerance on this parameter (text parameters never have one)
                if (pass == 1) {
                    if (r->parent && k < r->parent->values.Size()) {
                        // A device's copy starts from its model's value, which carries the
                        // one LOT deviation that every device of the model shares.
                        double base = r->parent->values[k].real;
                        set(*r, k, hasDev ? Sample(base, t.dev, t.devDistribution, devIndex, 1) : base);
                    } else if (t.lot != 0.0 && (*r->nominal).Size() > k) {
                        set(*r, k, Sample((*r->nominal)[k].real, t.lot, t.lotDistribution, lotIndex, 0));
                    }
                } else if (!r->parent && hasDev) {
                    set(*r, k, Sample(r->values[k].real, t.dev, t.devDistribution, devIndex, 1));
                }
            }
        }
    }
    // Counts writes that altered a value, so a parameter changed in both passes counts twice.
    return changed;
}

}  // namespace ob7
