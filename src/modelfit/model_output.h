#pragma once
// The fitted parts leave the program as SPICE model text (".LIB", one .MODEL statement
// per part, lines wrapped at 80 columns with "+ " continuations) and as a binary model
// library (".LBR") in the version-5 layout that the main program converts on loading.

#include <string>
#include <vector>

#include "modelfit/model_data.h"

namespace ob7::modelfit {

constexpr int kLbrVersion = 5;
constexpr int kLbrMaxEntries = 32767;  // the entry count is a 16-bit field

// The text of a SPICE library of the parts; `fileName` is the name shown in its header.
std::string SpiceLibraryText(const PartList& parts, const std::string& fileName);
// Writes it; 0, or the reported code's 15055 when the file cannot be written.
int WriteSpiceLibrary(const PartList& parts, const std::string& path);

// The version-5 library image of the parts, one entry per part in list order (the first
// kLbrMaxEntries parts).
std::vector<unsigned char> LbrData(const PartList& parts);
// Gives the path the extension "LBR" and writes the library; 0 or 15055 (reported).
int WriteModelLibrary(const PartList& parts, std::string path);

}  // namespace ob7::modelfit
