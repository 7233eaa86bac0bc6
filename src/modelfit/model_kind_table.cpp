// The model kinds of the fitting program: device type and polarity to model type number
// (the main program's numbering), and each kind's parameter names and defaults.

#include <strings.h>

#include <iterator>

#include "modelfit/model_data.h"

namespace ob7::modelfit {
namespace {

// Converted to float just as the entries are, so a stored marker compares equal to it.
constexpr float kNotGiven = static_cast<float>(ParamNotGiven);

// Values are kept in single precision, so widening one back gives a close double, not the exact
// decimal. The third flag byte is 0, which leaves kParamAlwaysWrite unset in all the entries.
#define P(name, value) {name, static_cast<float>(value), {0x01, 0, 0, 0}}
#define NG(name) {name, kNotGiven, {0x01, 0, 0, 0}}
// Expands to four entries; they count towards the array sizes asserted below.
#define TEMPS NG("T_MEASURED"), NG("T_ABS"), NG("T_REL_GLOBAL"), NG("T_REL_LOCAL")

// The order of entries is the parameter numbering used by Params, ModelDefaults and the graphs'
// FitList. Inserting or moving an entry shifts the meaning of every index after it.
const ModelParamEntry kOpampParams[] = {
    P("LEVEL", 1), P("TYPE", 1), P("C", 3e-11), P("A", 200000), P("ROUTAC", 75),
    P("ROUTDC", 125), P("VOFF", 0.001), P("IOFF", 1e-9), P("SRP", 500000), P("SRN", 500000),
    P("IBIAS", 1e-7), P("VEE", -15), P("VCC", 15), P("VPS", 13), P("VNS", -13),
    P("CMRR", 100000), P("GBW", 1e6), P("PM", 60), P("PD", 0.025), P("IOSC", 0.02), TEMPS};

const ModelParamEntry kDiodeParams[] = {
    P("LEVEL", 1), P("IS", 1e-14), P("N", 1), P("ISR", 0), P("NR", 2), P("IKF", 0),
    P("BV", 0), P("IBV", 1e-10), P("NBV", 1), P("IBVL", 0), P("NBVL", 1), P("RS", 0),
    P("TT", 0), P("CJO", 0), P("VJ", 1), P("M", 0.5), P("FC", 0.5), P("EG", 1.11),
    P("XTI", 3), P("TIKF", 0), P("TBV1", 0), P("TBV2", 0), P("TRS1", 0), P("TRS2", 0),
    P("KF", 0), P("AF", 1), P("RL", 0), TEMPS};

// 52 parameters, then three the program never reads.
const ModelParamEntry kBjtParams[] = {
    P("IS", 1e-16), P("BF", 100), P("NF", 1), P("VAF", 0), P("IKF", 0), P("ISE", 0),
    P("NE", 1.5), P("BR", 1), P("NR", 1), P("VAR", 0), P("IKR", 0), P("ISC", 0),
    P("NC", 2), P("RE", 0), P("RB", 0), P("RBM", 0), P("IRB", 0), P("RC", 0),
    P("CJE", 0), P("VJE", 0.75), P("MJE", 0.33), P("CJC", 0), P("VJC", 0.75),
    P("MJC", 0.33), P("XCJC", 1), P("CJS", 0), P("VJS", 0.75), P("MJS", 0), P("FC", 0.5),
    P("TF", 0), P("XTF", 0), P("VTF", 0), P("ITF", 0), P("PTF", 0), P("TR", 0),
    P("EG", 1.11), P("XTB", 0), P("XTI", 3), P("TRE1", 0), P("TRE2", 0), P("TRB1", 0),
    P("TRB2", 0), P("TRM1", 0), P("TRM2", 0), P("TRC1", 0), P("TRC2", 0), P("KF", 0),
    P("AF", 1), TEMPS, P("NK", 0.5), P("NS", 1), P("ISS", 0)};

// Mutable: the Model Defaults set-up replaces eight of these defaults.
ModelParamEntry kMosfetParams[] = {
    NG("LEVEL"), NG("VTO"), NG("KP"), P("L", 0), P("W", 0), NG("GAMMA"), NG("PHI"),
    P("LAMBDA", 0), P("RD", 0), P("RS", 0), P("CBD", 0), P("CBS", 0), P("IS", 1e-14),
    P("PB", 0.8), P("CGSO", 0), P("CGDO", 0), P("CGBO", 0), P("RSH", 0), P("CJ", 0),
    P("MJ", 0.5), P("CJSW", 0), P("MJSW", 0.33), P("JS", 1e-8), NG("TOX"), NG("NSUB"),
    NG("NSS"), P("NFS", 0), NG("TPG"), P("XJ", 0), P("LD", 0), P("WD", 0), NG("UO"),
    P("UCRIT", 10000), P("UEXP", 0), P("UTRA", 0), P("VMAX", 0), P("NEFF", 1), P("XQC", 1),
    P("KF", 0), P("AF", 1), P("FC", 0.5), P("DELTA", 0), P("THETA", 0), P("ETA", 0),
    NG("KAPPA"), P("RG", 0), P("RB", 0), P("RDS", 0), P("JSSW", 0), P("N", 1),
    P("PBSW", 0.8), P("TT", 0), TEMPS};

const ModelParamEntry kJfetParams[] = {
    P("VTO", -2), P("BETA", 1e-4), P("LAMBDA", 0), P("IS", 1e-14), P("RD", 0), P("RS", 0),
    P("CGD", 0), P("CGS", 0), P("M", 0.5), P("PB", 1), P("FC", 0.5), P("VTOTC", 0),
    P("BETATCE", 0), P("XTI", 3), P("KF", 0), P("AF", 1), TEMPS};

// The only list without the four temperature entries.
const ModelParamEntry kCoreParams[] = {
    P("LEVEL", 1), P("AREA", 1), P("PATH", 1), P("GAP", 0), P("PACK", 1), P("MS", 400000),
    P("A", 25), P("C", 0.001), P("K", 25), P("ALPHA", 0.001), P("GAMMA", 0), P("CM", 0),
    P("LM", 0)};

#undef P
#undef NG
#undef TEMPS

// The rows below repeat these sizes as plain numbers, so an entry added or dropped by mistake
// stops the build here. For the BJT the array has 55 entries but ParamCount is 52, which hides the
// last three from FindParam.
static_assert(std::size(kOpampParams) == 24);
static_assert(std::size(kDiodeParams) == 31);
static_assert(std::size(kBjtParams) == 55);
static_assert(std::size(kMosfetParams) == 56);
static_assert(std::size(kJfetParams) == 20);
static_assert(std::size(kCoreParams) == 13);

// params is null here, so code must go by ParamCount, whose 0 keeps loops from reading it. Being
// static, the row can be returned by reference.
const ModelKindRow kEmptyRow = {0, 0, 0, nullptr, ""};

// The position in this array is the model type number, so the order must agree with ModelKind. N
// and P rows of a device share one parameter array and differ only in typeName; a changed default
// therefore shows up in both.
const ModelKindRow kModelKindRows[ModelKindCount] = {
    {24, 24, 24, kOpampParams, "OPA"},   // 0
    {31, 31, 38, kDiodeParams, "D"},     // 1
    {52, 55, 67, kBjtParams, "NPN"},     // 2
    {56, 56, 62, kMosfetParams, "NMOS"}, // 3
    {20, 20, 26, kJfetParams, "NJF"},    // 4
    kEmptyRow, kEmptyRow, kEmptyRow,
    {13, 13, 13, kCoreParams, "CORE"},   // 8
    kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow, kEmptyRow,
    {52, 55, 67, kBjtParams, "PNP"},     // 15
    {56, 56, 62, kMosfetParams, "PMOS"}, // 16
    {20, 20, 26, kJfetParams, "PJF"},    // 17
};

}  // namespace

// An unknown device type gives -1, which ModelKindTable turns into the empty row, so ParamCount
// reads 0 and FindParam finds nothing.
int ModelKind(int deviceType, int polarity) {
    const bool n = polarity == kNType;
    switch (deviceType) {
    case kDiode: return 1;
    case kBjt: return n ? 2 : 15;
    case kMosfet: return n ? 3 : 16;
    case kJfet: return n ? 4 : 17;
    case kOpamp: return 0;
    case kCore: return 8;
    default: return -1;
    }
}

const ModelKindRow& ModelKindTable(int modelType) {
    if (modelType < 0 || modelType >= ModelKindCount) return kEmptyRow;
    return kModelKindRows[modelType];
}

// Returns the constant itself for the marker, because a double that has passed through float may
// differ slightly. Callers can then test with == ParamNotGiven.
double EntryDefault(const ModelParamEntry& entry) {
    return entry.defaultValue == kNotGiven ? ParamNotGiven : static_cast<double>(entry.defaultValue);
}

// Searches only the first ParamCount entries and returns the first match. Callers that index with
// the result must pass a name the kind has or check for -1.
int FindParam(int modelType, const char* name) {
    const ModelKindRow& row = ModelKindTable(modelType);
    for (int i = 0; i < row.ParamCount; ++i)
        if (strcasecmp(row.params[i].name, name) == 0) return i;
    return -1;
}

// Writes into the shared MOSFET array, so PMOS changes along with NMOS. Calling it again stores
// the same values. Afterwards these eight no longer count as not given, while LEVEL, NSS, KAPPA
// and the temperatures still do.
void ReplaceMosfetDefaults() {
    struct { const char* name; float value; } const replaced[] = {
        {"VTO", 0}, {"KP", 2e-5f}, {"GAMMA", 0}, {"PHI", 0.6f},
        {"TOX", 0}, {"NSUB", 0}, {"TPG", 1}, {"UO", 600}};
    // Kind 3 is NMOS; the names above must all be in its list, since the index is used unchecked.
    for (const auto& r : replaced) kMosfetParams[FindParam(3, r.name)].defaultValue = r.value;
}

}  // namespace ob7::modelfit
