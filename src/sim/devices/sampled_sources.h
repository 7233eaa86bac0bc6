#pragma once
// What the Laplace and frequency-table sources share: the FFT that turns a sampled
// transfer function into an impulse response, the convolution with an input history,
// and the run's sample count.

#include <vector>

namespace ob7 {

// Samples of the impulse responses per run: a power of two of at least 128, set by the
// transient driver; the sample interval is 2 TMAX / N and the frequency step 0.5 / TMAX.
extern int SampledSourceCount;
double SampleInterval();

// The impulse response from the transfer function at the N/2 + 1 frequencies 0 to N/2 df,
// given times N/2 in re and im (N/2 + 1 entries each, used up as work space): the
// conjugate upper half, the inverse FFT, 2 df times the real part, undamped by e^(sigma t)
// when the frequencies lay on a damped line. Its first N/2 + 2 samples only: a run reads
// no later one.
std::vector<double> FrequencyToImpulse(std::vector<double>& re, std::vector<double>& im, double df, double sigma);
// Frees the transform tables of the impulse responses' size (the fold keeps its short
// ones): a run's sources call it once they all have their responses.
void ReleaseImpulseTables();

// The history slot of the input at sample position t / dt: the first sample time at or
// after t. A slot so ends up holding the input at its own time (from the last point
// before it) rather than at a time up to half a sample later, which delayed the output
// by up to half a sample.
int HistorySlot(double steps);

// The history's convolution with the impulse responses beyond the first lags, folded in
// blocks: each block of b finished inputs is transformed once, kept while output blocks
// it reaches are still to come, and an output block's sum of their products with the
// transformed response parts is transformed back once all inputs that reach it are in.
// Two block sizes: short blocks for the nearer lags keep the sum left to the caller short,
// long ones for the farther lags keep the products few. One fold serves all sources of
// one input: their responses are of one length, and they move on together.
struct ConvolutionFold {
    struct Level {
        int b = 0, first = 0, end = 0;  // block size; response parts [first, end), lags [first b, end b)
        int folded = 0;                 // input blocks folded
        int shift = 0;                  // b = 2^shift
        std::vector<double> input_re, input_im;  // transformed input blocks, b + 1 bins each, a ring of end - first
    };
    // A source's transformed response parts, b + 1 bins each, per level, and the far sums
    // of its outputs.
    struct Response {
        std::vector<double> part_re[2], part_im[2];
        std::vector<double> far;
    };
    Level level[2];
    int levels = 0;
    int near = 0;     // lags below it are the caller's; a response's far[n & mask] holds the rest of output n
    int limit = 0;    // inputs below it are folded into far
    double op_input_dt = 0;
    int length = 0;   // of the impulse responses the parts were made from; 0 before
    // Each far is a ring over outputs [cleared - its size, cleared): outputs from cleared on
    // are still zero, earlier ones gone (a step back behind them refolds).
    int mask = 0, cleared = 0;
    std::vector<Response> responses;
};

// A source's convolution summed over the samples before j, at the position and
// operating point it was summed for. Newton's iterations at one time write only slot j or
// j + 1 of the history, so the sum over the earlier samples holds for all of them.
struct ConvolutionPrefix {
    int j = -1;
    double phi = 0, op_input_dt = 0, op_output = 0, sum = 0;
};

// One input's history (the inputs times dt) and the fold and prefixes of the sources it
// drives, in the order they were added.
struct SampledInput {
    std::vector<double> history;
    ConvolutionFold fold;
    std::vector<ConvolutionPrefix> prefix;
};

// Adds a source's impulse response h to the input: makes its fold parts, then keeps of h
// only the near lags the convolution still reads from it. Returns the source's index in
// the input.
int AddResponse(std::vector<double>& h, SampledInput& input);

// Stores an input sample in its history slot. A slot already folded that changes (a
// restart behind the folded inputs) drops the fold, which is then rebuilt.
void StoreHistorySample(SampledInput& input, int k, double value);

// The output of the input's source r (response h) at sample position t / dt = j + phi:
// the operating-point output plus the convolution of the input history beyond its
// operating-point value with the impulse response.
double ConvolveHistory(const std::vector<double>& h, SampledInput& input, int r, int j, double phi, double u_dt,
                       double op_input_dt, double op_output);

// The slope of that output by the present input u, whose u dt stands in history slot k0:
// the conductance or gain Newton stamps, so that a source whose input follows its own
// output (a two-port's Y11) converges instead of being iterated to a fixed point.
double ConvolutionSlope(const std::vector<double>& h, int k0, int j, double phi, double dt);

// The Laplace or frequency-table sources of a run: each source's response near lags, and
// one history and fold per distinct input, shared by the sources it drives.
struct SampledSourceSet {
    struct Row {
        std::vector<double> h;
        int input = 0, response = 0;
    };
    std::vector<Row> rows;  // one per source, in the list's order
    std::vector<SampledInput> inputs;
    std::vector<long long> keys;  // the input each of inputs is
    bool ready = false;

    void Clear();
    // Adds the next source, with response h and the input `key` (which stood at
    // op_input_dt before the run); its history has the response's length.
    void Add(std::vector<double> h, long long key, double op_input_dt);
    // Source `row`'s output at sample position j + phi, its present input u stored (as
    // u dt) in history slot k0 first; `slope` gets the output's slope by u.
    double Convolve(size_t row, int k0, int j, double phi, double u, double dt, double op_input_dt,
                    double op_output, double* slope);
};

}  // namespace ob7
