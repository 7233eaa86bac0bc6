#pragma once
// Model Defaults: per device type and model parameter the lowest and highest value a fit
// may give and the initial value of new parts. P-type parts share the N-type entries.

#include <string>
#include <vector>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

struct ModelDefault {
    double Minimum = 0;
    double Initial = 0;    // ParamNotGiven: not given
    double Maximum = 0;
    int NoLimit = 1;       // 1: no range; the fit leaves the parameter unbounded
};

// One vector per DeviceType, one entry per parameter of its N-type kind.
extern std::vector<ModelDefault> ModelDefaults[DeviceTypeCount];
// The state when the Model Default Editor was opened.
extern std::vector<ModelDefault> ModelDefaultsBackup[DeviceTypeCount];

// The model kind whose parameters a device type's defaults list (the N-type kind).
int DefaultsKind(int deviceType);

// Sizes both sets and fills ModelDefaults with the built-in table.
void AllocModelDefaults();
void FreeModelDefaults();
// The built-in table (also replaces the MOSFET kind's eight defaults for the run).
void ResetModelDefaults();

// which: 0 minimum, 1 initial, 2 maximum.
// "undefined" for ParamNotGiven, "N/A" for a bound of an unlimited parameter, else the
// number in engineering notation with at most five decimals.
std::string FormatDefault(int deviceType, int index, int which);
// "N/A" gives 0; an initial "undefined" gives ParamNotGiven where the parameter has no
// built-in default (else 0); anything else is read as a number with suffixes.
void ParseDefault(const char* text, int deviceType, int index, int which);

}  // namespace ob7::modelfit
