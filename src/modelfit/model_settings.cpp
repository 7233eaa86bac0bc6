// Reading and writing "model.dat".

#include "modelfit/model_settings.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "foundation/file_safety.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/profile.h"
#include "foundation/safe_save.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_data.h"
#include "modelfit/model_defaults.h"
#include "modelfit/model_numbers.h"

namespace ob7::modelfit {

// Holds the program's settings as globals and moves them between memory and "model.dat".
// LoadSettings sets the defaults, reads the user and company names from a profile, then hands the
// settings text to ReadSettingsText, which picks the older line-by-line form or the sectioned one.
// SettingsText writes the sectioned form from the same globals and SaveSettings stores it.
// Tolerances are kept as texts, so ConvertTolerances has to run after a load or an edit before
// TOL, RELPERCENTTOL and PERCENTTOL follow them.
std::string LastOpenFile;
std::string Tolerances[3];
int Preferences = 7;
bool HelpBarSetting = false;
int CurveColor = 4, DataPointsColor = 9, GridColor = 15, GraphBackgroundColor = 7, ScaleColor = 4;
std::string RecentFiles[RecentFileCount];
std::string UserName, CompanyName;
// The starting values equal what the default texts "1u", "1m" and "1" parse to.
double TOL = 1e-6, RELPERCENTTOL = 1e-3, PERCENTTOL = 1;

namespace {

const char* const kToleranceKeys[3] = {"TOL", "RELPERCENTTOL", "PERCENTTOL"};
const char* const kToleranceDefaults[3] = {"1u", "1m", "1"};
// The position of a name here is the case number in the switch of ReadSectioned, so the two must
// change together.
const char* const kSections[5] = {"Main", "Global Settings", "Preferences", "Last Loaded Files", "Model Defaults"};

struct ColourKey { const char* key; int* target; };
// ReadSectioned and SettingsText both walk this table, so a colour added here is read and saved
// alike. SetDefaultSettings lists the colours by itself.
const ColourKey kColourKeys[5] = {
    {"Curve Color", &CurveColor}, {"Data Points Color", &DataPointsColor}, {"Grid Color", &GridColor},
    {"Graph Background Color", &GraphBackgroundColor}, {"Scale Color", &ScaleColor}};

std::string TrimmedLine(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) return {};
    const size_t end = text.find_last_not_of(" \t\r");
    return text.substr(start, end - start + 1);
}

// The lines of a text (CR LF or LF).
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A palette index 0 to 15; anything else keeps the colour.
void SetColour(int* target, const std::string& text) {
    const int value = std::atoi(text.c_str());
    if (value >= 0 && value <= 15) *target = value;
}

// A tolerance text longer than its field would lose its suffix when cut: it is refused.
void SetTolerance(int index, const std::string& text) {
    if (text.size() <= ToleranceTextMax) Tolerances[index] = text;
}

// A recent-file or path text written on one line: 0xFE stands for a line break.
std::string FromOneLine(std::string text) {
    std::string out;
    for (char c : text) {
        // Plain char may be signed, and 0xFE would then compare as -2; the cast makes the test
        // hold either way.
        if (static_cast<unsigned char>(c) == 0xFE) out += "\r\n";
        else out += c;
    }
    return TrimmedLine(out);
}

// Counterpart of FromOneLine: CR LF shrinks to the single byte 0xFE, since a real line break would
// split the entry when the file is read back.
std::string ToOneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += static_cast<char>(0xFE);
        else if (c != '\n') out += c;
    }
    return out;
}

// Takes a key made of a device type, a blank and a parameter name, with up to three values
// separated by commas. Unknown types and parameters are passed over, so one such line does not
// spoil the rest of the file.
void ReadModelDefaultsLine(const std::string& key, const std::string& value) {
    const size_t blank = key.find(' ');
    if (blank == std::string::npos) return;
    const std::string typeName = TrimmedLine(key.substr(0, blank));
    const std::string paramName = TrimmedLine(key.substr(blank + 1));
    for (int t = 0; t < DeviceTypeCount; ++t) {
        if (strcasecmp(typeName.c_str(), DeviceTypeNames[t]) != 0) continue;
        const int index = FindParam(DefaultsKind(t), paramName.c_str());
        // FindParam's index refers to the kind table, so it is also checked against the size of
        // the defaults it will address.
        if (index < 0 || index >= static_cast<int>(ModelDefaults[t].size())) return;
        std::string rest = value;
        for (int which = 0; which < 3; ++which) {
            const size_t comma = rest.find(',');
            const std::string field = TrimmedLine(rest.substr(0, comma));
            // After the last comma the rest becomes empty, so "5" hands ParseDefault the texts
            // "5", "" and "".
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
            ParseDefault(field.c_str(), t, index, which);
        }
        return;
    }
}

// Applies each entry to the globals as it is met and answers 0 only if the first section carried
// the expected file type. A failure can therefore leave settings half changed; ReadSettingsText
// resets them.
int ReadSectioned(const std::vector<std::string>& lines) {
    bool typeSeen = false;
    int section = -1;
    for (const std::string& raw : lines) {
        const std::string line = TrimmedLine(raw);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // An unknown section leaves -1, and its lines fall to the default case.
            section = -1;
            // For "[Main]" the bracket is found at 5, so 4 characters are taken from position 1.
            // Without a closing bracket the rest of the line is the name.
            const std::string name = line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
            for (int s = 0; s < 5; ++s)
                if (strcasecmp(name.c_str(), kSections[s]) == 0) section = s;
            continue;
        }
        std::string key, value;
        SplitKeyValue(line.c_str(), key, value);
        switch (section) {
        case 0:
            // The keys are compared in capitals although SettingsText writes "FileType", so this
            // relies on SplitKeyValue returning the key in upper case.
            if (key == "FILETYPE") typeSeen = typeSeen || strcasecmp(value.c_str(), "MODEL.DAT") == 0;
            else if (key == "MODELLIBPATH") SetModelLibPath(value);
            else if (key == "OPEN") LastOpenFile = FromOneLine(value);
            break;
        case 1:
            for (int i = 0; i < 3; ++i)
                if (key == kToleranceKeys[i]) SetTolerance(i, value);
            break;
        case 2:
            if (key == "OPERATIONAL OPTIONS") Preferences = std::atoi(value.c_str());
            else if (key == "HELP BAR") HelpBarSetting = IsYes(value.c_str());
            for (const ColourKey& c : kColourKeys)
                if (strcasecmp(key.c_str(), c.key) == 0) SetColour(c.target, value);
            break;
        case 3:
            if (key.compare(0, 5, "FILE_") == 0) {
                const int n = std::atoi(key.c_str() + 5);
                // FILE_1 goes to slot 0. A key without a number gives n = 0 and is ignored along
                // with numbers past the list.
                if (n >= 1 && n <= RecentFileCount) RecentFiles[n - 1] = FromOneLine(value);
            }
            break;
        case 4: {
            // The key of a Model Defaults line keeps its case for the lookup.
            const size_t equals = line.find('=');
            if (equals != std::string::npos) ReadModelDefaultsLine(TrimmedLine(line.substr(0, equals)), line.substr(equals + 1));
            break;
        }
        default: break;
        }
    }
    return typeSeen ? 0 : 15055;
}

// The older form: "5", the library path, the tolerances, the help bar flag, the last open
// file, the preferences, the five colours and the recent files.
int ReadOldForm(const std::vector<std::string>& lines, size_t first) {
    size_t i = first;
    // Hands out the next trimmed line and answers false at the end of the text. The form has no
    // keys, so the order of the calls below is the format itself, and a text that ends early is
    // refused.
    auto next = [&](std::string& out) {
        if (i >= lines.size()) return false;
        out = TrimmedLine(lines[i++]);
        return true;
    };
    std::string text;
    if (!next(text)) return 15055;
    SetModelLibPath(text);
    if (!next(text)) return 15055;
    const int tolerances = std::atoi(text.c_str());
    if (tolerances < 0) return 15055;
    for (int k = 0; k < tolerances; ++k) {
        if (!next(text)) return 15055;
        // Surplus lines still have to be consumed, or the fields after them would be read from the
        // wrong lines.
        if (k < 3) SetTolerance(k, text);  // more than three: the rest is passed over
    }
    if (!next(text)) return 15055;
    HelpBarSetting = std::atoi(text.c_str()) != 0;
    if (!next(text)) return 15055;
    LastOpenFile = FromOneLine(text);
    if (!next(text)) return 15055;
    Preferences = std::atoi(text.c_str());
    if (!next(text)) return 15055;
    // The older form lists the colours in another order than kColourKeys, so it needs its own
    // table.
    int* order[5] = {&CurveColor, &GridColor, &ScaleColor, &DataPointsColor, &GraphBackgroundColor};
    std::istringstream colours(text);
    std::string field;
    // With fewer than five fields the remaining colours keep their values.
    for (int k = 0; k < 5 && std::getline(colours, field, ','); ++k) SetColour(order[k], TrimmedLine(field));
    if (!next(text)) return 15055;
    const int recent = std::atoi(text.c_str());
    if (recent < 0) return 15055;
    for (int k = 0; k < recent; ++k) {
        if (!next(text)) return 15055;
        if (k < RecentFileCount) RecentFiles[k] = FromOneLine(text);  // more than eight: dropped
    }
    return 0;
}

}  // namespace

std::string ModelLibPath() { return GetDefaultPath(kLibraryPath); }
void SetModelLibPath(const std::string& list) { SetDefaultPath(kLibraryPath, list); }

// Gives a full set of values before a file is read, so a file that lacks a key leaves the default
// in place. UserName, CompanyName and the numeric tolerances are not touched.
void SetDefaultSettings() {
    SetDefaultFolders();
    // Data files are the user's own: they start in the user's documents, not the program's folder.
    SetModelLibPath(DocumentsFolder());
    LastOpenFile.clear();
    for (int i = 0; i < 3; ++i) Tolerances[i] = kToleranceDefaults[i];
    Preferences = 7;
    HelpBarSetting = false;
    CurveColor = 4; DataPointsColor = 9; GridColor = 15; GraphBackgroundColor = 7; ScaleColor = 4;
    for (std::string& file : RecentFiles) file.clear();
    AllocModelDefaults();
}

void ConvertTolerances() {
    for (int i = 0; i < 3; ++i)
        if (Tolerances[i].empty()) Tolerances[i] = kToleranceDefaults[i];
    TOL = ParseNumberText(Tolerances[0].c_str());
    RELPERCENTTOL = ParseNumberText(Tolerances[1].c_str());
    PERCENTTOL = ParseNumberText(Tolerances[2].c_str());
}

std::string SettingsFilePath() { return UserFilePath("model.dat"); }

namespace {
constexpr int kMsgSettingsUnreadable = 14143;  // "'%s' cannot be read as the model program's settings ..."
// The settings file read at the start could not be read: the first save keeps it as "~".
bool KeepUnreadableSettings = false;
}  // namespace

// Expects the globals to hold defaults already, as LoadSettings arranges, because neither form has
// to supply all of them. A text without lines is refused before anything changes.
int ReadSettingsText(const std::string& text) {
    const std::vector<std::string> lines = Lines(text);
    if (lines.empty()) return 15055;
    // The version is what stands before the first comma, or the whole line if there is none.
    const std::string first = TrimmedLine(lines[0].substr(0, lines[0].find(',')));
    int code;
    if (std::strtod(first.c_str(), nullptr) == 5 && !first.empty() && first[0] != '[') {
        // The first line may carry the library path after the version's comma.
        std::vector<std::string> rest(lines);
        const size_t comma = lines[0].find(',');
        size_t start = 1;
        // With "5,path" the first line is replaced by the path and reading starts there; with "5"
        // alone the path is expected on the second line.
        if (comma != std::string::npos && !TrimmedLine(lines[0].substr(comma + 1)).empty()) {
            rest[0] = lines[0].substr(comma + 1);
            start = 0;
        }
        code = ReadOldForm(rest, start);
    } else {
        code = ReadSectioned(lines);
    }
    // Entries read before the failure have already been stored, so the whole set goes back to
    // defaults rather than staying mixed.
    if (code) SetDefaultSettings();
    return code;
}

std::string SettingsText() {
    std::ostringstream out;
    auto keyValue = [&](const std::string& key, const std::string& value) {
        // An empty value writes the bare key without an equals sign.
        if (value.empty()) out << key << "\n";
        else out << key << "=" << ToOneLine(value) << "\n";
    };
    out << "[Main]\n";
    keyValue("FileType", "MODEL.DAT");
    keyValue("Version", "7.00");
    keyValue("Program", "Ombrelic Model.exe");
    keyValue("ModelLibPath", ModelLibPath());
    keyValue("Open", LastOpenFile);
    out << "\n[Global Settings]\n";
    for (int i = 0; i < 3; ++i) keyValue(kToleranceKeys[i], Tolerances[i]);
    out << "\n[Preferences]\n";
    keyValue("Operational Options", std::to_string(Preferences));
    keyValue("Help Bar", HelpBarSetting ? "Yes" : "No");
    for (const ColourKey& c : kColourKeys) keyValue(c.key, std::to_string(*c.target));
    out << "\n[Last Loaded Files]\n";
    // Empty slots are skipped but the numbers are not closed up, so a name in the third slot is
    // saved as FILE_3 and returns to the same slot.
    for (int i = 0; i < RecentFileCount; ++i)
        if (!RecentFiles[i].empty()) keyValue("FILE_" + std::to_string(i + 1), RecentFiles[i]);
    out << "\n[Model Defaults]\n";
    for (int t = 0; t < DeviceTypeCount; ++t) {
        const ModelKindRow& row = ModelKindTable(DefaultsKind(t));
        // Each line holds the type, the parameter name and three values, the shape that
        // ReadModelDefaultsLine takes apart. The loop stops at the shorter of the kind table and
        // the stored defaults.
        for (int i = 0; i < row.ParamCount && i < static_cast<int>(ModelDefaults[t].size()); ++i)
            keyValue(std::string(DeviceTypeNames[t]) + " " + row.params[i].name,
                     FormatDefault(t, i, 0) + "," + FormatDefault(t, i, 1) + "," + FormatDefault(t, i, 2));
    }
    return out.str();
}

void LoadSettings() {
    SetDefaultSettings();
    // The user and company names of the SPICE text header.
    std::ifstream profile(UserFolder() + "/OB6.INI");
    std::string line;
    bool inSection = false;
    while (std::getline(profile, line)) {
        line = TrimmedLine(line);
        // A heading switches the section on or off and is never itself read as a key.
        if (!line.empty() && line[0] == '[') { inSection = strcasecmp(line.c_str(), "[Ombrelic]") == 0; continue; }
        if (!inSection) continue;
        std::string key, value;
        SplitKeyValue(line.c_str(), key, value);
        if (key == "USERNAME") UserName = value.substr(0, 255);
        else if (key == "COMPANYNAME") CompanyName = value.substr(0, 255);
    }
    KeepUnreadableSettings = false;
    const std::string path = SettingsFilePath();
    std::string text;
    const int code = ReadTextFileWhole(path, text);
    // A missing file is no failure: the defaults set above stand and nothing is reported.
    if (code == kMsgErrnoBase + ENOENT) return;
    // A file that cannot be read is told of, and kept from the next save's overwrite.
    if (code || ReadSettingsText(text) != 0) {
        KeepUnreadableSettings = true;
        ReportMessage("E", kMsgSettingsUnreadable, path.c_str(), path.c_str());
    }
}

int SaveSettings() {
    // After an unreadable file the suffix "~" is passed along so the old content is kept.
    const int code = SaveFileBytes(SettingsFilePath(), SettingsText(), KeepUnreadableSettings ? "~" : nullptr);
    // The flag is cleared only after a successful save, so a retry after a failed one still asks
    // for the old file to be kept.
    if (!code) KeepUnreadableSettings = false;
    return code;
}

// Moves a name to the front, without regard to case when looking for it. Batch runs and empty
// names leave the list alone.
void AddRecentFile(const std::string& name) {
    if (BatchFlags || name.empty()) return;
    // A new name counts as found in the last slot, so the oldest entry drops out. An entry already
    // in slot 2 moves just slots 0 and 1 down: A, B, C becomes C, A, B, and the later entries
    // stay.
    int found = RecentFileCount - 1;
    for (int i = 0; i < RecentFileCount; ++i)
        if (strcasecmp(RecentFiles[i].c_str(), name.c_str()) == 0) { found = i; break; }
    // Runs from the back so that each entry is copied before it is overwritten.
    for (int i = found; i > 0; --i) RecentFiles[i] = RecentFiles[i - 1];
    RecentFiles[0] = name;
}

std::string SearchModelPath(const std::string& name) { return SearchPathList(name, kLibraryPath); }

}  // namespace ob7::modelfit
