/*
 * Interpolates tabulated frequency responses and stamps them as controlled sources. An AC pass
 * takes the complex gain at the present frequency straight from the table. A transient's first
 * load instead samples every table on an even frequency grid and turns it into an impulse
 * response, which later loads convolve with the input's history; Sampled holds these rows in
 * device-list order. The operating point uses the real gain near zero frequency and leaves the
 * input and output values that the convolution is given.
 */
#include "sim/devices/freq_table_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/devices/controlled_convergence.h"
#include "sim/devices/device_contract.h"
#include "sim/devices/sampled_sources.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

SampledSourceSet Sampled;

int NumberFreqTableBranches(int next) {
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) {
        s->branch = 0;
        if (s->form == kFreqTableG) continue;
        s->branch = next;
        // H takes two branches, its controlling current first and its output current next; F has
        // one for the controlling current, E one for the output current.
        next += s->form == kFreqTableH ? 2 : 1;
    }
    return next;
}

// The first entry from 1 on whose frequency is not below f, at most the last.
int SegmentAt(const FreqTableSource& s, double f) {
    const int last = static_cast<int>(s.table.size()) - 1;
    int j = 1;
    while (j < last && s.table[static_cast<size_t>(j)][0] < f) ++j;
    // A single-entry table gives 0 here and an empty one -1; InterpolateFreqTable answers for both
    // before it uses the segment. With entries at 10, 100 and 1000 Hz, 100 Hz gives 1 and 5000 Hz
    // gives 2.
    return std::min(j, last);
}

double InputOf(const FreqTableSource& s) {
    return s.form == kFreqTableF || s.form == kFreqTableH ? Solution[s.branch] : Solution[s.a] - Solution[s.b];
}

// Which input InputOf reads: sources of one key share their history and fold.
long long InputKey(const FreqTableSource& s) {
    // Branch inputs get negative keys, so branch 3 (-4) cannot meet a pair of nonnegative node
    // numbers.
    return s.form == kFreqTableF || s.form == kFreqTableH ? -1 - s.branch : (static_cast<long long>(s.a) << 32) | s.b;
}

}  // namespace

const DeviceKindHandler kFreqTableSourceKind{LoadStage::FreqTableSources, 0, SetupFreqTableSources,
                                             LoadFreqTableSources, BranchRank::LaplaceTableSources,
                                             NumberFreqTableBranches};
const AcKindHandler kFreqTableSourceAcKind{AcStage::FreqTableSources, 0, AcLoadFreqTableSources,
                                           AcCurrentRank::FreqTableSources, ComputeFreqTableAcCurrents};

// Each table row is a frequency and two response columns. The segment searches rely on rising
// frequencies, which are not checked here; value_kind and phase_kind are not set here either.
FreqTableSource* AddFreqTableSource(int form, int a, int b, int c, int d, std::vector<std::array<double, 3>> table) {
    auto* s = new (kLaplaceTableSourceList) FreqTableSource;
    s->form = form, s->a = a, s->b = b, s->c = c, s->d = d;
    s->table = std::move(table);
    AddDevice(kLaplaceTableSourceList, s);
    return s;
}

namespace {

// A segment's straight line of one column in log frequency: its value at the segment's
// upper end f1 and its slope per decade.
struct ColumnLine {
    double f1, y1, slope;
};

ColumnLine LineOf(int segment, size_t column, const FreqTableSource& s) {
    const auto& e0 = s.table[static_cast<size_t>(segment - 1)];
    const auto& e1 = s.table[static_cast<size_t>(segment)];
    // The floor keeps the logarithm finite for an entry at 0 Hz.
    const double f0 = std::max(e0[0], 1e-20), f1 = std::max(e1[0], 1e-20);
    const double y0 = e0[column];
    double y1 = e1[column];
    if (column == 2 && s.value_kind != kTableRealImag && std::fabs(y1 - y0) > 180) {
        // Unwrap: the whole turns that bring the phase nearest its neighbour.
        const double turns = std::clamp(std::round((y0 - y1) / 360), -160.0, 160.0);
        // Phases of 170 and then -170 differ by 340, which rounds to one turn: y1 becomes 190 and
        // the line rises by 20 instead of falling by 340.
        y1 += 360 * turns;
    }
    double decades = std::log10(f1 / f0);
    // Two entries at one frequency would divide by zero; the tiny width keeps the slope finite,
    // and zero when their values agree.
    if (std::fabs(decades) < 1e-20) decades = std::copysign(1e-20, decades == 0 ? 1.0 : decades);
    return {f1, y1, (y1 - y0) / decades};
}

}  // namespace

double InterpolateFreqTable(int segment, int column, double f, const FreqTableSource& s) {
    if (s.table.size() < 2) return s.table.empty() ? 0.0 : s.table[0][static_cast<size_t>(column)];
    const ColumnLine line = LineOf(segment, static_cast<size_t>(column), s);
    // Outside the table the end segment's line simply continues. From 0 at 10 Hz to -40 at 1000 Hz
    // the slope is -20 per decade, so 100 Hz gives -40 + -20 * -1 = -20, and 10 kHz gives -60.
    return line.y1 + line.slope * std::log10(std::max(f, 1e-20) / line.f1);
}

namespace {

// The response from the two interpolated columns.
void ResponseFromColumns(double* re, double* im, double first, double second, const FreqTableSource& s) {
    if (s.value_kind == kTableRealImag) {
        *re = first;
        *im = second;
        return;
    }
    double magnitude = first;
    // 20 dB gives exp(2.3026), a magnitude of 10; the clamp keeps the exponential finite and above
    // zero.
    if (s.value_kind == kTableDecibels) magnitude = std::exp(std::clamp(magnitude * 0.1151292546497023, -350.0, 350.0));
    double angle = second;
    if (s.phase_kind == kTableDegrees) angle *= std::numbers::pi / 180;
    *re = magnitude * std::cos(angle);
    *im = magnitude * std::sin(angle);
}

// A segment's lines of both columns, worked out once for the many frequencies of an
// impulse response that fall in it.
struct SegmentLines {
    // Matches no real segment, so the first frequency always prepares the lines.
    int segment = -1;
    ColumnLine column[2] = {};

    void Prepare(int at, const FreqTableSource& s) {
        segment = at;
        column[0] = LineOf(at, 1, s);
        column[1] = LineOf(at, 2, s);
    }
};

}  // namespace

void EvalFreqTableResponse(double* re, double* im, int segment, double f, const FreqTableSource& s) {
    ResponseFromColumns(re, im, InterpolateFreqTable(segment, 1, f, s), InterpolateFreqTable(segment, 2, f, s), s);
}

void ResetFreqTableState() {
    Sampled.Clear();
}

int ComputeFreqTableImpulseResponses() {
    const int n = SampledSourceCount;
    // The grid runs from near zero to n / 2 steps of df. A tmax of 1 ms gives a df of 500 Hz, and
    // an n of 1024 then gives 513 samples up to 256 kHz.
    const double df = 0.5 / Run.tmax;
    Sampled.Clear();
    std::vector<std::vector<double>> responses;
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) {
        std::vector<double> re(static_cast<size_t>(n / 2 + 1), 0.0), im(static_cast<size_t>(n / 2 + 1), 0.0);
        // The frequencies rise, so the segment only moves on (the first entry not below f
        // is never an earlier one), and each segment's lines serve all its frequencies.
        const int last = static_cast<int>(s->table.size()) - 1;
        int segment = 1;
        SegmentLines lines;
        for (int m = 0; m <= n / 2; ++m) {
            // The offset keeps the first sample off zero, where the first segment's line is
            // extended down to 1e-9 Hz.
            const double f = 1e-9 + m * df;
            double hr = 0, hi = 0;
            if (last < 1) {
                EvalFreqTableResponse(&hr, &hi, 1, f, *s);
            } else {
                while (segment < last && s->table[static_cast<size_t>(segment)][0] < f) ++segment;
                if (lines.segment != segment) lines.Prepare(segment, *s);
                // Both columns share the segment's upper frequency, so one logarithm serves them.
                const double decades_from_f1 = std::log10(std::max(f, 1e-20) / lines.column[0].f1);
                ResponseFromColumns(&hr, &hi, lines.column[0].y1 + lines.column[0].slope * decades_from_f1,
                                    lines.column[1].y1 + lines.column[1].slope * decades_from_f1, *s);
            }
            re[static_cast<size_t>(m)] = hr * n / 2;
            im[static_cast<size_t>(m)] = hi * n / 2;
        }
        responses.push_back(FrequencyToImpulse(re, im, df, 0));
    }
    // The transform's tables go before the folds are made, so that their sizes do not add.
    ReleaseImpulseTables();
    size_t row = 0;
    // Rows must be added in list order, because the load finds a source's response by counting
    // through the same list.
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList))
        Sampled.Add(std::move(responses[row++]), InputKey(*s), s->op_input_dt);
    return 0;
}

int SetupFreqTableSources() {
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList))
        if (int error = AllocControlledSourceEntries(s->form - kFreqTableG, s->branch, s->a, s->b, s->c, s->d))
            return error;
    return 0;
}

int LoadFreqTableSources() {
    // Without sources there is no sample interval: t / 0 would raise the invalid flag.
    if (DeviceListTable[kLaplaceTableSourceList].empty()) return 0;
    const bool transient = AnalysisMode == kModeTransient && !OperatingPointPhase;
    // Built here and not at set-up, since the responses need Run.tmax and the op_input_dt left by
    // the operating point.
    if (transient && !Sampled.ready) {
        if (int error = ComputeFreqTableImpulseResponses()) return error;
        Sampled.ready = true;
    }
    const int n = SampledSourceCount;
    const double dt = SampleInterval(), t = Run.time;
    // With a dt of 1 us, a time of 2.3 us gives 2.3 steps: j is 2 and phi is 0.3.
    const double steps = dt > 0 ? t / dt : 0.0;
    const int k0 = HistorySlot(steps), j = static_cast<int>(std::floor(steps));
    const double phi = steps - j;
    size_t row = 0;
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) {
        const int form = s->form - kFreqTableG;
        double u = InputOf(*s);
        // Keeps u nonzero in everything below, the stored operating-point values included.
        if (u == 0) u = 1e-9;
        // The output is g u + offset: in a transient the convolution's value and slope.
        double g = 1e-20, y = 0, offset = 0;
        if (OperatingPointPhase) {
            double hi = 0;
            // The DC gain is the real part of the first segment's line taken down to 1e-20 Hz; the
            // imaginary part is dropped.
            EvalFreqTableResponse(&g, &hi, 1, 1e-20, *s);
            s->op_input_dt = u * dt;
            s->op_output = g * u;
        } else {
            if (UseInitialConditions && t == Run.tmin)
                s->op_output = s->form == kFreqTableE || s->form == kFreqTableH ? Solution[s->c] - Solution[s->d]
                                                                                : Solution[s->branch];
            if (transient && Sampled.ready && j <= n / 2 && row < Sampled.rows.size()) {
                y = Sampled.Convolve(row, k0, j, phi, u, dt, s->op_input_dt, s->op_output, &g);
                // Makes the stamped line pass through y at the present input: y = 5, g = 2 and u =
                // 1.5 give an offset of 2.
                offset = y - g * u;
            }
        }
        // Advances in every phase, so that row stays in step with the list.
        ++row;
        if (ControlledSourceNotConverged(form, s->output, y, u, s->input)) RecordNonConvergentDevice(s, kNcFreqTable, 0);
        switch (s->form) {
        // A voltage output sets the right-hand side of its own branch equation; a current output,
        // flowing from c through the source to d, adds to node rows shared with other devices.
        case kFreqTableE: RightHandSide[s->branch] = offset; break;
        case kFreqTableH: RightHandSide[s->branch + 1] = offset; break;
        default:
            RightHandSide[s->c] -= offset;
            RightHandSide[s->d] += offset;
            break;
        }
        StampControlledSource(form, g);
        if (s->flag_byte1) {
            const double i = s->form == kFreqTableE ? Solution[s->branch]
                             : s->form == kFreqTableH ? Solution[s->branch + 1]
                                                      : s->output;
            // The minus sign counts power delivered to the circuit as positive, as i runs from c
            // to d inside the source.
            s->power = -(i * (Solution[s->c] - Solution[s->d]));
            Run.power_generated += s->power;
        }
    }
    return 0;
}

namespace {

std::complex<double> AcGain(const FreqTableSource& s) {
    double re = 0, im = 0;
    EvalFreqTableResponse(&re, &im, SegmentAt(s, AcFrequency), AcFrequency, s);
    return {re, im};
}

}  // namespace

int AcLoadFreqTableSources() {
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) {
        const std::complex<double> h = AcGain(*s);
        if (int error = AcStampControlledSource(true, true, s->form - kFreqTableG, s->branch, s->branch + 1, s->a, s->b,
                                                s->c, s->d, h.real(), h.imag()))
            return error;
    }
    return 0;
}

int ComputeFreqTableAcCurrents() {
    for (auto* s : DevicesOf<FreqTableSource>(kLaplaceTableSourceList)) {
        // E and H are skipped because their output current is itself a branch unknown of the
        // solution.
        if (s->form != kFreqTableG && s->form != kFreqTableF) continue;
        s->ac_current =
            AcGain(*s) * (s->form == kFreqTableG ? AcNodeValue(s->a) - AcNodeValue(s->b) : AcNodeValue(s->branch));
    }
    return 0;
}

}  // namespace ob7
