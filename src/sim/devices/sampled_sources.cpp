#include "sim/devices/sampled_sources.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "sim/engine/solver_state.h"

namespace ob7 {

int SampledSourceCount = 1024;

double SampleInterval() { return 2 * Run.tmax / SampledSourceCount; }

void TransformInPlace(std::vector<double>& re, std::vector<double>& im, bool inverse) {
    const size_t n = re.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(re[i], re[j]), std::swap(im[i], im[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = 2 * std::numbers::pi / static_cast<double>(len) * (inverse ? 1 : -1);
        const double wr = std::cos(angle), wi = std::sin(angle);
        for (size_t i = 0; i < n; i += len) {
            double cr = 1, ci = 0;
            for (size_t k = 0; k < len / 2; ++k) {
                const size_t p = i + k, q = p + len / 2;
                const double tr = re[q] * cr - im[q] * ci, ti = re[q] * ci + im[q] * cr;
                re[q] = re[p] - tr, im[q] = im[p] - ti;
                re[p] += tr, im[p] += ti;
                const double next = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = next;
            }
        }
    }
    if (inverse)
        for (size_t i = 0; i < n; ++i) re[i] /= static_cast<double>(n), im[i] /= static_cast<double>(n);
}

std::vector<double> FrequencyToImpulse(std::vector<double>& re, std::vector<double>& im, double df, double sigma) {
    const size_t n = re.size();
    // A real response: the upper half mirrors the lower one.
    im[n / 2] = 0;
    for (size_t m = n / 2 + 1; m < n; ++m) {
        re[m] = re[n - m];
        im[m] = -im[n - m];
    }
    TransformInPlace(re, im, true);
    const double dt = 1 / (df * static_cast<double>(n));
    // A run convolves up to sample N/2 only (then its end is reached): later samples of the
    // response are never read and not kept.
    std::vector<double> h(n / 2 + 2, 0.0);
    for (size_t j = 0; j < h.size(); ++j) {
        h[j] = 2 * df * re[j];
        if (sigma != 0) h[j] *= std::exp(std::clamp(sigma * static_cast<double>(j) * dt, -350.0, 350.0));
    }
    return h;
}

int HistorySlot(double steps) {
    // A time on a sample's own time may come out a rounding error above it.
    return static_cast<int>(std::ceil(steps - 1e-9));
}

double ConvolveHistory(const std::vector<double>& h, const std::vector<double>& history, int j, double phi,
                       double u_dt, double op_input_dt, double op_output, ConvolutionPrefix& prefix) {
    const auto term = [&](int m) {
        return (phi * h[static_cast<size_t>(j - m + 1)] + (1 - phi) * h[static_cast<size_t>(j - m)]) *
               (history[static_cast<size_t>(m)] - op_input_dt);
    };
    double y;
    if (prefix.j == j && prefix.phi == phi && prefix.op_input_dt == op_input_dt && prefix.op_output == op_output) {
        y = prefix.sum;
    } else {
        // Four running sums, terms m, m + 1 and m + 2, m + 3 in two pairs: the additions of
        // successive terms need not wait on each other, and a pair's operations are one
        // instruction each.
        using Pair = double __attribute__((vector_size(16)));
        const Pair a = {phi, phi}, b = {1 - phi, 1 - phi}, c = {op_input_dt, op_input_dt};
        Pair low = {0, 0}, high = {0, 0};
        int m = 0;
        for (; m + 4 <= j; m += 4) {
            const double* r = h.data() + (j - m - 3);  // h[j - m - 3] to h[j - m + 1]
            const double* x = history.data() + m;
            const Pair x01 = {x[0], x[1]}, x23 = {x[2], x[3]};
            low += (a * Pair{r[4], r[3]} + b * Pair{r[3], r[2]}) * (x01 - c);
            high += (a * Pair{r[2], r[1]} + b * Pair{r[1], r[0]}) * (x23 - c);
        }
        double sum = (low[0] + low[1]) + (high[0] + high[1]);
        for (; m < j; ++m) sum += term(m);
        y = op_output + sum;
        prefix = {j, phi, op_input_dt, op_output, y};
    }
    if (j >= 0) y += term(j);
    return y + phi * (u_dt - op_input_dt) * h[0];
}

double ConvolutionSlope(const std::vector<double>& h, int k0, int j, double phi, double dt) {
    double slope = phi * h[0];
    if (k0 <= j) slope += phi * h[static_cast<size_t>(j - k0 + 1)] + (1 - phi) * h[static_cast<size_t>(j - k0)];
    return slope * dt;
}

}  // namespace ob7
