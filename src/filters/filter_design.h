#pragma once
// CFilterDesign: the filter designer's design object. It holds a filter's requirements,
// the stage table the user may edit, the component values of every stage, the texts of
// the designed response, and the design algorithms: from the requirements to the
// normalised low-pass parameters and the order, to the poles and zeros, to the stages of
// the chosen response and their component values in real units.
//
// Everything is computed in normalised units (ω = 1 at the normalising frequency F,
// resistors and capacitors of 1) and scaled once at the end. In the component table
// 1e200 marks a part that is not used and 1e-200 a short circuit.

#include <complex>
#include <cstdint>
#include <functional>
#include <string>

#include "filters/filter_poles.h"
#include "filters/standard_values.h"
#include "foundation/filter_marks.h"
#include "foundation/number_format.h"

namespace ob7::filters {

enum FilterResponse : int { kLowPass = 0, kHighPass = 1, kBandpass = 2, kNotch = 3, kDelay = 4 };

enum StageCircuit : int {
    kSallenKey = 0,
    kMfb = 1,
    kTowThomas = 2,
    kFleischerTow = 3,
    kKhn = 4,
    kAckerMossberg = 5,
    kDabp = 6,
    kTowThomas2 = 7,
};
inline constexpr int kStageCircuits = 8;

inline constexpr int kStages = 35;
inline constexpr double kNotUsed = 1e200;
inline constexpr double kShort = 1e-200;

// "Low-Pass" ... "Delay", "Butterworth" ... "Inverse Chebyshev", "Sallen-Key" ... "Tow-Thomas 2".
extern const char* const kResponseNames[5];
extern const char* const kApproximationNames[5];
extern const char* const kCircuitNames[kStageCircuits];

// 10·|log10(0.5)|: the band-edge attenuation wherever no ripple applies.
extern const double DefaultRippleDb;

// The edges and the order of the requirement modes of the five responses.
struct LowHighOrderSpec {
    double gain, cutoff, ripple;
    int32_t order;
    double steepness;
};
struct EdgeSpec {  // low-pass and high-pass by bands
    double gain, ripple, passband, attenuation, stopband;
};
struct BandSpec {  // bandpass and notch by bands, with the four derived edges
    double centre, gain, ripple, passband, attenuation, stopband;
    double passLow, passHigh, stopLow, stopHigh;
};
struct BandOrderSpec {
    double gain, centre, ripple;
    int32_t order;
    double steepness, q;
};
struct DelaySpec {
    double gain;
    int32_t order;
    double delay, steepness;
};

struct FilterSpec {
    int32_t stageCircuit[5][5][kStages];  // [response][approximation][stage - 1]
    int32_t passiveForm;                  // 0 "Standard", 1 "Dual"
    int32_t type;                         // FilterResponse
    int32_t response;                     // FilterApproximation
    int32_t specMode[5];                  // 1 by bands, 2 by order
    int32_t sameCircuit;
    LowHighOrderSpec lowHighOrder;
    EdgeSpec lowPass;
    EdgeSpec highPass;
    BandSpec bandpass;
    BandSpec notch;
    BandOrderSpec bandOrder;
    DelaySpec delay;
    double normalisingFrequency;  // results of the last design
    double rippleUsed;
    double linearGain;
    double impedanceScale;
    double sourceLoad;
    char opampModel[50];
    int32_t oddLowPassStage;   // "LODD1".."LODD3"
    int32_t oddHighPassStage;  // "HODD1".."HODD3"
    int32_t gainAdjustStage;   // "NULL", "GADJ"
};

// Per-stage frequencies (Hz), Q and linear gains. FN, F0 and Q0 of stage k (from 1) are
// entry k - 1; the gain of stage k is entry k, and entry StageCount + 1 is the gain
// adjustment stage's.
struct StageTable {
    double fn[kStages];
    double f0[kStages];
    double q0[kStages];
    double gain[kStages];
};

// Component values per stage number: R0..R11, C0..C4, L0..L4.
struct ComponentTable {
    double r[12][kStages];
    double c[5][kStages];
    double l[5][kStages];
};

// What the designer generates and how it plots.
struct FilterOptions {
    NumberFormatSpec formatPoly;
    NumberFormatSpec formatComp;
    int32_t plotGain = 1, plotPhase = 0, plotGroupDelay = 0, separatePlots = 0;
    int32_t saveTo = 1;  // 1 New, 2 Current
    int32_t saveAs = 2;  // 1 Circuit, 2 Macro
    int32_t autoMacroName = 1;
    std::string macroName;
    int32_t saveTitleText = 1, savePolynomialText = 1;
    int32_t dataPoints = 500;
    int32_t viewCircuit = 1, autoScale = 1;
};

// The derived parameters of one design.
struct NormalisedSpec {
    int order = 2;
    double frequency = 1000;
    double gain = 1;
    double ripple = 0;
    double steepness = 1;
    double attenuation = 10;
    double q = 1;
    double lower = 0, upper = 0;  // the edges passed on to the order estimate
};

class CFilterDesign {
public:
    explicit CFilterDesign(int active);
    virtual ~CFilterDesign() = default;
    virtual void SetDefaults();

    // Designs the filter: 0 or a message code (15055 after a shown message). With build
    // set, or "Show Circuit" on, a successful design ends in the circuit builder.
    int DesignFilter(int build);
    // Second-order sections, plus the odd first-order stage of a low- or high-pass.
    int GetStageCount(int* odd = nullptr, int* lowOrHigh = nullptr) const;
    void ResetStageGains();
    std::string FormatPolyValue(double value) const;
    std::string FormatCompValue(double value) const;
    // The circuit of a stage (from 1): the active stage circuit, or the passive form.
    int GetStageCircuit(int stage) const;
    // The stage template of a circuit; "**" and "***" mark combinations that do not exist.
    const char* GetTemplateCode(bool zeros, int circuit, int type) const;
    bool HasZeros() const { return spec.response == kElliptic || spec.response == kInverseChebyshev; }
    int SpecModeOfType() const;

    // |H(j2πf)| and H of the designed ideal response at f Hz (the product of the stage
    // factors the texts describe).
    std::complex<double> IdealResponse(double f) const;

    // Records.
    std::string descriptionText, frequencyDefineText, prototypeText, responseText;
    std::string stageText[kStages + 1];  // 1..35
    FilterSpec spec{};
    FilterSpec lastGoodSpec{};
    int32_t setArrays = 1;
    int32_t stageEdited = 0;
    int32_t stageCount = 0;
    int32_t orderUsed = 2;
    int32_t activeFlag = 1;
    int32_t orderOnly = 0;
    int32_t gainAdjustNeeded = 0;
    double resistanceScale = 0, angularFrequency = 0, fixedResistor = 0, fixedCapacitor = 1e-8;
    double gainProduct = 1;
    StageTable stages{};
    StandardValueFile resistorFile{"Resistor"}, capacitorFile{"Capacitor"}, inductorFile{"Inductor"};
    ComponentTable components{};
    FilterOptions options;
    // The type and response captions the Design page chose (the description begins with them).
    std::string typeCaption = "Low-Pass", responseCaption = "Butterworth";

    // The circuit builder, installed by the layer that draws circuits; null builds nothing.
    std::function<int(CFilterDesign&, int stageCount, int order)> buildCircuit;
    // Set while the Design page recomputes with "Show Circuit" on.
    int previewBuild = 0;

    // The prototype poles of the last design, with the per-stage numerators of band-pass
    // and notch stages.
    PoleSet poles{};
    double stageGainFactor[kStages]{};
    int orderDesigned = 0;

private:
    int ShowDesignError(int id, double a = 0, double b = 0);
    int Derive(NormalisedSpec& p, double& ratio, double& discrimination);
    // The stages of a low-pass or high-pass response, with what both share.
    int SynthesizeLowPass(const NormalisedSpec& p);
    int SynthesizeHighPass(const NormalisedSpec& p);
    int BeginLowHighPass(const NormalisedSpec& p);
    void AddPrototypeFactor(int k, double K, bool zeros);
    void AddStagePoleLines(int k, bool zeros);
    int FinishStageGains(int n, double G, bool zeros);
    int OddStageEntry(int n, bool zeros) const;
    void AddOddStageTexts(int n, const std::string& formula);
    int SynthesizeBandpassNotch(bool notch, const NormalisedSpec& p);
    int SynthesizeDelay(const NormalisedSpec& p);
    void LadderValues(int n, double ripple, double rsl, double f1, double f2);
    void StageTableToPoles(int response, double x, int n, int k);
    void PoleSetFromQuadratic(int n, int k);
    void FleischerTowWithZeros(int k, double b, double w0, double r5);
    void TowThomas2WithZeros(int k, double r1, double b, double w2);
    void TowThomas2Loop(int k, double r3, double w0);
    int LowPassComponents(int c, int k, double K, bool zeros);
    int HighPassComponents(int c, int k, double K, bool zeros);
    int NotchSectionLowPass(int k, bool high);
    int NotchSectionBand(int k, double w0, double z2w, double qk);
    int BandpassComponents(int c, int k, double g);
    int NotchComponents(int c, int k, double g, bool realPoleStage);
    int GainAdjustChecks(double g);
    void AppendPrototypeFactors(int n);
    void Denormalise();
    void WriteTexts();
    double NotchSectionMagnitude(double f, int k) const;

    NormalisedSpec current_;
    double protoZero_[kStages]{}, protoBw_[kStages]{}, protoW0Sq_[kStages]{};
    PoleSet prototype_{};                           // the low-pass prototype of the design
    double delayW_[kStages]{}, delayB_[kStages]{};  // all-pass stages, rad/s
    int realPoleEntry_ = -1;  // the stage (from 1) of a band stage made from the real pole
    bool stageUsesZeros_[kStages + 2]{};
};

// Module-level values every design sets.
extern int FilterOrder;
extern double NormalisingFrequency;
// The band edges of the last design (both F, or a band's passband edges): the
// frequencies marked for the AC analysis's sweep.
inline double& BandEdgeLow = FilterMarkedFrequencies[0];
inline double& BandEdgeHigh = FilterMarkedFrequencies[1];

// The stage circuit table's defaults and the stage templates of both designers.
const char* ActiveTemplateCode(bool zeros, int circuit, int type);
const char* PassiveTemplateCode(int form, int type);

}  // namespace ob7::filters
