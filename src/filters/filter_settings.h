#pragma once
// The designer's settings files "Active.flt" and "Passive.flt": every setting of the
// designer, written when the user leaves it with OK and read when it opens. Sectioned
// key=value text: "Main" (the file header), "Data" (options, value files, stage table,
// stage circuits) and one parameter section per type and requirement mode. Keys the
// reader does not know are skipped; a missing file leaves the defaults.

#include <string>

#include "filters/filter_design.h"

namespace ob7::filters {

// "Active.flt" or "Passive.flt".
const char* SettingsFileName(const CFilterDesign& design);

// 0 or the stream's error.
int WriteFilterSettings(const CFilterDesign& design, const char* path);
void ReadFilterSettings(CFilterDesign& design, const char* path);
// The same from a text in memory.
void ReadFilterSettingsText(CFilterDesign& design, const std::string& text);

}  // namespace ob7::filters
