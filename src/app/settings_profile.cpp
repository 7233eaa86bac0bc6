/*
 * Loads and saves the program's settings as a file of named sections, and reads or writes single
 * strings in a second file in the user folder. LoadProfile sets every default first and then runs
 * a table of 27 sections, whose callbacks both read and write according to profile.mode.
 * ProcessSections follows the table's order when writing and the file's order when reading. The
 * values end up in shared globals such as Preferences, PlotFormats and ProfileFile.
 * PassPlotFormatsOn copies the plot settings on to the plot windows' own defaults, so it has to
 * run after those globals change.
 */
#include "app/settings_profile.h"

#include "app/circuit_optimizer.h"

#include "app/calculator.h"
#include "app/display_fonts.h"
#include "app/main_frame.h"
#include "app/palette_bar.h"
#include "app/profile_old_layout.h"
#include "app/result_window_looks.h"
#include "app/tip_file.h"
#include "app/tool_bar_profile.h"
#include "app/tool_buttons.h"
#include "analysis/curve_rows.h"
#include "circuit/text_find.h"
#include "schematic/schematic_find.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <mutex>

#include "app/probe_mode.h"
#include "foundation/paths.h"
#include "foundation/recent_list.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"
#include "foundation/time_stamp.h"
#include "libraries/component_library.h"
#include "library_editors/models/model_library_window.h"
#include "sim/engine/simulation_options.h"
#include "ui/framework/colour_slots.h"
#include "ui/framework/title_block.h"

namespace ob7 {

FramePreferences Preferences;
PlotDefaults PlotFormats;
ProfileState ProfileFile;

// The order matters: BuildRows attaches its callbacks by position, and sections are written in
// this order. A name inserted here means renumbering the rows there.
const char* const kProfileSectionNames[27] = {
    "Main", "Global Settings", "Preferences", "Optimizer Settings", "Palettes", "Printer",
    "Tool Windows", "Component Palette", "Main Toolbar", "Cir Default ToolBar", "Txt Default ToolBar",
    "LBR Default ToolBar", "G2D Default ToolBar", "G3D Default ToolBar", "PFM Default ToolBar",
    "MCL Default ToolBar", "Tool Bitmaps", "Last Loaded Files", "Last Used Components",
    "Last Used Calculator Expressions", "Last Used Schematic Search Text",
    "Last Used Text Area Search Text", "Last Used Text Area Replace Text", "Component Files",
    "Shape Files", "Probe", "Tip"};

namespace {

// Written into new profiles, and also assumed when reading until a VERSION entry in the Main
// section says otherwise.
constexpr int32_t kProfileVersion = 0x70000;
// Given to a profile whose first field is 5.3 or 5.30, which has no sections to read a version
// from.
constexpr int32_t kOldLayoutVersion = 0x5001E;
constexpr int kMsgBadSection = 15055;

std::string UpperName(const std::string& text) {
    std::string out = text;
    // The cast keeps toupper defined for bytes above 127, which would be negative where char is
    // signed.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Keeps the entries of a section whose owner is not in the program, so that the next
// write gives them back unchanged.
int KeepSection(Profile& profile) {
    // A section not met before gets an empty list here, so writing it gives only its header.
    auto& lines = ProfileFile.keptSections[UpperName(profile.section)];
    if (profile.mode == 1) {
        // Written through "%s" because a kept line may itself contain percent signs.
        for (const std::string& line : lines) profile.Printf("%s\n", line.c_str());
        return profile.error;
    }
    // Cleared before reading, so that loading a profile a second time does not double the lines.
    lines.clear();
    std::string entry;
    while (profile.NextEntry(entry)) lines.push_back(entry);
    return 0;
}

int SerializeMainSection(Profile& profile) {
    if (profile.mode == 1) {
        profile.WriteFileHeader("OMBR.DAT", kProfileVersion);
        profile.WriteString("OMBRDATA", GetDefaultPath(kDataPath).c_str());
        profile.WriteString("ModelLibPath", GetDefaultPath(kLibraryPath).c_str());
        profile.WriteString("PicturePath", GetDefaultPath(kDataPath2).c_str());
        profile.Printf("Screen=%d,%d\n", ProfileFile.screenWidth, ProfileFile.screenHeight);
        return profile.error;
    }
    bool typeSeen = false;
    std::string entry, key, value;
    while (profile.NextEntry(entry)) {
        // The comparisons below expect the key in upper case although Screen is written in mixed
        // case, so they depend on SplitKeyValue for that.
        SplitKeyValue(entry.c_str(), key, value);
        if (key == "FILETYPE") typeSeen = strcasecmp(value.c_str(), "OMBR.DAT") == 0;
        else if (key == "SCREEN") {
            int w = 0, h = 0;
            std::sscanf(value.c_str(), "%d,%d", &w, &h);
            // The saved size is only compared with the present one, never taken over.
            // ProfileSectionTable uses the result to drop a window placement made for another
            // screen. An unreadable value counts as 0 by 0.
            ProfileFile.screenChanged = w != ProfileFile.screenWidth || h != ProfileFile.screenHeight;
        } else if (key == "VERSION") profile.fileVersion = ParseVersion(value.c_str());
        else if (key == "OMBRDATA") SetDefaultPath(kDataPath, value);
        else if (key == "MODELLIBPATH") SetDefaultPath(kLibraryPath, value);
        else if (key == "PICTUREPATH") SetDefaultPath(kDataPath2, value);
    }
    // A Main section without the expected file type is refused. The code passes up through
    // ProcessSections to LoadProfile, which then goes back to the defaults.
    return typeSeen ? profile.error : kMsgBadSection;
}

// The calculator keeps its format as text; the table reads and writes it through this.
NumberFormatSpec CalculatorFormatSpec;

// The preference key table: every row by its key and type, in the order written.
std::vector<ProfileValueRow> PreferenceRows() {
    FramePreferences& p = Preferences;
    PlotDefaults& g = PlotFormats;
    // Each row points straight at a global, so one table serves for reading and for writing. The
    // key texts are part of the file format: changing one, even its spelling, means that values
    // saved under the old text are no longer found. The window placement has to stay the first
    // row, because SerializePreferences leaves it out by starting at row 1.
    std::vector<ProfileValueRow> rows = {
        {"Main Window Placement", &p.placement, kValuePlacement},
        {"Operational Options", &p.operationalOptions, kValueInt},
        {"Quit Warning", &p.quitWarning, kValueYesNo},
        {"File Warning", &p.fileWarning, kValueYesNo},
        {"Component Cursor", &p.componentCursor, kValueYesNo},
        {"AutoSave", &p.autoSave, kValueYesNo},
        {"AutoSaveEvery", &p.autoSaveEvery, kValueYesNo},
        {"AutoSaveMin", &p.autoSaveMin, kValueInt},
        {"Warning Time", &p.warningTime, kValueDouble},
        {"Add DC Path To Ground", &p.addDCPath, kValueYesNo},
        {"Check DC Path To Ground", &p.checkDCPath, kValueYesNo},
        {"Select Wavefrom Color", &p.selectWaveformColor, kValueYesNo},
        {"Gmin Stepping", &p.gminStepping, kValueYesNo},
        {"Convergance Asset", &p.convergenceAssist, kValueYesNo},
        {"Show Slider", &p.showSlider, kValueYesNo},
        {"Block Select Flag", &p.blockSelect, kValueYesNo},
        {"Automatically Add Opamp Power Supplies", &p.addOpampSupplies, kValueYesNo},
        {"Analysis Progress Bar", &p.progressBar, kValueYesNo},
        {"Analysis On Top", &p.analysisOnTop, kValueYesNo},
        {"G2D Same Y Scales", &g.sameYScales[0], kValueYesNo},
        {"PFM Same Y Scales", &g.sameYScales[1], kValueYesNo},
        {"Status Bar", &p.statusBar, kValueYesNo},
        {"Status Bar Show Time", &p.statusBarShowTime, kValueYesNo},
        {"Status Bar Track", &p.statusBarTrack, kValueYesNo},
        {"ATT Status Bar", &p.attStatusBar, kValueYesNo},
        {"TagFormat", &p.tagFormat, kValueNumberFormat},
        {"Number of Grids", &p.numberOfGrids, kValueInt},
        {"NodeVoltageFormat", &p.nodeVoltageFormat, kValueNumberFormat},
        {"OperatingPointFormat", &p.operatingPointFormat, kValueNumberFormat},
        {"OptimizeFormat", &p.optimizeFormat, kValueNumberFormat},
        {"WatchFormat", &p.watchFormat, kValueNumberFormat},
        {"Opamp Power Warning", &p.opampPowerWarning, kValueYesNo},
        {"Add DC Path To Ground Warning", &p.addDCPathWarning, kValueYesNo},
        {"Excessive Time Range Warning", &p.excessiveTimeRangeWarning, kValueYesNo},
        {"Excessive Data Points Warning", &p.excessiveDataPointsWarning, kValueYesNo},
        {"G2D ScaleFormatX", &g.scale[0][0], kValueNumberFormat},
        {"G2D ScaleFormatY", &g.scale[0][1], kValueNumberFormat},
        {"G2D ValueFormatX", &g.value[0][0], kValueNumberFormat},
        {"G2D ValueFormatY", &g.value[0][1], kValueNumberFormat},
        {"G2D Slope Calculation", &g.slope[0], kValueScale},
        {"G2D Grid Weight", &PlotGrids.weight[0], kValueWidth},
        {"G2D Grid Pattern", &PlotGrids.pattern[0], kValuePattern},
        {"G2D Static Grids", &g.staticGrids[0], kValueTrueFalse},
        {"PFM ScaleFormatX", &g.scale[1][0], kValueNumberFormat},
        {"PFM ScaleFormatY", &g.scale[1][1], kValueNumberFormat},
        {"PFM ValueFormatX", &g.value[1][0], kValueNumberFormat},
        {"PFM ValueFormatY", &g.value[1][1], kValueNumberFormat},
        {"PFM Grid Weight", &PlotGrids.weight[1], kValueWidth},
        {"PFM Grid Pattern", &PlotGrids.pattern[1], kValuePattern},
        {"PFM Static Grids", &g.staticGrids[1], kValueTrueFalse},
        {"G3D ScaleFormatX", &g.scale[2][0], kValueNumberFormat},
        {"G3D ScaleFormatY", &g.scale[2][1], kValueNumberFormat},
        {"G3D ScaleFormatZ", &g.scale[2][2], kValueNumberFormat},
        {"G3D ValueFormatX", &g.value[2][0], kValueNumberFormat},
        {"G3D ValueFormatY", &g.value[2][1], kValueNumberFormat},
        {"G3D ValueFormatZ", &g.value[2][2], kValueNumberFormat},
        {"G3D Slope Calculation", &g.slope[1], kValueScale},
        {"PathDelayFormat", &p.pathDelayFormat, kValueNumberFormat},
        {"CalculatorFormat", &CalculatorFormatSpec, kValueNumberFormat},
        {"FormulaFormat", &p.formulaFormat, kValueNumberFormat},
        {"NodeRecalc", &p.nodeRecalc, kValueInt},
        {"AlignZ", &p.alignZ, kValueYesNo},
        {"Align Cursors", &p.alignCursors, kValueYesNo},
        {"Default Attributes", nullptr, kValueComment},
    };
    for (int i = 0; i < kDisplayFontCount; ++i) rows.push_back({kDisplayFontNames[i], &DisplayFontTable[i], kValueFont});
    // Static because the rows keep only the c_str() pointers, which must outlive this call. Index
    // 0 gives "G2D Waveform 1", 9 gives "G2D Waveform 10" and 10 gives "PFM Waveform 1".
    static const std::array<std::string, kDefaultCurveStyleCount> waveformKeys = [] {
        std::array<std::string, kDefaultCurveStyleCount> keys;
        for (int i = 0; i < kDefaultCurveStyleCount; ++i)
            keys[i] = std::string(i < 10 ? "G2D" : "PFM") + " Waveform " + std::to_string(i % 10 + 1);
        return keys;
    }();
    for (int i = 0; i < kDefaultCurveStyleCount; ++i)
        rows.push_back({waveformKeys[i].c_str(), &DefaultCurveStyles[i], kValueLineStyle});
    // What new model library windows take.
    rows.push_back({"Library Text", &NewLibraryLooks.text, kValueFont});
    rows.push_back({"Library Background", &NewLibraryLooks.background, kValueInt});
    return rows;
}

// The position is the value of patchColour and the text is what the file holds, so both the order
// and the spelling have to stay.
const char* const kPatchColourNames[6] = {"Clear", "Spectrum", "Gray", "Blue", "Red", "Green"};

// Keys of the section that are not rows of the table: the custom colours, the 3-D
// colour scheme and the single keys of older profiles. False for any other key.
bool ReadOtherPreference(const std::string& key, const std::string& value) {
    static const char kCustom[] = "CUSTOM_COLOR_";
    // The sizeof includes the closing zero, so one less is the length of the prefix.
    if (strncasecmp(key.c_str(), kCustom, sizeof kCustom - 1) == 0) {
        const std::string digits = key.substr(sizeof kCustom - 1);
        // One or two digits are accepted and nothing else, which keeps stoi from throwing. The
        // check below then keeps the number within the 16 colours: CUSTOM_COLOR_7 sets entry 7,
        // while 16 is refused.
        if (digits.empty() || digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
        const int n = std::stoi(digits);
        if (n > 15) return false;
        Preferences.customColours[n] = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
        return true;
    }
    if (strcasecmp(key.c_str(), "G3D PatchColor") == 0) {
        // An unknown colour name leaves the present one in place, and the key still counts as
        // handled.
        for (int i = 0; i < 6; ++i)
            if (strcasecmp(value.c_str(), kPatchColourNames[i]) == 0) PlotFormats.patchColour = i;
        return true;
    }
    if (strcasecmp(key.c_str(), "Same Y Scales") == 0) {
        PlotFormats.sameYScales[0] = PlotFormats.sameYScales[1] = IsYes(value.c_str());
        return true;
    }
    const bool scale = strcasecmp(key.c_str(), "ScaleFormat") == 0;
    if (scale || strcasecmp(key.c_str(), "ValueFormat") == 0) {
        // Every format of its kind: X and Y of 2-D and performance plots, X, Y and Z of 3-D.
        auto& formats = scale ? PlotFormats.scale : PlotFormats.value;
        for (int kind = 0; kind < 3; ++kind)
            for (int axis = 0; axis < (kind == 2 ? 3 : 2); ++axis) formats[kind][axis].Set(value.c_str());
        return true;
    }
    return false;
}

}  // namespace

// Two bits of the option word stand for questions that have fields of their own: 0x4 for the quit
// warning and 0x2 for the file warning. Set bits turn the fields on and are then cleared, so they
// cannot turn a warning on again after the user switches it off. An option word of 0x7 turns both
// on and leaves 0x1; clear bits do not turn a warning off.
void TakeQuestionOptionBits() {
    if (Preferences.operationalOptions & 0x4) Preferences.quitWarning = 1;
    if (Preferences.operationalOptions & 0x2) Preferences.fileWarning = 1;
    Preferences.operationalOptions &= ~0x6;
}

void PassPlotFormatsOn() {
    // Only the X and Y formats of kind 0, the 2-D plots, go to the curves.
    for (int axis = 0; axis < 2; ++axis) {
        CurveNumberFormats.scale[axis] = PlotFormats.scale[0][axis].text;
        CurveNumberFormats.value[axis] = PlotFormats.value[0][axis].text;
    }
    // Runs to kCurveStyleCount, so DefaultCurveStyles must have at least that many entries.
    for (int n = 0; n < kCurveStyleCount; ++n) {
        const LineStyleSetting& from = DefaultCurveStyles[n];
        CurveStyle& to = CurveStyleDefaults[n];
        to.lineColour = from.lineColor;
        to.textColour = from.textColor;
        to.lineWidth = from.width;
        to.pattern = from.pattern;
        to.rainbow = from.rainbow;
    }
    InstallPlotStyleDefaults();
    // Reads DisplayFontTable and PlotFormats, so both must hold their final values by now.
    PassResultWindowLooksOn();
}

// Gives a copy, so a preference changed later does not reach a caller that already has its values.
// Any number other than 0 counts as on.
RunPreferences AnalysisRunPreferences() {
    RunPreferences p;
    p.gminStepping = Preferences.gminStepping != 0;
    p.convergenceAssist = Preferences.convergenceAssist != 0;
    p.operatingPointFormat = Preferences.operatingPointFormat;
    return p;
}

namespace {

int SerializePreferences(Profile& profile) {
    // Loaded for both directions: writing needs the present text in the table, and reading a
    // profile without this key then gives the same format back.
    CalculatorFormatSpec.Set(CalculatorFormat.c_str());
    std::vector<ProfileValueRow> rows = PreferenceRows();
    const int count = static_cast<int>(rows.size());
    if (profile.mode == 1) {
        // No placement yet: the row is left out rather than written empty.
        const int first = Preferences.placement.length == 0 ? 1 : 0;
        // Stepping over the first row works only while the window placement is that row.
        profile.WriteTypedValues(rows.data() + first, count - first);
        profile.WriteString("G3D PatchColor", kPatchColourNames[PlotFormats.patchColour]);
        for (int i = 0; i < 16; ++i)
            profile.Printf("CUSTOM_COLOR_%d=%u\n", i, static_cast<unsigned>(Preferences.customColours[i]));
        if (Preferences.numberOfGrids < 2) Preferences.numberOfGrids = 2;
        return profile.error;
    }
    std::string entry, key, value;
    while (profile.NextEntry(entry)) {
        SplitKeyValue(entry.c_str(), key, value);
        // The table is tried first, then the keys that have no row. A key unknown to both is
        // ignored and so is missing from the next write.
        if (!profile.ReadTypedValue(rows.data(), count, key.c_str(), value.c_str())) ReadOtherPreference(key, value);
    }
    CalculatorFormat = CalculatorFormatSpec.text;
    // Runs after the last entry because the keys may come in any order. A bit set in the option
    // word therefore wins over a warning key that says no.
    TakeQuestionOptionBits();
    if (Preferences.numberOfGrids < 2) Preferences.numberOfGrids = 2;
    // Without this the plot windows would go on using the defaults from before the read.
    PassPlotFormatsOn();
    return 0;
}

// The simulation options: one key per option and the integration method.
int SerializeGlobalSettings(Profile& profile) {
    if (profile.mode == 1) WriteGlobalSettingsSection(profile);
    else ReadGlobalSettingsSection(profile);
    // Only writing passes an error on; reading gives 0, so this section cannot make the whole
    // profile fail.
    return profile.mode == 1 ? profile.error : 0;
}

// The colours of the program palette, then the component palettes' names.
int SerializePalettes(Profile& profile) {
    // Two owners share this section. Writing puts the colours first and the names after them,
    // while reading is a single pass that hands keys on to the palette names through the callback.
    if (profile.mode == 1) {
        WritePaletteSection(profile);
        return SerializePaletteNames(profile);
    }
    ReadPaletteSection(profile, [](const std::string& key, const std::string& value) { ReadPaletteNameKey(key, value); });
    return 0;
}

int SerializePrinter(Profile& profile) {
    if (profile.mode == 1) return WritePrinterSection(profile);
    ReadPrinterSection(profile);
    return 0;
}

// The section rows: the program's own sections by their owner, the others kept.
void BuildRows(ProfileSectionRow (&rows)[27]) {
    // Every row starts out keeping its text, and the lines below replace that where a section has
    // an owner. Only row 6, Tool Windows, is left as it is.
    for (int i = 0; i < 27; ++i) rows[i] = {kProfileSectionNames[i], KeepSection};
    rows[0].callback = SerializeMainSection;
    rows[1].callback = SerializeGlobalSettings;
    rows[2].callback = SerializePreferences;
    rows[3].callback = SerializeOptimizerTolerances;
    rows[4].callback = SerializePalettes;
    rows[5].callback = SerializePrinter;
    rows[7].callback = SkipComponentPaletteSection;
    // Rows 8 to 15 run from Main Toolbar to MCL Default ToolBar. They share one callback that
    // receives only the profile, so the section name in it is what tells them apart.
    for (int i = 8; i <= 15; ++i) rows[i].callback = SerializeToolBarSection;
    rows[16].callback = SerializeToolBitmaps;
    rows[17].callback = SerializeFileMru;
    rows[18].callback = SerializeRecentComponents;
    rows[19].callback = SerializeCalculatorHistory;
    rows[20].callback = SerializeSchematicSearchHistory;
    rows[21].callback = SerializeSearchHistory;
    rows[22].callback = SerializeReplaceHistory;
    // The library file lists are read over: start-up registers the shipped libraries.
    rows[23].callback = LibraryFilesSection;
    rows[24].callback = ShapeFilesSection;
    rows[25].callback = SerializeProbeSection;
    rows[26].callback = SerializeTipSection;
}

int ProfileSectionTable(Profile& profile, bool writing) {
    ProfileSectionRow rows[27];
    BuildRows(rows);
    profile.fileVersion = kProfileVersion;
    int result;
    if (writing) {
        result = ProcessSections(profile, rows, 27, true);
    } else {
        std::string first;
        // The first field is only looked at to choose the layout. A profile with sections is then
        // read again from this position, so that its first line is not lost.
        long start = profile.Tell();
        profile.ReadField(first);
        first = first.substr(0, 100);
        if (first == "5.3" || first == "5.30") {
            profile.fileVersion = kOldLayoutVersion;
            result = ReadOldProfileLayout(profile);
        } else {
            profile.Seek(start);
            result = ProcessSections(profile, rows, 27, false);
            // Done after all sections are read, since the placement comes from Preferences and the
            // screen size from Main. A length of 0 means no placement, and SerializePreferences
            // leaves such a row out.
            if (ProfileFile.screenChanged) Preferences.placement.length = 0;
        }
    }
    profile.Close();
    return result;
}

}  // namespace

// Writing calls every row in turn and stops at the first error. Reading goes from header to header
// in the file and looks up the row for each, so sections may come in any order or be absent.
int ProcessSections(Profile& profile, ProfileSectionRow* rows, int count, bool writing) {
    if (writing) {
        for (int i = 0; i < count; ++i) {
            profile.WriteSection(rows[i].name);
            // Set in the same bracketed form that reading uses, because KeepSection files its
            // lines under this name. Main becomes "[Main]".
            profile.section = std::string("[") + rows[i].name + "]";
            if (int code = rows[i].callback(profile)) return code;
        }
        return 0;
    }
    // The letter is a quick first test that spares most rows the full comparison with the header.
    for (int i = 0; i < count; ++i) rows[i].letter = static_cast<char>(std::toupper(static_cast<unsigned char>(rows[i].name[0])));
    std::string entry;
    // No header has been reached yet, so the entries in front of the first one are skipped. If
    // there is still none afterwards, the file has no sections and counts as read.
    if (profile.section.empty()) {
        while (profile.NextEntry(entry)) {}
        if (profile.section.empty()) return 0;
    }
    double lastProgress = GetSeconds();
    // Stays -1 until the first progress message, so a quick read never asks for the file size.
    long length = -1;
    while (!profile.section.empty()) {
        // A long read shows how far it got every two seconds; closing the stream clears it.
        if (GetSeconds() - lastProgress > 2.0) {
            lastProgress = GetSeconds();
            if (length < 0) length = FileSizeByName(profile.fileName.c_str());
            const long position = profile.Tell();
            profile.progressFlag = 1;
            char text[400];
            std::snprintf(text, sizeof text, "Loading File %s percent %d%% done.", profile.fileName.c_str(),
                          length > 0 ? static_cast<int>(position * 100 / length) : 0);
            if (MainFrame) MainFrame->SetPromptText(text);
        }
        // Copied because reading a section to its end moves profile.section on to the next header.
        const std::string header = profile.section;
        ProfileSectionRow* match = nullptr;
        // The letter follows the opening bracket. A header of one character gives 0, which matches
        // no row.
        char letter = header.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(header[1]))) : 0;
        for (int i = 0; i < count && !match; ++i)
            if (rows[i].letter == letter && strcasecmp(("[" + std::string(rows[i].name) + "]").c_str(), header.c_str()) == 0)
                match = &rows[i];
        if (match) {
            // The callback has to read its section to the end, or the loop would come back to the
            // same header.
            if (int code = match->callback(profile)) return code;
        } else {
            // The entries of an unknown section are read past to reach the next header; they are
            // not kept.
            while (profile.NextEntry(entry)) {}
        }
        if (profile.error) break;
    }
    return 0;
}

// Puts the shared settings back to their starting values. LoadProfile calls it before reading and
// again when the read fails. With withFolders false the folder paths stay as they are.
void SetProfileDefaults(bool withFolders) {
    RestoreDefaultProbeChoices();
    if (withFolders) SetDefaultFolders();
    FillOptionDefaultTexts(1);
    ParseSimulationOptions(true);
    Preferences = FramePreferences{};
    PlotFormats = PlotDefaults{};
    CalculatorFormat = "16e";
    SetDefaultDisplayFonts();
    SetDefaultLibraryLooks();
    // Comes after the formats and display fonts are reset, because it copies from them.
    PassPlotFormatsOn();
    Tip = TipSettings{};
    // Kept text is dropped as well, so sections from a profile that failed to load do not turn up
    // in the next save.
    ProfileFile.keptSections.clear();
    PrinterSettings.orientation = 2;
    PrinterSettings.footer = "$|Page $Page";
    PrinterSettings.header = "$<$user\\n$company";
    SetDefaultTitleBlock();
    SetToolBarDefaults();
    ClearRecentComponents();
    // The button list is built once and used again by later calls; the defaults below need its
    // entries.
    if (FrameButtonList.count == 0) BuildFrameButtonList();
    SetToolButtonDefaults(-1, FrameButtonList.entries.data(), FrameButtonList.count, 1, &ComponentButtons.partNames,
                          DefaultButtonMask(ProfileFile.screenWidth));
}

// Every read and write of a window setting asks for the profile's path. The user folder's
// file is made once for each user folder (the shipped copy taken in at the first use): made
// again for every setting, it listed two folders a time while the file was still missing.
std::string FrameworkProfilePath() {
    static std::mutex mutex;
    static std::string folder, path;
    const std::string now = UserFolder();
    const std::lock_guard<std::mutex> lock(mutex);
    // The path is made at the first call and again whenever the user folder has changed since.
    if (path.empty() || now != folder) {
        path = UserFilePath("OB7DEMO.INI");
        folder = now;
    }
    // The copy for the caller is made while the lock is still held, so another thread cannot
    // change the path in the middle of it.
    return path;
}

std::string ReadFrameworkProfileString(const char* section, const char* key) {
    // Read through stdio: a C++ file stream builds its locale at each opening, and every
    // start asks for two settings.
    std::string text;
    // A file that cannot be opened leaves the text empty. The caller then gets the same empty
    // string as for a missing key and cannot tell the two apart.
    if (std::FILE* in = std::fopen(FrameworkProfilePath().c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
        std::fclose(in);
    }
    std::string line, current;
    const std::string wanted = std::string("[") + section + "]";
    // The lines as getline gives them: split at each LF, none after a last LF.
    for (size_t start = 0; start < text.size();) {
        // When no LF is left, the search result is cut down to the text's length, so a last line
        // without one is still read. For "a\nb" the lines are a and b, and the start then passes
        // the end.
        const size_t end = std::min(text.find('\n', start), text.size());
        line.assign(text, start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') { current = line; continue; }
        if (strcasecmp(current.c_str(), wanted.c_str()) != 0) continue;
        std::string k, v;
        SplitKeyValue(line.c_str(), k, v);
        // The first match wins; a later line with the same key in this section is not looked at.
        if (strcasecmp(k.c_str(), key) == 0) return v;
    }
    return {};
}

// Reads the whole file into lines, changes or adds one entry and writes everything back, so the
// other lines keep their place. True means that the file was saved.
bool WriteFrameworkProfileString(const char* section, const char* key, const std::string& value) {
    std::vector<std::string> lines;
    {
        // The inner block closes this stream before the file is replaced at the end. A missing
        // file gives no lines, and the section is then created below.
        std::ifstream in(FrameworkProfilePath());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    const std::string wanted = std::string("[") + section + "]";
    std::string current;
    // The position just after the last line seen of the wanted section, where a new entry goes; -1
    // while the section has not been found.
    int sectionEnd = -1;
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        if (!lines[i].empty() && lines[i][0] == '[') {
            // The next header ends the wanted section without the key having been found, and
            // sectionEnd already marks where to insert it.
            if (strcasecmp(current.c_str(), wanted.c_str()) == 0) break;
            current = lines[i];
            if (strcasecmp(current.c_str(), wanted.c_str()) == 0) sectionEnd = static_cast<int>(i) + 1;
            continue;
        }
        if (strcasecmp(current.c_str(), wanted.c_str()) != 0) continue;
        sectionEnd = static_cast<int>(i) + 1;
        std::string k, v;
        SplitKeyValue(lines[i].c_str(), k, v);
        if (strcasecmp(k.c_str(), key) == 0) {
            lines[i] = std::string(key) + "=" + value;
            done = true;
        }
    }
    if (!done) {
        // For the lines [A], x=1, [B] and a new key y in A, sectionEnd is 2 and y goes in front of
        // [B]. When the section is missing, its header is added at the end first and the entry
        // follows it.
        if (sectionEnd < 0) {
            lines.push_back(wanted);
            sectionEnd = static_cast<int>(lines.size());
        }
        lines.insert(lines.begin() + sectionEnd, std::string(key) + "=" + value);
    }
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return SaveFileBytes(FrameworkProfilePath(), text) == 0;
}

void LoadProfile() {
    Profile profile;
    // Set before anything is read, because a profile holds only the keys it was written with and
    // the others need a value.
    SetProfileDefaults(true);
    ProfileFile.userName = ReadFrameworkProfileString("Ombrelic", "UserName").substr(0, 255);
    ProfileFile.companyName = ReadFrameworkProfileString("Ombrelic", "CompanyName").substr(0, 255);
    Macros.user = ProfileFile.userName;
    Macros.company = ProfileFile.companyName;
    // Without a profile the defaults set above stand.
    if (ProfileFile.path.empty() || profile.OpenRead(ProfileFile.path.c_str()) != 0) return;
    // A failed read may already have changed some settings, so all of them go back to the defaults
    // and the program does not start with a mixture.
    if (ProfileSectionTable(profile, false) != 0) SetProfileDefaults(true);
}

int SaveProfile() {
    // After a fatal start the settings in memory must not replace the saved ones. Skipping the
    // save counts as success here, as does having no path.
    if (ProfileFile.fatalStartup || ProfileFile.path.empty()) return 0;
    Profile profile;
    if (int code = profile.OpenWrite(ProfileFile.path.c_str())) return code;
    ProfileSectionTable(profile, true);
    return profile.Close();
}

}  // namespace ob7
