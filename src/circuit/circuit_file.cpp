/*
 * Reads and writes circuits as text made of bracketed section headers followed by key=value lines.
 * Most section methods serve both directions, chosen by writing_: Compose calls them in a fixed
 * order, while ReadSections picks them by the header that the previous section's reading left in
 * header_. Part, wire and object sections leave their record in current_, which the attribute
 * sections after them fill. Parse builds a fresh document, settles at the end what depends on
 * later sections, and replaces the caller's document only after success. SaveCircuitFile and
 * ReadCircuitFile connect this with the disk.
 */
#include "circuit/circuit_file.h"
#include "libraries/shapedef.h"

#include "circuit/document_files.h"
#include "circuit/analysis_window_keys.h"
#include "circuit/aobject_section.h"
#include "circuit/file_values.h"
#include "circuit/object_style_keys.h"
#include "circuit/part_outline.h"
#include "circuit/plot_sections.h"
#include "circuit/protected_file.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/textfile.h"
#include "libraries/component_library.h"
#include "libraries/component_types.h"
#include "libraries/library_text.h"
#include "libraries/shape.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sys/stat.h>

namespace ob7 {

using namespace file_values;

// Both values go into the "Screen" entry of [Main]. When a file names another size, FinishLoad
// resets the window placements it brought, since they were made for that other screen.
int CircuitScreenWidth = 1024;
int CircuitScreenHeight = 768;

namespace {

constexpr int kMsgMustConvert = 15021;
constexpr int kMsgWrongPassword = 13509;
constexpr int kMsgNoShape = 13507;
constexpr int kMsgNewerVersion = 13512;
constexpr size_t kMaxPins = kMaxComponentPins;
// Objects hold their page in an int16_t, so a page index from 32767 up is refused as damage; the
// limit also bounds how far one "Index" line can grow the page list.
constexpr int kMaxPages = 32767;

int16_t PageValue(const std::string& value)
{
    // A negative page becomes page 0. FinishLoad sizes the page list from the highest page it
    // finds on objects and texts, so what is returned here must be usable as an index.
    auto page = static_cast<int16_t>(ToLong(value));
    return page < 0 ? 0 : page;
}

std::string PlacementText(const WindowPlacement& p)
{
    // ParseWindowPlacement reads the same ten numbers back, so their order is part of the file
    // format.
    return Fmt("%d,%d, %d,%d, %d,%d, %d,%d,%d,%d", static_cast<int>(p.flags), static_cast<int>(p.showCommand),
               p.minX, p.minY, p.maxX, p.maxY, p.normal.left, p.normal.top, p.normal.right, p.normal.bottom);
}

}  // namespace

// A 5.20 scale: the zoom steps of that version are whole and half numbers.
double ConvertScaleTo520(double scale)
{
    // The product is cut to a whole number, so 2.6667 gives 266 and becomes 2, 1.3333 gives 133
    // and becomes 1, and 0.6667 gives 66 and becomes 0.5. Any other scale is returned unchanged.
    int hundred = static_cast<int>(scale * 100);
    if (hundred == 266)
        return 2;
    if (hundred == 133)
        return 1;
    if (hundred == 66)
        return 0.5;
    return scale;
}

namespace {

// Indexed by analysis (transient, AC, DC), these letters begin keys such as "T.PrintPreview" and
// "D.AutoTile". Their order must match the arrays of three in the document.
const char kPreviewLetters[3] = {'T', 'A', 'D'};

// Sections the reader knows; the first letter is the quick filter.
enum SectionId {
    // S_TRANSIENT, S_AC and S_DC must stay next to each other in this order: ReadSections
    // subtracts S_TRANSIENT from the id to get the analysis index 0, 1 or 2.
    S_MAIN, S_COMPDEF, S_SHAPEDEF, S_COMP, S_ATTR, S_WIRE, S_NODE_OFFSETS, S_CONDITION_OFFSETS, S_GRID_TEXT,
    S_OBJECT, S_CIRCUIT, S_FONT_AND_COLOR, S_WINDOW_PLACEMENT, S_FLAG, S_PAGE, S_TEXT_AREA, S_TRANSIENT, S_AC,
    S_DC, S_ANALYSIS, S_MC_OPTIONS, S_MONTE_CARLO, S_GRAPH3D, S_PERFORMANCE, S_PERF_WAVEFORM, S_PRINTER,
    S_AOBJECT, S_LIMITS, S_WAVEFORM, S_SCHEMATIC, S_STEPPING, S_OPTIMIZE, S_WATCH, S_BREAKPOINT, S_DSP, S_TF,
    S_SENS, S_TOOLS,
};
struct SectionRow {
    const char* name;
    SectionId id;
    bool plotSection;  // skipped with kLoadSkipAnalysis
};
// The size must equal the number of rows. A larger one would leave rows with a null name, which
// FindSectionRow would then compare with.
const SectionRow kSectionTable[38] = {
    {"Main", S_MAIN, false}, {"CompDef", S_COMPDEF, false}, {"ShapeDef", S_SHAPEDEF, false},
    {"Comp", S_COMP, false}, {"Attr", S_ATTR, false}, {"Wire", S_WIRE, false},
    {"Node Offsets", S_NODE_OFFSETS, false}, {"Condition Offsets", S_CONDITION_OFFSETS, false},
    {"Grid Text", S_GRID_TEXT, false}, {"Object", S_OBJECT, false}, {"Circuit", S_CIRCUIT, false},
    {"FontAndColor", S_FONT_AND_COLOR, false}, {"Window Placement", S_WINDOW_PLACEMENT, false},
    {"Flag", S_FLAG, false}, {"Page", S_PAGE, false}, {"Text Area", S_TEXT_AREA, false},
    {"Transient", S_TRANSIENT, false}, {"AC", S_AC, false}, {"DC", S_DC, false},
    {"Analysis", S_ANALYSIS, false}, {"Monte Carlo Options", S_MC_OPTIONS, true},
    {"Monte Carlo", S_MONTE_CARLO, true}, {"Graph 3D", S_GRAPH3D, true}, {"Performance", S_PERFORMANCE, true},
    {"Performance WaveForm", S_PERF_WAVEFORM, true}, {"Printer", S_PRINTER, false},
    {"AObject", S_AOBJECT, true}, {"Limits", S_LIMITS, true}, {"WaveForm", S_WAVEFORM, true},
    {"Schematic", S_SCHEMATIC, false}, {"Stepping", S_STEPPING, false}, {"Optimize", S_OPTIMIZE, false},
    {"Watch", S_WATCH, false}, {"Breakpoint", S_BREAKPOINT, false}, {"DSP", S_DSP, false},
    {"TF", S_TF, false}, {"SENS", S_SENS, false}, {"Tools", S_TOOLS, true},
};

// Takes the header with its brackets and ignores letter case, so the "[shapedef]" and "[compdef]"
// of the writer are found. Null for anything not in brackets, for "[]" and for an unknown name;
// ReadSections then passes over the entries.
const SectionRow* FindSectionRow(const std::string& header)
{
    if (header.size() < 3 || header.front() != '[' || header.back() != ']')
        return nullptr;
    std::string name = header.substr(1, header.size() - 2);
    for (const auto& row : kSectionTable)
        if (EqualNoCase(name, row.name))
            return &row;
    return nullptr;
}

// Decides whether a definition read from the file can be replaced by one already there. Names,
// memo, mask, label offsets, cost and power are not compared, so definitions that differ in
// nothing else count as equal.
bool DefinitionsDiffer(const ComponentDef& read, const ComponentDef& existing)
{
    // An existing definition without a shape differs from one that has its shape; two
    // without one compare by their shape names like the others, or every open of such a
    // circuit would import one more numbered copy.
    if ((!existing.shape && read.shape) || read.type != existing.type)
        return true;
    // An automatic macro shape is one shared marker object and not a named shape, so it is
    // compared under its fixed name, the one WriteCompDefs puts in the file.
    auto shapeName = [](const ComponentDef& d) {
        return d.shape == AutoMacroShape ? std::string(kAutoMacroName) : d.shapeName;
    };
    if (shapeName(read) != shapeName(existing) || read.data1 != existing.data1 || read.data2 != existing.data2 ||
        read.PinCount() != existing.PinCount())
        return true;
    // Pin names, second names and kinds are compared only for types whose pins the user names; for
    // the other types the pin positions alone decide.
    bool userPins = IsValidComponentType(read.type) && ComponentTypeTable[read.type].pinNameBase == PNB_USER;
    for (int i = 0; i < read.PinCount(); ++i) {
        if (userPins && (GetPinName(read, i) != GetPinName(existing, i) ||
                         GetPinSecondName(read, i) != GetPinSecondName(existing, i) ||
                         GetPinKind(read, i) != GetPinKind(existing, i)))
            return true;
        if (read.pins[i].x != existing.pins[i].x || read.pins[i].y != existing.pins[i].y)
            return true;
    }
    return false;
}

}  // namespace

std::string FormatCircuitVersion(int32_t version)
{
    // The minor number is written with two digits: 0x50014 gives "5.20" and 0x50003 gives "5.03".
    return Fmt("%d.%02d", version >> 16, version & 0xFFFF);
}

// An entry is one line of the file, so a text with line breaks must lose them: the CR becomes the
// byte 0xFE and the LF is dropped, which turns "a\r\nb" into a, 0xFE, b. The break is carried by
// the CR alone.
std::string PackLineBreaks(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r')
            out += '\xFE';
        else if (c != '\n')
            out += c;
    }
    return out;
}

// The reverse of PackLineBreaks: each 0xFE becomes CR LF again, so a text with CR LF line ends
// comes back as it was.
std::string UnpackLineBreaks(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\xFE')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

// ---- Output and input primitives ----

void CircuitFile::Header(const char* name)
{
    // An empty line separates the sections; NextLine skips it when the file is read, so it has no
    // meaning there.
    if (!out_->empty())
        *out_ += '\n';
    *out_ += '[';
    *out_ += name;
    *out_ += "]\n";
}

void CircuitFile::Entry(const char* key, const std::string& value)
{
    *out_ += key;
    *out_ += '=';
    *out_ += value;
    *out_ += '\n';
}

void CircuitFile::EntryInt(const char* key, long value)
{
    // Whole numbers pass through long, so the narrower integer fields of the document can share
    // this one routine.
    Entry(key, std::to_string(value));
}

void CircuitFile::EntryDouble(const char* key, double value)
{
    // Sixteen significant digits keep the text short for common values: 0.1 is written as 0.1,
    // where seventeen digits would give 0.10000000000000001.
    Entry(key, Fmt("%.16g", value));
}

bool CircuitFile::NextLine(std::string& line)
{
    // Skips empty lines and lines that begin with ';', so neither reaches a section method, and
    // neither is kept by SectionLines. A last line without a line feed is still delivered.
    while (pos_ < in_->size()) {
        size_t end = in_->find('\n', pos_);
        if (end == std::string::npos)
            end = in_->size();
        line = Trim(in_->substr(pos_, end - pos_));
        // Moves behind the line feed. TextAreaSection relies on this: once its "Len" line is read,
        // pos_ is at the first byte of the text.
        pos_ = end < in_->size() ? end + 1 : end;
        if (!line.empty() && line[0] != ';')
            return true;
    }
    // Set only when no further line was found, not when the last line is handed out, so the last
    // entry of the file still reaches its section.
    atEnd_ = true;
    return false;
}

bool CircuitFile::NextEntry(std::string& key, std::string& value)
{
    // False ends the section: header_ then holds the next header, or is empty at the end of the
    // input. The section loops run until this happens, and ReadSections stops on the empty header.
    if (atEnd_) {
        header_.clear();
        return false;
    }
    std::string line;
    if (!NextLine(line)) {
        header_.clear();
        return false;
    }
    if (line[0] == '[') {
        header_ = line;
        return false;
    }
    // The whole line is remembered as well, because the key below is changed to upper case and cut
    // off from its value.
    entryLine_ = line;
    // A line without '=' is a key with an empty value. Only the first '=' separates, so a value
    // may contain more of them. The callers compare the key with upper-case names.
    size_t eq = line.find('=');
    key = Upper(Trim(line.substr(0, eq)));
    value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
    return true;
}

// ---- [Main] ----

int CircuitFile::MainSection()
{
    if (writing_) {
        Header("Main");
        Entry("FileType", "CIR");
        Entry("Version", FormatCircuitVersion(version));
        // Files of version 5.20 have their own program name and their own key for the program
        // version, so both choices depend on the version being saved.
        Entry("Program", version == kCircuitVersion520 ? "Ombrelic V" : "Ombrelic");
        Entry("Screen", Fmt("%d,%d", CircuitScreenWidth, CircuitScreenHeight));
        if (version == kCircuitVersion520)
            Entry("OB5Version", "2.0");
        else
            Entry("OMBRVersion", "7.2.4.0");
        // The two counts are written for the format's sake of layout only as far as this class
        // goes: the reading loop below does not look at them.
        EntryInt("NLCnt", static_cast<long>(doc_->objects.size()));
        EntryInt("TXCnt", static_cast<long>(doc_->gridTexts.size()));
        return 0;
    }
    bool typeOk = false;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "FILETYPE") {
            typeOk = EqualNoCase(value, "CIR") || EqualNoCase(value, "OB5.CIR");
        } else if (key == "VERSION") {
            // The sections read later choose their rules by this version, which is why [Main] has
            // to be the first section; ReadHeader insists on it for files in this layout.
            version = ParseVersion(value.c_str());
        } else if (key == "SCREEN") {
            auto f = SplitCommas(value);
            // A missing height counts as 0 and so as a different screen. The placements are not
            // dropped here, since they have not been read yet; FinishLoad does it.
            if (ToLong(f[0]) != CircuitScreenWidth || (f.size() > 1 ? ToLong(f[1]) : 0) != CircuitScreenHeight)
                screenChanged = true;
        }
    }
    // Without an accepted "FileType" the load fails, whatever else the section holds.
    return typeOk ? 0 : kMsgBadFormat;
}

std::string file_values::FaceText(std::string value)
{
    // Removes control characters, which would otherwise break the one-line entry when the font is
    // written again. The cast matters: where char is signed, bytes from 0x80 up would be negative
    // and would be removed too.
    value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
                value.end());
    return value;
}

std::string file_values::FontText(const FontRecord& f)
{
    // The same text form serves the font rows of the appearance sections and the "Font" entry of
    // the text area; ParseFont is its reader.
    return Fmt("Height=%d,FStyle=%d,Color=%d,Name=%s", f.height, f.style, f.color, FaceName(f.face));
}

bool file_values::PrintPreviewWritten(const PrintPreviewSetting& setting)
{
    // A setting that is off and has four zeros as its place is left out of the page's entries. A
    // place that was set is written even while the preview is off, so that it is not lost.
    return setting.on || setting.place[0] || setting.place[1] || setting.place[2] || setting.place[3];
}

std::string file_values::PrintPreviewText(const PrintPreviewSetting& setting)
{
    return Fmt("%s,%.16g,%.16g,%.16g,%.16g", setting.on ? "On" : "Off", setting.place[0], setting.place[1],
               setting.place[2], setting.place[3]);
}

void file_values::ParsePrintPreview(const std::string& text, PrintPreviewSetting& setting)
{
    // Field 0 is the switch and fields 1 to 4 are the place. Missing numbers become 0: "On,0.5"
    // gives a setting that is on, with the place 0.5, 0, 0, 0.
    const std::vector<std::string> f = SplitCommas(text);
    setting.on = !f.empty() && IsOn(f[0].c_str()) ? 1 : 0;
    for (size_t i = 0; i < 4; ++i)
        setting.place[i] = i + 1 < f.size() ? ToDouble(f[i + 1]) : 0;
}

// ---- [Circuit], [FontAndColor], [Window Placement] ----

namespace {

enum RowType { R_COLOUR, R_COLOUR_BYTE, R_FONT, R_PLACEMENT, R_TEXT, R_TRUE_FALSE, R_ON_OFF, R_CHARACTER, R_INTEGER, R_RECT };
// One entry of a section, tied to the variable that holds its value. RowText and ReadRow cast
// target by type, so the type must fit the variable: R_FONT needs a FontRecord and R_COLOUR_BYTE a
// uint8_t, and the compiler cannot check it.
struct Row {
    const char* key;
    void* target;
    RowType type;
};

std::string RowText(const Row& row)
{
    switch (row.type) {
    case R_COLOUR: return std::to_string(*static_cast<int32_t*>(row.target));
    case R_COLOUR_BYTE: return std::to_string(*static_cast<uint8_t*>(row.target));
    case R_FONT: return FontText(*static_cast<FontRecord*>(row.target));
    case R_PLACEMENT: return PlacementText(*static_cast<WindowPlacement*>(row.target));
    case R_TEXT: return PackLineBreaks(*static_cast<std::string*>(row.target));
    case R_TRUE_FALSE: return *static_cast<int32_t*>(row.target) ? "True" : "False";
    // A fixed word: the row's target is not looked at, and ReadRow accepts the entry without
    // storing anything.
    case R_ON_OFF: return "On";
    case R_CHARACTER: return std::to_string(*static_cast<int32_t*>(row.target));
    case R_INTEGER: return std::to_string(*static_cast<int32_t*>(row.target));
    case R_RECT: {
        const auto& r = *static_cast<std::array<int32_t, 4>*>(row.target);
        return Fmt("%d,%d,%d,%d", r[0], r[1], r[2], r[3]);
    }
    }
    return std::string();
}

bool ReadRow(const std::vector<Row>& rows, const std::string& key, const std::string& value)
{
    // The first row with the key takes the value. True means that the key is known, even when its
    // value was unusable and the variable kept what it had; an unknown key changes nothing.
    for (const Row& row : rows) {
        if (!EqualNoCase(key, row.key))
            continue;
        switch (row.type) {
        case R_COLOUR: *static_cast<int32_t*>(row.target) = ParseColor(value.c_str()); break;
        case R_COLOUR_BYTE: *static_cast<uint8_t*>(row.target) = static_cast<uint8_t>(ParseColor(value.c_str())); break;
        case R_FONT: ParseFont(FaceText(value).c_str(), *static_cast<FontRecord*>(row.target)); break;
        case R_PLACEMENT: ParseWindowPlacement(value.c_str(), *static_cast<WindowPlacement*>(row.target)); break;
        case R_TEXT: *static_cast<std::string*>(row.target) = UnpackLineBreaks(value); break;
        case R_TRUE_FALSE: *static_cast<int32_t*>(row.target) = IsTrue(value.c_str()) ? 1 : 0; break;
        case R_ON_OFF: break;
        case R_CHARACTER: {
            // A character code; anything else keeps the character there is.
            const long code = ToLong(value);
            if (code > 0 && code < 256)
                *static_cast<int32_t*>(row.target) = static_cast<int32_t>(code);
            break;
        }
        case R_INTEGER: *static_cast<int32_t*>(row.target) = static_cast<int32_t>(ToLong(value)); break;
        case R_RECT: {
            std::array<int32_t, 4> r{};
            // The rectangle is replaced only when four numbers were read; a shorter entry keeps
            // the old one whole instead of mixing old and new edges.
            if (std::sscanf(value.c_str(), "%d ,%d ,%d ,%d", &r[0], &r[1], &r[2], &r[3]) == 4)
                *static_cast<std::array<int32_t, 4>*>(row.target) = r;
            break;
        }
        }
        return true;
    }
    return false;
}

}  // namespace

int CircuitFile::CircuitSection()
{
    CircuitAppearance& a = doc_->appearance;
    CircuitPlacements& p = doc_->placements;
    CircuitTitleBlock& t = doc_->titleBlock;
    // While reading, the rows of every version are offered, so the keys of older and newer files
    // are both understood. While writing, the rows follow the version being saved.
    bool v7 = writing_ ? version >= kCircuitVersion70 : true;
    // When the section is written, the order of this list is the order in the file. When it is
    // read, the order does not matter, since ReadRow searches by key.
    std::vector<Row> rows = {
        {"WinBackGround Color", &a.background, R_COLOUR}, {"Grid Text Color", &a.gridText, R_FONT},
        {"Object Default", &a.objectDefault, R_FONT},     {"Component Color", &a.componentColour, R_COLOUR_BYTE},
        {"Attribute Text", &a.attributeText, R_FONT},     {"Wire Color", &a.wireColour, R_COLOUR_BYTE},
        {"Select Color", &a.selectColour, R_COLOUR},
    };
    if (v7)
        rows.push_back({"Pin Connection", &a.pinConnection, R_FONT});
    // Before 7.0 only the colour of the pin connection font is in the file; from 7.0 on the whole
    // font is written under "Pin Connection". Both keys end in the same record when read.
    if (!writing_ || !v7)
        rows.push_back({"Pin Color", &a.pinConnection.color, R_COLOUR_BYTE});
    const Row rest[] = {
        {"Select Box Color", &a.selectBoxColour, R_COLOUR}, {"Node Number", &a.nodeNumber, R_FONT},
        {"Node Voltage Color", &a.nodeVoltageColour, R_COLOUR_BYTE}, {"Current", &a.current, R_FONT},
        {"Power/Condition", &a.powerCondition, R_FONT}, {"Digital Path Color", &a.digitalPathColour, R_COLOUR},
        {"Title Block", &a.titleBlock, R_FONT}, {"Digital 0 Color", &a.digitalColours[0], R_COLOUR},
        {"Digital R Color", &a.digitalColours[1], R_COLOUR}, {"Digital F Color", &a.digitalColours[2], R_COLOUR},
        {"Digital 1 Color", &a.digitalColours[3], R_COLOUR}, {"Digital X Color", &a.digitalColours[4], R_COLOUR},
        {"Digital Z Color", &a.digitalColours[5], R_COLOUR}, {"Window Placement", &p.circuit, R_PLACEMENT},
        {"Window Placement in Analysis", &p.circuitInAnalysis, R_PLACEMENT},
        {"Window Placement in Probe", &p.circuitInProbe, R_PLACEMENT},
    };
    // These rows are added after the pin row and not listed with the first ones, so that the pin
    // row keeps its place between "Select Color" and "Select Box Color".
    rows.insert(rows.end(), std::begin(rest), std::end(rest));
    if (v7)
        rows.push_back({"Block Select Color", &a.blockSelectColour, R_COLOUR});
    static const char* const fieldKeys[5] = {"TitleBlock Field_1", "TitleBlock Field_2", "TitleBlock Field_3",
                                             "TitleBlock Field_4", "TitleBlock Field_5"};
    for (int i = 0; i < 5; ++i)
        rows.push_back({fieldKeys[i], &t.fields[i], R_TEXT});
    rows.push_back({"TitleBlock One Title", &t.oneTitle, R_TRUE_FALSE});
    // Older versions have no such keys: SchematicSection carries the border and the title block
    // switch in bits 0x40 and 0x80 of its "View" entry for them.
    if (v7) {
        rows.push_back({"Title_Block_Border", &t.border, R_TRUE_FALSE});
        rows.push_back({"Title_Block", &t.show, R_TRUE_FALSE});
    }
    if (writing_) {
        Header("Circuit");
        for (const Row& row : rows)
            Entry(row.key, RowText(row));
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value))
        ReadRow(rows, key, value);
    return 0;
}

int CircuitFile::FontAndColorSection()
{
    // The section used for saves below 6.0. It holds the circuit's colours and the analysis
    // window's together; later versions split them between [Circuit] and [Analysis], but the
    // variables in the document are the same.
    CircuitAppearance& a = doc_->appearance;
    AnalysisWindowLook& l = doc_->analysisLook;
    // The row has to have a target, though R_ON_OFF neither reads nor changes it.
    static int32_t scaleColour = 1;
    const std::vector<Row> rows = {
        {"Circuit Background", &a.background, R_COLOUR}, {"Grid Text", &a.gridText, R_FONT},
        {"Circuit Object", &a.objectDefault, R_FONT},    {"Component", &a.componentColour, R_COLOUR_BYTE},
        {"Attribute Text", &a.attributeText, R_FONT},    {"Wire", &a.wireColour, R_COLOUR_BYTE},
        {"Select", &a.selectColour, R_COLOUR},           {"Pin", &a.pinConnection.color, R_COLOUR_BYTE},
        {"Box Region", &a.selectBoxColour, R_COLOUR},    {"Node Number", &a.nodeNumber, R_FONT},
        {"Node Voltage", &a.nodeVoltageColour, R_COLOUR_BYTE}, {"Digital Path", &a.digitalPathColour, R_COLOUR},
        {"Title Block", &a.titleBlock, R_FONT},          {"Analysis Text", &l.text, R_FONT},
        {"Analysis Grid Color", &l.gridColour, R_COLOUR_BYTE},
        {"Analysis Graph Background", &l.graphBackground, R_COLOUR_BYTE},
        {"Analysis Object", &l.object, R_FONT},          {"Analysis Window Background", &l.windowBackground, R_COLOUR},
        {"NumOut", &l.numericOutput, R_FONT},            {"ScaleColor", &scaleColour, R_ON_OFF},
    };
    if (writing_) {
        Header("FontAndColor");
        for (const Row& row : rows)
            Entry(row.key, RowText(row));
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value))
        ReadRow(rows, key, value);
    return 0;
}

namespace {

// The analysis window's placements and looks: [Analysis] keys from 6.0 on, the
// [FontAndColor] and [Window Placement] rows before; the document holds them so that a
// circuit saved in another version keeps them.
std::vector<Row> AnalysisWindowRows(CircuitDocument& d)
{
    // The rows point into the document, so the list is good only while the document stays where it
    // is. Build it anew for each use instead of keeping it.
    AnalysisWindowLook& l = d.analysisLook;
    return {
        {"Window Placement", &d.placements.analysis, R_PLACEMENT},
        {"Window Placement in Probe", &d.placements.analysisInProbe, R_PLACEMENT},
        {"Num Out Header Left", &l.numericOutputHeader[0], R_TEXT},
        {"Num Out Header Center", &l.numericOutputHeader[1], R_TEXT},
        {"Num Out Header Right", &l.numericOutputHeader[2], R_TEXT},
        {"Num Out Delimiter", &l.numericOutputDelimiter, R_CHARACTER},
        {"Analysis Text", &l.text, R_FONT},
        {"Analysis Grid Color", &l.gridColour, R_COLOUR_BYTE},
        {"Analysis Graph Background", &l.graphBackground, R_COLOUR_BYTE},
        {"Object Default", &l.object, R_FONT},
        {"Analysis Window Background", &l.windowBackground, R_COLOUR},
        {"NumOut", &l.numericOutput, R_FONT},
    };
}

// The analysis view's own [Analysis] keys: the thumbnail's place (7.0, when there is
// one) and the reduction factors of T, A and D. They follow the window's rows.
std::vector<Row> AnalysisViewRows(CircuitDocument& d, bool writing, int32_t version)
{
    AnalysisWindowLook& l = d.analysisLook;
    std::vector<Row> rows;
    // When reading, the key is accepted from a file of any version. A thumbnail whose left and
    // right edges are equal has no place and is not written.
    if (!writing || (version >= kCircuitVersion70 && l.thumbnail[0] != l.thumbnail[2]))
        rows.push_back({"ThumbNail", &l.thumbnail, R_RECT});
    static const char* const kReduceKeys[] = {"T.Reduce_Display", "T.Reduce_Save", "A.Reduce_Display",
                                              "A.Reduce_Save", "D.Reduce_Display", "D.Reduce_Save"};
    // Each analysis has two keys in the list: for analysis 1 they are entries 2 and 3,
    // "A.Reduce_Display" and "A.Reduce_Save".
    for (int a = 0; a < 3; ++a) {
        rows.push_back({kReduceKeys[2 * a], &l.reduceDisplay[a], R_INTEGER});
        rows.push_back({kReduceKeys[2 * a + 1], &l.reduceSave[a], R_INTEGER});
    }
    return rows;
}

// Recognises the keys that AnalysisViewRows writes from the document. WriteAnalysisWindowLines
// leaves out the kept lines with these keys, or each would stand in the section twice, once with
// its old value.
bool IsAnalysisViewKey(const std::string& key)
{
    if (EqualNoCase(key, "ThumbNail"))
        return true;
    return key.size() > 2 && key[1] == '.' && std::strchr("TADtad", key[0]) &&
           (EqualNoCase(key.substr(2), "Reduce_Display") || EqualNoCase(key.substr(2), "Reduce_Save"));
}

// [Analysis] keys a version does not have.
bool AnalysisKeyInVersion(const std::string& key, int32_t version)
{
    // A save as 6.0 leaves out the first list; a save below 6.0 leaves out both. Keys in neither
    // list are taken to exist in every version.
    static const char* const since70[] = {"Tracker Foreground", "Tracker Background", "Baseline color",
                                          "Data Point Labels Color Fore", "Data Point Labels Color Back",
                                          "ThumbNail"};
    static const char* const since60[] = {"ScaleColor", "Select Color", "Select Box Color",
                                          "Cursor Select Color Primary", "Cursor Select Color Secondary",
                                          "Tracker Intercept", "Tracker Mouse", "Tracker Cursor"};
    if (version < kCircuitVersion70)
        for (const char* k : since70)
            if (EqualNoCase(key, k))
                return false;
    if (version < kCircuitVersion60)
        for (const char* k : since60)
            if (EqualNoCase(key, k))
                return false;
    return true;
}

}  // namespace

int CircuitFile::WindowPlacementSection()
{
    // The targets are the same placements that the [Circuit] and [Analysis] rows use from 6.0 on,
    // so a circuit loaded from one layout and saved in the other keeps its window places.
    CircuitPlacements& p = doc_->placements;
    const std::vector<Row> rows = {
        {"Circuit", &p.circuit, R_PLACEMENT},       {"CircuitA", &p.circuitInAnalysis, R_PLACEMENT},
        {"Analysis", &p.analysis, R_PLACEMENT},     {"ProbeC", &p.circuitInProbe, R_PLACEMENT},
        {"ProbeA", &p.analysisInProbe, R_PLACEMENT},
    };
    if (writing_) {
        Header("Window Placement");
        for (const Row& row : rows)
            Entry(row.key, RowText(row));
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value))
        ReadRow(rows, key, value);
    return 0;
}

// ---- Object sections ----

void CircuitFile::WriteStyleKeys(const LineStyle& style, int defaultColour, uint16_t styleWord)
{
    // A grid text passes kNoColor as its default colour and 0 as its style word, while a graphic
    // object passes the document's object colour and its own word.
    for (const auto& [key, value] : StyleKeyEntries(style, defaultColour, styleWord))
        Entry(key.c_str(), value);
}

bool CircuitFile::ReadStyleKey(const std::string& key, const std::string& value, LineStyle& style,
                               uint16_t& styleWord)
{
    // The result tells whether the key was a style key; ObjectSection tests for "PAGE" only when
    // it was not.
    return ReadObjectStyleKey(key, value, version, style, styleWord);
}

void CircuitFile::WriteObjects()
{
    // The file order is the drawing order, so it must not be sorted or grouped by kind. The
    // section methods take their object from current_, and parts and graphics write their
    // attributes directly after themselves.
    for (auto& object : doc_->objects) {
        current_ = object.get();
        if (object->kind == OK_COMPONENT)
            CompSection();
        else if (object->kind == OK_WIRE)
            WireSection();
        else
            ObjectSection();
    }
    current_ = nullptr;
}

ComponentDef* CircuitFile::ResolveComponent(const std::string& name)
{
    // All bits of kLoadNamePending have to be set, hence the comparison with the whole mask and
    // not a plain test for non-zero.
    if ((loadFlags & kLoadNamePending) == kLoadNamePending)
        SetPendingMessageText(name.c_str());
    // The definitions of this file come before the libraries, because CompDefSection may have
    // given a name another target. If the file's "AMP" had to be stored as "AMP1", a part that
    // names "AMP" must get that one and not the library's "AMP".
    auto local = localMap_.find(Upper(name));
    if (local != localMap_.end()) {
        // The map may also lead to a library definition that equals the file's, so ownership by
        // the document is checked before the flag is set.
        if (std::any_of(doc_->localDefinitions.begin(), doc_->localDefinitions.end(),
                        [&](const auto& d) { return d.get() == local->second; }))
            localDefinitionsUsed = true;
        // A part sent to a definition of another name is saved with that name.
        if (!EqualNoCase(local->second->name, name))
            partsRedirected = true;
        return local->second;
    }
    return FindComponentByName(name, nullptr, false);
}

int CircuitFile::CompSection()
{
    if (writing_) {
        CircuitObject& part = *current_;
        Header("Comp");
        // A part whose component was not found is written with the name it asked for, not with the
        // placeholder's, so that saving does not lose the reference.
        Entry("Name", !part.missingName.empty() ? part.missingName.str() : part.def ? part.def->name : std::string());
        if (part.styleWord & SW_SHOW_PIN_TEXT)
            Entry("Style", "ShowPinText");
        // Only departures from the usual state are written: markers when they are on, current,
        // power and condition when they are off. A missing key leaves the reader with the value of
        // a new object.
        if (version >= kCircuitVersion70) {
            if (part.showPinMarkers)
                Entry("ShowPinMarkers", "True");
            if (!part.showCurrent)
                Entry("ShowCurrent", "False");
            if (!part.showPower)
                Entry("ShowPower", "False");
            if (!part.showCondition)
                Entry("ShowCondition", "False");
        }
        if (part.showPackagePins)
            Entry("ShowPackagePins", "True");
        Entry("Grid", Fmt("%d,%d", part.coords[0], part.coords[1]));
        if (part.rotation)
            EntryInt("Rot", part.rotation);
        if (part.page)
            EntryInt("Page", part.page);
        PartOutline outline;
        // The outline gives the part's own box and pin points, which exist in the file from 6.0
        // on. The count is written for the file; the reader goes by the pin entries themselves.
        if (version >= kCircuitVersion60 && GetPartOutline(part, outline)) {
            const int32_t* b = outline.box;
            Entry("AutoMacroRect", Fmt("%d,%d,%d,%d", b[0], b[1], b[2], b[3]));
            EntryInt("AutoMacroPinCnt", static_cast<int>(outline.pins.size()));
            for (size_t i = 0; i < outline.pins.size(); ++i) {
                const PartOutline::Pin& p = outline.pins[i];
                // The outline can have more pins than the definition; such a pin is written with
                // an empty name instead of reading past the definition's list.
                const std::string name = i < part.def->pins.size() ? GetPinName(*part.def, static_cast<int>(i)) : "";
                Entry("AutoMacroPin", Fmt("\"%s\",%d,%d,%d,%d", name.c_str(), p.x, p.y, p.nameDx, p.nameDy));
            }
        }
        WriteAttrs(part);
        return 0;
    }
    auto part = std::make_unique<CircuitObject>();
    part->kind = OK_COMPONENT;
    part->style.colour = static_cast<uint8_t>(doc_->appearance.objectDefault.color);
    // If this part is dropped below, the attribute sections that follow find no object and are
    // passed over. Without this line they would be added to the previous object.
    current_ = nullptr;
    int32_t outlineRect[4] = {};
    bool outlineRectRead = false;
    int outlinePinEntry = 0;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "GRID") {
            auto f = SplitCommas(value);
            part->coords[0] = static_cast<int32_t>(ToLong(f[0]));
            part->coords[1] = f.size() > 1 ? static_cast<int32_t>(ToLong(f[1])) : 0;
        } else if (key == "NAME") {
            part->def = ResolveComponent(value);
            part->missingName.clear();
            if (!part->def) {
                // The quotes are part of the search: 'R1' is not found inside 'R10', so each
                // missing name is listed once and no other name hides it. ResolveLateDefinitions
                // takes names out again in the same form.
                std::string quoted = "'" + value + "'";
                if (!(loadFlags & kLoadNoMissingNames) &&
                    missingComponentNames.find(quoted) == std::string::npos)
                    missingComponentNames += (missingComponentNames.empty() ? "" : ", ") + quoted;
                // The placeholder keeps the part in the drawing, and missingName keeps the wanted
                // name for a later save or a definition further on in the file.
                part->def = &MissingComponentPlaceholder();
                part->missingName = value;
                // Shows the loss in the drawing, with the name cut to 50 characters. The flag
                // marks the note as generated, by which AttrsToWrite skips it and
                // ResolveLateDefinitions removes it.
                AttrNode& note = part->SetAttr(ATTR_TEXT, Fmt("Component '%.50s' Not Found", value.c_str()));
                note.flags = AF_NOT_FOUND_TEXT;
                note.font = ToFontRef(doc_->appearance.attributeText);
            } else if (!part->def->shape && !(loadFlags & kLoadQuiet) && part->def != lastShapeWarning_) {
                // Only the last definition is remembered, so a run of parts with the same
                // definition gives one message.
                lastShapeWarning_ = part->def;
                ReportMessage("E", kMsgNoShape);
            }
        } else if (key == "PAGE") {
            part->page = PageValue(value);
        } else if (key == "ROT") {
            int rot = static_cast<int>(ToLong(value));
            // A rotation that IsBadRotation refuses becomes 0, so the part stays in the circuit in
            // its basic position.
            part->rotation = static_cast<int16_t>(IsBadRotation(rot, loadFlags) ? 0 : rot);
        } else if (key == "STYLE") {
            part->styleWord |= ParseStyleWords(value, part->style);
            // Files before 7.0 have one switch for pin texts and pin markers, so the marker
            // setting follows the style word; later files have "ShowPinMarkers" of their own.
            if (version < kCircuitVersion70)
                part->showPinMarkers = (part->styleWord & SW_SHOW_PIN_TEXT) ? 1 : 0;
        } else if (key == "SHOWCURRENT") {
            part->showCurrent = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "SHOWPOWER") {
            part->showPower = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "SHOWCONDITION") {
            part->showCondition = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "SHOWPACKAGEPINS") {
            part->showPackagePins = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "SHOWPINMARKERS") {
            part->showPinMarkers = IsTrue(value.c_str()) ? 1 : 0;
        } else if (key == "AUTOMACRORECT") {
            auto f = SplitCommas(value);
            for (size_t i = 0; i < 4; ++i)
                outlineRect[i] = i < f.size() ? static_cast<int32_t>(ToLong(f[i])) : 0;
            // A box without width or height is damage: the definition's box stays.
            outlineRectRead = outlineRect[0] != outlineRect[2] && outlineRect[1] != outlineRect[3];
        } else if (key == "AUTOMACROPIN") {
            // The part's own box and pin points; pins are found by name, so that a pin the
            // definition no longer has changes nothing.
            PartOutline* outline = EnsurePartOutline(*part);
            if (!outline)
                continue;
            std::string rest = value, name;
            ParseQuotedField(name, rest);
            // The pin of the entry's place when its name agrees (pins may share a name),
            // else the first pin of that name.
            const int entry = outlinePinEntry++;
            const int pin = entry < part->def->PinCount() && EqualNoCase(GetPinName(*part->def, entry), name)
                                ? entry
                                : FindPinByName(*part->def, name);
            if (pin < 0 || pin >= static_cast<int>(outline->pins.size()))
                continue;
            auto f = SplitCommas(rest);
            auto field = [&](size_t i) { return i < f.size() ? static_cast<int16_t>(ToLong(f[i])) : int16_t{0}; };
            outline->pins[static_cast<size_t>(pin)] = {field(0), field(1), field(2), field(3)};
        }
    }
    // Done after the loop, when both coordinates are known; illegalCoordinates is handed along so
    // that the caller of the load can learn of it.
    ClampGridPoint(part->coords[0], part->coords[1], loadFlags, &illegalCoordinates);
    // A section without a "Name" entry ends here: nothing is added and current_ stays null.
    if (!part->def)
        return 0;
    // The part's own box is applied after the loop, so it counts wherever its line stood among the
    // pin lines. The bounds come last, because they are worked out from the finished outline.
    if (PartOutline* outline = EnsurePartOutline(*part)) {
        if (outlineRectRead)
            std::copy(outlineRect, outlineRect + 4, outline->box);
        ComputeOutlineBounds(*outline);
    }
    doc_->objects.push_back(std::move(part));
    // The attribute sections that follow attach to this object. The pointer is to the record on
    // the heap, so it stays good while the list grows.
    current_ = doc_->objects.back().get();
    return 0;
}

void CircuitFile::WriteAttr(const AttrNode& a, const std::string& name, const std::string& value)
{
    Header("Attr");
    // Offset, name and value share one entry, the value last: AttrSection cuts at the first three
    // commas, so the value may contain commas and the name may not.
    Entry("ONV", Fmt("%d,%d,", a.dx, a.dy) + name + "," + PackLineBreaks(value));
    if (a.flags)
        EntryInt("Style", a.flags);
    // Only what differs from the document's attribute font is written. The reader starts new
    // attributes from that same font, so the section that defines it has to come earlier in the
    // file.
    const FontRecord& d = doc_->appearance.attributeText;
    if (a.font.height != d.height)
        EntryInt("Height", a.font.height);
    if (a.font.style != d.style)
        EntryInt("FStyle", a.font.style);
    if (a.font.colour != d.color)
        EntryInt("Color", a.font.colour);
    if (a.font.face != d.face)
        Entry("Font", FaceName(a.font.face));
}

std::vector<CircuitFile::WrittenAttr> CircuitFile::AttrsToWrite(CircuitObject& part)
{
    // Decides which attributes go into the file, and under which name and text for the version
    // being saved. It also changes the part: user attribute names are cleaned, and those that
    // cannot be kept are removed.
    std::vector<WrittenAttr> written;
    const FontRef defaultFont = ToFontRef(doc_->appearance.attributeText);
    int type = part.def ? part.def->type : -1;
    for (size_t i = 0; i < part.attrs.size(); ++i) {
        AttrNode& a = part.attrs[i];
        // The generated "not found" note belongs to this load, not to the file.
        if (a.flags & AF_NOT_FOUND_TEXT)
            continue;
        if (a.id == 0) {
            std::string shortened;
            // A comma would end the name field of the "ONV" entry too early. "A,B=C" is kept as
            // "ABC".
            for (char c : a.userName.str())
                if (c != ',' && c != '=')
                    shortened += c;
            // A name made only of those characters leaves an attribute without identity,
            // and one that becomes the name of another attribute of the part would merge
            // with it when read: such an attribute is dropped.
            bool taken = false;
            for (size_t j = 0; j < part.attrs.size(); ++j)
                taken = taken || (j != i && EqualNoCase(part.attrs[j].Name(), shortened));
            if (shortened.empty() || taken) {
                // The element that moves into this place is looked at next. At index 0 the
                // unsigned i wraps and the loop's increment brings it back to 0. The indexes
                // already collected are lower than i, so the removal does not shift them.
                part.attrs.erase(part.attrs.begin() + static_cast<long>(i--));
                continue;
            }
            // A name that becomes a built-in one is that attribute, as the reader takes it,
            // and the rules of the built-in attributes below apply to it.
            a.SetName(shortened);
        }
        // These attributes are not written for 5.20 and older; they stay in the document, so a
        // later save in a newer version still has them.
        if (version <= kCircuitVersion520 &&
            (a.id == ATTR_GATE || a.id == ATTR_COMPNAME || a.id == ATTR_SLIDER_MIN || a.id == ATTR_SLIDER_MAX))
            continue;
        // A slider minimum of 0 and a maximum of 1 are the values taken for granted, so neither
        // they nor empty ones are written.
        if (a.id == ATTR_SLIDER_MIN && (a.value.empty() || a.value == "0"))
            continue;
        if (a.id == ATTR_SLIDER_MAX && (a.value.empty() || a.value == "1"))
            continue;
        if (a.id == ATTR_PACKAGE) {
            // An empty package is dropped whatever its flags or font, unlike the other built-in
            // attributes, which the next branch keeps when their looks were changed.
            if (version <= kCircuitVersion520 || a.value.empty())
                continue;
        } else if (a.id != 0 && a.value.empty() && !a.flags && a.font == defaultFont) {
            continue;
        }
        std::string name = a.Name();
        // In 5.20 the input expression of this component is called "EXPR", and the sample
        // expression is left out. FinishLoad does the renaming in the other direction.
        if (version == kCircuitVersion520 && type == CT_SAMPLE_AND_HOLD) {
            if (a.id == ATTR_SAMPLE_EXPR)
                continue;
            if (a.id == ATTR_INPUT_EXPR)
                name = "EXPR";
        }
        if (version < kCircuitVersion70 && type == CT_MACRO) {
            // Older versions keep the macro call in VALUE; the arguments are in it.
            if (a.IsParam())
                continue;
            if (a.id == ATTR_FILE) {
                // The index stays that of the FILE attribute, so WriteAttr takes offset, flags and
                // font from it while name and value are replaced. FinishLoad splits such a call
                // again.
                written.push_back({i, "VALUE", MacroCallText(part, macroParameters_.For(a.value, doc_->path))});
                continue;
            }
        }
        written.push_back({i, name, a.value});
    }
    return written;
}

void CircuitFile::WriteAttrs(CircuitObject& part)
{
    // The indexes are used at once, before anything else can change the attribute list they refer
    // to.
    for (const WrittenAttr& w : AttrsToWrite(part))
        WriteAttr(part.attrs[w.index], w.name, w.value);
}

int CircuitFile::AttrSection()
{
    if (writing_)
        return 0;  // written by the object sections
    std::string key, value;
    AttrNode* attr = nullptr;
    while (NextEntry(key, value)) {
        // The entries are read even without an object to take them, because this loop has to bring
        // header_ to the next section.
        if (!current_)
            continue;
        if (key == "ONV") {
            // Splits at the first three commas only: "4,-2,VALUE,1k,5%" gives dx 4, dy -2, the
            // name "VALUE" and the text "1k,5%". Missing fields become 0 or empty.
            size_t c1 = value.find(',');
            size_t c2 = c1 == std::string::npos ? std::string::npos : value.find(',', c1 + 1);
            int32_t dx = static_cast<int32_t>(ToLong(value));
            int32_t dy = c1 == std::string::npos ? 0 : static_cast<int32_t>(ToLong(value.substr(c1 + 1)));
            std::string rest = c2 == std::string::npos ? std::string() : value.substr(c2 + 1);
            size_t c3 = rest.find(',');
            std::string name = rest.substr(0, c3);
            std::string text = c3 == std::string::npos ? std::string() : UnpackLineBreaks(rest.substr(c3 + 1));
            // Asked before the next call, which creates a missing attribute. One that was there
            // already keeps its font; a new one gets the document's default.
            bool existed = current_->FindAttrByName(name) != nullptr;
            // This points into the part's attribute list and stays good only until an attribute is
            // added or removed; a second "ONV" entry sets it again.
            attr = &current_->SetAttrByName(name, text);
            if (!existed)
                attr->font = ToFontRef(doc_->appearance.attributeText);
            attr->SetOffset(dx, dy);
        } else if (attr) {
            if (key == "STYLE")
                attr->flags = static_cast<uint16_t>(ToLong(value));
            else if (key == "HEIGHT")
                attr->font.height = static_cast<int16_t>(ToLong(value));
            else if (key == "FSTYLE")
                attr->font.style = static_cast<uint8_t>(ToLong(value));
            else if (key == "COLOR")
                attr->font.colour = static_cast<uint8_t>(ParseColor(value.c_str()));
            else if (key == "FONT")
                attr->font.face = static_cast<uint16_t>(FontFaceIndex(Trim(FaceText(value)).c_str()));
        }
    }
    if (attr) {
        // An attribute with neither a built-in id nor a name could not be found again, so it is
        // removed. This waits until after the loop, as the style lines still write through the
        // pointer.
        if (attr->id == 0 && attr->userName.empty())
            current_->attrs.erase(current_->attrs.begin() + (attr - current_->attrs.data()));
    }
    return 0;
}

int CircuitFile::WireSection()
{
    if (writing_) {
        CircuitObject& w = *current_;
        Header("Wire");
        Entry("Grids", Fmt("%d,%d,%d,%d", w.coords[0], w.coords[1], w.coords[2], w.coords[3]));
        if (w.page)
            EntryInt("Page", w.page);
        // A weight of 0 or 1 is the plain line and is not written; versions before 7.0 do not get
        // the key at all.
        if (version >= kCircuitVersion70 && w.style.weight > 1)
            EntryInt("Weight", w.style.weight);
        return 0;
    }
    auto wire = std::make_unique<CircuitObject>();
    wire->kind = OK_WIRE;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "GRIDS") {
            auto f = SplitCommas(value);
            // Missing coordinates become 0, so a damaged line still gives a complete wire.
            for (size_t i = 0; i < 4; ++i)
                wire->coords[i] = i < f.size() ? static_cast<int32_t>(ToLong(f[i])) : 0;
        } else if (key == "PAGE") {
            // A negative page would put the wire on no page the editor can show.
            wire->page = PageValue(value);
        } else if (key == "WEIGHT") {
            wire->style.weight = static_cast<uint8_t>(ToLong(value));
        }
    }
    // Both ends are limited separately, so one bad end does not move the other.
    ClampGridPoint(wire->coords[0], wire->coords[1], loadFlags, &illegalCoordinates);
    ClampGridPoint(wire->coords[2], wire->coords[3], loadFlags, &illegalCoordinates);
    doc_->objects.push_back(std::move(wire));
    current_ = doc_->objects.back().get();
    return 0;
}

int CircuitFile::ObjectSection()
{
    // The default colour is read from the document now, so the section with the appearance has to
    // precede the objects in the file.
    const int defaultColour = doc_->appearance.objectDefault.color;
    if (writing_) {
        CircuitObject& g = *current_;
        int kind = g.GraphicKind();
        Header("Object");
        if (*GraphicKindName(kind))
            Entry("Object", GraphicKindName(kind));
        // Version 5.20 has a single "Style" list of words and separate colour entries further
        // down; the later versions get one key per property.
        if (version == kCircuitVersion520) {
            const std::string list = StyleWordList(kind, g.style, g.styleWord);
            if (!list.empty())
                Entry("Style", list);
        } else {
            WriteStyleKeys(g.style, defaultColour, g.styleWord);
        }
        Entry("Grids", Fmt("%d,%d,%d,%d", g.coords[0], g.coords[1], g.coords[2], g.coords[3]));
        if (version == kCircuitVersion520) {
            // A missing colour entry stands for the default colour, so that one is not written,
            // and neither is "no colour".
            if (g.style.colour != defaultColour && g.style.colour != kNoColor)
                EntryInt("Color", g.style.colour);
            if (GraphicKindIsClosed(kind) && g.style.fillColour != kNoColor)
                EntryInt("CFill", g.style.fillColour);
        }
        if (g.page)
            EntryInt("Page", g.page);
        // The rotation is saved for the graphic kind 0xb00 only, and from 7.0 on.
        if (version >= kCircuitVersion70 && kind == 0xb00)
            EntryInt("Rot", g.rotation);
        WriteAttrs(g);
        return 0;
    }
    auto g = std::make_unique<CircuitObject>();
    g->kind = OK_GRAPHIC;
    g->style.colour = static_cast<uint8_t>(defaultColour);
    // As for parts: should this object be left out, its attributes must not go to the object
    // before it.
    current_ = nullptr;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "OBJECT") {
            // A second kind line replaces the first: kinds are codes, not flags.
            g->styleWord = static_cast<uint16_t>((g->styleWord & ~SW_GRAPHIC_KIND) | GraphicKindFromName(value.c_str()));
        } else if (key == "STYLE") {
            g->styleWord |= ParseStyleWords(value, g->style);
        } else if (key == "GRIDS") {
            auto f = SplitCommas(value);
            for (size_t i = 0; i < 4; ++i)
                g->coords[i] = i < f.size() ? static_cast<int32_t>(ToLong(f[i])) : 0;
        } else if (key == "ROT") {
            int rot = static_cast<int>(ToLong(value));
            g->rotation = static_cast<int16_t>(IsBadRotation(rot, loadFlags) ? 0 : rot);
        } else if (!ReadStyleKey(key, value, g->style, g->styleWord) && key == "PAGE") {
            g->page = PageValue(value);
        }
    }
    // An object of no kind, or of a code no kind has (style words may set those bits),
    // cannot be drawn or written back: it is left out.
    int kind = g->GraphicKind();
    if (!kind || !*GraphicKindName(kind))
        return 0;
    // Colours the file gave are kept, "NONE" for both included (an object read from 5.20
    // without border and fill), so that a save and a reload change nothing.
    if (version <= kCircuitVersion520) {
        // In these files the style words tell whether there is a border and a fill, and the bits
        // SW_BORDER and SW_ARROW_F carry that answer this far. It is moved into the colours,
        // kNoColor meaning none, and the bits are cleared so that they are not taken for style
        // bits later. The kinds 0x100 and 0x500 keep their colour without the border word.
        if (g->styleWord & SW_BORDER)
            g->styleWord &= static_cast<uint16_t>(~SW_BORDER);
        else if (kind != 0x100 && kind != 0x500)
            g->style.colour = kNoColor;
        if (g->styleWord & SW_ARROW_F)
            g->styleWord &= static_cast<uint16_t>(~SW_ARROW_F);
        else
            g->style.fillColour = kNoColor;
    }
    doc_->objects.push_back(std::move(g));
    current_ = doc_->objects.back().get();
    return 0;
}

int CircuitFile::GridTextSection(bool flag)
{
    // While writing, the kind of section comes from the text's own flag and the parameter is not
    // used; while reading, the parameter tells which header was met.
    const FontRef defaultFont = ToFontRef(doc_->appearance.gridText);
    if (writing_) {
        const GridText& t = *currentText_;
        Header((t.textFlags & GT_FLAG) ? "Flag" : "Grid Text");
        Entry("Text", PackLineBreaks(t.text));
        Entry("Grid", Fmt("%d,%d", t.x, t.y));
        if (t.font.height != defaultFont.height)
            EntryInt("Height", t.font.height);
        if (t.font.style != defaultFont.style)
            EntryInt("FStyle", t.font.style);
        if (t.font.colour != defaultFont.colour)
            EntryInt("Color", t.font.colour);
        if (t.font.face != defaultFont.face)
            Entry("Font", FaceName(t.font.face));
        if (t.page)
            EntryInt("Page", t.page);
        if (version >= kCircuitVersion60)
            WriteStyleKeys(t.style, kNoColor, 0);
        return 0;
    }
    auto t = std::make_unique<GridText>();
    t->font = defaultFont;
    // A grid text has no line colour until the file gives one; the writer passes the same kNoColor
    // as the default, so an untouched text stays without it after a reload.
    t->style.colour = kNoColor;
    t->textFlags = flag ? GT_FLAG : 0;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "TEXT") {
            // An empty text could not be seen or picked in the drawing, so it gets a visible one.
            // The same is done after the loop for a section without a "Text" line.
            t->text = value.empty() ? std::string("Missing text!") : UnpackLineBreaks(value);
        } else if (key == "GRID") {
            auto f = SplitCommas(value);
            t->x = static_cast<int32_t>(ToLong(f[0]));
            t->y = f.size() > 1 ? static_cast<int32_t>(ToLong(f[1])) : 0;
        } else if (key == "HEIGHT") {
            t->font.height = static_cast<int16_t>(ToLong(value));
        } else if (key == "FSTYLE") {
            t->font.style = static_cast<uint8_t>(ToLong(value));
        } else if (key == "COLOR") {
            t->font.colour = static_cast<uint8_t>(ParseColor(value.c_str()));
        } else if (key == "FONT") {
            t->font.face = static_cast<uint16_t>(FontFaceIndex(Trim(FaceText(value)).c_str()));
        } else if (key == "PAGE") {
            t->page = PageValue(value);
        } else {
            // The style reader needs a style word to fill, but a grid text has none, so those bits
            // are thrown away.
            uint16_t dropped = 0;
            ReadStyleKey(key, value, t->style, dropped);
        }
    }
    if (t->text.empty())
        t->text = "Missing text!";
    // Has to wait until both the text and the flag bit are in place, because the node name test
    // uses the two.
    UpdateNodeLabelFlag(*t);
    ClampGridPoint(t->x, t->y, loadFlags, &illegalCoordinates);
    doc_->gridTexts.push_back(std::move(t));
    return 0;
}

// ---- [Node Offsets] ----

int CircuitFile::NodeOffsetsSection()
{
    if (writing_) {
        Header("Node Offsets");
        // Entry 0 of the table is unused, so the loop begins at 1; it is bounded by the table's
        // size as well as by the count. Only labels that were moved are written.
        for (int i = 1; i <= doc_->nodeCount && i < static_cast<int>(doc_->nodeTable.size()); ++i) {
            const NodeTableEntry& e = doc_->nodeTable[i];
            if (e.dx || e.dy)
                Entry("Offset", Fmt("%d,%d,%d,%d,%d,%d", e.node, e.page, e.x, e.y, e.dx, e.dy));
        }
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key != "OFFSET")
            continue;
        auto f = SplitCommas(value);
        // An entry with fewer than six numbers is skipped whole, since a partial position could
        // attach the offset to the wrong label.
        if (f.size() < 6)
            continue;
        // Puts in the unused entry 0 before the first real one, so that the entries read start at
        // 1 as the rest of the code expects.
        if (doc_->nodeTable.empty())
            doc_->nodeTable.emplace_back();
        // The kind stays 99, "no pin yet": the entry only brings a label offset, and the
        // numbering, which FinishLoad marks as needed, has still to run.
        NodeTableEntry e;
        e.node = static_cast<int32_t>(ToLong(f[0]));
        e.page = static_cast<int16_t>(ToLong(f[1]));
        e.x = static_cast<int32_t>(ToLong(f[2]));
        e.y = static_cast<int32_t>(ToLong(f[3]));
        e.dx = static_cast<int32_t>(ToLong(f[4]));
        e.dy = static_cast<int32_t>(ToLong(f[5]));
        doc_->nodeTable.push_back(e);
        ++doc_->nodeCount;
    }
    return 0;
}

// ---- [Condition Offsets] ----

int CircuitFile::ConditionOffsetsSection()
{
    // The file refers to a part by the value of its part attribute, as pointers mean nothing
    // there. The parts and their attributes must therefore be read before this section, and
    // Compose writes them in that order.
    auto partName = [](const CircuitObject& o) {
        const AttrNode* a = o.FindAttr(ATTR_PART);
        return a ? a->value : std::string();
    };
    if (writing_) {
        Header("Condition Offsets");
        for (const ConditionOffset& c : doc_->conditionOffsets) {
            if (!c.dx && !c.dy)
                continue;
            // Only parts still drawn; a deleted part's offsets go with it.
            const bool live = std::any_of(doc_->objects.begin(), doc_->objects.end(),
                                          [&](const auto& o) { return o.get() == c.part; });
            if (live)
                Entry("Offset", Fmt("%s,%d,%d,%d,%d,%d", partName(*c.part).c_str(), c.flags, c.x, c.y, c.dx, c.dy));
        }
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key != "OFFSET")
            continue;
        auto f = SplitCommas(value);
        if (f.size() < 6)
            continue;
        const std::string name = Trim(f[0]);
        ConditionOffset c;
        // The first component with the name gets the offset, letter case ignored.
        for (const auto& o : doc_->objects)
            if (o->kind == OK_COMPONENT && EqualNoCase(partName(*o), name)) {
                c.part = o.get();
                break;
            }
        // An offset whose part was renamed or deleted is dropped.
        if (!c.part)
            continue;
        // Field 0 is the name, so number i is taken from field i + 1, in the order in which the
        // writer puts them.
        int32_t* const numbers[] = {&c.flags, &c.x, &c.y, &c.dx, &c.dy};
        for (size_t i = 0; i < 5; ++i)
            *numbers[i] = static_cast<int32_t>(ToLong(f[i + 1]));
        doc_->conditionOffsets.push_back(c);
    }
    return 0;
}

// ---- [Schematic], [Page], [Text Area], [Printer] ----

int CircuitFile::SchematicSection()
{
    SchematicSettings& s = doc_->schematic;
    CircuitTitleBlock& t = doc_->titleBlock;
    if (writing_) {
        Header("Schematic");
        for (int pane = 0; pane < 4; ++pane) {
            EntryInt(Fmt("Page %d", pane).c_str(), s.panePage[pane]);
            // Tab settings of 0 are the initial values and are left out.
            if (s.firstTab[pane] > 0)
                EntryInt(Fmt("FirstTab %d", pane).c_str(), s.firstTab[pane]);
            if (s.tabSize[pane] > 0)
                EntryInt(Fmt("TabSize %d", pane).c_str(), s.tabSize[pane]);
        }
        EntryInt("Splitter.xs", s.splitterX);
        EntryInt("Splitter.ys", s.splitterY);
        EntryInt("TextQuad", s.textQuad);
        // Only a save as 5.20 has its scale turned into a step of that version; the document's own
        // scale is not changed.
        EntryDouble("Scale", version == kCircuitVersion520 ? ConvertScaleTo520(s.scale) : s.scale);
        EntryDouble("PrinterScale", s.printerScale);
        int32_t view = s.viewBits;
        // Before 7.0 the title block switches travel in this word. With view bits 0x130, a border
        // and no title block, the word becomes 0x30, then 0x70, and with the bit set below 0x170.
        if (version < kCircuitVersion70)
            view = (view & 0x3F) | (t.border ? 0x40 : 0) | (t.show ? 0x80 : 0);
        // Bit 0x100 is set and bit 2 cleared in every save; the reader clears bit 2 as well.
        EntryInt("View", (view | 0x100) & ~2);
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        // Recognises keys that end in a space and a pane number: "TABSIZE 2" gives pane 2 and the
        // stem "TABSIZE". In "SCALE" the last character gives 21, so it is no pane key and is
        // compared as a whole.
        int pane = key.empty() ? -1 : key.back() - '0';
        bool paneKey = key.size() >= 2 && key[key.size() - 2] == ' ' && pane >= 0 && pane <= 3;
        std::string stem = paneKey ? key.substr(0, key.size() - 2) : key;
        if (paneKey && stem == "PAGE")
            s.panePage[pane] = static_cast<int32_t>(ToLong(value));
        else if (paneKey && stem == "FIRSTTAB")
            s.firstTab[pane] = static_cast<int32_t>(ToLong(value));
        else if (paneKey && stem == "TABSIZE")
            s.tabSize[pane] = static_cast<int32_t>(ToLong(value));
        else if (key == "SPLITTER.XS")
            s.splitterX = static_cast<int32_t>(ToLong(value));
        else if (key == "SPLITTER.YS")
            s.splitterY = static_cast<int32_t>(ToLong(value));
        else if (key == "TEXTQUAD")
            s.textQuad = static_cast<int32_t>(ToLong(value));
        else if (key == "SCALE")
            s.scale = SnapZoomFactor(ToDouble(value));
        else if (key == "PRINTERSCALE")
            s.printerScale = ToDouble(value);
        else if (key == "VIEW") {
            s.viewBits = static_cast<int32_t>(ToLong(value)) & ~2;
            // The reverse of the packing in the writer: 0x170 gives a border, no title block, and
            // the view bits 0x130 once 0xC0 is cleared.
            if (version < kCircuitVersion70) {
                t.border = (s.viewBits & 0x40) ? 1 : 0;
                t.show = (s.viewBits & 0x80) ? 1 : 0;
                s.viewBits &= ~0xC0;
            }
        }
    }
    return 0;
}

int CircuitFile::PageSection()
{
    if (writing_) {
        for (size_t index = 0; index < doc_->pages.size(); ++index) {
            const PageRecord& p = doc_->pages[index];
            Header("Page");
            // The index comes first in each section, because the reader applies the entries after
            // it to the page it names.
            EntryInt("Index", static_cast<long>(index));
            Entry("Name", p.name);
            for (int a = 0; a < 3; ++a)
                if (PrintPreviewWritten(p.preview[a]))
                    Entry(Fmt("%c.PrintPreview", kPreviewLetters[a]).c_str(), PrintPreviewText(p.preview[a]));
            for (int pane = 0; pane < 4; ++pane) {
                // A pane that never showed the page has no scroll position or zoom worth keeping.
                if (!p.hasView[pane])
                    continue;
                if (p.scrollX[pane] || p.scrollY[pane])
                    Entry(Fmt("SB %d", pane).c_str(), Fmt("%d,%d", p.scrollX[pane], p.scrollY[pane]));
                // Older versions have one zoom for the whole schematic, which FinishLoad copies to
                // the pages when such a file is read.
                if (version >= kCircuitVersion70)
                    EntryDouble(Fmt("Scale %d", pane).c_str(), p.zoom[pane]);
            }
            Entry("Grid", Fmt("%d,%d", p.gridX, p.gridY));
        }
        return 0;
    }
    auto& pages = doc_->pages;
    // There must be a page to write to: entries that come before any "Index" line go to the last
    // page of the list.
    if (pages.empty())
        pages.emplace_back();
    size_t target = pages.size() - 1;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "INDEX") {
            // A negative index counts as 0. Without the upper limit, a damaged number would make
            // the resize below allocate pages without measure.
            long index = std::max(0L, ToLong(value));
            if (index >= kMaxPages)
                return kMsgBadFormat;
            // The list only grows here. With two pages present, index 5 makes six, and pages 2 to
            // 4 stay blank until their own sections come.
            if (pages.size() <= static_cast<size_t>(index))
                pages.resize(static_cast<size_t>(index) + 1);
            target = static_cast<size_t>(index);
        } else if (key == "NAME") {
            pages[target].name = value;
        } else if (key.size() == 4 && key.compare(0, 3, "SB ") == 0 && key[3] >= '0' && key[3] <= '3') {
            auto f = SplitCommas(value);
            // The test above admits only the digits 0 to 3, so the last character is a valid pane
            // index here.
            pages[target].scrollX[key[3] - '0'] = static_cast<int32_t>(ToLong(f[0]));
            pages[target].scrollY[key[3] - '0'] = f.size() > 1 ? static_cast<int32_t>(ToLong(f[1])) : 0;
            pages[target].hasView[key[3] - '0'] = true;
        } else if (key.size() == 7 && key.compare(0, 6, "SCALE ") == 0 && key[6] >= '0' && key[6] <= '3') {
            pages[target].zoom[key[6] - '0'] = SnapZoomFactor(ToDouble(value));
            // Either a scroll position or a zoom marks the pane as having a view, so that the next
            // save writes it again.
            pages[target].hasView[key[6] - '0'] = true;
        } else if (key == "GRID") {
            auto f = SplitCommas(value);
            pages[target].gridX = static_cast<int32_t>(ToLong(f[0]));
            pages[target].gridY = f.size() > 1 ? static_cast<int32_t>(ToLong(f[1])) : 0;
        } else if (key.size() == 14 && key.compare(1, 13, ".PRINTPREVIEW") == 0) {
            const char* letter = std::find(kPreviewLetters, kPreviewLetters + 3, key[0]);
            // A letter of no analysis ends the search behind the list; the entry is ignored, as it
            // has no place to go.
            if (letter == kPreviewLetters + 3)
                continue;
            ParsePrintPreview(value, pages[target].preview[letter - kPreviewLetters]);
        }
    }
    return 0;
}

int CircuitFile::TextAreaSection()
{
    if (writing_) {
        Header("Text Area");
        Entry("Font", FontText(doc_->textFont));
        EntryInt("Comment Color", doc_->commentColour);
        EntryInt("Background Color", doc_->backgroundColour);
        // The text follows as raw bytes and may contain lines that look like headers or comments,
        // so its length is given first. The line feed after it is not part of the text.
        EntryInt("Len", static_cast<long>(doc_->text.size()));
        *out_ += doc_->text;
        *out_ += '\n';
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "FONT") {
            ParseFont(value.c_str(), doc_->textFont);
        } else if (key == "COMMENT COLOR") {
            doc_->commentColour = ParseColor(value.c_str());
        } else if (key == "BACKGROUND COLOR") {
            doc_->backgroundColour = ParseColor(value.c_str());
        } else if (key == "LEN") {
            long n = ToLong(value);
            // Nothing has to be copied for an empty text; the line left empty behind the entry is
            // skipped by NextLine.
            if (n < 1) {
                doc_->text.clear();
                continue;
            }
            // The length must lie inside the file: a damaged count is not trusted.
            if (static_cast<unsigned long>(n) > in_->size() - pos_)
                return kMsgBadFormat;
            // The bytes are taken directly from the input, past NextLine, which would trim lines
            // and drop empty ones.
            doc_->text.assign(*in_, pos_, static_cast<size_t>(n));
            // First behind the text, then behind the rest of its last line, so that the next read
            // starts on a whole line.
            pos_ += static_cast<size_t>(n);
            size_t end = in_->find('\n', pos_);
            pos_ = end == std::string::npos ? in_->size() : end + 1;
        }
    }
    return 0;
}

int CircuitFile::PrinterSection()
{
    if (writing_) {
        Header("Printer");
        for (int a = 0; a < 3; ++a) {
            Entry(Fmt("%c.AutoTile", kPreviewLetters[a]).c_str(), doc_->printAutoTile[a] ? "Yes" : "No");
            Entry(Fmt("%c.BlackBorder", kPreviewLetters[a]).c_str(), doc_->printBlackBorder[a] ? "Yes" : "No");
        }
        return 0;
    }
    std::string key, value;
    while (NextEntry(key, value)) {
        for (int a = 0; a < 3; ++a) {
            // The keys from NextEntry are in upper case while the ones built here are mixed, so
            // the comparison ignores case.
            if (EqualNoCase(key, Fmt("%c.AutoTile", kPreviewLetters[a])))
                doc_->printAutoTile[a] = IsYes(value.c_str()) ? 1 : 0;
            else if (EqualNoCase(key, Fmt("%c.BlackBorder", kPreviewLetters[a])))
                doc_->printBlackBorder[a] = IsYes(value.c_str()) ? 1 : 0;
        }
    }
    return 0;
}

// ---- Sections kept as read ----

std::vector<std::string> CircuitFile::SectionLines()
{
    // Collects the section's lines trimmed but otherwise as they are, and like NextEntry leaves
    // the next header in header_, or clears it at the end. Empty lines and comment lines are not
    // among them.
    std::vector<std::string> lines;
    while (!atEnd_) {
        std::string line;
        if (!NextLine(line)) {
            header_.clear();
            break;
        }
        if (line[0] == '[') {
            header_ = line;
            break;
        }
        lines.push_back(line);
    }
    if (atEnd_)
        header_.clear();
    return lines;
}

int CircuitFile::KeepSection(int slot)
{
    KeptSection kept;
    // The name must be taken before SectionLines runs, which replaces header_ with that of the
    // next section.
    kept.header = header_.substr(1, header_.size() - 2);
    kept.slot = slot;
    kept.lines = SectionLines();
    doc_->keptSections.push_back(std::move(kept));
    return 0;
}

// An [AObject] belongs to the window whose section came last; without one it is skipped.
// The document keeps it in its own form, converted from the file's version.
int CircuitFile::AObjectSection()
{
    const std::vector<std::string> lines = SectionLines();
    // Objects that come before the analysis sections (after the schematic's) would be
    // written back where no window precedes them.
    if (aobjectWindow_ < 0 || toolsSlot_ < KEPT_ANALYSIS_WINDOW)
        return 0;
    AObjectReadContext context;
    context.version = version;
    context.analysis = aobjectAnalysis_;
    // A performance, 3-D or Monte Carlo window has already been read with its colours, so its
    // objects can be converted at once and attached to it.
    if (plotWindow_) {
        context.defaultColour = plotWindow_->objectFont.color;
        context.windowBackground = plotWindow_->background;
        AObjectRecord object;
        if (ReadAObject(lines, context, object))
            plotWindow_->attached.emplace_back("AObject", AObjectKeptLines(object));
        return 0;
    }
    if (aobjectWindow_ != kAObjectPlot2D)
        return 0;
    KeptSection kept;
    kept.header = "AObject";
    kept.slot = toolsSlot_;
    kept.lines = lines;
    // The conversion needs the colours of the analysis window, which may still come, so it is put
    // off to ResolveAnalysisObjects. The index is noted before the push, which makes it the
    // position the section gets; a pointer would not survive the growth of the list.
    pendingAObjects_.emplace_back(doc_->keptSections.size(), context);
    doc_->keptSections.push_back(std::move(kept));
    return 0;
}

void CircuitFile::ResolveAnalysisObjects()
{
    // Runs when all sections are read and the analysis window's colours are final. A section to be
    // dropped only gets an empty header for now: erasing it at once would shift the indexes that
    // are still waiting in the list.
    for (auto& [index, context] : pendingAObjects_) {
        KeptSection& kept = doc_->keptSections[index];
        context.defaultColour = doc_->analysisLook.object.color;
        context.windowBackground = doc_->analysisLook.windowBackground;
        AObjectRecord object;
        if (ReadAObject(kept.lines, context, object))
            kept.lines = AObjectKeptLines(object);
        else
            kept.header.clear();  // never shown: dropped
    }
    pendingAObjects_.clear();
    // The writer puts the sections slot by slot: an object that would then follow no
    // window section (or one of no analysis, which makes no window) could not be read
    // back as any window's.
    // The plot sections of the analyses, when the circuit has them, come first.
    bool window = std::any_of(std::begin(doc_->plotSettings), std::end(doc_->plotSettings),
                              [](const AnalysisPlotSettings& s) { return s.present; });
    // Goes through the slots in ascending order, keeping track of whether a window section
    // precedes. Inside a slot the sections keep the order in which they were read, as WriteKept
    // writes them.
    for (int slot = KEPT_ANALYSIS_WINDOW; slot <= KEPT_SENSITIVITY; ++slot)
        for (KeptSection& k : doc_->keptSections) {
            if (k.slot != slot)
                continue;
            if (const int kind = AObjectWindowOfSection(k.header); kind >= 0)
                window = kind == kAObjectPlot2D || KeptSectionAnalysis(k.lines) >= 0;
            else if (k.header == "AObject" && !window)
                k.header.clear();
        }
    // All removals happen here in one step, after the indexes and the walk over the slots are done
    // with.
    std::erase_if(doc_->keptSections, [](const KeptSection& k) { return k.header.empty(); });
    // The reader gives an object that follows the plot windows to the last of them: the
    // 2-D window's objects read after the run sections go back after its own section.
    const PlotWindowLists& plots = doc_->plotWindows;
    bool plotWindows = false;
    for (int a = 0; a < 3; ++a)
        plotWindows = plotWindows || !plots.performance[a].empty() || !plots.graph3D[a].empty() ||
                      !plots.monteCarlo[a].empty();
    if (plotWindows)
        for (KeptSection& k : doc_->keptSections)
            if (k.header == "AObject" && k.slot > KEPT_PLOT_WINDOWS)
                k.slot = KEPT_ANALYSIS_WINDOW;
}

// The window's rows as the document holds them now, the view's rows and the section's
// other lines, in the order of the file's layout: a line the layout does not know stays
// after the one it followed. Keys the version lacks are left out (before 6.0 the rows go
// to other sections).
void CircuitFile::WriteAnalysisWindowLines(const std::vector<std::string>& lines)
{
    const std::vector<Row> rows = AnalysisWindowRows(*doc_);
    std::vector<bool> written(rows.size());
    std::vector<std::pair<int, std::string>> entries;
    // Lines that come before the first known key get -1 and so stay ahead of everything else.
    int place = -1;
    for (const std::string& line : lines) {
        const std::string key = Trim(line.substr(0, line.find('=')));
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return EqualNoCase(key, r.key); });
        if (row != rows.end()) {
            // The value comes from the document and not from the kept line, which may be out of
            // date. A repeated key is written once.
            if (version >= kCircuitVersion60 && !written[row - rows.begin()]) {
                place = AnalysisWindowKeyOrder(row->key);
                entries.emplace_back(place, std::string(row->key) + "=" + RowText(*row));
            }
            // Marked even when the version does not write the row, and the kept line is dropped in
            // either case.
            written[row - rows.begin()] = true;
            continue;
        }
        if (!AnalysisKeyInVersion(key, version) || IsAnalysisViewKey(key))
            continue;
        // An unknown line takes over the place of the line before it. After a key with place 4, it
        // also gets 4 and stays behind that key, ahead of one with place 7.
        if (const int order = AnalysisWindowKeyOrder(key); order >= 0)
            place = order;
        entries.emplace_back(place, line);
    }
    // Rows the section was made without (it was made for the window's drawings or print
    // places) are the document's as well.
    for (size_t r = 0; r < rows.size() && version >= kCircuitVersion60; ++r)
        if (!written[r])
            entries.emplace_back(AnalysisWindowKeyOrder(rows[r].key), std::string(rows[r].key) + "=" + RowText(rows[r]));
    for (const Row& row : AnalysisViewRows(*doc_, true, version))
        entries.emplace_back(AnalysisWindowKeyOrder(row.key), std::string(row.key) + "=" + RowText(row));
    // The sort has to be stable: lines with the same place must keep the order in which they were
    // added, or unknown lines would lose their neighbours.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, line] : entries) {
        *out_ += line;
        *out_ += '\n';
    }
}

void CircuitFile::WriteKept(int slot)
{
    for (const KeptSection& k : doc_->keptSections) {
        if (k.slot != slot)
            continue;
        // Graphic objects are kept in the document's own form and turned into that of the saved
        // version here; when this gives no lines, the header is not written either.
        if (EqualNoCase(k.header, "AObject")) {
            // In the form and colours of the 2-D window the reader gives it to.
            const std::vector<std::string> lines = AObjectLines(AObjectFromKeptLines(k.lines, 0), version,
                                                                kAObjectPlot2D, doc_->analysisLook.object.color);
            if (lines.empty())
                continue;
            Header("AObject");
            for (const std::string& line : lines) {
                *out_ += line;
                *out_ += '\n';
            }
            continue;
        }
        // Tool bar sections belong to files from 6.0 on, so the kept ones are left out for older
        // versions.
        if (version < kCircuitVersion60 && EqualNoCase(k.header, "Tools"))
            continue;
        Header(k.header.c_str());
        const std::vector<std::string>& lines = k.lines;
        if (EqualNoCase(k.header, "Analysis")) {
            WriteAnalysisWindowLines(lines);
            // The tool bar must follow directly: the reader gives a [Tools] section to the window
            // whose section came before it.
            ToolsSection(doc_->analysisTools);
            continue;
        }
        for (const auto& line : lines) {
            *out_ += line;
            *out_ += '\n';
        }
    }
    // A circuit without the window's section (one read from an older version) gets one
    // for the window's rows.
    if (slot == KEPT_ANALYSIS_WINDOW && version >= kCircuitVersion60 &&
        std::none_of(doc_->keptSections.begin(), doc_->keptSections.end(),
                     [](const KeptSection& k) { return EqualNoCase(k.header, "Analysis"); })) {
        Header("Analysis");
        // With no kept lines, the rows are filled from the document alone.
        WriteAnalysisWindowLines({});
        ToolsSection(doc_->analysisTools);
    }
}

// ---- [CompDef] ----

namespace {

// Reads the import library into the loaded ones when its file exists and it is not read
// yet. Whether it was read now.
bool OpenImportLibrary()
{
    const std::string path = UserFilePath(kImportComponentLibrary);
    if (FindComponentLibraryByName(path) >= 0 || FindExistingPathNoCase(path).empty())
        return false;
    FindOrLoadComponentLibrary(kImportComponentLibrary);
    return true;
}

}  // namespace

CircuitFile::CircuitFile() : shapeDefs(std::make_unique<ShapeDefReader>()) {}
CircuitFile::~CircuitFile() = default;

// ---- [ShapeDef] ----

// The shapes of the circuit's parts (and the shapes they include) travel with it.
void CircuitFile::WriteShapeDefs()
{
    std::vector<const ComponentDef*> used;
    // Only components with a definition bring shapes; wires and graphics have none.
    for (const auto& object : doc_->objects)
        if (object->kind == OK_COMPONENT && object->def)
            used.push_back(object->def);
    for (const Shape* shape : UsedShapes(used))
        WriteShapeDef(*shape);
}

// One shape: its name, then a line per object.
void CircuitFile::WriteShapeDef(const Shape& shape)
{
    Header("shapedef");
    for (const auto& [key, value] : ShapeDefEntries(shape))
        Entry(key.c_str(), value);
}

int CircuitFile::ShapeDefSection()
{
    // The reader object collects the entries between Begin and End and outlives this section, so
    // the definitions that follow can use the shapes.
    shapeDefs->Begin();
    std::string key, value;
    while (NextEntry(key, value))
        shapeDefs->Entry(key, value);
    shapeDefs->End();
    return 0;
}

void CircuitFile::WriteCompDefs()
{
    // Many parts can share a definition; the set lets it be written once.
    std::set<const ComponentDef*> written;
    for (const auto& object : doc_->objects) {
        const ComponentDef* d = object->def;
        // Only components whose editorField is 1 have their definition written, and the
        // placeholder of missing components is not written, since it stands for no real
        // definition. The insert comes last, so that only accepted definitions enter the set.
        if (object->kind != OK_COMPONENT || object->editorField != 1 || !d || d == &MissingComponentPlaceholder() ||
            !written.insert(d).second)
            continue;
        Header("compdef");
        Entry("Name", d->name);
        Entry("Definition", IsValidComponentType(d->type) && ComponentTypeTable[d->type].definitionName
                                ? ComponentTypeTable[d->type].definitionName
                                : "");
        Entry("Shape", d->shape == AutoMacroShape ? std::string(kAutoMacroName)
                       : d->shape && d->shape != AutoMacroShape ? d->shape->name
                                                                : d->shapeName);
        // The bit CM_WRITTEN is a mark of the running program and is kept out of the file.
        EntryInt("Mask", d->mask & ~CM_WRITTEN);
        if (d->data1)
            EntryInt("Data1", d->data1);
        if (d->data2)
            EntryInt("Data2", d->data2);
        if (!d->memo.empty())
            Entry("memo", d->memo);
        Entry("Label Offset", Fmt("%d,%d,%d,%d", d->labelOffsets[0], d->labelOffsets[1], d->labelOffsets[2],
                                  d->labelOffsets[3]));
        // The count has to come before the pins: the reader sizes its list by it and ignores pin
        // lines beyond it.
        EntryInt("PinCnt", d->PinCount());
        // Types with user-named pins write "name","second",kind,x,y, with the second name only
        // where there is one; the others write "name",x,y. The reader tells the two forms apart by
        // the type, so "Definition" has to come before the pins.
        bool userPins = IsValidComponentType(d->type) && ComponentTypeTable[d->type].pinNameBase == PNB_USER;
        for (int i = 0; i < d->PinCount(); ++i) {
            const ComponentPin& p = d->pins[i];
            std::string v = "\"" + PackLineBreaks(GetPinName(*d, i)) + "\"";
            if (userPins) {
                if (PinHasSecondName(*d, i))
                    v += ",\"" + GetPinSecondName(*d, i) + "\"";
                // A pin without a text has no kind letter: its field stays empty.
                v += ",";
                if (char kind = GetPinKind(*d, i))
                    v += kind;
            }
            v += Fmt(",%d,%d", p.x, p.y);
            // The name offset is written as a pair when either part is not 0; the reader takes
            // missing numbers as 0.
            if (p.nameDx || p.nameDy)
                v += Fmt(",%d,%d", p.nameDx, p.nameDy);
            Entry("Pin", v);
        }
        if (d->shape == AutoMacroShape)
            Entry("AutoRect", Fmt("%d %d %d %d", d->macroBox[0], d->macroBox[1], d->macroBox[2], d->macroBox[3]));
        if (d->cost)
            Entry("Cost", Fmt("%.8g", d->cost));
        if (d->power)
            Entry("Power", Fmt("%.8g", d->power));
    }
}

int CircuitFile::CompDefSection()
{
    auto def = std::make_unique<ComponentDef>();
    InitComponentDef(*def);
    int pinIndex = 0;
    std::string key, value;
    while (NextEntry(key, value)) {
        if (key == "NAME") {
            def->name = value;
        } else if (key == "DEFINITION") {
            int type = ComponentTypeFromDefinitionName(value);
            // An unknown type name gives type 0, so the definition can still be read to its end.
            def->type = type < 0 ? 0 : type;
        } else if (key == "MASK") {
            def->mask = static_cast<uint16_t>(ToLong(value));
        } else if (key == "DATA1") {
            def->data1 = static_cast<int16_t>(ToLong(value));
        } else if (key == "DATA2") {
            def->data2 = static_cast<int16_t>(ToLong(value));
        } else if (key == "MEMO") {
            def->memo = value;
        } else if (key == "LABEL OFFSET") {
            auto f = SplitCommas(value);
            for (size_t i = 0; i < 4; ++i)
                def->labelOffsets[i] = i < f.size() ? static_cast<int16_t>(ToLong(f[i])) : 0;
        } else if (key == "PINCNT") {
            // Every pin has a "Pin" line of at least 6 bytes after this one: a count the
            // rest of the file cannot hold is damage, not a reason to allocate.
            long n = ToLong(value);
            if (n < 0 || static_cast<size_t>(n) > kMaxPins || static_cast<size_t>(n) * 6 > in_->size() - pos_)
                return kMsgBadFormat;
            def->pins.assign(static_cast<size_t>(n), ComponentPin());
        } else if (key == "PIN") {
            // Counts every pin line, also those beyond the announced number, which are then
            // ignored.
            int n = pinIndex++;
            if (n >= def->PinCount())
                continue;
            std::string rest = value, name, second;
            ParseQuotedField(name, rest);
            bool userPins = IsValidComponentType(def->type) && ComponentTypeTable[def->type].pinNameBase == PNB_USER;
            char kind = 0;
            if (userPins) {
                // The second name is optional: if the rest starts with a quote it is taken off,
                // otherwise the kind field comes next.
                std::string lead = Trim(rest);
                if (!lead.empty() && lead[0] == '"')
                    ParseQuotedField(second, rest);
                auto f = SplitCommas(rest);
                kind = f[0].empty() ? 0 : f[0][0];
                // Cuts off the kind field, so that the coordinates are read the same way for both
                // forms of the line.
                rest = rest.find(',') == std::string::npos ? std::string() : rest.substr(rest.find(',') + 1);
                // A pin without a kind letter was written for a pin without a text, so no name is
                // stored for it; its position is still read below.
                if (kind)
                    SetPinName(*def, n, kind, name, second.empty() ? nullptr : &second);
            }
            auto f = SplitCommas(rest);
            ComponentPin& p = def->pins[n];
            p.x = static_cast<int16_t>(ToLong(f[0]));
            p.y = f.size() > 1 ? static_cast<int16_t>(ToLong(f[1])) : 0;
            p.nameDx = f.size() > 2 ? static_cast<int16_t>(ToLong(f[2])) : 0;
            p.nameDy = f.size() > 3 ? static_cast<int16_t>(ToLong(f[3])) : 0;
        } else if (key == "SHAPE") {
            // The name is kept even when no such shape is loaded; the definition then has no
            // shape, and DefinitionsDiffer still compares the names.
            def->shapeName = value;
            def->shape = FindShapeByName(value);
            if (def->shape)
                SetComponentShape(*def, def->shape);
        } else if (key == "AUTORECT") {
            int box[4] = {};
            // The box starts as zeros, so numbers missing from the entry count as 0.
            std::sscanf(value.c_str(), "%d %d %d %d", &box[0], &box[1], &box[2], &box[3]);
            for (int i = 0; i < 4; ++i)
                def->macroBox[i] = static_cast<int16_t>(box[i]);
        } else if (key == "COST") {
            def->cost = ToDouble(value);
        } else if (key == "POWER") {
            def->power = ToDouble(value);
        }
    }
    if (def->memo.empty())
        def->memo = "";
    // Without a name no part could refer to the definition, so it is dropped.
    if (def->name.empty())
        return 0;
    // An equal definition is used as it is. A missing one stays with the document under
    // its name; one whose name is taken by a different definition stays under the first
    // free numbered name (an equal definition under a numbered name is used instead), and
    // the parts of this file that name it are redirected to it.
    const std::string original = def->name;
    // Looks in the loaded libraries first and then among the definitions that this document
    // already carries.
    auto findDefinition = [&](const std::string& name) -> ComponentDef* {
        if (ComponentDef* e = FindComponentByName(name, &MissingComponentPlaceholder(), false))
            return e;
        for (const auto& local : doc_->localDefinitions)
            if (EqualNoCase(local->name, name))
                return local.get();
        return nullptr;
    };
    ComponentDef* existing = findDefinition(original);
    // What the loaded libraries lack may be in the import library, which is read before
    // anything is added to it: a definition an earlier open added there is used again.
    if ((!existing || DefinitionsDiffer(*def, *existing)) && OpenImportLibrary())
        existing = findDefinition(original);
    // A library definition whose shape its shape library did not give (a damaged or
    // missing library, reported when it was read) takes the shape of that name this file
    // carries: the library's loss never renames the circuit's parts.
    if (existing && (!existing->shape || existing->shapeStandIn) && def->shape && def->shape != AutoMacroShape &&
        EqualNoCase(existing->shapeName, def->shapeName))
        SetComponentShape(*existing, def->shape);
    if (existing && !DefinitionsDiffer(*def, *existing)) {
        // The definition just read is discarded, and the parts that name it get the existing one.
        localMap_[Upper(original)] = existing;
        return 0;
    }
    if (existing) {
        // If "AMP" is taken by another definition and "AMP1" too, while "AMP2" is free, this one
        // is stored as "AMP2". Had "AMP1" been equal, it would have been used instead and nothing
        // added. The loop ends at the latest at the first free number.
        for (int k = 1;; ++k) {
            std::string candidate = original + std::to_string(k);
            ComponentDef* numbered = findDefinition(candidate);
            if (numbered && !DefinitionsDiffer(*def, *numbered)) {
                localMap_[Upper(original)] = numbered;
                return 0;
            }
            if (!numbered) {
                def->name = candidate;
                break;
            }
        }
    }
    // The map uses the name the parts in the file have, not the numbered one. The address is taken
    // before the move; the definition itself does not change its place when the ownership passes
    // on.
    localMap_[Upper(original)] = def.get();
    doc_->localDefinitions.push_back(std::move(def));
    return 0;
}

// ---- Reading ----

// A part named before the file's definition of its component (this writer puts the
// definitions first; other files need not) takes that definition once all are read, so
// that it is not missing in this load and found in the next.
void CircuitFile::ResolveLateDefinitions()
{
    for (auto& object : doc_->objects) {
        CircuitObject& part = *object;
        // An empty missingName marks a part whose component was found, so only the unresolved ones
        // go on.
        if (part.kind != OK_COMPONENT || part.missingName.empty())
            continue;
        const auto found = localMap_.find(Upper(part.missingName.str()));
        if (found == localMap_.end())
            continue;
        part.def = ResolveComponent(part.missingName.str());
        // The generated note goes away; a text attribute with any other flags is kept.
        std::erase_if(part.attrs, [](const AttrNode& a) { return a.id == ATTR_TEXT && a.flags == AF_NOT_FOUND_TEXT; });
        const std::string quoted = "'" + part.missingName.str() + "'";
        if (const size_t at = missingComponentNames.find(quoted); at != std::string::npos) {
            const bool last = at + quoted.size() == missingComponentNames.size();
            // A separator of two characters has to go with the name. From "'A', 'B'" the last name
            // is removed from position 3 and leaves 'A'; the first is removed with the comma
            // behind it and leaves 'B'. With a single name, erase stops at the end of the string.
            const size_t from = last && at >= 2 ? at - 2 : at;
            missingComponentNames.erase(from, quoted.size() + 2);
        }
        // Cleared last, because the lookup and the list entry above still need the name.
        part.missingName.clear();
    }
}

int CircuitFile::ReadHeader(const char* password)
{
    std::string line;
    // A protected file is known by these four bytes. The length is given because the last one is
    // zero, at which a plain string constant would end.
    if (in_->size() >= 24 && in_->compare(0, 4, std::string("CRP\0", 4)) == 0) {
        int code = ReadProtectedFile(*in_, password, plain_, wrongPassword);
        if (code)
            return code;
        // Without the right password the document is marked as locked. Only a hidden load goes on
        // with it; any other ends with the password message.
        if (!password || wrongPassword) {
            doc_->locked = true;
            if (!(loadFlags & kLoadHidden))
                return kMsgWrongPassword;
        }
        // From here on the decoded text is the input. It is held in a member, since in_ points to
        // it while the sections are read.
        in_ = &plain_;
        pos_ = 0;
    }
    if (!NextLine(line))
        return kMsgBadFormat;
    line = line.substr(0, 50);
    if (EqualNoCase(line, "[Main]")) {
        header_ = line;
        int code = MainSection();
        if (code)
            return code;
        // The layout that starts with [Main] exists from 5.20 on, so a lower version in it is
        // damage.
        if (version < kCircuitVersion520)
            return kMsgBadFormat;
        // A major number above 7 is reported, not refused: 0x7ffff still covers the whole of 7.x.
        if (version > 0x7ffff && !(loadFlags & kLoadQuiet))
            ReportMessage("E", kMsgNewerVersion, version >> 16);
        return 0;
    }
    // No [Main]: the first line is the version, followed by a marker line that must fit this
    // version and a line with the maker. Versions outside the ones tested here have to be
    // converted first.
    version = ParseVersion(line.c_str());
    std::string marker;
    if (!NextLine(marker))
        return kMsgBadFormat;
    marker = marker.substr(0, 40);
    if (version == kCircuitVersion4) {
        if (!EqualNoCase(marker, "Ombrelic IV"))
            return kMsgBadFormat;
    } else if (version >= kCircuitVersion500 && version <= kCircuitVersion503) {
        if (!EqualNoCase(marker, "Ombrelic V"))
            return kMsgBadFormat;
    } else {
        return kMsgMustConvert;
    }
    std::string maker;
    if (!NextLine(maker) || maker != "Tessellane Software")
        return kMsgBadFormat;
    return ReadOldLayoutFile();
}

int CircuitFile::ReadSections()
{
    // Every section method must read on to the next header or return an error. One that did
    // neither would be called again with the same header.
    while (!header_.empty()) {
        const SectionRow* row = FindSectionRow(header_);
        int code = 0;
        // Unknown sections, and the plot sections when the load skips the analysis, are read over
        // entry by entry. They leave toolsSlot_ and the current window as they were.
        if (!row || (row->plotSection && (loadFlags & kLoadSkipAnalysis))) {
            std::string key, value;
            while (NextEntry(key, value)) {
            }
            continue;
        }
        int after = KEPT_ANALYSIS_WINDOW;  // where a [Tools] or [AObject] after it belongs
        switch (row->id) {
        case S_MAIN: code = MainSection(); break;
        case S_COMPDEF: code = CompDefSection(); break;
        case S_SHAPEDEF: code = ShapeDefSection(); break;
        case S_COMP: code = CompSection(); break;
        case S_ATTR: code = AttrSection(); break;
        case S_WIRE: code = WireSection(); break;
        case S_NODE_OFFSETS: code = NodeOffsetsSection(); break;
        case S_CONDITION_OFFSETS: code = ConditionOffsetsSection(); break;
        // An attribute section after a grid text belongs to no object; without the reset it would
        // change the part read before the text.
        case S_GRID_TEXT: current_ = nullptr; code = GridTextSection(false); break;
        case S_FLAG: current_ = nullptr; code = GridTextSection(true); break;
        case S_OBJECT: code = ObjectSection(); break;
        case S_CIRCUIT: code = CircuitSection(); break;
        case S_FONT_AND_COLOR: code = FontAndColorSection(); break;
        case S_WINDOW_PLACEMENT: code = WindowPlacementSection(); break;
        case S_PAGE: code = PageSection(); break;
        case S_TEXT_AREA: code = TextAreaSection(); break;
        case S_PRINTER: code = PrinterSection(); break;
        case S_SCHEMATIC: code = SchematicSection(); after = KEPT_SCHEMATIC_TOOLS; break;
        case S_TRANSIENT: case S_AC: case S_DC: code = AnalysisPlotSection(row->id - S_TRANSIENT); break;
        case S_ANALYSIS: {
            // The lines are kept and also read into the document. When saving,
            // WriteAnalysisWindowLines takes the known values from the document and uses the kept
            // lines for the other keys.
            code = KeepSection(KEPT_ANALYSIS_WINDOW);
            std::vector<Row> rows = AnalysisWindowRows(*doc_);
            for (const Row& row : AnalysisViewRows(*doc_, false, version))
                rows.push_back(row);
            for (const std::string& line : doc_->keptSections.back().lines) {
                const size_t eq = line.find('=');
                ReadRow(rows, Trim(line.substr(0, eq)), eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1)));
            }
            break;
        }
        case S_MC_OPTIONS: code = MonteCarloOptionsSection(-1); after = KEPT_PLOT_WINDOWS; break;
        case S_MONTE_CARLO: code = MonteCarloSection(nullptr, -1); after = KEPT_PLOT_WINDOWS; break;
        case S_GRAPH3D: code = Graph3DSection(nullptr, -1); after = KEPT_PLOT_WINDOWS; break;
        case S_PERFORMANCE: code = PerformanceSection(nullptr, -1); after = KEPT_PLOT_WINDOWS; break;
        case S_PERF_WAVEFORM: code = PerformanceWaveFormSection(nullptr); after = KEPT_PLOT_WINDOWS; break;
        case S_LIMITS: code = LimitsSection(-1); after = KEPT_RUN_TOOLS; break;
        case S_WAVEFORM: code = WaveFormSection(nullptr, -1); after = KEPT_RUN_TOOLS; break;
        case S_STEPPING: code = SteppingSection(); after = KEPT_RUN_TOOLS; break;
        case S_OPTIMIZE: code = SerializeOptimizerSettings(); after = KEPT_RUN_TOOLS; break;
        case S_WATCH: code = WatchSection(); after = KEPT_RUN_TOOLS; break;
        case S_BREAKPOINT: code = BreakpointSection(); after = KEPT_RUN_TOOLS; break;
        case S_DSP: code = DSPSection(); after = KEPT_RUN_TOOLS; break;
        case S_TF: code = TFSection(); after = KEPT_SENSITIVITY; break;
        case S_SENS: code = SensitivitySection(); after = KEPT_SENSITIVITY; break;
        case S_TOOLS:
            // A [Tools] section does not say whose tool bar it is; the section before it decides.
            // The schematic and the analysis window have a place in the document, a plot window
            // takes the lines itself, and the rest is kept for its slot.
            if (toolsSlot_ == KEPT_SCHEMATIC_TOOLS)
                code = ToolsSection(doc_->schematicTools);
            else if (toolsSlot_ == KEPT_ANALYSIS_WINDOW)
                code = ToolsSection(doc_->analysisTools);
            else if (toolsSlot_ == KEPT_PLOT_WINDOWS && plotWindow_)
                plotWindow_->attached.emplace_back("Tools", SectionLines());
            else
                code = KeepSection(toolsSlot_);
            // The slot stays the same, so that several [Tools] and [AObject] sections in a row all
            // go to the same window.
            after = toolsSlot_;
            break;
        case S_AOBJECT: code = AObjectSection(); after = toolsSlot_; break;
        }
        // The window that [AObject] sections after this one belong to.
        if (row->id == S_TRANSIENT || row->id == S_AC || row->id == S_DC || row->id == S_ANALYSIS) {
            aobjectWindow_ = kAObjectPlot2D;
            aobjectAnalysis_ = 0;
            plotWindow_ = nullptr;
            perfWindow_ = nullptr;
        } else if (row->id == S_MONTE_CARLO || row->id == S_GRAPH3D || row->id == S_PERFORMANCE) {
            aobjectAnalysis_ = analysis_;
            // When the section made no window, -1 lets the objects after it be skipped instead of
            // going to an earlier window.
            aobjectWindow_ = plotWindow_ ? plotWindowKind_ : -1;
        }
        // A tool bar and graphic objects belong to the window whose section they follow,
        // and go back to where the writer puts that window's sections.
        toolsSlot_ = after;
        if (code)
            return code;
    }
    return 0;
}

void CircuitFile::FinishLoad()
{
    CircuitDocument& d = *doc_;
    // There is at least one page, and enough for each object and text: with two page records and
    // an object on page 4, the list grows to five.
    int count = std::max<int>(static_cast<int>(d.pages.size()), 1);
    for (const auto& o : d.objects)
        count = std::max(count, o->page + 1);
    for (const auto& t : d.gridTexts)
        count = std::max(count, t->page + 1);
    d.pages.resize(static_cast<size_t>(count));
    // A pane that shows a page which does not exist is sent to the first one.
    for (int32_t& page : d.schematic.panePage)
        if (page < 0 || page >= count)
            page = 0;
    // Files before 7.0 have one scale for the schematic; it becomes the zoom of each pane on each
    // page.
    if (version < kCircuitVersion70)
        for (PageRecord& p : d.pages)
            for (double& z : p.zoom)
                z = d.schematic.scale;
    // Placements made for another screen could put a window out of sight, so they go back to the
    // initial ones, for the circuit and for its plot windows.
    if (screenChanged) {
        d.placements = CircuitPlacements();
        for (int a = 0; a < 3; ++a) {
            for (PlotWindowKeys& w : d.plotWindows.performance[a])
                w.placement = WindowPlacement{};
            for (PlotWindowKeys& w : d.plotWindows.graph3D[a])
                w.placement = WindowPlacement{};
            for (PlotWindowKeys& w : d.plotWindows.monteCarlo[a])
                w.placement = WindowPlacement{};
        }
    }
    // Page names are filled in for files older than 5.20, counting from 1: index 0 becomes "Page
    // 1".
    if (version < kCircuitVersion520)
        for (size_t i = 0; i < d.pages.size(); ++i)
            d.pages[i].name = Fmt("Page %d", static_cast<int>(i) + 1);
    for (auto& object : d.objects) {
        CircuitObject& part = *object;
        int type = part.kind == OK_COMPONENT && part.def ? part.def->type : -1;
        if (version <= kCircuitVersion520 && type == CT_SAMPLE_AND_HOLD) {
            // 5.20 kept the input expression under the name "EXPR".
            if (AttrNode* expr = part.FindAttrByName("EXPR"); expr && expr->id == 0) {
                // If the input attribute exists, it takes the value and the old attribute goes;
                // the value is copied first, because the erase moves the list's elements.
                // Otherwise the old one is renamed and keeps its offset and font.
                if (AttrNode* input = part.FindAttr(ATTR_INPUT_EXPR)) {
                    input->value = expr->value;
                    part.attrs.erase(part.attrs.begin() + (expr - part.attrs.data()));
                } else {
                    expr->SetName("INPUT EXPR");
                }
            }
        } else if (version <= kCircuitVersion520 && type == CT_CORE) {
            // Only a user attribute of this name is removed; one with a built-in id stays.
            if (AttrNode* size = part.FindAttrByName("Size"); size && size->id == 0)
                part.attrs.erase(part.attrs.begin() + (size - part.attrs.data()));
        } else if (type == CT_MACRO && version < kCircuitVersion70 && !(loadFlags & kLoadNoMacroFixup)) {
            if (const AttrNode* value = part.FindAttr(ATTR_VALUE)) {
                std::string call = value->value;
                // The value is a macro call: from "AMP(1,2)" the part before the bracket, without
                // blanks around it, is the macro's name. It is used to look up the parameters to
                // which the arguments belong.
                std::string file = call.substr(0, call.find('('));
                file.erase(0, file.find_first_not_of(" \t"));
                file.erase(file.find_last_not_of(" \t") + 1);
                ConvertMacroValueAttr(part, macroParameters_.For(file, d.path));
            }
        } else if (type == CT_MACRO && version >= kCircuitVersion70 && !(loadFlags & kLoadNoMacroFixup)) {
            // The "Param:" attributes of a macro part follow its FILE attribute, in order.
            std::vector<AttrNode> params, others;
            for (AttrNode& a : part.attrs)
                (a.IsParam() ? params : others).push_back(std::move(a));
            auto file = std::find_if(others.begin(), others.end(), [](const AttrNode& a) { return a.id == ATTR_FILE; });
            size_t at = file == others.end() ? others.size() : static_cast<size_t>(file - others.begin()) + 1;
            others.insert(others.begin() + static_cast<long>(at), std::make_move_iterator(params.begin()),
                          std::make_move_iterator(params.end()));
            part.attrs = std::move(others);
        }
    }
    d.fileVersion = version;
    // The results of the numbering are not part of what was read, so it has to run before they are
    // used.
    d.needsNumbering = true;
}

int CircuitFile::Compose(CircuitDocument& doc, int32_t saveVersion, std::string& out)
{
    // The order of the calls below is part of the format, since the reader resolves names and
    // defaults as it goes. Writing can also change the document: AttrsToWrite cleans the names of
    // user attributes.
    writing_ = true;
    doc_ = &doc;
    out_ = &out;
    out.clear();
    version = saveVersion;
    current_ = nullptr;
    // Versions before 5.20 have a layout without these sections, which has its own writer.
    if (version < kCircuitVersion520) {
        WriteOldLayout();
        writing_ = false;
        return 0;
    }
    MainSection();
    if (version >= kCircuitVersion70) {
        // Shapes come before the definitions that look them up by name, and these before the parts
        // that use them.
        WriteShapeDefs();
        WriteCompDefs();
    }
    // The default fonts and colours go out before the objects and texts, which are written as
    // differences from them.
    if (version < kCircuitVersion60) {
        FontAndColorSection();
        WindowPlacementSection();
    } else {
        CircuitSection();
    }
    WriteObjects();
    // Both sections of offsets follow the objects; the condition offsets need the parts to be
    // there when they are read.
    NodeOffsetsSection();
    ConditionOffsetsSection();
    for (auto& t : doc.gridTexts) {
        currentText_ = t.get();
        GridTextSection(false);
    }
    currentText_ = nullptr;
    SchematicSection();
    // Has to follow [Schematic] at once, as the reader gives this tool bar to the section before
    // it.
    ToolsSection(doc.schematicTools);
    PageSection();
    TextAreaSection();
    PrinterSection();
    WriteAnalysisSetup();
    writing_ = false;
    return 0;
}

int CircuitFile::Parse(const std::string& bytes, CircuitDocument& doc, int flags, const char* password)
{
    // Everything is read into this document. If an error ends the load, the caller's document is
    // still what it was.
    CircuitDocument fresh;
    fresh.kind = doc.kind;
    fresh.path = doc.path;
    fresh.displayName = doc.displayName;
    fresh.hidden = doc.hidden;
    // A new document already has a page named "Main"; it is removed, so that the pages come from
    // the file. FinishLoad sees to it that there is at least one.
    fresh.pages.clear();
    writing_ = false;
    doc_ = &fresh;
    in_ = &bytes;
    pos_ = 0;
    atEnd_ = false;
    header_.clear();
    loadFlags = flags;
    current_ = nullptr;
    // The state that links sections to each other is reset, so that nothing of an earlier load by
    // this object decides where the sections of this one belong.
    toolsSlot_ = KEPT_ANALYSIS_WINDOW;
    aobjectWindow_ = -1;
    aobjectAnalysis_ = 0;
    localMap_.clear();
    oldLayoutChanged_ = false;
    pendingAObjects_.clear();
    // Each step runs only if the ones before it succeeded. The objects of the analysis window and
    // the late definitions need all sections to have been read.
    int code = ReadHeader(password);
    if (!code)
        code = ReadSections();
    if (!code)
        ResolveAnalysisObjects();
    if (!code)
        ResolveLateDefinitions();
    // The input belongs to the caller and the document is a local one, so neither pointer may
    // outlive the call; doc_ is set again only for the finishing steps.
    in_ = nullptr;
    doc_ = nullptr;
    if (code)
        return code;
    doc_ = &fresh;
    FinishAnalysisSetup();
    FinishLoad();
    doc_ = nullptr;
    // Definitions kept with the circuit under their own names change nothing in it.
    fresh.modified = partsRedirected || oldLayoutChanged_;
    // The companion stays with the caller's document and would be destroyed by the assignment
    // below if it were not moved over first. The objects do not change their addresses in that
    // move, so pointers between them stay good.
    fresh.companion = std::move(doc.companion);
    doc = std::move(fresh);
    return 0;
}

// ---- Files ----

int SaveCircuitFile(CircuitDocument& doc, const std::string& path, int32_t version)
{
    std::string text;
    // The whole text is made in memory before the file is touched.
    CircuitFile stream;
    stream.Compose(doc, version, text);
    // The previous content stays under the name + "_bak".
    if (int code = SaveFileBytes(path, text, "_bak"))
        return code;
    // Reached only after the bytes were saved: a failed save leaves the document marked as
    // modified and with its old version.
    doc.modified = false;
    doc.fileVersion = version;
    return 0;
}

int ReadCircuitFile(CircuitDocument& doc, const std::string& path, CircuitFile& stream, int flags,
                    const char* password)
{
    // Prepared before the first test that can fail, so that a message about the load can name the
    // file.
    SetPendingMessageText(path.c_str());
    // Only a plain file is a circuit: a folder or a device is not read.
    struct stat st;
    // The result is the same as for a file that does not exist.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 15022;
    FILE* f = std::fopen(path.c_str(), "rb");
    // Other failures carry the system's error number, added to 16000.
    if (!f)
        return errno == ENOENT ? 15022 : 16000 + errno;
    std::string bytes;
    std::fseek(f, 0, SEEK_END);
    long length = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // A negative length means that the position could not be read. The upper limit is tested
    // before the buffer is allocated.
    if (length < 0 || length > kMaxCircuitFileBytes) {
        std::fclose(f);
        return kMsgInsufficientMemory;
    }
    bytes.resize(static_cast<size_t>(length));
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    // A short read is an error, as a circuit cut off in the middle could still parse as a smaller
    // one.
    if (got != bytes.size())
        return 15007;
    int code = stream.Parse(bytes, doc, flags, password);
    if (code)
        return code;
    // The path changes only after a successful load; until then the document keeps the one it had.
    doc.path = path;
    doc.displayName = FileNameOfPath(path);
    return 0;
}

}  // namespace ob7
