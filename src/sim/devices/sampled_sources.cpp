#include "sim/devices/sampled_sources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

#include "sim/engine/solver_state.h"

namespace ob7 {

int SampledSourceCount = 1024;

double SampleInterval() { return 2 * Run.tmax / SampledSourceCount; }

int HistorySlot(double steps) {
    // A time on a sample's own time may come out a rounding error above it.
    return static_cast<int>(std::ceil(steps - 1e-9));
}

namespace {

// A complex FFT of n = 2^k points on split arrays, its twiddles (stage by stage, in
// order) and bit reversal kept per size: the fold's transforms are short and many.
struct FftPlan {
    int n = 0;
    std::vector<double> cos, sin;            // stage of half-length m at [m - 1, 2 m - 1): angle pi k / m
    std::vector<double> real_cos, real_sin;  // angle pi k / n, k <= n: a real transform of 2 n points
    std::vector<int> reversed;
};

std::array<FftPlan, 24> Plans;

const FftPlan& PlanOf(int n) {
    int log2n = 0;
    while ((1 << log2n) < n) ++log2n;
    FftPlan& plan = Plans[static_cast<size_t>(log2n)];
    if (plan.n != n) {
        plan.n = n;
        plan.cos.assign(static_cast<size_t>(std::max(n - 1, 1)), 1.0);
        plan.sin.assign(static_cast<size_t>(std::max(n - 1, 1)), 0.0);
        for (int m = 1; m < n; m <<= 1)
            for (int k = 0; k < m; ++k) {
                const double angle = std::numbers::pi * k / m;
                plan.cos[static_cast<size_t>(m - 1 + k)] = std::cos(angle);
                plan.sin[static_cast<size_t>(m - 1 + k)] = std::sin(angle);
            }
        plan.real_cos.resize(static_cast<size_t>(n + 1));
        plan.real_sin.resize(static_cast<size_t>(n + 1));
        for (int k = 0; k <= n; ++k) {
            const double angle = std::numbers::pi * k / n;
            plan.real_cos[static_cast<size_t>(k)] = std::cos(angle);
            plan.real_sin[static_cast<size_t>(k)] = std::sin(angle);
        }
        plan.reversed.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            int r = 0;
            for (int bit = 1, rbit = n >> 1; bit < n; bit <<= 1, rbit >>= 1)
                if (i & bit) r |= rbit;
            plan.reversed[static_cast<size_t>(i)] = r;
        }
    }
    return plan;
}

// Unscaled.
void Transform(const FftPlan& plan, double* __restrict re, double* __restrict im, bool inverse) {
    const int n = plan.n;
    for (int i = 0; i < n; ++i) {
        const int r = plan.reversed[static_cast<size_t>(i)];
        if (i < r) std::swap(re[i], re[r]), std::swap(im[i], im[r]);
    }
    for (int i = 0; i + 1 < n; i += 2) {
        const double tr = re[i + 1], ti = im[i + 1];
        re[i + 1] = re[i] - tr, im[i + 1] = im[i] - ti;
        re[i] += tr, im[i] += ti;
    }
    const double sign = inverse ? 1 : -1;
    for (int half = 2; half < n; half <<= 1) {
        const double* __restrict wr = plan.cos.data() + (half - 1);
        const double* __restrict ws = plan.sin.data() + (half - 1);
        for (int i = 0; i < n; i += 2 * half) {
            double* __restrict pr = re + i;
            double* __restrict pi = im + i;
            double* __restrict qr = re + i + half;
            double* __restrict qi = im + i + half;
            for (int k = 0; k < half; ++k) {
                const double wi = sign * ws[k];
                const double tr = qr[k] * wr[k] - qi[k] * wi, ti = qr[k] * wi + qi[k] * wr[k];
                qr[k] = pr[k] - tr, qi[k] = pi[k] - ti;
                pr[k] += tr, pi[k] += ti;
            }
        }
    }
}

// The spectrum, bins 0 to b, of 2 b real samples through one complex transform of b
// points: y_re and y_im hold the samples packed (even ones real, odd ones imaginary) and
// are used up.
void RealForwardPacked(const FftPlan& plan, double* y_re, double* y_im, double* out_re, double* out_im) {
    const int b = plan.n;
    Transform(plan, y_re, y_im, false);
    for (int k = 0; k <= b; ++k) {
        const int a = k == b ? 0 : k, c = k == 0 ? 0 : b - k;
        const double ykr = y_re[a], yki = y_im[a], ycr = y_re[c], yci = -y_im[c];
        const double er = 0.5 * (ykr + ycr), ei = 0.5 * (yki + yci);
        const double orr = 0.5 * (yki - yci), oi = -0.5 * (ykr - ycr);  // the odd samples' spectrum
        const double wc = plan.real_cos[static_cast<size_t>(k)], ws = plan.real_sin[static_cast<size_t>(k)];
        out_re[k] = er + wc * orr + ws * oi;
        out_im[k] = ei + wc * oi - ws * orr;
    }
}

void RealForward(const FftPlan& plan, const double* x, double* y_re, double* y_im, double* out_re, double* out_im) {
    for (int t = 0; t < plan.n; ++t) y_re[t] = x[2 * t], y_im[t] = x[2 * t + 1];
    RealForwardPacked(plan, y_re, y_im, out_re, out_im);
}

// The b complex points whose unscaled inverse transform packs the 2 b real samples of the
// spectrum with bins 0 to b (even samples real, odd ones imaginary). Points k and b - k
// are made together from bins k and b - k, so y may be the bins' own arrays.
void PackInverse(const FftPlan& plan, const double* in_re, const double* in_im, double* y_re, double* y_im) {
    const int b = plan.n;
    const auto point = [&](int k, double xr, double xi, double cr, double ci) {
        const double dr = xr - cr, di = xi - ci;
        const double wc = plan.real_cos[static_cast<size_t>(k)], ws = plan.real_sin[static_cast<size_t>(k)];
        const double orr = dr * wc - di * ws, oi = dr * ws + di * wc;
        y_re[k] = xr + cr - oi;
        y_im[k] = xi + ci + orr;
    };
    for (int k = 0; k <= b / 2; ++k) {
        const int c = b - k;
        const double kr = in_re[k], ki = in_im[k], cr = in_re[c], ci = in_im[c];
        point(k, kr, ki, cr, -ci);
        if (k > 0 && c != k) point(c, cr, ci, kr, -ki);
    }
}

// The 2 b real samples (unscaled inverse) of the spectrum whose bins 0 to b are given.
void RealInverse(const FftPlan& plan, const double* in_re, const double* in_im, double* y_re, double* y_im,
                 double* x) {
    const int b = plan.n;
    PackInverse(plan, in_re, in_im, y_re, y_im);
    Transform(plan, y_re, y_im, true);
    for (int t = 0; t < b; ++t) x[2 * t] = y_re[t], x[2 * t + 1] = y_im[t];
}

constexpr int kShortBlock = 16, kLongBlock = 128;

// Work arrays of the longest transform: samples, the packed complex transform, a spectrum.
double WorkX[2 * kLongBlock], WorkRe[kLongBlock], WorkIm[kLongBlock], SpecRe[kLongBlock + 1], SpecIm[kLongBlock + 1];

void ClearFoldState(ConvolutionFold& f) {
    for (int l = 0; l < f.levels; ++l) f.level[l].folded = 0;
    for (ConvolutionFold::Response& r : f.responses) std::fill(r.far.begin(), r.far.end(), 0.0);
    f.limit = 0;
    f.cleared = 0;
}

// The levels for responses of this length; the fold then starts empty.
void PrepareFold(ConvolutionFold& f, int length) {
    f.length = length;
    f.near = 2 * kShortBlock;
    const auto blocks = [&](int b) { return (length + b - 1) / b; };
    f.levels = length <= 2 * kLongBlock ? 1 : 2;
    f.level[0] = {kShortBlock, 2, f.levels == 1 ? blocks(kShortBlock) : 2 * kLongBlock / kShortBlock};
    if (f.levels == 2) f.level[1] = {kLongBlock, 2, blocks(kLongBlock)};
    for (int l = 0; l < f.levels; ++l) {
        ConvolutionFold::Level& level = f.level[l];
        while ((1 << level.shift) < level.b) ++level.shift;
        const size_t size = static_cast<size_t>((level.end - level.first) * (level.b + 1));
        level.input_re.assign(size, 0.0);
        level.input_im.assign(size, 0.0);
    }
    // Outputs are written up to 2 b beyond the one read: a ring of 4 b leaves a step back
    // of more than b behind the last output read before a refold is needed.
    int size = 1;
    while (size < 4 * f.level[f.levels - 1].b) size <<= 1;
    f.mask = size - 1;
    ClearFoldState(f);
}

// A response's transformed parts per level and its far ring.
void AddFoldResponse(ConvolutionFold& f, const std::vector<double>& h) {
    ConvolutionFold::Response& r = f.responses.emplace_back();
    for (int l = 0; l < f.levels; ++l) {
        const ConvolutionFold::Level& level = f.level[l];
        const int b = level.b, bins = b + 1, parts = level.end - level.first;
        const FftPlan& plan = PlanOf(b);
        r.part_re[l].assign(static_cast<size_t>(parts * bins), 0.0);
        r.part_im[l].assign(static_cast<size_t>(parts * bins), 0.0);
        for (int p = level.first; p < level.end; ++p) {
            for (int i = 0; i < 2 * b; ++i) {
                const int lag = p * b + i;
                WorkX[i] = i < b && lag < f.length ? h[static_cast<size_t>(lag)] / (2 * b) : 0.0;
            }
            const size_t at = static_cast<size_t>((p - level.first) * bins);
            RealForward(plan, WorkX, WorkRe, WorkIm, r.part_re[l].data() + at, r.part_im[l].data() + at);
        }
    }
    r.far.assign(static_cast<size_t>(f.mask + 1), 0.0);
}

// Folds input block `folded` of level l: it is transformed into the ring, and the output
// block two ahead, then complete, is summed from the blocks that reach it and transformed
// back into each response's far.
void FoldBlock(ConvolutionFold& f, int l, const std::vector<double>& history) {
    ConvolutionFold::Level& level = f.level[l];
    const int b = level.b, bins = b + 1, k = level.folded++;
    const int pending = level.end - level.first;
    const FftPlan& plan = PlanOf(b);
    // The block's b inputs, then b zeros, packed in pairs.
    const double* x = history.data() + k * b;
    for (int t = 0; t < b / 2; ++t) WorkRe[t] = x[2 * t] - f.op_input_dt, WorkIm[t] = x[2 * t + 1] - f.op_input_dt;
    for (int t = b / 2; t < b; ++t) WorkRe[t] = WorkIm[t] = 0;
    const size_t slot = static_cast<size_t>((k % pending) * bins);
    RealForwardPacked(plan, WorkRe, WorkIm, level.input_re.data() + slot, level.input_im.data() + slot);
    const int q = k + level.first;
    if (q * b >= f.length) return;
    // Outputs entering the ring start from zero.
    const int start = q * b, end = start + 2 * b;
    for (ConvolutionFold::Response& r : f.responses)
        for (int n = f.cleared; n < end; ++n) r.far[static_cast<size_t>(n & f.mask)] = 0;
    f.cleared = std::max(f.cleared, end);
    // Outputs already gone (a level catching up behind another after a refold) are skipped:
    // their slots hold later outputs.
    const int oldest = f.cleared - f.mask - 1;
    for (ConvolutionFold::Response& r : f.responses) {
        // The input blocks in the order they came, the earliest with the farthest part.
        std::fill(SpecRe, SpecRe + bins, 0.0);
        std::fill(SpecIm, SpecIm + bins, 0.0);
        for (int p = std::min(level.end - 1, q); p >= level.first; --p) {
            const size_t at = static_cast<size_t>(((q - p) % pending) * bins);
            const double* __restrict xr = level.input_re.data() + at;
            const double* __restrict xi = level.input_im.data() + at;
            const double* __restrict hr = r.part_re[l].data() + (p - level.first) * bins;
            const double* __restrict hi = r.part_im[l].data() + (p - level.first) * bins;
            for (int i = 0; i < bins; ++i) {
                SpecRe[i] += xr[i] * hr[i] - xi[i] * hi[i];
                SpecIm[i] += xr[i] * hi[i] + xi[i] * hr[i];
            }
        }
        RealInverse(plan, SpecRe, SpecIm, WorkRe, WorkIm, WorkX);
        // Blocks start on multiples of b and the ring holds a multiple of b: each half of
        // the 2 b outputs lies in one piece of it.
        for (int half = 0; half < 2; ++half) {
            const int from = start + half * b, skip = std::clamp(oldest - from, 0, b);
            double* __restrict out = r.far.data() + (from & f.mask);
            const double* __restrict in = WorkX + half * b;
            for (int i = skip; i < b; ++i) out[i] += in[i];
        }
    }
    f.limit = std::max(f.limit, level.folded * b);
}

}  // namespace

std::vector<double> FrequencyToImpulse(std::vector<double>& re, std::vector<double>& im, double df, double sigma) {
    const int b = static_cast<int>(re.size()) - 1;
    const size_t n = 2 * static_cast<size_t>(b);
    // A real response: the upper half mirrors the lower one, whose ends are real, so a real
    // inverse transform of N points from the N/2 + 1 lower bins gives it, worked in their
    // own arrays.
    im[0] = im[static_cast<size_t>(b)] = 0;
    const FftPlan& plan = PlanOf(b);
    PackInverse(plan, re.data(), im.data(), re.data(), im.data());
    Transform(plan, re.data(), im.data(), true);
    const double dt = 1 / (df * static_cast<double>(n));
    // A run convolves up to sample N/2 only (then its end is reached): later samples of the
    // response are never read and not kept.
    std::vector<double> h(n / 2 + 2, 0.0);
    for (size_t j = 0; j < h.size(); ++j) {
        const double x = j % 2 ? im[j / 2] : re[j / 2];
        h[j] = 2 * df * (x / static_cast<double>(n));
        if (sigma != 0) h[j] *= std::exp(std::clamp(sigma * static_cast<double>(j) * dt, -350.0, 350.0));
    }
    return h;
}

void ReleaseImpulseTables() {
    for (FftPlan& plan : Plans)
        if (plan.n > kLongBlock) plan = FftPlan{};
}

int AddResponse(std::vector<double>& h, SampledInput& input) {
    input.prefix.emplace_back();
    ConvolutionFold& f = input.fold;
    if (static_cast<int>(h.size()) > 2 * kShortBlock) {
        if (f.length == 0) PrepareFold(f, static_cast<int>(h.size()));
        // A response joining a fold already at work: the others refold with it.
        ClearFoldState(f);
        AddFoldResponse(f, h);
        // The caller sums lags below near, and lag near - 1 alone: h is read no further.
        h.resize(static_cast<size_t>(f.near + 2));
        h.shrink_to_fit();
    }
    return static_cast<int>(input.prefix.size()) - 1;
}

void StoreHistorySample(SampledInput& input, int k, double value) {
    double& slot = input.history[static_cast<size_t>(k)];
    if (slot == value) return;
    slot = value;
    for (ConvolutionPrefix& prefix : input.prefix)
        if (k < prefix.j) prefix.j = -1;
    if (k < input.fold.limit) ClearFoldState(input.fold);
}

double ConvolveHistory(const std::vector<double>& h, SampledInput& input, int r, int j, double phi, double u_dt,
                       double op_input_dt, double op_output) {
    const std::vector<double>& history = input.history;
    ConvolutionPrefix& prefix = input.prefix[static_cast<size_t>(r)];
    const auto term = [&](int m) {
        return (phi * h[static_cast<size_t>(j - m + 1)] + (1 - phi) * h[static_cast<size_t>(j - m)]) *
               (history[static_cast<size_t>(m)] - op_input_dt);
    };
    double y;
    if (prefix.j == j && prefix.phi == phi && prefix.op_input_dt == op_input_dt && prefix.op_output == op_output) {
        y = prefix.sum;
    } else {
        // Lags from `near` on come from the fold once an output reaches them; the nearer
        // ones are summed here.
        ConvolutionFold& f = input.fold;
        double far = 0;
        int m = 0;
        if (j + 1 >= 2 * kShortBlock && f.length > 2 * kShortBlock) {
            if (f.op_input_dt != op_input_dt) ClearFoldState(f), f.op_input_dt = op_input_dt;
            // A step back behind the outputs the ring still holds.
            if (j < f.cleared - f.mask - 1) ClearFoldState(f);
            for (int l = 0; l < f.levels; ++l)
                while (f.level[l].folded <= ((j + 1) >> f.level[l].shift) - f.level[l].first) FoldBlock(f, l, history);
            const std::vector<double>& ring = f.responses[static_cast<size_t>(r)].far;
            far = phi * ring[static_cast<size_t>((j + 1) & f.mask)] + (1 - phi) * ring[static_cast<size_t>(j & f.mask)];
            // Sample j + 1 - near reaches output j only.
            m = j + 1 - f.near;
            if (m >= 0) far += (1 - phi) * h[static_cast<size_t>(j - m)] * (history[static_cast<size_t>(m)] - op_input_dt);
            m = std::max(m + 1, 0);
        }
        // Four running sums, terms m, m + 1 and m + 2, m + 3 in two pairs: the additions of
        // successive terms need not wait on each other, and a pair's operations are one
        // instruction each.
        using Pair = double __attribute__((vector_size(16)));
        const Pair a = {phi, phi}, b = {1 - phi, 1 - phi}, c = {op_input_dt, op_input_dt};
        Pair low = {0, 0}, high = {0, 0};
        for (; m + 4 <= j; m += 4) {
            const double* w = h.data() + (j - m - 3);  // h[j - m - 3] to h[j - m + 1]
            const double* x = history.data() + m;
            const Pair x01 = {x[0], x[1]}, x23 = {x[2], x[3]};
            low += (a * Pair{w[4], w[3]} + b * Pair{w[3], w[2]}) * (x01 - c);
            high += (a * Pair{w[2], w[1]} + b * Pair{w[1], w[0]}) * (x23 - c);
        }
        double sum = (low[0] + low[1]) + (high[0] + high[1]);
        for (; m < j; ++m) sum += term(m);
        y = op_output + (sum + far);
        prefix.j = j, prefix.phi = phi, prefix.op_input_dt = op_input_dt, prefix.op_output = op_output;
        prefix.sum = y;
    }
    if (j >= 0) y += term(j);
    return y + phi * (u_dt - op_input_dt) * h[0];
}

void SampledSourceSet::Clear() {
    rows.clear();
    inputs.clear();
    keys.clear();
    ready = false;
}

void SampledSourceSet::Add(std::vector<double> h, long long key, double op_input_dt) {
    const auto known = std::find(keys.begin(), keys.end(), key);
    const int input = static_cast<int>(known - keys.begin());
    if (known == keys.end()) {
        keys.push_back(key);
        inputs.emplace_back().history.assign(h.size(), op_input_dt);
    }
    const int response = AddResponse(h, inputs[static_cast<size_t>(input)]);
    rows.push_back({std::move(h), input, response});
}

double SampledSourceSet::Convolve(size_t row, int k0, int j, double phi, double u, double dt, double op_input_dt,
                                  double op_output, double* slope) {
    const Row& r = rows[row];
    SampledInput& input = inputs[static_cast<size_t>(r.input)];
    StoreHistorySample(input, k0, u * dt);
    *slope = ConvolutionSlope(r.h, k0, j, phi, dt);
    return ConvolveHistory(r.h, input, r.response, j, phi, u * dt, op_input_dt, op_output);
}

double ConvolutionSlope(const std::vector<double>& h, int k0, int j, double phi, double dt) {
    double slope = phi * h[0];
    if (k0 <= j) slope += phi * h[static_cast<size_t>(j - k0 + 1)] + (1 - phi) * h[static_cast<size_t>(j - k0)];
    return slope * dt;
}

}  // namespace ob7
