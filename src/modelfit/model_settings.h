#pragma once
// The settings of the fitting program, kept in "model.dat" in the per-user folder: the
// model library folders, the last open data file, the fit tolerances, preferences and
// colours, the recent data files and the Model Defaults table. The file is read in its
// sectioned form and in its older comma-separated form (first field "5").

#include <string>

namespace ob7::modelfit {

// Preferences bits.
enum : int {
    kPrefSound = 1, kPrefFileWarning = 2, kPrefQuitWarning = 4,
    kPrefTimeStamp = 0x800, kPrefDateStamp = 0x1000,
};

constexpr int RecentFileCount = 8;
constexpr int ToleranceTextMax = 14;  // characters of a tolerance text

// Module settings (SetDefaultSettings gives the defaults). The model library folder list
// is the foundation's library path list (kind 1).
extern std::string LastOpenFile;
extern std::string Tolerances[3];  // TOL, RELPERCENTTOL, PERCENTTOL texts
extern int Preferences;
extern bool HelpBarSetting;
extern int CurveColor, DataPointsColor, GridColor, GraphBackgroundColor, ScaleColor;
extern std::string RecentFiles[RecentFileCount];
extern std::string UserName, CompanyName;

// The fit tolerances as numbers (ConvertTolerances).
extern double TOL, RELPERCENTTOL, PERCENTTOL;

std::string ModelLibPath();
void SetModelLibPath(const std::string& list);

void SetDefaultSettings();
// Empty tolerance texts take their defaults; then the three texts become numbers.
void ConvertTolerances();

// "<user folder>/model.dat".
std::string SettingsFilePath();

// Reads settings from the text of a settings file. 0, or 15055 when the text is neither
// form (the settings are then back at their defaults).
int ReadSettingsText(const std::string& text);
// The sectioned text of the settings.
std::string SettingsText();

// Defaults, the user and company names, then the settings file when it reads; one that
// is there but does not read is reported, and the next save keeps it under "model.dat~".
void LoadSettings();
// Writes the settings file; 0 or the message code.
int SaveSettings();

// Outside a batch run the name goes to the top of the recent files without duplicates.
void AddRecentFile(const std::string& name);

// A bare name found along the model library folders (absolute), else empty.
std::string SearchModelPath(const std::string& name);

}  // namespace ob7::modelfit
