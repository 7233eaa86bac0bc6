#include "sim/devices/poly_source.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/devices/device_contract.h"
#include "sim/engine/ac_load.h"
#include "sim/engine/newton.h"
#include "sim/engine/simulation_options.h"
#include "sim/engine/solver_state.h"

namespace ob7 {

namespace {

int NumberPolyBranches(int next) {
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) {
        s->branch = 0;
        if (s->form == kPolyE || s->form == kPolyH) s->branch = next++;
    }
    return next;
}

bool HasBranchOutput(const PolySource& s) { return s.form == kPolyE || s.form == kPolyH; }

// The exponent tuple the load walks the terms with; module state, as every source
// starts it afresh.
std::vector<int> Exponents;

// A plain linear source (one control, offset and gain: every plain E, F, G and H) as the
// load pass reads it: its nodes, form and coefficients copied out of the record, so a
// pass over many such sources walks one array. Any other source keeps only `source`.
// The copies hold because only the op-amp macro retunes coefficients during a run, and
// its source has two controls.
struct SourceLoad {
    PolySource* source = nullptr;
    bool linear = false;                     // false: the general load
    bool has_gain = false;                   // P1 present and nonzero
    int a = 0, b = 0;                        // the control's nodes
    int positive = 0, negative = 0, branch = 0;
    int form = kPolyG;
    double offset = 0;                       // P0, or 0 when absent
    double gain = 0;                         // P1
    double slope = 0;                        // the derivative: P1 held in magnitude
    double initial_condition = 0;
};

// Module state: the array follows the device list, gathered again after a set-up or a
// change of the list.
std::vector<SourceLoad> SourceLoads;
bool SourceLoadsStale = true;
uint32_t SourceLoadsChanges = 0;

double HoldMagnitude(double v) {
    if (v == 0) return 0;
    const double m = std::fabs(v);
    if (m < 1e-30) return std::copysign(1e-30, v);
    if (m > 1e30) return std::copysign(1e30, v);
    return v;
}

}  // namespace

const DeviceKindHandler kPolySourceKind{LoadStage::PolySources, 0, SetupPolySources, LoadPolySources,
                                        BranchRank::PolySources, NumberPolyBranches};
const AcKindHandler kPolySourceAcKind{AcStage::PolySources, 0, AcLoadPolySources, AcCurrentRank::PolySources,
                                      ComputePolyAcCurrents, NoiseRank::None, nullptr, true};

PolySource* AddPolySource(int form, int positive, int negative, std::vector<double> coefficients,
                          std::vector<PolyControl> controls) {
    auto* s = new (kPolySourceList) PolySource;
    s->form = form, s->positive = positive, s->negative = negative;
    s->coefficients = std::move(coefficients);
    s->controls = std::move(controls);
    AddDevice(kPolySourceList, s);
    return s;
}

void NextPolyExponents(std::vector<int>& e) {
    const size_t n = e.size();
    if (n == 0) return;
    // Within a degree, move one unit from the rightmost nonzero exponent before the last
    // to its right neighbour, which takes the last one's units too; past the last tuple
    // of a degree comes x1 to the next degree.
    const int last = e[n - 1];
    e[n - 1] = 0;
    for (size_t i = n - 1; i-- > 0;) {
        if (e[i] > 0) {
            --e[i];
            e[i + 1] = last + 1;
            return;
        }
    }
    e[0] = last + 1;
}

double PolyPower(int e, double x) {
    if (e == 0) return 1;
    if (x == 0) return 0;
    switch (e) {
    case 1: return x;
    case 2: return x * x;
    case 3: return x * x * x;
    case 4: return x * x * x * x;
    default: return std::pow(x, e);
    }
}

double PolyTermSum(int j, const PolySource& s) {
    const size_t n = s.controls.size();
    Exponents.assign(n, 0);
    double sum = j == 0 && !s.coefficients.empty() ? s.coefficients[0] : 0.0;
    for (size_t i = 1; i < s.coefficients.size(); ++i) {
        NextPolyExponents(Exponents);
        const double p = s.coefficients[i];
        if (p == 0) continue;
        if (j == 0) {
            double term = p;
            for (size_t k = 0; k < n; ++k) term *= PolyPower(Exponents[k], s.controls[k].value);
            sum += term;
        } else {
            const size_t jj = static_cast<size_t>(j - 1);
            if (Exponents[jj] < 1) continue;
            double term = p * Exponents[jj] * PolyPower(Exponents[jj] - 1, s.controls[jj].value);
            for (size_t k = 0; k < n; ++k)
                if (k != jj) term *= PolyPower(Exponents[k], s.controls[k].value);
            sum += term;
        }
    }
    return HoldMagnitude(sum);
}


int PolyCurrentNotConverged(double a, double b) {
    if (std::fabs(a) < Options.vntol && std::fabs(b) < Options.vntol) return 0;
    if (std::fabs(a - b) > Options.abstol + Options.reltol * std::max(std::fabs(a), std::fabs(b))) {
        ++NonConvergedCount;
        return 1;
    }
    return 0;
}

bool IsAffine(const PolySource& s) {
    // P0 and the n terms of degree 1 come first.
    const size_t n = s.controls.size();
    for (size_t i = n + 1; i < s.coefficients.size(); ++i)
        if (s.coefficients[i] != 0) return false;
    return true;
}

int SetupPolySources() {
    SourceLoadsStale = true;
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) {
        if (HasBranchOutput(*s))
            if (int error = AllocVoltageBranchEntries(s->branch, s->positive, s->negative)) return error;
        for (PolyControl& c : s->controls) {
            if (c.branch) c.a = *c.branch, c.b = 0;
            int error = 0;
            switch (s->form) {
            case kPolyG: error = AllocTransconductanceEntries(c.a, c.b, s->positive, s->negative); break;
            case kPolyF:
                if (!(error = AllocMatrixEntry(s->positive, c.a))) error = AllocMatrixEntry(s->negative, c.a);
                break;
            case kPolyE:
                if (!(error = AllocMatrixEntry(s->branch, c.a))) error = AllocMatrixEntry(s->branch, c.b);
                break;
            case kPolyH: error = AllocMatrixEntry(s->branch, c.a); break;
            default: break;
            }
            if (error) return error;
        }
    }
    return 0;
}

namespace {

// y and its derivatives of an affine polynomial: the sums of PolyTermSum in the same
// order, without walking the exponent tuples.
double AffineValue(const PolySource& s) {
    const size_t terms = std::min(s.coefficients.size(), s.controls.size() + 1);
    double sum = terms ? s.coefficients[0] : 0.0;
    for (size_t i = 1; i < terms; ++i)
        if (const double p = s.coefficients[i]; p != 0) sum += p * PolyPower(1, s.controls[i - 1].value);
    return HoldMagnitude(sum);
}

double AffineDerivative(size_t j, const PolySource& s) {
    return j + 1 < s.coefficients.size() ? HoldMagnitude(s.coefficients[j + 1]) : 0.0;
}

// The output's right-hand side and power, whatever the polynomial: E and H set their
// branch equation, G and F put the current between their nodes.
[[gnu::always_inline]] inline void FinishOutputAt(PolySource& s, int positive, int negative, int branch,
                                                  bool branch_output, double ynew, double rhs) {
    double output_current = ynew;
    if (branch_output) {
        RightHandSide[branch] = rhs;
        output_current = Solution[branch];
    } else {
        RightHandSide[positive] -= rhs;
        RightHandSide[negative] += rhs;
    }
    const double p = (Solution[positive] - Solution[negative]) * output_current;
    s.power = -p;
    Run.power_generated -= p;
}

[[gnu::always_inline]] inline void FinishOutput(PolySource& s, double ynew, double rhs) {
    FinishOutputAt(s, s.positive, s.negative, s.branch, HasBranchOutput(s), ynew, rhs);
}

void GatherSourceLoads() {
    const DeviceList& list = DeviceListTable[kPolySourceList];
    if (!SourceLoadsStale && SourceLoadsChanges == list.changes && SourceLoads.size() == std::size_t(list.count))
        return;
    std::vector<SourceLoad>().swap(SourceLoads);
    SourceLoads.reserve(std::size_t(list.count));
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) {
        SourceLoad l;
        l.source = s;
        const std::vector<double>& p = s->coefficients;
        if (s->controls.size() == 1 && p.size() <= 2) {
            PolyControl& c = s->controls[0];
            l.linear = true;
            l.a = c.a, l.b = c.b;
            l.positive = s->positive, l.negative = s->negative, l.branch = s->branch;
            l.form = s->form;
            l.offset = p.empty() ? 0.0 : p[0];
            l.has_gain = p.size() > 1 && p[1] != 0;
            l.gain = p.size() > 1 ? p[1] : 0.0;
            l.slope = c.derivative = p.size() > 1 ? HoldMagnitude(p[1]) : 0.0;
            l.initial_condition = c.initial_condition;
        }
        SourceLoads.push_back(l);
    }
    SourceLoadsChanges = list.changes;
    SourceLoadsStale = false;
}

// The general load's arithmetic for a plain linear source, in its order; the stamps go
// through the caller's cursor. Its stamps are the same whatever the control, so it has
// nothing to converge.
template <ControlRule Rule>
[[gnu::always_inline]] inline MatrixElement** LoadLinearSource(const SourceLoad& l, MatrixElement** cursor) {
    bool stepped = false;  // nothing converges here, so the stepping is not recorded
    const double x = ControlValueUnder<Rule>(l.a, l.b, l.initial_condition, &stepped);
    double sum = l.offset;
    if (l.has_gain) sum += l.gain * x;
    const double ynew = HoldMagnitude(sum);
    l.source->y = ynew;
    const double d = l.slope;
    const double rhs = ynew - d * x;
    switch (l.form) {
    case kPolyG:
        cursor[0]->real += d, cursor[1]->real -= d, cursor[2]->real -= d, cursor[3]->real += d;
        cursor += 4;
        break;
    case kPolyF:
        cursor[0]->real += d, cursor[1]->real -= d;
        cursor += 2;
        break;
    case kPolyE:
        cursor[0]->real += 1, cursor[1]->real -= 1, cursor[2]->real += 1, cursor[3]->real -= 1;
        cursor[4]->real -= d, cursor[5]->real += d;
        cursor += 6;
        break;
    case kPolyH:
        cursor[0]->real += 1, cursor[1]->real -= 1, cursor[2]->real += 1, cursor[3]->real -= 1;
        cursor[4]->real -= d;
        cursor += 5;
        break;
    default: break;
    }
    FinishOutputAt(*l.source, l.positive, l.negative, l.branch, l.form == kPolyE || l.form == kPolyH, ynew, rhs);
    return cursor;
}

void LoadGeneralSource(PolySource* s) {
    bool limited = false;
    for (PolyControl& c : s->controls) c.value = PolyControlValue(c.a, c.b, c.initial_condition, &limited);
    const bool affine = IsAffine(*s);
    const double ynew = affine ? AffineValue(*s) : PolyTermSum(0, *s);

    // An affine polynomial stamps the same whatever its controls: it has nothing to
    // converge, and no iteration waits for it.
    if (!affine) {
        if (limited || InitMode == kInitPredict) {
            ++NonConvergedCount;
            RecordNonConvergentDevice(s, kNcPolyInput, 0);
        } else if (HasBranchOutput(*s) ? IsNotConverged(ynew, s->y) : PolyCurrentNotConverged(ynew, s->y)) {
            RecordNonConvergentDevice(s, kNcPolyValue, s->y);
        }
    }
    s->y = ynew;

    if (HasBranchOutput(*s)) {
        StampNext(1);
        StampNext(-1);
        StampNext(1);
        StampNext(-1);
    }
    double rhs = ynew;
    for (size_t j = 0; j < s->controls.size(); ++j) {
        PolyControl& c = s->controls[j];
        const double d = c.derivative = affine ? AffineDerivative(j, *s) : PolyTermSum(static_cast<int>(j) + 1, *s);
        rhs -= d * c.value;
        switch (s->form) {
        case kPolyG: StampNext(d), StampNext(-d), StampNext(-d), StampNext(d); break;
        case kPolyF: StampNext(d), StampNext(-d); break;
        case kPolyE: StampNext(-d), StampNext(d); break;
        case kPolyH: StampNext(-d); break;
        default: break;
        }
    }
    FinishOutput(*s, ynew, rhs);
}

// One load pass over every source in list order, the plain linear ones under one rule.
template <ControlRule Rule>
void LoadSourcesUnder() {
    MatrixElement** cursor = TrailCursor;
    for (const SourceLoad& l : SourceLoads) {
        if (l.linear) {
            cursor = LoadLinearSource<Rule>(l, cursor);
            continue;
        }
        TrailCursor = cursor;
        LoadGeneralSource(l.source);
        cursor = TrailCursor;
    }
    TrailCursor = cursor;
}

}  // namespace

int LoadPolySources() {
    GatherSourceLoads();
    // The rules of PolyControlValue, by the mode of this pass.
    switch (InitMode) {
    case kInitJunction: LoadSourcesUnder<ControlRule::InitialCondition>(); break;
    case kInitTransient: LoadSourcesUnder<ControlRule::LastAccepted>(); break;
    case kInitPredict: LoadSourcesUnder<ControlRule::Predicted>(); break;
    default: LoadSourcesUnder<ControlRule::Solution>(); break;
    }
    return 0;
}

int AcLoadPolySources() {
    // Each stamp is a slope at the operating point: the same at every frequency.
    if (!AcStampsPart(false)) return 0;
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) {
        const int type = s->form - kPolyG;
        for (size_t j = 0; j < s->controls.size(); ++j) {
            const PolyControl& c = s->controls[j];
            // The controlling branches belong to their sources, which stamp them.
            if (int error = AcStampControlledSource(false, j == 0, type, c.a, s->branch, c.a, c.b, s->positive,
                                                    s->negative, c.derivative, 0))
                return error;
        }
    }
    return 0;
}

int ComputePolyAcCurrents() {
    for (auto* s : DevicesOf<PolySource>(kPolySourceList)) {
        if (HasBranchOutput(*s)) continue;
        std::complex<double> sum = 0;
        for (const PolyControl& c : s->controls) sum += c.derivative * (AcNodeValue(c.a) - AcNodeValue(c.b));
        s->ac_current = sum;
    }
    return 0;
}

}  // namespace ob7
