// SPICE model text and the version-5 binary library.

#include "modelfit/model_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/time_stamp.h"
#include "modelfit/model_numbers.h"
#include "modelfit/model_settings.h"

namespace ob7::modelfit {
namespace {

// Exports a part list as SPICE text or as a packed binary image. SpiceLibraryText and LbrData
// build the whole result in memory; WriteSpiceLibrary and WriteModelLibrary pass it to WriteWhole
// and send a failure code through ReportFailure. Both formats take the parameter count from
// ModelKindTable. The text can leave parameters out because it names them, while the image fills
// each slot because its values are known by position.
constexpr std::size_t kLineWidth = 80;
constexpr std::size_t kLbrNameSize = 24;
constexpr std::size_t kLbrTextSize = 42;

std::string TrimBoth(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Writes a report for a failed file and answers 15055.
int ReportFailure(int code) {
    ReportMessage("E", code);
    return kMsgReported;
}

int WriteWhole(const std::string& path, const void* bytes, std::size_t count) {
    BinFile file;
    int code = file.OpenWrite(path.c_str());
    if (!code) code = file.Write(bytes, count);
    // The file is closed after a failed write too. The first error wins, and the result of the
    // close counts when all before it succeeded.
    const int closed = file.Close();
    return code ? code : closed;
}

// Appends exactly size bytes: at most size - 1 of the text, then zeros, so a field always ends in
// a zero byte. The size must not exceed kLbrTextSize, the length of the local buffer.
void PutField(std::vector<unsigned char>& out, const std::string& text, std::size_t size) {
    unsigned char field[kLbrTextSize] = {};
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
    out.insert(out.end(), field, field + size);
}

template <class T>
void Put(std::vector<unsigned char>& out, T value) {
    // The bytes go out in the machine's own order with no padding between values.
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

}  // namespace

std::string SpiceLibraryText(const PartList& parts, const std::string& fileName) {
    std::string text = "*****\n* " + fileName + " " + UserName + " " + CompanyName + "\n";
    const std::string stamp = FormatTimeDateStamp(Preferences & (kPrefTimeStamp | kPrefDateStamp), true).substr(0, 100);
    if (!stamp.empty()) text += "* " + stamp + "\n";
    text += "*****\n";
    int unnamed = 0;
    for (const ModelDataPart& part : parts) {
        text += "*** " + part.Texts[2] + "\n";
        std::string name = part.Texts[0].substr(0, part.Texts[0].find(' '));
        // A name is cut at its first blank, so an empty one or one that starts with a blank
        // becomes "part0", "part1" and so on.
        if (name.empty()) name = "part" + std::to_string(unnamed++);
        const int kind = ModelKind(part);
        const ModelKindRow& row = ModelKindTable(kind);
        std::string line = ".MODEL " + name + " " + row.typeName + " (";
        for (int i = 0; i < row.ParamCount && i < static_cast<int>(part.Params.size()); ++i) {
            const double value = part.Params[i];
            if (value == ParamNotGiven) continue;
            const ModelParamEntry& entry = row.params[i];
            const float f = static_cast<float>(ClampToFloat(value));
            // The comparison uses the value clamped and narrowed to float, the form LbrData
            // stores. Parameters flagged kParamAlwaysWrite appear even at their default.
            if (!(entry.flags[2] & kParamAlwaysWrite) && f == entry.defaultValue) continue;
            // Trimming removes the blank suffix of an unscaled value: "100 " becomes "100".
            const std::string item = std::string(entry.name) + "=" + TrimBoth(FormatModelNumber(value, "-1", 2)) + " ";
            // The item's trailing blank counts toward the 80 columns. On the last line that blank
            // is removed and the closing parenthesis takes its column.
            if (line.size() + item.size() > kLineWidth) {
                text += line + "\n";
                line = "+ ";
            }
            line += item;
        }
        if (!line.empty() && line.back() == ' ') line.pop_back();
        // A part with no parameter written ends in "( )".
        if (!line.empty() && line.back() == '(') line += ' ';
        text += line + ")\n";
    }
    return text;
}

int WriteSpiceLibrary(const PartList& parts, const std::string& path) {
    const std::string text = SpiceLibraryText(parts, GetFileNameAndExtension(path));
    const int code = WriteWhole(path, text.data(), text.size());
    return code ? ReportFailure(code) : 0;
}

std::vector<unsigned char> LbrData(const PartList& parts) {
    std::vector<unsigned char> out;
    const std::size_t entries = std::min<std::size_t>(parts.size(), kLbrMaxEntries);
    // The header is three 16-bit values: version, entry count and 0.
    Put<int16_t>(out, kLbrVersion);
    Put<int16_t>(out, static_cast<int16_t>(entries));
    Put<int16_t>(out, 0);
    std::size_t written = 0;
    for (const ModelDataPart& part : parts) {
        if (written++ == entries) break;
        const int kind = ModelKind(part);
        const int count = ModelKindTable(kind).ParamCount;
        // Each entry starts with the byte length of its values. With two bytes for the length, 24
        // for the name, two for the kind and 42 for the text, a part with 10 parameters takes 70 +
        // 40 = 110 bytes.
        Put<int16_t>(out, static_cast<int16_t>(4 * count));
        PutField(out, part.Texts[0], kLbrNameSize);
        Put<int16_t>(out, static_cast<int16_t>(kind));
        PutField(out, part.Texts[2], kLbrTextSize);
        for (int i = 0; i < count; ++i) {
            // A part with fewer values than its kind has parameters is filled up, so the byte
            // length written above stays true.
            const double value = i < static_cast<int>(part.Params.size()) ? part.Params[i] : ParamNotGiven;
            // ParamNotGiven rounds to the float 0x5D88D14B, the library's "not given".
            Put<float>(out, static_cast<float>(value == ParamNotGiven ? value : ClampToFloat(value)));
        }
    }
    return out;
}

int WriteModelLibrary(const PartList& parts, std::string path) {
    ReplaceFileExtension(path, "LBR");
    // The report does not stop the export: LbrData writes the first parts and leaves out the rest.
    if (parts.size() > kLbrMaxEntries)
        ReportMessage("F", "Only the first %d parts fit into a model library.", kLbrMaxEntries);
    const std::vector<unsigned char> data = LbrData(parts);
    const int code = WriteWhole(path, data.data(), data.size());
    return code ? ReportFailure(code) : 0;
}

}  // namespace ob7::modelfit
