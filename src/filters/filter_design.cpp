/*
 * Turns filter requirements into poles, stage tables, component values and formula texts, and
 * computes the ideal response at a given frequency. DesignFilter runs the chain: Derive normalises
 * the requirements, one synthesis method per response type fills poles, components and texts,
 * Denormalise scales them, and the buildCircuit callback receives the result. The steps share
 * member state and depend on that order. The components, stages.gain and stageText are indexed by
 * stage number from 1, while poles, stageGainFactor and the table's f0, q0 and fn start at 0. With
 * setArrays set the stage table is written from the poles; otherwise the table is the input and
 * the poles come from it.
 */
#include "filters/filter_design.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "expression/math_error.h"
#include "filters/filter_order.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"

namespace ob7::filters {

namespace {


// Text beyond 511 characters is cut off, because snprintf writes no further than the buffer. The
// arguments must match the conversions in the format; strings go in as c_str().
std::string Format(const char* format, auto... args) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

}  // namespace

const char* const kResponseNames[5] = {"Low-Pass", "High-Pass", "Bandpass", "Notch", "Delay"};
const char* const kApproximationNames[5] = {"Butterworth", "Chebyshev", "Bessel", "Elliptic", "Inverse Chebyshev"};
const char* const kCircuitNames[kStageCircuits] = {"Sallen-Key", "MFB",  "Tow-Thomas", "Fleischer-Tow",
                                                    "KHN",        "Acker-Mossberg", "DABP", "Tow-Thomas 2"};
// The half-power point, about 3.0103 dB. With this ripple 10^(rp/10) - 1 comes to 1, so the
// discrimination computed in Derive depends on the attenuation alone.
const double DefaultRippleDb = 10 * std::fabs(std::log10(0.5));

// Shared by all design objects: DesignFilter sets this just before synthesis, and
// SynthesizeBandpassNotch reads it for its order limits. A second design run overwrites it.
int FilterOrder = 0;
// Written by DesignFilter even in an order-only run, and read by StageTableToPoles, which takes 0
// as 1. It has to belong to the design whose table is being converted.
double NormalisingFrequency = 0;

// The row is the circuit, in the order of kCircuitNames, and the column the response type;
// asterisks mark a combination that has no template. Circuit 1 with type 0 gives LM without zeros
// and *** with them. Indexes out of range also give ***, so the result can be used without a null
// check.
const char* ActiveTemplateCode(bool zeros, int circuit, int type) {
    static const char* const plain[kStageCircuits][5] = {
        {"LS", "HS", "PS", "RS", "**"}, {"LM", "HM", "PM", "**", "AM"}, {"LT", "**", "PT", "RT", "AT"},
        {"LF", "HF", "PF", "RF", "AF"}, {"LK", "HK", "PK", "RK", "**"}, {"LA", "**", "PA", "RA", "AA"},
        {"**", "**", "PD", "**", "AD"}, {"LX", "LX", "LX", "LX", "LX"},
    };
    static const char* const withZeros[kStageCircuits][5] = {
        {"LSE", "HSE", "PSE", "RSE", "***"}, {"***", "***", "***", "***", "***"},
        {"***", "***", "***", "***", "***"}, {"LFE", "HFE", "PFE", "RFE", "***"},
        {"***", "***", "***", "***", "***"}, {"***", "***", "***", "***", "***"},
        {"***", "***", "***", "***", "***"}, {"LXE", "LXE", "LXE", "LXE", "***"},
    };
    if (circuit < 0 || circuit >= kStageCircuits || type < 0 || type > 4) return "***";
    return zeros ? withZeros[circuit][type] : plain[circuit][type];
}

// Form 1 selects the second row and every other value the first. Type 4 has no ladder and yields
// the same asterisks as an index out of range.
const char* PassiveTemplateCode(int form, int type) {
    static const char* const names[2][5] = {{"P_LS", "P_HS", "P_PS", "P_NS", "**"},
                                            {"P_LD", "P_HD", "P_PD", "P_ND", "**"}};
    if (type < 0 || type > 4) return "**";
    return names[form == 1 ? 1 : 0][type];
}

CFilterDesign::CFilterDesign(int active) : activeFlag(active) {
    CFilterDesign::SetDefaults();
}

void CFilterDesign::SetDefaults() {
    FilterSpec& s = spec;
    for (int t = 0; t < 5; ++t)
        for (int a = 0; a < 5; ++a)
            for (int k = 0; k < kStages; ++k) s.stageCircuit[t][a][k] = t == kDelay ? kMfb : kSallenKey;
    s.passiveForm = 0;
    s.type = kLowPass;
    s.response = kButterworth;
    // The last type, Delay, starts in mode 2, requirements by order; the others start in mode 1,
    // by bands.
    const int modes[5] = {1, 1, 1, 1, 2};
    std::memcpy(s.specMode, modes, sizeof modes);
    s.sameCircuit = 1;
    s.lowHighOrder = {0, 1000, 1.0, 3, 1.5};
    s.lowPass = {0, DefaultRippleDb, 1000, 20, 2000};
    s.highPass = {0, DefaultRippleDb, 2000, 20, 1000};
    s.bandpass = {1000, 0, DefaultRippleDb, 100, 20, 200, 950, 1050, 900, 1100};
    s.notch = {1000, 0, DefaultRippleDb, 200, 20, 100, 900, 1100, 950, 1050};
    s.bandOrder = {0, 1000, 1.0, 3, 1.5, 10};
    s.delay = {0, 3, 0.001, 1.5};
    s.impedanceScale = 1.0;
    s.sourceLoad = 50;
    std::snprintf(s.opampModel, sizeof s.opampModel, "%s", "$IDEAL");
    s.oddLowPassStage = 0;
    s.oddHighPassStage = 0;
    s.gainAdjustStage = 1;
    setArrays = 1;
    stageEdited = 0;
    orderUsed = 2;
    orderOnly = 0;
    options.formatPoly.Set("5G");
    options.formatComp.Set("5");
    // These two choices survive a reset: they are saved before a fresh FilterOptions replaces the
    // whole structure and put back afterwards. The number formats have to be set after that
    // assignment, since it overwrites them.
    const int viewCircuit = options.viewCircuit, autoScale = options.autoScale;
    options = FilterOptions{};
    options.formatPoly.Set("5G");
    options.formatComp.Set("5");
    options.viewCircuit = viewCircuit;
    options.autoScale = autoScale;
    for (StandardValueFile* f : {&resistorFile, &capacitorFile, &inductorFile}) {
        f->exact = 1;
        f->path.clear();
    }
}

// Only the exact value 2 means by order; anything else counts as by bands. A type out of range
// reads the entry of type 0 instead of running past the array.
int CFilterDesign::SpecModeOfType() const {
    int mode = spec.specMode[spec.type < 0 || spec.type > 4 ? 0 : spec.type];
    return mode == 2 ? 2 : 1;
}

// For low-pass and high-pass stageCount holds only the second-order stages, so an odd order adds
// its first-order stage here: order 5 gives 2 + 1 = 3. The other types get no addition. Both
// output pointers may be null.
int CFilterDesign::GetStageCount(int* odd, int* lowOrHigh) const {
    int isOdd = orderUsed % 2;
    int lh = spec.type == kLowPass || spec.type == kHighPass;
    if (odd) *odd = isOdd;
    if (lowOrHigh) *lowOrHigh = lh;
    return stageCount + (isOdd && lh ? 1 : 0);
}

void CFilterDesign::ResetStageGains() {
    for (double& g : stages.gain) g = 1.0;
}

// Trailing blanks are removed because the text is glued straight into formulas such as U*U+b*U+w.
std::string CFilterDesign::FormatPolyValue(double value) const {
    std::string text = FormatNumberText(value, options.formatPoly.digits, options.formatPoly.style, 0);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string CFilterDesign::FormatCompValue(double value) const {
    std::string text = FormatNumberText(value, options.formatComp.digits, options.formatComp.style, 0);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Stages count from 1. The circuit is stored per type and response, so changing either brings back
// the circuits chosen for that combination. A passive design has one form for the whole ladder,
// whatever the stage number.
int CFilterDesign::GetStageCircuit(int stage) const {
    if (!activeFlag) return spec.passiveForm;
    if (stage < 1 || stage > kStages) return kSallenKey;
    return spec.stageCircuit[spec.type][spec.response][stage - 1];
}

// The circuit argument means a stage circuit for an active design and a ladder form for a passive
// one, matching what GetStageCircuit returns. The zeros flag has no effect on a passive code.
const char* CFilterDesign::GetTemplateCode(bool zeros, int circuit, int type) const {
    return activeFlag ? ActiveTemplateCode(zeros, circuit, type) : PassiveTemplateCode(circuit, type);
}

// Returns 15055 even when orderOnly suppresses the message, so callers can return its result
// directly and still stop. Message 13631 gets integers because its two values are orders.
int CFilterDesign::ShowDesignError(int id, double a, double b) {
    if (!orderOnly) {
        if (id == 13631)
            ReportMessage("AE", id, static_cast<int>(a), static_cast<int>(b));
        else
            ReportMessage("AE", id, a, b);
    }
    return 15055;
}

// The normalised parameters of the requirements of the current type.
int CFilterDesign::Derive(NormalisedSpec& p, double& ratio, double& discrimination) {
    // A reference to the live requirements: the corrections made below, such as a steepness under
    // 1 or a ripple of 0, remain in spec after the call.
    FilterSpec& s = spec;
    const int approx = s.response;
    const bool noRipple = approx == kButterworth || approx == kBessel;
    p = NormalisedSpec{};
    p.order = orderUsed;
    // Neutral values for the branches that return early. DesignFilter uses ratio and
    // discrimination only when it estimates the order from bands.
    ratio = 1;
    discrimination = 10;
    // A ladder between equal terminations passes at 0 dB: it has no gain to give.
    if (!activeFlag)
        s.lowPass.gain = s.highPass.gain = s.bandpass.gain = s.notch.gain = s.lowHighOrder.gain = s.bandOrder.gain = 0;
    // Delay is handled before the mode is looked at, so its requirements are read by order
    // whatever specMode says. The fixed frequency cancels out later: SynthesizeDelay multiplies
    // resistanceScale by fixedResistor, and that product is 10000 for any frequency.
    if (s.type == kDelay) {
        const DelaySpec& d = s.delay;
        p.gain = std::pow(10.0, d.gain / 20);
        p.order = d.order;
        p.steepness = d.steepness < 1 ? 1 : d.steepness;
        if (d.steepness < 1) s.delay.steepness = 1;
        p.frequency = 1000;
        p.ripple = noRipple ? 0 : 1;
        return 0;
    }
    if (SpecModeOfType() == 2) {
        if (s.type == kLowPass || s.type == kHighPass) {
            LowHighOrderSpec& o = s.lowHighOrder;
            p.gain = std::pow(10.0, o.gain / 20);
            p.frequency = o.cutoff;
            p.order = o.order;
            if (o.steepness < 1) o.steepness = 1;
            p.steepness = o.steepness;
            // Three cases: no ripple for Butterworth and Bessel, 1 dB when the field is zero or
            // negative, otherwise the field's value. The field itself is left as typed.
            p.ripple = noRipple ? 0 : o.ripple <= 0 ? 1.0 : o.ripple;
        } else {
            BandOrderSpec& o = s.bandOrder;
            double lo = o.centre * (1 - 1 / (2 * o.q)), hi = o.centre * (1 + 1 / (2 * o.q));
            // A Q of 1/2 or less puts the lower band edge at or below 0 Hz.
            if (lo <= 0) return ShowDesignError(s.type == kBandpass ? 13635 : 13639);
            // With centre 1000 and Q 10 the edges are 950 and 1050, the geometric centre is 998.75
            // and the effective Q is 9.9875.
            p.frequency = std::sqrt(lo * hi);
            // The effective Q of the geometric band stays with the design: the field keeps
            // what the user typed.
            p.q = p.frequency / (hi - lo);
            if (o.steepness < 1) o.steepness = 1;
            p.steepness = o.steepness;
            p.gain = std::pow(10.0, o.gain / 20);
            p.order = o.order;
            p.ripple = noRipple ? 0 : o.ripple <= 0 ? 1.0 : o.ripple;
        }
        return 0;
    }

    // By bands: ripple, discrimination, gain and attenuation first.
    double* rippleField = s.type == kLowPass    ? &s.lowPass.ripple
                          : s.type == kHighPass ? &s.highPass.ripple
                          : s.type == kBandpass ? &s.bandpass.ripple
                                                : &s.notch.ripple;
    // A ripple of 0 would make the denominator of the discrimination 0, and a negative one would
    // put a negative number under the root.
    if (*rippleField <= 0) *rippleField = DefaultRippleDb;
    // The Butterworth field is reset to the half-power value only in a full design, so an
    // order-only run leaves the typed ripple alone. The calculation uses the half-power value in
    // both cases.
    if (approx == kButterworth && !orderOnly) *rippleField = DefaultRippleDb;
    double rp = approx == kButterworth ? DefaultRippleDb : *rippleField;
    const double gainDb = s.type == kLowPass    ? s.lowPass.gain
                          : s.type == kHighPass ? s.highPass.gain
                          : s.type == kBandpass ? s.bandpass.gain
                                                : s.notch.gain;
    const double atten = s.type == kLowPass    ? s.lowPass.attenuation
                         : s.type == kHighPass ? s.highPass.attenuation
                         : s.type == kBandpass ? s.bandpass.attenuation
                                               : s.notch.attenuation;
    // For 20 dB attenuation and 3.01 dB ripple the discrimination is sqrt(99 / 1), about 9.95.
    double denominator = std::pow(10.0, rp / 10) - 1;
    if (denominator != 0) discrimination = std::sqrt((std::pow(10.0, atten / 10) - 1) / denominator);
    p.ripple = noRipple ? 0 : rp;
    p.gain = std::pow(10.0, gainDb / 20);
    p.attenuation = atten;

    if (s.type == kLowPass || s.type == kHighPass) {
        const EdgeSpec& e = s.type == kLowPass ? s.lowPass : s.highPass;
        // Equal edges are refused too, so the steepness and the ratio below are above 1. Edges of
        // 1000 and 2000 give steepness 2 for a low-pass, and 2000 and 1000 give 2 for a high-pass;
        // lower and upper are stored in ascending order in both cases.
        if (s.type == kLowPass && e.stopband <= e.passband) return ShowDesignError(13633);
        if (s.type == kHighPass && e.stopband >= e.passband) return ShowDesignError(13634);
        p.steepness = s.type == kLowPass ? e.stopband / e.passband : e.passband / e.stopband;
        p.frequency = e.passband;
        ratio = std::max(e.passband, e.stopband) / std::min(e.passband, e.stopband);
        p.lower = s.type == kLowPass ? e.passband : e.stopband;
        p.upper = s.type == kLowPass ? e.stopband : e.passband;
        return 0;
    }

    // Also a live reference, because the edge fields are written back at the end. A bandpass needs
    // its passband narrower than its stopband and a notch the reverse. The lower edges must be
    // above 0 Hz, since the code below takes the root of their product and divides by them.
    BandSpec& b = s.type == kBandpass ? s.bandpass : s.notch;
    if (s.type == kBandpass) {
        if (b.passband >= b.stopband) return ShowDesignError(13630);
        if (b.centre - b.passband / 2 <= 0) return ShowDesignError(13635);
        if (b.centre - b.stopband / 2 <= 0) return ShowDesignError(13688);
    } else {
        if (b.passband <= b.stopband) return ShowDesignError(13645);
        if (b.centre - b.passband / 2 <= 0) return ShowDesignError(13639);
        if (b.centre - b.stopband / 2 <= 0) return ShowDesignError(13689);
    }
    double pb = b.passband, sb = b.stopband;
    // The geometric width |e - F²/e| of the band an edge e and its partner about F span.
    auto width = [](double e, double f) {
        if (e == 0) e = 1;
        return std::fabs(e - f * f / e);
    };
    if (approx == kInverseChebyshev) {
        // The prototype has its stopband edge at ω = 1: the band is centred on the
        // stopband edges, and the passband edge that lies farthest out of the geometric
        // band sets the steepness.
        const double lo = b.centre - sb / 2, hi = b.centre + sb / 2;
        const double f = std::sqrt(lo * hi);
        // Example for a bandpass with centre 1000, passband 100 and stopband 200: the stopband
        // edges 900 and 1100 give f = 994.99, the passband edges 950 and 1050 give widths 92.1 and
        // 107.1, and the steepness is 200 / 107.1 = 1.867.
        const double w[2] = {width(b.centre - pb / 2, f), width(b.centre + pb / 2, f)};
        p.frequency = f;
        p.q = f / sb;
        if (s.type == kBandpass) {
            const double pw = std::max(w[0], w[1]);
            p.steepness = ratio = pw > 0 ? sb / pw : 1e9;
            p.lower = pw;
            p.upper = sb;
        } else {
            const double pw = std::min(w[0], w[1]);
            p.steepness = ratio = pw / sb;
            p.lower = sb;
            p.upper = pw;
        }
    } else {
        const double lo = b.centre - pb / 2, hi = b.centre + pb / 2;
        const double f = std::sqrt(lo * hi);
        // The same bandpass of centre 1000, passband 100 and stopband 200 is now centred on 950
        // and 1050, so f = 998.75. The stopband edges give widths 208.3 and 193.2; the smaller is
        // the harder demand, and the steepness becomes 1.932.
        const double w[2] = {width(b.centre - sb / 2, f), width(b.centre + sb / 2, f)};
        p.frequency = f;
        if (s.type == kBandpass) {
            // The nearer stopband edge sets the steepness; the elliptic estimate takes
            // the same geometric widths as the design.
            double sw = std::min(w[0], w[1]);
            p.steepness = ratio = sw / pb;
            p.q = f / pb;
            p.lower = pb;
            p.upper = sw;
        } else {
            // For a notch the wider of the two stopband widths is the harder demand, so it sets
            // the steepness; the smaller one would leave one stopband edge short of its
            // attenuation.
            double sw = std::max(w[0], w[1]);
            if (pb / sw <= 1) {
                b.passband = 2 * sw;
                pb = 2 * sw;
            }
            p.steepness = ratio = pb / sw;
            p.q = f / pb;
            p.lower = sw;
            p.upper = b.passband;
        }
    }
    // These are the arithmetic edges around the centre as entered, not the geometric widths the
    // design worked with.
    b.passLow = b.centre - b.passband / 2;
    b.passHigh = b.centre + b.passband / 2;
    b.stopLow = b.centre - b.stopband / 2;
    b.stopHigh = b.centre + b.stopband / 2;
    return 0;
}

// Returns 0 or 15055 with the message already shown. Order matters throughout: the synthesis needs
// the reset arrays and the normalised parameters, Denormalise needs the finished normalised
// values, and the callback needs both values and texts. A nonzero build forces the callback, which
// otherwise runs only with the viewCircuit option.
int CFilterDesign::DesignFilter(int build) {
    // Only the faults of this design count; a value that underflows to zero (the series
    // of the elliptic functions, a vanishing stopband) is none.
    std::feclearexcept(FE_ALL_EXCEPT);
    auto mathFault = [] {
        std::feclearexcept(FE_UNDERFLOW);
        return CheckMathError();
    };
    // 1. Reset.
    if (setArrays) {
        // Cleared only when the table is to be recomputed. With setArrays at 0 these arrays hold
        // the edited stages and are the input of the synthesis.
        std::memset(stages.fn, 0, sizeof stages.fn);
        std::memset(stages.f0, 0, sizeof stages.f0);
        std::memset(stages.q0, 0, sizeof stages.q0);
    }
    poles = PoleSet{};
    std::memset(stageGainFactor, 0, sizeof stageGainFactor);
    std::memset(protoZero_, 0, sizeof protoZero_);
    std::memset(protoBw_, 0, sizeof protoBw_);
    std::memset(protoW0Sq_, 0, sizeof protoW0Sq_);
    responseText.clear();
    prototypeText.clear();
    frequencyDefineText.clear();
    gainAdjustNeeded = 0;
    realPoleEntry_ = -1;
    for (int i = 0; i < 12; ++i)
        for (double& v : components.r[i]) v = kNotUsed;
    // A circuit writes only the resistors it has; the rest keep this mark. The capacitors start at
    // 1 because the normalised formulas count on it: the KHN and DABP cases read C[0][k] without
    // setting it, and the high-pass MFB case sets only C[2]. Another start value would shift those
    // stages.
    for (int i = 0; i < 5; ++i) {
        for (double& v : components.c[i]) v = 1.0;
        for (double& v : components.l[i]) v = 1.0;
    }
    for (std::string& t : stageText) t.clear();

    // 2. The normalised parameters; 3. the order from the bands.
    NormalisedSpec p;
    double ratio = 1, discrimination = 10;
    if (int failed = Derive(p, ratio, discrimination)) return failed;
    // Only requirements by bands are estimated. In the by-order mode and for Delay the order that
    // Derive copied from the specification stands.
    if (spec.type != kDelay && SpecModeOfType() == 1)
        p.order = EstimateFilterOrder(spec.response, ratio, discrimination, p.ripple, p.attenuation, p.lower,
                                      p.upper, orderUsed);
    int n = p.order;

    // 4. A passive Chebyshev ladder needs an odd order.
    if (!activeFlag && (spec.response == kChebyshev || spec.response == kInverseChebyshev) && n % 2 == 0) {
        // The message appears only when the user gave the order. An order estimated from bands is
        // raised silently, for example from 4 to 5, which keeps it at least as selective.
        if (SpecModeOfType() == 2 && !orderOnly) ReportMessage("AE", 13650);
        ++n;
    }
    // 5. The inverse Chebyshev prototype is normalised at its stopband edge.
    if (spec.response == kInverseChebyshev) {
        // A low-pass with passband 1000 and steepness 2 is normalised at 2000, a high-pass with
        // passband 2000 at 1000. The band types need no step here when given by bands, because
        // Derive has already centred them on the stopband edges.
        if (spec.type == kLowPass) p.frequency *= p.steepness;
        if (spec.type == kHighPass) p.frequency /= p.steepness;
    }
    // 6. Store.
    NormalisingFrequency = p.frequency;
    spec.normalisingFrequency = p.frequency;
    // Ripple 0 stands for a response without ripple in the normalised parameters; the
    // specification stores the half-power value in its place.
    spec.rippleUsed = p.ripple == 0 ? DefaultRippleDb : p.ripple;
    spec.linearGain = p.gain;
    // The low-pass, high-pass and delay syntheses spread the gain with an exponent of 1 / (n / 2),
    // which needs at least one second-order stage.
    if (n < 2) n = 2;
    orderUsed = n;
    p.order = n;
    current_ = p;
    // An order-only run ends here with the order and the normalising frequency updated. The poles,
    // components and texts have been reset by then and stay empty until a full design runs.
    if (orderOnly) return 0;

    // 8. Checks.
    if (spec.type == kBandpass && p.steepness < 1) return ShowDesignError(13644);
    if (spec.type == kNotch && p.steepness < 1) return ShowDesignError(13645);
    if (n > kMaxFilterOrder) return ShowDesignError(13631, n, kMaxFilterOrder);
    if (spec.response == kBessel && n > kMaxBesselOrder) return ShowDesignError(13632);

    // 9. Denormalisation constants.
    const double F = p.frequency;
    // At F = 1000 a normalised resistor of 1 becomes 15915 ohms and a normalised capacitor of 1
    // becomes 1 / (100 * F²) = 10 nF. Their product is 1 / angularFrequency, so a unit RC lands on
    // F. The fixedResistor is chosen so that scaling turns it into 10000 ohms.
    resistanceScale = F * 100 / (2 * std::numbers::pi);
    angularFrequency = 2 * std::numbers::pi * F;
    fixedResistor = 10000 / resistanceScale;
    fixedCapacitor = 1e-8;

    // 10.
    prototypeText = ".define LP \r\n";
    if (!activeFlag) ResetStageGains();
    // The two edges coincide for types without a band; the bandpass and notch case replaces them.
    BandEdgeLow = BandEdgeHigh = F;

    // 11. The stages of the response type.
    FilterOrder = n;
    int result = 0;
    switch (spec.type) {
    case kLowPass:
    case kHighPass:
        // Second-order stages only. The first-order stage of an odd order is added by
        // GetStageCount.
        stageCount = n / 2;
        if (spec.type == kHighPass) responseText = ".define HP \r\n";
        result = spec.type == kHighPass ? SynthesizeHighPass(p) : SynthesizeLowPass(p);
        break;
    case kBandpass:
    case kNotch:
        // An active band filter turns each prototype pair into two second-order stages and a real
        // pole into one, which makes n stages in all.
        stageCount = activeFlag ? n : n / 2;
        responseText = spec.type == kBandpass ? ".define BP \r\n" : ".define BR\r\n";
        BandEdgeLow = F * (1 - 1 / (2 * p.q));
        BandEdgeHigh = F * (1 + 1 / (2 * p.q));
        result = SynthesizeBandpassNotch(spec.type == kNotch, p);
        break;
    case kDelay:
        stageCount = n / 2;
        responseText = ".define AP \r\n";
        result = SynthesizeDelay(p);
        break;
    default: break;
    }
    // A refused design stops before scaling and before the callback. The orderDesigned value read
    // by IdealResponse and the lastGoodSpec copy keep what they had.
    if (result) return result;
    orderDesigned = n;

    // 12. Real component values; 13. texts.
    Denormalise();
    WriteTexts();
    // 14. The gain adjustment stage takes up what the stages leave.
    if (setArrays && stageCount + 1 < kStages)
        stages.gain[stageCount + 1] = gainProduct > 0 ? p.gain / gainProduct : 1.0;

    // 15. The circuit.
    if ((build || options.viewCircuit) && buildCircuit) {
        result = buildCircuit(*this, stageCount, n);
        if (result == 0) result = mathFault();
    }
    // 16.
    descriptionText.clear();
    // The stage texts and the description exist only while the callback runs. Code that needs them
    // must take them inside buildCircuit; the prototype, response and frequency texts stay
    // available after the design.
    for (std::string& t : stageText) t.clear();
    // 17.
    if (result == 0) result = mathFault();
    // An arithmetic fault is a failure like any other: shown once, here.
    if (result == kMsgPending) {
        ReportMessage("AE", kMsgPending);
        result = 15055;
    }
    // Stored only when the synthesis, the callback and the arithmetic check have all succeeded, so
    // it stays a specification that can be returned to.
    if (result == 0) lastGoodSpec = spec;
    return result;
}

// Works in two steps for an active design: first from normalised to real units at the design
// frequency, then by the impedance scale. Delay stages are computed in real units and take only
// the second step. Resistors are multiplied by z and capacitors divided by it, so the RC products
// and with them the frequencies do not move. Entries marked unused or shorted are multiplied like
// the rest.
void CFilterDesign::Denormalise() {
    const double z = spec.impedanceScale;
    if (activeFlag) {
        if (spec.type != kDelay) {
            for (auto& column : components.r)
                for (double& v : column) v *= resistanceScale;
            for (auto& column : components.c)
                for (double& v : column) v /= resistanceScale * angularFrequency;
        }
        for (auto& column : components.r)
            for (double& v : column) v *= z;
        for (auto& column : components.c)
            for (double& v : column) v /= z;
    } else {
        // LadderValues has already produced farads and henries. Dividing C and multiplying L by
        // the same factor leaves L * C unchanged, so the resonances stay where they were.
        for (auto& column : components.c)
            for (double& v : column) v /= z;
        for (auto& column : components.l)
            for (double& v : column) v *= z;
        for (int i = 0; i < 2; ++i)
            for (double& v : components.r[i]) v *= z;
    }
}

// U is the frequency variable in which the low-pass, high-pass and band formulas are written, S
// divided by 2*PI*F. The low-pass type has no second sentence, because the description already
// opens with its response.
void CFilterDesign::WriteTexts() {
    frequencyDefineText = ".define U (S/(2*PI*" + FormatPolyValue(current_.frequency) + "))\r\n";
    descriptionText = "LP = Ideal low-pass response based upon choice of filter type and response. \r\n";
    static const char* const sentences[5] = {
        nullptr,
        "HP = Ideal high-pass response transformed from the low pass response.  \r\nThe circuit above is designed to "
        "match this transfer response. \r\n",
        "BP = Ideal bandpass response transformed from the low pass response.  \r\nThe circuit above is designed to "
        "match this transfer response. \r\n",
        "BR = Ideal notch response transformed from the low pass response.  \r\nThe circuit above is designed to "
        "match this transfer response. \r\n",
        "AP = Ideal delay response transformed from the low pass response.  \r\nThe circuit above is designed to "
        "match this transfer response. \r\n",
    };
    if (sentences[spec.type]) descriptionText += sentences[spec.type];
}

// ---------------------------------------------------------------------------------------
// Low-pass and high-pass stages.

void CFilterDesign::PoleSetFromQuadratic(int n, int k) {
    // Solves s² + b*s + w2 and stores sigma as a positive number, the pole lying at -sigma. With b
    // = 1.414 and w2 = 1 the discriminant is -2, giving sigma = omega = 0.707. For two real poles
    // only the slower one is kept: b = 2.5 and w2 = 1 give 0.5, and the pole at 2 is not stored.
    int e = k - 1;
    double b = poles.bw[e], w2 = poles.w0Sq[e];
    double d = b * b - 4 * w2;
    if (d < 0) {
        poles.sigma[e] = b / 2;
        poles.omega[e] = std::sqrt(-d) / 2;
    } else {
        poles.sigma[e] = (b - std::sqrt(d)) / 2;
        poles.omega[e] = 0;
    }
    if (k >= kStages) return;
    // The next entry is either the real pole of an odd order, after the last pair, or the mirror
    // image of this pair. When the pairs are worked through in ascending order, the mirror image
    // is replaced by the following pair.
    if (n % 2 == 1 && k == n / 2) {
        poles.sigma[k] = poles.bw[k] / 2;
        poles.omega[k] = 0;
    } else {
        poles.sigma[k] = poles.sigma[e];
        poles.omega[k] = -poles.omega[e];
    }
}

// The way back from an edited stage table to normalised poles, used when setArrays is 0. It
// converts the two entries k - 1 and k. With F = 1000, a low-pass stage of 1200 Hz and Q 2 gives
// w0Sq = 1.44 and bw = 0.6. The x argument scales the zero frequencies of the band types only.
void CFilterDesign::StageTableToPoles(int response, double x, int n, int k) {
    double F = NormalisingFrequency == 0 ? 1 : NormalisingFrequency;
    for (int e = k - 1; e <= k && e < kStages; ++e) {
        // Entry n / 2 of an odd low-pass or high-pass is the single real pole and has no Q of its
        // own. It is recognised only while the last pair is being handled.
        bool oddEntry = (response == kLowPass || response == kHighPass) && n % 2 == 1 && k == n / 2 && e == k;
        // A Q of 0 is replaced in the table itself, since the bandwidth below divides by it.
        if (stages.q0[e] == 0) stages.q0[e] = 1;
        double pf = stages.f0[e] / F;
        // A high-pass pair's table holds its own frequency F/ω0 of the prototype pair.
        if (response == kHighPass && !oddEntry) pf = stages.f0[e] == 0 ? 0 : F / stages.f0[e];
        if (oddEntry) {
            // The bandwidth is stored as twice the pole, because PoleSetFromQuadratic halves it
            // again. The high-pass form undoes the F / sigma that SynthesizeHighPass writes to the
            // table.
            poles.bw[e] = response == kLowPass ? 2 * pf : (pf == 0 ? 0 : 2 / pf);
        } else {
            poles.w0Sq[e] = pf * pf;
            poles.bw[e] = pf / stages.q0[e];
        }
        double z = 0;
        if (stages.fn[e] != 0) {
            switch (response) {
            case kLowPass: z = stages.fn[e] / F; break;
            case kHighPass: z = F / stages.fn[e]; break;
            case kBandpass:
            // The band types keep their zeros in other units than low-pass and high-pass. With x =
            // 1 / (2π) a zero at the centre gives zeroWSq = 0.0253 rather than 1, which is why the
            // band code multiplies by 4π² before using it in a formula in U.
            case kNotch: z = x * stages.fn[e] / F; break;
            default: z = 0; break;
            }
        }
        poles.zeroWSq[e] = z * z;
    }
    if (response == kLowPass || response == kHighPass) {
        PoleSetFromQuadratic(n, k);
    } else if (response == kBandpass || response == kNotch) {
        if (n % 2 == 1 && k == n) {
            // The stage made from the real pole sits at the centre: its gain factor is
            // the one the requirements gave it, from the edited Q.
            const double qs = stages.q0[k - 1];
            // At the centre U / (U² + U / Q + 1) has magnitude Q, so a bandpass stage needs g / Q
            // to pass g there.
            stageGainFactor[k - 1] = response == kNotch ? stages.gain[k] : stages.gain[k] / qs;
            return;
        }
        // The normalised centre in hertz, 0.159, at which U has magnitude 1.
        const double f0 = 1 / (2 * std::numbers::pi);
        const double g = stages.gain[k];
        for (int e = k - 1; e <= k && e < kStages; ++e) {
            double fp = std::sqrt(poles.w0Sq[e]) / (2 * std::numbers::pi);
            double qs = stages.q0[e];
            if (response == kNotch) {
                // The notch's centre lies in its stop band: g is the stage's pass-band factor.
                stageGainFactor[e] = g;
            } else if (HasZeros()) {
                double fz2 = poles.zeroWSq[e];
                double denominator = std::fabs(fz2 - f0 * f0);
                // A zero exactly on the centre has no finite factor for a given gain there. The
                // entry then keeps the 0 that DesignFilter put in.
                if (denominator == 0) continue;
                stageGainFactor[e] = g * std::sqrt(std::pow(fp * fp - f0 * f0, 2) + std::pow(fp * f0 / qs, 2)) / denominator;
            } else {
                // A stage tuned away from the centre is down at the centre by the square root in
                // this line; multiplying by it makes the stage pass g there. For a pole at 1.1
                // times the centre with Q 10 the root is 2.155, bw is 0.11, and the factor is
                // 0.237 * g.
                stageGainFactor[e] = poles.bw[e] * g * std::sqrt(qs * qs * std::pow(f0 / fp - fp / f0, 2) + 1);
            }
        }
    }
}

namespace {

// The capacitor of low-pass Sallen-Key and MFB stages without zeros: a decade below the
// first of 1, 0.1, 0.01 ... at which the stage's discriminant is positive. Returns the
// capacitor, or a negative value below 1e-12 when none works.
double CapacitorPreStep(bool sallenKey, double b, double w2, double K) {
    // The same expression stands under the root in the resistor formulas of LowPassComponents, so
    // a positive value here means real resistors. For a Sallen-Key stage with K below 1 it can
    // stay negative however small the capacitor gets.
    auto discriminant = [&](double c0) {
        return sallenKey ? b * b - 4 * w2 * (c0 + 1 - K) : b * b - 4 * w2 * c0 * (1 + K);
    };
    double c0 = 1.0;
    if (discriminant(c0) > 0) return c0;
    for (;;) {
        double d = discriminant(c0);
        // The capacitor is divided before the test result is used, which puts the answer a decade
        // below the first value that works. For Sallen-Key with b² = 2, w2 = 1 and K = 1, the
        // value 1 fails, 0.1 passes and 0.01 is returned, so the root stays well away from 0.
        c0 /= 10;
        if (c0 < 1e-12) return -c0;
        if (d > 0) return c0;
    }
}

}  // namespace

// Serves both low-pass and high-pass Sallen-Key stages with a zero. It takes no stage gain: the
// section realises the gain its Q demands and records it in gainProduct, leaving the rest to the
// gain adjustment stage.
int CFilterDesign::NotchSectionLowPass(int k, bool high) {
    int e = k - 1;
    double sigma = poles.sigma[e], omega = poles.omega[e];
    double w2 = poles.w0Sq[e], w0 = std::sqrt(w2), z2 = poles.zeroWSq[e];
    double m = sigma * sigma + omega * omega;
    double a = z2 / m;
    // x is the amplifier gain that yields the wanted Q, 2 * sigma / w0 being 1 / Q. For a = 4 and
    // Q = 1 it is 1.5 * 5 / 6 = 1.25. It turns negative for Q below 0.4, which is refused with the
    // Q in the message.
    double x = (2.5 - 2 * sigma / w0) * (a + 1) / (1.5 * a);
    if (x < 0) return ShowDesignError(13643, w0 / poles.bw[e]);
    double T = fixedResistor;
    auto& R = components.r;
    auto& C = components.c;
    if (!high) {
        R[0][k] = (a + 1) / (3 * a);
        R[1][k] = 2 * R[0][k];
        R[2][k] = 2 * (a + 1) / 9;
        C[0][k] = 4.5 * a / ((a + 1) * w0);
        C[1][k] = C[0][k] * 2 / 9;
        C[2][k] = C[0][k] / (1.5 * a);
        C[3][k] = C[2][k] / 2;
        // The section's gain at zero frequency: with x = 1.25 and a = 4 it is exactly 1.
        gainProduct *= x * a / (a + 1);
        if (x < 1) {
            // An amplifier cannot go below unity gain, so for x < 1 it becomes a follower and the
            // load resistor is split into a divider. The two parts still add up to a + 1, so the
            // network ahead sees the same load. From x = 1 upwards R[5] and R[6] give the gain 1 +
            // (x - 1).
            R[3][k] = x * (a + 1);
            R[7][k] = (1 - x) * (a + 1);
            R[5][k] = kNotUsed;
            R[6][k] = kShort;
        } else {
            R[3][k] = a + 1;
            R[7][k] = kShort;
            R[5][k] = T;
            R[6][k] = (x - 1) * T;
        }
    } else {
        // The high-pass section exchanges resistors and capacitors of the low-pass one, each value
        // being the reciprocal of its counterpart: the low-pass R[0] = (a + 1) / (3 * a) becomes
        // C[0] = 3 * a / (a + 1). A change to one branch needs the matching change in the other.
        C[0][k] = 3 * a / (a + 1);
        C[1][k] = 1.5 * a / (a + 1);
        C[2][k] = 4.5 / (a + 1);
        R[0][k] = (a + 1) * w0 / (4.5 * a);
        R[2][k] = (a + 1) * w0 / 3;
        R[3][k] = 2 * R[2][k];
        gainProduct *= x * a / (a + 1);
        // u is the C[1] of the low-pass branch; its reciprocal is the resistor here. For x < 1
        // that resistor is split into two parts in the ratio 1 - x to x whose sum is still 1 / u.
        double u = (4.5 * a / ((a + 1) * w0)) * 2 / 9;
        if (x < 1) {
            R[1][k] = kNotUsed;
            R[7][k] = (1 - x) / u;
            R[8][k] = x / u;
            C[3][k] = kNotUsed;
            C[4][k] = 1 / (a + 1);
            R[5][k] = kNotUsed;
            R[6][k] = kShort;
        } else {
            R[1][k] = 1 / u;
            C[3][k] = 1 / (a + 1);
            C[4][k] = kNotUsed;
            R[7][k] = kShort;
            R[8][k] = kNotUsed;
            R[5][k] = T;
            R[6][k] = (x - 1) * T;
        }
    }
    return 0;
}

// The Fleischer-Tow stage with zeros of every response: the biquad of pole (b, w0), whose
// feed-forward resistor r5 places the zero.
void CFilterDesign::FleischerTowWithZeros(int k, double b, double w0, double r5) {
    // The caller passes r5 as the pole frequency divided by the square of the zero, both in the
    // variable of the stage; for a high-pass that means the transformed values. The stage gain has
    // no part in it.
    auto& R = components.r;
    R[0][k] = R[3][k] = 1 / b;
    R[1][k] = R[2][k] = R[4][k] = R[6][k] = R[7][k] = 1 / w0;
    R[5][k] = r5;
}

// The Tow-Thomas 2 stage with zeros of every response: pole (b, w2), the zero's resistor r1.
void CFilterDesign::TowThomas2WithZeros(int k, double r1, double b, double w2) {
    // With all capacitors and the other loop resistors at 1, R[4] alone carries the square of the
    // pole frequency and R[1] the square of the zero, both as reciprocals.
    auto& R = components.r;
    auto& C = components.c;
    R[0][k] = R[2][k] = kNotUsed;
    R[1][k] = r1;
    R[3][k] = 1 / b;
    R[4][k] = 1 / w2;
    R[5][k] = R[6][k] = R[7][k] = 1;
    C[0][k] = C[1][k] = C[2][k] = 1;
}

// The loop of a Tow-Thomas 2 stage without zeros: the damping resistor r3, the two
// integrators of pole frequency w0 and the inverter of fixed resistors.
void CFilterDesign::TowThomas2Loop(int k, double r3, double w0) {
    // R[5] and R[6] are equal, so the inverter has gain 1 whatever their value; scaling a low-pass
    // or band design makes them 10000 ohms. The C[0] entry and the input resistors are left to the
    // caller.
    auto& R = components.r;
    auto& C = components.c;
    C[1][k] = C[2][k] = 1;
    R[3][k] = r3;
    R[4][k] = R[7][k] = 1 / w0;
    R[5][k] = R[6][k] = fixedResistor;
}

// Fills column k of the components with normalised values for gain K at zero frequency. Poles must
// be ready for entry k - 1. A circuit missing from the switch leaves the column at its reset
// values and returns 0.
int CFilterDesign::LowPassComponents(int c, int k, double K, bool zeros) {
    int e = k - 1;
    double w2 = poles.w0Sq[e], w0 = std::sqrt(w2), b = poles.bw[e], z2 = poles.zeroWSq[e];
    auto& R = components.r;
    auto& C = components.c;
    switch (c) {
    case kSallenKey:
        if (zeros) return NotchSectionLowPass(k, false);
        [[fallthrough]];
    case kMfb: {
        double c0 = 1.0;
        if (!zeros) {
            c0 = CapacitorPreStep(c == kSallenKey, b, w2, K);
            // The helper reports failure as the negative of the last capacitor tried, so the sign
            // is turned back for the message.
            if (c0 < 0) return ShowDesignError(13648, -c0);
        }
        C[0][k] = c0;
        if (c == kSallenKey) {
            // With b² = 2, w2 = 1, K = 1 and c0 = 0.01 the root is 1.4, R[0] is 0.711 and R[1] is
            // 140.7. As a check, (R[0] + R[1]) / (R[0] * R[1]) with the second capacitor at 1
            // returns b = 1.414.
            R[0][k] = 2 / (b + std::sqrt(b * b - 4 * w2 * (c0 + 1 - K)));
            R[1][k] = 1 / (R[0][k] * c0 * w2);
            if (K == 1) {
                R[2][k] = kNotUsed;
                R[3][k] = kShort;
            } else {
                // The ratio R[3] / R[2] is K - 1, which gives the amplifier the gain K, and the
                // two in parallel equal R[0] + R[1], the resistance on its other input. At K = 1
                // the first formula would divide by 0, hence the separate follower case.
                R[2][k] = (R[0][k] + R[1][k]) * K / (K - 1);
                R[3][k] = (R[0][k] + R[1][k]) * K;
            }
        } else {
            R[1][k] = 2 * (1 + K) / (b + std::sqrt(b * b - 4 * c0 * (1 + K) * w2));
            // The ratio R[1] / R[0] sets the gain K, and R[2] then closes the pole frequency
            // through R[1] * R[2] * c0 = 1 / w2.
            R[0][k] = R[1][k] / K;
            R[2][k] = 1 / (R[1][k] * c0 * w2);
        }
        break;
    }
    case kTowThomas:
    case kAckerMossberg:
        R[0][k] = 1 / b;
        R[1][k] = R[2][k] = 1 / w0;
        R[3][k] = 1 / (K * w0);
        R[4][k] = R[5][k] = 1 / b;
        break;
    case kFleischerTow:
        if (!zeros) {
            R[0][k] = 1 / b;
            R[1][k] = R[2][k] = 1 / w0;
            R[6][k] = R[7][k] = 1e6;
            R[3][k] = R[4][k] = kNotUsed;
            R[5][k] = R[1][k] / K;
        } else {
            FleischerTowWithZeros(k, b, w0, w0 / z2);
            // The stage is (U² + z2) / (U² + b*U + w2), so its gain at zero frequency is z2 / w2
            // whatever K was asked for. FinishStageGains makes up the difference.
            gainProduct *= z2 / w2;
        }
        break;
    case kKhn: {
        R[0][k] = R[1][k] = 1;
        // y equals 1 / (2 * K - 1), so K has to exceed 0.5 for positive resistors.
        // SynthesizeLowPass refuses a total gain under 0.5 before it comes here.
        double A = 2 * K / (2 * K - 1), y = A - 1;
        R[2][k] = A / (2 * y);
        R[5][k] = A / 2;
        R[4][k] = 2 * y * b / (A * C[1][k] * w2);
        R[3][k] = y / (R[4][k] * C[0][k] * C[0][k] * w2);
        break;
    }
    case kTowThomas2:
        if (!zeros) {
            R[0][k] = R[2][k] = kNotUsed;
            C[0][k] = kNotUsed;
            R[1][k] = 1 / (w0 * K);
            TowThomas2Loop(k, 1 / b, w0);
        } else {
            TowThomas2WithZeros(k, 1 / z2, b, w2);
            gainProduct *= z2 / w2;
        }
        break;
    default: break;
    }
    return 0;
}

int CFilterDesign::HighPassComponents(int c, int k, double K, bool zeros) {
    int e = k - 1;
    double w2 = poles.w0Sq[e], b = poles.bw[e], z2 = poles.zeroWSq[e];
    // Replacing U by 1 / U turns the prototype pair into a high-pass pair: b = 0.6 and w2 = 1.44
    // become bh = 0.417 and w2h = 0.694, with Q still 2. A missing zero is set to 1 so that
    // nothing divides by 0.
    double w2h = 1 / w2, bh = b / w2, zh2 = z2 == 0 ? 1 : 1 / z2;
    auto& R = components.r;
    auto& C = components.c;
    double T = fixedResistor;
    switch (c) {
    case kSallenKey:
        if (zeros) {
            return NotchSectionLowPass(k, true);
        } else {
            double t = K - 1;
            // Both capacitors stay at 1. For K of at least 1 the expression under the root is
            // positive without any search for a capacitor, unlike in the low-pass stage.
            R[1][k] = 4 / (bh + std::sqrt(bh * bh + 8 * t * w2h));
            R[0][k] = 1 / (R[1][k] * w2h);
            if (K == 1) {
                R[2][k] = kNotUsed;
                R[3][k] = kShort;
            } else {
                // The ratio R[3] / R[2] is K - 1, which again makes the amplifier gain K.
                R[2][k] = t * R[0][k] * R[1][k] / (R[0][k] + R[1][k]);
                R[3][k] = t * R[2][k];
            }
        }
        break;
    case kMfb:
        R[1][k] = (2 * K + 1) / bh;
        R[0][k] = bh * K / ((2 * K + 1) * w2h);
        // Two capacitors remain at 1, and this one sets the gain to K.
        C[2][k] = 1 / K;
        break;
    case kFleischerTow:
        if (!zeros) {
            R[0][k] = 1 / bh;
            R[1][k] = R[2][k] = 1 / std::sqrt(w2h);
            R[6][k] = R[7][k] = 1e6;
            R[5][k] = kNotUsed;
            R[3][k] = R[0][k] / K;
            R[4][k] = R[6][k] / K;
        } else {
            FleischerTowWithZeros(k, bh, std::sqrt(w2h), 1 / (zh2 * (1 / std::sqrt(w2h))));
        }
        break;
    case kKhn:
        R[0][k] = R[1][k] = 1;
        R[2][k] = K / (2 * K - 1);
        R[5][k] = K;
        R[4][k] = bh * (2 * K - 1) / (K * C[1][k] * w2h);
        R[3][k] = (2 * K - 1) / (R[4][k] * C[0][k] * C[0][k] * w2h);
        break;
    case kTowThomas2:
        if (!zeros) {
            // The real 10 nF expressed in normalised units, so that Denormalise brings it back to
            // 10 nF: cn is 1 at F = 1000 and 100 at F = 10000. The resistors below divide by it to
            // keep the pole where it belongs.
            double cn = fixedCapacitor * resistanceScale * angularFrequency;
            R[0][k] = R[1][k] = R[2][k] = kNotUsed;
            C[0][k] = cn * K;
            C[1][k] = C[2][k] = cn;
            double v = 1 / (std::sqrt(w2h) * cn);
            R[3][k] = (std::sqrt(w2h) / bh) * v;
            R[4][k] = R[7][k] = v;
            R[5][k] = R[6][k] = T;
        } else {
            TowThomas2WithZeros(k, z2, bh, w2h);
        }
        break;
    default: break;
    }
    return 0;
}

// Limits the remaining gain to between 1e-9 and 1e9, the ratio the gain adjustment stage would
// have to realise. A negative value counts as too small.
int CFilterDesign::GainAdjustChecks(double g) {
    if (g > 1e9) return ShowDesignError(13638);
    if (g < 1e-9) return ShowDesignError(13641);
    return 0;
}

namespace {

// Compares magnitudes relative to the smaller one: 1 and 1.0005 count as equal, 1 and 1.002 do
// not. Signs are ignored.
bool DifferByMoreThanPerMille(double a, double b) {
    a = std::fabs(a);
    b = std::fabs(b);
    return std::fabs(a - b) > 0.001 * std::min(a, b);
}

}  // namespace

// ---- low-pass and high-pass stages ----

// The prototype's poles, the stages' Q and, for a passive design, the ladder values.
int CFilterDesign::BeginLowHighPass(const NormalisedSpec& p) {
    // Starts the running product that the stage circuits with zeros multiply up; a value left from
    // an earlier run would falsify the remaining gain.
    gainProduct = 1;
    if (ComputePoles(spec.response, p.order, p.ripple, p.steepness, p.attenuation, poles))
        return ShowDesignError(13647);
    if (setArrays)
        for (int i = 0; i < p.order && i < kStages; ++i)
            if (poles.bw[i] != 0) stages.q0[i] = std::sqrt(poles.w0Sq[i]) / poles.bw[i];
    // Low-pass and high-pass ladders use a single frequency, so it is passed in both places.
    if (!activeFlag) LadderValues(p.order, p.ripple, spec.sourceLoad, p.frequency, p.frequency);
    return 0;
}

// Stage k's factor of the low-pass prototype response, with the stage gain K.
void CFilterDesign::AddPrototypeFactor(int k, double K, bool zeros) {
    const int e = k - 1;
    const double w2 = poles.w0Sq[e], b = poles.bw[e], z2 = poles.zeroWSq[e];
    // Dividing by z2 makes the factor equal K at zero frequency. Each factor ends in a
    // multiplication sign, so whoever finishes the text must append one more factor, the real
    // pole's or a plain 1.
    if (zeros && z2 != 0)
        prototypeText += FormatPolyValue(K * w2 / z2) + "*(U*U+" + FormatPolyValue(z2) + ")/(U*U+" +
                         FormatPolyValue(b) + "*U+" + FormatPolyValue(w2) + ")*\r\n";
    else
        prototypeText += FormatPolyValue(K * w2) + "/(U*U+" + FormatPolyValue(b) + "*U+" + FormatPolyValue(w2) +
                         ")*\r\n";
}

// The pole (and zero) lines that follow stage k's formula.
void CFilterDesign::AddStagePoleLines(int k, bool zeros) {
    // Sigma is stored positive, and the minus sign here puts the poles in the left half-plane.
    const int e = k - 1;
    stageText[k] += "Poles = " + FormatPolyValue(-poles.sigma[e]) + ", " + FormatPolyValue(-poles.omega[e]) + "j\r\n";
    stageText[k] += "Poles = " + FormatPolyValue(-poles.sigma[e]) + ", " + FormatPolyValue(poles.omega[e]) + "j\r\n";
    if (zeros) stageText[k] += "Zeros = 0.0 , " + FormatPolyValue(-std::sqrt(poles.zeroWSq[e])) + "j\r\n";
}

// After the last second-order stage of an active design: what gain is left for the gain
// adjustment stage.
int CFilterDesign::FinishStageGains(int n, double G, bool zeros) {
    // Without zeros no low-pass or high-pass circuit touches gainProduct, so it is still 1 and
    // this is the whole gain, checked only for its range. With zeros it is what the stages failed
    // to deliver: a wanted gain of 10 against a product of 2.5 leaves 4.
    const double gRest = G / gainProduct;
    if (zeros) {
        gainAdjustNeeded = DifferByMoreThanPerMille(G, gainProduct) ? 1 : 0;
        if (n / 2 + 1 < kStages) {
            components.r[0][n / 2 + 1] = 1;
            components.r[1][n / 2 + 1] = gRest;
        }
    }
    return GainAdjustChecks(gRest);
}

// The components' entry of the odd first-order stage: after the gain adjustment stage
// when there is one.
int CFilterDesign::OddStageEntry(int n, bool zeros) const {
    // An order of 5 has two pairs, so its first-order stage is entry 3, or entry 4 when the gain
    // adjustment stage occupies 3. Valid only after FinishStageGains has decided gainAdjustNeeded.
    return zeros && gainAdjustNeeded ? n / 2 + 2 : n / 2 + 1;
}

// The odd first-order stage's prototype factor and its formula and pole lines.
void CFilterDesign::AddOddStageTexts(int n, const std::string& formula) {
    // The text keeps the number n / 2 + 1 even where OddStageEntry has moved the components one
    // entry further.
    const double sigma = poles.sigma[n / 2];
    prototypeText += FormatPolyValue(sigma) + "/(U+" + FormatPolyValue(sigma) + ")\r\n";
    stageText[n / 2 + 1] = formula + "Pole = " + FormatPolyValue(-sigma) + ",0j\r\n";
}

// For each pair the stage table is either filled or read back, then the components are computed
// and the texts written. The gain left over is settled at the last pair, before the first-order
// stage picks its entry.
int CFilterDesign::SynthesizeLowPass(const NormalisedSpec& p) {
    const int n = p.order;
    const double G = p.gain, F = p.frequency;
    const bool zeros = HasZeros();
    if (int failed = BeginLowHighPass(p)) return failed;
    // The gain is shared equally among the second-order stages; the first-order stage passes 1. A
    // gain of 4 at order 5 gives 2 to each of the two pairs.
    const double K0 = std::pow(G, 1.0 / (n / 2));
    for (int k = 1; k <= n / 2; ++k) {
        const int e = k - 1;
        if (setArrays) {
            stages.fn[e] = std::sqrt(poles.zeroWSq[e]) * F;
            stages.f0[e] = std::sqrt(poles.w0Sq[e]) * F;
        } else {
            StageTableToPoles(kLowPass, 1, n, k);
        }
        double K = stages.gain[k];
        if (activeFlag) {
            const int c = GetStageCircuit(k);
            if (c == kKhn && G < 0.5) return ShowDesignError(13636);
            // Edited gains are kept: the equal share replaces K only when the table is being
            // generated.
            if (setArrays) stages.gain[k] = K = K0;
            if (int failed = LowPassComponents(c, k, K, zeros)) return failed;
        }
        AddPrototypeFactor(k, K, zeros);
        const double w2 = poles.w0Sq[e], b = poles.bw[e], z2 = poles.zeroWSq[e];
        stageText[k] = "F" + (zeros ? Format("%d = %s*(U*U+%s)/(U*U+%s*U+%s)\r\n", k,
                                             FormatPolyValue(z2 == 0 ? K : K * w2 / z2).c_str(),
                                             FormatPolyValue(z2).c_str(), FormatPolyValue(b).c_str(),
                                             FormatPolyValue(w2).c_str())
                                    : Format("%d = %s/(U*U+%s*U+%s)\r\n", k, FormatPolyValue(K * w2).c_str(),
                                             FormatPolyValue(b).c_str(), FormatPolyValue(w2).c_str()));
        AddStagePoleLines(k, zeros);
        if (k == n / 2 && activeFlag)
            if (int failed = FinishStageGains(n, G, zeros)) return failed;
    }
    const double sigma = poles.sigma[n / 2];
    if (n % 2 == 1) {
        if (activeFlag) {
            const int entry = OddStageEntry(n, zeros);
            auto& R = components.r;
            R[0][entry] = 1;
            // With R at 1 the pole lies at 1 / C, which is sigma. Setting R[1] as unused and R[2]
            // as shorted selects the follower form of the same stage.
            components.c[0][entry] = sigma == 0 ? 1 : 1 / sigma;
            R[1][entry] = 1;
            if (spec.oddLowPassStage == 1) {
                R[1][entry] = kNotUsed;
                R[2][entry] = kShort;
            }
        }
        AddOddStageTexts(n, Format("F%d=%s/(U+%s)\r\n", n / 2 + 1, FormatPolyValue(sigma).c_str(),
                                   FormatPolyValue(sigma).c_str()));
    } else {
        // Completes the product, whose last factor ended in a multiplication sign.
        prototypeText += "1\r\n";
    }
    if (setArrays && n / 2 < kStages) stages.f0[n / 2] = F * sigma;
    // IdealResponse evaluates this copy for low-pass and high-pass.
    prototype_ = poles;
    return 0;
}

// A high-pass design is the low-pass prototype with U turned into 1/U: its response has
// factors of its own, and its stages' frequencies are F over the prototype's.
int CFilterDesign::SynthesizeHighPass(const NormalisedSpec& p) {
    const int n = p.order;
    const double G = p.gain, F = p.frequency;
    const bool zeros = HasZeros();
    if (int failed = BeginLowHighPass(p)) return failed;
    const double K0 = std::pow(G, 1.0 / (n / 2));
    for (int k = 1; k <= n / 2; ++k) {
        const int e = k - 1;
        if (setArrays) {
            if (poles.zeroWSq[e] != 0) stages.fn[e] = F / std::sqrt(poles.zeroWSq[e]);
            // The table holds the real high-pass frequency: a prototype pair with w0Sq = 1.44 sits
            // at F / 1.2, or 833 Hz for F = 1000. StageTableToPoles inverts exactly this.
            stages.f0[e] = F / std::sqrt(poles.w0Sq[e]);
        } else {
            StageTableToPoles(kHighPass, 1, n, k);
        }
        double K = stages.gain[k];
        if (activeFlag) {
            const int c = GetStageCircuit(k);
            // The amplifier gain is 1 plus a resistor ratio, and a K below 1 could also make the
            // root in the resistor formula negative.
            if (c == kSallenKey && G < 1) return ShowDesignError(13637);
            if (c == kKhn && G < 0.5) return ShowDesignError(13636);
            if (setArrays) stages.gain[k] = K = K0;
            if (int failed = HighPassComponents(c, k, K, zeros)) return failed;
        }
        AddPrototypeFactor(k, K, zeros);
        const double w2 = poles.w0Sq[e], z2 = poles.zeroWSq[e];
        const double w2h = 1 / w2, bh = poles.bw[e] / w2, zh2 = z2 == 0 ? 0 : 1 / z2;
        // Unlike the prototype text, the response text gets no closing 1, so the last factor of an
        // even order must drop its multiplication sign.
        const char* end = k == n / 2 && n % 2 == 0 ? "\r\n" : "*\r\n";
        if (zeros && z2 != 0)
            responseText += FormatPolyValue(K) + "*(U*U+" + FormatPolyValue(zh2) + ")/(U*U+" + FormatPolyValue(bh) +
                            "*U+" + FormatPolyValue(w2h) + ")*(" + FormatPolyValue(1.0) + ")" + end;
        else
            responseText += FormatPolyValue(K) + "*U*U/(U*U+" + FormatPolyValue(bh) + "*U+" + FormatPolyValue(w2h) +
                            ")" + end;
        stageText[k] = "F" + (zeros ? Format("%d = %s*(U*U+%s)/(U*U+%s*U+%s) \r\n", k, FormatPolyValue(K).c_str(),
                                             FormatPolyValue(zh2).c_str(), FormatPolyValue(bh).c_str(),
                                             FormatPolyValue(w2h).c_str())
                                    : Format("%d = %s*U*U/(U*U+%s*U+%s)\r\n", k, FormatPolyValue(K).c_str(),
                                             FormatPolyValue(bh).c_str(), FormatPolyValue(w2h).c_str()));
        AddStagePoleLines(k, zeros);
        if (k == n / 2 && activeFlag)
            if (int failed = FinishStageGains(n, G, zeros)) return failed;
    }
    const double sigma = poles.sigma[n / 2];
    if (n % 2 == 1) {
        if (activeFlag) {
            const int entry = OddStageEntry(n, zeros);
            auto& R = components.r;
            auto& C = components.c;
            // The three variants place the pole at 1 / sigma, each with an RC product of sigma;
            // they differ in which part carries sigma and in whether the amplifier is wired as a
            // follower.
            if (spec.oddHighPassStage == 0) {
                R[0][entry] = 1;
                C[0][entry] = std::fabs(sigma);
            } else if (spec.oddHighPassStage == 1) {
                R[0][entry] = 1;
                R[1][entry] = kNotUsed;
                R[2][entry] = kShort;
                C[0][entry] = std::fabs(sigma);
            } else {
                C[0][entry] = C[1][entry] = 1;
                R[0][entry] = std::fabs(sigma);
            }
        }
        const std::string inverse = FormatPolyValue(sigma == 0 ? 0 : 1 / sigma);
        AddOddStageTexts(n, Format("F%d=U/(U+%s)\r\n", n / 2 + 1, inverse.c_str()));
        responseText += "U/(U+" + inverse + ")\r\n";
    } else {
        prototypeText += "1\r\n";
    }
    if (setArrays && n / 2 < kStages) stages.f0[n / 2] = sigma == 0 ? 0 : F / sigma;
    prototype_ = poles;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Bandpass and notch stages.

// A frequency far above any stage (the design is normalised to a centre near 0.16 Hz),
// where a notch stage shows its high-frequency pass-band gain.
constexpr double kFarAbove = 1e6;

// Computes the gain of the Sallen-Key section with a zero from its component values, while they
// are still normalised. It therefore belongs after NotchSectionBand and before Denormalise.
double CFilterDesign::NotchSectionMagnitude(double f, int k) const {
    const auto& R = components.r;
    const auto& C = components.c;
    double r1 = R[0][k], r3 = R[2][k], c1 = C[0][k], c3 = C[2][k];
    double r5 = R[5][k] == 0 ? 1 : R[5][k];
    // Below unity gain the amplifier follows and the divider R[7], R[3] takes the gain:
    // the section then sees the divider's whole resistance and the tapped gain.
    double r4 = R[3][k] + R[7][k];
    double gg = (1 + R[6][k] / r5) * R[3][k] / r4;
    std::complex<double> U(0, 2 * std::numbers::pi * f);
    std::complex<double> num = 9.0 * gg * r4 *
                               (2.0 + 3.0 * U * U * c3 * c3 * r1 * r3 + 2.0 * U * U * U * c3 * c3 * r1 * r1 * r3 * c1 +
                                3.0 * U * c3 * r3);
    std::complex<double> den =
        81.0 * r1 * U * c3 * r3 + 27.0 * U * c3 * r1 * r4 + 18.0 * U * U * c1 * r1 * r1 * c3 * r4 -
        18.0 * U * c1 * r1 * gg * r4 + 8.0 * U * U * c1 * c1 * r1 * r1 * r4 +
        12.0 * U * U * U * c1 * c1 * r1 * r1 * r4 * c3 * r3 + 54.0 * U * U * c1 * r1 * r1 * c3 * r3 -
        27.0 * U * U * c1 * r1 * gg * r4 * c3 * r3 + 27.0 * r4 * U * c3 * r3 + 30.0 * U * c1 * r1 * r4 +
        36.0 * U * c1 * r1 * r1 + 27.0 * U * U * c3 * c3 * r1 * r4 * r3 + 18.0 * U * U * U * c1 * r1 * r1 * c3 * c3 * r4 * r3 +
        18.0 * r4 + 45.0 * U * U * c1 * r1 * r4 * c3 * r3 + 54.0 * r1;
    // At f = 0 the expression reduces to gg * r4 / (r4 + 3 * r1), the divider that R[0] + R[1] = 3
    // * r1 forms with the load r4.
    return std::abs(num / den);
}

// The band version of the section, given pole w0 and squared zero z2w in units of U. It follows
// the same plan as NotchSectionLowPass, including the limit at Q = 0.4. With pole and zero equal
// and Q 10, x is 3.2 and the amplifier gets R[6] = 2.2 against R[5] = 1.
int CFilterDesign::NotchSectionBand(int k, double w0, double z2w, double qk) {
    double fp = w0 / (2 * std::numbers::pi), fz = std::sqrt(z2w) / (2 * std::numbers::pi), s = fp * fp + fz * fz;
    auto& R = components.r;
    auto& C = components.c;
    R[0][k] = s / (3 * fz * fz);
    R[1][k] = 2 * R[0][k];
    R[2][k] = s / (4.5 * fp * fp);
    R[3][k] = 4.5 * R[2][k];
    C[0][k] = 1.5 / (2 * std::numbers::pi * fp * R[0][k]);
    C[1][k] = C[0][k] * 2 / 9;
    C[2][k] = fp / (2 * std::numbers::pi * fz * fz * R[0][k]);
    C[3][k] = C[2][k] / 2;
    double x = (2.0 / 3.0) * (fp * fp / (fz * fz) + 1) * (2.5 - 1 / qk);
    if (x < 0) return ShowDesignError(13643, qk);
    if (x <= 1) {
        R[5][k] = kNotUsed;
        R[6][k] = kShort;
        // R[7] has to be taken before the next line shrinks R[3], as both are shares of the
        // original value.
        R[7][k] = (1 - x) * R[3][k];
        R[3][k] = x * R[3][k];
    } else {
        R[5][k] = 1;
        R[6][k] = x - 1;
        R[7][k] = kShort;
    }
    return 0;
}

// Here g is the stage's gain at the filter's centre, and sgf the numerator factor that yields it.
// The caller multiplies gainProduct by g afterwards, so a circuit that realises something else
// multiplies by realised / g here and the g cancels.
int CFilterDesign::BandpassComponents(int c, int k, double g) {
    int e = k - 1;
    double w2 = poles.w0Sq[e], w0 = std::sqrt(w2), b = poles.bw[e];
    double sgf = stageGainFactor[e];
    double a = sgf / b;
    double T = fixedResistor;
    bool zeros = stageUsesZeros_[k];
    double z2w = 4 * std::numbers::pi * std::numbers::pi * poles.zeroWSq[e];
    auto& R = components.r;
    auto& C = components.c;
    const double f0 = 1 / (2 * std::numbers::pi);
    auto biquad = [&](double f) {
        std::complex<double> U(0, 2 * std::numbers::pi * f);
        return std::abs((U * U + z2w) / (U * U + b * U + w2));
    };
    switch (c) {
    case kSallenKey:
        if (!zeros) {
            // t is the amplifier gain, set by R[4] / R[3] = t - 1. The bandwidth comes from 4 - t,
            // so a high Q brings t close to 4: for w2 = 1 and b = 0.1, t is 3.859.
            double r = std::sqrt(2 / w2);
            double t = 4 - r * b;
            R[0][k] = R[1][k] = R[2][k] = r;
            R[4][k] = r * t;
            R[3][k] = r * t / (t - 1);
            double h = (t / r) / std::sqrt(std::pow((4 - t) / r, 2) + std::pow(2 / (r * r) - 1, 2));
            // h is what the section would pass at the centre, and x the share of it that is
            // wanted. The input resistor is split into r / x and r / (1 - x), which in parallel
            // are still r, so the tuning stays put. The split can only attenuate, hence the limits
            // 0 and 1.
            double x = g / h;
            if (!(x > 0 && x < 1)) return ShowDesignError(13646);
            R[0][k] = r / x;
            R[5][k] = r / (1 - x);
            if (R[5][k] <= 0) return ShowDesignError(13638);
        } else {
            if (int failed = NotchSectionBand(k, w0, z2w, stages.q0[e] == 0 ? 1 : stages.q0[e])) return failed;
            gainProduct *= NotchSectionMagnitude(f0, k) / g;
        }
        break;
    case kMfb: {
        double r0 = b / (2 * w2);
        R[1][k] = 2 / b;
        // The same input divider as in the Sallen-Key case, with r0 as the parallel value. Here x
        // equals a / (2 * Q²), so the stage's peak gain has to stay below 2 * Q²: 200 for a Q of
        // 10.
        double x = sgf * r0;
        if (!(x > 0 && x < 1)) return ShowDesignError(13646);
        R[0][k] = r0 / x;
        R[2][k] = r0 / (1 - x);
        break;
    }
    case kTowThomas:
    case kAckerMossberg:
        R[0][k] = 1 / b;
        R[1][k] = R[2][k] = 1 / w0;
        R[4][k] = R[5][k] = 1 / b;
        R[3][k] = 1 / sgf;
        break;
    case kFleischerTow:
        if (!zeros) {
            R[0][k] = 1 / b;
            R[1][k] = R[2][k] = R[6][k] = R[7][k] = 1 / w0;
            R[4][k] = R[5][k] = kNotUsed;
            R[3][k] = 1 / sgf;
        } else {
            FleischerTowWithZeros(k, b, w0, 1 / (z2w * (1 / w0)));
            gainProduct *= biquad(f0) / g;
        }
        break;
    case kKhn: {
        R[0][k] = 1;
        R[1][k] = sgf / b;
        double t = 2 / (b + sgf);
        if (!(t > 0)) return ShowDesignError(13646);
        R[3][k] = t;
        R[4][k] = 1 / (t * w2);
        R[2][k] = R[5][k] = 2 * R[0][k] * R[1][k] / (R[0][k] + R[1][k]);
        break;
    }
    case kDabp: {
        double v = 1 / (w0 * C[0][k]), qk = w0 / b;
        R[1][k] = R[2][k] = v;
        R[3][k] = R[4][k] = T;
        // The circuit's own peak gain is 2. A smaller a is reached by splitting the input
        // resistor, whose parts in parallel keep the value v * qk. From 2 upwards the split
        // disappears and the shortfall is recorded: a = 5 scales the product by 0.4.
        if (a < 2) {
            R[0][k] = 2 * v * qk / a;
            R[5][k] = 2 * v * qk / (2 - a);
        } else {
            R[0][k] = v * qk;
            R[5][k] = kNotUsed;
            gainProduct *= 2 / a;
        }
        break;
    }
    case kTowThomas2:
        if (!zeros) {
            double qk = w0 / b;
            R[0][k] = (qk / w0) / a;
            R[1][k] = R[2][k] = kNotUsed;
            C[0][k] = kNotUsed;
            TowThomas2Loop(k, qk / w0, w0);
        } else {
            TowThomas2WithZeros(k, 1 / z2w, b, w2);
            gainProduct *= biquad(f0) / g;
        }
        break;
    default: break;
    }
    return 0;
}

// Here g is the pass-band factor of the stage, since the centre lies in the stop band. As for the
// bandpass, a circuit that realises another gain corrects gainProduct by realised / g.
int CFilterDesign::NotchComponents(int c, int k, double g, bool realPoleStage) {
    int e = k - 1;
    double w2 = poles.w0Sq[e], w0 = std::sqrt(w2), b = poles.bw[e];
    double qk = stages.q0[e] == 0 ? 1 : stages.q0[e];
    bool zeros = stageUsesZeros_[k];
    double z2w = 4 * std::numbers::pi * std::numbers::pi * poles.zeroWSq[e];
    const double f0 = 1 / (2 * std::numbers::pi);
    auto& R = components.r;
    auto& C = components.c;
    // A stage with zeros passes z2w/w2 below its notch and 1 above: the product of a
    // pair's geometric means of the two is the pair's pass-band gain.
    const double passband = std::sqrt(z2w / w2);
    switch (c) {
    case kSallenKey:
        if (!zeros) {
            if (int failed = NotchSectionBand(k, w0, 1.0, qk)) return failed;
            double fp = w0 / (2 * std::numbers::pi), fz2 = f0 * f0, s = fp * fp + fz2;
            // NotchSectionBand does not hand back its amplifier gain, so it is computed again; the
            // next line turns it into the section's gain at zero frequency. With the pole on the
            // centre and Q 10, x is 3.2 and that gain 1.6.
            double x = (2.0 / 3.0) * (fp * fp / fz2 + 1) * (2.5 - 1 / qk);
            gainProduct *= x * fz2 / s / g;
        } else {
            if (int failed = NotchSectionBand(k, w0, z2w, qk)) return failed;
            // The gains below and above the notch differ, so their geometric mean is what counts
            // towards the product.
            gainProduct *= std::sqrt(NotchSectionMagnitude(0, k) * NotchSectionMagnitude(kFarAbove, k)) / g;
        }
        break;
    case kMfb:
        // These values hold for a stage tuned to the centre, w0 = 1: R[0] and R[2] in parallel
        // make 1 / (2 * qk), and times R[1] that gives 1.
        R[1][k] = 2 * qk;
        R[0][k] = qk;
        R[2][k] = qk / (2 * qk * qk - 1);
        R[4][k] = 1;
        R[3][k] = R[5][k] = 1 / g;
        break;
    case kTowThomas:
    case kAckerMossberg:
    case kKhn: {
        double fp = w0 / (2 * std::numbers::pi);
        double v = qk / (2 * std::numbers::pi * fp * C[0][k]);
        R[0][k] = R[3][k] = v;
        R[1][k] = R[2][k] = v / qk;
        R[6][k] = R[7][k] = R[8][k] = R[9][k] = v;
        R[4][k] = realPoleStage ? kNotUsed : fp * fp * v / (std::fabs(fp * fp - f0 * f0) * qk);
        // The ratio is the distance between the squares of pole and centre, relative to the pole.
        // Either branch makes R[5] equal v * g * fp² / f0², 1.21 * v * g for a pole at 1.1 times
        // the centre. Which of R[10] and R[11] is shorted depends on the side of the centre the
        // pole lies on. A real-pole stage sits on the centre and leaves R[4] out.
        double ratio = (R[0][k] * R[2][k] / R[3][k]) / R[4][k];
        if (fp >= f0) {
            R[5][k] = v * g / (1 - ratio);
            R[10][k] = kNotUsed;
            R[11][k] = kShort;
        } else {
            R[5][k] = v * g / (ratio + 1);
            R[10][k] = kShort;
            R[11][k] = kNotUsed;
        }
        break;
    }
    case kFleischerTow:
        if (!zeros) {
            R[0][k] = 1 / b;
            R[1][k] = R[2][k] = R[6][k] = R[7][k] = 1 / w0;
            R[5][k] = 1 / (R[2][k] * g);
            R[4][k] = R[6][k] / g;
            R[3][k] = R[0][k] / g;
        } else {
            FleischerTowWithZeros(k, b, w0, 1 / (z2w * (1 / w0)));
            gainProduct *= passband / g;
        }
        break;
    case kTowThomas2:
        if (!zeros) {
            R[0][k] = R[2][k] = kNotUsed;
            R[1][k] = w0 / g;
            C[0][k] = g;
            TowThomas2Loop(k, 1 / b, w0);
        } else {
            TowThomas2WithZeros(k, 1 / z2w, b, w2);
            gainProduct *= passband / g;
        }
        break;
    default: break;
    }
    return 0;
}

// Works in two passes. The first turns the low-pass prototype into n second-order stages around
// the centre, or reads them from the edited table. The second computes components and texts from
// those poles, and the gain adjustment stage and prototype text follow.
int CFilterDesign::SynthesizeBandpassNotch(bool notch, const NormalisedSpec& p) {
    const int n = p.order;
    const double G = p.gain, F = p.frequency, Q = p.q == 0 ? 1 : p.q;
    const bool zeros = HasZeros();
    const double f0 = 1 / (2 * std::numbers::pi);
    const double g0 = std::pow(G, 1.0 / n);
    PoleSet proto;
    if (ComputePoles(spec.response, n, p.ripple, p.steepness, p.attenuation, proto)) return ShowDesignError(13647);
    if (setArrays)
        for (int i = 0; i < n && i < kStages; ++i)
            if (proto.bw[i] != 0) stages.q0[i] = std::sqrt(proto.w0Sq[i]) / proto.bw[i];
    gainProduct = 1;
    // The prototype's own values are kept for its text at the end, because poles is reused for the
    // transformed stages.
    std::memcpy(protoZero_, proto.zeroWSq, sizeof protoZero_);
    std::memcpy(protoBw_, proto.bw, sizeof protoBw_);
    std::memcpy(protoW0Sq_, proto.w0Sq, sizeof protoW0Sq_);
    if (setArrays)
        for (int k = 1; k <= n && k < kStages; ++k) stages.gain[k] = g0;
    poles = PoleSet{};

    // The stages: each prototype pair gives two, the real pole of an odd order one.
    for (int k = 1; k <= n; k += 2) {
        // k runs 1, 3, 5 and j the prototype pairs 0, 1, 2. With n = 5 the last step is k = 5,
        // where j = 2 is the real pole.
        int j = (k - 1) / 2;
        double sigma = proto.sigma[j], omega = proto.omega[j];
        double zv = std::sqrt(protoZero_[j]);
        bool realPole = n % 2 == 1 && k == n;
        double g = stages.gain[k];
        if (!setArrays) {
            StageTableToPoles(notch ? kNotch : kBandpass, f0, n, k);
            continue;
        }
        if (realPole) {
            double sr = sigma == 0 ? 1 : sigma;
            // The real pole becomes one stage exactly at the centre. With sigma = 1 and Q = 10 its
            // Q is 10 in both types, but a larger sigma lowers it for a bandpass and raises it for
            // a notch.
            double qs = notch ? sr * Q : Q / sr;
            poles.w0Sq[k - 1] = 1;
            poles.bw[k - 1] = 1 / qs;
            stageGainFactor[k - 1] = notch ? g : g / qs;
            stages.f0[k - 1] = F;
            stages.q0[k - 1] = qs;
            poles.sigma[k - 1] = 1 / (2 * qs);
            poles.omega[k - 1] = std::sqrt(std::max(0.0, 1 - 1 / (4 * qs * qs)));
            if (notch && !zeros) stages.fn[k - 1] = F;
            continue;
        }
        if (sigma == 0) continue;
        double wa, wb, qs;
        if (!notch) {
            // The pair splits into two stages of equal Q at w and 1 / w, symmetrical about the
            // centre. A Butterworth pair with sigma = omega = 0.707 and Q = 10 gives qs = 14.15
            // and frequencies 0.965 and 1.036 times F.
            double D = 2 * sigma / Q, E = (sigma * sigma + omega * omega) / (Q * Q) + 4;
            qs = std::sqrt((E + std::sqrt(E * E - 4 * D * D)) / (2 * D * D));
            double M = qs * sigma / Q, W = M + std::sqrt(M * M - 1);
            wa = 1 / W;
            wb = W;
        } else {
            // A notch uses the reciprocal of the prototype pole, which dividing by sigma² + omega²
            // provides, and then splits it as for a bandpass. The Butterworth pair on the unit
            // circle is its own reciprocal, so it lands on the same 14.15 and 1.036.
            double m2 = (sigma * sigma + omega * omega) * Q;
            double sp = sigma / m2, wp = omega / m2;
            double E = wp * wp - sp * sp + 4, D = wp * sp;
            double qx = std::sqrt(E / 2 + std::sqrt(E * E / 4 + D * D));
            double spp = D / qx + sp;
            double M = std::sqrt(std::pow(qx + wp, 2) + spp * spp) / 2;
            qs = M / spp;
            wa = 1 / M;
            wb = M;
        }
        const double ws[2] = {wa, wb};
        for (int i = 0; i < 2; ++i) {
            int e = k - 1 + i;
            double w = ws[i];
            poles.bw[e] = w / qs;
            poles.w0Sq[e] = w * w;
            poles.sigma[e] = w / (2 * qs);
            poles.omega[e] = w * std::sqrt(std::max(0.0, 1 - 1 / (4 * qs * qs)));
            stages.f0[e] = F * w;
            stages.q0[e] = qs;
            double fa = f0 * w;
            // A bandpass stage is raised to pass g at the filter's centre although its peak lies
            // beside it; a notch stage simply keeps g.
            stageGainFactor[e] = notch ? g : poles.bw[e] * g * std::sqrt(qs * qs * std::pow(f0 / fa - fa / f0, 2) + 1);
        }
        // Zeros.
        if (zeros) {
            double r[2];
            if (!notch) {
                // Each prototype zero gives two, one on each side, with product 1 and a difference
                // of zv / Q. For zv = 2 and Q = 10 they are 0.905 and 1.105 times the centre.
                double t = 1 + zv * zv / (2 * Q * Q);
                double wz = std::sqrt(t + std::sqrt(t * t - 1));
                r[0] = 1 / wz;
                r[1] = wz;
            } else {
                double z = zv == 0 ? 1 : zv;
                // The notch counterpart, with a difference of 1 / (Q * z): z = 2 and Q = 10 give
                // 0.975 and 1.025.
                double c = 1 / (Q * z);
                r[0] = (std::sqrt(c * c + 4) - c) / 2;
                r[1] = (std::sqrt(c * c + 4) + c) / 2;
            }
            for (int i = 0; i < 2; ++i) {
                int e = k - 1 + i;
                // Stored as a squared frequency in normalised hertz, hence the factor f0, and
                // hence the 4π² wherever it enters a formula in U.
                poles.zeroWSq[e] = std::pow(f0 * r[i], 2);
                stages.fn[e] = F * r[i];
                // A notch's centre lies in its stop band: its stages keep the factor g, so
                // that the pair passes g * g at both ends, as the prototype pair does.
                if (notch) continue;
                double fp = f0 * ws[i], fz2 = poles.zeroWSq[e];
                stageGainFactor[e] =
                    g * std::sqrt(std::pow(fp * fp - f0 * f0, 2) + std::pow(fp * f0 / qs, 2)) / std::fabs(fz2 - f0 * f0);
            }
        } else if (notch) {
            // A notch without prototype zeros has its zeros at the centre, and both stages of the
            // pair show that in the table.
            stages.fn[k - 1] = stages.fn[k] = F;
            poles.zeroWSq[k - 1] = poles.zeroWSq[k] = f0 * f0;
        }
    }
    // The ladder takes the centre and the bandwidth F / Q as its two frequencies.
    if (!activeFlag) LadderValues(n, p.ripple, spec.sourceLoad, F, F / Q);

    std::string& factors = responseText;
    bool usedDabpOrSk = false;
    for (int k = 1; k <= n; ++k) {
        int e = k - 1;
        bool realPoleStage = n % 2 == 1 && k == n;
        // The real-pole stage has no zero pair even in a design with zeros. IdealResponse reads
        // these flags later, so they must match the factors written into the texts.
        stageUsesZeros_[k] = zeros && !realPoleStage;
        double g = stages.gain[k];
        double w2 = poles.w0Sq[e], b = poles.bw[e];
        if (activeFlag) {
            int c = GetStageCircuit(k);
            if (!notch && c == kSallenKey && FilterOrder >= 30 && G > std::pow(10.0, 3.5)) return ShowDesignError(13642);
            if (notch && (c == kTowThomas || c == kKhn || c == kAckerMossberg) && FilterOrder > 20)
                return ShowDesignError(13640);
            // In a design with zeros the real-pole stage is computed as MFB whatever circuit was
            // chosen for it.
            if (zeros && realPoleStage) c = kMfb;
            if ((!notch && c == kDabp) || (notch && c == kSallenKey)) usedDabpOrSk = true;
            // A stage realises g, unless its circuit scales the product by what it
            // realises instead of g (divided by g there).
            int failed = notch ? NotchComponents(c, k, g, realPoleStage) : BandpassComponents(c, k, g);
            if (failed) return failed;
            // Comes after the component step, whose corrections are divided by g for this reason.
            gainProduct *= g;
        }
        // Texts: the stage factor and its own text.
        bool last = k == n;
        double sgf = stageGainFactor[e];
        double z2 = 4 * std::numbers::pi * std::numbers::pi * poles.zeroWSq[e];
        std::string gainText = FormatPolyValue(sgf), bText = FormatPolyValue(b), wText = FormatPolyValue(w2);
        if (!notch) {
            if (stageUsesZeros_[k])
                factors += "(" + gainText + ")*(U*U+" + FormatPolyValue(z2) + ")/(U*U+" + bText + "*U+" + wText + ")" +
                           (last ? "\r\n" : "*\r\n");
            else
                factors += "(" + gainText + ")*U/(U*U+" + bText + "*U+" + wText + ")" + (last ? "\r\n" : "*\r\n");
            stageText[k] = "F" + (stageUsesZeros_[k] ? Format("%d = (%s)*(U*U+%s)/(U*U+%s*U+%s)\r\n", k, gainText.c_str(),
                                                              FormatPolyValue(z2).c_str(), bText.c_str(), wText.c_str())
                                                       : Format("%d = (%s)*U/(U*U+%s*U+%s)\r\n", k, gainText.c_str(),
                                                              bText.c_str(), wText.c_str()));
        } else {
            std::string zText = stageUsesZeros_[k] ? FormatPolyValue(z2) : "1";
            factors += "(" + gainText + ")*(U*U+" + zText + ")/(U*U+" + bText + "*U+" + wText + ")" +
                       (last ? "\r\n" : "*\r\n");
            stageText[k] = "F" + Format("%d = (%s)*(U*U+%s)/(U*U+%s*U+%s)\r\n", k, gainText.c_str(), zText.c_str(),
                                        bText.c_str(), wText.c_str());
        }
        double d = b * b - 4 * w2;
        // The pole text is worked out from b and w2 because an edited table supplies only those;
        // sigma and omega are not filled for the band types in that case.
        double ps = d < 0 ? b / 2 : (b - std::sqrt(d)) / 2, pw = d < 0 ? std::sqrt(-d) / 2 : 0;
        stageText[k] += "Poles = " + FormatPolyValue(ps) + ", " + FormatPolyValue(pw) + (notch ? "j\r\n" : "j \r\n");
        if (stageUsesZeros_[k]) stageText[k] += "Zeros = 0.0 , " + FormatPolyValue(std::sqrt(z2)) + "j\r\n";
    }
    // The gain adjustment stage.
    if (activeFlag && (zeros || usedDabpOrSk)) {
        // A notch writes the stage's values even when the gains already agree within a thousandth;
        // a bandpass only when they do not.
        double gRest = std::fabs(G / gainProduct);
        gainAdjustNeeded = DifferByMoreThanPerMille(G, gainProduct) ? 1 : 0;
        if ((gainAdjustNeeded || notch) && n + 1 < kStages) {
            components.r[0][n + 1] = 1;
            components.r[1][n + 1] = gRest;
            if (int failed = GainAdjustChecks(gRest)) return failed;
        }
    }
    // The low-pass prototype.
    for (int j = 0; j < n / 2; ++j) {
        double K = stages.gain[j + 1];
        if (zeros && protoZero_[j] != 0)
            prototypeText += FormatPolyValue(K * protoW0Sq_[j] / protoZero_[j]) + "*(U*U+" + FormatPolyValue(protoZero_[j]) +
                             ")/(U*U+" + FormatPolyValue(protoBw_[j]) + "*U+" + FormatPolyValue(protoW0Sq_[j]) + ")*\r\n";
        else
            prototypeText += FormatPolyValue(K * protoW0Sq_[j]) + "/(U*U+" + FormatPolyValue(protoBw_[j]) + "*U+" +
                             FormatPolyValue(protoW0Sq_[j]) + ")*\r\n";
    }
    if (n % 2 == 1) {
        double s = std::fabs(proto.sigma[n / 2]);
        prototypeText += FormatPolyValue(s) + "/(U+" + FormatPolyValue(s) + ")\r\n";
    } else {
        prototypeText += "1 \r\n";
    }
    prototype_ = proto;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Delay (all-pass) stages: computed in real units.

int CFilterDesign::SynthesizeDelay(const NormalisedSpec& p) {
    // Computes in radians per second, ohms and farads rather than normalised units. Denormalise
    // relies on that and applies only the impedance scale to this type.
    const int n = p.order;
    const double td = spec.delay.delay;
    if (ComputePoles(spec.response, n, p.ripple, p.steepness, p.attenuation, poles)) return ShowDesignError(13647);
    prototype_ = poles;
    if (setArrays) {
        for (int i = 0; i < n && i < kStages; ++i)
            if (poles.bw[i] != 0) stages.q0[i] = std::sqrt(poles.w0Sq[i]) / poles.bw[i];
        for (int k = 1; k <= n / 2; ++k) stages.gain[k] = std::pow(p.gain, 1.0 / (n / 2));
    }
    gainProduct = 1;
    // These come to 10000 ohms and 10 nF for every design.
    const double rd = resistanceScale * fixedResistor, cf = fixedCapacitor;
    auto& R = components.r;
    auto& C = components.c;
    // One frequency scale for every stage: the section (s² - b·s + w2)/(s² + b·s + w2)
    // delays 2b/w2 at DC, so the cascade delays td in all and keeps the prototype's shape.
    double prototypeDelay = 0;
    for (int k = 1; k <= n / 2; ++k) prototypeDelay += 2 * poles.bw[k - 1] / poles.w0Sq[k - 1];
    // Order 2 with b = 1.414 and w2 = 1 has a prototype delay of 2.828; for 1 ms d becomes 2828
    // per second, and 2 * b / d is again 0.001.
    const double d = prototypeDelay / td;
    for (int k = 1; k <= n / 2; ++k) {
        int e = k - 1;
        double sigma = poles.sigma[e], omega = poles.omega[e];
        double w = d * std::sqrt(sigma * sigma + omega * omega);
        double qk = w / (2 * d * sigma);
        // A stage typed into the stage list takes its frequency and Q from there.
        if (!setArrays && stages.f0[e] > 0 && stages.q0[e] > 0) {
            // An edited frequency and Q replace the ones derived from the delay; an entry with
            // either at 0 keeps the derived values.
            w = 2 * std::numbers::pi * stages.f0[e];
            qk = stages.q0[e];
        }
        double bp = w / qk;
        double g = stages.gain[k];
        // IdealResponse rebuilds the delay response from these two tables and the stage gains.
        delayW_[k] = w;
        delayB_[k] = bp;
        gainProduct *= g;
        if (setArrays) {
            stages.f0[e] = w / (2 * std::numbers::pi);
            stages.q0[e] = qk;
        }
        C[0][k] = C[1][k] = cf;
        if (activeFlag) {
            switch (GetStageCircuit(k)) {
            case kMfb:
                R[5][k] = rd * g;
                R[3][k] = rd;
                // Beyond Q = 0.707 the input resistor is split into R[0] and R[2], which in
                // parallel equal the R[1] / (4 * qk²) of this branch. At the boundary 2 * qk² - 1
                // is 0, so the split would need an infinite resistor. The two expressions for R[4]
                // meet there at rd / 2.
                if (qk <= 0.7071067811865376) {
                    R[1][k] = 2 * qk / (w * C[0][k]);
                    R[0][k] = R[1][k] / (4 * qk * qk);
                    R[2][k] = kNotUsed;
                    R[4][k] = rd * qk * qk;
                } else if (qk <= 20) {
                    R[1][k] = 2 * qk / (w * C[0][k]);
                    R[0][k] = R[1][k] / 2;
                    R[2][k] = R[0][k] / (2 * qk * qk - 1);
                    R[4][k] = rd / 2;
                }
                break;
            case kTowThomas:
            case kAckerMossberg: {
                double v = qk / (cf * w);
                R[0][k] = R[3][k] = v;
                R[1][k] = R[2][k] = v / qk;
                R[4][k] = R[6][k] = R[7][k] = rd;
                R[5][k] = rd / 2;
                R[8][k] = rd * g;
                break;
            }
            case kFleischerTow:
                R[0][k] = qk / (cf * w);
                R[1][k] = R[2][k] = 1 / (w * C[0][k]);
                R[3][k] = R[0][k] / (2 * g);
                R[4][k] = rd / g;
                R[5][k] = R[1][k] / g;
                R[6][k] = R[7][k] = rd;
                break;
            case kDabp: {
                double v = qk / (cf * w);
                R[0][k] = v;
                R[1][k] = R[2][k] = v / qk;
                for (int i = 3; i <= 8; ++i) R[i][k] = rd;
                break;
            }
            case kTowThomas2: {
                double u = 1 / w;
                R[0][k] = kNotUsed;
                R[1][k] = u / g;
                R[2][k] = qk * fixedResistor / g;
                C[0][k] = g;
                C[1][k] = C[2][k] = 1;
                R[3][k] = u * qk;
                R[4][k] = R[7][k] = u;
                R[5][k] = R[6][k] = fixedResistor;
                break;
            }
            default: break;
            }
        }
        bool last = k == n / 2;
        std::string gText = FormatPolyValue(g), bText = FormatPolyValue(bp), wText = FormatPolyValue(w * w);
        prototypeText += "(" + FormatPolyValue(poles.w0Sq[e]) + ")/(U*U+" + FormatPolyValue(poles.bw[e]) + "*U+" +
                         FormatPolyValue(poles.w0Sq[e]) + ")" + (last ? "\r\n" : "*\r\n");
        // This formula is in S, with real frequencies, while the prototype above it is in U. The
        // sign is written as +- so that the same number text serves numerator and denominator.
        responseText += gText + "*(S*S+-" + bText + "*S+" + wText + ")/(S*S+" + bText + "*S+" + wText + ")" +
                        (last ? "\r\n" : "*\r\n");
        stageText[k] = "F" + Format("%d = %s*(S*S+-%s*S+%s)/(S*S+%s*S+%s)\r\n", k, gText.c_str(), bText.c_str(),
                                    wText.c_str(), bText.c_str(), wText.c_str());
        stageText[k] += "Poles = " + FormatPolyValue(-bp / 2) + ", " +
                        FormatPolyValue(std::sqrt(std::max(0.0, w * w - bp * bp / 4))) + "j\r\n";
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Passive ladders: doubly terminated, equal source and load resistance.

void CFilterDesign::LadderValues(int n, double ripple, double rsl, double f1, double f2) {
    // The normalised element values of the ladder, counted from 1 at the source. For Butterworth
    // of order 3 they are 1, 2, 1.
    double g[kStages + 1] = {};
    if (spec.response == kButterworth) {
        for (int k = 1; k <= n && k <= kStages; ++k) g[k] = 2 * std::sin((2 * k - 1) * std::numbers::pi / (2 * n));
    } else if (spec.response == kChebyshev) {
        double r = ripple <= 1e-6 ? 1e-6 : ripple;
        // The floor on the ripple keeps sinh away from 0. With 1 dB and order 3 this gives gamma =
        // 0.494, then g[1] = 2.024 and g[2] = 0.994. Each value needs the one before it, so the
        // loop must run upwards.
        double beta = std::log(std::cosh(r / 17.37) / std::sinh(r / 17.37));
        double gamma = std::sinh(beta / (2 * n));
        double a[kStages + 1], bk[kStages + 1];
        for (int k = 1; k <= n && k <= kStages; ++k) {
            a[k] = std::sin((2 * k - 1) * std::numbers::pi / (2 * n));
            bk[k] = gamma * gamma + std::pow(std::sin(k * std::numbers::pi / n), 2);
        }
        g[1] = 2 * a[1] / gamma;
        for (int k = 2; k <= n && k <= kStages; ++k) g[k] = 4 * a[k - 1] * a[k] / (bk[k - 1] * g[k - 1]);
    } else {
        // Other responses have no element formula here and leave the inductors and capacitors at
        // their reset value.
        return;
    }
    const double w1 = 2 * std::numbers::pi * f1, w2 = 2 * std::numbers::pi * f2;
    auto& C = components.c;
    auto& L = components.l;
    for (int k = 1; k <= n && k <= kStages; ++k) {
        // Elements go in twos: 1 and 2 into column 1, 3 and 4 into column 2. In a low-pass or
        // high-pass one of the two is a capacitor and the other an inductor, so they share row 0
        // without colliding. A band branch has one of each, so slot separates them.
        int j = (k - 1) / 2 + 1;
        if (j >= kStages) break;
        // Form 0 begins with a shunt element and every other value with a series one; the two then
        // alternate along the ladder.
        bool shunt = (k % 2 == 1) == (spec.passiveForm == 0);
        // The element scaled to the terminations. For 50 ohms and a low-pass at 1000 Hz, a shunt g
        // = 1 gives 3.18 µF and a series g = 2 gives 15.9 mH.
        double y = g[k] / rsl, z = g[k] * rsl;
        int slot = k % 2 == 1 ? 0 : 1;
        switch (spec.type) {
        case kLowPass:
            if (shunt) C[0][j] = y / w1;
            else L[0][j] = z / w1;
            break;
        case kHighPass:
            if (shunt) L[0][j] = 1 / (w1 * y);
            else C[0][j] = 1 / (w1 * z);
            break;
        case kBandpass:
            if (shunt) {
                // In the band cases w1 is the centre and w2 the bandwidth. Each branch satisfies L
                // * C = 1 / w1², so it resonates at the centre, while the bandwidth sets its
                // impedance level.
                C[slot][j] = y / w2;
                L[slot][j] = (w2 / (w1 * w1)) / y;
            } else {
                L[slot][j] = z / w2;
                C[slot][j] = (w2 / (w1 * w1)) / z;
            }
            break;
        case kNotch:
            if (shunt) {
                L[slot][j] = 1 / (y * w2);
                C[slot][j] = y * w2 / (w1 * w1);
            } else {
                C[slot][j] = 1 / (z * w2);
                L[slot][j] = z * w2 / (w1 * w1);
            }
            break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The ideal response the design describes.

std::complex<double> CFilterDesign::IdealResponse(double f) const {
    // Describes the last completed design: it combines the order and tables stored by DesignFilter
    // with the type, gain and frequency now in spec, so spec must still be the one that was
    // designed. Before any design, or at zero or negative frequency, the result is 0.
    const int n = orderDesigned;
    const double F = spec.normalisingFrequency, G = spec.linearGain;
    const bool zeros = HasZeros();
    if (n < 1 || F <= 0 || f <= 0) return {0, 0};
    switch (spec.type) {
    case kLowPass: return G * PrototypeResponse(prototype_, n, zeros, f / F);
    // The high-pass replaces U by 1 / U. On the frequency axis that is -j * F / f, the conjugate
    // of the argument passed here, and with real coefficients the response is conjugated along
    // with it.
    case kHighPass: return G * std::conj(PrototypeResponse(prototype_, n, zeros, F / f));
    case kBandpass:
    case kNotch: {
        // The product of the stage factors the texts describe, so that stages typed into
        // the stage list show: U = s/(2πF), each stage (g)·U/(U² + bU + w2), or with its
        // zero (g)·(U² + z)/(U² + bU + w2), a notch stage's zero at the centre z = 1.
        const bool notch = spec.type == kNotch;
        const std::complex<double> u(0, f / F);
        std::complex<double> h(1, 0);
        for (int k = 1; k <= n && k < kStages; ++k) {
            const int e = k - 1;
            // The stored zeros are in normalised hertz, so they are brought to the units of U
            // here.
            const double z2 = 4 * std::numbers::pi * std::numbers::pi * poles.zeroWSq[e];
            const std::complex<double> zero = stageUsesZeros_[k] ? u * u + z2 : notch ? u * u + 1.0 : u;
            h *= stageGainFactor[e] * zero / (u * u + poles.bw[e] * u + poles.w0Sq[e]);
        }
        return h;
    }
    case kDelay: {
        // Numerator and denominator of each stage have the same magnitude on the frequency axis,
        // so the gain is the product of the stage gains at every frequency and only the phase
        // changes.
        std::complex<double> s(0, 2 * std::numbers::pi * f), h(1, 0);
        for (int k = 1; k <= n / 2; ++k)
            h *= stages.gain[k] * (s * s - delayB_[k] * s + delayW_[k] * delayW_[k]) /
                 (s * s + delayB_[k] * s + delayW_[k] * delayW_[k]);
        return h;
    }
    default: return {0, 0};
    }
}

}  // namespace ob7::filters
