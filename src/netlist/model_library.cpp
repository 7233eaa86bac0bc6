/*
 * Keeps named device models in a pool list and moves them to and from binary library files. Load
 * detects the layout and lets a Reader append one model per stored record; each model starts with
 * its type's defaults, so a parameter the file lacks keeps its default. Stored values find their
 * slots through target lists, built from the table of old layouts or from the parameter names in a
 * current file. Save writes only the current layout and relies on olderLayoutFile, set by Load, to
 * know when the old file must be kept first. Look-ups count positions within one model type, so
 * sorting or removing models changes those positions.
 */
#include "netlist/model_library.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/binfile.h"
#include "foundation/char_classes.h"
#include "foundation/message_codes.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/safe_save.h"
#include "foundation/text_functions.h"
#include "foundation/textfile.h"
#include "sim/devices/model_types.h"
#include "netlist/netlist_messages.h"

namespace ob7 {
namespace {

constexpr uint32_t kFloatNotGiven = 0x5D88D14B;  // ParamNotGiven as a 4-byte float
// This block follows the header in the layouts 0x60001 and 0x6000b; reading skips it and saving
// fills it with zeros.
constexpr int kReservedBytes = 256;
constexpr int kRecordTail = 2 + 42;              // int16 type, memo
constexpr int kMaxStoredValues = 4096;           // far above any parameter table

// Where the values of an older layout go. A map lists, in stored order: a parameter
// name (one value), "-" (one value read and dropped), "n*@k" (n values to parameters k
// onward) or "n*-" (n values dropped).
struct OldLayoutMap {
    int version;
    // Up to three types share one map; -1 fills an unused place and matches no type, since callers
    // pass only types that CanStoreInLibrary accepts.
    int types[3];
    const char* map;
};

// For example "13*@0 39*@16" sends stored values 0 to 12 to parameters 0 to 12, and stored value
// 13 to parameter 16, so parameters 13 to 15 keep their defaults. The order of items must match
// the order of values in the file.
constexpr OldLayoutMap kOldLayouts[] = {
    {4, {0, -1, -1}, "20*@0"},
    {4, {1, -1, -1}, "IS RS N TT CJO VJ M EG XTI KF AF FC BV IBV RL"},
    {4, {2, 15, -1},
     "BF BR XTB IS EG CJC CJE RB RC VAF TF TR MJC VJC MJE VJE CJS VAR NF NR ISE ISC IKF IKR NE NC "
     "RE IRB RBM VTF ITF XTF PTF XCJC VJS MJS XTI KF AF FC"},
    {4, {3, 16, -1}, "52*@0"},
    {4, {4, 17, -1}, "VTO BETA LAMBDA RD RS CGS CGD PB IS KF AF FC"},
    {4, {5, -1, -1}, "7*@0"},
    {4, {6, -1, -1}, "7*@0 -"},
    {4, {8, -1, -1}, "AREA PATH GAP - MS ALPHA A C K"},
    {4, {9, -1, -1},
     "LEVEL VTO BETA LAMBDA RD RS CGS CGD VBI IS KF AF FC RG B ALPHA M CDS VTOTC BETATCE"},
    {5, {2, 15, 38}, "13*@0 39*@16"},
    {5, {3, 16, -1}, "52*@0 4*@54"},
    {5, {8, -1, -1}, "- AREA PATH GAP - MS A C K ALPHA 3*-"},
    {5, {14, -1, -1}, "4*@0 4*@5"},
    {5, {32, 33, -1}, "96*@0"},
    {5, {34, 35, -1}, "152*@0"},
    {5, {36, 37, -1},
     "13*@0 PB PBSW CBD CBS CJ CJSW MJ MJSW 20*@32 206*@54 37*@265 57*@328 32*@386"},
    {0x60001, {3, 16, -1}, "52*@0 4*@54"},
    {0x60001, {32, 33, -1}, "96*@0"},
    {0x60001, {34, 35, -1}, "152*@0"},
    {0x60001, {36, 37, -1}, "418*@0 6*-"},
};

// The parameter index of each stored value (-1: dropped); empty when the version reads
// the type one to one.
std::vector<int> OldLayoutTargets(int version, int type) {
    std::vector<int> targets;
    for (const OldLayoutMap& m : kOldLayouts) {
        if (m.version != version || (m.types[0] != type && m.types[1] != type && m.types[2] != type))
            continue;
        const char* p = m.map;
        while (*p) {
            while (*p == ' ') ++p;
            // Null for the last item of a map, which then runs to the end of the string.
            const char* end = std::strchr(p, ' ');
            std::string item(p, end ? end - p : std::strlen(p));
            p += item.size();
            // atoi stops at the '*', so "4*@54" gives n = 4 and first = 54 and pushes 54, 55, 56,
            // 57; "3*-" has no '@', so first is -1 and three values are dropped.
            if (size_t star = item.find('*'); star != std::string::npos) {
                int n = std::atoi(item.c_str());
                int first = item[star + 1] == '@' ? std::atoi(item.c_str() + star + 2) : -1;
                for (int i = 0; i < n; ++i) targets.push_back(first < 0 ? -1 : first + i);
            } else if (item == "-") {
                targets.push_back(-1);
            } else {
                targets.push_back(FindModelParam(type, item.c_str()));
            }
        }
        // The first row that fits version and type settles the map; a second row for the same pair
        // would have no effect.
        break;
    }
    return targets;
}

// The list's destroy callback. It frees the array that AddModelQuiet allocates with malloc, and
// copes with a model whose array is still null, because free accepts null.
void DestroyModel(PoolNode* node) {
    auto* model = static_cast<LibraryModel*>(node);
    std::free(model->values);
    model->values = nullptr;
}

// Copies the eight bytes of each default unconverted, so a slot that holds a state character
// instead of a number arrives intact. `values` needs room for paramCount entries.
void FillDefaults(double* values, int type) {
    const ModelTypeInfo& row = ModelTypeRow(type);
    for (int i = 0; i < row.paramCount; ++i) std::memcpy(&values[i], &row.params[i].defaultValue, sizeof(double));
}

// A float of an old file as the double the user typed: rounded to 6 significant digits.
double OldFloatValue(const unsigned char* bytes) {
    uint32_t bits;
    std::memcpy(&bits, bytes, 4);
    // The marker is compared as a bit pattern before any conversion; rounding it like a number
    // would lose its meaning as "not given".
    if (bits == kFloatNotGiven) return ParamNotGiven;
    float f;
    std::memcpy(&f, bytes, 4);
    char text[32];
    // Widening alone would turn a stored 0.1 into 0.10000000149; printing it as "0.1" and reading
    // that back gives the double nearest to 0.1.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(f));
    return std::strtod(text, nullptr);
}

// A name field of a file record: at most `keep` characters up to its terminator.
void CopyName(char* to, const char* field, size_t fieldSize, size_t keep) {
    // The field may fill its whole width without a terminator, so the length is bounded by the
    // field as well; 23 leaves room for the NUL in a 24-byte name.
    size_t n = strnlen(field, std::min({fieldSize, keep, size_t{23}}));
    std::memcpy(to, field, n);
    to[n] = 0;
}

// Appends the models of one open file to a library it does not own. The read methods return 0 or a
// message code and may stop with some models already appended; Load then clears the library.
class Reader {
public:
    Reader(ModelLibrary& library, BinFile& file) : lib_(library), f_(file) {}

    // Versions 4 and 5: records of 56 and 70 bytes with 4-byte floats.
    int ReadOld(int version) {
        // The leading version number has already been consumed by DetectVersion, so the model
        // count comes next. The int16 after it is read only to move past it.
        int count = f_.ReadShort();
        f_.ReadShort();
        if (f_.error) return f_.error;
        if (count < 0) return kMsgBadFileFormat;
        // The name width makes the record size: 2 + 10 + 2 + 42 = 56 bytes in version 4 and 2 + 24
        // + 2 + 42 = 70 in version 5.
        const size_t nameSize = version == 4 ? 10 : 24;
        for (int i = 0; i < count; ++i) {
            int valueBytes = f_.ReadShort();
            char name[24];
            f_.Read(name, nameSize);
            int type = f_.ReadShort();
            char memo[42];
            f_.Read(memo, sizeof memo);
            if (f_.error) return f_.error;
            if (valueBytes < 0) return kMsgBadFileFormat;
            std::vector<unsigned char> bytes(valueBytes);
            // The values are read before the type is judged, so that a skipped record still leaves
            // the file at the start of the next one.
            if (valueBytes && f_.Read(bytes.data(), bytes.size())) return f_.error;
            if (version == 4) {
                if (type < 0 || type > 9 || type == 7) continue;
                // In version 4 the first letter of the memo decides the polarity: an NPN, NMOS or
                // NJF record whose memo begins with P becomes the P type. This must come before
                // the model is appended and its map looked up, as both use the final type.
                if (memo[0] == 'P' || memo[0] == 'p') {
                    if (type == kModelNpn) type = kModelPnp;
                    else if (type == kModelNmos) type = kModelPmos;
                    else if (type == kModelNjf) type = kModelPjf;
                }
            } else if (type < 0 || type >= ModelTypeCount) {
                continue;
            }
            if (!CanStoreInLibrary(type)) continue;
            LibraryModel* m = Append(type, name, nameSize, memo, true);
            if (!m) return kMsgInsufficientMemory;
            // Whole 4-byte floats only; up to three leftover bytes are ignored.
            const int stored = valueBytes / 4;
            std::vector<int> targets = OldLayoutTargets(version, type);
            // Without a map, version 5 values are taken one to one only if their count equals the
            // present parameter count. Otherwise the targets stay empty and the model keeps its
            // defaults.
            if (targets.empty() && version == 5 && stored == ModelTypeRow(type).paramCount)
                for (int k = 0; k < stored; ++k) targets.push_back(k);
            for (int k = 0; k < stored && k < static_cast<int>(targets.size()); ++k)
                if (targets[k] >= 0) m->values[targets[k]] = OldFloatValue(&bytes[k * 4]);
        }
        return 0;
    }

    // Version 0x60001: the version-5 record with doubles.
    int Read60001() {
        SkipReserved();
        return ReadDoubleModels([](int type, int stored) {
            // Same rule as in ReadOld: a map if there is one, one to one if the counts agree, else
            // nothing is stored. The doubles need no rounding.
            std::vector<int> targets = OldLayoutTargets(0x60001, type);
            if (targets.empty() && stored == ModelTypeRow(type).paramCount)
                for (int k = 0; k < stored; ++k) targets.push_back(k);
            return targets;
        });
    }

    // The current layout: parameter names per type, then the models.
    int ReadCurrent() {
        SkipReserved();
        int32_t blocks = f_.ReadInt();
        if (f_.error) return f_.error;
        // The limits stop a damaged count from driving long loops or large allocations.
        if (blocks < 0 || blocks > 1000) return kMsgBadFileFormat;
        // A type without a block in the file keeps an empty list, so its models are read but stay
        // at their defaults.
        std::vector<std::vector<int>> targets(ModelTypeCount);
        for (int32_t b = 0; b < blocks; ++b) {
            int32_t type = f_.ReadInt();
            int32_t n = f_.ReadInt();
            if (f_.error) return f_.error;
            if (n < 0 || n > kMaxStoredValues) return kMsgBadFileFormat;
            std::vector<int> map;
            for (int32_t k = 0; k < n; ++k) {
                char name[64];
                if (f_.ReadLenString(name, sizeof name)) return f_.error;
                // Matching by name lets a file be read after the parameter table was reordered or
                // extended. A block for a type number out of range is still read through, because
                // the next block follows directly.
                map.push_back(type >= 0 && type < ModelTypeCount ? FindModelParam(type, name) : -1);
            }
            // If a type has two blocks, the later one counts.
            if (type >= 0 && type < ModelTypeCount) targets[type] = std::move(map);
        }
        return ReadDoubleModels([&targets](int type, int) { return targets[type]; });
    }

private:
    // The model count and the models of the layouts with 8-byte values; each model's
    // values go to the parameters that targetsOf(type, stored count) lists.
    template <class TargetsOf>
    int ReadDoubleModels(TargetsOf targetsOf) {
        int32_t count = f_.ReadInt();
        if (f_.error) return f_.error;
        if (count < 0) return kMsgBadFileFormat;
        for (int32_t i = 0; i < count; ++i) {
            int type = 0;
            char name[24], memo[42];
            std::vector<double> values;
            // Reads the whole record with its values, so the `continue` below can skip an unusable
            // type without losing the place in the file.
            if (int code = ReadRecord(type, name, memo, values)) return code;
            if (type < 0 || type >= ModelTypeCount || !CanStoreInLibrary(type)) continue;
            // Names from these layouts are stored as they are; only ReadOld asks for sanitizing.
            LibraryModel* m = Append(type, name, sizeof name, memo, false);
            if (!m) return kMsgInsufficientMemory;
            const std::vector<int> targets = targetsOf(type, static_cast<int>(values.size()));
            // The shorter of the two lists sets the end: surplus values are dropped, and
            // parameters without a value keep their defaults.
            for (size_t k = 0; k < values.size() && k < targets.size(); ++k)
                if (targets[k] >= 0) m->values[targets[k]] = values[k];
        }
        return 0;
    }

    // Returns nothing; the callers test f_.error after their next read.
    void SkipReserved() {
        char reserved[kReservedBytes];
        f_.Read(reserved, sizeof reserved);
    }

    // The 70-byte record with 8-byte values, and the values.
    int ReadRecord(int& type, char* name, char* memo, std::vector<double>& values) {
        int valueBytes = f_.ReadShort();
        f_.Read(name, 24);
        type = f_.ReadShort();
        f_.Read(memo, 42);
        if (f_.error) return f_.error;
        // A negative byte count has to be refused before resize, which would take it as a huge
        // unsigned size.
        if (valueBytes < 0 || valueBytes / 8 > kMaxStoredValues) return kMsgBadFileFormat;
        values.resize(valueBytes / 8);
        if (!values.empty() && f_.Read(values.data(), values.size() * 8)) return f_.error;
        // Bytes beyond the last whole double are consumed to stay aligned with the next record: 20
        // bytes give two values and 4 bytes to skip.
        if (int rest = valueBytes % 8) {
            char skip[8];
            f_.Read(skip, rest);
        }
        return f_.error;
    }

    // Adds a model with default values and fills in name and memo; null when AddModelQuiet gives
    // none. The caller stores the values afterwards.
    LibraryModel* Append(int type, const char* name, size_t nameSize, const char* memo, bool sanitize) {
        LibraryModel* m = lib_.AddModelQuiet(type);
        if (!m) return nullptr;
        CopyName(m->name, name, nameSize, nameSize == 10 ? 10 : 23);
        if (sanitize) SanitizeModelName(m->name);
        std::memcpy(m->memo, memo, sizeof m->memo);
        // The file's memo may use all 42 bytes, so the last one is overwritten to guarantee a
        // terminator.
        m->memo[sizeof m->memo - 1] = 0;
        return m;
    }

    ModelLibrary& lib_;
    BinFile& f_;
};

// "name.lbr" -> "name.A", "name.B" ... the first that does not exist; empty when none.
std::string FreeBackupName(const std::string& fileName) {
    std::string base = fileName;
    CutExtension(base);
    // Only existence is tested, nothing is created. When A to Z are all taken the result is empty
    // and Save gives up before writing.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string candidate = base + "." + letter;
        if (access(candidate.c_str(), F_OK) != 0) return candidate;
    }
    return {};
}

// The version a file holds: the header version, else the leading int16; 0 when neither.
int DetectVersion(BinFile& f) {
    int32_t version = 0;
    if (f.ReadHeader("LBR", version) == 0) return version;
    // A failed header read leaves an error and a moved position; both are reset so that the int16
    // is read from the first byte. For versions 4 and 5 the file then stands just behind that
    // int16, where ReadOld begins.
    f.error = 0;
    std::rewind(f.file);
    int old = f.ReadShort();
    return f.error ? 0 : (old == 4 || old == 5 ? old : 0);
}

}  // namespace

// Size and destroy callback are set before any model is made, so that deleting a node through the
// list also frees its value array.
ModelLibrary::ModelLibrary() {
    models.Init();
    models.nodeSize = sizeof(LibraryModel);
    models.destroy = DestroyModel;
}

ModelLibrary::~ModelLibrary() { Clear(); }

// Drops the models only; `modified` and olderLayoutFile keep their values.
void ModelLibrary::Clear() { models.RemoveAll(); }

// One text parameter rules out the whole type, while a type with no parameters passes. The range
// check comes first because type numbers may come straight from a file and ModelTypeRow needs a
// valid one.
bool CanStoreInLibrary(int modelType) {
    if (modelType < 0 || modelType >= ModelTypeCount) return false;
    const ModelTypeInfo& row = ModelTypeRow(modelType);
    for (int i = 0; i < row.paramCount; ++i)
        if (row.params[i].kind == kParamText) return false;
    return true;
}

LibraryModel* ModelLibrary::AddModelQuiet(int modelType) {
    if (!CanStoreInLibrary(modelType)) return nullptr;
    auto* m = models.New<LibraryModel>(kLibraryModelKind);
    if (!m) return nullptr;
    const int n = ModelTypeRow(modelType).paramCount;
    // At least one slot is requested, because malloc(0) may return null and a type without
    // parameters would then look like exhausted memory.
    m->values = static_cast<double*>(std::malloc(sizeof(double) * (n ? n : 1)));
    if (!m->values) {
        models.Delete(m);
        return nullptr;
    }
    FillDefaults(m->values, modelType);
    m->modelType = modelType;
    return m;
}

LibraryModel* ModelLibrary::AddModel(int modelType) {
    LibraryModel* m = AddModelQuiet(modelType);
    if (!m) {
        // AddModelQuiet returns null for two reasons; asking CanStoreInLibrary again tells which
        // message fits.
        ReportMessage("E", CanStoreInLibrary(modelType) ? int{kMsgInsufficientMemory} : int{kMsgModelTypeNotInLibrary});
        return nullptr;
    }
    modified = true;
    return m;
}

// The model and its value array are gone afterwards, so no pointer to it may be used, and later
// models of its type move down one position.
void ModelLibrary::RemoveModel(LibraryModel* model) {
    models.Delete(model);
    modified = true;
}

LibraryModel* ModelLibrary::FindNth(int modelType, int n) const {
    // n is decremented only for models of the asked type, since && skips it for the others. With n
    // = 1 the first match lowers it to 0 and the second is returned; a negative n finds nothing.
    for (LibraryModel* m = First(); m; m = Next(m))
        if (m->modelType == modelType && n-- == 0) return m;
    return nullptr;
}

int ModelLibrary::CountOfType(int modelType) const {
    int count = 0;
    for (LibraryModel* m = First(); m; m = Next(m)) count += m->modelType == modelType;
    return count;
}

// The result is a position for FindNth with the same type, good until models are added before it,
// removed or sorted.
int FindModelInLibrary(const ModelLibrary& library, const char* name, int modelType) {
    int n = 0;
    for (LibraryModel* m = library.First(); m; m = ModelLibrary::Next(m)) {
        if (m->modelType != modelType) continue;
        if (strcasecmp(m->name, name) == 0) return n;
        ++n;
    }
    return -1;
}

char* SanitizeModelName(char* text) {
    // Trimming comes first; otherwise blanks around the name could turn into underscores.
    StrTrimBoth(text);
    for (char* p = text; *p; ++p) {
        *p = ToUpperMap(*p);
        if (!HasClass(*p, kCcNameChar)) *p = '_';
    }
    return text;
}

int ModelLibrary::Load(const char* fileName, bool report) {
    // The old content goes before the file is even opened, so a failure to open also leaves the
    // library empty.
    Clear();
    olderLayoutFile.clear();
    BinFile f;
    int code = f.OpenRead(fileName);
    int version = 0;
    if (!code) {
        version = DetectVersion(f);
        Reader reader(*this, f);
        switch (version) {
        case 4: case 5: code = reader.ReadOld(version); break;
        case 0x60001: code = reader.Read60001(); break;
        case kModelLibraryVersion: code = reader.ReadCurrent(); break;
        default: code = kMsgBadFileFormat; break;
        }
        f.Close();
    }
    if (code) {
        // Removes the models read before the error, so no half-read library remains.
        Clear();
        if (!report) return code;
        if (code == kMsgBadFileFormat) ReportMessage("ME", "File", fileName, kMsgBadFileFormat);
        else ReportMessage("E", code);
        return kMsgReported;
    }
    // A library just read counts as unmodified, even one in an older layout.
    modified = false;
    // An older layout stays as it is on disk until the user saves the library.
    olderLayoutFile = version == kModelLibraryVersion ? std::string() : SaveTargetPath(fileName);
    return 0;
}

int ModelLibrary::Save(const char* fileName) {
    // A library reached through a symbolic link keeps the link: the file it points to is
    // the one kept and rewritten.
    const std::string target = SaveTargetPath(fileName);
    // The old file is kept only when the save goes over the very file that was read and it still
    // exists. Both paths come from SaveTargetPath, so a link and its target compare equal.
    if (!olderLayoutFile.empty() && olderLayoutFile == target && access(target.c_str(), F_OK) == 0) {
        const std::string backup = FreeBackupName(target);
        // Leaving here, before the file is opened for writing, keeps the old library unchanged.
        if (backup.empty() || KeepBackupCopy(target, backup) != 0) return kMsgLibraryNotConverted;
    }
    BinFile f;
    if (int code = f.OpenWrite(fileName)) return code;
    f.WriteHeader("LBR", kModelLibraryVersion);
    char reserved[kReservedBytes] = {};
    f.Write(reserved, sizeof reserved);

    // Only types that occur get a block of parameter names. Their number precedes the blocks, so
    // they are counted first; ReadCurrent depends on this order.
    bool present[ModelTypeCount] = {};
    for (LibraryModel* m = First(); m; m = Next(m)) present[m->modelType] = true;
    f.WriteInt(static_cast<int32_t>(std::count(std::begin(present), std::end(present), true)));
    for (int t = 0; t < ModelTypeCount; ++t) {
        if (!present[t]) continue;
        const ModelTypeInfo& row = ModelTypeRow(t);
        f.WriteInt(t);
        f.WriteInt(row.paramCount);
        for (int i = 0; i < row.paramCount; ++i) f.WriteLenString(row.params[i].name);
    }
    f.WriteInt(models.count);
    for (LibraryModel* m = First(); m && !f.error; m = Next(m)) {
        const int n = ModelTypeRow(m->modelType).paramCount;
        int16_t valueBytes = static_cast<int16_t>(n * 8);
        int16_t type = static_cast<int16_t>(m->modelType);
        // Zero-filled buffers make the bytes after the text zeros instead of leftovers from
        // memory, and keep a terminator at the end.
        char name[24] = {};
        std::memcpy(name, m->name, strnlen(m->name, sizeof name - 1));
        char memo[42] = {};
        std::memcpy(memo, m->memo, strnlen(m->memo, sizeof memo - 1));
        f.Write(&valueBytes, 2);
        f.Write(name, sizeof name);
        f.Write(&type, 2);
        f.Write(memo, sizeof memo);
        f.Write(m->values, n * sizeof(double));
    }
    int code = f.Close();
    // The state changes only after Close succeeds: a failed save leaves the library modified and
    // the older layout still to be kept. Saving under another name leaves olderLayoutFile set, so
    // a later save over the original still makes its copy.
    if (!code) {
        modified = false;
        if (olderLayoutFile == target) olderLayoutFile.clear();
    }
    return code;
}

int ModelLibrary::Sort() {
    // Drop nameless models and later duplicates of an analog model.
    for (LibraryModel* m = First(); m;) {
        // Fetched before m may be deleted, as its link cannot be read afterwards.
        LibraryModel* next = Next(m);
        bool drop = m->name[0] == 0;
        // Compares m with the models before it, so the first of several equal names stays. Models
        // whose typeClass is not 0 may share names.
        if (!drop && ModelTypeRow(m->modelType).typeClass == 0)
            for (LibraryModel* e = First(); e != m && !drop; e = Next(e))
                drop = e->modelType == m->modelType && strcasecmp(e->name, m->name) == 0;
        if (drop) {
            models.Delete(m);
            modified = true;
        }
        m = next;
    }
    // Analog models by type, then by name; other models keep their order behind them.
    std::vector<LibraryModel*> order;
    order.reserve(models.count);
    for (LibraryModel* m = First(); m; m = Next(m)) order.push_back(m);
    std::stable_sort(order.begin(), order.end(), [](const LibraryModel* a, const LibraryModel* b) {
        const bool aAnalog = ModelTypeRow(a->modelType).typeClass == 0;
        const bool bAnalog = ModelTypeRow(b->modelType).typeClass == 0;
        if (aAnalog != bAnalog) return aAnalog;
        // Two non-analog models compare as equal, and the stable sort then leaves them in their
        // old order.
        if (!aAnalog) return false;
        if (a->modelType != b->modelType) return a->modelType < b->modelType;
        return CompareNatural(a->name, b->name) < 0;
    });
    // The nodes are relinked, not copied: all are taken out, then appended in sorted order.
    // Pointers to models stay valid, while positions for FindNth may change.
    for (LibraryModel* m : order) models.Unlink(m);
    for (LibraryModel* m : order) models.AddTail(m);
    return 0;
}

// Looks at the version alone, so Load can still fail on a file accepted here.
bool IsModelLibraryFile(const char* fileName) {
    BinFile f;
    if (f.OpenRead(fileName)) return false;
    int version = DetectVersion(f);
    f.Close();
    return version == 4 || version == 5 || version == 0x60001 || version == kModelLibraryVersion;
}

}  // namespace ob7
