#pragma once
// Numbers of the fitting program: one parser for every numeric field and settings value
// (engineering suffixes, "2M" is milli and "2MEG" mega) and one formatter for the texts
// people read (Model Defaults, SPICE text, axis labels).

#include <string>

namespace ob7::modelfit {

// The value of a field text; 0 for a text that is no number or whose exponent is beyond
// 300 in magnitude. Characters after the suffix are ignored.
double ParseNumberText(const char* text);

// Multiplier and suffix: values below 1e-15 or from 1e15 in magnitude (and 0) keep
// multiplier 1 and the suffix " ". Flag 1 gives lower-case suffixes for f p n u m.
const char* EngineeringScale(double& multiplier, int flags, double value);

// Flags of FormatModelNumber.
enum : int { kFormatLowerSuffix = 1, kFormatPadZeros = 4, kFormatLeadingBlank = 8 };

// The value by a number format text: a digit count and an optional style letter ("E"
// exponent, "G" general); without a letter engineering notation rounded to that many
// decimals ("-1": six significant digits).
std::string FormatModelNumber(double value, const char* spec, int flags);

// The value as printf's "%g" writes it.
std::string FormatG(double value);

// 0 stays 0; magnitudes beyond the float range become its largest or smallest normal
// value with the sign kept.
double ClampToFloat(double value);

}  // namespace ob7::modelfit
