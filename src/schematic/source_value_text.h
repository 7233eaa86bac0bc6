#pragma once
// The VALUE text of a SPICE source split into the attribute dialog's fields and built
// again from them: "DC 5 AC 1 0 PULSE 0 5 1u" gives DC "5", AC magnitude "1", phase "0"
// and the PULSE parameters "0", "5", "1u". Texts only: the values are the compiler's.

#include <array>
#include <string>

namespace ob7 {

// Transient formats in the order of the dialog's combo ("None" is -1).
enum SourceFormat : int { kFormatNone = -1, kFormatPulse, kFormatSin, kFormatExp, kFormatPwl, kFormatSffm, kFormatCount };

struct SourceFields {
    std::string dc, acMagnitude, acPhase;
    int format = kFormatNone;
    std::array<std::string, 7> params;  // PULSE, SIN, EXP, SFFM
    std::string pwl;                    // PWL: the pairs as written
};

// The keyword of a format ("PULSE" ...), and how many fields it has (PWL none).
const char* SourceFormatName(int format);
int SourceFormatFieldCount(int format);
// The label of field k (0-based) of a format, "V" or "I" in front for a voltage or
// current source; empty past the format's fields.
std::string SourceFieldLabel(int format, int field, bool current);

SourceFields ParseSourceValue(const std::string& value);
std::string ComposeSourceValue(const SourceFields& fields);

}  // namespace ob7
