#pragma once
// Model parameter limits: a lower and an upper limit per parameter of every analog model
// type, read from "default.san" (shipped in the program folder) and then "user.san"
// (the user's own, which replaces the defaults completely when it exists). The library
// parameter check (Windows/Check Model Library Parameters) checks every model of the
// default model library and the libraries it names against them and writes the report
// "Sanity.doc", shown in a text window.
//
// Limit file: Profile syntax; a section per model type named by its display name
// ("Diode", "NMOS level 4" ...), a line "NAME=min,max" per parameter, each a number, an
// expression or "None"; ";" lines are comments.

#include <string>
#include <vector>

namespace ob7 {

class ModelLibrary;
class TextFile;

struct ParameterLimit {
    bool noMin = true;
    bool noMax = true;
    double min = 0;
    double max = 0;
};

// The limits of an analog model type (one per parameter); empty for other types.
std::vector<ParameterLimit>& ParameterLimitsOf(int modelType);
// user false reads "default.san" of the program folder, true the user's "user.san". A
// file that opens (and "default.san" always) first resets every limit to none.
void LoadParameterLimits(bool user);
// Start-up: the defaults, then the user's file.
void LoadAllParameterLimits();
// Writes the live limits to the user's "user.san". 0 or the file's code.
int WriteParameterLimits();
// The min (upper false) or max of a parameter with 15 significant digits.
std::string FormatParameterLimit(int modelType, int param, bool upper);

// Checks every given value of every model of the library; each violation and each
// model without a name is written to the report. The number of lines written.
int CheckLibraryModels(const ModelLibrary& library, TextFile& report);
// Checks one library file (binary ".LBR" or SPICE text) into the report.
void CheckLibraryFileParameters(const std::string& path, TextFile& report);
// Windows/Check Model Library Parameters: writes "Sanity.doc" and shows it. Returns the
// report's path.
std::string CheckModelLibraryParameters();

// Options/Model Parameter Limits Editor.
void RunParameterLimitsEditor();

// The model library files of the default library: "NOM.LIB" and the files its ".LIB"
// lines name, resolved along the library folders, in order, each once.
std::vector<std::string> DefaultLibraryFiles();

}  // namespace ob7
