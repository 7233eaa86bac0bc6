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
// order, without walking the exponent tuples (every linear E, F, G and H loads here).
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

// The output's stamps, right-hand side and power, whatever the polynomial.
[[gnu::always_inline]] inline void FinishOutput(PolySource& s, double ynew, double rhs) {
    double output_current = ynew;
    if (HasBranchOutput(s)) {
        RightHandSide[s.branch] = rhs;
        output_current = Solution[s.branch];
    } else {
        RightHandSide[s.positive] -= rhs;
        RightHandSide[s.negative] += rhs;
    }
    const double p = (Solution[s.positive] - Solution[s.negative]) * output_current;
    s.power = -p;
    Run.power_generated -= p;
}

// A linear source of one control (every plain E, F, G and H): the general load's
// arithmetic in its order, without its walks over the controls and terms. Its stamps are
// the same whatever the control, so it has nothing to converge.
[[gnu::always_inline]] inline void LoadLinearSource(PolySource& s) {
    PolyControl& c = s.controls[0];
    bool limited = false;
    const double x = c.value = PolyControlValue(c.a, c.b, c.initial_condition, &limited);
    const size_t terms = s.coefficients.size();
    const double* coefficient = s.coefficients.data();
    double sum = terms ? coefficient[0] : 0.0;
    if (terms > 1 && coefficient[1] != 0) sum += coefficient[1] * PolyPower(1, x);
    const double ynew = HoldMagnitude(sum);
    s.y = ynew;
    const double d = c.derivative = terms > 1 ? HoldMagnitude(coefficient[1]) : 0.0;
    const double rhs = ynew - d * x;
    switch (s.form) {
    case kPolyG: StampNext(d), StampNext(-d), StampNext(-d), StampNext(d); break;
    case kPolyF: StampNext(d), StampNext(-d); break;
    case kPolyE: StampNext(1), StampNext(-1), StampNext(1), StampNext(-1), StampNext(-d), StampNext(d); break;
    case kPolyH: StampNext(1), StampNext(-1), StampNext(1), StampNext(-1), StampNext(-d); break;
    default: break;
    }
    FinishOutput(s, ynew, rhs);
}

}  // namespace

int LoadPolySources() {
    static DeviceArray<PolySource> sources(kPolySourceList);
    const std::vector<PolySource*>& records = sources.Records();
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A source's controls and coefficients lie in blocks of their own, away from the
        // record: those of the source two ahead are fetched while this one loads.
        if (i + 2 < count) {
            __builtin_prefetch(records[i + 2]->controls.data());
            __builtin_prefetch(records[i + 2]->coefficients.data());
        }
        PolySource* s = records[i];
        if (s->controls.size() == 1 && IsAffine(*s)) {
            LoadLinearSource(*s);
            continue;
        }
        bool limited = false;
        for (PolyControl& c : s->controls) c.value = PolyControlValue(c.a, c.b, c.initial_condition, &limited);
        const bool affine = IsAffine(*s);
        const double ynew = affine ? AffineValue(*s) : PolyTermSum(0, *s);

        // An affine polynomial (every linear E, F, G and H) stamps the same whatever its
        // controls: it has nothing to converge, and no iteration waits for it.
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
