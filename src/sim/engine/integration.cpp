#include "sim/engine/integration.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <utility>

#include <emmintrin.h>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

#include "foundation/avx2_clones.h"
#include "sim/engine/load_pass.h"
#include "sim/engine/run_accounting.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

int WorkingMethod = kTrapezoidal;
int IntegrationOrder = 1;
double StepHistory[kMaxGearOrder + 1] = {};
double IntegrationCoefficients[kMaxGearOrder + 1] = {};
double Ag0 = 0, Ag1 = 0;

std::vector<double> StateValues;
std::vector<double> StateDerivatives;
int SimpleChargeSlots = 0;
int BjtBlockCount = 0;
int MosfetBlockCount = 0;
int MosfetShiftedGroups = kMosfetChargeGroups;

namespace {

// A distinct value is held once where the states have at most this many of them (a long
// chain's devices stand at a few points), each state then keeping its value's number.
constexpr std::size_t kMostDistinctStates = 4096;
constexpr uint16_t kNoState = 0xffff;

std::size_t StateSlot(uint64_t bits, std::size_t mask) {
    bits *= 0x9e3779b97f4a7c15u;
    return static_cast<std::size_t>(bits >> 32 ^ bits) & mask;
}

#if defined(__linux__) && defined(MADV_DONTNEED)
[[gnu::always_inline]] inline std::uintptr_t PageBytes() {
    static const auto bytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return bytes;
}

// The whole pages of v, from first to last (the two equal when there are none).
struct WholePages {
    std::uintptr_t begin, first, last;
};
[[gnu::always_inline]] inline WholePages WholePagesOf(const std::vector<double>& v) {
    const std::uintptr_t page = PageBytes(), begin = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t first = (begin + page - 1) & ~(page - 1), last = (begin + v.size() * sizeof(double)) & ~(page - 1);
    return {begin, first, std::max(first, last)};
}

// Calls f(at, present) for each of those pages in order, present as the system says (true
// where it does not). Here a read of a page given back makes it present again: the
// callers read only the pages present.
template <class F>
[[gnu::always_inline]] inline void ForEachWholePage(const WholePages& p, F f) {
    const std::uintptr_t page = PageBytes();
    unsigned char present[256];
    for (std::uintptr_t at = p.first; at < p.last;) {
        const std::size_t count = std::min<std::size_t>(std::size(present), (p.last - at) / page);
        if (mincore(reinterpret_cast<void*>(at), count * page, present) != 0) std::fill_n(present, count, 1);
        for (std::size_t k = 0; k < count; ++k, at += page) f(at, (present[k] & 1) != 0);
    }
}
#endif

// Sets every state of v to +0, writing only those that are not: pages given back as zeros
// stay so. A page not present is not read either: it is given back once more, which
// leaves it zeros whatever it held.
[[gnu::always_inline]] inline void ClearStates(std::vector<double>& v) noexcept {
    double* const data = v.data();
    const auto clear = [data](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (std::bit_cast<uint64_t>(data[i]) != 0) data[i] = 0.0;
    };
#if defined(__linux__) && defined(MADV_DONTNEED)
    const WholePages p = WholePagesOf(v);
    if (p.first < p.last) {
        const auto index = [&p](std::uintptr_t at) { return (at - p.begin) / sizeof(double); };
        const std::uintptr_t page = PageBytes();
        clear(0, index(p.first));
        std::uintptr_t run = 0;  // start of the pages not present being gathered
        ForEachWholePage(p, [&](std::uintptr_t at, bool present) {
            if (present) {
                if (run) madvise(reinterpret_cast<void*>(run), at - run, MADV_DONTNEED), run = 0;
                clear(index(at), index(at + page));
            } else if (!run) {
                run = at;
            }
        });
        if (run) madvise(reinterpret_cast<void*>(run), p.last - run, MADV_DONTNEED);
        clear(index(p.last), v.size());
        return;
    }
#endif
    clear(0, v.size());
}

// v as n zeros whose whole pages are given back: written a few pages at a time, each
// page given back once written, so that they never stand present together.
[[gnu::always_inline]] inline void AssignGivenBackZeros(std::vector<double>& v, std::size_t n) {
    v.clear();
    v.reserve(n);
#if defined(__linux__) && defined(MADV_DONTNEED)
    constexpr std::size_t kStep = 16 * 4096 / sizeof(double);
    std::uintptr_t given = WholePagesOf(v).first;  // the first page not yet given back
    while (v.size() < n) {
        v.resize(std::min(n, v.size() + kStep));
        const std::uintptr_t written = WholePagesOf(v).last;
        if (written > given) madvise(reinterpret_cast<void*>(given), written - given, MADV_DONTNEED), given = written;
    }
#else
    v.assign(n, 0.0);
#endif
}

}  // namespace

void KeepStateValues(StateValuesImage& image) {
    const std::size_t n = StateValues.size();
    image.size = n;
    image.nonzero.assign((n + 63) / 64, 0);
    image.values.clear();
    image.index.clear();
    std::size_t kept = 0;
    for (std::size_t w = 0; w < image.nonzero.size(); ++w) {
        const double* const block = StateValues.data() + 64 * w;
        const std::size_t count = std::min<std::size_t>(64, n - 64 * w);
        uint64_t bits = 0;
        for (std::size_t j = 0; j < count; ++j) bits |= uint64_t(std::bit_cast<uint64_t>(block[j]) != 0) << j;
        image.nonzero[w] = bits;
        kept += static_cast<std::size_t>(std::popcount(bits));
    }
    // The distinct values, found through a table of their numbers.
    std::vector<uint16_t> table(2 * kMostDistinctStates, kNoState);
    const std::size_t mask = table.size() - 1;
    const auto find = [&](uint64_t v) {
        std::size_t slot = StateSlot(v, mask);
        while (table[slot] != kNoState && std::bit_cast<uint64_t>(image.values[table[slot]]) != v) slot = (slot + 1) & mask;
        return slot;
    };
    bool few = true;
    for (std::size_t w = 0; w < image.nonzero.size() && few; ++w)
        for (uint64_t bits = image.nonzero[w]; bits; bits &= bits - 1) {
            const double q = StateValues[64 * w + static_cast<std::size_t>(std::countr_zero(bits))];
            const std::size_t slot = find(std::bit_cast<uint64_t>(q));
            if (table[slot] != kNoState) continue;
            if (image.values.size() == kMostDistinctStates) {
                few = false;
                break;
            }
            table[slot] = static_cast<uint16_t>(image.values.size());
            image.values.push_back(q);
        }
    // Numbers of two bytes where they take less room than the values themselves.
    if (few && image.values.size() * 8 + kept * 2 < kept * 8) {
        image.values.shrink_to_fit();
        image.index.reserve(kept);
        for (std::size_t w = 0; w < image.nonzero.size(); ++w)
            for (uint64_t bits = image.nonzero[w]; bits; bits &= bits - 1)
                image.index.push_back(table[find(std::bit_cast<uint64_t>(StateValues[64 * w + static_cast<std::size_t>(std::countr_zero(bits))]))]);
        return;
    }
    std::vector<uint16_t>().swap(table);
    std::vector<double>().swap(image.values);
    image.values.reserve(kept);
    // By 64 states: a block of all zeros or none is skipped or taken whole.
    for (std::size_t w = 0; w < image.nonzero.size(); ++w) {
        const double* const block = StateValues.data() + 64 * w;
        const std::size_t count = std::min<std::size_t>(64, n - 64 * w);
        uint64_t bits = image.nonzero[w];
        if (std::popcount(bits) == static_cast<int>(count)) image.values.insert(image.values.end(), block, block + count);
        else
            for (; bits; bits &= bits - 1) image.values.push_back(block[std::countr_zero(bits)]);
    }
}

void RestoreStateValues(const StateValuesImage& image) {
    // Only the states that are not +0 are cleared: pages given back as zeros stay so.
    if (StateValues.size() != image.size) StateValues.assign(image.size, 0.0);
    else ClearStates(StateValues);
    std::size_t k = 0;
    const double* value = image.values.data();
    for (std::size_t w = 0; w < image.nonzero.size(); ++w)
        for (uint64_t bits = image.nonzero[w]; bits; bits &= bits - 1)
            StateValues[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))] =
                image.index.empty() ? *value++ : image.values[image.index[k++]];
}

namespace {

// Truncation factors (error constants) by order, index 0 for order 1.
constexpr double kGearTruncationFactor[kMaxGearOrder] = {
    0.5, 0.2222222222, 0.1363636364, 0.096, 0.07299270073, 0.0583090379};
constexpr double kTrapTruncationFactor[2] = {0.5, 0.08333333333};

// Gear of order k: solve A * ag = (0, -1/h, 0, ...), A[0][j] = 1, A[i][0] = 0 and
// A[i][j] = t_j^i with t_j the distance back to point j in units of h.
void ComputeGearCoefficients(int k) {
    const double h = StepHistory[0];
    double* ag = IntegrationCoefficients;
    std::fill(ag, ag + kMaxGearOrder + 1, 0.0);
    ag[1] = -1.0 / h;

    const int n = k + 1;
    double a[kMaxGearOrder + 1][kMaxGearOrder + 1];
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        if (j > 0) sum += StepHistory[j - 1];
        const double t = sum / h;
        a[0][j] = 1.0;
        double power = 1.0;
        for (int i = 1; i < n; ++i) {
            power *= t;
            a[i][j] = (j == 0) ? 0.0 : power;
        }
    }
    // LU without pivoting: the first row is all ones and the nodes are distinct, so
    // no pivot vanishes for positive steps.
    for (int p = 0; p < n; ++p) {
        for (int i = p + 1; i < n; ++i) {
            const double m = a[i][p] / a[p][p];
            a[i][p] = m;
            for (int j = p + 1; j < n; ++j) a[i][j] -= m * a[p][j];
        }
    }
    for (int i = 1; i < n; ++i)
        for (int j = 0; j < i; ++j) ag[i] -= a[i][j] * ag[j];
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i + 1; j < n; ++j) ag[i] -= a[i][j] * ag[j];
        ag[i] /= a[i][i];
    }
}

template <class F>
void ForEveryGroup(F&& apply) {
    const int groups = static_cast<int>(StateValues.size()) / kHistorySlots;
    for (int g = 0; g < groups; ++g) apply(g * kHistorySlots);
}

}  // namespace

void AllocateChargeStates() {
    const size_t slots = static_cast<size_t>(SimpleChargeSlots) +
                         static_cast<size_t>(kHistorySlots) *
                             (kBjtBlockGroups * BjtBlockCount + kMosfetBlockGroups * MosfetBlockCount);
    // A DC sweep's solves take no charges: its states stay zeros, and need not be present.
    for (std::vector<double>* v : {&StateValues, &StateDerivatives})
        if (AnalysisSubMode == kSubModeDcSweep) AssignGivenBackZeros(*v, slots);
        else v->assign(slots, 0.0);
}

void ReleaseZeroChargeStates() noexcept {
#if defined(__linux__) && defined(MADV_DONTNEED)
    const std::uintptr_t page = PageBytes();
    for (std::vector<double>* v : {&StateValues, &StateDerivatives}) {
        const WholePages p = WholePagesOf(*v);
        std::uintptr_t run = 0;  // start of the pages of zeros being gathered
        ForEachWholePage(p, [&](std::uintptr_t at, bool present) {
            const auto* word = reinterpret_cast<const uint64_t*>(at);
            // A page not present is passed over (it is zeros, or swapped out).
            const bool zeros =
                present && std::all_of(word, word + page / sizeof(uint64_t), [](uint64_t w) { return w == 0; });
            if (zeros && !run) run = at;
            if (!zeros && run) madvise(reinterpret_cast<void*>(run), at - run, MADV_DONTNEED), run = 0;
        });
        if (run) madvise(reinterpret_cast<void*>(run), p.last - run, MADV_DONTNEED);
    }
#endif
}

void ClearIntegrationCoefficients() {
    std::fill(std::begin(IntegrationCoefficients), std::end(IntegrationCoefficients), 0.0);
    Ag0 = Ag1 = 0;
}

void ComputeIntegrationCoefficients() {
    double* ag = IntegrationCoefficients;
    const double h = StepHistory[0];
    if (WorkingMethod == kTrapezoidal) {
        if (IntegrationOrder == 1) {
            ag[0] = 1.0 / h;
            ag[1] = -1.0 / h;
        } else if (IntegrationOrder == 2) {
            ag[0] = 2.0 / h;
            ag[1] = 1.0;
        } else {
            return;
        }
    } else if (WorkingMethod == kGear) {
        if (IntegrationOrder < 1 || IntegrationOrder > kMaxGearOrder) return;
        ComputeGearCoefficients(IntegrationOrder);
    } else {
        return;
    }
    Ag0 = ag[0];
    Ag1 = ag[1];
}

namespace {

// The present step's truncation rule, the same for every charge state: the order, the
// error constant, the tolerances and the divisors of the divided differences (they
// depend on the step history alone).
struct TruncationRule {
    bool usable = false;  // a method and order with an error constant and enough history
    int order = 0;
    double factor = 0, h = 0;
    double abstol = 0, reltol = 0, chgtol = 0, trtol = 0;
    double divisor[kHistorySlots][kHistorySlots] = {};  // [m][j] of the pass m, m = order .. 0
    // The screen's constants, with TRTOL and the error constant folded in: TRTOL times the
    // current tolerance's terms, TRTOL times the charge tolerance's factor (shrunk by
    // 1e-12), the error constant times the charges' weights in the last divided difference
    // (q[j] weighs (-1)^j weight[j]), and the widening: the error constant times 1e-12 of
    // the weights' sum (the sum times the largest charge bounds the same recursion on the
    // charges' magnitudes, the sum of weight[j] |q[j]|).
    double screen_abstol = 0, screen_reltol = 0, screen_charge = 0;
    double screen_weight[kHistorySlots] = {};
    double screen_widening = 0, screen_floor = 0;
};

template <int Order>
TruncationRule BuildTruncationRule(double factor) {
    TruncationRule rule;
    rule.factor = factor;
    rule.usable = true;
    rule.order = Order;
    rule.h = StepHistory[0];
    rule.abstol = Options.abstol, rule.reltol = Options.reltol, rule.chgtol = Options.chgtol;
    rule.trtol = Options.trtol;
    double step_sum[kHistorySlots];
    double reciprocal[kHistorySlots][kHistorySlots] = {};
    for (int j = 0; j <= Order; ++j) step_sum[j] = StepHistory[j];
    for (int m = Order; m >= 0; --m) {
        for (int j = 0; j <= m; ++j) rule.divisor[m][j] = step_sum[j], reciprocal[m][j] = 1 / step_sum[j];
        for (int j = 0; j < m; ++j) step_sum[j] = step_sum[j + 1] + StepHistory[j];
    }
    // Every path of the recursion from q[k] to d[0] takes k differences against the right
    // neighbour: the sign of q[k]'s weight is (-1)^k, its size that of the sum recursion.
    double weight_sum = 0;
    for (int k = 0; k <= Order + 1; ++k) {
        double a[kHistorySlots] = {};
        a[k] = 1;
        for (int m = Order; m >= 0; --m)
            for (int j = 0; j <= m; ++j) a[j] = (a[j] + a[j + 1]) * reciprocal[m][j];
        rule.screen_weight[k] = rule.factor * (k % 2 ? -a[0] : a[0]);
        weight_sum += a[0];
    }
    rule.screen_abstol = rule.trtol * rule.abstol;
    rule.screen_reltol = rule.trtol * rule.reltol;
    rule.screen_charge = rule.trtol * rule.reltol / rule.h * (1 - 1e-12);
    rule.screen_widening = rule.factor * 1e-12 * weight_sum;
    rule.screen_floor = rule.factor * 1e-300;
    return rule;
}

// What the rule is made of: a run at a steady step asks for the same rule point after point.
struct TruncationRuleInputs {
    int method = -1, order = 0;
    double steps[kHistorySlots - 1] = {};
    double abstol = 0, reltol = 0, chgtol = 0, trtol = 0;
};

const TruncationRule& PresentTruncationRule() {
    static TruncationRule rule;
    static TruncationRuleInputs made_of;
    TruncationRuleInputs inputs;
    inputs.method = WorkingMethod;
    inputs.order = IntegrationOrder;
    // The divided differences read order + 2 history values of the group.
    if (inputs.order >= 1 && inputs.order + 2 <= kHistorySlots)
        for (int j = 0; j <= inputs.order; ++j) inputs.steps[j] = StepHistory[j];
    inputs.abstol = Options.abstol, inputs.reltol = Options.reltol, inputs.chgtol = Options.chgtol;
    inputs.trtol = Options.trtol;
    // Compared as bits: a NaN tolerance still matches itself.
    if (std::memcmp(&inputs, &made_of, sizeof inputs) == 0) return rule;
    made_of = inputs;
    const int order = inputs.order;
    rule = TruncationRule();
    if (order < 1 || order + 2 > kHistorySlots) return rule;
    const bool trapezoidal = WorkingMethod == kTrapezoidal;
    if (!trapezoidal && WorkingMethod != kGear) return rule;
    const double* factors = trapezoidal ? kTrapTruncationFactor : kGearTruncationFactor;
    rule = order == 1 ? BuildTruncationRule<1>(factors[0]) : BuildTruncationRule<2>(factors[1]);
    return rule;
}

// min(bound, the state's own proposal squared) under a usable rule of this order (the
// history slots hold order + 2 values for orders 1 and 2 only).
template <int Order>
[[gnu::always_inline]] inline double TruncationStepOf(const TruncationRule& rule, const double* q, const double* i, double bound) {
    static_assert(Order >= 1 && Order + 2 <= kHistorySlots);
    const double current_tol = rule.abstol + rule.reltol * std::max(std::fabs(i[0]), std::fabs(i[1]));
    const double charge_tol = rule.reltol * std::max({std::fabs(q[0]), std::fabs(q[1]), rule.chgtol}) / rule.h;
    const double tol = std::max(current_tol, charge_tol);

    double d[Order + 2];
#pragma GCC unroll 4
    for (int j = 0; j <= Order + 1; ++j) d[j] = q[j];
#pragma GCC unroll 4
    for (int m = Order; m >= 0; --m)
#pragma GCC unroll 4
        for (int j = 0; j <= m; ++j) d[j] = (d[j] - d[j + 1]) / rule.divisor[m][j];

    double del = rule.trtol * tol / std::max(rule.abstol, rule.factor * std::fabs(d[0]));
    if (Order == 2) del = std::sqrt(del);
    return std::min(bound, del * del);
}

// The screen: true only when the state's own proposal is surely no smaller than bound,
// so that the kernel above would return bound. It estimates the proposal without a
// division: the last divided difference as its combination of the charges, widened by a
// bound of the combination of their magnitudes (rounding moves either calculation by a
// few 1e-16 of that, the widening is 1e-12 of it), the charge tolerance shrunk by 1e-12,
// the comparison made on products against the bound raised by 1e-9 (`threshold`). Those
// margins also cover the rounding of the constants folded together in the rule.
// Non-finite or vanishing values never pass.
template <int Order>
[[gnu::always_inline]] inline bool SurelyNotBelow(const TruncationRule& rule, const double* q, const double* i,
                                                  double threshold) {
    const double q0 = std::fabs(q[0]), q1 = std::fabs(q[1]);
    const double current_tol = rule.screen_abstol + rule.screen_reltol * std::max(std::fabs(i[0]), std::fabs(i[1]));
    const double charge_tol = rule.screen_charge * std::max({q0, q1, rule.chgtol});
    const double n = std::max(current_tol, charge_tol);  // TRTOL times the tolerance

    double difference = 0, largest = std::max(q0, q1);
#pragma GCC unroll 4
    for (int j = 0; j <= Order + 1; ++j) difference += rule.screen_weight[j] * q[j];
#pragma GCC unroll 4
    for (int j = 2; j <= Order + 1; ++j) largest = std::max(largest, std::fabs(q[j]));
    // The error constant times the last divided difference, widened.
    const double d0 = std::fabs(difference) + rule.screen_widening * largest + rule.screen_floor;
    const double den = std::max(rule.abstol, d0);
    // The proposal is (n / den) squared at order 1 and n / den at order 2.
    const double lhs = Order == 1 ? n * n : n;
    const double rhs = Order == 1 ? threshold * den * den : threshold * den;
    return lhs >= 1e-280 && lhs > rhs;
}

template <class F>
double ForOrder(int order, F&& apply) {
    return order == 1 ? apply(std::integral_constant<int, 1>()) : apply(std::integral_constant<int, 2>());
}

}  // namespace

double ChargeTruncationStep(int s, double bound) {
    const TruncationRule& rule = PresentTruncationRule();
    if (!rule.usable) return bound;
    return ForOrder(rule.order, [&](auto order) {
        return TruncationStepOf<order()>(rule, StateValues.data() + s, StateDerivatives.data() + s, bound);
    });
}

namespace {

// The bound of a pass, raised by the screen's margin (`threshold`), the state that
// lowered it last and the state taken first (their places in the list of charge states).
struct PassBound {
    double bound, threshold;
    int limiting = -1, first = -1;
};

template <int Order>
[[gnu::always_inline]] inline void TightenBound(const TruncationRule& rule, const double* q, const double* i,
                                                PassBound& pass, int k) {
    if (k == pass.first || SurelyNotBelow<Order>(rule, q, i, pass.threshold)) return;
    const double bound = TruncationStepOf<Order>(rule, q, i, pass.bound);
    if (bound < pass.bound) pass.limiting = k;
    pass.bound = bound;
    pass.threshold = bound * (1 + 1e-9);
}

// The bound is the least of the states' own proposals, whatever order they come in: the
// state that set it at the last point goes first, and the bound it gives screens out
// nearly all the others at once.
int LimitingState = -1;

// Starts a pass with the state that set the last pass's bound, taken alone.
PassBound StartPass(const std::vector<int>& states, double start) {
    PassBound pass{start, start * (1 + 1e-9)};
    const int k = LimitingState;
    if (k >= 0 && k < static_cast<int>(states.size())) {
        const double bound = ChargeTruncationStep(states[k], start);
        if (bound < start) pass.limiting = k;
        pass.bound = bound;
        pass.threshold = bound * (1 + 1e-9);
        pass.first = k;  // its own proposal is in the bound: the pass steps over it
    }
    return pass;
}

// Where the charge states lie, in the order the bound visits them: the simple ones, then
// the first three groups of every bipolar and every MOSFET block.
const std::vector<int>& ChargeStateIndices() {
    static std::vector<int> indices;
    static int simple = -1, bjts = -1, mosfets = -1;
    if (simple == SimpleChargeSlots && bjts == BjtBlockCount && mosfets == MosfetBlockCount) return indices;
    simple = SimpleChargeSlots, bjts = BjtBlockCount, mosfets = MosfetBlockCount;
    indices.clear();
    for (int s = 0; s < SimpleChargeSlots; s += kHistorySlots) indices.push_back(s);
    int block = SimpleChargeSlots;
    for (int b = 0; b < BjtBlockCount; ++b, block += kBjtBlockGroups * kHistorySlots)
        for (int s = block; s < block + 3 * kHistorySlots; s += kHistorySlots) indices.push_back(s);
    for (int m = 0; m < MosfetBlockCount; ++m, block += kMosfetBlockGroups * kHistorySlots)
        for (int s = block; s < block + 3 * kHistorySlots; s += kHistorySlots) indices.push_back(s);
    return indices;
}

// SurelyNotBelow for two states at once, a state a lane, with the same operations in the
// same order (std::max(a, b) is _mm_max_pd(b, a), NaNs included). Bit 0 is set when the
// first passes, bit 1 when the second does.
template <int Order>
[[gnu::always_inline]] inline int SurelyNotBelowPair(const TruncationRule& rule, const double* qa, const double* qb,
                                                     const double* ia, const double* ib, double threshold) {
    const __m128d sign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    auto load = [](const double* a, const double* b) { return _mm_loadh_pd(_mm_load_sd(a), b); };
    const __m128d q0 = _mm_and_pd(load(qa, qb), sign), q1 = _mm_and_pd(load(qa + 1, qb + 1), sign);
    const __m128d i0 = _mm_and_pd(load(ia, ib), sign), i1 = _mm_and_pd(load(ia + 1, ib + 1), sign);
    const __m128d current_tol =
        _mm_add_pd(_mm_set1_pd(rule.screen_abstol), _mm_mul_pd(_mm_set1_pd(rule.screen_reltol), _mm_max_pd(i1, i0)));
    __m128d largest = _mm_max_pd(q1, q0);
    const __m128d charge_tol =
        _mm_mul_pd(_mm_set1_pd(rule.screen_charge), _mm_max_pd(_mm_set1_pd(rule.chgtol), largest));
    const __m128d n = _mm_max_pd(charge_tol, current_tol);

    __m128d difference = _mm_setzero_pd();
#pragma GCC unroll 4
    for (int j = 0; j <= Order + 1; ++j)
        difference = _mm_add_pd(difference, _mm_mul_pd(_mm_set1_pd(rule.screen_weight[j]), load(qa + j, qb + j)));
#pragma GCC unroll 4
    for (int j = 2; j <= Order + 1; ++j) largest = _mm_max_pd(_mm_and_pd(load(qa + j, qb + j), sign), largest);
    const __m128d d0 = _mm_add_pd(
        _mm_add_pd(_mm_and_pd(difference, sign), _mm_mul_pd(_mm_set1_pd(rule.screen_widening), largest)),
        _mm_set1_pd(rule.screen_floor));
    const __m128d den = _mm_max_pd(d0, _mm_set1_pd(rule.abstol));
    const __m128d t = _mm_set1_pd(threshold);
    const __m128d lhs = Order == 1 ? _mm_mul_pd(n, n) : n;
    const __m128d rhs = Order == 1 ? _mm_mul_pd(_mm_mul_pd(t, den), den) : _mm_mul_pd(t, den);
    return _mm_movemask_pd(_mm_and_pd(_mm_cmpge_pd(lhs, _mm_set1_pd(1e-280)), _mm_cmpgt_pd(lhs, rhs)));
}

// The bound over every charge state, the kernels inlined into one loop: the rule's values
// stay in registers from state to state. The states are screened two at a time: a state
// that passes against a bound passes against any lower one, so a pair's second state that
// passed needs no second look after its first lowered the bound; every other state goes
// through TightenBound in turn, as if screened alone.
template <int Order>
[[gnu::always_inline]] inline double BoundOverStates(const TruncationRule& rule, const std::vector<int>& states,
                                                     double start) {
    const double* q = StateValues.data();
    const double* i = StateDerivatives.data();
    const int count = static_cast<int>(states.size());
    PassBound pass = StartPass(states, start);
    int k = 0;
    for (; k + 2 <= count; k += 2) {
        const int a = states[k], b = states[k + 1];
        const int passed = SurelyNotBelowPair<Order>(rule, q + a, q + b, i + a, i + b, pass.threshold);
        if (passed == 3) continue;
        if (!(passed & 1)) TightenBound<Order>(rule, q + a, i + a, pass, k);
        if (!(passed & 2)) TightenBound<Order>(rule, q + b, i + b, pass, k + 1);
    }
    if (k < count) TightenBound<Order>(rule, q + states[k], i + states[k], pass, k);
    LimitingState = pass.limiting;
    return pass.bound;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define OB7_AVX2_PATHS 1

bool RunsAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// The screen's constants broadcast into vectors, once a pass.
struct QuadScreen {
    __m256d sign, screen_abstol, screen_reltol, screen_charge, chgtol, weight[kHistorySlots];
    __m256d widening, floor, abstol, least;
};

template <int Order>
[[gnu::target("avx2"), gnu::always_inline]] inline QuadScreen MakeQuadScreen(const TruncationRule& rule) {
    QuadScreen c;
    c.sign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    c.screen_abstol = _mm256_set1_pd(rule.screen_abstol);
    c.screen_reltol = _mm256_set1_pd(rule.screen_reltol);
    c.screen_charge = _mm256_set1_pd(rule.screen_charge);
    c.chgtol = _mm256_set1_pd(rule.chgtol);
    for (int j = 0; j < kHistorySlots; ++j) c.weight[j] = _mm256_set1_pd(rule.screen_weight[j]);
    c.widening = _mm256_set1_pd(rule.screen_widening);
    c.floor = _mm256_set1_pd(rule.screen_floor);
    c.abstol = _mm256_set1_pd(rule.abstol);
    c.least = _mm256_set1_pd(1e-280);
    return c;
}

// SurelyNotBelow for four states at once, a state a lane, with the same operations in the
// same order as the pairs'. Each state's group is one load: the four are transposed into
// the vectors of q[0], q[1], ... Bit k is set when the k-th state passes.
template <int Order>
[[gnu::target("avx2"), gnu::always_inline]] inline int SurelyNotBelowQuad(const QuadScreen& c, const double* q,
                                                                         const double* i, const int* s, __m256d t) {
    const __m256d a = _mm256_loadu_pd(q + s[0]), b = _mm256_loadu_pd(q + s[1]);
    const __m256d cc = _mm256_loadu_pd(q + s[2]), d = _mm256_loadu_pd(q + s[3]);
    const __m256d ab_even = _mm256_unpacklo_pd(a, b), ab_odd = _mm256_unpackhi_pd(a, b);
    const __m256d cd_even = _mm256_unpacklo_pd(cc, d), cd_odd = _mm256_unpackhi_pd(cc, d);
    const __m256d qj[4] = {_mm256_permute2f128_pd(ab_even, cd_even, 0x20), _mm256_permute2f128_pd(ab_odd, cd_odd, 0x20),
                           _mm256_permute2f128_pd(ab_even, cd_even, 0x31), _mm256_permute2f128_pd(ab_odd, cd_odd, 0x31)};
    const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(i + s[0])), _mm_loadu_pd(i + s[2]), 1);
    const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(i + s[1])), _mm_loadu_pd(i + s[3]), 1);
    const __m256d i0 = _mm256_and_pd(_mm256_unpacklo_pd(ac, bd), c.sign);
    const __m256d i1 = _mm256_and_pd(_mm256_unpackhi_pd(ac, bd), c.sign);
    const __m256d q0 = _mm256_and_pd(qj[0], c.sign), q1 = _mm256_and_pd(qj[1], c.sign);
    const __m256d current_tol = _mm256_add_pd(c.screen_abstol, _mm256_mul_pd(c.screen_reltol, _mm256_max_pd(i1, i0)));
    __m256d largest = _mm256_max_pd(q1, q0);
    const __m256d charge_tol = _mm256_mul_pd(c.screen_charge, _mm256_max_pd(c.chgtol, largest));
    const __m256d n = _mm256_max_pd(charge_tol, current_tol);

    __m256d difference = _mm256_setzero_pd();
#pragma GCC unroll 4
    for (int j = 0; j <= Order + 1; ++j) difference = _mm256_add_pd(difference, _mm256_mul_pd(c.weight[j], qj[j]));
#pragma GCC unroll 4
    for (int j = 2; j <= Order + 1; ++j) largest = _mm256_max_pd(_mm256_and_pd(qj[j], c.sign), largest);
    const __m256d d0 =
        _mm256_add_pd(_mm256_add_pd(_mm256_and_pd(difference, c.sign), _mm256_mul_pd(c.widening, largest)), c.floor);
    const __m256d den = _mm256_max_pd(d0, c.abstol);
    const __m256d lhs = Order == 1 ? _mm256_mul_pd(n, n) : n;
    const __m256d rhs = Order == 1 ? _mm256_mul_pd(_mm256_mul_pd(t, den), den) : _mm256_mul_pd(t, den);
    return _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(lhs, c.least, _CMP_GE_OQ), _mm256_cmp_pd(lhs, rhs, _CMP_GT_OQ)));
}

// The states of a quad that did not pass, one by one: rare once the bound is set, and out
// of the loop, whose constants then stay in registers.
template <int Order>
[[gnu::noinline]] void TightenLanes(const TruncationRule& rule, const double* q, const double* i,
                                    const std::vector<int>& states, int k, int passed, PassBound& pass) {
    for (int lane = 0; lane < 4; ++lane)
        if (!(passed >> lane & 1)) TightenBound<Order>(rule, q + states[k + lane], i + states[k + lane], pass, k + lane);
}

// BoundOverStates with the states screened four at a time.
template <int Order>
[[gnu::target("avx2")]] double BoundOverStatesQuad(const TruncationRule& rule, const std::vector<int>& states,
                                                   double start) {
    const double* q = StateValues.data();
    const double* i = StateDerivatives.data();
    const int count = static_cast<int>(states.size());
    PassBound pass = StartPass(states, start);
    int k = 0;
    if (count >= 4) {
        const QuadScreen constants = MakeQuadScreen<Order>(rule);
        __m256d threshold = _mm256_set1_pd(pass.threshold);
        for (; k + 4 <= count; k += 4) {
            const int passed = SurelyNotBelowQuad<Order>(constants, q, i, states.data() + k, threshold);
            if (passed == 15) continue;
            TightenLanes<Order>(rule, q, i, states, k, passed, pass);
            threshold = _mm256_set1_pd(pass.threshold);
        }
    }
    for (; k < count; ++k) TightenBound<Order>(rule, q + states[k], i + states[k], pass, k);
    LimitingState = pass.limiting;
    return pass.bound;
}
#endif

// The bound and the shift run over every charge state at every point: AVX2 builds
// beside the plain ones.
OB7_AVX2_CLONES double PairedTruncationBound(const TruncationRule& rule, const std::vector<int>& states, double start) {
    return rule.order == 1 ? BoundOverStates<1>(rule, states, start) : BoundOverStates<2>(rule, states, start);
}

// The least of the states' proposals, or a value whose root is above `cap` when none is
// below cap squared: the caller's step is never above cap, and states that cannot bring
// it below are screened out from the start.
double TruncationBound(double cap) {
    // Without charge states (resistive and line circuits) nothing bounds the step.
    const std::vector<int>& states = ChargeStateIndices();
    if (states.empty()) return 1e20;
    const TruncationRule& rule = PresentTruncationRule();
    if (!rule.usable) return 1e20;
    // Raised past the rounding of the square and of its root; where the square leaves the
    // normal range (or cap is no number), the plain start.
    const double capped = cap * cap * (1 + 1e-9);
    const double start = capped >= 1e-280 && capped < 1e20 ? capped : 1e20;
#ifdef OB7_AVX2_PATHS
    if (RunsAvx2())
        return rule.order == 1 ? BoundOverStatesQuad<1>(rule, states, start) : BoundOverStatesQuad<2>(rule, states, start);
#endif
    return PairedTruncationBound(rule, states, start);
}

double TruncationStepUnder(double cap) {
    AccountedScope timed(&RunAccountingRecord::truncation_seconds);
    return std::min(std::sqrt(TruncationBound(cap)), MaxTimeStep);
}
}  // namespace

double TruncationStep() { return TruncationStepUnder(MaxTimeStep); }

double TruncationStepLimited() {
    const double doubled = 2.0 * StepHistory[0];
    return std::min(TruncationStepUnder(std::min(MaxTimeStep, doubled)), doubled);
}

namespace {

struct GroupRange {
    size_t first, last;
};

// The groups the history shift moves, as runs of neighbours: every group but those of the
// MOSFET blocks past the shifted ones, which hold zeros.
const std::vector<GroupRange>& ShiftedGroupRanges(size_t groups) {
    static std::vector<GroupRange> ranges;
    static size_t made_for_groups = 0;
    static int made_for[4] = {-1, -1, -1, -1};
    const int layout[4] = {SimpleChargeSlots, BjtBlockCount, MosfetBlockCount, MosfetShiftedGroups};
    if (groups == made_for_groups && layout[0] == made_for[0] && layout[1] == made_for[1] &&
        layout[2] == made_for[2] && layout[3] == made_for[3])
        return ranges;
    made_for_groups = groups;
    std::copy(layout, layout + 4, made_for);
    ranges.clear();
    const auto add = [](size_t first, size_t last) {
        if (first >= last) return;
        if (!ranges.empty() && ranges.back().last == first) ranges.back().last = last;
        else ranges.push_back({first, last});
    };
    const size_t mosfets_first =
        static_cast<size_t>(SimpleChargeSlots) / kHistorySlots + size_t{kBjtBlockGroups} * BjtBlockCount;
    const size_t mosfets_end = mosfets_first + size_t{kMosfetBlockGroups} * MosfetBlockCount;
    const size_t shifted = MosfetShiftedGroups == kMosfetGateChargeGroups ? kMosfetGateChargeGroups : kMosfetChargeGroups;
    if (mosfets_end <= groups) {
        add(0, mosfets_first);
        for (size_t g = mosfets_first; g < mosfets_end; g += kMosfetBlockGroups) add(g, g + shifted);
        add(mosfets_end, groups);
    } else {
        add(0, groups);
    }
    return ranges;
}

// Read a group whole before writing it: the copies then need no reloads.
[[gnu::always_inline]] inline void ShiftGroup(double* x) {
    const double q0 = x[0], q1 = x[1], q2 = x[2];
    x[1] = q0;
    x[2] = q1;
    x[3] = q2;
}

// The charges and their currents have the same groups: one loop moves both. AVX2 builds
// beside the plain ones.
OB7_AVX2_CLONES void ShiftGroupRanges(const std::vector<GroupRange>& ranges) {
    double* q = StateValues.data();
    double* i = StateDerivatives.data();
    for (const GroupRange& r : ranges)
        for (size_t g = r.first; g < r.last; ++g) {
            ShiftGroup(q + g * kHistorySlots);
            ShiftGroup(i + g * kHistorySlots);
        }
}

#ifdef OB7_AVX2_PATHS
// A group is one vector: (x0, x1, x2, x3) becomes (x0, x0, x1, x2) in one permutation.
[[gnu::target("avx2"), gnu::always_inline]] inline void ShiftGroupAvx2(double* x) {
    _mm256_storeu_pd(x, _mm256_permute4x64_pd(_mm256_loadu_pd(x), 0x90));
}

// Four groups a turn (a range is most often a whole device kind's groups): the loop's
// own steps would otherwise be as many as the moves.
[[gnu::target("avx2")]] void ShiftGroupRangesAvx2(const std::vector<GroupRange>& ranges) {
    double* const q = StateValues.data();
    double* const i = StateDerivatives.data();
    for (const GroupRange& r : ranges) {
        double* x = q + r.first * kHistorySlots;
        double* y = i + r.first * kHistorySlots;
        double* const end = q + r.last * kHistorySlots;
        for (; end - x >= 4 * kHistorySlots; x += 4 * kHistorySlots, y += 4 * kHistorySlots) {
            ShiftGroupAvx2(x), ShiftGroupAvx2(x + kHistorySlots);
            ShiftGroupAvx2(x + 2 * kHistorySlots), ShiftGroupAvx2(x + 3 * kHistorySlots);
            ShiftGroupAvx2(y), ShiftGroupAvx2(y + kHistorySlots);
            ShiftGroupAvx2(y + 2 * kHistorySlots), ShiftGroupAvx2(y + 3 * kHistorySlots);
        }
        for (; x < end; x += kHistorySlots, y += kHistorySlots) ShiftGroupAvx2(x), ShiftGroupAvx2(y);
    }
}
#endif

}  // namespace

void ShiftChargeHistory() {
    const size_t values = StateValues.size(), derivatives = StateDerivatives.size();
    if (values == 0 && derivatives == 0) return;
    const size_t groups = std::min(values, derivatives) / kHistorySlots;
    const std::vector<GroupRange>& ranges = ShiftedGroupRanges(groups);
#ifdef OB7_AVX2_PATHS
    if (RunsAvx2()) ShiftGroupRangesAvx2(ranges);
    else
#endif
        ShiftGroupRanges(ranges);
    if (values == derivatives) return;
    for (std::vector<double>* v : {&StateValues, &StateDerivatives})
        for (size_t g = groups; g < v->size() / kHistorySlots; ++g) ShiftGroup(v->data() + g * kHistorySlots);
}

void RepeatLastAccepted() {
    for (std::vector<double>* v : {&StateValues, &StateDerivatives}) {
        double* x = v->data();
        ForEveryGroup([x](int s) { x[s + 2] = x[s + 3] = x[s + 1]; });
    }
}

int ClearChargeStates() {
    for (std::vector<double>* v : {&StateValues, &StateDerivatives}) ClearStates(*v);
    return 0;
}

void SaveAcceptedPoint() {
    std::swap(LastAcceptedSolution, EarlierAcceptedSolution);
    CopyLiveEquations(Solution, LastAcceptedSolution);
    CopyLiveEquations(Solution, PreviousIterate);
    if (Digital.save_accepted_states) Digital.save_accepted_states();
}

}  // namespace ob7
