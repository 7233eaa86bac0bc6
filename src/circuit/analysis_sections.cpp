// The analysis set-up sections of circuit files: [Limits] with the [WaveForm] rows of
// each analysis, [Monte Carlo Options], [Stepping], [DSP], [TF] and [SENS].

#include "circuit/analysis_setup.h"
#include "circuit/circuit_file.h"
#include "circuit/file_values.h"
#include "foundation/profile.h"

#include <strings.h>

#include <algorithm>

namespace ob7 {

using namespace file_values;

namespace {

// The position of a name in these three lists is the index of its text in AnalysisSetup::limits,
// for writing and reading alike. Reordering a list would move values to other fields, and the DC
// code also relies on I2 being at index 1.
const char* const kTransientLimits[] = {"TRange", "TStep", "NPts", "Temp"};
const char* const kAcLimits[] = {"FRange", "NPts", "Temp", "MaxChng", "NInput", "NOutput"};
const char* const kDcLimits[] = {"I2Range", "I2", "I1Range", "I1", "NPts", "Temp", "MaxChng"};
// The positions here are the indexes into StepRecord::texts.
const char* const kStepTexts[5] = {"Name", "Param", "From", "To", "Value"};
const char kLetters[2] = {'X', 'Y'};

// The fallback word depends on the sweep: the first sweep has "Auto", the second "None".
// SweepTypeFromName knows neither word and returns 0 for both, so either one reads back as method
// 0.
std::string SweepTypeName(int method, int sweep)
{
    switch (method) {
    case kDcSweepLinear: return "Linear";
    case kDcSweepLog: return "Log";
    case kDcSweepList: return "List";
    default: return sweep == 0 ? "Auto" : "None";
    }
}

int SweepTypeFromName(const std::string& name)
{
    if (EqualNoCase(name, "Linear"))
        return kDcSweepLinear;
    if (EqualNoCase(name, "Log"))
        return kDcSweepLog;
    if (EqualNoCase(name, "List"))
        return kDcSweepList;
    return 0;
}

// The digits after the last point ("5.4" -> "4"), so that reading a stored format
// again gives it unchanged.
std::string FormatAfterPoint(const std::string& text)
{
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The flags are tested in a fixed order, so a record with several type bits gets one name, Model
// first. Null means no type bit is set, and the stepping writer then leaves the entry out.
const char* SteppingParamTypeName(int32_t flags)
{
    if (flags & SF_MODEL)
        return "Model";
    if (flags & SF_COMPONENT)
        return "Component";
    if (flags & SF_SYMBOLIC)
        return "Symbolic";
    return nullptr;
}

// An unknown name adds no bit; FinishAnalysisSetup later makes a record without a type a component
// one.
int32_t SteppingParamTypeFromName(const std::string& name)
{
    if (EqualNoCase(name, "Model"))
        return SF_MODEL;
    if (EqualNoCase(name, "Component"))
        return SF_COMPONENT;
    if (EqualNoCase(name, "Symbolic"))
        return SF_SYMBOLIC;
    return 0;
}

}  // namespace

// 5.20 value formats: "5.<number>" unless the format is an exponent form without "G".
std::string VersionedFormat(const std::string& format, int32_t version)
{
    // A format "4" becomes "5.4" for a 5.20 file, and FormatAfterPoint turns that back into "4" on
    // reading. Newer files take the format as it stands.
    if (version > kCircuitVersion520)
        return format;
    bool e = format.find_first_of("Ee") != std::string::npos;
    bool g = format.find_first_of("Gg") != std::string::npos;
    if (e && !g)
        return format;
    return Fmt("5.%ld", ToLong(format));
}

int PickSteppingAnalysis(const CircuitDocument& doc)
{
    // Starting at -1 lets analysis 0 win when no step is enabled, and the strict comparison below
    // gives a tie to the lower index: counts of 0, 2 and 2 pick analysis 1.
    int best = 0, bestCount = -1;
    for (int a = 0; a < 3; ++a) {
        int count = 0;
        for (const StepRecord& r : doc.analyses[a].steps)
            count += (r.flags & SF_ENABLED) ? 1 : 0;
        if (count > bestCount) {
            best = a;
            bestCount = count;
        }
    }
    return best;
}

// The count is set in every case, to 0 with a null list for an unknown analysis, so loops bounded
// by it never touch the null pointer.
const char* const* AnalysisLimitNames(int analysis, int* count)
{
    switch (analysis) {
    case 0: *count = 4; return kTransientLimits;
    case 1: *count = 6; return kAcLimits;
    case 2: *count = 7; return kDcLimits;
    default: *count = 0; return nullptr;
    }
}

const char* AnalysisName(int analysis)
{
    static const char* const names[3] = {"Transient", "AC", "DC"};
    return analysis >= 0 && analysis < 3 ? names[analysis] : "";
}

// Writes the section of the given analysis, or reads one section whose own Analysis entry decides
// where the values go; the parameter is not used when reading.
int CircuitFile::LimitsSection(int analysis)
{
    if (writing_) {
        const AnalysisSetup& s = doc_->analyses[analysis];
        Header("Limits");
        Entry("Analysis", AnalysisName(analysis));
        int count = 0;
        const char* const* names = AnalysisLimitNames(analysis, &count);
        for (int i = 0; i < count; ++i) {
            if (s.limits[i].empty())
                continue;
            // Files up to 5.20 have no sweep type entries, so a DC set-up without a second sweep
            // must say so in the I2 text itself. The reading side below recognises "None" there
            // and sets the second sweep's method to 0.
            bool noSecondSweep = analysis == 2 && i == 1 && version <= kCircuitVersion520 && s.sweep[1] == 0;
            Entry(names[i], noSecondSweep ? std::string("None") : s.limits[i]);
        }
        EntryInt("OPT", s.options);
        if (version >= kCircuitVersion70 && s.plusMark)
            Entry("PLUSMARK", "True");
        if (version >= kCircuitVersion60) {
            Entry("Horizontal Cursor", s.horizontalCursor ? "True" : "False");
            Entry("Temperature Type", s.temperatureList ? "List" : "Linear");
            if (analysis == 2) {
                Entry("Sweep1 type", SweepTypeName(s.sweep[0], 0));
                Entry("Sweep2 type", SweepTypeName(s.sweep[1], 1));
            }
        }
        return 0;
    }
    // Entries ahead of a recognised Analysis entry have no set-up to go to and are skipped. An
    // unknown analysis name likewise drops the entries that follow it.
    analysis_ = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            analysis_ = AnalysisIndexFromName(value.c_str());
            continue;
        }
        if (analysis_ < 0)
            continue;
        AnalysisSetup& s = doc_->analyses[analysis_];
        if (key == "TEMPERATURE TYPE") {
            if (EqualNoCase(value, "Linear"))
                s.temperatureList = 0;
            else if (EqualNoCase(value, "List"))
                s.temperatureList = 1;
        } else if (key == "OPT") {
            s.options = static_cast<int32_t>(ToLong(value));
        } else if (key == "PLUSMARK") {
            s.plusMark = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "HORIZONTAL CURSOR") {
            s.horizontalCursor = IsTrue(value.c_str()) ? 1 : 0;
        } else if (analysis_ == 2 && key == "SWEEP1 TYPE") {
            s.sweep[0] = SweepTypeFromName(value);
        } else if (analysis_ == 2 && key == "SWEEP2 TYPE") {
            s.sweep[1] = SweepTypeFromName(value);
        } else {
            // What is left can only be a limit. The names in the lists are in mixed case while the
            // other keys are tested in capitals, hence the comparison without case; a key found in
            // no list is ignored.
            int count = 0;
            const char* const* names = AnalysisLimitNames(analysis_, &count);
            for (int i = 0; i < count; ++i)
                if (EqualNoCase(key, names[i]))
                    s.limits[i] = value;
        }
    }
    // 5.20 files keep no sweep methods: the second sweep runs when I2 is given.
    if (version <= kCircuitVersion520 && analysis_ == 2) {
        // limits[1] is the I2 text. Empty, "None" in any case and "0" all mean no second sweep,
        // while a step such as "0.5" makes it linear. The first sweep has no stored method to
        // recover and goes to 0.
        AnalysisSetup& dc = doc_->analyses[2];
        const std::string& i2 = dc.limits[1];
        dc.sweep[0] = 0;
        dc.sweep[1] = (!i2.empty() && !EqualNoCase(i2, "None") && i2 != "0") ? kDcSweepLinear : 0;
    }
    return 0;
}

// Writes one curve row, or reads a section into a new row. The row pointer is used only for
// writing; when reading, the Analysis entry appends the row to the analysis it names, so the rows
// keep the order of their sections.
int CircuitFile::WaveFormSection(const CurveRowRecord* row, int analysis)
{
    if (writing_) {
        const CurveRowRecord& r = *row;
        // Entries that a file version does not know are held back by these two flags, so an older
        // format gets only its own keys.
        const bool v6 = version >= kCircuitVersion60, v7 = version >= kCircuitVersion70;
        Header("WaveForm");
        Entry("Analysis", AnalysisName(analysis));
        std::string options;
        for (auto [bit, word] : {std::pair{CO_OUTPUT, "OUTPUT"}, {CO_LINEARX, "LINEARX"}, {CO_LINEARY, "LINEARY"}})
            if (r.options & bit)
                options += (options.empty() ? "" : ",") + std::string(word);
        if (options.empty())
            *out_ += "Options\n";
        else
            Entry("Options", options);
        if (v7)
            EntryInt("AliasID", r.alias);
        if (r.plotGroup)
            Entry("Plt", std::string(1, r.plotGroup));
        const std::pair<const char*, const std::string*> texts[] = {
            {"XExp", &r.xExpression}, {"YExp", &r.yExpression}, {"XRng", &r.xRange}, {"YRng", &r.yRange}};
        for (const auto& [k, t] : texts)
            if (!t->empty())
                Entry(k, *t);
        if (v7)
            for (int axis = 0; axis < 2; ++axis) {
                if (!r.rangeGrid[axis].empty())
                    Entry(Fmt("Range Grid %c", kLetters[axis]).c_str(), r.rangeGrid[axis]);
                if (!r.rangeBold[axis].empty())
                    Entry(Fmt("Range Bold %c", kLetters[axis]).c_str(), r.rangeBold[axis]);
            }
        // Only the value formats go through the 5.20 conversion; the scale formats below are
        // written unchanged and read back the same way.
        for (int axis = 0; axis < 2; ++axis)
            if (!r.valueFormat[axis].empty())
                Entry(Fmt("VFmt%c", kLetters[axis]).c_str(), VersionedFormat(r.valueFormat[axis], version));
        for (int axis = 0; axis < 2; ++axis)
            if (!r.scaleFormat[axis].empty())
                Entry(Fmt("SFmt%c", kLetters[axis]).c_str(), r.scaleFormat[axis]);
        if (r.lineWidth > 1)
            EntryInt("LWdth", r.lineWidth);
        if (v7 && r.chartType)
            Entry("Chart Type", r.chartType == 1 ? "Polar" : "Smith");
        if (v7 && r.showDataPoints)
            Entry("SHOW DATA POINTS", "True");
        if (v7 && !r.dataPoints.empty())
            Entry("Data Points", r.dataPoints);
        // Before 6.0 a row has a single colour, so only the line colour is saved. From 6.0 on the
        // line and text colours have entries of their own.
        if (!v6 && r.lineColour > 0)
            EntryInt("Color", r.lineColour);
        if (v6) {
            if (const char* name = PatternName(r.pattern))
                Entry("Pattern", name);
            if (r.rainbow)
                Entry("Rainbow", "True");
            if (r.lineColour > 0)
                EntryInt("Line Color", r.lineColour);
            if (r.textColour > 0)
                EntryInt("Text Color", r.textColour);
            if (r.slope > 0 && r.slope < 3)
                Entry("Slope Calculation", kScaleNames[r.slope]);
        }
        return 0;
    }
    row_ = nullptr;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            int a = AnalysisIndexFromName(value.c_str());
            row_ = nullptr;
            if (a >= 0) {
                doc_->analyses[a].rows.emplace_back();
                // Taken after the append, because growing the list may move the rows. It is null
                // after an unknown analysis name, which makes the loop skip the entries of that
                // row.
                row_ = &doc_->analyses[a].rows.back();
            }
            continue;
        }
        if (!row_)
            continue;
        CurveRowRecord& r = *row_;
        // Keys whose value is copied as it stands. A match sets the text flag so that the chain of
        // converted keys below is passed over.
        const std::pair<const char*, std::string*> texts[] = {
            {"XEXP", &r.xExpression},       {"YEXP", &r.yExpression},       {"XRNG", &r.xRange},
            {"YRNG", &r.yRange},            {"DATA POINTS", &r.dataPoints}, {"RANGE GRID X", &r.rangeGrid[0]},
            {"RANGE GRID Y", &r.rangeGrid[1]}, {"RANGE BOLD X", &r.rangeBold[0]},
            {"RANGE BOLD Y", &r.rangeBold[1]}, {"SFMTX", &r.scaleFormat[0]}, {"SFMTY", &r.scaleFormat[1]}};
        bool text = false;
        for (const auto& [k, t] : texts)
            if (key == k) {
                *t = value;
                text = true;
            }
        if (text)
            continue;
        if (key == "OPTIONS") {
            // Cleared first, so that the words in the file replace the options a new row starts
            // with instead of adding to them.
            r.options = 0;
            for (const std::string& word : SplitCommas(value)) {
                if (EqualNoCase(word, "OUTPUT"))
                    r.options |= CO_OUTPUT;
                else if (EqualNoCase(word, "LINEARX"))
                    r.options |= CO_LINEARX;
                else if (EqualNoCase(word, "LINEARY"))
                    r.options |= CO_LINEARY;
            }
        } else if (key == "PLT") {
            r.plotGroup = value.empty() ? 0 : value[0];
        } else if (key == "ALIASID") {
            r.alias = static_cast<int32_t>(ToLong(value));
        } else if (key == "LWDTH") {
            r.lineWidth = static_cast<int32_t>(ToLong(value));
        } else if (key == "VFMTX" || key == "VFMTY") {
            // The comparison serves as the index: false is 0 for X, true is 1 for Y.
            r.valueFormat[key == "VFMTY"] = FormatAfterPoint(value);
        } else if (key == "PATTERN") {
            r.pattern = ParsePatternName(value.c_str());
        } else if (key == "RAINBOW") {
            r.rainbow = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "SHOW DATA POINTS") {
            r.showDataPoints = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "CHART TYPE") {
            // The writer leaves this entry out for chart type 0, so its presence means 1 or 2, and
            // any word other than "Polar" counts as Smith.
            r.chartType = EqualNoCase(value, "Polar") ? 1 : 2;
        } else if (key == "COLOR") {
            // The single colour of the older files serves both the line and the text.
            r.lineColour = r.textColour = ParseColor(value.c_str());
        } else if (key == "LINE COLOR") {
            r.lineColour = ParseColor(value.c_str());
        } else if (key == "TEXT COLOR") {
            r.textColour = ParseColor(value.c_str());
        } else if (key == "SLOPE CALCULATION") {
            r.slope = ScaleNameIndex(value.c_str());
        }
    }
    // The pointer is dropped at the end of the section, so it cannot outlive later changes to the
    // rows.
    row_ = nullptr;
    return 0;
}

int CircuitFile::MonteCarloOptionsSection(int analysis)
{
    // The index is the value of the two low bits of monteCarloFlags: 1 Normal, 2 Linear, 3 Worst
    // Case. Index 0 stands for no choice and is not written.
    static const char* const distributions[4] = {"", "Normal", "Linear", "Worst Case"};
    if (writing_) {
        const AnalysisSetup& s = doc_->analyses[analysis];
        Header("Monte Carlo Options");
        Entry("Analysis", AnalysisName(analysis));
        Entry("Status", (s.monteCarloFlags & kMonteCarloOn) ? "On" : "Off");
        if (s.monteCarloFlags & 3)
            Entry("Distribution", distributions[s.monteCarloFlags & 3]);
        Entry("Number of Runs", s.monteCarloRuns);
        if (!s.monteCarloPerformance.empty())
            Entry("Performance", s.monteCarloPerformance);
        return 0;
    }
    int a = -1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            a = AnalysisIndexFromName(value.c_str());
            continue;
        }
        if (a < 0)
            continue;
        AnalysisSetup& s = doc_->analyses[a];
        if (key == "STATUS") {
            if (IsOn(value.c_str()))
                s.monteCarloFlags |= kMonteCarloOn;
        } else if (key == "DISTRIBUTION") {
            for (int d = 1; d < 4; ++d)
                if (EqualNoCase(value, distributions[d]))
                    s.monteCarloFlags = (s.monteCarloFlags & ~3) | d;
        } else if (key == "NUMBER OF RUNS") {
            s.monteCarloRuns = value.substr(0, 63);  // the runs field holds 64 bytes
        } else if (key == "PERFORMANCE") {
            s.monteCarloPerformance = value;
        }
    }
    // Runs over all analyses, not just the one read, so that an analysis without a choice ends up
    // with distribution 1, Normal.
    for (AnalysisSetup& s : doc_->analyses)
        if (!(s.monteCarloFlags & 3))
            s.monteCarloFlags |= 1;
    return 0;
}

// Writes the step records of all analyses in one call, one section per record, or reads one such
// section. Unlike the limits, it takes no analysis and loops over them itself.
int CircuitFile::SteppingSection()
{
    if (writing_) {
        const bool v6 = version >= kCircuitVersion60, v7 = version >= kCircuitVersion70;
        const int records = v7 ? kStepRecords : 10;
        // From 6.0 on all three analyses are written. An older file has room for one, so the loop
        // starts at the analysis with the most enabled steps and the break at its end stops it
        // there.
        for (int a = v6 ? 0 : PickSteppingAnalysis(*doc_); a < 3; ++a) {
            const AnalysisSetup& s = doc_->analyses[a];
            for (int i = 0; i < records; ++i) {
                const StepRecord& r = s.steps[i];
                bool empty = std::all_of(std::begin(r.texts), std::end(r.texts), [](const auto& t) { return t.empty(); });
                // A record with no texts that is linear, by component and has no other flag is in
                // its default state, so 7.0 files omit it. Older files get all ten records, empty
                // or not.
                if (v7 && r.flags == (SF_LINEAR | SF_COMPONENT) && empty)
                    continue;
                Header("Stepping");
                if (v6)
                    Entry("Analysis", AnalysisName(a));
                EntryInt("Index", i + 1);
                if (i == 0 && s.simultaneous)
                    Entry("Simultaneous", "Yes");
                if (r.flags & SF_ENABLED)
                    Entry("Status", "On");
                // Linear is not written at all: a record without a Method entry is made linear by
                // FinishAnalysisSetup when the file is read.
                if (r.flags & SF_LOG)
                    Entry("Method", "Log");
                else if ((r.flags & SF_LIST) && !(r.flags & SF_LINEAR))
                    Entry("Method", "List");
                if (const char* type = SteppingParamTypeName(r.flags))
                    Entry("Parameter Type", type);
                for (int t = 0; t < 5; ++t)
                    if (!r.texts[t].empty())
                        Entry(kStepTexts[t], r.texts[t]);
            }
            if (!v6)
                break;
        }
        return 0;
    }
    // Files up to 5.20 carry no Analysis entry here, so their records go to analysis 0, from where
    // FinishAnalysisSetup copies them to the others. Newer files must name the analysis first.
    int a = version <= kCircuitVersion520 ? 0 : -1;
    StepRecord* record = nullptr;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "ANALYSIS") {
            a = AnalysisIndexFromName(value.c_str());
            record = nullptr;
            continue;
        }
        if (a < 0)
            continue;
        AnalysisSetup& s = doc_->analyses[a];
        if (key == "INDEX") {
            long n = ToLong(value);
            // The file counts records from 1, so Index 3 is steps[2]; a number outside the range
            // goes to the first record.
            record = &s.steps[n >= 1 && n <= kStepRecords ? n - 1 : 0];
            // The entries that follow only add bits, so the flags must start empty or an earlier
            // method or type would remain beside the new one.
            record->flags = 0;
            continue;
        }
        if (!record)
            continue;
        if (key == "SIMULTANEOUS") {
            s.simultaneous = IsYes(value.c_str()) ? 1 : 0;
        } else if (key == "DEVICE") {
            record->device = static_cast<int32_t>(ToLong(value));
        } else if (key == "METHOD") {
            record->flags |= EqualNoCase(value, "Log")      ? SF_LOG
                             : EqualNoCase(value, "Linear") ? SF_LINEAR
                             : EqualNoCase(value, "List")   ? SF_LIST
                                                            : 0;
        } else if (key == "PARAMETER TYPE") {
            record->flags |= SteppingParamTypeFromName(value);
        } else if (key == "STATUS") {
            if (IsOn(value.c_str()))
                record->flags |= SF_ENABLED;
        } else {
            for (int t = 0; t < 5; ++t)
                if (EqualNoCase(key, kStepTexts[t]))
                    record->texts[t] = value;
        }
    }
    return 0;
}

// Keeps two sets of values told apart by the key's first letter: "T." is index 0 and "A." index 1,
// so "A.Max" fills max[1].
int CircuitFile::DSPSection()
{
    DspSettings& d = doc_->dsp;
    if (writing_) {
        Header("DSP");
        for (int a = 0; a < 2; ++a) {
            const char c = a ? 'A' : 'T';
            Entry(Fmt("%c.Status", c).c_str(), d.status[a] ? "On" : "Off");
            if (!d.max[a].empty())
                Entry(Fmt("%c.Max", c).c_str(), d.max[a]);
            if (!d.min[a].empty())
                Entry(Fmt("%c.Min", c).c_str(), d.min[a]);
            if (!d.points[a].empty())
                Entry(Fmt("%c.NPts", c).c_str(), d.points[a]);
        }
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        // Needs the letter, the point and at least one character after it, which also makes the
        // substr below valid.
        if (key.size() < 3 || key[1] != '.' || (key[0] != 'T' && key[0] != 'A'))
            continue;
        const int a = key[0] == 'A';
        const std::string rest = key.substr(2);
        const std::string text = value.substr(0, 19);  // fields of 20 bytes
        if (rest == "STATUS")
            d.status[a] = IsOn(value.c_str()) ? 1 : 0;
        else if (rest == "MAX")
            d.max[a] = text;
        else if (rest == "MIN")
            d.min[a] = text;
        else if (rest == "NPTS")
            d.points[a] = text;
    }
    return 0;
}

// Empty outputs are left out when writing, so on reading the remaining ones move up without gaps.
int CircuitFile::TFSection()
{
    TransferFunctionSettings& t = doc_->transfer;
    if (writing_) {
        Header("TF");
        for (const std::string& output : t.outputs)
            if (!output.empty())
                Entry("Output", output);
        Entry("Input Source", t.inputSource);
        Entry("Place Text", t.placeText ? "True" : "False");
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "OUTPUT") {
            // Outputs are appended to those already in the list, and any beyond
            // kTransferOutputSlots are dropped.
            if (t.outputs.size() < kTransferOutputSlots)
                t.outputs.push_back(value);
        } else if (key == "INPUT SOURCE") {
            t.inputSource = value.substr(0, 49);
        } else if (key == "PLACE TEXT") {
            t.placeText = IsTrue(value.c_str()) ? 1 : 0;
        }
    }
    return 0;
}

int CircuitFile::SensitivitySection()
{
    SensitivitySettings& s = doc_->sensitivity;
    if (writing_) {
        Header("SENS");
        for (const std::string& output : s.outputs)
            if (!output.empty())
                Entry("Output", output);
        Entry("Multiple", s.multiple ? "True" : "False");
        Entry("Parameter Type", s.parameterType == kSensComponent ? "Component"
                                : s.parameterType == kSensModel   ? "Model"
                                : s.parameterType == kSensSymbolic ? "Symbolic"
                                                                   : "");
        return 0;
    }
    std::string key, value;
    int outputs = 0;
    while (NextEntry(key, value)) {
        if (key == "OUTPUT") {
            // The slots are refilled from the start in file order: outputs in slots 0 and 2 come
            // back in 0 and 1. Entries past the last slot are ignored.
            if (outputs < kSensitivityOutputs)
                s.outputs[outputs++] = value;
        } else if (key == "MULTIPLE") {
            s.multiple = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "PARAMETER TYPE") {
            // Any word other than Model or Component selects the symbolic type.
            s.parameterType = strcasecmp(value.c_str(), "Model") == 0       ? kSensModel
                              : strcasecmp(value.c_str(), "Component") == 0 ? kSensComponent
                                                                            : kSensSymbolic;
        }
    }
    return 0;
}

// The order of the calls is the order of the sections in the file. The limits of an analysis come
// directly before its curve rows, while stepping is called once because it covers the analyses
// itself. The TF and SENS sections are written only from 6.0 on.
void CircuitFile::WriteAnalysisSetup()
{
    for (int a = 0; a < 3; ++a)
        AnalysisPlotSection(a);
    WriteKept(KEPT_ANALYSIS_WINDOW);
    for (int a = 0; a < 3; ++a)
        MonteCarloOptionsSection(a);
    WriteKept(KEPT_PLOT_WINDOWS);
    WritePlotWindows();
    for (int a = 0; a < 3; ++a) {
        LimitsSection(a);
        for (const CurveRowRecord& row : doc_->analyses[a].rows)
            WaveFormSection(&row, a);
    }
    SteppingSection();
    SerializeOptimizerSettings();
    WriteKept(KEPT_RUN_TOOLS);
    WatchSection();
    BreakpointSection();
    DSPSection();
    if (version >= kCircuitVersion60) {
        TFSection();
        SensitivitySection();
    }
    WriteKept(KEPT_SENSITIVITY);
}

void CircuitFile::FinishAnalysisSetup()
{
    for (AnalysisSetup& s : doc_->analyses)
        for (StepRecord& r : s.steps) {
            // Supplies what the stepping writer leaves out, so it has to run after the sections
            // are read. A record with only Status On ends up enabled, by component and linear.
            if (!(r.flags & (SF_MODEL | SF_COMPONENT | SF_SYMBOLIC)))
                r.flags |= SF_COMPONENT;
            if (!(r.flags & (SF_LOG | SF_LINEAR | SF_LIST)))
                r.flags |= SF_LINEAR;
        }
    // Files up to 5.20 held the stepping of one analysis: all three get it.
    if (version <= kCircuitVersion520 && !(loadFlags & kLoadSkipAnalysis))
        for (int a = 1; a < 3; ++a) {
            // Done after the defaults above, so the copies carry completed flags. The whole step
            // list and the simultaneous setting of the other two analyses are replaced.
            std::copy(std::begin(doc_->analyses[0].steps), std::end(doc_->analyses[0].steps),
                      std::begin(doc_->analyses[a].steps));
            doc_->analyses[a].simultaneous = doc_->analyses[0].simultaneous;
        }
}

}  // namespace ob7
