// Reading and writing data files.

#include "modelfit/mdl_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/binfile.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "modelfit/model_batch.h"
#include "modelfit/model_messages.h"
#include "modelfit/model_settings.h"

namespace ob7::modelfit {
namespace {

// Turns a byte image into model parts and back, and ties those images to disk files and to the
// state of a document. Reading runs from ReadMdlFile through ReadMdlData to ReadPart, which pulls
// fields in stored order from an MdlReader whose failure flag stays set once raised. Parts gather
// in a private list and reach the caller's list only after the last one has been read. Writing
// builds the complete image in memory before the file is opened. The document functions keep
// Title, Modified and the current part in step with what was loaded, added or saved.
constexpr float kFloatNotGiven = static_cast<float>(ParamNotGiven);

// Parameter positions of version-1 values, by the name of each stored value in order;
// null: the stored order is the current one.
const char* const kVersion1Order[ModelKindCount] = {
    /* OPA */ nullptr,
    /* D */ "IS RS N TT CJO VJ M EG XTI KF AF FC BV IBV RL",
    /* NPN */ "BF BR XTB IS EG CJC CJE RB RC VAF TF TR MJC VJC MJE VJE CJS VAR NF NR ISE ISC IKF "
              "IKR NE NC RE IRB RBM VTF ITF XTF PTF XCJC VJS MJS XTI KF AF FC",
    /* NMOS */ nullptr, /* NJF */ "VTO BETA LAMBDA RD RS CGS CGD PB IS KF AF FC",
    nullptr, nullptr, nullptr,
    /* CORE */ "AREA PATH GAP PACK MS ALPHA A C K",
};
// Values kept by version 1 per kind.
const int kVersion1Count[ModelKindCount] = {20, 15, 40, 52, 12, 0, 0, 0, 9};

// The version-1 tables are filled in only up to kind 8, so kinds 15, 16 and 17 borrow the rows of
// 2, 3 and 4.
int BaseKind(int kind) { return kind == 15 ? 2 : kind == 16 ? 3 : kind == 17 ? 4 : kind; }

// The image being read: every read is checked against its end (and, in versions 1 and 2,
// against the end of the current 1024-byte record).
class MdlReader {
public:
    // The bytes are not copied, so the image must outlive the reader. Until BeginRecord narrows
    // it, the limit is the end of the image.
    MdlReader(const unsigned char* data, std::size_t size, int version)
        : data_(data), end_(size), limit_(size), version_(version) {}

    // Once set, it stays set and Take copies nothing more, so a caller may make several reads and
    // test it once, before using the values as an index or a count.
    bool failed = false;

    void BeginRecord(std::size_t start) {
        pos_ = start;
        limit_ = std::min(end_, start + kMdlRecordSize);
    }
    // Does no check of its own: a position beyond limit_ would make the unsigned limit_ - pos_ in
    // Take wrap to a huge number.
    void Seek(std::size_t position) { pos_ = position; }

    bool Take(void* to, std::size_t count) {
        // Compares with what is left instead of adding count to pos_, so a very large count cannot
        // overflow the sum.
        if (failed || count > limit_ - pos_) { failed = true; return false; }
        std::memcpy(to, data_ + pos_, count);
        pos_ += count;
        return true;
    }
    float Float() { float f = 0; Take(&f, 4); return f; }

    // An integer: int32, or a float truncated toward zero in versions 1 and 2.
    int Int() {
        if (version_ == 3) { int32_t v = 0; Take(&v, 4); return v; }
        const float f = Float();
        // Written as a negated range test so that NaN fails too; converting NaN or an out-of-range
        // float to int is undefined.
        if (!(f > -2147483648.0f && f < 2147483648.0f)) { failed = true; return 0; }
        return static_cast<int>(f);
    }
    // A real: double, or a float in versions 1 and 2.
    double Real() {
        if (version_ == 3) { double v = 0; Take(&v, 8); return v; }
        const float f = Float();
        // The marker for a missing value is compared in float precision and widened to the exact
        // double, so later comparisons with ParamNotGiven still match.
        return f == kFloatNotGiven ? ParamNotGiven : static_cast<double>(f);
    }
    // A text: int16 length and bytes; versions 1 and 2 a float length, the bytes (with
    // their terminating zero) and padding to a multiple of 4.
    std::string Text() {
        int length;
        if (version_ == 3) {
            int16_t n = 0;
            Take(&n, 2);
            length = n;
        } else {
            length = Int();
        }
        if (failed || length < 0 || static_cast<std::size_t>(length) > limit_ - pos_) {
            failed = true;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        if (version_ != 3) {
            // A length of 5 skips 3 more bytes and a length of 8 skips none. The limit caps the
            // skip, since the padding may run past the record's end.
            pos_ = std::min(limit_, pos_ + (4 - length % 4) % 4);
            // Cuts the text at its first zero byte, which drops the stored terminator.
            text.resize(std::strlen(text.c_str()));
        }
        return text;
    }

private:
    const unsigned char* data_;
    std::size_t end_, limit_, pos_ = 0;
    int version_;
};

// Version 1 kept fewer parameters in an older order: place them among the defaults.
void ConvertVersion1(ModelDataPart& part, const std::vector<double>& stored) {
    const int kind = ModelKind(part);
    const ModelKindRow& row = ModelKindTable(kind);
    std::vector<double> work(row.ParamCount);
    // Defaults go in first, so parameters that version 1 did not store still end up with a value.
    for (int i = 0; i < row.ParamCount; ++i) work[i] = EntryDefault(row.params[i]);
    const int base = BaseKind(kind);
    const int n = std::min<int>(kVersion1Count[base], static_cast<int>(stored.size()));
    const char* order = kVersion1Order[base];
    for (int i = 0; i < n; ++i) {
        int position = i;
        if (order) {
            const char* name = order;
            // Steps over i blanks: for i = 2 in "IS RS N ..." name ends at "N". The count for a
            // kind must not exceed the names in its string, or strchr returns null here.
            for (int k = 0; k < i; ++k) name = std::strchr(name, ' ') + 1;
            std::string word(name, std::strcspn(name, " "));
            position = FindParam(kind, word.c_str());
        }
        // A stored value whose name has no position in the current table is dropped.
        if (position >= 0 && position < row.ParamCount) work[position] = stored[i];
    }
    part.Params = std::move(work);
}

bool ReadPart(MdlReader& in, int version, ModelDataPart& part) {
    part.DeviceType = in.Int();
    part.Polarity = in.Int();
    // Must come before the device type is used to look up the graph and kind tables below.
    if (in.failed || part.DeviceType < 0 || part.DeviceType >= DeviceTypeCount) return false;
    for (std::string& text : part.Texts) text = in.Text();
    const int graphs = in.Int();
    if (in.failed || graphs < 0 || graphs > GraphSlots) return false;
    for (int g = 0; g < graphs; ++g) {
        part.Cond1[g] = in.Real();
        part.Cond2[g] = in.Real();
        int rows = in.Int();
        // The older versions store the index of the last row: 9 means ten rows and -1 means none.
        if (version != 3) rows += 1;
        if (in.failed || rows < 0 || rows > MaxPointCount) return false;
        part.PointCount[g] = rows;
        // The loops below index the columns directly up to rows - 1, so PointCount has to be set
        // and the columns sized first.
        AllocateColumns(part);
        const bool hasZ = GraphTable(part.DeviceType, g).GraphKind == kGraphXYZ;
        // Version 3 stores whole columns one after another; the older versions store the values
        // row by row.
        if (version == 3) {
            for (auto* column : {&part.ColumnX[g], &part.ColumnY[g]})
                for (int i = 0; i < rows; ++i) (*column)[i] = in.Real();
            if (hasZ)
                for (int i = 0; i < rows; ++i) part.ColumnZ[g][i] = in.Real();
        } else {
            for (int i = 0; i < rows; ++i) {
                part.ColumnX[g][i] = in.Real();
                part.ColumnY[g][i] = in.Real();
                if (hasZ) part.ColumnZ[g][i] = in.Real();
            }
        }
    }
    // Also covers a part with no graphs, for which the loop above never runs.
    AllocateColumns(part);
    const ModelKindRow& row = ModelKindTable(ModelKind(part));
    const int count = in.Int();
    // Version 3 writes exactly the table count; older records may hold more values.
    if (in.failed || count < 0 || (version == 3 && count > row.ParamCount)) return false;
    std::vector<double> stored;
    // An older record may claim any count; the loop ends at the first read past the record, and
    // values beyond the table are read but not kept.
    for (int i = 0; i < count && !in.failed; ++i) {
        const double value = in.Real();
        if (i < row.ParamCount) stored.push_back(value);
    }
    if (in.failed) return false;
    if (version == 1) {
        ConvertVersion1(part, stored);
    } else {
        // Values a file does not hold take the kind's defaults.
        part.Params.resize(row.ParamCount);
        for (int i = 0; i < row.ParamCount; ++i)
            part.Params[i] = i < static_cast<int>(stored.size()) ? stored[i] : EntryDefault(row.params[i]);
    }
    return true;
}

// A column value; 0 past the column's end.
double At(const std::vector<double>& column, int i) {
    return i < static_cast<int>(column.size()) ? column[i] : 0.0;
}

// Little-endian image writer.
struct MdlWriter {
    std::vector<unsigned char> bytes;
    // Copies the bytes as they lie in memory, so the byte order is the host's, just as in the
    // reader's memcpy.
    void Put(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Int(int32_t v) { Put(&v, 4); }
    void Real(double v) { Put(&v, 8); }
    void Text(const std::string& text) {
        // Text beyond 32767 bytes is cut, so the length fits its int16 and matches the bytes that
        // follow.
        const int16_t n = static_cast<int16_t>(std::min<std::size_t>(text.size(), 32767));
        Put(&n, 2);
        Put(text.data(), n);
    }
};

}  // namespace

int ReadMdlData(const unsigned char* data, std::size_t size, PartList& parts, bool* converted) {
    if (converted) *converted = false;
    if (size < 2) return kMsgMdlBadFormat;
    int16_t version;
    std::memcpy(&version, data, 2);
    if (version < 1 || version > 3) return kMsgMdlBadFormat;
    MdlReader in(data, size, version);
    PartList read;
    if (version == 3) {
        in.Seek(2);
        const int count = in.Int();
        // Each part takes at least 36 bytes, so a count beyond that is no count.
        if (in.failed || count < 0 || static_cast<std::size_t>(count) > size / 36) return kMsgMdlBadFormat;
        for (int i = 0; i < count; ++i) {
            ModelDataPart& part = read.emplace_back();
            if (!ReadPart(in, version, part)) return kMsgMdlBadFormat;
        }
    } else {
        // Whole records only: a file cut short is damaged, not a file of fewer parts.
        if ((size - 2) % kMdlRecordSize != 0) return kMsgMdlBadFormat;
        const std::size_t count = (size - 2) / kMdlRecordSize;
        for (std::size_t i = 0; i < count; ++i) {
            // Each record starts at a fixed offset (2, 1026, 2050, ...), however few bytes the
            // part before it used.
            in.BeginRecord(2 + i * kMdlRecordSize);
            ModelDataPart& part = read.emplace_back();
            if (!ReadPart(in, version, part)) return kMsgMdlBadFormat;
        }
        if (converted && version == 1) *converted = true;
    }
    // Moves the list nodes without copying the parts. Earlier returns leave the caller's list
    // untouched.
    parts.splice(parts.end(), read);
    return 0;
}

std::vector<unsigned char> MdlData(const PartList& parts) {
    MdlWriter out;
    const int16_t version = kMdlVersion;
    out.Put(&version, 2);
    out.Int(static_cast<int32_t>(parts.size()));
    for (const ModelDataPart& part : parts) {
        out.Int(part.DeviceType);
        out.Int(part.Polarity);
        for (const std::string& text : part.Texts) out.Text(text);
        const int graphs = GraphCount[part.DeviceType];
        out.Int(graphs);
        for (int g = 0; g < graphs; ++g) {
            out.Real(part.Cond1[g]);
            out.Real(part.Cond2[g]);
            const int rows = part.PointCount[g];
            out.Int(rows);
            const bool hasZ = GraphTable(part.DeviceType, g).GraphKind == kGraphXYZ;
            for (int i = 0; i < rows; ++i) out.Real(At(part.ColumnX[g], i));
            for (int i = 0; i < rows; ++i) out.Real(At(part.ColumnY[g], i));
            if (hasZ)
                for (int i = 0; i < rows; ++i) out.Real(At(part.ColumnZ[g], i));
        }
        const int count = ModelKindTable(ModelKind(part)).ParamCount;
        out.Int(count);
        // Writes the table's count even when Params is shorter; the missing tail is filled with
        // defaults, so a later read finds a full set.
        for (int i = 0; i < count; ++i)
            out.Real(i < static_cast<int>(part.Params.size()) ? part.Params[i] : EntryDefault(ModelKindTable(ModelKind(part)).params[i]));
    }
    // A member is not moved implicitly on return; without std::move the whole image would be
    // copied.
    return std::move(out.bytes);
}

int ReadMdlFile(MdlDocument& document, const std::string& path) {
    SetPendingMessageText(path.c_str());
    std::ifstream file(path, std::ios::binary);
    // errno may still be 0 after a failed open; ENOENT then keeps the code from being the bare
    // base value.
    if (!file) return kMsgErrnoBase + (errno ? errno : ENOENT);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return kMsgErrnoBase + EIO;
    bool converted = false;
    // Looks at the version bytes ahead of the real read so that the status line can show before
    // the conversion starts.
    const bool version1 = data.size() >= 2 && data[0] == 1 && data[1] == 0;
    if (version1) ShowStatus(("Converting file " + path).c_str());
    const int code = ReadMdlData(data.data(), data.size(), document.Parts, &converted);
    if (version1) ShowStatus("");
    if (converted) document.Modified = true;
    return code;
}

int WriteMdlFile(MdlDocument& document, const std::string& path) {
    const std::vector<unsigned char> data = MdlData(document.Parts);
    // A folder named in the settings that is not there yet is made.
    std::error_code error;
    if (const std::filesystem::path folder = std::filesystem::path(path).parent_path(); !folder.empty())
        std::filesystem::create_directories(folder, error);
    BinFile file;
    int code = file.OpenWrite(path.c_str());
    if (!code) code = file.Write(data.data(), data.size());
    // Closes after a failed write too. A failure that shows only at closing counts as a failed
    // save, but an earlier code takes precedence.
    const int closed = file.Close();
    if (!code) code = closed;
    if (code) {
        ReportMessage("E", code);
        // The message has already been shown; this code tells the caller that the save failed
        // without naming the cause again.
        return kMsgReported;
    }
    document.Title = path;
    document.Modified = false;
    return 0;
}

int LastAddPartChoice = 0;

void MakeCurrentPart(MdlDocument& document, ModelDataPart& part) {
    // Keeps a plain pointer, so the part must belong to this document and stay in its list while
    // it is current.
    document.CurrentPart = &part;
    document.CurrentGraph[part.DeviceType] = 0;
}

ModelDataPart& AddPart(MdlDocument& document, int k) {
    // A choice outside 0..8 falls back to choice 0.
    const PartChoice choice = AddPartChoices[k >= 0 && k < 9 ? k : 0];
    ModelDataPart& part = document.Parts.emplace_back(NewPart(choice.deviceType, choice.polarity));
    MakeCurrentPart(document, part);
    document.Modified = true;
    document.NeedsRedraw = true;
    return part;
}

void NewMdlDocument(MdlDocument& document, std::string name) {
    ReplaceFileExtension(name, "MDL");
    document.Title = name;
    AddPart(document, LastAddPartChoice);
}

int SaveIfModified(MdlDocument& document, const std::string& path) {
    if (!document.Modified) return kButtonYes;
    int answer = kButtonYes;
    if (!BatchFlags && (Preferences & kPrefFileWarning))
        answer = ReportMessage("SBF", kStyleYesNoCancel | kIconQuestion, "", "Save this File?");
    if (answer == kButtonCancel) return kButtonCancel;
    // A failed save answers like Cancel and leaves Modified set, so the changes still count as
    // unsaved.
    if (answer == kButtonYes && WriteMdlFile(document, path) != 0) return kButtonCancel;
    // Declining clears the flag as well, so a second call does not ask again.
    document.Modified = false;
    return answer;
}

}  // namespace ob7::modelfit
