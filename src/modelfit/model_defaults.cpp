// The built-in Model Defaults table and its texts.

#include "modelfit/model_defaults.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "modelfit/model_numbers.h"

namespace ob7::modelfit {

// An entry's position is the parameter's index in the kind table, so Params, FitList and this list
// share one numbering.
std::vector<ModelDefault> ModelDefaults[DeviceTypeCount];
std::vector<ModelDefault> ModelDefaultsBackup[DeviceTypeCount];

namespace {

// Initial values per graph, in graph order ("name value" pairs); a parameter of several
// graphs keeps the value of the last.
const char* const kGraphInitials[DeviceTypeCount][8] = {
    {"IS 1e-14 N 1 RS 0.001", "CJO 5e-12 M 0.5 VJ 0.75 FC 0.5 EG 1.11 XTI 3", "RL 1e9 BV 500",
     "TT 5e-6"},
    {"RE 0.5 NF 1 IS 1e-14", "VAF 100", "NE 2 ISE 1e-12 BF 200 IKF 1",
     "RC 0.5 BR 0.1 NC 2 ISC 1e-12 IKR 1", "CJC 5e-12 MJC 0.5 VJC 0.75 FC 0.5",
     "CJE 2e-12 MJE 0.5 VJE 0.75", "TR 1e-8", "TF 1e-9 ITF 0.01 XTF 0.5 VTF 10"},
    {"W 0.75 RS 0.01 KP 2e-5 L 2e-6 VTO 3", "RD 0.01",
     "W 0.75 VTO 3 LAMBDA 0.01 RS 0 RD 0.1 KP 2e-5 L 2e-6", "RDS 1e6",
     "CBD 1e-9 PB 0.8 MJ 0.5 FC 0.5", "CGSO 1e-10 CGDO 1e-10", "RG 10"},
    {"BETA 0.002 VTO -2 RS 10", "LAMBDA 0.001", "CGD 1e-12 PB 1 FC 0.5", "CGS 1e-12",
     "KF 1e-18 AF 0.5"},
    {"LEVEL 3 TYPE 1 C 3e-11 A 200000 ROUTAC 75 ROUTDC 125 VOFF 0.001",
     "IOFF 1e-9 SRP 500000 SRN 500000 IBIAS 1e-7 VEE -15 VCC 15 VPS 13",
     "VNS -13 CMRR 100000 GBW 1e6 PM 60 PD 0.025 IOSC 0.02"},
    {"MS 400000 ALPHA 2e-5 A 25 C 0.001 K 25 AREA 1 PATH 1 GAP 0"},
};

// Limited parameters: "name minimum maximum" triples.
const char* const kRanges[DeviceTypeCount] = {
    "IS 1e-35 1e-5 N 0.5 2.5 RS 0 1000 CJO 1e-20 1 M 0.3 20 VJ 0.7 100 RL 1000 1e20 TT 1e-20 1",
    "RE 0 2 NF 0.2 2.5 IS 1e-18 1 VAF 0 1e39 NE 0.5 3 ISE 1e-22 1e-10 BF 1 2000 IKF 0.01 10000 "
    "RC 0 2 BR 0.001 5 NC 1 3 ISC 1e-22 1e-10 IKR 0.01 1000 CJC 0 1e-6 MJC 0.3 1 VJC 0.7 1 "
    "FC 0.3 1 CJE 0 1e-6 MJE 0.3 1 VJE 0.7 1 TR 0 1 TF 0 1e39 ITF 0 1e39 XTF 0 1e39 VTF 0 1e39",
    "W 0 1000 RS 0 1000 RD 0 1000 RD 0 1000 VTO -1e39 1e39 LAMBDA 0 1 RDS 1000 1e12 CBD 0 1e39 "
    "PB 0.1 2 MJ 0.1 2 FC 0.3 1 CGSO 1e-16 1e-6 CGDO 1e-16 1e-6 RG 0 1e39",
    "BETA 1e-6 10 VTO -100 100 RS 0 1000 LAMBDA 0 1 CGD 1e-20 1 PB 1e-6 10 FC 0.001 1 "
    "CGS 1e-20 1 KF 1e-25 1e-5 AF 0.1 10",
    "",
    "MS 1 1e10 ALPHA 1e-10 1 A 0.001 100000 C 0.001 2 K 0.001 100000",
};

}  // namespace

// The P-type rows point at the same parameter arrays as the N-type rows, so an index taken from
// this kind is valid for both polarities.
int DefaultsKind(int deviceType) { return ModelKind(deviceType, kNType); }

// The backup set is only sized here: its entries hold zeros and NoLimit 1 until something copies a
// state into them.
void AllocModelDefaults() {
    for (int t = 0; t < DeviceTypeCount; ++t) {
        const int n = ModelKindTable(DefaultsKind(t)).ParamCount;
        ModelDefaults[t].assign(n, ModelDefault{});
        ModelDefaultsBackup[t].assign(n, ModelDefault{});
    }
    ResetModelDefaults();
}

void FreeModelDefaults() {
    for (int t = 0; t < DeviceTypeCount; ++t) {
        ModelDefaults[t].clear();
        ModelDefaultsBackup[t].clear();
    }
}

// Builds the table in three layers, each overwriting the one before: the kind's own defaults, the
// initial values of the graphs, then the ranges. JFET BETA, for example, starts at 1e-4 from the
// kind table and ends at 0.002 from the first JFET graph.
void ResetModelDefaults() {
    // Has to come before EntryDefault is read below. GAMMA appears in no graph string, so without
    // this call it would start as ParamNotGiven instead of 0.
    ReplaceMosfetDefaults();
    for (int t = 0; t < DeviceTypeCount; ++t) {
        const int kind = DefaultsKind(t);
        const ModelKindRow& row = ModelKindTable(kind);
        std::vector<ModelDefault>& entries = ModelDefaults[t];
        // Rebuilds every entry, so earlier edits are dropped and NoLimit is back at 1 for
        // parameters that kRanges does not name.
        entries.assign(row.ParamCount, ModelDefault{});
        for (int i = 0; i < row.ParamCount; ++i) entries[i].Initial = EntryDefault(row.params[i]);
        // Later graphs win: MOSFET RS is 0.01 in the first string and 0 in the third, so it ends
        // at 0. Names must exist in the kind, since the index from FindParam is used directly.
        for (const char* initials : kGraphInitials[t]) {
            // Device types with fewer than eight strings have null pointers in the rest of their
            // row.
            if (!initials) break;
            std::istringstream in(initials);
            std::string name;
            double value;
            while (in >> name >> value) entries[FindParam(kind, name.c_str())].Initial = value;
        }
        std::istringstream in(kRanges[t]);
        std::string name;
        double low, high;
        while (in >> name >> low >> high) {
            ModelDefault& e = entries[FindParam(kind, name.c_str())];
            e.Minimum = low;
            e.Maximum = high;
            // Naming a parameter in kRanges is what makes ClampToLimits act on it.
            e.NoLimit = 0;
        }
    }
}

std::string FormatDefault(int deviceType, int index, int which) {
    const ModelDefault& e = ModelDefaults[deviceType][index];
    // An initial value is shown even for an unlimited parameter; only the two bounds turn into
    // "N/A".
    if (which != 1 && e.NoLimit) return "N/A";
    const double value = which == 0 ? e.Minimum : which == 1 ? e.Initial : e.Maximum;
    // An exact comparison works because EntryDefault hands out the ParamNotGiven constant itself,
    // not a value widened from float.
    if (value == ParamNotGiven) return "undefined";
    std::string text = FormatModelNumber(value, "5", 0);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Changes one number and leaves NoLimit alone, so an "N/A" bound from FormatDefault reads back as
// 0 and the parameter stays unlimited.
void ParseDefault(const char* text, int deviceType, int index, int which) {
    ModelDefault& e = ModelDefaults[deviceType][index];
    double value;
    if (strcasecmp(text, "N/A") == 0) {
        value = 0;
    } else if (which == 1 && strcasecmp(text, "undefined") == 0) {
        // Looks at the live kind table, which ReplaceMosfetDefaults has changed: "undefined" gives
        // 0 for MOSFET VTO, but ParamNotGiven for T_ABS.
        const ModelParamEntry& entry = ModelKindTable(DefaultsKind(deviceType)).params[index];
        value = EntryDefault(entry) == ParamNotGiven ? ParamNotGiven : 0;
    } else {
        value = ParseNumberText(text);
    }
    (which == 0 ? e.Minimum : which == 1 ? e.Initial : e.Maximum) = value;
}

}  // namespace ob7::modelfit
