/*
 * Saves a filter design to a sectioned key and value text file and reads it back.
 * WriteFilterSettings emits the general options in "Data" and then one section per filter type and
 * mode, leaving out what the active or passive kind does not use. Reading loads the file as text,
 * opens a profile on it and lets ReadFilterSettingsFrom assign each recognised key, so a key
 * absent from the file usually leaves the design's present value. SectionKeys and HasCircuitRow
 * are shared by both directions, so a change there affects writing and reading alike. Stage
 * circuit lists are resolved only after the last line, when the file's legend is known.
 */
#include "filters/filter_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "foundation/numbers.h"
#include "foundation/profile.h"

namespace ob7::filters {

namespace {

// The parameter sections, one per type and mode, with their keys.
struct DoubleKey {
    // A null value marks the order, an integer that is reached through the separate pointer
    // SectionKeys returns.
    const char* key;
    double* value;
};

// The position in this array is the section number s of SectionKeys, so the two must stay in step.
// The delay section comes last because passive designs use just the first six.
const char* const kModeSectionNames[7] = {"Low Pass Mode 1",           "High Pass Mode 1",
                                          "Band Pass Mode 1",          "Notch Mode 1",
                                          "Low-Pass High-Pass Mode 2", "Band Pass Notch Mode 2",
                                          "Delay Mode 2"};

// The keys of section s; the order fields are reported through `order`.
std::vector<DoubleKey> SectionKeys(FilterSpec& spec, int s, int32_t** order) {
    *order = nullptr;
    // Cases 0 to 3 are the mode 1 sections, described by bands and losses, and have no order, so
    // `order` stays null. The remaining ones are mode 2 and set it. The pointers lead into `spec`,
    // which must outlive the returned list. The list's sequence is also the sequence in the file.
    switch (s) {
    case 0:
    case 1: {
        EdgeSpec& e = s == 0 ? spec.lowPass : spec.highPass;
        return {{"Passband Gain", &e.gain}, {"Passband Ripple", &e.ripple}, {"Stopband Atten.", &e.attenuation},
                {"Passband", &e.passband},  {"Stopband", &e.stopband}};
    }
    case 2:
    case 3: {
        BandSpec& b = s == 2 ? spec.bandpass : spec.notch;
        return {{"Passband Gain", &b.gain}, {"Passband Ripple", &b.ripple}, {"Stopband Atten.", &b.attenuation},
                {"Center Freq.", &b.centre}, {"Passband", &b.passband},      {"Stopband", &b.stopband}};
    }
    case 4:
        *order = &spec.lowHighOrder.order;
        return {{"Gain", &spec.lowHighOrder.gain},
                {"Cutoff Frequency", &spec.lowHighOrder.cutoff},
                {"Ripple", &spec.lowHighOrder.ripple},
                {"Order", nullptr},
                {"Steepness Factor", &spec.lowHighOrder.steepness}};
    case 5:
        *order = &spec.bandOrder.order;
        return {{"Gain", &spec.bandOrder.gain},   {"Center Frequency", &spec.bandOrder.centre},
                {"Ripple", &spec.bandOrder.ripple}, {"Order", nullptr},
                {"Q", &spec.bandOrder.q},          {"Steepness Factor", &spec.bandOrder.steepness}};
    default:
        *order = &spec.delay.order;
        return {{"Gain", &spec.delay.gain},
                {"Order", nullptr},
                {"Delay", &spec.delay.delay},
                {"Steepness Factor", &spec.delay.steepness}};
    }
}

bool Same(const std::string& upperKey, const char* name) { return strcasecmp(upperKey.c_str(), name) == 0; }

// The index found is the value stored in the design, so the name tables must follow the numbering
// of the enumerations. An unknown name gives -1, and the callers then keep the present setting.
int NameIndex(const std::string& value, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (strcasecmp(value.c_str(), names[i]) == 0) return i;
    return -1;
}

std::string Cut(const std::string& text, size_t length) { return text.substr(0, std::min(text.size(), length)); }

// The Yes/No, True/False and number rows of section "Data".
struct DataRows {
    // Each row holds the address of a field in the design, so the design must stay in place while
    // the rows are in use. Just the reader uses them; the writer names its keys one by one, so a
    // new option has to be added in both places. Active and passive keys are both listed,
    // whichever kind is being read.
    std::vector<ProfileValueRow> rows;
    explicit DataRows(CFilterDesign& d) {
        FilterOptions& o = d.options;
        rows = {
            {"Plot Gain", &o.plotGain, kValueYesNo},
            {"Plot Phase", &o.plotPhase, kValueYesNo},
            {"Plot Group Delay", &o.plotGroupDelay, kValueYesNo},
            {"Separate Plots", &o.separatePlots, kValueYesNo},
            {"Save Title Text", &o.saveTitleText, kValueYesNo},
            {"Save Polynomial Text", &o.savePolynomialText, kValueYesNo},
            {"ViewCir", &o.viewCircuit, kValueYesNo},
            {"AutoScale", &o.autoScale, kValueYesNo},
            {"SetArrays", &d.setArrays, kValueYesNo},
            {"Resistor Exact", &d.resistorFile.exact, kValueYesNo},
            {"Capacitor Exact", &d.capacitorFile.exact, kValueYesNo},
            {"Inductor Exact", &d.inductorFile.exact, kValueYesNo},
            {"Same Circuit", &d.spec.sameCircuit, kValueYesNo},
            {"Impedance Scale Factor", &d.spec.impedanceScale, kValueDouble},
            {"Source Load Resistor", &d.spec.sourceLoad, kValueDouble},
        };
    }
};

// The position is the circuit number used in stageCircuit. The writer stores each name with that
// number as a legend for the lists.
const char* const kLegendKeys[kStageCircuits] = {"Sallen-Key", "MFB",           "Tow-Thomas", "Fleischer-Tow",
                                                 "KHN",        "Acker-Mossberg", "DABP",       "Tow-Thomas 2"};

// Delay filters have no circuit list for the two responses with transmission zeros. The writer
// omits these rows and the reader ignores them.
bool HasCircuitRow(int type, int response) {
    return !(type == kDelay && (response == kElliptic || response == kInverseChebyshev));
}

}  // namespace

// The name also serves as the file type: the writer passes it to the file header, and the reader
// compares it with the "FileType" value.
const char* SettingsFileName(const CFilterDesign& design) { return design.activeFlag ? "Active.flt" : "Passive.flt"; }

int WriteFilterSettings(const CFilterDesign& constDesign, const char* path) {
    // SectionKeys returns writable pointers because the reader shares it; here they are only read.
    CFilterDesign& d = const_cast<CFilterDesign&>(constDesign);  // rows take mutable targets
    Profile p;
    if (int failed = p.OpenWrite(path)) return failed;
    const bool active = d.activeFlag != 0;
    p.WriteSection("Main");
    p.WriteFileHeader(SettingsFileName(d), 1 << 16);

    p.WriteSection("Data");
    p.WriteString("Format Poly", d.options.formatPoly.text);
    p.WriteString("Format Comp", d.options.formatComp.text);
    p.WriteYesNo("Plot Gain", d.options.plotGain);
    p.WriteYesNo("Plot Phase", d.options.plotPhase);
    p.WriteYesNo("Plot Group Delay", d.options.plotGroupDelay);
    p.WriteYesNo("Separate Plots", d.options.separatePlots);
    // A saveTo of 2 is written as "Current" and any other value as "New". The reader takes "New"
    // as 1 and everything else as 2, so both 1 and 2 survive a round trip.
    p.WriteString("Save To", d.options.saveTo == 2 ? "Current" : "New");
    p.WriteString("Save As", d.options.saveAs == 1 ? "Circuit" : "Macro");
    p.WriteTrueFalse("Auto Macro Name", d.options.autoMacroName);
    p.WriteString("Macro Name", d.options.macroName.c_str());
    p.WriteYesNo("Save Title Text", d.options.saveTitleText);
    p.WriteYesNo("Save Polynomial Text", d.options.savePolynomialText);
    p.WriteInt("Number of Data Points", d.options.dataPoints);
    p.WriteYesNo("ViewCir", d.options.viewCircuit);
    p.WriteYesNo("AutoScale", d.options.autoScale);
    p.WriteYesNo("SetArrays", d.setArrays);
    p.WriteString("Resistor File", d.resistorFile.path.c_str());
    p.WriteYesNo("Resistor Exact", d.resistorFile.exact);
    p.WriteString("Capacitor File", d.capacitorFile.path.c_str());
    p.WriteYesNo("Capacitor Exact", d.capacitorFile.exact);
    if (active) p.WriteString("Opamp Model", d.spec.opampModel);
    if (!active) {
        p.WriteString("Inductor File", d.inductorFile.path.c_str());
        p.WriteYesNo("Inductor Exact", d.inductorFile.exact);
    }
    // Clamped because the value indexes a table of five names; a number out of range is written as
    // the nearest valid one.
    p.WriteString("Type", kResponseNames[std::clamp(d.spec.type, 0, 4)]);
    p.WriteString("Response", kApproximationNames[std::clamp(d.spec.response, 0, 4)]);
    if (active) p.WriteYesNo("Same Circuit", d.spec.sameCircuit);
    p.WriteDouble("Impedance Scale Factor", d.spec.impedanceScale);
    if (!active) p.WriteDouble("Source Load Resistor", d.spec.sourceLoad);
    if (active) {
        p.WriteInt("Odd Low Pass Stage", d.spec.oddLowPassStage);
        p.WriteInt("Odd High Pass Stage", d.spec.oddHighPassStage);
        p.WriteInt("Gain Adjust Stage", d.spec.gainAdjustStage);
        for (int i = 0; i < kStages; ++i) p.WriteDouble(("Gain " + std::to_string(i)).c_str(), d.stages.gain[i]);
    }
    // One key per stage with the index in its name, as in "F0 3". The reader splits the key at the
    // same prefix, space included.
    for (int i = 0; i < kStages; ++i) p.WriteDouble(("F0 " + std::to_string(i)).c_str(), d.stages.f0[i]);
    for (int i = 0; i < kStages; ++i) p.WriteDouble(("Q0 " + std::to_string(i)).c_str(), d.stages.q0[i]);
    for (int i = 0; i < kStages; ++i) p.WriteDouble(("FN " + std::to_string(i)).c_str(), d.stages.fn[i]);
    // A passive design has no delay type, so its fifth mode is left out.
    for (int t = 0; t < (active ? 5 : 4); ++t)
        p.WriteInt((std::string(kResponseNames[t]) + " mode").c_str(), d.spec.specMode[t]);
    if (active) {
        // The legend gives the number behind each circuit name, for instance "KHN" with 4. The
        // lists below hold only numbers, and the reader translates them through this legend, so a
        // file keeps its meaning even if the circuits are renumbered.
        for (int c = 0; c < kStageCircuits; ++c) p.WriteInt(kLegendKeys[c], c);
        for (int t = 0; t < 5; ++t)
            for (int r = 0; r < 5; ++r) {
                if (!HasCircuitRow(t, r)) continue;
                std::string list;
                // Each list has 33 numbers separated by commas, with none before the first.
                for (int k = 0; k < 33; ++k) list += (k ? "," : "") + std::to_string(d.spec.stageCircuit[t][r][k]);
                p.WriteString((std::string(kResponseNames[t]) + " " + kApproximationNames[r] + " Circuits").c_str(),
                              list.c_str());
            }
    } else {
        p.WriteString("Circuit", d.spec.passiveForm == 1 ? "Dual" : "Standard");
    }

    for (int s = 0; s < (active ? 7 : 6); ++s) {
        p.WriteSection(kModeSectionNames[s]);
        int32_t* order = nullptr;
        // The order goes out through the same double format as the other values and is turned back
        // into an integer on reading.
        for (const DoubleKey& key : SectionKeys(d.spec, s, &order))
            p.WriteDouble(key.key, key.value ? *key.value : static_cast<double>(*order));
    }
    // The writes above are not checked one by one; this field reports their failures, and it is
    // read before the profile is closed.
    int error = p.error;
    p.Close();
    return error;
}

void ReadFilterSettingsFrom(CFilterDesign& d, Profile& p) {
    const bool active = d.activeFlag != 0;
    DataRows data(d);
    std::string section;
    std::string line, key, value;
    int legend[kStageCircuits];
    // -1 marks a circuit that the file's legend does not mention, so no number in a list can match
    // it.
    std::fill(std::begin(legend), std::end(legend), -1);
    std::vector<std::pair<std::string, std::string>> circuitLists;
    bool mainStopped = false;
    // An empty line ends the reading just as a failed read does.
    while (p.ReadLine(line) == 0 && !line.empty()) {
        if (line[0] == '[') {
            // For "[Data]" the bracket is at 5, so four characters from position 1 are taken.
            // Without a closing bracket the rest of the line is the name.
            size_t close = line.find(']');
            section = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
            continue;
        }
        SplitKeyValue(line.c_str(), key, value);
        if (strcasecmp(section.c_str(), "Main") == 0) {
            if (mainStopped) continue;
            // A file type of the other kind skips the rest of this section only; the sections
            // after it are still applied.
            if (Same(key, "FileType") && strcasecmp(value.c_str(), SettingsFileName(d)) != 0) mainStopped = true;
            continue;
        }
        if (strcasecmp(section.c_str(), "Data") == 0) {
            FilterOptions& o = d.options;
            // The table rows are tried first, and a key found there is finished. The chain below
            // handles the keys that need a limit, a choice of words or a cut to length.
            if (p.ReadTypedValue(data.rows.data(), static_cast<int>(data.rows.size()), key.c_str(), value.c_str()))
                continue;
            // Numbers that steer the design are limited as they are read: 50 data points become
            // 200, and 20000 become 10000. Paths and the macro name are cut to 259 characters, the
            // opamp model to 49.
            if (Same(key, "Format Poly")) o.formatPoly.Set(value.c_str());
            else if (Same(key, "Format Comp")) o.formatComp.Set(value.c_str());
            else if (Same(key, "Save To")) o.saveTo = strcasecmp(value.c_str(), "New") == 0 ? 1 : 2;
            else if (Same(key, "Save As")) o.saveAs = strcasecmp(value.c_str(), "Circuit") == 0 ? 1 : 2;
            else if (Same(key, "Auto Macro Name")) o.autoMacroName = IsTrue(value.c_str());
            else if (Same(key, "Macro Name")) o.macroName = Cut(value, 259);
            else if (Same(key, "Number of Data Points")) o.dataPoints = std::clamp(ParseInt(value.c_str()), 200, 10000);
            else if (Same(key, "Resistor File")) d.resistorFile.path = Cut(value, 259);
            else if (Same(key, "Capacitor File")) d.capacitorFile.path = Cut(value, 259);
            else if (Same(key, "Inductor File")) d.inductorFile.path = Cut(value, 259);
            else if (Same(key, "Opamp Model")) std::snprintf(d.spec.opampModel, sizeof d.spec.opampModel, "%s", Cut(value, 49).c_str());
            else if (Same(key, "Type")) {
                // The passive ladder has no delay and only the two all-pole responses.
                int i = NameIndex(value, kResponseNames, 5);
                if (i >= 0 && (active || i != kDelay)) d.spec.type = i;
            } else if (Same(key, "Response")) {
                int i = NameIndex(value, kApproximationNames, 5);
                // The comparison relies on the numbering, in which Butterworth is 0 and Chebyshev
                // 1; a passive design keeps its present response for any other name.
                if (i >= 0 && (active || i <= kChebyshev)) d.spec.response = i;
            } else if (Same(key, "Odd Low Pass Stage")) d.spec.oddLowPassStage = std::clamp(ParseInt(value.c_str()), 0, 2);
            else if (Same(key, "Odd High Pass Stage")) d.spec.oddHighPassStage = std::clamp(ParseInt(value.c_str()), 0, 2);
            else if (Same(key, "Gain Adjust Stage")) d.spec.gainAdjustStage = std::clamp(ParseInt(value.c_str()), 0, 1);
            else if (!active && Same(key, "Circuit")) d.spec.passiveForm = strcasecmp(value.c_str(), "Dual") == 0 ? 1 : 0;
            else {
                // "Gain %d", "F0 %d", "Q0 %d", "FN %d", "%s mode", the legend and the lists
                static const char* const prefixes[4] = {"GAIN ", "F0 ", "Q0 ", "FN "};
                double* arrays[4] = {d.stages.gain, d.stages.f0, d.stages.q0, d.stages.fn};
                bool done = false;
                for (int i = 0; i < 4 && !done; ++i) {
                    size_t length = std::strlen(prefixes[i]);
                    if (key.size() > length && strncasecmp(key.c_str(), prefixes[i], length) == 0) {
                        char* end = nullptr;
                        long index = std::strtol(key.c_str() + length, &end, 10);
                        // The rest of the key must be a whole number within the stage range: "Q0
                        // 2" sets q0[2], while "Q0 2x" or an index that is too large changes
                        // nothing. In each case the key counts as handled.
                        if (end && *end == 0 && index >= 0 && index < kStages) arrays[i][index] = ParseNumber(value.c_str(), nullptr);
                        done = true;
                    }
                }
                for (int t = 0; t < 5 && !done; ++t)
                    if (Same(key, (std::string(kResponseNames[t]) + " mode").c_str())) {
                        // Only modes 1 and 2 exist, so everything other than 2 becomes 1.
                        d.spec.specMode[t] = ParseInt(value.c_str()) == 2 ? 2 : 1;
                        done = true;
                    }
                if (active && !done) {
                    for (int c = 0; c < kStageCircuits && !done; ++c)
                        if (Same(key, kLegendKeys[c])) {
                            legend[c] = ParseInt(value.c_str());
                            done = true;
                        }
                    // The suffix has nine characters, and the key must be longer so that a type
                    // and response name precede it. The list is only put aside here, because its
                    // legend entries may follow later in the file.
                    if (!done && key.size() > 9 && strcasecmp(key.c_str() + key.size() - 9, " CIRCUITS") == 0)
                        circuitLists.emplace_back(key, value);
                }
            }
            continue;
        }
        // A section name that matches none of these is ignored. Passive designs stop at six and so
        // skip the delay section.
        for (int s = 0; s < (active ? 7 : 6); ++s) {
            if (strcasecmp(section.c_str(), kModeSectionNames[s]) != 0) continue;
            int32_t* order = nullptr;
            for (const DoubleKey& k : SectionKeys(d.spec, s, &order))
                if (Same(key, k.key)) {
                    double v = ParseNumber(value.c_str(), nullptr);
                    // A null target means the order, which is read as a double and then limited to
                    // the range of an int.
                    if (k.value) *k.value = v;
                    else *order = ClampToInt(v);
                }
        }
    }
    // A scale or a termination that is not positive would draw negative parts.
    if (!(d.spec.impedanceScale > 0) || !std::isfinite(d.spec.impedanceScale)) d.spec.impedanceScale = 1;
    // Written as !(x > 0) so that NaN is caught too; x <= 0 would be false for it. Infinity needs
    // the second test.
    if (!(d.spec.sourceLoad > 0) || !std::isfinite(d.spec.sourceLoad)) d.spec.sourceLoad = 50;
    // The stage circuit lists, through the legend of the file.
    for (const auto& [listKey, list] : circuitLists)
        for (int t = 0; t < 5; ++t)
            for (int r = 0; r < 5; ++r) {
                if (!HasCircuitRow(t, r)) continue;
                // Built exactly as in the writer, so the key must match one combination of type
                // and response, apart from case.
                std::string name = std::string(kResponseNames[t]) + " " + kApproximationNames[r] + " Circuits";
                if (!Same(listKey, name.c_str())) continue;
                bool zeros = r == kElliptic || r == kInverseChebyshev;
                // `taken` counts the fields read and `filled` the circuits accepted, so a refused
                // field leaves no gap. With the writer's own numbering, "4,99,0" stores 4 and 0 in
                // the first two places, provided the templates allow both. Places beyond the last
                // accepted one keep their earlier values.
                int filled = 0, taken = 0;
                size_t at = 0;
                while (at <= list.size() && taken < 33 && filled < kStages) {
                    size_t comma = list.find(',', at);
                    std::string field = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                    // After the last field the position moves past the end of the text, which
                    // stops the loop. An empty list still yields one empty field.
                    at = comma == std::string::npos ? list.size() + 1 : comma + 1;
                    ++taken;
                    int code = ParseInt(field.c_str());
                    int circuit = -1;
                    // Translates the file's number into the present circuit number. The loop has
                    // no early exit, so if two legend entries share a number, the later circuit is
                    // used.
                    for (int c = 0; c < kStageCircuits; ++c)
                        if (legend[c] == code && legend[c] >= 0) circuit = c;
                    // Refuses a number without a legend entry, and a circuit whose template code
                    // for this type, with or without zeros, starts with '*'.
                    if (circuit < 0 || ActiveTemplateCode(zeros, circuit, t)[0] == '*') continue;
                    d.spec.stageCircuit[t][r][filled++] = circuit;
                }
            }
}

void ReadFilterSettings(CFilterDesign& design, const char* path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves the design unchanged, and the caller gets no error code.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    ReadFilterSettingsText(design, text.str());
}

// The common end of both ways in: ReadFilterSettings passes the file's contents here, and a caller
// that already holds the text can start at this point.
void ReadFilterSettingsText(CFilterDesign& design, const std::string& text) {
    Profile p;
    p.OpenOnText(text.c_str(), static_cast<long>(text.size()));
    ReadFilterSettingsFrom(design, p);
}

}  // namespace ob7::filters
